// The relay field protocol and the relay conflict popups, driven through the UI step: the sharing
// rule as the protocol asks it, no question for "None" or the same relay, the popup's texts, "No"
// changing nothing, "Yes" taking the relay from every user before the asking field takes it, and
// the details list ten users a page.
#include "ui_screen_relay_conflict.h"

#include <gtest/gtest.h>

#include "gui_widget.h"
#include "home_screen_test_support.h"
#include "screen_test.h"
#include "ui_relay_users.h"
#include "ui_screen_set_points.h"

namespace {

using home_screen_test::HomeScreens;

constexpr std::uint8_t kSetpoint1 = RELAY_SLOT_SETPOINT;

class RelayConflict : public HomeScreens {
  protected:
    static std::u16string Var(const char16_t* text) { return text; }
    static std::vector<std::u16string> Rows() {
        std::vector<std::u16string> rows;
        for (char16_t* row : RelayConflictRowTexts) {
            rows.emplace_back(row);
        }
        return rows;
    }
    // The set point screen on page 2, set point 1 current.
    static void OpenSetPointRelayPage() {
        Open(SCREEN_SET_POINTS);
        Press(WID_PAGE_DOWN);
        ASSERT_EQ(UiSetPointScreen.page, 1);
    }
};

// The sharing rule, one (present, new) pair of codes a row, asked the way a relay field asks it.
TEST_F(RelayConflict, SharingRuleOfPresentAndNewUsers) {
    struct Case {
        std::uint32_t present;
        std::uint32_t added;
        bool conflict;
    };
    constexpr Case kCases[] = {
        {1, 2, false},  {21, 22, false}, {61, 62, false}, {0, 1, false},  {80, 3, false},
        {41, 42, true}, {49, 50, true},  {1, 21, true},   {21, 61, true}, {60, 61, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.present << " then " << c.added);
        UI_Relay_ClearSources(2, 1);
        std::uint16_t present = RelaySourceEntry(static_cast<std::uint8_t>(c.present), 2);
        UI_ScreenRelayConflict_AddUser(&present);
        EXPECT_EQ(UI_ScreenRelayConflict_FindConflicts(2, c.added), c.conflict ? 1u : 0u);
        UI_Relay_ClearSources(2, 1);
    }
}

// "None" removes the user without a question; the relay it already has changes nothing.
TEST_F(RelayConflict, NoneAndTheSameRelayAskNothing) {
    Store({{RELAY_SLOT_GENERAL_ALARM, 1}, {kSetpoint1, 1}});
    OpenSetPointRelayPage();
    const std::uint32_t free_before = RelayUsers.free_count;

    Choose(ITEM_SP_RELAY, RelayText(1), 1);
    EXPECT_EQ(Top(), SCREEN_SET_POINTS);
    EXPECT_EQ(Users(1), (std::vector<std::uint32_t>{1, 21}));
    EXPECT_EQ(RelayUsers.free_count, free_before);

    Choose(ITEM_SP_RELAY, RelayText(0), 0);
    EXPECT_EQ(Top(), SCREEN_SET_POINTS);
    EXPECT_EQ(Users(1), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(RelayOfSlot(kSetpoint1), 0);
    EXPECT_EQ(ShownTextId(ITEM_SP_RELAY), RelayText(0));
    EXPECT_EQ(RelayUsers.free_count, free_before + 1);
    EXPECT_EQ(UiVar_setpoint_relay_rows, 255) << "no relay: its rows hide";
}

// The general alarm on relay 1, set point 1 asks for it: the popup names "#1" and
// "GeneralAlarm" without "More"; "No" leaves field, lists and pool as they were.
TEST_F(RelayConflict, OneConflictingUserAndNoChangesNothing) {
    Store({{RELAY_SLOT_GENERAL_ALARM, 1}});
    OpenSetPointRelayPage();
    const std::uint32_t free_before = RelayUsers.free_count;
    UiVar_return_page_x = 0;
    UiVar_return_page_y = 0;
    const std::uint8_t handles = UI_Handle_InUse();

    Choose(ITEM_SP_RELAY, RelayText(1), 1);
    ASSERT_EQ(Top(), SCREEN_RELAY_CONFLICT);
    EXPECT_EQ(UiTopScreen->full_screen, 0);
    EXPECT_EQ(Var(UiVar_relay_conflict_relay), u"#1");
    EXPECT_EQ(Var(UiVar_relay_conflict_user), u"GeneralAlarm");
    EXPECT_EQ(UiVar_relay_conflict_more, 255);
    EXPECT_EQ(Item(ITEM_RELAY_CONFLICT_MORE), nullptr);
    EXPECT_EQ(Text(ITEM_RELAY_CONFLICT_YES), u"Yes");
    EXPECT_EQ(Text(ITEM_RELAY_CONFLICT_NO), u"No");

    Press(ITEM_RELAY_CONFLICT_NO);
    ASSERT_EQ(Top(), SCREEN_SET_POINTS);
    EXPECT_EQ(ShownTextId(ITEM_SP_RELAY), RelayText(0));
    EXPECT_EQ(RelayOfSlot(kSetpoint1), 0);
    EXPECT_EQ(Users(1), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(RelayUsers.free_count, free_before);
    EXPECT_EQ(RelayConflicts.count, 0u);
    EXPECT_EQ(UiVar_return_page_x, 80);
    EXPECT_EQ(UiVar_return_page_y, 15);
    EXPECT_EQ(UI_Handle_InUse(), handles) << "the popup gives back the request's handle";
}

// Relay 3 carries set point 1 and the general alarm (possible only from stored settings): set
// point 2 asks, only the general alarm is named; "Yes" takes relay 3 from both, clears its
// general-alarm mark and gives their nodes back, and the asking field then takes the relay.
TEST_F(RelayConflict, YesFreesTheRelayAndTheFieldTakesIt) {
    Store({{kSetpoint1, 3}, {RELAY_SLOT_GENERAL_ALARM, 3}});
    ASSERT_EQ(UiRelayRecords[2].general_alarm, 1);
    OpenSetPointRelayPage();
    const std::uint32_t free_before = RelayUsers.free_count;

    // Set point 2 current: back to page 1, choose it, over to page 2 again.
    Press(WID_PAGE_UP);
    Choose(ITEM_SP_SETPOINT, 1436, 1);
    ASSERT_EQ(UiSetPointScreen.setpoint, 1);
    Press(WID_PAGE_DOWN);
    const std::uint8_t handles = UI_Handle_InUse();

    Choose(ITEM_SP_RELAY, RelayText(3), 3);
    ASSERT_EQ(Top(), SCREEN_RELAY_CONFLICT);
    EXPECT_EQ(Var(UiVar_relay_conflict_user), u"GeneralAlarm");
    EXPECT_EQ(UiVar_relay_conflict_more, 255);

    Press(ITEM_RELAY_CONFLICT_YES);
    ASSERT_EQ(Top(), SCREEN_SET_POINTS);
    EXPECT_EQ(RelayOfSlot(RELAY_SLOT_GENERAL_ALARM), 0);
    EXPECT_EQ(RelayOfSlot(kSetpoint1), 0);
    EXPECT_EQ(RelayOfSlot(kSetpoint1 + 1), 3);
    EXPECT_EQ(UiRelayRecords[2].general_alarm, 0);
    EXPECT_EQ(Users(3), (std::vector<std::uint32_t>{22}));
    EXPECT_EQ(RelayUsers.free_count, free_before + 2 - 1);
    EXPECT_EQ(ShownTextId(ITEM_SP_RELAY), RelayText(3));
    EXPECT_EQ(UiVar_setpoint_relay_rows, 0);
    EXPECT_EQ(UI_Handle_InUse(), handles) << "the popup gives back the request's handle";
}

// A "Yes" that could not reach the field (full event ring) changes nothing, so it can be pressed
// again.
TEST_F(RelayConflict, YesOnAFullRingKeepsEveryUser) {
    Store({{RELAY_SLOT_GENERAL_ALARM, 1}});
    OpenSetPointRelayPage();
    Choose(ITEM_SP_RELAY, RelayText(1), 1);
    ASSERT_EQ(Top(), SCREEN_RELAY_CONFLICT);
    MenuItemWidget* yes = Item(ITEM_RELAY_CONFLICT_YES);
    ASSERT_NE(yes, nullptr);
    while (APP_QUEUE_TryPut(&GuiEventQueue, {EVT_TICK, 0, 0, 0}) == 1) {
    }
    {
        std::lock_guard lock(GUI_DisplayLock());
        UI_ScreenRelayConflict_OnYes(yes);
    }
    APP_QUEUE_Reset(&GuiEventQueue);
    EXPECT_EQ(RelayOfSlot(RELAY_SLOT_GENERAL_ALARM), 1);
    EXPECT_EQ(Users(1), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(UiRelayRecords[0].general_alarm, 1);
}

// The general alarm's field moves the general-alarm mark with it: the relay it leaves loses the
// mark, the relay it takes gets it with the inverted polarity; "None" only clears.
TEST_F(RelayConflict, GeneralAlarmFieldMovesTheMark) {
    Store({{RELAY_SLOT_GENERAL_ALARM, 1}});
    ASSERT_EQ(UiRelayRecords[0].general_alarm, 1);
    UiRelayRecords[1].settings.inverted = 0;
    home_screen_test::g_field_slot = RELAY_SLOT_GENERAL_ALARM;
    home_screen_test::g_field_marks_general_alarm = true;
    Open(home_screen_test::kTestScreen);

    Choose(home_screen_test::kFieldItem, RelayText(2), 2);
    EXPECT_EQ(Top(), home_screen_test::kTestScreen);
    EXPECT_EQ(UiRelayRecords[0].general_alarm, 0);
    EXPECT_EQ(UiRelayRecords[1].general_alarm, 1);
    EXPECT_EQ(UiRelayRecords[1].settings.inverted, 1);
    EXPECT_EQ(Users(2), (std::vector<std::uint32_t>{1}));

    Choose(home_screen_test::kFieldItem, RelayText(0), 0);
    EXPECT_EQ(UiRelayRecords[1].general_alarm, 0);
    EXPECT_EQ(RelayOfSlot(RELAY_SLOT_GENERAL_ALARM), 0);
    EXPECT_TRUE(Users(2).empty());
}

// Eleven users on relay 2 (six set points, the general alarm, two channel alarms, two channel
// holds), then analog output 1 asks for it: "..." and "More"; the details show ten names on page
// 1 of 2, the eleventh and nine empty rows on page 2 with page down disabled; page up returns.
TEST_F(RelayConflict, DetailsListTenUsersAPage) {
    Store({{RELAY_SLOT_GENERAL_ALARM, 2},
           {RELAY_SLOT_CHANNEL_ALARM, 2},
           {RELAY_SLOT_CHANNEL_ALARM + 1, 2},
           {RELAY_SLOT_CHANNEL_HOLD, 2},
           {RELAY_SLOT_CHANNEL_HOLD + 1, 2},
           {kSetpoint1, 2},
           {kSetpoint1 + 1, 2},
           {kSetpoint1 + 2, 2},
           {kSetpoint1 + 3, 2},
           {kSetpoint1 + 4, 2},
           {kSetpoint1 + 5, 2}});
    ASSERT_EQ(UiRelayRecords[1].user_count, 11u);
    home_screen_test::g_field_slot = RELAY_SLOT_AOUT;
    Open(home_screen_test::kTestScreen);
    Choose(home_screen_test::kFieldItem, RelayText(2), 2);
    ASSERT_EQ(Top(), SCREEN_RELAY_CONFLICT);
    EXPECT_EQ(Var(UiVar_relay_conflict_user), u"GeneralAlarm");
    EXPECT_EQ(UiVar_relay_conflict_more, 0) << "\"...\" after the name";
    EXPECT_EQ(Text(ITEM_RELAY_CONFLICT_MORE), u"More");

    Press(ITEM_RELAY_CONFLICT_MORE);
    ASSERT_EQ(Top(), SCREEN_RELAY_CONFLICT_DETAILS);
    const std::vector<std::u16string> first = {
        u"GeneralAlarm", u"SetPoint1", u"SetPoint2",     u"SetPoint3",     u"SetPoint4",
        u"SetPoint5",    u"SetPoint6", u"Channel1Alarm", u"Channel2Alarm", u"Channel1Hold"};
    EXPECT_EQ(Rows(), first);
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(UiVar_page_count, 2);
    EXPECT_EQ(UiVar_page_indicator_look, 1);
    EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_ICON)->state, UI_MSG_ICON_PAGED);
    EXPECT_EQ(Item(ITEM_PAGE_UP)->header.enabled, 0);

    Press(ITEM_PAGE_DOWN);
    std::vector<std::u16string> second(10, u"");
    second[0] = u"Channel2Hold";
    EXPECT_EQ(Rows(), second);
    EXPECT_EQ(UiVar_page_number, 2);
    EXPECT_EQ(Item(ITEM_PAGE_DOWN)->header.enabled, 0) << "page down disabled on the last page";
    EXPECT_EQ(Item(ITEM_PAGE_UP)->header.enabled, 1);

    Press(ITEM_PAGE_UP);
    EXPECT_EQ(Rows(), first);
    EXPECT_EQ(UiVar_page_number, 1);

    // Back to the popup, whose buttons show again.
    Press(ITEM_POPUP_BACK);
    EXPECT_EQ(Top(), SCREEN_RELAY_CONFLICT);
    EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_ICON)->state, UI_MSG_ICON_BUTTONS);
}

// Analog outputs never share, not even with each other; with at most ten users the details
// show only the back key.
TEST_F(RelayConflict, ExclusiveUsersConflictWithTheirOwnClass) {
    Store({{RELAY_SLOT_AOUT + 1, 4}});
    home_screen_test::g_field_slot = RELAY_SLOT_AOUT;
    Open(home_screen_test::kTestScreen);
    Choose(home_screen_test::kFieldItem, RelayText(4), 4);
    ASSERT_EQ(Top(), SCREEN_RELAY_CONFLICT);
    EXPECT_EQ(Var(UiVar_relay_conflict_relay), u"#4");
    EXPECT_EQ(Var(UiVar_relay_conflict_user), u"Aout2");

    Press(ITEM_RELAY_CONFLICT_YES);
    ASSERT_EQ(Top(), home_screen_test::kTestScreen);
    EXPECT_EQ(RelayOfSlot(RELAY_SLOT_AOUT + 1), 0);
    EXPECT_EQ(RelayOfSlot(RELAY_SLOT_AOUT), 4);
    EXPECT_EQ(Users(4), (std::vector<std::uint32_t>{41}));
    EXPECT_EQ(ShownTextId(home_screen_test::kFieldItem), RelayText(4));
}

}  // namespace

namespace {

// The popup over the set point screen, and its details list, as drawn.
TEST_F(RelayConflict, PopupsAsDrawn) {
    Store({{RELAY_SLOT_GENERAL_ALARM, 1}, {RELAY_SLOT_CHANNEL_ALARM, 1}});
    OpenSetPointRelayPage();
    Choose(ITEM_SP_RELAY, RelayText(1), 1);
    ASSERT_EQ(Top(), SCREEN_RELAY_CONFLICT);
    UI_Main_Process();
    test_support::ExpectFrame("relay_conflict");
    ExpectShownItemsTouchable();
    Press(ITEM_RELAY_CONFLICT_MORE);
    UI_Main_Process();
    EXPECT_EQ(UiVar_page_indicator_look, 255) << "two users: no page indicator";
    EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_ICON)->state, UI_MSG_ICON_BACK_ONLY);
    test_support::ExpectFrame("relay_conflict_details");
    ExpectShownItemsTouchable();
}

}  // namespace

namespace {

// The home registration puts its table into the first free builder slot once, keeping the other
// layers' tables; the screen table then finds the three screens.
TEST(ScreensHomeTable, RegisteredOnceBesideOtherTables) {
    const UiScreenRegistration saved = UI_Main_GetScreenRegistration();
    UiScreenRegistration other{};
    other.builders[0] = home_screen_test::kTestScreens;
    other.builder_counts[0] = std::size(home_screen_test::kTestScreens);
    UI_Main_RegisterScreens(&other);
    UI_ScreensHome_Register();
    UI_ScreensHome_Register();
    const UiScreenRegistration now = UI_Main_GetScreenRegistration();
    EXPECT_EQ(now.builders[0], home_screen_test::kTestScreens);
    EXPECT_EQ(now.builders[1], UiHomeScreens);
    EXPECT_EQ(now.builders[2], nullptr);
    EXPECT_EQ(UI_ScreenTable_Builder(SCREEN_RELAY_CONFLICT), UI_ScreenRelayConflict_Build);
    EXPECT_EQ(UI_ScreenTable_Builder(SCREEN_RELAY_CONFLICT_DETAILS),
              UI_ScreenRelayConflictDetails_Build);
    EXPECT_EQ(UI_ScreenTable_Builder(SCREEN_SET_POINTS), UI_ScreenSetPoints_Build);
    UI_Main_RegisterScreens(&saved);
}

}  // namespace
