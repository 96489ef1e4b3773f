// User management (SCREEN_USER_MANAGEMENT 0xA071, layout 211) and the password change page
// (SCREEN_PASSWORD_CHANGE 0xA044, layout 111).
//
// Both screens edit UiEditCopies.users, the edit copy of the user table: the protection mode and,
// for the chosen record 0-3, its ID, its password and its access rights. Leaving user management
// after a change asks "Save Changes ?": Yes copies the edit copy into the live table, writes
// parameters 336 and 374-376 and waits for the parameter store (the question's bounded wait);
// No copies the live table back. The password page changes only the edit copy.
//
// Passwords: the three buffers of the password page are zeroed when the page closes (Ok or
// Cancel) and when it opens; no password is logged, and the fields show one '*' per character.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_settings_users.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

inline constexpr std::uint16_t PAGE_USER_MANAGEMENT = 211;
inline constexpr std::uint16_t PAGE_PASSWORD_CHANGE = 111;

inline constexpr std::uint32_t WID_USERS_PROTECTION = 12317;
inline constexpr std::uint32_t WID_USERS_RECORD = 12320;
inline constexpr std::uint32_t WID_USERS_ID = 12329;
inline constexpr std::uint32_t WID_USERS_PASSWORD = 12330;
inline constexpr std::uint32_t WID_USERS_RIGHTS = 12331;
inline constexpr std::uint32_t WID_USERS_PASSWORD_LABEL = 12436;
inline constexpr std::uint32_t WID_USERS_RIGHTS_LABEL = 12437;

inline constexpr std::uint32_t WID_PASSWORD_OLD = 12463;
inline constexpr std::uint32_t WID_PASSWORD_NEW = 12464;
inline constexpr std::uint32_t WID_PASSWORD_CONFIRM = 12465;
inline constexpr std::uint32_t WID_PASSWORD_CANCEL = 12469;
inline constexpr std::uint32_t WID_PASSWORD_OK = 12472;

inline constexpr std::size_t UI_USER_ID_CHARS = 8;
inline constexpr std::size_t UI_PASSWORD_CHARS = 8;

// One row of the access-rights check list.
enum class RightsRowRule : std::uint8_t {
    kAlways,
    kUnlessVariant3Or4,  // "Calibrate Meter": not on board variants 3 and 4
    kWithAnalogInput,    // "Calibrate Analog Inputs": only with an analog (current) input
};
struct RightsCheckRow {
    RightsRowRule shown;
    std::uint8_t label;  // check-list label selector
    std::uint32_t bit;   // rights-word bit
};
inline constexpr std::size_t UI_RIGHTS_CHECK_ROWS = 12;
extern const RightsCheckRow RightsCheckRows[UI_RIGHTS_CHECK_ROWS];
// Label selector of row 0 while some channel is in digital mode ("QDX"), else "INFO".
inline constexpr std::uint8_t UI_RIGHTS_LABEL_QDX = 29;
inline constexpr std::uint8_t UI_RIGHTS_LABEL_INFO = 90;
// The text a rights row's label selector names in the check list (29 and 90-101: the menu each
// right opens); TEXT_ID_EMPTY for any other selector. UI task.
std::uint16_t UI_ScreenUserManagement_RightsLabelText(std::uint8_t selector);

// The ID check's result.
enum class UserIdError : std::uint8_t {
    kNone = 0,
    kInUse = 1,        // another record (or the service account) already has the ID
    kAdminDashes = 2,  // "---" for the administrator
};

struct UserManagementState {
    std::uint8_t chosen;  // record 0-3 the ID, password and rights keys work on
    UserIdError error;
    std::uint8_t error_record;  // record holding the ID (UI_USER_SERVICE: the service account)
    char error_id[UI_USER_ID_CHARS + 1];
    KeyboardRequest id_request;
    KeyboardRequest password_requests[3];  // old, new, confirm
    CheckListRow rights_rows[UI_RIGHTS_CHECK_ROWS];
    std::uint32_t rights_row_bits[UI_RIGHTS_CHECK_ROWS];
    CheckListRequest rights_request;
    // The password page's texts (8-bit, terminated); zeroed when the page opens and closes.
    char passwords[3][UI_PASSWORD_CHARS + 1];
};
extern UserManagementState UiUserManagement;

// ---- User management ----------------------------------------------------------------------------

// The ScreenTable builder: navigation items of the opener, path key, labels, the protection,
// record, ID, password and rights keys, back key, drop-down; EVT_REFRESH.
ScreenWidget* UI_ScreenUserManagement_Build(ScreenWidget* opener, std::uint32_t argument);
// Chosen record 0, full window, the path variables of "User Management". Result 1.
std::uint32_t UI_ScreenUserManagement_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when touched (2), else closes (1).
std::uint32_t UI_ScreenUserManagement_OnClose(ScreenWidget** top, const AppEvent* event);
// Yes: edit copy into the live table, parameters 336 and 374-376, HoldUpdateQueue, save wait.
std::uint32_t UI_ScreenUserManagement_ApplyChanges(MenuItemWidget* item);
// No: the live table back into the edit copy, then the pending navigation.
std::uint32_t UI_ScreenUserManagement_DiscardChanges(MenuItemWidget* item);

std::uint32_t UI_ScreenUserManagement_OnProtection(MenuItemWidget* item);
std::uint32_t UI_ScreenUserManagement_ProtectionHandler(WidgetHeader* widget,
                                                        const AppEvent* event);
std::uint32_t UI_ScreenUserManagement_RefreshProtection(MenuItemWidget* item);
std::uint32_t UI_ScreenUserManagement_OnUser(MenuItemWidget* item);
std::uint32_t UI_ScreenUserManagement_UserHandler(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenUserManagement_RefreshUser(MenuItemWidget* item);
std::uint32_t UI_ScreenUserManagement_OnId(MenuItemWidget* item);
// EVT_SET_VALUE from the keyboard: the ID check (UI_ScreenUserManagement_CheckId), then either
// the error box or the new name (and, for "---", the emptied record).
std::uint32_t UI_ScreenUserManagement_IdHandler(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenUserManagement_RefreshId(MenuItemWidget* item);
std::uint32_t UI_ScreenUserManagement_OnPassword(MenuItemWidget* item);
std::uint32_t UI_ScreenUserManagement_RefreshPasswordKey(MenuItemWidget* item);
std::uint32_t UI_ScreenUserManagement_RefreshPasswordLabel(ElementWidget* label);
std::uint32_t UI_ScreenUserManagement_OnRights(MenuItemWidget* item);
std::uint32_t UI_ScreenUserManagement_RefreshRightsKey(MenuItemWidget* item);
std::uint32_t UI_ScreenUserManagement_HideAccessLabel(ElementWidget* label);
// Check-list result: each listed row's bit set or cleared by its mark; other bits stay.
std::uint32_t UI_ScreenUserManagement_ApplyRights(ScreenWidget** top, const AppEvent* event);
// Fill callback of the ID error box (SCREEN_MESSAGE_BOX). Result 1.
std::uint32_t UI_ScreenUserManagement_ShowIdError(ScreenWidget* screen);

// The ID check of record chosen against table for id (terminated, up to 8 characters): kInUse
// when another record 0-3 has that name or the name is the service account's stamp name
// ("Tech Srv"), with holder the first such record (UI_USER_SERVICE for the stamp name);
// kAdminDashes for "---" on record 0; else kNone.
UserIdError UI_ScreenUserManagement_CheckId(const UserTable& table, std::uint8_t chosen,
                                            const char* id, std::uint8_t* holder);

// ---- Password change ----------------------------------------------------------------------------

ScreenWidget* UI_ScreenPasswordChange_Build(ScreenWidget* opener, std::uint32_t argument);
// Dialog window, opener-refresh 0, the three buffers emptied. Result 1.
std::uint32_t UI_ScreenPasswordChange_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenPasswordChange_OnField(MenuItemWidget* item);
std::uint32_t UI_ScreenPasswordChange_FieldHandler(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenPasswordChange_RefreshField(MenuItemWidget* item);
// Ok: wrong old password (3780), empty new one (3782), new equal to confirm (the edit copy's
// password := new, EVT_BACK {1, 3}), else mismatch (3781). Errors show the note popup.
std::uint32_t UI_ScreenPasswordChange_OnOk(MenuItemWidget* item);
// Cancel: buffers zeroed, one level back.
std::uint32_t UI_ScreenPasswordChange_OnCancel(MenuItemWidget* item);
// Zeroes the three password buffers and the keyboard's entry buffers of the page.
void UI_ScreenPasswordChange_Wipe();
