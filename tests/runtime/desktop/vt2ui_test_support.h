// A byte stream standing in for the link's auto socket, and helpers to build and read packets.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "plat_process.h"
#include "vt_win32_vt2ui.h"

namespace vt2ui_test {

// One packet as the far end sees it.
struct Packet {
    std::uint32_t type;
    std::string payload;
};

// The stream: bytes to be received arrive in the chunks given (one receive takes at most one
// chunk), bytes sent are collected. Sends can be made to fail from the n-th call on.
class FakeStream {
  public:
    void Feed(const std::string& bytes) {
        std::lock_guard lock(mutex_);
        if (!bytes.empty()) {
            chunks_.emplace_back(bytes);
        }
    }
    std::string Sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    void ClearSent() {
        std::lock_guard lock(mutex_);
        sent_.clear();
    }
    std::string Waiting() {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const std::string& chunk : chunks_) {
            all += chunk;
        }
        return all;
    }
    // Send calls from number n (1-based) on fail; 0: never.
    void FailSendsFrom(int n) {
        std::lock_guard lock(mutex_);
        fail_from_ = n;
        sends_ = 0;
    }
    void SetConnected(bool connected) {
        std::lock_guard lock(mutex_);
        connected_ = connected;
    }

    static const vantor::Vt2UiTransport& Transport();
    static FakeStream& Instance() {
        static FakeStream stream;
        return stream;
    }
    void Reset() {
        std::lock_guard lock(mutex_);
        chunks_.clear();
        sent_.clear();
        fail_from_ = 0;
        sends_ = 0;
        connected_ = true;
    }

  private:
    std::mutex mutex_;
    std::deque<std::string> chunks_;
    std::string sent_;
    int fail_from_ = 0;
    int sends_ = 0;
    bool connected_ = true;

    static bool IsConnected(std::uint32_t) {
        std::lock_guard lock(Instance().mutex_);
        return Instance().connected_;
    }
    static bool HasData(std::uint32_t) {
        std::lock_guard lock(Instance().mutex_);
        return !Instance().chunks_.empty();
    }
    static std::uint32_t Send(std::uint32_t, const std::uint8_t* bytes, std::uint32_t count,
                              std::uint32_t* sent) {
        FakeStream& self = Instance();
        std::lock_guard lock(self.mutex_);
        *sent = 0;
        ++self.sends_;
        if (self.fail_from_ != 0 && self.sends_ >= self.fail_from_) {
            return vantor::kStreamError;
        }
        self.sent_.append(reinterpret_cast<const char*>(bytes), count);
        *sent = count;
        return vantor::kStreamDone;
    }
    static std::uint32_t Receive(std::uint32_t, std::uint8_t* buffer, std::uint32_t size,
                                 std::uint32_t* count) {
        FakeStream& self = Instance();
        std::lock_guard lock(self.mutex_);
        *count = 0;
        if (!self.connected_) {
            return vantor::kStreamNotConnected;
        }
        if (self.chunks_.empty()) {
            return vantor::kStreamDone;
        }
        std::string& chunk = self.chunks_.front();
        const std::size_t take = std::min<std::size_t>(size, chunk.size());
        std::copy_n(chunk.data(), take, buffer);
        chunk.erase(0, take);
        if (chunk.empty()) {
            self.chunks_.pop_front();
        }
        *count = static_cast<std::uint32_t>(take);
        return vantor::kStreamDone;
    }
    static void Synchronize(std::uint32_t) {
        FakeStream& self = Instance();
        std::lock_guard lock(self.mutex_);
        while (!self.chunks_.empty()) {
            std::string& chunk = self.chunks_.front();
            const std::size_t zero = chunk.find('\0');
            if (zero != std::string::npos) {
                chunk.erase(0, zero);
                return;
            }
            self.chunks_.pop_front();
        }
    }
};

inline const vantor::Vt2UiTransport& FakeStream::Transport() {
    static const vantor::Vt2UiTransport transport{
        .is_connected = IsConnected,
        .has_data = HasData,
        .send = Send,
        .receive = Receive,
        .synchronize = Synchronize,
    };
    return transport;
}

// The bytes of a packet with a correct header.
inline std::string PacketBytes(std::uint32_t type, const std::string& payload) {
    std::uint8_t header[VT_WIN32_VT2UI_HEADER_SIZE];
    vantor::EncodeVt2UiHeader(type, static_cast<std::uint32_t>(payload.size()), header);
    return std::string(reinterpret_cast<const char*>(header), sizeof header) + payload;
}

// How the end of a stream is read: a copy taken while the writer still sends may end inside a
// packet (header and payload are sent one after the other).
enum class StreamEnd { kWhole, kMayBeCut };

// Splits a byte stream into packets; stops at the first bad header (reported as a failure), and at
// a packet cut off by the end of the bytes (a failure unless the end may be cut).
inline std::vector<Packet> SplitPackets(const std::string& bytes,
                                        StreamEnd end = StreamEnd::kWhole) {
    std::vector<Packet> packets;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t left = bytes.size() - at;
        if (end == StreamEnd::kMayBeCut && left < VT_WIN32_VT2UI_HEADER_SIZE) {
            break;
        }
        vantor::Vt2UiPacketHeader header{};
        const std::uint32_t result =
            vantor::DecodeVt2UiHeader(reinterpret_cast<const std::uint8_t*>(bytes.data() + at),
                                      left, VT_WIN32_VT2UI_BUFFER_SIZE, &header);
        if (result != 0) {
            ADD_FAILURE() << "bad packet at byte " << at;
            break;
        }
        if (left - VT_WIN32_VT2UI_HEADER_SIZE < header.length) {
            if (end == StreamEnd::kWhole) {
                ADD_FAILURE() << "packet cut off at byte " << at;
            }
            break;
        }
        at += VT_WIN32_VT2UI_HEADER_SIZE;
        packets.push_back({header.type, bytes.substr(at, header.length)});
        at += header.length;
    }
    return packets;
}

// Builds a German locale (decimal comma) below folder with localedef and selects it for the whole
// process, so that number texts that follow the locale would show a comma. False when the locale
// cannot be made here.
inline bool SelectDecimalCommaLocale(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::string target = folder + "/de_DE.UTF-8";
    const plat::SpawnResult made = plat::Spawn(
        "/usr/bin/localedef", {"localedef", "-i", "de_DE", "-f", "UTF-8", target}, true);
    if (!made.started || made.status != 0) {
        return false;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
           std::localeconv()->decimal_point[0] == ',';
}

}  // namespace vt2ui_test
