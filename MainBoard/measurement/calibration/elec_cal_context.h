// Electrical calibration: one calibration command of class CAL_CLASS_COND_ELECTRICAL (1, the cell
// electronics of a digital conductivity or TOC sensor) or CAL_CLASS_METER_ELECTRICAL (2, the sensor
// board's meter, the current input and the current outputs).
//
// The main loop hands each such command to ELEC_CAL_Handle (the elec_calibration_handle entry of
// AppMainServices), which builds an Elec_Calibration_Context on the stack and calls Handle. The
// context selects one of ten step tables by the class, the source (CAL_ITEM_ELEC_SOURCE) and the
// channel's sensor type, checks the sensor board where the board does the work, and runs the
// state of the command's code; the states call the table's steps (elec_cal_steps.cpp,
// elec_cal_local.cpp) and turn their results and the command's status into result events.
// Without a table no state runs. Only ElecCalPointIndex and the calibration-context items last
// from command to command: one calibration runs in the device at a time.
//
// Board sources (class 2 with a board table) queue sensor-board jobs and end without an event; the
// job's completion posts the same command again with status 1, 2 or 3. The local sources (5
// frequency, 6 current output, 7 current input) run their steps whatever the status; their saves
// re-post the command with status 3 or 2 once the parameter store has committed.
//
// Threads: application task only, inside a main-loop pass; no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_link.h"
#include "app_queue.h"
#include "cal_items.h"

// ---- Items -------------------------------------------------------------------------------------

inline constexpr DataItemId CAL_ITEM_ELEC_SOURCE = cal::CalB(5);
inline constexpr DataItemId CAL_ITEM_ELEC_RANGE = cal::CalB(10);  // coefficient set n, cell tables

// Sources of CAL_ITEM_ELEC_SOURCE in class 2.
enum ElecCalSource : std::uint8_t {
    ELEC_SOURCE_VOLTAGE = 1,
    ELEC_SOURCE_CURRENT_LOW = 2,
    ELEC_SOURCE_CURRENT_HIGH = 3,
    ELEC_SOURCE_TEMPERATURE = 4,
    ELEC_SOURCE_FREQUENCY = 5,
    ELEC_SOURCE_AOUT = 6,
    ELEC_SOURCE_AIN = 7,
    ELEC_SOURCE_RESISTANCE_FIRST = 8,  // 8-12: five decades, 1e7 down to 1e3 ohms full scale
    ELEC_SOURCE_RESISTANCE_LAST = 12,
    ELEC_SOURCE_RG = 14,
    ELEC_SOURCE_RR = 15,
};
// Sources of class 1.
inline constexpr std::uint8_t ELEC_SOURCE_CELL = 0;
inline constexpr std::uint8_t ELEC_SOURCE_CELL_LINEAR = 1;

// The reading status value that marks an unusable reading (CAL_ITEM_INPUT_STATUS).
inline constexpr std::uint8_t ELEC_CAL_UNUSABLE = 3;
// Codes of a compute step: class 2 reads 2 as "a board job was queued"; class 1 anything but 0
// as failure.
inline constexpr std::uint8_t ELEC_CAL_COMPUTE_OK = 0;
inline constexpr std::uint8_t ELEC_CAL_COMPUTE_FAILED = 1;
inline constexpr std::uint8_t ELEC_CAL_COMPUTE_PENDING = 2;

// The point 0-2 being measured, set by the start codes (zero at start).
extern std::uint8_t ElecCalPointIndex;

// ---- Step tables -------------------------------------------------------------------------------

// Steps; channel is the command's first argument (the input or output index for sources 6, 7).
using ElecCalMeasureStep = void (*)(std::uint8_t channel);
using ElecCalVerifyStep = bool (*)(std::uint8_t channel);
using ElecCalComputeStep = std::uint8_t (*)(std::uint8_t channel, std::uint8_t selector);
using ElecCalPrepareStep = void (*)(std::uint8_t channel);
using ElecCalStartStep = void (*)(std::uint8_t channel, std::uint8_t point);
using ElecCalRecordStep = bool (*)(std::uint8_t channel, std::uint8_t point);
using ElecCalSaveStep = void (*)(std::uint8_t channel, std::uint8_t unused);

inline constexpr std::size_t ELEC_CAL_MEASURE_STEPS = 5;  // points 0-4
inline constexpr std::size_t ELEC_CAL_COMPUTE_STEPS = 5;  // points-mode selectors 0-4
// Selector of a points mode without a compute entry.
inline constexpr std::uint8_t ELEC_CAL_SELECTOR_NONE = 5;

// The 15 entries in their fixed order: measure 0-4, verify, compute 0-4, prepare, start, record,
// save. An empty entry (nullptr) does nothing; an empty compute entry counts as a failed one.
struct ElecCalStepTable {
    ElecCalMeasureStep measure[ELEC_CAL_MEASURE_STEPS];
    ElecCalVerifyStep verify;
    ElecCalComputeStep compute[ELEC_CAL_COMPUTE_STEPS];
    ElecCalPrepareStep prepare;
    ElecCalStartStep start;
    ElecCalRecordStep record;
    ElecCalSaveStep save;
};
static_assert(sizeof(ElecCalStepTable) == 15 * sizeof(void (*)()));
static_assert(offsetof(ElecCalStepTable, verify) == 5 * sizeof(void (*)()));
static_assert(offsetof(ElecCalStepTable, prepare) == 11 * sizeof(void (*)()));
static_assert(offsetof(ElecCalStepTable, save) == 14 * sizeof(void (*)()));

extern const ElecCalStepTable ElecCalTableRg;
extern const ElecCalStepTable ElecCalTableResistance;
extern const ElecCalStepTable ElecCalTableCurrent;
extern const ElecCalStepTable ElecCalTableVoltage;
extern const ElecCalStepTable ElecCalTableRr;
extern const ElecCalStepTable ElecCalTableTemperature;
extern const ElecCalStepTable ElecCalTableAin;
extern const ElecCalStepTable ElecCalTableAout;
extern const ElecCalStepTable ElecCalTableCell;
extern const ElecCalStepTable ElecCalTableCellLinear;

// One selection row: class, source first..last, the sensor types allowed (bit t: type t; all bits
// for any type), the table (none: commands do nothing) and whether the channel's board must be
// connected. The first matching row wins; a command that matches no row has no table and no check.
struct ElecCalSelectionRow {
    std::uint8_t cal_class;
    std::uint8_t source_first;
    std::uint8_t source_last;
    std::uint32_t sensor_types;
    const ElecCalStepTable* table;
    bool board_check;
};
inline constexpr std::size_t ELEC_CAL_SELECTION_ROWS = 12;
extern const ElecCalSelectionRow ElecCalSelection[ELEC_CAL_SELECTION_ROWS];
// The row of class, source and sensor type; none when no row matches.
const ElecCalSelectionRow* ELEC_CAL_Select(std::uint8_t cal_class, std::uint8_t source,
                                           std::uint8_t sensor_type);

// ---- Context and states ------------------------------------------------------------------------

class Elec_Calibration_Context {
  public:
    virtual ~Elec_Calibration_Context() = default;
    // Runs command (class 1 or 2): selects the table, checks the board where the board works
    // ({EVT_BOARD_COMM_ERROR, channel} and nothing else when it is not connected), then by code:
    // CAL_CMD_START + 0..2 the start state and the point's measure entry; CAL_CMD_CALMEA the
    // measure entry; CAL_CMD_RECORDPOINT, CAL_CMD_DOCAL, CAL_CMD_SAVECAL, CAL_CMD_PREPARECAL their
    // state. Every other code, and every code without a table: nothing.
    virtual void Handle(const AppEvent& command);

    // Valid during Handle.
    const AppEvent& Command() const { return *command_; }
    std::uint8_t Class() const { return class_; }
    const ElecCalStepTable* Table() const { return table_; }
    // Class 2 with a table the sensor board works for (not the local sources).
    bool BoardSource() const { return board_source_; }

  private:
    std::uint8_t class_ = 0;
    const ElecCalStepTable* table_ = nullptr;
    const AppEvent* command_ = nullptr;
    bool board_source_ = false;
};

class Elec_Calibration_State {
  public:
    virtual ~Elec_Calibration_State() = default;
    virtual void Execute(Elec_Calibration_Context& context, std::uint8_t channel) = 0;
    virtual void Spare() = 0;  // no state does anything here
};

// Start of point ElecCalPointIndex: the start entry and EVT_CAL_STARTED by class and status.
class Elec_Cal_State_StartCal final : public Elec_Calibration_State {
  public:
    void Execute(Elec_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}
};
// One measuring pass of ElecCalPointIndex; no event.
class Elec_Cal_State_CalMea final : public Elec_Calibration_State {
  public:
    void Execute(Elec_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}
};
class Elec_Cal_State_RecordPoint final : public Elec_Calibration_State {
  public:
    void Execute(Elec_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}
};
// Every EVT_CAL_COMPUTED and EVT_CAL_NOT_PERFORMED of this state releases UI_WaitTimer.
class Elec_Cal_State_DoCal final : public Elec_Calibration_State {
  public:
    void Execute(Elec_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}
};
class Elec_Cal_State_SaveCal final : public Elec_Calibration_State {
  public:
    void Execute(Elec_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}
};
class Elec_Cal_State_PrepareCal final : public Elec_Calibration_State {
  public:
    void Execute(Elec_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}
};

// The AppMainServices entry: runs *command in a context built on the stack (nothing for none).
void ELEC_CAL_Handle(const AppEvent* command);

// The reference the user has just confirmed (C:float:6) taken at once where the running point's
// record and calculation read it, as the point's next measuring pass (of the table that
// cal_class, the source item and the channel's sensor type select) would take it; so a step at
// once uses it as a step after the next pass does. Nothing for a point whose measuring step takes
// no reference. Application task.
void CAL_ElecTakeEnteredReference(std::uint8_t cal_class, std::uint8_t channel);

// ---- Steps (elec_cal_steps.cpp: board meter and cell electronics) -----------------------------

void CAL_ElecBoardMeasure(std::uint8_t channel);  // through the selected table's feed row
// The edited reference into the last-pass copy and the point's reference (the board's and the
// cell's measuring steps take it so on every usable pass).
void CAL_ElecBoardTakeReference(std::uint8_t point);
void CAL_ElecCellTakeReference(std::uint8_t point);
void CAL_ElecBoardStart(std::uint8_t channel, std::uint8_t point);
bool CAL_ElecBoardRecord(std::uint8_t channel, std::uint8_t point);
std::uint8_t CAL_ElecBoardCompute(std::uint8_t channel, std::uint8_t selector);
void CAL_ElecBoardSave(std::uint8_t channel, std::uint8_t unused);
std::uint8_t CAL_ElecVoltageCompute(std::uint8_t channel, std::uint8_t selector);
bool CAL_ElecVoltageRecord(std::uint8_t channel, std::uint8_t point);
void CAL_ElecVoltageSave(std::uint8_t channel, std::uint8_t unused);
std::uint8_t CAL_ElecTempCompute(std::uint8_t channel, std::uint8_t selector);
bool CAL_ElecTempRecord(std::uint8_t channel, std::uint8_t point);
void CAL_ElecPrepareRg(std::uint8_t channel);
void CAL_ElecPrepareRr(std::uint8_t channel);
void CAL_ElecPrepareVoltage(std::uint8_t channel);
void CAL_ElecPrepareCurrent(std::uint8_t channel);
void CAL_ElecPrepareResistance(std::uint8_t channel);
void CAL_ElecPrepareTemp(std::uint8_t channel);
void CAL_ElecCellMeasure(std::uint8_t channel);
void CAL_ElecCellStart(std::uint8_t channel, std::uint8_t point);
void CAL_ElecCellPrepare(std::uint8_t channel);
// Results 0 or ELEC_CAL_COMPUTE_FAILED; a coefficient set above 2 fails.
std::uint8_t CAL_ElecCellCompute(std::uint8_t channel, std::uint8_t selector);
bool CAL_ElecCellVerify(std::uint8_t channel);
void CAL_ElecCellSave(std::uint8_t channel, std::uint8_t unused);
void CAL_ElecCellLinMeasure(std::uint8_t channel);
void CAL_ElecCellLinPrepare(std::uint8_t channel);
std::uint8_t CAL_ElecCellLinCompute(std::uint8_t channel, std::uint8_t selector);
bool CAL_ElecCellLinVerify(std::uint8_t channel);

// ---- Steps (elec_cal_local.cpp: current input and outputs) ------------------------------------

void CAL_ElecAinMeasure(std::uint8_t index);
// The edited reference into the point's reference (the measuring step takes it so on every pass).
void CAL_ElecAinTakeReference(std::uint8_t point);
void CAL_ElecAinPrepare(std::uint8_t index);
void CAL_ElecAinStart(std::uint8_t index, std::uint8_t point);
std::uint8_t CAL_ElecAinCompute(std::uint8_t index, std::uint8_t selector);
// Stores the record where the start-up loads it (parameters 22 + 4 x index), sets SettingsDirty
// and arms the save wait in APP_TIMER_SLOT_ELEC_CAL_STEP. An index without a record: release
// UI_WaitTimer and EVT_CAL_SAVE_FAILED.
void CAL_ElecAinSave(std::uint8_t index, std::uint8_t unused);
std::uint8_t CAL_ElecAoutCompute(std::uint8_t index, std::uint8_t selector);
// The output's duty range record (APP_AOUT_DUTY_RANGE) and its parameters, then as the input.
void CAL_ElecAoutSave(std::uint8_t index, std::uint8_t unused);
// Save-wait callbacks (main loop, timer id 47), once a second until the commit has finished: a
// commit result of 1 with SettingsDirty 0 posts {CAL_CMD_SAVECAL, index, 3, 2}, a result of 0
// {CAL_CMD_SAVECAL, index, 2, 2}; anything else re-arms the slot. No time-out. A failed save
// (a result of 0, or parameters that could not be written) puts the record the save replaced
// back, in memory and in the parameters: the input or output keeps its old calibration.
void CAL_ElecAinSaveWait();
void CAL_ElecAoutSaveWait();

// ---- Test back doors ---------------------------------------------------------------------------

// ElecCalPointIndex to 0.
void ELEC_CAL_ResetGlobals_i();
