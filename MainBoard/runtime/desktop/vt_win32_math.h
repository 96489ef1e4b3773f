// Comparison of doubles by units in the last place (VT_WIN32_MATH_), used by the simulation values
// to decide whether an ADC value has really changed. Pure functions: any thread or context.
#pragma once

// True when a and b lie at most 10 representable doubles apart (10 units in the last place),
// counted across zero: +0.0 and -0.0 are equal, the smallest denormal and its negative are 2
// apart. When either value is infinite or NaN, true only when a == b (so NaN equals nothing,
// itself included, and +infinity only +infinity). Opposite signs far apart are never equal.
bool VT_WIN32_MATH_DoublesAlmostEqual(double a, double b);

// !VT_WIN32_MATH_DoublesAlmostEqual(a, b).
bool VT_WIN32_MATH_DoublesRatherNotEqual(double a, double b);
