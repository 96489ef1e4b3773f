/*
 * Drives the USB data-log screen: one softkey whose label, refreshed from the logger's
 * logging_active flag, decides whether a press starts a fresh log or stops the running one. A stop
 * sets UiDataLogStop.requested and UiBusyFlag, tries a buffer hand-over and arms the wait timer.
 * Every EVT_TICK then reads the logger's request_result. The stop ends on the first tick with no
 * busy request, or after UI_DATA_LOG_STOP_TICKS busy ticks, when a message box filled by
 * FillNoAnswer is queued. The hint screen is a plain message box, opened instead of a start when
 * the output mode is not CSV.
 */
#include "ui_screen_data_log.h"

#include "app_log.h"
#include "app_queue.h"
#include "app_timer.h"
#include "app_usbfs.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_screen.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_main.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

// Zeroed by every Init of the screen; StopLog sets requested to 1, and HandleEvent counts ticks in
// it.
DataLogStop UiDataLogStop{0, 0};

namespace {

constexpr std::uint8_t kIconNone = 0;
constexpr std::uint8_t kPathForm = 1;
constexpr std::uint8_t kBreadcrumb = 56;
constexpr std::uint32_t kWaitBoxTicks = 20;
constexpr char16_t kNoAnswerText[] = u"The USB stick did not answer.";

using screen_parts::ByteVar;
constexpr ByteVar kFieldSize[] = {{459, 80}, {460, 17}};
constexpr std::uint16_t kVarPathForm = 23;
constexpr std::uint16_t kVarTitle = 807;
constexpr std::uint16_t kVarBreadcrumb = 808;

// Cached handle of FillNoAnswer that is sent with the message-box open event; it is made again
// only when it no longer resolves to that function.
std::uint32_t g_note_handle = 0;

bool HandOverPending() {
    // True while the logger's USB request is still busy; the start guard in OnKey and the tick
    // handler both test it.
    return APP_LOG_GetState()->request_result == APP_USBFS_RESULT_BUSY;
}

void ShowTemplate(std::uint32_t id, std::uint16_t text_id) {
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    if (row == nullptr) {
        return;
    }
    *row->text_id = text_id;
    GUI_SetText(row->text, ITEM_TEXT_UNITS, text_id);
    *row->state = ITEM_STATE_SHOWN;
}

// Fills the message box opened on a give-up: a dialog-sized window, no icon, the log title and a
// literal text copied in. It is reached through g_note_handle, not called here.
std::uint32_t FillNoAnswer(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    UI_MessageBox_SetIcon(kIconNone);
    ShowTemplate(WID_MSG_TITLE, TEXT_ID_USB_LOG_TITLE);
    const ElementTemplate* message = UI_Element_FindTemplate(WID_MSG_TEXT);
    GUI_CopyText16(message->text, ITEM_TEXT_UNITS, kNoAnswerText);
    *message->state = ITEM_STATE_SHOWN;
    return 1;
}

// A new log: empty buffers and counters; the next file when the last log created one.
void StartLog() {
    LoggerState* state = APP_LOG_GetState();
    state->logging_active = 1;
    state->handover_state = APP_LOG_USB_IDLE;
    state->buffers[0][0] = 0;
    state->buffers[0][1] = 0;
    for (std::uint8_t b = 0; b < 2; ++b) {
        state->fill[b] = 0;
        state->header_length[b] = 0;
    }
    state->current_buffer = 0;
    state->second_counter = 0;
    state->request_result = 0;
    state->busy = 0;
    state->last_length = 0;
    state->file_bytes = 0;
    // The file number advances only when the previous log opened a file, and it wraps to 0 after
    // APP_LOG_FILE_NUMBER_MAX; once the maximum is reached, the next log writes file 0.
    if (state->file_open != 0) {
        state->file_open = 0;
        state->file_number =
            state->file_number >= APP_LOG_FILE_NUMBER_MAX ? 0 : state->file_number + 1;
    }
    // Arms the timer slot of the logger's USB step so the new log gets serviced.
    APP_TIMER_Start(APP_TIMER_SLOT_LOG_USB_STEP, 1, 0, nullptr, 0);
}

void StopLog() {
    LoggerState* state = APP_LOG_GetState();
    // requested 1 with ticks 0 starts the wait that HandleEvent counts.
    UiDataLogStop = DataLogStop{1, 0};
    state->logging_active = 0;
    // There is never a second hand-over while one is pending; the state becomes pending only when
    // APP_LOG_CsvHandOver returns 0.
    if (state->handover_state != APP_LOG_USB_PENDING && APP_LOG_CsvHandOver() == 0) {
        state->handover_state = APP_LOG_USB_PENDING;
    }
    // HandleEvent treats the stop as running only while this flag and requested are both 1.
    UiBusyFlag = 1;
    APP_TIMER_Start(UI_WaitTimer, kWaitBoxTicks, 0, nullptr, 0);
}

// The stop is over (answered or given up): the key shows "Start" again.
void EndStop(WidgetHeader* screen) {
    APP_TIMER_Stop(UI_WaitTimer);
    // With UiBusyFlag 0, later ticks see no stop, even though requested stays 1 until the next
    // Init.
    UiBusyFlag = 0;
    GUI_AsScreen(screen)->focused_element = GUI_ELEMENT_NONE;
    RefreshScreen(screen);
}

std::uint32_t UI_ScreenDataLog_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // Value 1 sets the title variable and clears the path form; any other value shows the path
    // form and the breadcrumb.
    if (screen->value == 1) {
        GUI_SetByteVariable(kVarTitle, kBreadcrumb);
        GUI_SetByteVariable(kVarPathForm, 0);
    } else {
        GUI_SetByteVariable(kVarPathForm, kPathForm);
        GUI_SetByteVariable(kVarBreadcrumb, kBreadcrumb);
    }
    screen_parts::SetByteVariables(kFieldSize);
    UiDataLogStop = DataLogStop{0, 0};
    return 1;
}

}  // namespace

ScreenWidget* UI_ScreenDataLog_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_DATA_LOG, PAGE_DATA_LOG, UI_ScreenDataLog_HandleEvent,
                                       opener, argument, UI_ScreenDataLog_Init, nullptr);
    UI_Widget_ResetTemplates();
    WidgetHeader* screen = &s->header;
    // Argument 1 adds a home key; otherwise the screen takes the opener's navigation items and
    // gets a path key.
    if (argument == 1) {
        AddRow(screen, WID_HOME_KEY, UI_Item_OnBack, nullptr, nullptr);
    } else {
        if (opener != nullptr) {
            UI_Item_InheritNavItems(opener, s);
        }
        AddRow(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    }
    AddRow(screen, WID_DATA_LOG_KEY, UI_ScreenDataLog_OnKey, nullptr, UI_ScreenDataLog_RefreshKey);
    AddRow(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    // The refresh runs RefreshKey, so the key shows Start or Stop from the logger's current state.
    GUI_Broadcast(screen, &refresh);
    return s;
}

ScreenWidget* UI_ScreenDataLogHint_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_DATA_LOG_HINT, PAGE_MESSAGE_BOX, nullptr, opener,
                                       argument, UI_ScreenDialog_InitPopup, nullptr);
    WidgetHeader* screen = &s->header;
    AddRow(screen, WID_DATA_LOG_HINT_BACK, UI_Item_OnBack, nullptr, nullptr);
    UI_MessageBox_SetIcon(kIconNone);
    UI_Widget_AddElement(screen, 0, WID_MSG_ICON, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TITLE, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TEXT, nullptr, nullptr);
    ShowTemplate(WID_MSG_TITLE, TEXT_ID_USB_LOG_TITLE);
    ShowTemplate(WID_MSG_TEXT, TEXT_ID_USB_LOG_HINT);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenDataLog_RefreshKey(MenuItemWidget* item) {
    ShowText(item, APP_LOG_GetState()->logging_active != 0 ? TEXT_ID_KEY_STOP : TEXT_ID_KEY_START,
             0);
    return 1;
}

std::uint32_t UI_ScreenDataLog_OnKey(MenuItemWidget* item) {
    // The press is decided by the label on the key, which RefreshKey set from logging_active.
    if (ShownText(item) == TEXT_ID_KEY_STOP) {
        StopLog();
        return 1;
    }
    if (APP_LOG_GetSettings()->mode != APP_LOG_MODE_CSV) {
        Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_DATA_LOG_HINT, 0, 0});
        return 1;
    }
    // A hand-over still with the USB task (a stop that was given up) owns the buffers.
    if (APP_USBFS_GetStickSwitches().connected.load(std::memory_order_acquire) == 0 ||
        HandOverPending()) {
        // With no stick or a pending hand-over, the press is ignored and the label stays Start.
        return 1;
    }
    StartLog();
    // The redraw swaps the label to Stop.
    RefreshScreen(&item->header);
    return 1;
}

std::uint32_t UI_ScreenDataLog_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code == EVT_WAIT_TIMEOUT) {
        // The box is shown only while the stop still waits; this event is consumed here and not
        // passed on.
        if (UiBusyFlag == 1) {
            UI_MessageBox_Show(TEXT_ID_USB_LOG_TITLE);
        }
        return 1;
    }
    if (event->code == EVT_TICK) {
        LoggerState* state = APP_LOG_GetState();
        const bool stopping = UiDataLogStop.requested == 1 && UiBusyFlag == 1;
        if (HandOverPending()) {
            // busy mirrors the pending request on every tick, whether or not a stop is running.
            state->busy = 1;
            // Ticks are counted only during a stop; the increment comes before the compare, so the
            // 70th busy tick gives up.
            if (stopping && ++UiDataLogStop.ticks >= UI_DATA_LOG_STOP_TICKS) {
                // The stick never answered: the screen stops waiting; the logger keeps its
                // hand-over until the task answers or the logger gives it up.
                EndStop(screen);
                const auto fill = reinterpret_cast<std::uintptr_t>(FillNoAnswer);
                if (UI_Handle_Resolve(g_note_handle) != fill) {
                    g_note_handle = UI_Handle_Make(fill);
                }
                Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_MESSAGE_BOX, 0, g_note_handle});
            }
        } else {
            state->busy = 0;
            // The first tick with the request no longer busy ends the stop.
            if (stopping) {
                EndStop(screen);
            }
        }
    }
    // Ticks are passed on here as well, after the stop handling.
    return GUI_ScreenHandler(screen, event);
}
