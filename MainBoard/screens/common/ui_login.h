// What the login screen and the service-code entry share: the service account's code and the
// throttle on wrong passwords.
//
// The service account has no user record; its password is the service code, a build setting
// (CORVANE_SERVICE_ACCOUNT_CODE, 1-8 printable characters). This file is the only reader of the
// setting; nothing writes the code or a typed password to a log, the console or a screen.
//
// The throttle: after UI_LOGIN_THROTTLE_FAILURES wrong passwords in a row (any user, the service
// account too, any entry that checks a password), a password is not compared until
// UI_LOGIN_THROTTLE_WAIT_MS have passed since the last failure (kernel tick, milliseconds); the
// entry shows UI_LOGIN_THROTTLE_TEXT instead. Attempts stay unlimited: each failure after the
// wait locks again for the wait. The count survives closing the entry; a correct password resets
// it.
//
// Threads: any; the throttle takes its own lock (the login runs in the application task, the
// service-code entry may not).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t UI_LOGIN_SERVICE_CODE_MAX = 8;  // characters
inline constexpr std::uint8_t UI_LOGIN_THROTTLE_FAILURES = 5;
inline constexpr std::uint32_t UI_LOGIN_THROTTLE_WAIT_MS = 30000;
inline constexpr char UI_LOGIN_THROTTLE_TEXT[] = "Too many attempts. Please wait.";

// The service code, NUL-terminated (1-8 characters). Lives for the program.
const char* UI_Login_ServiceCode();
// 1 when typed (NUL-terminated) is exactly the service code, else 0 (also for nullptr).
std::uint8_t UI_Login_IsServiceCode(const char* typed);

// Overwrites size bytes of a typed password with zeros, in a way the compiler keeps.
void UI_Login_Wipe(void* buffer, std::size_t size);

// 1 while a password must not be compared, else 0.
std::uint8_t UI_LoginThrottle_Locked();
// A wrong password was entered.
void UI_LoginThrottle_Failed();
// A correct password was entered: the count starts again.
void UI_LoginThrottle_Succeeded();

// The same with the time given (kernel tick in milliseconds; differences wrap as the tick does).
std::uint8_t UI_LoginThrottle_LockedAt(std::uint32_t now_ms);
void UI_LoginThrottle_FailedAt(std::uint32_t now_ms);
// Wrong passwords in a row so far (saturates at 255).
std::uint8_t UI_LoginThrottle_Failures();
