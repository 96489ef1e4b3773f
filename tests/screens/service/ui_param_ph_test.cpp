// The pH page of the parameter setting screen: the STC and its reference temperature, the
// keyboard ranges of the number rows, the buffer table and stability lists (pH/pNa included) and
// when the digital page carries the ORP stability row.
#include "ui_param_ph.h"

#include "param_page_fixture.h"
#include "ui_param_page_rows.h"

namespace {

using param_pages::PageFixture;

class PhPage : public PageFixture {
  protected:
    PhParams& Ph() { return UiEditCopies.sensor[0].ph; }
};

constexpr std::uint16_t kTextDegC = 2543;

// STC zero blanks and locks the reference temperature and hides its unit; a non-zero STC brings
// back the stored reference temperature with "°C". A magnitude below 1e-20 counts as zero.
TEST_F(PhPage, ZeroStcBlanksAndLocksTheReferenceTemperature) {
    Setup(0, 0);
    ASSERT_NE(Open(), nullptr);
    Ph().p90 = 0.0F;
    Ph().p91 = 25.0F;
    Refresh();
    EXPECT_EQ(Shown(WID_PH_STC), "0.00");
    EXPECT_EQ(Shown(WID_PH_REF_TEMPERATURE), " ");
    EXPECT_EQ(Item(WID_PH_REF_TEMPERATURE)->header.enabled, 0);
    EXPECT_FALSE(Visible(WID_PH_REF_UNIT));
    EXPECT_EQ(Edit(WID_PH_REF_TEMPERATURE), nullptr) << "a locked row opens no keyboard";

    Enter(WID_PH_STC, u"0.01");
    EXPECT_FLOAT_EQ(Ph().p90, 0.01F);
    EXPECT_EQ(Item(WID_PH_REF_TEMPERATURE)->header.enabled, 1);
    EXPECT_EQ(Shown(WID_PH_REF_TEMPERATURE), "25.0");
    EXPECT_TRUE(Visible(WID_PH_REF_UNIT));
    EXPECT_EQ(ShownTextId(WID_PH_REF_UNIT), kTextDegC);

    Enter(WID_PH_STC, u"0");
    EXPECT_EQ(Shown(WID_PH_REF_TEMPERATURE), " ");
    EXPECT_EQ(Item(WID_PH_REF_TEMPERATURE)->header.enabled, 0);
    EXPECT_FLOAT_EQ(Ph().p91, 25.0F) << "the reference temperature is kept";

    Ph().p90 = 1.0e-21F;
    Refresh();
    EXPECT_EQ(Shown(WID_PH_REF_TEMPERATURE), " ");
}

// Entries are rounded to the row's decimals before they are stored.
TEST_F(PhPage, StcAndReferenceTemperatureStoreTheirDecimals) {
    Setup(0, 0);
    ASSERT_NE(Open(), nullptr);
    Enter(WID_PH_STC, u"-1.236");
    EXPECT_FLOAT_EQ(Ph().p90, -1.24F);
    EXPECT_EQ(Shown(WID_PH_STC), "-1.24");
    Enter(WID_PH_REF_TEMPERATURE, u"37.46");
    EXPECT_FLOAT_EQ(Ph().p91, 37.5F);
    EXPECT_EQ(Shown(WID_PH_REF_TEMPERATURE), "37.5");
}

// The keyboards of IP, STC and reference temperature take their ranges and refuse beyond them.
TEST_F(PhPage, KeyboardRangesOfTheNumberRows) {
    Setup(0, 0);
    ASSERT_NE(Open(), nullptr);
    Ph().p90 = 1.0F;  // the reference temperature row is open for edits
    Refresh();
    struct Case {
        std::uint32_t row;
        const char16_t* typed;
        bool taken;
    };
    const Case cases[] = {
        {WID_PH_IP, u"14", true},
        {WID_PH_IP, u"14.01", false},
        {WID_PH_IP, u"0", true},
        {WID_PH_STC, u"9.99", true},
        {WID_PH_STC, u"10", false},
        {WID_PH_STC, u"-9.99", true},
        {WID_PH_STC, u"-10", false},
        {WID_PH_REF_TEMPERATURE, u"100", true},
        {WID_PH_REF_TEMPERATURE, u"100.1", false},
        {WID_PH_REF_TEMPERATURE, u"0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(param_pages::Narrow(c.typed));
        SCOPED_TRACE(c.row);
        EXPECT_EQ(KeyboardTakes(c.row, c.typed), c.taken);
    }
    EXPECT_EQ(KeyboardRequestTable[PARAM_VALUE_PH_STC].unit, UNIT_CODE_PH_PER_CELSIUS);
    EXPECT_EQ(KeyboardRequestTable[PARAM_VALUE_PH_REF_TEMPERATURE].unit, UNIT_CODE_CELSIUS);
}

// The buffer list offers ten tables whatever list of buffer tables was opened before;
// "JIS Z 8802" stores 9. The stability rows store their own bytes.
TEST_F(PhPage, BufferAndStabilityListsStoreTheChosenEntry) {
    Setup(0, 1);
    ASSERT_NE(Open(), nullptr);
    MenuItemWidget* buffer = Item(WID_PH_BUFFER);
    ASSERT_NE(buffer, nullptr);
    UI_ParamChoice_Open(buffer, PARAM_LIST_BUFFER_TABLES, 2);  // as the CO2 page opens it
    ASSERT_EQ(ChoiceList.count, 2);
    EXPECT_EQ(buffer->on_activate(buffer), 1U);
    ASSERT_EQ(ChoiceList.count, 10);
    EXPECT_EQ(ChoiceList.text_ids[9], UI_OptionList_TextOf(PARAM_LIST_BUFFER_TABLES, 9));
    Choose(WID_PH_BUFFER, ChoiceList.text_ids[9], 9);
    EXPECT_EQ(Ph().buffer_table, 9);
    EXPECT_EQ(Shown(WID_PH_BUFFER), "JIS Z 8802");

    Choose(WID_PH_STABILITY, UI_OptionList_TextOf(PARAM_LIST_STABILITY, 3), 3);
    ASSERT_NE(Item(WID_PH_ORP_STABILITY), nullptr);
    Choose(WID_PH_ORP_STABILITY, UI_OptionList_TextOf(PARAM_LIST_STABILITY, 1), 1);
    EXPECT_EQ(Ph().stability, 3);
    EXPECT_EQ(Ph().orp_stability, 1);
}

// A pH/pNa channel shows its stored table, "Na+3.9M" included, and its row opens nothing.
TEST_F(PhPage, PhPnaBufferTableIsFixed) {
    Setup(14, 1);
    ASSERT_NE(Open(), nullptr);
    Ph().buffer_table = 10;
    Refresh();
    EXPECT_EQ(Shown(WID_PH_BUFFER), "Na+3.9M");
    ChoiceList.count = 0;
    MenuItemWidget* buffer = Item(WID_PH_BUFFER);
    EXPECT_EQ(buffer->on_activate(buffer), 0U);
    EXPECT_EQ(ChoiceList.count, 0);
    EXPECT_EQ(Item(WID_PH_ORP_STABILITY), nullptr) << "no ORP row beside the analog page";
}

// The digital pH page leaves the ORP row out only for a running pH-only sensor.
TEST_F(PhPage, OrpRowByTheRunningSensorsKind) {
    struct Case {
        const char* what;
        bool connected;
        std::uint8_t kind[3];
        std::uint8_t word;
        std::uint8_t feature;
        bool shown;
    };
    const Case cases[] = {
        {"not ready", false, {1, 1, 4}, 1, 0, true},
        {"2/1/4 with the redox feature", true, {2, 1, 4}, 0, 0x04, true},
        {"2/1/4 without it", true, {2, 1, 4}, 0, 0x00, false},
        {"2/1/1 without it", true, {2, 1, 1}, 0, 0x00, false},
        {"1/1/4, kind word 1, type 0", true, {1, 1, 4}, 1, 0, false},
        {"1/1/4, kind word 0", true, {1, 1, 4}, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup(0, 1, c.connected);
        SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(0, nullptr);
        ASSERT_NE(sensor, nullptr);
        sensor->installation[0] = c.kind[0];
        sensor->installation[1] = c.kind[1];
        sensor->installation[2] = c.kind[2];
        sensor->installation[4] = c.word;
        sensor->installation[8] = c.feature;
        sensor->sensor_type = 0;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(screen_->layout, PAGE_PARAM_SETTING_DIGITAL_PH);
        EXPECT_EQ(Item(WID_PH_ORP_STABILITY) != nullptr, c.shown);
        EXPECT_NE(Item(WID_PH_STABILITY), nullptr);
    }
}

}  // namespace
