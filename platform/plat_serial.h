// Serial ports on termios, a wake-up object for threads that wait on a port, and the list of the
// host's serial ports from /sys/class/tty.
//
// A port is opened non-blocking and exclusive (TIOCEXCL and an flock, so a second opener fails as
// a second opener of a COM port does), in raw mode: no echo, no line editing, no XON/XOFF, no
// character translation, no null stripping, modem control lines ignored for hang-up (CLOCAL).
// Line settings the host cannot honour exactly are mapped as follows:
//  - 1.5 stop bits become 2 (termios knows no 1.5; a receiver checks only the first stop bit, so
//    the peer still reads every frame);
//  - mark and space parity use CMSPAR;
//  - received bytes with a parity or framing error are delivered unchanged (no INPCK), as the
//    firmware's ports did with error-character replacement off;
//  - DSR/DTR handshake is not offered by Linux: it becomes no hardware flow with DTR raised and
//    RTS lowered, so a peer that waits for DTR may still send.
// The settings are read back after applying them; a port that did not take them all is refused.
// A pseudo-terminal (tests stand one in for a port) has no wire: it always keeps 8 data bits
// without parity, so there only the rate, stop bits and flow control are checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class SerialParity { kNone, kEven, kOdd, kMark, kSpace };
enum class SerialStopBits { kOne, kOneAndHalf, kTwo };
enum class SerialFlow { kNone, kRtsCts, kDsrDtr };

struct SerialLineSettings {
    std::uint32_t baud = 9600;    // bits per second; one of the standard rates 50..4000000
    std::uint32_t data_bits = 8;  // 5..8
    SerialParity parity = SerialParity::kNone;
    SerialStopBits stop_bits = SerialStopBits::kOne;
    SerialFlow flow = SerialFlow::kNone;
};

// The failing step of SerialPort::Open.
enum class SerialOpenResult {
    kOk,
    kOpenFailed,             // no such node, not a terminal, or in use by another opener
    kModemLinesUnavailable,  // modem lines asked for but the port has none (a pseudo-terminal)
    kNonBlockingFailed,      // the descriptor could not be made non-blocking
    kSettingsRejected,       // baud rate or data bits unsupported, or the port refused them
};

// Input modem lines.
struct ModemLines {
    bool ring = false;     // ring indicator
    bool carrier = false;  // data carrier detect
};

struct SocketWatch;

// A wake-up flag that a poll can wait on beside a port or sockets (an eventfd). Signal may be
// called from any thread; Clear by the waiting thread.
class Wakeup {
  public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    bool IsValid() const { return fd_ >= 0; }
    void Signal();
    // Takes back every signal given so far.
    void Clear();

  private:
    friend class SerialPort;
    friend bool WaitForSockets(SocketWatch* watches, std::size_t count, Wakeup& wakeup,
                               int timeout_ms);
    int fd_ = -1;
};

// What ended SerialPort::Wait. Several can be true at once; none means the time-out passed.
struct SerialWaitResult {
    bool readable = false;
    bool writable = false;
    bool woken = false;
    bool failed = false;  // hang-up or error on the port
};

// One open serial port. Not thread-safe: one thread does the I/O; Close must not run while that
// thread is inside Read, Write or Wait.
class SerialPort {
  public:
    SerialPort() = default;
    ~SerialPort();  // closes
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device node path with the settings; with watch_modem_lines the port must be able to
    // report its modem lines. DTR and RTS start low, except as the flow control needs them (see the
    // top of this file). A port that is open already is closed first. On failure nothing stays
    // open.
    SerialOpenResult Open(std::string_view path, const SerialLineSettings& settings,
                          bool watch_modem_lines);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Non-blocking. Read: bytes read (> 0), 0 when none waits, -1 when the port failed (I/O error,
    // hang-up). Write: bytes taken (0 when the output buffer is full), -1 when the port failed.
    long Read(void* buffer, std::size_t size);
    long Write(const void* bytes, std::size_t count);
    // The input modem lines; false when the port cannot report them.
    bool GetModemLines(ModemLines* lines) const;
    // Waits until the port is readable (when for_read), writable (when for_write), wakeup was
    // signalled, or timeout_ms passed (negative: no limit). The port's hang-up or error ends the
    // wait as failed whatever was asked for.
    SerialWaitResult Wait(const Wakeup& wakeup, bool for_read, bool for_write, int timeout_ms);

  private:
    int fd_ = -1;
};

// The device nodes of the host's serial ports, in a stable order: entries of class_dir that are
// backed by a device ("device" link), without the legacy UART placeholders whose "type" reads 0;
// ordered by family (ttyS, ttyAMA, ttyUSB, ttyACM, then the others by name), then by the number
// at the end of the name. Each node is dev_dir + "/" + the entry's name. False when class_dir
// cannot be read (the list is then empty). Any thread.
bool ListSerialPorts(std::vector<std::string>* nodes, std::string_view class_dir = "/sys/class/tty",
                     std::string_view dev_dir = "/dev");

// The order of ListSerialPorts on two entry names ("ttyS2" before "ttyS10" before "ttyUSB0").
bool SerialPortNameLess(std::string_view a, std::string_view b);

}  // namespace plat
