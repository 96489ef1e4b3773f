// Automatic ranges. Each unit code belongs to a ranging rule; the rules of the three operations
// differ a little, so each has its own table of code ranges. The margins are the single-precision
// 0.05 (or the line's rounding half W) widened to double and scaled by the decade tested, so that a
// value that rounds up to the next decade already takes the larger prefix.
#include <array>
#include <cmath>
#include <span>

#include "fmt_number.h"
#include "ui_display_line.h"

namespace {

// Codes above this one have no rule in any table.
constexpr UnitCode kLastRuledCode = 153;

// Each unit code maps to one of these rules through a RuleTable, and the three entry points switch
// on that rule to pick a prefix ladder.
enum class Rule : std::uint8_t {
    Keep,           // nothing to scale (the line keeps its range setting)
    Plain,          // prefix 3, the value as it is
    Zero,           // shows 0
    Conductivity,   // S/cm, S/m: n, µ, m or none; negative values show 0
    Resistivity,    // Ω-cm, totals, Hz: none, k or M; negative values show 0
    Combined,       // A+B, A-B, A/B: n ... M, the sign kept
    MassConc,       // g/L family stored in mg/L: µ or m
    Ppm,            // ppm family: ppt, ppb or ppm
    Tds,            // dissolved solids: ppb, ppm or ppk
    Co2,            // always ppm
    Voltage,        // V: m or none, the sign kept
    SensorCurrent,  // nA: n or µ
    Pressure,       // process pressure in the configured pressure unit
};

// An inclusive span of unit codes, first through last, that share one rule; BuildRules writes the
// rule into each code of the span.
struct RuleRange {
    UnitCode first;
    UnitCode last;
    Rule rule;
};

using RuleTable = std::array<Rule, kLastRuledCode + 1>;

// Codes not listed keep the table's default rule.
constexpr RuleTable BuildRules(Rule fallback, std::span<const RuleRange> ranges) {
    // The three tables that call this are constexpr, so a throw reached here makes the program
    // fail to compile instead of running with a silently overwritten rule.
    RuleTable table{};
    table.fill(fallback);
    // Records which codes a range has already claimed, so overlapping ranges such as {3, 4} and
    // {4, 6} are caught instead of the later one winning.
    std::array<bool, kLastRuledCode + 1> listed{};
    for (const RuleRange& range : ranges) {
        for (UnitCode code = range.first; code <= range.last; ++code) {
            if (listed[code]) {
                throw "unit code listed twice";  // stops the constant evaluation
            }
            listed[code] = true;
            table[code] = range.rule;
        }
    }
    return table;
}

// Common ranges: the conductivity, resistivity and combined families.
constexpr RuleRange kUnitRanges[] = {
    {1, 1, Rule::Ppm},
    {2, 2, Rule::Resistivity},
    {3, 4, Rule::Conductivity},
    {5, 5, Rule::Resistivity},
    {6, 6, Rule::Conductivity},
    {10, 10, Rule::Co2},
    {11, 12, Rule::Tds},
    {22, 23, Rule::Voltage},
    {29, 30, Rule::Ppm},
    {32, 32, Rule::SensorCurrent},
    {33, 33, Rule::MassConc},
    {34, 36, Rule::Combined},
    {40, 40, Rule::Conductivity},
    {42, 42, Rule::Resistivity},
    {44, 44, Rule::Resistivity},
    {46, 47, Rule::Resistivity},
    {53, 53, Rule::Ppm},
    {54, 54, Rule::MassConc},
    {56, 56, Rule::Pressure},
    {58, 58, Rule::Resistivity},
    {59, 60, Rule::Conductivity},
    {63, 63, Rule::MassConc},
    {66, 67, Rule::Ppm},
    {68, 69, Rule::MassConc},
    {70, 70, Rule::Resistivity},
    {80, 82, Rule::Resistivity},
    {130, 130, Rule::Resistivity},
    {151, 151, Rule::Resistivity},
    {152, 153, Rule::Conductivity},
};
// With a Plain fallback, a code missing from kUnitRanges shows its value unscaled with no prefix;
// no entry of kUnitRanges yields Keep or Zero.
constexpr RuleTable kUnitRules = BuildRules(Rule::Plain, kUnitRanges);

constexpr RuleRange kShortRanges[] = {
    {7, 7, Rule::Plain},           {22, 23, Rule::Voltage}, {32, 32, Rule::SensorCurrent},
    {41, 41, Rule::Plain},         {45, 45, Rule::Plain},   {47, 47, Rule::Resistivity},
    {55, 55, Rule::Plain},         {83, 83, Rule::Plain},   {129, 129, Rule::Plain},
    {130, 130, Rule::Resistivity}, {133, 133, Rule::Plain}, {140, 140, Rule::Plain},
    {142, 143, Rule::Plain},
};
// With a Keep fallback, FMT_AutoRange returns 0 and leaves the prefix untouched for every code not
// listed, including codes above kLastRuledCode.
constexpr RuleTable kShortRules = BuildRules(Rule::Keep, kShortRanges);

// Display lines: 53 ranges as dissolved solids, 87 as a voltage, 130 is not a resistivity, and
// the codes without any rule keep the line's range setting.
constexpr RuleRange kLineRanges[] = {
    {0, 0, Rule::Zero},
    {1, 1, Rule::Ppm},
    {2, 2, Rule::Resistivity},
    {3, 4, Rule::Conductivity},
    {5, 5, Rule::Resistivity},
    {6, 6, Rule::Conductivity},
    {7, 9, Rule::Plain},
    {10, 10, Rule::Co2},
    {11, 12, Rule::Tds},
    {13, 21, Rule::Plain},
    {22, 23, Rule::Voltage},
    {24, 25, Rule::Plain},
    {29, 30, Rule::Ppm},
    {31, 31, Rule::Plain},
    {32, 32, Rule::SensorCurrent},
    {33, 33, Rule::MassConc},
    {34, 36, Rule::Combined},
    {37, 37, Rule::Plain},
    {39, 39, Rule::Plain},
    {40, 40, Rule::Conductivity},
    {41, 41, Rule::Plain},
    {42, 42, Rule::Resistivity},
    {43, 43, Rule::Plain},
    {44, 44, Rule::Resistivity},
    {45, 45, Rule::Plain},
    {46, 47, Rule::Resistivity},
    {48, 52, Rule::Plain},
    {53, 53, Rule::Tds},
    {54, 54, Rule::MassConc},
    {55, 55, Rule::Plain},
    {56, 56, Rule::Pressure},
    {57, 57, Rule::Plain},
    {58, 58, Rule::Resistivity},
    {59, 60, Rule::Conductivity},
    {61, 62, Rule::Plain},
    {63, 63, Rule::MassConc},
    {64, 65, Rule::Plain},
    {66, 67, Rule::Ppm},
    {68, 69, Rule::MassConc},
    {70, 70, Rule::Resistivity},
    {71, 79, Rule::Plain},
    {80, 82, Rule::Resistivity},
    {87, 87, Rule::Voltage},
    {110, 122, Rule::Plain},
    {148, 149, Rule::Plain},
    {151, 151, Rule::Resistivity},
    {152, 153, Rule::Conductivity},
};
constexpr RuleTable kLineRules = BuildRules(Rule::Keep, kLineRanges);

// Sensor-current margins of a display line by its decimals 0-3.
constexpr float kCurrentMargins[FMT_MAX_LINE_DECIMALS + 1] = {0.5f, 0.05f, 0.005f, 0.0005f};

// FMT_AutoRangeUnit and FMT_AutoRange use this margin for every ladder, and FMT_AutoRangeLine uses
// it when the line shows one or more decimals.
constexpr float kPlainMargin = 0.05f;  // the rounding half of a value with decimals
// LineDecimals lets unit 56 rise above row 0's upper limit up to this value without marking the
// line over range.
constexpr float kHighPressure = 16001.0f;
// This is the same code as the Pressure entry of the rule tables; LineDecimals compares against it
// directly.
constexpr UnitCode kUnitPressure = 56;

// The pressure unit of unit 56; the channel settings set it for the channel being shown.
std::uint8_t g_pressure_unit = 0;

// The ladders receive x, the clamped value widened to double for the threshold tests, and also
// clamped itself, so the branch without a scale factor hands back the exact float.
Rule RuleOf(const RuleTable& table, UnitCode unit, Rule beyond);
float Narrow(double value);
void RangeConductivity(double x, float clamped, float half, float* shown, std::uint8_t* prefix);
void RangeResistivity(double x, float clamped, float half, float* shown, std::uint8_t* prefix);
void RangeCombined(float value, float half, float* shown, std::uint8_t* prefix);
void RangeMassConc(double x, float clamped, float half, float* shown, std::uint8_t* prefix);
void RangePpm(double x, float clamped, float half, float* shown, std::uint8_t* prefix);
void RangeTds(double x, float clamped, float half, float* shown, std::uint8_t* prefix);
void RangeVoltage(float value, float half, float* shown, std::uint8_t* prefix);
void RangeCurrent(float value, float margin, float* shown, std::uint8_t* prefix);
float FixedScale(Rule rule, float value, std::uint32_t range);
std::uint8_t LineDecimals(DisplayLine& line, UnitCode unit, std::uint8_t decimals);

}  // namespace

// An index at or above FMT_PRESSURE_UNITS is refused and the previous unit stays, which keeps
// g_pressure_unit below FMT_PRESSURE_UNITS for the prefix and divisor lookups.
bool FMT_SetPressureUnit(std::uint8_t unit) {
    if (unit >= FMT_PRESSURE_UNITS) {
        return false;
    }
    g_pressure_unit = unit;
    return true;
}

std::uint8_t FMT_GetPressureUnit() {
    return g_pressure_unit;
}

// Writes nothing when either output is null. Families that cannot be negative are ranged on the
// value clamped at 0, so -3 S/cm shows as 0 with the nano prefix. Combined, Voltage,
// SensorCurrent, Co2 and Pressure use the signed value.
void FMT_AutoRangeUnit(UnitCode unit, float* shown, float value, std::uint8_t* prefix) {
    if (shown == nullptr || prefix == nullptr) {
        return;
    }
    const float clamped = value < 0.0f ? 0.0f : value;  // a NaN passes through
    const double x = clamped;
    switch (RuleOf(kUnitRules, unit, Rule::Plain)) {
        case Rule::Conductivity:
            RangeConductivity(x, clamped, kPlainMargin, shown, prefix);
            return;
        case Rule::Resistivity:
            RangeResistivity(x, clamped, kPlainMargin, shown, prefix);
            return;
        case Rule::Combined:
            RangeCombined(value, kPlainMargin, shown, prefix);
            return;
        case Rule::MassConc:
            RangeMassConc(x, clamped, kPlainMargin, shown, prefix);
            return;
        case Rule::Ppm:
            RangePpm(x, clamped, kPlainMargin, shown, prefix);
            return;
        case Rule::Tds:
            RangeTds(x, clamped, kPlainMargin, shown, prefix);
            return;
        case Rule::Co2:
            *prefix = UNIT_PREFIX_PPM;
            *shown = value;
            return;
        case Rule::Voltage:
            RangeVoltage(value, kPlainMargin, shown, prefix);
            return;
        case Rule::SensorCurrent:
            RangeCurrent(value, kPlainMargin, shown, prefix);
            return;
        // The prefix is the millibar prefix offset by the unit index, so the pressure prefixes
        // must follow UNIT_PREFIX_MBAR in the order of the units. The value is divided by that
        // unit's PressureDivisorTable entry.
        case Rule::Pressure:
            *prefix = static_cast<std::uint8_t>(UNIT_PREFIX_MBAR + g_pressure_unit);
            *shown = value / PressureDivisorTable[g_pressure_unit];
            return;
        // Only Plain reaches here, because kUnitRules never holds Keep or Zero and codes above
        // kLastRuledCode map to Plain.
        default:
            *prefix = UNIT_PREFIX_NONE;
            *shown = value;
            return;
    }
}

// Returns the scaled value instead of writing it, and returns 0 for a null prefix. Only the Plain,
// Voltage, SensorCurrent and Resistivity codes of kShortRules are ranged; any other code gives 0
// and leaves the prefix as it was.
float FMT_AutoRange(UnitCode unit, std::uint8_t* prefix, float value) {
    if (prefix == nullptr) {
        return 0.0f;
    }
    // This is the margin of a three-decimal line, the last entry of kCurrentMargins. For example,
    // 999.9996 nA plus 0.0005 reaches 1000 and shows as 0.9999996 µA.
    constexpr float kCurrentMargin = 0.0005f;
    float shown = 0.0f;
    switch (RuleOf(kShortRules, unit, Rule::Keep)) {
        case Rule::Plain:
            *prefix = UNIT_PREFIX_NONE;
            return value;
        case Rule::Voltage:
            RangeVoltage(value, kPlainMargin, &shown, prefix);
            return shown;
        case Rule::SensorCurrent:
            RangeCurrent(value, kCurrentMargin, &shown, prefix);
            return shown;
        case Rule::Resistivity: {
            const float clamped = value < 0.0f ? 0.0f : value;
            // clamped is passed for both arguments, so the double tests see the clamped float
            // widened, the same as at the other callers.
            RangeResistivity(clamped, clamped, kPlainMargin, &shown, prefix);
            return shown;
        }
        default:
            return 0.0f;
    }
}

// Returns the decimals to show and fills line->display_value and *prefix. It returns 0 and writes
// nothing when the line, its entry or prefix is null. LineDecimals changes the line's status, and
// only ever to over or under range.
std::uint8_t FMT_AutoRangeLine(DisplayLine* line, std::uint8_t* prefix) {
    if (line == nullptr || prefix == nullptr || line->entry == nullptr) {
        return 0;
    }
    const UnitCode unit = line->entry->unit_code;
    const std::uint32_t range = line->entry->second_code;
    const std::uint8_t decimals =
        line->entry->display < FMT_MAX_LINE_DECIMALS ? line->entry->display : FMT_MAX_LINE_DECIMALS;
    const float value = line->value;
    *prefix = static_cast<std::uint8_t>(range & 0xFFu);
    line->display_value = value;

    // At 0 decimals a value is rounded to a whole number, so the margin is 0.5. For example, 999.6
    // Ω plus 0.5 reaches 1000 and shows as 1 k instead of rounding up to 1000 Ω.
    const float half = decimals == 0 ? 0.5f : kPlainMargin;
    const float clamped = value < 0.0f ? 0.0f : value;
    const double x = clamped;
    float* shown = &line->display_value;
    const Rule rule = RuleOf(kLineRules, unit, Rule::Keep);
    // A fixed range setting applies only to the scaling families. Zero, Plain, Co2, Pressure and
    // Keep go on to the switch whatever the setting is.
    if (range != UNIT_PREFIX_AUTO && rule != Rule::Zero && rule != Rule::Plain &&
        rule != Rule::Co2 && rule != Rule::Pressure && rule != Rule::Keep) {
        *shown = FixedScale(rule, value, range);
        return LineDecimals(*line, unit, decimals);
    }
    switch (rule) {
        case Rule::Zero:
            *shown = 0.0f;
            break;
        case Rule::Conductivity:
            RangeConductivity(x, clamped, half, shown, prefix);
            break;
        case Rule::Resistivity:
            RangeResistivity(x, clamped, half, shown, prefix);
            break;
        case Rule::Combined:
            RangeCombined(value, half, shown, prefix);
            break;
        case Rule::MassConc:
            RangeMassConc(x, clamped, half, shown, prefix);
            break;
        case Rule::Ppm:
            RangePpm(x, clamped, half, shown, prefix);
            break;
        case Rule::Tds:
            RangeTds(x, clamped, half, shown, prefix);
            break;
        case Rule::Voltage:
            RangeVoltage(value, half, shown, prefix);
            break;
        case Rule::SensorCurrent:
            // The margin follows the line's decimals. At 2 decimals, 999.996 nA plus 0.005 reaches
            // 1000 and shows in µ.
            RangeCurrent(value, kCurrentMargins[decimals], shown, prefix);
            break;
        case Rule::Co2:
            *prefix = UNIT_PREFIX_PPM;
            break;
        case Rule::Pressure:
            *prefix = static_cast<std::uint8_t>(UNIT_PREFIX_MBAR + g_pressure_unit);
            break;
        case Rule::Plain:
            *prefix = UNIT_PREFIX_NONE;
            break;
        case Rule::Keep:
            break;
    }
    return LineDecimals(*line, unit, decimals);
}

namespace {

// Codes above kLastRuledCode would index past the tables, so they get the caller's default
// instead.
Rule RuleOf(const RuleTable& table, UnitCode unit, Rule beyond) {
    return unit <= kLastRuledCode ? table[unit] : beyond;
}

// Rounds the double result to float once, after the scaling was done in double.
float Narrow(double value) {
    return static_cast<float>(value);
}

// Margins: half widened to double and scaled by the decade the test compares with.
double Scaled(float half, double decade) {
    // 0.05f widened to double is about 0.0500000007, so the margin equals the float half that the
    // single-precision tests add, scaled to the decade.
    return static_cast<double>(half) * decade;
}

void RangeConductivity(double x, float clamped, float half, float* shown, std::uint8_t* prefix) {
    if (x + Scaled(half, 1e-9) < 1e-6) {
        *prefix = UNIT_PREFIX_NANO;
        *shown = Narrow(x * 1e9);
    } else if (x + Scaled(half, 1e-6) < 1e-3) {
        *prefix = UNIT_PREFIX_MICRO;
        *shown = Narrow(x * 1e6);
    } else if (x + Scaled(half, 1e-3) < 1.0) {
        *prefix = UNIT_PREFIX_MILLI;
        *shown = Narrow(x * 1e3);
    } else {
        *prefix = UNIT_PREFIX_NONE;
        *shown = clamped;
    }
}

void RangeResistivity(double x, float clamped, float half, float* shown, std::uint8_t* prefix) {
    if (clamped + half < 1000.0f) {  // single precision
        *prefix = UNIT_PREFIX_NONE;
        *shown = clamped;
    } else if (x + Scaled(half, 1e3) < 1e6) {
        *prefix = UNIT_PREFIX_KILO;
        *shown = Narrow(x * 1e-3);
    } else {
        *prefix = UNIT_PREFIX_MEGA;
        *shown = Narrow(x * 1e-6);
    }
}

// The conductivity and resistivity ladders on |value|, showing the signed value.
void RangeCombined(float value, float half, float* shown, std::uint8_t* prefix) {
    // The ladder is chosen on the magnitude while the signed value is scaled, so -0.0025 shows as
    // -2.5 with the milli prefix.
    const float magnitude = std::fabs(value);
    const double a = magnitude;
    const double v = value;
    if (a + Scaled(half, 1e-9) < 1e-6) {
        *prefix = UNIT_PREFIX_NANO;
        *shown = Narrow(v * 1e9);
    } else if (a + Scaled(half, 1e-6) < 1e-3) {
        *prefix = UNIT_PREFIX_MICRO;
        *shown = Narrow(v * 1e6);
    } else if (a + Scaled(half, 1e-3) < 1.0) {
        *prefix = UNIT_PREFIX_MILLI;
        *shown = Narrow(v * 1e3);
    } else if (magnitude + half < 1000.0f) {  // single precision
        *prefix = UNIT_PREFIX_NONE;
        *shown = value;
    } else if (a + Scaled(half, 1e3) < 1e6) {
        *prefix = UNIT_PREFIX_KILO;
        *shown = Narrow(v * 1e-3);
    } else {
        *prefix = UNIT_PREFIX_MEGA;
        *shown = Narrow(v * 1e-6);
    }
}

void RangeMassConc(double x, float clamped, float half, float* shown, std::uint8_t* prefix) {
    // A value below 1 in the stored unit is multiplied by 1000 under the micro prefix, so 0.25
    // shows as 250. From 1 less the margin upward, it shows unscaled under milli.
    if (x + Scaled(half, 1e-3) < 1.0) {
        *prefix = UNIT_PREFIX_MICRO;
        *shown = Narrow(x * 1000.0);
    } else {
        *prefix = UNIT_PREFIX_MILLI;
        *shown = clamped;
    }
}

void RangePpm(double x, float clamped, float half, float* shown, std::uint8_t* prefix) {
    // A value below 1e-12 shows as 0 ppm instead of a tiny ppt figure. Otherwise 0.0005 shows as
    // 500 ppt and 0.5 as 500 ppb.
    if (x > -1e-12 && x < 1e-12) {
        *prefix = UNIT_PREFIX_PPM;
        *shown = 0.0f;
    } else if (x + Scaled(half, 1e-6) < 1e-3) {
        *prefix = UNIT_PREFIX_PPT;
        *shown = Narrow(x * 1e6);
    } else if (x + Scaled(half, 1e-3) < 1.0) {
        *prefix = UNIT_PREFIX_PPB;
        *shown = Narrow(x * 1e3);
    } else {
        *prefix = UNIT_PREFIX_PPM;
        *shown = clamped;
    }
}

void RangeTds(double x, float clamped, float half, float* shown, std::uint8_t* prefix) {
    // A value near zero shows as 0 ppb. Below 1 it is scaled to ppb, below 1000 it shows as ppm by
    // a float test, and above that as ppk, so 2500 shows as 2.5.
    if (x > -1e-12 && x < 1e-12) {
        *prefix = UNIT_PREFIX_PPB;
        *shown = 0.0f;
    } else if (x + Scaled(half, 1e-3) < 1.0) {
        *prefix = UNIT_PREFIX_PPB;
        *shown = Narrow(x * 1e3);
    } else if (clamped + half < 1000.0f) {  // single precision
        *prefix = UNIT_PREFIX_PPM;
        *shown = clamped;
    } else {
        *prefix = UNIT_PREFIX_PPK;
        *shown = Narrow(x * 1e-3);
    }
}

// Tests |value| but scales the signed value, so -0.25 V shows as -250 mV, while -0.99996 V plus
// the margin reaches 1 and stays in V.
void RangeVoltage(float value, float half, float* shown, std::uint8_t* prefix) {
    const double a = std::fabs(value);
    if (a + Scaled(half, 1e-3) < 1.0) {
        *prefix = UNIT_PREFIX_MILLI;
        *shown = Narrow(static_cast<double>(value) * 1000.0);
    } else {
        *prefix = UNIT_PREFIX_NONE;
        *shown = value;
    }
}

// The value is in nA, and the float sum of margin and magnitude picks the prefix. For example,
// 1500 shows as 1.5 µ with its sign kept.
void RangeCurrent(float value, float margin, float* shown, std::uint8_t* prefix) {
    if (margin + std::fabs(value) < 1000.0f) {  // single precision
        *prefix = UNIT_PREFIX_NANO;
        *shown = value;
    } else {
        *prefix = UNIT_PREFIX_MICRO;
        *shown = Narrow(static_cast<double>(value) * 0.001);
    }
}

// A line with a fixed range setting: the stored value in the chosen prefix. Settings beyond the
// prefix table scale by 1.
float FixedScale(Rule rule, float value, std::uint32_t range) {
    // MassConc and SensorCurrent multiply by the scale in float, then apply 0.001 or 1e-9 in
    // double. Combined ignores the setting and returns the stored value.
    const float scale = range < UNIT_PREFIX_COUNT ? PrefixFactorTable[range].scale : 1.0f;
    switch (rule) {
        case Rule::Combined:
            return value;
        case Rule::MassConc:
            return Narrow(static_cast<double>(value * scale) * 0.001);
        case Rule::SensorCurrent:
            return Narrow(static_cast<double>(value * scale) * 1e-9);
        default:
            return value * scale;
    }
}

// The range check and the decimals that keep at most four places before the point.
std::uint8_t LineDecimals(DisplayLine& line, UnitCode unit, std::uint8_t decimals) {
    // Row 0 of RangeLimitTable decides over and under range, and rows 1 up to decimals then decide
    // how many places fit.
    const float shown = line.display_value;
    const float margin = RangeLimitTable[0].margin;
    if (shown + margin >= RangeLimitTable[0].upper) {
        // Pressure, unit 56, may pass row 0's upper limit up to kHighPressure. It then gets 0
        // decimals and its status is left alone.
        if (unit == kUnitPressure && shown + margin < kHighPressure) {
            return 0;
        }
        line.status = FMT_STATUS_OVER;
        return 0;
    }
    // An under-range line also gets 0 decimals.
    if (shown - margin < RangeLimitTable[0].lower) {
        line.status = FMT_STATUS_UNDER;
        return 0;
    }
    std::uint8_t places = decimals;
    // Starting from the requested decimals, one place is dropped while the value plus or minus
    // that row's margin lies outside that row's limits. Reaching 0 stops the loop whatever the
    // value.
    while (places > 0 && (shown + RangeLimitTable[places].margin > RangeLimitTable[places].upper ||
                          shown - RangeLimitTable[places].margin < RangeLimitTable[places].lower)) {
        --places;
    }
    return places;
}

}  // namespace
