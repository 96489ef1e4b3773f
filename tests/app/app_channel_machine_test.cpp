// The channel start-up state machine on the sensor board's topology (board 0: port 0 board
// functions, endpoint key 0; port 1 analog, key 0; port 2 memory-page sensor, key 1; port 3
// command sensor, key 2), all three positions on channel 0. The sensor link's answers are
// injected as channel events; the jobs the machine asks for are read from the link's request
// rings. A stand-in of the prompt screen takes each prompt (prompt shown, prompt no longer posted).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_main.h"
#include "app_queue.h"
#include "app_services.h"
#include "app_setpoint.h"
#include "app_settings.h"
#include "app_timer.h"
#include "app_topology.h"
#include "vt_timer.h"

namespace {

constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kFunctionsPort = 0;
constexpr std::uint8_t kAnalogPort = 1;
constexpr std::uint8_t kMemoryPort = 2;
constexpr std::uint8_t kCommandPort = 3;
constexpr std::uint8_t kAnalogKey = 0;
constexpr std::uint8_t kMemoryKey = 1;
constexpr std::uint8_t kCommandKey = 2;

constexpr char kModel[] = "PHX-4000-12A";
constexpr char kSerial[] = "0012345";

constexpr std::uint32_t kClosed = 0xFFFF;  // a closed prompt in Prompts()

std::vector<AppEvent> g_notes;     // what the prompt screen received, in order
std::vector<std::string> g_calls;  // services called
std::vector<std::string> g_steps;  // sensor-link step handlers run

std::vector<std::uint16_t> Waiting(std::uint8_t port) {
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    const std::size_t count = APP_LINK_GetWaitingJobs_i(kBoard, port, jobs, std::size(jobs));
    return {jobs, jobs + count};
}

std::vector<std::uint32_t> Prompts() {
    std::vector<std::uint32_t> prompts;
    for (const AppEvent& note : g_notes) {
        if (note.code == APP_CHANNEL_PROMPT_CLOSE) {
            prompts.push_back(kClosed);
        } else if (note.code != APP_CHANNEL_PromptCode(15)) {
            prompts.push_back(note.code - APP_CHANNEL_PROMPT_FIRST);
        }
    }
    return prompts;
}

template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

class AppChannelMachine : public ::testing::Test {
  protected:
    void SetUp() override { Start(0, {.sensor_mode = 1}); }
    void TearDown() override {
        APP_CHANNEL_SetEventHandler(nullptr);
        APP_CHANNEL_SetStartupDone(0);
        APP_CHANNEL_SetSequenceHandlers(nullptr);
        APP_SETTINGS_SetServices(nullptr);
        APP_MAIN_SetServices(nullptr);
        VT_TIMER_ResetForTest_i();
    }

    // A fresh system of variant with channel 0 configured as config (label "CH1"), the stored
    // sensor kModel / kSerial, and the channel reset by the start screen.
    static void Start(std::uint8_t variant, ChannelConfig config) {
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, variant), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        APP_BOARD_ClearRecords();
        APP_LINK_Initialize();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        APP_QUEUE_Reset(&GuiNotifyQueue);
        APP_QUEUE_Reset(&GuiEventQueue);
        APP_HOLD_Initialize(1);
        APP_SETPOINT_Initialize();
        PendingChannelMask = 0;
        // The application's registration first, then the diagnostics replaced by a recorder.
        APP_SETTINGS_SetServices(nullptr);
        APP_SERVICES_RegisterSettings();
        AppSettingsServices settings = APP_SETTINGS_GetServices();
        settings.diag_request = [](std::uint32_t kind, std::uintptr_t argument) {
            g_calls.push_back("diag " + std::to_string(kind) + " " + std::to_string(argument));
        };
        APP_SETTINGS_SetServices(&settings);
        AppMainServices main{};
        main.clear_sensor_dirty_flags = [](std::uint8_t channel) {
            g_calls.push_back("dirty " + std::to_string(channel));
        };
        main.clear_sensor_refresh_pending = [](std::uint8_t channel) {
            g_calls.push_back("refresh " + std::to_string(channel));
        };
        APP_MAIN_SetServices(&main);
        CopyText(config.label, "CH1");
        ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
        StoreIdentity(kModel, kSerial, 0);
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_SetStartupDone(1);
        APP_CHANNEL_ResetAll();
        g_notes.clear();
        g_calls.clear();
        g_steps.clear();
    }

    static void StoreIdentity(const char* model, const char* serial, std::uint8_t variant) {
        char model_field[17] = {};
        char serial_field[16] = {};
        std::strncpy(model_field, model, sizeof model_field - 1);
        std::strncpy(serial_field, serial, sizeof serial_field - 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(394, kChannel, model_field, sizeof model_field), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(393, kChannel, serial_field, sizeof serial_field), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(403, kChannel, &variant, sizeof variant), 1);
    }
    static std::string StoredText(std::uint32_t id, std::size_t size) {
        char text[32] = {};
        APP_CONFDATA_GetParam(id, kChannel, text, sizeof text);
        return std::string(text, strnlen(text, size));
    }

    // One dispatcher pass, then the prompt screen's stand-in takes what was posted.
    static void Pass() {
        APP_CHANNEL_Dispatch();
        AppEvent note{};
        while (APP_QUEUE_Take(&GuiNotifyQueue, &note) == 1) {
            g_notes.push_back(note);
            if (note.code != APP_CHANNEL_PROMPT_CLOSE) {
                APP_CHANNEL_SetPromptShown(static_cast<std::uint8_t>(note.argument2), 1);
                APP_CHANNEL_ClearPromptPosted(static_cast<std::uint8_t>(note.argument2));
            }
        }
    }
    // Passes until the channel's ring is empty (at most ten).
    static void Settle() {
        for (int pass = 0; pass < 10 && !APP_QUEUE_IsEmpty(&ChannelEventRing[kChannel]); ++pass) {
            Pass();
        }
    }
    static void Post(std::uint32_t code, std::uint32_t argument1 = 0) {
        ASSERT_EQ(APP_QUEUE_TryPut(&ChannelEventRing[kChannel],
                                   AppEvent{.code = code, .argument1 = argument1}),
                  1);
    }
    static void Answer(std::uint32_t result) {
        Post(CHANNEL_EVENT_IDENTIFY_ANSWER, result);
        Pass();
    }
    static void Acknowledge(std::uint8_t prompt) {
        Post(CHANNEL_EVENT_ACKNOWLEDGE, APP_CHANNEL_PromptCode(prompt));
        Settle();
    }
    static SensorRecord& Sensor(std::uint8_t key) { return *APP_CHANNEL_GetPositionRecord(key); }
    // The identification filled the memory-page position's record with a sensor.
    static void FillSensor(std::uint8_t type, const char* model = kModel,
                           const char* serial = kSerial, std::uint8_t key = kMemoryKey) {
        SensorRecord& sensor = Sensor(key);
        sensor.sensor_type = type;
        CopyText(sensor.model, model);
        CopyText(sensor.serial, serial);
    }
    // From reset to the sensor check: the analog position answers nothing, the memory-page
    // position a sensor present; the machine stands in state 3 or beyond afterwards.
    static void Identify() {
        Pass();  // the reset starts the scan
        Answer(1);
        Answer(3);
        Settle();
    }
    static ChannelRuntime& Runtime() { return *APP_CHANNEL_GetRuntime(kChannel); }
    static const ChannelMachineState& Machine() { return *APP_CHANNEL_GetMachineState(kChannel); }
    static std::uint8_t State() { return CHANNEL_STATE[kChannel]; }
    static void PassSeconds(std::uint32_t seconds) {
        for (std::uint32_t step = 0; step < seconds * APP_TIMER_DIVIDER; ++step) {
            APP_TIMER_Tick();
        }
        Pass();
    }
    static bool SensorChangeHeld() {
        return (APP_HOLD_GetCategoryMask(HOLD_SENSOR_CHANGE) & 1) != 0;
    }
    static bool Called(const std::string& call) {
        for (const std::string& c : g_calls) {
            if (c == call) {
                return true;
            }
        }
        return false;
    }
};

using Steps = std::vector<std::uint16_t>;

TEST_F(AppChannelMachine, InjectedAnswersBringADigitalChannelFromResetToRunning) {
    Pass();
    EXPECT_EQ(State(), CHANNEL_STATE_IDENTIFYING);
    EXPECT_EQ(Waiting(kFunctionsPort), Steps{4});
    EXPECT_EQ(Waiting(kAnalogPort), Steps{18});  // the analog position is asked first
    ASSERT_FALSE(g_notes.empty());
    EXPECT_EQ(g_notes.front().code, APP_CHANNEL_PromptCode(15));  // the first event's notice

    Answer(1);
    EXPECT_EQ(Waiting(kMemoryPort), Steps{25});
    FillSensor(0);
    Answer(3);
    EXPECT_TRUE(Waiting(kCommandPort).empty());  // the sensor ended the scan
    Pass();
    EXPECT_EQ(State(), CHANNEL_STATE_EVALUATING);
    g_notes.clear();
    Pass();
    EXPECT_EQ(State(), CHANNEL_STATE_CHECKING);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].code, 0x100006Fu);  // prompt 3: the same sensor as before
    EXPECT_EQ(g_notes[0].argument2, kChannel);
    EXPECT_EQ(Runtime().connection_state, CHANNEL_CONNECTION_ACCEPTED);
    EXPECT_EQ(Runtime().comparison, 0);

    Pass();
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
    AppEvent event{};
    ASSERT_EQ(APP_QUEUE_Take(&ControllerConfigQueue, &event), 1);
    EXPECT_EQ(event.code, CONFIG_CHANGED);

    for (int step = 0; step < 4; ++step) {
        Post(CHANNEL_EVENT_STEP_DONE);
    }
    Pass();
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
    Pass();
    EXPECT_EQ(State(), CHANNEL_STATE_RUNNING);
    ASSERT_EQ(APP_QUEUE_Take(&OutputUpdateQueue, &event), 1);
    EXPECT_EQ(event.code, PERIODIC_TRIGGER);
    EXPECT_EQ(g_notes.back().code, 0x100008Du);
    EXPECT_EQ(Machine().open_prompts, 0);
    EXPECT_EQ(APP_CHANNEL_IsReady(kChannel), 1);
    EXPECT_EQ(APP_CHANNEL_GetSensorIndex(kChannel), kMemoryKey);

    // The settings reach the channel's sensor through their services.
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    EXPECT_EQ(services.is_connected(kChannel), 1);
    EXPECT_EQ(services.sensor_record(kChannel), &Sensor(kMemoryKey));
}

TEST_F(AppChannelMachine, APromptNotYetOpenedHoldsTheChannelsEvents) {
    FillSensor(0);
    Pass();
    Answer(1);
    Answer(3);
    Pass();
    APP_CHANNEL_Dispatch();  // posts prompt 3; nobody opens it
    ASSERT_EQ(State(), CHANNEL_STATE_CHECKING);
    APP_CHANNEL_Dispatch();
    APP_CHANNEL_Dispatch();
    EXPECT_EQ(State(), CHANNEL_STATE_CHECKING);
    EXPECT_EQ(APP_QUEUE_Count(&ChannelEventRing[kChannel]), 1);
    APP_CHANNEL_ClearPromptPosted(kChannel);
    APP_CHANNEL_Dispatch();
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
}

TEST_F(AppChannelMachine, AnotherModelWaitsForTheUserAndIsAcceptedOnTheFirstButton) {
    FillSensor(0, "PHX-4100-12A", "0099999");
    Identify();
    EXPECT_EQ(State(), CHANNEL_STATE_CHECKING);
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(g_notes.back().code, 0x1000074u);
    EXPECT_EQ(Runtime().comparison, 2);

    // The sensor keeps being read every second while the user decides (the link has worked off
    // the identification).
    APP_LINK_Initialize();
    PassSeconds(1);
    EXPECT_EQ(Waiting(kMemoryPort), Steps{31});
    APP_LINK_Initialize();
    PassSeconds(1);
    EXPECT_EQ(Waiting(kMemoryPort), Steps{31});

    Post(CHANNEL_EVENT_CHECK_A);
    Settle();
    EXPECT_EQ(Runtime().connection_state, CHANNEL_CONNECTION_ACCEPTED);
    EXPECT_EQ(StoredText(394, 17), "PHX-4100-12A");
    EXPECT_EQ(StoredText(393, 16), "0099999");
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{8, 5}));
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
    EXPECT_TRUE(Called("diag 7 0"));
    // Accepted: the state timer stopped with the question.
    APP_LINK_Initialize();
    PassSeconds(2);
    EXPECT_TRUE(Waiting(kMemoryPort).empty());
}

TEST_F(AppChannelMachine, ARefusedSensorHoldsTheChannelAndRunsItWithoutStartUp) {
    FillSensor(0, "PHX-4100-12A");
    Identify();
    Post(CHANNEL_EVENT_CHECK_B);
    Settle();
    EXPECT_EQ(Runtime().connection_state, CHANNEL_CONNECTION_REFUSED);
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{8, 6}));
    EXPECT_TRUE(SensorChangeHeld());
    EXPECT_EQ(StoredText(394, 17), kModel);  // the stored sensor stays
    EXPECT_EQ(State(), CHANNEL_STATE_CHECKING);

    Acknowledge(6);
    EXPECT_EQ(g_notes.back().code, APP_CHANNEL_PROMPT_CLOSE);
    EXPECT_EQ(State(), CHANNEL_STATE_RUNNING);
    EXPECT_EQ(Runtime().expected_state, CHANNEL_STATE_RUNNING);
    APP_LINK_Initialize();
    PassSeconds(1);
    EXPECT_EQ(Waiting(kMemoryPort), Steps{31});
}

struct TypeCase {
    const char* name;
    std::uint8_t variant;
    std::uint8_t reported;
    char model_mark;  // 12th character of the model text
    std::uint8_t detected;
    std::uint32_t prompt;
    std::uint8_t connection;
};

// Worked by hand from the variants' type lists and exclusions.
const TypeCase kTypeCases[] = {
    {"amperometric O2 marked G, variant 1", 1, 1, 'G', 0xE0, 2, CHANNEL_CONNECTION_UNSUPPORTED},
    {"amperometric O2 marked g, variant 0 lists no type 1", 0, 1, 'g', 0xE0, 2,
     CHANNEL_CONNECTION_UNSUPPORTED},
    {"amperometric O2 marked G, variant 2", 2, 1, 'G', 1, 3, CHANNEL_CONNECTION_ACCEPTED},
    {"unreadable identity", 1, 0xE2, 'A', 0xE2, 12, CHANNEL_CONNECTION_UNSUPPORTED},
    {"unsupported range", 1, 0xE1, 'A', 0xE1, 13, CHANNEL_CONNECTION_UNSUPPORTED},
    {"old optical O2 firmware, variant 1", 1, 0xF1, 'A', 0xF1, 14, CHANNEL_CONNECTION_UNSUPPORTED},
    {"old optical O2 firmware, variant 0", 0, 0xF1, 'A', 0xE0, 2, CHANNEL_CONNECTION_UNSUPPORTED},
    {"type outside the variant's list", 0, 13, 'A', 0xE0, 2, CHANNEL_CONNECTION_UNSUPPORTED},
};

TEST_F(AppChannelMachine, DetectedTypeDecidesThePromptAndTheConnection) {
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(c.name);
        // The channel is configured for the type it will find where that is a sensor type.
        const std::uint8_t configured = c.detected <= 21 ? c.detected : 0;
        Start(c.variant, {.sensor_type_digital = configured, .sensor_mode = 1});
        char model[] = "PHX-4000-12A";
        model[11] = c.model_mark;
        StoreIdentity(model, kSerial, 0);
        FillSensor(c.reported, model);
        Identify();
        EXPECT_EQ(Runtime().detected_type, c.detected);
        EXPECT_EQ(Prompts().front(), c.prompt);
        EXPECT_EQ(Runtime().connection_state, c.connection);
        if (c.connection == CHANNEL_CONNECTION_UNSUPPORTED) {
            // CHANNEL_EVENT_TYPE_UNSUPPORTED held the channel for the user.
            EXPECT_EQ(State(), CHANNEL_STATE_CHECKING);
            EXPECT_TRUE(SensorChangeHeld());
            Acknowledge(static_cast<std::uint8_t>(c.prompt));
            EXPECT_EQ(State(), CHANNEL_STATE_RUNNING);
        } else {
            EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
        }
        TearDown();
    }
}

struct CompareCase {
    const char* name;
    std::uint8_t type;
    const char* model;
    const char* serial;
    std::uint8_t variant;  // the sensor's; the stored one is 7
    std::uint8_t result;
};

const CompareCase kCompareCases[] = {
    {"same model and serial", 0, kModel, kSerial, 0, 0},
    {"same model, other serial", 0, kModel, "0012346", 0, 1},
    {"other model, same serial", 0, "PHX-4000-12B", kSerial, 0, 2},
    {"other model and serial", 0, "PHX-4000-12B", "1", 0, 2},
    {"TDL analyser, same model and serial, same variant", 21, kModel, kSerial, 7, 0},
    {"TDL analyser, same model and serial, other variant", 21, kModel, kSerial, 8, 2},
    {"other variant byte counts only for the TDL analyser", 0, kModel, kSerial, 8, 0},
};

TEST_F(AppChannelMachine, ComparisonWithTheStoredSensor) {
    StoreIdentity(kModel, kSerial, 7);
    for (const CompareCase& c : kCompareCases) {
        SCOPED_TRACE(c.name);
        Sensor(kMemoryKey).answer_state = 3;
        Sensor(kCommandKey).candidate = 0;
        FillSensor(c.type, c.model, c.serial);
        Sensor(kMemoryKey).variant[0] = c.variant;
        Runtime().detected_type = c.type;
        EXPECT_EQ(APP_CHANNEL_CompareSensor(kChannel), c.result);
    }
}

TEST_F(AppChannelMachine, ANewSerialNumberIsAcceptedWithItsOwnPromptOnACheckAndARecheck) {
    // Check: prompt 10, accepted at once.
    FillSensor(0, kModel, "0077777");
    Identify();
    EXPECT_EQ(Prompts().front(), 10u);
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
    EXPECT_EQ(StoredText(393, 16), "0077777");

    // Re-check after a type change: a type-5 sensor on a type-0 channel first differs, then the
    // user configures type 5 for it.
    Start(0, {.sensor_type_digital = 0, .sensor_mode = 1});
    FillSensor(5, kModel, "0077777");
    Identify();
    EXPECT_EQ(Prompts().front(), 11u);
    Acknowledge(11);
    ASSERT_EQ(State(), CHANNEL_STATE_RUNNING);
    g_notes.clear();
    ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel,
                                    {.label = "CH1", .sensor_type_digital = 5, .sensor_mode = 1}),
              1);
    Post(CHANNEL_EVENT_TYPE_CHANGED);
    Settle();
    EXPECT_EQ(Prompts().front(), 5u);
    EXPECT_EQ(Runtime().connection_state, CHANNEL_CONNECTION_ACCEPTED);
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
}

TEST_F(AppChannelMachine, ATypeChangeOnARunningSensorAsksForTheSensorChange) {
    FillSensor(0);
    Identify();
    for (int step = 0; step < 4; ++step) {
        Post(CHANNEL_EVENT_STEP_DONE);
    }
    Settle();
    ASSERT_EQ(State(), CHANNEL_STATE_RUNNING);
    g_notes.clear();
    ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel,
                                    {.label = "CH1", .sensor_type_digital = 5, .sensor_mode = 1}),
              1);
    Post(CHANNEL_EVENT_TYPE_CHANGED);
    Settle();
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{11}));
    EXPECT_EQ(Runtime().connection_state, CHANNEL_CONNECTION_TYPE_DIFFERS);
    EXPECT_EQ(Runtime().comparison, 3);
    EXPECT_EQ(State(), CHANNEL_STATE_CHECKING);
    EXPECT_TRUE(SensorChangeHeld());
    EXPECT_TRUE(Called("diag 6 0"));

    // With the option byte set the user is asked instead (prompt 9), with the state timer.
    Start(0, {.sensor_type_digital = 0, .sensor_mode = 1, .option = 1});
    FillSensor(5);
    Identify();
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(Runtime().expected_state, CHANNEL_STATE_CHECKING);
}

TEST_F(AppChannelMachine, AModeChangeWaitsForTheUsersAnswerAndActsOnlyWhenTheModeChanged) {
    FillSensor(0, "PHX-4100-12A");
    Identify();
    ASSERT_EQ(Prompts(), (std::vector<std::uint32_t>{8}));
    APP_TIMER_Start(APP_TIMER_SLOT_MODE_CHANGED, 0, 0, APP_CHANNEL_PostModeChanged, 1);
    PassSeconds(1);  // the tick posts the change; the pass defers it
    for (int pass = 0; pass < 5; ++pass) {
        Pass();
        EXPECT_EQ(APP_QUEUE_Count(&ChannelEventRing[kChannel]), 1);
        EXPECT_EQ(State(), CHANNEL_STATE_CHECKING);
    }

    Post(CHANNEL_EVENT_CHECK_A);
    Settle();
    // The deferred change met the running start-up with the mode unchanged: state 4 stays.
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
    EXPECT_TRUE(APP_QUEUE_IsEmpty(&ChannelEventRing[kChannel]));

    // Parameter 77 changed to analog: through state 2 to a new identification.
    ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, {.label = "CH1", .sensor_mode = 0}), 1);
    APP_LINK_Initialize();
    Post(CHANNEL_EVENT_MODE_CHANGED);
    Pass();
    EXPECT_EQ(State(), CHANNEL_STATE_EVALUATING);
    Settle();
    EXPECT_EQ(State(), CHANNEL_STATE_IDENTIFYING);
    EXPECT_EQ(Machine().active_mode, 0);
    EXPECT_EQ(Waiting(kAnalogPort), Steps{18});
}

TEST_F(AppChannelMachine, AnUnchangedModeLeavesARunningChannelAbleToLoseItsSensor) {
    FillSensor(0);
    Identify();
    for (int step = 0; step < 4; ++step) {
        Post(CHANNEL_EVENT_STEP_DONE);
    }
    Settle();
    ASSERT_EQ(State(), CHANNEL_STATE_RUNNING);
    APP_CHANNEL_PostModeChanged();
    Settle();
    EXPECT_EQ(State(), CHANNEL_STATE_RUNNING);
    g_notes.clear();

    EXPECT_EQ(APP_CHANNEL_OnSensorTimeout(kMemoryKey), 1);
    EXPECT_TRUE(Called("refresh 0"));
    Settle();
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(Runtime().connection_state, CHANNEL_CONNECTION_NO_SENSOR);
    EXPECT_EQ(State(), CHANNEL_STATE_IDENTIFYING);
}

TEST_F(AppChannelMachine, WithoutACandidateOfTheActiveModeTheSensorRecordIsAnEmptyOne) {
    for (std::uint8_t key = 0; key < APP_CHANNEL_POSITION_MAX; ++key) {
        Sensor(key).candidate = 0;
        Sensor(key).sensor_type = static_cast<std::uint8_t>(key + 1);
    }
    SensorRecord before[APP_CHANNEL_POSITION_MAX];
    for (std::uint8_t key = 0; key < APP_CHANNEL_POSITION_MAX; ++key) {
        before[key] = Sensor(key);
    }
    std::uint8_t key = 0;
    SensorRecord* empty = APP_CHANNEL_GetSensorRecord(kChannel, &key);
    EXPECT_EQ(key, APP_CHANNEL_RECORD_KEY_NONE);
    for (std::uint8_t position = 0; position < APP_CHANNEL_POSITION_MAX; ++position) {
        EXPECT_NE(empty, &Sensor(position));
    }
    std::memset(empty, 0x5A, sizeof *empty);
    for (std::uint8_t position = 0; position < APP_CHANNEL_POSITION_MAX; ++position) {
        EXPECT_EQ(std::memcmp(&before[position], &Sensor(position), sizeof(SensorRecord)), 0);
    }
    // Zeroed again at the next such call.
    EXPECT_EQ(APP_CHANNEL_GetSensorRecord(kChannel, nullptr)->sensor_type, 0);
    Runtime().connection_state = CHANNEL_CONNECTION_ACCEPTED;
    EXPECT_EQ(APP_CHANNEL_GetSensorIndex(kChannel), APP_CHANNEL_RECORD_KEY_NONE);
    EXPECT_EQ(APP_SETTINGS_GetServices().sensor_record(kChannel), nullptr);
}

TEST_F(AppChannelMachine, LinkReportsOfLostBoardsAndSensors) {
    Pass();
    ASSERT_EQ(State(), CHANNEL_STATE_IDENTIFYING);
    APP_CHANNEL_OnBoardLost(kChannel);
    APP_CHANNEL_OnBoardLost(kChannel);
    EXPECT_EQ(APP_QUEUE_Count(&ChannelEventRing[kChannel]), 1);
    AppEvent event{};
    ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &event), 1);
    EXPECT_EQ(event.code, 0x1000044u);
    EXPECT_EQ(event.argument1, kChannel);

    // An analog position's time-out is not the channel's business.
    APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
    g_calls.clear();
    EXPECT_EQ(APP_CHANNEL_OnSensorTimeout(kAnalogKey), 0);
    EXPECT_TRUE(APP_QUEUE_IsEmpty(&ChannelEventRing[kChannel]));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(APP_CHANNEL_OnSensorTimeout(APP_CHANNEL_POSITION_MAX), 0);
    EXPECT_EQ(APP_CHANNEL_OnSensorTimeout(kCommandKey), 1);
    ASSERT_EQ(APP_QUEUE_Take(&ChannelEventRing[kChannel], &event), 1);
    EXPECT_EQ(event.code, CHANNEL_EVENT_SENSOR_LOST);
}

TEST_F(AppChannelMachine, ALostBoardDuringStartUpAsksTheUserAndStartsAgain) {
    FillSensor(0);
    Identify();
    ASSERT_EQ(State(), CHANNEL_STATE_STARTING);
    g_notes.clear();
    APP_CHANNEL_OnBoardLost(kChannel);
    Settle();
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{21}));
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);

    APP_LINK_Initialize();
    Acknowledge(21);
    // The sensor it had is reported lost (prompt 0) and the identification starts again.
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{21, kClosed, 0}));
    EXPECT_EQ(State(), CHANNEL_STATE_IDENTIFYING);
    EXPECT_EQ(Waiting(kFunctionsPort), Steps{4});
}

TEST_F(AppChannelMachine, AnAnalogChannelAsksOnlyItsAnalogPositionAndTakesItAsPresent) {
    Start(0, {.sensor_type_analog = 0, .sensor_mode = 0});
    ChannelSequenceTable table{};
    table.handlers[CHANNEL_SEQ_STEP0_PH_ANALOG] = [](std::uint8_t) { g_steps.push_back("0"); };
    table.handlers[CHANNEL_SEQ_STEP6_PH_ANALOG] = [](std::uint8_t) { g_steps.push_back("6"); };
    APP_CHANNEL_SetSequenceHandlers(&table);
    Pass();
    EXPECT_EQ(Waiting(kAnalogPort), Steps{18});
    Answer(1);  // an analog position counts as present whatever it answers
    EXPECT_TRUE(Waiting(kMemoryPort).empty());
    EXPECT_TRUE(Waiting(kCommandPort).empty());
    Settle();
    EXPECT_EQ(Runtime().connection_state, CHANNEL_CONNECTION_ACCEPTED);
    EXPECT_EQ(Waiting(kFunctionsPort), (Steps{4, 3}));  // job 3: the analog sensor is connected
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
    EXPECT_EQ(g_steps, std::vector<std::string>{"0"});
    EXPECT_TRUE(Prompts().empty());  // an analog channel shows no prompt
    Post(CHANNEL_EVENT_STEP_DONE);
    Settle();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"0", "6"}));
    EXPECT_EQ(State(), CHANNEL_STATE_RUNNING);
}

// A set-up save switching a scanning digital channel to an analog conductivity sensor: the save
// posts the type change at once (the old mode still active, its type unchanged) and the mode
// change a second later. The analog sensor must start as the analog mode's type.
TEST_F(AppChannelMachine, AModeChangeWhileIdentifyingStartsTheSensorAsTheNewModesType) {
    Start(0, {.sensor_type_analog = 8, .sensor_type_digital = 0, .sensor_mode = 1});
    ChannelSequenceTable table{};
    table.handlers[CHANNEL_SEQ_STEP0_PH_ANALOG] = [](std::uint8_t) { g_steps.push_back("pH"); };
    table.handlers[CHANNEL_SEQ_STEP0_COND_ANALOG] = [](std::uint8_t) { g_steps.push_back("cond"); };
    APP_CHANNEL_SetSequenceHandlers(&table);
    Pass();
    Answer(1);  // nothing at the memory-page position: the scan goes on
    ASSERT_EQ(State(), CHANNEL_STATE_IDENTIFYING);
    ASSERT_EQ(Runtime().configured_type, 0);

    ASSERT_EQ(
        APP_CHANNEL_SetConfig(
            kChannel,
            {.label = "CH1", .sensor_type_analog = 8, .sensor_type_digital = 0, .sensor_mode = 0}),
        1);
    Post(CHANNEL_EVENT_TYPE_CHANGED);
    Pass();
    APP_CHANNEL_PostModeChanged();
    Pass();
    EXPECT_EQ(Machine().active_mode, 0);
    EXPECT_EQ(Runtime().configured_type, 8);

    // The scan reaches the analog position, which counts as present: started as Cond4e.
    APP_LINK_Initialize();
    for (int answer = 0; answer < 4 && State() == CHANNEL_STATE_IDENTIFYING; ++answer) {
        Answer(3);
        Settle();
    }
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
    EXPECT_EQ(Runtime().detected_type, 8);
    EXPECT_EQ(g_steps, std::vector<std::string>{"cond"});
}

TEST_F(AppChannelMachine, StepListsRunTheirRowsOnceAndTypesWithoutAListRunAtOnce) {
    ChannelSequenceTable table{};
    table.handlers[CHANNEL_SEQ_STEP0_PH_MEMORY] = [](std::uint8_t) { g_steps.push_back("0"); };
    table.handlers[CHANNEL_SEQ_STEP6_PH_MEMORY] = [](std::uint8_t) { g_steps.push_back("6"); };
    APP_CHANNEL_SetSequenceHandlers(&table);
    FillSensor(0);
    Identify();
    EXPECT_EQ(g_steps, std::vector<std::string>{"0"});
    Post(CHANNEL_EVENT_STEP_DONE);
    Post(CHANNEL_EVENT_ACKNOWLEDGE, APP_CHANNEL_PromptCode(18));  // closes, does not advance
    Pass();
    EXPECT_EQ(Machine().step_index, 1);
    EXPECT_EQ(g_notes.back().code, APP_CHANNEL_PROMPT_CLOSE);
    Post(CHANNEL_EVENT_STEP_DONE);
    Post(CHANNEL_EVENT_STEP_DONE);
    Post(CHANNEL_EVENT_STEP_DONE);
    Pass();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"0", "6"}));
    Settle();
    ASSERT_EQ(State(), CHANNEL_STATE_RUNNING);
    // A late report past the list's end runs nothing.
    Runtime().connection_state = CHANNEL_CONNECTION_ACCEPTED;
    CHANNEL_STATE[kChannel] = CHANNEL_STATE_STARTING;
    Post(CHANNEL_EVENT_STEP_DONE);
    Pass();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"0", "6"}));
    EXPECT_EQ(Machine().step_index, 4);

    // A type-4 sensor has no list: the channel runs without steps.
    APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
    Runtime().detected_type = 4;
    APP_CHANNEL_SelectStartupSteps(kChannel);
    AppEvent event{};
    ASSERT_EQ(APP_QUEUE_Take(&ChannelEventRing[kChannel], &event), 1);
    EXPECT_EQ(event.code, CHANNEL_EVENT_STEPS_DONE);
    EXPECT_EQ(Machine().steps, nullptr);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"0", "6"}));
}

TEST_F(AppChannelMachine, ASensorStillLoadingShowsItsPromptAndIsAskedAgain) {
    Pass();
    Answer(1);
    ASSERT_EQ(Waiting(kMemoryPort), Steps{25});
    g_notes.clear();
    Answer(2);
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(Machine().cursor, 1);  // still the memory-page position
    EXPECT_EQ(Sensor(kMemoryKey).changed, 1);
    FillSensor(0);
    Answer(3);
    Settle();
    EXPECT_EQ(State(), CHANNEL_STATE_STARTING);
}

TEST_F(AppChannelMachine, NothingConnectedKeepsScanningAndTellsTheUserOnce) {
    Pass();
    Answer(1);
    Answer(1);
    Answer(1);  // all three positions: nothing
    Settle();
    EXPECT_EQ(Runtime().connection_state, CHANNEL_CONNECTION_NO_SENSOR);
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(State(), CHANNEL_STATE_IDENTIFYING);
    // Further scans with the same answers start again at once, without another prompt.
    for (int scan = 0; scan < 2; ++scan) {
        APP_LINK_Initialize();
        Answer(1);
        Answer(1);
        Answer(1);
        Settle();
        EXPECT_EQ(State(), CHANNEL_STATE_IDENTIFYING);
        EXPECT_EQ(Waiting(kAnalogPort), Steps{18});
    }
    EXPECT_EQ(Prompts(), (std::vector<std::uint32_t>{0}));
}

TEST_F(AppChannelMachine, ASensorOfTheOtherModeIsFlaggedButNoModeDialogueStarts) {
    Pass();
    Answer(3);  // the analog position of a digital channel has a sensor
    Answer(1);
    Answer(1);
    Settle();
    EXPECT_EQ(APP_CHANNEL_GetMismatchFlag(kAnalogKey), 1);
    EXPECT_EQ(APP_CHANNEL_GetMismatchFlag(kMemoryKey), 0);
    EXPECT_EQ(APP_CHANNEL_GetSelectedPosition(), APP_CHANNEL_POSITION_NONE);
    EXPECT_EQ(Runtime().connection_state, CHANNEL_CONNECTION_NO_SENSOR);
    EXPECT_EQ(State(), CHANNEL_STATE_IDENTIFYING);

    // Without a selected position the mode answers do nothing.
    g_notes.clear();
    for (const std::uint32_t code : {CHANNEL_EVENT_MODE_A, CHANNEL_EVENT_MODE_B}) {
        APP_CHANNEL_OnModeAnswer(kChannel, AppEvent{.code = code});
    }
    EXPECT_TRUE(g_notes.empty());
    EXPECT_TRUE(APP_QUEUE_IsEmpty(&GuiNotifyQueue));
    EXPECT_TRUE(APP_QUEUE_IsEmpty(&ChannelEventRing[kChannel]));
    EXPECT_EQ(Machine().active_mode, 1);
}

}  // namespace
