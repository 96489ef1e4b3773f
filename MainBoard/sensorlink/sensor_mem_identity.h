// Identity of the memory-page sensors: the identity block on pages 0, 1, 2 and 15, its text
// checks, the serial number of page 29, the installation page, the further pages a sensor of an
// identity needs, and the option bit. Application task (the identity reads also on the front
// end's thread with its image flag set: they only decode).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sensor_id.h"

// The class a failed identity read leaves; no class test accepts it.
inline constexpr std::uint8_t SENSOR_MEM_CLASS_UNREADABLE = 226;

// Decodes identity fields 0-9 of channel into *identity (cleared first) and formats the texts:
// fields 2 and 4 as "%d" (the serial number and order number texts; a number too long for the
// order text keeps its first 9 characters), fields 5 and 6 as "%.1f". Result the AND of the
// decodes (also in identity->valid); 0 with nothing written for a missing identity.
std::uint8_t SENSOR_MEM_ReadIdentity(std::uint8_t channel, SensorMemIdentity* identity);

// Identity read and text checks as read-all, the page lists and the option bit use them: a
// failed read makes the class 226; in the model and serial texts every byte outside 32-126
// becomes a zero. Result 1 when the serial text begins with a printable character (the sensor is
// readable), else 0.
std::uint8_t SENSOR_MEM_ReadCheckedIdentity(std::uint8_t channel, SensorMemIdentity* identity);

// The 40-bit serial number of page 29 as one letter and nine digits ('A' + the digit of 10^9,
// skipping 'I'; then the value modulo 10^9 as "%09llu") into text (text_size bytes, at least 11).
// A value of 0 or all ones writes nothing. Result the decode's result (0 also for a short text).
std::uint8_t SENSOR_MEM_ReadSerialText(std::uint8_t channel, char* text, std::size_t text_size);
// The text of a serial number value as above. Result 1, or 0 with nothing written for 0, a value
// of 40 ones or a text shorter than 11 bytes.
std::uint8_t SENSOR_MEM_FormatSerialNumber(std::uint64_t value, char* text, std::size_t text_size);

// Appends page to the list (count entries used of pages_size) unless it is there already.
// Result 1 when the page is in the list afterwards, 0 when the list is full.
std::uint8_t SENSOR_MEM_AddPage(std::uint8_t* count, std::uint16_t* pages, std::size_t pages_size,
                                std::uint16_t page);

// Installation page 29: fields 0-7 into block {source 2, A, B, 0, C, D (low byte first), E1-E4};
// pages 30, 33 and 34 join the list when A = 1 and B is 1 or 4. Result 1; 0 (block untouched)
// when a field fails, A, B, C and D are all 0, or every field is all ones.
std::uint8_t SENSOR_MEM_ReadInstallPage(std::uint8_t channel, std::uint8_t (&block)[12],
                                        std::uint8_t* count, std::uint16_t* pages,
                                        std::size_t pages_size);

// Further pages of channel's identity: a class-1 sensor (field 8 not 13) of version 8 and above
// needs 17, 18, 20 and 30, of version 7 page 18; class 18 page 22. Result 1 when its identity
// needs pages (they are in the list afterwards, each once), else 0 (unreadable identity, field
// 3 = 3, other classes, lower versions).
std::uint8_t SENSOR_MEM_ListExtraPages(std::uint8_t channel, std::uint8_t* count,
                                       std::uint16_t* pages, std::size_t pages_size);

// Option bit (bit 0 of field 9) of a readable class-1 sensor whose field 3 is not 3 and field 8
// not 13, else 0. Mode 1 returns it; mode 0 only when the model text is "Lumbra"; other modes 0.
std::uint8_t SENSOR_MEM_CheckOptionBit(std::uint8_t channel, std::uint8_t mode);
std::uint8_t SENSOR_MEM_GetOptionBit(std::uint8_t channel);
