// The measurement engine's entry into the main loop and the frame in which every conversion runs.
//
// Once per main-loop pass the application builds a Sensor_Controller and calls Poll: a
// CONFIG_CHANGED from ControllerConfigQueue re-resolves the converters of every channel
// (MEA_SetupChannels), a PERIODIC_TRIGGER from ControllerTriggerQueue converts the channels its
// mask names (MEA_UpdateChannels). A conversion runs the channel's preprocessing class, which feeds
// the channel's filter rings, then for each of the four measurement slots the averaged inputs
// (MEA_InitMeasurement) and the unit class of the slot's unit code, which writes MEA_ITEM_VALUE and
// MEA_ITEM_STATUS of the slot.
//
// Objects (controller, unit and preprocessing classes) are built on the stack for one call and
// keep nothing; what lasts is in the engine globals below, in the filter sets A and B of
// app_filter.h (the measurement and calibration rings) and in the data dictionary.
//
// Threads: application task only, inside a main-loop pass; nothing here is re-entrant (a creator
// must not start another conversion).
#pragma once

#include <cstdint>

#include "app_data.h"
#include "app_queue.h"

// Interface of the objects the main loop runs.
class AppRunner_Interface {
  public:
    virtual ~AppRunner_Interface() = default;
    virtual void Run(const AppEvent& command) = 0;
    virtual void Poll() = 0;
};

// The measurement controller; no data of its own.
class Sensor_Controller : public AppRunner_Interface {
  public:
    // A calibration command of class 0: runs it in a Sensor_Calibration_Context built on the
    // stack (cal_context.h).
    void Run(const AppEvent& command) override;
    // At most one configuration event, then at most one measurement trigger; other codes taken
    // from those rings are dropped.
    void Poll() override;
};

// Base of the unit and preprocessing classes.
class Sensor_UnitMeasurement {
  public:
    virtual ~Sensor_UnitMeasurement() = default;
    virtual void Process() = 0;
};

// ---- Engine globals (zero at start; MEA_ResetEngine_i for tests) ------------------------------

inline constexpr std::uint8_t MEA_CHANNELS = DD_CHANNEL_COUNT;
inline constexpr std::uint8_t MEA_SLOTS = DD_MEA_SLOT_COUNT;
inline constexpr std::uint8_t MEA_RINGS = 8;
inline constexpr std::uint8_t MEA_ROW_NONE = 0xFF;  // MeaPreprocessingRow: no preprocessing

extern std::uint8_t MeaCurrentChannel;     // channel being converted, read by the creators
extern std::uint8_t MeaCurrentSensorType;  // its detected sensor type
// Row of PreprocessingCreatorTable per channel (MEA_ROW_NONE: none); row of UnitCreatorTable per
// channel and slot (0: no converter). Resolved on CONFIG_CHANGED only.
extern std::uint8_t MeaPreprocessingRow[MEA_CHANNELS];
extern std::uint8_t MeaUnitRow[MEA_CHANNELS][MEA_SLOTS];

// ---- Creator tables ---------------------------------------------------------------------------

using UnitCode = std::uint32_t;
// A unit creator builds its class with {MeaCurrentChannel, low byte of slot, MeaCurrentSensorType}
// and runs Process; a preprocessing creator builds {MeaCurrentChannel, MeaCurrentSensorType}.
using UnitCreator = void (*)(std::uint32_t slot);
using PreprocessingCreator = void (*)();

struct UnitCreatorRow {
    UnitCode code;
    UnitCreator create;  // none: the code has no converter
};
struct PreprocessingCreatorRow {
    std::uint32_t sensor_type;
    PreprocessingCreator create;
};

inline constexpr std::size_t MEA_UNIT_ROWS = 124;
inline constexpr std::size_t MEA_DIAG_UNIT_ROWS = 6;
inline constexpr std::size_t MEA_PREPROCESSING_ROWS = 22;
// Rows 1-68 hold the selectable units (row 0 and rows 69-123 are {0, none}); the diagnostic table
// is used in order with slot = row, so row i fills diagnostic value 4 + i; the preprocessing table
// is searched from row 0 (rows 15-21 are {0, none}).
extern const UnitCreatorRow UnitCreatorTable[MEA_UNIT_ROWS];
extern const UnitCreatorRow DiagUnitCreatorTable[MEA_DIAG_UNIT_ROWS];
extern const PreprocessingCreatorRow PreprocessingCreatorTable[MEA_PREPROCESSING_ROWS];

// Unit codes the engine itself treats apart: the combined units run after all other slots.
inline constexpr UnitCode UNIT_CODE_A_PLUS_B = 34;
inline constexpr UnitCode UNIT_CODE_A_MINUS_B = 35;
inline constexpr UnitCode UNIT_CODE_A_DIVIDE_B = 36;

// Diagnostic values of the measurement block: MEA_ITEM_VALUE 4 + i, i 0-5 (lifetime days and %,
// maintenance days and %, calibration timer days and %).
inline constexpr std::uint8_t MEA_DIAG_VALUE_FIRST = 4;

// ---- Operations -------------------------------------------------------------------------------

// For each channel (ChannelCount): resolves its preprocessing row (a type with a row empties the
// channel's 16 rings, samples kept), resolves the unit row of each slot whose MEA_ITEM_UNIT_CHANGED
// is set (and clears it), and converts a ready channel's slots, running the preprocessing before
// each slot. Posts EVT_MEA_UNITS_CHANGED {0, 0, 0} once into GuiEventQueue when a unit changed (a
// full ring drops it). Returns 1 when a unit changed, else 0.
int MEA_SetupChannels();
// Converts each ready channel named by bit c of mask: its preprocessing once, the slots other than
// A+B, A-B and A/B, then a diagnostics update request {0, c}; then the combined slots of every
// channel in a second pass; then PendingChannelMask = 0. Returns 1.
int MEA_UpdateChannels(std::uint16_t mask);
// Writes the averages of the channel's measurement rings, with the slot's averaging mode and depth
// (MEA_ITEM_AVG_MODE, MEA_ITEM_AVG_DEPTH), into the fixed sensor items of MeaCurrentSensorType's
// family; nothing for a type without a family.
void MEA_InitMeasurement(std::uint8_t channel, std::uint8_t slot);
// Fills the health values (lifetime, maintenance, calibration timer: days, % and status) of a
// memory-page sensor of type 0-3 or 13-16 from the six diagnostic classes; a type-0 sensor takes
// new values only when its refresh flags say so (PhPollRecord) and shows its running time while
// its item 9 is below 24. Returns 1, or 0 when a diagnostic row had no creator. Called through
// SensorLinkServices::setup_diagnostics on the application task.
int MEA_SetupQdxDiagnostics(std::uint8_t channel, std::uint8_t sensor_type);

// Fills the engine's entries (sensor_controller_poll, sensor_controller_run and
// elec_calibration_handle of AppMainServices;
// setup_diagnostics of SensorLinkServices), keeping every other entry. Before the firmware starts.
void MEA_RegisterServices();

// ---- Test back doors --------------------------------------------------------------------------

// Every engine global to its start value.
void MEA_ResetEngine_i();
// The diagnostics update request of MEA_UpdateChannels; none restores APP_DIAG_Request.
using MeaDiagRequestFunction = void (*)(std::uint32_t kind, std::uintptr_t argument);
void MEA_SetDiagRequest_i(MeaDiagRequestFunction request);
