// The sub-pages of the digital-sensor set-up (SCREEN_QDX_SETUP_PAGE, 0xA05D): a dialog over the
// set-up screen with a title ("Ch1 pH/ORP CIP Cycle Limit") and up to four rows of the selected
// channel's set-up record or reset requests (number, No/Yes and DLI rows of ui_qdx_setup.h).
//
// QdxSetupSubPages holds the 31 sub-pages {layout, title, row builder}, indexed by the value of
// the list row that opens them. The rows of a builder are data (QdxPageRow): position p (1-4) is
// item 12462 + p with label element 12475 + p and, on positions 1-3, unit element 12479 + p. Only
// the pH monitor page (its rows by the configured type) and the two SAN pages of an ozone channel
// (page keys 12504 / 12505 between them) add code of their own.
//
// The sub-page has no save question: its edits stay in the edit copy until the set-up screen is
// left.
//
// Thread: application task, inside the UI step (display lock held). No lock of its own.
#pragma once

#include <cstdint>

#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_QDX_SUBPAGE = 133;            // up to four rows
inline constexpr std::uint16_t PAGE_QDX_SUBPAGE_COUNTERS = 137;   // the two counter resets
inline constexpr std::uint16_t PAGE_QDX_SUBPAGE_SAN = 139;        // SAN values, page 1
inline constexpr std::uint16_t PAGE_QDX_SUBPAGE_SAN_RESET = 140;  // SAN reset, page 2
inline constexpr std::uint16_t PAGE_QDX_SUBPAGE_THREE = 163;      // three rows (shared layout)

inline constexpr std::uint32_t WID_QDX_PAGE_ROW_FIRST = 12463;    // rows 12463-12466
inline constexpr std::uint32_t WID_QDX_PAGE_LABEL_FIRST = 12476;  // labels 12476-12479
inline constexpr std::uint32_t WID_QDX_PAGE_UNIT_FIRST = 12480;   // units 12480-12482
inline constexpr std::uint32_t WID_QDX_PAGE_UP = 12504;
inline constexpr std::uint32_t WID_QDX_PAGE_DOWN = 12505;
inline constexpr std::uint32_t WID_QDX_PAGE_BACK = 12506;

inline constexpr std::uint8_t QDX_SUB_PAGES = 31;
inline constexpr std::uint8_t QDX_SUB_PAGE_SAN = 17;
inline constexpr std::uint8_t QDX_SUB_PAGE_SAN_RESET = 18;

using QdxPageBuilder = void (*)(ScreenWidget* screen);
struct QdxSubPage {
    std::uint16_t layout;
    std::uint16_t title;  // text id of the title's last part
    QdxPageBuilder build;
};
extern const QdxSubPage QdxSetupSubPages[QDX_SUB_PAGES];

// The ScreenTable builder: the sub-page of index sub_page over opener (window (47,27)-(268,212),
// the status byte cleared), filled, with its back key and drop-down. None for an index above 30.
ScreenWidget* UI_ScreenQdxSetupPage_Build(ScreenWidget* opener, std::uint32_t sub_page);
// Title element 12501 = "<Chn> <sensor type> <title>" (option lists 6 and 3 of the selected
// channel, separator 602), icon element 12426 shown, then the rows of the screen's sub-page.
void UI_ScreenQdxSetupPage_Fill(ScreenWidget* screen);
// EVT_PAGE_DOWN / EVT_PAGE_UP turn the SAN sub-page of an ozone channel between its two pages
// (nothing on page 2 / page 1 and on every other sub-page); everything else to GUI_ScreenHandler.
// Result 1.
std::uint32_t UI_ScreenQdxSetupPage_Handle(WidgetHeader* widget, const AppEvent* event);

// ---- Row builders (each appends its rows to screen) -------------------------------------------
// Sensor monitor: pH (type 0: TTM initial, TTM reset, ACT initial; other types ACT initial on
// row 1), O2, O3, CO2, optical O2, CO2 hi, TDL.
void UI_QdxPage_MonitorPh(ScreenWidget* screen);
void UI_QdxPage_MonitorO2(ScreenWidget* screen);
void UI_QdxPage_MonitorO3(ScreenWidget* screen);
void UI_QdxPage_MonitorCo2(ScreenWidget* screen);
void UI_QdxPage_MonitorOptO2(ScreenWidget* screen);
void UI_QdxPage_MonitorCo2Hi(ScreenWidget* screen);
void UI_QdxPage_MonitorTdl(ScreenWidget* screen);
// Cleaning-cycle limits.
void UI_QdxPage_PhCip(ScreenWidget* screen);
void UI_QdxPage_PhSip(ScreenWidget* screen);
void UI_QdxPage_PhAutoclave(ScreenWidget* screen);
void UI_QdxPage_O2Cip(ScreenWidget* screen);
void UI_QdxPage_O2Sip(ScreenWidget* screen);
void UI_QdxPage_O2Autoclave(ScreenWidget* screen);
void UI_QdxPage_DigCondCip(ScreenWidget* screen);
void UI_QdxPage_DigCondSip(ScreenWidget* screen);
void UI_QdxPage_CondCip(ScreenWidget* screen);
void UI_QdxPage_CondSip(ScreenWidget* screen);
void UI_QdxPage_Co2Cip(ScreenWidget* screen);
void UI_QdxPage_Co2Sip(ScreenWidget* screen);
void UI_QdxPage_Co2Autoclave(ScreenWidget* screen);
void UI_QdxPage_OptO2Cip(ScreenWidget* screen);
void UI_QdxPage_OptO2Sip(ScreenWidget* screen);
void UI_QdxPage_OptO2Autoclave(ScreenWidget* screen);
void UI_QdxPage_Co2HiCip(ScreenWidget* screen);
void UI_QdxPage_Co2HiSip(ScreenWidget* screen);
// DLI stress adjustment, learning DLI, the conductivity counter resets (no labels: layout 137
// shows them), the calibration interval, and the two SAN pages: page 1 the four SAN values, page
// 2 the SAN counter reset; both set the page keys, the page variables (181 = 1, 405, 406 = 2) and
// the shared page number.
void UI_QdxPage_DliStress(ScreenWidget* screen);
void UI_QdxPage_LearningDli(ScreenWidget* screen);
void UI_QdxPage_CondCounters(ScreenWidget* screen);
void UI_QdxPage_CalInterval(ScreenWidget* screen);
void UI_QdxPage_SanPage1(ScreenWidget* screen);
void UI_QdxPage_SanPage2(ScreenWidget* screen);
