// Measuring strategy of the pH family: pH, redox, temperature and CO2 readings, the copy of a
// reading into its point, the buffer step with automatic buffer recognition, and stability.
#include <algorithm>
#include <cmath>

#include "app_channel_sensor.h"
#include "app_filter.h"
#include "cal_context.h"
#include "cal_items.h"
#include "cal_ph.h"
#include "cal_readers.h"
#include "chem_buffer.h"
#include "chem_co2.h"
#include "chem_ph.h"
#include "mea_private.h"
#include "sensor_type.h"

namespace {

using cal::CalB;
using cal::CalF;
using mea::GetB;
using mea::GetF;
using mea::SetB;
using mea::SetF;

// Averaged input rings of the pH family.
constexpr std::uint8_t kRingMv = 0;
constexpr std::uint8_t kRingTemperature = 1;
constexpr std::uint8_t kRingRedox = 2;

// Sensor, configuration and info items below are read at the channel's index. The calibration
// items after them are always read at index 0.
constexpr DataItemId kMvStatus = mea::SensorB(32);
constexpr DataItemId kTemperatureStatus = mea::SensorB(19);
constexpr DataItemId kTemperatureRawStatus = mea::SensorB(18);
constexpr DataItemId kSensorStatus = mea::SensorB(33);  // redox status; CO2 range of type 16
constexpr DataItemId kSensorPh = mea::SensorF(36);
constexpr DataItemId kSensorPhStatus = mea::SensorB(36);
constexpr DataItemId kCalOffset = mea::SensorF(55);
constexpr DataItemId kCalSlope = mea::SensorF(57);
constexpr DataItemId kIsoPh = mea::ConfigF(0);
constexpr DataItemId kSolutionCoefficient = mea::ConfigF(1);
constexpr DataItemId kSolutionReference = mea::ConfigF(2);
constexpr DataItemId kTemperatureSource = mea::ConfigB(0);  // 4: entered by hand
constexpr DataItemId kSensorPhOffset = mea::InfoF(155);
constexpr DataItemId kRedoxOffset = mea::InfoF(48);

constexpr DataItemId kCurrentMv = CalF(18);
constexpr DataItemId kCurrentTemperature = CalF(21);
constexpr DataItemId kRedoxValue = CalF(7);
constexpr DataItemId kRedoxStatus = CalB(10);
constexpr DataItemId kProcessRedox = CalF(8);
constexpr DataItemId kRedoxRaw = CalF(30);
constexpr DataItemId kEnteredTemperature = CalF(33);
constexpr DataItemId kBufferStatus = CalB(7);
constexpr DataItemId kBufferSet = CalB(20);
constexpr DataItemId kNotRecognised = CalB(21);
constexpr DataItemId kValue = CAL_ITEM_VALUE;
constexpr DataItemId kValueStatus = CAL_ITEM_VALUE_STATUS;

// Buffer set 0 means the user enters the buffer. Sets 1 to kLastSet are recognised from the buffer
// table. BufferStep does nothing for any set above kLastSet.
constexpr std::uint8_t kManualTemperature = 4;
constexpr std::uint8_t kSetNone = 0;
constexpr std::uint8_t kLastSet = 10;
// Once this many seconds have passed with the buffer still unrecognised, BufferStep returns false.
constexpr std::uint16_t kRecognitionSeconds = 300;
constexpr std::uint8_t kPhWindow = 20;
// The temperature window fills the whole 60-sample ring. The pH, redox and CO2 readings use 20
// samples.
constexpr std::uint8_t kTemperatureWindow = 60;
// Redox values beyond this in either direction are marked under or over range, but they are still
// stored.
constexpr float kRedoxLimit = 1500.0f;

// Fields in PointItems order: mv, temperature, pH, pH status, buffer at temperature, nominal
// buffer, buffer status.
constexpr CalMea_Sensor_PH::PointItems kPoint1{CalF(19), CalF(22), CalF(14), CalB(12),
                                               CalF(10), CalF(12), CalB(17)};
constexpr CalMea_Sensor_PH::PointItems kPoint2{CalF(20), CalF(23), CalF(15), CalB(13),
                                               CalF(11), CalF(13), CalB(18)};
constexpr CalMea_Sensor_PH::PointItems kPoint3{CalF(37), CalF(38), CalF(36), CalB(25),
                                               CalF(34), CalF(35), CalB(24)};

std::uint8_t Unit() {
    return GetB(CAL_ITEM_UNIT, 0);
}
// The CO2 units. Co2Reading gives 39, 40 and 41 their own formulas and limits; 37 and 38 take its
// default.
bool IsCo2Unit(std::uint8_t unit) {
    return unit >= 37 && unit <= 41;
}
std::uint8_t Type(std::uint8_t channel) {
    return CAL_SensorType(channel);
}

// Temperature status by the sensor type's limits (bounds accepted, anything else invalid).
std::uint8_t TemperatureStatus(std::uint8_t type, float temperature, std::uint8_t status) {
    // CO2 sensors accept 0 to 60. Other types accept -30.001 to 130.01, which keeps -30 and 130
    // inside. Example: 25 with status OK is OK, 130.5 is invalid, and NaN fails both comparisons
    // and is invalid.
    const float low = type == SENSOR_TYPE_CO2 ? 0.0f : -30.001f;
    const float high = type == SENSOR_TYPE_CO2 ? 60.0f : 130.01f;
    if (status != MEA_STATUS_OK || !(temperature >= low && temperature <= high)) {
        return MEA_STATUS_INVALID;
    }
    return MEA_STATUS_OK;
}

// The temperature of the reading and the recognition: the averaged input, or on a type-0 analog
// channel with a hand-entered temperature outside Process the calibration temperature.
float PhTemperature(std::uint8_t channel) {
    // Every condition must hold. A Process calibration always uses the measured temperature.
    if (Type(channel) == SENSOR_TYPE_PH_ORP && mea::IsAnalog(channel) &&
        GetB(kTemperatureSource, channel) == kManualTemperature &&
        GetB(CAL_ITEM_POINTS_MODE, 0) != CAL_MODE_PROCESS) {
        return GetF(kEnteredTemperature, 0);
    }
    return CAL_AveragedInput(channel, kRingTemperature);
}

}  // namespace

float CAL_PhStabilityLimit(std::uint8_t setting) {
    // Setting 1 and any value other than 2, 3 or 4 give the widest limit, 1.25.
    switch (setting) {
        case 2:
            return 0.8f;
        case 3:
            return 0.4f;
        case 4:
            return 0.3f;
        default:
            return 1.25f;
    }
}

// ---- Readings ---------------------------------------------------------------------------------

bool CalMea_Sensor_PH::PhReading(std::uint8_t channel) {
    const std::uint8_t type = Type(channel);
    // Value-initialised, so fields not set below are zero: the sensor pH, its offset and the
    // digital flag of an analog channel.
    PhChemRecord record{};  // a slope near 0 leaves the pH unwritten: 0 with status 3
    record.zero_ph = GetF(kIsoPh, channel);
    record.temp_coefficient = GetF(kSolutionCoefficient, channel);
    record.reference_temperature = GetF(kSolutionReference, channel);
    record.offset = GetF(kCalOffset, channel);
    record.slope = GetF(kCalSlope, channel);
    const float mv = CAL_AveragedInput(channel, kRingMv);
    const float temperature = PhTemperature(channel);
    record.potential = mv;
    record.potential_status = GetB(kMvStatus, channel);
    record.temperature = temperature;
    record.temperature_status =
        TemperatureStatus(type, temperature, GetB(kTemperatureStatus, channel));
    // The input status reflects only the mV and temperature statuses. The pH status comes
    // separately from CHEM_PHFromMV.
    const bool usable =
        record.potential_status == MEA_STATUS_OK && record.temperature_status == MEA_STATUS_OK;
    SetB(CAL_ITEM_INPUT_STATUS, 0, usable ? MEA_STATUS_OK : MEA_STATUS_INVALID);
    // A digital sensor also supplies its own pH, status and offset, and the record is marked
    // digital for CHEM_PHFromMV.
    if (mea::DigitalPhKind(channel) != mea::DigitalPh::None) {
        record.sensor_ph = GetF(kSensorPh, channel);
        record.sensor_ph_status = GetB(kSensorPhStatus, channel);
        record.sensor_ph_offset = GetF(kSensorPhOffset, channel);
        record.digital = 1;
    }
    CHEM_PHFromMV(&record);
    SetF(kValue, 0, record.ph);
    SetB(kValueStatus, 0, record.ph_status);
    // The current mV and temperature are kept so that PhPoint and MeasureProcessPoint can copy
    // them into a point.
    SetF(kCurrentMv, 0, mv);
    SetF(kCurrentTemperature, 0, temperature);
    // The window is set before the sample so both index the ring alike. Stability is judged on mV,
    // not on pH.
    CAL_SetStabilityWindow(kPhWindow);
    CAL_PutStabilitySample(mv);
    return true;
}

bool CalMea_Sensor_PH::RedoxReading(std::uint8_t channel) {
    CAL_SetStabilityWindow(kPhWindow);
    const std::uint8_t sensor_status = GetB(kSensorStatus, channel);
    // On a bad sensor status no value and no stability sample are written. kRedoxValue keeps the
    // previous pass's value.
    if (sensor_status != MEA_STATUS_OK) {
        SetB(kRedoxStatus, 0, sensor_status);
        SetB(CAL_ITEM_INPUT_STATUS, 0, MEA_STATUS_INVALID);
        return true;
    }
    const float raw = CAL_AveragedInput(channel, kRingRedox);
    SetF(kRedoxRaw, 0, raw);
    float value = raw;
    if (!mea::IsDigitalPhClass1(mea::DigitalPhKind(channel))) {
        value += GetF(kRedoxOffset, channel);  // the sensors of class 1 apply their own
    }
    // The NaN test comes first because NaN fails both range comparisons. Example: -1600 is under
    // range, and exactly 1500 is OK.
    std::uint8_t status = MEA_STATUS_OK;
    if (std::isnan(value)) {
        status = MEA_STATUS_INVALID;
    } else if (value < -kRedoxLimit) {
        status = MEA_STATUS_UNDER_RANGE;
    } else if (value > kRedoxLimit) {
        status = MEA_STATUS_OVER_RANGE;
    }
    // The input status is OK even for an out-of-range value. The range shows only in kRedoxStatus.
    SetB(CAL_ITEM_INPUT_STATUS, 0, MEA_STATUS_OK);
    CAL_PutStabilitySample(value);
    SetF(kRedoxValue, 0, value);
    SetB(kRedoxStatus, 0, status);
    return true;
}

bool CalMea_Sensor_PH::TemperatureReading(std::uint8_t channel) {
    const float temperature = CAL_AveragedInput(channel, kRingTemperature);
    // The sample is stored every pass, even after the point is ready, so the stability window
    // keeps filling.
    CAL_SetStabilityWindow(kTemperatureWindow);
    CAL_PutStabilitySample(temperature);
    if (GetB(CAL_ITEM_POINT_READY, 0) == 1) {
        return true;  // the captured value stays as it was when the point became ready
    }
    // A bad raw temperature status is reported through the same status item as the redox reading.
    const std::uint8_t status = GetB(kTemperatureRawStatus, channel);
    if (status != MEA_STATUS_OK) {
        SetB(kRedoxStatus, 0, status);
        SetB(CAL_ITEM_INPUT_STATUS, 0, MEA_STATUS_INVALID);
        return true;
    }
    SetB(CAL_ITEM_INPUT_STATUS, 0, MEA_STATUS_OK);
    // The editable reference shows the reading in the calibration unit. Example: 25 degC shown in
    // degF is 25 x 1.8 + 32 = 77.
    SetF(CAL_ITEM_REFERENCE_EDIT, 0,
         Unit() == CAL_UNIT_DEGF ? temperature * 1.8f + 32.0f : temperature);
    return true;
}

bool CalMea_Sensor_PH::Co2Reading(std::uint8_t channel) {
    CAL_SetStabilityWindow(kPhWindow);
    const float mv = CAL_AveragedInput(channel, kRingMv);
    const float temperature = CAL_AveragedInput(channel, kRingTemperature);
    std::uint8_t status = GetB(kMvStatus, channel);
    // The same 0 to 60 window that TemperatureStatus applies to CO2 sensors.
    if (GetB(kTemperatureStatus, channel) != MEA_STATUS_OK ||
        !(temperature >= 0.0f && temperature <= 60.0f)) {
        status = MEA_STATUS_INVALID;
    }
    // The input status is written before the range check below. A digital sensor's over or under
    // range therefore shows only in the value status.
    SetB(CAL_ITEM_INPUT_STATUS, 0, status);
    // Only digital channels report a range in the sensor status item, and only a range status
    // replaces an OK.
    if (status == MEA_STATUS_OK && !mea::IsAnalog(channel)) {
        const std::uint8_t range = GetB(kSensorStatus, channel);
        if (range == MEA_STATUS_OVER_RANGE || range == MEA_STATUS_UNDER_RANGE) {
            status = range;
        }
    }
    float value = 0.0f;
    if (status == MEA_STATUS_OK) {
        Co2Record record{};
        record.zero_ph = GetF(mea::SensorF(56), channel);
        record.slope = GetF(mea::SensorF(57), channel);
        record.potential = mv;
        record.pressure = GetF(mea::ConfigF(9), channel);
        record.temperature = temperature;
        record.bicarbonate = GetF(mea::SensorF(66), channel);
        record.salinity = GetF(mea::SensorF(65), channel);
        std::uint32_t chem_status = MEA_STATUS_OK;
        // Upper limit for the default units 37 and 38. The other cases set their own.
        float high = 2000.0f;
        switch (Unit()) {
            case 39:
                value = CHEM_CO2PartialPressure(&record, &chem_status) * 750.06168f;
                high = 1500.0f;
                break;
            case 40:
                value = CHEM_CO2Saturation(&record, &chem_status);
                high = 200.0f;
                break;
            case 41:
                value = CHEM_CO2FromPH(&record, &chem_status) * 44000.0f;
                high = 5000.0f;
                break;
            default:
                value = CHEM_CO2PartialPressure(&record, &chem_status) * 1000.0f;
                break;
        }
        // The chemistry status replaces the input status, so a failed calculation is reported even
        // when the inputs were OK.
        status = static_cast<std::uint8_t>(chem_status);
        if (status == MEA_STATUS_OK) {
            // Clamped only when the calculation succeeded. Example: unit 40 giving 230 stores 200
            // as over range, and -3 stores 0 as under range.
            if (value < 0.0f) {
                value = 0.0f;
                status = MEA_STATUS_UNDER_RANGE;
            } else if (value > high) {
                value = high;
                status = MEA_STATUS_OVER_RANGE;
            }
        }
    }
    // A value that is not OK is stored as 0. The mV and temperature are stored on every pass.
    SetF(kValue, 0, value);
    SetB(kValueStatus, 0, status);
    SetF(kCurrentMv, 0, mv);
    SetF(kCurrentTemperature, 0, temperature);
    CAL_PutStabilitySample(mv);
    return true;
}

// ---- Points -----------------------------------------------------------------------------------

bool CalMea_Sensor_PH::PhPoint(std::uint8_t channel, const PointItems& point) {
    // The copy must come after the reading and before BufferStep. Both steps run every pass, and
    // the point fails if either fails.
    const bool read = PhReading(channel);
    SetF(point.mv, 0, GetF(kCurrentMv, 0));
    SetF(point.temperature, 0, GetF(kCurrentTemperature, 0));
    SetF(point.ph, 0, GetF(kValue, 0));
    SetB(point.ph_status, 0, GetB(kValueStatus, 0));
    const bool buffered = BufferStep(channel, point);
    return read && buffered;
}

bool CalMea_Sensor_PH::BufferStep(std::uint8_t channel, const PointItems& point) {
    const std::uint8_t set = GetB(kBufferSet, 0);
    // Sets above kLastSet keep neither a reference nor a buffer for the point.
    if (set > kLastSet) {
        return true;
    }
    if (set == kSetNone) {
        // On the start pass, the point's stored buffer value is shown and offered for editing. On
        // later passes, the user's entry becomes both the reference and the point's buffer value.
        if (start_flag_ != 0) {
            const float stored = GetF(point.buffer_at_t, 0);
            SetF(CAL_ITEM_REFERENCE_EDIT, 0, stored);
            SetF(CAL_ITEM_REFERENCE, 0, stored);
        } else {
            const float entered = GetF(CAL_ITEM_REFERENCE_EDIT, 0);
            SetF(CAL_ITEM_REFERENCE, 0, entered);
            SetF(point.buffer_at_t, 0, entered);
        }
        return true;
    }
    // Recognition runs on every pass against fresh averaged inputs. RecognizeBuffer returns true
    // on every path, so only the timeout below fails the step.
    const bool recognised = RecognizeBuffer(channel);
    // Within the first 300 seconds a missing recognition does not fail the point. The copies below
    // then take the reference items that RecognizeBuffer left unchanged.
    if (GetB(kNotRecognised, 0) == 1 && CalElapsedSeconds > kRecognitionSeconds) {
        return false;
    }
    SetF(point.buffer_at_t, 0, GetF(CAL_ITEM_REFERENCE, 0));
    SetB(point.buffer_status, 0, GetB(kBufferStatus, 0));
    // The nominal buffer value comes from the edit item, where RecognizeBuffer put it.
    SetF(point.buffer_nominal, 0, GetF(CAL_ITEM_REFERENCE_EDIT, 0));
    return recognised;
}

void CalMea_Sensor_PH::TakeEnteredReference(std::uint8_t point) {
    // Only user-entered buffers are taken. For point 0 the unit must also be pH, so redox and
    // temperature first points keep their own reference.
    if (GetB(kBufferSet, 0) != kSetNone || (point == 0 && Unit() != CAL_UNIT_PH)) {
        return;
    }
    // Point 0 maps to kPoint1 and point 1 to kPoint2. Any other value maps to kPoint3.
    const PointItems& items = point == 0 ? kPoint1 : point == 1 ? kPoint2 : kPoint3;
    const float entered = GetF(CAL_ITEM_REFERENCE_EDIT, 0);
    SetF(CAL_ITEM_REFERENCE, 0, entered);
    SetF(items.buffer_at_t, 0, entered);
}

// A failure marks itself in kNotRecognised and leaves the reference items as they were.
bool CalMea_Sensor_PH::RecognizeBuffer(std::uint8_t channel) {
    auto fail = [] {
        SetB(kNotRecognised, 0, 1);
        return true;
    };
    // Both raw statuses must be OK before the table is searched.
    if (GetB(kMvStatus, channel) != MEA_STATUS_OK ||
        GetB(kTemperatureStatus, channel) != MEA_STATUS_OK) {
        return fail();
    }
    const std::uint8_t type = Type(channel);
    PhBufferQuery query{};
    query.mv = CAL_AveragedInput(channel, kRingMv);
    query.temperature = PhTemperature(channel);
    // A CO2 sensor is refused outside 0 to 60, as in its reading.
    if (type == SENSOR_TYPE_CO2 && !(query.temperature >= 0.0f && query.temperature <= 60.0f)) {
        return fail();
    }
    query.iso_ph = GetF(kIsoPh, channel);
    query.buffer_set = GetB(kBufferSet, 0);
    if (mea::DigitalPhKind(channel) != mea::DigitalPh::None) {
        if (GetB(kSensorPhStatus, channel) != MEA_STATUS_OK) {
            return fail();
        }
        query.sensor_ph = GetF(kSensorPh, channel);
        query.sensor_ph_offset = GetF(kSensorPhOffset, channel);
        query.use_sensor_ph = 1;
    }
    if (!CHEM_RecognizeBuffer(PhBufferSetTable, &query)) {
        return fail();
    }
    // For a CO2 sensor, columns 0 to 2 count as not recognised.
    if (type == SENSOR_TYPE_CO2 && query.column <= 2) {
        return fail();  // this sensor takes only the third and later buffers of a set
    }
    float value = 0.0f;
    if (!CHEM_BufferValueAt(query.buffer_set, query.column, query.temperature, &value)) {
        return fail();
    }
    // The shown reference is the buffer's value at the measured temperature. The edit item holds
    // its nominal value.
    SetF(CAL_ITEM_REFERENCE, 0, value);
    SetF(CAL_ITEM_REFERENCE_EDIT, 0, query.nominal);
    SetB(kBufferStatus, 0, MEA_STATUS_OK);
    SetB(kNotRecognised, 0, 0);
    return true;
}

bool CalMea_Sensor_PH::MeasureFirstPoint(std::uint8_t channel) {
    switch (Unit()) {
        case CAL_UNIT_PH:
            return PhPoint(channel, kPoint1);
        // Units 2 and CAL_UNIT_MV both take the redox reading, which records no point items.
        case 2:
        case CAL_UNIT_MV:
            return RedoxReading(channel);
        case CAL_UNIT_DEGC:
        case CAL_UNIT_DEGF:
            return TemperatureReading(channel);
        default:
            return true;
    }
}

bool CalMea_Sensor_PH::MeasureSecondPoint(std::uint8_t channel) {
    return PhPoint(channel, kPoint2);
}

bool CalMea_Sensor_PH::MeasureThirdPoint(std::uint8_t channel) {
    return PhPoint(channel, kPoint3);
}

bool CalMea_Sensor_PH::MeasureProcessPoint(std::uint8_t channel) {
    const std::uint8_t unit = Unit();
    // Only unit 2 takes the redox path here. Its value is kept as the process redox.
    if (unit == 2) {
        const bool read = RedoxReading(channel);
        SetF(kProcessRedox, 0, GetF(kRedoxValue, 0));
        return read;
    }
    const bool read = IsCo2Unit(unit) ? Co2Reading(channel) : PhReading(channel);
    const float value = GetF(kValue, 0);
    const std::uint8_t status = GetB(kValueStatus, 0);
    SetF(kPoint1.mv, 0, GetF(kCurrentMv, 0));
    SetF(kPoint1.temperature, 0, GetF(kCurrentTemperature, 0));
    SetF(kPoint1.ph, 0, value);
    SetB(kPoint1.ph_status, 0, status);
    // The reading becomes both the reference and point 1's buffer value.
    SetF(CAL_ITEM_REFERENCE, 0, value);
    SetF(kPoint1.buffer_at_t, 0, value);
    // The edited reference shows 0 for a reading that is not OK, as CAL_FollowProcessReference
    // does.
    SetF(CAL_ITEM_REFERENCE_EDIT, 0, status == MEA_STATUS_OK ? value : 0.0f);
    return read;
}

// ---- Stability --------------------------------------------------------------------------------

bool CalMea_Sensor_PH::IsStable(std::uint8_t) {
    const std::uint8_t window = GetB(CAL_ITEM_STABILITY_WINDOW, 0);
    // The same bounds CAL_PutStabilitySample checks, so a window that stored no samples is never
    // judged stable.
    if (window == 0 || window > CAL_STABILITY_RING_SIZE) {
        return false;
    }
    const StabilityWindow test{
        .size = window,
        .write_index = static_cast<std::uint8_t>(mea::GetW(CAL_ITEM_PASS_COUNT, 0) % window),
        .divisor = 1,
        .samples = CalStabilityRing,
        .mode = FILTER_STABLE_FIXED,
        .limit = CAL_PhStabilityLimit(GetB(CAL_ITEM_STABILITY, 0)),
    };
    return APP_FILTER_IsStable(&test) == 1;
}
