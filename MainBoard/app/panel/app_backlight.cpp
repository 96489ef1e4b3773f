#include "app_backlight.h"

#include <atomic>
#include <cstddef>

#include "app_channel.h"
#include "app_screen.h"
#include "app_timer.h"
#include "app_topology.h"
#include "app_touch.h"

namespace {

constexpr std::uint8_t kFullLevel = 32;
constexpr std::uint8_t kAutoOffLevel = 1;
constexpr std::uint32_t kFadePeriod = 4;  // 10 ms steps
constexpr std::uint32_t kSecondsPerMinute = 60;
constexpr std::uint8_t kTouchPressed = 2;
constexpr std::uint8_t kSeverityWarning = 2;
constexpr std::uint8_t kSeverityAlarm = 4;

// BacklightState.
struct BacklightState {
    std::uint8_t awake;        // 1 after a touch until the first pass without one
    std::uint8_t dim_request;  // 1 when the dimming time has run out
    std::uint32_t last_screen;
    std::uint8_t dim_state;  // 1 while dimmed
    std::uint32_t mode_copy;
    std::uint32_t dim_brightness_copy;
    std::uint32_t minutes_copy;
    std::uint32_t level;  // the full brightness in force
    std::uint32_t ramp_start;
    std::uint32_t ramp_target;
    std::uint32_t ramp_pending;
};

// The activity columns of BacklightActionIndex.
enum class Activity : std::uint8_t { kWake = 0, kIdle = 1, kFreeze = 2, Count = 3 };

void Nothing();
void APP_BACKLIGHT_Wake();
void APP_BACKLIGHT_StayAwake();
void APP_BACKLIGHT_PollDimTimer();
void APP_BACKLIGHT_StartDimTimer();

// BacklightActions.
constexpr void (*kActions[])() = {Nothing, APP_BACKLIGHT_Wake, APP_BACKLIGHT_StayAwake,
                                  APP_BACKLIGHT_PollDimTimer, APP_BACKLIGHT_StartDimTimer};
// BacklightActionIndex, by awake (rows) and activity.
constexpr std::uint8_t kActionIndex[2][static_cast<std::size_t>(Activity::Count)] = {
    {1, 3, 0},
    {2, 4, 0},
};

DisplaySettings g_settings;
std::atomic<std::uint8_t> g_output{0};
BacklightState g_state{};

void TrackLevel(bool& changed);
void TrackSettings(bool& changed);
Activity CurrentActivity();
bool DimmingAllowed(std::uint32_t screen);
void StepFade();
std::uint32_t DimLevel();
void ArmDimTimer();
void SetRamp(std::uint32_t level);
std::uint8_t FirstKeyActivity();

}  // namespace

DisplaySettings* APP_BACKLIGHT_GetSettings() {
    return &g_settings;
}

void APP_BACKLIGHT_SetOutput(std::uint8_t level) {
    g_output.store(level, std::memory_order_relaxed);
}

std::uint8_t APP_BACKLIGHT_GetOutput() {
    return g_output.load(std::memory_order_relaxed);
}

void APP_BACKLIGHT_Initialize() {
    APP_BACKLIGHT_SetOutput(kFullLevel);
    g_state = BacklightState{};
    APP_BACKLIGHT_ComputeAwake();
    g_state.last_screen = APP_SCREEN_GetCurrent();
    g_state.mode_copy = g_settings.dimming_mode;
    g_state.dim_brightness_copy = g_settings.dim_brightness;
    g_state.minutes_copy = g_settings.dimming_minutes;
    g_state.level = g_settings.brightness;
    g_state.ramp_start = kFullLevel;
    g_state.ramp_target = kFullLevel;
    g_state.ramp_pending = 0;
    APP_BACKLIGHT_SetLevel(0);
    if (g_settings.dimming_minutes != 0) {
        ArmDimTimer();
    } else {
        APP_TIMER_Stop(APP_TIMER_SLOT_DIMMING);
    }
}

void APP_BACKLIGHT_Process() {
    bool changed = false;
    TrackLevel(changed);
    TrackSettings(changed);
    if (changed) {
        g_state.dim_state = 0;
        APP_BACKLIGHT_ComputeAwake();
        if (g_settings.dimming_minutes != 0) {
            ArmDimTimer();
        } else {
            APP_TIMER_Stop(APP_TIMER_SLOT_DIMMING);
            APP_BACKLIGHT_SetOutput(static_cast<std::uint8_t>(g_settings.brightness));
        }
        APP_BACKLIGHT_SetLevel(0);
    }
    if (g_settings.dimming_minutes == 0) {
        return;
    }
    const auto column = static_cast<std::size_t>(CurrentActivity());
    kActions[kActionIndex[g_state.awake != 0 ? 1 : 0][column]]();
    const std::uint32_t screen = APP_SCREEN_GetCurrent();
    const std::uint8_t dimmed =
        g_state.dim_request != 0 && DimmingAllowed(screen) && screen != SCREEN_SENSOR_IDENT ? 1 : 0;
    if (dimmed != g_state.dim_state) {
        g_state.dim_state = dimmed;
        APP_BACKLIGHT_SetLevel(dimmed);
    }
    StepFade();
}

void APP_BACKLIGHT_SetLevel(std::uint8_t dimmed) {
    if (dimmed == 1) {
        APP_BACKLIGHT_SetOutput(static_cast<std::uint8_t>(DimLevel()));
        APP_TIMER_Stop(APP_TIMER_SLOT_BACKLIGHT_FADE);
        return;
    }
    if (APP_CHANNEL_GetStartupDone() != 1) {
        APP_BACKLIGHT_SetOutput(static_cast<std::uint8_t>(g_state.level));
        APP_TIMER_Stop(APP_TIMER_SLOT_BACKLIGHT_FADE);
        return;
    }
    if (g_state.ramp_pending != 0) {
        g_state.ramp_pending = 0;
    } else {
        g_state.ramp_target = g_state.level;
        g_state.ramp_start = DimLevel();
    }
    const auto rise = static_cast<std::int32_t>(g_state.ramp_target - g_state.ramp_start);
    if (rise <= 1) {
        APP_BACKLIGHT_SetOutput(static_cast<std::uint8_t>(g_state.level));
        APP_TIMER_Stop(APP_TIMER_SLOT_BACKLIGHT_FADE);
    } else {
        APP_TIMER_Start(APP_TIMER_SLOT_BACKLIGHT_FADE, kFadePeriod, 0, nullptr, 0);
    }
}

void APP_BACKLIGHT_ComputeAwake() {
    const std::uint8_t first = FirstKeyActivity();
    g_state.awake = first == 1 || first == 2 ? 1 : 0;
    g_state.dim_request = 0;
}

namespace {

// The level follows the brightness setting, or the edited brightness while the display set-up
// screen is shown; entering or leaving that screen counts as a change.
void TrackLevel(bool& changed) {
    const std::uint32_t screen = APP_SCREEN_GetCurrent();
    if (screen == SCREEN_DISPLAY_SETUP) {
        const std::uint32_t edited = APP_SCREEN_GetEditedBrightness();
        if (g_state.last_screen != SCREEN_DISPLAY_SETUP || g_state.level != edited) {
            g_state.last_screen = screen;
            SetRamp(edited);
            changed = true;
        }
        return;
    }
    if (g_state.last_screen == SCREEN_DISPLAY_SETUP || g_state.level != g_settings.brightness) {
        if (g_state.last_screen == SCREEN_DISPLAY_SETUP) {
            g_state.last_screen = screen;
        }
        SetRamp(g_settings.brightness);
        changed = true;
    }
}

// From the level in force to level, applied by the next APP_BACKLIGHT_SetLevel(0).
void SetRamp(std::uint32_t level) {
    g_state.ramp_start = g_state.level;
    g_state.ramp_target = level;
    g_state.level = level;
    g_state.ramp_pending = 1;
}

void TrackSettings(bool& changed) {
    const auto update = [&](std::uint32_t& copy, std::uint32_t value) {
        if (copy != value) {
            copy = value;
            changed = true;
        }
    };
    update(g_state.mode_copy, g_settings.dimming_mode);
    update(g_state.dim_brightness_copy, g_settings.dim_brightness);
    update(g_state.minutes_copy, g_settings.dimming_minutes);
}

// A touch wakes; without one, the first key activity decides (2 wakes, 1 and 3 freeze the
// dimming as it stands); no activity at all is idle.
Activity CurrentActivity() {
    if (APP_TOUCH_GetKeyState()->touch_flag.load(std::memory_order_relaxed) == kTouchPressed) {
        return Activity::kWake;
    }
    const std::uint8_t first = FirstKeyActivity();
    if (first == 0) {
        return Activity::kIdle;
    }
    return first == 2 ? Activity::kWake : Activity::kFreeze;
}

// The first of the four key states that is 1, 2 or 3; 0 when none is.
std::uint8_t FirstKeyActivity() {
    for (const auto& key : APP_TOUCH_GetKeyState()->keys) {
        const std::uint8_t state = key.load(std::memory_order_relaxed);
        if (state >= 1 && state <= 3) {
            return state;
        }
    }
    return 0;
}

// An active warning or alarm of a channel keeps the home screens bright.
bool DimmingAllowed(std::uint32_t screen) {
    if (screen != SCREEN_HOME && screen != SCREEN_HOME_MENU) {
        return true;
    }
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t channel = 0; channel < count && channel < APP_SCREEN_CHANNELS; ++channel) {
        const std::uint8_t severity = APP_SCREEN_GetSeverity(channel);
        if (severity == kSeverityWarning || severity == kSeverityAlarm) {
            return false;
        }
    }
    return true;
}

// One level up per expiry of slot 8. An expired one-shot slot is inactive with its flag set; the
// flag stays until the slot is armed again.
void StepFade() {
    const std::uint8_t slot = APP_TIMER_SLOT_BACKLIGHT_FADE;
    const bool due = APP_TIMER_IsActive(slot) != 0 ? APP_TIMER_ConsumeExpired(slot) == 1
                                                   : APP_TIMER_IsExpired(slot) != 0;
    if (!due || g_state.ramp_start >= g_state.ramp_target) {
        return;
    }
    ++g_state.ramp_start;
    APP_BACKLIGHT_SetOutput(static_cast<std::uint8_t>(g_state.ramp_start));
    if (g_state.ramp_start < g_state.ramp_target) {
        APP_TIMER_Start(slot, kFadePeriod, 0, nullptr, 0);
    }
}

std::uint32_t DimLevel() {
    return g_settings.dimming_mode != 0 ? g_settings.dim_brightness : kAutoOffLevel;
}

void ArmDimTimer() {
    APP_TIMER_Start(APP_TIMER_SLOT_DIMMING, g_settings.dimming_minutes * kSecondsPerMinute, 0,
                    nullptr, 0);
}

void Nothing() {}

void APP_BACKLIGHT_Wake() {
    APP_TIMER_Stop(APP_TIMER_SLOT_DIMMING);
    g_state.awake = 1;
    g_state.dim_request = 0;
}

void APP_BACKLIGHT_StayAwake() {
    g_state.awake = 1;
    g_state.dim_request = 0;
}

// The expiry flag of the one-shot slot stays set, so the request holds until a wake.
void APP_BACKLIGHT_PollDimTimer() {
    g_state.awake = 0;
    g_state.dim_request = APP_TIMER_IsExpired(APP_TIMER_SLOT_DIMMING);
}

void APP_BACKLIGHT_StartDimTimer() {
    ArmDimTimer();
    g_state.awake = 0;
    g_state.dim_request = 0;
}

}  // namespace
