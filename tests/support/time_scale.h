// Time limits of tests that check how fast something happens. A sanitizer build runs several times
// slower; its test preset sets CORVANE_TIME_SCALE, by which such limits are stretched there.
#pragma once

#include <chrono>
#include <cstdlib>

namespace test_support {

inline int TimeScale() {
    const char* text = std::getenv("CORVANE_TIME_SCALE");
    const int scale = text != nullptr ? std::atoi(text) : 1;
    return scale > 0 ? scale : 1;
}

template <typename Rep, typename Period>
auto Scaled(std::chrono::duration<Rep, Period> limit) {
    return limit * TimeScale();
}

}  // namespace test_support
