// The calibration screens on the real data dictionary, channel records, link request rings,
// parameter store and UI toolkit: two channels of one sensor board, both ready digital pH
// channels with a memory-page position record unless a test says otherwise, the graphics engine
// started with the display lock held, the calibration state and context cleared.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_setup.h"
#include "cal_state.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_icon.h"
#include "gui_touch.h"
#include "mea_units_test_support.h"
#include "screen_test.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screens_calibration.h"
#include "vt_timer.h"

namespace cal_screen_test {

class CalScreenFixture : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        SetSiMode(0);
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, 0), 1);
        APP_LINK_Initialize();
        APP_DATA_ClearCalContext();
        CAL_State_Reset_i();
        *APP_SETTINGS_GetTempSources() = TempSourceTable{};
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            *APP_SETTINGS_GetTdlGas(channel) = TdlGasRecord{};
            APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(channel), 1);
        }
        sensor_->protocol_kind = 2;  // a memory-page sensor
        GUI_Initialize();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        UiShadeRect = {GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};
        UiNotifyHold = 0;
        const char16_t* labels[] = {u"CH1", u"CH2"};
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            GUI_CopyText16(GUI_GetDynamicText(static_cast<std::uint16_t>(0xFFFD - channel)), 64,
                           labels[channel]);
        }
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        CAL_State_Reset_i();
        SetSiMode(0);
        APP_CHANNEL_SetBoardType(1, 0);
        UnitFixture::TearDown();
    }

    static void SetSiMode(std::uint8_t on) {
        ASSERT_EQ(
            APP_CONFDATA_SetParam(PARAM_SI_UNITS_MODE, APP_CONFDATA_ELEMENT_SINGLE, &on, sizeof on),
            1);
        APP_SETTINGS_LoadUnitVariant();
    }
    // The channel's sensor reads as a pH sensor of the history kind (class 2, group 1, model m).
    void HistoryPh(std::uint8_t model = 4, std::uint8_t features = 0) {
        Kind(2, 1, model, 0, features);
    }
    static void SetInfo(std::uint16_t n, float value, std::uint8_t channel = 0) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n), channel, value);
    }
    static float ContextF(std::uint16_t n) {
        return Read<float>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n), 0);
    }
    static std::uint8_t ContextB(std::uint16_t n) {
        return Read<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n), 0);
    }
    static std::uint16_t ContextW(std::uint16_t n) {
        return Read<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_U16, n), 0);
    }
    static std::uint8_t SensorB(std::uint16_t n, std::uint8_t channel = 0) {
        return Read<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n), channel);
    }
    // Jobs waiting in the link ring of channel 0's memory-page position.
    std::vector<std::uint16_t> WaitingJobs() const {
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        APP_CHANNEL_GetSensorRecord(0, &key);
        std::uint8_t board = 0xFF;
        std::uint8_t port = 0xFF;
        APP_CHANNEL_GetBoardPort(2, key, &board, &port);
        std::uint16_t jobs[16] = {};
        const std::size_t count = APP_LINK_GetWaitingJobs_i(board, port, jobs, std::size(jobs));
        return {jobs, jobs + count};
    }
    // Takes every waiting UI event.
    static std::vector<AppEvent> Events() {
        std::vector<AppEvent> events;
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            events.push_back(event);
        }
        return events;
    }

    // The Calibrate Sensor screen opened by id over an empty opener.
    ScreenWidget* Open() {
        UI_ScreensCalibration_Register();
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_CAL_SENSOR);
        EXPECT_NE(build, nullptr);
        screen_ = build != nullptr ? build(nullptr, 0) : nullptr;
        return screen_;
    }
    MenuItemWidget* Item(std::uint32_t id) const {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen_->header, id));
    }
    ElementWidget* Element(std::uint32_t id) const {
        return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen_->header, id));
    }
    std::u16string Text(std::uint32_t id) const {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->text != nullptr ? std::u16string(item->text) : u"";
    }
    std::u16string LabelText(std::uint32_t id) const {
        ElementWidget* label = Element(id);
        return label != nullptr && label->text != nullptr ? std::u16string(label->text) : u"";
    }
    bool Shown(std::uint32_t id) const {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->state != nullptr && *item->state == ITEM_STATE_SHOWN;
    }
    bool LabelShown(std::uint32_t id) const {
        ElementWidget* label = Element(id);
        return label != nullptr && label->state != nullptr && *label->state == ITEM_STATE_SHOWN;
    }
    // Every key a page shows is a touch area of the drawn page; the frame matches its reference.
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
    // The drop-down's answer to a row: the row's handler gets {EVT_SET_VALUE, row, text}.
    void Choose(std::uint32_t row, std::uint16_t text_id) {
        MenuItemWidget* item = Item(row);
        ASSERT_NE(item, nullptr);
        const AppEvent set{EVT_SET_VALUE, row, text_id, 0};
        item->header.handler(&item->header, &set);
    }
    // Codes (option list 17) of the unit choices / method text ids.
    static std::vector<std::uint8_t> UnitCodes() {
        std::vector<std::uint8_t> codes;
        for (std::uint8_t k = 0; k < UnitChoices.count; ++k) {
            codes.push_back(static_cast<std::uint8_t>(
                UI_OptionList_ValueOf(UI_OPTION_LIST_CAL_UNITS, UnitChoices.text_ids[k])));
        }
        return codes;
    }
    static std::vector<std::uint16_t> Methods() {
        return {MethodChoices.text_ids, MethodChoices.text_ids + MethodChoices.count};
    }
    static std::uint16_t UnitText(std::uint8_t code) {
        return UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNITS, code);
    }
    // Every command waiting in CalCommandQueue (codes), taken; each must name CalChannel.
    static std::vector<std::uint32_t> Commands() {
        std::vector<std::uint32_t> codes;
        AppEvent event{};
        while (APP_QUEUE_Take(&CalCommandQueue, &event) == 1) {
            EXPECT_EQ(event.argument1, CalChannel);
            codes.push_back(event.code);
        }
        return codes;
    }

    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
    ScreenWidget* screen_ = nullptr;
};

// A calibration screen of a running calibration, driven as the engine and the UI step would drive
// it: the virtual soft timers, the answer wait, the icons and the command ring start cleared; the
// test answers with the engine's events, runs the virtual tick and hands the screen the UI events
// it put for itself.
class DrivenScreenFixture : public CalScreenFixture {
  protected:
    void SetUp() override {
        CalScreenFixture::SetUp();
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        APP_QUEUE_Reset(&CalCommandQueue);
        GUI_ResetIcons();
        CAL_AnswerWait_Reset_i();
        UiBusyFlag = 0;
    }
    void TearDown() override {
        CAL_AnswerWait_Reset_i();
        UiBusyFlag = 0;
        VT_TIMER_ResetForTest_i();
        CalScreenFixture::TearDown();
    }

    // The screen id built over an empty opener with argument, as EVT_OPEN_SCREEN builds it.
    ScreenWidget* OpenScreen(std::uint32_t id, std::uint32_t argument = 0) {
        ScreenBuilderFn build = UI_ScreenTable_Builder(id);
        EXPECT_NE(build, nullptr) << id;
        screen_ = build != nullptr ? build(nullptr, argument) : nullptr;
        return screen_;
    }
    // Opens the screen id afresh: the screen open before is released first, the calibration
    // screens registered.
    ScreenWidget* Reopen(std::uint32_t id) {
        if (screen_ != nullptr) {
            GUI_ReleaseTree(&screen_->header);
            screen_ = nullptr;
        }
        UI_ScreensCalibration_Register();
        return OpenScreen(id);
    }
    // One event to the screen's handler, its result left.
    void Send(std::uint32_t code, std::uint32_t a = 0) { Answer(code, a); }
    // Every waiting UI event handed back to the screen one by one (also those it puts while
    // handling them); their codes in order.
    std::vector<std::uint32_t> DeliverAll() {
        std::vector<std::uint32_t> codes;
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            codes.push_back(event.code);
            screen_->header.handler(&screen_->header, &event);
        }
        return codes;
    }
    // The engine's (or the UI step's) event to the screen.
    std::uint32_t Answer(std::uint32_t code, std::uint32_t b = 0, std::uint32_t c = 0,
                         std::uint32_t d = 0) {
        const AppEvent event{code, b, c, d};
        return screen_->header.handler(&screen_->header, &event);
    }
    // Hands the screen the waiting UI events whose codes are in own; returns the others.
    std::vector<AppEvent> DeliverOwn(std::initializer_list<std::uint32_t> own) {
        std::vector<AppEvent> others;
        for (const AppEvent& event : Events()) {
            bool mine = false;
            for (std::uint32_t code : own) {
                mine = mine || event.code == code;
            }
            if (mine) {
                screen_->header.handler(&screen_->header, &event);
            } else {
                others.push_back(event);
            }
        }
        return others;
    }
    // The step screens' own events: Back, Next and the measurement request.
    std::vector<AppEvent> Deliver() {
        return DeliverOwn({EVT_WIZARD_BACK, EVT_WIZARD_NEXT, EVT_CAL_MEASURE_REQUESTED});
    }
    // Activates an item of the current page, as its short release does.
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
    // Runs the virtual tick for ms; the UI step turns the expiries of the answer wait's slots
    // (the UI wait timer and the step time-out) into EVT_WAIT_TIMEOUT and EVT_TIMER2_TIMEOUT.
    void RunMs(std::uint32_t ms) {
        for (std::uint32_t i = 0; i < ms / APP_TIMER_TICK_MS; ++i) {
            APP_TIMER_Tick();
            if (APP_TIMER_IsExpired(CAL_WAIT_BOX_SLOT) != 0) {
                APP_TIMER_Stop(CAL_WAIT_BOX_SLOT);
                Answer(EVT_WAIT_TIMEOUT);
            }
            if (APP_TIMER_IsExpired(CAL_WAIT_LIMIT_SLOT) != 0) {
                APP_TIMER_Stop(CAL_WAIT_LIMIT_SLOT);
                Answer(EVT_TIMER2_TIMEOUT);
            }
        }
    }
    // Releases a channel's calibration hold when its timer ran out (the main loop's part).
    static void RunHoldRelease() { APP_TIMER_RunExpired(27, 28); }
    static bool Held(std::uint8_t channel = 0) {
        return (APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & (1u << channel)) != 0;
    }

    static std::u16string TemplateText(std::uint32_t id) {
        const ElementTemplate* row = UI_Element_FindTemplate(id);
        return row != nullptr && row->text != nullptr ? std::u16string(row->text) : u"";
    }
    bool Has(std::uint32_t id) const { return Item(id) != nullptr; }
    bool Enabled(std::uint32_t id) const {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->header.enabled != 0;
    }
};

}  // namespace cal_screen_test
