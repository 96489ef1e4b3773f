/*
 * Saves a finished calibration. Each sensor family has a table of rows. WriteRows turns each row
 * into one value, taken from a calibration float, the clock, the user's name, or derived from
 * slope and offset. It writes that value to a stored parameter and to up to two mirror items.
 * Before each write, the old bytes are recorded in g_undo: CAL_EndAnalogSave(false) puts them
 * back, last write first, and CAL_EndAnalogSave(true) only forgets them. WriteRows empties the
 * undo list when it starts, so each save must be ended before the next one begins. CAL_SaveAnalog
 * chooses the table from the unit and the channel's analog sensor type.
 */
#include "cal_save.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "app_clock.h"
#include "app_confdata.h"
#include "app_topology.h"
#include "cal_context.h"
#include "cal_items.h"
#include "sensor_services.h"
#include "sensor_type.h"

namespace {

using cal::CalF;
using cal::InfoText;
using cal::InfoW;
using mea::ConfigF;
using mea::InfoF;
using mea::SensorF;

// Marks an unused mirror column; Mirror skips it.
constexpr DataItemId kNone = 0xFFFFFFFFu;
// The reference for the slope percentage. Example: a slope of -56.2 gives -56.2 / -59.16 x 100,
// about 95.0 %.
constexpr float kNominalSlope = -59.16f;
// Written instead of a zero point when the slope is 0, which avoids the division.
constexpr float kNoZeroPoint = -9999.0f;
constexpr std::uint16_t kParamIsoPh = 89;

// Where a row's value comes from.
enum class Source : std::uint8_t {
    kUser,          // the user's name (9 bytes)
    kDate,          // day number (16 bits)
    kTime,          // minutes since midnight (16 bits)
    kCal,           // calibration float item
    kCalCelsius,    // calibration float item, a degF calibration converted to degC
    kIsoPh,         // the routine's isothermal pH
    kSlopePercent,  // slope (calibration float 17) against the nominal slope
    kZeroPoint,     // isothermal pH (limited to -2..20) - offset / slope
};
// When a row is written.
enum class When : std::uint8_t { kAlways, kNotProcess, kTwoPoint };

// A param of 0 writes only the mirrors. For kUser, mirror1 is the text item and mirror2 is
// ignored.
struct SaveRow {
    std::uint16_t param;  // 0: mirrors only
    Source source;
    std::uint16_t item;  // calibration float of kCal / kCalCelsius
    DataItemId mirror1;  // the user's text item for kUser
    DataItemId mirror2;
    When when = When::kAlways;
};

struct SaveValues {
    char user[SENSOR_USER_NAME_LENGTH + 1];
    CalStamp stamp;
    float iso_ph;
    bool fahrenheit;
};

float Celsius(float value, bool fahrenheit) {
    return fahrenheit ? (value - 32.0f) / 1.8f : value;
}

// Example: iso pH 7, offset 5.9 and slope -59 give 7 - 5.9 / -59 = 7.1. An iso pH of 25 counts as
// 20.
float ZeroPoint(float iso_ph, float offset, float slope) {
    if (slope == 0.0f) {
        return kNoZeroPoint;
    }
    return std::clamp(iso_ph, -2.0f, 20.0f) - offset / slope;
}

// What the last save overwrote, kept until its commit ends: a failed commit puts it back, so the
// channel measures on with the calibration the store still holds. Application task only.
struct UndoEntry {
    enum class Kind : std::uint8_t { kParam, kItem, kText };
    Kind kind;
    std::uint32_t id;
    std::uint8_t channel;
    std::array<char, 24> bytes;  // the widest value: the user's name and its zero
};
// Each row records at most three entries (parameter and two mirrors), so the largest table needs
// 36.
constexpr std::size_t kUndoEntries = 40;  // 12 rows (pH) x parameter and two mirrors, and spare
struct SaveUndo {
    std::size_t count = 0;
    std::array<UndoEntry, kUndoEntries> entries{};
};
SaveUndo g_undo;

// A full list drops the entry, and that write could not be taken back. The static_assert in
// WriteRows keeps every table within the limit.
void Remember(UndoEntry::Kind kind, std::uint32_t id, std::uint8_t channel) {
    if (g_undo.count >= kUndoEntries) {
        return;  // the tables are sized within kUndoEntries (static_assert below)
    }
    UndoEntry& entry = g_undo.entries[g_undo.count++];
    // The entry is zeroed before the read, so a short or refused read leaves zero bytes.
    entry = UndoEntry{kind, id, channel, {}};
    // A read that is refused leaves zeros, and the same id's write back is refused too.
    switch (kind) {
        case UndoEntry::Kind::kParam:
            APP_CONFDATA_GetParam(id, channel, entry.bytes.data(), entry.bytes.size());
            break;
        case UndoEntry::Kind::kItem:
            APP_DATA_Get(id, channel, entry.bytes.data(), entry.bytes.size());
            break;
        case UndoEntry::Kind::kText:
            APP_DATA_GetString(id, channel, entry.bytes.data(), entry.bytes.size());
            break;
    }
}

void Mirror(DataItemId id, std::uint8_t channel, const void* value, std::size_t size) {
    if (id != kNone) {
        Remember(UndoEntry::Kind::kItem, id, channel);
        APP_DATA_Set(id, channel, value, size);
    }
}

template <typename T>
void Store(const SaveRow& row, std::uint8_t channel, T value) {
    if (row.param != 0) {
        Remember(UndoEntry::Kind::kParam, row.param, channel);
        APP_CONFDATA_SetParam(row.param, channel, &value, sizeof value);
    }
    Mirror(row.mirror1, channel, &value, sizeof value);
    Mirror(row.mirror2, channel, &value, sizeof value);
}

template <std::size_t N>
void WriteRows(std::uint8_t channel, const SaveRow (&rows)[N], const SaveValues& values) {
    // Three undo entries per row: the parameter and both mirrors. A kUser row needs only two.
    static_assert(3 * N <= kUndoEntries, "a save must be able to take back every write");
    // Entries of an earlier save that was never ended are dropped here.
    g_undo.count = 0;
    const std::uint8_t mode = mea::GetB(CAL_ITEM_POINTS_MODE, 0);
    // Slope and offset are read once, from the same calibration floats 17 and 16 that the kCal
    // rows save. The derived rows therefore match the stored slope and offset.
    const float slope = mea::GetF(CalF(17), 0);
    const float offset = mea::GetF(CalF(16), 0);
    for (const SaveRow& row : rows) {
        // kNotProcess rows are skipped in a Process calibration. kTwoPoint rows are written only
        // in two-point mode.
        if ((row.when == When::kNotProcess && mode == CAL_MODE_PROCESS) ||
            (row.when == When::kTwoPoint && mode != CAL_MODE_TWO_POINT)) {
            continue;
        }
        switch (row.source) {
            case Source::kUser: {
                // A fixed-size copy gives the parameter its full SENSOR_USER_NAME_LENGTH + 1
                // bytes, whatever the length of the text.
                char user[SENSOR_USER_NAME_LENGTH + 1];
                std::memcpy(user, values.user, sizeof user);
                Remember(UndoEntry::Kind::kParam, row.param, channel);
                APP_CONFDATA_SetParam(row.param, channel, user, sizeof user);
                Remember(UndoEntry::Kind::kText, row.mirror1, channel);
                APP_DATA_SetString(row.mirror1, channel, values.user);
                break;
            }
            case Source::kDate:
                Store<std::uint16_t>(row, channel, values.stamp.day);
                break;
            case Source::kTime:
                Store<std::uint16_t>(row, channel, values.stamp.minutes);
                break;
            case Source::kCal:
                Store<float>(
                    row, channel,
                    mea::GetF(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, row.item), 0));
                break;
            case Source::kCalCelsius:
                Store<float>(
                    row, channel,
                    Celsius(
                        mea::GetF(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, row.item), 0),
                        values.fahrenheit));
                break;
            case Source::kIsoPh:
                Store<float>(row, channel, values.iso_ph);
                break;
            case Source::kSlopePercent:
                Store<float>(row, channel, slope / kNominalSlope * 100.0f);
                break;
            case Source::kZeroPoint:
                Store<float>(row, channel, ZeroPoint(values.iso_ph, offset, slope));
                break;
        }
    }
}

// The user's name, the stamp and the unit are gathered once, so every row of a save shares the
// same time.
SaveValues Values(float iso_ph) {
    SaveValues values{};
    SENSOR_LINK_UserName(values.user);
    values.stamp = CAL_StampNow();
    values.iso_ph = iso_ph;
    values.fahrenheit = mea::GetB(CAL_ITEM_UNIT, 0) == CAL_UNIT_DEGF;
    return values;
}

// pH, unit pH.
constexpr SaveRow kPhRows[] = {
    {146, Source::kUser, 0, InfoText(1, 0), kNone},
    {147, Source::kCal, 17, InfoF(49), SensorF(57)},
    {148, Source::kCal, 16, InfoF(51), SensorF(55)},
    {0, Source::kIsoPh, 0, InfoF(56), ConfigF(0)},
    {0, Source::kSlopePercent, 0, InfoF(50), SensorF(58)},
    {0, Source::kZeroPoint, 0, InfoF(52), SensorF(56)},
    {149, Source::kCal, 10, InfoF(42), kNone, When::kNotProcess},
    {150, Source::kCal, 11, InfoF(45), kNone, When::kNotProcess},
    {151, Source::kDate, 0, InfoW(0), kNone},
    {152, Source::kTime, 0, InfoW(1), kNone},
    {155, Source::kCal, 28, InfoF(60), kNone},
    {156, Source::kCal, 29, InfoF(61), kNone},
};
// pH, unit mV (ORP): no stamp.
constexpr SaveRow kOrpRows[] = {
    {153, Source::kCal, 9, InfoF(48), kNone},
    {154, Source::kCal, 8, InfoF(0), kNone, When::kNotProcess},
};
constexpr SaveRow kCo2Rows[] = {
    {157, Source::kUser, 0, InfoText(1, 0), kNone},
    {158, Source::kCal, 17, InfoF(49), SensorF(57)},
    {159, Source::kCal, 16, InfoF(51), SensorF(55)},
    {0, Source::kIsoPh, 0, InfoF(56), kNone},
    {0, Source::kSlopePercent, 0, InfoF(50), SensorF(58)},
    {0, Source::kZeroPoint, 0, InfoF(52), SensorF(56)},
    {160, Source::kCal, 10, InfoF(42), kNone, When::kNotProcess},
    {161, Source::kCal, 11, InfoF(45), kNone, When::kNotProcess},
    {162, Source::kDate, 0, InfoW(0), kNone},
    {163, Source::kTime, 0, InfoW(1), kNone},
};

// Oxygen and ozone: one group of seven parameters from base B (B+3 and B+4 not written here).
template <std::uint16_t B, DataItemId User>
constexpr SaveRow kOxygenRows[] = {
    {B, Source::kUser, 0, User, kNone},         {B + 1, Source::kCal, 0, InfoF(39), kNone},
    {B + 2, Source::kCal, 2, InfoF(38), kNone}, {B + 5, Source::kDate, 0, InfoW(0), kNone},
    {B + 6, Source::kTime, 0, InfoW(1), kNone},
};
template <std::uint16_t B>
constexpr SaveRow kCondRows[] = {
    {B, Source::kUser, 0, InfoText(3, 0), kNone},
    {B + 1, Source::kCal, 0, InfoF(39), kNone},
    {B + 2, Source::kCal, 2, InfoF(38), kNone},
    {B + 3, Source::kCal, 27, InfoF(40), kNone, When::kNotProcess},
    {B + 4, Source::kCal, 28, InfoF(43), kNone, When::kNotProcess},
    {B + 5, Source::kDate, 0, InfoW(0), kNone},
    {B + 6, Source::kTime, 0, InfoW(1), kNone},
};
// Temperature: the group by calibration byte 23 (3, or any other value).
constexpr SaveRow kTempRowsLevel3[] = {
    {173, Source::kUser, 0, InfoText(0, 0), kNone}, {175, Source::kCal, 21, InfoF(2), kNone},
    {176, Source::kCalCelsius, 7, InfoF(3), kNone}, {178, Source::kDate, 0, InfoW(2), kNone},
    {179, Source::kTime, 0, InfoW(3), kNone},
};
constexpr SaveRow kTempRowsOther[] = {
    {180, Source::kUser, 0, InfoText(0, 1), kNone},
    {181, Source::kCal, 20, InfoF(5), kNone},
    {182, Source::kCal, 21, InfoF(6), kNone},
    {183, Source::kCalCelsius, 7, InfoF(7), kNone},
    {184, Source::kCalCelsius, 8, InfoF(8), kNone, When::kTwoPoint},
    {185, Source::kDate, 0, InfoW(4), kNone},
    {186, Source::kTime, 0, InfoW(5), kNone},
};

}  // namespace

CalStamp CAL_StampNow() {
    DateTime date{};
    APP_CLOCK_GetNow(&date);  // an invalid clock gives 2009-01-01 00:00
    DateTime time{};
    APP_CLOCK_GetNow(&time);
    return CalStamp{APP_CLOCK_DateToDayNumber(&date),
                    static_cast<std::uint16_t>(time.hour * 60 + time.minute)};
}

// Unit mV saves only the ORP rows. Any unit other than pH or mV writes nothing, leaves the undo
// list as it was, and returns false.
bool CAL_SavePh(std::uint8_t channel) {
    const std::uint8_t unit = mea::GetB(CAL_ITEM_UNIT, 0);
    if (unit == CAL_UNIT_MV) {
        WriteRows(channel, kOrpRows, Values(0.0f));
        return true;
    }
    if (unit != CAL_UNIT_PH) {
        return false;
    }
    float iso_ph = 0.0f;
    // The isothermal pH comes from stored parameter kParamIsoPh. It feeds both the kIsoPh row and
    // the zero point.
    APP_CONFDATA_GetParam(kParamIsoPh, 2u * channel, &iso_ph, sizeof iso_ph);
    WriteRows(channel, kPhRows, Values(iso_ph));
    return true;
}

bool CAL_SaveCo2(std::uint8_t channel) {
    // The fixed 7.0 is used as the isothermal pH in the kIsoPh row and in the zero point.
    WriteRows(channel, kCo2Rows, Values(7.0f));
    return true;
}

bool CAL_SaveOxygen(std::uint8_t channel, std::uint8_t sensor_type) {
    const SaveValues values = Values(0.0f);
    switch (sensor_type) {
        case SENSOR_TYPE_O2_HI:
            // The three oxygen types share a user text item. Their parameter groups start 7 apart.
            WriteRows(channel, kOxygenRows<232, InfoText(4, 1)>, values);
            return true;
        case SENSOR_TYPE_O2_LO:
            WriteRows(channel, kOxygenRows<239, InfoText(4, 1)>, values);
            return true;
        case SENSOR_TYPE_O2_TRACE:
            WriteRows(channel, kOxygenRows<246, InfoText(4, 1)>, values);
            return true;
        case SENSOR_TYPE_O3:
            WriteRows(channel, kOxygenRows<253, InfoText(5, 0)>, values);
            return true;
        default:
            return false;
    }
}

bool CAL_SaveConductivity(std::uint8_t channel, std::uint8_t sensor_type) {
    switch (sensor_type) {
        case SENSOR_TYPE_COND_2E:
            WriteRows(channel, kCondRows<187>, Values(0.0f));
            return true;
        case SENSOR_TYPE_COND_4E:
            WriteRows(channel, kCondRows<194>, Values(0.0f));
            return true;
        default:
            return false;
    }
}

bool CAL_SaveTemperature(std::uint8_t channel) {
    // Calibration byte 23 chooses the parameter group: 3 selects the first group, any other value
    // the second.
    if (mea::GetB(CAL_ITEM_TEMP_LEVEL, 0) == 3) {
        WriteRows(channel, kTempRowsLevel3, Values(0.0f));
    } else {
        WriteRows(channel, kTempRowsOther, Values(0.0f));
    }
    return true;
}

void CAL_EndAnalogSave(bool committed) {
    if (!committed) {
        // Last write first: a value written twice gets its oldest back.
        for (std::size_t k = g_undo.count; k-- > 0;) {
            UndoEntry& entry = g_undo.entries[k];
            const auto channel = entry.channel;
            switch (entry.kind) {
                case UndoEntry::Kind::kParam:
                    APP_CONFDATA_SetParam(entry.id, channel, entry.bytes.data(),
                                          entry.bytes.size());
                    break;
                case UndoEntry::Kind::kItem:
                    APP_DATA_Set(entry.id, channel, entry.bytes.data(), entry.bytes.size());
                    break;
                case UndoEntry::Kind::kText:
                    // The last byte is forced to zero so the stored text always ends inside the
                    // buffer.
                    entry.bytes.back() = '\0';
                    APP_DATA_SetString(entry.id, channel, entry.bytes.data());
                    break;
            }
        }
    }
    // Cleared in both cases, so a later failure cannot restore this save's values.
    g_undo.count = 0;
}

bool CAL_SaveAnalog(std::uint8_t channel) {
    const std::uint8_t unit = mea::GetB(CAL_ITEM_UNIT, 0);
    // Temperature units save the temperature rows whatever the channel's sensor type.
    if (unit == CAL_UNIT_DEGC || unit == CAL_UNIT_DEGF) {
        return CAL_SaveTemperature(channel);
    }
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    switch (config.sensor_type_analog) {
        case SENSOR_TYPE_PH_ORP:
            return CAL_SavePh(channel);
        case SENSOR_TYPE_CO2:
            return CAL_SaveCo2(channel);
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O3:
            return CAL_SaveOxygen(channel, config.sensor_type_analog);
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
            return CAL_SaveConductivity(channel, config.sensor_type_analog);
        default:
            return false;
    }
}
