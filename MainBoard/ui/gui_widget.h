// The widget model: the header every widget starts with, the fixed pools widgets are taken from
// (the UI allocates no heap memory) and the breadth-first tree walks (find, broadcast, release).
//
// Links are in-memory pointers between widgets of the pools; they never travel in an event.
// Limits the screens keep: a pool serves at most its slot count minus one widgets at a time, and
// a tree walked from one root holds at most GUI_WALK_LIMIT widgets, the root included. Breaking
// either is a fault of the screens, not of outside input: the program stops with a message naming
// the pool or the walk.
//
// Threads: application task only ("T_ApplMain", inside the UI step or its start-up).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_queue.h"

struct WidgetHeader;

// draw: writes the widget's state into its page variables. handler: the widget's event handler.
// release: returns the widget to its pool.
using WidgetDrawFn = std::uint32_t (*)(WidgetHeader* widget);
using WidgetHandlerFn = std::uint32_t (*)(WidgetHeader* widget, const AppEvent* event);
using WidgetReleaseFn = std::uint32_t (*)(WidgetHeader* widget);
// Predicate of GUI_FindWidget: 1 ends the walk with this widget.
using WidgetPredicateFn = std::uint32_t (*)(WidgetHeader* widget, std::uint32_t key);

// The first fields of every widget.
struct WidgetHeader {
    std::uint32_t id;       // screen id, item id or the toolkit widget's fixed id
    std::uint16_t enabled;  // 1 enabled: only enabled widgets receive events
    std::uint8_t depth;     // parent links up to the screen (screens and soft-key bars: 0)
    WidgetDrawFn draw;
    WidgetHandlerFn handler;
    WidgetReleaseFn release;
    WidgetHeader* next;    // next sibling; for a screen: the companion an overlay covers
    WidgetHeader* child;   // first child
    WidgetHeader* parent;  // parent; for a screen: its opener
};

// Fixed ids of the toolkit's own widgets.
inline constexpr std::uint32_t WID_SOFTKEY_BAR = 12507;
inline constexpr std::uint32_t WID_DROPDOWN = 12369;
inline constexpr std::uint32_t WID_PAGED_LIST = 12371;
inline constexpr std::uint32_t WID_KEYBOARD_EDITOR = 12373;
inline constexpr std::uint32_t WID_NOTE_POPUP = 12374;

// Items every screen page shares (rows of the general item table, items.yaml): the navigation
// items along the top (home, the first word of the path: one level up, the page keys) and the
// back key. A screen that gives one of them a role of its own names it after these.
inline constexpr std::uint32_t WID_HOME_KEY = 12353;
inline constexpr std::uint32_t WID_PATH_KEY = 12354;
inline constexpr std::uint32_t WID_PAGE_UP = 12356;
inline constexpr std::uint32_t WID_PAGE_DOWN = 12357;
inline constexpr std::uint32_t WID_BACK_KEY = 12332;
// The page keys' pager of the paged list screens (a widget of its own, not a table row).
inline constexpr std::uint32_t WID_PAGER = 12388;

// The pools, one per widget class.
enum GuiPool : std::uint8_t {
    GUI_POOL_SCREENS = 0,  // 10
    GUI_POOL_MENU_ITEMS,   // 100
    GUI_POOL_SOFTKEY_BARS,
    GUI_POOL_ELEMENTS,
    GUI_POOL_VALUE_FIELDS,
    GUI_POOL_TAGS,
    GUI_POOL_PAGERS,
    GUI_POOL_PAGED_LISTS,
    GUI_POOL_OPTION_SELECTORS,
    GUI_POOL_NUMBER_EDITORS,
    GUI_POOL_DROPDOWNS,
    GUI_POOL_NOTES,
    GUI_POOL_KEYBOARD_EDITORS,
    GUI_POOL_CHECK_LISTS,
    GUI_POOL_TREND_CHARTS,
    GUI_POOL_COUNT
};

// Bytes a widget of any class may take in its slot.
inline constexpr std::size_t GUI_WIDGET_BYTES = 512;
inline constexpr std::uint8_t GUI_WALK_LIMIT = 45;

// Empties every pool: each slot zeroed and chained in array order, free count = slot count.
void GUI_InitializePools();
// Slots of a pool and its free count now (0 for an unknown pool).
std::uint16_t GUI_PoolSlotCount(GuiPool pool);
std::uint32_t GUI_PoolFreeCount(GuiPool pool);
// The pool's name as messages give it ("screens", "menu items", ...).
const char* GUI_PoolName(GuiPool pool);

// Takes the head slot of pool and returns its zeroed widget memory (GUI_WIDGET_BYTES). Taking
// the last free slot stops the program with "UI: widget pool <name> exhausted".
void* GUI_PoolTake(GuiPool pool);
// The pool whose slot holds the widget, GUI_POOL_COUNT for memory that is no taken slot.
GuiPool GUI_PoolOf(const void* widget);
// Zeroes the widget's slot, chains it after the pool's tail and counts it free. Memory that is
// no pool's widget slot is ignored.
void GUI_PoolRelease(void* widget);

// A typed take: the widget's memory as T (a plain record whose first member is WidgetHeader).
template <typename T>
T* GUI_TakeWidget(GuiPool pool) {
    static_assert(sizeof(T) <= GUI_WIDGET_BYTES);
    return static_cast<T*>(GUI_PoolTake(pool));
}

// The release operation of any pooled widget: GUI_PoolRelease; result 1.
std::uint32_t GUI_ReleasePooled(WidgetHeader* widget);
// Links child at the end of parent's child list; child's parent = parent, depth = parent's + 1.
void GUI_AppendChild(WidgetHeader* parent, WidgetHeader* child);
// Links child at the start of parent's child list; otherwise as GUI_AppendChild.
void GUI_PrependChild(WidgetHeader* parent, WidgetHeader* child);

// Breadth first from root (entry 0): each entry's children are queued, then predicate(entry,
// key) runs; 1 ends the walk with that entry. Result: that widget, or none when no entry gave 1.
// The predicate may release the entry: its children are already queued. More than
// GUI_WALK_LIMIT widgets stop the program ("UI: walk queue of GUI_FindWidget full").
WidgetHeader* GUI_FindWidget(WidgetHeader* root, std::uint32_t key, WidgetPredicateFn predicate);
// The same order; the root gets nothing, every other enabled widget gets handler(widget, event)
// before its children are queued (children of disabled widgets are still visited). Result 1.
std::uint32_t GUI_Broadcast(WidgetHeader* root, const AppEvent* event);
// Predicates: the widget's id is key; the widget's first child or next sibling has id key;
// GUI_ReleaseWidget calls the widget's release (when it has one) and answers 2 (walk on).
std::uint32_t GUI_MatchId(WidgetHeader* widget, std::uint32_t key);
std::uint32_t GUI_MatchLink(WidgetHeader* widget, std::uint32_t key);
std::uint32_t GUI_ReleaseWidget(WidgetHeader* widget, std::uint32_t key);
// Releases root's whole tree, root included.
void GUI_ReleaseTree(WidgetHeader* root);
// Releases the subtree of every child of screen except the soft-key bar, which stays as the only
// child when it is the first one (otherwise the child list becomes empty). Result 1.
std::uint32_t GUI_DestroyChildren(WidgetHeader* screen);
// Unlinks widget from its parent's tree (the link to it found by id from its parent), then
// releases its tree; a widget that is its own parent is only released. The handlers' answer to
// EVT_DESTROY.
void GUI_UnlinkAndRelease(WidgetHeader* widget);
// Breadth first from root (none: the top screen), not descending into screens (ids
// 0xA000-0xAFFF) below the root; the first widget with the id, or none.
WidgetHeader* UI_Widget_FindById(WidgetHeader* root, std::uint32_t id);
// Empties the screen's child list, appends the navigation items (12353, 12354, 12369, 12370,
// 12356, 12357, 12332, 12506, 12388, 12507) of its tree again as direct children without
// children, and releases every other widget of the tree except the screen.
void UI_Screen_ClearKeepNavigation(WidgetHeader* screen);
