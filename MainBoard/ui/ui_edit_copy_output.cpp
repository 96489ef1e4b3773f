// The output groups of the edit copies: the applies of the analog outputs, set points and PID
// controller, the default rules that run when the measurement assigned to one of them changes,
// and the PID display line's restore.
#include <cstdint>

#include "app_queue.h"
#include "app_relay.h"
#include "app_settings_output.h"
#include "ui_display_line.h"
#include "ui_edit_copy.h"
#include "ui_edit_copy_private.h"

namespace {

using namespace edit_copy;

// Units whose set-point hysteresis defaults to 0: degrees Celsius and Fahrenheit, pH, volts.
constexpr std::uint32_t kZeroHysteresisUnits[] = {7, 8, 21, 22};
// Hysteresis for every unit not in kZeroHysteresisUnits.
constexpr float kHysteresisOther = 5.0f;
constexpr std::uint32_t kUnitPh = 21;
constexpr float kPidPhSetPoint = 7.0f;
constexpr float kPidPhLimit = 14.0f;
// Note the PID defaults put the high value into low_output_percent and the low value into
// high_output_percent.
constexpr float kPidOutputHigh = 100.0f;
constexpr float kPidOutputLow = -100.0f;
// Range an output takes when it has no measurement.
constexpr float kUnassignedLower = 0.0f;
constexpr float kUnassignedUpper = 100.0f;

// Applies stop at the topology's set-point count, clamped to the copy array.
std::uint8_t SetpointCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().SetPointCount;
    return count < APP_SETPOINT_MAX ? count : APP_SETPOINT_MAX;
}

// Every apply ends here: marks the settings dirty and posts an all-zero event into
// HoldUpdateQueue.
void Committed() {
    APP_CONFDATA_SetSettingsDirty(1);
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
}

// The relay of source slot into parameter id (element).
void ApplySourceRelay(std::uint8_t slot, std::uint32_t id, std::uint32_t element) {
    SetParam<std::uint8_t>(id, element, SourceRelay(slot));
}

// Leaves source and hysteresis alone; the caller sets the hysteresis before calling.
void ResetSetpoint(SetpointConfig& setpoint) {
    setpoint.type = SETPOINT_TYPE_OFF;
    setpoint.high_limit = 0.0f;
    setpoint.low_limit = 0.0f;
    setpoint.upper_bound = 1.0f;
    setpoint.lower_bound = 0.0f;
    setpoint.margin_percent = 0.0f;
}

// 0 means no relay; only 1 to APP_RELAY_COUNT count as assigned.
bool HasRelay(std::uint8_t relay) {
    return relay >= 1 && relay <= APP_RELAY_COUNT;
}

}  // namespace

// For each output: the live record, then the live relay assignment from the edited slot, then the
// save, then parameter 304 element n.
void UI_EditCopy_ApplyAout() {
    for (std::uint8_t n = 0; n < APP_AOUT_COUNT; ++n) {
        AoutConfig* config = APP_AOUT_GetConfig(n);
        *config = UiEditCopies.aout[n];
        const std::uint8_t slot = static_cast<std::uint8_t>(RELAY_SLOT_AOUT + n);
        APP_RELAY_SetAssignment(slot, SourceRelay(slot));
        APP_SETTINGS_SaveAout(config, n);
        ApplySourceRelay(slot, kParamAoutRelay, n);
    }
    Committed();
}

void UI_EditCopy_ApplySetpoints() {
    for (std::uint8_t i = 0; i < SetpointCount(); ++i) {
        SetpointConfig* config = APP_SETPOINT_GetConfig(i);
        *config = UiEditCopies.setpoints[i];
        const std::uint8_t slot = static_cast<std::uint8_t>(RELAY_SLOT_SETPOINT + i);
        APP_RELAY_SetAssignment(slot, SourceRelay(slot));
        APP_SETTINGS_SaveSetpoint(config, i);
        ApplySourceRelay(slot, kParamSetpointRelay, i);
    }
    Committed();
}

void UI_EditCopy_ApplyPid() {
    // The relays are taken from the slots before the record copy, because the copy overwrites
    // settings->relay with the edit copy's values.
    std::uint8_t relays[APP_PID_OUTPUTS];
    for (std::uint8_t k = 0; k < APP_PID_OUTPUTS; ++k) {
        const std::uint8_t slot = static_cast<std::uint8_t>(RELAY_SLOT_PID + k);
        relays[k] = SourceRelay(slot);
        APP_RELAY_SetAssignment(slot, relays[k]);
    }
    PidSettings* settings = APP_PID_GetSettings();
    *settings = UiEditCopies.pid;
    APP_SETTINGS_SavePid(settings);
    // After the save, the slot relays go to parameter 354 and back into the live record's relay
    // fields.
    for (std::uint8_t k = 0; k < APP_PID_OUTPUTS; ++k) {
        SetParam<std::uint8_t>(kParamPidRelay, k, relays[k]);
        settings->relay[k] = relays[k];
    }
    Committed();
}

// If output 1's new measurement has unit 21 and aout_unit[1] is already 21, it returns 0. A
// different unit takes APP_SETTINGS_AoutDefaultRange. An unassigned output always resets to 0-100
// and returns 1.
std::uint8_t UI_EditCopy_SetAoutDefaultRange(std::uint8_t row) {
    if (row >= APP_AOUT_COUNT) {
        return 0;
    }
    AoutConfig& output = UiEditCopies.aout[row];
    float lower = kUnassignedLower;
    float upper = kUnassignedUpper;
    std::uint8_t remembered = UI_EDIT_COPY_UNIT_NONE;
    if (output.source != APP_AOUT_SOURCE_NONE) {
        const std::uint32_t unit = MeasurementUnit(output.source);
        remembered = static_cast<std::uint8_t>(unit);
        if (remembered == UiEditCopies.aout_unit[row]) {
            return 0;
        }
        APP_SETTINGS_AoutDefaultRange(unit, &lower, &upper);
    }
    // The minimum and the mid value get the lower end; both maximum fields get the upper end.
    output.min = output.mid = lower;
    output.max = output.max1 = upper;
    UiEditCopies.aout_unit[row] = remembered;
    return 1;
}

std::uint8_t UI_EditCopy_SetSetpointDefaults() {
    std::uint8_t changed = 0;
    for (std::uint8_t i = 0; i < SetpointCount(); ++i) {
        SetpointConfig& setpoint = UiEditCopies.setpoints[i];
        std::uint8_t& remembered = UiEditCopies.setpoint_unit[i];
        // Unassigned set points are reset on every call.
        if (setpoint.source == APP_SETPOINT_SOURCE_NONE) {
            remembered = UI_EDIT_COPY_UNIT_NONE;
        } else {
            const std::uint32_t unit = MeasurementUnit(setpoint.source);
            // The comparison uses the same byte truncation that the remembered array stores.
            if (static_cast<std::uint8_t>(unit) == remembered) {
                continue;
            }
            bool zero = false;
            for (const std::uint32_t u : kZeroHysteresisUnits) {
                zero = zero || u == unit;
            }
            setpoint.hysteresis = zero ? 0.0f : kHysteresisOther;
            remembered = static_cast<std::uint8_t>(unit);
        }
        ResetSetpoint(setpoint);
        changed = 1;
    }
    return changed;
}

std::uint8_t UI_EditCopy_SetPidDefaults() {
    PidSettings& pid = UiEditCopies.pid;
    // An unassigned controller is always defaulted, and its remembered unit becomes 0.
    const bool assigned = pid.source != APP_AOUT_SOURCE_NONE;
    const std::uint32_t unit = assigned ? MeasurementUnit(pid.source) : 0;
    if (assigned && static_cast<std::uint8_t>(unit) == UiEditCopies.pid_unit) {
        return 0;
    }
    // Unit 21 gives set point 7.0 and high limit and high corner 14.0; any other unit gives 0.0.
    const bool ph = assigned && unit == kUnitPh;
    pid.set_point = ph ? kPidPhSetPoint : 0.0f;
    pid.dead_band = 0.0f;
    pid.low_limit = 0.0f;
    pid.high_limit = ph ? kPidPhLimit : 0.0f;
    pid.low_corner = 0.0f;
    pid.high_corner = ph ? kPidPhLimit : 0.0f;
    pid.low_output_percent = kPidOutputHigh;
    pid.high_output_percent = kPidOutputLow;
    UiEditCopies.pid_unit = static_cast<std::uint8_t>(unit);
    return 1;
}

// Needs a display line from 1 to APP_SETTINGS_SLOTS and an assigned source.
void UI_Pid_RestoreDisplayLine() {
    const PidSettings& pid = *APP_PID_GetSettings();
    if (pid.display_line == 0 || pid.display_line > APP_SETTINGS_SLOTS ||
        pid.source == APP_AOUT_SOURCE_NONE) {
        return;
    }
    // Output types 0 and 1 need a relay in range, and type 2 needs a non-zero analog output; other
    // types pass.
    if (pid.output_type <= 1 && !HasRelay(pid.relay[0]) && !HasRelay(pid.relay[1])) {
        return;
    }
    if (pid.output_type == 2 && pid.analog_output[0] == 0 && pid.analog_output[1] == 0) {
        return;
    }
    const std::uint8_t channel = pid.source / APP_SETTINGS_SLOTS;
    const std::uint8_t slot = static_cast<std::uint8_t>(pid.display_line - 1);
    const std::uint32_t n = channel * APP_SETTINGS_SLOTS + slot;
    // Indexes past the display line table are skipped.
    if (n < UI_DISPLAY_LINE_MAX) {
        DisplayLineTable[n].entry = APP_SETTINGS_GetActiveMeasurement(channel, slot);
    }
}
