/*
 * Bridges a host serial port to the sensor-board library's RS485 handler. A port text such as
 * "COM7" gives a 1-based index into the host port list, and SimRs485Control::Check starts an
 * Rs485Bridge on the matching device node. The bridge thread waits on the port with a timeout
 * taken from its Rs485FrameCutter and feeds each received byte through the cutter. It hands each
 * complete frame to the library and writes the answer back. Stop, called from the starting thread,
 * sets the stop flag, signals the shared wakeup, joins the thread and only then closes the port; a
 * port error or hang-up ends the thread and calls the failure handler once.
 */
#include "sim_rs485.h"

#include <algorithm>

#include "sim_library.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A bridge thread's stack: the 1024-byte input and the 300-byte buffer.
constexpr std::size_t kBridgeStack = 64 * 1024;

}  // namespace

// Only characters 3 and 4 are read and the first three are not checked, so "XYZ7" also gives 7.
// Example: "COM15" gives 1 * 10 + 5 = 15; "COM0" gives 0, which Check then rejects as out of
// range.
std::optional<int> SimRs485PortNumber(std::string_view text) {
    if (text.size() == 4 && IsDigit(text[3])) {
        return text[3] - '0';
    }
    if (text.size() == 5 && IsDigit(text[3]) && IsDigit(text[4])) {
        return (text[3] - '0') * 10 + (text[4] - '0');
    }
    return std::nullopt;
}

std::vector<std::string> SimRs485ListPorts(std::string_view class_dir, std::string_view dev_dir) {
    std::vector<std::string> nodes;
    plat::ListSerialPorts(&nodes, class_dir, dev_dir);
    return nodes;
}

// Example: index 0 gives "COM1", so the number SimRs485PortNumber reads back picks entry number -
// 1 again.
std::string SimRs485PortText(std::size_t index) {
    return "COM" + std::to_string(index + 1);
}

bool Rs485FrameCutter::Take(std::uint8_t byte, Clock::time_point now) {
    // A completed frame stays in bytes_ until the next byte arrives, so Frame() stays valid after
    // Take returns true and is only discarded here.
    if (complete_) {
        complete_ = false;
        count_ = 0;
    }
    last_byte_ = now;
    bytes_[count_++] = byte;
    if (count_ < SIM_RS485_HEAD_SIZE) {
        return false;
    }
    // Example: a fourth byte of 6 gives size 10, the minimum; 5 gives 9 and the head is dropped.
    // The largest value, 255, gives 259 = SIM_RS485_MAX_FRAME, so count_ never runs past bytes_.
    const std::size_t size = bytes_[SIM_RS485_HEAD_SIZE - 1] + SIM_RS485_HEAD_SIZE;
    if (size < SIM_RS485_MIN_FRAME) {
        // The dropped bytes are not scanned again: the next byte starts a new head.
        count_ = 0;  // no frame is that short: the head was noise
        return false;
    }
    if (count_ < size) {
        return false;
    }
    complete_ = true;
    return true;
}

std::span<const std::uint8_t> Rs485FrameCutter::Frame() const {
    return complete_ ? std::span<const std::uint8_t>(bytes_.data(), count_)
                     : std::span<const std::uint8_t>();
}

bool Rs485FrameCutter::Expire(Clock::time_point now) {
    // Kept() is 0 after a completed frame, so only a partial frame can expire. With 100 ms of
    // silence, a byte at t = 0 expires from t = 100 on, inclusive.
    if (Kept() == 0 || now - last_byte_ < silence_) {
        return false;
    }
    count_ = 0;
    return true;
}

int Rs485FrameCutter::MsUntilExpiry(Clock::time_point now) const {
    if (Kept() == 0) {
        return -1;
    }
    // Rounding up keeps the wait from ending before expiry; an overdue frame clamps to 0. Example:
    // 40.2 ms left gives 41.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_byte_ + silence_ - now);
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

Rs485Bridge::Rs485Bridge(std::chrono::milliseconds silence) : silence_(silence) {}

Rs485Bridge::~Rs485Bridge() {
    Stop();
}

bool Rs485Bridge::Start(const std::string& node, FailureHandler on_failure) {
    // The old thread is off the port before the flags are reset for the new run.
    Stop();
    failed_.store(false, std::memory_order_release);
    frames_taken_.store(0, std::memory_order_release);
    if (!wakeup_.IsValid()) {
        return false;
    }
    const plat::SerialLineSettings settings{.baud = SIM_RS485_BAUD,
                                            .data_bits = 8,
                                            .parity = plat::SerialParity::kNone,
                                            .stop_bits = plat::SerialStopBits::kOne,
                                            .flow = plat::SerialFlow::kNone};
    if (port_.Open(node, settings, false) != plat::SerialOpenResult::kOk) {
        return false;
    }
    // The handler and stop flag are set before the thread starts, so it reads them without racing;
    // any pending wakeup signal is dropped.
    on_failure_ = std::move(on_failure);
    stop_.store(false, std::memory_order_relaxed);
    wakeup_.Clear();
    if (!thread_.Start("Rs485Bridge", kBridgeStack, &Rs485Bridge::ThreadEntry, this)) {
        // Closing again keeps a failed start from leaving the port open; started_ stays false, so
        // Stop does nothing.
        port_.Close();
        return false;
    }
    started_ = true;
    return true;
}

void Rs485Bridge::Stop() {
    if (!started_) {
        return;
    }
    // The flag is stored before the signal, so the woken thread sees it.
    stop_.store(true, std::memory_order_release);
    wakeup_.Signal();
    thread_.Join();
    // Only now: the port must not close under the thread's I/O.
    port_.Close();
    wakeup_.Clear();
    started_ = false;
}

void Rs485Bridge::ThreadEntry(void* self) {
    static_cast<Rs485Bridge*>(self)->Run();
}

void Rs485Bridge::Run() {
    // The cutter lives on the thread's stack, so each Start begins with nothing kept.
    Rs485FrameCutter cutter(silence_);
    std::array<std::uint8_t, SIM_RS485_IO_SIZE> input{};
    bool ok = true;
    while (ok && !stop_.load(std::memory_order_acquire)) {
        // The wait's timeout is the time left for a partial frame, so Expire below runs when it is
        // due; with nothing kept it is -1.
        const int timeout = cutter.MsUntilExpiry(Rs485FrameCutter::Clock::now());
        const plat::SerialWaitResult waited = port_.Wait(wakeup_, true, false, timeout);
        if (stop_.load(std::memory_order_acquire)) {
            break;
        }
        if (waited.readable) {
            // Everything that waits; what a hang-up leaves behind is still handed on.
            for (;;) {
                // Reads until nothing is waiting (0, ok stays true) or an error (negative, ok
                // becomes false).
                const long got = port_.Read(input.data(), input.size());
                if (got <= 0) {
                    ok = got == 0;
                    break;
                }
                const auto now = Rs485FrameCutter::Clock::now();
                // The loop stops at the first failed answer; the rest of this read is not taken.
                for (long i = 0; i < got && ok; ++i) {
                    if (cutter.Take(input[static_cast<std::size_t>(i)], now)) {
                        ok = Answer(cutter.Frame());
                    }
                }
                if (!ok || stop_.load(std::memory_order_acquire)) {
                    break;
                }
            }
        }
        if (waited.failed) {
            ok = false;
        }
        // Runs after reading, so a partial frame that got no byte in time is dropped.
        cutter.Expire(Rs485FrameCutter::Clock::now());
    }
    // A failure seen while stopping is not reported.
    if (!ok && !stop_.load(std::memory_order_acquire)) {
        failed_.store(true, std::memory_order_release);
        if (on_failure_) {
            on_failure_();
        }
    }
}

bool Rs485Bridge::Answer(std::span<const std::uint8_t> frame) {
    // Looked up for each frame, so a library bound later by the start-up poll is used from then
    // on.
    const SondrixTransRs485Fn trans = SimGetLibraryEntries().trans_rs485;
    // Counted before the lookup's outcome, so dropped frames count too.
    frames_taken_.fetch_add(1, std::memory_order_acq_rel);
    if (trans == nullptr) {
        return true;  // no library: the frame is dropped
    }
    std::array<std::uint8_t, SIM_RS485_BUFFER_SIZE> buffer{};
    // A frame holds at most 259 bytes, which fits the 300-byte buffer.
    std::copy(frame.begin(), frame.end(), buffer.begin());
    auto length = static_cast<std::uint16_t>(frame.size());
    // length goes in as the frame's size and comes back as the answer's. No answer is not a port
    // failure, so the bridge keeps running.
    if (trans(0, &length, buffer.data()) != 1) {
        return true;
    }
    if (length == 0 || length > buffer.size()) {
        return true;  // more than the buffer holds: not an answer
    }
    return WriteAll(buffer.data(), length);
}

bool Rs485Bridge::WriteAll(const std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // After a partial write the rest goes out from done once the port is writable again.
        const long written = port_.Write(bytes + done, count - done);
        if (written < 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
        if (done == count) {
            break;
        }
        const plat::SerialWaitResult waited = port_.Wait(wakeup_, false, true, -1);
        if (stop_.load(std::memory_order_acquire)) {
            return true;  // stopping: the rest of the answer is given up
        }
        if (waited.failed) {
            return false;
        }
    }
    return true;
}

const char* SimRs485MessageOf(SimRs485CheckResult result) {
    switch (result) {
        case SimRs485CheckResult::kOpened:
            return nullptr;
        case SimRs485CheckResult::kWrongSetting:
            return SIM_TEXT_RS485_PORT_WRONG;
        case SimRs485CheckResult::kOpenFailed:
            return SIM_TEXT_RS485_OPEN_FAILED;
    }
    // Reached only by a value outside the listed results.
    return nullptr;
}

SimRs485CheckResult SimRs485Control::Check(std::string_view port_text,
                                           Rs485Bridge::FailureHandler on_failure) {
    const std::optional<int> number = SimRs485PortNumber(port_text);
    if (!number) {
        return SimRs485CheckResult::kWrongSetting;
    }
    // Example: with 3 ports, "COM4" and "COM0" give kOpenFailed, while "COMX" gives kWrongSetting.
    if (*number < 1 || static_cast<std::size_t>(*number) > ports_.size()) {
        return SimRs485CheckResult::kOpenFailed;
    }
    if (!bridge_.Start(ports_[static_cast<std::size_t>(*number - 1)], std::move(on_failure))) {
        return SimRs485CheckResult::kOpenFailed;
    }
    return SimRs485CheckResult::kOpened;
}
