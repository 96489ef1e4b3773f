/*
 * Answers the login's questions from the user table: each user's rights word, the current user's
 * name as an 8-character field, and the password check. The check asks the login throttle before
 * comparing anything and reports the outcome to it afterwards. Records are read through
 * APP_SETTINGS_GetUserTable on every call, so edits to the table take effect at once.
 */
#include "ui_screen_login.h"

#include <cstring>

#include "app_settings_users.h"
#include "ui_login.h"

namespace {

constexpr char kAnonymousName[] = "---";
constexpr char kServiceName[] = "Tech Srv";

// The record's text up to its first NUL, at most 8 characters (stored texts are not always
// terminated).
std::size_t RecordTextLength(const char (&text)[APP_SETTINGS_USER_TEXT]) {
    std::size_t length = 0;
    while (length < UI_USER_NAME_CHARS && text[length] != '\0') {
        ++length;
    }
    return length;
}

}  // namespace

std::uint32_t UI_ScreenLogin_RightsOf(std::uint8_t user) {
    if (user == 0 || user == UI_USER_ANONYMOUS) {
        return RIGHTS_ANONYMOUS;
    }
    if (user == UI_USER_SERVICE) {
        return RIGHTS_SERVICE;
    }
    if (user >= APP_SETTINGS_USERS) {
        return 0;
    }
    // Example: a record word 0x5 holds RIGHTS_CONFIG, so 0x5 | 0x41C000 = 0x41C005 is returned; a
    // word without bit 2 comes back unchanged.
    const std::uint32_t rights = APP_SETTINGS_GetUserTable()->users[user].rights;
    return (rights & RIGHTS_CONFIG) != 0 ? rights | RIGHTS_CONFIG_EXTRA : rights;
}

void UI_ScreenLogin_GetUserName(char* dst) {
    // Blanks go in first, so a short name or an unknown user leaves the rest of the field padded;
    // the terminator sits at index 8.
    std::memset(dst, ' ', UI_USER_NAME_CHARS);
    dst[UI_USER_NAME_CHARS] = '\0';
    const std::uint8_t user = UiLogin.user;
    if (user == UI_USER_ANONYMOUS) {
        std::memcpy(dst, kAnonymousName, sizeof(kAnonymousName) - 1);
    } else if (user == UI_USER_SERVICE) {
        std::memcpy(dst, kServiceName, sizeof(kServiceName) - 1);
    } else if (user < APP_SETTINGS_USERS) {
        const auto& name = APP_SETTINGS_GetUserTable()->users[user].name;
        std::memcpy(dst, name, RecordTextLength(name));
    }
}

LoginCheck UI_ScreenLogin_Check(std::uint8_t user, const char* typed) {
    if (UI_LoginThrottle_Locked() != 0) {
        return LoginCheck::kLocked;
    }
    bool match = false;
    if (typed != nullptr && user < APP_SETTINGS_USERS) {
        const auto& password = APP_SETTINGS_GetUserTable()->users[user].password;
        const std::size_t length = RecordTextLength(password);
        // Length and bytes must both agree, so a typed text that only starts with the password
        // (the password plus extra characters) is wrong; strnlen keeps the scan within the record
        // size.
        match = strnlen(typed, APP_SETTINGS_USER_TEXT) == length &&
                std::memcmp(typed, password, length) == 0;
    } else if (user == UI_USER_SERVICE) {
        match = UI_Login_IsServiceCode(typed) != 0;
    }
    if (match) {
        UI_LoginThrottle_Succeeded();
        return LoginCheck::kAccepted;
    }
    // Every non-match is counted, including a null text and a user with no password.
    UI_LoginThrottle_Failed();
    return LoginCheck::kWrong;
}
