/*
 * Builds the TDL quick setup screen on the parameter setting screen's shared state and page. The
 * build lists the TDL channels into UiParamSetting and makes the first one the value channel
 * before any row exists, because BuildRows stops after the channel row when the list is empty. The
 * option and value rows use the parameter setting screen's handlers, and the leave question is
 * that screen's. Init loads the parameter setting edit copies, then sets the page variables for
 * the title.
 */
#include "ui_screen_tdl_quick_setup.h"

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_param_cond.h"
#include "ui_param_tdl.h"
#include "ui_param_value_rows.h"
#include "ui_qdx_common.h"
#include "ui_screen_param_setting.h"
#include "ui_screen_service.h"
#include "ui_setup_rows.h"

namespace {

constexpr std::uint32_t kLabelPressure = 12437;
constexpr std::uint32_t kLabelTemperature = 12438;
constexpr std::uint32_t kLabelPathLength = 12439;
constexpr std::uint32_t kLabelTransmission = 12440;

// Page variables.
constexpr std::uint16_t kVarTitleForm = 63;
constexpr std::uint16_t kVarTitleFirst = 809;
constexpr std::uint16_t kVarTitleRecord = 810;
constexpr std::uint8_t kTitleDots = 24;
constexpr std::uint8_t kTitleFavourite = 12;
constexpr std::uint8_t kTitleTdlQuickSetup = 54;

void AddLabel(WidgetHeader* parent, std::uint32_t id, std::uint16_t text) {
    setup_rows::ShowLabel(UI_Widget_AddElement(parent, 0, id, nullptr, nullptr), text);
}

// The signal row always shows the same text; activating it opens the TDL signal screen.
std::uint32_t RefreshSignal(MenuItemWidget* item) {
    setup_rows::ShowText(item, TEXT_ID_SERVICE_SIGNAL, 1);
    return 1;
}

void SetTitle(ScreenWidget* opener, ScreenWidget* screen) {
    // A result of 2 from inheriting the opener's navigation items selects the dots title.
    // Otherwise, when opened from favourites, the favourite title is set and a path key is added
    // for going back. Without an opener neither happens.
    const std::uint32_t inherited = opener != nullptr ? UI_Item_InheritNavItems(opener, screen) : 0;
    if (inherited == 2) {
        GUI_SetByteVariable(kVarTitleFirst, kTitleDots);
    } else if (opener != nullptr && opener->header.id == SCREEN_FAVORITES) {
        GUI_SetByteVariable(kVarTitleFirst, kTitleFavourite);
        GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(WID_PATH_KEY), UI_Item_OnBack,
                       nullptr, nullptr);
    }
}

void BuildRows(WidgetHeader* root) {
    UI_ScreenParamSetting_AddChannelRow(root);
    if (UiParamSetting.choice_count == 0) {
        return;  // no TDL channel: the empty channel row alone
    }
    AddLabel(root, kLabelPressure, TEXT_ID_PARAM_PRESSURE);
    AddLabel(root, kLabelTemperature, TEXT_ID_CAL_TITLE_TEMPERATURE);
    AddLabel(root, kLabelPathLength, TEXT_ID_CAL_SETTINGS_PATHLENGTH);
    AddLabel(root, kLabelTransmission, TEXT_ID_SERVICE_TRANSMISSION);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_TDL_PRESSURE),
                   UI_ScreenParamSetting_OpenTdlPressure, nullptr,
                   UI_ScreenParamSetting_RefreshOptions);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_TDL_TEMPERATURE),
                   UI_ScreenParamSetting_OpenTdlTemperature, nullptr,
                   UI_ScreenParamSetting_RefreshOptions);
    // The item value TDL_VALUE_PATH_LENGTH is what the shared edit, store and refresh functions
    // receive for this row; the unit element is added as the row's child.
    MenuItemWidget* path =
        GUI_CreateItem(root, TDL_VALUE_PATH_LENGTH, UI_Item_FindDescriptor(WID_TDL_PATH_LENGTH),
                       UI_ScreenParamSetting_EditTdlValue, UI_ScreenParamSetting_StoreTdlValue,
                       UI_ScreenParamSetting_RefreshTdlValue);
    UI_Widget_AddElement(&path->header, 0, WID_TDL_PATH_UNIT, nullptr, nullptr);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_TDL_QUICK_SIGNAL), UI_ScreenTdlSignal_Open,
                   nullptr, RefreshSignal);
}

}  // namespace

ScreenWidget* UI_ScreenTdlQuickSetup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // The channel count must be set before BuildRows reads it. With no channel the value channel
    // keeps whatever it held before.
    UiParamSetting.choice_count = UI_ScreenTdlQuickSetup_ListChannels(
        UiParamSetting.choice_texts, UiParamSetting.choice_channels);
    UiParamSetting.page_kind = PARAM_PAGE_TDL;
    if (UiParamSetting.choice_count != 0) {
        UiParamValueChannel = UiParamSetting.choice_channels[0];
    }
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_TDL_QUICK_SETUP, PAGE_PARAM_SETTING, GUI_ScreenHandler, opener, 0,
                         UI_ScreenTdlQuickSetup_Init, UI_ScreenParamSetting_AskOnLeave);
    // Without a screen nothing is built and the caller gets null.
    if (screen == nullptr) {
        return nullptr;
    }
    UI_Widget_ResetTemplates();
    WidgetHeader* root = &screen->header;
    SetTitle(opener, screen);
    BuildRows(root);
    // The back key comes after the rows, then the drop-down; the refresh broadcast follows so
    // every row shows current values.
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_BACK_KEY), UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    return screen;
}

std::uint32_t UI_ScreenTdlQuickSetup_Init(ScreenWidget* screen) {
    // The save question applies every channel's edit copy: load them as the parameter setting
    // screen does, or its Yes would hand stale CO2 values to a connected sensor.
    UI_ScreenParamSetting_Init(screen);
    GUI_SetByteVariable(kVarTitleForm, 2);
    GUI_SetByteVariable(460, 17);
    GUI_SetByteVariable(kVarTitleRecord, kTitleTdlQuickSetup);
    GUI_SetByteVariable(251, 86);
    GUI_SetByteVariable(459, 80);
    GUI_SetByteVariable(169, 80);
    GUI_SetByteVariable(170, 15);
    // The condition slot restarts at 0 each time the screen initialises.
    UiParamCondSlot = 0;
    return 1;
}
