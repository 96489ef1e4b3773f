// The 16-bit check of the board link, shared by the main board and the sensor board: board-link
// frames, the parameter store's pages, digital-sensor command frames and the sensor board's EEPROM
// records. Table form over the polynomial 0x1021, start value 0xFFFF, no final XOR; each byte is
// XORed in after the table step (crc = (crc << 8) ^ T[crc >> 8] ^ b), so the result is not the
// usual CRC-16/CCITT-FALSE and must not be replaced by a library routine. Wherever the check is
// stored it goes high byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::uint16_t LINK_CRC16_START = 0xFFFF;
// A parameter page and the bytes its check covers (the check sits in bytes 254-255).
inline constexpr std::size_t APP_CRC_PAGE_SIZE = 256;
inline constexpr std::size_t APP_CRC_PAGE_CHECKED = 254;

// The check over length bytes of data (missing data counts as no bytes), started at 0xFFFF.
// Pure; any thread. LinkCrc16 of "abc" is 0xD278, of no bytes 0xFFFF.
std::uint16_t LinkCrc16(const std::uint8_t* data, std::size_t length);
// Continues a check: the check of A followed by B is LinkCrc16Update(LinkCrc16(A), B). Pure.
std::uint16_t LinkCrc16Update(std::uint16_t crc, const std::uint8_t* data, std::size_t length);
// The page check of a 256-byte parameter page: LinkCrc16 over its bytes 0-253. Pure; any thread.
std::uint16_t APP_CRC_Crc16(std::span<const std::uint8_t, APP_CRC_PAGE_SIZE> page);
