// The relay sources of the menus: the user lists built from the stored assignments, the sharing
// rule, the conflict details rows, and the apply into assignments, store, condition bits and
// diagnostics, with the commit of an apply that the store partly refused (on a MAIN.bin of its
// own).
#include "ui_relay_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app_channel_setup.h"
#include "app_diag.h"
#include "app_eeprom.h"
#include "app_pid.h"
#include "confdata_test_support.h"
#include "gui_database.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "relay_test_support.h"
#include "settings_test_support.h"
#include "ui_main.h"

namespace {

std::vector<std::uint32_t> Users(std::uint8_t relay) {
    std::vector<std::uint32_t> codes;
    for (const RelayUserNode* n = UiRelayRecords[relay - 1].first; n != nullptr; n = n->next) {
        codes.push_back(RelaySourceCode(*n->user));
    }
    EXPECT_EQ(codes.size(), UiRelayRecords[relay - 1].user_count) << "relay " << unsigned{relay};
    return codes;
}

std::vector<std::uint32_t> Conflicts() {
    return {RelayConflicts.codes, RelayConflicts.codes + RelayConflicts.count};
}

class RelaySources : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = confdata_test::UniqueFolder(std::string("relay_sources_") + info->name());
        ASSERT_FALSE(folder_.empty());
        APP_EEPROM_SetFolder((folder_.string() + "/").c_str());
        ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kCreated);
        SettingsFixture::SetUp();
        ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
        ASSERT_EQ(APP_SETTINGS_LoadAll(), 1);
        // The whole first-start store on the file, so that a later start can verify it.
        for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
            APP_CONFDATA_MarkPageDirty(page);
        }
        ASSERT_EQ(APP_CONFDATA_Commit(), 1);
        ASSERT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
        relay_test::ResetRelayRecords();
        APP_DIAG_Initialize();
        UI_RelayUsers_LinkPool();
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            APP_RELAY_SetAssignment(slot, 0);
        }
    }
    void TearDown() override {
        SettingsFixture::TearDown();
        APP_EEPROM_CloseImage();
        confdata_test::RemoveFolder(folder_);
    }
    // Stores the assignments (slot, relay) as the settings loaders leave them, then loads.
    static void Load(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> assignments) {
        for (const auto& [slot, relay] : assignments) {
            APP_RELAY_SetAssignment(slot, relay);
        }
        UI_EditCopy_LoadRelays();
    }
    std::filesystem::path folder_;
};

// Stored assignments of every kind of source become the relays' lists in the fixed order; a
// source without a relay is in none; the general alarm marks its relay's working record only.
TEST_F(RelaySources, LoadBuildsTheListsInOrderAndMarksTheGeneralAlarmRelay) {
    APP_RELAY_GetConfig(2)->inverted = 0;
    Load({{RELAY_SLOT_CHANNEL_ALARM, 2},
          {RELAY_SLOT_GENERAL_ALARM, 2},
          {RELAY_SLOT_SETPOINT + 1, 3},
          {RELAY_SLOT_SETPOINT, 3},
          {RELAY_SLOT_AOUT + 2, 1},
          {RELAY_SLOT_CHANNEL_HOLD + 1, 4},
          {RELAY_SLOT_PID + 1, 4},
          {RELAY_SLOT_CLEAN, 0}});
    EXPECT_EQ(Users(1), (std::vector<std::uint32_t>{43}));
    EXPECT_EQ(Users(2), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(Users(3), (std::vector<std::uint32_t>{21, 22}));
    EXPECT_EQ(Users(4), (std::vector<std::uint32_t>{51, 62}));
    EXPECT_EQ(RelaySourceRelay(RelaySourceTable[RELAY_SLOT_CLEAN]), 0);
    EXPECT_EQ(RelayUsers.free_count, 30u - 7u);

    EXPECT_EQ(UiRelayRecords[1].general_alarm, 1);
    EXPECT_EQ(UiRelayRecords[1].settings.inverted, 1);
    EXPECT_EQ(APP_RELAY_GetConfig(2)->inverted, 0) << "only the working record is marked";
    EXPECT_EQ(UiRelayRecords[0].general_alarm, 0);
    EXPECT_EQ(UiRelayRecords[2].settings.delay_s, APP_RELAY_GetConfig(3)->delay_s);

    // A second load gives every node back first: the same lists from the same pool.
    UI_EditCopy_LoadRelays();
    EXPECT_EQ(Users(2), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(RelayUsers.free_count, 30u - 7u);
}

// The sharing rule: alarms with alarms, set points with set points, holds with holds; an
// exclusive user with nothing. Codes outside the four ranges count as alarms.
TEST_F(RelaySources, FindConflictsFollowsTheSharingClasses) {
    struct Case {
        std::vector<std::pair<std::uint8_t, std::uint8_t>> present;  // (slot, relay 1)
        std::uint32_t code;
        std::vector<std::uint32_t> blocking;
    };
    const std::vector<Case> cases = {
        {{{RELAY_SLOT_SETPOINT, 1}}, 22, {}},
        {{{RELAY_SLOT_GENERAL_ALARM, 1}}, 2, {}},
        {{{RELAY_SLOT_GENERAL_ALARM, 1}}, 0, {}},
        {{{RELAY_SLOT_CHANNEL_HOLD, 1}}, 62, {}},
        {{{RELAY_SLOT_GENERAL_ALARM, 1}}, 21, {1}},
        {{{RELAY_SLOT_AOUT, 1}}, 42, {41}},
        {{{RELAY_SLOT_CLEAN, 1}}, 50, {49}},
        {{{RELAY_SLOT_PID, 1}}, 1, {50}},
        {{{RELAY_SLOT_GENERAL_ALARM, 1}, {RELAY_SLOT_SETPOINT, 1}}, 22, {1}},
        {{{RELAY_SLOT_SETPOINT, 1}, {RELAY_SLOT_SETPOINT + 1, 1}}, 61, {21, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            APP_RELAY_SetAssignment(slot, 0);
        }
        for (const auto& [slot, relay] : c.present) {
            APP_RELAY_SetAssignment(slot, relay);
        }
        UI_EditCopy_LoadRelays();
        EXPECT_EQ(UI_ScreenRelayConflict_FindConflicts(1, c.code), c.blocking.empty() ? 0u : 1u);
        EXPECT_EQ(Conflicts(), c.blocking);
        EXPECT_EQ(RelayConflicts.scroll.limit, c.blocking.size());
        EXPECT_EQ(UI_ScreenRelayConflict_FindConflicts(2, c.code), 0u) << "another relay";
    }
    EXPECT_EQ(UI_ScreenRelayConflict_FindConflicts(0, 21), 0u);
}

// A screen moves a user between relays with remove and add; the popup's "Yes" takes the relay
// from every present user.
TEST_F(RelaySources, UsersMoveAndClearWithTheirNodes) {
    Load({{RELAY_SLOT_SETPOINT, 3}, {RELAY_SLOT_SETPOINT + 1, 3}, {RELAY_SLOT_GENERAL_ALARM, 1}});
    std::uint16_t& sp1 = RelaySourceTable[RELAY_SLOT_SETPOINT];
    RelayUserNode* node = UiRelayRecords[2].first;
    ASSERT_EQ(node->user, &sp1);

    EXPECT_EQ(UI_ScreenRelayConflict_RemoveUser(&sp1), 1u);
    EXPECT_EQ(RelaySourceRelay(sp1), 0);
    EXPECT_EQ(Users(3), (std::vector<std::uint32_t>{22}));
    EXPECT_EQ(RelayUsers.tail, node) << "a node goes back at the pool's tail";
    RelaySourceSetRelay(&sp1, 1);
    UI_ScreenRelayConflict_AddUser(&sp1);
    EXPECT_EQ(Users(1), (std::vector<std::uint32_t>{1, 21}));
    EXPECT_EQ(RelayUsers.free_count, 30u - 3u);

    // A user that is not in its relay's list only loses the relay.
    std::uint16_t& clean = RelaySourceTable[RELAY_SLOT_CLEAN];
    RelaySourceSetRelay(&clean, 1);
    UI_ScreenRelayConflict_RemoveUser(&clean);
    EXPECT_EQ(clean, RelaySourceEntry(49, 0));
    EXPECT_EQ(Users(1), (std::vector<std::uint32_t>{1, 21}));

    EXPECT_EQ(UI_Relay_ClearSources(1, 0), 2);
    EXPECT_TRUE(Users(1).empty());
    EXPECT_EQ(RelaySourceTable[RELAY_SLOT_GENERAL_ALARM], RelaySourceEntry(1, 0));
    EXPECT_EQ(RelaySourceRelay(sp1), 0);
    EXPECT_EQ(UI_Relay_ClearSources(3, 1), 1);
    EXPECT_EQ(RelaySourceRelay(RelaySourceTable[RELAY_SLOT_SETPOINT + 1]), 3) << "kept";
    EXPECT_EQ(RelayUsers.free_count, 30u);
    EXPECT_EQ(UI_Relay_ClearSources(5, 0), 0);
}

// The details page: ten rows from the first shown conflict on, empty rows after the last.
TEST_F(RelaySources, DetailsRowsPageThroughTheConflicts) {
    std::lock_guard lock(GUI_DisplayLock());
    char16_t texts[UI_RELAY_CONFLICT_PAGE_ROWS][UI_STRING_VARIABLE_UNITS] = {};
    char16_t* rows[UI_RELAY_CONFLICT_PAGE_ROWS];
    for (std::size_t k = 0; k < UI_RELAY_CONFLICT_PAGE_ROWS; ++k) {
        rows[k] = texts[k];
    }
    const auto shown = [&] {
        std::vector<std::u16string> out;
        for (const auto& text : texts) {
            out.emplace_back(text);
        }
        return out;
    };
    const auto text_of = [](std::uint16_t id) {
        char16_t buffer[UI_STRING_VARIABLE_UNITS] = {};
        GUI_SetText(buffer, UI_STRING_VARIABLE_UNITS, id);
        return std::u16string(buffer);
    };
    const std::u16string empty = text_of(TEXT_ID_EMPTY);

    // Twelve users: the alarms and set points of a hold's relay.
    RelayConflictList list{};
    const std::uint32_t codes[] = {1, 2, 3, 21, 22, 23, 24, 25, 26, 41, 49, 62};
    for (const std::uint32_t code : codes) {
        list.codes[list.count++] = code;
    }
    list.scroll = {UI_RELAY_CONFLICT_PAGE_ROWS, 0, 12};
    UiRedrawRequest = 0;
    UI_Relay_FillSourceTexts(rows, &list);
    EXPECT_EQ(UiRedrawRequest, 1);
    std::vector<std::u16string> page = shown();
    EXPECT_EQ(page[0], u"GeneralAlarm");
    EXPECT_EQ(page[1], u"Channel1Alarm");
    EXPECT_EQ(page[3], u"SetPoint1");
    EXPECT_EQ(page[9], u"Aout1");

    ASSERT_EQ(UI_List_ScrollStep(1, &list.scroll), 12);
    UI_Relay_FillSourceTexts(rows, &list);
    page = shown();
    EXPECT_EQ(page[0], u"Clean");
    EXPECT_EQ(page[1], u"Channel2Hold");
    for (std::size_t k = 2; k < UI_RELAY_CONFLICT_PAGE_ROWS; ++k) {
        EXPECT_EQ(page[k], empty) << "row " << k;
    }

    const RelayConflictList none{.codes = {}, .count = 0, .scroll = {10, 0, 0}};
    UI_Relay_FillSourceTexts(rows, &none);
    EXPECT_EQ(shown(), std::vector<std::u16string>(UI_RELAY_CONFLICT_PAGE_ROWS, empty));
}

// Each screen's apply leaves its own outputs' condition bits to its own apply; any other moves
// them with the relay: an output on relay 2 sets its bit there and clears it on 1, 3 and 4.
TEST_F(RelaySources, ApplyMovesConditionBitsUnlessFromTheOwnersScreen) {
    constexpr std::uint8_t kOutput = 1;
    constexpr std::uint32_t kAoutBit = RELAY_COND_AOUT << kOutput;
    constexpr std::uint32_t kPid2Bit = 0x400;
    for (std::uint8_t group = 0; group <= RELAY_APPLY_GROUP_SETPOINT; ++group) {
        SCOPED_TRACE(testing::Message() << "group " << unsigned{group});
        relay_test::ResetRelayRecords();
        RelayRecord* records = APP_RELAY_GetRecords();
        for (const std::uint8_t relay : {1, 3, 4}) {
            records[relay - 1].conditions = kAoutBit | kPid2Bit;
        }
        Load({});
        RelaySourceSetRelay(&RelaySourceTable[RELAY_SLOT_AOUT + kOutput], 2);
        RelaySourceSetRelay(&RelaySourceTable[RELAY_SLOT_PID + 1], 2);
        UI_EditCopy_ApplyRelays(group);

        const bool aout_moves = group != RELAY_APPLY_GROUP_AOUT;
        const bool pid_moves = group != RELAY_APPLY_GROUP_PID;
        EXPECT_EQ((records[1].conditions & kAoutBit) != 0, aout_moves);
        EXPECT_EQ((records[1].conditions & kPid2Bit) != 0, pid_moves);
        for (const std::uint8_t relay : {1, 3, 4}) {
            EXPECT_EQ((records[relay - 1].conditions & kAoutBit) != 0, !aout_moves) << +relay;
            EXPECT_EQ((records[relay - 1].conditions & kPid2Bit) != 0, !pid_moves) << +relay;
        }
        EXPECT_EQ(records[0].conditions & RELAY_COND_AOUT, 0u) << "output 0 has no relay";
        // Assignments, store and the PID record follow from every screen.
        EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_AOUT + kOutput), 2);
        EXPECT_EQ(Get<std::uint8_t>(304, kOutput), 2);
        EXPECT_EQ(Get<std::uint8_t>(354, 1), 2);
        EXPECT_EQ(APP_PID_GetSettings()->relay[1], 2);
    }
}

// Every source reaches its assignment and parameter; the relays' working settings reach their
// records and parameters 318-320; a hold event is queued.
TEST_F(RelaySources, ApplyWritesEverySourceAndTheRelaySettings) {
    Load({});
    const struct {
        std::uint8_t slot;
        std::uint16_t param;
        std::uint32_t element;
        std::uint8_t relay;
    } kSources[] = {
        {RELAY_SLOT_GENERAL_ALARM, 370, 0, 4}, {RELAY_SLOT_CHANNEL_ALARM + 1, 372, 1, 3},
        {RELAY_SLOT_CHANNEL_HOLD, 368, 0, 2},  {RELAY_SLOT_AOUT + 3, 304, 3, 1},
        {RELAY_SLOT_CLEAN, 315, 0, 4},         {RELAY_SLOT_SETPOINT + 5, 312, 5, 2},
        {RELAY_SLOT_PID, 354, 0, 1},
    };
    for (const auto& s : kSources) {
        RelaySourceSetRelay(&RelaySourceTable[s.slot], s.relay);
    }
    UiRelayRecords[2].settings.hold_mode = 2;
    UiRelayRecords[2].settings.delay_s = 75;
    UiRelayRecords[2].settings.inverted = 1;
    APP_QUEUE_Reset(&HoldUpdateQueue);
    UI_EditCopy_ApplyRelays(RELAY_APPLY_GROUP_SETPOINT);
    for (const auto& s : kSources) {
        SCOPED_TRACE(testing::Message() << "slot " << unsigned{s.slot});
        EXPECT_EQ(APP_RELAY_GetAssignment(s.slot), s.relay);
        EXPECT_EQ(Get<std::uint8_t>(s.param, s.element), s.relay);
    }
    EXPECT_EQ(APP_RELAY_GetConfig(3)->hold_mode, 2);
    EXPECT_EQ(APP_RELAY_GetConfig(3)->delay_s, 75u);
    EXPECT_EQ(Get<std::uint8_t>(318, 2), 1);
    EXPECT_EQ(Get<std::uint32_t>(319, 2), 75u);
    EXPECT_EQ(Get<std::uint8_t>(320, 2), 2);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    AppEvent event{1, 1, 1, 1};
    ASSERT_EQ(APP_QUEUE_Take(&HoldUpdateQueue, &event), 1);
    EXPECT_EQ(event.code, 0u);
}

// The general alarm leaving relay 1 releases relay 1's alarm line, except from the general alarm
// screen, whose own apply tells the diagnostics.
TEST_F(RelaySources, ApplyTellsTheDiagnosticsOfTheOldGeneralAlarmRelay) {
    for (const std::uint8_t group : {RELAY_APPLY_GROUP_GENERAL_ALARM, RELAY_APPLY_GROUP_CLEAN}) {
        SCOPED_TRACE(testing::Message() << "group " << unsigned{group});
        APP_DIAG_Initialize();
        DiagObject* diag = APP_DIAG_GetObject();
        Load({{RELAY_SLOT_GENERAL_ALARM, 1}});
        APP_DIAG_SetRelayLine(&diag->lines, 1, 0, diag->masks[0]);
        RelaySourceSetRelay(&RelaySourceTable[RELAY_SLOT_GENERAL_ALARM], 2);
        UI_EditCopy_ApplyRelaySources(group);
        EXPECT_EQ(diag->lines.words[0] != 0, group == RELAY_APPLY_GROUP_GENERAL_ALARM);
        EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_GENERAL_ALARM), 2);
    }
}

// A relay setting the store refuses (polarity 2; the store keeps 0..1) used to leave
// SettingsDirty alone, so the other edits of the same apply, already in the RAM image and live,
// were not committed and were lost at the next start. They now reach MAIN.bin.
TEST_F(RelaySources, ApplyWithARefusedValueStillCommitsTheRest) {
    Load({});
    RelaySourceSetRelay(&RelaySourceTable[RELAY_SLOT_CLEAN], 3);
    UiRelayRecords[3].settings.inverted = 2;
    UI_EditCopy_ApplyRelays(RELAY_APPLY_GROUP_CLEAN);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    ASSERT_EQ(APP_CONFDATA_Commit(), 1);

    // The next start: the store from the file.
    APP_EEPROM_CloseImage();
    ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kOpened);
    ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
    ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
    EXPECT_EQ(Get<std::uint8_t>(315, 0), 3);
    EXPECT_EQ(Get<std::uint8_t>(318, 3), 0) << "the refused value was not stored";
}

// A change of a channel's sensor mode ends the maintenance screen's hand hold of that channel
// only, through the entry the UI registers with the settings.
TEST_F(RelaySources, ModeChangeClearsTheChannelsHandHoldFlag) {
    UI_RelayUsers_RegisterServices();
    ManualHoldFlags[0] = ManualHoldFlags[1] = 1;
    ASSERT_EQ(APP_CHANNEL_SetMode(1, 0), 1);
    EXPECT_EQ(ManualHoldFlags[0], 1);
    EXPECT_EQ(ManualHoldFlags[1], 0);
    ManualHoldFlags[0] = 0;
}

}  // namespace
