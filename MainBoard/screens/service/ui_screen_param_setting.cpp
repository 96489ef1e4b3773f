/*
 * Builds and rebuilds the service parameter-setting screen for the sensor channels, and applies or
 * drops its edits when the screen is left. Opening with PARAM_SETTING_OPEN lists the selectable
 * channels, makes the first one current, picks a page kind and layout, and creates the screen with
 * UI_ScreenParamSetting_Init and UI_ScreenParamSetting_AskOnLeave as its callbacks. Choosing
 * another channel or page posts an open-screen event that comes back into
 * UI_ScreenParamSetting_Build with PARAM_SETTING_OTHER_CHANNEL or PARAM_SETTING_OTHER_PAGE, and
 * the same screen is refilled. The rows edit UiEditCopies for the channel in UiParamValueChannel,
 * and UiParamSetting carries the choice list and page kind between rebuilds.
 */
#include "ui_screen_param_setting.h"

#include <cmath>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_timer.h"
#include "app_topology.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_sync.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"
#include "ui_param_tdl.h"
#include "ui_param_value_rows.h"
#include "ui_param_values.h"
#include "ui_save_wait.h"
#include "ui_setup_rows.h"

// The choice list is filled only on the open path, so every later rebuild works on the channel
// list taken when the screen was opened.
ParamSettingState UiParamSetting{};

namespace {

// Any other sensor mode counts as analog in Digital, Co2HasTwoPages and the CO2 copy in Init.
constexpr std::uint8_t kModeDigital = 1;
constexpr std::uint8_t kOptionListSensorTypes = 3;

// Page variables.
constexpr std::uint16_t kVarTitleForm = 63;
constexpr std::uint16_t kVarTitleFirst = 809;
constexpr std::uint16_t kVarTitleRecord = 810;
constexpr std::uint16_t kVarPaged = 108;
constexpr std::uint16_t kVarPageNumber = 405;
constexpr std::uint16_t kVarPageCount = 406;
constexpr std::uint16_t kVarPreviousKey = 180;
constexpr std::uint16_t kVarNextKey = 182;
constexpr std::uint16_t kVarDropDownX = 169;
constexpr std::uint16_t kVarDropDownY = 170;
constexpr std::uint8_t kTitleDots = 24;
constexpr std::uint8_t kTitleFavourite = 12;
constexpr std::uint8_t kTitleParamSetting = 27;
// Page-key states: 0 draws the key active, 1 inactive, and kHidden removes the key or paging
// indicator.
constexpr std::uint8_t kKeyActive = 0;
constexpr std::uint8_t kKeyInactive = 1;
constexpr std::uint8_t kHidden = 255;

// Sensor values that differ by no more than this are the same.
constexpr double kSensorValueStep = 1.0e-9;
// The CO2 hi values a sensor with a preset medium is shown with.
constexpr float kCo2HiSolubility = 1.467f;
// With kCo2HiSolubility, this is written into the edit copy by Init for each connected digital CO2
// hi channel whose medium is not individual. Apply then sends these values.
constexpr float kCo2HiTempFactor = 2400.0f;

// The connection state of the channel's run-time record (the application task's own copy).
std::uint8_t Connection(std::uint8_t channel) {
    // A channel without a run-time record reads as CHANNEL_CONNECTION_NONE, so Connected is false
    // for it.
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    return runtime != nullptr ? runtime->connection_state
                              : static_cast<std::uint8_t>(CHANNEL_CONNECTION_NONE);
}

std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    // The reported count is capped at UI_CHANNELS, so every per-channel loop here stops at the
    // smaller of the two.
    return count < UI_CHANNELS ? count : UI_CHANNELS;
}

ChannelConfig Config(std::uint8_t channel) {
    // It is value-initialised before the call, so any field the call leaves unwritten reads as
    // zero.
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    return config;
}

bool Digital(std::uint8_t channel) {
    return APP_CHANNEL_GetSensorMode(channel) == kModeDigital;
}

bool Connected(std::uint8_t channel) {
    return Connection(channel) == CHANNEL_CONNECTION_ACCEPTED;
}

// A digital channel whose sensor of configured type is connected.
bool DigitalWith(std::uint8_t channel, std::uint8_t type) {
    // It reads the mode from the configuration, not from APP_CHANNEL_GetSensorMode as Digital
    // does, and it needs both the accepted connection and the matching digital type.
    const ChannelConfig config = Config(channel);
    return config.sensor_mode == kModeDigital && Connected(channel) &&
           config.sensor_type_digital == type;
}

// The CO2 page has two pages on an analog channel and on a digital one with its sensor.
bool Co2HasTwoPages(std::uint8_t channel) {
    // An analog channel gives true. A digital channel gives true only with a connected CO2 sensor,
    // otherwise its CO2 page is a single page.
    return !Digital(channel) || DigitalWith(channel, SENSOR_TYPE_CO2);
}

std::uint8_t CurrentType() {
    return APP_CHANNEL_GetConfiguredType(UiParamValueChannel);
}

void BuildChoice() {
    // The list is rebuilt from scratch on every open, so no entries from an earlier open remain.
    UiParamSetting.choice_count = 0;
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        if (APP_CHANNEL_GetConfiguredType(c) == SENSOR_TYPE_O3) {
            continue;  // O3 sensors have no parameters here
        }
        // The position in the list and the channel number part here. With channel 0 on O3 and
        // channels 1 and 2 on other types, position 0 holds channel 1 and position 1 holds channel
        // 2.
        const std::uint8_t n = UiParamSetting.choice_count++;
        UiParamSetting.choice_channels[n] = c;
        UiParamSetting.choice_texts[n] = UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, c);
    }
}

void SetPageKeys(WidgetHeader* root, std::uint8_t page) {
    // Page 0 hides the indicator and both keys, and it returns before any page item is created.
    GUI_SetByteVariable(kVarPaged, page == 0 ? kHidden : 1);
    if (page == 0) {
        GUI_SetByteVariable(kVarPreviousKey, kHidden);
        GUI_SetByteVariable(kVarNextKey, kHidden);
        return;
    }
    // Both keys call TogglePage, which simply flips between the two pages, so the direction of the
    // key doesn't matter.
    for (const std::uint32_t id : {WID_PAGE_UP, WID_PAGE_DOWN}) {
        GUI_CreateItem(root, 0, UI_Item_FindDescriptor(id), UI_ScreenParamSetting_TogglePage,
                       nullptr, nullptr);
    }
    // Paged screens here always have exactly two pages.
    GUI_SetByteVariable(kVarPageCount, 2);
    GUI_SetByteVariable(kVarPageNumber, page);
    // On page 1, previous is inactive and next is active. On page 2 it is the reverse.
    GUI_SetByteVariable(kVarPreviousKey, page == 1 ? kKeyInactive : kKeyActive);
    GUI_SetByteVariable(kVarNextKey, page == 1 ? kKeyActive : kKeyInactive);
}

// The page number of the page kind on the current channel: 0 for a screen of one page.
std::uint8_t PageOf(ParamPageKind kind) {
    switch (kind) {
        case PARAM_PAGE_O2:
            return 1;
        case PARAM_PAGE_O2_SECOND:
        case PARAM_PAGE_OPTICAL_O2_SECOND:
        case PARAM_PAGE_CO2_SECOND:
            return 2;
        case PARAM_PAGE_CO2:
            // The first CO2 page counts as page 1 only when Co2HasTwoPages holds. Otherwise it is
            // a single page and no page keys are shown.
            return Co2HasTwoPages(UiParamValueChannel) ? 1 : 0;
        default:
            return 0;
    }
}

void SetTitle(ScreenWidget* opener, ScreenWidget* screen) {
    // The navigation items are inherited only when there is an opener. A result of 2 selects the
    // dots title.
    const std::uint32_t inherited = opener != nullptr ? UI_Item_InheritNavItems(opener, screen) : 0;
    if (inherited == 2) {
        GUI_SetByteVariable(kVarTitleFirst, kTitleDots);
    } else if (opener != nullptr && opener->header.id == SCREEN_FAVORITES) {
        GUI_SetByteVariable(kVarTitleFirst, kTitleFavourite);
        GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(WID_PATH_KEY), UI_Item_OnBack,
                       nullptr, nullptr);
    }
}

// The rows of the page kind: the paged O2 and CO2 builders draw the channel row themselves.
void BuildRows(ScreenWidget* screen) {
    const std::uint8_t type = CurrentType();
    const ParamPageKind kind = UiParamSetting.page_kind;
    // The paged O2 and CO2 builders add the channel row themselves, so this path skips
    // UI_ScreenParamSetting_AddChannelRow.
    if (UiParamSetting.choice_count != 0 && PageOf(kind) != 0) {
        if (kind == PARAM_PAGE_CO2 || kind == PARAM_PAGE_CO2_SECOND) {
            UI_ScreenParamSetting_BuildCo2Pages(screen);
        } else {
            UI_ScreenParamSetting_BuildO2Pages(screen);
        }
        return;
    }
    // With no choices, the channel row is still drawn, but it is empty, and no other rows follow.
    UI_ScreenParamSetting_AddChannelRow(&screen->header);
    if (UiParamSetting.choice_count == 0) {
        return;
    }
    switch (type) {
        case SENSOR_TYPE_PH_ORP:
            // The digital pH/ORP rows match the separate layout picked in
            // UI_ScreenParamSetting_Build for that case.
            if (Digital(UiParamValueChannel)) {
                UI_ScreenParamSetting_BuildDigitalPhPage(screen);
            } else {
                UI_ScreenParamSetting_BuildPhPage(screen);
            }
            break;
        case SENSOR_TYPE_PH_PNA:
            UI_ScreenParamSetting_BuildPhPage(screen);
            break;
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
            UI_ScreenParamSetting_BuildCondPage(screen);
            break;
        case SENSOR_TYPE_CO2:
            UI_ScreenParamSetting_BuildCo2Page(screen);
            break;
        case SENSOR_TYPE_CO2_HI:
            UI_ScreenParamSetting_BuildCo2HiPage(screen);
            break;
        case SENSOR_TYPE_TDL:
            UI_ScreenParamSetting_BuildTdlPage(screen);
            break;
        default:
            break;  // no parameters: the channel row alone
    }
}

void BuildCommon(ScreenWidget* screen, ScreenWidget* opener) {
    // The templates are reset before any rows are added, on opening and on every rebuild.
    UI_Widget_ResetTemplates();
    WidgetHeader* root = &screen->header;
    // With no choices, the page is 0 whatever page_kind holds, so no page keys are shown.
    const std::uint8_t page =
        UiParamSetting.choice_count != 0 ? PageOf(UiParamSetting.page_kind) : 0;
    SetPageKeys(root, page);
    SetTitle(opener, screen);
    BuildRows(screen);
    UI_Widget_AddDropDown(screen);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_BACK_KEY), UI_Item_OnBack, nullptr, nullptr);
    // The refresh broadcast lets each item's refresh callback, such as
    // UI_ScreenParamSetting_RefreshChannel, fill in its text before the screen is drawn.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
}

std::uint32_t RefreshChannelLabel(ElementWidget* element) {
    setup_rows::ShowLabel(element, TEXT_ID_LABEL_CHANNEL);
    return 1;
}

void PostRebuild(std::uint32_t argument) {
    // Posting the event defers the rebuild until the event is handled. Build then destroys the
    // screen's children, and those include the item that posted it.
    setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_PARAM_SETTING, 0, argument});
}

}  // namespace

// ---- Build ------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenParamSetting_Build(ScreenWidget* screen, std::uint32_t argument) {
    // On the open path, the screen passed in becomes the opener of a newly created screen.
    if (argument == PARAM_SETTING_OPEN) {
        BuildChoice();
        std::uint16_t layout = PAGE_PARAM_SETTING;
        UiParamSetting.page_kind = PARAM_PAGE_NONE;
        if (UiParamSetting.choice_count != 0) {
            // The first entry in the list becomes the current channel, and its configured type
            // chooses the first page kind.
            UiParamValueChannel = UiParamSetting.choice_channels[0];
            UiParamSetting.page_kind = UI_ScreenParamSetting_PageKind(CurrentType());
            if (CurrentType() == SENSOR_TYPE_PH_ORP && Digital(UiParamValueChannel)) {
                layout = PAGE_PARAM_SETTING_DIGITAL_PH;
            }
        }
        ScreenWidget* opener = screen;
        ScreenWidget* created =
            GUI_CreateScreen(SCREEN_PARAM_SETTING, layout, GUI_ScreenHandler, opener, 0,
                             UI_ScreenParamSetting_Init, UI_ScreenParamSetting_AskOnLeave);
        BuildCommon(created, opener);
        return created;
    }
    // A rebuild needs an existing parameter-setting screen and an argument no greater than
    // PARAM_SETTING_OTHER_CHANNEL. Otherwise it returns nullptr and changes nothing.
    if (screen == nullptr || screen->header.id != SCREEN_PARAM_SETTING ||
        argument > PARAM_SETTING_OTHER_CHANNEL) {
        return nullptr;
    }
    ScreenWidget* opener =
        screen->header.parent != nullptr ? GUI_AsScreen(screen->header.parent) : nullptr;
    // Only the children are destroyed, and the screen and its layout stay in place.
    GUI_DestroyChildren(&screen->header);
    if (UiParamSetting.choice_count != 0) {
        const std::uint8_t type = CurrentType();
        // PARAM_SETTING_OTHER_PAGE turns the current kind into its partner page.
        // PARAM_SETTING_OTHER_CHANNEL starts the new channel on the first page kind of its type.
        UiParamSetting.page_kind =
            argument == PARAM_SETTING_OTHER_PAGE
                ? UI_ScreenParamSetting_OtherPage(type, UiParamSetting.page_kind)
                : UI_ScreenParamSetting_PageKind(type);
    }
    BuildCommon(screen, opener);
    return screen;
}

std::uint32_t UI_ScreenParamSetting_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen->full_screen = 1;
    GUI_SetByteVariable(kVarTitleForm, 2);
    GUI_SetByteVariable(460, 17);
    GUI_SetByteVariable(kVarTitleRecord, kTitleParamSetting);
    GUI_SetByteVariable(251, 86);
    GUI_SetByteVariable(459, 80);
    GUI_SetByteVariable(kVarDropDownX, 80);
    GUI_SetByteVariable(kVarDropDownY, 15);
    // The edit copies are loaded first. The CO2, TDL and CO2 hi values below then overwrite parts
    // of them.
    UI_EditCopy_LoadSensorParams();
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        SensorParamsCopy& copy = UiEditCopies.sensor[c];
        // This is the condition of Co2HasTwoPages. Those channels take p213 and p214 from sensor
        // float items 65 and 66.
        if (!Digital(c) || DigitalWith(c, SENSOR_TYPE_CO2)) {
            copy.co2.p213 = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 65, c);
            copy.co2.p214 = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 66, c);
        }
    }
    UI_ScreenParamSetting_LoadTdlProcess();
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        Group92Params& co2_hi = UiEditCopies.sensor[c].co2_hi;
        // A medium other than individual forces the preset hi values, whatever the loaded copy
        // held.
        if (DigitalWith(c, SENSOR_TYPE_CO2_HI) && co2_hi.p93 != PARAM_CO2HI_MEDIUM_INDIVIDUAL) {
            co2_hi.p94 = kCo2HiSolubility;
            co2_hi.p95 = kCo2HiTempFactor;
        }
    }
    return 1;
}

// ---- Channel row and page keys ----------------------------------------------------------------

MenuItemWidget* UI_ScreenParamSetting_AddChannelRow(WidgetHeader* parent) {
    UI_Widget_AddElement(parent, 0, WID_PARAM_CHANNEL_LABEL, nullptr, RefreshChannelLabel);
    // The row's value is the current channel number, and it is refreshed and chosen through the
    // callbacks below.
    MenuItemWidget* row =
        GUI_CreateItem(parent, UiParamValueChannel, UI_Item_FindDescriptor(WID_PARAM_CHANNEL),
                       UI_ScreenParamSetting_OpenChannelList, UI_ScreenParamSetting_ChannelChosen,
                       UI_ScreenParamSetting_RefreshChannel);
    UI_Widget_AddElement(&row->header, 0, WID_PARAM_SENSOR_TYPE, nullptr, nullptr);
    return row;
}

std::uint32_t UI_ScreenParamSetting_RefreshChannel(MenuItemWidget* item) {
    const bool none = UiParamSetting.choice_count == 0;
    const auto channel = static_cast<std::uint8_t>(item->value);
    // The number of choices is set on every refresh, so a list of zero or one entry can still be
    // shown.
    UI_Item_SetChoices(item, UiParamSetting.choice_count);
    setup_rows::ShowText(
        item, none ? TEXT_ID_EMPTY : UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel),
        1);
    auto* type_element =
        reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&item->header, WID_PARAM_SENSOR_TYPE));
    if (type_element == nullptr) {
        return 1;
    }
    const std::uint16_t type_text =
        none ? TEXT_ID_EMPTY
             : UI_OptionList_TextOf(kOptionListSensorTypes, APP_CHANNEL_GetConfiguredType(channel));
    // A missing or empty text hides the type label instead of drawing a blank one.
    if (type_text == TEXT_ID_EMPTY || type_text == 0) {
        setup_rows::HideLabel(type_element);
    } else {
        setup_rows::ShowLabel(type_element, type_text);
    }
    return 1;
}

std::uint32_t UI_ScreenParamSetting_OpenChannelList(MenuItemWidget* item) {
    // With fewer than two channels there is nothing to choose from. It returns 0 and no list
    // opens.
    if (UiParamSetting.choice_count < 2) {
        return 0;
    }
    // The shared ChoiceList is pointed at this screen's label texts before the list is opened at
    // the row's value.
    ChoiceList = {0, UiParamSetting.choice_count, 0, UiParamSetting.choice_texts};
    return UI_OptionList_OpenAtValue(item);
}

std::uint32_t UI_ScreenParamSetting_ChannelChosen(WidgetHeader* widget, const AppEvent* event) {
    // Only an EVT_SET_VALUE aimed at this item is handled here. Every other event goes to
    // GUI_ItemHandler.
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // The third argument is a position in the choice list and is mapped through choice_channels.
    // The same text, or a position outside the list, changes nothing.
    if (text != setup_rows::ShownText(item) && event->argument3 < UiParamSetting.choice_count) {
        setup_rows::ShowText(item, text, 1);
        UiParamValueChannel = UiParamSetting.choice_channels[event->argument3];
        ScreenWidget* screen = UI_Widget_ScreenOf(widget);
        if (screen != nullptr && screen->header.id == SCREEN_TDL_QUICK_SETUP) {
            // The quick setup's rows are alike for every TDL channel: refreshed in place.
            item->value = UiParamValueChannel;
            const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
            GUI_Broadcast(&screen->header, &refresh);
        } else {
            // On this screen the rows depend on the channel's type, so the whole screen is
            // rebuilt.
            PostRebuild(PARAM_SETTING_OTHER_CHANNEL);
        }
    }
    // The drop-down position is restored and the screen redrawn whether or not the channel
    // changed.
    GUI_SetByteVariable(kVarDropDownX, 80);
    GUI_SetByteVariable(kVarDropDownY, 15);
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        GUI_DrawScreen(&screen->header);
    }
    return 1;
}

std::uint32_t UI_ScreenParamSetting_TogglePage(MenuItemWidget* /*item*/) {
    // Each press flips the page by a rebuild, and the item itself is not used.
    PostRebuild(PARAM_SETTING_OTHER_PAGE);
    return 1;
}

// ---- Leaving ----------------------------------------------------------------------------------

std::uint32_t UI_ScreenParamSetting_AskOnLeave(ScreenWidget** top, const AppEvent* event) {
    ScreenWidget* question =
        UI_Dialog_AskYesNoCancel(event, *top, UI_ScreenParamSetting_Apply,
                                 UI_ScreenParamSetting_Discard, UI_ScreenParamSetting_Leave);
    if (question == nullptr) {
        return 1;  // untouched: the screen closes with nothing applied
    }
    *top = question;
    // 2 tells the caller that *top now points to the question screen and the leave waits for the
    // answer.
    return 2;
}

std::uint32_t UI_ScreenParamSetting_Apply(MenuItemWidget* /*item*/) {
    // The edit copies are written first, then the CO2 hi and TDL values, and only then are the
    // ready channels marked and the save wait started.
    UI_EditCopy_ApplySensorParams();
    UI_ScreenParamSetting_ApplyCo2HiTdl();
    UI_SaveWait_MarkReadyChannels();
    UiSaveWaitFlag = 1;
    // 20 ticks of 10 ms before the question shows "Please wait...".
    APP_TIMER_Start(UI_WaitTimer, setup_rows::kSaveWaitTicks, 0, nullptr, 0);
    return 1;
}

std::uint32_t UI_ScreenParamSetting_Discard(MenuItemWidget* item) {
    // Reloading drops every edit before leaving the same way UI_ScreenParamSetting_Leave does.
    UI_EditCopy_LoadSensorParams();
    return UI_ScreenParamSetting_Leave(item);
}

std::uint32_t UI_ScreenParamSetting_Leave(MenuItemWidget* item) {
    return UI_Item_PostValueEvent(item);
}

void UI_ScreenParamSetting_ApplyCo2HiTdl() {
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        // Channels that are not ready are skipped, so their edits go nowhere from here.
        if (APP_CHANNEL_IsReady(c) == 0) {
            continue;
        }
        const std::uint8_t type = APP_CHANNEL_GetConfiguredType(c);
        if (type == SENSOR_TYPE_CO2_HI) {
            const Group92Params& co2_hi = UiEditCopies.sensor[c].co2_hi;
            // Bytes 31 and 36 are cleared on every apply to a ready CO2 hi channel, even when no
            // value changed.
            APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 31, c, 0);
            APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 36, c, 0);
            bool changed = false;
            // A value is written only when it differs by more than kSensorValueStep. With 1.467f
            // stored and 1.467f edited, the difference is 0, so nothing is written and changed
            // stays false.
            const auto update = [&](std::uint16_t index, float value) {
                const float now = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, c);
                if (std::fabs(static_cast<double>(now) - static_cast<double>(value)) >
                    kSensorValueStep) {
                    APP_DATA_SetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, c, value);
                    changed = true;
                }
            };
            update(43, co2_hi.p94);
            update(44, co2_hi.p95);
            if (changed) {
                // Byte 30 and a parameter write are requested only when item 43 or 44 actually
                // changed.
                APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 30, c, 1);
                APP_CHANNEL_RequestParamsWrite(c);
            }
        } else if (type == SENSOR_TYPE_TDL && c < UI_CHANNELS) {
            // TDL channels send the parameters built from their process copy through
            // SENSOR_SEQ_ApplyTdlParams.
            const SensorTdlParams params = UI_ScreenParamSetting_TdlParams(UiTdlProcess[c]);
            SENSOR_SEQ_ApplyTdlParams(c, &params);
        }
    }
}
