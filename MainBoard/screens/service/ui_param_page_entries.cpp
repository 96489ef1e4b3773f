// The parameter pages' entries. Until a page's rows exist its entry draws what the frame leaves
// to it: the CO2 pages their channel row on the first page, the others nothing beyond the frame's
// channel row.
#include "ui_screen_param_setting.h"

namespace {

void ChannelRowOnFirstPage(ScreenWidget* screen, ParamPageKind first) {
    if (UiParamSetting.page_kind == first) {
        UI_ScreenParamSetting_AddChannelRow(&screen->header);
    }
}

}  // namespace

void UI_ScreenParamSetting_BuildCo2Pages(ScreenWidget* screen) {
    ChannelRowOnFirstPage(screen, PARAM_PAGE_CO2);
}

void UI_ScreenParamSetting_BuildCo2Page(ScreenWidget* /*screen*/) {}
void UI_ScreenParamSetting_BuildCo2HiPage(ScreenWidget* /*screen*/) {}
void UI_ScreenParamSetting_BuildTdlPage(ScreenWidget* /*screen*/) {}
