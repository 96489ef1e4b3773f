// Number formatting of the display: how many decimals a value gets, how a value is scaled into a
// unit prefix (k, m, µ, ppb ...) chosen automatically or by the user's range setting, when a value
// counts as over or under the displayable range, the placeholder texts shown instead of a number,
// and the way back from a number typed in a shown prefix to the stored unit.
//
// Values are single precision unless a double is named; the arithmetic follows the firmware's
// steps exactly (single or double as noted in the .cpp), so results reproduce to the last bit.
// Number texts never depend on the locale. Texts are UTF-16 buffers of the caller, zero-terminated.
//
// Threads: everything is a pure function of its arguments and any thread may call it, except the
// pressure-unit byte and FMT_AutoRangeLine (a display line), which belong to the application task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_format.h"
#include "ui_codes.h"

struct DisplayLine;

// ---- Unit prefixes --------------------------------------------------------------------------

// UnitPrefix: the shown prefix or unit variant (the values of option list 0). In a range setting
// 0 means automatic and 3 no prefix; 11-15 are the process-pressure units, 11 + pressure unit.
enum UnitPrefix : std::uint8_t {
    UNIT_PREFIX_AUTO = 0,
    UNIT_PREFIX_MEGA = 1,
    UNIT_PREFIX_KILO = 2,
    UNIT_PREFIX_NONE = 3,
    UNIT_PREFIX_MILLI = 4,
    UNIT_PREFIX_MICRO = 5,
    UNIT_PREFIX_NANO = 6,
    UNIT_PREFIX_PPM = 7,
    UNIT_PREFIX_PPB = 8,
    UNIT_PREFIX_PPK = 9,
    UNIT_PREFIX_PPT = 10,
    UNIT_PREFIX_MBAR = 11,
    UNIT_PREFIX_MMHG = 12,
    UNIT_PREFIX_KPA = 13,
    UNIT_PREFIX_HPA = 14,
    UNIT_PREFIX_PSI = 15,
    UNIT_PREFIX_LED_OFF = 16,
    UNIT_PREFIX_INCH = 17,
    UNIT_PREFIX_CM = 18,
    UNIT_PREFIX_MV_PER_PH = 19,
    UNIT_PREFIX_PERCENT = 20,
    UNIT_PREFIX_MV = 21,
    UNIT_PREFIX_PH = 22,
    UNIT_PREFIX_SEC = 23,
    UNIT_PREFIX_MIN = 24,
    UNIT_PREFIX_COUNT = 25,
};

// One prefix: its text; factor, the double that takes a number shown in it to the stored unit
// (keyboard entry); scale, the float that takes a stored value to the shown one (fixed range
// settings; 1 where a prefix does not scale: auto, the pressure units, which are converted by
// PressureDivisorTable, and the unit variants 16-24, whose screens scale themselves).
struct PrefixFactorRow {
    UnitPrefix prefix;
    const char16_t* text;
    double factor;
    float scale;
};
inline constexpr PrefixFactorRow PrefixFactorTable[UNIT_PREFIX_COUNT] = {
    {UNIT_PREFIX_AUTO, u"Auto", 1.0, 1.0f},
    {UNIT_PREFIX_MEGA, u"M", 1e6, 1e-6f},
    {UNIT_PREFIX_KILO, u"k", 1e3, 1e-3f},
    {UNIT_PREFIX_NONE, u"", 1.0, 1.0f},
    {UNIT_PREFIX_MILLI, u"m", 1e-3, 1e3f},
    {UNIT_PREFIX_MICRO, u"\u00B5", 1e-6, 1e6f},
    {UNIT_PREFIX_NANO, u"n", 1e-9, 1e9f},
    {UNIT_PREFIX_PPM, u"ppm", 1.0, 1.0f},
    {UNIT_PREFIX_PPB, u"ppb", 1e-3, 1e3f},
    {UNIT_PREFIX_PPK, u"ppk", 1e3, 1e-3f},
    {UNIT_PREFIX_PPT, u"ppt", 1e-6, 1e6f},
    {UNIT_PREFIX_MBAR, u"mbar", 1.0, 1.0f},
    {UNIT_PREFIX_MMHG, u"mmHg", 1.3333333333333333, 1.0f},
    {UNIT_PREFIX_KPA, u"kPa", 10.0, 1.0f},
    {UNIT_PREFIX_HPA, u"hPa", 1.0, 1.0f},
    {UNIT_PREFIX_PSI, u"psi", 68.946, 1.0f},
    {UNIT_PREFIX_LED_OFF, u"LED Off", 1.0, 1.0f},
    {UNIT_PREFIX_INCH, u"inch", 1.0, 1.0f},
    {UNIT_PREFIX_CM, u"cm", 1.0, 1.0f},
    {UNIT_PREFIX_MV_PER_PH, u"mV/pH", 1.0, 1.0f},
    {UNIT_PREFIX_PERCENT, u"%", 1.0, 1.0f},
    {UNIT_PREFIX_MV, u"mV", 1.0, 1.0f},
    {UNIT_PREFIX_PH, u"pH", 1.0, 1.0f},
    {UNIT_PREFIX_SEC, u"sec", 1.0, 1.0f},
    {UNIT_PREFIX_MIN, u"min", 1.0, 1.0f},
};

// The factor to nA of a number typed for the sensor current (unit code 32), read at index
// 6 - prefix: "n" (6) gives 1, "M" (1) gives 1e15.
inline constexpr double SensorCurrentFactorTable[6] = {1.0, 1e3, 1e6, 1e9, 1e12, 1e15};

// Process pressure: the pressure unit 0-4 (mbar, mmHg, kPa, hPa, psi); a value in mbar divided by
// the divisor is the value in that unit.
inline constexpr std::uint8_t FMT_PRESSURE_UNITS = 5;
inline constexpr float PressureDivisorTable[FMT_PRESSURE_UNITS] = {1.0f, 1.3333334f, 10.0f, 1.0f,
                                                                   68.946f};

// The powers 1, 10, ... 1e10 that count the integer digits of a value.
inline constexpr float PowersOfTenTable[11] = {1.0f, 10.0f, 100.0f, 1e3f, 1e4f, 1e5f,
                                               1e6f, 1e7f,  1e8f,   1e9f, 1e10f};

// Per decimals 0-3: the rounding margin and the bounds a shown value must stay inside, so that at
// most four places stand before the point.
struct RangeLimitRow {
    float margin;
    float upper;
    float lower;
};
inline constexpr std::uint8_t FMT_MAX_LINE_DECIMALS = 3;
inline constexpr RangeLimitRow RangeLimitTable[FMT_MAX_LINE_DECIMALS + 1] = {
    {0.52f, 10000.0f, -10000.0f},
    {0.052f, 1000.0f, -1000.0f},
    {0.0052f, 100.0f, -100.0f},
    {0.00052f, 10.0f, -10.0f},
};

// The prefix shown with a status placeholder while the range setting is automatic (the default
// prefix table by UnitCode 0-123): "ppm" for 1, 10-12, 29, 30, 53, 66, 67; "M" for 24, 71, 72;
// "k" for 25; none (3) for every other code, also above 123.
inline constexpr std::size_t FMT_DEFAULT_PREFIX_CODES = UNIT_CODE_SELECTABLE_LAST + 1;
std::uint8_t FMT_DefaultPrefix(UnitCode unit);

// ---- Placeholders ---------------------------------------------------------------------------

// Status of a measured or computed value.
inline constexpr std::uint8_t FMT_STATUS_VALID = 0;
inline constexpr std::uint8_t FMT_STATUS_OVER = 1;
inline constexpr std::uint8_t FMT_STATUS_UNDER = 2;
inline constexpr std::uint8_t FMT_STATUS_INVALID = 3;

// The texts shown instead of a number, by status; the value fields use the short forms.
struct PlaceholderRow {
    std::uint8_t status;
    const char* text;
    const char* short_text;
};
inline constexpr PlaceholderRow PlaceholderTable[] = {
    {FMT_STATUS_OVER, "*****", "****"},
    {FMT_STATUS_UNDER, "_____", "____"},
    {FMT_STATUS_INVALID, "-----", "----"},
};

// Writes the placeholder of status (1 "*****", 2 "_____", any other value "-----") into text
// (text_size UTF-16 units). Returns the length, 5; 0 with an empty text when text_size is below 6
// (a null text or size 0 writes nothing).
std::size_t GUI_PlaceholderText(std::uint32_t status, char16_t* text, std::size_t text_size);

// ---- Value texts and decimals ---------------------------------------------------------------

// The largest value that digits integer digits show with decimals places, 10^digits - 0.51 x
// 10^-decimals, in *max, and its negative in *min. digits above 9 count as 9. Null outputs are
// skipped.
void FMT_RangeForDigits(std::uint8_t digits, std::uint8_t decimals, float* max, float* min);

// Writes value into text (text_size UTF-16 units): NaN "-----", minus infinity "_____", plus
// infinity or a value above max "*****", a value below min "_____"; otherwise the value (negative
// zero as 0) with decimals places (a float truncated to 0-9; below 0 or NaN counts 0, above 9
// counts 9), rounded as APP_FORMAT_FixedDouble. A number that does not fit the buffer is shown as
// "*****". Returns the length; 0 with an empty text when not even the placeholder fits (a null
// text or size 0 writes nothing).
std::size_t FMT_ValueText(char16_t* text, std::size_t text_size, float value, float decimals,
                          float max, float min);

// Decimals for value in a text of width characters, at most max_decimals: 0 when max_decimals is
// 0 or the integer digits of |value| (0 for a NaN or |value| below 1, at most 11) fill the width;
// else min(max_decimals, width - max(1, digits) - 1), never below 0.
std::uint8_t FMT_DecimalsForValue(std::uint8_t max_decimals, std::uint8_t width, float value);
// As FMT_DecimalsForValue with width 7, or 6 for a negative value (the sign takes a place).
std::uint8_t FMT_DecimalsForSignedValue(std::uint8_t max_decimals, float value);
// FMT_DecimalsForValue(4, 6) of value as it prints: a value that rounds up into one more integer
// digit (9.99996 with 4 decimals prints 10.0000) gets one decimal fewer.
std::uint8_t FMT_DecimalsForRoundedValue(float value);
// Decimals for value when digits places are available (digits above 38 count as 38): 0 above
// 10^digits; digits for values within 1e-12 of 0; else one decimal fewer for every integer digit
// above the first (counted after rounding with a margin of 0.052 x 10^-digits) and one fewer for a
// negative value.
std::uint8_t FMT_DecimalsForDigits(std::uint8_t digits, float value);

// ---- Entry of scaled numbers ----------------------------------------------------------------

// The stored value of the number that text (8-bit, zero-terminated) begins with, typed in prefix
// for unit: sensor current (32) to nA; the mass concentrations 33, 54, 63, 68, 69 (stored in mg/L:
// "µ" 0.001, "m" 1, others factor x 1000); every other unit times the prefix's factor. Leading
// blanks and a sign are read. Returns true with *value set; false with *value 0 when the text does
// not begin with a number (or one beyond the double range) or the prefix has no factor (above 24;
// for unit 32 outside 1-6); false and nothing written for a null argument.
bool FMT_ParseScaled(UnitCode unit, std::uint8_t prefix, const char* text, float* value);

// ---- Automatic ranges -----------------------------------------------------------------------

// The process-pressure unit 0-4 that unit code 56 is shown in (mbar at the start); the channel
// settings set it for the channel being shown. A unit above 4 is refused (false, unchanged).
// Application task.
bool FMT_SetPressureUnit(std::uint8_t unit);
std::uint8_t FMT_GetPressureUnit();

// Scales value of unit into the prefix that shows it best: *shown and *prefix. Negative values of
// the unit families that cannot be negative show as 0; a NaN passes through. Unit codes without a
// rule take prefix 3 and show the value unchanged. Null outputs: nothing is done.
void FMT_AutoRangeUnit(UnitCode unit, float* shown, float value, std::uint8_t* prefix);

// The short variant of the configuration screens: returns the shown value and sets *prefix for
// the units 7, 22, 23, 32, 41, 45, 47, 55, 83, 129, 130, 133, 140, 142, 143; every other unit
// returns 0 and leaves *prefix unchanged (as does a null prefix).
float FMT_AutoRange(UnitCode unit, std::uint8_t* prefix, float value);

// Scales line's value into its display value and returns the decimals to show, at most the
// entry's decimals (a setting above 3 counts as 3). *prefix (the value field's prefix variable)
// receives the shown prefix: the range setting's low byte, or the automatic choice. A display
// value at or beyond +-10000 (with its margin) sets the line's status to 1 or 2 and returns 0;
// process pressure (56) up to 16000 returns 0 and keeps the status. Returns 0 and changes nothing
// for a null argument or a line without entry. Application task.
std::uint8_t FMT_AutoRangeLine(DisplayLine* line, std::uint8_t* prefix);
