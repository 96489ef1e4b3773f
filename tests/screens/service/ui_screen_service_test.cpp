// The service menu on the real UI step: the test list by the analog inputs, the channel list by
// sensor type and readiness, starting tests and diagnostic pages, and the memory test's wait with
// its result page and board error box.
#include "ui_screen_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app_board.h"
#include "app_data.h"
#include "service_screen_test_support.h"
#include "ui_option_list.h"
#include "ui_screen_panel_test.h"

namespace {

using service_test::ServiceScreens;

// Text ids that memory-test rows and the signal item are compared against.
constexpr std::uint16_t kTextOk = 1318;
constexpr std::uint16_t kTextFail = 1574;
constexpr std::uint16_t kTextMainBoard = 3131;
constexpr std::uint16_t kTextSensor = 3137;
constexpr std::uint16_t kTextSignal = 1884;

class ServiceMenu : public ServiceScreens {
  protected:
    static std::vector<std::uint16_t> Tests() {
        const ServiceChoiceRecord& tests = UiServiceMenu.tests;
        // The test list is copied from the menu's record, taking count entries of text_ids.
        return {tests.text_ids, tests.text_ids + tests.count};
    }
    static void OpenMenu() {
        Open(SCREEN_SERVICE);
        ASSERT_EQ(Top(), SCREEN_SERVICE);
    }
    // Chooses test text_id on item 12317 and starts it.
    static void Start(std::uint16_t text_id) {
        // The test is chosen by both its text id and its position, so the two agree. A test not
        // listed for the current topology fails the test here.
        const std::vector<std::uint16_t> tests = Tests();
        const auto at = std::find(tests.begin(), tests.end(), text_id);
        ASSERT_NE(at, tests.end());
        Choose(WID_SERVICE_TEST, text_id, static_cast<std::uint32_t>(at - tests.begin()));
        Tap(WID_SERVICE_RUN_TEST);
    }
};

TEST_F(ServiceMenu, AnalogInputDecidesTheAinTest) {
    // The first topology flag decides the AIN test. Without it, nine tests are listed with
    // SET_AOUT preselected. With it, ten are listed and AIN is third.
    Topology(false, true);
    OpenMenu();
    EXPECT_EQ(Tests(),
              (std::vector<std::uint16_t>{1778, 1481, 1779, 1482, 1780, 1518, 1153, 1777, 1194}));
    EXPECT_EQ(ItemText(WID_SERVICE_TEST), TextOf(TEXT_SERVICE_SET_AOUT));
    Back();
    Topology(true, true);
    OpenMenu();
    EXPECT_EQ(Tests().size(), 10U);
    EXPECT_EQ(Tests()[2], TEXT_SERVICE_AIN);
}

TEST_F(ServiceMenu, ChannelListFollowsSensorTypeAndReadiness) {
    struct Case {
        const char* name;
        std::uint8_t type[2];
        std::uint8_t mode[2];
        bool ready[2];
        std::uint8_t listed;
        bool signal;  // "Signal" / "Transmission" of the first listed channel
    };
    // From these cases, pH channels are never listed, whether analog or digital. CO2 hi is listed
    // even analog and not ready. TDL and optical O2 are listed only when ready. The signal item
    // and its label appear only when the first listed channel is TDL.
    constexpr Case kCases[] = {
        {"analog pH on both", {0, 0}, {0, 0}, {true, true}, 0, false},
        {"optical O2 not ready", {12, 0}, {1, 0}, {false, true}, 0, false},
        {"digital pH ready", {0, 0}, {1, 1}, {true, true}, 0, false},
        {"CO2 hi analog", {17, 0}, {0, 0}, {false, false}, 1, false},
        {"TDL and optical O2 ready", {21, 12}, {1, 1}, {true, true}, 2, true},
        {"optical O2 on the second", {0, 12}, {0, 1}, {false, true}, 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (std::uint8_t ch = 0; ch < 2; ++ch) {
            Channel(ch, c.type[ch], c.mode[ch], c.ready[ch]);
        }
        OpenMenu();
        EXPECT_EQ(UiServiceMenu.channels.count, c.listed);
        EXPECT_EQ(Find(WID_SERVICE_CHANNEL) != nullptr, c.listed > 0);
        EXPECT_EQ(LabelShown(WID_SERVICE_LABEL_CHANNEL), c.listed > 0);
        EXPECT_EQ(Shown(WID_SERVICE_SIGNAL), c.signal);
        EXPECT_EQ(LabelShown(WID_SERVICE_LABEL_SIGNAL), c.signal);
        Back();
    }
}

TEST_F(ServiceMenu, OneChannelOpensNoListAndTwoChangeTheServiceChannel) {
    // With a single listed channel, tapping the channel item leaves the drop-down with target 0.
    Channel(0, 17, 0, false);
    OpenMenu();
    Tap(WID_SERVICE_CHANNEL);
    auto* dropdown = reinterpret_cast<DropDownWidget*>(Find(WID_DROPDOWN));
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->target, 0U);
    Back();

    Channel(0, 21, 1, true);
    Channel(1, 12, 1, true);
    OpenMenu();
    EXPECT_EQ(UiServiceChannel, 0);
    EXPECT_EQ(ItemText(WID_SERVICE_SIGNAL), TextOf(kTextSignal));
    // The chosen index becomes UiServiceChannel. The signal item is hidden while the optical O2
    // channel is chosen. Diagnostics then open that channel's page, and choosing TDL again brings
    // the signal page back.
    Choose(WID_SERVICE_CHANNEL, UiServiceMenu.channels.text_ids[1], 1);
    EXPECT_EQ(UiServiceChannel, 1);
    EXPECT_FALSE(Shown(WID_SERVICE_SIGNAL));
    Tap(WID_SERVICE_RUN_DIAG);
    EXPECT_EQ(Top(), SCREEN_DIAG_OPT_O2);
    Back();
    Choose(WID_SERVICE_CHANNEL, UiServiceMenu.channels.text_ids[0], 0);
    Tap(WID_SERVICE_SIGNAL);
    EXPECT_EQ(Top(), SCREEN_TDL_SIGNAL);
}

TEST_F(ServiceMenu, StartsTheChosenTest) {
    struct Case {
        std::uint16_t test;
        std::uint32_t screen;
        std::uint32_t argument;
    };
    // Relay read, digital input and AIN all open SCREEN_IO_READ. They differ only in the value 1,
    // 2 or 3 given to the screen.
    constexpr Case kCases[] = {
        {TEXT_SERVICE_SET_AOUT, SCREEN_AOUT_TEST, 0},
        {TEXT_SERVICE_READ_RELAY, SCREEN_IO_READ, 1},
        {TEXT_SERVICE_AIN, SCREEN_IO_READ, 3},
        {TEXT_SERVICE_DIGITAL_IN, SCREEN_IO_READ, 2},
        {TEXT_SERVICE_SET_RELAY, SCREEN_RELAY_TEST, 0},
    };
    Topology(true, true);
    OpenMenu();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.test);
        Start(c.test);
        EXPECT_EQ(Top(), c.screen);
        EXPECT_EQ(UiTopScreen->value, c.argument);
        Back();
        ASSERT_EQ(Top(), SCREEN_SERVICE);
    }
}

TEST_F(ServiceMenu, MemoryTestWaitsThreeEventsThenListsTheMainBoard) {
    Topology(true, false);
    OpenMenu();
    Start(TEXT_SERVICE_MEMORY);
    // Starting the memory test keeps the menu open and sets memory_running. The page opens only
    // after UI_SERVICE_MEMORY_WAIT_EVENTS events, counted on from memory_events.
    EXPECT_EQ(Top(), SCREEN_SERVICE);
    EXPECT_EQ(UiServiceMenu.memory_running, 1);
    int events = UiServiceMenu.memory_events;
    // The loop also stops if the screen changes, so events equal to the limit shows the page
    // opened exactly at the last wait event.
    while (Top() == SCREEN_SERVICE && events < UI_SERVICE_MEMORY_WAIT_EVENTS) {
        Tick();
        ++events;
    }
    EXPECT_EQ(events, UI_SERVICE_MEMORY_WAIT_EVENTS);
    ASSERT_EQ(Top(), SCREEN_MEMORY_TEST);
    EXPECT_EQ(UiMemoryTest.count, 1);
    EXPECT_EQ(LabelText(12476), TextOf(kTextMainBoard));
    EXPECT_EQ(LabelText(12477), TextOf(kTextOk));
    EXPECT_EQ(UiVar_page_count, 1);
    // With only the main board there is one row, marked OK, on one page, so paging down is
    // disabled.
    EXPECT_EQ(Item(ITEM_PAGE_DOWN)->header.enabled, 0);
    // The wait box of the next run is titled after this page.
    EXPECT_EQ(Narrow(GUI_GetDynamicText(UI_SERVICE_WAIT_TITLE)), "Diagnostic---Memory");
}

TEST_F(ServiceMenu, BoardErrorDuringTheWaitShowsTheErrorBox) {
    OpenMenu();
    Start(TEXT_SERVICE_MEMORY);
    ASSERT_EQ(UiServiceMenu.memory_running, 1);
    // Zeroing the counter keeps the board error inside the wait, not after it. The error clears
    // memory_running and replaces the menu content with the error box.
    UiServiceMenu.memory_events = 0;
    Post({EVT_BOARD_COMM_ERROR, 0, 0, 0});
    EXPECT_EQ(Top(), SCREEN_SERVICE);
    EXPECT_EQ(UiServiceMenu.memory_running, 0);
    EXPECT_EQ(LabelText(WID_MSG_TEXT), TextOf(TEXT_BOARD_COMM_ERROR));
    EXPECT_EQ(LabelText(WID_MSG_TITLE), TextOf(TEXT_SAVE_CHANGES));
    EXPECT_EQ(Find(WID_SERVICE_TEST), nullptr);
}

TEST_F(ServiceMenu, ReopeningClearsAnAbandonedMemoryWait) {
    OpenMenu();
    Start(TEXT_SERVICE_MEMORY);
    ASSERT_EQ(UiServiceMenu.memory_running, 1);
    // An inactivity return closes the menu in the middle of the wait.
    Post({EVT_BACK, SCREEN_STARTUP, 4, 0});
    OpenMenu();
    EXPECT_EQ(UiServiceMenu.memory_running, 0);
    Tap(WID_SERVICE_TEST);
    EXPECT_NE(reinterpret_cast<DropDownWidget*>(Find(WID_DROPDOWN))->target, 0U);
}

TEST_F(ServiceMenu, MemoryRowsOfDigitalSensors) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint16_t status;
        std::uint16_t result;
    };
    constexpr Case kCases[] = {
        {"pH with bit 3", 0, 0x0008, kTextFail},
        {"pH without it", 0, 0x0007, kTextOk},
        {"optical O2 with bit 3", 12, 0x0008, kTextOk},
        {"TDL with bit 3", 21, 0xFFFF, kTextOk},
    };
    Topology(true, false);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Channel(0, c.type, 1, true);
        std::uint16_t status = c.status;
        // The channel's status word is set before collecting. Only the pH sensor fails with bit 3
        // set; optical O2 and TDL report OK even with it set.
        ASSERT_EQ(APP_DATA_Set(0x1020008, 0, &status, sizeof status), 1);
        {
            // Collecting runs under the display lock and yields two rows. Row 1 is the sensor,
            // named from option list 6, entry 0.
            std::lock_guard lock(GUI_DisplayLock());
            ASSERT_EQ(UI_ScreenMemoryTest_Collect(), 2);
        }
        EXPECT_EQ(UiMemoryTest.rows[1].name, UI_OptionList_TextOf(6, 0));
        EXPECT_EQ(UiMemoryTest.rows[1].result, c.result);
        EXPECT_EQ(UiMemoryTest.rows[1].kind, kTextSensor);
    }
}

}  // namespace

namespace {

TEST_F(ServiceMenu, MemoryRowOfTheSensorBoardFollowsItsAnswers) {
    Topology(true, true);
    for (const std::uint8_t answers : {1, 0}) {
        SCOPED_TRACE(int{answers});
        // The sensor board row shows OK while board 0 is marked connected (1) and Fail when it is
        // not (0).
        APP_BOARD_SetConnected(0, answers);
        {
            std::lock_guard lock(GUI_DisplayLock());
            ASSERT_EQ(UI_ScreenMemoryTest_Collect(), 2);
        }
        EXPECT_EQ(Narrow(TextOf(UiMemoryTest.rows[1].name)), "D-Board1");
        EXPECT_EQ(UiMemoryTest.rows[1].result, answers == 1 ? kTextOk : kTextFail);
    }
}

}  // namespace
