#include "plat_pty.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plat {

PseudoTerminal::PseudoTerminal() {
    int controller = posix_openpt(O_RDWR | O_NOCTTY);
    if (controller < 0) {
        return;
    }
    char name[128] = {};
    if (grantpt(controller) != 0 || unlockpt(controller) != 0 ||
        ptsname_r(controller, name, sizeof name) != 0) {
        close(controller);
        return;
    }
    int terminal = open(name, O_RDWR | O_NOCTTY);
    if (terminal < 0) {
        close(controller);
        return;
    }
    controller_fd_ = controller;
    terminal_fd_ = terminal;
}

PseudoTerminal::~PseudoTerminal() {
    if (terminal_fd_ >= 0) {
        close(terminal_fd_);
    }
    if (controller_fd_ >= 0) {
        close(controller_fd_);
    }
}

bool PseudoTerminal::Type(std::string_view keys) {
    while (!keys.empty() && controller_fd_ >= 0) {
        ssize_t written = write(controller_fd_, keys.data(), keys.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        keys.remove_prefix(static_cast<std::size_t>(written));
    }
    return keys.empty();
}

bool PseudoTerminal::BecomeStandardInput() {
    return terminal_fd_ >= 0 && dup2(terminal_fd_, 0) == 0;
}

}  // namespace plat
