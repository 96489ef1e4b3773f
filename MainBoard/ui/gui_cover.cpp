#include "gui_cover.h"

#include <array>
#include <cstring>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_widget.h"
#include "ui_db_variables.h"

namespace {

constexpr std::size_t kRecords = 10;  // the screen pool's slots
constexpr std::size_t kEntries = 1200;
constexpr std::size_t kArenaBytes = 48 * 1024;

// One page variable as it was: `bytes` bytes at `address`, kept at `offset` in the arena.
struct KeptVariable {
    void* address;
    std::uint16_t offset;
    std::uint16_t bytes;
    // Put back only while this text is empty (none: always): an item's text and text id come
    // back when a child emptied the text, not when a child entered a text for the opener.
    const char16_t* when_empty;
};

struct CoverRecord {
    ScreenWidget* screen;
    std::uint16_t first_entry;
    std::uint16_t entry_end;
    std::uint16_t arena_end;
    std::uint8_t title_path_count;
    std::uint8_t title_path_key_1;
    std::uint8_t title_path_key_2;
    std::uint8_t title_path_form;
};

std::array<CoverRecord, kRecords> g_records;
std::size_t g_record_count;
std::array<KeptVariable, kEntries> g_entries;
std::array<std::uint8_t, kArenaBytes> g_arena;

void WriteBack(const CoverRecord& record);
std::size_t EntryEnd();
std::size_t ArenaEnd();
void KeepShownVariables(CoverRecord& record);
void KeepTree(WidgetHeader* root, CoverRecord& record);
void KeepWidget(WidgetHeader* widget, CoverRecord& record);
void Keep(void* address, std::size_t bytes, CoverRecord& record,
          const char16_t* when_empty = nullptr);
void LeaveOut(const void* address, CoverRecord& record);
std::size_t TextBytes(const char16_t* text);
std::size_t FindRecord(const ScreenWidget* screen);
CoverRecord& OpenRecord(ScreenWidget* screen);

}  // namespace

void GUI_Cover_Keep(ScreenWidget* screen) {
    if (screen == nullptr) {
        return;
    }
    GUI_Cover_Forget(screen);
    if (g_record_count == kRecords) {
        return;
    }
    CoverRecord& record = OpenRecord(screen);
    KeepShownVariables(record);
    KeepTree(&screen->header, record);
    if (screen->header.next != nullptr) {
        KeepTree(screen->header.next, record);  // the overlay's companion
    }
}

void GUI_Cover_Forget(const ScreenWidget* screen) {
    const std::size_t found = FindRecord(screen);
    if (found == g_record_count) {
        return;
    }
    g_records[found].screen = nullptr;  // its slot may hold another screen later
    while (g_record_count != 0 && g_records[g_record_count - 1].screen == nullptr) {
        --g_record_count;
    }
}

void GUI_Cover_Restore(ScreenWidget* screen) {
    const std::size_t found = FindRecord(screen);
    if (found == g_record_count) {
        return;
    }
    WriteBack(g_records[found]);
    g_record_count = found;
}

void GUI_Cover_DrawUnder(ScreenWidget* top, ScreenWidget* opener) {
    const std::size_t found = FindRecord(opener);
    if (found == g_record_count || FindRecord(top) != g_record_count) {
        GUI_DrawScreenItself(&opener->header);
        return;
    }
    // What the opener's record overwrites is kept as it is now and written back after the draw.
    if (g_record_count == kRecords) {
        GUI_DrawScreenItself(&opener->header);
        return;
    }
    const CoverRecord& under = g_records[found];
    CoverRecord& now = OpenRecord(top);
    for (std::size_t e = under.first_entry; e < under.entry_end; ++e) {
        Keep(g_entries[e].address, g_entries[e].bytes, now);
    }
    WriteBack(under);
    GUI_DrawScreenItself(&opener->header);
    GUI_Cover_Restore(top);
}

void GUI_Cover_Reset() {
    g_record_count = 0;
}

namespace {

void WriteBack(const CoverRecord& record) {
    for (std::size_t e = record.first_entry; e < record.entry_end; ++e) {
        const KeptVariable& kept = g_entries[e];
        if (kept.when_empty != nullptr && *kept.when_empty != u'\0') {
            continue;
        }
        std::memcpy(kept.address, &g_arena[kept.offset], kept.bytes);
    }
    UiVar_title_path_count = record.title_path_count;
    UiVar_title_path_key_1 = record.title_path_key_1;
    UiVar_title_path_key_2 = record.title_path_key_2;
    UiVar_title_path_form = record.title_path_form;
}

// The next free record for screen, empty, with the title path as it is now. The caller has made
// sure a slot is free.
CoverRecord& OpenRecord(ScreenWidget* screen) {
    const auto entry_end = static_cast<std::uint16_t>(EntryEnd());
    const auto arena_end = static_cast<std::uint16_t>(ArenaEnd());
    CoverRecord& record = g_records[g_record_count++];
    record = CoverRecord{.screen = screen,
                         .first_entry = entry_end,
                         .entry_end = entry_end,
                         .arena_end = arena_end,
                         .title_path_count = UiVar_title_path_count,
                         .title_path_key_1 = UiVar_title_path_key_1,
                         .title_path_key_2 = UiVar_title_path_key_2,
                         .title_path_form = UiVar_title_path_form};
    return record;
}

std::size_t EntryEnd() {
    return g_record_count == 0 ? 0 : g_records[g_record_count - 1].entry_end;
}

std::size_t ArenaEnd() {
    return g_record_count == 0 ? 0 : g_records[g_record_count - 1].arena_end;
}

// The variables the loaded page (the covered screen's) shows through its display objects, also
// those no widget of the screen owns (a pager's keys and page number the screen leaves hidden).
void KeepShownVariables(CoverRecord& record) {
    for (std::int16_t o = UiDisplayObjectList.head; o >= 0; o = UiDisplayObjects[o].next) {
        const DisplayObject& object = UiDisplayObjects[o];
        if (object.state == OBJECT_FREE) {
            break;
        }
        if (object.item.var_bound != 0 && object.snapshot_length != 0) {
            Keep(const_cast<void*>(object.item.var_value), object.snapshot_length, record);
        }
    }
}

void KeepTree(WidgetHeader* root, CoverRecord& record) {
    // Depth first over the whole tree; trees are small (the walk queue's limit holds them).
    for (WidgetHeader* child = root->child; child != nullptr; child = child->next) {
        KeepWidget(child, record);
        KeepTree(child, record);
    }
}

void KeepWidget(WidgetHeader* widget, CoverRecord& record) {
    const GuiPool pool = GUI_PoolOf(widget);
    if (pool == GUI_POOL_MENU_ITEMS) {
        auto* item = reinterpret_cast<MenuItemWidget*>(widget);
        Keep(item->state, 1, record);
        Keep(item->flag, 1, record);
        // What a child enters for its opener (the keyboard, the date and choice popups) comes
        // back through the item's text: it is put back only when a child emptied it (a child's
        // item that shared it was released, or the child reset the general items), and the
        // item's text id with it, before it, while the text is still found empty.
        LeaveOut(item->text_id, record);
        Keep(item->text_id, sizeof(std::uint16_t), record, item->text);
        LeaveOut(item->text, record);
        Keep(item->text, TextBytes(item->text), record, item->text);
    } else if (pool == GUI_POOL_ELEMENTS) {
        auto* element = reinterpret_cast<ElementWidget*>(widget);
        // Labels, titles and message texts: a popup over a popup writes the shared message
        // elements. Item texts are left alone: they carry what a child enters for its opener.
        Keep(element->state, 1, record);
        Keep(element->text_id, sizeof(std::uint16_t), record);
        Keep(element->text, TextBytes(element->text), record);
    }
}

// The later record of the same address wins on restore, as entries are written in order.
void Keep(void* address, std::size_t bytes, CoverRecord& record, const char16_t* when_empty) {
    if (address == nullptr || bytes == 0 || record.entry_end == kEntries ||
        record.arena_end + bytes > kArenaBytes) {
        return;
    }
    g_entries[record.entry_end++] = KeptVariable{.address = address,
                                                 .offset = record.arena_end,
                                                 .bytes = static_cast<std::uint16_t>(bytes),
                                                 .when_empty = when_empty};
    std::memcpy(&g_arena[record.arena_end], address, bytes);
    record.arena_end = static_cast<std::uint16_t>(record.arena_end + bytes);
}

// The entries of the record at `address` restore nothing (their length becomes 0).
void LeaveOut(const void* address, CoverRecord& record) {
    if (address == nullptr) {
        return;
    }
    for (std::size_t e = record.first_entry; e < record.entry_end; ++e) {
        if (g_entries[e].address == address) {
            g_entries[e].bytes = 0;
        }
    }
}

// The text with its terminator, at most ITEM_TEXT_UNITS units.
std::size_t TextBytes(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    std::size_t units = 0;
    while (units + 1 < ITEM_TEXT_UNITS && text[units] != u'\0') {
        ++units;
    }
    return (units + 1) * sizeof(char16_t);
}

std::size_t FindRecord(const ScreenWidget* screen) {
    for (std::size_t r = 0; r < g_record_count; ++r) {
        if (g_records[r].screen == screen) {
            return r;
        }
    }
    return g_record_count;
}

}  // namespace
