// The front-end link of the running firmware program, seen by a real TCP client on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../support/firmware_process.h"
#include "../support/time_scale.h"
#include "../support/vt2ui_front_end.h"

namespace {

using namespace std::chrono_literals;
using test_support::FirmwareProcess;
using test_support::Vt2UiFrontEnd;
using test_support::Vt2UiPacket;

constexpr std::uint32_t kResendAll = 1;
constexpr std::uint32_t kFirmwareVersion = 0x360001;  // the first packet of the table
constexpr std::uint32_t kPortValues = 0x3C0002;       // port 16's is the last of the table
constexpr std::size_t kTablePackets = 113;

TEST(FirmwareVt2UiLink, AFrontEndGetsTheTableAndDrivesPinsAdcAndReset) {
    constexpr std::uint16_t kPort = 26410;
    FirmwareProcess firmware(FIRMWARE_PATH, "Vt2UiLink");
    firmware.Start({"-sp:26410", "-r:n"});
    Vt2UiFrontEnd front_end;
    ASSERT_TRUE(front_end.Connect(kPort, 20s)) << firmware.Output();

    // The start-up dump in table order, the package texts first; GPIO start-up has cleared pins
    // 31, 15, 13 and 11 of port 3 by then (the dump waits for a connection, so it may already
    // show them).
    ASSERT_TRUE(front_end.WaitFor(0x3C0002, "10 FFFFFFFF", 20s)) << firmware.Output();
    const std::vector<Vt2UiPacket>& dump = front_end.Received();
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

// A front end that keeps asking for the whole table but never reads fills the link's send queue
// within about a second; once no byte has gone out for 5 s the firmware drops it and listens again,
// and the next front end gets the table.
TEST(FirmwareVt2UiLink, AFrontEndThatStopsReadingIsDroppedAndTheNextGetsTheTable) {
    constexpr std::uint16_t kPort = 26411;
    constexpr auto kStallLimit = 5s;
    FirmwareProcess firmware(FIRMWARE_PATH, "Vt2UiStalled");
    firmware.Start({"-sp:26411", "-r:n"});
    Vt2UiFrontEnd stalled;
    stalled.FixReceiveBuffer(4096);
    // The stall is counted from the firmware's side of the connection: the first packet shows it
    // has taken the connection up.
    ASSERT_TRUE(stalled.ConnectAndStart(kPort, kFirmwareVersion, 20s)) << firmware.Output();

    const auto connected = std::chrono::steady_clock::now();
    const auto give_up = connected + test_support::Scaled(30s);
    plat::SocketStatus status = plat::SocketStatus::kDone;
    while ((status == plat::SocketStatus::kDone || status == plat::SocketStatus::kWouldBlock) &&
           std::chrono::steady_clock::now() < give_up) {
        status = stalled.TrySend(kResendAll, "");
        std::this_thread::sleep_for(20ms);
    }
    const auto dropped_after = std::chrono::steady_clock::now() - connected;
    EXPECT_TRUE(status == plat::SocketStatus::kReset || status == plat::SocketStatus::kNotConnected)
        << "not dropped";
    EXPECT_GE(dropped_after, kStallLimit);
    // Filling the queue and noticing the drop take a few seconds beyond the limit (more on a
    // loaded machine); a link that never drops the reader runs into the give-up above.
    EXPECT_LT(dropped_after, kStallLimit + test_support::Scaled(10s));

    // The next front end is taken up once the firmware has set the link up again and gets the
    // table it asks for.
    Vt2UiFrontEnd next;
    ASSERT_TRUE(next.ConnectAndStart(kPort, kFirmwareVersion, test_support::Scaled(20s)))
        << firmware.Output();
    ASSERT_TRUE(next.WaitFor(kPortValues, "10 FFFFFFFF", test_support::Scaled(10s)));
    const std::vector<Vt2UiPacket>& table = next.Received();
    ASSERT_GE(table.size(), kTablePackets);
    EXPECT_EQ(table[0].type, kFirmwareVersion);
    EXPECT_EQ(table[0].payload, "\"2.18.0.20220531\"");

    // The link works both ways again.
    next.Send(0x450003, "01 2.5");
    EXPECT_TRUE(next.WaitFor(0x450003, "01 2.500000e+00", 5s));
}

}  // namespace
