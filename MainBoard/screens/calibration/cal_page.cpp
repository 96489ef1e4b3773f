#include "cal_page.h"

std::uint32_t CAL_Page_FillNothing(ScreenWidget* /*screen*/) {
    return 1;
}
