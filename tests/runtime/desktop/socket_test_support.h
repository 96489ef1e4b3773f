// Helpers for the auto-socket and serial-device suites: an environment with the socket module
// started and the port ready, an event log that callbacks write into, and plain loopback peers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../support/time_scale.h"
#include "plat_socket.h"
#include "vt_win32_socket.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"

namespace socket_test {

using namespace std::chrono_literals;

inline constexpr const char* kLoopback = "127.0.0.1";
// Upper bound of a wait for an event: far above the 47 ms of a pass, stretched for the slower
// builds (a sanitizer build on a loaded machine took over 3 s to report a connect).
inline std::chrono::milliseconds EventWait() {
    return test_support::Scaled(std::chrono::milliseconds(3000));
}

// Every event any callback reported, in order: {handle, event}.
class EventLog {
  public:
    static EventLog& Instance() {
        static EventLog log;
        return log;
    }
    static void Record(std::uint32_t handle, std::uint32_t event) { Instance().Add(handle, event); }

    void Add(std::uint32_t handle, std::uint32_t event) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entries_.emplace_back(handle, event);
        }
        changed_.notify_all();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }
    int Count(std::uint32_t handle, std::uint32_t event) {
        std::lock_guard<std::mutex> lock(mutex_);
        int count = 0;
        for (const auto& entry : entries_) {
            count += entry.first == handle && entry.second == event ? 1 : 0;
        }
        return count;
    }
    // The events of one handle, in order, without the ones given in skip.
    std::vector<std::uint32_t> Of(std::uint32_t handle, std::vector<std::uint32_t> skip = {}) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::uint32_t> events;
        for (const auto& entry : entries_) {
            bool skipped = false;
            for (std::uint32_t event : skip) {
                skipped = skipped || entry.second == event;
            }
            if (entry.first == handle && !skipped) {
                events.push_back(entry.second);
            }
        }
        return events;
    }
    // Waits (bounded) until handle has reported event at least count times.
    bool WaitFor(std::uint32_t handle, std::uint32_t event, int count = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, EventWait(), [&] {
            int seen = 0;
            for (const auto& entry : entries_) {
                seen += entry.first == handle && entry.second == event ? 1 : 0;
            }
            return seen >= count;
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries_;
};

// Polls condition every 2 ms until it holds or EventWait() has passed.
template <typename Condition>
bool Eventually(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + EventWait();
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

inline VtAutoSocketState StateOf(std::uint32_t handle) {
    VtAutoSocketInfo info{};
    EXPECT_TRUE(VT_WIN32_SOCKET_AUTO_GetInfo_i(handle, &info));
    return info.state;
}

// Test fixture body: the given environment modules started and the port ready; stopped again at
// the end. Death tests run in threadsafe style (the state thread runs).
class ReadyEnvironment {
  public:
    ReadyEnvironment(const vantor::EnvironmentModule* rows, std::size_t count) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EventLog::Instance().Clear();
        VT_WIN32_SYSTEM_InitializeModule();
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(rows, count);
        EXPECT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
    }
    ~ReadyEnvironment() {
        VT_WIN32_SYSTEM_FinalizeEnvironment();
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
        VT_WIN32_SOCKET_SetTrafficTrace_i(false);
        VT_WIN32_SOCKET_SetSendStallLimit_i(0);
    }
    ReadyEnvironment(const ReadyEnvironment&) = delete;
    ReadyEnvironment& operator=(const ReadyEnvironment&) = delete;
};

inline constexpr vantor::EnvironmentModule kSocketModule{
    .name = "sockets",
    .initialize = [] { return VT_WIN32_SOCKET_InitializeModule(), true; },
    .finalize = VT_WIN32_SOCKET_FinalizeModule,
    .decides_result = false};

// ---- Plain loopback peers -------------------------------------------------------------------

// A socket closed at the end of its scope.
class RawSocket {
  public:
    explicit RawSocket(plat::Socket socket = plat::kNoSocket) : socket_(socket) {}
    ~RawSocket() { Close(); }
    RawSocket(RawSocket&& other) noexcept
        : socket_(std::exchange(other.socket_, plat::kNoSocket)) {}
    RawSocket& operator=(RawSocket&& other) noexcept {
        Close();
        socket_ = std::exchange(other.socket_, plat::kNoSocket);
        return *this;
    }

    plat::Socket Get() const { return socket_; }
    bool IsOpen() const { return socket_ != plat::kNoSocket; }
    void Close() {
        plat::TcpClose(socket_);
        socket_ = plat::kNoSocket;
    }

  private:
    plat::Socket socket_;
};

inline RawSocket Listen(std::uint16_t port, int backlog = plat::kLargestBacklog,
                        const char* address = kLoopback) {
    RawSocket listener(plat::TcpOpen());
    if (plat::TcpListen(listener.Get(), address, port, backlog) != plat::SocketStatus::kDone) {
        listener.Close();
    }
    return listener;
}

// The next peer of a listener, waiting at most EventWait(); not open when none came.
inline RawSocket Accept(const RawSocket& listener) {
    plat::Socket accepted = plat::kNoSocket;
    Eventually(
        [&] { return plat::TcpAccept(listener.Get(), &accepted) == plat::SocketStatus::kDone; });
    return RawSocket(accepted);
}

// A client connected to address:port, waiting at most 2 s; not open when that failed. A
// receive_buffer above 0 fixes the client's receive buffer (and so the window it offers) first.
inline RawSocket Connect(std::uint16_t port, const char* address = kLoopback,
                         std::size_t receive_buffer = 0) {
    RawSocket client(plat::TcpOpen());
    if (receive_buffer > 0) {
        plat::TcpSetReceiveBuffer(client.Get(), receive_buffer);
    }
    plat::SocketStatus status = plat::TcpConnect(client.Get(), address, port);
    if (status == plat::SocketStatus::kInProgress) {
        status = plat::TcpConnectOutcome(client.Get(), 2000);
    }
    if (status != plat::SocketStatus::kDone) {
        client.Close();
    }
    return client;
}

inline bool SendAll(const RawSocket& socket, const std::vector<std::uint8_t>& bytes) {
    std::size_t offset = 0;
    return Eventually([&] {
               std::size_t sent = 0;
               const plat::SocketStatus status =
                   plat::TcpSend(socket.Get(), bytes.data() + offset, bytes.size() - offset, &sent);
               offset += sent;
               return offset == bytes.size() || (status != plat::SocketStatus::kDone &&
                                                 status != plat::SocketStatus::kWouldBlock);
           }) &&
           offset == bytes.size();
}

// Exactly count bytes from a plain socket, waiting at most EventWait() for them.
inline std::vector<std::uint8_t> ReceiveExactly(const RawSocket& socket, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t offset = 0;
    Eventually([&] {
        std::size_t received = 0;
        plat::TcpReceive(socket.Get(), bytes.data() + offset, count - offset, &received);
        offset += received;
        return offset == count;
    });
    bytes.resize(offset);
    return bytes;
}

}  // namespace socket_test
