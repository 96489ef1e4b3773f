// Measuring strategies of the conductivity sensor (and its temperature element) and of the
// temperature calibration of an analog input.
#include "app_filter.h"
#include "cal_context.h"
#include "cal_families.h"
#include "cal_readers.h"
#include "chem_cond.h"

namespace {

using cal::CalB;
using cal::CalF;
using mea::GetB;
using mea::GetF;
using mea::SetB;
using mea::SetF;

// Ring indices for CAL_AveragedInput. The element ring is read only for temperature units, and the
// raw ring only for conductivity units.
constexpr std::uint8_t kPrimaryRing = 0;
constexpr std::uint8_t kTemperatureRing = 1;
constexpr std::uint8_t kRawRing = 2;
constexpr std::uint8_t kElementRing = 3;

bool IsTemperatureUnit(std::uint8_t unit) {
    return unit == CAL_UNIT_DEGC || unit == CAL_UNIT_DEGF;
}
// For example, 25 degC gives 45 + 32 = 77 when the unit is degF. Any other unit keeps the Celsius
// value.
float InUnit(std::uint8_t unit, float celsius) {
    return unit == CAL_UNIT_DEGF ? celsius * 1.8f + 32.0f : celsius;
}

// Copies a calibration-context float from item number `from` to item number `to`. The ids are
// built directly, without the compile-time room check of cal::CalF.
void CopyF(std::uint16_t from, std::uint16_t to) {
    mea::Set<float>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, to), 0,
                    mea::Get<float>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, from), 0));
}
void CopyB(std::uint16_t from, std::uint16_t to) {
    mea::Set<std::uint8_t>(
        APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, to), 0,
        mea::Get<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, from), 0));
}

// A point with its own reference item: the start call takes it into both reference items, later
// calls take the edited reference into it and into the shown one.
void PointReference(std::uint32_t start_flag, std::uint16_t point_reference) {
    if (start_flag != 0) {
        CopyF(point_reference, 6);
        CopyF(point_reference, 5);
    } else {
        // Item 6 holds the entered reference. Both copies read it and neither writes it, so their
        // order does not matter.
        CopyF(6, 5);
        CopyF(6, point_reference);
    }
}

// The conductivity reading shared by both points.
void ConductivityReading(std::uint8_t channel) {
    const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
    const float temperature = CAL_AveragedInput(channel, kTemperatureRing);
    // Temperature status comes from sensor byte 18. It can be overwritten to invalid below when
    // the element reports a fault.
    std::uint8_t temperature_status = GetB(mea::SensorB(18), channel);

    // Temperature units calibrate the temperature element, so this branch writes only the
    // temperature items and returns before any conductivity work. Its input status is 0 or
    // MEA_STATUS_INVALID rather than 3.
    if (IsTemperatureUnit(unit)) {
        const float raw = CAL_AveragedInput(channel, kElementRing);
        std::uint8_t raw_status = GetB(mea::SensorB(27), channel);
        if (raw_status != 0) {
            raw_status = MEA_STATUS_INVALID;
            temperature_status = MEA_STATUS_INVALID;
        }
        // CalF(24) holds the Celsius temperature in this branch but conductivity in the other. The
        // point copies take CalF(24) in either case.
        SetF(CalF(24), 0, temperature);
        SetF(CalF(21), 0, raw);
        SetB(CalB(23), 0, raw_status);
        SetB(CAL_ITEM_INPUT_STATUS, 0, raw_status);
        SetF(CAL_ITEM_VALUE, 0, InUnit(unit, temperature));
        SetF(CalF(18), 0, temperature);
        SetB(CalB(20), 0, temperature_status);
        SetB(CAL_ITEM_VALUE_STATUS, 0, temperature_status);
        return;
    }

    const float primary = CAL_AveragedInput(channel, kPrimaryRing);
    const std::uint8_t primary_status = GetB(mea::SensorB(36), channel);
    const std::uint8_t mode = GetB(CalB(17), 0);
    const float coefficient = GetF(CalF(7), 0);
    // Any nonzero mode counts as compensated, so a bad temperature matters only then.
    const bool compensated = mode != 0;
    const bool usable =
        GetB(mea::SensorB(24), channel) == 0 && (temperature_status == 0 || !compensated);
    SetB(CAL_ITEM_INPUT_STATUS, 0, usable ? 0 : 3);

    CondCompRecord record{};
    // A failed primary reading skips compensation. The record then carries result 0 with the
    // primary's status.
    if (primary_status != 0) {
        record.result = 0.0f;
        record.result_status = primary_status;
    } else {
        record.direction = 1;
        record.value = primary;
        record.temperature = temperature;
        record.temperature_status = temperature_status;
        record.coefficient = coefficient;
        record.mode = mode;
        CHEM_CondTempComp(&record);
    }
    const float resistivity = record.result;
    float micro_siemens = 0.0f;  // 1e6 / resistivity: uS/cm
    // An over-range compensation gives 0 uS/cm, and a result that is not positive or not a number
    // gives CHEM_NO_RESISTIVITY. For example, a resistivity of 2000 gives 1e6 / 2000 = 500.
    if (record.result_status == MEA_STATUS_OVER_RANGE) {
        micro_siemens = 0.0f;
    } else if (!(resistivity > 0.0f)) {
        micro_siemens = CHEM_NO_RESISTIVITY;
    } else {
        micro_siemens = 1e6f / resistivity;
    }
    SetF(CalF(24), 0, micro_siemens);

    float value = 0.0f;
    std::uint8_t status = MEA_STATUS_INVALID;
    const bool temperature_bad = temperature_status != 0 && compensated;
    // Unit 27 shows 1/resistivity and unit 28 shows the resistivity with the compensation status.
    // Any other unit keeps value 0 with invalid status. For unit 27, an over-range primary shows 0
    // as OK.
    if (unit == 27) {
        if (temperature_bad) {
            status = MEA_STATUS_INVALID;
        } else if (primary_status != 0) {
            status = primary_status == MEA_STATUS_OVER_RANGE ? MEA_STATUS_OK : MEA_STATUS_INVALID;
        } else if (resistivity == 0.0f) {
            status = MEA_STATUS_OVER_RANGE;
        } else {
            value = 1.0f / resistivity;
            status = mea::IsFinite(value) ? MEA_STATUS_OK : MEA_STATUS_INVALID;
        }
    } else if (unit == 28) {
        if (!temperature_bad) {
            value = resistivity;
            status = record.result_status;
        }
    }
    // A linear compensation whose factor falls to nothing has no result.
    if (mode == CHEM_COMP_LINEAR25 || mode == CHEM_COMP_LINEAR20) {
        const float reference = mode == CHEM_COMP_LINEAR25 ? 25.0f : 20.0f;
        // For example, with 25 degC reference, coefficient 2 and temperature -25: (-50) * 2 / 100
        // + 1 = 0. That is below 1e-29, so unit 28 shows 0 OK and unit 27 shows over range. A NaN
        // factor fails the same test.
        const float factor = (temperature - reference) * coefficient / 100.0f + 1.0f;
        if (!(1e-29f <= factor)) {
            if (unit == 28) {
                value = 0.0f;
                status = MEA_STATUS_OK;
            } else if (unit == 27) {
                status = MEA_STATUS_OVER_RANGE;
            }
        }
    }
    // An unusable input overrides every status chosen above.
    if (!usable) {
        status = MEA_STATUS_INVALID;
    }
    SetF(CAL_ITEM_VALUE, 0, value);
    SetB(CAL_ITEM_VALUE_STATUS, 0, status);
    SetF(CalF(12), 0, primary);
    SetF(CalF(18), 0, temperature);
    SetB(CalB(20), 0, temperature_status);
    SetF(CalF(15), 0, CAL_AveragedInput(channel, kRawRing));
}

// Item numbers of one conductivity point's copies.
struct CondPoint {
    std::uint16_t conductivity;   // of C:float:24
    std::uint16_t temperature;    // of C:float:18
    std::uint8_t temperature_st;  // of C:byte:20
    std::uint16_t primary;        // of C:float:12
    std::uint16_t raw;            // of C:float:15
    std::uint16_t value;          // of C:float:4
    std::uint8_t value_st;        // of C:byte:8
    std::uint16_t element;        // of C:float:21
    std::uint8_t element_st;      // of C:byte:23
    // Item number of this point's own reference float, used by PointReference: 8 for point 0, 9
    // for point 1.
    std::uint16_t reference;
};
// Row 0 is the first point and row 1 the second. For example, point 0 copies CalF(24) into
// CalF(25) and CalB(20) into CalB(21).
constexpr CondPoint kCondPoints[2] = {
    {25, 19, 21, 13, 16, 10, 12, 22, 24, 8},
    {26, 20, 22, 14, 17, 11, 13, 23, 25, 9},
};

void CondPointCopies(std::uint32_t start_flag, const CondPoint& point) {
    CopyF(24, point.conductivity);
    CopyF(18, point.temperature);
    CopyB(20, point.temperature_st);
    // Temperature units copy only the element items. Otherwise the primary, raw and value items
    // are copied, and the other set keeps its previous contents.
    if (IsTemperatureUnit(GetB(CAL_ITEM_UNIT, 0))) {
        CopyF(21, point.element);
        CopyB(23, point.element_st);
    } else {
        CopyF(12, point.primary);
        CopyF(15, point.raw);
        CopyF(4, point.value);
        CopyB(8, point.value_st);
    }
    PointReference(start_flag, point.reference);
}

// Item numbers of one temperature point's copies.
struct TempPoint {
    std::uint16_t celsius;  // of C:float:15
    std::uint16_t value;    // of C:float:4
    std::uint8_t value_st;  // of C:byte:8
    std::uint16_t raw;      // of C:float:12
    std::uint8_t raw_st;    // of C:byte:20
    // Item number of this point's reference float: 7 for point 0, 8 for point 1.
    std::uint16_t reference;
};
constexpr TempPoint kTempPoints[2] = {
    {16, 10, 18, 13, 21, 7},
    {17, 11, 19, 14, 22, 8},
};

// Slot 0 of filter set C: the element's raw reading; slot 1: the temperature.
void TemperatureReading(std::uint8_t channel) {
    // Each feed fills its own slot of filter set C from the channel's sensor items. The output
    // statuses land in sensor bytes 6 and 7, which are read back below.
    const FilterFeed feeds[2] = {
        {.value_item = mea::SensorF(1),
         .status_item = mea::SensorB(1),
         .spare_item = mea::SensorF(1),
         .out_status_item = mea::SensorB(6),
         .noise_floor = 100.0f,
         .slot = 0,
         .channel = channel},
        {.value_item = mea::SensorF(10),
         .status_item = mea::SensorB(18),
         .spare_item = mea::SensorF(10),
         .out_status_item = mea::SensorB(7),
         .noise_floor = 20.0f,
         .slot = 1,
         .channel = channel},
    };
    for (const FilterFeed& feed : feeds) {
        APP_FILTER_FeedSlot(&feed);
    }
    // The averages are read only after both slots are fed, so they include this call's samples.
    const float raw = APP_FILTER_GetAverage(APP_FILTER_GetRingC(0), 0, 0);
    const float temperature = APP_FILTER_GetAverage(APP_FILTER_GetRingC(1), 0, 0);
    std::uint8_t raw_status = GetB(mea::SensorB(6), channel);
    std::uint8_t temperature_status = GetB(mea::SensorB(7), channel);
    // A faulty raw input marks both readings invalid and leaves CalF(15) holding the last good
    // temperature.
    if (raw_status != 0) {
        SetB(CAL_ITEM_INPUT_STATUS, 0, 3);
        raw_status = MEA_STATUS_INVALID;
        temperature_status = MEA_STATUS_INVALID;
    } else {
        SetB(CAL_ITEM_INPUT_STATUS, 0, 0);
        SetF(CalF(15), 0, temperature);
    }
    SetF(CalF(12), 0, raw);
    SetB(CalB(20), 0, raw_status);
    // The value is shown in the calibration unit, but CalF(15) keeps Celsius.
    SetF(CAL_ITEM_VALUE, 0, InUnit(GetB(CAL_ITEM_UNIT, 0), temperature));
    SetB(CAL_ITEM_VALUE_STATUS, 0, temperature_status);
}

void TempPointCopies(std::uint32_t start_flag, const TempPoint& point) {
    CopyF(15, point.celsius);
    CopyF(4, point.value);
    CopyB(8, point.value_st);
    CopyF(12, point.raw);
    CopyB(20, point.raw_st);
    PointReference(start_flag, point.reference);
}

}  // namespace

// Only the first point follows the process reference. The second point leaves it as the first
// point set it.
bool CalMea_Sensor_COND::MeasureFirstPoint(std::uint8_t channel) {
    ConductivityReading(channel);
    CondPointCopies(start_flag_, kCondPoints[0]);
    CAL_FollowProcessReference();
    return true;
}

bool CalMea_Sensor_COND::MeasureSecondPoint(std::uint8_t channel) {
    ConductivityReading(channel);
    CondPointCopies(start_flag_, kCondPoints[1]);
    return true;
}

void CalMea_Sensor_COND::TakeEnteredReference(std::uint8_t point) {
    // Point 0 selects the first row, and any other number selects the second. Flag 0 takes the
    // edited reference from item 6 into the shown item and the point's item.
    PointReference(0, kCondPoints[point == 0 ? 0 : 1].reference);
}

bool CalMea_AnalogSensor_Temp::MeasureFirstPoint(std::uint8_t channel) {
    TemperatureReading(channel);
    TempPointCopies(start_flag_, kTempPoints[0]);
    return true;
}

bool CalMea_AnalogSensor_Temp::MeasureSecondPoint(std::uint8_t channel) {
    TemperatureReading(channel);
    TempPointCopies(start_flag_, kTempPoints[1]);
    return true;
}

// Same mapping as the conductivity sensor, using reference items 7 and 8.
void CalMea_AnalogSensor_Temp::TakeEnteredReference(std::uint8_t point) {
    PointReference(0, kTempPoints[point == 0 ? 0 : 1].reference);
}
