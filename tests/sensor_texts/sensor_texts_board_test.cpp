// The generated conductivity table on a loaded sensor board, driven as the main board drives a
// command sensor: the sensor link's own message-300 codec builds each request from its request
// step, the board answers through its class-3 port, and the reply goes back through the codec's
// decode and the reply router into the data dictionary. Topology: one sensor board, the command
// sensor at position key 2 on port 3, channel 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_data.h"
#include "app_topology.h"
#include "sensor_cmd.h"
#include "sensor_cmd_fields.h"
#include "sensor_frame.h"
#include "sensor_job.h"
#include "sensor_mem.h"
#include "sensor_msg.h"
#include "sensor_texts.h"
#include "sondrix_harness.h"

namespace {

using sondrix_test::BoardHarness;
using sondrix_test::Bytes;

constexpr std::uint8_t kCommandKey = 2;
constexpr std::uint8_t kCommandPort = 3;
constexpr std::uint8_t kChannel = 0;

template <typename T>
T Item(DataItemId id) {
    T value{};
    APP_DATA_Get(id, kChannel, &value, sizeof value);
    return value;
}

// A frame as the texts write it: upper-case hex pairs, each followed by a blank, then CR LF.
std::string HexLine(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string line;
    for (const std::uint8_t byte : bytes) {
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0x0F];
        line += ' ';
    }
    return line + "\r\n";
}

class GeneratedCondOnTheBoard : public ::testing::Test {
  protected:
    void SetUp() override {
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[BOARD_TYPE_SENSOR], 0), 1);
        APP_DATA_Initialize();
        SENSOR_MEM_Initialize();
        SENSOR_MSG_ResetDecoders();
        SENSOR_JOB_Initialize();
        *APP_CHANNEL_GetRuntime(kChannel) = ChannelRuntime{};
        for (std::uint8_t key = 0; key < APP_CHANNEL_POSITION_MAX; ++key) {
            *APP_CHANNEL_GetPositionRecord(key) = SensorRecord{};
        }
        ASSERT_TRUE(board_.Loaded()) << board_.Error();
        ASSERT_TRUE(board_.Start(1));
        ASSERT_TRUE(board_.Sync());
        const std::string path =
            (std::filesystem::path(SENSOR_TEXTS_DIR) / "COND_RXLII_1.txt").string();
        ASSERT_EQ(board_.Api().connect_sensor(3, 1, path.c_str(), 1), 1);
    }

    // One message-300 transaction of request word: encoded by the sensor link, carried by the
    // board, decoded by the sensor link. The frame the board answered with goes to *frame.
    std::uint8_t Exchange(std::uint32_t request_word, Bytes* frame = nullptr) {
        const LinkJobItem item{.repeat = 0,
                               .retry_budget = 3,
                               .message_id = LINK_MSG_SENSOR_COMMAND,
                               .argument = request_word,
                               .completion = nullptr};
        std::uint8_t message[APP_LINK_MESSAGE_MAX] = {};
        const LinkEncodedMessage built =
            SENSOR_MSG_EncodeCommandRequest(kCommandKey, kCommandPort, item, message);
        EXPECT_GT(built.length, SENSOR_MSG_HEADER_SIZE);
        const Bytes data(message + SENSOR_MSG_HEADER_SIZE, message + built.length);
        const auto answer = board_.Transact(kCommandPort, LINK_MSG_SENSOR_COMMAND, data);
        if (!answer.has_value()) {
            ADD_FAILURE() << "no answer to request word " << std::hex << request_word;
            return LINK_DECODE_FAILED;
        }
        Bytes payload = {kCommandPort, LINK_MSG_SENSOR_COMMAND >> 8, LINK_MSG_SENSOR_COMMAND & 0xFF,
                         answer->status};
        payload.insert(payload.end(), answer->data.begin(), answer->data.end());
        if (frame != nullptr && answer->data.size() > 3) {
            frame->assign(answer->data.begin() + 3, answer->data.end());
        }
        return SENSOR_MSG_DecodeCommandReply(
            kCommandKey, static_cast<std::uint16_t>(payload.size()), payload.data());
    }

    BoardHarness board_;
};

// Identification, the six calibration records of the start-up and a periodic value read: each
// reply is the generated text's own and lands in the items the conductivity table names.
TEST_F(GeneratedCondOnTheBoard, StartUpAndValueReadRunThroughTheBoardLink) {
    ASSERT_EQ(Exchange(SENSOR_CMD_RequestWord(SENSOR_FRAME_KIND_STARTUP, SENSOR_ARGUMENT_NONE, 0)),
              LINK_DECODE_ACCEPTED);
    const SensorRecord* record = APP_CHANNEL_GetPositionRecord(kCommandKey);
    EXPECT_EQ(record->sensor_type, 5);
    EXPECT_STREQ(record->model, "Kondrix");
    ASSERT_EQ(Exchange(SENSOR_CMD_RequestWord(SENSOR_FRAME_KIND_STARTUP, SENSOR_ARGUMENT_NONE, 1)),
              LINK_DECODE_ACCEPTED);
    EXPECT_EQ(record->sensor_type, 5) << "the version admits the sensor";

    // Steps 2-7 read group 1 records 1-3 and group 2 records 1-3; every record is its own, dated
    // and named by its operator.
    struct Record {
        DataItemId day;
        DataItemId time;
    };
    const Record records[] = {{0x3020002, 0x3020003}, {0x3020000, 0x3020001},
                              {0x3020018, 0x3020019}, {0x3020006, 0x3020007},
                              {0x3020004, 0x3020005}, {0x3020008, 0x3020009}};
    const std::uint8_t selectors[6][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};
    std::vector<std::uint16_t> days;
    const std::string text = SENSOR_TEXTS_Build("COND_RXLII_1.txt").value_or("");
    for (std::uint16_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        Bytes frame;
        ASSERT_EQ(Exchange(SENSOR_CMD_RequestWord(SENSOR_FRAME_KIND_STARTUP, SENSOR_ARGUMENT_NONE,
                                                  static_cast<std::uint16_t>(2 + k)),
                           &frame),
                  LINK_DECODE_ACCEPTED);
        ASSERT_GE(frame.size(), 10u);
        char header[24];
        std::snprintf(header, sizeof header, "%%G132%%%03zu%%S%03u%%\r\n", frame.size(),
                      static_cast<unsigned>(k));
        EXPECT_NE(text.find(header + HexLine(frame)), std::string::npos) << "its own record";
        EXPECT_EQ(frame[8], selectors[k][0]);
        EXPECT_EQ(frame[9], selectors[k][1]);
        const std::uint16_t day = Item<std::uint16_t>(records[k].day);
        EXPECT_EQ(SENSOR_IsValidDay(day), 1) << day;
        EXPECT_LT(Item<std::uint16_t>(records[k].time), 24 * 60);
        days.push_back(day);
    }
    std::sort(days.begin(), days.end());
    EXPECT_EQ(std::unique(days.begin(), days.end()), days.end()) << "each record its own date";
    EXPECT_EQ(Item<std::uint8_t>(0x3010001), 1) << "group 1 record 3 valid";
    EXPECT_EQ(Item<std::uint8_t>(0x3010005), 1) << "group 2 record 3 valid";

    // The host pushes conductivity and temperature; the periodic read finds them.
    float values[8] = {12.5f, 25.0f};
    board_.Api().set_input(3, 5, values, nullptr, 0);
    Bytes frame;
    ASSERT_EQ(Exchange(SENSOR_CMD_RequestWord(SENSOR_FRAME_KIND_PERIODIC, SENSOR_ARGUMENT_NONE, 0),
                       &frame),
              LINK_DECODE_ACCEPTED);
    const Bytes expected = {0x41, 0x48, 0x00, 0x00, 0x00, 0x41, 0xC8, 0x00, 0x00};
    ASSERT_GE(frame.size(), 8 + expected.size());
    EXPECT_EQ(Bytes(frame.begin() + 8, frame.begin() + 8 + expected.size()), expected);
    EXPECT_FLOAT_EQ(Item<float>(0x1000018), 12.5f);
    EXPECT_FLOAT_EQ(Item<float>(0x100001A), 25.0f);
}

}  // namespace
