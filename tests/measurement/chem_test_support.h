// Shared check of the chemistry tests: known answers hold to a relative 1e-5.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

inline ::testing::AssertionResult NearRelative(float actual, float expected,
                                               double tolerance = 1e-5) {
    const double limit = tolerance * std::fabs(static_cast<double>(expected));
    if (std::fabs(static_cast<double>(actual) - expected) <= limit) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << actual << " is not within " << tolerance << " relative of " << expected;
}
