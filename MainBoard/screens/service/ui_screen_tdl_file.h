// TDL diagnostic files: the file transfer screen 0xA096 (the TDL channel, its file list,
// "Download" and "Create") and its run screen 0xA097, a message box that runs one creation or one
// download through its pages.
//
// A creation runs sensor jobs 62 (create), 63 (status, polled once a second while the file grows,
// at most 120 ticks), 66 (abort) and 64 (file list) and always ends with the file list read again.
// A download asks the USB file task whether the file is on the stick, hands a running CSV log's
// buffer over first (the download borrows the logger's buffers), then copies the file with the
// sensor log download (app_usblog.h), the channel held for file transfer and status icon 0
// blinking. A logger stopped for a download logs again when the run screen closes.
//
// Every wait for a sensor job or the USB task is bounded: TDL_FILE_WAIT_TICKS ticks (the logger's
// hand-over: TDL_FILE_HANDOVER_TICKS, longer than the logger's own give-up), then an end page with
// a button; so is a download whose chunks stop coming, and one whose run screen is released
// (the inactivity return) ends there. The file name on the stick is the safe part of the sensor's
// name (FILE_NAME_SafePart) in both the existence check and the download, so both name the same
// file.
//
// Threads: application task (inside the UI step); the job state byte is written by the job
// completions in the same task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_data.h"
#include "app_settings_channel.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint8_t TDL_FILE_ENTRIES = 4;
inline constexpr std::uint8_t TDL_FILE_PAGES = 12;
inline constexpr std::uint32_t TDL_FILE_WAIT_TICKS = 30;      // a job's or the stick's answer
inline constexpr std::uint32_t TDL_FILE_HANDOVER_TICKS = 70;  // the logger's buffer hand-over
inline constexpr std::uint32_t TDL_FILE_CREATE_TICKS = 120;   // a creation's progress polling
inline constexpr std::size_t TDL_FILE_SHOWN_NAME = 8;         // characters of a listed name
inline constexpr std::size_t TDL_FILE_PATH_SIZE = 72;

// One file entry of the sensor block: the size (bytes, 0: no file), a second 8-character text
// shown unchanged, and the file name.
struct TdlFileRow {
    DataItemId size;
    DataItemId second_text;
    DataItemId name;
};
extern const TdlFileRow TdlFileTable[TDL_FILE_ENTRIES];

// The run screen's button actions (the button's value).
enum TdlFileAction : std::uint8_t {
    TDL_ACTION_CREATE_YES = 0,
    TDL_ACTION_CREATE_NO = 1,
    TDL_ACTION_CREATE_CANCEL = 2,
    TDL_ACTION_CREATE_DONE = 3,
    TDL_ACTION_CREATE_EXIT = 4,
    TDL_ACTION_DOWNLOAD_YES = 5,
    TDL_ACTION_DOWNLOAD_NO = 6,
    TDL_ACTION_DOWNLOAD_CANCEL = 7,
    TDL_ACTION_DOWNLOAD_DONE = 8,
    TDL_ACTION_DOWNLOAD_EXIT = 9,
};

// Screen state, device-wide.
extern std::uint8_t TdlSelectedChannel;   // channel index of the chosen TDL channel
extern std::uint8_t TdlFilePosition;      // position of the chosen file in the file list
extern std::uint8_t TdlFilePhase;         // 0-10, of the run screen's handler
extern std::uint32_t TdlFileTickCounter;  // ticks in the current wait
struct TdlChannelList {
    std::uint8_t count;
    std::uint8_t channels[APP_SETTINGS_CHANNELS];
    std::uint16_t text_ids[APP_SETTINGS_CHANNELS];
};
extern TdlChannelList TdlChannels;
struct TdlFileList {
    std::uint8_t count;
    std::uint16_t text_ids[TDL_FILE_ENTRIES];  // dynamic texts 0xFFEE - entry
    std::uint8_t entries[TDL_FILE_ENTRIES];
};
extern TdlFileList TdlFiles;
// What a download keeps besides the phase: the existence answer (255 while the USB task works),
// whether the file is on the stick, the logger's hand-over still to be posted, whether this
// download stopped the logger and whether it holds the channel.
struct TdlDownloadRun {
    std::uint8_t mode;  // 0 create, 1 download
    std::uint8_t exists_result;
    std::uint8_t file_exists;
    std::uint8_t handover_due;
    std::uint8_t logger_stopped;
    std::uint8_t held;
    std::uint8_t page;
    std::uint32_t bytes_seen;       // bytes the sensor had sent at the last new chunk
    char path[TDL_FILE_PATH_SIZE];  // ".\USBStick\<safe name>.zip"
};
extern TdlDownloadRun TdlDownload;

// Builders of the screen table. argument 1: opened from the home menu (navigation item 12353).
ScreenWidget* UI_ScreenTdlFileTransfer_Build(ScreenWidget* opener, std::uint32_t argument);
// mode 0 create, 1 download.
ScreenWidget* UI_ScreenTdlFileTransferRun_Build(ScreenWidget* opener, std::uint32_t mode);

// The file name of entry shown with its printable bytes (others '?'), at most 8, into out
// (capacity units, terminated).
void UI_TdlFile_ShownName(const char* name, std::size_t size, char16_t* out, std::size_t capacity);
// "%.0f" of bytes / 1024, at least 1, and "KB" ("1KB" for 500 bytes, "2KB" for 2560).
void UI_TdlFile_SizeText(std::uint32_t bytes, char* out, std::size_t capacity);
// Reads entries 0-3 of the selected channel into TdlFiles and their names into the dynamic texts.
std::uint8_t UI_TdlFile_CollectFiles();

// Removes the screen's children except the soft-key bar, makes page the screen's page, builds its
// buttons and texts, broadcasts EVT_REFRESH, clears the focus and draws.
void UI_ScreenTdlFileTransferRun_GoToPage(ScreenWidget* screen, std::uint8_t page);
// The activate operation of every page button; the button's value is the action.
std::uint32_t UI_ScreenTdlFileTransfer_Step(MenuItemWidget* item);
// Handlers of the two modes: EVT_TICK advances the phase; other events go to GUI_ScreenHandler.
std::uint32_t UI_ScreenTdlFileTransferRun_OnCreateTick(WidgetHeader* screen, const AppEvent* event);
std::uint32_t UI_ScreenTdlFileTransferRun_OnDownloadTick(WidgetHeader* screen,
                                                         const AppEvent* event);
