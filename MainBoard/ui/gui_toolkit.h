// Toolkit widgets for screens that show more than plain items: the blinking tag, the pager (page
// number with page keys), the option selector (previous/next through a short list of byte
// values), the number editor (minus/plus over a float with limits, in four display modes), the
// paged list of menu rows and the four 10-segment bar indicators. Each is taken from its pool,
// bound to page variables through constant layout records the screens own, and catches the key
// events of its key items from the screen's broadcast.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_widget.h"

// ---- Tag --------------------------------------------------------------------------------------

struct TagWidget;
using TagRefreshFn = void (*)(TagWidget* tag);
struct TagWidget {
    WidgetHeader header;
    std::uint32_t spare;
    std::uint8_t blinking;
    std::uint8_t spare_byte;  // kept for the refresh callback
    void* data;               // the caller's, for the refresh callback
    std::uint8_t* state;
    TagRefreshFn refresh;
};
// Takes a tag (not blinking), appends it to parent and runs refresh (may be none) once.
TagWidget* GUI_CreateToggle(WidgetHeader* parent, std::uint32_t id, void* data,
                            std::uint8_t spare_byte, std::uint8_t* state, TagRefreshFn refresh);
// EVT_TICK (blink step; raises UiRedrawRequest every time), EVT_ENABLE, EVT_DISABLE, EVT_DESTROY,
// EVT_TAG_REFRESH, EVT_TAG_BLINK {b}. Result 1.
std::uint32_t UI_Tag_Handler(WidgetHeader* tag, const AppEvent* event);

// ---- Pager ------------------------------------------------------------------------------------

struct PagerLayout {
    std::uint32_t id;
    const ItemDescriptor* down_key;
    const ItemDescriptor* up_key;
    std::uint8_t* down_state;
    std::uint8_t* up_state;
    std::uint8_t* look;
    std::uint8_t* current_page;
    std::uint8_t* page_count;
    std::uint8_t look_value;
    std::uint8_t bounded;  // 1: the keys stop at the ends, 0: the pages wrap
};
struct PagerWidget;
using PagerRefreshFn = std::uint32_t (*)(PagerWidget* pager);
struct PagerWidget {
    WidgetHeader header;
    std::uint32_t refresh_argument;  // c of the last EVT_REFRESH
    PagerRefreshFn refresh;
    const PagerLayout* layout;
    std::uint8_t count;
};
// Takes a pager: page-down state 0, page-up state 1 when bounded (else 0), look, page 1 of count.
PagerWidget* UI_Widget_CreatePager(WidgetHeader* parent, const PagerLayout* layout,
                                   std::uint8_t count, PagerRefreshFn refresh);
std::uint32_t UI_Pager_Handler(WidgetHeader* pager, const AppEvent* event);
// Page count = ceil(total / rows per page); fewer than 2 pages hide keys and look; else the
// current page from the first index and the keys' states.
void UI_Pager_Update(PagerWidget* pager, std::uint32_t first, std::uint32_t rows_per_page,
                     std::uint32_t total);
// The pager's parent is a paged list: UI_Pager_Update from it, then redraw. Result 1.
std::uint32_t UI_Pager_OnRefresh(PagerWidget* pager);

// ---- Option selector --------------------------------------------------------------------------

struct OptionSelectorTable {
    const std::uint8_t* values;
    std::uint8_t kind;  // shown by the page (0 year, 1 month, 2 day, 3 off/on ...)
    std::uint8_t first;
    std::uint8_t count;
};
struct OptionSelectorLayout {
    std::uint32_t id;
    const ItemDescriptor* previous_key;  // push buttons
    const ItemDescriptor* next_key;
    std::uint8_t* kind;
    std::uint8_t* value;
};
struct OptionSelectorWidget;
using OptionChangeFn = void (*)(OptionSelectorWidget* selector);
struct OptionSelectorConfig {
    const OptionSelectorTable* table;
    OptionChangeFn on_change;
    OptionChangeFn on_init;
};
struct OptionSelectorWidget {
    WidgetHeader header;
    std::uint32_t spare;
    OptionChangeFn on_change;
    const OptionSelectorLayout* layout;
    std::uint8_t position;
    std::uint8_t count;  // entries in use (EVT_OPTION_SET may lower it)
    const OptionSelectorTable* table;
};
OptionSelectorWidget* UI_Widget_CreateOptionList(WidgetHeader* parent, std::uint8_t value,
                                                 const OptionSelectorLayout* layout,
                                                 const OptionSelectorConfig* config);
std::uint32_t UI_OptionSelector_Handler(WidgetHeader* selector, const AppEvent* event);

// ---- Number editor ----------------------------------------------------------------------------

enum NumberEditMode : std::uint8_t {
    NUMBER_EDIT_TEXT = 0,     // formatted value in a text buffer
    NUMBER_EDIT_BAR = 1,      // integer percentage
    NUMBER_EDIT_DIGITS = 2,   // five integer digits with a cursor
    NUMBER_EDIT_DECIMAL = 4,  // digits with one decimal and a cursor
};
inline constexpr std::uint8_t GUI_EDIT_CELLS = 6;
struct NumberEditDisplay {
    // Mode 0.
    char16_t* text;
    std::uint8_t width;
    std::uint8_t decimals;
    // Mode 1.
    std::uint8_t* percentage;
    // Modes 2 and 4.
    const ItemDescriptor* cursor_left;
    const ItemDescriptor* cursor_right;
    char16_t (*cells)[2];  // per cell one character and its terminator
    std::uint16_t base_element;
    std::uint16_t first_cursor;  // mode 2: first cell used (cells first..5)
    std::uint16_t cursor;
    std::uint8_t point;       // mode 4: the point's cell
    std::uint8_t cell_count;  // mode 4
};
struct NumberEditLayout {
    std::uint32_t id;
    std::uint8_t* mode;
    const ItemDescriptor* minus_key;
    const ItemDescriptor* plus_key;
};
struct NumberEditWidget;
using NumberEditFn = void (*)(NumberEditWidget* editor);
struct NumberEditConfig {
    std::uint8_t mode;
    float step;
    float spare_step;
    NumberEditDisplay* display;
    NumberEditFn on_change;
    NumberEditFn on_init;
    float maximum;
    float minimum;
};
struct NumberEditWidget {
    WidgetHeader header;
    std::uint32_t spare;
    std::uint8_t* mode;
    NumberEditFn on_change;
    const ItemDescriptor* minus_key;
    std::uint8_t* minus_state;
    const ItemDescriptor* plus_key;
    std::uint8_t* plus_state;
    float maximum;
    float minimum;
    float value;
    float step;
    float spare_step;
    NumberEditDisplay* display;
};
NumberEditWidget* UI_Widget_CreateNumberEdit(WidgetHeader* parent, float value,
                                             const NumberEditLayout* layout,
                                             const NumberEditConfig* config);
std::uint32_t UI_NumberEdit_Handler(WidgetHeader* editor, const AppEvent* event);
// Writes the value's digits into the display cells (modes 2 and 4).
void UI_NumberEdit_WriteDigits(NumberEditWidget* editor);

// ---- Paged list -------------------------------------------------------------------------------

struct PagedListWidget;
using RowFillFn = void (*)(PagedListWidget* list, std::uint8_t row, std::uint8_t present);
using ListFn = std::uint32_t (*)(PagedListWidget* list);
struct PagedListWidget {
    WidgetHeader header;  // id WID_PAGED_LIST
    std::uint32_t refresh_argument;
    std::uint8_t rows_per_page;
    std::uint32_t selected;
    std::uint32_t first;
    std::uint32_t total;
    ListFn refresh;
    const void* row_variables;
    void* row_data;
    RowFillFn fill_row;
    ListFn activate;
};
// rows_per_page must be 1 or more. Sets UiPageNumber 1 and UiPageCount total / rows + 1.
PagedListWidget* UI_Widget_CreatePagedList(WidgetHeader* parent, std::uint8_t rows_per_page,
                                           std::uint32_t total, const void* row_variables,
                                           void* row_data, RowFillFn fill_row, ListFn activate,
                                           ListFn refresh);
std::uint32_t UI_Widget_FillPagedList(PagedListWidget* list);
// The list's events; a row press or activation of a row slot past the list's end (the focus kept
// from a fuller page) does nothing.
std::uint32_t UI_PagedList_Handler(WidgetHeader* list, const AppEvent* event);
// The list's total (a paged list widget).
std::uint32_t UI_PagedList_Total(const WidgetHeader* list);

// ---- Bars -------------------------------------------------------------------------------------

inline constexpr std::uint8_t GUI_BARS = 4;
inline constexpr std::uint8_t GUI_BAR_SEGMENTS = 10;
inline constexpr std::uint8_t GUI_BAR_CELL_UNITS = 2;
struct BarIndicator {
    std::uint8_t* segments[GUI_BAR_SEGMENTS];
    char16_t* cells[GUI_BAR_SEGMENTS];  // GUI_BAR_CELL_UNITS units each
};
extern const BarIndicator BarIndicatorTable[GUI_BARS];
// Every segment hidden (255), every cell empty.
void UI_Bar_Clear();
// The ASCII text right-aligned in bar b's cells, one character a cell (a longer text keeps its
// last 10 characters); p <= 20: every segment 0; else k = (100 - p) / 10, segments 0..9-k are 1,
// the others 0, and *p becomes 100 - 8k. A bar index above 3 does nothing.
void GUI_SetBar(const char* text, std::uint8_t* percentage, std::uint8_t bar);
