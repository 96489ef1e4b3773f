// Sensor diagnostics on the two-channel topology: the evaluation rows against the sensor's values
// and status conditions, the messages they raise in the real message list, and the alarm relay
// lines in the real relay records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app_alarm.h"
#include "app_aout.h"
#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_diag.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_services.h"
#include "app_settings.h"
#include "app_temp.h"
#include "app_timer.h"
#include "app_topology.h"
#include "relay_test_support.h"
#include "settings_test_support.h"
#include "vt_timer.h"

namespace {

// Local numbers of channel messages (channel 0's record = local, channel 1's = 164 + local).
constexpr std::uint16_t kLocalNotConnected = 52;
constexpr std::uint16_t kLocalChangeSensor = 55;
// The lifetime, change-sensor and not-connected messages are checked on channel 0 only, where
// MessageActive adds nothing to the local number.
constexpr std::uint16_t kLocalLifetime = 164;
// The low and high glass verdicts share one group with locals 1 and 2: the glass test expects
// exactly one of 1, 2, 7 and 8 active, or none.
constexpr std::uint16_t kLocalGlassErrorLow = 8;
constexpr std::uint16_t kLocalGlassErrorHigh = 7;

// Relays are numbered from 1. RelayAlarm reads record relay - 1, and relay 2's line word is
// lines.words[1]. SetUp gives the general alarm relay 1 and puts both channel alarms on relay 2,
// so the channels share it.
constexpr std::uint8_t kRelayGeneral = 1;
constexpr std::uint8_t kRelaySensors = 2;

// Builds the item id from block, type and index and writes the raw bytes of value for one channel.
// The size of T must match the item's type, which each wrapper below fixes.
template <typename T>
void Put(std::uint8_t block, std::uint8_t type, std::uint16_t index, std::uint8_t channel,
         T value) {
    APP_DATA_Set(APP_DATA_ItemId(block, type, index), channel, &value, sizeof value);
}
// Each wrapper pairs a block with the value type written there, so the index alone picks the item:
// SensorF, SensorB and SensorU16 write sensor items, and InfoF writes sensor-information items.
void SensorF(std::uint16_t index, std::uint8_t channel, float value) {
    Put(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, channel, value);
}
void SensorB(std::uint16_t index, std::uint8_t channel, std::uint8_t value) {
    Put(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index, channel, value);
}
void SensorU16(std::uint16_t index, std::uint8_t channel, std::uint16_t value) {
    Put(DD_BLOCK_SENSOR, DD_TYPE_U16, index, channel, value);
}
void InfoF(std::uint16_t index, std::uint8_t channel, float value) {
    Put(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, index, channel, value);
}
// The status word: item 8 high, item 7 low.
void StatusWord(std::uint8_t channel, std::uint32_t word) {
    // Example: 0x00010000 puts 0x0000 in item 7 and 0x0001 in item 8. Each cast keeps only its
    // 16-bit half.
    SensorU16(7, channel, static_cast<std::uint16_t>(word));
    SensorU16(8, channel, static_cast<std::uint16_t>(word >> 16));
}

// The message list is one flat index: channel * ALARM_CHANNEL_RECORDS + local. A message is active
// when APP_ALARM_IsActive reports non-zero there.
bool MessageActive(std::uint8_t channel, std::uint16_t local) {
    return APP_ALARM_IsActive(
               static_cast<std::uint16_t>(channel * ALARM_CHANNEL_RECORDS + local)) != 0;
}
// A relay counts as alarmed only while the RELAY_COND_ALARM bit is set in its record's conditions;
// other conditions of the record are ignored.
bool RelayAlarm(std::uint8_t relay) {
    return (APP_RELAY_GetRecords()[relay - 1].conditions & RELAY_COND_ALARM) != 0;
}

class AppDiag : public ::testing::Test {
  protected:
    void SetUp() override {
        // The timer is reset before it is initialized, so no timer from an earlier test survives
        // into this one.
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        // Static, so the two-channel topology is built once and serves every later SetUp call,
        // including the ones the row tests make themselves.
        static const BoardTopology kTwoChannels = settings_test::TwoChannels();
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&kTwoChannels, 0), 1);
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        APP_ALARM_ResetList();
        // Messages that diagnostics post go through APP_ALARM_Post into the real list, so
        // MessageActive sees them. TearDown removes the hook again.
        APP_ALARM_SetPostHook(APP_ALARM_Post);
        relay_test::ResetRelayRecords();
        // Every relay source slot is first set to 0, so only the three assignments below drive
        // relays in these tests.
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            APP_RELAY_SetAssignment(slot, 0);
        }
        APP_RELAY_SetAssignment(RELAY_SLOT_GENERAL_ALARM, kRelayGeneral);
        APP_RELAY_SetAssignment(RELAY_SLOT_CHANNEL_ALARM + 0, kRelaySensors);
        APP_RELAY_SetAssignment(RELAY_SLOT_CHANNEL_ALARM + 1, kRelaySensors);
        APP_TEMP_Initialize();
        APP_DIAG_Initialize();
        APP_CHANNEL_InitMachine();
        // For each channel: no event bit is set, so no row can alarm until a test ticks one. The
        // channel is a digital type-0 sensor, reset, with an empty event ring, running and
        // accepted, and without a running calibration.
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            std::memset(APP_RELAY_GetSensorEventMask(channel), 0, APP_RELAY_EVENT_MASK_BYTES);
            Configure(channel, 1, 0);
            APP_CHANNEL_Reset(channel);
            // A pending channel event keeps the channel from being evaluated
            // (AChannelThatIsNotReadyIsNotEvaluated), so the ring is emptied here.
            APP_QUEUE_Reset(&ChannelEventRing[channel]);
            Connect(channel);
            CalRunningFlags[channel] = 0;
        }
    }
    void TearDown() override {
        // The post hook is cleared so that nothing outside this fixture posts into the message
        // list through it.
        APP_ALARM_SetPostHook(nullptr);
        VT_TIMER_ResetForTest_i();
    }

    // Configured mode (1 digital) and type of channel; the run-time record follows.
    static void Configure(std::uint8_t channel, std::uint8_t mode, std::uint8_t type) {
        // Mode 1 is digital and 0 is analog. The same type is written for the analog and the
        // digital sensor, so either mode reads it.
        ChannelConfig config{.label = "CH",
                             .sensor_type_analog = type,
                             .sensor_type_digital = type,
                             .sensor_mode = mode,
                             .option = 0};
        // A refused configuration ends the calling test or SetUp here.
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(channel);
        // The configured and detected types are kept equal, so the channel's sensor stands as the
        // one configured.
        runtime.configured_type = type;
        runtime.detected_type = type;
    }
    // A measuring channel with its sensor accepted.
    static void Connect(std::uint8_t channel) {
        // Running state and an accepted connection are what make the channel measure with a
        // sensor.
        CHANNEL_STATE[channel] = CHANNEL_STATE_RUNNING;
        APP_CHANNEL_GetRuntime(channel)->connection_state = CHANNEL_CONNECTION_ACCEPTED;
    }
    static void EventBit(std::uint8_t channel, std::uint32_t bit, bool on = true) {
        std::uint8_t* mask = APP_RELAY_GetSensorEventMask(channel);
        // Example: bit 9 is bit 1 of byte 1 (mask 0x02), and bit 37 is bit 5 of byte 4 (mask
        // 0x20). Clearing touches only that bit.
        const auto bit_mask = static_cast<std::uint8_t>(1u << (bit % 8));
        mask[bit / 8] =
            static_cast<std::uint8_t>(on ? mask[bit / 8] | bit_mask : mask[bit / 8] & ~bit_mask);
    }
    static std::uint8_t Evaluate(std::uint8_t channel) {
        // Diagnostics number channels from 1, so channel 0 is passed as 1. The result is the
        // channel's alarm verdict, which the tests compare with 0 or 1.
        return APP_DIAG_EvaluateChannel(APP_DIAG_GetObject(), channel + 1);
    }
};

// ---- Relay lines -------------------------------------------------------------------------------

TEST_F(AppDiag, ARelayStaysOnWhileAnyPositionWantsIt) {
    for (std::uint8_t channel = 0; channel < 2; ++channel) {
        // Both channels get the same row, so either one alone can drive the shared relay 2.
        Configure(channel, 1, 5);  // conductivity: bit 9 "dry sensor" is condition 1 (bit 16)
        EventBit(channel, 9);
    }
    // The high word's lowest bit is status bit 16, the "dry sensor" condition.
    StatusWord(0, 0x00010000);
    APP_DIAG_Request(DIAG_KIND_UPDATE, 0);
    EXPECT_TRUE(RelayAlarm(kRelaySensors));
    // Besides the relay, each channel has its own analog-output alarm flag; AOUT_ALARM_CHANNEL_1 +
    // 1 is the second channel's.
    EXPECT_EQ(APP_AOUT_GetAlarmFlag(AOUT_ALARM_CHANNEL_1), 1);

    StatusWord(1, 0x00010000);
    APP_DIAG_Request(DIAG_KIND_UPDATE, 1);
    // Channel 0 clears only after channel 1 has raised, so the relay must stay on, held by channel
    // 1 alone.
    StatusWord(0, 0);
    APP_DIAG_Request(DIAG_KIND_UPDATE, 0);
    EXPECT_TRUE(RelayAlarm(kRelaySensors)) << "channel 2 still wants it";
    EXPECT_EQ(APP_AOUT_GetAlarmFlag(AOUT_ALARM_CHANNEL_1), 0);
    EXPECT_EQ(APP_AOUT_GetAlarmFlag(AOUT_ALARM_CHANNEL_1 + 1), 1);
    // Relay 2's line word reads 4 while only the second channel wants the relay, and 0 once
    // neither does.
    EXPECT_EQ(APP_DIAG_GetObject()->lines.words[kRelaySensors - 1], 4u);

    StatusWord(1, 0);
    APP_DIAG_Request(DIAG_KIND_UPDATE, 1);
    EXPECT_FALSE(RelayAlarm(kRelaySensors));
    EXPECT_EQ(APP_DIAG_GetObject()->lines.words[kRelaySensors - 1], 0u);
}

TEST_F(AppDiag, AChannelThatIsNotReadyIsNotEvaluated) {
    Configure(0, 1, 5);
    EventBit(0, 9);
    StatusWord(0, 0x00010000);
    // The lost-sensor event waits in the channel's ring. While it is there the update skips the
    // channel and the relay stays off, even though the condition and event bit are set.
    APP_CHANNEL_PostEvent(0, CHANNEL_EVENT_SENSOR_LOST);
    APP_DIAG_Request(DIAG_KIND_UPDATE, 0);
    EXPECT_FALSE(RelayAlarm(kRelaySensors));
    APP_QUEUE_Reset(&ChannelEventRing[0]);
    APP_DIAG_Request(DIAG_KIND_UPDATE, 0);
    EXPECT_TRUE(RelayAlarm(kRelaySensors));
    // Channel index 7 is beyond the two-channel topology, so the request leaves the relay as it
    // was.
    APP_DIAG_Request(DIAG_KIND_UPDATE, 7);  // no such channel: nothing happens
    EXPECT_TRUE(RelayAlarm(kRelaySensors));
}

TEST_F(AppDiag, TheInstrumentPositionOnlyClears) {
    // The watchdog message sits at index 0 of the message list.
    APP_ALARM_Post(std::array<AlarmCommand, 1>{{{ALARM_CMD_WATCHDOG, 0}}}.data());
    ASSERT_EQ(APP_ALARM_IsActive(0), 1);
    // The general update clears the watchdog message and the general alarm state.
    APP_DIAG_Request(DIAG_KIND_UPDATE_GENERAL, 0);
    EXPECT_EQ(APP_ALARM_IsActive(0), 0) << "the watchdog message is cleared";
    EXPECT_EQ(APP_DIAG_GetObject()->alarm_state[0], 0);
    // A changed general relay with argument 3 drives neither relay 1 nor relay 3: this position
    // only ever clears.
    APP_DIAG_Request(DIAG_KIND_GENERAL_RELAY_CHANGED, 3);
    EXPECT_FALSE(RelayAlarm(kRelayGeneral));
    EXPECT_FALSE(RelayAlarm(3));
}

TEST_F(AppDiag, AMovedChannelRelayReleasesTheOldLineAndDrivesTheNew) {
    Configure(0, 1, 5);
    EventBit(0, 9);
    StatusWord(0, 0x00010000);
    APP_DIAG_Request(DIAG_KIND_UPDATE, 0);
    ASSERT_TRUE(RelayAlarm(kRelaySensors));

    // As the factory reset passes them: the address of one byte per channel.
    static std::uint8_t old_relays[2] = {kRelaySensors, kRelaySensors};
    // Channel 0's alarm moves to relay 4, while channel 1 stays on relay 2 without an alarm. Relay
    // 2 must therefore go off and relay 4 take over the still active alarm.
    APP_RELAY_SetAssignment(RELAY_SLOT_CHANNEL_ALARM + 0, 4);
    APP_DIAG_Request(DIAG_KIND_CHANNEL_RELAYS_CHANGED,
                     reinterpret_cast<std::uintptr_t>(old_relays));
    EXPECT_FALSE(RelayAlarm(kRelaySensors));
    EXPECT_TRUE(RelayAlarm(4));

    // The alarm ends: the new relay goes off.
    StatusWord(0, 0);
    APP_DIAG_Request(DIAG_KIND_UPDATE, 0);
    EXPECT_FALSE(RelayAlarm(4));
}

TEST_F(AppDiag, ADigitalChannelWithoutASensorAlarmsByEventBitZero) {
    // With no sensor, the digital channel's event bit 0 decides whether it stands as not
    // connected.
    APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_NO_SENSOR;
    EventBit(0, 0);
    // The relay-change request re-evaluates the channel, which posts the message and drives the
    // relay.
    APP_DIAG_Request(DIAG_KIND_CHANNEL_RELAYS_CHANGED, 0);
    EXPECT_TRUE(MessageActive(0, kLocalNotConnected));
    EXPECT_TRUE(RelayAlarm(kRelaySensors));
    EXPECT_EQ(APP_AOUT_GetAlarmFlag(AOUT_ALARM_CHANNEL_1), 1);

    // The sensor is found: message and relay go.
    APP_DIAG_Request(DIAG_KIND_SENSOR_FOUND, 0);
    EXPECT_FALSE(MessageActive(0, kLocalNotConnected));
    EXPECT_FALSE(RelayAlarm(kRelaySensors));

    // Without the event bit the channel is only told "connected".
    EventBit(0, 0, false);
    APP_DIAG_Request(DIAG_KIND_CHANNEL_RELAYS_CHANGED, 0);
    EXPECT_FALSE(MessageActive(0, kLocalNotConnected));
    EXPECT_FALSE(RelayAlarm(kRelaySensors));
}

TEST_F(AppDiag, TheChannelRequestsClearAndRaiseTheirMessages) {
    Configure(0, 1, 5);
    EventBit(0, 9);
    StatusWord(0, 0x00010000);
    APP_DIAG_Request(DIAG_KIND_UPDATE, 0);
    ASSERT_TRUE(RelayAlarm(kRelaySensors));

    // A sensor change raises "change sensor" and clears the channel's current alarm, including its
    // analog-output flag.
    APP_DIAG_Request(DIAG_KIND_SENSOR_CHANGED, 0);
    EXPECT_TRUE(MessageActive(0, kLocalChangeSensor));
    EXPECT_FALSE(RelayAlarm(kRelaySensors)) << "its alarm was cleared";
    EXPECT_EQ(APP_AOUT_GetAlarmFlag(AOUT_ALARM_CHANNEL_1), 0);
    APP_DIAG_Request(DIAG_KIND_SENSOR_ACCEPTED, 0);
    EXPECT_FALSE(MessageActive(0, kLocalChangeSensor));

    // Conditions cleared: with event bit 0 the channel stands as not connected.
    EventBit(0, 0);
    // After the conditions are cleared, the no-condition state with bit 0 ticked raises
    // not-connected even though the channel is still accepted.
    APP_DIAG_Request(DIAG_KIND_CONDITIONS_CLEARED, 0);
    EXPECT_TRUE(MessageActive(0, kLocalNotConnected));
    EXPECT_TRUE(RelayAlarm(kRelaySensors));
    // A mode change clears every message of the channel and releases its relay.
    APP_DIAG_Request(DIAG_KIND_MODE_CHANGED, 0);
    EXPECT_FALSE(MessageActive(0, kLocalNotConnected)) << "all the channel's messages cleared";
    EXPECT_FALSE(RelayAlarm(kRelaySensors));
}

// A lost sensor, through the channel layer and the application core's registration: the
// "Not Connected" message and the channel's alarm relay only with event bit 0 ("Sensor
// Disconnected") ticked; the factory mask leaves it clear, so by default a lost sensor posts no
// message.
TEST_F(AppDiag, ALostSensorStandsAsNotConnectedOnlyWithEventBitZero) {
    // The settings services are saved before the application's own are registered, and restored at
    // the end so later tests keep the previous services.
    const AppSettingsServices saved = APP_SETTINGS_GetServices();
    APP_SERVICES_RegisterSettings();
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        // Bit 0 is set or cleared explicitly each round, so the round with it clear does not
        // inherit the other round's state.
        EventBit(0, 0, ticked);
        APP_CHANNEL_ClearConditions(0);
        APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_NO_SENSOR;
        // The test makes no diagnostics request here: message and relay must come from clearing
        // the conditions through the registered services.
        EXPECT_EQ(MessageActive(0, kLocalNotConnected), ticked);
        EXPECT_EQ(RelayAlarm(kRelaySensors), ticked);
        // Each round ends with the message cleared, so the next round starts from nothing.
        APP_DIAG_Request(DIAG_KIND_SENSOR_FOUND, 0);
        EXPECT_FALSE(MessageActive(0, kLocalNotConnected));
    }
    APP_SETTINGS_SetServices(&saved);
}

// ---- Rows
// ----------------------------------------------------------------------------------------

struct RowCase {
    const char* name;
    std::uint8_t mode;  // 1 digital, 0 analog
    std::uint8_t type;
    // The event bit that gates the row; the row is evaluated once with it clear and once with it
    // set.
    std::uint32_t bit;
    // Writes the sensor data that should or should not meet the row's condition on the given
    // channel.
    void (*prepare)(std::uint8_t channel);
    // The expected verdict with the event bit set; with it clear, the verdict must always be 0.
    std::uint8_t alarm;
};

// Rows with only the row's event bit set.
TEST_F(AppDiag, EachRowRaisesOnItsCondition) {
    // Examples: a remaining lifetime of 0 or -0 alarms and 0.5 does not. A cell constant 20 % off
    // its nominal alarms and one 5 % off does not. Optical O2 status 0x80 alarms, but 0xC0 does
    // not.
    const RowCase kCases[] = {
        {"lifetime 0", 1, 0, 3, [](std::uint8_t c) { SensorF(59, c, 0.0f); }, 1},
        {"lifetime -0", 1, 0, 3, [](std::uint8_t c) { SensorF(59, c, -0.0f); }, 1},
        {"lifetime left", 1, 0, 3, [](std::uint8_t c) { SensorF(59, c, 0.5f); }, 0},
        {"O2 lifetime", 1, 2, 3, [](std::uint8_t c) { SensorF(39, c, -3.0f); }, 1},
        {"CO2 lifetime indicator", 1, 17, 3, [](std::uint8_t c) { StatusWord(c, 1u << 25); }, 1},
        {"CIP counter at its limit", 1, 0, 1,
         [](std::uint8_t c) {
             // In the counter rows the count sits in the lower item and the limit in the higher
             // one (CIP 0 and 3, autoclave 2 and 5, SAN 11 and 12). A count reaching the limit
             // alarms, and a limit left at 0 never does.
             SensorU16(0, c, 5);
             SensorU16(3, c, 5);
         },
         1},
        {"CIP limit 0", 1, 0, 1, [](std::uint8_t c) { SensorU16(0, c, 5); }, 0},
        {"SIP limit 0", 1, 0, 2, [](std::uint8_t c) { SensorU16(1, c, 5); }, 0},
        {"autoclave limit 0", 1, 0, 6, [](std::uint8_t c) { SensorU16(2, c, 5); }, 0},
        {"autoclave beyond its limit", 1, 0, 6,
         [](std::uint8_t c) {
             // A count of 9 against a limit of 8 also alarms: the row fires beyond the limit, not
             // only exactly at it.
             SensorU16(2, c, 9);
             SensorU16(5, c, 8);
         },
         1},
        {"SAN limit 0", 1, 13, 17, [](std::uint8_t c) { SensorU16(11, c, 5); }, 0},
        {"SAN at its limit", 1, 13, 17,
         [](std::uint8_t c) {
             SensorU16(11, c, 2);
             SensorU16(12, c, 2);
         },
         1},
        {"optical O2 CIP condition", 1, 12, 1, [](std::uint8_t c) { StatusWord(c, 1u << 24); }, 1},
        {"optical O2 without cycles (sub-kind 19)", 1, 12, 1,
         [](std::uint8_t c) {
             StatusWord(c, 1u << 24);
             // Sub-kind 19 keeps the CIP row silent for optical O2 even with status bit 24 set.
             APP_CHANNEL_GetSensorRecord(c, nullptr)->sub_kind = 19;
         },
         0},
        {"O2 electrolyte, not a gas sensor", 1, 1, 11, [](std::uint8_t c) { StatusWord(c, 1); }, 0},
        {"O2 electrolyte, gas sensor", 1, 1, 11,
         [](std::uint8_t c) {
             StatusWord(c, 1);
             // The electrolyte row alarms only when the model text has 'G' at index 11; with any
             // other character, status bit 0 raises nothing.
             APP_CHANNEL_GetSensorRecord(c, nullptr)->model[11] = 'G';
         },
         1},
        {"mode mask 16 never applies", 1, 18, 29, [](std::uint8_t c) { StatusWord(c, ~0u); }, 0},
        {"analog dry sensor", 0, 6, 9, [](std::uint8_t c) { SensorB(9, c, 1); }, 1},
        {"cell constant off by 20 %", 1, 5, 12,
         [](std::uint8_t c) {
             // Nominal 1.0 against 1.2 is a 20 % deviation, enough for the cell-constant row.
             InfoF(36, c, 1.0f);
             InfoF(39, c, 1.2f);
         },
         1},
        {"cell constant off by 5 %", 1, 5, 12,
         [](std::uint8_t c) {
             // 0.95 is only 5 % below nominal, so the row stays quiet.
             InfoF(36, c, 1.0f);
             InfoF(39, c, 0.95f);
         },
         0},
        {"CO2 not reliable", 1, 17, 27, [](std::uint8_t c) { StatusWord(c, 1u << 8); }, 1},
        {"TDL system error", 1, 21, 34, [](std::uint8_t c) { SensorB(36, c, 4); }, 1},
        {"optical O2 signal error", 1, 12, 14, [](std::uint8_t c) { StatusWord(c, 0x80); }, 1},
        {"optical O2 signal error, bits 7-6 = 11", 1, 12, 14,
         [](std::uint8_t c) { StatusWord(c, 0xC0); }, 0},
    };
    for (const RowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each case, so each row starts from the clean fixture and no counter
        // or latch carries over from the case before.
        SetUp();
        constexpr std::uint8_t kChannel = 0;  // the channel with sensor positions
        Configure(kChannel, c.mode, c.type);
        c.prepare(kChannel);
        // Evaluated first with the bit clear: the condition alone must raise nothing, which shows
        // that the event bit gates the row.
        EXPECT_EQ(Evaluate(kChannel), 0) << "bit clear";
        EventBit(kChannel, c.bit);
        EXPECT_EQ(Evaluate(kChannel), c.alarm);
    }
}

TEST_F(AppDiag, TheLifetimeMessageFollowsTheRemainingTime) {
    EventBit(0, 3);
    SensorF(59, 0, 0.0f);
    // Evaluating the row also posts the lifetime message, and a later evaluation with time left
    // withdraws it.
    EXPECT_EQ(Evaluate(0), 1);
    EXPECT_TRUE(MessageActive(0, kLocalLifetime));
    SensorF(59, 0, 0.5f);
    EXPECT_EQ(Evaluate(0), 0);
    EXPECT_FALSE(MessageActive(0, kLocalLifetime));
}

TEST_F(AppDiag, AnAnalogShortedSensorAlarmsFromTheSixthLowReadingInARow) {
    Configure(0, 0, 5);
    EventBit(0, 10);
    // Example: 0.1 counts as a low reading. Evaluations 1 to 5 stay 0, and the 6th alarms.
    SensorF(5, 0, 0.1f);
    for (int evaluation = 1; evaluation <= 5; ++evaluation) {
        EXPECT_EQ(Evaluate(0), 0) << evaluation;
    }
    EXPECT_EQ(Evaluate(0), 1);
    // 0.25 is not low: the alarm ends and the run of low readings is reset.
    SensorF(5, 0, 0.25f);
    EXPECT_EQ(Evaluate(0), 0);
    SensorF(5, 0, 0.1f);
    EXPECT_EQ(Evaluate(0), 0) << "counting starts again";
    // A board status of 2 in the byte item of the same index alarms at once, without a run of low
    // readings.
    SensorB(5, 0, 2);
    EXPECT_EQ(Evaluate(0), 1) << "the board reports it shorted";
}

// pH glass reading (sensor byte 48 status, sensor item 41 value, sensor-information 60 nominal)
// of a digital sensor without an installation form.
TEST_F(AppDiag, TheGlassCheckSettlesThenJudgesTheReadingByTemperature) {
    EventBit(0, 7);
    SensorB(48, 0, 0);
    SensorF(41, 0, 4.0f);
    InfoF(60, 0, 1000.0f);
    SensorF(10, 0, 20.0f);
    // While the check settles it reports nothing, even for the 4.0 reading that would alarm low at
    // 20 degrees.
    for (int evaluation = 1; evaluation <= APP_DIAG_SETTLE_EVALUATIONS; ++evaluation) {
        EXPECT_EQ(Evaluate(0), 0) << evaluation;
    }
    struct Case {
        float temperature;
        float reading;
        std::uint8_t alarm;
        // One of locals 1, 2, 7 or 8 expected active, or 0 when none of the four may be active.
        std::uint16_t local;  // 0: the group is clear
    };
    // Examples: 4.0 alarms low at 20 degrees but not at 60. 2500 and 3500 alarm high at 20, and
    // 2500 also at 60. 1600 passes at 20 and -5. 200 at 20 raises no alarm but posts message 1.
    constexpr Case kCases[] = {
        {60.0f, 4.0f, 0, 0},
        {20.0f, 4.0f, 1, kLocalGlassErrorLow},
        {-5.0f, 1600.0f, 0, 0},
        {20.0f, 1600.0f, 0, 0},
        {20.0f, 2500.0f, 1, kLocalGlassErrorHigh},
        {20.0f, 3500.0f, 1, kLocalGlassErrorHigh},
        {20.0f, 200.0f, 0, 1},
        {60.0f, 2500.0f, 1, kLocalGlassErrorHigh},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.reading << " at " << c.temperature);
        SensorF(10, 0, c.temperature);
        SensorF(41, 0, c.reading);
        EXPECT_EQ(Evaluate(0), c.alarm);
        // Only the expected message of the four may be active, so a change of verdict must also
        // clear the previous one.
        for (std::uint16_t local : {1, 2, 7, 8}) {
            EXPECT_EQ(MessageActive(0, local), local == c.local) << local;
        }
    }
    // Start-up step 1 lets the check settle again.
    SensorF(41, 0, 4.0f);
    // Clearing the pH latches starts settling again, so the low reading gives 0 and its earlier
    // message is withdrawn.
    APP_DIAG_ClearPhLatches(0);
    EXPECT_EQ(Evaluate(0), 0);
    EXPECT_FALSE(MessageActive(0, kLocalGlassErrorLow));
}

// A memory-page pH sensor of the second installation form reports its own verdicts.
TEST_F(AppDiag, AMemoryPagePhSensorReportsItsOwnStatusBytes) {
    ChannelMachineState machine = *APP_CHANNEL_GetMachineState(0);
    // The test needs digital mode, which is where the memory-page record below is checked.
    ASSERT_EQ(machine.active_mode, 1);
    std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
    SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(0, &key);
    ASSERT_NE(key, APP_CHANNEL_RECORD_KEY_NONE);
    // The record's type is checked before its installation form is written, and the pointer is
    // used to the end of the test.
    ASSERT_EQ(sensor->protocol_kind, LINK_KIND_MEMORY_SENSOR);
    // The installation form is written straight into the channel's sensor record; setting byte 0
    // back to 0 at the end removes it.
    sensor->installation[0] = 2;
    sensor->installation[1] = 1;
    sensor->installation[2] = 4;

    EventBit(0, 37);
    // With event bit 37, status byte 43 set to 3 alarms and posts message 150. Set to 1 it does
    // not alarm, and message 148 replaces 150.
    SensorB(43, 0, 3);
    EXPECT_EQ(Evaluate(0), 1);
    EXPECT_TRUE(MessageActive(0, 150));
    SensorB(43, 0, 1);
    EXPECT_EQ(Evaluate(0), 0);
    EXPECT_TRUE(MessageActive(0, 148));
    EXPECT_FALSE(MessageActive(0, 150));

    // The glass verdict of the sensor itself, without settling on an analog-free reading.
    EventBit(0, 37, false);
    EventBit(0, 7);
    // Status byte 44 set to 3 is the sensor's own glass verdict. It still waits out the settle
    // evaluations, then alarms and posts the low glass message.
    SensorB(44, 0, 3);
    for (int evaluation = 1; evaluation <= APP_DIAG_SETTLE_EVALUATIONS; ++evaluation) {
        Evaluate(0);
    }
    EXPECT_EQ(Evaluate(0), 1);
    EXPECT_TRUE(MessageActive(0, kLocalGlassErrorLow));

    // Calibration request: nothing for 20 evaluations, then the requested calibration.
    EventBit(0, 7, false);
    EventBit(0, 42);
    SensorB(41, 0, 9);
    // Request byte 9 posts message 163 only on the evaluation after
    // APP_DIAG_CAL_REQUEST_EVALUATIONS of them.
    for (int evaluation = 1; evaluation <= APP_DIAG_CAL_REQUEST_EVALUATIONS; ++evaluation) {
        Evaluate(0);
    }
    EXPECT_FALSE(MessageActive(0, 163));
    Evaluate(0);
    EXPECT_TRUE(MessageActive(0, 163));
    // The delay restarted (the wizard left): the request is not read for another 20
    // evaluations (a changed request shows only after them).
    APP_DIAG_RestartCalRequestDelay(0);
    EXPECT_EQ(APP_DIAG_GetCalRequestDelay(0), 0);
    SensorB(41, 0, 7);
    for (int evaluation = 1; evaluation <= APP_DIAG_CAL_REQUEST_EVALUATIONS; ++evaluation) {
        Evaluate(0);
    }
    EXPECT_FALSE(MessageActive(0, 162));
    Evaluate(0);
    EXPECT_TRUE(MessageActive(0, 162));
    EXPECT_FALSE(MessageActive(0, 163));
    SensorB(41, 0, 9);
    Evaluate(0);
    // A running calibration withdraws the requested-calibration message even though the request
    // byte reads 9 again.
    CalRunningFlags[0] = 1;
    Evaluate(0);
    EXPECT_FALSE(MessageActive(0, 163)) << "a running calibration clears it";
    CalRunningFlags[0] = 0;

    // Without an installation form the rows do nothing.
    sensor->installation[0] = 0;
    Evaluate(0);
    EXPECT_FALSE(MessageActive(0, 163));
}

}  // namespace
