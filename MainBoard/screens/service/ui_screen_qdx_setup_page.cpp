/*
 * Builds the sub-pages of the digital-sensor set-up from data. QdxSetupSubPages maps a sub-page
 * index to its layout, title text and row builder. UI_ScreenQdxSetupPage_Build creates the dialog
 * and stores the index as the screen's value. UI_ScreenQdxSetupPage_Fill then adds the title, the
 * icon and the builder's rows, and AddBackAndDropDown adds the back key and the drop-down and
 * broadcasts a refresh so every row loads its value. Each builder hands a QdxPageRow table to
 * BuildRows, which turns each row into a label, a unit and an item wired to the number, choice or
 * DLI callbacks. The SAN sub-page of an ozone channel has two pages, kept in the shared
 * QdxSetupPageNumber; the handler turns between them by rebuilding the whole screen.
 */
#include "ui_screen_qdx_setup_page.h"

#include <iterator>
#include <span>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_option_list.h"
#include "ui_qdx_setup.h"
#include "ui_screen_helpers.h"
#include "ui_screen_qdx_setup.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

namespace {

// Option list that gives the channel's name text for the title; the sensor-type name comes from
// kOptionListSensorTypes, indexed by the channel's configured type.
constexpr std::uint8_t kOptionListChannels = 6;
constexpr std::uint8_t kOptionListSensorTypes = 3;
// Page count of the SAN sub-page. It bounds the page turns in the handler, sets page variable 406
// and makes the page-down key inactive on the last page.
constexpr std::uint8_t kSanPages = 2;

// Titles.
constexpr std::uint16_t kTitleMonitor = TEXT_ID_QDX_TITLE_SENSOR_MONITOR;
constexpr std::uint16_t kTitleCip = TEXT_ID_QDX_TITLE_CIP_LIMIT;
constexpr std::uint16_t kTitleSip = TEXT_ID_QDX_TITLE_SIP_LIMIT;
constexpr std::uint16_t kTitleAutoclave = TEXT_ID_QDX_TITLE_AUTOCLAVE_LIMIT;
constexpr std::uint16_t kTitleDliStress = TEXT_ID_QDX_DLI_STRESS_ADJUSTMENT;
constexpr std::uint16_t kTitleLearningDli = TEXT_ID_QDX_TITLE_LEARNING_DLI;
constexpr std::uint16_t kTitleCounters = TEXT_ID_QDX_TITLE_RESET_COUNTERS;
constexpr std::uint16_t kTitleCalInterval = TEXT_ID_QDX_CAL_INTERVAL;
constexpr std::uint16_t kTitleSan = TEXT_ID_QDX_TITLE_SAN_PARAMETERS;

// Row labels and units.
constexpr std::uint16_t kTtmInitial = 1218;
constexpr std::uint16_t kTtmReset = 1219;
constexpr std::uint16_t kActInitial = 1220;
constexpr std::uint16_t kDliReset = 1221;
constexpr std::uint16_t kMaxCycles = 1294;
constexpr std::uint16_t kTemp = 1412;
constexpr std::uint16_t kDuration = 1906;
constexpr std::uint16_t kReset = 1517;
constexpr std::uint16_t kType = 1479;
constexpr std::uint16_t kOptions = 1060;
constexpr std::uint16_t kDays = 2598;
constexpr std::uint16_t kDegrees = 2543;
constexpr std::uint16_t kMinutes = 2781;
// Marks "no element" in a row's label or unit, so BuildRows adds no label or unit element for a
// field holding it.
constexpr std::uint16_t kNone = 0;

// Page variables of the SAN pages.
constexpr std::uint16_t kVarPageIndicator = 181;
constexpr std::uint16_t kVarPageNumber = 405;
constexpr std::uint16_t kVarPageCount = 406;
// State values of the page keys and of the message icon, written through setup_rows::SetState.
constexpr std::uint8_t kKeyActive = 0;
constexpr std::uint8_t kKeyInactive = 1;
constexpr std::uint8_t kIconPlain = 0;
constexpr std::uint8_t kIconPaged = 1;  // title bar with the page arrows and the page number

// Chooses which callback triple BuildRows wires to the row's item.
enum class RowKind : std::uint8_t { kNumber, kChoice, kDli };

// One row of a sub-page: position 1-4, label and unit text (kNone: no element), kind and code
// (the row item's value: field code, No/Yes code or DLI row).
struct QdxPageRow {
    // Must be 1-4. BuildRows uses position - 1 as the offset from the first row, label and unit
    // ids; only positions 1-3 have a unit element.
    std::uint8_t position;
    std::uint16_t label;
    std::uint16_t unit;
    RowKind kind;
    // Becomes the item's value, which the kind's callbacks read: a field code for kNumber, a reset
    // code for kChoice, a DLI row for kDli.
    std::uint8_t code;
};

// Short constructors that keep the tables below readable; Choice and Dli rows never carry a unit.
constexpr QdxPageRow Number(std::uint8_t position, std::uint16_t label, std::uint16_t unit,
                            std::uint8_t code) {
    return {position, label, unit, RowKind::kNumber, code};
}
constexpr QdxPageRow Choice(std::uint8_t position, std::uint16_t label, std::uint8_t code) {
    return {position, label, kNone, RowKind::kChoice, code};
}
constexpr QdxPageRow Dli(std::uint8_t position, std::uint16_t label, std::uint8_t row) {
    return {position, label, kNone, RowKind::kDli, row};
}

// Sensor monitor.
constexpr QdxPageRow kMonitorPh[] = {Number(1, kTtmInitial, kDays, 0), Choice(2, kTtmReset, 0),
                                     Number(3, kActInitial, kDays, 1)};
// Used for any configured type other than SENSOR_TYPE_PH_ORP: a single ACT-initial row on position
// 1 with field code 9.
constexpr QdxPageRow kMonitorPhPna[] = {Number(1, kActInitial, kDays, 9)};
constexpr QdxPageRow kMonitorO2[] = {Number(1, kTtmInitial, kDays, 10), Choice(2, kTtmReset, 3),
                                     Number(3, kActInitial, kDays, 11), Choice(4, kDliReset, 4)};
constexpr QdxPageRow kMonitorO3[] = {Number(1, kTtmInitial, kDays, 39), Choice(2, kTtmReset, 20),
                                     Number(3, kActInitial, kDays, 40), Choice(4, kDliReset, 21)};
// Reuses field codes 0 and 1 of the pH monitor page for its number rows but has its own TTM reset
// code, 22.
constexpr QdxPageRow kMonitorCo2[] = {Number(1, kTtmInitial, kDays, 0), Choice(2, kTtmReset, 22),
                                      Number(3, kActInitial, kDays, 1)};
constexpr QdxPageRow kMonitorOptO2[] = {Choice(1, kDliReset, 15),
                                        Number(2, kActInitial, kDays, 33)};
constexpr QdxPageRow kMonitorCo2Hi[] = {Choice(1, kDliReset, 26),
                                        Number(2, kActInitial, kDays, 45)};
constexpr QdxPageRow kMonitorTdl[] = {Number(1, kTtmInitial, kDays, 50), Choice(2, kTtmReset, 30),
                                      Choice(3, kDliReset, 29)};

// Cleaning-cycle limits: cycles, temperature, duration, counter reset.
constexpr QdxPageRow kPhCip[] = {Number(1, kMaxCycles, kNone, 2), Number(2, kTemp, kDegrees, 3),
                                 Number(3, kDuration, kMinutes, 7)};
constexpr QdxPageRow kPhSip[] = {Number(1, kMaxCycles, kNone, 4), Number(2, kTemp, kDegrees, 5),
                                 Number(3, kDuration, kMinutes, 8)};
constexpr QdxPageRow kPhAutoclave[] = {Number(1, kMaxCycles, kNone, 6)};
constexpr QdxPageRow kO2Cip[] = {Number(1, kMaxCycles, kNone, 12), Number(2, kTemp, kDegrees, 13),
                                 Number(3, kDuration, kMinutes, 17), Choice(4, kReset, 5)};
constexpr QdxPageRow kO2Sip[] = {Number(1, kMaxCycles, kNone, 14), Number(2, kTemp, kDegrees, 15),
                                 Number(3, kDuration, kMinutes, 18), Choice(4, kReset, 6)};
constexpr QdxPageRow kO2Autoclave[] = {Number(1, kMaxCycles, kNone, 16), Choice(2, kReset, 7)};
constexpr QdxPageRow kDigCondCip[] = {Number(1, kMaxCycles, kNone, 22),
                                      Number(2, kTemp, kDegrees, 23), Choice(3, kReset, 8)};
constexpr QdxPageRow kDigCondSip[] = {Number(1, kMaxCycles, kNone, 24),
                                      Number(2, kTemp, kDegrees, 25), Choice(3, kReset, 9)};
constexpr QdxPageRow kCondCip[] = {Number(1, kMaxCycles, kNone, 27), Number(2, kTemp, kDegrees, 28),
                                   Number(3, kDuration, kMinutes, 31), Choice(4, kReset, 13)};
constexpr QdxPageRow kCondSip[] = {Number(1, kMaxCycles, kNone, 29), Number(2, kTemp, kDegrees, 30),
                                   Number(3, kDuration, kMinutes, 32), Choice(4, kReset, 14)};
// Carry the same field codes as the pH CIP, SIP and autoclave pages (2-8), adding a counter-reset
// row with its own code.
constexpr QdxPageRow kCo2Cip[] = {Number(1, kMaxCycles, kNone, 2), Number(2, kTemp, kDegrees, 3),
                                  Number(3, kDuration, kMinutes, 7), Choice(4, kReset, 23)};
constexpr QdxPageRow kCo2Sip[] = {Number(1, kMaxCycles, kNone, 4), Number(2, kTemp, kDegrees, 5),
                                  Number(3, kDuration, kMinutes, 8), Choice(4, kReset, 24)};
constexpr QdxPageRow kCo2Autoclave[] = {Number(1, kMaxCycles, kNone, 6), Choice(2, kReset, 25)};
constexpr QdxPageRow kOptO2Cip[] = {Number(1, kMaxCycles, kNone, 34),
                                    Number(2, kTemp, kDegrees, 37), Choice(3, kReset, 16)};
constexpr QdxPageRow kOptO2Sip[] = {Number(1, kMaxCycles, kNone, 35),
                                    Number(2, kTemp, kDegrees, 38), Choice(3, kReset, 17)};
constexpr QdxPageRow kOptO2Autoclave[] = {Number(1, kMaxCycles, kNone, 36), Choice(2, kReset, 18)};
constexpr QdxPageRow kCo2HiCip[] = {Number(1, kMaxCycles, kNone, 46),
                                    Number(2, kTemp, kDegrees, 48), Choice(3, kReset, 27)};
constexpr QdxPageRow kCo2HiSip[] = {Number(1, kMaxCycles, kNone, 47),
                                    Number(2, kTemp, kDegrees, 49), Choice(3, kReset, 28)};

// DLI, conductivity counters, calibration interval ("Max Cycles" is the row's own label), SAN.
constexpr QdxPageRow kDliStress[] = {Dli(1, kType, 1)};
constexpr QdxPageRow kLearningDli[] = {Dli(1, kOptions, 2)};
// Both labels are kNone because layout 137 draws the texts; only the two reset items are added.
constexpr QdxPageRow kCondCounters[] = {Choice(1, kNone, 10), Choice(2, kNone, 12)};
constexpr QdxPageRow kCalInterval[] = {Number(1, kMaxCycles, kDays, 26)};
// Layout 139 shows the labels of rows 2-4 and the units itself.
constexpr QdxPageRow kSanPage1[] = {Number(1, kMaxCycles, kNone, 41), Number(2, kNone, kNone, 42),
                                    Number(3, kNone, kNone, 43), Number(4, kNone, kNone, 44)};
// The single row of SAN page 2, built on layout 140.
constexpr QdxPageRow kSanPage2[] = {Choice(1, kReset, 19)};

// Helpers defined in the second anonymous namespace below the row builders.
void BuildRows(ScreenWidget* screen, std::span<const QdxPageRow> rows);
void SetTitle(ScreenWidget* screen);
ElementWidget* AddShownElement(WidgetHeader* root, std::uint32_t id, std::uint16_t text);
void SetSanPage(ScreenWidget* screen, std::uint8_t page);
void AddBackAndDropDown(ScreenWidget* screen);

}  // namespace

// Indexed by the value of the list row that opens the sub-page, so reordering entries changes
// which page a list row opens. Indices 17 and 18 must stay equal to QDX_SUB_PAGE_SAN and
// QDX_SUB_PAGE_SAN_RESET, which the handler tests.
const QdxSubPage QdxSetupSubPages[QDX_SUB_PAGES] = {
    {PAGE_QDX_SUBPAGE, kTitleMonitor, UI_QdxPage_MonitorPh},               // 0
    {PAGE_QDX_SUBPAGE, kTitleCip, UI_QdxPage_PhCip},                       // 1
    {PAGE_QDX_SUBPAGE, kTitleSip, UI_QdxPage_PhSip},                       // 2
    {PAGE_QDX_SUBPAGE, kTitleAutoclave, UI_QdxPage_PhAutoclave},           // 3
    {PAGE_QDX_SUBPAGE, kTitleDliStress, UI_QdxPage_DliStress},             // 4
    {PAGE_QDX_SUBPAGE, kTitleLearningDli, UI_QdxPage_LearningDli},         // 5 (no list row)
    {PAGE_QDX_SUBPAGE, kTitleMonitor, UI_QdxPage_MonitorO2},               // 6
    {PAGE_QDX_SUBPAGE, kTitleCip, UI_QdxPage_O2Cip},                       // 7
    {PAGE_QDX_SUBPAGE, kTitleSip, UI_QdxPage_O2Sip},                       // 8
    {PAGE_QDX_SUBPAGE, kTitleAutoclave, UI_QdxPage_O2Autoclave},           // 9
    {PAGE_QDX_SUBPAGE_COUNTERS, kTitleCounters, UI_QdxPage_CondCounters},  // 10
    {PAGE_QDX_SUBPAGE, kTitleCalInterval, UI_QdxPage_CalInterval},         // 11
    {PAGE_QDX_SUBPAGE, kTitleCip, UI_QdxPage_DigCondCip},                  // 12
    {PAGE_QDX_SUBPAGE, kTitleSip, UI_QdxPage_DigCondSip},                  // 13
    {PAGE_QDX_SUBPAGE, kTitleCip, UI_QdxPage_CondCip},                     // 14
    {PAGE_QDX_SUBPAGE, kTitleSip, UI_QdxPage_CondSip},                     // 15
    {PAGE_QDX_SUBPAGE, kTitleMonitor, UI_QdxPage_MonitorO3},               // 16
    {PAGE_QDX_SUBPAGE_SAN, kTitleSan, UI_QdxPage_SanPage1},                // 17
    {PAGE_QDX_SUBPAGE_SAN, kTitleSan, UI_QdxPage_SanPage2},                // 18 (page keys)
    {PAGE_QDX_SUBPAGE, kTitleMonitor, UI_QdxPage_MonitorCo2},              // 19
    {PAGE_QDX_SUBPAGE, kTitleCip, UI_QdxPage_Co2Cip},                      // 20
    {PAGE_QDX_SUBPAGE, kTitleSip, UI_QdxPage_Co2Sip},                      // 21
    {PAGE_QDX_SUBPAGE, kTitleAutoclave, UI_QdxPage_Co2Autoclave},          // 22
    {PAGE_QDX_SUBPAGE_THREE, kTitleMonitor, UI_QdxPage_MonitorOptO2},      // 23
    {PAGE_QDX_SUBPAGE_THREE, kTitleCip, UI_QdxPage_OptO2Cip},              // 24
    {PAGE_QDX_SUBPAGE_THREE, kTitleSip, UI_QdxPage_OptO2Sip},              // 25
    {PAGE_QDX_SUBPAGE_THREE, kTitleAutoclave, UI_QdxPage_OptO2Autoclave},  // 26
    {PAGE_QDX_SUBPAGE_THREE, kTitleMonitor, UI_QdxPage_MonitorCo2Hi},      // 27
    {PAGE_QDX_SUBPAGE_THREE, kTitleCip, UI_QdxPage_Co2HiCip},              // 28
    {PAGE_QDX_SUBPAGE_THREE, kTitleSip, UI_QdxPage_Co2HiSip},              // 29
    {PAGE_QDX_SUBPAGE, kTitleMonitor, UI_QdxPage_MonitorTdl},              // 30
};

// ---- Screen
// --------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenQdxSetupPage_Build(ScreenWidget* opener, std::uint32_t sub_page) {
    // An index past the table gives no screen.
    if (sub_page >= QDX_SUB_PAGES) {
        return nullptr;
    }
    // The sub-page index becomes screen->value. Fill, SetTitle and the handler read it back from
    // there; the layout comes from the table only at creation.
    ScreenWidget* screen = GUI_CreateScreen(
        SCREEN_QDX_SETUP_PAGE, QdxSetupSubPages[sub_page].layout, UI_ScreenQdxSetupPage_Handle,
        opener, sub_page, UI_ScreenDialog_Init, nullptr);
    screen->full_screen = 0;  // drawn over the set-up screen
    // Rows must exist before AddBackAndDropDown broadcasts the refresh, or they would show no
    // values.
    UI_ScreenQdxSetupPage_Fill(screen);
    AddBackAndDropDown(screen);
    return screen;
}

void UI_ScreenQdxSetupPage_Fill(ScreenWidget* screen) {
    SetTitle(screen);
    // The icon must be added before the builder runs: the SAN builders look it up by id and switch
    // it to the paged state.
    ElementWidget* icon = UI_Widget_AddElement(&screen->header, 0, WID_MSG_ICON, nullptr, nullptr);
    setup_rows::SetState(icon->state, kIconPlain);
    // The same bound as in Build, kept here because Fill reads the index from the screen rather
    // than from a checked argument.
    if (screen->value < QDX_SUB_PAGES) {
        QdxSetupSubPages[screen->value].build(screen);
    }
}

std::uint32_t UI_ScreenQdxSetupPage_Handle(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_PAGE_DOWN && event->code != EVT_PAGE_UP) {
        return GUI_ScreenHandler(widget, event);
    }
    ScreenWidget* screen = GUI_AsScreen(widget);
    // screen->value keeps the index the sub-page was opened with, so after a page down from index
    // 17 it is still 17; either SAN index therefore allows page keys.
    const bool san = screen->value == QDX_SUB_PAGE_SAN || screen->value == QDX_SUB_PAGE_SAN_RESET;
    // Page keys are consumed without effect unless the SAN sub-page belongs to a channel
    // configured as SENSOR_TYPE_O3.
    if (!san || UI_ScreenQdxSetup_ConfiguredType(QdxSetupChannel) != SENSOR_TYPE_O3) {
        return 1;  // no page keys on this sub-page
    }
    const bool up = event->code == EVT_PAGE_UP;
    // With kSanPages 2: page up on page 1 and page down on page 2 are ignored; page down on page 1
    // gives page 2 and page up on page 2 gives page 1.
    if ((up && QdxSetupPageNumber <= 1) || (!up && QdxSetupPageNumber >= kSanPages)) {
        return 1;
    }
    const std::uint8_t page = up ? QdxSetupPageNumber - 1 : QdxSetupPageNumber + 1;
    // The whole child tree is rebuilt in the same order as Build, because the two pages have
    // different layouts and rows.
    GUI_DestroyChildren(widget);
    SetTitle(screen);
    // Added without an explicit state; SetSanPage, called by both SAN builders, switches it to the
    // paged icon.
    UI_Widget_AddElement(widget, 0, WID_MSG_ICON, nullptr, nullptr);
    if (page == 1) {
        // The layout is changed before the rows are added, and the title keeps the sub-page's
        // entry title because value is unchanged.
        screen->layout = PAGE_QDX_SUBPAGE_SAN;
        UI_QdxPage_SanPage1(screen);
    } else {
        screen->layout = PAGE_QDX_SUBPAGE_SAN_RESET;
        UI_QdxPage_SanPage2(screen);
    }
    AddBackAndDropDown(screen);
    // The previously focused element was destroyed, so no element keeps focus.
    screen->focused_element = GUI_ELEMENT_NONE;
    // Redrawn here because this path does not go through GUI_ScreenHandler.
    GUI_DrawScreen(widget);
    return 1;
}

// ---- Row builders
// --------------------------------------------------------------------------------

void UI_QdxPage_MonitorPh(ScreenWidget* screen) {
    // Only SENSOR_TYPE_PH_ORP gets the TTM rows; any other configured type, including 255 for a
    // channel above 1, gets only the ACT-initial row.
    if (UI_ScreenQdxSetup_ConfiguredType(QdxSetupChannel) == SENSOR_TYPE_PH_ORP) {
        BuildRows(screen, kMonitorPh);
    } else {
        BuildRows(screen, kMonitorPhPna);
    }
}
void UI_QdxPage_MonitorO2(ScreenWidget* screen) {
    BuildRows(screen, kMonitorO2);
}
void UI_QdxPage_MonitorO3(ScreenWidget* screen) {
    BuildRows(screen, kMonitorO3);
}
void UI_QdxPage_MonitorCo2(ScreenWidget* screen) {
    BuildRows(screen, kMonitorCo2);
}
void UI_QdxPage_MonitorOptO2(ScreenWidget* screen) {
    BuildRows(screen, kMonitorOptO2);
}
void UI_QdxPage_MonitorCo2Hi(ScreenWidget* screen) {
    BuildRows(screen, kMonitorCo2Hi);
}
void UI_QdxPage_MonitorTdl(ScreenWidget* screen) {
    BuildRows(screen, kMonitorTdl);
}
void UI_QdxPage_PhCip(ScreenWidget* screen) {
    BuildRows(screen, kPhCip);
}
void UI_QdxPage_PhSip(ScreenWidget* screen) {
    BuildRows(screen, kPhSip);
}
void UI_QdxPage_PhAutoclave(ScreenWidget* screen) {
    BuildRows(screen, kPhAutoclave);
}
void UI_QdxPage_O2Cip(ScreenWidget* screen) {
    BuildRows(screen, kO2Cip);
}
void UI_QdxPage_O2Sip(ScreenWidget* screen) {
    BuildRows(screen, kO2Sip);
}
void UI_QdxPage_O2Autoclave(ScreenWidget* screen) {
    BuildRows(screen, kO2Autoclave);
}
void UI_QdxPage_DigCondCip(ScreenWidget* screen) {
    BuildRows(screen, kDigCondCip);
}
void UI_QdxPage_DigCondSip(ScreenWidget* screen) {
    BuildRows(screen, kDigCondSip);
}
void UI_QdxPage_CondCip(ScreenWidget* screen) {
    BuildRows(screen, kCondCip);
}
void UI_QdxPage_CondSip(ScreenWidget* screen) {
    BuildRows(screen, kCondSip);
}
void UI_QdxPage_Co2Cip(ScreenWidget* screen) {
    BuildRows(screen, kCo2Cip);
}
void UI_QdxPage_Co2Sip(ScreenWidget* screen) {
    BuildRows(screen, kCo2Sip);
}
void UI_QdxPage_Co2Autoclave(ScreenWidget* screen) {
    BuildRows(screen, kCo2Autoclave);
}
void UI_QdxPage_OptO2Cip(ScreenWidget* screen) {
    BuildRows(screen, kOptO2Cip);
}
void UI_QdxPage_OptO2Sip(ScreenWidget* screen) {
    BuildRows(screen, kOptO2Sip);
}
void UI_QdxPage_OptO2Autoclave(ScreenWidget* screen) {
    BuildRows(screen, kOptO2Autoclave);
}
void UI_QdxPage_Co2HiCip(ScreenWidget* screen) {
    BuildRows(screen, kCo2HiCip);
}
void UI_QdxPage_Co2HiSip(ScreenWidget* screen) {
    BuildRows(screen, kCo2HiSip);
}
void UI_QdxPage_DliStress(ScreenWidget* screen) {
    BuildRows(screen, kDliStress);
}
void UI_QdxPage_LearningDli(ScreenWidget* screen) {
    BuildRows(screen, kLearningDli);
}
void UI_QdxPage_CondCounters(ScreenWidget* screen) {
    BuildRows(screen, kCondCounters);
}
void UI_QdxPage_CalInterval(ScreenWidget* screen) {
    BuildRows(screen, kCalInterval);
}
// Also runs at creation, so opening the SAN sub-page always starts at page 1 and resets the shared
// page number.
void UI_QdxPage_SanPage1(ScreenWidget* screen) {
    BuildRows(screen, kSanPage1);
    SetSanPage(screen, 1);
}
void UI_QdxPage_SanPage2(ScreenWidget* screen) {
    BuildRows(screen, kSanPage2);
    SetSanPage(screen, 2);
}

namespace {

// For each row: its label, its unit, then the row item with the callbacks of its kind.
void BuildRows(ScreenWidget* screen, std::span<const QdxPageRow> rows) {
    WidgetHeader* root = &screen->header;
    for (const QdxPageRow& row : rows) {
        // Example: position 3 gives offset 2, so label 12478, unit 12482 and row item 12465.
        const std::uint32_t offset = row.position - 1u;
        if (row.label != kNone) {
            AddShownElement(root, WID_QDX_PAGE_LABEL_FIRST + offset, row.label);
        }
        if (row.unit != kNone) {
            AddShownElement(root, WID_QDX_PAGE_UNIT_FIRST + offset, row.unit);
        }
        // The descriptor is looked up by the row item's id, so position alone decides where the
        // row is drawn, whatever its kind.
        const ItemDescriptor* descriptor = UI_Item_FindDescriptor(WID_QDX_PAGE_ROW_FIRST + offset);
        switch (row.kind) {
            case RowKind::kNumber:
                // The item's value is row.code; the field callbacks use it to select which value
                // of the edit copy the row edits.
                GUI_CreateItem(root, row.code, descriptor, UI_QdxField_Edit, UI_QdxField_Store,
                               UI_QdxField_Refresh);
                break;
            case RowKind::kChoice:
                GUI_CreateItem(root, row.code, descriptor, UI_QdxChoice_Open, UI_QdxChoice_Store,
                               UI_QdxChoice_Refresh);
                break;
            case RowKind::kDli:
                GUI_CreateItem(root, row.code, descriptor, UI_QdxDliChoice_Open,
                               UI_QdxDliChoice_Store, UI_QdxDliChoice_Refresh);
                break;
        }
    }
}

// "<Chn> <sensor type> <title>" into the title element.
void SetTitle(ScreenWidget* screen) {
    ElementWidget* title =
        UI_Widget_AddElement(&screen->header, 0, WID_MSG_TITLE, nullptr, nullptr);
    // The title always names the channel currently selected on the set-up screen.
    const std::uint8_t channel = QdxSetupChannel;
    // A value past the table gives TEXT_ID_EMPTY as the last part instead of reading outside the
    // table.
    const std::uint16_t sub_title =
        screen->value < QDX_SUB_PAGES ? QdxSetupSubPages[screen->value].title : TEXT_ID_EMPTY;
    if (title->text != nullptr) {
        // Builds channel name, separator, sensor-type name, separator, sub-page title, for example
        // "Ch1 pH/ORP CIP Cycle Limit".
        GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS,
                          {UI_OptionList_TextOf(kOptionListChannels, channel), TEXT_ID_SEPARATOR,
                           UI_OptionList_TextOf(kOptionListSensorTypes,
                                                UI_ScreenQdxSetup_ConfiguredType(channel)),
                           TEXT_ID_SEPARATOR, sub_title});
    }
    // Set to ITEM_TEXT_ID_UNSET so the title element has no text id; its content is the path built
    // above.
    if (title->text_id != nullptr) {
        *title->text_id = ITEM_TEXT_ID_UNSET;
    }
}

ElementWidget* AddShownElement(WidgetHeader* root, std::uint32_t id, std::uint16_t text) {
    // Adds the element, then shows the given text in it through setup_rows::ShowLabel.
    ElementWidget* element = UI_Widget_AddElement(root, 0, id, nullptr, nullptr);
    setup_rows::ShowLabel(element, text);
    return element;
}

// The title bar's page arrows and number, the page keys' states and the shared page number.
void SetSanPage(ScreenWidget* screen, std::uint8_t page) {
    WidgetHeader* root = &screen->header;
    // If no icon element is found, the page state is still set and only the icon keeps its state.
    if (auto* icon = reinterpret_cast<ElementWidget*>(UI_Widget_FindById(root, WID_MSG_ICON))) {
        setup_rows::SetState(icon->state, kIconPaged);
    }
    // The handler reads this to decide whether a page key is allowed; both SAN builders set it.
    QdxSetupPageNumber = page;
    // Byte variables for the title bar: 181 turns the page indicator on, 405 is the current page
    // and 406 the page count.
    GUI_SetByteVariable(kVarPageIndicator, 1);
    GUI_SetByteVariable(kVarPageNumber, page);
    GUI_SetByteVariable(kVarPageCount, kSanPages);
    // The page keys post page events instead of turning the page themselves; the screen handler
    // then receives EVT_PAGE_UP or EVT_PAGE_DOWN.
    MenuItemWidget* up = GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_QDX_PAGE_UP),
                                        UI_Event_PostPageUp, nullptr, nullptr);
    MenuItemWidget* down = GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_QDX_PAGE_DOWN),
                                          UI_Event_PostPageDown, nullptr, nullptr);
    // Page 1: up inactive, down active. Page 2: up active, down inactive.
    setup_rows::SetState(up->state, page == 1 ? kKeyInactive : kKeyActive);
    setup_rows::SetState(down->state, page == kSanPages ? kKeyInactive : kKeyActive);
}

// Must run after every row has been added: the closing EVT_REFRESH broadcast is what makes each
// item's refresh callback load its value before the first draw.
void AddBackAndDropDown(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_QDX_PAGE_BACK), UI_Item_OnBack, nullptr,
                   nullptr);
    UI_Widget_AddDropDown(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
}

}  // namespace
