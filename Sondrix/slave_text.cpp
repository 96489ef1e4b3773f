/*
 * Turns the sensor texts into bytes without depending on the locale. NextSection scans for a
 * header with IsSectionHeader, then CollectHexPairs gathers that section's bytes and leaves the
 * position behind them, so repeated calls walk the sections in order. ReadImage reads image texts
 * through the shared number reader, and WriteImage writes bytes back as hexadecimal text.
 */
#include "slave_text.h"

#include "hex_number.h"

namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kTagAt = 1;
constexpr std::size_t kTagSize = 4;
constexpr std::size_t kCountAt = 6;
constexpr std::size_t kCountDigits = 3;
// Indexed by a nibble value, which gives lower-case digits.
constexpr char kDigits[] = "0123456789abcdef";

// The bounds check means a digit at the very end of the text has no partner and is not treated as
// a pair.
bool IsHex(std::string_view text, std::size_t at) {
    return at < text.size() && HEX_NUMBER_DigitValue(text[at]) >= 0;
}

}  // namespace

std::size_t SLAVE_TEXT_ReadImage(std::string_view text, std::span<std::uint8_t> image) {
    std::size_t count = 0;
    std::size_t pos = 0;
    // Reading stops at the first number that fails, or when the image is full.
    while (count < image.size() && count < text.size() &&
           HEX_NUMBER_Read(text, &pos, &image[count])) {
        ++count;
    }
    return count;
}

std::size_t SLAVE_TEXT_WriteImage(std::span<const std::uint8_t> image, std::span<char> out) {
    std::size_t at = 0;
    for (const std::uint8_t byte : image) {
        // A byte is written only whole: with 7 characters of room and 3 bytes, two triples are
        // written and 6 is returned.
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
    // Because pos + 10 must fit in the text, the checks at pos + 5 and pos + 9 stay in range.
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
        // Counting stops at the first non-digit: "12x" gives 12, "abc" gives 0, and at most 999
        // fits easily in 16 bits.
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
            // Bytes beyond out are counted and read past but not stored, so the position still
            // ends behind the whole section.
            if (collected < out.size()) {
                out[collected] = static_cast<std::uint8_t>(HEX_NUMBER_DigitValue(text[at]) << 4 |
                                                           HEX_NUMBER_DigitValue(text[at + 1]));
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
        // A section's bytes start right after its 10-character header; when its count is higher
        // than the pairs that follow, collecting goes on into the text after it.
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
