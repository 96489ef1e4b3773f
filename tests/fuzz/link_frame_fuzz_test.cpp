// Runs the frame decoder's fuzz entry over seeded random inputs: plain noise, and well-formed
// frames with a few random damages, so that the checks past the start and length tests are
// reached as well.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app_link_frame.h"
#include "link_frame_fuzz.h"

namespace {

std::uint8_t RandomByte(std::mt19937& random) {
    return static_cast<std::uint8_t>(random());
}

std::vector<std::uint8_t> Noise(std::mt19937& random) {
    std::vector<std::uint8_t> input(random() % 400);
    for (auto& byte : input) {
        byte = RandomByte(random);
    }
    return input;
}

std::vector<std::uint8_t> WellFormed(std::mt19937& random) {
    std::vector<std::uint8_t> payload(random() % (LINK_FRAME_MAX_PAYLOAD + 1));
    for (auto& byte : payload) {
        byte = RandomByte(random);
    }
    const std::uint8_t control = RandomByte(random);
    const LinkFrame frame{.destination = RandomByte(random),
                          .source = RandomByte(random),
                          .request = static_cast<std::uint8_t>(control & 1),
                          .sequence = static_cast<std::uint8_t>((control >> 1) & 3),
                          .last = static_cast<std::uint8_t>((control >> 3) & 1),
                          .status = static_cast<std::uint8_t>((control >> 4) & 1),
                          .type = static_cast<std::uint8_t>(control >> 5),
                          .payload = payload};
    std::vector<std::uint8_t> bytes(LINK_FRAME_MAX_SIZE);
    bytes.resize(APP_LINK_EncodeFrame(frame, bytes.data(), bytes.size()));
    return bytes;
}

void Damage(std::mt19937& random, std::vector<std::uint8_t>& frame) {
    switch (random() % 5) {
        case 0:  // no damage
            break;
        case 1:
            if (!frame.empty()) {
                frame[random() % frame.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
            }
            break;
        case 2:
            frame.resize(random() % (frame.size() + 1));
            break;
        case 3:  // a length field that disagrees with the bytes
            frame[5] = RandomByte(random);
            frame[6] = RandomByte(random);
            break;
        default:  // trailing bytes
            frame.resize(frame.size() + 1 + random() % 20, RandomByte(random));
            break;
    }
}

TEST(LinkFrameFuzz, SeededInputsKeepTheCodecsPromises) {
    std::mt19937 random(20240611);
    int accepted = 0;
    int rejected = 0;
    for (int i = 0; i < 4000; ++i) {
        std::vector<std::uint8_t> frame = (i % 4 == 0) ? Noise(random) : WellFormed(random);
        if (i % 4 != 0) {
            Damage(random, frame);
        }
        // Options: checking side, and mostly the frame's own addresses so that the sequence rules
        // are reached; the stored sequence often the one the frame needs.
        std::vector<std::uint8_t> input = {
            static_cast<std::uint8_t>(random() % 4 | 2 * (i % 3 != 0)),
            static_cast<std::uint8_t>(random() % 4), RandomByte(random), RandomByte(random),
            RandomByte(random)};
        input.insert(input.end(), frame.begin(), frame.end());
        if (LinkFrameFuzzOne(input.data(), input.size()) == 1) {
            ++accepted;
        } else {
            ++rejected;
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // Both outcomes must be reached for the run to mean anything.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(rejected, 100);
}

TEST(LinkFrameFuzz, ShortInputsAreHarmless) {
    std::vector<std::uint8_t> input;
    for (std::size_t size = 0; size < 20; ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(LinkFrameFuzzOne(input.data(), input.size()), 0);
        input.push_back(static_cast<std::uint8_t>(size == 5 ? 0x01 : size == 6 ? 0x02 : 0));
    }
}

}  // namespace
