// Number texts of the front end: the scaled values of the analog input and the sensor pages'
// editors ("1.5K" is 1500, "2M" is 2000000), their two-decimal form, the spin step, and the
// two-decimal form of the output currents. Independent of the locale. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The value of a text: the longest leading decimal number (white space skipped; sign, digits,
// decimal point, exponent) as a float, times 1000 when the text's last character is 'K' and times
// 1000000 when it is 'M' (lower case and other units leave it as it is). An empty text or one
// without a leading decimal number gives 0; so do "inf", "nan" and hexadecimal texts (only their
// leading "0" counts). A number beyond the float range gives +/-infinity, one below it 0.
float SimParseScaledValue(std::string_view text);

// "%.2f" of v below 1000 in magnitude, of v / 1000 with "K" below 1000000, else of v / 1000 / 1000
// with "M" (divisions in float): 1500 "1.50K", -2500 "-2.50K", 2500000 "2.50M".
std::string SimFormatScaledValue(float value);

// The spin step for a value, chosen from the value before stepping: 0.01 below 1000, 10 below
// 1000000, else 10000. The value itself is compared, not its magnitude: every negative value
// steps by 0.01 ("-5000" up gives "-5.00K").
float SimSpinStep(float value);

// Eight lower-case hexadecimal digits with leading zeros ("%08x"): 0x1A2B "00001a2b".
std::string SimFormatHex32(std::uint32_t value);

// "%.2f" of v, rounded from the float's exact value (ties to even, as printf): 12.345f "12.35".
std::string SimFormatFixed2(float value);
