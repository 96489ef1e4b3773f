// pH calibration fits: one-point (offset), two-point (slope) and three-point least squares
// (slope and the sums the offset is taken from) of the electrode line, corrected to 25 degC by the
// absolute temperature.
//
// Electrode model: at T (degC) a solution of pH p reads U = offset + slope x (T + 273.15) /
// 298.15 x (p - isoPh) mV; slope at 25 degC in mV per pH (negative, nominal -59.16).
// Each fit first clamps its inputs in the record (isoPh below -2 to -2 and above 20 to 7; buffer
// pH to -2..20; mV to -1500..1500; temperatures to -30.001..130.01) and leaves them clamped.
// Single precision throughout.
//
// Stateless: any thread, any number at once.
#pragma once

// PhCalRecord: the record of the fits, all 32-bit floats in the firmware's order. The fits read
// and write only the fields their descriptions name; the calibration keeps its results in the
// others.
struct PhCalRecord {
    float config_a;  // carried along, not used by the fits
    float iso_ph;
    float config_b;  // carried along, not used by the fits
    float offset;    // mV, result of the one-point fit
    float slope;     // mV per pH at 25 degC
    float slope_percent;
    float zero_ph;
    float temp1;
    float mv1;
    float ph1;
    float gen_mv;
    float last_mv;
    float gen_ph;
    float last_ph;
    float mv2;
    float temp2;
    float ph2;
    float mv3;
    float temp3;
    float ph3;
    float sum_mv;  // three-point fit: mv1 + mv2 + mv3
    float sum_x;   // three-point fit: sum of the normalised pH distances
};

// Offset from point 1 with the record's slope: mv1 - (temp1 + 273.15) x slope / 298.15 x
// (ph1 - isoPh). Clamps isoPh, ph1, mv1, temp1. Nothing for null.
void CHEM_PHCal1Point(PhCalRecord* record);

// Slope through points 1 and 2: (mv1 - mv2) x 298.15 over the difference of the points'
// (ph - isoPh) x (temp + 273.15); a difference within 1e-9 of 0 gives slope 0. Clamps isoPh,
// ph1, ph2, mv1, mv2, temp1, temp2. Nothing for null.
void CHEM_PHCal2Point(PhCalRecord* record);

// Least-squares slope through points 1-3 over the normalised pH distances x_i = (ph_i - isoPh) /
// 298.15 x (temp_i + 273.15), with sum_mv and sum_x for the offset (sum_mv - slope x sum_x) / 3.
// A degenerate set (|sum x^2 - sum_x^2 / 3| below 1e-5) gives slope 0. Clamps isoPh, the three
// pH, mV and temperatures. Nothing for null.
void CHEM_PHCal3Point(PhCalRecord* record);
