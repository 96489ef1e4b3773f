// Process-level services: ending the process, the console's standard streams.
#pragma once

#include <string>
#include <vector>

namespace plat {

// Flushes the standard streams and ends the process at once with the status (Linux keeps the low
// 8 bits: -4 arrives as 252). No static destructors or exit handlers run, so threads that are
// still running cannot trip over half-destroyed globals. The coverage build (CORVANE_COVERAGE)
// writes its counts first, which the skipped exit handlers would have written.
[[noreturn]] void ExitProcess(int status);

// Runs path with argv (argv[0] included, no terminating null needed) and the current
// environment in this process's place (exec), after flushing the standard streams and, in the
// coverage build, writing the counts as ExitProcess does. Returns only when that fails, with the
// reason (errno). Any thread; the others end with the process image.
int ReplaceProcess(const std::string& path, const std::vector<std::string>& argv);

// True when standard input is a terminal.
bool StdinIsTerminal();

// The working directory, or empty when it cannot be read.
std::string CurrentDirectory();
// Full path of the running program's file, or empty when it cannot be read.
std::string ExecutablePath();

// Restricts the calling thread, and every thread it starts afterwards, to one processor: the
// (pick modulo count)-th of the processors it may use now. False when that cannot be done.
bool PinToOneProcessor(unsigned pick);

// Sets the terminal's window title when standard output is a terminal; otherwise does nothing.
void SetConsoleTitle(const std::string& title);

// Outcome of starting a program.
struct SpawnResult {
    bool started = false;  // false: error holds the reason (errno)
    int error = 0;
    int status = 0;  // exit status of a waited-for child, sign-recovered (252 -> -4); -1 when a
                     // signal ended it
    int pid = 0;
};

// Starts path with argv (argv[0] included, no terminating null needed) and the current
// environment. With wait, waits for it to end and reports its status. A non-empty output_path
// receives the child's standard output and error (created or truncated). Never forks the threaded
// process (posix_spawn). Any thread.
SpawnResult Spawn(const std::string& path, const std::vector<std::string>& argv, bool wait,
                  const std::string& output_path = "");

// Waits up to timeout_ms (negative: no limit) for a started child to end. True with
// result.status set when it ended.
bool WaitForChild(SpawnResult& result, int timeout_ms);

enum class ChildSignal {
    kClose,      // SIGHUP, the console's close event
    kInterrupt,  // SIGINT, Ctrl+C
    kQuit,       // SIGQUIT, Ctrl+Break
    kTerminate,  // SIGTERM, system shut-down
    kKill,       // SIGKILL
};

// Sends a started child a signal. False when it cannot be sent, and for a pid of 0 or below (the
// pid of a start that failed), which would name a process group.
bool SendSignal(int pid, ChildSignal signal);

// Exit status as Linux reports it (0..255) back to the signed code the program passed to exit.
constexpr int SignRecoveredStatus(int status) {
    return static_cast<signed char>(status & 0xFF);
}

}  // namespace plat
