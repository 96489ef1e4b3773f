/*
 * Builds, fills and clears the popup for one log record. The builder reads the record's state
 * first and shows or hides "Clear" from it. The fill then copies the record's source, kind, code,
 * texts and status into the page variables, acknowledging an active record as it does so. "Clear"
 * stores the record in MessageClearRequest and posts the open of the clear screen. The fill sets
 * the request's mode back to MSG_CLEAR_NONE, which is the value the list screen's refresh checks
 * before moving focus.
 */
#include "ui_screen_message_info.h"

#include <iterator>

#include "app_alarm.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_message_text.h"
#include "ui_screen_clear_message.h"
#include "ui_screen_helpers.h"
#include "ui_setup_rows.h"

ScreenWidget* UI_ScreenMessageInfo_Build(ScreenWidget* opener, std::uint32_t argument) {
    // A number outside the log builds nothing; the check comes before the narrowing to a 16-bit
    // record number.
    if (argument >= ALARM_RECORD_COUNT) {
        return nullptr;
    }
    const auto record = static_cast<std::uint16_t>(argument);
    // Before the fill, which acknowledges an active record.
    const std::uint8_t state = APP_ALARM_GetState(record);
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_MESSAGE_INFO, PAGE_MESSAGE_INFO, nullptr, opener,
                                            argument, UI_ScreenMessageInfo_Fill, nullptr);
    screen->full_screen = 0;
    UI_Widget_ResetTemplates();
    WidgetHeader* root = &screen->header;
    ElementWidget* title = UI_Widget_AddElement(root, 0, WID_MSG_TITLE, nullptr, nullptr);
    setup_rows::ShowLabel(title, TEXT_ID_TITLE_MESSAGE_INFO);
    setup_rows::SetState(UI_Widget_AddElement(root, 0, WID_MSG_ICON, nullptr, nullptr)->state,
                         UI_MESSAGE_INFO_ICON_KIND);
    MenuItemWidget* clear =
        GUI_CreateItem(root, record, UI_Item_FindDescriptor(ITEM_MESSAGE_INFO_CLEAR),
                       UI_ScreenMessageInfo_Clear, nullptr, nullptr);
    // Only a gone record can be cleared, so for an active or acknowledged one the button is hidden
    // and disabled and cannot be activated.
    if (state == ALARM_STATE_GONE) {
        setup_rows::ShowText(clear, TEXT_ID_BUTTON_CLEAR);
        clear->header.enabled = 1;
    } else {
        setup_rows::Hide(clear);
        clear->header.enabled = 0;
    }
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(ITEM_MESSAGE_INFO_DONE), UI_Item_OnBack, nullptr,
                   nullptr);
    // Lets every widget take its text and state at once, before the first draw.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenMessageInfo_Fill(ScreenWidget* screen) {
    UI_ScreenDialog_InitPopup(screen);
    // The screen's value is the builder's argument, the record number.
    const auto number = static_cast<std::uint16_t>(screen->value);
    const AlarmRecord* record = APP_ALARM_GetRecord(number);
    if (record == nullptr) {
        return 1;
    }
    UiVar_msg_info_source = record->source;
    UiVar_msg_info_kind = record->kind;
    UiVar_msg_info_code = record->code;
    UI_Message_Line(UiVar_msg_info_text, std::size(UiVar_msg_info_text), record->source,
                    record->kind, record->code);
    UI_Message_ValueText(UiVar_msg_info_value, std::size(UiVar_msg_info_value), *record);
    // The date is built as narrow text in a buffer as long as the page variable, then widened into
    // it.
    char date[std::size(UiVar_msg_info_date)];
    UI_Message_DateLine(record->stamp, date, sizeof date);
    GUI_WidenText(UiVar_msg_info_date, std::size(UiVar_msg_info_date), date);
    const bool warning = UI_Message_IsWarning(number, APP_CHANNEL_GetCounts().ChannelCount) != 0;
    // Read before the acknowledgement below, so the status shows the state the record had when
    // opened.
    const std::uint8_t state = record->state;
    if (state == ALARM_STATE_ACTIVE) {
        AlarmPostHook(ALARM_CMD_ACKNOWLEDGE, reinterpret_cast<std::uintptr_t>(record));
    }
    UI_Message_StatusOf(state, warning, &UiVar_msg_info_status);
    // Reset so the list's refresh does not take this as a just-confirmed clear and move the focus.
    MessageClearRequest.mode = MSG_CLEAR_NONE;
    return 1;
}

std::uint32_t UI_ScreenMessageInfo_Clear(MenuItemWidget* item) {
    // The item's value is the record number given to GUI_CreateItem in the builder.
    MessageClearRequest = {MSG_CLEAR_ONE, static_cast<std::uint16_t>(item->value)};
    setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_CLEAR_MESSAGE, 0, UI_Messages_ClearRequestHandle()});
    return 1;
}
