// Screens: the root widget of every tree, its default event handler, drawing and release, the
// dimming of the background around a popup, and the frame-buffer snapshot that lets the on-screen
// keyboard appear over a popup and vanish again without redrawing the screens below.
//
// Threads: application task, display lock held (inside the UI step or its start-up).
#pragma once

#include <cstdint>

#include "gui_draw.h"
#include "gui_widget.h"

struct ScreenWidget;

// Init callback: run once during creation (sets the window and, for popups, clears full_screen).
using ScreenInitFn = std::uint32_t (*)(ScreenWidget* screen);
// Result callback: called with the address of UiTopScreen and the closing event (EVT_BACK or
// EVT_RETURN_RESULT); may replace the top screen; 2 keeps the screen open.
using ScreenResultFn = std::uint32_t (*)(ScreenWidget** top, const AppEvent* event);

// A window corner packed as y << 16 | x.
constexpr std::uint32_t GUI_PackPoint(std::uint16_t x, std::uint16_t y) {
    return static_cast<std::uint32_t>(y) << 16 | x;
}
inline constexpr std::uint32_t GUI_FULL_WINDOW_TOP_LEFT = GUI_PackPoint(0, 0);
inline constexpr std::uint32_t GUI_FULL_WINDOW_BOTTOM_RIGHT = GUI_PackPoint(319, 239);
inline constexpr std::uint32_t GUI_DIALOG_TOP_LEFT = GUI_PackPoint(47, 27);
inline constexpr std::uint32_t GUI_DIALOG_BOTTOM_RIGHT = GUI_PackPoint(268, 212);
inline constexpr std::uint16_t GUI_ELEMENT_NONE = 99;

struct ScreenWidget {
    WidgetHeader header;            // parent: the opener; next: the companion an overlay covers
    std::uint32_t value;            // the creation argument (a record index, handle or value)
    std::uint32_t window[2];        // top-left, bottom-right (GUI_PackPoint); 0 when unset
    std::uint16_t redraw_opener;    // 1: draw this screen again before the popup above it
    std::uint8_t full_screen;       // 0: a popup drawn over its opener
    std::uint16_t focused_element;  // highlighted page element, GUI_ELEMENT_NONE none
    std::uint32_t reserved;         // 0
    std::uint32_t layout;           // page id of the layout page
    ScreenResultFn result;          // none: closes without asking
    std::uint8_t touched;           // set by the first key event on a non-navigation item
    std::uint32_t focused_item;     // item id with the focus
};

inline ScreenWidget* GUI_AsScreen(WidgetHeader* widget) {
    return reinterpret_cast<ScreenWidget*>(widget);
}

// Outer rectangle of the next popup's dimming: two packed corners.
struct ShadeRect {
    std::uint32_t top_left;
    std::uint32_t bottom_right;
};
extern ShadeRect UiShadeRect;

// The frame under SCREEN_KEYBOARD when it was opened over a popup: the frame bytes, how many of
// the recorded screens still wait (0: no snapshot) and their ids, the popup first.
inline constexpr std::uint8_t GUI_SNAPSHOT_SCREENS = 10;
struct FrameSnapshot {
    std::uint8_t frame[GUI_FRAME_BYTES];
    std::uint32_t count;
    std::uint32_t ids[GUI_SNAPSHOT_SCREENS];
};
extern FrameSnapshot UiSnapshot;

// Takes a screen from its pool: id, enabled, draw GUI_DrawScreen, handler (none:
// GUI_ScreenHandler), release GUI_ReleaseScreen, opener, value, focused element 99, layout,
// full-screen, result callback; runs init; appends the soft-key bar of the screen's
// SoftKeyLayoutTable row and resets the soft keys' cycling index. A tenth open screen stops the
// program (pool limit).
ScreenWidget* GUI_CreateScreen(std::uint32_t id, std::uint32_t layout, WidgetHandlerFn handler,
                               ScreenWidget* opener, std::uint32_t value, ScreenInitFn init,
                               ScreenResultFn result);
// The default screen handler; the screens' handlers pass what they do not handle to it. Result 1.
std::uint32_t GUI_ScreenHandler(WidgetHeader* screen, const AppEvent* event);
// Labels, snapshot handling, default item, dimming around the window, then the layout page.
std::uint32_t GUI_DrawScreen(WidgetHeader* screen);
// The screen draws itself: its draw callback (GUI_DrawScreen unless the screen's init set its own,
// e.g. the trend screens, which draw their chart over the page). UI step, display lock held.
std::uint32_t GUI_DrawScreenItself(WidgetHeader* screen);
// Gives back the UI handle the screen was created with (UI_Handle_ReleaseScreenValue), zeroes the
// screen's slot and returns it to the screen pool (its widgets are not touched).
std::uint32_t GUI_ReleaseScreen(WidgetHeader* screen);
// Chooses the focused item of a screen: SCREEN_KEYBOARD item 12300, element 4; otherwise the
// first (breadth first) shown general item other than the navigation items, the back key 12332
// without a state byte on a full screen, or the paged list (row 12289; 12353 on SCREEN_MESSAGES
// with an empty list). Nothing found: 12353 on a full screen, no change on a popup.
void GUI_SelectDefaultItem(ScreenWidget* screen);
// The keys act on the item drawn highlighted: after the screen's page is drawn, where the page
// highlighted another element than the focused one (it did not draw the focused element, or the
// screen had no focus, and took its first selectable element), the focus goes to the screen's
// default item (GUI_SelectDefaultItem) when the page draws it, highlighted; else to the screen's
// shown item of the element the page highlighted, else the item of the screen's or the general
// descriptor table drawn there (a list row, a selector's key); when none stands for it, the
// highlight goes. A screen that named its first focus by the element alone (no focused item) and
// got it highlighted gets the item drawn there. Nothing while highlighting is off.
void GUI_FocusFollowsHighlight(ScreenWidget* screen);
// The item of the screen drawn at page element `element`: its shown widget whose highlight it is,
// else the first row of the screen's or the general descriptor table with that highlight; 0 none.
std::uint32_t GUI_ItemDrawnAt(ScreenWidget* screen, std::uint32_t element);
// The UI step runs this after every event it handled: the item the keys act on is the item drawn
// in the focused look. Where the page highlighted another element than the focused one (a page
// turned inside the screen, a touch, a value redrawn), the focus goes to the item drawn there, or
// to none where no item stands for it (a counter's digit: key 4 then presses nothing). Where the
// page draws no focus, the focus is drawn when the page can, else dropped. A bar whose keys all
// press items of their own (a question's Yes, No, Cancel) shows no focus at all. Nothing
// while a drop-down or note has the bar, or while the page is covered or not loaded.
void GUI_FocusSettle(ScreenWidget* screen);
// Copies the snapshot back outside the screen's window (window within 321 x 240) and clears the
// snapshot count in every case. Result 1.
std::uint32_t UI_Screen_RestoreSnapshot(ScreenWidget* screen);
// Dims the band between UiShadeRect and the popup rectangle through the shade table (the popup's
// border rows and columns included); nothing when the popup pokes out of UiShadeRect. Result 1.
std::uint32_t GUI_ShadeAroundRect(const std::uint32_t window[2]);
