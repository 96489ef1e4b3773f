// The sensor link registered into a started application, against the scripted board 0x11 (board
// type 1: key 0 the analog position on port 1): the start-up clears what the codecs keep, and
// analog jobs run through the link master's engine to their completions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_data.h"
#include "app_link.h"
#include "app_main_test_support.h"
#include "app_queue.h"
#include "scripted_board.h"
#include "sensor_job.h"
#include "sensor_link.h"
#include "sensor_msg.h"

namespace {

using Bytes = test_support::ScriptedBoard::Bytes;
using test_support::ScriptedBoard;

constexpr std::uint8_t kAnalogKey = 0;
// Byte 0 of each request is the port, and AnalogMessages keeps only the requests for this one.
constexpr std::uint8_t kAnalogPort = 1;
constexpr std::uint8_t kChannel = 0;
constexpr std::uint32_t kPassLimit = 3000;  // 30 s of firmware time

// The calibration handle installed in SetUp captures nothing, so it records commands through this
// global.
std::vector<AppEvent> g_calibration_commands;
// Reset to 1000 in SetUp; Answer puts it into every analog reading reply.
float g_resistance = 1000.0F;

// Writes the float's bits most significant byte first; for example 1.0F, whose bits are
// 0x3F800000, gives 3F 80 00 00.
void PutFloat(Bytes* bytes, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes->push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

// The board answers every message with status 0 and the reply length of its row, zeros, except
// analog readings, which carry g_resistance as value 1.
Bytes Answer(const Bytes& request) {
    // A request shorter than the 4-byte header gets an empty reply.
    if (request.size() < 4) {
        return {};
    }
    // The reply echoes port and id and puts status 0 in byte 3.
    Bytes reply(request.begin(), request.begin() + 4);
    reply[3] = 0;
    // The id is read big-endian from bytes 1 and 2; for example {1, 0, 101, 0} gives 101.
    const auto id = static_cast<std::uint16_t>(request[1] << 8 | request[2]);
    // The layout is one 0 byte, then six 5-byte groups of a float and a 0 byte, then a final 0,
    // for 36 bytes in all. The values are written in index order 0, 5, 1, 4, 2, 3, so g_resistance
    // lands in the third group.
    if (id == LINK_MSG_ANALOG_READ) {
        reply.push_back(0);
        for (const int index : {0, 5, 1, 4, 2, 3}) {
            PutFloat(&reply, index == 1 ? g_resistance : 0.0F);
            reply.push_back(0);
        }
        reply.push_back(0);
        return reply;
    }
    const LinkMessageLength* lengths = SENSOR_MSG_FindLength(id);
    // Any other id is padded with zeros to its row's reply length, and an id with no row gets only
    // the header.
    reply.resize(4 + (lengths != nullptr ? lengths->reply_length : 0), 0);
    return reply;
}

class SensorLinkEngine : public app_main_test::StartUpFolder {
  protected:
    void SetUp() override {
        StartUpFolder::SetUp();
        g_calibration_commands.clear();
        g_resistance = 1000.0F;
        // The services are registered before APP_MAIN_GetServices, so the copy written back keeps
        // what registration set and replaces only elec_calibration_handle.
        SENSOR_LINK_RegisterServices();
        AppMainServices services = APP_MAIN_GetServices();
        services.elec_calibration_handle = [](const AppEvent* command) {
            g_calibration_commands.push_back(*command);
        };
        APP_MAIN_SetServices(&services);
        board_.SetResponder(Answer);
    }
    void TearDown() override {
        // Both tables are reset so that a later test does not run with the sensor link's builders
        // and codecs.
        APP_LINK_SetBuilders(nullptr);
        APP_LINK_SetCodecs(nullptr);
        StartUpFolder::TearDown();
    }
    void Start() {
        // Two scripted passes after start-up are enough for board 0 to be connected before any job
        // is queued.
        APP_MAIN_InitApplication();
        ASSERT_NE(APP_CONFDATA_GetStartState(), 0);
        ScriptedBoard::Passes(2);
        ASSERT_EQ(APP_BOARD_GetConnected(0), 1u);
    }
    static void Queue(std::uint16_t job) {
        // Queued as an analog-kind request for key 0; the queue must accept it and return 1.
        ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(job, LINK_KIND_ANALOG, kAnalogKey)),
                  1);
    }
    // Passes until done() holds, at most kPassLimit.
    template <typename Done>
    static void PassUntil(Done done) {
        // Stops as soon as done() holds or after kPassLimit passes. The final ASSERT fails the
        // test if the limit ran out first.
        for (std::uint32_t pass = 0; pass < kPassLimit && !done(); ++pass) {
            ScriptedBoard::Pass();
        }
        ASSERT_TRUE(done());
    }
    // The message ids that reached the analog position, in order.
    std::vector<std::uint16_t> AnalogMessages() const {
        std::vector<std::uint16_t> ids;
        for (const Bytes& request : board_.Requests()) {
            // Only requests with a full header that went to the analog port are kept, and the id
            // is read big-endian from bytes 1 and 2.
            if (request.size() >= 4 && request[0] == kAnalogPort) {
                ids.push_back(static_cast<std::uint16_t>(request[1] << 8 | request[2]));
            }
        }
        return ids;
    }

    ScriptedBoard board_;
};

TEST_F(SensorLinkEngine, StartUpClearsReportedIdentitiesAndTheCodecsMemories) {
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[BOARD_TYPE_SENSOR], 0), 1);
    // The header id 0x01, 0x96 is 406, the message that SENSOR_JOB_BOARD_IDENTIFY builds.
    Bytes identity = {0, 0x01, 0x96, 0};
    identity.resize(4 + SENSOR_MSG_IDENTITY_REPLY, 0);
    std::memcpy(identity.data() + 5, "BOARD", 5);
    // The reply is accepted with text and a set byte, so that the zero text and zero memory_state
    // checked after start-up prove the start-up cleared them.
    identity[4 + 53] = 1;
    ASSERT_EQ(SENSOR_MSG_DecodeBoardReply(0, static_cast<std::uint16_t>(identity.size()),
                                          identity.data()),
              LINK_DECODE_ACCEPTED);
    // Decoded before start-up so that the memory codec holds nonzero bytes, which the start-up
    // must clear, as the one-wire id check below shows.
    const Bytes detect = {2, 0, 200, 0, 0, 0x28, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(
        SENSOR_MSG_DecodeMemoryReply(1, static_cast<std::uint16_t>(detect.size()), detect.data()),
        LINK_DECODE_ACCEPTED);
    // An open input is read before start-up, so that the last raw value is nonzero when start-up
    // begins.
    g_resistance = 500000.0F;
    const Bytes open = Answer({1, 0, 101, 0});
    ASSERT_EQ(SENSOR_MSG_DecodeAnalogReply(0, static_cast<std::uint16_t>(open.size()), open.data()),
              LINK_DECODE_ACCEPTED);

    APP_MAIN_InitApplication();

    BoardReportedIdentity reported{};
    ASSERT_EQ(SENSOR_MSG_GetReportedIdentity(0, &reported), 1);
    EXPECT_EQ(reported.text_a[0], 0);
    EXPECT_EQ(reported.memory_state, 0);
    // The id starts as nonzero, so the all-zero check proves that SENSOR_MSG_GetOneWireId wrote
    // it.
    std::uint8_t id[8] = {1};
    SENSOR_MSG_GetOneWireId(kChannel, id);
    EXPECT_TRUE(std::all_of(id, id + 8, [](std::uint8_t byte) { return byte == 0; }));
    // The last raw value 1 is 0 again: a closed input is taken at once.
    g_resistance = 1000.0F;
    const Bytes closed = Answer({1, 0, 101, 0});
    ASSERT_EQ(
        SENSOR_MSG_DecodeAnalogReply(0, static_cast<std::uint16_t>(closed.size()), closed.data()),
        LINK_DECODE_ACCEPTED);
    float value = 0;
    APP_DATA_Get(0x1000001, kChannel, &value, sizeof value);
    // The decoded reading lands in item 0x1000001, the same per-channel float the probe completion
    // compares.
    EXPECT_FLOAT_EQ(value, 1000.0F);
}

TEST_F(SensorLinkEngine, MeterStartSendsStartAndThreeReadingsAndReportsOnTheLast) {
    Start();
    Queue(SENSOR_JOB_METER_START);
    // Every answer has status 0, so the single command carries CAL_STATUS_DONE and arrives only
    // after the fourth message.
    PassUntil([] { return !g_calibration_commands.empty(); });
    EXPECT_EQ(AnalogMessages(), (std::vector<std::uint16_t>{104, 101, 101, 101}));
    ASSERT_EQ(g_calibration_commands.size(), 1u);
    EXPECT_EQ(g_calibration_commands[0].code, CAL_CMD_START);
    EXPECT_EQ(g_calibration_commands[0].argument1, kChannel);
    EXPECT_EQ(g_calibration_commands[0].argument2, CAL_STATUS_DONE);
    EXPECT_EQ(g_calibration_commands[0].argument3, CAL_CLASS_METER_ELECTRICAL);
}

TEST_F(SensorLinkEngine, AnalogProbeReportsWhetherASensorIsConnected) {
    Start();
    struct Case {
        float ohms;
        std::uint32_t probe_result;
    };
    for (const Case c : {Case{400000.0F, 1}, Case{1000.0F, 3}}) {
        SCOPED_TRACE(c.ohms);
        // The probe job sends only set-up message 100 and reads nothing, so the value set here is
        // the one its completion judges.
        APP_DATA_Set(0x1000001, kChannel, &c.ohms, sizeof c.ohms);
        APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
        // The request count before queueing lets the search below look only at this case's
        // requests.
        const std::size_t sent = board_.Requests().size();
        Queue(SENSOR_JOB_ANALOG_DETECT);
        PassUntil([] { return APP_QUEUE_Count(&ChannelEventRing[kChannel]) != 0; });
        AppEvent event{};
        ASSERT_EQ(APP_QUEUE_Take(&ChannelEventRing[kChannel], &event), 1);
        EXPECT_EQ(event.code, CHANNEL_EVENT_PROBE_RESULT);
        EXPECT_EQ(event.argument1, c.probe_result);
        const std::vector<Bytes> requests = board_.Requests();
        const auto setup = std::find_if(
            requests.begin() + static_cast<std::ptrdiff_t>(sent), requests.end(),
            [](const Bytes& request) { return request.size() == 5 && request[0] == kAnalogPort; });
        ASSERT_NE(setup, requests.end());
        // The set-up is found as the first 5-byte request to the analog port, and its byte 4
        // carries the input class.
        EXPECT_EQ((*setup)[4], 4) << "input class: no sensor";
    }
}

TEST_F(SensorLinkEngine, MarkerClearsTheRefreshFlagOnlyWhenTheBoardPortReachesIt) {
    Start();
    SensorRefreshPending[kChannel] = 1;
    Queue(SENSOR_JOB_ANALOG_SETUP);
    Queue(SENSOR_JOB_MARKER_1);
    PassUntil([this] { return !AnalogMessages().empty(); });
    // The marker is queued behind the set-up on the same port, so it has not run when the set-up's
    // message first reaches the board.
    EXPECT_EQ(SensorRefreshPending[kChannel], 1) << "the marker waits behind the set-up";
    PassUntil([] { return SensorRefreshPending[kChannel] == 0; });
    // No job is left waiting on the analog port once the marker has run.
    EXPECT_EQ(APP_LINK_GetWaitingJobs_i(0, kAnalogPort, nullptr, 0), 0u);
}

TEST_F(SensorLinkEngine, IdentificationThroughTheLinkStoresTheBoardsIdentity) {
    Start();
    ASSERT_EQ(
        APP_LINK_QueueRequest(APP_LINK_MakeRequest(SENSOR_JOB_BOARD_IDENTIFY, LINK_KIND_BOARD, 0)),
        1);
    // The board's record reaching state 1 shows the identity reply was decoded, and no calibration
    // command is posted on the way.
    PassUntil([] { return APP_BOARD_GetRecord(0)->state == 1; });
    EXPECT_TRUE(g_calibration_commands.empty());
}

}  // namespace
