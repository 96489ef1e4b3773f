#include "vt_win32_math.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint64_t kMaxUlpDistance = 10;

std::int64_t OrderedBits(double value);

}  // namespace

bool VT_WIN32_MATH_DoublesAlmostEqual(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return a == b;
    }
    const std::int64_t ordered_a = OrderedBits(a);
    const std::int64_t ordered_b = OrderedBits(b);
    // The keys of finite doubles span almost 2^64, so their distance only fits unsigned: a signed
    // difference overflows for large values of opposite sign (2.0 and -2.0 are 2^63 apart).
    const std::uint64_t distance =
        ordered_a > ordered_b
            ? static_cast<std::uint64_t>(ordered_a) - static_cast<std::uint64_t>(ordered_b)
            : static_cast<std::uint64_t>(ordered_b) - static_cast<std::uint64_t>(ordered_a);
    return distance <= kMaxUlpDistance;
}

bool VT_WIN32_MATH_DoublesRatherNotEqual(double a, double b) {
    return !VT_WIN32_MATH_DoublesAlmostEqual(a, b);
}

namespace {

// The bit pattern as a signed integer that follows the order of the doubles: negative patterns
// (sign bit set) are mirrored to INT64_MIN - pattern, which sends -0.0 to 0 next to +0.0. No
// overflow: a negative pattern is at least INT64_MIN.
std::int64_t OrderedBits(double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    return bits < 0 ? INT64_MIN - bits : bits;
}

}  // namespace
