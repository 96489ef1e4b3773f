// The sensor information of the command conductivity sensor Kondrix by touch (the menu key, INFO,
// the Sensor Info row): the conductivity sensor's information fills two pages. The lower page key
// turns to the second page (temperature element, electrode, materials), the upper page key back
// to the first, which is then drawn as it was at the opening; on each page the key that leads
// nowhere further is shown inactive.
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app_channel.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_page.h"
#include "gui_screen.h"
#include "sensor_catalogue_e2e.h"
#include "ui_codes.h"
#include "ui_menus.h"
#include "ui_screen_sensor_ident.h"

namespace {

using e2e::kChannel;

constexpr int kInfoKey = 1;                   // front key of the home menu's INFO
constexpr std::size_t kSensorInfoRecord = 4;  // InfoMenuItems
using e2e::kFirstMenuRowArea;
constexpr std::size_t kMenuRows = 5;

// The page's body, the information rows left of the page keys (pixels 0-239 of lines 64-205):
// the focus (on the channel row at the opening, then on the touched page key) is drawn outside it.
std::vector<std::uint8_t> Body(const std::vector<std::uint8_t>& frame) {
    constexpr std::size_t kTop = 64;
    constexpr std::size_t kBottom = 205;
    constexpr std::size_t kBytes = 240 / 2;
    std::vector<std::uint8_t> body;
    for (std::size_t y = kTop; y <= kBottom; ++y) {
        const auto row = frame.begin() + static_cast<std::ptrdiff_t>(y * GUI_STRIDE);
        body.insert(body.end(), row, row + kBytes);
    }
    return body;
}

class SensorInfoE2e : public e2e::SensorCatalogueE2e {
  protected:
    void StartKondrix() {
        ASSERT_NO_FATAL_FAILURE(StartDigital());
        ASSERT_NO_FATAL_FAILURE(AttachSensor("Kondrix"));
    }
    // From the measurement screen: the menu key, INFO, the Sensor Info row.
    void OpenSensorInfo() {
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kInfoKey));
        ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_INFO_MENU; }, 100));
        ASSERT_NE(InfoMenuItems[kSensorInfoRecord].visible & 0xFF, 0U) << "the row is hidden";
        std::size_t shown = 0;
        for (std::size_t k = 0; k < kSensorInfoRecord; ++k) {
            shown += (InfoMenuItems[k].visible & 0xFF) != 0 ? 1 : 0;
        }
        ASSERT_LT(shown, kMenuRows);
        ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(kFirstMenuRowArea + shown)));
        ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_SENSOR_INFO; }, 100));
        RunTicking([] { return false; }, 20);
    }
};

TEST_F(SensorInfoE2e, ConductivitySensorPagesTurnDownAndUp) {
    ASSERT_NO_FATAL_FAILURE(StartKondrix());
    ASSERT_NO_FATAL_FAILURE(OpenSensorInfo());
    const std::vector<std::uint8_t> first = DrawnFrame();
    EXPECT_TRUE(Touchable(WID_PAGE_DOWN));
    EXPECT_TRUE(ItemShown(WID_PAGE_DOWN));
    EXPECT_FALSE(ItemShown(WID_PAGE_UP)) << "the first page's upper key is not inactive";

    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_SENSOR_INFO);
    const std::vector<std::uint8_t> second = DrawnFrame();
    EXPECT_NE(Body(second), Body(first)) << "the page does not turn";
    EXPECT_TRUE(Touchable(WID_PAGE_UP));
    EXPECT_TRUE(ItemShown(WID_PAGE_UP));
    EXPECT_FALSE(ItemShown(WID_PAGE_DOWN)) << "the last page's lower key is not inactive";

    ASSERT_TRUE(Touch(WID_PAGE_UP));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_SENSOR_INFO);
    const std::vector<std::uint8_t> again = DrawnFrame();
    EXPECT_EQ(Body(again), Body(first)) << "the first page is not drawn again";
    EXPECT_TRUE(ItemShown(WID_PAGE_DOWN));
    EXPECT_FALSE(ItemShown(WID_PAGE_UP));
}

// After a page turn the focus is drawn where the keys act, and the focus key walks it over the
// turned page: the highlighted element is the focused item's, before and after key 1.
TEST_F(SensorInfoE2e, TurnedPagesKeepTheFocusDrawnWhereTheKeysAct) {
    ASSERT_NO_FATAL_FAILURE(StartKondrix());
    ASSERT_NO_FATAL_FAILURE(OpenSensorInfo());
    struct Focus {
        std::uint32_t item;
        std::int16_t element;
        std::int16_t highlighted;
    };
    const auto now = [] {
        std::lock_guard lock(GUI_DisplayLock());
        return Focus{
            UiTopScreen->focused_item, static_cast<std::int16_t>(UiTopScreen->focused_element),
            UiPageState.highlight_enabled != 0 ? UiPageState.highlighted : std::int16_t{-1}};
    };
    const auto expect_drawn = [&now](const char* where) {
        const Focus f = now();
        EXPECT_GE(f.highlighted, 0) << where << ": nothing drawn highlighted";
        EXPECT_EQ(f.highlighted, f.element) << where << ": focus on " << f.item;
        return f.item;
    };
    expect_drawn("opened");
    for (const std::uint32_t turn : {WID_PAGE_DOWN, WID_PAGE_UP}) {
        SCOPED_TRACE(turn == WID_PAGE_DOWN ? "turned down" : "turned up");
        ASSERT_TRUE(Touch(turn));
        RunTicking([] { return false; }, 20);
        ASSERT_EQ(Top(), SCREEN_SENSOR_INFO);
        const std::uint32_t before = expect_drawn("after the turn");
        ASSERT_TRUE(FrontKey(1));
        RunTicking([] { return false; }, 20);
        EXPECT_NE(expect_drawn("after key 1"), before) << "key 1 did not move the focus";
    }
}

}  // namespace
