#include "app_ain.h"

namespace {

AinCalRecord g_calibration[APP_AIN_CAL_RECORDS];

}  // namespace

AinCalRecord* APP_AIN_GetCalibration(std::uint8_t index) {
    return index < APP_AIN_CAL_RECORDS ? &g_calibration[index] : nullptr;
}
