// The access screens: the access question (SCREEN_ACCESS_QUESTION, protection mode 1), the login
// (SCREEN_LOGIN, protection mode 2) and the password recovery page (SCREEN_PASSWORD_RECOVERY).
// The question and the login are the overlay of SCREEN_HOME_MENU (the menu key) or open directly
// over the trend view; both close back to the trend screen with keys when the trend view is
// below them, else they uncover the menu screen. While either is open the inactivity period is
// 10 s, after them 240 s.
//
// The typed password lives only in this module's login state and in the keyboard's entry; both
// are zeroed when the login closes (any way: Ok, Cancel, the inactivity return), by the password
// field's refresh, and the keyboard's entry as soon as it is taken over. Nothing here writes a
// password to a log or the console; the field shows one '*' per character.
//
// Threads: application task, inside the UI step (display lock held).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint32_t WID_ACCESS_YES = 12463;
inline constexpr std::uint32_t WID_ACCESS_NO = 12465;
inline constexpr std::uint32_t WID_ACCESS_HIDDEN = 12464;
inline constexpr std::uint32_t WID_LOGIN_USER = 12463;
inline constexpr std::uint32_t WID_LOGIN_PASSWORD = 12464;
inline constexpr std::uint32_t WID_LOGIN_CANCEL = 12469;
inline constexpr std::uint32_t WID_LOGIN_RECOVER = 12470;
inline constexpr std::uint32_t WID_LOGIN_OK = 12471;
inline constexpr std::uint32_t WID_RECOVERY_CODE = 12476;

// Page variable 320 of the question page: 1 shows "Active ?".
inline constexpr std::uint8_t UI_QUESTION_LINE_ACCESS = 1;

// The login's user choices: ADMIN (dynamic text 0xFFE8), Tech Srv (0xFFE7), then users 1-3 not
// named "---" (0xFFF1, 0xFFF0, 0xFFEF). With the service-only flag only Tech Srv.
inline constexpr std::uint8_t UI_LOGIN_CHOICES = 5;
inline constexpr std::size_t UI_LOGIN_PASSWORD_CHARS = 8;
struct LoginChoice {
    std::uint16_t text_id;
    std::uint8_t user;
};
struct LoginWorkState {
    std::uint8_t chosen;  // the chosen user
    char typed[UI_LOGIN_PASSWORD_CHARS + 1];
    LoginChoice choices[UI_LOGIN_CHOICES];
    std::uint8_t count;
};
extern LoginWorkState UiLoginWork;

// The service-only flag (0 at start; the reset screen sets it): the login offers only "Tech Srv".
void UI_ScreenLogin_SetServiceOnly(std::uint8_t on);
std::uint8_t UI_ScreenLogin_ServiceOnly();

// ---- Access question ----------------------------------------------------------------------------

// Layout 673, Yes (12463, text 674) and No (12465, text 676), then EVT_REFRESH. The argument is
// not used.
ScreenWidget* UI_ScreenAccessQuestion_Build(ScreenWidget* opener, std::uint32_t argument);
// Window (65,74)-(229,181), no opener redraw, page variable 320 = 1 ("Active ?"), 321 = 255 (no
// password label), item 12464 hidden, inactivity period 10 s. Result 1.
std::uint32_t UI_ScreenAccessQuestion_Init(ScreenWidget* screen);
// Yes: logged in as the anonymous user {1, 4} with its rights, then back to the trend screen or
// the menu (EVT_BACK {SCREEN_TREND, 4, SCREEN_TREND} / EVT_CLOSE_OVERLAY); inactivity period 240 s.
std::uint32_t UI_ScreenAccessQuestion_OnYes(MenuItemWidget* item);
// No: EVT_BACK {1, 3}; inactivity period 240 s.
std::uint32_t UI_ScreenAccessQuestion_OnNo(MenuItemWidget* item);

// ---- Login --------------------------------------------------------------------------------------

// Layout 3349, handler UI_Screen_ReturnToItemHandler: message icon kind 2, the message element
// (hidden, empty), Cancel, Ok, the user choice with the password field under it, Recover, the
// drop-down, then EVT_REFRESH. The argument is not used.
ScreenWidget* UI_ScreenLogin_Build(ScreenWidget* opener, std::uint32_t argument);
// The dialog window, no opener redraw, the user choices (UiLoginWork), the first one chosen, an
// empty password, inactivity period 10 s. Result 1.
std::uint32_t UI_ScreenLogin_Init(ScreenWidget* screen);
// Ok: checks the typed password of the chosen user (UI_ScreenLogin_Check). Accepted: {1, user},
// the user's rights, back as the question's Yes, inactivity period 240 s. Wrong: the message
// "Invalid Password!" and, for user 0 only, "Recover". Too many wrong passwords lately: the
// throttle's message, nothing compared. Result 1.
std::uint32_t UI_ScreenLogin_CheckPassword(MenuItemWidget* item);
// Cancel: EVT_BACK {1, 3}; inactivity period 240 s.
std::uint32_t UI_ScreenLogin_OnCancel(MenuItemWidget* item);
// User choice key: the drop-down over the choices, the current one preselected.
std::uint32_t UI_ScreenLogin_OnUserChoice(MenuItemWidget* item);
// EVT_SET_VALUE {b text id} from the drop-down: that choice's user, its name shown, "Recover"
// shown only for user 0 (text 21); other events to GUI_ItemHandler.
std::uint32_t UI_ScreenLogin_UserChoiceHandler(WidgetHeader* item, const AppEvent* event);
// Password field key: hides the message and opens SCREEN_KEYBOARD (text, 8 characters) on the
// field.
std::uint32_t UI_ScreenLogin_OnPasswordField(MenuItemWidget* item);
// EVT_SET_VALUE from the keyboard: hides the message and "Recover", takes the entry as the typed
// password (8-bit, at most 8 characters), zeroes the keyboard's entry and shows one '*' per
// character; other events to GUI_ItemHandler.
std::uint32_t UI_ScreenLogin_PasswordFieldHandler(WidgetHeader* item, const AppEvent* event);
// The field's refresh: an empty field (text 601) and the typed password zeroed. Result 1.
std::uint32_t UI_ScreenLogin_ClearPassword(MenuItemWidget* item);
// Recover: EVT_OPEN_SCREEN {SCREEN_PASSWORD_RECOVERY, 0, 0}.
std::uint32_t UI_ScreenLogin_OnRecover(MenuItemWidget* item);
// Recover's refresh: hidden (it shows only after a wrong password of the administrator).
std::uint32_t UI_ScreenLogin_HideRecover(MenuItemWidget* item);
// Zeroes the typed password and the keyboard's entry and boxes (the field itself shows only '*').
void UI_ScreenLogin_WipePassword();

// ---- Password recovery --------------------------------------------------------------------------

// Layout 3350: message icon kind 0, the back key 12506 (UI_Item_OnBackTwo: the page and the login
// close), the code element 12476, then EVT_REFRESH. The argument is not used.
ScreenWidget* UI_ScreenPasswordRecovery_Build(ScreenWidget* opener, std::uint32_t argument);
// The dialog window, no opener redraw, the recovery code of the chosen user's password into
// element 12476. Result 1.
std::uint32_t UI_ScreenPasswordRecovery_Init(ScreenWidget* screen);
