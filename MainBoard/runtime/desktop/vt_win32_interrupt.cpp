#include "vt_win32_interrupt.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <string>

#include "plat_clock.h"
#include "plat_deadline_timer.h"
#include "plat_thread.h"
#include "rtos_osal_win32.h"
#include "vt_win32_exit.h"
#include "vt_win32_system.h"

namespace {

constexpr std::uint64_t kNsPerMs = 1000000;
constexpr const char* kThreadName = "VT_Win32_Interrupt@MMTIMER";
constexpr std::int64_t kThreadStopWaitMs = 3000;

struct InterruptRecord {
    bool used = false;
    int timer_id = 0;          // deadline-timer event, 0 when not running
    std::uint32_t arming = 0;  // tells the calls of the current arming from stale ones
    std::uint32_t period_ms = 0;
    bool periodic = false;
    VtWin32InterruptHandler handler = nullptr;
    std::string name;
};

struct Module {
    std::mutex mutex;  // guards the table
    std::array<InterruptRecord, VT_WIN32_INTERRUPT_SLOTS> table;
    std::uint32_t next_arming = 0;
    bool callbacks_prohibited = false;
    plat::DeadlineTimer timer;
    bool running = false;
};

Module g_module;

[[noreturn]] void Fatal(const char* what) {
    std::fprintf(stderr, "\r\nVT_WIN32_INTERRUPT: %s\r\n", what);
    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
}

void TimerCallback(void* context);

// The deadline timer's context of a call: the slot and the arming it belongs to.
void* PackContext(std::uint32_t slot, std::uint32_t arming) {
    return reinterpret_cast<void*>(std::uintptr_t{arming} << 16 | slot);
}

// Arms the deadline timer of a slot; false when the timer has no room. Caller holds the table
// lock.
bool ArmLocked(std::uint32_t slot) {
    InterruptRecord& record = g_module.table[slot - 1];
    record.arming = ++g_module.next_arming;
    std::uint64_t period_ns = std::uint64_t{record.period_ms} * kNsPerMs;
    record.timer_id =
        g_module.timer.Add(plat::MonotonicNs() + period_ns, record.periodic ? period_ns : 0,
                           TimerCallback, PackContext(slot, record.arming));
    return record.timer_id != 0;
}

// Frees a one-shot slot after its call, unless its handler stopped or re-armed it.
void ForgetIfOneShot(std::uint32_t slot, std::uint32_t arming) {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    InterruptRecord& record = g_module.table[slot - 1];
    if (record.used && !record.periodic && record.arming == arming) {
        record = InterruptRecord{};
    }
}

void DisarmLocked(InterruptRecord& record) {
    if (record.timer_id != 0) {
        g_module.timer.Remove(record.timer_id);
        record.timer_id = 0;
    }
}

// Runs on the interrupt thread for every due period of a slot. The record is looked up inside
// interrupt context, where no task can stop or re-arm it, so a call that was due for an arming
// that has been replaced meanwhile finds out and does nothing. Whether handling allows the call
// goes by the time it fell due: a thread that wakes late must not make the periods that fell due
// while handling was disabled, as a burst once it is enabled again.
void TimerCallback(void* context) {
    auto packed = reinterpret_cast<std::uintptr_t>(context);
    auto slot = static_cast<std::uint32_t>(packed & 0xFFFF);
    auto arming = static_cast<std::uint32_t>(packed >> 16);
    if (!VT_WIN32_SYSTEM_WasInterruptHandlingEnabledAt(g_module.timer.CallDeadlineNs())) {
        ForgetIfOneShot(slot, arming);
        return;  // skipped, not queued
    }
    bool entered = VT_WIN32_SYSTEM_EnterInterrupt();
    VtWin32InterruptHandler handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_module.mutex);
        const InterruptRecord& record = g_module.table[slot - 1];
        if (record.used && record.arming == arming) {
            handler = record.handler;
        }
    }
    if (entered && handler != nullptr) {
        handler(slot);
    }
    VT_WIN32_SYSTEM_LeaveInterrupt(entered);
    ForgetIfOneShot(slot, arming);
}

}  // namespace

void VT_WIN32_INTERRUPT_InitializeModule() {
    bool started = true;
    {
        std::lock_guard<std::mutex> lock(g_module.mutex);
        for (InterruptRecord& record : g_module.table) {
            record = InterruptRecord{};
        }
        g_module.callbacks_prohibited = false;
        if (!g_module.running) {
            started = g_module.timer.Start(kThreadName);
            g_module.running = started;
        }
    }
    if (!started) {
        Fatal("interrupt thread could not be started");
    }
}

void VT_WIN32_INTERRUPT_FinalizeModule() {
    {
        std::lock_guard<std::mutex> lock(g_module.mutex);
        for (InterruptRecord& record : g_module.table) {
            DisarmLocked(record);
            record = InterruptRecord{};
        }
        if (!g_module.running) {
            return;
        }
        g_module.running = false;
    }
    // Outside the table lock: a handler in progress may still look at the table. A handler that
    // does not return must not hang the stop (nor the exit that runs it).
    if (!RTOS_OSAL_WIN32_BlockingCall([] { return g_module.timer.Stop(kThreadStopWaitMs); })) {
        Fatal("interrupt thread has not ended within 3000 ms");
    }
}

bool VT_WIN32_INTERRUPT_Start(std::uint32_t* slot, std::uint32_t period_ms,
                              VtWin32InterruptHandler handler, bool periodic, const char* name) {
    const char* failure = nullptr;  // reported after the table lock is released: the exit path
                                    // stops this module, which takes the lock
    {
        std::lock_guard<std::mutex> lock(g_module.mutex);
        if (g_module.callbacks_prohibited && !periodic) {
            return true;
        }
        std::uint32_t free_slot = 0;
        for (std::uint32_t i = 0; i < VT_WIN32_INTERRUPT_SLOTS && free_slot == 0; ++i) {
            if (!g_module.table[i].used) {
                free_slot = i + 1;
            }
        }
        if (free_slot == 0) {
            failure = "interrupt table is full";
        } else if (!g_module.callbacks_prohibited && !g_module.running) {
            failure = "interrupt module is not initialised";
        } else {
            InterruptRecord& record = g_module.table[free_slot - 1];
            record = InterruptRecord{};
            record.used = true;
            record.period_ms = period_ms;
            record.periodic = periodic;
            record.handler = handler;
            record.name = name != nullptr ? name : "";
            if (slot != nullptr) {
                *slot = free_slot;
            }
            if (!g_module.callbacks_prohibited && !ArmLocked(free_slot)) {
                failure = "interrupt timer could not be started";
            }
        }
    }
    if (failure != nullptr) {
        Fatal(failure);
    }
    return true;
}

bool VT_WIN32_INTERRUPT_Restart(std::uint32_t slot) {
    const char* failure = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_module.mutex);
        if (slot < 1 || slot > VT_WIN32_INTERRUPT_SLOTS || !g_module.table[slot - 1].used) {
            failure = "restart of an interrupt that does not exist";
        } else {
            DisarmLocked(g_module.table[slot - 1]);
            if (!ArmLocked(slot)) {
                failure = "interrupt timer could not be started";
            }
        }
    }
    if (failure != nullptr) {
        Fatal(failure);
    }
    return true;
}

bool VT_WIN32_INTERRUPT_Stop(std::uint32_t slot) {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    if (slot >= 1 && slot <= VT_WIN32_INTERRUPT_SLOTS) {
        DisarmLocked(g_module.table[slot - 1]);
        g_module.table[slot - 1] = InterruptRecord{};
    }
    return true;
}

std::uint64_t VT_WIN32_INTERRUPT_CallDueNs_i() {
    return g_module.timer.CallDeadlineNs();
}

bool VT_WIN32_INTERRUPT_ProhibitCallbacks_i() {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    for (const InterruptRecord& record : g_module.table) {
        if (record.used) {
            return false;
        }
    }
    g_module.callbacks_prohibited = true;
    return true;
}

namespace {

// The deadline-timer event of a slot in use, or 0. Caller holds the table lock.
int TimerIdLocked(std::uint32_t slot) {
    if (slot < 1 || slot > VT_WIN32_INTERRUPT_SLOTS || !g_module.table[slot - 1].used) {
        return 0;
    }
    return g_module.table[slot - 1].timer_id;
}

}  // namespace

std::uint64_t VT_WIN32_INTERRUPT_Hold(std::uint32_t slot, std::uint32_t periods) {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    const int id = TimerIdLocked(slot);
    return id != 0 ? g_module.timer.Hold(id, periods) : 0;
}

std::uint64_t VT_WIN32_INTERRUPT_HoldBetweenCalls(std::uint32_t slot, std::uint32_t periods) {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    const int id = TimerIdLocked(slot);
    return id != 0 ? g_module.timer.HoldBetweenCalls(id, periods) : 0;
}

void VT_WIN32_INTERRUPT_EndHold(std::uint32_t slot) {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    if (const int id = TimerIdLocked(slot); id != 0) {
        g_module.timer.EndHold(id);
    }
}

bool VT_WIN32_INTERRUPT_TakeHeldDue(std::uint32_t slot, std::uint32_t* taken) {
    *taken = 0;
    std::lock_guard<std::mutex> lock(g_module.mutex);
    const int id = TimerIdLocked(slot);
    return id != 0 && g_module.timer.TakeHeldDue(id, plat::MonotonicNs(), taken);
}

bool VT_WIN32_INTERRUPT_TakeDueCalls(std::uint32_t slot, std::uint32_t max, std::uint32_t* taken) {
    *taken = 0;
    std::lock_guard<std::mutex> lock(g_module.mutex);
    const int id = TimerIdLocked(slot);
    return id != 0 && g_module.timer.TakeDueCalls(id, plat::MonotonicNs(), max, taken);
}

bool VT_WIN32_INTERRUPT_Rest(std::uint32_t slot) {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    const int id = TimerIdLocked(slot);
    return id != 0 && g_module.timer.Rest(id);
}

bool VT_WIN32_INTERRUPT_Resume(std::uint32_t slot) {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    const int id = TimerIdLocked(slot);
    return id != 0 && g_module.timer.Resume(id);
}

VtWin32InterruptHandler VT_WIN32_INTERRUPT_HandlerOf(std::uint32_t slot) {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    if (slot < 1 || slot > VT_WIN32_INTERRUPT_SLOTS || !g_module.table[slot - 1].used) {
        return nullptr;
    }
    return g_module.table[slot - 1].handler;
}
