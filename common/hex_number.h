// The one reader of hexadecimal numbers in the sensor image texts, shared by the front end and the
// sensor board, independent of the locale. A number follows the base-16 string-to-integer rules:
// leading white space (blank, tab, line feed, vertical tab, form feed, carriage return), an
// optional sign, an optional 0x or 0X, hexadecimal digits of either case. Byte i of an image is
// the low 8 bits of its i-th number. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads one number at text[*pos]. True with *pos behind it and its low 8 bits in *byte; false
// (both unchanged) when no number starts there. A number beyond the range of a 32-bit signed
// integer gives the limit it passed (0x7FFFFFFF or -0x80000000).
bool HEX_NUMBER_Read(std::string_view text, std::size_t* pos, std::uint8_t* byte);

// The value of one hexadecimal digit of either case, or -1 for any other character.
int HEX_NUMBER_DigitValue(char c);
