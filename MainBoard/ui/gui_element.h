// Display elements and the standard popups: passive elements (labels, titles, message texts,
// icons) bound to page variables, the drop-down choice list, the note popup, the message box (a
// screen of its own or elements inside another screen), the Yes/No/Cancel question that waits for
// the settings commit, and the check-list popup. The popups dim the screen around their rectangle
// and draw their own layout page over it.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_dynamic_text.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_widget.h"
#include "ui_main.h"

// ---- Elements ---------------------------------------------------------------------------------

struct ElementTemplate {
    std::uint32_t id;
    std::uint16_t* text_id;  // none: no text-id slot
    char16_t* text;          // ITEM_TEXT_UNITS units, or none
    std::uint8_t* state;     // 0 shown, 255 hidden, other values a look; or none
};
inline constexpr std::size_t GUI_ELEMENT_TEMPLATES = 63;
// Rows 12426-12435 (state only), 12436-12460 and 12476-12503 (all three).
extern const ElementTemplate ElementTemplateTable[GUI_ELEMENT_TEMPLATES];
const ElementTemplate* UI_Element_FindTemplate(std::uint32_t id);

inline constexpr std::uint32_t WID_MSG_ICON = 12426;
inline constexpr std::uint32_t WID_MSG_MARKER = 12427;
inline constexpr std::uint32_t WID_MSG_TITLE = 12501;
inline constexpr std::uint32_t WID_MSG_TEXT = 12502;
inline constexpr std::uint32_t WID_CHECK_LIST = 12368;

struct ElementWidget;
using ElementFn = std::uint32_t (*)(ElementWidget* element);

struct ElementWidget {
    WidgetHeader header;
    std::uint32_t value;
    ElementFn on_enable;  // EVT_ENABLE and EVT_REFRESH; none: nothing
    std::uint16_t* text_id;
    char16_t* text;
    std::uint8_t* state;
};

// Takes an element, fills it from the template row of id (an id without a row stops the
// program: a fault of the screens), empties its text, shows it (state 0) and appends it as
// parent's last child. handler none: UI_Element_Handler.
ElementWidget* UI_Widget_AddElement(WidgetHeader* parent, std::uint32_t value, std::uint32_t id,
                                    WidgetHandlerFn handler, ElementFn on_enable);
// EVT_SET_VALUE {b text id} (the text only; the screen loses its focus and draws), EVT_ENABLE,
// EVT_DISABLE, EVT_REFRESH, EVT_DESTROY. Result 1.
std::uint32_t UI_Element_Handler(WidgetHeader* element, const AppEvent* event);

// ---- Drop-down list ---------------------------------------------------------------------------

inline constexpr std::uint8_t GUI_DROPDOWN_ROWS = 4;
// The shared request a screen fills before it opens the drop-down (handle in c of EVT_ENABLE).
struct DropDownRequest {
    std::uint8_t selected;
    std::uint8_t count;
    std::uint16_t spare;
    const std::uint16_t* text_ids;
};
using ChoiceListRecord = DropDownRequest;
extern DropDownRequest ChoiceList;

struct DropDownRowVariables {
    char16_t* text;
    std::uint8_t* state;  // 0 shown, 1 inactive, 255 hidden
    std::uint8_t* mark;   // 0 selected, 1 pressed, 255 none
    std::uint16_t element;
};
struct DropDownWidget {
    WidgetHeader header;
    std::uint32_t target;  // item whose value is chosen; 0 while closed
    std::uint32_t window[2];
    std::uint16_t* x;
    std::uint16_t* y;
    std::uint8_t first;
    std::uint8_t count;
    std::uint8_t top;
    std::uint8_t selected;
    std::uint16_t highlight;
    const DropDownRowVariables* rows;
    const std::uint16_t* text_ids;
};
inline constexpr std::uint16_t PAGE_DROPDOWN_SHORT = 3320;
inline constexpr std::uint16_t PAGE_DROPDOWN_LONG = 3321;

// Takes a drop-down (disabled, invisible) and appends it as the screen's last child.
DropDownWidget* UI_Widget_AddDropDown(ScreenWidget* screen);
// EVT_ENABLE {b target item, c UI handle of a DropDownRequest, 0: ChoiceList} opens it (2 entries
// or more), the paging, press and choose events of the list. Result 1.
std::uint32_t UI_DropDown_Handler(WidgetHeader* dropdown, const AppEvent* event);
// Closes the list: disabled, no target, the soft keys back on the screen's row, and the screen
// draws itself again, so the list's page and its touch areas go whatever the target makes of the
// chosen value (an unchanged choice changes nothing on the screen, yet the screen must answer
// again).
void UI_DropDown_Close(DropDownWidget* list);

// ---- Note popup -------------------------------------------------------------------------------

struct NotePopupWidget {
    WidgetHeader header;
    std::uint32_t value;
    std::uint32_t window[2];
    char16_t* line1;
    char16_t* line2;
    std::uint8_t* state;
};
inline constexpr std::uint16_t PAGE_NOTE_POPUP = 2891;
NotePopupWidget* UI_Widget_AddNotePopup(ScreenWidget* screen);
// EVT_ENABLE {c handle of two 16-bit text ids}, EVT_NOTE_CLOSE, EVT_NOTE_PRESS,
// EVT_NOTE_LONG_RELEASE. Result 1.
std::uint32_t UI_NotePopup_Handler(WidgetHeader* note, const AppEvent* event);

// ---- Message box ------------------------------------------------------------------------------

inline constexpr std::uint16_t PAGE_MESSAGE_BOX_INLINE = 381;
inline constexpr std::uint16_t PAGE_MESSAGE_BOX = 382;

using ScreenFillFn = std::uint32_t (*)(ScreenWidget* screen);
// The SCREEN_MESSAGE_BOX builder: argument is a UI handle of a ScreenFillFn (none: no content).
ScreenWidget* UI_ScreenMessageBox_Build(ScreenWidget* opener, std::uint32_t argument);
// Message-box elements inside an existing screen (layout 381).
void UI_MessageBox_Build(ScreenWidget* screen, std::uint32_t value);
// Icon 5, the screen's value as message (601 hides it), button "Done" for the saved messages
// (249, 254, 343, 346), "Exit" otherwise.
void UI_MessageBox_SetResultText(ScreenWidget* screen);
// A wait message over the current screen without widgets: title text_id, "Please wait...".
void UI_MessageBox_Show(std::uint16_t text_id);
// The shared message buffer (filled by the caller) into the message element of the widget's
// screen, shown.
inline constexpr std::size_t GUI_MESSAGE_BUFFER_UNITS = ITEM_TEXT_UNITS;
extern char16_t UiMessageBuffer[GUI_MESSAGE_BUFFER_UNITS];
void UI_MessageBox_ShowBufferText(WidgetHeader* widget);
void UI_MessageBox_SetIcon(std::uint8_t kind);
// Fill callbacks of SCREEN_MESSAGE_BOX.
std::uint32_t UI_MessageBox_InitNoAccess(ScreenWidget* screen);
std::uint32_t UI_MessageBox_FillRowMessage(ScreenWidget* screen);
// The error box "Settings could not be saved." (the fill the question's save wait uses).
std::uint32_t UI_MessageBox_FillNotSaved(ScreenWidget* screen);
// Chooses the texts of UI_MessageBox_FillRowMessage.
extern std::uint8_t UiMessageSelector;
// Page keys of long messages and check lists (items 12505 and 12504).
std::uint32_t UI_MessageBox_OnPageDown(MenuItemWidget* item);
std::uint32_t UI_MessageBox_OnPageUp(MenuItemWidget* item);

// ---- Question ---------------------------------------------------------------------------------

inline constexpr std::uint16_t PAGE_QUESTION = 673;
inline constexpr std::uint32_t ITEM_YES = 12463;
inline constexpr std::uint32_t ITEM_NO = 12464;
inline constexpr std::uint32_t ITEM_CANCEL = 12465;
inline constexpr std::uint32_t ITEM_MSG_BUTTON = 12469;
inline constexpr std::uint32_t ITEM_POPUP_BACK = 12506;
inline constexpr std::uint32_t ITEM_PAGE_UP = 12504;
inline constexpr std::uint32_t ITEM_PAGE_DOWN = 12505;

// Asks whether to keep the changes of parent when it is closed: none (and nothing done) when the
// parent is untouched; else the question screen over the parent, with a copy of event held for
// the Yes and No items. The caller makes it the top screen and answers 2 from its result callback.
// Yes runs the held Yes action once. While UiBusyFlag is set, each EVT_TICK checks the save:
// once the parameter store has finished its commit and no channel's sensor refresh is pending
// (AppMainServices.sensor_refresh_pending, the byte the screens set with the marker-job request)
// the wait timer (slot 5) stops and the confirm callback runs with the Yes item; a failed commit
// then opens the error box "Settings could not be saved.". The wait is bounded: at the 30th
// EVT_TICK after Yes the wait timer stops, UiBusyFlag and every pending refresh are cleared
// (AppMainServices.clear_sensor_refresh_pending), the confirm callback runs, and the error box
// says "Settings could not be saved." (commit unfinished or failed) or "The sensor did not
// confirm the new settings." (saved, a sensor silent).
ScreenWidget* UI_Dialog_AskYesNoCancel(const AppEvent* event, ScreenWidget* parent, ItemFn yes,
                                       ItemFn no, ItemFn confirm);
// The question's handler: EVT_WAIT_TIMEOUT opens the message box TEXT_ID_SAVE_CHANGES. While
// UiBusyFlag is set, EVT_TICK runs the save wait above (the commit and the marked sensors, given up
// at the 30th tick) and is taken by the question once the commit has finished; and once the held
// Yes action has run its keys do nothing (No or Cancel would go back a second time). Every other
// event goes to GUI_ScreenHandler.
std::uint32_t UI_Question_Handler(WidgetHeader* screen, const AppEvent* event);
// The held event record (the Yes and No items' value).
extern AppEvent UiQuestionEvent;

// ---- Check list -------------------------------------------------------------------------------

inline constexpr std::uint16_t PAGE_CHECK_LIST = 113;
inline constexpr std::uint8_t GUI_CHECK_ROWS = 4;
struct CheckListRow {
    std::uint8_t label;
    std::uint8_t mark;  // 0 clear, 1 set, other values shown as they are
};
// The text id a row's label names; UI task.
using CheckListLabelFn = std::uint16_t (*)(std::uint8_t label);
// Page record 460 + k names code k (0-95: the events, reset items and channels of the lists);
// a label above 95, or a record that is not a text, names TEXT_ID_EMPTY (the row shows no text).
inline constexpr std::uint16_t GUI_CHECK_LABEL_RECORD_BASE = 460;
inline constexpr std::uint8_t GUI_CHECK_LABEL_LAST_CODE = 95;
std::uint16_t UI_CheckList_RecordLabel(std::uint8_t label);
struct CheckListRequest {
    std::uint16_t title;  // TEXT_ID_EMPTY: no title
    std::uint8_t count;
    CheckListRow* rows;
    ScreenResultFn result;
    // none: UI_CheckList_RecordLabel. A list whose labels are not codes of those records (the
    // user management's access rights, selectors 29 and 90-101) names its own texts, so that
    // its selectors never show the records of event codes 90-95.
    CheckListLabelFn label_text = nullptr;
};
struct CheckListWidget {
    WidgetHeader header;
    std::uint8_t rows_per_page;
    std::uint8_t selected;
    std::uint8_t top;
    std::uint8_t count;
    CheckListLabelFn label_text;
    std::uint8_t* labels[GUI_CHECK_ROWS];
    std::uint8_t* marks[GUI_CHECK_ROWS];
    CheckListRow* rows;
};
// The SCREEN_CHECK_LIST builder: argument is a UI handle of a CheckListRequest.
ScreenWidget* UI_ScreenCheckList_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_CheckList_ScreenHandler(WidgetHeader* screen, const AppEvent* event);
std::uint32_t UI_CheckList_Handler(WidgetHeader* list, const AppEvent* event);

// The toolkit's own screens (message box, check list, keyboard, the measurement and
// trend screens) for
// UiScreenRegistration.
inline constexpr std::size_t UI_TOOLKIT_SCREENS = 8;
extern const ScreenBuilderRow UiToolkitScreens[UI_TOOLKIT_SCREENS];
