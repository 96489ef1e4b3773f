/*
 * Owns the program-long touch calibration corners and shared key state records.
 */
#include "app_touch.h"

namespace {

TouchCalCorners g_corners;
TouchKeyState g_key_state{};

}  // namespace

TouchCalCorners* APP_TOUCH_GetCorners() {
    return &g_corners;
}

TouchKeyState* APP_TOUCH_GetKeyState() {
    return &g_key_state;
}
