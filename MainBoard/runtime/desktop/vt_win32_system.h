// System services of the desktop port: the locks with which runtime modules protect their data
// against simulated interrupts and other tasks, the start and stop of the port's environment, and
// small platform services (thread names, micro-second waits, waiting for a worker thread, error
// texts).
//
// Lock patterns, each taken only while the port is ready and interrupt handling is enabled
// (otherwise nothing is taken: during start-up only one thread runs):
//  - global critical section (task side): the kernel lock (RTOS_OSAL_WIN32_DisableIRQ), then the
//    interrupt section. While a task holds the kernel lock no interrupt enters and no other task
//    runs, so it is never held by a task that waits for the run token.
//  - interrupt context (interrupt side): RTOS_OSAL_WIN32_EnterIRQ, then the interrupt section.
//    Interrupt handlers never take the kernel lock; they wait in EnterIRQ until it is free.
//  - non-thread-safe API section: a lock of its own, independent of both.
// Every Enter returns whether it took anything; pass that flag to the matching Leave.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {
class Thread;
}

// ---- Life cycle (start-up thread) ------------------------------------------------------------

// The two sections exist for the whole life of the process (a thread may still wait in one while
// the port shuts down, so they are never deleted). InitializeModule clears the ready, interrupt
// handling and finalised flags; FinalizeModule has nothing to release.
void VT_WIN32_SYSTEM_InitializeModule();
void VT_WIN32_SYSTEM_FinalizeModule();

// Starts the environment's modules in their fixed order (interrupts, non-volatile devices, serial
// port slots, sockets, serial devices, graphics, simulation values; modules not built yet are left
// out), then sets ready. Returns the simulation-value module's result: true while that module is
// absent. Start-up thread, before the kernel is initialised.
bool VT_WIN32_SYSTEM_InitializeEnvironment();

// Clears ready, stops the started modules in reverse order, then sets finalised. Only the first
// call after a start stops anything; a call while another thread is stopping the environment
// returns at once (see VT_WIN32_SYSTEM_WaitForEnvironmentStop_i). Any thread outside interrupt
// context.
void VT_WIN32_SYSTEM_FinalizeEnvironment();

// ---- Flags (any thread) -------------------------------------------------------------------------

bool VT_WIN32_SYSTEM_IsReady();
bool VT_WIN32_SYSTEM_IsReadyAndInterruptHandlingIsEnabled();
// For an interrupt call that fell due at due_ns (monotonic ns): true when the port is ready,
// interrupt handling is enabled now and it was enabled at due_ns. A call that fell due while
// handling was disabled is skipped, not queued, even when its thread is late and runs it after
// handling came back.
bool VT_WIN32_SYSTEM_WasInterruptHandlingEnabledAt(std::uint64_t due_ns);
// True once the environment has been stopped (until it is started again).
bool VT_WIN32_SYSTEM_HasBeenFinalized();
// False when not ready. While the simulation values are down or the simulated supply is below
// 2.2 V: the simulated reset flag. Otherwise clears the flag and returns false.
bool VT_WIN32_SYSTEM_IsReadyButInReset();
// Set once the library's initialisation has run; cleared at shut-down and by VT_WIN32_Exit. Each
// change is recorded with its time for VT_WIN32_SYSTEM_WasInterruptHandlingEnabledAt.
void VT_WIN32_SYSTEM_EnableInterruptHandling();
void VT_WIN32_SYSTEM_DisableInterruptHandling();

// ---- Locks --------------------------------------------------------------------------------------

// Global critical section: true when it was taken, false when nothing was done (not ready or
// interrupt handling disabled). Nested calls are allowed. Task code, the start-up thread and other
// threads outside interrupt context; in interrupt context only the section is taken (nested in the
// interrupt's own). Leave with the flag Enter returned: it releases only what Enter took.
bool VT_WIN32_SYSTEM_EnterCriticalSection();
void VT_WIN32_SYSTEM_LeaveCriticalSection(bool entered);

// Interrupt context for a simulated interrupt handler: true when entered; false when interrupt
// handling is off, or the kernel stopped or the process began to exit while the interrupt waited
// for the token (the handler must not run then). Interrupt threads only.
bool VT_WIN32_SYSTEM_EnterInterrupt();
void VT_WIN32_SYSTEM_LeaveInterrupt(bool entered);

// Non-thread-safe API section: true when taken. A task that has to wait for it gives up the run
// token meanwhile (a task terminated while it waits does not keep it). The holder may be
// pre-empted, so only one task may ever take it (the library task); other threads outside the
// kernel may.
bool VT_WIN32_SYSTEM_EnterNonThreadSafeVantorAPI();
void VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPI(bool entered);

// For VT_WIN32_Exit only: release whatever the calling thread holds of interrupt context, the
// global critical section (and the kernel lock taken with it, without a switch point, so the
// exiting thread cannot be parked) and the non-thread-safe API section, however deeply nested.
void VT_WIN32_SYSTEM_LeaveInterruptForExit_i();
void VT_WIN32_SYSTEM_LeaveCriticalSectionForExit_i();
void VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPIForExit_i();

// For VT_WIN32_Exit only: waits while another thread is stopping the environment, at most
// timeout_ms (ms). True when no other thread is stopping it (any more). Returns at once on the
// thread that is stopping it.
bool VT_WIN32_SYSTEM_WaitForEnvironmentStop_i(std::uint32_t timeout_ms);

// ---- Threads and waits --------------------------------------------------------------------------

// Names a running thread: the first 127 characters of name, shortened to the 15 that Linux keeps
// (plat::ShortThreadName). Linux names another thread only through its handle, so the thread is
// given as the plat::Thread that started it. False for a null name or a thread that was never
// started, has been joined or has ended. Any thread.
bool VT_WIN32_SYSTEM_SetThreadName(plat::Thread& thread, const char* name);
// The same for the calling thread.
bool VT_WIN32_SYSTEM_SetOwnThreadName(const char* name);

// Waits micro_seconds µs: from 500 µs on by sleeping the nearest whole number of milliseconds
// (1499 µs sleep 1 ms, 1500 µs 2 ms), below 500 µs by spinning on the monotonic clock. A task
// gives up the run token while it sleeps, not while it spins. Any thread.
void VT_WIN32_SYSTEM_BusyWaitMicroSeconds(std::uint32_t micro_seconds);

using VtWin32ThreadBusyFunction = bool (*)(void* argument);

// Waits for a worker thread to end. First, with a busy function: while busy(argument) is true,
// sleeps 50 ms; still busy after 60 sleeps (3 s) ends the process with VT_WIN32_EXIT_ERROR_RUNTIME.
// Then waits up to 3000 ms for the thread to end and joins it, holding task switching meanwhile
// when the caller is a task or the scheduler (the run token is given up, so interrupts still run).
// A thread that does not end ends the process with VT_WIN32_EXIT_ERROR_RUNTIME; thread_name (may
// be null) names it in the message printed first. Returns true: the thread has ended (also when
// it was never started or was joined before). The thread must not be detached. Not from interrupt
// context.
bool VT_WIN32_SYSTEM_WaitForThreadShutdown(plat::Thread& thread, VtWin32ThreadBusyFunction busy,
                                           void* argument, const char* thread_name);

// True when the shared library file_name can be loaded (it is loaded and unloaded at once, so its
// initialisers run). Any thread.
bool VT_WIN32_SYSTEM_CheckIfDllIsAvailable(const char* file_name);

// ---- Error codes --------------------------------------------------------------------------------

// The calling thread's last platform error code (errno), right after a call that failed.
std::uint32_t VT_WIN32_SYSTEM_GetLastSystemErrorCode();

// The platform's text for an error code, without trailing line ends and full stops, as a new
// text that the caller frees with VT_WIN32_SYSTEM_FreeFormattedSystemErrorMessage; none when no
// text is available. Any thread.
char* VT_WIN32_SYSTEM_GetFormattedSystemErrorMessage(std::uint32_t error_code);
// Frees such a text; none is accepted.
void VT_WIN32_SYSTEM_FreeFormattedSystemErrorMessage(char* message);

namespace vantor {

// The milliseconds VT_WIN32_SYSTEM_BusyWaitMicroSeconds sleeps: (micro_seconds + 500) / 1000
// from 500 µs on, 0 below (it spins instead). Pure.
std::uint32_t BusyWaitSleepMs(std::uint32_t micro_seconds);

// An error text as the port hands it out: trailing carriage returns and line feeds removed, then
// trailing full stops ("Access is denied.\r\n" gives "Access is denied"). Pure.
std::string_view TrimSystemErrorText(std::string_view text);

}  // namespace vantor
