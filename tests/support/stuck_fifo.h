// A FIFO made for a test of code that must never wait on one, with a rescue that frees an open
// left waiting on it: from `limit` on, a watcher opens the FIFO for writing without blocking,
// which succeeds only while a reader waits, and records that it freed one; and it opens and
// closes it for reading, which lets a waiting writer go on. A fault then shows as a failed
// expectation (`FreedAReader`, or the time an open took) instead of a test that never ends.
//
// Threads: the watcher is its own thread; the test's thread makes and ends the StuckFifo.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace test_support {

class StuckFifo {
  public:
    StuckFifo(const std::filesystem::path& path, std::chrono::milliseconds limit)
        : path_(path.string()), made_(::mkfifo(path_.c_str(), 0666) == 0) {
        watcher_ = std::thread([this, limit] { Watch(limit); });
    }
    ~StuckFifo() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }
    StuckFifo(const StuckFifo&) = delete;
    StuckFifo& operator=(const StuckFifo&) = delete;

    bool Made() const { return made_; }
    // True once a reader waiting in its open had to be freed.
    bool FreedAReader() const { return freed_.load(); }

  private:
    void Watch(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, limit, [this] { return stop_; })) {
            return;
        }
        while (!wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_; })) {
            const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                freed_ = true;
                ::close(writer);
            }
            // A writer waiting in its open goes on once a reader has come (the time it took
            // shows it); what it then writes finds no reader.
            const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (reader >= 0) {
                ::close(reader);
            }
        }
    }

    std::string path_;
    bool made_;
    std::atomic<bool> freed_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread watcher_;
};

}  // namespace test_support
