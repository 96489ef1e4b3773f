/*
 * Builds and runs the paged message list over the alarm log's display order. The builder adds the
 * navigation keys (home form or opener path form), the list bound row by row through
 * MessageRowBindings, "Clear All" and the pager. Init rebuilds the display order and binds status
 * icon slots 2+row. The list refresh and row fill read records through APP_ALARM_GetDisplayOrder.
 * The handler watches bit 0 of the log's change flags on EVT_TICK and EVT_BACK and rebuilds when
 * it is set. These functions share StatusIconSlots, MessageClearRequest and the row page
 * variables, and the release unbinds only the slots still bound to this screen's row variables.
 */
#include "ui_screen_messages.h"

#include <iterator>

#include "app_alarm.h"
#include "app_queue.h"
#include "app_topology.h"
#include "gui_icon.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_message_text.h"
#include "ui_screen_clear_message.h"
#include "ui_setup_rows.h"

namespace {

// The builder's argument when the home screen opens the list.
constexpr std::uint32_t kArgumentFromHome = 1;
constexpr std::uint8_t kTitleOwnOnly = 0;  // title_path_form: "Messages" alone
constexpr std::uint8_t kTitleOpenerPath = 1;
constexpr std::uint8_t kBreadcrumbMessages = 23;
constexpr std::uint8_t kPagerLook = 3;
// Marks an empty row's fields and a hidden item state in the page variables.
constexpr std::uint8_t kNone = 255;
constexpr std::uint16_t kFirstRowHighlight = 100;
constexpr std::uint16_t kHomeElement = 0;

}  // namespace

// One entry per row, indexed by row number in the fill, slot binding and release.
const MessageRowBinding MessageRowBindings[UI_MESSAGES_ROWS] = {
    {&UiVar_msg_row_0_source, &UiVar_msg_row_0_kind, &UiVar_msg_row_0_code, UiVar_msg_row_0_value,
     &UiVar_msg_row_0_icon, &UiVar_msg_row_0_info, UiVar_msg_row_0_text, UI_VAR_MSG_ROW_0_ICON},
    {&UiVar_msg_row_1_source, &UiVar_msg_row_1_kind, &UiVar_msg_row_1_code, UiVar_msg_row_1_value,
     &UiVar_msg_row_1_icon, &UiVar_msg_row_1_info, UiVar_msg_row_1_text, UI_VAR_MSG_ROW_1_ICON},
    {&UiVar_msg_row_2_source, &UiVar_msg_row_2_kind, &UiVar_msg_row_2_code, UiVar_msg_row_2_value,
     &UiVar_msg_row_2_icon, &UiVar_msg_row_2_info, UiVar_msg_row_2_text, UI_VAR_MSG_ROW_2_ICON},
    {&UiVar_msg_row_3_source, &UiVar_msg_row_3_kind, &UiVar_msg_row_3_code, UiVar_msg_row_3_value,
     &UiVar_msg_row_3_icon, &UiVar_msg_row_3_info, UiVar_msg_row_3_text, UI_VAR_MSG_ROW_3_ICON},
    {&UiVar_msg_row_4_source, &UiVar_msg_row_4_kind, &UiVar_msg_row_4_code, UiVar_msg_row_4_value,
     &UiVar_msg_row_4_icon, &UiVar_msg_row_4_info, UiVar_msg_row_4_text, UI_VAR_MSG_ROW_4_ICON},
};

namespace {

// Buffer lengths taken from row 0 and used for every row's value and line text.
constexpr std::size_t kValueUnits = std::size(UiVar_msg_row_0_value);
constexpr std::size_t kLineUnits = std::size(UiVar_msg_row_0_text);

// The page keys wrap, as in the menus; the pager's look is the page soft key's variable, so the
// key goes with the pager when the list has one page.
const PagerLayout& MessagesPager() {
    // Constructed on the first call and kept for every later pager of this screen.
    static const PagerLayout layout{WID_PAGER,
                                    UI_Item_FindDescriptor(WID_PAGE_DOWN),
                                    UI_Item_FindDescriptor(WID_PAGE_UP),
                                    &UiVar_nav_page_down_state,
                                    &UiVar_nav_page_up_state,
                                    &UiVar_messages_more_state,
                                    &UiVar_page_number,
                                    &UiVar_page_count,
                                    kPagerLook,
                                    0};
    return layout;
}

std::uint16_t RecordNumber(const AlarmRecord* record) {
    // The offset from record 0, so a display-order pointer to the sixth record gives 5.
    return static_cast<std::uint16_t>(record - APP_ALARM_GetRecord(0));
}

// Row r's icon slot: the icon variable, the icon value first and 0 second.
void BindRowSlot(std::uint8_t row, std::uint8_t icon) {
    // Row 3, for example, uses slot 5.
    StatusIconSlot& slot = StatusIconSlots[UI_MESSAGES_FIRST_ICON_SLOT + row];
    slot.draw = ICON_DRAW_OBJECTS;
    slot.element = 0;
    slot.binding_count = 1;
    // ICON_BLINK_A alternates the variable between the row's icon value and MSG_ICON_NONE while
    // the slot is shown.
    slot.binding = {MessageRowBindings[row].icon_variable, ICON_BLINK_A, icon, MSG_ICON_NONE, 0};
}

void UpdateMemoryFull() {
    // With 100 displayed records the flag is shown; with 99 it is kNone.
    UiVar_messages_memory_full =
        APP_ALARM_GetDisplayCount() >= UI_MESSAGES_FULL_COUNT ? ITEM_STATE_SHOWN : kNone;
}

// The log changed: its flag cleared, the display order rebuilt, every widget refreshed.
void TakeChange(WidgetHeader* screen) {
    APP_ALARM_ClearChangeFlags();
    // Rebuilt before the broadcast so every row's refresh reads the new order.
    APP_ALARM_BuildDisplayOrder();
    UpdateMemoryFull();
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
}

bool LogChanged() {
    // Only bit 0 of the change flags is tested.
    return (APP_ALARM_GetChangeFlags() & 1) != 0;
}

MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t id, ItemFn activate, ItemFn refresh) {
    return GUI_CreateItem(parent, 0, UI_Item_FindDescriptor(id), activate, nullptr, refresh);
}

}  // namespace

ScreenWidget* UI_ScreenMessages_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_MESSAGES, PAGE_MESSAGES, UI_ScreenMessages_Handler, opener,
                         argument, UI_ScreenMessages_Init, nullptr);
    UI_Widget_ResetTemplates();
    WidgetHeader* root = &screen->header;
    // A missing opener also takes the home form, since there is no path to inherit.
    if (argument == kArgumentFromHome || opener == nullptr) {
        UiVar_title_path_form = kTitleOwnOnly;
        AddItem(root, WID_HOME_KEY, UI_Item_OnBack, nullptr);
    } else {
        UiVar_title_path_form = kTitleOpenerPath;
        // The opener's navigation items come before this screen's path key.
        UI_Item_InheritNavItems(opener, screen);
        AddItem(root, WID_PATH_KEY, UI_Item_OnBack, nullptr);
    }
    UiVar_title_path_key_2 = kBreadcrumbMessages;
    AddItem(root, WID_BACK_KEY, UI_Item_OnBack, nullptr);
    PagedListWidget* list = UI_Widget_CreatePagedList(
        root, UI_MESSAGES_ROWS, APP_ALARM_GetDisplayCount(), MessageRowBindings, nullptr,
        UI_ScreenMessages_FillRow, UI_ScreenMessages_OpenRow, UI_ScreenMessages_RefreshList);
    AddItem(&list->header, ITEM_MESSAGES_CLEAR_ALL, UI_ScreenMessages_ClearAll,
            UI_ScreenMessages_RefreshClearAll);
    UI_Widget_CreatePager(&list->header, &MessagesPager(), 1, UI_Pager_OnRefresh);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenMessages_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    APP_ALARM_ClearChangeFlags();
    APP_ALARM_BuildDisplayOrder();
    UpdateMemoryFull();
    for (std::uint8_t row = 0; row < UI_MESSAGES_ROWS; ++row) {
        // Every row starts with kNone as its icon value until its fill binds the real icon.
        BindRowSlot(row, kNone);
    }
    // Set here so closing the screen also unbinds the row slots.
    screen->header.release = UI_ScreenMessages_Release;
    MessageClearRequest.mode = MSG_CLEAR_NONE;
    return 1;
}

std::uint32_t UI_ScreenMessages_RefreshList(PagedListWidget* list) {
    const std::uint32_t count = APP_ALARM_GetDisplayCount();
    list->total = count;
    list->selected = 0;
    // Steps back a page at a time. With count 7 and first 10, first becomes 5 and stops there,
    // since 5 < 7. With count 0 it goes down to 0.
    while (list->first != 0 && list->first >= count) {
        list->first = list->first >= UI_MESSAGES_ROWS ? list->first - UI_MESSAGES_ROWS : 0;
    }
    UI_Widget_FillPagedList(list);
    ScreenWidget* screen = UI_Widget_ScreenOf(&list->header);
    if (screen == nullptr) {
        return 1;
    }
    if (count == 0) {
        // With no messages, row 0 is emptied and the focus goes to the home key, as no row can
        // take it.
        UI_ScreenMessages_FillRow(list, 0, 0);
        UI_Screen_SetFocus(screen, WID_HOME_KEY, kHomeElement);
    } else if (MessageClearRequest.mode == MSG_CLEAR_ONE ||
               MessageClearRequest.mode == MSG_CLEAR_ALL) {
        UI_Screen_SetFocus(screen, ITEM_MESSAGES_FIRST_ROW, kFirstRowHighlight);
    }
    return 1;
}

void UI_ScreenMessages_FillRow(PagedListWidget* list, std::uint8_t row, std::uint8_t present) {
    // Rows past the page's five are ignored.
    if (row >= UI_MESSAGES_ROWS) {
        return;
    }
    const MessageRowBinding& b = MessageRowBindings[row];
    const std::uint8_t slot = UI_MESSAGES_FIRST_ICON_SLOT + row;
    const std::uint32_t index = list->first + row;
    // Empties rows past the log's end. With 7 messages and first 5, row 2 (index 7) is emptied.
    if (present == 0 || index >= APP_ALARM_GetDisplayCount()) {
        *b.source = kNone;
        *b.kind = kNone;
        *b.code = kNone;
        b.value[0] = u'\0';
        b.line[0] = u'\0';
        *b.info = kNone;
        // The slot is rebound with MSG_ICON_HIDDEN before hiding, so no earlier icon stays shown.
        BindRowSlot(row, MSG_ICON_HIDDEN);
        GUI_HideIcon(slot);
        return;
    }
    const AlarmRecord* record = APP_ALARM_GetDisplayOrder()[index];
    *b.source = record->source;
    *b.kind = record->kind;
    *b.code = record->code;
    *b.info = ITEM_STATE_SHOWN;
    UI_Message_ValueText(b.value, kValueUnits, *record);
    UI_Message_Line(b.line, kLineUnits, record->source, record->kind, record->code);
    const bool warning =
        UI_Message_IsWarning(RecordNumber(record), APP_CHANNEL_GetCounts().ChannelCount) != 0;
    BindRowSlot(row, UI_Message_IconOf(record->state, warning));
    // Only active messages blink; hiding the slot leaves other states' icon values in place.
    if (record->state == ALARM_STATE_ACTIVE) {
        GUI_ShowIcon(slot);
    } else {
        GUI_HideIcon(slot);  // leaves the icon value: steady
    }
}

std::uint32_t UI_ScreenMessages_OpenRow(PagedListWidget* list) {
    // Nothing is posted when the selection is outside the page or past the log's end.
    const std::uint32_t index = list->first + list->selected;
    if (list->selected < UI_MESSAGES_ROWS && index < APP_ALARM_GetDisplayCount()) {
        const std::uint16_t record = RecordNumber(APP_ALARM_GetDisplayOrder()[index]);
        setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_MESSAGE_INFO, 0, record});
    }
    // The row icons stop whether or not a screen was posted.
    UI_ScreenMessages_ResetRowIcons();
    return 1;
}

std::uint32_t UI_ScreenMessages_RefreshClearAll(MenuItemWidget* item) {
    const std::uint32_t count = APP_ALARM_GetDisplayCount();
    const AlarmRecord* const* order = APP_ALARM_GetDisplayOrder();
    bool any_gone = false;
    // The loop ends at the first gone record found.
    for (std::uint32_t k = 0; k < count && !any_gone; ++k) {
        any_gone = order[k]->state == ALARM_STATE_GONE;
    }
    if (any_gone) {
        setup_rows::ShowText(item, TEXT_ID_CLEAR_ALL);
        item->header.enabled = 1;
    } else {
        setup_rows::Hide(item);
    }
    return 1;
}

std::uint32_t UI_ScreenMessages_ClearAll(MenuItemWidget* /*item*/) {
    // MSG_NO_RECORD, since the request covers every gone record.
    MessageClearRequest = {MSG_CLEAR_ALL, MSG_NO_RECORD};
    setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_CLEAR_MESSAGE, 0, UI_Messages_ClearRequestHandle()});
    UI_ScreenMessages_ResetRowIcons();
    return 1;
}

std::uint32_t UI_ScreenMessages_Handler(WidgetHeader* screen, const AppEvent* event) {
    if (event->code == EVT_TICK && LogChanged()) {
        // The tick is consumed here and not passed to GUI_ScreenHandler.
        TakeChange(screen);
        GUI_DrawScreen(screen);
        return 1;
    }
    if (event->code == EVT_BACK && LogChanged()) {
        // Rebuilt before the base handler, so this screen redraws from the new order.
        TakeChange(screen);
    }
    return GUI_ScreenHandler(screen, event);
}

void UI_ScreenMessages_ResetRowIcons() {
    for (std::uint8_t row = 0; row < UI_MESSAGES_ROWS; ++row) {
        StatusIconSlot& slot = StatusIconSlots[UI_MESSAGES_FIRST_ICON_SLOT + row];
        // A slot now bound to some other variable is left untouched.
        if (slot.binding.variable == MessageRowBindings[row].icon_variable) {
            GUI_HideIcon(static_cast<std::uint8_t>(UI_MESSAGES_FIRST_ICON_SLOT + row));
        }
    }
}

std::uint32_t UI_ScreenMessages_Release(WidgetHeader* screen) {
    UI_ScreenMessages_ResetRowIcons();
    for (std::uint8_t row = 0; row < UI_MESSAGES_ROWS; ++row) {
        StatusIconSlot& slot = StatusIconSlots[UI_MESSAGES_FIRST_ICON_SLOT + row];
        if (slot.binding.variable == MessageRowBindings[row].icon_variable) {
            // Unbound only after the hide above has stopped its blinking.
            slot = StatusIconSlot{};
        }
    }
    return GUI_ReleaseScreen(screen);
}
