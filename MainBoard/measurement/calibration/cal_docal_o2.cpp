// Calculation strategies of the amperometric oxygen and the ozone sensors.
#include <algorithm>
#include <cmath>

#include "cal_context.h"
#include "cal_families.h"
#include "cal_readers.h"
#include "chem_o2.h"
#include "sensor_type.h"

namespace {

using cal::CalB;
using cal::CalF;
using mea::GetB;
using mea::GetF;
using mea::SetB;
using mea::SetF;

// These are the values of calibration kind slot 14. Kind 0 recalculates the slope around the
// channel's zero, and kind 1 recalculates the zero current around its slope.
constexpr std::uint8_t kSlopeCal = 0;
constexpr std::uint8_t kZeroCal = 1;
// Converts a slope in nA per hPa of oxygen back into the stored slope (0.2095 x 981.3284 hPa is
// the oxygen partial pressure of air over water at normal pressure).
constexpr float kBackToStored = 0.2095f * 981.3284f / 1000.0f;

bool Within(float x, float lo, float hi) {
    return lo <= x && x <= hi;
}
bool Finite(float x) {
    return mea::IsFinite(x);
}

// The recorded point and the terms of the oxygen model at its temperature.
struct O2Point {
    float current;    // compensated for the membrane
    float reference;  // r
    float pressure;   // P, hPa
    float humidity;   // H, fraction
    float vapour;     // pw, hPa
    float dissolved;  // C* - k x Sal, mg/L
};

// The temperature is clamped to −10…80 °C before any model term is computed, so 95 °C is treated
// as 80. The dissolved term subtracts a salinity correction scaled by slot 16.
O2Point PointOf(std::uint8_t type) {
    const float tc = std::clamp(GetF(CalF(10), 0), -10.0f, 80.0f);
    return {
        .current = CHEM_O2CompensatedCurrent(type, GetF(CalF(9), 0), tc),
        .reference = GetF(CAL_ITEM_REFERENCE, 0),
        .pressure = GetF(CalF(14), 0),
        .humidity = GetF(CalF(15), 0),
        .vapour = CHEM_O2VapourPressure(tc),
        .dissolved = CHEM_O2Solubility(tc) - CHEM_O2SalinityFactor(tc) * GetF(CalF(16), 0),
    };
}

// Computed means new values are stored. Nothing stores no values and still counts as success, and
// Rejected fails the calibration.
enum class Outcome { Computed, Nothing, Rejected };

// New slope from the stored zero; nothing for units without a slope formula.
Outcome Slope(const O2Point& p, std::uint8_t unit, float zero, float* slope) {
    // The stored zero is scaled by 1000 before it is subtracted, the inverse of the division by
    // 1000 in Zero.
    const float n = p.current - 1000.0f * zero;
    const float r = p.reference;
    // This is the pressure less its humid share of the vapour pressure.
    const float dry = p.pressure - p.humidity * p.vapour;
    switch (unit) {
        case 5:
        case 6:
        case 7:
        case 8:
            // These units reject a reference below 1e-9 up front. Units 9–11 divide without this
            // guard, so a zero reference there is caught only by the final finiteness test.
            if (!(r >= 1e-9f)) {
                return Outcome::Rejected;
            }
            *slope =
                p.dissolved * n / ((1013.0f - p.vapour) * CHEM_O2_AIR_FRACTION * r) * kBackToStored;
            break;
        case 9:
            *slope = n / (dry * r / 100.0f) * kBackToStored;
            break;
        case 10:
            *slope = n / (dry * CHEM_O2_AIR_FRACTION * r) * 100.0f * kBackToStored;
            break;
        case 11:
            *slope = n * 100.0f / (r * p.pressure) * kBackToStored;
            break;
        case 80:
        case 81:
        case 82:
            if (!(r >= 1e-9f)) {
                return Outcome::Rejected;
            }
            *slope = (unit == 82 ? n / (r / CHEM_O2_HPA_TO_MMHG) : n / r) * kBackToStored;
            break;
        default:
            return Outcome::Nothing;
    }
    // Any non-finite slope, for example one produced by division by zero, is rejected rather than
    // stored.
    return Finite(*slope) ? Outcome::Computed : Outcome::Rejected;
}

// New zero current from the stored slope; nothing for units without a zero formula.
Outcome Zero(const O2Point& p, std::uint8_t unit, float slope, float* zero) {
    // s converts the stored slope back with 1000 over the air pressure, the reverse of
    // kBackToStored's direction.
    const float s = slope * 1000.0f / CHEM_O2_AIR_PRESSURE;
    const float r = p.reference;
    const float dry = p.pressure - p.humidity * p.vapour;
    float expected = 0.0f;  // the current the reference gives with the stored slope
    switch (unit) {
        case 5:
        case 6:
        case 7:
        case 8:
            expected = r * s * CHEM_O2_AIR_FRACTION * 981.3284f / p.dissolved;
            break;
        case 9:
            expected = dry * r * s / 100.0f;
            break;
        case 10:
            expected = dry * CHEM_O2_AIR_FRACTION * r * s / 100.0f;
            break;
        case 12:
            expected = r / 10000.0f * s * p.pressure / 100.0f;
            break;
        case 80:
        case 81:
            expected = r * s;
            break;
        case 82:
            expected = r / CHEM_O2_HPA_TO_MMHG * s;
            break;
        default:
            return Outcome::Nothing;
    }
    *zero = (p.current - expected) / 1000.0f;
    return Finite(*zero) ? Outcome::Computed : Outcome::Rejected;
}

bool IsOzoneUnit(std::uint8_t unit) {
    return unit >= 5 && unit <= 8;
}

}  // namespace

// ---- Oxygen -----------------------------------------------------------------------------------

bool DoCal_Sensor_O2::CalculateOnePoint(std::uint8_t channel) {
    process_flag_ = 0;
    return Calculate(channel);
}

bool DoCal_Sensor_O2::CalculateProcess(std::uint8_t channel) {
    process_flag_ = 1;
    return Calculate(channel);
}

bool DoCal_Sensor_O2::Calculate(std::uint8_t channel) {
    const bool process = process_flag_ != 0;
    // The entered reference is copied first because PointOf reads CAL_ITEM_REFERENCE.
    SetF(CAL_ITEM_REFERENCE, 0, GetF(CAL_ITEM_REFERENCE_EDIT, 0));
    const O2Point p = PointOf(CAL_SensorType(channel));
    const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
    const std::uint8_t kind = GetB(CalB(14), 0);

    // Bookkeeping, whatever the result.
    SetF(CalF(12), 0, p.pressure);
    if (kind == kSlopeCal || kind == kZeroCal) {
        std::uint8_t method = 7;
        // A slope calibration gets 1 or 0 by humidity outside process mode. In process mode it
        // gets 2 for units 9 and 10, 4 for unit 11 and 3 otherwise; a zero calibration keeps 7.
        if (kind == kSlopeCal) {
            method = !process ? (p.humidity < 1.0f ? 1 : 0)
                              : (unit == 9 || unit == 10 ? 2
                                 : unit == 11            ? 4
                                                         : 3);
        }
        // Slot 20 gets 1 or 2 for slope and 3 or 4 for zero, the higher value in process mode.
        SetB(CalB(20), 0,
             static_cast<std::uint8_t>((kind == kSlopeCal ? 1 : 3) + (process ? 1 : 0)));
        SetB(CalB(21), 0, method);
    }
    if (process) {
        // Example: a process reference of 0.25 is stored as 250, or as 2.5 for unit 12.
        SetF(CalF(18), 0, p.reference * (unit == 12 ? 10.0f : 1000.0f));
    }
    SetF(CalF(17), 0, GetF(mea::ConfigF(41), channel));
    SetF(CalF(13), 0, GetF(mea::SensorF(49), channel));

    // A negative or NaN reference fails, but only after the bookkeeping above has been written.
    if (!(p.reference >= 0.0f)) {
        return false;
    }
    // Any other kind succeeds without computing or storing slope and zero.
    if (kind != kSlopeCal && kind != kZeroCal) {
        return true;
    }
    SetF(CalF(11), 0, (p.pressure - p.vapour * p.humidity) * CHEM_O2_AIR_FRACTION);
    Outcome outcome = Outcome::Nothing;
    if (kind == kSlopeCal) {
        // A slope calibration keeps the channel's current zero and stores it alongside the new
        // slope.
        const float zero = GetF(mea::InfoF(38), channel);
        float slope = 0.0f;
        outcome = Slope(p, unit, zero, &slope);
        if (outcome == Outcome::Computed) {
            SetF(CalF(0), 0, slope);
            SetF(CalF(2), 0, zero);
        }
    } else {
        // A zero calibration keeps the channel's current slope and stores it alongside the new
        // zero.
        const float slope = GetF(mea::InfoF(39), channel);
        float zero = 0.0f;
        outcome = Zero(p, unit, slope, &zero);
        if (outcome == Outcome::Computed) {
            SetF(CalF(0), 0, slope);
            SetF(CalF(2), 0, zero);
        }
    }
    // Units without a formula therefore succeed and leave slots 0 and 2 untouched.
    return outcome != Outcome::Rejected;
}

bool DoCal_Sensor_O2::CheckResult(std::uint8_t channel) {
    const float slope = GetF(CalF(0), 0);
    const float zero = GetF(CalF(2), 0);
    const std::uint8_t type = CAL_SensorType(channel);
    if (IsAmperometricO2Dissolved(type)) {
        // Dissolved types need a slope in [−10000, 16214.2] with magnitude at least 0.1, and a
        // zero within ±8.19. Types other than the two checked here always pass.
        return Within(slope, -10000.0f, 16214.2f) && std::fabs(slope) >= 0.1f &&
               Within(zero, -8.19f, 8.19f);
    }
    if (type == SENSOR_TYPE_O2_GAS_PPM) {
        return Within(zero, -8.19f, 8.19f) && Within(slope, -121072.0f, 10.0f) &&
               std::fabs(slope) > 1e-9f;
    }
    return true;
}

// ---- Ozone ------------------------------------------------------------------------------------

bool DoCal_Sensor_O3::CalculateOnePoint(std::uint8_t channel) {
    process_flag_ = 0;
    SetB(CalB(14), 0, kZeroCal);  // a single point always gives the zero current
    return Calculate(channel);
}

bool DoCal_Sensor_O3::CalculateProcess(std::uint8_t channel) {
    process_flag_ = 1;
    // Only process mode copies the entered reference; one-point uses whatever CAL_ITEM_REFERENCE
    // already holds.
    SetF(CAL_ITEM_REFERENCE, 0, GetF(CAL_ITEM_REFERENCE_EDIT, 0));
    return Calculate(channel);
}

bool DoCal_Sensor_O3::Calculate(std::uint8_t channel) {
    const bool digital = CAL_IsDigital(channel);
    // The membrane is looked up with the analog flag, the inverse of CAL_IsDigital.
    const mea::OzoneMembrane membrane = mea::OzoneMembraneOf(channel, !digital);
    const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
    const std::uint8_t kind = GetB(CalB(14), 0);
    const float current = GetF(CalF(9), 0);
    const float t = GetF(CalF(10), 0);

    // Slot 12 gets the sum of sensor values 59 and 60 when the membrane is referenced to 25 °C,
    // and 350 otherwise.
    SetF(CalF(12), 0,
         membrane.referenced_to_25
             ? GetF(mea::SensorF(59), channel) + GetF(mea::SensorF(60), channel)
             : 350.0f);
    if (kind == kZeroCal) {
        SetB(CalB(19), 0, 2);
        SetB(CalB(20), 0, GetB(CAL_ITEM_STABILITY, 0) != 0 ? 3 : 2);
        SetF(CalF(11), 0, 0.0f);
        // A zero calibration keeps the channel's current slope in slot 0.
        SetF(CalF(0), 0, GetF(mea::InfoF(39), channel));
        if (!IsOzoneUnit(unit)) {
            return true;
        }
        const float zero =
            membrane.referenced_to_25 ? current : current / membrane.Permeability(t - 25.0f);
        if (!Finite(zero)) {
            return false;
        }
        SetF(CalF(2), 0, zero);
        return true;
    }
    // Any kind other than slope or zero succeeds with nothing calculated.
    if (kind != kSlopeCal) {
        return true;
    }
    SetB(CalB(19), 0, process_flag_ != 0 ? 3 : 1);
    SetB(CalB(20), 0, 1);
    const float r = GetF(CAL_ITEM_REFERENCE, 0);
    // Only digital sensors bound the reference, by their sensor values 37 and 39 scaled by 0.001.
    if (digital && !Within(r, GetF(mea::SensorF(37), channel) * 0.001f,
                           GetF(mea::SensorF(39), channel) * 0.001f)) {
        return false;
    }
    SetF(CalF(11), 0, r * 1000.0f);
    const float zero = GetF(mea::InfoF(38), channel);
    // Outside units 5–8 only the stored zero is written and slot 0 keeps its previous value.
    if (!IsOzoneUnit(unit)) {
        SetF(CalF(2), 0, zero);
        return true;
    }
    // q is the net current carried to the membrane's 25 °C reference, computed differently for
    // each membrane kind.
    const float q = membrane.referenced_to_25
                        ? (current - zero) * membrane.Permeability(25.0f) / membrane.Permeability(t)
                        : current / membrane.Permeability(t - 25.0f) - zero;
    // A zero reference makes this division infinite, which the finiteness test rejects.
    const float slope = mea::OzoneFactor(t) / 4.146306f * q / (r * 1000.0f);
    if (!Finite(slope)) {
        return false;
    }
    SetF(CalF(0), 0, slope);
    SetF(CalF(2), 0, zero);
    return true;
}

bool DoCal_Sensor_O3::CheckResult(std::uint8_t channel) {
    const float slope = GetF(CalF(0), 0);
    const float zero = GetF(CalF(2), 0);
    const bool sub_kind_2 = mea::OzoneMembraneOf(channel, !CAL_IsDigital(channel)).referenced_to_25;
    constexpr float kEdge = 1e-6f;  // the bounds themselves pass
    const float slope_lo = sub_kind_2 ? -2.5f : -2.62142f;
    const float zero_edge = sub_kind_2 ? 6.0f : 8.19f;
    // The bounds widen by 1e-6 so values exactly at the limits pass. The slope must be negative,
    // at most −1e-5, and the lower slope bound depends on the membrane kind.
    return Within(slope, slope_lo - kEdge, -1e-5f + kEdge) &&
           Within(zero, -zero_edge - kEdge, zero_edge + kEdge);
}
