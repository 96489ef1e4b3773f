/*
 * Polynomials in temperature for the amperometric oxygen model: the membrane factor and the
 * current it compensates, water vapour pressure, fresh-water solubility and the salinity term.
 * Each is evaluated in Horner form in single precision, and no state is kept between calls.
 */
#include "chem_o2.h"
#include "sensor_type.h"

// A quartic in t = T - 25, not in T. The gas-phase ppm type has its own coefficient set; every
// other type uses the second set.
float CHEM_O2MembraneFactor(std::uint8_t sensor_type, float t) {
    if (sensor_type == SENSOR_TYPE_O2_GAS_PPM) {
        return (((-3.8656548e-12f * t - 2.1038324e-9f) * t + 1.484264e-6f) * t + 3.004561e-4f) * t +
               0.027918719f;
    }
    return (((-5.154592e-12f * t - 3.22459e-10f) * t + 7.850421e-7f) * t + 2.280794e-4f) * t +
           0.024974f;
}

// At 25 degC t is 0, so the divisor is exactly 1 and the current passes unchanged.
float CHEM_O2CompensatedCurrent(std::uint8_t sensor_type, float current, float temperature) {
    const float t = temperature - 25.0f;
    return current / (CHEM_O2MembraneFactor(sensor_type, t) * t + 1.0f);
}

// A quintic in T - 20, so at 20 degC it returns the constant 23.373 hPa.
float CHEM_O2VapourPressure(float temperature) {
    const float u = temperature - 20.0f;
    return ((((3.042e-8f * u + 5.3782e-6f) * u + 5.9652e-4f) * u + 0.039262f) * u + 1.4478f) * u +
           23.373f;
}

float CHEM_O2Solubility(float temperature) {
    const float x = temperature;
    return ((((-2.7825549e-9f * x + 8.261194e-7f) * x - 1.1381568e-4f) * x + 0.008538494f) * x -
            0.4102272f) *
               x +
           14.646009f;
}

float CHEM_O2SalinityFactor(float temperature) {
    const float x = temperature;
    return ((((((4.688701e-13f * x - 1.643671e-10f) * x + 2.261889e-8f) * x - 1.6465789e-6f) * x +
              7.961664e-5f) *
                 x -
             0.0030706192f) *
                x +
            0.087336294f);
}
