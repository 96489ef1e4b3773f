// Returns to a paged set-up page, by touch: a keyboard opened from the page after the first one
// closes (a value taken, or Back) onto that page as it was left: its labels, values, pager and
// touch areas, the frame what the page draws afresh, and its page keys page.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_system.h"
#include "gui_display.h"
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
     u"11"},
    {"SetPointsDelay",
     kSetPointsRow,
     SCREEN_SET_POINTS,
     {{ITEM_SP_TYPE, u"High"}, {WID_PAGE_DOWN, nullptr}, {ITEM_SP_RELAY, u"#2"}},
     ITEM_SP_DELAY,
     &PagedReturnE2e::RelayPage,
     u"5"},
    {"SetPointsHysteresis",
     kSetPointsRow,
     SCREEN_SET_POINTS,
     {{ITEM_SP_TYPE, u"High"}, {WID_PAGE_DOWN, nullptr}, {ITEM_SP_RELAY, u"#2"}},
     ITEM_SP_HYSTERESIS,
     &PagedReturnE2e::RelayPage,
     u"1"},
    {"PidPulseLength",
     kPidRow,
     SCREEN_PID_SETUP,
     {{WID_PAGE_DOWN, nullptr}},
     ITEM_PID_ROW_4,
     &PagedReturnE2e::PulseLengthPage,
     u"30"},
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

INSTANTIATE_TEST_SUITE_P(Pages, PagedReturnE2e, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.what); });

}  // namespace
}  // namespace paged_return_e2e
