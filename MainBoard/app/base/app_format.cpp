/*
 * Formats numbers as fixed-point text. APP_FORMAT_FixedDouble runs std::to_chars in fixed form
 * with the requested decimals. APP_FORMAT_FixedFloat formats through it into a local scratch
 * buffer, drops the sign of a negative zero and left-pads with '0' before copying into the
 * caller's text. FMT_FloatClass maps std::fpclassify onto the FMT_FLOAT_* classes.
 */
#include "app_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint8_t kMaxDecimals = 9;
// 64 bytes hold any float with up to 9 decimals: the largest float prints as 39 integer digits,
// plus sign, point, 9 decimals and terminator, 51 bytes in all.
constexpr std::size_t kScratch = 64;

bool IsNegativeZero(const char* text, std::size_t length);

}  // namespace

int FMT_FloatClass(float value) {
    switch (std::fpclassify(value)) {
        case FP_ZERO:
            return FMT_FLOAT_ZERO;
        case FP_INFINITE:
            return FMT_FLOAT_INFINITE;
        case FP_NAN:
            return FMT_FLOAT_NAN;
        default:
            return FMT_FLOAT_NORMAL;
    }
}

std::size_t APP_FORMAT_FixedFloat(std::uint8_t width, std::uint8_t decimals, float value,
                                  char* text, std::size_t text_size) {
    if (text == nullptr || text_size == 0) {
        return 0;
    }
    text[0] = '\0';
    char scratch[kScratch];
    std::size_t length = APP_FORMAT_FixedDouble(value, decimals, scratch, sizeof scratch);
    if (length == 0) {
        return 0;
    }
    const char* digits = scratch;
    // A value that rounds to zero, e.g. -0.001 with 2 decimals giving "-0.00", is written from
    // past its '-'.
    if (IsNegativeZero(scratch, length)) {
        ++digits;
        --length;
    }
    std::size_t total = length;
    if (width != APP_FORMAT_NO_WIDTH) {
        // Width counts only the integer part: width 3, decimals 2 and "5.25" (4 characters) give
        // wanted 6 and the text "005.25".
        const std::size_t wanted = width + (decimals != 0 ? decimals + 1u : 0u);
        total = wanted > length ? wanted : length;
    }
    if (total + 1 > text_size) {
        return 0;
    }
    const std::size_t padding = total - length;
    std::memset(text, '0', padding);
    std::memcpy(text + padding, digits, length);
    text[total] = '\0';
    return total;
}

std::size_t APP_FORMAT_FixedDouble(double value, std::uint8_t decimals, char* text,
                                   std::size_t text_size) {
    if (text == nullptr || text_size == 0) {
        return 0;
    }
    text[0] = '\0';
    if (decimals > kMaxDecimals) {
        return 0;
    }
    // The last byte stays for the terminator.
    const auto [end, error] =
        std::to_chars(text, text + text_size - 1, value, std::chars_format::fixed, decimals);
    // On value_too_large the contents of the range are unspecified, so the text is emptied again.
    if (error != std::errc()) {
        text[0] = '\0';
        return 0;
    }
    *end = '\0';
    return static_cast<std::size_t>(end - text);
}

namespace {

// True for '-' followed only by zeros and points, as "-0.00" or "-0".
bool IsNegativeZero(const char* text, std::size_t length) {
    if (length < 2 || text[0] != '-') {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (text[i] != '0' && text[i] != '.') {
            return false;
        }
    }
    return true;
}

}  // namespace
