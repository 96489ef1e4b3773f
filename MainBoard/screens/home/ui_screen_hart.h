// The HART screen (SCREEN_HART, layout 130): switches the HART mode (parameter 328) off or on
// and, while it is on, shows the device's fixed HART identification (page record 106).
//
// Saving "On" re-initialises what drives the current outputs in one UI step, so that one commit
// of the parameter store carries every group: each channel's measurement lines go back to their
// defaults (the HART columns), current outputs below 3.59 mA are raised to 4 mA, the four outputs
// get measurement i with a linear 4-20 mA range and a 4 mA fixed current, the measurement
// parameters 205-207 take their defaults, and a PID controller driving current outputs moves to
// pulse-length relays. Saving "Off" writes only parameter 328 and the HART flag.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_HART = 130;
inline constexpr std::uint16_t PAGE_HART_IDENT = 106;
inline constexpr std::uint32_t WID_HART_MODE = 12317;

// Below this current (mA) an output is raised to UI_HART_MIN_CURRENT when HART is switched on.
inline constexpr float UI_HART_LOW_CURRENT = 3.59F;
inline constexpr float UI_HART_MIN_CURRENT = 4.0F;

// The screen's edited mode: 0 off, 1 on (refreshed from parameter 328 by the mode row).
extern std::uint8_t UiHartEditedMode;

// The ScreenTable builder: the opener's navigation items, the path key, the mode row, the back
// key and the drop-down; then EVT_REFRESH.
ScreenWidget* UI_ScreenHart_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, the page variables of the "HART" path and the five identification texts.
// Result 1.
std::uint32_t UI_ScreenHart_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when the screen was touched (result 2), else closes (1). Yes
// runs UI_ScreenHart_Apply; No carries out the pending navigation only.
std::uint32_t UI_ScreenHart_OnLeave(ScreenWidget** top, const AppEvent* event);

// Mode row: refresh reads parameter 328 (non-zero is on) and shows or hides the identification;
// open shows the "Off"/"On" drop-down; store takes the chosen entry (EVT_SET_VALUE {b text,
// c index}).
std::uint32_t UI_ScreenHart_RefreshMode(MenuItemWidget* item);
std::uint32_t UI_ScreenHart_OpenModeChoice(MenuItemWidget* item);
std::uint32_t UI_ScreenHart_StoreMode(WidgetHeader* widget, const AppEvent* event);

// Yes: writes parameter 328 and the HART flag; for "On" also the re-initialisation described
// above, with the settings marked dirty. Then the save wait starts. Result 1.
std::uint32_t UI_ScreenHart_Apply(MenuItemWidget* item);
// Parameters 205 (1), 206 (2.0) and 207 (2.0) of every channel and measurement position in both
// sensor modes, then the active mode's values into the channel's configuration items (byte 8 + k,
// float 10 + k from 207, float 16 + k from 206) and into the edit copies.
void UI_ScreenHart_ResetMeasurementParams();
