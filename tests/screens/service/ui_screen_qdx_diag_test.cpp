// The digital-sensor diagnostics: the life-time helpers the diagnostics and the sensor monitor
// share, the group rows by sensor type, the channel row's own choice, the values page of each
// group (variants, labels, values, bars, dates), refilled on every tick, and the values page
// against its reference.
#include "ui_screen_qdx_diag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "qdx_screen_fixture.h"
#include "screen_test.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_option_list.h"
#include "ui_qdx_common.h"

namespace {

using qdx_test::Narrow;

// ---- Shared helpers -----------------------------------------------------------------------------

// Per cent used -> bar (100 minus the integer part) and stage; sensor values are outside input,
// so out-of-range and not-a-number values must give a defined bar.
TEST(QdxCommon, LifeBarOfPercentUsed) {
    struct Case {
        float percent;
        std::uint8_t value;
        std::uint8_t stage;
    };
    const Case cases[] = {
        {85.0f, 15, 1},
        {95.0f, 5, 2},
        {79.0f, 21, 0},
        {79.99f, 21, 0},
        {80.0f, 20, 1},
        {89.9f, 11, 1},
        {90.0f, 10, 2},
        {0.0f, 100, 0},
        {100.0f, 0, 2},
        {150.0f, 0, 2},
        {-20.0f, 100, 0},
        {1e30f, 0, 2},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {std::numeric_limits<float>::infinity(), 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        const QdxLifeBar bar = UI_Qdx_LifeBar(c.percent);
        EXPECT_EQ(bar.value, c.value);
        EXPECT_EQ(bar.stage, c.stage);
    }
}

TEST(QdxCommon, LifeItemsByType) {
    // Table of the life-time items, by hand from the sensor families' item lists.
    EXPECT_EQ(UI_QdxDiag_LifeItemId(0, QDX_LIFE_DLI_DAYS), 0x01000000u + 59);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(16, QDX_LIFE_ACT_PERCENT), 0x01000000u + 64);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(15, QDX_LIFE_TTM_DAYS), 0x01000000u + 41);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(12, QDX_LIFE_TTM_DAYS), 0u);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(12, QDX_LIFE_ACT_PERCENT), 0x01000000u + 35);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(13, QDX_LIFE_ACT_DAYS), 0x01000000u + 55);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(17, QDX_LIFE_DLI_PERCENT), 0x01000000u + 33);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(21, QDX_LIFE_DLI_PERCENT), 0x01000000u + 26);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(21, QDX_LIFE_ACT_DAYS), 0u);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(5, QDX_LIFE_DLI_DAYS), 0u);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(0, 6), 0u);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(0, 200), 0u);
    EXPECT_EQ(UI_QdxDiag_LifeItemId(255, 0), 0u);
}

TEST(QdxCommon, InitialisingAndHoursLeft) {
    struct Case {
        float hours;
        std::uint8_t initialising;
        std::uint32_t left;
    };
    const Case cases[] = {
        {10.0f, 1, 14},
        {0.0f, 1, 24},
        {23.4f, 1, 1},
        {23.6f, 1, 0},  // "%.0f" prints 24
        {24.0f, 0, 0},
        {30.0f, 0, 0},
        {std::nextafter(24.0f, 0.0f), 1, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {-5.0f, 1, 24},  // a negative count from the sensor: never more than a whole day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        EXPECT_EQ(UI_Qdx_IsInitialising(c.hours), c.initialising);
        EXPECT_EQ(UI_Qdx_HoursLeft(c.hours), c.left);
    }
}

// The two operating-time texts of the sensors: the TDL's days are (h + 12) / 24 (by script), and
// a text that is not six digits and an 'h' gives 0; the optical O2 text drops its 'h'.
TEST(QdxCommon, OperatingTimeTexts) {
    struct Case {
        const char* text;
        std::uint32_t tdl_days;
        std::uint32_t opt_o2_hours;
    };
    const Case cases[] = {
        {"000035h", 1, 35}, {"000036h", 2, 36}, {"0000350", 0, 350},        {"00003xh", 0, 3},
        {"000011h", 0, 11}, {"000012h", 1, 12}, {"999999h", 41667, 999999}, {"", 0, 0},
        {"35h", 0, 35},     {" 00035h", 0, 0},  {"-00035h", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UI_Qdx_TdlDaysOf(c.text), c.tdl_days);
        EXPECT_EQ(UI_Qdx_OptO2HoursOf(c.text), c.opt_o2_hours);
    }
    EXPECT_EQ(UI_Qdx_TdlDaysOf(nullptr), 0u);
    EXPECT_EQ(UI_Qdx_OptO2HoursOf(nullptr), 0u);
}

// ---- Screens ----------------------------------------------------------------------------------

class QdxDiag : public qdx_test::QdxScreenFixture {
  protected:
    ScreenWidget* Open() {
        screen_ = UI_ScreenTable_Builder(SCREEN_QDX_DIAG)(nullptr, 0);
        UiTopScreen = screen_;
        return screen_;
    }
    ScreenWidget* OpenValues(std::uint8_t group) {
        values_ = UI_ScreenTable_Builder(SCREEN_QDX_DIAG_VALUES)(screen_, group);
        UiTopScreen = values_;
        return values_;
    }
    MenuItemWidget* Item(std::uint32_t id) const {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen_->header, id));
    }
    // The groups the three rows show; 255 for a hidden row.
    std::vector<int> Groups() const {
        std::vector<int> groups;
        for (std::uint32_t k = 0; k < WID_QDX_DIAG_GROUP_ROWS; ++k) {
            MenuItemWidget* row = Item(WID_QDX_DIAG_GROUP_FIRST + k);
            groups.push_back(*row->state == 255 ? 255 : static_cast<int>(row->value));
        }
        return groups;
    }
    static std::uint8_t Variant() { return *UI_Element_FindTemplate(12427)->state; }
    static void Tick(ScreenWidget* screen) {
        const AppEvent tick{EVT_TICK, 0, 0, 0};
        screen->header.handler(&screen->header, &tick);
    }

    ScreenWidget* screen_ = nullptr;
    ScreenWidget* values_ = nullptr;
};

// Group rows, one table: type (and the optical O2 sensor's sub-kind) -> the three groups.
TEST_F(QdxDiag, GroupRowsFollowTheSensorType) {
    struct Case {
        std::uint8_t type;
        std::uint8_t sub_kind;
        std::vector<int> groups;
    };
    const Case cases[] = {
        {0, 0, {0, 1, 2}},     {1, 0, {0, 1, 2}},  {8, 0, {0, 1, 2}},
        {17, 0, {0, 1, 2}},    {5, 0, {4, 7, 0}},  {6, 0, {4, 7, 0}},
        {12, 19, {1, 2, 255}}, {12, 3, {0, 1, 2}}, {21, 0, {1, 2, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " sub-kind " << int(c.sub_kind));
        GUI_InitializePools();
        Setup(0, c.type);
        Sensor(0)->sub_kind = c.sub_kind;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(screen_->layout, PAGE_QDX_DIAG);
        EXPECT_EQ(Groups(), c.groups);
        for (std::uint32_t k = 0; k < WID_QDX_DIAG_GROUP_ROWS; ++k) {
            MenuItemWidget* row = Item(WID_QDX_DIAG_GROUP_FIRST + k);
            if (c.groups[k] != 255) {
                EXPECT_EQ(*row->text_id,
                          UI_OptionList_TextOf(21, static_cast<std::uint8_t>(c.groups[k])));
            }
        }
    }
    // The group texts are the system's own records.
    EXPECT_EQ(UI_OptionList_TextOf(21, 0), 3634);
    EXPECT_EQ(UI_OptionList_TextOf(21, 7), 3648);
    // A type without groups leaves the rows as the type before left them.
    std::uint8_t groups[3] = {9, 9, 9};
    EXPECT_FALSE(UI_QdxDiag_GroupsOf(19, 0, groups));
    EXPECT_EQ(groups[0], 9);
}

// The channel row: the first ready digital channel, its own choice (the set-up's list is not
// touched), a chosen channel re-derives the groups; a group row opens the values page.
TEST_F(QdxDiag, ChannelChoiceIsItsOwnAndDrivesTheGroups) {
    Setup(0, 0);
    Setup(1, 5);
    QdxChannelChoices = QdxChannelChoice{};
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QdxDiagChannel, 0);
    EXPECT_EQ(QdxDiagChoices.count, 2);
    EXPECT_EQ(QdxChannelChoices.count, 0) << "the set-up screen's choice stays as it was";
    EXPECT_EQ(Groups(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(*Item(WID_QDX_DIAG_CHANNEL)->text_id, UI_OptionList_TextOf(13, 0));

    const std::uint16_t second = UI_OptionList_TextOf(13, 1);
    const AppEvent chosen{EVT_SET_VALUE, WID_QDX_DIAG_CHANNEL, second, 1};
    Item(WID_QDX_DIAG_CHANNEL)->header.handler(&Item(WID_QDX_DIAG_CHANNEL)->header, &chosen);
    EXPECT_EQ(QdxDiagChannel, 1);
    EXPECT_EQ(Groups(), (std::vector<int>{4, 7, 0}));

    APP_QUEUE_Reset(&GuiEventQueue);
    MenuItemWidget* highest = Item(WID_QDX_DIAG_GROUP_FIRST + 1);
    highest->on_activate(highest);
    AppEvent posted{};
    ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &posted), 1);
    EXPECT_EQ(posted.code, EVT_OPEN_SCREEN);
    EXPECT_EQ(posted.argument1, SCREEN_QDX_DIAG_VALUES);
    EXPECT_EQ(posted.argument3, 7u);

    // No channel on offer: channel 0 stands in, the row shows no name.
    Setup(0, 0, false);
    Setup(1, 5, false);
    GUI_InitializePools();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QdxDiagChoices.count, 0);
    EXPECT_EQ(QdxDiagChannel, 0);
    EXPECT_EQ(Item(WID_QDX_DIAG_CHANNEL)->on_activate(Item(WID_QDX_DIAG_CHANNEL)), 0u);
}

// A pH channel's "Sensor Monitor" on a two-channel device: the selected channel's hours count
// (the other channel runs 30 hours), below 24 the hours left, from 24 the numbers and bars.
TEST_F(QdxDiag, PhSensorMonitorInitialisesForTheSelectedChannel) {
    Setup(0, 5);
    Setup(1, 0);
    SetFloat(9, 30.0f, 0);
    SetFloat(9, 10.0f, 1);
    SetFloat(59, 120.0f, 1);  // DLI days
    SetFloat(60, 40.0f, 1);   // DLI % used
    SetFloat(63, 12.25f, 1);  // ACT days
    SetFloat(64, 85.0f, 1);   // ACT % used
    ASSERT_NE(Open(), nullptr);
    QdxDiagChannel = 1;
    ASSERT_NE(OpenValues(QDX_DIAG_SENSOR_MONITOR), nullptr);
    EXPECT_EQ(Variant(), 16);
    EXPECT_EQ(ElementText(12485), "14 hours left - initialising");
    EXPECT_EQ(ElementText(12487), "14 hours left - initialising");
    EXPECT_EQ(ElementText(12476), "DLI");
    EXPECT_EQ(ElementText(12477), "ACT");
    EXPECT_EQ(ElementText(12488), "10");
    EXPECT_EQ(ElementText(12489), "hrs");
    EXPECT_EQ(ElementText(12486), "<hidden>");

    SetFloat(9, 24.0f, 1);
    Tick(values_);
    EXPECT_EQ(Variant(), 15);
    EXPECT_EQ(ElementText(12485), "120");
    EXPECT_EQ(ElementText(12487), "12.2");  // 12.25 is exact: the tie goes to the even digit
    EXPECT_EQ(ElementText(12480), "d");
    EXPECT_EQ(Var(167), 60);
    EXPECT_EQ(Var(883), 0) << "bar 1 has no style";
    EXPECT_EQ(Var(542), 15);
    EXPECT_EQ(Var(885), 1);

    struct Case {
        float act;
        std::uint8_t bar;
        std::uint8_t style;
    };
    const Case cases[] = {{85.0f, 15, 1},
                          {95.0f, 5, 2},
                          {79.0f, 21, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.act);
        SetFloat(64, c.act, 1);
        Tick(values_);
        EXPECT_EQ(Var(542), c.bar);
        EXPECT_EQ(Var(885), c.style);
    }
}

// Values and texts of the other groups, one table: group, type, items set -> variant and texts.
TEST_F(QdxDiag, ValuesPageFillsEachGroup) {
    struct Item {
        char
            kind;  // 'f' float, 'w' 16-bit, 'c' configuration byte, 's' string table 9, 'o' table 6
        std::uint16_t index;
        float value;
        const char* text;
    };
    struct Case {
        const char* what;
        std::uint8_t group;
        std::uint8_t type;
        std::vector<Item> items;
        std::uint8_t variant;
        std::vector<std::pair<std::uint32_t, std::string>> shown;
    };
    const Case cases[] = {
        {"Tmax no value",
         2,
         1,
         {{'f', 20, 1e20f, nullptr}, {'w', 6, 4018, nullptr}},
         2,
         {{12476, "Tmax"}, {12477, "Date"}, {12481, "----"}, {12480, "?C"}}},
        {"Tmax 25.04", 2, 1, {{'f', 20, 25.04f, nullptr}}, 2, {{12481, "25.0"}}},
        {"Tmax 1000", 2, 1, {{'f', 20, 1000.0f, nullptr}}, 2, {{12481, "*****"}}},
        {"Tmax NaN",
         2,
         1,
         {{'f', 20, std::numeric_limits<float>::quiet_NaN(), nullptr}},
         2,
         {{12481, "-----"}}},
        {"CO2 hi Tmax", 2, 17, {{'f', 29, -12.34f, nullptr}}, 2, {{12481, "-12.3"}}},
        {"optical O2 temperatures",
         2,
         12,
         {{'f', 20, 41.0f, nullptr}, {'f', 21, 600.0f, nullptr}},
         11,
         {{12476, "Tboard"}, {12480, "41.0"}, {12477, "Tspot"}, {12482, "*****"}}},
        {"SAN cycles",
         0,
         13,
         {{'w', 11, 12, nullptr}, {'c', 23, 50, nullptr}},
         9,
         {{12476, "SAN Cycles"}, {12481, "12"}, {12480, "of"}, {12485, "50"}}},
        {"conductivity cycles to 65535",
         0,
         5,
         {{'w', 0, 65535, nullptr}, {'w', 3, 65535, nullptr}},
         8,
         {{12476, "CIP Cycles"}, {12481, "65535"}, {12485, "65535"}, {12477, "SIP Cycles"}}},
        {"pH cycles to 254",
         0,
         0,
         {{'w', 0, 255, nullptr}, {'w', 5, 7, nullptr}},
         0,
         {{12481, "*****"}, {12478, "Autoclave Cycles"}, {12487, "7"}}},
        {"excursions",
         4,
         6,
         {{'w', 9, 3, nullptr}, {'w', 10, 4, nullptr}},
         6,
         {{12476, "High Temp"}, {12481, "3"}, {12477, "High Conductivity"}, {12482, "4"}}},
        {"highest measured",
         7,
         5,
         {{'f', 28, 81.25f, nullptr}, {'f', 29, 1234.4f, nullptr}},
         7,
         {{12481, "81.2"}, {12482, "1234"}, {12484, "?"}, {12485, "S/cm"}, {12483, "?C"}}},
        {"TDL days",
         1,
         21,
         {{'s', 0, 0, "000036h"}, {'f', 28, 300.0f, nullptr}},
         10,
         {{12478, "Operating Days"}, {12484, "2"}, {12481, "300"}, {12477, "TTM"}}},
        {"TDL days of a bad text", 1, 21, {{'s', 0, 0, "00003xh"}}, 10, {{12484, "0"}}},
        {"optical O2 hours", 1, 12, {{'o', 0, 0, "001234h"}}, 10, {{12484, "1234"}}},
        {"conductivity hours", 1, 7, {{'f', 9, 123456.0f, nullptr}}, 12, {{12481, "*****"}}},
        // Hours that are not a number: started up, the placeholder.
        {"pH hours NaN",
         1,
         0,
         {{'f', 9, std::numeric_limits<float>::quiet_NaN(), nullptr}},
         15,
         {{12488, "-----"}, {12476, "DLI"}}},
        // A type without life items reads nothing (not item 0 of the configuration block).
        {"no life items",
         1,
         4,
         {{'g', 0, 77.0f, nullptr}},
         1,
         {{12485, "-----"}, {12487, "-----"}}},
        {"O2 three bars",
         1,
         2,
         {{'f', 42, 91.0f, nullptr}, {'f', 44, 85.0f, nullptr}},
         1,
         {{12476, "DLI"}, {12477, "TTM"}, {12478, "ACT"}, {12479, "Operating Hours"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_InitializePools();
        APP_DATA_Initialize();
        Setup(0, c.type);
        for (const Item& item : c.items) {
            switch (item.kind) {
                case 'f':
                    SetFloat(item.index, item.value);
                    break;
                case 'w':
                    Set16(item.index, static_cast<std::uint16_t>(item.value));
                    break;
                case 'g':
                    APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, item.index, 0,
                                            item.value);
                    break;
                case 'c':
                    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, item.index, 0,
                                                   static_cast<std::uint8_t>(item.value));
                    break;
                default:
                    APP_DATA_SetString(
                        APP_DATA_StringId(DD_BLOCK_SENSOR, item.kind == 's' ? 9 : 6, 0), 0,
                        item.text);
                    break;
            }
        }
        ASSERT_NE(Open(), nullptr);
        ASSERT_NE(OpenValues(c.group), nullptr);
        EXPECT_EQ(Variant(), c.variant);
        for (const auto& [element, text] : c.shown) {
            EXPECT_EQ(ElementText(element), text) << element;
        }
    }
    // The O2 case: bar 2 from TTM (no style), bar 3 from ACT with its style.
    EXPECT_EQ(Var(542), 9);
    EXPECT_EQ(Var(885), 0);
    EXPECT_EQ(Var(543), 15);
    EXPECT_EQ(Var(886), 1);
}

// The date of the maximum temperature: day numbers count from 1998-01-01, format 5.
TEST_F(QdxDiag, MaximumTemperatureDate) {
    Setup(0, 1);
    Set16(6, 4018);
    SetFloat(20, 30.0f);
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(OpenValues(QDX_DIAG_MAX_TEMPERATURE), nullptr);
    EXPECT_EQ(Narrow(UiVar_page_text_161), "01/Jan/2009");
    Setup(0, 21);
    Tick(values_);
    EXPECT_EQ(Narrow(UiVar_page_text_161), " ");
}

// The values page: a popup over the diagnostics, titled with the opener's channel, type and
// group; title-bar keys hidden; the other groups fill nothing.
TEST_F(QdxDiag, ValuesPageTitleAndEmptyGroups) {
    Setup(0, 13);
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(OpenValues(QDX_DIAG_CYCLES), nullptr);
    EXPECT_EQ(values_->layout, PAGE_QDX_DIAG_VALUES);
    EXPECT_EQ(values_->full_screen, 0);
    EXPECT_EQ(values_->window[0], GUI_DIALOG_TOP_LEFT);
    EXPECT_EQ(ElementText(12501), "Ch1 O? Cycles");
    EXPECT_EQ(*UI_Element_FindTemplate(12426)->state, 1);
    for (const std::uint16_t v : {569, 847, 181, 848}) {
        EXPECT_EQ(Var(v), 255) << v;
    }
    for (const std::uint8_t group : {QDX_DIAG_UV_LAMP, QDX_DIAG_FILTER, QDX_DIAG_SERVICE}) {
        UI_ScreenQdxDiagValues_Fill(group);
        for (std::uint32_t id = 12476; id <= 12500; ++id) {
            EXPECT_EQ(ElementText(id), "<hidden>") << id;
        }
    }
}

TEST_F(QdxDiag, ValuesPageMatchesItsReference) {
    Setup(0, 1);
    SetFloat(9, 2000.0f);
    SetFloat(39, 300.0f);
    SetFloat(40, 35.0f);
    SetFloat(41, 60.0f);
    SetFloat(42, 82.0f);
    SetFloat(43, 20.5f);
    SetFloat(44, 93.0f);
    ASSERT_NE(Open(), nullptr);
    GUI_DrawScreen(&screen_->header);
    ASSERT_NE(OpenValues(QDX_DIAG_SENSOR_MONITOR), nullptr);
    EXPECT_EQ(Variant(), 1);
    GUI_DrawScreen(&values_->header);
    test_support::ExpectFrame("qdx_diag_values_variant_1");
}

// Through the UI step: the screen opens by id, a group row opens the values page, a tick read
// through the step refills it, its back key returns.
class QdxDiagMainLoop : public qdx_test::QdxScreenBase {
  protected:
    static void Post(const AppEvent& event) {
        APP_QUEUE_TryPut(&GuiEventQueue, event);
        UI_Main_Process();
    }
    static void Tap(std::uint32_t item) {
        Post({EVT_KEY, item, UI_PHASE_SHORT_RELEASE, 0});
        for (int k = 0; k < 4; ++k) {
            UI_Main_Process();
        }
    }
    static std::uint32_t Top() { return UiCurrentScreenId.load(); }
};

TEST_F(QdxDiagMainLoop, GroupOpensTheValuesAndTicksRefillThem) {
    Setup(0, 13);
    SetFloat(51, 100.0f);
    UI_Main_Initialize();
    const std::uint32_t start = Top();
    Post({EVT_OPEN_SCREEN, SCREEN_QDX_DIAG, 0, 0});
    ASSERT_EQ(Top(), SCREEN_QDX_DIAG);
    Tap(WID_QDX_DIAG_GROUP_FIRST + 1);
    ASSERT_EQ(Top(), SCREEN_QDX_DIAG_VALUES);
    EXPECT_EQ(UiTopScreen->value, QDX_DIAG_SENSOR_MONITOR);
    EXPECT_EQ(ElementText(12485), "100");
    SetFloat(51, 250.0f);
    Post({EVT_TICK, 0, 0, 0});
    EXPECT_EQ(ElementText(12485), "250");
    Tap(12506);
    ASSERT_EQ(Top(), SCREEN_QDX_DIAG);
    Tap(12332);
    EXPECT_EQ(Top(), start);
}

}  // namespace
