// Dissolved CO2 from a pH-type CO2 electrode: carbonic acid's K1, dissolved CO2, its partial
// pressure and its saturation.
//
// Units: potential in mV, slope in mV per pH (negative for a normal electrode), pressure in hPa,
// temperature in degC, concentrations in mol/L. Callers scale the results to their display units
// (partial pressure x 1000 for hPa, x 750.06168 for mmHg; dissolved CO2 x 44000 for mg/L).
// Statuses are MEA_STATUS_* (app_data.h).
//
// Stateless: any thread, any number at once.
#pragma once

#include <cstdint>

// Co2Record: input of the CO2 routines, fields in the firmware's order.
struct Co2Record {
    float zero_ph;      // zero-point pH of the electrode
    float slope;        // mV per pH
    float potential;    // E, mV
    float pressure;     // process pressure, hPa
    float temperature;  // degC
    float bicarbonate;  // mol/L
    float salinity;
};

// K1 of carbonic acid at the record's temperature and salinity (10^-pK1). 0 for null.
float CHEM_CarbonicPK1(const Co2Record* record);

// Dissolved CO2 (mol/L) from the electrode's potential. Status 3 when the result is not finite
// (the value is returned), 0 with status 2 when it is below 0, else status 0. status may be null;
// a null record gives 0 with status 3.
float CHEM_CO2FromPH(const Co2Record* record, std::uint32_t* status);

// Solubility of CO2 in water (mol/L per bar) at T, linear between the 5-degree values from 0 to
// 60 degC (the 60 degC value up to 60.00001). False with nothing written for a T outside that
// range, not finite, or a null output.
bool CHEM_CO2Solubility(float temperature, float* solubility);

// CO2 partial pressure (bar): dissolved CO2 over the solubility. A status from CHEM_CO2FromPH
// gives 0 with that status; T at 60.00001 degC or above 0 with status 1, below 0 degC 0 with
// status 2 (a T that is not finite: 0 with status 3); a result below 0 gives 0 with status 2,
// above 2.00001 gives 2 with status 1. status may be null.
float CHEM_CO2PartialPressure(const Co2Record* record, std::uint32_t* status);

// CO2 saturation (%): the partial pressure (without its limits) over the process pressure less
// the water-vapour pressure at T (limited to -10..80 degC), x 100000. Statuses of the partial
// pressure's first steps; then below 0 gives 0 with status 2, above 200.00001 gives 200 with
// status 1. status may be null.
float CHEM_CO2Saturation(const Co2Record* record, std::uint32_t* status);
