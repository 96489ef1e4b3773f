// Tickless idle on the real tick thread "VT_Ticker": every consumer of the tick fires on the same
// tick number, counted from its arming, whether the ticker sleeps through idle stretches or wakes
// every millisecond; the tick hook sees every tick once, in order; and an interrupt from another
// thread during a hold sees the current tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_timer.h"
#include "kernel_harness.h"
#include "late_thread.h"
#include "plat_clock.h"
#include "rtos_osal_win32.h"
#include "vt_adc.h"
#include "vt_main.h"
#include "vt_os.h"
#include "vt_ticker.h"
#include "vt_timer.h"
#include "vt_win32_interrupt.h"
#include "vt_win32_section.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"
#include "vt_win32_value.h"
#include "vt_win32_value_private.h"
#include "vt_win32_vt2ui.h"

namespace {

using namespace std::chrono_literals;

constexpr vantor::EnvironmentModule kInterruptsOnly[] = {
    {.name = "interrupts",
     .initialize = [] { return VT_WIN32_INTERRUPT_InitializeModule(), true; },
     .finalize = VT_WIN32_INTERRUPT_FinalizeModule,
     .decides_result = false},
};

// With the simulation values as well, their link on a stream that never connects.
const vantor::Vt2UiTransport kNoLink{};
constexpr vantor::EnvironmentModule kInterruptsAndValues[] = {
    {.name = "interrupts",
     .initialize = [] { return VT_WIN32_INTERRUPT_InitializeModule(), true; },
     .finalize = VT_WIN32_INTERRUPT_FinalizeModule,
     .decides_result = false},
    {.name = "simulation values",
     .initialize = VT_WIN32_InitializeModule,
     .finalize = VT_WIN32_FinalizeModule,
     .decides_result = true},
};

std::uint64_t Delivered() {
    return RTOS_OSAL_WIN32_GetDeliveredTick_i();
}

// The consumers of the table, each with the tick it was armed at and the tick it fired at.
enum Consumer {
    kKernelDelay,
    kKernelTimer,
    kRuntimeElement,
    kCooperativeDelay,
    kSoftTimerSlot0,
    kSoftTimerSlot14,
    kConsumers
};
constexpr const char* kNames[kConsumers] = {"kernel delay 7",     "kernel timer period 13",
                                            "runtime element 25", "cooperative delay 3",
                                            "soft timer slot 0",  "soft timer slot 14"};

struct Observed {
    std::atomic<std::uint64_t> armed[kConsumers]{};
    std::atomic<std::uint64_t> fired[kConsumers]{};
    // The tick hook's view: the last tick it saw and whether one came twice or was left out.
    std::atomic<std::uint64_t> last_tick{0};
    std::atomic<int> out_of_order{0};
    std::atomic<int> hook_calls{0};
    // Called in the tick after the ticker's hook, when set.
    std::atomic<void (*)()> after_tick{nullptr};
};
Observed* g_observed = nullptr;

VtOsTask g_cooperative{};
VtTimerElement g_element{};
RtosTimer g_kernel_timer{};
RtosEvent g_go{};

void FireAt(Consumer consumer, std::uint64_t tick) {
    std::uint64_t none = 0;
    g_observed->fired[consumer].compare_exchange_strong(none, tick);
}

// Consumers that run inside the tick read the tick itself.
void Fire(Consumer consumer) {
    FireAt(consumer, Delivered());
}

RtosTaskControlBlock g_delay_task{};
std::atomic<bool> g_delay_begun{false};

// Installed before the ticker's own hook, which it then calls: watches the tick numbers and the
// cooperative task, which becomes ready inside the tick.
void ObservingTickHook() {
    const std::uint64_t tick = Delivered();
    // The tick counts only while the kernel runs (the hook is called all the same): a tick seen
    // again is one that did not count; one left out or seen after a later one is a fault.
    const std::uint64_t last =
        g_observed->last_tick.exchange(std::max(tick, g_observed->last_tick.load()));
    if (last != 0 && tick != last && tick != last + 1) {
        g_observed->out_of_order.fetch_add(1);
    }
    g_observed->hook_calls.fetch_add(1);
    // A task woken from its delay may meet the next tick before it can read the tick (a late
    // tick thread catches up at the task's first switch point); the tick hook sees exactly the
    // pass that woke it: the one after the previous tick.
    if (g_delay_begun.load() && g_delay_task.timed_wait == 0) {
        FireAt(kKernelDelay, tick - 1);
    }
    const bool was_delayed = VT_OS_GetTaskState(&g_cooperative) == VT_OS_STATE_DELAYED;
    VT_TICKER_TickHook();
    if (was_delayed && VT_OS_GetTaskState(&g_cooperative) == VT_OS_STATE_READY) {
        Fire(kCooperativeDelay);
    }
    if (auto after = g_observed->after_tick.load(); after != nullptr) {
        after();
    }
}

void DelayTask(void*) {
    RTOS_OSAL_WIN32_WaitEvent(&g_go, RTOS_WAIT_FOREVER);
    g_observed->armed[kKernelDelay] = Delivered();
    g_delay_begun = true;  // no switch point up to the start of the wait
    RTOS_OSAL_WIN32_Delay(7);
    RTOS_OSAL_WIN32_WaitEvent(&g_go, RTOS_WAIT_FOREVER);
}

void TimerTask(void*) {
    RTOS_OSAL_WIN32_WaitEvent(&g_go, RTOS_WAIT_FOREVER);
    g_observed->armed[kKernelTimer] = Delivered();
    RTOS_OSAL_WIN32_StartTimer(&g_kernel_timer);
    RTOS_OSAL_WIN32_WaitEvent(&g_go, RTOS_WAIT_FOREVER);
}

void NoStep(std::uint32_t) {}

// The environment of one run: the interrupt module, the runtime's timers and cooperative tasks
// cleared, the kernel with the test's tick hook and "VT_Ticker".
class TicklessRun {
  public:
    explicit TicklessRun(bool tickless, bool with_values = false)
        : was_tickless_(VT_TICKER_IsTicklessIdle()) {
        VT_WIN32_UseLinkTransport_i(&kNoLink, 1, false);
        if (with_values) {
            VT_WIN32_SYSTEM_SetEnvironmentModules_i(kInterruptsAndValues, 2);
        } else {
            VT_WIN32_SYSTEM_SetEnvironmentModules_i(kInterruptsOnly, 1);
        }
        VT_WIN32_SYSTEM_InitializeModule();
        VT_WIN32_SYSTEM_InitializeEnvironment();
        VT_WIN32_SYSTEM_EnableInterruptHandling();
        VT_MAIN_Restart(0);
        VT_TIMER_ResetForTest_i();
        VT_OS_ResetForTest_i();
        harness_ = std::make_unique<kernel_test::KernelHarness>();
        RTOS_OSAL_WIN32_SetTickHook(ObservingTickHook);
        VT_TICKER_SetTicklessIdle(tickless);
        VT_TICKER_Initialize();
    }
    ~TicklessRun() {
        harness_->Stop();
        harness_.reset();
        VT_TICKER_Finalize();
        VT_WIN32_SYSTEM_FinalizeEnvironment();
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
        VT_WIN32_UseLinkTransport_i(nullptr, 0, true);
        VT_TICKER_SetTicklessIdle(was_tickless_);
        VT_TIMER_ResetForTest_i();
        VT_OS_ResetForTest_i();
    }
    kernel_test::KernelHarness& Harness() { return *harness_; }

  private:
    bool was_tickless_;
    std::unique_ptr<kernel_test::KernelHarness> harness_;
};

// Waits (bounded) until done() holds.
template <typename Done>
bool Eventually(Done done, std::chrono::seconds limit = 10s) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The ticker's plans during a run, as its test observer reports them.
struct PlanLog {
    static constexpr std::size_t kCapacity = 4096;  // reserved: no allocation inside the ticker
    std::mutex mutex;
    std::vector<VtTickerPlan> plans;
    std::size_t lost = 0;
};
PlanLog* g_plan_log = nullptr;

void RecordPlan(const VtTickerPlan& plan) {
    std::lock_guard<std::mutex> lock(g_plan_log->mutex);
    if (g_plan_log->plans.size() < PlanLog::kCapacity) {
        g_plan_log->plans.push_back(plan);
    } else {
        ++g_plan_log->lost;
    }
}

struct TableResult {
    std::uint64_t after[kConsumers]{};  // ticks from arming to firing
    std::uint64_t fired[kConsumers]{};  // the tick each fired at
    int out_of_order = 0;
    std::uint64_t holds = 0;
    std::uint64_t wakes = 0;  // ticks the ticker made at their own deadline
    std::uint64_t ticks = 0;  // ticks delivered from the kernel's start until all had fired
    std::vector<VtTickerPlan> plans;
    std::size_t plans_lost = 0;
};

TableResult RunTable(bool tickless) {
    Observed observed;
    g_observed = &observed;
    PlanLog plan_log;
    plan_log.plans.reserve(PlanLog::kCapacity);
    g_plan_log = &plan_log;
    TableResult result;
    const std::uint64_t holds0 = VT_TICKER_GetHoldCount_i();
    const std::uint64_t wakes0 = VT_TICKER_GetWakeCount_i();
    // Set before the tick thread runs: its hook looks at them.
    g_delay_task = RtosTaskControlBlock{};
    g_delay_begun = false;
    g_cooperative = VtOsTask{};
    {
        TicklessRun run(tickless);
        RtosTaskControlBlock timer_task{};
        RTOS_OSAL_WIN32_CreateEvent(&g_go);
        RTOS_OSAL_WIN32_CreateTimer(
            &g_kernel_timer,
            [](void*) { FireAt(kKernelTimer, RTOS_OSAL_WIN32_GetTimerCountdownTick_i()); }, 13,
            nullptr);
        RTOS_OSAL_WIN32_CreateTask(&g_delay_task, "Delay", 10, DelayTask, nullptr, 0, 10, nullptr);
        RTOS_OSAL_WIN32_CreateTask(&timer_task, "Timer", 11, TimerTask, nullptr, 0, 10, nullptr);
        VT_TICKER_SetPlanObserver_i(RecordPlan);
        run.Harness().Start();
        const std::uint64_t started = Delivered();
        std::this_thread::sleep_for(20ms);  // the tick runs; idle stretches are held
        {
            // From another thread, as link data or a front-end thread would come in.
            vantor::InterruptContext irq;
            const std::uint64_t now = Delivered();
            for (int consumer :
                 {kRuntimeElement, kCooperativeDelay, kSoftTimerSlot0, kSoftTimerSlot14}) {
                observed.armed[consumer] = now;
            }
            VT_TIMER_SetTimeout(
                &g_element, [] { Fire(kRuntimeElement); }, 25, false, true);
            VT_OS_TaskCreate(&g_cooperative, NoStep, 0, 100, "cooperative");
            VT_OS_TaskDelay(&g_cooperative, 3);
            APP_TIMER_Initialize();
            APP_TIMER_Start(
                0, 3, 0, [] { Fire(kSoftTimerSlot0); }, 1);
            APP_TIMER_Start(
                14, 1, 0, [] { Fire(kSoftTimerSlot14); }, 1);
            RTOS_OSAL_WIN32_SignalEvent(&g_go, true);
        }
        EXPECT_TRUE(Eventually([&] {
            for (const auto& fired : observed.fired) {
                if (fired.load() == 0) {
                    return false;
                }
            }
            return true;
        }));
        result.ticks = Delivered() - started;
        VT_TIMER_CancelTimeout(&g_element);
        VT_TICKER_SetPlanObserver_i(nullptr);
    }
    for (int consumer = 0; consumer < kConsumers; ++consumer) {
        result.after[consumer] = observed.fired[consumer] - observed.armed[consumer];
        result.fired[consumer] = observed.fired[consumer];
    }
    result.plans = plan_log.plans;
    result.plans_lost = plan_log.lost;
    g_plan_log = nullptr;
    g_delay_begun = false;
    result.out_of_order = observed.out_of_order.load();
    result.holds = VT_TICKER_GetHoldCount_i() - holds0;
    result.wakes = VT_TICKER_GetWakeCount_i() - wakes0;
    g_observed = nullptr;
    return result;
}

TEST(AppTickless, EveryConsumerFiresOnItsOwnTickAsWithAWakeEveryMillisecond) {
    const TableResult forced = RunTable(false);
    const TableResult tickless = RunTable(true);
    EXPECT_EQ(forced.holds, 0u);
    EXPECT_TRUE(forced.plans.empty());
    EXPECT_GT(tickless.holds, 0u);
    // Forced, the ticker wakes for every tick of the second until soft timer slot 14 fires.
    EXPECT_GE(forced.ticks, 1000u);
    EXPECT_GE(forced.wakes, forced.ticks);
    // Over that second of 10 ms soft-timer steps, which only prepare the library task's work, the
    // ticker decides to wake for the consumers and at the ends of its longest holds, not for the
    // steps nor the cooperative delay: every hold it plans runs up to the tick of a kernel delay,
    // kernel timer or interrupt-level element, or is as long as a hold may be. Judged by its plans:
    // the wake-ups a late host adds (ticks that fall while a task runs, a plan refused while the
    // ticker's call is under way) are none of its decisions.
    EXPECT_EQ(tickless.plans_lost, 0u);
    int cut_short = 0;
    std::string first_cut;
    for (const VtTickerPlan& plan : tickless.plans) {
        if (plan.held == 0 || plan.refused || plan.held == VT_TICKER_MAX_HELD_TICKS) {
            continue;
        }
        const std::uint64_t ends_at = plan.delivered + plan.due;
        if (ends_at != tickless.fired[kKernelDelay] && ends_at != tickless.fired[kKernelTimer] &&
            ends_at != tickless.fired[kRuntimeElement] && cut_short++ == 0) {
            first_cut = "from tick " + std::to_string(plan.delivered) + " to tick " +
                        std::to_string(ends_at);
        }
    }
    EXPECT_EQ(cut_short, 0) << "holds end where no kernel wait or interrupt-level element needs "
                               "a tick, the first "
                            << first_cut;
    EXPECT_EQ(forced.out_of_order, 0);
    EXPECT_EQ(tickless.out_of_order, 0);
    // The figures that follow from each consumer's own rule.
    const std::uint64_t expected[kConsumers] = {7, 14, 25, 4, 30, 0};
    for (int consumer = 0; consumer < kConsumers; ++consumer) {
        SCOPED_TRACE(kNames[consumer]);
        EXPECT_EQ(tickless.after[consumer], forced.after[consumer]);
        if (expected[consumer] != 0) {
            EXPECT_EQ(forced.after[consumer], expected[consumer]);
        }
    }
}

// A hold of the longest kind (nothing due at all): an interrupt from another thread finds the
// ticks that fell due meanwhile delivered, and readers on any thread count them in.
TEST(AppTickless, AnOutsideInterruptDuringAHoldSeesTheCurrentTick) {
    Observed observed;
    g_observed = &observed;
    {
        TicklessRun run(true);
        run.Harness().Start();
        // The interrupt leaves the kernel idle, so its exit may already begin the hold.
        const std::uint64_t holds0 = VT_TICKER_GetHoldCount_i();
        // The entry lies between before_a and at_a: this thread may be held off between the two.
        std::uint64_t tick_a = 0;
        std::uint64_t before_a = 0;
        std::uint64_t at_a = 0;
        {
            before_a = plat::MonotonicNs();
            vantor::InterruptContext irq;
            tick_a = Delivered();
            at_a = plat::MonotonicNs();
        }
        std::this_thread::sleep_for(200ms);
        EXPECT_GT(VT_TICKER_GetHoldCount_i(), holds0);
        // A reader on this thread, outside interrupt context, counts the held ticks in.
        const std::uint64_t read_before = plat::MonotonicNs();
        const std::uint32_t read = RTOS_OSAL_WIN32_OSGetTickValue();
        const std::uint64_t delivered = Delivered();
        const std::uint64_t read_after = plat::MonotonicNs();
        const std::uint32_t system_time = VT_TIMER_GetSystemTime();
        // A hold lasts at most VT_TICKER_MAX_HELD_TICKS ms: a reader held off until 100 ms before
        // its end may find the ticks delivered, as they should be by then.
        const std::uint64_t held_ms = (read_after - before_a) / 1000000;
        if (held_ms + 100 < VT_TICKER_MAX_HELD_TICKS) {
            EXPECT_LE(delivered + 100, static_cast<std::uint64_t>(read)) << "the ticks were held";
        } else {
            test_support::NoteUnmeasurable("the reader came " + std::to_string(held_ms) +
                                           " ms after the hold began, past its end less 100 ms");
        }
        EXPECT_GE(read - tick_a, (read_before - at_a) / 1000000 - 2);
        EXPECT_GE(system_time, (read_before - at_a) / 1000000 - 2);
        std::uint64_t tick_b = 0;
        std::uint64_t before_b = 0;
        std::uint64_t after_b = 0;
        {
            before_b = plat::MonotonicNs();
            vantor::InterruptContext irq;
            tick_b = Delivered();
            after_b = plat::MonotonicNs();
        }
        // Tick n falls due at start + n ms: every tick due at the entry was delivered first, and
        // none that was not due yet.
        EXPECT_GE(tick_b - tick_a, (before_b - at_a) / 1000000 - 2);
        EXPECT_LE(tick_b - tick_a, (after_b - before_a) / 1000000 + 2);
        EXPECT_GE(tick_b, read);
    }
    EXPECT_EQ(observed.out_of_order.load(), 0);
    g_observed = nullptr;
}

// An interrupt from another thread ends the hold to deliver the ticks due by then; when it leaves
// the kernel idle its exit holds the ticks again, so it costs the ticker no wake-up of its own for
// the tick after it. An exit that finds the ticker's call of that tick already under way (the
// interrupt ran late, on a loaded machine) has its plan refused: that tick is made at its deadline.
TEST(AppTickless, AnOutsideInterruptThatLeavesTheKernelIdleHoldsTheTicksAgain) {
    Observed observed;
    g_observed = &observed;
    PlanLog plan_log;
    plan_log.plans.reserve(PlanLog::kCapacity);
    g_plan_log = &plan_log;
    {
        TicklessRun run(true);
        VT_TICKER_SetPlanObserver_i(RecordPlan);
        run.Harness().Start();
        EXPECT_TRUE(Eventually([] { return VT_TICKER_GetHoldCount_i() != 0; }));
        constexpr int kInterrupts = 20;
        const std::uint64_t wakes0 = VT_TICKER_GetWakeCount_i();
        const std::uint64_t tick0 = Delivered();
        for (int i = 0; i < kInterrupts; ++i) {
            { vantor::InterruptContext irq; }
            std::this_thread::sleep_for(5ms);
        }
        const std::uint64_t ticks = Delivered() - tick0;
        const std::uint64_t wakes = VT_TICKER_GetWakeCount_i() - wakes0;
        VT_TICKER_SetPlanObserver_i(nullptr);
        EXPECT_GE(ticks, static_cast<std::uint64_t>(kInterrupts) * 4);  // the held ticks came
        std::uint64_t refused = 0;
        for (const VtTickerPlan& plan : plan_log.plans) {
            if (plan.at_kernel_idle && plan.delivered >= tick0) {
                // Nothing is due: each exit plans the longest hold.
                EXPECT_EQ(plan.held, VT_TICKER_MAX_HELD_TICKS);
                refused += plan.refused ? 1 : 0;
            }
        }
        // Nothing is due for a second: the ticker wakes for a tick only when a hold runs out or a
        // refused plan left the tick under way to it; one wake after each interrupt would be 20.
        EXPECT_LE(wakes, refused + kInterrupts / 4);
    }
    EXPECT_EQ(observed.out_of_order.load(), 0);
    g_plan_log = nullptr;
    g_observed = nullptr;
}

// The ADC sampler's element rests at rest, so the ticker holds its longest ticks; an input change
// from another thread during a hold is converted on the first point after the change of the
// 5-tick grid fixed at start-up, as by an element that never rested.
struct AdcWatch {
    std::atomic<std::uint32_t> samples{0};  // both samples, packed, at the last tick
    std::atomic<std::uint32_t> changed_at{0};
    std::atomic<std::uint32_t> changes{0};
};
AdcWatch* g_adc_watch = nullptr;

std::uint32_t PackedSamples() {
    return VT_ADC_GetSample_i(0) << 16 | VT_ADC_GetSample_i(1);
}

TEST(AppTickless, AnAdcInputChangeDuringAHoldIsConvertedOnTheStartUpGrid) {
    constexpr std::uint32_t kGridTicks = 5;
    Observed observed;
    g_observed = &observed;
    AdcWatch watch;
    g_adc_watch = &watch;
    {
        TicklessRun run(true, true);
        run.Harness().Start();
        std::uint32_t origin = 0;
        {
            vantor::GlobalCriticalSection lock;
            VT_ADC_Initialize();
            origin = VT_TIMER_GetServicedTicks();
            watch.samples = PackedSamples();
            observed.after_tick = [] {
                const std::uint32_t samples = PackedSamples();
                if (samples != g_adc_watch->samples.exchange(samples)) {
                    g_adc_watch->changed_at = VT_TIMER_GetServicedTicks();
                    g_adc_watch->changes.fetch_add(1);
                }
            };
        }
        ASSERT_TRUE(Eventually([] { return !VT_ADC_IsSamplerArmed_i(); }));
        const std::uint64_t armings = VT_ADC_GetSamplerArmings_i();
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(VT_ADC_GetSamplerArmings_i(), armings);
        {
            // Nothing is due: the ticker sleeps through the whole time.
            vantor::GlobalCriticalSection lock;
            EXPECT_GE(VT_TIMER_GetSystemTime(), VT_TIMER_GetServicedTicks() + 100)
                << "the ticks were held";
        }
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            std::this_thread::sleep_for(std::chrono::milliseconds(37 + round * 11));
            const std::uint32_t changes0 = watch.changes.load();
            const std::uint64_t armings0 = VT_ADC_GetSamplerArmings_i();
            const std::uint32_t before = VT_TIMER_GetSystemTime();
            // Both channels, so that whichever is in turn changes its sample.
            VT_WIN32_ADC_SetChannelValue(0, round % 2 == 0 ? 1.65 : 0.3);
            VT_WIN32_ADC_SetChannelValue(1, round % 2 == 0 ? 3.3 : 0.3);
            const std::uint32_t after = VT_TIMER_GetSystemTime();
            // The two changes arm the sampler once. It disarms two grid points after the first
            // change at the earliest, more than a grid step later: a loaded machine that held
            // this thread off longer between the two changes may see it armed for each.
            if (after - before < kGridTicks) {
                EXPECT_EQ(VT_ADC_GetSamplerArmings_i(), armings0 + 1);
            } else {
                EXPECT_GE(VT_ADC_GetSamplerArmings_i(), armings0 + 1);
                EXPECT_LE(VT_ADC_GetSamplerArmings_i(), armings0 + 2);
                test_support::NoteUnmeasurable(
                    "the two input changes came " + std::to_string(after - before) +
                    " ms apart (limit " + std::to_string(kGridTicks) + "); the sampler was armed " +
                    std::to_string(VT_ADC_GetSamplerArmings_i() - armings0) + " times");
            }
            ASSERT_TRUE(Eventually([&] { return watch.changes.load() == changes0 + 2; }));
            // The second channel follows on the next grid point; the first was the one after
            // the change.
            const std::uint32_t first = watch.changed_at.load() - kGridTicks;
            EXPECT_EQ((first - origin) % kGridTicks, 0u);
            EXPECT_GT(first, before);
            EXPECT_LE(first, after + kGridTicks);
            ASSERT_TRUE(Eventually([] { return !VT_ADC_IsSamplerArmed_i(); }));
        }
        observed.after_tick = nullptr;
    }
    EXPECT_EQ(observed.out_of_order.load(), 0);
    g_adc_watch = nullptr;
    g_observed = nullptr;
}

// A task paced by a kernel delay, which each time also delays a cooperative task by less than its
// own delay, as the library task does with the main task: the ticker plans its hold as soon as the
// task blocks (not only after the next tick), and the cooperative delay, which only a pass of the
// library task could act on, does not cut the hold short, yet ends on its own tick. Judged by the
// ticker's plans and the wake-ups they account for, not by how soon the host runs the task: a task
// that blocks while the ticker's call of a tick is still under way (late on a loaded machine) has
// the plan refused, and that call's tick is made at its deadline before the hold.
struct PacerCycle {
    std::atomic<bool> planned{false};          // the ticker planned when the task blocked
    std::atomic<std::uint64_t> blocked_at{0};  // ticks delivered then
    std::atomic<std::uint32_t> due{0};
    std::atomic<std::uint32_t> held{0};
    std::atomic<bool> refused{false};
    std::atomic<std::uint64_t> wakes_at_block{0};
    std::atomic<std::uint64_t> wakes_at_own_tick{0};  // 0 until the task's own tick came
};
constexpr int kPacerCycles = 20;
constexpr std::uint32_t kPacerDelay = 9;
constexpr std::uint32_t kPacerCooperativeDelay = 3;  // ready on the 4th tick
struct PacerWatch {
    std::atomic<std::uint64_t> cooperative_armed{0};
    std::atomic<int> cooperative_state{VT_OS_STATE_DELETED};
    std::atomic<int> ready_on_its_tick{0};
    std::atomic<int> ready_on_another_tick{0};
    std::atomic<int> blocking{-1};  // the cycle whose block the next kernel-idle plan is
    std::atomic<int> delaying{-1};  // the cycle whose delay runs
    PacerCycle cycle[kPacerCycles];
    std::atomic<bool> done{false};
};
PacerWatch* g_pacer = nullptr;

// The ticker's plan when the kernel goes idle; the first after the task set its cycle is the one
// its block made (no switch point lies between, so no other thread can plan first).
void RecordPacerBlock(const VtTickerPlan& plan) {
    if (!plan.at_kernel_idle) {
        return;
    }
    const int index = g_pacer->blocking.exchange(-1);
    if (index < 0) {
        return;
    }
    PacerCycle& cycle = g_pacer->cycle[index];
    cycle.blocked_at = plan.delivered;
    cycle.due = plan.due;
    cycle.held = plan.held;
    cycle.refused = plan.refused;
    cycle.wakes_at_block = VT_TICKER_GetWakeCount_i();
    cycle.planned = true;
    g_pacer->delaying = index;
}

// In the tick, after the ticker's hook: the cooperative task's readiness and the wake-ups up to
// the paced task's own tick.
void WatchPacerTick() {
    const int state = VT_OS_GetTaskState(&g_cooperative);
    if (g_pacer->cooperative_state.exchange(state) == VT_OS_STATE_DELAYED &&
        state == VT_OS_STATE_READY) {
        const bool on_time = Delivered() == g_pacer->cooperative_armed + kPacerCooperativeDelay + 1;
        (on_time ? g_pacer->ready_on_its_tick : g_pacer->ready_on_another_tick).fetch_add(1);
    }
    if (const int index = g_pacer->delaying.load(); index >= 0) {
        PacerCycle& cycle = g_pacer->cycle[index];
        if (Delivered() == cycle.blocked_at + kPacerDelay && cycle.wakes_at_own_tick == 0) {
            cycle.wakes_at_own_tick = VT_TICKER_GetWakeCount_i();
        }
    }
}

void PacerTask(void*) {
    for (int cycle = 0; cycle < kPacerCycles; ++cycle) {
        {
            vantor::GlobalCriticalSection lock;
            g_pacer->cooperative_armed = Delivered();
            VT_OS_TaskDelay(&g_cooperative, kPacerCooperativeDelay);
            g_pacer->cooperative_state = VT_OS_STATE_DELAYED;
        }
        g_pacer->blocking = cycle;  // no switch point up to the block
        RTOS_OSAL_WIN32_Delay(kPacerDelay);
    }
    g_pacer->done = true;
    RTOS_OSAL_WIN32_WaitEvent(&g_go, RTOS_WAIT_FOREVER);
}

TEST(AppTickless, APacedTaskWakesTheTickerOncePerCycleThroughShorterCooperativeDelays) {
    Observed observed;
    g_observed = &observed;
    PacerWatch watch;
    g_pacer = &watch;
    g_cooperative = VtOsTask{};
    {
        TicklessRun run(true);
        RTOS_OSAL_WIN32_CreateEvent(&g_go);
        {
            vantor::GlobalCriticalSection lock;  // the tick looks at the cooperative task
            VT_OS_TaskCreate(&g_cooperative, NoStep, 0, 100, "cooperative");
        }
        observed.after_tick = WatchPacerTick;
        VT_TICKER_SetPlanObserver_i(RecordPacerBlock);
        RtosTaskControlBlock pacer{};
        RTOS_OSAL_WIN32_CreateTask(&pacer, "Pacer", 10, PacerTask, nullptr, 0, 10, nullptr);
        run.Harness().Start();
        EXPECT_TRUE(Eventually([&] { return watch.done.load(); }));
        VT_TICKER_SetPlanObserver_i(nullptr);
        observed.after_tick = nullptr;
    }
    EXPECT_EQ(watch.ready_on_its_tick.load(), kPacerCycles);
    EXPECT_EQ(watch.ready_on_another_tick.load(), 0);
    int refused = 0;
    for (int index = 0; index < kPacerCycles; ++index) {
        SCOPED_TRACE(index);
        const PacerCycle& cycle = watch.cycle[index];
        ASSERT_TRUE(cycle.planned.load()) << "the ticker made no plan when the task blocked";
        // Nothing but the task's own delay shortens the hold: the cooperative delay's end would
        // make it due on the 4th tick.
        EXPECT_EQ(cycle.due.load(), kPacerDelay);
        EXPECT_EQ(cycle.held.load(), kPacerDelay - 1);
        // Held from the block to the task's own tick, a cycle costs the ticker that one wake-up;
        // a refused plan adds the tick whose call was under way, after which the ticker holds the
        // rest. The tick after the waking one, or the cooperative delay's end, would be another.
        ASSERT_NE(cycle.wakes_at_own_tick.load(), 0u);
        EXPECT_EQ(cycle.wakes_at_own_tick - cycle.wakes_at_block, cycle.refused ? 2u : 1u);
        refused += cycle.refused ? 1 : 0;
    }
    RecordProperty("refused_plans", refused);
    EXPECT_EQ(observed.out_of_order.load(), 0);
    g_pacer = nullptr;
    g_observed = nullptr;
}

// A second run of the firmware in one process clears the interrupt table: the ticker starts again.
TEST(AppTickless, TheTickerStartsAgainAfterTheInterruptTableWasCleared) {
    Observed observed;
    g_observed = &observed;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TicklessRun environment(false);
        environment.Harness().Start();
        const std::uint64_t tick0 = Delivered();
        EXPECT_TRUE(Eventually([&] { return Delivered() >= tick0 + 20; }));
    }
    g_observed = nullptr;
}

}  // namespace
