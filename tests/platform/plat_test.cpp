// The platform layer: thread names, events, critical sections and the deadline timer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "../support/late_thread.h"
#include "plat_clock.h"
#include "plat_deadline_timer.h"
#include "plat_signals.h"
#include "plat_sync.h"
#include "plat_thread.h"

namespace {

struct NameCase {
    const char* name;
    const char* expected;
};

constexpr NameCase kNameCases[] = {
    {"APPLICATION", "APPLICATION"},
    {"ConfData_Task", "ConfData_Task"},
    {"exactly15chars_", "exactly15chars_"},
    {"RTOS_OSAL_Win32::OSLoop", "OSLoop"},
    {"RTOS_OSAL_Win32::SWTimer", "SWTimer"},
    {"ApplMain_USBFS_Task", "ApplMai~FS_Task"},
    {"A::VeryLongQualifiedName", "VeryLon~iedName"},
};

std::atomic<int> g_breaks{0};
void CountBreak(plat::ConsoleEvent event) {
    if (event == plat::ConsoleEvent::kCtrlBreak) {
        g_breaks.fetch_add(1);
    }
}
void OtherHandler(plat::ConsoleEvent) {}

// The signal thread runs once per process: a second start with its handler finds it running (a
// program instance run again in one process), another handler is refused, and a signal reaches
// the handler once.
TEST(PlatSignals, ASecondStartWithTheSameHandlerFindsTheThreadRunning) {
    plat::BlockConsoleSignals();
    EXPECT_FALSE(plat::StartConsoleSignalThread(nullptr));
    ASSERT_TRUE(plat::StartConsoleSignalThread(CountBreak));
    EXPECT_TRUE(plat::StartConsoleSignalThread(CountBreak));
    EXPECT_FALSE(plat::StartConsoleSignalThread(OtherHandler));
    ASSERT_EQ(kill(getpid(), SIGQUIT), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_breaks.load() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_breaks.load(), 1);
}

TEST(PlatThread, LongNamesAreShortenedTheSameWayEveryTime) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::ShortThreadName(c.name), c.expected);
        EXPECT_LE(plat::ShortThreadName(c.name).size(), 15u);
    }
}

TEST(PlatThread, JoinWithTimeOutTellsWhetherTheThreadEnded) {
    static std::atomic<bool> release{false};
    release = false;  // a repeated run starts its thread held again
    plat::Thread thread;
    ASSERT_TRUE(thread.Start(
        "Worker", 0,
        [](void*) {
            while (!release.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        nullptr));
    EXPECT_FALSE(thread.Join(20));
    EXPECT_FALSE(thread.HasEnded());
    release = true;
    EXPECT_TRUE(thread.Join(2000));
    EXPECT_TRUE(thread.HasEnded());
}

TEST(PlatSync, AutoResetEventReleasesOneWaitManualResetStaysSet) {
    plat::Event automatic(plat::Event::Mode::kAutoReset);
    automatic.Set();
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(5));

    plat::Event manual(plat::Event::Mode::kManualReset, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
}

TEST(PlatSync, EventSetFromAnotherThreadEndsAWait) {
    plat::Event event(plat::Event::Mode::kAutoReset);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        event.Set();
    });
    EXPECT_TRUE(event.Wait(plat::kWaitForever));
    setter.join();
}

TEST(PlatSync, CriticalSectionKnowsItsOwnerAndDepth) {
    plat::CriticalSection section;
    EXPECT_FALSE(section.IsOwnedByCurrentThread());
    section.Enter();
    section.Enter();
    EXPECT_EQ(section.DepthOfCurrentThread(), 2);
    std::thread other([&] {
        EXPECT_FALSE(section.IsOwnedByCurrentThread());
        EXPECT_FALSE(section.TryEnter());
    });
    other.join();
    section.Leave();
    section.Leave();
    EXPECT_EQ(section.DepthOfCurrentThread(), 0);
}

TEST(PlatSync, SemaphoreCountsPostsAndTimesOut) {
    plat::Semaphore semaphore(1);
    semaphore.Post();
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(5));
}

// Counts calls and can stall once inside a call to make the timer fall behind.
struct Counter {
    std::atomic<int> calls{0};
    std::atomic<int> stall_ms{0};
};

void CountCall(void* raw) {
    auto* counter = static_cast<Counter*>(raw);
    counter->calls.fetch_add(1);
    int stall = counter->stall_ms.exchange(0);
    if (stall > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stall));
    }
}

constexpr std::uint64_t kMs = 1000000;

// The timer's promise: a periodic event that falls behind is called once for every missed period,
// up to this many calls late one after another; only a thread held off longer may drop periods.
// Kept apart from the timer's own constant, so that a timer that drops sooner is caught.
constexpr std::uint32_t kPromisedCatchUp = 100;

// Counts, from inside the calls of a periodic event, the calls begun after the next deadline had
// passed, one after another: the timer may drop periods only after kPromisedCatchUp of them in a
// row, so their longest run tells whether a drop was allowed at all. The thread read the time
// before the call; the handler's later time sees at least as many calls late. Timer thread only,
// but for the longest run.
struct LateRun {
    std::uint32_t run = 0;
    std::atomic<std::uint32_t> longest{0};

    void Note(std::uint64_t call_deadline_ns, std::uint64_t period_ns) {
        if (call_deadline_ns + period_ns <= plat::MonotonicNs()) {
            longest = std::max(longest.load(), ++run);
        } else {
            run = 0;
        }
    }
};

// Checks that no period was dropped where the thread stayed inside its catch-up, or says that the
// machine held the thread off too long for the check to mean anything.
void ExpectNoneDroppedInsideTheCatchUp(std::uint64_t dropped, const LateRun& late) {
    if (late.longest.load() < kPromisedCatchUp) {
        EXPECT_EQ(dropped, 0u) << "at most " << late.longest.load() << " calls late in a row";
    } else {
        test_support::NoteUnmeasurable(
            "the timer thread was " + std::to_string(late.longest.load()) +
            " calls late in a row (limit " + std::to_string(kPromisedCatchUp) + "); " +
            std::to_string(dropped) + " periods dropped");
    }
}

// Watches a 1 ms periodic event from inside its calls: each call compares the periods accounted
// for (calls made plus periods dropped) with the periods elapsed since the start. A timer on
// absolute deadlines catches up whenever its thread runs, so some call late in the run finds the
// two equal, however long the thread was kept off the processor; a timer that re-arms from the
// moment of the call loses its wake-up latency every period and falls further behind each call.
struct PaceProbe {
    plat::DeadlineTimer* timer = nullptr;
    std::atomic<int> id{0};  // set after Add, while the first calls may already run
    std::uint64_t start_ns = 0;
    std::atomic<std::uint64_t> judged_from_ns{0};  // calls before this time are not judged
    std::atomic<int> stall_ms{0};                  // one call sleeps this long, then it is reset
    std::atomic<int> calls{0};
    std::atomic<std::int64_t> ahead{0};  // most periods accounted beyond those elapsed
    std::atomic<std::int64_t> least_lag{INT64_MAX};
    std::atomic<std::int64_t> most_lag{0};  // periods elapsed beyond those accounted, at worst
    LateRun late;
};

void ProbeCall(void* raw) {
    auto* probe = static_cast<PaceProbe*>(raw);
    probe->late.Note(probe->timer->CallDeadlineNs(), kMs);
    const std::int64_t made = probe->calls.fetch_add(1) + 1;
    const std::uint64_t now = plat::MonotonicNs();
    const auto elapsed = static_cast<std::int64_t>((now - probe->start_ns) / kMs);
    const std::int64_t accounted =
        made + static_cast<std::int64_t>(probe->timer->DroppedPeriods(probe->id.load()));
    if (accounted - elapsed > probe->ahead.load()) {
        probe->ahead = accounted - elapsed;
    }
    if (elapsed - accounted > probe->most_lag.load()) {
        probe->most_lag = elapsed - accounted;
    }
    if (now >= probe->judged_from_ns && elapsed - accounted < probe->least_lag.load()) {
        probe->least_lag = elapsed - accounted;
    }
    const int stall = probe->stall_ms.exchange(0);
    if (stall > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stall));
    }
}

TEST(PlatDeadlineTimer, PeriodicEventKeepsWallClockPace) {
    PaceProbe probe;
    plat::DeadlineTimer timer;
    probe.timer = &timer;
    probe.start_ns = plat::MonotonicNs();
    probe.judged_from_ns = probe.start_ns + 200 * kMs;
    ASSERT_TRUE(timer.Start("Ticker"));
    probe.id = timer.Add(probe.start_ns + kMs, kMs, ProbeCall, &probe);
    ASSERT_GT(probe.id.load(), 0);
    // Run until 200 calls were made after the judged span began (a loaded machine may take long).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (probe.calls.load() < 400 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    timer.Stop();
    ASSERT_GE(probe.calls.load(), 400);
    EXPECT_LE(probe.ahead.load(), 1);      // never a call before its deadline
    EXPECT_LE(probe.least_lag.load(), 1);  // caught up with wall-clock time after 200 periods
}

TEST(PlatDeadlineTimer, LateCallsAreCaughtUpOneByOneUpToTheLimit) {
    PaceProbe probe;
    plat::DeadlineTimer timer;
    probe.timer = &timer;
    probe.judged_from_ns = UINT64_MAX;
    ASSERT_TRUE(timer.Start("Ticker"));
    // The first deadline counts from the running thread, so a slow thread start is no lateness.
    // A stall of 20 periods leaves 80 periods of headroom below the limit for a loaded machine.
    probe.stall_ms = 20;  // the first call falls 20 periods behind: all are caught up
    probe.start_ns = plat::MonotonicNs();
    probe.id = timer.Add(probe.start_ns + kMs, kMs, ProbeCall, &probe);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Nothing dropped, unless a loaded machine kept the timer thread away far beyond the stall
    // (then the catch-up limit rightly applies and this phase proves nothing).
    ExpectNoneDroppedInsideTheCatchUp(timer.DroppedPeriods(probe.id.load()), probe.late);
    // Beyond the catch-up limit: the excess is dropped and the phase kept, so once the stall is
    // over the periods accounted for catch up with those elapsed.
    probe.judged_from_ns = plat::MonotonicNs() + 300 * kMs;
    probe.stall_ms = 250;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (probe.least_lag.load() > 1 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    timer.Stop();
    EXPECT_GT(timer.DroppedPeriods(probe.id.load()), 100u);
    EXPECT_LE(probe.ahead.load(), 1);
    EXPECT_LE(probe.least_lag.load(), 1);
}

// Calls made late (deadlines already past when added) still tell each the deadline it fell due at,
// one period apart: a handler judges its call by that, not by the time the thread got to it.
struct DeadlineProbe {
    plat::DeadlineTimer* timer = nullptr;
    std::array<std::uint64_t, 5> deadlines{};
    std::atomic<int> calls{0};
};

void RecordDeadline(void* raw) {
    auto* probe = static_cast<DeadlineProbe*>(raw);
    const int call = probe->calls.load();
    if (call < static_cast<int>(probe->deadlines.size())) {
        probe->deadlines[call] = probe->timer->CallDeadlineNs();
        probe->calls = call + 1;  // published after the deadline, read by the test thread
    }
}

TEST(PlatDeadlineTimer, ALateCallTellsTheDeadlineItFellDueAt) {
    DeadlineProbe periodic;
    DeadlineProbe once;
    plat::DeadlineTimer timer;
    periodic.timer = &timer;
    once.timer = &timer;
    ASSERT_TRUE(timer.Start("Ticker"));
    const std::uint64_t first = plat::MonotonicNs() - 50 * kMs;
    const int id = timer.Add(first, kMs, RecordDeadline, &periodic);
    timer.Add(first + kMs / 2, 0, RecordDeadline, &once);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((periodic.calls.load() < 5 || once.calls.load() < 1) &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    timer.Remove(id);
    timer.Stop();
    ASSERT_EQ(periodic.calls.load(), 5);
    for (std::size_t call = 0; call < periodic.deadlines.size(); ++call) {
        EXPECT_EQ(periodic.deadlines[call], first + call * kMs) << "call " << call;
    }
    ASSERT_EQ(once.calls.load(), 1);
    EXPECT_EQ(once.deadlines[0], first + kMs / 2);
}

TEST(PlatDeadlineTimer, OneShotRunsOnceAndRemovedEventsStop) {
    Counter once;
    Counter removed;
    plat::DeadlineTimer timer;
    ASSERT_TRUE(timer.Start("Ticker"));
    std::uint64_t now = plat::MonotonicNs();
    timer.Add(now + 5 * kMs, 0, CountCall, &once);
    int id = timer.Add(now + kMs, kMs, CountCall, &removed);
    // The one-shot call comes once the timer thread runs (late on a loaded machine).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((once.calls.load() == 0 || removed.calls.load() == 0) &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(timer.Remove(id));
    int calls_at_removal = removed.calls.load();
    EXPECT_FALSE(timer.Remove(id));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer.Stop();
    EXPECT_EQ(once.calls.load(), 1);
    EXPECT_LE(removed.calls.load(), calls_at_removal + 1);  // a call in progress may complete
}

// Holds its own periodic event from the first call: records when each call was made.
struct HoldProbe {
    plat::DeadlineTimer* timer = nullptr;
    std::atomic<int> id{0};
    std::uint32_t hold_periods = 0;
    std::atomic<std::uint64_t> first_held_deadline{0};
    std::atomic<int> calls{0};
    std::atomic<std::uint64_t> second_call_ns{0};
    LateRun late;  // of the calls after the held ones, which alone may count as late
};

void HoldCall(void* raw) {
    auto* probe = static_cast<HoldProbe*>(raw);
    const int made = probe->calls.fetch_add(1) + 1;
    if (made > static_cast<int>(probe->hold_periods) + 1) {
        probe->late.Note(probe->timer->CallDeadlineNs(), kMs);
    }
    if (made == 1) {
        while (probe->id.load() == 0) {
            std::this_thread::yield();
        }
        probe->first_held_deadline = probe->timer->Hold(probe->id.load(), probe->hold_periods);
    } else if (made == 2) {
        probe->second_call_ns = plat::MonotonicNs();
    }
}

TEST(PlatDeadlineTimer, HeldPeriodsAreCalledTogetherAtTheHoldsEndAndNeverDropped) {
    HoldProbe probe;
    plat::DeadlineTimer timer;
    probe.timer = &timer;
    probe.hold_periods = 300;  // three times the catch-up limit
    ASSERT_TRUE(timer.Start("Ticker"));
    const std::uint64_t start = plat::MonotonicNs();
    probe.id = timer.Add(start + kMs, kMs, HoldCall, &probe);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (probe.calls.load() < 302 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int calls = probe.calls.load();
    const std::uint64_t now = plat::MonotonicNs();
    timer.Stop();
    ASSERT_GE(calls, 302);
    EXPECT_EQ(probe.first_held_deadline.load(), start + 2 * kMs);
    // Nothing of the hold came before the deadline of the call the hold waited for (call 302).
    EXPECT_GE(probe.second_call_ns.load(), start + 302 * kMs);
    // The held calls never count as late, so none of them is dropped; a thread held off past its
    // catch-up after the hold may drop later periods (a loaded machine).
    ExpectNoneDroppedInsideTheCatchUp(timer.DroppedPeriods(probe.id.load()), probe.late);
    EXPECT_LE(static_cast<std::uint64_t>(calls), (now - start) / kMs + 1);
    // A one-shot event, an unknown id and a hold of nothing are refused.
    const int once = timer.Add(now + 1000 * kMs, 0, CountCall, nullptr);
    EXPECT_EQ(timer.Hold(once, 5), 0u);
    EXPECT_EQ(timer.Hold(999, 5), 0u);
    EXPECT_EQ(timer.Hold(probe.id.load(), 0), 0u);
    EXPECT_FALSE(timer.EndHold(probe.id.load()));
}

// Counts its calls and names the thread that makes them.
struct SleeperProbe {
    std::atomic<int> calls{0};
    std::atomic<long> thread_id{0};
};

void SleeperCall(void* raw) {
    auto* probe = static_cast<SleeperProbe*>(raw);
    probe->thread_id = static_cast<long>(::syscall(SYS_gettid));
    probe->calls.fetch_add(1);
}

// Times a thread of this process gave up the processor of its own accord (slept or waited).
std::uint64_t VoluntarySwitches(long thread_id) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread_id) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::stoull(line.substr(line.find(':') + 1));
        }
    }
    return 0;
}

// Page faults of a thread of this process that had to wait for a read (each one a wait of its own
// accord too).
std::uint64_t MajorFaults(long thread_id) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread_id) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    for (int i = 0; i < 10 && fields >> field; ++i) {  // the state, then majflt tenth
    }
    return field.empty() ? 0 : std::stoull(field);
}

// Holds planned by another thread between two calls, as a task planning a quiet spell does: the
// sleeping timer thread is not woken at the deadline the hold took over, only at the hold's end,
// where it makes the held calls and the one after them.
TEST(PlatDeadlineTimer, AHoldFromAnotherThreadDoesNotWakeTheSleepingThread) {
    constexpr std::uint64_t kPeriod = 20 * kMs;
    constexpr int kRounds = 10;
    constexpr std::uint32_t kHeld = 3;
    SleeperProbe probe;
    plat::DeadlineTimer timer;
    ASSERT_TRUE(timer.Start("Ticker"));
    const int id = timer.Add(plat::MonotonicNs() + kPeriod, kPeriod, SleeperCall, &probe);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto wait_for_calls = [&](int wanted) {
        while (probe.calls.load() < wanted && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return probe.calls.load() >= wanted;
    };
    ASSERT_TRUE(wait_for_calls(1));
    const long thread_id = probe.thread_id.load();
    const std::uint64_t switches0 = VoluntarySwitches(thread_id);
    const std::uint64_t faults0 = MajorFaults(thread_id);
    const int calls0 = probe.calls.load();
    int rounds = 0;
    // Holds made only once the deadline they took over had come (the thread may have woken for
    // it already), or tried while a call was still under way (the thread may have waited for the
    // queue's lock on its way out of the call).
    int late_holds = 0;
    for (; rounds < kRounds; ++rounds) {
        // Between two calls: a call still under way refuses the hold.
        std::uint64_t taken_over = 0;
        bool refused = false;
        while ((taken_over = timer.HoldBetweenCalls(id, kHeld)) == 0 &&
               std::chrono::steady_clock::now() < give_up) {
            refused = true;
            std::this_thread::yield();
        }
        if (refused || plat::MonotonicNs() >= taken_over) {
            ++late_holds;
        }
        // No call is made from here to the hold's end, where the held calls and the one after
        // them are made together.
        const int held_from = probe.calls.load();
        if (!wait_for_calls(held_from + static_cast<int>(kHeld) + 1)) {
            break;
        }
        // Let the call that was counted return before the next hold is tried.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Waits for a page to be read back in (a loaded machine) are no wake-ups of the timer.
    const std::uint64_t waits = VoluntarySwitches(thread_id) - switches0;
    const std::uint64_t switches = waits - std::min(waits, MajorFaults(thread_id) - faults0);
    // Calls no hold covered: the one each hold's end is for, and those this thread, held off by a
    // loaded machine, let fall due before it came to a round's hold.
    const int unheld = probe.calls.load() - calls0 - rounds * static_cast<int>(kHeld);
    timer.Stop();
    ASSERT_EQ(rounds, kRounds);
    // One wake-up for each call no hold covered; the held calls are made with the call at their
    // hold's end. A thread woken at the taken-over deadline as well would take one more a round. A
    // hold made late may cost that wake-up too, and a few more are left for other waits of a
    // loaded machine. With half the holds late the two cannot be told apart.
    constexpr int kSlack = kRounds / 2;
    if (late_holds + kSlack < kRounds) {
        EXPECT_LE(switches, static_cast<std::uint64_t>(unheld + late_holds + kSlack))
            << late_holds << " of " << kRounds << " holds came late or during a call, " << unheld
            << " calls no hold covered";
    } else {
        test_support::NoteUnmeasurable(std::to_string(late_holds) + " of " +
                                       std::to_string(kRounds) +
                                       " holds came late or during a call");
    }
    EXPECT_EQ(timer.DroppedPeriods(id), 0u);
}

// Stalls in its first call; in its second takes over up to three of the calls due by then.
// Also counts the calls late one after another.
struct TakeProbe {
    plat::DeadlineTimer* timer = nullptr;
    std::atomic<int> id{0};
    std::atomic<int> calls{0};
    std::atomic<std::uint32_t> taken{0};
    LateRun late;
};

void TakeCall(void* raw) {
    auto* probe = static_cast<TakeProbe*>(raw);
    probe->late.Note(probe->timer->CallDeadlineNs(), kMs);
    const int made = probe->calls.fetch_add(1) + 1;
    if (made == 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else if (made == 2) {
        std::uint32_t taken = 0;
        EXPECT_TRUE(probe->timer->TakeDueCalls(probe->id.load(), plat::MonotonicNs(), 3, &taken));
        probe->taken = taken;
    }
}

// A handler that makes due calls together with its own: the thread skips exactly those, so every
// period is accounted for once and never early.
TEST(PlatDeadlineTimer, AHandlerTakesOverCallsThatAreDueAndTheThreadSkipsThem) {
    TakeProbe probe;
    plat::DeadlineTimer timer;
    probe.timer = &timer;
    ASSERT_TRUE(timer.Start("Ticker"));
    const std::uint64_t start = plat::MonotonicNs() + 5 * kMs;  // the id is stored by then
    probe.id = timer.Add(start, kMs, TakeCall, &probe);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (probe.calls.load() + probe.taken.load() < 60 &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    timer.Stop();
    // Read once the thread has ended: no call or drop can follow, so every period accounted for
    // fell due by now.
    const std::uint64_t now = plat::MonotonicNs();
    // A thread held off for more than its catch-up limit drops periods (a loaded machine): they
    // count as accounted for, once, as the calls made and taken over do. Short of that limit (the
    // stall makes some 19 calls late in a row) no period may be dropped.
    const std::uint64_t dropped = timer.DroppedPeriods(probe.id.load());
    const std::uint64_t accounted = probe.calls.load() + probe.taken.load() + dropped;
    EXPECT_EQ(probe.taken.load(), 3u);  // some 19 were due after the stall
    EXPECT_GE(accounted, 60u);
    EXPECT_LE(accounted, (now - start) / kMs + 1);
    ExpectNoneDroppedInsideTheCatchUp(dropped, probe.late);
    std::uint32_t taken = 7;
    const int once = timer.Add(now + 1000 * kMs, 0, TakeCall, &probe);
    EXPECT_FALSE(timer.TakeDueCalls(once, now + 2000 * kMs, 3, &taken));
    EXPECT_EQ(taken, 0u);
    EXPECT_FALSE(timer.TakeDueCalls(999, now, 3, &taken));
}

// Counts calls and keeps the time of the first call made from a given moment on.
struct ResumeProbe {
    std::atomic<int> calls{0};
    std::atomic<std::uint64_t> from_ns{UINT64_MAX};
    std::atomic<std::uint64_t> first_call_from_ns{0};
};

void ResumeCall(void* raw) {
    auto* probe = static_cast<ResumeProbe*>(raw);
    probe->calls.fetch_add(1);
    const std::uint64_t now = plat::MonotonicNs();
    std::uint64_t none = 0;
    if (now >= probe->from_ns.load()) {
        probe->first_call_from_ns.compare_exchange_strong(none, now);
    }
}

// A resting event makes no call; resumed, it goes on at the next point of its grid, without
// catching up the calls it skipped and without counting them as dropped.
TEST(PlatDeadlineTimer, ARestingEventSkipsItsCallsAndResumesOnItsGrid) {
    constexpr std::uint64_t kPeriod = 10 * kMs;
    ResumeProbe probe;
    plat::DeadlineTimer timer;
    ASSERT_TRUE(timer.Start("Ticker"));
    const std::uint64_t first = plat::MonotonicNs() + kPeriod;
    const int id = timer.Add(first, kPeriod, ResumeCall, &probe);
    ASSERT_TRUE(timer.Rest(id));
    const int at_rest = probe.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int while_resting = probe.calls.load();
    EXPECT_LE(while_resting - at_rest, 1);  // a call may have been under way
    const std::uint64_t resumed_at = plat::MonotonicNs();
    probe.from_ns = resumed_at;
    ASSERT_TRUE(timer.Resume(id));
    EXPECT_FALSE(timer.Resume(id));  // not resting any more
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (probe.calls.load() < while_resting + 3 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int after = probe.calls.load() - while_resting;
    const std::uint64_t now = plat::MonotonicNs();
    timer.Stop();
    ASSERT_GE(after, 3);
    const std::uint64_t next_point = first + ((resumed_at - first) / kPeriod + 1) * kPeriod;
    EXPECT_GE(probe.first_call_from_ns.load(), next_point);
    EXPECT_LE(static_cast<std::uint64_t>(after), (now - resumed_at) / kPeriod + 1);
    EXPECT_EQ(timer.DroppedPeriods(id), 0u);
    // Only a periodic event rests.
    const int once = timer.Add(now + 1000 * kMs, 0, ResumeCall, &probe);
    EXPECT_FALSE(timer.Rest(once));
    EXPECT_FALSE(timer.Rest(999));
    EXPECT_FALSE(timer.Resume(999));
}

TEST(PlatDeadlineTimer, HeldCallsDueAreTakenOverOrMadeAtOnceWhenTheHoldEnds) {
    for (const bool take_over : {true, false}) {
        SCOPED_TRACE(take_over ? "taken over" : "ended");
        HoldProbe probe;
        plat::DeadlineTimer timer;
        probe.timer = &timer;
        probe.hold_periods = 10000;
        ASSERT_TRUE(timer.Start("Ticker"));
        const std::uint64_t start = plat::MonotonicNs();
        probe.id = timer.Add(start + kMs, kMs, HoldCall, &probe);
        while (probe.first_held_deadline.load() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        EXPECT_EQ(probe.calls.load(), 1);
        std::uint32_t taken = 0;
        const std::uint64_t at = plat::MonotonicNs();
        if (take_over) {
            EXPECT_TRUE(timer.TakeHeldDue(probe.id.load(), at, &taken));
            std::uint32_t again = 5;
            EXPECT_FALSE(timer.TakeHeldDue(probe.id.load(), at, &again));  // the hold has ended
            EXPECT_EQ(again, 0u);
            EXPECT_EQ(taken, (at - (start + 2 * kMs)) / kMs + 1);
        } else {
            EXPECT_TRUE(timer.EndHold(probe.id.load()));
        }
        // The thread goes on with the periods after them on schedule (a loaded machine may keep
        // it waiting a while).
        const std::uint64_t wanted = (at - start) / kMs + 20;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (probe.calls.load() + taken < wanted && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const int calls = probe.calls.load();
        const std::uint64_t now = plat::MonotonicNs();
        timer.Stop();
        // Every period is accounted for exactly once, by the thread or by the taker, never early.
        const std::uint64_t accounted = static_cast<std::uint64_t>(calls) + taken;
        EXPECT_GE(accounted, wanted);
        EXPECT_LE(accounted, (now - start) / kMs + 1);
        EXPECT_EQ(timer.DroppedPeriods(probe.id.load()), 0u);
    }
}

}  // namespace
