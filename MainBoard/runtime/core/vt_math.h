// Integer and rounding maths of the runtime library: integer roots, powers and logarithms, a
// decimal split of doubles, rounding to steps and to 1-2-5 values (scales and ranges), polynomial
// interpolation, least-squares fits and tolerant comparisons.
//
// Every function is pure and may be called from any thread or context. Functions that return a
// double pass non-finite inputs through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

// Integer square root: the largest r with r * r <= n (0..65535).
std::uint32_t VT_MATH_isqrt(std::uint32_t n);

// x to the power k by square-and-multiply over the bits of |k|. A negative k uses 1 / x as the
// base, so x = 0 with a negative k gives infinity. The rounding follows the multiplication order.
// A non-finite x is returned unchanged, whatever k.
double VT_MATH_ipow(double x, std::int32_t k);

// 10 to the power k, built like VT_MATH_ipow from 10 (k >= 0) or 0.1 (k < 0): 10^-3 is the
// product 0.1 * 0.01, which is 0.001 up to the last bit.
double VT_MATH_ipow10(std::int32_t k);

// Binary exponent floor(log2 |x|); INT32_MAX for a non-finite x, INT32_MIN for 0.
std::int32_t VT_MATH_ilog2(double x);

// Decimal exponent floor(log10 |x|) as VT_MATH_frexp10 finds it; INT32_MAX for a non-finite x,
// INT32_MIN for 0.
std::int32_t VT_MATH_ilog10(double x);

// Splits x into x = (negative ? -1 : 1) * mantissa * 10^exponent with 1 <= mantissa < 10; 0 gives
// false, 0, 0. The mantissa is found by scaling with powers of ten and then correcting by factors
// 0.1 and 10, so it may differ from the exact quotient in the last bits. Returns false and writes
// nothing for a non-finite x, else true. A null output is not written.
bool VT_MATH_frexp10(double x, bool* negative, double* mantissa, std::int32_t* exponent);

// value rounded to the nearest multiple of step; halves (and values up to about 1.1e-12 below a
// half) round away from zero. A non-finite quotient value / step (step 0 included) or a quotient
// beyond 2^63 in magnitude returns value unchanged. A result of zero is always +0.
double VT_MATH_Round(double value, double step);

// A power of two near n, at least 2: the power of n's highest set bit, doubled when the next lower
// bit is also set (5 gives 4, 6 and 7 give 8, 12 gives 16; 0, 1 and 2 give 2, 3 gives 4). The
// doubled power of n >= 0xC0000000 does not fit 32 bits; those values give 0x80000000.
std::uint32_t VT_MATH_RoundPow2(std::uint32_t n);

// value rounded to 1, 2 or 5 times a power of ten, sign and decimal exponent kept; for scales and
// ranges. On the decimal mantissa m (VT_MATH_frexp10):
//   RoundStep (nearest): m >= 7.5 gives 10, >= 3.5 gives 5, >= 1.5 gives 2, else 1;
//   RoundUpStep:         m > 5 gives 10, > 2 gives 5, > 1 gives 2, else 1;
//   RoundDownStep:       m >= 5 gives 5, >= 2 gives 2, else 1.
// 0 has the mantissa 0 and gives 1. Non-finite values are returned unchanged.
double VT_MATH_RoundStep(double value);
double VT_MATH_RoundUpStep(double value);
double VT_MATH_RoundDownStep(double value);

// Polynomial through the points (x[i], c[i]), i < count: on entry c holds the y values, on return
// the coefficients of c[0] + c[1] x + ... + c[count-1] x^(count-1). Both arrays belong to the
// caller; c is overwritten in place. Returns false when two x values lie within 2^-52 of each other
// (the affected divided differences become 0 and the result is not an interpolant) or when x or c
// is null with a count above 0; else true.
bool VT_MATH_Vander(const double* x, double* c, std::size_t count);

// Least-squares line y = offset + slope x through count points. slope is 0 when all x are equal;
// residual is the sum of the squared deviations. No points (or a null array) give 0, 0, 0.
// A null output is not written.
void VT_MATH_LeastSquaresLine(const double* x, const double* y, std::size_t count, double* offset,
                              double* slope, double* residual);

// Least-squares parabola y = a0 + a1 x + a2 x^2 through count points, from the normal equations
// solved by Cramer's rule; residual is the sum of the squared deviations. When the equations are
// singular (fewer than three distinct x values) the least-squares line is returned with a2 = 0.
// No points (or a null array) give all 0. A null output is not written.
void VT_MATH_LeastSquaresParabola(const double* x, const double* y, std::size_t count, double* a0,
                                  double* a1, double* a2, double* residual);

// True when |a - b| <= tolerance.
bool VT_MATH_AlmostEqualAbs(double a, double b, double tolerance);

// True when |a - b| <= max(|a|, |b|) * tolerance.
bool VT_MATH_AlmostEqualRel(double a, double b, double tolerance);

namespace vantor {

// Brings a positive finite value into [1, 10) by factors of 10 (multiplying by 0.1 to go down, as
// the formatting does), adjusting the decimal exponent to match.
void NormaliseToOneDecade(double& scaled, std::int32_t& exponent);

}  // namespace vantor
