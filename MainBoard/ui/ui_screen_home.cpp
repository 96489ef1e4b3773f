/*
 * Maintains the home screens' status icons and builds the home and home-menu screens.
 * UI_ScreenHome_UpdateIcons derives, for each channel, hold, calibration, alarm and indication
 * requests into UiHomeIcons from the hold summary, the calibration state and the alarm ranges. The
 * per-kind update functions then rebind an icon slot only when its request differs from the shown
 * record kept beside it. UI_ScreenHome_ResetIcons hides every slot and zeroes those shown records.
 * The builders create items and value fields under one or two panels, according to
 * UiHomeLines.display_mode. They wire the callbacks registered through
 * UI_ScreenHome_RegisterCallbacks, set the layout variables and broadcast a refresh.
 */
#include "ui_screen_home.h"

#include <algorithm>

#include "app_alarm.h"
#include "app_hold.h"
#include "app_screen.h"
#include "app_setpoint.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "app_usbfs.h"
#include "gui_icon.h"
#include "gui_menu_item.h"
#include "gui_softkey.h"
#include "gui_toolkit.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_value_field.h"

HomeIconState UiHomeIcons{};
// The two panels' state values, copied into the two state-flag variables by
// UI_ScreenHome_UpdateAlarmFlags.
std::uint8_t UiHomeStateBytes[2]{};

namespace {

// Look value used for a hidden icon. The variable arrays below are indexed by panel or slot
// offset: entry p belongs to slot base + p.
constexpr std::uint8_t kHiddenLook = 0xFF;
constexpr std::uint16_t kVarAlarmPresent = 706;
constexpr std::uint16_t kVarStateFlag1 = 778;
constexpr std::uint16_t kVarStateFlag2 = 781;
constexpr std::uint16_t kVarMessageLook = 675;
constexpr std::uint16_t kVarAlarmLook = 676;
constexpr std::uint16_t kVarUsb = 769;
constexpr std::uint16_t kVarCalProcedure = 173;
constexpr std::uint16_t kHoldVariables[8] = {467, 468, 719, 723, 727, 732, 737, 742};
constexpr std::uint16_t kCalVariables[8] = {171, 172, 720, 724, 728, 733, 738, 743};
constexpr std::uint16_t kCalProcedureVariables[8] = {173, 717, 721, 725, 729, 734, 739, 174};
constexpr std::uint16_t kChannelVariables[2] = {10, 12};
constexpr std::uint16_t kSteadyVariables[2] = {9, 11};

// Channel c's alarm records start at c * 164 + 1. For c = 1 that is 165 to 328, and set-point
// records follow from 329.
constexpr std::uint16_t kChannelRecords = 164;  // alarm records of one channel
constexpr std::uint16_t kSetpointRecords = 15;  // alarm records of one set point
constexpr std::uint16_t kSetpointFirst = 329;
constexpr std::uint8_t kProcedureWithIcon = 8;

// Alarm looks by level: slot 23 (a, b), slot 28 (a, b).
struct AlarmLook {
    std::uint8_t message_a, message_b, alarm_a, alarm_b;
};
// Indexed by alarm level 0-4. Level 0 gives {1,1,1,1}, so both icons are steady. Level 2 blinks
// the message icon between 1 and 3 and the alarm icon between 5 and 6.
constexpr AlarmLook kAlarmLooks[5] = {
    {1, 1, 1, 1}, {1, 1, 7, 7}, {1, 3, 5, 6}, {1, 1, 4, 4}, {1, 2, 2, 3},
};

bool IsTrend(const ScreenWidget* screen) {
    return screen != nullptr &&
           (screen->header.id == SCREEN_TREND || screen->header.id == SCREEN_TREND_VIEW);
}

std::uint8_t ChannelOfLine(std::uint8_t line) {
    return static_cast<std::uint8_t>(std::min<std::uint8_t>(line / 4, UI_HOME_CHANNELS - 1));
}

void Bind(std::uint8_t slot, std::uint16_t variable, std::uint8_t kind, std::uint8_t a,
          std::uint8_t b) {
    StatusIconSlot& s = StatusIconSlots[slot];
    // Replaces the slot's bindings with this single one, so the last Bind on a slot is the one
    // kept.
    s.binding_count = 1;
    s.binding = {variable, kind, a, b, 0};
}

void DrawWhenLive(std::uint8_t slot) {
    const std::uint8_t state = StatusIconSlots[slot].state;
    // Slots whose state is ICON_NONE or ICON_OFF are not drawn.
    if (state != ICON_NONE && state != ICON_OFF) {
        GUI_DrawIcon(slot);
    }
}

// A panel's icon: shown blinking (0xFF and value) when the request is 1, hidden otherwise.
void ApplyPanel(std::uint8_t slot, std::uint16_t variable, std::uint8_t request, std::uint8_t value,
                std::uint8_t* shown) {
    // Nothing happens while the request matches what the panel shows, so repeated updates are
    // cheap. The state-flag variables are refreshed before the slot changes.
    if (request == *shown) {
        return;
    }
    UI_ScreenHome_UpdateAlarmFlags();
    *shown = request;
    if (request != 0) {
        Bind(slot, variable, ICON_BLINK_B, kHiddenLook, value);
        GUI_ShowIcon(slot);
    } else {
        Bind(slot, variable, ICON_STEADY, kHiddenLook, kHiddenLook);
        GUI_HideIcon(slot);
        DrawWhenLive(slot);
    }
}

// Panels of the screen: {channel of panel 1, channel of panel 2}, the panel count and the look
// value of a shown panel icon.
struct Panels {
    std::uint8_t channel[2];
    std::uint8_t count;
    std::uint8_t value;
};
Panels PanelsOf(const ScreenWidget* screen) {
    // Trend screens show one panel, with look value 2, for the trend line's channel. Display mode
    // 0 shows one panel and mode 1 shows two. Any other mode gives no panels, so the per-panel
    // updates do nothing.
    if (IsTrend(screen)) {
        return {{ChannelOfLine(UiHomeLines.trend_line), 0}, 1, 2};
    }
    if (UiHomeLines.display_mode == 0) {
        return {{ChannelOfLine(UiHomeLines.first_line), 0}, 1, 1};
    }
    if (UiHomeLines.display_mode == 1) {
        return {
            {ChannelOfLine(UiHomeLines.first_line), ChannelOfLine(UiHomeLines.second_panel_line)},
            2,
            1};
    }
    return {{0, 0}, 0, 1};
}

std::uint8_t ChannelCount() {
    return std::min<std::uint8_t>(APP_CHANNEL_GetCounts().ChannelCount, UI_HOME_CHANNELS);
}

}  // namespace

void UI_ScreenHome_UpdateAlarmFlags() {
    // The alarm-present flag is 1 only while a level of 1-4 is shown. In mode 0 the second flag is
    // forced to 0. In other modes neither state flag is written.
    GUI_SetByteVariable(kVarAlarmPresent,
                        UiHomeIcons.shown_alarm >= 1 && UiHomeIcons.shown_alarm <= 4 ? 1 : 0);
    if (UiHomeLines.display_mode == 0) {
        GUI_SetByteVariable(kVarStateFlag1, UiHomeStateBytes[0]);
        GUI_SetByteVariable(kVarStateFlag2, 0);
    } else if (UiHomeLines.display_mode == 1) {
        GUI_SetByteVariable(kVarStateFlag1, UiHomeStateBytes[0]);
        GUI_SetByteVariable(kVarStateFlag2, UiHomeStateBytes[1]);
    }
}

void UI_ScreenHome_UpdateHoldIcons(const ScreenWidget* screen) {
    const Panels panels = PanelsOf(screen);
    for (std::uint8_t p = 0; p < panels.count; ++p) {
        ApplyPanel(static_cast<std::uint8_t>(ICON_SLOT_HOLD_1 + p), kHoldVariables[p],
                   UiHomeIcons.hold[panels.channel[p]], panels.value, &UiHomeIcons.shown_hold[p]);
    }
}

void UI_ScreenHome_UpdateCalIcons(const ScreenWidget* screen) {
    const Panels panels = PanelsOf(screen);
    const UiCalibrationState* cal = UI_Main_Calibration();
    // When calibration procedure 8 runs on a trend screen or in single-panel mode, panel 0 binds
    // variable 173 instead of its usual calibration variable.
    const bool procedure_icon = cal != nullptr && cal->procedure == kProcedureWithIcon &&
                                (IsTrend(screen) || UiHomeLines.display_mode == 0);
    for (std::uint8_t p = 0; p < panels.count; ++p) {
        const std::uint16_t variable =
            p == 0 && procedure_icon ? kVarCalProcedure : kCalVariables[p];
        ApplyPanel(static_cast<std::uint8_t>(ICON_SLOT_CAL_1 + p), variable,
                   UiHomeIcons.calibration[panels.channel[p]], panels.value,
                   &UiHomeIcons.shown_calibration[p]);
    }
}

void UI_ScreenHome_UpdateAlarmIcons() {
    std::uint8_t level = UiHomeIcons.device_alarm;
    for (std::uint8_t c = 0; c < UI_HOME_CHANNELS; ++c) {
        level = std::max(level, UiHomeIcons.alarm[c]);
    }
    // Capped at 4, so the lookup into the five-entry kAlarmLooks stays in range.
    level = std::min<std::uint8_t>(level, 4);
    if (level == UiHomeIcons.shown_alarm) {
        return;
    }
    UiHomeIcons.shown_alarm = level;
    UI_ScreenHome_UpdateAlarmFlags();
    const AlarmLook& look = kAlarmLooks[level];
    const auto apply = [](std::uint8_t slot, std::uint16_t variable, std::uint8_t a,
                          std::uint8_t b) {
        // Equal looks mean no blink, so the icon is bound steady and hidden. Different looks blink
        // between a and b.
        if (a == b) {
            Bind(slot, variable, ICON_STEADY, a, b);
            GUI_HideIcon(slot);
            DrawWhenLive(slot);
        } else {
            Bind(slot, variable, ICON_BLINK_B, a, b);
            GUI_ShowIcon(slot);
        }
    };
    apply(ICON_SLOT_MESSAGE, kVarMessageLook, look.message_a, look.message_b);
    apply(ICON_SLOT_ALARM, kVarAlarmLook, look.alarm_a, look.alarm_b);
}

void UI_ScreenHome_UpdateReservedIcons(const ScreenWidget* screen) {
    const Panels panels = PanelsOf(screen);
    for (std::uint8_t p = 0; p < panels.count; ++p) {
        ApplyPanel(static_cast<std::uint8_t>(ICON_SLOT_CHANNEL_1 + p), kChannelVariables[p],
                   UiHomeIcons.indication[panels.channel[p]], panels.value,
                   &UiHomeIcons.shown_indication[p]);
    }
}

void UI_ScreenHome_UpdateUsbIcon() {
    const UsbStickState stick = APP_USBFS_GetStickState();
    // 0 when no stick is connected, 1 while it is logging, and 2 when it is connected but not
    // logging. The logging state blinks looks 4 and 1; the idle state blinks 2 and 3.
    UiHomeIcons.usb = stick.connected == 0 ? 0 : stick.logging == 1 ? 1 : 2;
    if (UiHomeIcons.usb == UiHomeIcons.shown_usb) {
        return;
    }
    UI_ScreenHome_UpdateAlarmFlags();
    UiHomeIcons.shown_usb = UiHomeIcons.usb;
    StatusIconSlots[ICON_SLOT_USB].draw = ICON_DRAW_OBJECTS;
    if (UiHomeIcons.usb == 0) {
        Bind(ICON_SLOT_USB, kVarUsb, ICON_STEADY, kHiddenLook, kHiddenLook);
        GUI_HideIcon(ICON_SLOT_USB);
        DrawWhenLive(ICON_SLOT_USB);
    } else if (UiHomeIcons.usb == 2) {
        Bind(ICON_SLOT_USB, kVarUsb, ICON_BLINK_B, 2, 3);
        GUI_ShowIcon(ICON_SLOT_USB);
    } else {
        Bind(ICON_SLOT_USB, kVarUsb, ICON_BLINK_B, 4, 1);
        GUI_ShowIcon(ICON_SLOT_USB);
    }
}

void UI_ScreenHome_UpdateIcons(const ScreenWidget* screen) {
    const std::uint8_t channels = ChannelCount();
    const std::uint16_t summary = APP_HOLD_GetSummary();
    const UiCalibrationState* cal = UI_Main_Calibration();
    // Each home channel is recomputed on every pass, whether or not it exists.
    for (std::uint8_t c = 0; c < UI_HOME_CHANNELS; ++c) {
        std::uint8_t held = 0;
        for (std::uint8_t j = 0; j < HOLD_CATEGORY_COUNT; ++j) {
            // A channel is held when any category active in the summary includes it in its mask. A
            // summary bit 1 with category 1's mask 0b101 holds channels 0 and 2.
            if ((summary >> j & 1u) != 0 && (APP_HOLD_GetCategoryMask(j) >> c & 1u) != 0) {
                held = 1;
            }
        }
        UiHomeIcons.hold[c] = held;
    }
    UI_ScreenHome_UpdateHoldIcons(screen);

    for (std::uint8_t c = 0; c < UI_HOME_CHANNELS; ++c) {
        // Only the channel under calibration can show the icon, and only in sensor states 2 or 4.
        UiHomeIcons.calibration[c] = cal != nullptr && cal->channel == c &&
                                             (cal->sensor_state == 2 || cal->sensor_state == 4)
                                         ? 1
                                         : 0;
    }
    UI_ScreenHome_UpdateCalIcons(screen);

    for (std::uint8_t c = 0; c < UI_HOME_CHANNELS; ++c) {
        std::uint8_t level = 0;
        // Channels beyond the configured count keep level 0.
        if (c < channels) {
            level = APP_ALARM_GetRangeSeverity(static_cast<std::uint16_t>(c * kChannelRecords + 1),
                                               kChannelRecords);
            for (std::uint8_t sp = 0; sp < APP_SETPOINT_MAX; ++sp) {
                const SetpointConfig* config = APP_SETPOINT_GetConfig(sp);
                // A set point counts toward channel source / 4, using measurement source % 4.
                // Source 6 belongs to channel 1, measurement 2. Set points without a source, of
                // type 0, or whose measurement has no unit code are skipped.
                if (config == nullptr || config->source == APP_SETPOINT_SOURCE_NONE ||
                    config->source / 4 != c || config->type == 0) {
                    continue;
                }
                const MeasurementEntry* entry =
                    APP_SETTINGS_GetActiveMeasurement(c, config->source % 4);
                if (entry == nullptr || entry->unit_code == 0) {
                    continue;
                }
                // Set point sp owns 15 records starting at 329 + 15 * sp, so sp 2 covers 359 to
                // 373.
                level = std::max(
                    level, APP_ALARM_GetRangeSeverity(
                               static_cast<std::uint16_t>(kSetpointFirst + kSetpointRecords * sp),
                               kSetpointRecords));
            }
        }
        UiHomeIcons.alarm[c] = level;
        APP_SCREEN_SetSeverity(c, level);
    }
    // The device level is the highest severity of three fixed ranges: 6 records from 419, record
    // 0, and 3 records from 425.
    UiHomeIcons.device_alarm =
        std::max({APP_ALARM_GetRangeSeverity(419, 6), APP_ALARM_GetRangeSeverity(0, 1),
                  APP_ALARM_GetRangeSeverity(425, 3)});
    UI_ScreenHome_UpdateAlarmIcons();

    // Cleared on every pass, so the indication icons stay hidden.
    std::fill(std::begin(UiHomeIcons.indication), std::end(UiHomeIcons.indication), 0);
    UI_ScreenHome_UpdateReservedIcons(screen);

    UI_ScreenHome_UpdateUsbIcon();
}

void UI_ScreenHome_ResetIcons() {
    // Level 0 and shown records of 0 match the hidden state that the hide calls below leave. The
    // next update therefore rebinds only slots whose request is nonzero.
    UiHomeIcons.shown_alarm = 0;
    UI_ScreenHome_UpdateAlarmFlags();
    const auto hide = [](std::uint8_t slot, std::uint16_t variable, std::uint8_t kind,
                         std::uint8_t value) {
        StatusIconSlot& s = StatusIconSlots[slot];
        s.draw = ICON_DRAW_OBJECTS;
        s.element = 0;
        Bind(slot, variable, kind, value, value);
        GUI_HideIcon(slot);
        DrawWhenLive(slot);
    };
    hide(ICON_SLOT_MESSAGE, kVarMessageLook, ICON_STEADY, 1);
    hide(ICON_SLOT_ALARM, kVarAlarmLook, ICON_STEADY, 1);
    UiHomeStateBytes[0] = 0;
    UiHomeStateBytes[1] = 0;
    hide(24, kSteadyVariables[0], ICON_STEADY, 0);
    hide(25, kSteadyVariables[1], ICON_STEADY, 0);
    for (std::uint8_t k = 0; k < 8; ++k) {
        hide(static_cast<std::uint8_t>(ICON_SLOT_HOLD_1 + k), kHoldVariables[k], ICON_BLINK_A,
             kHiddenLook);
    }
    for (std::uint8_t k = 0; k < 8; ++k) {
        hide(static_cast<std::uint8_t>(ICON_SLOT_CAL_1 + k), kCalVariables[k], ICON_BLINK_A,
             kHiddenLook);
        // Each calibration slot is bound twice. The procedure variable binding is the one left in
        // place.
        hide(static_cast<std::uint8_t>(ICON_SLOT_CAL_1 + k), kCalProcedureVariables[k],
             ICON_BLINK_A, kHiddenLook);
    }
    for (std::uint8_t p = 0; p < 2; ++p) {
        hide(static_cast<std::uint8_t>(ICON_SLOT_CHANNEL_1 + p), kChannelVariables[p], ICON_STEADY,
             kHiddenLook);
    }
    hide(ICON_SLOT_USB, kVarUsb, ICON_STEADY, kHiddenLook);
    std::fill(std::begin(UiHomeIcons.shown_hold), std::end(UiHomeIcons.shown_hold), 0);
    std::fill(std::begin(UiHomeIcons.shown_calibration), std::end(UiHomeIcons.shown_calibration),
              0);
    std::fill(std::begin(UiHomeIcons.shown_indication), std::end(UiHomeIcons.shown_indication), 0);
    UiHomeIcons.shown_usb = 0;
}

// ---- The measurement screens' builders ----------------------------------------------------------

namespace {

// Empty until registration, and empty entries are passed through as null callbacks.
UiHomeCallbacks g_callbacks{};

// The channel tags' page variables: blink state and text (the refresh callback's data).
struct TagVariables {
    std::uint8_t* state;
    char16_t* text;
};
// Indexed by tag_id - WID_HOME_TAG_1, so only the two home tags are valid.
const TagVariables kTagVariables[2] = {
    {&UiVar_home_tag_1_state, UiVar_home_tag_1_text},
    {&UiVar_home_tag_2_state, UiVar_home_tag_2_text},
};
static_assert(std::size(UiVar_home_tag_1_text) == UI_HOME_TAG_TEXT_UNITS &&
              std::size(UiVar_home_tag_2_text) == UI_HOME_TAG_TEXT_UNITS);
// The seven layout variables beside UI_VAR_HOME_LAYOUT_MODE.
std::uint8_t* const kLayoutVariables[7] = {
    &UiVar_home_layout_1, &UiVar_home_layout_2, &UiVar_home_layout_3, &UiVar_home_layout_4,
    &UiVar_home_layout_5, &UiVar_home_layout_6, &UiVar_home_layout_7,
};

constexpr std::uint32_t kLayoutHomeMenu1 = 2521;
constexpr std::uint32_t kLayoutHomeMenu2 = 2523;
constexpr std::uint8_t kUnitDli = 26;
constexpr std::uint8_t kUnitAct = 28;

const ItemDescriptor* HomeItem(std::uint32_t id) {
    // Linear search over HomeItemTable. An unknown id yields nullptr, and Item then creates
    // nothing.
    for (const ItemDescriptor& d : HomeItemTable) {
        if (d.id == id) {
            return &d;
        }
    }
    return nullptr;
}

MenuItemWidget* Item(WidgetHeader* parent, std::uint32_t id, ItemFn on_activate,
                     WidgetHandlerFn handler = nullptr, ItemFn on_refresh = nullptr) {
    const ItemDescriptor* d = HomeItem(id);
    return d != nullptr ? GUI_CreateItem(parent, 0, d, on_activate, handler, on_refresh) : nullptr;
}

WidgetHeader* Parent(MenuItemWidget* item, ScreenWidget* screen) {
    return item != nullptr ? &item->header : &screen->header;
}

void Fields(WidgetHeader* parent, std::uint32_t first, std::uint8_t count, std::uint32_t tag_id,
            std::uint8_t first_slot) {
    // Field ids and slots both run consecutively. Panel 2 in two-panel mode gets WID_VALUE_FIELD_1
    // + 2 and + 3 in slots 0 and 1.
    for (std::uint8_t k = 0; k < count; ++k) {
        ValueFieldWidget* field =
            GUI_CreateValueField(parent, first + k, static_cast<std::uint8_t>(first_slot + k));
        field->tag_id = tag_id;
    }
    const TagVariables& tag = kTagVariables[tag_id - WID_HOME_TAG_1];
    GUI_CreateToggle(parent, tag_id, tag.text, 0, tag.state, g_callbacks.fill_channel_tag);
}

// Items 4113 and its child 4114 (panel 1), or 4143 and 4144 (panel 2): the parent of the
// panel's fields.
WidgetHeader* Panel(ScreenWidget* screen, std::uint8_t panel) {
    const bool first = panel == 0;
    MenuItemWidget* previous =
        Item(&screen->header, first ? 4113 : 4143,
             first ? g_callbacks.previous_channel : g_callbacks.previous_channel_2);
    // The next-channel item is created inside the previous-channel item. Fields attach to the
    // innermost item that exists, falling back to the screen.
    MenuItemWidget* next = Item(Parent(previous, screen), first ? 4114 : 4144,
                                first ? g_callbacks.next_channel : g_callbacks.next_channel_2);
    return Parent(next != nullptr ? next : previous, screen);
}

// Variable 677 takes mode_code, the seven further layout variables layout_code.
void SetLayoutVariables(std::uint8_t mode_code, std::uint8_t layout_code) {
    GUI_SetByteVariable(UI_VAR_HOME_LAYOUT_MODE, mode_code);
    for (std::uint8_t* variable : kLayoutVariables) {
        *variable = layout_code;
    }
}

ScreenWidget* Finish(ScreenWidget* screen) {
    // Clears the reload request, then sends one refresh event down the whole widget tree of the
    // new screen.
    UiPageReloadRequest = 0;
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

bool ShowsLifetime() {
    // Looks at the four lines from the first line. A line shown in unit 26 or 28 is enough.
    for (std::uint8_t k = 0; k < 4; ++k) {
        const DisplayLine* line = UI_DisplayLine_Get(UiHomeLines.first_line + k);
        if (line != nullptr && line->entry != nullptr &&
            (line->entry->unit_code == kUnitDli || line->entry->unit_code == kUnitAct)) {
            return true;
        }
    }
    return false;
}

bool FirstChannelTypeZero() {
    // Reads the edit copy of channel 0, taking its digital or analog type according to its sensor
    // mode.
    const ChannelConfig& config = UiEditCopies.channels[0].config;
    const std::uint8_t type =
        config.sensor_mode == 1 ? config.sensor_type_digital : config.sensor_type_analog;
    return type == SENSOR_TYPE_PH_ORP;
}

}  // namespace

const UiHomeCallbacks& UI_ScreenHome_Callbacks() {
    return g_callbacks;
}

void UI_ScreenHome_RegisterCallbacks(const UiHomeCallbacks* callbacks) {
    // A null pointer resets every callback to empty instead of keeping the old set.
    g_callbacks = callbacks != nullptr ? *callbacks : UiHomeCallbacks{};
}

ScreenWidget* UI_ScreenHome_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_HOME, 0, g_callbacks.handler, opener, 0,
                                            g_callbacks.home_init, nullptr);
    Item(&screen->header, 4120, g_callbacks.menu_key);
    Item(&screen->header, 4119, g_callbacks.menu_key);
    for (std::uint32_t id : {4145u, 4146u, 4118u}) {
        Item(&screen->header, id, g_callbacks.open_messages);
    }
    WidgetHeader* panel = Panel(screen, 0);
    // Display modes other than 0 and 1 get only the panel items, with no fields and no layout
    // variables set.
    if (UiHomeLines.display_mode == 1) {
        Fields(panel, WID_VALUE_FIELD_1, 2, WID_HOME_TAG_1, 0);
        Fields(Panel(screen, 1), WID_VALUE_FIELD_1 + 2, 2, WID_HOME_TAG_2, 0);
        SetLayoutVariables(7, 7);
    } else if (UiHomeLines.display_mode == 0) {
        Fields(panel, WID_VALUE_FIELD_1, 4, WID_HOME_TAG_1, 0);
        if (ShowsLifetime() && FirstChannelTypeZero()) {
            Item(&screen->header, 4116, g_callbacks.open_lifetime_info);
        }
        SetLayoutVariables(3, 3);
    }
    return Finish(screen);
}

ScreenWidget* UI_ScreenHomeMenu_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    const std::uint8_t mode = UiHomeLines.display_mode;
    // Modes other than 0 and 1 build the screen with layout 0.
    const std::uint32_t layout = mode == 0 ? kLayoutHomeMenu1 : mode == 1 ? kLayoutHomeMenu2 : 0;
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_HOME_MENU, layout, g_callbacks.handler, opener,
                                            0, g_callbacks.home_menu_init, nullptr);
    Item(&screen->header, 4115, g_callbacks.menu_back);
    Item(&screen->header, 4118, g_callbacks.menu_info, g_callbacks.menu_info_handler);
    Item(&screen->header, 4117, g_callbacks.menu_custom_key, nullptr,
         g_callbacks.menu_custom_key_refresh);
    Item(&screen->header, 4116, g_callbacks.menu_cal);
    Item(&screen->header, 4119, g_callbacks.menu_config);
    WidgetHeader* panel = Panel(screen, 0);
    Item(&screen->header, 4145, g_callbacks.open_messages);
    Item(&screen->header, 4146, g_callbacks.open_messages);
    for (std::uint32_t id = 4153; id <= 4156; ++id) {
        Item(&screen->header, id, g_callbacks.menu_open_trend);
    }
    if (mode == 0) {
        Fields(panel, WID_VALUE_FIELD_1, 4, WID_HOME_TAG_1, 0);
        SetLayoutVariables(1, 3);
    } else if (mode == 1) {
        Fields(panel, WID_VALUE_FIELD_1, 2, WID_HOME_TAG_1, 0);
        Fields(Panel(screen, 1), WID_VALUE_FIELD_1 + 2, 2, WID_HOME_TAG_2, 0);
        SetLayoutVariables(5, 7);
    }
    return Finish(screen);
}

void UI_ScreenHome_RebuildLineOrder() {
    const DisplayLayout* layout = APP_SETTINGS_GetDisplayLayout();
    const std::uint8_t count = UI_DisplayLine_Count();
    for (std::uint8_t i = 0; i < UI_DISPLAY_LINE_MAX; ++i) {
        DisplayLine* line = nullptr;
        // Entries beyond the line count, beyond the measurement limit, or without a layout are set
        // to null, so no stale pointer survives from an earlier order.
        if (layout != nullptr && i < count && i < APP_SETTINGS_MEASUREMENTS) {
            line = UI_DisplayLine_Get(layout->lines[i]);
        }
        UiLineOrder[i] = line;
    }
}
