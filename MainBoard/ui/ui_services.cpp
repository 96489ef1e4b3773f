/*
 * Connects the application core's GUI entries to display-toolkit calls, then has each UI module
 * register its own services. UI_RegisterServices copies the current AppMainServices table,
 * overwrites four entries with the local wrappers and registers the copy, so the other entries
 * keep their values. The wrappers narrow their 32-bit arguments to the toolkit's 16-bit types. All
 * of them except the touch lookup hold the display lock for the whole call.
 */
#include "ui_services.h"

#include <cstdint>
#include <limits>
#include <mutex>

#include "app_main_services.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_page.h"
#include "gui_touch.h"
#include "ui_db_services.h"
#include "ui_display_line.h"
#include "ui_edit_copy.h"
#include "ui_idle.h"
#include "ui_main.h"
#include "ui_relay_users.h"

namespace {

void InitializeLocked();
void SetCalibrationPointLocked(std::int32_t screen_x, std::int32_t screen_y, std::int32_t raw_x,
                               std::int32_t raw_y);
std::int32_t FindTouchArea(std::int32_t raw_x, std::int32_t raw_y);
void LoadPageLocked(std::int32_t page);

}  // namespace

void UI_RegisterServices() {
    AppMainServices main_services = APP_MAIN_GetServices();
    main_services.gui_initialize = InitializeLocked;
    main_services.gui_touch_set_calibration_point = SetCalibrationPointLocked;
    main_services.gui_touch_find_area = FindTouchArea;
    main_services.gui_load_page = LoadPageLocked;
    APP_MAIN_SetServices(&main_services);

    UI_DB_RegisterServices();
    UI_Text_RegisterServices();
    UI_DisplayLine_RegisterServices();
    UI_EditCopy_RegisterServices();
    UI_Main_RegisterServices();
    UI_Idle_RegisterServices();
    UI_RelayUsers_RegisterServices();
}

namespace {

void InitializeLocked() {
    // The guard holds the lock until return, so GUI_Initialize cannot overlap a UI step that
    // draws.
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

// The front end's thread: GUI_TouchFindArea takes the display lock itself. A point beyond the
// 16-bit raw range is in no area.
std::int32_t FindTouchArea(std::int32_t raw_x, std::int32_t raw_y) {
    // A raw value outside the int16 range, such as raw_x 40000, returns -1 before the toolkit is
    // called, so the narrowing casts below never change a value.
    constexpr std::int32_t kLow = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int16_t>::max();
    if (raw_x < kLow || raw_x > kHigh || raw_y < kLow || raw_y > kHigh) {
        return -1;
    }
    return GUI_TouchFindArea(static_cast<std::int16_t>(raw_x), static_cast<std::int16_t>(raw_y));
}

// The start-up's page: no highlight.
void LoadPageLocked(std::int32_t page) {
    std::lock_guard lock(GUI_DisplayLock());
    GUI_LoadPage(static_cast<std::uint16_t>(page), GUI_FOCUS_NONE);
}

}  // namespace
