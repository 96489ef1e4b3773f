/*
 * Wraps the POSIX monotonic and process CPU clocks as nanosecond counts and sleeps against
 * absolute monotonic deadlines. SleepMs turns a relative wait into such a deadline.
 */
#include "plat_clock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace plat {

namespace {

std::uint64_t ToNs(const timespec& ts) {
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace

std::uint64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ToNs(ts);
}

void SleepMs(std::uint32_t ms) {
    if (ms == 0) {
        // A zero wait only gives up the processor rather than computing a deadline.
        sched_yield();
        return;
    }
    SleepUntilNs(MonotonicNs() + static_cast<std::uint64_t>(ms) * 1000000u);
}

void SleepUntilNs(std::uint64_t deadline_ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline_ns / 1000000000u);
    ts.tv_nsec = static_cast<long>(deadline_ns % 1000000000u);
    // clock_nanosleep returns the error number instead of setting errno; retrying with the same
    // absolute deadline keeps a signal from lengthening the total sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

std::uint64_t ProcessCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ToNs(ts);
}

}  // namespace plat
