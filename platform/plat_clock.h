// Monotonic time and sleeping. All times are CLOCK_MONOTONIC, never the wall clock, so that
// deadlines do not move when the system time is set.
#pragma once

#include <cstdint>

namespace plat {

// Nanoseconds since an arbitrary fixed point (CLOCK_MONOTONIC). Any thread.
std::uint64_t MonotonicNs();

// Milliseconds since the same point. Any thread.
inline std::uint64_t MonotonicMs() {
    return MonotonicNs() / 1000000u;
}

// Sleeps at least the given number of milliseconds (0 yields the processor). Any thread.
void SleepMs(std::uint32_t ms);

// Sleeps until MonotonicNs() has reached the given absolute value. Any thread.
void SleepUntilNs(std::uint64_t deadline_ns);

// CPU time used by the whole process so far, in nanoseconds (user and system).
std::uint64_t ProcessCpuNs();

}  // namespace plat
