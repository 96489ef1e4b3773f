// TCP wrapper on loopback: connect, accept, transfer, end of stream, reset without SIGPIPE, the
// wait on several sockets and a wake-up.
// Ports 26115-26119 belong to this suite, leased while a test uses them (see port_lease.h).
#include "plat_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "../support/port_lease.h"

#include "plat_serial.h"

namespace {

using namespace std::chrono_literals;
using plat::SocketStatus;

// A numeric address only: TcpConnect refuses a host name such as localhost, as the first test
// shows.
constexpr const char* kLoopback = "127.0.0.1";

// Repeats call every 1 ms until it gives something other than kWouldBlock, for at most 2 s.
template <typename Call>
SocketStatus UntilNotWouldBlock(Call call) {
    // The status starts as kWouldBlock so that the assignment in the loop condition decides. The
    // call runs at most 2000 times, and if every run would block, kWouldBlock is returned.
    SocketStatus status = SocketStatus::kWouldBlock;
    for (int i = 0; i < 2000 && (status = call()) == SocketStatus::kWouldBlock; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    return status;
}

// The lease, declared first, is destroyed last, after the destructor body has closed the accepted
// end, the client and the listener, so the port stays leased until all three sockets are closed.
struct Pair {
    test_support::PortLease lease;
    plat::Socket listener = plat::kNoSocket;
    plat::Socket client = plat::kNoSocket;
    plat::Socket server = plat::kNoSocket;

    // A test that closes one end itself sets it back to kNoSocket, which TcpClose accepts without
    // failing.
    ~Pair() {
        plat::TcpClose(server);
        plat::TcpClose(client);
        plat::TcpClose(listener);
    }
};

// A connected pair on port: listener, client and accepted server end.
void Connect(std::uint16_t port, Pair& pair) {
    pair.lease = test_support::PortLease(port);
    pair.listener = plat::TcpOpen();
    ASSERT_NE(pair.listener, plat::kNoSocket);
    ASSERT_EQ(plat::TcpListen(pair.listener, kLoopback, port), SocketStatus::kDone);
    // With no client yet, accept must report kWouldBlock instead of waiting, which shows that the
    // listener does not block.
    ASSERT_EQ(plat::TcpAccept(pair.listener, &pair.server), SocketStatus::kWouldBlock);
    pair.client = plat::TcpOpen();
    SocketStatus status = plat::TcpConnect(pair.client, kLoopback, port);
    // A connect may finish at once or report kInProgress; only in the second case is its outcome
    // polled through TcpConnectOutcome.
    if (status == SocketStatus::kInProgress) {
        status = UntilNotWouldBlock([&] { return plat::TcpConnectOutcome(pair.client, 10); });
    }
    ASSERT_EQ(status, SocketStatus::kDone);
    // The client can count as connected before the listener has the connection ready, so accept is
    // retried as well.
    ASSERT_EQ(UntilNotWouldBlock([&] { return plat::TcpAccept(pair.listener, &pair.server); }),
              SocketStatus::kDone);
}

TEST(PlatSocket, ConnectToNobodyOrToABadAddressFails) {
    const test_support::PortLease lease(26115);
    const plat::Socket refused = plat::TcpOpen();
    // The port is leased but nothing listens on it, so the connect must end in kError, either at
    // once or after kInProgress.
    SocketStatus status = plat::TcpConnect(refused, kLoopback, 26115);
    if (status == SocketStatus::kInProgress) {
        status = UntilNotWouldBlock([&] { return plat::TcpConnectOutcome(refused, 10); });
    }
    EXPECT_EQ(status, SocketStatus::kError);
    EXPECT_TRUE(plat::TcpClose(refused));

    const plat::Socket bad = plat::TcpOpen();
    // A host name, a null address and an octet above 255 are all refused, and the same unconnected
    // socket serves for all three.
    EXPECT_EQ(plat::TcpConnect(bad, "localhost", 26115), SocketStatus::kError);
    EXPECT_EQ(plat::TcpConnect(bad, nullptr, 26115), SocketStatus::kError);
    EXPECT_EQ(plat::TcpListen(bad, "127.0.0.256", 26115), SocketStatus::kError);
    EXPECT_TRUE(plat::TcpClose(bad));
    EXPECT_TRUE(plat::TcpClose(plat::kNoSocket));
}

TEST(PlatSocket, BytesCrossPeekLeavesThemAndEndOfStreamReadsAsZero) {
    Pair pair;
    ASSERT_NO_FATAL_FAILURE(Connect(26116, pair));
    std::uint8_t buffer[8] = {};
    // count starts at 99 so that the check below shows a receive with nothing waiting writes zero
    // into it.
    std::size_t count = 99;
    EXPECT_EQ(plat::TcpReceive(pair.server, buffer, sizeof buffer, &count),
              SocketStatus::kWouldBlock);
    EXPECT_EQ(count, 0u);

    const std::uint8_t bytes[] = {1, 0, 3};
    ASSERT_EQ(plat::TcpSend(pair.client, bytes, sizeof bytes, &count), SocketStatus::kDone);
    EXPECT_EQ(count, 3u);
    // The peek is retried until data arrives and copies 2 of the 3 bytes without taking them: the
    // receive after it still gets all three, the zero in the middle included.
    EXPECT_EQ(UntilNotWouldBlock([&] { return plat::TcpPeek(pair.server, buffer, 2, &count); }),
              SocketStatus::kDone);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(plat::TcpReceive(pair.server, buffer, sizeof buffer, &count), SocketStatus::kDone);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 3), std::vector<std::uint8_t>({1, 0, 3}));

    EXPECT_EQ(plat::TcpShutdown(pair.client), SocketStatus::kDone);
    // After the client's shutdown, a peek that returns kDone with a count of 0 is the end of the
    // stream.
    EXPECT_EQ(UntilNotWouldBlock([&] { return plat::TcpPeek(pair.server, buffer, 1, &count); }),
              SocketStatus::kDone);
    EXPECT_EQ(count, 0u);  // end of stream
}

TEST(PlatSocket, ResetPeerGivesResetOnSendAndReceiveWithoutSignal) {
    Pair pair;
    ASSERT_NO_FATAL_FAILURE(Connect(26117, pair));
    // Closing with unread bytes resets the connection.
    const std::uint8_t bytes[] = {9, 9};
    std::size_t count = 0;
    ASSERT_EQ(plat::TcpSend(pair.client, bytes, sizeof bytes, &count), SocketStatus::kDone);
    std::uint8_t byte = 0;
    // Waiting here makes sure the bytes have reached the server unread before it closes.
    ASSERT_EQ(UntilNotWouldBlock([&] { return plat::TcpPeek(pair.server, &byte, 1, &count); }),
              SocketStatus::kDone);
    EXPECT_TRUE(plat::TcpClose(pair.server));
    // Cleared so that Pair's destructor does not close it a second time.
    pair.server = plat::kNoSocket;

    // The client learns of the reset on a later receive, retried until it stops reporting
    // kWouldBlock.
    EXPECT_EQ(UntilNotWouldBlock([&] { return plat::TcpReceive(pair.client, &byte, 1, &count); }),
              SocketStatus::kReset);
    // A send after the reset would raise SIGPIPE without MSG_NOSIGNAL and end this program.
    SocketStatus sent = SocketStatus::kDone;
    // Sends may keep reporting kDone for a while after the reset; up to 100 are tried, and the
    // last one must report kReset.
    for (int i = 0; i < 100 && sent == SocketStatus::kDone; ++i) {
        sent = plat::TcpSend(pair.client, bytes, sizeof bytes, &count);
    }
    EXPECT_EQ(sent, SocketStatus::kReset);
    // Once the connection was reset, shutdown reports kNotConnected.
    EXPECT_EQ(plat::TcpShutdown(pair.client), SocketStatus::kNotConnected);
}

TEST(PlatSocket, SecondListenerOnAPortInUseFailsAndDescriptorLimitIsReported) {
    const test_support::PortLease lease(26118);
    const plat::Socket first = plat::TcpOpen();
    const plat::Socket second = plat::TcpOpen();
    EXPECT_EQ(plat::TcpListen(first, kLoopback, 26118), SocketStatus::kDone);
    // A second bind of the same loopback port is refused with kAddressInUse while the first socket
    // still listens.
    EXPECT_EQ(plat::TcpListen(second, kLoopback, 26118), SocketStatus::kAddressInUse);
    plat::TcpClose(second);
    plat::TcpClose(first);
    // The returned limit must reach at least the 16 asked for.
    EXPECT_GE(plat::RaiseDescriptorLimit(16), 16u);
}

// One wait: true when it ended before the time-out, and whether the watched socket was ready.
std::pair<bool, bool> WaitOn(plat::Socket socket, plat::Wakeup& wakeup, int timeout_ms) {
    // ready starts true, so a false afterwards shows that WaitForSockets wrote it.
    plat::SocketWatch watch{.socket = socket, .for_write = false, .ready = true};
    // For kNoSocket the watch list is empty (a count of 0), so only the wake-up or the time-out
    // can end the wait.
    const bool ended =
        plat::WaitForSockets(&watch, socket == plat::kNoSocket ? 0 : 1, wakeup, timeout_ms);
    return {ended, watch.ready};
}

// The wait ends for a waiting peer, arriving data, a close and the wake-up, and otherwise only at
// its time-out; a wake-up it ended for is taken back.
TEST(PlatSocket, WaitForSocketsEndsForAPeerDataACloseOrTheWakeup) {
    plat::Wakeup wakeup;
    ASSERT_TRUE(wakeup.IsValid());
    Pair pair;
    pair.lease = test_support::PortLease(26119);
    pair.listener = plat::TcpOpen();
    ASSERT_EQ(plat::TcpListen(pair.listener, kLoopback, 26119), SocketStatus::kDone);
    EXPECT_EQ(WaitOn(pair.listener, wakeup, 20), std::make_pair(false, false)) << "no peer yet";

    pair.client = plat::TcpOpen();
    const SocketStatus status = plat::TcpConnect(pair.client, kLoopback, 26119);
    // The connect may still be in progress; the listener turns ready once the peer is waiting to
    // be accepted.
    ASSERT_TRUE(status == SocketStatus::kDone || status == SocketStatus::kInProgress);
    EXPECT_EQ(WaitOn(pair.listener, wakeup, 2000), std::make_pair(true, true)) << "peer waits";
    ASSERT_EQ(plat::TcpAccept(pair.listener, &pair.server), SocketStatus::kDone);

    EXPECT_EQ(WaitOn(pair.server, wakeup, 20), std::make_pair(false, false)) << "no data yet";
    std::size_t sent = 0;
    ASSERT_EQ(UntilNotWouldBlock([&] { return plat::TcpSend(pair.client, "x", 1, &sent); }),
              SocketStatus::kDone);
    EXPECT_EQ(WaitOn(pair.server, wakeup, 2000), std::make_pair(true, true)) << "data";

    wakeup.Signal();
    EXPECT_EQ(WaitOn(plat::kNoSocket, wakeup, 2000).first, true) << "woken";
    EXPECT_EQ(WaitOn(plat::kNoSocket, wakeup, 0).first, false) << "the wake-up was taken back";

    char byte = 0;
    std::size_t received = 0;
    // The byte is read first so that the next readiness can come only from the close, not from
    // data still waiting.
    ASSERT_EQ(plat::TcpReceive(pair.server, &byte, 1, &received), SocketStatus::kDone);
    plat::TcpClose(pair.client);
    // Cleared so that Pair's destructor does not close the client a second time.
    pair.client = plat::kNoSocket;
    EXPECT_EQ(WaitOn(pair.server, wakeup, 2000), std::make_pair(true, true)) << "peer closed";
}

}  // namespace
