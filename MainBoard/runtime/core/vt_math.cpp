/*
 * Implements the runtime's numeric helpers on doubles and 32-bit integers. PowerBySquaring serves
 * both general powers and the powers of ten that DecimalSplit uses to estimate a decimal exponent,
 * then fixes it with NormaliseToOneDecade. VT_MATH_frexp10 adds sign and output handling to that
 * split, and the 1-2-5 rounders choose their step from its mantissa. Rounding to a multiple
 * negates the quotient and truncates it after subtracting a bias. The fits gather their sums in
 * passes over the data and solve in closed form; the parabola falls back to the line fit when its
 * determinant is exactly 0.
 */
#include "vt_math.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

// One half plus 10000 units of its last place: rounding subtracts it instead of 0.5 so that values
// a hair below a half, left there by earlier arithmetic, still round away from zero.
constexpr double kRoundBias = std::bit_cast<double>(std::uint64_t{0x3FE0000000002710});
constexpr double kRoundLimit = -9223372036854775808.0;  // -2^63, the int64 range of the quotient
// Two x values this close (2^-52) count as equal in VT_MATH_Vander.
constexpr double kVanderEpsilon = 0x1p-52;

// Picks which threshold table RoundToStep125 applies to the decimal mantissa.
enum class StepMode { Nearest, Up, Down };

double PowerBySquaring(double base, std::uint32_t exponent);
std::int32_t DecimalSplit(double magnitude, double* mantissa);
double RoundToStep125(double value, StepMode mode);

}  // namespace

std::uint32_t VT_MATH_isqrt(std::uint32_t n) {
    // Bisection over [0, 65536]; after 16 halvings the bounds are adjacent, so the 17th middle
    // value is the lower bound. The middle never exceeds 65535, so its square fits 32 bits.
    std::uint32_t low = 0;
    std::uint32_t high = 65536;
    std::uint32_t middle = 0;
    for (int step = 0; step < 17; ++step) {
        middle = (low + high) / 2;
        if (middle * middle > n) {
            high = middle;
        } else {
            low = middle;
        }
    }
    // For n = 10 the bounds close on low 3 and high 4, and every later middle is 3, which is
    // returned.
    return middle;
}

double VT_MATH_ipow(double x, std::int32_t k) {
    if (!std::isfinite(x)) {
        return x;
    }
    if (k < 0) {
        // 0u minus the unsigned k yields |k| even for INT32_MIN, whose magnitude 2^31 fits an
        // uint32 but not an int32.
        return PowerBySquaring(1.0 / x, 0u - static_cast<std::uint32_t>(k));
    }
    return PowerBySquaring(x, static_cast<std::uint32_t>(k));
}

double VT_MATH_ipow10(std::int32_t k) {
    if (k < 0) {
        // k = -2 squares 0.1 once, so the result is the product 0.1 * 0.1, carrying 0.1's
        // rounding.
        return PowerBySquaring(0.1, 0u - static_cast<std::uint32_t>(k));
    }
    return PowerBySquaring(10.0, static_cast<std::uint32_t>(k));
}

std::int32_t VT_MATH_ilog2(double x) {
    if (!std::isfinite(x)) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (x == 0.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    int binary_exponent = 0;
    std::frexp(std::fabs(x), &binary_exponent);
    // frexp returns a fraction in [0.5, 1), so its exponent is one above floor(log2); 8 = 0.5 *
    // 2^4 gives 3.
    return binary_exponent - 1;
}

std::int32_t VT_MATH_ilog10(double x) {
    if (!std::isfinite(x)) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (x == 0.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    double mantissa = 0.0;
    return DecimalSplit(std::fabs(x), &mantissa);
}

bool VT_MATH_frexp10(double x, bool* negative, double* mantissa, std::int32_t* exponent) {
    if (!std::isfinite(x)) {
        return false;
    }
    bool split_negative = false;
    double split_mantissa = 0.0;
    std::int32_t split_exponent = 0;
    // Zero keeps the outputs at false, 0, 0 and never reaches DecimalSplit, which requires a
    // positive magnitude.
    if (x != 0.0) {
        split_negative = x < 0.0;
        split_exponent = DecimalSplit(std::fabs(x), &split_mantissa);
    }
    if (negative != nullptr) {
        *negative = split_negative;
    }
    if (mantissa != nullptr) {
        *mantissa = split_mantissa;
    }
    if (exponent != nullptr) {
        *exponent = split_exponent;
    }
    return true;
}

double VT_MATH_Round(double value, double step) {
    double quotient = value / step;
    if (!std::isfinite(quotient)) {
        return value;
    }
    // Work on the non-positive side so that one truncation rounds both signs alike.
    if (quotient > 0.0) {
        quotient = -quotient;
        // The step is negated with the quotient so that multiple * step keeps the sign of value.
        step = -step;
    }
    if (quotient < kRoundLimit) {
        return value;
    }
    // Round(7, 2): quotient 3.5 becomes -3.5, minus the bias is just below -4, truncation gives
    // -4, times -2 gives 8. Round(6.9, 2): -3.45 less the bias is -3.95..., truncated to -3,
    // giving 6.
    const auto multiple = static_cast<std::int64_t>(quotient - kRoundBias);
    if (multiple == 0) {
        return 0.0;  // 0 * (negated step) would give -0
    }
    return static_cast<double>(multiple) * step;
}

std::uint32_t VT_MATH_RoundPow2(std::uint32_t n) {
    if (n < 4) {
        return n == 3 ? 4 : 2;
    }
    // bit_floor keeps only the highest set bit; 12 (0b1100) gives top 8.
    const std::uint32_t top = std::bit_floor(n);
    // top >> 1 is the bit just below the highest; for 12 it is 4, which is set, so the result
    // doubles to 16.
    if ((n & (top >> 1)) == 0) {
        return top;
    }
    // For n >= 0xC0000000, doubling 0x80000000 would wrap to 0, so top is kept.
    return top == 0x80000000u ? top : top << 1;
}

double VT_MATH_RoundStep(double value) {
    return RoundToStep125(value, StepMode::Nearest);
}

double VT_MATH_RoundUpStep(double value) {
    return RoundToStep125(value, StepMode::Up);
}

double VT_MATH_RoundDownStep(double value) {
    return RoundToStep125(value, StepMode::Down);
}

bool VT_MATH_Vander(const double* x, double* c, std::size_t count) {
    if (count == 0) {
        // With no points nothing is written, so both arrays may be null.
        return true;
    }
    if (x == nullptr || c == nullptr) {
        return false;
    }
    bool distinct = true;
    // Newton's divided differences, in place over the y values.
    for (std::size_t k = 0; k + 1 < count; ++k) {
        // i runs downward so that c[i - 1] still holds the previous level's difference when c[i]
        // is replaced.
        for (std::size_t i = count - 1; i > k; --i) {
            // At level k the divisor spans k + 2 points, from x[i - k - 1] to x[i].
            const double dx = x[i] - x[i - k - 1];
            if (std::fabs(dx) <= kVanderEpsilon) {
                c[i] = 0.0;
                distinct = false;
            } else {
                c[i] = (c[i] - c[i - 1]) / dx;
            }
        }
    }
    // Newton form to the coefficients of the powers of x, in place.
    for (std::size_t k = count - 1; k-- > 0;) {
        for (std::size_t i = k; i + 1 < count; ++i) {
            c[i] -= x[k] * c[i + 1];
        }
    }
    return distinct;
}

void VT_MATH_LeastSquaresLine(const double* x, const double* y, std::size_t count, double* offset,
                              double* slope, double* residual) {
    double fit_offset = 0.0;
    double fit_slope = 0.0;
    double fit_residual = 0.0;
    if (count > 0 && x != nullptr && y != nullptr) {
        const auto n = static_cast<double>(count);
        double sum_x = 0.0;
        double sum_y = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            sum_x += x[i];
            sum_y += y[i];
        }
        // Centring x on its mean keeps the products small when the x values are large and close
        // together.
        const double mean_x = sum_x / n;
        double sum_dx_y = 0.0;
        double sum_dx_dx = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double dx = x[i] - mean_x;
            sum_dx_y += dx * y[i];
            sum_dx_dx += dx * dx;
        }
        // When all x are equal, sum_dx_dx is 0, the slope falls back to 0 and the offset becomes
        // the mean of y.
        fit_slope = sum_dx_dx != 0.0 ? sum_dx_y / sum_dx_dx : 0.0;
        // Equals mean(y) - slope * mean(x); for points (0, 1) and (2, 5): slope 4 / 2 = 2, offset
        // (6 - 4) / 2 = 1, residual 0.
        fit_offset = (sum_y - fit_slope * sum_x) / n;
        for (std::size_t i = 0; i < count; ++i) {
            const double deviation = y[i] - fit_offset - fit_slope * x[i];
            fit_residual += deviation * deviation;
        }
    }
    if (offset != nullptr) {
        *offset = fit_offset;
    }
    if (slope != nullptr) {
        *slope = fit_slope;
    }
    if (residual != nullptr) {
        *residual = fit_residual;
    }
}

void VT_MATH_LeastSquaresParabola(const double* x, const double* y, std::size_t count, double* a0,
                                  double* a1, double* a2, double* residual) {
    double c0 = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;
    double fit_residual = 0.0;
    if (count > 0 && x != nullptr && y != nullptr) {
        // s0..s4 are the power sums of x from x^0 to x^4; t0..t2 are the sums of y times x^0, x^1
        // and x^2.
        double s0 = static_cast<double>(count);
        double s1 = 0.0;
        double s2 = 0.0;
        double s3 = 0.0;
        double s4 = 0.0;
        double t0 = 0.0;
        double t1 = 0.0;
        double t2 = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double xx = x[i] * x[i];
            s1 += x[i];
            s2 += xx;
            s3 += xx * x[i];
            s4 += xx * xx;
            t0 += y[i];
            t1 += x[i] * y[i];
            t2 += xx * y[i];
        }
        // Normal equations | s0 s1 s2 | |a0|   |t0|
        //                  | s1 s2 s3 | |a1| = |t1|
        //                  | s2 s3 s4 | |a2|   |t2|
        const double det =
            s0 * (s2 * s4 - s3 * s3) - s1 * (s1 * s4 - s3 * s2) + s2 * (s1 * s3 - s2 * s2);
        if (det == 0.0) {
            // The line fit also supplies the residual here, and c2 stays 0.
            VT_MATH_LeastSquaresLine(x, y, count, &c0, &c1, &fit_residual);
        } else {
            // Cramer's rule: each coefficient is the determinant with one column replaced by t,
            // divided by det.
            c0 = (t0 * (s2 * s4 - s3 * s3) - s1 * (t1 * s4 - s3 * t2) + s2 * (t1 * s3 - s2 * t2)) /
                 det;
            c1 = (s0 * (t1 * s4 - s3 * t2) - t0 * (s1 * s4 - s3 * s2) + s2 * (s1 * t2 - t1 * s2)) /
                 det;
            c2 = (s0 * (s2 * t2 - t1 * s3) - s1 * (s1 * t2 - t1 * s2) + t0 * (s1 * s3 - s2 * s2)) /
                 det;
            for (std::size_t i = 0; i < count; ++i) {
                const double deviation = y[i] - (c0 + c1 * x[i] + c2 * x[i] * x[i]);
                fit_residual += deviation * deviation;
            }
        }
    }
    if (a0 != nullptr) {
        *a0 = c0;
    }
    if (a1 != nullptr) {
        *a1 = c1;
    }
    if (a2 != nullptr) {
        *a2 = c2;
    }
    if (residual != nullptr) {
        *residual = fit_residual;
    }
}

bool VT_MATH_AlmostEqualAbs(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

bool VT_MATH_AlmostEqualRel(double a, double b, double tolerance) {
    // 100 and 101 with tolerance 0.01: 1 <= 101 * 0.01 = 1.01, so they compare equal.
    return std::fabs(a - b) <= std::fmax(std::fabs(a), std::fabs(b)) * tolerance;
}

namespace {

double PowerBySquaring(double base, std::uint32_t exponent) {
    double result = 1.0;
    // Exponent 5 (0b101): result takes b, base becomes b^2 then b^4, and result becomes b * b^4.
    while (exponent != 0) {
        if ((exponent & 1u) != 0) {
            result *= base;
        }
        base *= base;
        exponent >>= 1;
    }
    return result;
}

// magnitude is finite and above 0. Returns the decimal exponent; the mantissa lands in [1, 10).
std::int32_t DecimalSplit(double magnitude, double* mantissa) {
    int binary_exponent = 0;
    std::frexp(magnitude, &binary_exponent);
    // 1233 / 4096 is just below log10(2). The scale is applied in two halves so that neither
    // power overflows for the largest and the subnormal doubles.
    std::int32_t exponent = (binary_exponent - 1) * 1233 / 4096;
    const std::int32_t first_half = -exponent / 2;
    // Exponent 2 splits into -1 and -1; the halves together always sum to -exponent.
    const std::int32_t second_half = -exponent - first_half;
    double scaled = magnitude * VT_MATH_ipow10(first_half) * VT_MATH_ipow10(second_half);
    vantor::NormaliseToOneDecade(scaled, exponent);
    *mantissa = scaled;
    return exponent;
}

double RoundToStep125(double value, StepMode mode) {
    bool negative = false;
    double mantissa = 0.0;
    std::int32_t exponent = 0;
    if (!VT_MATH_frexp10(value, &negative, &mantissa, &exponent)) {
        return value;
    }
    double choice = 1.0;
    switch (mode) {
        case StepMode::Nearest:
            // 0.03 has mantissa 3 and exponent -2: Nearest gives 2e-2, Up gives 5e-2 and Down
            // gives 2e-2.
            choice = mantissa >= 7.5 ? 10.0 : mantissa >= 3.5 ? 5.0 : mantissa >= 1.5 ? 2.0 : 1.0;
            break;
        case StepMode::Up:
            // Strict comparisons keep exact 1, 2 and 5, so mantissa 5 stays 5 here instead of
            // becoming 10.
            choice = mantissa > 5.0 ? 10.0 : mantissa > 2.0 ? 5.0 : mantissa > 1.0 ? 2.0 : 1.0;
            break;
        case StepMode::Down:
            choice = mantissa >= 5.0 ? 5.0 : mantissa >= 2.0 ? 2.0 : 1.0;
            break;
    }
    // A choice of 10 moves the result up one decade: 8 rounds to 10 * 10^0.
    const double result = choice * VT_MATH_ipow10(exponent);
    // The step is chosen on the magnitude and the sign is put back afterwards, so -8 rounds to -10
    // under Nearest.
    return negative ? -result : result;
}

}  // namespace

namespace vantor {

void NormaliseToOneDecade(double& scaled, std::int32_t& exponent) {
    // One loop for both directions: a factor 10 may round a mantissa just below 1 up to 10.
    for (;;) {
        if (scaled >= 10.0) {
            scaled *= 0.1;
            ++exponent;
        } else if (scaled < 1.0) {
            // 0.5 gets exponent 0 from the truncated estimate and leaves here as 5 with exponent
            // -1.
            scaled *= 10.0;
            --exponent;
        } else {
            return;
        }
    }
}

}  // namespace vantor
