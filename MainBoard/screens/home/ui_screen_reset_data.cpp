/*
 * Holds the Reset screens' data and logic: the reset rows with their target masks and actions, the
 * sensor-type mask table, and the functions that pick a target, build the check list, copy its
 * ticks back and run the ticked actions. A target's mask, from UI_ScreenReset_TargetMask, decides
 * which rows BuildListFor copies into UiResetContext's list as id/flag pairs. ApplyList writes the
 * edited flags back into ResetCommandTable, and RunSelected calls each ticked row's action with
 * the target. The actions only set parameters and data items, mark the settings dirty or queue
 * board and sensor jobs. WaitStep then follows the store's commit and the pending channels until
 * an outcome ends the wait.
 */
#include <algorithm>

#include "app_alarm_post.h"
#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_link.h"
#include "app_settings.h"
#include "app_settings_output.h"
#include "app_settings_sensor.h"
#include "app_settings_users.h"
#include "app_topology.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_screen_helpers.h"
#include "ui_screen_reset.h"
#include "ui_screen_trend.h"
#include "ui_setup_rows.h"

namespace {

// The sensor_mode value of a digital channel; IsDigital treats every other value as not digital.
constexpr std::uint8_t kModeDigital = 1;
// The highest channel index a target may carry; TargetMask treats targets 6 to 254 as no channel.
constexpr std::uint8_t kLastChannelTarget = 5;

// Sensor-side reset requests of a channel (data block 1, byte items) that job 57 turns into its
// command.
constexpr DataItemId kSensorCalRequest = APP_DATA_ItemId(1, 1, 14);
constexpr DataItemId kElecCalRequest = APP_DATA_ItemId(1, 1, 16);
// Written in this order by ResetCo2Measurement: the first two cleared, the third set to 1.
constexpr DataItemId kCo2Items[3] = {APP_DATA_ItemId(1, 1, 30), APP_DATA_ItemId(1, 1, 31),
                                     APP_DATA_ItemId(1, 1, 36)};
// The TDL sensor's settings that a sensor calibration reset sets back, and their channel copies.
constexpr std::uint32_t kTdlParams[3] = {124, 125, 126};
// Filled from the parameters after they are set, so the channel's copies hold what the store
// holds.
constexpr DataItemId kTdlCopies[3] = {APP_DATA_ItemId(0, 1, 37), APP_DATA_ItemId(0, 1, 38),
                                      APP_DATA_ItemId(0, 1, 39)};
// The byte written to each of kTdlParams by a sensor calibration reset of a TDL channel.
constexpr std::uint8_t kTdlFactory = 3;
// The board job that sets a channel's meter calibration back, sent to its analog position.
constexpr std::uint16_t kJobMeterCalReset = 17;
// The CHANNEL_STATE value that UI_ScreenReset_IsReady requires.
constexpr std::uint8_t kStateRunning = 5;

// APP_DATA_Set takes a pointer and a size, so the byte goes through this parameter's own storage.
void SetByte(DataItemId id, std::uint8_t channel, std::uint8_t value) {
    APP_DATA_Set(id, channel, &value, sizeof value);
}

bool IsDigital(std::uint8_t channel) {
    // A failed config read gives false, so that channel is handled as analog: it gets the analog
    // mask and is visited by the meter reset.
    ChannelConfig config{};
    return APP_CHANNEL_GetConfig(channel, &config) == 1 && config.sensor_mode == kModeDigital;
}

// Ignores the target and returns 1 whatever the factory reset does; the units parameter is read
// before the reset and handed to it.
std::uint8_t UI_ScreenReset_ResetConfiguration(std::uint8_t /*target*/) {
    // The factory settings keep the unit system in force.
    std::uint8_t units = 0;
    APP_CONFDATA_GetParam(PARAM_SI_UNITS_MODE, 0, &units, sizeof units);
    APP_SETTINGS_FactoryReset(units);
    return 1;
}

// Every output's working calibration (the range that drives its current) back to the factory
// record, and into the store for the next commit.
std::uint8_t UI_ScreenReset_ResetAoutCal(std::uint8_t /*target*/) {
    // Marked dirty first. Each output's record is then overwritten in place through the returned
    // pointer, and result stays 1 only if every SaveAoutCal returns 1.
    APP_CONFDATA_SetSettingsDirty(1);
    std::uint8_t result = 1;
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        AoutCalRecord* record = APP_AOUT_GetCalibration(output, APP_AOUT_DUTY_RANGE);
        *record = APP_AOUT_FACTORY_CAL;
        result &= APP_SETTINGS_SaveAoutCal(record, output, APP_AOUT_DUTY_RANGE);
    }
    return result;
}

// Both input calibration records: the scaling of input k reads record k, so a reset of only one
// of them would leave the input in use calibrated.
std::uint8_t UI_ScreenReset_ResetAinCal(std::uint8_t /*target*/) {
    // With no current input there is nothing to reset: the store is not marked dirty and the
    // result is 1.
    if (APP_CHANNEL_GetCounts().CurrentInputCount == 0) {
        return 1;
    }
    APP_CONFDATA_SetSettingsDirty(1);
    std::uint8_t result = 1;
    for (std::uint8_t index = 0; index < APP_AIN_CAL_RECORDS; ++index) {
        AinCalRecord* record = APP_AIN_GetCalibration(index);
        *record = APP_AIN_FACTORY_CAL;
        result &= APP_SETTINGS_SaveAinCal(record, index);
    }
    return result;
}

// Every channel not in digital mode: a ready one gets the board job; one whose board is gone
// reports the board error instead, and nothing is queued for it.
std::uint8_t UI_ScreenReset_ResetMeterCal(std::uint8_t /*target*/) {
    // The reported count is capped at APP_CHANNEL_CHANNEL_MAX, so the loop stays inside the
    // channel tables.
    const std::uint8_t count =
        std::min<std::uint8_t>(APP_CHANNEL_GetCounts().ChannelCount, APP_CHANNEL_CHANNEL_MAX);
    std::uint8_t result = 1;
    for (std::uint8_t channel = 0; channel < count; ++channel) {
        if (IsDigital(channel)) {
            continue;
        }
        // An analog channel has no digital sensor to be connected: ready is running with its
        // connection accepted and no channel event waiting.
        if (APP_CHANNEL_IsReady(channel) == 1) {
            // The job is addressed by the channel's analog sensor index, not the channel index; a
            // refused queue request clears result.
            result &= APP_LINK_QueueRequest(APP_LINK_MakeRequest(
                kJobMeterCalReset, LINK_KIND_ANALOG, APP_CHANNEL_GetSensorIndex(channel)));
        } else if (APP_BOARD_GetConnected(APP_CHANNEL_GetBoardIndex(channel)) == 0) {
            // A channel that is not ready while its board is still connected matches neither
            // branch: no job, no event, result unchanged.
            setup_rows::Post(AppEvent{EVT_BOARD_COMM_ERROR, channel, 0, 0});
            result = 0;
        }
    }
    return result;
}

// The store is marked dirty even when SetDefaultUsers reports failure; its result is passed back.
std::uint8_t UI_ScreenReset_ResetPassword(std::uint8_t /*target*/) {
    const std::uint8_t result = APP_SETTINGS_SetDefaultUsers();
    APP_CONFDATA_SetSettingsDirty(1);
    return result;
}

// Per-channel action: the target byte is the channel index. The request byte is set before job 57
// is requested, so the job finds it.
std::uint8_t UI_ScreenReset_ResetSensorCal(std::uint8_t channel) {
    SetByte(kSensorCalRequest, channel, 1);
    APP_CHANNEL_RequestJob57(channel);
    // Only a TDL channel also resets parameters; they are read back from the store afterwards, so
    // the copies show the stored values.
    if (APP_CHANNEL_GetConfiguredType(channel) == SENSOR_TYPE_TDL) {
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint8_t value = kTdlFactory;
            APP_CONFDATA_SetParam(kTdlParams[k], channel, &value, sizeof value);
        }
        APP_CONFDATA_SetSettingsDirty(1);
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint8_t value = 0;
            APP_CONFDATA_GetParam(kTdlParams[k], channel, &value, sizeof value);
            SetByte(kTdlCopies[k], channel, value);
        }
    }
    return 1;
}

std::uint8_t UI_ScreenReset_ResetElecCal(std::uint8_t channel) {
    // The same path as the sensor calibration, with the electrode request item; returns the job
    // request's result.
    SetByte(kElecCalRequest, channel, 1);
    return APP_CHANNEL_RequestJob57(channel);
}

std::uint8_t UI_ScreenReset_ResetCo2Measurement(std::uint8_t channel) {
    // The three items are written before a single parameter write is requested for the channel.
    SetByte(kCo2Items[0], channel, 0);
    SetByte(kCo2Items[1], channel, 0);
    SetByte(kCo2Items[2], channel, 1);
    return APP_CHANNEL_RequestParamsWrite(channel);
}

std::uint8_t UI_ScreenReset_ResetAnalogSensorCal(std::uint8_t channel) {
    // The calibration data goes back to its defaults, is marked for the commit and is then loaded
    // into use; only a non-digital channel gets the alarm value check.
    APP_SETTINGS_DefaultCalData(channel);
    APP_CONFDATA_SetSettingsDirty(1);
    const std::uint8_t result = APP_SETTINGS_LoadCalData(channel);
    if (!IsDigital(channel)) {
        AlarmPostHook(ALARM_CMD_CHECK_VALUES, channel);
    }
    return result;
}

// For rows with no work: they run like any other action, and the result is not used.
std::uint8_t Nothing0(std::uint8_t /*target*/) {
    return 0;
}

std::uint8_t Nothing1(std::uint8_t /*target*/) {
    return 1;
}

}  // namespace

// Row order is both list order and run order. Example: an analog-mode channel has mask 0x2000,
// which shares a bit only with 0x2180E and 0x12000, so the list holds 0x2D and 0x48; System's mask
// 0x1 lists the first five rows.
ResetCommandRow ResetCommandTable[UI_RESET_ITEMS] = {
    {UI_RESET_ID_CONFIGURATION, 0, 0x1, UI_ScreenReset_ResetConfiguration},
    {UI_RESET_ID_AOUT_CAL, 0, 0x1, UI_ScreenReset_ResetAoutCal},
    {UI_RESET_ID_AIN_CAL, 0, 0x1, UI_ScreenReset_ResetAinCal},
    {UI_RESET_ID_METER_CAL, 0, 0x1, UI_ScreenReset_ResetMeterCal},
    {UI_RESET_ID_PASSWORD, 0, 0x1, UI_ScreenReset_ResetPassword},
    {0x2D, 0, 0x2180E, UI_ScreenReset_ResetSensorCal},
    {0x2E, 0, 0x80C, UI_ScreenReset_ResetElecCal},
    {0x2F, 0, 0x700, Nothing0},
    {0x3A, 0, 0x800, Nothing1},
    {0x46, 0, 0x1000, UI_ScreenReset_ResetCo2Measurement},
    {0x47, 0, 0x700, Nothing1},
    {0x48, 0, 0x12000, UI_ScreenReset_ResetAnalogSensorCal},
    {0x4E, 0, 0xC000, Nothing1},
    {0x4F, 0, 0x4000, Nothing1},
    {0x50, 0, 0x4000, Nothing1},
    {0x51, 0, 0x10, Nothing1},
    {0x52, 0, 0x10, Nothing1},
    {0x53, 0, 0x10, Nothing1},
};

// Looked up by DigitalMask, first match wins. Example: sensor type 17 gives 0x1000, which shares a
// bit with 0x2180E and 0x1000, so rows 0x2D and 0x46 are listed.
const ResetTargetMask ResetTargetMasks[UI_RESET_TARGET_TYPES] = {
    {12, 0x2},  {5, 0x4},     {6, 0x8},   {9, 0x100},   {10, 0x200},   {11, 0x400},
    {4, 0x800}, {17, 0x1000}, {18, 0x10}, {19, 0x4000}, {20, 0x10000}, {21, 0x20000},
};

bool UI_ScreenReset_IsReady(std::uint8_t channel) {
    // The bound is checked first, so CHANNEL_STATE is never indexed with a channel past
    // APP_CHANNEL_CHANNEL_MAX.
    return channel < APP_CHANNEL_CHANNEL_MAX && APP_CHANNEL_IsSensorConnected(channel) == 1 &&
           CHANNEL_STATE[channel] == kStateRunning && APP_CHANNEL_IsReady(channel) == 1;
}

// Starts at System with mask 0x1 and an empty list.
ResetContext UiResetContext{UI_RESET_TARGET_SYSTEM, UI_RESET_MASK_SYSTEM, 0, {}};

void UI_ScreenReset_ClearSelection(ResetCommandRow* table, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        table[i].selected = 0;
    }
}

std::uint8_t UI_ScreenReset_AnySelected(const ResetCommandRow* table, std::size_t n) {
    // Only a flag of exactly 1 counts, matching the test in RunSelected.
    return std::any_of(table, table + n, [](const ResetCommandRow& r) { return r.selected == 1; })
               ? 1
               : 0;
}

void UI_ScreenReset_ApplySelection(ResetCommandRow* table, const ResetPair* pairs, std::size_t n) {
    // Each pair scans the whole table. If an id occurs twice among the pairs, the later pair's
    // flag stays.
    for (std::size_t p = 0; p < n; ++p) {
        for (std::size_t i = 0; i < UI_RESET_ITEMS; ++i) {
            if (table[i].id == pairs[p].id) {
                table[i].selected = pairs[p].selected;
            }
        }
    }
}

std::uint32_t UI_ScreenReset_DigitalMask(std::uint32_t sensor_type) {
    for (const ResetTargetMask& row : ResetTargetMasks) {
        if (row.sensor_type == sensor_type) {
            return row.mask;
        }
    }
    return 0;
}

// Example: target 3 in digital mode with configured type 5 gives 0x4; a digital type with no row
// gives 0, and such a target lists nothing. Targets 6 to 254 return keep, so the previous mask
// stands.
std::uint32_t UI_ScreenReset_TargetMask(std::uint8_t target, std::uint32_t keep) {
    if (target == UI_RESET_TARGET_SYSTEM) {
        return UI_RESET_MASK_SYSTEM;
    }
    if (target > kLastChannelTarget) {
        return keep;
    }
    if (!IsDigital(target)) {
        return UI_RESET_MASK_ANALOG;
    }
    return UI_ScreenReset_DigitalMask(APP_CHANNEL_GetConfiguredType(target));
}

void UI_ScreenReset_SetTarget(ResetContext* context, ResetCommandRow* table, std::uint8_t target) {
    // Ticks are cleared before the target changes, so rows ticked for one target never run against
    // another.
    UI_ScreenReset_ClearSelection(table, UI_RESET_ITEMS);
    context->target = target;
    context->mask = UI_ScreenReset_TargetMask(target, context->mask);
}

void UI_ScreenReset_BuildListFor(ResetContext* context, const ResetCommandRow* table,
                                 const ResetListConditions& conditions) {
    // The list is rebuilt from scratch, and each flag is copied from the table, so rebuilding for
    // the same target keeps the ticks.
    context->count = 0;
    for (std::size_t i = 0; i < UI_RESET_ITEMS; ++i) {
        const ResetCommandRow& row = table[i];
        if ((row.mask & context->mask) == 0) {
            continue;
        }
        // Rows with a condition: input calibration needs an analog input, meter calibration an
        // analog-mode channel, password only for the administrator or nobody logged in.
        if ((row.id == UI_RESET_ID_AIN_CAL && conditions.analog_inputs == 0) ||
            (row.id == UI_RESET_ID_METER_CAL && conditions.any_analog == 0) ||
            (row.id == UI_RESET_ID_PASSWORD && conditions.user != 0 &&
             conditions.user != UI_USER_ANONYMOUS)) {
            continue;
        }
        context->list[context->count++] = ResetPair{row.id, row.selected};
    }
}

void UI_ScreenReset_ApplyList(ResetContext* context, ResetCommandRow* table) {
    // Clearing first means a row left out of the list, by mask or condition, cannot stay ticked.
    UI_ScreenReset_ClearSelection(table, UI_RESET_ITEMS);
    UI_ScreenReset_ApplySelection(table, context->list, context->count);
}

void UI_ScreenReset_RunSelected(ResetContext* context, ResetCommandRow* table) {
    for (std::size_t i = 0; i < UI_RESET_ITEMS; ++i) {
        if (table[i].selected != 1) {
            continue;
        }
        // Each flag is cleared as its row is reached, so after a run the table has nothing ticked;
        // rows without an action are only cleared.
        table[i].selected = 0;
        if (table[i].action != nullptr) {
            table[i].action(context->target);
        }
    }
}

ResetWaitOutcome UI_ScreenReset_WaitStep(ResetWaitState* state, bool committed,
                                         std::uint32_t result, bool pending, bool tick) {
    // Once an outcome has ended the wait, later events return Waiting and count no ticks.
    if (state->busy == 0) {
        return ResetWaitOutcome::Waiting;
    }
    ResetWaitOutcome outcome = ResetWaitOutcome::Waiting;
    // A failed commit wins over everything, then success; ticks count only while neither holds.
    // Example: at tick 30, committed with result 1 and a channel pending gives BoardError, and not
    // yet committed gives NotSaved.
    if (committed && result == 0) {
        outcome = ResetWaitOutcome::NotSaved;
    } else if (committed && !pending) {
        outcome = ResetWaitOutcome::Done;
    } else if (tick && ++state->ticks >= UI_RESET_WAIT_TICKS) {
        // Neither the store nor a sensor may hold the popup for ever.
        outcome = committed ? ResetWaitOutcome::BoardError : ResetWaitOutcome::NotSaved;
    }
    if (outcome != ResetWaitOutcome::Waiting) {
        state->busy = 0;
    }
    return outcome;
}
