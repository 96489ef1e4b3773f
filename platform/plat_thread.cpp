#include "plat_thread.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {

namespace {

constexpr std::size_t kMaxNameLength = 15;
constexpr std::size_t kKeepEachSide = 7;

std::atomic<std::uint64_t> g_next_thread_id{1};

}  // namespace

struct Thread::State {
    pthread_t handle{};
    bool started = false;
    bool joinable = false;
    std::atomic<bool> ended{false};
    std::mutex ended_mutex;  // with ended_cv: a timed join waits on the monotonic clock
    std::condition_variable ended_cv;
    std::uint64_t thread_id = 0;  // set by the new thread before its entry runs
    std::atomic<bool> id_known{false};
    std::atomic<bool> named{false};  // the new thread has given itself its start name
    std::string name;
    Entry entry = nullptr;
    void* arg = nullptr;
};

namespace {

void* ThreadMain(void* raw) {
    // The new thread holds its own reference, so a detached Thread object may go away first.
    auto* holder = static_cast<std::shared_ptr<Thread::State>*>(raw);
    std::shared_ptr<Thread::State> state = std::move(*holder);
    delete holder;
    state->thread_id = CurrentThreadId();
    state->id_known.store(true, std::memory_order_release);
    SetCurrentThreadName(state->name);
    state->named.store(true, std::memory_order_release);
    state->entry(state->arg);
    {
        std::lock_guard<std::mutex> lock(state->ended_mutex);
        state->ended.store(true, std::memory_order_release);
    }
    state->ended_cv.notify_all();
    return nullptr;
}

}  // namespace

std::uint64_t CurrentThreadId() {
    thread_local std::uint64_t id = g_next_thread_id.fetch_add(1, std::memory_order_relaxed);
    return id;
}

std::string ShortThreadName(std::string_view name) {
    if (name.size() <= kMaxNameLength) {
        return std::string(name);
    }
    auto qualifier = name.rfind("::");
    if (qualifier != std::string_view::npos) {
        name.remove_prefix(qualifier + 2);
        if (name.size() <= kMaxNameLength) {
            return std::string(name);
        }
    }
    std::string shortened(name.substr(0, kKeepEachSide));
    shortened += '~';
    shortened += name.substr(name.size() - kKeepEachSide);
    return shortened;
}

bool SetCurrentThreadName(std::string_view name) {
    return pthread_setname_np(pthread_self(), ShortThreadName(name).c_str()) == 0;
}

std::string CurrentThreadName() {
    char name[kMaxNameLength + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) {
        return {};
    }
    return name;
}

Thread::Thread() = default;

Thread::~Thread() {
    if (state_ && state_->joinable) {
        Detach();
    }
}

bool Thread::Start(std::string_view name, std::size_t stack_bytes, Entry entry, void* arg) {
    if (state_ && state_->joinable) {
        return false;
    }
    auto state = std::make_shared<State>();
    state->name = std::string(name);
    state->entry = entry;
    state->arg = arg;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    std::size_t default_stack = 0;
    pthread_attr_getstacksize(&attr, &default_stack);
    if (stack_bytes > default_stack) {
        pthread_attr_setstacksize(&attr, stack_bytes);
    }
    auto* holder = new std::shared_ptr<State>(state);
    int rc = pthread_create(&state->handle, &attr, ThreadMain, holder);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete holder;
        return false;
    }
    state->started = true;
    state->joinable = true;
    state_ = std::move(state);
    return true;
}

bool Thread::Join(std::int64_t timeout_ms) {
    if (!state_ || !state_->joinable) {
        return false;
    }
    if (timeout_ms < 0) {
        pthread_join(state_->handle, nullptr);
    } else {
        // The limit is measured on the monotonic clock (pthread_timedjoin_np would take a
        // wall-clock time, which a clock change moves); once the entry has returned, the join
        // itself is immediate.
        std::unique_lock<std::mutex> lock(state_->ended_mutex);
        if (!state_->ended_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] {
                return state_->ended.load(std::memory_order_acquire);
            })) {
            return false;
        }
        lock.unlock();
        pthread_join(state_->handle, nullptr);
    }
    state_->joinable = false;
    return true;
}

void Thread::Detach() {
    if (state_ && state_->joinable) {
        pthread_detach(state_->handle);
        state_->joinable = false;
    }
}

bool Thread::SetName(std::string_view name) {
    if (!state_ || !state_->joinable) {
        return false;
    }
    // A name set before the new thread has named itself would be overwritten by its start name.
    while (!state_->named.load(std::memory_order_acquire)) {
        sched_yield();
    }
    if (HasEnded()) {
        return false;
    }
    return pthread_setname_np(state_->handle, ShortThreadName(name).c_str()) == 0;
}

bool Thread::IsStarted() const {
    return state_ && state_->started;
}

bool Thread::HasEnded() const {
    return state_ && state_->ended.load(std::memory_order_acquire);
}

bool Thread::IsCurrent() const {
    return state_ && state_->id_known.load(std::memory_order_acquire) &&
           state_->thread_id == CurrentThreadId();
}

}  // namespace plat
