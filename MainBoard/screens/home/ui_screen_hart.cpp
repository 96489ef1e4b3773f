/*
 * Runs the HART screen, whose one mode row keeps UiHartEditedMode. The row's refresh reads it from
 * PARAM_HART_MODE and its drop-down store sets it; both also switch the identification page
 * variable. Init fills five identification text variables with fixed strings and wraps the long
 * tag. Leaving goes through AskSave. Yes runs UI_ScreenHart_Apply, which writes and reloads the
 * mode and, when it is on, resets the measurement lines, current outputs, group 205 values and a
 * current-output PID in that order before the save wait. No only passes the event on.
 */
#include "ui_screen_hart.h"

#include <iterator>

#include "app_aout.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_pid.h"
#include "app_relay.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_settings_sensor.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_relay_sources.h"
#include "ui_relay_users.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

// Holds only 0 or 1, because both writers turn any non-zero value into 1.
std::uint8_t UiHartEditedMode = 0;

namespace {

// Indexed by the drop-down choice; StoreMode treats index 0 as off and any other index as on.
constexpr std::uint16_t kModeTexts[] = {TEXT_ID_HOLD_MODE_OFF, TEXT_ID_HOLD_MODE_ON};

// Page variable 111 selects page record 106 (the identification) or nothing.
constexpr std::uint8_t kIdentShown = 0;
constexpr std::uint8_t kIdentHidden = 255;

constexpr std::uint8_t kAoutTypeNormal = 0;
constexpr std::uint8_t kAoutRange4To20 = 1;
// ResetPid acts only when output_type equals kPidModeAout, and replaces it with
// kPidModeRelayPulseLength.
constexpr std::uint8_t kPidModeRelayPulseLength = 0;
constexpr std::uint8_t kPidModeAout = 2;

// Parameters 205-207: a byte and two floats per channel x 8 + mode x 4 + position.
constexpr std::uint8_t kParam205Default = 1;
constexpr float kParam206Default = 2.0F;
constexpr float kParam207Default = 2.0F;

using screen_parts::ByteVar;
// Full-window path ending in "HART".
constexpr ByteVar kHartVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 55}};

// The fixed identification texts (page variables 38-42).
struct IdentText {
    // Points into the page text variable; capacity is its size in char16_t units and is the limit
    // passed to GUI_CopyText16.
    char16_t* variable;
    std::size_t capacity;
    const char16_t* text;
};

std::uint8_t ChannelCount() {
    return UI_ChannelSetup_ChannelCount();
}

void ShowIdentification(bool on) {
    UiVar_hart_ident_page = on ? kIdentShown : kIdentHidden;
}

// Step 3 of an "On" apply: the measurement lines of every channel's edited mode take the
// defaults of its sensor type (the HART flag is already set, so the HART columns apply).
void ResetMeasurementLines() {
    // Reads the edited channel modes and sensor types, so it relies on the edit copies being
    // current. Only TDL channels also get their stored gas record and default unit codes.
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        const std::uint8_t mode = UI_ChannelSetup_Mode(c);
        const std::uint8_t type = UI_EditCopy_SensorType(c);
        UI_ChannelSetup_ResetLines(c, mode, type);
        if (type != SENSOR_TYPE_TDL) {
            continue;
        }
        if (const TdlGasRecord* stored = APP_SETTINGS_GetTdlGas(c)) {
            UiEditCopies.channels[c].gas = *stored;
        }
        for (std::uint8_t line = 0; line < APP_SETTINGS_SLOTS; ++line) {
            if (MeasurementEntry* entry =
                    UI_ChannelSetup_Entry(static_cast<std::uint8_t>(c * 8 + mode * 4 + line))) {
                APP_SETTINGS_DefaultMeasurementKind(c, line, &entry->unit_code);
            }
        }
    }
}

// Steps 5 and 6: currents below 3.59 mA at once to 4 mA (the next output update recomputes
// them), then each output follows measurement i on a linear 4-20 mA range.
void ResetCurrentOutputs() {
    for (std::uint8_t i = 0; i < APP_AOUT_COUNT; ++i) {
        // This first pass changes the live output currents before any configuration is touched.
        if (APP_AOUT_GetCurrent(i) < UI_HART_LOW_CURRENT) {
            APP_AOUT_WriteCurrent(i, UI_HART_MIN_CURRENT);
        }
    }
    for (std::uint8_t i = 0; i < APP_AOUT_COUNT; ++i) {
        // The live config and its edit copy get the same defaults, so the later
        // UI_EditCopy_ApplyAout does not bring back the old routing; a null live config is
        // skipped.
        AoutConfig* records[] = {APP_AOUT_GetConfig(i), &UiEditCopies.aout[i]};
        for (AoutConfig* record : records) {
            if (record == nullptr) {
                continue;
            }
            record->source = i;
            record->range_type = kAoutTypeNormal;
            record->four_to_20 = kAoutRange4To20;
            record->hold_current = UI_HART_MIN_CURRENT;
        }
        UI_EditCopy_SetAoutDefaultRange(i);
    }
    UI_EditCopy_ApplyAout();
}

// Step 8: a controller driving current outputs moves to pulse-length relays without relays.
void ResetPid() {
    // Loads the PID edit copy first, so the check sees the stored settings rather than earlier
    // edits.
    UI_EditCopy_LoadPid();
    PidSettings& pid = UiEditCopies.pid;
    if (pid.output_type == kPidModeAout) {
        pid.output_type = kPidModeRelayPulseLength;
        pid.pulse_period_s = 1;
        pid.split = 0;
        for (std::uint8_t output = 0; output < APP_PID_OUTPUTS; ++output) {
            pid.analog_output[output] = 0;
            pid.analog_range[output] = kAoutRange4To20;
            // For each output, the relay slot is taken out of the conflict bookkeeping, set to
            // relay 0 and added back, in that order, so the conflict tables follow the change to
            // no relay.
            std::uint16_t* user = &RelaySourceTable[RELAY_SLOT_PID + output];
            UI_ScreenRelayConflict_FindConflicts(0, RelaySourceCode(*user));
            UI_ScreenRelayConflict_RemoveUser(user);
            RelaySourceSetRelay(user, 0);
            UI_ScreenRelayConflict_AddUser(user);
            pid.relay[output] = 0;
        }
    }
    UI_EditCopy_ApplyPid();
}

}  // namespace

ScreenWidget* UI_ScreenHart_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_HART, PAGE_HART, nullptr, opener, 0,
                                       UI_ScreenHart_Init, UI_ScreenHart_OnLeave);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    AddRow(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    AddRow(screen, WID_HART_MODE, UI_ScreenHart_OpenModeChoice, UI_ScreenHart_StoreMode,
           UI_ScreenHart_RefreshMode);
    AddRow(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);
    // Runs RefreshMode once, so the edited mode and the identification visibility start from the
    // stored parameter.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenHart_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kHartVariables);
    // Fixed strings that are not read from the device; each copy is bounded by its variable's
    // capacity.
    const IdentText texts[] = {
        {UiVar_hart_dev_rev, std::size(UiVar_hart_dev_rev), u"1"},
        {UiVar_hart_bus_address, std::size(UiVar_hart_bus_address), u"0"},
        {UiVar_hart_device_id, std::size(UiVar_hart_device_id), u"0xFFFFFF"},
        {UiVar_hart_short_tag, std::size(UiVar_hart_short_tag), u"K720"},
        {UiVar_hart_long_tag, std::size(UiVar_hart_long_tag),
         u"123456789012345678901234567890123456"},
    };
    for (const IdentText& t : texts) {
        GUI_CopyText16(t.variable, t.capacity, t.text);
    }
    // Only the long tag is wrapped after copying.
    UI_Text_WrapLines(UiVar_hart_long_tag, std::size(UiVar_hart_long_tag));
    return 1;
}

std::uint32_t UI_ScreenHart_OnLeave(ScreenWidget** top, const AppEvent* event) {
    // No leaves UiHartEditedMode as edited; it returns to the stored value at the next
    // RefreshMode.
    return AskSave(top, event, UI_ScreenHart_Apply, UI_Item_PostValueEvent);
}

std::uint32_t UI_ScreenHart_RefreshMode(MenuItemWidget* item) {
    std::uint8_t stored = 0;
    APP_CONFDATA_GetParam(PARAM_HART_MODE, APP_CONFDATA_ELEMENT_SINGLE, &stored, sizeof stored);
    // Any non-zero stored byte counts as on; if GetParam reads nothing, stored stays 0 and the
    // mode shows off.
    UiHartEditedMode = stored != 0 ? 1 : 0;
    ShowIdentification(UiHartEditedMode != 0);
    ShowText(item, UiHartEditedMode != 0 ? TEXT_ID_HOLD_MODE_ON : TEXT_ID_HOLD_MODE_OFF, 0);
    return 1;
}

std::uint32_t UI_ScreenHart_OpenModeChoice(MenuItemWidget* item) {
    return OpenChoices(item, kModeTexts, static_cast<std::uint8_t>(std::size(kModeTexts)));
}

std::uint32_t UI_ScreenHart_StoreMode(WidgetHeader* widget, const AppEvent* event) {
    if (event->code == EVT_SET_VALUE) {
        // argument3 carries the chosen index, matching the order of kModeTexts.
        UiHartEditedMode = event->argument3 != 0 ? 1 : 0;
        ShowIdentification(UiHartEditedMode != 0);
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenHart_Apply(MenuItemWidget* /*item*/) {
    std::uint8_t mode = UiHartEditedMode;
    APP_CONFDATA_SetParam(PARAM_HART_MODE, APP_CONFDATA_ELEMENT_SINGLE, &mode, sizeof mode);
    APP_SETTINGS_LoadHartMode();
    // The re-initialisation runs only for on, in this order: lines reset and applied, then
    // outputs, then group 205, then PID. Off stops after the parameter write and the reload.
    if (mode != 0) {
        ResetMeasurementLines();
        UI_EditCopy_ApplyMeasurementSetup();
        ResetCurrentOutputs();
        UI_ScreenHart_ResetMeasurementParams();
        ResetPid();
    }
    StartSaveWait();
    return 1;
}

void UI_ScreenHart_ResetMeasurementParams() {
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        Group205Params* stored = APP_SETTINGS_GetGroup205(c);
        if (stored == nullptr) {
            continue;
        }
        for (std::uint8_t point = 0; point < APP_SETTINGS_GROUP205_POINTS; ++point) {
            // Every point of the stored group is set before the single SaveGroup205 for that
            // channel.
            stored->p205[point] = kParam205Default;
            stored->p206[point] = kParam206Default;
            stored->p207[point] = kParam207Default;
        }
        APP_SETTINGS_SaveGroup205(stored, c);
        CondSettingsCopy& edit = UiEditCopies.sensor[c].cond;
        for (std::uint8_t k = 0; k < UI_EDIT_COPY_COND_SLOTS; ++k) {
            // Byte 8 + k takes the 205 default, float 10 + k the 207 default and float 16 + k the
            // 206 default; e.g. k = 1 writes items 9, 11 and 17. value_a takes 206 and value_b
            // takes 207 in the edit copy.
            APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE,
                                           static_cast<std::uint16_t>(8 + k), c, kParam205Default);
            APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT,
                                    static_cast<std::uint16_t>(10 + k), c, kParam207Default);
            APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT,
                                    static_cast<std::uint16_t>(16 + k), c, kParam206Default);
            edit.setting[k] = kParam205Default;
            edit.value_a[k] = kParam206Default;
            edit.value_b[k] = kParam207Default;
        }
    }
}
