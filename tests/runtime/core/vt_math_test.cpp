/*
 * Checks the vt_math numeric helpers with hand-worked answers, with boundary inputs from the int32
 * and double limits, and with properties that rebuild a result from its parts. The root, power and
 * exponent tests each cover one function, while the frexp10 sweep also requires its exponent to
 * match ilog10. Rounding is checked for arbitrary steps, powers of two and 1-2-5 decades. The
 * fitting tests judge Vandermonde interpolation and the least-squares line and parabola by the
 * coefficients and residual they report, and the last test pins the absolute and relative
 * tolerance rules. No state is shared between tests.
 */
#include "vt_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Known answers worked by hand.
TEST(VtMath, IsqrtKnownAnswers) {
    // Each row is n and the floor of its square root; 4294967295 still gives 65535 because 65536^2
    // is 2^32, one past the uint32 range.
    struct Case {
        std::uint32_t n;
        std::uint32_t root;
    };
    constexpr Case kCases[] = {
        {0, 0},
        {1, 1},
        {15, 3},
        {16, 4},
        {4294836224u, 65534},  // 65535^2 - 1
        {4294836225u, 65535},  // 65535^2: its square exceeds INT32_MAX
        {4294967295u, 65535},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(VT_MATH_isqrt(c.n), c.root);
    }
}

TEST(VtMath, IsqrtIsFloorOfRootAtEverySquare) {
    // Every square up to 65535^2 fits in uint32, and r * r - 1 checks the value just below each;
    // at r = 1 that is isqrt(0) = 0.
    for (std::uint32_t r = 1; r <= 65535; ++r) {
        ASSERT_EQ(VT_MATH_isqrt(r * r), r) << r;
        ASSERT_EQ(VT_MATH_isqrt(r * r - 1), r - 1) << r;
    }
}

TEST(VtMath, PowersFollowSquareAndMultiply) {
    // 10^-3 is the product 0.1 * 0.01 (bits 1 and 2 of the exponent), not the literal 0.001.
    EXPECT_EQ(VT_MATH_ipow10(-3), 0.1 * (0.1 * 0.1));
    EXPECT_DOUBLE_EQ(VT_MATH_ipow10(-3), 0.001);
    EXPECT_EQ(VT_MATH_ipow10(0), 1.0);
    EXPECT_EQ(VT_MATH_ipow10(22), 1e22);  // every partial product is exact
    EXPECT_EQ(VT_MATH_ipow(2.0, 10), 1024.0);
    EXPECT_EQ(VT_MATH_ipow(2.0, -2), 0.25);
    EXPECT_EQ(VT_MATH_ipow(-3.0, 3), -27.0);
    // 0 to the power -1 is 1 / 0, positive infinity.
    EXPECT_EQ(VT_MATH_ipow(0.0, -1), kInf);
    EXPECT_EQ(VT_MATH_ipow(2.0, kIntMin), 0.0);  // |k| does not fit int32
    // 10^400 lies beyond the double range and overflows to infinity.
    EXPECT_EQ(VT_MATH_ipow10(400), kInf);
    EXPECT_EQ(VT_MATH_ipow(-kInf, -1), -kInf);  // non-finite inputs pass through
    // NaN to the power 0 stays NaN, unlike std::pow, which returns 1 there.
    EXPECT_TRUE(std::isnan(VT_MATH_ipow(kNaN, 0)));
}

TEST(VtMath, BinaryAndDecimalExponents) {
    // Both are floors of the logarithm of |x|: 3 gives 1 and 0, 0.75 gives -1 and -1, and -1000
    // gives the same as 1000.
    struct Case {
        double x;
        std::int32_t log2;
        std::int32_t log10;
    };
    // Worked by hand; the extremes from the double format's limits.
    constexpr Case kCases[] = {
        {1.0, 0, 0},
        {3.0, 1, 0},
        {0.75, -1, -1},
        {999.9, 9, 2},
        {1000.0, 9, 3},
        {-1000.0, 9, 3},
        {0.001, -10, -3},
        {std::numeric_limits<double>::max(), 1023, 308},
        {std::numeric_limits<double>::denorm_min(), -1074, -324},
        {0.0, kIntMin, kIntMin},
        {kInf, kIntMax, kIntMax},
        {kNaN, kIntMax, kIntMax},
    };
    // 999.9 gives 2 while 1000 gives 3; 0.001 is stored a hair above 1/1000, so it gives exactly
    // -3; denorm_min is about 4.9e-324, whose floor is -324; 0 gives INT32_MIN while INF and NaN
    // give INT32_MAX.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(VT_MATH_ilog2(c.x), c.log2);
        EXPECT_EQ(VT_MATH_ilog10(c.x), c.log10);
    }
}

TEST(VtMath, Frexp10SplitsAcrossTheWholeRange) {
    // Property: the parts rebuild the value, and the mantissa lies in [1, 10).
    for (double x = std::numeric_limits<double>::denorm_min() * 3; std::isfinite(x); x *= -7.3) {
        bool negative = false;
        double mantissa = 0.0;
        std::int32_t exponent = 0;
        ASSERT_TRUE(VT_MATH_frexp10(x, &negative, &mantissa, &exponent));
        SCOPED_TRACE(x);
        EXPECT_EQ(negative, x < 0);
        EXPECT_GE(mantissa, 1.0);
        EXPECT_LT(mantissa, 10.0);
        // The decimal exponent must equal ilog10, so the two functions agree at every sampled
        // value.
        EXPECT_EQ(VT_MATH_ilog10(x), exponent);
        // log10 of the rebuilt magnitude; subnormals carry fewer bits, so the check is loose.
        EXPECT_NEAR(std::log10(mantissa) + exponent, std::log10(std::fabs(x)), 1e-9);
    }
    // The outputs start opposite to the expected ones, so zero must write all three: false, 0 and
    // 0.
    bool negative = true;
    double mantissa = 5.0;
    std::int32_t exponent = 5;
    EXPECT_TRUE(VT_MATH_frexp10(0.0, &negative, &mantissa, &exponent));
    EXPECT_FALSE(negative);
    EXPECT_EQ(mantissa, 0.0);
    EXPECT_EQ(exponent, 0);
    // NaN and -INF return false, the latter even with every output pointer null.
    EXPECT_FALSE(VT_MATH_frexp10(kNaN, &negative, &mantissa, &exponent));
    EXPECT_FALSE(VT_MATH_frexp10(-kInf, nullptr, nullptr, nullptr));
}

TEST(VtMath, RoundToStep) {
    // Rounds to the nearest multiple of step with halves away from zero: -2.5 gives -3, and 1.25
    // is 2.5 steps of 0.5, rounded to 3 steps, 1.5.
    struct Case {
        double value;
        double step;
        double expected;
    };
    // Worked by hand.
    constexpr Case kCases[] = {
        {2.5, 1.0, 3.0},
        {-2.5, 1.0, -3.0},
        {2.4999999999995, 1.0, 3.0},  // within the 1.1e-12 bias below the half
        {2.4999999999, 1.0, 2.0},     // far below the half
        {1.24, 0.5, 1.0},
        {1.25, 0.5, 1.5},
        {-7.0, 2.0, -8.0},
        {7.0, -2.0, 8.0},
        {0.3, 1.0, 0.0},
        {12.34, 0.1, 12.3},
        {7.0, 0.0, 7.0},    // quotient infinite: value unchanged
        {1e19, 1.0, 1e19},  // quotient beyond 2^63: value unchanged
        {kInf, 1.0, kInf},
    };
    // A negative step works by its size: 7 / -2 is -3.5, rounded to -4, times -2 is 8; 12.34 / 0.1
    // is 123.4, rounded to 123, times 0.1 is 12.3 within the four units EXPECT_DOUBLE_EQ allows.
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.value << " step " << c.step);
        EXPECT_DOUBLE_EQ(VT_MATH_Round(c.value, c.step), c.expected);
    }
    EXPECT_FALSE(std::signbit(VT_MATH_Round(0.3, 1.0))) << "rounding to zero gives +0";
    // NaN passes through as NaN.
    EXPECT_TRUE(std::isnan(VT_MATH_Round(kNaN, 1.0)));
}

TEST(VtMath, RoundPow2) {
    // Nearest power of two, never below 2, ties going up: 3 gives 4, 6 gives 8 and 12 gives 16,
    // while 5 gives 4.
    struct Case {
        std::uint32_t n;
        std::uint32_t expected;
    };
    // 0x60000000 is midway between 2^30 and 2^31 and goes up; 0xC0000000 would go up to 2^32,
    // which does not fit, so the results stop at 2^31.
    constexpr Case kCases[] = {
        {0, 2},
        {1, 2},
        {2, 2},
        {3, 4},
        {4, 4},
        {5, 4},
        {6, 8},
        {7, 8},
        {12, 16},
        {0x60000000u, 0x80000000u},
        {0x80000000u, 0x80000000u},
        {0xBFFFFFFFu, 0x80000000u},
        {0xC0000000u, 0x80000000u},  // 2^32 does not fit
        {0xFFFFFFFFu, 0x80000000u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(VT_MATH_RoundPow2(c.n), c.expected);
    }
}

TEST(VtMath, RoundToOneTwoFive) {
    // Nearest, up and down to 1, 2 or 5 times a power of ten, chosen by the decimal mantissa:
    // 0.0037 has mantissa 3.7, nearer 5 than 2, so 0.005 nearest and up and 0.002 down.
    struct Case {
        double value;
        double nearest;
        double up;
        double down;
    };
    // Worked by hand from the decimal mantissa.
    constexpr Case kCases[] = {
        {0.0037, 0.005, 0.005, 0.002}, {210.0, 200.0, 500.0, 200.0},
        {7.5, 10.0, 10.0, 5.0},        {7.4, 5.0, 10.0, 5.0},
        {1.0, 1.0, 1.0, 1.0},          {1.5, 2.0, 2.0, 1.0},
        {-3.4, -2.0, -5.0, -2.0},      {3e-300, 2e-300, 5e-300, 2e-300},
        {0.0, 1.0, 1.0, 1.0},  // the mantissa of 0 is 0
    };
    // The power of ten comes from repeated squaring, a few units of the last place off.
    const auto near = [](double actual, double expected) {
        return std::fabs(actual - expected) <= 1e-12 * std::fabs(expected);
    };
    // Ties go to the larger step, 7.5 to 10 and 1.5 to 2; a negative value rounds its magnitude
    // and then takes the sign, so -3.4 goes up to -5 and down to -2.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_PRED2(near, VT_MATH_RoundStep(c.value), c.nearest);
        EXPECT_PRED2(near, VT_MATH_RoundUpStep(c.value), c.up);
        EXPECT_PRED2(near, VT_MATH_RoundDownStep(c.value), c.down);
    }
    // -INF passes through unchanged and NaN stays NaN.
    EXPECT_EQ(VT_MATH_RoundStep(-kInf), -kInf);
    EXPECT_TRUE(std::isnan(VT_MATH_RoundUpStep(kNaN)));
}

TEST(VtMath, VanderRecoversPolynomialCoefficients) {
    // Property: sample a known polynomial at distinct points; the fit gives its coefficients back.
    constexpr double kCoefficients[] = {0.5, -1.25, 2.0, 0.75, -0.125};
    constexpr double kX[] = {-1.5, -0.25, 0.4, 1.0, 2.5};
    double c[5];
    // Horner's rule fills c with the polynomial's value at each x; Vander then overwrites c in
    // place with the coefficients, lowest power first.
    for (int i = 0; i < 5; ++i) {
        c[i] = 0.0;
        for (int k = 4; k >= 0; --k) {
            c[i] = c[i] * kX[i] + kCoefficients[k];
        }
    }
    ASSERT_TRUE(VT_MATH_Vander(kX, c, 5));
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(c[k], kCoefficients[k], 1e-12) << k;
    }

    double single[] = {4.0};
    constexpr double kOne[] = {3.0};
    // One point fits a constant, so the value stays as its own coefficient.
    EXPECT_TRUE(VT_MATH_Vander(kOne, single, 1));
    EXPECT_EQ(single[0], 4.0);
}

TEST(VtMath, VanderFailsOnCoincidingX) {
    // 1e-17 is far below the spacing of doubles near 2, so 2.0 + 1e-17 is 2.0, two x coincide and
    // no polynomial fits.
    constexpr double kX[] = {1.0, 2.0, 2.0 + 1e-17};
    double c[] = {1.0, 2.0, 3.0};
    EXPECT_FALSE(VT_MATH_Vander(kX, c, 3));
    // A null x array also returns false.
    EXPECT_FALSE(VT_MATH_Vander(nullptr, c, 3));
}

TEST(VtMath, LeastSquaresLine) {
    // The points lie on y = 1 + 2x, so the fit is exact and the residual, a sum of squared errors,
    // is 0.
    constexpr double kX[] = {0.0, 1.0, 2.0};
    constexpr double kY[] = {1.0, 3.0, 5.0};
    double offset = -1.0;
    double slope = -1.0;
    double residual = -1.0;
    VT_MATH_LeastSquaresLine(kX, kY, 3, &offset, &slope, &residual);
    EXPECT_DOUBLE_EQ(offset, 1.0);
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_DOUBLE_EQ(residual, 0.0);

    // Equal x: slope 0, offset the mean.
    constexpr double kSameX[] = {2.0, 2.0};
    constexpr double kTwoY[] = {1.0, 3.0};
    VT_MATH_LeastSquaresLine(kSameX, kTwoY, 2, &offset, &slope, &residual);
    EXPECT_DOUBLE_EQ(offset, 2.0);
    EXPECT_DOUBLE_EQ(slope, 0.0);
    // Each y is 1 from the mean 2, so the residual is 1 + 1 = 2.
    EXPECT_DOUBLE_EQ(residual, 2.0);

    // A count of 0 writes 0 to every output.
    VT_MATH_LeastSquaresLine(kX, kY, 0, &offset, &slope, &residual);
    EXPECT_EQ(offset, 0.0);
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(residual, 0.0);
}

TEST(VtMath, LeastSquaresFitsAreMinimal) {
    // Property: moving any coefficient of the fit away from it raises the residual.
    constexpr double kX[] = {-2.0, -1.0, 0.5, 1.0, 2.5, 4.0};
    constexpr double kY[] = {7.9, 3.2, 0.4, 1.1, 4.6, 14.2};
    // Sum of squared errors of a0 + a1 x + a2 x^2 over the six points, the measure the fits report
    // as their residual.
    const auto residual_of = [&](double a0, double a1, double a2) {
        double sum = 0.0;
        for (int i = 0; i < 6; ++i) {
            const double d = kY[i] - (a0 + a1 * kX[i] + a2 * kX[i] * kX[i]);
            sum += d * d;
        }
        return sum;
    };
    double a[3];
    double residual = 0.0;
    VT_MATH_LeastSquaresParabola(kX, kY, 6, &a[0], &a[1], &a[2], &residual);
    EXPECT_NEAR(residual, residual_of(a[0], a[1], a[2]), 1e-12);
    for (int k = 0; k < 3; ++k) {
        // The sum is a convex quadratic in the coefficients, so at its minimum a step of 1e-3
        // either way in any single coefficient must raise it.
        for (const double delta : {-1e-3, 1e-3}) {
            double moved[3] = {a[0], a[1], a[2]};
            moved[k] += delta;
            EXPECT_GT(residual_of(moved[0], moved[1], moved[2]), residual) << k << " " << delta;
        }
    }
    double offset = 0.0;
    double slope = 0.0;
    // The line is checked the same way, as the parabola with a2 fixed at 0.
    VT_MATH_LeastSquaresLine(kX, kY, 6, &offset, &slope, &residual);
    EXPECT_NEAR(residual, residual_of(offset, slope, 0.0), 1e-12);
    for (const double delta : {-1e-3, 1e-3}) {
        EXPECT_GT(residual_of(offset + delta, slope, 0.0), residual);
        EXPECT_GT(residual_of(offset, slope + delta, 0.0), residual);
    }
}

TEST(VtMath, LeastSquaresParabola) {
    // An exact parabola y = 1 - 2x + 0.5x^2 comes back with residual 0.
    constexpr double kX[] = {-1.0, 0.0, 1.0, 2.0, 3.0};
    double y[5];
    for (int i = 0; i < 5; ++i) {
        y[i] = 1.0 - 2.0 * kX[i] + 0.5 * kX[i] * kX[i];
    }
    double a0 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double residual = -1.0;
    VT_MATH_LeastSquaresParabola(kX, y, 5, &a0, &a1, &a2, &residual);
    EXPECT_NEAR(a0, 1.0, 1e-12);
    EXPECT_NEAR(a1, -2.0, 1e-12);
    EXPECT_NEAR(a2, 0.5, 1e-12);
    EXPECT_NEAR(residual, 0.0, 1e-20);

    // Two distinct x only: the normal equations are singular; the line through them is returned.
    constexpr double kTwoX[] = {1.0, 1.0, 3.0};
    constexpr double kTwoY[] = {2.0, 4.0, 7.0};
    VT_MATH_LeastSquaresParabola(kTwoX, kTwoY, 3, &a0, &a1, &a2, &residual);
    EXPECT_NEAR(a1, 2.0, 1e-12);  // through (1, 3) and (3, 7)
    EXPECT_NEAR(a0, 1.0, 1e-12);
    EXPECT_EQ(a2, 0.0);
    // Both points at x = 1 miss their mean 3 by 1, so the residual is 1 + 1 = 2.
    EXPECT_NEAR(residual, 2.0, 1e-12);
}

TEST(VtMath, TolerantComparisons) {
    // absolute means |a - b| <= tolerance; relative scales the tolerance by the larger magnitude;
    // in both, equality counts as a match.
    struct Case {
        double a;
        double b;
        double tolerance;
        bool absolute;
        bool relative;
    };
    // 1000 and 1001 differ by 1, within 0.01 × 1001 but not within 0.01; 1e-9 and 3e-9 differ by
    // 2e-9, above 0.5 × 3e-9 = 1.5e-9.
    constexpr Case kCases[] = {
        {1.0, 1.05, 0.1, true, true},        {1.0, 1.1, 0.05, false, false},
        {1000.0, 1001.0, 0.01, false, true}, {1e-9, 2e-9, 0.5, true, true},
        {1e-9, 3e-9, 0.5, true, false},      {-1.0, 1.0, 2.0, true, true},
        {5.0, 5.0, 0.0, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.tolerance);
        EXPECT_EQ(VT_MATH_AlmostEqualAbs(c.a, c.b, c.tolerance), c.absolute);
        EXPECT_EQ(VT_MATH_AlmostEqualRel(c.a, c.b, c.tolerance), c.relative);
    }
}

}  // namespace
