// Number texts of the settings screens, independent of the locale.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t APP_FORMAT_NO_WIDTH = 255;

// Writes value with decimals places after the point (rounded to nearest, as printf's "%.*f"; a
// result of negative zero prints as zero) into text (text_size bytes, the caller's),
// zero-terminated. With width 255 the text stays as formatted; otherwise it is padded on the left
// with '0' to width characters, plus decimals + 1 when decimals is not 0 (no sign handling: the
// screens pass values that are not negative). Returns the length; 0 with an empty text when it
// does not fit or decimals is above 9 (a null text or text_size 0 writes nothing). Any thread.
std::size_t APP_FORMAT_FixedFloat(std::uint8_t width, std::uint8_t decimals, float value,
                                  char* text, std::size_t text_size);

// The fixed-point core shared by every number text of the firmware: value with decimals (0-9)
// places after the point, rounded to nearest from its exact binary value (a tie goes to the even
// digit, as printf's "%.*f" in the C locale), zero-terminated into text (text_size bytes, the
// caller's). The sign stays as printed: -0.001 with 2 decimals gives "-0.00". Returns the length;
// 0 with an empty text when it does not fit or decimals is above 9 (a null text or text_size 0
// writes nothing). Any thread.
std::size_t APP_FORMAT_FixedDouble(double value, std::uint8_t decimals, char* text,
                                   std::size_t text_size);

// Class of a single-precision value: 1 normal or denormal, 2 zero (either sign), 3 infinite, 4 not
// a number. A value counts as finite when its class is 1 or 2. Any thread.
inline constexpr int FMT_FLOAT_NORMAL = 1;
inline constexpr int FMT_FLOAT_ZERO = 2;
inline constexpr int FMT_FLOAT_INFINITE = 3;
inline constexpr int FMT_FLOAT_NAN = 4;
int FMT_FloatClass(float value);
