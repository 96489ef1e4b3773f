// The sensor link end to end: a started application (main-loop passes and 10 ms timer ticks on the
// test's thread) with the board-link master, the channel layer and the sensor link, against the
// scripted sensor board 0x11 (board type 1: key 0 analog on port 1, key 1 memory pages on port 2,
// key 2 command frames on port 3). The board answers every job message "not ready" first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_link.h"
#include "app_main_test_support.h"
#include "app_queue.h"
#include "app_topology.h"
#include "app_usblog.h"
#include "scripted_board.h"
#include "sensor_cond.h"
#include "sensor_id.h"
#include "sensor_image.h"
#include "sensor_job.h"
#include "sensor_job_cmd.h"
#include "sensor_link.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_msg.h"
#include "sensor_opto2.h"
#include "sensor_tdl.h"
#include "sensor_texts.h"
#include "sensor_type.h"

namespace {

using Bytes = test_support::ScriptedBoard::Bytes;
using test_support::ScriptedBoard;
using test_support::ScriptedSensorBoard;
using test_support::ScriptedTdlSensor;

constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kMemoryKey = 1;
constexpr std::uint8_t kCommandKey = 2;
constexpr std::uint32_t kPassLimit = 6000;  // 60 s of firmware time
constexpr std::uint32_t kPassesPerLinkTick = 2;

// ---- The jobs the master builds, recorded through a wrapping builder table ---------------------

struct BuiltJob {
    std::uint16_t job;
    std::uint8_t key;
    std::uint32_t pass;
};
LinkJobBuilderTable g_builders{};
std::vector<BuiltJob> g_built;
std::uint32_t g_pass = 0;

template <std::size_t Job>
std::uint8_t RecordingBuilder(std::uint8_t key, std::uint8_t kind, std::uint8_t* item_count,
                              LinkJobItem* items, std::uint16_t* hold_off) {
    g_built.push_back({static_cast<std::uint16_t>(Job), key, g_pass});
    return g_builders.builders[Job](key, kind, item_count, items, hold_off);
}

template <std::size_t... Jobs>
LinkJobBuilderTable RecordingTable(std::index_sequence<Jobs...>) {
    LinkJobBuilderTable table{};
    ((table.builders[Jobs] =
          g_builders.builders[Jobs] != nullptr ? RecordingBuilder<Jobs> : nullptr),
     ...);
    return table;
}

std::vector<AppEvent> g_controller_commands;

class SensorLinkIntegration : public app_main_test::StartUpFolder {
  protected:
    void SetUp() override {
        StartUpFolder::SetUp();
        g_built.clear();
        g_pass = 0;
        g_controller_commands.clear();
        SENSOR_LINK_RegisterServices();
        g_builders = APP_LINK_GetBuilders();
        const LinkJobBuilderTable recording =
            RecordingTable(std::make_index_sequence<APP_LINK_JOB_COUNT>{});
        APP_LINK_SetBuilders(&recording);
        AppMainServices services = APP_MAIN_GetServices();
        services.sensor_controller_run = [](const AppEvent* command) {
            g_controller_commands.push_back(*command);
        };
        APP_MAIN_SetServices(&services);
    }
    void TearDown() override {
        APP_CHANNEL_SetStartupDone(0);
        APP_LINK_SetBuilders(nullptr);
        APP_LINK_SetCodecs(nullptr);
        StartUpFolder::TearDown();
    }

    // Starts the application with channel 0 configured for sensor_type (digital) with model and
    // serial text, and plays the start screen.
    void Start(std::uint8_t sensor_type, const char* model, const char* serial) {
        APP_MAIN_InitApplication();
        ASSERT_NE(APP_CONFDATA_GetStartState(), 0);
        ChannelConfig config{};
        ASSERT_EQ(APP_CHANNEL_GetConfig(kChannel, &config), 1);
        config.sensor_mode = 1;
        config.sensor_type_digital = sensor_type;
        ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
        char model_param[17] = {};
        char serial_param[16] = {};
        std::strncpy(model_param, model, sizeof model_param - 1);
        std::strncpy(serial_param, serial, sizeof serial_param - 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(394, kChannel, model_param, sizeof model_param), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(393, kChannel, serial_param, sizeof serial_param), 1);
        PassUntil([] { return APP_BOARD_GetCheckState() == BOARD_CHECK_CONFIRMED; });
        ASSERT_EQ(APP_BOARD_GetConnected(0), 1u);
        APP_CHANNEL_SetStartupDone(1);
        APP_CHANNEL_ResetAll();
    }

    // One 10 ms step. Records what the channel ring and GuiEventQueue received (read from the
    // ring's slots behind the consumer) and takes the prompts as the prompt screen would.
    void Pass() {
        const std::uint16_t ring_write = ChannelEventRing[kChannel].write;
        ++g_pass;
        ScriptedBoard::Pass();
        const EventRing& ring = ChannelEventRing[kChannel];
        for (std::uint16_t at = ring_write; at != ring.write;
             at = static_cast<std::uint16_t>((at + 1) % ring.slot_count)) {
            channel_events_.push_back(ring.slots[at]);
            channel_event_passes_.push_back(g_pass);
        }
        AppEvent note{};
        while (APP_QUEUE_Take(&GuiNotifyQueue, &note) == 1) {
            if (note.code != APP_CHANNEL_PROMPT_CLOSE) {
                prompts_.push_back(note.code);
                APP_CHANNEL_SetPromptShown(static_cast<std::uint8_t>(note.argument2), 1);
                APP_CHANNEL_ClearPromptPosted(static_cast<std::uint8_t>(note.argument2));
            }
        }
        while (APP_QUEUE_Take(&GuiEventQueue, &note) == 1) {
            gui_events_.push_back({note, g_pass});
        }
    }
    template <typename Done>
    void PassUntil(Done done, std::uint32_t limit = kPassLimit) {
        for (std::uint32_t pass = 0; pass < limit && !done(); ++pass) {
            Pass();
        }
        ASSERT_TRUE(done());
    }
    void Passes(std::uint32_t count) {
        for (std::uint32_t pass = 0; pass < count; ++pass) {
            Pass();
        }
    }

    // The probe results posted from pass on.
    std::vector<std::uint32_t> ProbeResults(std::uint32_t pass) const {
        std::vector<std::uint32_t> results;
        for (std::size_t at = 0; at < channel_events_.size(); ++at) {
            if (channel_events_[at].code == CHANNEL_EVENT_PROBE_RESULT &&
                channel_event_passes_[at] >= pass) {
                results.push_back(channel_events_[at].argument1);
            }
        }
        return results;
    }
    bool ChannelGot(std::uint32_t code) const {
        return std::any_of(channel_events_.begin(), channel_events_.end(),
                           [code](const AppEvent& event) { return event.code == code; });
    }

    ScriptedSensorBoard board_;
    std::vector<AppEvent> channel_events_;
    std::vector<std::uint32_t> channel_event_passes_;
    std::vector<std::pair<AppEvent, std::uint32_t>> gui_events_;
    std::vector<std::uint32_t> prompts_;
};

// ---- Memory-page sensor ------------------------------------------------------------------------

constexpr char kPhModel[] = "PHX-4000-12A";
constexpr char kPhSerial[] = "A000000042";  // serial number 42 on page 29

// An extended pH sensor: class 1, version 8 with the option bit, installation values A 1, B 4,
// C 2 on page 29; the board holds no installation block (208 all 0xFF).
ScriptedSensorBoard::Image ExtendedPhImage() {
    ScriptedSensorBoard::Image image{};
    const auto put = [&image](const SensorFieldDescriptor& row, std::uint64_t value) {
        EXPECT_EQ(SENSOR_IMAGE_PutInteger(image.data(), image.size(), row, value), 1);
    };
    put(SensorMapIdentity[0], 1);
    put(SensorMapIdentity[2], 4242);
    put(SensorMapIdentity[5], 8);
    put(SensorMapIdentity[9], 1);
    EXPECT_EQ(SENSOR_IMAGE_PutText(image.data(), image.size(), SensorMapIdentity[1], kPhModel), 1);
    put(SensorMapInstallPage[0], 1);
    put(SensorMapInstallPage[1], 4);
    put(SensorMapInstallPage[2], 2);
    put(SensorMapInstallPage[8], 42);
    return image;
}

class MemorySensorIntegration : public SensorLinkIntegration {
  protected:
    void StartExtendedPh() {
        board_.SetImage(ExtendedPhImage());
        ASSERT_NO_FATAL_FAILURE(Start(0, kPhModel, kPhSerial));
        PassUntil([] { return CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING; });
    }
};

TEST_F(MemorySensorIntegration, ExtendedPhSensorIsIdentifiedStartedAndReadEverySecond) {
    ASSERT_NO_FATAL_FAILURE(StartExtendedPh());
    std::vector<std::uint16_t> chain;
    std::uint32_t detect_pass = 0;
    for (const BuiltJob& built : g_built) {
        if (built.key == kMemoryKey && built.job >= SENSOR_JOB_MEM_DETECT &&
            built.job <= SENSOR_JOB_MEM_READ_INST_PAGES) {
            chain.push_back(built.job);
            detect_pass = detect_pass == 0 ? built.pass : detect_pass;
        }
    }
    EXPECT_EQ(chain, (std::vector<std::uint16_t>{25, 26, 27, 28, 29, 30}));
    EXPECT_EQ(ProbeResults(detect_pass), (std::vector<std::uint32_t>{2, 3}));

    const SensorRecord& sensor = *APP_CHANNEL_GetPositionRecord(kMemoryKey);
    EXPECT_EQ(sensor.sensor_type, 0);
    EXPECT_STREQ(sensor.model, kPhModel);
    EXPECT_STREQ(sensor.serial, kPhSerial);
    EXPECT_EQ(std::vector<std::uint8_t>(sensor.installation, sensor.installation + 3),
              (std::vector<std::uint8_t>{2, 1, 4}));
    // Known sensor: the "same sensor" note, no sensor check asked.
    const auto prompted = [this](std::uint32_t prompt) {
        return std::count(prompts_.begin(), prompts_.end(), APP_CHANNEL_PromptCode(prompt));
    };
    EXPECT_EQ(prompted(3), 1);
    for (const std::uint32_t check : {8u, 9u, 10u, 11u}) {
        EXPECT_EQ(prompted(check), 0) << "prompt " << check;
    }

    // Running: job 22 every second, each answer marks the channel's data ready.
    const std::size_t from = g_built.size();
    std::vector<std::uint32_t> cyclic_passes;
    for (int round = 0; round < 3; ++round) {
        PendingChannelMask = static_cast<std::uint16_t>(PendingChannelMask & ~1u);
        PassUntil([] { return (PendingChannelMask & 1u) != 0; }, 300);
    }
    for (std::size_t at = from; at < g_built.size(); ++at) {
        if (g_built[at].key == kMemoryKey) {
            EXPECT_EQ(g_built[at].job, SENSOR_JOB_MEM_CYCLIC_READ);
            cyclic_passes.push_back(g_built[at].pass);
        }
    }
    ASSERT_GE(cyclic_passes.size(), 3u);
    for (std::size_t at = 1; at < cyclic_passes.size(); ++at) {
        EXPECT_NEAR(cyclic_passes[at] - cyclic_passes[at - 1], 100, 10) << "one second apart";
    }
    EXPECT_EQ(CHANNEL_STATE[kChannel], CHANNEL_STATE_RUNNING);
}

// A pH calibration on the running sensor: job 39 writes the dirty pages only, the board's image
// holds the new log entry 0 on checked pages, and the controller hears SAVECAL and GETCALINFO.
TEST_F(MemorySensorIntegration, PhCalibrationIsWrittenIntoTheSensor) {
    ASSERT_NO_FATAL_FAILURE(StartExtendedPh());
    const ScriptedSensorBoard::Image before = board_.GetImage();
    const auto context = [](std::uint8_t type, std::uint16_t index, auto value) {
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, type, index), kChannel, &value,
                     sizeof value);
    };
    context(DD_TYPE_BYTE, 6, std::uint8_t{1});   // kind 1: pH
    context(DD_TYPE_BYTE, 3, std::uint8_t{0});   // sub-kind 0
    context(DD_TYPE_BYTE, 11, std::uint8_t{1});  // log mode 1
    context(DD_TYPE_FLOAT, 10, 0.5F);
    context(DD_TYPE_U16, 4, std::uint16_t{6000});
    context(DD_TYPE_U16, 5, std::uint16_t{100});
    const std::size_t requests_before = board_.Requests().size();
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(SENSOR_JOB_WRITE_CAL_MEM,
                                                         LINK_KIND_MEMORY_SENSOR, kMemoryKey)),
              1);
    const auto heard = [](std::uint32_t code) {
        return std::any_of(g_controller_commands.begin(), g_controller_commands.end(),
                           [code](const AppEvent& event) { return event.code == code; });
    };
    g_controller_commands.clear();
    PassUntil([&] { return heard(CAL_CMD_GETCALINFO); }, 1000);
    ASSERT_GE(g_controller_commands.size(), 2u);
    const auto expect_command = [](const AppEvent& event, std::uint32_t code) {
        EXPECT_EQ(event.code, code);
        EXPECT_EQ(event.argument1, kChannel);
        EXPECT_EQ(event.argument2, CAL_STATUS_DONE);
        EXPECT_EQ(event.argument3, CAL_CLASS_SENSOR);
    };
    expect_command(g_controller_commands[0], CAL_CMD_SAVECAL);
    expect_command(g_controller_commands[1], CAL_CMD_GETCALINFO);

    // The pages written are exactly the pages that changed, each once.
    const ScriptedSensorBoard::Image after = board_.GetImage();
    std::vector<std::uint16_t> written;
    const std::vector<Bytes> requests = board_.Requests();
    for (std::size_t at = requests_before; at < requests.size(); ++at) {
        const Bytes& request = requests[at];
        if (request.size() > 5 && request[0] == 2 &&
            (request[1] << 8 | request[2]) == LINK_MSG_MEM_WRITE_PAGE) {
            written.push_back(request[5]);
        }
    }
    ASSERT_FALSE(written.empty());
    std::vector<std::uint16_t> changed;
    for (std::uint16_t page = 0; page < 256; ++page) {
        if (!std::equal(before.begin() + page * 32, before.begin() + (page + 1) * 32,
                        after.begin() + page * 32)) {
            changed.push_back(page);
        }
    }
    std::vector<std::uint16_t> distinct = written;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), written.size()) << "each page once";
    for (const std::uint16_t page : changed) {
        EXPECT_TRUE(std::binary_search(distinct.begin(), distinct.end(), page)) << page;
    }
    EXPECT_LT(written.size(), 16u) << "not the whole memory";

    // Entry 0 of the log as the firmware would read it back: date and value on checked pages.
    constexpr std::size_t kEntry0 = SensorMapPhLogHeader.size();
    std::uint32_t valid = 0;
    std::uint64_t date = 0;
    ASSERT_EQ(SENSOR_IMAGE_Get(after.data(), after.size(), SensorMapPhLog[kEntry0], &date,
                               sizeof date, &valid),
              1);
    EXPECT_EQ(valid, 1u);
    EXPECT_EQ(date, 6000u);
    float value = 0.0F;
    ASSERT_EQ(SENSOR_IMAGE_Get(after.data(), after.size(), SensorMapPhLog[kEntry0 + 2], &value,
                               sizeof value, &valid),
              1);
    EXPECT_NEAR(value, 0.5F, 0.002F);
}

// A board that falls silent in the middle of the cyclic reads is reported lost about 3 s (150 link
// ticks) after the first frame it left unanswered.
TEST_F(MemorySensorIntegration, SilentBoardIsLostAfterThreeSeconds) {
    ASSERT_NO_FATAL_FAILURE(StartExtendedPh());
    board_.SetSilent(true);
    const std::size_t sent = board_.Sent().size();
    PassUntil([&] { return board_.Sent().size() > sent; }, 200);
    const std::uint32_t first_unanswered = g_pass;
    const auto lost = [this] {
        return std::any_of(gui_events_.begin(), gui_events_.end(), [](const auto& event) {
            return event.first.code == APP_CHANNEL_BOARD_COMM_ERROR;
        });
    };
    PassUntil(lost, 1000);
    std::uint32_t lost_pass = 0;
    for (const auto& [event, pass] : gui_events_) {
        if (event.code == APP_CHANNEL_BOARD_COMM_ERROR) {
            lost_pass = pass;
            break;
        }
    }
    EXPECT_NEAR(static_cast<double>(lost_pass - first_unanswered), 150.0 * kPassesPerLinkTick,
                2.0 * kPassesPerLinkTick);
}

// ---- Command sensor ----------------------------------------------------------------------------

constexpr char kCondModel[] = "COND-2E";
constexpr char kCondSerial[] = "00000000012345";

// A reply frame of code with data bytes (status 0), as the sensor sends it.
Bytes ReplyFrame(const std::string& code, const Bytes& data) {
    return SENSOR_TEXTS_ReplyFrame(code, data);
}

Bytes Float(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

// "G124" data: model, serial, version texts and the reported type at byte 51.
Bytes G124(std::uint8_t reported_type, const char* model, const char* serial, const char* version) {
    Bytes data(SENSOR_ID_G124_DATA, ' ');
    std::memcpy(data.data(), model, std::strlen(model));
    std::memcpy(data.data() + 13, serial, std::strlen(serial));
    std::memcpy(data.data() + 27, version, std::strlen(version));
    data[51] = reported_type;
    data[52] = 0;
    data[53] = 0;
    data[78] = 0;
    return data;
}

// Every other command of table is answered with zero data of its row's length.
std::function<Bytes(const std::string&)> ZeroReplies(std::span<const SensorCommandEntry> table) {
    return [table](const std::string& code) {
        for (const SensorCommandEntry& row : table) {
            if (code == row.code) {
                return ReplyFrame(code, Bytes(row.reply_length & 0xFFFF, 0));
            }
        }
        return Bytes{};
    };
}

class CommandSensorIntegration : public SensorLinkIntegration {
  protected:
    void SetUp() override {
        SensorLinkIntegration::SetUp();
        board_.SetMemorySensorPresent(false);
    }
    // A conductivity sensor reporting type 6 with version data g500.
    void AnswerAsConductivity(const Bytes& g500) {
        board_.SetCommandReply("G124", ReplyFrame("G124", G124(6, kCondModel, kCondSerial, "")));
        board_.SetCommandReply("G500", ReplyFrame("G500", g500));
        board_.SetCommandFallback(ZeroReplies(SENSOR_COND_GetTable()));
    }
    void StartConductivity() {
        AnswerAsConductivity({0x40, 0x0C, 0xCC, 0xCD});  // 2.2
        ASSERT_NO_FATAL_FAILURE(Start(SENSOR_TYPE_COND_DIG_2E, kCondModel, kCondSerial));
        PassUntil([] { return CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING; });
    }
    const SensorRecord& Record() const { return *APP_CHANNEL_GetPositionRecord(kCommandKey); }
    template <typename T>
    static T Item(DataItemId item) {
        T value{};
        APP_DATA_Get(item, kChannel, &value, sizeof value);
        return value;
    }
    // Passes until the command position's record has a type no longer being identified.
    void PassUntilIdentified() {
        PassUntil([this] {
            const std::vector<std::string> codes = board_.CommandCodes();
            return std::count(codes.begin(), codes.end(), "G500") != 0 &&
                   CHANNEL_STATE[kChannel] != CHANNEL_STATE_IDENTIFYING;
        });
    }
};

TEST_F(CommandSensorIntegration, ConductivitySensorRunsAsType5AndReadsG159EverySecond) {
    ASSERT_NO_FATAL_FAILURE(StartConductivity());
    EXPECT_EQ(Record().sensor_type, SENSOR_TYPE_COND_DIG_2E);
    EXPECT_EQ(Record().sub_kind, 6);
    EXPECT_STREQ(Record().model, kCondModel);

    Bytes g159(60, 0);
    const Bytes first = Float(12.5F);
    const Bytes second = Float(25.25F);
    std::copy(first.begin(), first.end(), g159.begin());
    std::copy(second.begin(), second.end(), g159.begin() + 5);
    board_.SetCommandReply("G159", ReplyFrame("G159", g159));
    const std::size_t from = g_built.size();
    PassUntil([] { return Item<float>(0x100001A) == 25.25F; }, 300);
    EXPECT_FLOAT_EQ(Item<float>(0x1000018), 12.5F);

    Passes(300);
    std::vector<std::uint32_t> cyclic_passes;
    for (std::size_t at = from; at < g_built.size(); ++at) {
        if (g_built[at].key == kCommandKey && g_built[at].job == SENSOR_JOB_CMD_CYCLIC_READ) {
            cyclic_passes.push_back(g_built[at].pass);
        }
    }
    ASSERT_GE(cyclic_passes.size(), 3u);
    for (std::size_t at = 1; at < cyclic_passes.size(); ++at) {
        EXPECT_NEAR(cyclic_passes[at] - cyclic_passes[at - 1], 100, 10) << "one second apart";
    }
    EXPECT_EQ(CHANNEL_STATE[kChannel], CHANNEL_STATE_RUNNING);
}

// Too old a sensor is lowered by its version: a conductivity sensor below 2.1 to 0xE0, an optical
// O2 sensor below 2.14 to 0xF1.
TEST_F(CommandSensorIntegration, ConductivityFirmwareBelow21EndsAsUnsupported) {
    AnswerAsConductivity({0x40, 0x00, 0x00, 0x00});  // 2.0
    ASSERT_NO_FATAL_FAILURE(Start(SENSOR_TYPE_COND_DIG_2E, kCondModel, kCondSerial));
    PassUntilIdentified();
    EXPECT_EQ(Record().sensor_type, SENSOR_TYPE_UNSUPPORTED);
}

TEST_F(CommandSensorIntegration, OpticalO2Version213EndsAsOldO2) {
    board_.SetCommandReply("G124", ReplyFrame("G124", G124(3, "OXY", "1", "2.13")));
    board_.SetCommandReply("G500", ReplyFrame("G500", {0, 0, 0, 0}));
    board_.SetCommandFallback(ZeroReplies(SENSOR_OPTO2_GetTable()));
    ASSERT_NO_FATAL_FAILURE(Start(SENSOR_TYPE_O2_OPT, "OXY", "1"));
    PassUntilIdentified();
    EXPECT_EQ(Record().sensor_type, SENSOR_TYPE_O2_OPT_OLD);
}

// A sensor that answers its cyclic read with a nonzero status is asked three more times; then the
// channel layer gets its sensor time-out.
TEST_F(CommandSensorIntegration, NonzeroSensorStatusIsRetriedThreeTimesThenTimesOut) {
    ASSERT_NO_FATAL_FAILURE(StartConductivity());
    channel_events_.clear();
    channel_event_passes_.clear();
    const std::size_t asked = board_.CommandCodes().size();
    board_.SetSensorStatus(1);
    PassUntil([this] { return ChannelGot(CHANNEL_EVENT_SENSOR_LOST); }, 1000);
    const std::vector<std::string> codes = board_.CommandCodes();
    ASSERT_GT(codes.size(), asked);
    const std::string first = codes[asked];
    EXPECT_EQ(std::count(codes.begin() + static_cast<std::ptrdiff_t>(asked), codes.end(), first), 4)
        << first;
}

// A reply whose inner frame length runs past the bytes sent is rejected: its values are not
// taken, and the position reports its time-out.
TEST_F(CommandSensorIntegration, ReplyClaimingMoreBytesThanSentIsRejected) {
    ASSERT_NO_FATAL_FAILURE(StartConductivity());
    Bytes g159(60, 0);
    const Bytes value = Float(7.75F);
    std::copy(value.begin(), value.end(), g159.begin());
    board_.SetCommandReply("G159", ReplyFrame("G159", g159));
    channel_events_.clear();
    channel_event_passes_.clear();
    board_.LieAboutLength(1000, 40);
    PassUntil([this] { return ChannelGot(CHANNEL_EVENT_SENSOR_LOST); }, 1000);
    EXPECT_NE(Item<float>(0x1000018), 7.75F);
}

// ---- TDL gas analyser ---------------------------------------------------------------------------

constexpr char kTdlModel[] = "TDL-GA1";
constexpr char kTdlSerial[] = "0004711";
constexpr std::uint8_t kFullVariant = 2;
constexpr std::uint8_t kTdlGasOxygen = 1;
constexpr std::uint16_t kParamSensorVariant = 403;

// A file of size bytes whose byte k is a function of k that repeats only after 251 x 256 bytes.
Bytes PatternFile(std::size_t size) {
    Bytes data(size);
    for (std::size_t k = 0; k < size; ++k) {
        data[k] = static_cast<std::uint8_t>((k * 7 + k / 251) & 0xFF);
    }
    return data;
}

// The scripted board's analyser against the firmware's own parsers: identification, and the
// diagnostic-file commands answered by what the request asks.
class TdlSensorIntegration : public CommandSensorIntegration {
  protected:
    void StartAnalyser() {
        board_.BecomeTdlAnalyser().SetIdentity(kTdlModel, kTdlSerial);
        ASSERT_NO_FATAL_FAILURE(Start(SENSOR_TYPE_TDL, kTdlModel, kTdlSerial));
        // Only the full variant of the sensor board takes gas analysers.
        ASSERT_EQ(APP_CHANNEL_SetBoardType(APP_CHANNEL_GetBoardType(), kFullVariant), 1);
        // A known analyser: its gas code is the stored variant.
        std::uint8_t gas = kTdlGasOxygen;
        ASSERT_EQ(APP_CONFDATA_SetParam(kParamSensorVariant, kChannel, &gas, sizeof gas), 1);
        PassUntil([] { return CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING; });
    }
    ScriptedTdlSensor& Analyser() { return board_.BecomeTdlAnalyser(); }
    // Runs file job 62, 63 or 64 until its completion sets the job state.
    void RunFileJob(std::uint16_t job, std::uint8_t state) {
        TdlFileJobState = 0;
        ASSERT_EQ(
            APP_LINK_QueueRequest(APP_LINK_MakeRequest(job, Record().protocol_kind, kCommandKey)),
            1);
        PassUntil([state] { return TdlFileJobState == state; }, 300);
    }
    // Runs the chunk job for name, position and length; the block the reply left.
    TdlFileBlock RunChunk(const char* name, std::uint32_t position, std::uint16_t length) {
        char field[TDL_FILE_NAME_SIZE + 1] = {};
        std::strncpy(field, name, TDL_FILE_NAME_SIZE);
        APP_DATA_SetString(0x1040903, kChannel, field);
        APP_DATA_Set(0x1030005, kChannel, &position, sizeof position);
        APP_DATA_Set(0x1020010, kChannel, &length, sizeof length);
        TdlFileBlock& block = APP_USBLOG_GetTdlFileBlock();
        block = TdlFileBlock{};
        block.status = 0xAA;  // the parser clears the whole block
        EXPECT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(SENSOR_JOB_TDL_FILE_CHUNK,
                                                             Record().protocol_kind, kCommandKey)),
                  1);
        PassUntil([&block] { return block.status != 0xAA; }, 300);
        return block;
    }
    static std::string Text(DataItemId item) {
        char text[TDL_FILE_NAME_SIZE + 1] = {};
        APP_DATA_GetString(item, kChannel, text, sizeof text);
        return text;
    }
};

TEST_F(TdlSensorIntegration, AnalyserIsIdentifiedAsTdlWithTheFileOption) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyser());
    EXPECT_EQ(Record().sensor_type, SENSOR_TYPE_TDL);
    EXPECT_STREQ(Record().model, kTdlModel);
    EXPECT_STREQ(Record().serial, kTdlSerial);
    EXPECT_EQ(Record().installation[8] & 0x01, 1) << "the diagnostic-file option";
    EXPECT_EQ(Record().installation[7], 0) << "one gas";
    EXPECT_EQ(APP_CHANNEL_GetRuntime(kChannel)->detected_type, SENSOR_TYPE_TDL);
}

// A creation polled to its end adds the new file to the list; the list carries every entry's
// name, second text and size where the firmware reads them.
TEST_F(TdlSensorIntegration, CreationGrowsThenListsTheNewFile) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyser());
    Analyser().SetFile(1, ScriptedTdlSensor::File{"OLD00001", "26/01/15", PatternFile(500)});
    Analyser().SetNewFile({"DIAG0002", "26/02/01", PatternFile(18500)}, 2);

    ASSERT_NO_FATAL_FAILURE(RunFileJob(SENSOR_JOB_TDL_FILE_CREATE, 1));
    EXPECT_EQ(Text(0x1040903), "DIAG0002");
    EXPECT_EQ(Item<std::uint8_t>(0x1010032), 0) << "running";
    // Two answers of a growing file, then finished (progress worked by hand: k x 100 / 3).
    struct Poll {
        std::uint8_t progress;
        std::uint8_t status;
    };
    constexpr Poll kPolls[] = {{33, 0}, {66, 0}, {100, 1}, {100, 1}};
    for (const Poll& poll : kPolls) {
        ASSERT_NO_FATAL_FAILURE(RunFileJob(SENSOR_JOB_TDL_FILE_STATUS, 2));
        EXPECT_EQ(Item<std::uint8_t>(0x1010033), poll.progress);
        EXPECT_EQ(Item<std::uint8_t>(0x1010032), poll.status);
    }

    ASSERT_NO_FATAL_FAILURE(RunFileJob(SENSOR_JOB_TDL_FILE_LIST, 3));
    struct Entry {
        const char* name;
        const char* second;
        std::uint32_t size;
    };
    constexpr Entry kEntries[] = {
        {"DIAG0002", "26/02/01", 18500}, {"OLD00001", "26/01/15", 500}, {"", "", 0}, {"", "", 0}};
    for (std::uint32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Text(0x1040904 + k), kEntries[k].name);
        EXPECT_EQ(Text(0x1040908 + k), kEntries[k].second);
        EXPECT_EQ(Item<std::uint32_t>(0x1030001 + k), kEntries[k].size);
    }
}

// An aborted creation reports failure and lists nothing new; a creation without a new file fails
// at once.
TEST_F(TdlSensorIntegration, AbortedOrImpossibleCreationFails) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyser());
    ASSERT_NO_FATAL_FAILURE(RunFileJob(SENSOR_JOB_TDL_FILE_CREATE, 1));
    EXPECT_EQ(Item<std::uint8_t>(0x1010032), 2) << "nothing to create";

    Analyser().SetNewFile({"DIAG0003", "", PatternFile(300)}, 5);
    ASSERT_NO_FATAL_FAILURE(RunFileJob(SENSOR_JOB_TDL_FILE_CREATE, 1));
    ASSERT_NO_FATAL_FAILURE(RunFileJob(SENSOR_JOB_TDL_FILE_STATUS, 2));
    EXPECT_EQ(Item<std::uint8_t>(0x1010032), 0);
    ASSERT_NO_FATAL_FAILURE(RunFileJob(SENSOR_JOB_TDL_FILE_ABORT, 5));
    ASSERT_NO_FATAL_FAILURE(RunFileJob(SENSOR_JOB_TDL_FILE_STATUS, 2));
    EXPECT_EQ(Item<std::uint8_t>(0x1010032), 2);
    ASSERT_NO_FATAL_FAILURE(RunFileJob(SENSOR_JOB_TDL_FILE_LIST, 3));
    EXPECT_EQ(Item<std::uint32_t>(0x1030001), 0u);
}

// Each chunk answers the request it was asked: the named file's bytes at the position, or status 1
// for what the analyser does not have.
TEST_F(TdlSensorIntegration, ChunkAnswersFollowTheRequest) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyser());
    const Bytes file = PatternFile(18500);
    Analyser().SetFile(2, ScriptedTdlSensor::File{"DIAG0001", "", file});
    struct Case {
        const char* name;
        std::uint32_t position;
        std::uint16_t length;
        std::uint8_t status;
    };
    constexpr Case kCases[] = {
        {"DIAG0001", 0, 200, 0},     {"DIAG0001", 9000, 200, 0},
        {"DIAG0001", 18400, 100, 0}, {"DIAG0001", 18400, 200, 1},  // past the end
        {"DIAG0009", 0, 200, 1},                                   // no such file
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.position));
        const TdlFileBlock block = RunChunk(c.name, c.position, c.length);
        EXPECT_EQ(std::string(block.name, block.name + TDL_FILE_NAME_SIZE), c.name);
        EXPECT_EQ(block.position, c.position);
        EXPECT_EQ(block.length, c.length);
        EXPECT_EQ(block.status, c.status);
        if (c.status == 0) {
            EXPECT_TRUE(std::equal(block.data, block.data + c.length, file.begin() + c.position));
            EXPECT_TRUE(std::all_of(block.data + c.length, block.data + TDL_FILE_BLOCK_DATA_SIZE,
                                    [](std::uint8_t b) { return b == 0; }));
        }
    }
    const std::vector<ScriptedTdlSensor::ChunkRequest> asked = Analyser().ChunkRequests();
    ASSERT_GE(asked.size(), std::size(kCases));
    const ScriptedTdlSensor::ChunkRequest& last = asked.back();
    EXPECT_EQ(last.name, "DIAG0009");
    EXPECT_EQ(last.position, 0u);
    EXPECT_EQ(last.length, 200u);
}

}  // namespace
