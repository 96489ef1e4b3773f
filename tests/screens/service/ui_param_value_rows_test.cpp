// The value rows as widgets on a bare screen: the request a row prepares (unit group by the SI
// units mode, prefix from the unit element), the store of the keyboard's entry with the row and
// its unit shown again, the shared unit of the 4 mA / 20 mA pair and the CO2 hi rows' formats.
#include "ui_param_value_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app_confdata.h"
#include "app_queue.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_test_support.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard_requests.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_param_values.h"

namespace {

// Narrows each UTF-16 unit to a char, which is enough to compare ASCII row texts. A null pointer
// gives an empty string.
std::string Text(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

// Builds value rows as bare widgets on a fresh parameter setting screen for channel 0. The pools,
// widget templates, GUI event queue and keyboard requests are all reset first, so no earlier
// test's requests or events remain.
class ParamValueRows : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        GUI_InitializePools();
        UI_Widget_ResetTemplates();
        APP_QUEUE_Reset(&GuiEventQueue);
        UI_KeyboardRequests_Reset();
        // Points the value rows at channel 0, whose edit copy is zeroed next, so every row starts
        // from value 0.
        UiParamValueChannel = 0;
        UiEditCopies.sensor[0] = SensorParamsCopy{};
        SetType(1);
        screen_ =
            GUI_CreateScreen(SCREEN_PARAM_SETTING, 2226, nullptr, nullptr, 0, nullptr, nullptr);
        ASSERT_NE(screen_, nullptr);
    }
    // Clears the top screen so that no later test sees this fixture's screen as the one on top.
    void TearDown() override { UiTopScreen = nullptr; }

    // Writes the same type as both the analog and the digital type, with sensor mode 1. The rows
    // therefore see this type whichever of the two they read.
    static void SetType(std::uint8_t type) {
        ChannelConfig config{};
        config.sensor_type_analog = type;
        config.sensor_type_digital = type;
        config.sensor_mode = 1;
        ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
    }
    // Creates a menu item with the descriptor of id, wired to the shared edit, store and refresh
    // callbacks. The code argument chooses which parameter value the row works on.
    MenuItemWidget* Row(std::uint32_t id, std::uint8_t code) {
        return GUI_CreateItem(&screen_->header, code, UI_Item_FindDescriptor(id),
                              UI_ScreenParamSetting_EditValue, UI_ScreenParamSetting_StoreValue,
                              UI_ScreenParamSetting_RefreshValue);
    }
    // Adds a plain element with the given id. The tests show a row's refresh and store setting
    // this element's text_id to the unit it shows.
    ElementWidget* Unit(std::uint32_t id) {
        return UI_Widget_AddElement(&screen_->header, 0, id, nullptr, nullptr);
    }
    // Opens the row's keyboard, types text with the keyboard's unit on prefix and accepts it.
    static void Enter(MenuItemWidget* row, const char16_t* text, std::uint8_t prefix) {
        // Activation must post exactly one EVT_OPEN_SCREEN for the keyboard. Its argument3 is a
        // handle that resolves to the KeyboardRequest prepared for this row.
        ASSERT_EQ(row->on_activate(row), 1);
        AppEvent open{};
        ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &open), 1);
        ASSERT_EQ(open.code, EVT_OPEN_SCREEN);
        ASSERT_EQ(open.argument1, SCREEN_KEYBOARD);
        auto* request = reinterpret_cast<KeyboardRequest*>(UI_Handle_Resolve(open.argument3));
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(request->item, row->header.id);
        // The typed text goes straight into the request's buffer, limited to max_length characters
        // plus the terminator.
        GUI_CopyText16(request->value, request->max_length + 1U, text);
        // Sets the prefix as if the keyboard's unit key had been stepped to it before accepting.
        UiVar_keyboard_prefix = prefix;
        // Sends EVT_SET_VALUE to the row's own handler to stand for the keyboard returning its
        // result. This skips the keyboard screen's range checks, which the next test exercises
        // separately.
        const AppEvent accepted{EVT_SET_VALUE, row->header.id, 0, 0};
        row->header.handler(&row->header, &accepted);
    }
    // Returns the text id of a unit prefix from option list 0, for comparison with a unit
    // element's text_id.
    static std::uint16_t UnitText(std::uint8_t prefix) { return UI_OptionList_TextOf(0, prefix); }

    ScreenWidget* screen_ = nullptr;
};

// A fresh row shows 0.0 in mbar. Typing 100 with the psi prefix stores mbar together with unit
// code 4, then shows the row and its unit again in psi.
TEST_F(ParamValueRows, PressureRowStoresPsiAndShowsItWithItsUnit) {
    ElementWidget* unit = Unit(12443);
    MenuItemWidget* row = Row(12320, PARAM_VALUE_O2_CAL_PRESSURE);
    row->on_refresh(row);
    EXPECT_EQ(Text(row->text), "0.0");
    EXPECT_EQ(*unit->text_id, UnitText(UNIT_PREFIX_MBAR));

    Enter(row, u"100", UNIT_PREFIX_PSI);
    // 100 psi × 68.946 mbar/psi gives 6894.6 mbar, compared as the exact float it stores.
    EXPECT_EQ(UiEditCopies.sensor[0].o2.cal_pressure, 6894.60009765625F);
    EXPECT_EQ(UiEditCopies.sensor[0].o2.cal_pressure_unit, 4);
    EXPECT_EQ(Text(row->text), "100.0");
    EXPECT_EQ(*unit->text_id, UnitText(UNIT_PREFIX_PSI));

    // The next edit starts on the unit the element shows.
    ASSERT_EQ(row->on_activate(row), 1);
    // The request prepared on the next activation starts from psi, the prefix the unit element now
    // shows.
    EXPECT_EQ(KeyboardRequestTable[PARAM_VALUE_O2_CAL_PRESSURE].prefix, UNIT_PREFIX_PSI);
}

// The keyboard the row opens checks the entry in mbar: 1000 psi (68,946 mbar) is above the
// calibration pressure's 9999 mbar and stays on the keyboard; 100 psi is taken.
TEST_F(ParamValueRows, KeyboardRefusesAPsiEntryAboveTheCalibrationPressureRange) {
    Unit(12443);
    MenuItemWidget* row = Row(12320, PARAM_VALUE_O2_CAL_PRESSURE);
    row->on_refresh(row);
    struct Case {
        const char16_t* typed;
        bool taken;
    };
    // Each candidate is written into the row's own text before activation, so the request the row
    // prepares carries it to the keyboard. 1000 psi works out to about 68,946 mbar, above 9999,
    // while 100 psi is within range.
    for (const Case& c : {Case{u"1000", false}, Case{u"100", true}}) {
        SCOPED_TRACE(Text(c.typed));
        GUI_CopyText16(row->text, ITEM_TEXT_UNITS, c.typed);
        APP_QUEUE_Reset(&GuiEventQueue);
        ASSERT_EQ(row->on_activate(row), 1);
        AppEvent open{};
        ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &open), 1);
        // The keyboard screen is built from the handle the row posted, so its editor checks the
        // range of that request.
        ScreenWidget* keyboard = UI_ScreenKeyboard_Build(screen_, open.argument3);
        ASSERT_NE(keyboard, nullptr);
        auto* editor = reinterpret_cast<KeyboardEditorWidget*>(
            UI_Widget_FindById(&keyboard->header, WID_KEYBOARD_EDITOR));
        ASSERT_NE(editor, nullptr);
        UiVar_keyboard_prefix = UNIT_PREFIX_PSI;  // the unit key stepped to "psi"
        // The second note line is cleared first, so a refusal message is the only text that can
        // appear there.
        UiVar_note_line_2[0] = 0;
        APP_QUEUE_Reset(&GuiEventQueue);
        const AppEvent enter{EVT_KEYBOARD_ENTER, WID_KEYBOARD_EDITOR, 14, 0};
        editor->header.handler(&editor->header, &enter);
        AppEvent result{};
        bool returned = false;
        // Drains the queue, counting the entry as taken only if any of the events posted is
        // EVT_RETURN_RESULT.
        while (APP_QUEUE_Take(&GuiEventQueue, &result) == 1) {
            returned |= result.code == EVT_RETURN_RESULT;
        }
        EXPECT_EQ(returned, c.taken);
        EXPECT_EQ(Text(UiVar_note_line_2), c.taken ? "" : "Invalid Entry.  Value is too high.");
    }
}

// Checks the unit group the request selects from. SI units mode 0 gives selector 2, mode 1 gives
// selector 4, and the request names no fixed unit in either mode.
TEST_F(ParamValueRows, SiUnitsModeOffersOnlyKilopascalAndHectopascal) {
    Unit(12443);
    MenuItemWidget* row = Row(12320, PARAM_VALUE_O2_CAL_PRESSURE);
    row->on_refresh(row);
    for (const std::uint8_t si : {std::uint8_t{0}, std::uint8_t{1}}) {
        // The const_cast is there because APP_CONFDATA_SetParam takes a non-const pointer to the
        // value.
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_SI_UNITS_MODE, 0, const_cast<std::uint8_t*>(&si), 1),
                  1);
        APP_QUEUE_Reset(&GuiEventQueue);
        row->on_activate(row);
        EXPECT_EQ(KeyboardRequestTable[PARAM_VALUE_O2_CAL_PRESSURE].selector, si != 0 ? 4 : 2);
        EXPECT_EQ(KeyboardRequestTable[PARAM_VALUE_O2_CAL_PRESSURE].unit, UI_KEYBOARD_NO_UNIT);
    }
}

// The 4 mA row takes 20 in mbar, then the 20 mA row takes 300 in kPa. Because the pair shares one
// unit, both unit elements end up on kPa, and the 4 mA row shows 20 mbar as 2.0 kPa.
TEST_F(ParamValueRows, ChangedTwentyMilliampUnitShowsOnTheFourMilliampRow) {
    ElementWidget* unit4 = Unit(12481);
    ElementWidget* unit20 = Unit(12482);
    MenuItemWidget* row4 = Row(12464, PARAM_VALUE_PRESSURE_4MA);
    MenuItemWidget* row20 = Row(12465, PARAM_VALUE_PRESSURE_20MA);
    Enter(row4, u"20", UNIT_PREFIX_MBAR);
    Enter(row20, u"300", UNIT_PREFIX_KPA);
    EXPECT_EQ(*unit20->text_id, UnitText(UNIT_PREFIX_KPA));
    EXPECT_EQ(*unit4->text_id, UnitText(UNIT_PREFIX_KPA));
    EXPECT_EQ(Text(row4->text), "2.0");  // 20 mbar in kPa
    EXPECT_EQ(Text(row20->text), "300.0");
}

TEST_F(ParamValueRows, Co2HiRowsShowByMediumWithTheirDecimals) {
    // Type 17 makes channel 0 a CO2 hi channel, so these two rows belong to its page.
    SetType(17);
    MenuItemWidget* solubility = Row(12326, PARAM_VALUE_CO2HI_SOLUBILITY);
    MenuItemWidget* factor = Row(12329, PARAM_VALUE_CO2HI_TEMP_FACTOR);
    // Medium 1 hides both the solubility and the temperature factor rows; only the individual
    // medium shows them.
    UiEditCopies.sensor[0].co2_hi.p93 = 1;
    solubility->on_refresh(solubility);
    factor->on_refresh(factor);
    EXPECT_EQ(*solubility->state, ITEM_STATE_HIDDEN);
    EXPECT_EQ(*factor->state, ITEM_STATE_HIDDEN);

    UiEditCopies.sensor[0].co2_hi.p93 = PARAM_CO2HI_MEDIUM_INDIVIDUAL;
    // Up to 3 decimals within 6 characters.
    UiEditCopies.sensor[0].co2_hi.p94 = 123.456F;
    solubility->on_refresh(solubility);
    EXPECT_EQ(*solubility->state, ITEM_STATE_SHOWN);
    EXPECT_EQ(Text(solubility->text), "123.46");
    Enter(solubility, u"0.5", UNIT_PREFIX_NONE);
    EXPECT_EQ(UiEditCopies.sensor[0].co2_hi.p94, 0.5F);
    EXPECT_EQ(Text(solubility->text), "0.500");
    Enter(factor, u"2491", UNIT_PREFIX_NONE);
    EXPECT_EQ(UiEditCopies.sensor[0].co2_hi.p95, 2491.0F);
    EXPECT_EQ(Text(factor->text), "2491");
}

}  // namespace
