// Runtime figures: cooperative steps per second, and the whole firmware at rest (ticker, library
// main loop and application main loop running with nothing to do): processor time, kernel tick
// rate against the wall clock and main-loop passes per second; the tick alone at rest, with and
// without tickless idle; and the time from starting the firmware program on a set-up parameter
// store to its start state 1; the real programs at rest as a user starts them (the headless
// firmware with its built-in sensor board, one and three at once, and the window program
// offscreen), against a bare 1 ms sleeper in the same run.
//
//   runtime_bench                                 all figures (the idle run takes 60 s)
//   CORVANE_IDLE_SECONDS=10 runtime_bench         a shorter idle run
//   CORVANE_TICKLESS=0 runtime_bench              the firmware with tickless idle switched off
//   runtime_bench --benchmark_filter=ProgramAtRest --benchmark_repetitions=5
//                                                 the programs at rest, 12 s each (the
//                                                 CORVANE_IDLE_SECONDS if set), medians of five
//   CORVANE_REST_PROGRAM=path runtime_bench ...   the programs at rest with another build's
//                                                 program in place of this build's one
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_main.h"
#include "app_timer.h"
#include "plat_clock.h"
#include "plat_process.h"
#include "rtos_osal_win32.h"
#include "vt_main.h"
#include "vt_os.h"
#include "vt_system.h"
#include "vt_ticker.h"
#include "vt_timer.h"
#include "vt_win32_interrupt.h"
#include "vt_win32_main.h"
#include "vt_win32_section.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"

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

// Context switches (voluntary and forced) of every thread of this process by thread name; threads
// of equal name are added up.
std::map<std::string, std::uint64_t> SwitchesByThread() {
    std::map<std::string, std::uint64_t> switches;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                switches[name] += std::stoull(line.substr(line.find(':') + 1));
            }
        }
    }
    return switches;
}

std::uint64_t ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// The yardstick of the at-rest figure: a bare thread that sleeps to 1 ms deadlines and does
// nothing else. Percent of one core it uses.
double BareDeadlineSleeperCpuPct(std::uint32_t seconds) {
    double pct = 0;
    std::thread sleeper([&] {
        const std::uint64_t cpu0 = ThreadCpuNs();
        const std::uint64_t wall0 = plat::MonotonicNs();
        std::uint64_t deadline = wall0;
        for (std::uint32_t i = 0; i < seconds * 1000; ++i) {
            deadline += 1000000;
            timespec at{static_cast<time_t>(deadline / 1000000000u),
                        static_cast<long>(deadline % 1000000000u)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
            }
        }
        pct = 100.0 * static_cast<double>(ThreadCpuNs() - cpu0) /
              static_cast<double>(plat::MonotonicNs() - wall0);
    });
    sleeper.join();
    return pct;
}

void BM_FirmwareAtRest(benchmark::State& state) {
    const std::uint32_t seconds = IdleSeconds();
    double cpu_pct = 0;
    double ticks_per_s = 0;
    double passes_per_s = 0;
    for (auto _ : state) {
        // The stop request of the previous repetition stays set (a program runs one instance per
        // process): without clearing it, this instance's main loop would end at its first pass.
        VT_MAIN_Restart(0);
        if (const char* tickless = std::getenv("CORVANE_TICKLESS"); tickless != nullptr) {
            VT_TICKER_SetTicklessIdle(std::atoi(tickless) != 0);
        }
        VT_WIN32_MAIN_SetProgramPath_i("/tmp/corvane_bench_firmware", "/tmp");
        std::thread firmware([] { VT_WIN32_RunInstance(7, VT_SYSTEM_RESET, false); });
        plat::SleepMs(1000);  // start-up done, main loop running
        std::uint64_t wall0 = plat::MonotonicNs();
        std::uint64_t cpu0 = plat::ProcessCpuNs();
        std::uint32_t tick0 = RTOS_OSAL_WIN32_OSGetTickValue();
        std::uint32_t pass0 = APP_MAIN_GetPassCount_i();
        const auto switches0 = SwitchesByThread();
        plat::SleepMs(seconds * 1000);
        const auto switches1 = SwitchesByThread();
        double wall_s = static_cast<double>(plat::MonotonicNs() - wall0) / 1e9;
        cpu_pct = 100.0 * static_cast<double>(plat::ProcessCpuNs() - cpu0) / 1e9 / wall_s;
        ticks_per_s = (RTOS_OSAL_WIN32_OSGetTickValue() - tick0) / wall_s;
        passes_per_s = (APP_MAIN_GetPassCount_i() - pass0) / wall_s;
        std::fprintf(stderr, "wake-ups per second per thread at rest:\n");
        for (const auto& [name, count] : switches1) {
            auto before = switches0.find(name);
            const std::uint64_t base =
                before != switches0.end() && before->second <= count ? before->second : count;
            std::fprintf(stderr, "  %-24s %9.1f\n", name.c_str(),
                         static_cast<double>(count - base) / wall_s);
        }
        VT_MAIN_Restart(VT_SYSTEM_EXIT);
        firmware.join();
    }
    const double sleeper_pct = BareDeadlineSleeperCpuPct(seconds < 10 ? seconds : 10);
    state.counters["bare_1ms_sleeper_cpu_pct"] = sleeper_pct;
    state.counters["at_rest_per_bare_sleeper"] = sleeper_pct > 0 ? cpu_pct / sleeper_pct : 0;
    state.counters["cpu_pct_of_core"] = cpu_pct;
    state.counters["ticks_per_s"] = ticks_per_s;
    state.counters["tick_error_pct"] = (ticks_per_s - 1000.0) / 10.0;
    state.counters["main_loop_passes_per_s"] = passes_per_s;
}
BENCHMARK(BM_FirmwareAtRest)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The tick's own cost at rest, apart from what the firmware's modules arm: the kernel with only its
// idle and timer tasks and a stopper, "VT_Ticker" and the soft timers' 10 ms step; argument 1
// switches tickless idle on. Wake-ups of the interrupt thread a second and the processor time of
// the process.
constexpr vantor::EnvironmentModule kInterruptsOnly[] = {
    {.name = "interrupts",
     .initialize = [] { return VT_WIN32_INTERRUPT_InitializeModule(), true; },
     .finalize = VT_WIN32_INTERRUPT_FinalizeModule,
     .decides_result = false},
};
RtosEvent g_stop_event{};
RtosTaskControlBlock g_stopper{};

void Stopper(void*) {
    RTOS_OSAL_WIN32_WaitEvent(&g_stop_event, RTOS_WAIT_FOREVER);
    RTOS_OSAL_WIN32_StopKernel();
}

std::uint64_t InterruptThreadSwitches() {
    std::uint64_t sum = 0;
    for (const auto& [name, count] : SwitchesByThread()) {
        if (name.find("MMTIMER") != std::string::npos) {
            sum += count;
        }
    }
    return sum;
}

void BM_TickAtRest(benchmark::State& state) {
    const bool tickless = state.range(0) != 0;
    const std::uint32_t seconds = IdleSeconds() < 10 ? IdleSeconds() : 10;
    double cpu_pct = 0;
    double wakeups_per_s = 0;
    double ticks_per_s = 0;
    for (auto _ : state) {
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(kInterruptsOnly, 1);
        VT_WIN32_SYSTEM_InitializeModule();
        VT_WIN32_SYSTEM_InitializeEnvironment();
        VT_WIN32_SYSTEM_EnableInterruptHandling();
        VT_TIMER_ResetForTest_i();
        RTOS_OSAL_WIN32_InitializeKernel();
        RTOS_OSAL_WIN32_SetIdleHook([] { RTOS_OSAL_WIN32_BlockingSleep(1); });
        RTOS_OSAL_WIN32_CreateEvent(&g_stop_event);
        RTOS_OSAL_WIN32_CreateTask(&g_stopper, "Stopper", 1, Stopper, nullptr, 0, 10, nullptr);
        const bool was_tickless = VT_TICKER_IsTicklessIdle();
        VT_TICKER_SetTicklessIdle(tickless);
        VT_TICKER_Initialize();
        APP_TIMER_Initialize();
        std::thread kernel([] { RTOS_OSAL_WIN32_StartKernel(); });
        plat::SleepMs(200);
        const std::uint64_t wall0 = plat::MonotonicNs();
        const std::uint64_t cpu0 = plat::ProcessCpuNs();
        const std::uint32_t tick0 = RTOS_OSAL_WIN32_OSGetTickValue();
        const std::uint64_t switches0 = InterruptThreadSwitches();
        plat::SleepMs(seconds * 1000);
        const double wall_s = static_cast<double>(plat::MonotonicNs() - wall0) / 1e9;
        wakeups_per_s = static_cast<double>(InterruptThreadSwitches() - switches0) / wall_s;
        cpu_pct = 100.0 * static_cast<double>(plat::ProcessCpuNs() - cpu0) / 1e9 / wall_s;
        ticks_per_s = (RTOS_OSAL_WIN32_OSGetTickValue() - tick0) / wall_s;
        {
            vantor::InterruptContext irq;
            RTOS_OSAL_WIN32_SignalEvent(&g_stop_event, false);
        }
        kernel.join();
        VT_TICKER_Finalize();
        VT_WIN32_SYSTEM_FinalizeEnvironment();
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
        VT_TIMER_ResetForTest_i();
        VT_TICKER_SetTicklessIdle(was_tickless);
    }
    state.counters["cpu_pct_of_core"] = cpu_pct;
    state.counters["tick_thread_wakeups_per_s"] = wakeups_per_s;
    state.counters["ticks_per_s"] = ticks_per_s;
}
BENCHMARK(BM_TickAtRest)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// ---- The programs at rest ----------------------------------------------------------------------

// One thread of a child: its name, context switches (voluntary and forced: every wake-up) and run
// time in ns.
struct ThreadSample {
    std::string name;
    std::uint64_t switches = 0;
    std::uint64_t run_ns = 0;
};

// Every thread of process pid by thread id.
std::map<std::string, ThreadSample> SampleThreads(int pid) {
    std::map<std::string, ThreadSample> threads;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
        ThreadSample sample;
        std::getline(std::ifstream(entry.path() / "comm"), sample.name);
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                sample.switches += std::stoull(line.substr(line.find(':') + 1));
            }
        }
        std::ifstream(entry.path() / "schedstat") >> sample.run_ns;
        threads[entry.path().filename().string()] = sample;
    }
    return threads;
}

// Starts program (a copy in a fresh folder, as a user runs it from its own folder) with the
// front-end link on port; waits until its console shows the start state (at most 30 s).
plat::SpawnResult StartAtRest(const std::filesystem::path& folder, const char* program_path,
                              std::uint16_t port) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / std::filesystem::path(program_path).filename();
    std::filesystem::copy_file(program_path, program,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string output = (folder / "output.txt").string();
    plat::SpawnResult child = plat::Spawn(
        program.string(), {program.string(), "-sp:" + std::to_string(port)}, false, output);
    const std::uint64_t start = plat::MonotonicNs();
    while (child.started && plat::MonotonicNs() - start < 30'000'000'000ull) {
        std::stringstream content;
        content << std::ifstream(output).rdbuf();
        if (content.str().find("Start state") != std::string::npos) {
            break;
        }
        plat::SleepMs(20);
    }
    return child;
}

// The programs as a user starts them, at rest: argument 0 the headless firmware (with the
// sensor board built into it, no sensor attached), 1 the window program on Qt's offscreen
// platform; argument 1 how many run at once. Reports the processor time per program (sum of its
// threads' run times) against a bare 1 ms deadline sleeper that runs in this process over the
// same seconds, and the wake-ups per second of each thread of the first program (on stderr, with
// the processor time of each).
void BM_ProgramAtRest(benchmark::State& state) {
    const bool window = state.range(0) != 0;
    const auto instances = static_cast<int>(state.range(1));
    const std::uint32_t seconds =
        std::getenv("CORVANE_IDLE_SECONDS") != nullptr ? IdleSeconds() : 12;
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() /
        ("corvane_bench_rest_" + std::to_string(std::random_device()()));
    if (window) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    double cpu_pct = 0;
    double sleeper_pct = 0;
    double wakeups_per_s = 0;
    for (auto _ : state) {
        std::vector<plat::SpawnResult> children;
        const char* other = std::getenv("CORVANE_REST_PROGRAM");
        const char* program =
            other != nullptr ? other : (window ? WINDOW_PROGRAM_PATH : FIRMWARE_PATH);
        for (int i = 0; i < instances; ++i) {
            children.push_back(StartAtRest(base / std::to_string(i), program,
                                           static_cast<std::uint16_t>(26590 + i)));
        }
        // Past the start-up's own work: the board's identification and the first sensor scans
        // take the first 6-8 s after the start state.
        plat::SleepMs(10000);
        std::vector<std::map<std::string, ThreadSample>> before;
        for (const plat::SpawnResult& child : children) {
            before.push_back(SampleThreads(child.pid));
        }
        const std::uint64_t wall0 = plat::MonotonicNs();
        sleeper_pct = BareDeadlineSleeperCpuPct(seconds);
        const double wall_s = static_cast<double>(plat::MonotonicNs() - wall0) / 1e9;
        std::uint64_t run_ns = 0;
        std::uint64_t switches = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const auto after = SampleThreads(children[i].pid);
            if (i == 0) {
                std::fprintf(stderr, "%s at rest, per thread: wake-ups/s, %% of a core\n",
                             window ? "window program" : "headless program");
            }
            for (const auto& [tid, sample] : after) {
                const auto earlier = before[i].find(tid);
                if (earlier == before[i].end()) {
                    continue;  // a thread started inside the window: not at rest
                }
                const std::uint64_t thread_switches = sample.switches - earlier->second.switches;
                const std::uint64_t thread_ns = sample.run_ns - earlier->second.run_ns;
                run_ns += thread_ns;
                switches += thread_switches;
                if (i == 0 && thread_switches > 0) {
                    std::fprintf(stderr, "  %-24s %8.1f %7.3f\n", sample.name.c_str(),
                                 static_cast<double>(thread_switches) / wall_s,
                                 100.0 * static_cast<double>(thread_ns) / 1e9 / wall_s);
                }
            }
        }
        cpu_pct = 100.0 * static_cast<double>(run_ns) / 1e9 / wall_s / instances;
        wakeups_per_s = static_cast<double>(switches) / wall_s / instances;
        for (plat::SpawnResult& child : children) {
            plat::SendSignal(child.pid, plat::ChildSignal::kInterrupt);
        }
        for (plat::SpawnResult& child : children) {
            if (!plat::WaitForChild(child, 20000)) {
                plat::SendSignal(child.pid, plat::ChildSignal::kKill);
                plat::WaitForChild(child, -1);
            }
        }
    }
    std::filesystem::remove_all(base);
    state.counters["cpu_pct_of_core_per_program"] = cpu_pct;
    state.counters["wakeups_per_s_per_program"] = wakeups_per_s;
    state.counters["bare_1ms_sleeper_cpu_pct"] = sleeper_pct;
    state.counters["at_rest_per_bare_sleeper"] = sleeper_pct > 0 ? cpu_pct / sleeper_pct : 0;
}
BENCHMARK(BM_ProgramAtRest)
    ->Args({0, 1})
    ->Args({0, 3})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Starts the firmware program in folder and waits until its console shows text; the milliseconds
// that took, -1 after 20 s. The program is stopped with Ctrl+C afterwards.
double StartUntil(const std::filesystem::path& folder, const char* text) {
    const std::string program = (folder / "corvane_firmware").string();
    const std::string output = (folder / "output.txt").string();
    const std::uint64_t start = plat::MonotonicNs();
    plat::SpawnResult child = plat::Spawn(program, {program, "-sp:26599"}, false, output);
    if (!child.started) {
        return -1;
    }
    double ms = -1;
    while (plat::MonotonicNs() - start < 20'000'000'000ull) {
        std::stringstream content;
        content << std::ifstream(output).rdbuf();
        if (content.str().find(text) != std::string::npos) {
            ms = static_cast<double>(plat::MonotonicNs() - start) / 1e6;
            break;
        }
        plat::SleepMs(1);
    }
    plat::SendSignal(child.pid, plat::ChildSignal::kInterrupt);
    plat::WaitForChild(child, -1);
    return ms;
}

void BM_TimeToStartState(benchmark::State& state) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() /
        ("corvane_bench_start_" + std::to_string(std::random_device()()));
    double first_ms = 0;
    double later_ms = 0;
    int round = 0;
    for (auto _ : state) {
        // A first start in an empty folder, then a start in the folder it set up.
        const std::filesystem::path folder = base / std::to_string(round++);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(FIRMWARE_PATH, folder / "corvane_firmware",
                                   std::filesystem::copy_options::overwrite_existing);
        first_ms += StartUntil(folder, "Start state 2:");
        later_ms += StartUntil(folder, "Start state 1:");
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["ms_to_start_state_2_first_start"] = first_ms / rounds;
    state.counters["ms_to_start_state_1"] = later_ms / rounds;
    std::filesystem::remove_all(base);
}
BENCHMARK(BM_TimeToStartState)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
