// Simulation values: the table after start-up, the writer's start-up dump and change packets, the
// front end's commands through the reader, the simulated supply, the value lock a task waits for,
// and misuse of the table.
#include "vt_win32_value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "../../support/time_scale.h"
#include "../kernel/kernel_harness.h"
#include "desktop_test_support.h"
#include "plat_file.h"
#include "vt2ui_test_support.h"
#include "vt_main.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"
#include "vt_win32_value_private.h"

namespace {

using vt2ui_test::FakeStream;
using vt2ui_test::Packet;
using vt2ui_test::PacketBytes;
using vt2ui_test::SplitPackets;
using vt2ui_test::StreamEnd;

const vantor::EnvironmentModule kValuesOnly[] = {
    {.name = "simulation values",
     .initialize = VT_WIN32_InitializeModule,
     .finalize = VT_WIN32_FinalizeModule,
     .decides_result = true},
};

// The value module alone, on a fake stream, with the passes driven by the test.
class VtWin32Value : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        FakeStream::Instance().Reset();
        VT_WIN32_UseLinkTransport_i(&FakeStream::Transport(), 1, false);
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(kValuesOnly, 1);
        VT_WIN32_SYSTEM_InitializeModule();
        ASSERT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
    }
    void TearDown() override {
        VT_WIN32_SYSTEM_FinalizeEnvironment();
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
        VT_WIN32_UseLinkTransport_i(nullptr, 0, true);
        VT_WIN32_POWER_SetResetFlag_i(false);
        VT_MAIN_Restart(0);
    }

    // One writer pass; the packets it sent.
    static std::vector<Packet> WriterPass() {
        FakeStream::Instance().ClearSent();
        EXPECT_EQ(VT_WIN32_SendChangedValues_i(), 0u);
        return SplitPackets(FakeStream::Instance().Sent());
    }
    // The front end sends a packet; one reader pass applies it.
    static void Command(std::uint32_t type, const std::string& payload) {
        FakeStream::Instance().Feed(PacketBytes(type, payload));
        VT_WIN32_ReceiveCommands_i();
    }
};

TEST_F(VtWin32Value, StartUpDumpSendsTheTableInOrderThenNothing) {
    const std::vector<Packet> packets = WriterPass();
    // Packages 4, supplies 4, GPIO marker and 50 lines, ADC marker and 3 x 2, PWM marker and
    // 3 x 4, 17 directions and 17 pin values.
    ASSERT_EQ(packets.size(), 4u + 4 + 1 + 50 + 1 + 6 + 1 + 12 + 34);
    const Packet first[] = {
        {0x360001, "\"2.18.0.20220531\""},
        {0x360002, "\"CORVANE-01\""},
        {0x360003, "\"Corvane_RTOS\""},
        {0x360004, "\"2.18.0\""},
        {0x370001, "3.300000e+00"},
        {0x370002, "3.300000e+00"},
        {0x370003, "2.200000e+00"},
        {0x370004, "3.000000e+00"},
        {0x1D0000, "1"},
        {0x1D0001, "00 1"},
    };
    for (std::size_t i = 0; i < std::size(first); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packets[i].type, first[i].type);
        EXPECT_EQ(packets[i].payload, first[i].payload);
    }
    EXPECT_EQ(packets[58].payload, "31 1");  // GPIO line 49
    const Packet later[] = {
        {0x450000, "1"},
        {0x450001, "00 0.000000e+00"},
        {0x450002, "01 1.000000e+00"},
        {0x450003, "00 0.000000e+00"},
        {0x470000, "1"},
        {0x470001, "00 0.000000e+00"},
        {0x3C0001, "00 00000000"},
        {0x3C0002, "00 FFFFFFFF"},
    };
    const std::size_t at[] = {59, 60, 63, 64, 66, 67, 79, 96};
    for (std::size_t i = 0; i < std::size(later); ++i) {
        SCOPED_TRACE(at[i]);
        EXPECT_EQ(packets[at[i]].type, later[i].type);
        EXPECT_EQ(packets[at[i]].payload, later[i].payload);
    }
    EXPECT_EQ(packets.back().payload, "10 FFFFFFFF");
    EXPECT_TRUE(WriterPass().empty());
}

TEST_F(VtWin32Value, PinCommandComesBackAsThePortWord) {
    WriterPass();
    Command(VT_WIN32_COMMAND_PIN_VALUE, "03 05 0");
    const std::vector<Packet> packets = WriterPass();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, VT_WIN32_ID_PORT_VALUES);
    EXPECT_EQ(packets[0].payload, "03 FFFFFFDF");  // record 135 starts at all ones
    EXPECT_FALSE(VT_WIN32_PORT_GetPinValue(3, 5));
}

TEST_F(VtWin32Value, AdcCommandIsEchoedInTheCFormUnderADecimalCommaLocale) {
    WriterPass();
    if (!vt2ui_test::SelectDecimalCommaLocale(plat::MakeUniqueTempFolder("vt2ui-locales_"))) {
        GTEST_SKIP() << "no German locale can be built here";
    }
    Command(VT_WIN32_COMMAND_ADC_VALUE, "01 2.5");
    Command(VT_WIN32_COMMAND_ADC_VALUE, "07 2.5");  // no channel 7: ignored
    const std::vector<Packet> packets = WriterPass();
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, VT_WIN32_ID_ADC_VALUE);
    EXPECT_EQ(packets[0].payload, "01 2.500000e+00");
    EXPECT_EQ(VT_WIN32_ADC_GetChannelValue(1), 2.5);
}

TEST_F(VtWin32Value, CommandsChangeTheirValuesAndEchoOnlyWhatTheFirmwareMarks) {
    WriterPass();
    struct Case {
        const char* name;
        std::uint32_t type;
        const char* payload;
        std::vector<Packet> echo;
    };
    const Case cases[] = {
        // Vcc is not marked changed: the front end set it, it is not sent back.
        {"supply voltage", VT_WIN32_COMMAND_VCC, "2.19", {}},
        // Line 2 (port 3 pin 13) is an input: its level is set unmarked, its pin marked.
        {"input line", VT_WIN32_COMMAND_GPIO_LEVEL, "02 0", {{0x3C0002, "03 FFFFDFFF"}}},
        // Line 13 (port 4 pin 7) is an output: the command is ignored.
        {"output line", VT_WIN32_COMMAND_GPIO_LEVEL, "0D 0", {}},
        // A port word: output lines of the port follow their pins (line 12 is 4.8).
        {"port word",
         VT_WIN32_COMMAND_PORT_VALUES,
         "04 FFFFFEFF",
         {{0x1D0001, "0C 0"}, {0x3C0002, "04 FFFFFEFF"}}},
        {"port 17 does not exist", VT_WIN32_COMMAND_PORT_VALUES, "11 00000000", {}},
        {"pin 32 does not exist", VT_WIN32_COMMAND_PIN_VALUE, "03 20 0", {}},
        {"payload missing a field", VT_WIN32_COMMAND_PIN_VALUE, "03 05", {}},
        {"unknown command", 0x123456, "03 05 0", {}},
        {"the same ADC value again", VT_WIN32_COMMAND_ADC_VALUE, "00 0.0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Command(c.type, c.payload);
        const std::vector<Packet> packets = WriterPass();
        ASSERT_EQ(packets.size(), c.echo.size());
        for (std::size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].type, c.echo[i].type);
            EXPECT_EQ(packets[i].payload, c.echo[i].payload);
        }
    }
    EXPECT_DOUBLE_EQ(VT_WIN32_POWER_GetVccValue(), 2.19);
    EXPECT_FALSE(VT_WIN32_PORT_GetPinValue(3, 13));
    EXPECT_TRUE(VT_WIN32_PORT_GetPinValue(4, 7));
}

TEST_F(VtWin32Value, ResendAllAndResetCommands) {
    WriterPass();
    Command(VT_WIN32_COMMAND_RESEND_ALL, "");
    EXPECT_EQ(WriterPass().size(), 113u);
    Command(VT_WIN32_COMMAND_RESET, "");
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 2);
}

TEST_F(VtWin32Value, FailingSendLeavesTheRestMarkedForTheNextPass) {
    FakeStream& stream = FakeStream::Instance();
    stream.FailSendsFrom(5);  // two packets of header and payload go out, the third fails
    EXPECT_EQ(VT_WIN32_SendChangedValues_i(), VT_WIN32_VT2UI_RESULT_NOT_CONNECTED);
    EXPECT_EQ(SplitPackets(stream.Sent()).size(), 2u);
    stream.FailSendsFrom(0);
    const std::vector<Packet> rest = WriterPass();
    ASSERT_EQ(rest.size(), 111u);
    EXPECT_EQ(rest[0].type, 0x360003u);
}

TEST_F(VtWin32Value, DeviceSettersMarkOnlyRealChanges) {
    WriterPass();
    VT_WIN32_ADC_SetChannelValue(0, 3e-323);  // six units in the last place from 0.0
    VT_WIN32_PWM_SetChannelDutycycle(2, 2500);
    VT_WIN32_PWM_SetChannelDutycycle(2, 2500);
    VT_WIN32_PWM_SetChannelDutycycle(9, 1);
    VT_WIN32_PORT_SetPinDirection(1, 0, true);
    VT_WIN32_PORT_SetPinValue(4, 7, false);  // the heartbeat pin, GPIO line 13
    const std::vector<Packet> packets = WriterPass();
    const Packet expected[] = {
        {0x1D0001, "0D 0"},
        {0x470003, "02 2.500000e+03"},
        {0x3C0001, "01 00000001"},
        {0x3C0002, "04 FFFFFF7F"},
    };
    ASSERT_EQ(packets.size(), std::size(expected));
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].type, expected[i].type);
        EXPECT_EQ(packets[i].payload, expected[i].payload);
    }
    EXPECT_TRUE(VT_WIN32_PORT_GetPinDirection_i(1, 0));
}

TEST_F(VtWin32Value, SupplyBelowThresholdHoldsTheInstrumentInReset) {
    VT_WIN32_POWER_SetResetFlag_i(true);
    EXPECT_FALSE(VT_WIN32_SYSTEM_IsReadyButInReset());  // 3.3 V: cleared
    EXPECT_FALSE(VT_WIN32_POWER_GetResetFlag_i());
    Command(VT_WIN32_COMMAND_VCC, "2.19");
    EXPECT_FALSE(VT_WIN32_SYSTEM_IsReadyButInReset());  // flag not set yet
    VT_WIN32_POWER_SetResetFlag_i(true);
    EXPECT_TRUE(VT_WIN32_SYSTEM_IsReadyButInReset());
    Command(VT_WIN32_COMMAND_VCC, "2.2");
    EXPECT_FALSE(VT_WIN32_SYSTEM_IsReadyButInReset());
    EXPECT_FALSE(VT_WIN32_POWER_GetResetFlag_i());
}

TEST_F(VtWin32Value, WaitForSupplyEndsWhenTheFrontEndRaisesIt) {
    Command(VT_WIN32_COMMAND_VCC, "1.0");
    VT_WIN32_POWER_SetResetFlag_i(true);
    std::thread front_end([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Command(VT_WIN32_COMMAND_VCC, "3.3");
    });
    const auto start = std::chrono::steady_clock::now();
    VT_WIN32_POWER_WaitForSupply_i(10);
    front_end.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(VT_WIN32_POWER_GetResetFlag_i());
}

TEST_F(VtWin32Value, MisuseOfTheTableEndsTheProcessWithMinusFive) {
    // -5 arrives as 251.
    EXPECT_EXIT(VT_WIN32_GetValuePtr(136), ::testing::ExitedWithCode(251), "");
    EXPECT_EXIT(VT_WIN32_GetValueChildElementPtr(VT_WIN32_GetValuePtr(VT_WIN32_RECORD_VCC), 0),
                ::testing::ExitedWithCode(251), "");
    EXPECT_EXIT(VT_WIN32_GetValueChildElementPtr(VT_WIN32_GetValuePtr(35), 50),
                ::testing::ExitedWithCode(251), "");
    EXPECT_EQ(VT_WIN32_GetValueChildElementPtr(VT_WIN32_GetValuePtr(35), 49)->id, 0x1D0001u);
}

// The value lock is taken by tasks and by threads outside the kernel (the link's threads, the front
// end). A task that asks for it while such a thread holds it waits for it without keeping the run
// token: the tick goes on while it waits, and the task holds the lock once the thread lets it go.
TEST_F(VtWin32Value, ATaskWaitsForTheLockAnotherThreadHoldsWhileTheTickGoesOn) {
    using namespace std::chrono_literals;
    static std::atomic<bool> asking{false};
    static std::atomic<bool> holding{false};
    static RtosTaskControlBlock task;
    asking = false;
    holding = false;
    kernel_test::KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateTask(
        &task, "Locker", 10,
        [](void*) {
            RTOS_OSAL_WIN32_Delay(1);
            asking = true;
            VT_WIN32_LockValues();
            holding = true;
            VT_WIN32_ReleaseValues();
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    VT_WIN32_LockValues();  // this thread is outside the kernel
    {
        kernel_test::BackgroundTicker ticker;
        ASSERT_TRUE(kernel_test::WaitFor(asking, test_support::Scaled(5000ms)));
        EXPECT_TRUE(kernel_test::BackgroundTicker::Advances(20, test_support::Scaled(5000ms)))
            << "the tick stopped while the task waited for the lock";
        EXPECT_FALSE(holding.load()) << "the task took the lock this thread holds";
        VT_WIN32_ReleaseValues();
        EXPECT_TRUE(kernel_test::WaitFor(holding, test_support::Scaled(5000ms)))
            << "the task never got the lock";
    }
    kernel.Stop();
}

TEST(VtWin32ValueDown, ReadsGiveTheirDefaultsWhileTheModuleIsDown) {
    EXPECT_FALSE(VT_WIN32_IsReady());
    EXPECT_EQ(VT_WIN32_POWER_GetVccValue(), 0.0);
    EXPECT_EQ(VT_WIN32_ADC_GetChannelValue(0), 0.0);
    EXPECT_TRUE(VT_WIN32_PORT_GetPinValue(0, 0));
    EXPECT_FALSE(VT_WIN32_POWER_IsSupplyGood_i());
    VT_WIN32_PORT_SetPinValue(0, 0, false);  // ignored, no crash
}

TEST(VtWin32ValueEndpoint, LinkEndpointFromTheCommandLine) {
    struct Case {
        const char* address;
        bool has_port;
        std::uint16_t port;
        std::size_t instance;
        const char* expected_address;
        std::uint16_t expected_port;
        bool loopback;
    };
    const Case cases[] = {
        {nullptr, false, 0, 0, "127.0.0.1", 44000, true},
        {nullptr, false, 0, 3, "127.0.0.1", 44003, true},
        {"127.1.2.3", true, 26001, 3, "127.1.2.3", 26001, true},
        {"192.168.1.5", false, 0, 0, "192.168.1.5", 44000, false},
        {"0.0.0.0", true, 26002, 0, "0.0.0.0", 26002, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected_address);
        const vantor::Vt2UiEndpoint endpoint =
            vantor::ChooseVt2UiEndpoint(c.address, c.has_port, c.port, c.instance);
        EXPECT_STREQ(endpoint.address, c.expected_address);
        EXPECT_EQ(endpoint.port, c.expected_port);
        EXPECT_EQ(endpoint.loopback, c.loopback);
    }
    for (const char* text :
         {"127.0.0", "127.0.0.1x", "127.0.0.256", "1270.0.0.1", "", "localhost"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(vantor::IsLoopbackAddress(text));
    }
}

// The reader and writer threads on the fake stream: the dump goes out on its own, a command sent
// meanwhile comes back, and finalisation stops both threads.
TEST(VtWin32ValueThreads, WriterAndReaderThreadsServeTheLink) {
    FakeStream& stream = FakeStream::Instance();
    stream.Reset();
    VT_WIN32_UseLinkTransport_i(&FakeStream::Transport(), 1, true);
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(kValuesOnly, 1);
    VT_WIN32_SYSTEM_InitializeModule();
    ASSERT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
    stream.Feed(PacketBytes(VT_WIN32_COMMAND_PIN_VALUE, "03 05 0"));
    bool echoed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!echoed && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const Packet& packet : SplitPackets(stream.Sent(), StreamEnd::kMayBeCut)) {
            echoed = echoed ||
                     (packet.type == VT_WIN32_ID_PORT_VALUES && packet.payload == "03 FFFFFFDF");
        }
    }
    VT_WIN32_SYSTEM_FinalizeEnvironment();
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
    VT_WIN32_UseLinkTransport_i(nullptr, 0, true);
    EXPECT_TRUE(echoed);
    const std::vector<Packet> packets = SplitPackets(stream.Sent());
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets[0].type, VT_WIN32_ID_BUILD_TEXT);
}

// The fake stream with events, as the auto socket reports them from its own thread.
void (*g_link_events)(std::uint32_t, std::uint32_t) = nullptr;

const vantor::Vt2UiTransport& EventedTransport() {
    static const vantor::Vt2UiTransport transport = [] {
        vantor::Vt2UiTransport t = FakeStream::Transport();
        t.install_events = [](std::uint32_t, void (*callback)(std::uint32_t, std::uint32_t)) {
            g_link_events = callback;
            return true;
        };
        return t;
    }();
    return transport;
}

// Waits up to 5 s for condition, looking every 5 ms.
template <typename Condition>
bool WithinFiveSeconds(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool SentHas(std::uint32_t type, const std::string& payload) {
    for (const Packet& packet : SplitPackets(FakeStream::Instance().Sent(), StreamEnd::kMayBeCut)) {
        if (packet.type == type && packet.payload == payload) {
            return true;
        }
    }
    return false;
}

// On a stream that reports its events the link's threads sleep until there is work: no wake-up
// while nothing changes (counted, not timed), one writer pass per change, one reader pass per
// data event, and a change made while the link is down goes out on the connect.
TEST(VtWin32ValueThreads, LinkThreadsWakeOnlyForWork) {
    FakeStream& stream = FakeStream::Instance();
    stream.Reset();
    g_link_events = nullptr;
    VT_WIN32_UseLinkTransport_i(&EventedTransport(), 1, true);
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(kValuesOnly, 1);
    VT_WIN32_SYSTEM_InitializeModule();
    ASSERT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
    ASSERT_NE(g_link_events, nullptr) << "the link did not ask for the stream's events";
    // The start-up dump ends with the last port's pin values.
    EXPECT_TRUE(WithinFiveSeconds([] { return SentHas(VT_WIN32_ID_PORT_VALUES, "10 FFFFFFFF"); }));

    std::uint32_t writes = VT_WIN32_GetLinkWakeups_i(true);
    std::uint32_t reads = VT_WIN32_GetLinkWakeups_i(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // about 6 periods
    EXPECT_EQ(VT_WIN32_GetLinkWakeups_i(true), writes) << "writer woke with nothing changed";
    EXPECT_EQ(VT_WIN32_GetLinkWakeups_i(false), reads) << "reader woke with nothing to read";

    VT_WIN32_PWM_SetChannelDutycycle(2, 1234);
    EXPECT_TRUE(
        WithinFiveSeconds([] { return SentHas(VT_WIN32_ID_PWM_DUTY_CYCLE, "02 1.234000e+03"); }));
    EXPECT_EQ(VT_WIN32_GetLinkWakeups_i(true), writes + 1);

    // Waiting bytes are read when the stream reports them.
    stream.Feed(PacketBytes(VT_WIN32_COMMAND_PIN_VALUE, "03 05 0"));
    g_link_events(1, vantor::kStreamEventDataWaiting);
    EXPECT_TRUE(WithinFiveSeconds([] { return SentHas(VT_WIN32_ID_PORT_VALUES, "03 FFFFFFDF"); }));
    EXPECT_EQ(VT_WIN32_GetLinkWakeups_i(false), reads + 1);

    // Link down, as reported: the changes wait for the connect without waking the writer.
    stream.SetConnected(false);
    g_link_events(1, vantor::kStreamEventDisconnected);
    writes = VT_WIN32_GetLinkWakeups_i(true);
    VT_WIN32_PWM_SetChannelDutycycle(3, 77);
    VT_WIN32_PWM_SetChannelDutycycle(3, 78);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(VT_WIN32_GetLinkWakeups_i(true), writes) << "writer woke for a link that is down";
    EXPECT_FALSE(SentHas(VT_WIN32_ID_PWM_DUTY_CYCLE, "03 7.800000e+01"));
    stream.SetConnected(true);
    g_link_events(1, vantor::kStreamEventConnected);
    EXPECT_TRUE(
        WithinFiveSeconds([] { return SentHas(VT_WIN32_ID_PWM_DUTY_CYCLE, "03 7.800000e+01"); }));

    // Down without a report: the writer finds out at its next look and then sleeps.
    stream.SetConnected(false);
    writes = VT_WIN32_GetLinkWakeups_i(true);
    VT_WIN32_PWM_SetChannelDutycycle(3, 79);
    EXPECT_TRUE(WithinFiveSeconds([&] { return VT_WIN32_GetLinkWakeups_i(true) == writes + 1; }));
    VT_WIN32_PWM_SetChannelDutycycle(3, 80);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(VT_WIN32_GetLinkWakeups_i(true), writes + 1);
    stream.SetConnected(true);
    g_link_events(1, vantor::kStreamEventConnected);
    EXPECT_TRUE(
        WithinFiveSeconds([] { return SentHas(VT_WIN32_ID_PWM_DUTY_CYCLE, "03 8.000000e+01"); }));

    VT_WIN32_SYSTEM_FinalizeEnvironment();  // the three threads end
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
    VT_WIN32_UseLinkTransport_i(nullptr, 0, true);
}

}  // namespace
