/*
 * Builds the events on a mutex and a condition variable, the recursive section on
 * std::recursive_mutex with an atomic owner id and a depth count, and the semaphore on
 * std::counting_semaphore. Each timed wait takes milliseconds, and a negative value waits without
 * limit.
 */
#include "plat_sync.h"

#include <chrono>

#include "plat_thread.h"

namespace plat {

namespace {

// Waits on cv until pred() holds or the time-out passes; the lock is held on entry and exit.
template <typename Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
             std::int64_t timeout_ms, Pred pred) {
    if (timeout_ms < 0) {
        cv.wait(lock, pred);
        return true;
    }
    // The deadline uses steady_clock, so changes to the wall clock do not stretch or cut the wait.
    // With a predicate, wait_until returns the predicate's value, so an event set just at the
    // time-out still counts.
    return cv.wait_until(
        lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms), pred);
}

}  // namespace

Event::Event(Mode mode, bool initially_set) : mode_(mode), set_(initially_set) {}

void Event::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    if (mode_ == Mode::kAutoReset) {
        // An auto-reset event can release only one waiter, so waking more would be wasted; a
        // manual-reset event releases them all.
        cv_.notify_one();
    } else {
        cv_.notify_all();
    }
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

bool Event::Wait(std::int64_t timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!WaitFor(cv_, lock, timeout_ms, [this] { return set_; })) {
        return false;
    }
    if (mode_ == Mode::kAutoReset) {
        // Cleared while the lock is still held, so no other waiter can take the same Set.
        set_ = false;
    }
    return true;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

void CriticalSection::Enter() {
    mutex_.lock();
    // Owner and depth are written only after the mutex is held, so only the holding thread writes
    // them.
    owner_.store(CurrentThreadId(), std::memory_order_relaxed);
    ++depth_;
}

bool CriticalSection::TryEnter() {
    if (!mutex_.try_lock()) {
        return false;
    }
    owner_.store(CurrentThreadId(), std::memory_order_relaxed);
    ++depth_;
    return true;
}

void CriticalSection::Leave() {
    // The owner is cleared before the unlock, so this store cannot overwrite the next owner's id.
    if (--depth_ == 0) {
        owner_.store(0, std::memory_order_relaxed);
    }
    mutex_.unlock();
}

bool CriticalSection::IsOwnedByCurrentThread() const {
    return owner_.load(std::memory_order_relaxed) == CurrentThreadId();
}

int CriticalSection::DepthOfCurrentThread() const {
    // depth_ is read only when the caller owns the section, because only the owner writes it.
    return IsOwnedByCurrentThread() ? depth_ : 0;
}

void Semaphore::Post() {
    semaphore_.release();
}

bool Semaphore::Wait(std::int64_t timeout_ms) {
    if (timeout_ms < 0) {
        semaphore_.acquire();
        return true;
    }
    // A timeout of 0 just tries once without waiting.
    return semaphore_.try_acquire_for(std::chrono::milliseconds(timeout_ms));
}

}  // namespace plat
