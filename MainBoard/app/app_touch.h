// Touch calibration. So far the four raw calibration corners that the settings loaders fill
// (app_settings_output.h); the touch calibration operations build on them.
#pragma once

#include <atomic>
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

inline constexpr std::uint8_t APP_TOUCH_KEYS = 4;

// TouchKeyState: the touch flag (2 while the screen is pressed, 0 after release) and the states of
// the four keys (0 none, 1 pressed, 2 repeating, 3 released), written by the front end's dialog
// thread and read by the application task without a lock; any of them restarts the inactivity
// timer.
struct TouchKeyState {
    std::atomic<std::uint8_t> touch_flag;
    std::atomic<std::uint8_t> keys[APP_TOUCH_KEYS];
};

// The shared key state; the record lives for the program. Any thread.
TouchKeyState* APP_TOUCH_GetKeyState();
