/*
 * Builds and runs three kinds of pooled widgets: template-based elements, a paged drop-down list
 * and a two-line note popup. Each widget's text and state live in shared UiVar variables that the
 * loaded page draws. A drop-down opens on EVT_ENABLE with a request that gives the text ids and
 * the selected entry. It fills its rows one page at a time and shows a popup page. Choosing a row
 * posts EVT_SET_VALUE to GuiEventQueue with the target id and the chosen text id. An element's
 * handler turns that event into its text and redraws the screen.
 */
#include "gui_element.h"

#include <cstdio>
#include <cstdlib>

#include "gui_dynamic_text.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "ui_codes.h"
#include "ui_db_variables.h"

namespace {

// The drop-down's window and row metrics (pixels).
constexpr std::uint16_t kDropX = 100;
constexpr std::uint16_t kDropY = 30;
constexpr std::uint16_t kDropWidth = 130;
constexpr std::uint16_t kDropRowHeight = 29;
constexpr std::uint16_t kDropBoxHeight = 124;
// Row height plus a 2-pixel gap. A short list removes one pitch from the box for each missing row,
// so a list one row short of full gets 124 - 31 = 93.
constexpr std::uint16_t kDropRowPitch = kDropRowHeight + 2;
// Right edges of the shaded window for short and long lists. The long list also uses a fixed
// bottom edge, kDropBottomLong.
constexpr std::uint16_t kDropRightShort = 230;
constexpr std::uint16_t kDropRightLong = 232;
constexpr std::uint16_t kDropBottomLong = 194;
// State written to an empty row of a list longer than one page, so the row is kept rather than
// hidden. The mark values select the row's mark: selected, pressed or none.
constexpr std::uint8_t kRowInactive = 1;
constexpr std::uint8_t kMarkSelected = 0;
constexpr std::uint8_t kMarkPressed = 1;
constexpr std::uint8_t kMarkNone = 255;
// Focus element given to the note popup page when it loads.
constexpr std::uint16_t kFocusNoteButton = 20;

// The rows of the drop-down and the selection ids of items 12295-12298.
const DropDownRowVariables kDropRows[GUI_DROPDOWN_ROWS] = {
    {UiVar_dropdown_row_0_text, &UiVar_dropdown_row_0_state, &UiVar_dropdown_row_0_mark, 5},
    {UiVar_dropdown_row_1_text, &UiVar_dropdown_row_1_state, &UiVar_dropdown_row_1_mark, 6},
    {UiVar_dropdown_row_2_text, &UiVar_dropdown_row_2_state, &UiVar_dropdown_row_2_mark, 7},
    {UiVar_dropdown_row_3_text, &UiVar_dropdown_row_3_state, &UiVar_dropdown_row_3_mark, 8},
};

std::uint32_t ReleaseElement(WidgetHeader* widget);
// The element's on_enable, when it has one.
void RefreshElement(WidgetHeader* widget);
void DropDownOpen(DropDownWidget* list, const AppEvent* event);
void DropDownFill(DropDownWidget* list);
void DropDownDraw(DropDownWidget* list);
void DropDownPress(DropDownWidget* list, std::uint32_t row);
void DropDownChoose(DropDownWidget* list, std::uint32_t row);
// Shades around the window corners, records them as UiShadeRect, then loads the page with the
// given focus element.
void ShowPopupPage(const std::uint32_t window[2], std::uint16_t page, std::uint16_t focus);

}  // namespace

// Request used when EVT_ENABLE carries argument3 0. It is value-initialised, so DropDownOpen
// ignores it until it has at least two entries and text ids.
DropDownRequest ChoiceList{};

// Linear search over ElementTemplateTable. It gives null when no row has the id.
const ElementTemplate* UI_Element_FindTemplate(std::uint32_t id) {
    for (const ElementTemplate& row : ElementTemplateTable) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

// A missing template is fatal: the message goes to stderr and the process aborts. With no handler
// given, UI_Element_Handler is used. The text is emptied and the state shown at creation, and
// ReleaseElement reverses both.
ElementWidget* UI_Widget_AddElement(WidgetHeader* parent, std::uint32_t value, std::uint32_t id,
                                    WidgetHandlerFn handler, ElementFn on_enable) {
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    if (row == nullptr) {
        std::fprintf(stderr, "UI: no element template for widget %u\n", static_cast<unsigned>(id));
        std::abort();
    }
    ElementWidget* element = GUI_TakeWidget<ElementWidget>(GUI_POOL_ELEMENTS);
    element->header.id = id;
    element->header.enabled = 1;
    element->header.draw = GUI_DrawElement;
    element->header.handler = handler != nullptr ? handler : UI_Element_Handler;
    element->header.release = ReleaseElement;
    element->value = value;
    element->on_enable = on_enable;
    element->text_id = row->text_id;
    element->text = row->text;
    element->state = row->state;
    if (element->text != nullptr) {
        element->text[0] = 0;
    }
    if (element->state != nullptr) {
        *element->state = ITEM_STATE_SHOWN;
    }
    GUI_AppendChild(parent, &element->header);
    return element;
}

// EVT_SET_VALUE uses argument2 as a text id for the element's text, clears the screen's focused
// element and redraws the whole screen. It does nothing for an element without a text buffer.
// Every other event goes to the shared state handling, with RefreshElement as the callback. The
// result is always 1.
std::uint32_t UI_Element_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* element = reinterpret_cast<ElementWidget*>(widget);
    switch (event->code) {
        case EVT_SET_VALUE:
            if (element->text != nullptr) {
                GUI_SetText(element->text, ITEM_TEXT_UNITS,
                            static_cast<std::uint16_t>(event->argument2));
                if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
                    screen->focused_element = GUI_ELEMENT_NONE;
                    screen->header.draw(&screen->header);
                }
            }
            break;
        default:
            GUI_HandleStateWidgetEvent(widget, element->state, RefreshElement, event);
            break;
    }
    return 1;
}

// Starts disabled, with its position in the shared dropdown variables and the highlight on the
// first row's element until an open fills it.
DropDownWidget* UI_Widget_AddDropDown(ScreenWidget* screen) {
    DropDownWidget* list = GUI_TakeWidget<DropDownWidget>(GUI_POOL_DROPDOWNS);
    list->header.id = WID_DROPDOWN;
    list->header.enabled = 0;
    list->header.handler = UI_DropDown_Handler;
    list->header.release = GUI_ReleasePooled;
    list->x = &UiVar_dropdown_x;
    list->y = &UiVar_dropdown_y;
    list->rows = kDropRows;
    list->highlight = kDropRows[0].element;
    GUI_AppendChild(&screen->header, &list->header);
    return list;
}

std::uint32_t UI_DropDown_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* list = reinterpret_cast<DropDownWidget*>(widget);
    switch (event->code) {
        case EVT_ENABLE:
            DropDownOpen(list, event);
            break;
        case EVT_DROPDOWN_PAGE_UP:
            // Moves back one page, but never before first. With first 0 and top 2, top becomes 0
            // instead of wrapping the uint8_t.
            if (list->top > list->first) {
                GUI_HighlightElement(-1);
                list->top = list->top - list->first < GUI_DROPDOWN_ROWS
                                ? list->first
                                : static_cast<std::uint8_t>(list->top - GUI_DROPDOWN_ROWS);
                DropDownDraw(list);
            }
            break;
        case EVT_DROPDOWN_PAGE_DOWN:
            // Pages forward only while entries lie past the page. With first 0 and count 6, top 0
            // moves to 4, and then 4 + rows is not below 6.
            if (list->top + GUI_DROPDOWN_ROWS < list->first + list->count) {
                GUI_HighlightElement(-1);
                list->top = static_cast<std::uint8_t>(list->top + GUI_DROPDOWN_ROWS);
                DropDownFill(list);
                list->highlight = list->rows[0].element;
                DropDownDraw(list);
            }
            break;
        case EVT_DROPDOWN_RESET:
            GUI_HighlightElement(-1);
            list->top = list->first;
            DropDownDraw(list);
            break;
        case EVT_DROPDOWN_ROW_PRESS:
            DropDownPress(list, event->argument2);
            break;
        case EVT_DROPDOWN_DOWN_PRESS:
        case EVT_DROPDOWN_UP_PRESS: {
            // An inactive page key takes no highlight: the row that holds it keeps it.
            const bool can_page = event->code == EVT_DROPDOWN_DOWN_PRESS
                                      ? list->top + GUI_DROPDOWN_ROWS < list->first + list->count
                                      : list->top > list->first;
            if (can_page) {
                GUI_HighlightElement(static_cast<std::int16_t>(event->argument3));
            }
            break;
        }
        case EVT_DROPDOWN_CHOOSE:
            DropDownChoose(list, event->argument2);
            break;
        case EVT_DESTROY:
            GUI_UnlinkAndRelease(widget);
            break;
        default:
            break;
    }
    return 1;
}

// Clearing target and enabled before the soft-key layout is chosen and the screen redrawn removes
// the popup from view.
void UI_DropDown_Close(DropDownWidget* list) {
    list->header.enabled = 0;
    list->target = 0;
    UI_SoftKey_SelectLayoutDropDown(&list->header);
    ScreenWidget* screen = UI_Widget_ScreenOf(&list->header);
    if (screen != nullptr) {
        screen->header.draw(&screen->header);
    }
}

NotePopupWidget* UI_Widget_AddNotePopup(ScreenWidget* screen) {
    NotePopupWidget* note = GUI_TakeWidget<NotePopupWidget>(GUI_POOL_NOTES);
    note->header.id = WID_NOTE_POPUP;
    note->header.enabled = 0;
    note->header.handler = UI_NotePopup_Handler;
    note->header.release = GUI_ReleasePooled;
    note->line1 = UiVar_note_line_1;
    note->line2 = UiVar_note_line_2;
    note->state = &UiVar_note_state;
    GUI_AppendChild(&screen->header, &note->header);
    return note;
}

// EVT_ENABLE's argument3 is a handle to two text ids, one for each line. When it resolves to null,
// the popup stays disabled and nothing is drawn.
std::uint32_t UI_NotePopup_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* note = reinterpret_cast<NotePopupWidget*>(widget);
    ScreenWidget* screen = UI_Widget_ScreenOf(widget);
    switch (event->code) {
        case EVT_ENABLE: {
            const auto* ids = reinterpret_cast<const std::uint16_t*>(
                UI_Handle_Resolve(static_cast<std::uint32_t>(event->argument3)));
            if (ids == nullptr) {
                break;
            }
            widget->enabled = 1;
            UI_SoftKey_SelectLayoutNote(widget);
            GUI_SetText(note->line1, ITEM_TEXT_UNITS, ids[0]);
            GUI_SetText(note->line2, ITEM_TEXT_UNITS, ids[1]);
            *note->state = ITEM_STATE_SHOWN;
            // Popup window corners, from (65, 64) to (257, 196).
            note->window[0] = GUI_PackPoint(65, 64);
            note->window[1] = GUI_PackPoint(257, 196);
            ShowPopupPage(note->window, PAGE_NOTE_POPUP, kFocusNoteButton);
            break;
        }
        case EVT_NOTE_CLOSE:
            widget->enabled = 0;
            UI_SoftKey_SelectLayoutNote(widget);
            if (screen != nullptr) {
                screen->header.draw(&screen->header);
            }
            break;
        case EVT_NOTE_PRESS:
            *note->state = ITEM_STATE_PRESSED;
            GUI_RedrawObjects();
            break;
        case EVT_NOTE_LONG_RELEASE:
            *note->state = ITEM_STATE_SHOWN;
            GUI_RedrawObjects();
            break;
        case EVT_DESTROY:
            GUI_UnlinkAndRelease(widget);
            break;
        default:
            break;
    }
    return 1;
}

namespace {

void RefreshElement(WidgetHeader* widget) {
    auto* element = reinterpret_cast<ElementWidget*>(widget);
    if (element->on_enable != nullptr) {
        element->on_enable(element);
    }
}

// Empties the text and hides the state before the widget goes back to the pool, so the page stops
// drawing this element.
std::uint32_t ReleaseElement(WidgetHeader* widget) {
    auto* element = reinterpret_cast<ElementWidget*>(widget);
    if (element->text != nullptr) {
        element->text[0] = 0;
    }
    if (element->state != nullptr) {
        *element->state = ITEM_STATE_HIDDEN;
    }
    GUI_PoolRelease(widget);
    return 1;
}

// Argument2 becomes the target of the EVT_SET_VALUE sent on choose.
void DropDownOpen(DropDownWidget* list, const AppEvent* event) {
    const auto* request =
        event->argument3 == 0
            ? &ChoiceList
            : reinterpret_cast<const DropDownRequest*>(UI_Handle_Resolve(event->argument3));
    // A request needs at least two entries and a text id array; otherwise the list stays closed.
    if (request == nullptr || request->count < 2 || request->text_ids == nullptr) {
        return;
    }
    list->header.enabled = 1;
    list->target = event->argument2;
    list->text_ids = request->text_ids;
    *list->x = kDropX;
    *list->y = kDropY;
    UiVar_dropdown_box_width = kDropWidth;
    UiVar_dropdown_row_height = kDropRowHeight;
    UiVar_dropdown_box_height = kDropBoxHeight;
    list->first = 0;
    list->count = request->count;
    list->selected = request->selected;
    // Starts on the page holding the selection: selected 5 with four rows per page gives top 4.
    list->top =
        static_cast<std::uint8_t>(request->selected / GUI_DROPDOWN_ROWS * GUI_DROPDOWN_ROWS);
    list->window[0] = GUI_PackPoint(kDropX, kDropY);
    // A list longer than one page uses the long window with its paging keys. A shorter one shrinks
    // the box and the window's bottom edge to its rows.
    if (list->count > GUI_DROPDOWN_ROWS) {
        list->window[1] = GUI_PackPoint(kDropRightLong, kDropBottomLong);
    } else {
        UiVar_dropdown_box_height = static_cast<std::uint16_t>(
            kDropBoxHeight - kDropRowPitch * (GUI_DROPDOWN_ROWS - list->count));
        list->window[1] = GUI_PackPoint(
            kDropRightShort, static_cast<std::uint16_t>(kDropY + UiVar_dropdown_box_height));
    }
    UI_SoftKey_SelectLayoutDropDown(&list->header);
    DropDownDraw(list);
}

// Screen row r shows entry top + r. Rows past the last entry get TEXT_ID_EMPTY and are made
// inactive in a long list or hidden in a short one.
void DropDownFill(DropDownWidget* list) {
    const std::uint32_t end = list->first + list->count;
    for (std::uint8_t r = 0; r < GUI_DROPDOWN_ROWS; ++r) {
        const DropDownRowVariables& row = list->rows[r];
        const std::uint32_t entry = list->top + r;
        if (entry < end) {
            GUI_SetText(row.text, ITEM_TEXT_UNITS, list->text_ids[entry]);
            *row.state = ITEM_STATE_SHOWN;
            *row.mark = entry == list->selected ? kMarkSelected : kMarkNone;
            if (entry == list->selected) {
                list->highlight = row.element;
            }
        } else {
            GUI_SetText(row.text, ITEM_TEXT_UNITS, TEXT_ID_EMPTY);
            *row.state = list->count > GUI_DROPDOWN_ROWS ? kRowInactive : ITEM_STATE_HIDDEN;
            *row.mark = kMarkNone;
        }
    }
    // A selection on a later page leaves nothing on this page to highlight, so the first row takes
    // it.
    if (list->selected >= list->top + GUI_DROPDOWN_ROWS) {
        list->highlight = list->rows[0].element;
    }
    if (list->count <= GUI_DROPDOWN_ROWS) {
        UiVar_dropdown_up_state = ITEM_STATE_HIDDEN;
        UiVar_dropdown_down_state = ITEM_STATE_HIDDEN;
    } else {
        // Each paging key's state is 1 at its end of the list and 0 otherwise. At most one page
        // hides both.
        UiVar_dropdown_up_state = list->top == list->first ? 1 : 0;
        UiVar_dropdown_down_state =
            static_cast<std::uint32_t>(list->top + GUI_DROPDOWN_ROWS) >= end ? 1 : 0;
    }
}

void DropDownDraw(DropDownWidget* list) {
    DropDownFill(list);
    // Fills the rows, then loads the long or short page with focus on the highlighted row.
    ShowPopupPage(list->window,
                  list->count > GUI_DROPDOWN_ROWS ? PAGE_DROPDOWN_LONG : PAGE_DROPDOWN_SHORT,
                  list->highlight);
}

// When the previous selection is on this page, its row is first redrawn with the pressed mark.
// Then the pressed row takes the selected mark, the old highlight row loses its mark, and the
// selection moves to top + row.
void DropDownPress(DropDownWidget* list, std::uint32_t row) {
    if (row >= GUI_DROPDOWN_ROWS) {
        return;
    }
    if (list->selected >= list->top && list->selected < list->top + GUI_DROPDOWN_ROWS) {
        *list->rows[list->selected - list->top].mark = kMarkPressed;
        GUI_RedrawObjects();
    }
    *list->rows[row].mark = kMarkSelected;
    if (list->highlight != list->rows[row].element) {
        for (std::uint8_t r = 0; r < GUI_DROPDOWN_ROWS; ++r) {
            if (list->rows[r].element == list->highlight) {
                *list->rows[r].mark = kMarkNone;
            }
        }
        list->highlight = list->rows[row].element;
    }
    GUI_HighlightElement(static_cast<std::int16_t>(list->highlight));
    list->selected = static_cast<std::uint8_t>(list->top + row);
    GUI_RedrawObjects();
}

// Only a row that holds an entry queues EVT_SET_VALUE (target, text id, entry index). The list
// closes in every case.
void DropDownChoose(DropDownWidget* list, std::uint32_t row) {
    const std::uint32_t entry = list->top + row;
    if (row < GUI_DROPDOWN_ROWS && entry < static_cast<std::uint32_t>(list->first + list->count)) {
        APP_QUEUE_TryPut(&GuiEventQueue,
                         {EVT_SET_VALUE, list->target, list->text_ids[entry], entry});
    }
    UI_DropDown_Close(list);
}

void ShowPopupPage(const std::uint32_t window[2], std::uint16_t page, std::uint16_t focus) {
    GUI_ShadeAroundRect(window);
    UiShadeRect = {window[0], window[1]};
    GUI_LoadPage(page, focus);
}

}  // namespace
