// The front-end link of the running firmware program, seen by a real TCP client on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../support/firmware_process.h"
#include "../support/vt2ui_front_end.h"

namespace {

using namespace std::chrono_literals;
using test_support::FirmwareProcess;
using test_support::Vt2UiFrontEnd;
using test_support::Vt2UiPacket;

TEST(FirmwareVt2UiLink, AFrontEndGetsTheTableAndDrivesPinsAdcAndReset) {
    constexpr std::uint16_t kPort = 46410;
    FirmwareProcess firmware(FIRMWARE_PATH, "Vt2UiLink");
    firmware.Start({"-sp:46410", "-r:n"});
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

}  // namespace
