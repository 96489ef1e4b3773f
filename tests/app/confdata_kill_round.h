// One round of the kill test: the values that round n writes into parameters on pages 0 (the
// identity page, which the start-up's identity check reads before the banks are verified), 1, 7,
// 18, 63 and 65-69, the check that a loaded store holds exactly one round's values, and the
// children's commit loop with its report lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app_confdata.h"

namespace confdata_kill {

inline constexpr std::uint32_t kCounter = 319;     // 32-bit, page 18, elements 0-3
inline constexpr std::uint32_t kIdentityText = 7;  // 11 bytes of text on page 0

inline float FloatOf(std::uint32_t n, std::uint32_t k) {
    return static_cast<float>(n % 100000 * 3 + k);  // exact in a float
}

inline std::uint32_t HistoryWord(std::uint32_t n, std::uint32_t e) {
    return n ^ (e * 2654435761u);
}

inline void RoundText(std::uint32_t n, char (&text)[32]) {
    std::memset(text, 0, sizeof text);
    std::snprintf(text, sizeof text, "round %u", static_cast<unsigned>(n));
}

// Ten digits of n: printable, so the identity check keeps it.
inline void IdentityText(std::uint32_t n, char (&text)[11]) {
    std::memset(text, 0, sizeof text);
    std::snprintf(text, sizeof text, "%010u", static_cast<unsigned>(n));
}

// Writes round n into the RAM image. Returns false when the store refused a value.
inline bool SetRound(std::uint32_t n) {
    bool ok = true;
    for (std::uint32_t e = 0; e < 4; ++e) {
        std::uint32_t value = n + e;
        ok &= APP_CONFDATA_SetParam(kCounter, e, &value, sizeof value) == 1;
    }
    for (std::uint32_t id = 22; id <= 29; ++id) {
        float value = FloatOf(n, id);
        ok &= APP_CONFDATA_SetParam(id, 255, &value, sizeof value) == 1;
    }
    for (std::uint32_t e = 0; e < 35; ++e) {
        float value = FloatOf(n, e);
        ok &= APP_CONFDATA_SetParam(140, e, &value, sizeof value) == 1;
    }
    char text[32];
    RoundText(n, text);
    ok &= APP_CONFDATA_SetParam(379, 255, text, sizeof text) == 1;
    for (std::uint32_t e = 0; e < 100; ++e) {
        std::uint32_t value = HistoryWord(n, e);
        ok &= APP_CONFDATA_SetParam(405, e, &value, sizeof value) == 1;
    }
    char version[4] = {'V', '0', '0', '3'};
    ok &= APP_CONFDATA_SetParam(PARAM_STORE_VERSION, 255, version, sizeof version) == 1;
    char identity[11];
    IdentityText(n, identity);
    ok &= APP_CONFDATA_SetParam(kIdentityText, 255, identity, sizeof identity) == 1;
    return ok;
}

// The round the loaded store holds.
inline std::uint32_t LoadedRound() {
    std::uint32_t n = 0;
    APP_CONFDATA_GetParam(kCounter, 0, &n, sizeof n);
    return n;
}

// Empty when the RAM image holds round n everywhere, else what differs.
inline std::string CheckRound(std::uint32_t n) {
    for (std::uint32_t e = 0; e < 4; ++e) {
        std::uint32_t value = 0;
        APP_CONFDATA_GetParam(kCounter, e, &value, sizeof value);
        if (value != n + e) {
            return "counter element " + std::to_string(e);
        }
    }
    for (std::uint32_t id = 22; id <= 29; ++id) {
        float value = 0;
        APP_CONFDATA_GetParam(id, 255, &value, sizeof value);
        if (value != FloatOf(n, id)) {
            return "parameter " + std::to_string(id);
        }
    }
    for (std::uint32_t e = 0; e < 35; ++e) {
        float value = 0;
        APP_CONFDATA_GetParam(140, e, &value, sizeof value);
        if (value != FloatOf(n, e)) {
            return "parameter 140 element " + std::to_string(e);
        }
    }
    char text[32];
    char expected[32];
    RoundText(n, expected);
    APP_CONFDATA_GetParam(379, 255, text, sizeof text);
    if (std::memcmp(text, expected, sizeof text) != 0) {
        return "parameter 379";
    }
    for (std::uint32_t e = 0; e < 100; ++e) {
        std::uint32_t value = 0;
        APP_CONFDATA_GetParam(405, e, &value, sizeof value);
        if (value != HistoryWord(n, e)) {
            return "parameter 405 element " + std::to_string(e);
        }
    }
    char identity[11] = {};
    char expected_identity[11];
    IdentityText(n, expected_identity);
    APP_CONFDATA_GetParam(kIdentityText, 255, identity, sizeof identity);
    if (std::memcmp(identity, expected_identity, sizeof identity) != 0) {
        return "parameter 7 on page 0";
    }
    char version[4] = {};
    APP_CONFDATA_GetParam(PARAM_STORE_VERSION, 255, version, sizeof version);
    return std::memcmp(version, "V003", 4) == 0 ? "" : "store version";
}

// One report line of a child, flushed at once: the parent reads it while the child may be killed.
inline void Report(const char* what, std::uint32_t n) {
    std::printf("%s %u\n", what, static_cast<unsigned>(n));
    std::fflush(stdout);
}

// Reports "loaded N" for the round the store holds, then commits round after round, reporting
// "committed N" once round N's commit has returned successfully, until the child is killed.
// Returns 5 when the store refused a value, 6 when a commit failed.
inline int CommitRoundsUntilKilled() {
    std::uint32_t n = LoadedRound();
    Report("loaded", n);
    for (;;) {
        ++n;
        if (!SetRound(n)) {
            Report("refused", n);
            return 5;
        }
        APP_CONFDATA_SetSettingsDirty(1);
        if (APP_CONFDATA_CommitRetry() != 3) {
            Report("failed", n);
            return 6;
        }
        Report("committed", n);
    }
}

}  // namespace confdata_kill
