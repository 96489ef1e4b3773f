// Number formatting of the runtime library: integers, hexadecimal values, doubles in fixed,
// exponent and general form, MAC and IPv4 addresses. The firmware's own algorithms are used (no C
// formatted I/O, no locale), so the texts are the same on every target.
//
// Common rules: the buffer belongs to the caller and `size` is its size in bytes, terminator
// included; nothing is written past it. Each function returns the length of the text written
// (without the terminator), or 0 with an empty text when the text and its terminator do not fit.
// A size of 0 or a null buffer writes nothing and returns 0. Non-finite doubles are written as
// "NaN", "-NaN", "INF" and "-INF". Pure functions: any thread or context.
#pragma once

#include <cstddef>
#include <cstdint>

// Signed decimal: "-" for negatives, no leading zeros ("0" for 0). Up to 11 characters
// ("-2147483648"), so 12 bytes always suffice.
std::size_t VT_FORMAT_Long(char* buffer, std::int32_t value, std::size_t size);

// Unsigned decimal without leading zeros; up to 10 characters.
std::size_t VT_FORMAT_ULong(char* buffer, std::uint32_t value, std::size_t size);

// The lowest `digits` hexadecimal digits of value, upper case, after "0x" when prefix is set.
// digits 0 counts as 1 and above 8 as 8 (0x1A2B with 2 digits gives "0x2B", with 0 "0xB").
std::size_t VT_FORMAT_Hex(char* buffer, std::uint32_t value, std::size_t size, std::uint32_t digits,
                          bool prefix);

// Fixed point with `decimals` decimals (below 0 counts as 0; 0 writes no decimal point), rounded
// by adding 0.5 * 10^-decimals to the magnitude: 12.5 with 0 decimals gives "13", but 2.25 with 1
// decimal gives "2.2" because 2.25 + 0.05 is just below 2.3 in double. The digits come from
// repeated scaling by 0.1 and 10, so long texts show the double's rounding in their last digits.
// A negative value whose written digits are all 0 loses its sign (-0.004 with 2 decimals gives
// "0.00").
std::size_t VT_FORMAT_Double(char* buffer, std::int32_t decimals, double value, std::size_t size);

// Exponent form: one digit, a decimal point and `decimals` decimals (below 0 counts as 0; 0 writes
// no decimal point), "E" and the decimal exponent as a plain integer ("1.50E3", "2.0E-12", "5E0").
// Sizes below 4 always give an empty text and 0.
std::size_t VT_FORMAT_DoubleToEFormat(char* buffer, std::int32_t decimals, double value,
                                      std::size_t size);

// General format with `digits` significant digits, for the text form of typed values. A non-zero
// value with magnitude at or above 1e6, or below 9.999999999995e-5 (digits above 9) or 9.9995e-5
// (digits up to 9), is written in signed exponent form: with digits above 9 as
// FormatDoubleSignedExponent with 17 decimals, else with 9 decimals from the value rounded to
// single precision (a value outside the single-precision range is written from the double).
// Otherwise fixed point with max(1, digits - 1 - e) decimals, e being the decimal exponent of the
// value when not negative, else 0, and trailing zeros removed except the one right after the
// decimal point (1.500 gives "1.5", 2.000 gives "2.0"). The text has at most 31 characters; a
// longer one is empty.
// *destination is the caller's write position in a buffer with `size` bytes left. On success the
// text is written there and *destination is advanced to its terminator, so calls append; when it
// does not fit an empty text is written and *destination stays. Returns the length written.
std::size_t VT_FORMAT_DoubleToGFormatQTRF(char** destination, double value, std::int32_t digits,
                                          std::size_t size);

// Six pairs of upper-case hexadecimal digits separated by ":" (17 characters, so 18 bytes).
// A null address gives an empty text and 0.
std::size_t VT_FORMAT_MacAddress(char* buffer, const std::uint8_t* address, std::size_t size);

// The four bytes of *address, highest first, as decimal numbers separated by "."; with
// zero_padding each number has three digits ("010.000.000.001"). At most 15 characters, so 16
// bytes. A null address gives an empty text and 0.
std::size_t VT_FORMAT_IpAddress(char* buffer, const std::uint32_t* address, bool zero_padding,
                                std::size_t size);

namespace vantor {

// Exponent form with a signed exponent of at least two digits, three when decimals is above 9
// ("1.500E+03", "2.0000000000E-012"); otherwise as VT_FORMAT_DoubleToEFormat. Sizes below
// decimals + exponent width ("E+05" 4, "E+005" 5) + 2 always give an empty text and 0. The
// general format and the typed-value texts use it.
std::size_t FormatDoubleSignedExponent(char* buffer, std::int32_t decimals, double value,
                                       std::size_t size);

}  // namespace vantor
