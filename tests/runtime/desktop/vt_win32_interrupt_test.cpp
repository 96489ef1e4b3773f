// Simulated interrupts and the watchdog on the interrupt thread, with the desktop port's
// environment reduced to the interrupt module.
#include "vt_win32_interrupt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "../../support/late_thread.h"
#include "../../support/time_scale.h"
#include "plat_clock.h"
#include "vt_main.h"
#include "vt_system.h"
#include "vt_watchdog.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"

namespace {

using namespace std::chrono_literals;

constexpr vantor::EnvironmentModule kInterruptsOnly[] = {
    {.name = "interrupts",
     .initialize = [] { return VT_WIN32_INTERRUPT_InitializeModule(), true; },
     .finalize = VT_WIN32_INTERRUPT_FinalizeModule,
     .decides_result = false},
};

class VtWin32Interrupt : public ::testing::Test {
  protected:
    void SetUp() override {
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(kInterruptsOnly, 1);
        VT_WIN32_SYSTEM_InitializeModule();
        VT_WIN32_SYSTEM_InitializeEnvironment();
        VT_WIN32_SYSTEM_EnableInterruptHandling();
        VT_MAIN_Restart(0);
        g_calls = 0;
    }
    void TearDown() override {
        VT_WIN32_SYSTEM_FinalizeEnvironment();
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
    }

    static inline std::atomic<int> g_calls{0};
    static void Count(std::uint32_t) { g_calls.fetch_add(1); }
};

TEST_F(VtWin32Interrupt, OneShotRunsOnceAndFreesItsSlot) {
    std::uint32_t slot = 0;
    ASSERT_TRUE(VT_WIN32_INTERRUPT_Start(&slot, 100, Count, false, "once"));
    EXPECT_EQ(slot, 1u);
    // Its call comes once the interrupt thread runs (late on a loaded machine); no second follows.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (g_calls.load() == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(g_calls.load(), 1);
    // The slot is free again: the next start gets the lowest slot, which is 1 once more.
    std::uint32_t next = 0;
    VT_WIN32_INTERRUPT_Start(&next, 3600000, Count, true, "later");
    EXPECT_EQ(next, 1u);
}

// Times of the calls of a periodic interrupt, taken in the handler itself, with the times they
// fell due.
struct CallTimes {
    static constexpr int kMax = 64;
    static inline std::atomic<int> count{0};
    static inline std::atomic<int> noted{0};  // calls whose times are written
    static inline std::array<std::atomic<std::uint64_t>, kMax> ns{};
    static inline std::array<std::atomic<std::uint64_t>, kMax> due_ns{};
    static void Note(std::uint32_t) {
        const int n = count.fetch_add(1);
        if (n < kMax) {
            ns[static_cast<std::size_t>(n)] = plat::MonotonicNs();
            due_ns[static_cast<std::size_t>(n)] = VT_WIN32_INTERRUPT_CallDueNs_i();
            noted.fetch_add(1);
        }
    }
};

// The period is judged twice. The times the calls fell due lie exactly one period apart from one
// period after the start on, however late the interrupt thread got to them, and no call comes
// before its time. The intervals between calls the thread made on time (within a fifth of the
// period of their due times) must be the period too; a loaded machine makes calls late and the
// late thread catches up with short intervals, so the intervals are judged only where enough calls
// were on time, else the test says that this machine left the case unmeasured.
TEST_F(VtWin32Interrupt, PeriodicInterruptKeepsItsPeriodUntilStopped) {
    constexpr std::uint64_t kPeriodNs = 5000000;
    constexpr std::uint64_t kOnTimeNs = kPeriodNs / 5;
    constexpr std::size_t kIntervalsJudged = 16;
    CallTimes::count = 0;
    CallTimes::noted = 0;
    std::uint32_t slot = 0;
    const std::uint64_t before_start = plat::MonotonicNs();
    ASSERT_TRUE(VT_WIN32_INTERRUPT_Start(&slot, 5, CallTimes::Note, true, "periodic"));
    const std::uint64_t after_start = plat::MonotonicNs();
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (CallTimes::noted.load() < CallTimes::kMax &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
    }
    VT_WIN32_INTERRUPT_Stop(slot);
    ASSERT_EQ(CallTimes::noted.load(), CallTimes::kMax);
    // The grid starts one period after the start, by this test's own clock.
    EXPECT_GE(CallTimes::due_ns[0], before_start + kPeriodNs);
    EXPECT_LE(CallTimes::due_ns[0], after_start + kPeriodNs);
    std::vector<std::uint64_t> on_time_intervals;
    std::uint64_t latest_ns = 0;
    std::size_t wrong_spacing = 0;  // the first call not one period after the one before
    for (std::size_t n = 0; n < CallTimes::kMax; ++n) {
        const std::uint64_t due = CallTimes::due_ns[n];
        const std::uint64_t made = CallTimes::ns[n];
        ASSERT_GE(made, due) << "call " << n << " came before its time";
        latest_ns = std::max(latest_ns, made - due);
        if (n == 0) {
            continue;
        }
        if (due - CallTimes::due_ns[n - 1] != kPeriodNs && wrong_spacing == 0) {
            wrong_spacing = n;
            ADD_FAILURE() << "call " << n << " fell due " << due - CallTimes::due_ns[n - 1]
                          << " ns after the one before, not " << kPeriodNs;
        }
        if (made - due < kOnTimeNs && CallTimes::ns[n - 1] - CallTimes::due_ns[n - 1] < kOnTimeNs) {
            on_time_intervals.push_back(made - CallTimes::ns[n - 1]);
        }
    }
    if (on_time_intervals.size() >= kIntervalsJudged) {
        auto middle = on_time_intervals.begin() + on_time_intervals.size() / 2;
        std::nth_element(on_time_intervals.begin(), middle, on_time_intervals.end());
        EXPECT_NEAR(static_cast<double>(*middle) / 1e6, 5.0, 1.0);
    } else {
        test_support::NoteUnmeasurable(
            "only " + std::to_string(on_time_intervals.size()) +
            " intervals between calls on time (needs " + std::to_string(kIntervalsJudged) +
            "); the latest call came " + std::to_string(latest_ns / 1000) + " us after its time");
    }
    // Stopped: no call after the one that may have been under way.
    const int stopped_at = CallTimes::count.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(CallTimes::count.load(), stopped_at + 1);
}

TEST_F(VtWin32Interrupt, HandlersAreSkippedNotQueuedWhileHandlingIsDisabled) {
    std::uint32_t slot = 0;
    VT_WIN32_SYSTEM_DisableInterruptHandling();
    ASSERT_TRUE(VT_WIN32_INTERRUPT_Start(&slot, 5, Count, true, "periodic"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(g_calls.load(), 0);
    const auto enabled_at = std::chrono::steady_clock::now();
    VT_WIN32_SYSTEM_EnableInterruptHandling();
    // The calls come back once the interrupt thread gets to run, which a loaded machine may delay.
    const auto give_up = enabled_at + 10s;
    while (g_calls.load() == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(50ms);
    const int calls = g_calls.load();
    // No burst of the 20 skipped calls: at most one call per 5 ms that really passed since
    // handling came back (this thread may wake late on a loaded machine), plus a little slack.
    const auto passed = std::chrono::steady_clock::now() - enabled_at;
    EXPECT_LE(calls, static_cast<int>(passed / 5ms) + 3);
    EXPECT_GE(calls, 1);
}

// A one-shot handler keeps the interrupt thread busy while the periods of a 5 ms interrupt fall due
// with handling disabled, and handling is enabled again before the thread is let go: the thread is
// then late for every one of those periods, as on a loaded machine, and must make none of them.
TEST_F(VtWin32Interrupt, PeriodsDueWhileHandlingWasDisabledAreSkippedByALateThread) {
    static std::atomic<bool> holding{false};
    static std::atomic<bool> release{false};
    holding = false;
    release = false;
    ASSERT_TRUE(VT_WIN32_INTERRUPT_Start(
        nullptr, 1,
        [](std::uint32_t) {
            holding = true;
            while (!release.load()) {
                std::this_thread::sleep_for(1ms);
            }
        },
        false, "holder"));
    struct LetGo {
        ~LetGo() { release = true; }  // on every way out: the stop waits for the thread
    } let_go;
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!holding.load() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(holding.load());

    VT_WIN32_SYSTEM_DisableInterruptHandling();
    std::uint32_t slot = 0;
    ASSERT_TRUE(VT_WIN32_INTERRUPT_Start(&slot, 5, Count, true, "periodic"));
    std::this_thread::sleep_for(100ms);  // 20 periods fall due while handling is disabled
    const auto enabled_at = std::chrono::steady_clock::now();
    VT_WIN32_SYSTEM_EnableInterruptHandling();
    release = true;
    while (g_calls.load() == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
    }
    VT_WIN32_INTERRUPT_Stop(slot);
    const auto passed = std::chrono::steady_clock::now() - enabled_at;
    // Only periods due after the enable may run: at most one per 5 ms since then, plus the first.
    EXPECT_GE(g_calls.load(), 1);
    EXPECT_LE(g_calls.load(), static_cast<int>(passed / 5ms) + 1);
}

TEST_F(VtWin32Interrupt, ProhibitedCallbacksGiveSlotsWithoutTimers) {
    ASSERT_TRUE(VT_WIN32_INTERRUPT_ProhibitCallbacks_i());
    std::uint32_t periodic = 0;
    std::uint32_t once = 0;
    EXPECT_TRUE(VT_WIN32_INTERRUPT_Start(&periodic, 1, Count, true, "periodic"));
    EXPECT_TRUE(VT_WIN32_INTERRUPT_Start(&once, 1, Count, false, "once"));
    EXPECT_EQ(periodic, 1u);
    EXPECT_EQ(once, 0u);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(g_calls.load(), 0);
    EXPECT_FALSE(VT_WIN32_INTERRUPT_ProhibitCallbacks_i());  // an interrupt exists now
}

TEST_F(VtWin32Interrupt, FullTableEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (std::uint32_t i = 0; i <= VT_WIN32_INTERRUPT_SLOTS; ++i) {
                VT_WIN32_INTERRUPT_Start(nullptr, 3600000, Count, true, "filler");
            }
        },
        ::testing::ExitedWithCode(252), "interrupt table is full");
}

TEST_F(VtWin32Interrupt, KickedWatchdogNeverExpiresUnkickedOneRequestsARestart) {
    const auto timeout = test_support::Scaled(500ms);
    VT_WATCHDOG_SetTimeout(static_cast<std::uint32_t>(timeout.count()));
    // Kicked every 50 ms over three time-outs: this thread may wake late on a loaded machine, but
    // not by the nine tenths of the time-out it would take to let the watchdog expire.
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(timeout / 10);
        EXPECT_TRUE(VT_WATCHDOG_TimerReload());
    }
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 0);
    // Left alone: the restart request comes once the interrupt thread runs the expiry, however
    // late, and never before the time-out has passed since the last kick.
    const auto kicked_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(VT_WATCHDOG_TimerReload());
    while (VT_MAIN_GetRestartRequest_i() == 0 &&
           std::chrono::steady_clock::now() < kicked_at + 10s) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - kicked_at, timeout);
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), VT_SYSTEM_WATCHDOG);
    EXPECT_FALSE(VT_WATCHDOG_TimerReload());  // an expired watchdog no longer runs
}

}  // namespace
