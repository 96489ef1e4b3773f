/*
 * Temperature compensation of the pH sensor's glass and reference resistances, and conversion of
 * the electrode potential to pH. Each works in place on a caller's PhChemRecord. Every routine
 * clamps the record's temperature through ClampTemperature before using it, so later routines see
 * the clamped value. Each grades its result with the local RangeStatus into the MEA_STATUS_*
 * codes.
 */
#include "chem_ph.h"

#include <algorithm>
#include <cmath>

#include "app_data.h"
#include "chem_math.h"

namespace {

// Because of the extra fraction, -30 and 130 themselves pass the clamp unchanged.
constexpr float kMinTemperature = -30.001f;
constexpr float kMaxTemperature = 130.01f;

// Finiteness is tested first because a NaN fails both comparisons below and would otherwise grade
// as OK.
std::uint8_t RangeStatus(float value, float low, float high) {
    if (!CHEM_IsFinite(value)) {
        return MEA_STATUS_INVALID;
    }
    if (value < low) {
        return MEA_STATUS_UNDER_RANGE;
    }
    return value > high ? MEA_STATUS_OVER_RANGE : MEA_STATUS_OK;
}

float ClampTemperature(PhChemRecord* record) {
    record->temperature = std::clamp(record->temperature, kMinTemperature, kMaxTemperature);
    return record->temperature;
}

}  // namespace

void CHEM_GlassResTempComp(PhChemRecord* record) {
    if (record == nullptr) {
        return;
    }
    // Example: at T 60 the factor is 10^(35 / 35) = 10, so a raw 100 Mohm becomes 1000 and grades
    // status 0.
    const double t = ClampTemperature(record);
    record->glass = static_cast<float>(std::pow(10.0, (t - 25.0) / 35.0) * record->glass_raw);
    record->glass_status = RangeStatus(record->glass, 5.0f, 2000.0f);
}

void CHEM_RefResTempComp(PhChemRecord* record) {
    if (record == nullptr) {
        return;
    }
    const double t = ClampTemperature(record);
    // Example: at T 15 the factor is 1 - 10 x 0.02 = 0.8, so a raw 50 kohm becomes 40.
    record->reference = static_cast<float>((1.0 - (25.0 - t) * 0.02) * record->reference_raw);
    record->reference_status = RangeStatus(record->reference, 1.0f, 150.0f);
}

void CHEM_PHFromMV(PhChemRecord* record) {
    if (record == nullptr) {
        return;
    }
    // Without a slope the pH keeps its last value whatever the inputs' statuses.
    if (CHEM_FloatAbs(record->slope) < 1e-10f) {
        record->ph_status = MEA_STATUS_INVALID;
        return;
    }
    // The temperature status is tested first, so it decides the pH status when both inputs are
    // bad. A potential above range maps to pH below range because the slope is negative.
    if (record->potential_status != MEA_STATUS_OK || record->temperature_status != MEA_STATUS_OK) {
        record->ph = 0.0f;
        if (record->temperature_status != MEA_STATUS_OK) {
            record->ph_status = MEA_STATUS_INVALID;
        } else if (record->potential_status == MEA_STATUS_OVER_RANGE) {
            record->ph_status = MEA_STATUS_UNDER_RANGE;
        } else {
            record->ph_status = MEA_STATUS_OVER_RANGE;
        }
        return;
    }
    const float t = ClampTemperature(record);
    record->potential = std::clamp(record->potential, -1500.0f, 1500.0f);
    record->zero_ph = std::clamp(record->zero_ph, -2.0f, 20.0f);
    // This term is 0 when the clamped temperature equals the reference temperature.
    const float solution = (record->reference_temperature - t) * record->temp_coefficient;
    float ph = 0.0f;
    if (record->digital == 1 && record->sensor_ph_status == MEA_STATUS_OK) {
        ph = record->sensor_ph + record->sensor_ph_offset + solution;
    } else {
        // Example: E 59.16 mV, offset 0, slope -59.16, T 25 and zero point 7 give 59.16 / -59.16 x
        // 1 + 7 = 6.
        const double electrode = (static_cast<double>(record->potential) - record->offset) /
                                     record->slope * 298.15 / (static_cast<double>(t) + 273.15) +
                                 record->zero_ph;
        ph = static_cast<float>(electrode) + solution;
    }
    record->ph = ph;
    record->ph_status = RangeStatus(ph, -2.0f, 20.0f);
}
