// Measuring strategies of the amperometric oxygen and the ozone sensors.
#include <algorithm>
#include <cmath>

#include "app_channel_machine.h"
#include "cal_context.h"
#include "cal_families.h"
#include "cal_readers.h"
#include "chem_o2.h"
#include "sensor_type.h"

namespace {

using mea::GetB;
using mea::GetF;
using mea::SetB;
using mea::SetF;

// Stability window length that WriteReading stores for every amperometric reading.
constexpr std::uint8_t kWindow = 60;
constexpr std::uint8_t kCurrentRing = 0;
constexpr std::uint8_t kTemperatureRing = 1;

struct Reading {
    float value = 0.0f;
    std::uint8_t status = MEA_STATUS_INVALID;
};

// Status of x against lo..hi; a value that is not a number fails every comparison and is invalid.
std::uint8_t Within(float x, float lo, float hi) {
    // Infinity and NaN are invalid before the bounds are tried. For example, 250 against 0..200 is
    // over range.
    if (!mea::IsFinite(x)) {
        return MEA_STATUS_INVALID;
    }
    if (lo <= x && x <= hi) {
        return MEA_STATUS_OK;
    }
    return x < lo ? MEA_STATUS_UNDER_RANGE : MEA_STATUS_OVER_RANGE;
}

// Temperature status of a sensor whose own status is 0: invalid when not a number, then below and
// above the range.
std::uint8_t TemperatureStatus(float t, float lo, float hi) {
    return Within(t, lo, hi);
}

// Writes what both amperometric readers share: the reading, the raw current and temperature, the
// references, the window and the stability sample.
void WriteReading(std::uint32_t start_flag, const Reading& reading, float current,
                  float temperature) {
    // The value is written before the references are synced. The window is set before the current
    // is put in as a stability sample.
    SetF(CAL_ITEM_VALUE, 0, reading.value);
    SetB(CAL_ITEM_VALUE_STATUS, 0, reading.status);
    SetF(cal::CalF(9), 0, current);
    SetF(cal::CalF(10), 0, temperature);
    CAL_SyncReference(start_flag);
    CAL_FollowProcessReference();
    CAL_SetStabilityWindow(kWindow);
    CAL_PutStabilitySample(current);
}

// Oxygen reading of usable inputs in the calibration unit.
Reading OxygenValue(std::uint8_t type, std::uint8_t unit, float current, float temperature,
                    float pressure, std::uint8_t channel) {
    // Slope and zero are per-channel sensor information floats 39 and 38. s rescales the slope by
    // 1000 over CHEM_O2_AIR_PRESSURE.
    const float slope = GetF(mea::InfoF(39), channel);
    const float zero = GetF(mea::InfoF(38), channel);
    const float s = slope * 1000.0f / CHEM_O2_AIR_PRESSURE;
    // The temperature used in the formulas is held to -10..80, so a reading of 95 is computed as
    // 80.
    const float tc = std::clamp(temperature, -10.0f, 80.0f);
    const float n = CHEM_O2CompensatedCurrent(type, current, tc) - 1000.0f * zero;
    const float pw = CHEM_O2VapourPressure(tc);
    Reading r{};
    switch (unit) {
        case 9:
            // No guard here: a zero s or pressure equal to pw gives an infinity or NaN, which
            // Within reports as invalid.
            r.value = n / ((pressure - pw) * s) * 100.0f;
            r.status = Within(r.value, 0.0f, 200.0f);
            break;
        case 10:
            // A zero slope gives over range directly for this unit, not invalid.
            if (s == 0.0f) {
                return {0.0f, MEA_STATUS_OVER_RANGE};
            }
            r.value = n / ((pressure - pw) * s * CHEM_O2_AIR_FRACTION) * 100.0f;
            r.status = Within(r.value, 0.0f, type == SENSOR_TYPE_O2_HI ? 500.0f : 200.0f);
            break;
        case 11:
            r.value = n * 100.0f / (s * pressure);
            r.status = Within(r.value, 0.0f, 100.0f);
            break;
        case 12:
            r.value = n * 100.0f / (s * pressure) * 10000.0f;
            r.status = Within(r.value, 0.0f, 1000000.0f);
            break;
        case 5:
        case 6:
        case 7:
        // Units 5 to 8 subtract the salinity term taken from CalF(16) and divide by a fixed 1013
        // instead of the calibration pressure.
        case 8: {
            // Dissolved oxygen always at the normal pressure, not the calibration pressure.
            const float saturation =
                CHEM_O2Solubility(tc) - CHEM_O2SalinityFactor(tc) * GetF(cal::CalF(16), 0);
            r.value = saturation * n / (s * CHEM_O2_AIR_FRACTION * (1013.0f - pw));
            r.status = Within(r.value, 0.0f, type == SENSOR_TYPE_O2_HI ? 50.0f : 20.0f);
            break;
        }
        case 80:
        case 81:
        case 82:
            // A slope below 1e-9 in size, or NaN, is invalid for units 80 to 82. Unit 82 also
            // converts hPa to mmHg and has the lower 1500 limit.
            if (!(std::fabs(s) >= 1e-9f)) {
                return {0.0f, MEA_STATUS_INVALID};
            }
            r.value = unit == 82 ? n / s * CHEM_O2_HPA_TO_MMHG : n / s;
            r.status = Within(r.value, 0.0f, unit == 82 ? 1500.0f : 2000.0f);
            break;
        default:
            break;  // no value in other units
    }
    return r;
}

// The relative-limit stability test over the window of the stability ring.
bool RelativeStable() {
    // A window of 0, or one larger than the ring, reports not stable.
    const std::uint8_t window = GetB(CAL_ITEM_STABILITY_WINDOW, 0);
    if (window == 0 || window > CAL_STABILITY_RING_SIZE) {
        return false;  // no window yet: the calling state's pass limit ends the point
    }
    // The write index is the pass count modulo the window. For example, pass count 130 with window
    // 60 gives 10.
    const StabilityWindow stability{
        .size = window,
        .write_index = static_cast<std::uint8_t>(mea::GetW(CAL_ITEM_PASS_COUNT, 0) % window),
        .divisor = 1,
        .samples = CalStabilityRing,
        .mode = FILTER_STABLE_RELATIVE,
        .limit = 0.0f,
    };
    return APP_FILTER_IsStable(&stability) != 0;
}

}  // namespace

bool CalMea_Sensor_O2::MeasureFirstPoint(std::uint8_t channel) {
    const std::uint8_t type = CAL_SensorType(channel);
    const float current = CAL_AveragedInput(channel, kCurrentRing);
    const float temperature = CAL_AveragedInput(channel, kTemperatureRing);
    std::uint8_t temperature_status = GetB(mea::SensorB(19), channel);
    // A status of 0 from sensor byte 19 is checked again against -10..80, so an out-of-range or
    // non-finite temperature still blocks the reading.
    if (temperature_status == 0) {
        temperature_status = TemperatureStatus(temperature, -10.0f, 80.0f);
    }
    const bool usable = GetB(mea::SensorB(45), channel) == 0 && temperature_status == 0;
    SetB(CAL_ITEM_INPUT_STATUS, 0, usable ? 0 : 3);

    // The calibration pressure in CalF(14) is replaced by sensor F50 only in process mode with
    // CalB(17) and config byte 18 both nonzero.
    if (GetB(CAL_ITEM_POINTS_MODE, 0) == CAL_MODE_PROCESS && GetB(cal::CalB(17), 0) != 0 &&
        GetB(mea::ConfigB(18), channel) != 0) {
        SetF(cal::CalF(14), 0, GetF(mea::SensorF(50), channel));
    }
    Reading reading{};
    // An unusable input still writes the current, temperature and stability sample, with value 0
    // and invalid status.
    if (usable) {
        reading = OxygenValue(type, GetB(CAL_ITEM_UNIT, 0), current, temperature,
                              GetF(cal::CalF(14), 0), channel);
    }
    WriteReading(start_flag_, reading, current, temperature);
    return true;
}

// The channel is ignored: the test works on the shared stability ring and context items.
bool CalMea_Sensor_O2::IsStable(std::uint8_t) {
    return RelativeStable();
}

bool CalMea_Sensor_O3::MeasureFirstPoint(std::uint8_t channel) {
    const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
    // Other units return without writing anything, so earlier values stay.
    if (unit < 5 || unit > 8) {
        return true;  // ozone is read in ppm, ppb, mg/L and ug/L only
    }
    const bool analog = !CAL_IsDigital(channel);
    const mea::OzoneMembrane membrane = mea::OzoneMembraneOf(channel, analog);
    const float current = CAL_AveragedInput(channel, kCurrentRing);
    const float temperature = CAL_AveragedInput(channel, kTemperatureRing);
    std::uint8_t temperature_status = GetB(mea::SensorB(19), channel);
    if (temperature_status == 0) {
        // A 25-degree-referenced membrane takes its temperature limits from sensor floats 40 and
        // 41; otherwise 5..50 applies.
        temperature_status = membrane.referenced_to_25
                                 ? TemperatureStatus(temperature, GetF(mea::SensorF(40), channel),
                                                     GetF(mea::SensorF(41), channel))
                                 : TemperatureStatus(temperature, 5.0f, 50.0f);
    }
    const bool usable = GetB(mea::SensorB(40), channel) == 0 && temperature_status == 0;
    SetB(CAL_ITEM_INPUT_STATUS, 0, usable ? 0 : 3);

    Reading reading{};
    if (usable) {
        const float zero = GetF(mea::InfoF(38), channel);
        float slope = GetF(mea::InfoF(39), channel);
        // A slope that is zero, positive or NaN is replaced by -1e-6 so the division below has a
        // negative divisor.
        if (!(slope < 0.0f)) {
            slope = -1e-6f;
        }
        const float g = membrane.referenced_to_25
                            ? (current - zero) * membrane.Permeability(25.0f) /
                                  membrane.Permeability(temperature) / slope
                            : (current / membrane.Permeability(temperature - 25.0f) - zero) / slope;
        // Analog inputs are limited at 5. Digital ones use the channel's sensor float 29.
        const float upper = analog ? 5.0f : GetF(mea::SensorF(29), channel);
        reading.value = mea::OzoneFactor(temperature) * g / 4.146306f * 0.001f;
        reading.status = Within(reading.value, 0.0f, upper);
        // A value below 0 is shown as 0 with OK status.
        if (reading.status == MEA_STATUS_UNDER_RANGE) {
            reading = {0.0f, MEA_STATUS_OK};  // no ozone shows as 0, not as below range
        }
    }
    WriteReading(start_flag_, reading, current, temperature);
    return true;
}

bool CalMea_Sensor_O3::IsStable(std::uint8_t) {
    return RelativeStable();
}
