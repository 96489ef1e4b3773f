/*
 * Maps the two calibration sets and the two auxiliary groups onto parameter rows and holds the
 * factory values. A value's row comes from the compile-time table kValueRows, plus
 * SLAVE_PARAM_SET_ROWS for set 1; auxiliary rows count up from row 53 in the same way. The RAM
 * copy in SlaveCalibration is filled by Placeholders, Defaults, AuxDefaults or Load, and SaveGroup
 * writes one group of RAM values back to its rows. Defaults touches only the value sets and
 * AuxDefaults only the auxiliary groups.
 */
#include "slave_cal.h"

#include <bit>

#include "slave_param.h"

namespace {

// First auxiliary row of set 0, just after row 52, the last value row; set 1's auxiliary rows are
// offset by SLAVE_PARAM_SET_ROWS.
constexpr std::uint16_t kFirstAuxRow = 53;

// Row of set 0 for each value index.
constexpr std::array<std::uint16_t, SLAVE_CAL_VALUES> BuildValueRows() {
    std::array<std::uint16_t, SLAVE_CAL_VALUES> rows{};
    // Values 0-3 take rows 7-10.
    for (std::uint16_t v = 0; v < 4; ++v) {
        rows[v] = static_cast<std::uint16_t>(7 + v);
    }
    // The range groups interleave in the value indices but not in the rows: group 1's values 4, 6,
    // 8 and 10 take rows 11-14, and group 2's values 5, 7, 9 and 11 take rows 15-18.
    for (std::uint16_t k = 0; k < 4; ++k) {
        rows[4 + 2 * k] = static_cast<std::uint16_t>(11 + k);  // range group 1
        rows[5 + 2 * k] = static_cast<std::uint16_t>(15 + k);  // range group 2
    }
    for (std::uint16_t v = 12; v < 18; ++v) {
        rows[v] = static_cast<std::uint16_t>(19 + v - 12);
    }
    // The four values of each resistance range sit in adjacent rows: for b = 2, the gain 20,
    // offset 25, lower limit 30 and upper limit 35 go to rows 33, 34, 35 and 36.
    for (std::uint16_t b = 0; b < 5; ++b) {
        rows[18 + b] = static_cast<std::uint16_t>(25 + 4 * b);
        rows[23 + b] = static_cast<std::uint16_t>(26 + 4 * b);
        rows[28 + b] = static_cast<std::uint16_t>(27 + 4 * b);
        rows[33 + b] = static_cast<std::uint16_t>(28 + 4 * b);
    }
    // Values 38-45 take rows 45-52, so set 0 fills rows 7-52 without gaps.
    for (std::uint16_t v = 38; v < 46; ++v) {
        rows[v] = static_cast<std::uint16_t>(45 + v - 38);
    }
    return rows;
}

constexpr std::array<std::uint16_t, SLAVE_CAL_VALUES> kValueRows = BuildValueRows();

// Value indices of each group; -1 ends a group shorter than six.
constexpr int kGroups[SLAVE_CAL_GROUPS][6] = {
    {0, 1, 2, 3, -1, -1},     {4, 6, 8, 10, -1, -1},    {5, 7, 9, 11, -1, -1},
    {12, 13, 14, 15, 16, 17}, {18, 23, 28, 33, -1, -1}, {19, 24, 29, 34, -1, -1},
    {20, 25, 30, 35, -1, -1}, {21, 26, 31, 36, -1, -1}, {22, 27, 32, 37, -1, -1},
    {38, 39, 40, 41, -1, -1}, {42, 43, 44, 45, -1, -1},
};

// Several factory values are given by their bit patterns: the stored images carry exactly these,
// which are not all the floats nearest to their decimal forms.
constexpr float Bits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

constexpr SlaveCalSet BuildFactorySet() {
    SlaveCalSet set{};
    // Each array lists its values in order, and the loops below place them at the value indices of
    // the layout, e.g. range1[1] at index 6.
    const float general[] = {Bits(0x399C3FFF), 0.0f, -1.5f, 1.5f};
    const float range1[] = {Bits(0x38E5C2F2), Bits(0x3727C5AC), 0.0f, -750.0f};
    const float range2[] = {Bits(0x3AE5C2F2), Bits(0x3727C5AC), -750.0f, -7500.0f};
    const float block12[] = {1938570.0f, 6260928000.0f, Bits(0x4477A2AA),
                             1000.0f,    3000.0f,       66000.0f};
    const float lower[] = {1000000.0f, 100000.0f, 10000.0f, 1000.0f, 100.0f};
    const float upper[] = {10000000.0f, 1000000.0f, 100000.0f, 10000.0f, 1000.0f};
    const float block38[] = {1.0f, 0.0f, 30.0f, 500.0f, 1.0f, 0.0f, 30.0f, 200.0f};
    for (int i = 0; i < 4; ++i) {
        set[i] = general[i];
        set[4 + 2 * i] = range1[i];
        set[5 + 2 * i] = range2[i];
    }
    for (int i = 0; i < 6; ++i) {
        set[12 + i] = block12[i];
    }
    // Every range's gain is 1, the offset is 1 for range 0 and 0 for the others, and each range
    // spans a decade, from 1000000-10000000 for range 0 down to 100-1000 for range 4.
    for (int b = 0; b < 5; ++b) {
        set[18 + b] = 1.0f;
        set[23 + b] = b == 0 ? 1.0f : 0.0f;
        set[28 + b] = lower[b];
        set[33 + b] = upper[b];
    }
    for (int i = 0; i < 8; ++i) {
        set[38 + i] = block38[i];
    }
    return set;
}

constexpr SlaveCalSet kFactorySet = BuildFactorySet();
constexpr std::array<float, SLAVE_CAL_AUX_VALUES> kFactoryAux = {Bits(0xB9D36814), Bits(0x3EEABC49),
                                                                 -750.0f, 750.0f};

}  // namespace

const SlaveCalSet& SLAVE_CAL_FactorySet() {
    return kFactorySet;
}

const std::array<float, SLAVE_CAL_AUX_VALUES>& SLAVE_CAL_FactoryAux() {
    return kFactoryAux;
}

std::uint16_t SLAVE_CAL_Row(std::size_t set, std::size_t value) {
    // The value must be below 46, the size of kValueRows. For example, value 20 of set 0 gives row
    // 33.
    return static_cast<std::uint16_t>(kValueRows[value] + set * SLAVE_PARAM_SET_ROWS);
}

std::uint16_t SLAVE_CAL_AuxRow(std::size_t set, std::size_t index) {
    return static_cast<std::uint16_t>(kFirstAuxRow + index + set * SLAVE_PARAM_SET_ROWS);
}

void SLAVE_CAL_Placeholders(SlaveCalibration& cal) {
    // Fills RAM only, so no record becomes dirty.
    cal.sets.fill(kFactorySet);
    cal.aux.fill(kFactoryAux);
}

void SLAVE_CAL_Defaults(SlaveEeprom& ee, SlaveCalibration& cal) {
    // Both sets get the same factory values; the RAM auxiliary groups and their rows keep what
    // they held.
    cal.sets.fill(kFactorySet);
    for (std::size_t set = 0; set < SLAVE_CAL_SETS; ++set) {
        for (std::size_t v = 0; v < SLAVE_CAL_VALUES; ++v) {
            SLAVE_PARAM_SetFloat(ee, SLAVE_CAL_Row(set, v), kFactorySet[v]);
        }
    }
}

void SLAVE_CAL_AuxDefaults(SlaveEeprom& ee, SlaveCalibration& cal) {
    // The RAM value sets and their rows keep what they held.
    cal.aux.fill(kFactoryAux);
    for (std::size_t set = 0; set < SLAVE_CAL_SETS; ++set) {
        for (std::size_t i = 0; i < SLAVE_CAL_AUX_VALUES; ++i) {
            SLAVE_PARAM_SetFloat(ee, SLAVE_CAL_AuxRow(set, i), kFactoryAux[i]);
        }
    }
}

void SLAVE_CAL_Load(const SlaveEeprom& ee, SlaveCalibration& cal) {
    for (std::size_t set = 0; set < SLAVE_CAL_SETS; ++set) {
        for (std::size_t v = 0; v < SLAVE_CAL_VALUES; ++v) {
            // Overwrites whatever Placeholders or Defaults put in RAM with the values read from
            // the rows.
            SLAVE_PARAM_GetFloat(ee, SLAVE_CAL_Row(set, v), &cal.sets[set][v]);
        }
        for (std::size_t i = 0; i < SLAVE_CAL_AUX_VALUES; ++i) {
            SLAVE_PARAM_GetFloat(ee, SLAVE_CAL_AuxRow(set, i), &cal.aux[set][i]);
        }
    }
}

bool SLAVE_CAL_SaveGroup(SlaveEeprom& ee, const SlaveCalibration& cal, std::size_t set,
                         std::size_t group) {
    if (set >= SLAVE_CAL_SETS || group >= SLAVE_CAL_GROUPS) {
        return false;
    }
    // Walks the six slots and skips the -1 fillers: group 4 writes values 18, 23, 28 and 33, range
    // 0's gain, offset and limits, to rows 25-28 of the set.
    for (const int v : kGroups[group]) {
        if (v >= 0) {
            SLAVE_PARAM_SetFloat(ee, SLAVE_CAL_Row(set, static_cast<std::size_t>(v)),
                                 cal.sets[set][static_cast<std::size_t>(v)]);
        }
    }
    return true;
}
