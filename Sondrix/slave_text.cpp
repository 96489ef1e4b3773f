#include "slave_text.h"

#include <charconv>

namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kTagAt = 1;
constexpr std::size_t kTagSize = 4;
constexpr std::size_t kCountAt = 6;
constexpr std::size_t kCountDigits = 3;
constexpr std::int64_t kLongMax = 0x7FFFFFFF;
constexpr std::int64_t kLongMinMagnitude = 0x80000000;
constexpr char kDigits[] = "0123456789abcdef";

// The C locale's white space, as the string-to-integer conversion skips it.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexValue(char c) {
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

bool IsHex(std::string_view text, std::size_t at) {
    return at < text.size() && HexValue(text[at]) >= 0;
}

}  // namespace

bool SLAVE_TEXT_ReadHexNumber(std::string_view text, std::size_t* pos, std::uint8_t* byte) {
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
    if (!IsHex(text, at)) {
        return false;
    }
    std::uint64_t magnitude = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), magnitude, 16);
    const bool overflow = error == std::errc::result_out_of_range;
    std::int64_t value = 0;
    if (negative) {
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

std::size_t SLAVE_TEXT_ReadImage(std::string_view text, std::span<std::uint8_t> image) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (count < image.size() && count < text.size() &&
           SLAVE_TEXT_ReadHexNumber(text, &pos, &image[count])) {
        ++count;
    }
    return count;
}

std::size_t SLAVE_TEXT_WriteImage(std::span<const std::uint8_t> image, std::span<char> out) {
    std::size_t at = 0;
    for (const std::uint8_t byte : image) {
        if (out.size() - at < 3) {
            break;
        }
        out[at++] = kDigits[byte >> 4];
        out[at++] = kDigits[byte & 0x0F];
        out[at++] = ' ';
    }
    return at;
}

bool SLAVE_TEXT_IsSectionHeader(std::string_view text, std::size_t pos, std::string_view* tag,
                                std::uint16_t* count) {
    if (pos + kHeaderSize > text.size() || text[pos] != '%' || text[pos + 5] != '%' ||
        text[pos + 9] != '%') {
        return false;
    }
    // The percent signs alone make the header; the count is its leading decimal digits.
    std::uint16_t value = 0;
    for (std::size_t i = 0; i < kCountDigits; ++i) {
        const char c = text[pos + kCountAt + i];
        if (c < '0' || c > '9') {
            break;
        }
        value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
    }
    *tag = text.substr(pos + kTagAt, kTagSize);
    *count = value;
    return true;
}

std::size_t SLAVE_TEXT_CollectHexPairs(std::string_view text, std::size_t* pos, std::size_t want,
                                       std::span<std::uint8_t> out) {
    std::size_t at = *pos;
    std::size_t collected = 0;
    while (collected < want && at < text.size()) {
        if (IsHex(text, at) && IsHex(text, at + 1)) {
            if (collected < out.size()) {
                out[collected] =
                    static_cast<std::uint8_t>(HexValue(text[at]) << 4 | HexValue(text[at + 1]));
            }
            ++collected;
            at += 2;
        } else {
            ++at;
        }
    }
    *pos = at;
    return collected;
}

bool SLAVE_TEXT_NextSection(std::string_view text, std::size_t* pos, SlaveTextSection* section,
                            std::span<std::uint8_t> out) {
    for (std::size_t at = *pos; at < text.size(); ++at) {
        std::string_view tag;
        std::uint16_t count = 0;
        if (!SLAVE_TEXT_IsSectionHeader(text, at, &tag, &count)) {
            continue;
        }
        at += kHeaderSize;
        section->tag = tag;
        section->count = count;
        section->collected = SLAVE_TEXT_CollectHexPairs(text, &at, count, out);
        *pos = at;
        return true;
    }
    *pos = text.size();
    return false;
}
