/*
 * Starts and stops the port's environment from a table of module rows and keeps the ready,
 * interrupt-handling and finalised flags in atomics. It builds the three lock patterns from two
 * platform critical sections and the kernel lock. Each thread records in thread-local bits which
 * nesting level of the global critical section took the kernel lock, so a normal Leave releases
 * exactly what its Enter took, and the exit helpers unwind every level at once. Sleeps and joins
 * run inside RTOS_OSAL_WIN32_BlockingCall, so a calling task gives up the run token while it
 * waits.
 */
#include "vt_win32_system.h"

#include <atomic>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "plat_clock.h"
#include "plat_dynlib.h"
#include "plat_error.h"
#include "plat_sync.h"
#include "plat_thread.h"
#include "rtos_osal_win32.h"
#include "vt_win32_exit.h"
#include "vt_win32_graphics.h"
#include "vt_win32_interrupt.h"
#include "vt_win32_nvdev.h"
#include "vt_win32_serdev.h"
#include "vt_win32_socket.h"
#include "vt_win32_stdio.h"
#include "vt_win32_system_private.h"
#include "vt_win32_uart.h"
#include "vt_win32_value.h"

namespace {

// With the rounding in BusyWaitSleepMs, 500 µs is the smallest wait that rounds to a whole
// millisecond (500 + 500 = 1000 → 1 ms); anything shorter is spun.
constexpr std::uint32_t kSleepFromMicroSeconds = 500;
constexpr std::size_t kThreadNameLimit = 127;  // characters of a thread description
constexpr std::uint32_t kBusyPollMs = 50;
// 60 polls of kBusyPollMs (50 ms) make the 3000 ms that the hang message spells out as fixed text.
constexpr std::uint32_t kBusyPollLimit = 60;  // 3 s
constexpr std::int64_t kThreadEndWaitMs = 3000;
constexpr std::uint32_t kStopPollMs = 1;
// One bit per level of the 64-bit tls_kernel_lock_levels; deeper levels are only counted.
constexpr int kTrackedLevels = 64;  // nesting levels of the global critical section tracked exactly

// kStopping lets a second FinalizeEnvironment return at once and tells
// VT_WIN32_SYSTEM_WaitForEnvironmentStop_i to wait.
enum class EnvironmentState { kDown, kUp, kStopping };

// The environment's modules in start order; they stop in reverse order. Modules join this table as
// they are built, in this order: interrupts, non-volatile devices, serial port slots, sockets,
// serial devices, graphics and, last, the simulation values, whose start decides the environment's
// result.
constexpr vantor::EnvironmentModule kEnvironmentModules[] = {
    {.name = "interrupts",
     .initialize = [] { return VT_WIN32_INTERRUPT_InitializeModule(), true; },
     .finalize = VT_WIN32_INTERRUPT_FinalizeModule,
     .decides_result = false},
    {.name = "non-volatile devices",
     .initialize = [] { return VT_WIN32_NVDEV_InitializeModule(), true; },
     .finalize = VT_WIN32_NVDEV_FinalizeModule,
     .decides_result = false},
    {.name = "serial port slots",
     .initialize = [] { return VT_WIN32_UART_InitializeModule() == VT_WIN32_UART_OK; },
     .finalize = VT_WIN32_UART_FinalizeModule,
     .decides_result = false},
    {.name = "sockets",
     .initialize = [] { return VT_WIN32_SOCKET_InitializeModule(), true; },
     .finalize = VT_WIN32_SOCKET_FinalizeModule,
     .decides_result = false},
    {.name = "serial devices",
     .initialize = [] { return VT_WIN32_SERDEV_InitializeModule(), true; },
     .finalize = VT_WIN32_SERDEV_FinalizeModule,
     .decides_result = false},
    {.name = "graphics",
     .initialize = [] { return VT_WIN32_GRAPHICS_InitializeModule(), true; },
     .finalize = VT_WIN32_GRAPHICS_FinalizeModule,
     .decides_result = false},
    {.name = "simulation values",
     .initialize = VT_WIN32_InitializeModule,
     .finalize = VT_WIN32_FinalizeModule,
     .decides_result = true},
};

// Shared by the global critical section and interrupt context, so a task inside a critical section
// and an interrupt handler exclude each other.
plat::CriticalSection g_interrupt_section;
plat::CriticalSection g_api_section;
std::atomic<bool> g_ready{false};
std::atomic<bool> g_interrupt_handling{false};
// Uses the same monotonic ns clock that due_ns values are measured on.
vantor::InterruptHandlingHistory g_handling_history{plat::MonotonicNs};
std::atomic<bool> g_finalised{false};
std::atomic<EnvironmentState> g_environment{EnvironmentState::kDown};
// Id of the thread running FinalizeEnvironment; 0 while nobody is stopping the environment.
std::atomic<std::uint64_t> g_stopping_thread{0};
std::span<const vantor::EnvironmentModule> g_modules{kEnvironmentModules};
// The table the running environment was started from; published by g_environment.
std::span<const vantor::EnvironmentModule> g_started_modules;

// Bit n set: level n of the calling thread's global critical section took the kernel lock, so
// that leaving releases exactly what entering took, even if the kernel started in between.
thread_local std::uint64_t tls_kernel_lock_levels = 0;
// Counts every nesting level, including those beyond kTrackedLevels.
thread_local int tls_critical_depth = 0;

bool CallerTakesKernelLock();
void RecordCriticalLevel(bool kernel_lock);
bool ForgetCriticalLevel();
void LeaveAll(plat::CriticalSection& section);
void SleepAsBlockingCall(std::uint32_t ms);
void SpinMicroSeconds(std::uint32_t micro_seconds);
[[noreturn]] void ExitBecauseThreadHangs(const char* thread_name, const char* what);

}  // namespace

// Leaves g_environment and the module tables untouched.
void VT_WIN32_SYSTEM_InitializeModule() {
    g_ready.store(false);
    g_interrupt_handling.store(false);
    g_handling_history.Reset();
    g_finalised.store(false);
}

void VT_WIN32_SYSTEM_FinalizeModule() {}

// Every row is started even after an earlier row fails, and a null initialize counts as started.
// Only rows with decides_result set the result, and the last such row wins, so a failing serial
// port slots row still returns true.
bool VT_WIN32_SYSTEM_InitializeEnvironment() {
    g_finalised.store(false);
    bool result = true;
    for (const vantor::EnvironmentModule& module : g_modules) {
        const bool started = module.initialize == nullptr || module.initialize();
        if (module.decides_result) {
            result = started;
        }
    }
    // Snapshot taken so that a later VT_WIN32_SYSTEM_SetEnvironmentModules_i does not change what
    // FinalizeEnvironment stops.
    g_started_modules = g_modules;
    g_environment.store(EnvironmentState::kUp);
    g_ready.store(true);
    return result;
}

// Ready is cleared first, so the lock Enter calls stop taking anything before the modules go down.
void VT_WIN32_SYSTEM_FinalizeEnvironment() {
    g_ready.store(false);
    EnvironmentState expected = EnvironmentState::kUp;
    // Only one thread wins the change from kUp to kStopping. A losing caller that finds kDown
    // marks the environment finalised; one that finds kStopping leaves that to the stopping
    // thread.
    if (!g_environment.compare_exchange_strong(expected, EnvironmentState::kStopping)) {
        if (expected == EnvironmentState::kDown) {
            g_finalised.store(true);
        }
        return;
    }
    // Lets this thread pass WaitForEnvironmentStop_i when a module's finalize leads to
    // VT_WIN32_Exit, instead of waiting for itself.
    g_stopping_thread.store(plat::CurrentThreadId());
    for (auto module = g_started_modules.rbegin(); module != g_started_modules.rend(); ++module) {
        if (module->finalize != nullptr) {
            module->finalize();
        }
    }
    g_finalised.store(true);
    g_stopping_thread.store(0);
    g_environment.store(EnvironmentState::kDown);
}

bool VT_WIN32_SYSTEM_IsReady() {
    return g_ready.load();
}

bool VT_WIN32_SYSTEM_IsReadyAndInterruptHandlingIsEnabled() {
    return g_ready.load() && g_interrupt_handling.load();
}

bool VT_WIN32_SYSTEM_WasInterruptHandlingEnabledAt(std::uint64_t due_ns) {
    return VT_WIN32_SYSTEM_IsReadyAndInterruptHandlingIsEnabled() &&
           g_handling_history.WasEnabledAt(due_ns);
}

bool VT_WIN32_SYSTEM_HasBeenFinalized() {
    return g_finalised.load();
}

bool VT_WIN32_SYSTEM_IsReadyButInReset() {
    return g_ready.load() && VT_WIN32_POWER_IsHeldInReset_i();
}

void VT_WIN32_SYSTEM_EnableInterruptHandling() {
    // Recorded before the flag is set: a call due from here on may run once the flag is seen.
    g_handling_history.Record(true);
    g_interrupt_handling.store(true);
}

void VT_WIN32_SYSTEM_DisableInterruptHandling() {
    g_interrupt_handling.store(false);
    g_handling_history.Record(false);
}

// The kernel's rule is read before DisableIRQ, so the recorded bit says whether this DisableIRQ
// took the lock. The kernel lock comes before the section, as EnterIRQ comes before it on the
// interrupt side.
bool VT_WIN32_SYSTEM_EnterCriticalSection() {
    if (!VT_WIN32_SYSTEM_IsReadyAndInterruptHandlingIsEnabled()) {
        return false;
    }
    const bool kernel_lock = CallerTakesKernelLock();
    RTOS_OSAL_WIN32_DisableIRQ();
    g_interrupt_section.Enter();
    RecordCriticalLevel(kernel_lock);
    return true;
}

// Not owning the section means an exit helper already left it, so nothing is released twice.
void VT_WIN32_SYSTEM_LeaveCriticalSection(bool entered) {
    if (!entered || !g_interrupt_section.IsOwnedByCurrentThread()) {
        return;
    }
    const bool kernel_lock = ForgetCriticalLevel();
    // The section is left before EnableIRQ, whose switch point could otherwise park this task
    // while it still holds the section.
    g_interrupt_section.Leave();
    if (kernel_lock) {
        RTOS_OSAL_WIN32_EnableIRQ();  // a switch point when the lock count reaches 0
    }
}

// The section is entered only after EnterIRQ succeeds, so a failed EnterIRQ leaves nothing to
// undo.
bool VT_WIN32_SYSTEM_EnterInterrupt() {
    if (!VT_WIN32_SYSTEM_IsReadyAndInterruptHandlingIsEnabled() || !RTOS_OSAL_WIN32_EnterIRQ_i()) {
        return false;
    }
    g_interrupt_section.Enter();
    return true;
}

void VT_WIN32_SYSTEM_LeaveInterrupt(bool entered) {
    if (!entered || !g_interrupt_section.IsOwnedByCurrentThread()) {
        return;
    }
    g_interrupt_section.Leave();
    RTOS_OSAL_WIN32_ExitIRQ();
}

bool VT_WIN32_SYSTEM_EnterNonThreadSafeVantorAPI() {
    if (!VT_WIN32_SYSTEM_IsReadyAndInterruptHandlingIsEnabled()) {
        return false;
    }
    // An uncontended section is taken directly. Otherwise the wait runs as a blocking acquire that
    // is also given the section's Leave, so a waiting task does not keep it.
    if (!g_api_section.TryEnter()) {
        RTOS_OSAL_WIN32_BlockingAcquire([] { g_api_section.Enter(); },
                                        [] { g_api_section.Leave(); });
    }
    return true;
}

void VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPI(bool entered) {
    if (entered && g_api_section.IsOwnedByCurrentThread()) {
        g_api_section.Leave();
    }
}

// Levels nested inside the interrupt took no kernel lock, so clearing the thread's level record
// loses nothing.
void VT_WIN32_SYSTEM_LeaveInterruptForExit_i() {
    if (!RTOS_OSAL_WIN32_IsInInterruptContext_i()) {
        return;
    }
    // Critical sections nested in the interrupt took no kernel lock: interrupts never do.
    LeaveAll(g_interrupt_section);
    tls_kernel_lock_levels = 0;
    tls_critical_depth = 0;
    RTOS_OSAL_WIN32_ExitIRQ();
}

void VT_WIN32_SYSTEM_LeaveCriticalSectionForExit_i() {
    if (!g_interrupt_section.IsOwnedByCurrentThread()) {
        return;
    }
    // Kernel locks are counted from the level bits before the sections are left. For example,
    // depth 3 with bits 0 and 2 set gives two UnlockKernel_i calls, which have no switch point.
    int kernel_locks = 0;
    while (tls_critical_depth > 0) {
        kernel_locks += ForgetCriticalLevel() ? 1 : 0;
    }
    LeaveAll(g_interrupt_section);
    for (int i = 0; i < kernel_locks; ++i) {
        RTOS_OSAL_WIN32_UnlockKernel_i();
    }
}

void VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPIForExit_i() {
    LeaveAll(g_api_section);
}

// With timeout_ms 0, a call made while another thread is stopping the environment returns false on
// its first check.
bool VT_WIN32_SYSTEM_WaitForEnvironmentStop_i(std::uint32_t timeout_ms) {
    const std::uint64_t deadline = plat::MonotonicMs() + timeout_ms;
    while (g_environment.load() == EnvironmentState::kStopping &&
           g_stopping_thread.load() != plat::CurrentThreadId()) {
        if (plat::MonotonicMs() >= deadline) {
            return false;
        }
        // The sleep gives up the run token, so a stopping thread that is a task can make progress.
        SleepAsBlockingCall(kStopPollMs);
    }
    return true;
}

bool VT_WIN32_SYSTEM_SetThreadName(plat::Thread& thread, const char* name) {
    if (name == nullptr) {
        return false;
    }
    // substr clamps, so names shorter than 127 characters pass whole.
    return thread.SetName(std::string_view(name).substr(0, kThreadNameLimit));
}

bool VT_WIN32_SYSTEM_SetOwnThreadName(const char* name) {
    if (name == nullptr) {
        return false;
    }
    return plat::SetCurrentThreadName(std::string_view(name).substr(0, kThreadNameLimit));
}

// For example, 499 µs are spun and 500 µs sleep 1 ms.
void VT_WIN32_SYSTEM_BusyWaitMicroSeconds(std::uint32_t micro_seconds) {
    const std::uint32_t sleep_ms = vantor::BusyWaitSleepMs(micro_seconds);
    if (sleep_ms > 0) {
        SleepAsBlockingCall(sleep_ms);
    } else {
        SpinMicroSeconds(micro_seconds);
    }
}

bool VT_WIN32_SYSTEM_WaitForThreadShutdown(plat::Thread& thread, VtWin32ThreadBusyFunction busy,
                                           void* argument, const char* thread_name) {
    if (busy != nullptr) {
        // Busy is checked before each sleep, so the process exits on the 61st busy answer, after
        // 60 sleeps of 50 ms.
        for (std::uint32_t sleeps = 0; busy(argument); ++sleeps) {
            if (sleeps == kBusyPollLimit) {
                ExitBecauseThreadHangs(thread_name, "is still busy after 3000 ms");
            }
            SleepAsBlockingCall(kBusyPollMs);
        }
    }
    if (!thread.IsStarted()) {
        return true;
    }
    // Switching is held only when the caller is a task that the kernel's checks accept.
    const bool hold_switching = RTOS_OSAL_WIN32_IsKernelRunning_i() &&
                                RTOS_OSAL_WIN32_PassesCallerCheck_i() &&
                                !RTOS_OSAL_WIN32_IsInInterruptContext_i();
    if (hold_switching) {
        RTOS_OSAL_WIN32_DisableScheduler_i();
    }
    const bool joined =
        RTOS_OSAL_WIN32_BlockingCall([&thread] { return thread.Join(kThreadEndWaitMs); });
    const bool ended = joined || thread.HasEnded();  // HasEnded: it was joined before
    // The scheduler is enabled again before a possible exit.
    if (hold_switching) {
        RTOS_OSAL_WIN32_EnableScheduler_i();
    }
    if (!ended) {
        ExitBecauseThreadHangs(thread_name, "has not ended within 3000 ms");
    }
    return true;
}

bool VT_WIN32_SYSTEM_CheckIfDllIsAvailable(const char* file_name) {
    return plat::CanLoadLibrary(file_name);
}

std::uint32_t VT_WIN32_SYSTEM_GetLastSystemErrorCode() {
    return static_cast<std::uint32_t>(plat::LastErrorCode());
}

char* VT_WIN32_SYSTEM_GetFormattedSystemErrorMessage(std::uint32_t error_code) {
    const std::string text = plat::ErrorText(static_cast<int>(error_code));
    const std::string_view trimmed = vantor::TrimSystemErrorText(text);
    if (trimmed.empty()) {
        return nullptr;
    }
    // Null when the text trims to nothing or the allocation fails; the caller frees the text with
    // delete[] through FreeFormattedSystemErrorMessage.
    char* message = new (std::nothrow) char[trimmed.size() + 1];
    if (message == nullptr) {
        return nullptr;
    }
    std::memcpy(message, trimmed.data(), trimmed.size());
    message[trimmed.size()] = '\0';
    return message;
}

void VT_WIN32_SYSTEM_FreeFormattedSystemErrorMessage(char* message) {
    delete[] message;
}

void VT_WIN32_SYSTEM_SetEnvironmentModules_i(const vantor::EnvironmentModule* rows,
                                             std::size_t count) {
    // Changes only what the next InitializeEnvironment starts, not what a running environment
    // stops.
    if (rows == nullptr) {
        g_modules = kEnvironmentModules;
    } else {
        g_modules = std::span<const vantor::EnvironmentModule>(rows, count);
    }
}

namespace vantor {

std::uint32_t BusyWaitSleepMs(std::uint32_t micro_seconds) {
    if (micro_seconds < kSleepFromMicroSeconds) {
        return 0;
    }
    // 64 bits: near the top of the range the sum would wrap to a short sleep.
    return static_cast<std::uint32_t>((std::uint64_t{micro_seconds} + 500u) / 1000u);
}

std::string_view TrimSystemErrorText(std::string_view text) {
    // Line ends are removed before full stops, so "Done.\r\n" gives "Done".
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && text.back() == '.') {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace vantor

namespace {

// The kernel's own rule for whether DisableIRQ takes its lock for the caller.
bool CallerTakesKernelLock() {
    return RTOS_OSAL_WIN32_IsKernelRunning_i() && !RTOS_OSAL_WIN32_IsInInterruptContext_i() &&
           RTOS_OSAL_WIN32_PassesCallerCheck_i();
}

void RecordCriticalLevel(bool kernel_lock) {
    // Levels from 64 on are counted in tls_critical_depth but get no bit; ForgetCriticalLevel asks
    // the kernel's rule again for them.
    if (tls_critical_depth < kTrackedLevels && kernel_lock) {
        tls_kernel_lock_levels |= std::uint64_t{1} << tls_critical_depth;
    }
    ++tls_critical_depth;
}

// True when the innermost level took the kernel lock. Levels beyond the tracked ones follow the
// kernel's rule at the time of leaving.
bool ForgetCriticalLevel() {
    // An unbalanced Leave at depth 0 reports no kernel lock, so it never releases one.
    if (tls_critical_depth == 0) {
        return false;
    }
    --tls_critical_depth;
    if (tls_critical_depth >= kTrackedLevels) {
        return CallerTakesKernelLock();
    }
    const std::uint64_t bit = std::uint64_t{1} << tls_critical_depth;
    const bool taken = (tls_kernel_lock_levels & bit) != 0;
    tls_kernel_lock_levels &= ~bit;
    return taken;
}

void LeaveAll(plat::CriticalSection& section) {
    // A recursive owner is left once per nested Enter until it no longer owns the section.
    while (section.IsOwnedByCurrentThread()) {
        section.Leave();
    }
}

void SleepAsBlockingCall(std::uint32_t ms) {
    RTOS_OSAL_WIN32_BlockingCall([ms] { plat::SleepMs(ms); });
}

// Spins rather than sleeps: a sleep of the platform lasts far longer than such short waits.
void SpinMicroSeconds(std::uint32_t micro_seconds) {
    // Worked in 64-bit ns: 499 µs gives an end 499000 ns ahead.
    const std::uint64_t end = plat::MonotonicNs() + std::uint64_t{micro_seconds} * 1000u;
    while (plat::MonotonicNs() < end) {
    }
}

void ExitBecauseThreadHangs(const char* thread_name, const char* what) {
    // The leading line break puts the message on its own line even when the console is mid-line.
    const std::string line = std::string("\r\nThread \"") +
                             (thread_name != nullptr ? thread_name : "<unnamed>") + "\" " + what +
                             "\r\n";
    VT_WIN32_STDOUT_PutString(line.c_str());
    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
}

}  // namespace
