// Why no user reaches the TDL analyser's pressure, temperature and source-type lists on this
// instrument: they belong to the parameter setting's TDL page and the TDL quick setup, which a
// channel set up for a TDL analyser opens. The factory board (variant 0) accepts no analyser, its
// Channel Setup offers no TDL among the digital sensor types, and the Measurement menu leaves the
// TDL Quick Setup row out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "panel_e2e.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_channel_setup.h"

namespace {

constexpr std::size_t kConfigRowMeasurement = 0;
using e2e::kFirstMenuRowArea;

class TdlReachE2e : public e2e::PanelE2e {
  protected:
    // Every entry of the open drop-down (all its pages), as its texts.
    static std::vector<std::u16string> ListEntries() {
        std::lock_guard lock(GUI_DisplayLock());
        std::vector<std::u16string> entries;
        const DropDownWidget* list = OpenList();
        if (list == nullptr || list->text_ids == nullptr) {
            return entries;
        }
        for (std::uint8_t k = 0; k < list->count; ++k) {
            char16_t text[ITEM_TEXT_UNITS] = {};
            GUI_SetText(text, ITEM_TEXT_UNITS, list->text_ids[list->first + k]);
            entries.emplace_back(text);
        }
        return entries;
    }
};

TEST_F(TdlReachE2e, FactoryBoardOffersNoWayToATdlChannel) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kConfigRowMeasurement, SCREEN_MEASURE_MENU));
    EXPECT_EQ(MeasureMenuItems[UI_MEASURE_ROW_TDL_QUICK_SETUP].visible & 0xFF, 0U)
        << "TDL Quick Setup offered";
    ASSERT_TRUE(TouchAt(kFirstMenuRowArea));
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CHANNEL_SETUP);
    EXPECT_EQ(ItemText(WID_CHS_INTERFACE), u"QDX");  // the digital interface
    ASSERT_TRUE(Touch(WID_CHS_SENSOR_TYPE));
    const std::vector<std::u16string> types = ListEntries();
    EXPECT_NE(std::find(types.begin(), types.end(), u"pH/ORP"), types.end());
    EXPECT_EQ(std::find(types.begin(), types.end(), u"TDL"), types.end()) << "TDL offered";
}

}  // namespace
