/*
 * Runs the popup that asks before one message or the whole message log is cleared, all around the
 * one global MessageClearRequest. Build accepts only an argument that resolves to that record and
 * adds Yes and No buttons. Init reads the request's mode to set the question and the message line.
 * Yes posts the matching alarm command, then sets UiSaveWaitFlag and starts the wait timer. While
 * that flag is set, the Handler counts ticks in g_wait_ticks and polls the configuration-data
 * commit, then steps back to the message list. Yes and the Handler share g_wait_ticks and
 * UiSaveWaitFlag, so Yes must run before the wait branch does anything.
 */
#include "ui_screen_clear_message.h"

#include <iterator>

#include "app_alarm.h"
#include "app_confdata.h"
#include "app_queue.h"
#include "app_timer.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_message_text.h"
#include "ui_screen_helpers.h"
#include "ui_setup_rows.h"

namespace {

// State value written into WID_MSG_ICON's state to pick the icon drawn with the two buttons.
constexpr std::uint8_t kIconFourButtons = 5;
// Third field of every EVT_BACK event that No and the Handler post toward SCREEN_MESSAGES.
constexpr std::uint32_t kBackLevels = 4;

// Cached handle of MessageClearRequest; it is zero until the first UI_Messages_ClearRequestHandle
// call.
std::uint32_t g_request_handle = 0;
// EVT_TICKs counted since the wait began; Build and Yes reset it to 0, and the Handler stops
// counting at MSG_CLEAR_WAIT_TICKS.
std::uint8_t g_wait_ticks = 0;

// Creates a menu item from the descriptor of id, with value as its item value and activate as its
// action. Yes gets the request handle, No gets 0.
void AddButton(ScreenWidget* screen, std::uint32_t value, std::uint32_t id, ItemFn activate,
               std::uint16_t text_id) {
    MenuItemWidget* item = GUI_CreateItem(&screen->header, value, UI_Item_FindDescriptor(id),
                                          activate, nullptr, nullptr);
    setup_rows::ShowText(item, text_id);
}

}  // namespace

// Starts with no mode and no record, so Init and Yes do nothing until the mode is set to one or
// all.
MessageClearRequestRecord MessageClearRequest{MSG_CLEAR_NONE, MSG_NO_RECORD};

std::uint32_t UI_Messages_ClearRequestHandle() {
    // The cached handle is reused only while it still resolves to the request; otherwise a new one
    // is made and kept.
    if (UI_Handle_Resolve(g_request_handle) !=
        reinterpret_cast<std::uintptr_t>(&MessageClearRequest)) {
        g_request_handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&MessageClearRequest));
    }
    return g_request_handle;
}

ScreenWidget* UI_ScreenClearMessage_Build(ScreenWidget* opener, std::uint32_t argument) {
    // Any argument other than the request's handle builds no screen, and nullptr is returned.
    if (UI_Handle_Resolve(argument) != reinterpret_cast<std::uintptr_t>(&MessageClearRequest)) {
        return nullptr;
    }
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CLEAR_MESSAGE, PAGE_CLEAR_MESSAGE, UI_ScreenClearMessage_Handler,
                         opener, argument, UI_ScreenClearMessage_Init, nullptr);
    screen->full_screen = 0;
    UI_Widget_ResetTemplates();
    setup_rows::SetState(
        UI_Widget_AddElement(&screen->header, 0, WID_MSG_ICON, nullptr, nullptr)->state,
        kIconFourButtons);
    AddButton(screen, argument, ITEM_CLEAR_MESSAGE_YES, UI_ScreenClearMessage_Yes,
              TEXT_ID_WIZARD_YES);
    AddButton(screen, 0, ITEM_CLEAR_MESSAGE_NO, UI_ScreenClearMessage_No, TEXT_ID_WIZARD_NO);
    // Clears any count left over from an earlier wait before this popup can start one.
    g_wait_ticks = 0;
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenClearMessage_Init(ScreenWidget* screen) {
    UI_ScreenDialog_InitPopup(screen);
    // The request is copied once, so both branches test the same mode and record.
    const MessageClearRequestRecord request = MessageClearRequest;
    if (request.mode == MSG_CLEAR_ONE) {
        GUI_SetText(UiVar_clear_message_question, std::size(UiVar_clear_message_question),
                    TEXT_ID_ASK_CLEAR_MESSAGE);
        const AlarmRecord* record = APP_ALARM_GetRecord(request.record);
        // The line is emptied first, so a record that no longer exists leaves an empty line under
        // the question.
        UiVar_clear_message_line[0] = u'\0';
        if (record != nullptr) {
            char16_t value[MSG_VALUE_UNITS];
            UI_Message_ValueText(value, std::size(value), *record);
            UI_Message_ClearLine(UiVar_clear_message_line, std::size(UiVar_clear_message_line),
                                 record->source, record->kind, record->code, value);
        }
    } else if (request.mode == MSG_CLEAR_ALL) {
        GUI_SetText(UiVar_clear_message_question, std::size(UiVar_clear_message_question),
                    TEXT_ID_ASK_CLEAR_ALL_MESSAGES);
        UiVar_clear_message_line[0] = u'\0';
    }
    // A mode other than one or all leaves both texts as an earlier Init left them.
    return 1;
}

std::uint32_t UI_ScreenClearMessage_Yes(MenuItemWidget* /*item*/) {
    const MessageClearRequestRecord request = MessageClearRequest;
    if (request.mode == MSG_CLEAR_ONE) {
        const AlarmRecord* record = APP_ALARM_GetRecord(request.record);
        // The record has gone from the log, so nothing is posted and no wait starts; the popup
        // stays open.
        if (record == nullptr) {
            return 1;
        }
        // The command carries the record's address, not its index.
        AlarmPostHook(ALARM_CMD_REMOVE_GONE, reinterpret_cast<std::uintptr_t>(record));
    } else if (request.mode == MSG_CLEAR_ALL) {
        AlarmPostHook(ALARM_CMD_CLEAR_HISTORY, 0);
    } else {
        // With no pending request, Yes does nothing.
        return 1;
    }
    // The count restarts and the save flag routes later events into the Handler's wait branch.
    g_wait_ticks = 0;
    UiSaveWaitFlag = 1;
    APP_TIMER_Start(UI_WaitTimer, setup_rows::kSaveWaitTicks, 0, nullptr, 0);
    return 1;
}

std::uint32_t UI_ScreenClearMessage_No(MenuItemWidget* /*item*/) {
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_BACK, SCREEN_MESSAGES, kBackLevels, 0});
    // The mode is reset after the back event is queued, so a later Init or Yes sees no pending
    // request unless it is set again.
    MessageClearRequest.mode = MSG_CLEAR_NONE;
    return 1;
}

std::uint32_t UI_ScreenClearMessage_Handler(WidgetHeader* screen, const AppEvent* event) {
    // The timeout is handled before the save flag is checked, so it shows the save box whether or
    // not a wait is running.
    if (event->code == EVT_WAIT_TIMEOUT) {
        UI_MessageBox_Show(TEXT_ID_SAVE_CHANGES);
        return 1;
    }
    if (UiSaveWaitFlag == 0) {
        return GUI_ScreenHandler(screen, event);
    }
    // Only tick events advance the count, and only up to MSG_CLEAR_WAIT_TICKS. Other events still
    // re-check the commit status.
    if (event->code == EVT_TICK && g_wait_ticks < MSG_CLEAR_WAIT_TICKS) {
        ++g_wait_ticks;
    }
    const bool finished = APP_CONFDATA_GetConfDataStatus() == APP_CONFDATA_STATUS_FINISHED;
    // An unfinished commit counts as failed. The code reaches the close path then only because the
    // tick limit was hit, e.g. 30 ticks with no finished commit.
    const bool failed = !finished || APP_CONFDATA_GetCommitResult() == 0;
    if (!finished && g_wait_ticks < MSG_CLEAR_WAIT_TICKS) {
        return GUI_ScreenHandler(screen, event);
    }
    // With no room for the back event nothing is stopped or cleared, and the next event repeats
    // the whole check.
    if (APP_QUEUE_IsFull(&GuiEventQueue)) {
        return 0;
    }
    APP_TIMER_Stop(UI_WaitTimer);
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_BACK, SCREEN_MESSAGES, kBackLevels, 0});
    // Only a failure clears the save flag here and queues the "not saved" message box behind the
    // back event.
    if (failed) {
        UiSaveWaitFlag = 0;
        const std::uint32_t fill =
            UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&UI_MessageBox_FillNotSaved));
        APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_MESSAGE_BOX, 0, fill});
    }
    return 1;
}
