// Board messages through their family codecs, as the link master calls them: request bytes and
// timing per message, rejections of bad replies, the analog reading with its open-input rule, the
// command sensor's retries and routing, the memory-page messages and data blocks, and the board
// identity with its version check. Topology: board type 1 (one sensor board; key 0 analog on
// port 1, key 1 memory-page sensor on port 2, key 2 command sensor on port 3, all channel 0;
// endpoint key 0 on port 0). Key 3 has no sensor position.
#include "sensor_msg.h"

#include <gtest/gtest.h>

#include "sensor_mem_read.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_topology.h"
#include "sensor_cmd.h"
#include "sensor_frame.h"
#include "sensor_job.h"
#include "sensor_mem.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The keys follow the topology in the opening paragraph. The family kind passed alongside each key
// picks the table row: 0 is command, 1 analog, 2 memory-page and 3 endpoint. That is why
// kEndpointKey can share the value 0 with kAnalogKey.
constexpr std::uint8_t kAnalogKey = 0;
constexpr std::uint8_t kMemoryKey = 1;
constexpr std::uint8_t kCommandKey = 2;
constexpr std::uint8_t kNoPositionKey = 3;
constexpr std::uint8_t kEndpointKey = 0;
constexpr std::uint8_t kChannel = 0;

// Keeps the encoder's result beside the bytes it wrote, so tests can check the length, the poll
// budget, the poll interval and the hold-off as well as the message content.
struct Encoded {
    Bytes bytes;
    LinkEncodedMessage built;
};

// Runs one family row's encoder the way the link master does, with a job item that has no
// completion callback. The defaults, repeat 0 and retries 0, describe a first send with no retry
// budget. The retry tests call it again with repeat 1 so the decoder can count repeats.
Encoded Encode(std::uint8_t kind, std::uint8_t key, std::uint8_t port, std::uint16_t id,
               std::uint32_t argument = 0, std::uint8_t repeat = 0, std::uint8_t retries = 0) {
    const LinkJobItem item{.repeat = repeat,
                           .retry_budget = retries,
                           .message_id = id,
                           .argument = argument,
                           .completion = nullptr};
    // The buffer is zeroed, so bytes the encoder skips read as 0. The copy is clamped to the
    // buffer size, and a refused encode with length 0 yields an empty Bytes.
    std::uint8_t message[APP_LINK_MESSAGE_MAX] = {};
    const LinkEncodedMessage built =
        SensorMessageFamilyTable.kinds[kind].encode(key, port, item, message);
    return {Bytes(message, message + std::min<std::size_t>(built.length, sizeof message)), built};
}

// A reply payload: the header {port, id, status}, then data.
Bytes Reply(std::uint8_t port, std::uint16_t id, const Bytes& data, std::uint8_t status = 0) {
    // The message id is written big-endian. For example, 404 becomes 0x01, 0x94, and 101 becomes
    // 0x00, 0x65.
    Bytes payload = {port, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id),
                     status};
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

std::uint8_t Decode(std::uint8_t kind, std::uint8_t key, const Bytes& payload) {
    // The payload size is narrowed to 16 bits, matching the decoder's length parameter. The result
    // is the decoder's raw status byte.
    return SensorMessageFamilyTable.kinds[kind].decode(
        key, static_cast<std::uint16_t>(payload.size()), payload.data());
}

void PutFloat(Bytes* bytes, float value) {
    // Writes the float's bit pattern most significant byte first. For example, 1.0F gives 3F 80 00
    // 00, which is the pattern the 103 request carries.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes->push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

float GetFloat(DataItemId id, std::uint8_t channel = kChannel) {
    // Starts at 0, so an item that APP_DATA_Get does not fill reads back as 0.
    float value = 0;
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}
std::uint8_t GetByte(DataItemId id, std::uint8_t channel = kChannel) {
    std::uint8_t value = 0;
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}
void SetFloat(DataItemId id, float value) {
    APP_DATA_Set(id, kChannel, &value, sizeof value);
}
void SetByte(DataItemId id, std::uint8_t value) {
    APP_DATA_Set(id, kChannel, &value, sizeof value);
}

// A 101 reply: values by index 0-5 with their statuses, laid out in the reply's order 0, 5, 1,
// 4, 2, 3.
Bytes AnalogReply(const float (&values)[6], const std::uint8_t (&statuses)[6]) {
    // The data section is 0xAA, then six groups of float plus status, then 0x5A: 1 + 30 + 1 = 32
    // bytes, or 36 with the header. One extra byte makes it the rejected "a byte too long" case.
    Bytes data = {0xAA};
    for (const int index : {0, 5, 1, 4, 2, 3}) {
        PutFloat(&data, values[index]);
        data.push_back(statuses[index]);
    }
    data.push_back(0x5A);
    return Reply(1, LINK_MSG_ANALOG_READ, data);
}

Bytes ResistanceReply(float ohms, std::uint8_t status = 0) {
    // Only value index 1 and its status are set. ClosingInputHoldsTheFirstReadingAsOpen reads
    // index 1 back from items 0x1000001 and 0x1010001.
    return AnalogReply({0, ohms, 0, 0, 0, 0}, {0, status, 0, 0, 0, 0});
}

// A sensor's reply frame carrying code, data and status.
Bytes SensorFrame(const std::string& code, const Bytes& data, std::uint8_t status) {
    // The frame payload is the code characters, then the data, then one status byte. The identity
    // test builds 4 + 80 + 1 = 85 payload bytes, and the frame adds SENSOR_FRAME_OVERHEAD to that.
    Bytes payload(code.begin(), code.end());
    payload.insert(payload.end(), data.begin(), data.end());
    payload.push_back(status);
    Bytes frame(payload.size() + SENSOR_FRAME_OVERHEAD);
    SENSOR_FRAME_Build(1, 3, payload.data(), payload.size(), frame.data(), frame.size());
    return frame;
}

// A 300 reply: sensor status 0, then the frame with its length.
Bytes CommandReply(const Bytes& frame) {
    // The frame length is big-endian. The malformed cases set it to 0xFFFF, or to 3 against 2
    // bytes of data, to check that the decoder compares it with what actually follows.
    Bytes data = {0, static_cast<std::uint8_t>(frame.size() >> 8),
                  static_cast<std::uint8_t>(frame.size())};
    data.insert(data.end(), frame.begin(), frame.end());
    return Reply(3, LINK_MSG_SENSOR_COMMAND, data);
}

class SensorMsg : public ::testing::Test {
  protected:
    // Each test starts from the same state. Without this reset, decoder memory, reported
    // identities, job flags, queued GUI events, the channel runtime and the position records would
    // all carry over between tests.
    void SetUp() override {
        SetUpBoards(BOARD_TYPE_SENSOR);
        APP_DATA_Initialize();
        SENSOR_MEM_Initialize();
        SENSOR_MSG_ResetDecoders();
        SENSOR_MSG_ClearReportedIdentities();
        SENSOR_JOB_Initialize();
        APP_QUEUE_Reset(&GuiEventQueue);
        runtime_ = APP_CHANNEL_GetRuntime(kChannel);
        *runtime_ = ChannelRuntime{};
        for (std::uint8_t key = 0; key < APP_CHANNEL_POSITION_MAX; ++key) {
            *APP_CHANNEL_GetPositionRecord(key) = SensorRecord{};
        }
    }
    // Board records cleared, then the topology of board_type marks its boards expected.
    static void SetUpBoards(std::uint8_t board_type) {
        // ASSERT_EQ inside this helper returns only from the helper, so a failed topology setup
        // still lets the calling test continue.
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[board_type], 0), 1);
    }
    ChannelRuntime* runtime_ = nullptr;
};

// ---- Requests and timing ------------------------------------------------------------------------

TEST_F(SensorMsg, RequestsCarryTheHeaderTheirDataAndTheTimingOfTheirRow) {
    // The three items are read by the encoders. The calibration mode 7 appears in the 103 and 104
    // requests, and the saved 1.0F follows it in 103. Type 8 makes the 100 request carry class 3.
    SetByte(0x2010005, 7);      // calibration mode
    SetFloat(0x2000000, 1.0F);  // first saved value
    SetByte(0x101000D, 8);      // analog sensor type: conductivity, class 3
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint8_t key;
        std::uint8_t port;
        std::uint16_t id;
        std::uint32_t argument;
        Bytes head;  // the first bytes of the message
        std::size_t length;
        std::uint8_t poll_budget;
        std::uint16_t poll_interval;
        std::uint16_t hold_off;
    };
    // Endpoint ids show the big-endian header: 406 = 1 × 256 + 150, so 407, 409 and 410 give 151,
    // 153 and 154. The 103 request is 4 header bytes, the mode byte and 24 more bytes that start
    // with the saved 1.0F. Page 16 and block 1 carry a hold-off of 45, while page 3 and block 0
    // carry 0.
    const Case cases[] = {
        {"100 class of type 8", 1, kAnalogKey, 1, 100, 0, {1, 0, 100, 0, 3}, 5, 0, 0, 55},
        {"101", 1, kAnalogKey, 1, 101, 0, {1, 0, 101, 0}, 8, 0, 0, 42},
        {"103 mode then values",
         1,
         kAnalogKey,
         1,
         103,
         0,
         {1, 0, 103, 0, 7, 0x3F, 0x80, 0, 0},
         29,
         3,
         12,
         0},
        {"104", 1, kAnalogKey, 1, 104, 0, {1, 0, 104, 0, 7}, 5, 0, 0, 55},
        {"106 asks with 1", 1, kAnalogKey, 1, 106, 0, {1, 0, 106, 0, 1}, 5, 0, 0, 0},
        {"107 header only", 1, kAnalogKey, 1, 107, 0, {1, 0, 107, 0}, 4, 15, 5, 0},
        {"200 header only", 2, kMemoryKey, 2, 200, 0, {2, 0, 200, 0}, 4, 1, 35, 0},
        {"202 page 16", 2, kMemoryKey, 2, 202, 16, {2, 0, 202, 0, 1, 16}, 6, 1, 3, 45},
        {"202 page 3", 2, kMemoryKey, 2, 202, 3, {2, 0, 202, 0, 1, 3}, 6, 1, 3, 0},
        {"204 block 1", 2, kMemoryKey, 2, 204, 1, {2, 0, 204, 0, 194, 32}, 6, 1, 3, 45},
        {"204 block 0", 2, kMemoryKey, 2, 204, 0, {2, 0, 204, 0, 208, 10}, 6, 1, 3, 0},
        {"406", 3, kEndpointKey, 0, 406, 0, {0, 1, 150, 0}, 4, 0, 0, 0},
        {"407 mode 1", 3, kEndpointKey, 0, 407, 1, {0, 1, 151, 0, 1}, 5, 0, 0, 0},
        {"409", 3, kEndpointKey, 0, 409, 0, {0, 1, 153, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 0},
        {"410", 3, kEndpointKey, 0, 410, 0, {0, 1, 154, 0}, 42, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Encoded e = Encode(c.kind, c.key, c.port, c.id, c.argument);
        ASSERT_EQ(e.built.length, c.length);
        // Safe to slice only because the ASSERT above has checked the length, which is at least as
        // long as every head in the table.
        EXPECT_EQ(Bytes(e.bytes.begin(), e.bytes.begin() + c.head.size()), c.head);
        EXPECT_EQ(e.built.poll_budget, c.poll_budget);
        EXPECT_EQ(e.built.poll_interval, c.poll_interval);
        EXPECT_EQ(e.built.hold_off, c.hold_off);
    }
}

TEST_F(SensorMsg, AnalogReadSendsItsReferenceAsBigEndianFloat) {
    // -675 is -1.318359375 × 2^9. Its sign bit, exponent 136 and fraction give the four bytes C4
    // 28 C0 00 that follow the header.
    SetFloat(0x1000008, -675.0F);
    const Encoded e = Encode(1, kAnalogKey, 1, 101);
    EXPECT_EQ(e.bytes, (Bytes{1, 0, 101, 0, 0xC4, 0x28, 0xC0, 0x00}));
}

TEST_F(SensorMsg, WritePageHoldOffFollowsTheDetectedSensorType) {
    struct Case {
        std::uint8_t type;
        std::uint16_t hold_off;  // ticks: 409, 2020, 180 and 130 ms / 20
    };
    // The ticks follow the comment's milliseconds divided by 20 and rounded down: 409/20 → 20,
    // 2020/20 → 101, 180/20 → 9 and 130/20 → 6.
    for (const Case c : {Case{0, 20}, Case{1, 101}, Case{0xE0, 9}, Case{5, 6}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        runtime_->detected_type = c.type;
        const Encoded e = Encode(2, kMemoryKey, 2, 201, 4);
        // A page write is the header, the bytes 1 and the page number (the argument 4), then 32
        // bytes of page data.
        ASSERT_EQ(e.built.length, 4u + 34u);
        EXPECT_EQ(e.built.hold_off, c.hold_off);
        EXPECT_EQ(e.bytes[4], 1);
        EXPECT_EQ(e.bytes[5], 4);
    }
}

TEST_F(SensorMsg, CommandPollIntervalFollowsTheFrameKindAndTheTdlSensor) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t frame_kind;
        std::uint16_t step;
        std::uint16_t interval;
        std::uint8_t budget;
        std::uint16_t hold_off;
    };
    // Among the cases shown, only the TDL type 21 on a frame-kind-4 step 95 changes the budget and
    // hold-off, to 50 and 0. Step 92 of the same type uses interval 20 with budget 2 and hold-off
    // 5.
    const Case cases[] = {
        {"start-up", 0, 1, 0, 5, 2, 5},       {"periodic", 5, 3, 0, 6, 2, 5},
        {"periodic TDL", 21, 3, 0, 10, 2, 5}, {"job", 5, 4, 95, 6, 2, 5},
        {"job TDL", 21, 4, 92, 20, 2, 5},     {"TDL file chunk", 21, 4, 95, 2, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runtime_->detected_type = c.type;
        // Sets both the channel's detected type and the command position's record type. The
        // encoder chooses between the TDL and other timings from these.
        APP_CHANNEL_GetPositionRecord(kCommandKey)->sensor_type = c.type;
        const Encoded e = Encode(0, kCommandKey, 3, 300,
                                 SENSOR_CMD_RequestWord(c.frame_kind, 0xFE, c.step), 0, 3);
        ASSERT_GT(e.built.length, 6u);
        // Bytes 4 and 5 hold the sensor frame's length, big-endian, after the 4-byte header. The
        // total message is therefore 6 + frame length.
        const std::size_t frame_length = static_cast<std::size_t>(e.bytes[4] << 8 | e.bytes[5]);
        EXPECT_EQ(e.built.length, 6u + frame_length);
        EXPECT_EQ(e.built.poll_interval, c.interval);
        EXPECT_EQ(e.built.poll_budget, c.budget);
        EXPECT_EQ(e.built.hold_off, c.hold_off);
    }
}

TEST_F(SensorMsg, CommandWithoutRequestFunctionSendsNothing) {
    // Frame kind 2 at step 0, and frame kind 1 at step 8, both have no request to build, so the
    // encoder returns length 0 and the master sends nothing.
    EXPECT_EQ(Encode(0, kCommandKey, 3, 300, SENSOR_CMD_RequestWord(2, 0xFE, 0)).built.length, 0u);
    EXPECT_EQ(Encode(0, kCommandKey, 3, 300, SENSOR_CMD_RequestWord(1, 0xFE, 8)).built.length, 0u);
}

TEST_F(SensorMsg, FamiliesEncodeOnlyTheirOwnIds) {
    // A board message sent to a sensor position would be refused by the board, which restarts
    // the channel.
    EXPECT_EQ(Encode(2, kMemoryKey, 2, 404).built.length, 0u);
    EXPECT_EQ(Encode(1, kAnalogKey, 1, 200).built.length, 0u);
    EXPECT_EQ(Encode(0, kCommandKey, 3, 101).built.length, 0u);
    EXPECT_EQ(Encode(3, kEndpointKey, 0, 100).built.length, 0u);
    // Id 108 falls next to the encoded analog ids 100–107, yet the analog family does not encode
    // it.
    EXPECT_EQ(Encode(1, kAnalogKey, 1, 108).built.length, 0u);
}

TEST_F(SensorMsg, KeyWithoutChannelEncodesNothingAndDecodesAsRejected) {
    // Key 3 has no sensor position, so every family refuses it in both directions. A reply that is
    // otherwise well formed, such as a 1000-ohm reading, still fails.
    EXPECT_EQ(Encode(0, kNoPositionKey, 3, 300, SENSOR_CMD_RequestWord(1, 0xFE, 0)).built.length,
              0u);
    EXPECT_EQ(Encode(1, kNoPositionKey, 1, 101).built.length, 0u);
    EXPECT_EQ(Encode(2, kNoPositionKey, 2, 202, 3).built.length, 0u);
    EXPECT_EQ(Decode(1, kNoPositionKey, ResistanceReply(1000)), LINK_DECODE_FAILED);
    EXPECT_EQ(Decode(2, kNoPositionKey, Reply(2, 200, {0, 1, 2, 3, 4, 5, 6, 7, 8})),
              LINK_DECODE_FAILED);
    EXPECT_EQ(Decode(0, kNoPositionKey, Reply(3, 300, {1})), LINK_DECODE_FAILED);
}

// ---- Rejections ---------------------------------------------------------------------------------

TEST_F(SensorMsg, MalformedRepliesAreRejected) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint8_t key;
        Bytes payload;
    };
    // Each case breaks one rule: the id belongs to another family, the header status is nonzero,
    // the length is wrong for the id, the header is cut short, or a 300 frame length points past
    // the data.
    Bytes too_long_analog = ResistanceReply(1000);
    too_long_analog.push_back(0);
    Bytes too_long_page = Reply(2, 202, Bytes(36, 0));
    const Case cases[] = {
        {"analog id to the memory family", 2, kMemoryKey, Reply(2, 101, Bytes(32, 0))},
        {"memory id to the command family", 0, kCommandKey, Reply(3, 202, {1})},
        {"id 301", 0, kCommandKey, Reply(3, 301, {1})},
        {"nonzero header status", 1, kAnalogKey, Reply(1, 102, {0}, 1)},
        {"kind-1 reply a byte too long", 1, kAnalogKey, too_long_analog},
        {"kind-1 reply a byte short", 1, kAnalogKey, Reply(1, 102, {})},
        {"kind-2 reply over its maximum", 2, kMemoryKey, too_long_page},
        {"kind-3 reply of another length", 3, kEndpointKey, Reply(0, 404, {0, 0})},
        {"header cut short", 3, kEndpointKey, Bytes{0, 1, 148}},
        {"300 length past the data", 0, kCommandKey, Reply(3, 300, {0, 0xFF, 0xFF, 1, 2})},
        {"300 length a byte past the data", 0, kCommandKey, Reply(3, 300, {0, 0, 3, 1, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.kind, c.key, c.payload), LINK_DECODE_FAILED);
    }
}

// ---- Analog input -------------------------------------------------------------------------------

TEST_F(SensorMsg, AnalogReadingStoresItsValuesAndTheTypesCopies) {
    // The 0.5F at 0x3000030 is added to value 0 in its copy: 7.0 + 0.5 = 7.5 at 0x100001F. The
    // plain copy of 7.0 sits at 0x1000021.
    runtime_->detected_type = 0;  // pH: copies of values 0, 2, 3
    SetFloat(0x3000030, 0.5F);
    ASSERT_EQ(Decode(1, kAnalogKey, AnalogReply({7.0F, 1000, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5})),
              LINK_DECODE_ACCEPTED);
    EXPECT_FLOAT_EQ(GetFloat(0x1000000), 7.0F);
    EXPECT_EQ(GetByte(0x1010000), 1);
    EXPECT_FLOAT_EQ(GetFloat(0x1000005), 5.0F);
    EXPECT_EQ(GetByte(0x1010005), 5);
    EXPECT_FLOAT_EQ(GetFloat(0x1000001), 1000.0F);
    EXPECT_FLOAT_EQ(GetFloat(0x1000004), 4.0F);
    // The trailing 0x5A from the reply lands at 0x1010009.
    EXPECT_EQ(GetByte(0x1010009), 0x5A);
    EXPECT_FLOAT_EQ(GetFloat(0x1000021), 7.0F);
    EXPECT_EQ(GetByte(0x101001F), 1);
    EXPECT_FLOAT_EQ(GetFloat(0x100001F), 7.5F);
    EXPECT_FLOAT_EQ(GetFloat(0x1000028), 2.0F);
    EXPECT_EQ(GetByte(0x1010049), 2);
    EXPECT_FLOAT_EQ(GetFloat(0x100002B), 3.0F);
    EXPECT_EQ(GetByte(0x101004A), 3);

    runtime_->detected_type = 13;  // ozone: value 4 in thousandths
    ASSERT_EQ(Decode(1, kAnalogKey, AnalogReply({0, 0, 0, 0, 2500, 0}, {0, 0, 0, 0, 4, 0})),
              LINK_DECODE_ACCEPTED);
    // With type 13 the decoder divides value 4 by 1000: 2500 becomes 2.5.
    EXPECT_FLOAT_EQ(GetFloat(0x1000039), 2.5F);
    EXPECT_EQ(GetByte(0x1010027), 4);
}

TEST_F(SensorMsg, ClosingInputHoldsTheFirstReadingAsOpen) {
    struct Case {
        const char* what;
        std::uint8_t type;
        float stored;       // item 1 before the input closes
        float first_value;  // item 1 after the first closed reading
        std::uint8_t first_status;
    };
    // The input first reads open at 400000 ohms, then reads a closed 1000 ohms. With stored value
    // 25, the first closed reading is held as 350001 with status 3. With stored value -20000 it
    // passes straight through as 1000.
    const Case cases[] = {
        {"pH, stored value 25", 0, 25.0F, 350001.0F, 3},
        {"pH, stored value far below zero", 0, -20000.0F, 1000.0F, 0},
        {"conductivity", 8, 25.0F, 350001.0F, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The open-input rule remembers the previous reading, so each case clears both the decoder
        // memory and the data items before its open reading.
        SENSOR_MSG_ResetDecoders();
        APP_DATA_Initialize();
        runtime_->detected_type = c.type;
        ASSERT_EQ(Decode(1, kAnalogKey, ResistanceReply(400000)), LINK_DECODE_ACCEPTED);
        SetFloat(0x1000001, c.stored);
        ASSERT_EQ(Decode(1, kAnalogKey, ResistanceReply(1000)), LINK_DECODE_ACCEPTED);
        EXPECT_FLOAT_EQ(GetFloat(0x1000001), c.first_value);
        EXPECT_EQ(GetByte(0x1010001), c.first_status);
        if (c.type == 8) {
            EXPECT_FLOAT_EQ(GetFloat(0x100001A), c.first_value);
            EXPECT_EQ(GetByte(0x101001A), c.first_status);
            EXPECT_EQ(GetByte(0x1010005), 3) << "the invalid reading marks the values";
            EXPECT_EQ(GetByte(0x1010018), 3);
        }
        // The second closed reading is no longer held: it stores 1000 with status 0.
        ASSERT_EQ(Decode(1, kAnalogKey, ResistanceReply(1000)), LINK_DECODE_ACCEPTED);
        EXPECT_FLOAT_EQ(GetFloat(0x1000001), 1000.0F);
        EXPECT_EQ(GetByte(0x1010001), 0);
    }
}

TEST_F(SensorMsg, RunningElectricalCalibrationKeepsConductivityValuesValid) {
    // Type 7 with status 3 at value index 1 (500000 ohms) marks items 0x1010005 and 0x1010018
    // invalid only when no electrical calibration or verification is running. The last decode in
    // this test shows that case.
    runtime_->detected_type = 7;
    for (const std::uint8_t flag : {SENSOR_ELCAL_FLAG_WIZARD, SENSOR_ELCAL_FLAG_METER}) {
        SCOPED_TRACE(static_cast<int>(flag));
        // Resets the job state before each flag, so each pass sees only the one flag it sets.
        SENSOR_JOB_Initialize();
        ElecCalActiveFlags[kChannel][flag] = 1;
        ASSERT_EQ(Decode(1, kAnalogKey, AnalogReply({0, 500000, 0, 0, 0, 9}, {0, 3, 0, 0, 0, 0})),
                  LINK_DECODE_ACCEPTED);
        EXPECT_EQ(GetByte(0x101001A), 3);
        EXPECT_EQ(GetByte(0x1010005), 0);
        EXPECT_EQ(GetByte(0x1010018), 0);
    }
    SENSOR_JOB_Initialize();
    PharmaVerifyActive[kChannel] = 1;  // the verification checks the inputs the same way
    ASSERT_EQ(Decode(1, kAnalogKey, AnalogReply({0, 500000, 0, 0, 0, 9}, {0, 3, 0, 0, 0, 0})),
              LINK_DECODE_ACCEPTED);
    EXPECT_EQ(GetByte(0x1010005), 0);
    EXPECT_EQ(GetByte(0x1010018), 0);
    // SENSOR_JOB_Initialize also clears PharmaVerifyActive, as the next line checks. The following
    // decode therefore marks both items with status 3.
    SENSOR_JOB_Initialize();
    EXPECT_EQ(PharmaVerifyActive[kChannel], 0);
    ASSERT_EQ(Decode(1, kAnalogKey, AnalogReply({0, 500000, 0, 0, 0, 9}, {0, 3, 0, 0, 0, 0})),
              LINK_DECODE_ACCEPTED);
    EXPECT_EQ(GetByte(0x1010005), 3);
    EXPECT_EQ(GetByte(0x1010018), 3);
}

TEST_F(SensorMsg, CalibrationStatesDecideRepeatsAndWhatIsStored) {
    // For 102, state 2 is stored at 0x2010009 and asks for a repeat, while state 1 is accepted.
    // The same state 2 on 103 is accepted.
    EXPECT_EQ(Decode(1, kAnalogKey, Reply(1, 102, {2})), LINK_DECODE_NOT_READY);
    EXPECT_EQ(GetByte(0x2010009), 2);
    EXPECT_EQ(Decode(1, kAnalogKey, Reply(1, 102, {1})), LINK_DECODE_ACCEPTED);
    EXPECT_EQ(Decode(1, kAnalogKey, Reply(1, 103, {2})), LINK_DECODE_ACCEPTED);

    SetFloat(0x2000000, 9.0F);
    Bytes busy = {2};
    for (const float value : {1.0F, 2.0F, 3.0F}) {
        PutFloat(&busy, value);
    }
    // The leading byte 2 marks the point as busy. The three floats after it are stored only when
    // that byte is 0.
    EXPECT_EQ(Decode(1, kAnalogKey, Reply(1, 105, busy)), LINK_DECODE_ACCEPTED);
    EXPECT_FLOAT_EQ(GetFloat(0x2000000), 9.0F) << "a busy point leaves the results";
    Bytes done = busy;
    done[0] = 0;
    EXPECT_EQ(Decode(1, kAnalogKey, Reply(1, 105, done)), LINK_DECODE_ACCEPTED);
    // The stored values land at 0x2000000, 0x2000002 and 0x2000003. Item 0x2000001 is not among
    // them.
    EXPECT_FLOAT_EQ(GetFloat(0x2000000), 1.0F);
    EXPECT_FLOAT_EQ(GetFloat(0x2000002), 2.0F);
    EXPECT_FLOAT_EQ(GetFloat(0x2000003), 3.0F);

    Bytes read;
    for (int i = 0; i < 23; ++i) {
        PutFloat(&read, static_cast<float>(i));
    }
    // The 106 reply is 23 floats, 92 bytes, written to consecutive items: 0x3000009 receives value
    // 0, and 0x3000009 + 22 = 0x300001F receives value 22.
    EXPECT_EQ(Decode(1, kAnalogKey, Reply(1, 106, read)), LINK_DECODE_ACCEPTED);
    EXPECT_FLOAT_EQ(GetFloat(0x3000009), 0.0F);
    EXPECT_FLOAT_EQ(GetFloat(0x300001F), 22.0F);
}

// ---- Command sensor -----------------------------------------------------------------------------

TEST_F(SensorMsg, SilentCommandSensorRepeatsWhileTheBudgetLasts) {
    // The first send has repeat 0 and a retry budget of 3. The reply data {1} stands for a silent
    // sensor. Each later encode with repeat 1 counts one resend, so three repeats are allowed and
    // the fourth decode gives 0.
    Encode(0, kCommandKey, 3, 300, SENSOR_CMD_RequestWord(1, 0xFE, 0), 0, 3);
    const Bytes silent = Reply(3, 300, {1});
    std::vector<std::uint8_t> results;
    for (int i = 0; i < 4; ++i) {
        results.push_back(Decode(0, kCommandKey, silent));
        Encode(0, kCommandKey, 3, 300, SENSOR_CMD_RequestWord(1, 0xFE, 0), 1, 3);
    }
    EXPECT_EQ(results, (std::vector<std::uint8_t>{2, 2, 2, 0}));
}

TEST_F(SensorMsg, RefusedCommandReplyRepeatsOnceThenIsRejected) {
    Encode(0, kCommandKey, 3, 300, SENSOR_CMD_RequestWord(1, 0xFE, 0), 0, 3);
    // The wrong reply code is answered with one repeat. Decoding it again after the repeated send
    // rejects it.
    const Bytes wrong = CommandReply(SensorFrame("g500", {1, 2, 3, 4}, 0));  // not "G124"
    EXPECT_EQ(Decode(0, kCommandKey, wrong), LINK_DECODE_NOT_READY);
    Encode(0, kCommandKey, 3, 300, SENSOR_CMD_RequestWord(1, 0xFE, 0), 1, 3);
    EXPECT_EQ(Decode(0, kCommandKey, wrong), LINK_DECODE_FAILED);
}

TEST_F(SensorMsg, IdentityReplyOfACommandSensorFillsItsRecord) {
    Encode(0, kCommandKey, 3, 300, SENSOR_CMD_RequestWord(1, 0xFE, 0), 0, 3);
    // The 80-byte identity is padded with spaces. The model text starts at byte 0, and byte 51
    // holds the reported type. Reported type 3 becomes sensor_type 12 in the position record.
    Bytes identity(80, ' ');
    identity[51] = 3;  // reported type: optical O2
    std::memcpy(identity.data(), "OXY-7", 5);
    ASSERT_EQ(Decode(0, kCommandKey, CommandReply(SensorFrame("g124", identity, 0))),
              LINK_DECODE_ACCEPTED);
    const SensorRecord* record = APP_CHANNEL_GetPositionRecord(kCommandKey);
    EXPECT_EQ(record->sensor_type, 12);
    EXPECT_EQ(std::string(record->model, 5), "OXY-7");
}

// ---- Memory-page sensor -------------------------------------------------------------------------

TEST_F(SensorMsg, DetectNeedsAnAnswerWithAnIdentifier) {
    // The reply is a status byte, then an 8-byte identifier. A zero first identifier byte, or a
    // nonzero status, is rejected. The zero-identifier rejection also resets the item 0x1010011
    // that the accepted detect set to 1.
    EXPECT_EQ(Decode(2, kMemoryKey, Reply(2, 200, {0, 0x28, 1, 2, 3, 4, 5, 6, 7})),
              LINK_DECODE_ACCEPTED);
    EXPECT_EQ(GetByte(0x1010011), 1);
    std::uint8_t id[8] = {};
    SENSOR_MSG_GetOneWireId(kChannel, id);
    EXPECT_EQ(Bytes(id, id + 8), (Bytes{0x28, 1, 2, 3, 4, 5, 6, 7}));

    EXPECT_EQ(Decode(2, kMemoryKey, Reply(2, 200, {0, 0, 1, 2, 3, 4, 5, 6, 7})),
              LINK_DECODE_FAILED);
    EXPECT_EQ(GetByte(0x1010011), 0);
    EXPECT_EQ(Decode(2, kMemoryKey, Reply(2, 200, {1, 0x28, 1, 2, 3, 4, 5, 6, 7})),
              LINK_DECODE_FAILED);
}

TEST_F(SensorMsg, WrittenPageIsCleanOnlyWhenItIsHeld) {
    // Byte offsets 33 × 32 and 5 × 32, each 32 bytes long, dirty pages 33 and 5. The listing
    // returns them in ascending order.
    SENSOR_MEM_MarkDirty(kChannel, 33 * 32, 32);
    SENSOR_MEM_MarkDirty(kChannel, 5 * 32, 32);
    auto dirty = [] {
        std::uint8_t count = 0;
        std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
        SENSOR_MEM_ListDirtyPages(kChannel, &count, pages, std::size(pages));
        return std::vector<std::uint16_t>(pages, pages + count);
    };
    ASSERT_EQ(dirty(), (std::vector<std::uint16_t>{5, 33}));
    // The 201 reply echoes 1 and a page number. Only the echo of a dirty page, 33, clears that
    // page; page 40 was never dirty, and its echo leaves the list unchanged.
    EXPECT_EQ(Decode(2, kMemoryKey, Reply(2, 201, {0, 1, 40})), LINK_DECODE_ACCEPTED);
    EXPECT_EQ(dirty(), (std::vector<std::uint16_t>{5, 33}));
    EXPECT_EQ(Decode(2, kMemoryKey, Reply(2, 201, {0, 1, 33})), LINK_DECODE_ACCEPTED);
    EXPECT_EQ(dirty(), (std::vector<std::uint16_t>{5}));
}

TEST_F(SensorMsg, ReadPageLandsInItsCacheSlot) {
    Bytes page(32);
    for (std::size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    // The 202 reply is status 0, the echoed 1 and page 65, then the 32 page bytes. These fill
    // cache slot 65.
    Bytes data = {0, 1, 65};
    data.insert(data.end(), page.begin(), page.end());
    ASSERT_EQ(Decode(2, kMemoryKey, Reply(2, 202, data)), LINK_DECODE_ACCEPTED);
    std::uint8_t cached[32] = {};
    ASSERT_EQ(SENSOR_MEM_LoadPage(kChannel, 65, cached, sizeof cached), 1);
    EXPECT_EQ(Bytes(cached, cached + 32), page);
    EXPECT_EQ(Decode(2, kMemoryKey, Reply(2, 202, {0, 1, 65})), LINK_DECODE_FAILED)
        << "a page reply without its bytes";
}

TEST_F(SensorMsg, SilentMemorySensorRepeatsWhileTheItemsBudgetLasts) {
    // Memory-family version of the silent-sensor rule. Leading byte 1 marks no answer, and the
    // retry budget 2 allows two repeats before the third decode gives 0.
    Encode(2, kMemoryKey, 2, 202, 3, 0, 2);
    std::vector<std::uint8_t> results;
    for (int i = 0; i < 3; ++i) {
        results.push_back(Decode(2, kMemoryKey, Reply(2, 202, {1, 1, 3})));
        Encode(2, kMemoryKey, 2, 202, 3, 1, 2);
    }
    EXPECT_EQ(results, (std::vector<std::uint8_t>{2, 2, 0}));
}

TEST_F(SensorMsg, InstallationBlockFillsTheSensorRecord) {
    struct Case {
        const char* what;
        Bytes block;
        Bytes installation;
    };
    // The expected 12-byte record stores the block's 0x12, 0x34 swapped as 0x34, 0x12. A fully
    // erased block of 0xFF gives 0 as the first record byte, where the written block gives 1.
    const Case cases[] = {
        {"block",
         {1, 4, 0x00, 0x01, 0x12, 0x34, 9, 8, 7, 6},
         {1, 1, 4, 0, 1, 0, 0x34, 0x12, 9, 8, 7, 6}},
        {"erased",
         Bytes(10, 0xFF),
         {0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Encode(2, kMemoryKey, 2, 204, SENSOR_MEM_BLOCK_INSTALL, 0, 2);
        // Status 0, block code 208 and length 10: the code and length that the block-0 request
        // carries.
        Bytes data = {0, 208, 10};
        data.insert(data.end(), c.block.begin(), c.block.end());
        ASSERT_EQ(Decode(2, kMemoryKey, Reply(2, 204, data)), LINK_DECODE_ACCEPTED);
        const std::uint8_t* installation = APP_CHANNEL_GetPositionRecord(kMemoryKey)->installation;
        EXPECT_EQ(Bytes(installation, installation + 12), c.installation);
    }
}

TEST_F(SensorMsg, BlockOfAnotherCodeOrLengthTakesTheRetryRule) {
    // A reply with code 194 to an installation request, with budget 1, is answered with one repeat
    // and then rejected.
    Encode(2, kMemoryKey, 2, 204, SENSOR_MEM_BLOCK_INSTALL, 0, 1);
    Bytes other = {0, 194, 10};
    other.resize(13, 0);
    EXPECT_EQ(Decode(2, kMemoryKey, Reply(2, 204, other)), LINK_DECODE_NOT_READY);
    EXPECT_EQ(Decode(2, kMemoryKey, Reply(2, 204, other)), LINK_DECODE_FAILED);

    // With budget 0, a pH calibration block of length 31 instead of 32 is rejected at once.
    Encode(2, kMemoryKey, 2, 204, SENSOR_MEM_BLOCK_PH_CAL, 0, 0);
    Bytes short_cal = {0, 194, 31};
    short_cal.resize(34, 0);
    EXPECT_EQ(Decode(2, kMemoryKey, Reply(2, 204, short_cal)), LINK_DECODE_FAILED);
    EXPECT_EQ(Encode(2, kMemoryKey, 2, 204, 2).built.length, 0u) << "no block 2";
}

// Block 194 carries the packed pH calibration: its values reach the channel's items.
TEST_F(SensorMsg, PackedPhCalibrationBlockIsStored) {
    SensorMemPhCal record{};
    record.value[1] = 2000.0f;  // above 1500: status 1
    record.value[2] = 25.0f;
    record.bytes[9] = 0x5A;
    // Packs the record into its 32-byte block, which is sent back in a 204 reply. The decode must
    // unpack the same values into the channel's items.
    ASSERT_EQ(SENSOR_MEM_PackPhCalBlock(0, &record), 1);
    Encode(2, kMemoryKey, 2, 204, SENSOR_MEM_BLOCK_PH_CAL, 0, 0);
    Bytes data = {0, 194, 32};
    data.insert(data.end(), record.block, record.block + 32);
    ASSERT_EQ(Decode(2, kMemoryKey, Reply(2, 204, data)), LINK_DECODE_ACCEPTED);
    float value = 0.0f;
    std::uint8_t status = 0;
    ASSERT_EQ(APP_DATA_Get(APP_DATA_ItemId(1, 0, 31), kChannel, &value, sizeof value), 1);
    ASSERT_EQ(APP_DATA_Get(APP_DATA_ItemId(1, 1, 31), kChannel, &status, sizeof status), 1);
    EXPECT_FLOAT_EQ(value, 2000.0f);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(APP_DATA_Get(APP_DATA_ItemId(1, 1, 47), kChannel, &status, sizeof status), 1);
    EXPECT_EQ(status, 0x5A);
}

// ---- Board identity -----------------------------------------------------------------------------

Bytes IdentityReply(const std::string& version, const std::string& compat) {
    // The fixed-size reply is zero-filled and then written field by field. Kind 2 is at byte 0,
    // text "BOARD-A" at 1, "SB-2" at 18, version at 29, 1 at 53, '0' at 62 and the compatibility
    // text at 67.
    Bytes data(SENSOR_MSG_IDENTITY_REPLY, 0);
    data[0] = 2;
    std::memcpy(data.data() + 1, "BOARD-A", 7);
    std::memcpy(data.data() + 18, "SB-2", 4);
    std::memcpy(data.data() + 29, version.data(), version.size());
    data[53] = 1;
    data[62] = '0';
    std::memcpy(data.data() + 67, compat.data(), compat.size());
    return Reply(0, LINK_MSG_BOARD_IDENTITY, data);
}

TEST_F(SensorMsg, SensorBoardOfTooOldAFirmwareKeepsItsVersionRefused) {
    struct Case {
        const char* version;
        std::uint8_t state;
        const char* compat_stored;
    };
    // "0.0.09" is refused and its compatibility text is not stored. Versions from 0.1.01 upward,
    // and text without a version, pass and store "2.00.07". Every case is still accepted and marks
    // the record's state 1.
    const Case cases[] = {
        {"0.0.09", BOARD_VERSION_REFUSED, ""},
        {"0.1.01", BOARD_VERSION_DONE, "2.00.07"},
        {"1.0.00", BOARD_VERSION_DONE, "2.00.07"},
        {"beta", BOARD_VERSION_DONE, "2.00.07"},  // no version text: let through
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case rebuilds the board records and clears reported identities, so one case's
        // refusal does not carry into the next.
        SetUpBoards(BOARD_TYPE_SENSOR);
        SENSOR_MSG_ClearReportedIdentities();
        ASSERT_EQ(Decode(3, kEndpointKey, IdentityReply(c.version, "2.00.07")),
                  LINK_DECODE_ACCEPTED);
        EXPECT_EQ(APP_BOARD_GetVersionCheckState(0), c.state);
        EXPECT_STREQ(APP_BOARD_GetRecord(0)->compat_version, c.compat_stored);
        EXPECT_EQ(APP_BOARD_GetRecord(0)->state, 1);
        EXPECT_STREQ(APP_BOARD_GetRecord(0)->text_a, "BOARD-A");
        BoardReportedIdentity reported{};
        ASSERT_EQ(SENSOR_MSG_GetReportedIdentity(0, &reported), 1);
        EXPECT_EQ(reported.board_kind, 2);
        // No byte of the reply carries 0x11, so the address does not come from the reply data.
        EXPECT_EQ(reported.address, 0x11);
        EXPECT_EQ(reported.memory_state, 1);
        EXPECT_EQ(reported.mode_character, '0');
        EXPECT_EQ(std::string(reported.version), c.version);
    }
}

TEST_F(SensorMsg, BoardCheckRunsOnceAfterTheLastBoardReported) {
    // Switches to board type BOARD_TYPE_NONE. That topology gives endpoint keys 0 to 2, which the
    // loop below answers from.
    SetUpBoards(BOARD_TYPE_NONE);
    ASSERT_EQ(APP_BOARD_SetCheckState(BOARD_CHECK_IDENTIFYING), 1);
    for (std::uint8_t key = 0; key < 3; ++key) {
        SCOPED_TRACE(static_cast<int>(key));
        // Before the third identity arrives, no GUI event is queued and the check is still
        // identifying. The single event and the change of state come only after the last board
        // reports.
        ASSERT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_IDENTIFYING);
        EXPECT_EQ(APP_QUEUE_Count(&GuiEventQueue), 0u);
        Bytes reply = IdentityReply("0.0.01", "1.00.00");
        ASSERT_EQ(Decode(3, key, reply), LINK_DECODE_ACCEPTED);
    }
    EXPECT_EQ(APP_QUEUE_Count(&GuiEventQueue), 1u);
    EXPECT_NE(APP_BOARD_GetCheckState(), BOARD_CHECK_IDENTIFYING);
}

TEST_F(SensorMsg, IdentityFromAnEndpointWithoutBoardIsRejected) {
    // Endpoint 2 has no board in this topology, so the identity is rejected and no board record
    // leaves state 0.
    EXPECT_EQ(Decode(3, 2, IdentityReply("0.1.01", "1")), LINK_DECODE_FAILED);  // no endpoint 2
    for (std::uint8_t board = 0; board < APP_BOARD_COUNT; ++board) {
        EXPECT_EQ(APP_BOARD_GetRecord(board)->state, 0);
    }
    // A 404 reply with one data byte is accepted, where the two-byte 404 reply among the malformed
    // cases is rejected.
    EXPECT_EQ(Decode(3, kEndpointKey, Reply(0, 404, {0x33})), LINK_DECODE_ACCEPTED);
}

}  // namespace
