// A timer thread with one queue of absolute CLOCK_MONOTONIC deadlines. Periodic events advance
// their deadline by the period from the previous deadline, never from the time of the call, so a
// 1 ms event keeps wall-clock pace. An event that falls behind is called once per missed period,
// one call after another, up to kMaxCatchUp calls; periods missed beyond that are dropped and the
// event keeps its phase. A periodic event may be held: the calls of a planned run of periods are
// then not made as each falls due but together, one after another, when the hold ends; they never
// count as late, so a hold of any length drops nothing.
//
// The thread sleeps on a kernel timer armed at the earliest wake time. Every change to the queue
// re-arms that timer under the queue's lock, so a change that makes the wake later (a hold planned
// by another thread) costs the sleeping thread no wake-up, and one that makes it earlier wakes it
// then and not before.
#pragma once

#include <array>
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
    // Holds a periodic event for its next periods calls: none of them is made as it falls due;
    // the thread wakes at the deadline of the call after them and makes them all, in order, with
    // that call. Replaces an earlier hold. Returns the deadline of the first held call, or 0 for
    // an unknown or one-shot event or periods 0. Any thread, handlers included.
    std::uint64_t Hold(int id, std::uint32_t periods);
    // Hold, but only between two calls of the event: 0 (nothing held) while the thread makes one
    // of its calls, from taking it up to the handler's return, since the deadline it returns would
    // then already belong to the call after it. Any thread outside the event's own handler.
    std::uint64_t HoldBetweenCalls(int id, std::uint32_t periods);
    // Ends a hold now: the thread makes the held calls that are due, one after another. False when
    // the event is not held. Any thread.
    bool EndHold(int id);
    // Ends a hold and takes over its held calls whose deadline is at or before now_ns: *taken tells
    // how many, and the caller makes them itself; the timer thread skips them. False (nothing
    // taken) when the event is not held. Any thread.
    bool TakeHeldDue(int id, std::uint64_t now_ns, std::uint32_t* taken);
    // Takes over up to max calls of a periodic event that fell due at or before now_ns and that
    // the thread has not begun: *taken tells how many; the caller makes them itself, in order, and
    // the thread skips them. False (nothing taken) for an unknown or one-shot event. From the
    // event's own handler, which then makes them together with its own call.
    bool TakeDueCalls(int id, std::uint64_t now_ns, std::uint32_t max, std::uint32_t* taken);
    // Rests a periodic event: no call is made, none counts as dropped, until Resume. False for an
    // unknown or one-shot event. Any thread.
    bool Rest(int id);
    // Ends a rest: the calls go on from the first deadline of the event's grid after now, as if
    // those passed meanwhile had been made. False when the event is not resting. Any thread.
    bool Resume(int id);
    // Number of periods dropped so far for an event because it fell too far behind.
    std::uint64_t DroppedPeriods(int id) const;
    // The deadline (monotonic ns) of the call the thread is making: when it fell due, however late
    // the thread makes it. From a handler on the timer thread only.
    std::uint64_t CallDeadlineNs() const { return call_deadline_ns_; }
    // True when called from a handler on the timer thread.
    bool IsTimerThread() const { return thread_.IsCurrent(); }

  private:
    struct Slot {
        bool used = false;
        std::uint64_t deadline_ns = 0;
        std::uint64_t period_ns = 0;
        std::uint32_t late_calls = 0;  // consecutive calls made after the next deadline had passed
        std::uint64_t hold_until_ns = 0;      // wake time while held (0: not held)
        std::uint64_t excused_before_ns = 0;  // calls due before this were held: never late
        std::uint64_t dropped = 0;
        bool resting = false;  // periodic calls skipped until Resume
        Handler handler = nullptr;
        void* context = nullptr;
    };

    static void ThreadEntry(void* self);
    void Run();
    // Index of the used, not resting slot with the earliest wake time, or -1. Caller holds mutex_.
    int EarliestSlot() const;
    // The time the thread wakes for a slot: its deadline, or the end of its hold.
    static std::uint64_t WakeAt(const Slot& slot);
    // Hold with mutex_ held.
    std::uint64_t HoldLocked(int id, std::uint32_t periods);
    // The used periodic slot of an id, or none. Caller holds mutex_.
    Slot* PeriodicSlot(int id);
    // Arms the thread's kernel timer at the earliest wake time: at once when the thread is to
    // stop, disarmed when no event is used. Caller holds mutex_.
    void ArmLocked();
    // Arms the kernel timer at at_ns (0: disarmed). Caller holds mutex_.
    void ArmAtLocked(std::uint64_t at_ns);
    // After a change to the queue by another thread: ArmLocked. The timer thread itself arms
    // before it sleeps. Caller holds mutex_.
    void RearmAfterChangeLocked();

    mutable std::mutex mutex_;
    int wake_fd_ = -1;  // the thread's kernel timer (CLOCK_MONOTONIC, absolute times)
    std::array<Slot, kSlots> slots_{};
    int slot_limit_ = 0;                  // every used slot lies below this index
    int calling_ = 0;                     // id of the event whose call the thread makes (0: none)
    std::uint64_t call_deadline_ns_ = 0;  // its deadline; the timer thread's own
    bool running_ = false;
    Thread thread_;
};

}  // namespace plat
