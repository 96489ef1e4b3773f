// SCREEN_STARTUP (0xA000): the first screen, shown while the application core checks the board
// identities. It releases the channels' start-up once the check is done (or once the user has
// left the service info that a mismatch opens) and hands over to SCREEN_HOME when the first
// sensor identification round ends.
//
// Each board-check result acts once. A result whose event a full ring dropped acts at the next
// tick from BOARD_CHECK_STATE (2 confirmed, 0 or 4 a mismatch); a late event after that is
// ignored. A back other than the end of the identification round starts the channels only when
// this screen opened the service info (the inactivity return alone does nothing).
//
// Threads: application task, inside the UI step (display lock held). The 2500 ms wait blocks the
// main loop on purpose: the front end keeps its last frame meanwhile.
#pragma once

#include <cstdint>

#include "gui_screen.h"

inline constexpr char16_t UI_SOFTWARE_VERSION[] = u"2.2.00";
inline constexpr std::uint32_t UI_STARTUP_WAIT_MS = 2500;

// The screen table's builder: layout 3326, UI_ScreenStartup_HandleEvent, init
// UI_ScreenStartup_Init; page variable 569 := 255 and EVT_REFRESH. The toolkit's start-up builds
// the first start screen itself with the same handler and init (UI_ScreensHome_Register).
ScreenWidget* UI_ScreenStartup_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, page variable 15 := UI_SOFTWARE_VERSION, 176 := 5; the board-check progress is
// forgotten. Result 1.
std::uint32_t UI_ScreenStartup_Init(ScreenWidget* screen);
// BOARD_CHECK_OK: StartupDone 1, the wait, APP_CHANNEL_ResetAll. BOARD_CHECK_MISMATCH:
// SCREEN_SERVICE_INFO opens. EVT_BACK with c SCREEN_SENSOR_IDENT: StartupDone 1 and SCREEN_HOME
// opens. EVT_BACK after the service info: the screen drawn, then as BOARD_CHECK_OK. EVT_TICK: a
// missed result from BOARD_CHECK_STATE. Everything else is ignored. Result 1.
std::uint32_t UI_ScreenStartup_HandleEvent(WidgetHeader* screen, const AppEvent* event);

// Test back door: the wait (none: a sleep of the calling task on the kernel tick).
using StartupDelayFn = void (*)(std::uint32_t ms);
void UI_ScreenStartup_SetDelay_i(StartupDelayFn delay);
