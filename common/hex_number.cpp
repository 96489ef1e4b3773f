/*
 * Reads one hexadecimal number at *pos, after white space, an optional sign and an optional 0x
 * prefix. It clamps the value to the 32-bit signed range, stores only its low byte and moves the
 * position past the last digit read. DigitValue is the digit test that both the reader and IsHex
 * use.
 */
#include "hex_number.h"

#include <charconv>

namespace {

constexpr std::int64_t kLongMax = 0x7FFFFFFF;
constexpr std::int64_t kLongMinMagnitude = 0x80000000;

// The C locale's white space, as the string-to-integer conversion skips it.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsHex(std::string_view text, std::size_t at) {
    return at < text.size() && HEX_NUMBER_DigitValue(text[at]) >= 0;
}

}  // namespace

bool HEX_NUMBER_Read(std::string_view text, std::size_t* pos, std::uint8_t* byte) {
    std::size_t at = *pos;
    while (at < text.size() && IsSpace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // "0x" counts as a prefix only when a digit follows; else the 0 is the number.
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        IsHex(text, at + 2)) {
        at += 2;
    }
    // A sign or prefix with no digit after it returns false; only the local at has moved, so *pos
    // and *byte keep their values.
    if (!IsHex(text, at)) {
        return false;
    }
    std::uint64_t magnitude = 0;
    const char* first = text.data() + at;
    // from_chars stops at the first non-hex character. On result_out_of_range it leaves magnitude
    // alone but still sets end past every digit, so an overlong number is consumed whole.
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), magnitude, 16);
    const bool overflow = error == std::errc::result_out_of_range;
    std::int64_t value = 0;
    if (negative) {
        // Examples: "-1FF" gives -511, stored as byte 0x01; "100000000" clamps to 0x7FFFFFFF, byte
        // 0xFF; a negative number beyond 0x80000000 clamps to -0x80000000, byte 0x00.
        value = overflow || magnitude > kLongMinMagnitude ? -kLongMinMagnitude
                                                          : -static_cast<std::int64_t>(magnitude);
    } else {
        value = overflow || magnitude > static_cast<std::uint64_t>(kLongMax)
                    ? kLongMax
                    : static_cast<std::int64_t>(magnitude);
    }
    *byte = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) & 0xFFu);
    *pos = static_cast<std::size_t>(end - text.data());
    return true;
}

int HEX_NUMBER_DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
