/*
 * Builds the 256-entry table of the link check at compile time and folds bytes through it. The
 * one-shot check and the page check both go through LinkCrc16Update, so this one loop sets the
 * value of every stored check.
 */
#include "app_crc.h"

#include <array>

namespace {

constexpr std::uint16_t kPolynomial = 0x1021;

// T[i] = i << 8 shifted eight times through the polynomial, most significant bit first.
constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < table.size(); ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            // crc is not masked inside this loop: bits pushed past bit 15 never move back down, so
            // the cast at the store is enough.
            crc = (crc & 0x8000u) != 0 ? (crc << 1) ^ kPolynomial : crc << 1;
        }
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();
// Entry 1 starts as 0x0100; seven shifts bring the bit to 0x8000, and the eighth leaves only the
// polynomial, so a broken table build fails here.
static_assert(kTable[1] == kPolynomial);

}  // namespace

std::uint16_t LinkCrc16(const std::uint8_t* data, std::size_t length) {
    return LinkCrc16Update(LINK_CRC16_START, data, length);
}

std::uint16_t LinkCrc16Update(std::uint16_t crc, const std::uint8_t* data, std::size_t length) {
    if (data == nullptr) {
        return crc;
    }
    for (std::size_t i = 0; i < length; ++i) {
        // The cast drops the bits that the shift by 8 pushed above bit 15.
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTable[crc >> 8] ^ data[i]);
    }
    return crc;
}

std::uint16_t APP_CRC_Crc16(std::span<const std::uint8_t, APP_CRC_PAGE_SIZE> page) {
    return LinkCrc16(page.data(), APP_CRC_PAGE_CHECKED);
}
