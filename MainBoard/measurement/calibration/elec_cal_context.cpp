/*
 * Runs one electrical calibration command at a time. ELEC_CAL_Handle builds a fresh
 * Elec_Calibration_Context for each command event, and Handle picks a step table from
 * ElecCalSelection by the command's class, the electrical-source item and the channel's sensor
 * type. It then runs one state on the stack, whose Execute calls the table's step functions and
 * posts the result event. Only ElecCalPointIndex outlives a command: a start command sets it, and
 * later measure, record and take-reference commands read it. Board-sourced meter calibrations act
 * on the status in argument2; other sources answer at once.
 */
#include "elec_cal_context.h"

#include "app_board.h"
#include "app_topology.h"
#include "cal_context.h"
#include "sensor_type.h"
#include "ui_codes.h"

// Running point (0-2) shared by every later command of the calibration. Each context is rebuilt
// per command, so the point lives here; it is set only by a start code and cleared by
// ELEC_CAL_ResetGlobals_i.
std::uint8_t ElecCalPointIndex = 0;

namespace {

// A selection row with this mask matches every sensor type without consulting SensorTypeMaskHas.
constexpr std::uint32_t kAnyType = 0xFFFFFFFFu;
constexpr std::uint8_t kClassCell = CAL_CLASS_COND_ELECTRICAL;
constexpr std::uint8_t kClassMeter = CAL_CLASS_METER_ELECTRICAL;
constexpr std::uint8_t kPointCodes = 3;  // CAL_CMD_START + 0..2; + 3 and + 4 do nothing here

void RunMeasure(const Elec_Calibration_Context& context, std::uint8_t channel);

// States hold no data between commands: each is built, run once and dropped.
template <class State>
void Run(Elec_Calibration_Context& context, std::uint8_t channel) {
    State state;
    state.Execute(context, channel);
}

// The wait timer is released before the result is posted, whether the calculation succeeded
// (EVT_CAL_COMPUTED) or not (EVT_CAL_NOT_PERFORMED).
void PostComputed(bool computed) {
    CAL_ReleaseWaitTimer();
    CAL_PostResult(computed ? EVT_CAL_COMPUTED : EVT_CAL_NOT_PERFORMED);
}

// A table without a verify step counts every computed calibration as verified.
bool Verified(const ElecCalStepTable& table, std::uint8_t channel) {
    return table.verify == nullptr || table.verify(channel);
}

// Maps the points mode to a compute slot: one point 0, two points 1, three points 2; any other
// mode gives ELEC_CAL_SELECTOR_NONE.
std::uint8_t SelectorOf(std::uint8_t points_mode) {
    switch (points_mode) {
        case CAL_MODE_ONE_POINT:
            return 0;
        case CAL_MODE_TWO_POINT:
            return 1;
        case CAL_MODE_THREE_POINT:
            return 2;
        default:
            return ELEC_CAL_SELECTOR_NONE;
    }
}

// An empty compute entry, and a points mode without one, computes nothing: a failure.
std::uint8_t Compute(const ElecCalStepTable& table, std::uint8_t channel, std::uint8_t argument) {
    // The slot comes from the points-mode item, not from argument, which is only passed through.
    // Example: two-point mode with argument 3 calls compute[1](channel, 3).
    const std::uint8_t selector = SelectorOf(mea::GetB(CAL_ITEM_POINTS_MODE, 0));
    if (selector >= ELEC_CAL_COMPUTE_STEPS || table.compute[selector] == nullptr) {
        return ELEC_CAL_COMPUTE_FAILED;
    }
    return table.compute[selector](channel, argument);
}

// Checked before a point is recorded and before a calculation; an unusable input fails either
// step.
bool InputUnusable() {
    return mea::GetB(CAL_ITEM_INPUT_STATUS, 0) == ELEC_CAL_UNUSABLE;
}

}  // namespace

// Rows are searched in order, so the first match wins. The third row catches every other cell
// source and type with no table, so Handle only checks the board there. The last field turns the
// board-connection check on; frequency, analog output and analog input skip it and are never board
// sources.
const ElecCalSelectionRow ElecCalSelection[ELEC_CAL_SELECTION_ROWS] = {
    {kClassCell, ELEC_SOURCE_CELL, ELEC_SOURCE_CELL, SensorTypes({4, 5, 6}), &ElecCalTableCell,
     true},
    {kClassCell, ELEC_SOURCE_CELL_LINEAR, ELEC_SOURCE_CELL_LINEAR, SensorTypes({5, 6}),
     &ElecCalTableCellLinear, true},
    {kClassCell, 0, 0xFF, kAnyType, nullptr, true},
    {kClassMeter, ELEC_SOURCE_VOLTAGE, ELEC_SOURCE_VOLTAGE, kAnyType, &ElecCalTableVoltage, true},
    {kClassMeter, ELEC_SOURCE_CURRENT_LOW, ELEC_SOURCE_CURRENT_HIGH, kAnyType, &ElecCalTableCurrent,
     true},
    {kClassMeter, ELEC_SOURCE_TEMPERATURE, ELEC_SOURCE_TEMPERATURE, kAnyType,
     &ElecCalTableTemperature, true},
    {kClassMeter, ELEC_SOURCE_FREQUENCY, ELEC_SOURCE_FREQUENCY, kAnyType, nullptr, false},
    {kClassMeter, ELEC_SOURCE_AOUT, ELEC_SOURCE_AOUT, kAnyType, &ElecCalTableAout, false},
    {kClassMeter, ELEC_SOURCE_AIN, ELEC_SOURCE_AIN, kAnyType, &ElecCalTableAin, false},
    {kClassMeter, ELEC_SOURCE_RESISTANCE_FIRST, ELEC_SOURCE_RESISTANCE_LAST, kAnyType,
     &ElecCalTableResistance, true},
    {kClassMeter, ELEC_SOURCE_RG, ELEC_SOURCE_RG, kAnyType, &ElecCalTableRg, true},
    {kClassMeter, ELEC_SOURCE_RR, ELEC_SOURCE_RR, kAnyType, &ElecCalTableRr, true},
};

// The source must lie in the row's inclusive range, and the type must be in its mask unless the
// mask is kAnyType. Null when no row matches, and Handle then posts nothing.
const ElecCalSelectionRow* ELEC_CAL_Select(std::uint8_t cal_class, std::uint8_t source,
                                           std::uint8_t sensor_type) {
    for (const ElecCalSelectionRow& row : ElecCalSelection) {
        if (row.cal_class == cal_class && source >= row.source_first && source <= row.source_last &&
            (row.sensor_types == kAnyType || SensorTypeMaskHas(row.sensor_types, sensor_type))) {
            return &row;
        }
    }
    return nullptr;
}

namespace {

// The measuring steps that take the edited reference into their point, and how they take it.
struct ReferenceTaker {
    ElecCalMeasureStep measure;
    void (*take)(std::uint8_t point);
};
// Cell and linear-cell measuring share one taker; a measure step not listed here takes no entered
// reference.
constexpr ReferenceTaker kReferenceTakers[] = {
    {CAL_ElecBoardMeasure, CAL_ElecBoardTakeReference},
    {CAL_ElecCellMeasure, CAL_ElecCellTakeReference},
    {CAL_ElecCellLinMeasure, CAL_ElecCellTakeReference},
    {CAL_ElecAinMeasure, CAL_ElecAinTakeReference},
};

}  // namespace

// Selects the row again from the current items, not from a context, then finds which measure step
// the running point uses and calls the taker paired with it. Nothing happens for an unknown row,
// an empty table, a point of 3 or more, or an empty step.
void CAL_ElecTakeEnteredReference(std::uint8_t cal_class, std::uint8_t channel) {
    const ElecCalSelectionRow* row =
        ELEC_CAL_Select(cal_class, mea::GetB(CAL_ITEM_ELEC_SOURCE, 0), CAL_SensorType(channel));
    const std::uint8_t point = ElecCalPointIndex;
    if (row == nullptr || row->table == nullptr || point >= ELEC_CAL_MEASURE_STEPS) {
        return;
    }
    const ElecCalMeasureStep measure = row->table->measure[point];
    for (const ReferenceTaker& taker : kReferenceTakers) {
        if (measure != nullptr && taker.measure == measure) {
            taker.take(point);
            return;
        }
    }
}

// A null command is ignored; the context lives only for this call.
void ELEC_CAL_Handle(const AppEvent* command) {
    if (command == nullptr) {
        return;
    }
    Elec_Calibration_Context context;
    context.Handle(*command);
}

void ELEC_CAL_ResetGlobals_i() {
    ElecCalPointIndex = 0;
}

// ---- Context ----------------------------------------------------------------------------------

void Elec_Calibration_Context::Handle(const AppEvent& command) {
    // Every field is reset on each call, because a field from an earlier command must not steer
    // this one. The channel is argument1, the class is argument3, and the states read the status
    // from argument2.
    command_ = &command;
    class_ = static_cast<std::uint8_t>(command.argument3);
    table_ = nullptr;
    board_source_ = false;
    const auto channel = static_cast<std::uint8_t>(command.argument1);
    const ElecCalSelectionRow* row =
        ELEC_CAL_Select(class_, mea::GetB(CAL_ITEM_ELEC_SOURCE, 0), CAL_SensorType(channel));
    if (row == nullptr) {
        return;
    }
    // The check runs before the table test, so a disconnected board is reported with the channel
    // even for the catch-all cell row.
    if (row->board_check && APP_BOARD_GetConnected(APP_CHANNEL_GetBoardIndex(channel)) == 0) {
        CAL_PostResult(EVT_BOARD_COMM_ERROR, channel);
        return;
    }
    if (row->table == nullptr) {
        return;
    }
    table_ = row->table;
    // Only meter-class rows that check the board are board sources; a cell row never is, even
    // though it checks the connection.
    board_source_ = class_ == kClassMeter && row->board_check;

    const std::uint32_t code = command.code;
    // Start codes carry the point in their offset: CAL_CMD_START + 2 sets point 2, runs the start
    // state and measures that point at once.
    if (code >= CAL_CMD_START && code < CAL_CMD_START + kPointCodes) {
        ElecCalPointIndex = static_cast<std::uint8_t>(code - CAL_CMD_START);
        Run<Elec_Cal_State_StartCal>(*this, channel);
        RunMeasure(*this, channel);  // whatever the start's status was
        return;
    }
    switch (code) {
        case CAL_CMD_CALMEA:
            Run<Elec_Cal_State_CalMea>(*this, channel);
            break;
        case CAL_CMD_RECORDPOINT:
            Run<Elec_Cal_State_RecordPoint>(*this, channel);
            break;
        case CAL_CMD_DOCAL:
            Run<Elec_Cal_State_DoCal>(*this, channel);
            break;
        case CAL_CMD_SAVECAL:
            Run<Elec_Cal_State_SaveCal>(*this, channel);
            break;
        case CAL_CMD_PREPARECAL:
            Run<Elec_Cal_State_PrepareCal>(*this, channel);
            break;
        default:
            break;
    }
}

namespace {

// Handle returns before any state runs when the table is null, so Table() is set here. A point
// index of 3 or more, or an empty step, measures nothing.
void RunMeasure(const Elec_Calibration_Context& context, std::uint8_t channel) {
    if (ElecCalPointIndex < ELEC_CAL_MEASURE_STEPS) {
        const ElecCalMeasureStep measure = context.Table()->measure[ElecCalPointIndex];
        if (measure != nullptr) {
            measure(channel);
        }
    }
}

}  // namespace

// ---- States -----------------------------------------------------------------------------------

void Elec_Cal_State_StartCal::Execute(Elec_Calibration_Context& context, std::uint8_t channel) {
    // Without a board source the start step runs and EVT_CAL_STARTED goes out with the channel at
    // once. A board source answers by the status of the board job.
    const ElecCalStepTable& table = *context.Table();
    const std::uint8_t point = ElecCalPointIndex;
    if (!context.BoardSource()) {
        if (table.start != nullptr) {
            table.start(channel, point);
        }
        CAL_PostResult(EVT_CAL_STARTED, channel);
        return;
    }
    const AppEvent& command = context.Command();
    switch (command.argument2) {
        case CAL_STATUS_RUN:
            if (table.start != nullptr) {
                table.start(channel, point);
            }
            if (point != 0) {
                CAL_PostResult(EVT_CAL_STARTED);  // point 0: the board job's completion answers
            }
            break;
        case CAL_STATUS_NO_ANSWER:
            // argument1 is the channel, so the communication error names it.
            CAL_PostResult(EVT_BOARD_COMM_ERROR, command.argument1);
            break;
        case CAL_STATUS_REJECTED:
            CAL_PostResult(EVT_CAL_START_FAILED);
            break;
        case CAL_STATUS_DONE:
            CAL_PostResult(EVT_CAL_STARTED);
            break;
        default:
            break;
    }
}

void Elec_Cal_State_CalMea::Execute(Elec_Calibration_Context& context, std::uint8_t channel) {
    RunMeasure(context, channel);
}

// Outside a board source, an empty record step counts as recorded; only an unusable input or a
// record step returning false fails the point.
void Elec_Cal_State_RecordPoint::Execute(Elec_Calibration_Context& context, std::uint8_t channel) {
    const ElecCalStepTable& table = *context.Table();
    const std::uint8_t point = ElecCalPointIndex;
    if (!context.BoardSource()) {
        const bool failed =
            InputUnusable() || (table.record != nullptr && !table.record(channel, point));
        CAL_PostResult(failed ? EVT_CAL_POINT_FAILED : EVT_CAL_POINT_RECORDED);
        return;
    }
    const AppEvent& command = context.Command();
    switch (command.argument2) {
        // On a run the success case posts nothing here; only the two failures answer at once.
        case CAL_STATUS_RUN:
            if (InputUnusable()) {
                CAL_PostResult(EVT_CAL_POINT_FAILED);
            } else if (table.record != nullptr && !table.record(channel, point)) {
                CAL_PostResult(EVT_CAL_POINT_FAILED);
            }  // a queued point job answers with its completion
            break;
        case CAL_STATUS_NO_ANSWER:
            CAL_PostResult(EVT_BOARD_COMM_ERROR, command.argument1);
            break;
        case CAL_STATUS_REJECTED:
            CAL_PostResult(EVT_CAL_POINT_FAILED);
            break;
        case CAL_STATUS_DONE:
            CAL_PostResult(EVT_CAL_POINT_RECORDED);
            break;
        default:
            break;
    }
}

// An unusable input fails before the class is looked at.
void Elec_Cal_State_DoCal::Execute(Elec_Calibration_Context& context, std::uint8_t channel) {
    const ElecCalStepTable& table = *context.Table();
    if (InputUnusable()) {
        PostComputed(false);
        return;
    }
    // The cell class computes with argument 3 and answers at once. A pending compute is not
    // ELEC_CAL_COMPUTE_OK, so it counts as not performed.
    if (context.Class() == kClassCell) {
        constexpr std::uint8_t kCellSelector = 3;
        const bool computed = Compute(table, channel, kCellSelector) == ELEC_CAL_COMPUTE_OK &&
                              Verified(table, channel);
        PostComputed(computed);
        return;
    }
    const AppEvent& command = context.Command();
    switch (command.argument2) {
        case CAL_STATUS_RUN:
            switch (Compute(table, channel, 0)) {
                case ELEC_CAL_COMPUTE_OK:
                    PostComputed(Verified(table, channel));
                    break;
                case ELEC_CAL_COMPUTE_PENDING:
                    break;  // a board job computes; its completion answers
                default:
                    PostComputed(false);
                    break;
            }
            break;
        // A meter source that is not a board source posts nothing on no answer.
        case CAL_STATUS_NO_ANSWER:
            if (context.BoardSource()) {
                CAL_PostResult(EVT_BOARD_COMM_ERROR, command.argument1);
            }
            break;
        case CAL_STATUS_DONE:
            PostComputed(Verified(table, channel));
            break;
        case CAL_STATUS_REJECTED:
        // A status of waiting for the commit is also answered as not performed.
        case CAL_STATUS_WAIT_COMMIT:
            PostComputed(false);
            break;
        default:
            break;
    }
}

// A run only starts the save step with argument 0 and posts nothing; the result comes from a later
// DONE or REJECTED status. Both of those release the wait timer first.
void Elec_Cal_State_SaveCal::Execute(Elec_Calibration_Context& context, std::uint8_t channel) {
    const ElecCalStepTable& table = *context.Table();
    const AppEvent& command = context.Command();
    switch (command.argument2) {
        case CAL_STATUS_RUN:
            if (table.save != nullptr) {
                table.save(channel, 0);
            }
            break;
        case CAL_STATUS_NO_ANSWER:
            CAL_PostResult(EVT_BOARD_COMM_ERROR, command.argument1);
            break;
        case CAL_STATUS_REJECTED:
            CAL_ReleaseWaitTimer();
            CAL_PostResult(EVT_CAL_SAVE_FAILED);
            break;
        case CAL_STATUS_DONE:
            CAL_ReleaseWaitTimer();
            CAL_PostResult(EVT_CAL_SAVED);
            break;
        default:
            break;
    }
}

// Preparation posts no result event; an empty prepare step does nothing.
void Elec_Cal_State_PrepareCal::Execute(Elec_Calibration_Context& context, std::uint8_t channel) {
    const ElecCalStepTable& table = *context.Table();
    if (table.prepare != nullptr) {
        table.prepare(channel);
    }
}
