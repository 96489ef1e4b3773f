// The simulated RS485 sensor port: a serial port of the PC on which an outside master reaches the
// sensor-board library's simulated RS485 sensors. Frames received on the port are handed to the
// library's Slave_TransRS485 (channel 0) and its answer is written back out of the port.
//
// The port runs at 38400 baud, 8 data bits, no parity, one stop bit, no flow control; modem lines
// are not watched. One bridge thread reads, cuts frames, calls the library and writes answers; the
// window's thread starts and stops it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plat_serial.h"
#include "plat_thread.h"

inline constexpr const char* SIM_TEXT_RS485_PORT_WRONG =
    "Port setting of simulated RS485 is wrong!";
inline constexpr const char* SIM_TEXT_RS485_OPEN_FAILED =
    "Open The Serial Port of simulated RS485 Failure!";
// The caption of the port's messages: the program's name.
inline constexpr const char* SIM_CAPTION_RS485 = "Corvane_Demo";

inline constexpr std::uint32_t SIM_RS485_BAUD = 38400;
// Bytes read from the port at once; also the most an answer may be asked to carry out.
inline constexpr std::size_t SIM_RS485_IO_SIZE = 1024;
// The buffer handed to Slave_TransRS485: it holds the frame and, on return, the answer.
inline constexpr std::size_t SIM_RS485_BUFFER_SIZE = 300;
// A frame: 4 head bytes, the fourth of them the count of the bytes after the head.
inline constexpr std::size_t SIM_RS485_HEAD_SIZE = 4;
inline constexpr std::size_t SIM_RS485_MIN_FRAME = 10;
inline constexpr std::size_t SIM_RS485_MAX_FRAME = SIM_RS485_HEAD_SIZE + 255;
// A partial frame followed by this much silence is dropped.
inline constexpr std::chrono::milliseconds SIM_RS485_SILENCE{100};

// The port number of a port text ("COM7" -> 7, "COM15" -> 15): four characters give the fourth as
// a digit, five the fourth and fifth as a two-digit number. Any other length, or a non-digit in
// those places: none (the caller shows SIM_TEXT_RS485_PORT_WRONG).
std::optional<int> SimRs485PortNumber(std::string_view text);

// The port list: the host's serial ports in plat::ListSerialPorts order; COM n is entry n - 1.
std::vector<std::string> SimRs485ListPorts(std::string_view class_dir = "/sys/class/tty",
                                           std::string_view dev_dir = "/dev");
// "COM<n>" for entry index (0-based) of the port list.
std::string SimRs485PortText(std::size_t index);

// Cuts the received byte stream into frames, a byte at a time (so how the bytes were split into
// reads never matters). Once 4 bytes are kept the frame's size is byte 3 + 4; a size below 10
// drops what is kept. Otherwise the bytes are kept until the size is reached, and the frame is
// complete; the next byte starts the next frame. A partial frame after SIM_RS485_SILENCE without a
// byte is dropped (Expire). Not thread-safe: the bridge thread alone.
class Rs485FrameCutter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Rs485FrameCutter(std::chrono::milliseconds silence = SIM_RS485_SILENCE)
        : silence_(silence) {}

    // Takes one received byte at now. True when it completes a frame; Frame() holds it until the
    // next Take.
    bool Take(std::uint8_t byte, Clock::time_point now);
    std::span<const std::uint8_t> Frame() const;
    // Drops a partial frame that has seen no byte for the silence. True when one was dropped.
    bool Expire(Clock::time_point now);
    // Milliseconds until a kept partial frame expires (0 when due); -1 when nothing is kept.
    int MsUntilExpiry(Clock::time_point now) const;
    // Bytes of the partial frame kept now.
    std::size_t Kept() const { return complete_ ? 0 : count_; }

  private:
    std::array<std::uint8_t, SIM_RS485_MAX_FRAME> bytes_{};
    std::size_t count_ = 0;
    bool complete_ = false;
    std::chrono::milliseconds silence_;
    Clock::time_point last_byte_{};
};

// The bridge between a serial port and Slave_TransRS485. Start and Stop on one thread (the
// window's); the bridge thread ("Rs485Bridge") does all of the port's I/O. Slave_TransRS485 is
// looked up among the bound library entries (SimGetLibraryEntries) for each frame; without it
// frames are dropped. Answers go out whole; an answer length of 0 or above 300 is not written.
class Rs485Bridge {
  public:
    // Called on the bridge thread, once, when the port failed (I/O error or hang-up); the thread
    // then ends, and the owner calls Stop from its own thread.
    using FailureHandler = std::function<void()>;

    // silence: as Rs485FrameCutter's (tests stretch it on slow builds).
    explicit Rs485Bridge(std::chrono::milliseconds silence = SIM_RS485_SILENCE);
    ~Rs485Bridge();  // stops
    Rs485Bridge(const Rs485Bridge&) = delete;
    Rs485Bridge& operator=(const Rs485Bridge&) = delete;

    // Opens node exclusively at 38400 8N1 and starts the bridge thread. False, with nothing open,
    // when the port does not open or the thread cannot start. A running bridge is stopped first.
    bool Start(const std::string& node, FailureHandler on_failure);
    // Wakes and joins the bridge thread, then closes the port. Nothing when not started.
    void Stop();
    bool IsStarted() const { return started_; }
    // True once the port failed since the last Start. Any thread.
    bool HasFailed() const { return failed_.load(std::memory_order_acquire); }
    // The frames cut from the port since the last Start, each counted once the bridge has looked
    // the library up for it (answered or dropped). Any thread; tests wait on it.
    std::uint32_t FramesTaken() const { return frames_taken_.load(std::memory_order_acquire); }

  private:
    static void ThreadEntry(void* self);
    void Run();
    // Hands a frame to the library and writes its answer; false when the port failed.
    bool Answer(std::span<const std::uint8_t> frame);
    // Writes all bytes, waiting for room as needed; false when the port failed.
    bool WriteAll(const std::uint8_t* bytes, std::size_t count);

    plat::SerialPort port_;
    plat::Wakeup wakeup_;
    plat::Thread thread_;
    const std::chrono::milliseconds silence_;
    FailureHandler on_failure_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<std::uint32_t> frames_taken_{0};
    bool started_ = false;
};

// The outcome of checking the "Simulate RS485 Sensor" box.
enum class SimRs485CheckResult {
    kOpened,
    kWrongSetting,  // SIM_TEXT_RS485_PORT_WRONG
    kOpenFailed,    // SIM_TEXT_RS485_OPEN_FAILED: no port of that number, or it would not open
};
// The message of a result that unchecks the box; null for kOpened.
const char* SimRs485MessageOf(SimRs485CheckResult result);

// The check box's logic without the toolkit: the port list, the port text rule and the bridge.
// Window thread.
class SimRs485Control {
  public:
    // The port list's device nodes (COM n is nodes[n - 1]).
    void SetPorts(std::vector<std::string> nodes) { ports_ = std::move(nodes); }
    const std::vector<std::string>& ports() const { return ports_; }

    // The box was checked with port_text selected: opens the port and starts the bridge.
    // on_failure as Rs485Bridge's (bridge thread).
    SimRs485CheckResult Check(std::string_view port_text, Rs485Bridge::FailureHandler on_failure);
    // The box was unchecked: stops the bridge and closes the port.
    void Uncheck() { bridge_.Stop(); }
    bool IsOpen() const { return bridge_.IsStarted(); }
    const Rs485Bridge& bridge() const { return bridge_; }

  private:
    std::vector<std::string> ports_;
    Rs485Bridge bridge_;
};
