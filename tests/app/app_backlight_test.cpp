// The backlight on a virtual tick with a main-loop pass every 10 ms: dimming after the idle time,
// waking with the fade of one level per expiry of slot 8, the dim levels of both modes, what keeps
// the display bright, the brightness setting and the display set-up screen, and dimming minutes 0.
#include "app_backlight.h"

#include <gtest/gtest.h>

#include <vector>

#include "app_channel.h"
#include "app_screen.h"
#include "app_timer.h"
#include "app_topology.h"
#include "app_touch.h"
#include "settings_test_support.h"
#include "vt_timer.h"

namespace {

constexpr std::uint32_t kOtherScreen = 0xA010;  // the message list: nothing special here
// Each Pass advances the virtual timer by one 10 ms tick.
constexpr std::uint32_t kPassesPerSecond = 100;

// The tick runs before Process, so Process sees the timers already advanced by this pass.
void Pass() {
    APP_TIMER_Tick();
    APP_BACKLIGHT_Process();
}

void Seconds(std::uint32_t seconds) {
    for (std::uint32_t k = 0; k < seconds * kPassesPerSecond; ++k) {
        Pass();
    }
}

// The output after each of `passes` passes.
std::vector<std::uint8_t> Trace(std::uint32_t passes) {
    std::vector<std::uint8_t> outputs;
    for (std::uint32_t k = 0; k < passes; ++k) {
        Pass();
        outputs.push_back(APP_BACKLIGHT_GetOutput());
    }
    return outputs;
}

// A click: one pass pressed, then released.
void Touch() {
    // The flag is set for exactly one pass and cleared before the next, so the release is seen on
    // the following pass. The dimming time is expected to restart from that release.
    APP_TOUCH_GetKeyState()->touch_flag.store(2);
    Pass();
    APP_TOUCH_GetKeyState()->touch_flag.store(0);
}

// The passes (counted from 1) at which the output changed, and the levels it took.
struct Steps {
    std::vector<std::uint32_t> at;
    std::vector<std::uint8_t> levels;
};
// `start` is the level before the first traced pass; a change on that first pass is reported at
// pass 1.
Steps StepsOf(const std::vector<std::uint8_t>& outputs, std::uint8_t start) {
    Steps steps;
    std::uint8_t last = start;
    for (std::uint32_t k = 0; k < outputs.size(); ++k) {
        if (outputs[k] != last) {
            steps.at.push_back(k + 1);
            steps.levels.push_back(outputs[k]);
            last = outputs[k];
        }
    }
    return steps;
}

class AppBacklight : public ::testing::Test {
  protected:
    void SetUp() override {
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        // Static, so the topology whose address goes to SetupTopology remains valid after SetUp
        // returns. SetupTopology must return 1.
        static const BoardTopology kTwoChannels = settings_test::TwoChannels();
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&kTwoChannels, 0), 1);
        DisplaySettings& settings = *APP_BACKLIGHT_GetSettings();
        settings.dimming_mode = 1;  // "Auto Dim"
        settings.dimming_minutes = 1;
        settings.brightness = 32;
        settings.dim_brightness = 3;
        APP_SCREEN_SetCurrent(kOtherScreen);
        APP_SCREEN_SetSeverity(0, 0);
        APP_SCREEN_SetSeverity(1, 0);
        // Startup is marked done so waking fades. The startup test clears it to check that waking
        // jumps instead.
        APP_CHANNEL_SetStartupDone(1);
        // Called last so it reads the settings and screen state set above and starts the idle time
        // from here.
        APP_BACKLIGHT_Initialize();
    }
    void TearDown() override {
        APP_CHANNEL_SetStartupDone(0);
        APP_SCREEN_SetCurrent(0);
        APP_SCREEN_SetSeverity(0, 0);
        APP_SCREEN_SetSeverity(1, 0);
        APP_TOUCH_GetKeyState()->touch_flag.store(0);
        VT_TIMER_ResetForTest_i();
    }
};

TEST_F(AppBacklight, DimsAfterTheIdleTimeAndFadesUpOnATouch) {
    // dimming_minutes = 1 is 60 s: still bright at 59 s, dim after 60 s plus one pass.
    Seconds(59);
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 32);
    Seconds(1);
    Pass();
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 3) << "in one jump";

    Touch();
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 3) << "the fade starts from the dim level";
    // Level L is expected at pass 4 × (L - 3): level 4 at pass 4 and level 32 at pass 116, well
    // within the 200 traced passes.
    const Steps steps = StepsOf(Trace(200), 3);
    std::vector<std::uint8_t> levels;
    std::vector<std::uint32_t> at;
    for (std::uint8_t level = 4; level <= 32; ++level) {
        levels.push_back(level);
        at.push_back(4 * (level - 3));  // slot 8: 4 steps of 10 ms, armed by the touch pass
    }
    EXPECT_EQ(steps.levels, levels) << "29 steps of one level";
    EXPECT_EQ(steps.at, at);
    // The 200 traced passes are 2 s, so 57 more seconds put the clock at 59 s after the release.
    Seconds(57);  // 59 s after the release
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 32) << "the release restarted the full dimming time";
    Seconds(1);
    Pass();
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 3);
}

TEST_F(AppBacklight, BeforeTheStartUpScreenHasFinishedWakingJumps) {
    APP_CHANNEL_SetStartupDone(0);
    Seconds(61);
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 3);
    Touch();
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 32);
}

TEST_F(AppBacklight, DimLevelFollowsTheMode) {
    struct Case {
        std::uint8_t mode;
        std::uint32_t dim_brightness;
        std::uint8_t dimmed;
    };
    // Mode 0 dims to 1 regardless of dim_brightness. Mode 1 uses dim_brightness, including 0. Mode
    // 2 also uses dim_brightness.
    const Case cases[] = {{0, 3, 1}, {1, 3, 3}, {1, 0, 0}, {2, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << int{c.mode} << ", dim brightness " << c.dim_brightness);
        APP_BACKLIGHT_GetSettings()->dimming_mode = c.mode;
        APP_BACKLIGHT_GetSettings()->dim_brightness = c.dim_brightness;
        // Re-initializing restarts the idle time for each case before the 61 s run.
        APP_BACKLIGHT_Initialize();
        Seconds(61);
        EXPECT_EQ(APP_BACKLIGHT_GetOutput(), c.dimmed);
    }
}

TEST_F(AppBacklight, ActiveAlarmsOnTheHomeScreensAndTheIdentificationPopupKeepItBright) {
    struct Case {
        std::uint32_t screen;
        std::uint8_t severity;  // of channel 1
        bool dims;
    };
    // On both home screens, severities 2 and 4 keep the display bright while 0, 1 and 3 let it
    // dim. Another screen dims even at severity 4. The identification screen stays bright even at
    // severity 0.
    const Case cases[] = {
        {SCREEN_HOME, 0, true},      {SCREEN_HOME, 1, true},  {SCREEN_HOME, 2, false},
        {SCREEN_HOME, 3, true},      {SCREEN_HOME, 4, false}, {SCREEN_HOME_MENU, 2, false},
        {SCREEN_HOME_MENU, 3, true}, {kOtherScreen, 4, true}, {SCREEN_SENSOR_IDENT, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "screen " << c.screen << ", severity " << int{c.severity});
        APP_SCREEN_SetCurrent(c.screen);
        APP_SCREEN_SetSeverity(1, c.severity);
        APP_BACKLIGHT_Initialize();
        Seconds(61);
        EXPECT_EQ(APP_BACKLIGHT_GetOutput(), c.dims ? 3 : 32);
    }
    // A dim home screen wakes as soon as a channel gets an active alarm.
    APP_SCREEN_SetCurrent(SCREEN_HOME);
    APP_SCREEN_SetSeverity(1, 0);
    APP_BACKLIGHT_Initialize();
    Seconds(61);
    ASSERT_EQ(APP_BACKLIGHT_GetOutput(), 3);
    APP_SCREEN_SetSeverity(1, 4);
    // This pass sees the alarm and starts the fade. The 116 passes that follow give 29 steps of 4
    // passes each, from 3 to 32.
    Pass();
    EXPECT_EQ(StepsOf(Trace(4 * 29), 3).levels.size(), 29u) << "fades up";
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 32);
}

TEST_F(AppBacklight, LoweringTheBrightnessIsImmediateAndRaisingItFades) {
    APP_BACKLIGHT_GetSettings()->brightness = 10;
    Pass();
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 10);
    APP_BACKLIGHT_GetSettings()->brightness = 11;
    Pass();
    // A rise of one level is expected to appear in the same pass, with no fade step.
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 11) << "one level up is applied at once";
    APP_BACKLIGHT_GetSettings()->brightness = 32;
    // From 11 to 32 the fade takes 21 one-level steps, the last at pass 84, inside the 200 traced
    // passes.
    const Steps steps = StepsOf(Trace(200), 11);
    EXPECT_EQ(steps.levels.size(), 21u);
    EXPECT_EQ(steps.levels.front(), 12);
    EXPECT_EQ(steps.levels.back(), 32);
}

TEST_F(AppBacklight, DisplaySetupScreenShowsTheEditedBrightness) {
    APP_SCREEN_SetEditedBrightness(20);
    APP_SCREEN_SetCurrent(SCREEN_DISPLAY_SETUP);
    Pass();
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 20);
    APP_SCREEN_SetEditedBrightness(25);
    // Five steps of 4 passes take 20 passes, so 100 traced passes cover the fade to 25.
    EXPECT_EQ(StepsOf(Trace(100), 20).levels, (std::vector<std::uint8_t>{21, 22, 23, 24, 25}));
    APP_SCREEN_SetCurrent(kOtherScreen);  // left without saving: back to the parameter
    // Leaving the screen fades from 25 back to the brightness setting of 32 within the 200 passes.
    Trace(200);
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 32);
}

TEST_F(AppBacklight, WithDimmingMinutesZeroItNeverDimsNorFades) {
    APP_BACKLIGHT_GetSettings()->dimming_minutes = 0;
    Pass();
    Seconds(120);
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 32);
    APP_BACKLIGHT_GetSettings()->brightness = 10;
    Pass();
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 10);
    APP_BACKLIGHT_GetSettings()->brightness = 32;
    // With dimming minutes 0, raising the brightness is expected to apply the new level in a
    // single change.
    EXPECT_EQ(StepsOf(Trace(200), 10).levels, (std::vector<std::uint8_t>{32}))
        << "the parameter at once, no fade steps";
    // The dimming slot is expected never to expire while dimming minutes is 0.
    EXPECT_EQ(APP_TIMER_IsExpired(APP_TIMER_SLOT_DIMMING), 0);
}

}  // namespace
