#include "chem_cond.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "app_data.h"
#include "chem_math.h"
#include "chem_purewater_table.h"

namespace {

constexpr int kNoColumn = -1;
constexpr int kLastRow = CHEM_PURE_WATER_ROWS - 2;  // rows r and r + 1 are read

// Polynomial coefficients from the highest power down to the constant term.
struct Poly6 {
    float c[7];
};

// Ion conductivities (S cm^2 / mol) and the ion product of water over T (degC).
constexpr Poly6 kLambdaH = {
    {0.0f, 4.25222e-12f, 4.9647446e-07f, -0.00013643055f, -0.00022965357f, 5.0491605f, 225.04228f}};
constexpr Poly6 kLambdaOH = {
    {0.0f, 2.014006e-10f, 6.478147e-07f, -0.00014898917f, 0.011607769f, 3.0281765f, 118.35151f}};
constexpr Poly6 kLambdaCl = {
    {0.0f, -8.616337e-09f, 1.8999451e-06f, -0.00015944264f, 0.010244507f, 1.2316835f, 41.052982f}};
constexpr Poly6 kIonProduct = {{-1.5658486e-25f, 3.6979868e-23f, 1.0798414e-21f, 1.3230161e-19f,
                                5.2969933e-18f, 1.1318482e-16f, 1.1561089e-15f}};

// Share of k^2 by which the ammonia model's discriminant may fall short of 0 and still count as
// pure water (see CHEM_AmmoniaComp).
constexpr float kPureWaterMargin = 0.01f;

// Natural water: the temperature factor's slope over T (degC). The polynomial fits the
// natural-water table from 0 to 35.9 degC only; past 50 degC it runs 30-60 % low.
constexpr float kNaturalWaterFitLow = 0.0f;
constexpr float kNaturalWaterFitHigh = 35.9f;
constexpr Poly6 kNaturalWater = {
    {2.0787e-13f, -6.5201e-11f, 8.0286e-09f, -5.3271e-07f, 2.5081e-05f, -0.0010204f, 0.036689f}};

// Conductivity at 25 degC of hydrochloric acid of concentration c (mol/L): s0 c^3 + s1 c^2 +
// s2 c + s3, by concentration range (up to 3e-7, up to 1.2e-6, below 4e-6, above).
struct CationSet {
    float s[4];
};
constexpr CationSet kCationSets[] = {
    {{-7.668338e+11f, 716789.9f, 0.1518236f, 5.5128663e-08f}},
    {{-2.4931496e+10f, 74466.805f, 0.347509f, 3.425333e-08f}},
    {{-1.8778013e+08f, 1936.5688f, 0.41857645f, 1.0561571e-08f}},
    {{0.0f, 0.0f, 0.42553994f, 1.0723e-09f}},
};

// Conductivity at 25 degC of ammoniated water of total ammonia concentration (mol/L) up to 0.03:
// a polynomial of degree 6 in the total, the set chosen by the first bound it does not exceed.
struct AmmoniaSet {
    float bound;
    Poly6 poly;
};
constexpr AmmoniaSet kAmmoniaSets[] = {
    {2.5e-7f, {{0.0f, 0.0f, 0.0f, -8.977706e+11f, 743484.2f, -0.003736988f, 5.51613e-08f}}},
    {7e-7f, {{0.0f, 0.0f, 0.0f, -9.739047e+10f, 175963.2f, 0.1370457f, 4.316636e-08f}}},
    {1.5e-5f, {{0.0f, 0.0f, -8.7462e+12f, 4.22396e+08f, -10010.1f, 0.260155f, 1.44756e-08f}}},
    {1.6e-4f,
     {{0.0f, 7.68206e+13f, -4.68096e+10f, 1.14032e+07f, -1500.75f, 0.163697f, 4.96144e-07f}}},
    {6e-4f,
     {{-2.55551e+14f, 6.90219e+11f, -7.93753e+08f, 514311.0f, -216.607f, 0.085664f, 2.54383e-06f}}},
    {8e-3f,
     {{-1.154854e+09f, 3.515488e+07f, -428534.3f, 2731.885f, -10.31747f, 0.03241171f,
       9.650404e-06f}}},
    {0.03f, {{-980542.0f, 110832.65f, -5025.5356f, 118.49207f, -1.6247841f, 0.0178039f, 1.9e-05f}}},
};

// Table column of each pure-water mode (kNoColumn: the mode reads no table).
constexpr int kColumnOfPureWaterMode[] = {
    kNoColumn,                // none
    CHEM_COLUMN_STANDARD,     // standard
    CHEM_COLUMN_LIGHT84,      // light 84
    CHEM_COLUMN_STD75,        // std 75
    kNoColumn,                // unused
    CHEM_COLUMN_GLYCOL_HALF,  // glycol.5
    CHEM_COLUMN_GLYCOL1,      // glycol1
    kNoColumn,                // cation model
    CHEM_COLUMN_ALCOHOL,      // alcohol
    kNoColumn,                // ammonia model
};
static_assert(std::size(kColumnOfPureWaterMode) == CHEM_PW_AMMONIA + 1);

// Pure-water mode of each compensation mode; the linear and natural-water modes have none.
constexpr std::uint32_t kPureWaterModeOf[] = {
    CHEM_PW_NONE,         // none
    CHEM_PW_STANDARD,     // standard
    CHEM_PW_LIGHT84,      // light 84
    CHEM_PW_STD75,        // std 75
    CHEM_PW_NONE,         // linear 25
    CHEM_PW_NONE,         // linear 20
    CHEM_PW_GLYCOL_HALF,  // glycol.5
    CHEM_PW_GLYCOL1,      // glycol1
    CHEM_PW_CATION,       // cation
    CHEM_PW_ALCOHOL,      // alcohol
    CHEM_PW_AMMONIA,      // ammonia
    CHEM_PW_NONE,         // natural water
};
static_assert(std::size(kPureWaterModeOf) == CHEM_COMP_NATURAL_WATER + 1);

constexpr bool TableRowsAreInOrder() {
    for (int r = 0; r < CHEM_PURE_WATER_ROWS; ++r) {
        if (PureWaterTable[r].temperature != CHEM_PURE_WATER_FIRST_T + CHEM_PURE_WATER_STEP * r) {
            return false;
        }
    }
    return true;
}
static_assert(TableRowsAreInOrder());

float Evaluate(const Poly6& poly, float t);
float ModelResult(float r);
float LinearComp(const CondCompRecord& record, std::uint8_t* status);
float NaturalWaterComp(CondCompRecord* record, std::uint8_t* status);

}  // namespace

std::uint32_t CHEM_PureWaterModeOf(std::uint8_t comp_mode) {
    return comp_mode < std::size(kPureWaterModeOf) ? kPureWaterModeOf[comp_mode] : CHEM_PW_NONE;
}

int CHEM_CompTableRows(std::uint32_t pure_water_mode, float temperature, float* a_r, float* a_next,
                       float* b_r, float* b_next) {
    if (a_r == nullptr || a_next == nullptr || b_r == nullptr || b_next == nullptr ||
        pure_water_mode >= std::size(kColumnOfPureWaterMode)) {
        return -1;
    }
    const int column = kColumnOfPureWaterMode[pure_water_mode];
    // The step index is checked as a float: converting a non-finite or huge value to int is
    // undefined.
    const float step = std::floor(temperature / CHEM_PURE_WATER_STEP);
    const float first_step = CHEM_PURE_WATER_FIRST_T / CHEM_PURE_WATER_STEP;
    if (column == kNoColumn || !CHEM_IsFinite(temperature) || !(step >= first_step) ||
        !(step <= first_step + static_cast<float>(kLastRow))) {
        return -1;
    }
    const int r = static_cast<int>(step - first_step);
    *a_r = PureWaterTable[r].columns[column].a;
    *a_next = PureWaterTable[r + 1].columns[column].a;
    *b_r = PureWaterTable[r].columns[column].b;
    *b_next = PureWaterTable[r + 1].columns[column].b;
    return r;
}

float CHEM_PureWaterTempComp(std::uint32_t direction, float v, float temperature,
                             std::uint32_t pure_water_mode) {
    if (pure_water_mode == CHEM_PW_CATION) {
        return CHEM_CationComp(v, temperature);
    }
    if (pure_water_mode == CHEM_PW_AMMONIA) {
        return CHEM_AmmoniaComp(v, temperature);
    }
    if (pure_water_mode >= std::size(kColumnOfPureWaterMode) ||
        kColumnOfPureWaterMode[pure_water_mode] == kNoColumn) {
        return v;
    }
    float kappa = 1.0f / v;
    float a_r = 0.0f;
    float a_next = 0.0f;
    float b_r = 0.0f;
    float b_next = 0.0f;
    const int r = CHEM_CompTableRows(pure_water_mode, temperature, &a_r, &a_next, &b_r, &b_next);
    if (r < 0) {
        return CHEM_NO_RESISTIVITY;
    }
    const float f = (temperature - 5.0f * static_cast<float>(r) + 50.0f) / 5.0f;
    const float a = a_r - (a_r - a_next) * f;
    float b = b_r - (b_r - b_next) * f;
    if (CHEM_FloatAbs(b) < 1e-10f) {
        b = 0.0f;
    }
    if (direction != 0) {
        kappa = kappa * a + b;
    } else if (a > 0.0f) {
        kappa = (kappa - b) / a;
    }
    if (kappa == 0.0f) {
        return CHEM_NO_RESISTIVITY;
    }
    const float result = 1.0f / kappa;
    return result <= 0.0f ? CHEM_NO_RESISTIVITY : result;
}

float CHEM_CationComp(float v, float temperature) {
    const float k = v > 0.0f ? 1000.0f / v : 0.0f;
    const float lambda_h = Evaluate(kLambdaH, temperature);
    const float lambda_oh = Evaluate(kLambdaOH, temperature);
    const float lambda_cl = Evaluate(kLambdaCl, temperature);
    const float kw = Evaluate(kIonProduct, temperature);
    const float acid = lambda_h + lambda_cl;
    const float d = k * k - 4.0f * acid * kw * (lambda_oh - lambda_cl);
    if (d < 0.0f) {
        return CHEM_NO_RESISTIVITY;
    }
    const float x = (std::sqrt(d) + k) / (2.0f * acid);
    const float y = x == 0.0f ? 0.0f : kw / x;
    const float c = x - y;
    const CationSet& set = c <= 3e-7f     ? kCationSets[0]
                           : c <= 1.2e-6f ? kCationSets[1]
                           : c < 4e-6f    ? kCationSets[2]
                                          : kCationSets[3];
    const float r = set.s[0] * c * c * c + set.s[1] * c * c + set.s[2] * c + set.s[3];
    return ModelResult(r);
}

float CHEM_AmmoniaComp(float v, float temperature) {
    const float t = temperature;
    const float k = v > 0.0f ? 1000.0f / v : 0.0f;
    const float lambda_h = Evaluate(kLambdaH, t);
    const float lambda_oh = Evaluate(kLambdaOH, t);
    const float kw = Evaluate(kIonProduct, t);
    const float pkb = ((-4.186667e-07f * t + 0.0001186f) * t - 0.007583333f) * t + 4.869f;
    const float kb = std::pow(10.0f, -pkb);
    const float lambda_nh4 = 73.5f * (1.0f + 0.02f * (t - 25.0f));
    const float base = lambda_oh + lambda_nh4;
    float d = k * k - 4.0f * base * kw * (lambda_h - lambda_nh4);
    // D = Kw (lambdaH - lambdaOH - 2 lambdaNH4)^2 for water without ammonia, next to nothing
    // beside k^2: a reading a hair above the model's pure water would make it negative. The
    // model's pure water misses the accepted one by 0.24 % at 25 degC (18.136 against 18.18
    // MOhm.cm) from its rounded polynomials, so a D short of 0 by up to 1 % of k^2 (a resistivity
    // up to 0.5 % above the model's pure water) is pure water: D = 0. Beyond that no water reads.
    if (d < 0.0f && d >= -kPureWaterMargin * k * k) {
        d = 0.0f;
    }
    if (d < 0.0f) {
        return CHEM_NO_RESISTIVITY;
    }
    const float x = (std::sqrt(d) + k) / (2.0f * base);
    if (x < 0.0f) {
        return CHEM_NO_RESISTIVITY;
    }
    const float c = x - (x == 0.0f ? 0.0f : kw / x);
    float total = c + c * x / kb;
    if (total < 0.0f) {
        total = 0.0f;
    }
    float r = 0.0f;
    if (total <= kAmmoniaSets[std::size(kAmmoniaSets) - 1].bound) {
        for (const AmmoniaSet& set : kAmmoniaSets) {
            if (total <= set.bound) {
                r = Evaluate(set.poly, total);
                break;
            }
        }
    } else if (total <= 1.0f) {
        r = 0.001152058f * std::pow(total, 0.5030023f);
    } else {
        r = 0.001152542f * std::pow(total, 0.5002207f);
    }
    return ModelResult(r);
}

bool CHEM_CondTempComp(CondCompRecord* record) {
    if (record == nullptr) {
        return false;
    }
    const std::uint8_t mode = record->mode;
    // A temperature that is not a number cannot be compensated for, whatever its status says (a
    // table would read it as past its rows: 1e20, over range).
    const bool temperature_usable =
        record->temperature_status == MEA_STATUS_OK && CHEM_IsFinite(record->temperature);
    if (!temperature_usable && mode != CHEM_COMP_NONE) {
        record->result = 0.0f;
        record->result_status = MEA_STATUS_INVALID;
        return true;
    }
    if (mode == CHEM_COMP_LINEAR25 || mode == CHEM_COMP_LINEAR20) {
        record->result = LinearComp(*record, &record->result_status);
        return true;
    }
    if (mode == CHEM_COMP_NATURAL_WATER) {
        record->result = NaturalWaterComp(record, &record->result_status);
        return true;
    }
    const float r = CHEM_PureWaterTempComp(record->direction, record->value, record->temperature,
                                           CHEM_PureWaterModeOf(mode));
    record->result = r;
    if (!CHEM_IsFinite(r)) {
        record->result_status = MEA_STATUS_INVALID;
    } else if (record->value < 1e-9f) {
        record->result = 0.0f;
        record->result_status = MEA_STATUS_OK;
    } else if (r < 0.0f) {
        record->result_status = MEA_STATUS_UNDER_RANGE;
    } else if (r > 9.999e9f) {
        record->result_status = MEA_STATUS_OVER_RANGE;
    } else {
        record->result_status = MEA_STATUS_OK;
    }
    return true;
}

namespace {

float Evaluate(const Poly6& poly, float t) {
    float sum = poly.c[0];
    for (std::size_t i = 1; i < std::size(poly.c); ++i) {
        sum = sum * t + poly.c[i];
    }
    return sum;
}

// A model's conductivity r (S/cm) as a resistivity; r of 0 or below is passed on unchanged.
float ModelResult(float r) {
    return r > 0.0f ? 1.0f / r : r;
}

std::uint8_t RangeStatus(float r, float low) {
    if (!CHEM_IsFinite(r)) {
        return MEA_STATUS_INVALID;
    }
    if (r < low) {
        return MEA_STATUS_UNDER_RANGE;
    }
    return r > 9.999e19f ? MEA_STATUS_OVER_RANGE : MEA_STATUS_OK;
}

float LinearComp(const CondCompRecord& record, std::uint8_t* status) {
    const float reference = record.mode == CHEM_COMP_LINEAR25 ? 25.0f : 20.0f;
    const float c = (record.temperature - reference) * record.coefficient / 100.0f + 1.0f;
    float r = record.direction != 0 ? record.value * c : record.value / c;
    if (r < 0.0f) {
        r = 0.0f;
    }
    *status = RangeStatus(r, 1e-9f);
    return r;
}

float NaturalWaterComp(CondCompRecord* record, std::uint8_t* status) {
    const float measured = record->temperature;
    const float t = std::clamp(measured, -10.0f, 100.0f);
    record->temperature = t;
    const float f = Evaluate(kNaturalWater, t);
    const double factor = 1.0 - (static_cast<double>(t) - 25.0) * static_cast<double>(f);
    const double value = record->value;
    const float r = static_cast<float>(record->direction != 0 ? value / factor : value * factor);
    *status = RangeStatus(r, 0.0f);
    // Outside its fit the value is kept but marked, as a temperature past a table is.
    if (*status == MEA_STATUS_OK && measured > kNaturalWaterFitHigh) {
        *status = MEA_STATUS_OVER_RANGE;
    } else if (*status == MEA_STATUS_OK && measured < kNaturalWaterFitLow) {
        *status = MEA_STATUS_UNDER_RANGE;
    }
    return r;
}

}  // namespace
