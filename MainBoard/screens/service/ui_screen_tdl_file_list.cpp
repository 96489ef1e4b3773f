// The file transfer screen 0xA096 and the file list it shares with the run screen.
#include "ui_db_text_ids.h"
#include "ui_screen_tdl_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app_data.h"
#include "app_format.h"
#include "gui_dynamic_text.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_page_ids.h"
#include "ui_main.h"
#include "ui_qdx_common.h"
#include "ui_screen_tdl_file_private.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

// Row order is the entry number: CollectFiles and EntrySize index this table directly, so
// reordering rows changes which sensor entry a list position reads.
const TdlFileRow TdlFileTable[TDL_FILE_ENTRIES] = {
    {0x1030001, 0x1040908, 0x1040904},
    {0x1030002, 0x1040909, 0x1040905},
    {0x1030003, 0x104090A, 0x1040906},
    {0x1030004, 0x104090B, 0x1040907},
};

std::uint8_t TdlSelectedChannel = 0;
std::uint8_t TdlFilePosition = 0;
TdlChannelList TdlChannels{};
TdlFileList TdlFiles{};

namespace {

constexpr std::uint32_t kItemChannel = 12317;
constexpr std::uint32_t kItemFile = 12320;
constexpr std::uint32_t kItemDownload = 12321;
constexpr std::uint32_t kItemCreate = 12323;
constexpr std::uint16_t kDynamicFirstFile = 0xFFEE;  // entry i: 0xFFEE - i

// ---- The file transfer screen -------------------------------------------------------------------

std::uint32_t TransferInit(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // The channel list is rebuilt on every init from the quick setup's TDL channel list. The first
    // listed channel becomes the selected one, or channel 0 when none is listed, and the file
    // position restarts at the first file.
    TdlChannels = TdlChannelList{};
    TdlChannels.count =
        UI_ScreenTdlQuickSetup_ListChannels(TdlChannels.text_ids, TdlChannels.channels);
    TdlSelectedChannel = TdlChannels.count > 0 ? TdlChannels.channels[0] : 0;
    TdlFilePosition = 0;
    return 1;
}

std::uint32_t RefreshChannel(MenuItemWidget* item) {
    UI_Item_SetChoices(item, TdlChannels.count);
    // The first channel's text is shown first so the row has a text even when the selected channel
    // is not in the list; the loop then replaces it with the selected channel's text. The last
    // argument is 1 only with two or more channels, the same limit below which ChooseChannel opens
    // no list.
    ShowText(item, TdlChannels.count > 0 ? TdlChannels.text_ids[0] : TEXT_ID_EMPTY,
             TdlChannels.count > 1 ? 1 : 0);
    for (std::uint8_t k = 0; k < TdlChannels.count; ++k) {
        if (TdlChannels.channels[k] == TdlSelectedChannel) {
            ShowText(item, TdlChannels.text_ids[k], TdlChannels.count > 1 ? 1 : 0);
        }
    }
    return 1;
}

std::uint32_t ChooseChannel(MenuItemWidget* item) {
    if (TdlChannels.count < 2) {
        return 0;
    }
    return OpenChoices(item, TdlChannels.text_ids, TdlChannels.count);
}

std::uint32_t OnChannelChosen(WidgetHeader* widget, const AppEvent* event) {
    // argument3 is an index into the channel list, not a channel number; an index past the count
    // changes nothing. A new channel has its own files, so the position restarts at 0 and the
    // whole screen is refreshed after the item handler, which rereads the list through
    // RefreshFile.
    if (event->code == EVT_SET_VALUE && event->argument3 < TdlChannels.count) {
        TdlSelectedChannel = TdlChannels.channels[event->argument3];
        TdlFilePosition = 0;
        const std::uint32_t result = GUI_ItemHandler(widget, event);
        RefreshScreen(widget);
        return result;
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t RefreshFile(MenuItemWidget* item) {
    // Every refresh rereads the four entries of the selected channel. A stored position past the
    // new count, such as position 2 after the list shrinks to 2 files, falls back to the first
    // file.
    UI_TdlFile_CollectFiles();
    if (TdlFiles.count == 0) {
        ShowText(item, TEXT_ID_CHOICE_NONE, 0);
        return 1;
    }
    if (TdlFilePosition >= TdlFiles.count) {
        TdlFilePosition = 0;
    }
    ShowText(item, TdlFiles.text_ids[TdlFilePosition], TdlFiles.count > 1 ? 1 : 0);
    return 1;
}

std::uint32_t ChooseFile(MenuItemWidget* item) {
    if (TdlFiles.count == 0) {
        return 0;
    }
    return OpenChoices(item, TdlFiles.text_ids, TdlFiles.count);
}

std::uint32_t OnFileChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code == EVT_SET_VALUE && event->argument3 < TdlFiles.count) {
        // The position indexes TdlFiles, not the sensor entries; TdlFiles.entries maps it to the
        // entry.
        TdlFilePosition = static_cast<std::uint8_t>(event->argument3);
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t RefreshDownload(MenuItemWidget* item) {
    if (TdlFiles.count == 0) {
        Hide(item);
        return 1;
    }
    ShowText(item, TEXT_ID_TDL_FILE_DOWNLOAD);
    return 1;
}

std::uint32_t OnDownload(MenuItemWidget*) {
    // The row is hidden without files, but activation is checked again so nothing opens with an
    // empty list.
    if (TdlFiles.count == 0) {
        return 0;
    }
    // The last event field is the run screen's mode: 1 download here, 0 create in OnCreate.
    Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_TDL_FILE_TRANSFER_RUN, 0, 1});
    return 1;
}

std::uint32_t OnCreate(MenuItemWidget*) {
    Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_TDL_FILE_TRANSFER_RUN, 0, 0});
    return 1;
}

}  // namespace

namespace tdl_file {

void ReadName(DataItemId item, char* out, std::size_t capacity) {
    // Zeroing first and forcing the last byte to zero after the read keeps the result terminated
    // even when the name fills the buffer.
    std::memset(out, 0, capacity);
    APP_DATA_GetString(item, TdlSelectedChannel, out, capacity);
    out[capacity - 1] = '\0';
}

std::uint32_t EntrySize(std::uint8_t entry) {
    // size starts at 0, the value the list reads as no file.
    std::uint32_t size = 0;
    APP_DATA_Get(TdlFileTable[entry].size, TdlSelectedChannel, &size, sizeof size);
    return size;
}

}  // namespace tdl_file

void UI_TdlFile_ShownName(const char* name, std::size_t size, char16_t* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) {
        return;
    }
    std::size_t n = 0;
    // Copying stops at the first of: size bytes, 8 characters, one unit short of capacity (kept
    // for the terminator), or a NUL. Bytes outside 0x20-0x7E become '?', so "AB\x01C" shows as
    // "AB?C".
    for (std::size_t k = 0; name != nullptr && k < size && k < TDL_FILE_SHOWN_NAME &&
                            n + 1 < capacity && name[k] != '\0';
         ++k) {
        const auto c = static_cast<unsigned char>(name[k]);
        out[n++] = c >= 0x20 && c < 0x7F ? static_cast<char16_t>(c) : u'?';
    }
    out[n] = u'\0';
}

void UI_TdlFile_SizeText(std::uint32_t bytes, char* out, std::size_t capacity) {
    char number[16];
    std::size_t length =
        APP_FORMAT_FixedDouble(static_cast<double>(bytes) / 1024.0, 0, number, sizeof number);
    // An empty result, or "0" for files under half a kilobyte (500 / 1024 = 0.49), becomes "1", so
    // a listed file never shows 0KB.
    if (length == 0 || (length == 1 && number[0] == '0')) {
        number[0] = '1';
        number[1] = '\0';
    }
    std::snprintf(out, capacity, "%sKB", number);
}

std::uint8_t UI_TdlFile_CollectFiles() {
    using tdl_file::EntrySize;
    using tdl_file::ReadName;
    // The list is rebuilt compacted: only entries with a nonzero size are kept, in entry order.
    // With files in entries 1 and 3, count is 2, text_ids are 0xFFED and 0xFFEB and entries are 1
    // and 3.
    TdlFiles = TdlFileList{};
    for (std::uint8_t entry = 0; entry < TDL_FILE_ENTRIES; ++entry) {
        if (EntrySize(entry) == 0) {
            continue;
        }
        // Eight characters plus a terminator, so at most 8 bytes of the name are read and shown.
        char name[TDL_FILE_SHOWN_NAME + 1];
        ReadName(TdlFileTable[entry].name, name, sizeof name);
        const auto text_id = static_cast<std::uint16_t>(kDynamicFirstFile - entry);
        UI_TdlFile_ShownName(name, sizeof name, GUI_GetDynamicText(text_id),
                             GUI_DYNAMIC_TEXT_UNITS);
        TdlFiles.text_ids[TdlFiles.count] = text_id;
        TdlFiles.entries[TdlFiles.count] = entry;
        ++TdlFiles.count;
    }
    return TdlFiles.count;
}

ScreenWidget* UI_ScreenTdlFileTransfer_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_TDL_FILE_TRANSFER, PAGE_ID_TDL_FILE_TRANSFER, nullptr,
                                       opener, argument, TransferInit, nullptr);
    UI_Widget_ResetTemplates();
    WidgetHeader* screen = &s->header;
    // Argument 1 gets a home key in place of the inherited navigation items and the path key.
    if (argument == 1) {
        AddRow(screen, WID_HOME_KEY, UI_Item_OnBack, nullptr, nullptr);
    } else {
        if (opener != nullptr) {
            UI_Item_InheritNavItems(opener, s);
        }
        AddRow(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    }
    AddRow(screen, kItemChannel, ChooseChannel, OnChannelChosen, RefreshChannel);
    AddRow(screen, kItemFile, ChooseFile, OnFileChosen, RefreshFile);
    AddRow(screen, kItemDownload, OnDownload, nullptr, RefreshDownload);
    ShowText(AddRow(screen, kItemCreate, OnCreate, nullptr, nullptr), TEXT_ID_TDL_FILE_CREATE);
    AddRow(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    // The broadcast runs the rows' refresh functions, so the file and download rows match the
    // selected channel's files when the screen is first shown.
    GUI_Broadcast(screen, &refresh);
    return s;
}
