// Calculation strategies of the conductivity sensor (cell factor and zero, or gain and offset of
// its temperature element) and of the temperature calibration of an analog input.
#include <cmath>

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

constexpr std::uint8_t kConductivityUnit = 27;  // S/cm
constexpr std::uint8_t kResistivityUnit = 28;   // Ohm-cm

bool Finite(float x) {
    return mea::IsFinite(x);
}
// Inclusive on both bounds. A NaN never lies within.
bool Within(float x, float lo, float hi) {
    return lo <= x && x <= hi;
}
// |a - b| at least limit; a difference that is not a number fails.
bool DifferByAtLeast(float a, float b, float limit) {
    return std::fabs(a - b) >= limit;
}

bool IsTemperatureUnit(std::uint8_t unit) {
    return unit == CAL_UNIT_DEGC || unit == CAL_UNIT_DEGF;
}
// Fahrenheit becomes Celsius and any other unit passes unchanged. Example: 212 °F gives (212 − 32)
// / 1.8 = 100.
float Celsius(std::uint8_t unit, float t) {
    return unit == CAL_UNIT_DEGF ? (t - 32.0f) / 1.8f : t;
}

// A reference of the conductivity calibration as resistivity (ohm cm) and as conductivity
// (uS/cm); false for a unit that is neither.
struct CondReference {
    float resistivity;
    float conductivity;
};
// A conductivity r in S/cm gives 1/r ohm cm and r·1e6 uS/cm, so 0.001 S/cm gives 1000 ohm cm and
// 1000 uS/cm. A resistivity r = 1000 ohm cm gives 1000 uS/cm. A non-positive r yields 0 for the
// derived quantity.
bool ReferenceOf(std::uint8_t unit, float r, CondReference* out) {
    if (unit == kConductivityUnit) {
        *out = {r > 0.0f ? 1.0f / r : 0.0f, r * 1e6f};
        return true;
    }
    if (unit == kResistivityUnit) {
        *out = {r, r > 0.0f ? 1.0f / r * 1e6f : 0.0f};
        return true;
    }
    return false;
}

// The reference resistivity taken to the point's temperature (the compensation run backwards);
// false when the compensation gives a status.
bool AtPointTemperature(float resistivity, std::uint16_t temperature_item,
                        std::uint16_t status_item, float* out) {
    // The temperature and its status are read from calibration-context items selected by number.
    // The coefficient and compensation mode come from the calibration slots 7 and 17.
    CondCompRecord record{};
    record.direction = 0;
    record.value = resistivity;
    record.temperature =
        mea::Get<float>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, temperature_item), 0);
    record.temperature_status =
        mea::Get<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, status_item), 0);
    record.coefficient = GetF(CalF(7), 0);
    record.mode = GetB(CalB(17), 0);
    CHEM_CondTempComp(&record);
    *out = record.result;
    return record.result_status == 0;
}

// Nominal resistance of an analog input's element: a 100-ohm element (kind 1) a tenth.
float ElementNominal(std::uint8_t kind, float t) {
    const float rn = CAL_NominalResistance(t);
    return kind == 1 ? rn / 10.0f : rn;
}

}  // namespace

// Quadratic resistance of a 1000-ohm element at t °C. Example: t = 0 gives 1000, and t = 100 gives
// (1 + 0.39078 − 0.0057804)·1000 ≈ 1385.0.
float CAL_NominalResistance(float t) {
    return (1.0f + 0.0039078f * t - 5.7804e-7f * t * t) * 1000.0f;
}

// Rounds half up and clamps to [0, limit]. Example: 2.5 gives 3, −0.7 gives 0, NaN gives 0, and a
// rounded value of at least limit gives limit.
std::uint32_t CAL_RoundClamped(float value, std::uint32_t limit) {
    const float x = value + 0.5f;
    if (!(x >= 0.0f)) {
        return 0;  // below 0, or not a number
    }
    if (x >= static_cast<float>(limit)) {
        return limit;
    }
    return static_cast<std::uint32_t>(x);
}

// ---- Conductivity -----------------------------------------------------------------------------

bool DoCal_Sensor_COND::CalculateOnePoint(std::uint8_t channel) {
    // process_flag_ records the mode for the strategy. OnePoint itself does not read it.
    process_flag_ = 0;
    return OnePoint(channel);
}

bool DoCal_Sensor_COND::CalculateProcess(std::uint8_t channel) {
    process_flag_ = 1;
    const float entered = GetF(CAL_ITEM_REFERENCE_EDIT, 0);
    // The entered reference becomes both the context reference and slot 8, which OnePoint reads as
    // the point's reference.
    SetF(CAL_ITEM_REFERENCE, 0, entered);
    SetF(CalF(8), 0, entered);
    return OnePoint(channel);
}

bool DoCal_Sensor_COND::OnePoint(std::uint8_t channel) {
    const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
    const float r = GetF(CalF(8), 0);
    if (IsTemperatureUnit(unit)) {
        const float t = Celsius(unit, r);
        const float raw = GetF(CalF(22), 0);
        // A raw reading below 1e-29, or NaN, gives no usable ratio and fails.
        if (!(raw >= 1e-29f)) {
            return false;
        }
        const float rn = CAL_NominalResistance(t);
        // Slot 14 equal to 1 selects offset only (gain 1, shift = nominal − raw); otherwise the
        // correction is gain only. Example: 100 °C with raw 1380 gives gain ≈ 1385.0 / 1380 ≈
        // 1.0036.
        const bool offset = GetB(CalB(14), 0) == 1;
        const float gain = offset ? 1.0f : rn / raw;
        const float shift = offset ? rn - raw : 0.0f;
        // The point temperature is stored before the finiteness test, so it remains even when the
        // calculation fails.
        SetF(CalF(27), 0, t);
        if (!Finite(gain) || !Finite(shift)) {
            return false;
        }
        SetF(CalF(0), 0, gain);
        SetF(CalF(2), 0, shift);
        return true;
    }
    CondReference reference{};
    if (!ReferenceOf(unit, r, &reference)) {
        return true;  // no conductivity unit: nothing to calculate
    }
    SetF(CalF(27), 0, reference.conductivity);
    float rho = 0.0f;
    // Items 19 and 21 are the first point's temperature and status; the second point uses 20 and
    // 22.
    if (!AtPointTemperature(reference.resistivity, 19, 21, &rho)) {
        return false;
    }
    const float zero = GetF(mea::InfoF(38), channel);
    // The measured value in slot 16 is divided by the compensated reference less the channel's
    // stored zero, and that zero is kept unchanged. A rho equal to the zero gives an infinite
    // factor, which is rejected.
    const float factor = GetF(CalF(16), 0) / (rho - zero);
    if (!Finite(factor)) {
        return false;
    }
    SetF(CalF(0), 0, factor);
    SetF(CalF(2), 0, zero);
    return true;
}

bool DoCal_Sensor_COND::CalculateTwoPoint(std::uint8_t) {
    const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
    const float r1 = GetF(CalF(8), 0);
    const float r2 = GetF(CalF(9), 0);
    if (IsTemperatureUnit(unit)) {
        const float raw1 = GetF(CalF(22), 0);
        const float raw2 = GetF(CalF(23), 0);
        const float t1 = Celsius(unit, r1);
        const float t2 = Celsius(unit, r2);
        const float rn1 = CAL_NominalResistance(t1);
        const float rn2 = CAL_NominalResistance(t2);
        // Raw readings closer than 1, or equal nominal resistances, give no usable line.
        if (!DifferByAtLeast(raw1, raw2, 1.0f) || !DifferByAtLeast(rn1, rn2, 1e-9f)) {
            return false;
        }
        SetF(CalF(27), 0, t1);
        SetF(CalF(28), 0, t2);
        // This is the line through (raw1, rn1) and (raw2, rn2). Example: raw 1000 and 1380 against
        // nominal 1000 and 1385 give gain 385/380 ≈ 1.0132 and offset ≈ −13.16.
        const float gain = (rn2 - rn1) / (raw2 - raw1);
        const float offset = rn1 - gain * raw1;
        if (!Finite(gain) || !Finite(offset)) {
            return false;
        }
        SetF(CalF(0), 0, gain);
        SetF(CalF(2), 0, offset);
        return true;
    }
    const float g1 = GetF(CalF(16), 0);
    const float g2 = GetF(CalF(17), 0);
    if (!DifferByAtLeast(g1, g2, 1e-9f) || !DifferByAtLeast(r1, r2, 1e-9f)) {
        return false;
    }
    CondReference ref1{};
    CondReference ref2{};
    if (!ReferenceOf(unit, r1, &ref1) || !ReferenceOf(unit, r2, &ref2)) {
        return true;  // no conductivity unit: nothing to calculate
    }
    SetF(CalF(27), 0, ref1.conductivity);
    SetF(CalF(28), 0, ref2.conductivity);
    float rho1 = 0.0f;
    float rho2 = 0.0f;
    if (!AtPointTemperature(ref1.resistivity, 19, 21, &rho1) ||
        !AtPointTemperature(ref2.resistivity, 20, 22, &rho2)) {
        return false;
    }
    const float factor = (g2 - g1) / (rho2 - rho1);
    // The zero is the compensated resistivity at which the measured value is 0. Example: g 1 and 3
    // at rho 10 and 20 give factor 0.2 and zero 10 − 1/0.2 = 5.
    const float zero = rho1 - g1 / factor;
    if (!Finite(factor) || !Finite(zero)) {
        return false;
    }
    SetF(CalF(0), 0, factor);
    SetF(CalF(2), 0, zero);
    return true;
}

bool DoCal_Sensor_COND::CheckResult(std::uint8_t) {
    if (IsTemperatureUnit(GetB(CAL_ITEM_UNIT, 0))) {
        return true;
    }
    // Temperature calibrations always pass here. Conductivity needs a factor in [0, 167.8] and a
    // zero in [−83, 83].
    return Within(GetF(CalF(0), 0), 0.0f, 167.8f) && Within(GetF(CalF(2), 0), -83.0f, 83.0f);
}

// ---- Analog temperature -----------------------------------------------------------------------

bool DoCal_AnalogSensor_Temp::CalculateOnePoint(std::uint8_t channel) {
    process_flag_ = 0;
    // A nonzero slot 21 fails the calculation before anything is computed or stored.
    if (GetB(CalB(21), 0) != 0) {
        return false;
    }
    const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
    const std::uint8_t kind = GetB(CalB(23), 0);
    const float t = Celsius(unit, GetF(CalF(7), 0));
    float gain = 1.0f;
    float offset = 0.0f;
    if (kind == 3) {
        // A plain temperature offset; the measured point is in the calibration unit.
        const float measured = Celsius(unit, GetF(CalF(10), 0));
        // Example: an info offset of 0.5, a reference of 25 and a measurement of 24 give offset
        // 1.5.
        offset = GetF(mea::InfoF(2), channel) + t - measured;
    } else {
        const float raw = GetF(CalF(13), 0);
        if (!(raw >= 1e-29f)) {
            return false;
        }
        if (GetB(CalB(14), 0) == 1) {
            // A 100-ohm element reads a tenth: its raw reading is compared at 1000 ohm.
            offset = CAL_NominalResistance(t) - (kind == 1 ? raw * 10.0f : raw);
        } else {
            // Example: a kind 1 element at 0 °C should read 100; a raw value of 99 gives gain ≈
            // 1.0101.
            gain = ElementNominal(kind, t) / raw;
        }
    }
    // The reference temperature is stored even if the result then fails the finiteness test.
    SetF(CalF(18), 0, t);
    if (!Finite(gain) || !Finite(offset)) {
        return false;
    }
    SetF(CalF(20), 0, gain);
    SetF(CalF(21), 0, offset);
    return true;
}

bool DoCal_AnalogSensor_Temp::CalculateTwoPoint(std::uint8_t) {
    process_flag_ = 0;
    const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
    const std::uint8_t kind = GetB(CalB(23), 0);
    const float raw1 = GetF(CalF(13), 0);
    const float raw2 = GetF(CalF(14), 0);
    const float t1 = Celsius(unit, GetF(CalF(7), 0));
    const float t2 = Celsius(unit, GetF(CalF(8), 0));
    const float rn1 = ElementNominal(kind, t1);
    const float rn2 = ElementNominal(kind, t2);
    // A kind 1 element needs readings at least 0.1 apart and other kinds at least 1. Both status
    // bytes 21 and 22 must also be zero.
    if (!DifferByAtLeast(raw1, raw2, kind == 1 ? 0.1f : 1.0f) ||
        !DifferByAtLeast(rn1, rn2, 1e-9f) || GetB(CalB(21), 0) != 0 || GetB(CalB(22), 0) != 0) {
        return false;
    }
    SetF(CalF(18), 0, t1);
    SetF(CalF(19), 0, t2);
    // This is the same two-point line as the conductivity temperature calibration, applied to the
    // element's nominal resistance.
    const float gain = (rn2 - rn1) / (raw2 - raw1);
    const float offset = rn1 - gain * raw1;
    if (!Finite(gain) || !Finite(offset)) {
        return false;
    }
    SetF(CalF(20), 0, gain);
    SetF(CalF(21), 0, offset);
    return true;
}
