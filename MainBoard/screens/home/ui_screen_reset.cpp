/*
 * Runs the reset screen and its confirmation popup, sharing UiResetContext (target and command
 * list) and ResetCommandTable. The reset screen offers a target, the system or either of the first
 * two channels when offered, and a check list of reset commands. A "Start" key appears while any
 * command is selected. On "Yes", the confirm popup runs the selected commands at once and then
 * sets UiResetWait busy. Its handler then feeds configuration-commit status and pending sensor
 * refreshes into UI_ScreenReset_WaitStep, and closes the popup, opens a "not saved" message box or
 * shows a board error according to the outcome.
 */
#include "ui_screen_reset.h"

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_main_services.h"
#include "app_queue.h"
#include "app_timer.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_screen.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_save_wait.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_screen_trend.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

// Cleared when the confirm popup is built and set busy by "Yes"; the confirm handler watches the
// commit only while it is busy.
ResetWaitState UiResetWait{0, 0};

namespace {

constexpr std::uint16_t kTextChannel[2] = {TEXT_ID_TITLE_CH1, TEXT_ID_TITLE_CH2};
// Channel label texts, indexed by channel; the second channel uses the text id one below
// TEXT_ID_CHANNEL_LABEL.
constexpr std::uint16_t kTextChannelLabel[2] = {TEXT_ID_CHANNEL_LABEL, TEXT_ID_CHANNEL_LABEL - 1};
constexpr std::uint8_t kIconQuestion = 9;
constexpr std::uint8_t kModeDigital = 1;
// Configured types for which a digital channel can be offered as a target, and then only if it is
// ready.
constexpr std::uint8_t kOfferedTypes[] = {4, 5, 6, 9, 10, 11, 12, 17, 21};
constexpr char16_t kNotSavedText[] = u"Settings could not be saved.";

using screen_parts::ByteVar;
// Byte variables written on every Init of the reset screen.
constexpr ByteVar kVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 38}};

// The target choice: option texts and the target code of each.
struct TargetChoice {
    // Valid entries; index 0 is always the system target, so it holds 1 to 3 after CollectTargets.
    std::uint8_t count;
    std::uint16_t texts[1 + APP_CHANNEL_CHANNEL_MAX];
    std::uint8_t codes[1 + APP_CHANNEL_CHANNEL_MAX];
};
TargetChoice g_choice{};
// Mirror of the command list's labels and marks that the check-list screen edits; copied back when
// the list closes.
CheckListRow g_rows[UI_RESET_ITEMS]{};
CheckListRequest g_request{};
// Handle of g_request, kept so repeated opens reuse one handle while it still resolves to
// g_request.
std::uint32_t g_request_handle = 0;

std::uint8_t ChannelCount() {
    // Clamped so channel loops never pass APP_CHANNEL_CHANNEL_MAX.
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < APP_CHANNEL_CHANNEL_MAX ? count : APP_CHANNEL_CHANNEL_MAX;
}

bool IsDigital(std::uint8_t channel) {
    ChannelConfig config{};
    // A failed config read counts as not digital, so such a channel is offered.
    return APP_CHANNEL_GetConfig(channel, &config) == 1 && config.sensor_mode == kModeDigital;
}

// Non-digital channels are always offered. Digital ones are offered only if their type is listed
// and UI_ScreenReset_IsReady accepts them; unlisted types are refused.
bool Offered(std::uint8_t channel) {
    if (!IsDigital(channel)) {
        return true;
    }
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    for (std::uint8_t t : kOfferedTypes) {
        if (t == type) {
            return UI_ScreenReset_IsReady(channel);
        }
    }
    return false;
}

// Example: two channels, channel 0 analog and channel 1 digital of an unlisted type, give count 2:
// system, then channel 0 with code 0.
void CollectTargets() {
    g_choice = TargetChoice{};
    g_choice.texts[0] = TEXT_ID_TARGET_SYSTEM;
    g_choice.codes[0] = UI_RESET_TARGET_SYSTEM;
    g_choice.count = 1;
    for (std::uint8_t c = 0; c < ChannelCount() && c < 2; ++c) {
        if (Offered(c)) {
            g_choice.texts[g_choice.count] = kTextChannelLabel[c];
            g_choice.codes[g_choice.count] = c;
            ++g_choice.count;
        }
    }
}

// A target not in the choice list shows as the system.
std::uint16_t TargetText(std::uint8_t target) {
    for (std::uint8_t i = 0; i < g_choice.count; ++i) {
        if (g_choice.codes[i] == target) {
            return g_choice.texts[i];
        }
    }
    return TEXT_ID_TARGET_SYSTEM;
}

// Without the pending service nothing counts as pending.
bool AnyPending() {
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

// Out-of-range channels and a missing service both answer false.
bool Pending(std::uint32_t channel) {
    const AppMainServices& services = APP_MAIN_GetServices();
    return channel < APP_CHANNEL_CHANNEL_MAX && services.sensor_refresh_pending != nullptr &&
           services.sensor_refresh_pending(static_cast<std::uint8_t>(channel)) != 0;
}

void ClearPending() {
    const AppMainServices& services = APP_MAIN_GetServices();
    if (services.clear_sensor_refresh_pending == nullptr) {
        return;
    }
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        services.clear_sensor_refresh_pending(channel);
    }
}

// A missing template is skipped; otherwise it gets the text id, the text and the shown state.
void ShowTemplate(std::uint32_t id, std::uint16_t text_id) {
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    if (row == nullptr) {
        return;
    }
    *row->text_id = text_id;
    GUI_SetText(row->text, ITEM_TEXT_UNITS, text_id);
    *row->state = ITEM_STATE_SHOWN;
}

// Fill function for the message box opened after a failed save; it is passed by handle in the open
// event.
std::uint32_t FillNotSaved(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    UI_MessageBox_SetIcon(0);
    ShowTemplate(WID_MSG_TITLE, TEXT_ID_ERROR);
    const ElementTemplate* message = UI_Element_FindTemplate(WID_MSG_TEXT);
    GUI_CopyText16(message->text, ITEM_TEXT_UNITS, kNotSavedText);
    *message->state = ITEM_STATE_SHOWN;
    return 1;
}

void EndWait() {
    APP_TIMER_Stop(UI_WaitTimer);
    UiBusyFlag = 0;
}

void CloseConfirm() {
    Post(AppEvent{EVT_BACK, 1, 3, 0});
}

// The question gives way to "Board communication error!" with "Exit".
void ShowBoardError(WidgetHeader* widget) {
    // Order matters: pending refreshes and the wait end first, then the question's children are
    // destroyed and the same screen is rebuilt as the error box.
    ScreenWidget* screen = GUI_AsScreen(widget);
    ClearPending();
    EndWait();
    GUI_DestroyChildren(widget);
    UI_MessageBox_Build(screen, TEXT_ID_CAL_PROC_BOARD_ERROR);
    ShowTemplate(WID_MSG_TITLE, TEXT_ID_RESET_TITLE);
    UI_MessageBox_SetResultText(screen);
    GUI_RedrawObjects();
}

std::uint32_t RefreshTarget(MenuItemWidget* item) {
    UI_Item_SetChoices(item, g_choice.count);
    ShowText(item, TargetText(UiResetContext.target));
    // The flag is set only when the item provides one.
    if (item->flag != nullptr) {
        *item->flag = 1;
    }
    return 1;
}

std::uint32_t ChooseTarget(MenuItemWidget* item) {
    return OpenChoices(item, g_choice.texts, g_choice.count);
}

// The target changes only for a set-value event whose index is a valid choice and differs from the
// text already shown. The event always goes on to the item handler.
std::uint32_t OnTargetChosen(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    if (event->code == EVT_SET_VALUE && event->argument3 < g_choice.count &&
        g_choice.texts[event->argument3] != ShownText(item)) {
        UI_ScreenReset_SetTarget(&UiResetContext, ResetCommandTable,
                                 g_choice.codes[event->argument3]);
        RefreshScreen(widget);
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t RefreshConfigure(MenuItemWidget* item) {
    ShowText(item, TEXT_ID_KEY_CONFIGURE);
    return 1;
}

// Copies each row's mark back into the command list, then applies the list.
std::uint32_t UI_ScreenReset_OnListClosed(ScreenWidget** /*top*/, const AppEvent* /*event*/) {
    for (std::uint8_t i = 0; i < UiResetContext.count; ++i) {
        UiResetContext.list[i].selected = g_rows[i].mark;
    }
    UI_ScreenReset_ApplyList(&UiResetContext, ResetCommandTable);
    return 1;
}

// Rebuilds the command list for the current conditions and seeds the check rows from it before
// opening the check-list screen.
std::uint32_t Configure(MenuItemWidget* /*item*/) {
    UI_ScreenReset_BuildList(&UiResetContext, ResetCommandTable);
    for (std::uint8_t i = 0; i < UiResetContext.count; ++i) {
        g_rows[i].label = UiResetContext.list[i].id;
        g_rows[i].mark = UiResetContext.list[i].selected;
    }
    g_request = CheckListRequest{TEXT_ID_RESET_TITLE, UiResetContext.count, g_rows,
                                 UI_ScreenReset_OnListClosed};
    const auto address = reinterpret_cast<std::uintptr_t>(&g_request);
    // A new handle is made only when the stored one no longer resolves to g_request.
    if (UI_Handle_Resolve(g_request_handle) != address) {
        g_request_handle = UI_Handle_Make(address);
    }
    Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_CHECK_LIST, 0, g_request_handle});
    return 1;
}

std::uint32_t RefreshStart(MenuItemWidget* item) {
    ElementWidget* label = Label(&item->header, WID_RESET_ACTION_LABEL);
    // The start key and its label show only while at least one command is selected; otherwise both
    // are hidden.
    if (UI_ScreenReset_AnySelected(ResetCommandTable, UI_RESET_ITEMS) == 1) {
        ShowText(item, TEXT_ID_RESET_TITLE);
        if (label != nullptr) {
            ShowLabel(label, TEXT_ID_RESET_ACTION);
        }
    } else {
        Hide(item);
        if (label != nullptr) {
            HideLabel(label);
        }
    }
    return 1;
}

std::uint32_t StartReset(MenuItemWidget* /*item*/) {
    // The current target travels as the confirm popup's argument.
    Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_RESET_CONFIRM, 0, UiResetContext.target});
    return 1;
}

std::uint32_t UI_ScreenReset_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    // Returning from a screen above, such as the check list, refreshes every row before normal
    // handling.
    if (event->code == EVT_BACK) {
        const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
        GUI_Broadcast(screen, &refresh);
    }
    return GUI_ScreenHandler(screen, event);
}

std::uint32_t UI_ScreenReset_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kVariables);
    return 1;
}

std::uint32_t UI_ScreenResetConfirm_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_PackPoint(47, 27);
    screen->window[1] = GUI_PackPoint(268, 212);
    screen->full_screen = 0;
    UI_MessageBox_SetIcon(kIconQuestion);
    return 1;
}

// The question's title and text, once their elements exist.
void ShowQuestion(std::uint8_t target) {
    // Targets 0 and 1 show their channel title; any other target shows the system title. The
    // question text differs only between system and channel targets.
    ShowTemplate(WID_MSG_TITLE, target < 2 ? kTextChannel[target] : TEXT_ID_TARGET_SYSTEM);
    ShowTemplate(WID_MSG_TEXT, target == UI_RESET_TARGET_SYSTEM ? TEXT_ID_RESET_ASK_SYSTEM
                                                                : TEXT_ID_RESET_ASK_CHANNEL);
}

}  // namespace

void UI_ScreenReset_BuildList(ResetContext* context, const ResetCommandRow* table) {
    ResetListConditions conditions{};
    // The command list depends on the analog input count, whether any channel is analog, and the
    // logged-in user.
    conditions.analog_inputs = APP_CHANNEL_GetCounts().CurrentInputCount;
    conditions.any_analog = UI_Channel_AnyAnalog();
    conditions.user = UiLogin.user;
    UI_ScreenReset_BuildListFor(context, table, conditions);
}

ScreenWidget* UI_ScreenReset_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_RESET, PAGE_RESET, UI_ScreenReset_HandleEvent, opener,
                                       0, UI_ScreenReset_Init, nullptr);
    // Resets the templates before any row is added.
    UI_Widget_ResetTemplates();
    WidgetHeader* screen = &s->header;
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    CollectTargets();
    // Every build starts with the system target, whatever was chosen before.
    UI_ScreenReset_SetTarget(&UiResetContext, ResetCommandTable, UI_RESET_TARGET_SYSTEM);
    AddRow(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);
    // The keys and the label hang below the target field, so its refresh reaches them too.
    MenuItemWidget* target =
        AddRow(screen, WID_RESET_TARGET, ChooseTarget, OnTargetChosen, RefreshTarget);
    MenuItemWidget* configure =
        AddRow(&target->header, WID_RESET_CONFIGURE, Configure, nullptr, RefreshConfigure);
    MenuItemWidget* start =
        AddRow(&configure->header, WID_RESET_START, StartReset, nullptr, RefreshStart);
    UI_Widget_AddElement(&start->header, 0, WID_RESET_ACTION_LABEL, nullptr, nullptr);
    AddRow(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

ScreenWidget* UI_ScreenResetConfirm_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_RESET_CONFIRM, PAGE_RESET_CONFIRM,
                                       UI_ScreenResetConfirm_HandleEvent, opener, argument,
                                       UI_ScreenResetConfirm_Init, nullptr);
    // A fresh confirm popup is never busy, so it handles events normally until "Yes".
    UiResetWait = ResetWaitState{0, 0};
    WidgetHeader* screen = &s->header;
    UI_Widget_AddElement(screen, 0, WID_MSG_ICON, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TITLE, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TEXT, nullptr, nullptr);
    ShowText(AddRow(screen, WID_RESET_YES, UI_ScreenResetConfirm_OnYes, nullptr, nullptr),
             TEXT_ID_YES);
    ShowText(AddRow(screen, WID_RESET_NO, UI_Item_OnBack, nullptr, nullptr), TEXT_ID_NO);
    ShowQuestion(static_cast<std::uint8_t>(argument));
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenResetConfirm_OnYes(MenuItemWidget* item) {
    ScreenWidget* confirm = UI_Widget_ScreenOf(&item->header);
    // The reset screen below loses its focus before the reset runs.
    if (confirm != nullptr && confirm->header.parent != nullptr) {
        GUI_AsScreen(confirm->header.parent)->focused_element = GUI_ELEMENT_NONE;
    }
    // Every write of the reset happens here, in this one step: the store's next commit takes
    // them all together.
    UI_ScreenReset_RunSelected(&UiResetContext, ResetCommandTable);
    // The screens opened next edit copies of what the reset has just written (the user table,
    // the set-up records), not the values from before it.
    UI_EditCopy_LoadAll();
    UI_SaveWait_MarkReadyChannels();
    UI_MessageBox_Show(TEXT_ID_RESET_TITLE);
    // From here the handler stops using the generic path and watches the commit.
    UiBusyFlag = 1;
    UiResetWait = ResetWaitState{1, 0};
    return 1;
}

std::uint32_t UI_ScreenResetConfirm_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    // Until "Yes" is pressed, every event goes to the generic screen handler.
    if (UiResetWait.busy == 0) {
        return GUI_ScreenHandler(screen, event);
    }
    if (event->code == EVT_BOARD_COMM_ERROR) {
        // A board error ends the wait only when a refresh is pending for the channel named in
        // argument1; any other board error is swallowed while waiting.
        if (AnyPending() && Pending(event->argument1)) {
            UiResetWait.busy = 0;
            ShowBoardError(screen);
        }
        return 1;
    }
    // Without a finished commit, the result handed to the wait step is 1.
    const bool committed = APP_CONFDATA_GetConfDataStatus() == APP_CONFDATA_STATUS_FINISHED;
    // The result is written before the status, so it belongs to the commit just seen finished.
    const std::uint32_t result = committed ? APP_CONFDATA_GetCommitResult() : 1;
    // The wait step weighs the commit, its result, any pending refresh and whether this event is a
    // tick.
    switch (UI_ScreenReset_WaitStep(&UiResetWait, committed, result, AnyPending(),
                                    event->code == EVT_TICK)) {
        case ResetWaitOutcome::Waiting:
            // While waiting, events go to the generic handler only until the commit is seen
            // finished; after that they are swallowed.
            return committed ? 1 : GUI_ScreenHandler(screen, event);
        case ResetWaitOutcome::Done:
            EndWait();
            CloseConfirm();
            return 1;
        // Pending refreshes are dropped, the wait ends and the popup closes before the message box
        // is opened with FillNotSaved as its fill function.
        case ResetWaitOutcome::NotSaved: {
            ClearPending();
            EndWait();
            CloseConfirm();
            const std::uint32_t fill =
                UI_Handle_Make(reinterpret_cast<std::uintptr_t>(FillNotSaved));
            Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_MESSAGE_BOX, 0, fill});
            return 1;
        }
        case ResetWaitOutcome::BoardError:
            ShowBoardError(screen);
            return 1;
    }
    return 1;
}
