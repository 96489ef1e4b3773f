#include "plat_deadline_timer.h"

#include <chrono>

#include "plat_clock.h"

namespace plat {

DeadlineTimer::~DeadlineTimer() {
    Stop();
}

bool DeadlineTimer::Start(std::string_view thread_name) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) {
            return false;
        }
        running_ = true;
    }
    if (!thread_.Start(thread_name, 0, &DeadlineTimer::ThreadEntry, this)) {
        std::lock_guard<std::mutex> lock(mutex_);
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
    }
    cv_.notify_all();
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
                slot = Slot{};
                slot.used = true;
                if (i >= slot_limit_) {
                    slot_limit_ = i + 1;
                }
                slot.deadline_ns = first_deadline_ns;
                slot.period_ns = period_ns;
                slot.handler = handler;
                slot.context = context;
                cv_.notify_all();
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
    return true;
}

std::uint64_t DeadlineTimer::DroppedPeriods(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (id < 1 || id > kSlots) {
        return 0;
    }
    return slots_[id - 1].dropped;
}

void DeadlineTimer::ThreadEntry(void* self) {
    static_cast<DeadlineTimer*>(self)->Run();
}

int DeadlineTimer::EarliestSlot() const {
    int earliest = -1;
    for (int i = 0; i < slot_limit_; ++i) {
        if (slots_[i].used &&
            (earliest < 0 || slots_[i].deadline_ns < slots_[earliest].deadline_ns)) {
            earliest = i;
        }
    }
    return earliest;
}

void DeadlineTimer::Run() {
    using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, the same clock as MonotonicNs
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_) {
        int index = EarliestSlot();
        if (index < 0) {
            cv_.wait(lock);
            continue;
        }
        std::uint64_t now = MonotonicNs();
        Slot& slot = slots_[index];
        if (slot.deadline_ns > now) {
            cv_.wait_until(lock, Clock::time_point(std::chrono::nanoseconds(slot.deadline_ns)));
            continue;
        }

        Handler handler = slot.handler;
        void* context = slot.context;
        if (slot.period_ns == 0) {
            slot.used = false;
        } else {
            slot.deadline_ns += slot.period_ns;
            if (slot.deadline_ns <= now) {
                if (++slot.late_calls >= kMaxCatchUp) {
                    std::uint64_t missed = (now - slot.deadline_ns) / slot.period_ns + 1;
                    slot.deadline_ns += missed * slot.period_ns;
                    slot.dropped += missed;
                    slot.late_calls = 0;
                }
            } else {
                slot.late_calls = 0;
            }
        }
        lock.unlock();
        handler(context);
        lock.lock();
    }
}

}  // namespace plat
