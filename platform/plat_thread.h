// Named threads. Linux keeps at most 15 characters of a thread name; longer names are shortened
// by ShortThreadName so that the same name always gives the same short form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// A small non-zero number that identifies the calling thread for the life of the process.
std::uint64_t CurrentThreadId();

// The name as Linux can hold it: a name of at most 15 characters stays as it is; otherwise a
// qualifier up to the last "::" is dropped, and a name still too long keeps its first 7 and
// last 7 characters around a '~'.
std::string ShortThreadName(std::string_view name);

// Names the calling thread (shortened). True on success.
bool SetCurrentThreadName(std::string_view name);

// The calling thread's name as Linux holds it (at most 15 characters; empty when unreadable).
std::string CurrentThreadName();

// A joinable thread. The object must outlive the thread unless Detach() was called.
class Thread {
  public:
    using Entry = void (*)(void* arg);

    Thread();
    ~Thread();  // detaches a thread that was neither joined nor detached
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(arg) on a new thread named name. stack_bytes below the platform default are
    // raised to it (firmware stack sizes are far too small for desktop code). A Thread that was
    // joined or detached can be started again. True on success.
    bool Start(std::string_view name, std::size_t stack_bytes, Entry entry, void* arg);
    // Waits up to timeout_ms (negative: no limit) for the thread to end; true when it ended and
    // was joined.
    bool Join(std::int64_t timeout_ms = -1);
    void Detach();
    bool IsStarted() const;
    // True once the thread's entry function has returned.
    bool HasEnded() const;
    // True when called on this thread.
    bool IsCurrent() const;
    // Names the running thread (shortened as ShortThreadName does). Linux can name another
    // thread only through its handle, hence a member. False when the thread was never started,
    // has been joined or detached, or has already ended. Any thread, but not at the same time as
    // Join or Detach of the same object.
    bool SetName(std::string_view name);

    struct State;  // shared with the running thread

  private:
    std::shared_ptr<State> state_;
};

}  // namespace plat
