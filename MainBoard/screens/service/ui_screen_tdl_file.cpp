/*
 * Runs a sensor TDL file creation, or the download of a chosen TDL file to the USB stick, as a
 * message-box screen whose pages come from kPages. The build's mode picks one of two tick
 * handlers. Each EVT_TICK advances the phase table selected by TdlFilePhase, counting ticks in
 * TdlFileTickCounter, and either follows on when the phase's answer is ready or gives up at its
 * limit. Button presses reach UI_ScreenTdlFileTransfer_Step through the action value stored in
 * each button. TdlFileJobState is set to a waiting value by QueueJob and read back as the answer
 * state; TdlDownload keeps the run's path, existence result, hold and logger flags. ReleaseRun
 * undoes the hold, any running download and any logger stop, whichever way the screen closes.
 */
#include "ui_screen_tdl_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_format.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_log.h"
#include "app_timer.h"
#include "app_topology.h"
#include "app_usbfs.h"
#include "app_usblog.h"
#include "file_name_part.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_job.h"
#include "sensor_job_cmd.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_page_ids.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_qdx_common.h"
#include "ui_screen_helpers.h"
#include "ui_screen_tdl_file_private.h"
#include "ui_setup_rows.h"

using namespace setup_rows;
using tdl_file::EntrySize;
using tdl_file::ReadName;

// Phase 0 matches no row in either table, so ticks in phase 0 do nothing and the screen waits for
// a button.
std::uint8_t TdlFilePhase = 0;
std::uint32_t TdlFileTickCounter = 0;
TdlDownloadRun TdlDownload{};

namespace {

// Items of the file transfer screen and of the run pages.
constexpr std::uint32_t kItemFile = 12320;
// Rows of the opener that are refreshed after a creation ends, since its file list may have
// changed.
constexpr std::uint32_t kItemDownload = 12321;
constexpr std::uint32_t kButtonLeft = 12469;
constexpr std::uint32_t kButtonRight = 12472;

// Sensor block items of the running job.
constexpr DataItemId kCreatedNameItem = 0x1040903;
constexpr DataItemId kStatusItem = 0x1010032;    // 0 running, 1 finished, 2 failed
constexpr DataItemId kProgressItem = 0x1010033;  // per cent

// Position indexes at or above this one, or ones without a record, are sent with kKindOutside
// instead of the record's protocol kind.
constexpr std::uint8_t kFirstPositionKeyOfBoardKind4 = 6;
constexpr std::uint8_t kKindOutside = 4;

// TdlFileJobState values.
constexpr std::uint8_t kJobIdle = 0;
// Values 1, 2, 3 and 5 mark an answer received; 4, 6 and 7 are set by QueueJob while a request is
// outstanding.
constexpr std::uint8_t kJobCreated = 1;
constexpr std::uint8_t kJobStatus = 2;
constexpr std::uint8_t kJobList = 3;
constexpr std::uint8_t kWaitList = 4;
constexpr std::uint8_t kJobAborted = 5;
constexpr std::uint8_t kWaitAbort = 6;
constexpr std::uint8_t kWaitCreateOrStatus = 7;

constexpr std::uint8_t kIconWarning = 0;
constexpr std::uint8_t kIconQuestion = 5;
constexpr std::uint8_t kIconWait = 7;
constexpr std::uint8_t kHidden = ITEM_STATE_HIDDEN;
constexpr std::uint8_t kNoAction = 255;
constexpr std::uint16_t kVarArrangement = 155;  // page variable of the message box's buttons

// Button arrangements of the message box.
enum class Arrangement : std::uint8_t { TwoButtons = 9, RightOnly = 10, None = 7 };

// One page of the run screen. An action of kNoAction means the button is not created, and a layout
// of 208 or 209 adds the file line or the progress bar.
struct RunPage {
    std::uint8_t page;
    std::uint16_t title;
    Arrangement arrangement;
    std::uint16_t left_text;
    std::uint8_t left_action;
    std::uint16_t right_text;
    std::uint8_t right_action;
    std::uint16_t layout;
    std::uint16_t message;  // 0: by the download's outcome
    std::uint8_t icon;
};

constexpr std::uint16_t kTitleCreate = TEXT_ID_TDL_FILE_CREATE_TITLE;
constexpr std::uint16_t kTitleGet = TEXT_ID_TDL_FILE_GET_TITLE;
constexpr std::uint16_t kYes = 14;
constexpr std::uint16_t kNo = 15;
constexpr std::uint16_t kCancel = 6;
constexpr std::uint16_t kDone = 13;
constexpr std::uint16_t kExit = 12;
constexpr std::uint16_t kWaitText = TEXT_ID_PLEASE_WAIT;

// Indexed directly by page number; PagesInOrder proves at compile time that row k describes page
// k.
constexpr RunPage kPages[TDL_FILE_PAGES] = {
    {0, kTitleCreate, Arrangement::TwoButtons, kYes, 0, kNo, 1, 382, 3820, kIconQuestion},
    {1, kTitleCreate, Arrangement::RightOnly, 0, kNoAction, kCancel, 2, 209,
     TEXT_ID_TDL_FILE_TOTAL_PROGRESS, kIconWait},
    {2, kTitleCreate, Arrangement::RightOnly, 0, kNoAction, kDone, 4, 382, 3821, kIconQuestion},
    {3, kTitleCreate, Arrangement::None, 0, kNoAction, 0, kNoAction, 382, kWaitText, kIconWait},
    {4, kTitleCreate, Arrangement::RightOnly, 0, kNoAction, kExit, 4, 382, 3822, kIconWarning},
    {5, kTitleGet, Arrangement::None, 0, kNoAction, 0, kNoAction, 382, kWaitText, kIconWait},
    {6, kTitleGet, Arrangement::TwoButtons, kYes, 5, kNo, 6, 208, 3823, kIconQuestion},
    {7, kTitleGet, Arrangement::RightOnly, 0, kNoAction, kCancel, 7, 209,
     TEXT_ID_TDL_FILE_TOTAL_PROGRESS, kIconWait},
    {8, kTitleGet, Arrangement::RightOnly, 0, kNoAction, kDone, 8, 382, 3825, kIconQuestion},
    {9, kTitleGet, Arrangement::None, 0, kNoAction, 0, kNoAction, 382, kWaitText, kIconWait},
    {10, kTitleGet, Arrangement::RightOnly, 0, kNoAction, kExit, 9, 382, 0, kIconWarning},
    {11, kTitleGet, Arrangement::RightOnly, 0, kNoAction, kExit, 9, 382,
     TEXT_ID_USB_DRIVE_NOT_CONNECTED, kIconWarning},
};
static_assert(std::size(kPages) == TDL_FILE_PAGES);
constexpr bool PagesInOrder() {
    for (std::uint8_t k = 0; k < TDL_FILE_PAGES; ++k) {
        if (kPages[k].page != k) {
            return false;
        }
    }
    return true;
}
static_assert(PagesInOrder());

// The message of page 10 by the download's outcome.
struct OutcomeText {
    std::uint8_t status;
    std::uint16_t text;
};
// Download statuses without a row here, such as USBLOG_STATUS_FAILED, get
// TEXT_ID_TDL_FILE_GET_FAILED.
constexpr OutcomeText kOutcomeTexts[] = {
    {USBLOG_STATUS_NO_STICK, TEXT_ID_USB_DRIVE_NOT_CONNECTED},
    {USBLOG_STATUS_FULL, TEXT_ID_USB_DRIVE_FULL},
    {USBLOG_STATUS_DAMAGED, TEXT_ID_USB_DRIVE_NOT_RECOGNIZED},
};

// One waiting phase: what it waits for, what follows, and what ends it when the answer does not
// come (limit 0: no limit of its own).
using PhaseTest = bool (*)();
using PhaseStep = void (*)(ScreenWidget* screen);
// On each tick spent in a matching phase, the counter rises first; then "then" runs if ready, and
// otherwise "expired" runs once the counter reaches a non-zero limit.
struct PhaseRow {
    std::uint8_t phase;
    PhaseTest ready;
    PhaseStep then;
    std::uint32_t limit;
    PhaseStep expired;
};

std::uint8_t g_exists_probe = 0;  // the existence check's data byte (never written)

// ---- Helpers ------------------------------------------------------------------------------------

std::uint8_t ChannelMask() {
    // One bit per channel; for example, channel 2 gives 0b100.
    return static_cast<std::uint8_t>(1u << TdlSelectedChannel);
}

// value is preset to 0 before the read.
std::uint8_t SensorU8(DataItemId item) {
    std::uint8_t value = 0;
    APP_DATA_Get(item, TdlSelectedChannel, &value, sizeof value);
    return value;
}

bool ChannelIsTdl() {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(TdlSelectedChannel);
    return runtime != nullptr && runtime->detected_type == SENSOR_TYPE_TDL;
}

// Queues job for the selected channel and sets the state the screen waits in. A refused request
// leaves the wait to its limit.
void QueueJob(std::uint16_t job, std::uint8_t waiting) {
    // The waiting state is set before the type check, so a channel that is not a TDL still leaves
    // the phase waiting until its limit.
    TdlFileJobState = waiting;
    if (!ChannelIsTdl()) {
        return;
    }
    const std::uint8_t index = APP_CHANNEL_GetSensorIndex(TdlSelectedChannel);
    const SensorRecord* record = APP_CHANNEL_GetPositionRecord(index);
    const std::uint8_t kind = index >= kFirstPositionKeyOfBoardKind4 || record == nullptr
                                  ? kKindOutside
                                  : record->protocol_kind;
    APP_LINK_QueueRequest(APP_LINK_MakeRequest(job, kind, index));
}

// Resetting the counter makes each phase's limit count from the phase's own start.
void SetPhase(std::uint8_t phase) {
    TdlFilePhase = phase;
    TdlFileTickCounter = 0;
}

void Page(ScreenWidget* screen, std::uint8_t page) {
    UI_ScreenTdlFileTransferRun_GoToPage(screen, page);
}

std::uint8_t ChosenEntry() {
    // A position past the list's count falls back to entry 0.
    return TdlFilePosition < TdlFiles.count ? TdlFiles.entries[TdlFilePosition] : 0;
}

// name + ".zip" into a page variable.
void ShowZipName(char16_t* out, std::size_t capacity, DataItemId item) {
    // The ".zip" suffix is appended after whatever length the shown name filled.
    char name[TDL_FILE_SHOWN_NAME + 1];
    ReadName(item, name, sizeof name);
    UI_TdlFile_ShownName(name, sizeof name, out, capacity);
    const std::size_t used = std::char_traits<char16_t>::length(out);
    GUI_WidenText(out + used, capacity - used, ".zip");
}

void AppendAscii(char16_t* out, std::size_t capacity, const char* text) {
    const std::size_t used = std::char_traits<char16_t>::length(out);
    // Appends only when there is room for at least one character besides the terminator.
    if (used + 1 < capacity) {
        GUI_WidenText(out + used, capacity - used, text);
    }
}

void SetTemplateText(std::uint32_t id, std::uint16_t text_id) {
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    if (row == nullptr) {
        return;
    }
    *row->text_id = text_id;
    GUI_SetText(row->text, ITEM_TEXT_UNITS, text_id);
    *row->state = ITEM_STATE_SHOWN;
}

void ShowBar(std::uint8_t percent) {
    // Two width units per percent, capped at 100 (200 units). The colour is 0 below 80, 1 from 80
    // to 89 and 2 from 90. Example: 85 gives width 170 and colour 1.
    UiVar_tdl_bar_width = static_cast<std::uint16_t>(std::min<std::uint8_t>(percent, 100) * 2);
    UiVar_tdl_bar_colour = percent >= 90 ? 2 : (percent >= 80 ? 1 : 0);
    UiRedrawRequest = 1;
}

void ShowProgressText(const char* text) {
    GUI_WidenText(UiVar_tdl_progress_text, std::size(UiVar_tdl_progress_text), text);
    UiRedrawRequest = 1;
}

void PostBack() {
    Post(AppEvent{EVT_BACK, 1, 3, 0});
}

// ---- Download pieces ----------------------------------------------------------------------------

bool LoggerLogging() {
    return APP_LOG_GetState()->logging_active != 0;
}

// The logger's buffer is with the USB task: the download may not borrow the buffers yet.
bool HandOverPending() {
    return APP_LOG_GetState()->request_result == APP_USBFS_RESULT_BUSY;
}

// Posts the logger's partly filled buffer; a full mailbox leaves the hand-over due.
void HandLoggerBufferOver() {
    // If the logger's buffer is already with the USB task, nothing more is due. Otherwise a result
    // of 0 marks the logger's hand-over pending, a result of 2 keeps handover_due set so
    // HandOverDone retries on the next tick, and any other result clears it.
    LoggerState* logger = APP_LOG_GetState();
    if (HandOverPending()) {
        TdlDownload.handover_due = 0;
        return;
    }
    const std::uint8_t result = APP_LOG_CsvHandOver();
    if (result == 0) {
        logger->handover_state = APP_LOG_USB_PENDING;
    }
    TdlDownload.handover_due = result == 2 ? 1 : 0;
}

// The hold bit is cleared only when it is set, and only this channel's bit, so other channels'
// file-transfer holds stay in place.
void ReleaseHold() {
    if (TdlDownload.held == 0) {
        return;
    }
    GUI_HideIcon(0);
    if ((APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER) & ChannelMask()) != 0) {
        APP_HOLD_Clear(HOLD_FILE_TRANSFER, ChannelMask());
    }
    TdlDownload.held = 0;
}

void StartDownload() {
    // Phase 3 makes the next tick show page 7 and move to phase 4, where the download is followed.
    const std::uint8_t entry = ChosenEntry();
    char name[TDL_FILE_SHOWN_NAME + 1];
    ReadName(TdlFileTable[entry].name, name, sizeof name);
    APP_USBLOG_Start(EntrySize(entry), name, TdlSelectedChannel);
    SetPhase(3);
    // Only channels 0 and 1 have a calibration hold release (slots 28 and 29); it must not end
    // the transfer's hold.
    if (TdlSelectedChannel < APP_SETTINGS_CHANNELS) {
        APP_TIMER_Stop(static_cast<std::uint8_t>(APP_TIMER_SLOT_UI_A + TdlSelectedChannel));
    }
    // The channel's hold is set only if not already set, and TdlDownload.held records that this
    // run must release it.
    if ((APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER) & ChannelMask()) == 0) {
        APP_HOLD_Set(HOLD_FILE_TRANSFER, ChannelMask());
    }
    TdlDownload.held = 1;
    GUI_ShowIcon(0);
}

// The stick path of the chosen file, as the download builds it; false when the name has no safe
// part.
bool BuildPath() {
    char name[TDL_FILE_SHOWN_NAME + 1];
    ReadName(TdlFileTable[ChosenEntry()].name, name, sizeof name);
    const std::optional<std::string> safe = FILE_NAME_SafePart(std::string_view(name));
    if (!safe) {
        return false;
    }
    // snprintf truncates to the size of TdlDownload.path; the result has the form stick prefix,
    // backslash, safe name, ".zip".
    std::snprintf(TdlDownload.path, sizeof TdlDownload.path, "%s\\%s.zip", APP_USBFS_STICK_PREFIX,
                  safe->c_str());
    return true;
}

bool AskExists() {
    // BUSY is preset so ExistsAnswered waits until the USB task writes EXISTS or MISSING. A
    // refused request resets the result to 0 and returns false.
    TdlDownload.exists_result = APP_USBFS_RESULT_BUSY;
    const UsbFsRequest request{
        .operation = USBFS_OP_EXISTS,
        .path = TdlDownload.path,
        .create_permission = 0,
        .data = &g_exists_probe,
        .length = 1,
        .result = &TdlDownload.exists_result,
        .spare = {},
    };
    if (APP_USBFS_PutRequest(&request) == 0) {
        TdlDownload.exists_result = 0;
        return false;
    }
    return true;
}

void ShowDownloadProgress() {
    const UsbLogDownload* d = APP_USBLOG_GetDownload();
    // Returning early on a zero total avoids dividing by zero before the size is known.
    if (d->total_size == 0) {
        return;
    }
    // Bytes done count the written bytes, the current buffer's fill, and, when a buffer is with
    // the USB task on a file larger than one buffer, a full buffer more. Example: a total of
    // 100000, 40000 written, a fill of 5000 and nothing outstanding give "45.00%".
    std::uint64_t done = static_cast<std::uint64_t>(d->bytes_written) + d->fill[d->current_buffer];
    if (d->total_size > APP_USBLOG_BUFFER_SIZE && d->request_outstanding != 0) {
        done += APP_USBLOG_BUFFER_SIZE;
    }
    const float percent =
        std::min(100.0f, static_cast<float>(done) * 100.0f / static_cast<float>(d->total_size));
    char text[16];
    const std::size_t length =
        APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, 2, percent, text, sizeof text - 1);
    text[length] = '%';
    text[length + 1] = '\0';
    ShowProgressText(text);
    // The bar gets the percent truncated to a whole number; for example, 45.9 becomes 45.
    ShowBar(static_cast<std::uint8_t>(percent));
}

// ---- Creation phases ----------------------------------------------------------------------------

bool CreatedAnswered() {
    return TdlFileJobState == kJobCreated;
}
bool StatusAnswered() {
    return TdlFileJobState == kJobStatus;
}
bool ListAnswered() {
    return TdlFileJobState == kJobList;
}
bool AbortAnswered() {
    return TdlFileJobState == kJobAborted;
}
bool EveryTick() {
    return true;
}

// A non-zero status right after the creation answer sends the run to the failed end once the list
// has been refreshed; a zero status asks for the status first.
void AfterCreated(ScreenWidget*) {
    TdlFileJobState = kJobIdle;
    if (SensorU8(kStatusItem) != 0) {
        QueueJob(SENSOR_JOB_TDL_FILE_LIST, kWaitList);
        SetPhase(3);
        return;
    }
    QueueJob(SENSOR_JOB_TDL_FILE_STATUS, kWaitCreateOrStatus);
    SetPhase(2);
}

// Status 1 (finished) refreshes the list and ends on page 2. Any other non-zero status ends failed
// after the list. Status 0 (running) shows the progress page and starts polling in phase 5.
void AfterFirstStatus(ScreenWidget* screen) {
    TdlFileJobState = kJobIdle;
    const std::uint8_t status = SensorU8(kStatusItem);
    if (status == 1) {
        QueueJob(SENSOR_JOB_TDL_FILE_LIST, kWaitList);
        SetPhase(4);
    } else if (status != 0) {
        QueueJob(SENSOR_JOB_TDL_FILE_LIST, kWaitList);
        SetPhase(3);
    } else {
        Page(screen, 1);
        QueueJob(SENSOR_JOB_TDL_FILE_STATUS, kWaitCreateOrStatus);
        SetPhase(5);
    }
}

// Phase 0 stops the stepping; the page's button decides what follows.
void EndFailed(ScreenWidget* screen) {
    TdlFileJobState = kJobIdle;
    Page(screen, 4);
    SetPhase(0);
}

void EndRefreshed(ScreenWidget* screen) {
    TdlFileJobState = kJobIdle;
    Page(screen, 2);
    SetPhase(0);
}

// A job that never answered: the sensor is told to stop, the creation ends as failed.
void AbortAndFail(ScreenWidget* screen) {
    QueueJob(SENSOR_JOB_TDL_FILE_ABORT, kWaitAbort);
    EndFailed(screen);
}

// Runs every tick, and the counter is not reset inside phase 5, so TDL_FILE_CREATE_TICKS bounds
// the whole creation. After that the job is aborted and phase 6 follows.
void PollProgress(ScreenWidget*) {
    if (TdlFileTickCounter > TDL_FILE_CREATE_TICKS) {
        QueueJob(SENSOR_JOB_TDL_FILE_ABORT, kWaitAbort);
        SetPhase(6);
        return;
    }
    const std::uint8_t status = SensorU8(kStatusItem);
    // Status 1 ends refreshed through phase 9, status 2 ends failed through phase 10, and other
    // values leave the phase unchanged.
    if (status == 1) {
        QueueJob(SENSOR_JOB_TDL_FILE_LIST, kWaitList);
        SetPhase(9);
    } else if (status == 2) {
        QueueJob(SENSOR_JOB_TDL_FILE_LIST, kWaitList);
        SetPhase(10);
    } else if (status == 0) {
        const std::uint8_t progress = SensorU8(kProgressItem);
        char text[8];
        // Example: a progress of 37 shows "37%".
        std::snprintf(text, sizeof text, "%u%%", static_cast<unsigned>(progress));
        ShowProgressText(text);
        ShowBar(progress);
        // A new status request is queued only after the previous one has answered, so at most one
        // is outstanding.
        if (TdlFileJobState == kJobStatus) {
            QueueJob(SENSOR_JOB_TDL_FILE_STATUS, kWaitCreateOrStatus);
        }
    }
}

void AfterAbort(ScreenWidget*) {
    QueueJob(SENSOR_JOB_TDL_FILE_LIST, kWaitList);
    SetPhase(10);
}

// Create "Yes" starts at phase 1. A finished job reaches phase 4 or 9 and page 2; failures,
// time-outs and aborts reach phase 3, 7 or 10 and page 4. Cancel starts at phase 8.
constexpr PhaseRow kCreatePhases[] = {
    {1, CreatedAnswered, AfterCreated, TDL_FILE_WAIT_TICKS, AbortAndFail},
    {2, StatusAnswered, AfterFirstStatus, TDL_FILE_WAIT_TICKS, AbortAndFail},
    {3, ListAnswered, EndFailed, TDL_FILE_WAIT_TICKS, EndFailed},
    {4, ListAnswered, EndRefreshed, TDL_FILE_WAIT_TICKS, EndFailed},
    {5, EveryTick, PollProgress, 0, nullptr},
    {6, AbortAnswered, AfterAbort, TDL_FILE_WAIT_TICKS, AbortAndFail},
    {7, ListAnswered, EndFailed, TDL_FILE_WAIT_TICKS, EndFailed},
    {8, AbortAnswered, AfterAbort, TDL_FILE_WAIT_TICKS, AbortAndFail},
    {9, ListAnswered, EndRefreshed, TDL_FILE_WAIT_TICKS, EndFailed},
    {10, ListAnswered, EndFailed, TDL_FILE_WAIT_TICKS, EndFailed},
};

// ---- Download phases ----------------------------------------------------------------------------

bool ExistsAnswered() {
    // With the logger active, the answer also needs the counter above 2, i.e. at least three ticks
    // in the phase, because the counter rises before this test.
    const std::uint8_t r = TdlDownload.exists_result;
    return (r == APP_USBFS_RESULT_EXISTS || r == APP_USBFS_RESULT_MISSING) &&
           (!LoggerLogging() || TdlFileTickCounter > 2);
}

// file_exists feeds the "already exists" note of page 6.
void AfterExists(ScreenWidget* screen) {
    TdlDownload.file_exists = TdlDownload.exists_result == APP_USBFS_RESULT_EXISTS ? 1 : 0;
    SetPhase(0);
    Page(screen, 6);
}

// A missing stick gets page 11; any other missing answer gets page 10, whose text OutcomeMessage
// picks from the download status.
void ExistsUnanswered(ScreenWidget* screen) {
    SetPhase(0);
    Page(screen, TdlDownload.exists_result == APP_USBFS_RESULT_NO_STICK ? 11 : 10);
}

// The hand-over is retried while due; the phase is ready once nothing is due and the logger's
// request is no longer busy.
bool HandOverDone() {
    if (TdlDownload.handover_due != 0) {
        HandLoggerBufferOver();
    }
    return TdlDownload.handover_due == 0 && !HandOverPending();
}

void AfterHandOver(ScreenWidget* screen) {
    // StartDownload sets phase 3, and that is overridden at once with page 7 and phase 4.
    StartDownload();
    Page(screen, 7);
    SetPhase(4);
}

void EndDownloadFailed(ScreenWidget* screen) {
    TdlFileJobState = kJobIdle;
    Page(screen, 10);
    SetPhase(0);
}

// Reached on the tick after StartDownload was called directly from DownloadYes.
void ShowRunning(ScreenWidget* screen) {
    Page(screen, 7);
    SetPhase(4);
}

// A chunk that never comes would leave the download running for ever: without a new byte for
// TDL_FILE_WAIT_TICKS ticks while no buffer is with the USB task (which has its own time-out),
// the download is ended as failed on the next poll.
void WatchChunks() {
    UsbLogDownload* d = APP_USBLOG_GetDownload();
    const std::uint32_t received = d->bytes_received;
    // Any new byte, or a buffer with the USB task, restarts the count. Phase 4 has no limit of its
    // own, so the phase counter doubles as the stall timer.
    if (received != TdlDownload.bytes_seen || d->request_outstanding != 0) {
        TdlDownload.bytes_seen = received;
        TdlFileTickCounter = 0;
        return;
    }
    if (TdlFileTickCounter >= TDL_FILE_WAIT_TICKS) {
        d->error_flag = USBLOG_ERROR_MISMATCH;
    }
}

void FollowDownload(ScreenWidget* screen) {
    const std::uint8_t status = APP_USBLOG_GetDownload()->status;
    switch (status) {
        case USBLOG_STATUS_RUNNING:
            ShowDownloadProgress();
            WatchChunks();
            return;
        // A finished download shows page 8 and stops stepping.
        case USBLOG_STATUS_DONE:
            Page(screen, 8);
            SetPhase(0);
            return;
        case 3:
        case USBLOG_STATUS_NO_STICK:
        case USBLOG_STATUS_DAMAGED:
        case USBLOG_STATUS_FULL:
        case USBLOG_STATUS_FAILED:
            // On any failure status the sensor is told to stop, and phase 5 shows page 10 once the
            // abort answers or its limit passes.
            QueueJob(SENSOR_JOB_TDL_FILE_ABORT, kWaitAbort);
            Page(screen, 9);
            SetPhase(5);
            return;
        default:
            return;
    }
}

// A cancel is complete only when both the download reports cancelled and the sensor's abort has
// answered.
bool CancelAnswered() {
    return APP_USBLOG_GetDownload()->status == USBLOG_STATUS_CANCELLED &&
           TdlFileJobState == kJobAborted;
}

void AfterCancel(ScreenWidget*) {
    PostBack();
    SetPhase(0);
}

// Download runs start at phase 1 with page 5, then page 6 asks. "Yes" goes through phase 2 when
// the logger was logging, or else phase 3, into phase 4; "Cancel" waits in phase 6.
constexpr PhaseRow kDownloadPhases[] = {
    {1, ExistsAnswered, AfterExists, TDL_FILE_WAIT_TICKS, ExistsUnanswered},
    {2, HandOverDone, AfterHandOver, TDL_FILE_HANDOVER_TICKS, EndDownloadFailed},
    {3, EveryTick, ShowRunning, 0, nullptr},
    {4, EveryTick, FollowDownload, 0, nullptr},
    {5, AbortAnswered, EndDownloadFailed, TDL_FILE_WAIT_TICKS, EndDownloadFailed},
    {6, CancelAnswered, AfterCancel, TDL_FILE_WAIT_TICKS, EndDownloadFailed},
};

// Only the first row whose phase matches is used, and a phase with no row leaves the counter
// unchanged.
template <std::size_t N>
void StepPhase(ScreenWidget* screen, const PhaseRow (&rows)[N]) {
    for (const PhaseRow& row : rows) {
        if (row.phase != TdlFilePhase) {
            continue;
        }
        ++TdlFileTickCounter;
        if (row.ready()) {
            row.then(screen);
        } else if (row.limit != 0 && TdlFileTickCounter >= row.limit) {
            row.expired(screen);
        }
        return;
    }
}

// ---- Pages --------------------------------------------------------------------------------------

void AddButton(WidgetHeader* screen, std::uint32_t id, std::uint16_t text, std::uint8_t action) {
    // The action becomes the item's value, so every button of the run screen calls
    // UI_ScreenTdlFileTransfer_Step, which switches on that value.
    MenuItemWidget* item = GUI_CreateItem(screen, action, UI_Item_FindDescriptor(id),
                                          UI_ScreenTdlFileTransfer_Step, nullptr, nullptr);
    if (item->text_id != nullptr) {
        *item->text_id = text;
    }
    GUI_SetText(item->text, ITEM_TEXT_UNITS, text);
}

std::uint16_t OutcomeMessage() {
    const std::uint8_t status = APP_USBLOG_GetDownload()->status;
    for (const OutcomeText& row : kOutcomeTexts) {
        if (row.status == status) {
            return row.text;
        }
    }
    return TEXT_ID_TDL_FILE_GET_FAILED;
}

// Builds "name.zip (second text, size)" in the page variable. Each piece is appended only while
// the line has room.
void FileLine() {
    const std::uint8_t entry = ChosenEntry();
    char16_t* line = UiVar_tdl_file_line;
    const std::size_t capacity = std::size(UiVar_tdl_file_line);
    ShowZipName(line, capacity, TdlFileTable[entry].name);
    char second[TDL_FILE_SHOWN_NAME + 1];
    ReadName(TdlFileTable[entry].second_text, second, sizeof second);
    char16_t shown[TDL_FILE_SHOWN_NAME + 1];
    UI_TdlFile_ShownName(second, sizeof second, shown, std::size(shown));
    AppendAscii(line, capacity, " (");
    const std::size_t used = std::char_traits<char16_t>::length(line);
    GUI_CopyText16(line + used, capacity - used, shown);
    char size[16];
    UI_TdlFile_SizeText(EntrySize(entry), size, sizeof size);
    AppendAscii(line, capacity, ", ");
    AppendAscii(line, capacity, size);
    AppendAscii(line, capacity, ")");
}

void RenderTexts(const RunPage& page) {
    // Both lines are cleared so a page without an extra layout shows nothing left from the
    // previous page.
    UiVar_tdl_file_line[0] = u'\0';
    UiVar_tdl_file_note[0] = u'\0';
    SetTemplateText(WID_MSG_TITLE, page.title);
    SetTemplateText(WID_MSG_TEXT, page.message != 0 ? page.message : OutcomeMessage());
    // Layout 208 is page 6's file line; layout 209 is the progress block of pages 1 and 7.
    if (page.layout == 208) {
        FileLine();
        if (TdlDownload.file_exists != 0) {
            GUI_SetText(UiVar_tdl_file_note, std::size(UiVar_tdl_file_note),
                        TEXT_ID_TDL_FILE_EXISTS);
        }
    } else if (page.layout == 209) {
        // Page 1 shows the name of the file the sensor created, and page 7 shows the chosen entry.
        const DataItemId name =
            page.page == 1 ? kCreatedNameItem : TdlFileTable[ChosenEntry()].name;
        ShowZipName(UiVar_tdl_file_line, std::size(UiVar_tdl_file_line), name);
        // Creation progress is shown as whole percent and download progress with two decimals,
        // matching the later updates.
        ShowProgressText(page.page == 1 ? "0%" : "0.00%");
        ShowBar(0);
    }
}

void RenderButtons(WidgetHeader* screen, const RunPage& page) {
    // The soft-key labels read the arrangement: all four keys hidden while no button is shown.
    GUI_SetByteVariable(kVarArrangement, static_cast<std::uint8_t>(page.arrangement));
    UiVar_message_box_back_state = kHidden;
    UiVar_popup_button_6_state = kHidden;
    UiVar_popup_button_9_state = kHidden;
    // Set to 1 only for two-button pages.
    UiVar_message_box_answers = page.arrangement == Arrangement::TwoButtons ? 1 : 0;
    if (page.left_action != kNoAction) {
        AddButton(screen, kButtonLeft, page.left_text, page.left_action);
    }
    if (page.right_action != kNoAction) {
        AddButton(screen, kButtonRight, page.right_text, page.right_action);
    }
}

// One page of the run screen on the emptied screen: its icon, the icon, title and message
// elements, its buttons and texts.
void UI_ScreenTdlFileTransfer_Render(WidgetHeader* screen, const RunPage& page) {
    // The icon is chosen before the icon element is added, so the element shows the page's icon.
    UI_MessageBox_SetIcon(page.icon);
    UI_Widget_AddElement(screen, 0, WID_MSG_ICON, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TITLE, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TEXT, nullptr, nullptr);
    RenderButtons(screen, page);
    RenderTexts(page);
}

// ---- The run screen -----------------------------------------------------------------------------

// Whatever way the run screen goes (its keys, a back to another screen, the inactivity return
// that discards), the channel's hold ends, a download still running is cancelled and a logger
// this download stopped logs again.
std::uint32_t ReleaseRun(WidgetHeader* screen) {
    ReleaseHold();
    UsbLogDownload* d = APP_USBLOG_GetDownload();
    // Nothing polls the download once the screen is gone: it ends here (a buffer still with the
    // USB task ends it at the task's answer or time-out instead) and the sensor is told to stop.
    if (d->state != USBLOG_STATE_IDLE) {
        // An error flag already set, such as a stall, is kept so the download ends with its own
        // cause.
        if (d->error_flag == 0) {
            d->error_flag = USBLOG_ERROR_CANCEL;
        }
        // Polling now lets the download act on the flag, since no tick handler will poll it after
        // release.
        APP_USBLOG_Poll();
        QueueJob(SENSOR_JOB_TDL_FILE_ABORT, kWaitAbort);
    }
    if (TdlDownload.logger_stopped != 0) {
        TdlDownload.logger_stopped = 0;
        APP_LOG_CsvResume();
    }
    return GUI_ReleaseScreen(screen);
}

void RefreshOpenerFiles(MenuItemWidget* item) {
    // The position returns to 0 because the opener's file list is refreshed and may change.
    TdlFilePosition = 0;
    ScreenWidget* run = UI_Widget_ScreenOf(&item->header);
    WidgetHeader* opener = run != nullptr ? run->header.parent : nullptr;
    if (opener == nullptr) {
        return;
    }
    for (const std::uint32_t id : {kItemFile, kItemDownload}) {
        auto* row = reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(opener, id));
        if (row != nullptr && row->on_refresh != nullptr) {
            row->on_refresh(row);
        }
    }
}

void DownloadYes(ScreenWidget* screen) {
    // With the logger active, logging is stopped and marked for resuming at release, its buffer is
    // handed over, and phase 2 waits on page 9 until the hand-over is done.
    if (LoggerLogging()) {
        APP_LOG_GetState()->logging_active = 0;
        TdlDownload.logger_stopped = 1;
        HandLoggerBufferOver();
        SetPhase(2);
        Page(screen, 9);
        return;
    }
    StartDownload();
}

void DownloadCancel(ScreenWidget* screen) {
    // The cancel flag, the sensor abort and the hold release all happen at once; phase 6 then
    // waits for both cancel answers.
    APP_USBLOG_GetDownload()->error_flag = USBLOG_ERROR_CANCEL;
    QueueJob(SENSOR_JOB_TDL_FILE_ABORT, kWaitAbort);
    ReleaseHold();
    Page(screen, 9);
    SetPhase(6);
}

}  // namespace

ScreenWidget* UI_ScreenTdlFileTransferRun_Build(ScreenWidget* opener, std::uint32_t mode) {
    // Mode 1 is the download and any other mode is the creation.
    const bool download = mode == 1;
    ScreenWidget* s = GUI_CreateScreen(SCREEN_TDL_FILE_TRANSFER_RUN, PAGE_MESSAGE_BOX,
                                       download ? UI_ScreenTdlFileTransferRun_OnDownloadTick
                                                : UI_ScreenTdlFileTransferRun_OnCreateTick,
                                       opener, mode, UI_ScreenDialog_InitPopup, nullptr);
    s->full_screen = 0;
    s->header.release = ReleaseRun;
    // All run state starts fresh, so flags from an earlier run cannot release a hold or resume a
    // logger.
    TdlDownload = TdlDownloadRun{};
    TdlDownload.mode = download ? 1 : 0;
    TdlFileJobState = kJobIdle;
    SetPhase(0);
    if (!download) {
        Page(s, 0);
        return s;
    }
    // The stick's connected flag is an atomic read with acquire ordering.
    if (APP_USBFS_GetStickSwitches().connected.load(std::memory_order_acquire) == 0) {
        Page(s, 11);
        return s;
    }
    // A name with no safe part names no file on the stick: the download cannot start.
    if (!BuildPath() || !AskExists()) {
        // FAILED has no row in kOutcomeTexts, so page 10 shows the generic download-failed text.
        APP_USBLOG_GetDownload()->status = USBLOG_STATUS_FAILED;
        Page(s, 10);
        return s;
    }
    Page(s, 5);
    SetPhase(1);
    return s;
}

void UI_ScreenTdlFileTransferRun_GoToPage(ScreenWidget* screen, std::uint8_t page) {
    // Out-of-range pages are ignored and leave the current page unchanged.
    if (page >= TDL_FILE_PAGES) {
        return;
    }
    const RunPage& row = kPages[page];
    WidgetHeader* header = &screen->header;
    // The old page's elements and buttons are destroyed before the new page is rendered into the
    // same screen.
    GUI_DestroyChildren(header);
    screen->value = page;
    TdlDownload.page = page;
    screen->layout = row.layout;
    UI_ScreenTdlFileTransfer_Render(header, row);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(header, &refresh);
    screen->focused_element = GUI_ELEMENT_NONE;
    // Drawn at once only when the screen is on top; otherwise it is drawn when it is next shown.
    if (UiTopScreen == screen) {
        header->draw(header);
    }
}

std::uint32_t UI_ScreenTdlFileTransfer_Step(MenuItemWidget* item) {
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    // Unknown actions return 0, so the press is reported as unhandled.
    switch (static_cast<std::uint8_t>(item->value)) {
        case TDL_ACTION_CREATE_YES:
            // The job is queued before phase 1 starts, and page 3 shows the wait text while the
            // sensor answers.
            QueueJob(SENSOR_JOB_TDL_FILE_CREATE, kWaitCreateOrStatus);
            SetPhase(1);
            Page(screen, 3);
            break;
        case TDL_ACTION_CREATE_NO:
        case TDL_ACTION_DOWNLOAD_NO:
            PostBack();
            break;
        case TDL_ACTION_CREATE_CANCEL:
            // Phase 8 waits for the abort answer, then refreshes the list and ends on the failed
            // page.
            QueueJob(SENSOR_JOB_TDL_FILE_ABORT, kWaitAbort);
            SetPhase(8);
            Page(screen, 3);
            break;
        case TDL_ACTION_CREATE_DONE:
        case TDL_ACTION_CREATE_EXIT:
            RefreshOpenerFiles(item);
            PostBack();
            break;
        case TDL_ACTION_DOWNLOAD_YES:
            DownloadYes(screen);
            break;
        case TDL_ACTION_DOWNLOAD_CANCEL:
            DownloadCancel(screen);
            break;
        case TDL_ACTION_DOWNLOAD_DONE:
        case TDL_ACTION_DOWNLOAD_EXIT:
            ReleaseHold();
            PostBack();
            break;
        default:
            return 0;
    }
    return 1;
}

std::uint32_t UI_ScreenTdlFileTransferRun_OnCreateTick(WidgetHeader* screen,
                                                       const AppEvent* event) {
    // Only ticks step the phases; every other event gets the default screen handling.
    if (event->code != EVT_TICK) {
        return GUI_ScreenHandler(screen, event);
    }
    StepPhase(GUI_AsScreen(screen), kCreatePhases);
    return 1;
}

std::uint32_t UI_ScreenTdlFileTransferRun_OnDownloadTick(WidgetHeader* screen,
                                                         const AppEvent* event) {
    if (event->code != EVT_TICK) {
        return GUI_ScreenHandler(screen, event);
    }
    // Polling first lets this tick's phase functions see the download's current status.
    APP_USBLOG_Poll();
    StepPhase(GUI_AsScreen(screen), kDownloadPhases);
    return 1;
}
