// The O2 pages of the parameter setting screen and the process pressure dialogs: the rows of
// page 1 by sensor kind, the choices they store, the second page of an optical channel by its
// sensor, the sample rate, and the source choice that rebuilds the process pressure dialog.
#include "ui_param_o2.h"

#include <vector>

#include "param_page_fixture.h"
#include "ui_param_values.h"

namespace {

using param_pages::PageFixture;

constexpr std::uint16_t kTextEdit = 1462;
constexpr std::uint16_t kTextAin1 = 1798;
constexpr std::uint16_t kTextProcPress = 1090;

class O2Page : public PageFixture {
  protected:
    O2Params& O2() { return UiEditCopies.sensor[0].o2; }
    OptO2Params& Optical() { return UiEditCopies.sensor[0].opt_o2; }
    // The page key's rebuild onto the second page.
    void SecondPage() {
        ASSERT_EQ(UI_ScreenTable_Builder(SCREEN_PARAM_SETTING)(screen_, PARAM_SETTING_OTHER_PAGE),
                  screen_);
    }
    std::vector<AppEvent> Posted() {
        std::vector<AppEvent> events;
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            events.push_back(event);
        }
        return events;
    }
    ScreenWidget* OpenDialog(std::uint32_t id) {
        APP_QUEUE_Reset(&GuiEventQueue);
        ScreenBuilderFn build = UI_ScreenTable_Builder(id);
        EXPECT_NE(build, nullptr);
        return build != nullptr ? build(screen_, 0) : nullptr;
    }
    static MenuItemWidget* In(ScreenWidget* dialog, std::uint32_t id) {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&dialog->header, id));
    }
};

// Page 1: an optical channel opens the process calibration dialog from its "Options" row; the
// amperometric types choose the process calibration pressure there.
TEST_F(O2Page, FirstPageRowsBySensorKind) {
    struct Case {
        std::uint8_t type;
        const char* proc_cal;
    };
    for (const Case& c : {Case{12, "Options"}, Case{1, "CalPress"}, Case{2, "CalPress"},
                          Case{3, "CalPress"}, Case{15, "CalPress"}}) {
        SCOPED_TRACE(int(c.type));
        Setup(c.type, 1);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(Shown(WID_O2_PROC_PRESSURE), "Options");
        EXPECT_EQ(Shown(WID_O2_PROC_CAL), c.proc_cal);
        EXPECT_EQ(Shown(WID_O2_STABILITY), "Manual");
        EXPECT_NE(Item(WID_PARAM_CHANNEL), nullptr);
        APP_QUEUE_Reset(&GuiEventQueue);
        MenuItemWidget* options = Item(c.type == 12 ? WID_O2_PROC_CAL : WID_O2_PROC_PRESSURE);
        options->on_activate(options);
        const std::vector<AppEvent> posted = Posted();
        ASSERT_EQ(posted.size(), 1U);
        EXPECT_EQ(posted[0].code, EVT_OPEN_SCREEN);
        EXPECT_EQ(posted[0].argument1,
                  c.type == 12 ? SCREEN_PROC_CAL_PRESSURE : SCREEN_PROC_PRESSURE);
    }
}

// The choices store the chosen index in the record of the channel's kind.
TEST_F(O2Page, ChoicesStoreIntoTheRecordOfTheKind) {
    Setup(1, 1);
    ASSERT_NE(Open(), nullptr);
    Choose(WID_O2_PROC_CAL, kTextProcPress, 1);
    Choose(WID_O2_STABILITY, UI_OptionList_TextOf(24, 1), 1);
    EXPECT_EQ(O2().pressure_choice, 1);
    EXPECT_EQ(O2().stability, 1);
    EXPECT_EQ(Optical().stability, 0);
    EXPECT_EQ(Shown(WID_O2_PROC_CAL), "ProcPress");

    Setup(12, 1);
    ASSERT_NE(Open(), nullptr);
    Choose(WID_O2_STABILITY, UI_OptionList_TextOf(24, 1), 1);
    EXPECT_EQ(Optical().stability, 1);
}

// Page 2 of an optical channel: the LED rows only with its digital sensor connected and
// configured as optical O2; no channel row on either second page.
TEST_F(O2Page, SecondPagesBySensor) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t mode;
        bool connected;
        bool led_rows;
        bool upol_rows;
    };
    const Case cases[] = {
        {"optical, digital, connected", 12, 1, true, true, false},
        {"optical, digital, not connected", 12, 1, false, false, false},
        {"optical, analog", 12, 0, true, false, false},
        {"O2 lo", 2, 1, true, false, true},
        {"O2 in gas", 15, 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup(c.type, c.mode, c.connected);
        ASSERT_NE(Open(), nullptr);
        SecondPage();
        MenuItemWidget* salinity = Item(WID_PARAM_CHANNEL);
        ASSERT_NE(salinity, nullptr);
        EXPECT_EQ(salinity->value, PARAM_VALUE_O2_SALINITY) << "the salinity, not the channel";
        EXPECT_EQ(Item(WID_O2_CAL_PRESSURE)->value, PARAM_VALUE_O2_HUMIDITY);
        EXPECT_EQ(Item(WID_O2_SAMPLE_RATE) != nullptr, c.led_rows || c.upol_rows);
        EXPECT_EQ(Item(WID_O2_TOFF) != nullptr, c.led_rows);
        if (c.upol_rows) {
            EXPECT_EQ(Item(WID_O2_PROC_PRESSURE)->value, PARAM_VALUE_UPOL_MEAS);
            EXPECT_EQ(Item(WID_O2_PROC_CAL)->value, PARAM_VALUE_UPOL_CAL);
        }
    }
}

// The sample rate is whole seconds 1..60: "07" stores 7 and shows "7"; 61 is refused.
TEST_F(O2Page, SampleRateTakesWholeSeconds) {
    Setup(12, 1);
    ASSERT_NE(Open(), nullptr);
    SecondPage();
    ASSERT_NE(Item(WID_O2_SAMPLE_RATE), nullptr);
    Enter(WID_O2_SAMPLE_RATE, u"07");
    EXPECT_EQ(Optical().p116, 7);
    EXPECT_EQ(Shown(WID_O2_SAMPLE_RATE), "7");
    EXPECT_TRUE(KeyboardTakes(WID_O2_SAMPLE_RATE, u"60"));
    EXPECT_FALSE(KeyboardTakes(WID_O2_SAMPLE_RATE, u"61"));
    EXPECT_FALSE(KeyboardTakes(WID_O2_SAMPLE_RATE, u"0"));
}

// "Edit" -> "Ain_1" rebuilds the dialog: the fixed value row goes, the 4 mA and 20 mA rows come
// with their stored pressures; closing the dialog refreshes the page under it.
TEST_F(O2Page, SourceChoiceRebuildsTheProcessPressureDialog) {
    Setup(1, 1);
    ASSERT_NE(Open(), nullptr);
    O2().pressure_input = 0;
    O2().process_pressure = 1013.0F;
    O2().input_low = 100.0F;
    O2().input_high = 2000.0F;
    ScreenWidget* dialog = OpenDialog(SCREEN_PROC_PRESSURE);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->layout, PAGE_PROC_PRESSURE);
    ASSERT_NE(In(dialog, WID_PROC_VALUE), nullptr);
    EXPECT_EQ(In(dialog, WID_PROC_VALUE)->value, PARAM_VALUE_O2_PROCESS_PRESSURE);
    EXPECT_EQ(param_pages::Narrow(In(dialog, WID_PROC_VALUE)->text), "1013.0");
    EXPECT_EQ(In(dialog, WID_PROC_20MA), nullptr);
    EXPECT_EQ(*In(dialog, WID_PROC_SOURCE)->text_id, kTextEdit);

    MenuItemWidget* source = In(dialog, WID_PROC_SOURCE);
    const AppEvent chosen{EVT_SET_VALUE, WID_PROC_SOURCE, kTextAin1, 1};
    source->header.handler(&source->header, &chosen);
    EXPECT_EQ(O2().pressure_input, 1);
    const std::vector<AppEvent> posted = Posted();
    ASSERT_EQ(posted.size(), 1U);
    EXPECT_EQ(posted[0].code, EVT_OPEN_SCREEN);
    EXPECT_EQ(posted[0].argument1, SCREEN_PROC_PRESSURE);
    EXPECT_EQ(posted[0].argument3, 1U);
    ASSERT_EQ(UI_ScreenTable_Builder(SCREEN_PROC_PRESSURE)(dialog, posted[0].argument3), dialog);
    ASSERT_NE(In(dialog, WID_PROC_VALUE), nullptr);
    EXPECT_EQ(In(dialog, WID_PROC_VALUE)->value, PARAM_VALUE_PRESSURE_4MA);
    EXPECT_EQ(param_pages::Narrow(In(dialog, WID_PROC_VALUE)->text), "100.0");
    ASSERT_NE(In(dialog, WID_PROC_20MA), nullptr);
    EXPECT_EQ(param_pages::Narrow(In(dialog, WID_PROC_20MA)->text), "2000.0");

    ScreenWidget* top = dialog;
    const AppEvent back{EVT_BACK, 1, 3, 0};
    ASSERT_NE(dialog->result, nullptr);
    EXPECT_EQ(dialog->result(&top, &back), 1U) << "no question of its own";
    const std::vector<AppEvent> after = Posted();
    ASSERT_EQ(after.size(), 1U);
    EXPECT_EQ(after[0].code, EVT_REFRESH) << "the page under the dialog is refreshed";
}

// Rows by the stored source: 2 shows none and is stored as 1 by the Type row; 3 on an
// amperometric record shows the 4 mA and 20 mA rows.
TEST_F(O2Page, StoredSourceOutsideTheChoices) {
    Setup(2, 1);
    ASSERT_NE(Open(), nullptr);
    O2().pressure_input = 2;
    ScreenWidget* dialog = OpenDialog(SCREEN_PROC_PRESSURE);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(In(dialog, WID_PROC_VALUE), nullptr);
    EXPECT_EQ(In(dialog, WID_PROC_20MA), nullptr);
    EXPECT_EQ(O2().pressure_input, 1);
    EXPECT_EQ(*In(dialog, WID_PROC_SOURCE)->text_id, kTextAin1);

    GUI_InitializePools();
    ASSERT_NE(Open(), nullptr);
    O2().pressure_input = 3;
    dialog = OpenDialog(SCREEN_PROC_PRESSURE);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(In(dialog, WID_PROC_VALUE), nullptr);
    EXPECT_EQ(In(dialog, WID_PROC_VALUE)->value, PARAM_VALUE_PRESSURE_4MA);
    EXPECT_NE(In(dialog, WID_PROC_20MA), nullptr);
}

// The process calibration dialog of an optical channel: its pressure choice and its mode.
TEST_F(O2Page, ProcessCalibrationDialogStoresPressureAndMode) {
    Setup(12, 1);
    ASSERT_NE(Open(), nullptr);
    ScreenWidget* dialog = OpenDialog(SCREEN_PROC_CAL_PRESSURE);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->layout, PAGE_PROC_CAL_PRESSURE);
    MenuItemWidget* pressure = In(dialog, WID_PROC_SOURCE);
    MenuItemWidget* mode = In(dialog, WID_PROC_VALUE);
    ASSERT_NE(pressure, nullptr);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(param_pages::Narrow(pressure->text), "CalPress");
    EXPECT_EQ(param_pages::Narrow(mode->text), "Calibration");
    const AppEvent proc{EVT_SET_VALUE, WID_PROC_SOURCE, kTextProcPress, 1};
    pressure->header.handler(&pressure->header, &proc);
    const AppEvent scaling{EVT_SET_VALUE, WID_PROC_VALUE, 1828, 1};
    mode->header.handler(&mode->header, &scaling);
    EXPECT_EQ(Optical().pressure_choice, 1);
    EXPECT_EQ(Optical().process_cal_mode, 1);
}

}  // namespace

namespace {

// The pages and the dialog as drawn: the analog pH page, the conductivity page on M1 (S/cm slot,
// "Linear 25 °C") and the process pressure dialog on "Ain_1" over the O2 page.
TEST_F(O2Page, PagesMatchTheirReferences) {
    Setup(0, 0);
    ASSERT_NE(Open(), nullptr);
    UiEditCopies.sensor[0].ph.p90 = 1.5F;
    UiEditCopies.sensor[0].ph.p91 = 25.0F;
    Refresh();
    GUI_DrawScreen(&screen_->header);
    test_support::ExpectFrame("param_setting_ph");

    Setup(5, 1);
    MeasurementEntry* entry = APP_SETTINGS_GetMeasurementEntry(0, 4);
    ASSERT_NE(entry, nullptr);
    *entry = MeasurementEntry{};
    entry->unit_code = 3;
    APP_SETTINGS_ActivateEntries(0);
    ASSERT_NE(Open(), nullptr);
    UiEditCopies.sensor[0].cond.setting[0] = 4;
    UiEditCopies.sensor[0].cond.value_b[0] = 2.0F;
    Refresh();
    GUI_DrawScreen(&screen_->header);
    test_support::ExpectFrame("param_setting_cond");

    Setup(1, 1);
    ASSERT_NE(Open(), nullptr);
    O2().pressure_input = 1;
    O2().input_low = 0.0F;
    O2().input_high = 2000.0F;
    GUI_DrawScreen(&screen_->header);
    ScreenWidget* dialog = OpenDialog(SCREEN_PROC_PRESSURE);
    ASSERT_NE(dialog, nullptr);
    UiTopScreen = dialog;
    GUI_DrawScreen(&dialog->header);
    test_support::ExpectFrame("proc_pressure_ain");
}

}  // namespace
