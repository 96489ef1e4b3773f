// The key acts where the highlight is, by the four front keys alone (touches at the bar's faces,
// touch areas 91-94, as the window's buttons press them): a screen or popup opens with its first
// focus drawn, every focus stop on the way round is drawn highlighted and visible on the frame,
// and key 4 presses the highlighted item. The calibration data popup and the DLI pop-up draw
// their own bars and leave by key 4 on their Back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cal_data_screens.h"
#include "e2e_system.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "panel_e2e.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_digital_inputs.h"
#include "ui_screen_maintenance.h"
#include "ui_screen_qdx_diag.h"
#include "ui_screen_qdx_setup.h"
#include "ui_screen_sensor_alarm.h"

namespace {

using e2e::PanelE2e;

constexpr int kInfoMenuKey = 1;  // front keys of SCREEN_HOME_MENU
constexpr int kCalMenuKey = 3;
constexpr int kFocusKey = 1;  // the rows' focus key and enter key
constexpr int kEnterKey = 4;
constexpr std::size_t kCalDataRecord = 3;  // in InfoMenuItems
constexpr std::uint32_t kFirstListRow = 12289;
constexpr std::uint16_t kFirstFrontKeyArea = 91;
constexpr std::size_t kUserManagementRow = 13;  // in ConfigMenuItems
constexpr int kMaxSteps = 40;
constexpr std::size_t kSensorInfoRecord = 4;  // in InfoMenuItems
using e2e::kFirstMenuRowArea;
constexpr std::uint16_t kHouseArea = 0;  // the title's house and path key
constexpr std::uint16_t kPathKeyArea = 1;

struct Focus {
    std::uint32_t item;
    std::uint16_t element;
    std::int16_t highlighted;
};

Focus Now() {
    std::lock_guard lock(GUI_DisplayLock());
    if (UiTopScreen == nullptr) {
        return {0, GUI_ELEMENT_NONE, -1};
    }
    return {UiTopScreen->focused_item, UiTopScreen->focused_element, UiPageState.highlighted};
}

// The focused item is the one drawn highlighted.
void ExpectFocusDrawn(const char* where) {
    const Focus f = Now();
    EXPECT_NE(f.element, GUI_ELEMENT_NONE) << where << ": focus on " << f.item << ", not drawn";
    EXPECT_EQ(f.highlighted, static_cast<std::int16_t>(f.element))
        << where << ": focus on " << f.item << " (element " << f.element << "), highlight on "
        << f.highlighted;
}

// The top screen's bar: the keys' action codes, and the page draws the four keys' touch areas.
void ExpectOwnBar(const std::vector<std::uint8_t>& codes) {
    std::lock_guard lock(GUI_DisplayLock());
    for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
        EXPECT_EQ(SoftKeyCells[k].action, codes[k]) << "action of key " << k + 1;
        bool area = false;
        for (std::uint32_t a = 0; a < GUI_TouchAreaCount(); ++a) {
            area = area || GUI_TouchAreas()[a].touch_id == kFirstFrontKeyArea + k;
        }
        EXPECT_TRUE(area) << "the page draws no key " << k + 1;
    }
}

class FocusRuleE2e : public PanelE2e {
  protected:
    // Key 1 until the focus is on item (at most a round).
    void FocusOn(std::uint32_t item) {
        for (int n = 0; n < kMaxSteps && Now().item != item; ++n) {
            ASSERT_TRUE(FrontKey(kFocusKey));
        }
        ASSERT_EQ(Now().item, item) << "key 1 does not reach " << item;
    }
    // INFO > Calibration Data > Cal Data by the keys alone: the detail popup on top.
    void OpenCalDataDetail() {
        if (Top() == SCREEN_HOME) {
            ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        }
        ASSERT_TRUE(FrontKey(kInfoMenuKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_INFO_MENU; }, 100));
        std::uint32_t shown = 0;
        for (std::size_t k = 0; k < kCalDataRecord; ++k) {
            shown += (InfoMenuItems[k].visible & 0xFF) != 0 ? 1 : 0;
        }
        ASSERT_NO_FATAL_FAILURE(FocusOn(kFirstListRow + shown));
        ASSERT_TRUE(FrontKey(kEnterKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_DATA; }, 100));
        ASSERT_NO_FATAL_FAILURE(FocusOn(WID_CAL_DATA_OPEN_KEY));
        ASSERT_TRUE(FrontKey(kEnterKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_DATA_DETAIL; }, 100));
        RunMs(100);
    }
};

// "Ch1 pH/ORP Actual" (one page): its own bar (the focus key and enter), Back focused and drawn
// so from the start; key 4 leaves for Calibration Data at once, and again after key 1 (which
// has no other stop and stays on Back).
TEST_F(FocusRuleE2e, CalDataDetailLeavesByKey4OnItsBack) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    for (const int focus_presses : {0, 1}) {
        SCOPED_TRACE(testing::Message() << focus_presses << " presses of key 1 first");
        ASSERT_NO_FATAL_FAILURE(OpenCalDataDetail());
        ExpectOwnBar({0x13, GUI_SOFTKEY_NONE, GUI_SOFTKEY_NONE, 0x04});
        EXPECT_EQ(Now().item, WID_CAL_DATA_DETAIL_BACK);
        ExpectFocusDrawn("opened");
        for (int n = 0; n < focus_presses; ++n) {
            ASSERT_TRUE(FrontKey(kFocusKey));
            EXPECT_EQ(Top(), SCREEN_CAL_DATA_DETAIL);
            EXPECT_EQ(Now().item, WID_CAL_DATA_DETAIL_BACK);
            ExpectFocusDrawn("after key 1");
        }
        ASSERT_TRUE(FrontKey(kEnterKey));
        EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_DATA; }, 100))
            << "key 4 does not leave; top 0x" << std::hex << Top();
        ExpectFocusDrawn("back on Calibration Data");
        ASSERT_NO_FATAL_FAILURE(ExpectOwnBar({0x02, GUI_SOFTKEY_NONE, 0x05, 0x04}));
        ASSERT_TRUE(FrontKey(3));  // back to the INFO menu
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_INFO_MENU; }, 100));
        ASSERT_TRUE(FrontKey(3));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 100));
    }
}

// The DLI pop-up over DLI / ACT Info: its own row (key 4 alone), not the dimmed keys of the
// screen under it; its init gives no focus, the page draws its Back highlighted, so key 4
// presses Back and the pop-up closes.
TEST_F(FocusRuleE2e, DliPopupDrawsItsOwnKeyAndLeavesByIt) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    Post({EVT_OPEN_SCREEN, SCREEN_DLI_ACT_INFO, 0, 1});
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_DLI_ACT_INFO; }, 100));
    ASSERT_NO_FATAL_FAILURE(FocusOn(12382));  // the DLI's Info key
    ASSERT_TRUE(FrontKey(kEnterKey));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_DLI_ACT; }, 100));
    RunMs(100);
    ExpectOwnBar({GUI_SOFTKEY_NONE, GUI_SOFTKEY_NONE, GUI_SOFTKEY_NONE, 0x04});
    EXPECT_TRUE(ShownFrame() == DrawnFrame()) << "the band is not what the pop-up draws";
    EXPECT_EQ(Now().item, ITEM_POPUP_BACK);
    ExpectFocusDrawn("opened");
    for (const int hidden : {1, 2, 3}) {
        ASSERT_TRUE(FrontKey(hidden));
        EXPECT_EQ(Top(), SCREEN_DLI_ACT) << "hidden key " << hidden;
    }
    ASSERT_TRUE(FrontKey(kEnterKey));
    EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_DLI_ACT_INFO; }, 100))
        << "key 4 does not close it; top 0x" << std::hex << Top();
}

// Calibrate Sensor and User Management: the first focus is drawn, and key 1 on round the
// screen stops only where the frame shows the highlight move (the title's house and path key
// included); key 4 on the highlighted house goes to the menu screen.
TEST_F(FocusRuleE2e, FirstFocusAndEveryStopAreDrawn) {
    struct Case {
        const char* name;
        std::uint32_t screen;
    };
    constexpr Case kCases[] = {
        {"Calibrate Sensor", SCREEN_CAL_SENSOR},
        {"User Management", SCREEN_USER_MANAGEMENT},
    };
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.screen == SCREEN_CAL_SENSOR) {
            ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
            ASSERT_TRUE(FrontKey(kCalMenuKey));
            ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_MENU; }, 100));
            ASSERT_EQ(Now().item, kFirstListRow);  // Calibrate Sensor
            ASSERT_TRUE(FrontKey(kEnterKey));
        } else {
            ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kUserManagementRow, SCREEN_USER_MANAGEMENT));
        }
        ASSERT_TRUE(RunUntil([this, &c] { return Top() == c.screen; }, 100));
        RunMs(100);
        ExpectFocusDrawn("opened");
        std::set<std::uint32_t> seen{Now().item};
        bool home_seen = false;
        for (int n = 0; n < kMaxSteps; ++n) {
            const std::vector<std::uint8_t> before = ShownFrame();
            ASSERT_TRUE(FrontKey(kFocusKey));
            ASSERT_EQ(Top(), c.screen);
            const std::uint32_t item = Now().item;
            ExpectFocusDrawn("after key 1");
            EXPECT_NE(ShownFrame(), before) << "the focus went to " << item << ", nothing shows";
            home_seen = home_seen || item == WID_HOME_KEY;
            if (!seen.insert(item).second) {
                break;  // round: every stop on it was drawn
            }
        }
        ASSERT_LT(seen.size(), static_cast<std::size_t>(kMaxSteps)) << "no round";
        ASSERT_TRUE(home_seen) << "the house is not a stop";
        ASSERT_NO_FATAL_FAILURE(FocusOn(WID_HOME_KEY));
        ASSERT_TRUE(FrontKey(kEnterKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 100))
            << "top 0x" << std::hex << Top();
    }
}

// The concentration curve's table: the page does not draw the title's house and path key, so
// the focus key passes them over and every stop it gives, round the screen, is one the page draws
// highlighted: on the first page (key 1 the ordinary focus key) and on the second (key 2 pages
// on, key 1 becomes the table's own focus key, whose walk passes the title keys too).
TEST_F(FocusRuleE2e, FocusKeyPassesOverStopsThePageDoesNotDraw) {
    constexpr int kMorePageKey = 2;
    constexpr int kBackKey = 3;
    struct Case {
        const char* name;
        int pages_on;  // presses of key 2
        std::uint8_t focus_code;
    };
    constexpr Case kCases[] = {
        {"first page", 0, 0x02},
        {"second page", 1, 0x21},
    };
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    const auto drawn = [] {
        std::lock_guard lock(GUI_DisplayLock());
        const std::uint16_t element = UiTopScreen->focused_element;
        for (std::int16_t o =
                 element <= 0xFF ? GUI_FindSelectable(static_cast<std::uint8_t>(element), -1) : -1;
             o >= 0; o = GUI_FindSelectable(static_cast<std::uint8_t>(element), o)) {
            if (UiDisplayObjects[o].item.box_drawn != 0) {
                return true;
            }
        }
        return false;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Post({EVT_OPEN_SCREEN, SCREEN_CONC_CURVE, 0, 1});
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONC_CURVE; }, 100));
        RunMs(100);
        for (int n = 0; n < c.pages_on; ++n) {
            ASSERT_TRUE(FrontKey(kMorePageKey));
            RunMs(100);
        }
        {
            std::lock_guard lock(GUI_DisplayLock());
            ASSERT_EQ(SoftKeyCells[kFocusKey - 1].action, c.focus_code);
        }
        std::set<std::uint32_t> seen;
        for (int n = 0; n < kMaxSteps && seen.insert(Now().item).second; ++n) {
            ASSERT_TRUE(FrontKey(kFocusKey));
            ASSERT_EQ(Top(), SCREEN_CONC_CURVE);
            EXPECT_TRUE(drawn()) << "after " << n + 1 << " presses the focus is on " << Now().item
                                 << " (element " << Now().element
                                 << "), which the page does not draw";
        }
        EXPECT_GT(seen.size(), 1U) << "key 1 does not move the focus";
        ASSERT_TRUE(FrontKey(kBackKey));
        ASSERT_TRUE(RunUntil([this] { return Top() != SCREEN_CONC_CURVE; }, 100));
    }
}

// On the one-channel instrument a channel field offers a list of one entry, which never opens (a
// touch of the field changes nothing), so it is no stop of the focus: the screen opens with the
// focus elsewhere and drawn, key 1 round the screen never rests on the field, a touch of the field
// leaves the focus where it was, and key 4 then acts where the focus is (a list, a note or another
// screen opens, or the frame changes).
struct OneEntryCase {
    const char* name;
    std::uint32_t screen;
    std::uint32_t field;
};

class OneEntryFieldE2e : public FocusRuleE2e, public ::testing::WithParamInterface<OneEntryCase> {};

TEST_P(OneEntryFieldE2e, ChannelFieldOfOneEntryIsNoFocusStop) {
    const OneEntryCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    // Opened over the CONFIG menu, whose title keys it takes over.
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kConfigKey));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONFIG_MENU; }, 100));
    Post({EVT_OPEN_SCREEN, c.screen, 0, 0});
    ASSERT_TRUE(RunUntil([this, &c] { return Top() == c.screen; }, 100));
    RunMs(100);
    ASSERT_TRUE(ItemShown(c.field)) << "the channel field is not shown";
    const std::uint32_t first = Now().item;
    EXPECT_NE(first, c.field) << "the screen opens with the focus on the channel field";
    ExpectFocusDrawn("opened");

    std::set<std::uint32_t> seen{first};
    for (int n = 0; n < kMaxSteps; ++n) {
        ASSERT_TRUE(FrontKey(kFocusKey));
        ASSERT_EQ(Top(), c.screen);
        EXPECT_NE(Now().item, c.field) << "key 1 rests on the channel field after " << n + 1;
        ExpectFocusDrawn("after key 1");
        if (!seen.insert(Now().item).second) {
            break;
        }
    }
    ASSERT_LT(seen.size(), static_cast<std::size_t>(kMaxSteps)) << "no round";

    const std::uint32_t focused = Now().item;
    ASSERT_TRUE(Touch(c.field));
    EXPECT_EQ(Top(), c.screen);
    EXPECT_FALSE(ListOpen()) << "a list of one channel opened";
    EXPECT_EQ(Now().item, focused) << "the touch took the focus to the channel field";
    ExpectFocusDrawn("after the touch");

    const std::vector<std::uint8_t> before = ShownFrame();
    ASSERT_TRUE(FrontKey(kEnterKey));
    RunMs(100);
    EXPECT_TRUE(Top() != c.screen || ListOpen() || NoteOpen() || ShownFrame() != before)
        << "key 4 on item " << focused << " changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    OneChannel, OneEntryFieldE2e,
    ::testing::Values(OneEntryCase{"ChannelSetup", SCREEN_CHANNEL_SETUP, WID_CHS_CHANNEL},
                      OneEntryCase{"Maintenance", SCREEN_MAINTENANCE, ITEM_MAINT_CHANNEL},
                      OneEntryCase{"DigitalInputs", SCREEN_DIGITAL_INPUTS, WID_DIGIN_CHANNEL},
                      OneEntryCase{"QdxDiagnostics", SCREEN_QDX_DIAG, WID_QDX_DIAG_CHANNEL},
                      OneEntryCase{"CalibrationData", SCREEN_CAL_DATA, WID_CAL_DATA_CHANNEL_FIELD},
                      OneEntryCase{"SensorAlarm", SCREEN_SENSOR_ALARM, WID_SENSOR_ALARM_CHANNEL}),
    [](const ::testing::TestParamInfo<OneEntryCase>& param) {
        return std::string(param.param.name);
    });

// Sensor Info, opened from the INFO menu: the title's house is the home key and the path key
// beside it goes one level up. Key 4 with the highlight on the house and a touch of the house
// both go to the measurement screen's menu; a touch of the path key goes back to the INFO menu.
TEST_F(FocusRuleE2e, SensorInfoHouseAnswersKey4AndTouchAlike) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    const auto open_sensor_info = [this] {
        if (Top() != SCREEN_HOME_MENU) {
            ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        }
        ASSERT_TRUE(FrontKey(kInfoMenuKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_INFO_MENU; }, 100));
        ASSERT_NE(InfoMenuItems[kSensorInfoRecord].visible & 0xFF, 0U) << "the row is hidden";
        std::uint16_t shown = 0;
        for (std::size_t k = 0; k < kSensorInfoRecord; ++k) {
            shown += (InfoMenuItems[k].visible & 0xFF) != 0 ? 1 : 0;
        }
        ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(kFirstMenuRowArea + shown)));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_SENSOR_INFO; }, 100));
        RunMs(100);
        ExpectFocusDrawn("Sensor Info opened");
    };
    struct Case {
        const char* name;
        std::uint16_t area;  // touched; none: key 4 with the focus on the house
        std::uint32_t leads_to;
    };
    constexpr std::uint16_t kKey4 = 0xFFFF;
    constexpr Case kCases[] = {
        {"key 4 on the house", kKey4, SCREEN_HOME_MENU},
        {"house touched", kHouseArea, SCREEN_HOME_MENU},
        {"path key touched", kPathKeyArea, SCREEN_INFO_MENU},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(open_sensor_info());
        if (c.area == kKey4) {
            ASSERT_NO_FATAL_FAILURE(FocusOn(WID_HOME_KEY));
            ExpectFocusDrawn("on the house");
            ASSERT_TRUE(FrontKey(kEnterKey));
        } else {
            ASSERT_TRUE(TouchAt(c.area));
        }
        EXPECT_TRUE(RunUntil([this, &c] { return Top() == c.leads_to; }, 100))
            << "top 0x" << std::hex << Top();
        if (Top() == SCREEN_INFO_MENU) {
            ASSERT_TRUE(FrontKey(3));
            ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 100));
        }
    }
}

}  // namespace

// The paged set-up screens (the digital-sensor set-up of a pH sensor, two pages; the PID
// controller): their page keys are no stops of the focus key, and a touch of one leaves the focus
// where it was, so that key 4 still presses an item that acts. A touch of the key a page greys
// (back on the first page, on on the last) used to move the focus onto it, and key 4 then pressed
// nothing.
TEST_F(FocusRuleE2e, TouchedPageKeyLeavesKey4OnAnItemThatActs) {
    constexpr std::size_t kQdxSetupRow = 3;  // in ConfigMenuItems
    constexpr std::size_t kPidSetupRow = 10;
    struct Case {
        const char* name;
        std::size_t row;
        std::uint32_t screen;
        std::vector<std::uint32_t> touched;  // page keys, in order
    };
    const Case kCases[] = {
        {"sensor set-up: back greyed on the first page",
         kQdxSetupRow,
         SCREEN_QDX_SETUP,
         {WID_PAGE_UP}},
        {"sensor set-up: on greyed on the last page",
         kQdxSetupRow,
         SCREEN_QDX_SETUP,
         {WID_PAGE_DOWN, WID_PAGE_DOWN}},
        {"sensor set-up: on, then back",
         kQdxSetupRow,
         SCREEN_QDX_SETUP,
         {WID_PAGE_DOWN, WID_PAGE_UP}},
        {"PID: back greyed on the first page", kPidSetupRow, SCREEN_PID_SETUP, {WID_PAGE_UP}},
    };
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenConfigRow(c.row, c.screen));
        ASSERT_TRUE(c.screen != SCREEN_QDX_SETUP || UI_ScreenQdxSetup_IsPaged() == 1U)
            << "a pH sensor's set-up has two pages";
        for (const std::uint32_t key : c.touched) {
            ASSERT_TRUE(Touch(key));
            RunMs(100);
            ASSERT_EQ(Top(), c.screen);
            EXPECT_NE(Now().item, key) << "the touched page key took the focus";
        }
        ExpectFocusDrawn("after the page keys");
        const std::vector<std::uint8_t> before = ShownFrame();
        ASSERT_TRUE(FrontKey(kEnterKey));
        RunMs(100);
        EXPECT_TRUE(Top() != c.screen || ShownFrame() != before)
            << "key 4 on item " << Now().item << " changes nothing";
        // Back to the measurement screen's menu for the next case.
        for (int n = 0; n < 4 && Top() != SCREEN_HOME_MENU && Top() != SCREEN_HOME; ++n) {
            ASSERT_TRUE(FrontKey(3));
            RunMs(100);
        }
    }
}

// A check list of one entry (the clean set-up's list): a touch of a row the page shows
// empty below the entry leaves the focus on the entry, and key 4 then marks it. The empty row used
// to take the focus, and key 4 then pressed nothing.
TEST_F(FocusRuleE2e, EmptyCheckListRowLeavesKey4OnTheEntry) {
    constexpr std::size_t kCleanSetupRow = 6;      // in ConfigMenuItems
    constexpr std::uint16_t kEventsListArea = 37;  // opens the check list
    constexpr std::uint32_t kFirstCheckRow = 12382;
    constexpr std::uint16_t kEmptyRowAreas[] = {14, 15, 16};  // rows 2-4 of the popup
    const auto first_mark = [] {
        std::lock_guard lock(GUI_DisplayLock());
        const auto* list = reinterpret_cast<const CheckListWidget*>(
            UiTopScreen != nullptr ? UI_Widget_FindById(&UiTopScreen->header, WID_CHECK_LIST)
                                   : nullptr);
        return list != nullptr && list->count == 1 ? int{*list->marks[0]} : -1;
    };
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kCleanSetupRow, SCREEN_CLEAN_SETUP));
    for (const std::uint16_t area : kEmptyRowAreas) {
        SCOPED_TRACE(area);
        if (Top() != SCREEN_CHECK_LIST) {
            ASSERT_TRUE(TouchAt(kEventsListArea));
            ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CHECK_LIST; }, 100));
        }
        const int mark = first_mark();
        ASSERT_NE(mark, -1) << "the list is a check list of one entry";
        ASSERT_EQ(Now().item, kFirstCheckRow);
        ASSERT_TRUE(TouchAt(area));
        EXPECT_EQ(Now().item, kFirstCheckRow) << "the empty row took the focus";
        ExpectFocusDrawn("after the empty row");
        ASSERT_TRUE(FrontKey(kEnterKey));
        RunMs(100);
        EXPECT_EQ(first_mark(), mark ^ 1) << "key 4 did not mark the entry";
    }
}

namespace {

// The set-up pages with a path key (Channel Setup, Digital Inputs), opened over the CONFIG menu:
// a touch of the title's house does what key 4 does with the focus on the framed house.
TEST_F(FocusRuleE2e, SetupPageHouseAnswersTouchAsKey4) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    bool started = true;
    for (const std::uint32_t screen : {SCREEN_CHANNEL_SETUP, SCREEN_DIGITAL_INPUTS}) {
        SCOPED_TRACE(testing::Message() << "screen 0x" << std::hex << screen);
        std::uint32_t by_key = 0;
        for (const bool by_touch : {false, true}) {
            SCOPED_TRACE(by_touch ? "house touched" : "key 4 on the house");
            if (!started) {
                Restart();  // the measurement screen again
                ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 3000));
                RunMs(500);
            }
            started = false;
            ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
            ASSERT_TRUE(FrontKey(kConfigKey));
            ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONFIG_MENU; }, 100));
            Post({EVT_OPEN_SCREEN, screen, 0, 0});
            ASSERT_TRUE(RunUntil([this, screen] { return Top() == screen; }, 100));
            RunMs(100);
            if (by_touch) {
                ASSERT_TRUE(TouchAt(kHouseArea));
            } else {
                ASSERT_NO_FATAL_FAILURE(FocusOn(WID_HOME_KEY));
                ExpectFocusDrawn("on the house");
                ASSERT_TRUE(FrontKey(kEnterKey));
            }
            RunMs(500);
            if (!by_touch) {
                by_key = Top();
                EXPECT_NE(by_key, screen) << "key 4 on the house does nothing";
            } else {
                EXPECT_EQ(Top(), by_key) << "a touch of the house leads elsewhere than key 4";
            }
        }
    }
}

}  // namespace

namespace {

// DLI / ACT Info opened from the measurement screen (key 3): its title stands on its own, so
// with the focus on the house the focused look is drawn on the house alone; the key beside it
// (an empty path key of the same item) used to take the focused look as well.
TEST_F(FocusRuleE2e, DliActInfoFromTheMeasurementScreenShowsOneFocusLook) {
    constexpr int kHouseRight = 40;  // the title's house: x 2-40
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    Post({EVT_OPEN_SCREEN, SCREEN_DLI_ACT_INFO, 0, 1});
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_DLI_ACT_INFO; }, 100));
    RunMs(100);
    ASSERT_NO_FATAL_FAILURE(FocusOn(WID_HOME_KEY));
    ExpectFocusDrawn("on the house");
    int right = -1;
    {
        std::lock_guard lock(GUI_DisplayLock());
        const auto id = static_cast<std::uint8_t>(UiPageState.highlighted);
        for (std::int16_t o = GUI_FindSelectable(id, -1); o >= 0; o = GUI_FindSelectable(id, o)) {
            const ItemState& item = UiDisplayObjects[o].item;
            if (item.box_drawn != 0) {
                right = std::max<int>(right, item.drawn_box[2]);
            }
        }
    }
    EXPECT_GE(right, 0) << "nothing drawn focused";
    EXPECT_LE(right, kHouseRight) << "the focused look reaches past the house, to x " << right;
}

}  // namespace
