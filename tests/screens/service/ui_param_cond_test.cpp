// The conductivity page of the parameter setting screen: the slot's unit name, the rows a slot
// shows by its unit and method, the separate linear coefficients and the coefficient's keyboard.
#include "ui_param_cond.h"

#include "param_page_fixture.h"
#include "ui_param_page_rows.h"

namespace {

using param_pages::PageFixture;

// Unit names by slot unit and compensation (option list 1 codes).
TEST(CondUnitName, UncompensatedNamesByUnitAndMethod) {
    struct Case {
        std::uint8_t unit;
        std::uint8_t compensation;
        std::uint8_t name;
    };
    const Case cases[] = {
        {2, 0, 5},    {3, 0, 6},    {4, 0, 40},   {10, 0, 147}, {11, 0, 145},
        {12, 0, 146}, {7, 0, 7},    {19, 0, 19},  {2, 1, 2},    {3, 4, 3},
        {4, 11, 4},   {10, 1, 147}, {11, 5, 145}, {12, 2, 146}, {19, 1, 19},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UI_ParamCond_UnitName(c.unit, c.compensation), c.name)
            << "unit " << int(c.unit) << " compensation " << int(c.compensation);
    }
}

class CondPage : public PageFixture {
  protected:
    CondSettingsCopy& Cond() { return UiEditCopies.sensor[0].cond; }
    // Slot units of the digital channel: S/cm, CO2 calculated, temperature, resistivity.
    static void Slots() {
        const std::uint32_t units[4] = {3, 10, 7, 2};
        for (std::uint8_t slot = 0; slot < 4; ++slot) {
            MeasurementEntry* entry = APP_SETTINGS_GetMeasurementEntry(0, 4 + slot);
            ASSERT_NE(entry, nullptr);
            *entry = MeasurementEntry{};
            entry->unit_code = units[slot];
        }
        APP_SETTINGS_ActivateEntries(0);
    }
    void OpenPage() {
        Setup(5, 1);
        Slots();
        ASSERT_NE(Open(), nullptr);
        Cond() = CondSettingsCopy{};
        Refresh();
    }
    static std::uint16_t Unit(std::uint8_t code) { return UI_OptionList_TextOf(1, code); }
    static std::uint16_t Method(std::uint8_t code) {
        return UI_OptionList_TextOf(PARAM_LIST_COMPENSATION, code);
    }
    void ChooseSlot(std::uint8_t slot) {
        Choose(WID_COND_MEASURE, UI_OptionList_TextOf(20, slot), slot);
    }
    void ChooseMethod(std::uint8_t code) { Choose(WID_COND_COMPENSATION, Method(code), code); }
};

// The unit beside the slot follows the slot and its method; opening the page starts on M1.
TEST_F(CondPage, SlotUnitNameFollowsSlotAndMethod) {
    OpenPage();
    EXPECT_EQ(Shown(WID_COND_MEASURE), "M1");
    EXPECT_EQ(ShownTextId(WID_COND_SLOT_UNIT), Unit(6)) << "S/cm without compensation";
    ChooseMethod(1);
    EXPECT_EQ(Cond().setting[0], 1);
    EXPECT_EQ(ShownTextId(WID_COND_SLOT_UNIT), Unit(3));

    ChooseSlot(1);
    EXPECT_EQ(UiParamCondSlot, 1);
    EXPECT_EQ(ShownTextId(WID_COND_SLOT_UNIT), Unit(147)) << "CO2 calculated";
    EXPECT_FALSE(Visible(WID_COND_COMPENSATION)) << "a calculated unit has no compensation";

    ChooseSlot(3);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(UiParamCondSlot, 0);
    EXPECT_EQ(Shown(WID_COND_MEASURE), "M1");
}

// A temperature slot hides the compensation and coefficient rows with their labels and unit; a
// compensable slot shows the coefficient only for the two linear methods.
TEST_F(CondPage, RowsShownByUnitAndMethod) {
    OpenPage();
    struct Case {
        const char* what;
        std::uint8_t slot;
        std::uint8_t method;
        bool compensation;
        bool coefficient;
    };
    const Case cases[] = {
        {"S/cm, None", 0, 0, true, false},
        {"S/cm, Linear 25", 0, 4, true, true},
        {"S/cm, Linear 20", 0, 5, true, true},
        {"S/cm, Ammonia", 0, 10, true, false},
        {"resistivity, Linear 25", 3, 4, true, true},
        {"temperature, Linear 25", 2, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cond().setting[c.slot] = c.method;
        ChooseSlot(c.slot);
        EXPECT_EQ(Visible(WID_COND_COMPENSATION), c.compensation);
        EXPECT_EQ(Visible(WID_COND_COMPENSATION_LABEL), c.compensation);
        EXPECT_EQ(Visible(WID_COND_COEFFICIENT), c.coefficient);
        EXPECT_EQ(Visible(WID_COND_COEFFICIENT_LABEL), c.coefficient);
        EXPECT_EQ(Visible(WID_COND_COEFFICIENT_UNIT), c.coefficient);
        if (!c.coefficient) {
            EXPECT_EQ(Shown(WID_COND_COEFFICIENT), "");
        }
    }
}

// Linear 25 °C and Linear 20 °C keep their own coefficients per slot; a stored value shows and
// is stored back with two decimals.
TEST_F(CondPage, LinearMethodsKeepSeparateCoefficients) {
    OpenPage();
    Cond().value_a[0] = 1.234F;  // Linear 20
    ChooseMethod(4);
    Enter(WID_COND_COEFFICIENT, u"1.5");
    EXPECT_FLOAT_EQ(Cond().value_b[0], 1.5F);
    ChooseMethod(5);
    EXPECT_EQ(Shown(WID_COND_COEFFICIENT), "1.23");
    EXPECT_FLOAT_EQ(Cond().value_a[0], 1.23F);
    ChooseMethod(4);
    EXPECT_EQ(Shown(WID_COND_COEFFICIENT), "1.50");
    EXPECT_FLOAT_EQ(Cond().value_b[1], 0.0F) << "other slots untouched";
}

// The coefficient's keyboard takes up to 9.99 %/°C.
TEST_F(CondPage, CoefficientKeyboardRefusesTen) {
    OpenPage();
    ChooseMethod(4);
    EXPECT_TRUE(KeyboardTakes(WID_COND_COEFFICIENT, u"9.99"));
    EXPECT_FALSE(KeyboardTakes(WID_COND_COEFFICIENT, u"10"));
    EXPECT_EQ(KeyboardRequestTable[PARAM_VALUE_COND_COEFFICIENT].unit,
              UNIT_CODE_PERCENT_PER_CELSIUS);
}

}  // namespace
