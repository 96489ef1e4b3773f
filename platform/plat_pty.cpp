/*
 * Opens a pseudo-terminal pair with the POSIX pt calls and holds both descriptors until
 * destruction. The constructor stores its results only after every step has worked, so any failure
 * leaves both descriptors -1 and IsOpen false. Write and Read act on the controller side.
 * BecomeStandardInput puts the terminal side on descriptor 0.
 */
#include "plat_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "plat_clock.h"

namespace plat {

PseudoTerminal::PseudoTerminal(Mode mode) {
    const int controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (controller < 0) {
        return;
    }
    // ptsname_r fails when the device name does not fit these 128 bytes, and the pair is then
    // closed.
    char name[128] = {};
    if (grantpt(controller) != 0 || unlockpt(controller) != 0 ||
        ptsname_r(controller, name, sizeof name) != 0) {
        close(controller);
        return;
    }
    const int terminal = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        close(controller);
        return;
    }
    termios tio{};
    // Raw mode is applied only when tcgetattr works. A failing tcsetattr is ignored and leaves the
    // system's console settings.
    if (mode == Mode::kRaw && tcgetattr(terminal, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(terminal, TCSANOW, &tio);
    }
    controller_fd_ = controller;
    terminal_fd_ = terminal;
    path_ = name;
}

PseudoTerminal::~PseudoTerminal() {
    if (terminal_fd_ >= 0) {
        close(terminal_fd_);
    }
    if (controller_fd_ >= 0) {
        close(controller_fd_);
    }
}

bool PseudoTerminal::Write(std::string_view bytes) {
    while (!bytes.empty() && controller_fd_ >= 0) {
        const ssize_t written = write(controller_fd_, bytes.data(), bytes.size());
        // An interrupted write is retried. A result of 0 or any other error returns false with
        // bytes left unwritten.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return bytes.empty();
}

std::string PseudoTerminal::Read(std::size_t count, int timeout_ms) {
    std::string received;
    // The deadline is fixed once, and each poll gets only the time that remains. A timeout of 0
    // returns an empty string at once.
    const std::uint64_t deadline = MonotonicMs() + static_cast<std::uint64_t>(timeout_ms);
    while (received.size() < count && controller_fd_ >= 0) {
        const std::uint64_t now = MonotonicMs();
        if (now >= deadline) {
            break;
        }
        pollfd fd{.fd = controller_fd_, .events = POLLIN, .revents = 0};
        if (poll(&fd, 1, static_cast<int>(deadline - now)) <= 0 || (fd.revents & POLLIN) == 0) {
            // A poll timeout, or an event without POLLIN, loops back to the deadline check, which
            // ends the loop.
            continue;
        }
        char chunk[256];
        // Each read takes at most 256 bytes and never more than count still needs.
        const std::size_t want = std::min(sizeof chunk, count - received.size());
        const ssize_t got = read(controller_fd_, chunk, want);
        // End of file or an error stops reading early and returns what has arrived so far.
        if (got <= 0) {
            break;
        }
        received.append(chunk, static_cast<std::size_t>(got));
    }
    return received;
}

bool PseudoTerminal::BecomeStandardInput() {
    // dup2 returns the new descriptor, so 0 means success.
    return terminal_fd_ >= 0 && dup2(terminal_fd_, 0) == 0;
}

}  // namespace plat
