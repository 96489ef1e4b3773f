/*
 * Interprets the UI database's page records and keeps the changing parts of the shown page up to
 * date. GUI_LoadPage resets the shared interpreter state and runs the page's record through
 * GUI_InterpretRecord, which decodes, positions and draws one item at a time into the UiItemState
 * global. Items that are selectable or bound to a variable become display objects: slots of a
 * fixed pool, linked in drawing order, each holding a copy of its item state and registers.
 * GUI_RedrawObjects later redraws only the dynamic objects whose variable or colour bindings
 * changed. GUI_HighlightElement moves the highlight between selection ids. Both first redraw the
 * background by repainting the page clipped to the item's area. The public entry points other than
 * the reset assume the display lock is held and are asserted to.
 */
#include "gui_page.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>

#include "gui_display.h"
#include "gui_draw.h"
#include "gui_text.h"
#include "gui_touch.h"
#include "ui_text_helpers.h"

namespace {

using item_sets::Bit;
using item_sets::Has;
using item_sets::Range;

// Types that are not positioned; types that position x2 and y2; r1; r2; circles aligned by r1.
constexpr std::uint64_t kNoPosition = Bit(9) | Range(20, 28) | Bit(31);
// Types for which Position also places X2 and Y2, relative to the X and Y it has just placed.
constexpr std::uint64_t kHasX2 = Range(2, 4) | Bit(7) | Range(10, 14) | Bit(18) | Bit(19) |
                                 Bit(29) | Bit(30) | Bit(32) | Bit(33) | Range(38, 45);
// Types whose alignment moves both X and X2. Bits 36 and 37 are aligned this way although Position
// does not place their X2.
constexpr std::uint64_t kAlignedX2 = kHasX2 | Bit(36) | Bit(37);
// Types for which Position places R1 on the x axis. Bits 38 and 40 are in kHasX2 as well, so they
// get X2, Y2 and R1.
constexpr std::uint64_t kHasR1 = Bit(16) | Bit(17) | Range(32, 35) | Bit(38) | Bit(40);
constexpr std::uint64_t kHasR2 = Bit(17) | Bit(35);
// Used only when the type is not in kAlignedX2. Alignment then moves X by R1 or by 2 × R1 instead
// of moving a right edge.
constexpr std::uint64_t kAlignedR1 = Bit(16) | Bit(17) | Bit(34) | Bit(35);
// Types that leave the previous box as it is.
constexpr std::uint64_t kKeepsPrevBox =
    Bit(5) | Bit(6) | Bit(9) | Range(20, 28) | Bit(31) | Bit(37) | Bit(46) | Range(48, 63);
// Types whose background area, in AreaUnderItem, is the box they drew last.
constexpr std::uint64_t kIncludes = Bit(5) | Bit(6) | Bit(46);
// Types whose background area is their own X..X2, Y..Y2 rectangle. AreaUnderItem counts it only
// when the item's C3-transparent flag is set.
constexpr std::uint64_t kFieldArea = Bit(11) | Bit(13) | Bit(36) | Range(38, 45);

// Marks "no page loaded" in UiPageState.page and "no record" as the result of ChooseRecord. A key
// table entry equal to it marks an include's fallback row.
constexpr std::uint16_t kNoRecord = 0xFFFF;
// Selection ids above this are never selectable, highlighted or searched for.
constexpr std::uint8_t kSelectionMax = 127;
// A circle whose line_width byte equals this, and which is not styled as doubled, is drawn as one
// whole ellipse instead of arcs.
constexpr std::uint8_t kOctantsWhole = 0xFF;
// A string snapshot holds at most this many code units, so a string change is detected only within
// them.
constexpr std::uint16_t kStringUnits = GUI_SNAPSHOT_BYTES / 2;

// One colour set as ChooseColours picks it. When transparent is set, background fills are skipped,
// or drawn with COLOUR_NONE.
struct Colours {
    std::uint8_t foreground;
    std::uint8_t background;
    bool transparent;
};

// Coordinates of the coordinate arrays, as the positions take them.
enum : int { X = COORD_X, Y = COORD_Y, X2 = COORD_X2, Y2 = COORD_Y2, R1 = COORD_R1, R2 = COORD_R2 };

// Saturates instead of wrapping, so a coordinate sum that runs past the int16 range sticks at the
// edge. For example, 40000 becomes 32767 and -40000 becomes -32768.
std::int16_t S16(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
}

// Used only inside assert. maybe_unused keeps builds with NDEBUG free of warnings.
[[maybe_unused]] bool LockHeld() {
    return GUI_DisplayLock().held_by_caller();
}

// Helpers of the anonymous namespace, declared here because the public functions below use them
// and they are defined after them.
void Position();
void UpdatePreviousBox(std::uint8_t type);
Colours ChooseColours(std::uint8_t mode, bool highlighted);
void DrawByType(const Colours& colours, std::uint8_t mode);
void DrawInclude(const Colours& colours, std::uint8_t mode);
std::uint16_t ValueText();
void TakeSnapshot(DisplayObject& object);
void LoadObject(const DisplayObject& object);
void ResetForPage();
void RepaintPage(const std::int16_t (&area)[4]);
// The area GUI_RestoreBackground draws again for the item in UiItemState; false: none.
bool AreaUnderItem(std::int16_t (&area)[4]);
bool PageLoaded();
// The box the item drew last; false when it drew none.
bool DrawnBox(const ItemState& item, std::int16_t (&area)[4]);

// The interpreter's state at the start of the last page load, from which a repaint starts again.
ItemState g_page_start_item;
// Together with g_page_start_item, captured just before the load interprets the record.
// RepaintPage restarts from these values and from empty position registers, so a repaint places
// every item exactly as the load did.
ColourRegisters g_page_start_colours;

}  // namespace

// A slot with state OBJECT_FREE is unused. Slots in use are chained through prev and next,
// starting at UiDisplayObjectList.head, in drawing order, which may differ from slot order.
DisplayObject UiDisplayObjects[GUI_DISPLAY_OBJECTS];
DisplayObjectList UiDisplayObjectList;
PageInterpreter UiPageState;
// Background pictures recorded during a page load. GUI_RestoreBackground draws them again over an
// item's area when no page record is available to repaint.
BackgroundPictureSlot UiBackgroundSlots[GUI_BACKGROUND_SLOTS];
// Index of the slot the next background picture takes. It stops at the last slot, so every picture
// beyond the pool overwrites that last slot.
std::uint8_t UiBackgroundNextSlot;
// Callbacks of draw-hook items. DrawByType calls the first active slot whose hook_id matches the
// item's hook_id.
DrawHookSlot UiDrawHooks[GUI_HOOK_SLOTS];

// Everything returns to its empty state. The -1 indexes mean "none", and page kNoRecord makes
// PageLoaded false until the next successful load. The background and hook slots are cleared as
// well, so hooks must be registered again after this call.
void GUI_ResetPageInterpreter() {
    GUI_ResetDisplayObjects();
    UiPageState = PageInterpreter{};
    UiPageState.current_object = -1;
    UiPageState.owner = -1;
    UiPageState.highlighted = -1;
    UiPageState.first_selection = -1;
    UiPageState.default_line_width = 1;
    UiPageState.page = kNoRecord;
    std::fill(std::begin(UiBackgroundSlots), std::end(UiBackgroundSlots), BackgroundPictureSlot{});
    UiBackgroundNextSlot = 0;
    std::fill(std::begin(UiDrawHooks), std::end(UiDrawHooks), DrawHookSlot{});
}

void GUI_LoadPage(std::uint16_t page, std::uint16_t focus) {
    assert(LockHeld());
    PageInterpreter& st = UiPageState;
    // With GUI_FOCUS_OFF clear, the low 15 bits are the selection id to highlight; focus 5, for
    // example, highlights element 5. With it set, highlighting is off and the raw value is stored,
    // unused while highlight_enabled is 0.
    const bool enabled = (focus & GUI_FOCUS_OFF) == 0;
    st.highlighted =
        enabled ? static_cast<std::int16_t>(focus & 0x7FFFU) : static_cast<std::int16_t>(focus);
    st.highlight_enabled = enabled ? 1 : 0;
    // GUI_DrawObject sets this when it draws the requested selection id. If the load never draws
    // that id, the first selectable item is highlighted instead.
    st.requested_met = 0;
    st.first_selection = -1;
    const std::uint8_t* record = GUI_GetRecord(page);
    // A missing or empty record leaves the previous page's objects, touch areas and page number as
    // they were. Only the highlight is switched off.
    if (record == nullptr || record[0] == 0) {
        st.highlight_enabled = 0;
        st.highlighted = -1;
        return;
    }
    // Clears the display objects, touch areas and background slots of the previous page before the
    // new page claims them.
    ResetForPage();
    st.page = page;
    st.covered = 0;
    // Captured after the reset and before any item is interpreted, so RepaintPage starts from the
    // same state the load starts from.
    g_page_start_item = UiItemState;
    g_page_start_colours = UiColourRegisters;
    // While loading, GUI_DrawObject creates display objects and does not clip each item to its own
    // window.
    st.loading = 1;
    GUI_InterpretRecord(record, GUI_MODE_AUTO);
    st.loading = 0;
    // Viewport items can move the origin, and clip or viewport items can narrow the clip.
    // Everything drawn after the load starts from the whole screen again.
    GraphicsContext* context = GUI_GetGraphicsContext();
    context->origin_x = 0;
    context->origin_y = 0;
    GUI_SetClip(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1);
    // For example, with focus 9 on a page whose only selectable ids are 2 and 4, in that drawing
    // order, 9 is never met. The highlight then goes to 2 and is drawn at once.
    if (st.first_selection >= 0) {
        if (st.highlight_enabled != 0 && st.requested_met == 0) {
            st.highlighted = st.first_selection;
            GUI_RedrawSelectable(true);
        }
    } else {
        // A page without selectable items has no highlight at all, whatever focus asked for.
        st.highlight_enabled = 0;
        st.highlighted = -1;
    }
}

// record[0] is the item count. Each GUI_DecodeItem reads from UiReadPointer and leaves it at the
// next item. The function recurses through DrawInclude for included records. A null record draws
// nothing, and the result is always -1.
std::int16_t GUI_InterpretRecord(const std::uint8_t* record, std::uint8_t mode) {
    if (record == nullptr) {
        return -1;
    }
    DisplayObjectList& list = UiDisplayObjectList;
    // Saved so that the objects a nested include creates do not change what the caller sees as the
    // last created object.
    const std::int16_t last_created = list.last_created;
    const std::uint8_t count = record[0];
    const std::uint8_t* at = record + 1;
    for (std::uint8_t i = 0; i < count; ++i) {
        // Cleared per item, so only an object created for this item receives its drawn box below.
        UiPageState.current_object = -1;
        UiReadPointer = at;
        GUI_DecodeItem(UiLanguage);
        at = UiReadPointer;
        const std::uint8_t type = UiItemState.type;
        // Types in kNoPosition keep their coordinates as decoded and do not move prev_x or prev_y.
        if (!Has(kNoPosition, type)) {
            Position();
        }
        // Cleared so that DrawnBox, AreaUnderItem and UpdatePreviousBox see only a box this item
        // records.
        UiItemState.box_drawn = 0;
        GUI_DrawObject(mode);
        // Runs after drawing, because text items take the previous box from the box they drew.
        UpdatePreviousBox(type);
        const std::int16_t object = UiPageState.current_object;
        // The object keeps the box it drew, so a later background restore knows the area to draw
        // again.
        if (object >= 0) {
            DisplayObject& o = UiDisplayObjects[object];
            std::copy(std::begin(UiItemState.drawn_box), std::end(UiItemState.drawn_box),
                      std::begin(o.item.drawn_box));
            o.item.box_drawn = UiItemState.box_drawn;
        }
    }
    list.last_created = last_created;
    return -1;
}

// Draws the item held in UiItemState. Outside a page load it clips to the item's window first and
// returns the clip to the whole screen afterwards. During a load the clip stays as clip and
// viewport items set it.
void GUI_DrawObject(std::uint8_t mode) {
    ItemState& s = UiItemState;
    PageInterpreter& st = UiPageState;
    DisplayObjectList& list = UiDisplayObjectList;
    if (st.loading == 0) {
        GUI_SetClip(s.window[0], s.window[1], s.window[2], s.window[3]);
    }
    s.font = GUI_GetFont(s.format[0].font);
    // An item is selectable only while highlighting is enabled and its selection id is 0–127.
    const bool selectable = st.highlight_enabled != 0 && s.selection_id <= kSelectionMax;
    const bool highlighted = selectable && s.selection_id == st.highlighted;
    if (highlighted) {
        st.requested_met = 1;
    }
    const bool dynamic = (s.format[0].flags & ITEM_FLAG_DYNAMIC) != 0;
    // Objects are created during a real load, and while GUI_RedrawObjects re-creates an include. A
    // repaint never creates objects.
    const bool creating = (st.loading != 0 && st.repainting == 0) || list.recreating != 0;
    if (creating) {
        // The first selectable item in drawing order, which GUI_LoadPage falls back to.
        if (selectable && st.first_selection < 0) {
            st.first_selection = s.selection_id;
        }
        // Only selectable or dynamic items are tracked. When the pool is full the item is still
        // drawn but gets no object, so it is neither redrawn on change nor highlightable.
        if (selectable || dynamic) {
            const std::int16_t object = GUI_CreateDisplayObject(s, st.depth);
            if (object >= 0) {
                DisplayObject& o = UiDisplayObjects[object];
                // A selectable-only item becomes SELECTABLE, a dynamic-only item DYNAMIC, and an
                // item that is both gets both bits.
                std::uint8_t state = OBJECT_SELECTABLE;
                if (dynamic) {
                    state = selectable ? OBJECT_DYNAMIC | OBJECT_SELECTABLE : OBJECT_DYNAMIC;
                }
                o.state = state;
                // DrawInclude sets the owner to the include's own object, and GUI_RedrawObjects
                // sets it to the redrawn object's owner. GUI_FreeDisplayObject follows this link.
                o.owner = st.owner;
                st.current_object = object;
            }
        }
    }
    const Colours colours = ChooseColours(mode, highlighted);
    DrawByType(colours, mode);
    // The snapshot is taken after drawing, so the next change check compares against the values
    // just shown.
    if (creating && st.current_object >= 0) {
        DisplayObject& o = UiDisplayObjects[st.current_object];
        if ((o.state & OBJECT_DYNAMIC) != 0) {
            TakeSnapshot(o);
        }
    }
    // ChooseColours set propagation for a highlighted item, so the records it includes are drawn
    // bright. It is reset here so that later siblings are drawn normally again.
    if (mode == GUI_MODE_AUTO && highlighted) {
        st.propagation = 0;
    }
    if (st.loading == 0) {
        GUI_SetClip(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1);
    }
}

// Returns the first text or text-field item of the text record in the current language, or null.
// The result is UiTextBuffer, overwritten by the next copy. Decoding also overwrites UiReadPointer
// and UiItemState, so this must not be called in the middle of an interpretation.
const char16_t* GUI_LookupText(std::uint16_t text_id) {
    const std::uint8_t* record = GUI_GetRecord(text_id);
    if (record == nullptr) {
        return nullptr;
    }
    // A language index out of range falls back to language 0.
    const std::uint16_t language = UiLanguage < UI_LANGUAGE_COUNT ? UiLanguage : 0;
    UiReadPointer = record + 1;
    for (std::uint8_t i = 0; i < record[0]; ++i) {
        GUI_DecodeItem(language);
        if (UiItemState.type == ITEM_TEXT || UiItemState.type == ITEM_TEXT_FIELD) {
            GUI_CopyText(UiItemState.text[0], UiItemState.text_length[0]);
            return UiTextBuffer;
        }
    }
    return nullptr;
}

// While covered, GUI_RedrawObjects and GUI_RedrawSelectable draw nothing. GUI_LoadPage also clears
// this flag.
void GUI_CoverPage() {
    assert(LockHeld());
    UiPageState.covered = 1;
}

void GUI_UncoverPage() {
    assert(LockHeld());
    UiPageState.covered = 0;
}

// Walks the dynamic objects in list order. Each one whose bound variable or colour changed gets
// its background restored and is drawn again from its saved state. The include kinds that choose
// their content are freed and interpreted again, so their new content replaces the old in the same
// place of the list.
void GUI_RedrawObjects() {
    assert(LockHeld());
    if (UiPageState.covered != 0) {
        return;
    }
    const PositionRegisters saved_positions = UiPositionRegisters;
    const ColourRegisters saved_colours = UiColourRegisters;
    DisplayObjectList& list = UiDisplayObjectList;
    PageInterpreter& st = UiPageState;
    std::int16_t object = list.head;
    // The head may be a selectable-only object. GUI_NextDisplayObject returns dynamic objects
    // only, so the walk starts at the first dynamic one.
    if (object >= 0 && (UiDisplayObjects[object].state & OBJECT_DYNAMIC) == 0) {
        object = GUI_NextDisplayObject(object);
    }
    while (object >= 0) {
        DisplayObject& o = UiDisplayObjects[object];
        // A free slot inside the chain ends the walk, as it does in GUI_FindSelectable and
        // GUI_NextDisplayObject.
        if (o.state == OBJECT_FREE) {
            break;
        }
        if (!GUI_DisplayObjectChanged(object)) {
            object = GUI_NextDisplayObject(object);
            continue;
        }
        // The snapshot is renewed before drawing, so the next check compares against what this
        // pass shows.
        TakeSnapshot(o);
        // Restores the item, font and position and colour registers the object had when it was
        // created, so it is drawn where and as it was first drawn.
        LoadObject(o);
        std::uint8_t mode = GUI_MODE_AUTO;
        // The object is drawn highlighted when any object up its owner chain is the highlighted
        // selectable. For example, a dynamic value inside an included key with selection id 3
        // turns bright while 3 is highlighted. The object's own selection id is checked later, in
        // GUI_DrawObject.
        if (st.highlight_enabled != 0 && st.highlighted >= 0) {
            for (std::int16_t owner = o.owner; owner >= 0; owner = UiDisplayObjects[owner].owner) {
                const DisplayObject& outer = UiDisplayObjects[owner];
                if ((outer.state & OBJECT_SELECTABLE) != 0 &&
                    outer.item.selection_id == st.highlighted) {
                    mode = GUI_MODE_HIGHLIGHT;
                    break;
                }
            }
        }
        // Objects created by the redraw belong where the object was.
        st.owner = o.owner;
        const std::uint8_t type = UiItemState.type;
        // Freeing also frees every object the include owns, recursively, and sets insert_after to
        // its predecessor. With recreating set, the objects of the new interpretation are linked
        // in at that point instead of at the tail.
        const bool recreate = type == ITEM_INCLUDE_BY_KEY || type == ITEM_INCLUDE_TRACKED;
        std::int16_t next = -1;
        if (recreate) {
            GUI_FreeDisplayObject(object);
            list.recreating = 1;
        } else {
            next = GUI_NextDisplayObject(object);
        }
        // Uses the item state just loaded, so the area is the one this object covered.
        GUI_RestoreBackground();
        // The redraw starts at top level, neither nested nor inheriting bright colours.
        st.depth = 0;
        st.propagation = 0;
        st.current_object = -1;
        UiItemState.box_drawn = 0;
        GUI_DrawObject(mode);
        // The object keeps the box it drew last, for the next background restore.
        const std::int16_t drawn = recreate ? st.current_object : object;
        if (drawn >= 0) {
            DisplayObject& target = UiDisplayObjects[drawn];
            std::copy(std::begin(UiItemState.drawn_box), std::end(UiItemState.drawn_box),
                      std::begin(target.item.drawn_box));
            target.item.box_drawn = UiItemState.box_drawn;
        }
        // A re-created include may have inserted any number of objects, so the walk continues
        // after the last one inserted.
        if (recreate) {
            // Continue after the last object the re-creation inserted.
            const std::int16_t last = list.insert_after;
            list.recreating = 0;
            list.insert_after = GUI_INSERT_NONE;
            // insert_after still -1 or GUI_INSERT_NONE means nothing follows a known object, and
            // the walk restarts at the head.
            const std::int16_t candidate =
                last < 0 || last == GUI_INSERT_NONE ? list.head : UiDisplayObjects[last].next;
            next = candidate;
            // Only dynamic objects are checked, so a selectable-only successor is skipped.
            if (next >= 0 && (UiDisplayObjects[next].state & OBJECT_DYNAMIC) == 0) {
                next = GUI_NextDisplayObject(next);
            }
        }
        st.owner = -1;
        object = next;
    }
    // The registers are restored because LoadObject replaced them with each object's saved values.
    UiPositionRegisters = saved_positions;
    UiColourRegisters = saved_colours;
    // Every row's span is set empty (first 0, last -1).
    DirtySpan* spans = GUI_GetDirtySpans();
    for (std::int16_t y = 0; y < GUI_HEIGHT; ++y) {
        spans[y] = DirtySpan{.first = 0, .last = -1};
    }
}

// -1 removes the highlight and returns false. An id of 0–127 held by some selectable object moves
// the highlight to it and returns true. Any other value returns false and leaves the highlight as
// it is. With highlighting disabled, the id is stored but nothing is drawn.
bool GUI_HighlightElement(std::int16_t element) {
    assert(LockHeld());
    PageInterpreter& st = UiPageState;
    if (element == -1) {
        GUI_RedrawSelectable(false);
        st.highlighted = -1;
        return false;
    }
    if (element < 0 || element > kSelectionMax ||
        GUI_FindSelectable(static_cast<std::uint8_t>(element), -1) < 0) {
        return false;
    }
    GUI_RedrawSelectable(false);
    st.highlighted = element;
    GUI_RedrawSelectable(true);
    return true;
}

// Draws every object with the highlighted selection id again, bright when highlight is true and
// normal when it is false. The highlighted id is unchanged afterwards.
void GUI_RedrawSelectable(bool highlight) {
    PageInterpreter& st = UiPageState;
    if (st.covered != 0 || st.highlight_enabled == 0 || st.highlighted < 0 ||
        st.highlighted > kSelectionMax) {
        return;
    }
    const PositionRegisters saved_positions = UiPositionRegisters;
    const ColourRegisters saved_colours = UiColourRegisters;
    const std::int16_t highlighted = st.highlighted;
    const auto id = static_cast<std::uint8_t>(highlighted);
    // Several objects can share a selection id, and each one is drawn again.
    for (std::int16_t o = GUI_FindSelectable(id, -1); o >= 0; o = GUI_FindSelectable(id, o)) {
        LoadObject(UiDisplayObjects[o]);
        if (!highlight) {
            // Before each object, highlighted is set back below, so every object and the page
            // under it are drawn unhighlighted.
            st.highlighted = -1;  // what lies under the element is drawn without it, too
        }
        // The page drawn again over the element's area draws the element in its new colours
        // together with what the page draws over it later (a list row's selection mark, a key's
        // icon); the element alone would cover those. Without a loaded page, or where the element
        // drew no box, the element alone is drawn over its background.
        std::int16_t area[4];
        // The item's background area is preferred, then the box it last drew. Without either, the
        // element is drawn alone.
        const bool has_area = AreaUnderItem(area) || DrawnBox(UiItemState, area);
        if (has_area && PageLoaded()) {
            RepaintPage(area);
        } else {
            GUI_RestoreBackground();
            st.depth = 0;
            st.propagation = 0;
            st.current_object = -1;
            GUI_DrawObject(GUI_MODE_AUTO);
        }
        // Restored for the next object and for the caller.
        st.highlighted = highlighted;
    }
    UiPositionRegisters = saved_positions;
    UiColourRegisters = saved_colours;
}

// With start -1 the search begins at the head, otherwise after start. Pass the last result as
// start to find the next object with the same id. It stops at the first free slot in the chain and
// returns -1 when there are no more.
std::int16_t GUI_FindSelectable(std::uint8_t selection_id, std::int16_t start) {
    std::int16_t o = start < 0 ? UiDisplayObjectList.head
                               : (start < GUI_DISPLAY_OBJECTS ? UiDisplayObjects[start].next : -1);
    for (; o >= 0; o = UiDisplayObjects[o].next) {
        const DisplayObject& object = UiDisplayObjects[o];
        if (object.state == OBJECT_FREE) {
            return -1;
        }
        if ((object.state & OBJECT_SELECTABLE) != 0 && object.item.selection_id == selection_id) {
            return o;
        }
    }
    return -1;
}

// Takes the first free slot in a linear scan and returns -1 when the pool is full. The font
// pointer is not kept, because LoadObject looks it up again. Depth is clamped to 255.
std::int16_t GUI_CreateDisplayObject(const ItemState& item, std::uint16_t depth) {
    DisplayObjectList& list = UiDisplayObjectList;
    std::int16_t index = -1;
    for (std::int16_t i = 0; i < GUI_DISPLAY_OBJECTS; ++i) {
        if (UiDisplayObjects[i].state == OBJECT_FREE) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return -1;
    }
    DisplayObject& o = UiDisplayObjects[index];
    o.item = item;
    o.item.font = nullptr;
    o.positions = UiPositionRegisters;
    o.colours = UiColourRegisters;
    o.owner = -1;
    // OBJECT_DYNAMIC only marks the slot as taken until the caller stores the real state.
    o.state = OBJECT_DYNAMIC;  // in use; the caller sets the real state
    o.depth = static_cast<std::uint8_t>(std::min<std::uint16_t>(depth, 255));
    o.snapshot_length = 0;
    // Inserting after insert_after advances it, so re-created objects keep their order. For
    // example, after B is freed from A→B→C, insert_after is A; X gives A→X→C and then Y gives
    // A→X→Y→C. A negative insert_after inserts at the head.
    if (list.recreating != 0 && list.insert_after != GUI_INSERT_NONE) {
        const std::int16_t after = list.insert_after;
        o.prev = after;
        o.next = after < 0 ? list.head : UiDisplayObjects[after].next;
        if (after < 0) {
            list.head = index;
        } else {
            UiDisplayObjects[after].next = index;
        }
        if (o.next >= 0) {
            UiDisplayObjects[o.next].prev = index;
        } else {
            list.tail = index;
        }
        list.insert_after = index;
    } else {
        o.prev = list.tail;
        o.next = -1;
        if (list.tail >= 0) {
            UiDisplayObjects[list.tail].next = index;
        } else {
            list.head = index;
        }
        list.tail = index;
    }
    ++list.count;
    list.last_created = index;
    return index;
}

// Frees every object owned by this one first, recursively, then unlinks it. Returns its
// predecessor, or the head when it had none. An invalid or already free index returns -1 and
// changes nothing.
std::int16_t GUI_FreeDisplayObject(std::int16_t object) {
    if (object < 0 || object >= GUI_DISPLAY_OBJECTS ||
        UiDisplayObjects[object].state == OBJECT_FREE) {
        return -1;
    }
    for (std::int16_t i = 0; i < GUI_DISPLAY_OBJECTS; ++i) {
        if (i != object && UiDisplayObjects[i].state != OBJECT_FREE &&
            UiDisplayObjects[i].owner == object) {
            GUI_FreeDisplayObject(i);
        }
    }
    DisplayObjectList& list = UiDisplayObjectList;
    DisplayObject& o = UiDisplayObjects[object];
    if (o.prev >= 0) {
        UiDisplayObjects[o.prev].next = o.next;
    } else {
        list.head = o.next;
    }
    if (o.next >= 0) {
        UiDisplayObjects[o.next].prev = o.prev;
    } else {
        list.tail = o.prev;
    }
    const std::int16_t before = o.prev;
    o.state = OBJECT_FREE;
    o.prev = -1;
    o.next = -1;
    o.owner = -1;
    --list.count;
    if (list.last_created == object) {
        list.last_created = -1;
    }
    // The predecessor is where CreateDisplayObject inserts while recreating is set. It is -1 when
    // the freed object was the head.
    list.insert_after = before;
    return before >= 0 ? before : list.head;
}

void GUI_ResetDisplayObjects() {
    for (DisplayObject& o : UiDisplayObjects) {
        o.state = OBJECT_FREE;
        o.prev = -1;
        o.next = -1;
        o.owner = -1;
        o.snapshot_length = 0;
    }
    UiDisplayObjectList = DisplayObjectList{.head = -1,
                                            .tail = -1,
                                            .count = 0,
                                            .last_created = -1,
                                            .recreating = 0,
                                            .insert_after = GUI_INSERT_NONE};
}

// Returns the next dynamic object after object, skipping selectable-only ones. A free slot in the
// chain or the end of the chain gives -1.
std::int16_t GUI_NextDisplayObject(std::int16_t object) {
    if (object < 0 || object >= GUI_DISPLAY_OBJECTS) {
        return -1;
    }
    for (std::int16_t o = UiDisplayObjects[object].next; o >= 0; o = UiDisplayObjects[o].next) {
        const std::uint8_t state = UiDisplayObjects[o].state;
        if (state == OBJECT_FREE) {
            return -1;
        }
        if ((state & OBJECT_DYNAMIC) != 0) {
            return o;
        }
    }
    return -1;
}

// An object that is not dynamic never counts as changed. A dynamic object counts as changed when
// it has no bound variable, when no snapshot has been taken yet, when its variable's bytes differ
// from the snapshot, or when a bound colour differs from the stored one.
bool GUI_DisplayObjectChanged(std::int16_t object) {
    if (object < 0 || object >= GUI_DISPLAY_OBJECTS) {
        return false;
    }
    DisplayObject& o = UiDisplayObjects[object];
    if ((o.state & OBJECT_DYNAMIC) == 0) {
        return false;
    }
    ItemState& item = o.item;
    // An unbound dynamic object counts as changed on every call, so it is drawn on every pass.
    bool changed = item.var_bound == 0;
    if (!changed && item.var_value != nullptr) {
        if (o.snapshot_length == 0) {
            changed = true;
        } else if (item.var_type == UI_VAR_STRING) {
            const auto* now = static_cast<const char16_t*>(item.var_value);
            for (std::uint16_t i = 0; i < o.snapshot_length / 2; ++i) {
                char16_t then;
                std::memcpy(&then, o.snapshot + 2 * i, sizeof then);
                if (now[i] != then) {
                    changed = true;
                    break;
                }
                // Units after the snapshot's terminator are not compared. For example, a snapshot
                // "AB\0" against "AB\0X" is unchanged, while "ABC" against it is changed at the
                // third unit.
                if (then == 0) {
                    break;
                }
            }
        } else {
            changed = std::memcmp(item.var_value, o.snapshot, o.snapshot_length) != 0;
        }
    }
    // Colours 1, 3, 2, 4: a bound colour follows its variable.
    for (const int slot : {0, 2, 1, 3}) {
        const std::uint16_t binding = item.colour_var[slot];
        if (binding == UI_BINDING_NONE) {
            continue;
        }
        // A variable without an address reads as 0.
        const auto* address = static_cast<const std::uint8_t*>(GUI_GetVariable(binding).address);
        const std::uint8_t now = address != nullptr ? *address : 0;
        // The new colour is written into the object's own item, so the redraw uses it.
        if (now != item.colour[slot]) {
            item.colour[slot] = now;
            changed = true;
        }
    }
    return changed;
}

// Records the box the current item drew and grows the union box, which DrawInclude uses as the
// extent of an included record.
void GUI_RecordItemBox(std::int16_t left, std::int16_t top, std::int16_t right,
                       std::int16_t bottom) {
    ItemState& s = UiItemState;
    s.drawn_box[0] = left;
    s.drawn_box[1] = top;
    s.drawn_box[2] = right;
    s.drawn_box[3] = bottom;
    s.box_drawn = 1;
    PageInterpreter& st = UiPageState;
    // The first box after union_set is cleared starts the union, and later boxes only widen it.
    if (st.union_set == 0) {
        std::copy(std::begin(s.drawn_box), std::end(s.drawn_box), std::begin(st.union_box));
        st.union_set = 1;
    } else {
        st.union_box[0] = std::min(st.union_box[0], left);
        st.union_box[1] = std::min(st.union_box[1], top);
        st.union_box[2] = std::max(st.union_box[2], right);
        st.union_box[3] = std::max(st.union_box[3], bottom);
    }
}

// Draws again what lies under the item in UiItemState. This repaints the page clipped to the
// item's area when a page is loaded, otherwise the recorded background pictures clipped to it. It
// does nothing when the item has no area.
void GUI_RestoreBackground() {
    std::int16_t area[4];
    if (!AreaUnderItem(area)) {
        return;
    }
    if (PageLoaded()) {
        RepaintPage(area);
        return;
    }
    const UiDatabase& db = GUI_GetDatabase();
    for (const BackgroundPictureSlot& slot : UiBackgroundSlots) {
        if (slot.active == 0 || slot.picture >= db.picture_count) {
            continue;
        }
        GUI_DrawPicture(db.pictures[slot.picture], slot.x, slot.y, true, area[0], area[1], area[2],
                        area[3]);
    }
}

namespace {

// A text with a width uses its text background box, and other text uses its drawn box. Field types
// widen their rectangle by one pixel on each side whose style bit is set (1 left, 2 right, 4 top,
// 8 bottom); style 5, for example, widens left and top. Field types count only when the
// C3-transparent flag is set. Loads the item's font as a side effect.
bool AreaUnderItem(std::int16_t (&area)[4]) {
    ItemState& s = UiItemState;
    const std::uint8_t type = s.type;
    if (type == ITEM_TEXT || type == ITEM_VARIABLE_TEXT) {
        if (s.format[0].width > 0) {
            s.font = GUI_GetFont(s.format[0].font);
            const TextBox box = GUI_TextBackgroundBox();
            area[0] = box.left;
            area[1] = box.top;
            area[2] = box.right;
            area[3] = box.bottom;
            return true;
        }
        return DrawnBox(s, area);
    }
    if (Has(kIncludes, type)) {
        return DrawnBox(s, area);
    }
    if (Has(kFieldArea, type) && (s.format[0].flags & ITEM_FLAG_C3_TRANSPARENT) != 0) {
        const std::uint8_t style = s.format[0].style;
        area[0] = S16(s.coord[X] - ((style & 1U) != 0 ? 1 : 0));
        area[2] = S16(s.coord[X2] + ((style & 2U) != 0 ? 1 : 0));
        area[1] = S16(s.coord[Y] - ((style & 4U) != 0 ? 1 : 0));
        area[3] = S16(s.coord[Y2] + ((style & 8U) != 0 ? 1 : 0));
        return true;
    }
    return false;
}

// The page number alone is not enough: the record must still be found.
bool PageLoaded() {
    return UiPageState.page != kNoRecord && GUI_GetRecord(UiPageState.page) != nullptr;
}

bool DrawnBox(const ItemState& item, std::int16_t (&area)[4]) {
    if (item.box_drawn == 0) {
        return false;
    }
    std::copy(std::begin(item.drawn_box), std::end(item.drawn_box), std::begin(area));
    return true;
}

// Adds a coordinate's variable, load register and base; stores it when asked.
std::int16_t PlaceCoordinate(int coord, std::int16_t this_base, std::int16_t box_low,
                             std::int16_t box_high, bool x_registers) {
    ItemState& s = UiItemState;
    // Summed in 32 bits and clamped once, at the end.
    std::int32_t value = s.coord[coord];
    if (s.coord_var[coord] != 0) {
        const UiVariable& variable = GUI_GetVariable(s.coord_var[coord]);
        if (variable.address != nullptr) {
            value += GUI_ReadVariable(variable.address, variable.type);
        }
    }
    std::int16_t* registers = x_registers ? UiPositionRegisters.x : UiPositionRegisters.y;
    // A load or store index of 0 means none, so register 0 is never read or written by a
    // coordinate. The x registers serve X, X2 and R1, and the y registers serve Y, Y2 and R2.
    if (s.coord_load[coord] != 0) {
        value += registers[s.coord_load[coord]];
    }
    // Base 1 adds this_base: the previous item's position for X and Y, or this item's X or Y for
    // the others. Bases 2 and 3 add the previous box's low or high edge. For example, an X2 of 50
    // with base 1 and X = 20 gives 70.
    switch (s.coord_base[coord]) {
        case 1:
            value += this_base;
            break;
        case 2:
            value += box_low;
            break;
        case 3:
            value += box_high;
            break;
        default:
            break;
    }
    const std::int16_t placed = S16(value);
    // The clamped value is what is stored in the register.
    if (s.coord_store[coord] != 0) {
        registers[s.coord_store[coord]] = placed;
    }
    return placed;
}

// X and Y are placed first, because X2, Y2, R1 and R2 may be relative to them. They also become
// prev_x and prev_y for the next item's base 1. Alignment is applied only after all coordinates
// are placed.
void Position() {
    ItemState& s = UiItemState;
    const std::uint8_t type = s.type;
    const std::int16_t* box = s.prev_box;
    const std::int16_t x = PlaceCoordinate(X, s.prev_x, box[0], box[2], true);
    const std::int16_t y = PlaceCoordinate(Y, s.prev_y, box[1], box[3], false);
    s.coord[X] = x;
    s.coord[Y] = y;
    s.prev_x = x;
    s.prev_y = y;
    if (Has(kHasX2, type)) {
        s.coord[X2] = PlaceCoordinate(X2, x, box[0], box[2], true);
        s.coord[Y2] = PlaceCoordinate(Y2, y, box[1], box[3], false);
    }
    if (Has(kHasR1, type)) {
        s.coord[R1] = PlaceCoordinate(R1, x, box[0], box[2], true);
    }
    if (Has(kHasR2, type)) {
        s.coord[R2] = PlaceCoordinate(R2, y, box[1], box[3], false);
    }
    const std::uint8_t alignment = s.format[0].alignment;
    if (Has(kAlignedX2, type)) {
        const std::int32_t old_x = s.coord[X];
        const std::int32_t old_x2 = s.coord[X2];
        // Alignment 2 centres on X. For example, X 100 and X2 140 move back by 20, to 80 and 120.
        if (alignment == 2) {
            const std::int32_t shift = (old_x2 - old_x) / 2;
            s.coord[X] = S16(old_x - shift);
            s.coord[X2] = S16(old_x2 - shift);
        } else if (alignment == 3) {
            s.coord[X2] = S16(old_x);
            s.coord[X] = S16(2 * old_x - old_x2);
        }
    } else if (Has(kAlignedR1, type)) {
        // A circle's centre is X + R1, so alignment 2 centres it on X. For example, X 50 and R1 10
        // give X 40 with the centre at 50. Alignment 3 makes it end at X.
        if (alignment == 2) {
            s.coord[X] = S16(s.coord[X] - s.coord[R1]);
        } else if (alignment == 3) {
            s.coord[X] = S16(s.coord[X] - 2 * s.coord[R1]);
        }
    }
}

void SetPreviousBox(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    std::int16_t* box = UiItemState.prev_box;
    box[0] = S16(left);
    box[1] = S16(top);
    box[2] = S16(right);
    box[3] = S16(bottom);
}

// Sets the box that the next item's bases 2 and 3 refer to. The right edge is one past the item,
// so base 3 puts the next item just after it. Types in kKeepsPrevBox leave the box as it is.
void UpdatePreviousBox(std::uint8_t type) {
    const ItemState& s = UiItemState;
    const std::int32_t x = s.coord[X];
    const std::int32_t y = s.coord[Y];
    const std::int32_t r1 = s.coord[R1];
    const std::int32_t r2 = s.coord[R2];
    if (Has(kKeepsPrevBox, type)) {
        return;
    }
    switch (type) {
        case ITEM_TEXT:
        case ITEM_VARIABLE_TEXT:
            // A text that drew nothing leaves the previous box as it is.
            if (s.box_drawn != 0) {
                SetPreviousBox(s.drawn_box[0], s.drawn_box[1], s.drawn_box[2] + 1, s.drawn_box[3]);
            }
            return;
        case ITEM_POINT:
            SetPreviousBox(x, y, x + 1, y);
            return;
        case ITEM_CIRCLE:
        case ITEM_QUARTER_CIRCLE:
            // X is a circle's left edge. For example, X 10, Y 50 and R1 5 give the box 10..21,
            // 45..55.
            SetPreviousBox(x, y - r1, x + 2 * r1 + 1, y + r1);
            return;
        case ITEM_ELLIPSE:
        case ITEM_QUARTER_ELLIPSE:
            SetPreviousBox(x, y - r2, x + 2 * r1 + 1, y + r2);
            return;
        case ITEM_DRAW_HOOK:
            SetPreviousBox(x, y, x, y);
            return;
        default:
            SetPreviousBox(x, y, s.coord[X2] + 1, s.coord[Y2]);
            return;
    }
}

// Normal colours are colour 0 on colour 2, transparent with the C3 flag. Bright colours are colour
// 1 on colour 3, transparent with the C4 flag. NORMAL and HIGHLIGHT force a set and the
// propagation flag with it. AUTO draws bright for the highlighted item, and for anything drawn
// while an enclosing highlighted item left propagation set.
Colours ChooseColours(std::uint8_t mode, bool highlighted) {
    const ItemState& s = UiItemState;
    PageInterpreter& st = UiPageState;
    const std::uint32_t flags = s.format[0].flags;
    const Colours normal{s.colour[0], s.colour[2], (flags & ITEM_FLAG_C3_TRANSPARENT) != 0};
    const Colours bright{s.colour[1], s.colour[3], (flags & ITEM_FLAG_C4_TRANSPARENT) != 0};
    switch (mode) {
        case GUI_MODE_NORMAL:
            st.propagation = 0;
            return normal;
        case GUI_MODE_HIGHLIGHT:
            st.propagation = 1;
            return bright;
        default:
            if (highlighted) {
                st.propagation = 1;
                return bright;
            }
            return st.propagation != 0 ? bright : normal;
    }
}

// Orders the corners whichever way the record gives them.
void Ordered(std::int16_t (&box)[4]) {
    const ItemState& s = UiItemState;
    box[0] = std::min(s.coord[X], s.coord[X2]);
    box[1] = std::min(s.coord[Y], s.coord[Y2]);
    box[2] = std::max(s.coord[X], s.coord[X2]);
    box[3] = std::max(s.coord[Y], s.coord[Y2]);
}

void RecordBox(const std::int16_t (&box)[4]) {
    GUI_RecordItemBox(box[0], box[1], box[2], box[3]);
}

// UiTextBox is what the last text drawing set.
void RecordTextBox() {
    GUI_RecordItemBox(UiTextBox.left, UiTextBox.top, UiTextBox.right, UiTextBox.bottom);
}

// The background is filled only for a text with a width and non-transparent colours. Otherwise the
// text is drawn over what is already there.
void FillWidthBox(const Colours& colours) {
    if (UiItemState.format[0].width > 0 && !colours.transparent) {
        const TextBox box = GUI_TextBackgroundBox();
        GUI_FillRect(box.left, box.top, box.right, box.bottom, colours.background);
    }
}

// An unknown picture index draws nothing and records no box. The size is read from the picture's
// first four bytes, low byte first, and gives the recorded box.
void DrawPicture(bool background) {
    ItemState& s = UiItemState;
    const UiDatabase& db = GUI_GetDatabase();
    if (s.reference >= db.picture_count) {
        return;
    }
    const std::uint8_t* picture = db.pictures[s.reference];
    const std::int16_t x = s.coord[X];
    const std::int16_t y = s.coord[Y];
    GUI_DrawPicture(picture, x, y, false, 0, 0, 0, 0);
    const std::int32_t width = picture[0] | picture[1] << 8;
    const std::int32_t height = picture[2] | picture[3] << 8;
    GUI_RecordItemBox(x, y, S16(x + width - 1), S16(y + height - 1));
    // Recorded only when this is not a repaint, so a repaint does not record its pictures again.
    if (background && UiPageState.repainting == 0) {
        UiBackgroundSlots[UiBackgroundNextSlot] =
            BackgroundPictureSlot{.picture = s.reference, .x = x, .y = y, .active = 1};
        if (UiBackgroundNextSlot < GUI_BACKGROUND_SLOTS - 1) {
            ++UiBackgroundNextSlot;
        }
    }
}

// X is the left edge and X + R1 the centre, and a negative radius draws nothing. line_width holds
// an octant mask. The box extends from the centre only towards the groups of octants that are set.
// For example, mask 0x03 gives cx..cx+r and y..y+r.
void DrawCircle(const Colours& colours) {
    const ItemState& s = UiItemState;
    const std::int16_t r = s.coord[R1];
    if (r < 0) {
        return;
    }
    const std::int16_t x = s.coord[X];
    const std::int16_t y = s.coord[Y];
    const std::int16_t cx = S16(x + r);
    const std::uint32_t fill = colours.transparent ? COLOUR_NONE : colours.background;
    const std::uint8_t octants = s.line_width;
    const bool doubled = (s.format[0].flags & ITEM_FLAG_STYLE) != 0;
    if (octants == kOctantsWhole && !doubled) {
        GUI_DrawEllipse(cx, y, static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(r),
                        colours.foreground, fill, GUI_QUARTERS_ALL);
        GUI_RecordItemBox(x, S16(y - r), S16(x + 2 * r), S16(y + r));
        return;
    }
    GUI_DrawCircleArcs(cx, y, static_cast<std::uint16_t>(r), colours.foreground, octants, doubled);
    const auto any = [octants](std::uint8_t mask) { return (octants & mask) != 0; };
    GUI_RecordItemBox(any(0x3C) ? S16(cx - r) : cx, any(0xF0) ? S16(y - r) : y,
                      any(0xC3) ? S16(cx + r) : cx, any(0x0F) ? S16(y + r) : y);
}

// Radius 0 draws a plain rectangle and fills its inside only when there is one, that is, when the
// box is at least 3 pixels wide and high. Otherwise the fills, four corner quarters and four
// straight edges form the frame.
void DrawRoundedFrame(const Colours& colours) {
    const ItemState& s = UiItemState;
    const std::int16_t r = s.coord[R1];
    if (r < 0) {
        return;
    }
    std::int16_t b[4];
    Ordered(b);
    const std::uint8_t fg = colours.foreground;
    const std::uint8_t bg = colours.background;
    if (r == 0) {
        GUI_DrawRect(b[0], b[1], b[2], b[3], fg);
        if (!colours.transparent && b[2] - b[0] >= 2 && b[3] - b[1] >= 2) {
            GUI_FillRect(S16(b[0] + 1), S16(b[1] + 1), S16(b[2] - 1), S16(b[3] - 1), bg);
        }
        return;
    }
    if (!colours.transparent) {
        // Two crossing fills leave the corners to the quarter ellipses. For example, box 0,0,20,10
        // with r 3 fills 3,1..17,9 and 1,3..19,7.
        GUI_FillRect(S16(b[0] + r), S16(b[1] + 1), S16(b[2] - r), S16(b[3] - 1), bg);
        GUI_FillRect(S16(b[0] + 1), S16(b[1] + r), S16(b[2] - 1), S16(b[3] - r), bg);
    }
    const std::uint32_t fill = colours.transparent ? COLOUR_NONE : bg;
    const auto radius = static_cast<std::uint16_t>(r);
    GUI_DrawEllipse(S16(b[2] - r), S16(b[3] - r), radius, radius, fg, fill, GUI_QUARTER_1);
    GUI_DrawEllipse(S16(b[0] + r), S16(b[3] - r), radius, radius, fg, fill, GUI_QUARTER_2);
    GUI_DrawEllipse(S16(b[0] + r), S16(b[1] + r), radius, radius, fg, fill, GUI_QUARTER_3);
    GUI_DrawEllipse(S16(b[2] - r), S16(b[1] + r), radius, radius, fg, fill, GUI_QUARTER_4);
    GUI_DrawLine(S16(b[0] + r), b[1], S16(b[2] - r), b[1], fg);
    GUI_DrawLine(S16(b[0] + r), b[3], S16(b[2] - r), b[3], fg);
    GUI_DrawLine(b[0], S16(b[1] + r), b[0], S16(b[3] - r), fg);
    GUI_DrawLine(b[2], S16(b[1] + r), b[2], S16(b[3] - r), fg);
}

// Filled entirely with the foreground colour. Radius 0 gives a plain filled rectangle.
void DrawRoundedBox(const Colours& colours) {
    const ItemState& s = UiItemState;
    const std::int16_t r = s.coord[R1];
    if (r < 0) {
        return;
    }
    std::int16_t b[4];
    Ordered(b);
    const std::uint8_t fg = colours.foreground;
    if (r == 0) {
        GUI_FillRect(b[0], b[1], b[2], b[3], fg);
        return;
    }
    GUI_FillRect(S16(b[0] + r), b[1], S16(b[2] - r), b[3], fg);
    GUI_FillRect(b[0], S16(b[1] + r), b[2], S16(b[3] - r), fg);
    const auto radius = static_cast<std::uint16_t>(r);
    GUI_DrawEllipse(S16(b[2] - r), S16(b[3] - r), radius, radius, fg, fg, GUI_QUARTER_1);
    GUI_DrawEllipse(S16(b[0] + r), S16(b[3] - r), radius, radius, fg, fg, GUI_QUARTER_2);
    GUI_DrawEllipse(S16(b[0] + r), S16(b[1] + r), radius, radius, fg, fg, GUI_QUARTER_3);
    GUI_DrawEllipse(S16(b[2] - r), S16(b[1] + r), radius, radius, fg, fg, GUI_QUARTER_4);
}

// The low two bits of line_width choose the quarter (0→1, 1→2, 2→4, 3→8). The recorded box is
// X..X+R1, Y..Y+R2 whichever quarter it is.
void DrawQuarter(const Colours& colours, bool ellipse) {
    const ItemState& s = UiItemState;
    const std::int16_t r1 = s.coord[R1];
    const std::int16_t r2 = ellipse ? s.coord[R2] : r1;
    if (r1 < 0 || r2 < 0) {
        return;
    }
    const std::int16_t x = s.coord[X];
    const std::int16_t y = s.coord[Y];
    const std::uint32_t fill = colours.transparent ? COLOUR_NONE : colours.background;
    GUI_DrawEllipse(S16(x + r1), y, static_cast<std::uint16_t>(r1), static_cast<std::uint16_t>(r2),
                    colours.foreground, fill, static_cast<std::uint8_t>(1U << (s.line_width & 3U)));
    GUI_RecordItemBox(x, y, S16(x + r1), S16(y + r2));
}

void DrawByType(const Colours& colours, std::uint8_t mode) {
    ItemState& s = UiItemState;
    const std::int16_t x = s.coord[X];
    const std::int16_t y = s.coord[Y];
    std::int16_t box[4];
    switch (s.type) {
        case ITEM_TEXT: {
            FillWidthBox(colours);
            const std::uint16_t length = GUI_CopyText(s.text[0], s.text_length[0]);
            GUI_DrawTextLine(UiTextBuffer, length, colours.foreground, colours.background,
                             colours.transparent);
            RecordTextBox();
            break;
        }
        case ITEM_POINT: {
            const GraphicsContext* context = GUI_GetGraphicsContext();
            // The origin is added here explicitly, as it is for touch areas.
            GUI_PutPixel(S16(x + context->origin_x), S16(y + context->origin_y),
                         colours.foreground);
            GUI_RecordItemBox(x, y, x, y);
            break;
        }
        case ITEM_LINE:
            // With the style flag set, the line is dashed using the item's dash value.
            if ((s.format[0].flags & ITEM_FLAG_STYLE) != 0) {
                GUI_DrawDashedLine(x, y, s.coord[X2], s.coord[Y2], s.dash, colours.foreground);
            } else {
                GUI_DrawLine(x, y, s.coord[X2], s.coord[Y2], colours.foreground);
            }
            Ordered(box);
            RecordBox(box);
            break;
        case ITEM_FRAME:
            Ordered(box);
            GUI_DrawFrame(box[0], box[1], box[2], box[3], colours.foreground, colours.background,
                          colours.transparent,
                          s.line_width != 0 ? s.line_width : UiPageState.default_line_width);
            RecordBox(box);
            break;
        case ITEM_BOX:
        case ITEM_BACKGROUND_BOX:
            Ordered(box);
            GUI_FillRect(box[0], box[1], box[2], box[3],
                         s.type == ITEM_BOX ? colours.foreground : colours.background);
            RecordBox(box);
            break;
        case ITEM_INCLUDE:
        case ITEM_INCLUDE_BY_KEY:
        case ITEM_INCLUDE_TRACKED:
            DrawInclude(colours, mode);
            break;
        // With bit 0 set, the window is the item's box cut to the page window; otherwise it is the
        // whole page window. For example, box 10,10,300,50 in a page window 0,0,239,… gives right
        // edge 239. The window stays in the item state, so GUI_DrawObject clips to it again on
        // later redraws.
        case ITEM_CLIP: {
            const PageWindow& page = *GUI_GetPageWindow();
            if ((s.format[0].flags & ITEM_FLAG_BIT0) != 0) {
                Ordered(box);
                s.window[0] = std::max(box[0], page.x0);
                s.window[1] = std::max(box[1], page.y0);
                s.window[2] = std::min(box[2], page.x1);
                s.window[3] = std::min(box[3], page.y1);
            } else {
                s.window[0] = page.x0;
                s.window[1] = page.y0;
                s.window[2] = page.x1;
                s.window[3] = page.y1;
            }
            GUI_SetClip(s.window[0], s.window[1], s.window[2], s.window[3]);
            break;
        }
        case ITEM_VARIABLE_TEXT: {
            FillWidthBox(colours);
            // An unbound variable text still clears its width box but draws no text and records no
            // box.
            if (s.var_bound != 0 && s.var_value != nullptr) {
                const std::uint16_t length = ValueText();
                GUI_DrawTextLine(UiTextBuffer, length, colours.foreground, colours.background,
                                 colours.transparent);
                RecordTextBox();
            }
            break;
        }
        case ITEM_PICTURE:
        case ITEM_BACKGROUND_PICTURE:
            DrawPicture(s.type == ITEM_BACKGROUND_PICTURE);
            break;
        case ITEM_TEXT_FIELD: {
            const std::uint16_t length = GUI_CopyText(s.text[0], s.text_length[0]);
            GUI_DrawTextField(UiTextBuffer, length, colours.foreground, colours.background,
                              colours.transparent);
            GUI_RecordItemBox(x, y, s.coord[X2], s.coord[Y2]);
            break;
        }
        case ITEM_TOUCH_AREA: {
            // Touch areas are registered only by a real load, which cleared them beforehand. A
            // repaint leaves them as they are.
            if (UiPageState.repainting != 0) {
                break;
            }
            const GraphicsContext* context = GUI_GetGraphicsContext();
            GUI_TouchAddArea(S16(x + context->origin_x), S16(y + context->origin_y),
                             S16(s.coord[X2] + context->origin_x),
                             S16(s.coord[Y2] + context->origin_y), s.count);
            break;
        }
        case ITEM_VARIABLE_FIELD: {
            if (s.var_bound != 0 && s.var_value != nullptr) {
                // ValueText fills UiTextBuffer and returns its length before UI_Text_PrepareField
                // rewrites that same buffer into the field's form.
                const std::uint16_t length = UI_Text_PrepareField(
                    UiTextBuffer, std::size(UiTextBuffer), ValueText(),
                    static_cast<std::uint8_t>(UiLanguage < UI_LANGUAGE_COUNT ? UiLanguage : 0));
                GUI_DrawTextField(UiTextBuffer, length, colours.foreground, colours.background,
                                  colours.transparent);
                GUI_RecordItemBox(x, y, s.coord[X2], s.coord[Y2]);
            }
            break;
        }
        // The origin always returns to 0,0. Bit 0 makes the item's box the page window and clip,
        // and bit 1 moves the origin to X, Y for the items that follow.
        case ITEM_VIEWPORT: {
            GraphicsContext* context = GUI_GetGraphicsContext();
            context->origin_x = 0;
            context->origin_y = 0;
            if ((s.format[0].flags & ITEM_FLAG_BIT0) != 0) {
                Ordered(box);
                std::copy(std::begin(box), std::end(box), std::begin(s.window));
                *GUI_GetPageWindow() =
                    PageWindow{.x0 = box[0], .y0 = box[1], .x1 = box[2], .y1 = box[3]};
                GUI_SetClip(box[0], box[1], box[2], box[3]);
            }
            if ((s.format[0].flags & ITEM_FLAG_BIT1) != 0) {
                context->origin_x = x;
                context->origin_y = y;
            }
            break;
        }
        case ITEM_CIRCLE:
            DrawCircle(colours);
            break;
        case ITEM_ELLIPSE: {
            const std::int16_t r1 = s.coord[R1];
            const std::int16_t r2 = s.coord[R2];
            if (r1 < 0 || r2 < 0) {
                break;
            }
            const std::uint32_t fill = colours.transparent ? COLOUR_NONE : colours.background;
            GUI_DrawEllipse(S16(x + r1), y, static_cast<std::uint16_t>(r1),
                            static_cast<std::uint16_t>(r2), colours.foreground, fill,
                            GUI_QUARTERS_ALL);
            // As for a circle, X is the left edge and the centre lies at X + R1.
            GUI_RecordItemBox(x, S16(y - r2), S16(x + 2 * r1), S16(y + r2));
            break;
        }
        case ITEM_ROUNDED_FRAME:
            DrawRoundedFrame(colours);
            break;
        case ITEM_ROUNDED_BOX:
            DrawRoundedBox(colours);
            break;
        case ITEM_QUARTER_CIRCLE:
            DrawQuarter(colours, false);
            break;
        case ITEM_QUARTER_ELLIPSE:
            DrawQuarter(colours, true);
            break;
        case ITEM_DRAW_HOOK:
            // Only the first active slot with a matching id is called, with the item's position.
            // It records no box.
            for (const DrawHookSlot& hook : UiDrawHooks) {
                if (hook.active != 0 && hook.hook_id == s.hook_id && hook.function != nullptr) {
                    hook.function(s.hook_id, x, y);
                    break;
                }
            }
            break;
        default:
            break;
    }
}

// The record an include item shows, or kNoRecord.
std::uint16_t ChooseRecord() {
    const ItemState& s = UiItemState;
    // Every other include shows its reference record directly.
    if (s.type != ITEM_INCLUDE_BY_KEY) {
        return s.reference;
    }
    if (s.reference == kNoRecord) {
        return kNoRecord;
    }
    const UiDatabase& db = GUI_GetDatabase();
    // An unbound key include compares against 0.
    const std::int32_t value = s.var_bound != 0 ? GUI_ReadVariable(s.var_value, s.var_type) : 0;
    // Searches the key table rows reference..reference+count−1 for the variable's value, stopping
    // at the table's end. For example, reference 40, count 3 and keys[41] = 2 with value 2 choose
    // record 41.
    for (std::uint32_t k = 0; k < s.count; ++k) {
        const std::uint32_t id = s.reference + k;
        if (id >= db.key_count || id >= kNoRecord) {
            break;
        }
        if (db.keys[id] == value) {
            return static_cast<std::uint16_t>(id);
        }
    }
    // Without a match, the reference row is used only when its own key is kNoRecord. Otherwise
    // nothing is shown.
    if (s.reference < db.key_count && db.keys[s.reference] == kNoRecord) {
        return s.reference;
    }
    return kNoRecord;
}

// Interprets the chosen record nested inside this item, with the include's object as owner of
// every object created inside it. The include's box is its width box, else the union of what the
// inner items drew, else none. UiItemState is left as the inner items left it, and only the
// resulting box is written into it.
void DrawInclude(const Colours& colours, std::uint8_t mode) {
    PageInterpreter& st = UiPageState;
    const bool has_width = UiItemState.format[0].width > 0;
    TextBox width_box{};
    if (has_width) {
        width_box = GUI_TextBackgroundBox();
        if (!colours.transparent) {
            GUI_FillRect(width_box.left, width_box.top, width_box.right, width_box.bottom,
                         colours.background);
        }
    }
    const std::uint16_t chosen = ChooseRecord();
    if (chosen == kNoRecord) {
        return;
    }
    // The nested interpretation overwrites these, and the including level needs them back.
    const std::int16_t saved_owner = st.owner;
    const TextBox saved_width_box = UiWidthBox;
    std::int16_t saved_union[4];
    std::copy(std::begin(st.union_box), std::end(st.union_box), std::begin(saved_union));
    const std::uint8_t saved_union_set = st.union_set;
    const std::int16_t saved_object = st.current_object;
    if (saved_object >= 0) {
        // Only an include with its own object becomes the owner, so that freeing it frees its
        // inner objects too.
        st.owner = saved_object;
    }
    ++st.depth;
    st.union_set = 0;
    // A record that is not found gives null, which interprets nothing.
    GUI_InterpretRecord(GUI_GetRecord(chosen), mode);
    --st.depth;
    const bool inner_drawn = st.union_set != 0;
    std::int16_t inner[4];
    std::copy(std::begin(st.union_box), std::end(st.union_box), std::begin(inner));
    st.owner = saved_owner;
    UiWidthBox = saved_width_box;
    std::copy(std::begin(saved_union), std::end(saved_union), std::begin(st.union_box));
    st.union_set = saved_union_set;
    st.current_object = saved_object;
    if (has_width) {
        GUI_RecordItemBox(width_box.left, width_box.top, width_box.right, width_box.bottom);
    } else if (inner_drawn) {
        GUI_RecordItemBox(inner[0], inner[1], inner[2], inner[3]);
    } else {
        UiItemState.box_drawn = 0;
    }
}

// The bound variable as text in the text buffer: a string unchanged, any other value in the
// item's number format. Returns the length.
std::uint16_t ValueText() {
    const ItemState& s = UiItemState;
    std::uint16_t length = 0;
    // A string is copied up to its terminator or UI_STRING_VARIABLE_UNITS units. A number is
    // formatted into UiNumberText and widened byte by byte.
    if (s.var_type == UI_VAR_STRING) {
        const auto* text = static_cast<const char16_t*>(s.var_value);
        while (length < UI_STRING_VARIABLE_UNITS && text[length] != 0) {
            UiTextBuffer[length] = text[length];
            ++length;
        }
    } else {
        length = GUI_FormatVariable(GUI_ReadVariable(s.var_value, s.var_type), s.var_type);
        for (std::uint16_t i = 0; i < length; ++i) {
            UiTextBuffer[i] = static_cast<char16_t>(static_cast<unsigned char>(UiNumberText[i]));
        }
    }
    // Terminated, so the buffer must hold one unit more than the length.
    UiTextBuffer[length] = 0;
    return length;
}

// The variable's bytes as they are now; a string up to its terminator (a string variable may be
// shorter than the snapshot).
void TakeSnapshot(DisplayObject& object) {
    // Sets snapshot_length to 0 first, so an unbound or untyped variable leaves no snapshot and
    // GUI_DisplayObjectChanged keeps reporting it as changed.
    const ItemState& item = object.item;
    object.snapshot_length = 0;
    if (item.var_bound == 0 || item.var_value == nullptr) {
        return;
    }
    std::uint16_t bytes = 0;
    switch (item.var_type) {
        case UI_VAR_BOOL:
        case UI_VAR_U8:
        case UI_VAR_S8:
        case UI_VAR_U8_B:
            bytes = 1;
            break;
        case UI_VAR_U16:
        case UI_VAR_S16:
            bytes = 2;
            break;
        case UI_VAR_U32:
        case UI_VAR_S32:
        case UI_VAR_RAW32:
            bytes = 4;
            break;
        case UI_VAR_RAW64:
            bytes = 8;
            break;
        case UI_VAR_STRING: {
            const auto* text = static_cast<const char16_t*>(item.var_value);
            std::uint16_t units = 0;
            // The count includes the terminator: "AB" gives 3 units, or 6 bytes. A string reaching
            // kStringUnits is cut without one.
            while (units < kStringUnits) {
                const char16_t unit = text[units++];
                if (unit == 0) {
                    break;
                }
            }
            bytes = static_cast<std::uint16_t>(2 * units);
            break;
        }
        default:
            return;
    }
    std::memcpy(object.snapshot, item.var_value, bytes);
    object.snapshot_length = bytes;
}

// Restores everything the object captured at creation. The font is looked up again because the
// object keeps none.
void LoadObject(const DisplayObject& object) {
    UiItemState = object.item;
    UiItemState.font = GUI_GetFont(UiItemState.format[0].font);
    UiPositionRegisters = object.positions;
    UiColourRegisters = object.colours;
}

// Everything the interpretation changes is put back afterwards; the clip rectangle returns to
// the whole screen, as after every item drawn outside a page load.
void RepaintPage(const std::int16_t (&area)[4]) {
    const std::uint8_t* record = GUI_GetRecord(UiPageState.page);
    GraphicsContext* context = GUI_GetGraphicsContext();
    PageWindow* window = GUI_GetPageWindow();
    // Every global the interpretation touches is saved, so the repaint leaves no trace in the
    // state of the item being drawn or in the object list.
    const ItemState saved_item = UiItemState;
    const std::uint8_t* saved_read = UiReadPointer;
    const PositionRegisters saved_positions = UiPositionRegisters;
    const ColourRegisters saved_colours = UiColourRegisters;
    const PageInterpreter saved_state = UiPageState;
    const DisplayObjectList saved_list = UiDisplayObjectList;
    const TextBox saved_text_box = UiTextBox;
    const TextBox saved_width_box = UiWidthBox;
    const PageWindow saved_window = *window;
    const std::int16_t origin_x = context->origin_x;
    const std::int16_t origin_y = context->origin_y;

    // Starts from the state captured at load. loading and repainting set make GUI_DrawObject skip
    // per-item clipping and object creation, DrawPicture skip background slots, and touch areas
    // stay as they are.
    UiItemState = g_page_start_item;
    UiColourRegisters = g_page_start_colours;
    UiPositionRegisters = PositionRegisters{};
    UiDisplayObjectList.recreating = 0;
    PageInterpreter& st = UiPageState;
    st.loading = 1;
    st.repainting = 1;
    st.depth = 0;
    st.propagation = 0;
    st.current_object = -1;
    st.owner = -1;
    st.union_set = 0;
    st.default_line_width = 1;
    *window = PageWindow{.x0 = 0, .y0 = 0, .x1 = GUI_WIDTH - 1, .y1 = GUI_HEIGHT - 1};
    context->origin_x = 0;
    context->origin_y = 0;
    // The area is ordered and shifted by the saved origin. For example, area 30,10,20,40 with
    // origin 5,0 gives 25,10..35,40. The clip bound set here stays until GUI_ClearClipBound, while
    // the clip itself opens to the whole screen.
    GUI_SetClipBound(
        S16(std::min(area[0], area[2]) + origin_x), S16(std::min(area[1], area[3]) + origin_y),
        S16(std::max(area[0], area[2]) + origin_x), S16(std::max(area[1], area[3]) + origin_y));
    GUI_SetClip(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1);
    GUI_InterpretRecord(record, GUI_MODE_AUTO);
    GUI_ClearClipBound();

    // All saved state comes back before the clip returns to the whole screen.
    UiItemState = saved_item;
    UiReadPointer = saved_read;
    UiPositionRegisters = saved_positions;
    UiColourRegisters = saved_colours;
    UiPageState = saved_state;
    UiDisplayObjectList = saved_list;
    UiTextBox = saved_text_box;
    UiWidthBox = saved_width_box;
    *window = saved_window;
    context->origin_x = origin_x;
    context->origin_y = origin_y;
    GUI_SetClip(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1);
}

// The variable binding, the ascent and descent overrides of the three formats, and the colour
// adjustments survive GUI_ResetItemState. Everything else returns to defaults before a page is
// interpreted.
void ResetForPage() {
    ItemState& s = UiItemState;
    // What stays from the last item decoded.
    const void* var_value = s.var_value;
    const std::uint8_t var_type = s.var_type;
    const std::uint8_t var_bound = s.var_bound;
    const std::uint16_t var_index = s.var_index;
    std::uint8_t ascent[3];
    std::uint8_t descent[3];
    for (int g = 0; g < 3; ++g) {
        ascent[g] = s.format[g].ascent_override;
        descent[g] = s.format[g].descent_override;
    }
    std::int16_t adjust[4];
    std::copy(std::begin(s.colour_adjust), std::end(s.colour_adjust), std::begin(adjust));

    GUI_ResetItemState();
    s.var_value = var_value;
    s.var_type = var_type;
    s.var_bound = var_bound;
    s.var_index = var_index;
    for (int g = 0; g < 3; ++g) {
        // Each format starts transparent (C3), with no width, font 0, alignment 1 and character
        // mode 2.
        s.format[g] = TextFormat{.flags = ITEM_FLAG_C3_TRANSPARENT,
                                 .width = 0,
                                 .ascent_override = ascent[g],
                                 .descent_override = descent[g],
                                 .font = 0,
                                 .alignment = 1,
                                 .char_mode = 2,
                                 .style = 0};
    }
    std::copy(std::begin(adjust), std::end(adjust), std::begin(s.colour_adjust));
    // Default number format: field width 10, no decimals, field alignment 2.
    s.field_width = 10;
    s.decimals = 0;
    s.field_alignment = 2;
    s.format_code = 0;
    UiPositionRegisters = PositionRegisters{};

    PageInterpreter& st = UiPageState;
    st.default_line_width = 1;
    std::fill(std::begin(UiBackgroundSlots), std::end(UiBackgroundSlots), BackgroundPictureSlot{});
    UiBackgroundNextSlot = 0;
    // The new page starts with no touch areas, dirty tracking on, no display objects, and the
    // whole screen as page window, item window and clip.
    GUI_TouchClearAreas();
    GUI_SetDirtyTracking(1);
    GUI_ResetDisplayObjects();
    *GUI_GetPageWindow() = PageWindow{.x0 = 0, .y0 = 0, .x1 = GUI_WIDTH - 1, .y1 = GUI_HEIGHT - 1};
    s.window[0] = 0;
    s.window[1] = 0;
    s.window[2] = GUI_WIDTH - 1;
    s.window[3] = GUI_HEIGHT - 1;
    GUI_SetClip(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1);
    st.depth = 0;
    st.propagation = 0;
    st.current_object = -1;
    st.owner = -1;
    st.union_set = 0;
}

}  // namespace
