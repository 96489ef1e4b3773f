// The conductivity pages of the calibration data popup: types 7 and 8 (one page on the generic
// layout) and the digital conductivity sensors 5 and 6 with their conductivity and temperature
// records on up to five pages.
#include <cmath>
#include <iterator>

#include "cal_data_pages.h"
#include "cal_data_pages_private.h"
#include "fmt_number.h"
#include "gui_softkey.h"

namespace cal_data {

namespace {

// Item ids of one data set of the single conductivity page, indexed by g. The row for g 1 has no
// time or user item (kNo); UserRow hides the user row for g 1, and DateRow reads only the date for
// it.
struct CondRow {
    DataItemId slope, offset, date, time, user;
};
constexpr CondRow CondCalDataItems[] = {
    {Info(0x27), Info(0x26), InfoW(0x00), InfoW(0x01), InfoS(0x300)},
    {Info(0x24), Info(0x25), InfoW(0x02), kNo, kNo},
    {Info(0x2f), Info(0x2e), InfoW(0x07), InfoW(0x08), InfoS(0x301)},
    {Info(0x47), Info(0x46), InfoW(0x13), InfoW(0x14), InfoS(0x304)},
    {Info(0x3f), Info(0x3e), InfoW(0x0f), InfoW(0x10), InfoS(0x303)},
    {Info(0x37), Info(0x36), InfoW(0x0b), InfoW(0x0c), InfoS(0x302)},
};
// FillConductivity falls back to row 0 for a g at or past this size, so the table must keep all
// six rows.
static_assert(std::size(CondCalDataItems) == 6);

// Row 2s: conductivity record of data set s (0 "Actual", 1 "Cal 1"); row 2s + 1: its
// temperature record.
struct CondDigRow {
    // found1 and found2 are the as-found readings, and standard1 and standard2 are the values they
    // are compared with on the odd pages.
    DataItemId slope, offset, date, time, standard1, standard2, found1, found2, user;
};
constexpr CondDigRow CondDigCalDataItems[] = {
    {Info(0x27), Info(0x26), InfoW(0x00), InfoW(0x01), Info(0x28), Info(0x2a), Info(0x29),
     Info(0x2b), InfoS(0x306)},
    {Info(0x4f), Info(0x4e), InfoW(0x04), InfoW(0x05), Info(0x50), Info(0x52), Info(0x51),
     Info(0x53), InfoS(0x30c)},
    {Info(0x33), Info(0x32), InfoW(0x18), InfoW(0x19), Info(0x34), Info(0x36), Info(0x35),
     Info(0x37), InfoS(0x307)},
    {Info(0x5b), Info(0x5a), InfoW(0x08), InfoW(0x09), Info(0x5c), Info(0x5e), Info(0x5d),
     Info(0x5f), InfoS(0x30d)},
};
static_assert(std::size(CondDigCalDataItems) == 4);

// "Factory": row 0 conductivity, row 1 temperature.
struct CondFactoryRow {
    DataItemId slope, offset, date, time, standard1, standard2;
};
// Read by FillConductivityFactory: page 0 uses row 0 and every later page uses row 1.
constexpr CondFactoryRow CondDigFactoryItems[] = {
    {Info(0x24), Info(0x25), InfoW(0x02), InfoW(0x03), Info(0x4a), Info(0x4b)},
    {Info(0x55), Info(0x54), InfoW(0x06), InfoW(0x07), Info(0x56), Info(0x58)},
};
static_assert(std::size(CondDigFactoryItems) == 2);

// Counters of the "Actual" data set (sensor block, u16).
constexpr DataItemId kNextCondDay = SensorW(13);
// kNextCondMinutes, like the other minute items, is split by SetDate into hour and minute of the
// day given by the matching day item.
constexpr DataItemId kNextCondMinutes = SensorW(14);
constexpr DataItemId kCondCycles = SensorW(15);
constexpr DataItemId kNextTempDay = SensorW(16);
constexpr DataItemId kNextTempMinutes = SensorW(17);
constexpr DataItemId kTempCycles = SensorW(18);

constexpr float kWideMax = 999999.5f;
// The cycle counters are shown without decimals and have a lower limit than the wide fields.
constexpr float kCyclesMax = 99999.49f;

// The deviation of an as-found reading from its standard in %, 0 for a standard of 0.
float Deviation(float found, float standard) {
    // Worked example: found 10.2 with standard 10 gives (0.2 × 100) / 10 = 2 %. A standard of 0
    // returns 0 and does not divide.
    return standard == 0.0f ? 0.0f : (found - standard) * 100.0f / standard;
}

void SetAdaptive(std::uint16_t var, float value, float max) {
    // The decimal count follows the value's size: 5 gives 4 decimals, 123.4 gives 2, and anything
    // above 10000 gives 0.
    SetValue(var, value, CAL_DATA_AdaptiveDecimals(value), max);
}

}  // namespace

void FillConductivity(const CalDataTarget& t) {
    // A g past the table reads row 0, the first data set.
    const CondRow& row = CondCalDataItems[t.g < std::size(CondCalDataItems) ? t.g : 0];
    ResetGeneric();
    // Variant 3 is used only by this fill; the oxygen, ozone and optical fills set 0, 1, and 2 or
    // 4.
    GUI_SetByteVariable(CAL_DATA_VAR_SLOPE_VARIANT, 3);
    GUI_SetByteVariable(CAL_DATA_VAR_OFFSET_VARIANT, 3);
    GUI_SetByteVariable(CAL_DATA_VAR_DATE_ROW, CAL_DATA_ROW_SHOWN);
    UserRow(t, row.user);
    const float slope = Float(row.slope, t.channel);
    const std::uint8_t n = CAL_DATA_AdaptiveDecimals(slope);
    // The limit sits just below the point where n decimals round up to 1000. For n = 2 it is 1000
    // - 0.51 × 0.01 = 999.9949.
    SetValue(128, slope, n, 1000.0f - 0.51f * std::pow(10.0f, -static_cast<float>(n)));
    const float offset = NearZeroAsZero(Float(row.offset, t.channel));
    const std::uint8_t m = CAL_DATA_AdaptiveDecimals(offset);
    // The offset uses the same rule with 100. For m = 3 the limit is 100 - 0.00051 = 99.99949.
    SetValue(129, offset, m, 100.0f - 0.51f * std::pow(10.0f, -static_cast<float>(m)));
    DateRow(t, row.date, row.time);
}

void FillConductivityDigital(const CalDataTarget& t, std::uint8_t page) {
    // Data set 0 ("Actual") keeps its own rows, and every other g reads the rows of set 1.
    const std::size_t set = t.g == 0 ? 0 : 1;
    // Pages 0 and 1 use the conductivity record, and pages 2, 3 and 4 use the temperature record.
    // Example: page 3 of set 1 reads row 2 × 1 + 1 = 3.
    const bool temperature = page >= 2;
    const CondDigRow& row = CondDigCalDataItems[2 * set + (temperature ? 1 : 0)];
    ResetGeneric();
    // The odd pages show only the two as-found readings and their deviations in 128 to 131. The
    // early return keeps slope, standards and date off those pages.
    if (page == 1 || page == 3) {
        const float found1 = Float(row.found1, t.channel);
        const float found2 = Float(row.found2, t.channel);
        if (temperature) {
            SetValue(128, found1, 2, kWideMax);
            SetValue(129, found2, 2, kWideMax);
        } else {
            // Conductivity readings take their decimals from FMT_DecimalsForDigits with a budget
            // of 4 digits; temperature readings above always use 2.
            SetValue(128, found1, FMT_DecimalsForDigits(4, std::fabs(found1)), kWideMax);
            SetValue(129, found2, FMT_DecimalsForDigits(4, std::fabs(found2)), kWideMax);
        }
        SetAdaptive(130, Deviation(found1, Float(row.standard1, t.channel)), kWideMax);
        SetAdaptive(131, Deviation(found2, Float(row.standard2, t.channel)), kWideMax);
        return;
    }
    const float slope = Float(row.slope, t.channel);
    // The slope's digit budget is 3 on the temperature record and 4 on the conductivity record.
    SetValue(128, slope, FMT_DecimalsForDigits(temperature ? 3 : 4, std::fabs(slope)), kWideMax);
    SetAdaptive(129, NearZeroAsZero(Float(row.offset, t.channel)), kWideMax);
    const float standard1 = Float(row.standard1, t.channel);
    const float standard2 = Float(row.standard2, t.channel);
    if (temperature) {
        SetValue(130, standard1, 2, kWideMax);
        SetValue(131, standard2, 2, kWideMax);
    } else {
        SetAdaptive(130, standard1, kWideMax);
        SetAdaptive(131, standard2, kWideMax);
    }
    SetDateItems(CAL_DATA_VAR_DATE, row.date, row.time, t.channel, kDateTimeFormat);
    SetSensorText(CAL_DATA_VAR_USER_TEXT, row.user, t.channel, kCondUserTextChars);
    // Page 4 exists only for set 0, which has five pages. It reads the temperature row, then
    // overwrites 128, 130 and the date with the cycle counters and the next due dates. The
    // temperature offset in 129 and standard2 in 131 are left as written above.
    if (page == 4 && t.g == 0) {
        SetValue(128, Word(kCondCycles, t.channel), 0, kCyclesMax);
        SetDateItems(CAL_DATA_VAR_DATE, kNextCondDay, kNextCondMinutes, t.channel, kDateTimeFormat);
        SetValue(130, Word(kTempCycles, t.channel), 0, kCyclesMax);
        SetDateItems(CAL_DATA_VAR_NEXT_DATE, kNextTempDay, kNextTempMinutes, t.channel,
                     kDateTimeFormat);
    }
}

void FillConductivityFactory(const CalDataTarget& t, std::uint8_t page) {
    // Any page other than 0 shows the temperature record.
    const bool temperature = page != 0;
    const CondFactoryRow& row = CondDigFactoryItems[temperature ? 1 : 0];
    ResetGeneric();
    // Slope and offset both get decimals from the adaptive count passed through
    // FMT_DecimalsForValue with a six-digit argument, and both use the wide limit.
    for (const auto& [var, id] :
         {std::pair{std::uint16_t{128}, row.slope}, std::pair{std::uint16_t{129}, row.offset}}) {
        const float value = NearZeroAsZero(Float(id, t.channel));
        SetValue(var, value, FMT_DecimalsForValue(CAL_DATA_AdaptiveDecimals(value), 6, value),
                 kWideMax);
    }
    for (const auto& [var, id] : {std::pair{std::uint16_t{130}, row.standard1},
                                  std::pair{std::uint16_t{131}, row.standard2}}) {
        const float value = NearZeroAsZero(Float(id, t.channel));
        // Temperature standards always use 2 decimals. The limit then works out to 1000000 -
        // 0.0051 = 999999.9949; conductivity standards use adaptive decimals instead.
        const std::uint8_t n = temperature ? 2 : CAL_DATA_AdaptiveDecimals(value);
        SetValue(var, value, n, 1000000.0f - 0.51f * std::pow(10.0f, -static_cast<float>(n)));
    }
    // Unlike DateRow's factory case, both the date and the time item are formatted here.
    SetDateItems(CAL_DATA_VAR_DATE, row.date, row.time, t.channel, kDateTimeFormat);
}

}  // namespace cal_data
