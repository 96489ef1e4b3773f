// Small helpers of the chemistry maths: absolute value, percent deviation and the root of a
// calibration curve.
//
// Statuses are the MEA_STATUS_* codes of app_data.h: 0 valid, 1 above range, 2 below range,
// 3 invalid. A value is finite when FMT_FloatClass gives 1 or 2.
//
// Every routine here is stateless: any thread, any number at once.
#pragma once

#include <cstdint>

// True when FMT_FloatClass classifies value as normal, denormal or zero.
bool CHEM_IsFinite(float value);

// abs(x) by clearing the sign bit (a NaN stays a NaN).
float CHEM_FloatAbs(float x);

// Deviation of b from a in per cent of the smaller of the two: (b - a) / min(a, b) x 100.
// A status_a other than 0 is written to status and nothing else, then likewise status_b; otherwise
// the deviation is written with status 3 when it is not finite, 1 when its magnitude is above
// 1000, else 0. Null outputs: nothing is written.
void CHEM_PercentDeviation(std::uint8_t status_a, std::uint8_t status_b, float a, float b,
                           float* deviation, std::uint8_t* status);

// Coefficients of a calibration curve y = square x^2 + linear x + offset.
struct ChemQuadratic {
    float linear;
    float square;
};

// Solves y = square x^2 + linear x + offset for x, in double, stored as float. order 2 is a
// straight line: |linear| below 1e-9 gives 0 with status 1. Other orders: |square| below 1e-14
// falls back to the line (0 with status 0 when |linear| is below 1e-5); a discriminant of 0 or
// below gives 0; otherwise the root (sqrt(D) - linear) / (2 square), with status 2 when it is
// below 1e-29 (the root is still returned). status (may be null) is 0 on the other paths;
// coefficients null gives 0 with status 3.
float CHEM_SolveQuadratic(std::uint32_t order, const ChemQuadratic* coefficients, float y,
                          float offset, std::uint32_t* status);
