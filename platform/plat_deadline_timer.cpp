/*
 * Runs one timer thread over a fixed table of event slots, all guarded by mutex_. Callers change
 * slots through Add, Remove, Hold, Rest and the take-over methods, which then re-arm the thread's
 * timerfd at the earliest wake time. Run picks the earliest due slot, advances its deadline,
 * updates the hold and late-call bookkeeping, and calls the handler with the lock released. Stop
 * clears running_ and arms the timer to fire at once, so the thread's blocking read returns and
 * its loop ends.
 */
#include "plat_deadline_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "plat_clock.h"

namespace plat {

DeadlineTimer::~DeadlineTimer() {
    // Stop comes first because the thread may be blocked reading wake_fd_; closing it before the
    // join would pull the descriptor from under that read.
    Stop();
    if (wake_fd_ >= 0) {
        ::close(wake_fd_);
    }
}

bool DeadlineTimer::Start(std::string_view thread_name) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) {
            return false;
        }
        if (wake_fd_ < 0) {
            // Created once and kept across Stop and Start; created under the lock so ArmAtLocked
            // sees it.
            wake_fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
            if (wake_fd_ < 0) {
                return false;
            }
        }
        // Set before the thread starts so Run's loop does not exit at once.
        running_ = true;
    }
    if (!thread_.Start(thread_name, 0, &DeadlineTimer::ThreadEntry, this)) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared again so a later Start can try anew.
        running_ = false;
        return false;
    }
    return true;
}

bool DeadlineTimer::Stop(std::int64_t timeout_ms) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) {
            return true;
        }
        running_ = false;
        // With running_ false this arms at 1 ns, long past, so the sleeping read returns at once.
        ArmLocked();
    }
    return thread_.Join(timeout_ms);
}

int DeadlineTimer::Add(std::uint64_t first_deadline_ns, std::uint64_t period_ns, Handler handler,
                       void* context) {
    if (handler == nullptr) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < kSlots; ++i) {
            Slot& slot = slots_[i];
            if (!slot.used) {
                // Resets hold, rest, late and dropped counts left by an earlier event in the same
                // slot.
                slot = Slot{};
                slot.used = true;
                if (i >= slot_limit_) {
                    // slot_limit_ only grows; EarliestSlot scans below it and skips freed slots by
                    // their used flag.
                    slot_limit_ = i + 1;
                }
                slot.deadline_ns = first_deadline_ns;
                slot.period_ns = period_ns;
                slot.handler = handler;
                slot.context = context;
                RearmAfterChangeLocked();
                return i + 1;
            }
        }
    }
    return 0;
}

bool DeadlineTimer::Remove(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (id < 1 || id > kSlots || !slots_[id - 1].used) {
        return false;
    }
    slots_[id - 1].used = false;
    RearmAfterChangeLocked();
    return true;
}

DeadlineTimer::Slot* DeadlineTimer::PeriodicSlot(int id) {
    if (id < 1 || id > kSlots || !slots_[id - 1].used || slots_[id - 1].period_ns == 0) {
        return nullptr;
    }
    return &slots_[id - 1];
}

std::uint64_t DeadlineTimer::Hold(int id, std::uint32_t periods) {
    std::lock_guard<std::mutex> lock(mutex_);
    return HoldLocked(id, periods);
}

std::uint64_t DeadlineTimer::HoldLocked(int id, std::uint32_t periods) {
    Slot* slot = PeriodicSlot(id);
    if (slot == nullptr || periods == 0) {
        return 0;
    }
    // Example: deadline 10 ms, period 1 ms, periods 3 gives hold_until 13 ms; the 10, 11 and 12 ms
    // calls wait and run with the 13 ms call. Returns 10 ms.
    slot->hold_until_ns = slot->deadline_ns + std::uint64_t{periods} * slot->period_ns;
    RearmAfterChangeLocked();
    return slot->deadline_ns;
}

std::uint64_t DeadlineTimer::HoldBetweenCalls(int id, std::uint32_t periods) {
    std::lock_guard<std::mutex> lock(mutex_);
    // While the thread makes this event's call, its deadline has already moved to the next call.
    return calling_ == id ? 0 : HoldLocked(id, periods);
}

bool DeadlineTimer::EndHold(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* slot = PeriodicSlot(id);
    if (slot == nullptr || slot->hold_until_ns == 0) {
        return false;
    }
    // Marks the held calls as excused so the thread's catch-up does not count them late.
    slot->excused_before_ns = slot->hold_until_ns;
    slot->hold_until_ns = 0;
    RearmAfterChangeLocked();
    return true;
}

bool DeadlineTimer::TakeHeldDue(int id, std::uint64_t now_ns, std::uint32_t* taken) {
    *taken = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* slot = PeriodicSlot(id);
    if (slot == nullptr || slot->hold_until_ns == 0) {
        return false;
    }
    // Only the held calls: the call the hold waits for stays the thread's.
    while (slot->deadline_ns <= now_ns && slot->deadline_ns < slot->hold_until_ns) {
        slot->deadline_ns += slot->period_ns;
        ++*taken;
    }
    slot->excused_before_ns = slot->hold_until_ns;
    slot->hold_until_ns = 0;
    slot->late_calls = 0;
    RearmAfterChangeLocked();
    return true;
}

bool DeadlineTimer::TakeDueCalls(int id, std::uint64_t now_ns, std::uint32_t max,
                                 std::uint32_t* taken) {
    *taken = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* slot = PeriodicSlot(id);
    if (slot == nullptr) {
        return false;
    }
    // Only the deadline moves: the late and excused bookkeeping is left as it is.
    while (*taken < max && slot->deadline_ns <= now_ns) {
        slot->deadline_ns += slot->period_ns;
        ++*taken;
    }
    return true;
}

bool DeadlineTimer::Rest(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* slot = PeriodicSlot(id);
    if (slot == nullptr) {
        return false;
    }
    slot->resting = true;
    RearmAfterChangeLocked();
    return true;
}

bool DeadlineTimer::Resume(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* slot = PeriodicSlot(id);
    if (slot == nullptr || !slot->resting) {
        return false;
    }
    slot->resting = false;
    if (const std::uint64_t now = MonotonicNs(); slot->deadline_ns <= now) {
        // Jumps to the first grid point after now: deadline 10, period 4, now 17 gives 10 + (7 / 4
        // + 1) * 4 = 18; nothing is added to dropped.
        slot->deadline_ns += ((now - slot->deadline_ns) / slot->period_ns + 1) * slot->period_ns;
    }
    slot->hold_until_ns = 0;
    slot->excused_before_ns = 0;
    slot->late_calls = 0;
    RearmAfterChangeLocked();
    return true;
}

std::uint64_t DeadlineTimer::DroppedPeriods(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (id < 1 || id > kSlots) {
        return 0;
    }
    // Not checked for used, so a removed event's count stays readable until the slot is reused.
    return slots_[id - 1].dropped;
}

void DeadlineTimer::ThreadEntry(void* self) {
    static_cast<DeadlineTimer*>(self)->Run();
}

std::uint64_t DeadlineTimer::WakeAt(const Slot& slot) {
    // While held, the thread sleeps until the hold ends, not until the next deadline.
    return slot.hold_until_ns > slot.deadline_ns ? slot.hold_until_ns : slot.deadline_ns;
}

int DeadlineTimer::EarliestSlot() const {
    int earliest = -1;
    for (int i = 0; i < slot_limit_; ++i) {
        if (slots_[i].used && !slots_[i].resting &&
            (earliest < 0 || WakeAt(slots_[i]) < WakeAt(slots_[earliest]))) {
            earliest = i;
        }
    }
    return earliest;
}

void DeadlineTimer::ArmLocked() {
    if (!running_) {
        ArmAtLocked(1);  // long past: at once
    } else {
        const int index = EarliestSlot();
        // A wake time of 0 (long past) must not read as disarmed.
        ArmAtLocked(index < 0 ? 0 : std::max<std::uint64_t>(WakeAt(slots_[index]), 1));
    }
}

void DeadlineTimer::ArmAtLocked(std::uint64_t at_ns) {
    if (wake_fd_ < 0) {
        return;  // not started yet: the thread arms when it first sleeps
    }
    itimerspec when{};  // all zero: disarmed
    // With TFD_TIMER_ABSTIME a time already passed expires at once, which is how a wake time of 1
    // wakes the thread immediately.
    when.it_value.tv_sec = static_cast<time_t>(at_ns / 1000000000u);
    when.it_value.tv_nsec = static_cast<long>(at_ns % 1000000000u);
    ::timerfd_settime(wake_fd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void DeadlineTimer::RearmAfterChangeLocked() {
    // Run arms the timer itself before each read, so changes made from a handler need no arming
    // here.
    if (!thread_.IsCurrent()) {
        ArmLocked();
    }
}

void DeadlineTimer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_) {
        const int index = EarliestSlot();
        const std::uint64_t now = MonotonicNs();
        if (index < 0 || WakeAt(slots_[index]) > now) {
            // Changes made meanwhile re-arm the timer, so the read ends at the earliest wake time
            // as it stands then. Arming resets an expiry not read yet.
            ArmAtLocked(index < 0 ? 0 : WakeAt(slots_[index]));
            lock.unlock();
            std::uint64_t expiries = 0;
            // The read blocks until the timer expires or is re-armed at a time already passed; an
            // interrupted read just goes round the loop again.
            if (::read(wake_fd_, &expiries, sizeof expiries) < 0 && errno != EINTR) {
                lock.lock();
                break;  // the timer is gone: nothing could wake the thread again
            }
            lock.lock();
            continue;
        }
        Slot& slot = slots_[index];
        // WakeAt is the later of deadline and hold end, so reaching it here means the hold has run
        // out.
        if (slot.hold_until_ns != 0) {
            // The hold has run out: its calls are made now, none of them late.
            slot.excused_before_ns = slot.hold_until_ns;
            slot.hold_until_ns = 0;
            slot.late_calls = 0;
        }

        Handler handler = slot.handler;
        void* context = slot.context;
        // Recorded before the deadline advances so CallDeadlineNs reports when this call fell due.
        call_deadline_ns_ = slot.deadline_ns;
        if (slot.period_ns == 0) {
            // A one-shot slot is freed before its call, so its handler can Add a new event into
            // it.
            slot.used = false;
        } else {
            const bool held = slot.deadline_ns < slot.excused_before_ns;
            slot.deadline_ns += slot.period_ns;
            if (held) {
                slot.late_calls = 0;
            } else if (slot.deadline_ns <= now) {
                if (++slot.late_calls >= kMaxCatchUp) {
                    // Example: period 1 ms, next deadline 100, now 150 gives missed (50 / 1) + 1 =
                    // 51, deadline 151 after now, and 51 periods dropped.
                    std::uint64_t missed = (now - slot.deadline_ns) / slot.period_ns + 1;
                    slot.deadline_ns += missed * slot.period_ns;
                    slot.dropped += missed;
                    slot.late_calls = 0;
                }
            } else {
                slot.late_calls = 0;
            }
        }
        // Lets HoldBetweenCalls refuse while this event's call is in progress.
        calling_ = index + 1;
        lock.unlock();
        // Called without the lock so the handler can use Add, Hold or TakeDueCalls without
        // deadlocking.
        handler(context);
        lock.lock();
        calling_ = 0;
    }
}

}  // namespace plat
