// The RS485 port's rules without a port: the port text, the port list and how the received bytes
// are cut into frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sim_rs485.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = Rs485FrameCutter::Clock;

// "COM" followed by one or two digits gives that number, "COM0" included; three digits, any
// letter, or nothing after "COM" give none. SimRs485PortText goes the other way, from a zero-based
// list index, so index 11 reads "COM12".
TEST(SimRs485, PortTextGivesThePortNumberOrNone) {
    const struct {
        const char* text;
        std::optional<int> number;
    } cases[] = {
        {"COM7", 7},
        {"COM15", 15},
        {"COM0", 0},  // no port: refused at the open
        {"COM", std::nullopt},
        {"COM123", std::nullopt},
        {"COMx", std::nullopt},
        {"COM1x", std::nullopt},
        {"COMx1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SimRs485PortNumber(c.text), c.number) << c.text;
    }
    EXPECT_EQ(SimRs485PortText(0), "COM1");
    EXPECT_EQ(SimRs485PortText(11), "COM12");
}

TEST(SimRs485, PortListNumbersTheHostsSerialPorts) {
    // The folder is named by the process id so that runs side by side do not share it.
    const fs::path root =
        fs::temp_directory_path() / ("sim_rs485_list_" + std::to_string(getpid()));
    // Removing the folder first keeps create_directory_symlink from failing on a link left by an
    // earlier run with the same id.
    fs::remove_all(root);
    const fs::path device = root / "devices" / "uart";
    fs::create_directories(device);
    const struct {
        const char* name;
        const char* type;  // none: no type file
    } entries[] = {{"ttyS0", "0"}, {"ttyS1", "4"}, {"ttyUSB0", nullptr}};
    for (const auto& e : entries) {
        const fs::path dir = root / "class" / e.name;
        fs::create_directories(dir);
        // Each entry gets a device link to the one shared folder. Only the type file differs: "0"
        // for ttyS0, "4" for ttyS1 and none for ttyUSB0.
        fs::create_directory_symlink(device, dir / "device");
        if (e.type != nullptr) {
            std::ofstream(dir / "type") << e.type << "\n";
        }
    }
    // ttyS0 is a placeholder without a UART: COM1 is ttyS1.
    const std::vector<std::string> ports = SimRs485ListPorts((root / "class").string(), "/dev");
    EXPECT_EQ(ports, (std::vector<std::string>{"/dev/ttyS1", "/dev/ttyUSB0"}));
    // A class folder that does not exist gives an empty list.
    EXPECT_TRUE(SimRs485ListPorts((root / "missing").string(), "/dev").empty());
    fs::remove_all(root);
}

// A frame of the given data length (byte 3), the data bytes counting up from first.
Bytes FrameOf(std::uint8_t data_length, std::uint8_t first = 0x10) {
    // Four header bytes come first, then data_length bytes, so the frame is 4 + data_length long:
    // FrameOf(6) has 10 bytes and FrameOf(255, 0) has 259.
    Bytes frame{0x03, 0x01, 0x00, data_length};
    for (std::uint8_t i = 0; i < data_length; ++i) {
        frame.push_back(static_cast<std::uint8_t>(first + i));
    }
    return frame;
}

// Its length byte 8 plus the four header bytes makes the 12 bytes it holds.
const Bytes kG132 = {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x01, 0x01, 0x84, 0xE2};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Feeds bytes in pieces of `piece` bytes (all at one time) and collects the frames.
std::vector<Bytes> Cut(const Bytes& stream, std::size_t piece) {
    Rs485FrameCutter cutter;
    std::vector<Bytes> frames;
    // Every byte carries the same time, so no silence ever passes and only the length bytes decide
    // where frames end.
    const Clock::time_point now{};
    for (std::size_t start = 0; start < stream.size(); start += piece) {
        const std::size_t end = std::min(stream.size(), start + piece);
        for (std::size_t i = start; i < end; ++i) {
            // Take returns true on the byte that completes a frame; the frame is copied out at
            // that point, before the next byte is taken.
            if (cutter.Take(stream[i], now)) {
                const auto frame = cutter.Frame();
                frames.emplace_back(frame.begin(), frame.end());
            }
        }
    }
    return frames;
}

TEST(SimRs485, FramesAreCutByTheirLengthByteHoweverTheBytesArrive) {
    Bytes noise_head = FrameOf(6);
    noise_head[3] = 5;  // size 9: shorter than any frame
    const struct {
        const char* what;
        Bytes stream;
        std::vector<Bytes> frames;
    } cases[] = {
        {"a request", kG132, {kG132}},
        {"ten bytes, length byte 6", FrameOf(6), {FrameOf(6)}},
        {"ten bytes, length byte 5: the head is dropped, the rest is too short", noise_head, {}},
        {"the shortest head drops, the request after it is taken",
         Join({{0x00, 0x00, 0x00, 0x05}, kG132}),
         {kG132}},
        {"a 259-byte frame and four requests in one stream",
         Join({FrameOf(255, 0), kG132, kG132, kG132, kG132}),
         {FrameOf(255, 0), kG132, kG132, kG132, kG132}},
        {"a partial request waits", Bytes(kG132.begin(), kG132.begin() + 11), {}},
    };
    for (const auto& c : cases) {
        // Pieces of one byte, of five and of seven split the 12-byte request across pieces. They,
        // and the whole stream at once, must all give the same frames.
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{5}, std::size_t{7}, c.stream.size()}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(Cut(c.stream, piece), c.frames);
        }
    }
    // The stream is 259 + 4 × 12 = 307 bytes.
    EXPECT_EQ(Join({FrameOf(255, 0), kG132, kG132, kG132, kG132}).size(), 307u);
}

TEST(SimRs485, SilenceDropsAPartialFrameOnly) {
    Rs485FrameCutter cutter;
    const Clock::time_point start{};
    // With nothing kept there is nothing to wait for, and that is reported as -1.
    EXPECT_EQ(cutter.MsUntilExpiry(start), -1);
    // Six bytes of the request arrive one millisecond apart, so the last comes at 5 ms; half a
    // request never completes a frame.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_FALSE(cutter.Take(kG132[i], start + std::chrono::milliseconds(i)));
    }
    EXPECT_EQ(cutter.Kept(), 6u);
    // The silence counts from the last byte.
    EXPECT_EQ(cutter.MsUntilExpiry(start + 5ms), 100);
    EXPECT_EQ(cutter.MsUntilExpiry(start + 55ms), 50);
    // The partial frame lives 100 ms after its last byte: at 104 ms it stays, and at 105 ms (5 +
    // 100) it is dropped and Expire reports it.
    EXPECT_FALSE(cutter.Expire(start + 104ms));
    EXPECT_TRUE(cutter.Expire(start + 105ms));
    EXPECT_EQ(cutter.Kept(), 0u);
    EXPECT_EQ(cutter.MsUntilExpiry(start + 200ms), -1);

    // The next request after the silence is whole.
    const Clock::time_point later = start + 300ms;
    for (std::size_t i = 0; i < kG132.size(); ++i) {
        // Only the twelfth byte, the one the length byte 8 calls for, completes the frame.
        EXPECT_EQ(cutter.Take(kG132[i], later), i + 1 == kG132.size()) << i;
    }
    EXPECT_EQ(Bytes(cutter.Frame().begin(), cutter.Frame().end()), kG132);
    // A complete frame is not partial: nothing to expire.
    EXPECT_EQ(cutter.MsUntilExpiry(later), -1);
    EXPECT_FALSE(cutter.Expire(later + 1s));
    EXPECT_EQ(Bytes(cutter.Frame().begin(), cutter.Frame().end()), kG132);
}

}  // namespace
