// An outside master on the simulated RS485 port reaches the sensor board's RS485 sensor: the
// library is loaded as a host loads it, an RS485 sensor is connected from a recorded table, and
// the master's requests on a pseudo-terminal come back answered from that table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plat_pty.h"
#include "sim_library.h"
#include "sim_rs485.h"
#include "sondrix_harness.h"
#include "time_scale.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The sensor's G132 requests for sub-records 01 01 and 02 03 (check bytes by script).
const Bytes kG132First = {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x01, 0x01, 0x84, 0xE2};
const Bytes kG132Last = {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x02, 0x03, 0x87, 0xE0};

std::string HexLine(const Bytes& bytes) {
    std::string text;
    char digits[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof(digits), "%02x", b);
        text += digits;
    }
    return text + "\r\n";
}

// A G132 reply with 44 data bytes of fill.
Bytes G132Reply(std::uint8_t fill) {
    Bytes frame(8 + 44 + 3, fill);
    frame[0] = 0x01;
    frame[1] = 0x03;
    frame[2] = 0x00;
    frame[3] = static_cast<std::uint8_t>(frame.size() - 4);
    frame[4] = 'g';
    frame[5] = '1';
    frame[6] = '3';
    frame[7] = '2';
    frame[frame.size() - 2] = 0xC1;
    frame[frame.size() - 1] = 0xC2;
    return frame;
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(SimRs485Board, AnOutsideMasterReachesTheBoardsRs485Sensor) {
    sondrix_test::BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    ASSERT_TRUE(board.Sync());
    const Bytes first = G132Reply(0x11);
    const Bytes last = G132Reply(0x66);
    const std::string table = "%G132%012%M000%\r\n" + HexLine(kG132First) + "%G132%055%S000%\r\n" +
                              HexLine(first) + "%G132%055%S005%\r\n" + HexLine(last) +
                              "%G132%012%M005%\r\n" + HexLine(kG132Last);
    const auto path = board.Folder() / "COND_RXLII_1.txt";
    std::ofstream(path, std::ios::binary) << table;
    ASSERT_EQ(board.Api().connect_sensor(3, 1, path.c_str(), 1), 1);

    SimLibraryEntries entries{};
    entries.trans_rs485 = board.Api().trans_rs485;
    SimSetLibraryEntries(&entries);

    plat::PseudoTerminal master{plat::PseudoTerminal::Mode::kRaw};
    ASSERT_TRUE(master.IsOpen());
    SimRs485Control control;
    control.SetPorts({master.Path()});
    ASSERT_EQ(control.Check("COM1", {}), SimRs485CheckResult::kOpened);

    const int limit =
        static_cast<int>(test_support::Scaled(std::chrono::milliseconds(5000)).count());
    ASSERT_TRUE(master.Write(Text(kG132Last)));
    EXPECT_EQ(master.Read(last.size(), limit), Text(last));
    ASSERT_TRUE(master.Write(Text(kG132First)));
    EXPECT_EQ(master.Read(first.size(), limit), Text(first));

    control.Uncheck();
    SimSetLibraryEntries(nullptr);
}

}  // namespace
