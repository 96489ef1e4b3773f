// COM ports of the desktop port, with pseudo-terminals standing in for the host's serial ports
// (VT_WIN32_UART_SetPortList_i). Modem-line changes cannot be produced on a pseudo-terminal: their
// mapping to events is tested on its own.
#include "vt_win32_uart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../support/port_lease.h"
#include "desktop_test_support.h"
#include "plat_clock.h"
#include "plat_pty.h"
#include "vt_win32_arg.h"
#include "vt_win32_serdev.h"
#include "vt_win32_system.h"
#include "vt_win32_uart_private.h"

namespace {

using namespace std::chrono_literals;

// Upper bound, in milliseconds, on every wait in these tests: for an event, for a read from a
// pseudo-terminal, or for a retry loop. A test that fails therefore ends instead of hanging.
constexpr int kEventWaitMs = 3000;

// Events reported to the callback, in order, from the receive threads.
class EventLog {
  public:
    // Appends under the lock and notifies only after the lock is released, so a woken waiter can
    // take the mutex at once and re-check its predicate.
    void Add(std::uint32_t handle, std::uint32_t event) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back({handle, event});
        }
        changed_.notify_all();
    }
    // Waits until event has been reported count times for handle.
    bool WaitFor(std::uint32_t handle, std::uint32_t event, int count = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate runs under the lock. wait_for returns false only if the count is still
        // short when the time runs out. Counts add up from the last Clear, so count i waits for
        // the i-th report of that event.
        return changed_.wait_for(lock, std::chrono::milliseconds(kEventWaitMs),
                                 [&] { return CountLocked(handle, event) >= count; });
    }
    // Called from SetUp so that reports from earlier tests do not satisfy this test's waits or
    // counts.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }
    int Count(std::uint32_t handle, std::uint32_t event) {
        std::lock_guard<std::mutex> lock(mutex_);
        return CountLocked(handle, event);
    }
    // Returns a copy of one handle's events in the order they were reported, for comparing whole
    // sequences.
    std::vector<std::uint32_t> EventsOf(std::uint32_t handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::uint32_t> events;
        for (const auto& [h, e] : events_) {
            if (h == handle) {
                events.push_back(e);
            }
        }
        return events;
    }

  private:
    // The caller must hold mutex_. WaitFor calls this inside its wait predicate, where the lock is
    // already held.
    int CountLocked(std::uint32_t handle, std::uint32_t event) const {
        int count = 0;
        for (const auto& [h, e] : events_) {
            count += h == handle && e == event ? 1 : 0;
        }
        return count;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    // Pairs of (handle, event), in the order the receive threads reported them.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events_;
};

// Never destroyed: a receive thread that a callback has let go of may report its last event
// after the test body has ended.
EventLog* const g_log = new EventLog;

// The callback CreatePort installs. It keeps no state of its own and forwards every report to the
// shared log.
void LogEvent(std::uint32_t handle, std::uint32_t event) {
    g_log->Add(handle, event);
}

class VtWin32Uart : public ::testing::Test {
  protected:
    void SetUp() override {
        // The threadsafe style re-runs the test binary for each death test instead of forking a
        // process that may have receive threads running.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        VT_WIN32_UART_InitializeModule();
        g_log->Clear();
        // The pseudo-terminals are members, so they exist before SetUp runs. If the host cannot
        // provide them, the test stops here.
        ASSERT_TRUE(first_.IsOpen() && second_.IsOpen());
        // The list order sets the COM numbers: the first node is COM1 and the second is COM2, as
        // PortListNamesComPortsInOrder checks. Both paths belong to members that live as long as
        // the test.
        const char* nodes[] = {first_.Path().c_str(), second_.Path().c_str()};
        VT_WIN32_UART_SetPortList_i(nodes, 2);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order: the module is finalized while its port list is still set,
        // and the list is cleared afterwards.
        VT_WIN32_UART_FinalizeModule();
        VT_WIN32_UART_SetPortList_i(nullptr, 0);
    }

    // A closed port for COM com_number with 9600 8N1 and the event log as its callback.
    std::uint32_t CreatePort(std::uint16_t com_number) {
        // EXPECT is used instead of ASSERT because ASSERT can only be used in a function returning
        // void. If Create fails, the test continues with handle 0.
        VtComSettings settings = VT_WIN32_UART_DEFAULT_SETTINGS;
        settings.com_number = com_number;
        std::uint32_t handle = 0;
        EXPECT_EQ(VT_WIN32_UART_Create(&handle, "", &settings), VT_WIN32_UART_OK);
        VT_WIN32_UART_InstallEventCallback(handle, LogEvent);
        return handle;
    }

    // Refers to the shared log, so both LogEvent and the test body see the same events.
    EventLog& log_ = *g_log;
    // Raw mode passes bytes through without line processing, so the NUL and 0xFF sent in
    // ReceivedBurstArrivesAsOneByteReads arrive unchanged.
    plat::PseudoTerminal first_{plat::PseudoTerminal::Mode::kRaw};   // COM1
    plat::PseudoTerminal second_{plat::PseudoTerminal::Mode::kRaw};  // COM2
};

struct NameCase {
    const char* name;
    std::uint16_t com_number;
    const char* display_name;
    const char* device_name;
};

// An empty name gives "COM 7" with a space, while a null name gives "COM12" without one. A
// 15-character name is kept whole (16 characters ends the process, see
// MisuseOfTheTableEndsTheProcess). The device name is always "COM" followed by the number, up to
// 65535.
constexpr NameCase kNameCases[] = {
    {"", 7, "COM 7", "COM7"},
    {nullptr, 12, "COM12", "COM12"},
    {"Sensor port", 3, "Sensor port", "COM3"},
    {"exactly15chars_", 65535, "exactly15chars_", "COM65535"},
};

TEST_F(VtWin32Uart, CreateNamesThePortAndTakesTheFirstFreeSlot) {
    for (std::size_t i = 0; i < std::size(kNameCases); ++i) {
        const NameCase& c = kNameCases[i];
        SCOPED_TRACE(c.display_name);
        VtComSettings settings = VT_WIN32_UART_DEFAULT_SETTINGS;
        settings.com_number = c.com_number;
        std::uint32_t handle = 0;
        ASSERT_EQ(VT_WIN32_UART_Create(&handle, c.name, &settings), VT_WIN32_UART_OK);
        // Handles are 1-based slots taken in order: the case with i = 0 gets handle 1, the case
        // with i = 3 gets handle 4.
        EXPECT_EQ(handle, i + 1);
        const VtComPortInfo info = VT_WIN32_UART_GetPortInfo_i(handle);
        EXPECT_STREQ(info.display_name, c.display_name);
        EXPECT_STREQ(info.device_name, c.device_name);
        EXPECT_EQ(VT_WIN32_UART_GetState(handle), VT_WIN32_UART_STATE_CLOSED);
        // Create alone installs no callback; only InstallEventCallback sets has_callback.
        EXPECT_FALSE(info.has_callback);
    }
    // Freeing slot 2 while slots 1, 3 and 4 are still taken means the next Create gets 2, not 5.
    EXPECT_EQ(VT_WIN32_UART_Dispose(2), VT_WIN32_UART_OK);
    std::uint32_t handle = 0;
    VT_WIN32_UART_Create(&handle, "again", &VT_WIN32_UART_DEFAULT_SETTINGS);
    EXPECT_EQ(handle, 2u);
}

// Each block runs in a child process with its console redirected. It must exit with code 252; the
// empty pattern accepts any output.
TEST_F(VtWin32Uart, MisuseOfTheTableEndsTheProcess) {
    desktop_test::ChildConsole console;
    std::uint32_t handle = 0;
    EXPECT_EXIT(
        {
            console.Redirect();
            VT_WIN32_UART_Create(&handle, "sixteen_chars___", &VT_WIN32_UART_DEFAULT_SETTINGS);
        },
        ::testing::ExitedWithCode(252), "");
    // Handle 0, handle 1 with nothing created in this test, and 1025 are each refused by ending
    // the process.
    for (std::uint32_t bad : {0u, 1u, 1025u}) {
        SCOPED_TRACE(bad);
        EXPECT_EXIT(
            {
                console.Redirect();
                VT_WIN32_UART_GetState(bad);
            },
            ::testing::ExitedWithCode(252), "");
    }
    // Recreating from handle 9, which was never created, also ends the process.
    EXPECT_EXIT(
        {
            console.Redirect();
            VT_WIN32_UART_CreateOrRecreate(&handle, "", &VT_WIN32_UART_DEFAULT_SETTINGS, 9);
        },
        ::testing::ExitedWithCode(252), "");
}

struct OpenCase {
    const char* what;
    VtComSettings settings;
    std::uint32_t expected;
};

// Each helper starts from the defaults and changes a single field, so each open case differs from
// a working port in one setting only.
constexpr VtComSettings WithCom(std::uint16_t com_number) {
    VtComSettings settings = VT_WIN32_UART_DEFAULT_SETTINGS;
    settings.com_number = com_number;
    return settings;
}

constexpr VtComSettings WithBaud(std::uint32_t baud) {
    VtComSettings settings = VT_WIN32_UART_DEFAULT_SETTINGS;
    settings.baud = baud;
    return settings;
}

constexpr VtComSettings WithDataBits(std::uint32_t data_bits) {
    VtComSettings settings = VT_WIN32_UART_DEFAULT_SETTINGS;
    settings.data_bits = data_bits;
    return settings;
}

constexpr VtComSettings WatchingModemLines() {
    VtComSettings settings = VT_WIN32_UART_DEFAULT_SETTINGS;
    settings.watch_modem_lines = 1;
    return settings;
}

// Each case is expected to fail at Open with its own error code: unknown COM numbers give a device
// error, a modem-line watch gives an events error, and a bad rate or data-bit count gives a
// settings error.
const OpenCase kOpenCases[] = {
    {"COM3 is not in the list", WithCom(3), VT_WIN32_UART_OPEN_ERROR_DEVICE},
    {"COM0 does not exist", WithCom(0), VT_WIN32_UART_OPEN_ERROR_DEVICE},
    {"a pseudo-terminal has no modem lines", WatchingModemLines(), VT_WIN32_UART_OPEN_ERROR_EVENTS},
    {"no such rate", WithBaud(12345), VT_WIN32_UART_OPEN_ERROR_SETTINGS},
    {"nine data bits", WithDataBits(9), VT_WIN32_UART_OPEN_ERROR_SETTINGS},
};

TEST_F(VtWin32Uart, OpenReportsTheFailingStepAndLeavesStateZero) {
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.what);
        std::uint32_t handle = 0;
        VT_WIN32_UART_Create(&handle, "", &c.settings);
        EXPECT_EQ(VT_WIN32_UART_Open(handle), c.expected);
        EXPECT_EQ(VT_WIN32_UART_GetState(handle), VT_WIN32_UART_STATE_OPEN_FAILED);
        // Close frees the slot, so each case's Create reuses the same handle.
        VT_WIN32_UART_Close(handle);
    }
}

TEST_F(VtWin32Uart, OpenStartsTheThreadAndASecondOpenLeavesItRunning) {
    const std::uint32_t handle = CreatePort(1);
    ASSERT_EQ(VT_WIN32_UART_Open(handle), VT_WIN32_UART_OK);
    // OPENED is reported from the port's receive thread, after Open returns, so the test must wait
    // for it.
    ASSERT_TRUE(log_.WaitFor(handle, VT_WIN32_UART_EVENT_OPENED));
    EXPECT_EQ(VT_WIN32_UART_GetState(handle), VT_WIN32_UART_STATE_OPEN);
    // Opening it again fails as a second opener of the device would, and changes nothing.
    EXPECT_EQ(VT_WIN32_UART_Open(handle), VT_WIN32_UART_OPEN_ERROR_DEVICE);
    EXPECT_EQ(VT_WIN32_UART_GetState(handle), VT_WIN32_UART_STATE_OPEN);
    EXPECT_EQ(log_.Count(handle, VT_WIN32_UART_EVENT_OPENED), 1);
    // Another port on the same device is refused too.
    const std::uint32_t other = CreatePort(1);
    EXPECT_EQ(VT_WIN32_UART_Open(other), VT_WIN32_UART_OPEN_ERROR_DEVICE);

    // Bytes written on COM1's pseudo-terminal reach the open port as received data.
    ASSERT_TRUE(first_.Write("z"));
    ASSERT_TRUE(log_.WaitFor(handle, VT_WIN32_UART_EVENT_DATA_RECEIVED));
    VT_WIN32_UART_Close(handle);
    EXPECT_EQ(log_.EventsOf(handle), (std::vector<std::uint32_t>{VT_WIN32_UART_EVENT_OPENED,
                                                                 VT_WIN32_UART_EVENT_DATA_RECEIVED,
                                                                 VT_WIN32_UART_EVENT_CLOSED}));
    // The slot is free and the device can be opened again.
    EXPECT_EQ(CreatePort(1), handle);
    EXPECT_EQ(VT_WIN32_UART_Open(handle), VT_WIN32_UART_OK);
}

TEST_F(VtWin32Uart, ReceivedBurstArrivesAsOneByteReads) {
    const std::uint32_t handle = CreatePort(2);
    ASSERT_EQ(VT_WIN32_UART_Open(handle), VT_WIN32_UART_OK);
    // Three bytes in one write, including a NUL and 0xFF, to show that no byte value is dropped or
    // treated specially.
    ASSERT_TRUE(second_.Write(std::string("a\0\xFF", 3)));
    std::string received;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // Waits for the i-th DATA_RECEIVED report; on each pass exactly one byte must be waiting.
        ASSERT_TRUE(log_.WaitFor(handle, VT_WIN32_UART_EVENT_DATA_RECEIVED, i));
        EXPECT_TRUE(VT_WIN32_UART_HasDataAvailable(handle));
        std::uint32_t count = 0;
        const std::uint8_t* bytes = VT_WIN32_UART_BeginRxDataRead(handle, &count);
        ASSERT_EQ(count, 1u);
        received += static_cast<char>(bytes[0]);
        // The next byte waits until this one is taken.
        std::this_thread::sleep_for(20ms);
        // After 20 ms the count is still i. This shows the next byte is not reported until
        // EndRxDataRead releases the current one.
        EXPECT_EQ(log_.Count(handle, VT_WIN32_UART_EVENT_DATA_RECEIVED), i);
        EXPECT_TRUE(VT_WIN32_UART_EndRxDataRead(handle));
    }
    EXPECT_EQ(received, std::string("a\0\xFF", 3));
}

TEST_F(VtWin32Uart, SendRefusesBadBuffersAndWhileBusyAndDeliversEveryByte) {
    const std::uint32_t handle = CreatePort(1);
    std::vector<std::uint8_t> big(VT_WIN32_UART_BUFFER_SIZE + 1, 0x55);
    // big holds one byte more than the buffer, so it is refused, as is the null buffer on the next
    // line. Neither starts a send.
    EXPECT_EQ(VT_WIN32_UART_SendTx(handle, big.data(), 8193), VT_WIN32_UART_SEND_ERROR_BUFFER);
    EXPECT_EQ(VT_WIN32_UART_SendTx(handle, nullptr, 1), VT_WIN32_UART_SEND_ERROR_BUFFER);
    EXPECT_FALSE(VT_WIN32_UART_TxIsOngoing(handle));

    // Before the port opens the bytes wait, so the port stays busy.
    const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
    // The port is still closed. The first send is queued and accepted; the second is refused as
    // busy.
    EXPECT_EQ(VT_WIN32_UART_SendTx(handle, hello, 5), VT_WIN32_UART_OK);
    EXPECT_EQ(VT_WIN32_UART_SendTx(handle, hello, 5), VT_WIN32_UART_SEND_BUSY);
    EXPECT_TRUE(VT_WIN32_UART_TxIsOngoing(handle));
    EXPECT_FALSE(VT_WIN32_UART_WaitWhileTxIsOngoing(handle));  // not open

    ASSERT_EQ(VT_WIN32_UART_Open(handle), VT_WIN32_UART_OK);
    // Opening the port sends the queued "hello" out through COM1.
    EXPECT_EQ(first_.Read(5, kEventWaitMs), "hello");
    ASSERT_TRUE(log_.WaitFor(handle, VT_WIN32_UART_EVENT_SEND_FINISHED));
    EXPECT_TRUE(VT_WIN32_UART_WaitWhileTxIsOngoing(handle));

    // A full buffer of every byte value arrives whole and in order.
    std::vector<std::uint8_t> block(VT_WIN32_UART_BUFFER_SIZE);
    for (std::size_t i = 0; i < block.size(); ++i) {
        // The factor 7 is odd, so i*7 takes every value mod 256 across any 256 consecutive i. The
        // i/256 term shifts each run, for example i = 1 gives 7 and i = 256 gives 1793, which
        // stores as 1. Every byte value appears in each 256-byte run.
        block[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    ASSERT_EQ(VT_WIN32_UART_SendTx(handle, block.data(), 8192), VT_WIN32_UART_OK);
    const std::string arrived = first_.Read(block.size(), kEventWaitMs);
    ASSERT_EQ(arrived.size(), block.size());
    EXPECT_EQ(std::memcmp(arrived.data(), block.data(), block.size()), 0);
    // The count is cumulative: the second SEND_FINISHED belongs to this block, the first to
    // "hello".
    ASSERT_TRUE(log_.WaitFor(handle, VT_WIN32_UART_EVENT_SEND_FINISHED, 2));
    EXPECT_FALSE(VT_WIN32_UART_TxIsOngoing(handle));
}

// Runs on the port's receive thread. It logs the event first and then closes its own port from
// inside the callback.
void CloseOnData(std::uint32_t handle, std::uint32_t event) {
    g_log->Add(handle, event);
    if (event == VT_WIN32_UART_EVENT_DATA_RECEIVED) {
        VT_WIN32_UART_Close(handle);
    }
}

TEST_F(VtWin32Uart, ACallbackMayCloseItsOwnPort) {
    const std::uint32_t handle = CreatePort(1);
    VT_WIN32_UART_InstallEventCallback(handle, CloseOnData);
    ASSERT_EQ(VT_WIN32_UART_Open(handle), VT_WIN32_UART_OK);
    ASSERT_TRUE(first_.Write("x"));
    ASSERT_TRUE(log_.WaitFor(handle, VT_WIN32_UART_EVENT_CLOSED));
    // The slot was freed at once; the thread ends on its own and lets go of the device.
    const std::uint64_t deadline = plat::MonotonicMs() + kEventWaitMs;
    std::uint32_t again = 0;
    std::uint32_t result = VT_WIN32_UART_OPEN_ERROR_DEVICE;
    while (result != VT_WIN32_UART_OK && plat::MonotonicMs() < deadline) {
        again = CreatePort(1);
        result = VT_WIN32_UART_Open(again);
        if (result != VT_WIN32_UART_OK) {
            VT_WIN32_UART_Close(again);
            std::this_thread::sleep_for(5ms);
        }
    }
    EXPECT_EQ(result, VT_WIN32_UART_OK);
    // Getting the original handle back shows the slot was freed when the callback's Close ran, not
    // later.
    EXPECT_EQ(again, handle);
}

TEST_F(VtWin32Uart, RecreateClosesWaitsAndKeepsTheCallback) {
    const std::uint32_t handle = CreatePort(1);
    ASSERT_EQ(VT_WIN32_UART_Open(handle), VT_WIN32_UART_OK);
    ASSERT_TRUE(log_.WaitFor(handle, VT_WIN32_UART_EVENT_OPENED));
    VtComSettings settings = VT_WIN32_UART_DEFAULT_SETTINGS;
    settings.com_number = 2;
    settings.baud = 19200;
    std::uint32_t recreated = 0;
    const std::uint64_t start = plat::MonotonicMs();
    ASSERT_EQ(VT_WIN32_UART_CreateOrRecreate(&recreated, "", &settings, handle), VT_WIN32_UART_OK);
    // CreateOrRecreate on an open port closes it and waits; the test expects at least 2000 ms to
    // pass.
    EXPECT_GE(plat::MonotonicMs() - start, 2000u);
    EXPECT_EQ(recreated, handle);
    EXPECT_EQ(log_.Count(handle, VT_WIN32_UART_EVENT_CLOSED), 1);
    const VtComPortInfo info = VT_WIN32_UART_GetPortInfo_i(handle);
    EXPECT_EQ(VT_WIN32_UART_GetState(handle), VT_WIN32_UART_STATE_CLOSED);
    EXPECT_EQ(info.settings.baud, 19200u);
    EXPECT_STREQ(info.device_name, "COM2");
    // The recreated port keeps the callback installed on the old one. It also takes the new COM
    // number and baud rate, and starts closed.
    EXPECT_TRUE(info.has_callback);
    ASSERT_EQ(VT_WIN32_UART_Open(handle), VT_WIN32_UART_OK);
    // The count of 2 includes the OPENED from before the recreate, because the log was not
    // cleared.
    EXPECT_TRUE(log_.WaitFor(handle, VT_WIN32_UART_EVENT_OPENED, 2));
}

TEST_F(VtWin32Uart, EnvironmentStartEmptiesTheTableAndItsStopClosesEveryPort) {
    // The whole environment starts, its front-end link too: on a leased port, not the default
    // one a second run on this machine (or a window) would be listening on at the same time.
    constexpr std::uint16_t kLinkPort = 26460;
    // Holding the lease keeps other runs from using kLinkPort while the environment listens on it.
    const test_support::PortLease lease(kLinkPort);
    const std::string link_option = "-sp:" + std::to_string(kLinkPort);
    const char* const link_on_lease[] = {"firmware", link_option.c_str()};
    ASSERT_TRUE(VT_WIN32_ARG_ParseCommandLine(2, link_on_lease));
    // Takes slot 1 before the environment starts. The next CreatePort getting handle 1 again shows
    // that starting the environment emptied the table.
    CreatePort(2);
    VT_WIN32_SYSTEM_InitializeModule();
    VT_WIN32_SYSTEM_InitializeEnvironment();
    const std::uint32_t handle = CreatePort(1);
    EXPECT_EQ(handle, 1u);
    ASSERT_EQ(VT_WIN32_UART_Open(handle), VT_WIN32_UART_OK);
    ASSERT_TRUE(log_.WaitFor(handle, VT_WIN32_UART_EVENT_OPENED));
    VT_WIN32_SYSTEM_FinalizeEnvironment();
    // Stopping the environment closed the open port, which reported CLOSED once.
    EXPECT_EQ(log_.Count(handle, VT_WIN32_UART_EVENT_CLOSED), 1);
    plat::SerialPort device;  // the device has been let go of
    // A plain open of COM1's pseudo-terminal succeeds only after the port has released the device.
    EXPECT_EQ(device.Open(first_.Path(), {}, false), plat::SerialOpenResult::kOk);
    EXPECT_EQ(CreatePort(1), 1u);
    const char* const no_options[] = {"firmware"};
    // Restores the default command line so later tests do not see the -sp option.
    VT_WIN32_ARG_ParseCommandLine(1, no_options);
}

// Events from the serial-device callback, kept apart from the UART log and guarded by the mutex
// below, because the test thread and the port's thread both touch them.
std::vector<std::uint32_t> g_device_events;
std::mutex g_device_events_mutex;

void LogDeviceEvent(std::uint32_t, std::uint32_t event) {
    std::lock_guard<std::mutex> lock(g_device_events_mutex);
    g_device_events.push_back(event);
}

TEST_F(VtWin32Uart, SerialDeviceOfKindOneCarriesBytesOverThePort) {
    VT_WIN32_SERDEV_InitializeModule();
    VtComSettings settings = VT_WIN32_UART_DEFAULT_SETTINGS;
    settings.com_number = 2;
    std::uint32_t device = 0;
    ASSERT_TRUE(
        VT_WIN32_SERDEV_Create(&device, VT_WIN32_SERDEV_KIND_COM, "Sensor", nullptr, &settings));
    VT_WIN32_SERDEV_InstallEventCallback(device, LogDeviceEvent);
    // A COM-kind device opens its port when it is created, so it is already connected.
    EXPECT_EQ(VT_WIN32_SERDEV_GetState(device), VT_WIN32_SERDEV_CONNECTED);
    ASSERT_TRUE(second_.Write("ok"));
    std::string received;
    const std::uint64_t deadline = plat::MonotonicMs() + kEventWaitMs;
    // Polls until both bytes arrive or the deadline passes; the bytes may come in separate reads.
    while (received.size() < 2 && plat::MonotonicMs() < deadline) {
        if (!VT_WIN32_SERDEV_RxDataIsAvailable(device)) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        std::uint32_t count = 0;
        const std::uint8_t* bytes = VT_WIN32_SERDEV_BeginRxDataRead(device, 100, &count);
        ASSERT_NE(bytes, nullptr);
        received.append(reinterpret_cast<const char*>(bytes), count);
        EXPECT_TRUE(VT_WIN32_SERDEV_EndRxDataRead(device));
    }
    EXPECT_EQ(received, "ok");
    const std::uint8_t reply[] = {'h', 'i'};
    ASSERT_TRUE(VT_WIN32_SERDEV_SendBuffer(device, reply, 2));
    EXPECT_EQ(second_.Read(2, kEventWaitMs), "hi");
    EXPECT_TRUE(VT_WIN32_SERDEV_WaitWhileTxIsOngoing(device));
    // The port's thread reports the finished send after it clears the busy flag.
    const std::uint64_t sent_deadline = plat::MonotonicMs() + kEventWaitMs;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_device_events_mutex);
            // Event 3 is the finished send, as the comment before the final checks states. The
            // loop stops once it appears or the deadline passes.
            if (std::count(g_device_events.begin(), g_device_events.end(), 3u) > 0 ||
                plat::MonotonicMs() >= sent_deadline) {
                break;
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    VT_WIN32_SERDEV_Dispose(device);
    std::lock_guard<std::mutex> lock(g_device_events_mutex);
    // Received bytes (4) and the finished send (3) were passed on.
    EXPECT_EQ(std::count(g_device_events.begin(), g_device_events.end(), 4u), 2);
    EXPECT_EQ(std::count(g_device_events.begin(), g_device_events.end(), 3u), 1);
    plat::SerialPort port;  // the device let go of the port
    EXPECT_EQ(port.Open(second_.Path(), {}, false), plat::SerialOpenResult::kOk);
}

TEST_F(VtWin32Uart, PortListNamesComPortsInOrder) {
    std::uint32_t count = 0;
    // A null count pointer is refused with an argument error.
    EXPECT_EQ(VT_WIN32_UART_GetCount(nullptr), VT_WIN32_UART_LIST_ERROR_ARGUMENT);
    ASSERT_EQ(VT_WIN32_UART_GetCount(&count), VT_WIN32_UART_OK);
    EXPECT_EQ(count, 2u);
    char name[8];
    ASSERT_EQ(VT_WIN32_UART_GetName(1, name, sizeof name), VT_WIN32_UART_OK);
    EXPECT_STREQ(name, "COM2");
    // With two ports, index 2 is out of range.
    EXPECT_EQ(VT_WIN32_UART_GetName(2, name, sizeof name), VT_WIN32_UART_LIST_ERROR_INDEX);
    // "COM1" needs 5 bytes with its terminator, so a 4-byte buffer is refused and a 5-byte one is
    // enough.
    EXPECT_EQ(VT_WIN32_UART_GetName(0, name, 4), VT_WIN32_UART_LIST_ERROR_ARGUMENT);
    EXPECT_EQ(VT_WIN32_UART_GetName(0, nullptr, 8), VT_WIN32_UART_LIST_ERROR_ARGUMENT);
    ASSERT_EQ(VT_WIN32_UART_GetName(0, name, 5), VT_WIN32_UART_OK);
    EXPECT_STREQ(name, "COM1");
}

struct LineCase {
    VtComSettings settings;
    plat::SerialParity parity;
    plat::SerialStopBits stop_bits;
    plat::SerialFlow flow;
};

// Baud rate and data bits are fixed at 4800 and 7, so only parity, stop bits and flow control vary
// between cases.
constexpr VtComSettings Line(std::uint32_t parity, std::uint32_t stop_bits,
                             std::uint32_t flow_control) {
    return {.com_number = 1,
            .baud = 4800,
            .data_bits = 7,
            .parity = parity,
            .stop_bits = stop_bits,
            .flow_control = flow_control,
            .watch_modem_lines = 0};
}

// Parity 0 to 4 maps to none, even, odd, mark and space; 5 falls back to none. Stop bits 1 and 2
// map to one and two, 0 to one and a half, and 3 to one. Flow 2 maps to RTS/CTS and 3 to DSR/DTR;
// 0, 1 and 4 map to none.
constexpr LineCase kLineCases[] = {
    {Line(0, 1, 0), plat::SerialParity::kNone, plat::SerialStopBits::kOne, plat::SerialFlow::kNone},
    {Line(1, 2, 1), plat::SerialParity::kEven, plat::SerialStopBits::kTwo, plat::SerialFlow::kNone},
    {Line(2, 0, 2), plat::SerialParity::kOdd, plat::SerialStopBits::kOneAndHalf,
     plat::SerialFlow::kRtsCts},
    {Line(3, 3, 3), plat::SerialParity::kMark, plat::SerialStopBits::kOne,
     plat::SerialFlow::kDsrDtr},
    {Line(4, 1, 4), plat::SerialParity::kSpace, plat::SerialStopBits::kOne,
     plat::SerialFlow::kNone},
    {Line(5, 1, 0), plat::SerialParity::kNone, plat::SerialStopBits::kOne, plat::SerialFlow::kNone},
};

TEST(VtWin32UartMapping, SettingsBecomeHostLineSettings) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(::testing::Message()
                     << "parity " << c.settings.parity << ", stop bits " << c.settings.stop_bits
                     << ", flow " << c.settings.flow_control);
        // Only the mapping is checked here, with no device or port involved.
        const plat::SerialLineSettings line = vantor::ComLineSettingsOf(c.settings);
        EXPECT_EQ(line.baud, 4800u);
        EXPECT_EQ(line.data_bits, 7u);
        EXPECT_EQ(line.parity, c.parity);
        EXPECT_EQ(line.stop_bits, c.stop_bits);
        EXPECT_EQ(line.flow, c.flow);
    }
}

struct ModemCase {
    plat::ModemLines before;
    plat::ModemLines now;
    std::vector<std::uint32_t> events;
};

TEST(VtWin32UartMapping, ModemLineChangesRaiseTheirEvents) {
    // Ring rising gives 4, but ring falling gives nothing. Carrier rising gives 5 and falling
    // gives 6. Ring and carrier rising together give 4 then 5, and an unchanged line gives
    // nothing.
    const ModemCase cases[] = {
        {{.ring = false, .carrier = false}, {.ring = false, .carrier = false}, {}},
        {{.ring = false, .carrier = false}, {.ring = true, .carrier = false}, {4}},
        {{.ring = true, .carrier = false}, {.ring = false, .carrier = false}, {}},
        {{.ring = false, .carrier = false}, {.ring = false, .carrier = true}, {5}},
        {{.ring = false, .carrier = true}, {.ring = false, .carrier = false}, {6}},
        {{.ring = false, .carrier = false}, {.ring = true, .carrier = true}, {4, 5}},
        {{.ring = true, .carrier = true}, {.ring = true, .carrier = true}, {}},
    };
    for (const ModemCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.before.ring << c.before.carrier << " -> " << c.now.ring << c.now.carrier);
        // Two slots hold the most events any case here produces. ComModemEvents returns how many
        // of them it filled.
        std::uint32_t events[2] = {};
        const std::size_t count = vantor::ComModemEvents(c.before, c.now, events);
        EXPECT_EQ(std::vector<std::uint32_t>(events, events + count), c.events);
    }
}

}  // namespace
