// The soft keys' actions, label functions and the measurement screens' key handlers.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>

#include "app_channel_setup.h"
#include "app_pid.h"
#include "app_screen.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_toolkit.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_value_field.h"
#include "vt_win32_exit.h"

// Runs the soft-key bar's actions, builds each bar's key labels for the current screen layout and
// turns soft-key events on the measurement screens into key events. A key press becomes an
// AppEvent {EVT_KEY, item, phase, focused element}; it passes through UI_SoftKey_TranslateKey and
// is put on GuiEventQueue. The focus moves either by a walk of the screen's widget tree or through
// a fixed candidate list per layout. NextDrawnStop narrows either walk to stops whose highlight
// the page draws, and Focus then stores and highlights the result. Page numbers are kept in GUI
// byte variables. MorePageDirection remembers between presses whether the more-page key is
// stepping up (1) or down (0). Every label function first applies the default labels and then
// overrides single cells, so it depends on that order.
std::uint8_t MorePageDirection = 0;
// Read only by layout 188's candidate list: at 1 the run of items ends at 12339, otherwise it ends
// at 12341.
std::uint8_t UiPressureSetupShared = 0;

namespace {

// The paged list's row items run from kListRowFirst to kListRowLast inclusive, which makes five
// rows. NextInTree treats every row before the last as one that may have a following row.
constexpr std::uint32_t kListRowFirst = 12289;
constexpr std::uint32_t kListRowLast = 12293;
// The first of GUI_CHECK_ROWS consecutive item ids that a check list answers as its own rows.
constexpr std::uint32_t kCheckRowFirst = 12382;
constexpr std::uint32_t kNavFirst = WID_HOME_KEY;
constexpr std::uint32_t kNavSecond = WID_PATH_KEY;
constexpr std::uint32_t kNavThird = 12355;
constexpr std::uint32_t kKeyboardBack = 12300;
constexpr std::uint16_t kKeyboardBackElement = 4;
constexpr std::uint32_t kDoneButton = 12506;
constexpr std::uint32_t kWizardButtons = WID_PAGER;
// Key events whose item lies in this range are routed through UI_Event_RouteWidgetKey before they
// are queued. The range starts at the paged list's first row.
constexpr std::uint32_t kTranslatedFirst = 12289;
constexpr std::uint32_t kTranslatedLast = 12352;
// kVarPageCopy is written together with kVarPage by PageDown, and LabelsMenu copies it back into
// kVarPage.
constexpr std::uint16_t kVarPageCopy = 403;
constexpr std::uint16_t kVarMenuPageCount = 404;
constexpr std::uint16_t kVarPage = 405;
constexpr std::uint16_t kVarPageCount = 406;
// While this variable is nonzero, PageDown changes the page but leaves the focus where it is.
constexpr std::uint16_t kVarPageLocked = 430;
constexpr std::uint16_t kVarHomePidKeys = 780;
constexpr std::uint16_t kVarWizardMode = 155;
constexpr std::uint16_t kVarKeyPadTest = 994;

// Gives null when the bar has no parent, and every caller that uses this then returns without
// acting.
ScreenWidget* ScreenOfBar(SoftKeyBarWidget* bar) {
    WidgetHeader* parent = bar->header.parent;
    return parent != nullptr ? GUI_AsScreen(parent) : nullptr;
}

// The result of TryPut is not checked, so the caller does not learn whether the event was queued.
void PostEvent(const AppEvent& event) {
    APP_QUEUE_TryPut(&GuiEventQueue, event);
}

// Gives GUI_ELEMENT_NONE when the screen has no descriptor row for the item.
std::uint16_t HighlightOf(ScreenWidget* screen, std::uint32_t item) {
    const ItemDescriptor* row = UI_Item_FindScreenDescriptor(screen->header.id, item);
    return row != nullptr ? static_cast<std::uint16_t>(row->highlight) : GUI_ELEMENT_NONE;
}

// The highlight follows the focus; where the page has nothing to highlight for the focused
// element (the home key's place on some set-up pages), the old highlight goes, so the frame never
// shows another item as the one key 4 presses.
void ShowFocus(std::uint16_t element) {
    if (!GUI_HighlightElement(static_cast<std::int16_t>(element))) {
        GUI_HighlightElement(-1);
    }
}

// The item is stored first and its element is derived from it, because ShowFocus highlights the
// stored element.
void Focus(ScreenWidget* screen, std::uint32_t item) {
    screen->focused_item = item;
    screen->focused_element = HighlightOf(screen, item);
    ShowFocus(screen->focused_element);
}

// Stops passed over at most by one press of the focus key.
constexpr int kMaxSkippedStops = 40;

// True when the page drew a box for the item's highlight element, so that the focused look shows
// on it.
bool DrawsHighlight(ScreenWidget* screen, std::uint32_t item) {
    const std::uint16_t element = HighlightOf(screen, item);
    // GUI_FindSelectable takes a byte id, so an element above 0xFF counts as not drawn. The same
    // happens when highlighting is disabled for the page.
    if (UiPageState.highlight_enabled == 0 || element > 0xFF) {
        return false;
    }
    const auto id = static_cast<std::uint8_t>(element);
    // Starts the search at -1 and then resumes after each hit until the search returns a negative
    // index. A single matching display object with a drawn box is enough.
    for (std::int16_t o = GUI_FindSelectable(id, -1); o >= 0; o = GUI_FindSelectable(id, o)) {
        if (UiDisplayObjects[o].item.box_drawn != 0) {
            return true;
        }
    }
    return false;
}

// The state byte of a general item; none when it has no row or no state variable.
const std::uint8_t* StateOf(std::uint32_t id) {
    const ItemDescriptor* row = UI_Item_FindDescriptor(id);
    return row != nullptr ? row->state : nullptr;
}

// Searches only the screen's own widget tree for a widget with this id.
bool Present(ScreenWidget* screen, std::uint32_t id) {
    return UI_Widget_FindById(&screen->header, id) != nullptr;
}

// True when a widget of the screen answers item `id` as one of its own keys: an option selector's
// previous and next keys, a number editor's minus and plus keys, a check list's rows. These keys
// are drawn and pressed without a widget of their own.
std::uint32_t AnswersAsKey(WidgetHeader* widget, std::uint32_t id) {
    const auto is = [id](const ItemDescriptor* key) { return key != nullptr && key->id == id; };
    if (widget->handler == UI_OptionSelector_Handler) {
        const auto* selector = reinterpret_cast<const OptionSelectorWidget*>(widget);
        return is(selector->layout->previous_key) || is(selector->layout->next_key) ? 1 : 0;
    }
    if (widget->handler == UI_NumberEdit_Handler) {
        const auto* editor = reinterpret_cast<const NumberEditWidget*>(widget);
        return is(editor->minus_key) || is(editor->plus_key) ? 1 : 0;
    }
    if (widget->handler == UI_CheckList_Handler) {
        // A check list answers every id from kCheckRowFirst up to kCheckRowFirst + GUI_CHECK_ROWS
        // - 1, without looking at how many rows it fills.
        return id >= kCheckRowFirst && id < kCheckRowFirst + GUI_CHECK_ROWS ? 1 : 0;
    }
    return 0;
}

// The screen holds the item: as a widget, or as a key a widget of its answers.
bool Holds(ScreenWidget* screen, std::uint32_t id) {
    if (Present(screen, id)) {
        return true;
    }
    // The widget that answers must belong to this screen. A widget found under a nested screen
    // therefore does not count.
    WidgetHeader* found = GUI_FindWidget(&screen->header, id, AnswersAsKey);
    return found != nullptr && UI_Widget_ScreenOf(found) == screen;
}

// A button of the screen that is enabled and drawn as active (state byte 0).
bool ShownButton(ScreenWidget* screen, std::uint32_t id) {
    const WidgetHeader* widget = UI_Widget_FindById(&screen->header, id);
    const std::uint8_t* state = StateOf(id);
    return widget != nullptr && widget->enabled != 0 && state != nullptr && *state == 0;
}

// An item that has no state variable counts as shown, as long as the screen holds a widget for it.
bool ShownInTree(ScreenWidget* screen, std::uint32_t id) {
    const std::uint8_t* state = StateOf(id);
    return Present(screen, id) && (state == nullptr || *state != ITEM_STATE_HIDDEN);
}

// The focus walk's answer for a widget: 0 when it does not qualify.
std::uint32_t Qualifies(ScreenWidget* screen, WidgetHeader* widget) {
    // A disabled widget is never a stop, whatever its kind.
    if (widget->enabled == 0) {
        return 0;
    }
    if (widget->id == WID_PAGED_LIST) {
        // A paged list that holds entries hands the focus to its first row. An empty one hands it
        // to the home key, so the walk jumps out to navigation.
        return UI_PagedList_Total(widget) > 0 ? kListRowFirst : kNavFirst;
    }
    const ItemDescriptor* row = UI_Item_FindDescriptor(widget->id);
    if (row == nullptr || !UI_Item_CanFocus(widget)) {
        return 0;
    }
    // Any widget that shares its state byte with the page-up or page-down key is left out, because
    // the page keys are reached by their own soft keys.
    if (row->state != nullptr) {
        const bool page_key =
            row->state == StateOf(WID_PAGE_UP) || row->state == StateOf(WID_PAGE_DOWN);
        return *row->state != ITEM_STATE_HIDDEN && !page_key ? widget->id : 0;
    }
    // A widget without a state variable qualifies only as the path key, or as the back key on a
    // screen that is not full-screen.
    if (widget->id == kNavSecond || (widget->id == WID_BACK_KEY && screen->full_screen == 0)) {
        return widget->id;
    }
    return 0;
}

// Depth first from the screen (the widget, its children, its next siblings) with a bounded
// stack; after `after` (0: from the start), the first qualifying widget's answer, else 0.
std::uint32_t WalkTree(ScreenWidget* screen, std::uint32_t after) {
    // The stack has a fixed size. When it would overflow, the process exits rather than skipping
    // widgets. The next sibling is pushed before the child, so the child is popped first: children
    // come before siblings.
    WidgetHeader* stack[GUI_WALK_LIMIT];
    std::uint8_t depth = 0;
    bool passed = after == 0;
    stack[depth++] = &screen->header;
    while (depth > 0) {
        WidgetHeader* widget = stack[--depth];
        // The screen's own siblings are never pushed, so the walk stays inside the screen.
        if (widget != &screen->header && widget->next != nullptr) {
            if (depth == GUI_WALK_LIMIT) {
                std::fprintf(stderr, "UI: focus walk stack full\n");
                std::fflush(stderr);
                VT_WIN32_ExitWithoutStop_i(VT_WIN32_EXIT_ERROR_RUNTIME);
            }
            stack[depth++] = widget->next;
        }
        if (widget->child != nullptr) {
            if (depth == GUI_WALK_LIMIT) {
                std::fprintf(stderr, "UI: focus walk stack full\n");
                std::fflush(stderr);
                VT_WIN32_ExitWithoutStop_i(VT_WIN32_EXIT_ERROR_RUNTIME);
            }
            stack[depth++] = widget->child;
        }
        if (widget == &screen->header) {
            continue;
        }
        // The widget `after`, and every widget before it, is skipped. For the order A, B, C with
        // after = B: A is skipped, B sets passed and is skipped, and C is tested. An `after` that
        // is never met gives 0.
        if (!passed) {
            passed = widget->id == after;
            continue;
        }
        if (const std::uint32_t answer = Qualifies(screen, widget); answer != 0) {
            return answer;
        }
    }
    return 0;
}

WidgetHeader* PagedList(ScreenWidget* screen) {
    return UI_Widget_FindById(&screen->header, WID_PAGED_LIST);
}

bool IsByteZero(std::uint16_t variable) {
    return GUI_GetByteVariable(variable) == 0;
}

// The candidate list of a layout (13 at most).
std::uint8_t LayoutList(ScreenWidget* screen, std::uint32_t* out) {
    // The caller's buffer of 16 ids holds every case below. A layout that is not listed gives an
    // empty list.
    std::uint8_t n = 0;
    const auto add = [&](std::uint32_t id) { out[n++] = id; };
    const auto add_shown = [&](std::uint32_t id) {
        if (ShownInTree(screen, id)) {
            add(id);
        }
    };
    const auto wizard_buttons = [&] {
        // Wizard mode 1 offers buttons 12504 and 12505 only while byte variables 847 and 848
        // respectively read zero.
        if (GUI_GetByteVariable(kVarWizardMode) == 1) {
            if (IsByteZero(847)) {
                add(12504);
            }
            if (IsByteZero(848)) {
                add(12505);
            }
        } else if (!Present(screen, kWizardButtons)) {
            // A popup of pages outside the wizard (the check list of more than four rows, Set
            // Aout): its page keys while shown, else no front key could reach its later pages,
            // and the first focus the screen gives its page key would be off the round.
            for (const std::uint32_t id : {ITEM_PAGE_UP, ITEM_PAGE_DOWN}) {
                if (ShownButton(screen, id)) {
                    add(id);
                }
            }
        }
        // The done button is always added here, but the final filter drops it when the screen does
        // not hold it.
        add(kDoneButton);
    };
    switch (screen->layout) {
        case 80:
            for (std::uint32_t id : {12317u, 12320u, 12328u, 12330u}) {
                add_shown(id);
            }
            add(kNavFirst);
            add(kNavSecond);
            break;
        case 81:
            for (std::uint32_t id :
                 {12317u, 12320u, 12321u, 12323u, 12324u, 12326u, 12328u, 12329u, 12330u}) {
                add_shown(id);
            }
            add(kNavFirst);
            add(kNavSecond);
            break;
        case 113:
            if (GUI_GetByteVariable(68) <= 1)
                add(12382);
            if (GUI_GetByteVariable(69) <= 1)
                add(12383);
            if (GUI_GetByteVariable(70) < 2)
                add(12384);
            if (GUI_GetByteVariable(71) < 2)
                add(12385);
            wizard_buttons();
            break;
        case 119:
            for (std::uint32_t id :
                 {12344u, 12345u, 12358u, 12359u, 12346u, 12347u, 12376u, 12377u}) {
                add(id);
            }
            wizard_buttons();
            break;
        case 120:
            for (std::uint32_t id = 12336; id <= 12343; ++id) {
                add(id);
            }
            add(kDoneButton);
            break;
        case 123:
            for (std::uint32_t id :
                 {12327u, 12320u, 12323u, 12344u, 12345u, 12346u, 12347u, kNavFirst, kNavSecond}) {
                add(id);
            }
            break;
        case 168:
            for (std::uint32_t id : {12473u, 12474u, 12475u, kNavFirst, kNavSecond}) {
                add(id);
            }
            break;
        case 188: {
            // Layout 188's run is shorter by two items when UiPressureSetupShared is 1:
            // 12336..12339 instead of 12336..12341.
            const std::uint32_t last = UiPressureSetupShared == 1 ? 12339 : 12341;
            for (std::uint32_t id = 12336; id <= last; ++id) {
                add(id);
            }
            add(kDoneButton);
            break;
        }
        case 189:
            for (std::uint32_t id : {12344u, 12345u, 12346u, 12347u, kDoneButton}) {
                add(id);
            }
            break;
        case 403:
            for (std::uint32_t id : {12344u, 12345u, 12469u, 12472u}) {
                add(id);
            }
            break;
        case 404:
            for (std::uint32_t id : {12346u, 12347u, 12469u, 12472u}) {
                add(id);
            }
            break;
        case 2219:
            add(12382);
            add(12383);
            add(kNavFirst);
            if (GUI_GetByteVariable(23) == 1)
                add(kNavSecond);
            break;
        case 2222:
            if (IsByteZero(560))
                add(12382);
            if (IsByteZero(561))
                add(12383);
            if (IsByteZero(562))
                add(12384);
            if (IsByteZero(563))
                add(12385);
            add(kNavFirst);
            break;
        default:
            break;
    }
    // An id the screen does not hold can take no focus: it is neither drawn nor pressed. The
    // navigation keys stay, as the screen answers them itself.
    const auto absent = [screen](std::uint32_t id) {
        return id != kNavFirst && id != kNavSecond && !Holds(screen, id);
    };
    // remove_if keeps the survivors in their order and compacts them to the front. For example
    // {12317, home, path}, on a screen that lacks 12317, becomes {home, path} with a count of 2.
    return static_cast<std::uint8_t>(std::remove_if(out, out + n, absent) - out);
}

bool UsesList(std::uint32_t layout, bool buttons) {
    // kFocus lists the layouts whose focus key uses the candidate list, and kButtons those whose
    // button key does. Layout 113 appears only in kButtons, so its focus key walks the tree.
    // Layouts 80, 81, 168, 2219 and 2222 appear only in kFocus.
    constexpr std::uint32_t kFocus[] = {80, 81, 119, 120, 123, 168, 188, 189, 403, 404, 2219, 2222};
    constexpr std::uint32_t kButtons[] = {113, 119, 120, 123, 188, 189, 403, 404};
    if (buttons) {
        return std::find(std::begin(kButtons), std::end(kButtons), layout) != std::end(kButtons);
    }
    return std::find(std::begin(kFocus), std::end(kFocus), layout) != std::end(kFocus);
}

// Sets one cell in full: the action code, the icon through the cell's byte variable, and the item
// that presses post.
void SetIcon(SoftKeyBarWidget* bar, std::uint8_t key, std::uint8_t code, std::uint8_t icon,
             std::uint32_t item) {
    SoftKeyCell& cell = bar->cells[key];
    cell.action = code;
    GUI_SetByteVariable(cell.icon_variable, icon);
    cell.item = item;
}

// Clears the action and the icon but leaves the cell's item as it was.
void HideKey(SoftKeyBarWidget* bar, std::uint8_t key) {
    SoftKeyCell& cell = bar->cells[key];
    cell.action = GUI_SOFTKEY_NONE;
    GUI_SetByteVariable(cell.icon_variable, GUI_SOFTKEY_NONE);
}

// Gives icon 0 when the action code has no row.
std::uint8_t IconOf(std::uint8_t code) {
    const SoftKeyActionRow* row = UI_SoftKey_FindAction(code);
    return row != nullptr ? row->icon : 0;
}

// The keys of the measurement screens' handlers: the cell's item with the event's phase.
void PostHomeKey(SoftKeyBarWidget* bar, std::uint8_t key, std::uint32_t phase) {
    // The pressed byte is 1 on press and repeat and 0 on either release, so the drawn key follows
    // the finger.
    const std::uint8_t pressed = phase == UI_PHASE_PRESS || phase == UI_PHASE_REPEAT ? 1 : 0;
    bar->current_key = key;
    GUI_SetByteVariable(bar->cells[key].pressed_variable, pressed);
    GUI_RedrawObjects();
    const std::uint32_t item = bar->cells[key].item;
    // Item 255 marks a cell with no item, as LabelsHome sets. The pressed look above is still
    // updated, but nothing is posted.
    if (item == 255) {
        return;
    }
    const ScreenWidget* screen = ScreenOfBar(bar);
    AppEvent event{EVT_KEY, item, phase,
                   screen != nullptr ? screen->focused_element : GUI_ELEMENT_NONE};
    UI_SoftKey_TranslateKey(&event);
    PostEvent(event);
}

// Every other code, EVT_SOFTKEY_RELEASE included, maps to a short release.
std::uint32_t PhaseOf(std::uint32_t code) {
    switch (code) {
        case EVT_SOFTKEY_PRESS:
            return UI_PHASE_PRESS;
        case EVT_SOFTKEY_REPEAT:
            return UI_PHASE_REPEAT;
        case EVT_SOFTKEY_LONG_RELEASE:
            return UI_PHASE_LONG_RELEASE;
        default:
            return UI_PHASE_SHORT_RELEASE;
    }
}

bool IsSoftKeyEvent(std::uint32_t code) {
    return code == EVT_SOFTKEY_PRESS || code == EVT_SOFTKEY_REPEAT || code == EVT_SOFTKEY_RELEASE ||
           code == EVT_SOFTKEY_LONG_RELEASE;
}

// Gives null when the bar has no screen, the screen has no drop-down, or the drop-down is
// disabled.
DropDownWidget* OpenDropDown(SoftKeyBarWidget* bar) {
    ScreenWidget* screen = ScreenOfBar(bar);
    WidgetHeader* widget =
        screen != nullptr ? UI_Widget_FindById(&screen->header, WID_DROPDOWN) : nullptr;
    return widget != nullptr && widget->enabled != 0 ? reinterpret_cast<DropDownWidget*>(widget)
                                                     : nullptr;
}

// The row whose element is the list's highlight. Row 0 is assumed when none matches.
std::uint8_t HighlightRow(const DropDownWidget* list) {
    for (std::uint8_t r = 0; r < GUI_DROPDOWN_ROWS; ++r) {
        if (list->rows[r].element == list->highlight) {
            return r;
        }
    }
    return 0;
}

// Counts the rows from top to the end of the entries and clamps the result to
// 0..GUI_DROPDOWN_ROWS. For example, first 0, count 10 and top 8 leave 2 rows, while top 0 gives
// the full GUI_DROPDOWN_ROWS.
std::uint8_t VisibleRows(const DropDownWidget* list) {
    const int left = list->first + list->count - list->top;
    return static_cast<std::uint8_t>(left < GUI_DROPDOWN_ROWS ? (left < 0 ? 0 : left)
                                                              : GUI_DROPDOWN_ROWS);
}

void HighlightDropRow(DropDownWidget* list, std::uint8_t row) {
    list->highlight = list->rows[row].element;
    GUI_HighlightElement(static_cast<std::int16_t>(list->highlight));
    GUI_RedrawObjects();
}

void KeyboardStep(SoftKeyBarWidget* bar, int step) {
    ScreenWidget* screen = ScreenOfBar(bar);
    if (screen == nullptr) {
        return;
    }
    int index = 0;
    // When the last matching entry wins, and when the focused item is not in the table, the index
    // stays 0. A forward step from an unknown focus then lands on entry 1.
    for (std::size_t i = 0; i < GUI_KEYBOARD_ITEMS; ++i) {
        if (KeyboardItemTable[i].id == screen->focused_item) {
            index = static_cast<int>(i);
        }
    }
    // Tries each entry at most once, so the current one is tried last. When every entry is hidden,
    // the focus does not change. Adding GUI_KEYBOARD_ITEMS keeps a backward step non-negative:
    // from index 0, (0 - 1 + N) % N gives N - 1.
    for (std::size_t tries = 0; tries < GUI_KEYBOARD_ITEMS; ++tries) {
        index = (index + step + static_cast<int>(GUI_KEYBOARD_ITEMS)) %
                static_cast<int>(GUI_KEYBOARD_ITEMS);
        const ItemDescriptor& row = KeyboardItemTable[index];
        if (row.state == nullptr || *row.state != ITEM_STATE_HIDDEN) {
            screen->focused_item = row.id;
            screen->focused_element = static_cast<std::uint16_t>(row.highlight);
            GUI_HighlightElement(static_cast<std::int16_t>(row.highlight));
            return;
        }
    }
}

void PostItem(std::uint32_t item) {
    UI_SoftKey_PostKey(item);
}

}  // namespace

// Calls the screen-independent back handler with a null argument. The bar itself is not used.
void UI_SoftKey_Back(SoftKeyBarWidget*) {
    UI_Item_OnBack(nullptr);
}
void UI_SoftKey_KeyboardBack(SoftKeyBarWidget*) {
    PostItem(kKeyboardBack);
}
void UI_SoftKey_Yes(SoftKeyBarWidget*) {
    PostItem(12463);
}
void UI_SoftKey_No(SoftKeyBarWidget*) {
    PostItem(12464);
}
void UI_SoftKey_Cancel(SoftKeyBarWidget*) {
    PostItem(12465);
}
void UI_SoftKey_NoteButton(SoftKeyBarWidget*) {
    PostItem(12352);
}

// Item 255 means no item. The event always carries a short release and the top screen's focused
// element, not the focused element of the bar's own screen.
void UI_SoftKey_PostKey(std::uint32_t item) {
    if (item == 255) {
        return;
    }
    const ScreenWidget* screen = UiTopScreen;
    AppEvent event{EVT_KEY, item, UI_PHASE_SHORT_RELEASE,
                   screen != nullptr ? screen->focused_element : GUI_ELEMENT_NONE};
    UI_SoftKey_TranslateKey(&event);
    PostEvent(event);
}

// Only EVT_KEY events whose item lies in the translated range are routed. All other events pass
// through unchanged.
void UI_SoftKey_TranslateKey(AppEvent* event) {
    if (event->code == EVT_KEY && event->argument1 >= kTranslatedFirst &&
        event->argument1 <= kTranslatedLast) {
        UI_Event_RouteWidgetKey(event);
    }
}

void UI_SoftKey_Refresh(SoftKeyBarWidget* bar) {
    // While the frozen variable is nonzero, labels are neither rebuilt nor redrawn.
    if (bar == nullptr || GUI_GetByteVariable(GUI_SOFTKEY_FROZEN_VARIABLE) != 0) {
        return;
    }
    // Takes a snapshot of every icon, reruns the label functions, and redraws the parent screen
    // once, and only if some icon changed. A change of action or item alone causes no redraw.
    std::uint8_t before[GUI_SOFTKEY_COUNT];
    for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
        before[k] = GUI_GetByteVariable(bar->cells[k].icon_variable);
    }
    UI_SoftKeyBar_RunLabels(bar);
    for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
        if (before[k] != GUI_GetByteVariable(bar->cells[k].icon_variable)) {
            WidgetHeader* screen = bar->header.parent;
            if (screen != nullptr && screen->draw != nullptr) {
                screen->draw(screen);
            }
            return;
        }
    }
}

void UI_SoftKey_SelectLayoutDropDown(WidgetHeader* dropdown) {
    ScreenWidget* screen = UI_Widget_ScreenOf(dropdown);
    if (screen != nullptr) {
        // An enabled (open) drop-down takes its own soft-key row. A closed one hands the row back
        // to the screen's own id. UI_SoftKey_SelectLayoutNote does the same for the note popup.
        UI_SoftKeyBar_UseRow(screen, dropdown->enabled != 0 ? WID_DROPDOWN : screen->header.id);
    }
}

void UI_SoftKey_SelectLayoutNote(WidgetHeader* note) {
    ScreenWidget* screen = UI_Widget_ScreenOf(note);
    if (screen != nullptr) {
        UI_SoftKeyBar_UseRow(screen, note->enabled != 0 ? WID_NOTE_POPUP : screen->header.id);
    }
}

// ---- Focus ------------------------------------------------------------------------------------

std::uint32_t UI_SoftKey_NextInTree(ScreenWidget* screen) {
    std::uint32_t cur = screen->focused_item;
    if (cur == WID_PAGED_LIST) {
        // When the focus is the paged list itself, its row comes from the focused element's offset
        // from the first row's highlight element. For example, a first-row element of 20 and a
        // focused element of 22 give item 12291.
        cur = kListRowFirst + (screen->focused_element - HighlightOf(screen, kListRowFirst));
    }
    if (cur >= kListRowFirst && cur < kListRowLast) {
        WidgetHeader* list = PagedList(screen);
        const std::uint32_t total = list != nullptr ? UI_PagedList_Total(list) : 0;
        if (total == 0) {
            return kNavFirst;
        }
        const auto* paged = reinterpret_cast<PagedListWidget*>(list);
        // The next row is taken only if it holds an entry. For example, first 10, row offset 1 and
        // total 12 give 10 + 1 + 1 = 12, which is not below 12, so the walk goes on after the
        // list.
        if (paged->first + (cur - kListRowFirst) + 1 < total) {
            return cur + 1;
        }
        cur = WID_PAGED_LIST;
    } else if (cur == kListRowLast) {
        cur = WID_PAGED_LIST;
    }
    // Starts from the list, or from the focused item, and wraps to the home key when nothing
    // qualifies after it.
    const std::uint32_t answer = WalkTree(screen, cur);
    return answer != 0 ? answer : kNavFirst;
}

std::uint32_t UI_SoftKey_NextInList(ScreenWidget* screen) {
    std::uint32_t list[16];
    const std::uint8_t listed = LayoutList(screen, list);
    // A field of the list that cannot act (a choice of one entry) is no stop.
    std::uint8_t n = 0;
    // The list is filtered in place, and the kept ids move to the front in their order.
    for (std::uint8_t i = 0; i < listed; ++i) {
        if (UI_Item_CanFocus(UI_Widget_FindById(&screen->header, list[i]))) {
            list[n++] = list[i];
        }
    }
    if (n == 0) {
        return screen->focused_item;  // nothing to move to
    }
    for (std::uint8_t i = 0; i < n; ++i) {
        if (list[i] == screen->focused_item) {
            // UiSoftKeyCycleIndex is the 1-based position of the stop returned. For example, with
            // n = 3 and the focus at position 2, the result wraps to list[0] and the index is 1.
            UiSoftKeyCycleIndex = static_cast<std::uint8_t>((i + 1) % n + 1);
            return list[(i + 1) % n];
        }
    }
    // A focus outside the list starts the cycle at the first stop.
    UiSoftKeyCycleIndex = 1;
    return list[0];
}

namespace {

// The stop a focus key goes to from the screen's focused item, next_of giving the walk's next
// stop from the focused one. A stop the page draws no highlight for is passed over: key 4 would
// press an item nothing shows. Where the page draws no other stop the focus stays; where it draws
// none at all (or highlights nothing), the walk's first is taken. The screen's focus is left as
// it was.
template <typename NextOf>
std::uint32_t NextDrawnStop(ScreenWidget* screen, NextOf next_of) {
    // next_of reads the screen's focus. The loop therefore moves the focus along the walk for a
    // while, and it must be restored before returning.
    const std::uint32_t kept_item = screen->focused_item;
    const std::uint16_t kept_element = screen->focused_element;
    const std::uint32_t first = next_of();
    std::uint32_t next = first;
    // At most kMaxSkippedStops undrawn stops are passed over, so a walk that never reaches a drawn
    // stop still ends.
    for (int n = 0; n < kMaxSkippedStops && !DrawsHighlight(screen, next); ++n) {
        screen->focused_item = next;
        screen->focused_element = HighlightOf(screen, next);
        next = next_of();
        if (next == screen->focused_item) {
            // The walk does not lead on from an item the screen does not hold: from the start.
            screen->focused_item = 0;
            screen->focused_element = GUI_ELEMENT_NONE;
            next = next_of();
        }
        // The walk has come round to where it started, so no further drawn stop exists.
        if (next == first || next == kept_item) {
            break;
        }
    }
    screen->focused_item = kept_item;
    screen->focused_element = kept_element;
    // When the loop gives up without a drawn stop, the focus stays on a kept item that is drawn,
    // and otherwise falls back to the walk's first answer.
    if (!DrawsHighlight(screen, next)) {
        next = DrawsHighlight(screen, kept_item) ? kept_item : first;
    }
    return next;
}

}  // namespace

void UI_SoftKey_FocusNext(SoftKeyBarWidget* bar) {
    ScreenWidget* screen = ScreenOfBar(bar);
    if (screen == nullptr) {
        return;
    }
    // The layout decides between the candidate list and the widget-tree walk, and only drawn stops
    // are accepted.
    Focus(screen, NextDrawnStop(screen, [screen] {
              return UsesList(screen->layout, false) ? UI_SoftKey_NextInList(screen)
                                                     : UI_SoftKey_NextInTree(screen);
          }));
}

void UI_SoftKey_FocusNextButton(SoftKeyBarWidget* bar) {
    ScreenWidget* screen = ScreenOfBar(bar);
    if (screen == nullptr) {
        return;
    }
    // The button layouts cycle through their candidate list and accept any stop, drawn or not.
    if (UsesList(screen->layout, true)) {
        Focus(screen, UI_SoftKey_NextInList(screen));
        return;
    }
    constexpr std::uint32_t kButtons[] = {12356, 12357, 12463, 12464, 12465, 12466, 12467, 12468,
                                          12469, 12470, 12504, 12505, 12471, 12472, 12506};
    constexpr std::size_t count = std::size(kButtons);
    std::size_t start = 0;
    // The search starts just after the last match and wraps, so the current button is tried last.
    // With no match it starts at the table's head.
    for (std::size_t i = 0; i < count; ++i) {
        if (kButtons[i] == screen->focused_item) {
            start = i + 1;
        }
    }
    const bool wizard = Present(screen, kWizardButtons);
    for (std::size_t step = 0; step < count; ++step) {
        const std::uint32_t id = kButtons[(start + step) % count];
        if (!Present(screen, id)) {
            continue;
        }
        bool take = false;
        // The done button is taken whenever the screen holds it. Inside the wizard, 12504 and
        // 12505 follow byte variables 847 and 848. Every other button needs a state byte of 0.
        // When no button qualifies, the focus stays.
        if (id == kDoneButton) {
            take = true;
        } else if (wizard && (id == 12504 || id == 12505)) {
            take = IsByteZero(id == 12504 ? 847 : 848);
        } else {
            const std::uint8_t* state = StateOf(id);
            take = state != nullptr && *state == 0;
        }
        if (take) {
            Focus(screen, id);
            return;
        }
    }
}

void UI_SoftKey_Enter(SoftKeyBarWidget* bar) {
    const ScreenWidget* screen = ScreenOfBar(bar);
    if (screen != nullptr) {
        // Presses the focused item as a short release. Focus moves on their own post nothing.
        UI_SoftKey_PostKey(screen->focused_item);
    }
}

void UI_SoftKey_PageDown(SoftKeyBarWidget* bar) {
    ScreenWidget* screen = ScreenOfBar(bar);
    // The page-down event is queued first, even when the bar has no screen.
    PostEvent({EVT_PAGE_DOWN, 0, 0, 0});
    if (screen == nullptr) {
        return;
    }
    // Unless the page is locked, the focus goes to the first stop of the tree walk. Failing that,
    // on the keyboard screen it goes to the back key at element 4.
    if (GUI_GetByteVariable(kVarPageLocked) == 0) {
        const std::uint32_t first = WalkTree(screen, 0);
        if (first != 0) {
            Focus(screen, first);
        } else if (screen->header.id == SCREEN_KEYBOARD) {
            screen->focused_item = kKeyboardBack;
            screen->focused_element = kKeyboardBackElement;
            GUI_HighlightElement(kKeyboardBackElement);
        }
    }
    const auto* list = reinterpret_cast<const PagedListWidget*>(PagedList(screen));
    std::uint32_t page = 0;
    if (list != nullptr && list->rows_per_page != 0) {
        // first / rows_per_page is the zero-based current page, so adding 2 gives the one-based
        // next page. For example, first 20 with 10 rows per page is page 3, and the result is 4.
        // Without a list the stored page number is increased by one.
        page = list->first / list->rows_per_page + 2;
    } else {
        page = GUI_GetByteVariable(kVarPage) + 1u;
    }
    // A page past the count wraps to 1. A count of 0 always gives 1. The copy is kept equal to the
    // page.
    if (page > GUI_GetByteVariable(kVarPageCount)) {
        page = 1;
    }
    GUI_SetByteVariable(kVarPage, static_cast<std::uint8_t>(page));
    GUI_SetByteVariable(kVarPageCopy, static_cast<std::uint8_t>(page));
}

void UI_SoftKey_MorePageKeepFocus(SoftKeyBarWidget*) {
    const std::uint8_t page = GUI_GetByteVariable(kVarPage);
    const std::uint8_t count = GUI_GetByteVariable(kVarPageCount);
    // The key bounces between the ends. With 3 pages, it moves down from page 1, keeps the last
    // direction on page 2, turns up on page 3, and turns down again once back on page 1. The page
    // change itself comes from the posted page key.
    if (page >= count) {
        MorePageDirection = 1;
        UI_SoftKey_PostKey(WID_PAGE_UP);
    } else if (page > 1) {
        UI_SoftKey_PostKey(MorePageDirection == 1 ? WID_PAGE_UP : WID_PAGE_DOWN);
    } else {
        MorePageDirection = 0;
        UI_SoftKey_PostKey(WID_PAGE_DOWN);
    }
}

void UI_SoftKey_MorePage(SoftKeyBarWidget* bar) {
    UI_SoftKey_MorePageKeepFocus(bar);
    if (ScreenWidget* screen = ScreenOfBar(bar); screen != nullptr) {
        // Runs the same page step as MorePageKeepFocus, then clears the focused element so that no
        // old highlight stays on the new page.
        screen->focused_element = GUI_ELEMENT_NONE;
    }
}

// ---- Drop-down list and keyboard --------------------------------------------------------------

void UI_SoftKey_DropDownNext(SoftKeyBarWidget* bar) {
    DropDownWidget* list = OpenDropDown(bar);
    if (list == nullptr) {
        return;
    }
    const std::uint8_t row = HighlightRow(list);
    // Inside the visible rows the highlight only moves down by one row.
    if (row + 1 < VisibleRows(list)) {
        HighlightDropRow(list, static_cast<std::uint8_t>(row + 1));
        return;
    }
    // The list counts as on its last page when top plus GUI_DROPDOWN_ROWS reaches the end of the
    // entries. For example, first 0, count 12, top 10 and 5 rows give 15 >= 12. Then a reset event
    // is sent instead of a page-down. Either way the highlight lands on row 0.
    const bool last_page = list->top + GUI_DROPDOWN_ROWS >= list->first + list->count;
    const AppEvent page{last_page ? EVT_DROPDOWN_RESET : EVT_DROPDOWN_PAGE_DOWN, WID_DROPDOWN, 0,
                        0};
    list->header.handler(&list->header, &page);
    HighlightDropRow(list, 0);
}

void UI_SoftKey_DropDownPrevious(SoftKeyBarWidget* bar) {
    DropDownWidget* list = OpenDropDown(bar);
    if (list == nullptr) {
        return;
    }
    const std::uint8_t row = HighlightRow(list);
    if (row > 0) {
        HighlightDropRow(list, static_cast<std::uint8_t>(row - 1));
        return;
    }
    // At the list's top there is no wrap: the highlight stays on row 0.
    if (list->top == list->first) {
        HighlightDropRow(list, 0);
        return;
    }
    // After the page-up event the highlight goes to the last row that is now visible, or to row 0
    // when none is.
    const AppEvent page{EVT_DROPDOWN_PAGE_UP, WID_DROPDOWN, 0, 0};
    list->header.handler(&list->header, &page);
    const std::uint8_t visible = VisibleRows(list);
    HighlightDropRow(list, static_cast<std::uint8_t>(visible > 0 ? visible - 1 : 0));
}

void UI_SoftKey_DropDownEnter(SoftKeyBarWidget* bar) {
    DropDownWidget* list = OpenDropDown(bar);
    if (list == nullptr) {
        return;
    }
    constexpr std::uint32_t kUpArrow = 12294;
    constexpr std::uint32_t kDownArrow = 12299;
    const ItemDescriptor* up = UI_Item_FindDescriptor(kUpArrow);
    const ItemDescriptor* down = UI_Item_FindDescriptor(kDownArrow);
    // The highlight sits on the up arrow: the arrow is posted, the highlight goes to the last
    // visible row, and the selection moves back by one but not before first.
    if (up != nullptr && list->highlight == up->highlight) {
        PostItem(kUpArrow);
        const std::uint8_t visible = VisibleRows(list);
        HighlightDropRow(list, static_cast<std::uint8_t>(visible > 0 ? visible - 1 : 0));
        if (list->selected > list->first) {
            --list->selected;
        }
        UI_SoftKey_SelectLayoutDropDown(&list->header);
        return;
    }
    // The down arrow works the other way: row 0 is highlighted and the selection moves forward but
    // stays below first + count.
    if (down != nullptr && list->highlight == down->highlight) {
        PostItem(kDownArrow);
        HighlightDropRow(list, 0);
        if (list->selected + 1 < list->first + list->count) {
            ++list->selected;
        }
        UI_SoftKey_SelectLayoutDropDown(&list->header);
        return;
    }
    // For an entry row, the item 12295 + row is posted and the row's mark byte is set to 0xFF
    // through its pointer. Each row reached here must therefore carry a mark pointer.
    const std::uint8_t row = HighlightRow(list);
    constexpr std::uint32_t kFirstRowItem = 12295;
    PostItem(kFirstRowItem + row);
    *list->rows[row].mark = 0xFF;
    UI_SoftKey_SelectLayoutDropDown(&list->header);
}

void UI_SoftKey_DropDownChoose(SoftKeyBarWidget* bar) {
    DropDownWidget* list = OpenDropDown(bar);
    if (list == nullptr) {
        return;
    }
    ScreenWidget* screen = UI_Widget_ScreenOf(&list->header);
    WidgetHeader* owner =
        screen != nullptr ? UI_Widget_FindById(&screen->header, list->target) : nullptr;
    const std::uint32_t entry = list->selected;
    // An entry is chosen only when the target widget is found and the selection lies below first +
    // count.
    const bool chosen =
        owner != nullptr && entry < static_cast<std::uint32_t>(list->first + list->count);
    // The event is built while the list is still open. argument1 carries the entry's text id, or 0
    // when nothing is chosen, and argument2 carries the entry index.
    const AppEvent set{EVT_SET_VALUE, list->target, chosen ? list->text_ids[entry] : 0U, entry};
    // Closed first: the owner may rebuild its screen (and the list with it) on the value.
    UI_DropDown_Close(list);
    if (chosen) {
        owner->handler(owner, &set);
    }
}

void UI_SoftKey_KeyboardNext(SoftKeyBarWidget* bar) {
    KeyboardStep(bar, 1);
}

void UI_SoftKey_KeyboardPrevious(SoftKeyBarWidget* bar) {
    KeyboardStep(bar, -1);
}

namespace {

// The table's walk: from the house to the third title key where the screen has one, else to the
// path key; from either to the first cell; then the cells shown, in table order; after the last
// back to the house.
std::uint32_t ConcCurveNextOf(ScreenWidget* screen) {
    constexpr std::uint32_t kCellEntry = 12389;
    const std::uint32_t cur = screen->focused_item;
    if (cur == kNavFirst) {
        // From the home key the walk goes to the third title key, else to the path key. When the
        // screen has neither, the focus stays on home.
        return Present(screen, kNavThird) ? kNavThird
                                          : (Present(screen, kNavSecond) ? kNavSecond : cur);
    }
    if (cur == kNavSecond || cur == kNavThird) {
        return kCellEntry;
    }
    constexpr std::size_t kCells = 35;
    std::size_t start = 0;
    // The last matching cell wins. An item that is not in the table leaves start at 0, so the walk
    // resumes at the first shown cell.
    for (std::size_t i = 0; i < kCells; ++i) {
        if (ConcCurveItemTable[i].id == cur) {
            start = i + 1;
        }
    }
    for (std::size_t i = start; i < kCells; ++i) {
        const ItemDescriptor& row = ConcCurveItemTable[i];
        if (row.state == nullptr || *row.state != ITEM_STATE_HIDDEN) {
            return row.id;
        }
    }
    // After the last shown cell the walk returns to the home key.
    return kNavFirst;
}

}  // namespace

// The table's own focus key: its walk, passing over the stops the page does not draw (the title
// keys on the pages after the first) as the ordinary focus key does.
void UI_SoftKey_ConcCurveNext(SoftKeyBarWidget* bar) {
    ScreenWidget* screen = ScreenOfBar(bar);
    if (screen == nullptr) {
        return;
    }
    // Uses the table's own walk, with the same filtering as the ordinary focus key.
    Focus(screen, NextDrawnStop(screen, [screen] { return ConcCurveNextOf(screen); }));
}

// ---- Cells ------------------------------------------------------------------------------------

void UI_SoftKey_PostCell(SoftKeyBarWidget* bar) {
    // Posts the item of the current key's cell as a short release. Item 255 posts nothing.
    UI_SoftKey_PostKey(bar->cells[bar->current_key].item);
}

void UI_SoftKey_PressCell(SoftKeyBarWidget* bar) {
    // Unlike PostCell, this sends the press phase and does not go through UI_SoftKey_PostKey.
    const std::uint32_t item = bar->cells[bar->current_key].item;
    if (item == 255) {
        return;
    }
    const ScreenWidget* screen = ScreenOfBar(bar);
    AppEvent event{EVT_KEY, item, UI_PHASE_PRESS,
                   screen != nullptr ? screen->focused_element : GUI_ELEMENT_NONE};
    UI_SoftKey_TranslateKey(&event);
    PostEvent(event);
}

void UI_SoftKey_KeyPadTest(SoftKeyBarWidget* bar) {
    // Sets one flag per key: key k sets byte variable kVarKeyPadTest + k, so key 2 sets 996.
    GUI_SetByteVariable(static_cast<std::uint16_t>(kVarKeyPadTest + bar->current_key), 1);
    GUI_RedrawObjects();
}

// ---- Labels -----------------------------------------------------------------------------------

void UI_SoftKey_LabelsMenu(SoftKeyBarWidget* bar) {
    UI_SoftKeyBar_DefaultLabels(bar);
    const ScreenWidget* screen = ScreenOfBar(bar);
    const std::uint32_t layout = screen != nullptr ? screen->layout : 0;
    // On layouts 2828 and 2831, key 1 is hidden when the layout's byte variable (1066 or 819) is
    // 0xFF. Otherwise the page number is restored from the copy and the page count is taken from
    // the menu's count.
    if (layout == 2828 || layout == 2831) {
        if (GUI_GetByteVariable(layout == 2828 ? 1066 : 819) == 0xFF) {
            HideKey(bar, 1);
        } else {
            GUI_SetByteVariable(kVarPage, GUI_GetByteVariable(kVarPageCopy));
            GUI_SetByteVariable(kVarPageCount, GUI_GetByteVariable(kVarMenuPageCount));
        }
    } else if (layout == 2829 || layout == 2830) {
        // Layouts 2829 and 2830 always lose key 1.
        HideKey(bar, 1);
    }
}

namespace {

void PagedLabels(SoftKeyBarWidget* bar, std::uint16_t more_variable) {
    UI_SoftKeyBar_DefaultLabels(bar);
    // Key 1 is hidden when the given variable reads 0xFF.
    if (GUI_GetByteVariable(more_variable) == 0xFF) {
        HideKey(bar, 1);
    }
    // On page 0 or 1 the next more-page press goes down.
    if (GUI_GetByteVariable(kVarPage) < 2) {
        MorePageDirection = 0;
    }
}

}  // namespace

void UI_SoftKey_LabelsPaged(SoftKeyBarWidget* bar) {
    PagedLabels(bar, 108);
}

void UI_SoftKey_LabelsMessages(SoftKeyBarWidget* bar) {
    PagedLabels(bar, 565);
}

void UI_SoftKey_LabelsConcCurve(SoftKeyBarWidget* bar) {
    UI_SoftKeyBar_DefaultLabels(bar);
    ScreenWidget* screen = ScreenOfBar(bar);
    if (screen == nullptr) {
        return;
    }
    // Beyond page 1, key 0 takes code 0x21 with icon 0. A focus outside the cell items
    // 12389..12423 moves to item 12395, element 56.
    if (GUI_GetByteVariable(kVarPage) > 1) {
        SetIcon(bar, 0, 0x21, 0, bar->cells[0].item);
        if (screen->focused_item < 12389 || screen->focused_item > 12423) {
            screen->focused_item = 12395;
            screen->focused_element = 56;
        }
    } else {
        // On page 1, key 0 takes code 0x02 with icon 2. A focus on any element other than 0..2,
        // 30, 33 or 36 moves to item 12316, element 30. Both branches keep the cell's item.
        SetIcon(bar, 0, 0x02, 2, bar->cells[0].item);
        const std::uint16_t e = screen->focused_element;
        if (!(e <= 2 || e == 30 || e == 33 || e == 36)) {
            screen->focused_item = 12316;
            screen->focused_element = 30;
        }
    }
}

void UI_SoftKey_LabelsFileTransfer(SoftKeyBarWidget* bar) {
    UI_SoftKeyBar_DefaultLabels(bar);
    // In wizard mode 7 the file-transfer bar shows no keys at all.
    if (GUI_GetByteVariable(kVarWizardMode) == 7) {
        for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
            HideKey(bar, k);
        }
    }
}

// Maps a wizard button's caption id to a soft-key action code. Caption 0 gives none, and any
// caption not listed gives 0x01. For example, caption 14 gives 0x2A.
std::uint8_t UI_SoftKey_WizardAction(std::uint16_t caption) {
    switch (caption) {
        case 0:
            return GUI_SOFTKEY_NONE;
        case 6:
            return 0x1A;
        case 7:
            return 0x19;
        case 8:
            return 0x1E;
        case 9:
            return 0x1D;
        case 10:
            return 0x18;
        case 12:
            return 0x1C;
        case 13:
            return 0x17;
        case 14:
            return 0x2A;
        case 15:
            return 0x2B;
        case 19:
            return 0x16;
        case 20:
            return 0x15;
        case 27:
            return 0x2E;
        default:
            return 0x01;
    }
}

namespace {

// Maps button `item` onto key: its caption's code and icon, hidden when the button is.
void MapButton(SoftKeyBarWidget* bar, std::uint8_t key, std::uint32_t item) {
    const ItemDescriptor* row = UI_Item_FindDescriptor(item);
    // A button counts as shown when it has a row and its state is missing or not 0xFF.
    const bool shown = row != nullptr && (row->state == nullptr || *row->state != 0xFF);
    const std::uint16_t caption =
        row != nullptr && row->text_id != nullptr ? *row->text_id : ITEM_TEXT_ID_UNSET;
    // A hidden button, or one with an unset caption, gives code 0xFF. The key is hidden only when
    // the code equals GUI_SOFTKEY_NONE, as caption 0 gives. Otherwise the key takes the code, the
    // icon of its action row, and the button's item.
    const std::uint8_t code =
        shown && caption != ITEM_TEXT_ID_UNSET ? UI_SoftKey_WizardAction(caption) : 0xFF;
    if (code == GUI_SOFTKEY_NONE) {
        HideKey(bar, key);
        return;
    }
    SetIcon(bar, key, code, IconOf(code), item);
}

// True when every listed button has no row, no state variable, or the state 0xFF. Here a button
// without a state counts as hidden.
bool ButtonsHidden(std::initializer_list<std::uint32_t> items) {
    for (std::uint32_t item : items) {
        const ItemDescriptor* row = UI_Item_FindDescriptor(item);
        if (row != nullptr && row->state != nullptr && *row->state != 0xFF) {
            return false;
        }
    }
    return true;
}

void HideAll(SoftKeyBarWidget* bar) {
    for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
        HideKey(bar, k);
    }
}

}  // namespace

void UI_SoftKey_LabelsWizardIdle(SoftKeyBarWidget* bar) {
    UI_SoftKeyBar_DefaultLabels(bar);
    const std::uint8_t mode = GUI_GetByteVariable(kVarWizardMode);
    // In mode 0, keys 0..2 are hidden and key 3 takes code 0x04 with icon 4, keeping its item.
    // Mode 7 clears the bar. Modes 2, 5, 9 and 10 clear it only when all of their buttons are
    // hidden. Other modes keep the defaults.
    if (mode == 0) {
        HideKey(bar, 0);
        HideKey(bar, 1);
        HideKey(bar, 2);
        SetIcon(bar, 3, 0x04, 4, bar->cells[3].item);
    } else if (mode == 7) {
        HideAll(bar);
    } else if ((mode == 2 && ButtonsHidden({12469, 12470, 12471})) ||
               (mode == 5 && ButtonsHidden({12469, 12470, 12471, 12472})) ||
               (mode == 9 && ButtonsHidden({12469, 12472})) ||
               (mode == 10 && ButtonsHidden({12472}))) {
        HideAll(bar);
    }
}

void UI_SoftKey_LabelsWizard(SoftKeyBarWidget* bar) {
    UI_SoftKeyBar_DefaultLabels(bar);
    const ScreenWidget* screen = ScreenOfBar(bar);
    const std::uint32_t layout = screen != nullptr ? screen->layout : 0;
    const std::uint8_t mode = GUI_GetByteVariable(kVarWizardMode);
    const auto in = [layout](std::initializer_list<std::uint32_t> layouts) {
        return std::find(layouts.begin(), layouts.end(), layout) != layouts.end();
    };
    // The branches are tested in order. Layout 3380 in mode 5 therefore reaches the in({366,
    // 3380}) branch. Any combination not matched keeps the default labels.
    if (layout == 3380 && mode != 5 && mode != 0) {
        UI_SoftKey_LabelsWizardIdle(bar);
    } else if (layout == 3380 && mode == 0) {
        HideKey(bar, 0);
        HideKey(bar, 1);
        HideKey(bar, 2);
        // The same as the idle bar in mode 0, except that key 3's icon is 0x13.
        SetIcon(bar, 3, 0x04, 0x13, bar->cells[3].item);
    } else if (in({366, 3380}) && mode == 5) {
        MapButton(bar, 0, 12469);
        MapButton(bar, 1, 12470);
        MapButton(bar, 2, 12471);
        MapButton(bar, 3, 12472);
    } else if (in({367, 371, 372}) && mode == 5) {
        // screen->value is read as the channel number. A digital channel puts button 12467 on key
        // 1 instead of 12470.
        const std::uint8_t channel =
            screen != nullptr ? static_cast<std::uint8_t>(screen->value) : 0;
        MapButton(bar, 0, 12469);
        MapButton(bar, 1, APP_CHANNEL_IsDigital(channel) != 0 ? 12467 : 12470);
        MapButton(bar, 2, 12471);
        MapButton(bar, 3, 12468);
    } else if (in({377, 411}) && (mode == 9 || mode == 5)) {
        MapButton(bar, 0, 12469);
        HideKey(bar, 1);
        // Mode 9 leaves key 2 hidden. Mode 5 maps button 12471 to it.
        if (mode == 9) {
            HideKey(bar, 2);
        } else {
            MapButton(bar, 2, 12471);
        }
        MapButton(bar, 3, 12472);
    } else if (in({381, 382, 383, 399, 400}) && (mode == 6 || mode == 5)) {
        MapButton(bar, 0, 12469);
        MapButton(bar, 1, 12470);
        if (mode == 6) {
            HideKey(bar, 2);
            // In mode 6, key 3 takes code 0x1F with icon 0x13 and presses the done button
            // directly.
            SetIcon(bar, 3, 0x1F, 0x13, kDoneButton);
        } else {
            MapButton(bar, 2, 12471);
            MapButton(bar, 3, 12472);
        }
    }
}

void UI_SoftKey_LabelsHome(SoftKeyBarWidget* bar) {
    UI_SoftKeyBar_DefaultLabels(bar);
    const ScreenWidget* screen = ScreenOfBar(bar);
    const std::uint32_t layout = screen != nullptr ? screen->layout : 0;
    // Only sets the items. Actions and icons stay as the default labels left them, and item 255
    // makes a press post nothing.
    const auto items = [bar](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        bar->cells[0].item = a;
        bar->cells[1].item = b;
        bar->cells[2].item = c;
        bar->cells[3].item = d;
    };
    switch (layout) {
        case 2509:
            items(255, 4115, WID_BACK_KEY, 4120);
            break;
        case 2510:
            items(255, 4120, 255, 255);
            break;
        case 2520:
        case 2522:  // two channels: the same keys as the one-channel layout
            items(4118, 255, 4116, 4119);
            break;
        case 2521:
        case 2523:
            // While byte variable 780 is zero, all four keys take code 0x23 with icon 0xFF.
            if (GUI_GetByteVariable(kVarHomePidKeys) == 0) {
                SetIcon(bar, 0, 0x23, 0xFF, 4118);
                SetIcon(bar, 1, 0x23, 0xFF, 4117);
                SetIcon(bar, 2, 0x23, 0xFF, 4116);
                SetIcon(bar, 3, 0x23, 0xFF, 4119);
            } else {
                // display_line 1..4 picks a pair of items. down = 4097 + 2 * (slot - 1) and up =
                // down + 1, so slot 3 gives 4101 and 4102. Any other slot leaves both keys at item
                // 255, so they post nothing.
                const std::uint8_t slot = APP_PID_GetSettings()->display_line;
                const bool valid = slot >= 1 && slot <= 4;
                const std::uint32_t down = valid ? 4097u + 2u * (slot - 1u) : 255u;
                const std::uint32_t up = valid ? down + 1 : 255u;
                SetIcon(bar, 0, 0x25, 2, down);
                SetIcon(bar, 1, 0x26, 3, up);
                SetIcon(bar, 2, 0x27, 5, 4117);
                SetIcon(bar, 3, 0x23, 0xFF, 255);
            }
            break;
        default:
            break;
    }
}

// ---- Key handlers of the measurement screens --------------------------------------------------

std::uint32_t UI_SoftKey_HomeKeys(WidgetHeader* widget, const AppEvent* event) {
    auto* bar = reinterpret_cast<SoftKeyBarWidget*>(widget);
    // Events that are not soft-key events, or that name a key index of GUI_SOFTKEY_COUNT or more,
    // go to the bar's ordinary handler. Every soft-key event handled here is consumed.
    if (!IsSoftKeyEvent(event->code) || event->argument2 >= GUI_SOFTKEY_COUNT) {
        return UI_SoftKeyBar_Handler(widget, event);
    }
    PostHomeKey(bar, static_cast<std::uint8_t>(event->argument2), PhaseOf(event->code));
    return 1;
}

std::uint32_t UI_SoftKey_HomeMenuKeys(WidgetHeader* widget, const AppEvent* event) {
    auto* bar = reinterpret_cast<SoftKeyBarWidget*>(widget);
    // Unless byte variable 780 is exactly 1, this handler behaves as UI_SoftKey_HomeKeys.
    if (GUI_GetByteVariable(kVarHomePidKeys) != 1) {
        return UI_SoftKey_HomeKeys(widget, event);
    }
    if (!IsSoftKeyEvent(event->code) || event->argument2 >= GUI_SOFTKEY_COUNT) {
        return UI_SoftKeyBar_Handler(widget, event);
    }
    const auto key = static_cast<std::uint8_t>(event->argument2);
    std::uint32_t phase = PhaseOf(event->code);
    // Keys 0 and 1 post their items, and a long release is reported as a short one.
    if (key <= 1) {
        if (phase == UI_PHASE_LONG_RELEASE) {
            phase = UI_PHASE_SHORT_RELEASE;
        }
        PostHomeKey(bar, key, phase);
        return 1;
    }
    // Keys 2 and 3 only update their pressed look, and run the bar's action on a plain release. A
    // long release runs nothing.
    const std::uint8_t pressed = phase == UI_PHASE_PRESS || phase == UI_PHASE_REPEAT ? 1 : 0;
    bar->current_key = key;
    GUI_SetByteVariable(bar->cells[key].pressed_variable, pressed);
    GUI_RedrawObjects();
    if (event->code == EVT_SOFTKEY_RELEASE && bar->action != nullptr) {
        bar->action(bar);
    }
    return 1;
}

// ---- Tables of functions ----------------------------------------------------------------------

SoftKeyLabelFn UI_SoftKey_LabelFunction(SoftKeyLabels labels) {
    // Any other labels value gets the default labels.
    switch (labels) {
        case SoftKeyLabels::kWizard:
            return UI_SoftKey_LabelsWizard;
        case SoftKeyLabels::kFileTransfer:
            return UI_SoftKey_LabelsFileTransfer;
        case SoftKeyLabels::kPaged:
            return UI_SoftKey_LabelsPaged;
        case SoftKeyLabels::kMenu:
            return UI_SoftKey_LabelsMenu;
        case SoftKeyLabels::kMessages:
            return UI_SoftKey_LabelsMessages;
        case SoftKeyLabels::kHome:
            return UI_SoftKey_LabelsHome;
        case SoftKeyLabels::kConcCurve:
            return UI_SoftKey_LabelsConcCurve;
        default:
            return UI_SoftKeyBar_DefaultLabels;
    }
}

WidgetHandlerFn UI_SoftKey_KeyHandler(SoftKeyKeys keys) {
    // Any other keys value gets the bar's ordinary handler.
    switch (keys) {
        case SoftKeyKeys::kHome:
            return UI_SoftKey_HomeKeys;
        case SoftKeyKeys::kHomeMenu:
            return UI_SoftKey_HomeMenuKeys;
        default:
            return UI_SoftKeyBar_Handler;
    }
}
