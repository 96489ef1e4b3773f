/*
 * Float helpers for the chemistry code: a finiteness test built on FMT_FloatClass, a bitwise
 * absolute value, a status-aware percentage deviation and a quadratic solver. Results come back
 * through return values and output pointers with MEA_STATUS_* codes.
 */
#include "chem_math.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app_data.h"
#include "app_format.h"

bool CHEM_IsFinite(float value) {
    const int value_class = FMT_FloatClass(value);
    // Any class FMT_FloatClass reports other than these two gives false.
    return value_class == FMT_FLOAT_NORMAL || value_class == FMT_FLOAT_ZERO;
}

float CHEM_FloatAbs(float x) {
    // Clears the sign bit, so -2.5 becomes 2.5.
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu);
}

void CHEM_PercentDeviation(std::uint8_t status_a, std::uint8_t status_b, float a, float b,
                           float* deviation, std::uint8_t* status) {
    if (deviation == nullptr || status == nullptr) {
        return;
    }
    // A non-OK input status is passed on, a's first, and deviation is left unwritten.
    if (status_a != MEA_STATUS_OK) {
        *status = status_a;
        return;
    }
    if (status_b != MEA_STATUS_OK) {
        *status = status_b;
        return;
    }
    // The deviation is relative to the smaller value: a = 100, b = 110 gives 10, and a = 110, b =
    // 100 gives -10. A value beyond 1000 % is still written.
    const float value = (b - a) / std::min(a, b) * 100.0f;
    *deviation = value;
    if (!CHEM_IsFinite(value)) {
        *status = MEA_STATUS_INVALID;
    } else if (CHEM_FloatAbs(value) > 1000.0f) {
        *status = MEA_STATUS_OVER_RANGE;
    } else {
        *status = MEA_STATUS_OK;
    }
}

float CHEM_SolveQuadratic(std::uint32_t order, const ChemQuadratic* coefficients, float y,
                          float offset, std::uint32_t* status) {
    std::uint32_t ignored = 0;
    std::uint32_t& out_status = status != nullptr ? *status : ignored;
    out_status = MEA_STATUS_OK;
    if (coefficients == nullptr) {
        out_status = MEA_STATUS_INVALID;
        return 0.0f;
    }
    const double linear = coefficients->linear;
    const double square = coefficients->square;
    const double target = static_cast<double>(y) - offset;
    // Order 2 uses only the linear term.
    if (order == 2) {
        if (std::fabs(linear) < 1e-9) {
            out_status = MEA_STATUS_OVER_RANGE;
            return 0.0f;
        }
        return static_cast<float>(target / linear);
    }
    if (std::fabs(square) < 1e-14) {
        if (std::fabs(linear) < 1e-5) {
            return 0.0f;
        }
        return static_cast<float>(target / linear);
    }
    // Solves square x^2 + linear x = target with +sqrt: 1, 2, 3 give (4 - 2) / 2 = 1. A
    // discriminant of 0 or below returns 0 with status OK.
    const double discriminant = linear * linear + 4.0 * square * target;
    if (discriminant <= 0.0) {
        return 0.0f;
    }
    const double x = (std::sqrt(discriminant) - linear) / (2.0 * square);
    if (x < 1e-29) {
        out_status = MEA_STATUS_UNDER_RANGE;
    }
    return static_cast<float>(x);
}
