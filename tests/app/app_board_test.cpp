// Board records and the identity check: version texts, the findings and their levels, when the
// check runs, the UI events and BOARD_CHECK_STATE it leaves, the user's acceptance of new texts A
// into the store, and refused board indexes.
#include "app_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app_queue.h"
#include "app_topology.h"
#include "confdata_test_support.h"

namespace {

using namespace std::string_view_literals;

// Text A for board 0. The SetUp fixture stores it as the accepted text, so an identity carrying it
// is a match.
constexpr char kTextA[APP_BOARD_TEXT_A_SIZE] = "0000000000000001";
constexpr char kTextB[APP_BOARD_TEXT_B_SIZE] = "4711000815";
constexpr std::uint32_t kTextAOffset = 130;  // parameter 11 in page 0

// The result is the difference of the first unequal part among the first three. For "1.2.3"
// against "1.2.10" it is 3 - 10 = -7. Parts compare as numbers, so "01" equals "1". A fourth part
// is ignored, and fewer than three parts makes the result APP_VERSION_INVALID.
TEST(AppBoard, VersionCompare) {
    struct Case {
        std::string_view a;
        std::string_view b;
        std::int32_t result;
    };
    // Worked by hand: the first differing part of the first three, a - b.
    const Case kCases[] = {
        {"1.10.0", "1.9.5", 1},
        {"0.0.01", "0.0.01", 0},
        {"0.1.01", "0.1.1", 0},
        {"1.2.3", "1.2.10", -7},
        {"0.0.9", "2.0.0", -2},
        {"1.2.3.9", "1.2.3", 0},
        {"1.2", "1.2.0", APP_VERSION_INVALID},
        {"1.2.0", "1.2", APP_VERSION_INVALID},
        {"1..2.3", "1.2.3", APP_VERSION_INVALID},
        {".1.2.3", "1.2.3", APP_VERSION_INVALID},
        {"1.2.3.", "1.2.3", APP_VERSION_INVALID},
        {"*.**.**", "*.**.**", APP_VERSION_INVALID},
        {"1.2.3a", "1.2.3", APP_VERSION_INVALID},
        {"", "1.2.3", APP_VERSION_INVALID},
        // A field ends at its first zero byte.
        {"1.2.3\0garbage"sv, "1.2.3", 0},
        {"1.2\0.3"sv, "1.2.3", APP_VERSION_INVALID},
        // Parts too long for a number count as the largest one.
        {"99999999999.0.0", "0.0.0", 999'999'999},
    };
    // SCOPED_TRACE labels a failing EXPECT with the pair being compared, so the loop still shows
    // which case failed.
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
        EXPECT_EQ(APP_VERSION_Compare(c.a, c.b), c.result);
    }
}

// Checks which texts are dotted decimal versions and how many parts each has. Leading zeros are
// allowed, while empty parts, letters and spaces are refused.
TEST(AppBoard, VersionTextsAndTheirParts) {
    struct Case {
        std::string_view text;
        bool valid;
        std::uint32_t parts;
    };
    const Case kCases[] = {
        {"7", true, 1},    {"1.2", true, 2},   {"10.20.30.40", true, 4}, {"", false, 0},
        {".", false, 0},   {"1.", false, 0},   {".1", false, 0},         {"1..2", false, 0},
        {"1.a", false, 0}, {"1 .2", false, 0}, {"0.0.01", true, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        // The value 99 is a sentinel. Keeping it for invalid texts shows that the part count is
        // written only on success.
        std::uint32_t parts = 99;
        EXPECT_EQ(APP_BOARD_IsVersionText(c.text, &parts), c.valid);
        EXPECT_EQ(parts, c.valid ? c.parts : 99);
    }
    // A null part pointer is accepted when only validity is wanted.
    EXPECT_TRUE(APP_BOARD_IsVersionText("1.2.3", nullptr));
}

// The sensor board (board type 1) with accepted texts in the store, identifying.
class AppBoardCheck : public confdata_test::StoreOnFile {
  protected:
    // The texts must be stored before APP_BOARD_LoadAcceptedIdentities, because loading copies
    // parameters 11 and 12 into board 0's accepted texts. APP_BOARD_ClearRecords runs first so
    // that no earlier test leaves records behind.
    void SetUp() override {
        StoreOnFile::SetUp();
        StoreText(PARAM_BOARD_IDENTITY, kTextA);
        StoreText(12, kTextB);
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_BOARD_LoadAcceptedIdentities(), 1);
        SetUpType(BOARD_TYPE_SENSOR);
    }
    // The check state is set to identifying because APP_BOARD_StoreIdentity runs the check only in
    // that state. The GUI queue is emptied so each test sees only the events it causes.
    void SetUpType(std::uint8_t type) {
        ASSERT_EQ(APP_CHANNEL_SetBoardType(type, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        ASSERT_EQ(APP_BOARD_SetCheckState(BOARD_CHECK_IDENTIFYING), 1);
        APP_QUEUE_Reset(&GuiEventQueue);
    }
    // The text, zero-padded to the parameter's field.
    static void StoreText(std::uint16_t param, std::string_view text) {
        // The buffer has the descriptor's element size and is zero-filled, so a short text is
        // padded. ASSERT_LE refuses a text longer than the field.
        std::vector<char> bytes(APP_CONFDATA_GetDescriptor(param)->element_size, '\0');
        ASSERT_LE(text.size(), bytes.size());
        std::copy(text.begin(), text.end(), bytes.begin());
        ASSERT_EQ(APP_CONFDATA_SetParam(param, 255, bytes.data(), bytes.size()), 1);
    }
    // What a board of the topology reports when nothing changed.
    static BoardIdentity Matching() {
        BoardIdentity identity{.state = 1, .memory_state = 1, .mode_character = '0'};
        std::memcpy(identity.text_a, kTextA, sizeof kTextA);
        std::memcpy(identity.text_b, kTextB, sizeof kTextB);
        std::memcpy(identity.compat_version, "0.0.01", 7);
        return identity;
    }
    // Taking events drains the queue, so a second call returns empty unless new events were
    // posted.
    static std::vector<std::uint32_t> UiEvents() {
        std::vector<std::uint32_t> codes;
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            codes.push_back(event.code);
        }
        return codes;
    }
};

TEST_F(AppBoardCheck, MatchingIdentityConfirmsTheBoard) {
    EXPECT_EQ(APP_BOARD_StoreIdentity(0, Matching()), 0);
    EXPECT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_CONFIRMED);
    EXPECT_EQ(UiEvents(), std::vector<std::uint32_t>{BOARD_CHECK_OK});
    const BoardRecord* record = APP_BOARD_GetRecord(0);
    EXPECT_EQ(record->state, 1);
    EXPECT_EQ(record->level, BOARD_LEVEL_MATCH);
    EXPECT_EQ(std::string(record->text_a), kTextA);
}

// Only a text A difference leads to BOARD_CHECK_ACCEPT_TEXT_A. Every other finding fails the
// check. When there are several findings, the reported level is the one the table gives: text A
// together with memory reports the memory level with two flags raised.
TEST_F(AppBoardCheck, EachFindingGivesItsLevelAndState) {
    struct Case {
        const char* what;
        std::function<void(BoardIdentity&)> change;
        std::uint8_t level;
        // A pointer to member, so one table can name whichever record flag is expected to be
        // raised.
        std::uint8_t BoardRecord::*flag;  // one flag raised (none: no finding)
        int flags;                        // flags raised in all
        std::uint8_t state;
        std::uint32_t event;
    };
    const Case kCases[] = {
        {"text A", [](BoardIdentity& i) { i.text_a[15] = '2'; }, BOARD_LEVEL_TEXT_A,
         &BoardRecord::text_a_differs, 1, BOARD_CHECK_ACCEPT_TEXT_A, BOARD_CHECK_MISMATCH},
        {"text A after its end", [](BoardIdentity& i) { i.text_a[16] = 'x'; }, BOARD_LEVEL_TEXT_A,
         &BoardRecord::text_a_differs, 1, BOARD_CHECK_ACCEPT_TEXT_A, BOARD_CHECK_MISMATCH},
        {"text B byte 2", [](BoardIdentity& i) { i.text_b[2] = 'x'; }, BOARD_LEVEL_IDENTITY,
         &BoardRecord::text_b_differs, 1, BOARD_CHECK_FAILED, BOARD_CHECK_MISMATCH},
        {"text B byte 10", [](BoardIdentity& i) { i.text_b[10] = 'x'; }, BOARD_LEVEL_IDENTITY,
         &BoardRecord::text_b_differs, 1, BOARD_CHECK_FAILED, BOARD_CHECK_MISMATCH},
        {"text B bytes 0-1 are not compared",
         [](BoardIdentity& i) { i.text_b[0] = i.text_b[1] = 'x'; }, BOARD_LEVEL_MATCH, nullptr, 0,
         BOARD_CHECK_CONFIRMED, BOARD_CHECK_OK},
        {"memory", [](BoardIdentity& i) { i.memory_state = 0; }, BOARD_LEVEL_MEMORY,
         &BoardRecord::memory_fault, 1, BOARD_CHECK_FAILED, BOARD_CHECK_MISMATCH},
        {"mode", [](BoardIdentity& i) { i.mode_character = '1'; }, BOARD_LEVEL_MODE,
         &BoardRecord::mode_flag, 1, BOARD_CHECK_FAILED, BOARD_CHECK_MISMATCH},
        {"version", [](BoardIdentity& i) { std::memcpy(i.compat_version, "0.0.02", 7); },
         BOARD_LEVEL_VERSION, &BoardRecord::version_differs, 1, BOARD_CHECK_FAILED,
         BOARD_CHECK_MISMATCH},
        {"no version", [](BoardIdentity& i) { std::memset(i.compat_version, 0, 12); },
         BOARD_LEVEL_VERSION, &BoardRecord::version_differs, 1, BOARD_CHECK_FAILED,
         BOARD_CHECK_MISMATCH},
        {"fourth version part",
         [](BoardIdentity& i) { std::memcpy(i.compat_version, "0.0.1.7", 8); }, BOARD_LEVEL_MATCH,
         nullptr, 0, BOARD_CHECK_CONFIRMED, BOARD_CHECK_OK},
        {"text A and memory",
         [](BoardIdentity& i) {
             // Both a text A finding and a memory finding at once. Memory decides the level and
             // the state, while text_a_differs stays raised too.
             i.text_a[0] = '9';
             i.memory_state = 0;
         },
         BOARD_LEVEL_MEMORY, &BoardRecord::memory_fault, 2, BOARD_CHECK_FAILED,
         BOARD_CHECK_MISMATCH},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(APP_BOARD_SetCheckState(BOARD_CHECK_IDENTIFYING), 1);
        BoardIdentity identity = Matching();
        c.change(identity);
        APP_BOARD_StoreIdentity(0, identity);
        EXPECT_EQ(APP_BOARD_GetCheckState(), c.state);
        EXPECT_EQ(UiEvents(), std::vector<std::uint32_t>{c.event});
        const BoardRecord* record = APP_BOARD_GetRecord(0);
        EXPECT_EQ(record->level, c.level);
        if (c.flag != nullptr) {
            EXPECT_EQ(record->*c.flag, 1);
        }
        // Summing all six flags shows that no finding beyond the expected ones was raised.
        const int flags = record->text_a_differs + record->text_b_differs + record->memory_fault +
                          record->unexpected_board + record->mode_flag + record->version_differs;
        EXPECT_EQ(flags, c.flags);
    }
}

// Board 1 is not part of the sensor board's topology. Its answer waits until board 0 is heard,
// then fails the whole check even though board 0 matches.
TEST_F(AppBoardCheck, BoardOutsideTheTopologyThatAnswersIsAMismatch) {
    APP_BOARD_StoreIdentity(1, Matching());
    EXPECT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_IDENTIFYING);  // board 0 not heard yet
    EXPECT_TRUE(UiEvents().empty());
    APP_BOARD_StoreIdentity(0, Matching());
    EXPECT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_FAILED);
    EXPECT_EQ(UiEvents(), std::vector<std::uint32_t>{BOARD_CHECK_MISMATCH});
    EXPECT_EQ(APP_BOARD_GetRecord(0)->level, BOARD_LEVEL_MATCH);
    EXPECT_EQ(APP_BOARD_GetRecord(1)->unexpected_board, 1);
    EXPECT_EQ(APP_BOARD_GetRecord(1)->level, BOARD_LEVEL_IDENTITY);
}

// Three boards of board functions: the check waits for all three and for a pending version
// check; their row's version pattern never matches, so the check always fails.
TEST_F(AppBoardCheck, CheckWaitsForEveryBoardAndPendingVersionChecks) {
    // With board type none there are three boards. The pending version check on board 2 keeps
    // identification incomplete after all three have answered.
    SetUpType(BOARD_TYPE_NONE);
    APP_BOARD_StoreIdentity(0, Matching());
    APP_BOARD_StoreIdentity(1, Matching());
    ASSERT_EQ(APP_BOARD_SetVersionCheckState(2, BOARD_VERSION_PENDING), 1);
    APP_BOARD_StoreIdentity(2, Matching());
    EXPECT_FALSE(APP_BOARD_IdentificationComplete());
    EXPECT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_IDENTIFYING);
    EXPECT_TRUE(UiEvents().empty());

    // What the identification decoder does once the version is accepted.
    ASSERT_EQ(APP_BOARD_SetVersionCheckState(2, BOARD_VERSION_DONE), 1);
    // The compat version is stored only after the version check is marked done, and
    // APP_BOARD_CheckVersions is then called explicitly once identification is complete.
    ASSERT_EQ(APP_BOARD_StoreCompatVersion(2, "1.0.0"), 1);
    EXPECT_STREQ(APP_BOARD_GetRecord(2)->compat_version, "1.0.0");
    ASSERT_TRUE(APP_BOARD_IdentificationComplete());
    APP_BOARD_CheckVersions();
    EXPECT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_FAILED);
    EXPECT_EQ(UiEvents(), std::vector<std::uint32_t>{BOARD_CHECK_MISMATCH});
    EXPECT_EQ(APP_BOARD_GetRecord(2)->version_differs, 1);
}

// Outside identifying, a mode finding changes neither the state nor the UI queue.
TEST_F(AppBoardCheck, CheckRunsOnlyWhileIdentifying) {
    for (std::uint8_t state :
         {BOARD_CHECK_FAILED, BOARD_CHECK_CONFIRMED, BOARD_CHECK_ACCEPT_TEXT_A}) {
        SCOPED_TRACE(testing::Message() << "state " << int{state});
        ASSERT_EQ(APP_BOARD_SetCheckState(state), 1);
        BoardIdentity identity = Matching();
        identity.mode_character = '1';
        APP_BOARD_StoreIdentity(0, identity);
        EXPECT_EQ(APP_BOARD_GetCheckState(), state);
        EXPECT_TRUE(UiEvents().empty());
    }
}

// Fills the GUI ring until APP_QUEUE_TryPut refuses. The ring took 19 fillers here, so draining
// exactly 19 with no BOARD_CHECK_OK shows the event was dropped while the state still moved to
// confirmed.
TEST_F(AppBoardCheck, FullUiRingDropsTheEventButTheStateMoves) {
    while (APP_QUEUE_TryPut(&GuiEventQueue, AppEvent{.code = 1}) == 1) {
    }
    APP_BOARD_StoreIdentity(0, Matching());
    EXPECT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_CONFIRMED);
    const std::vector<std::uint32_t> events = UiEvents();
    EXPECT_EQ(events.size(), 19u);
    EXPECT_EQ(std::count(events.begin(), events.end(), BOARD_CHECK_OK), 0);
}

// APP_BOARD_AcceptIdentities acts only in BOARD_CHECK_ACCEPT_TEXT_A. It writes the differing text
// A into the store and confirms the board.
TEST_F(AppBoardCheck, AcceptedTextAIsStoredInBothBanksAndMatchesFromThenOn) {
    EXPECT_EQ(APP_BOARD_AcceptIdentities(), 0);  // identifying: nothing to accept
    BoardIdentity identity = Matching();
    std::memcpy(identity.text_a, "1234567890123456", 17);
    APP_BOARD_StoreIdentity(0, identity);
    ASSERT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_ACCEPT_TEXT_A);

    EXPECT_EQ(APP_BOARD_AcceptIdentities(), 1);
    EXPECT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_CONFIRMED);
    char stored[APP_BOARD_TEXT_A_SIZE] = {};
    ASSERT_EQ(APP_CONFDATA_GetParam(PARAM_BOARD_IDENTITY, 255, stored, sizeof stored), 1);
    EXPECT_STREQ(stored, "1234567890123456");
    char other[APP_BOARD_TEXT_A_SIZE] = {};
    ASSERT_EQ(APP_CONFDATA_GetParam(13, 255, other, sizeof other), 1);
    // Parameter 13 belongs to board 1, which had no text A finding, so it stays empty.
    EXPECT_STREQ(other, "");  // board 1's text A did not differ
    // The page is not dirty after the acceptance, and the file holds the new text in bank A and
    // bank B with a valid page check on each.
    EXPECT_EQ(APP_CONFDATA_IsPageDirty_i(0), 0);
    const std::vector<std::uint8_t> file = File();
    for (std::uint8_t bank : {APP_CONFDATA_BANK_A, APP_CONFDATA_BANK_B}) {
        SCOPED_TRACE(static_cast<char>(bank));
        const std::uint32_t page = confdata_test::PageOffset(bank, 0);
        EXPECT_EQ(std::memcmp(file.data() + page + kTextAOffset, "1234567890123456", 17), 0);
        EXPECT_TRUE(confdata_test::PageCheckHolds(file, page));
    }
    EXPECT_EQ(APP_BOARD_CompareIdentities(), BOARD_LEVEL_MATCH);

    // A second acceptance is consumed without effect.
    EXPECT_EQ(APP_BOARD_AcceptIdentities(), 0);
}

// Parameters 11 and 12 hold board 0's texts A and B, and 13 and 14 hold board 1's. Board 2 gets
// nothing from these four, so its accepted text A stays empty.
TEST_F(AppBoardCheck, AcceptedTextsComeFromParameters11To14) {
    StoreText(13, "board-1 text A");
    StoreText(14, "b1 text B");
    ASSERT_EQ(APP_BOARD_LoadAcceptedIdentities(), 1);
    EXPECT_EQ(std::string(APP_BOARD_GetRecord(0)->accepted_text_a), kTextA);
    EXPECT_EQ(std::string(APP_BOARD_GetRecord(0)->accepted_text_b), kTextB);
    EXPECT_EQ(std::string(APP_BOARD_GetRecord(1)->accepted_text_a), "board-1 text A");
    EXPECT_EQ(std::string(APP_BOARD_GetRecord(1)->accepted_text_b), "b1 text B");
    EXPECT_EQ(APP_BOARD_GetRecord(2)->accepted_text_a[0], '\0');
}

// A nonzero value such as 7 is read back as 1. Board index 0 and APP_CHANNEL_GetBoardIndex(0)
// reach the same word.
TEST_F(AppBoardCheck, ConnectedWordFollowsTheLinkAndClears) {
    EXPECT_EQ(APP_BOARD_GetConnected(0), 0u);
    EXPECT_EQ(APP_BOARD_SetConnected(0, 7), 1);
    EXPECT_EQ(APP_BOARD_GetConnected(0), 1u);
    EXPECT_EQ(APP_BOARD_GetConnected(APP_CHANNEL_GetBoardIndex(0)), 1u);
    EXPECT_EQ(APP_BOARD_SetConnected(0, 0), 1);
    EXPECT_EQ(APP_BOARD_GetConnected(0), 0u);
    APP_BOARD_SetConnected(2, 1);
    APP_BOARD_StoreIdentity(2, Matching());
    APP_BOARD_SetVersionCheckState(2, BOARD_VERSION_REFUSED);
    // APP_BOARD_ClearRecords zeroes the connected word and the record state, and it returns a
    // refused version check to BOARD_VERSION_DONE.
    APP_BOARD_ClearRecords();
    EXPECT_EQ(APP_BOARD_GetConnected(2), 0u);
    EXPECT_EQ(APP_BOARD_GetRecord(2)->state, 0);
    EXPECT_EQ(APP_BOARD_GetVersionCheckState(2), BOARD_VERSION_DONE);
}

TEST_F(AppBoardCheck, InvalidBoardsAndValuesAreRefused) {
    EXPECT_EQ(APP_BOARD_StoreIdentity(3, Matching()), 3);
    EXPECT_EQ(APP_BOARD_StoreIdentity(255, Matching()), 3);
    EXPECT_EQ(APP_BOARD_GetRecord(3), nullptr);
    EXPECT_EQ(APP_BOARD_SetConnected(3, 1), 0);
    EXPECT_EQ(APP_BOARD_GetConnected(3), 0u);
    EXPECT_EQ(APP_BOARD_SetVersionCheckState(3, BOARD_VERSION_PENDING), 0);
    EXPECT_EQ(APP_BOARD_SetVersionCheckState(0, 3), 0);
    EXPECT_EQ(APP_BOARD_GetVersionCheckState(3), BOARD_VERSION_DONE);
    EXPECT_EQ(APP_BOARD_SetExpected(3, "1.0.0"), 0);
    EXPECT_EQ(APP_BOARD_SetExpected(0, "10.100.1000."), 0);  // 12 characters
    EXPECT_STREQ(APP_BOARD_GetRecord(0)->expected_version, "0.0.01");
    EXPECT_EQ(APP_BOARD_StoreCompatVersion(0, "10.100.1000."), 0);
    EXPECT_EQ(APP_BOARD_StoreCompatVersion(3, "1.0.0"), 0);
    EXPECT_EQ(APP_BOARD_SetCheckState(3), 0);
    EXPECT_EQ(APP_BOARD_SetCheckState(255), 0);
    EXPECT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_IDENTIFYING);
    EXPECT_TRUE(UiEvents().empty());
}

}  // namespace
