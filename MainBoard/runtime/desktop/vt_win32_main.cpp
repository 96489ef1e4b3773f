/*
 * The process entry of the desktop simulation. VT_WIN32_Main reads the command line, may start
 * instances 1..count-1 as separate processes without looking at their exit status, and then runs
 * one instance itself through VT_WIN32_RunInstance. RunInstance pins the process to one processor
 * and starts the console signal thread. It then sets up stdio, the system module and the kernel,
 * installs the three Vantor hooks, and blocks in RTOS_OSAL_WIN32_StartKernel until the kernel has
 * shut down. Afterwards it maps the shut-down reason through kRestartTable, may wait for the
 * simulated supply, finalises its modules in reverse order, and either returns the reason or
 * becomes the waiting parent of restarted children. Console events reach OnConsoleEvent on their
 * own thread.
 */
#include "vt_win32_main.h"

#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "plat_clock.h"
#include "plat_error.h"
#include "plat_process.h"
#include "plat_signals.h"
#include "rtos_common.h"
#include "rtos_osal_win32.h"
#include "vt_main.h"
#include "vt_system.h"
#include "vt_ticker.h"
#include "vt_win32_arg.h"
#include "vt_win32_banner.h"
#include "vt_win32_debug.h"
#include "vt_win32_exit.h"
#include "vt_win32_stdio.h"
#include "vt_win32_system.h"
#include "vt_win32_value.h"

namespace {

// Used when the command line gives no start-up reason.
constexpr std::int32_t kDefaultStartupReason = VT_SYSTEM_RESET;
// A close event polls for finalisation up to 100 steps of 100 ms.
constexpr std::uint32_t kCloseWaitStepMs = 100;
constexpr std::uint32_t kCloseWaitSteps = 100;  // about 10 s
// Any other console event polls VT_MAIN_ModulesReady up to 2000 steps of 5 ms before it exits.
constexpr std::uint32_t kStartWaitStepMs = 5;
constexpr std::uint32_t kStartWaitSteps = 2000;  // about 10 s
// A fixed pause after the close wait, taken whether or not finalisation was seen.
constexpr std::uint32_t kCloseGraceMs = 1000;

// What a shut-down reason means for the restarted instance.
struct RestartRow {
    // Matched exactly against RTOS_COMMON_GetShutdownReason(). A reason missing from the table
    // restarts as VT_SYSTEM_RESET without waiting.
    std::int32_t shutdown_reason;
    std::int32_t restart_reason;
    // When true, a restartable instance waits in VT_WIN32_POWER_WaitForSupply_i before it
    // finalises its modules.
    bool wait_for_power;
};

// A trap and the three restart requests come back as a plain reset. Watchdog, power-fail, brownout
// and power-down keep their own reason. Only reset and the power-related rows wait for supply.
constexpr RestartRow kRestartTable[] = {
    {VT_SYSTEM_RESET, VT_SYSTEM_RESET, true},
    {VT_SYSTEM_TRAP, VT_SYSTEM_RESET, false},
    {VT_SYSTEM_WATCHDOG, VT_SYSTEM_WATCHDOG, false},
    {VT_SYSTEM_POWER_FAIL, VT_SYSTEM_POWER_FAIL, true},
    {VT_SYSTEM_BROWNOUT, VT_SYSTEM_BROWNOUT, true},
    {VT_SYSTEM_POWERDOWN, VT_SYSTEM_POWERDOWN, true},
    {VT_SYSTEM_RESTART_SYSTEM, VT_SYSTEM_RESET, false},
    {VT_SYSTEM_RESTART_APPLICATION, VT_SYSTEM_RESET, false},
    {VT_SYSTEM_RESTART_BOOTMON, VT_SYSTEM_RESET, false},
};

// Texts of a failed process start, by error number.
struct StartErrorRow {
    // Compared with the error of a child that did not start.
    int error;
    const char* message;  // may contain one %s for the program path
    // The errno macro name, printed as the identifier.
    const char* identifier;
};

// Only these errors get a specific message. Any other error falls through to the generic text in
// ReportStartFailure.
constexpr StartErrorRow kStartErrors[] = {
    {ENOENT, "File or path \"%s\" is not found!", "ENOENT"},
    {E2BIG, "Argument list exceeds 1024 bytes!", "E2BIG"},
    {ENOEXEC, "Specified file \"%s\" is not executable or has invalid executable-file format!",
     "ENOEXEC"},
    {ENOMEM, "Not enough memory is available to execute the new process!", "ENOMEM"},
    {EINVAL, "Specified 'mode' argument of '_P_WAIT' is invalid!", "EINVAL"},
};

// All output of this file goes through VT_WIN32_STDOUT_PutString rather than the C streams.
void Print(const std::string& text) {
    VT_WIN32_STDOUT_PutString(text.c_str());
}

// Frames the banner with a blank line before and after it.
void PrintBannerBlock() {
    Print(std::string("\r\n") + VT_WIN32_BANNER_TEXT + "\r\n\r\n");
}

// Replaces only the first %s. A pattern without one comes back unchanged, so the E2BIG text
// ignores the path.
std::string Format(const char* pattern, const std::string& value) {
    std::string text = pattern;
    std::size_t at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, value);
    }
    return text;
}

// Adds no line end; the caller prints one where it wants it.
void PrintSystemError(int error) {
    Print(" > System error " + std::to_string(error) + " = \"" + plat::ErrorText(error) + "\"");
}

// A child that could not be started, or that ended with a negative code.
std::int32_t ReportStartFailure(const plat::SpawnResult& result) {
    Print("\r\n");
    Print(std::string(VT_WIN32_BANNER_TEXT) + "\r\n\r\n");
    Print("Vantor simulation process could not be started\r\n");
    // Only a child that never started and has a listed errno gets a specific message. A started
    // child with a negative status, or an unlisted errno, gets the generic text. Both paths return
    // VT_WIN32_EXIT_ERROR_PROCESS.
    if (!result.started) {
        for (const StartErrorRow& row : kStartErrors) {
            if (row.error == result.error) {
                Print(Format(row.message, VT_WIN32_MAIN_GetExeFilePath()) + "\r\n");
                Print(std::string(" > System error identifier = ") + row.identifier + "\r\n");
                return VT_WIN32_EXIT_ERROR_PROCESS;
            }
        }
    }
    // The printed status is -1 when the child did not start.
    int status = result.started ? result.status : -1;
    Print("Unspecified error result: _spawnv() has returned " + std::to_string(status) +
          " and errno has been set to " + std::to_string(result.error) + "!\r\n");
    PrintSystemError(result.error);
    Print("\r\n");
    return VT_WIN32_EXIT_ERROR_PROCESS;
}

// Starts instances 1..count-1 one after another, each with the same reason and restart flag;
// instance 0 is left for this process. A count of 0 or 1 starts none and returns 0. The first
// start that fails ends the loop, and the children started before it are not stopped here.
std::int32_t StartOtherInstances(std::size_t count, std::int32_t reason, bool restart) {
    for (std::size_t instance = 1; instance < count; ++instance) {
        PrintBannerBlock();
        Print("Starting instance " + std::to_string(instance) + " with command line\r\n");
        // The printed command line is built separately from the argv actually passed to Spawn.
        Print(VT_WIN32_ARG_CreateArgString(VT_WIN32_MAIN_GetExeFilePath(), instance, reason,
                                           restart) +
              "\r\n");
        std::vector<std::string> argv = VT_WIN32_ARG_AllocAndCreateArgArray(
            VT_WIN32_MAIN_GetExeFilePath(), instance, reason, restart);
        plat::SpawnResult result = plat::Spawn(VT_WIN32_MAIN_GetExeFilePath(), argv, false);
        if (!result.started) {
            PrintBannerBlock();
            Print("Vantor simulation process could not be started\r\n");
            PrintSystemError(result.error);
            return VT_WIN32_EXIT_ERROR_PROCESS;
        }
        Print("\r\nInstance " + std::to_string(instance) + " successfully started\r\n");
    }
    return 0;
}

// Runs on the console signal thread. Once the system module has been finalised, every event is
// ignored.
void OnConsoleEvent(plat::ConsoleEvent event) {
    if (VT_WIN32_SYSTEM_HasBeenFinalized()) {
        return;
    }
    Print("\r\n");
    switch (event) {
        case plat::ConsoleEvent::kClose:
            Print("Close requested, simulation will shut down...\r\n\r\n");
            // Close does not exit here. It asks the simulation to shut down, then keeps the
            // handler busy for up to about 10 s until finalisation is seen, and then for 1 s more.
            VT_MAIN_Restart(VT_SYSTEM_EXIT);
            for (std::uint32_t step = 0;
                 step < kCloseWaitSteps && !VT_WIN32_SYSTEM_HasBeenFinalized(); ++step) {
                plat::SleepMs(kCloseWaitStepMs);
            }
            plat::SleepMs(kCloseGraceMs);
            return;
        case plat::ConsoleEvent::kCtrlC:
            Print("Ctrl+C detected, simulation will exit...\r\n");
            break;
        case plat::ConsoleEvent::kCtrlBreak:
            Print("Ctrl+Break detected, simulation will exit...\r\n");
            break;
        case plat::ConsoleEvent::kShutdown:
            Print("System shut-down detected, simulation will exit...\r\n");
            break;
    }
    Print("\r\n");
    // A signal in the first milliseconds: the exit finalises the library's modules, so it waits
    // (bounded) until the start-up has set them up rather than tearing them down under it.
    for (std::uint32_t step = 0; step < kStartWaitSteps && !VT_MAIN_ModulesReady(); ++step) {
        plat::SleepMs(kStartWaitStepMs);
    }
    // Ctrl+C, Ctrl+Break and shut-down end the process here with VT_SYSTEM_EXIT.
    VT_WIN32_Exit(VT_SYSTEM_EXIT);
}

}  // namespace

std::int32_t VT_WIN32_Main(int argc, char** argv) {
    plat::BlockConsoleSignals();
    // A console piped into a reader that has gone must not end the simulation: its output is
    // then lost, and the device runs on.
    plat::IgnoreBrokenPipe();
    // An empty directory or program path ends with VT_WIN32_EXIT_ERROR_PROCESS before any argument
    // is parsed. The program path names the device files and every child started later.
    std::string directory = plat::CurrentDirectory();
    std::string program = plat::ExecutablePath();
    if (directory.empty() || program.empty()) {
        return VT_WIN32_EXIT_ERROR_PROCESS;
    }
    VT_WIN32_MAIN_SetProgramPath_i(program.c_str(), directory.c_str());
    if (!VT_WIN32_ARG_ParseCommandLine(argc, argv)) {
        return VT_WIN32_EXIT_ERROR_ARGS;
    }
    // Help prints the banner and the help text, then returns VT_SYSTEM_NONE without starting
    // anything.
    if (VT_WIN32_ARG_HelpIsRequested()) {
        PrintBannerBlock();
        VT_WIN32_ARG_PrintHelp();
        return VT_SYSTEM_NONE;
    }
    // Without these options an instance is restartable and starts with kDefaultStartupReason.
    bool restart = VT_WIN32_ARG_HasIsRestartable() ? VT_WIN32_ARG_GetIsRestartable() : true;
    std::int32_t reason =
        VT_WIN32_ARG_HasStartupReason() ? VT_WIN32_ARG_GetStartupReason() : kDefaultStartupReason;
    // A given instance id runs that instance alone; any instance count is then ignored.
    if (VT_WIN32_ARG_HasInstanceId()) {
        return VT_WIN32_RunInstance(VT_WIN32_ARG_GetInstanceId(), reason, restart);
    }
    // With a count, the other instances are started first and this process then runs instance 0. A
    // failed start returns its code without running instance 0.
    if (VT_WIN32_ARG_HasInstanceCount()) {
        std::int32_t started =
            StartOtherInstances(VT_WIN32_ARG_GetInstanceCount(), reason, restart);
        if (started != 0) {
            return started;
        }
    }
    return VT_WIN32_RunInstance(0, reason, restart);
}

std::int32_t VT_WIN32_RunInstance(std::size_t instance, std::int32_t startup_reason,
                                  bool restartable) {
    // A startup_reason outside VT_SYSTEM_RESET..VT_SYSTEM_RESTART_BOOTMON keeps the reason already
    // stored, which is initially 2.
    std::int32_t kept_reason = VT_WIN32_MAIN_GetStartupReason();
    if (startup_reason >= VT_SYSTEM_RESET && startup_reason <= VT_SYSTEM_RESTART_BOOTMON) {
        kept_reason = startup_reason;
    }
    VT_WIN32_MAIN_SetInstance_i(instance, kept_reason);

    // One processor, picked at random: the kernel does not rely on it, but task switches are
    // several times faster when all task threads share one.
    auto milliseconds = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch() /
                                              std::chrono::milliseconds(1));
    // The seed is the wall-clock milliseconds truncated to unsigned, times 4194303. The first draw
    // is passed unreduced to PinToOneProcessor.
    std::minstd_rand random(milliseconds * 4194303u);
    if (!plat::PinToOneProcessor(static_cast<unsigned>(random()))) {
        PrintBannerBlock();
        Print("Vantor simulation process affinity could not be set to a single CPU\r\n");
        return VT_WIN32_EXIT_ERROR_PROCESS;
    }
    plat::SetConsoleTitle(VT_WIN32_MAIN_GetInstanceTitle());
    Print(std::string("\r\n") + VT_WIN32_MAIN_GetInstanceTitle() + "\r\n");
    // From here a console event can arrive while the modules below are still being set up;
    // OnConsoleEvent waits for VT_MAIN_ModulesReady in that case.
    if (!plat::StartConsoleSignalThread(OnConsoleEvent)) {
        PrintBannerBlock();
        Print("Unable to set console control handler\r\n");
        return VT_WIN32_EXIT_ERROR_PROCESS;
    }

    VT_WIN32_STDIO_InitializeModule();
    VT_WIN32_SYSTEM_InitializeModule();
    VT_WIN32_SYSTEM_InitializeEnvironment();
    VT_WIN32_DEBUG_RouteMessagesViaVantor(true);
    // Either kernel set-up failure ends the instance with VT_SYSTEM_EXIT.
    if (RTOS_OSAL_WIN32_InitializeKernel() || RTOS_COMMON_Initialize() != 0) {
        return VT_SYSTEM_EXIT;
    }
    // The ticker and the three hooks are in place before StartKernel is called.
    VT_TICKER_Initialize();
    RTOS_COMMON_InstallVantorInitFunction(VT_MAIN_Initialize);
    RTOS_COMMON_InstallVantorRunFunction(VT_MAIN_Run);
    RTOS_COMMON_InstallVantorShutdownFunction(VT_FileSystem_Shutdown);

    // Blocks for the whole life of the simulated device and returns once the kernel has shut down;
    // only then is its reason read.
    RTOS_OSAL_WIN32_StartKernel();
    VT_TICKER_Finalize();
    std::int32_t reason = RTOS_COMMON_GetShutdownReason();
    VT_WIN32_DEBUG_RouteMessagesViaVantor(false);

    bool wait_for_power = false;
    // For example, VT_SYSTEM_TRAP gives restart reason VT_SYSTEM_RESET with no wait, and
    // VT_SYSTEM_POWER_FAIL keeps POWER_FAIL and waits for supply when restartable.
    std::int32_t restart_reason = VT_WIN32_MAIN_RestartReasonOf_i(reason, &wait_for_power);
    if (wait_for_power && restartable) {
        VT_WIN32_POWER_WaitForSupply_i();
    }
    VT_WIN32_SYSTEM_FinalizeEnvironment();
    VT_WIN32_SYSTEM_FinalizeModule();
    VT_WIN32_STDIO_FinalizeModule();
    // A reason below VT_SYSTEM_RESET, or a non-restartable instance, returns the reason as the
    // exit code. Otherwise this process only starts and waits for children from now on.
    if (reason < VT_SYSTEM_RESET || !restartable) {
        return reason;
    }
    return VT_WIN32_MAIN_RestartLoop_i(instance, restart_reason);
}

// A linear search. An unknown reason gives VT_SYSTEM_RESET with wait_for_power false.
std::int32_t VT_WIN32_MAIN_RestartReasonOf_i(std::int32_t shutdown_reason, bool* wait_for_power) {
    for (const RestartRow& row : kRestartTable) {
        if (row.shutdown_reason == shutdown_reason) {
            *wait_for_power = row.wait_for_power;
            return row.restart_reason;
        }
    }
    *wait_for_power = false;
    return VT_SYSTEM_RESET;
}

// Each child is started with restart off, so it returns its shut-down reason instead of looping
// itself. Every child gets the restart_reason passed here, not the previous child's code. A code
// of 2 or more starts the next child.
std::int32_t VT_WIN32_MAIN_RestartLoop_i(std::size_t instance, std::int32_t restart_reason) {
    for (;;) {
        std::vector<std::string> argv = VT_WIN32_ARG_AllocAndCreateArgArray(
            VT_WIN32_MAIN_GetExeFilePath(), instance, restart_reason, false);
        plat::SpawnResult result = plat::Spawn(VT_WIN32_MAIN_GetExeFilePath(), argv, true);
        // The argument array is freed once the waited-for child has ended.
        VT_WIN32_ARG_FreeArgArray(argv);
        if (!result.started || result.status < 0) {
            return ReportStartFailure(result);
        }
        if (result.status < VT_SYSTEM_RESET) {
            return result.status;
        }
    }
}
