// Number rules shared by the calibration screens: how many decimals a reference, a measured value
// or a result shows (by its magnitude), the factor of a typed prefix, the clamp of a reference into
// its limits, and the texts of the measure page's reference and measured value.
//
// Values are single precision as stored in the calibration context; a reference in ppb or µg/L
// (units 6 and 8) is stored in ppm and mg/L and shown x 1000; S/cm and Ω-cm (27 and 28) are shown
// in the prefix FMT_AutoRangeUnit chooses for their auto-range kind.
//
// Threads: pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cal_unit_table.h"

// Decimals by magnitude: with v = |value|, v above bound gives 0, v below 1e-9 gives start;
// otherwise start minus the number of powers p = 10, 100, ... with v / p + epsilon >= 1 (never
// below 0). A NaN gives start.
struct CalDecimalsRule {
    std::uint8_t start;
    float bound;
    float epsilon;
};
// Measured values and result values.
inline constexpr CalDecimalsRule CAL_DECIMALS_MEASURED{4, 10000.0f, 5.2e-6f};
// The reference of a calibration point.
inline constexpr CalDecimalsRule CAL_DECIMALS_REFERENCE{3, 1000.0f, 5.2e-5f};

std::uint8_t CalDecimalsByMagnitude(const CalDecimalsRule& rule, float value);

// The factor that takes a number typed in prefix (option list 0 codes 0-11: none, M, k, none, m,
// µ, n, ppm, ppb, ppk, ppt, mbar) to the stored unit; 1 for any other code.
double CalPrefixFactor(std::uint8_t prefix);

// value clamped into limits: below the minimum gives the minimum, above the maximum the maximum.
// A NaN counts as below the minimum (the engine must never compute with it).
float CalClampReference(float value, CalLimits limits);

// The stored reference of unit as the measure page shows it, in text (8-bit, text_size bytes,
// zero-terminated): x 1000 for units 6 and 8, scaled by the auto-range kind for 27 and 28 (the
// prefix code into *prefix), else as stored; no leading zeros, decimals by magnitude
// (CAL_DECIMALS_REFERENCE). *prefix gets 3 (none) for every unit but 27 and 28; a null prefix is
// skipped. Returns the length (0 with an empty text when it does not fit).
std::size_t CalReferenceText(std::uint32_t unit, float stored, char* text, std::size_t text_size,
                             std::uint8_t* prefix);

// The stored reference of a number typed for unit in prefix: units 27 and 28 times the prefix's
// factor; 6 and 8 divided by 1000; others as typed (the prefix is not read).
float CalReferenceFromEntry(std::uint32_t unit, double number, std::uint8_t prefix);

// The measured value as the measure page shows it, in text (UTF-16, text_size units): status 0
// (valid) with a finite value shows the value (x 1000 for units 6 and 8, scaled for 27 and 28 with
// its prefix code into *prefix) with the smaller of CalUnitDecimals(unit) and the decimals by
// magnitude (CAL_DECIMALS_MEASURED), -0 as 0; a scaled value that rounds to 10000 or more shows
// "*****", to -10000 or less "_____"; status 1 "*****", 2 "_____", NaN, infinity and any other
// status "-----". *prefix gets 3 (none) unless a 27/28 value set it; a null prefix is skipped.
// Returns the length.
std::size_t CalMeasuredText(std::uint32_t unit, std::uint8_t status, float value, char16_t* text,
                            std::size_t text_size, std::uint8_t* prefix);

// ---- Reference limits -------------------------------------------------------------------------

// The limits of a reference: CalEntryLimits(unit) with the overrides of the sensor type (12
// optical oxygen, 13 ozone, 17 CO2 hi, any other) and of what is calibrated (offset true, slope
// false). ozone_sensor_slope: the slope limits an ozone sensor on a digital channel reports (its
// items already x 0.001); null on another channel, where an ozone slope in ppm, ppb, mg/L or µg/L
// takes 0.03 to 5.
CalLimits CalReferenceLimits(std::uint32_t unit, std::uint8_t sensor_type, bool offset,
                             const CalLimits* ozone_sensor_slope);
