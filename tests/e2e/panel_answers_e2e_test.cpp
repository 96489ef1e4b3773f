// The panel answers, touched as a user touches it: a note over the keyboard closes on its drawn
// Exit key and the keyboard answers again; a choice list closes on a touch of any row, the chosen
// one included, and the screen under it answers again (its rows, its list's paging keys, its
// front keys); the save question takes one answer; Enter on a row slot a menu page leaves empty
// does nothing. Every touch goes the front end's way (e2e_system.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "cal_wizard.h"
#include "e2e_system.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "panel_e2e.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_custom_key.h"
#include "ui_screen_service.h"
#include "ui_screen_set_points.h"
#include "wizard_pattern.h"

namespace {

using e2e::PanelE2e;

constexpr int kCalKey = 3;  // front keys of SCREEN_HOME_MENU
// The menus' and set-up screens' front keys: focus next, back, enter.
constexpr int kFocusNextFrontKey = 1;
constexpr int kBackFrontKey = 3;
constexpr int kEnterFrontKey = 4;
constexpr std::uint16_t kFifthRowArea = 10;  // of a paged menu's rows (6-10)
constexpr std::uint16_t kPagerDownArea = 11;
using e2e::kFirstMenuRowArea;
constexpr std::size_t kSetPointsRow = 2;  // in ConfigMenuItems
constexpr std::size_t kServiceRow = 11;
constexpr std::size_t kCustomKeyRow = 15;
constexpr std::uint16_t kParamCustomKey = 369;
constexpr std::uint8_t kLockScreen = 1;        // option list 40
constexpr std::uint32_t kHomeKey = 12353;      // navigation item of the set-up screens
constexpr std::uint32_t kNoteExitKey = 12352;  // the note popup's drawn Exit key
constexpr std::uint32_t kListBackKey = 12294;  // a long choice list's paging keys
constexpr std::uint32_t kListNextKey = 12299;
constexpr std::uint16_t kListNextArea = 27;
constexpr char16_t kTooHigh[] = u"Invalid Entry.  Value is too high.";

class PanelAnswersE2e : public PanelE2e {
  protected:
    // The display shows what the top screen draws afresh: no popup left over it. (Drawing afresh
    // mends what it finds, so the shown frame is taken first.)
    static bool ShowsTheTopScreen() {
        const std::vector<std::uint8_t> shown = ShownFrame();
        return shown == DrawnFrame();
    }
    static bool PageHasArea(std::uint16_t touch_id) {
        std::lock_guard lock(GUI_DisplayLock());
        for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
            if (GUI_TouchAreas()[k].touch_id == touch_id) {
                return true;
            }
        }
        return false;
    }
    // On the keyboard: number is rejected with the "too high" note; the note's drawn Exit key
    // closes it, the display shows the keyboard's page again (nothing of the note left), and the
    // keyboard answers: the rejected number deleted and accepted typed leave it for opener.
    void RejectedThenAccepted(const std::u16string& number, const std::u16string& accepted,
                              std::uint32_t opener) {
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        ASSERT_TRUE(TypeNumber(number));
        ASSERT_TRUE(NoteOpen());
        EXPECT_EQ(std::u16string(UiVar_note_line_2), kTooHigh);
        ASSERT_TRUE(TouchKey(kNoteExitKey));
        EXPECT_FALSE(NoteOpen());
        EXPECT_EQ(Top(), SCREEN_KEYBOARD);
        EXPECT_TRUE(ShowsTheTopScreen()) << "the note is still drawn";
        ASSERT_TRUE(TypeNumber(std::u16string(number.size(), u'\b') + accepted));
        RunMs(200);
        EXPECT_EQ(Top(), opener);
    }
};

// A set point's High value of 99 (pH) over the keyboard of its row.
TEST_F(PanelAnswersE2e, NoteOverTheSetPointKeyboardClosesOnItsExitKey) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSetPointsRow, SCREEN_SET_POINTS));
    ASSERT_TRUE(Touch(ITEM_SP_TYPE));
    ASSERT_TRUE(Choose(u"High"));
    ASSERT_TRUE(Touch(ITEM_SP_ROW4));
    ASSERT_NO_FATAL_FAILURE(RejectedThenAccepted(u"99", u"7", SCREEN_SET_POINTS));
    EXPECT_EQ(ItemText(ITEM_SP_ROW4).substr(0, 1), u"7");
    EXPECT_TRUE(ShowsTheTopScreen());
}

// The same on a calibration point's reference: ORP 1-point, a reference far above its limit.
TEST_F(PanelAnswersE2e, NoteOverTheReferenceKeyboardClosesOnItsExitKey) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kCalKey));
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_MENU);
    ASSERT_TRUE(TouchAt(kFirstMenuRowArea));
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_UNIT_ROW));
    ASSERT_TRUE(Choose(u"ORP"));
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E76) == u"Point1"; }, 500));
    ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
    ASSERT_NO_FATAL_FAILURE(RejectedThenAccepted(u"99999", u"240", SCREEN_CAL_WIZARD));
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE).substr(0, 3), u"240");
}

// A touch on the row that holds the mark closes the list like any other row, and the screen
// answers again: its rows, the list's Next and Back, its front keys.
TEST_F(PanelAnswersE2e, ChoiceListClosesOnItsChosenRowAndTheScreenAnswers) {
    struct Case {
        const char* name;
        std::size_t config_row;
        std::uint32_t screen;
        std::uint32_t item;
        const char16_t* other;  // another entry on the list's first page
    };
    constexpr Case kCases[] = {
        {"Service test list (long)", kServiceRow, SCREEN_SERVICE, WID_SERVICE_TEST, u"Read Aout"},
        {"set point type list (short)", kSetPointsRow, SCREEN_SET_POINTS, ITEM_SP_TYPE, u"High"},
    };
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenConfigRow(c.config_row, c.screen));
        const std::u16string chosen = ItemText(c.item);
        ASSERT_TRUE(Touch(c.item));
        ASSERT_TRUE(ListOpen());
        ASSERT_TRUE(Choose(chosen));
        EXPECT_FALSE(ListOpen());
        EXPECT_EQ(Top(), c.screen);
        EXPECT_EQ(ItemText(c.item), chosen);
        EXPECT_TRUE(ShowsTheTopScreen()) << "the list is still drawn";

        ASSERT_TRUE(Touch(c.item));
        ASSERT_TRUE(ListOpen());
        if (PageHasArea(kListNextArea)) {
            const std::vector<std::uint8_t> first_page = ShownFrame();
            ASSERT_TRUE(TouchKey(kListNextKey));
            EXPECT_TRUE(ShownFrame() != first_page) << "Next does not page";
            ASSERT_TRUE(TouchKey(kListBackKey));
            EXPECT_TRUE(ShownFrame() == first_page) << "Back does not page back";
        }
        ASSERT_TRUE(Choose(c.other));
        EXPECT_FALSE(ListOpen());
        EXPECT_EQ(ItemText(c.item), c.other);
        EXPECT_TRUE(ShowsTheTopScreen());

        ASSERT_TRUE(FrontKey(kBackFrontKey));
        ASSERT_TRUE(RunUntil([this, &c] { return Top() != c.screen; }, 50));
        if (Top() == SCREEN_QUESTION) {
            ASSERT_TRUE(Touch(ITEM_NO));
        }
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONFIG_MENU; }, 100));
        ASSERT_TRUE(TouchKey(kHomeKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
    }
}

// Found by the random walk (seed 3): Yes of "Save Changes ?" starts the save and the question
// waits for the store; a touch of No meanwhile ran the No action as well, and its back and the
// confirm's back (the commit finished within the same tick) closed five screens, down to the
// start screen, which answers nothing. The answer is given once: the keys wait with the save.
TEST_F(PanelAnswersE2e, QuestionTakesOneAnswerWhileItsSaveRuns) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kCustomKeyRow, SCREEN_CUSTOM_KEY));
    ASSERT_TRUE(Touch(WID_CUSTOM_KEY_FUNCTION));
    ASSERT_TRUE(Choose(u"Lock Screen"));
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
    HoldCommits(true);
    ASSERT_TRUE(Touch(ITEM_YES));
    ASSERT_EQ(Top(), SCREEN_QUESTION) << "the save is still running";
    ASSERT_TRUE(Touch(ITEM_NO));
    RunMs(1000);
    EXPECT_EQ(Top(), SCREEN_QUESTION) << "No went back while Yes saved";
    HoldCommits(false);
    ASSERT_TRUE(RunUntil([this] { return Top() != SCREEN_QUESTION; }, 500));
    RunMs(2000);
    EXPECT_EQ(Top(), SCREEN_CONFIG_MENU);
    EXPECT_EQ(StoredByte(kParamCustomKey), kLockScreen);
    ASSERT_TRUE(TouchKey(kHomeKey));
    EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
}

// Found by the random walk under AddressSanitizer: the highlight on the fifth row of the CAL
// menu, the next page (which shows two rows) by its pager, and Enter (front key 4) activated
// row slot 5 of that page, reading the record past the end of the menu's rows. The focus does
// not stay on a slot the page does not draw: it goes to the row the page highlights, the first
// of the page, and key 4 opens that row.
TEST_F(PanelAnswersE2e, EnterOnARowSlotTheNextPageLeavesEmptyDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kCalKey));
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_MENU);
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(FrontKey(kFocusNextFrontKey));
    }
    ASSERT_TRUE(TouchAt(kPagerDownArea));
    ASSERT_FALSE(PageHasArea(kFifthRowArea)) << "the second page is full";
    {
        std::lock_guard lock(GUI_DisplayLock());
        EXPECT_EQ(UiTopScreen->focused_item, 12289U) << "the focus is not on the first row";
        EXPECT_EQ(UiPageState.highlighted, UiTopScreen->focused_element);
    }
    ASSERT_TRUE(FrontKey(kEnterFrontKey));
    RunMs(500);
    EXPECT_NE(Top(), SCREEN_CAL_MENU) << "key 4 does not open the highlighted row";
}

}  // namespace
