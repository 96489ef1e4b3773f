// The message list's checks: calibration results against their limits, the value shown with a
// channel message, and the severity of a record range.
#include <array>
#include <iterator>

#include "app_alarm.h"
#include "app_alarm_private.h"
#include "app_channel.h"
#include "app_data.h"
#include "app_topology.h"

// The message list has channel records for every channel of the topology (app_alarm.cpp counts
// its channels from the record numbers).
static_assert((ALARM_RECORD_SETPOINT - 1) / ALARM_CHANNEL_RECORDS == APP_CHANNEL_CHANNEL_MAX);

namespace {

// Local number of the channel's "Change sensor" record. APP_ALARM_CheckValues clears it on every
// run that can read the channel's configuration, whatever the sensor type.
constexpr std::uint16_t kChangeSensorLocal = 55;
constexpr std::uint8_t kNoItem = 0xFF;
// Zero point used when the block 3 read leaves ReadFloat's initial value in place. The AroundZ
// limits of the type 0 rows then centre on 7.0, e.g. 6.5 and 7.5 for its warnings.
constexpr float kDefaultZeroPoint = 7.0f;
constexpr std::uint16_t kZeroPointIndex = 56;  // block 3: the pH zero point

// Type numbers as APP_CHANNEL_GetConfiguredType returns them and ChannelRuntime::detected_type
// holds them. kChecks is matched against the configured type, kShownValues against the detected
// one.
enum SensorType : std::uint8_t {
    kPh = 0,
    kO2High = 1,
    kO2Low = 2,
    kO2Trace = 3,
    kO3 = 13,
    kPhPna = 14,
    kO2Gas = 15,
    kCo2 = 16,
    kCo2High = 17,
};

// AlarmWarningTable: the local numbers of the warning messages.
constexpr std::uint8_t kWarningLocals[] = {
    1,   2,   3,   4,   9,   10,  15,  16,  17,  18,  21,  22,  33,  34,  37,  38,  41,
    42,  45,  46,  60,  61,  62,  63,  68,  71,  72,  87,  88,  89,  90,  91,  92,  93,
    94,  95,  96,  97,  98,  104, 105, 108, 109, 110, 111, 122, 123, 128, 129, 135, 136,
    138, 139, 142, 143, 148, 149, 154, 155, 156, 157, 159, 161, 162, 163,
};
static_assert(std::size(kWarningLocals) == 65);

// Turns the list into a table indexed by local number 0-164. It has 165 entries so local 164 fits;
// index 0 and every local not listed stay false.
constexpr std::array<bool, ALARM_CHANNEL_RECORDS + 1> BuildWarningFlags() {
    std::array<bool, ALARM_CHANNEL_RECORDS + 1> flags{};
    for (std::uint8_t local : kWarningLocals) {
        flags[local] = true;
    }
    return flags;
}
constexpr std::array<bool, ALARM_CHANNEL_RECORDS + 1> kIsWarning = BuildWarningFlags();

// One limit: scale x (block 1 float item, or 1 without) + add, plus the zero point z when asked.
struct LimitTerm {
    std::uint8_t item;
    float scale;
    // Evaluate uses add as the whole value when the term has no item. With an item the value is
    // scale times the item, and both add and the default scale of 1 play no part.
    float add;
    // Adds the zero point passed to Evaluate: block 3 item 56 in the checks, 0 in
    // APP_ALARM_LimitValue.
    bool plus_zero_point;
};
constexpr LimitTerm Fixed(float value) {
    return {.item = kNoItem, .scale = 1.0f, .add = value, .plus_zero_point = false};
}
constexpr LimitTerm AroundZ(float delta) {
    return {.item = kNoItem, .scale = 1.0f, .add = delta, .plus_zero_point = true};
}
// Example: Item(25, 0.95f) with block 1 float 25 reading 200 gives the limit 190.
constexpr LimitTerm Item(std::uint8_t index, float scale = 1.0f) {
    return {.item = index, .scale = scale, .add = 0.0f, .plus_zero_point = false};
}

// One range check: the block 3 float value_index of a channel of sensor_type against limits
// [error low, warning low, error high, warning high], raising the local record of the same place.
struct CheckRow {
    std::uint8_t sensor_type;
    // The row applies only when the channel's config.sensor_mode is 1; rows without the flag
    // ignore the mode.
    bool digital_only;
    std::uint16_t value_index;
    LimitTerm limits[4];
    std::uint8_t locals[4];
    std::uint8_t kept;  // 0 none, 1 the computed limits of slope, 2 of offset
};
// Each matching row is checked on its own, so a channel can hold one raised record per row. Rows
// of different types share locals (12, 10, 11, 9 for the slope of types 0, 14 and 16) because a
// channel has one configured type.
constexpr CheckRow kChecks[] = {
    {.sensor_type = kPh,
     .digital_only = false,
     .value_index = 50,
     .limits = {Fixed(80), Fixed(90), Fixed(103), Fixed(102)},
     .locals = {12, 10, 11, 9}},
    {.sensor_type = kPh,
     .digital_only = false,
     .value_index = 52,
     .limits = {AroundZ(-1.0f), AroundZ(-0.5f), AroundZ(1.0f), AroundZ(0.5f)},
     .locals = {14, 16, 13, 15}},
    {.sensor_type = kPh,
     .digital_only = true,
     .value_index = 48,
     .limits = {Fixed(-60), Fixed(-30), Fixed(60), Fixed(30)},
     .locals = {70, 72, 69, 71}},
    {.sensor_type = kPhPna,
     .digital_only = false,
     .value_index = 50,
     .limits = {Fixed(80), Fixed(90), Fixed(103), Fixed(102)},
     .locals = {12, 10, 11, 9}},
    {.sensor_type = kPhPna,
     .digital_only = false,
     .value_index = 52,
     .limits = {AroundZ(-2.0f), AroundZ(-1.3f), AroundZ(2.0f), AroundZ(1.3f)},
     .locals = {14, 16, 13, 15}},
    {.sensor_type = kPhPna,
     .digital_only = false,
     .value_index = 48,
     .limits = {Fixed(-120), Fixed(-80), Fixed(120), Fixed(80)},
     .locals = {127, 129, 126, 128}},
    {.sensor_type = kCo2,
     .digital_only = false,
     .value_index = 50,
     .limits = {Fixed(80), Fixed(90), Fixed(103), Fixed(102)},
     .locals = {12, 10, 11, 9}},
    {.sensor_type = kCo2,
     .digital_only = false,
     .value_index = 52,
     .limits = {Fixed(6.0f), Fixed(6.5f), Fixed(8.0f), Fixed(7.5f)},
     .locals = {14, 16, 13, 15}},
    {.sensor_type = kO2High,
     .digital_only = false,
     .value_index = 39,
     .limits = {Fixed(-110), Fixed(-90), Fixed(-30), Fixed(-35)},
     .locals = {19, 17, 20, 18}},
    {.sensor_type = kO2High,
     .digital_only = false,
     .value_index = 38,
     .limits = {Fixed(-0.6f), Fixed(-0.3f), Fixed(0.6f), Fixed(0.3f)},
     .locals = {36, 34, 35, 33}},
    {.sensor_type = kO2Low,
     .digital_only = false,
     .value_index = 39,
     .limits = {Fixed(-525), Fixed(-460), Fixed(-220), Fixed(-250)},
     .locals = {23, 21, 24, 22}},
    {.sensor_type = kO2Low,
     .digital_only = false,
     .value_index = 38,
     .limits = {Fixed(-1.0f), Fixed(-0.5f), Fixed(1.0f), Fixed(0.5f)},
     .locals = {40, 38, 39, 37}},
    {.sensor_type = kO2Trace,
     .digital_only = false,
     .value_index = 39,
     .limits = {Fixed(-6000), Fixed(-5000), Fixed(-2000), Fixed(-3000)},
     .locals = {43, 41, 44, 42}},
    {.sensor_type = kO2Trace,
     .digital_only = false,
     .value_index = 38,
     .limits = {Fixed(-1.0f), Fixed(-0.5f), Fixed(1.0f), Fixed(0.5f)},
     .locals = {48, 46, 47, 45}},
    {.sensor_type = kO2Gas,
     .digital_only = false,
     .value_index = 39,
     .limits = {Item(25), Item(25, 0.95f), Item(24), Item(24, 1.15f)},
     .locals = {113, 109, 112, 108},
     .kept = 1},
    {.sensor_type = kO2Gas,
     .digital_only = false,
     .value_index = 38,
     .limits = {Item(27), Item(27, 0.5f), Item(26), Item(26, 0.5f)},
     .locals = {115, 111, 114, 110},
     .kept = 2},
    {.sensor_type = kO3,
     .digital_only = false,
     .value_index = 39,
     .limits = {Item(21), Item(25), Item(22), Item(26)},
     .locals = {65, 61, 64, 60}},
    {.sensor_type = kO3,
     .digital_only = false,
     .value_index = 38,
     .limits = {Item(23), Item(27), Item(24), Item(28)},
     .locals = {67, 63, 66, 62}},
    {.sensor_type = kCo2High,
     .digital_only = false,
     .value_index = 38,
     .limits = {Item(38), Item(40), Item(39), Item(41)},
     .locals = {124, 122, 125, 123},
     .kept = 1},
};

// The value shown with a message: by detected sensor type and message code, the limit crossed.
struct ShownValueRow {
    std::uint8_t sensor_type;
    std::uint8_t first_code;
    std::uint8_t count;
    LimitTerm values[8];
};
// Example: a channel detected as type 0 with code 14 picks values[1], Fixed(-1.0f), so the message
// shows -1. Code 76 on a type 13 channel picks Item(25), block 1 float 25.
constexpr ShownValueRow kShownValues[] = {
    {.sensor_type = kPh,
     .first_code = 13,
     .count = 4,
     .values = {Fixed(1.0f), Fixed(-1.0f), Fixed(0.5f), Fixed(-0.5f)}},
    {.sensor_type = kCo2,
     .first_code = 13,
     .count = 4,
     .values = {Fixed(1.0f), Fixed(-1.0f), Fixed(0.5f), Fixed(-0.5f)}},
    {.sensor_type = kPhPna,
     .first_code = 13,
     .count = 4,
     .values = {Fixed(2.0f), Fixed(-2.0f), Fixed(1.3f), Fixed(-1.3f)}},
    {.sensor_type = kPhPna,
     .first_code = 90,
     .count = 4,
     .values = {Fixed(120), Fixed(-120), Fixed(80), Fixed(-80)}},
    {.sensor_type = kO3,
     .first_code = 75,
     .count = 8,
     .values = {Item(26), Item(25), Item(28), Item(27), Item(22), Item(21), Item(24), Item(23)}},
    {.sensor_type = kO2Gas,
     .first_code = 35,
     .count = 8,
     .values = {Item(24, 1.15f), Item(25, 0.95f), Item(26, 0.5f), Item(27, 0.5f), Item(24),
                Item(25), Item(26), Item(27)}},
    {.sensor_type = kCo2High,
     .first_code = 49,
     .count = 4,
     .values = {Item(40), Item(41), Item(38), Item(39)}},
};

// Written by KeepLimits from the type 15 rows of whichever channel was checked last; both channels
// share it.
AlarmCheckLimits g_gas_limits{};       // type 15, as last computed
AlarmCheckLimits g_co2_high_limits{};  // type 17
const AlarmCheckLimits kNoLimits{};

// Starts from initial and lets APP_DATA_Get overwrite it. The read's result is not checked, so
// initial comes back when nothing is written.
float ReadFloat(std::uint8_t block, std::uint16_t index, std::uint8_t channel, float initial) {
    float value = initial;
    APP_DATA_Get(APP_DATA_ItemId(block, DD_TYPE_FLOAT, index), channel, &value, sizeof value);
    return value;
}

// Without an item the value is add. With one it is scale times the block 1 float, read with 0 as
// initial. The zero point is then added only for AroundZ terms.
float Evaluate(const LimitTerm& term, std::uint8_t channel, float zero_point) {
    float value = term.add;
    if (term.item != kNoItem) {
        value = term.scale * ReadFloat(DD_BLOCK_SENSOR, term.item, channel, 0.0f);
    }
    return term.plus_zero_point ? zero_point + value : value;
}

// The first limit crossed raises its record (limits 0, 1 from below, 2, 3 from above; strict, so
// NaN crosses none); the other three records are cleared.
void APP_ALARM_RangeCheck(std::uint8_t channel, float value, const float (&limits)[4],
                          const std::uint8_t (&locals)[4]) {
    // Index of the first limit crossed; -1 leaves all four records cleared. The loop order lets an
    // error outrank its warning: with limits 80, 90, 103, 102, a value of 75 crosses limit 0
    // (local 12) and stops. A value of 85 crosses only limit 1 (local 10), and 102.5 only limit 3
    // (local 9).
    int crossed = -1;
    for (int i = 0; i < 4 && crossed < 0; ++i) {
        if (i < 2 ? limits[i] > value : value > limits[i]) {
            crossed = i;
        }
    }
    // All four records are posted each time. One raised earlier becomes gone as soon as the value
    // is back inside, and a repeated raise leaves an active record and its stamp alone.
    for (int i = 0; i < 4; ++i) {
        app_alarm::SetChannelRecord(channel, locals[i], i == crossed);
    }
}

// Anything other than type 15 goes to the type 17 store. kept 1 fills slope; any other nonzero
// kept fills offset.
void KeepLimits(const CheckRow& row, const float (&limits)[4]) {
    AlarmCheckLimits& kept = row.sensor_type == kO2Gas ? g_gas_limits : g_co2_high_limits;
    float* target = row.kept == 1 ? kept.slope : kept.offset;
    for (int i = 0; i < 4; ++i) {
        target[i] = limits[i];
    }
}

}  // namespace

// Nothing is posted when the channel's configuration cannot be read.
void APP_ALARM_CheckValues(std::uint8_t channel) {
    ChannelConfig config{};
    if (APP_CHANNEL_GetConfig(channel, &config) == 0) {
        return;
    }
    const std::uint8_t sensor_type = APP_CHANNEL_GetConfiguredType(channel);
    // Cleared ahead of the range checks, also for sensor types that have no rows.
    app_alarm::SetChannelRecord(channel, kChangeSensorLocal, false);
    const float zero_point =
        ReadFloat(DD_BLOCK_SENSORINFO, kZeroPointIndex, channel, kDefaultZeroPoint);
    for (const CheckRow& row : kChecks) {
        if (row.sensor_type != sensor_type || (row.digital_only && config.sensor_mode != 1)) {
            continue;
        }
        float limits[4];
        for (int i = 0; i < 4; ++i) {
            limits[i] = Evaluate(row.limits[i], channel, zero_point);
        }
        // Limits are stored before the comparison, so APP_ALARM_GetComputedLimits reports them
        // whether or not the value crosses one.
        if (row.kept != 0) {
            KeepLimits(row, limits);
        }
        const float value = ReadFloat(DD_BLOCK_SENSORINFO, row.value_index, channel, 0.0f);
        APP_ALARM_RangeCheck(channel, value, limits, row.locals);
    }
}

// A channel without runtime data, a detected type without a row, or a code outside every row's
// range gives 0. Example: detected type 15 with code 36 gives values[1], 0.95 times block 1 float
// 25.
float APP_ALARM_LimitValue(std::uint8_t code, std::uint8_t channel) {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    if (runtime == nullptr) {
        return 0.0f;
    }
    for (const ShownValueRow& row : kShownValues) {
        if (row.sensor_type == runtime->detected_type && code >= row.first_code &&
            code < row.first_code + row.count) {
            return Evaluate(row.values[code - row.first_code], channel, 0.0f);
        }
    }
    return 0.0f;
}

// The reference stays valid for the program; its contents change with each later check of a type
// 15 or 17 channel.
const AlarmCheckLimits& APP_ALARM_GetComputedLimits(std::uint8_t sensor_type) {
    if (sensor_type == kO2Gas) {
        return g_gas_limits;
    }
    return sensor_type == kCo2High ? g_co2_high_limits : kNoLimits;
}

// A range may run past the table: records stop at 427. The bound is computed in 32 bits so first +
// count cannot wrap; e.g. first 400 with count 65535 checks records 400-427.
std::uint8_t APP_ALARM_GetRangeSeverity(std::uint16_t first, std::uint16_t count) {
    const std::uint8_t channels = APP_CHANNEL_GetCounts().ChannelCount;
    std::uint8_t severity = 0;
    for (std::uint32_t record = first;
         record < static_cast<std::uint32_t>(first) + count && record < ALARM_RECORD_COUNT;
         ++record) {
        const std::uint8_t state = APP_ALARM_GetState(static_cast<std::uint16_t>(record));
        if (state != ALARM_STATE_ACTIVE && state != ALARM_STATE_ACKNOWLEDGED) {
            continue;
        }
        // Example: record 165 gives channel 1, local 1; record 164 gives channel 0, local 164; set
        // point record 329 gives channel 2, local 1, which the channel count then rules out. For
        // record 0 the subtraction wraps, so record >= 1 must stay first in the test below to keep
        // that local out of kIsWarning.
        const std::uint32_t channel = (record - 1) / ALARM_CHANNEL_RECORDS;
        const std::uint32_t local = record - channel * ALARM_CHANNEL_RECORDS;
        const bool warning = record >= 1 && channel < channels && kIsWarning[local];
        // Warnings give 1 or 2 and alarms 3 or 4, one more when active. So an acknowledged alarm
        // (3) outranks an active warning (2).
        const std::uint8_t level =
            static_cast<std::uint8_t>((warning ? 1 : 3) + (state == ALARM_STATE_ACTIVE ? 1 : 0));
        severity = level > severity ? level : severity;
    }
    return severity;
}
