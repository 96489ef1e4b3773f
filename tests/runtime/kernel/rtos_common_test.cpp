// The supervisor and the system tasks, on a fast artificial tick.
#include "rtos_common.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// One row of the table check: the stack and priority of the last table row, and the code
// RTOS_COMMON_CheckSystemTaskTable_i must return for them.
struct StackCase {
    const char* name;
    std::uint32_t last_stack;
    std::uint8_t last_priority;
    std::int32_t expected;
};

// The first three rows take 5632 bytes, so a last stack of 1024 fills the 6656-byte pool exactly
// (0) and 1032 overruns it by 8 (1). A stack of 1020 fits but is not a multiple of 8, so it also
// gives 1. Priority 0 is accepted on the SUPERVISOR row but gives 2 on a later row.
constexpr StackCase kStackCases[] = {
    {"pool used up exactly", 1024, 20, 0},
    {"pool exceeded by 8 bytes", 1032, 20, 1},
    {"stack not a multiple of 8", 1020, 20, 1},
    {"system task of priority 0", 1024, 0, 2},
};

TEST(RtosCommon, SystemTaskTableMustFitThePoolAndAvoidPriorityZero) {
    for (const StackCase& c : kStackCases) {
        SCOPED_TRACE(c.name);
        // 1024 + 4096 + 512 + the last row: 6656 with 1024.
        const RtosSystemTaskEntry table[] = {
            {"SUPERVISOR", 1024, 0, 10, nullptr},
            {"VANTOR", 4096, 5, 10, nullptr},
            {"HIGHPRIO", 512, 4, 10, nullptr},
            {"APPLICATION", c.last_stack, c.last_priority, 10, nullptr},
        };
        EXPECT_EQ(RTOS_COMMON_CheckSystemTaskTable_i(table, 4), c.expected);
    }
}

// Guards the appends that tasks make to g_log; the tests compare the log only after the kernel has
// returned.
std::mutex g_log_mutex;
std::vector<std::string> g_log;

void Log(const std::string& entry) {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    g_log.push_back(entry);
}

// Ticks as fast as the kernel takes them, until stopped.
class FastTicker {
  public:
    // Each tick enters interrupt context and runs the tick handler, then pauses 20 µs, so the
    // kernel sees ticks far faster than real time.
    FastTicker()
        : thread_([this] {
              while (!stop_.load()) {
                  RTOS_OSAL_WIN32_EnterIRQ();
                  RTOS_OSAL_WIN32_OSTickHandler();
                  RTOS_OSAL_WIN32_ExitIRQ();
                  std::this_thread::sleep_for(std::chrono::microseconds(20));
              }
          }) {}
    // stop_ is set first so the loop ends after its current tick; the thread is joined after that.
    ~FastTicker() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A system task body that follows the stop convention: wait for the stop event, leave it set.
void StoppingTask(const char* name) {
    // The wait limit here is -1, while Application passes 0 only to read the state. The expected
    // log shows Application seeing the stop clear before this call and still set after it.
    RTOS_COMMON_ShutdownSignaled(-1);
    Log(std::string(name) + " stops");
}

void HighPrio() {
    StoppingTask("HIGHPRIO");
}
void Application() {
    Log(std::string("APPLICATION sees stop ") +
        (RTOS_COMMON_ShutdownSignaled(0) ? "set" : "clear"));
    StoppingTask("APPLICATION");
    Log(std::string("APPLICATION sees stop ") +
        (RTOS_COMMON_ShutdownSignaled(0) ? "set" : "clear"));
}
// Never looks at the stop, so shutdown can end it only by terminating it; the stubborn test
// expects no APPLICATION entry at all.
void Stubborn() {
    for (;;) {
        RTOS_OSAL_WIN32_Delay(1000);
    }
}

const RtosSystemTaskEntry kTable[] = {
    {"SUPERVISOR", 1024, 0, 10, nullptr},
    {"VANTOR", 4096, 5, 10, nullptr},
    {"HIGHPRIO", 512, 4, 10, HighPrio},
    {"APPLICATION", 1024, 20, 10, Application},
};

const RtosSystemTaskEntry kStubbornTable[] = {
    {"SUPERVISOR", 1024, 0, 10, nullptr},
    {"VANTOR", 4096, 5, 10, nullptr},
    {"HIGHPRIO", 512, 4, 10, HighPrio},
    {"APPLICATION", 1024, 20, 10, Stubborn},
};

RtosTaskControlBlock g_outsider;

// Installed as the VANTOR run function; it returns 4, the same reason it requests and the reason
// both tests read back.
std::int32_t VantorRequestsWatchdogRestart() {
    Log("VANTOR runs");
    RTOS_OSAL_WIN32_CreateTask(
        &g_outsider, "Outsider", 30,
        [](void*) {
            // The outsider is not in the system table. Both tests expect its request with reason 3
            // to return 1 and leave the shutdown reason at 4.
            Log("outsider request gives " + std::to_string(RTOS_COMMON_RequestShutdown(3)));
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    // Gives Application and the outsider 50 ticks to run and log before the shutdown is requested.
    RTOS_OSAL_WIN32_Delay(50);
    RTOS_COMMON_RequestShutdown(4);
    Log("VANTOR stops");
    return 4;
}

void RunSystem(const RtosSystemTaskEntry* table) {
    // Both tests share the global log; clearing it here needs no lock because no task runs yet.
    g_log.clear();
    RTOS_OSAL_WIN32_InitializeKernel();
    // ASSERT_EQ returns from RunSystem on failure, so the kernel is then never started.
    ASSERT_EQ(RTOS_COMMON_InitializeWithTable_i(table), 0);
    RTOS_COMMON_InstallVantorInitFunction([] { Log("init"); });
    RTOS_COMMON_InstallVantorRunFunction(VantorRequestsWatchdogRestart);
    RTOS_COMMON_InstallVantorShutdownFunction([] { Log("shut-down function"); });
    // Declared before the kernel starts, so its destructor stops the tick only after
    // RTOS_COMMON_StartKernel has returned.
    FastTicker ticker;
    RTOS_COMMON_StartKernel();
}

TEST(RtosCommon, ShutdownStopsApplicationThenHighPrioThenVantor) {
    RunSystem(kTable);
    EXPECT_EQ(RTOS_COMMON_GetShutdownReason(), 4);
    EXPECT_FALSE(RTOS_COMMON_SystemStarted());
    // Application stops first, then HIGHPRIO, then VANTOR returns, and the shut-down function runs
    // last.
    EXPECT_EQ(g_log, (std::vector<std::string>{"init", "VANTOR runs", "APPLICATION sees stop clear",
                                               "outsider request gives 1", "APPLICATION stops",
                                               "APPLICATION sees stop set", "HIGHPRIO stops",
                                               "VANTOR stops", "shut-down function"}));
}

TEST(RtosCommon, TaskThatIgnoresItsStopIsTerminatedAfterTheWait) {
    RunSystem(kStubbornTable);
    EXPECT_EQ(RTOS_COMMON_GetShutdownReason(), 4);
    // The stubborn Application never logs, yet HIGHPRIO and VANTOR still stop in order once it is
    // terminated.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"init", "VANTOR runs", "outsider request gives 1",
                                        "HIGHPRIO stops", "VANTOR stops", "shut-down function"}));
}

}  // namespace
