// The console: streams, writing, reading from files and terminals, and the two locks.
#include "vt_win32_stdio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "../kernel/kernel_harness.h"
#include "desktop_test_support.h"
#include "plat_console.h"
#include "plat_process.h"
#include "plat_pty.h"
#include "rtos_osal_win32.h"

namespace {

using desktop_test::CapturedOutput;
using namespace std::chrono_literals;

// Each test starts from a freshly initialised module and finalises it afterwards. The "threadsafe"
// death-test style re-runs the test binary for each EXPECT_EXIT, so the child calls SetUp again
// before the death statement runs.
class VtWin32Stdio : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        VT_WIN32_STDIO_InitializeModule();
    }
    void TearDown() override { VT_WIN32_STDIO_FinalizeModule(); }
};

// CapturedOutput redirects the module's output file only for its own scope, and the default comes
// back once it is destroyed.
TEST_F(VtWin32Stdio, OutputGoesToTheSelectedStreamAndNoneMeansStandardOutput) {
    EXPECT_EQ(VT_WIN32_STDOUT_GetOutputFile(), stdout);
    {
        CapturedOutput output;
        EXPECT_NE(VT_WIN32_STDOUT_GetOutputFile(), stdout);
        VT_WIN32_STDOUT_PutString("line one\r\n");
        // A null string writes nothing: the expected text has no gap between the line end and 'x'.
        VT_WIN32_STDOUT_PutString(nullptr);
        VT_WIN32_STDOUT_PutChar('x');
        // The 0xFF byte comes out as that single byte, unchanged.
        VT_WIN32_STDOUT_PutChar('\xFF');
        EXPECT_EQ(output.Text(), "line one\r\nx\xFF");
    }
    EXPECT_EQ(VT_WIN32_STDOUT_GetOutputFile(), stdout);
}

// The available count is the number of bytes from the current read position to the end of the
// file. For example, three bytes written and one read leaves 2.
TEST_F(VtWin32Stdio, AnInputFileCountsTheBytesLeftAndReadsZeroAtItsEnd) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("AB\xFF", file);
    // fputs leaves the position at the end of the file, so without rewinding the count would
    // already be 0.
    std::rewind(file);
    VT_WIN32_STDIN_SetInputFile(file);
    EXPECT_EQ(VT_WIN32_STDIN_GetInputFile(), file);
    EXPECT_EQ(VT_WIN32_STDIN_GetCharAvailableCount(), 3u);
    EXPECT_EQ(VT_WIN32_STDIN_GetChar(), 'A');
    // Counting leaves the read position where it was.
    EXPECT_EQ(VT_WIN32_STDIN_GetCharAvailableCount(), 2u);
    EXPECT_EQ(VT_WIN32_STDIN_GetChar(), 'B');
    // The high byte reads back as 255, so GetChar returns the byte as an unsigned value.
    EXPECT_EQ(VT_WIN32_STDIN_GetChar(), 0xFF);
    EXPECT_EQ(VT_WIN32_STDIN_GetCharAvailableCount(), 0u);
    // At the end of the file GetChar returns 0 instead of blocking or returning EOF.
    EXPECT_EQ(VT_WIN32_STDIN_GetChar(), 0);
    // A null file makes the module read from stdin again.
    VT_WIN32_STDIN_SetInputFile(nullptr);
    EXPECT_EQ(VT_WIN32_STDIN_GetInputFile(), stdin);
    // The file is closed only after the module has been pointed back at stdin.
    std::fclose(file);
}

// This runs in a child process because freopen replaces this process's stdin. The module is
// initialised again so that it sees the new stdin, which is not a terminal: nothing is pending,
// GetChar returns 0 at once, and the input is not treated as interactive.
TEST_F(VtWin32Stdio, StandardInputThatIsNoTerminalIsNeverWaitedFor) {
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "r", stdin);
            VT_WIN32_STDIO_InitializeModule();
            const bool ok = VT_WIN32_STDIN_GetCharAvailableCount() == 0 &&
                            VT_WIN32_STDIN_GetChar() == 0 &&
                            !VT_WIN32_STDIN_IsInteractiveConsole_i();
            plat::ExitProcess(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// On a terminal: key by key without echo once input is read, the terminal's settings back at the
// end. Exit code 0 when all of that held, else the number of the check that failed.
TEST_F(VtWin32Stdio, TerminalInputIsReadKeyByKeyAndTheTerminalIsRestored) {
    EXPECT_EXIT(
        {
            plat::PseudoTerminal terminal;
            if (!terminal.IsOpen() || !terminal.BecomeStandardInput()) {
                // Code 10 means the pseudo-terminal could not be opened or could not be made
                // standard input, so the module's checks were never reached.
                plat::ExitProcess(10);
            }
            VT_WIN32_STDIO_InitializeModule();
            if (!VT_WIN32_STDIN_IsInteractiveConsole_i()) {
                plat::ExitProcess(11);
            }
            if (VT_WIN32_STDIN_GetCharAvailableCount() != 0 ||
                !plat::IsRawConsoleInput(plat::kStandardInput)) {
                // Raw mode must already be on straight after initialisation, before any key
                // arrives.
                plat::ExitProcess(12);
            }
            terminal.Write("k");  // no line end: a line-buffered terminal would hold it back
            auto limit = std::chrono::steady_clock::now() + 2s;
            while (VT_WIN32_STDIN_GetCharAvailableCount() == 0 &&
                   std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(1ms);
            }
            if (VT_WIN32_STDIN_GetCharAvailableCount() != 1 || VT_WIN32_STDIN_GetChar() != 'k') {
                plat::ExitProcess(13);
            }
            VT_WIN32_STDIO_FinalizeModule();
            if (plat::IsRawConsoleInput(plat::kStandardInput) ||
                VT_WIN32_STDIN_IsInteractiveConsole_i()) {
                plat::ExitProcess(14);
            }
            plat::ExitProcess(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Pairs a lock's name with its acquire and release calls, so one test body can cover each way of
// taking the two locks.
struct ConsoleLock {
    const char* name;
    void (*acquire)();
    void (*release)();
};

// The output lock and the input lock, each taken once through its own functions and once through
// ModifyLock(true/false).
const ConsoleLock kLocks[] = {
    {"output", VT_WIN32_STDOUT_AcquireLock, VT_WIN32_STDOUT_ReleaseLock},
    {"output by modify", [] { VT_WIN32_STDOUT_ModifyLock(true); },
     [] { VT_WIN32_STDOUT_ModifyLock(false); }},
    {"input", VT_WIN32_STDIN_AcquireLock, VT_WIN32_STDIN_ReleaseLock},
    {"input by modify", [] { VT_WIN32_STDIN_ModifyLock(true); },
     [] { VT_WIN32_STDIN_ModifyLock(false); }},
};

// Locks nest by count. After two acquires, one release still keeps the other thread out, and only
// the second release lets it in.
TEST_F(VtWin32Stdio, EachLockKeepsOtherThreadsOutUntilReleased) {
    for (const ConsoleLock& lock : kLocks) {
        SCOPED_TRACE(lock.name);
        // Releasing a lock that is not held must not leave it owed or unbalanced for the acquires
        // that follow.
        lock.release();  // not held: changes nothing
        lock.acquire();
        lock.acquire();  // nested
        std::atomic<bool> in{false};
        std::thread other([&] {
            lock.acquire();
            in = true;
            lock.release();
        });
        // This gives the other thread time to block in acquire.
        std::this_thread::sleep_for(50ms);
        lock.release();
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(in.load());
        lock.release();
        // The thread is joined before the next lock in the table is tested.
        other.join();
        EXPECT_TRUE(in.load());
    }
}

// Each line is four 8-letter pieces (32 letters) plus "\r\n", written under one StdoutLock. Only
// if no line is split by the other thread does every one of the 200 lines per letter appear whole.
TEST_F(VtWin32Stdio, LinesPrintedUnderTheOutputLockDoNotInterleave) {
    CapturedOutput output;
    auto writer = [](char letter) {
        const std::string piece(8, letter);
        for (int line = 0; line < 200; ++line) {
            vantor::StdoutLock lock;
            for (int i = 0; i < 4; ++i) {
                VT_WIN32_STDOUT_PutString(piece.c_str());
            }
            VT_WIN32_STDOUT_PutString("\r\n");
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    const std::string text = output.Text();
    EXPECT_EQ(desktop_test::CountOf(text, std::string(32, 'a').append("\r\n")), 200);
    EXPECT_EQ(desktop_test::CountOf(text, std::string(32, 'b').append("\r\n")), 200);
}

// These are globals because the task entry is a captureless lambda used as a function pointer with
// a null context.
RtosTaskControlBlock g_printer;
std::atomic<bool> g_holding{false};
std::atomic<bool> g_release{false};

// An interrupt raised from another thread must wait while a task holds the output lock, even at
// preemption points.
TEST_F(VtWin32Stdio, ATaskHoldingTheOutputLockKeepsInterruptsOut) {
    kernel_test::KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateTask(
        &g_printer, "Printer", 10,
        [](void*) {
            {
                vantor::StdoutLock lock;
                g_holding = true;
                while (!g_release) {
                    // At this point the kernel could hand over to the pending interrupt; the held
                    // output lock must prevent that.
                    RTOS_OSAL_WIN32_PreemptionPoint();
                    std::this_thread::yield();
                }
            }
            // The task parks here instead of returning.
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    // Start runs on its own thread so this thread stays free to raise the interrupt.
    std::thread starter([&] { kernel.Start(); });
    // The interrupt is raised only once the task holds the lock; otherwise it could get in first.
    while (!g_holding) {
        std::this_thread::yield();
    }
    std::atomic<bool> interrupted{false};
    std::thread interrupt([&] {
        RTOS_OSAL_WIN32_EnterIRQ();
        interrupted = true;
        RTOS_OSAL_WIN32_ExitIRQ();
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(interrupted.load());
    // Releasing the lock must let the pending interrupt in, so the join below returns.
    g_release = true;
    interrupt.join();
    EXPECT_TRUE(interrupted.load());
    starter.join();
}

}  // namespace
