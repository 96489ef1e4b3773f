// The far end of a serial line, for tests: a pseudo-terminal pair whose terminal side is opened by
// path as if it were a serial port, while the test writes and reads the other side.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

class SerialPeer {
  public:
    // Opens a new pair; IsOpen() tells whether that worked.
    SerialPeer();
    ~SerialPeer();  // closes both sides
    SerialPeer(const SerialPeer&) = delete;
    SerialPeer& operator=(const SerialPeer&) = delete;

    bool IsOpen() const { return controller_fd_ >= 0; }
    // The device node of the terminal side ("/dev/pts/<n>"), which a SerialPort opens.
    const std::string& Path() const { return path_; }
    // Writes bytes towards the port. True when they were all written.
    bool Write(std::string_view bytes);
    // Reads what the port sent until count bytes have come or timeout_ms has passed since the call.
    std::string Read(std::size_t count, int timeout_ms);

  private:
    int controller_fd_ = -1;
    int terminal_fd_ = -1;  // kept open so the terminal side never hangs up between openers
    std::string path_;
};

}  // namespace plat
