// Serial devices: the socket back end on real loopback TCP, the COM-port back end on a
// pseudo-terminal standing in for a serial port, a stand-in back end for event mapping and missing
// operations, table misuse. Ports 26120-26129 belong to this suite.
#include "vt_win32_serdev.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../support/port_lease.h"
#include "desktop_test_support.h"
#include "plat_pty.h"
#include "socket_test_support.h"
#include "vt_win32_serdev_private.h"
#include "vt_win32_uart.h"

namespace {

using socket_test::EventLog;
using socket_test::Eventually;
using socket_test::kLoopback;

// Set up in the order listed: the serial port slots and the sockets that COM and socket devices
// run on come before the serial devices themselves.
constexpr vantor::EnvironmentModule kModules[] = {
    {.name = "serial port slots",
     .initialize = [] { return VT_WIN32_UART_InitializeModule() == VT_WIN32_UART_OK; },
     .finalize = VT_WIN32_UART_FinalizeModule,
     .decides_result = false},
    socket_test::kSocketModule,
    {.name = "serial devices",
     .initialize = [] { return VT_WIN32_SERDEV_InitializeModule() == 0; },
     .finalize = VT_WIN32_SERDEV_FinalizeModule,
     .decides_result = false},
};

// A stand-in COM-port back end: handles from 100 on, counts what is done to it, and remembers the
// adapter it was given so a test can raise port events.
struct FakeCom {
    // FakeCom's state is static so that the function pointers in the back-end tables, which cannot
    // capture, can reach it. Port handles start at 100, which the event test relies on.
    static inline std::atomic<std::uint32_t> next_handle{100};
    static inline std::atomic<int> opens{0};
    static inline std::atomic<int> uninstalls{0};
    static inline std::atomic<int> disposes{0};
    static inline std::atomic<bool> open_succeeds{true};
    static inline void (*adapter)(std::uint32_t, std::uint32_t) = nullptr;

    // Called from the fixture's constructor, so every test starts with fresh counts, handle 100,
    // no adapter and opens that succeed.
    static void Reset() {
        next_handle = 100;
        opens = 0;
        uninstalls = 0;
        disposes = 0;
        open_succeeds = true;
        adapter = nullptr;
    }
    // A recreate passes the port's existing handle and gets it back; otherwise the next number is
    // handed out. It never fails.
    static bool Create(std::uint32_t* backend, const char*, const VtAutoSocketSettings*,
                       const VtComSettings*, std::uint32_t existing) {
        *backend = existing != 0 ? existing : next_handle++;
        return true;
    }
    // Keeps the adapter so that a test can raise port events the way the port would.
    static void Install(std::uint32_t, void (*callback)(std::uint32_t, std::uint32_t)) {
        adapter = callback;
    }
    // The port's receive thread reports "opened" as it starts.
    static bool Open(std::uint32_t backend) {
        ++opens;
        if (open_succeeds) {
            // Event 0 is raised before Open returns, so the device must already know this port's
            // handle by the time it calls Open.
            adapter(backend, 0);
        }
        return open_succeeds;
    }
};

// Only a name and the event adapter: with no create_or_recreate, a COM device cannot be made.
constexpr vantor::SerialBackEnd kNoOperations{
    .name = "no operations",
    .event_adapter = vantor::SerdevComEventAdapter,
};

// The device can be made, but every other operation has nothing to call.
constexpr vantor::SerialBackEnd kCreateOnly{
    .name = "create only",
    .event_adapter = vantor::SerdevComEventAdapter,
    .create_or_recreate = FakeCom::Create,
};

// Every operation the tests here need. get_state always reports CONNECTED, so a device on this
// back end shows as connected as soon as it exists.
constexpr vantor::SerialBackEnd kFakeCom{
    .name = "fake COM port",
    .event_adapter = vantor::SerdevComEventAdapter,
    .create_or_recreate = FakeCom::Create,
    .install_event_callback = FakeCom::Install,
    .uninstall_event_callback = [](std::uint32_t) { ++FakeCom::uninstalls; },
    .open = FakeCom::Open,
    .dispose = [](std::uint32_t) { ++FakeCom::disposes; },
    .get_state = [](std::uint32_t) { return VT_WIN32_SERDEV_CONNECTED; },
};

// Each test gets a fresh environment of the three modules and a reset FakeCom.
class VtWin32Serdev : public ::testing::Test {
  protected:
    VtWin32Serdev() { FakeCom::Reset(); }
    // nullptr puts the default COM back end back, so later tests do not run on the one this test
    // set.
    ~VtWin32Serdev() override { VT_WIN32_SERDEV_SetComBackEnd_i(nullptr); }

    // The test's ports, leased machine-wide (another run of the suite would otherwise meet this one
    // on them); declared before the environment, so released after it has closed the sockets.
    std::vector<test_support::PortLease> leases_;
    socket_test::ReadyEnvironment environment_{kModules, std::size(kModules)};

    void Lease(std::uint16_t port) { leases_.emplace_back(port); }
    // Leases the port, creates a socket device on loopback at that port and records its events in
    // EventLog. The first device on a port waits for a peer, and the second connects to it.
    std::uint32_t CreateSocketDevice(const char* name, std::uint16_t port) {
        Lease(port);
        const VtAutoSocketSettings settings{.address = kLoopback, .port = port};
        std::uint32_t handle = 0;
        EXPECT_TRUE(
            VT_WIN32_SERDEV_Create(&handle, VT_WIN32_SERDEV_KIND_SOCKET, name, &settings, nullptr));
        VT_WIN32_SERDEV_InstallEventCallback(handle, EventLog::Record);
        return handle;
    }

    // A COM device on port 7 at 9600 baud with 8 data bits; the result is 0 if the create fails.
    static std::uint32_t CreateComDevice(const char* name) {
        const VtComSettings settings{.com_number = 7, .baud = 9600, .data_bits = 8};
        std::uint32_t handle = 0;
        VT_WIN32_SERDEV_Create(&handle, VT_WIN32_SERDEV_KIND_COM, name, nullptr, &settings);
        return handle;
    }

    // All bytes that BeginRxDataRead hands out, taken in reads of at most maximum bytes until none
    // waits.
    static std::string ReadAll(std::uint32_t handle, std::uint32_t maximum) {
        std::string text;
        while (VT_WIN32_SERDEV_RxDataIsAvailable(handle)) {
            std::uint32_t count = 0;
            const std::uint8_t* bytes = VT_WIN32_SERDEV_BeginRxDataRead(handle, maximum, &count);
            EXPECT_NE(bytes, nullptr);
            EXPECT_LE(count, maximum);
            text.append(reinterpret_cast<const char*>(bytes), count);
            // Each Begin is paired with an End before the next read.
            EXPECT_TRUE(VT_WIN32_SERDEV_EndRxDataRead(handle));
        }
        return text;
    }
};

TEST_F(VtWin32Serdev, SocketDevicesConnectAndPassBytesWithTheirOwnHandlesInEvents) {
    constexpr std::uint16_t kPort = 26120;
    // A plain auto socket first, so that device handles and socket handles differ.
    const VtAutoSocketSettings elsewhere{.address = kLoopback, .port = 26121};
    std::uint32_t other_socket = 0;
    ASSERT_TRUE(VT_WIN32_SOCKET_AUTO_Create(&other_socket, "Other", &elsewhere));
    ASSERT_EQ(other_socket, 1u);

    // The plain socket holds socket handle 1, so the auto sockets of these two devices are 2 and
    // 3.
    const std::uint32_t server = CreateSocketDevice("UART0", kPort);
    EXPECT_EQ(VT_WIN32_SERDEV_GetState(server), VT_WIN32_SERDEV_NOT_CONNECTED);
    const std::uint32_t client = CreateSocketDevice("UART1", kPort);
    // Device handles come from the serial device table and start at 1, whatever the socket handles
    // are.
    EXPECT_EQ(server, 1u);
    EXPECT_EQ(client, 2u);
    // The client is connected when Create returns; the server learns of it later, through the
    // event.
    EXPECT_EQ(VT_WIN32_SERDEV_GetState(client), VT_WIN32_SERDEV_CONNECTED);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SERDEV_EVENT_CONNECTED));
    EXPECT_EQ(VT_WIN32_SERDEV_GetState(server), VT_WIN32_SERDEV_CONNECTED);

    EXPECT_TRUE(VT_WIN32_SERDEV_SendBuffer(client, "abc", 3));
    // The send-finished event has already been counted when SendBuffer returns.
    EXPECT_EQ(EventLog::Instance().Count(client, VT_WIN32_SERDEV_EVENT_SEND_FINISHED), 1);
    EXPECT_FALSE(VT_WIN32_SERDEV_TxIsOngoing(client));
    EXPECT_TRUE(VT_WIN32_SERDEV_WaitWhileTxIsOngoing(client));
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SERDEV_EVENT_DATA_RECEIVED));
    EXPECT_TRUE(VT_WIN32_SERDEV_RxDataIsAvailable(server));
    EXPECT_EQ(ReadAll(server, 2), "abc");  // "ab", then "c"

    // A read with nothing waiting gives the buffer and no bytes.
    std::uint32_t count = 99;
    EXPECT_NE(VT_WIN32_SERDEV_BeginRxDataRead(server, 10, &count), nullptr);
    EXPECT_EQ(count, 0u);

    // The other way round, more than the receive buffer holds: reads stop at 8192 bytes.
    const std::string block(20000, 'z');
    // 20000 bytes are sent at once, and the client reads them in pieces until the whole block has
    // arrived.
    EXPECT_TRUE(VT_WIN32_SERDEV_SendBuffer(server, block.data(), 20000));
    ASSERT_TRUE(Eventually([&] { return VT_WIN32_SERDEV_RxDataIsAvailable(client); }));
    std::string arrived;
    ASSERT_TRUE(Eventually([&] {
        arrived += ReadAll(client, 100000);
        return arrived.size() >= block.size();
    }));
    EXPECT_EQ(arrived, block);
}

TEST_F(VtWin32Serdev, DisposeClosesTheSocketAndFreesTheHandle) {
    constexpr std::uint16_t kPort = 26122;
    const std::uint32_t server = CreateSocketDevice("Server", kPort);
    const std::uint32_t client = CreateSocketDevice("Client", kPort);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SERDEV_EVENT_CONNECTED));

    VT_WIN32_SERDEV_Dispose(client);
    VtAutoSocketInfo info{};
    // With no other socket in this test, the client device's auto socket is socket 2, and Dispose
    // removed it.
    EXPECT_FALSE(VT_WIN32_SOCKET_AUTO_GetInfo_i(2, &info));  // the client's auto socket
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SERDEV_EVENT_DISCONNECTED));
    // The freed device handle 2 goes to the next device, and the server sees a second connect.
    EXPECT_EQ(CreateSocketDevice("Again", kPort), client);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SERDEV_EVENT_CONNECTED, 2));
}

TEST_F(VtWin32Serdev, RecreateKeepsCallbackAndSocketAndAKindChangeDropsTheOldBackEnd) {
    const std::uint32_t device = CreateSocketDevice("Device", 26123);
    Lease(26124);
    const VtAutoSocketSettings moved{.address = kLoopback, .port = 26124};
    std::uint32_t again = 0;
    ASSERT_TRUE(VT_WIN32_SERDEV_CreateOrRecreate(&again, VT_WIN32_SERDEV_KIND_SOCKET, "Device",
                                                 &moved, nullptr, device));
    // Recreating with the same handle keeps the device handle and moves its auto socket to the new
    // port.
    EXPECT_EQ(again, device);
    VtAutoSocketInfo info{};
    ASSERT_TRUE(VT_WIN32_SOCKET_AUTO_GetInfo_i(1, &info));  // the same auto socket, moved
    EXPECT_EQ(info.port, 26124);
    // Alone on the new port, the socket listens.
    EXPECT_EQ(info.state, VtAutoSocketState::kListening);
    // The callback stayed: a peer on the new port is announced.
    socket_test::RawSocket peer = socket_test::Connect(26124);
    ASSERT_TRUE(peer.IsOpen());
    ASSERT_TRUE(EventLog::Instance().WaitFor(device, VT_WIN32_SERDEV_EVENT_CONNECTED));

    VT_WIN32_SERDEV_SetComBackEnd_i(&kFakeCom);
    const VtComSettings com{.com_number = 3};
    // Recreating as a COM device drops the auto socket and takes a port from kFakeCom.
    ASSERT_TRUE(VT_WIN32_SERDEV_CreateOrRecreate(&again, VT_WIN32_SERDEV_KIND_COM, "Device",
                                                 nullptr, &com, device));
    EXPECT_FALSE(VT_WIN32_SOCKET_AUTO_GetInfo_i(1, &info));  // the socket has gone
    // The state now comes from kFakeCom's get_state.
    EXPECT_EQ(VT_WIN32_SERDEV_GetState(device), VT_WIN32_SERDEV_CONNECTED);
}

TEST_F(VtWin32Serdev, KindOrSettingsWithoutBackEndFailAndLeaveTheSlotFree) {
    const VtComSettings com{.com_number = 1};
    const VtAutoSocketSettings socket{.address = kLoopback, .port = 26125};
    std::uint32_t handle = 0;
    // Each kind needs its own settings: socket settings for a socket device and COM settings for a
    // COM device. The other kind's settings are not enough.
    EXPECT_FALSE(VT_WIN32_SERDEV_Create(&handle, VT_WIN32_SERDEV_KIND_SOCKET, "S", nullptr, &com));
    EXPECT_FALSE(VT_WIN32_SERDEV_Create(&handle, VT_WIN32_SERDEV_KIND_COM, "C", &socket, nullptr));
    VT_WIN32_SERDEV_SetComBackEnd_i(&kNoOperations);
    // Both settings are given, but kNoOperations has no create operation, so this fails too.
    EXPECT_FALSE(VT_WIN32_SERDEV_Create(&handle, VT_WIN32_SERDEV_KIND_COM, "C", &socket, &com));
    EXPECT_EQ(handle, 0u);
    // The next device that succeeds gets handle 1, so none of the failed creates kept a slot.
    EXPECT_EQ(CreateSocketDevice("First", 26125), 1u);
}

TEST_F(VtWin32Serdev, ComDeviceOpensItsPortAndPassesBytesOneAtATime) {
    plat::PseudoTerminal peer{plat::PseudoTerminal::Mode::kRaw};  // COM1
    ASSERT_TRUE(peer.IsOpen());
    // The port list's only entry is COM1, so COM5 has no node to open.
    const char* nodes[] = {peer.Path().c_str()};
    VT_WIN32_UART_SetPortList_i(nodes, 1);

    // COM5 does not exist: the open fails, the port is closed again and the slot stays free.
    VtComSettings settings = VT_WIN32_UART_DEFAULT_SETTINGS;
    settings.com_number = 5;
    std::uint32_t handle = 0;
    EXPECT_FALSE(
        VT_WIN32_SERDEV_Create(&handle, VT_WIN32_SERDEV_KIND_COM, "Missing", nullptr, &settings));

    settings.com_number = 1;
    ASSERT_TRUE(
        VT_WIN32_SERDEV_Create(&handle, VT_WIN32_SERDEV_KIND_COM, "Port", nullptr, &settings));
    EXPECT_EQ(handle, 1u);
    VT_WIN32_SERDEV_InstallEventCallback(handle, EventLog::Record);
    EXPECT_TRUE(
        Eventually([&] { return VT_WIN32_SERDEV_GetState(handle) == VT_WIN32_SERDEV_CONNECTED; }));

    EXPECT_TRUE(VT_WIN32_SERDEV_SendBuffer(handle, "hi", 2));
    EXPECT_EQ(peer.Read(2, 3000), "hi");
    ASSERT_TRUE(EventLog::Instance().WaitFor(handle, VT_WIN32_SERDEV_EVENT_SEND_FINISHED));
    EXPECT_TRUE(VT_WIN32_SERDEV_WaitWhileTxIsOngoing(handle));

    ASSERT_TRUE(peer.Write("xyz"));
    std::string arrived;
    EXPECT_TRUE(Eventually([&] {
        if (VT_WIN32_SERDEV_RxDataIsAvailable(handle)) {
            std::uint32_t count = 0;
            const std::uint8_t* bytes = VT_WIN32_SERDEV_BeginRxDataRead(handle, 100, &count);
            EXPECT_EQ(count, 1u);  // a port hands its bytes over one at a time
            arrived.append(reinterpret_cast<const char*>(bytes), count);
            EXPECT_TRUE(VT_WIN32_SERDEV_EndRxDataRead(handle));
        }
        return arrived.size() == 3;
    }));
    EXPECT_EQ(arrived, "xyz");
    // One data-received event per byte.
    EXPECT_EQ(EventLog::Instance().Count(handle, VT_WIN32_SERDEV_EVENT_DATA_RECEIVED), 3);

    // Disposing closes the port, so it opens again for the next device in the same slot.
    VT_WIN32_SERDEV_Dispose(handle);
    std::uint32_t again = 0;
    EXPECT_TRUE(
        VT_WIN32_SERDEV_Create(&again, VT_WIN32_SERDEV_KIND_COM, "Again", nullptr, &settings));
    // The same slot 1 and the same COM1 open again, which shows that Dispose closed the port.
    EXPECT_EQ(again, 1u);
    VT_WIN32_SERDEV_Dispose(again);
    // Empties the port list for later tests.
    VT_WIN32_UART_SetPortList_i(nullptr, 0);
}

TEST_F(VtWin32Serdev, PortThatDoesNotOpenIsReleasedAndTheCreateFails) {
    VT_WIN32_SERDEV_SetComBackEnd_i(&kFakeCom);
    FakeCom::open_succeeds = false;
    // The open fails, so the create gives handle 0; the port's callback is uninstalled and the
    // port disposed, once each.
    EXPECT_EQ(CreateComDevice("Closed"), 0u);
    EXPECT_EQ(FakeCom::opens.load(), 1);
    EXPECT_EQ(FakeCom::uninstalls.load(), 1);
    EXPECT_EQ(FakeCom::disposes.load(), 1);
    FakeCom::open_succeeds = true;
    // The next device gets handle 1, so the failed create left no slot taken.
    EXPECT_EQ(CreateComDevice("Open"), 1u);  // the slot was left free
}

TEST_F(VtWin32Serdev, ComEventsMapToDeviceEventsAndRingAndCarrierAreDropped) {
    // Port events 0-3 (opened, closed, send finished, data received) map to 1-4; 4-6 (ring,
    // carrier on, carrier off) and unknown ones are not passed on.
    constexpr std::uint32_t kExpected[] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    // The mapping function is checked on its own first.
    for (std::uint32_t com_event = 0; com_event < std::size(kExpected); ++com_event) {
        SCOPED_TRACE(com_event);
        EXPECT_EQ(vantor::SerdevEventOfComEvent(com_event), kExpected[com_event]);
    }

    VT_WIN32_SERDEV_SetComBackEnd_i(&kFakeCom);
    const std::uint32_t handle = CreateComDevice("Port");
    ASSERT_EQ(handle, 1u);
    VT_WIN32_SERDEV_InstallEventCallback(handle, EventLog::Record);
    // Setting the port up again opens it, and the port reports "opened" from within the open:
    // the device knows its port's handle by then, so the event arrives.
    const VtComSettings com{.com_number = 4};
    std::uint32_t again = 0;
    ASSERT_TRUE(VT_WIN32_SERDEV_CreateOrRecreate(&again, VT_WIN32_SERDEV_KIND_COM, "Port", nullptr,
                                                 &com, handle));
    // Only the opened event from the reopen, mapped to 1, is logged.
    EXPECT_EQ(EventLog::Instance().Of(handle), std::vector<std::uint32_t>({1}));
    EventLog::Instance().Clear();
    for (std::uint32_t com_event = 0; com_event < std::size(kExpected); ++com_event) {
        // Port 100 belongs to this device; of events 0 to 8, only 1, 2, 3 and 4 reach it.
        FakeCom::adapter(100, com_event);
    }
    FakeCom::adapter(101, 3);  // a port no device uses
    EXPECT_EQ(EventLog::Instance().Of(handle), std::vector<std::uint32_t>({1, 2, 3, 4}));
    VT_WIN32_SERDEV_UninstallEventCallback(handle, EventLog::Record);
    // After the uninstall, the event reaches no callback, so the log keeps its four entries.
    FakeCom::adapter(100, 3);
    EXPECT_EQ(EventLog::Instance().Of(handle).size(), 4u);
}

TEST_F(VtWin32Serdev, MissingBackEndOperationsGiveNotSupported) {
    VT_WIN32_SERDEV_SetComBackEnd_i(&kCreateOnly);
    const std::uint32_t handle = CreateComDevice("Bare");
    ASSERT_EQ(handle, 1u);
    // With only create_or_recreate, sends and reads fail, the queries answer false or not
    // connected, and BeginRxDataRead gives nullptr and a count of 0.
    EXPECT_FALSE(VT_WIN32_SERDEV_SendBuffer(handle, "x", 1));
    EXPECT_FALSE(VT_WIN32_SERDEV_TxIsOngoing(handle));
    EXPECT_FALSE(VT_WIN32_SERDEV_WaitWhileTxIsOngoing(handle));
    EXPECT_FALSE(VT_WIN32_SERDEV_RxDataIsAvailable(handle));
    std::uint32_t count = 99;
    EXPECT_EQ(VT_WIN32_SERDEV_BeginRxDataRead(handle, 10, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(VT_WIN32_SERDEV_EndRxDataRead(handle));
    EXPECT_EQ(VT_WIN32_SERDEV_GetState(handle), VT_WIN32_SERDEV_NOT_CONNECTED);
    // Dispose works even with no dispose operation, and it frees the slot again.
    VT_WIN32_SERDEV_Dispose(handle);
    EXPECT_EQ(CreateComDevice("Again"), 1u);
}

TEST_F(VtWin32Serdev, FinalizeDisposesEveryDevice) {
    constexpr std::uint16_t kPort = 26126;
    CreateSocketDevice("Server", kPort);
    CreateSocketDevice("Client", kPort);
    // FinalizeModule disposes both devices, which removes their auto sockets 1 and 2 and frees the
    // port.
    VT_WIN32_SERDEV_FinalizeModule();
    VtAutoSocketInfo info{};
    EXPECT_FALSE(VT_WIN32_SOCKET_AUTO_GetInfo_i(1, &info));
    EXPECT_FALSE(VT_WIN32_SOCKET_AUTO_GetInfo_i(2, &info));
    EXPECT_TRUE(socket_test::Listen(kPort).IsOpen());  // nobody listens there any more
}

TEST_F(VtWin32Serdev, EmptySlotOrFullTableEndsTheProcess) {
    struct Case {
        const char* name;
        void (*call)(std::uint32_t handle);
    };
    static constexpr Case kCases[] = {
        {"GetState", [](std::uint32_t h) { VT_WIN32_SERDEV_GetState(h); }},
        {"SendBuffer", [](std::uint32_t h) { VT_WIN32_SERDEV_SendBuffer(h, "x", 1); }},
        {"BeginRxDataRead",
         [](std::uint32_t h) { VT_WIN32_SERDEV_BeginRxDataRead(h, 1, nullptr); }},
        {"RxDataIsAvailable", [](std::uint32_t h) { VT_WIN32_SERDEV_RxDataIsAvailable(h); }},
        {"InstallEventCallback",
         [](std::uint32_t h) { VT_WIN32_SERDEV_InstallEventCallback(h, nullptr); }},
        {"Dispose", [](std::uint32_t h) { VT_WIN32_SERDEV_Dispose(h); }},
        {"Recreate",
         [](std::uint32_t h) {
             const VtComSettings com{.com_number = 1};
             std::uint32_t out = 0;
             VT_WIN32_SERDEV_CreateOrRecreate(&out, VT_WIN32_SERDEV_KIND_COM, "X", nullptr, &com,
                                              h);
         }},
    };
    for (const Case& test : kCases) {
        // Handle 0, handle 9, for which no device was made, and VT_WIN32_SERDEV_SLOTS + 1 all end
        // the child with 252.
        for (std::uint32_t handle : {0u, 9u, VT_WIN32_SERDEV_SLOTS + 1}) {
            if (handle == 0 && std::string(test.name) == "Recreate") {
                continue;  // handle 0 asks for a new device
            }
            SCOPED_TRACE(std::string(test.name) + " on handle " + std::to_string(handle));
            // ChildConsole collects what the child prints once Redirect has been called inside it.
            desktop_test::ChildConsole console;
            EXPECT_EXIT(
                {
                    console.Redirect();
                    test.call(handle);
                },
                ::testing::ExitedWithCode(252), "");
        }
    }

    desktop_test::ChildConsole console;
    EXPECT_EXIT(
        {
            console.Redirect();
            VT_WIN32_SERDEV_SetComBackEnd_i(&kCreateOnly);
            for (std::uint32_t i = 0; i < VT_WIN32_SERDEV_SLOTS; ++i) {
                // Exit code 3 differs from 252, so a handle handed out of order makes the
                // expectation fail instead of pass.
                if (CreateComDevice("Many") != i + 1) {
                    std::_Exit(3);  // slots are taken from 1 upward
                }
            }
            CreateComDevice("OneTooMany");
        },
        ::testing::ExitedWithCode(252), "");
    // Before ending, the child printed the message about the full table.
    EXPECT_NE(console.Text().find("serial device table full"), std::string::npos);
}

}  // namespace
