// Temperature compensation of resistivity: the pure-water table models (dissolved salts, glycol,
// alcohol, a 75 degC reference), water after a cation exchanger, ammoniated water, the linear
// models and natural water.
//
// Units: temperatures in degC, resistivities in ohm cm, conductivities in S/cm. A resistivity of
// 1e20 stands for a compensation without result (no real root, a temperature outside the table,
// zero conductivity). Statuses are MEA_STATUS_* (app_data.h).
//
// Stateless: any thread, any number at once.
#pragma once

#include <cstdint>

inline constexpr float CHEM_NO_RESISTIVITY = 1e20f;

// Compensation modes, the codes of the user's choice list.
enum ChemCompMode : std::uint8_t {
    CHEM_COMP_NONE = 0,
    CHEM_COMP_STANDARD = 1,
    CHEM_COMP_LIGHT84 = 2,
    CHEM_COMP_STD75 = 3,
    CHEM_COMP_LINEAR25 = 4,
    CHEM_COMP_LINEAR20 = 5,
    CHEM_COMP_GLYCOL_HALF = 6,
    CHEM_COMP_GLYCOL1 = 7,
    CHEM_COMP_CATION = 8,
    CHEM_COMP_ALCOHOL = 9,
    CHEM_COMP_AMMONIA = 10,
    CHEM_COMP_NATURAL_WATER = 11,
};

// Pure-water modes, the model codes of CHEM_PureWaterTempComp (4 and any code above 9 leave the
// value as it is).
enum ChemPureWaterMode : std::uint32_t {
    CHEM_PW_NONE = 0,
    CHEM_PW_STANDARD = 1,
    CHEM_PW_LIGHT84 = 2,
    CHEM_PW_STD75 = 3,
    CHEM_PW_UNUSED = 4,
    CHEM_PW_GLYCOL_HALF = 5,
    CHEM_PW_GLYCOL1 = 6,
    CHEM_PW_CATION = 7,
    CHEM_PW_ALCOHOL = 8,
    CHEM_PW_AMMONIA = 9,
};

// Pure-water compensation table: 51 rows, row r at 5 (r - 10) degC, -50 to 200 degC; six columns
// of (A, B). A carries the conductivity of the dissolved substances between T and the column's
// reference temperature (25 degC, 75 degC for Std 75); B (S/cm) corrects for the water itself.
inline constexpr int CHEM_PURE_WATER_ROWS = 51;
inline constexpr int CHEM_PURE_WATER_COLUMNS = 6;
inline constexpr float CHEM_PURE_WATER_FIRST_T = -50.0f;
inline constexpr float CHEM_PURE_WATER_STEP = 5.0f;

// Column index in stored order.
enum ChemPureWaterColumn : std::uint8_t {
    CHEM_COLUMN_STANDARD = 0,
    CHEM_COLUMN_GLYCOL1 = 1,
    CHEM_COLUMN_GLYCOL_HALF = 2,
    CHEM_COLUMN_ALCOHOL = 3,
    CHEM_COLUMN_LIGHT84 = 4,
    CHEM_COLUMN_STD75 = 5,
};

struct PureWaterPair {
    float a;
    float b;
};

struct PureWaterRow {
    float temperature;
    PureWaterPair columns[CHEM_PURE_WATER_COLUMNS];
};

// CondCompRecord: in and out of CHEM_CondTempComp, fields in the firmware's order.
struct CondCompRecord {
    std::uint32_t direction;    // not 0: measured at T -> reference; 0: reference -> T
    float value;                // resistivity to convert
    std::uint8_t value_status;  // carried for the caller, not read
    float temperature;          // T; natural water writes the clamped T back
    std::uint8_t temperature_status;
    float result;                // written
    std::uint8_t result_status;  // written
    float coefficient;           // % per degC, linear modes
    std::uint8_t mode;           // ChemCompMode
};

// The pure-water mode of a compensation mode that uses CHEM_PureWaterTempComp; modes 4, 5 and 11
// (and codes above 11) give CHEM_PW_NONE.
std::uint32_t CHEM_PureWaterModeOf(std::uint8_t comp_mode);

// Table rows around T for the pure-water mode's column: r = floor(T / 5) + 10. Writes A and B of
// rows r and r + 1 and returns r (0..49, so T from -50 up to below 200 degC). -1 with nothing
// written when r lies outside 0..49, T is not finite, the mode has no column (only 1, 2, 3, 5, 6
// and 8 have one) or an output is null.
int CHEM_CompTableRows(std::uint32_t pure_water_mode, float temperature, float* a_r, float* a_next,
                       float* b_r, float* b_next);

// Compensates resistivity v at T with a pure-water mode: 0, 4 and codes above 9 return v;
// 7 and 9 are the cation and ammonia models (to 25 degC whatever the direction); the table
// modes interpolate A and B inside the 5-degree step, drop |B| below 1e-10, and convert the
// conductivity to the reference (direction not 0: k A + B) or back to T (direction 0:
// (k - B) / A, k unchanged unless A is above 0). 1e20 outside the table, for a zero conductivity
// or a resistivity of 0 or below.
float CHEM_PureWaterTempComp(std::uint32_t direction, float v, float temperature,
                             std::uint32_t pure_water_mode);

// Resistivity at 25 degC of water after a cation exchanger (modelled as hydrochloric acid) from
// resistivity v at T. 1e20 when the model has no real root.
float CHEM_CationComp(float v, float temperature);

// Resistivity at 25 degC of ammoniated water from resistivity v at T. Water up to 0.5 % above the
// model's pure-water resistivity counts as pure water (about 18.13 MOhm.cm at 25 degC). 1e20 when
// the model has no real root beyond that or a negative ion concentration.
float CHEM_AmmoniaComp(float v, float temperature);

// Compensates record->value with the record's mode and writes result and result_status (natural
// water also writes the clamped temperature, -10..100 degC). Linear and natural-water results
// get status 3 not finite, 2 below 1e-9 (linear) or 0 (natural), 1 above 9.999e19, else 0; the
// table and model modes status 3 not finite, 2 below 0, 1 above 9.999e9, and a value below 1e-9
// gives 0 with status 0. Natural water outside its fit (0 to 35.9 degC, judged on the measured T)
// keeps the value and marks it 1 above the fit, 2 below. A temperature status other than 0, or a
// temperature that is not finite, gives 0 with status 3 in every mode but 0. Codes above 11 leave
// the value as it is, with the table modes' statuses. Returns true; false only for a null record.
bool CHEM_CondTempComp(CondCompRecord* record);
