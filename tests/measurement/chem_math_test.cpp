// Small helpers: the percent deviation's statuses and its base, and the curve root of each order.
#include "chem_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app_data.h"

namespace {

// Only the sign is cleared: -0 becomes +0, and a negative NaN stays NaN.
TEST(ChemMath, FloatAbsClearsTheSignBit) {
    EXPECT_EQ(CHEM_FloatAbs(-3.5f), 3.5f);
    EXPECT_EQ(CHEM_FloatAbs(2.0f), 2.0f);
    EXPECT_FALSE(std::signbit(CHEM_FloatAbs(-0.0f)));
    EXPECT_TRUE(std::isnan(CHEM_FloatAbs(-std::numeric_limits<float>::quiet_NaN())));
}

TEST(ChemMath, PercentDeviationOfTheSmallerValue) {
    struct DeviationCase {
        std::uint8_t status_a;
        std::uint8_t status_b;
        float a;
        float b;
        float deviation;  // -1: not written
        std::uint8_t status;
    };
    // The deviation is (b - a) divided by the smaller of the two values, times 100. From 100 to
    // 110 and from 110 to 100 both divide by 100, giving 10 and -10. From 1 to 20 gives 1900 %,
    // which is written but carries status 1. A bad input status is copied out, a's first when both
    // are bad, and the deviation is left unwritten.
    constexpr DeviationCase kCases[] = {
        {0, 0, 100.0f, 110.0f, 10.0f, 0}, {0, 0, 110.0f, 100.0f, -10.0f, 0},
        {0, 0, 1.0f, 20.0f, 1900.0f, 1},  {2, 1, 100.0f, 110.0f, -1.0f, 2},
        {0, 1, 100.0f, 110.0f, -1.0f, 1},
    };
    for (const DeviationCase& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.a << " -> " << c.b);
        float deviation = -1.0f;
        std::uint8_t status = 99;
        CHEM_PercentDeviation(c.status_a, c.status_b, c.a, c.b, &deviation, &status);
        EXPECT_FLOAT_EQ(deviation, c.deviation);
        EXPECT_EQ(status, c.status);
    }
    // 0 against 0 has no deviation.
    float deviation = 0.0f;
    std::uint8_t status = 0;
    // Both values are 0, so the smaller value would be a zero divisor; the result is reported
    // invalid instead.
    CHEM_PercentDeviation(0, 0, 0.0f, 0.0f, &deviation, &status);
    EXPECT_EQ(status, MEA_STATUS_INVALID);
}

TEST(ChemMath, SolveQuadraticByOrder) {
    struct RootCase {
        const char* what;
        std::uint32_t order;
        ChemQuadratic coefficients;
        float y;
        float offset;
        float x;
        std::uint32_t status;
    };
    // The first coefficient multiplies x and the second x^2. The line case gives (9 - 1) / 2 = 4,
    // and x^2 + 2x = 8 gives 2. A zero slope is status 1 for order 2. With no real root the result
    // is 0 with status 0, and a root at 0 gives status 2. A zero square term falls back to the
    // line. A linear term of 1e-6 counts as none, giving 0 with status 0.
    constexpr RootCase kCases[] = {
        {"line", 2, {2.0f, 5.0f}, 9.0f, 1.0f, 4.0f, 0},  // the square term is not read
        {"line without slope", 2, {0.0f, 5.0f}, 9.0f, 1.0f, 0.0f, 1},
        {"quadratic", 3, {0.0f, 1.0f}, 4.0f, 0.0f, 2.0f, 0},
        {"quadratic with both terms", 3, {2.0f, 1.0f}, 8.0f, 0.0f, 2.0f, 0},  // x^2 + 2x = 8
        {"no real root", 3, {0.0f, 1.0f}, -4.0f, 0.0f, 0.0f, 0},
        {"root at zero", 3, {1.0f, 1.0f}, 0.0f, 0.0f, 0.0f, 2},
        {"no square term falls back to the line", 3, {2.0f, 0.0f}, 9.0f, 1.0f, 4.0f, 0},
        {"no terms at all", 3, {1e-6f, 0.0f}, 9.0f, 1.0f, 0.0f, 0},
    };
    for (const RootCase& c : kCases) {
        SCOPED_TRACE(c.what);
        std::uint32_t status = 99;
        EXPECT_FLOAT_EQ(CHEM_SolveQuadratic(c.order, &c.coefficients, c.y, c.offset, &status), c.x);
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace
