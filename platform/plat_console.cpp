/*
 * Switches one terminal to key-at-a-time input and back, and reads console bytes with or without
 * waiting. EnterRawConsoleInput records the terminal's original settings in a single mutex-guarded
 * record and RestoreConsoleInput writes them back and clears it; the query and read functions take
 * no lock and touch only the descriptor.
 */
#include "plat_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace plat {

namespace {

// The terminal switched by EnterRawConsoleInput and the settings it had before.
struct SavedTerminal {
    std::mutex mutex;
    bool saved = false;
    int fd = -1;
    termios settings{};
};

SavedTerminal g_saved;

}  // namespace

bool IsTerminal(int fd) {
    return isatty(fd) == 1;
}

bool EnterRawConsoleInput(int fd) {
    std::lock_guard<std::mutex> lock(g_saved.mutex);
    if (g_saved.saved) {
        // A repeated call keeps the first saved settings, so a later restore puts back the
        // original mode and not the raw one.
        return g_saved.fd == fd;
    }
    termios found{};
    if (tcgetattr(fd, &found) != 0) {
        return false;
    }
    termios raw = found;
    // ISIG is left set, so Ctrl+C still raises its signal.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // VMIN 1 with VTIME 0 makes each read block until at least one byte has arrived, with no
    // inter-byte timer.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
        return false;
    }
    g_saved.saved = true;
    g_saved.fd = fd;
    g_saved.settings = found;
    return true;
}

void RestoreConsoleInput() {
    std::lock_guard<std::mutex> lock(g_saved.mutex);
    if (g_saved.saved) {
        tcsetattr(g_saved.fd, TCSANOW, &g_saved.settings);
        g_saved.saved = false;
        g_saved.fd = -1;
    }
}

bool IsRawConsoleInput(int fd) {
    termios current{};
    return tcgetattr(fd, &current) == 0 && (current.c_lflag & (ICANON | ECHO)) == 0;
}

std::size_t ConsoleBytesWaiting(int fd) {
    int count = 0;
    // A failed ioctl or a negative count both read as nothing waiting.
    if (ioctl(fd, FIONREAD, &count) != 0 || count < 0) {
        return 0;
    }
    return static_cast<std::size_t>(count);
}

int ReadConsoleByte(int fd, bool wait) {
    if (!wait) {
        // A timeout of 0 makes poll only test readiness; a result of 0 means no byte is waiting.
        pollfd request{fd, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&request, 1, 0);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            return -1;
        }
    }
    unsigned char byte = 0;
    ssize_t count = 0;
    do {
        count = read(fd, &byte, 1);
    } while (count < 0 && errno == EINTR);
    // read returns 0 at end of file, which also maps to -1.
    return count == 1 ? byte : -1;
}

}  // namespace plat
