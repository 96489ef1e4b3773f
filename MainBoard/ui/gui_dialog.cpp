// The message box, the Yes/No/Cancel question and the check-list popup (gui_element.h).
#include <algorithm>

#include "app_confdata.h"
#include "app_main_services.h"
#include "app_timer.h"
#include "gui_database.h"
#include "gui_element.h"
#include "gui_item.h"
#include "gui_page.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_screen_home.h"
#include "ui_screen_trend.h"

namespace {

// Icon codes go into the icon template's state byte through UI_MessageBox_SetIcon: the warning
// icon is set by the no-access, row-message and error fills, the result icon by the result text,
// and the wait icon by the inline wait box.
constexpr std::uint8_t kIconWarning = 0;
constexpr std::uint8_t kIconResult = 5;
constexpr std::uint8_t kIconWait = 7;
// Written to UiVar_msgbox_mode only by UI_MessageBox_Show, before the inline page is loaded.
constexpr std::uint8_t kMessageBoxModeWait = 2;
constexpr std::uint8_t kAnswersBackAlone = 2;  // message_box_answers: the back key alone
// Result message ids whose button reads Done; any other id gives Exit.
constexpr std::uint16_t kSavedMessages[] = {249, 254, 343, 346};
// Check-list row keys are numbered from this id, one per row, so a key's row index is its id minus
// this value: the key kCheckRowFirst + 2 is row 2.
constexpr std::uint32_t kCheckRowFirst = 12382;
// The label byte of a row slot past the list's end.
constexpr std::uint8_t kCheckLabelNone = 255;
// The mark byte of a row slot past the list's end: toggling only changes marks 0 and 1, so such a
// slot never toggles.
constexpr std::uint8_t kCheckMarkNone = 2;
// State byte of a page key that is disabled because there is no page in its direction.
constexpr std::uint8_t kPageKeyInactive = 1;
// These are literal texts, not text ids: FillError copies them into the message buffer.
constexpr char16_t kNotSavedText[] = u"Settings could not be saved.";
constexpr char16_t kNotConfirmedText[] = u"The sensor did not confirm the new settings.";
// EVT_TICKs (one a second) that the save wait lasts at most.
constexpr std::uint8_t kSaveWaitTicks = 30;

// The page variables of the visible rows. FillCheckList writes the current page through them, and
// the list widget keeps copies of the label and mark pointers.
std::uint8_t* const kCheckLabels[GUI_CHECK_ROWS] = {
    &UiVar_checklist_label_0, &UiVar_checklist_label_1, &UiVar_checklist_label_2,
    &UiVar_checklist_label_3};
// Only FillCheckList writes row texts, and it uses this table directly, not a copy in the list.
char16_t* const kCheckTexts[GUI_CHECK_ROWS] = {UiVar_checklist_text_0, UiVar_checklist_text_1,
                                               UiVar_checklist_text_2, UiVar_checklist_text_3};
// The toggle handler flips marks through the list's copy of these pointers.
std::uint8_t* const kCheckMarks[GUI_CHECK_ROWS] = {&UiVar_checklist_mark_0, &UiVar_checklist_mark_1,
                                                   &UiVar_checklist_mark_2,
                                                   &UiVar_checklist_mark_3};

// The question dialog's held state: only one question is open at a time.
ItemFn g_held_yes = nullptr;
// Called by EndSaveWait with the Yes item once the save wait is over; its result becomes the
// handler's result.
ItemFn g_confirm = nullptr;
// EVT_TICKs seen since the held Yes action ran.
std::uint8_t g_wait_ticks = 0;
// The held Yes action ran: the question has its answer.
bool g_answered = false;

std::uint32_t InitDialog(ScreenWidget* screen);
std::uint32_t InitQuestion(ScreenWidget* screen);
std::uint32_t InitCheckList(ScreenWidget* screen);
std::uint32_t RunHeldYes(MenuItemWidget* item);
std::uint32_t FillNotSaved(ScreenWidget* screen);
std::uint32_t FillNotConfirmed(ScreenWidget* screen);
std::uint32_t FillError(ScreenWidget* screen, const char16_t* text);
bool AnyRefreshPending();
void ClearRefreshPending();
std::uint32_t EndSaveWait(WidgetHeader* screen, ScreenFillFn error);
void ShowTemplateText(std::uint32_t id, std::uint16_t text_id);
void LabelItem(MenuItemWidget* item, std::uint16_t text_id);
ElementWidget* FindElement(ScreenWidget* screen, std::uint32_t id);
MenuItemWidget* FindItem(WidgetHeader* from, std::uint32_t id);
void FillCheckList(CheckListWidget* list);

// A page key that goes inactive on the first or last page hands the focus to the other page key,
// which its press has just made active: the focus stays on a key that acts and that the focus
// key's round passes.
void HandOverPageFocus(ScreenWidget* screen, const MenuItemWidget* key,
                       const MenuItemWidget* other) {
    // Nothing moves unless the key being disabled holds the focus and the other key exists and is
    // enabled; the caller has just enabled it.
    if (screen == nullptr || screen->focused_item != key->header.id || other == nullptr ||
        other->header.enabled == 0) {
        return;
    }
    // The descriptor names the element to highlight; a key without one keeps the focus where it
    // is.
    const ItemDescriptor* row = UI_Item_FindDescriptor(other->header.id);
    if (row == nullptr) {
        return;
    }
    screen->focused_item = other->header.id;
    screen->focused_element = static_cast<std::uint16_t>(row->highlight);
    GUI_HighlightElement(static_cast<std::int16_t>(row->highlight));
}

}  // namespace

// Text that UI_MessageBox_ShowBufferText copies into a screen's message element, at most
// ITEM_TEXT_UNITS units.
char16_t UiMessageBuffer[GUI_MESSAGE_BUFFER_UNITS];
// Row of the table in UI_MessageBox_FillRowMessage; a value past its end shows the first row.
std::uint8_t UiMessageSelector = 0;
// A copy of the event that opened the question. Its address is the value of the Yes and No items,
// so it must outlive the call that opened the question.
AppEvent UiQuestionEvent{};

// Maps each toolkit screen id to the function that builds it.
const ScreenBuilderRow UiToolkitScreens[UI_TOOLKIT_SCREENS] = {
    {SCREEN_MESSAGE_BOX, UI_ScreenMessageBox_Build},
    {SCREEN_CHECK_LIST, UI_ScreenCheckList_Build},
    {SCREEN_KEYBOARD, UI_ScreenKeyboard_Build},
    {SCREEN_HOME, UI_ScreenHome_Build},
    {SCREEN_HOME_MENU, UI_ScreenHomeMenu_Build},
    {SCREEN_TREND, UI_ScreenTrend_Build},
    {SCREEN_TREND_VIEW, UI_ScreenTrendView_Build},
    {SCREEN_TREND_SETUP, UI_ScreenTrendSetup_Build},
};

// ---- Message box ------------------------------------------------------------------------------

ScreenWidget* UI_ScreenMessageBox_Build(ScreenWidget* opener, std::uint32_t argument) {
    // The fill callback travels as a handle; the message box is its only user.
    auto fill = reinterpret_cast<ScreenFillFn>(UI_Handle_Resolve(argument));
    // The handle is released at once; the box keeps only the function pointer.
    UI_Handle_Release(argument);
    // No handler and no init callback are given, so the window is set by the fill callback
    // (InitDialog through the fills in this file).
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_MESSAGE_BOX, PAGE_MESSAGE_BOX, nullptr, opener,
                                            0, nullptr, nullptr);
    // The page shows this box's back key alone, and drawn: the button items the layout's other
    // users show there are not on this screen (their state bytes may still say shown, and the
    // button's touch area would take the back key's touches), and a box before it may have hidden
    // the back key.
    UiVar_message_box_answers = kAnswersBackAlone;
    UiVar_message_box_back_state = ITEM_STATE_SHOWN;
    GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(ITEM_POPUP_BACK), UI_Item_OnBack,
                   nullptr, nullptr);
    // The elements exist before the fill runs, so the template texts and states that the fill
    // writes are what the refresh below shows.
    UI_Widget_AddElement(&screen->header, 0, WID_MSG_ICON, nullptr, nullptr);
    UI_Widget_AddElement(&screen->header, 0, WID_MSG_TITLE, nullptr, nullptr);
    UI_Widget_AddElement(&screen->header, 0, WID_MSG_TEXT, nullptr, nullptr);
    if (fill != nullptr) {
        fill(screen);
    }
    // Each child reads its page variables again, so the box shows the values the fill has just
    // written.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

// Builds the inline message box into an existing screen. value keeps the result message id that
// UI_MessageBox_SetResultText shows later.
void UI_MessageBox_Build(ScreenWidget* screen, std::uint32_t value) {
    screen->value = value;
    screen->layout = PAGE_MESSAGE_BOX_INLINE;
    UI_Widget_AddElement(&screen->header, 0, WID_MSG_ICON, nullptr, nullptr);
    UI_Widget_AddElement(&screen->header, 0, WID_MSG_TITLE, nullptr, nullptr);
    UI_Widget_AddElement(&screen->header, 0, WID_MSG_TEXT, nullptr, nullptr);
    GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(ITEM_MSG_BUTTON), UI_Item_OnBack,
                   nullptr, nullptr);
    // The marker starts hidden; UI_MessageBox_Show hides it again through its template.
    ElementWidget* marker =
        UI_Widget_AddElement(&screen->header, 0, WID_MSG_MARKER, nullptr, nullptr);
    *marker->state = ITEM_STATE_HIDDEN;
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    // Set after the refresh, so the inline box opens with no element highlighted.
    screen->focused_element = GUI_ELEMENT_NONE;
}

// Shows the result message held in screen->value. The button reads Done for an id in
// kSavedMessages and Exit otherwise, and its flag byte, if it has one, is cleared.
void UI_MessageBox_SetResultText(ScreenWidget* screen) {
    UI_MessageBox_SetIcon(kIconResult);
    // Only the low 16 bits of value are a text id.
    const auto message = static_cast<std::uint16_t>(screen->value);
    ShowTemplateText(WID_MSG_TEXT, message);
    const bool saved = std::find(std::begin(kSavedMessages), std::end(kSavedMessages), message) !=
                       std::end(kSavedMessages);
    if (MenuItemWidget* button = FindItem(&screen->header, ITEM_MSG_BUTTON)) {
        LabelItem(button, saved ? TEXT_ID_DONE : TEXT_ID_EXIT);
        if (button->flag != nullptr) {
            *button->flag = 0;
        }
    }
}

// Draws the wait box straight onto the inline page without building a screen. The templates are
// written first, the area outside the window is shaded, then the page is loaded with no focus.
void UI_MessageBox_Show(std::uint16_t text_id) {
    UI_MessageBox_SetIcon(kIconWait);
    UiVar_msgbox_mode = kMessageBoxModeWait;
    ShowTemplateText(WID_MSG_TITLE, text_id);
    *UI_Element_FindTemplate(WID_MSG_MARKER)->state = ITEM_STATE_HIDDEN;
    ShowTemplateText(WID_MSG_TEXT, TEXT_ID_PLEASE_WAIT);
    // The same two packed corners are shaded around and kept in UiShadeRect.
    const std::uint32_t window[2] = {GUI_PackPoint(47, 27), GUI_PackPoint(268, 207)};
    GUI_ShadeAroundRect(window);
    UiShadeRect = {window[0], window[1]};
    GUI_LoadPage(PAGE_MESSAGE_BOX_INLINE, GUI_FOCUS_NONE);
}

// Does nothing when the widget's screen has no message element or the element has no text buffer;
// otherwise the buffer text is copied in, a hidden message is shown and a redraw is requested.
void UI_MessageBox_ShowBufferText(WidgetHeader* widget) {
    ElementWidget* message = FindElement(UI_Widget_ScreenOf(widget), WID_MSG_TEXT);
    if (message == nullptr || message->text == nullptr) {
        return;
    }
    GUI_CopyText16(message->text, ITEM_TEXT_UNITS, UiMessageBuffer);
    if (*message->state == ITEM_STATE_HIDDEN) {
        *message->state = ITEM_STATE_SHOWN;
    }
    UiRedrawRequest = 1;
}

// Writes the template's state, so every element bound to the icon template shows the new icon.
void UI_MessageBox_SetIcon(std::uint8_t kind) {
    *UI_Element_FindTemplate(WID_MSG_ICON)->state = kind;
}

// The title keeps the text id its template already holds; rewriting it refreshes the title's
// buffer and state.
std::uint32_t UI_MessageBox_InitNoAccess(ScreenWidget* screen) {
    InitDialog(screen);
    UI_MessageBox_SetIcon(kIconWarning);
    const ElementTemplate* title = UI_Element_FindTemplate(WID_MSG_TITLE);
    ShowTemplateText(WID_MSG_TITLE, *title->text_id);
    ShowTemplateText(WID_MSG_TEXT, TEXT_ID_NO_ACCESS);
    return 1;
}

std::uint32_t UI_MessageBox_FillRowMessage(ScreenWidget* screen) {
    struct RowMessage {
        std::uint16_t title;
        std::uint16_t message;
    };
    // Indexed by UiMessageSelector: each row pairs a title with a message.
    constexpr RowMessage kMessages[] = {
        {TEXT_ID_WARNING, TEXT_ID_NO_SENSOR_CONNECTED},
        {TEXT_ID_NOTE, TEXT_ID_NO_PARAMETER_SETTINGS},
        {TEXT_ID_NOTE, TEXT_ID_SENSOR_HAS_NO_ALARM},
        {TEXT_ID_NOTE, TEXT_ID_SENSOR_HAS_NO_QDX_SETUP},
        {TEXT_ID_NOTE, TEXT_ID_ONLY_ANALOG_CHANNEL},
        {TEXT_ID_WARNING, TEXT_ID_NO_ACCESS},
    };
    InitDialog(screen);
    UI_MessageBox_SetIcon(kIconWarning);
    // An out-of-range selector, for example 9 against six rows, shows the first row: warning, no
    // sensor connected.
    const RowMessage& row =
        kMessages[UiMessageSelector < std::size(kMessages) ? UiMessageSelector : 0];
    ShowTemplateText(WID_MSG_TITLE, row.title);
    ShowTemplateText(WID_MSG_TEXT, row.message);
    return 1;
}

// Exposes FillNotSaved as a fill callback for callers outside this file.
std::uint32_t UI_MessageBox_FillNotSaved(ScreenWidget* screen) {
    return FillNotSaved(screen);
}

// Page down queues EVT_PAGE_DOWN, which moves the list later through UI_CheckList_Handler. It
// counts the page here, enables page up, and disables itself on the last page. With 10 entries and
// four rows a page there are 3 pages: a press on page 2 reaches 3 == count, so down goes inactive
// and the focus moves to up.
std::uint32_t UI_MessageBox_OnPageDown(MenuItemWidget* item) {
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_PAGE_DOWN, 0, 0, 0});
    ++UiVar_page_number;
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    MenuItemWidget* up = FindItem(&screen->header, ITEM_PAGE_UP);
    if (up != nullptr && up->header.enabled == 0) {
        up->header.enabled = 1;
        *up->state = ITEM_STATE_SHOWN;
    }
    UiRedrawRequest = 1;
    // Only exact equality with the page count disables the key.
    if (UiVar_page_number == UiVar_page_count) {
        item->header.enabled = 0;
        *item->state = kPageKeyInactive;
        HandOverPageFocus(screen, item, up);
    }
    return 1;
}

// The mirror of page down: page up is disabled once the page number drops to 1 or below.
std::uint32_t UI_MessageBox_OnPageUp(MenuItemWidget* item) {
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_PAGE_UP, 0, 0, 0});
    --UiVar_page_number;
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    MenuItemWidget* down = FindItem(&screen->header, ITEM_PAGE_DOWN);
    if (down != nullptr && down->header.enabled == 0) {
        down->header.enabled = 1;
        *down->state = ITEM_STATE_SHOWN;
    }
    UiRedrawRequest = 1;
    if (UiVar_page_number <= 1) {
        item->header.enabled = 0;
        *item->state = kPageKeyInactive;
        HandOverPageFocus(screen, item, down);
    }
    return 1;
}

// ---- Question ---------------------------------------------------------------------------------

ScreenWidget* UI_Dialog_AskYesNoCancel(const AppEvent* event, ScreenWidget* parent, ItemFn yes,
                                       ItemFn no, ItemFn confirm) {
    // An untouched parent gets no question, and the caller receives nullptr.
    if (parent->touched == 0) {
        return nullptr;
    }
    parent->redraw_opener = 0;
    // InitQuestion sets the question's window.
    ScreenWidget* question = GUI_CreateScreen(SCREEN_QUESTION, PAGE_QUESTION, UI_Question_Handler,
                                              parent, 0, InitQuestion, nullptr);
    UiQuestionEvent = *event;
    // Held state is reset for each question, so a previous question's action or wait count never
    // carries over.
    g_held_yes = yes;
    g_confirm = confirm;
    g_wait_ticks = 0;
    g_answered = false;
    const auto held = reinterpret_cast<std::uintptr_t>(&UiQuestionEvent);
    // Yes runs RunHeldYes rather than the caller's function, so the held action runs only once.
    LabelItem(GUI_CreateItem(&question->header, held, UI_Item_FindDescriptor(ITEM_YES), RunHeldYes,
                             nullptr, nullptr),
              TEXT_ID_YES);
    LabelItem(GUI_CreateItem(&question->header, held, UI_Item_FindDescriptor(ITEM_NO), no, nullptr,
                             nullptr),
              TEXT_ID_NO);
    // Cancel carries no value and only goes back.
    LabelItem(GUI_CreateItem(&question->header, 0, UI_Item_FindDescriptor(ITEM_CANCEL),
                             UI_Item_OnCancel, nullptr, nullptr),
              TEXT_ID_CANCEL);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&question->header, &refresh);
    return question;
}

// Most events go to the generic handler. During a save hold it swallows keys after Yes, ends the
// wait once the store has finished and no sensor refresh is pending, and gives up after
// kSaveWaitTicks ticks.
std::uint32_t UI_Question_Handler(WidgetHeader* screen, const AppEvent* event) {
    // A wait timeout replaces the view with the inline wait box.
    if (event->code == EVT_WAIT_TIMEOUT) {
        UI_MessageBox_Show(TEXT_ID_SAVE_CHANGES);
        return 1;
    }
    // While the save of Yes runs the question takes no second answer: No or Cancel would go back
    // as well, and with the confirm's back that closes screens below the question's opener.
    if (event->code == EVT_KEY && g_answered && UiNotifyHold != 0) {
        return 1;
    }
    // Ticks are counted only while UiNotifyHold is non-zero.
    if (event->code != EVT_TICK || UiNotifyHold == 0) {
        return GUI_ScreenHandler(screen, event);
    }
    const bool finished = APP_CONFDATA_GetConfDataStatus() == APP_CONFDATA_STATUS_FINISHED;
    // The result is written before the status, so it belongs to the commit just seen finished.
    const bool saved = finished && APP_CONFDATA_GetCommitResult() != 0;
    // Finished with nothing pending ends the wait: without a message after a good save, with "not
    // saved" otherwise.
    if (finished && !AnyRefreshPending()) {
        return EndSaveWait(screen, saved ? nullptr : FillNotSaved);
    }
    // Counted from the answer, because RunHeldYes resets the count.
    if (++g_wait_ticks >= kSaveWaitTicks) {
        // Neither the store nor a sensor may hold the screens for ever: give up, forget what is
        // still pending and say which part did not finish.
        UiNotifyHold = 0;
        ClearRefreshPending();
        // If the store finished well but a sensor stayed pending, for example a save done at tick
        // 5 with a sensor still pending at tick 30, the sensor is blamed (FillNotConfirmed);
        // otherwise the save is blamed.
        return EndSaveWait(screen, saved ? FillNotConfirmed : FillNotSaved);
    }
    // Once the store has finished, the tick is consumed while the sensors are awaited; before that
    // it reaches the generic handler.
    return finished ? 1 : GUI_ScreenHandler(screen, event);
}

// ---- Check list -------------------------------------------------------------------------------

ScreenWidget* UI_ScreenCheckList_Build(ScreenWidget* opener, std::uint32_t argument) {
    // The handle is not released here: it becomes screen->value, and InitCheckList resolves it
    // again.
    const auto* request = reinterpret_cast<const CheckListRequest*>(UI_Handle_Resolve(argument));
    if (request == nullptr) {
        return nullptr;
    }
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CHECK_LIST, PAGE_CHECK_LIST, UI_CheckList_ScreenHandler, opener,
                         argument, InitCheckList, request->result);
    // The list comes from the check-list pool, and its release hands it back.
    CheckListWidget* list = GUI_TakeWidget<CheckListWidget>(GUI_POOL_CHECK_LISTS);
    list->header.id = WID_CHECK_LIST;
    list->header.enabled = 1;
    list->header.handler = UI_CheckList_Handler;
    list->header.release = GUI_ReleasePooled;
    // One page is exactly the visible rows, so the handler's page steps and its row range agree.
    list->rows_per_page = GUI_CHECK_ROWS;
    list->count = request->count;
    list->rows = request->rows;
    // Without a request label function, rows are named through text records.
    list->label_text =
        request->label_text != nullptr ? request->label_text : UI_CheckList_RecordLabel;
    std::copy(std::begin(kCheckLabels), std::end(kCheckLabels), list->labels);
    std::copy(std::begin(kCheckMarks), std::end(kCheckMarks), list->marks);
    GUI_AppendChild(&screen->header, &list->header);
    // Writes the page that starts at list->top into the row variables before the refresh.
    FillCheckList(list);

    ElementWidget* title =
        UI_Widget_AddElement(&screen->header, 0, WID_MSG_TITLE, nullptr, nullptr);
    GUI_SetText(title->text, ITEM_TEXT_UNITS, request->title);
    *title->text_id = request->title;
    *title->state = request->title == TEXT_ID_EMPTY ? ITEM_STATE_HIDDEN : ITEM_STATE_SHOWN;
    GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(ITEM_POPUP_BACK), UI_Item_OnBack,
                   nullptr, nullptr);
    // Page keys exist only when the list is longer than one page; page up starts inactive because
    // the list opens on page 1.
    if (request->count > GUI_CHECK_ROWS) {
        GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(ITEM_PAGE_DOWN),
                       UI_MessageBox_OnPageDown, nullptr, nullptr);
        MenuItemWidget* up =
            GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(ITEM_PAGE_UP),
                           UI_MessageBox_OnPageUp, nullptr, nullptr);
        up->header.enabled = 0;
        *up->state = kPageKeyInactive;
    }
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

// Maps a row label code to a text id. Codes above GUI_CHECK_LABEL_LAST_CODE, missing records,
// records whose first byte is not 1 and records that decode to anything but a text all give
// TEXT_ID_EMPTY.
std::uint16_t UI_CheckList_RecordLabel(std::uint8_t label) {
    if (label > GUI_CHECK_LABEL_LAST_CODE) {
        return TEXT_ID_EMPTY;
    }
    // Only a text record names a row: the ids around 460-555 also hold pages and looks.
    const auto id = static_cast<std::uint16_t>(GUI_CHECK_LABEL_RECORD_BASE + label);
    const std::uint8_t* record = GUI_GetRecord(id);
    if (record == nullptr || record[0] != 1) {
        return TEXT_ID_EMPTY;
    }
    // GUI_DecodeItem reads from UiReadPointer, which starts past the first byte, and leaves its
    // result in UiItemState.
    UiReadPointer = record + 1;
    GUI_DecodeItem(0);
    return UiItemState.type == ITEM_TEXT ? id : TEXT_ID_EMPTY;
}

// Turns the short release of a row key into focus on that row plus an EVT_CHECKLIST_TOGGLE that
// carries the row index; the generic screen handler passes it on. Other events go straight to the
// generic handler.
std::uint32_t UI_CheckList_ScreenHandler(WidgetHeader* widget, const AppEvent* event) {
    if (event->code == EVT_KEY && event->argument2 == UI_PHASE_SHORT_RELEASE &&
        event->argument1 >= kCheckRowFirst && event->argument1 < kCheckRowFirst + GUI_CHECK_ROWS) {
        ScreenWidget* screen = GUI_AsScreen(widget);
        // A row the page shows empty (past the list's last entry) holds nothing to mark: it
        // neither takes the focus (key 4 would then press nothing) nor toggles.
        const auto* list = reinterpret_cast<const CheckListWidget*>(
            UI_Widget_FindById(&screen->header, WID_CHECK_LIST));
        // With top 4 and count 6, row key 2 points at entry 6, which is past the end, so it is
        // ignored.
        if (list != nullptr && list->top + (event->argument1 - kCheckRowFirst) >= list->count) {
            return 1;
        }
        const ItemDescriptor* row = UI_Item_FindDescriptor(event->argument1);
        screen->focused_item = event->argument1;
        screen->focused_element = static_cast<std::uint16_t>(row->highlight);
        GUI_HighlightElement(static_cast<std::int16_t>(row->highlight));
        const AppEvent toggle{EVT_CHECKLIST_TOGGLE, WID_CHECK_LIST,
                              event->argument1 - kCheckRowFirst, 0};
        return GUI_ScreenHandler(widget, &toggle);
    }
    return GUI_ScreenHandler(widget, event);
}

// Page steps move top by rows_per_page and rewrite the visible rows; a toggle flips a 0/1 mark on
// the page and in the request's row.
std::uint32_t UI_CheckList_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* list = reinterpret_cast<CheckListWidget*>(widget);
    switch (event->code) {
        case EVT_PAGE_DOWN:
            // A step happens only if the next page starts inside the list: with top 4, count 8 and
            // four rows, 8 < 8 fails and top stays.
            if (list->top + list->rows_per_page < list->count) {
                list->top = static_cast<std::uint8_t>(list->top + list->rows_per_page);
                FillCheckList(list);
            }
            break;
        case EVT_PAGE_UP:
            // Top moves only in whole steps, so a non-zero top is at least one page.
            if (list->top != 0) {
                list->top = static_cast<std::uint8_t>(list->top - list->rows_per_page);
                FillCheckList(list);
            }
            break;
        case EVT_CHECKLIST_TOGGLE: {
            const std::uint32_t row = event->argument2;
            if (row >= GUI_CHECK_ROWS) {
                break;
            }
            list->selected = static_cast<std::uint8_t>(row);
            std::uint8_t& mark = *list->marks[row];
            // Only marks 0 and 1 flip; kCheckMarkNone and any other value stay.
            if (mark <= 1) {
                mark = static_cast<std::uint8_t>(mark ^ 1);
                // The entry is written back only when it lies inside the list, so the caller's
                // rows hold the choice after the screen closes.
                if (list->top + row < list->count) {
                    list->rows[list->top + row].mark = mark;
                }
            }
            GUI_RedrawObjects();
            break;
        }
        case EVT_DESTROY:
            // Unlinks the list and returns it to its pool.
            GUI_UnlinkAndRelease(widget);
            break;
        default:
            break;
    }
    return 1;
}

namespace {

// Gives the screen the dialog rectangle and clears full-screen.
std::uint32_t InitDialog(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    return 1;
}

// Only the window is set; full_screen is left as the screen had it.
std::uint32_t InitQuestion(ScreenWidget* screen) {
    screen->window[0] = GUI_PackPoint(65, 74);
    screen->window[1] = GUI_PackPoint(229, 181);
    return 1;
}

// Sets the dialog window, then the page indicator: off for a list that fits on one page; otherwise
// on, page 1, and pages rounded up. Nine entries at four rows a page give (9 + 3) / 4 = 3 pages.
std::uint32_t InitCheckList(ScreenWidget* screen) {
    InitDialog(screen);
    const auto* request =
        reinterpret_cast<const CheckListRequest*>(UI_Handle_Resolve(screen->value));
    // A request that no longer resolves counts as an empty list.
    const std::uint8_t count = request != nullptr ? request->count : 0;
    std::uint8_t* indicator = UI_Element_FindTemplate(WID_MSG_ICON)->state;
    if (count <= GUI_CHECK_ROWS) {
        *indicator = 0;
        return 1;
    }
    *indicator = 1;
    UiVar_page_indicator = 1;
    UiVar_page_number = 1;
    UiVar_page_count = static_cast<std::uint8_t>((count + GUI_CHECK_ROWS - 1) / GUI_CHECK_ROWS);
    return 1;
}

// The held action is taken and cleared, so a second Yes runs nothing and returns 0. g_answered is
// set only when an action ran, and the tick count restarts at the answer.
std::uint32_t RunHeldYes(MenuItemWidget* item) {
    const ItemFn yes = g_held_yes;
    g_held_yes = nullptr;
    g_wait_ticks = 0;
    g_answered = yes != nullptr;
    return yes != nullptr ? yes(item) : 0;
}

std::uint32_t FillNotSaved(ScreenWidget* screen) {
    return FillError(screen, kNotSavedText);
}

std::uint32_t FillNotConfirmed(ScreenWidget* screen) {
    return FillError(screen, kNotConfirmedText);
}

// Copies literal text into the message buffer; the template's text id slot is left as it was.
std::uint32_t FillError(ScreenWidget* screen, const char16_t* text) {
    InitDialog(screen);
    UI_MessageBox_SetIcon(kIconWarning);
    ShowTemplateText(WID_MSG_TITLE, TEXT_ID_ERROR);
    const ElementTemplate* message = UI_Element_FindTemplate(WID_MSG_TEXT);
    GUI_CopyText16(message->text, ITEM_TEXT_UNITS, text);
    *message->state = ITEM_STATE_SHOWN;
    return 1;
}

// Without the service no refresh counts as pending; otherwise any one pending channel is enough.
bool AnyRefreshPending() {
    const AppMainServices& services = APP_MAIN_GetServices();
    if (services.sensor_refresh_pending == nullptr) {
        return false;
    }
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        if (services.sensor_refresh_pending(channel) != 0) {
            return true;
        }
    }
    return false;
}

// Clears every channel; without the service this does nothing.
void ClearRefreshPending() {
    const AppMainServices& services = APP_MAIN_GetServices();
    if (services.clear_sensor_refresh_pending == nullptr) {
        return;
    }
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        services.clear_sensor_refresh_pending(channel);
    }
}

// The wait is over: the wait timer stops, the confirm callback lets the navigation go on, and
// error (none after a good save) fills the message box that opens next.
std::uint32_t EndSaveWait(WidgetHeader* screen, ScreenFillFn error) {
    // The confirm callback runs only when it is set and the Yes item is found; otherwise the
    // result is 1.
    APP_TIMER_Stop(UI_WaitTimer);
    MenuItemWidget* yes = FindItem(screen, ITEM_YES);
    const std::uint32_t result = g_confirm != nullptr && yes != nullptr ? g_confirm(yes) : 1;
    if (error != nullptr) {
        // The fill travels as a handle, which UI_ScreenMessageBox_Build resolves and releases.
        const std::uint32_t fill = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(error));
        APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_MESSAGE_BOX, 0, fill});
    }
    return result;
}

// The text of text_id in a template's slot and buffer, shown unless it is the empty text.
void ShowTemplateText(std::uint32_t id, std::uint16_t text_id) {
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    *row->text_id = text_id;
    GUI_SetText(row->text, ITEM_TEXT_UNITS, text_id);
    *row->state = text_id == TEXT_ID_EMPTY ? ITEM_STATE_HIDDEN : ITEM_STATE_SHOWN;
}

// Missing text id or state slots are skipped; the item's text buffer is always written.
void LabelItem(MenuItemWidget* item, std::uint16_t text_id) {
    if (item->text_id != nullptr) {
        *item->text_id = text_id;
    }
    GUI_SetText(item->text, ITEM_TEXT_UNITS, text_id);
    if (item->state != nullptr) {
        *item->state = ITEM_STATE_SHOWN;
    }
}

ElementWidget* FindElement(ScreenWidget* screen, std::uint32_t id) {
    if (screen == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen->header, id));
}

// The cast is unchecked: the id alone decides what kind of widget is assumed.
MenuItemWidget* FindItem(WidgetHeader* from, std::uint32_t id) {
    return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(from, id));
}

// Each slot r shows entry top + r. A slot past the end gets kCheckLabelNone, the empty text and
// kCheckMarkNone, which the row-key handler and the toggle then ignore.
void FillCheckList(CheckListWidget* list) {
    for (std::uint8_t r = 0; r < GUI_CHECK_ROWS; ++r) {
        const std::uint32_t row = list->top + r;
        *list->labels[r] = row < list->count ? list->rows[row].label : kCheckLabelNone;
        GUI_SetText(kCheckTexts[r], ITEM_TEXT_UNITS,
                    row < list->count ? list->label_text(list->rows[row].label) : TEXT_ID_EMPTY);
        *list->marks[r] = row < list->count ? list->rows[row].mark : kCheckMarkNone;
    }
    GUI_RedrawObjects();
}

}  // namespace
