// The one exit path of the desktop port: every fatal condition and every orderly end of the
// simulated device passes through VT_WIN32_Exit.
#pragma once

#include <cstdint>
#include <iterator>

#include "vt_system.h"

inline constexpr std::int32_t VT_WIN32_EXIT_ERROR_UNKNOWN = -1;     // check output above
inline constexpr std::int32_t VT_WIN32_EXIT_ERROR_ARGS = -2;        // invalid command line
inline constexpr std::int32_t VT_WIN32_EXIT_ERROR_PROCESS = -3;     // process not startable
inline constexpr std::int32_t VT_WIN32_EXIT_ERROR_RUNTIME = -4;     // runtime error
inline constexpr std::int32_t VT_WIN32_EXIT_ERROR_VALUE = -5;       // bad simulation value use
inline constexpr std::int32_t VT_WIN32_EXIT_ERROR_FATAL_HALT = -6;  // VT_SYSTEM_FatalHalt()

// Prints the exit line with the code's name, stops the desktop port once (even when called again
// from another thread), and ends the process with the code. Linux reports the status modulo 256
// (-4 arrives as 252). For a negative code, waits for Enter when standard input is a terminal.
// Any thread.
//
// In detail: the first call disables interrupt handling. Every call then releases the interrupt
// context, the global critical section, the non-thread-safe API section and the console locks as
// far as its own thread holds them, and gives up the kernel's run token for good with every
// kernel-lock level it holds; the kernel is marked as exiting, so an interrupt thread that waits
// for the token gives up (its handler does not run) and the environment's worker threads can
// still finish. It prints "=== Exiting with error|value
// <code> (<name>)... ===" on the console. The first call stops the environment; a call on another
// thread waits (at most 10 s) until that is done, so no device file is cut off half written. Then
// "=== ...exited ===". The key wait happens only for a negative code, while the console module is
// set up and reads standard input, and that is a terminal. The terminal's settings are restored
// and the process ends with the code of the first call: a later call (Ctrl+C while the first waits
// for Enter, say) must not turn an error into success. No static destructors run.
[[noreturn]] void VT_WIN32_Exit(std::int32_t code);

// Names the first cause of a stop that the program makes by itself and that an exit may overtake
// (a console signal while the window stops after its display went): code becomes the status the
// process ends with, through VT_WIN32_Exit or VT_WIN32_ExitWithoutStop_i, unless an exit has
// begun or a cause was named before; then theirs stays. Returns the status the process ends with
// from now on. Any thread.
std::int32_t VT_WIN32_NameExitCause(std::int32_t code);

// Ends the process at once with the code (the first exit's code when one is under way): for a
// thread that must not stop the environment, because a task thread may still be inside a blocking
// call that uses it. Prints the two exit lines, restores the terminal, no key wait. Any thread.
[[noreturn]] void VT_WIN32_ExitWithoutStop_i(std::int32_t code);

namespace vantor {

// One row of the exit-code table, as the help text lists it.
struct ExitCodeRow {
    std::int32_t value;
    const char* name;
    const char* meaning;
    bool bracketed;  // listed in parentheses: the desktop port never ends with it by itself
};

// System codes 0..10 in ascending order, then the error codes -1..-6 in descending order.
inline constexpr ExitCodeRow kExitCodes[] = {
    {VT_SYSTEM_NONE, "VT_SYSTEM_NONE", "console start only, e.g. display this help", false},
    {VT_SYSTEM_EXIT, "VT_SYSTEM_EXIT", "normal system exit", false},
    {VT_SYSTEM_RESET, "VT_SYSTEM_RESET", "simulated hardware reset", false},
    {VT_SYSTEM_TRAP, "VT_SYSTEM_TRAP", "core traps, only used on embedded systems", true},
    {VT_SYSTEM_WATCHDOG, "VT_SYSTEM_WATCHDOG", "simulated watchdog timeout", false},
    {VT_SYSTEM_POWER_FAIL, "VT_SYSTEM_POWER_FAIL", "simulated power failure", false},
    {VT_SYSTEM_BROWNOUT, "VT_SYSTEM_BROWNOUT", "simulated power brownout", false},
    {VT_SYSTEM_POWERDOWN, "VT_SYSTEM_POWERDOWN", "simulated power down mode", false},
    {VT_SYSTEM_RESTART_SYSTEM, "VT_SYSTEM_RESTART_SYSTEM", "system restart is requested", false},
    {VT_SYSTEM_RESTART_APPLICATION, "VT_SYSTEM_RESTART_APPLICATION",
     "application restart is requested", false},
    {VT_SYSTEM_RESTART_BOOTMON, "VT_SYSTEM_RESTART_BOOTMON", "restart is requested via bootmon",
     true},
    {VT_WIN32_EXIT_ERROR_UNKNOWN, "VT_WIN32_EXIT_ERROR_UNKNOWN",
     "Unknown error, check output above", false},
    {VT_WIN32_EXIT_ERROR_ARGS, "VT_WIN32_EXIT_ERROR_ARGS", "Invalid command line arguments", false},
    {VT_WIN32_EXIT_ERROR_PROCESS, "VT_WIN32_EXIT_ERROR_PROCESS", "Process could not be started",
     false},
    {VT_WIN32_EXIT_ERROR_RUNTIME, "VT_WIN32_EXIT_ERROR_RUNTIME",
     "Runtime error, see above for details", false},
    {VT_WIN32_EXIT_ERROR_VALUE, "VT_WIN32_EXIT_ERROR_VALUE",
     "Invalid operation on simulation value", false},
    {VT_WIN32_EXIT_ERROR_FATAL_HALT, "VT_WIN32_EXIT_ERROR_FATAL_HALT",
     "VT_SYSTEM_FatalHalt() was requested", false},
};
static_assert(std::size(kExitCodes) == 17);

constexpr bool ExitCodesAreInHelpOrder() {
    for (std::int32_t i = 0; i < 17; ++i) {
        if (kExitCodes[i].value != (i <= 10 ? i : 10 - i)) {
            return false;
        }
    }
    return true;
}
static_assert(ExitCodesAreInHelpOrder());

// The name of a code of the table, or none for a code outside -6..10. Pure: any thread.
const char* ExitCodeName(std::int32_t code);

}  // namespace vantor
