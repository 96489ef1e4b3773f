// What the application core knows of the screens: the screen ids it compares with the screen
// shown, and the values the screens publish for it (the current screen id, the home screen's
// alarm severity per channel, the brightness being edited on the display set-up screen). The UI
// writes them; until a screen is shown they read 0 ("nothing shown", severity 0, brightness 0).
//
// Threads: the UI writes on the application task; the backlight reads on it and the touch-to-key
// mapping reads the screen id on the front end's thread, so every value is atomic.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t SCREEN_HOME_MENU = 0xA001;      // measurement screen, menu keys
inline constexpr std::uint32_t SCREEN_HOME = 0xA002;           // measurement (home) screen
inline constexpr std::uint32_t SCREEN_DISPLAY_SETUP = 0xA055;  // display set-up
inline constexpr std::uint32_t SCREEN_CONC_CURVE = 0xA074;     // concentration curve table
inline constexpr std::uint32_t SCREEN_TREND = 0xA075;          // trend of one display line
inline constexpr std::uint32_t SCREEN_SENSOR_IDENT = 0xA07E;   // sensor identification popup
inline constexpr std::uint32_t SCREEN_KEYBOARD = 0xA07F;       // on-screen keyboard
inline constexpr std::uint32_t SCREEN_TREND_VIEW = 0xA083;     // trend of the home screen

inline constexpr std::uint8_t APP_SCREEN_CHANNELS = 2;

// The SCREEN_* id of the screen shown (0 before the first). Set: application task; get: any
// thread.
void APP_SCREEN_SetCurrent(std::uint32_t screen);
std::uint32_t APP_SCREEN_GetCurrent();
// The home screen's alarm severity of channel 0-1 (0-4: 2 active warning, 4 active alarm, 1 and
// 3 acknowledged). Set ignores another channel, get gives 0 for it. Application task.
void APP_SCREEN_SetSeverity(std::uint8_t channel, std::uint8_t severity);
std::uint8_t APP_SCREEN_GetSeverity(std::uint8_t channel);
// The brightness being edited on the display set-up screen, 0-32. Application task.
void APP_SCREEN_SetEditedBrightness(std::uint32_t level);
std::uint32_t APP_SCREEN_GetEditedBrightness();
