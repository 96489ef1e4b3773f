/*
 * Turns floats into display texts and decimal counts, and typed texts back into stored values, as
 * pure functions over the constant tables of fmt_number.h. FMT_ValueText checks a value for NaN,
 * infinity and the max and min that FMT_RangeForDigits yields, and otherwise falls back on
 * GUI_PlaceholderText; both write through WidenText into the caller's UTF-16 buffer. The decimals
 * functions count integer digits, and FMT_DecimalsForRoundedValue prints once and counts again.
 * FMT_ParseScaled reads the number with std::from_chars and applies the unit's and prefix's
 * factor.
 */
#include "fmt_number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint8_t kMaxTextDecimals = 9;
constexpr std::uint8_t kMaxRangeDigits = 9;
constexpr std::uint8_t kMaxDigits = 38;  // 10^38 is the last power of ten below FLT_MAX
// Room for any float with 9 decimals: sign, 39 integer digits, point, 9 decimals, terminator.
constexpr std::size_t kNumberScratch = 64;
// Unit code whose typed numbers are scaled by SensorCurrentFactorTable rather than by
// PrefixFactorTable.
constexpr UnitCode kUnitSensorCurrent = 32;

struct DefaultPrefixRow {
    UnitCode unit;
    std::uint8_t prefix;
};
// Every other code up to 123 shows no prefix.
constexpr DefaultPrefixRow kDefaultPrefixRows[] = {
    {1, UNIT_PREFIX_PPM},   {10, UNIT_PREFIX_PPM},  {11, UNIT_PREFIX_PPM},  {12, UNIT_PREFIX_PPM},
    {29, UNIT_PREFIX_PPM},  {30, UNIT_PREFIX_PPM},  {53, UNIT_PREFIX_PPM},  {66, UNIT_PREFIX_PPM},
    {67, UNIT_PREFIX_PPM},  {24, UNIT_PREFIX_MEGA}, {71, UNIT_PREFIX_MEGA}, {72, UNIT_PREFIX_MEGA},
    {25, UNIT_PREFIX_KILO},
};

// Every code starts as UNIT_PREFIX_NONE and each row then overwrites its own entry, all at compile
// time.
constexpr std::array<std::uint8_t, FMT_DEFAULT_PREFIX_CODES> kDefaultPrefixTable = [] {
    std::array<std::uint8_t, FMT_DEFAULT_PREFIX_CODES> table{};
    table.fill(UNIT_PREFIX_NONE);
    for (const DefaultPrefixRow& row : kDefaultPrefixRows) {
        table[row.unit] = row.prefix;
    }
    return table;
}();

std::size_t WidenText(const char* source, char16_t* text, std::size_t text_size);
bool IsMassConcentration(UnitCode unit);
const char* SkipBlanks(const char* text);

}  // namespace

std::uint8_t FMT_DefaultPrefix(UnitCode unit) {
    return unit < FMT_DEFAULT_PREFIX_CODES ? kDefaultPrefixTable[unit]
                                           : std::uint8_t{UNIT_PREFIX_NONE};
}

std::size_t GUI_PlaceholderText(std::uint32_t status, char16_t* text, std::size_t text_size) {
    // The last row, "invalid", also stands for any status without a row.
    static_assert(std::end(PlaceholderTable)[-1].status == FMT_STATUS_INVALID);
    // Starts on the last row so that an unmatched status keeps the invalid text; a matching row
    // replaces it, e.g. status 7 stays on "-----".
    const PlaceholderRow* row = std::end(PlaceholderTable) - 1;
    for (const PlaceholderRow& candidate : PlaceholderTable) {
        if (candidate.status == status) {
            row = &candidate;
        }
    }
    return WidenText(row->text, text, text_size);
}

void FMT_RangeForDigits(std::uint8_t digits, std::uint8_t decimals, float* max, float* min) {
    if (digits > kMaxRangeDigits) {
        digits = kMaxRangeDigits;
    }
    std::uint32_t power = 1;
    for (std::uint8_t i = 0; i < digits; ++i) {
        power *= 10u;
    }
    // Each tenth is taken in double and stored back to single precision, as the firmware does.
    float a = 1.0f;
    float b = 0.5f;
    float c = 0.01f;
    for (std::uint8_t i = 0; i < decimals; ++i) {
        a = static_cast<float>(static_cast<double>(a) * 0.1);
        b = static_cast<float>(static_cast<double>(b) * 0.1);
        c = static_cast<float>(static_cast<double>(c) * 0.1);
    }
    // The sum is power - 0.51 x 10^-decimals: digits 2 and decimals 1 give 0.949 + 99 = 99.949,
    // which still rounds to 99.9 rather than 100.0.
    const float upper = (1.0f - a + b - c) + static_cast<float>(power - 1u);
    if (max != nullptr) {
        *max = upper;
    }
    if (min != nullptr) {
        *min = -upper;
    }
}

std::size_t FMT_ValueText(char16_t* text, std::size_t text_size, float value, float decimals,
                          float max, float min) {
    const int value_class = FMT_FloatClass(value);
    std::uint32_t status = FMT_STATUS_VALID;
    // The status is settled before any formatting, so NaN, infinities and out-of-range values
    // never reach APP_FORMAT_FixedDouble.
    if (value_class == FMT_FLOAT_NAN) {
        status = FMT_STATUS_INVALID;
    } else if (value_class == FMT_FLOAT_INFINITE) {
        status = value < 0.0f ? FMT_STATUS_UNDER : FMT_STATUS_OVER;
    } else if (value > max) {
        status = FMT_STATUS_OVER;
    } else if (value < min) {
        status = FMT_STATUS_UNDER;
    }
    if (status != FMT_STATUS_VALID) {
        return GUI_PlaceholderText(status, text, text_size);
    }
    std::uint8_t places = 0;
    // The float is truncated: 2.7 gives 2 places, 12 gives 9.
    if (decimals >= 1.0f) {  // NaN and values below 1 keep 0
        places = decimals >= static_cast<float>(kMaxTextDecimals)
                     ? kMaxTextDecimals
                     : static_cast<std::uint8_t>(decimals);
    }
    // Negative zero becomes plain zero so that it prints without a minus sign.
    if (value_class == FMT_FLOAT_ZERO) {
        value = 0.0f;
    }
    char number[kNumberScratch];
    // A failed conversion or a number longer than the caller's buffer shows the over placeholder
    // instead of a cut-off number.
    if (APP_FORMAT_FixedDouble(value, places, number, sizeof number) == 0 ||
        std::strlen(number) + 1 > text_size) {
        return GUI_PlaceholderText(FMT_STATUS_OVER, text, text_size);
    }
    return WidenText(number, text, text_size);
}

std::uint8_t FMT_DecimalsForValue(std::uint8_t max_decimals, std::uint8_t width, float value) {
    if (max_decimals == 0) {
        return 0;
    }
    const float magnitude = std::fabs(value);
    int digits = 0;
    // Counts the powers of ten that |value| reaches: 123.4 passes 1, 10 and 100, so digits is 3.
    for (float power : PowersOfTenTable) {
        if (!(magnitude >= power)) {  // a NaN reaches none
            break;
        }
        ++digits;
    }
    if (digits >= width) {
        return 0;
    }
    // Width minus the integer digits (at least one, for a leading 0) minus the point: width 7 with
    // 123.4 leaves 3, with 0.5 leaves 5.
    const int room = width - (digits > 1 ? digits : 1) - 1;
    if (room <= 0) {
        return 0;
    }
    return static_cast<std::uint8_t>(room < max_decimals ? room : max_decimals);
}

std::uint8_t FMT_DecimalsForSignedValue(std::uint8_t max_decimals, float value) {
    constexpr std::uint8_t kWidth = 7;
    constexpr std::uint8_t kWidthNegative = 6;
    return FMT_DecimalsForValue(max_decimals, value < 0.0f ? kWidthNegative : kWidth, value);
}

std::uint8_t FMT_DecimalsForRoundedValue(float value) {
    constexpr std::uint8_t kMaxDecimals = 4;
    constexpr std::uint8_t kWidth = 6;
    // First guess from the unrounded value: 9.99996 gives 6 - 1 - 1 = 4 decimals.
    const std::uint8_t first = FMT_DecimalsForValue(kMaxDecimals, kWidth, value);
    if (FMT_FloatClass(value) == FMT_FLOAT_ZERO) {
        value = 0.0f;
    }
    char number[kNumberScratch];
    const std::size_t length = APP_FORMAT_FixedDouble(value, first, number, sizeof number);
    double printed = 0.0;
    // Reading back the printed text, here 10.0000, lets the second call count the digit that
    // rounding added, giving 3 decimals.
    std::from_chars(number, number + length, printed);  // "inf" and "nan" read back as such
    return FMT_DecimalsForValue(kMaxDecimals, kWidth, static_cast<float>(printed));
}

std::uint8_t FMT_DecimalsForDigits(std::uint8_t digits, float value) {
    if (digits > kMaxDigits) {
        digits = kMaxDigits;
    }
    if (FMT_FloatClass(value) == FMT_FLOAT_ZERO) {
        value = 0.0f;
    }
    // e = 10^digits and m = 0.052 x 10^-digits, each step in double stored back to single.
    float limit = 1.0f;
    float margin = 0.052f;
    for (std::uint8_t i = 0; i < digits; ++i) {
        limit = static_cast<float>(static_cast<double>(limit) * 10.0);
        margin = static_cast<float>(static_cast<double>(margin) * 0.1);
    }
    const float magnitude = std::fabs(value);
    if (magnitude > limit) {
        return 0;
    }
    const double wide = value;
    // Values this close to zero keep every place, even when negative, because this return comes
    // before the sign check.
    if (wide > -1e-12 && wide < 1e-12) {
        return digits;
    }
    int places = digits;
    if (!(wide > -1e-9 && wide < 1e-9)) {
        // One decimal fewer for each further integer digit the rounded value has.
        float power = 10.0f;
        // With digits 3 and value 12.3, 1.23 plus the margin reaches 1 and drops a place while
        // 0.123 does not, leaving 2 (1 for -12.3); the margin makes 9.9996 lose a place as if
        // already rounded to 10.
        while (static_cast<double>(magnitude) / static_cast<double>(power) +
                   static_cast<double>(margin) >=
               1.0) {
            --places;
            power *= 10.0f;
        }
    }
    if (value < 0.0f && places > 0) {
        --places;
    }
    return static_cast<std::uint8_t>(places);
}

bool FMT_ParseScaled(UnitCode unit, std::uint8_t prefix, const char* text, float* value) {
    if (text == nullptr || value == nullptr) {
        return false;
    }
    *value = 0.0f;
    if (prefix >= UNIT_PREFIX_COUNT) {
        return false;
    }
    // Prefix 6 (nano) maps to index 0 and prefix 1 (mega) to index 5; only unit 32 needs this
    // index in range.
    const int current_index = 6 - prefix;
    if (unit == kUnitSensorCurrent &&
        (current_index < 0 ||
         current_index >= static_cast<int>(std::size(SensorCurrentFactorTable)))) {
        return false;
    }
    const char* start = SkipBlanks(text);
    if (*start == '+') {
        ++start;  // from_chars reads only a minus sign
    }
    double number = 0.0;
    const auto [end, error] = std::from_chars(start, start + std::strlen(start), number);
    if (error != std::errc()) {
        return false;  // no number, or one beyond the double range
    }
    double stored = 0.0;
    if (unit == kUnitSensorCurrent) {
        stored = number * SensorCurrentFactorTable[current_index];
    } else if (IsMassConcentration(unit)) {
        // For these units milli is the stored scale itself, so micro divides by a thousand and
        // other prefixes multiply their factor by a thousand, e.g. kilo gives 1e6.
        if (prefix == UNIT_PREFIX_MICRO) {
            stored = number * 0.001;
        } else if (prefix == UNIT_PREFIX_MILLI) {
            stored = number;
        } else {
            stored = number * PrefixFactorTable[prefix].factor * 1000.0;
        }
    } else {
        stored = number * PrefixFactorTable[prefix].factor;
    }
    *value = static_cast<float>(stored);
    return true;
}

namespace {

std::size_t WidenText(const char* source, char16_t* text, std::size_t text_size) {
    if (text == nullptr || text_size == 0) {
        return 0;
    }
    const std::size_t length = std::strlen(source);
    // A text that does not fit is not cut short: the caller gets an empty string and length 0.
    if (length + 1 > text_size) {
        text[0] = u'\0';
        return 0;
    }
    for (std::size_t i = 0; i < length; ++i) {
        // Each byte is zero-extended into one code unit.
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(source[i]));
    }
    text[length] = u'\0';
    return length;
}

bool IsMassConcentration(UnitCode unit) {
    return unit == 33 || unit == 54 || unit == 63 || unit == 68 || unit == 69;
}

const char* SkipBlanks(const char* text) {
    // Space plus tab, line feed, vertical tab, form feed and carriage return, without consulting
    // the locale.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    return text;
}

}  // namespace
