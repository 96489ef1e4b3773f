// Command frames: the request steps and the frames they build, and the reply pipeline on replies
// as the sensors send them (built here with the shared frame codec), held in buffers of exactly
// their received length so that a read past them trips the address sanitizer.
#include "sensor_cmd.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app_data.h"
#include "app_topology.h"
#include "sensor_id.h"
#include "sensor_opto2.h"
#include "sensor_type.h"

namespace {

// Tests the sensor command layer from both ends: request step tables that map each step of the
// start-up, periodic and job sequences to a command builder, the request frames built from them,
// and the reply path that routes, checks and sometimes rewrites a reply frame in place. The
// request word packs a kind, an argument and a step, and a routed reply stores step, argument and
// sensor type as the channel's context. The SensorReply fixture resets the application data, the
// slot's record and the context, in that order, and its table-driven test calls SetUp again for
// each case. Channel 0 and slot 0 are used throughout.
constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kSlot = 0;

// A reply frame: 01 03, length, code, data, status, check.
std::vector<std::uint8_t> Reply(const std::string& code, const std::vector<std::uint8_t>& data,
                                std::uint8_t status) {
    std::vector<std::uint8_t> payload(code.begin(), code.end());
    payload.insert(payload.end(), data.begin(), data.end());
    payload.push_back(status);
    // The frame is sized to exactly payload plus overhead, so the equality check proves the codec
    // filled every byte it was given.
    std::vector<std::uint8_t> frame(payload.size() + SENSOR_FRAME_OVERHEAD);
    EXPECT_EQ(SENSOR_FRAME_Build(SENSOR_FRAME_REPLY_FIRST, SENSOR_FRAME_REPLY_SECOND,
                                 payload.data(), payload.size(), frame.data(), frame.size()),
              frame.size());
    return frame;
}

// Builds a step's payload into a zeroed buffer and returns its first four bytes, which are the
// command code, or "-" when the step is null or its builder reports failure by returning 0.
std::string CodeOf(SensorRequestFunction request) {
    std::array<std::uint8_t, 80> payload{};
    if (request == nullptr || request(kChannel, payload.data(), payload.size()) == 0) {
        return "-";
    }
    return std::string(payload.begin(), payload.begin() + 4);
}

// The commands of every request step, transcribed from the step lists ("-": no command).
TEST(SensorCmd, RequestStepsNameTheirCommands) {
    const std::vector<std::string> kStartup = {"G124", "G500", "G132", "G132", "G132",
                                               "G132", "G132", "G132", "-",    "G132",
                                               "-",    "G133", "-"};
    const std::vector<std::string> kPeriodic = {"G159", "G100", "S137", "G100",
                                                "G112", "G100", "G101"};
    const std::vector<std::string> kJob = {
        // types 5 and 6
        "S112", "G140", "-", "G132", "G135", "G134", "G137", "G143", "G142", "-", "G140", "S142",
        "S138", "S150", "S134", "S133", "S141", "G132", "G142", "-", "S137", "G140", "G098", "-",
        // type 12
        "G132", "G131", "G113", "G134", "G133", "G540", "G139", "-", "S131", "S139", "S134", "S134",
        "S134", "S133", "S127", "S127", "S127", "S134", "S540", "S510", "S112", "G129", "S112",
        "G132", "S136", "G132", "-", "S127", "S126",
        // type 17; 61-67 set the mode first
        "G133", "G131", "G134", "G139", "G023", "-", "S131", "S139", "S134", "S134", "S127", "S127",
        "S127", "S134", "S127", "G133", "-", "S112", "S112", "G112", "S112", "G133", "S112", "G133",
        "-",
        // type 21; 83-85 and 87 set the mode first
        "G133", "G132", "G131", "G135", "S131", "S135", "S127", "S127", "S134", "S127", "S112",
        "S112", "G133", "G132", "G150", "G151", "G152", "G153", "S150", "-"};
    // These asserts stop the test if a step table changes size; without them, steps past the end
    // of a list would go unchecked.
    ASSERT_EQ(kStartup.size(), SENSOR_STEPS_STARTUP);
    ASSERT_EQ(kPeriodic.size(), SENSOR_STEPS_PERIODIC);
    ASSERT_EQ(kJob.size(), SENSOR_STEPS_JOB);
    // Pointers to the lists keep the braced initializer list from copying each vector.
    for (auto [kind, codes] : {std::pair{SENSOR_FRAME_KIND_STARTUP, &kStartup},
                               std::pair{SENSOR_FRAME_KIND_PERIODIC, &kPeriodic},
                               std::pair{SENSOR_FRAME_KIND_JOB, &kJob}}) {
        for (std::size_t step = 0; step < codes->size(); ++step) {
            SCOPED_TRACE(::testing::Message() << "kind " << int{kind} << " step " << step);
            EXPECT_EQ(CodeOf(SENSOR_CMD_GetRequestStep(kind, static_cast<std::uint16_t>(step))),
                      (*codes)[step]);
        }
        // The step one past the end must return null, so each table's size is a hard bound.
        EXPECT_EQ(SENSOR_CMD_GetRequestStep(kind, static_cast<std::uint16_t>(codes->size())),
                  nullptr);
    }
    // Kinds 0 and 2 have no step table, so even their step 0 returns null.
    EXPECT_EQ(SENSOR_CMD_GetRequestStep(2, 0), nullptr);
    EXPECT_EQ(SENSOR_CMD_GetRequestStep(0, 0), nullptr);
}

// Known frames worked out with an independent script of the link check.
TEST(SensorCmd, RequestFramesOfTheSteps) {
    struct Case {
        std::uint8_t kind;
        std::uint16_t step;
        std::vector<std::uint8_t> frame;
    };
    // Step 9 of kind 1 is G132 and step 0 is G124, matching the start-up list above. The frames
    // differ only in the code digits and the two check bytes, and both carry a length field of 6:
    // four code bytes plus two check bytes, the same rule by which a field of 652 means 650
    // payload bytes below.
    const Case kCases[] = {
        {1, 9, {0x03, 0x01, 0x00, 0x06, 'G', '1', '3', '2', 0x05, 0xDB}},
        {1, 0, {0x03, 0x01, 0x00, 0x06, 'G', '1', '2', '4', 0x04, 0xDD}},
    };
    for (const Case& c : kCases) {
        std::vector<std::uint8_t> frame(c.frame.size());
        std::uint16_t length = 0;
        ASSERT_EQ(SENSOR_CMD_BuildRequestFrame(kChannel, SENSOR_CMD_GetRequestStep(c.kind, c.step),
                                               &length, frame.data(), frame.size()),
                  1);
        EXPECT_EQ(length, c.frame.size());
        EXPECT_EQ(frame, c.frame);
        // One byte too few: nothing is built.
        std::uint16_t short_length = 9;
        EXPECT_EQ(SENSOR_CMD_BuildRequestFrame(kChannel, SENSOR_CMD_GetRequestStep(c.kind, c.step),
                                               &short_length, frame.data(), frame.size() - 1),
                  0);
        EXPECT_EQ(short_length, 0);
    }
    std::array<std::uint8_t, 64> frame{};
    // Likewise starts nonzero, to show that a null step also clears the length.
    std::uint16_t length = 7;
    EXPECT_EQ(SENSOR_CMD_BuildRequestFrame(kChannel, nullptr, &length, frame.data(), frame.size()),
              0);
    EXPECT_EQ(length, 0);
}

// Request data that a builder leaves alone goes out as zeros, not as what the buffer held.
TEST(SensorCmd, RequestDataIsZeroedBeforeTheBuilder) {
    // The third field is the request data size (the builder checks that it gets 3), and the fourth
    // is the reply data size that the handler hands to the parser.
    static constexpr SensorCommandEntry kTable[] = {
        {4, "S999", 3, 0,
         [](std::uint8_t, std::uint8_t* data, std::size_t size) -> std::uint8_t {
             EXPECT_EQ(size, 3u);
             data[0] = 0x11;
             return 1;
         },
         nullptr},
        {5, "G132", 2, 44, nullptr, nullptr},
    };
    for (std::uint8_t id : {4, 5}) {
        SCOPED_TRACE(int{id});
        // Filling with 0xEE shows which bytes the row wrote: data bytes must read 0 and the byte
        // at the returned length must still read 0xEE. Row 4 gives 4 code bytes plus 3 data bytes,
        // so 7. Its builder sets only byte 4, so byte 5 must be zero. Row 5 has no builder, so
        // both of its data bytes are zero and the length is 6.
        std::array<std::uint8_t, 8> payload;
        payload.fill(0xEE);
        const std::uint16_t length =
            SENSOR_CMD_RequestRow(kTable, id, kChannel, payload.data(), payload.size());
        ASSERT_EQ(length, id == 4 ? 7 : 6);
        EXPECT_EQ(payload[4], id == 4 ? 0x11 : 0);
        EXPECT_EQ(payload[5], 0);
        EXPECT_EQ(payload[length], 0xEE);
    }
    // Six bytes cannot hold row 4's seven, and id 9 matches no row; both cases return 0.
    std::array<std::uint8_t, 6> small{};
    EXPECT_EQ(SENSOR_CMD_RequestRow(kTable, 4, kChannel, small.data(), small.size()), 0);
    EXPECT_EQ(SENSOR_CMD_RequestRow(kTable, 9, kChannel, small.data(), small.size()), 0);
}

class SensorReply : public ::testing::Test {
  protected:
    // Data is initialized before the record pointer is taken, and the record and context are
    // cleared so no earlier test's stored identity or step leaks in.
    void SetUp() override {
        APP_DATA_Initialize();
        record_ = APP_CHANNEL_GetPositionRecord(kSlot);
        *record_ = SensorRecord{};
        SENSOR_CMD_SetContext(kChannel, {0, 0, 0});
    }
    SensorRecord* record_ = nullptr;
};

// Replies carry a lowercase code. An uppercase echo, an unknown letter, the wrong data length (95
// or 97 bytes where G100 takes 96), a row from another type's table, or sensor type 0xE0 or 0xF1
// are each rejected. Status 0x40 is rewritten to 0 for G124 at start-up and for periodic G100,
// kept for S112 in a job, and 0x41 is rejected.
TEST_F(SensorReply, StatusTable) {
    const std::vector<std::uint8_t> g124(80, ' ');
    const std::vector<std::uint8_t> g100(96, 0);
    struct Case {
        const char* what;
        std::uint8_t sensor_type;
        std::uint32_t request;
        std::vector<std::uint8_t> reply;
        std::uint8_t routed;        // result of the router
        std::uint8_t status_after;  // status byte in the frame afterwards
    };
    const Case kCases[] = {
        {"G124 0x40 at start-up step 0", 0, SENSOR_CMD_RequestWord(1, 0xFE, 0),
         Reply("g124", g124, 0x40), 1, 0},
        {"S112 0x40 at job step 0", 5, SENSOR_CMD_RequestWord(4, 0xFE, 0), Reply("s112", {}, 0x40),
         1, 0x40},
        {"G100 0x40 periodic", 12, SENSOR_CMD_RequestWord(3, 0xFE, 1), Reply("g100", g100, 0x40), 1,
         0},
        {"G100 0x41 periodic", 12, SENSOR_CMD_RequestWord(3, 0xFE, 1), Reply("g100", g100, 0x41), 0,
         0x41},
        {"G100 status 0", 12, SENSOR_CMD_RequestWord(3, 0xFE, 1), Reply("g100", g100, 0), 1, 0},
        {"code x100", 12, SENSOR_CMD_RequestWord(3, 0xFE, 1), Reply("x100", g100, 0), 0, 0},
        {"echo G100", 12, SENSOR_CMD_RequestWord(3, 0xFE, 1), Reply("G100", g100, 0), 0, 0},
        {"data reply for type 0xE0", 0xE0, SENSOR_CMD_RequestWord(3, 0xFE, 1),
         Reply("g100", g100, 0), 0, 0},
        {"data reply for type 0xF1", 0xF1, SENSOR_CMD_RequestWord(3, 0xFE, 1),
         Reply("g100", g100, 0), 0, 0},
        {"a byte short of its row", 12, SENSOR_CMD_RequestWord(3, 0xFE, 1),
         Reply("g100", std::vector<std::uint8_t>(95, 0), 0), 0, 0},
        {"a byte beyond its row", 12, SENSOR_CMD_RequestWord(3, 0xFE, 1),
         Reply("g100", std::vector<std::uint8_t>(97, 0), 0), 0, 0},
        {"a row of the wrong table", 17, SENSOR_CMD_RequestWord(4, 0xFE, 53),
         Reply("g131", std::vector<std::uint8_t>(5, 0), 0), 0, 0},
        {"frame kind 2 is checked only", 12, SENSOR_CMD_RequestWord(2, 0xFE, 1),
         Reply("g100", g100, 0), 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Resets the record and context for each case, because the first case stores an identity
        // that would otherwise change the type seen by later ones.
        SetUp();
        record_->sensor_type = c.sensor_type;
        // Copying into a vector of exactly the reply's length lets the address sanitizer catch any
        // read past the received bytes.
        std::vector<std::uint8_t> reply = c.reply;  // exactly its length
        const std::vector<std::uint8_t> before = reply;
        EXPECT_EQ(SENSOR_ID_RouteReply(kChannel, kSlot, c.request, reply.size(), reply.data()),
                  c.routed);
        SensorFrameView view{};
        // Parsing after routing shows that a rewritten status left a frame whose check still
        // validates, so the check bytes are recomputed along with the status.
        ASSERT_EQ(SENSOR_FRAME_Parse(reply.data(), reply.size(), &view), 1);
        EXPECT_TRUE(SENSOR_FRAME_CheckIsValid(view));
        if (c.routed == 1) {
            EXPECT_EQ(view.payload.back(), c.status_after);
            SensorCommandContext context{};
            ASSERT_EQ(SENSOR_CMD_GetContext(kChannel, &context), 1);
            // The context step is the low 16 bits of the request word, so RequestWord(3, 0xFE, 1)
            // stores step 1 and argument 0xFE.
            EXPECT_EQ(context.step, c.request & 0xFFFF);
            EXPECT_EQ(context.argument, 0xFEu);
            EXPECT_EQ(context.sensor_type, c.sensor_type);
        } else {
            // A rejected reply must not be touched, byte for byte.
            EXPECT_EQ(reply, before);  // a rejected reply is not rewritten
        }
    }
    // The identity of the first case was stored: all-blank texts, unknown reported type 0x20.
    SetUp();
    std::vector<std::uint8_t> reply = Reply("g124", g124, 0x40);
    ASSERT_EQ(SENSOR_ID_RouteReply(kChannel, kSlot, SENSOR_CMD_RequestWord(1, 0xFE, 0),
                                   reply.size(), reply.data()),
              1);
    EXPECT_EQ(record_->sensor_type, SENSOR_TYPE_UNSUPPORTED);
    EXPECT_EQ(record_->sub_kind, ' ');
    EXPECT_STREQ(record_->serial, "0000000");
}

// The length field is outside input: it must be borne out by the bytes received.
TEST_F(SensorReply, LengthFieldsAreCheckedAgainstTheBytesReceived) {
    record_->sensor_type = SENSOR_TYPE_O2_OPT;
    const std::uint32_t request = SENSOR_CMD_RequestWord(3, 0xFE, 1);
    const std::vector<std::uint8_t> good = Reply("g100", std::vector<std::uint8_t>(96, 0), 0);
    struct Case {
        const char* what;
        std::size_t received;
        bool set_length;
        std::uint16_t length_field;
    };
    const Case kCases[] = {
        {"length field 2", good.size(), true, 2},
        {"length field 0", good.size(), true, 0},
        {"length field beyond the bytes", good.size(), true, 0x0200},
        {"the last byte not received", good.size() - 1, false, 0},
        {"payload of 650 bytes", good.size(), true, 652},
        {"fewer than 6 bytes", 5, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> reply(good.begin(), good.begin() + c.received);
        if (c.set_length) {
            // The length field is big-endian in bytes 2 and 3.
            reply[2] = static_cast<std::uint8_t>(c.length_field >> 8);
            reply[3] = static_cast<std::uint8_t>(c.length_field);
        }
        // CheckReply accepts every case because it is given only the kind, type and step, so the
        // rejections by the router and the data handler below come from comparing the length field
        // with the bytes actually received.
        EXPECT_EQ(SENSOR_CMD_CheckReply(3, SENSOR_TYPE_O2_OPT, 1, reply.size(), reply.data()), 1);
        EXPECT_EQ(SENSOR_ID_RouteReply(kChannel, kSlot, request, reply.size(), reply.data()), 0);
        EXPECT_EQ(
            SENSOR_CMD_HandleDataReply(kChannel, SENSOR_TYPE_O2_OPT, reply.data(), reply.size()),
            SENSOR_STATUS_FAILED);
    }
    std::array<std::uint8_t, SENSOR_FRAME_MAX_PAYLOAD> payload{};
    std::vector<std::uint8_t> big(660, 0);
    big[2] = 652 >> 8;
    big[3] = 652 & 0xFF;
    std::uint16_t length = 0;
    // With a field of 652 the payload would be 650 bytes. The length is written before the copy is
    // refused, so callers must test the result, not the length.
    EXPECT_EQ(
        SENSOR_CMD_CopyPayload(big.data(), big.size(), payload.data(), payload.size(), &length), 0);
    EXPECT_EQ(length, 650);  // reported, then refused
}

TEST_F(SensorReply, ChannelsAboveOneAreRefused) {
    record_->sensor_type = SENSOR_TYPE_O2_OPT;
    std::vector<std::uint8_t> reply = Reply("g100", std::vector<std::uint8_t>(96, 0), 0);
    // Channel 2 and slot 6 are refused before any routing.
    EXPECT_EQ(SENSOR_ID_RouteReply(2, kSlot, SENSOR_CMD_RequestWord(3, 0xFE, 1), reply.size(),
                                   reply.data()),
              0);
    EXPECT_EQ(SENSOR_ID_RouteReply(kChannel, 6, SENSOR_CMD_RequestWord(3, 0xFE, 1), reply.size(),
                                   reply.data()),
              0);
    EXPECT_EQ(SENSOR_CMD_SetContext(2, {1, 2, 3}), 0);
    SensorCommandContext context{};
    EXPECT_EQ(SENSOR_CMD_GetContext(2, &context), 0);
    // Channel 0 still holds step 0 from SetUp, showing that the refused set on channel 2 did not
    // land on another channel.
    EXPECT_EQ(SENSOR_CMD_GetContext(kChannel, &context), 1);
    EXPECT_EQ(context.step, 0u);
}

TEST(SensorCmdHandle, ParserRunsOnStatusZeroWithTheRowsData) {
    // Static, because a lambda that converts to a plain function pointer cannot capture.
    static std::vector<std::uint8_t> parsed;
    static constexpr SensorCommandEntry kTable[] = {
        {0, "G777", 0, 3, nullptr,
         [](std::uint8_t, const std::uint8_t* data, std::size_t size) -> std::uint8_t {
             parsed.assign(data, data + size);
             return 1;
         }},
    };
    struct Case {
        std::vector<std::uint8_t> payload;
        std::uint8_t result;
        std::uint8_t status;
        std::vector<std::uint8_t> parsed;
    };
    // The parser sees exactly the row's three data bytes after the code, and only when the status
    // is 0. A payload one byte short returns 0, an unmatched code returns 1 without writing the
    // status, and a letter other than a command letter returns 0.
    const Case kCases[] = {
        {{'g', '7', '7', '7', 1, 2, 3, 0}, 1, 0, {1, 2, 3}},
        {{'g', '7', '7', '7', 1, 2, 3, 0x40}, 1, 0x40, {}},
        {{'g', '7', '7', '7', 1, 2, 0}, 0, 0xEE, {}},     // short of its row
        {{'g', '7', '7', '8', 1, 2, 3, 0}, 1, 0xEE, {}},  // no row: status not written
        {{'x', '7', '7', '7', 1, 2, 3, 0}, 0, 0xEE, {}},  // not a command letter
    };
    for (const Case& c : kCases) {
        parsed.clear();
        std::uint8_t status = 0xEE;
        EXPECT_EQ(SENSOR_CMD_HandleReply(0, kTable, c.payload.data(), c.payload.size(), &status),
                  c.result);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(parsed, c.parsed);
    }
}

TEST(SensorCmdHandle, ToggleCase) {
    // For C, G, S and U in either case, bit 0x20 of the first letter is flipped and 1 is returned.
    // Any other first character returns 0 and is left as it was.
    for (char letter : std::string("CGSUcgsu")) {
        char code[5] = {letter, '1', '0', '0', 0};
        EXPECT_EQ(SENSOR_CMD_ToggleCase(code), 1);
        EXPECT_EQ(code[0], letter ^ 0x20);
    }
    for (char letter : std::string("xXaA1 ")) {
        char code[5] = {letter, '1', '0', '0', 0};
        EXPECT_EQ(SENSOR_CMD_ToggleCase(code), 0);
        EXPECT_EQ(code[0], letter);
    }
}

}  // namespace
