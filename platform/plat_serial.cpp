/*
 * Opens and configures serial devices through termios, lists the ports found in a class folder,
 * and waits on them with poll. Open takes an exclusive hold (flock plus TIOCEXCL) and applies the
 * BuildTermios settings. It then reads them back and stores the descriptor only when they match.
 * Read and Write never block and return 0 for "try later", so callers pair them with Wait, which
 * also watches a Wakeup eventfd that another thread can Signal. ListSerialPorts keeps the entries
 * that IsListedPort accepts and sorts them with SerialPortNameLess, which compares KeyOf keys.
 */
#include "plat_serial.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>

namespace plat {

namespace {

// Maps a numeric rate to its termios constant. Only rates listed in kBaudRates are accepted;
// 14400, for example, makes SpeedOf fail.
struct BaudRow {
    std::uint32_t bits_per_second;
    speed_t speed;
};

constexpr BaudRow kBaudRates[] = {
    {.bits_per_second = 50, .speed = B50},
    {.bits_per_second = 75, .speed = B75},
    {.bits_per_second = 110, .speed = B110},
    {.bits_per_second = 134, .speed = B134},
    {.bits_per_second = 150, .speed = B150},
    {.bits_per_second = 200, .speed = B200},
    {.bits_per_second = 300, .speed = B300},
    {.bits_per_second = 600, .speed = B600},
    {.bits_per_second = 1200, .speed = B1200},
    {.bits_per_second = 1800, .speed = B1800},
    {.bits_per_second = 2400, .speed = B2400},
    {.bits_per_second = 4800, .speed = B4800},
    {.bits_per_second = 9600, .speed = B9600},
    {.bits_per_second = 19200, .speed = B19200},
    {.bits_per_second = 38400, .speed = B38400},
    {.bits_per_second = 57600, .speed = B57600},
    {.bits_per_second = 115200, .speed = B115200},
    {.bits_per_second = 230400, .speed = B230400},
    {.bits_per_second = 460800, .speed = B460800},
    {.bits_per_second = 500000, .speed = B500000},
    {.bits_per_second = 576000, .speed = B576000},
    {.bits_per_second = 921600, .speed = B921600},
    {.bits_per_second = 1000000, .speed = B1000000},
    {.bits_per_second = 1152000, .speed = B1152000},
    {.bits_per_second = 1500000, .speed = B1500000},
    {.bits_per_second = 2000000, .speed = B2000000},
    {.bits_per_second = 2500000, .speed = B2500000},
    {.bits_per_second = 3000000, .speed = B3000000},
    {.bits_per_second = 3500000, .speed = B3500000},
    {.bits_per_second = 4000000, .speed = B4000000},
};

// A lower rank sorts earlier; any stem not in kFamilies ranks kOtherFamily, after all of them.
struct FamilyRow {
    const char* prefix;
    int rank;
};

// Built-in UARTs first, as the firmware's first COM ports were, then USB adapters.
constexpr FamilyRow kFamilies[] = {
    {.prefix = "ttyS", .rank = 0},
    {.prefix = "ttyAMA", .rank = 1},
    {.prefix = "ttyUSB", .rank = 2},
    {.prefix = "ttyACM", .rank = 3},
};
constexpr int kOtherFamily = 4;

// The bits of c_cflag that the settings decide, compared after applying them.
constexpr tcflag_t kDecidedFlags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS;
// Bits left unchecked on a pseudo-terminal, which keeps its own framing.
constexpr tcflag_t kFramingFlags = CSIZE | PARENB;
// Device majors of the slave sides of pseudo-terminals (UNIX 98 ptys).
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

bool SpeedOf(std::uint32_t bits_per_second, speed_t* speed);
bool BuildTermios(const SerialLineSettings& settings, termios* tio);
void SetInitialModemLines(int fd, SerialFlow flow);
bool IsPseudoTerminal(int fd);
// A port name split into its trailing decimal number and the stem before it, plus the stem's
// family rank.
struct NameKey {
    int family;
    std::string_view stem;
    std::uint64_t number;
    bool has_number;
};
NameKey KeyOf(std::string_view name);
bool IsListedPort(const std::string& entry_dir);

}  // namespace

// The counter starts at 0 (not signalled). Non-blocking lets Clear return at once when nothing was
// signalled. If eventfd fails, fd_ is -1 and poll ignores it.
Wakeup::Wakeup() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Wakeup::~Wakeup() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

// Each write adds 1. Any count above 0 makes the descriptor readable, which Wait reports as woken.
void Wakeup::Signal() {
    const std::uint64_t one = 1;
    // A full counter (2^64 - 2 signals) cannot happen; a failed write leaves it signalled anyway.
    [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
}

void Wakeup::Clear() {
    std::uint64_t count = 0;
    // One read returns the whole count and resets it to 0, so several Signals are cleared
    // together.
    [[maybe_unused]] ssize_t read_bytes = read(fd_, &count, sizeof count);
}

SerialPort::~SerialPort() {
    Close();
}

SerialOpenResult SerialPort::Open(std::string_view path, const SerialLineSettings& settings,
                                  bool watch_modem_lines) {
    Close();
    const std::string node(path);
    // O_NOCTTY keeps the port from becoming the controlling terminal. O_NONBLOCK keeps open from
    // waiting for a carrier.
    const int fd = open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return SerialOpenResult::kOpenFailed;
    }
    // Every failure after the open goes through fail, whose close also releases the flock.
    auto fail = [fd](SerialOpenResult result) {
        close(fd);
        return result;
    };
    // flock also keeps out a second opener that runs as root, whom TIOCEXCL lets through.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        return fail(SerialOpenResult::kOpenFailed);
    }
    int lines = 0;
    // The probe makes a device without modem-line support fail here rather than later.
    if (watch_modem_lines && ioctl(fd, TIOCMGET, &lines) != 0) {
        return fail(SerialOpenResult::kModemLinesUnavailable);
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return fail(SerialOpenResult::kNonBlockingFailed);
    }
    termios wanted{};
    termios applied{};
    // tcsetattr succeeds when any part was taken: the read-back tells whether all of it was. A
    // pseudo-terminal carries bytes, not frames, and always keeps 8 data bits without parity.
    const tcflag_t checked = IsPseudoTerminal(fd) ? kDecidedFlags & ~kFramingFlags : kDecidedFlags;
    // The steps run in order: read the current settings, rebuild them, apply them, read them back,
    // then compare the checked c_cflag bits and the output speed.
    if (tcgetattr(fd, &wanted) != 0 || !BuildTermios(settings, &wanted) ||
        tcsetattr(fd, TCSANOW, &wanted) != 0 || tcgetattr(fd, &applied) != 0 ||
        (applied.c_cflag & checked) != (wanted.c_cflag & checked) ||
        cfgetospeed(&applied) != cfgetospeed(&wanted)) {
        // Exclusive mode is dropped here because fd_ is not yet set, so Close would not do it.
        ioctl(fd, TIOCNXCL);
        return fail(SerialOpenResult::kSettingsRejected);
    }
    SetInitialModemLines(fd, settings.flow);
    // Discards bytes queued in both directions before the open, so reads see only new data.
    tcflush(fd, TCIOFLUSH);
    // fd_ is set only on success, so every failure leaves the port closed.
    fd_ = fd;
    return SerialOpenResult::kOk;
}

void SerialPort::Close() {
    if (fd_ < 0) {
        return;
    }
    ioctl(fd_, TIOCNXCL);
    close(fd_);
    fd_ = -1;
}

// Returns the bytes read, 0 when none are waiting (EAGAIN), and -1 otherwise. With VMIN 1, a
// result of 0 from read means a hang-up.
long SerialPort::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = read(fd_, buffer, size);
        if (got > 0) {
            return static_cast<long>(got);
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return 0;
        }
        return -1;  // end of file (hang-up) or an I/O error
    }
}

long SerialPort::Write(const void* bytes, std::size_t count) {
    for (;;) {
        // A write may be partial, and the count actually queued is returned. A full output queue
        // gives 0.
        const ssize_t put = write(fd_, bytes, count);
        if (put >= 0) {
            return static_cast<long>(put);
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

bool SerialPort::GetModemLines(ModemLines* lines) const {
    int bits = 0;
    if (fd_ < 0 || lines == nullptr || ioctl(fd_, TIOCMGET, &bits) != 0) {
        return false;
    }
    lines->ring = (bits & TIOCM_RI) != 0;
    lines->carrier = (bits & TIOCM_CD) != 0;
    return true;
}

SerialWaitResult SerialPort::Wait(const Wakeup& wakeup, bool for_read, bool for_write,
                                  int timeout_ms) {
    pollfd fds[2] = {};
    fds[0].fd = fd_;
    // When neither direction is asked for, events is 0. Poll still reports hang-up and error on
    // the port, so Wait then waits only for a wakeup, a failure or the timeout.
    fds[0].events = static_cast<short>((for_read ? POLLIN : 0) | (for_write ? POLLOUT : 0));
    fds[1].fd = wakeup.fd_;
    fds[1].events = POLLIN;
    SerialWaitResult result;
    int ready = 0;
    do {
        ready = poll(fds, 2, timeout_ms < 0 ? -1 : timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        result.failed = true;
        return result;
    }
    result.readable = for_read && (fds[0].revents & POLLIN) != 0;
    result.writable = for_write && (fds[0].revents & POLLOUT) != 0;
    // A hang-up or error is reported even when it was not asked for. A timeout leaves every field
    // false.
    result.failed = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    result.woken = (fds[1].revents & POLLIN) != 0;
    return result;
}

bool ListSerialPorts(std::vector<std::string>* nodes, std::string_view class_dir,
                     std::string_view dev_dir) {
    // The list is cleared first, so it is empty when the folder cannot be opened.
    nodes->clear();
    const std::string dir(class_dir);
    DIR* stream = opendir(dir.c_str());
    if (stream == nullptr) {
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && IsListedPort(dir + "/" + name)) {
            names.push_back(name);
        }
    }
    closedir(stream);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return SerialPortNameLess(a, b); });
    for (const std::string& name : names) {
        // Example: "ttyUSB0" with dev_dir "/dev" gives "/dev/ttyUSB0".
        nodes->push_back(std::string(dev_dir) + "/" + name);
    }
    return true;
}

// Examples: ttyS2 < ttyS10 (by number), ttyS10 < ttyUSB0 (family 0 before 2), and "ttyUSB" <
// "ttyUSB0" (no number first).
bool SerialPortNameLess(std::string_view a, std::string_view b) {
    const NameKey ka = KeyOf(a);
    const NameKey kb = KeyOf(b);
    if (ka.family != kb.family) {
        return ka.family < kb.family;
    }
    if (ka.stem != kb.stem) {
        return ka.stem < kb.stem;
    }
    if (ka.has_number != kb.has_number) {
        return !ka.has_number;
    }
    if (ka.number != kb.number) {
        return ka.number < kb.number;
    }
    return a < b;  // "ttyS01" and "ttyS1": any fixed order
}

namespace {

bool SpeedOf(std::uint32_t bits_per_second, speed_t* speed) {
    for (const BaudRow& row : kBaudRates) {
        if (row.bits_per_second == bits_per_second) {
            *speed = row.speed;
            return true;
        }
    }
    return false;
}

bool BuildTermios(const SerialLineSettings& settings, termios* tio) {
    speed_t speed = 0;
    // The range check on data_bits guards the kSizes index below: 5 maps to CS5 and 8 to CS8.
    if (!SpeedOf(settings.baud, &speed) || settings.data_bits < 5 || settings.data_bits > 8) {
        return false;
    }
    // cfmakeraw turns off echo, canonical input, signal keys and output processing. The flags
    // below then override its framing.
    cfmakeraw(tio);
    tio->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // All decided bits are cleared first, so nothing carried over from tcgetattr survives into the
    // new settings.
    tio->c_cflag &= ~kDecidedFlags;
    // CREAD turns on the receiver, and CLOCAL ignores the modem lines for open and read.
    tio->c_cflag |= kSizes[settings.data_bits - 5] | CREAD | CLOCAL;
    // With HUPCL clear, closing the port does not lower the modem lines.
    tio->c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    switch (settings.parity) {
        case SerialParity::kNone:
            break;
        case SerialParity::kEven:
            tio->c_cflag |= PARENB;
            break;
        case SerialParity::kOdd:
            tio->c_cflag |= PARENB | PARODD;
            break;
        case SerialParity::kMark:
            // CMSPAR makes the parity bit fixed: with PARODD it is always 1 (mark), and without it
            // always 0 (space).
            tio->c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case SerialParity::kSpace:
            tio->c_cflag |= PARENB | CMSPAR;
            break;
    }
    // Every stop-bit setting other than kOne gives two stop bits.
    if (settings.stop_bits != SerialStopBits::kOne) {
        tio->c_cflag |= CSTOPB;
    }
    if (settings.flow == SerialFlow::kRtsCts) {
        tio->c_cflag |= CRTSCTS;
    }
    // With VMIN 0 a read of an empty port returns 0, which could not be told from a hang-up.
    tio->c_cc[VMIN] = 1;
    // VMIN 1 with VTIME 0 lets a read return once one byte is there. An empty port gives EAGAIN,
    // which Read reports as 0.
    tio->c_cc[VTIME] = 0;
    return cfsetispeed(tio, speed) == 0 && cfsetospeed(tio, speed) == 0;
}

// Best effort: a pseudo-terminal has no modem lines to set.
void SetInitialModemLines(int fd, SerialFlow flow) {
    // Without flow control, and for any flow not handled below, DTR and RTS are both lowered.
    // Failing ioctls are ignored.
    int lower = TIOCM_DTR | TIOCM_RTS;
    if (flow == SerialFlow::kRtsCts) {
        lower = TIOCM_DTR;  // the driver raises and lowers RTS itself
    } else if (flow == SerialFlow::kDsrDtr) {
        const int raise = TIOCM_DTR;
        ioctl(fd, TIOCMBIS, &raise);
        lower = TIOCM_RTS;
    }
    ioctl(fd, TIOCMBIC, &lower);
}

bool IsPseudoTerminal(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    // Majors 136 to 143 are the Unix98 pseudo-terminal slave devices.
    const unsigned device_major = major(info.st_rdev);
    return device_major >= kPtySlaveMajorFirst && device_major <= kPtySlaveMajorLast;
}

NameKey KeyOf(std::string_view name) {
    NameKey key{.family = kOtherFamily, .stem = name, .number = 0, .has_number = false};
    std::size_t digits = name.size();
    // Scans back over trailing digits. Example: "ttyUSB12" stops at 6, giving stem "ttyUSB" and
    // number 12.
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') {
        --digits;
    }
    key.stem = name.substr(0, digits);
    // At most 18 digits are read: enough for any device number, and no overflow.
    for (std::size_t i = digits; i < name.size() && i < digits + 18; ++i) {
        key.number = key.number * 10 + static_cast<std::uint64_t>(name[i] - '0');
        key.has_number = true;
    }
    for (const FamilyRow& family : kFamilies) {
        // The stem must match exactly. "ttySAC0" has the stem "ttySAC" and keeps kOtherFamily.
        if (key.stem == family.prefix) {
            key.family = family.rank;
        }
    }
    return key;
}

// An entry is a serial port when a device stands behind it; a legacy UART placeholder (its
// "type" reads 0: no UART found at that address) is none.
bool IsListedPort(const std::string& entry_dir) {
    struct stat info {};
    // An entry without a "device" beneath it is not listed.
    if (stat((entry_dir + "/device").c_str(), &info) != 0) {
        return false;
    }
    std::ifstream type_file(entry_dir + "/type");
    int type = -1;
    // A missing or unreadable "type" file lists the entry; only a value of 0 excludes it.
    if (type_file >> type) {
        return type != 0;
    }
    return true;
}

}  // namespace

}  // namespace plat
