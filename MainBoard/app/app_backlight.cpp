#include "app_backlight.h"

namespace {

DisplaySettings g_settings;

}  // namespace

DisplaySettings* APP_BACKLIGHT_GetSettings() {
    return &g_settings;
}
