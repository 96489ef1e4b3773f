/*
 * Builds menu items from descriptor rows, handles their key, value and state events, and posts
 * navigation events to the GUI queue. A descriptor is looked up first in the table of its screen
 * and then in ItemDescriptorTable. GUI_CreateItem takes a pooled widget, points it at the row's
 * page variables and appends it to its parent. ReleaseItem also marks a widget as an item:
 * UI_Item_CanFocus treats a widget as an item only when its release function is ReleaseItem. Items
 * and elements share GUI_DrawElement because their state pointers sit at the same offset.
 */
#include "gui_menu_item.h"

#include <cstddef>

#include "app_screen.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_option_list.h"

namespace {

// Touched soft keys in this id range never take the focus: the key handler skips the lookup for
// them.
constexpr std::uint32_t kSoftKeyFirst = 12508;
constexpr std::uint32_t kSoftKeyLast = 12511;
// Ids in this range are the ones UI_Item_InheritNavItem copies onto another screen.
constexpr std::uint32_t kNavInheritFirst = WID_HOME_KEY;
constexpr std::uint32_t kNavInheritLast = 12355;
// EVT_BACK puts the count or the screen in argument1 and the mode in argument2. Mode 3 counts
// levels; mode 4 names the screen to go back to.
constexpr std::uint32_t kBackOneLevel = 1;
constexpr std::uint32_t kBackTwoLevels = 2;
constexpr std::uint32_t kBackModeLevels = 3;
constexpr std::uint32_t kBackModeScreen = 4;

// Set only while UI_Item_InheritNavItems runs, so that the match callback, which receives no
// context, can reach the target screen. While it is null, the callback copies nothing.
NavInheritContext* g_inherit = nullptr;

struct ScreenItemTable {
    std::uint32_t screen;
    std::span<const ItemDescriptor> rows;
};
// A screen that is not listed here gets an empty span, so only the global table is searched for
// it.
constexpr ScreenItemTable kScreenTables[] = {
    {SCREEN_HOME_MENU, HomeItemTable},       {SCREEN_HOME, HomeItemTable},
    {SCREEN_TREND, HomeItemTable},           {SCREEN_TREND_VIEW, HomeItemTable},
    {SCREEN_CONC_CURVE, ConcCurveItemTable}, {SCREEN_KEYBOARD, KeyboardItemTable},
};

const ItemDescriptor* FindRow(std::span<const ItemDescriptor> rows, std::uint32_t id);

void Post(const AppEvent& event);
std::uint32_t ReleaseItem(WidgetHeader* widget);
void EmptyText(char16_t* text);
// The item's on_refresh, when it has one.
void RefreshItem(WidgetHeader* widget);

}  // namespace

const ItemDescriptor* UI_Item_FindDescriptor(std::uint32_t id) {
    return FindRow(ItemDescriptorTable, id);
}

std::span<const ItemDescriptor> UI_Item_ScreenTable(std::uint32_t screen) {
    for (const ScreenItemTable& table : kScreenTables) {
        if (table.screen == screen) {
            return table.rows;
        }
    }
    return {};
}

const ItemDescriptor* UI_Item_FindScreenDescriptor(std::uint32_t screen, std::uint32_t id) {
    const ItemDescriptor* row = FindRow(UI_Item_ScreenTable(screen), id);
    // The row of the screen's own table wins over a global row with the same id. The result is
    // null when neither table has the id.
    return row != nullptr ? row : UI_Item_FindDescriptor(id);
}

MenuItemWidget* GUI_CreateItem(WidgetHeader* parent, std::uintptr_t value,
                               const ItemDescriptor* descriptor, ItemFn on_activate,
                               WidgetHandlerFn handler, ItemFn on_refresh) {
    MenuItemWidget* item = GUI_TakeWidget<MenuItemWidget>(GUI_POOL_MENU_ITEMS);
    item->header.id = descriptor->id;
    item->header.enabled = 1;
    item->header.draw = GUI_DrawElement;
    // A null handler gives the standard item handler.
    item->header.handler = handler != nullptr ? handler : GUI_ItemHandler;
    item->header.release = ReleaseItem;
    item->value = value;
    item->on_refresh = on_refresh;
    item->text_id = descriptor->text_id;
    item->text = descriptor->text;
    item->state = descriptor->state;
    item->flag = descriptor->flag;
    item->descriptor = descriptor;
    item->on_activate = on_activate;
    // The item is not a choice until UI_Item_SetChoices or UI_Item_MakeChoice is called.
    item->choices = UI_ITEM_NOT_A_CHOICE;
    item->fill_choices = nullptr;
    // A reused descriptor row starts blank and shown, whatever an earlier item left in its
    // variables.
    EmptyText(item->text);
    if (item->state != nullptr) {
        *item->state = ITEM_STATE_SHOWN;
    }
    GUI_AppendChild(parent, &item->header);
    return item;
}

void UI_Item_SetChoices(MenuItemWidget* item, std::uint8_t count) {
    if (item != nullptr) {
        item->choices = count;
    }
}

void UI_Item_MakeChoice(MenuItemWidget* item, ChoiceFillFn fill) {
    if (item != nullptr) {
        item->fill_choices = fill;
        // Replaces any on_activate given at creation. Call it after GUI_CreateItem; an on_activate
        // set afterwards would stop the list from opening.
        item->on_activate = UI_OptionList_OpenFilled;
    }
}

std::uint8_t UI_Item_ChoiceCount(const MenuItemWidget* item) {
    // With a fill callback, the stored count is ignored. The count is computed on each call by
    // filling a scratch request; a fill that gives 1 entry returns 1.
    if (item->fill_choices == nullptr) {
        return item->choices;
    }
    DropDownRequest list{0, 0, 0, nullptr};
    item->fill_choices(const_cast<MenuItemWidget*>(item), &list);
    return list.count;
}

bool UI_Item_CanFocus(const WidgetHeader* widget) {
    // Null, and any widget that is not an item, counts as focusable.
    if (widget == nullptr || widget->release != ReleaseItem) {
        return true;
    }
    const std::uint8_t choices =
        UI_Item_ChoiceCount(reinterpret_cast<const MenuItemWidget*>(widget));
    // A choice with 0 or 1 entries is skipped by the focus; 2 or more, or no choice at all, can
    // take it.
    return choices == UI_ITEM_NOT_A_CHOICE || choices >= 2;
}

std::uint32_t GUI_ItemHandler(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    switch (event->code) {
        case EVT_KEY: {
            // Key events reach every item; each item answers only its own id.
            if (event->argument1 != item->descriptor->id) {
                break;
            }
            // The key look follows every phase. Activation happens only on a short release.
            UI_Item_ShowKeyPhase(item->descriptor, event->argument2, item->state);
            if (event->argument2 != UI_PHASE_SHORT_RELEASE || item->on_activate == nullptr) {
                break;
            }
            // Read before the call, because afterwards the item is found again only by its id.
            ScreenWidget* screen = UI_Widget_ScreenOf(widget);
            const std::uint32_t id = item->descriptor->id;
            const auto highlight = static_cast<std::uint16_t>(item->descriptor->highlight);
            item->on_activate(item);
            // on_activate may have closed the screen and released the item with it. A touched
            // item takes the focus, unless it is no stop of it (a choice that offers nothing to
            // choose; a page key, which the focus key's round never passes either: left with the
            // focus on the last page's greyed key, key 4 would press nothing) or its own press
            // disabled it: then the focus stays where the press left it.
            const WidgetHeader* still =
                screen != nullptr && (id < kSoftKeyFirst || id > kSoftKeyLast)
                    ? UI_Widget_FindById(&screen->header, id)
                    : nullptr;
            const bool page_key = id == WID_PAGE_UP || id == WID_PAGE_DOWN;
            if (still != nullptr && still->enabled != 0 && !page_key && UI_Item_CanFocus(still)) {
                UI_Screen_SetFocus(screen, id, highlight);
            } else if (still != nullptr && screen->focused_element != highlight) {
                // The key look highlighted the item; the highlight goes back to the focus, which
                // is what the front keys act on.
                const std::uint16_t focused = screen->focused_element;
                // A focused element above 0xFF, or one the highlight refuses, clears the highlight
                // with -1. For example, a focus element of 300 leaves nothing highlighted.
                if (focused > 0xFF || !GUI_HighlightElement(static_cast<std::int16_t>(focused))) {
                    GUI_HighlightElement(-1);
                }
            }
            break;
        }
        case EVT_SET_VALUE:
            if (item->text != nullptr) {
                // Argument2 carries the text id. It is also stored in the item's text-id slot,
                // when it has one, so the slot names the text shown. Items without text ignore the
                // event.
                const auto text_id = static_cast<std::uint16_t>(event->argument2);
                if (item->text_id != nullptr) {
                    *item->text_id = text_id;
                }
                GUI_SetText(item->text, ITEM_TEXT_UNITS, text_id);
                if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
                    screen->header.draw(&screen->header);
                }
            }
            break;
        default:
            // The result is 1 whatever the event, including codes that no branch handles.
            GUI_HandleStateWidgetEvent(widget, item->state, RefreshItem, event);
            break;
    }
    return 1;
}

// Returns false for any code it does not handle, so callers can go on with their own handling.
bool GUI_HandleStateWidgetEvent(WidgetHeader* widget, std::uint8_t* state,
                                void (*refresh)(WidgetHeader* widget), const AppEvent* event) {
    switch (event->code) {
        case EVT_ENABLE:
            widget->enabled = 1;
            // Refreshing before the draw lets a re-enabled widget show current text.
            refresh(widget);
            widget->draw(widget);
            return true;
        case EVT_DISABLE:
            widget->enabled = 0;
            widget->draw(widget);
            return true;
        case EVT_REFRESH:
            refresh(widget);
            return true;
        case EVT_DESTROY:
            UiRedrawRequest = 1;
            // The state byte goes to hidden before the widget is released, so its page element
            // disappears on the requested redraw.
            if (state != nullptr) {
                *state = ITEM_STATE_HIDDEN;
            }
            GUI_UnlinkAndRelease(widget);
            return true;
        default:
            return false;
    }
}

// Items and elements keep their state-byte pointer at the same place.
static_assert(offsetof(MenuItemWidget, state) == offsetof(ElementWidget, state));

std::uint32_t GUI_DrawElement(WidgetHeader* widget) {
    // Read through ElementWidget for items too; the static_assert above keeps the offsets equal.
    std::uint8_t* state = reinterpret_cast<ElementWidget*>(widget)->state;
    if (state != nullptr) {
        *state = widget->enabled != 0 ? ITEM_STATE_SHOWN : ITEM_STATE_HIDDEN;
    }
    UiRedrawRequest = 1;
    return 1;
}

std::uint32_t UI_Item_ShowKeyPhase(const ItemDescriptor* descriptor, std::uint32_t phase,
                                   std::uint8_t* state) {
    const auto highlight = static_cast<std::int16_t>(descriptor->highlight);
    // Buttons highlight on press and short release and clear the highlight on long release; other
    // phases do nothing. Fields highlight on every phase and look pressed during press and repeat.
    // Other kinds change nothing and return 0.
    switch (descriptor->kind) {
        case ITEM_KIND_BUTTON:
            if (phase == UI_PHASE_PRESS || phase == UI_PHASE_SHORT_RELEASE) {
                GUI_HighlightElement(highlight);
            } else if (phase == UI_PHASE_LONG_RELEASE) {
                GUI_HighlightElement(static_cast<std::int16_t>(GUI_ELEMENT_NONE));
            }
            return 1;
        case ITEM_KIND_FIELD:
            GUI_HighlightElement(highlight);
            if (state != nullptr) {
                *state = phase == UI_PHASE_PRESS || phase == UI_PHASE_REPEAT ? ITEM_STATE_PRESSED
                                                                             : ITEM_STATE_SHOWN;
            }
            GUI_RedrawObjects();
            return 1;
        default:
            return 0;
    }
}

void UI_Screen_SetFocus(ScreenWidget* screen, std::uint32_t item, std::uint16_t element) {
    // The event is queued before the fields change. It carries the screen id and the new element.
    Post({EVT_FOCUS_CHANGED, 0, screen->header.id, element});
    screen->focused_item = item;
    screen->focused_element = element;
}

ScreenWidget* UI_Widget_ScreenOf(WidgetHeader* widget) {
    WidgetHeader* screen = widget;
    // Depth counts the levels below the screen, so depth steps up the parent chain reach it. A
    // depth of 0 checks the widget itself.
    for (std::uint8_t depth = widget->depth; depth > 0 && screen != nullptr; --depth) {
        screen = screen->parent;
    }
    return GUI_AsScreen(screen);
}

void UI_Widget_ResetTemplates() {
    // Every template variable starts hidden and empty. Only item rows have a text-id slot to
    // unset.
    for (const ItemDescriptor& row : ItemDescriptorTable) {
        if (row.state != nullptr) {
            *row.state = ITEM_STATE_HIDDEN;
        }
        EmptyText(row.text);
        if (row.text_id != nullptr) {
            *row.text_id = ITEM_TEXT_ID_UNSET;
        }
    }
    for (const ElementTemplate& row : ElementTemplateTable) {
        if (row.state != nullptr) {
            *row.state = ITEM_STATE_HIDDEN;
        }
        EmptyText(row.text);
    }
    // The message box layout's capture key has no state byte of its own: a calibration page that
    // showed it would otherwise leave it over the next page built on that layout.
    UiVar_cal_proc_capture_key = 0;
}

std::uint32_t UI_Item_OnBack(MenuItemWidget*) {
    Post({EVT_BACK, kBackOneLevel, kBackModeLevels, 0});
    return 1;
}

std::uint32_t UI_Item_OnBackTwo(MenuItemWidget*) {
    Post({EVT_BACK, kBackTwoLevels, kBackModeLevels, 0});
    return 1;
}

std::uint32_t UI_Item_OnGoHomeMenu(MenuItemWidget*) {
    Post({EVT_BACK, SCREEN_HOME_MENU, kBackModeScreen, 0});
    return 1;
}

std::uint32_t UI_Item_OnCancel(MenuItemWidget*) {
    // While UiNotifyHold is nonzero, cancel posts nothing and the screen stays.
    if (UiNotifyHold == 0) {
        Post({EVT_BACK, kBackOneLevel, kBackModeLevels, 0});
    }
    return 1;
}

std::uint32_t GUI_PostBack(MenuItemWidget*) {
    std::uint32_t levels = kBackOneLevel;
    // If any screen from the top screen up its parent chain is SCREEN_CAP_CHANGE_QUESTION, back
    // goes two levels instead of one.
    for (WidgetHeader* s = UiTopScreen != nullptr ? &UiTopScreen->header : nullptr; s != nullptr;
         s = s->parent) {
        if (s->id == SCREEN_CAP_CHANGE_QUESTION) {
            levels = kBackTwoLevels;
            break;
        }
    }
    Post({EVT_BACK, levels, kBackModeLevels, 0});
    return 1;
}

std::uint32_t UI_Item_PostValueEvent(MenuItemWidget* item) {
    // The item's value holds the address of the event record to post. A null value does nothing.
    auto* record = reinterpret_cast<AppEvent*>(item->value);
    if (record == nullptr) {
        return 1;
    }
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    if (screen != nullptr && screen->header.parent != nullptr) {
        // The parent screen's result callback is dropped before the event is posted.
        GUI_AsScreen(screen->header.parent)->result = nullptr;
    }
    if (record->argument2 == kBackModeLevels) {
        // Changes the held record in place: a held back of 1 level becomes 2, which also takes
        // away the screen this item sits on.
        ++record->argument1;
    }
    Post(*record);
    return 1;
}

std::uint32_t UI_Event_PostPageUp(MenuItemWidget*) {
    Post({EVT_PAGE_UP, 0, 0, 0});
    return 1;
}

std::uint32_t UI_Event_PostPageDown(MenuItemWidget*) {
    Post({EVT_PAGE_DOWN, 0, 0, 0});
    return 1;
}

std::uint32_t UI_Item_InheritNavItem(WidgetHeader* widget, std::uint32_t) {
    if (g_inherit == nullptr || widget->id < kNavInheritFirst || widget->id > kNavInheritLast) {
        // Both outcomes return 2. Ids outside the range, or a call with no context, copy nothing.
        return 2;
    }
    MenuItemWidget* copy = GUI_TakeWidget<MenuItemWidget>(GUI_POOL_MENU_ITEMS);
    *copy = *reinterpret_cast<MenuItemWidget*>(widget);
    copy->header.child = nullptr;
    copy->header.next = nullptr;
    GUI_AppendChild(&g_inherit->screen->header, &copy->header);
    ++g_inherit->count;
    return 2;
}

std::uint32_t UI_Item_InheritNavItems(ScreenWidget* from, ScreenWidget* screen) {
    // The context lives on this stack frame. g_inherit is cleared before returning, so the pointer
    // never outlives the call.
    NavInheritContext context{screen, 0};
    g_inherit = &context;
    GUI_FindWidget(&from->header, 0, UI_Item_InheritNavItem);
    g_inherit = nullptr;
    return context.count;
}

std::uint32_t UI_Screen_ReturnToItemHandler(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_RETURNED) {
        return GUI_ScreenHandler(screen, event);
    }
    // After the keyboard: b carries the text id the keyboard left (0 when it gave none).
    WidgetHeader* item = GUI_FindWidget(screen, event->argument3, GUI_MatchId);
    if (item != nullptr && item != screen && item->handler != nullptr) {
        const AppEvent set{EVT_SET_VALUE, event->argument3, event->argument2, 0};
        item->handler(item, &set);
        return 1;
    }
    // Back from a popup over this popup: nothing to take, the screen draws itself again.
    return GUI_ScreenHandler(screen, event);
}

namespace {

void Post(const AppEvent& event) {
    // The result of the put is not checked.
    APP_QUEUE_TryPut(&GuiEventQueue, event);
}

std::uint32_t ReleaseItem(WidgetHeader* widget) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // Releasing empties the item's variables, so its page element shows nothing after the widget
    // is gone.
    EmptyText(item->text);
    if (item->text_id != nullptr) {
        *item->text_id = ITEM_TEXT_ID_UNSET;
    }
    if (item->state != nullptr) {
        *item->state = ITEM_STATE_HIDDEN;
    }
    GUI_PoolRelease(widget);
    return 1;
}

void RefreshItem(WidgetHeader* widget) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    if (item->on_refresh != nullptr) {
        item->on_refresh(item);
    }
}

void EmptyText(char16_t* text) {
    if (text != nullptr) {
        text[0] = 0;
    }
}

const ItemDescriptor* FindRow(std::span<const ItemDescriptor> rows, std::uint32_t id) {
    // A linear search: the first row with the id wins.
    for (const ItemDescriptor& row : rows) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace
