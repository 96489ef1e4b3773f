/*
 * Checks the two floating-point comparison helpers. Two doubles count as almost equal when they
 * are at most ten nextafter steps apart, with steps counted straight through zero. NaN equals
 * nothing, not even itself, and an infinity equals only itself. Each case is tried in both
 * argument orders, and DoublesRatherNotEqual is checked to give the opposite answer.
 */
#include "vt_win32_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

// The n-th representable double above x.
double StepsAbove(double x, int n) {
    // Each pass moves to the next double toward +infinity. For n = 0, x comes back unchanged, and
    // from -0.0 the first step lands on the smallest positive denormal.
    for (int i = 0; i < n; ++i) {
        x = std::nextafter(x, kInf);
    }
    return x;
}

TEST(VtWin32Math, TenUnitsInTheLastPlaceAreEqualElevenAreNot) {
    // -0.0 and kDenormMin make the ten steps start at or next to zero, and kMax / 2 tests the
    // largest exponents without stepping into infinity.
    const double bases[] = {1.0, -1.0, 1e-300, -12345.678, kDenormMin, -0.0, kMax / 2};
    for (const double base : bases) {
        SCOPED_TRACE(testing::Message() << "base " << base);
        EXPECT_TRUE(VT_WIN32_MATH_DoublesAlmostEqual(base, StepsAbove(base, 10)));
        EXPECT_TRUE(VT_WIN32_MATH_DoublesAlmostEqual(StepsAbove(base, 10), base));
        EXPECT_FALSE(VT_WIN32_MATH_DoublesAlmostEqual(base, StepsAbove(base, 11)));
        EXPECT_TRUE(VT_WIN32_MATH_DoublesRatherNotEqual(StepsAbove(base, 11), base));
    }
}

TEST(VtWin32Math, SpecialValuesAndValuesAcrossZero) {
    struct Case {
        const char* note;
        double a;
        double b;
        bool equal;
    };
    // Steps are counted through zero: 5 steps either side of zero are 10 apart and still equal,
    // while 6 either side are 12 apart and not equal.
    const Case kCases[] = {
        {"signed zeros", 0.0, -0.0, true},
        {"smallest denormals of both signs are 2 apart", kDenormMin, -kDenormMin, true},
        {"5 steps either side of zero", StepsAbove(0.0, 5), -StepsAbove(0.0, 5), true},
        {"6 steps either side of zero", StepsAbove(0.0, 6), -StepsAbove(0.0, 6), false},
        {"+inf with itself", kInf, kInf, true},
        {"+inf with -inf", kInf, -kInf, false},
        {"inf with the largest finite", kInf, kMax, false},
        {"NaN with itself", kNaN, kNaN, false},
        {"NaN with 1", kNaN, 1.0, false},
        // Ordered keys 2^62 and -2^62: exactly 2^63 apart, which a signed 64-bit difference
        // wraps to INT64_MIN (and |INT64_MIN| stays negative, so it looked "equal").
        {"2 and -2", 2.0, -2.0, false},
        {"largest finite of both signs", kMax, -kMax, false},
        {"1 and -1", 1.0, -1.0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.note);
        // Each pair is compared in both orders, so the result cannot depend on which argument is
        // larger.
        EXPECT_EQ(VT_WIN32_MATH_DoublesAlmostEqual(c.a, c.b), c.equal);
        EXPECT_EQ(VT_WIN32_MATH_DoublesAlmostEqual(c.b, c.a), c.equal);
        EXPECT_EQ(VT_WIN32_MATH_DoublesRatherNotEqual(c.a, c.b), !c.equal);
    }
}

}  // namespace
