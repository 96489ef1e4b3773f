// The calibration settings popup opened by its id over the Calibrate Sensor screen: the rows each
// sensor type gets, the title, values typed on the keyboard (units, decimals, bad text), the
// choice rows and what the accept key stores; and the cap-change question before an optical
// oxygen two-point calibration: No, Yes and its wait for the marked channels, and the wait's end
// when the sensor never confirms.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app_temp.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_screen_test_support.h"
#include "gui_dynamic_text.h"
#include "gui_page.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_keyboard_requests.h"
#include "ui_screen_cal_settings.h"
#include "ui_screen_cap_change.h"
#include "ui_setup_rows.h"

namespace {

using cal_screen_test::CalScreenFixture;

constexpr std::uint16_t k1P = CAL_TEXT_ONE_POINT;
constexpr std::uint16_t k2P = CAL_TEXT_TWO_POINT;
constexpr std::uint16_t kPr = CAL_TEXT_PROCESS;
constexpr std::uint8_t kSlope = 0;
constexpr std::uint8_t kOffset = 1;

struct Situation {
    std::uint8_t type;
    std::uint8_t mode;  // 0 analog, 1 digital
    std::uint8_t measurement;
    std::uint16_t method;
    std::uint8_t adjust;
    std::uint8_t pressure_source;
};

class CalSettingsPopup : public CalScreenFixture {
  protected:
    void SetUp() override {
        CalScreenFixture::SetUp();
        UI_KeyboardRequests_Reset();
    }

    // The Calibrate Sensor screen for the situation, then the popup over it.
    ScreenWidget* OpenPopup(const Situation& s, const std::function<void()>& after_load = {}) {
        GUI_InitializePools();
        Channel(0, s.type, s.mode, CHANNEL_STATE_RUNNING);
        if (Open() == nullptr) {
            return nullptr;
        }
        setup_rows::ShowText(Item(WID_CAL_UNIT_ROW), UnitText(s.measurement));
        CalSetupRecord.sensorType = s.type;
        CalSetupRecord.method = s.method;
        CalSetupRecord.adjust = s.adjust;
        CalSetupRecord.procPressureSource = s.pressure_source;
        if (after_load) {
            after_load();
        }
        return Popup();
    }
    ScreenWidget* Popup() {
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_CAL_SETTINGS);
        EXPECT_NE(build, nullptr);
        popup_ = build != nullptr ? build(screen_, 0) : nullptr;
        return popup_;
    }
    MenuItemWidget* P(std::uint32_t id) const {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&popup_->header, id));
    }
    ElementWidget* PE(std::uint32_t id) const {
        return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&popup_->header, id));
    }
    std::u16string PText(std::uint32_t id) const {
        MenuItemWidget* item = P(id);
        return item != nullptr && item->text != nullptr ? std::u16string(item->text) : u"";
    }
    bool PShown(std::uint32_t id) const {
        MenuItemWidget* item = P(id);
        return item != nullptr && item->state != nullptr && *item->state == ITEM_STATE_SHOWN;
    }
    // The shown element's text; empty for a hidden or missing one.
    std::u16string Shown(std::uint32_t id) const {
        ElementWidget* e = PE(id);
        if (e == nullptr || e->state == nullptr || *e->state == ITEM_STATE_HIDDEN ||
            e->text == nullptr) {
            return u"";
        }
        return e->text;
    }
    // The labels of the shown rows, top down.
    std::vector<std::u16string> Labels() const {
        std::vector<std::u16string> labels;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::u16string label = Shown(WID_CALSET_LABEL0 + k);
            if (!label.empty() && PShown(WID_CALSET_ITEM0 + k)) {
                labels.push_back(label);
            }
        }
        return labels;
    }
    // What the keyboard hands back: the typed text in the request's buffer, the chosen prefix in
    // the page variable, then EVT_SET_VALUE to the target item.
    void Type(std::uint32_t id, const char16_t* text, std::uint8_t prefix = 3) {
        MenuItemWidget* item = P(id);
        ASSERT_NE(item, nullptr);
        GUI_CopyText16(CalSettingsEntry, std::size(CalSettingsEntry), text);
        UiVar_keyboard_prefix = prefix;
        const AppEvent set{EVT_SET_VALUE, id, 0, 0};
        item->header.handler(&item->header, &set);
    }
    // The drop-down's answer: {EVT_SET_VALUE, row, text, index}.
    void Pick(std::uint32_t id, std::uint16_t text, std::uint32_t index = 0) {
        MenuItemWidget* item = P(id);
        ASSERT_NE(item, nullptr);
        const AppEvent set{EVT_SET_VALUE, id, text, index};
        item->header.handler(&item->header, &set);
    }
    void Activate(std::uint32_t id) {
        MenuItemWidget* item = P(id);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->on_activate, nullptr);
        item->on_activate(item);
    }

    ScreenWidget* popup_ = nullptr;
};

TEST_F(CalSettingsPopup, RowsFollowTheSensorTypeAndChoices) {
    struct Case {
        const char* name;
        Situation s;
        std::function<void()> set_up;  // before the Calibrate Sensor screen loads the record
        std::vector<std::u16string> labels;
        std::function<void()> after_load = {};
    };
    const auto fixed_source = [] { APP_SETTINGS_GetTempSources()->source[0] = TEMP_SOURCE_FIXED; };
    const std::vector<Case> cases = {
        {"pH", {0, 1, 1, k1P, kSlope, 0}, [] {}, {u"Buffer Tab", u"Stability"}},
        {"ORP", {0, 1, 2, k1P, kSlope, 0}, [] {}, {u"Stability"}},
        {"analog pH, fixed temperature, 1-Point",
         {0, 0, 1, k1P, kSlope, 0},
         fixed_source,
         {u"Buffer Tab", u"Stability", u"Fixed"}},
        {"analog pH, fixed temperature, Process",
         {0, 0, 1, kPr, kSlope, 0},
         fixed_source,
         {u"Buffer Tab", u"Stability"}},
        {"digital pH, fixed temperature",
         {0, 1, 1, k1P, kSlope, 0},
         fixed_source,
         {u"Buffer Tab", u"Stability"}},
        {"O2 hi Process, pressure entered",
         {1, 1, 10, kPr, kSlope, 0},
         [] {},
         {u"Cal Pressure", u"ProcPress", u"ProcCalPress"}},
        {"O2 hi Process, pressure from an input",
         {1, 1, 10, kPr, kSlope, 1},
         [] {},
         {u"Cal Pressure", u"ProcCalPress"}},
        {"O2 opt. Process",
         {12, 1, 10, kPr, kSlope, 0},
         [] {},
         {u"Cal Pressure", u"ProcPress", u"ProcCalPress", u"Mode"}},
        {"O2 hi 1-Point Slope in mbar", {1, 1, 80, k1P, kSlope, 0}, [] {}, {u"Stability"}},
        {"O2 hi 1-Point Offset in % air",
         {1, 1, 10, k1P, kOffset, 0},
         [] {},
         {u"Cal Pressure", u"Rel.Humidity"}},
        {"O2 hi 1-Point Slope in ppm",
         {1, 1, 5, k1P, kSlope, 0},
         [] {},
         {u"Cal Pressure", u"Salinity", u"Stability"}},
        {"O2 opt. 2-Point",
         {12, 1, 10, k2P, kSlope, 0},
         [] {},
         {u"Cal Pressure", u"Rel.Humidity", u"Stability"}},
        {"conductivity, Standard", {5, 1, 27, k1P, kSlope, 0}, [] {}, {u"Compen."}},
        {"conductivity, Linear 25",
         {5, 1, 27, k1P, kSlope, 0},
         [] {},
         {u"Compen.", u"Coef."},
         [] { CalSetupRecord.compMode = 4; }},
        {"ozone", {13, 1, 5, k1P, kSlope, 0}, [] {}, {u"Stability"}},
        {"TDL", {21, 1, 75, k1P, kSlope, 0}, [] {}, {u"Pressure", u"Temperature", u"Pathlength"}},
        {"TOC", {4, 1, 13, k1P, kSlope, 0}, [] {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *APP_SETTINGS_GetTempSources() = TempSourceTable{};
        c.set_up();
        ASSERT_NE(OpenPopup(c.s, c.after_load), nullptr);
        EXPECT_EQ(Labels(), c.labels);
        EXPECT_EQ(popup_->full_screen, 0);
    }
}

TEST_F(CalSettingsPopup, TitleNamesChannelTypeMethodAndAdjustment) {
    struct Case {
        Situation s;
        std::u16string title;
    };
    const Case cases[] = {
        {{1, 1, 10, k1P, kSlope, 0}, u"Ch1 O₂ hi 1-Point Slope"},
        {{13, 1, 5, k1P, kSlope, 0}, u"Ch1 O₃ 1-Point Offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s.type);
        ASSERT_NE(OpenPopup(c.s), nullptr);
        ElementWidget* title = PE(WID_CALSET_TITLE);
        ASSERT_NE(title, nullptr);
        if (c.s.type == 13) {
            // The ozone sensor's name comes from the sensor type list; only the ending matters.
            EXPECT_TRUE(std::u16string(title->text).ends_with(u" 1-Point Offset"));
            EXPECT_TRUE(std::u16string(title->text).starts_with(u"Ch1 "));
        } else {
            EXPECT_EQ(std::u16string(title->text), c.title);
        }
    }
}

TEST_F(CalSettingsPopup, TypedValuesAreStoredInTheirUnits) {
    // Pressures: the number to one decimal times the unit's factor, rounded once to float.
    ASSERT_NE(OpenPopup({1, 1, 10, kPr, kSlope, 0}), nullptr);
    Type(WID_CALSET_ITEM0, u"760", 12);  // mmHg
    EXPECT_EQ(CalSetupRecord.calPressure, static_cast<float>(760.0 * 1.3333333333333333));
    EXPECT_NEAR(CalSetupRecord.calPressure, 1013.3333F, 1e-3F);
    EXPECT_EQ(CalSetupRecord.calPressureUnit, 1);
    EXPECT_EQ(PText(WID_CALSET_ITEM0), u"760.0");
    EXPECT_EQ(Shown(WID_CALSET_UNIT0), u"mmHg");
    Type(WID_CALSET_ITEM0 + 1, u"14.5", 15);  // psi, process pressure
    EXPECT_EQ(CalSetupRecord.procPressure, static_cast<float>(14.5 * 68.946));
    EXPECT_NEAR(CalSetupRecord.procPressure, 999.717F, 1e-3F);
    EXPECT_EQ(CalSetupRecord.procPressureUnit, 4);
    EXPECT_EQ(PText(WID_CALSET_ITEM0 + 1), u"14.5");
    EXPECT_EQ(Shown(WID_CALSET_UNIT0 + 1), u"psi");
    // A prefix that is no pressure unit keeps the unit; a text that is no number reads as 0.
    Type(WID_CALSET_ITEM0, u"abc", 3);
    EXPECT_EQ(CalSetupRecord.calPressure, 0.0F);
    EXPECT_EQ(CalSetupRecord.calPressureUnit, 1);
    EXPECT_EQ(PText(WID_CALSET_ITEM0), u"0.0");

    // Humidity in percent, stored as a fraction.
    ASSERT_NE(OpenPopup({12, 1, 10, k2P, kSlope, 0}), nullptr);
    Type(WID_CALSET_ITEM0 + 1, u"50");
    EXPECT_EQ(CalSetupRecord.relHumidity, 0.5F);
    EXPECT_EQ(PText(WID_CALSET_ITEM0 + 1), u"50");
    EXPECT_EQ(Shown(WID_CALSET_UNIT0 + 1), u"%");

    // Salinity to two decimals (12.345 lies just above the tie in binary).
    ASSERT_NE(OpenPopup({1, 1, 5, k1P, kSlope, 0}), nullptr);
    Type(WID_CALSET_ITEM0 + 1, u"12.345");
    EXPECT_EQ(CalSetupRecord.salinity, 12.35F);
    EXPECT_EQ(PText(WID_CALSET_ITEM0 + 1), u"12.35");
    EXPECT_EQ(Shown(WID_CALSET_UNIT0 + 1), u"g/Kg");

    // TDL: the path length after a channel change, then typed with decimals.
    CAL_Setup_LoadForType(21, 0);
    ASSERT_NE(OpenPopup({21, 1, 75, k1P, kSlope, 0}), nullptr);
    CAL_Setup_LoadForType(21, 0);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&popup_->header, &refresh);
    EXPECT_EQ(PText(WID_CALSET_ITEM0 + 2), u"1000.0");
    EXPECT_EQ(Shown(WID_CALSET_UNIT0 + 2), u"mm");
    Type(WID_CALSET_ITEM0 + 2, u"1234.56");
    EXPECT_EQ(CalSetupRecord.pathLength, 1234);
    EXPECT_EQ(PText(WID_CALSET_ITEM0 + 2), u"1234.0");
    Type(WID_CALSET_ITEM0 + 1, u"-12.25");
    EXPECT_EQ(CalSetupRecord.tdlTemperature, -12.2F);
    Type(WID_CALSET_ITEM0, u"2", 13);  // kPa
    EXPECT_EQ(CalSetupRecord.procPressure, 20.0F);
    EXPECT_EQ(CalSetupRecord.calPressureUnit, 2);
    EXPECT_EQ(Shown(WID_CALSET_UNIT0), u"kPa");
}

TEST_F(CalSettingsPopup, ValueRowsOpenTheKeyboardWithTheirRequest) {
    ASSERT_NE(OpenPopup({21, 1, 75, k1P, kSlope, 0}), nullptr);
    CalSetupRecord.calPressureUnit = 4;
    const KeyboardRequest shared = KeyboardRequestTable[173];
    APP_QUEUE_Reset(&GuiEventQueue);
    Activate(WID_CALSET_ITEM0);
    const KeyboardRequest& pressure = KeyboardRequestTable[177];
    EXPECT_EQ(pressure.item, WID_CALSET_ITEM0);
    EXPECT_EQ(pressure.unit, UI_KEYBOARD_NO_UNIT);
    EXPECT_EQ(pressure.prefix, 15);  // psi, the shown unit
    EXPECT_EQ(pressure.selector, 2);
    EXPECT_EQ(pressure.maximum, 20000.0);
    std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EVT_OPEN_SCREEN);
    EXPECT_EQ(events[0].argument1, SCREEN_KEYBOARD);
    EXPECT_EQ(UI_Handle_Resolve(events[0].argument3), reinterpret_cast<std::uintptr_t>(&pressure));

    // With SI units the SI pressure layout; the path length opens a copy, the shared row stays.
    SetSiMode(1);
    Activate(WID_CALSET_ITEM0);
    EXPECT_EQ(KeyboardRequestTable[177].selector, 4);
    Events();
    Activate(WID_CALSET_ITEM0 + 2);
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    auto* copy = reinterpret_cast<KeyboardRequest*>(UI_Handle_Resolve(events[0].argument3));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &KeyboardRequestTable[173]);
    EXPECT_EQ(copy->item, WID_CALSET_ITEM0 + 2);
    EXPECT_EQ(copy->title, 1882);
    EXPECT_EQ(copy->unit, UNIT_CODE_MILLIMETRE);
    EXPECT_EQ(copy->value, CalSettingsEntry);
    EXPECT_EQ(KeyboardRequestTable[173].item, shared.item);
    EXPECT_EQ(KeyboardRequestTable[173].value, shared.value);
}

TEST_F(CalSettingsPopup, AcceptStoresTheChoiceRows) {
    // pH: buffer table and stability from their texts; the popup closes.
    ASSERT_NE(OpenPopup({0, 1, 1, k1P, kSlope, 0}), nullptr);
    Pick(WID_CALSET_ITEM0, UI_OptionList_TextOf(8, 4));      // "NIST Std"
    Pick(WID_CALSET_ITEM0 + 1, UI_OptionList_TextOf(7, 3));  // "Strict"
    EXPECT_EQ(CalSetupRecord.bufferTable, 0);                // only the text until accept
    APP_QUEUE_Reset(&GuiEventQueue);
    Activate(WID_CALSET_ACCEPT);
    EXPECT_EQ(CalSetupRecord.bufferTable, 4);
    EXPECT_EQ(CalSetupRecord.stability, 3);
    std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EVT_BACK);
    EXPECT_EQ(events[0].argument1, 1u);
    EXPECT_EQ(events[0].argument2, 3u);

    // A text that is not in its list gives 0.
    ASSERT_NE(OpenPopup({0, 1, 1, k1P, kSlope, 0}), nullptr);
    Pick(WID_CALSET_ITEM0, UI_OptionList_TextOf(7, 2));  // "Medium" is no buffer table
    Activate(WID_CALSET_ACCEPT);
    EXPECT_EQ(CalSetupRecord.bufferTable, 0);

    // pH/pNa: its one table, no list.
    ASSERT_NE(OpenPopup({14, 1, 1, k1P, kSlope, 0}), nullptr);
    ChoiceList = {0, 0xEE, 0, nullptr};
    Activate(WID_CALSET_ITEM0);
    EXPECT_EQ(ChoiceList.count, 0xEE);
    Activate(WID_CALSET_ACCEPT);
    EXPECT_EQ(CalSetupRecord.bufferTable, 10);

    // Type 16: a two-entry buffer list.
    ASSERT_NE(OpenPopup({16, 1, 1, k1P, kSlope, 0}), nullptr);
    Activate(WID_CALSET_ITEM0);
    EXPECT_EQ(ChoiceList.count, 2);

    // Oxygen 1-Point: the Manual/Auto stability of the third row.
    ASSERT_NE(OpenPopup({12, 1, 10, k2P, kSlope, 0}), nullptr);
    Pick(WID_CALSET_ITEM0 + 2, UI_OptionList_TextOf(24, 1));  // "Auto"
    Activate(WID_CALSET_ACCEPT);
    EXPECT_EQ(CalSetupRecord.stability, 1);
}

TEST_F(CalSettingsPopup, ChoiceRowsStoreAtOnce) {
    ASSERT_NE(OpenPopup({12, 1, 10, kPr, kSlope, 0}), nullptr);
    Pick(WID_CALSET_ITEM0 + 2, 1090, 1);
    EXPECT_EQ(CalSetupRecord.pressureChoice, 1);
    EXPECT_EQ(PText(WID_CALSET_ITEM0 + 2), u"ProcPress");
    Pick(WID_CALSET_ITEM0 + 3, 1828, 1);
    EXPECT_EQ(CalSetupRecord.procCalMode, 1);
    EXPECT_EQ(PText(WID_CALSET_ITEM0 + 3), u"Scaling");

    // Conductivity: a linear compensation shows the coefficient row, another hides it again.
    ASSERT_NE(OpenPopup({5, 1, 27, k1P, kSlope, 0}, [] { CalSetupRecord.compMode = 1; }), nullptr);
    EXPECT_FALSE(PShown(WID_CALSET_ITEM0 + 1));
    Pick(WID_CALSET_ITEM0, UI_OptionList_TextOf(23, 4));  // "Linear 25 °C"
    EXPECT_EQ(CalSetupRecord.compMode, 4);
    EXPECT_TRUE(PShown(WID_CALSET_ITEM0 + 1));
    EXPECT_EQ(Shown(WID_CALSET_LABEL0 + 1), u"Coef.");
    EXPECT_EQ(Shown(WID_CALSET_UNIT0 + 1), u"%/°C");
    Type(WID_CALSET_ITEM0 + 1, u"2.125");
    EXPECT_EQ(CalSetupRecord.compCoefficient, 2.12F);
    Pick(WID_CALSET_ITEM0, UI_OptionList_TextOf(23, 1));  // "Standard"
    EXPECT_EQ(CalSetupRecord.compMode, 1);
    EXPECT_FALSE(PShown(WID_CALSET_ITEM0 + 1));
    EXPECT_EQ(Shown(WID_CALSET_LABEL0 + 1), u"");
    EXPECT_EQ(Shown(WID_CALSET_UNIT0 + 1), u"");
    // The compensation list leaves out the two codes this calibration does not offer.
    Activate(WID_CALSET_ITEM0);
    ASSERT_EQ(ChoiceList.count, 10);
    EXPECT_EQ(ChoiceList.text_ids[8], UI_OptionList_TextOf(23, 9));
}

// A new measurement chosen on the Calibrate Sensor screen loads the record again: what was typed
// in the popup is gone.
TEST_F(CalSettingsPopup, ANewMeasurementDropsThePopupsEdits) {
    ASSERT_NE(OpenPopup({1, 1, 10, k1P, kSlope, 0}), nullptr);
    const float loaded = CalSetupRecord.calPressure;
    Type(WID_CALSET_ITEM0, u"1234.5", 11);
    ASSERT_EQ(CalSetupRecord.calPressure, 1234.5F);
    Choose(WID_CAL_UNIT_ROW, UnitText(5));
    EXPECT_EQ(CalSetupRecord.calPressure, loaded);
}

// The popup over the Calibrate Sensor screen against reference images: pH, amperometric O2 with
// Process, conductivity with its coefficient row.
TEST_F(CalSettingsPopup, PageMatchesItsReferences) {
    struct Case {
        const char* reference;
        Situation s;
        std::function<void()> after_load;
    };
    const Case cases[] = {
        {"cal_settings_ph", {0, 1, 1, k1P, kSlope, 0}, [] {}},
        {"cal_settings_o2_process", {1, 1, 10, kPr, kSlope, 0}, [] {}},
        {"cal_settings_conductivity_coef",
         {5, 1, 27, k1P, kSlope, 0},
         [] {
             CalSetupRecord.compMode = 4;
             CalSetupRecord.compCoefficient = 2.1F;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        CHANNEL_STATE[1] = CHANNEL_STATE_STARTING;
        ASSERT_NE(OpenPopup(c.s, c.after_load), nullptr);
        GUI_DrawScreen(&screen_->header);
        GUI_DrawScreen(&popup_->header);
        test_support::ExpectFrame(c.reference);
    }
}

TEST_F(CalSettingsPopup, NumberToDecimals) {
    struct Case {
        const char16_t* text;
        std::uint8_t decimals;
        double expected;
    };
    const Case cases[] = {
        {u"12.345", 2, 12.35}, {u"0.125", 2, 0.12}, {u"0.375", 2, 0.38}, {u"50", 0, 50.0},
        {u"2.5", 0, 2.0},      {u"-3.25", 1, -3.2}, {u"abc", 1, 0.0},    {u"", 2, 0.0},
        {u" 7.77", 1, 7.8},    {u"1e3", 1, 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(CAL_NumberToDecimals(c.text, c.decimals), c.expected);
    }
}

// ---- Cap-change question ----------------------------------------------------------------------

class CapChangeQuestion : public CalScreenFixture {
  protected:
    void SetUp() override {
        CalScreenFixture::SetUp();
        APP_TIMER_Initialize();
        SENSOR_JOB_Initialize();
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            SensorRefreshPending[channel] = 0;
        }
        UiBusyFlag = 0;
    }
    void TearDown() override {
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            SensorRefreshPending[channel] = 0;
        }
        UiBusyFlag = 0;
        CalScreenFixture::TearDown();
    }

    // Two running digital optical O2 channels; the Calibrate Sensor screen on 2-Point, its Cal
    // key pressed: the question is asked.
    ScreenWidget* Ask() {
        Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
        Channel(1, 12, 1, CHANNEL_STATE_RUNNING);
        sensor_->protocol_kind = LINK_KIND_COMMAND_SENSOR;
        if (Open() == nullptr) {
            return nullptr;
        }
        Choose(WID_CAL_METHOD_ROW, k2P);
        APP_QUEUE_Reset(&GuiEventQueue);
        UI_ScreenCalSensor_Start(Item(WID_CAL_CAL_KEY));
        const std::vector<AppEvent> events = Events();
        EXPECT_EQ(events.size(), 1u);
        if (events.size() != 1 || events[0].argument1 != SCREEN_CAP_CHANGE_QUESTION) {
            return nullptr;
        }
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_CAP_CHANGE_QUESTION);
        question_ = build != nullptr ? build(screen_, events[0].argument3) : nullptr;
        return question_;
    }
    MenuItemWidget* Q(std::uint32_t id) const {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&question_->header, id));
    }
    std::uint32_t Send(std::uint32_t code) {
        const AppEvent event{code, 0, 0, 0};
        return question_->header.handler(&question_->header, &event);
    }
    static std::vector<std::uint8_t> CapItems(std::uint8_t channel = 0) {
        std::vector<std::uint8_t> items;
        for (std::uint16_t n = 57; n <= 62; ++n) {
            items.push_back(SensorB(n, channel));
        }
        return items;
    }
    // Jobs waiting for channel 0's sensor, a command sensor in these tests.
    std::vector<std::uint16_t> CommandJobs() const {
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        APP_CHANNEL_GetSensorRecord(0, &key);
        std::uint8_t board = 0xFF;
        std::uint8_t port = 0xFF;
        APP_CHANNEL_GetBoardPort(LINK_KIND_COMMAND_SENSOR, key, &board, &port);
        std::uint16_t jobs[16] = {};
        const std::size_t count = APP_LINK_GetWaitingJobs_i(board, port, jobs, std::size(jobs));
        return {jobs, jobs + count};
    }
    static bool Opened(const std::vector<AppEvent>& events, std::uint32_t screen) {
        for (const AppEvent& e : events) {
            if (e.code == EVT_OPEN_SCREEN && e.argument1 == screen) {
                return true;
            }
        }
        return false;
    }

    ScreenWidget* question_ = nullptr;
};

TEST_F(CapChangeQuestion, BuiltWithTitleMessageAndAnswers) {
    ASSERT_NE(Ask(), nullptr);
    EXPECT_EQ(CalSetupRecord.capChangeAsked, 1);
    EXPECT_EQ(question_->full_screen, 0);
    const std::u16string title = u"Ch1 O₂ opt. 2-Point";
    EXPECT_EQ(std::u16string(GUI_GetDynamicText(CAPQ_TITLE_TEXT)), title);
    auto* message =
        reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&question_->header, WID_MSG_TEXT));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(std::u16string(message->text), u"First calibration after Parvell change?");
    ASSERT_NE(Q(WID_CAPQ_YES), nullptr);
    ASSERT_NE(Q(WID_CAPQ_NO), nullptr);
    EXPECT_EQ(std::u16string(Q(WID_CAPQ_YES)->text), u"Yes");
    EXPECT_EQ(std::u16string(Q(WID_CAPQ_NO)->text), u"No");
}

// The question on the message box's layout, over the Calibrate Sensor screen; once answered the
// layout shows the message box's own back key again.
TEST_F(CapChangeQuestion, PageMatchesItsReference) {
    ASSERT_NE(Ask(), nullptr);
    EXPECT_EQ(UiVar_message_box_answers, 1);
    GUI_DrawScreen(&screen_->header);
    GUI_DrawScreen(&question_->header);
    test_support::ExpectFrame("cap_change_question");
    MenuItemWidget* no = Q(WID_CAPQ_NO);
    ASSERT_NE(no, nullptr);
    no->on_activate(no);
    EXPECT_EQ(UiVar_message_box_answers, 0);
}

TEST_F(CapChangeQuestion, NoStartsTheCalibrationAtOnce) {
    ASSERT_NE(Ask(), nullptr);
    const std::vector<std::uint8_t> items = CapItems();
    MenuItemWidget* no = Q(WID_CAPQ_NO);
    ASSERT_NE(no, nullptr);
    no->on_activate(no);
    EXPECT_EQ(UI_Widget_FindById(&question_->header, WID_CAPQ_YES), nullptr);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EVT_OPEN_SCREEN);
    EXPECT_EQ(events[0].argument1, SCREEN_CAL_PROCEDURE);
    EXPECT_EQ(events[0].argument3, 12u);
    EXPECT_EQ(CalSetupRecord.capChangeAsked, 0);
    EXPECT_EQ(CapItems(), items);
    EXPECT_TRUE(CommandJobs().empty());
}

TEST_F(CapChangeQuestion, YesResetsTheCapAndWaitsForBothChannels) {
    ASSERT_NE(Ask(), nullptr);
    for (std::uint16_t n = 57; n <= 62; ++n) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n), 0, std::uint8_t{7});
    }
    MenuItemWidget* yes = Q(WID_CAPQ_YES);
    ASSERT_NE(yes, nullptr);
    yes->on_activate(yes);
    EXPECT_EQ(CapItems(), (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(CommandJobs(),
              (std::vector<std::uint16_t>{SENSOR_JOB_WRITE_PARAMS_CMD, SENSOR_JOB_MARKER_0}));
    EXPECT_EQ(SensorRefreshPending[0], 1);
    EXPECT_EQ(SensorRefreshPending[1], 1);
    EXPECT_EQ(UiBusyFlag, 1);

    // The wait box shows the composed title.
    EXPECT_EQ(Send(EVT_WAIT_TIMEOUT), 1u);
    EXPECT_EQ(std::u16string(UI_Element_FindTemplate(WID_MSG_TITLE)->text), u"Ch1 O₂ opt. 2-Point");

    // No start while a channel is still marked; the first tick after both cleared starts.
    Send(EVT_TICK);
    SensorRefreshPending[0] = 0;
    Send(EVT_TICK);
    EXPECT_TRUE(Events().empty());
    SensorRefreshPending[1] = 0;
    Send(EVT_TICK);
    const std::vector<AppEvent> events = Events();
    EXPECT_TRUE(Opened(events, SCREEN_CAL_PROCEDURE));
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(CalSetupRecord.capChangeAsked, 0);
    EXPECT_EQ(UI_Widget_FindById(&question_->header, WID_CAPQ_YES), nullptr);
}

TEST_F(CapChangeQuestion, AWaitThatOutlastsItsLimitEndsWithAnError) {
    ASSERT_NE(Ask(), nullptr);
    MenuItemWidget* yes = Q(WID_CAPQ_YES);
    ASSERT_NE(yes, nullptr);
    yes->on_activate(yes);
    SensorRefreshPending[0] = 0;  // channel 1's sensor never answers
    Send(EVT_TICK);
    EXPECT_TRUE(Events().empty());

    EXPECT_EQ(Send(EVT_TIMER2_TIMEOUT), 1u);
    EXPECT_EQ(SensorRefreshPending[1], 0);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(CalSetupRecord.capChangeAsked, 0);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, EVT_BACK);  // the question closes
    EXPECT_TRUE(Opened(events, SCREEN_MESSAGE_BOX));
    EXPECT_FALSE(Opened(events, SCREEN_CAL_PROCEDURE));
    // The box's fill: "Error" and our own text.
    auto fill = reinterpret_cast<ScreenFillFn>(UI_Handle_Resolve(events[1].argument3));
    ASSERT_NE(fill, nullptr);
    ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_MESSAGE_BOX);
    ASSERT_NE(build, nullptr);
    ASSERT_NE(build(screen_, events[1].argument3), nullptr);
    EXPECT_EQ(std::u16string(UI_Element_FindTemplate(WID_MSG_TITLE)->text), u"Error");
    EXPECT_EQ(std::u16string(UI_Element_FindTemplate(WID_MSG_TEXT)->text),
              u"Sensor not updated. Calibration not started.");
    // Later ticks start nothing; the Calibrate Sensor screen asks again on its next start.
    Send(EVT_TICK);
    EXPECT_TRUE(Events().empty());
    UI_ScreenCalSensor_Start(Item(WID_CAL_CAL_KEY));
    EXPECT_TRUE(Opened(Events(), SCREEN_CAP_CHANGE_QUESTION));
}

// Closed from outside while it waits (a sensor change closes the screens): the wait, its marks
// and the question's layout end with it; a stale Cal key handle starts nothing.
TEST_F(CapChangeQuestion, ClosedWhileWaitingLeavesNothingBehind) {
    ASSERT_NE(Ask(), nullptr);
    MenuItemWidget* yes = Q(WID_CAPQ_YES);
    ASSERT_NE(yes, nullptr);
    yes->on_activate(yes);
    ASSERT_EQ(UiBusyFlag, 1);
    const AppEvent destroy{EVT_DESTROY, 0, 0, 0};
    question_->header.handler(&question_->header, &destroy);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(SensorRefreshPending[0], 0);
    EXPECT_EQ(SensorRefreshPending[1], 0);
    EXPECT_EQ(UiVar_message_box_answers, 0);
    EXPECT_EQ(CalSetupRecord.capChangeAsked, 0);
    EXPECT_FALSE(Opened(Events(), SCREEN_CAL_PROCEDURE));

    // A question whose Cal key handle went stale: No only empties the popup.
    GUI_InitializePools();
    ASSERT_NE(Ask(), nullptr);
    MenuItemWidget* no = Q(WID_CAPQ_NO);
    ASSERT_NE(no, nullptr);
    UI_Handle_Release(static_cast<std::uint32_t>(no->value));
    no->on_activate(no);
    EXPECT_TRUE(Events().empty());
}

TEST_F(CapChangeQuestion, ARefusedParameterWriteEndsAtOnce) {
    ASSERT_NE(Ask(), nullptr);
    // The sensor's request ring is full: the parameter write is refused.
    std::size_t queued = 0;
    while (queued < 20 && APP_CHANNEL_RequestMarkerJob(0) != 0) {
        ++queued;
    }
    ASSERT_LT(queued, 20u);
    MenuItemWidget* yes = Q(WID_CAPQ_YES);
    ASSERT_NE(yes, nullptr);
    yes->on_activate(yes);
    const std::vector<AppEvent> events = Events();
    EXPECT_TRUE(Opened(events, SCREEN_MESSAGE_BOX));
    EXPECT_FALSE(Opened(events, SCREEN_CAL_PROCEDURE));
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(CalSetupRecord.capChangeAsked, 0);
    EXPECT_EQ(SensorRefreshPending[0], 0);
    EXPECT_EQ(SensorRefreshPending[1], 0);
    Send(EVT_TICK);
    EXPECT_TRUE(Events().empty());
}

}  // namespace
