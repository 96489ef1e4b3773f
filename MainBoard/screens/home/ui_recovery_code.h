// The password recovery code: what the recovery page shows for the administrator's password, and
// what the service organisation turns back into the password.
//
// Over the 94 visible characters '!' (0x21) to '~' (0x7E), character i of the code is the
// password's character i moved on by offset i of the key (modulo 94). The code has as many
// characters as the password (at most 8); a character outside that range (a blank, a NUL, an
// 8-bit character) ends the code there. The key is a build setting (CORVANE_RECOVERY_KEY), so the
// code cannot be read back without it.
//
// Threads: any (no state).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t UI_RECOVERY_CODE_MAX = 8;  // characters
inline constexpr std::uint8_t UI_RECOVERY_FIRST = 0x21;
inline constexpr std::uint8_t UI_RECOVERY_SPAN = 94;

struct RecoveryKey {
    std::uint8_t offsets[UI_RECOVERY_CODE_MAX];  // 0-93 each
};

// The key the build gives.
const RecoveryKey& UI_ScreenPasswordRecovery_BuildKey();

// Writes the code of password (read up to its end, its first character outside the range, or 8
// characters, whichever comes first) into code, NUL-terminated (room for 9). Returns its length.
std::size_t UI_ScreenPasswordRecovery_Encode(const char* password, char* code,
                                             const RecoveryKey& key);
std::size_t UI_ScreenPasswordRecovery_Encode(const char* password, char* code);
// The inverse: the password of code, NUL-terminated (room for 9). Returns its length.
std::size_t UI_ScreenPasswordRecovery_Decode(const char* code, char* password,
                                             const RecoveryKey& key);
std::size_t UI_ScreenPasswordRecovery_Decode(const char* code, char* password);
