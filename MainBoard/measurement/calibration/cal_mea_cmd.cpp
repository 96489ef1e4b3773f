// Measuring strategies of the command sensors, which calculate their values themselves: optical
// oxygen, CO2 high range and TDL gas.
#include "cal_context.h"
#include "cal_families.h"
#include "cal_readers.h"
#include "chem_math.h"
#include "chem_o2.h"

namespace {

using cal::CalB;
using cal::CalF;
using cal::CalW;
using mea::GetB;
using mea::GetF;
using mea::SetB;
using mea::SetF;

// One calibration unit of a command sensor: the ring and sensor status of its value, a factor
// and the code the sensor knows the unit by.
struct UnitRow {
    // The CAL_ITEM_UNIT value this row stands for; Find matches on it alone.
    std::uint8_t unit;
    // Averaging ring passed to CAL_AveragedInput for this unit.
    std::uint8_t ring;
    // Read uses this byte item number of DD_BLOCK_SENSOR, taken per channel, as the reading's
    // status.
    std::uint8_t status_item;  // sensor byte
    // Multiplies the averaged input. For example, CO2 unit 74 uses 0.1, so an averaged 52.0
    // becomes 5.2, and unit 79 uses CHEM_O2_HPA_TO_MMHG.
    float factor;
    // Written to a calibration-context byte: 22 for optical oxygen, 20 for CO2 high range, 19 for
    // TDL.
    std::uint8_t code;
};

// Linear search that returns the first row whose unit matches, or nullptr when none does. Units 35
// and 36 have identical rows, so either match gives the same reading.
const UnitRow* Find(const UnitRow* rows, std::size_t count, std::uint8_t unit) {
    for (std::size_t i = 0; i < count; ++i) {
        if (rows[i].unit == unit) {
            return &rows[i];
        }
    }
    return nullptr;
}

// A default Reading (value 0, status invalid) is what gets written when the unit has no row.
struct Reading {
    float value = 0.0f;
    std::uint8_t status = MEA_STATUS_INVALID;
};

// The value is the averaged ring times the factor. The status is the channel's own sensor status
// byte, with no range check here.
Reading Read(std::uint8_t channel, const UnitRow& row) {
    return {CAL_AveragedInput(channel, row.ring) * row.factor,
            GetB(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, row.status_item), channel)};
}

// The calibration context is a single record, so both items are written at index 0 whatever the
// channel.
void WriteValue(const Reading& reading) {
    SetF(CAL_ITEM_VALUE, 0, reading.value);
    SetB(CAL_ITEM_VALUE_STATUS, 0, reading.status);
}

// ---- Optical oxygen ----

constexpr UnitRow kO2OptUnits[] = {
    {5, 2, 29, 1.0f, 4},
    {6, 2, 29, 1.0f, 5},
    {7, 2, 29, 1.0f, 2},
    {8, 2, 29, 1.0f, 3},
    {9, 1, 27, 1.0f, 1},
    {10, 0, 25, 1.0f, 0},
    {12, 4, 33, 1.0f, 7},
    {34, 5, 35, 1.0f, 8},
    {35, 3, 31, 1.0f, 6},
    {36, 3, 31, 1.0f, 6},
    {79, 3, 31, CHEM_O2_HPA_TO_MMHG, 6},
};

// The pressure (hPa) and relative humidity (per cent) words the sensor's calculation takes.
void SetPressureWord(float pressure) {
    // The pressure goes through CAL_RoundClamped with 65535, the largest value the u16 word holds,
    // as ceiling.
    mea::Set<std::uint16_t>(CalW(5), 0,
                            static_cast<std::uint16_t>(CAL_RoundClamped(pressure, 65535)));
}
void SetHumidityByte() {
    // CalF(25) is scaled by 100 before rounding into the byte, so a stored 0.5 becomes 50. The
    // ceiling 255 is the byte's largest value.
    SetB(CalB(24), 0, static_cast<std::uint8_t>(CAL_RoundClamped(GetF(CalF(25), 0) * 100.0f, 255)));
}

// Both points: the date and time stamp and the sensor's own input check.
void O2OptClose(std::uint8_t channel) {
    CAL_StampDateTimeTexts(CAL_TextId(1), CAL_TextId(2));
    // Only bit 0x1000 of sensor word 7 counts. When it is set the input status is 3, otherwise 0.
    const bool bad = (mea::GetW(mea::SensorW(7), channel) & 0x1000u) != 0;
    SetB(CAL_ITEM_INPUT_STATUS, 0, bad ? 3 : 0);
}

// The row is handed back so the first point can also write its code. With no row, the value is
// written as 0 with invalid status.
void O2OptReading(std::uint8_t channel, const UnitRow** row) {
    *row = Find(kO2OptUnits, std::size(kO2OptUnits), GetB(CAL_ITEM_UNIT, 0));
    WriteValue(*row != nullptr ? Read(channel, **row) : Reading{});
}

// ---- CO2 high range ----

constexpr UnitRow kCo2HiUnits[] = {
    {35, 2, 25, 1.0f, 3}, {36, 2, 25, 1.0f, 3}, {42, 0, 21, 1.0f, 0},
    {43, 1, 23, 1.0f, 2}, {74, 0, 21, 0.1f, 5}, {79, 2, 25, CHEM_O2_HPA_TO_MMHG, 3},
};

// ---- TDL gas ----

constexpr UnitRow kTdlUnits[] = {
    {75, 0, 21, 1.0f, 1},
    {76, 1, 23, 1.0f, 1},
    {77, 2, 25, 1.0f, 2},
    {78, 3, 27, 1.0f, 2},
};

}  // namespace

bool CalMea_Sensor_O2OPT::MeasureFirstPoint(std::uint8_t channel) {
    const UnitRow* row = nullptr;
    O2OptReading(channel, &row);
    if (row != nullptr) {
        // With no matching unit, CalB(22) keeps whatever code it held before.
        SetB(CalB(22), 0, row->code);
    }
    CAL_SyncReference(start_flag_);
    CAL_FollowProcessReference();
    SetF(CalF(16), 0, GetF(mea::SensorF(10), channel));
    SetF(CalF(17), 0, GetF(mea::SensorF(52), channel));
    // Only one-point and process modes set the pressure word. In process mode, CalB(17) picks
    // between the context pressure and a channel source. Any other mode leaves the word as it was.
    switch (GetB(CAL_ITEM_POINTS_MODE, 0)) {
        case CAL_MODE_ONE_POINT:
            SetPressureWord(GetF(CalF(24), 0));
            break;
        case CAL_MODE_PROCESS:
            if (GetB(CalB(17), 0) == 0) {
                SetPressureWord(GetF(CalF(24), 0));
            } else if (GetB(CalB(17), 0) == 1) {
                const std::uint8_t source = GetB(mea::ConfigB(27), channel);
                if (source == 0) {
                    SetPressureWord(GetF(CalF(24), 0));
                } else if (source == 1 || source == 3) {
                    SetPressureWord(GetF(mea::SensorF(53), channel));
                }
                // Other sources name no pressure: the word keeps its value.
            }
            break;
        default:
            break;
    }
    SetHumidityByte();
    SetF(CalF(12), 0, GetF(mea::SensorF(50), channel));
    SetF(CalF(14), 0, GetF(mea::SensorF(51), channel));
    // The first point keeps its readings in floats 12, 14 and 16, and the second point in 11, 13
    // and 15. Clearing the second-point slots here stops a previous run's values from surviving a
    // new first point.
    SetB(CalB(21), 0, 0);
    SetF(CalF(11), 0, 0.0f);
    SetF(CalF(13), 0, 0.0f);
    SetF(CalF(15), 0, 0.0f);
    O2OptClose(channel);
    return true;
}

bool CalMea_Sensor_O2OPT::MeasureSecondPoint(std::uint8_t channel) {
    const UnitRow* row = nullptr;
    O2OptReading(channel, &row);
    // Unlike the first point, the second point always takes the pressure from CalF(24), whatever
    // the points mode.
    SetPressureWord(GetF(CalF(24), 0));
    SetHumidityByte();
    SetB(CalB(21), 0, 0);
    SetF(CalF(11), 0, GetF(mea::SensorF(50), channel));
    SetF(CalF(13), 0, GetF(mea::SensorF(51), channel));
    SetF(CalF(15), 0, GetF(mea::SensorF(10), channel));
    // CalF(17) is refreshed, while CalF(16) keeps the first point's value.
    SetF(CalF(17), 0, GetF(mea::SensorF(52), channel));
    O2OptClose(channel);
    return true;
}

bool CalMea_Sensor_CO2HI::MeasureFirstPoint(std::uint8_t channel) {
    const UnitRow* row = Find(kCo2HiUnits, std::size(kCo2HiUnits), GetB(CAL_ITEM_UNIT, 0));
    Reading reading{};
    if (row != nullptr) {
        reading = Read(channel, *row);
        // Only unit 74 gets a range check, and only when the sensor reported status 0. For
        // example, an averaged 105 times 0.1 gives 10.5, which is over range. A non-finite value
        // is invalid before either bound is tried.
        if (row->unit == 74 && reading.status == 0) {
            const float x = reading.value;
            if (!CHEM_IsFinite(x)) {
                reading.status = MEA_STATUS_INVALID;
            } else if (!(0.0f <= x)) {
                reading.status = MEA_STATUS_UNDER_RANGE;
            } else if (!(x <= 9.990001f)) {
                reading.status = MEA_STATUS_OVER_RANGE;
            }
        }
        // The CO2 code goes to CalB(20), while the TDL strategy uses CalB(19) for its code.
        SetB(CalB(20), 0, row->code);
    }
    WriteValue(reading);
    // The input status is cleared unconditionally. The command sensor's status only reaches the
    // value status.
    SetB(CAL_ITEM_INPUT_STATUS, 0, 0);
    CAL_SyncReference(start_flag_);
    CAL_FollowProcessReference();
    CAL_StampDateTimeTexts(CAL_TextId(3), CAL_TextId(4));
    return true;
}

bool CalMea_Sensor_TDL::MeasureFirstPoint(std::uint8_t channel) {
    const UnitRow* row = Find(kTdlUnits, std::size(kTdlUnits), GetB(CAL_ITEM_UNIT, 0));
    // Returning early writes nothing, so the value, status and stamps keep their previous
    // contents.
    if (row == nullptr) {
        return true;  // the TDL strategy reads units 75-78 only
    }
    const Reading reading = Read(channel, *row);
    float deviation = 0.0f;  // not computed: written as 0
    // The deviation status takes the first nonzero of the reading status, then CalB(7). Only when
    // both are 0 is the percent deviation against the reference computed. Otherwise the deviation
    // stays 0 and carries that status.
    std::uint8_t deviation_status = reading.status;
    if (deviation_status == 0) {
        deviation_status = GetB(CalB(7), 0);
    }
    if (deviation_status == 0) {
        CHEM_PercentDeviation(0, 0, reading.value, GetF(CAL_ITEM_REFERENCE, 0), &deviation,
                              &deviation_status);
    }
    SetF(CalF(10), 0, deviation);
    SetB(CalB(20), 0, deviation_status);
    SetB(CalB(19), 0, row->code);
    WriteValue(reading);
    SetB(CAL_ITEM_INPUT_STATUS, 0, 0);
    CAL_SyncReference(start_flag_);
    CAL_FollowProcessReference();
    CAL_StampDateTimeTexts(CAL_TextId(5), CAL_TextId(6));
    return true;
}
