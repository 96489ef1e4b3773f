// Kernel figures: task switches per second (argument 1: with 40 more blocked tasks and 200 more
// events, mutexes and timers, as the firmware has), tick rate against the wall clock and the
// processor time of an idle kernel. Each benchmark starts the kernel on the benchmark thread, lets
// its tasks run and stops it again.
//
//   kernel_bench                                 all figures (the idle run takes 60 s)
//   CORVANE_IDLE_SECONDS=10 kernel_bench         a shorter idle run
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "plat_clock.h"
#include "plat_deadline_timer.h"
#include "rtos_osal_win32.h"

namespace {

constexpr std::uint64_t kTickNs = 1000000;
constexpr std::uint32_t kHandOffs = 200000;

RtosTaskControlBlock g_task_a;
RtosTaskControlBlock g_task_b;
RtosSemaphore g_to_a;
RtosSemaphore g_to_b;
std::atomic<std::uint32_t> g_count{0};
std::uint32_t g_idle_ticks = 0;

void IdleHook() {
    RTOS_OSAL_WIN32_BlockingSleep(1);
}

void Tick(void*) {
    RTOS_OSAL_WIN32_EnterIRQ();
    RTOS_OSAL_WIN32_OSTickHandler();
    RTOS_OSAL_WIN32_ExitIRQ();
}

// Runs the kernel with the tasks that setup() creates until one of them stops it.
template <typename Setup>
void RunKernel(Setup setup) {
    RTOS_OSAL_WIN32_InitializeKernel();
    RTOS_OSAL_WIN32_SetIdleHook(IdleHook);
    setup();
    plat::DeadlineTimer ticker;
    ticker.Add(plat::MonotonicNs() + kTickNs, kTickNs, Tick, nullptr);
    ticker.Start("VT_Ticker");
    RTOS_OSAL_WIN32_StartKernel();
    ticker.Stop();
}

// The firmware's load on the kernel: tasks that wait and objects that exist while two tasks hand
// off. A hand-off must cost the same with or without them (argument 1 adds them).
constexpr int kExtraTasks = 40;
constexpr int kExtraObjects = 200;
std::array<RtosTaskControlBlock, kExtraTasks> g_extra_tasks;
std::array<RtosEvent, kExtraObjects> g_extra_events;
std::array<RtosMutex, kExtraObjects> g_extra_mutexes;
std::array<RtosTimer, kExtraObjects> g_extra_timers;
int g_extras_expected = 0;

std::atomic<int> g_extras_waiting{0};

void WaitForever(void* event) {
    g_extras_waiting.fetch_add(1);
    RTOS_OSAL_WIN32_WaitEvent(static_cast<RtosEvent*>(event), RTOS_WAIT_FOREVER);
}

// The first task of a measured pair lets the less urgent extra tasks run into their waits before
// the hand-offs begin, so that they lie blocked and not ready.
void LetTheLoadBlock() {
    while (g_extras_waiting.load() < g_extras_expected) {
        RTOS_OSAL_WIN32_Delay(1);
    }
}

void NoCallback(void*) {}

// Creates the extra objects (timers running with a period far beyond the run) and the extra
// tasks, each blocked on an event of its own.
void AddLoad(bool loaded) {
    g_extras_waiting = 0;
    g_extras_expected = loaded ? kExtraTasks : 0;
    if (!loaded) {
        return;
    }
    for (int i = 0; i < kExtraObjects; ++i) {
        RTOS_OSAL_WIN32_CreateEvent(&g_extra_events[i]);
        RTOS_OSAL_WIN32_CreateMutex(&g_extra_mutexes[i]);
        RTOS_OSAL_WIN32_CreateTimer(&g_extra_timers[i], NoCallback, 10'000'000 + i, nullptr);
        RTOS_OSAL_WIN32_StartTimer(&g_extra_timers[i]);
    }
    for (int i = 0; i < kExtraTasks; ++i) {
        RTOS_OSAL_WIN32_CreateTask(&g_extra_tasks[i], "Extra", static_cast<std::uint8_t>(30 + i),
                                   WaitForever, nullptr, 0, 10, &g_extra_events[i]);
    }
}

// Task switches of the last kernel run per hand-off (the few switches of start-up and of the tick
// are in it, so the figure lies a hair above the exact count).
double SwitchesPerHandOff() {
    return static_cast<double>(RTOS_OSAL_WIN32_GetTaskSwitchCount_i()) /
           static_cast<double>(g_count.load());
}

// Both tasks at priority 20: A gives B's semaphore and waits on its own, B does the reverse.
void PingTask(void*) {
    LetTheLoadBlock();
    while (g_count.load() < kHandOffs) {
        RTOS_OSAL_WIN32_SignalSemaphore(&g_to_b);
        RTOS_OSAL_WIN32_WaitSemaphore(&g_to_a, RTOS_WAIT_FOREVER);
    }
    RTOS_OSAL_WIN32_StopKernel();
}

void PongTask(void*) {
    for (;;) {
        RTOS_OSAL_WIN32_WaitSemaphore(&g_to_b, RTOS_WAIT_FOREVER);
        g_count.fetch_add(2);
        RTOS_OSAL_WIN32_SignalSemaphore(&g_to_a);
    }
}

void BM_EqualPriorityHandOff(benchmark::State& state) {
    for (auto _ : state) {
        g_count = 0;
        RunKernel([&] {
            AddLoad(state.range(0) != 0);
            RTOS_OSAL_WIN32_CreateSemaphore(&g_to_a, 0);
            RTOS_OSAL_WIN32_CreateSemaphore(&g_to_b, 0);
            RTOS_OSAL_WIN32_CreateTask(&g_task_a, "Ping", 20, PingTask, nullptr, 0, 10, nullptr);
            RTOS_OSAL_WIN32_CreateTask(&g_task_b, "Pong", 20, PongTask, nullptr, 0, 10, nullptr);
        });
    }
    state.counters["hand_offs_per_s"] =
        benchmark::Counter(g_count.load(), benchmark::Counter::kIsRate);
    state.counters["switches_per_hand_off"] = SwitchesPerHandOff();
}
BENCHMARK(BM_EqualPriorityHandOff)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A (priority 5) waits on a semaphore that B (priority 20) gives: every give pre-empts B.
void WaiterTask(void*) {
    for (;;) {
        RTOS_OSAL_WIN32_WaitSemaphore(&g_to_a, RTOS_WAIT_FOREVER);
        g_count.fetch_add(1);
    }
}

void GiverTask(void*) {
    LetTheLoadBlock();
    while (g_count.load() < kHandOffs) {
        RTOS_OSAL_WIN32_SignalSemaphore(&g_to_a);
    }
    RTOS_OSAL_WIN32_StopKernel();
}

void BM_PreemptingGive(benchmark::State& state) {
    for (auto _ : state) {
        g_count = 0;
        RunKernel([&] {
            AddLoad(state.range(0) != 0);
            RTOS_OSAL_WIN32_CreateSemaphore(&g_to_a, 0);
            RTOS_OSAL_WIN32_CreateTask(&g_task_a, "Waiter", 5, WaiterTask, nullptr, 0, 10, nullptr);
            RTOS_OSAL_WIN32_CreateTask(&g_task_b, "Giver", 20, GiverTask, nullptr, 0, 10, nullptr);
        });
    }
    state.counters["hand_offs_per_s"] =
        benchmark::Counter(g_count.load(), benchmark::Counter::kIsRate);
    state.counters["switches_per_hand_off"] = SwitchesPerHandOff();
}
BENCHMARK(BM_PreemptingGive)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Every task idle for a while: ticks per wall-clock second and processor time used.
void StopperTask(void*) {
    RTOS_OSAL_WIN32_Delay(g_idle_ticks);
    RTOS_OSAL_WIN32_StopKernel();
}

void BM_IdleKernel(benchmark::State& state) {
    const char* seconds_text = std::getenv("CORVANE_IDLE_SECONDS");
    std::uint32_t seconds = seconds_text != nullptr ? std::atoi(seconds_text) : 60;
    g_idle_ticks = seconds * 1000;
    std::uint64_t wall_ns = 0;
    std::uint64_t cpu_ns = 0;
    std::uint32_t ticks = 0;
    for (auto _ : state) {
        std::uint64_t start_wall = plat::MonotonicNs();
        std::uint64_t start_cpu = plat::ProcessCpuNs();
        RunKernel([] {
            RTOS_OSAL_WIN32_CreateTask(&g_task_a, "Stopper", 20, StopperTask, nullptr, 0, 10,
                                       nullptr);
        });
        wall_ns = plat::MonotonicNs() - start_wall;
        cpu_ns = plat::ProcessCpuNs() - start_cpu;
        ticks = RTOS_OSAL_WIN32_OSGetTickValue();
    }
    double wall_s = static_cast<double>(wall_ns) / 1e9;
    state.counters["ticks_per_s"] = ticks / wall_s;
    state.counters["tick_error_pct"] = (ticks / wall_s - 1000.0) / 10.0;
    state.counters["cpu_pct_of_core"] = 100.0 * static_cast<double>(cpu_ns) / wall_ns;
}
BENCHMARK(BM_IdleKernel)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
