// Console input on a pseudo-terminal and on a plain file.
#include "plat_console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "plat_pty.h"

namespace {

using namespace std::chrono_literals;

class PlatConsole : public ::testing::Test {
  protected:
    // The raw-mode state is shared by the whole process, so each test restores it even when a
    // check fails midway.
    void TearDown() override { plat::RestoreConsoleInput(); }
};

TEST_F(PlatConsole, ATerminalIsSwitchedToKeyInputOnceAndRestored) {
    plat::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.IsOpen());
    const int fd = terminal.TerminalFd();
    EXPECT_TRUE(plat::IsTerminal(fd));
    EXPECT_FALSE(plat::IsRawConsoleInput(fd));
    EXPECT_TRUE(plat::EnterRawConsoleInput(fd));
    EXPECT_TRUE(plat::EnterRawConsoleInput(fd));  // already switched
    EXPECT_TRUE(plat::IsRawConsoleInput(fd));

    // Switching the fd that is already switched still succeeds, but another terminal is refused
    // while one is held; a restore with nothing held changes nothing.
    plat::PseudoTerminal second;
    ASSERT_TRUE(second.IsOpen());
    EXPECT_FALSE(plat::EnterRawConsoleInput(second.TerminalFd()));  // one at a time

    plat::RestoreConsoleInput();
    EXPECT_FALSE(plat::IsRawConsoleInput(fd));
    plat::RestoreConsoleInput();  // nothing left to restore
    EXPECT_FALSE(plat::IsRawConsoleInput(fd));
}

TEST_F(PlatConsole, KeysArriveOneByOneWithoutALineEnd) {
    plat::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.IsOpen());
    const int fd = terminal.TerminalFd();
    ASSERT_TRUE(plat::EnterRawConsoleInput(fd));
    EXPECT_EQ(plat::ConsoleBytesWaiting(fd), 0u);
    EXPECT_EQ(plat::ReadConsoleByte(fd, false), -1);  // nothing typed: does not wait

    ASSERT_TRUE(terminal.Write("ab"));
    // Bytes written to the master side reach the terminal asynchronously, so the loop polls for up
    // to 2 s; in raw mode both bytes arrive without a line end.
    auto limit = std::chrono::steady_clock::now() + 2s;
    while (plat::ConsoleBytesWaiting(fd) < 2 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(plat::ConsoleBytesWaiting(fd), 2u);
    EXPECT_EQ(plat::ReadConsoleByte(fd, false), 'a');
    EXPECT_EQ(plat::ReadConsoleByte(fd, true), 'b');

    // The writer waits 50 ms so that the blocking read starts first; 0xE9 comes back as 233, not
    // as a negative char that could be taken for -1.
    std::thread typist([&] {
        std::this_thread::sleep_for(50ms);
        terminal.Write("\xE9");
    });
    EXPECT_EQ(plat::ReadConsoleByte(fd, true), 0xE9);  // waits for the key
    typist.join();
}

TEST_F(PlatConsole, AFileIsNoTerminalAndReadsToItsEnd) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("z", file);
    std::fflush(file);
    std::rewind(file);
    const int fd = fileno(file);
    EXPECT_FALSE(plat::IsTerminal(fd));
    // A file cannot be switched, yet its bytes still read, and the end of the file gives -1 in
    // both read modes.
    EXPECT_FALSE(plat::EnterRawConsoleInput(fd));
    EXPECT_EQ(plat::ReadConsoleByte(fd, false), 'z');
    EXPECT_EQ(plat::ReadConsoleByte(fd, false), -1);
    EXPECT_EQ(plat::ReadConsoleByte(fd, true), -1);  // end of file: no wait either
    std::fclose(file);
}

}  // namespace
