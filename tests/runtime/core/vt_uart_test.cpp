// The UART driver over the desktop port's serial devices: settings, the TCP serial device it
// opens, traffic through the pump in both directions, and the device channels on top of it. Each
// test that opens a port uses an instance number of its own, so no two tests share a TCP port.
#include "vt_uart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../../support/port_lease.h"
#include "../desktop/socket_test_support.h"
#include "vt_device.h"
#include "vt_timer.h"
#include "vt_win32_interrupt.h"
#include "vt_win32_main.h"
#include "vt_win32_section.h"
#include "vt_win32_serdev.h"
#include "vt_win32_socket.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"
#include "vt_win32_uart.h"

namespace {

using socket_test::Eventually;
using socket_test::RawSocket;

constexpr std::uint8_t kPort = 1;  // "UART1": TCP port 55700 + instance

constexpr vantor::EnvironmentModule kModules[] = {
    {.name = "interrupts",
     .initialize = [] { return VT_WIN32_INTERRUPT_InitializeModule(), true; },
     .finalize = VT_WIN32_INTERRUPT_FinalizeModule,
     .decides_result = false},
    {.name = "serial port slots",
     .initialize = [] { return VT_WIN32_UART_InitializeModule() == VT_WIN32_UART_OK; },
     .finalize = VT_WIN32_UART_FinalizeModule,
     .decides_result = false},
    socket_test::kSocketModule,
    {.name = "serial devices",
     .initialize = [] { return VT_WIN32_SERDEV_InitializeModule(), true; },
     .finalize = VT_WIN32_SERDEV_FinalizeModule,
     .decides_result = false},
};

class VtUart : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        VT_WIN32_SYSTEM_InitializeModule();
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(kModules, std::size(kModules));
        ASSERT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
        VT_WIN32_SYSTEM_EnableInterruptHandling();
        VT_TIMER_ResetForTest_i();
        VT_UART_ResetForTest_i();
        VT_UART_Initialize();
    }
    std::vector<test_support::PortLease> leases_;

    void TearDown() override {
        VT_WIN32_SYSTEM_DisableInterruptHandling();
        VT_WIN32_SYSTEM_FinalizeEnvironment();
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
        VT_UART_ResetForTest_i();
        VT_WIN32_MAIN_SetInstance_i(0, 2);
    }

    // Opens UART1 with the default settings in instance and connects a plain TCP peer to it.
    // The port is leased until the test ends (another run of the suite on this machine uses it).
    RawSocket OpenWithPeer(std::size_t instance) {
        leases_.emplace_back(static_cast<std::uint16_t>(55700 + instance));
        VT_WIN32_MAIN_SetInstance_i(instance, 2);
        EXPECT_EQ(VT_UART_SetParam(kPort, &VT_UART_DEFAULT_SETTINGS), VT_UART_OK);
        RawSocket peer = socket_test::Connect(static_cast<std::uint16_t>(55700 + instance));
        EXPECT_TRUE(peer.IsOpen());
        EXPECT_TRUE(Eventually([] { return VT_UART_GetState(kPort) == 3; }));
        return peer;
    }
    // One tick and the task-level timer service, excluding interrupt handlers meanwhile.
    static void RunTimerService() {
        vantor::GlobalCriticalSection lock;
        VT_TIMER_Ticker();
        VT_TIMER_ExecuteCallbackOnTimeout();
    }
    static std::vector<std::uint8_t> Bytes(const std::string& text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
};

struct SettingsCase {
    VtUartLineSettings settings;
    std::uint32_t result;
};

// Codes and their order as documented: baud, data bits, parity, stop bits, flow control.
constexpr SettingsCase kInvalidSettings[] = {
    {{.baud_code = 11, .data_bits_code = 1, .parity = 0, .stop_bits_code = 0, .flow_control = 0},
     VT_UART_ERROR_BAUD},
    {{.baud_code = 6, .data_bits_code = 2, .parity = 0, .stop_bits_code = 0, .flow_control = 0},
     VT_UART_ERROR_DATA_BITS},
    {{.baud_code = 6, .data_bits_code = 1, .parity = 5, .stop_bits_code = 0, .flow_control = 0},
     VT_UART_ERROR_PARITY},
    {{.baud_code = 6, .data_bits_code = 1, .parity = 0, .stop_bits_code = 2, .flow_control = 0},
     VT_UART_ERROR_STOP_BITS},
    {{.baud_code = 6, .data_bits_code = 1, .parity = 0, .stop_bits_code = 0, .flow_control = 3},
     VT_UART_ERROR_FLOW},
    {{.baud_code = 11, .data_bits_code = 2, .parity = 5, .stop_bits_code = 2, .flow_control = 3},
     VT_UART_ERROR_BAUD},
    {{.baud_code = 0, .data_bits_code = 2, .parity = 5, .stop_bits_code = 2, .flow_control = 3},
     VT_UART_ERROR_DATA_BITS},
    {{.baud_code = 10, .data_bits_code = 0, .parity = 5, .stop_bits_code = 2, .flow_control = 3},
     VT_UART_ERROR_PARITY},
    {{.baud_code = 10, .data_bits_code = 0, .parity = 4, .stop_bits_code = 2, .flow_control = 3},
     VT_UART_ERROR_STOP_BITS},
};

TEST_F(VtUart, InvalidSettingsAreRefusedInOrderAndOnlyStored) {
    for (const SettingsCase& c : kInvalidSettings) {
        SCOPED_TRACE(::testing::Message()
                     << c.settings.baud_code << "," << c.settings.data_bits_code << ","
                     << c.settings.parity << "," << c.settings.stop_bits_code << ","
                     << c.settings.flow_control);
        EXPECT_EQ(VT_UART_SetParam(kPort, &c.settings), c.result);
        const VtUartLineSettings stored = VT_UART_GetParam(kPort);
        EXPECT_EQ(stored.baud_code, c.settings.baud_code);
        EXPECT_EQ(stored.flow_control, c.settings.flow_control);
        EXPECT_FALSE(VT_UART_IsOpen_i(kPort));
        EXPECT_EQ(VT_UART_GetSerialDevice_i(kPort), 0u);
    }
    EXPECT_EQ(VT_UART_SetTransmissionCombined(kPort, 6, 10, 0), VT_UART_ERROR_DEVICE);
    EXPECT_EQ(VT_UART_SetTransmissionCombined(kPort, 11, 3, 0), VT_UART_ERROR_BAUD);
    EXPECT_EQ(VT_UART_SetTransmission(kPort, 6, 1, 0, 0, 3), VT_UART_ERROR_FLOW);
    EXPECT_EQ(VT_UART_SetParam(3, &VT_UART_DEFAULT_SETTINGS), VT_UART_ERROR_PORT);
    EXPECT_EQ(VT_UART_GetState(kPort), 1u);
    VtDeviceInfo info{};
    VT_UART_GetInfo(kPort, &info);
    EXPECT_EQ(info.value1, 1u);
    EXPECT_EQ(info.value2, 1u);
    EXPECT_STREQ(info.name, "UART1");
}

TEST_F(VtUart, SettingsCreateATcpSerialDeviceThatListensForItsPeer) {
    leases_.emplace_back(static_cast<std::uint16_t>(55702));
    VT_WIN32_MAIN_SetInstance_i(2, 2);
    const VtUartLineSettings settings = {
        .baud_code = 6, .data_bits_code = 1, .parity = 0, .stop_bits_code = 0, .flow_control = 0};
    ASSERT_EQ(VT_UART_SetParam(kPort, &settings), VT_UART_OK);
    EXPECT_TRUE(VT_UART_IsOpen_i(kPort));
    EXPECT_NE(VT_UART_GetSerialDevice_i(kPort), 0u);
    // The only auto socket of this environment is the device's.
    VtAutoSocketInfo info{};
    ASSERT_TRUE(VT_WIN32_SOCKET_AUTO_GetInfo_i(1, &info));
    EXPECT_STREQ(info.name, "UART1");
    EXPECT_STREQ(info.address, "127.0.0.1");
    EXPECT_EQ(info.port, 55702);
    EXPECT_EQ(info.state, VtAutoSocketState::kListening);
    EXPECT_EQ(VT_UART_GetState(kPort), 1u);

    RawSocket peer = socket_test::Connect(55702);
    ASSERT_TRUE(peer.IsOpen());
    EXPECT_TRUE(Eventually([] { return VT_UART_GetState(kPort) == 3; }));
    // Applying settings again sets up the same serial device again.
    const std::uint32_t device = VT_UART_GetSerialDevice_i(kPort);
    ASSERT_EQ(VT_UART_SetTransmissionCombined(kPort, 10, 3, 0), VT_UART_OK);
    EXPECT_EQ(VT_UART_GetSerialDevice_i(kPort), device);
    EXPECT_EQ(VT_UART_GetParam(kPort).baud_code, 10u);
    // A COM number cannot change under an open port.
    EXPECT_EQ(VT_UART_SetPortId(kPort, 9), VT_UART_ERROR_OPEN);
    EXPECT_EQ(VT_UART_LogicalToPhysicalDevice(kPort), 2);
    EXPECT_EQ(VT_UART_SetPortId(0, 9), VT_UART_OK);
    EXPECT_EQ(VT_UART_LogicalToPhysicalDevice(0), 9);
    EXPECT_EQ(VT_UART_SetPortId(3, 9), VT_UART_ERROR_PORT);
}

TEST_F(VtUart, BytesFlowBothWaysWithoutLoss) {
    RawSocket peer = OpenWithPeer(5);
    VT_UART_SendString(kPort, "ping");
    const std::uint8_t tail[] = {0, 0xFF};
    VT_UART_SendBuffer(kPort, tail, 2);
    EXPECT_EQ(VT_UART_GetUsedSendBufferSize(kPort), 6u);
    EXPECT_FALSE(VT_UART_IsTxDone(kPort));
    VT_UART_RunPump_i();
    EXPECT_EQ(socket_test::ReceiveExactly(peer, 6), Bytes(std::string("ping\0\xFF", 6)));
    EXPECT_TRUE(Eventually([] { return VT_UART_IsTxDone(kPort); }));

    // 400 bytes at once: the receive queue takes 312, the rest waits on the socket.
    std::vector<std::uint8_t> burst(400);
    for (std::size_t i = 0; i < burst.size(); ++i) {
        burst[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    ASSERT_TRUE(socket_test::SendAll(peer, burst));
    ASSERT_TRUE(Eventually([] { return VT_UART_GetRxDataAvailable(kPort) == 312; }));
    std::vector<std::uint8_t> received(400);
    EXPECT_EQ(VT_UART_ReceiveBuffer(kPort, received.data(), 300), 300u);
    received[300] = VT_UART_ReceiveChar(kPort);
    std::uint32_t taken = 301;
    EXPECT_TRUE(Eventually([&] {
        taken += VT_UART_ReceiveBuffer(kPort, received.data() + taken, 400 - taken);
        if (taken < 400) {
            VT_UART_RunPump_i();
        }
        return taken == 400;
    }));
    EXPECT_EQ(received, burst);
    EXPECT_EQ(VT_UART_GetErrorCount(kPort), (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(VT_UART_ReceiveChar(kPort), 0);
}

TEST_F(VtUart, DeviceChannelSendsOnlyWhatFitsTheSendQueue) {
    VT_DEVICE_ResetForTest_i();
    RawSocket peer = OpenWithPeer(6);
    std::uint8_t channel = 0xFF;
    ASSERT_EQ(VT_DEVICE_ConnectChannel(&channel, 1, 0, VT_UART_GetDeviceDriver(), kPort, nullptr,
                                       VT_DEVICE_EOL_CR_LF, VT_DEVICE_EOL_CR_LF),
              VT_DEVICE_OK);
    EXPECT_TRUE(VT_DEVICE_IsPhysicalDriverConnected(channel));
    std::vector<std::uint8_t> bytes(400, 'x');
    EXPECT_EQ(VT_DEVICE_Send(channel, bytes.data(), 400), VT_DEVICE_ERROR_TOO_LARGE);
    ASSERT_EQ(VT_DEVICE_Send(channel, bytes.data(), 20), VT_DEVICE_OK);
    EXPECT_EQ(VT_DEVICE_Send(channel, bytes.data(), 300), VT_DEVICE_ERROR_NO_SPACE);
    EXPECT_EQ(VT_DEVICE_GetUsedSendBufferSpace(channel), 20);
    // Nothing went out meanwhile: only the library task's step sends.
    EXPECT_EQ(VT_UART_GetUsedSendBufferSize(kPort), 20u);
}

// The interrupt runs every 43 ms, but a loaded machine may hold its thread back far longer: the
// test waits for the hand-over itself, not for a time. Before a port opens it rests.
TEST_F(VtUart, InterruptRestsUntilAPortOpensThenHandsThePumpToTheLibraryTask) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * VT_UART_PUMP_PERIOD_MS));
    EXPECT_FALSE(VT_UART_PumpStepDue_i());
    RawSocket peer = OpenWithPeer(7);
    VT_UART_SendString(kPort, "tick");
    // "VT_UART_Any" hands the step over but sends nothing itself.
    ASSERT_TRUE(Eventually([] { return VT_UART_PumpStepDue_i(); }));
    EXPECT_EQ(VT_UART_GetUsedSendBufferSize(kPort), 4u);
    // The library task's timer service runs the step once a tick has passed. This thread stands in
    // for the library task, which never runs beside an interrupt handler.
    RunTimerService();
    EXPECT_EQ(socket_test::ReceiveExactly(peer, 4), Bytes("tick"));
    // A later interrupt hands over the next step.
    VT_UART_SendString(kPort, "tock");
    ASSERT_TRUE(Eventually([] { return VT_UART_PumpStepDue_i(); }));
    EXPECT_EQ(VT_UART_GetUsedSendBufferSize(kPort), 4u);
    RunTimerService();
    EXPECT_EQ(socket_test::ReceiveExactly(peer, 4), Bytes("tock"));
}

TEST_F(VtUart, LostPeerEmptiesBothQueuesAndFlushStopsWaiting) {
    RawSocket peer = OpenWithPeer(8);
    VT_UART_SendString(kPort, "abc");
    ASSERT_TRUE(socket_test::SendAll(peer, Bytes("xyz")));
    ASSERT_TRUE(Eventually([] { return VT_UART_GetRxDataAvailable(kPort) == 3; }));
    peer.Close();
    EXPECT_TRUE(Eventually([] {
        return VT_UART_GetUsedSendBufferSize(kPort) == 0 && VT_UART_GetRxDataAvailable(kPort) == 0;
    }));
    // The socket listens again; with bytes queued and no peer, command 3 gives up waiting.
    VT_UART_SendString(kPort, "late");
    EXPECT_EQ(VT_UART_Command(kPort, VT_IDEVDRV_COMMAND_FLUSH), VT_IDEVDRV_COMMAND_DONE);
    EXPECT_EQ(VT_UART_Command(kPort, VT_IDEVDRV_COMMAND_CLEAR), VT_IDEVDRV_COMMAND_DONE);
    EXPECT_EQ(VT_UART_GetUsedSendBufferSize(kPort), 0u);
}

TEST_F(VtUart, SenderWaitingForRoomDrivesTheTransmitPump) {
    RawSocket peer = OpenWithPeer(9);
    std::vector<std::uint8_t> many(1000);
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i] = static_cast<std::uint8_t>(i);
    }
    // More than the queue holds: the send returns once the rest fits, with no pump step run.
    VT_UART_SendBuffer(kPort, many.data(), static_cast<std::uint32_t>(many.size()));
    VT_UART_RunPump_i();
    EXPECT_EQ(socket_test::ReceiveExactly(peer, many.size()), many);
}

TEST(VtUartDriver, TableHoldsTheUartOperations) {
    const VtDeviceDriver* driver = VT_UART_GetDeviceDriver();
    EXPECT_EQ(driver->get_free_send_buffer_size, VT_UART_GetFreeSendBufferSize);
    EXPECT_EQ(driver->get_used_send_buffer_size, VT_UART_GetUsedSendBufferSize);
    EXPECT_EQ(driver->send_char, VT_UART_SendChar);
    EXPECT_EQ(driver->send_string, VT_UART_SendString);
    EXPECT_EQ(driver->send_buffer, VT_UART_SendBuffer);
    EXPECT_EQ(driver->get_rx_data_available, VT_UART_GetRxDataAvailable);
    EXPECT_EQ(driver->receive_char, VT_UART_ReceiveChar);
    EXPECT_EQ(driver->receive_buffer, VT_UART_ReceiveBuffer);
    EXPECT_EQ(driver->get_state, VT_UART_GetState);
    EXPECT_EQ(driver->command, VT_UART_Command);
    EXPECT_EQ(driver->get_info, VT_UART_GetInfo);
}

struct FrameCase {
    std::uint32_t code;
    std::uint32_t data_bits_code;
    std::uint32_t parity;
    std::uint32_t stop_bits_code;
};

// The frame-format table as documented, row by row.
constexpr FrameCase kFrames[] = {
    {0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 0, 0}, {3, 1, 0, 0}, {4, 0, 1, 1},
    {5, 0, 2, 1}, {6, 0, 0, 1}, {7, 1, 0, 1}, {8, 1, 1, 0}, {9, 1, 2, 0},
};

TEST(VtUartDriver, FrameFormatAndBaudCodesConvertBothWays) {
    for (const FrameCase& c : kFrames) {
        SCOPED_TRACE(c.code);
        VtUartLineSettings settings{};
        ASSERT_TRUE(VT_UART_ConvertItemsCombinedToStruct(&settings, 7, c.code, 2));
        EXPECT_EQ(settings.baud_code, 7u);
        EXPECT_EQ(settings.data_bits_code, c.data_bits_code);
        EXPECT_EQ(settings.parity, c.parity);
        EXPECT_EQ(settings.stop_bits_code, c.stop_bits_code);
        EXPECT_EQ(settings.flow_control, 2u);
        std::uint32_t baud = 0;
        std::uint32_t code = 99;
        std::uint32_t flow = 0;
        ASSERT_TRUE(VT_UART_ConvertStructToItemsCombined(&baud, &code, &flow, &settings));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(baud, 7u);
        EXPECT_EQ(flow, 2u);
    }
    VtUartLineSettings settings{};
    EXPECT_FALSE(VT_UART_ConvertItemsCombinedToStruct(&settings, 6, 10, 0));
    std::uint32_t baud = 0;
    std::uint32_t code = 0;
    std::uint32_t flow = 0;
    VT_UART_ConvertItemsToStruct(&settings, 6, 0, 3, 0, 0);  // 7 bits, mark parity: no code
    EXPECT_FALSE(VT_UART_ConvertStructToItemsCombined(&baud, &code, &flow, &settings));

    constexpr std::uint32_t kRates[] = {150,  300,   600,   1200,  2400,  4800,
                                        9600, 19200, 38400, 57600, 115200};
    for (std::uint32_t i = 0; i < std::size(kRates); ++i) {
        std::uint32_t value = 0;
        ASSERT_TRUE(VT_UART_ConvertEnumToBaudrate(&value, i));
        EXPECT_EQ(value, kRates[i]);
        ASSERT_TRUE(VT_UART_ConvertBaudrateToEnum(&value, kRates[i]));
        EXPECT_EQ(value, i);
    }
    std::uint32_t value = 5;
    EXPECT_FALSE(VT_UART_ConvertEnumToBaudrate(&value, 11));
    EXPECT_FALSE(VT_UART_ConvertBaudrateToEnum(&value, 9601));
    EXPECT_EQ(value, 5u);
}

}  // namespace
