// The PID controller set-up and its characteristic popup on their pages (layouts 166-168 and
// 175-177) against reference images (scripts/update-references writes them), with every shown
// row touchable on the page drawn.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "app_aout.h"
#include "app_pid.h"
#include "gui_display.h"
#include "gui_widget.h"
#include "home_screen_test_support.h"
#include "screen_test.h"
#include "ui_option_list.h"
#include "ui_screen_pid_setup.h"

namespace {

using home_screen_test::HomeScreens;

// The option list whose text Mode looks up, so the text chosen matches the mode number it passes.
constexpr std::uint8_t kPidListModes = 232;

class PidSetupPages : public HomeScreens {
  protected:
    void SetUp() override {
        HomeScreens::SetUp();
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(0, &config);
        // The unit code is set on channel 0's measurement entry at sensor_mode times 4, and the
        // active records are refreshed so that the pages draw with it.
        APP_SETTINGS_GetMeasurementEntry(0, config.sensor_mode * 4)->unit_code = 21;
        APP_SETTINGS_RefreshActiveRecords(0);
        // Every output source is set to 0xFF before the analog output edit copy is loaded, so the
        // copy starts from these values.
        for (std::uint8_t k = 0; k < APP_AOUT_COUNT; ++k) {
            APP_AOUT_GetConfig(k)->source = 0xFF;
        }
        UI_EditCopy_LoadAout();
        PidSettings p{};
        p.source = 0;
        p.display_line = 2;
        p.pulse_period_s = 30;
        p.max_pulse_frequency = 60;
        p.analog_range[0] = 1;
        p.analog_range[1] = 1;
        p.gain = 1.5f;
        p.tn_min = 2.5f;
        p.tv_min = 0.5f;
        p.set_point = 7.0f;
        p.dead_band = 0.5f;
        p.low_limit = 2.0f;
        p.low_corner = 4.0f;
        p.high_limit = 12.0f;
        p.high_corner = 10.0f;
        // 55.6 and -55.6 are the corner outputs that set point 7, dead band 0.5, limits 2 and 12
        // and corners 4 and 10 give, as worked in the characteristic test.
        p.low_output_percent = 55.6f;
        p.high_output_percent = -55.6f;
        p.relay[0] = 1;
        *APP_PID_GetSettings() = p;
        // The relay assignments are written before the relay edit copy is loaded from them.
        APP_RELAY_SetAssignment(PID_RELAY_SLOT, 1);
        APP_RELAY_SetAssignment(PID_RELAY_SLOT + 1, 0);
        UI_EditCopy_LoadPid();
        UI_EditCopy_LoadRelays();
    }
    // The display lock is held while the top screen is drawn, so the frame compared is drawn
    // whole.
    static void Draw() {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_DrawScreen(&UiTopScreen->header);
    }
    // Mode opens the mode row's choice and answers it with the list text and number of the mode.
    static void Mode(std::uint8_t mode) {
        Press(ITEM_PID_ROW_1);
        Choose(ITEM_PID_ROW_1, UI_OptionList_TextOf(kPidListModes, mode), mode);
    }
};

TEST_F(PidSetupPages, EveryPageMatchesItsReference) {
    struct Case {
        const char* reference;
        std::function<void()> step;
        std::uint32_t top;
        std::uint32_t layout;
    };
    // The steps run in order, each starting from the page the previous one left, so moving a case
    // changes what the later ones see.
    const Case cases[] = {
        {"pid_general", [] { Open(SCREEN_PID_SETUP); }, SCREEN_PID_SETUP, PAGE_PID_GENERAL},
        {"pid_relay_pl", [] { Press(WID_PAGE_DOWN); }, SCREEN_PID_SETUP, PAGE_PID_OUTPUTS},
        {"pid_relay_pf", [] { Mode(1); }, SCREEN_PID_SETUP, PAGE_PID_OUTPUTS},
        {"pid_aout",
         [] {
             Mode(2);
             Press(ITEM_PID_ROW_3);
             Choose(ITEM_PID_ROW_3, screens::RelayField::TextOf(2), 2);
         },
         SCREEN_PID_SETUP, PAGE_PID_OUTPUTS},
        {"pid_curve", [] { Press(WID_PAGE_DOWN); }, SCREEN_PID_SETUP, PAGE_PID_CURVE},
        {"pid_set_point", [] { Press(ITEM_PID_SP); }, SCREEN_PID_SETUP_PAGE, PAGE_PID_SET_POINT},
        {"pid_prop_limits",
         [] {
             // The back event leaves the popup for the curve page before the next item is pressed.
             Post({EVT_BACK, 1, 3, 0});
             Press(ITEM_PID_LIM);
         },
         SCREEN_PID_SETUP_PAGE, PAGE_PID_PROP_LIMITS},
        {"pid_corner_low",
         [] {
             Post({EVT_BACK, 1, 3, 0});
             Press(ITEM_PID_CP);
         },
         SCREEN_PID_SETUP_PAGE, PAGE_PID_CORNER},
        {"pid_corner_high", [] { Press(ITEM_PID_POPUP_DOWN); }, SCREEN_PID_SETUP_PAGE,
         PAGE_PID_CORNER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        c.step();
        // An assertion ends the loop at the first wrong page, since every later step depends on
        // it.
        ASSERT_EQ(Top(), c.top);
        ASSERT_EQ(UiTopScreen->layout, c.layout);
        Draw();
        test_support::ExpectFrame(c.reference);
        ExpectShownItemsTouchable();
    }
}

}  // namespace
