// The login's rules without its page: the rights word of each user, the current user's name as
// calibration records stamp it, and the password check the login's Ok key makes.
//
// Users: 0-3 the records of the user table (0 the administrator), UI_USER_ANONYMOUS (4) nobody,
// UI_USER_SERVICE (5) the service account, whose password is the service code (ui_login.h).
//
// Threads: application task (the user table and UiLogin have no lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui_screen_trend.h"

inline constexpr std::uint8_t UI_USER_SERVICE = 5;

// Rights words: one bit per menu row or group (bit 0 the INFO rows, 2 the CONFIG rows, 3-7 the
// calibrations, 9 Maintenance, 10 Service, 11 Technical Service, 12 User Management, 13 Reset,
// 15 Measurement, 16 Set Points, 21 Pharma Waters Verify, 22 USB).
inline constexpr std::uint32_t RIGHTS_ANONYMOUS = 0x71F7FF;  // all but Technical Service
inline constexpr std::uint32_t RIGHTS_SERVICE = 0x71EFFF;    // all but User Management
inline constexpr std::uint32_t RIGHTS_CONFIG = 0x4;
// What a user record 1-3 with RIGHTS_CONFIG gains: bits 14, 15, 16 and 22.
inline constexpr std::uint32_t RIGHTS_CONFIG_EXTRA = 0x41C000;

inline constexpr std::size_t UI_USER_NAME_CHARS = 8;

// The rights word of user: RIGHTS_ANONYMOUS for users 0 (whatever its record holds) and 4,
// RIGHTS_SERVICE for 5, the record's word for 1-3 (or'ed with RIGHTS_CONFIG_EXTRA when it holds
// RIGHTS_CONFIG), 0 for any other user.
std::uint32_t UI_ScreenLogin_RightsOf(std::uint8_t user);

// The current user's name (UiLogin.user), padded with blanks to exactly 8 characters and
// NUL-terminated (dst has room for 9): "---" for user 4, "Tech Srv" for user 5, else the record's
// name (up to 8 characters, to its first NUL); blanks for any other user.
void UI_ScreenLogin_GetUserName(char* dst);

enum class LoginCheck : std::uint8_t {
    kAccepted,  // the password is right; the throttle's count starts again
    kWrong,     // a wrong password (or a user that has none); counted by the throttle
    kLocked,    // too many wrong passwords lately; nothing was compared
};
// Checks typed (NUL-terminated, compared up to 9 characters) against user's password: the
// record's for users 0-3, the service code for user 5, exactly the whole text. Users 4 and above
// 5 have no password. Consults and feeds the login throttle; changes no login state.
LoginCheck UI_ScreenLogin_Check(std::uint8_t user, const char* typed);
