// Touch calibration. So far the four raw calibration corners that the settings loaders fill
// (app_settings_output.h); the touch calibration operations build on them.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_TOUCH_CORNERS = 4;

// Raw points of the four corners (parameters 62-65 x, 66-69 y; 0..1024), corner order: screen
// targets (40, 30), (280, 30), (280, 210), (40, 210).
struct TouchCalCorners {
    std::uint16_t raw_x[APP_TOUCH_CORNERS];
    std::uint16_t raw_y[APP_TOUCH_CORNERS];
};

// The loaded corners; the record lives for the program. Application task.
TouchCalCorners* APP_TOUCH_GetCorners();
