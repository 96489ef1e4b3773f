// Shared screen helpers: composed captions, message-box wrapping, the option lists, the channel
// choices, page stepping and the paged-menu row callbacks.
#include "ui_screen_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_channel.h"
#include "app_data.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_test_support.h"
#include "settings_test_support.h"
#include "ui_codes.h"
#include "ui_option_list.h"
#include "ui_text_helpers.h"

namespace {

constexpr std::uint16_t kCancel = 6;  // "Cancel" of the database

// ---- Text paths and wrapping ------------------------------------------------------------------

class UiTextHelpers : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_CopyText16(GUI_GetDynamicText(TEXT_ID_CHANNEL_LABEL), GUI_DYNAMIC_TEXT_UNITS, u"CH_A");
    }
};

// The separator after an empty part is dropped, so one separator stands between the parts;
// appending keeps every separator and n = 0 appends nothing; unknown ids add nothing.
TEST_F(UiTextHelpers, PathsSkipTheSeparatorOfAnEmptyPart) {
    const std::u16string separator = GUI_LookupText(TEXT_ID_SEPARATOR);
    ASSERT_FALSE(separator.empty());
    char16_t buffer[64] = u"old";
    GUI_BuildTextPath(
        buffer, std::size(buffer),
        {TEXT_ID_CHANNEL_LABEL, TEXT_ID_SEPARATOR, TEXT_ID_EMPTY, TEXT_ID_SEPARATOR, kCancel});
    EXPECT_EQ(std::u16string(buffer), u"CH_A" + separator + u"Cancel");

    GUI_AppendTextPath(buffer, std::size(buffer), {TEXT_ID_EMPTY, TEXT_ID_SEPARATOR, 0xFFDF});
    EXPECT_EQ(std::u16string(buffer), u"CH_A" + separator + u"Cancel" + separator);
    const std::u16string before = buffer;
    EXPECT_EQ(GUI_AppendTextPath(buffer, std::size(buffer), 0, nullptr), before.size());
    EXPECT_EQ(std::u16string(buffer), before);
}

// A path longer than its buffer is cut and stays terminated; capacity 0 writes nothing.
TEST_F(UiTextHelpers, PathIsCutToItsBuffer) {
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(GUI_BuildTextPath(buffer, 6, {TEXT_ID_CHANNEL_LABEL, kCancel}), 5u);
    EXPECT_EQ(std::u16string(buffer), u"CH_AC");
    EXPECT_EQ(buffer[6], u'#');
    EXPECT_EQ(GUI_AppendTextPath(buffer, 6, {kCancel}), 5u);
    EXPECT_EQ(std::u16string(buffer), u"CH_AC");
    EXPECT_EQ(GUI_BuildTextPath(buffer, 0, {kCancel}), 0u);
}

std::vector<std::size_t> Blanks(const std::u16string& text) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u' ') {
            at.push_back(i);
        }
    }
    return at;
}

TEST(UiTextWrap, EnglishBreaksAtBlanksAndKeepsWordsWhole) {
    char16_t text[80] = u"Calibration Saved Successfully! Re-install sensor.";
    UI_Text_WrapLinesFor(text, std::size(text), 0);
    const std::u16string out = text;
    EXPECT_EQ(out, u"Calibration Saved Successfully! Re-install sensor.");
    std::size_t previous = 0;
    for (const std::size_t blank : Blanks(out)) {
        EXPECT_LE(blank - previous, 23u);
        previous = blank;
    }
    EXPECT_LE(out.size() - previous, 23u);
    EXPECT_NE(out.find(u"Successfully!"), std::u16string::npos);
}

// 30 Han characters, language 1: no blank in the first 11, so a blank goes after the 11th; the
// next line starts at that blank, so the next forced blank comes 11 further, after the 21st
// character (worked by hand: lines of 11, 10 and 9).
TEST(UiTextWrap, ChineseGetsForcedBreaks) {
    char16_t text[64];
    for (int i = 0; i < 30; ++i) {
        text[i] = static_cast<char16_t>(0x4E00 + i);
    }
    text[30] = 0;
    UI_Text_WrapLinesFor(text, std::size(text), 1);
    const std::u16string out = text;
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(Blanks(out), (std::vector<std::size_t>{11, 22}));
    EXPECT_EQ(out[10], char16_t{0x4E0A});
    EXPECT_EQ(out[21], char16_t{0x4E14});
}

// Punctuation gets a blank when text follows; ellipses stay together; a full buffer cuts the
// end and stays terminated.
TEST(UiTextWrap, PunctuationBlanks) {
    struct Case {
        const char16_t* in;
        std::size_t capacity;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"Wait...", 40, u"Wait..."}, {u"a,b;c", 40, u"a, b; c"},
        {u"x.y", 40, u"x. y"},        {u"\u4E00\uFF0C\u4E01", 40, u"\u4E00\uFF0C \u4E01"},
        {u"a,b", 4, u"a, "},
    };
    for (const Case& c : cases) {
        char16_t text[40] = {};
        std::u16string(c.in).copy(text, 39);
        UI_Text_WrapLinesFor(text, c.capacity, 0);
        EXPECT_EQ(std::u16string(text), c.out);
    }
}

// What the display does to a variable field's text before it wraps it at blanks: only the forced
// breaks, and only in the languages whose message lines count CJK characters (1 Chinese, 8
// Japanese, 9 Korean). A number keeps its '.', punctuation gets no blank, Latin text stays whole.
// Worked by hand: "校正は実行されませんでした。" is 14 characters, so a blank goes after the
// 11th; the next line starts at the text's own blank, so the next forced blank comes after the
// 10th character of "センサを再取付してください。" (as in ChineseGetsForcedBreaks).
TEST(UiTextWrap, AVariableFieldGetsOnlyTheForcedBreaksOfACjkLanguage) {
    struct Case {
        std::uint8_t language;
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {8, u"校正は実行されませんでした。 センサを再取付してください。",
         u"校正は実行されませんで した。 センサを再取付してく ださい。"},
        {8, u"pH 7.00,一", u"pH 7.00,一"},
        {1, u"一丁丂", u"一丁丂"},
        {0, u"Calibration,not performed.Re-install sensor.",
         u"Calibration,not performed.Re-install sensor."},
        {7, u"Калибровка не выполнена.Установите датчик обратно.",
         u"Калибровка не выполнена.Установите датчик обратно."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        char16_t text[80] = {};
        const std::u16string in = c.in;
        in.copy(text, std::size(text) - 1);
        const std::uint16_t length = UI_Text_PrepareField(
            text, std::size(text), static_cast<std::uint16_t>(in.size()), c.language);
        EXPECT_EQ(std::u16string(text), c.out);
        EXPECT_EQ(length, std::u16string(text).size());
    }
}

// ---- Option lists -----------------------------------------------------------------------------

TEST_F(UiTextHelpers, OptionListsGiveTheirTexts) {
    char16_t text[32];
    GUI_SetText(text, std::size(text), UI_OptionList_TextOf(6, 5));
    EXPECT_EQ(std::u16string(text), u"Ch6");
    GUI_SetText(text, std::size(text), UI_OptionList_ChannelText(5));
    EXPECT_EQ(std::u16string(text), u"Ch6");
    EXPECT_EQ(UI_OptionList_ChannelText(6), 0);
    EXPECT_EQ(UI_OptionList_TextOf(13, 1), 0xFFFC);
    GUI_SetText(text, std::size(text), UI_OptionList_TextOf(1, 3));
    EXPECT_EQ(std::u16string(text), u"S/cm");
    GUI_SetText(text, std::size(text), UI_OptionList_TextOf(8, 10));
    EXPECT_EQ(std::u16string(text), u"Na+3.9M");
    EXPECT_EQ(UI_OptionList_TextOf(0, 3), TEXT_ID_EMPTY);
    EXPECT_EQ(UI_OptionList_ValueOf(11, UI_OptionList_TextOf(11, 1)), 1);
    EXPECT_EQ(UI_OptionList_Find(200), nullptr);
    EXPECT_EQ(OptionListTable[0].id, 0xFF);
    for (std::uint16_t r = 2; r <= UI_OPTION_LIST_COUNT; ++r) {
        EXPECT_LT(OptionListTable[r - 1].id, OptionListTable[r].id);
    }
}

// The table holds every list id 0-40 once, the PID set-up's modes, auto/manual and sides
// (232-234), and the set point screen's type names and row labels (241, 242); every unit code
// 0-123 has a long name for the set-up screens, and a short one except the gas analyser's codes
// 111-114, whose names the screens build at run time (list 16 points at those run-time texts).
TEST_F(UiTextHelpers, OptionTableHoldsEveryListAndEveryUnitCode) {
    ASSERT_EQ(OptionListTable[0].count, 41 + 3 + 2 + 1);
    for (std::uint8_t list = 232; list <= 234; ++list) {
        ASSERT_NE(UI_OptionList_Find(list), nullptr) << "list " << int{list};
    }
    ASSERT_NE(UI_OptionList_Find(241), nullptr);
    ASSERT_NE(UI_OptionList_Find(242), nullptr);
    ASSERT_NE(UI_OptionList_Find(245), nullptr);
    for (std::uint8_t list = 0; list <= 40; ++list) {
        ASSERT_NE(UI_OptionList_Find(list), nullptr) << "list " << int{list};
    }
    for (std::uint8_t code = 0; code <= 123; ++code) {
        const bool gas = code >= 111 && code <= 114;
        EXPECT_EQ(UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, code) == 0, gas) << int{code};
        EXPECT_NE(UI_OptionList_TextOf(16, code), 0) << int{code};
    }
    EXPECT_EQ(UI_OptionList_TextOf(16, 111), 0xFFE6);
    EXPECT_EQ(UI_OptionList_TextOf(16, 114), 0xFFE3);
    // Units the keyboard and the set-up pages name by code.
    const struct {
        std::uint8_t list, code;
        std::u16string text;
    } cases[] = {
        {1, 124, u"days"},     {1, 130, u"Ω"},    {1, 133, u"mA"},
        {1, 134, u"hrs"},      {1, 135, u"sec"},  {1, 136, u"%/°C"},
        {1, 137, u"minutes"},  {1, 138, u"ppb"},  {1, 140, u"nA"},
        {1, 142, u"KΩ"},       {1, 143, u"MΩ"},   {1, 157, u"g/L"},
        {1, 158, u"mol/L"},    {1, 164, u"mm"},   {1, 145, u"TDS (CaCO₃)"},
        {1, 147, u"CO₂ Calc"}, {1, 23, u"V ORP"}, {16, 41, u"GPM"},
        {2, 1, u"pH"},         {2, 2, u"mV ORP"}, {2, 3, u"°C"},
        {2, 4, u"°F"},         {2, 20, u"%"},     {2, 27, u"S/cm"},
        {2, 29, u"mV"},        {2, 32, u"Ω"},     {2, 44, u"V"},
        {2, 45, u"MΩ"},        {2, 46, u"kΩ"},    {2, 47, u"nA"},
        {17, 2, u"ORP"},       {17, 13, u"ppbC"}, {17, 74, u"g100ml"},
        {37, 4, u"m"},         {37, 5, u"µ"},     {37, 6, u"n"},
    };
    for (const auto& c : cases) {
        char16_t text[32] = {};
        GUI_SetText(text, std::size(text), UI_OptionList_TextOf(c.list, c.code));
        EXPECT_EQ(std::u16string(text), c.text) << int{c.list} << "/" << int{c.code};
    }
    EXPECT_EQ(UI_OptionList_TextOf(37, 3), TEXT_ID_EMPTY);
}

// The calibration set-up turns a chosen unit text back into its code by searching list 17, so
// every code 1-82 must come back from its own text, also where names repeat (three "hPa"); the
// unit pickers' pinned texts belong to their codes, the gas units are run-time texts. List 2
// names the same codes.
TEST_F(UiTextHelpers, CalibrationUnitTextsLeadBackToTheirCodes) {
    ASSERT_EQ(UI_OptionList_Find(17)->count, 82);
    ASSERT_EQ(UI_OptionList_Find(2)->count, 82);
    for (std::uint8_t code = 1; code <= 82; ++code) {
        const std::uint16_t text = UI_OptionList_TextOf(17, code);
        ASSERT_NE(text, 0) << int{code};
        EXPECT_EQ(UI_OptionList_ValueOf(17, text), code) << int{code};
        EXPECT_NE(UI_OptionList_TextOf(2, code), 0) << int{code};
    }
    const struct {
        std::uint8_t code;
        std::uint16_t text_id;
    } pinned[] = {{5, 2656},  {6, 2612},    {7, 2690},    {8, 2691},    {35, 2588},
                  {36, 2630}, {37, 2641},   {41, 2645},   {79, 2735},   {80, 2736},
                  {82, 2738}, {75, 0xFFE6}, {76, 0xFFE5}, {77, 0xFFE4}, {78, 0xFFE3}};
    for (const auto& p : pinned) {
        EXPECT_EQ(UI_OptionList_TextOf(17, p.code), p.text_id) << int{p.code};
    }
    EXPECT_EQ(std::u16string(GUI_LookupText(2737)), u"hPa");
    EXPECT_EQ(UI_OptionList_ValueOf(17, 2641), 37);  // the CO2 sensor's hPa, not the first one
}

// The diagnostic pages read a code's message index from lists 35 (optical oxygen), 36 (CO2 hi)
// and 39 (gas analyser): each index 1..n once, a code outside the list 0.
TEST_F(UiTextHelpers, DiagnosticCodesGiveTheirMessageIndex) {
    const struct {
        std::uint8_t list, first_code, count;
    } lists[] = {{35, 7, 20}, {36, 27, 20}, {39, 60, 28}};
    for (const auto& l : lists) {
        ASSERT_EQ(UI_OptionList_Find(l.list)->count, l.count);
        std::vector<int> seen(l.count + 1, 0);
        for (int code = l.first_code; code < l.first_code + l.count; ++code) {
            const std::uint16_t index =
                UI_OptionList_TextOf(l.list, static_cast<std::uint8_t>(code));
            ASSERT_GE(index, 1);
            ASSERT_LE(index, l.count);
            ++seen[index];
        }
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), l.count) << int{l.list};
        EXPECT_EQ(UI_OptionList_TextOf(l.list, static_cast<std::uint8_t>(l.first_code - 1)), 0);
    }
    EXPECT_EQ(UI_OptionList_TextOf(35, 9), 1);
    EXPECT_EQ(UI_OptionList_TextOf(35, 7), 7);
    EXPECT_EQ(UI_OptionList_TextOf(35, 8), 20);
    EXPECT_EQ(UI_OptionList_TextOf(35, 26), 19);
    EXPECT_EQ(UI_OptionList_TextOf(36, 46), 20);
    EXPECT_EQ(UI_OptionList_TextOf(39, 87), 28);
}

// With fewer than 2 entries nothing opens; with 5 the drop-down opens on the item's text.
TEST_F(UiTextHelpers, OpenAtValueOpensOnTheCurrentText) {
    GUI_InitializePools();
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CAL_MENU, 2226, nullptr, nullptr, 0, nullptr, nullptr);
    auto* dropdown = UI_Widget_AddDropDown(screen);
    MenuItemWidget* item = GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(12289),
                                          nullptr, nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    std::uint16_t current = 103;
    item->text_id = &current;
    const std::uint16_t ids[5] = {100, 101, 102, 103, 104};
    ChoiceList = {0, 1, 0, ids};
    EXPECT_EQ(UI_OptionList_OpenAtValue(item), 0u);
    EXPECT_EQ(dropdown->header.enabled, 0);
    ChoiceList = {0, 5, 0, ids};
    EXPECT_EQ(UI_OptionList_OpenAtValue(item), 1u);
    EXPECT_EQ(dropdown->header.enabled, 1);
    EXPECT_EQ(dropdown->selected, 3);
    EXPECT_EQ(dropdown->target, item->header.id);
}

// ---- Channels ---------------------------------------------------------------------------------

class UiChannelHelpers : public settings_test::SettingsFixture {
  protected:
    void TearDown() override {
        for (std::uint8_t c = 0; c < 2; ++c) {
            CHANNEL_STATE[c] = 0;
            *APP_CHANNEL_GetRuntime(c) = ChannelRuntime{};
        }
        SettingsFixture::TearDown();
    }
    static void Configure(std::uint8_t channel, std::uint8_t mode, std::uint8_t type, bool ready) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        config.sensor_mode = mode;
        config.sensor_type_analog = type;
        config.sensor_type_digital = type;
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
        CHANNEL_STATE[channel] = ready ? CHANNEL_STATE_RUNNING : 0;
        APP_CHANNEL_GetRuntime(channel)->connection_state =
            ready ? CHANNEL_CONNECTION_ACCEPTED : CHANNEL_CONNECTION_NONE;
    }
};

// One analog and one ready digital pH channel: the flag offers only the digital one; without
// the flag the analog one is offered as well; a flow sensor is left out with the flag.
TEST_F(UiChannelHelpers, CollectChoicesByFlag) {
    Configure(0, 0, 0, false);
    Configure(1, 1, 0, true);
    EXPECT_EQ(UI_Channel_CollectChoices(1), 1);
    EXPECT_EQ(UiChannelChoices[0].channel, 1);
    EXPECT_EQ(UiChannelChoices[0].text_id, 0xFFFC);
    EXPECT_EQ(UI_Channel_CollectChoices(0), 2);
    EXPECT_EQ(UiChannelChoices[0].channel, 0);
    EXPECT_EQ(UI_Channel_AnyAnalog(), 1);
    EXPECT_EQ(UI_Channel_AnyQdxIdle(0), 1);

    Configure(1, 1, 10, true);
    EXPECT_EQ(UI_Channel_CollectChoices(1), 0);
    EXPECT_EQ(UI_Channel_AnyQdxIdle(0), 0);
    EXPECT_EQ(UI_Channel_AnyQdxIdle(1), 1);

    // Not ready: a queued channel event keeps the channel back.
    Configure(1, 1, 0, true);
    ASSERT_EQ(APP_QUEUE_TryPut(&ChannelEventRing[1], AppEvent{1, 0, 0, 0}), 1);
    EXPECT_EQ(UI_Channel_CollectChoices(1), 0);
    AppEvent drop{};
    APP_QUEUE_Take(&ChannelEventRing[1], &drop);
}

TEST_F(UiChannelHelpers, TdlAndOpticalO2NeedAConnectedDigitalSensor) {
    Configure(0, 1, 21, true);
    Configure(1, 0, 12, true);
    EXPECT_EQ(UI_Channel_AnyTdl(), 1);
    EXPECT_EQ(UI_Channel_IsOpticalO2(1), 0) << "analog";
    Configure(1, 1, 12, true);
    EXPECT_EQ(UI_Channel_IsOpticalO2(1), 1);
    EXPECT_EQ(UI_Channel_AnyAnalog(), 0);
    Configure(0, 1, 21, false);
    EXPECT_EQ(UI_Channel_AnyTdl(), 0);
}

TEST_F(UiChannelHelpers, StatusLevelRule) {
    struct Case {
        float config0;
        float sensor10;
        std::uint8_t level;
    };
    const Case cases[] = {{2, 9, 2}, {7, 9, 3}, {6, 0, 3}, {0, 0, 2}, {0, 1, 1},
                          {4, 3, 3}, {5, 0, 2}, {1, 0, 1}, {3, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.config0 << " / " << c.sensor10);
        APP_DATA_Set(APP_DATA_ItemId(0, 0, 0), 0, &c.config0, sizeof c.config0);
        APP_DATA_Set(APP_DATA_ItemId(1, 0, 10), 0, &c.sensor10, sizeof c.sensor10);
        EXPECT_EQ(UI_Channel_StatusLevel(0), c.level);
    }
}

// ---- Page stepping and paged menus ------------------------------------------------------------

std::vector<std::string> g_steps;

TEST(UiPageStep, StepsAndEntersInOrder) {
    g_steps.clear();
    static const PageStepPage kPages[] = {
        {10, [](ScreenWidget*) { g_steps.push_back("enter 10"); },
         [](ScreenWidget*) { g_steps.push_back("fill 10"); }},
        {20, [](ScreenWidget*) { g_steps.push_back("enter 20"); }, nullptr},
    };
    PageStepTable table{1,
                        [](ScreenWidget*, std::uint32_t from, std::uint32_t to) {
                            g_steps.push_back(std::to_string(from) + "->" + std::to_string(to));
                        },
                        kPages};
    UI_Page_Step(nullptr, &table, EVT_PAGE_UP);
    EXPECT_EQ(table.current, 0);
    UI_Page_Step(nullptr, &table, EVT_PAGE_DOWN);
    EXPECT_EQ(table.current, 1);
    UI_Page_Step(nullptr, &table, EVT_REFRESH);
    EXPECT_EQ(table.current, 0);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"20->10", "enter 10", "fill 10", "10->20",
                                                 "enter 20", "10->10", "enter 10", "fill 10"}));
}

TEST(UiListScroll, StepsWithinTheLimit) {
    ListScroll scroll{4, 0, 12};
    EXPECT_EQ(UI_List_ScrollStep(1, &scroll), 12);
    EXPECT_EQ(scroll.position, 4);
    UI_List_ScrollStep(1, &scroll);
    UI_List_ScrollStep(1, &scroll);
    EXPECT_EQ(scroll.position, 8) << "12 is not below the limit";
    EXPECT_EQ(UI_List_ScrollStep(0, &scroll), 4);
    EXPECT_EQ(UI_List_ScrollStep(0, &scroll), 0);
    EXPECT_EQ(UI_List_ScrollStep(0, &scroll), 0);
    EXPECT_EQ(UI_List_ScrollStep(5, &scroll), 4);
    EXPECT_EQ(scroll.position, 0);
}

class UiPagedMenu : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        screen_ = GUI_CreateScreen(SCREEN_CAL_MENU, 2226, nullptr, nullptr, 0, nullptr, nullptr);
    }
    ScreenWidget* screen_ = nullptr;
};

std::uint32_t g_ran = 0;

TEST_F(UiPagedMenu, RowsShowTheirRecordsAndActivate) {
    std::uint8_t vars[2][4] = {};
    const MenuRowVariables rows[2] = {{{&vars[0][0], &vars[0][1], &vars[0][2]}, &vars[0][3]},
                                      {{&vars[1][0], &vars[1][1], &vars[1][2]}, &vars[1][3]}};
    MenuRowRecord records[3] = {
        {{1, 7, 8, 0, 0, 9, 0, 0}, [](PagedListWidget*) -> std::uint32_t { return ++g_ran; }},
        {{2, 16, 1, 0, 0, 2, 0, 0}, nullptr},
        {{0, 19, 3, 0, 0, 4, 0, 0}, nullptr},
    };
    PagedListWidget* list = UI_Widget_CreatePagedList(
        &screen_->header, 2, 3, rows, records, UI_List_SetRowState, UI_List_ActivateRow, nullptr);
    list->first = 1;
    UI_List_SetRowState(list, 0, 1);
    UI_List_SetRowState(list, 1, 0);
    EXPECT_EQ((std::vector<int>{vars[0][0], vars[0][1], vars[0][2], vars[0][3]}),
              (std::vector<int>{16, 1, 2, 0}));
    EXPECT_EQ((std::vector<int>{vars[1][0], vars[1][1], vars[1][2], vars[1][3]}),
              (std::vector<int>{255, 255, 255, 1}));

    // Kind 1 runs its function and posts nothing; kind 2 picks message 3; code 19 message 4.
    list->first = 0;
    list->selected = 0;
    g_ran = 0;
    UI_List_ActivateRow(list);
    EXPECT_EQ(g_ran, 1u);
    AppEvent event{};
    EXPECT_EQ(APP_QUEUE_Take(&GuiEventQueue, &event), 0);
    const struct {
        std::uint32_t selected;
        std::uint8_t selector;
    } cases[] = {{1, 3}, {2, 4}};
    for (const auto& c : cases) {
        list->selected = c.selected;
        UiMessageSelector = 99;
        UI_List_ActivateRow(list);
        EXPECT_EQ(UiMessageSelector, c.selector);
        ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &event), 1);
        EXPECT_EQ(event.code, EVT_OPEN_SCREEN);
        EXPECT_EQ(event.argument1, SCREEN_MESSAGE_BOX);
        EXPECT_EQ(UI_Handle_Resolve(event.argument3),
                  reinterpret_cast<std::uintptr_t>(UI_MessageBox_FillRowMessage));
    }
}

TEST(UiScreenDialog, InitCallbacksSetTheDialogWindow) {
    ScreenWidget screen{};
    screen.full_screen = 1;
    EXPECT_EQ(UI_ScreenDialog_Init(&screen), 1u);
    EXPECT_EQ(screen.window[0], GUI_PackPoint(47, 27));
    EXPECT_EQ(screen.window[1], GUI_PackPoint(268, 212));
    EXPECT_EQ(screen.full_screen, 1);
    EXPECT_EQ(UI_ScreenDialog_InitPopup(&screen), 1u);
    EXPECT_EQ(screen.full_screen, 0);
}

}  // namespace
