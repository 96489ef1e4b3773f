// Auto sockets on real loopback TCP: connect or listen, data both ways, reconnects, results while
// not connected, receiver synchronisation, the slot lock during a connect, sends that find no
// room, peers that stop reading, kernel tasks as senders, table misuse, the state thread at rest.
// Ports 26100-26114, 26130-26132 and 26136 belong to this suite.
#include "vt_win32_socket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../../support/port_lease.h"
#include "../../support/time_scale.h"
#include "../kernel/kernel_harness.h"
#include "desktop_test_support.h"
#include "rtos_osal_win32.h"
#include "socket_test_support.h"

namespace {

using namespace std::chrono_literals;
using socket_test::EventLog;
using socket_test::Eventually;
using socket_test::kLoopback;
using socket_test::RawSocket;
using socket_test::StateOf;

constexpr vantor::EnvironmentModule kModules[] = {socket_test::kSocketModule};

class VtWin32Socket : public ::testing::Test {
  protected:
    // Declared before the environment, so released after it has closed the test's sockets: a
    // lease given up while a listener is still open lets another run's auto socket connect to it.
    struct LeaseRelease {
        ~LeaseRelease() { Leases().clear(); }
    } release_leases_;
    socket_test::ReadyEnvironment environment_{kModules, 1};

    // The test's ports, leased until it ends: another run of the suite on this machine would
    // otherwise meet this one on them (an auto socket connects to the other run's listener).
    static std::vector<test_support::PortLease>& Leases() {
        static std::vector<test_support::PortLease> leases;
        return leases;
    }
    static void Lease(std::uint16_t port) { Leases().emplace_back(port); }

    // An auto socket for loopback and port with the event log as its callback.
    static std::uint32_t Create(const char* name, std::uint16_t port) {
        Lease(port);
        const VtAutoSocketSettings settings{.address = kLoopback, .port = port};
        std::uint32_t handle = 0;
        EXPECT_TRUE(VT_WIN32_SOCKET_AUTO_Create(&handle, name, &settings));
        VT_WIN32_SOCKET_AUTO_InstallEventCallback(handle, EventLog::Record);
        return handle;
    }

    // An auto socket for loopback and port without a callback (for death tests).
    static std::uint32_t CreateNamed(const char* name, std::uint16_t port) {
        Lease(port);
        const VtAutoSocketSettings settings{.address = kLoopback, .port = port};
        std::uint32_t handle = 0;
        VT_WIN32_SOCKET_AUTO_Create(&handle, name, &settings);
        return handle;
    }

    // The bytes waiting on an auto socket, taken until none arrives for 50 ms.
    static std::vector<std::uint8_t> Drain(std::uint32_t handle) {
        std::vector<std::uint8_t> bytes;
        auto quiet_since = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - quiet_since < 50ms) {
            std::uint8_t buffer[512];
            std::uint32_t count = 0;
            EXPECT_EQ(VT_WIN32_SOCKET_AUTO_ReceiveData(handle, buffer, sizeof buffer, &count),
                      VT_WIN32_SOCKET_RESULT_DONE);
            if (count > 0) {
                bytes.insert(bytes.end(), buffer, buffer + count);
                quiet_since = std::chrono::steady_clock::now();
            } else {
                std::this_thread::sleep_for(2ms);
            }
        }
        return bytes;
    }
};

TEST_F(VtWin32Socket, FirstListensSecondConnectsAndDataCrossesBothWays) {
    constexpr std::uint16_t kPort = 26100;
    const std::uint32_t server = Create("Server", kPort);
    EXPECT_EQ(StateOf(server), VtAutoSocketState::kListening);
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_GetState(server), VT_WIN32_SOCKET_NOT_CONNECTED);

    const std::uint32_t client = Create("Client", kPort);
    EXPECT_EQ(StateOf(client), VtAutoSocketState::kConnectedAsClient);
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_GetState(client), VT_WIN32_SOCKET_CONNECTED);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED));
    EXPECT_EQ(StateOf(server), VtAutoSocketState::kConnectedAsServer);
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_GetState(server), VT_WIN32_SOCKET_CONNECTED);

    // Client to server: event 3 on the sender, event 4 on the receiver until it reads.
    std::uint32_t sent = 0;
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_SendData(client, "hello", 5, &sent),
              VT_WIN32_SOCKET_RESULT_DONE);
    EXPECT_EQ(sent, 5u);
    EXPECT_EQ(EventLog::Instance().Count(client, VT_WIN32_SOCKET_EVENT_SEND_FINISHED), 1);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_DATA_WAITING, 2));
    EXPECT_TRUE(VT_WIN32_SOCKET_AUTO_HasDataAvailable(server));
    const std::vector<std::uint8_t> hello = Drain(server);
    EXPECT_EQ(std::string(hello.begin(), hello.end()), "hello");
    EXPECT_FALSE(VT_WIN32_SOCKET_AUTO_HasDataAvailable(server));

    // Server to client: 2 MiB, far more than one chunk and than the socket buffers, arrive whole
    // and in order while the client reads.
    std::vector<std::uint8_t> block(2 * 1024 * 1024);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    std::vector<std::uint8_t> arrived;
    std::thread reader([&] {
        std::vector<std::uint8_t> buffer(64 * 1024);
        Eventually([&] {
            std::uint32_t count = 0;
            VT_WIN32_SOCKET_AUTO_ReceiveData(client, buffer.data(),
                                             static_cast<std::uint32_t>(buffer.size()), &count);
            arrived.insert(arrived.end(), buffer.begin(), buffer.begin() + count);
            return arrived.size() >= block.size();
        });
    });
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_SendData(server, block.data(),
                                            static_cast<std::uint32_t>(block.size()), &sent),
              VT_WIN32_SOCKET_RESULT_DONE);
    reader.join();
    EXPECT_EQ(sent, block.size());
    EXPECT_TRUE(arrived == block);
    EXPECT_EQ(EventLog::Instance().Count(server, VT_WIN32_SOCKET_EVENT_SEND_FINISHED), 1);
}

TEST_F(VtWin32Socket, ServerWhosePeerLeavesListensAgainAndTakesTheNext) {
    constexpr std::uint16_t kPort = 26101;
    const std::uint32_t server = Create("Server", kPort);
    const std::uint32_t first = Create("First", kPort);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED));

    VT_WIN32_SOCKET_AUTO_Dispose(first);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_DISCONNECTED));
    // Nobody listens on the port any more, so the reconnect ends in listening again.
    EXPECT_TRUE(Eventually([&] { return StateOf(server) == VtAutoSocketState::kListening; }));
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_GetState(server), VT_WIN32_SOCKET_NOT_CONNECTED);

    // The freed handle is given out again.
    const std::uint32_t second = Create("Second", kPort);
    EXPECT_EQ(second, first);
    EXPECT_EQ(StateOf(second), VtAutoSocketState::kConnectedAsClient);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED, 2));
    const std::vector<std::uint32_t> expected{VT_WIN32_SOCKET_EVENT_CONNECTED,
                                              VT_WIN32_SOCKET_EVENT_DISCONNECTED,
                                              VT_WIN32_SOCKET_EVENT_CONNECTED};
    EXPECT_EQ(EventLog::Instance().Of(server), expected);
}

// When a client goes and a new socket for the port is created at once, the server's reconnect and
// the create race for the port: whichever listens first, the other connects to it (a listen that
// finds the port taken is followed by another connect, never by the end of the process).
TEST_F(VtWin32Socket, ServerAndNewcomerRacingForThePortEndUpConnected) {
    constexpr std::uint16_t kPort = 26114;
    const std::uint32_t server = Create("Server", kPort);
    std::uint32_t client = Create("Client", kPort);
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Eventually([&] {
            return VT_WIN32_SOCKET_AUTO_GetState(server) == VT_WIN32_SOCKET_CONNECTED &&
                   VT_WIN32_SOCKET_AUTO_GetState(client) == VT_WIN32_SOCKET_CONNECTED;
        }));
        VT_WIN32_SOCKET_AUTO_Dispose(client);
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 9));
        client = Create("Client", kPort);
    }
    ASSERT_TRUE(Eventually([&] {
        return VT_WIN32_SOCKET_AUTO_GetState(server) == VT_WIN32_SOCKET_CONNECTED &&
               VT_WIN32_SOCKET_AUTO_GetState(client) == VT_WIN32_SOCKET_CONNECTED;
    }));
    std::uint32_t sent = 0;
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_SendData(client, "ping", 4, &sent), VT_WIN32_SOCKET_RESULT_DONE);
    ASSERT_TRUE(Eventually([&] { return VT_WIN32_SOCKET_AUTO_HasDataAvailable(server); }));
    const std::vector<std::uint8_t> ping = Drain(server);
    EXPECT_EQ(std::string(ping.begin(), ping.end()), "ping");
}

TEST_F(VtWin32Socket, ClientReconnectsAsClientWhilePeerListensElseBecomesServer) {
    constexpr std::uint16_t kPort = 26102;
    Lease(kPort);
    RawSocket listener = socket_test::Listen(kPort);
    ASSERT_TRUE(listener.IsOpen());
    const std::uint32_t handle = Create("Client", kPort);
    ASSERT_EQ(StateOf(handle), VtAutoSocketState::kConnectedAsClient);
    RawSocket peer = socket_test::Accept(listener);
    ASSERT_TRUE(peer.IsOpen());

    // The peer drops the connection: event 2, and in the same pass a connect to the listener,
    // completed by the state thread: event 1.
    peer.Close();
    ASSERT_TRUE(EventLog::Instance().WaitFor(handle, VT_WIN32_SOCKET_EVENT_CONNECTED));
    peer = socket_test::Accept(listener);
    ASSERT_TRUE(peer.IsOpen());
    EXPECT_EQ(StateOf(handle), VtAutoSocketState::kConnectedAsClient);
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_GetState(handle), VT_WIN32_SOCKET_CONNECTED);
    ASSERT_TRUE(socket_test::SendAll(peer, {'o', 'k'}));
    ASSERT_TRUE(EventLog::Instance().WaitFor(handle, VT_WIN32_SOCKET_EVENT_DATA_WAITING));
    const std::vector<std::uint8_t> ok = Drain(handle);
    EXPECT_EQ(std::string(ok.begin(), ok.end()), "ok");

    // Listener and peer go: the reconnect finds nobody and listens; a plain client gets in.
    listener.Close();
    peer.Close();
    ASSERT_TRUE(EventLog::Instance().WaitFor(handle, VT_WIN32_SOCKET_EVENT_DISCONNECTED, 2));
    EXPECT_TRUE(Eventually([&] { return StateOf(handle) == VtAutoSocketState::kListening; }));
    RawSocket client = socket_test::Connect(kPort);
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(EventLog::Instance().WaitFor(handle, VT_WIN32_SOCKET_EVENT_CONNECTED, 2));
    EXPECT_EQ(StateOf(handle), VtAutoSocketState::kConnectedAsServer);
    const std::vector<std::uint32_t> expected{
        VT_WIN32_SOCKET_EVENT_DISCONNECTED, VT_WIN32_SOCKET_EVENT_CONNECTED,
        VT_WIN32_SOCKET_EVENT_DISCONNECTED, VT_WIN32_SOCKET_EVENT_CONNECTED};
    EXPECT_EQ(EventLog::Instance().Of(handle, {VT_WIN32_SOCKET_EVENT_DATA_WAITING}), expected);
}

TEST_F(VtWin32Socket, WithoutConnectionSendAndReceiveReportNotConnectedAndRaiseNoEvent) {
    const std::uint32_t handle = Create("Alone", 26103);
    ASSERT_EQ(StateOf(handle), VtAutoSocketState::kListening);
    std::uint32_t sent = 99;
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_SendData(handle, "x", 1, &sent),
              VT_WIN32_SOCKET_RESULT_NOT_CONNECTED);
    EXPECT_EQ(sent, 0u);
    std::uint8_t buffer[4];
    std::uint32_t count = 99;
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_ReceiveData(handle, buffer, sizeof buffer, &count),
              VT_WIN32_SOCKET_RESULT_NOT_CONNECTED);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(VT_WIN32_SOCKET_AUTO_HasDataAvailable(handle));
    EXPECT_TRUE(VT_WIN32_SOCKET_AUTO_SynchronizeReceiver(handle));
    EXPECT_FALSE(VT_WIN32_SOCKET_AUTO_TxIsOngoing(handle));
    EXPECT_TRUE(VT_WIN32_SOCKET_AUTO_WaitWhileTxIsOngoing(handle));
    // Missing bytes are refused before anything is looked at.
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_SendData(handle, nullptr, 3, &sent),
              VT_WIN32_SOCKET_RESULT_SOCKET_ERROR);
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_ReceiveData(handle, nullptr, 3, &count),
              VT_WIN32_SOCKET_RESULT_SOCKET_ERROR);
    std::this_thread::sleep_for(150ms);  // three passes
    EXPECT_TRUE(EventLog::Instance().Of(handle).empty());
}

TEST_F(VtWin32Socket, SynchronizeReceiverDiscardsUpToTheNextZeroByte) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> waiting;
        std::vector<std::uint8_t> left;
    };
    // Worked by hand: everything before the first zero byte goes, the zero byte stays.
    const Case kCases[] = {
        {"zero in the middle", {5, 7, 0, 9}, {0, 9}},
        {"no zero", {5, 7}, {}},
        {"zero first", {0, 1, 0}, {0, 1, 0}},
        {"zero behind a long run", std::vector<std::uint8_t>(700, 0x41), {}},
    };
    constexpr std::uint16_t kPort = 26104;
    const std::uint32_t handle = Create("Sync", kPort);
    RawSocket peer = socket_test::Connect(kPort);
    ASSERT_TRUE(peer.IsOpen());
    ASSERT_TRUE(EventLog::Instance().WaitFor(handle, VT_WIN32_SOCKET_EVENT_CONNECTED));
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        std::vector<std::uint8_t> waiting = test.waiting;
        std::vector<std::uint8_t> left = test.left;
        if (std::string(test.name) == "zero behind a long run") {
            waiting.insert(waiting.end(), {0, 3});  // 700 bytes, then 0 3: more than one peek
            left = {0, 3};
        }
        ASSERT_TRUE(socket_test::SendAll(peer, waiting));
        ASSERT_TRUE(Eventually([&] { return VT_WIN32_SOCKET_AUTO_HasDataAvailable(handle); }));
        std::this_thread::sleep_for(20ms);  // the whole burst has arrived on loopback
        EXPECT_TRUE(VT_WIN32_SOCKET_AUTO_SynchronizeReceiver(handle));
        EXPECT_EQ(Drain(handle), left);
    }
}

TEST_F(VtWin32Socket, SlotLockIsFreeWhileACreateWaitsForItsConnect) {
    // A listener whose accept queue is full drops connect attempts, so the create's connect stays
    // in progress until the queue has room and the attempt is repeated (about 1 s later).
    constexpr std::uint16_t kPort = 26105;
    Lease(kPort);
    RawSocket listener = socket_test::Listen(kPort, 0);
    ASSERT_TRUE(listener.IsOpen());
    RawSocket queued = socket_test::Connect(kPort);
    ASSERT_TRUE(queued.IsOpen());

    std::atomic<std::uint32_t> created{0};
    std::thread creator([&] { created = Create("Pending", kPort); });
    std::this_thread::sleep_for(300ms);  // the connect starts at once and is then waited for
    // Operations that take the slot lock answer meanwhile; were the lock held across the connect,
    // they would wait for it, which goes on until the queue gets room below.
    constexpr std::uint32_t kHandle = 1;  // the first slot of an empty table
    std::atomic<bool> answered{false};
    std::thread prober([&] {
        EXPECT_FALSE(VT_WIN32_SOCKET_AUTO_HasDataAvailable(kHandle));
        EXPECT_TRUE(VT_WIN32_SOCKET_AUTO_SynchronizeReceiver(kHandle));
        EXPECT_EQ(VT_WIN32_SOCKET_AUTO_SendData(kHandle, "x", 1, nullptr),
                  VT_WIN32_SOCKET_RESULT_NOT_CONNECTED);
        answered = true;
    });
    const bool in_time = Eventually([&] { return answered.load(); });
    EXPECT_TRUE(in_time);
    if (in_time) {
        EXPECT_EQ(StateOf(kHandle), VtAutoSocketState::kConnectPending);
        EXPECT_EQ(created.load(), 0u);
    }

    RawSocket first = socket_test::Accept(listener);  // room in the queue
    creator.join();
    prober.join();
    EXPECT_EQ(created.load(), kHandle);
    EXPECT_EQ(StateOf(kHandle), VtAutoSocketState::kConnectedAsClient);
}

TEST_F(VtWin32Socket, SendThatFindsNoRoomForASecondGivesUpAndStillReportsSendFinished) {
    constexpr std::uint16_t kPort = 26106;
    const std::uint32_t server = Create("Server", kPort);  // never reads
    const std::uint32_t client = Create("Client", kPort);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED));

    // Far more than the loopback buffers of both ends hold.
    const std::vector<std::uint8_t> flood(64 * 1024 * 1024, 0x55);
    std::uint32_t sent = 0;
    std::uint32_t result = 99;
    auto took = std::chrono::steady_clock::duration{};
    std::thread sender([&] {
        const auto start = std::chrono::steady_clock::now();
        result = VT_WIN32_SOCKET_AUTO_SendData(client, flood.data(),
                                               static_cast<std::uint32_t>(flood.size()), &sent);
        took = std::chrono::steady_clock::now() - start;
    });
    EXPECT_TRUE(Eventually([&] { return VT_WIN32_SOCKET_AUTO_TxIsOngoing(client); }));
    EXPECT_TRUE(VT_WIN32_SOCKET_AUTO_WaitWhileTxIsOngoing(client));
    sender.join();
    EXPECT_EQ(result, VT_WIN32_SOCKET_RESULT_SOCKET_ERROR);
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, flood.size());
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 10s);
    EXPECT_FALSE(VT_WIN32_SOCKET_AUTO_TxIsOngoing(client));
    EXPECT_EQ(EventLog::Instance().Count(client, VT_WIN32_SOCKET_EVENT_SEND_FINISHED), 1);
}

// The stall limit counts from the first wait for room after the last byte that went out, across
// sends: sends retried as a writer does give up after a second each and keep the connection
// until the limit has passed since that first wait; then the peer is dropped. The socket then
// listens again and takes the next peer.
TEST_F(VtWin32Socket, PeerThatTakesNoByteForTheStallLimitIsDroppedAndTheNextIsTaken) {
    constexpr std::uint16_t kPort = 26130;
    // Beyond the second after which a send gives up, also when its 5 ms waits run long.
    const std::chrono::milliseconds stall_limit = test_support::Scaled(1500ms);
    VT_WIN32_SOCKET_SetSendStallLimit_i(static_cast<std::uint32_t>(stall_limit.count()));
    const std::uint32_t server = Create("Server", kPort);
    RawSocket stalled = socket_test::Connect(kPort);  // never reads
    ASSERT_TRUE(stalled.IsOpen());
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED));

    // Far more than the send queue and the peer's window hold.
    const std::vector<std::uint8_t> flood(8 * 1024 * 1024, 0x5A);
    std::vector<std::uint32_t> results;
    std::uint32_t sent = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto give_up = start + stall_limit + test_support::Scaled(10s);
    do {
        results.push_back(VT_WIN32_SOCKET_AUTO_SendData(
            server, flood.data(), static_cast<std::uint32_t>(flood.size()), &sent));
        if (results.size() == 1) {
            EXPECT_GT(sent, 0u);  // the queue took its share
        }
    } while (results.back() == VT_WIN32_SOCKET_RESULT_SOCKET_ERROR &&
             VT_WIN32_SOCKET_AUTO_GetState(server) == VT_WIN32_SOCKET_CONNECTED &&
             std::chrono::steady_clock::now() < give_up);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_GE(results.size(), 2u) << "the first send did not give up after its second";
    EXPECT_EQ(results.back(), VT_WIN32_SOCKET_RESULT_NOT_CONNECTED);
    EXPECT_EQ(sent, 0u);
    EXPECT_GE(took, stall_limit);
    // Promptly after the limit: a loaded machine may keep the sender off the processor a while.
    EXPECT_LT(took, stall_limit + test_support::Scaled(4s));
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_GetState(server), VT_WIN32_SOCKET_NOT_CONNECTED);
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_SendData(server, "x", 1, nullptr),
              VT_WIN32_SOCKET_RESULT_NOT_CONNECTED);

    // Nobody else listens on the port, so the reconnect ends in listening again.
    EXPECT_TRUE(Eventually([&] { return StateOf(server) == VtAutoSocketState::kListening; }));
    RawSocket next = socket_test::Connect(kPort);
    ASSERT_TRUE(next.IsOpen());
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED, 2));
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_SendData(server, "hello", 5, nullptr),
              VT_WIN32_SOCKET_RESULT_DONE);
    const std::vector<std::uint8_t> hello = socket_test::ReceiveExactly(next, 5);
    EXPECT_EQ(std::string(hello.begin(), hello.end()), "hello");
    const std::vector<std::uint32_t> expected{VT_WIN32_SOCKET_EVENT_CONNECTED,
                                              VT_WIN32_SOCKET_EVENT_DISCONNECTED,
                                              VT_WIN32_SOCKET_EVENT_CONNECTED};
    EXPECT_EQ(EventLog::Instance().Of(server, {VT_WIN32_SOCKET_EVENT_SEND_FINISHED,
                                               VT_WIN32_SOCKET_EVENT_DATA_WAITING}),
              expected);
}

// A peer that reads, however slowly, is kept: every byte it takes starts the stall count anew, so
// a send may wait far longer in all than the limit. The peer reads every 150 ms whatever the
// build's time scale: a chunk that finds no room gives up after a second of the clock, which no
// scale stretches; the block grows with the scale instead, so that the send still outlasts the
// scaled stall limit.
TEST_F(VtWin32Socket, SlowPeerThatKeepsReadingIsNeverDropped) {
    constexpr std::uint16_t kPort = 26131;
    const std::chrono::milliseconds stall_limit = test_support::Scaled(600ms);
    const std::chrono::milliseconds read_every = 150ms;
    VT_WIN32_SOCKET_SetSendStallLimit_i(static_cast<std::uint32_t>(stall_limit.count()));
    const std::uint32_t server = Create("Server", kPort);
    // A small window, so that the block below takes many reads.
    RawSocket peer = socket_test::Connect(kPort, kLoopback, 16 * 1024);
    ASSERT_TRUE(peer.IsOpen());
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED));

    std::vector<std::uint8_t> block(256 * 1024 *
                                    static_cast<std::size_t>(test_support::TimeScale()));
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
    }
    std::atomic<bool> sending{true};
    std::vector<std::uint8_t> arrived;
    std::thread reader([&] {
        std::vector<std::uint8_t> buffer(block.size());
        const auto limit = std::chrono::steady_clock::now() + test_support::Scaled(60s);
        while (arrived.size() < block.size() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(read_every);
            std::size_t count = 0;
            plat::TcpReceive(peer.Get(), buffer.data(), buffer.size(), &count);
            arrived.insert(arrived.end(), buffer.begin(), buffer.begin() + count);
            if (!sending.load() && count == 0) {
                break;
            }
        }
    });
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t result = 99;
    std::uint32_t sent = 0;
    for (std::uint32_t offset = 0; offset < block.size(); offset += sent) {
        result =
            VT_WIN32_SOCKET_AUTO_SendData(server, block.data() + offset,
                                          static_cast<std::uint32_t>(block.size()) - offset, &sent);
        if (result != VT_WIN32_SOCKET_RESULT_DONE) {
            break;
        }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    sending.store(false);
    reader.join();
    EXPECT_EQ(result, VT_WIN32_SOCKET_RESULT_DONE);
    EXPECT_TRUE(arrived == block);
    EXPECT_GT(took, stall_limit);  // or the test has not shown anything
    EXPECT_EQ(EventLog::Instance().Count(server, VT_WIN32_SOCKET_EVENT_DISCONNECTED), 0);
}

TEST_F(VtWin32Socket, NameAndAddressLimits) {
    Lease(26107);
    // 127.100.100.100 is a loopback address of 15 characters, so the cut address still works.
    const VtAutoSocketSettings long_address{.address = "127.100.100.1009", .port = 26107};
    std::uint32_t handle = 0;
    ASSERT_TRUE(VT_WIN32_SOCKET_AUTO_Create(&handle, "FifteenCharName", &long_address));
    VtAutoSocketInfo info{};
    ASSERT_TRUE(VT_WIN32_SOCKET_AUTO_GetInfo_i(handle, &info));
    EXPECT_STREQ(info.name, "FifteenCharName");
    EXPECT_STREQ(info.address, "127.100.100.100");
    EXPECT_EQ(info.port, 26107);
    // The socket's own thread takes up listening; on a loaded machine that may come a little later.
    EXPECT_TRUE(Eventually([&] { return StateOf(handle) == VtAutoSocketState::kListening; }));
    EXPECT_TRUE(socket_test::Connect(26107, "127.100.100.100").IsOpen());

    desktop_test::ChildConsole console;
    EXPECT_EXIT(
        {
            console.Redirect();
            CreateNamed("SixteenCharsName", 26108);
        },
        ::testing::ExitedWithCode(252), "");
    EXPECT_NE(console.Text().find("socket name longer than 15 characters"), std::string::npos);
}

// A death-test child runs its test again from the start in a new process, leasing the test's ports
// again while its parent holds them: the parent's lease must cover it, or the child waits for the
// lease until it gives up.
TEST_F(VtWin32Socket, ADeathTestChildTakesItsPortsOnItsParentsLease) {
    const auto start = std::chrono::steady_clock::now();
    Lease(26132);
    const bool quick = std::chrono::steady_clock::now() - start < 5s;
    // _exit, as the runtime ends a process: the socket module's thread may still run.
    EXPECT_EXIT(::_exit(quick ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Waits until the state thread rests (waits without a time-out, not woken since) and has made no
// pass for 100 ms (at most 5 s, stretched under the sanitizers); true then. The rest is what the
// thread says of itself, so a thread held off the processor by a loaded machine cannot look settled
// while a timed pass is still due; the 100 ms cover a wake-up given just before it went to wait.
bool StatePassesSettle() {
    const auto give_up = std::chrono::steady_clock::now() + test_support::Scaled(5000ms);
    std::uint32_t passes = VT_WIN32_SOCKET_GetStatePasses_i();
    auto still_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
        const std::uint32_t now = VT_WIN32_SOCKET_GetStatePasses_i();
        if (now != passes || !VT_WIN32_SOCKET_StateThreadRests_i()) {
            passes = now;
            still_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - still_since >= 100ms) {
            return true;
        }
    }
    return false;
}

// The state thread sleeps while its sockets are quiet (passes counted, not timed): listening,
// and connected without traffic; once it rests, no pass comes however late the machine runs it. A
// peer, data and a close wake it; bytes left unread are reported again at every period until they
// are read.
TEST_F(VtWin32Socket, StateThreadSleepsWhileEverySocketIsQuiet) {
    constexpr std::uint16_t kPort = 26136;
    const std::uint32_t server = Create("Quiet", kPort);
    ASSERT_EQ(StateOf(server), VtAutoSocketState::kListening);
    const struct {
        const char* what;
    } quiet_cases[] = {{"listening"}, {"connected, no traffic"}, {"connected, bytes read"}};
    RawSocket peer;
    for (const auto& c : quiet_cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StatePassesSettle()) << "the state thread keeps passing";
        const std::uint32_t passes = VT_WIN32_SOCKET_GetStatePasses_i();
        std::this_thread::sleep_for(300ms);  // six periods of the old fixed pass
        EXPECT_EQ(VT_WIN32_SOCKET_GetStatePasses_i(), passes);
        EXPECT_TRUE(VT_WIN32_SOCKET_StateThreadRests_i());
        if (!peer.IsOpen()) {
            peer = socket_test::Connect(kPort);
            ASSERT_TRUE(peer.IsOpen());
            ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED));
        } else if (EventLog::Instance().Count(server, VT_WIN32_SOCKET_EVENT_DATA_WAITING) == 0) {
            ASSERT_TRUE(socket_test::SendAll(peer, {'a', 'b', 'c'}));
            // Reported when the bytes arrive and again while they wait.
            ASSERT_TRUE(
                EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_DATA_WAITING, 3));
            const std::vector<std::uint8_t> bytes = Drain(server);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
        }
    }
    peer.Close();
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_DISCONNECTED));
    EXPECT_TRUE(Eventually([&] { return StateOf(server) == VtAutoSocketState::kListening; }));
}

TEST_F(VtWin32Socket, EmptySlotBehindAHandleEndsTheProcess) {
    struct Case {
        const char* name;
        void (*call)(std::uint32_t handle);
    };
    static constexpr Case kCases[] = {
        {"GetState", [](std::uint32_t h) { VT_WIN32_SOCKET_AUTO_GetState(h); }},
        {"SendData", [](std::uint32_t h) { VT_WIN32_SOCKET_AUTO_SendData(h, "x", 1, nullptr); }},
        {"ReceiveData",
         [](std::uint32_t h) {
             std::uint8_t byte = 0;
             VT_WIN32_SOCKET_AUTO_ReceiveData(h, &byte, 1, nullptr);
         }},
        {"HasDataAvailable", [](std::uint32_t h) { VT_WIN32_SOCKET_AUTO_HasDataAvailable(h); }},
        {"SynchronizeReceiver",
         [](std::uint32_t h) { VT_WIN32_SOCKET_AUTO_SynchronizeReceiver(h); }},
        {"TxIsOngoing", [](std::uint32_t h) { VT_WIN32_SOCKET_AUTO_TxIsOngoing(h); }},
        {"WaitWhileTxIsOngoing",
         [](std::uint32_t h) { VT_WIN32_SOCKET_AUTO_WaitWhileTxIsOngoing(h); }},
        {"InstallEventCallback",
         [](std::uint32_t h) { VT_WIN32_SOCKET_AUTO_InstallEventCallback(h, nullptr); }},
        {"Dispose", [](std::uint32_t h) { VT_WIN32_SOCKET_AUTO_Dispose(h); }},
        {"Recreate",
         [](std::uint32_t h) {
             const VtAutoSocketSettings settings{.address = kLoopback, .port = 26109};
             std::uint32_t out = 0;
             VT_WIN32_SOCKET_AUTO_CreateOrRecreate(&out, "Again", &settings, h);
         }},
    };
    for (const Case& test : kCases) {
        for (std::uint32_t handle : {0u, 7u, VT_WIN32_SOCKET_SLOTS + 1}) {
            if (handle == 0 && std::string(test.name) == "Recreate") {
                continue;  // handle 0 asks for a new socket
            }
            SCOPED_TRACE(std::string(test.name) + " on handle " + std::to_string(handle));
            desktop_test::ChildConsole console;
            EXPECT_EXIT(
                {
                    console.Redirect();
                    test.call(handle);
                },
                ::testing::ExitedWithCode(252), "");
        }
    }
}

TEST_F(VtWin32Socket, FullTableEndsTheProcess) {
    constexpr std::uint16_t kPort = 26110;
    // One listener, one accepted peer and 1023 clients waiting in its accept queue.
    if (plat::RaiseDescriptorLimit(2400) < 2400) {
        GTEST_SKIP() << "too few descriptors for a full table";
    }
    desktop_test::ChildConsole console;
    EXPECT_EXIT(
        {
            console.Redirect();
            plat::RaiseDescriptorLimit(2400);
            for (std::uint32_t i = 0; i < VT_WIN32_SOCKET_SLOTS; ++i) {
                if (CreateNamed("Many", kPort) != i + 1) {
                    std::_Exit(3);  // slots are taken from 1 upward
                }
            }
            CreateNamed("OneTooMany", kPort);
        },
        ::testing::ExitedWithCode(252), "");
    EXPECT_NE(console.Text().find("socket table full"), std::string::npos);
}

TEST_F(VtWin32Socket, TracesShowTheTrafficOnlyWhenSwitchedOn) {
    constexpr std::uint16_t kPort = 26111;
    const std::uint32_t server = Create("Srv", kPort);
    const std::uint32_t client = Create("Cli", kPort);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED));
    desktop_test::CapturedOutput output;

    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_SendData(client, "q", 1, nullptr), VT_WIN32_SOCKET_RESULT_DONE);
    ASSERT_EQ(Drain(server).size(), 1u);
    EXPECT_EQ(output.Text(), "");

    VT_WIN32_SOCKET_SetTrafficTrace_i(true);
    EXPECT_EQ(VT_WIN32_SOCKET_AUTO_SendData(client, "AB\r\0", 4, nullptr),
              VT_WIN32_SOCKET_RESULT_DONE);
    ASSERT_EQ(Drain(server).size(), 4u);
    EXPECT_EQ(output.Text(), "Cli >> AB<0D><00>\r\nSrv << AB<0D><00>\r\n");
}

TEST_F(VtWin32Socket, FinalizeClosesEverySocketAndStopsTheEvents) {
    constexpr std::uint16_t kPort = 26112;
    const std::uint32_t server = Create("Server", kPort);
    Create("Client", kPort);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED));

    VT_WIN32_SYSTEM_FinalizeEnvironment();
    EventLog::Instance().Clear();
    // The port is free again: nobody listens on it any more.
    EXPECT_TRUE(socket_test::Listen(kPort).IsOpen());
    VtAutoSocketInfo info{};
    EXPECT_FALSE(VT_WIN32_SOCKET_AUTO_GetInfo_i(server, &info));
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(EventLog::Instance().Of(server).empty());
}

// A kernel task whose send waits for room gives the run token up meanwhile: ticks and a more
// urgent task keep running.
TEST_F(VtWin32Socket, TaskWaitingInASendDoesNotStallTheKernel) {
    constexpr std::uint16_t kPort = 26113;
    const std::uint32_t server = Create("Server", kPort);  // never reads
    static std::uint32_t client = 0;
    client = Create("Client", kPort);
    ASSERT_TRUE(EventLog::Instance().WaitFor(server, VT_WIN32_SOCKET_EVENT_CONNECTED));

    static std::atomic<bool> sending{false};
    static std::atomic<bool> done{false};
    static std::atomic<int> urgent_rounds{0};
    static std::uint32_t result = 99;
    static std::vector<std::uint8_t> flood(64 * 1024 * 1024, 0x33);
    sending = false;
    done = false;
    urgent_rounds = 0;

    kernel_test::KernelHarness kernel;
    static RtosEvent go{};
    static RtosTaskControlBlock sender{};
    static RtosTaskControlBlock urgent{};
    RTOS_OSAL_WIN32_CreateEvent(&go);
    RTOS_OSAL_WIN32_CreateTask(
        &sender, "Sender", 50,
        [](void*) {
            RTOS_OSAL_WIN32_WaitEvent(&go, RTOS_WAIT_FOREVER);
            sending = true;
            result = VT_WIN32_SOCKET_AUTO_SendData(
                client, flood.data(), static_cast<std::uint32_t>(flood.size()), nullptr);
            done = true;
            RTOS_OSAL_WIN32_WaitEvent(&go, RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(
        &urgent, "Urgent", 10,
        [](void*) {
            for (;;) {
                RTOS_OSAL_WIN32_Delay(1);
                if (sending && !done) {
                    ++urgent_rounds;
                }
            }
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    // Signal and ticks as the interrupt thread gives them, without waiting for the tasks to go
    // quiet (the sender does not while it sends).
    RTOS_OSAL_WIN32_EnterIRQ();
    RTOS_OSAL_WIN32_SignalEvent(&go, false);
    RTOS_OSAL_WIN32_ExitIRQ();
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!done && std::chrono::steady_clock::now() < limit) {
        RTOS_OSAL_WIN32_EnterIRQ();
        RTOS_OSAL_WIN32_OSTickHandler();
        RTOS_OSAL_WIN32_ExitIRQ();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(done.load());
    EXPECT_EQ(result, VT_WIN32_SOCKET_RESULT_SOCKET_ERROR);
    // About one round per tick during the send's second of waiting on a quiet machine (a loaded
    // one gives the test's tick loop and the urgent task far fewer turns: 15 seen beside
    // stress -c 16 under ThreadSanitizer); none had the sender kept the run token (the ticks
    // would have waited for it).
    EXPECT_GT(urgent_rounds.load(), 0);
    kernel.Stop();
}

}  // namespace
