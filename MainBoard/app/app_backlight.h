// Backlight and dimming. So far the display settings that the settings loaders fill
// (app_settings_output.h); the backlight level and dimming build on them.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_BACKLIGHT_TAG_SIZE = 13;  // stored bytes of the tag

// The display settings (parameters 330-334).
struct DisplaySettings {
    char tag[APP_BACKLIGHT_TAG_SIZE + 1];  // 330: instrument tag, zero-terminated
    std::uint8_t dimming_mode;             // 331: 0 "Auto Off", 1 "Auto Dim"
    std::uint32_t dimming_minutes;         // 332: 0 never dim, up to 60
    std::uint32_t brightness;              // 333: 0-32
    std::uint32_t dim_brightness;          // 334: 0-32
};

// The display settings; the record lives for the program. Application task.
DisplaySettings* APP_BACKLIGHT_GetSettings();

// The backlight output level 0..32, read by the front end's dialog thread. Any thread.
void APP_BACKLIGHT_SetOutput(std::uint8_t level);
std::uint8_t APP_BACKLIGHT_GetOutput();
// Start values: output 32, state cleared, awake from the key states, the last screen the current
// one, the settings copies and level from parameters 331-334, no fade pending, bright level set,
// and the dimming time-out (slot 24, the dimming minutes x 60 s) armed when the minutes are not 0.
// Start-up.
void APP_BACKLIGHT_Initialize();
// One backlight step, in every main-loop pass: follows the brightness setting and the display
// setup screen, dims after the dimming time without key activity unless an alarm is shown on the
// home screen, and fades the level back up one step per 40 ms.
void APP_BACKLIGHT_Process();
