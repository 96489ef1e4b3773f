#include "ui_services.h"

#include <cstdint>
#include <mutex>

#include "app_main.h"
#include "app_settings.h"
#include "app_touch.h"
#include "gui_display.h"
#include "gui_page.h"
#include "gui_touch.h"
#include "ui_db_services.h"
#include "ui_display_line.h"

namespace {

// The screen points of the stored raw corners, in the order of TouchCalCorners.
struct ScreenPoint {
    std::int16_t x;
    std::int16_t y;
};
constexpr ScreenPoint kStoredCornerTargets[APP_TOUCH_CORNERS] = {
    {.x = 40, .y = 30}, {.x = 280, .y = 30}, {.x = 280, .y = 210}, {.x = 40, .y = 210}};

void InitializeLocked();
void SetCalibrationPointLocked(std::int32_t screen_x, std::int32_t screen_y, std::int32_t raw_x,
                               std::int32_t raw_y);
void LoadPageLocked(std::int32_t page);
void ApplyTouchCalibration();

}  // namespace

void UI_RegisterServices() {
    AppMainServices main_services = APP_MAIN_GetServices();
    main_services.gui_initialize = InitializeLocked;
    main_services.gui_touch_set_calibration_point = SetCalibrationPointLocked;
    main_services.gui_load_page = LoadPageLocked;
    APP_MAIN_SetServices(&main_services);

    AppSettingsServices settings_services = APP_SETTINGS_GetServices();
    settings_services.apply_touch_calibration = ApplyTouchCalibration;
    APP_SETTINGS_SetServices(&settings_services);

    UI_DB_RegisterServices();
    UI_DisplayLine_RegisterServices();
}

namespace {

void InitializeLocked() {
    std::lock_guard lock(GUI_DisplayLock());
    GUI_Initialize();
}

void SetCalibrationPointLocked(std::int32_t screen_x, std::int32_t screen_y, std::int32_t raw_x,
                               std::int32_t raw_y) {
    std::lock_guard lock(GUI_DisplayLock());
    GUI_TouchSetCalibrationPoint(
        static_cast<std::int16_t>(screen_x), static_cast<std::int16_t>(screen_y),
        static_cast<std::int16_t>(raw_x), static_cast<std::int16_t>(raw_y));
}

// The start-up's page: no highlight.
void LoadPageLocked(std::int32_t page) {
    std::lock_guard lock(GUI_DisplayLock());
    GUI_LoadPage(static_cast<std::uint16_t>(page), GUI_FOCUS_NONE);
}

void ApplyTouchCalibration() {
    const TouchCalCorners& corners = *APP_TOUCH_GetCorners();
    std::lock_guard lock(GUI_DisplayLock());
    for (std::uint8_t k = 0; k < APP_TOUCH_CORNERS; ++k) {
        GUI_TouchSetCalibrationPoint(kStoredCornerTargets[k].x, kStoredCornerTargets[k].y,
                                     static_cast<std::int16_t>(corners.raw_x[k]),
                                     static_cast<std::int16_t>(corners.raw_y[k]));
    }
}

}  // namespace
