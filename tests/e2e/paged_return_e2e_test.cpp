// Returns to a paged set-up page, by touch: a keyboard opened from the page after the first one
// closes (a value taken, or Back) onto that page as it was left, and so do a row's list, the note
// over the keyboard and the save question: its labels, values, pager and touch areas, the frame
// what the page draws afresh, and its page keys page.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_system.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "screen_test.h"
#include "ui_codes.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_screen_aout_setup.h"
#include "ui_screen_pid_setup.h"
#include "ui_screen_set_points.h"

namespace paged_return_e2e {
namespace {

using Frame = std::vector<std::uint8_t>;

constexpr int kConfigKey = 4;                 // front key of SCREEN_HOME_MENU
constexpr int kFocusNextKey = 1;              // front key of the set-up screens
constexpr std::size_t kAnalogOutputsRow = 1;  // in ConfigMenuItems
constexpr std::size_t kSetPointsRow = 2;
constexpr std::size_t kPidRow = 10;

// One touch on the way to the last page: an item, and the entry chosen on the list it opens
// (none: the touch alone).
struct Step {
    std::uint32_t item;
    const char16_t* choice;
};

class PagedReturnE2e;

struct PagedCase {
    const char* what;
    friend void PrintTo(const PagedCase& c, std::ostream* os) { *os << c.what; }
    std::size_t config_row;
    std::uint32_t screen;
    Step steps[3];        // from the first page to the last one, up to the first {0, nullptr}
    std::uint32_t field;  // on the last page: opens a keyboard
    bool (PagedReturnE2e::*on_last_page)() const;  // what only the last page shows is shown
    const char16_t* typed;
    Step list;                 // on the last page: a row's list and the entry chosen on it again
    const char16_t* too_high;  // typed into the field's keyboard: a note says it is too high
};

class PagedReturnE2e : public e2e::PhTwoPointE2e, public ::testing::WithParamInterface<PagedCase> {
  public:
    // The last pages: their first label, or the set point's relay rows.
    bool AoutTypePage() const { return ElementText(WID_AOUT_LABEL_ROW1) == u"Aout Type"; }
    bool RelayPage() const { return Touchable(ITEM_SP_HOLD_MODE); }
    bool PulseLengthPage() const { return ElementText(WID_PID_SLOT_LABEL) == u"Pulse Length"; }

  protected:
    void OpenOnLastPage(const PagedCase& c) {
        ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
        RunMs(2000);
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kConfigKey));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(c.config_row));
        ASSERT_EQ(Top(), c.screen);
        for (const Step& step : c.steps) {
            if (step.item == 0) {
                break;
            }
            ASSERT_TRUE(Touch(step.item));
            if (step.choice != nullptr) {
                ASSERT_TRUE(Choose(step.choice));
            }
            ASSERT_EQ(Top(), c.screen);
        }
        ASSERT_TRUE(Touchable(c.field));
        ASSERT_TRUE((this->*c.on_last_page)());
        // The highlight on the field, as a touch of it leaves it.
        for (int k = 0; k < 12 && FocusedItem() != c.field; ++k) {
            ASSERT_TRUE(FrontKey(kFocusNextKey));
        }
        ASSERT_EQ(FocusedItem(), c.field);
    }
    static bool NoteShown() {
        std::lock_guard lock(GUI_DisplayLock());
        WidgetHeader* note = UiTopScreen != nullptr
                                 ? UI_Widget_FindById(&UiTopScreen->header, WID_NOTE_POPUP)
                                 : nullptr;
        return note != nullptr && note->enabled != 0;
    }
    static std::uint32_t FocusedItem() {
        std::lock_guard lock(GUI_DisplayLock());
        return UiTopScreen != nullptr ? UiTopScreen->focused_item : 0;
    }
    // The touch areas of the drawn page, as ids.
    static std::vector<std::uint16_t> Areas() {
        std::lock_guard lock(GUI_DisplayLock());
        std::vector<std::uint16_t> areas;
        for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
            areas.push_back(GUI_TouchAreas()[k].touch_id);
        }
        return areas;
    }
    // The keyboard of the field closes (typed: on Enter; empty: on Back) onto the screen.
    void KeyboardOfField(const PagedCase& c, const std::u16string& typed) {
        ASSERT_TRUE(Touch(c.field));
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        if (typed.empty()) {
            ASSERT_TRUE(TouchKey(UI_KEYBOARD_BACK_KEY));
        } else {
            ASSERT_TRUE(TypeNumber(std::u16string(12, u'\b') + typed));
        }
        RunMs(300);
        ASSERT_EQ(Top(), c.screen);
    }
    // The page shown is what it draws afresh, with the touch areas and the frame of the last page
    // as it was left.
    void ExpectPageAsLeft(const std::string& name, const Frame& left,
                          const std::vector<std::uint16_t>& areas) {
        const Frame shown = ShownFrame();
        EXPECT_TRUE(shown == DrawnFrame()) << "the page is not what it draws afresh";
        EXPECT_TRUE(Areas() == areas) << "the touch areas are not the last page's";
        EXPECT_TRUE(test_support::FramesMatch(name, left.data(), shown.data()));
    }
};

const PagedCase kCases[] = {
    {"AnalogOutputsMaxValue",
     kAnalogOutputsRow,
     SCREEN_AOUT_SETUP,
     {{WID_PAGE_DOWN, nullptr}},
     ITEM_AOUT_ROW3,
     &PagedReturnE2e::AoutTypePage,
     u"11",
     {ITEM_AOUT_TYPE, u"Normal"},
     u"99999999"},
    {"SetPointsDelay",
     kSetPointsRow,
     SCREEN_SET_POINTS,
     {{ITEM_SP_TYPE, u"High"}, {WID_PAGE_DOWN, nullptr}, {ITEM_SP_RELAY, u"#2"}},
     ITEM_SP_DELAY,
     &PagedReturnE2e::RelayPage,
     u"5",
     {ITEM_SP_HOLD_MODE, u"Off"},
     nullptr},
    {"SetPointsHysteresis",
     kSetPointsRow,
     SCREEN_SET_POINTS,
     {{ITEM_SP_TYPE, u"High"}, {WID_PAGE_DOWN, nullptr}, {ITEM_SP_RELAY, u"#2"}},
     ITEM_SP_HYSTERESIS,
     &PagedReturnE2e::RelayPage,
     u"1",
     {ITEM_SP_POLARITY, u"Normal"},
     u"99"},
    {"PidPulseLength",
     kPidRow,
     SCREEN_PID_SETUP,
     {{WID_PAGE_DOWN, nullptr}},
     ITEM_PID_ROW_4,
     &PagedReturnE2e::PulseLengthPage,
     u"30",
     {ITEM_PID_ROW_1, u"Relay PL"},
     u"999"},
};

// From the last page: Back on the keyboard, then its value typed again, each time the page as it
// was left; then a new value, which the page shows, and the page keys page back and on.
TEST_P(PagedReturnE2e, KeyboardClosesOntoTheLastPageAsItWas) {
    const PagedCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenOnLastPage(c));
    const Frame left = ShownFrame();
    const std::vector<std::uint16_t> areas = Areas();
    const std::u16string shown_value = ItemText(c.field);

    ASSERT_NO_FATAL_FAILURE(KeyboardOfField(c, u""));
    ExpectPageAsLeft(std::string(c.what) + "_back", left, areas);
    ASSERT_NO_FATAL_FAILURE(KeyboardOfField(c, shown_value));
    ExpectPageAsLeft(std::string(c.what) + "_same", left, areas);

    ASSERT_NO_FATAL_FAILURE(KeyboardOfField(c, c.typed));
    EXPECT_EQ(ItemText(c.field).substr(0, std::u16string(c.typed).size()), c.typed);
    const Frame shown = ShownFrame();
    EXPECT_TRUE(shown == DrawnFrame()) << "the page is not what it draws afresh";
    EXPECT_TRUE(Areas() == areas) << "the touch areas are not the last page's";
    ASSERT_TRUE(Touch(WID_PAGE_UP));
    EXPECT_FALSE((this->*c.on_last_page)()) << "the page key did not page back";
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    EXPECT_TRUE((this->*c.on_last_page)()) << "the page key did not page on";
    EXPECT_TRUE(Touchable(c.field));
}

// From the last page, each other popup a page offers closes onto it as it was: a row's list with
// its entry chosen again, the note over the field's keyboard (a value too high) closed by its Exit
// and the keyboard left, the save question of the back key cancelled. Each is done twice: the
// second return shows the frame and touch areas of the first, which are the page drawn afresh,
// and the last page's page keys still page.
TEST_P(PagedReturnE2e, ListNoteAndQuestionCloseOntoTheLastPageAsItWas) {
    constexpr std::uint32_t kNoteExit = 12352;
    const PagedCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenOnLastPage(c));
    const auto list = [&] {
        ASSERT_TRUE(Touch(c.list.item));
        ASSERT_TRUE(Choose(c.list.choice));
        RunMs(200);
        ASSERT_EQ(Top(), c.screen);
    };
    const auto note = [&] {
        ASSERT_TRUE(Touch(c.field));
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        ASSERT_TRUE(TypeNumber(std::u16string(12, u'\b') + c.too_high));
        ASSERT_TRUE(NoteShown()) << "no note on a value too high";
        ASSERT_TRUE(TouchKey(kNoteExit));
        ASSERT_FALSE(NoteShown());
        ASSERT_TRUE(TouchKey(UI_KEYBOARD_BACK_KEY));
        RunMs(300);
        ASSERT_EQ(Top(), c.screen);
    };
    const auto question = [&] {
        ASSERT_TRUE(Touch(WID_BACK_KEY));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
        ASSERT_TRUE(Touch(ITEM_CANCEL));
        ASSERT_TRUE(RunUntil([this, &c] { return Top() == c.screen; }, 50));
        RunMs(200);
    };
    struct Path {
        const char* name;
        std::function<void()> close;
        bool offered;
    };
    const Path paths[] = {{"list", list, c.list.item != 0},
                          {"note", note, c.too_high != nullptr},
                          {"question", question, true}};
    for (const Path& path : paths) {
        if (!path.offered) {
            continue;
        }
        SCOPED_TRACE(path.name);
        ASSERT_NO_FATAL_FAILURE(path.close());
        ASSERT_TRUE((this->*c.on_last_page)()) << "not on the last page";
        const Frame left = ShownFrame();
        const std::vector<std::uint16_t> areas = Areas();
        ASSERT_NO_FATAL_FAILURE(path.close());
        ExpectPageAsLeft(std::string(c.what) + "_" + path.name, left, areas);
    }
    ASSERT_TRUE(Touch(WID_PAGE_UP));
    EXPECT_FALSE((this->*c.on_last_page)()) << "the page key did not page back";
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    EXPECT_TRUE((this->*c.on_last_page)()) << "the page key did not page on";
}

INSTANTIATE_TEST_SUITE_P(Pages, PagedReturnE2e, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.what); });

}  // namespace
}  // namespace paged_return_e2e
