// Per-unit values of the calibration screens, by calibration unit code (the code space of option
// list 17 and of calibration-context byte item 6; not a UnitCode): the auto-range kind handed to
// FMT_AutoRangeUnit and the keyboard request, the default prefix (option list 0 code), the most
// decimals a measured value shows, and the smallest and largest value a reference may take.
//
// One constant row table; CalEntryLimits, CalAutoRangeKinds, CalUnitDecimals and
// CalUnitDefaultPrefix read it. A code above the table reads row 0 (no unit: limits 0 and 0),
// never past its end: the context byte may hold anything an earlier screen left there.
//
// Threads: any (constant data).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct CalUnitRow {
    std::uint8_t code;
    std::uint8_t auto_range_kind;
    std::uint8_t default_prefix;  // option list 0: 1 M, 2 k, 3 none, 4 m, 5 µ, 6 n, 7 ppm, 8 ppb
    std::uint8_t decimals;
    float minimum;
    float maximum;
};

inline constexpr std::size_t CAL_UNIT_ROWS = 83;

// clang-format off
inline constexpr std::array<CalUnitRow, CAL_UNIT_ROWS> CalUnitTable{{
    {0, 255, 3, 3, 0.0F, 0.0F},          // none
    {1, 21, 3, 2, -2.0F, 16.0F},         // pH
    {2, 23, 4, 3, -1500.0F, 1500.0F},    // ORP
    {3, 7, 3, 2, -40.0F, 200.0F},        // degC
    {4, 8, 3, 2, -40.0F, 392.0F},        // degF
    {5, 29, 7, 3, 0.0F, 45.0F},          // ppm
    {6, 29, 8, 3, 0.0F, 9999.0F},        // ppb
    {7, 33, 4, 2, 0.0F, 45.0F},          // mg/L
    {8, 33, 5, 2, 0.0F, 9999.0F},        // ug/L
    {9, 39, 3, 3, 0.0F, 300.0F},         // % O2
    {10, 20, 3, 2, 0.0F, 63.0F},         // % air
    {11, 31, 3, 3, 0.0F, 63.0F},         // % O2G
    {12, 30, 7, 3, 0.0F, 9999.0F},       // ppmO2G
    {13, 1, 8, 1, 0.0F, 1000.0F},        // ppbC
    {14, 1, 7, 1, 0.0F, 1000.0F},        // ppmC
    {15, 1, 5, 1, 0.0F, 1000.0F},        // ugC/L
    {16, 1, 4, 1, 0.0F, 1000.0F},        // mgC/L
    {17, 3, 5, 3, 0.0F, 1000.0F},        // S/cm (TOC)
    {18, 2, 1, 3, 0.0F, 9.999e9F},       // ohm-cm (TOC)
    {19, 45, 4, 3, 0.0F, 1000.0F},       // mL/min
    {20, 37, 3, 3, 0.0F, 100.0F},        // %
    {21, 32, 3, 3, -9999.0F, 0.0F},      // nA
    {22, 41, 3, 3, 0.0F, 9999.0F},       // GPM
    {23, 45, 3, 3, 0.0F, 9999.0F},       // L/min
    {24, 43, 3, 3, 0.0F, 9999.0F},       // m3/hr
    {25, 48, 3, 3, 0.0F, 9999.0F},       // ft/sec
    {26, 50, 3, 3, 0.0F, 9999.0F},       // mts/sec
    {27, 3, 3, 3, 0.0F, 999.0F},         // S/cm
    {28, 2, 3, 3, 0.0F, 9.999e9F},       // ohm-cm
    {29, 159, 3, 3, -1500.0F, 1500.0F},  // mV
    {30, 133, 3, 3, 0.0F, 1000.0F},      // mA
    {31, 47, 3, 4, 0.0F, 4000.0F},       // Hz
    {32, 130, 3, 2, 0.0F, 9.999e9F},     // ohm
    {33, 0, 3, 2, 0.0F, 0.0F},           // nA/ppb
    {34, 51, 3, 2, 0.0F, 63.0F},         // % O2G (optical)
    {35, 52, 3, 2, 0.0F, 630.0F},        // mbar
    {36, 64, 3, 2, 0.0F, 630.0F},        // hPa
    {37, 73, 3, 2, 0.0F, 2000.0F},       // hPa (CO2)
    {38, 74, 3, 2, 0.0F, 2000.0F},       // mbar (CO2)
    {39, 75, 3, 2, 0.0F, 1500.0F},       // mmHg (CO2)
    {40, 76, 3, 2, 0.0F, 200.0F},        // %CO2
    {41, 77, 3, 2, 0.0F, 5000.0F},       // mg/L (CO2)
    {42, 78, 3, 2, 0.0F, 99.99F},        // g/L
    {43, 79, 3, 2, 0.0F, 99.99F},        // V/V
    {44, 22, 4, 4, -999999.0F, 999999.0F},  // V (reserve)
    {45, 24, 3, 4, 0.0F, 99999.0F},      // Mohm
    {46, 25, 3, 4, 0.0F, 99999.0F},      // kohm
    {47, 55, 3, 4, -999999.0F, 0.0F},    // nA (meter)
    {48, 83, 3, 3, 0.0F, 9999.0F},       // NTU
    {49, 84, 3, 3, 0.0F, 9999.0F},       // FTU
    {50, 85, 3, 3, 0.0F, 9999.0F},       // EBC
    {51, 86, 3, 3, 0.0F, 1000.0F},       // OD
    {52, 87, 3, 3, 0.0F, 250.0F},        // g/L (turbidity)
    {53, 88, 3, 3, 0.0F, 9999.0F},       // mg/L (turbidity)
    {54, 89, 3, 3, 0.0F, 9999.0F},       // ppm (turbidity)
    {55, 90, 3, 3, 0.0F, 1000.0F},       // % (turbidity)
    {56, 91, 3, 3, 0.0F, 9999.0F},       // run-time text
    {57, 92, 3, 3, 0.0F, 4000.0F},       // NTU90
    {58, 93, 3, 3, 0.0F, 4000.0F},       // NTU25
    {59, 94, 3, 3, 0.0F, 4000.0F},       // FTU90
    {60, 95, 3, 3, 0.0F, 4000.0F},       // FTU25
    {61, 96, 3, 3, 0.0F, 1000.0F},       // EBC90
    {62, 97, 3, 3, 0.0F, 1000.0F},       // EBC25
    {63, 98, 3, 3, 0.0F, 100.0F},        // EBCC
    {64, 99, 3, 3, 0.0F, 9999.0F},       // g/L90
    {65, 100, 3, 3, 0.0F, 9999.0F},      // g/L25
    {66, 101, 3, 3, 0.0F, 9999.0F},      // mg/L90
    {67, 102, 3, 3, 0.0F, 9999.0F},      // mg/L25
    {68, 103, 3, 3, 0.0F, 9999.0F},      // ppm90
    {69, 104, 3, 3, 0.0F, 9999.0F},      // ppm25
    {70, 105, 3, 3, 0.0F, 7000.0F},      // ASBC90
    {71, 106, 3, 3, 0.0F, 7000.0F},      // ASBC25
    {72, 107, 3, 3, 0.0F, 9999.0F},      // ICUMSA
    {73, 109, 3, 2, 0.0F, 9999.0F},      // run-time text
    {74, 110, 3, 2, 0.0F, 9.99F},        // g100ml
    {75, 111, 3, 3, 0.0F, 9999.0F},      // ppm + gas 1
    {76, 112, 3, 3, 0.0F, 9999.0F},      // ppm + gas 2
    {77, 113, 3, 3, 0.0F, 100.0F},       // %V + gas 1
    {78, 114, 3, 3, 0.0F, 100.0F},       // %V + gas 2
    {79, 119, 3, 2, 0.0F, 472.54F},      // mmHg (optical O2, CO2 hi)
    {80, 121, 3, 2, 0.0F, 2000.0F},      // mbar (amperometric O2)
    {81, 120, 3, 2, 0.0F, 2000.0F},      // hPa (amperometric O2)
    {82, 122, 3, 2, 0.0F, 1500.0F},      // mmHg (amperometric O2)
}};
// clang-format on

consteval bool CalUnitTableInOrder() {
    for (std::size_t k = 0; k < CAL_UNIT_ROWS; ++k) {
        if (CalUnitTable[k].code != k) {
            return false;
        }
    }
    return true;
}
static_assert(CalUnitTable.size() == 83 && CalUnitTableInOrder(),
              "one row per calibration unit code 0-82, in code order");

// The row of code; row 0 for a code above 82.
constexpr const CalUnitRow& CAL_UnitRow(std::uint32_t code) {
    return CalUnitTable[code < CAL_UNIT_ROWS ? code : 0];
}

struct CalLimits {
    float minimum;
    float maximum;
};
constexpr CalLimits CalEntryLimits(std::uint32_t code) {
    return {CAL_UnitRow(code).minimum, CAL_UnitRow(code).maximum};
}
constexpr std::uint8_t CalAutoRangeKinds(std::uint32_t code) {
    return CAL_UnitRow(code).auto_range_kind;
}
constexpr std::uint8_t CalUnitDecimals(std::uint32_t code) {
    return CAL_UnitRow(code).decimals;
}
// The two-byte record of the keyboard request: {prefix, 0}.
constexpr std::array<std::uint8_t, 2> CalUnitDefaultPrefix(std::uint32_t code) {
    return {CAL_UnitRow(code).default_prefix, 0};
}
