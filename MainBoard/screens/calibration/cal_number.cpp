/*
 * Turns stored calibration values into shown numbers and texts, turns typed entries back into
 * stored values, and works out the limits a reference may take. Shown() is the one scaling step:
 * ppb and µg/L values are shown x 1000, and S/cm and Ω-cm values are auto-ranged with a prefix.
 * CalReferenceText and CalMeasuredText both use it, and CalReferenceFromEntry undoes it. The
 * decimals are picked from the scaled value by CalDecimalsByMagnitude. CalReferenceLimits starts
 * from CalEntryLimits(unit) and applies the first override row that matches the unit, the sensor
 * type and the kind of calibration.
 */
#include "cal_number.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "app_format.h"
#include "fmt_number.h"
#include "sensor_type.h"

namespace {

constexpr std::uint32_t kUnitPpb = 6;
constexpr std::uint32_t kUnitUgPerL = 8;
constexpr std::uint32_t kUnitSiemens = 27;
constexpr std::uint32_t kUnitOhmCm = 28;
constexpr std::uint8_t kLastFactorPrefix = 11;
// Magnitudes below this take the rule's start decimals and skip the power loop.
constexpr float kSmallest = 1e-9f;
// Shown values that round to this size or beyond are not printed as numbers.
constexpr float kShownLimit = 10000.0f;

bool ShownPerThousand(std::uint32_t unit) {
    return unit == kUnitPpb || unit == kUnitUgPerL;
}

bool AutoRanged(std::uint32_t unit) {
    return unit == kUnitSiemens || unit == kUnitOhmCm;
}

// The value of unit as shown, with the prefix it is shown in.
float Shown(std::uint32_t unit, float value, std::uint8_t* prefix) {
    // The prefix stays none unless the auto-range call picks one, so scaled-by-1000 and plain
    // units always report none.
    std::uint8_t shown_prefix = UNIT_PREFIX_NONE;
    float shown = value;
    if (ShownPerThousand(unit)) {
        shown = value * 1000.0f;
    } else if (AutoRanged(unit)) {
        FMT_AutoRangeUnit(CalAutoRangeKinds(unit), &shown, value, &shown_prefix);
    }
    if (prefix != nullptr) {
        *prefix = shown_prefix;
    }
    return shown;
}

}  // namespace

std::uint8_t CalDecimalsByMagnitude(const CalDecimalsRule& rule, float value) {
    const float v = std::fabs(value);
    if (v > rule.bound) {
        return 0;
    }
    if (v < kSmallest) {
        return rule.start;
    }
    std::uint8_t powers = 0;
    // With entries 1, 2, 3 being 10, 100, 1000, the value 123.4 reaches 10 and 100 but not 1000,
    // so powers is 2 and CAL_DECIMALS_MEASURED (start 4) gives 2 decimals.
    for (std::size_t k = 1; k < std::size(PowersOfTenTable); ++k) {
        // The negated test makes a NaN break at once, giving start. Epsilon lets 9.99995, which
        // rounds to 10.0000 at 4 decimals, count as reaching 10.
        if (!(v / PowersOfTenTable[k] + rule.epsilon >= 1.0f)) {
            break;
        }
        ++powers;
    }
    // The result stays at 0 or above, so the unsigned value never wraps.
    return powers >= rule.start ? 0 : static_cast<std::uint8_t>(rule.start - powers);
}

// Codes above kLastFactorPrefix are never looked up in the table and give 1.
double CalPrefixFactor(std::uint8_t prefix) {
    return prefix <= kLastFactorPrefix ? PrefixFactorTable[prefix].factor : 1.0;
}

float CalClampReference(float value, CalLimits limits) {
    // NaN is tested first because both comparisons are false for NaN, and without this test it
    // would pass through unchanged.
    if (std::isnan(value) || value < limits.minimum) {
        return limits.minimum;
    }
    return value > limits.maximum ? limits.maximum : value;
}

std::size_t CalReferenceText(std::uint32_t unit, float stored, char* text, std::size_t text_size,
                             std::uint8_t* prefix) {
    // Decimals are chosen from the shown value, so 0.005 stored in ppm is shown as 5 with 3
    // decimals.
    const float shown = Shown(unit, stored, prefix);
    return APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH,
                                 CalDecimalsByMagnitude(CAL_DECIMALS_REFERENCE, shown), shown, text,
                                 text_size);
}

// This undoes Shown(): 5 typed for unit 6 is stored as 0.005, and a typed 27/28 number is
// multiplied by its prefix's factor.
float CalReferenceFromEntry(std::uint32_t unit, double number, std::uint8_t prefix) {
    if (AutoRanged(unit)) {
        return static_cast<float>(number * CalPrefixFactor(prefix));
    }
    if (ShownPerThousand(unit)) {
        return static_cast<float>(number / 1000.0);
    }
    return static_cast<float>(number);
}

std::size_t CalMeasuredText(std::uint32_t unit, std::uint8_t status, float value, char16_t* text,
                            std::size_t text_size, std::uint8_t* prefix) {
    if (prefix != nullptr) {
        *prefix = UNIT_PREFIX_NONE;
    }
    // NaN or infinity with a valid status is handled as invalid and gets the placeholder.
    if (status == FMT_STATUS_VALID && !std::isfinite(value)) {
        status = FMT_STATUS_INVALID;
    }
    float shown = value;
    if (status == FMT_STATUS_VALID) {
        shown = Shown(unit, value, prefix);
        // The 0.5 margin catches values that would round past the limit: 9999.6 + 0.5 reaches
        // 10000, so it shows as over.
        if (shown + 0.5f >= kShownLimit) {
            status = FMT_STATUS_OVER;
        } else if (shown - 0.5f <= -kShownLimit) {
            status = FMT_STATUS_UNDER;
        }
    }
    if (status != FMT_STATUS_VALID) {
        return GUI_PlaceholderText(status, text, text_size);
    }
    // The smaller count wins, so a unit's own decimal count is never exceeded.
    const std::uint8_t decimals =
        std::min(CalUnitDecimals(unit), CalDecimalsByMagnitude(CAL_DECIMALS_MEASURED, shown));
    // The range was already checked above, so the widest float limits are passed.
    constexpr float kMax = std::numeric_limits<float>::max();
    return FMT_ValueText(text, text_size, shown, decimals, kMax, -kMax);
}

// ---- Reference limits -------------------------------------------------------------------------

namespace {

// The type columns of an override row.
constexpr std::uint8_t kColOptO2 = 1;  // type 12
constexpr std::uint8_t kColOzone = 2;  // type 13
constexpr std::uint8_t kColCo2 = 4;    // type 17
constexpr std::uint8_t kColOther = 8;  // every other type
// Columns are bits so one row can cover several sensor types; this mask is every type except
// optical oxygen.
constexpr std::uint8_t kColNotOptO2 = kColOzone | kColCo2 | kColOther;
constexpr std::uint8_t kColAll = kColOptO2 | kColNotOptO2;

enum class CalWhat : std::uint8_t {
    Any,
    Slope,
    Offset,
    SlopeDigital,  // the sensor's own limits
    SlopeOther,    // a slope on a channel that is not digital
};

// The unit range is inclusive, and columns is a mask of ColumnOf() bits.
struct CalLimitOverride {
    std::uint8_t unit_first;
    std::uint8_t unit_last;
    std::uint8_t columns;
    CalWhat what;
    bool sets_minimum;
    float minimum;
    float maximum;
};

// A cell that says nothing keeps the table's value; a row without minimum keeps the minimum.
// clang-format off
constexpr CalLimitOverride kLimitOverrides[] = {
    {5, 8, kColOptO2, CalWhat::Any, false, 0.0f, 45.0f},
    {5, 8, kColOzone, CalWhat::Offset, true, 0.0f, 0.0f},
    {5, 8, kColOzone, CalWhat::SlopeDigital, true, 0.0f, 0.0f},
    {5, 8, kColOzone, CalWhat::SlopeOther, true, 0.03f, 5.0f},
    {5, 8, kColCo2 | kColOther, CalWhat::Slope, true, 0.5f, 70.0f},
    {5, 8, kColCo2 | kColOther, CalWhat::Offset, true, 0.0f, 0.5f},
    {9, 9, kColOptO2, CalWhat::Any, false, 0.0f, 63.0f},
    {9, 9, kColNotOptO2, CalWhat::Slope, true, 1.05f, 100.0f},
    {9, 9, kColNotOptO2, CalWhat::Offset, true, 0.0f, 1.05f},
    {10, 10, kColOptO2, CalWhat::Any, false, 0.0f, 300.0f},
    {10, 10, kColNotOptO2, CalWhat::Slope, true, 5.0f, 500.0f},
    {10, 10, kColNotOptO2, CalWhat::Offset, true, 0.0f, 5.0f},
    {11, 11, kColOptO2, CalWhat::Any, false, 0.0f, 63.0f},
    {11, 11, kColNotOptO2, CalWhat::Any, true, 1.05f, 100.0f},
    {34, 34, kColOptO2, CalWhat::Any, false, 0.0f, 63.0f},
    {34, 34, kColNotOptO2, CalWhat::Any, true, 1.05f, 100.0f},
    {12, 12, kColAll, CalWhat::Any, false, 0.0f, 9999.0f},
    {35, 36, kColOptO2, CalWhat::Any, false, 0.0f, 630.0f},
    {35, 36, kColCo2, CalWhat::Any, false, 0.0f, 9999.0f},
    {79, 79, kColOptO2, CalWhat::Any, false, 0.0f, 472.5388584f},
    {79, 79, kColCo2, CalWhat::Any, false, 0.0f, 9999.0f},
};
// clang-format on

std::uint8_t ColumnOf(std::uint8_t sensor_type) {
    switch (sensor_type) {
        case SENSOR_TYPE_O2_OPT:
            return kColOptO2;
        case SENSOR_TYPE_O3:
            return kColOzone;
        case SENSOR_TYPE_CO2_HI:
            return kColCo2;
        default:
            return kColOther;
    }
}

// Here digital only means that the ozone sensor's own slope limits were passed in.
bool Matches(CalWhat what, bool offset, bool digital) {
    switch (what) {
        case CalWhat::Any:
            return true;
        case CalWhat::Slope:
            return !offset;
        case CalWhat::Offset:
            return offset;
        case CalWhat::SlopeDigital:
            return !offset && digital;
        case CalWhat::SlopeOther:
            return !offset && !digital;
    }
    return false;
}

}  // namespace

// The first matching row wins, so row order matters. Unit 9, type 13, offset skips the optical and
// slope rows and takes minimum 0, maximum 1.05.
CalLimits CalReferenceLimits(std::uint32_t unit, std::uint8_t sensor_type, bool offset,
                             const CalLimits* ozone_sensor_slope) {
    CalLimits limits = CalEntryLimits(unit);
    const std::uint8_t column = ColumnOf(sensor_type);
    const bool digital = ozone_sensor_slope != nullptr;
    for (const CalLimitOverride& row : kLimitOverrides) {
        if (unit < row.unit_first || unit > row.unit_last || (row.columns & column) == 0 ||
            !Matches(row.what, offset, digital)) {
            continue;
        }
        // This row only matches when the pointer is non-null, and it returns the sensor's limits
        // in place of CalEntryLimits.
        if (row.what == CalWhat::SlopeDigital) {
            return *ozone_sensor_slope;
        }
        // A row without its own minimum keeps the minimum from CalEntryLimits.
        if (row.sets_minimum) {
            limits.minimum = row.minimum;
        }
        limits.maximum = row.maximum;
        return limits;
    }
    // When no row matches, CalEntryLimits(unit) is returned unchanged.
    return limits;
}
