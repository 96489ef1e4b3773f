// Touches and keys: the touch point to key mapping per screen, the key scanner from the front
// end's press (press, repeat and release words, on the scanner's soft timer too), the touch
// calibration operations and the corners the settings load hands to the graphics engine; and the
// front end's thread pressing and mapping while the application task scans and changes screens.
#include "app_touch.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "app_digin.h"
#include "app_main.h"
#include "app_screen.h"
#include "app_services.h"
#include "app_settings.h"
#include "app_settings_output.h"
#include "app_timer.h"
#include "settings_test_support.h"
#include "vt_timer.h"

namespace {

constexpr std::uint32_t kOtherScreen = 0xA010;
constexpr std::uint32_t kKey = 0x3001;

std::atomic<std::int32_t> g_area{-1};

using Corner = std::array<std::int32_t, 4>;  // screen x, y, raw x, y
std::vector<Corner> g_corners;

void UseAreaFinder() {
    AppMainServices services{};
    services.gui_touch_find_area = [](std::int32_t, std::int32_t) { return g_area.load(); };
    services.gui_touch_set_calibration_point = [](std::int32_t sx, std::int32_t sy, std::int32_t rx,
                                                  std::int32_t ry) {
        g_corners.push_back({sx, sy, rx, ry});
    };
    APP_MAIN_SetServices(&services);
}

class AppTouch : public ::testing::Test {
  protected:
    void SetUp() override {
        UseAreaFinder();
        g_corners.clear();
        TouchKeyState& keys = *APP_TOUCH_GetKeyState();
        keys.key_code.store(0);
        keys.key_state.store(0);
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        APP_KEY_Reset();
        APP_KEY_TakeWord(nullptr);
    }
    void TearDown() override {
        APP_MAIN_SetServices(nullptr);
        APP_SCREEN_SetCurrent(0);
        g_area.store(-1);
        VT_TIMER_ResetForTest_i();
    }
};

TEST_F(AppTouch, PointGivesTheKeyOfTheCurrentScreensMapThenOfTheGeneralMap) {
    struct Case {
        std::uint32_t screen;
        std::int32_t area;
        std::uint32_t key;
    };
    const Case cases[] = {
        {SCREEN_CONC_CURVE, 84, 0x3087},  {SCREEN_CONC_CURVE, 50, 0x3065},
        {SCREEN_CONC_CURVE, 33, 0x301F},  {SCREEN_CONC_CURVE, 31, 0x301D},  // general map
        {SCREEN_CONC_CURVE, 0, 0x3041},   {SCREEN_HOME, 10, 0x1001},
        {SCREEN_HOME, 25, 0x1010},        {SCREEN_HOME_MENU, 17, 0x1008},
        {SCREEN_TREND, 10, 0x1001},       {SCREEN_TREND_VIEW, 25, 0x1010},
        {SCREEN_HOME, 120, APP_KEY_NONE}, {SCREEN_KEYBOARD, 4, 0x300C},
        {SCREEN_KEYBOARD, 8, 0x3010},     {SCREEN_KEYBOARD, 19, 0x301B},
        {SCREEN_KEYBOARD, 91, 0x30DC},    {SCREEN_HOME, 0, 0x3041},  // general map
        {kOtherScreen, 6, 0x3001},        {kOtherScreen, 10, 0x3005},
        {kOtherScreen, 2, 0x3043},        {kOtherScreen, 44, 0x302A},
        {kOtherScreen, 84, APP_KEY_NONE}, {kOtherScreen, 0x10006, 0x3001},  // low 16 bits
        {kOtherScreen, -1, APP_KEY_NONE}, {SCREEN_HOME, -1, APP_KEY_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "screen " << c.screen << " area " << c.area);
        APP_SCREEN_SetCurrent(c.screen);
        g_area.store(c.area);
        EXPECT_EQ(APP_TOUCH_PointToKey(100, 100), c.key);
    }
    APP_MAIN_SetServices(nullptr);
    EXPECT_EQ(APP_TOUCH_PointToKey(100, 100), APP_KEY_NONE) << "no graphics engine: no area";
}

// The front end's press and release, and the words the scanner posts, by step.
using Words = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

void Press(std::uint32_t code) {
    TouchKeyState& keys = *APP_TOUCH_GetKeyState();
    keys.key_code.store(code);
    keys.key_state.store(KEY_STATE_HELD);
    keys.hold_counter.store(30);
}

void Release() {
    APP_TOUCH_GetKeyState()->key_code.store(APP_KEY_NONE);
}

// Steps 1..steps of 20 ms after the press, released before step release_step.
Words PressFor(std::uint32_t code, std::uint32_t release_step, std::uint32_t steps) {
    Words words;
    Press(code);
    for (std::uint32_t step = 1; step <= steps; ++step) {
        if (step == release_step) {
            Release();
        }
        APP_KEY_ScanTick();
        std::uint32_t word = 0;
        if (APP_KEY_TakeWord(&word) == 1) {
            words.emplace_back(step, word);
        }
    }
    return words;
}

TEST_F(AppTouch, ScannerPostsPressRepeatsAndRelease) {
    struct Case {
        const char* name;
        std::uint32_t code;
        std::uint32_t release_step;
        Words words;
    };
    // Worked by hand from the 20 ms steps: the press on the second step, the repeat state 29
    // steps later, then a repeat every 10 steps (780 ms and 980 ms after the press).
    const Case cases[] = {
        {"held for one second",
         kKey,
         53,
         {{2, kKey},
          {41, kKey | APP_KEY_REPEAT},
          {51, kKey | APP_KEY_REPEAT},
          {53, kKey | APP_KEY_RELEASED_REPEATING}}},
        {"released after 380 ms", kKey, 21, {{2, kKey}, {21, kKey | APP_KEY_RELEASED}}},
        {"released 580 ms after the press", kKey, 31, {{2, kKey}, {31, kKey | APP_KEY_RELEASED}}},
        {"released once the repeat state began",
         kKey,
         32,
         {{2, kKey}, {32, kKey | APP_KEY_RELEASED_REPEATING}}},
        {"a click on no key", APP_KEY_NONE, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PressFor(c.code, c.release_step, 80), c.words);
        EXPECT_EQ(APP_TOUCH_GetKeyState()->key_code.load(), 0u) << "released: reads 0";
        EXPECT_EQ(APP_TOUCH_GetKeyState()->key_state.load(), KEY_STATE_IDLE);
    }
}

TEST_F(AppTouch, ScannerRunsOnItsSoftTimerEvery20Ms) {
    ASSERT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_KEY_SCAN), 1);
    Press(kKey);
    std::vector<std::uint32_t> press_at;  // in 10 ms ticks
    for (std::uint32_t tick = 1; tick <= 10; ++tick) {
        APP_TIMER_Tick();
        APP_TIMER_RunExpired(1, 1);  // as the UI step does
        if (APP_KEY_TakeWord(nullptr) == 1) {
            press_at.push_back(tick);
        }
    }
    EXPECT_EQ(press_at, (std::vector<std::uint32_t>{4}));
    Release();
    APP_KEY_Reset();
    EXPECT_EQ(APP_KEY_TakeWord(nullptr), 0) << "a reset drops a pending word";
}

TEST_F(AppTouch, CalibrationAreasIncludeTheirEdges) {
    const TouchRect areas[] = {{10, 20, 30, 40}, {100, 100, 100, 100}};
    const TouchCalOps& ops = APP_TOUCH_GetCalOps();
    ops.set_areas(areas, 2);
    struct Case {
        TouchPoint point;
        std::uint8_t area;
        std::uint8_t inside;
    };
    const Case cases[] = {
        {{10, 20}, 0, 1},   {{30, 40}, 0, 1}, {{20, 30}, 0, 1}, {{9, 30}, 0, 0},
        {{31, 30}, 0, 0},   {{20, 19}, 0, 0}, {{20, 41}, 0, 0}, {{100, 100}, 1, 1},
        {{101, 100}, 1, 0}, {{20, 30}, 2, 0},  // area not set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.point.x << "," << c.point.y << " area " << int{c.area});
        EXPECT_EQ(ops.in_area(c.point, c.area), c.inside);
    }
    EXPECT_EQ(ops.constant0, 0xFF00u);
    EXPECT_EQ(ops.constant1, 0u);
}

TEST_F(AppTouch, StoredCornersAreHandedToTheGraphicsEngineWithTheirTargets) {
    TouchCalCorners& corners = *APP_TOUCH_GetCorners();
    const TouchCalCorners saved = corners;
    const TouchCalOps& ops = APP_TOUCH_GetCalOps();
    for (std::uint8_t k = 0; k < 4; ++k) {
        ops.store_raw_point({100 + k, 200 + k}, k);
    }
    ops.store_raw_point({999, 999}, 4);  // the check point is not a corner
    ops.apply();
    EXPECT_EQ(
        g_corners,
        (std::vector<Corner>{
            {40, 30, 100, 200}, {280, 30, 101, 201}, {280, 210, 102, 202}, {40, 210, 103, 203}}));
    APP_MAIN_SetServices(nullptr);
    ops.apply();  // skipped while the graphics engine has not registered
    corners = saved;
}

class AppTouchSettings : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        UseAreaFinder();
        g_corners.clear();
        APP_SERVICES_RegisterSettings();
    }
    void TearDown() override {
        APP_MAIN_SetServices(nullptr);
        SettingsFixture::TearDown();
    }
};

TEST_F(AppTouchSettings, LoadingTheDefaultCornersAppliesThem) {
    ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
    ASSERT_EQ(APP_SETTINGS_DefaultTouchCal(), 1);
    APP_SETTINGS_LoadAll();
    EXPECT_EQ(
        g_corners,
        (std::vector<Corner>{
            {40, 30, 194, 202}, {280, 30, 434, 202}, {280, 210, 434, 382}, {40, 210, 194, 382}}));
    EXPECT_EQ(APP_SETTINGS_GetServices().digin_reconfigure, &APP_DIGIN_Reconfigure);
}

// The front end's thread clicks and maps points while the application task scans and switches
// between a screen with a map for the area and one without.
TEST_F(AppTouch, FrontEndThreadMeetsTheScannerAndTheScreenChanges) {
    g_area.store(84);
    std::atomic<bool> stop{false};
    std::atomic<std::uint32_t> wrong{0};
    std::thread front_end([&] {
        while (!stop.load()) {
            const std::uint32_t key = APP_TOUCH_PointToKey(10, 10);
            if (key != 0x3087 && key != APP_KEY_NONE) {
                wrong.fetch_add(1);
            }
            Press(key);
            Release();
        }
    });
    for (std::uint32_t step = 0; step < 20000; ++step) {
        APP_SCREEN_SetCurrent(step % 2 == 0 ? SCREEN_CONC_CURVE : kOtherScreen);
        APP_KEY_ScanTick();
        APP_KEY_TakeWord(nullptr);
    }
    stop.store(true);
    front_end.join();
    EXPECT_EQ(wrong.load(), 0u);
    APP_KEY_ScanTick();
    EXPECT_EQ(APP_TOUCH_GetKeyState()->key_code.load(), 0u) << "the last release is seen";
}

}  // namespace
