// The process entry: paths, the restart reasons and the restart loop with a stand-in child.
#include "vt_win32_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vt_system.h"
#include "vt_win32_arg.h"
#include "vt_win32_exit.h"

namespace {

// Only the last slash and the last dot split the path: a file name with two dots keeps the first
// dot in its base name, and a name with no dot gets an empty extension and stays whole as the base
// name.
TEST(VtWin32Main, ProgramPathIsSplitAtTheLastSlashAndTheLastDot) {
    VT_WIN32_MAIN_SetProgramPath_i("/opt/sim/Corvane.Demo.bin", "/home/user");
    EXPECT_STREQ(VT_WIN32_MAIN_GetExePath(), "/opt/sim");
    EXPECT_STREQ(VT_WIN32_MAIN_GetExeFileName(), "Corvane.Demo.bin");
    EXPECT_STREQ(VT_WIN32_MAIN_GetExeFileExtension(), ".bin");
    EXPECT_STREQ(VT_WIN32_MAIN_GetExeFileNameWithoutExtension(), "Corvane.Demo");
    EXPECT_STREQ(VT_WIN32_MAIN_GetInitialDirectory(), "/home/user");
    VT_WIN32_MAIN_SetProgramPath_i("/opt/sim/firmware", "/");
    EXPECT_STREQ(VT_WIN32_MAIN_GetExeFileExtension(), "");
    EXPECT_STREQ(VT_WIN32_MAIN_GetExeFileNameWithoutExtension(), "firmware");
    // The title is read after the instance is set to 3, which shows up as "[3]" at its end.
    VT_WIN32_MAIN_SetInstance_i(3, VT_SYSTEM_WATCHDOG);
    EXPECT_STREQ(VT_WIN32_MAIN_GetInstanceTitle(), "Corvane_RTOS : CORVANE-01 : 2.18.0 : [3]");
}

// One row of the mapping: the code a run ended with, the restart reason expected back, and the
// power-wait flag expected to be written.
struct ReasonCase {
    std::int32_t shutdown;
    std::int32_t restart;
    bool wait_for_power;
};

// Trap, the three restart requests and codes outside the list, such as 42 and -1, all come back as
// VT_SYSTEM_RESET with no power wait; watchdog keeps its own reason, also with no wait.
constexpr ReasonCase kReasonCases[] = {
    {VT_SYSTEM_RESET, VT_SYSTEM_RESET, true},
    {VT_SYSTEM_TRAP, VT_SYSTEM_RESET, false},
    {VT_SYSTEM_WATCHDOG, VT_SYSTEM_WATCHDOG, false},
    {VT_SYSTEM_POWER_FAIL, VT_SYSTEM_POWER_FAIL, true},
    {VT_SYSTEM_BROWNOUT, VT_SYSTEM_BROWNOUT, true},
    {VT_SYSTEM_POWERDOWN, VT_SYSTEM_POWERDOWN, true},
    {VT_SYSTEM_RESTART_SYSTEM, VT_SYSTEM_RESET, false},
    {VT_SYSTEM_RESTART_APPLICATION, VT_SYSTEM_RESET, false},
    {VT_SYSTEM_RESTART_BOOTMON, VT_SYSTEM_RESET, false},
    {42, VT_SYSTEM_RESET, false},
    {-1, VT_SYSTEM_RESET, false},
};

TEST(VtWin32Main, ShutdownReasonsMapToTheRestartReasonAndPowerWait) {
    for (const ReasonCase& c : kReasonCases) {
        SCOPED_TRACE(c.shutdown);
        // Starting from the opposite of the expected flag means the check below passes only if
        // RestartReasonOf_i writes the flag.
        bool wait = !c.wait_for_power;
        EXPECT_EQ(VT_WIN32_MAIN_RestartReasonOf_i(c.shutdown, &wait), c.restart);
        EXPECT_EQ(wait, c.wait_for_power);
    }
}

// Runs the restart loop with the stand-in child that exits with the given codes in turn.
struct LoopRun {
    std::int32_t result;
    std::vector<std::string> child_command_lines;
};

// Hands the exit codes and a log path to the child through the environment, then parses the
// options as this process's command line. It points the program path at FAKE_CHILD_PATH so the
// loop starts that executable, and collects one log line per child start.
LoopRun RunRestartLoop(const char* codes, std::vector<const char*> options) {
    // The process id in the name keeps test processes running side by side out of each other's
    // log.
    std::filesystem::path log = std::filesystem::path(testing::TempDir()) /
                                ("fake_child_" + std::to_string(::getpid()) + ".log");
    // Lines left from an earlier run would otherwise be counted as starts.
    std::filesystem::remove(log);
    ::setenv("FAKE_CHILD_LOG", log.c_str(), 1);
    ::setenv("FAKE_CHILD_CODES", codes, 1);
    // The parser takes the first entry as the program name, so the options have to follow it.
    options.insert(options.begin(), "firmware");
    EXPECT_TRUE(VT_WIN32_ARG_ParseCommandLine(static_cast<int>(options.size()), options.data()));
    VT_WIN32_MAIN_SetProgramPath_i(FAKE_CHILD_PATH, "/");
    LoopRun run;
    run.result = VT_WIN32_MAIN_RestartLoop_i(VT_WIN32_ARG_GetInstanceId(), VT_SYSTEM_WATCHDOG);
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        run.child_command_lines.push_back(line);
    }
    return run;
}

// With the codes 4, 4 and 1, the child is started three times and the loop then returns
// VT_SYSTEM_EXIT.
TEST(VtWin32Main, ChildIsRestartedWhileItEndsWithAResetReason) {
    LoopRun run = RunRestartLoop("4,4,1", {"-i:3", "-sa:127.0.0.2", "-sp:45000", "-a1:x"});
    EXPECT_EQ(run.result, VT_SYSTEM_EXIT);
    // Every start gets the same line, whatever order the options were passed in: -i first, then
    // -s:4 and -r:n, which were not given, then -a1 and the two socket options.
    const std::string expected = "-i:3 -s:4 -r:n -a1:x -sa:127.0.0.2 -sp:45000";
    EXPECT_EQ(run.child_command_lines, (std::vector<std::string>{expected, expected, expected}));
}

TEST(VtWin32Main, ChildEndingWithANegativeCodeEndsTheLoop) {
    // -4 arrives as 252; without sign recovery the loop would restart it for ever.
    LoopRun run = RunRestartLoop("4,-4,1", {"-i:0"});
    // The loop stops at the second child's -4 and returns VT_WIN32_EXIT_ERROR_PROCESS, so the
    // final code 1 is never used.
    EXPECT_EQ(run.result, VT_WIN32_EXIT_ERROR_PROCESS);
    EXPECT_EQ(run.child_command_lines.size(), 2u);
}

TEST(VtWin32Main, ChildThatCannotBeStartedEndsTheLoop) {
    // With no executable behind the path, the loop returns VT_WIN32_EXIT_ERROR_PROCESS at once
    // instead of trying again.
    VT_WIN32_MAIN_SetProgramPath_i("/nonexistent/firmware", "/");
    EXPECT_EQ(VT_WIN32_MAIN_RestartLoop_i(0, VT_SYSTEM_RESET), VT_WIN32_EXIT_ERROR_PROCESS);
}

}  // namespace
