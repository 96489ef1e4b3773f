// Menu items: the touchable things of a screen (buttons, value fields, list rows, page and back
// keys, popup buttons, soft keys). Every item is described once by a constant ItemDescriptor that
// binds it to its page variables and names the page elements that show it; a screen builder
// creates a MenuItemWidget from a descriptor, and GUI_ItemHandler gives every item the same key
// look, activation on a short release, focus, value changes and destruction. The standard item
// callbacks (back, home, page up and down, repost an event) live here as well.
//
// Page elements: the normal element is the id of the item's touch area on its layout page, the
// highlight element the selection id of what the page highlights for it (GUI_ELEMENT_NONE: none).
//
// Threads: application task, display lock held (inside the UI step or its start-up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gui_screen.h"
#include "gui_widget.h"

enum ItemKind : std::uint32_t {
    ITEM_KIND_BUTTON = 0,  // highlight only
    ITEM_KIND_FIELD = 1,   // highlight and a pressed state byte
};

// Values of an item's or element's state byte.
inline constexpr std::uint8_t ITEM_STATE_SHOWN = 0;
inline constexpr std::uint8_t ITEM_STATE_PRESSED = 1;
inline constexpr std::uint8_t ITEM_STATE_HIDDEN = 255;
inline constexpr std::uint16_t ITEM_TEXT_ID_UNSET = 0xFFFF;
// Code units of an item's or element's text buffer, terminator included.
inline constexpr std::size_t ITEM_TEXT_UNITS = 201;

struct ItemDescriptor {
    std::uint32_t id;  // item id, also the key code the touch mapping reports
    std::uint32_t element;
    std::uint32_t kind;  // ItemKind
    std::uint32_t highlight;
    std::uint16_t* text_id;  // none: the item shows no text id
    char16_t* text;          // ITEM_TEXT_UNITS units, or none
    std::uint8_t* state;     // 0 shown, 1 pressed, 255 hidden; or none
    std::uint8_t* flag;
};

// The descriptor tables, searched linearly by item id: the general items of every screen, and
// the tables of the screens with items of their own (the measurement, menu and trend screens; the
// concentration curve; the keyboard). The application's touch key maps hold the same rows (area =
// normal element).
inline constexpr std::size_t GUI_GENERAL_ITEMS = 86;
inline constexpr std::size_t GUI_HOME_ITEMS = 46;
inline constexpr std::size_t GUI_CONC_CURVE_ITEMS = 38;
inline constexpr std::size_t GUI_KEYBOARD_ITEMS = 16;
extern const ItemDescriptor ItemDescriptorTable[GUI_GENERAL_ITEMS];
extern const ItemDescriptor HomeItemTable[GUI_HOME_ITEMS];
extern const ItemDescriptor ConcCurveItemTable[GUI_CONC_CURVE_ITEMS];
extern const ItemDescriptor KeyboardItemTable[GUI_KEYBOARD_ITEMS];
// The general item of id, none when it has no row.
const ItemDescriptor* UI_Item_FindDescriptor(std::uint32_t id);
// The own table of screen (SCREEN_HOME_MENU, SCREEN_HOME, SCREEN_TREND and SCREEN_TREND_VIEW:
// HomeItemTable; SCREEN_CONC_CURVE; SCREEN_KEYBOARD); empty for every other screen.
std::span<const ItemDescriptor> UI_Item_ScreenTable(std::uint32_t screen);
// The row of id on screen: its own table first, then the general table; none when neither has it.
const ItemDescriptor* UI_Item_FindScreenDescriptor(std::uint32_t screen, std::uint32_t id);

struct MenuItemWidget;
struct DropDownRequest;
using ItemFn = std::uint32_t (*)(MenuItemWidget* item);
// Fills list (selected, count, text ids) with the entries a choice field's list offers now. The
// text ids stay the screen's own (list only points at them); the fill changes nothing else.
using ChoiceFillFn = void (*)(MenuItemWidget* item, DropDownRequest* list);

struct MenuItemWidget {
    WidgetHeader header;  // id = the descriptor's item id
    // An index, a parameter code, or the address of an AppEvent record (pointer-wide here).
    std::uintptr_t value;
    ItemFn on_refresh;  // EVT_ENABLE and EVT_REFRESH; none: nothing
    std::uint16_t* text_id;
    char16_t* text;
    std::uint8_t* state;  // a screen may bind another state byte after creation
    std::uint8_t* flag;
    const ItemDescriptor* descriptor;
    ItemFn on_activate;  // short release; none: nothing
    // A choice field's count of entries its list offers (UI_Item_SetChoices); UI_ITEM_NOT_A_CHOICE
    // for every other item. Unused when fill_choices is set.
    std::uint8_t choices;
    // A choice field made by UI_Item_MakeChoice: the fill of its list, from which both its
    // activation and its count come. None for every other item.
    ChoiceFillFn fill_choices;
};

inline constexpr std::uint8_t UI_ITEM_NOT_A_CHOICE = 0xFF;

// Takes an item from the menu-item pool, fills it from the descriptor (handler none:
// GUI_ItemHandler), empties its text buffer, sets its state byte to 0 and appends it as parent's
// last child. The pool's limit stops the program (gui_widget.h).
MenuItemWidget* GUI_CreateItem(WidgetHeader* parent, std::uintptr_t value,
                               const ItemDescriptor* descriptor, ItemFn on_activate,
                               WidgetHandlerFn handler, ItemFn on_refresh);
// A choice field tells how many entries its list offers now (the screen, where it fills or
// refreshes the field). A field offering fewer than two opens nothing when activated (a list of
// one entry is never shown), so it is no stop of the focus: neither the first focus nor a stop of
// the focus key's round (UI_Item_CanFocus).
void UI_Item_SetChoices(MenuItemWidget* item, std::uint8_t count);
// Makes item a choice field whose list fill fills: its activation fills the shared ChoiceList
// with it and opens the list at the shown value (UI_OptionList_OpenFilled), and its count is what
// fill gives at the time it is asked (into a record of its own, never ChoiceList, which an open
// drop-down may be showing). The screen states no count.
void UI_Item_MakeChoice(MenuItemWidget* item, ChoiceFillFn fill);
// The count of entries item's list offers now: its fill's count, else the stated count
// (UI_ITEM_NOT_A_CHOICE: not a choice field).
std::uint8_t UI_Item_ChoiceCount(const MenuItemWidget* item);
// False for an item that cannot act when the focus is on it: a choice field offering fewer than
// two entries. True for every other widget (items not made by GUI_CreateItem included).
bool UI_Item_CanFocus(const WidgetHeader* widget);
// The item behaviour: EVT_KEY on the item (key look; short release: on_activate, then the focus
// unless a soft key or the item has gone), EVT_SET_VALUE {b text id} (items with a text buffer),
// EVT_ENABLE, EVT_DISABLE, EVT_DESTROY, EVT_REFRESH. Result 1.
std::uint32_t GUI_ItemHandler(WidgetHeader* item, const AppEvent* event);
// The part of the behaviour that items and display elements share, for a widget with the state
// byte state and its own refresh callback (refresh runs it; none: nothing): EVT_ENABLE (enabled,
// refresh, drawn), EVT_DISABLE (disabled, drawn), EVT_REFRESH (refresh) and EVT_DESTROY (redraw
// requested, state byte 255, unlinked and released). False for any other event, untouched.
bool GUI_HandleStateWidgetEvent(WidgetHeader* widget, std::uint8_t* state,
                                void (*refresh)(WidgetHeader* widget), const AppEvent* event);
// Draw of items and display elements: state byte 0 when enabled, 255 when not; raises
// UiRedrawRequest. Result 1.
std::uint32_t GUI_DrawElement(WidgetHeader* widget);
// The key look of phase (UiKeyPhase) for a descriptor: a button highlights on press and short
// release and loses the highlight on a long release; a field highlights and shows the state byte
// (may be none) 1 on press and repeat, 0 on the releases, then redraws changed objects. 1, or 0
// for another kind.
std::uint32_t UI_Item_ShowKeyPhase(const ItemDescriptor* descriptor, std::uint32_t phase,
                                   std::uint8_t* state);
// Posts {EVT_FOCUS_CHANGED, 0, screen id, element} (dropped when the ring is full), then the
// screen's focused item and element.
void UI_Screen_SetFocus(ScreenWidget* screen, std::uint32_t item, std::uint16_t element);
// The screen an item or element belongs to (depth parent links up).
ScreenWidget* UI_Widget_ScreenOf(WidgetHeader* widget);
// Hides every general item and display element: state bytes 255, text buffers empty, text-id
// slots 0xFFFF, and the message box layout's capture key (page variable cal_proc_capture_key 0).
// The first step of a screen builder that reuses the general items.
void UI_Widget_ResetTemplates();

// Standard item callbacks; each posts to GuiEventQueue (dropped when full) and returns 1.
// {EVT_BACK, 1, 3, 0}.
std::uint32_t UI_Item_OnBack(MenuItemWidget* item);
// {EVT_BACK, 2, 3, 0}.
std::uint32_t UI_Item_OnBackTwo(MenuItemWidget* item);
// {EVT_BACK, SCREEN_HOME_MENU, 4, 0}.
std::uint32_t UI_Item_OnGoHomeMenu(MenuItemWidget* item);
// {EVT_BACK, 1, 3, 0}, nothing while UiNotifyHold is set (a save is running).
std::uint32_t UI_Item_OnCancel(MenuItemWidget* item);
// Two levels back when SCREEN_CAP_CHANGE_QUESTION is the top screen or one of its openers, else
// one.
std::uint32_t GUI_PostBack(MenuItemWidget* item);
// The item's value is the address of an AppEvent record: the result callback of the screen below
// the item's screen is cleared, a record with b 3 gets a + 1, and a copy is posted.
std::uint32_t UI_Item_PostValueEvent(MenuItemWidget* item);
std::uint32_t UI_Event_PostPageUp(MenuItemWidget* item);
std::uint32_t UI_Event_PostPageDown(MenuItemWidget* item);

// The search context of UI_Item_InheritNavItem: the new screen and the count of copied items.
struct NavInheritContext {
    ScreenWidget* screen;
    std::uint32_t count;
};
// The GUI_FindWidget predicate of UI_Item_InheritNavItems (the key is not used: a walk's key is
// 32 bits wide, so the context is the one that function holds while it walks): a navigation item
// 12353-12355 is copied whole into a new item appended to the context's screen and counted.
// Always 2, so the walk visits every widget; outside that walk it does nothing.
std::uint32_t UI_Item_InheritNavItem(WidgetHeader* widget, std::uint32_t key);
// Copies the navigation items of `from`'s tree into `screen`; returns the count.
std::uint32_t UI_Item_InheritNavItems(ScreenWidget* from, ScreenWidget* screen);
// Screen handler of screens whose items open the keyboard: EVT_RETURNED {c item id} hands
// {EVT_SET_VALUE, c, b, 0} to that item's handler; without such an item (back from a popup over
// this one) and for other events GUI_ScreenHandler, which draws the screen again. Result 1.
std::uint32_t UI_Screen_ReturnToItemHandler(WidgetHeader* screen, const AppEvent* event);
