#include "app_touch.h"

namespace {

TouchCalCorners g_corners;

}  // namespace

TouchCalCorners* APP_TOUCH_GetCorners() {
    return &g_corners;
}
