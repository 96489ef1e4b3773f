// Command frames: known request bytes (checks worked out with an independent script of the
// link check), a recorded reply taken apart, and refusal of length fields that the received
// bytes do not bear out (frames held in buffers of exactly their size).
#include "sensor_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Trims the 16-byte buffer to the length Build returns, so a refused build gives an empty vector;
// the code goes in as four bytes without its terminating zero.
std::vector<std::uint8_t> BuildRequest(const char* code) {
    std::vector<std::uint8_t> frame(16);
    frame.resize(SENSOR_FRAME_Build(SENSOR_FRAME_REQUEST_FIRST, SENSOR_FRAME_REQUEST_SECOND,
                                    reinterpret_cast<const std::uint8_t*>(code), 4, frame.data(),
                                    frame.size()));
    return frame;
}

// Expected: first, second, a big-endian length of 0x0006 (four code bytes plus two check bytes),
// the code, then the check; 4 + 6 = 10 bytes.
TEST(SensorFrame, RequestsWithoutData) {
    EXPECT_EQ(BuildRequest("G132"),
              (std::vector<std::uint8_t>{0x03, 0x01, 0x00, 0x06, 'G', '1', '3', '2', 0x05, 0xDB}));
    EXPECT_EQ(BuildRequest("G124"),
              (std::vector<std::uint8_t>{0x03, 0x01, 0x00, 0x06, 'G', '1', '2', '4', 0x04, 0xDD}));
}

TEST(SensorFrame, RecordedReplyParsesAndBuildsAgain) {
    // Length 0x000B = 11 gives 9 payload bytes plus the big-endian check 0x73A6; 4 + 11 = 15
    // bytes.
    const std::vector<std::uint8_t> reply = {0x01, 0x03, 0x00, 0x0B, 0x67, 0x35, 0x30, 0x30,
                                             0x40, 0x0C, 0xCC, 0xCD, 0x00, 0x73, 0xA6};
    auto exact = std::make_unique<std::uint8_t[]>(reply.size());
    std::copy(reply.begin(), reply.end(), exact.get());
    SensorFrameView view{};
    ASSERT_EQ(SENSOR_FRAME_Parse(exact.get(), reply.size(), &view), 1);
    EXPECT_EQ(view.payload.size(), 9u);
    EXPECT_EQ(view.check, 0x73A6);
    EXPECT_TRUE(SENSOR_FRAME_CheckIsValid(view));

    // A buffer of just the reply's size must be filled exactly and match every byte, the check
    // included.
    std::vector<std::uint8_t> again(reply.size());
    ASSERT_EQ(SENSOR_FRAME_Build(view.first, view.second, view.payload.data(), view.payload.size(),
                                 again.data(), again.size()),
              reply.size());
    EXPECT_EQ(again, reply);

    // A changed status byte: the check no longer matches until the frame is resealed.
    exact[12] = 0x40;
    // Byte 12 is the last payload byte (4 + 9 - 1); Parse still accepts the frame, judging lengths
    // only, while CheckIsValid fails until Reseal rewrites the check in place.
    ASSERT_EQ(SENSOR_FRAME_Parse(exact.get(), reply.size(), &view), 1);
    EXPECT_FALSE(SENSOR_FRAME_CheckIsValid(view));
    ASSERT_EQ(SENSOR_FRAME_Reseal(exact.get(), reply.size()), 1);
    ASSERT_EQ(SENSOR_FRAME_Parse(exact.get(), reply.size(), &view), 1);
    EXPECT_TRUE(SENSOR_FRAME_CheckIsValid(view));
}

TEST(SensorFrame, LengthFieldsThatTheBytesDoNotBearOutAreRefused) {
    struct Case {
        const char* what;
        std::uint16_t length_field;
        std::size_t received;
        std::uint8_t result;
    };
    // A frame needs 4 + field bytes, the field counting payload and check: field 7 needs 11, so 10
    // is short and 20 has extras; fields 0 and 2 leave no payload, and 651 (649 payload bytes) is
    // the largest taken.
    constexpr Case kCases[] = {
        {"length field 2", 2, 6, 0},           {"length field 0", 0, 6, 0},
        {"whole frame received", 7, 11, 1},    {"trailing bytes ignored", 7, 20, 1},
        {"check bytes missing", 7, 10, 0},     {"length field far beyond the bytes", 0x0400, 11, 0},
        {"payload of 649 bytes", 651, 655, 1}, {"payload of 650 bytes", 652, 656, 0},
        {"shorter than a frame", 7, 5, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> frame(c.received, 'a');  // exactly the received bytes
        if (c.received >= 4) {
            frame[2] = static_cast<std::uint8_t>(c.length_field >> 8);
            frame[3] = static_cast<std::uint8_t>(c.length_field);
        }
        // Preset so a refused parse is seen to leave the view unwritten.
        SensorFrameView view{.first = 0xEE};
        EXPECT_EQ(SENSOR_FRAME_Parse(frame.data(), c.received, &view), c.result);
        if (c.result == 0) {
            EXPECT_EQ(view.first, 0xEE);
            EXPECT_EQ(SENSOR_FRAME_Reseal(frame.data(), c.received), 0);
        } else {
            EXPECT_EQ(view.payload.size(), c.length_field - 2u);
        }
    }
}

TEST(SensorFrame, BuildRefusesWhatDoesNotFit) {
    const std::uint8_t payload[8] = {'G', '1', '0', '0'};
    std::vector<std::uint8_t> frame(9, 0xEE);
    // Four payload bytes need 4 + 4 + 2 = 10, one more than the buffer, so Build refuses and
    // writes nothing; an empty payload is refused too, and 650 bytes are refused though 656 would
    // fit in 710.
    EXPECT_EQ(SENSOR_FRAME_Build(3, 1, payload, 4, frame.data(), frame.size()), 0u);
    EXPECT_EQ(frame, std::vector<std::uint8_t>(9, 0xEE));
    EXPECT_EQ(SENSOR_FRAME_Build(3, 1, payload, 0, frame.data(), frame.size()), 0u);
    std::vector<std::uint8_t> big(700);
    std::vector<std::uint8_t> out(710);
    EXPECT_EQ(SENSOR_FRAME_Build(3, 1, big.data(), 650, out.data(), out.size()), 0u);
    EXPECT_EQ(SENSOR_FRAME_Build(3, 1, big.data(), 649, out.data(), out.size()), 655u);
}

}  // namespace
