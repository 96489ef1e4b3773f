/*
 * Parses and formats the front end's number texts without touching the locale. A hand-written
 * scanner finds where the leading decimal number ends, and from_chars converts only that span.
 * When from_chars reports the number out of range, the scanner's tracked decimal magnitude decides
 * between infinity and zero. Formatting scales by K or M first, then goes through to_chars in
 * fixed notation with two decimals.
 */
#include "sim_number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The leading decimal number of text: 0 when there is none.
float LeadingNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t start = at;  // from_chars takes no '+'; the sign is applied below
    std::size_t digits = 0;
    // Position of the first significant digit relative to the decimal point, for out-of-range
    // numbers: positive when the number is at least 1.
    long magnitude = 0;
    bool seen_point = false;
    bool seen_significant = false;
    while (at < text.size() && (IsDigit(text[at]) || (text[at] == '.' && !seen_point))) {
        if (text[at] == '.') {
            seen_point = true;
        } else {
            ++digits;
            if (text[at] != '0') {
                seen_significant = true;
            }
            if (!seen_point && seen_significant) {
                ++magnitude;
            } else if (seen_point && !seen_significant) {
                --magnitude;
            }
        }
        ++at;
    }
    if (digits == 0) {
        return 0.0f;
    }
    // An exponent counts only with at least one digit.
    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exp_at = at + 1;
        bool exp_negative = false;
        if (exp_at < text.size() && (text[exp_at] == '+' || text[exp_at] == '-')) {
            exp_negative = text[exp_at] == '-';
            ++exp_at;
        }
        if (exp_at < text.size() && IsDigit(text[exp_at])) {
            while (exp_at < text.size() && IsDigit(text[exp_at])) {
                // Capping the accumulation keeps the long from overflowing on very long exponents.
                // An exponent this large already settles the range question on its own.
                if (exponent < 100000) {
                    exponent = exponent * 10 + (text[exp_at] - '0');
                }
                ++exp_at;
            }
            if (exp_negative) {
                exponent = -exponent;
            }
            // The exponent part is consumed only when digits follow it. So "1e" and "1e+" convert
            // just "1".
            at = exp_at;
        }
    }
    float value = 0.0f;
    const auto [end, error] =
        std::from_chars(text.data() + start, text.data() + at, value, std::chars_format::general);
    (void)end;
    // The out-of-range result leaves value untouched, so the sign of magnitude plus exponent alone
    // chooses infinity or 0.
    if (error == std::errc::result_out_of_range) {
        value = seen_significant && magnitude + exponent > 0
                    ? std::numeric_limits<float>::infinity()
                    : 0.0f;
    } else if (error != std::errc{}) {
        value = 0.0f;
    }
    return negative ? -value : value;
}

}  // namespace

float SimParseScaledValue(std::string_view text) {
    if (text.empty()) {
        return 0.0f;
    }
    float value = LeadingNumber(text);
    // The suffix is tested on the whole text's last character, not the one after the number. So
    // "1.5 K" is 1500, and "K" alone is 0.
    if (text.back() == 'K') {
        value *= 1000.0f;
    } else if (text.back() == 'M') {
        value *= 1000000.0f;
    }
    return value;
}

std::string SimFormatFixed2(float value) {
    std::array<char, 64> buffer{};
    // 64 bytes hold the widest finite float in fixed form: 39 integer digits, sign, point and two
    // decimals.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, 2);
    if (error != std::errc{}) {
        return {};
    }
    return std::string(buffer.data(), end);
}

std::string SimFormatScaledValue(float value) {
    const float magnitude = std::fabs(value);
    if (magnitude < 1000.0f) {
        return SimFormatFixed2(value);
    }
    if (magnitude < 1000000.0f) {
        // Rounding happens after the division, so 999999 gives 999.999 and then "1000.00K".
        return SimFormatFixed2(value / 1000.0f) + "K";
    }
    return SimFormatFixed2(value / 1000.0f / 1000.0f) + "M";
}

float SimSpinStep(float value) {
    if (value < 1000.0f) {
        return 0.01f;
    }
    if (value < 1000000.0f) {
        return 10.0f;
    }
    return 10000.0f;
}

std::string SimFormatHex32(std::uint32_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text(8, '0');
    // The post-decrement walks positions 7 down to 0, writing the lowest nibble last-first and
    // shifting value by 4 each pass. Extra high bits cannot appear, since exactly eight nibbles
    // are written.
    for (std::size_t at = text.size(); at-- > 0; value >>= 4) {
        text[at] = kDigits[value & 0xFu];
    }
    return text;
}
