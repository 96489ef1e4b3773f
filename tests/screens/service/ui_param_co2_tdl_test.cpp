// The CO2, CO2 hi and TDL pages of the parameter setting screen, the TDL pressure and
// temperature dialogs and the TDL quick setup page: which rows a channel gets, the shared
// buffer-table list, the CO2 hi medium's rows, the TDL record's load, units and ranges, and the
// quick setup's channel choice and save question.
#include "app_data.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "param_page_fixture.h"
#include "ui_param_co2.h"
#include "ui_param_page_rows.h"
#include "ui_param_ph.h"
#include "ui_param_tdl.h"
#include "ui_param_values.h"
#include "ui_screen_tdl_quick_setup.h"

namespace {

using param_pages::PageFixture;

constexpr std::uint8_t kDigital = 1;
constexpr std::uint16_t kTextHco3 = 1613;
constexpr std::uint16_t kTextGramPerLitre = 1614;
constexpr std::uint16_t kTextSolubility = 1621;
constexpr std::uint16_t kTextTempFactor = 1622;
constexpr std::uint16_t kTextDegC = 2543;
constexpr std::uint16_t kTextExternal = 1838;
constexpr std::uint8_t kPrefixMbar = 11;
constexpr std::uint8_t kPrefixKpa = 13;
constexpr std::uint8_t kPrefixPsi = 15;

void SetSensorFloat(std::uint16_t index, float value, std::uint8_t channel = 0) {
    APP_DATA_SetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, channel, value);
}
void SetSensorByte(std::uint16_t index, std::uint8_t value, std::uint8_t channel = 0) {
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index, channel, value);
}

class Co2TdlPages : public PageFixture {
  protected:
    void SetUp() override {
        PageFixture::SetUp();
        UiTdlProcess[0] = TdlProcessRecord{};
        UiTdlProcess[1] = TdlProcessRecord{};
    }
    Group209Params& Co2() { return UiEditCopies.sensor[0].co2; }
    Group92Params& Co2Hi() { return UiEditCopies.sensor[0].co2_hi; }
    bool Hidden(std::uint32_t id) const {
        ElementWidget* widget = Element(id);
        return widget != nullptr && widget->state != nullptr && *widget->state == ITEM_STATE_HIDDEN;
    }
    // The dialog of screen_id over the parameter screen becomes the screen the helpers look in.
    ScreenWidget* OpenDialog(std::uint32_t screen_id) {
        ScreenBuilderFn build = UI_ScreenTable_Builder(screen_id);
        EXPECT_NE(build, nullptr);
        ScreenWidget* dialog = build != nullptr ? build(screen_, 0) : nullptr;
        if (dialog != nullptr) {
            screen_ = dialog;
            UiTopScreen = dialog;
        }
        return dialog;
    }
    // The rebuild a Type choice posted, run as the UI step runs it.
    void RunRebuild() {
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            if (event.code == EVT_OPEN_SCREEN && event.argument3 == 1) {
                UI_ScreenTable_Builder(event.argument1)(screen_, 1);
            }
        }
    }
};

// ---- CO2 --------------------------------------------------------------------------------------

// A digital CO2 channel without its sensor shows one page (buffer table, stability, total
// pressure); with the sensor two pages, the second holding HCO3 in mol/L without a channel row.
TEST_F(Co2TdlPages, Co2PagesFollowTheSensorConnection) {
    Setup(16, kDigital, false);
    ASSERT_NE(Open(), nullptr);
    for (const std::uint32_t id : {WID_CO2_BUFFER, WID_CO2_STABILITY, WID_CO2_TOTAL_PRESSURE}) {
        EXPECT_NE(Item(id), nullptr) << id;
    }
    EXPECT_EQ(Item(WID_CO2_SALINITY), nullptr);
    EXPECT_EQ(Item(WID_PAGE_DOWN), nullptr);

    Setup(16, kDigital, true);
    ASSERT_NE(Open(), nullptr);
    EXPECT_NE(Item(WID_CO2_SALINITY), nullptr);
    EXPECT_NE(Item(WID_PAGE_DOWN), nullptr);
    EXPECT_EQ(Item(WID_PARAM_CHANNEL)->value, 0u) << "page 1 starts with the channel row";

    Co2().p214 = 0.125f;
    ASSERT_EQ(UI_ScreenParamSetting_Build(screen_, PARAM_SETTING_OTHER_PAGE), screen_);
    ASSERT_NE(Item(WID_CO2_HCO3), nullptr);
    EXPECT_EQ(Item(WID_CO2_HCO3)->value, PARAM_VALUE_CO2_HCO3) << "no channel row on page 2";
    EXPECT_EQ(ShownTextId(12436), kTextHco3);
    EXPECT_EQ(ShownTextId(12441), UI_OptionList_TextOf(1, 158));
    EXPECT_EQ(Shown(WID_CO2_HCO3), "0.125");
    EXPECT_TRUE(KeyboardTakes(WID_CO2_HCO3, u"0.255"));
    EXPECT_FALSE(KeyboardTakes(WID_CO2_HCO3, u"0.256"));
}

// The buffer list shared with the pH page offers two entries on the CO2 page, even right after
// the pH page offered ten; a stored table above the two still shows its own text.
TEST_F(Co2TdlPages, Co2BufferTableOffersTwoTables) {
    Setup(0, 0);
    ASSERT_NE(Open(), nullptr);
    ChoiceList = {};
    UI_ParamPh_OpenBufferList(Item(WID_PH_BUFFER));
    ASSERT_EQ(ChoiceList.count, PARAM_BUFFER_TABLES_OFFERED);

    Setup(16, 0);
    ASSERT_NE(Open(), nullptr);
    Co2().co2_buffer_table = 5;
    Refresh();
    EXPECT_EQ(ShownTextId(WID_CO2_BUFFER), UI_OptionList_TextOf(PARAM_LIST_BUFFER_TABLES, 5));
    ChoiceList = {};
    Item(WID_CO2_BUFFER)->on_activate(Item(WID_CO2_BUFFER));
    ASSERT_EQ(ChoiceList.count, 2);
    EXPECT_EQ(ChoiceList.text_ids[0], UI_OptionList_TextOf(PARAM_LIST_BUFFER_TABLES, 0));
    EXPECT_EQ(ChoiceList.text_ids[1], UI_OptionList_TextOf(PARAM_LIST_BUFFER_TABLES, 1));

    Choose(WID_CO2_BUFFER, UI_OptionList_TextOf(PARAM_LIST_BUFFER_TABLES, 1), 1);
    EXPECT_EQ(Co2().co2_buffer_table, 1);
    Choose(WID_CO2_BUFFER, UI_OptionList_TextOf(PARAM_LIST_BUFFER_TABLES, 5), 5);
    EXPECT_EQ(Co2().co2_buffer_table, 0) << "a text outside the two offered stores 0";
    Choose(WID_CO2_STABILITY, UI_OptionList_TextOf(PARAM_LIST_STABILITY, 3), 3);
    EXPECT_EQ(Co2().co2_stability, 3);
}

// CO2 hi: a preset medium hides the solubility rows with their labels and unit; "individual"
// shows them; the stability choice stores its index.
TEST_F(Co2TdlPages, Co2HiMediumShowsTheSolubilityRowsOnlyWhenIndividual) {
    Setup(17, 0);
    ASSERT_NE(Open(), nullptr);
    Co2Hi().p93 = 1;
    Refresh();
    EXPECT_EQ(ShownTextId(WID_CO2HI_MEDIUM), UI_OptionList_TextOf(PARAM_LIST_CO2HI_MEDIA, 1));
    for (const std::uint32_t id :
         {WID_CO2HI_SOLUBILITY, WID_CO2HI_TEMP_FACTOR, 12439u, 12440u, 12448u}) {
        EXPECT_TRUE(Hidden(id)) << id;
    }
    Co2Hi().p94 = 1.5f;
    Choose(WID_CO2HI_MEDIUM, UI_OptionList_TextOf(PARAM_LIST_CO2HI_MEDIA, 3), 3);
    EXPECT_EQ(Co2Hi().p93, 3);
    EXPECT_TRUE(Visible(WID_CO2HI_SOLUBILITY));
    EXPECT_TRUE(Visible(WID_CO2HI_TEMP_FACTOR));
    EXPECT_EQ(ShownTextId(12439), kTextSolubility);
    EXPECT_EQ(ShownTextId(12440), kTextTempFactor);
    EXPECT_EQ(ShownTextId(12448), kTextGramPerLitre);
    EXPECT_EQ(GUI_GetByteVariable(169), 80);
    EXPECT_EQ(GUI_GetByteVariable(170), 15);

    Choose(WID_CO2HI_STABILITY, UI_OptionList_TextOf(24, 1), 1);
    EXPECT_EQ(Co2Hi().p92, 1);
}

// A connected CO2 hi sensor with a preset medium starts "individual" at 1.467 and 2400.
TEST_F(Co2TdlPages, ConnectedCo2HiStartsIndividualAtItsDefaults) {
    Setup(17, kDigital, true);
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 36, 0, 0);
    ASSERT_NE(Open(), nullptr);
    Choose(WID_CO2HI_MEDIUM, UI_OptionList_TextOf(PARAM_LIST_CO2HI_MEDIA, 3), 3);
    EXPECT_EQ(Shown(WID_CO2HI_SOLUBILITY), "1.467");
    EXPECT_EQ(Shown(WID_CO2HI_TEMP_FACTOR), "2400");
}

// ---- TDL --------------------------------------------------------------------------------------

// Pressure source 0: the sensor's pressure 1 is both the fixed and the 4 mA pressure, so
// "External" starts with it at 4 mA. A channel without its sensor keeps the earlier record.
TEST_F(Co2TdlPages, TdlRecordLoadsFromTheConnectedSensorOnly) {
    Setup(21, kDigital, true);
    SetSensorByte(41, 0);
    SetSensorFloat(32, 1013.25f);
    SetSensorFloat(33, 1800.0f);
    SetSensorByte(42, 1);
    SetSensorFloat(34, 20.0f);
    SetSensorFloat(35, 80.0f);
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 12, 0, 500);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(UiTdlProcess[0].fixed_pressure, 1013.25f);
    EXPECT_EQ(UiTdlProcess[0].pressure_4ma, 1013.25f);
    EXPECT_EQ(UiTdlProcess[0].temperature_4ma, 20.0f);
    EXPECT_EQ(Shown(WID_TDL_PATH_LENGTH), "500");
    EXPECT_EQ(ShownTextId(WID_TDL_PATH_UNIT), UI_OptionList_TextOf(1, 164));
    EXPECT_EQ(ShownTextId(WID_TDL_PRESSURE), 1060);

    UiEditCopies.sensor[0].tdl.p125 = 0;
    UiEditCopies.sensor[0].tdl.p126 = 0;
    ASSERT_NE(OpenDialog(SCREEN_TDL_PRESSURE), nullptr);
    EXPECT_EQ(Item(WID_TDL_20MA), nullptr) << "fixed: one value row";
    EXPECT_EQ(Item(WID_TDL_VALUE)->value, TDL_VALUE_PRESSURE_FIXED);
    Choose(WID_TDL_TYPE, kTextExternal, 1);
    EXPECT_EQ(UiTdlProcess[0].pressure_source, 1);
    RunRebuild();
    ASSERT_NE(Item(WID_TDL_20MA), nullptr);
    EXPECT_EQ(Item(WID_TDL_VALUE)->value, TDL_VALUE_PRESSURE_4MA);
    EXPECT_EQ(Shown(WID_TDL_20MA), "1800.0");

    UiTdlProcess[0].path_length = 77;
    APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_NONE;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(UiTdlProcess[0].path_length, 77) << "kept without the sensor";
    EXPECT_EQ(UiTdlProcess[0].pressure_source, 1);
}

// Pressures in psi: 300 is above 20000 mbar and refused; 290 is stored in mbar and shown in
// psi; 290.08 rounds to 290.1, above the maximum, and is stored as the maximum. The 4 mA unit
// is the 20 mA unit too; the fixed pressure keeps its own.
TEST_F(Co2TdlPages, TdlPressuresKeepMbarWithTheirUnits) {
    Setup(21, kDigital, true);
    SetSensorByte(41, 1);
    ASSERT_NE(Open(), nullptr);
    UiEditCopies.sensor[0].tdl = {0, 4, 4};  // fixed mbar, 4 mA and 20 mA psi
    ASSERT_NE(OpenDialog(SCREEN_TDL_PRESSURE), nullptr);
    EXPECT_EQ(ShownTextId(WID_TDL_UNIT_VALUE), UI_OptionList_TextOf(0, kPrefixPsi));
    EXPECT_FALSE(KeyboardTakes(WID_TDL_VALUE, u"300"));
    EXPECT_TRUE(KeyboardTakes(WID_TDL_VALUE, u"290.08"));

    UiVar_keyboard_prefix = kPrefixPsi;
    Enter(WID_TDL_VALUE, u"290");
    EXPECT_EQ(UiTdlProcess[0].pressure_4ma, static_cast<float>(290.0 * 68.946));
    EXPECT_EQ(Shown(WID_TDL_VALUE), "290.0");
    Enter(WID_TDL_VALUE, u"290.08");
    EXPECT_EQ(UiTdlProcess[0].pressure_4ma, TDL_PRESSURE_MAX_MBAR);
    EXPECT_EQ(Shown(WID_TDL_VALUE), "290.1");

    UiVar_keyboard_prefix = kPrefixKpa;
    Enter(WID_TDL_VALUE, u"100");
    EXPECT_EQ(UiEditCopies.sensor[0].tdl.p125, 2);
    EXPECT_EQ(UiEditCopies.sensor[0].tdl.p126, 2);
    EXPECT_EQ(UiEditCopies.sensor[0].tdl.p124, 0);
    EXPECT_EQ(ShownTextId(WID_TDL_UNIT_20MA), UI_OptionList_TextOf(0, kPrefixKpa));
    EXPECT_EQ(UiTdlProcess[0].pressure_4ma, 1000.0f);

    UiVar_keyboard_prefix = kPrefixMbar;
    Enter(WID_TDL_20MA, u"1500");
    EXPECT_EQ(UiTdlProcess[0].pressure_20ma, 1500.0f);
    EXPECT_EQ(UiEditCopies.sensor[0].tdl.p125, 0) << "the 20 mA unit is the 4 mA unit";
}

// Path length: whole millimetres up to 65535, rounded; temperatures -50..2000 °C with "°C" on
// both unit elements of the external source.
TEST_F(Co2TdlPages, TdlPathLengthAndTemperatureRanges) {
    Setup(21, kDigital, true);
    SetSensorByte(42, 1);
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(KeyboardTakes(WID_TDL_PATH_LENGTH, u"65535"));
    EXPECT_FALSE(KeyboardTakes(WID_TDL_PATH_LENGTH, u"65536"));
    struct Case {
        const char16_t* typed;
        std::uint16_t stored;
    };
    for (const Case& c : {Case{u"12.7", 13}, Case{u"12.5", 12}, Case{u"65535", 65535}}) {
        Enter(WID_TDL_PATH_LENGTH, c.typed);
        EXPECT_EQ(UiTdlProcess[0].path_length, c.stored);
    }

    ASSERT_NE(OpenDialog(SCREEN_TDL_TEMPERATURE), nullptr);
    EXPECT_EQ(ShownTextId(WID_TDL_UNIT_VALUE), kTextDegC);
    EXPECT_EQ(ShownTextId(WID_TDL_UNIT_20MA), kTextDegC);
    EXPECT_TRUE(KeyboardTakes(WID_TDL_VALUE, u"-50"));
    EXPECT_FALSE(KeyboardTakes(WID_TDL_VALUE, u"-51"));
    EXPECT_TRUE(KeyboardTakes(WID_TDL_20MA, u"2000"));
    EXPECT_FALSE(KeyboardTakes(WID_TDL_20MA, u"2001"));
    Enter(WID_TDL_20MA, u"150.26");
    EXPECT_EQ(UiTdlProcess[0].temperature_20ma, 150.3f);

    UiTdlProcess[0].temperature_source = 7;  // a stored source outside the list reads External
    Refresh();
    EXPECT_EQ(UiTdlProcess[0].temperature_source, 1);
}

// ---- TDL quick setup --------------------------------------------------------------------------

class TdlQuickSetup : public Co2TdlPages {
  protected:
    ScreenWidget* OpenQuick(ScreenWidget* opener = nullptr) {
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        screen_ = UI_ScreenTable_Builder(SCREEN_TDL_QUICK_SETUP)(opener, 0);
        UiTopScreen = screen_;
        return screen_;
    }
    static void Channels(std::uint8_t type0, std::uint8_t type1) {
        Channel(0, type0, kDigital, CHANNEL_STATE_RUNNING);
        Channel(1, type1, kDigital, CHANNEL_STATE_RUNNING);
        UI_EditCopy_LoadChannels();
    }
    bool Posted(std::uint32_t screen_id) {
        AppEvent event{};
        bool found = false;
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            found |= event.code == EVT_OPEN_SCREEN && event.argument1 == screen_id;
        }
        return found;
    }
};

// Two TDL channels: the choice lists both and a chosen one refreshes the page in place with its
// path length (no parameter setting screen opened). One: no list. None: the empty channel row
// alone.
TEST_F(TdlQuickSetup, ChannelChoiceRefreshesInPlace) {
    Channels(21, 21);
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 12, 0, 100);
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 12, 1, 250);
    ASSERT_NE(OpenQuick(), nullptr);
    EXPECT_EQ(UiParamSetting.choice_count, 2);
    EXPECT_EQ(Shown(WID_TDL_PATH_LENGTH), "100");
    APP_QUEUE_Reset(&GuiEventQueue);
    Choose(WID_PARAM_CHANNEL, UiParamSetting.choice_texts[1], 1);
    EXPECT_EQ(UiParamValueChannel, 1);
    EXPECT_EQ(Shown(WID_TDL_PATH_LENGTH), "250");
    EXPECT_FALSE(Posted(SCREEN_PARAM_SETTING));

    Item(WID_TDL_QUICK_SIGNAL)->on_activate(Item(WID_TDL_QUICK_SIGNAL));
    EXPECT_TRUE(Posted(SCREEN_TDL_SIGNAL));

    Channels(21, 0);
    ASSERT_NE(OpenQuick(), nullptr);
    EXPECT_EQ(UiParamSetting.choice_count, 1);
    EXPECT_EQ(Item(WID_PARAM_CHANNEL)->on_activate(Item(WID_PARAM_CHANNEL)), 0u);

    Channels(0, 0);
    ASSERT_NE(OpenQuick(), nullptr);
    EXPECT_EQ(UiParamSetting.choice_count, 0);
    EXPECT_EQ(ShownTextId(WID_PARAM_CHANNEL), TEXT_ID_EMPTY);
    EXPECT_EQ(Item(WID_TDL_PATH_LENGTH), nullptr);
    EXPECT_EQ(Item(WID_TDL_PRESSURE), nullptr);
}

// From the favourites the title starts with "FAVORITE" and item 12354 goes back.
TEST_F(TdlQuickSetup, FromTheFavouritesTheTitleNamesThem) {
    Channels(21, 0);
    GUI_InitializePools();
    ScreenWidget* favourites = GUI_CreateScreen(SCREEN_FAVORITES, PAGE_PARAM_SETTING,
                                                GUI_ScreenHandler, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(favourites, nullptr);
    APP_QUEUE_Reset(&GuiEventQueue);
    screen_ = UI_ScreenTdlQuickSetup_Build(favourites, 0);
    ASSERT_NE(screen_, nullptr);
    EXPECT_EQ(GUI_GetByteVariable(809), 12);
    EXPECT_EQ(GUI_GetByteVariable(810), 54);
    ASSERT_NE(Item(12354), nullptr);
    EXPECT_EQ(Item(12354)->on_activate, UI_Item_OnBack);
}

// The quick setup's Yes applies every channel's edit copy: its opening loads them all, so a
// connected CO2 sensor's salinity and HCO3 are the sensor's, not what an earlier screen left.
TEST_F(TdlQuickSetup, OpeningLoadsEveryEditCopy) {
    Channels(21, 16);
    SetSensorFloat(65, 12.5f, 1);
    SetSensorFloat(66, 0.125f, 1);
    UiEditCopies.sensor[1].co2.p213 = 40.0f;
    UiEditCopies.sensor[1].co2.p214 = 0.2f;
    ASSERT_NE(OpenQuick(), nullptr);
    EXPECT_EQ(UiEditCopies.sensor[1].co2.p213, 12.5f);
    EXPECT_EQ(UiEditCopies.sensor[1].co2.p214, 0.125f);
    EXPECT_EQ(screen_->touched, 0);
    ScreenWidget* top = screen_;
    const AppEvent back{EVT_BACK, 0, 0, 0};
    EXPECT_EQ(screen_->result(&top, &back), 1u) << "untouched: closes without a question";
}

// Yes after a path length of 120 on a ready TDL channel hands 120 to the sensor; a connected CO2
// channel's salinity and HCO3 stay what the sensor holds.
TEST_F(TdlQuickSetup, YesHandsThePathLengthAndLeavesTheCo2ValuesAlone) {
    Channels(21, 16);
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 12, 0, 100);
    SetSensorFloat(65, 12.5f, 1);
    SetSensorFloat(66, 0.125f, 1);
    UiEditCopies.sensor[1].co2.p213 = 40.0f;  // what an earlier screen left
    ASSERT_NE(OpenQuick(), nullptr);
    Enter(WID_TDL_PATH_LENGTH, u"120");
    EXPECT_EQ(UiTdlProcess[0].path_length, 120);
    UI_ScreenParamSetting_Apply(nullptr);
    EXPECT_EQ(APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 12, 0), 120);
    EXPECT_EQ(APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 65, 1), 12.5f);
    EXPECT_EQ(APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 66, 1), 0.125f);
}

}  // namespace
