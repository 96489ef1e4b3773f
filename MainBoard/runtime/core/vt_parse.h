// Number parsing of the runtime library: decimal, hexadecimal and floating-point numbers, MAC and
// IPv4 addresses, read without the C library and independent of the locale.
//
// Common rules: *cursor points into a terminated text owned by the caller. Each function skips
// leading blanks (space, tab), reads its number and on success advances *cursor to the first
// character it did not read, stores the result and returns true. It returns false, leaving both
// *cursor and the result unchanged, when no digit was read, the number is malformed or out of
// range, or an argument is null. Pure functions: any thread or context.
#pragma once

#include <cstdint>

// [+|-] decimal digits within -2147483648..2147483647. "  -42x" gives -42 with the cursor on the
// "x"; "+-1" and "2147483648" fail.
bool VT_PARSE_Long(const char** cursor, std::int32_t* result);

// [+] decimal digits within 0..4294967295.
bool VT_PARSE_ULong(const char** cursor, std::uint32_t* result);

// [+|-] digits [. digits] [e|E [+|-] digits]. Fails on a second ".", a "." in the exponent, a
// second exponent letter, or an exponent letter without exponent digits. The mantissa digits are
// collected as an integer in a double and scaled by the decimal exponent (exponent minus the
// number of decimals) by repeated multiplication with 1e4 or 1e-4, then 10 or 0.1, so results may
// differ from the nearest double in the last bits; too large values give infinity.
bool VT_PARSE_Double(const char** cursor, double* result);

// [0x] hexadecimal digits (either case), at most 8 significant digits (up to 0xFFFFFFFF). The
// prefix takes a lower-case x only.
bool VT_PARSE_Hex(const char** cursor, std::uint32_t* result);

// Six hexadecimal groups (read as VT_PARSE_Hex), each up to FF and with a hexadecimal digit as its
// second character ("0A", not "A"), the first five followed by ":" ("00:1A:2B:3C:4D:5E").
// address receives the six bytes in text order. flags receives 2 when the first byte's lowest bit
// is set (group address), 1 when all six bytes are 0, else 0.
bool VT_PARSE_MacAddress(const char** cursor, std::uint8_t* address, std::uint8_t* flags);

// Dotted IPv4 address "a.b.c.d", each number 0..255 (read as VT_PARSE_ULong), the last not followed
// by ".". The run of digits, dots and blanks before any other character (or before the blank
// after a digit) must hold exactly three dots. result = a << 24 | b << 16 | c << 8 | d.
bool VT_PARSE_IpAddress(const char** cursor, std::uint32_t* result);
