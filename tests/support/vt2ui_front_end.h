// A front end on the firmware program's VT2UI link, seen by a real TCP client on loopback: it
// reads the value packets the firmware sends, with the time each arrived, and sends commands.
// The link's header is written here from its description rather than taken from the firmware:
// start byte 0, type and length little-endian, CRC-8 (polynomial 0x31, initial 0xFF) of bytes
// 0-8.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "plat_socket.h"

namespace test_support {

struct Vt2UiPacket {
    std::uint32_t type;
    std::string payload;
    std::chrono::steady_clock::time_point arrived;
};

class Vt2UiFrontEnd {
  public:
    Vt2UiFrontEnd() = default;
    ~Vt2UiFrontEnd() {
        if (socket_ != plat::kNoSocket) {
            plat::TcpClose(socket_);
        }
    }
    Vt2UiFrontEnd(const Vt2UiFrontEnd&) = delete;
    Vt2UiFrontEnd& operator=(const Vt2UiFrontEnd&) = delete;

    // Fixes the receive buffer, and so the window offered to the firmware, of the connections
    // made afterwards (0: the system's own, which grows as the front end reads).
    void FixReceiveBuffer(std::size_t bytes) { receive_buffer_ = bytes; }

    // Connects to 127.0.0.1:port, trying until the firmware listens (bounded).
    bool Connect(std::uint16_t port, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            socket_ = plat::TcpOpen();
            if (receive_buffer_ > 0) {
                plat::TcpSetReceiveBuffer(socket_, receive_buffer_);
            }
            plat::SocketStatus status = plat::TcpConnect(socket_, "127.0.0.1", port);
            if (status == plat::SocketStatus::kInProgress) {
                status = plat::TcpConnectOutcome(socket_, 500);
            }
            if (status == plat::SocketStatus::kDone) {
                return true;
            }
            plat::TcpClose(socket_);
            socket_ = plat::kNoSocket;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void Send(std::uint32_t type, const std::string& payload) {
        const std::string bytes =
            Header(type, static_cast<std::uint32_t>(payload.size())) + payload;
        std::size_t sent = 0;
        ASSERT_EQ(plat::TcpSend(socket_, bytes.data(), bytes.size(), &sent),
                  plat::SocketStatus::kDone);
        ASSERT_EQ(sent, bytes.size());
    }

    // One attempt to send a packet: kDone when all of it went out, else the status of the send
    // (kWouldBlock when the firmware's window is full; kReset once the firmware has dropped us).
    plat::SocketStatus TrySend(std::uint32_t type, const std::string& payload) {
        const std::string bytes =
            Header(type, static_cast<std::uint32_t>(payload.size())) + payload;
        std::size_t sent = 0;
        const plat::SocketStatus status = plat::TcpSend(socket_, bytes.data(), bytes.size(), &sent);
        return status == plat::SocketStatus::kDone && sent != bytes.size()
                   ? plat::SocketStatus::kWouldBlock
                   : status;
    }

    // Reads packets for the given time; every packet read is kept in Received().
    void ReadFor(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            ReadSome();
        }
    }

    // Reads packets until one of type (and payload, when given) arrives, the limit passes or the
    // firmware ends the connection; every packet read is kept in Received().
    bool WaitFor(std::uint32_t type, const std::string& payload, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::size_t checked = 0;
        while (std::chrono::steady_clock::now() < end && !ended_) {
            for (; checked < received_.size(); ++checked) {
                const Vt2UiPacket& packet = received_[checked];
                if (packet.type == type && (payload.empty() || packet.payload == payload)) {
                    return true;
                }
            }
            ReadSome();
        }
        return false;
    }

    // Connects, asks for the whole table (command 1, as a front end does when it joins) and waits
    // for its first packet, of first_type; Received() then begins with it. A connection can land
    // in the queue of a listener the firmware is about to close (it sets the link up again) and
    // ends without a packet; such a connection is made anew.
    bool ConnectAndStart(std::uint16_t port, std::uint32_t first_type,
                         std::chrono::milliseconds limit) {
        constexpr std::uint32_t kResendAll = 1;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            Reset();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (!Connect(port, left) || TrySend(kResendAll, "") != plat::SocketStatus::kDone) {
                continue;
            }
            if (WaitFor(first_type, "", left)) {
                const auto first = std::find_if(
                    received_.begin(), received_.end(),
                    [first_type](const Vt2UiPacket& packet) { return packet.type == first_type; });
                received_.erase(received_.begin(), first);
                return true;
            }
        }
        return false;
    }

    // True once the firmware has closed or reset the connection.
    bool Ended() const { return ended_; }

    const std::vector<Vt2UiPacket>& Received() const { return received_; }

  private:
    static constexpr std::size_t kHeaderSize = 10;

    static std::string Header(std::uint32_t type, std::uint32_t length) {
        std::string header(1, '\0');
        for (std::uint32_t word : {type, length}) {
            for (int i = 0; i < 4; ++i) {
                header += static_cast<char>((word >> (8 * i)) & 0xFF);
            }
        }
        return header + static_cast<char>(Crc8(header));
    }

    void ReadSome() {
        char chunk[4096];
        std::size_t count = 0;
        const plat::SocketStatus status = plat::TcpReceive(socket_, chunk, sizeof chunk, &count);
        if (status == plat::SocketStatus::kDone && count > 0) {
            bytes_.append(chunk, count);
            while (TakePacket()) {
            }
            return;
        }
        if (status != plat::SocketStatus::kWouldBlock) {
            ended_ = true;  // closed (0 bytes) or reset
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    void Reset() {
        if (socket_ != plat::kNoSocket) {
            plat::TcpClose(socket_);
            socket_ = plat::kNoSocket;
        }
        bytes_.clear();
        received_.clear();
        ended_ = false;
    }

    static std::uint8_t Crc8(const std::string& bytes) {
        std::uint8_t crc = 0xFF;
        for (char byte : bytes) {
            crc ^= static_cast<std::uint8_t>(byte);
            for (int bit = 0; bit < 8; ++bit) {
                crc = static_cast<std::uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x31 : crc << 1);
            }
        }
        return crc;
    }
    static std::uint32_t Word(const std::string& bytes, std::size_t at) {
        std::uint32_t word = 0;
        for (int i = 3; i >= 0; --i) {
            word = (word << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
        }
        return word;
    }

    bool TakePacket() {
        if (bytes_.size() < kHeaderSize) {
            return false;
        }
        const bool good =
            bytes_[0] == '\0' && static_cast<std::uint8_t>(bytes_[9]) == Crc8(bytes_.substr(0, 9));
        EXPECT_TRUE(good) << "bad header from the firmware";
        const std::uint32_t length = Word(bytes_, 5);
        if (!good || bytes_.size() < kHeaderSize + length) {
            return false;
        }
        received_.push_back({Word(bytes_, 1), bytes_.substr(kHeaderSize, length),
                             std::chrono::steady_clock::now()});
        bytes_.erase(0, kHeaderSize + length);
        return true;
    }

    plat::Socket socket_ = plat::kNoSocket;
    std::size_t receive_buffer_ = 0;
    std::string bytes_;
    std::vector<Vt2UiPacket> received_;
    bool ended_ = false;
};

}  // namespace test_support
