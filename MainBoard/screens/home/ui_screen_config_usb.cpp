/*
 * Runs the configuration save or load over USB. A menu screen's two keys post EVT_OPEN_SCREEN for
 * the run popup, carrying a direction, and the popup then walks the four step records in
 * ConfigUsbActions. Each EVT_WIZARD_NEXT destroys the popup's children and calls the next record's
 * build, then its fill. Entering the wait record starts g_operations and posts EVT_WAIT_TIMEOUT.
 * All steps share UiConfigUsbRun, which UI_ScreenConfigUsbRun_Build resets, and they pick their
 * texts by direction from two-entry tables. On the wait page each EVT_TICK polls the operation
 * until it ends or times out; the result page follows, except after a good load.
 */
#include "ui_screen_config_usb.h"

#include "app_log.h"
#include "app_queue.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_screen.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_config_file.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

// State shared by every step of the popup; UI_ScreenConfigUsbRun_Build overwrites it whole, so
// each new popup starts at step 0 with set 0, no ticks and a Pending outcome.
ConfigUsbRun UiConfigUsbRun{};

namespace {

// Each two-entry table is indexed by Direction(): entry 0 for save, entry 1 for load.
constexpr std::uint16_t kTextTitle[2] = {TEXT_ID_CFG_TITLE_SAVE, TEXT_ID_CFG_TITLE_LOAD};
constexpr std::uint16_t kTextAsk[2] = {TEXT_ID_CFG_ASK_SAVE, TEXT_ID_CFG_ASK_LOAD};
constexpr std::uint16_t kTextWait[2] = {TEXT_ID_PLEASE_WAIT, TEXT_ID_CFG_LOAD_WAIT};
constexpr std::uint16_t kTextFailed[2] = {TEXT_ID_CFG_SAVE_FAILED, TEXT_ID_CFG_LOAD_FAILED};
// Drop-down texts of the sets; the set index 0-7 picks an entry here and is also what start
// receives.
constexpr std::uint16_t kSetTexts[UI_CONFIG_USB_SETS] = {
    TEXT_ID_CFG_SET_1, TEXT_ID_CFG_SET_2, TEXT_ID_CFG_SET_3, TEXT_ID_CFG_SET_4,
    TEXT_ID_CFG_SET_5, TEXT_ID_CFG_SET_6, TEXT_ID_CFG_SET_7, TEXT_ID_CFG_SET_8};
constexpr char16_t kSavedText[] = u"Config Data saved to USB.";
constexpr std::uint8_t kIconQuestion = 9;
constexpr std::uint8_t kIconWait = 7;
constexpr std::uint32_t kStepWait = 3;

using screen_parts::ByteVar;
// Handed to screen_parts::SetByteVariables by UI_ScreenConfigUsb_Init.
constexpr ByteVar kVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 53}};

// Default operations; g_operations is the copy the wait page actually calls, replaced through
// UI_ScreenConfigUsb_SetOperations.
const ConfigUsbOperations kFileOperations = {UI_ConfigFile_Start, UI_ConfigFile_Poll};
ConfigUsbOperations g_operations = kFileOperations;

// Maps the run's direction to a table index: only CONFIG_USB_LOAD gives 1, any other value falls
// back to the save entry 0.
std::uint32_t Direction() {
    return UiConfigUsbRun.direction == CONFIG_USB_LOAD ? 1 : 0;
}

// Stores the text id in the template row, renders that text into the row's buffer and marks the
// row shown; an id without a template is ignored.
void ShowTemplate(std::uint32_t id, std::uint16_t text_id) {
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    if (row == nullptr) {
        return;
    }
    *row->text_id = text_id;
    GUI_SetText(row->text, ITEM_TEXT_UNITS, text_id);
    *row->state = ITEM_STATE_SHOWN;
}

// Like ShowTemplate, but copies a literal UTF-16 text into the message row instead of resolving a
// text id.
void ShowMessage(const char16_t* text) {
    const ElementTemplate* row = UI_Element_FindTemplate(WID_MSG_TEXT);
    if (row == nullptr) {
        return;
    }
    GUI_CopyText16(row->text, ITEM_TEXT_UNITS, text);
    *row->state = ITEM_STATE_SHOWN;
}

// Icon, title and text of the message box, shared by the confirm, wait and result pages.
void AddBoxElements(WidgetHeader* screen) {
    UI_Widget_AddElement(screen, 0, WID_MSG_ICON, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TITLE, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TEXT, nullptr, nullptr);
}

// ---- Step 1: the set -------------------------------------------------------------------------

std::uint32_t RefreshSet(MenuItemWidget* item) {
    // The modulo keeps the table index inside 0-7 even if the set held a larger value.
    ShowText(item, kSetTexts[UiConfigUsbRun.set % UI_CONFIG_USB_SETS], 1);
    return 1;
}

std::uint32_t ChooseSet(MenuItemWidget* item) {
    return OpenChoices(item, kSetTexts, UI_CONFIG_USB_SETS);
}

std::uint32_t OnSetChosen(WidgetHeader* widget, const AppEvent* event) {
    // Only an EVT_SET_VALUE with an index below 8 changes the set; every event, taken or not,
    // still goes on to GUI_ItemHandler.
    if (event->code == EVT_SET_VALUE && event->argument3 < UI_CONFIG_USB_SETS) {
        UiConfigUsbRun.set = static_cast<std::uint8_t>(event->argument3);
    }
    return GUI_ItemHandler(widget, event);
}

// Step 1 page: the set drop-down, Cancel (back) on the left and Next on the right, where Next
// posts EVT_WIZARD_NEXT. Of the message box, only its title element is added here.
void UI_ScreenConfigUsbRun_BuildChoose(ScreenWidget* s, std::uint32_t /*direction*/) {
    WidgetHeader* screen = &s->header;
    s->layout = PAGE_CONFIG_USB_CHOOSE;
    UI_MessageBox_SetIcon(kIconQuestion);
    AddRow(screen, WID_CONFIG_USB_SET, ChooseSet, OnSetChosen, RefreshSet);
    ShowText(AddRow(screen, WID_CONFIG_USB_LEFT, UI_Item_OnBack, nullptr, nullptr),
             TEXT_ID_WIZARD_CANCEL);
    ShowText(AddRow(screen, WID_CONFIG_USB_RIGHT, UI_ScreenConfigUsbRun_PostNext, nullptr, nullptr),
             TEXT_ID_NEXT);
    UI_Widget_AddDropDown(s);
    UI_Widget_AddElement(screen, 0, WID_MSG_TITLE, nullptr, nullptr);
}

// The choose step shows the title only, with no message text.
void FillTitle(ScreenWidget* /*screen*/) {
    ShowTemplate(WID_MSG_TITLE, kTextTitle[Direction()]);
}

// ---- Step 2: the question --------------------------------------------------------------------

void UI_ScreenConfigUsbRun_BuildConfirm(ScreenWidget* s, std::uint32_t /*direction*/) {
    // Step 2 page: Yes on the left advances and No on the right goes back; no element takes focus.
    WidgetHeader* screen = &s->header;
    s->layout = PAGE_CONFIG_USB_STEP;
    s->focused_element = GUI_ELEMENT_NONE;
    UI_MessageBox_SetIcon(kIconQuestion);
    ShowText(AddRow(screen, WID_CONFIG_USB_LEFT, UI_ScreenConfigUsbRun_PostNext, nullptr, nullptr),
             TEXT_ID_YES);
    ShowText(AddRow(screen, WID_CONFIG_USB_RIGHT, UI_Item_OnBack, nullptr, nullptr), TEXT_ID_NO);
    AddBoxElements(screen);
}

void FillConfirm(ScreenWidget* screen) {
    FillTitle(screen);
    // The logging state is read when the page is filled.
    const bool logging = APP_LOG_GetState()->logging_active != 0;
    // While a data log runs the load asks otherwise: the restart ends the log.
    ShowTemplate(WID_MSG_TEXT, Direction() == CONFIG_USB_LOAD && logging
                                   ? TEXT_ID_CFG_ASK_LOAD_LOGGING
                                   : kTextAsk[Direction()]);
}

// ---- Step 3: the wait ------------------------------------------------------------------------

constexpr std::uint8_t kHidden = 255;

// Step 3 page: no key rows, only the message box elements with the wait icon.
void UI_ScreenConfigUsbRun_BuildWait(ScreenWidget* s, std::uint32_t /*direction*/) {
    s->layout = PAGE_CONFIG_USB_STEP;
    UiVar_message_box_back_state = kHidden;  // the page's own back key: no keys while waiting
    s->focused_element = GUI_ELEMENT_NONE;
    UI_MessageBox_SetIcon(kIconWait);
    AddBoxElements(&s->header);
}

void FillWait(ScreenWidget* screen) {
    FillTitle(screen);
    ShowTemplate(WID_MSG_TEXT, kTextWait[Direction()]);
}

// ---- Step 4: the result ----------------------------------------------------------------------

void UI_ScreenConfigUsbRun_BuildResult(ScreenWidget* s, std::uint32_t /*direction*/) {
    s->layout = PAGE_CONFIG_USB_STEP;
    // Shows the message box back key again after the wait page hid it.
    UiVar_message_box_back_state = ITEM_STATE_SHOWN;
    s->focused_element = GUI_ELEMENT_NONE;
    UI_MessageBox_SetIcon(kIconQuestion);
    ShowText(AddRow(&s->header, WID_CONFIG_USB_LEFT, UI_Item_OnBack, nullptr, nullptr),
             TEXT_ID_EXIT);
    AddBoxElements(&s->header);
}

// Saved gets the fixed success text. Any other outcome reaching this page gets the direction's
// failure text, joined by GUI_BuildTextPath with a separator and TEXT_ID_EMPTY into a local
// buffer.
void FillResult(ScreenWidget* screen) {
    FillTitle(screen);
    if (UiConfigUsbRun.outcome == ConfigUsbOutcome::Saved) {
        ShowMessage(kSavedText);
        return;
    }
    char16_t text[ITEM_TEXT_UNITS];
    GUI_BuildTextPath(text, ITEM_TEXT_UNITS,
                      {kTextFailed[Direction()], TEXT_ID_SEPARATOR, TEXT_ID_EMPTY});
    ShowMessage(text);
}

// Step records in run order; step_id is one above the array index, so the wait page sits at index
// 2 with step_id 3 (kStepWait).
constexpr ConfigUsbAction kChoose{1, UI_ScreenConfigUsbRun_BuildChoose, FillTitle};
constexpr ConfigUsbAction kConfirm{2, UI_ScreenConfigUsbRun_BuildConfirm, FillConfirm};
constexpr ConfigUsbAction kWait{3, UI_ScreenConfigUsbRun_BuildWait, FillWait};
constexpr ConfigUsbAction kResult{4, UI_ScreenConfigUsbRun_BuildResult, FillResult};

// Sets the full-screen window and the page's byte variables for the menu screen, and always
// reports 1.
std::uint32_t UI_ScreenConfigUsb_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kVariables);
    return 1;
}

// The wait page is over: the result page follows on this pass.
void Advance() {
    // Clearing advance first keeps later ticks from posting a second EVT_WIZARD_NEXT; on the
    // result page, ticks then reach GUI_ScreenHandler again.
    UiConfigUsbRun.advance = 0;
    Post(AppEvent{EVT_WIZARD_NEXT, 0, 0, 0});
}

// Called on each EVT_TICK while the wait page is current. It polls only while the outcome is
// Pending, and a missing poll ends the wait as Failed. Ticks count the pending polls: after start
// resets them to 0, the 70th pending poll raises ticks to 70, sets Failed and calls
// UI_ConfigFile_Abandon.
void WaitTick() {
    ConfigUsbRun& run = UiConfigUsbRun;
    if (run.outcome == ConfigUsbOutcome::Pending) {
        run.outcome = g_operations.poll != nullptr ? g_operations.poll() : ConfigUsbOutcome::Failed;
        if (run.outcome == ConfigUsbOutcome::Pending && ++run.ticks >= UI_CONFIG_USB_WAIT_TICKS) {
            // Neither the stick nor the store may hold the wait page for ever.
            run.outcome = ConfigUsbOutcome::Failed;
            UI_ConfigFile_Abandon();
        }
    }
    // A good load stays on its restart notice: the restart takes the instrument down.
    if (run.advance == 1 && run.outcome != ConfigUsbOutcome::Pending &&
        run.outcome != ConfigUsbOutcome::Loaded) {
        // Moving on also needs advance, which only the handled EVT_WAIT_TIMEOUT sets after the
        // wait page was built and drawn, so even an outcome returned at once by start leaves the
        // wait page up until then.
        Advance();
    }
}

}  // namespace

// Indexed by run.step (0-3); UI_ScreenConfigUsbRun_HandleEvent never steps past the last entry.
const ConfigUsbAction* const ConfigUsbActions[UI_CONFIG_USB_STEPS] = {&kChoose, &kConfirm, &kWait,
                                                                      &kResult};

void UI_ScreenConfigUsb_SetOperations(const ConfigUsbOperations* operations) {
    // A null pointer restores the file operations; otherwise the pair is copied by value, so the
    // caller's struct need not outlive the call.
    g_operations = operations != nullptr ? *operations : kFileOperations;
}

// Menu screen: the path and back keys go back, and the save and load keys carry their direction in
// value for UI_ScreenConfigUsb_OnKey. A null opener skips inheriting the navigation items.
ScreenWidget* UI_ScreenConfigUsb_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_CONFIG_USB, PAGE_CONFIG_USB, nullptr, opener, 0,
                                       UI_ScreenConfigUsb_Init, nullptr);
    UI_Widget_ResetTemplates();
    WidgetHeader* screen = &s->header;
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    AddRow(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    MenuItemWidget* save =
        AddRow(screen, WID_CONFIG_USB_SAVE, UI_ScreenConfigUsb_OnKey, nullptr, nullptr);
    save->value = CONFIG_USB_SAVE;
    ShowText(save, TEXT_ID_CFG_KEY_SAVE);
    MenuItemWidget* load =
        AddRow(screen, WID_CONFIG_USB_LOAD, UI_ScreenConfigUsb_OnKey, nullptr, nullptr);
    load->value = CONFIG_USB_LOAD;
    ShowText(load, TEXT_ID_CFG_KEY_LOAD);
    AddRow(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenConfigUsb_OnKey(MenuItemWidget* item) {
    // Any value other than CONFIG_USB_LOAD opens the popup as a save; the direction travels in the
    // event's last field.
    Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_CONFIG_USB_RUN, 0,
                  item->value == CONFIG_USB_LOAD ? CONFIG_USB_LOAD : CONFIG_USB_SAVE});
    return 1;
}

ScreenWidget* UI_ScreenConfigUsbRun_Build(ScreenWidget* opener, std::uint32_t direction) {
    // Builds and fills step 1 directly, without EVT_WIZARD_NEXT, so step stays 0 for the choose
    // page.
    ScreenWidget* s = GUI_CreateScreen(SCREEN_CONFIG_USB_RUN, PAGE_CONFIG_USB_STEP,
                                       UI_ScreenConfigUsbRun_HandleEvent, opener, direction,
                                       UI_ScreenDialog_Init, nullptr);
    UiConfigUsbRun = ConfigUsbRun{0, direction, 0, 0, 0, ConfigUsbOutcome::Pending};
    s->full_screen = 0;
    ConfigUsbActions[0]->build(s, direction);
    ConfigUsbActions[0]->fill(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

std::uint32_t UI_ScreenConfigUsbRun_PostNext(MenuItemWidget* /*item*/) {
    // Returns TryPut's result, so when the queue is full the step does not change.
    return APP_QUEUE_TryPut(&GuiEventQueue, AppEvent{EVT_WIZARD_NEXT, 0, 0, 0});
}

std::uint32_t UI_ScreenConfigUsbRun_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    ConfigUsbRun& run = UiConfigUsbRun;
    switch (event->code) {
        case EVT_WIZARD_NEXT: {
            // At the result step (index 3), further EVT_WIZARD_NEXT events are swallowed.
            if (run.step + 1 >= UI_CONFIG_USB_STEPS) {
                return 1;
            }
            ++run.step;
            ScreenWidget* s = GUI_AsScreen(screen);
            // The old step's rows are destroyed before the next step builds its own on the same
            // screen.
            GUI_DestroyChildren(screen);
            const ConfigUsbAction* action = ConfigUsbActions[run.step];
            action->build(s, run.direction);
            action->fill(s);
            const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
            GUI_Broadcast(screen, &refresh);
            // The screen is drawn before start is called, so the wait text is already on screen
            // while start runs.
            screen->draw(screen);
            if (action->step_id == kStepWait) {
                run.ticks = 0;
                // start's first outcome replaces Pending directly, and a missing start fails at
                // once; the posted EVT_WAIT_TIMEOUT then arms the advance for WaitTick.
                run.outcome = g_operations.start != nullptr
                                  ? g_operations.start(run.direction, run.set)
                                  : ConfigUsbOutcome::Failed;
                Post(AppEvent{EVT_WAIT_TIMEOUT, 0, 0, 0});
            }
            return 1;
        }
        case EVT_WAIT_TIMEOUT:
            // Only arms the advance check; nothing moves until the next EVT_TICK reaches WaitTick.
            run.advance = 1;
            return 1;
        case EVT_TICK:
            // On the wait page, ticks go only to WaitTick and never to the default handler.
            if (ConfigUsbActions[run.step]->step_id == kStepWait) {
                WaitTick();
                return 1;
            }
            // On other pages, ticks reach GUI_ScreenHandler only while no advance is armed.
            if (run.advance == 0) {
                return GUI_ScreenHandler(screen, event);
            }
            return 1;
        default:
            return GUI_ScreenHandler(screen, event);
    }
}
