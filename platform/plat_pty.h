// A pseudo-terminal pair, for tests that type at a console: the program side is a real terminal
// (isatty, termios), and whatever is typed on the other side arrives there as keys.
#pragma once

#include <string_view>

namespace plat {

class PseudoTerminal {
public:
    // Opens a new pair; IsOpen() tells whether that worked.
    PseudoTerminal();
    ~PseudoTerminal();  // closes both sides
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return terminal_fd_ >= 0; }
    // The program side: the descriptor a program reads its keys from (-1 when not open).
    int TerminalFd() const { return terminal_fd_; }
    // Types keys as a user would. True when they were all written.
    bool Type(std::string_view keys);
    // Makes the program side the process's standard input (descriptor 0). True on success.
    bool BecomeStandardInput();

private:
    int controller_fd_ = -1;
    int terminal_fd_ = -1;
};

}  // namespace plat
