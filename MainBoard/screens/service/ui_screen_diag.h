// The channel diagnostic pages of the service menu, pop-ups for the current service channel
// (UiServiceChannel): the active diagnostic messages of an optical O2 sensor (SCREEN_DIAG_OPT_O2,
// layout 2304), a CO2 hi sensor (SCREEN_DIAG_CO2, layout 2303, with the slope limits beside the
// four slope messages) or a TDL gas sensor (SCREEN_DIAG_TDL, layout 2305), four rows a page and
// filled anew on every EVT_TICK; and the TDL's live "Transmission" and "Signal"
// (SCREEN_TDL_SIGNAL, layout 185). Active codes come from the application core's status
// conditions (APP_COND_Filter; the CO2 page APP_COND_FilterWithZones, which tests the slope codes
// 43-46 against the sensor's limits).
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gui_screen.h"
#include "gui_toolkit.h"

inline constexpr std::uint16_t PAGE_DIAG_CO2 = 2303;
inline constexpr std::uint16_t PAGE_DIAG_OPT_O2 = 2304;
inline constexpr std::uint16_t PAGE_DIAG_TDL = 2305;
inline constexpr std::uint16_t PAGE_TDL_SIGNAL = 185;
inline constexpr std::uint8_t UI_DIAG_ROWS = 4;
inline constexpr std::uint8_t UI_DIAG_MAX_CODES = 28;
inline constexpr std::uint8_t UI_DIAG_ROW_HIDDEN = 255;
inline constexpr std::uint32_t WID_DIAG_ROW_TEXT = 12476;   // + row: the message
inline constexpr std::uint32_t WID_DIAG_ROW_VALUE = 12482;  // + row: CO2 slope limit
inline constexpr std::uint32_t WID_TDL_TRANSMISSION = 12482;
inline constexpr std::uint32_t WID_TDL_SIGNAL = 12483;

// The code lists of the three pages, in their order.
extern const std::uint32_t DiagCodesOptO2[20];
extern const std::uint32_t DiagCodesCo2[20];
extern const std::uint32_t DiagCodesTdl[28];

// One diagnostic page: its screen, layout, code list, option list of message indices, the first
// message record (index 0, "No Message Available") and whether the slope codes are compared.
struct DiagPage {
    std::uint32_t screen;
    std::uint16_t layout;
    std::span<const std::uint32_t> codes;
    std::uint8_t index_list;
    std::uint16_t message_base;
    bool zones;
};
extern const DiagPage DiagPages[3];

// The open page's list: the active codes of the last fill and the message index of each shown
// row (UI_DIAG_ROW_HIDDEN for a hidden row).
struct DiagListState {
    const DiagPage* page;
    std::uint32_t active[UI_DIAG_MAX_CODES];
    std::uint8_t count;
    std::uint8_t row_index[UI_DIAG_ROWS];
};
extern DiagListState UiDiagList;

// ScreenTable builders of the three list pages and the TDL signal page (argument unused).
ScreenWidget* UI_ScreenDiagOptO2_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenDiagCo2_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenDiagTdl_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenTdlSignal_Build(ScreenWidget* opener, std::uint32_t argument);
// The list pages' handler: EVT_TICK becomes EVT_REFRESH to all widgets (the list filled anew);
// others GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenDiag_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// The list's fill: active codes of the current service channel, the row offset stepped back a
// page at a time (never below 0) while it is not below the count, the four rows filled. Result 1.
std::uint32_t UI_ScreenDiag_Fill(PagedListWidget* list);
// The message index of code on page (0 when the code is not in the page's list).
std::uint8_t UI_ScreenDiag_MessageIndex(const DiagPage& page, std::uint32_t code);
// The CO2 slope limit shown beside code (sensor float items 40, 41, 38, 39 for codes 43-46);
// false for another code.
bool UI_ScreenDiag_SlopeLimit(std::uint32_t code, std::uint8_t channel, float* limit);
// The TDL page's handler: EVT_TICK reads both values again and redraws; others
// GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenTdlSignal_HandleEvent(WidgetHeader* screen, const AppEvent* event);
