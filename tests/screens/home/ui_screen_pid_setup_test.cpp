// The PID controller set-up opened by id on the real UI step, with channel 1 measuring pH in its
// first line and degrees C in its second: the pages and their keys, the assignment with its
// characteristic defaults, the modes and their output lists, what Yes, No and Cancel do, the
// number texts, the characteristic popup, and a hostile stored record.
#include "ui_screen_pid_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app_aout.h"
#include "app_confdata.h"
#include "app_pid.h"
#include "app_settings.h"
#include "gui_widget.h"
#include "home_screen_test_support.h"
#include "ui_option_list.h"
#include "ui_screen_aout_conflict.h"

namespace {

using home_screen_test::HomeScreens;

constexpr std::uint32_t kUnitPh = 21;
constexpr std::uint32_t kUnitDegC = 7;
constexpr std::uint16_t kNone = screens::RELAY_TEXT_NONE;
constexpr std::uint8_t kPidListModes = 232;
constexpr std::uint16_t kRange0To20 = 1740;
constexpr std::uint16_t kHoldLastValue = 1743;

std::vector<std::tuple<char, std::uint8_t, std::uint32_t>> g_conditions;

class PidSetup : public HomeScreens {
  protected:
    void SetUp() override {
        HomeScreens::SetUp();
        SetUnit(0, 0, kUnitPh);
        SetUnit(0, 1, kUnitDegC);
        SetUnit(0, 2, 0);
        for (std::uint8_t k = 0; k < APP_AOUT_COUNT; ++k) {
            APP_AOUT_GetConfig(k)->source = 0xFF;
        }
        UI_EditCopy_LoadAout();
        Stored(Factory());
        g_conditions.clear();
        static const RelayDriverOps kRecording = [] {
            RelayDriverOps ops{};
            ops.set_condition = [](std::uint8_t relay, std::uint32_t bits, RelayRecord*) {
                g_conditions.emplace_back('S', relay, bits);
            };
            ops.clear_condition = [](std::uint8_t relay, std::uint32_t bits, RelayRecord*) {
                g_conditions.emplace_back('C', relay, bits);
            };
            return ops;
        }();
        APP_RELAY_SetDriverOps_i(&kRecording);
    }
    void TearDown() override {
        APP_RELAY_SetDriverOps_i(nullptr);
        SetHart(0);
        APP_CONFDATA_SetCommitState_i(0, 1);
        HomeScreens::TearDown();
    }

    static void SetUnit(std::uint8_t channel, std::uint8_t slot, std::uint32_t unit) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        APP_SETTINGS_GetMeasurementEntry(channel, config.sensor_mode * 4 + slot)->unit_code = unit;
        APP_SETTINGS_RefreshActiveRecords(channel);
    }
    static void SetHart(std::uint8_t on) {
        ASSERT_EQ(APP_CONFDATA_SetParam(328, APP_CONFDATA_ELEMENT_SINGLE, &on, 1), 1);
        APP_SETTINGS_LoadHartMode();
    }
    // The factory record: no assignment, display line 2, Relay PL, both ranges 4-20 mA, gain 1.
    static PidSettings Factory() {
        PidSettings p{};
        p.source = 0xFF;
        p.display_line = 2;
        p.pulse_period_s = 1;
        p.max_pulse_frequency = 1;
        p.analog_range[0] = 1;
        p.analog_range[1] = 1;
        p.gain = 1.0f;
        return p;
    }
    // The stored record and its relays, loaded into the edit copies as the menus do.
    static void Stored(const PidSettings& p) {
        *APP_PID_GetSettings() = p;
        APP_RELAY_SetAssignment(PID_RELAY_SLOT, p.relay[0]);
        APP_RELAY_SetAssignment(PID_RELAY_SLOT + 1, p.relay[1]);
        UI_EditCopy_LoadPid();
        UI_EditCopy_LoadRelays();
    }
    static PidSettings& Edit() { return UiEditCopies.pid; }
    static std::string Ascii(const std::u16string& text) {
        return std::string(text.begin(), text.end());
    }
    static std::string Shown(std::uint32_t id) { return Ascii(Text(id)); }
    static std::string ShownLabel(std::uint32_t id) { return Ascii(LabelText(id)); }
    static std::uint8_t State(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->state != nullptr ? *item->state : 254;
    }
    static std::vector<std::uint16_t> List(std::uint8_t row) {
        const ChoiceListRecord& r = PidChoiceListTable[row];
        return {r.text_ids, r.text_ids + r.count};
    }
    static std::uint16_t ChannelText(std::uint8_t channel) {
        return UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel - 1);
    }
    static std::uint16_t UnitName(std::uint32_t unit) {
        return UI_OptionList_TextOf(UI_OPTION_LIST_UNITS_LONG, static_cast<std::uint8_t>(unit));
    }
    static std::uint16_t ModeText(std::uint8_t mode) {
        return UI_OptionList_TextOf(kPidListModes, mode);
    }
    static void Choose(std::uint32_t item, std::uint16_t text, std::uint32_t index) {
        Press(item);  // opens the row's list, as a touch does
        HomeScreens::Choose(item, text, index);
    }
    static void PageDown() { Press(WID_PAGE_DOWN); }
    static void PageUp() { Press(WID_PAGE_UP); }
    // The keyboard item opened takes typed and closes with its result.
    static void Enter(std::uint32_t item, const char16_t* typed, std::uint8_t prefix = 3) {
        const std::uint32_t screen = Top();
        Press(item);
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        std::u16string text(typed);
        char16_t* value = nullptr;
        for (const KeyboardRequest& r : PidNumberEntryTable) {
            if (r.item == item && r.value != nullptr) {
                value = r.value;
            }
        }
        ASSERT_NE(value, nullptr);
        std::copy(text.begin(), text.end(), value);
        value[text.size()] = 0;
        UiVar_keyboard_prefix = prefix;
        Post({EVT_RETURN_RESULT, item, 0, 0});
        ASSERT_EQ(Top(), screen);
    }
    static void Leave() { Post({EVT_BACK, 1, 3, 0}); }
    static void ToStart() { Post({EVT_BACK, SCREEN_STARTUP, 5, 0}); }
};

// A controller without an assignment: "None", no slot label or measurement row, two pages; page
// 2 is the Relay PL page with its relay lists; the keys at either end change nothing.
TEST_F(PidSetup, FactoryRecordOpensOnTwoPages) {
    Open(SCREEN_PID_SETUP);
    ASSERT_EQ(Top(), SCREEN_PID_SETUP);
    EXPECT_EQ(UiTopScreen->layout, PAGE_PID_GENERAL);
    EXPECT_EQ(Shown(ITEM_PID_ROW_1), "#1");
    EXPECT_EQ(Shown(ITEM_PID_ROW_2), "None");
    EXPECT_EQ(State(ITEM_PID_ROW_3), ITEM_STATE_HIDDEN);
    EXPECT_FALSE(LabelShown(WID_PID_SLOT_LABEL));
    EXPECT_EQ(Shown(ITEM_PID_ROW_4), "M2");
    EXPECT_EQ(Shown(ITEM_PID_ROW_5), "Off");
    EXPECT_EQ(Shown(ITEM_PID_ROW_6), "Auto");
    EXPECT_EQ(UiPidSetup.page_count, 2);
    EXPECT_EQ(UiVar_page_count, 2);
    EXPECT_EQ(State(WID_PAGE_UP), 1) << "greyed on page 1";

    PageUp();
    EXPECT_EQ(UiPidSetup.page, 1);
    EXPECT_EQ(UiTopScreen->layout, PAGE_PID_GENERAL);

    PageDown();
    EXPECT_EQ(UiPidSetup.page, 2);
    EXPECT_EQ(UiVar_page_number, 2);
    EXPECT_EQ(UiTopScreen->layout, PAGE_PID_OUTPUTS);
    EXPECT_EQ(Shown(ITEM_PID_ROW_1), "Relay PL");
    EXPECT_EQ(ShownLabel(WID_PID_SLOT_LABEL), "Pulse Length");
    EXPECT_EQ(ShownLabel(WID_PID_UNIT_LABEL), "sec");
    EXPECT_EQ(State(WID_PAGE_DOWN), 1) << "greyed on the last page";
    Press(ITEM_PID_ROW_2);
    EXPECT_EQ(List(7), (std::vector<std::uint16_t>{kNone, RelayText(1), RelayText(3)}));
    Press(ITEM_PID_ROW_3);
    EXPECT_EQ(List(8), (std::vector<std::uint16_t>{kNone, RelayText(2), RelayText(4)}));

    PageDown();
    EXPECT_EQ(UiPidSetup.page, 2);
    EXPECT_EQ(UiTopScreen->layout, PAGE_PID_OUTPUTS);
}

// Choosing a channel keeps the slot and writes the characteristic defaults of the measurement's
// unit; the measurement "None" writes them too but keeps the unit copy (and page 3).
TEST_F(PidSetup, AssignmentWritesTheCharacteristicDefaults) {
    struct Case {
        const char* what;
        std::uint32_t first_unit;
        float set_point, high_limit;
    };
    const Case cases[] = {{"pH", kUnitPh, 7.0f, 14.0f}, {"degrees C", kUnitDegC, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUnit(0, 0, c.first_unit);
        Stored(Factory());
        Edit().set_point = 3.0f;
        Edit().low_output_percent = 5.0f;
        Open(SCREEN_PID_SETUP);
        Choose(ITEM_PID_ROW_2, ChannelText(1), 1);
        EXPECT_EQ(Edit().source, 0);
        EXPECT_EQ(Edit().set_point, c.set_point);
        EXPECT_EQ(Edit().high_limit, c.high_limit);
        EXPECT_EQ(Edit().high_corner, c.high_limit);
        EXPECT_EQ(Edit().low_output_percent, 100.0f);
        EXPECT_EQ(Edit().high_output_percent, -100.0f);
        EXPECT_EQ(UiPidSetup.page_count, 3);
        EXPECT_EQ(State(ITEM_PID_ROW_3), ITEM_STATE_SHOWN);
        EXPECT_EQ(ShownTextId(ITEM_PID_ROW_3), UnitName(c.first_unit));
        EXPECT_EQ(ShownLabel(WID_PID_SLOT_LABEL), "M1");
        ToStart();
    }

    SetUnit(0, 0, kUnitPh);
    Stored(Factory());
    Open(SCREEN_PID_SETUP);
    Choose(ITEM_PID_ROW_2, ChannelText(1), 1);
    Edit().set_point = 5.0f;
    Choose(ITEM_PID_ROW_3, UnitName(0), 2);
    EXPECT_EQ(Edit().source, 2);
    EXPECT_EQ(Edit().set_point, 0.0f) << "the defaults of a unit other than pH";
    EXPECT_EQ(UiEditCopies.pid_unit, kUnitPh) << "the unit copy stays";
    EXPECT_EQ(UiPidSetup.page_count, 3);

    Choose(ITEM_PID_ROW_2, kNone, 0);
    EXPECT_EQ(Edit().source, 0xFF);
    EXPECT_EQ(UiPidSetup.page_count, 2);
    EXPECT_EQ(State(ITEM_PID_ROW_3), ITEM_STATE_HIDDEN);
    EXPECT_FALSE(LabelShown(WID_PID_SLOT_LABEL));
}

// HART mode leaves "Aout" out of the mode list, yet a stored Aout record keeps its page. The Aout
// page never offers one output the other one holds; the sides row belongs to a single output.
TEST_F(PidSetup, AoutPageAndTheHartLimit) {
    PidSettings p = Factory();
    p.output_type = 2;
    p.analog_output[1] = 3;
    Stored(p);
    SetHart(1);
    Open(SCREEN_PID_SETUP);
    PageDown();
    EXPECT_EQ(Shown(ITEM_PID_ROW_1), "Aout");
    EXPECT_EQ(ShownLabel(WID_PID_SLOT_LABEL), "Range");
    EXPECT_EQ(ShownLabel(WID_PID_OUT_1), "1");
    EXPECT_EQ(Shown(ITEM_PID_ROW_4), "4-20mA");
    EXPECT_EQ(Shown(ITEM_PID_RANGE_2), "4-20mA");
    Press(ITEM_PID_ROW_1);
    EXPECT_EQ(List(6), (std::vector<std::uint16_t>{ModeText(0), ModeText(1)}));

    EXPECT_EQ(State(ITEM_PID_SIDES), ITEM_STATE_SHOWN) << "one output assigned";
    Press(ITEM_PID_ROW_2);
    EXPECT_EQ(List(11),
              (std::vector<std::uint16_t>{kNone, RelayText(1), RelayText(2), RelayText(4)}));
    Choose(ITEM_PID_ROW_2, RelayText(1), 1);
    EXPECT_EQ(Edit().analog_output[0], 1);
    EXPECT_EQ(Shown(ITEM_PID_ROW_2), "#1");
    EXPECT_EQ(State(ITEM_PID_SIDES), ITEM_STATE_HIDDEN) << "two outputs assigned";
    Press(ITEM_PID_ROW_3);
    EXPECT_EQ(List(12),
              (std::vector<std::uint16_t>{kNone, RelayText(2), RelayText(3), RelayText(4)}));
    Choose(ITEM_PID_RANGE_2, kRange0To20, 0);
    EXPECT_EQ(Edit().analog_range[1], 0);
    EXPECT_EQ(Edit().analog_range[0], 1);
}

// An output the analog output set-up holds is asked for; "Yes" there frees it in the set-up's
// edit copy only, and the release follows this screen's answer: Yes applies it, No reloads it.
TEST_F(PidSetup, OutputReleaseFollowsTheSaveQuestion) {
    for (const std::uint32_t answer : {ITEM_YES, ITEM_NO}) {
        SCOPED_TRACE(answer == ITEM_YES ? "Yes" : "No");
        APP_AOUT_GetConfig(2)->source = 1;
        UI_EditCopy_LoadAout();
        PidSettings p = Factory();
        p.output_type = 2;
        Stored(p);
        Open(SCREEN_PID_SETUP);
        PageDown();
        Choose(ITEM_PID_ROW_2, RelayText(3), 3);
        ASSERT_EQ(Top(), SCREEN_AOUT_CONFLICT);
        EXPECT_EQ(Edit().analog_output[0], 0) << "the row keeps its value until answered";
        Press(ITEM_AOUT_CONFLICT_YES);
        ASSERT_EQ(Top(), SCREEN_PID_SETUP);
        EXPECT_EQ(Edit().analog_output[0], 3);
        EXPECT_EQ(Shown(ITEM_PID_ROW_2), "#3");
        EXPECT_EQ(UiEditCopies.aout[2].source, 0xFF);
        EXPECT_EQ(APP_AOUT_GetConfig(2)->source, 1) << "pending until the save question";
        Leave();
        ASSERT_EQ(Top(), SCREEN_QUESTION);
        Press(answer);
        const bool yes = answer == ITEM_YES;
        EXPECT_EQ(APP_AOUT_GetConfig(2)->source, yes ? 0xFF : 1);
        EXPECT_EQ(UiEditCopies.aout[2].source, yes ? 0xFF : 1);
        EXPECT_EQ(APP_PID_GetSettings()->analog_output[0], yes ? 3 : 0);
        EXPECT_EQ(UiEditCopies.aout_conflict[AOUT_OWNER_MEASUREMENT], 0);
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
        Post({EVT_TICK, 0, 0, 0});
        APP_CONFDATA_SetCommitState_i(0, 1);
        ToStart();
    }
}

// A new mode takes both outputs' analog outputs and relays away (the relays lose those users) and
// shows its own output page.
TEST_F(PidSetup, ModeChangeClearsOutputsAndRelays) {
    PidSettings p = Factory();
    p.relay[0] = 1;
    p.relay[1] = 2;
    p.analog_output[0] = 4;
    Stored(p);
    ASSERT_EQ(Users(1), (std::vector<std::uint32_t>{50}));
    Open(SCREEN_PID_SETUP);
    PageDown();
    EXPECT_EQ(Shown(ITEM_PID_ROW_2), "#1");
    Choose(ITEM_PID_ROW_1, ModeText(1), 1);
    ASSERT_EQ(Top(), SCREEN_PID_SETUP);
    EXPECT_EQ(Edit().output_type, 1);
    EXPECT_EQ(ShownLabel(WID_PID_SLOT_LABEL), "Pulse Freq");
    EXPECT_EQ(Shown(ITEM_PID_ROW_2), "None");
    EXPECT_EQ(Edit().relay[0], 0);
    EXPECT_EQ(Edit().relay[1], 0);
    EXPECT_EQ(Edit().analog_output[0], 0);
    EXPECT_EQ(RelayOfSlot(PID_RELAY_SLOT), 0);
    EXPECT_EQ(RelayOfSlot(PID_RELAY_SLOT + 1), 0);
    EXPECT_TRUE(Users(1).empty());
    EXPECT_TRUE(Users(2).empty());
    Press(ITEM_PID_ROW_2);
    EXPECT_EQ(List(9), (std::vector<std::uint16_t>{kNone, RelayText(3)}));
    Press(ITEM_PID_ROW_3);
    EXPECT_EQ(List(10), (std::vector<std::uint16_t>{kNone, RelayText(4)}));
}

// Yes writes the record and moves the controller's condition bits: 0x200 to relay 3 (output 1),
// cleared on the other relays, 0x400 cleared everywhere; the navigation waits for the commit.
TEST_F(PidSetup, YesAppliesRecordRelaysAndConditions) {
    Open(SCREEN_PID_SETUP);
    PageDown();
    Choose(ITEM_PID_ROW_1, ModeText(1), 1);
    Choose(ITEM_PID_ROW_2, RelayText(3), 1);
    EXPECT_EQ(RelayOfSlot(PID_RELAY_SLOT), 3);
    EXPECT_EQ(Edit().relay[0], 3);
    Leave();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Press(ITEM_YES);
    EXPECT_EQ(Get<std::uint8_t>(354, 0), 3);
    EXPECT_EQ(Get<std::uint8_t>(354, 1), 0);
    EXPECT_EQ(Get<std::uint8_t>(353, APP_CONFDATA_ELEMENT_SINGLE), 1);
    EXPECT_EQ(APP_PID_GetSettings()->relay[0], 3);
    for (std::uint8_t k = 0; k < 4; ++k) {
        const std::uint32_t bit = 0x200u << k;
        for (std::uint8_t relay = 1; relay <= 4; ++relay) {
            const char op = k == 0 && relay == 3 ? 'S' : 'C';
            EXPECT_NE(std::find(g_conditions.begin(), g_conditions.end(),
                                std::make_tuple(op, relay, bit)),
                      g_conditions.end())
                << op << " relay " << int{relay} << " bit " << bit;
        }
    }
    EXPECT_EQ(UiBusyFlag, 1);
    EXPECT_EQ(APP_TIMER_IsActive(UI_WaitTimer), 1);
    ASSERT_EQ(Top(), SCREEN_QUESTION) << "the question waits for the commit";
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    Post({EVT_TICK, 0, 0, 0});
    EXPECT_NE(Top(), SCREEN_PID_SETUP);
    EXPECT_NE(Top(), SCREEN_QUESTION);
}

// Cancel keeps the screen and its edits; No loads the stored record and relays again.
TEST_F(PidSetup, CancelKeepsNoDiscards) {
    Open(SCREEN_PID_SETUP);
    Choose(ITEM_PID_ROW_5, kHoldLastValue, 1);
    PageDown();
    Choose(ITEM_PID_ROW_2, RelayText(1), 1);
    EXPECT_EQ(Edit().hold_behaviour, 1);
    Leave();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Press(ITEM_CANCEL);
    ASSERT_EQ(Top(), SCREEN_PID_SETUP);
    EXPECT_EQ(Edit().hold_behaviour, 1);
    EXPECT_EQ(RelayOfSlot(PID_RELAY_SLOT), 1);
    Leave();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Press(ITEM_NO);
    EXPECT_NE(Top(), SCREEN_PID_SETUP);
    EXPECT_EQ(Edit().hold_behaviour, 0);
    EXPECT_EQ(RelayOfSlot(PID_RELAY_SLOT), 0);
    EXPECT_TRUE(Users(1).empty());
    EXPECT_EQ(Get<std::uint8_t>(351, APP_CONFDATA_ELEMENT_SINGLE), 0);
}

// Pulse length and frequency are whole numbers as "%.0f" prints them; Tr and Td show fewer
// decimals as they grow.
TEST_F(PidSetup, NumberRowsTexts) {
    Open(SCREEN_PID_SETUP);
    PageDown();
    Enter(ITEM_PID_ROW_4, u"12.6");
    EXPECT_EQ(Edit().pulse_period_s, 13);
    EXPECT_EQ(Shown(ITEM_PID_ROW_4), "13");
    EXPECT_EQ(PidNumberEntryTable[0].max_length, 3);
    Enter(ITEM_PID_ROW_5, u"2.5");
    EXPECT_EQ(Edit().gain, 2.5f);
    EXPECT_EQ(Shown(ITEM_PID_ROW_5), "2.50");

    struct Case {
        float tr;
        const char* text;
    };
    const Case cases[] = {
        {5.0f, "5.000"}, {50.0f, "50.00"}, {500.0f, "500.0"}, {5000.0f, "5000"}, {-5.0f, "-5.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Edit().tn_min = c.tr;
        UI_ScreenPidSetup_RefreshNumber(Item(ITEM_PID_ROW_6));
        EXPECT_EQ(Shown(ITEM_PID_ROW_6), c.text);
    }
}

// "SP" and "Lim" open one page without page keys, "CP" the two corner pages; entries follow the
// characteristic's rules and the keyboard's bounds follow the values.
TEST_F(PidSetup, CharacteristicPopup) {
    PidSettings p = Factory();
    p.source = 0;
    Stored(p);
    Edit().set_point = 7.0f;
    Edit().dead_band = 0.5f;
    Edit().low_limit = 2.0f;
    Edit().low_corner = 4.0f;
    Edit().high_limit = 12.0f;
    Edit().high_corner = 10.0f;
    Open(SCREEN_PID_SETUP);
    EXPECT_EQ(UiPidSetup.page_count, 3);
    PageDown();
    PageDown();
    EXPECT_EQ(UiTopScreen->layout, PAGE_PID_CURVE);
    EXPECT_EQ(std::u16string(UiVar_pid_unit_name), u"pH");

    Press(ITEM_PID_SP);
    ASSERT_EQ(Top(), SCREEN_PID_SETUP_PAGE);
    EXPECT_EQ(UiTopScreen->layout, PAGE_PID_SET_POINT);
    EXPECT_EQ(Item(ITEM_PID_POPUP_UP), nullptr);
    EXPECT_EQ(ShownLabel(WID_PID_POPUP_TITLE), "PID Controller");
    EXPECT_EQ(Shown(ITEM_PID_VALUE_1), "7.0000");
    EXPECT_EQ(Shown(ITEM_PID_VALUE_2), "0.5000");
    EXPECT_EQ(std::u16string(UiVar_row4_unit_symbol), u"pH");
    Press(ITEM_PID_VALUE_1);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    EXPECT_FLOAT_EQ(static_cast<float>(PidNumberEntryTable[5].minimum), -1.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(PidNumberEntryTable[5].maximum), 19.5f);
    EXPECT_EQ(PidNumberEntryTable[5].unit, kUnitPh);
    Leave();
    Press(ITEM_PID_VALUE_2);
    EXPECT_FLOAT_EQ(static_cast<float>(PidNumberEntryTable[6].maximum), 9.0f);
    Leave();
    Enter(ITEM_PID_VALUE_1, u"8");
    EXPECT_EQ(Edit().set_point, 8.0f);
    EXPECT_NEAR(Edit().low_output_percent, 63.6f, 0.05f);
    EXPECT_NEAR(Edit().high_output_percent, -42.9f, 0.05f);
    Leave();
    ASSERT_EQ(Top(), SCREEN_PID_SETUP) << "the popup closes without a question";

    Press(ITEM_PID_LIM);
    EXPECT_EQ(UiTopScreen->layout, PAGE_PID_PROP_LIMITS);
    EXPECT_EQ(Item(ITEM_PID_POPUP_UP), nullptr);
    Leave();

    Press(ITEM_PID_CP);
    ASSERT_EQ(Top(), SCREEN_PID_SETUP_PAGE);
    EXPECT_EQ(UiTopScreen->layout, PAGE_PID_CORNER);
    EXPECT_EQ(ShownLabel(WID_PID_CORNER_LABEL), "Corner Limit Low");
    EXPECT_EQ(UiVar_popup_page_count, 2);
    EXPECT_EQ(State(ITEM_PID_POPUP_UP), 1);
    Enter(ITEM_PID_VALUE_1, u"2");
    EXPECT_EQ(Shown(ITEM_PID_VALUE_2), "100.0") << "the per-cent row follows";
    Press(ITEM_PID_POPUP_DOWN);
    EXPECT_EQ(UiPidSetupPage.sub_page, 3);
    EXPECT_EQ(ShownLabel(WID_PID_CORNER_LABEL), "Corner Limit High");
    Enter(ITEM_PID_VALUE_1, u"8.5");
    EXPECT_EQ(Edit().high_output_percent, 0.0f) << "at the dead band's edge";
    EXPECT_EQ(Shown(ITEM_PID_VALUE_2), "0.0");
    Press(ITEM_PID_POPUP_DOWN);
    EXPECT_EQ(UiPidSetupPage.sub_page, 3);
    Press(ITEM_PID_POPUP_UP);
    EXPECT_EQ(UiPidSetupPage.sub_page, 2);
}

TEST_F(PidSetup, CharacteristicValueTexts) {
    PidSettings p = Factory();
    p.source = 0;
    Stored(p);
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{12345.6f, "12346"}, {0.5f, "0.5000"}, {-0.5f, "-0.500"}};
    Open(SCREEN_PID_SETUP);
    PageDown();
    PageDown();
    Press(ITEM_PID_SP);
    ASSERT_EQ(Top(), SCREEN_PID_SETUP_PAGE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Edit().set_point = c.value;
        UI_ScreenPidSetup_RefreshNumber(Item(ITEM_PID_VALUE_1));
        EXPECT_EQ(Shown(ITEM_PID_VALUE_1), c.text);
    }
}

// The UI has 32 handle slots for every screen: the rows share one for the drop-down and one for
// the keyboard, however many of them were opened.
TEST_F(PidSetup, RowsShareTwoHandles) {
    const auto free_slots = [] {
        std::vector<std::uint32_t> taken;
        for (std::uint32_t h = UI_Handle_Make(1); h != 0; h = UI_Handle_Make(1)) {
            taken.push_back(h);
        }
        for (const std::uint32_t h : taken) {
            UI_Handle_Release(h);
        }
        return taken.size();
    };
    const std::size_t before = free_slots();
    Open(SCREEN_PID_SETUP);
    for (const std::uint32_t row :
         {ITEM_PID_ROW_1, ITEM_PID_ROW_4, ITEM_PID_ROW_5, ITEM_PID_ROW_6}) {
        Press(row);
    }
    PageDown();
    for (const std::uint32_t row : {ITEM_PID_ROW_1, ITEM_PID_ROW_2, ITEM_PID_ROW_3}) {
        Press(row);
    }
    for (const std::uint32_t row : {ITEM_PID_ROW_4, ITEM_PID_ROW_5, ITEM_PID_ROW_6, ITEM_PID_TD}) {
        Press(row);
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        Leave();
    }
    EXPECT_GE(free_slots() + 2, before);
}

// Stored bytes beyond their lists (parameters 349-367 have no range check): an assignment past
// the two channels' measurements opens as "None" and is not written back; every other byte shows
// its list's first entry.
TEST_F(PidSetup, HostileRecordShowsFirstEntries) {
    PidSettings p = Factory();
    p.source = 9;
    p.display_line = 9;
    p.hold_behaviour = 7;
    p.mode = 3;
    p.output_type = 7;
    p.relay[0] = 9;
    p.set_point = 1.0f;
    Stored(p);
    Open(SCREEN_PID_SETUP);
    ASSERT_EQ(Top(), SCREEN_PID_SETUP);
    EXPECT_EQ(Shown(ITEM_PID_ROW_2), "None");
    EXPECT_EQ(State(ITEM_PID_ROW_3), ITEM_STATE_HIDDEN);
    EXPECT_EQ(UiPidSetup.page_count, 2);
    EXPECT_EQ(Shown(ITEM_PID_ROW_4), "None");
    EXPECT_EQ(Shown(ITEM_PID_ROW_5), "Off");
    EXPECT_EQ(Shown(ITEM_PID_ROW_6), "Auto");
    PageDown();
    EXPECT_EQ(Shown(ITEM_PID_ROW_1), "Relay PL");
    EXPECT_EQ(ShownLabel(WID_PID_SLOT_LABEL), "Pulse Length");
    EXPECT_EQ(Shown(ITEM_PID_ROW_2), "None");
    EXPECT_EQ(Edit().source, 9) << "nothing is written back unless its row changes";
    EXPECT_EQ(Edit().output_type, 7);
    EXPECT_EQ(Edit().set_point, 1.0f);
}

}  // namespace
