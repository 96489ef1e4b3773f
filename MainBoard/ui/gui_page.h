// The page interpreter: loading a page of the database draws its items into the frame buffer,
// registers its touch areas and remembers the items that show firmware values or can be
// highlighted as display objects. Afterwards the screens change their UI variables and call
// GUI_RedrawObjects, which redraws only the objects whose values changed, and GUI_HighlightElement,
// which moves the highlight (the soft keys' keyboard focus) from one element to another.
// GUI_LookupText hands out the text of a text id in the current language.
//
// Drawing modes: 0 normal colours (colour 1 on colour 3, the background not painted while colour 3
// is transparent), 1 highlight colours (colour 2 on colour 4), 2 automatic (highlight colours for
// the highlighted element and everything inside it, normal colours elsewhere).
//
// Sticky state: UiItemState (gui_item.h) is one shared record. A page load resets it except for the
// decoder's variable binding, the ascent and descent overrides and the colour-adjust amounts, which
// stay from the last item decoded; GUI_LookupText decodes items and so changes it as well.
//
// Threads: application task, display lock held (gui_display.h); debug builds check the lock in
// the entry points. Nothing blocks or allocates.
#pragma once

#include <cstdint>

#include "gui_item.h"

inline constexpr std::int16_t GUI_DISPLAY_OBJECTS = 110;
inline constexpr std::uint16_t GUI_SNAPSHOT_BYTES = 402;
inline constexpr std::uint8_t GUI_BACKGROUND_SLOTS = 10;
inline constexpr std::uint8_t GUI_HOOK_SLOTS = 5;
// Focus words of GUI_LoadPage: bit 15 set switches highlighting off for the page (0xFFFF is the
// start-up's -1); else bits 0-14 name the selection id to highlight.
inline constexpr std::uint16_t GUI_FOCUS_NONE = 0xFFFF;
inline constexpr std::uint16_t GUI_FOCUS_OFF = 0x8000;

enum GuiDrawMode : std::uint8_t { GUI_MODE_NORMAL = 0, GUI_MODE_HIGHLIGHT = 1, GUI_MODE_AUTO = 2 };

// State byte of a display object.
enum DisplayObjectState : std::uint8_t {
    OBJECT_FREE = 0,
    OBJECT_DYNAMIC = 1U << 0,     // redrawn when its data change
    OBJECT_SELECTABLE = 1U << 1,  // can be highlighted
};

// An item remembered for redraws and highlighting. Other parts may read the state byte, the
// selection id (item.selection_id) and the drawn box (item.drawn_box, item.box_drawn).
struct DisplayObject {
    ItemState item;  // as decoded and positioned; the font is derived again from its number
    PositionRegisters positions;  // as they were after the item
    ColourRegisters colours;
    std::int16_t prev;  // list neighbours, -1 none
    std::int16_t next;
    std::int16_t owner;  // object of the innermost enclosing include that has one, -1 none
    std::uint8_t state;
    std::uint8_t depth;                         // include depth at creation
    std::uint16_t snapshot_length;              // bytes
    std::uint8_t snapshot[GUI_SNAPSHOT_BYTES];  // the bound variable as last drawn
};

// The objects in page order. A page load appends at the tail; a redraw that re-creates an include
// inserts after insert_after (-1: at the head) and moves it to the new object.
inline constexpr std::int16_t GUI_INSERT_NONE = GUI_DISPLAY_OBJECTS;
struct DisplayObjectList {
    std::int16_t head;
    std::int16_t tail;
    std::uint16_t count;
    std::int16_t last_created;
    std::uint8_t recreating;
    std::int16_t insert_after;  // GUI_INSERT_NONE: none remembered
};

struct BackgroundPictureSlot {
    std::uint16_t picture;
    std::int16_t x;
    std::int16_t y;
    std::uint8_t active;
};

using DrawHookFn = void (*)(std::uint16_t hook_id, std::int16_t x, std::int16_t y);
struct DrawHookSlot {
    DrawHookFn function;
    std::uint16_t hook_id;
    std::uint8_t active;
};

// The interpreter's state beside UiItemState.
struct PageInterpreter {
    std::uint16_t depth;          // include depth, 0 at the page's top level
    std::int16_t current_object;  // object of the item being drawn, -1 none
    std::int16_t owner;           // current owner object, -1 none
    std::uint8_t propagation;     // set while a highlighted include is being drawn
    std::int16_t highlighted;     // highlighted selection id, -1 none
    std::uint8_t highlight_enabled;
    std::int16_t first_selection;  // first selection id met while loading, -1 none
    std::uint8_t requested_met;    // the element to highlight was met
    std::uint8_t default_line_width;
    std::uint8_t loading;       // a page load is running
    std::int16_t union_box[4];  // boxes drawn since the union was last emptied
    std::uint8_t union_set;
    std::uint16_t page;       // the page last loaded; its display objects are on the screen
    std::uint8_t repainting;  // a part of the page is being drawn again (no objects, touches)
    std::uint8_t covered;     // a screen opens over the page or its screen closes: not redrawn
};

extern DisplayObject UiDisplayObjects[GUI_DISPLAY_OBJECTS];
extern DisplayObjectList UiDisplayObjectList;
extern PageInterpreter UiPageState;
extern BackgroundPictureSlot UiBackgroundSlots[GUI_BACKGROUND_SLOTS];
extern std::uint8_t UiBackgroundNextSlot;
// Nothing in this system registers a hook: hook items draw nothing.
extern DrawHookSlot UiDrawHooks[GUI_HOOK_SLOTS];

// Start-up state (GUI_Initialize): no objects, slots or hooks, nothing highlighted.
void GUI_ResetPageInterpreter();

// Resets the interpreter and draws the page (see the file comment for what stays), registers its
// touch areas and display objects and sets the highlight: the requested element highlighted while
// it is drawn, else the first selectable element after the load; no selectable element switches
// highlighting off. A page without items leaves everything as it was except that highlighting is
// off and nothing is highlighted.
void GUI_LoadPage(std::uint16_t page, std::uint16_t focus);
// Decodes, positions and draws every item of a record (item count, then the items) in `mode`.
// Returns -1.
std::int16_t GUI_InterpretRecord(const std::uint8_t* record, std::uint8_t mode);
// Draws the item UiItemState holds.
void GUI_DrawObject(std::uint8_t mode);

// The text of the first text or text-field item of record `text_id` in UiLanguage (values outside
// 0-9 read as 0), at most 250 units, terminated, in the shared text buffer (overwritten by the
// next lookup or text drawing); none when the record holds no such item.
const char16_t* GUI_LookupText(std::uint16_t text_id);

// The screen whose page is loaded is being covered by a screen that opens over it, or is closing:
// until the next page load, GUI_RedrawObjects and GUI_RedrawSelectable draw nothing, so what the
// other screen writes into shared page variables before its own page loads never shows on the
// covered page (a popup's build that hides shared rows would blank them outside its window).
// GUI_UncoverPage ends that when no screen was opened after all. UI thread, display lock held.
void GUI_CoverPage();
void GUI_UncoverPage();

// Redraws the dynamic objects whose data changed, re-creating keyed and tracked includes in place,
// then marks every row of the dirty-span table clean.
void GUI_RedrawObjects();
// -1: the highlighted element drawn in normal colours, nothing highlighted; false. Other negative
// ids: false, nothing changes. Else, when a selectable object has that selection id, the old
// element drawn normal and the new one highlighted; true. Otherwise false and nothing changes.
bool GUI_HighlightElement(std::int16_t element);
// With highlighting on and an element highlighted: redraws its selectable objects in highlight
// colours (true) or normal colours (false). With a page loaded, the page is drawn again over each
// object's area (as GUI_RestoreBackground draws it, else the box it drew), so what the page draws
// over the element (a list row's selection mark, a key's icon) stays on top.
void GUI_RedrawSelectable(bool highlight);

// Next selectable object after `start` (-1: from the head) with the selection id, or -1; the walk
// stops at a free object.
std::int16_t GUI_FindSelectable(std::uint8_t selection_id, std::int16_t start);
// A new object for `item` at include depth `depth`, or -1 when all are in use.
std::int16_t GUI_CreateDisplayObject(const ItemState& item, std::uint16_t depth);
// Frees the objects `object` owns, then the object; unlinks it and remembers the object before it
// (-1 at the head) as the insert position. Returns the object before it, or the new head when it
// was first; -1 for an invalid or free object.
std::int16_t GUI_FreeDisplayObject(std::int16_t object);
void GUI_ResetDisplayObjects();
// The next dynamic object after `object`, passing over selectable-only ones; -1 at the end or at a
// free object.
std::int16_t GUI_NextDisplayObject(std::int16_t object);
// True when the object must be redrawn: dynamic and never bound to a variable, or its variable
// differs from the snapshot (an empty snapshot counts as changed, a variable without an address
// as unchanged), or a colour bound to a variable differs (the stored colour then takes it).
bool GUI_DisplayObjectChanged(std::int16_t object);
// Records the box the current item drew and grows the union of drawn boxes.
void GUI_RecordItemBox(std::int16_t left, std::int16_t top, std::int16_t right,
                       std::int16_t bottom);
// Draws again what lies under the area of the item in UiItemState, before the item itself is
// drawn anew: the page last loaded, drawn as its load drew it (current values, current highlight)
// but only inside that area and without creating display objects, touch areas or background
// slots. Without a loaded page, the parts of the active background pictures under the area. The
// area: a text's width box (its drawn box without a width), an include's drawn box, a field's box
// while its background is transparent; other types have none.
void GUI_RestoreBackground();
