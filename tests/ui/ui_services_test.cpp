// The UI's entries in the application's service tables: registered without disturbing the other
// layers' entries, and the calibration they set at start-up and, through the application core's
// entry, from the stored corners.
#include "ui_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "app_log.h"
#include "app_main.h"
#include "app_services.h"
#include "app_settings.h"
#include "app_settings_output.h"
#include "app_touch.h"
#include "gui_display.h"
#include "gui_touch.h"
#include "settings_test_support.h"
#include "ui_edit_copy.h"

namespace {

using Eight = std::array<std::int32_t, 8>;
// Two tests compare against this same array: the calibration left by the start-up's four default
// corners, and the one loaded from the factory corners.
constexpr Eight kDefaultC = {1540, 1720, 4740, 1720, 1540, 4120, 4740, 4120};

// Copies the eight coefficients under the display lock, so the test compares a snapshot with
// kDefaultC rather than reading the calibration while it is unlocked.
Eight Calibration() {
    std::lock_guard lock(GUI_DisplayLock());
    Eight c{};
    std::copy(std::begin(GUI_TouchGetCalibration().c), std::end(GUI_TouchGetCalibration().c),
              c.begin());
    return c;
}

// Any nonzero valid flag counts as a usable calibration.
bool CalibrationValid() {
    std::lock_guard lock(GUI_DisplayLock());
    return GUI_TouchGetCalibration().valid != 0;
}

// SetUp installs a main-services table holding only a poll entry that records its call, and only
// then registers the UI's and the settings' services. That order lets a test check that the UI's
// registration keeps an entry it does not own.
class UiServices : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        AppMainServices main_services{};
        main_services.sensor_controller_poll = [] { settings_test::Record("controller_poll"); };
        APP_MAIN_SetServices(&main_services);
        UI_RegisterServices();
        APP_SERVICES_RegisterSettings();  // as the start-up does
    }
    // Clearing the main services keeps this fixture's entries out of later tests.
    void TearDown() override {
        APP_MAIN_SetServices(nullptr);
        SettingsFixture::TearDown();
    }
};

// Without the fixture, the settings services are cleared before the UI registers.
// apply_touch_calibration then stays null, so that entry comes from the application core's
// registration and not the UI's. The main services are cleared at the end because no TearDown runs
// here.
TEST(UiServicesAlone, RegistrationLeavesTheApplicationCoresEntries) {
    APP_SETTINGS_SetServices(nullptr);
    UI_RegisterServices();
    EXPECT_EQ(APP_SETTINGS_GetServices().apply_touch_calibration, nullptr);
    APP_MAIN_SetServices(nullptr);
}

TEST_F(UiServices, RegistrationFillsOnlyTheUisEntries) {
    const AppMainServices& main_services = APP_MAIN_GetServices();
    EXPECT_NE(main_services.gui_initialize, nullptr);
    EXPECT_NE(main_services.gui_touch_set_calibration_point, nullptr);
    EXPECT_NE(main_services.gui_touch_find_area, nullptr);
    EXPECT_NE(main_services.gui_load_page, nullptr);
    EXPECT_NE(main_services.ui_main_initialize, nullptr);
    EXPECT_NE(main_services.ui_main_process, nullptr);
    EXPECT_NE(main_services.gui_task, nullptr);
    ASSERT_NE(main_services.sensor_controller_poll, nullptr) << "another layer's entry stays";
    // Calling the surviving entry must reach the fixture's lambda; the single "controller_poll"
    // record checked below proves it.
    main_services.sensor_controller_poll();

    const AppSettingsServices& settings_services = APP_SETTINGS_GetServices();
    EXPECT_EQ(settings_services.edit_copy_load_all, UI_EditCopy_LoadAll) << "the UI's entry";
    EXPECT_EQ(settings_services.pid_bind_display_line, UI_Pid_RestoreDisplayLine);
    EXPECT_EQ(settings_services.edit_copy_set_aout_default_range, UI_EditCopy_SetAoutDefaultRange);
    EXPECT_EQ(settings_services.edit_copy_set_setpoint_defaults, UI_EditCopy_SetSetpointDefaults);
    EXPECT_EQ(settings_services.edit_copy_set_pid_defaults, UI_EditCopy_SetPidDefaults);
    EXPECT_EQ(settings_test::g_calls, (std::vector<std::string>{"controller_poll"}));
    EXPECT_NE(APP_LOG_GetDisplayLineHooks().read_line, nullptr);
}

TEST_F(UiServices, StartUpStepsDrawTheWhiteFrameAndSetTheDefaultCalibration) {
    const AppMainServices& services = APP_MAIN_GetServices();
    {
        std::lock_guard lock(GUI_DisplayLock());
        // The frame starts with every byte 0, so the 0xFF checked below can only come from
        // gui_initialize.
        GUI_FillRect(0, 0, 319, 239, 0);
    }
    services.gui_initialize();
    // These four corners go through the registered entry one by one. After the fourth, the
    // calibration must be valid and equal kDefaultC.
    const std::int32_t corners[4][4] = {
        {30, 20, 184, 192}, {290, 20, 444, 192}, {290, 220, 444, 392}, {30, 220, 184, 392}};
    for (const auto& c : corners) {
        services.gui_touch_set_calibration_point(c[0], c[1], c[2], c[3]);
    }
    // 0xFF is two packed 4-bit pixels, both at level 15.
    EXPECT_EQ(GUI_GetFrameBuffer()[12345], 0xFF);
    EXPECT_TRUE(CalibrationValid());
    EXPECT_EQ(Calibration(), kDefaultC);
}

// A front-end touch reaches its key: the registered area lookup converts the raw point through
// the calibration and finds the page's area (before, every touch gave "no key").
TEST_F(UiServices, TouchesMapToTheKeyOfTheirArea) {
    const AppMainServices& services = APP_MAIN_GetServices();
    services.gui_initialize();
    const std::int32_t corners[4][4] = {
        {30, 20, 184, 192}, {290, 20, 444, 192}, {290, 220, 444, 392}, {30, 220, 184, 392}};
    for (const auto& c : corners) {
        services.gui_touch_set_calibration_point(c[0], c[1], c[2], c[3]);
    }
    {
        std::lock_guard lock(GUI_DisplayLock());
        // The touch area table is shared state. It is emptied before the single full-screen area
        // is added and again at the end, so no area leaks into other tests.
        GUI_TouchClearAreas();
        GUI_TouchAddArea(0, 0, 319, 239, 44);  // a general key's area over the whole screen
    }
    EXPECT_EQ(services.gui_touch_find_area(314, 292), 44);
    EXPECT_EQ(APP_TOUCH_PointToKey(314, 292), 0x302AU);
    // A raw x of 70000 finds no key even though area 44 covers the whole screen.
    EXPECT_EQ(APP_TOUCH_PointToKey(70000, 292), APP_KEY_NONE) << "beyond the raw range";
    {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_TouchClearAreas();
    }
}

TEST_F(UiServices, LoadingTheFactoryCornersGivesTheDefaultCalibration) {
    APP_MAIN_GetServices().gui_initialize();
    // Each step must report 1. LoadAll applies the stored corners through apply_touch_calibration,
    // which SetUp's APP_SERVICES_RegisterSettings provides.
    ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
    ASSERT_EQ(APP_SETTINGS_DefaultTouchCal(), 1);  // as the start-up does
    ASSERT_EQ(APP_SETTINGS_LoadAll(), 1);
    // By script: (194, 202), (434, 202), (434, 382), (194, 382) at (40, 30), (280, 30),
    // (280, 210), (40, 210) extrapolate to the same screen corners as the start-up's defaults.
    EXPECT_TRUE(CalibrationValid());
    EXPECT_EQ(Calibration(), kDefaultC);
}

TEST_F(UiServices, StoredCornersAreAppliedInTheirOrder) {
    APP_MAIN_GetServices().gui_initialize();
    TouchCalCorners& corners = *APP_TOUCH_GetCorners();
    const TouchCalCorners saved = corners;
    // The first array holds the x values and the second the y values. Stored corner 0 is (300,
    // 200) and lands in slot 0, and 1 is (100, 200) in slot 1. Corner 2 is (100, 400) and lands in
    // slot 3, while 3 is (300, 400) in slot 2.
    corners = TouchCalCorners{{300, 100, 100, 300}, {200, 200, 400, 400}};
    APP_SETTINGS_GetServices().apply_touch_calibration();
    {
        std::lock_guard lock(GUI_DisplayLock());
        const TouchCalibration& calibration = GUI_TouchGetCalibration();
        // Screen (40, 30) is corner 0, (280, 30) 1, (280, 210) 3 and (40, 210) 2.
        const std::int32_t raw[4][2] = {{300, 200}, {100, 200}, {300, 400}, {100, 400}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(calibration.corners[k].raw_x, raw[k][0]) << "corner " << k;
            EXPECT_EQ(calibration.corners[k].raw_y, raw[k][1]) << "corner " << k;
        }
    }
    // The corner record is shared, so the saved copy is put back for later tests.
    corners = saved;
}

}  // namespace
