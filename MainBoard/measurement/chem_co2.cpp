/*
 * Derives dissolved CO2 from a pH-type electrode's potential, then its partial pressure and
 * saturation. CHEM_CO2FromPH rescales the slope and zero point to T and turns the potential into a
 * hydrogen-ion activity. It divides that activity times bicarbonate by K1.
 * UnlimitedPartialPressure divides the result by the interpolated solubility. The two public
 * pressure routines then apply their own limits. Each public routine binds its status to a local
 * when the caller passes null, so it can write the status without checks.
 */
#include "chem_co2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "app_data.h"
#include "chem_math.h"

namespace {

constexpr double kZeroCelsius = 273.15;
constexpr double kReferenceKelvin = 298.15;  // 25 degC

// CO2 solubility (mol/L per bar) at 0, 5, ..., 60 degC.
constexpr float kSolubility[] = {0.07189f, 0.05932f, 0.05043f, 0.04336f, 0.03668f,
                                 0.03186f, 0.0282f,  0.02532f, 0.02234f, 0.02116f,
                                 0.0182f,  0.01716f, 0.01489f};
constexpr float kSolubilityStep = 5.0f;
// Just above 60 so that a float 60.0 still reaches the last table entry.
constexpr float kSolubilityLastT = 60.00001f;
static_assert(std::size(kSolubility) == 13);

// Floor for divisors near zero: the rescaled slope, the solubility and the pressure difference.
constexpr float kSmallest = 1e-9f;

// The partial pressure before its limits; false with status set when the reading or T gives
// none.
bool UnlimitedPartialPressure(const Co2Record& record, float* pressure, std::uint32_t* status);

}  // namespace

float CHEM_CarbonicPK1(const Co2Record* record) {
    if (record == nullptr) {
        return 0.0f;
    }
    const float tk = record->temperature + 273.15f;
    const float s = record->salinity;
    const float pk1 = 3404.71f / tk - 14.8435f + 0.032786f * tk +
                      (-0.0230848f - 14.3456f / tk) * std::sqrt(s) +
                      (0.429955f / tk + 0.000691881f) * s;
    // Returns K1 itself, not pK1. A negative salinity makes sqrt NaN, which CHEM_CO2FromPH then
    // reports as invalid.
    return std::pow(10.0f, -pk1);
}

float CHEM_CO2FromPH(const Co2Record* record, std::uint32_t* status) {
    std::uint32_t ignored = 0;
    std::uint32_t& out_status = status != nullptr ? *status : ignored;
    out_status = MEA_STATUS_OK;
    if (record == nullptr) {
        out_status = MEA_STATUS_INVALID;
        return 0.0f;
    }
    const double tk = static_cast<double>(record->temperature) + kZeroCelsius;
    // The slope is rescaled from 25 degC to T and its sign flipped. Example: -59.16 mV/pH at 50
    // degC gives 59.16 x 323.15 / 298.15 = 64.12. A magnitude below 1e-9 becomes +1e-9 even when
    // the slope was negative.
    double s = -static_cast<double>(record->slope) * tk / kReferenceKelvin;
    if (std::fabs(s) < kSmallest) {
        s = kSmallest;
    }
    // The zero point is scaled about pH 7, so a zero_ph of 7 stays 7 at any T.
    const double ph_c = (static_cast<double>(record->zero_ph) - 7.0) * kReferenceKelvin / tk + 7.0;
    const double h = std::pow(10.0, record->potential / s - ph_c);
    // h and K1 are positive, so only a negative bicarbonate makes the result negative.
    const double a = h * record->bicarbonate;
    const float result = static_cast<float>(a / CHEM_CarbonicPK1(record));
    if (!CHEM_IsFinite(result)) {
        out_status = MEA_STATUS_INVALID;
        return result;
    }
    if (result < 0.0f) {
        out_status = MEA_STATUS_UNDER_RANGE;
        return 0.0f;
    }
    return result;
}

bool CHEM_CO2Solubility(float temperature, float* solubility) {
    // Checked before the index is formed: past 60 degC it would read beyond the table, and a
    // T that is not finite has no index.
    if (solubility == nullptr || !CHEM_IsFinite(temperature) || temperature < 0.0f ||
        temperature > kSolubilityLastT) {
        return false;
    }
    const std::size_t last = std::size(kSolubility) - 1;
    // Truncation picks the 5-degree interval. Example: 12.5 degC gives i = 2 and position 0.5, so
    // 0.05043 + (0.04336 - 0.05043) x 0.5 = 0.046895.
    const auto i = static_cast<std::size_t>(temperature / kSolubilityStep);
    // Reached only for T from 60 to 60.00001.
    if (i >= last) {
        *solubility = kSolubility[last];
        return true;
    }
    const double low = kSolubility[i];
    const double high = kSolubility[i + 1];
    const double position = (static_cast<double>(temperature) - 5.0 * static_cast<double>(i)) / 5.0;
    *solubility = static_cast<float>(low + (high - low) * position);
    return true;
}

float CHEM_CO2PartialPressure(const Co2Record* record, std::uint32_t* status) {
    std::uint32_t ignored = 0;
    std::uint32_t& out_status = status != nullptr ? *status : ignored;
    float p = 0.0f;
    if (record == nullptr) {
        out_status = MEA_STATUS_INVALID;
        return 0.0f;
    }
    if (!UnlimitedPartialPressure(*record, &p, &out_status)) {
        return 0.0f;
    }
    if (p < 0.0f) {
        out_status = MEA_STATUS_UNDER_RANGE;
        return 0.0f;
    }
    if (p > 2.00001f) {
        out_status = MEA_STATUS_OVER_RANGE;
        return 2.0f;
    }
    out_status = MEA_STATUS_OK;
    return p;
}

float CHEM_CO2Saturation(const Co2Record* record, std::uint32_t* status) {
    std::uint32_t ignored = 0;
    std::uint32_t& out_status = status != nullptr ? *status : ignored;
    float p = 0.0f;
    if (record == nullptr) {
        out_status = MEA_STATUS_INVALID;
        return 0.0f;
    }
    if (!UnlimitedPartialPressure(*record, &p, &out_status)) {
        return 0.0f;
    }
    // The polynomial in T - 20 gives water-vapour pressure in hPa, 23.373 at 20 degC. Clamping
    // keeps it inside -10..80 degC.
    const float h = std::clamp(record->temperature, -10.0f, 80.0f) - 20.0f;
    const float vapour =
        ((((3.042e-08f * h + 5.3782e-06f) * h + 0.00059652f) * h + 0.039262f) * h + 1.4478f) * h +
        23.373f;
    // Only magnitudes below 1e-9 are replaced. A process pressure below the vapour pressure stays
    // negative and ends as under range.
    float d = record->pressure - vapour;
    if (CHEM_FloatAbs(d) < kSmallest) {
        d = kSmallest;
    }
    // p is in bar and d in hPa. Example: 0.02 bar over 1000 hPa gives 0.02 x 100000 / 1000 = 2 %.
    const float saturation = p * 100000.0f / d;
    if (saturation < 0.0f) {
        out_status = MEA_STATUS_UNDER_RANGE;
        return 0.0f;
    }
    if (saturation > 200.00001f) {
        out_status = MEA_STATUS_OVER_RANGE;
        return 200.0f;
    }
    out_status = MEA_STATUS_OK;
    return saturation;
}

namespace {

// status must not be null here: both callers pass their bound status. A NaN T gets past both
// comparisons below, fails the solubility call and gives MEA_STATUS_INVALID.
bool UnlimitedPartialPressure(const Co2Record& record, float* pressure, std::uint32_t* status) {
    const float co2 = CHEM_CO2FromPH(&record, status);
    if (*status != MEA_STATUS_OK) {
        return false;
    }
    const float t = record.temperature;
    // Unlike CHEM_CO2Solubility, exactly 60.00001 is rejected here.
    if (t >= kSolubilityLastT) {
        *status = MEA_STATUS_OVER_RANGE;
        return false;
    }
    if (t < 0.0f) {
        *status = MEA_STATUS_UNDER_RANGE;
        return false;
    }
    float solubility = 0.0f;
    if (!CHEM_CO2Solubility(t, &solubility)) {
        *status = MEA_STATUS_INVALID;
        return false;
    }
    *pressure = co2 / std::max(solubility, kSmallest);
    return true;
}

}  // namespace
