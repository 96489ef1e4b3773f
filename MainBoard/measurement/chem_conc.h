// Concentration from conductivity: NaOH, the H2SO4 coefficients and the user's concentration
// curve.
//
// Units: conductivity in S/cm (the curve: whatever unit its table holds), temperature in degC,
// concentrations in per cent. Statuses are MEA_STATUS_* (app_data.h).
//
// Stateless: any thread, any number at once.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t CHEM_CONC_CURVE_MAX = 5;

// ConcCurveRecord: the user's concentration curve, fields in the firmware's order.
struct ConcCurveRecord {
    std::uint8_t temperature_count;                                  // nT, 2..5
    std::uint8_t point_count;                                        // nC, 2..5
    float temperatures[CHEM_CONC_CURVE_MAX];                         // rising
    float concentrations[CHEM_CONC_CURVE_MAX];                       // one per point
    float conductivities[CHEM_CONC_CURVE_MAX][CHEM_CONC_CURVE_MAX];  // [temperature][point]
};

// Per cent NaOH from conductivity kappa (S/cm) at T: the low-temperature set up to 40 degC
// (including 40), above it a reference-conductivity model that picks its coefficient set. The
// value as the model gives it; no status.
float CHEM_ConcNaOH(float kappa, float temperature);

// The five coefficients c0..c4 of % H2SO4 = c4 C^4 + c3 C^3 + c2 C^2 + c1 C + c0 at T (clamped to
// -12.0001..100.0001 degC), written to coefficients[0..4]. Nothing for null.
void CHEM_H2SO4Coefficients(float temperature, float coefficients[5]);

// Concentration of conductivity c at T on the curve: interpolates each point's conductivity
// between the bracketing temperatures, then the concentration between the first pair of points
// that encloses c (rising or falling curve). Status 0 with max(0, value); otherwise value 0 with
// status 2 below the curve's range (T below the first temperature; c below the first point on a
// rising curve, above it on a falling one), 1 above it (or two points with the same
// conductivity at T), 3 for equal temperatures, fewer than two or more than five temperatures or
// points, or a null record. status may be null.
float CHEM_ConcCurve(const ConcCurveRecord* record, float c, float temperature,
                     std::uint32_t* status);
