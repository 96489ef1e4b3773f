// The PID controller's manual output from the measurement screen with menu keys, as a user works
// it: the custom key set to "PID" turns the first two front keys into the output's down and up
// keys; a press moves the output by 0.2 %, holding a key repeats the step, a hold of the
// controller's channel blocks them; the value field shows the output and the current output
// follows it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>

#include "app_aout.h"
#include "app_hold.h"
#include "app_pid.h"
#include "app_relay.h"
#include "e2e_system.h"
#include "gui_display.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_value_field.h"

namespace {

constexpr int kDownKey = 1;  // front keys of SCREEN_HOME_MENU with the PID keys shown
constexpr int kUpKey = 2;
constexpr int kCustomKey = 2;  // the same key before: the custom key (item 4117)
constexpr std::uint8_t kCustomKeyPid = 5;
constexpr std::uint16_t kVarPidKeys = 780;
constexpr std::uint8_t kPidLine = 1;  // channel 0, display slot 2: field 4122
constexpr std::uint32_t kPidDownItem = 4099;
constexpr std::uint32_t kPidUpItem = 4100;

class PidManualE2e : public e2e::PhTwoPointE2e {
  protected:
    // A running digital pH channel; the controller on its pH in manual mode at 50 %, its output
    // on current output 1 (4-20 mA), shown in display slot 2; the custom key set to "PID"; the
    // menu screen open and the custom key touched: the first two keys are the PID keys.
    void OpenPidKeys() {
        ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
        PidSettings& s = *APP_PID_GetSettings();
        s.source = 0;
        s.display_line = kPidLine + 1;
        s.mode = 1;
        s.output_type = 2;
        s.analog_output[0] = 1;
        s.analog_range[0] = 1;
        APP_PID_SetManualValue(0.5F);
        APP_RELAY_GetAlarmSettings()->custom_key_function = kCustomKeyPid;
        RunMs(500);
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kCustomKey));
        ASSERT_EQ(Top(), SCREEN_HOME_MENU);
        ASSERT_EQ(GUI_GetByteVariable(kVarPidKeys), 1);
        std::lock_guard lock(GUI_DisplayLock());
        const SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(UiTopScreen);
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->cells[0].item, kPidDownItem);
        ASSERT_EQ(bar->cells[1].item, kPidUpItem);
    }
    // The output in percent as the value field of the PID line shows it.
    static double Shown() {
        std::lock_guard lock(GUI_DisplayLock());
        auto* field = reinterpret_cast<ValueFieldWidget*>(
            UI_Widget_FindById(&UiTopScreen->header, WID_VALUE_FIELD_1 + kPidLine));
        if (field == nullptr || field->line_shown != kPidLine) {
            return NAN;
        }
        const std::u16string text(field->vars->value_text);
        return std::stod(std::string(text.begin(), text.end()));
    }
    // Current output 1 once the controller drove it (mA).
    float Current() {
        RunMs(1000);
        return APP_AOUT_GetCurrent(0);
    }
};

// A touch of either key moves the output by one step of 0.2 %: the value field, the controller's
// manual value and the current output follow.
TEST_F(PidManualE2e, KeysMoveTheOutput) {
    ASSERT_NO_FATAL_FAILURE(OpenPidKeys());
    ASSERT_NEAR(Current(), 12.0F, 0.01F);
    struct Case {
        int key;
        float percent;
    };
    const Case cases[] = {{kUpKey, 50.2F}, {kUpKey, 50.4F}, {kDownKey, 50.2F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(FrontKey(c.key));
        EXPECT_NEAR(APP_PID_GetManualValue() * 100.0F, c.percent, 1e-3F);
        EXPECT_NEAR(Current(), 4.0F + 16.0F * c.percent / 100.0F, 0.01F);
        EXPECT_NEAR(Shown(), c.percent, 0.05);
    }
}

// Held 3 s: the press moves the output, the first repeat again, then every fifth repeat (the
// scanner repeats every 200 ms after 600 ms): four steps. Released, the next press is one step.
TEST_F(PidManualE2e, HoldingAKeyRepeatsTheStep) {
    ASSERT_NO_FATAL_FAILURE(OpenPidKeys());
    ASSERT_TRUE(TryTouchAt(90 + kUpKey, 3000));
    EXPECT_NEAR(APP_PID_GetManualValue() * 100.0F, 50.8F, 1e-3F);
    RunMs(1000);
    EXPECT_NEAR(APP_PID_GetManualValue() * 100.0F, 50.8F, 1e-3F) << "moved after the release";
    EXPECT_NEAR(Shown(), 50.8, 0.05);
    ASSERT_TRUE(TryTouchAt(90 + kDownKey, 3000));
    EXPECT_NEAR(APP_PID_GetManualValue() * 100.0F, 50.0F, 1e-3F);
    ASSERT_TRUE(FrontKey(kDownKey));
    EXPECT_NEAR(APP_PID_GetManualValue() * 100.0F, 49.8F, 1e-3F);
}

// While a hold of the controller's channel is active the keys change nothing, a held key
// included; once the hold ends a press moves the output again.
TEST_F(PidManualE2e, HoldOfTheChannelBlocksTheKeys) {
    ASSERT_NO_FATAL_FAILURE(OpenPidKeys());
    APP_PID_GetSettings()->hold_behaviour = 1;
    ASSERT_EQ(APP_HOLD_Set(HOLD_MANUAL, 0x01), 0);
    RunMs(500);
    const float held = APP_PID_GetManualValue();
    ASSERT_TRUE(FrontKey(kUpKey));
    ASSERT_TRUE(TryTouchAt(90 + kUpKey, 2000));
    EXPECT_FLOAT_EQ(APP_PID_GetManualValue(), held);
    ASSERT_EQ(APP_HOLD_Clear(HOLD_MANUAL, 0x01), 0);
    RunMs(500);
    const float released = APP_PID_GetManualValue();
    ASSERT_TRUE(FrontKey(kUpKey));
    EXPECT_NEAR(APP_PID_GetManualValue() - released, 0.002F, 1e-5F) << "once the hold ends";
}

}  // namespace
