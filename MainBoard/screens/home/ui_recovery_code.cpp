/*
 * Turns a password into a recovery code and back by shifting each character, within a contiguous
 * range, by a per-position key offset. Encode adds the offset modulo the span and Decode adds the
 * span minus it, so decoding with the same key restores the password. Both stop at the first
 * out-of-range character or at UI_RECOVERY_CODE_MAX.
 */
#include "ui_recovery_code.h"

#include "ui_recovery_key.h"

namespace {

constexpr RecoveryKey kBuildKey{{CORVANE_RECOVERY_KEY_OFFSETS}};

// Moves every character of in by shift(i) places; stops at the first one outside the range.
template <typename Shift>
std::size_t Substitute(const char* in, char* out, Shift shift) {
    std::size_t length = 0;
    if (in != nullptr) {
        for (; length < UI_RECOVERY_CODE_MAX; ++length) {
            const auto c = static_cast<std::uint8_t>(in[length]);
            if (c < UI_RECOVERY_FIRST || c >= UI_RECOVERY_FIRST + UI_RECOVERY_SPAN) {
                break;
            }
            const unsigned index = (c - UI_RECOVERY_FIRST + shift(length)) % UI_RECOVERY_SPAN;
            out[length] = static_cast<char>(UI_RECOVERY_FIRST + index);
        }
    }
    // A null input gives an empty string. out needs room for UI_RECOVERY_CODE_MAX characters plus
    // the terminator.
    out[length] = '\0';
    return length;
}

}  // namespace

const RecoveryKey& UI_ScreenPasswordRecovery_BuildKey() {
    return kBuildKey;
}

std::size_t UI_ScreenPasswordRecovery_Encode(const char* password, char* code,
                                             const RecoveryKey& key) {
    return Substitute(password, code,
                      [&key](std::size_t i) { return key.offsets[i] % UI_RECOVERY_SPAN; });
}

std::size_t UI_ScreenPasswordRecovery_Encode(const char* password, char* code) {
    return UI_ScreenPasswordRecovery_Encode(password, code, kBuildKey);
}

std::size_t UI_ScreenPasswordRecovery_Decode(const char* code, char* password,
                                             const RecoveryKey& key) {
    return Substitute(code, password, [&key](std::size_t i) {
        // Example: an offset of 5 plus span - 5 adds up to one whole span, so the two shifts
        // cancel modulo the span.
        return UI_RECOVERY_SPAN - key.offsets[i] % UI_RECOVERY_SPAN;
    });
}

std::size_t UI_ScreenPasswordRecovery_Decode(const char* code, char* password) {
    return UI_ScreenPasswordRecovery_Decode(code, password, kBuildKey);
}
