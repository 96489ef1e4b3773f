// Runtime figures: cooperative steps per second, and the whole firmware at rest (ticker, library
// main loop and application main loop running with nothing to do): processor time, kernel tick
// rate against the wall clock and main-loop passes per second.
//
//   runtime_bench                                 all figures (the idle run takes 60 s)
//   CORVANE_IDLE_SECONDS=10 runtime_bench         a shorter idle run
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

#include "app_main.h"
#include "plat_clock.h"
#include "rtos_osal_win32.h"
#include "vt_main.h"
#include "vt_os.h"
#include "vt_system.h"
#include "vt_win32_main.h"

namespace {

void DoNothing(std::uint32_t) {}

void BM_CooperativeStep(benchmark::State& state) {
    VT_OS_ResetForTest_i();
    VtOsTask task{};
    VT_OS_TaskCreate(&task, DoNothing, 0, 100, "idle");
    for (auto _ : state) {
        VT_OS_TaskReschedule();
    }
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    VT_OS_ResetForTest_i();
}
BENCHMARK(BM_CooperativeStep);

std::uint32_t IdleSeconds() {
    const char* text = std::getenv("CORVANE_IDLE_SECONDS");
    return text != nullptr ? static_cast<std::uint32_t>(std::atoi(text)) : 60;
}

void BM_FirmwareAtRest(benchmark::State& state) {
    const std::uint32_t seconds = IdleSeconds();
    double cpu_pct = 0;
    double ticks_per_s = 0;
    double passes_per_s = 0;
    for (auto _ : state) {
        VT_WIN32_MAIN_SetProgramPath_i("/tmp/corvane_bench_firmware", "/tmp");
        std::thread firmware([] { VT_WIN32_RunInstance(7, VT_SYSTEM_RESET, false); });
        plat::SleepMs(1000);  // start-up done, main loop running
        std::uint64_t wall0 = plat::MonotonicNs();
        std::uint64_t cpu0 = plat::ProcessCpuNs();
        std::uint32_t tick0 = RTOS_OSAL_WIN32_OSGetTickValue();
        std::uint32_t pass0 = APP_MAIN_GetPassCount_i();
        plat::SleepMs(seconds * 1000);
        double wall_s = static_cast<double>(plat::MonotonicNs() - wall0) / 1e9;
        cpu_pct = 100.0 * static_cast<double>(plat::ProcessCpuNs() - cpu0) / 1e9 / wall_s;
        ticks_per_s = (RTOS_OSAL_WIN32_OSGetTickValue() - tick0) / wall_s;
        passes_per_s = (APP_MAIN_GetPassCount_i() - pass0) / wall_s;
        VT_MAIN_Restart(VT_SYSTEM_EXIT);
        firmware.join();
    }
    state.counters["cpu_pct_of_core"] = cpu_pct;
    state.counters["ticks_per_s"] = ticks_per_s;
    state.counters["tick_error_pct"] = (ticks_per_s - 1000.0) / 10.0;
    state.counters["main_loop_passes_per_s"] = passes_per_s;
}
BENCHMARK(BM_FirmwareAtRest)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
