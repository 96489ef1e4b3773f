// What one round of the EEPROM kill test writes, shared by the child and the test.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "slave_ee.h"

namespace kill_round {

inline constexpr std::size_t kFirstRecord = 5;
inline constexpr std::size_t kRecords = 24;  // records 5-28
inline constexpr std::size_t kValueSize = 8;

using Value = std::array<std::uint8_t, kValueSize>;

inline std::size_t RecordOf(std::uint32_t round) {
    return kFirstRecord + round % kRecords;
}

inline Value ValueOf(std::uint32_t round) {
    const std::uint32_t words[] = {round, ~round};
    Value value{};
    for (std::size_t i = 0; i < kValueSize; ++i) {
        value[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    }
    return value;
}

// The data of command 410 for round: address, length 8, the value, padding to 32 bytes.
inline std::vector<std::uint8_t> Request(std::uint32_t round) {
    const auto address = static_cast<std::uint32_t>(RecordOf(round) * SLAVE_EE_RECORD_SIZE);
    std::vector<std::uint8_t> data(6 + 32, 0);
    data[2] = static_cast<std::uint8_t>(address >> 8);
    data[3] = static_cast<std::uint8_t>(address);
    data[5] = kValueSize;
    const Value value = ValueOf(round);
    for (std::size_t i = 0; i < kValueSize; ++i) {
        data[6 + i] = value[i];
    }
    return data;
}

}  // namespace kill_round
