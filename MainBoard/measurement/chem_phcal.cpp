/*
 * Calibration fits of the pH electrode line, each reading and writing a caller's PhCalRecord in
 * place. Every fit first clamps the isothermal pH and its points' pH, mV and temperature through
 * the local helpers, and those clamped values stay in the record. The one-point fit uses whatever
 * slope is already in the record. The three-point fit stores sum_mv and sum_x so that the offset
 * can be derived from them.
 */
#include "chem_phcal.h"

#include <algorithm>

#include "chem_math.h"

namespace {

constexpr float kZeroCelsius = 273.15f;
constexpr float kReferenceKelvin = 298.15f;

void ClampIsoPh(PhCalRecord* record) {
    if (record->iso_ph < -2.0f) {
        record->iso_ph = -2.0f;
    } else if (record->iso_ph > 20.0f) {
        record->iso_ph = 7.0f;  // an isothermal point above range falls back to neutral
    }
}

// One point's pH, millivolts and temperature.
void ClampPoint(float* ph, float* mv, float* temp) {
    *ph = std::clamp(*ph, -2.0f, 20.0f);
    *mv = std::clamp(*mv, -1500.0f, 1500.0f);
    *temp = std::clamp(*temp, -30.001f, 130.01f);
}

// This is ph - iso scaled by the point's absolute temperature over 298.15. At 25 degC it is plain
// ph - iso, for example ph 4 with iso 7 gives -3.
float NormalisedDistance(float ph, float iso_ph, float temp) {
    return (ph - iso_ph) / kReferenceKelvin * (temp + kZeroCelsius);
}

}  // namespace

void CHEM_PHCal1Point(PhCalRecord* record) {
    if (record == nullptr) {
        return;
    }
    ClampIsoPh(record);
    ClampPoint(&record->ph1, &record->mv1, &record->temp1);
    // Example: at ph1 equal to isoPh the offset is mv1 itself, whatever the slope and temperature.
    record->offset = record->mv1 - (record->temp1 + kZeroCelsius) * record->slope /
                                       kReferenceKelvin * (record->ph1 - record->iso_ph);
}

void CHEM_PHCal2Point(PhCalRecord* record) {
    if (record == nullptr) {
        return;
    }
    ClampIsoPh(record);
    ClampPoint(&record->ph1, &record->mv1, &record->temp1);
    ClampPoint(&record->ph2, &record->mv2, &record->temp2);
    const float iso = record->iso_ph;
    // Example: both points at 25 degC, ph1 4, ph2 10, iso 7 give -3 x 298.15 - 3 x 298.15 =
    // -1788.9. With mv1 177.48 and mv2 -177.48 the slope is 354.96 x 298.15 / -1788.9 = -59.16.
    const float denominator = (record->ph1 - iso) * (record->temp1 + kZeroCelsius) -
                              (record->ph2 - iso) * (record->temp2 + kZeroCelsius);
    // Two buffers at different temperatures can meet the same distance: no slope rather than
    // an infinite one.
    record->slope = CHEM_FloatAbs(denominator) < 1e-9f
                        ? 0.0f
                        : (record->mv1 - record->mv2) * kReferenceKelvin / denominator;
}

void CHEM_PHCal3Point(PhCalRecord* record) {
    if (record == nullptr) {
        return;
    }
    ClampIsoPh(record);
    ClampPoint(&record->ph1, &record->mv1, &record->temp1);
    ClampPoint(&record->ph2, &record->mv2, &record->temp2);
    ClampPoint(&record->ph3, &record->mv3, &record->temp3);
    const float iso = record->iso_ph;
    const float x1 = NormalisedDistance(record->ph1, iso, record->temp1);
    const float x2 = NormalisedDistance(record->ph2, iso, record->temp2);
    const float x3 = NormalisedDistance(record->ph3, iso, record->temp3);
    const float sum_mv = record->mv1 + record->mv2 + record->mv3;
    const float sum_x = x1 + x2 + x3;
    // The sums are stored before the degenerate test, so they are written even when the slope
    // comes out 0.
    record->sum_mv = sum_mv;
    record->sum_x = sum_x;
    // This centred sum of squares is 0 when all three x are equal, for instance the same buffer at
    // the same temperature three times, and then no slope can be fitted.
    const float d = (x1 * x1 + x2 * x2 + x3 * x3) - sum_x * sum_x / 3.0f;
    if (CHEM_FloatAbs(d) < 1e-5f) {
        record->slope = 0.0f;
        return;
    }
    record->slope =
        (record->mv1 * x1 + record->mv2 * x2 + record->mv3 * x3 - sum_mv / 3.0f * sum_x) / d;
}
