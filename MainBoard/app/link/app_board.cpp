/*
 * Keeps each board's identity record and decides whether the boards found match what the
 * instrument accepted and expected. Start-up clears the records, loads the accepted texts from the
 * parameters and sets which boards are expected, with their versions. Each StoreIdentity fills one
 * record. Once every expected board has answered and no version check is pending, CheckVersions
 * compares all records, sets the check state and puts an event into the GUI event queue. A
 * difference in text A alone lets AcceptIdentities write the new texts to the parameters; any
 * other difference leaves the check failed. After confirmation, changes in connection raise or
 * clear the board-lost alarm.
 */
#include "app_board.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "app_alarm.h"
#include "app_confdata.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_topology.h"

namespace {

// A board reporting this mode character is raised to the mode level in CompareBoard.
constexpr char kModeRefused = '1';
// Bytes 0-1 of text B vary between boards of one kind; only bytes 2-10 must match.
constexpr std::size_t kTextBComparedFrom = 2;
// Only the first three numeric parts of a version are compared, and a text with fewer parts is
// invalid.
constexpr std::uint32_t kVersionParts = 3;
constexpr std::uint32_t kVersionPartLimit = 999'999'999;
constexpr std::uint16_t kJobBoardConnected = 1;  // SENSOR_JOB_BOARD_CMD_405

// Where the accepted identity texts of a board are stored (board 2 has no parameters).
struct IdentityParamRow {
    std::uint8_t board;
    std::uint16_t text_a;
    std::uint16_t text_b;
};
// Boards without a row are neither loaded by LoadAcceptedIdentities nor written by
// AcceptIdentities.
constexpr IdentityParamRow kIdentityParams[] = {
    {.board = 0, .text_a = PARAM_BOARD_IDENTITY, .text_b = 12},
    {.board = 1, .text_a = 13, .text_b = 14},
};

BoardRecord g_records[APP_BOARD_COUNT];
// A board whose state is pending here holds back IdentificationComplete.
std::uint8_t g_version_check[APP_BOARD_COUNT];
// Holds 0 or 1 as SetConnected normalizes it; the rising edge is detected against this value.
std::uint32_t g_connected[APP_BOARD_COUNT];
std::uint8_t g_memory_state[APP_BOARD_COUNT];
// This is not reset by ClearRecords.
std::uint8_t g_check_state = BOARD_CHECK_IDENTIFYING;

std::uint8_t CompareBoard(BoardRecord& record);
std::uint8_t DecodeText(std::uint16_t param, std::span<char> field);
std::uint8_t EncodeText(std::uint16_t param, std::span<const char> field);
std::uint8_t CopyText(std::string_view text, std::span<char> field);
std::string_view Bounded(std::string_view text);
std::string_view NextDigitRun(std::string_view& rest);
std::uint32_t PartValue(std::string_view digits);

}  // namespace

void APP_BOARD_ClearRecords() {
    std::fill(std::begin(g_records), std::end(g_records), BoardRecord{});
    // Version checks start as done, so only a board later set to pending holds back
    // identification.
    std::fill(std::begin(g_version_check), std::end(g_version_check), BOARD_VERSION_DONE);
    std::fill(std::begin(g_connected), std::end(g_connected), 0);
    std::fill(std::begin(g_memory_state), std::end(g_memory_state), 0);
}

std::uint8_t APP_BOARD_LoadAcceptedIdentities() {
    // Because &= does not short-circuit, every row is decoded even after one fails.
    std::uint8_t result = 1;
    for (const IdentityParamRow& row : kIdentityParams) {
        BoardRecord& record = g_records[row.board];
        result &= DecodeText(row.text_a, record.accepted_text_a);
        result &= DecodeText(row.text_b, record.accepted_text_b);
    }
    return result;
}

void APP_BOARD_ClearExpected() {
    for (BoardRecord& record : g_records) {
        record.expected = 0;
        std::fill(std::begin(record.expected_version), std::end(record.expected_version), '\0');
    }
}

std::uint8_t APP_BOARD_SetExpected(std::uint8_t board, std::string_view version) {
    // A version of VERSION_SIZE or more is refused, so at least one zero byte follows the copied
    // text. That zero ends the version for Bounded.
    if (board >= APP_BOARD_COUNT || version.size() >= APP_BOARD_VERSION_SIZE) {
        return 0;
    }
    g_records[board].expected = 1;
    return CopyText(version, g_records[board].expected_version);
}

std::uint8_t APP_BOARD_GetCheckState() {
    return g_check_state;
}

std::uint8_t APP_BOARD_SetCheckState(std::uint8_t state) {
    // Only the four known states are taken. Any other value returns 0 and leaves the state
    // unchanged.
    switch (state) {
        case BOARD_CHECK_FAILED:
        case BOARD_CHECK_IDENTIFYING:
        case BOARD_CHECK_CONFIRMED:
        case BOARD_CHECK_ACCEPT_TEXT_A:
            g_check_state = state;
            return 1;
        default:
            return 0;
    }
}

const BoardRecord* APP_BOARD_GetRecord(std::uint8_t board) {
    return board < APP_BOARD_COUNT ? &g_records[board] : nullptr;
}

std::uint8_t APP_BOARD_StoreIdentity(std::uint8_t board, const BoardIdentity& identity) {
    if (board >= APP_BOARD_COUNT) {
        // Out of range, the function returns APP_BOARD_COUNT, a value no valid board has.
        return APP_BOARD_COUNT;
    }
    BoardRecord& record = g_records[board];
    record.state = identity.state;
    std::memcpy(record.text_a, identity.text_a, sizeof record.text_a);
    std::memcpy(record.text_b, identity.text_b, sizeof record.text_b);
    record.memory_state = identity.memory_state;
    record.mode_character = identity.mode_character;
    std::memcpy(record.compat_version, identity.compat_version, sizeof record.compat_version);
    // Every store checks completion again. CheckVersions acts only while identifying, so stores
    // after the decision change the records but not the check state.
    if (APP_BOARD_IdentificationComplete()) {
        APP_BOARD_CheckVersions();
    }
    return board;
}

std::uint8_t APP_BOARD_StoreCompatVersion(std::uint8_t board, std::string_view version) {
    if (board >= APP_BOARD_COUNT || version.size() >= APP_BOARD_VERSION_SIZE) {
        return 0;
    }
    return CopyText(version, g_records[board].compat_version);
}

std::uint8_t APP_BOARD_SetVersionCheckState(std::uint8_t board, std::uint8_t state) {
    // States above BOARD_VERSION_REFUSED are refused.
    if (board >= APP_BOARD_COUNT || state > BOARD_VERSION_REFUSED) {
        return 0;
    }
    g_version_check[board] = state;
    return 1;
}

std::uint8_t APP_BOARD_GetVersionCheckState(std::uint8_t board) {
    // An out-of-range board reads as done, so it never looks pending.
    return board < APP_BOARD_COUNT ? g_version_check[board] : std::uint8_t{BOARD_VERSION_DONE};
}

bool APP_BOARD_IdentificationComplete() {
    for (std::uint8_t board = 0; board < APP_BOARD_COUNT; ++board) {
        const BoardRecord& record = g_records[board];
        // Only expected boards must have answered with a non-zero state; an unexpected board is
        // never waited for.
        if (record.expected == 1 && record.state == 0) {
            return false;
        }
        if (g_version_check[board] == BOARD_VERSION_PENDING) {
            return false;
        }
    }
    return true;
}

std::uint8_t APP_BOARD_CompareIdentities() {
    // The highest numeric level among all records decides. Every record's flags are refreshed, not
    // only those before the first difference.
    std::uint8_t highest = BOARD_LEVEL_MATCH;
    for (BoardRecord& record : g_records) {
        highest = std::max(highest, CompareBoard(record));
    }
    return highest;
}

void APP_BOARD_CheckVersions() {
    if (g_check_state != BOARD_CHECK_IDENTIFYING) {
        return;
    }
    const std::uint8_t level = APP_BOARD_CompareIdentities();
    AppEvent event{.code = BOARD_CHECK_OK};
    // Only a highest level of TEXT_A offers acceptance; any other non-matching level fails the
    // check.
    if (level == BOARD_LEVEL_MATCH) {
        g_check_state = BOARD_CHECK_CONFIRMED;
    } else {
        event.code = BOARD_CHECK_MISMATCH;
        g_check_state =
            level == BOARD_LEVEL_TEXT_A ? BOARD_CHECK_ACCEPT_TEXT_A : BOARD_CHECK_FAILED;
    }
    APP_QUEUE_TryPut(&GuiEventQueue, event);
}

std::uint8_t APP_BOARD_AcceptIdentities() {
    if (g_check_state != BOARD_CHECK_ACCEPT_TEXT_A) {
        return 0;
    }
    bool written = false;
    for (const IdentityParamRow& row : kIdentityParams) {
        BoardRecord& record = g_records[row.board];
        // Only records whose last CompareBoard flagged text A are written; text B is never
        // accepted here.
        if (record.text_a_differs != 1) {
            continue;
        }
        std::memcpy(record.accepted_text_a, record.text_a, sizeof record.accepted_text_a);
        EncodeText(row.text_a, record.accepted_text_a);
        written = true;
    }
    if (written) {
        // Both texts live on one page; it goes to both banks at once, not with the next commit.
        APP_CONFDATA_StorePageDirect(APP_CONFDATA_GetDescriptor(PARAM_BOARD_IDENTITY)->page);
    }
    // The state becomes confirmed, and the return is 1, even when no record was written.
    g_check_state = BOARD_CHECK_CONFIRMED;
    return 1;
}

std::uint8_t APP_BOARD_SetConnected(std::uint8_t board, std::uint8_t connected) {
    if (board >= APP_BOARD_COUNT) {
        return 0;
    }
    // Any non-zero input counts as connected.
    const std::uint32_t now = connected != 0 ? 1 : 0;
    // Only a change from 0 to 1 queues the connected job, so repeated reports of a connected board
    // queue it once.
    if (g_connected[board] == 0 && now == 1) {
        APP_LINK_QueueRequest(APP_LINK_MakeRequest(kJobBoardConnected, LINK_KIND_BOARD,
                                                   APP_CHANNEL_GetBoardEndpointKey(board)));
    }
    g_connected[board] = now;
    // Alarms follow the connection only after confirmation. Checking whether the alarm is active
    // stops a second post of the same alarm. For example, board 1 uses record ALARM_RECORD_BOARD +
    // 2.
    if (g_check_state == BOARD_CHECK_CONFIRMED) {
        const auto record = static_cast<std::uint16_t>(ALARM_RECORD_BOARD + 2 * board);
        const bool standing = APP_ALARM_IsActive(record) == 1;
        if (now == 1 && standing) {
            AlarmPostHook(ALARM_BOARD_LOST_CLEAR, board);
        } else if (now == 0 && !standing) {
            AlarmPostHook(ALARM_BOARD_LOST, board);
        }
    }
    return 1;
}

std::uint32_t APP_BOARD_GetConnected(std::uint8_t board) {
    return board < APP_BOARD_COUNT ? g_connected[board] : 0;
}

std::uint8_t APP_BOARD_SetReportedMemoryState(std::uint8_t board, std::uint8_t state) {
    if (board >= APP_BOARD_COUNT) {
        return 0;
    }
    g_memory_state[board] = state;
    return 1;
}

std::uint8_t APP_BOARD_GetReportedMemoryState(std::uint8_t board) {
    return board < APP_BOARD_COUNT ? g_memory_state[board] : 0;
}

bool APP_BOARD_IsVersionText(std::string_view text, std::uint32_t* part_count) {
    text = Bounded(text);
    // For example, "1.02.3" is accepted with 3 parts, while ".1.2", "1..2", "1.2." and "*.**.**"
    // are not.
    if (text.empty() || text.front() == '.' || text.back() == '.') {
        return false;
    }
    std::uint32_t dots = 0;
    char previous = '\0';
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && (c != '.' || previous == '.')) {
            return false;
        }
        dots += c == '.' ? 1 : 0;
        previous = c;
    }
    if (part_count != nullptr) {
        *part_count = dots + 1;
    }
    return true;
}

std::int32_t APP_VERSION_Compare(std::string_view a, std::string_view b) {
    std::uint32_t parts_a = 0;
    std::uint32_t parts_b = 0;
    if (!APP_BOARD_IsVersionText(a, &parts_a) || !APP_BOARD_IsVersionText(b, &parts_b) ||
        parts_a < kVersionParts || parts_b < kVersionParts) {
        return APP_VERSION_INVALID;
    }
    std::string_view rest_a = Bounded(a);
    std::string_view rest_b = Bounded(b);
    for (std::uint32_t part = 0; part < kVersionParts; ++part) {
        const std::string_view run_a = NextDigitRun(rest_a);
        const std::string_view run_b = NextDigitRun(rest_b);
        if (run_a.empty() || run_b.empty()) {
            return APP_VERSION_INVALID;
        }
        const auto value_a = static_cast<std::int32_t>(PartValue(run_a));
        const auto value_b = static_cast<std::int32_t>(PartValue(run_b));
        if (value_a != value_b) {
            // Returns the difference of the first unequal parts: "1.10.0" against "1.9.5" gives 1.
            // Leading zeros do not count, so "1.02.3" equals "1.2.3".
            return value_a - value_b;
        }
    }
    return 0;
}

namespace {

// Compares one record with what was accepted and what its type requires; sets its level and
// flags and returns the level.
std::uint8_t CompareBoard(BoardRecord& record) {
    // The level and all flags are reset first, so each comparison reports only what it finds now.
    record.level = BOARD_LEVEL_MATCH;
    record.text_a_differs = 0;
    record.text_b_differs = 0;
    record.memory_fault = 0;
    record.unexpected_board = 0;
    record.mode_flag = 0;
    record.version_differs = 0;
    auto raise = [&record](std::uint8_t& flag, std::uint8_t level) {
        flag = 1;
        record.level = std::max(record.level, level);
    };
    // A board that is not expected counts only when it answered with state 1; its texts and
    // version are not checked.
    if (record.expected != 1) {
        if (record.state == 1) {
            raise(record.unexpected_board, BOARD_LEVEL_IDENTITY);
        }
        return record.level;
    }
    if (std::memcmp(record.text_b + kTextBComparedFrom, record.accepted_text_b + kTextBComparedFrom,
                    APP_BOARD_TEXT_B_SIZE - kTextBComparedFrom) != 0) {
        raise(record.text_b_differs, BOARD_LEVEL_IDENTITY);
    }
    // A memory state of 0 is the fault.
    if (record.memory_state == 0) {
        raise(record.memory_fault, BOARD_LEVEL_MEMORY);
    }
    if (record.mode_character == kModeRefused) {
        raise(record.mode_flag, BOARD_LEVEL_MODE);
    }
    if (std::memcmp(record.text_a, record.accepted_text_a, APP_BOARD_TEXT_A_SIZE) != 0) {
        raise(record.text_a_differs, BOARD_LEVEL_TEXT_A);
    }
    // The pattern "*.**.**" of the board functions' row is no version text, so it never matches.
    const std::string_view expected(record.expected_version, APP_BOARD_VERSION_SIZE);
    const std::string_view reported(record.compat_version, APP_BOARD_VERSION_SIZE);
    if (APP_VERSION_Compare(expected, reported) != 0) {
        raise(record.version_differs, BOARD_LEVEL_VERSION);
    }
    return record.level;
}

// Stored layout of an identity text: the parameter's bytes as they stand, one field each.
std::uint8_t DecodeText(std::uint16_t param, std::span<char> field) {
    // Reads the parameter's single element into the whole field. LoadAcceptedIdentities combines
    // the return value.
    return APP_CONFDATA_GetParam(param, APP_CONFDATA_ELEMENT_SINGLE, field.data(), field.size());
}

std::uint8_t EncodeText(std::uint16_t param, std::span<const char> field) {
    // A zeroed local buffer of TEXT_A size takes the field. A shorter field is written with its
    // own size, and a longer one is cut to APP_BOARD_TEXT_A_SIZE bytes.
    char bytes[APP_BOARD_TEXT_A_SIZE] = {};
    const std::size_t size = std::min(field.size(), sizeof bytes);
    std::memcpy(bytes, field.data(), size);
    return APP_CONFDATA_SetParam(param, APP_CONFDATA_ELEMENT_SINGLE, bytes, size);
}

// Copies text (shorter than field) into field and zeroes the rest.
std::uint8_t CopyText(std::string_view text, std::span<char> field) {
    // Callers check that text is shorter than field. Zero-filling first leaves zeros after the
    // text.
    std::fill(field.begin(), field.end(), '\0');
    std::copy(text.begin(), text.end(), field.begin());
    return 1;
}

// text up to its first zero byte.
std::string_view Bounded(std::string_view text) {
    // With no zero byte, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

// The next run of digits of rest, skipping what comes before it; rest continues behind the run.
std::string_view NextDigitRun(std::string_view& rest) {
    // For example, rest "1.22.3" gives the run "1" and leaves ".22.3"; the next call skips the '.'
    // and gives "22".
    const std::size_t first = rest.find_first_of("0123456789");
    if (first == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(first);
    // find_first_not_of returns npos when the digits run to the end, and min clamps that to the
    // size.
    const std::size_t end = std::min(rest.find_first_not_of("0123456789"), rest.size());
    const std::string_view run = rest.substr(0, end);
    rest.remove_prefix(end);
    return run;
}

std::uint32_t PartValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > kVersionPartLimit) {
            return kVersionPartLimit;
        }
    }
    return value;
}

}  // namespace
