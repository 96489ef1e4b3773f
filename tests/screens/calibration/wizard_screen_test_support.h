// The wizard step screens driven as the engine and the UI step would drive them: the test reads the
// commands the screen posts into CalCommandQueue, answers with the engine's events, runs the
// virtual soft-timer tick and hands the screen what the UI step makes of the expired timers and of
// the UI events the screen put for itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_hold.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_screen_test_support.h"
#include "gui_icon.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "ui_screens_calibration.h"
#include "vt_timer.h"
#include "wizard_pattern.h"

namespace wizard_test {

struct Command {
    std::uint32_t code;
    std::uint32_t channel;
    std::uint32_t command_class;
    bool operator==(const Command&) const = default;
};
using CommandList = std::vector<Command>;

class WizardFixture : public cal_screen_test::DrivenScreenFixture {
  protected:
    void SetUp() override {
        DrivenScreenFixture::SetUp();
        UiSaveWaitFlag = 0;
        UI_ScreensCalibration_Register();
    }
    void TearDown() override {
        UiSaveWaitFlag = 0;
        DrivenScreenFixture::TearDown();
    }

    // Every waiting command, taken.
    static CommandList Sent() {
        CommandList commands;
        AppEvent event{};
        while (APP_QUEUE_Take(&CalCommandQueue, &event) == 1) {
            EXPECT_EQ(event.argument2, 0u);
            commands.push_back({event.code, event.argument1, event.argument3});
        }
        return commands;
    }
    static bool StepTimeoutArmed() { return APP_TIMER_IsUsed(APP_TIMER_SLOT_CAL_WIZARD) != 0; }
    // The codes and arguments of every waiting UI event, taken.
    static std::vector<Command> UiEvents() {
        std::vector<Command> events;
        for (const AppEvent& event : Events()) {
            events.push_back({event.code, event.argument1, event.argument2});
        }
        return events;
    }
    std::u16string Message() const { return LabelText(WID_WIZ_MESSAGE); }
    std::u16string Title() const { return LabelText(WID_WIZ_TITLE); }
};

}  // namespace wizard_test
