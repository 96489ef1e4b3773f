// A pseudo-terminal pair for tests. The terminal side is a real terminal (isatty, termios) that a
// program reads its keys from, or that a serial port opens by path; the test writes and reads the
// other side.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

class PseudoTerminal {
  public:
    enum class Mode {
        kConsole,  // the terminal side as a console: line discipline as the system sets it up
        kRaw,      // raw, so bytes pass unchanged before a serial port takes the side over
    };

    // Opens a new pair; IsOpen() tells whether that worked.
    explicit PseudoTerminal(Mode mode = Mode::kConsole);
    ~PseudoTerminal();  // closes both sides
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return terminal_fd_ >= 0; }
    // The terminal side: its descriptor (-1 when not open), kept open so that it never hangs up
    // between openers, and its device node ("/dev/pts/<n>").
    int TerminalFd() const { return terminal_fd_; }
    const std::string& Path() const { return path_; }
    // Writes towards the terminal side, as a user types or a serial peer sends. True when all
    // bytes were written.
    bool Write(std::string_view bytes);
    // Reads what the terminal side wrote, until count bytes have come or timeout_ms has passed.
    std::string Read(std::size_t count, int timeout_ms);
    // Makes the terminal side the process's standard input (descriptor 0). True on success.
    bool BecomeStandardInput();

  private:
    int controller_fd_ = -1;
    int terminal_fd_ = -1;
    std::string path_;
};

}  // namespace plat
