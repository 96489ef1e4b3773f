/*
 * Builds and runs the pooled toolkit widgets (toggle tags, pagers, option selectors, number
 * editors and paged lists) and fills the table-driven bar indicators. Each create function takes a
 * widget from its pool, sets the header's id, handler and GUI_ReleasePooled, links it under the
 * parent and writes the starting values through the layout's pointers into UI variables. Handlers
 * read the item id from argument1 and the key phase from argument2, step the widget, show the
 * key's look and redraw; every handler returns 1, and EVT_DESTROY unlinks and releases the widget.
 * A pager step posts EVT_PAGE_DOWN or EVT_PAGE_UP to GuiEventQueue. The paged list handler answers
 * those codes by moving its first index and refilling its rows, and UI_Pager_OnRefresh copies the
 * parent list's position back into the pager.
 */
#include "gui_toolkit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui_page.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"

namespace {

// The key state that marks a key as inactive at a bound of a bounded pager; 0 marks it active.
constexpr std::uint8_t kKeyInactive = 1;
// Focus id of row slot 0 of a paged list; row slot r gets this id plus r.
constexpr std::uint32_t kListRowFirst = 12289;
constexpr std::uint8_t kBarFullFrom = 21;  // percentages below show no segment
// Index of the last digit cell and the highest cursor in digits mode; cursor c steps the value by
// 10 to the power (5 - c), so cursor 5 steps by ones.
constexpr std::uint8_t kDigitsLastCell = 5;
// Minimum zero-padded field width for digits mode, so 42 prints as "00042".
constexpr std::uint8_t kDigitsWidth = 5;
// Minimum zero-padded field width for decimal mode, point included, so 3.5 prints as "03.5".
constexpr std::uint8_t kDecimalWidth = 4;

// The key the last pager saw, shared by all pagers: only that pager draws a key look.
struct PagerKey {
    // The key item the last pager event matched.
    const ItemDescriptor* key = nullptr;
    // That key's state variable, which the key look is drawn from.
    std::uint8_t* state = nullptr;
    // The key phase of that event (argument2).
    std::uint32_t phase = 0;
};
// Written on every up or down key event of any pager, before the look is shown, so a pager's look
// always uses the key of the latest event.
PagerKey g_pager_key;

// Helpers defined at the end of the file, in the same anonymous namespace.
void Post(std::uint32_t code);
bool IsKey(const AppEvent* event, const ItemDescriptor* key);
void PagerStep(PagerWidget* pager, bool down);
void OptionStep(OptionSelectorWidget* selector, bool next);
void NumberStep(NumberEditWidget* editor, int direction);
void NumberCursor(NumberEditWidget* editor, bool right);
void NumberDraw(NumberEditWidget* editor);
void PagedListDraw(PagedListWidget* list);

}  // namespace

// Four bars of GUI_BAR_SEGMENTS each. For every bar, segment s points to the state variable of
// segment s and cell s to its text buffer. GUI_SetBar and UI_Bar_Clear select a bar by its index
// in this table.
const BarIndicator BarIndicatorTable[GUI_BARS] = {
    {{&UiVar_bar_0_segment_0, &UiVar_bar_0_segment_1, &UiVar_bar_0_segment_2,
      &UiVar_bar_0_segment_3, &UiVar_bar_0_segment_4, &UiVar_bar_0_segment_5,
      &UiVar_bar_0_segment_6, &UiVar_bar_0_segment_7, &UiVar_bar_0_segment_8,
      &UiVar_bar_0_segment_9},
     {UiVar_bar_0_cell_0, UiVar_bar_0_cell_1, UiVar_bar_0_cell_2, UiVar_bar_0_cell_3,
      UiVar_bar_0_cell_4, UiVar_bar_0_cell_5, UiVar_bar_0_cell_6, UiVar_bar_0_cell_7,
      UiVar_bar_0_cell_8, UiVar_bar_0_cell_9}},
    {{&UiVar_bar_1_segment_0, &UiVar_bar_1_segment_1, &UiVar_bar_1_segment_2,
      &UiVar_bar_1_segment_3, &UiVar_bar_1_segment_4, &UiVar_bar_1_segment_5,
      &UiVar_bar_1_segment_6, &UiVar_bar_1_segment_7, &UiVar_bar_1_segment_8,
      &UiVar_bar_1_segment_9},
     {UiVar_bar_1_cell_0, UiVar_bar_1_cell_1, UiVar_bar_1_cell_2, UiVar_bar_1_cell_3,
      UiVar_bar_1_cell_4, UiVar_bar_1_cell_5, UiVar_bar_1_cell_6, UiVar_bar_1_cell_7,
      UiVar_bar_1_cell_8, UiVar_bar_1_cell_9}},
    {{&UiVar_bar_2_segment_0, &UiVar_bar_2_segment_1, &UiVar_bar_2_segment_2,
      &UiVar_bar_2_segment_3, &UiVar_bar_2_segment_4, &UiVar_bar_2_segment_5,
      &UiVar_bar_2_segment_6, &UiVar_bar_2_segment_7, &UiVar_bar_2_segment_8,
      &UiVar_bar_2_segment_9},
     {UiVar_bar_2_cell_0, UiVar_bar_2_cell_1, UiVar_bar_2_cell_2, UiVar_bar_2_cell_3,
      UiVar_bar_2_cell_4, UiVar_bar_2_cell_5, UiVar_bar_2_cell_6, UiVar_bar_2_cell_7,
      UiVar_bar_2_cell_8, UiVar_bar_2_cell_9}},
    {{&UiVar_bar_3_segment_0, &UiVar_bar_3_segment_1, &UiVar_bar_3_segment_2,
      &UiVar_bar_3_segment_3, &UiVar_bar_3_segment_4, &UiVar_bar_3_segment_5,
      &UiVar_bar_3_segment_6, &UiVar_bar_3_segment_7, &UiVar_bar_3_segment_8,
      &UiVar_bar_3_segment_9},
     {UiVar_bar_3_cell_0, UiVar_bar_3_cell_1, UiVar_bar_3_cell_2, UiVar_bar_3_cell_3,
      UiVar_bar_3_cell_4, UiVar_bar_3_cell_5, UiVar_bar_3_cell_6, UiVar_bar_3_cell_7,
      UiVar_bar_3_cell_8, UiVar_bar_3_cell_9}},
};

// ---- Tag --------------------------------------------------------------------------------------

TagWidget* GUI_CreateToggle(WidgetHeader* parent, std::uint32_t id, void* data,
                            std::uint8_t spare_byte, std::uint8_t* state, TagRefreshFn refresh) {
    // The tag is fully set and linked before refresh runs, so the first refresh sees it in its
    // parent. A null refresh leaves the state as it is.
    TagWidget* tag = GUI_TakeWidget<TagWidget>(GUI_POOL_TAGS);
    tag->header.id = id;
    tag->header.enabled = 1;
    tag->header.handler = UI_Tag_Handler;
    tag->header.release = GUI_ReleasePooled;
    tag->spare_byte = spare_byte;
    tag->data = data;
    tag->state = state;
    tag->refresh = refresh;
    GUI_AppendChild(parent, &tag->header);
    if (refresh != nullptr) {
        refresh(tag);
    }
    return tag;
}

std::uint32_t UI_Tag_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* tag = reinterpret_cast<TagWidget*>(widget);
    switch (event->code) {
        // While the tag blinks, each tick negates the 8-bit state, which alternates between v and
        // 256 - v: 1 becomes 255, then 1 again. A redraw is requested on every tick, even without
        // blinking.
        case EVT_TICK:
            if (tag->blinking != 0 && tag->state != nullptr) {
                *tag->state = static_cast<std::uint8_t>(-*tag->state);
            }
            UiRedrawRequest = 1;
            break;
        case EVT_ENABLE:
            widget->enabled = 1;
            break;
        case EVT_DISABLE:
            widget->enabled = 0;
            break;
        case EVT_DESTROY:
            GUI_UnlinkAndRelease(widget);
            UiRedrawRequest = 1;
            break;
        case EVT_TAG_REFRESH:
            if (tag->refresh != nullptr) {
                tag->refresh(tag);
            }
            UiRedrawRequest = 1;
            break;
        case EVT_TAG_BLINK:
            // A nonzero argument2 starts blinking and becomes the starting state. Zero stops
            // blinking and hides the item. The state keeps only the low 8 bits of argument2.
            tag->blinking = event->argument2 != 0 ? 1 : 0;
            if (tag->state != nullptr) {
                *tag->state = event->argument2 != 0 ? static_cast<std::uint8_t>(event->argument2)
                                                    : ITEM_STATE_HIDDEN;
            }
            UiRedrawRequest = 1;
            break;
        default:
            break;
    }
    return 1;
}

// ---- Pager ------------------------------------------------------------------------------------

PagerWidget* UI_Widget_CreatePager(WidgetHeader* parent, const PagerLayout* layout,
                                   std::uint8_t count, PagerRefreshFn refresh) {
    // Starts on page 1 of `count`: the down key is active, the up key is inactive only for a
    // bounded pager, and the look variable gets the layout's look value.
    PagerWidget* pager = GUI_TakeWidget<PagerWidget>(GUI_POOL_PAGERS);
    pager->header.id = layout->id;
    pager->header.enabled = 1;
    pager->header.handler = UI_Pager_Handler;
    pager->header.release = GUI_ReleasePooled;
    pager->refresh = refresh;
    pager->layout = layout;
    pager->count = count;
    *layout->down_state = 0;
    *layout->up_state = layout->bounded != 0 ? kKeyInactive : 0;
    *layout->look = layout->look_value;
    *layout->current_page = 1;
    *layout->page_count = count;
    GUI_AppendChild(parent, &pager->header);
    return pager;
}

std::uint32_t UI_Pager_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* pager = reinterpret_cast<PagerWidget*>(widget);
    const PagerLayout* layout = pager->layout;
    switch (event->code) {
        case EVT_KEY: {
            // The down key is tested first, so if both layout keys share an id the event counts as
            // down.
            const bool down = IsKey(event, layout->down_key);
            if (!down && !IsKey(event, layout->up_key)) {
                break;
            }
            // Every phase of a matched key is recorded, so press and long-press phases also change
            // which key the shared look belongs to.
            g_pager_key = {down ? layout->down_key : layout->up_key,
                           down ? layout->down_state : layout->up_state, event->argument2};
            // Only a short release turns the page. Other phases only change the key's look.
            if (event->argument2 == UI_PHASE_SHORT_RELEASE) {
                PagerStep(pager, down);
            }
            UI_Item_ShowKeyPhase(g_pager_key.key, g_pager_key.phase, g_pager_key.state);
            GUI_RedrawObjects();
            break;
        }
        case EVT_REFRESH:
            if (pager->refresh != nullptr) {
                // refresh_argument is stored only here; EVT_UNCOVER reuses the value kept from the
                // last refresh.
                pager->refresh_argument = event->argument3;
                pager->refresh(pager);
            }
            break;
        case EVT_UNCOVER:  // shown again: its keys, page and count, with the last argument
            if (pager->refresh != nullptr) {
                pager->refresh(pager);
            }
            break;
        case EVT_DESTROY:
            GUI_UnlinkAndRelease(widget);
            break;
        default:
            break;
    }
    return 1;
}

// Recomputes the page count as ceil(total / rows_per_page), and the current page from the first
// visible row. Example: total 25, 10 rows per page, first 20 gives 3 pages with page 3 current.
// With rows_per_page 0 nothing changes, which also avoids dividing by zero.
void UI_Pager_Update(PagerWidget* pager, std::uint32_t first, std::uint32_t rows_per_page,
                     std::uint32_t total) {
    const PagerLayout* layout = pager->layout;
    if (rows_per_page == 0) {
        return;
    }
    pager->count = static_cast<std::uint8_t>((total + rows_per_page - 1) / rows_per_page);
    // With no pages or one page, both keys and the look are hidden and the page variables keep
    // their old values.
    if (pager->count < 2) {
        *layout->up_state = ITEM_STATE_HIDDEN;
        *layout->down_state = ITEM_STATE_HIDDEN;
        *layout->look = ITEM_STATE_HIDDEN;
        return;
    }
    *layout->look = layout->look_value;
    const auto page = static_cast<std::uint8_t>(first / rows_per_page + 1);
    *layout->current_page = page;
    *layout->page_count = pager->count;
    // On page 1 only the up key can be inactive, and only when bounded. On the last page of a
    // bounded pager the down key is inactive; every other page makes both keys active.
    if (page == 1) {
        *layout->up_state = layout->bounded != 0 ? kKeyInactive : 0;
        *layout->down_state = 0;
    } else {
        *layout->up_state = 0;
        *layout->down_state = layout->bounded != 0 && page == pager->count ? kKeyInactive : 0;
    }
}

std::uint32_t UI_Pager_OnRefresh(PagerWidget* pager) {
    WidgetHeader* parent = pager->header.parent;
    // The cast relies on the id: UI_Widget_CreatePagedList gives every paged list WID_PAGED_LIST.
    // Any other parent gets only the redraw.
    if (parent != nullptr && parent->id == WID_PAGED_LIST) {
        const auto* list = reinterpret_cast<const PagedListWidget*>(parent);
        UI_Pager_Update(pager, list->first, list->rows_per_page, list->total);
    }
    GUI_RedrawObjects();
    return 1;
}

// ---- Option selector --------------------------------------------------------------------------

OptionSelectorWidget* UI_Widget_CreateOptionList(WidgetHeader* parent, std::uint8_t value,
                                                 const OptionSelectorLayout* layout,
                                                 const OptionSelectorConfig* config) {
    // The widget's position is an absolute index into table->values, from first to first + count -
    // 1.
    OptionSelectorWidget* selector =
        GUI_TakeWidget<OptionSelectorWidget>(GUI_POOL_OPTION_SELECTORS);
    const OptionSelectorTable* table = config->table;
    selector->header.id = layout->id;
    selector->header.enabled = 1;
    selector->header.handler = UI_OptionSelector_Handler;
    selector->header.release = GUI_ReleasePooled;
    selector->on_change = config->on_change;
    selector->layout = layout;
    selector->table = table;
    selector->count = table->count;
    *layout->kind = table->kind;
    *layout->value = value;
    selector->position = table->first;
    // Searches for the first entry equal to `value`. If none matches, position stays at first,
    // while the shown value is still `value`. Example: first 2, count 3, values[2..4] = 10, 20, 30
    // and value 20 give position 3.
    for (std::uint8_t k = table->first; k < table->first + table->count; ++k) {
        if (table->values[k] == value) {
            selector->position = k;
            break;
        }
    }
    GUI_AppendChild(parent, &selector->header);
    if (config->on_init != nullptr) {
        config->on_init(selector);
    }
    return selector;
}

std::uint32_t UI_OptionSelector_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* selector = reinterpret_cast<OptionSelectorWidget*>(widget);
    const OptionSelectorLayout* layout = selector->layout;
    switch (event->code) {
        case EVT_KEY: {
            const bool next = IsKey(event, layout->next_key);
            if (!next && !IsKey(event, layout->previous_key)) {
                break;
            }
            const ItemDescriptor* key = next ? layout->next_key : layout->previous_key;
            // Moves the screen's focus and highlight to the pressed key, so focus follows the key
            // when the selector is used.
            if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
                screen->focused_item = key->id;
                screen->focused_element = static_cast<std::uint16_t>(key->highlight);
            }
            // Steps on a short release and on every auto-repeat, so holding the key scrolls
            // through the options. The pager steps on a short release only.
            if (event->argument2 == UI_PHASE_SHORT_RELEASE || event->argument2 == UI_PHASE_REPEAT) {
                OptionStep(selector, next);
            }
            UI_Item_ShowKeyPhase(key, event->argument2, nullptr);
            GUI_RedrawObjects();
            break;
        }
        // Sets the shown value from argument1 without searching the table, so position is left as
        // it was and the next step moves from it. A nonzero argument2 sets a new option count,
        // counted from the table's first entry.
        case EVT_OPTION_SET:
            *layout->value = static_cast<std::uint8_t>(event->argument1);
            if (event->argument2 != 0) {
                selector->count = static_cast<std::uint8_t>(event->argument2);
            }
            UiRedrawRequest = 1;
            if (selector->on_change != nullptr) {
                selector->on_change(selector);
            }
            break;
        case EVT_DESTROY:
            GUI_UnlinkAndRelease(widget);
            break;
        default:
            break;
    }
    return 1;
}

// ---- Number editor ----------------------------------------------------------------------------

NumberEditWidget* UI_Widget_CreateNumberEdit(WidgetHeader* parent, float value,
                                             const NumberEditLayout* layout,
                                             const NumberEditConfig* config) {
    // Both key descriptors in the layout are dereferenced here, so they must not be null. A key
    // without a state variable is skipped when the states are reset to 0.
    NumberEditWidget* editor = GUI_TakeWidget<NumberEditWidget>(GUI_POOL_NUMBER_EDITORS);
    editor->header.id = layout->id;
    editor->header.enabled = 1;
    editor->header.handler = UI_NumberEdit_Handler;
    editor->header.release = GUI_ReleasePooled;
    editor->mode = layout->mode;
    *editor->mode = config->mode;
    editor->on_change = config->on_change;
    editor->minus_key = layout->minus_key;
    editor->minus_state = layout->minus_key->state;
    editor->plus_key = layout->plus_key;
    editor->plus_state = layout->plus_key->state;
    for (std::uint8_t* state : {editor->minus_state, editor->plus_state}) {
        if (state != nullptr) {
            *state = 0;
        }
    }
    editor->maximum = config->maximum;
    editor->minimum = config->minimum;
    editor->value = value;
    editor->step = config->step;
    editor->spare_step = config->spare_step;
    editor->display = config->display;
    GUI_AppendChild(parent, &editor->header);
    if (config->on_init != nullptr) {
        config->on_init(editor);
    }
    return editor;
}

std::uint32_t UI_NumberEdit_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* editor = reinterpret_cast<NumberEditWidget*>(widget);
    if (event->code == EVT_DESTROY) {
        GUI_UnlinkAndRelease(widget);
        return 1;
    }
    if (event->code != EVT_KEY) {
        return 1;
    }
    const std::uint32_t phase = event->argument2;
    // Value and cursor steps happen on a short release or an auto-repeat. Other phases only change
    // the key's look.
    const bool steps = phase == UI_PHASE_SHORT_RELEASE || phase == UI_PHASE_REPEAT;
    const bool plus = IsKey(event, editor->plus_key);
    // The plus and minus keys act in every mode. Drawing and on_change run on every phase of these
    // keys, even when the value did not step.
    if (plus || IsKey(event, editor->minus_key)) {
        UI_Item_ShowKeyPhase(plus ? editor->plus_key : editor->minus_key, phase,
                             plus ? editor->plus_state : editor->minus_state);
        if (steps) {
            NumberStep(editor, plus ? 1 : -1);
        }
        NumberDraw(editor);
        if (editor->on_change != nullptr) {
            editor->on_change(editor);
        }
        return 1;
    }
    NumberEditDisplay* display = editor->display;
    const std::uint8_t mode = *editor->mode;
    // The cursor keys move only in digits and decimal modes, and only when a display is attached.
    if ((mode != NUMBER_EDIT_DIGITS && mode != NUMBER_EDIT_DECIMAL) || display == nullptr) {
        return 1;
    }
    const bool right = IsKey(event, display->cursor_right);
    if (!right && !IsKey(event, display->cursor_left)) {
        return 1;
    }
    // On a short release or a repeat, the cursor moves and the digit cells are rewritten and
    // redrawn.
    if (steps) {
        NumberCursor(editor, right);
        UI_NumberEdit_WriteDigits(editor);
        NumberDraw(editor);
    }
    // On a press or a repeat, the key look is shown and on_change runs. A repeat therefore both
    // moves the cursor and notifies, while a short release moves it without calling on_change.
    if (phase == UI_PHASE_PRESS || phase == UI_PHASE_REPEAT) {
        UI_Item_ShowKeyPhase(right ? display->cursor_right : display->cursor_left, phase, nullptr);
        if (editor->on_change != nullptr) {
            editor->on_change(editor);
        }
    }
    return 1;
}

// Renders the value into one-character, terminated cell texts. Nothing happens without a display
// or cells, or in text and bar modes.
void UI_NumberEdit_WriteDigits(NumberEditWidget* editor) {
    NumberEditDisplay* display = editor->display;
    if (display == nullptr || display->cells == nullptr) {
        return;
    }
    char digits[32];
    if (*editor->mode == NUMBER_EDIT_DIGITS) {
        // The value is rounded to an integer and zero-padded to at least 5 characters. Example:
        // with value 42 and first_cursor 2, the text is "00042", and cells 2 to 5 get 0, 0, 4 and
        // 2.
        std::snprintf(digits, sizeof digits, "%0*.0f", kDigitsWidth,
                      static_cast<double>(editor->value));
        const std::size_t length = std::strlen(digits);
        const std::size_t cells = kDigitsLastCell + 1 - display->first_cursor;
        // The last `cells` characters go into cells first..5.
        for (std::size_t k = 0; k < cells; ++k) {
            const std::size_t from = length >= cells ? length - cells + k : k;
            display->cells[display->first_cursor + k][0] =
                from < length ? static_cast<char16_t>(digits[from]) : u'0';
            display->cells[display->first_cursor + k][1] = 0;
        }
    } else if (*editor->mode == NUMBER_EDIT_DECIMAL) {
        // One decimal place, padded to at least 4 characters. Example: with 5 cells, 3.5 becomes
        // "03.5" and fills the cells as 0, 0, 3, '.', 5. With 4 cells, 123.4 keeps only "23.4".
        std::snprintf(digits, sizeof digits, "%0*.1f", kDecimalWidth,
                      static_cast<double>(editor->value));
        const std::size_t length = std::strlen(digits);
        // The cell count is capped at GUI_EDIT_CELLS so writes stay inside the cell array.
        const std::size_t count =
            display->cell_count < GUI_EDIT_CELLS ? display->cell_count : GUI_EDIT_CELLS;
        // Right-aligned: leading cells take '0', a longer text keeps its last characters.
        const std::size_t pad = count > length ? count - length : 0;
        const char* from = length > count ? digits + length - count : digits;
        for (std::size_t k = 0; k < count; ++k) {
            display->cells[k][0] = static_cast<char16_t>(k < pad ? '0' : from[k - pad]);
            display->cells[k][1] = 0;
        }
    }
}

// ---- Paged list -------------------------------------------------------------------------------

PagedListWidget* UI_Widget_CreatePagedList(WidgetHeader* parent, std::uint8_t rows_per_page,
                                           std::uint32_t total, const void* row_variables,
                                           void* row_data, RowFillFn fill_row, ListFn activate,
                                           ListFn refresh) {
    PagedListWidget* list = GUI_TakeWidget<PagedListWidget>(GUI_POOL_PAGED_LISTS);
    list->header.id = WID_PAGED_LIST;
    list->header.enabled = 1;
    list->header.handler = UI_PagedList_Handler;
    list->header.release = GUI_ReleasePooled;
    // A row count of 0 becomes 1, so the page arithmetic in the handler never divides by zero.
    // Without a refresh function, the list uses UI_Widget_FillPagedList.
    list->rows_per_page = rows_per_page != 0 ? rows_per_page : 1;
    list->total = total;
    list->refresh = refresh != nullptr ? refresh : UI_Widget_FillPagedList;
    list->row_variables = row_variables;
    list->row_data = row_data;
    list->fill_row = fill_row;
    list->activate = activate;
    // The page number and count go into the shared UI variables, not into the widget. The count is
    // total / rows + 1, so 25 entries at 10 rows per page give 3.
    UiVar_page_number = 1;
    UiVar_page_count = static_cast<std::uint8_t>(total / list->rows_per_page + 1);
    GUI_AppendChild(parent, &list->header);
    return list;
}

// Calls fill_row once for each row slot of the page, with 1 when the slot holds entry first + r
// and 0 when the slot lies past the end. A null fill_row means no calls.
std::uint32_t UI_Widget_FillPagedList(PagedListWidget* list) {
    for (std::uint8_t r = 0; r < list->rows_per_page && list->fill_row != nullptr; ++r) {
        list->fill_row(list, r, list->first + r < list->total ? 1 : 0);
    }
    return 1;
}

std::uint32_t UI_PagedList_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* list = reinterpret_cast<PagedListWidget*>(widget);
    const std::uint32_t rows = list->rows_per_page;
    switch (event->code) {
        case EVT_ENABLE:
            widget->enabled = 1;
            break;
        case EVT_DISABLE:
            widget->enabled = 0;
            break;
        case EVT_DESTROY:
            GUI_UnlinkAndRelease(widget);
            UiRedrawRequest = 1;
            break;
        case EVT_LIST_ROW_ACTIVATE:
            // A row slot the page does not fill (the focus kept from a fuller page, activated
            // by the Enter key) has no entry to activate.
            if (list->first + event->argument2 >= list->total) {
                break;
            }
            // selected is the row slot on the page, not the entry index; the entry is first +
            // selected.
            list->selected = event->argument2;
            if (list->activate != nullptr) {
                list->activate(list);
            }
            // Marks the screen as touched after the activate callback has run.
            if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
                screen->touched = 1;
            }
            break;
        case EVT_LIST_ROW_PRESS:
            // As for activation, a press on a slot past the last entry is ignored and does not
            // move focus.
            if (list->first + event->argument2 >= list->total) {
                break;
            }
            list->selected = event->argument2;
            // argument3 is the element to highlight, and it goes into the screen focus with row id
            // kListRowFirst plus the slot.
            GUI_HighlightElement(static_cast<std::int16_t>(event->argument3));
            if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
                UI_Screen_SetFocus(screen, kListRowFirst + event->argument2,
                                   static_cast<std::uint16_t>(event->argument3));
            }
            break;
        case EVT_REFRESH:
            if (list->refresh != nullptr) {
                list->refresh_argument = event->argument3;
                list->refresh(list);
            }
            break;
        case EVT_UNCOVER:  // shown again: its rows and page count, with the last argument
            if (list->refresh != nullptr) {
                list->refresh(list);
            }
            break;
        case EVT_PAGE_DOWN:
            // Moves forward one page and wraps to 0 after the last page. Example: with 25 entries
            // and 10 rows, first goes 0, 10, 20, then back to 0.
            list->first = list->first + rows < list->total ? list->first + rows : 0;
            PagedListDraw(list);
            break;
        case EVT_PAGE_UP:
            // Before the first page, first wraps to the last page's first index. With 25 entries
            // and 10 rows that is 10 x 2 = 20; with 20 entries it is 10 x (2 - 1) = 10. An empty
            // list stays at 0.
            if (list->first != 0) {
                list->first -= rows;
            } else if (list->total != 0) {
                // The first index of the last page.
                list->first = rows * (list->total / rows - (list->total % rows == 0 ? 1 : 0));
            }
            PagedListDraw(list);
            break;
        default:
            break;
    }
    return 1;
}

// The widget must be a PagedListWidget; the header is cast without any check.
std::uint32_t UI_PagedList_Total(const WidgetHeader* list) {
    return reinterpret_cast<const PagedListWidget*>(list)->total;
}

// ---- Bars -------------------------------------------------------------------------------------

void UI_Bar_Clear() {
    // Hides every segment of every bar in the table and gives each cell an empty text.
    for (const BarIndicator& bar : BarIndicatorTable) {
        for (std::uint8_t s = 0; s < GUI_BAR_SEGMENTS; ++s) {
            *bar.segments[s] = ITEM_STATE_HIDDEN;
            bar.cells[s][0] = 0;
        }
    }
}

// Writes the text right-aligned into the bar's cells, one character per cell, with empty cells in
// front: "ABC" fills cells 7 to 9. `percentage` is read and rewritten, and a null text or
// percentage, or an index out of range, changes nothing.
void GUI_SetBar(const char* text, std::uint8_t* percentage, std::uint8_t index) {
    if (index >= GUI_BARS || text == nullptr || percentage == nullptr) {
        return;
    }
    const BarIndicator& bar = BarIndicatorTable[index];
    const std::size_t length = std::strlen(text);
    // A longer text keeps its last 10 characters.
    const char* shown = length > GUI_BAR_SEGMENTS ? text + length - GUI_BAR_SEGMENTS : text;
    const std::size_t count = length > GUI_BAR_SEGMENTS ? GUI_BAR_SEGMENTS : length;
    const std::size_t blank = GUI_BAR_SEGMENTS - count;
    for (std::size_t c = 0; c < GUI_BAR_SEGMENTS; ++c) {
        bar.cells[c][0] =
            c < blank ? 0 : static_cast<char16_t>(static_cast<unsigned char>(shown[c - blank]));
        bar.cells[c][1] = 0;
    }
    // Below kBarFullFrom every segment gets state 0 and the percentage stays as passed.
    if (*percentage < kBarFullFrom) {
        for (std::uint8_t* segment : bar.segments) {
            *segment = 0;
        }
        return;
    }
    // Above 100 counts as 100.
    const int k = *percentage >= 100 ? 0 : (100 - *percentage) / 10;
    for (int s = 0; s < GUI_BAR_SEGMENTS; ++s) {
        *bar.segments[s] = s < GUI_BAR_SEGMENTS - k ? 1 : 0;
    }
    *percentage = static_cast<std::uint8_t>(100 - 8 * k);
}

namespace {

void Post(std::uint32_t code) {
    // Queues an event that carries only a code, with all arguments 0. The result of the put is not
    // checked, so a full queue drops the event.
    APP_QUEUE_TryPut(&GuiEventQueue, {code, 0, 0, 0});
}

bool IsKey(const AppEvent* event, const ItemDescriptor* key) {
    // Matches by item id in argument1. A null key never matches, so a layout without that key
    // ignores it.
    return key != nullptr && event->argument1 == key->id;
}

// A bounded pager stops at its ends and updates the key states. An unbounded pager wraps around:
// with 3 pages, down from page 3 goes to page 1. A page event is posted after every move, and a
// refused bounded step posts nothing.
void PagerStep(PagerWidget* pager, bool down) {
    const PagerLayout* layout = pager->layout;
    std::uint8_t& page = *layout->current_page;
    if (down) {
        if (layout->bounded != 0) {
            if (page >= pager->count) {
                return;  // the inactive key of the last page
            }
            ++page;
            // Only an inactive up key is reset to active. A hidden key keeps its state.
            if (*layout->up_state == kKeyInactive) {
                *layout->up_state = 0;
            }
            if (page == pager->count) {
                *layout->down_state = kKeyInactive;
            }
        } else {
            page = page >= pager->count ? 1 : static_cast<std::uint8_t>(page + 1);
        }
        Post(EVT_PAGE_DOWN);
        return;
    }
    if (layout->bounded != 0) {
        if (page <= 1) {
            return;  // the inactive key of the first page
        }
        --page;
        // As for the down step, only an inactive down key is reset to active.
        if (*layout->down_state == kKeyInactive) {
            *layout->down_state = 0;
        }
        if (page == 1) {
            *layout->up_state = kKeyInactive;
        }
    } else {
        page = page <= 1 ? pager->count : static_cast<std::uint8_t>(page - 1);
    }
    Post(EVT_PAGE_UP);
}

void OptionStep(OptionSelectorWidget* selector, bool next) {
    // Steps within first to first + count - 1 and wraps at both ends. Example: with first 2 and
    // count 3, next from 4 goes to 2 and previous from 2 goes to 4.
    const std::uint8_t first = selector->table->first;
    const std::uint8_t last = static_cast<std::uint8_t>(first + selector->count - 1);
    if (selector->count == 0) {
        return;
    }
    if (next) {
        selector->position = selector->position >= last ? first : selector->position + 1;
    } else {
        // Stepping back from a position outside the range goes to the last entry. This happens
        // after EVT_OPTION_SET has shrunk the count.
        selector->position = selector->position <= first || selector->position > last
                                 ? last
                                 : selector->position - 1;
    }
    *selector->layout->value = selector->table->values[selector->position];
    if (selector->on_change != nullptr) {
        selector->on_change(selector);
    }
}

// Adds or subtracts one step, clamps the value and, in digits and decimal modes, rewrites the
// cells.
void NumberStep(NumberEditWidget* editor, int direction) {
    NumberEditDisplay* display = editor->display;
    switch (*editor->mode) {
        case NUMBER_EDIT_TEXT:
        case NUMBER_EDIT_BAR:
            editor->value += static_cast<float>(direction) * editor->step;
            break;
        case NUMBER_EDIT_DIGITS:
            // The step is the place value under the cursor: cursor 3 adds or subtracts 100.
            editor->value += static_cast<float>(direction) *
                             std::pow(10.0F, static_cast<float>(kDigitsLastCell - display->cursor));
            break;
        case NUMBER_EDIT_DECIMAL: {
            const int cursor = display->cursor;
            // For a cursor left of the point cell, the place is 10 to the power (point - 1 -
            // cursor): with the point at cell 2, cursor 0 steps by 10 and cursor 1 by 1. Any
            // cursor right of the point steps by 0.1, the single decimal place shown.
            const float place =
                cursor < display->point
                    ? std::pow(10.0F, static_cast<float>(display->point - 1 - cursor))
                    : 0.1F;
            editor->value += static_cast<float>(direction) * place;
            break;
        }
        default:
            break;
    }
    // The maximum is applied before the minimum, so if the minimum lies above the maximum, the
    // minimum wins.
    if (editor->value > editor->maximum) {
        editor->value = editor->maximum;
    }
    if (editor->value < editor->minimum) {
        editor->value = editor->minimum;
    }
    if (*editor->mode == NUMBER_EDIT_DIGITS || *editor->mode == NUMBER_EDIT_DECIMAL) {
        UI_NumberEdit_WriteDigits(editor);
    }
}

// In digits mode the cursor cycles from first_cursor to 5 and wraps. In other modes it cycles over
// all cells and skips the point cell: with 5 cells and the point at 2, right from 1 goes to 3.
void NumberCursor(NumberEditWidget* editor, bool right) {
    NumberEditDisplay* display = editor->display;
    if (*editor->mode == NUMBER_EDIT_DIGITS) {
        if (right) {
            display->cursor =
                display->cursor >= kDigitsLastCell ? display->first_cursor : display->cursor + 1;
        } else {
            display->cursor =
                display->cursor <= display->first_cursor ? kDigitsLastCell : display->cursor - 1;
        }
        return;
    }
    const int count = display->cell_count;
    // With fewer than two cells the cursor does not move.
    if (count < 2) {
        return;
    }
    int cursor = display->cursor;
    do {
        cursor = right ? (cursor + 1) % count : (cursor + count - 1) % count;
    } while (cursor == display->point);
    display->cursor = static_cast<std::uint16_t>(cursor);
}

void NumberDraw(NumberEditWidget* editor) {
    NumberEditDisplay* display = editor->display;
    switch (*editor->mode) {
        case NUMBER_EDIT_TEXT: {
            if (display != nullptr && display->text != nullptr) {
                char text[40];
                // Text mode formats with the display's width and decimals, widens the text to
                // UTF-16 and cuts it to ITEM_TEXT_UNITS - 1 units plus a terminator.
                std::snprintf(text, sizeof text, "%*.*f", display->width, display->decimals,
                              static_cast<double>(editor->value));
                std::size_t k = 0;
                for (; text[k] != 0 && k + 1 < ITEM_TEXT_UNITS; ++k) {
                    display->text[k] = static_cast<char16_t>(text[k]);
                }
                display->text[k] = 0;
            }
            break;
        }
        case NUMBER_EDIT_BAR:
            if (display != nullptr && display->percentage != nullptr) {
                // Bar mode clamps the value to 0..100 and truncates it to a whole percentage: 57.9
                // gives 57.
                const float value = editor->value < 0.0F ? 0.0F : editor->value;
                *display->percentage = static_cast<std::uint8_t>(value > 100.0F ? 100 : value);
            }
            break;
        case NUMBER_EDIT_DIGITS:
            if (display != nullptr) {
                // Digits mode highlights the element under the cursor, base_element + cursor.
                GUI_HighlightElement(
                    static_cast<std::int16_t>(display->base_element + display->cursor));
            }
            break;
        // The decimal cells are already written by UI_NumberEdit_WriteDigits, so this mode only
        // redraws. An unknown mode returns without redrawing.
        case NUMBER_EDIT_DECIMAL:
            break;
        default:
            return;
    }
    GUI_RedrawObjects();
}

void PagedListDraw(PagedListWidget* list) {
    // Refills the rows through UI_Widget_FillPagedList, not through the list's refresh function,
    // then draws the whole screen directly with its own draw function.
    UI_Widget_FillPagedList(list);
    if (ScreenWidget* screen = UI_Widget_ScreenOf(&list->header)) {
        screen->header.draw(&screen->header);
    }
}

}  // namespace
