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

class WizardFixture : public cal_screen_test::CalScreenFixture {
  protected:
    void SetUp() override {
        CalScreenFixture::SetUp();
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        CAL_AnswerWait_Reset_i();
        GUI_ResetIcons();
        APP_QUEUE_Reset(&CalCommandQueue);
        UiSaveWaitFlag = 0;
        UI_ScreensCalibration_Register();
    }
    void TearDown() override {
        UiSaveWaitFlag = 0;
        VT_TIMER_ResetForTest_i();
        CalScreenFixture::TearDown();
    }

    ScreenWidget* OpenScreen(std::uint32_t id, std::uint32_t argument) {
        ScreenBuilderFn build = UI_ScreenTable_Builder(id);
        EXPECT_NE(build, nullptr) << id;
        screen_ = build != nullptr ? build(nullptr, argument) : nullptr;
        return screen_;
    }
    std::uint32_t Answer(std::uint32_t code, std::uint32_t a = 0) {
        const AppEvent event{code, a, 0, 0};
        return screen_->header.handler(&screen_->header, &event);
    }
    // Hands the screen the UI events it put for itself; returns the others.
    std::vector<AppEvent> Deliver() {
        std::vector<AppEvent> others;
        for (const AppEvent& event : Events()) {
            if (event.code == EVT_WIZARD_BACK || event.code == EVT_WIZARD_NEXT ||
                event.code == EVT_CAL_MEASURE_REQUESTED) {
                screen_->header.handler(&screen_->header, &event);
            } else {
                others.push_back(event);
            }
        }
        return others;
    }
    std::uint32_t Press(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        EXPECT_NE(item, nullptr) << id;
        if (item == nullptr || item->on_activate == nullptr) {
            return 0;
        }
        return item->on_activate(item);
    }
    // Next or Back pressed and its UI event handled.
    void Key(std::uint32_t id) {
        Press(id);
        EXPECT_TRUE(Deliver().empty());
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
    // The virtual tick; the UI step turns the expiries of slots 5 and 27 into events.
    void RunMs(std::uint32_t ms) {
        for (std::uint32_t i = 0; i < ms / APP_TIMER_TICK_MS; ++i) {
            APP_TIMER_Tick();
            if (APP_TIMER_IsExpired(UI_WaitTimer) != 0) {
                APP_TIMER_Stop(UI_WaitTimer);
                Answer(EVT_WAIT_TIMEOUT);
            }
            if (APP_TIMER_IsExpired(APP_TIMER_SLOT_CAL_WIZARD) != 0) {
                APP_TIMER_Stop(APP_TIMER_SLOT_CAL_WIZARD);
                Answer(EVT_TIMER2_TIMEOUT);
            }
        }
    }
    static bool StepTimeoutArmed() { return APP_TIMER_IsUsed(APP_TIMER_SLOT_CAL_WIZARD) != 0; }
    static bool Held(std::uint8_t channel = 0) {
        return (APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & (1u << channel)) != 0;
    }
    static void RunHoldRelease() { APP_TIMER_RunExpired(27, 28); }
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
    // Every key a page shows is a touch area of it; the frame matches its reference.
    void ExpectPage(const char* reference, std::initializer_list<std::uint32_t> keys) {
        SCOPED_TRACE(reference);
        GUI_DrawScreen(&screen_->header);
        for (std::uint32_t id : keys) {
            MenuItemWidget* item = Item(id);
            ASSERT_NE(item, nullptr) << id;
            bool area = false;
            for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
                area = area || GUI_TouchAreas()[k].touch_id == item->descriptor->element;
            }
            EXPECT_TRUE(area) << id;
        }
        test_support::ExpectFrame(reference);
    }
};

}  // namespace wizard_test
