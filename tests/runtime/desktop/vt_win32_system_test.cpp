// System services of the desktop port: locks, environment, waits, thread names, error texts.
#include "vt_win32_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../kernel/kernel_harness.h"
#include "desktop_test_support.h"
#include "plat_clock.h"
#include "plat_sync.h"
#include "plat_thread.h"
#include "rtos_osal_win32.h"
#include "vt_win32_system_private.h"
#include "vt_win32_value_private.h"

namespace {

using desktop_test::ChildConsole;
using namespace std::chrono_literals;

// The built-in environment, with the front-end link on a stream that is never connected: suites
// running at the same time would otherwise meet on the link's default port.
const vantor::Vt2UiTransport kNoLink{};

// The front-end link is set to kNoLink and the built-in module table is installed before the
// module initialises. TearDown finalises the environment and puts back the default table and
// transport, so later tests start from the same state.
class VtWin32System : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        VT_WIN32_UseLinkTransport_i(&kNoLink, 1, false);
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
        VT_WIN32_SYSTEM_InitializeModule();
    }
    void TearDown() override {
        VT_WIN32_SYSTEM_FinalizeEnvironment();
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
        VT_WIN32_UseLinkTransport_i(nullptr, 0, true);
    }

    // Both steps are needed before any of the three locks is actually taken. The ASSERT only
    // returns from this helper, so the calling test keeps running after a failure.
    static void MakeReadyAndEnabled() {
        ASSERT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
        VT_WIN32_SYSTEM_EnableInterruptHandling();
    }
};

// enter reports whether the lock was really taken, and leave is given that result so it releases
// only what was taken.
struct Lock {
    const char* name;
    bool (*enter)();
    void (*leave)(bool entered);
};

constexpr Lock kCritical{"critical section", VT_WIN32_SYSTEM_EnterCriticalSection,
                         VT_WIN32_SYSTEM_LeaveCriticalSection};
constexpr Lock kInterrupt{"interrupt", VT_WIN32_SYSTEM_EnterInterrupt,
                          VT_WIN32_SYSTEM_LeaveInterrupt};
constexpr Lock kApi{"non-thread-safe API", VT_WIN32_SYSTEM_EnterNonThreadSafeVantorAPI,
                    VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPI};

// True when `contender` gets in on another thread while this thread holds `holder`. A contender
// that is let in is waited for (up to 10 s: a loaded machine may start its thread late); one that
// is kept out is watched for 100 ms. The contender's thread is joined before returning either way.
bool GetsInWhileHeld(const Lock& holder, const Lock& contender, bool expect_in) {
    // held is false while the port is not ready or interrupt handling is not enabled, and
    // leave(held) then releases nothing.
    const bool held = holder.enter();
    std::atomic<bool> in{false};
    std::thread other([&] {
        const bool entered = contender.enter();
        in = true;
        contender.leave(entered);
    });
    // For example, an expected exclusion stops watching after 100 ms, while an expected entry may
    // take up to 10000 ms.
    const auto until = std::chrono::steady_clock::now() + (expect_in ? 10000ms : 100ms);
    while (!in.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    const bool got_in = in.load();
    // The holder must leave before the join; otherwise a contender that is kept out would never
    // finish and the join would block.
    holder.leave(held);
    other.join();
    return got_in;
}

// Before the environment is up, and again before interrupt handling is enabled, enter returns
// false and takes nothing. After enabling, another thread's enter returns true at once.
TEST_F(VtWin32System, LocksAreTakenOnlyOnceReadyAndInterruptHandlingIsEnabled) {
    for (const Lock& lock : {kCritical, kInterrupt, kApi}) {
        SCOPED_TRACE(lock.name);
        // The module is initialised again because the previous iteration finalised the
        // environment.
        VT_WIN32_SYSTEM_InitializeModule();
        EXPECT_FALSE(lock.enter());
        // Leaving with false is a no-op, so it is harmless here.
        lock.leave(false);
        ASSERT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
        EXPECT_TRUE(VT_WIN32_SYSTEM_IsReady());
        EXPECT_FALSE(lock.enter());
        // Nothing was taken: another thread gets in at once now that the port is enabled.
        VT_WIN32_SYSTEM_EnableInterruptHandling();
        EXPECT_TRUE(VT_WIN32_SYSTEM_IsReadyAndInterruptHandlingIsEnabled());
        std::thread other([&] {
            const bool entered = lock.enter();
            EXPECT_TRUE(entered);
            lock.leave(entered);
        });
        other.join();
        VT_WIN32_SYSTEM_FinalizeEnvironment();
    }
}

// One pairing from the table: whether holding holder keeps contender out.
struct Exclusion {
    const Lock& holder;
    const Lock& contender;
    bool excludes;
};

// The global critical section and interrupt context share one section; the API section is apart.
const Exclusion kExclusions[] = {
    {kCritical, kCritical, true}, {kCritical, kInterrupt, true}, {kInterrupt, kCritical, true},
    {kApi, kApi, true},           {kApi, kCritical, false},      {kCritical, kApi, false},
};

// Each pair is checked with expect_in = !excludes, so excluded pairs get the short 100 ms watch
// and admitted pairs the long 10 s wait.
TEST_F(VtWin32System, EachSectionKeepsOutWhatSharesIt) {
    MakeReadyAndEnabled();
    for (const Exclusion& exclusion : kExclusions) {
        SCOPED_TRACE(std::string(exclusion.holder.name) + " against " + exclusion.contender.name);
        EXPECT_EQ(GetsInWhileHeld(exclusion.holder, exclusion.contender, !exclusion.excludes),
                  !exclusion.excludes);
    }
}

// These are globals because the task entry is a captureless lambda.
RtosTaskControlBlock g_task;
std::atomic<bool> g_inside{false};
std::atomic<bool> g_release{false};

TEST_F(VtWin32System, ATaskInTheGlobalCriticalSectionKeepsInterruptsOutAtSwitchPoints) {
    MakeReadyAndEnabled();
    kernel_test::KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateTask(
        &g_task, "Holder", 10,
        [](void*) {
            // entered is true here because the fixture helper made the port ready and enabled.
            const bool entered = VT_WIN32_SYSTEM_EnterCriticalSection();
            g_inside = entered;
            while (!g_release) {
                // Would hand over to a waiting interrupt without the
                // kernel lock.
                RTOS_OSAL_WIN32_PreemptionPoint();
                std::this_thread::yield();
            }
            VT_WIN32_SYSTEM_LeaveCriticalSection(entered);
            // The task parks forever after leaving instead of returning.
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    // Start runs on its own thread so this thread can raise the interrupt.
    std::thread starter([&] { kernel.Start(); });
    while (!g_inside) {
        std::this_thread::yield();
    }
    std::atomic<bool> interrupted{false};
    std::thread interrupt([&] {
        RTOS_OSAL_WIN32_EnterIRQ();
        interrupted = true;
        RTOS_OSAL_WIN32_ExitIRQ();
    });
    // For these 100 ms the interrupt must stay out while the task sits at preemption points.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(interrupted.load());
    g_release = true;
    interrupt.join();
    EXPECT_TRUE(interrupted.load());
    starter.join();
}

// Three nested levels of each section are held. Each exit helper drops every level in one call,
// and the other thread needs both sections.
TEST_F(VtWin32System, ExitHelpersReleaseEveryNestedLevelTheCallerHolds) {
    MakeReadyAndEnabled();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(VT_WIN32_SYSTEM_EnterCriticalSection());
        ASSERT_TRUE(VT_WIN32_SYSTEM_EnterNonThreadSafeVantorAPI());
    }
    std::atomic<bool> in{false};
    std::thread other([&] {
        const bool critical = VT_WIN32_SYSTEM_EnterCriticalSection();
        const bool api = VT_WIN32_SYSTEM_EnterNonThreadSafeVantorAPI();
        in = true;
        VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPI(api);
        VT_WIN32_SYSTEM_LeaveCriticalSection(critical);
    });
    VT_WIN32_SYSTEM_LeaveInterruptForExit_i();  // not in interrupt context: nothing to do
    // Both sections are still held at all three levels, so the other thread stays blocked.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(in.load());
    // With the critical section gone, the other thread still waits on the API section until the
    // next line.
    VT_WIN32_SYSTEM_LeaveCriticalSectionForExit_i();
    VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPIForExit_i();
    other.join();
    EXPECT_TRUE(in.load());
}

// Records the start and stop calls in the order they happen.
std::vector<std::string> g_log;

// A and C succeed and B fails. C's last field is true, so C's result is the one Initialize
// reports. C's stop records whether the port still counts as ready while stops run.
const vantor::EnvironmentModule kLoggingModules[] = {
    {"A", [] { return g_log.emplace_back("start A"), true; }, [] { g_log.emplace_back("stop A"); },
     false},
    {"B", [] { return g_log.emplace_back("start B"), false; }, [] { g_log.emplace_back("stop B"); },
     false},
    {"C", [] { return g_log.emplace_back("start C"), true; },
     [] { g_log.emplace_back(VT_WIN32_SYSTEM_IsReady() ? "stop C ready" : "stop C not ready"); },
     true},
};

// Start results other than the deciding module's are ignored. Stops run in reverse order, and
// "stop C not ready" shows readiness is cleared before the stops begin.
TEST_F(VtWin32System, EnvironmentStartsInOrderStopsInReverseOnceAndTakesTheDecidingResult) {
    g_log.clear();
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(kLoggingModules, 3);
    EXPECT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());  // B failed, but C decides
    EXPECT_TRUE(VT_WIN32_SYSTEM_IsReady());
    EXPECT_FALSE(VT_WIN32_SYSTEM_HasBeenFinalized());
    VT_WIN32_SYSTEM_FinalizeEnvironment();
    // The second finalise adds nothing to the log.
    VT_WIN32_SYSTEM_FinalizeEnvironment();
    EXPECT_EQ(g_log, (std::vector<std::string>{"start A", "start B", "start C", "stop C not ready",
                                               "stop B", "stop A"}));
    EXPECT_FALSE(VT_WIN32_SYSTEM_IsReady());
    EXPECT_TRUE(VT_WIN32_SYSTEM_HasBeenFinalized());

    // A failing deciding module makes Initialize return false, yet IsReady still reports true. Its
    // stop is null.
    const vantor::EnvironmentModule failing[] = {{"values", [] { return false; }, nullptr, true}};
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(failing, 1);
    EXPECT_FALSE(VT_WIN32_SYSTEM_InitializeEnvironment());
    EXPECT_TRUE(VT_WIN32_SYSTEM_IsReady());
    VT_WIN32_SYSTEM_FinalizeEnvironment();

    // The built-in table starts, its simulation-value module deciding.
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
    EXPECT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
}

// For example, 1500 gives (1500 + 500) / 1000 = 2. UINT32_MAX gives 4294967795 / 1000 = 4294967,
// whereas in 32 bits the sum would wrap to 499 and give 0.
TEST_F(VtWin32System, BusyWaitRoundsToTheNearestMillisecondFrom500Microseconds) {
    struct Case {
        std::uint32_t micro_seconds;
        std::uint32_t sleep_ms;
    };
    // Worked by hand: (n + 500) / 1000 from 500 on, in 64 bits.
    constexpr Case kCases[] = {
        {0, 0}, {499, 0}, {500, 1}, {1499, 1}, {1500, 2}, {2500, 3}, {UINT32_MAX, 4294967}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.micro_seconds);
        EXPECT_EQ(vantor::BusyWaitSleepMs(c.micro_seconds), c.sleep_ms);
    }
    // 300 µs rounds to a 0 ms sleep, yet the call must still take at least 300000 ns.
    const std::uint64_t start = plat::MonotonicNs();
    VT_WIN32_SYSTEM_BusyWaitMicroSeconds(300);
    EXPECT_GE(plat::MonotonicNs() - start, 300000u);
}

// Trailing line ends are stripped first, then trailing full stops. "Line\r\n." ends in a full
// stop, so the line-end pass removes nothing, and the full-stop pass then leaves "Line\r\n".
TEST_F(VtWin32System, ErrorTextsLoseTrailingLineEndsThenFullStops) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    constexpr Case kCases[] = {
        {"Access is denied.\r\n", "Access is denied"},
        {"The system cannot find the file specified.\n\r\n",
         "The system cannot find the file "
         "specified"},
        {"Wait...", "Wait"},
        {"Line\r\n.", "Line\r\n"},  // line ends first, then full stops: one pass each
        {"\r\n", ""},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vantor::TrimSystemErrorText(c.text), c.trimmed);
    }

    // The last system error code is read from errno, and the formatted message for ENOENT carries
    // no trailing full stop.
    errno = ENOENT;
    const std::uint32_t code = VT_WIN32_SYSTEM_GetLastSystemErrorCode();
    EXPECT_EQ(code, static_cast<std::uint32_t>(ENOENT));
    char* message = VT_WIN32_SYSTEM_GetFormattedSystemErrorMessage(code);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "No such file or directory");
    VT_WIN32_SYSTEM_FreeFormattedSystemErrorMessage(message);
    // Freeing null must be accepted.
    VT_WIN32_SYSTEM_FreeFormattedSystemErrorMessage(nullptr);
}

// A name set on a running thread takes effect: it is cut to 127 characters and then passed through
// plat::ShortThreadName. Setting a null name, setting a name after the thread is joined, or naming
// a thread that never started all return false.
TEST_F(VtWin32System, ThreadNamesAreShortenedAndOnlyRunningThreadsTakeThem) {
    struct Worker {
        plat::Event release{plat::Event::Mode::kManualReset};
        std::string seen;
    } worker;
    plat::Thread thread;
    ASSERT_TRUE(thread.Start(
        "Worker", 0,
        [](void* context) {
            auto* self = static_cast<Worker*>(context);
            // The worker blocks here so that naming happens while it is still running.
            self->release.Wait(plat::kWaitForever);
            self->seen = plat::CurrentThreadName();
        },
        &worker));
    const std::string long_name = "VT_WIN32_SOCKET_WorkerThread_" + std::string(200, 'x');
    EXPECT_TRUE(VT_WIN32_SYSTEM_SetThreadName(thread, long_name.c_str()));
    EXPECT_FALSE(VT_WIN32_SYSTEM_SetThreadName(thread, nullptr));
    worker.release.Set();
    ASSERT_TRUE(thread.Join(5000));
    EXPECT_EQ(worker.seen, plat::ShortThreadName(long_name.substr(0, 127)));
    EXPECT_FALSE(VT_WIN32_SYSTEM_SetThreadName(thread, "Late"));

    plat::Thread never_started;
    EXPECT_FALSE(VT_WIN32_SYSTEM_SetThreadName(never_started, "Nobody"));

    std::thread own([] {
        EXPECT_TRUE(VT_WIN32_SYSTEM_SetOwnThreadName("Own"));
        EXPECT_EQ(plat::CurrentThreadName(), "Own");
    });
    own.join();
}

TEST_F(VtWin32System, WaitForThreadShutdownReturnsOnceTheThreadHasEnded) {
    plat::Thread ending;
    ASSERT_TRUE(ending.Start(
        "Ending", 0, [](void*) { std::this_thread::sleep_for(100ms); }, nullptr));
    // This is static so the captureless lambda can reach it, and it is reset for each run.
    static int busy_calls = 0;
    busy_calls = 0;
    // The busy callback is polled until it returns false: ++busy_calls < 3 returns true for 1 and
    // 2 and false at 3, so 3 calls.
    EXPECT_TRUE(VT_WIN32_SYSTEM_WaitForThreadShutdown(
        ending, [](void*) { return ++busy_calls < 3; }, nullptr, "Ending"));
    EXPECT_EQ(busy_calls, 3);
    EXPECT_TRUE(ending.HasEnded());
    // Joined already, or never started: nothing to wait for.
    EXPECT_TRUE(VT_WIN32_SYSTEM_WaitForThreadShutdown(ending, nullptr, nullptr, "Ending"));
    plat::Thread never_started;
    EXPECT_TRUE(VT_WIN32_SYSTEM_WaitForThreadShutdown(never_started, nullptr, nullptr, nullptr));
}

// Each case runs in a child process. Exit code 252 and the console line give the reason, and
// ChildConsole keeps the child's text so it can be read back here.
TEST_F(VtWin32System, AThreadThatDoesNotEndOrStaysBusyEndsTheProcess) {
    ChildConsole console;
    EXPECT_EXIT(
        {
            console.Redirect();
            static plat::Event never(plat::Event::Mode::kManualReset);
            static plat::Thread stuck;
            stuck.Start(
                "Stuck", 0, [](void*) { never.Wait(plat::kWaitForever); }, nullptr);
            VT_WIN32_SYSTEM_WaitForThreadShutdown(stuck, nullptr, nullptr, "Stuck");
        },
        ::testing::ExitedWithCode(252), "");
    EXPECT_NE(console.Text().find("Thread \"Stuck\" has not ended within 3000 ms\r\n"),
              std::string::npos);

    EXPECT_EXIT(
        {
            console.Redirect();
            plat::Thread idle;
            VT_WIN32_SYSTEM_WaitForThreadShutdown(
                idle, [](void*) { return true; }, nullptr, "Busy");
        },
        ::testing::ExitedWithCode(252), "");
    EXPECT_NE(console.Text().find("Thread \"Busy\" is still busy after 3000 ms\r\n"),
              std::string::npos);
}

// Availability is checked by loading the named shared library. A null name returns false.
TEST_F(VtWin32System, ASharedLibraryIsAvailableWhenItLoads) {
    EXPECT_TRUE(VT_WIN32_SYSTEM_CheckIfDllIsAvailable("libc.so.6"));
    EXPECT_FALSE(VT_WIN32_SYSTEM_CheckIfDllIsAvailable("libcorvane-not-there.so"));
    EXPECT_FALSE(VT_WIN32_SYSTEM_CheckIfDllIsAvailable(nullptr));
}

// The rule by which a late interrupt call is skipped, on a clock the test sets. Changes: enabled
// at 10 ms, disabled at 30 ms, enabled at 50 ms (a second enable at 60 ms is no change).
class VtWin32SystemHandlingHistory : public ::testing::Test {
  protected:
    // A fake clock: static so that Clock, a plain function, can hand it to the history.
    static inline std::uint64_t now_ns = 0;
    static std::uint64_t Clock() { return now_ns; }
    static constexpr std::uint64_t kMs = 1000000;

    void SetUp() override {
        now_ns = 0;
        history.Reset();
    }
    // Moves the clock to at_ms and then records the change at that time.
    void SetAt(std::uint64_t at_ms, bool enabled) {
        now_ns = at_ms * kMs;
        history.Record(enabled);
    }

    vantor::InterruptHandlingHistory history{Clock};
};

TEST_F(VtWin32SystemHandlingHistory, APeriodDueWhileDisabledNeverRuns) {
    SetAt(10, true);
    SetAt(30, false);
    SetAt(50, true);
    SetAt(60, true);
    now_ns = 200 * kMs;  // the late thread looks at every period only now
    // A 1 ms interrupt from 0 to 80 ms: exactly the periods due in [10, 30) and from 50 on run.
    for (std::uint64_t due_ms = 0; due_ms <= 80; ++due_ms) {
        SCOPED_TRACE(due_ms);
        const bool enabled = (due_ms >= 10 && due_ms < 30) || due_ms >= 50;
        EXPECT_EQ(history.WasEnabledAt(due_ms * kMs), enabled);
    }
    // An enable counts from exactly its recorded nanosecond.
    EXPECT_FALSE(history.WasEnabledAt(50 * kMs - 1));  // a nanosecond before the enable
}

// Worked example with K = kKept: there are 2K changes, and the oldest kept one is change K at 10 *
// (K + 1) ms. It is an enable exactly when K is even, which is the expected value just after that
// time.
TEST_F(VtWin32SystemHandlingHistory, ForgottenChangesCountAsDisabled) {
    // Twice as many changes as are kept: times before the oldest kept one are no longer known.
    constexpr std::uint64_t kChanges = 2 * vantor::InterruptHandlingHistory::kKept;
    for (std::uint64_t i = 0; i < kChanges; ++i) {
        SetAt(10 * (i + 1), i % 2 == 0);  // enabled at 10, 30, 50...; disabled at 20, 40...
    }
    const std::uint64_t oldest_kept_ms =
        10 * (kChanges - vantor::InterruptHandlingHistory::kKept + 1);
    EXPECT_FALSE(history.WasEnabledAt(15 * kMs));  // was enabled, but no longer known
    EXPECT_FALSE(history.WasEnabledAt((oldest_kept_ms - 5) * kMs));
    EXPECT_EQ(history.WasEnabledAt((oldest_kept_ms + 5) * kMs),
              (kChanges - vantor::InterruptHandlingHistory::kKept) % 2 == 0);
    history.Reset();
    // After Reset, any time reads as disabled.
    EXPECT_FALSE(history.WasEnabledAt(now_ns));  // afresh: disabled since ever
}

// Unlike the tests above, this uses the port's real clock. The 1 ms pauses keep each sampled time
// strictly between the changes around it.
TEST_F(VtWin32System, InterruptCallsAreJudgedByTheirDueTime) {
    // The port's own clock: the pauses let it move on between the changes.
    MakeReadyAndEnabled();
    std::this_thread::sleep_for(1ms);
    const std::uint64_t while_enabled = plat::MonotonicNs();
    std::this_thread::sleep_for(1ms);
    VT_WIN32_SYSTEM_DisableInterruptHandling();
    std::this_thread::sleep_for(1ms);
    const std::uint64_t while_disabled = plat::MonotonicNs();
    std::this_thread::sleep_for(1ms);
    VT_WIN32_SYSTEM_EnableInterruptHandling();
    EXPECT_FALSE(VT_WIN32_SYSTEM_WasInterruptHandlingEnabledAt(while_disabled));
    EXPECT_TRUE(VT_WIN32_SYSTEM_WasInterruptHandlingEnabledAt(while_enabled));
    EXPECT_TRUE(VT_WIN32_SYSTEM_WasInterruptHandlingEnabledAt(plat::MonotonicNs()));
    VT_WIN32_SYSTEM_DisableInterruptHandling();
    EXPECT_FALSE(VT_WIN32_SYSTEM_WasInterruptHandlingEnabledAt(while_enabled));  // disabled now
}

}  // namespace
