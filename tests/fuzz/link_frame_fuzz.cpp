// Feeds arbitrary bytes to the frame decoder and the frame check of both link ends. The frame is
// copied into a buffer of exactly its size, so the address sanitizer catches any read past it.
// A libFuzzer build: clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -Icommon
//   tests/fuzz/link_frame_fuzz.cpp common/app_crc.cpp common/app_link_frame.cpp
#include "link_frame_fuzz.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "app_link_frame.h"

namespace {

constexpr std::size_t kHeader = 5;
constexpr std::uint8_t kUntouched = 0xA5;

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

// A decoded frame must encode back to the very bytes it came from.
void CheckDecode(const std::uint8_t* frame, std::size_t count) {
    LinkFrame decoded{};
    if (APP_LINK_DecodeFrame(frame, count, &decoded) == 0) {
        return;
    }
    const std::size_t length = decoded.payload.size();
    Require(length <= LINK_FRAME_MAX_PAYLOAD && count >= length + LINK_FRAME_OVERHEAD);
    std::array<std::uint8_t, LINK_FRAME_MAX_SIZE> again{};
    Require(APP_LINK_EncodeFrame(decoded, again.data(), again.size()) ==
            length + LINK_FRAME_OVERHEAD);
    Require(std::equal(again.begin(), again.begin() + length + LINK_FRAME_OVERHEAD, frame));
}

}  // namespace

int LinkFrameFuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) {
        return 0;
    }
    const std::size_t count = size - kHeader;
    auto frame = std::make_unique<std::uint8_t[]>(count);
    std::copy(data + kHeader, data + size, frame.get());
    CheckDecode(frame.get(), count);

    const bool slave_side = (data[0] & 1) != 0;
    const bool own_addresses = (data[0] & 2) != 0 && count >= 4;
    const std::uint32_t expected = APP_LINK_AddressWord(
        own_addresses ? frame[2] : data[3], own_addresses ? frame[3] : data[4], slave_side ? 1 : 0);
    std::array<std::uint8_t, LINK_FRAME_MAX_PAYLOAD> payload;
    payload.fill(kUntouched);
    std::uint16_t length = 0xFFFF;
    std::uint8_t sequence = data[1];
    LinkDeviceFlags flags = data[2];
    const std::uint8_t result = APP_LINK_CheckFrame(
        expected, count, frame.get(), &length, payload.data(), payload.size(), &sequence, &flags);
    LinkFrame decoded{};
    const bool sound = APP_LINK_DecodeFrame(frame.get(), count, &decoded) == 1;
    if (result == 1) {
        Require(sound && length == decoded.payload.size());
        Require(std::equal(decoded.payload.begin(), decoded.payload.end(), payload.begin()));
        Require((flags & data[2]) == data[2]);  // an accepted frame only adds receive bits
        return 1;
    }
    Require(result == 0 && length == 0xFFFF);
    Require(std::all_of(payload.begin(), payload.end(),
                        [](std::uint8_t b) { return b == kUntouched; }));
    // A rejection may only ask for a resend.
    Require(sequence == data[1] && (flags & data[2]) == data[2] &&
            (flags & ~LINK_RESEND) == (data[2] & ~LINK_RESEND));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LinkFrameFuzzOne(data, size);
    return 0;
}
