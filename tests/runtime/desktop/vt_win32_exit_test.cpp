// The exit path: exit line, one stop of the environment, the exit status, the key wait.
#include "vt_win32_exit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../kernel/kernel_harness.h"
#include "desktop_test_support.h"
#include "plat_console.h"
#include "plat_process.h"
#include "plat_pty.h"
#include "plat_thread.h"
#include "rtos_osal_win32.h"
#include "vt_win32_stdio.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"

namespace {

using desktop_test::ChildConsole;
using desktop_test::CountOf;

// Fixture for the exit path's death tests: each case runs VT_WIN32_Exit in a child process through
// EXPECT_EXIT and then inspects the child's captured console text.
class VtWin32Exit : public ::testing::Test {
  protected:
    // The threadsafe death-test style re-executes the test binary for the child instead of forking
    // a process that already runs threads, and several children here start threads of their own.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Flushes at once, so each marker is in the captured text before the process ends, in the order
// the threads wrote it.
void Print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The loop shows that every code from -6 through 10 has a name; 11 and -7, one past each end of
// that range, give nullptr.
TEST_F(VtWin32Exit, EveryCodeOfTheTableHasItsNameOthersNone) {
    EXPECT_STREQ(vantor::ExitCodeName(VT_WIN32_EXIT_ERROR_RUNTIME), "VT_WIN32_EXIT_ERROR_RUNTIME");
    EXPECT_STREQ(vantor::ExitCodeName(VT_SYSTEM_RESTART_BOOTMON), "VT_SYSTEM_RESTART_BOOTMON");
    EXPECT_EQ(vantor::ExitCodeName(11), nullptr);
    EXPECT_EQ(vantor::ExitCodeName(-7), nullptr);
    for (std::int32_t code = -6; code <= 10; ++code) {
        EXPECT_NE(vantor::ExitCodeName(code), nullptr) << code;
    }
}

// One row of the exit table: the code passed to VT_WIN32_Exit, the status the parent must see and
// the line the child must print before the closing line.
struct ExitCase {
    std::int32_t code;
    int status;  // as Linux reports it: the low 8 bits
    const char* line;
};

// A negative code keeps its low 8 bits as the status, so -4 becomes 256 - 4 = 252, -6 becomes 250
// and -7 becomes 249. Codes at or above zero print as "value" and negative ones as "error"; codes
// without a name, such as 42 and -7, print no name in parentheses.
constexpr ExitCase kExitCases[] = {
    {VT_WIN32_EXIT_ERROR_RUNTIME, 252,
     "\r\n=== Exiting with error -4 (VT_WIN32_EXIT_ERROR_RUNTIME)... ===\r\n\r\n"},
    {VT_WIN32_EXIT_ERROR_FATAL_HALT, 250,
     "\r\n=== Exiting with error -6 (VT_WIN32_EXIT_ERROR_FATAL_HALT)... ===\r\n\r\n"},
    {VT_SYSTEM_RESET, 2, "\r\n=== Exiting with value 2 (VT_SYSTEM_RESET)... ===\r\n\r\n"},
    {VT_SYSTEM_NONE, 0, "\r\n=== Exiting with value 0 (VT_SYSTEM_NONE)... ===\r\n\r\n"},
    {42, 42, "\r\n=== Exiting with value 42... ===\r\n\r\n"},
    {-7, 249, "\r\n=== Exiting with error -7... ===\r\n\r\n"},
};

// The comparison is exact, so the child prints only its exit line and the "...exited" line: with
// no terminal as input there is no key prompt.
TEST_F(VtWin32Exit, PrintsTheExitLinesAndEndsWithTheCode) {
    for (const ExitCase& exit_case : kExitCases) {
        SCOPED_TRACE(exit_case.code);
        ChildConsole console;
        EXPECT_EXIT(
            {
                console.Redirect();
                VT_WIN32_Exit(exit_case.code);
            },
            ::testing::ExitedWithCode(exit_case.status), "");
        // Runs in the parent once the child has ended; ChildConsole holds what the redirected
        // child wrote.
        EXPECT_EQ(console.Text(), std::string(exit_case.line) + "\r\n=== ...exited ===\r\n\r\n");
    }
}

// Stops slowly, so that a second exit arrives while the first is stopping the environment.
const vantor::EnvironmentModule kSlowModule[] = {
    {"slow", [] { return true; },
     [] {
         // The markers around the 300 ms sleep show in the captured text whether a stop ran, and
         // how often, and what came after it.
         Print("[stopping]");
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         Print("[stopped]");
     },
     false},
};

// Both threads exit with the same code and the other thread is never joined; whichever exit comes
// second must wait for the stop that the first one began.
TEST_F(VtWin32Exit, TwoThreadsExitingAtOnceStopTheEnvironmentOnceAndWaitForIt) {
    ChildConsole console;
    EXPECT_EXIT(
        {
            console.Redirect();
            VT_WIN32_SYSTEM_SetEnvironmentModules_i(kSlowModule, 1);
            VT_WIN32_SYSTEM_InitializeEnvironment();
            std::thread other([] { VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME); });
            VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
        },
        ::testing::ExitedWithCode(252), "");
    const std::string text = console.Text();
    // Each call prints its own exit line, so the count is 2 even though the environment stops only
    // once.
    EXPECT_EQ(CountOf(text, "=== Exiting with error -4 (VT_WIN32_EXIT_ERROR_RUNTIME)... ==="), 2)
        << text;
    EXPECT_EQ(CountOf(text, "[stopping]"), 1) << text;
    EXPECT_EQ(CountOf(text, "[stopped]"), 1) << text;
    // Whichever call came second waited for the stop before it went on.
    EXPECT_LT(text.find("[stopped]"), text.find("=== ...exited ===")) << text;
    // Neither exit waits for a key, because the child's input is not a terminal.
    EXPECT_EQ(text.find("Press <Enter>"), std::string::npos);
}

// Raised by the signalling module once a stop has begun, so that another thread can time a second
// exit into that stop.
std::atomic<bool> g_stopping{false};

const vantor::EnvironmentModule kSignallingModule[] = {
    {"signalling", [] { return true; },
     [] {
         // Set before the sleep, so a waiting thread sees that the stop is under way and still has
         // 300 ms to call exit during it.
         g_stopping = true;
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
     },
     false},
};

// The runtime error exit starts first; the later VT_SYSTEM_EXIT still prints its own line, but the
// process ends with 252, the status of the first exit.
TEST_F(VtWin32Exit, ALaterExitKeepsTheCodeOfTheFirst) {
    ChildConsole console;
    EXPECT_EXIT(
        {
            console.Redirect();
            VT_WIN32_SYSTEM_SetEnvironmentModules_i(kSignallingModule, 1);
            VT_WIN32_SYSTEM_InitializeEnvironment();
            std::thread failing([] { VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME); });
            while (!g_stopping) {
                // Spin until the first exit is inside the environment stop.
                std::this_thread::yield();
            }
            VT_WIN32_Exit(VT_SYSTEM_EXIT);  // Ctrl+C while the first exit is under way
        },
        ::testing::ExitedWithCode(252), "");
    // The second call is not dropped: its line appears even though its code does not become the
    // status.
    EXPECT_NE(console.Text().find("=== Exiting with value 1 (VT_SYSTEM_EXIT)... ==="),
              std::string::npos);
}

// The first cause of a stop decides its status: a cause named before an exit gives the exit's
// status, and one named once an exit has begun changes nothing.
TEST_F(VtWin32Exit, TheFirstCauseOfAStopDecidesItsStatus) {
    // The first child names -7 and then 5. Both calls must return -7, because the first cause
    // stands. The later exit with VT_SYSTEM_EXIT then ends the process with 249, the low 8 bits of
    // -7.
    ChildConsole console;
    EXPECT_EXIT(
        {
            console.Redirect();
            if (VT_WIN32_NameExitCause(-7) != -7 || VT_WIN32_NameExitCause(5) != -7) {
                // Any other answer from the naming calls ends with 99, which fails the expected
                // status.
                std::_Exit(99);
            }
            VT_WIN32_Exit(VT_SYSTEM_EXIT);  // Ctrl+C during the stop the named cause makes
        },
        ::testing::ExitedWithCode(249), "");
    // The exit still announces its own code, 1, even though the status comes from the named cause.
    EXPECT_NE(console.Text().find("=== Exiting with value 1 (VT_SYSTEM_EXIT)... ==="),
              std::string::npos);

    // Cleared in the parent before the second child.
    g_stopping = false;
    // In the second child the exit comes first, so naming -7 during its stop changes nothing.
    // Status 1 means the signalled exit ended the process while the main thread waited in join,
    // before std::_Exit ran. The values 98 and 97 only tell a failure apart by what NameExitCause
    // returned.
    EXPECT_EXIT(
        {
            VT_WIN32_SYSTEM_SetEnvironmentModules_i(kSignallingModule, 1);
            VT_WIN32_SYSTEM_InitializeEnvironment();
            std::thread signalled([] { VT_WIN32_Exit(VT_SYSTEM_EXIT); });
            while (!g_stopping) {
                // Wait until the signalled exit is stopping the environment.
                std::this_thread::yield();
            }
            // The display goes while the signal's exit stops the environment.
            const std::int32_t status = VT_WIN32_NameExitCause(-7);
            signalled.join();
            std::_Exit(status == VT_SYSTEM_EXIT ? 98 : 97);
        },
        ::testing::ExitedWithCode(1), "");
}

// The child's standard input becomes a pseudo-terminal. The exit then prompts for Enter and waits
// with the terminal in raw mode, and a user thread checks that mode and then answers the prompt.
TEST_F(VtWin32Exit, WaitsForAKeyOnlyOnATerminalThenRestoresIt) {
    ChildConsole console;
    EXPECT_EXIT(
        {
            console.Redirect();
            static plat::PseudoTerminal terminal;
            if (!terminal.IsOpen() || !terminal.BecomeStandardInput()) {
                Print("[no terminal]");
                // Without a pseudo-terminal the child prints a reason and exits with 1, which
                // fails the expected status visibly.
                plat::ExitProcess(1);
            }
            VT_WIN32_STDIO_InitializeModule();
            std::thread user([] {
                // Polls for up to 5 s for the exit to switch the input to raw mode, then reports
                // the mode it saw and presses Enter so that the wait ends.
                auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!plat::IsRawConsoleInput(plat::kStandardInput) &&
                       std::chrono::steady_clock::now() < limit) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                Print(plat::IsRawConsoleInput(plat::kStandardInput) ? "[raw]" : "[cooked]");
                terminal.Write("\n");
            });
            user.detach();
            VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_ARGS);
        },
        ::testing::ExitedWithCode(254), "");
    const std::string text = console.Text();
    // The prompt follows directly after the "...exited" line.
    EXPECT_NE(text.find("=== ...exited ===\r\n\r\nPress <Enter> to close...\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[raw]"), std::string::npos) << text;
    // After the key the exit writes a final line end, so the text does not end with the user
    // thread's marker.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// At namespace scope, so the control block stays valid for as long as the kernel runs the task.
RtosTaskControlBlock g_task;

// Stands for the interrupt module's stop: an interrupt thread that is already on its way in must
// still get in and out, or joining it would hang.
const vantor::EnvironmentModule kInterruptModule[] = {
    {"interrupt", [] { return true; },
     [] {
         // Reports whether interrupt handling is still on when the stop runs; the case expects it
         // to be off.
         Print(VT_WIN32_SYSTEM_IsReadyAndInterruptHandlingIsEnabled() ? "[handling on]"
                                                                      : "[handling off]");
         plat::Thread interrupt;
         interrupt.Start(
             "Interrupt", 0,
             [](void*) {
                 RTOS_OSAL_WIN32_EnterIRQ();
                 RTOS_OSAL_WIN32_ExitIRQ();
             },
             nullptr);
         // A thread that is able to enter and leave interrupt state joins in time; if it blocks,
         // the join times out and "[interrupt stuck]" is printed.
         Print(interrupt.Join(2000) ? "[interrupt got in]" : "[interrupt stuck]");
     },
     false},
};

// The task takes the critical section twice and the non-thread-safe API once, then exits. The stop
// must release all of these, or the interrupt thread started by the module could never get in.
TEST_F(VtWin32Exit, ATaskHoldingLocksReleasesThemSoInterruptsRunDuringTheStop) {
    ChildConsole console;
    EXPECT_EXIT(
        {
            console.Redirect();
            kernel_test::KernelHarness kernel;
            VT_WIN32_SYSTEM_SetEnvironmentModules_i(kInterruptModule, 1);
            VT_WIN32_SYSTEM_InitializeEnvironment();
            VT_WIN32_SYSTEM_EnableInterruptHandling();
            RTOS_OSAL_WIN32_CreateTask(
                &g_task, "Failing", 10,
                [](void*) {
                    VT_WIN32_SYSTEM_EnterCriticalSection();
                    VT_WIN32_SYSTEM_EnterCriticalSection();
                    VT_WIN32_SYSTEM_EnterNonThreadSafeVantorAPI();
                    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
                },
                nullptr, 0, 10, nullptr);
            kernel.Start();
            std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        ::testing::ExitedWithCode(252), "");
    const std::string text = console.Text();
    // Both markers appear back to back: handling was off during the stop, and the interrupt thread
    // still got in and out.
    EXPECT_NE(text.find("[handling off][interrupt got in]"), std::string::npos) << text;
}

}  // namespace
