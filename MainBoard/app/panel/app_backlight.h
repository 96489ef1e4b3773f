// Backlight and dimming: the backlight level 0-32 that the front end applies to the picture. It
// follows the brightness setting (or, on the display set-up screen, the brightness being edited),
// dims after the dimming minutes without a touch, wakes on a touch or key and fades up one level
// per expiry of soft-timer slot 8 (40 ms). Soft timers, both polled: slot 8 the fade step (armed
// only while a fade runs), slot 24 the dimming time-out.
//
// Threads: application task; the output level is atomic for the front end.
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
// setup screen (a change undims and restarts the dimming time), and with dimming minutes not 0
// dims after the dimming time without a touch unless an active alarm or warning of a channel
// shows on the home screen or the sensor identification popup is open, wakes on a touch, and
// fades the level back up one step per expiry of slot 8. Dimming goes down in one jump; a lower
// level, or one only one above, is applied at once.
void APP_BACKLIGHT_Process();
// Sets the output for dimmed (1) or bright (0): dimmed gives the dim level (the dim brightness,
// or 1 in mode "Auto Off"); bright before StartupDone gives the level at once; after it, a rise
// of two levels or more arms the fade (slot 8) and leaves the output to the fade steps, anything
// else gives the level at once.
void APP_BACKLIGHT_SetLevel(std::uint8_t dimmed);
// Awake from the four key states (app_touch.h): 1 when the first one that is 1, 2 or 3 is 1 or 2,
// else 0; clears the dim request.
void APP_BACKLIGHT_ComputeAwake();
