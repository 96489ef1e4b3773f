// The calculation and save states.
#include <iterator>

#include "app_alarm_post.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_topology.h"
#include "cal_context.h"
#include "cal_items.h"
#include "cal_save.h"
#include "sensor_job.h"
#include "sensor_type.h"
#include "ui_codes.h"

namespace {

using mea::GetB;

// Writes a 16-bit value into element 0 of the data item. Here it stamps how many seconds each
// calibration point took.
void SetW(DataItemId id, std::uint16_t value) {
    mea::Set<std::uint16_t>(id, 0, value);
}

// Types calculated here; types 12, 17, 21 calculate in the sensor; the rest not at all.
bool CalculatedHere(std::uint8_t type) {
    // HereAndNow computes these types at once on the board. The result is posted in the same call.
    return IsPhClass(type) || IsAmperometricO2(type) || IsConductivity(type) ||
           type == SENSOR_TYPE_O3;
}
// ByTheSensor handles these types. The first run only requests a sensor job, and the sensor's
// answer later comes back as the same command with a new status in argument2.
bool CalculatedBySensor(std::uint8_t type) {
    return type == SENSOR_TYPE_O2_OPT || type == SENSOR_TYPE_CO2_HI || type == SENSOR_TYPE_TDL;
}

}  // namespace

// ---- Calculation ------------------------------------------------------------------------------

void Cal_State_DoCal::Computed(bool computed, bool release_wait) {
    // HereAndNow passes true on every path and ByTheSensor always passes false. So only the
    // board-side calculation releases the wait timer here.
    if (release_wait) {
        CAL_ReleaseWaitTimer();
    }
    CAL_PostResult(computed ? EVT_CAL_COMPUTED : EVT_CAL_NOT_PERFORMED);
}

// The sensor type is cached in sensor_type_ because ByTheSensor reads it from there. A type that
// is in neither group returns without posting any event.
void Cal_State_DoCal::Execute(Sensor_Calibration_Context& context, std::uint8_t channel) {
    sensor_type_ = CAL_SensorType(channel);
    if (CalculatedHere(sensor_type_)) {
        HereAndNow(channel, CAL_IsAnalogTemperature(channel));
    } else if (CalculatedBySensor(sensor_type_)) {
        ByTheSensor(context.Command(), channel);
    }
}

// With an analog temperature input, the one-point, two-point and check steps use the
// analog-temperature strategy row. Process and three-point still use the sensor's own row.
void Cal_State_DoCal::HereAndNow(std::uint8_t channel, bool temperature) {
    const std::uint8_t type = sensor_type_;
    const CalStrategyRow& own = CAL_FindStrategies(type);
    const CalStrategyRow& chosen = temperature ? CAL_FindStrategies(CAL_SELECT_ANALOG_TEMP) : own;
    // Runs one operation on the strategy built from row.calculate. strategy_ points at that
    // strategy only while the operation runs and is null again before run returns.
    auto run = [&](const CalStrategyRow& row, auto operation, bool fallback) {
        return CAL_WithStrategy<DoCal_Sensor_Strategy_Interface>(
            row.calculate, 0,
            [&](DoCal_Sensor_Strategy_Interface& strategy) {
                strategy_ = &strategy;
                const bool result = operation(strategy);
                strategy_ = nullptr;
                return result;
            },
            fallback);
    };
    // The plausibility check on the chosen row. It follows every calculation below, and in multi
    // and extended modes it is the whole decision.
    auto check = [&] {
        return run(
            chosen, [&](auto& s) { return s.CheckResult(channel); }, true);
    };
    // A nonzero input status fails every mode except Process, which calculates regardless of it.
    const bool inputs_bad = GetB(CAL_ITEM_INPUT_STATUS, 0) != 0;
    const std::uint16_t seconds = CalElapsedSeconds;
    switch (GetB(CAL_ITEM_POINTS_MODE, 0)) {
        case CAL_MODE_ONE_POINT: {
            if (inputs_bad) {
                Computed(false, true);
                return;
            }
            // One point stamps point 1 with the elapsed time. For pH/ORP it also stamps points 2
            // and 3; other types clear point 2. Example: 42 s gives 42/42/42 for pH/ORP and 42/0
            // otherwise.
            SetW(CAL_ITEM_POINT1_SECONDS, seconds);
            SetW(CAL_ITEM_POINT2_SECONDS, type == SENSOR_TYPE_PH_ORP ? seconds : 0);
            if (type == SENSOR_TYPE_PH_ORP) {
                SetW(CAL_ITEM_POINT3_SECONDS, seconds);
            }
            const bool done = run(
                chosen, [&](auto& s) { return s.CalculateOnePoint(channel); }, true);
            // Because && short-circuits, check() runs only when the one-point calculation
            // succeeded.
            Computed(done && check(), true);
            return;
        }
        case CAL_MODE_TWO_POINT: {
            if (inputs_bad) {
                Computed(false, true);
                return;
            }
            SetW(CAL_ITEM_POINT2_SECONDS, seconds);
            if (type == SENSOR_TYPE_PH_ORP) {
                SetW(CAL_ITEM_POINT3_SECONDS, seconds);
            }
            // Only analog temperature, the pH class and conductivity calculate two points. Other
            // types count as done and go straight to the check.
            const bool asked = temperature || IsPhClass(type) || IsConductivity(type);
            const bool done =
                !asked || run(
                              chosen, [&](auto& s) { return s.CalculateTwoPoint(channel); }, true);
            // Unlike the one-point case, the check runs even when the calculation failed. Its
            // result only matters when done is true.
            const bool checked = check();
            Computed(done && checked, true);
            return;
        }
        case CAL_MODE_PROCESS: {
            // Process calibration has no timed points, so all three stamps are cleared.
            SetW(CAL_ITEM_POINT1_SECONDS, 0);
            SetW(CAL_ITEM_POINT2_SECONDS, 0);
            SetW(CAL_ITEM_POINT3_SECONDS, 0);
            const bool done = run(
                own, [&](auto& s) { return s.CalculateProcess(channel); }, true);
            const bool checked = check();
            Computed(done && checked, true);
            return;
        }
        case CAL_MODE_MULTI:
        case CAL_MODE_EXTENDED:
            // Nothing is calculated here. The mode passes when the inputs are good and the check
            // accepts the stored values, and check() is skipped when they are bad.
            Computed(!inputs_bad && check(), true);
            return;
        case CAL_MODE_THREE_POINT: {
            if (inputs_bad) {
                Computed(false, true);
                return;
            }
            // Only the pH/ORP and pH PNA types calculate three points. Every other type is treated
            // as done and only checked.
            const bool done =
                (type != SENSOR_TYPE_PH_ORP && type != SENSOR_TYPE_PH_PNA) ||
                run(
                    own, [&](auto& s) { return s.CalculateThreePoint(channel); }, true);
            const bool checked = check();
            Computed(done && checked, true);
            return;
        }
        default:
            return;  // modes above 5: nothing
    }
}

void Cal_State_DoCal::ByTheSensor(const AppEvent& command, std::uint8_t channel) {
    const CalStrategyRow& row = CAL_FindStrategies(sensor_type_);
    // Same wrapper as in HereAndNow, but always on the sensor's own strategy row.
    auto run = [&](auto operation, bool fallback) {
        return CAL_WithStrategy<DoCal_Sensor_Strategy_Interface>(
            row.calculate, 0,
            [&](DoCal_Sensor_Strategy_Interface& strategy) {
                strategy_ = &strategy;
                const bool result = operation(strategy);
                strategy_ = nullptr;
                return result;
            },
            fallback);
    };
    switch (command.argument2) {
        case CAL_STATUS_RUN: {
            if (GetB(CAL_ITEM_INPUT_STATUS, 0) != 0) {
                Computed(false, false);
                return;
            }
            // Each lambda stores the request code and, through the comma operator, reports
            // success. The outcome is read from code, which stays CAL_REQUEST_DONE if the
            // operation did not run.
            std::uint8_t code = CAL_REQUEST_DONE;
            switch (GetB(CAL_ITEM_POINTS_MODE, 0)) {
                case CAL_MODE_ONE_POINT:
                    run([&](auto& s) { return (code = s.RequestOnePoint(channel, 0)), true; },
                        true);
                    break;
                case CAL_MODE_TWO_POINT:
                    // Only the optical oxygen sensor accepts a two-point request. Other types fail
                    // at once.
                    if (sensor_type_ == SENSOR_TYPE_O2_OPT) {
                        run([&](auto& s) { return (code = s.RequestTwoPoint(channel, 0)), true; },
                            true);
                    } else {
                        code = CAL_REQUEST_FAILED;
                    }
                    break;
                case CAL_MODE_PROCESS:
                    run([&](auto& s) { return (code = s.RequestProcess(channel, 0)), true; }, true);
                    break;
                // Any other mode returns without posting, which leaves the screens waiting.
                default:
                    return;
            }
            switch (code) {
                case CAL_REQUEST_DONE:
                    Computed(true, false);
                    break;
                case CAL_REQUEST_FAILED:
                    Computed(false, false);
                    break;
                case CAL_REQUEST_COMM_ERROR:
                    // A communication error is posted with the channel instead of the
                    // not-performed event.
                    CAL_PostResult(EVT_BOARD_COMM_ERROR, channel);
                    break;
                default:
                    break;  // pending: the job's completion posts the command again
            }
            return;
        }
        case CAL_STATUS_NO_ANSWER:
        case CAL_STATUS_REJECTED:
        case CAL_STATUS_DONE:
            // Every answer status, including no answer and a rejection, is decided by the
            // strategy's CheckResult on what the sensor returned, not by the status itself.
            Computed(run([&](auto& s) { return s.CheckResult(channel); }, true), false);
            return;
        default:
            return;
    }
}

// ---- Save -------------------------------------------------------------------------------------

namespace {

// Storing failed before anything was stored: the screens must not wait for an answer.
void SaveFailed() {
    CAL_ReleaseWaitTimer();
    CAL_PostResult(EVT_CAL_SAVE_FAILED);
}

void AwaitCommit(std::uint8_t channel) {
    // Reposts the save command with the wait-for-commit status. Cal_State_SaveCal::Execute then
    // runs AwaitAnalogCommit on a later pass, which is how the commit poll loops.
    CAL_PostCommand(AppEvent{CAL_CMD_SAVECAL, channel, CAL_STATUS_WAIT_COMMIT, CAL_CLASS_SENSOR});
}

// Status 0, digital: the sensor job that writes the calibration into the sensor.
void SaveDigital(std::uint8_t channel) {
    const std::uint8_t index = APP_CHANNEL_GetSensorIndex(channel);
    // A sensor index of 6 or more fails the save before the sensor record is read.
    if (index >= 6) {
        SaveFailed();
        return;
    }
    // Only memory and command sensors have a write job. Any other protocol kind fails the save.
    const std::uint8_t kind = APP_CHANNEL_GetSensorRecord(channel, nullptr)->protocol_kind;
    std::uint16_t job = 0;
    if (kind == LINK_KIND_MEMORY_SENSOR) {
        job = SENSOR_JOB_WRITE_CAL_MEM;
    } else if (kind == LINK_KIND_COMMAND_SENSOR) {
        job = SENSOR_JOB_WRITE_CAL_CMD;
    } else {
        SaveFailed();
        return;
    }
    // A zero return means the request was not queued. No job will post an outcome, so the failure
    // is posted here.
    if (CAL_QueueLinkRequest(APP_LINK_MakeRequest(job, kind, index)) == 0) {
        SaveFailed();
    }
    // Otherwise the job's completion posts the outcome.
}

// Status 0, analog: into the parameter store, then wait for the commit.
void SaveAnalog(std::uint8_t channel) {
    if (!CAL_SaveAnalog(channel)) {
        SaveFailed();
        return;
    }
    // Marks the settings dirty so a commit writes them. AwaitAnalogCommit then waits until no
    // dirty page is left.
    APP_CONFDATA_SetSettingsDirty(1);
    AwaitCommit(channel);
}

// Status 4, analog: saved once a commit has finished that stored every page (no dirty page left);
// a failed commit reports the failure; otherwise check again on the next pass.
void AwaitAnalogCommit(std::uint8_t channel) {
    if (APP_CONFDATA_GetConfDataStatus() == APP_CONFDATA_STATUS_FINISHED) {
        const bool saved = APP_CONFDATA_GetCommitResult() == 1;
        // Example: a commit that finished with result 1 while pages are still dirty keeps polling.
        // A finished commit with any other result ends the save as failed at once.
        if (!saved || APP_CONFDATA_GetSettingsDirty() == 0) {
            CAL_EndAnalogSave(saved);
            // On both outcomes, the analog save is ended first, then the alarm values are checked,
            // and only then is the result event posted.
            AlarmPostHook(ALARM_CMD_CHECK_VALUES, channel);
            CAL_ReleaseWaitTimer();
            CAL_PostResult(saved ? EVT_CAL_SAVED : EVT_CAL_SAVE_FAILED);
            return;
        }
    }
    // Reached when the commit has not finished, or finished with pages still dirty. The command is
    // posted again to poll.
    AwaitCommit(channel);
}

void NoAnswer(std::uint8_t channel) {
    CAL_ReleaseWaitTimer();
    CAL_PostResult(EVT_BOARD_COMM_ERROR, channel);
}
void Refused(std::uint8_t) {
    SaveFailed();
}
void Saved(std::uint8_t) {
    CAL_ReleaseWaitTimer();
    CAL_PostResult(EVT_CAL_SAVED);
}
// Digital channels ignore the wait-commit status, since their outcome is posted by the sensor job.
void Nothing(std::uint8_t) {}

// The save step by the command's status (rows) and the channel's interface (columns).
using SaveStep = void (*)(std::uint8_t channel);
struct SaveStepRow {
    SaveStep analog;
    SaveStep digital;
};
// Indexed directly by the status value, so the row order must follow the CAL_STATUS_* numbering
// from RUN to WAIT_COMMIT. The static_assert checks only the row count, not the order.
constexpr SaveStepRow kSaveSteps[] = {
    {SaveAnalog, SaveDigital},     // CAL_STATUS_RUN
    {NoAnswer, NoAnswer},          // CAL_STATUS_NO_ANSWER
    {Refused, Refused},            // CAL_STATUS_REJECTED
    {Saved, Saved},                // CAL_STATUS_DONE
    {AwaitAnalogCommit, Nothing},  // CAL_STATUS_WAIT_COMMIT
};
static_assert(std::size(kSaveSteps) == CAL_STATUS_WAIT_COMMIT + 1);

}  // namespace

void Cal_State_SaveCal::Execute(Sensor_Calibration_Context& context, std::uint8_t channel) {
    const std::uint32_t status = context.Command().argument2;
    // A status past the table is ignored and posts nothing.
    if (status >= std::size(kSaveSteps)) {
        return;
    }
    // The channel's digital flag picks the column. For example, status 4 runs AwaitAnalogCommit on
    // an analog channel and Nothing on a digital one.
    const SaveStepRow& row = kSaveSteps[status];
    (CAL_IsDigital(channel) ? row.digital : row.analog)(channel);
}
