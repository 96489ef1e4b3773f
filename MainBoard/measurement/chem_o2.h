// Terms of the amperometric oxygen model, shared by the oxygen units and the oxygen calibration.
//
// Units: temperatures in degC (callers limit them to -10..80 first), pressures in hPa, solubility
// in mg/L. Single precision throughout, as the instrument computes them.
//
// Stateless: any thread, any number at once.
#pragma once

#include <cstdint>

inline constexpr float CHEM_O2_AIR_FRACTION = 0.2095f;    // of oxygen in dry air
inline constexpr float CHEM_O2_AIR_PRESSURE = 205.5883f;  // hPa, partial pressure at 1 atm
inline constexpr float CHEM_O2_HPA_TO_MMHG = 0.75006168f;

// Membrane factor m(t) at t = T - 25; sensor type 15 has its own membrane.
float CHEM_O2MembraneFactor(std::uint8_t sensor_type, float t);
// Sensor current compensated for the membrane: I / (m(t) t + 1).
float CHEM_O2CompensatedCurrent(std::uint8_t sensor_type, float current, float temperature);
// Water vapour pressure at T, hPa.
float CHEM_O2VapourPressure(float temperature);
// Oxygen solubility in air-saturated fresh water at T, mg/L.
float CHEM_O2Solubility(float temperature);
// Loss of solubility per unit of salinity at T.
float CHEM_O2SalinityFactor(float temperature);
