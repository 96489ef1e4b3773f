// The process entry of the simulated device: reads the command line, brings up the desktop port,
// the kernel and the system tasks, blocks while the firmware runs, and afterwards returns the
// shut-down reason as exit code or restarts the program as a child process. It also keeps the
// program's paths (the non-volatile device files are named after the program).
#pragma once

#include <cstddef>
#include <cstdint>

// The entry: argc/argv as main() gets them. Returns the process exit code: -2 bad command line,
// 0 after the help, -3 when the process or a child cannot be started, 1 when the kernel or the
// system tasks cannot be set up, else the shut-down reason or a restarted child's result. Console
// output whose reader has gone (a pipe closed early) is dropped; it never ends the process.
std::int32_t VT_WIN32_Main(int argc, char** argv);
// Runs one simulated device in this process (see VT_WIN32_Main for the result).
std::int32_t VT_WIN32_RunInstance(std::size_t instance, std::int32_t startup_reason,
                                  bool restartable);

// Paths of the program, set by VT_WIN32_Main (empty before). The folder has no trailing '/'; the
// extension includes its dot (empty when the name has none).
const char* VT_WIN32_MAIN_GetInitialDirectory();
const char* VT_WIN32_MAIN_GetExeFilePath();
const char* VT_WIN32_MAIN_GetExePath();
const char* VT_WIN32_MAIN_GetExeFileName();
const char* VT_WIN32_MAIN_GetExeFileExtension();
const char* VT_WIN32_MAIN_GetExeFileNameWithoutExtension();
// "<banner> : [<instance>]".
const char* VT_WIN32_MAIN_GetInstanceTitle();
// Instance number 0..9 and start-up reason 2..10 of this process.
std::size_t VT_WIN32_MAIN_GetInstanceId();
std::int32_t VT_WIN32_MAIN_GetStartupReason();

// Sets the program's paths from an executable path and the instance values (the entry does this
// itself; tests and the front end's firmware thread use it to put the files where they want).
void VT_WIN32_MAIN_SetProgramPath_i(const char* exe_file_path, const char* initial_directory);
void VT_WIN32_MAIN_SetInstance_i(std::size_t instance, std::int32_t startup_reason);

// The restart reason for a shut-down reason (2 for unknown ones) and whether a restart after it
// waits for the simulated supply first.
std::int32_t VT_WIN32_MAIN_RestartReasonOf_i(std::int32_t shutdown_reason, bool* wait_for_power);
// Starts the program as this instance's child with the restart reason and restart off, again and
// again while it ends with a code of 2 or more; returns its code below 2, or -3 (with a message)
// when it cannot be started or ends with a negative code.
std::int32_t VT_WIN32_MAIN_RestartLoop_i(std::size_t instance, std::int32_t restart_reason);
