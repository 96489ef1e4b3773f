// Runs the board-message decoders' fuzz entry over seeded inputs: noise, and replies of every
// message row with random data and a few random damages, so that the message decoders are reached.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "board_message_fuzz.h"
#include "sensor_msg.h"

namespace {

// The family of a message id (LinkKind).
std::uint8_t KindOf(std::uint16_t id) {
    if (id == LINK_MSG_SENSOR_COMMAND) {
        return 0;
    }
    if (id < 200) {
        return 1;
    }
    return id < 300 ? 2 : 3;
}

std::vector<std::uint8_t> WellFormed(std::mt19937& random) {
    const LinkMessageLength& row =
        SensorMessageLengthTable[random() % std::size(SensorMessageLengthTable)];
    const std::uint8_t kind = KindOf(row.id);
    // Mostly the key of the family's position (board type 1: analog 0, memory 1, command 2;
    // endpoint 0), sometimes a key without a position.
    constexpr std::uint8_t kKeys[] = {2, 0, 1, 0};
    const std::uint8_t key =
        random() % 8 == 0 ? static_cast<std::uint8_t>(3 + random() % 5) : kKeys[kind];
    std::vector<std::uint8_t> input = {
        static_cast<std::uint8_t>(kind | key << 2), static_cast<std::uint8_t>(kind + 1),
        static_cast<std::uint8_t>(row.id >> 8), static_cast<std::uint8_t>(row.id), 0};
    const std::size_t data_size =
        kind == 1 || kind == 3 ? row.reply_length : random() % (row.reply_length + 1u);
    for (std::size_t i = 0; i < data_size; ++i) {
        input.push_back(static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random()));
    }
    if (data_size > 0 && random() % 2 == 0) {
        input[5] = 0;  // a sensor status of 0 reaches the data
    }
    return input;
}

void Damage(std::mt19937& random, std::vector<std::uint8_t>& input) {
    switch (random() % 6) {
        case 0:
        case 1:  // none
            break;
        case 2:
            input[1 + random() % (input.size() - 1)] ^=
                static_cast<std::uint8_t>(1 + random() % 255);
            break;
        case 3:
            input.resize(1 + random() % input.size());
            break;
        case 4:  // a 300 reply whose length field disagrees with the bytes
            if (input.size() > 7) {
                input[6] = static_cast<std::uint8_t>(random());
                input[7] = static_cast<std::uint8_t>(random());
            }
            break;
        default:  // trailing bytes
            input.resize(input.size() + 1 + random() % 20, static_cast<std::uint8_t>(random()));
            break;
    }
}

TEST(BoardMessageFuzz, SeededInputsKeepTheDecodersPromises) {
    std::mt19937 random(20261214);
    int accepted = 0;
    int rejected = 0;
    for (int i = 0; i < 6000; ++i) {
        std::vector<std::uint8_t> input;
        if (i % 5 == 0) {
            input.resize(1 + random() % 300);
            for (auto& byte : input) {
                byte = static_cast<std::uint8_t>(random());
            }
        } else {
            input = WellFormed(random);
            Damage(random, input);
        }
        if (BoardMessageFuzzOne(input.data(), input.size()) == 0) {
            ++rejected;
        } else {
            ++accepted;
        }
    }
    EXPECT_GT(accepted, 300);
    EXPECT_GT(rejected, 300);
}

}  // namespace
