/*
 * Shows a calibration page row on a screen by clearing the old children, building and filling the
 * new ones, then redrawing.
 */
#include "cal_page.h"

#include "gui_screen.h"

std::uint32_t CAL_Page_FillNothing(ScreenWidget* /*screen*/) {
    return 1;
}

std::uint32_t CAL_Page_Show(ScreenWidget* screen, const CalPageRow& row, std::uint32_t argument) {
    const std::uint32_t result = GUI_DestroyChildren(&screen->header);
    row.build(screen, argument);
    row.fill(screen);
    screen->header.draw(&screen->header);
    return result;
}
