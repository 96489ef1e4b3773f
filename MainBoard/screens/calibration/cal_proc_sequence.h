// The step sequences and key tables of the sensor calibration procedure: which page follows which
// for a sensor type, method and unit, and which UI event and calibration command the Next and
// Back keys send on each step. Constant data; the sequence is chosen afresh for every event and
// key from the calibration's sensor type, method, unit and the channel's interface.
//
// Threads: application task, inside the UI step (no lock); the data itself is constant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cal_page.h"
#include "ui_db_text_ids.h"

// Rows of the procedure's page table (CalProcPageTable); CAL_PROC_ROW_NONE marks an empty step.
enum CalProcRow : std::uint8_t {
    CAL_PROC_ROW_NONE = 0,
    CAL_PROC_ROW_PROMPT,   // argument: text id of the message
    CAL_PROC_ROW_MEASURE,  // argument: point key (6 first, 7 second, 22-24 further points)
    CAL_PROC_ROW_RESULT,   // argument 0
    CAL_PROC_ROW_SAVE,     // argument: text id of the outcome message
};

inline constexpr std::size_t CAL_PROC_STEPS = 10;
// Step 9 of every sequence is the RESULT row: the failure page.
inline constexpr std::int32_t CAL_PROC_FAILURE_STEP = 9;
// Step 6 of the optical oxygen and CO2 hi sequences: the out-of-limit prompt (text 271).
inline constexpr std::int32_t CAL_PROC_OUT_OF_LIMIT_STEP = 6;

struct CalProcStepSequence {
    CalProcRow rows[CAL_PROC_STEPS];
    std::uint32_t arguments[CAL_PROC_STEPS];
};

// Methods (calibration-context item 3, option list 9) that have sequences here.
inline constexpr std::uint8_t CAL_METHOD_ONE_POINT = 0;
inline constexpr std::uint8_t CAL_METHOD_TWO_POINT = 1;
inline constexpr std::uint8_t CAL_METHOD_PROCESS = 2;
inline constexpr std::uint8_t CAL_METHOD_IN_SITU = 8;

// Text ids of the procedure's messages.
inline constexpr std::uint32_t CAL_TEXT_NOT_PERFORMED = TEXT_ID_CAL_PROC_NOT_PERFORMED_REINSTALL;
inline constexpr std::uint32_t CAL_TEXT_NOT_PERFORMED_BACKGROUND = TEXT_ID_CAL_PROC_NOT_PERFORMED;
inline constexpr std::uint32_t CAL_TEXT_SAVE_FAILED = TEXT_ID_CAL_PROC_SAVE_FAILED_REINSTALL;
inline constexpr std::uint32_t CAL_TEXT_SAVE_FAILED_BACKGROUND = TEXT_ID_CAL_PROC_SAVE_FAILED;
inline constexpr std::uint32_t CAL_TEXT_SAVED = TEXT_ID_CAL_PROC_SAVED_REINSTALL;
inline constexpr std::uint32_t CAL_TEXT_SAVED_BACKGROUND = TEXT_ID_CAL_PROC_SAVED;
inline constexpr std::uint32_t CAL_TEXT_BOARD_ERROR = TEXT_ID_CAL_PROC_BOARD_ERROR;
inline constexpr std::uint32_t CAL_TEXT_OUT_OF_LIMIT = TEXT_ID_CAL_PROC_OUT_OF_LIMIT;

// The sequence for a calibration, or none: a temperature unit (3 or 4) on a channel that is not
// digital takes the temperature sequence (methods 0 and 1); else an ORP unit (2 or 29) with
// method 0 the ORP sequence; else the sensor type's group with methods 0-2, and method 8 (In-Situ)
// for ozone (13) and CO2 hi (17). Every other combination has no sequence.
const CalProcStepSequence* CAL_Proc_Sequence(std::uint8_t sensor_type, std::uint8_t method,
                                             std::uint8_t unit, bool digital);

// True for the ORP units (2, 29) with method 0: the keys use the ORP tables.
bool CAL_Proc_IsOrp(std::uint8_t method, std::uint8_t unit);

// A key's action: the UI event put into GuiEventQueue and the calibration command posted into
// CalCommandQueue; 0 means none.
struct CalKeyAction {
    std::uint32_t ui_event;
    std::uint32_t command;
};

// The pair of a key table laid out as methods rows of steps pairs (a null entry: no pair), for
// method and step; none outside the table (a method or a step past its rows, a negative step).
const CalKeyAction* CAL_KeyPairAt(const CalKeyAction* const* table, std::size_t methods,
                                  std::size_t steps, std::uint8_t method, std::int32_t step);

// The Next key's pair of step for method (ORP table when orp), or none: a step without a pair, a
// method above 2 (ORP: other than 0) or a step outside 0-6 (ORP: 0-2).
const CalKeyAction* CAL_Proc_NextPair(std::uint8_t method, std::int32_t step, bool orp);
// The Back key's pair likewise, steps 0-4.
const CalKeyAction* CAL_Proc_BackPair(std::uint8_t method, std::int32_t step, bool orp);
// The pair of Next on the out-of-limit prompt: accept the point as computed. The same for every
// method, In-Situ included.
const CalKeyAction* CAL_Proc_OutOfLimitPair();

// The limit of measurement cycles (seconds) written into calibration-context item 0x2020004 when
// command is posted for sensor_type: optical oxygen (12) 600 with the first start and 3600 with
// the start of point 2; CO2 hi (17) 300 with every start. 0: nothing to write.
std::uint16_t CAL_Proc_TimeLimit(std::uint8_t sensor_type, std::uint32_t command);

// Shows step of sequence on screen with table's row (CAL_Page_Show) and makes it CalStepIndex;
// a step outside 0-9 or an empty step shows nothing and keeps CalStepIndex. Result: 1 when
// shown, else 0.
std::uint32_t CAL_Page_ShowStep(ScreenWidget* screen, const CalPageRow* table,
                                const CalProcStepSequence& sequence, std::int32_t step);
