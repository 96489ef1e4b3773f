/*
 * Builds the three service popups shown after a failed board check: a list of changed boards, a
 * service code entry, and a yes/no serial number confirmation. ServiceChangedBoards is filled by
 * UI_ServiceInfo_CollectBoards. Acceptable and FillRows read it, and the info screen's button uses
 * Acceptable to open either the code entry or a contact message box. The code entry hands
 * g_request to the keyboard screen, CodeFieldHandler copies the keyboard's result into g_typed,
 * and "Ok" compares g_typed through the login throttle. Both code buffers are wiped when the entry
 * opens, after each keyboard result and when it is released.
 */
#include "ui_screen_service_access.h"

#include <cstring>
#include <iterator>

#include "app_queue.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_page_ids.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_login.h"
#include "ui_main.h"
#include "ui_screen_helpers.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

// Rebuilt from scratch by each UI_ServiceInfo_CollectBoards call, so it only lists boards that
// differ at the latest collection.
ServiceBoardList ServiceChangedBoards{};

namespace {

constexpr std::uint32_t kCodeField = 12463;
constexpr std::uint32_t kButtonLeft = 12469;
constexpr std::uint32_t kButtonRight = 12472;

constexpr std::uint16_t kTitleChanged = TEXT_ID_SVC_BOARD_CHANGED;
constexpr std::uint16_t kTitleInfo = TEXT_ID_SVC_INFO_TITLE;
constexpr std::uint16_t kTitleSerial = TEXT_ID_SVC_SERIAL_CHANGE;
constexpr std::uint8_t kIconWarning = 0;
constexpr std::uint8_t kIconQuestion = 5;
// The info screen's button confirms only while no listed board has a level above this one.
constexpr std::uint8_t kLevelSerialOnly = 1;
// Third value of the EVT_BACK posted by UI_ScreenSerialChange_Confirm.
constexpr std::uint32_t kBackToStartScreen = 4;

// The typed code: 8 characters and a terminator; the keyboard's entry buffer beside it.
char g_typed[UI_LOGIN_SERVICE_CODE_MAX + 1] = {};
// The keyboard edits this wide buffer in place through g_request.value, and OnCodeField seeds it
// from g_typed before opening.
char16_t g_entry[UI_LOGIN_SERVICE_CODE_MAX + 1] = {};
// Static so its address stays valid while the keyboard screen is open; the handles are remade only
// when the cached one no longer resolves to the same address.
KeyboardRequest g_request{};
std::uint32_t g_request_handle = 0;
std::uint32_t g_contact_handle = 0;

// Page variables of the three list rows, indexed by row so FillRows can loop over them.
char16_t* const kBoardRows[SERVICE_BOARD_ROWS] = {UiVar_svc_board_row_0, UiVar_svc_board_row_1,
                                                  UiVar_svc_board_row_2};
char16_t* const kLevelRows[SERVICE_BOARD_ROWS] = {UiVar_svc_level_row_0, UiVar_svc_level_row_1,
                                                  UiVar_svc_level_row_2};

// Sets both the template's text id and its resolved text, then shows it; an id without a template
// is ignored.
void SetTemplateText(std::uint32_t id, std::uint16_t text_id) {
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    if (row == nullptr) {
        return;
    }
    *row->text_id = text_id;
    GUI_SetText(row->text, ITEM_TEXT_UNITS, text_id);
    *row->state = ITEM_STATE_SHOWN;
}

void HideTemplate(std::uint32_t id) {
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    if (row != nullptr) {
        *row->state = ITEM_STATE_HIDDEN;
    }
}

// The item's text id and its text are both set so a later refresh shows the same label.
MenuItemWidget* AddButton(WidgetHeader* screen, std::uint32_t id, std::uint16_t text,
                          ItemFn activate) {
    MenuItemWidget* item =
        GUI_CreateItem(screen, 0, UI_Item_FindDescriptor(id), activate, nullptr, nullptr);
    if (item->text_id != nullptr) {
        *item->text_id = text;
    }
    GUI_SetText(item->text, ITEM_TEXT_UNITS, text);
    return item;
}

void AddBoxElements(WidgetHeader* screen) {
    UI_Widget_AddElement(screen, 0, WID_MSG_ICON, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TITLE, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TEXT, nullptr, nullptr);
}

// Returns 1 so item handlers can end with it; the immediate draw happens only when the widget's
// screen is the top screen, otherwise only the redraw flag is raised.
std::uint32_t Redraw(WidgetHeader* widget) {
    UiRedrawRequest = 1;
    ScreenWidget* screen = UI_Widget_ScreenOf(widget);
    if (screen != nullptr && UiTopScreen == screen) {
        screen->header.draw(&screen->header);
    }
    return 1;
}

// ---- Service info -------------------------------------------------------------------------------

bool Acceptable() {
    // Example: two boards at level 1 give highest 1 and are accepted; one board at level 2 makes
    // the list unacceptable.
    return ServiceChangedBoards.highest <= kLevelSerialOnly;
}

// Init callback of the message box opened through g_contact_handle: it sets the warning icon, the
// info title and the contact text.
std::uint32_t FillContact(ScreenWidget* screen) {
    UI_ScreenDialog_InitPopup(screen);
    UI_MessageBox_SetIcon(kIconWarning);
    SetTemplateText(WID_MSG_TITLE, kTitleInfo);
    SetTemplateText(WID_MSG_TEXT, TEXT_ID_SERVICE_CONTACT);
    return 1;
}

std::uint32_t OnServiceButton(MenuItemWidget*) {
    if (!Acceptable()) {
        // The callback's address travels in the event as a handle, which is cached in
        // g_contact_handle and remade only when it resolves to something else.
        const auto fill = reinterpret_cast<std::uintptr_t>(FillContact);
        if (UI_Handle_Resolve(g_contact_handle) != fill) {
            g_contact_handle = UI_Handle_Make(fill);
        }
        Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_MESSAGE_BOX, 0, g_contact_handle});
        return 1;
    }
    Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_SERVICE_LOGIN, 0, 0});
    return 1;
}

// Relabels the existing button after a return, because the list may have changed between
// confirmable and not.
void ShowServiceButton(WidgetHeader* screen) {
    auto* button = reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(screen, kButtonRight));
    if (button != nullptr) {
        ShowText(button, Acceptable() ? TEXT_ID_SVC_CONFIRM : TEXT_ID_SVC_INFO);
    }
}

// Rows at or past count get TEXT_ID_EMPTY, so nothing from an earlier, longer list remains.
// Example: count 1 fills row 0 and blanks rows 1 and 2.
void FillRows() {
    for (std::uint8_t row = 0; row < SERVICE_BOARD_ROWS; ++row) {
        const bool present = row < ServiceChangedBoards.count;
        GUI_SetText(kBoardRows[row], std::size(UiVar_svc_board_row_0),
                    present ? ServiceChangedBoards.names[row] : TEXT_ID_EMPTY);
        GUI_SetText(kLevelRows[row], std::size(UiVar_svc_level_row_0),
                    present ? ServiceChangedBoards.levels[row] : TEXT_ID_EMPTY);
    }
}

std::uint32_t ServiceInfoHandler(WidgetHeader* screen, const AppEvent* event) {
    // On a return to this screen the board records are read again, so the rows and the button
    // match the current records.
    if (event->code == EVT_BACK) {
        UI_ServiceInfo_CollectBoards();
        FillRows();
        ShowServiceButton(screen);
    }
    return GUI_ScreenHandler(screen, event);
}

// ---- Login --------------------------------------------------------------------------------------

std::uint32_t OnCodeField(MenuItemWidget* item) {
    // Hides the message left by an earlier check while the code is retyped.
    HideTemplate(WID_MSG_TEXT);
    GUI_WidenText(g_entry, std::size(g_entry), g_typed);
    // Reset to a default request first so no field from the previous keyboard request carries
    // over.
    g_request = KeyboardRequest{};
    g_request.item = item->header.id;
    g_request.kind = UI_KEYBOARD_TEXT;
    g_request.title = TEXT_ID_SVC_PASSWORD;
    g_request.max_length = UI_LOGIN_SERVICE_CODE_MAX;
    g_request.value = g_entry;
    g_request.unit = UI_KEYBOARD_NO_UNIT;
    g_request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    const auto address = reinterpret_cast<std::uintptr_t>(&g_request);
    if (UI_Handle_Resolve(g_request_handle) != address) {
        g_request_handle = UI_Handle_Make(address);
    }
    Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, g_request_handle});
    return 1;
}

// The keyboard's result: the typed code kept as 8-bit characters, the field showing '*' only.
std::uint32_t CodeFieldHandler(WidgetHeader* widget, const AppEvent* event) {
    // Only the keyboard's EVT_SET_VALUE addressed to this item is the typed result; every other
    // event gets the normal item handling.
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    HideTemplate(WID_MSG_TEXT);
    std::size_t length = 0;
    // Keeps only the low byte of each UTF-16 unit, stopping at the terminator or at
    // UI_LOGIN_SERVICE_CODE_MAX characters. Example: u'A' (0x0041) becomes 'A'.
    for (; length < UI_LOGIN_SERVICE_CODE_MAX && g_entry[length] != u'\0'; ++length) {
        g_typed[length] = static_cast<char>(g_entry[length] & 0xFF);
    }
    // Clears the rest of g_typed, including its terminator slot, so a shorter code leaves no tail
    // of an older one. length is at most the maximum, so at least one byte is cleared.
    UI_Login_Wipe(g_typed + length, sizeof g_typed - length);
    UI_Login_Wipe(g_entry, sizeof g_entry);
    // Each keyboard box holds the first two UTF-16 units, and these are wiped as well.
    for (char16_t* box : KeyboardVariables.boxes) {
        if (box != nullptr) {
            UI_Login_Wipe(box, 2 * sizeof(char16_t));
        }
    }
    // The field shows one '*' per stored character and never the characters themselves.
    if (item->text != nullptr) {
        for (std::size_t k = 0; k < length; ++k) {
            item->text[k] = u'*';
        }
        item->text[length] = u'\0';
    }
    // An unset text id makes the field display its literal text instead of a text id.
    if (item->text_id != nullptr) {
        *item->text_id = ITEM_TEXT_ID_UNSET;
    }
    return Redraw(widget);
}

// Shows a literal wide text rather than a text id, so the text id is unset first.
void ShowMessage(const char16_t* text) {
    const ElementTemplate* row = UI_Element_FindTemplate(WID_MSG_TEXT);
    if (row == nullptr) {
        return;
    }
    *row->text_id = ITEM_TEXT_ID_UNSET;
    GUI_CopyText16(row->text, ITEM_TEXT_UNITS, text);
    *row->state = ITEM_STATE_SHOWN;
}

// When the entry closes or a child screen returns, the opener is marked for redraw before the
// normal return-to-item handling.
std::uint32_t LoginHandler(WidgetHeader* screen, const AppEvent* event) {
    if (event->code == EVT_BACK || event->code == EVT_RETURNED ||
        event->code == EVT_RETURN_RESULT) {
        GUI_AsScreen(screen)->redraw_opener = 1;
    }
    return UI_Screen_ReturnToItemHandler(screen, event);
}

// However the entry closes (Cancel, a code accepted, the inactivity return), the code goes.
std::uint32_t ReleaseLogin(WidgetHeader* screen) {
    // Installed as the screen's release hook, so it runs on every way the entry screen goes.
    UI_ScreenServiceLogin_Wipe();
    for (char16_t* box : KeyboardVariables.boxes) {
        if (box != nullptr) {
            UI_Login_Wipe(box, 2 * sizeof(char16_t));
        }
    }
    return GUI_ReleaseScreen(screen);
}

}  // namespace

// Levels past the end of ServiceLevelTexts are clamped to 6. Example: a level of 9 with seven
// texts lists as level 6 and also counts as 6 for highest. Only boards with a record and a level
// other than BOARD_LEVEL_MATCH get a row.
std::uint8_t UI_ServiceInfo_CollectBoards() {
    ServiceChangedBoards = ServiceBoardList{};
    for (std::uint8_t board = 0; board < SERVICE_BOARD_ROWS; ++board) {
        const BoardRecord* record = APP_BOARD_GetRecord(board);
        if (record == nullptr || record->level == BOARD_LEVEL_MATCH) {
            continue;
        }
        const std::uint8_t level = record->level < std::size(ServiceLevelTexts) ? record->level : 6;
        const std::uint8_t n = ServiceChangedBoards.count++;
        ServiceChangedBoards.names[n] = ServiceBoardNames[board];
        ServiceChangedBoards.levels[n] = ServiceLevelTexts[level];
        if (level > ServiceChangedBoards.highest) {
            ServiceChangedBoards.highest = level;
        }
    }
    return ServiceChangedBoards.count;
}

// The list is collected before the rows are filled and before the button label is chosen, so both
// reflect the same collection.
ScreenWidget* UI_ScreenServiceInfo_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_SERVICE_INFO, PAGE_ID_SERVICE_INFO, ServiceInfoHandler, opener,
                         argument, UI_ScreenDialog_InitPopup, nullptr);
    // Shown as a popup over the opener rather than full screen.
    s->full_screen = 0;
    WidgetHeader* screen = &s->header;
    UI_ServiceInfo_CollectBoards();
    FillRows();
    UI_MessageBox_SetIcon(kIconWarning);
    AddBoxElements(screen);
    SetTemplateText(WID_MSG_TITLE, kTitleChanged);
    HideTemplate(WID_MSG_TEXT);
    AddButton(screen, kButtonRight, Acceptable() ? TEXT_ID_SVC_CONFIRM : TEXT_ID_SVC_INFO,
              OnServiceButton);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    s->focused_element = GUI_ELEMENT_NONE;
    return s;
}

ScreenWidget* UI_ScreenServiceLogin_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_SERVICE_LOGIN, PAGE_ID_SERVICE_LOGIN, LoginHandler,
                                       opener, argument, UI_ScreenDialog_InitPopup, nullptr);
    s->full_screen = 0;
    s->header.release = ReleaseLogin;
    // Wiping on open means a code from an earlier entry is never shown or compared.
    UI_ScreenServiceLogin_Wipe();
    WidgetHeader* screen = &s->header;
    UI_Widget_AddElement(screen, 0, WID_MSG_TITLE, nullptr, nullptr);
    UI_Widget_AddElement(screen, 0, WID_MSG_TEXT, nullptr, nullptr);
    SetTemplateText(WID_MSG_TITLE, kTitleSerial);
    HideTemplate(WID_MSG_TEXT);
    // Activating the field opens the keyboard through OnCodeField, and its result arrives in
    // CodeFieldHandler.
    MenuItemWidget* field = GUI_CreateItem(screen, 0, UI_Item_FindDescriptor(kCodeField),
                                           OnCodeField, CodeFieldHandler, nullptr);
    if (field->text_id != nullptr) {
        *field->text_id = TEXT_ID_EMPTY;
    }
    GUI_SetText(field->text, ITEM_TEXT_UNITS, TEXT_ID_EMPTY);
    AddButton(screen, kButtonLeft, TEXT_ID_WIZARD_CANCEL, UI_Item_OnBack);
    AddButton(screen, kButtonRight, TEXT_ID_OK, UI_ScreenServiceLogin_Check);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    s->focused_element = GUI_ELEMENT_NONE;
    return s;
}

// This screen has no event handler of its own. "No" goes back through UI_Item_OnBackTwo and "Yes"
// confirms.
ScreenWidget* UI_ScreenSerialChange_Build(ScreenWidget* opener, std::uint32_t value) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_SERIAL_CHANGE, PAGE_ID_CONC_WARNING, nullptr, opener,
                                       value, UI_ScreenDialog_InitPopup, nullptr);
    s->full_screen = 0;
    WidgetHeader* screen = &s->header;
    UI_MessageBox_SetIcon(kIconQuestion);
    AddBoxElements(screen);
    SetTemplateText(WID_MSG_TITLE, kTitleSerial);
    SetTemplateText(WID_MSG_TEXT, TEXT_ID_SVC_CONFIRM_SERIAL);
    AddButton(screen, kButtonLeft, TEXT_ID_WIZARD_NO, UI_Item_OnBackTwo);
    AddButton(screen, kButtonRight, TEXT_ID_WIZARD_YES, UI_ScreenSerialChange_Confirm);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    s->focused_element = GUI_ELEMENT_NONE;
    return s;
}

// The throttle is checked first, so while it is locked no code is compared. The wait text is
// widened into a buffer sized from the narrow text.
std::uint32_t UI_ScreenServiceLogin_Check(MenuItemWidget* item) {
    if (UI_LoginThrottle_Locked() != 0) {
        char16_t wait[sizeof UI_LOGIN_THROTTLE_TEXT];
        GUI_WidenText(wait, std::size(wait), UI_LOGIN_THROTTLE_TEXT);
        ShowMessage(wait);
        return Redraw(&item->header);
    }
    // The code is read once per check, so a changed build setting needs no restart of the entry.
    if (UI_Login_IsServiceCode(g_typed) != 0) {
        // A match is reported to the throttle before the confirmation screen is opened.
        UI_LoginThrottle_Succeeded();
        Post(AppEvent{EVT_OPEN_SCREEN, SCREEN_SERIAL_CHANGE, 0, 0});
        return 1;
    }
    // A wrong code is counted and the invalid-password text is shown; g_typed is kept, so "Ok" can
    // be pressed again.
    UI_LoginThrottle_Failed();
    SetTemplateText(WID_MSG_TEXT, TEXT_ID_INVALID_PASSWORD);
    return Redraw(&item->header);
}

std::uint32_t UI_ScreenSerialChange_Confirm(MenuItemWidget*) {
    // The acceptance request is queued before the back event that unwinds to the start screen is
    // posted.
    APP_QUEUE_TryPut(&BoardIdentityQueue, AppEvent{BOARD_ACCEPT_IDENTITY, 0, 0, 0});
    Post(AppEvent{EVT_BACK, SCREEN_STARTUP, kBackToStartScreen, SCREEN_SERVICE_INFO});
    return 1;
}

// Both buffers are wiped over their full size, terminators included.
void UI_ScreenServiceLogin_Wipe() {
    UI_Login_Wipe(g_typed, sizeof g_typed);
    UI_Login_Wipe(g_entry, sizeof g_entry);
}

std::size_t UI_ScreenServiceLogin_TypedLength() {
    // strnlen is bounded by the buffer size, so the length never reads past g_typed.
    return strnlen(g_typed, sizeof g_typed);
}
