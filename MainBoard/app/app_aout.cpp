#include "app_aout.h"

namespace {

AoutConfig g_config[APP_AOUT_COUNT];
AoutCalRecord g_calibration[APP_AOUT_RANGE_COUNT][APP_AOUT_COUNT];

}  // namespace

AoutConfig* APP_AOUT_GetConfig(std::uint8_t output) {
    return output < APP_AOUT_COUNT ? &g_config[output] : nullptr;
}

AoutCalRecord* APP_AOUT_GetCalibration(std::uint8_t output, std::uint8_t range) {
    return output < APP_AOUT_COUNT && range < APP_AOUT_RANGE_COUNT ? &g_calibration[range][output]
                                                                   : nullptr;
}
