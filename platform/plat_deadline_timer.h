// A timer thread with one queue of absolute CLOCK_MONOTONIC deadlines. Periodic events advance
// their deadline by the period from the previous deadline, never from the time of the call, so a
// 1 ms event keeps wall-clock pace. An event that falls behind is called once per missed period,
// one call after another, up to kMaxCatchUp calls; periods missed beyond that are dropped and the
// event keeps its phase.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "plat_thread.h"

namespace plat {

class DeadlineTimer {
  public:
    using Handler = void (*)(void* context);
    static constexpr int kSlots = 1024;
    static constexpr std::uint32_t kMaxCatchUp = 100;

    DeadlineTimer() = default;
    ~DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // Starts the timer thread. False when it runs already or cannot be started.
    bool Start(std::string_view thread_name);
    // Stops the timer thread and joins it, waiting up to timeout_ms (negative: no limit); events
    // stay registered. False when the thread has not ended in time (a handler still runs; the
    // timer must then outlive it). Not from a handler.
    bool Stop(std::int64_t timeout_ms = -1);

    // Registers handler(context) at first_deadline_ns, then every period_ns (0: once). Returns the
    // event id 1..kSlots, or 0 when every slot is used. Any thread, handlers included.
    int Add(std::uint64_t first_deadline_ns, std::uint64_t period_ns, Handler handler,
            void* context);
    // Removes an event; a call already running completes. False for an unknown id. Any thread.
    bool Remove(int id);
    // Number of periods dropped so far for an event because it fell too far behind.
    std::uint64_t DroppedPeriods(int id) const;
    // True when called from a handler on the timer thread.
    bool IsTimerThread() const { return thread_.IsCurrent(); }

  private:
    struct Slot {
        bool used = false;
        std::uint64_t deadline_ns = 0;
        std::uint64_t period_ns = 0;
        std::uint32_t late_calls = 0;  // consecutive calls made after the next deadline had passed
        std::uint64_t dropped = 0;
        Handler handler = nullptr;
        void* context = nullptr;
    };

    static void ThreadEntry(void* self);
    void Run();
    // Index of the used slot with the earliest deadline, or -1. Caller holds mutex_.
    int EarliestSlot() const;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::array<Slot, kSlots> slots_{};
    int slot_limit_ = 0;  // every used slot lies below this index
    bool running_ = false;
    Thread thread_;
};

}  // namespace plat
