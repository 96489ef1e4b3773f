// The sensor events a channel's alarm can be set up for (SCREEN_SENSOR_ALARM): per sensor type
// and variant one list of event codes (shown by text 460 + code) and, at the same positions,
// the bit of each event in the channel's 256-bit sensor-event mask (bit k = bit k % 8 of byte
// k / 8).
//
// Threads: application task (inside the UI step); the channel's sensor record and run-time bytes
// are read without a lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui_db_text_ids.h"
#include "ui_qdx_common.h"

// The text of event code c is SENSOR_EVENT_TEXT_BASE + c.
inline constexpr std::uint16_t SENSOR_EVENT_TEXT_BASE = TEXT_ID_CHECK_POWER_FAILURE;
inline constexpr std::uint8_t SENSOR_EVENTS_MAX = 13;

// Which sensors a row serves, beyond mode and type.
enum class SensorEventCondition : std::uint8_t {
    kAny,
    kPhClass1,        // kind bytes 2, 1 and 1 or 4
    kPhClass2,        // kind bytes 1, 1, 4, reported type 0, kind word 1
    kGas,             // detected type 15, or 1-3 with a gas model text (UI_Qdx_IsGasSensor)
    kOptO2NoClean,    // sub-kind 19
    kOptO2Autoclave,  // variant bit 2 (value 4)
};

struct SensorEventPair {
    std::uint8_t code;
    std::uint8_t bit;
};

// One row: the channel mode (0 analog, 1 digital), the sensor types, the condition and the
// events. The first row that matches a channel is its list; a channel no row matches has none.
struct SensorAlarmEventRow {
    std::uint8_t mode;
    QdxTypeSet types;
    SensorEventCondition condition;
    std::uint8_t count;
    SensorEventPair events[SENSOR_EVENTS_MAX];
};
inline constexpr std::size_t SENSOR_ALARM_EVENT_ROWS = 18;
extern const SensorAlarmEventRow SensorAlarmEventLists[SENSOR_ALARM_EVENT_ROWS];

// The working lists of the screen: codes and bits of the channel's events.
struct SensorAlarmEventList {
    std::uint8_t count;
    std::uint8_t codes[SENSOR_EVENTS_MAX];
    std::uint8_t bits[SENSOR_EVENTS_MAX];
};
extern SensorAlarmEventList UiSensorAlarmEvents;

// The row for channel: mode and sensor type from the stored ChannelConfig (mode 1 the digital
// type, any other mode the analog one), the conditions on the channel's SensorRecord
// (APP_CHANNEL_GetSensorRecord; none: only kAny rows match) and its detected type. None when no
// row matches (types 4, 9-11, 18-20, 0xE0 and above) or for a channel above 1.
const SensorAlarmEventRow* UI_SensorAlarm_FindEvents(std::uint8_t channel);
// Copies the row of UI_SensorAlarm_FindEvents into UiSensorAlarmEvents (count 0 for none).
void UI_ScreenSensorAlarm_SelectEvents(std::uint8_t channel);
