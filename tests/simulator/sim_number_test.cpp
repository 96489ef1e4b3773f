// The front end's number texts: scaled values, their two-decimal form and the spin step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "sim_number.h"

namespace {

// The table fixes the parser's rules. A leading decimal number may follow spaces and a sign. Only
// an upper-case K or M multiplies it, by 1000 or 1000000, so "1.5k" and "12mV" keep their number.
// Hex, "inf" and "nan" give 0, as does text with no leading number. A dangling exponent such as
// "7e+" is dropped, and "1e-60" underflows to 0.
TEST(SimNumber, ParsesTheLeadingDecimalNumberAndItsSuffix) {
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"", 0.0f},      {"1.5K", 1500.0f}, {"2M", 2000000.0f},  {"1.5k", 1.5f},
        {"12mV", 12.0f}, {"K", 0.0f},       {"abc", 0.0f},       {"  -3.25", -3.25f},
        {"+4", 4.0f},    {"2.5e2", 250.0f}, {"7e", 7.0f},        {"7e+", 7.0f},
        {".5", 0.5f},    {"0x10", 0.0f},    {"inf", 0.0f},       {"nan", 0.0f},
        {"-inf", 0.0f},  {"1e-60", 0.0f},   {"21.995", 21.995f}, {"999.999", 999.999f},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ compares floats exactly, so each expected value is the float its literal
        // rounds to, such as 21.995f.
        EXPECT_EQ(SimParseScaledValue(c.text), c.value) << '"' << c.text << '"';
    }
}

// Too large a magnitude saturates to a signed infinity, with or without a suffix. "0e999"
// multiplies zero by an out-of-range exponent and still must not give NaN.
TEST(SimNumber, OverflowIsInfinityNeverNan) {
    EXPECT_EQ(SimParseScaledValue("1e40"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(SimParseScaledValue("-1e400"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(SimParseScaledValue("1e39K"), std::numeric_limits<float>::infinity());
    EXPECT_FALSE(std::isnan(SimParseScaledValue("0e999")));
}

// Magnitudes of 1000 or more are divided by 1000 (K) or 1000000 (M) before "%.2f". The unit is
// picked from the unrounded value, so 999999 becomes 999.999K and prints "1000.00K", not "1.00M".
TEST(SimNumber, FormatsTwoDecimalsWithThousandsSuffixes) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1500.0f, "1.50K"},
        {-2500.0f, "-2.50K"},
        {2500000.0f, "2.50M"},
        {0.004f, "0.00"},
        {200.0f, "200.00"},
        {-100.0f, "-100.00"},
        {999.99f, "999.99"},
        {1000.0f, "1.00K"},
        {999999.0f, "1000.00K"},
        {12.345f, "12.35"},
        {0.125f, "0.12"},
        // 999.999 as a float is 999.9990234375: below 1000, so "%.2f" rounds it up unscaled.
        {999.999f, "1000.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SimFormatScaledValue(c.value), c.text) << c.value;
    }
}

TEST(SimNumber, SpinStepIsChosenBeforeStepping) {
    // Up from 999.99 the float sum is exactly 1000; down from 1000 the step is already 10.
    float value = SimParseScaledValue("999.99");
    // Formatting the sum crosses into the K range, so the shown unit changes with one step.
    EXPECT_EQ(SimFormatScaledValue(value + SimSpinStep(value)), "1.00K");
    value = SimParseScaledValue("1.00K");
    // The step is taken at 1000, where it is 10, so 1000 - 10 = 990 even though the result falls
    // back below 1000.
    EXPECT_EQ(SimFormatScaledValue(value - SimSpinStep(value)), "990.00");
    // Negative values keep the 0.01 step at any magnitude; only positive values get 10 in the K
    // range and 10000 in the M range.
    EXPECT_EQ(SimSpinStep(-999.0f), 0.01f);
    EXPECT_EQ(SimSpinStep(-5000.0f), 0.01f);
    EXPECT_EQ(SimSpinStep(-2000000.0f), 0.01f);
    EXPECT_EQ(SimSpinStep(999999.0f), 10.0f);
    EXPECT_EQ(SimSpinStep(2500000.0f), 10000.0f);
    // From zero one step up gives the smallest shown change, "0.01".
    EXPECT_EQ(SimFormatScaledValue(0.0f + SimSpinStep(0.0f)), "0.01");
}

// Hex text is always zero-padded to eight digits, in lower case, for the whole 32-bit range.
TEST(SimNumber, FormatsHexAsEightLowerCaseDigits) {
    const struct {
        std::uint32_t value;
        const char* text;
    } cases[] = {
        {0x1A2Bu, "00001a2b"},
        {0u, "00000000"},
        {0xDEADBEEFu, "deadbeef"},
        {0xFFFFFFFFu, "ffffffff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SimFormatHex32(c.value), c.text) << c.value;
    }
}

}  // namespace
