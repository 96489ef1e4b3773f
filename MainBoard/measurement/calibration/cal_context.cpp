/*
 * Runs one calibration command for one channel. Handle checks the channel's board, then finds the
 * first CalStateTable row whose code range holds the command code and builds that state on the
 * stack. The states choose strategy rows by sensor type and points mode, then measure, record,
 * report or prepare through them. Work that spans commands is kept in CalPointIndex, CalStartPass
 * and the calibration items. A start command must set CalPointIndex before later measuring passes
 * and CAL_TakeEnteredReference read it.
 */
#include "cal_context.h"

#include <cstdio>

#include "app_alarm_post.h"
#include "app_board.h"
#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_timer.h"
#include "app_topology.h"
#include "cal_items.h"
#include "cal_save.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "vt_win32_debug.h"

// Written only by a start command as its code offset from CAL_CMD_START. Measure and
// CAL_TakeEnteredReference read it through SelectPoint. For example, code CAL_CMD_START + 2 makes
// it 2.
std::uint8_t CalPointIndex = 0;
// Set to 1 by the start pass and to 0 by each data-ready pass, and handed to CAL_WithStrategy with
// every measuring strategy call.
std::uint32_t CalStartPass = 0;

namespace {

using mea::GetB;
using mea::GetW;
using mea::Set;

// Null makes CAL_QueueLinkRequest fall back to APP_LINK_QueueRequest.
CalLinkQueueFunction g_link_queue = nullptr;

// Each command gets a fresh state object, so members such as sensor_type_ and strategy_ never
// carry over from one command to the next.
template <class State>
void Run(Sensor_Calibration_Context& context, std::uint8_t channel) {
    State state;
    state.Execute(context, channel);
}

// Writes element 0 of a 16-bit calibration item.
void SetW(DataItemId id, std::uint16_t value) {
    Set<std::uint16_t>(id, 0, value);
}

}  // namespace

// The start row covers five codes, CAL_CMD_START to CAL_CMD_START + 4, which gives point indexes 0
// to 4. A code that no row covers runs nothing.
const CalStateRow CalStateTable[CAL_STATE_ROWS] = {
    {CAL_CMD_START, CAL_CMD_START + 4, Run<Cal_State_StartCal>},
    {CAL_CMD_CALMEA, CAL_CMD_CALMEA, Run<Cal_State_CalMea>},
    {CAL_CMD_RECORDPOINT, CAL_CMD_RECORDPOINT, Run<Cal_State_RecordPoint>},
    {CAL_CMD_DOCAL, CAL_CMD_DOCAL, Run<Cal_State_DoCal>},
    {CAL_CMD_SAVECAL, CAL_CMD_SAVECAL, Run<Cal_State_SaveCal>},
    {CAL_CMD_GETCALINFO, CAL_CMD_GETCALINFO, Run<Cal_State_GetCalInfo>},
    {CAL_CMD_PREPARECAL, CAL_CMD_PREPARECAL, Run<Cal_State_PrepareCal>},
};

// ---- Helpers ----------------------------------------------------------------------------------

void CAL_PostResult(std::uint32_t code, std::uint32_t argument) {
    // The put result is ignored, so an event that does not fit is silently gone.
    APP_QUEUE_TryPut(&GuiEventQueue, AppEvent{code, argument, 0, 0});
}

std::uint8_t CAL_PostCommand(const AppEvent& command) {
    AppEvent lost{};
    // Fullness is sampled before the put, and the oldest slot is copied while it still holds the
    // command that the put will displace.
    const bool full = APP_QUEUE_IsFull(&CalCommandQueue);
    if (full) {
        lost = CalCommandQueue.slots[CalCommandQueue.read];
    }
    const std::uint8_t result = APP_QUEUE_Put(&CalCommandQueue, command);
    if (full) {
        // snprintf truncates the message to 79 characters rather than overrunning the buffer.
        char text[80];
        std::snprintf(text, sizeof text, "command ring full, lost %05X ch %u st %u cl %u",
                      static_cast<unsigned>(lost.code), static_cast<unsigned>(lost.argument1),
                      static_cast<unsigned>(lost.argument2), static_cast<unsigned>(lost.argument3));
        VT_WIN32_DEBUG_MessageText("CAL", 1, nullptr, text, 2);
    }
    return result;
}

void CAL_ReleaseWaitTimer() {
    APP_TIMER_Stop(UI_WaitTimer);
}

std::uint8_t CAL_SensorType(std::uint8_t channel) {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    return runtime != nullptr ? runtime->detected_type : 0;
}

bool CAL_IsDigital(std::uint8_t channel) {
    // The config starts zeroed and GetConfig's outcome is not checked, so a config it leaves
    // untouched reads as sensor_mode 0, which is not digital.
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    return config.sensor_mode == 1;
}

bool CAL_IsAnalogTemperature(std::uint8_t channel) {
    // The unit comes from element 0 of the calibration item, not from a per-channel value.
    const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
    return (unit == CAL_UNIT_DEGC || unit == CAL_UNIT_DEGF) && !CAL_IsDigital(channel);
}

void CAL_ResetGlobals_i() {
    CalPointIndex = 0;
    CalStartPass = 0;
    CalElapsedSeconds = 0;
    g_link_queue = nullptr;
}

void CAL_SetLinkQueue_i(CalLinkQueueFunction queue) {
    g_link_queue = queue;
}

std::uint8_t CAL_QueueLinkRequest(LinkRequest request) {
    return g_link_queue != nullptr ? g_link_queue(request) : APP_LINK_QueueRequest(request);
}

// ---- Context ----------------------------------------------------------------------------------

void Sensor_Calibration_Context::Handle(const AppEvent& command) {
    // This stores the address of the caller's event, so Command() is only valid while Handle runs.
    command_ = &command;
    const auto channel = static_cast<std::uint8_t>(command.argument1);
    // A disconnected board stops every command code, even one that matches no row.
    if (APP_BOARD_GetConnected(APP_CHANNEL_GetBoardIndex(channel)) == 0) {
        CAL_PostResult(EVT_BOARD_COMM_ERROR, channel);
        return;
    }
    for (const CalStateRow& row : CalStateTable) {
        if (command.code >= row.first && command.code <= row.last) {
            row.run(*this, channel);
            return;
        }
    }
}

// ---- Start and measuring ----------------------------------------------------------------------

void Cal_State_StartCal::Execute(Sensor_Calibration_Context& context, std::uint8_t channel) {
    // Every start re-arms the one-second counter and zeroes CalElapsedSeconds, so the elapsed time
    // counts from the latest point start.
    APP_TIMER_Start(APP_TIMER_SLOT_CAL_COUNT, CAL_COUNT_PERIOD_S, 1, APP_CAL_CountTick, 0);
    CalElapsedSeconds = 0;
    CalPointIndex = static_cast<std::uint8_t>(context.Command().code - CAL_CMD_START);
    // The same context is passed on, so CalMea still sees a start code and takes its start-pass
    // branch.
    Cal_State_CalMea measuring;
    measuring.Execute(context, channel);
}

namespace {

// The strategy row of the channel's measurement: the temperature row for a temperature
// calibration of an analog input, else the sensor type's.
const CalStrategyRow& RowOf(std::uint8_t channel, std::uint8_t sensor_type) {
    return CAL_FindStrategies(CAL_IsAnalogTemperature(channel) ? CAL_SELECT_ANALOG_TEMP
                                                               : sensor_type);
}

// The measuring operation a point runs.
enum class PointOperation : std::uint8_t { None, First, Second, Third, Process };

struct PointSelection {
    PointOperation operation = PointOperation::None;
    const CalStrategyRow* row = nullptr;
    std::uint8_t point = 0;  // 0-2 for First, Second and Third: the point whose reference it is
};

// The one place that says what a point of points mode `mode` runs and on which strategy row: the
// first point on the measurement's row; the second only for an analog temperature, the pH family,
// conductivity and optical oxygen (others measure nothing there); the third only on the pH/ORP
// sensor, on the pH row; process and in-situ points on the sensor type's own row. Measuring
// passes and a confirmed reference both go through it, so they never take different points.
PointSelection SelectPoint(std::uint8_t channel, std::uint8_t type, std::uint8_t mode,
                           std::uint8_t point) {
    // This row is looked up even for process modes, which then use the sensor type's own row
    // instead.
    const CalStrategyRow& first = RowOf(channel, type);
    if (mode == CAL_MODE_PROCESS || mode == CAL_MODE_IN_SITU) {
        return {PointOperation::Process, &CAL_FindStrategies(type), 0};
    }
    const bool points = mode == CAL_MODE_TWO_POINT || mode == CAL_MODE_THREE_POINT;
    // In one-point mode every index runs First. For example, ONE_POINT with CalPointIndex 3 still
    // measures point 0.
    if (mode == CAL_MODE_ONE_POINT || (points && point == 0)) {
        return {PointOperation::First, &first, 0};
    }
    if (points && point == 1 &&
        (CAL_IsAnalogTemperature(channel) || IsPhClass(type) || IsConductivity(type) ||
         type == SENSOR_TYPE_O2_OPT)) {
        return {PointOperation::Second, &first, 1};
    }
    if (points && point == 2 && type == SENSOR_TYPE_PH_ORP) {
        return {PointOperation::Third, &CAL_FindStrategies(0), 2};
    }
    // Every other case yields None, for example index 3 in three-point mode, or index 1 on a
    // sensor type outside the listed ones.
    return {};
}

// None counts as a successful measurement, so callers do not post EVT_CAL_NOT_PERFORMED for a
// point that measures nothing.
bool RunOperation(CalMea_Sensor_Strategy_Interface& strategy, PointOperation operation,
                  std::uint8_t channel) {
    switch (operation) {
        case PointOperation::First:
            return strategy.MeasureFirstPoint(channel);
        case PointOperation::Second:
            return strategy.MeasureSecondPoint(channel);
        case PointOperation::Third:
            return strategy.MeasureThirdPoint(channel);
        case PointOperation::Process:
            return strategy.MeasureProcessPoint(channel);
        case PointOperation::None:
            break;
    }
    return true;
}

}  // namespace

// One measurement of the current point by points mode and point index.
bool Cal_State_CalMea::Measure(std::uint8_t channel) {
    const PointSelection selection =
        SelectPoint(channel, sensor_type_, GetB(CAL_ITEM_POINTS_MODE, 0), CalPointIndex);
    if (selection.operation == PointOperation::None) {
        return true;
    }
    return CAL_WithStrategy<CalMea_Sensor_Strategy_Interface>(
        selection.row->measure, CalStartPass,
        [&](CalMea_Sensor_Strategy_Interface& strategy) {
            // strategy_ points at the strategy only for the duration of the call, because
            // CAL_WithStrategy supplies it only inside the lambda.
            strategy_ = &strategy;
            const bool result = RunOperation(strategy, selection.operation, channel);
            strategy_ = nullptr;
            return result;
        },
        true);
}

void CAL_TakeEnteredReference(std::uint8_t channel) {
    const PointSelection selection =
        SelectPoint(channel, CAL_SensorType(channel), GetB(CAL_ITEM_POINTS_MODE, 0), CalPointIndex);
    if (selection.operation == PointOperation::None ||
        selection.operation == PointOperation::Process) {
        return;  // nothing measured there, or taken at the process calculation
    }
    // This is passed 0 rather than CalStartPass, so taking the reference is never treated as a
    // start pass.
    CAL_WithStrategy<CalMea_Sensor_Strategy_Interface>(
        selection.row->measure, 0,
        [&selection](CalMea_Sensor_Strategy_Interface& strategy) {
            strategy.TakeEnteredReference(selection.point);
            return true;
        },
        true);
}

void Cal_State_CalMea::Execute(Sensor_Calibration_Context& context, std::uint8_t channel) {
    // The type is re-read on every pass, because the state object is new for each command.
    sensor_type_ = CAL_SensorType(channel);
    const std::uint32_t code = context.Command().code;
    // In the start pass the pass count and POINT_READY are cleared and one measurement is taken
    // with its result ignored. The count is then set to 1 and EVT_CAL_STARTED is posted whatever
    // the measurement returned.
    if (code >= CAL_CMD_START && code <= CAL_CMD_START + 4) {
        CalStartPass = 1;
        SetW(CAL_ITEM_PASS_COUNT, 0);
        Set<std::uint8_t>(CAL_ITEM_POINT_READY, 0, 0);
        static_cast<void>(Measure(channel));
        SetW(CAL_ITEM_PASS_COUNT, 1);
        CAL_PostResult(EVT_CAL_STARTED, channel);
        return;
    }
    CalStartPass = 0;
    AppEvent ready{};
    // The channel bound keeps the data-ready array index in range. A taken event whose code is not
    // PERIODIC_TRIGGER is consumed and dropped without measuring.
    if (channel >= APP_QUEUE_DATA_READY_CHANNELS ||
        APP_QUEUE_Take(&SensorDataReadyQueues[channel], &ready) == 0 ||
        ready.code != PERIODIC_TRIGGER) {
        return;
    }
    // With stability judging off, or once the point is ready, a pass only measures. It neither
    // counts passes nor judges stability.
    if (GetB(CAL_ITEM_STABILITY, 0) == 0 || GetB(CAL_ITEM_POINT_READY, 0) == 1) {
        if (!Measure(channel)) {
            CAL_PostResult(EVT_CAL_NOT_PERFORMED, channel);
        }
        return;
    }
    const bool measured = Measure(channel);
    // The count grows only on a successful measurement, so failed passes never push it toward a
    // limit.
    std::uint16_t passes = GetW(CAL_ITEM_PASS_COUNT, 0);
    if (measured) {
        ++passes;
        SetW(CAL_ITEM_PASS_COUNT, passes);
    }
    const std::uint16_t limit = GetW(CAL_ITEM_PASS_LIMIT, 0);
    const std::uint8_t window = GetB(CAL_ITEM_STABILITY_WINDOW, 0);
    bool ready_now = false;
    bool timed_out = false;
    switch (sensor_type_) {
        // Ready depends on the low two bits of sensor word 8. Point 0 needs the value 2 and point
        // 1 needs 0. Timeout uses the CAL_ITEM_PASS_LIMIT item.
        case SENSOR_TYPE_O2_OPT: {
            const std::uint16_t bits = GetW(mea::SensorW(8), channel) & 3u;
            ready_now = (CalPointIndex == 0 && bits == 2) || (CalPointIndex == 1 && bits == 0);
            timed_out = !ready_now && passes >= limit;
            break;
        }
        case SENSOR_TYPE_CO2_HI:
            // Nothing is decided before the stability window has passed. Only point 0 can become
            // ready, and only when bit 0 is clear.
            if (passes >= window) {
                ready_now = CalPointIndex == 0 && (GetW(mea::SensorW(8), channel) & 1u) == 0;
                timed_out = !ready_now && passes >= limit;
                if (timed_out) {
                    APP_TIMER_Stop(APP_TIMER_SLOT_CAL_STABILITY);
                }
            }
            break;
        case SENSOR_TYPE_TDL:
            // Unlike the other types, no window applies. Ready needs point 0, sensor byte 38 at
            // zero and the TDL condition item at zero.
            ready_now = CalPointIndex == 0 && GetB(mea::SensorB(38), channel) == 0 &&
                        GetB(CAL_ITEM_TDL_CONDITION, 0) == 0;
            timed_out = !ready_now && passes >= limit;
            if (timed_out) {
                APP_TIMER_Stop(APP_TIMER_SLOT_CAL_STABILITY);
            }
            break;
        default:
            // After the window, pH-family types judge stability through their own row.
            // Amperometric oxygen and ozone judge through row 1. Any other type is stable at once.
            // Timeout uses the fixed 300 passes, not the limit item. For example, with window 5 an
            // unstable reading keeps passing until pass 300, then reports not performed.
            if (passes >= window) {
                const std::uint8_t type = sensor_type_;
                const CalStrategyRow* judge = nullptr;
                if (IsPhClass(type)) {
                    judge = &CAL_FindStrategies(type);
                } else if (IsAmperometricO2(type) || type == SENSOR_TYPE_O3) {
                    judge = &CAL_FindStrategies(1);  // ozone judges through the oxygen strategy
                }
                const bool stable =
                    judge == nullptr ||
                    CAL_WithStrategy<CalMea_Sensor_Strategy_Interface>(
                        judge->measure, CalStartPass,
                        [&](CalMea_Sensor_Strategy_Interface& s) { return s.IsStable(channel); },
                        true);
                ready_now = stable;
                timed_out = !stable && passes >= CAL_STABILITY_PASS_MAX;
            }
            break;
    }
    // Setting POINT_READY sends later passes down the plain branch above. A timeout returns early,
    // so it posts exactly one EVT_CAL_NOT_PERFORMED.
    if (ready_now) {
        Set<std::uint8_t>(CAL_ITEM_POINT_READY, 0, 1);
    } else if (timed_out) {
        CAL_PostResult(EVT_CAL_NOT_PERFORMED, channel);
        return;
    }
    // A failed measurement is reported even when the point has just become ready.
    if (!measured) {
        CAL_PostResult(EVT_CAL_NOT_PERFORMED, channel);
    }
}

// ---- Record -----------------------------------------------------------------------------------

void Cal_State_RecordPoint::Execute(Sensor_Calibration_Context&, std::uint8_t channel) {
    const std::uint8_t mode = GetB(CAL_ITEM_POINTS_MODE, 0);
    const bool inputs_bad = GetB(CAL_ITEM_INPUT_STATUS, 0) != 0;
    bool accepted = false;
    if (mode == CAL_MODE_ONE_POINT) {
        const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
        // In one-point mode the input status rejects only a digital pH class-1 sensor calibrated
        // with a temperature unit. Every other one-point calibration is accepted.
        const bool checked = mea::IsDigitalPhClass1(mea::DigitalPhKind(channel)) &&
                             (unit == CAL_UNIT_DEGC || unit == CAL_UNIT_DEGF);
        accepted = !(checked && inputs_bad);
    } else if (mode <= CAL_MODE_MULTI_POINT || mode == CAL_MODE_IN_SITU) {
        accepted = !inputs_bad;
    }
    if (accepted) {
        // The seconds counted since the latest start go into CAL_ITEM_POINT1_SECONDS whatever the
        // point index is, truncated to 16 bits by SetW.
        SetW(CAL_ITEM_POINT1_SECONDS, CalElapsedSeconds);
        CAL_PostResult(EVT_CAL_POINT_RECORDED);
    } else {
        CAL_PostResult(EVT_CAL_POINT_FAILED);
    }
}

// ---- Information and preparation --------------------------------------------------------------

void Cal_State_GetCalInfo::Execute(Sensor_Calibration_Context&, std::uint8_t channel) {
    sensor_type_ = CAL_SensorType(channel);
    if (IsPhClass(sensor_type_)) {
        // The refresh order is fixed: current, histories 1 to 4, then last.
        CAL_WithStrategy<GetCalInfo_Sensor_Strategy_Interface>(
            CAL_FindStrategies(sensor_type_).info, 0,
            [&](GetCalInfo_Sensor_Strategy_Interface& s) {
                strategy_ = &s;
                s.RefreshCurrent(channel);
                s.RefreshHistory1(channel);
                s.RefreshHistory2(channel);
                s.RefreshHistory3(channel);
                s.RefreshHistory4(channel);
                s.RefreshLast(channel);
                strategy_ = nullptr;
                return true;
            },
            true);
    }
    const mea::DigitalPh kind = mea::DigitalPhKind(channel);
    // The value check runs for every type, pH or not, unless the sensor is digital pH class 1, or
    // class 2 on the pH/ORP type.
    const bool compensates_itself =
        (sensor_type_ == SENSOR_TYPE_PH_ORP && kind == mea::DigitalPh::Class2) ||
        mea::IsDigitalPhClass1(kind);
    if (!compensates_itself) {
        AlarmPostHook(ALARM_CMD_CHECK_VALUES, channel);
    }
}

void Cal_State_PrepareCal::Execute(Sensor_Calibration_Context&, std::uint8_t channel) {
    sensor_type_ = CAL_SensorType(channel);
    // The row comes from RowOf, so an analog temperature calibration prepares through the
    // temperature row. This runs for every sensor type.
    CAL_WithStrategy<PrepareCal_Sensor_Strategy_Interface>(
        RowOf(channel, sensor_type_).prepare, 0,
        [&](PrepareCal_Sensor_Strategy_Interface& s) {
            strategy_ = &s;
            s.Prepare(channel);
            strategy_ = nullptr;
            return true;
        },
        true);
}
