// The front-end link of the running firmware program, seen by a real TCP client on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../support/firmware_process.h"
#include "plat_socket.h"

namespace {

using namespace std::chrono_literals;
using test_support::FirmwareProcess;

struct Packet {
    std::uint32_t type;
    std::string payload;
};

// The link's header, written here from its description rather than taken from the firmware:
// start byte 0, type and length little-endian, CRC-8 (polynomial 0x31, initial 0xFF) of bytes 0-8.
constexpr std::size_t kHeaderSize = 10;

std::uint8_t Crc8(const std::string& bytes) {
    std::uint8_t crc = 0xFF;
    for (char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x31 : crc << 1);
        }
    }
    return crc;
}

std::string Header(std::uint32_t type, std::uint32_t length) {
    std::string header(1, '\0');
    for (std::uint32_t word : {type, length}) {
        for (int i = 0; i < 4; ++i) {
            header += static_cast<char>((word >> (8 * i)) & 0xFF);
        }
    }
    return header + static_cast<char>(Crc8(header));
}

std::uint32_t Word(const std::string& bytes, std::size_t at) {
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i) {
        word = (word << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return word;
}

// A front end: connects to the firmware's link and reads and writes packets.
class FrontEnd {
  public:
    ~FrontEnd() {
        if (socket_ != plat::kNoSocket) {
            plat::TcpClose(socket_);
        }
    }

    // Connects to 127.0.0.1:port, trying until the firmware listens (bounded).
    bool Connect(std::uint16_t port, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            socket_ = plat::TcpOpen();
            plat::SocketStatus status = plat::TcpConnect(socket_, "127.0.0.1", port);
            if (status == plat::SocketStatus::kInProgress) {
                status = plat::TcpConnectOutcome(socket_, 500);
            }
            if (status == plat::SocketStatus::kDone) {
                return true;
            }
            plat::TcpClose(socket_);
            socket_ = plat::kNoSocket;
            std::this_thread::sleep_for(50ms);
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

    // Reads packets until one of type (and payload, when given) arrives or the limit passes;
    // every packet read is kept in Received().
    bool WaitFor(std::uint32_t type, const std::string& payload, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            while (TakePacket()) {
                const Packet& last = received_.back();
                if (last.type == type && (payload.empty() || last.payload == payload)) {
                    return true;
                }
            }
            char chunk[4096];
            std::size_t count = 0;
            const plat::SocketStatus status =
                plat::TcpReceive(socket_, chunk, sizeof chunk, &count);
            if (status == plat::SocketStatus::kDone && count > 0) {
                bytes_.append(chunk, count);
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return false;
    }

    const std::vector<Packet>& Received() const { return received_; }

  private:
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
        received_.push_back({Word(bytes_, 1), bytes_.substr(kHeaderSize, length)});
        bytes_.erase(0, kHeaderSize + length);
        return true;
    }

    plat::Socket socket_ = plat::kNoSocket;
    std::string bytes_;
    std::vector<Packet> received_;
};

TEST(FirmwareVt2UiLink, AFrontEndGetsTheTableAndDrivesPinsAdcAndReset) {
    constexpr std::uint16_t kPort = 46410;
    FirmwareProcess firmware(FIRMWARE_PATH, "Vt2UiLink");
    firmware.Start({"-sp:46410", "-r:n"});
    FrontEnd front_end;
    ASSERT_TRUE(front_end.Connect(kPort, 20s)) << firmware.Output();

    // The start-up dump in table order, the package texts first; GPIO start-up has cleared pins
    // 31, 15, 13 and 11 of port 3 by then (the dump waits for a connection, so it may already
    // show them).
    ASSERT_TRUE(front_end.WaitFor(0x3C0002, "10 FFFFFFFF", 20s)) << firmware.Output();
    const std::vector<Packet>& dump = front_end.Received();
    ASSERT_GE(dump.size(), 113u);
    EXPECT_EQ(dump[0].type, 0x360001u);
    EXPECT_EQ(dump[0].payload, "\"2.18.0.20220531\"");
    EXPECT_EQ(dump[1].payload, "\"CORVANE-01\"");
    EXPECT_EQ(dump[2].payload, "\"Corvane_RTOS\"");
    EXPECT_EQ(dump[3].payload, "\"2.18.0\"");
    EXPECT_EQ(dump[5].type, 0x370002u);

    front_end.Send(0x3C0003, "03 05 0");
    EXPECT_TRUE(front_end.WaitFor(0x3C0002, "03 7FFF57DF", 5s));
    front_end.Send(0x450003, "01 2.5");
    EXPECT_TRUE(front_end.WaitFor(0x450003, "01 2.500000e+00", 5s));

    // A simulated hardware reset: with restart off the instance ends with VT_SYSTEM_RESET.
    front_end.Send(0x4F0001, "");
    EXPECT_EQ(firmware.Wait(20s), 2) << firmware.Output();
}

}  // namespace
