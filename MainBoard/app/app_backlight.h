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
