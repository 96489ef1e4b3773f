/*
 * Shows the DLI and ACT indicators of channel 0, either on an info screen with one item for each
 * indicator or in a popup that prints one reading. UI_DliAct_Read counts a sensor only when
 * channel 0 is configured with sensor_mode 1 and SENSOR_TYPE_PH_ORP and its runtime connection is
 * accepted. It then reads the hours, DLI and ACT floats from the sensor data block.
 * UI_DliAct_Reading turns those floats into a message id, a value text and a unit id. The info
 * items post EVT_OPEN_SCREEN with their value, the popup is filled once at build, and its handler
 * counts ticks to close it when it sits over a home screen.
 */
#include "ui_screen_dli_act.h"

#include <cmath>
#include <cstring>

#include "app_channel.h"
#include "app_data.h"
#include "app_format.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

namespace {

// NoValue copies this string with its terminator, so a reading's value array must hold at least
// five chars.
constexpr char kNoValue[] = "----";
// Hours the sensor must have run before its values are shown. Below this, the popup shows the
// hours left.
constexpr float kStartHours = 24.0F;
// Every config, runtime and data access in this file uses this channel only.
constexpr std::uint8_t kChannel = 0;
constexpr std::uint16_t kItemHours = 9;
constexpr std::uint16_t kItemDli = 59;
constexpr std::uint16_t kItemAct = 63;
constexpr std::uint8_t kIconNone = 0;
constexpr std::uint8_t kArgumentFromHome = 1;

using screen_parts::ByteVar;
constexpr ByteVar kInfoVariables[] = {{459, 80}, {460, 17}};
// Title alone (opened from a home screen) or as the last word of the menu path.
constexpr ByteVar kTitleAlone[] = {{807, 60}, {23, 0}};
constexpr ByteVar kTitlePath[] = {{808, 60}, {23, 1}};

// Ticks counted by the open popup (one popup at a time).
std::uint32_t g_ticks = 0;

void NoValue(DliActReading* r) {
    std::memcpy(r->value, kNoValue, sizeof kNoValue);
    r->unit = UI_DLI_ACT_TEXT_NONE;
}

// value printed with "%.0f" into the reading; true when the text reads back as exactly 1. A
// value whose text does not fit shows "----" with no unit.
bool PrintWhole(double value, DliActReading* r, std::uint16_t one, std::uint16_t many) {
    // A zero return means the text did not fit. Examples: 1.0 prints "1" and gets the singular
    // unit, 0.6 also prints "1", and 2 gets the plural unit.
    if (APP_FORMAT_FixedDouble(value, 0, r->value, sizeof r->value) == 0) {
        NoValue(r);
        return false;
    }
    // The test is made on the printed text, not on the value, so 1.4 also counts as one.
    const bool is_one = std::strcmp(r->value, "1") == 0;
    r->unit = is_one ? one : many;
    return is_one;
}

float SensorFloat(std::uint16_t item) {
    // Starts as NAN, and a NAN value fails the dli > 0 and act > 0 tests in UI_DliAct_Reading.
    float value = NAN;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item), kChannel, &value,
                 sizeof value);
    return value;
}

ElementWidget* AddElement(ScreenWidget* screen, std::uint32_t id) {
    return UI_Widget_AddElement(&screen->header, 0, id, nullptr, nullptr);
}

void ShowPlainLabel(ElementWidget* label, const char* text) {
    // The text id is marked unset so that the label holds the plain text written below.
    if (label->text_id != nullptr) {
        *label->text_id = ITEM_TEXT_ID_UNSET;
    }
    if (label->text != nullptr) {
        GUI_WidenText(label->text, ITEM_TEXT_UNITS, text);
    }
    SetState(label->state, ITEM_STATE_SHOWN);
}

void FillPopup(ScreenWidget* screen, std::uint8_t indicator) {
    // The reading is taken once here; nothing in the popup reads it again while the popup is open.
    const DliActReading r = UI_DliAct_Read(indicator);
    ShowLabel(AddElement(screen, WID_MSG_TITLE),
              indicator == UI_DLI_ACT_ACT ? TEXT_ID_ACT_TITLE : TEXT_ID_DLI_TITLE);
    ElementWidget* message = AddElement(screen, WID_MSG_TEXT);
    if (message->text != nullptr) {
        // The message is the channel title, two separators and the reading's message, wrapped to
        // the widget's lines.
        GUI_BuildTextPath(message->text, ITEM_TEXT_UNITS,
                          {TEXT_ID_TITLE_CH1, TEXT_ID_SEPARATOR, TEXT_ID_SEPARATOR, r.message});
        UI_Text_WrapLines(message->text, ITEM_TEXT_UNITS);
    }
    if (message->text_id != nullptr) {
        *message->text_id = ITEM_TEXT_ID_UNSET;
    }
    ElementWidget* value = AddElement(screen, WID_DLI_ACT_VALUE);
    ElementWidget* unit = AddElement(screen, WID_DLI_ACT_UNIT);
    ElementWidget* left = AddElement(screen, WID_DLI_ACT_LEFT);
    // The value is empty for the exchange-required and calibration-required readings, which return
    // before anything is printed, so the field is hidden.
    if (r.value[0] != '\0') {
        ShowPlainLabel(value, r.value);
    } else {
        HideLabel(value);
    }
    if (r.unit != UI_DLI_ACT_TEXT_NONE) {
        ShowLabel(unit, r.unit);
    } else {
        HideLabel(unit);
    }
    // left is true only for the initializing reading.
    if (r.left) {
        ShowLabel(left, TEXT_ID_DLI_LEFT);
    } else {
        HideLabel(left);
    }
}

}  // namespace

DliActReading UI_DliAct_Reading(std::uint8_t indicator, bool sensor, float hours, float dli,
                                float act) {
    DliActReading r{};
    const bool is_act = indicator == UI_DLI_ACT_ACT;
    const std::uint16_t own_message = is_act ? TEXT_ID_ACT_MESSAGE : TEXT_ID_DLI_MESSAGE;
    // Without a sensor, the reading is "----" with the days unit and the indicator's own message.
    if (!sensor) {
        NoValue(&r);
        r.unit = TEXT_ID_UNIT_DAYS;
        r.message = own_message;
        return r;
    }
    // The sensor counts as initializing when hours is below 24 and not within 1e-9 of 24. A NaN
    // hours value skips this branch. The hours left are truncated: 20.7 leaves 3.3, shown as "3";
    // 23.5 leaves 0.5, shown as "0".
    if (hours < kStartHours && std::fabs(static_cast<double>(hours) - kStartHours) > 1e-9) {
        PrintWhole(std::trunc(static_cast<double>(kStartHours - hours)), &r,
                   TEXT_ID_UNIT_HOUR_LOWER, TEXT_ID_UNIT_HOURS);
        r.left = true;
        r.message = TEXT_ID_DLI_ACT_INITIALIZING;
        return r;
    }
    // Zero, negative and NaN values all ask for an exchange. This test comes first on the ACT page
    // too.
    if (!(dli > 0.0F)) {
        r.message = TEXT_ID_DLI_EXCHANGE_REQUIRED;
        return r;
    }
    if (is_act && !(act > 0.0F)) {
        r.message = TEXT_ID_ACT_CALIBRATION_REQUIRED;
        return r;
    }
    // Examples: 1.2 prints "1" with TEXT_ID_UNIT_DAY, and 37.6 prints "38" with TEXT_ID_UNIT_DAYS.
    PrintWhole(is_act ? act : dli, &r, TEXT_ID_UNIT_DAY, TEXT_ID_UNIT_DAYS);
    r.message = own_message;
    return r;
}

DliActReading UI_DliAct_Read(std::uint8_t indicator) {
    ChannelConfig config{};
    // The && chain stops early, so the runtime pointer is checked for null before connection_state
    // is read.
    const bool sensor =
        APP_CHANNEL_GetConfig(kChannel, &config) == 1 && config.sensor_mode == 1 &&
        config.sensor_type_digital == SENSOR_TYPE_PH_ORP &&
        APP_CHANNEL_GetRuntime(kChannel) != nullptr &&
        APP_CHANNEL_GetRuntime(kChannel)->connection_state == CHANNEL_CONNECTION_ACCEPTED;
    if (!sensor) {
        return UI_DliAct_Reading(indicator, false, 0.0F, 0.0F, 0.0F);
    }
    return UI_DliAct_Reading(indicator, true, SensorFloat(kItemHours), SensorFloat(kItemDli),
                             SensorFloat(kItemAct));
}

ScreenWidget* UI_ScreenDliActInfo_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_DLI_ACT_INFO, PAGE_DLI_ACT_INFO, nullptr, opener,
                                            0, UI_ScreenDliActInfo_Init, nullptr);
    UI_Widget_ResetTemplates();
    WidgetHeader* root = &screen->header;
    // Argument 1 gives a home key and the title alone. Any other argument inherits the opener's
    // navigation items and shows the title as the last word of the path.
    if (argument == kArgumentFromHome) {
        AddRow(root, WID_HOME_KEY, UI_Item_OnBack, nullptr, nullptr);
        screen_parts::SetByteVariables(kTitleAlone);
    } else {
        if (opener != nullptr) {
            UI_Item_InheritNavItems(opener, screen);
        }
        AddRow(root, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
        screen_parts::SetByteVariables(kTitlePath);
    }
    GUI_CreateItem(root, UI_DLI_ACT_DLI, UI_Item_FindDescriptor(WID_DLI_ACT_INFO_DLI),
                   UI_ScreenDliActInfo_OpenPage, nullptr, nullptr);
    GUI_CreateItem(root, UI_DLI_ACT_ACT, UI_Item_FindDescriptor(WID_DLI_ACT_INFO_ACT),
                   UI_ScreenDliActInfo_OpenPage, nullptr, nullptr);
    AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenDliActInfo_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kInfoVariables);
    return 1;
}

std::uint32_t UI_ScreenDliActInfo_OpenPage(MenuItemWidget* item) {
    // item->value becomes the popup's argument.
    Post({EVT_OPEN_SCREEN, SCREEN_DLI_ACT, 0, static_cast<std::uint32_t>(item->value)});
    return 1;
}

ScreenWidget* UI_ScreenDliAct_Build(ScreenWidget* opener, std::uint32_t argument) {
    // Any argument other than UI_DLI_ACT_ACT opens the DLI popup, including 0 and out-of-range
    // values.
    const std::uint8_t indicator = argument == UI_DLI_ACT_ACT ? UI_DLI_ACT_ACT : UI_DLI_ACT_DLI;
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_DLI_ACT, PAGE_DLI_ACT, UI_ScreenDliAct_HandleEvent, opener,
                         indicator, UI_ScreenDialog_InitPopup, nullptr);
    AddRow(&screen->header, ITEM_POPUP_BACK, UI_Item_OnBack, nullptr, nullptr);
    UI_MessageBox_SetIcon(kIconNone);
    // Reset on each build because the counter is shared and only one popup is open at a time.
    g_ticks = 0;
    FillPopup(screen, indicator);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenDliAct_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_TICK) {
        return GUI_ScreenHandler(screen, event);
    }
    const WidgetHeader* below = screen->parent;
    // Ticks are counted only while the popup sits over SCREEN_HOME or SCREEN_HOME_MENU. Elsewhere
    // they go to the default screen handler and the popup stays open. EVT_BACK is posted once,
    // when the count equals UI_DLI_ACT_CLOSE_TICKS. Later ticks return 1 without posting again.
    if (below != nullptr && (below->id == SCREEN_HOME || below->id == SCREEN_HOME_MENU)) {
        if (++g_ticks == UI_DLI_ACT_CLOSE_TICKS) {
            Post({EVT_BACK, 1, 3, 0});
        }
        return 1;
    }
    return GUI_ScreenHandler(screen, event);
}
