// SCREEN_TDL_QUICK_SETUP: the process settings of a TDL gas analyser channel on one page, the
// channel, the pressure and temperature sources ("Options", their dialogs), the path length and
// the key to the transmission signal page. The rows are the parameter setting screen's: they
// share its channel choice (filled with the TDL channels only), its current channel, its edit
// copies and TDL process records and its save question. Choosing another channel refreshes the
// page in place.
//
// Thread: application task, inside the UI step (display lock held). No lock of its own.
#pragma once

#include <cstdint>

#include "gui_screen.h"

inline constexpr std::uint32_t WID_TDL_QUICK_SIGNAL = 12329;

// The screen table's builder: the page over opener (argument unused). With no TDL channel the
// channel row shows the empty text and the other rows are left out.
ScreenWidget* UI_ScreenTdlQuickSetup_Build(ScreenWidget* opener, std::uint32_t argument);
// Init callback: the parameter setting screen's init (edit copies, CO2 values, TDL records, CO2
// hi defaults, so that its Apply writes only what was edited here), then this page's variables
// (title TDL Quick Setup) and the conductivity page's measurement slot back to M1. Returns 1.
std::uint32_t UI_ScreenTdlQuickSetup_Init(ScreenWidget* screen);
