// The PID controller's characteristic and number rules, as plain functions on a PidSettings value
// (no screens): the characteristic defaults of an assignment, the order the characteristic keeps
// (proportional limit low <= corner value low <= SP - DB <= SP <= SP + DB <= corner value high <=
// proportional limit high, all within the unit's range) after each entry, the entry bounds of the
// characteristic rows and the decimals of the tuning and characteristic rows. Single precision.
//
// Rows are the rows of PidNumberEntryTable: 5 set point, 6 dead band, 7 / 8 proportional limit
// low / high, 9 / 10 corner value low / high, 11 / 12 corner output low / high.
//
// Threads: any (no state).
#pragma once

#include <cstdint>

#include "app_pid.h"

namespace pid_setup {

inline constexpr std::uint8_t kRowSetPoint = 5;
inline constexpr std::uint8_t kRowDeadBand = 6;
inline constexpr std::uint8_t kRowPropLow = 7;
inline constexpr std::uint8_t kRowPropHigh = 8;
inline constexpr std::uint8_t kRowCornerLow = 9;
inline constexpr std::uint8_t kRowCornerHigh = 10;
inline constexpr std::uint8_t kRowOutputLow = 11;
inline constexpr std::uint8_t kRowOutputHigh = 12;

inline constexpr std::uint32_t kUnitPh = 21;
inline constexpr float kOutputFull = 100.0f;  // per cent at a proportional limit
// The bounds of a seven-character entry, for unit codes beyond the unit range table.
inline constexpr float kEntryMax = 9999999.0f;
inline constexpr float kEntryMin = -999999.0f;

struct Bounds {
    float minimum;
    float maximum;
};

// The lowest and highest value of unit (UnitRangeTable); a code beyond the table gets the
// seven-character keyboard limits.
Bounds UnitBounds(std::uint32_t unit);

// The characteristic defaults of a new assignment: for unit 21 (pH) set point 7.0, proportional
// limit high and corner value high 14.0, else 0; dead band, proportional limit low and corner
// value low 0; corner outputs 100 and -100. ph false for no assignment.
void SetCharacteristicDefaults(PidSettings& pid, bool ph);

// The keyboard bounds of rows 5-10 for the current values (u: the unit's bounds). Any other row:
// u as it is.
Bounds CharacteristicBounds(const PidSettings& pid, std::uint8_t row, Bounds u);

// What an entry of row (5-10) moves with it, the entered value already stored in pid: after the
// set point or the dead band both corner points follow SP - DB and SP + DB; after a proportional
// limit or a corner value the corner output of that side. A divisor of 0 (values loaded out of
// order) gives the end value (100 or -100), never an infinity or a NaN. Rows 11, 12 and others:
// nothing.
void FollowEntry(PidSettings& pid, std::uint8_t row);

// Corner outputs of a corner value between its edge (SP -/+ DB) and its proportional limit: the
// share of the way to the limit in per cent, 100 (low) or -100 (high) at the limit or when edge
// and limit coincide.
float LowCornerOutput(float edge, float corner, float limit);
float HighCornerOutput(float edge, float corner, float limit);

// Decimals of the gain-less tuning rows (Tr, Td): 3 below 10, 2 below 100, 1 below 1000, 0 from
// there (a step counts when magnitude / 10^k + 0.000052 >= 1); one fewer for a negative value; 3
// for a magnitude below 1e-12.
std::uint8_t TuningDecimals(float value);
// Decimals of the characteristic rows 5-10 (the value as shown after its prefix): 4 below 10, 3
// below 100, 2 below 1000, 1 below 10000, 0 from there (step margin 0.0000052); one fewer for a
// negative value with decimals; 4 for a magnitude below 1e-12.
std::uint8_t CharacteristicDecimals(float value);

}  // namespace pid_setup
