#include "gui_screen.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "gui_cover.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_toolkit.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_main.h"

ShadeRect UiShadeRect{GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};
FrameSnapshot UiSnapshot{};

namespace {

constexpr std::uint8_t kShadeTable[16] = {4, 5, 6, 4, 4, 5, 6, 7, 8, 9, 10, 10, 8, 9, 10, 10};

// The navigation items and the back key: touching them does not count as a touch of the screen.
constexpr std::uint32_t kNavigationFirst = WID_HOME_KEY;
constexpr std::uint32_t kNavigationLast = WID_PAGE_DOWN;
constexpr std::uint32_t kKeyboardBackItem = 12300;
constexpr std::uint16_t kKeyboardBackElement = 4;
constexpr std::uint32_t kListRowFirst = 12289;
// Soft-key actions that move or press the focused item, and those of the popups that take the
// bar over (the drop-down list, the note).
constexpr std::uint8_t kFocusActions[] = {0x02, 0x04, 0x11, 0x12, 0x13, 0x21};
constexpr std::uint8_t kPopupRowActions[] = {0x0C, 0x0D, 0x0F, 0x10, 0x2C};

ScreenWidget* g_default_screen = nullptr;  // the screen GUI_SelectDefaultItem searches

struct Rect {
    int x1, y1, x2, y2;
};
Rect Unpack(std::uint32_t top_left, std::uint32_t bottom_right);
bool IsDirectedEvent(std::uint32_t code);
void Deliver(ScreenWidget* screen, const AppEvent* event);
void TakeSnapshot(ScreenWidget* keyboard);
void ShadeSpan(int y, int x1, int x2);
void Post(const AppEvent& event);
std::uint32_t IsFocusable(WidgetHeader* widget, std::uint32_t key);
std::uint32_t HighlightsElement(WidgetHeader* widget, std::uint32_t element);

}  // namespace

ScreenWidget* GUI_CreateScreen(std::uint32_t id, std::uint32_t layout, WidgetHandlerFn handler,
                               ScreenWidget* opener, std::uint32_t value, ScreenInitFn init,
                               ScreenResultFn result) {
    ScreenWidget* screen = GUI_TakeWidget<ScreenWidget>(GUI_POOL_SCREENS);
    screen->header.id = id;
    screen->header.enabled = 1;
    screen->header.depth = 0;
    screen->header.draw = GUI_DrawScreen;
    screen->header.handler = handler != nullptr ? handler : GUI_ScreenHandler;
    screen->header.release = GUI_ReleaseScreen;
    screen->header.parent = opener != nullptr ? &opener->header : nullptr;
    screen->value = value;
    UI_Handle_HoldScreenValue(value);
    screen->focused_element = GUI_ELEMENT_NONE;
    screen->layout = layout;
    screen->full_screen = 1;
    screen->result = result;
    if (init != nullptr) {
        init(screen);
    }
    UI_SoftKeyBar_Create(screen);
    UiSoftKeyCycleIndex = 0;
    return screen;
}

std::uint32_t GUI_ScreenHandler(WidgetHeader* widget, const AppEvent* event) {
    ScreenWidget* screen = GUI_AsScreen(widget);
    ScreenWidget* opener = GUI_AsScreen(widget->parent);
    switch (event->code) {
        case EVT_KEY:
            if (event->argument1 != WID_BACK_KEY &&
                (event->argument1 < kNavigationFirst || event->argument1 > kNavigationLast)) {
                screen->touched = 1;
            }
            GUI_Broadcast(widget, event);
            break;
        case EVT_TICK:
            GUI_Broadcast(widget, event);
            break;
        case EVT_OPEN_SCREEN:
        case EVT_RETURNED:
        case EVT_CLOSE_OVERLAY:
            if (event->argument1 == SCREEN_KEYBOARD && UiSnapshot.count == 0 && opener != nullptr &&
                opener->full_screen == 0) {
                TakeSnapshot(screen);
            }
            GUI_DrawScreenItself(widget);
            break;
        case EVT_BACK: {
            const AppEvent uncover{EVT_UNCOVER, 0, 0, 0};
            if (opener != nullptr && opener->redraw_opener != 0) {
                GUI_Broadcast(&opener->header, &uncover);
                GUI_Cover_DrawUnder(screen, opener);
                // The screen's own widgets put right what the closed one wrote before it draws
                // on the returned event; until then the opener's page is not redrawn with them.
                GUI_CoverPage();
                GUI_Broadcast(widget, &uncover);
                Post({EVT_RETURNED, 0, 0, event->argument3});
            } else {
                GUI_Broadcast(widget, &uncover);
                GUI_DrawScreenItself(widget);
            }
            break;
        }
        case EVT_DESTROY:
            GUI_ReleaseTree(widget);
            break;
        case EVT_REFRESH:
            GUI_Broadcast(widget, event);
            GUI_DrawScreenItself(widget);
            break;
        case EVT_RETURN_RESULT:
            if (opener != nullptr && opener->redraw_opener != 0) {
                const AppEvent uncover{EVT_UNCOVER, 0, 0, 0};
                GUI_Broadcast(&opener->header, &uncover);
                // As on a return by back: the opener shows its own kept variables, not those
                // this screen has written over them since.
                GUI_Cover_DrawUnder(screen, opener);
            }
            Post({EVT_SET_VALUE, event->argument1, event->argument2, event->argument3});
            break;
        default:
            if (IsDirectedEvent(event->code)) {
                Deliver(screen, event);
            }
            break;
    }
    return 1;
}

std::uint32_t GUI_DrawScreen(WidgetHeader* widget) {
    ScreenWidget* screen = GUI_AsScreen(widget);
    UI_SoftKeyBar_RunLabels(UI_SoftKeyBar_Of(screen));
    if (UiSnapshot.count != 0) {
        const std::uint32_t recorded =
            UiSnapshot.count <= GUI_SNAPSHOT_SCREENS ? UiSnapshot.count : GUI_SNAPSHOT_SCREENS;
        for (std::uint32_t k = 0; k < recorded; ++k) {
            if (UiSnapshot.ids[k] != widget->id) {
                continue;
            }
            if (k == 0) {
                // The popup the keyboard covered: the frame under it comes back as it was.
                if (screen->focused_element == GUI_ELEMENT_NONE) {
                    GUI_SelectDefaultItem(screen);
                }
                UI_Screen_RestoreSnapshot(screen);
                GUI_LoadPage(static_cast<std::uint16_t>(screen->layout), screen->focused_element);
                GUI_FocusFollowsHighlight(screen);
            } else {
                --UiSnapshot.count;  // the snapshot shows this screen
            }
            return 1;
        }
    }
    const std::uint32_t id = widget->id;
    const bool keeps_focus = id == SCREEN_HOME || id == SCREEN_HOME_MENU || id == SCREEN_TREND ||
                             id == SCREEN_TREND_VIEW;
    if (id == SCREEN_SENSOR_IDENT ||
        (!keeps_focus && screen->focused_element == GUI_ELEMENT_NONE)) {
        GUI_SelectDefaultItem(screen);
    }
    GUI_ShadeAroundRect(screen->window);
    UiShadeRect = {screen->window[0], screen->window[1]};
    GUI_LoadPage(static_cast<std::uint16_t>(screen->layout), screen->focused_element);
    GUI_FocusFollowsHighlight(screen);
    return 1;
}

void GUI_FocusFollowsHighlight(ScreenWidget* screen) {
    const PageInterpreter& page = UiPageState;
    if (page.highlight_enabled == 0 || page.highlighted < 0) {
        return;
    }
    if (page.highlighted == screen->focused_element) {
        if (screen->focused_item != 0) {
            return;
        }
        // A screen that chose its first focus by the element alone (a popup opening on its
        // Cancel): the item drawn there takes the focus, so the enter key presses what is shown.
    } else {
        // The screen's own choice of a first focus, where the page draws it.
        const std::uint32_t kept_item = screen->focused_item;
        const std::uint16_t kept_element = screen->focused_element;
        GUI_SelectDefaultItem(screen);
        if (screen->focused_element != kept_element &&
            GUI_HighlightElement(static_cast<std::int16_t>(screen->focused_element))) {
            return;
        }
        screen->focused_item = kept_item;
        screen->focused_element = kept_element;
    }
    // Else the item of what the page highlighted in its place.
    const auto element = static_cast<std::uint32_t>(page.highlighted);
    const std::uint32_t item = GUI_ItemDrawnAt(screen, element);
    if (item == 0) {
        GUI_HighlightElement(-1);  // nothing the keys could press is shown as focused
        return;
    }
    screen->focused_item = item;
    screen->focused_element = static_cast<std::uint16_t>(element);
}

std::uint32_t GUI_ItemDrawnAt(ScreenWidget* screen, std::uint32_t element) {
    g_default_screen = screen;
    if (WidgetHeader* found = GUI_FindWidget(&screen->header, element, HighlightsElement)) {
        return found->id;
    }
    // An item the page draws without a widget of its own (a list's row, a selector's key): the
    // screen's table first, then the general one.
    const auto first_at = [element](std::span<const ItemDescriptor> table) {
        const auto row = std::find_if(table.begin(), table.end(),
                                      [element](const auto& r) { return r.highlight == element; });
        return row != table.end() ? row->id : 0U;
    };
    const std::uint32_t item = first_at(UI_Item_ScreenTable(screen->header.id));
    return item != 0 ? item : first_at(ItemDescriptorTable);
}

void GUI_FocusSettle(ScreenWidget* screen) {
    const PageInterpreter& page = UiPageState;
    if (screen == nullptr || page.covered != 0 || page.loading != 0 || UiSnapshot.count != 0) {
        return;
    }
    bool acts_on_focus = false;
    for (const SoftKeyCell& cell : SoftKeyCells) {
        if (std::find(std::begin(kPopupRowActions), std::end(kPopupRowActions), cell.action) !=
            std::end(kPopupRowActions)) {
            return;  // an open drop-down or note: the highlight is its own
        }
        acts_on_focus =
            acts_on_focus || std::find(std::begin(kFocusActions), std::end(kFocusActions),
                                       cell.action) != std::end(kFocusActions);
    }
    const bool drawn = page.highlight_enabled != 0 && page.highlighted >= 0;
    if (!acts_on_focus) {
        // Every key presses an item of its own: no look says another one is what a key acts on.
        if (drawn) {
            GUI_HighlightElement(-1);
        }
        screen->focused_item = 0;
        return;
    }
    if (drawn && page.highlighted != screen->focused_element) {
        // The page (a page turned, a touch, a value redrawn) highlighted another element: the
        // focus goes to the item drawn there; where no item stands for it (a counter's digit),
        // the keys act on nothing until the focus key gives them a stop (the element is kept, so
        // a redraw of the screen draws it there again).
        const auto element = static_cast<std::uint32_t>(page.highlighted);
        const std::uint32_t item = GUI_ItemDrawnAt(screen, element);
        screen->focused_item = item;
        screen->focused_element = static_cast<std::uint16_t>(element);
    } else if (!drawn && screen->focused_item != 0) {
        // A focus the page does not show: drawn where the page can, else the keys act on nothing.
        const std::uint16_t element = screen->focused_element;
        if (page.highlight_enabled == 0 || element > 0xFF ||
            !GUI_HighlightElement(static_cast<std::int16_t>(element))) {
            screen->focused_item = 0;
            screen->focused_element = GUI_ELEMENT_NONE;
        }
    }
}

std::uint32_t GUI_DrawScreenItself(WidgetHeader* screen) {
    return screen->draw != nullptr ? screen->draw(screen) : GUI_DrawScreen(screen);
}

std::uint32_t GUI_ReleaseScreen(WidgetHeader* screen) {
    GUI_Cover_Forget(GUI_AsScreen(screen));
    UI_Handle_ReleaseScreenValue(GUI_AsScreen(screen)->value);
    GUI_PoolRelease(screen);
    return 1;
}

void GUI_SelectDefaultItem(ScreenWidget* screen) {
    if (screen->header.id == SCREEN_KEYBOARD) {
        screen->focused_item = kKeyboardBackItem;
        screen->focused_element = kKeyboardBackElement;
        return;
    }
    g_default_screen = screen;
    WidgetHeader* found = GUI_FindWidget(&screen->header, 0, IsFocusable);
    const ItemDescriptor* focus = nullptr;
    if (found == nullptr) {
        if (screen->full_screen == 0) {
            return;
        }
        focus = UI_Item_FindDescriptor(kNavigationFirst);
    } else if (found->id == WID_PAGED_LIST) {
        const bool empty_messages =
            screen->header.id == SCREEN_MESSAGES && UI_PagedList_Total(found) == 0;
        focus = UI_Item_FindDescriptor(empty_messages ? kNavigationFirst : kListRowFirst);
    } else {
        focus = UI_Item_FindDescriptor(found->id);
    }
    if (focus != nullptr) {
        screen->focused_item = focus->id;
        screen->focused_element = static_cast<std::uint16_t>(focus->highlight);
    }
}

std::uint32_t UI_Screen_RestoreSnapshot(ScreenWidget* screen) {
    const Rect r = Unpack(screen->window[0], screen->window[1]);
    if (r.x2 <= GUI_WIDTH + 1 && r.y2 <= GUI_HEIGHT) {
        std::uint8_t* frame = GUI_GetFrameBuffer();
        const std::uint8_t* saved = UiSnapshot.frame;
        const int left_bytes = r.x1 / 2 + 1 < GUI_STRIDE ? r.x1 / 2 + 1 : GUI_STRIDE;
        const int right_start = r.x2 / 2 < GUI_STRIDE ? r.x2 / 2 : GUI_STRIDE;
        for (int y = 0; y < GUI_HEIGHT; ++y) {
            std::uint8_t* row = frame + y * GUI_STRIDE;
            const std::uint8_t* from = saved + y * GUI_STRIDE;
            if (y <= r.y1 || y >= r.y2) {
                std::memcpy(row, from, GUI_STRIDE);
            } else {
                std::memcpy(row, from, static_cast<std::size_t>(left_bytes));
                std::memcpy(row + right_start, from + right_start,
                            static_cast<std::size_t>(GUI_STRIDE - right_start));
            }
        }
        GUI_MarkDirtyRect(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1);
    }
    UiSnapshot.count = 0;
    return 1;
}

std::uint32_t GUI_ShadeAroundRect(const std::uint32_t window[2]) {
    const Rect inner = Unpack(window[0], window[1]);
    const Rect outer = Unpack(UiShadeRect.top_left, UiShadeRect.bottom_right);
    if (inner.x1 < outer.x1 || inner.y1 < outer.y1 || inner.x2 > outer.x2 || inner.y2 > outer.y2) {
        return 1;
    }
    for (int y = outer.y1; y <= outer.y2; ++y) {
        if (y <= inner.y1 || y >= inner.y2) {
            ShadeSpan(y, outer.x1, outer.x2);
        } else {
            ShadeSpan(y, outer.x1, inner.x1);
            ShadeSpan(y, inner.x2, outer.x2);
        }
    }
    GUI_MarkDirtyRect(static_cast<std::int16_t>(outer.x1), static_cast<std::int16_t>(outer.y1),
                      static_cast<std::int16_t>(outer.x2), static_cast<std::int16_t>(outer.y2));
    return 1;
}

namespace {

Rect Unpack(std::uint32_t top_left, std::uint32_t bottom_right) {
    return {static_cast<int>(top_left & 0xFFFF), static_cast<int>(top_left >> 16),
            static_cast<int>(bottom_right & 0xFFFF), static_cast<int>(bottom_right >> 16)};
}

// Events that name their widget in a (0: every widget).
bool IsDirectedEvent(std::uint32_t code) {
    return code == EVT_SET_VALUE || code == EVT_DISABLE ||
           (code >= 0x100000E && code <= 0x1000019) || code == 0x100001B ||
           (code >= 0x100001E && code <= 0x1000025) || code == EVT_CHECKLIST_TOGGLE ||
           code == EVT_TREND_SAMPLE || (code >= EVT_SOFTKEY_RELEASE && code <= EVT_SOFTKEY_REPEAT);
}

void Deliver(ScreenWidget* screen, const AppEvent* event) {
    if (event->argument1 == 0) {
        GUI_Broadcast(&screen->header, event);
        return;
    }
    WidgetHeader* target = GUI_FindWidget(&screen->header, event->argument1, GUI_MatchId);
    if (target != nullptr && target->enabled != 0 && target->handler != nullptr) {
        target->handler(target, event);
    }
}

// Records the screens under the keyboard, from its opener down to the first full screen.
void TakeSnapshot(ScreenWidget* keyboard) {
    std::uint32_t count = 0;
    for (WidgetHeader* s = keyboard->header.parent; s != nullptr && count < GUI_SNAPSHOT_SCREENS;
         s = s->parent) {
        UiSnapshot.ids[count++] = s->id;
        if (GUI_AsScreen(s)->full_screen != 0) {
            break;
        }
    }
    UiSnapshot.count = count;
    std::memcpy(UiSnapshot.frame, GUI_GetFrameBuffer(), GUI_FRAME_BYTES);
}

void ShadeSpan(int y, int x1, int x2) {
    if (y < 0 || y >= GUI_HEIGHT) {
        return;
    }
    std::uint8_t* row = GUI_GetFrameBuffer() + y * GUI_STRIDE;
    for (int x = x1 < 0 ? 0 : x1; x <= x2 && x < GUI_WIDTH; ++x) {
        std::uint8_t& byte = row[x / 2];
        if ((x & 1) == 0) {
            byte = static_cast<std::uint8_t>(kShadeTable[byte >> 4] << 4 | (byte & 0x0F));
        } else {
            byte = static_cast<std::uint8_t>((byte & 0xF0) | kShadeTable[byte & 0x0F]);
        }
    }
}

void Post(const AppEvent& event) {
    APP_QUEUE_TryPut(&GuiEventQueue, event);
}

// A general item other than the navigation items that is shown, the back key without a state
// byte on a full screen, or the paged list.
std::uint32_t IsFocusable(WidgetHeader* widget, std::uint32_t) {
    if (widget->id == WID_PAGED_LIST) {
        return 1;
    }
    if (widget->id >= kNavigationFirst && widget->id <= kNavigationLast) {
        return 0;
    }
    const ItemDescriptor* row = UI_Item_FindDescriptor(widget->id);
    if (row == nullptr || widget == &g_default_screen->header || !UI_Item_CanFocus(widget)) {
        return 0;
    }
    const auto* item = reinterpret_cast<const MenuItemWidget*>(widget);
    if (item->state != nullptr) {
        return *item->state == ITEM_STATE_SHOWN ? 1 : 0;
    }
    return widget->id == WID_BACK_KEY && g_default_screen->full_screen != 0 ? 1 : 0;
}

// An enabled item of the screen (not hidden) whose highlight is element.
std::uint32_t HighlightsElement(WidgetHeader* widget, std::uint32_t element) {
    if (widget == &g_default_screen->header || widget->enabled == 0) {
        return 0;
    }
    const ItemDescriptor* row =
        UI_Item_FindScreenDescriptor(g_default_screen->header.id, widget->id);
    if (row == nullptr || row->highlight != element || !UI_Item_CanFocus(widget)) {
        return 0;
    }
    const auto* item = reinterpret_cast<const MenuItemWidget*>(widget);
    return item->state == nullptr || *item->state != ITEM_STATE_HIDDEN ? 1 : 0;
}

}  // namespace
