// The sensor board's two electrical calibration sets of the analog input (46 floats each) and its
// two groups of auxiliary coefficients (4 floats each), kept in RAM and stored through the
// parameter table: set 0 in rows 7-52 and 53-56, set 1 in rows 57-102 and 103-106.
//
// Values of a set: 0-3 general; 4, 6, 8, 10 range group 1; 5, 7, 9, 11 range group 2; 12-17; for
// resistance range b = 0-4 the gain 18+b, offset 23+b, lower limit 28+b and upper limit 33+b;
// 38-41; 42-45. Worker thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "slave_ee.h"

inline constexpr std::size_t SLAVE_CAL_VALUES = 46;
inline constexpr std::size_t SLAVE_CAL_SETS = 2;
inline constexpr std::size_t SLAVE_CAL_AUX_VALUES = 4;
inline constexpr std::size_t SLAVE_CAL_GROUPS = 11;

using SlaveCalSet = std::array<float, SLAVE_CAL_VALUES>;

struct SlaveCalibration {
    std::array<SlaveCalSet, SLAVE_CAL_SETS> sets{};
    std::array<std::array<float, SLAVE_CAL_AUX_VALUES>, SLAVE_CAL_SETS> aux{};
};

// The factory set and the default auxiliary coefficients. Pure.
const SlaveCalSet& SLAVE_CAL_FactorySet();
const std::array<float, SLAVE_CAL_AUX_VALUES>& SLAVE_CAL_FactoryAux();
// Parameter row of value index (0-45) of set (0 or 1). Pure; value and set must be in range.
std::uint16_t SLAVE_CAL_Row(std::size_t set, std::size_t value);
// Parameter row of auxiliary coefficient index (0-3) of set. Pure.
std::uint16_t SLAVE_CAL_AuxRow(std::size_t set, std::size_t index);

// Puts the factory values into both RAM sets and the default coefficients into both RAM groups,
// without touching the records (the placeholders of the start-up).
void SLAVE_CAL_Placeholders(SlaveCalibration& cal);
// SLAVE_CAL_Defaults: the factory set into both RAM sets and through the setter into rows 7-52
// and 57-102 (records 5-15 and 17-27 become dirty).
void SLAVE_CAL_Defaults(SlaveEeprom& ee, SlaveCalibration& cal);
// The default coefficients into both RAM groups and rows 53-56 and 103-106 (records 16 and 28).
void SLAVE_CAL_AuxDefaults(SlaveEeprom& ee, SlaveCalibration& cal);
// SLAVE_CAL_Load: both RAM sets from rows 7-52 and 57-102, and both coefficient groups from rows
// 53-56 and 103-106.
void SLAVE_CAL_Load(const SlaveEeprom& ee, SlaveCalibration& cal);
// Writes value group (0-10: values 0-3; range group 1; range group 2; 12-17; resistance ranges
// 0-4; 38-41; 42-45) of RAM set into that set's rows. False with nothing written for a group or
// set out of range.
bool SLAVE_CAL_SaveGroup(SlaveEeprom& ee, const SlaveCalibration& cal, std::size_t set,
                         std::size_t group);
