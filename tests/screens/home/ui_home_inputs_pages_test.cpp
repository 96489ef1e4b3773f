// The general alarm, digital inputs and DLI/ACT screens on their pages (layouts 107, 121, 2219,
// 2217 and the conflict question on 2225), and the check lists of the general alarm's events and
// the clean cycle's channels with their row texts, against their reference images
// (scripts/update-references writes them).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>

#include "app_digin.h"
#include "app_relay.h"
#include "gui_display.h"
#include "screen_test.h"
#include "ui_edit_copy.h"
#include "ui_screen_clean_setup.h"
#include "ui_screen_digital_inputs.h"
#include "ui_screen_dli_act.h"
#include "ui_screen_general_alarm.h"
#include "ui_setup_test_support.h"

namespace {

// The fixture clears every relay source, then gives the general alarm relay 2 with a 15 s delay.
// It sets the alarm events and the digital input settings, and loads the edit copies last so they
// carry all of these values.
class HomeInputsPages : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
        Channel(1, 0, 1, CHANNEL_STATE_RUNNING);
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 9), 0, 100.0F);
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 59), 0, 12.0F);
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 63), 0, 1.0F);
        // Every source is cleared first, so only the general alarm holds a relay whatever an
        // earlier test stored.
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            APP_RELAY_SetAssignment(slot, 0);
        }
        APP_RELAY_SetAssignment(RELAY_SLOT_GENERAL_ALARM, 2);
        APP_RELAY_GetConfig(2)->delay_s = 15;
        APP_RELAY_GetAlarmSettings()->general_events[0] = 0x02;
        APP_RELAY_GetAlarmSettings()->general_events[1] = 0;
        DigitalInputSettings* digin = APP_DIGIN_GetSettings();
        digin->polarity[0] = 1;
        digin->polarity[1] = 1;
        // All channel records of the digital inputs are zeroed before the hold input of the first
        // two is set.
        std::memset(digin->channels, 0, sizeof digin->channels);
        digin->channels[0].hold_input = 1;
        digin->channels[1].hold_input = 1;
        UI_EditCopy_LoadAll();
    }
    static void Draw() {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_DrawScreen(&UiTopScreen->header);
    }
    // Posts a back event to the startup screen; cases that start a new screen family call this
    // first.
    static void Reset() { Post({EVT_BACK, SCREEN_STARTUP, 5, 0}); }
};

// The cases run in order and share state: each open step starts from the screen the previous case
// left. For example, general_alarm_events taps the events item on the general alarm screen the
// case before it opened.
TEST_F(HomeInputsPages, MatchTheirReferences) {
    struct Case {
        const char* reference;
        std::function<void()> open;
        std::uint32_t top;
    };
    const Case cases[] = {
        {"general_alarm", [] { Open(SCREEN_GENERAL_ALARM); }, SCREEN_GENERAL_ALARM},
        {"general_alarm_events", [] { Tap(WID_GENERAL_ALARM_EVENTS); }, SCREEN_CHECK_LIST},
        {"general_alarm_no_relay",
         [] {
             // Back leaves the events check list, so the relay field's tap and choice land on the
             // general alarm screen.
             Back();
             Tap(WID_GENERAL_ALARM_RELAY);
             Choose(WID_GENERAL_ALARM_RELAY, 1718, 0);
         },
         SCREEN_GENERAL_ALARM},
        {"digital_inputs",
         [] {
             Reset();
             Open(SCREEN_DIGITAL_INPUTS);
         },
         SCREEN_DIGITAL_INPUTS},
        {"digital_inputs_conflict",
         [] {
             // Channel 0 is changed before the reset and the open. Choosing position 1 for both
             // mode and input must then bring up the conflict question screen.
             Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
             Reset();
             Open(SCREEN_DIGITAL_INPUTS);
             Tap(WID_DIGIN_MODE);
             Choose(WID_DIGIN_MODE, UiDigitalInputs.mode_texts[1], 1);
             Tap(WID_DIGIN_INPUT);
             Choose(WID_DIGIN_INPUT, UiDigitalInputs.input_texts[1], 1);
         },
         SCREEN_DIG_IN_CONFLICT},
        {"dli_act_info",
         [] {
             // Puts channel 0 back to the fixture's values before the DLI/ACT screens.
             Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
             Reset();
             Open(SCREEN_DLI_ACT_INFO, 0);
         },
         SCREEN_DLI_ACT_INFO},
        {"dli_act_dli", [] { Tap(WID_DLI_ACT_INFO_DLI); }, SCREEN_DLI_ACT},
        {"dli_act_act",
         [] {
             // The pop-up's back item returns to the info screen, so the ACT item is tapped there.
             Tap(ITEM_POPUP_BACK);
             Tap(WID_DLI_ACT_INFO_ACT);
         },
         SCREEN_DLI_ACT},
        {"clean_setup_channels",
         [] {
             Reset();
             // Set on the edit copy after the reset and before opening, so the clean setup's
             // channel check list opens with only bit 1 set.
             UiEditCopies.clean.channel_mask = 0x02;
             Open(SCREEN_CLEAN_SETUP);
             Tap(WID_CLEAN_CHANNELS);
         },
         SCREEN_CHECK_LIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        c.open();
        // The screen is checked before drawing, so a wrong screen stops the test rather than
        // comparing a frame of another screen.
        ASSERT_EQ(Top(), c.top);
        Draw();
        test_support::ExpectFrame(c.reference);
    }
}

}  // namespace
