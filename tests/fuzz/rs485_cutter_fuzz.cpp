// Fuzz entry of the RS485 bridge's frame cutter. Input: pairs of {gap, byte}: the gap (0-255 ms)
// passes before the byte arrives. Checks that a completed frame is one the board may take (its
// fourth byte the count of the bytes after the head, 10 to 259 bytes in all) and that a partial
// frame never outlives its silence.
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "sim_rs485.h"

namespace {

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rs485FrameCutter cutter;
    Rs485FrameCutter::Clock::time_point now{};
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        now += std::chrono::milliseconds(data[at]);
        cutter.Expire(now);
        Require(cutter.Kept() <= SIM_RS485_MAX_FRAME);
        if (cutter.Take(data[at + 1], now)) {
            const auto frame = cutter.Frame();
            Require(frame.size() >= 10 && frame.size() <= SIM_RS485_MAX_FRAME);
            Require(frame.size() == 4u + frame[3]);
        }
        const int left = cutter.MsUntilExpiry(now);
        Require(left >= -1 && left <= static_cast<int>(SIM_RS485_SILENCE.count()));
    }
    return 0;
}
