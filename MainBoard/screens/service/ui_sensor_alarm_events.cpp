/*
 * Chooses which sensor events a channel's alarm may be set up for, from a fixed table of event
 * lists. UI_SensorAlarm_FindEvents takes the channel mode and sensor type from the stored channel
 * configuration and the sensor record of the channel. It walks the rows in order and returns the
 * first row whose mode, type set and extra condition all match. UI_ScreenSensorAlarm_SelectEvents
 * copies that row's event codes and mask bits into UiSensorAlarmEvents, the working list the alarm
 * screen reads. Because the first match wins, a conditional row must stay ahead of the plain row
 * for the same types.
 */
#include "ui_sensor_alarm_events.h"

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_topology.h"
#include "sensor_type.h"

namespace {

using C = SensorEventCondition;

constexpr std::uint8_t kAnalog = 0;
constexpr std::uint8_t kDigital = 1;
// An index into the installation bytes, read by the kPhClass2 test after the kind bytes 0 to 2.
constexpr std::uint8_t kKindWordByte = 4;  // low byte of the kind word after the kind bytes
constexpr std::uint8_t kSubKindNoClean = 19;
constexpr std::uint8_t kVariantAutoclave = 0x04;

// kAny matches without any record. kGas looks only at the channel's run-time detected type. Every
// other condition needs the sensor record and fails when it is null.
bool Holds(const SensorRecord* sensor, std::uint8_t channel, C condition) {
    if (condition == C::kAny) {
        return true;
    }
    if (condition == C::kGas) {
        const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
        // A channel with no run-time record gets 0xFF, which neither gas test accepts.
        const std::uint8_t detected = runtime != nullptr ? runtime->detected_type : 0xFF;
        // Detected types 1 to 3 count as gas only when UI_Qdx_IsGasSensor also accepts the
        // channel. The gas type passes on the type alone.
        return detected == SENSOR_TYPE_O2_GAS_PPM ||
               (detected >= 1 && detected <= 3 && UI_Qdx_IsGasSensor(channel) != 0);
    }
    if (sensor == nullptr) {
        return false;
    }
    const std::uint8_t* kind = sensor->installation;
    switch (condition) {
        case C::kPhClass1:
            // Example: kind bytes {2, 1, 4} match, and {2, 1, 1} match as well. Bytes {2, 1, 2}
            // fail and fall through to the later rows.
            return kind[0] == 2 && kind[1] == 1 && (kind[2] == 1 || kind[2] == 4);
        case C::kPhClass2:
            // Differs from class 1 in its first kind byte. It also requires the pH/ORP sensor
            // type, third byte 4 and kind byte 4 set to 1.
            return kind[0] == 1 && sensor->sensor_type == SENSOR_TYPE_PH_ORP && kind[1] == 1 &&
                   kind[2] == 4 && kind[kKindWordByte] == 1;
        case C::kOptO2NoClean:
            return sensor->sub_kind == kSubKindNoClean;
        case C::kOptO2Autoclave:
            // Only bit value 0x04 of the first variant byte is tested; the other bits do not
            // matter.
            return (sensor->variant[0] & kVariantAutoclave) != 0;
        default:
            return false;
    }
}

}  // namespace

// Rows in the order they are tried: a conditional row before the plain row of its types.
const SensorAlarmEventRow SensorAlarmEventLists[SENSOR_ALARM_EVENT_ROWS] = {
    {kDigital,
     {0},
     C::kPhClass1,
     13,
     {{10, 0},
      {17, 7},
      {18, 8},
      {13, 3},
      {14, 4},
      {11, 1},
      {12, 2},
      {16, 6},
      {91, 37},
      {92, 38},
      {93, 39},
      {94, 40},
      {95, 41}}},
    {kDigital,
     {0},
     C::kPhClass2,
     11,
     {{10, 0},
      {17, 7},
      {18, 8},
      {13, 3},
      {14, 4},
      {11, 1},
      {12, 2},
      {16, 6},
      {91, 37},
      {92, 38},
      {94, 40}}},
    {kDigital,
     {0},
     C::kAny,
     8,
     {{10, 0}, {17, 7}, {18, 8}, {13, 3}, {14, 4}, {11, 1}, {12, 2}, {16, 6}}},
    {kDigital,
     {1, 2, 3, 15},
     C::kGas,
     8,
     {{10, 0}, {13, 3}, {14, 4}, {15, 5}, {11, 1}, {12, 2}, {16, 6}, {24, 11}}},
    {kDigital,
     {1, 2, 3, 15},
     C::kAny,
     7,
     {{10, 0}, {13, 3}, {14, 4}, {15, 5}, {11, 1}, {12, 2}, {16, 6}}},
    {kDigital, {5, 6, 7, 8}, C::kAny, 6, {{10, 0}, {19, 9}, {20, 10}, {25, 12}, {11, 1}, {12, 2}}},
    {kDigital,
     {12},
     C::kOptO2NoClean,
     6,
     {{10, 0}, {14, 4}, {26, 13}, {27, 14}, {28, 15}, {40, 16}}},
    {kDigital,
     {12},
     C::kOptO2Autoclave,
     9,
     {{10, 0}, {14, 4}, {11, 1}, {12, 2}, {16, 6}, {26, 13}, {27, 14}, {28, 15}, {40, 16}}},
    {kDigital,
     {12},
     C::kAny,
     8,
     {{10, 0}, {14, 4}, {11, 1}, {12, 2}, {26, 13}, {27, 14}, {28, 15}, {40, 16}}},
    {kDigital, {13}, C::kAny, 5, {{10, 0}, {13, 3}, {14, 4}, {15, 5}, {49, 17}}},
    {kDigital,
     {14},
     C::kAny,
     8,
     {{10, 0}, {17, 7}, {13, 3}, {14, 4}, {15, 5}, {11, 1}, {12, 2}, {16, 6}}},
    {kDigital, {16}, C::kAny, 7, {{10, 0}, {13, 3}, {14, 4}, {15, 5}, {11, 1}, {12, 2}, {16, 6}}},
    {kDigital,
     {17},
     C::kAny,
     11,
     {{10, 0},
      {13, 3},
      {14, 4},
      {11, 1},
      {12, 2},
      {65, 24},
      {66, 25},
      {67, 27},
      {68, 26},
      {28, 28},
      {69, 23}}},
    {kDigital, {21}, C::kAny, 3, {{10, 0}, {13, 3}, {15, 5}}},
    {kAnalog, {0}, C::kAny, 2, {{17, 7}, {18, 8}}},
    {kAnalog, {7, 8}, C::kAny, 2, {{19, 9}, {20, 10}}},
    {kAnalog, {16}, C::kAny, 1, {{17, 7}}},
    {kAnalog, {}, C::kAny, 0, {}},  // every other type: no events
};

// Zero-initialised, so its count stays 0 until a channel is selected.
SensorAlarmEventList UiSensorAlarmEvents{};

const SensorAlarmEventRow* UI_SensorAlarm_FindEvents(std::uint8_t channel) {
    ChannelConfig config{};
    // A channel whose configuration cannot be read has no list.
    if (APP_CHANNEL_GetConfig(channel, &config) == 0) {
        return nullptr;
    }
    // Only sensor_mode 1 counts as digital. Every other mode value uses the analog type and the
    // analog rows.
    const std::uint8_t mode = config.sensor_mode == 1 ? kDigital : kAnalog;
    const std::uint8_t type =
        mode == kDigital ? config.sensor_type_digital : config.sensor_type_analog;
    // May be null. Then only the kAny rows and the kGas rows, which read the run-time record
    // instead, can match.
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    for (const SensorAlarmEventRow& row : SensorAlarmEventLists) {
        // The count test skips the final empty catch-all row, so a type no row names ends in
        // nullptr. Example: a digital type-0 channel with kind bytes {1, 1, 4} and kind byte 4 set
        // to 2 fails class 1 and class 2 and takes the third row, which has 8 events.
        if (row.count != 0 && row.mode == mode && row.types.Has(type) &&
            Holds(sensor, channel, row.condition)) {
            return &row;
        }
    }
    return nullptr;
}

void UI_ScreenSensorAlarm_SelectEvents(std::uint8_t channel) {
    // Cleared first, so a channel without a row leaves count 0 and no codes from an earlier
    // channel.
    UiSensorAlarmEvents = {};
    const SensorAlarmEventRow* row = UI_SensorAlarm_FindEvents(channel);
    if (row == nullptr) {
        return;
    }
    UiSensorAlarmEvents.count = row->count;
    // Copies exactly count pairs. Code k and bit k stay at the same index, as the screen expects.
    for (std::uint8_t k = 0; k < row->count; ++k) {
        UiSensorAlarmEvents.codes[k] = row->events[k].code;
        UiSensorAlarmEvents.bits[k] = row->events[k].bit;
    }
}
