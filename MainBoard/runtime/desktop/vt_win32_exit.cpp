#include "vt_win32_exit.h"

#include <atomic>
#include <climits>
#include <string>

#include "plat_clock.h"
#include "plat_process.h"
#include "plat_thread.h"
#include "rtos_osal_win32.h"
#include "vt_win32_stdio.h"
#include "vt_win32_system.h"

namespace {

// Long enough for the environment's modules to wait for their worker threads (3 s each at most).
constexpr std::uint32_t kEnvironmentStopWaitMs = 10000;

constexpr std::int64_t kNoCode = INT64_MIN;

std::atomic<bool> g_exit_started{false};
std::atomic<std::uint64_t> g_stopping_thread{0};  // the first call's thread
std::atomic<bool> g_stop_done{false};
// The code of the first call, or of a cause named before it: a later call (Ctrl+C while the first
// waits for Enter, say) must not turn an error into success.
std::atomic<std::int64_t> g_code{kNoCode};

std::string ExitingLine(std::int32_t code);
void WaitForTheFirstCallsStop();
void ReleaseWhatTheCallerHolds();

}  // namespace

[[noreturn]] void VT_WIN32_Exit(std::int32_t code) {
    std::int64_t none = kNoCode;
    g_code.compare_exchange_strong(none, code);
    const bool first = !g_exit_started.exchange(true);
    if (first) {
        g_stopping_thread.store(plat::CurrentThreadId());
        VT_WIN32_SYSTEM_DisableInterruptHandling();
    }
    // Every caller lets go of what it holds, since the stop below (or the first caller's stop on
    // another thread) waits for threads that may need it. Then the caller gives up the run token
    // for good: interrupts may enter again, and nothing printed or awaited below can park this
    // thread (a parked thread would never end the process).
    ReleaseWhatTheCallerHolds();
    RTOS_OSAL_WIN32_GiveUpTokenForExit_i();
    VT_WIN32_STDOUT_PutString(ExitingLine(code).c_str());
    if (first) {
        VT_WIN32_SYSTEM_FinalizeEnvironment();
        g_stop_done.store(true);
    } else if (g_stopping_thread.load() != plat::CurrentThreadId()) {
        WaitForTheFirstCallsStop();  // not when called again from within the stop itself
    }
    VT_WIN32_SYSTEM_WaitForEnvironmentStop_i(kEnvironmentStopWaitMs);  // a stop by the entry
    VT_WIN32_STDOUT_PutString("\r\n=== ...exited ===\r\n\r\n");
    if (code < 0 && VT_WIN32_STDIN_IsInteractiveConsole_i()) {
        VT_WIN32_STDOUT_PutString("Press <Enter> to close...\r\n");
        VT_WIN32_STDIN_GetChar();
        VT_WIN32_STDOUT_PutString("\r\n");
    }
    VT_WIN32_STDIN_RestoreConsole_i();
    plat::ExitProcess(static_cast<int>(g_code.load()));
}

std::int32_t VT_WIN32_NameExitCause(std::int32_t code) {
    std::int64_t none = kNoCode;
    g_code.compare_exchange_strong(none, code);
    return static_cast<std::int32_t>(g_code.load());
}

[[noreturn]] void VT_WIN32_ExitWithoutStop_i(std::int32_t code) {
    std::int64_t none = kNoCode;
    g_code.compare_exchange_strong(none, code);
    g_exit_started.store(true);
    VT_WIN32_SYSTEM_DisableInterruptHandling();
    RTOS_OSAL_WIN32_GiveUpTokenForExit_i();
    VT_WIN32_STDOUT_PutString(ExitingLine(code).c_str());
    VT_WIN32_STDOUT_PutString("\r\n=== ...exited ===\r\n\r\n");
    VT_WIN32_STDIN_RestoreConsole_i();
    plat::ExitProcess(static_cast<int>(g_code.load()));
}

namespace vantor {

const char* ExitCodeName(std::int32_t code) {
    for (const ExitCodeRow& row : kExitCodes) {
        if (row.value == code) {
            return row.name;
        }
    }
    return nullptr;
}

}  // namespace vantor

namespace {

std::string ExitingLine(std::int32_t code) {
    std::string line = code < 0 ? "\r\n=== Exiting with error " : "\r\n=== Exiting with value ";
    line += std::to_string(code);
    if (const char* name = vantor::ExitCodeName(code); name != nullptr) {
        line += std::string(" (") + name + ")";
    }
    line += "... ===\r\n\r\n";
    return line;
}

void WaitForTheFirstCallsStop() {
    const std::uint64_t deadline = plat::MonotonicMs() + kEnvironmentStopWaitMs;
    while (!g_stop_done.load() && plat::MonotonicMs() < deadline) {
        plat::SleepMs(1);
    }
}

void ReleaseWhatTheCallerHolds() {
    VT_WIN32_SYSTEM_LeaveInterruptForExit_i();
    VT_WIN32_SYSTEM_LeaveCriticalSectionForExit_i();
    VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPIForExit_i();
    VT_WIN32_STDIO_LeaveLocksForExit_i();
}

}  // namespace
