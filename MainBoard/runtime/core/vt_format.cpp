/*
 * Implements the formatters declared in vt_format.h on top of vantor::BoundedText. Each public
 * function builds its text in the caller's buffer through one BoundedText, and its Finish turns
 * any overflow into an empty text and 0. For fixed point, the rounded magnitude is scaled below 10
 * and NextDigit peels off one digit at a time. Exponent form rounds, hands the magnitude and
 * exponent to vantor::NormaliseToOneDecade, and then peels digits the same way. The general format
 * chooses between the two, builds its text in a local 32-byte buffer and copies it to the caller's
 * write position only when it fits.
 */
#include "vt_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "vt_format_private.h"
#include "vt_math.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kGeneralFormatSize = 32;  // the general format is built in 32 bytes

// Plain serves VT_FORMAT_DoubleToEFormat and Signed serves FormatDoubleSignedExponent. The style
// changes both the minimum size check and how the exponent is written.
enum class ExponentStyle {
    Plain,   // E5, E-12
    Signed,  // E+05, E-12; E+005 with more than 9 decimals
};

bool PutNonFinite(vantor::BoundedText& out, double value);
void PutSigned(vantor::BoundedText& out, std::int32_t value);
double RoundingHalf(std::int32_t decimals);
char NextDigit(double& scaled);
std::size_t FormatExponent(char* buffer, std::int32_t decimals, double value, std::size_t size,
                           ExponentStyle style);
std::size_t FormatGeneral(char* text, double value, std::int32_t digits);
void RemoveTrailingZeros(char* text, std::size_t length);

}  // namespace

std::size_t VT_FORMAT_Long(char* buffer, std::int32_t value, std::size_t size) {
    vantor::BoundedText out(buffer, size);
    PutSigned(out, value);
    return out.Finish();
}

std::size_t VT_FORMAT_ULong(char* buffer, std::uint32_t value, std::size_t size) {
    vantor::BoundedText out(buffer, size);
    vantor::PutDecimal(out, value);
    return out.Finish();
}

std::size_t VT_FORMAT_Hex(char* buffer, std::uint32_t value, std::size_t size, std::uint32_t digits,
                          bool prefix) {
    vantor::BoundedText out(buffer, size);
    // A uint32 has only 8 nibbles, so 0 becomes 1 and 12 becomes 8; this also keeps each shift
    // below 32.
    digits = std::clamp<std::uint32_t>(digits, 1, 8);
    if (prefix) {
        out.Put("0x");
    }
    // Digits are written from the highest requested nibble down: 0x1A2B with 4 digits uses shifts
    // 12, 8, 4 and 0 and gives "1A2B".
    for (std::uint32_t i = digits; i > 0; --i) {
        out.Put(kHexDigits[(value >> (4 * (i - 1))) & 0xFu]);
    }
    return out.Finish();
}

std::size_t VT_FORMAT_Double(char* buffer, std::int32_t decimals, double value, std::size_t size) {
    vantor::BoundedText out(buffer, size);
    if (PutNonFinite(out, value)) {
        return out.Finish();
    }
    // The sign is noted before fabs but written only at the end with PutFront, because only then
    // is it known whether any written digit is non-zero.
    const bool negative = value < 0.0;
    double scaled = std::fabs(value);
    decimals = std::max(decimals, 0);
    // Rounding is added before the integer digits are counted, so a carry is counted too: 9.96
    // with 1 decimal becomes 10.01, which gives 2 integer digits and "10.0".
    scaled += RoundingHalf(decimals);
    int integer_digits = 1;
    // 123.4 is scaled to 1.234 with integer_digits 3, leaving scaled in [0, 10) as NextDigit
    // requires.
    while (scaled >= 10.0) {
        scaled *= 0.1;
        ++integer_digits;
    }
    bool any_nonzero = false;
    for (int position = integer_digits; position > 0; --position) {
        const char digit = NextDigit(scaled);
        // Leading zero digits are skipped, but position 1 always writes, so a zero integer part
        // still gives "0" as in "0.5".
        if (digit != 0 || any_nonzero || position == 1) {
            out.Put(static_cast<char>('0' + digit));
            any_nonzero = any_nonzero || digit != 0;
        }
    }
    if (decimals > 0) {
        out.Put('.');
    }
    // Stops once the text has overflowed, so a huge decimals count does not keep looping after the
    // result is already empty.
    for (std::int32_t i = 0; i < decimals && !out.Overflowed(); ++i) {
        const char digit = NextDigit(scaled);
        out.Put(static_cast<char>('0' + digit));
        any_nonzero = any_nonzero || digit != 0;
    }
    // -0.004 with 2 decimals writes only zeros, so no sign is added. PutFront shifts the text
    // right by one place and overflows when the buffer is full.
    if (negative && any_nonzero) {
        out.PutFront('-');
    }
    return out.Finish();
}

std::size_t VT_FORMAT_DoubleToEFormat(char* buffer, std::int32_t decimals, double value,
                                      std::size_t size) {
    return FormatExponent(buffer, decimals, value, size, ExponentStyle::Plain);
}

std::size_t VT_FORMAT_DoubleToGFormatQTRF(char** destination, double value, std::int32_t digits,
                                          std::size_t size) {
    if (destination == nullptr || *destination == nullptr || size == 0) {
        return 0;
    }
    // Built locally first so that the caller's buffer is changed only after the length is known.
    char text[kGeneralFormatSize];
    const std::size_t length = FormatGeneral(text, value, digits);
    // The terminator needs room too: "1.5" needs a size of 4. When it does not fit, the write
    // position is not advanced.
    if (length + 1 > size) {
        (*destination)[0] = '\0';
        return 0;
    }
    std::memcpy(*destination, text, length + 1);
    *destination += length;
    return length;
}

std::size_t VT_FORMAT_MacAddress(char* buffer, const std::uint8_t* address, std::size_t size) {
    vantor::BoundedText out(buffer, size);
    // A null address marks overflow, so Finish writes an empty text (when size is above 0) and
    // returns 0.
    if (address == nullptr) {
        out.MarkOverflowed();
        return out.Finish();
    }
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            out.Put(':');
        }
        // High nibble first, then low: byte 0x0A gives "0A".
        out.Put(kHexDigits[address[i] >> 4]);
        out.Put(kHexDigits[address[i] & 0xFu]);
    }
    return out.Finish();
}

std::size_t VT_FORMAT_IpAddress(char* buffer, const std::uint32_t* address, bool zero_padding,
                                std::size_t size) {
    vantor::BoundedText out(buffer, size);
    if (address == nullptr) {
        out.MarkOverflowed();
        return out.Finish();
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) {
            out.Put('.');
        }
        vantor::PutDecimal(out, (*address >> shift) & 0xFFu, zero_padding ? 3 : 1);
    }
    return out.Finish();
}

namespace vantor {

std::size_t FormatDoubleSignedExponent(char* buffer, std::int32_t decimals, double value,
                                       std::size_t size) {
    return FormatExponent(buffer, decimals, value, size, ExponentStyle::Signed);
}

}  // namespace vantor

namespace {

// Writes the text of a non-finite value; returns false (writing nothing) for a finite one.
bool PutNonFinite(vantor::BoundedText& out, double value) {
    if (std::isfinite(value)) {
        return false;
    }
    // signbit is used instead of value < 0 because a NaN compares false, and this keeps the sign
    // of -NaN and -INF.
    if (std::signbit(value)) {
        out.Put('-');
    }
    out.Put(std::isnan(value) ? "NaN" : "INF");
    return true;
}

void PutSigned(vantor::BoundedText& out, std::int32_t value) {
    if (value < 0) {
        out.Put('-');
    }
    // The magnitude of -2147483648 only fits unsigned.
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    vantor::PutDecimal(out, magnitude);
}

// 0.5 * 10^-decimals by repeated multiplication, as the firmware builds it: 1e-8 while eight or
// more factors remain, then 0.1. Stops once the product has underflowed to 0.
double RoundingHalf(std::int32_t decimals) {
    double half = 0.5;
    // With a check on half != 0, a decimals count near INT32_MAX ends after a few dozen
    // multiplications instead of hundreds of millions. 2 decimals gives 0.5 * 0.1 * 0.1 = 0.005.
    for (; decimals >= 8 && half != 0.0; decimals -= 8) {
        half *= 1e-8;
    }
    for (; decimals > 0 && half != 0.0; --decimals) {
        half *= 0.1;
    }
    return half;
}

// scaled is in [0, 10): takes its integer part as the digit and moves the next digit up.
char NextDigit(double& scaled) {
    // Truncation gives 0..9 when scaled is in [0, 10): 3.7 gives digit 3 and leaves scaled at
    // about 7.0, with the double's rounding error.
    const auto digit = static_cast<char>(scaled);
    scaled = (scaled - digit) * 10.0;
    return digit;
}

std::size_t FormatExponent(char* buffer, std::int32_t decimals, double value, std::size_t size,
                           ExponentStyle style) {
    vantor::BoundedText out(buffer, size);
    decimals = std::max(decimals, 0);
    // The width is "E+05" (4) or "E+005" (5), matching the 2 or 3 exponent digits written below
    // when decimals is above 9.
    const std::size_t exponent_width = decimals > 9 ? 5 : 4;
    // For Signed: decimals plus the exponent width plus 2 for the leading digit and the point,
    // with the sign not counted. 9 decimals needs 15. The check comes before the non-finite case,
    // so a too-small size gives an empty text even for NaN.
    const std::size_t minimum_size =
        style == ExponentStyle::Plain ? 4 : static_cast<std::size_t>(decimals) + exponent_width + 2;
    if (size < minimum_size) {
        out.MarkOverflowed();
        return out.Finish();
    }
    if (PutNonFinite(out, value)) {
        return out.Finish();
    }
    if (value < 0.0) {
        out.Put('-');
    }
    double scaled = std::fabs(value);
    std::int32_t exponent = 0;
    // Zero skips rounding and normalising and keeps exponent 0, giving for example "0.00E0".
    if (scaled != 0.0) {
        // 64 bits: a huge decimal count must not overflow the rounding position.
        const std::int64_t position = std::int64_t{VT_MATH_ilog10(scaled)} - decimals;
        // half is 0.5 * 10^(ilog10(scaled) - decimals). The exponent is clamped at INT32_MIN so
        // the cast to int32 cannot overflow.
        const double half = 0.5 * VT_MATH_ipow10(static_cast<std::int32_t>(std::max<std::int64_t>(
                                      position, std::numeric_limits<std::int32_t>::min())));
        if (std::isfinite(scaled + half)) {
            scaled += half;
        } else {
            // Rounding up the largest doubles overflows; round one decade lower instead.
            scaled = scaled * 0.1 + half * 0.1;
            // The exponent starts at 1 to count the division by ten already applied.
            exponent = 1;
        }
        vantor::NormaliseToOneDecade(scaled, exponent);
    }
    out.Put(static_cast<char>('0' + NextDigit(scaled)));
    if (decimals > 0) {
        out.Put('.');
    }
    for (std::int32_t i = 0; i < decimals && !out.Overflowed(); ++i) {
        out.Put(static_cast<char>('0' + NextDigit(scaled)));
    }
    out.Put('E');
    // Plain writes the exponent through PutSigned ("E3", "E-12"). Signed always writes a sign and
    // pads: exponent 3 with 2 decimals gives "E+03".
    if (style == ExponentStyle::Plain) {
        PutSigned(out, exponent);
    } else {
        out.Put(exponent < 0 ? '-' : '+');
        const auto magnitude = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
        vantor::PutDecimal(out, magnitude, decimals > 9 ? 3 : 2);
    }
    return out.Finish();
}

// Writes the general format of value into text (kGeneralFormatSize bytes); returns its length.
std::size_t FormatGeneral(char* text, double value, std::int32_t digits) {
    const double magnitude = std::fabs(value);
    const double small_limit = digits > 9 ? 9.999999999995e-5 : 9.9995e-5;
    // Zero is never sent to exponent form. 2e6 always is, and 0.5 goes to fixed point.
    if (value != 0.0 && (magnitude >= 1e6 || magnitude < small_limit)) {
        if (digits > 9) {
            // At most 1 + 1 + 17 + 5 characters plus a sign, which is 25, within the 32 bytes.
            return vantor::FormatDoubleSignedExponent(text, 17, value, kGeneralFormatSize);
        }
        // Single precision shows what a float field holds. A value beyond the float range would
        // become infinity or 0 there (the conversion of a too-large value is even undefined), so
        // such values are written from the double.
        double shown = value;
        if (magnitude <= std::numeric_limits<float>::max() && static_cast<float>(value) != 0.0F) {
            shown = static_cast<float>(value);
        }
        return vantor::FormatDoubleSignedExponent(text, 9, shown, kGeneralFormatSize);
    }
    // A magnitude below 1 counts as decade 0, so it gets digits - 1 decimals. Taking the decade of
    // 123.456 as 2 with digits 6 gives 3 decimals and "123.456".
    const std::int32_t exponent = std::max(VT_MATH_ilog10(magnitude), 0);
    // The count is at least 1, so a point is always written: 1e5 with digits 6 gives "100000.0".
    // The 64-bit arithmetic keeps extreme digits values from overflowing.
    const std::int64_t decimals = std::max<std::int64_t>(std::int64_t{digits} - 1 - exponent, 1);
    // More decimals than the 32 bytes hold give an empty text either way.
    const auto bounded =
        static_cast<std::int32_t>(std::min<std::int64_t>(decimals, kGeneralFormatSize));
    // A text that does not fit comes back empty with length 0. Trimming then finds no point, and
    // strlen gives 0.
    const std::size_t length = VT_FORMAT_Double(text, bounded, value, kGeneralFormatSize);
    RemoveTrailingZeros(text, length);
    // RemoveTrailingZeros shortens the text in place without returning its new length, so strlen
    // measures it again.
    return std::strlen(text);
}

// Removes trailing zeros after a decimal point but keeps the digit right after it.
void RemoveTrailingZeros(char* text, std::size_t length) {
    const char* point = std::strchr(text, '.');
    if (point == nullptr) {
        return;
    }
    // keep is the point's index plus 2, covering the point and one digit: "2.000" keeps 3
    // characters, "2.0", and "1.500" becomes "1.5".
    const auto keep = static_cast<std::size_t>(point - text) + 2;
    while (length > keep && text[length - 1] == '0') {
        text[--length] = '\0';
    }
}

}  // namespace
