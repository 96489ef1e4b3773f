/*
 * Drives the three access dialogs: the yes/no access question, the login with its user choice and
 * password field, and the recovery page that shows an encoded form of the chosen user's stored
 * password. Each Build creates its screen's widgets and broadcasts EVT_REFRESH so their refresh
 * callbacks run; Init sets the window, the inactivity period and module state. The login keeps its
 * working data in UiLoginWork: Init fills the choices and picks the first, the user choice handler
 * changes the chosen user, the password handler copies the keyboard's entry into typed, and
 * CheckPassword acts on both. The recovery page reads the chosen user from that same state.
 */
#include "ui_screen_access.h"

#include <cstring>
#include <iterator>

#include "app_queue.h"
#include "app_settings_users.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "ui_codes.h"
#include "ui_db_page_ids.h"
#include "ui_db_variables.h"
#include "ui_idle.h"
#include "ui_keyboard.h"
#include "ui_login.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_recovery_code.h"
#include "ui_screen_login.h"
#include "ui_screen_parts.h"
#include "ui_screen_trend.h"

namespace {

// Corners of the question's window, packed as points; Init writes them into screen->window.
constexpr std::uint32_t kQuestionTopLeft = GUI_PackPoint(65, 74);
constexpr std::uint32_t kQuestionBottomRight = GUI_PackPoint(229, 181);
// Written to the password label page variable, where it means no label is shown.
constexpr std::uint8_t kNoPasswordLabel = 255;
// Icon kinds handed to UI_MessageBox_SetIcon before the login and recovery pages add their
// widgets.
constexpr std::uint8_t kLoginIconKind = 2;
constexpr std::uint8_t kRecoveryIconKind = 0;
// User index 0; only this user gets "Recover" shown after a wrong password.
constexpr std::uint8_t kAdministrator = 0;
// A stored user name equal to this marks the record as unused, and BuildChoices skips it.
constexpr char kUnusedRecord[] = "---";
// Shown for the service choice; it comes from this constant, not from the user table.
constexpr char kServiceName[] = "Tech Srv";
// Dynamic texts whose content AddChoice overwrites with the user's name, so the drop-down shows
// names.
constexpr std::uint16_t kAdminText = 0xFFE8;
constexpr std::uint16_t kServiceText = 0xFFE7;
// Dynamic texts of users 1, 2 and 3.
constexpr std::uint16_t kUserTexts[] = {0xFFF1, 0xFFF0, 0xFFEF};
// {EVT_BACK, SCREEN_TREND, 4, SCREEN_TREND}: the trend screen with its keys.
constexpr std::uint32_t kBackDiscard = 4;
// Second argument of the EVT_BACK that No and Cancel post.
constexpr std::uint32_t kBackLevels = 3;

// Kept as 0 or 1 by the setter; BuildChoices reads it each time the login opens.
std::uint8_t g_service_only = 0;
// The keyboard's entry of the password field (the keyboard writes the result here).
char16_t g_entry[UI_LOGIN_PASSWORD_CHARS + 1];
// The keyboard reaches this request through a handle after OnPasswordField has returned (the
// screen opens from a posted event), so it needs static storage.
KeyboardRequest g_request{};
// Filled by the recovery page's Init and copied into the code element by ShowRecoveryCode.
char16_t g_recovery_code[UI_RECOVERY_CODE_MAX + 1];
// ChoiceList is given a pointer to this array, so it must outlive OnUserChoice.
std::uint16_t g_choice_texts[UI_LOGIN_CHOICES];

using screen_parts::Post;
MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t id, ItemFn on_activate,
                        WidgetHandlerFn handler, ItemFn on_refresh);
void Label(MenuItemWidget* item, std::uint16_t text_id);
MenuItemWidget* FindItem(WidgetHeader* from, std::uint32_t id);
void Show(MenuItemWidget* item, bool shown);
void HideMessage(WidgetHeader* from);
void ShowMessage(WidgetHeader* from, std::uint16_t text_id, const char* text);
void Redraw(WidgetHeader* from);
void LeaveAccessScreen(ScreenWidget* screen);
void BuildChoices();
void AddChoice(std::uint16_t text_id, std::uint8_t user, const char* name);
std::uint32_t ReleaseQuestion(WidgetHeader* screen);
std::uint32_t ReleaseLogin(WidgetHeader* screen);
std::uint32_t ShowRecoveryCode(ElementWidget* element);

}  // namespace

// The login state shared by the login handlers, the recovery page and the header's users.
LoginWorkState UiLoginWork{};

void UI_ScreenLogin_SetServiceOnly(std::uint8_t on) {
    // Any nonzero value is stored as 1.
    g_service_only = on != 0 ? 1 : 0;
}

std::uint8_t UI_ScreenLogin_ServiceOnly() {
    return g_service_only;
}

// ---- Access question ----------------------------------------------------------------------------

ScreenWidget* UI_ScreenAccessQuestion_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_ACCESS_QUESTION, PAGE_QUESTION, nullptr, opener, 0,
                                       UI_ScreenAccessQuestion_Init, nullptr);
    // The release hook restores the shared question line before the screen is freed.
    s->header.release = ReleaseQuestion;
    Label(AddItem(&s->header, WID_ACCESS_YES, UI_ScreenAccessQuestion_OnYes, nullptr, nullptr),
          TEXT_ID_YES);
    Label(AddItem(&s->header, WID_ACCESS_NO, UI_ScreenAccessQuestion_OnNo, nullptr, nullptr),
          TEXT_ID_NO);
    // Gives every widget of the new screen a chance to load its initial state.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

std::uint32_t UI_ScreenAccessQuestion_Init(ScreenWidget* screen) {
    screen->window[0] = kQuestionTopLeft;
    screen->window[1] = kQuestionBottomRight;
    screen->redraw_opener = 0;
    // Selects the "Active ?" line on the question page shared with the save question.
    UiVar_question_line = UI_QUESTION_LINE_ACCESS;
    UiVar_question_password_label = kNoPasswordLabel;
    // The item is hidden only when its descriptor exists and has a state to write.
    if (const ItemDescriptor* hidden = UI_Item_FindDescriptor(WID_ACCESS_HIDDEN);
        hidden != nullptr && hidden->state != nullptr) {
        *hidden->state = ITEM_STATE_HIDDEN;
    }
    UI_Idle_SetPeriod(IDLE_PERIOD_ACCESS);
    return 1;
}

std::uint32_t UI_ScreenAccessQuestion_OnYes(MenuItemWidget* item) {
    // Yes logs in without a password as the anonymous user and grants that user's rights before
    // leaving.
    UiLogin.logged_in = 1;
    UiLogin.user = UI_USER_ANONYMOUS;
    UI_ScreenLogin_ApplyRights(UI_USER_ANONYMOUS);
    LeaveAccessScreen(UI_Widget_ScreenOf(&item->header));
    UI_Idle_SetPeriod(IDLE_PERIOD_DEFAULT);
    return 1;
}

std::uint32_t UI_ScreenAccessQuestion_OnNo(MenuItemWidget* /*item*/) {
    // Same back request as the login's Cancel: no login takes place and the default inactivity
    // period returns.
    Post({EVT_BACK, 1, kBackLevels, 0});
    UI_Idle_SetPeriod(IDLE_PERIOD_DEFAULT);
    return 1;
}

// ---- Login --------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenLogin_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_LOGIN, PAGE_ID_LOGIN, UI_Screen_ReturnToItemHandler,
                                       opener, 0, UI_ScreenLogin_Init, nullptr);
    // Wipes the typed password however the login closes, since release runs on every close.
    s->header.release = ReleaseLogin;
    WidgetHeader* screen = &s->header;
    UI_MessageBox_SetIcon(kLoginIconKind);
    UI_Widget_AddElement(screen, 0, WID_MSG_TEXT, nullptr, nullptr);
    // The message starts hidden and empty; a wrong or locked check shows it.
    HideMessage(screen);
    Label(AddItem(screen, WID_LOGIN_CANCEL, UI_ScreenLogin_OnCancel, nullptr, nullptr),
          TEXT_ID_WIZARD_CANCEL);
    Label(AddItem(screen, WID_LOGIN_OK, UI_ScreenLogin_CheckPassword, nullptr, nullptr),
          TEXT_ID_OK);
    // The user choice has its own handler so it can take the drop-down's EVT_SET_VALUE.
    MenuItemWidget* user = AddItem(screen, WID_LOGIN_USER, UI_ScreenLogin_OnUserChoice,
                                   UI_ScreenLogin_UserChoiceHandler, nullptr);
    Label(user, UiLoginWork.choices[0].text_id);
    // The password field is a child of the user choice; its refresh, ClearPassword, wipes the
    // typed password.
    AddItem(&user->header, WID_LOGIN_PASSWORD, UI_ScreenLogin_OnPasswordField,
            UI_ScreenLogin_PasswordFieldHandler, UI_ScreenLogin_ClearPassword);
    // Recover's refresh hides it, so every refresh hides it until a handler shows it again.
    Label(AddItem(screen, WID_LOGIN_RECOVER, UI_ScreenLogin_OnRecover, nullptr,
                  UI_ScreenLogin_HideRecover),
          TEXT_ID_RECOVER);
    UI_Widget_AddDropDown(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    // Runs ClearPassword and HideRecover, so the login opens with an empty field and no "Recover".
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenLogin_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->redraw_opener = 0;
    UI_ScreenLogin_WipePassword();
    // BuildChoices always adds the service choice, so choices[0] exists: the administrator
    // normally, the service user when service-only is set.
    BuildChoices();
    UiLoginWork.chosen = UiLoginWork.choices[0].user;
    UI_Idle_SetPeriod(IDLE_PERIOD_ACCESS);
    return 1;
}

std::uint32_t UI_ScreenLogin_CheckPassword(MenuItemWidget* item) {
    const std::uint8_t user = UiLoginWork.chosen;
    // Each outcome either leaves the screen (accepted) or updates the message and "Recover" and
    // then redraws.
    switch (UI_ScreenLogin_Check(user, UiLoginWork.typed)) {
        case LoginCheck::kAccepted:
            UiLogin.logged_in = 1;
            UiLogin.user = user;
            UI_ScreenLogin_ApplyRights(user);
            LeaveAccessScreen(UI_Widget_ScreenOf(&item->header));
            UI_Idle_SetPeriod(IDLE_PERIOD_DEFAULT);
            return 1;
        case LoginCheck::kWrong:
            ShowMessage(&item->header, TEXT_ID_INVALID_PASSWORD, nullptr);
            // Recover appears only for a wrong administrator password; for other users it is
            // hidden.
            Show(FindItem(&item->header, WID_LOGIN_RECOVER), user == kAdministrator);
            break;
        case LoginCheck::kLocked:
            ShowMessage(&item->header, 0, UI_LOGIN_THROTTLE_TEXT);
            // A locked check hides Recover, and the message carries the throttle text rather than
            // a text id (ShowMessage with 0).
            Show(FindItem(&item->header, WID_LOGIN_RECOVER), false);
            break;
    }
    // Only the wrong and locked cases reach here; the accepted case returned after leaving the
    // screen.
    Redraw(&item->header);
    return 1;
}

std::uint32_t UI_ScreenLogin_OnCancel(MenuItemWidget* /*item*/) {
    Post({EVT_BACK, 1, kBackLevels, 0});
    UI_Idle_SetPeriod(IDLE_PERIOD_DEFAULT);
    return 1;
}

std::uint32_t UI_ScreenLogin_OnUserChoice(MenuItemWidget* item) {
    // At most UI_LOGIN_CHOICES texts: administrator, service and three users.
    for (std::uint8_t k = 0; k < UiLoginWork.count; ++k) {
        g_choice_texts[k] = UiLoginWork.choices[k].text_id;
    }
    ChoiceList = {0, UiLoginWork.count, 0, g_choice_texts};
    return UI_OptionList_OpenAtValue(item);
}

std::uint32_t UI_ScreenLogin_UserChoiceHandler(WidgetHeader* widget, const AppEvent* event) {
    // Only EVT_SET_VALUE addressed to this item is taken; all else goes to the default item
    // handler.
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    for (std::uint8_t k = 0; k < UiLoginWork.count; ++k) {
        const LoginChoice& choice = UiLoginWork.choices[k];
        // The drop-down reports the picked text id in argument2; when none matches, the chosen
        // user stays as it was.
        if (choice.text_id == event->argument2) {
            UiLoginWork.chosen = choice.user;
            Label(item, choice.text_id);
            Show(FindItem(widget, WID_LOGIN_RECOVER), choice.user == kAdministrator);
            break;
        }
    }
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    // The refresh also runs the password field's ClearPassword, so changing the user drops a typed
    // password.
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        GUI_Broadcast(&screen->header, &refresh);
        // The refresh hides "Recover"; after a choice it follows the chosen user.
        Show(FindItem(widget, WID_LOGIN_RECOVER), UiLoginWork.chosen == kAdministrator);
    }
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenLogin_OnPasswordField(MenuItemWidget* item) {
    HideMessage(&item->header);
    // The keyboard opens on the current typed password, widened to 16-bit units.
    GUI_WidenText(g_entry, std::size(g_entry), UiLoginWork.typed);
    // Reset first so no field of an earlier request carries over.
    g_request = KeyboardRequest{};
    g_request.item = WID_LOGIN_PASSWORD;
    g_request.kind = UI_KEYBOARD_TEXT;
    g_request.title = TEXT_ID_EMPTY;
    g_request.max_length = UI_LOGIN_PASSWORD_CHARS;
    g_request.value = g_entry;
    g_request.unit = UI_KEYBOARD_NO_UNIT;
    g_request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    // The handle is remade only when it no longer resolves to g_request's address, otherwise
    // reused.
    static std::uint32_t handle = 0;
    const auto address = reinterpret_cast<std::uintptr_t>(&g_request);
    if (UI_Handle_Resolve(handle) != address) {
        handle = UI_Handle_Make(address);
    }
    // The keyboard screen opens later, from the queue, with the handle as its argument.
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, handle});
    return 1;
}

std::uint32_t UI_ScreenLogin_PasswordFieldHandler(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    HideMessage(widget);
    // A new password hides Recover until the next wrong check.
    Show(FindItem(widget, WID_LOGIN_RECOVER), false);
    std::size_t length = 0;
    // Keeps at most 8 units and only the low byte of each, e.g. 0x00E9 becomes 0xE9 and 0x0141
    // becomes 0x41.
    for (; length < UI_LOGIN_PASSWORD_CHARS && g_entry[length] != u'\0'; ++length) {
        UiLoginWork.typed[length] = static_cast<char>(g_entry[length] & 0xFF);
    }
    // Zeroes the rest of typed, terminator included; with 8 characters that is its last byte.
    UI_Login_Wipe(UiLoginWork.typed + length, sizeof(UiLoginWork.typed) - length);
    // The keyboard's copy is zeroed as soon as it has been taken over.
    UI_Login_Wipe(g_entry, sizeof(g_entry));
    if (item->text != nullptr) {
        // The field shows one '*' per character, never the password itself.
        for (std::size_t k = 0; k < length; ++k) {
            item->text[k] = u'*';
        }
        item->text[length] = u'\0';
    }
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenLogin_ClearPassword(MenuItemWidget* item) {
    // The refresh empties both the stored password and what the field shows.
    UI_Login_Wipe(UiLoginWork.typed, sizeof(UiLoginWork.typed));
    if (item->text != nullptr) {
        GUI_SetText(item->text, ITEM_TEXT_UNITS, TEXT_ID_EMPTY);
    }
    if (item->text_id != nullptr) {
        *item->text_id = TEXT_ID_EMPTY;
    }
    return 1;
}

std::uint32_t UI_ScreenLogin_OnRecover(MenuItemWidget* /*item*/) {
    Post({EVT_OPEN_SCREEN, SCREEN_PASSWORD_RECOVERY, 0, 0});
    return 1;
}

std::uint32_t UI_ScreenLogin_HideRecover(MenuItemWidget* item) {
    Show(item, false);
    return 1;
}

void UI_ScreenLogin_WipePassword() {
    UI_Login_Wipe(UiLoginWork.typed, sizeof(UiLoginWork.typed));
    UI_Login_Wipe(g_entry, sizeof(g_entry));
    // Each keyboard box that exists has its first two 16-bit units zeroed.
    for (char16_t* box : KeyboardVariables.boxes) {
        if (box != nullptr) {
            UI_Login_Wipe(box, 2 * sizeof(char16_t));
        }
    }
}

// ---- Password recovery --------------------------------------------------------------------------

ScreenWidget* UI_ScreenPasswordRecovery_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_PASSWORD_RECOVERY, PAGE_ID_PASSWORD_RECOVERY, nullptr,
                                       opener, 0, UI_ScreenPasswordRecovery_Init, nullptr);
    UI_MessageBox_SetIcon(kRecoveryIconKind);
    // Back uses UI_Item_OnBackTwo, which closes this page and the login.
    AddItem(&s->header, ITEM_POPUP_BACK, UI_Item_OnBackTwo, nullptr, nullptr);
    // The code element's text comes from ShowRecoveryCode.
    UI_Widget_AddElement(&s->header, 0, WID_RECOVERY_CODE, nullptr, ShowRecoveryCode);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

std::uint32_t UI_ScreenPasswordRecovery_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->redraw_opener = 0;
    // Stays empty when the chosen user is outside the user table, so the page then shows no code.
    g_recovery_code[0] = u'\0';
    const std::uint8_t user = UiLoginWork.chosen;
    if (user < APP_SETTINGS_USERS) {
        // The stored password may fill all nine bytes: copy it terminated.
        char password[APP_SETTINGS_USER_TEXT + 1] = {};
        std::memcpy(password, APP_SETTINGS_GetUserTable()->users[user].password,
                    APP_SETTINGS_USER_TEXT);
        char code[UI_RECOVERY_CODE_MAX + 1];
        // Encoding stops at the first character outside '!'..'~', so the code can be shorter than
        // the stored text.
        UI_ScreenPasswordRecovery_Encode(password, code);
        // The plain copy of the password is zeroed right after encoding.
        UI_Login_Wipe(password, sizeof(password));
        GUI_WidenText(g_recovery_code, std::size(g_recovery_code), code);
    }
    return 1;
}

namespace {

MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t id, ItemFn on_activate,
                        WidgetHandlerFn handler, ItemFn on_refresh) {
    // The item's layout comes from the descriptor found by its id.
    return GUI_CreateItem(parent, 0, UI_Item_FindDescriptor(id), on_activate, handler, on_refresh);
}

// Sets both the text id and the text itself, each only when the item has it.
void Label(MenuItemWidget* item, std::uint16_t text_id) {
    if (item->text_id != nullptr) {
        *item->text_id = text_id;
    }
    if (item->text != nullptr) {
        GUI_SetText(item->text, ITEM_TEXT_UNITS, text_id);
    }
}

MenuItemWidget* FindItem(WidgetHeader* from, std::uint32_t id) {
    ScreenWidget* screen = UI_Widget_ScreenOf(from);
    // Null when the widget has no screen; Show accepts that and does nothing.
    return screen != nullptr
               ? reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen->header, id))
               : nullptr;
}

void Show(MenuItemWidget* item, bool shown) {
    if (item == nullptr) {
        return;
    }
    // Visibility is kept twice, in the widget's enabled flag and in the item's state.
    item->header.enabled = shown ? 1 : 0;
    if (item->state != nullptr) {
        *item->state = shown ? ITEM_STATE_SHOWN : ITEM_STATE_HIDDEN;
    }
}

// When from has no screen above it, as when Build passes the screen itself, from is taken as the
// screen.
ElementWidget* MessageOf(WidgetHeader* from) {
    ScreenWidget* screen = UI_Widget_ScreenOf(from);
    if (screen == nullptr) {
        screen = GUI_AsScreen(from);
    }
    return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen->header, WID_MSG_TEXT));
}

void HideMessage(WidgetHeader* from) {
    if (ElementWidget* message = MessageOf(from)) {
        message->header.enabled = 0;
        if (message->state != nullptr) {
            *message->state = ITEM_STATE_HIDDEN;
        }
        if (message->text != nullptr) {
            // Hiding also empties the text, so an old message is not left behind.
            message->text[0] = u'\0';
        }
    }
}

// The message shows text_id, or text when text_id is 0.
void ShowMessage(WidgetHeader* from, std::uint16_t text_id, const char* text) {
    ElementWidget* message = MessageOf(from);
    if (message == nullptr) {
        return;
    }
    message->header.enabled = 1;
    if (message->state != nullptr) {
        *message->state = ITEM_STATE_SHOWN;
    }
    if (message->text != nullptr) {
        // Text id 0 selects the raw 8-bit text, which is widened into the element.
        if (text_id != 0) {
            GUI_SetText(message->text, ITEM_TEXT_UNITS, text_id);
        } else {
            GUI_WidenText(message->text, ITEM_TEXT_UNITS, text);
        }
    }
}

void Redraw(WidgetHeader* from) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(from)) {
        GUI_DrawScreen(&screen->header);
    }
}

// After Yes or a login: the trend screen with its keys when the trend view is below, else the
// menu screen the overlay covers.
void LeaveAccessScreen(ScreenWidget* screen) {
    // The widget under the access screen decides where it returns.
    const WidgetHeader* below = screen != nullptr ? screen->header.parent : nullptr;
    if (below != nullptr && below->id == SCREEN_TREND_VIEW) {
        // With the trend view below, goes back to the trend screen with its keys; otherwise closes
        // the overlay to uncover the menu.
        Post({EVT_BACK, SCREEN_TREND, kBackDiscard, SCREEN_TREND});
    } else {
        Post({EVT_CLOSE_OVERLAY, 0, 0, 0});
    }
}

void BuildChoices() {
    // Reset so each Init rebuilds the list instead of appending to the last one.
    UiLoginWork.count = 0;
    const UserTable* table = APP_SETTINGS_GetUserTable();
    // The administrator comes first unless service-only is set.
    if (g_service_only == 0) {
        AddChoice(kAdminText, kAdministrator, table->users[kAdministrator].name);
    }
    // Added in both modes; in service-only mode it is the only choice.
    AddChoice(kServiceText, UI_USER_SERVICE, kServiceName);
    if (g_service_only != 0) {
        return;
    }
    // Users 1 and up take dynamic texts kUserTexts[user - 1].
    for (std::uint8_t user = 1; user < APP_SETTINGS_USERS; ++user) {
        // A stored name need not be terminated, so it is copied into a zeroed buffer one longer.
        char name[APP_SETTINGS_USER_TEXT + 1] = {};
        std::memcpy(name, table->users[user].name, APP_SETTINGS_USER_TEXT);
        if (std::strcmp(name, kUnusedRecord) != 0) {
            AddChoice(kUserTexts[user - 1], user, name);
        }
    }
}

// name: up to 8 characters (a stored name need not be terminated).
void AddChoice(std::uint16_t text_id, std::uint8_t user, const char* name) {
    char shown[UI_USER_NAME_CHARS + 1] = {};
    // shown is zeroed and one unit longer than the copy, so it is always terminated.
    std::strncpy(shown, name, UI_USER_NAME_CHARS);
    GUI_WidenText(GUI_GetDynamicText(text_id), GUI_DYNAMIC_TEXT_UNITS, shown);
    // The choice keeps the text id and user; the drop-down later matches by text id.
    UiLoginWork.choices[UiLoginWork.count++] = {text_id, user};
}

// The save question shares the page: its line is the save question's again.
std::uint32_t ReleaseQuestion(WidgetHeader* screen) {
    // Restores the save question's line on the shared page.
    UiVar_question_line = 0;
    return GUI_ReleaseScreen(screen);
}

std::uint32_t ReleaseLogin(WidgetHeader* screen) {
    // Wiping on release covers Ok, Cancel and the inactivity return alike.
    UI_ScreenLogin_WipePassword();
    return GUI_ReleaseScreen(screen);
}

std::uint32_t ShowRecoveryCode(ElementWidget* element) {
    if (element->text != nullptr) {
        // The code is copied in at most ITEM_TEXT_UNITS units.
        GUI_CopyText16(element->text, ITEM_TEXT_UNITS, g_recovery_code);
    }
    return 1;
}

}  // namespace
