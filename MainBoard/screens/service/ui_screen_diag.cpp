/*
 * Builds three diagnostic popups (optical O2, CO2, TDL) from one BuildList, each driven by its
 * DiagPage: code table, option list and first message text. BuildList resets the shared UiDiagList
 * and attaches a paged list whose UI_ScreenDiag_Fill filters the page's codes through APP_COND for
 * the service channel. FillRow then turns each active code into a message text through the page's
 * index list. Only pages with zones add a slope limit in mV beside a row.
 * UI_ScreenDiag_HandleEvent passes each tick on as EVT_REFRESH. The separate TDL signal popup
 * re-formats two sensor floats on every tick and redraws itself.
 */
#include "ui_screen_diag.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "app_cond.h"
#include "app_data.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_screen_service.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

namespace {

constexpr std::uint8_t kIconNone = 0;
constexpr std::uint8_t kIconRead = 1;
// Option lists giving the channel name and the configured sensor type for the title path.
constexpr std::uint8_t kChannelNameList = 6;
constexpr std::uint8_t kSensorTypeList = 3;
constexpr std::uint32_t kRowUnit = 12486;  // + row: "mV" beside a slope limit
constexpr std::uint8_t kPagerLook = 3;

// Maps a condition code to the sensor float item that holds its limit.
struct SlopeLimit {
    std::uint32_t code;
    std::uint16_t item;  // sensor float item
};
constexpr SlopeLimit kSlopeLimits[] = {
    {APP_COND_ZONE_INSIDE_LOW, 40},   // warning low
    {APP_COND_ZONE_BELOW, 38},        // error low
    {APP_COND_ZONE_INSIDE_HIGH, 41},  // warning high
    {APP_COND_ZONE_ABOVE, 39},        // error high
};

// The TDL values: sensor float item, decimals, the largest value shown.
struct TdlValue {
    std::uint32_t element;
    std::uint16_t item;
    float decimals;
    float max;
};
// Transmission is shown with 2 decimals and the signal with none.
constexpr TdlValue kTdlValues[] = {
    {WID_TDL_TRANSMISSION, 20, 2.0F, 999.99F},
    {WID_TDL_SIGNAL, 22, 0.0F, 999.49F},
};

// Per-row variables handed to the paged list; FillRow writes each row's message index both here
// and into UiDiagList.row_index.
std::uint8_t* const kRowIndexVariables[UI_DIAG_ROWS] = {&UiVar_diag_row_0, &UiVar_diag_row_1,
                                                        &UiVar_diag_row_2, &UiVar_diag_row_3};

std::uint8_t Channel() {
    return static_cast<std::uint8_t>(UiServiceChannel);
}

float SensorFloat(std::uint16_t item) {
    // Starts as NaN, which is returned if the read leaves the value unwritten.
    float value = NAN;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item), Channel(), &value,
                 sizeof value);
    return value;
}

const PagerLayout& DiagPager() {
    // Built on first call; the page descriptors are looked up once and reused by every diagnostic
    // list.
    static const PagerLayout layout{WID_PAGER,
                                    UI_Item_FindDescriptor(ITEM_PAGE_DOWN),
                                    UI_Item_FindDescriptor(ITEM_PAGE_UP),
                                    UI_Item_FindDescriptor(ITEM_PAGE_DOWN)->state,
                                    UI_Item_FindDescriptor(ITEM_PAGE_UP)->state,
                                    &UiVar_diag_pager_look,
                                    &UiVar_popup_page_number,
                                    &UiVar_popup_page_count,
                                    kPagerLook,
                                    1};
    return layout;
}

void ShowPlainLabel(ElementWidget* label, const char* text) {
    if (label == nullptr) {
        return;
    }
    if (label->text_id != nullptr) {
        *label->text_id = ITEM_TEXT_ID_UNSET;
    }
    if (label->text != nullptr) {
        GUI_WidenText(label->text, ITEM_TEXT_UNITS, text);
    }
    SetState(label->state, ITEM_STATE_SHOWN);
}

ElementWidget* AddLabel(WidgetHeader* root, std::uint32_t id) {
    return UI_Widget_AddElement(root, 0, id, nullptr, nullptr);
}

void SetTitle(WidgetHeader* root, std::initializer_list<std::uint16_t> ids) {
    ElementWidget* title = AddLabel(root, WID_MSG_TITLE);
    if (title->text != nullptr) {
        GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS, ids);
    }
    if (title->text_id != nullptr) {
        *title->text_id = ITEM_TEXT_ID_UNSET;
    }
}

// A row with present set shows the code at first + row of the active list (e.g. first 4, row 2:
// active[6]). An absent row is hidden, except row 0 of an empty list.
void FillRow(PagedListWidget* list, std::uint8_t row, std::uint8_t present) {
    WidgetHeader* root = list->header.parent;
    const DiagPage& page = *UiDiagList.page;
    std::uint8_t index = UI_DIAG_ROW_HIDDEN;
    std::uint32_t code = 0;
    if (present != 0) {
        code = UiDiagList.active[list->first + row];
        index = UI_ScreenDiag_MessageIndex(page, code);
    } else if (UiDiagList.count == 0 && row == 0) {
        index = 0;  // "No Message Available"
    }
    UiDiagList.row_index[row] = index;
    *kRowIndexVariables[row] = index;
    ElementWidget* text = Label(root, WID_DIAG_ROW_TEXT + row);
    if (index == UI_DIAG_ROW_HIDDEN) {
        HideLabel(text);
    } else {
        ShowLabel(text, static_cast<std::uint16_t>(page.message_base + index));
    }
    // Pages without zones have no value or unit labels, so nothing more is filled.
    if (!page.zones) {
        return;
    }
    ElementWidget* value = Label(root, WID_DIAG_ROW_VALUE + row);
    ElementWidget* unit = Label(root, kRowUnit + row);
    float limit = 0.0F;
    // Only codes in kSlopeLimits show a value, printed with one decimal: 52.34 becomes "52.3"
    // beside "mV".
    if (present != 0 && UI_ScreenDiag_SlopeLimit(code, Channel(), &limit)) {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(limit));
        ShowPlainLabel(value, buffer);
        ShowLabel(unit, TEXT_ID_UNIT_MV);
    } else {
        HideLabel(value);
        HideLabel(unit);
    }
}

ScreenWidget* BuildList(const DiagPage& page, ScreenWidget* opener) {
    // State is reset for every build, so row indices and active codes from another page never
    // carry over.
    UiDiagList = DiagListState{};
    UiDiagList.page = &page;
    UI_Widget_ResetTemplates();
    ScreenWidget* s = GUI_CreateScreen(page.screen, page.layout, UI_ScreenDiag_HandleEvent, opener,
                                       0, UI_ScreenDialog_InitPopup, nullptr);
    WidgetHeader* root = &s->header;
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(Channel());
    SetTitle(root,
             {UI_OptionList_TextOf(kChannelNameList, Channel()), TEXT_ID_SEPARATOR,
              UI_OptionList_TextOf(kSensorTypeList, type), TEXT_ID_SEPARATOR, TEXT_DIAGNOSTIC});
    SetState(AddLabel(root, WID_MSG_ICON)->state, kIconRead);
    AddRow(root, ITEM_POPUP_BACK, UI_Item_OnBack, nullptr, nullptr);
    for (std::uint8_t row = 0; row < UI_DIAG_ROWS; ++row) {
        AddLabel(root, WID_DIAG_ROW_TEXT + row);
        // Value and unit labels are created only on zone pages, matching what FillRow fills.
        if (page.zones) {
            AddLabel(root, WID_DIAG_ROW_VALUE + row);
            AddLabel(root, kRowUnit + row);
        }
    }
    PagedListWidget* list = UI_Widget_CreatePagedList(
        root, UI_DIAG_ROWS, 0, kRowIndexVariables, nullptr, FillRow, nullptr, UI_ScreenDiag_Fill);
    UI_Widget_CreatePager(&list->header, &DiagPager(), 1, UI_Pager_OnRefresh);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

void ShowTdlValues(WidgetHeader* root) {
    for (const TdlValue& v : kTdlValues) {
        ElementWidget* element = Label(root, v.element);
        if (element == nullptr || element->text == nullptr) {
            continue;
        }
        FMT_ValueText(element->text, ITEM_TEXT_UNITS, SensorFloat(v.item), v.decimals, v.max, 0.0F);
        if (element->text_id != nullptr) {
            *element->text_id = ITEM_TEXT_ID_UNSET;
        }
        SetState(element->state, ITEM_STATE_SHOWN);
    }
}

}  // namespace

const std::uint32_t DiagCodesOptO2[20] = {8,  9,  10, 11, 12, 13, 14, 7,  18, 19,
                                          20, 15, 16, 17, 21, 22, 23, 24, 25, 26};
const std::uint32_t DiagCodesCo2[20] = {27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                                        37, 38, 39, 40, 41, 42, 43, 44, 45, 46};
const std::uint32_t DiagCodesTdl[28] = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73,
                                        74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87};

// Only the CO2 page uses zones, and so only CO2 rows can show slope limits.
const DiagPage DiagPages[3] = {
    {SCREEN_DIAG_OPT_O2, PAGE_DIAG_OPT_O2, DiagCodesOptO2, 35, 3144, false},
    {SCREEN_DIAG_CO2, PAGE_DIAG_CO2, DiagCodesCo2, 36, 85, true},
    {SCREEN_DIAG_TDL, PAGE_DIAG_TDL, DiagCodesTdl, 39, 3503, false},
};
DiagListState UiDiagList{};

ScreenWidget* UI_ScreenDiagOptO2_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    return BuildList(DiagPages[0], opener);
}

ScreenWidget* UI_ScreenDiagCo2_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    return BuildList(DiagPages[1], opener);
}

ScreenWidget* UI_ScreenDiagTdl_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    return BuildList(DiagPages[2], opener);
}

// Ticks are turned into refresh events so the open list is refilled from live conditions; other
// events pass through unchanged.
std::uint32_t UI_ScreenDiag_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_TICK) {
        return GUI_ScreenHandler(screen, event);
    }
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    return GUI_ScreenHandler(screen, &refresh);
}

// Without a page, nothing is filtered and 1 is returned.
std::uint32_t UI_ScreenDiag_Fill(PagedListWidget* list) {
    const DiagPage* page = UiDiagList.page;
    if (page == nullptr) {
        return 1;
    }
    const auto count = static_cast<std::uint8_t>(page->codes.size());
    // The filter writes at most UI_DIAG_MAX_CODES active codes for the service channel and returns
    // how many.
    UiDiagList.count = page->zones ? APP_COND_FilterWithZones(UiDiagList.active, page->codes.data(),
                                                              UI_DIAG_MAX_CODES, count, Channel())
                                   : APP_COND_Filter(UiDiagList.active, page->codes.data(),
                                                     UI_DIAG_MAX_CODES, count, Channel());
    list->total = UiDiagList.count;
    // first is stepped back a page at a time until it lies inside the new total. Example: first 8,
    // 4 rows per page, total 5 gives first 4; a total of 0 gives first 0.
    while (list->first != 0 && list->first >= list->total) {
        list->first = list->first >= list->rows_per_page ? list->first - list->rows_per_page : 0;
    }
    return UI_Widget_FillPagedList(list);
}

std::uint8_t UI_ScreenDiag_MessageIndex(const DiagPage& page, std::uint32_t code) {
    // Codes above 255 map to index 0. Otherwise the option list's text value, cut to 8 bits, is
    // the offset from the page's message_base.
    if (code > 0xFF) {
        return 0;
    }
    return static_cast<std::uint8_t>(
        UI_OptionList_TextOf(page.index_list, static_cast<std::uint8_t>(code)));
}

bool UI_ScreenDiag_SlopeLimit(std::uint32_t code, std::uint8_t channel, float* limit) {
    for (const SlopeLimit& row : kSlopeLimits) {
        // A listed code returns true whatever the read gives; the limit starts as NaN before the
        // read.
        if (row.code == code) {
            *limit = NAN;
            APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, row.item), channel, limit,
                         sizeof *limit);
            return true;
        }
    }
    return false;
}

ScreenWidget* UI_ScreenTdlSignal_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_TDL_SIGNAL, PAGE_TDL_SIGNAL, UI_ScreenTdlSignal_HandleEvent, opener,
                         0, UI_ScreenDialog_InitPopup, nullptr);
    WidgetHeader* root = &s->header;
    SetTitle(root, {TEXT_ID_SERVICE_TRANSMISSION, TEXT_ID_SEPARATOR, TEXT_ID_SERVICE_SIGNAL});
    // The signal popup shows no icon, unlike the diagnostic lists, which show the read icon.
    SetState(AddLabel(root, WID_MSG_ICON)->state, kIconNone);
    AddRow(root, ITEM_POPUP_BACK, UI_Item_OnBack, nullptr, nullptr);
    for (const TdlValue& v : kTdlValues) {
        AddLabel(root, v.element);
    }
    ShowTdlValues(root);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

// Each tick re-formats both values and redraws the screen directly, without passing the tick to
// GUI_ScreenHandler.
std::uint32_t UI_ScreenTdlSignal_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_TICK) {
        return GUI_ScreenHandler(screen, event);
    }
    ShowTdlValues(screen);
    screen->draw(screen);
    return 1;
}
