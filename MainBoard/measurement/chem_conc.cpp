/*
 * Converts conductivity to concentration: a piecewise polynomial model for per cent NaOH,
 * temperature-dependent H2SO4 coefficients, and a user table interpolated first across temperature
 * and then across conductivity. Each coefficient row is a polynomial in temperature, and it must
 * be read by the matching RisingPoly or FallingPoly. Only CHEM_ConcCurve reports MEA_STATUS_*
 * codes.
 */
#include "chem_conc.h"

#include <algorithm>
#include <cstddef>

#include "app_data.h"
#include "chem_math.h"

namespace {

// NaOH coefficient sets: coefficient i is a polynomial in T, each row from the constant term up.
constexpr float kNaohLow[5][7] = {
    {0.02656662f, -0.002469257f, 0.0001791181f, -5.317449e-06f, 8.309593e-08f, -6.619184e-10f,
     2.080705e-12f},
    {0.02399107f, -0.0002734904f, -1.239606e-05f, 5.472155e-07f, -8.948322e-09f, 6.839004e-11f,
     -2.020489e-13f},
    {0.0002908232f, -2.435375e-05f, 1.179314e-06f, -3.11945e-08f, 4.431132e-10f, -3.180186e-12f,
     9.048113e-15f},
    {-2.561925e-06f, 2.744353e-07f, -1.399049e-08f, 3.755758e-10f, -5.386714e-12f, 3.897451e-14f,
     -1.11653e-16f},
    {8.853268e-09f, -1.074637e-09f, 5.685082e-11f, -1.543818e-12f, 2.223783e-14f, -1.612027e-16f,
     4.622262e-19f},
};
// Like the low set, each row runs from the constant term up and is read by RisingPoly. The
// trailing zeros pad shorter rows to a common width.
constexpr float kNaohMid[3][6] = {
    {2.5781f, -0.109577f, -0.000226511f, 1.34339e-05f, -6.86181e-08f, 0.0f},
    {1.51082f, -0.0289934f, 0.000430374f, -3.69994e-06f, 1.30209e-08f, 0.0f},
    {0.0013558f, -0.00011827f, 3.74265e-06f, -5.97242e-08f, 4.74056e-10f, -1.4774e-12f},
};
constexpr float kNaohHigh[3][5] = {
    {16.6317f, -0.879042f, 0.00816683f, -2.6783e-05f, 0.0f},
    {1.2489f, -0.0107289f, 3.85635e-05f, 0.0f, 0.0f},
    {0.000698024f, -5.16641e-05f, 1.01077e-06f, -8.36195e-09f, 2.55764e-11f},
};

// % NaOH from the intermediate m of the two upper sets, fifth power down to the constant.
constexpr float kNaohFromM[6] = {8.38076e-12f,  -7.00818e-09f, 2.06374e-06f,
                                 -0.000223095f, 0.0276369f,    -0.0881709f};

// H2SO4 coefficients c0..c4, each a polynomial in T from the sixth power down to the constant.
constexpr float kH2so4[5][7] = {
    {1.387274e-11f, -3.841696e-09f, 3.7502383e-07f, -1.331546e-05f, -5.3458225e-05f, 0.008936941f,
     0.45716867f},
    {-1.6524235e-10f, 3.3778843e-08f, -7.4825067e-07f, -0.00027791262f, 0.024188597f, -0.6608524f,
     12.475303f},
    {-5.4836324e-10f, 2.7588695e-07f, -4.9568815e-05f, 0.0039381036f, -0.11143808f, -2.4343386f,
     188.048f},
    {5.1444244e-09f, -1.7530806e-06f, 0.0002226379f, -0.011751649f, 0.061153684f, 18.53363f,
     -614.29816f},
    {-3.6573657e-09f, 9.777674e-07f, -6.831015e-05f, -0.0034510633f, 0.7165609f, -37.210827f,
     725.43585f},
};

// Below this absolute difference, two curve temperatures or two conductivities count as equal, so
// no interpolation divides by a span that small.
constexpr float kSameValue = 1e-9f;

template <std::size_t N>
float RisingPoly(const float (&c)[N], float t);
template <std::size_t N>
float FallingPoly(const float (&c)[N], float t);
float NaohFromMolality(const float b[3], float k);

}  // namespace

float CHEM_ConcNaOH(float kappa, float temperature) {
    const float t = temperature;
    // The low and mid coefficients take mS/cm, so 0.05 S/cm becomes k = 50.
    const float k = 1000.0f * kappa;  // mS/cm
    float b[3] = {};
    if (t <= 40.0f) {
        float a[5];
        for (std::size_t i = 0; i < 5; ++i) {
            a[i] = RisingPoly(kNaohLow[i], t);
        }
        // This is a quartic in k with temperature-dependent a[i]. Results up to 5 % are returned
        // directly; above that, the mid set takes over.
        const float conc = (((a[4] * k + a[3]) * k + a[2]) * k + a[1]) * k + a[0];
        if (conc <= 5.0f) {
            return conc;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            b[i] = RisingPoly(kNaohMid[i], t);
        }
        return NaohFromMolality(b, k);
    }
    // This is the conductivity's temperature factor, about 0.999 at 25 degC and 1.46 at 50 degC,
    // so kappa / f estimates the 25 degC conductivity in S/cm.
    const double f = ((5.557e-05f - 2.927e-07f * t) * t + 0.015649f) * t + 0.57781f;
    const double k25 = f > 1e-20 ? static_cast<double>(kappa) / f : 0.0;
    // e only picks the coefficient range, and at or below 0.95 it is the answer itself. A factor
    // at or under 1e-20 gives k25 = 0 and so e = -0.014598.
    const float e = static_cast<float>(((73.118 * k25 - 2.647) * k25 + 19.534) * k25 - 0.014598);
    if (e >= 6.0f) {
        for (std::size_t i = 0; i < 3; ++i) {
            b[i] = RisingPoly(kNaohHigh[i], t);
        }
    } else if (e > 0.95f) {
        for (std::size_t i = 0; i < 3; ++i) {
            b[i] = RisingPoly(kNaohMid[i], t);
        }
    } else {
        return e;
    }
    // Both upper sets convert k, the conductivity at T in mS/cm, not k25.
    return NaohFromMolality(b, k);
}

void CHEM_H2SO4Coefficients(float temperature, float coefficients[5]) {
    if (coefficients == nullptr) {
        return;
    }
    // Outside -12.0001..100.0001 degC, the coefficients are those at the nearest bound.
    const float x = std::clamp(temperature, -12.0001f, 100.0001f);
    for (std::size_t i = 0; i < 5; ++i) {
        coefficients[i] = FallingPoly(kH2so4[i], x);
    }
}

float CHEM_ConcCurve(const ConcCurveRecord* record, float c, float temperature,
                     std::uint32_t* status) {
    std::uint32_t ignored = 0;
    // Writes go to a local when status is null, so no later assignment needs a null check.
    std::uint32_t& out_status = status != nullptr ? *status : ignored;
    out_status = MEA_STATUS_OK;
    if (record == nullptr || record->temperature_count < 2 || record->point_count < 2 ||
        record->temperature_count > CHEM_CONC_CURVE_MAX ||
        record->point_count > CHEM_CONC_CURVE_MAX) {
        out_status = MEA_STATUS_INVALID;
        return 0.0f;
    }
    const int n_t = record->temperature_count;
    const int n_c = record->point_count;
    const float* temps = record->temperatures;
    // Only the first pair is checked here; equal temperatures further along are caught once the
    // bracket is chosen.
    if (CHEM_FloatAbs(temps[1] - temps[0]) < kSameValue) {
        out_status = MEA_STATUS_INVALID;
        return 0.0f;
    }
    // The range test uses the first and last temperatures, which assumes they rise.
    if (temperature < temps[0]) {
        out_status = MEA_STATUS_UNDER_RANGE;
        return 0.0f;
    }
    if (temperature > temps[n_t - 1]) {
        out_status = MEA_STATUS_OVER_RANGE;
        return 0.0f;
    }
    int j = n_t - 2;
    for (int i = 0; i + 1 < n_t; ++i) {
        if (temps[i] <= temperature && temperature <= temps[i + 1]) {
            j = i;
            break;
        }
    }
    const float span = temps[j + 1] - temps[j];
    if (CHEM_FloatAbs(span) < kSameValue) {
        out_status = MEA_STATUS_INVALID;
        return 0.0f;
    }
    float k[CHEM_CONC_CURVE_MAX];
    for (int i = 0; i < n_c; ++i) {
        const float low = record->conductivities[j][i];
        const float high = record->conductivities[j + 1][i];
        // Example: temperatures 20 and 40, T = 25, conductivities 10 and 18 give 10 + 8 x 5 / 20 =
        // 12.
        k[i] = low + (high - low) * (temperature - temps[j]) / span;
    }
    int m = 1;
    // Takes the first neighbouring pair that encloses c in either order, so rising and falling
    // curves both work. m stays n_c when no pair does.
    while (m < n_c && !(std::min(k[m - 1], k[m]) <= c && c <= std::max(k[m - 1], k[m]))) {
        ++m;
    }
    if (m == n_c) {
        // Example: k = {2, 4, 6} and c = 1 give a rising curve with c below k[0], so the status is
        // under range.
        const bool rising = k[0] <= k[n_c - 1];
        const bool below = rising ? c < k[0] : c > k[0];
        out_status = below ? MEA_STATUS_UNDER_RANGE : MEA_STATUS_OVER_RANGE;
        return 0.0f;
    }
    // An enclosing pair of equal conductivities means c equals both, so no single concentration
    // follows.
    if (CHEM_FloatAbs(k[m] - k[m - 1]) < kSameValue) {
        out_status = MEA_STATUS_OVER_RANGE;
        return 0.0f;
    }
    const float* conc = record->concentrations;
    // Example: k = {10, 20}, concentrations {5, 15}, c = 12 give 5 + 10 x 2 / 10 = 7.
    const float value = conc[m - 1] + (conc[m] - conc[m - 1]) * (c - k[m - 1]) / (k[m] - k[m - 1]);
    return std::max(0.0f, value);
}

namespace {

// c[0] + c[1] t + c[2] t^2 + ...
template <std::size_t N>
float RisingPoly(const float (&c)[N], float t) {
    float sum = c[N - 1];
    for (std::size_t i = N - 1; i > 0; --i) {
        sum = sum * t + c[i - 1];
    }
    return sum;
}

// c[0] t^(N-1) + ... + c[N-1]
template <std::size_t N>
float FallingPoly(const float (&c)[N], float t) {
    // This is Horner's rule from c[0], the reverse of RisingPoly's order; a table read by the
    // wrong one gives a different polynomial.
    float sum = c[0];
    for (std::size_t i = 1; i < N; ++i) {
        sum = sum * t + c[i];
    }
    return sum;
}

float NaohFromMolality(const float b[3], float k) {
    // m is quadratic in k (mS/cm) with temperature-dependent b, and the quintic kNaohFromM maps it
    // to per cent.
    const float m = b[0] + b[1] * k + b[2] * k * k;
    return FallingPoly(kNaohFromM, m);
}

}  // namespace
