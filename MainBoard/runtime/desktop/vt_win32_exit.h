// The one exit path of the desktop port: every fatal condition and every orderly end of the
// simulated device passes through VT_WIN32_Exit.
#pragma once

#include <cstdint>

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
[[noreturn]] void VT_WIN32_Exit(std::int32_t code);
