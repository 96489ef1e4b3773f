// pH from the electrode potential, and temperature compensation of the pH sensor's glass and
// reference resistances.
//
// Electrode model: E = offset + slope x (T + 273.15) / 298.15 x (pH - zero-point pH), slope in
// mV per pH at 25 degC (negative, nominal -59.16). Statuses are MEA_STATUS_* (app_data.h).
// Each routine clamps the temperature (and CHEM_PHFromMV the potential and zero point) in the
// caller's record and leaves the clamped values there.
//
// Stateless: any thread, any number at once.
#pragma once

#include <cstdint>

// PhChemRecord: shared by the three routines below, fields in the firmware's order. Callers
// value-initialise it: CHEM_PHFromMV leaves the pH as it was when the slope is 0.
struct PhChemRecord {
    float temp_coefficient;       // solution temperature coefficient, pH per degC
    float zero_ph;                // zero-point pH (the isothermal intersection)
    float reference_temperature;  // of the solution compensation, degC
    float potential;              // E, mV
    float temperature;            // T, degC
    float ph;                     // result
    float offset;                 // calibration offset, mV
    float slope;                  // calibration slope, mV per pH
    float glass_raw;              // raw glass resistance, Mohm
    float reference_raw;          // raw reference resistance, kohm
    float glass;                  // compensated glass resistance, Mohm
    float reference;              // compensated reference resistance, kohm
    float sensor_ph;              // the digital sensor's own pH
    float sensor_ph_offset;
    std::uint8_t potential_status;
    std::uint8_t temperature_status;
    std::uint8_t ph_status;
    std::uint8_t glass_status;
    std::uint8_t reference_status;
    std::uint8_t sensor_ph_status;
    std::uint8_t digital;  // 1: a digital sensor that reports its own pH
};

// Glass resistance at 25 degC: 10^((T - 25) / 35) x raw, T clamped to -30.001..130.01 and written
// back. Status 3 not finite, 2 below 5 Mohm, 1 above 2000, else 0. Nothing for null.
void CHEM_GlassResTempComp(PhChemRecord* record);

// Reference resistance at 25 degC: (1 - (25 - T) x 0.02) x raw, T clamped as above and written
// back. Status 3 not finite, 2 below 1 kohm, 1 above 150, else 0. Nothing for null.
void CHEM_RefResTempComp(PhChemRecord* record);

// pH from the record. A potential or temperature status other than 0 gives pH 0 with status 3
// (temperature), 2 (potential status 1) or 1 (any other potential status). A slope of magnitude
// below 1e-10 gives status 3 and leaves the pH field as it was. Otherwise T (-30.001..130.01),
// E (-1500..1500) and the zero-point pH (-2..20) are clamped in the record; a digital sensor with a
// valid own pH gives that pH plus its offset, any other reading (E - offset) / slope x
// 298.15 / (T + 273.15) + zero-point pH; both plus (reference temperature - T) x coefficient.
// Status 3 not finite, 2 below -2, 1 above 20, else 0. Nothing for null.
void CHEM_PHFromMV(PhChemRecord* record);
