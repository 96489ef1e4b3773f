// Synchronisation primitives with the semantics the desktop port expects: auto- and manual-reset
// events, recursive critical sections that know their owner, and a counting semaphore.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <semaphore>

namespace plat {

inline constexpr std::int64_t kWaitForever = -1;

// An event object. An auto-reset event releases one waiter per Set and clears itself when a wait
// succeeds; a manual-reset event stays set until Reset and releases every waiter. Any thread.
class Event {
  public:
    enum class Mode { kAutoReset, kManualReset };

    explicit Event(Mode mode, bool initially_set = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Waits until the event is set or timeout_ms has passed (kWaitForever: no limit, 0: just
    // look). Returns true when the event was set (and, for auto-reset, consumes it).
    bool Wait(std::int64_t timeout_ms);
    // True when set, without consuming it.
    bool IsSet() const;

  private:
    const Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool set_;
};

// A recursive lock that can tell whether the calling thread holds it (used by the exit path to
// release what a failing thread holds). Any thread.
class CriticalSection {
  public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    bool TryEnter();
    void Leave();
    bool IsOwnedByCurrentThread() const;
    // Recursion depth held by the calling thread (0 when it does not hold the section).
    int DepthOfCurrentThread() const;

  private:
    std::recursive_mutex mutex_;
    std::atomic<std::uint64_t> owner_{0};
    int depth_ = 0;  // written only by the owner
};

// RAII guard for a CriticalSection.
class CriticalSectionGuard {
  public:
    explicit CriticalSectionGuard(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~CriticalSectionGuard() { cs_.Leave(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

  private:
    CriticalSection& cs_;
};

// A counting semaphore with timed waits, on the futex: a post to a waiting thread costs one wake
// and no lock. Any thread.
class Semaphore {
  public:
    explicit Semaphore(std::uint32_t initial = 0) : semaphore_(initial) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Post();
    // Takes one unit, waiting up to timeout_ms (kWaitForever: no limit). True when taken.
    bool Wait(std::int64_t timeout_ms = kWaitForever);

  private:
    std::counting_semaphore<> semaphore_;
};

}  // namespace plat
