// The calibration verify popup on the real toolkit, data dictionary and filter rings: which rows
// each sensor shows, how values, prefixes and placeholders read, the electronics calibration's
// resistance page and what the back key hands back to the sensor.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app_filter.h"
#include "cal_screen_test_support.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "ui_key_links.h"
#include "ui_screen_cal_verify.h"

namespace {

using cal_screen_test::CalScreenFixture;
using Texts = std::array<std::u16string, 3>;

// Fixture for the verify popup, built on the shared calibration fixture; each test sets up channel
// 0's sensor through its helpers, opens the popup through the screen table, and reads the shown
// row texts back.
class CalVerify : public CalScreenFixture {
  protected:
    // The elec-cal flag is cleared before the screens register, so every test opens the popup
    // through the Calibrate Sensor path unless it sets the flag itself. Registering fills the
    // screen table that OpenVerify looks the builder up in.
    void SetUp() override {
        CalScreenFixture::SetUp();
        CalVerifyFromElecCal = 0;
        UI_ScreensCalibration_Register();
    }
    // The flag is a global, so it is cleared again here to keep a test that set it from changing
    // the next test's popup.
    void TearDown() override {
        CalVerifyFromElecCal = 0;
        CalScreenFixture::TearDown();
    }
    // The popup of channel opened through the screen table (the pools emptied first, so that a
    // table of cases can open it again and again).
    ScreenWidget* OpenVerify(std::uint8_t channel = 0) {
        GUI_InitializePools();
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_CAL_VERIFY);
        EXPECT_NE(build, nullptr);
        // With no builder, screen_ is left null instead of calling through a null pointer; the
        // callers' ASSERT_NE then stops the test.
        screen_ = build != nullptr ? build(nullptr, channel) : nullptr;
        return screen_;
    }
    // Sends a tick straight to the popup's handler, as the event loop would, and returns the
    // handler's result; the tests expect 1 from it.
    std::uint32_t Tick() {
        const AppEvent tick{EVT_TICK, 0, 0, 0};
        return screen_->header.handler(&screen_->header, &tick);
    }
    // The element's text while it is shown, "" when hidden.
    std::u16string Shown(std::uint32_t id) const { return LabelShown(id) ? LabelText(id) : u""; }
    // The pointer to member picks which element of each of the three rows is read. Hidden elements
    // read as "", so a sensor with fewer rows compares equal to a column padded with empty
    // strings.
    Texts Column(std::uint32_t CalVerifyRowElements::*member) const {
        Texts texts;
        for (std::size_t row = 0; row < 3; ++row) {
            texts[row] = Shown(CalVerifyRows[row].*member);
        }
        return texts;
    }
    Texts Labels() const { return Column(&CalVerifyRowElements::label); }
    Texts Units() const { return Column(&CalVerifyRowElements::unit); }
    std::u16string Value(std::size_t row) const { return Shown(CalVerifyRows[row].value); }
    std::u16string Prefix(std::size_t row) const { return Shown(CalVerifyRows[row].prefix); }

    // Copies at most 4 bytes of each name into the zeroed record, so "CO2X" fills the field and
    // "H2O" leaves its last byte zero. The whole record then replaces channel's stored gas
    // settings.
    static void Tdl(std::uint8_t channel, const char* gas1, std::uint8_t unit1, const char* gas2,
                    std::uint8_t unit2, std::uint8_t second) {
        TdlGasRecord record{};
        std::memcpy(record.gas1_name, gas1, std::min<std::size_t>(std::strlen(gas1), 4));
        std::memcpy(record.gas2_name, gas2, std::min<std::size_t>(std::strlen(gas2), 4));
        record.gas1_unit = unit1;
        record.gas2_unit = unit2;
        record.second_gas = second;
        *APP_SETTINGS_GetTdlGas(channel) = record;
    }
    // The run-time unit texts of channel 0's gases, as the settings load builds them.
    static void GasTexts() {
        // Text services are registered before the gas texts are built, because the unit strings
        // shown for TDL rows come from that build.
        UI_Text_RegisterServices();
        APP_SETTINGS_BuildGasTexts(0);
    }
    // Feeds each value as one sample into channel 0's ring B in the given slot. The ASSERT inside
    // this void helper ends only the helper; the calling test goes on.
    static void Ring(std::uint8_t slot, std::initializer_list<float> values) {
        FilterRing* ring = APP_FILTER_GetRingB(0, slot);
        ASSERT_NE(ring, nullptr);
        for (float v : values) {
            const FilterSample sample{1.0f, v, 1};
            APP_FILTER_AddSample(ring, &sample);
        }
    }
};

// The rows each sensor type and mode shows. The history feature byte decides the ORP row for type
// 0 (0x04 gives it, 0x00 does not), but types 14 and 16 show or hide it regardless of that byte.
TEST_F(CalVerify, EachSensorShowsItsRows) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t mode;
        std::function<void()> sensor;
        Texts labels;
        Texts units;
    };
    // Returns a closure so each case can carry its own feature byte into HistoryPh when the loop
    // runs it.
    const auto history = [this](std::uint8_t features) {
        return [this, features] { HistoryPh(4, features); };
    };
    const auto none = [] {};
    const Texts no_rows{u"", u"", u""};
    const Case cases[] = {
        {"digital pH with ORP",
         0,
         1,
         history(0x04),
         {u"pH", u"Temp", u"ORP"},
         {u"V", u"°C", u"V ORP"}},
        {"digital pH without ORP", 0, 1, history(0x00), {u"pH", u"Temp", u""}, {u"V", u"°C", u""}},
        {"digital pH of the second kind",
         0,
         1,
         [this] { Kind(1, 1, 4, 1); },
         {u"pH", u"Temp", u""},
         {u"V", u"°C", u""}},
        {"digital pH of another sensor",
         0,
         1,
         [this] { Kind(3, 2, 7); },
         {u"pH", u"Temp", u"ORP"},
         {u"V", u"°C", u"V ORP"}},
        {"digital CO2", 16, 1, history(0x04), {u"pH", u"Temp", u""}, {u"V", u"°C", u""}},
        {"digital pH/pNa", 14, 1, history(0x00), {u"pH", u"Temp", u"ORP"}, {u"V", u"°C", u"V ORP"}},
        {"analog pH", 0, 0, none, {u"pH", u"Temp", u"mV"}, {u"V", u"Ω", u"V"}},
        {"analog CO2", 16, 0, none, {u"pH", u"Temp", u""}, {u"V", u"Ω", u""}},
        {"digital O2", 1, 1, none, {u"O2", u"Temp", u""}, {u"A O₂", u"°C", u""}},
        {"analog O3", 13, 0, none, {u"O3", u"Temp", u""}, {u"nA", u"Ω", u""}},
        {"digital Cond2e", 7, 1, none, {u"Cond", u"Temp", u""}, {u"Ω", u"°C", u""}},
        {"CO2 hi", 17, 1, none, {u"Ramp_Raw", u"Temp", u""}, {u"V", u"°C", u""}},
        {"TDL, one gas",
         21,
         1,
         [] { Tdl(0, "CO", 0, "H2O", 1, 0); },
         {u"CO", u"Temp", u""},
         {u"ppmCO", u"°C", u""}},
        {"TDL, two gases",
         21,
         1,
         [] { Tdl(0, "CO", 0, "H2O", 1, 1); },
         {u"CO", u"H2O", u"Temp"},
         {u"ppmCO", u"%VH2O", u"°C"}},
        {"type 19", 19, 1, none, no_rows, no_rows},
        {"TOC", 4, 1, none, no_rows, no_rows},
        {"flow", 9, 0, none, no_rows, no_rows},
        {"turbidity", 18, 1, none, no_rows, no_rows},
    };
    // All cases share one fixture, so Channel overwrites the type and mode each time, while state
    // a case's setup leaves behind, such as a TDL record, stays for the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel(0, c.type, c.mode, CHANNEL_STATE_RUNNING);
        c.sensor();
        // Gas texts are rebuilt for every case, after its setup, so the TDL cases see units built
        // from the record they just wrote.
        GasTexts();
        ASSERT_NE(OpenVerify(0), nullptr);
        EXPECT_EQ(Labels(), c.labels);
        EXPECT_EQ(Units(), c.units);
    }
}

// Title, page kind and geometry of a digital pH channel.
TEST_F(CalVerify, TitleNamesChannelTypeAndVerify) {
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    ASSERT_NE(OpenVerify(0), nullptr);
    EXPECT_EQ(LabelText(WID_CAL_VERIFY_TITLE), u"Ch1 pH/ORP Verify");
    EXPECT_EQ(CalVerifyChannel, 0);
    EXPECT_EQ(CalVerifyPageKind, CAL_VERIFY_KIND_PH_DIGITAL);
    // The window corners are packed points, and full_screen 0 marks the page as a popup drawn over
    // the screen below it.
    EXPECT_EQ(screen_->window[0], GUI_PackPoint(47, 27));
    EXPECT_EQ(screen_->window[1], GUI_PackPoint(268, 212));
    EXPECT_EQ(screen_->full_screen, 0);
    EXPECT_EQ(screen_->layout, PAGE_CAL_VERIFY);
}

// How a raw sensor value becomes a row's number and its SI prefix, and which placeholder replaces
// it out of range. For example, 500 on the analog pH row shows "500.00" with "m", 2000 shows
// "2.000" with no prefix, and 2000.1 shows "*****".
TEST_F(CalVerify, ValuesPrefixesAndPlaceholders) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t mode;
        std::function<void()> values;
        std::size_t row;
        std::u16string value;
        std::u16string prefix;
    };
    // Builds a setup closure that stores one value under the given id when the case runs.
    const auto sensor = [](std::uint8_t n, float v) { return [n, v] { SetSensorValue(n, v); }; };
    const Case cases[] = {
        {"analog pH at 2000 mV", 0, 0, sensor(0x1F, 2000.0f), 0, u"2.000", u""},
        {"analog pH above 2000 mV", 0, 0, sensor(0x1F, 2000.1f), 0, u"*****", u""},
        {"analog pH below -2000 mV", 0, 0, sensor(0x1F, -2000.1f), 0, u"_____", u""},
        {"analog pH at 500 mV", 0, 0, sensor(0x1F, 500.0f), 0, u"500.00", u"m"},
        {"analog mV row", 0, 0, sensor(0x00, -250.0f), 2, u"-250.00", u"m"},
        {"O2 current of a ppm sensor", 15, 1, sensor(0x2D, 1.5e11f), 0, u"150000", u"µ"},
        {"O2 current of a percent sensor", 1, 1, sensor(0x2D, 1.5e11f), 0, u"*****", u"µ"},
        {"O2 current, small", 1, 1, sensor(0x2D, 2500.0f), 0, u"2.500", u"n"},
        {"digital temperature", 1, 1, sensor(0x0A, 25.0f), 1, u"25.00", u""},
        {"analog temperature in ohm", 0, 0, sensor(0x01, 1097.35f), 1, u"1.0974", u"k"},
        {"ORP row always in m", 14, 1, sensor(0x21, 0.25f), 2, u"250.00", u"m"},
        {"ramp raw value", 17, 1, sensor(0x1C, -12.345f), 0, u"-12.35", u"m"},
        {"ramp below the range", 17, 1, sensor(0x1C, -10000.0f), 0, u"_____", u"m"},
        {"phase, status never read", 12, 1,
         [] {
             SetSensorValue(0x32, 12.34f);
             SetSensorStatus(0x24, 3);
         },
         0, u"12.3", u""},
    };
    // Values are written before the popup opens, so each expectation checks the text the build
    // itself produces.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel(0, c.type, c.mode, CHANNEL_STATE_RUNNING);
        c.values();
        ASSERT_NE(OpenVerify(0), nullptr);
        EXPECT_EQ(Value(c.row), c.value);
        EXPECT_EQ(Prefix(c.row), c.prefix);
    }
    // The phase page only reads: its status byte keeps what the sensor reported.
    EXPECT_EQ(SensorStatus(0x24), 3);
}

// Status codes 1, 2 and 3 replace the number with "*****", "_____" and "-----", while the prefix
// from the last value stays shown.
TEST_F(CalVerify, StatusShowsItsPlaceholderAndKeepsThePrefix) {
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    SetSensorValue(0x1F, 500.0f);  // 0.5 V
    ASSERT_NE(OpenVerify(0), nullptr);
    EXPECT_EQ(Value(0), u"500.00");
    EXPECT_EQ(Prefix(0), u"m");
    const std::array<std::pair<std::uint8_t, std::u16string>, 3> statuses{
        {{1, u"*****"}, {2, u"_____"}, {3, u"-----"}}};
    for (const auto& [status, text] : statuses) {
        SetSensorStatus(0x1F, status);
        // Cleared first so the check below sees only this tick's redraw request.
        UiRedrawRequest = 0;
        EXPECT_EQ(Tick(), 1u);
        EXPECT_EQ(UiRedrawRequest, 1);
        EXPECT_EQ(Value(0), text);
        EXPECT_EQ(Prefix(0), u"m");
    }
    SetSensorStatus(0x1F, 0);
    // With status 0 the number comes back; 1500 mV is past the millivolt range, so it shows as
    // "1.500" with no prefix.
    SetSensorValue(0x1F, 1500.0f);
    Tick();
    EXPECT_EQ(Value(0), u"1.500");
    EXPECT_EQ(Prefix(0), u"");
}

// A two-gas TDL with gas 1 in %V and gas 2 in ppm: 12.5 reads "12.50", while 99999.5 ppm is over
// range and reads "*****".
TEST_F(CalVerify, TdlGasesOutOfRangeAndUnknownUnits) {
    Channel(0, 21, 1, CHANNEL_STATE_RUNNING);
    Tdl(0, "CO2X", 1, "H2O", 0, 1);
    GasTexts();
    SetSensorValue(0x10, 12.5f);     // gas 1 in %V
    SetSensorValue(0x0E, 99999.5f);  // gas 2 in ppm
    SetSensorValue(0x0A, 21.0f);
    ASSERT_NE(OpenVerify(0), nullptr);
    EXPECT_EQ(Value(0), u"12.50");
    EXPECT_EQ(Value(1), u"*****");
    EXPECT_EQ(Value(2), u"21.00");
    EXPECT_EQ(Labels(), (Texts{u"CO2X", u"H2O", u"Temp"}));

    // A unit byte outside 0 and 1: the name, no unit, "-----".
    APP_SETTINGS_GetTdlGas(0)->gas1_unit = 7;
    // The tick rereads the gas record, so a unit changed after opening shows without rebuilding
    // the popup.
    Tick();
    EXPECT_EQ(Labels()[0], u"CO2X");
    EXPECT_EQ(Units()[0], u"");
    EXPECT_EQ(Value(0), u"-----");
}

// From the electronics calibration, a conductivity channel shows one resistance row, averaged from
// its filter ring. Slot 2 holding 998 and 1002 averages to 1000 Ω, shown as "1.0000" with "k".
TEST_F(CalVerify, ElectronicsCalibrationShowsTheAveragedResistance) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    CalVerifyFromElecCal = 1;
    ASSERT_NE(OpenVerify(0), nullptr);
    EXPECT_EQ(CalVerifyPageKind, CAL_VERIFY_KIND_COND_DIGITAL);
    EXPECT_EQ(Labels(), (Texts{u"Res", u"", u""}));
    EXPECT_EQ(Units(), (Texts{u"Ω", u"", u""}));
    EXPECT_EQ(Value(0), u"0.0000");  // empty ring

    Ring(2, {998.0f, 1002.0f});
    Ring(3, {110.0f});
    Tick();
    EXPECT_EQ(Value(0), u"1.0000");
    EXPECT_EQ(Prefix(0), u"k");
    SetSensorStatus(0x18, 1);  // only "invalid" stops the number
    Tick();
    EXPECT_EQ(Value(0), u"1.0000");

    // The temperature method: the temperature sensor's ring and status.
    Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 0x05), 0, std::uint8_t{1});
    Tick();
    EXPECT_EQ(Value(0), u"110.00");
    SetSensorStatus(0x1A, 3);
    Tick();
    EXPECT_EQ(Value(0), u"-----");
}

// What the back key does in each case. Only the elec-cal case whose sensor offers 0x01 turns
// status 0x2F on and 0x30 off, and queues a sensor job. Both other cases leave the preset 0 and 1
// as they were and queue nothing.
TEST_F(CalVerify, BackKeyHandsTheSensorBackOnlyAfterTheElectronicsCalibration) {
    struct Case {
        const char* name;
        std::uint8_t from_elec_cal;
        std::uint8_t offers;
        std::uint8_t switch47;
        std::uint8_t switch48;
        bool job;
    };
    const Case cases[] = {
        {"from the electronics calibration", 1, 0x01, 1, 0, true},
        {"sensor without the temperature calibration", 1, 0x02, 0, 1, false},
        {"from Calibrate Sensor", 0, 0x01, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
        SetSensorStatus(0x2E, c.offers);
        SetSensorStatus(0x2F, 0);
        SetSensorStatus(0x30, 1);
        CalVerifyFromElecCal = c.from_elec_cal;
        ASSERT_NE(OpenVerify(0), nullptr);
        if (c.from_elec_cal == 0) {
            EXPECT_EQ(Labels(), (Texts{u"Cond", u"Temp", u""}));
            EXPECT_EQ(Units(), (Texts{u"Ω", u"Ω", u""}));
        }
        // Drains the events the popup queued while opening, so the later call sees only the back
        // key's event.
        Events();
        // Jobs can remain from earlier cases, so the check compares against this count instead of
        // zero.
        const std::size_t jobs_before = WaitingJobs().size();
        // Both byte variables are zeroed first, so 80 and 15 afterwards show the key press wrote
        // them.
        GUI_SetByteVariable(169, 0);
        GUI_SetByteVariable(170, 0);
        MenuItemWidget* back = Item(WID_CAL_VERIFY_BACK);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->on_activate(back), 1u);
        EXPECT_EQ(GUI_GetByteVariable(169), 80);
        EXPECT_EQ(GUI_GetByteVariable(170), 15);
        const std::vector<AppEvent> events = Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, EVT_BACK);
        EXPECT_EQ(events[0].argument1, 1u);
        EXPECT_EQ(events[0].argument2, 3u);
        EXPECT_EQ(SensorStatus(0x2F), c.switch47);
        EXPECT_EQ(SensorStatus(0x30), c.switch48);
        EXPECT_EQ(WaitingJobs().size() > jobs_before, c.job);
    }
}

// The table maps SCREEN_CAL_VERIFY to this builder, and an event the popup does not act on still
// gets 1 from its handler.
TEST_F(CalVerify, IsRegisteredAndPassesOtherEventsOn) {
    EXPECT_EQ(UI_ScreenTable_Builder(SCREEN_CAL_VERIFY), UI_ScreenCalVerify_Build);
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    ASSERT_NE(OpenVerify(0), nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    EXPECT_EQ(screen_->header.handler(&screen_->header, &refresh), 1u);
}

// The pages on layout 401 against their reference images; the back key is a touch area.
TEST_F(CalVerify, PagesMatchTheirReferences) {
    struct Case {
        const char* reference;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"cal_verify_digital_ph",
         [this] {
             Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
             HistoryPh(4, 0x04);
             SetSensorValue(0x1F, -123.4f);
             SetSensorValue(0x0A, 24.87f);
             SetSensorValue(0x21, 0.3125f);
         }},
        {"cal_verify_tdl_two_gases",
         [] {
             Channel(0, 21, 1, CHANNEL_STATE_RUNNING);
             Tdl(0, "CO", 0, "H2O", 1, 1);
             GasTexts();
             SetSensorValue(0x0C, 412.5f);
             SetSensorValue(0x12, 1.25f);
             SetSensorValue(0x0A, 80.0f);
         }},
        {"cal_verify_resistance",
         [] {
             Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
             CalVerifyFromElecCal = 1;
             Ring(2, {4990.0f});
         }},
    };
    // Each case draws the popup and looks for the back item among the touch areas before comparing
    // the frame with its reference image.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        c.setup();
        ASSERT_NE(OpenVerify(0), nullptr);
        GUI_DrawScreen(&screen_->header);
        MenuItemWidget* back = Item(WID_CAL_VERIFY_BACK);
        ASSERT_NE(back, nullptr);
        bool area = false;
        // Scans every registered touch area for one whose id is the back item's element.
        for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
            area = area || GUI_TouchAreas()[k].touch_id == back->descriptor->element;
        }
        EXPECT_TRUE(area);
        test_support::ExpectFrame(c.reference);
    }
}

}  // namespace

namespace {

// A sensor change ends every pharma waters verification: the UI step clears the sensor link's
// flags through the calibration state the screens registered.
TEST_F(CalVerify, SensorChangeClearsThePharmaVerificationFlags) {
    // Both channels start with a pharma verification running and their prompts shown, so the check
    // can tell that the one sensor-change event clears both flags.
    PharmaVerifyActive[0] = 1;
    PharmaVerifyActive[1] = 1;
    // The main calibration state must be the one the screens registered, because the UI step
    // clears the flags through it.
    ASSERT_EQ(UI_Main_Calibration(), &CalUiState);
    ui_keys::SetPromptShown(0);
    ui_keys::SetPromptShown(1);
    // The queue is emptied first, so the sensor change is the only event the step handles.
    APP_QUEUE_Reset(&GuiNotifyQueue);
    APP_QUEUE_TryPut(&GuiNotifyQueue, {EVT_SENSOR_CHANGED, 0, 0, 0});
    GUI_DisplayLock().unlock();  // the UI step takes the display lock itself
    UI_Main_Process();
    // Relocks so the fixture again holds the display lock it held before the step.
    GUI_DisplayLock().lock();
    EXPECT_EQ(PharmaVerifyActive[0], 0);
    EXPECT_EQ(PharmaVerifyActive[1], 0);
}

}  // namespace
