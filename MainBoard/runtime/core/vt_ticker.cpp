#include "vt_ticker.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "plat_clock.h"
#include "rtos_osal_win32.h"
#include "vt_os.h"
#include "vt_timer.h"
#include "vt_win32_interrupt.h"
#include "vt_win32_section.h"

namespace {

// The fine tick counts in units of 100 ns of the monotonic clock.
constexpr std::uint32_t kMicroTickFrequency = 10000000;
constexpr std::uint64_t kNsPerMicroTick = 1000000000u / kMicroTickFrequency;
constexpr std::uint32_t kTickPeriodMs = 1;
constexpr std::uint64_t kTickPeriodNs = std::uint64_t{kTickPeriodMs} * 1000000u;
constexpr std::uint32_t kLoopBlock = 10000;
constexpr std::uint32_t kMaxLoopBlocks = 429496;  // blocks x 10000 would not fit 32 bits

std::atomic<bool> g_tickless{true};
std::atomic<std::uint32_t> g_ticker_slot{0};

// The hold in force: the ticks delivered when it began, the deadline of its first held tick and
// how many ticks it holds. Readers of the tick on any thread count the held ticks that are due.
struct Hold {
    std::uint64_t base = 0;
    std::uint64_t first_ns = 0;
    std::uint32_t count = 0;
};
std::mutex g_hold_mutex;  // guards g_hold; taken before the interrupt module's lock
Hold g_hold;
std::atomic<bool> g_hold_active{false};  // g_hold.count != 0, for a cheap look without the lock
std::atomic<std::uint64_t> g_holds{0};   // holds begun, for the tests
std::atomic<std::uint64_t> g_wakes{0};   // ticks made at their own deadline, for the tests
std::atomic<VtTickerPlanObserver> g_plan_observer{nullptr};  // for the tests

// Held ticks whose deadline has passed by now_ns. Caller holds g_hold_mutex.
std::uint32_t DueLocked(std::uint64_t now_ns) {
    if (g_hold.count == 0 || now_ns < g_hold.first_ns) {
        return 0;
    }
    const std::uint64_t due = (now_ns - g_hold.first_ns) / kTickPeriodNs + 1;
    return due < g_hold.count ? static_cast<std::uint32_t>(due) : g_hold.count;
}

void ClearLocked() {
    g_hold = Hold{};
    g_hold_active.store(false);
}

// The tick as readers see it: the ticks delivered, or those the hold has let fall due.
std::uint64_t ReadTick(std::uint64_t delivered) {
    if (!g_hold_active.load()) {
        return delivered;
    }
    std::lock_guard<std::mutex> lock(g_hold_mutex);
    return std::max(delivered, g_hold.base + DueLocked(plat::MonotonicNs()));
}

// Ticks until the first consumer of the tick has work. Cooperative delays are not among them,
// nor timer elements marked for the library task (the soft timers' step): a cooperative task runs
// only inside a pass of the library task, whose every wake-up (its own timed wait, an interrupt,
// a task that an interrupt woke) first has the ticks due by then delivered in order, each with
// the tick hook that counts the delays down and runs the elements; so a delay that ends or a step
// that falls during a hold is over, on its own tick number, before any pass could look at it.
std::uint32_t TicksUntilDue() {
    return std::min(RTOS_OSAL_WIN32_TicksUntilDue_i(), VT_TIMER_TicksUntilDue());
}

// Holds the ticks after the delivered ones up to the next that is due, unless one is due at
// once. between_calls: planned outside the ticker's own call, which must not be under way. Caller
// holds g_hold_mutex, no hold in force, inside the interrupt section.
void HoldUntilDueLocked(std::uint32_t slot, std::uint64_t delivered, bool between_calls) {
    VtTickerPlan plan{.delivered = delivered, .due = TicksUntilDue()};
    plan.at_kernel_idle = between_calls;
    if (plan.due > 1) {
        plan.held = std::min(plan.due - 1, VT_TICKER_MAX_HELD_TICKS);
        const std::uint64_t first_ns = between_calls
                                           ? VT_WIN32_INTERRUPT_HoldBetweenCalls(slot, plan.held)
                                           : VT_WIN32_INTERRUPT_Hold(slot, plan.held);
        if (first_ns != 0) {
            g_hold = Hold{delivered, first_ns, plan.held};
            g_hold_active.store(true);
            g_holds.fetch_add(1, std::memory_order_relaxed);
        } else {
            plan.refused = true;
        }
    }
    if (VtTickerPlanObserver observer = g_plan_observer.load(); observer != nullptr) {
        observer(plan);
    }
}

// After each tick: forgets a hold whose ticks have all been delivered, or holds the ticks before
// the next one that is due. Interrupt context, inside the interrupt section.
void PlanNextTicks(std::uint32_t slot) {
    const std::uint64_t delivered = RTOS_OSAL_WIN32_GetDeliveredTick_i();
    std::lock_guard<std::mutex> lock(g_hold_mutex);
    if (g_hold.count != 0) {
        if (delivered < g_hold.base + g_hold.count) {
            return;  // still delivering the ticks of the last hold
        }
        ClearLocked();
    }
    HoldUntilDueLocked(slot, delivered, false);
}

// The kernel went idle between two ticks (the task that ran blocked, or an interrupt that ended a
// hold to deliver its ticks woke nobody): holds the ticks before the next one that is due, as
// after a tick, unless a hold is in force or being delivered. Not while the ticker's own call is
// under way: a tick already taken up but not delivered yet plans after itself. The kernel-idle
// hook: a task with the run token and the kernel lock, or an interrupt's exit with the token
// (there the interrupt section is held already and the section below takes nothing).
void PlanOnKernelIdle() {
    if (!g_tickless.load(std::memory_order_relaxed)) {
        return;
    }
    // The interrupt section orders this against a timer element armed from another thread, which
    // ends a hold right after arming it.
    vantor::GlobalCriticalSection section;
    const std::uint64_t delivered = RTOS_OSAL_WIN32_GetDeliveredTick_i();
    std::lock_guard<std::mutex> lock(g_hold_mutex);
    if (g_hold.count != 0) {
        return;
    }
    HoldUntilDueLocked(g_ticker_slot.load(), delivered, true);
}

// When the ticker's call about to deliver the next tick is one of the hold's held ticks: the held
// ticks after it (0 when it is the last); otherwise -1.
std::int64_t HeldTicksAfterNext() {
    if (!g_hold_active.load()) {
        return -1;
    }
    const std::uint64_t next = RTOS_OSAL_WIN32_GetDeliveredTick_i() + 1;
    std::lock_guard<std::mutex> lock(g_hold_mutex);
    if (g_hold.count == 0 || next > g_hold.base + g_hold.count) {
        return -1;
    }
    return static_cast<std::int64_t>(g_hold.base + g_hold.count - next);
}

// Each tick is a call of its own, unless the hold ends: then the held ticks that are due come in
// this one interrupt, in order, each with the tick hook, as an interrupt's entry delivers them.
void TickerInterrupt(std::uint32_t slot) {
    std::uint32_t with_it = 0;
    if (const std::int64_t after = HeldTicksAfterNext(); after < 0) {
        g_wakes.fetch_add(1, std::memory_order_relaxed);
    } else if (after > 0) {
        VT_WIN32_INTERRUPT_TakeDueCalls(slot, static_cast<std::uint32_t>(after), &with_it);
    }
    for (std::uint32_t i = 0; i <= with_it; ++i) {
        RTOS_OSAL_WIN32_OSTickHandler();
    }
    if (g_tickless.load(std::memory_order_relaxed)) {
        PlanNextTicks(slot);
    }
}

// Every interrupt's entry: delivers the held ticks that are due by now, one by one with the tick
// hook, and ends the hold, so the interrupt and the tasks it wakes see the current tick.
// Interrupt context.
void DeliverHeldTicks() {
    if (!g_hold_active.load()) {
        return;
    }
    vantor::GlobalCriticalSection section;
    std::uint32_t taken = 0;
    {
        std::lock_guard<std::mutex> lock(g_hold_mutex);
        if (g_hold.count == 0 || !VT_WIN32_INTERRUPT_TakeHeldDue(g_ticker_slot.load(), &taken)) {
            return;  // not held (any more): the ticker delivers the rest itself
        }
        g_hold.count = taken;  // the rest of the hold is the ticker's again, on schedule
        if (taken == 0) {
            ClearLocked();
        }
    }
    for (std::uint32_t i = 0; i < taken; ++i) {
        RTOS_OSAL_WIN32_OSTickHandler();
    }
    std::lock_guard<std::mutex> lock(g_hold_mutex);
    ClearLocked();
}

}  // namespace

void VT_TICKER_SetTicklessIdle(bool on) {
    g_tickless.store(on);
}

bool VT_TICKER_IsTicklessIdle() {
    return g_tickless.load();
}

void VT_TICKER_Initialize() {
    RTOS_OSAL_WIN32_SetTickHook(VT_TICKER_TickHook);  // keeps a hook that is installed already
    const bool tickless = g_tickless.load();
    RTOS_OSAL_WIN32_SetInterruptEntryHook(tickless ? DeliverHeldTicks : nullptr);
    RTOS_OSAL_WIN32_SetTickReader(tickless ? ReadTick : nullptr);
    RTOS_OSAL_WIN32_SetKernelIdleHook(tickless ? PlanOnKernelIdle : nullptr);
    {
        std::lock_guard<std::mutex> lock(g_hold_mutex);
        ClearLocked();
    }
    // The slot is started again when the interrupt table was cleared since (a second run of the
    // firmware in this process) and the slot is free or somebody else's.
    const std::uint32_t slot = g_ticker_slot.load();
    if (slot == 0 || VT_WIN32_INTERRUPT_HandlerOf(slot) != TickerInterrupt) {
        std::uint32_t started = 0;
        VT_WIN32_INTERRUPT_Start(&started, kTickPeriodMs, TickerInterrupt, true, "VT_Ticker");
        g_ticker_slot.store(started);
    }
}

void VT_TICKER_Finalize() {
    RTOS_OSAL_WIN32_SetInterruptEntryHook(nullptr);
    RTOS_OSAL_WIN32_SetTickReader(nullptr);
    RTOS_OSAL_WIN32_SetKernelIdleHook(nullptr);
    std::lock_guard<std::mutex> lock(g_hold_mutex);
    ClearLocked();
}

void VT_TICKER_EndHold() {
    if (!g_hold_active.load()) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_hold_mutex);
    if (g_hold.count == 0) {
        return;
    }
    // The held ticks not yet due come on schedule from now on.
    g_hold.count = DueLocked(plat::MonotonicNs());
    if (g_hold.count == 0) {
        ClearLocked();
    }
    VT_WIN32_INTERRUPT_EndHold(g_ticker_slot.load());
}

std::uint32_t VT_TICKER_HeldTicksDue() {
    if (!g_hold_active.load()) {
        return 0;
    }
    const std::uint64_t delivered = RTOS_OSAL_WIN32_GetDeliveredTick_i();
    const std::uint64_t tick = ReadTick(delivered);
    return static_cast<std::uint32_t>(tick - delivered);
}

std::uint64_t VT_TICKER_GetHoldCount_i() {
    return g_holds.load();
}

std::uint64_t VT_TICKER_GetWakeCount_i() {
    return g_wakes.load();
}

void VT_TICKER_SetPlanObserver_i(VtTickerPlanObserver observer) {
    g_plan_observer.store(observer);
}

void VT_TICKER_TickHook() {
    VT_OS_TaskTicker();
    VT_TIMER_Ticker();
}

std::uint32_t VT_TICKER_GetMicroTickCount() {
    return static_cast<std::uint32_t>(plat::MonotonicNs() / kNsPerMicroTick);
}

std::uint32_t VT_TICKER_GetMicroTickFrequency() {
    return kMicroTickFrequency;
}

std::uint32_t VT_TICKER_GetMicroTickMaxCount() {
    return 0xFFFFFFFFu;
}

std::uint32_t VT_TICKER_MeasureLoopCount(std::uint32_t ms) {
    std::uint64_t first = plat::MonotonicNs();
    if ((plat::MonotonicNs() - first) / 1000000u >= ms) {
        return 0;  // the clock already moved by the whole time between two readings
    }
    std::uint32_t blocks = 0;
    volatile std::uint32_t counter = 0;
    while ((plat::MonotonicNs() - first) / 1000000u < ms) {
        for (std::uint32_t i = 0; i < kLoopBlock; ++i) {
            counter = counter + 1;
        }
        if (++blocks >= kMaxLoopBlocks) {
            return 0xFFFFFFFFu;
        }
    }
    return blocks * kLoopBlock;
}
