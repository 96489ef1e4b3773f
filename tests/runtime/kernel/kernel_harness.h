// Runs the kernel for a test with a manual tick: the test thread plays the interrupt thread.
// StartKernel runs on a thread of its own; a stopper task of priority 1 stops the kernel when the
// harness signals it from interrupt context.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rtos_osal_win32.h"

namespace kernel_test {

// A log of what tasks did, with the kernel tick of each entry.
class Log {
  public:
    Log() = default;
    Log& operator=(const Log& other) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_ = other.entries_;
        return *this;
    }

    void Add(std::string entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(std::move(entry) + "@" +
                           std::to_string(RTOS_OSAL_WIN32_OSGetTickValue()));
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

class KernelHarness {
  public:
    KernelHarness() {
        RTOS_OSAL_WIN32_InitializeKernel();
        RTOS_OSAL_WIN32_SetIdleHook(IdleHook);
        RTOS_OSAL_WIN32_CreateEvent(&stop_event_);
        RTOS_OSAL_WIN32_CreateTask(&stopper_, "Stopper", 1, Stopper, nullptr, 0, 10, this);
    }
    ~KernelHarness() {
        if (thread_.joinable()) {
            Stop();
        }
    }

    void Start() {
        thread_ = std::thread([] { RTOS_OSAL_WIN32_StartKernel(); });
        WaitUntilQuiescent();
    }

    // Waits until every task waits (bounded; fails the test after 5 s).
    void WaitUntilQuiescent() {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!RTOS_OSAL_WIN32_IsQuiescent_i()) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "kernel did not become quiescent";
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    // Runs function in interrupt context, then lets the tasks run until they all wait again.
    template <typename Function>
    void InInterrupt(Function function) {
        RTOS_OSAL_WIN32_EnterIRQ();
        function();
        RTOS_OSAL_WIN32_ExitIRQ();
        WaitUntilQuiescent();
    }

    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            InInterrupt([] { RTOS_OSAL_WIN32_OSTickHandler(); });
        }
    }

    void Stop() {
        RTOS_OSAL_WIN32_EnterIRQ();
        RTOS_OSAL_WIN32_SignalEvent(&stop_event_, false);
        RTOS_OSAL_WIN32_ExitIRQ();
        thread_.join();
    }

  private:
    static void IdleHook() { RTOS_OSAL_WIN32_BlockingSleep(1); }

    static void Stopper(void* self) {
        auto* harness = static_cast<KernelHarness*>(self);
        RTOS_OSAL_WIN32_WaitEvent(&harness->stop_event_, RTOS_WAIT_FOREVER);
        RTOS_OSAL_WIN32_StopKernel();
    }

    RtosTaskControlBlock stopper_{};
    RtosEvent stop_event_{};
    std::thread thread_;
};

// Ticks from a thread of its own, as the deadline timer does, without waiting for the tasks in
// between: each tick's interrupt waits for the run token, so the tick stops while a task keeps
// the token. Stops in the destructor.
class BackgroundTicker {
  public:
    BackgroundTicker()
        : thread_([this] {
              while (!stop_.load()) {
                  if (RTOS_OSAL_WIN32_EnterIRQ_i()) {
                      RTOS_OSAL_WIN32_OSTickHandler();
                      RTOS_OSAL_WIN32_ExitIRQ();
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    ~BackgroundTicker() {
        stop_.store(true);
        thread_.join();
    }
    BackgroundTicker(const BackgroundTicker&) = delete;
    BackgroundTicker& operator=(const BackgroundTicker&) = delete;

    // True when the kernel tick goes on by count ticks within limit of wall time.
    static bool Advances(std::uint32_t count, std::chrono::milliseconds limit) {
        const std::uint32_t start = RTOS_OSAL_WIN32_OSGetTickValue();
        const auto end = std::chrono::steady_clock::now() + limit;
        while (RTOS_OSAL_WIN32_OSGetTickValue() - start < count) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Waits until flag is set (bounded by limit of wall time); its value then.
inline bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!flag.load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return flag.load();
}

}  // namespace kernel_test
