/*
 * Implements the process services declared in plat_process.h on Linux with POSIX calls: ending or
 * replacing the process, asking about the terminal, the working folder and the program's path,
 * pinning to a processor, and starting, waiting for and signalling children. ExitProcess and
 * ReplaceProcess flush stdio first, because _exit and exec drop whatever the process still
 * buffers. In the coverage build they also write the coverage counts. Spawn returns a SpawnResult
 * whose pid WaitForChild and SendSignal take later. StatusOf turns a raw wait status into the
 * signed code that both Spawn and WaitForChild report.
 */
#include "plat_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "plat_clock.h"

// The process's environment, passed unchanged to posix_spawn so that the child inherits it.
extern char** environ;

#ifdef CORVANE_COVERAGE_FLUSH
// gcc's coverage writer (libgcov); _exit and exec skip the one that runs at exit. After a reset
// the counts gathered from then on are written again by the next dump, added to the file's.
extern "C" void __gcov_dump(void);
extern "C" void __gcov_reset(void);
#endif

namespace plat {

void ExitProcess(int status) {
    // Flushing every output stream (nullptr) is needed: _exit discards stdio buffers, so pending
    // output would be lost.
    std::fflush(nullptr);
#ifdef CORVANE_COVERAGE_FLUSH
    __gcov_dump();
#endif
    _exit(status);
}

int ReplaceProcess(const std::string& path, const std::vector<std::string>& argv) {
    // The pointers borrow argv's string buffers, so argv must outlive the execv call. The
    // const_cast only fits execv's char* const[] parameter.
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    // The terminating null that execv requires is appended here, which is why callers pass argv
    // without one.
    pointers.push_back(nullptr);
    std::fflush(nullptr);
#ifdef CORVANE_COVERAGE_FLUSH
    __gcov_dump();
#endif
    ::execv(path.c_str(), pointers.data());
    // execv returns only on failure. errno is saved at once, before the coverage reset or any
    // other call can change it.
    const int error = errno;
#ifdef CORVANE_COVERAGE_FLUSH
    // still this process: what it runs next counts once, at its own end
    __gcov_reset();
#endif
    return error;
}

bool StdinIsTerminal() {
    // isatty gives 1 only for a terminal, and 0 otherwise, including when descriptor 0 is closed.
    return isatty(STDIN_FILENO) == 1;
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    // getcwd returns null when the path does not fit PATH_MAX or the folder can no longer be read;
    // the result is empty then.
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length. A
    // result of -1 (error) or 0 gives an empty string.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

bool PinToOneProcessor(unsigned pick) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return false;
    }
    int count = CPU_COUNT(&allowed);
    if (count == 0) {
        return false;
    }
    // Example: the allowed processors are {2, 5, 7} and pick is 4, so wanted = 4 % 3 = 1, which
    // selects the second allowed processor, 5.
    int wanted = static_cast<int>(pick % static_cast<unsigned>(count));
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        // The && short-circuits, so wanted counts down only on processors in the allowed set.
        if (CPU_ISSET(cpu, &allowed) && wanted-- == 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            // Pid 0 is the calling thread; threads it creates afterwards inherit the new mask.
            return sched_setaffinity(0, sizeof one, &one) == 0;
        }
    }
    return false;
}

void SetConsoleTitle(const std::string& title) {
    if (isatty(STDOUT_FILENO) == 1) {
        // The OSC 0 sequence (ESC ] 0 ; text BEL) sets the window title on xterm-compatible
        // terminals. The flush makes it show at once.
        std::fprintf(stdout, "\033]0;%s\007", title.c_str());
        std::fflush(stdout);
    }
}

namespace {

// Example: a child that called exit(-4) reports 252, which becomes -4. A child ended by a signal
// gives -1.
int StatusOf(int raw) {
    return WIFEXITED(raw) ? SignRecoveredStatus(WEXITSTATUS(raw)) : -1;
}

}  // namespace

SpawnResult Spawn(const std::string& path, const std::vector<std::string>& argv, bool wait,
                  const std::string& output_path) {
    SpawnResult result;
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    // The child starts with no signal blocked, whatever this thread blocks.
    posix_spawnattr_t attributes;
    // The mask alone has no effect without the POSIX_SPAWN_SETSIGMASK flag set below.
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output_path.empty()) {
        // File actions run in the child before the program starts. Descriptor 1 becomes
        // output_path (mode 0644 less the umask), then dup2 copies it onto 2, so both streams
        // share one file and one offset.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno.
    int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        result.error = error;
        return result;
    }
    result.started = true;
    result.pid = pid;
    // Without wait, the caller must reap the child with WaitForChild, or it remains a zombie after
    // it ends.
    if (!wait) {
        return result;
    }
    int status = 0;
    // A wait interrupted by a signal is retried. Any other failure sets status -1, and started
    // stays true.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.status = -1;
            return result;
        }
    }
    result.status = StatusOf(status);
    return result;
}

bool WaitForChild(SpawnResult& result, int timeout_ms) {
    // The limit is only consulted when timeout_ms is 0 or more. Example: 50 ms adds 50,000,000 ns
    // to now.
    std::uint64_t limit = MonotonicNs() + static_cast<std::uint64_t>(timeout_ms) * 1000000u;
    for (;;) {
        int status = 0;
        // With a negative timeout, waitpid blocks until the child ends. Otherwise WNOHANG returns
        // 0 while the child runs, and the loop polls every 10 ms.
        pid_t done = waitpid(result.pid, &status, timeout_ms < 0 ? 0 : WNOHANG);
        if (done == result.pid) {
            result.status = StatusOf(status);
            return true;
        }
        // Any failure other than EINTR, such as a child that was already reaped, returns false
        // with result.status untouched.
        if (done < 0 && errno != EINTR) {
            return false;
        }
        if (timeout_ms >= 0 && MonotonicNs() >= limit) {
            return false;
        }
        SleepMs(10);
    }
}

bool SendSignal(int pid, ChildSignal signal) {
    // 0 and negative ids name process groups (-1: every process the caller may signal), never a
    // child: such an id comes from a start that failed, and must not reach the caller's own group.
    if (pid <= 0) {
        return false;
    }
    // The array is indexed by the enum's value, so its order must follow ChildSignal's declaration
    // order, from kClose to kKill.
    constexpr int kNumbers[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGKILL};
    return kill(pid, kNumbers[static_cast<int>(signal)]) == 0;
}

}  // namespace plat
