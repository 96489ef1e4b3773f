// The technical service screen and its page window driven through the UI step on the two-channel
// sensor board: the "Options" list, the button sets and the rows they open, paging, the factor
// pages, the SI units mode and the excursion limits with the save question, and the service-code
// read (job, answer, time-out, board error).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app_aout.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_link.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "service_screen_test_support.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_option_list.h"
#include "ui_screen_tech_service.h"
#include "ui_tech_service_pages.h"

namespace {

// The option list is compared against these ids entry by entry, so they must be exactly the texts
// the screen puts in TechServiceOptions for the SI units, Aout and Ain entries.
constexpr std::uint16_t kTextSi = 1737;
constexpr std::uint16_t kTextAout = 1520;
constexpr std::uint16_t kTextAin = 1521;
// Only its presence among the jobs waiting at the channel's board port is checked after leaving
// with Yes, not its place in the queue.
constexpr std::uint16_t kJobParamsWrite = 34;

// Channels are named by their label in option list 13, so the expected option lists and Select
// find channel entries by the same text the screen shows.
std::uint16_t ChannelName(std::uint8_t channel) {
    return UI_OptionList_TextOf(13, channel);
}

// Each test starts with an analog input, a fresh link layer, the SI units mode parameter at 0 with
// the unit variant loaded from it, and an empty service edit copy.
class TechService : public service_test::ServiceScreens {
  protected:
    void SetUp() override {
        ServiceScreens::SetUp();
        Topology(true, true);
        APP_LINK_Initialize();
        UI_EditCopy_RegisterServices();
        // The parameter is forced off and the unit variant reloaded from it, so Param343() reads 0
        // before any test switches SI units on.
        std::uint8_t off = 0;
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_SI_UNITS_MODE, APP_CONFDATA_ELEMENT_SINGLE, &off,
                                        sizeof off),
                  1);
        APP_SETTINGS_LoadUnitVariant();
        // The service part of the edit copies is zeroed, so no si_units_mode or excursion limit
        // from an earlier test is carried into the next one.
        std::memset(&UiEditCopies.service, 0, sizeof UiEditCopies.service);
    }

    // Channel set-up in the live configuration and the edit copy.
    static void Setup(std::uint8_t channel, std::uint8_t type, std::uint8_t mode, bool ready) {
        Channel(channel, type, mode, ready);
        ChannelConfig config{};
        ASSERT_EQ(APP_CHANNEL_GetConfig(channel, &config), 1);
        ASSERT_EQ(APP_SETTINGS_SaveChannelSetup(config, channel), 1);  // as a reset reads it back
        // The edit copy is reloaded last, after the mode is adopted, so the screens built from it
        // see the channel as it was just saved.
        APP_CHANNEL_AdoptMode(channel);
        UI_EditCopy_LoadChannels();
    }
    // The position of channel whose board port has kind (0 command sensor, 2 memory page): the
    // channel's only candidate, digital. Its key, or 6 when the topology has none.
    static std::uint8_t Position(std::uint8_t channel, std::uint8_t kind) {
        // Every record of the channel is rewritten. Only the first record whose sensor kind equals
        // kind becomes the candidate, and all get mode 1. For example, with records of kinds 2
        // then 0, Position(0, 0) clears the first, marks the second and returns its key.
        std::uint8_t chosen = APP_CHANNEL_KEY_NONE;
        for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
            if (record.channel != channel) {
                continue;
            }
            SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(record.key);
            const bool take =
                chosen == APP_CHANNEL_KEY_NONE && APP_CHANNEL_GetSensorKind(record.key) == kind;
            // Clearing the flag on the records not taken means a candidate flag left by earlier
            // set-up cannot leave two positions marked for the channel.
            sensor->candidate = take ? 1 : 0;
            sensor->mode = 1;
            sensor->protocol_kind = APP_CHANNEL_GetSensorKind(record.key);
            if (take) {
                chosen = record.key;
            }
        }
        return chosen;
    }
    // The kind and key are mapped to a board and port, and the link's waiting jobs there are
    // copied, at most APP_LINK_REQUEST_SLOTS of them.
    static std::vector<std::uint16_t> Waiting(std::uint8_t kind, std::uint8_t key) {
        std::uint8_t board = 0xFF;
        std::uint8_t port = 0xFF;
        APP_CHANNEL_GetBoardPort(kind, key, &board, &port);
        std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
        const std::size_t count = APP_LINK_GetWaitingJobs_i(board, port, jobs, std::size(jobs));
        return {jobs, jobs + count};
    }

    // The list's live length is specials plus channel_count. Entries of TechServiceOptions past
    // that are ignored, so a longer earlier list cannot leak into the comparison.
    static std::vector<std::uint16_t> Options() {
        const std::size_t count = TechServiceContext.specials + TechServiceContext.channel_count;
        return {TechServiceOptions, TechServiceOptions + count};
    }
    // Opens the screen and selects the entry with text.
    static void Select(std::uint16_t text) {
        Open(SCREEN_TECH_SERVICE);
        ASSERT_EQ(Top(), SCREEN_TECH_SERVICE);
        const std::vector<std::uint16_t> options = Options();
        for (std::size_t k = 0; k < options.size(); ++k) {
            // Entry 0 is never chosen. When the text is at index 0, the final check relies on the
            // selector already showing it when the screen opens.
            if (options[k] == text && k != 0) {
                Choose(WID_TECH_SELECTOR, text, static_cast<std::uint32_t>(k));
            }
        }
        ASSERT_EQ(ItemText(WID_TECH_SELECTOR), TextOf(text));
    }
    static std::string Label(std::uint32_t id) { return Narrow(LabelText(id)); }
    // A missing item reads as 0xFFFF, so a check for a button's value fails instead of
    // dereferencing null.
    static std::uint32_t Value(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        return item != nullptr ? static_cast<std::uint32_t>(item->value) : 0xFFFF;
    }
    // The value 0xEE marks both a missing item and an item without a state pointer, and it matches
    // none of the states compared against.
    static std::uint8_t State(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->state != nullptr ? *item->state : 0xEE;
    }
    static void Sensor(std::uint8_t channel, std::uint8_t type, std::uint16_t index, float value) {
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, type, index), channel, &value, sizeof value);
    }
    static float Float(std::uint8_t block, std::uint16_t index, std::uint8_t channel) {
        return APP_DATA_GetItem<float>(block, DD_TYPE_FLOAT, index, channel);
    }
    static std::uint8_t Param343() { return Get<std::uint8_t>(PARAM_SI_UNITS_MODE, 255); }
    // The whole controller configuration queue is drained. A second call only sees events posted
    // after the first, which lets the SI test expect true after Yes and then false again.
    static bool ConfigChangedPosted() {
        AppEvent event{};
        bool found = false;
        while (APP_QUEUE_Take(&ControllerConfigQueue, &event) != 0) {
            found = found || event.code == CONFIG_CHANGED;
        }
        return found;
    }
    // Leaves the page window and the screen, answering the question with answer.
    static void LeaveWith(std::uint32_t answer) {
        // Every page window level is closed first, because the back key that raises the save
        // question belongs to the service screen itself.
        while (Top() == SCREEN_TECH_SERVICE_PAGE) {
            Back();
        }
        ASSERT_EQ(Top(), SCREEN_TECH_SERVICE);
        Tap(WID_BACK_KEY);
        ASSERT_EQ(Top(), SCREEN_QUESTION);
        // The answer is tapped on the question screen, and three ticks run before the caller
        // checks the parameters, queues and edit copy.
        Tap(answer);
        Tick(3);
    }
    // Five seconds of the answer timer, then UI steps.
    static void AnswerTimerRunsOut() {
        // Only the service timer slot is advanced, so other timers stay put, and the UI passes
        // then handle the expiry the timer left.
        for (int second = 0; second < 5; ++second) {
            APP_TIMER_TickRange(APP_TIMER_SLOT_SERVICE, APP_TIMER_SLOT_SERVICE);
        }
        for (int pass = 0; pass < 5; ++pass) {
            UI_Main_Process();
        }
    }
};

// Each case rebuilds the topology and both channels, then compares the whole list. The specials
// come first (SI, Aout, and Ain only with an analog input), then the listed channels. The first
// case gives 3 + 2 = 5 entries, and the third lists no channel.
TEST_F(TechService, OptionsListFollowsTheInputAndTheListedChannels) {
    struct Case {
        const char* name;
        bool analog_input;
        std::uint8_t type0, mode0;
        bool ready0;
        std::uint8_t type1, mode1;
        bool ready1;
        std::vector<std::uint16_t> expected;
    };
    const Case cases[] = {
        {"input, analog and connected type 5",
         true,
         0,
         0,
         false,
         5,
         1,
         true,
         {kTextSi, kTextAout, kTextAin, ChannelName(0), ChannelName(1)}},
        {"no input: channels follow Aout",
         false,
         0,
         0,
         false,
         6,
         1,
         true,
         {kTextSi, kTextAout, ChannelName(0), ChannelName(1)}},
        {"digital without sensor, digital of type 0",
         false,
         5,
         1,
         false,
         0,
         1,
         true,
         {kTextSi, kTextAout}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returning to the startup screen first closes the previous case's screen, so Open builds
        // the list afresh from the new topology.
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
        Topology(c.analog_input, true);
        Setup(0, c.type0, c.mode0, c.ready0);
        Setup(1, c.type1, c.mode1, c.ready1);
        Open(SCREEN_TECH_SERVICE);
        ASSERT_EQ(Top(), SCREEN_TECH_SERVICE);
        EXPECT_EQ(Options(), c.expected);
        // The analog input adds exactly one special, 3 instead of 2, and it sits after Aout.
        EXPECT_EQ(TechServiceContext.specials, c.analog_input ? 3 : 2);
    }
}

// For each selection, the three button slots either carry the listed values or are not created at
// all, and the first button opens the page window at its row and with that row's layout from
// TechServicePageTable.
TEST_F(TechService, EachSelectionShowsItsButtonsAndOpensItsRow) {
    struct Case {
        const char* name;
        std::uint16_t (*text)();
        std::vector<std::uint32_t> values;  // of buttons 12328-12330
        std::uint8_t row;                   // opened by the first button
    };
    const Case cases[] = {
        {"SI", [] { return kTextSi; }, {9}, TECH_ROW_SI_UNITS},
        {"Aout", [] { return kTextAout; }, {2}, TECH_ROW_AOUT},
        {"Ain", [] { return kTextAin; }, {2}, TECH_ROW_AIN},
        {"analog channel", [] { return ChannelName(0); }, {2}, TECH_ROW_RESISTANCE},
        {"digital conductivity", [] { return ChannelName(1); }, {0, 1, 8}, TECH_ROW_ELEC_FACTORS},
    };
    Setup(0, 0, 0, false);
    Setup(1, 5, 1, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
        Select(c.text());
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t id = WID_TECH_BUTTON_FIRST + k;
            if (k < c.values.size()) {
                EXPECT_EQ(Value(id), c.values[k]) << id;
                EXPECT_TRUE(Shown(id)) << id;
            } else {
                // Buttons beyond the case's set must not exist at all; a hidden widget would fail
                // this check.
                EXPECT_EQ(Find(id), nullptr) << id;
            }
        }
        Tap(WID_TECH_BUTTON_FIRST);
        ASSERT_EQ(Top(), SCREEN_TECH_SERVICE_PAGE);
        EXPECT_EQ(TechServiceContext.row, c.row);
        EXPECT_EQ(UiTopScreen->layout, TechServicePageTable[c.row].layout);
    }
}

// Page keys move only between the resistance, inputs and temperature rows. A step past either end
// leaves the row as it was. The key toward the end in use has state 1, and every other key state
// is 0.
TEST_F(TechService, PageKeysStepWithinTheirSetAndGreyAtTheEnds) {
    Setup(0, 0, 0, false);
    Select(ChannelName(0));
    Tap(WID_TECH_BUTTON_FIRST);
    ASSERT_EQ(TechServiceContext.row, TECH_ROW_RESISTANCE);
    // The message icon state is checked here and again for the electrode set; both sets expect the
    // same value 11.
    EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_ICON)->state, 11);
    const struct {
        std::uint32_t code;
        std::uint8_t row;
        std::uint8_t up;
        std::uint8_t down;
    } steps[] = {
        {EVT_PAGE_UP, TECH_ROW_RESISTANCE, 1, 0},  // beyond page 1: nothing
        {EVT_PAGE_DOWN, TECH_ROW_INPUTS, 0, 0},      {EVT_PAGE_DOWN, TECH_ROW_TEMPERATURE, 0, 1},
        {EVT_PAGE_DOWN, TECH_ROW_TEMPERATURE, 0, 1},  // beyond page 3: nothing
        {EVT_PAGE_UP, TECH_ROW_INPUTS, 0, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        Post({step.code, 0, 0, 0});
        EXPECT_EQ(TechServiceContext.row, step.row);
        // The page number comes from the row's offset, for example TECH_ROW_TEMPERATURE -
        // TECH_ROW_RESISTANCE + 1 = 3, so these three rows must stay adjacent in that order.
        EXPECT_EQ(*TechServiceContext.page_number, step.row - TECH_ROW_RESISTANCE + 1);
        EXPECT_EQ(UiTopScreen->layout, TechServicePageTable[step.row].layout);
        EXPECT_EQ(State(WID_TECH_PAGE_UP), step.up);
        EXPECT_EQ(State(WID_TECH_PAGE_DOWN), step.down);
    }

    // The electrode pages: two pages under icon 11.
    Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
    // Channel 1 is set up after leaving to startup, so the next Select opens a screen that lists
    // it as a digital type-5 channel.
    Setup(1, 5, 1, true);
    Select(ChannelName(1));
    Tap(WID_TECH_BUTTON_FIRST);
    ASSERT_EQ(TechServiceContext.row, TECH_ROW_ELEC_FACTORS);
    EXPECT_EQ(*TechServiceContext.page_count, 2);
    EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_ICON)->state, 11);
    Post({EVT_PAGE_DOWN, 0, 0, 0});
    EXPECT_EQ(TechServiceContext.row, TECH_ROW_ELEC_CAL_INFO);
    // One step down reaches the last of the two electrode pages, so the down key takes the end
    // state 1.
    EXPECT_EQ(State(WID_TECH_PAGE_DOWN), 1);
}

// Every output's calibration is set to the factory value before the Aout row opens, so its labels
// are known without reading stored calibration.
TEST_F(TechService, FactorPagesShowTheirValues) {
    // Output factors: the factory calibration is slope 1, offset 0.
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        *APP_AOUT_GetCalibration(output, 0) = APP_AOUT_FACTORY_CAL;
    }
    Select(kTextAout);
    Tap(WID_TECH_BUTTON_FIRST);
    ASSERT_EQ(TechServiceContext.row, TECH_ROW_AOUT);
    // The factor labels are formatted with four decimals.
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST), "1.0000");
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST + 1), "0.0000");
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST + 6), "1.0000");  // output 4

    // Electrode factors of a digital conductivity channel (block 3).
    Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
    Setup(1, 5, 1, true);
    const auto info = [](std::uint16_t index, float value) {
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, index), 1, &value,
                     sizeof value);
    };
    info(139, 1.5e-9F);
    info(142, 12.5F);
    info(145, -0.000004F);
    info(146, -0.5F);
    info(158, -0.000004F);
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 19, 1, 9556);
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 20, 1, 1500);
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 21, 1, 17);
    // The electrode values go into the sensor-info and sensor blocks of channel 1 before the
    // screen opens, so the page reads them while it is built.
    Select(ChannelName(1));
    Tap(WID_TECH_BUTTON_FIRST);
    ASSERT_EQ(TechServiceContext.row, TECH_ROW_ELEC_FACTORS);
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST), "1.5000");  // x 1e9
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST + 1), "12.5000");
    // The value -0.000004 is printed with four decimals and shows as 0.0000, not -0.0000.
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST + 2), "0.0000");  // -0.000004 as 0
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST + 5), "-0.5000");
    Post({EVT_PAGE_DOWN, 0, 0, 0});
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST + 1), "0.0000");
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST + 2), "17");
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST + 3), "01/Mar/2024 23:00");
}

// The calibration date text, the hex and exponent forms of a float, and the rounding of a typed
// input number are checked here without a screen.
TEST(TechServiceTexts, NumbersDatesAndCodes) {
    char text[40];
    // A day the clock cannot convert (before 2008).
    UI_TechService_CalDateText(0, 0, text, sizeof text);
    EXPECT_STREQ(text, "-----");
    UI_TechService_CalDateText(9556, 59, text, sizeof text);
    EXPECT_STREQ(text, "01/Mar/2024 00:59");

    // The bits: 1234.5 = 1.2055664 x 2^10 worked by hand; -2.5e-12 from a Python struct check.
    char hex[16];
    char value[20];
    // The hex text is the IEEE-754 single-precision bit pattern. 1234.5 has exponent 10, giving
    // the field 137 = 0x89, and the fraction 0.2055664 gives 0x1A5000, hence 0x449A5000. The value
    // text is exponent form with five decimals.
    UI_TechService_CodeTexts(1234.5F, hex, sizeof hex, value, sizeof value);
    EXPECT_STREQ(hex, "0x449A5000");
    EXPECT_STREQ(value, "1.23450e+03");
    UI_TechService_CodeTexts(-2.5e-12F, hex, sizeof hex, value, sizeof value);
    EXPECT_STREQ(hex, "0xAC2FEBFF");
    EXPECT_STREQ(value, "-2.50000e-12");

    const struct {
        const char16_t* typed;
        bool ok;
        std::uint16_t number;
    } inputs[] = {
        {u"2.6", true, 3}, {u"2.5", true, 2},   {u"3.5", true, 4},
        {u"0", true, 0},   {u"255", true, 255}, {u"", false, 0},
    };
    // The typed number rounds half to even (2.5 gives 2, 3.5 gives 4, 2.6 gives 3). Empty input
    // fails, and its output is not checked.
    for (const auto& input : inputs) {
        std::uint16_t number = 999;
        EXPECT_EQ(UI_TechService_ParseInputNumber(input.typed, &number), input.ok);
        if (input.ok) {
            EXPECT_EQ(number, input.number);
        }
    }
}

// Choosing SI units changes only the edit copy. The parameter, the unit variant and the
// configuration event change only when the screen is left with Yes at the question.
TEST_F(TechService, SiUnitsModeIsAppliedOnlyWhenLeavingWithYes) {
    Select(kTextSi);
    Tap(WID_TECH_BUTTON_FIRST);
    ASSERT_EQ(TechServiceContext.row, TECH_ROW_SI_UNITS);
    EXPECT_EQ(ItemText(WID_TECH_FIELD_1), TextOf(1317));  // "No"
    Choose(WID_TECH_FIELD_1, 1316, 0);                    // "Yes"
    // The list index 0 picks text 1316; the edit copy stores 1 for it while the parameter stays 0.
    EXPECT_EQ(UiEditCopies.service.si_units_mode, 1);
    EXPECT_EQ(Param343(), 0);
    EXPECT_FALSE(ConfigChangedPosted());

    // No at the question reloads the edit copy.
    LeaveWith(ITEM_NO);
    // No reloads the edit copy from the live parameter, which undoes the choice.
    EXPECT_EQ(UiEditCopies.service.si_units_mode, 0);
    EXPECT_EQ(Param343(), 0);

    // Yes: parameter 343 and the factory reset.
    Select(kTextSi);
    Tap(WID_TECH_BUTTON_FIRST);
    Choose(WID_TECH_FIELD_1, 1316, 0);
    LeaveWith(ITEM_YES);
    // Yes writes the parameter and switches the unit variant, and the configuration-changed event
    // posted with it is what ConfigChangedPosted finds.
    EXPECT_EQ(Param343(), 1);
    EXPECT_EQ(APP_SETTINGS_GetUnitVariant(), 1);
    EXPECT_TRUE(ConfigChangedPosted());

    // Back to "No": parameter 343 only.
    Select(kTextSi);
    Tap(WID_TECH_BUTTON_FIRST);
    // The field now opens on 1316 because the edit copy was loaded from the parameter written by
    // the previous Yes.
    EXPECT_EQ(ItemText(WID_TECH_FIELD_1), TextOf(1316));
    Choose(WID_TECH_FIELD_1, 1317, 1);
    LeaveWith(ITEM_YES);
    // Switching back writes only the parameter. No configuration event is posted, so the unit
    // variant is not checked here.
    EXPECT_EQ(Param343(), 0);
    EXPECT_FALSE(ConfigChangedPosted());
}

// Limits read from configuration items 26 and 27 are clamped into the edit copy on load. Leaving
// with Yes writes the edited values to configuration and sensor data and queues a parameter write
// at the memory-page position.
TEST_F(TechService, ExcursionLimitsAreClampedAndAppliedToConfigurationAndSensor) {
    Setup(0, 5, 1, true);
    const std::uint8_t key = Position(0, 2);
    ASSERT_NE(key, APP_CHANNEL_KEY_NONE);
    // The stored 250 and -5 lie outside the field ranges: they load as 200 and 0, so the clamp
    // acts on load, before any edit.
    APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 26, 0, 250.0F);
    APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 27, 0, -5.0F);
    UI_EditCopy_LoadServiceValues();
    Select(ChannelName(0));
    Tap(WID_TECH_BUTTON_FIRST + 2);  // "Set Excursion Limits"
    ASSERT_EQ(TechServiceContext.row, TECH_ROW_EXCURSION);
    EXPECT_EQ(Narrow(ItemText(WID_TECH_FIELD_1)), "200.00");
    EXPECT_EQ(Narrow(ItemText(WID_TECH_FIELD_2)), "0.00");
    EXPECT_EQ(UiEditCopies.service.channel_values[0][0], 200.0F);
    EXPECT_EQ(UiEditCopies.service.channel_values[0][1], 0.0F);

    // The keyboard of the conductivity field: uS/cm typed, limit 999999 uS/cm.
    Tap(WID_TECH_FIELD_2);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    const auto* request =
        reinterpret_cast<const KeyboardRequest*>(UI_Handle_Resolve(UiTopScreen->value));
    ASSERT_NE(request, nullptr);
    // The keyboard takes the value in S/cm with prefix 5, the uS/cm of the existing note, and its
    // maximum lies between the scaled 999999 and 1000000. The 1e-9 margin absorbs float rounding
    // of the scaled value.
    EXPECT_EQ(request->unit, UNIT_CODE_S_PER_CM);
    EXPECT_EQ(request->prefix, 5);
    float scaled = 0.0F;
    ASSERT_TRUE(FMT_ParseScaled(request->unit, request->prefix, "1000000", &scaled));
    EXPECT_GT(scaled, request->maximum + 1e-9);
    ASSERT_TRUE(FMT_ParseScaled(request->unit, request->prefix, "999999", &scaled));
    EXPECT_LE(scaled, request->maximum + 1e-9);
    // The buffer is max_length + 1 wide to hold the terminator. The back event then closes the
    // keyboard, and the set-value event delivers the text to the field, in that order.
    GUI_CopyText16(request->value, request->max_length + 1u, u"1500.5");
    Post({EVT_BACK, 1, 3, 0});
    Post({EVT_SET_VALUE, WID_TECH_FIELD_2, 0, 0});
    ASSERT_EQ(Top(), SCREEN_TECH_SERVICE_PAGE);
    EXPECT_EQ(UiEditCopies.service.channel_values[0][1], 1500.5F);
    EXPECT_EQ(Narrow(ItemText(WID_TECH_FIELD_2)), "1500.50");

    // SI units switched on in the same session: the factory reset reloads the edit copies, yet
    // the edited limits are the ones applied.
    UiEditCopies.service.si_units_mode = 1;
    LeaveWith(ITEM_YES);
    EXPECT_EQ(Param343(), 1);
    // After the factory reset, configuration items 26/27 and sensor items 31/32 carry the edited
    // limits, sensor byte 33 is 1, and a parameter write waits at the position chosen with kind 2.
    EXPECT_EQ(Float(DD_BLOCK_CONFIG, 26, 0), 200.0F);
    EXPECT_EQ(Float(DD_BLOCK_CONFIG, 27, 0), 1500.5F);
    EXPECT_EQ(Float(DD_BLOCK_SENSOR, 31, 0), 200.0F);
    EXPECT_EQ(Float(DD_BLOCK_SENSOR, 32, 0), 1500.5F);
    EXPECT_EQ(APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 33, 0), 1);
    const std::vector<std::uint16_t> jobs = Waiting(2, key);
    EXPECT_NE(std::find(jobs.begin(), jobs.end(), kJobParamsWrite), jobs.end());
    EXPECT_EQ(UiEditCopies.service.channel_values[0][1], 1500.5F);
}

// Tests of the service-code read, started from the code input row of channel 0 with the position
// picked by kind kept in key_ for Waiting.
class TechServiceRead : public TechService {
  protected:
    // Channel 0 a connected type-5 sensor at a position of kind; the read page at row 2.
    void StartOn(std::uint8_t kind) {
        // The row's left and right message keys must carry 3 and 4 before Next is pressed; the
        // result and time-out rows set other values on the same keys.
        Setup(0, 5, 1, true);
        key_ = Position(0, kind);
        ASSERT_NE(key_, APP_CHANNEL_KEY_NONE);
        Select(ChannelName(0));
        Tap(WID_TECH_BUTTON_FIRST + 1);  // "Service Code"
        ASSERT_EQ(TechServiceContext.row, TECH_ROW_CODE_INPUT);
        EXPECT_EQ(Value(WID_TECH_MSG_LEFT), 3u);
        EXPECT_EQ(Value(WID_TECH_MSG_NEXT), 4u);
    }
    std::uint8_t key_ = APP_CHANNEL_KEY_NONE;
};

// Next queues the service-code job at a command sensor, raises UiSaveWaitFlag and starts the
// service timer. The read event clears both, and the result row formats sensor float 33 as
// UI_TechService_CodeTexts does.
TEST_F(TechServiceRead, NextOnACommandSensorQueuesTheReadAndShowsTheCode) {
    StartOn(0);
    Tap(WID_TECH_MSG_NEXT);
    EXPECT_EQ(TechServiceContext.row, TECH_ROW_CODE_WAIT);
    EXPECT_EQ(UiSaveWaitFlag, 1);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_SERVICE), 1);
    const std::vector<std::uint16_t> jobs = Waiting(0, key_);
    EXPECT_NE(std::find(jobs.begin(), jobs.end(), SENSOR_JOB_SERVICE_CODE), jobs.end());

    // The answer value is written before the event, because the result row reads sensor float 33
    // when the event arrives.
    Sensor(0, DD_TYPE_FLOAT, 33, 1234.5F);
    Post({EVT_SERVICE_CODE_READ, 0, 0, 0});
    EXPECT_EQ(TechServiceContext.row, TECH_ROW_CODE_RESULT);
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_SERVICE), 0);
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST), "0x449A5000");
    EXPECT_EQ(Label(WID_TECH_VALUE_FIRST + 1), "1.23450e+03");
    EXPECT_EQ(Value(WID_TECH_MSG_LEFT), 7u);   // Done
    EXPECT_EQ(Value(WID_TECH_MSG_RIGHT), 5u);  // Back
    EXPECT_EQ(State(WID_TECH_MSG_HIDDEN), ITEM_STATE_HIDDEN);
    {
        // Drawing takes the display lock, as the frame comparison reads the drawn display.
        std::lock_guard lock(GUI_DisplayLock());
        GUI_DrawScreen(&UiTopScreen->header);
    }
    test_support::ExpectFrame("tech_service_code_result");

    // The result row's right key returns to the input row rather than closing the window, and the
    // left key there is Cancel back to the service screen.
    Tap(WID_TECH_MSG_RIGHT);  // Back to the input number
    EXPECT_EQ(TechServiceContext.row, TECH_ROW_CODE_INPUT);
    Tap(WID_TECH_MSG_LEFT);  // Cancel
    EXPECT_EQ(Top(), SCREEN_TECH_SERVICE);
}

TEST_F(TechServiceRead, WithoutAnAnswerTheTimeOutPageFollowsAfterFiveSeconds) {
    StartOn(2);  // a memory-page sensor: nothing queued, the timer all the same
    Tap(WID_TECH_MSG_NEXT);
    // No job is queued for a memory-page position, yet the timer runs, so the time-out row follows
    // after five seconds all the same.
    EXPECT_TRUE(Waiting(2, key_).empty());
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_SERVICE), 1);
    AnswerTimerRunsOut();
    EXPECT_EQ(TechServiceContext.row, TECH_ROW_CODE_TIMEOUT);
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_EQ(Value(WID_TECH_MSG_LEFT), 6u);  // Exit
    EXPECT_EQ(Value(WID_TECH_MSG_RIGHT), 5u);
    Tap(WID_TECH_MSG_LEFT);
    EXPECT_EQ(Top(), SCREEN_TECH_SERVICE);
}

TEST_F(TechServiceRead, BoardErrorOfTheChannelEndsTheReadAndOfAnotherChannelNothing) {
    StartOn(0);
    Tap(WID_TECH_MSG_NEXT);
    Post({EVT_BOARD_COMM_ERROR, 1, 0, 0});  // channel 1
    EXPECT_EQ(TechServiceContext.row, TECH_ROW_CODE_WAIT);
    EXPECT_EQ(UiSaveWaitFlag, 1);
    // Only an error of the read channel ends the wait: the error of channel 1 changed nothing,
    // while channel 0 clears the flag and the timer and shows text 270.
    Post({EVT_BOARD_COMM_ERROR, 0, 0, 0});
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_SERVICE), 0);
    EXPECT_EQ(Narrow(std::u16string(UI_Element_FindTemplate(WID_MSG_TEXT)->text)),
              Narrow(TextOf(270)));
}

TEST_F(TechServiceRead, LeavingDuringTheReadStopsTheAnswerTimer) {
    StartOn(0);
    Tap(WID_TECH_MSG_NEXT);
    ASSERT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_SERVICE), 1);
    // Leaving the page window while waiting must stop the timer and clear the flag, or the expiry
    // would land on a closed row.
    Post({EVT_BACK, 1, 3, 0});
    ASSERT_EQ(Top(), SCREEN_TECH_SERVICE);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_SERVICE), 0);
    EXPECT_EQ(UiSaveWaitFlag, 0);
}

TEST_F(TechServiceRead, InputNumberRoundsAndReachesSensorByte34) {
    StartOn(0);
    // Each round types a number through the keyboard. The rounded value reaches input_number,
    // sensor byte 34 and the field text.
    for (const auto& [typed, number] : {std::pair{u"2.6", 3}, std::pair{u"2.5", 2}}) {
        Tap(WID_TECH_FIELD_1);
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        const auto* request =
            reinterpret_cast<const KeyboardRequest*>(UI_Handle_Resolve(UiTopScreen->value));
        ASSERT_NE(request, nullptr);
        // The text is written straight into the keyboard's buffer, then the keyboard close and the
        // value delivery are posted as the keyboard would post them.
        GUI_CopyText16(request->value, request->max_length + 1u, typed);
        Post({EVT_BACK, 1, 3, 0});
        Post({EVT_SET_VALUE, WID_TECH_FIELD_1, 0, 0});
        EXPECT_EQ(TechServiceContext.input_number, number);
        EXPECT_EQ(APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 34, 0), number);
        EXPECT_EQ(Narrow(ItemText(WID_TECH_FIELD_1)), std::to_string(number));
    }
}

// The whole read writes no service-code text to the console or the debug output.
TEST_F(TechServiceRead, TheCodeNeverReachesTheConsole) {
    // Both streams are captured over the whole read, from Next to leaving the result row.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    StartOn(0);
    Tap(WID_TECH_MSG_NEXT);
    Sensor(0, DD_TYPE_FLOAT, 33, 1234.5F);
    Post({EVT_SERVICE_CODE_READ, 0, 0, 0});
    Tap(WID_TECH_MSG_LEFT);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Both hex letter cases and both decimal forms are searched for, so the code printed in any of
    // these forms is caught.
    for (const char* secret : {"449A5000", "449a5000", "1.23450", "1234.5"}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(err.find(secret), std::string::npos) << secret;
    }
}

TEST_F(TechService, ScreenInModeOneMatchesItsReference) {
    // Channel 0 is analog and channel 1 a ready digital type-5 sensor in mode 1; the screen is
    // drawn with channel 1 selected and compared with its stored frame.
    Setup(0, 0, 0, false);
    Setup(1, 5, 1, true);
    Select(ChannelName(1));
    {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_DrawScreen(&UiTopScreen->header);
    }
    test_support::ExpectFrame("tech_service_mode_1");
}

}  // namespace

namespace {

// Both screens open by id, every row of the page window with its layout, and every key the
// screen created has a touch area on the drawn page (the touch id is the key's element).
TEST_F(TechService, EveryRowOpensWithTouchableKeys) {
    // Each row is opened directly by id, its layout checked, and each listed key must exist and
    // own a touch area. The wait row lists no keys, so only its layout is checked.
    struct Case {
        std::uint8_t row;
        std::vector<std::uint32_t> keys;
    };
    const std::vector<std::uint32_t> paged = {WID_TECH_PAGE_UP, WID_TECH_PAGE_DOWN,
                                              WID_TECH_PAGE_BACK};
    const Case cases[] = {
        {TECH_ROW_ELEC_FACTORS, paged},
        {TECH_ROW_ELEC_CAL_INFO, paged},
        {TECH_ROW_CODE_INPUT, {WID_TECH_FIELD_1, WID_TECH_MSG_LEFT, WID_TECH_MSG_NEXT}},
        {TECH_ROW_CODE_WAIT, {}},
        {TECH_ROW_CODE_TIMEOUT, {WID_TECH_MSG_LEFT, WID_TECH_MSG_RIGHT}},
        {TECH_ROW_CODE_RESULT, {WID_TECH_MSG_LEFT, WID_TECH_MSG_RIGHT}},
        {TECH_ROW_RESISTANCE, paged},
        {TECH_ROW_INPUTS, paged},
        {TECH_ROW_TEMPERATURE, paged},
        {TECH_ROW_AIN, {WID_TECH_PAGE_BACK}},
        {TECH_ROW_AOUT, {WID_TECH_PAGE_BACK}},
        {TECH_ROW_EXCURSION, {WID_TECH_FIELD_1, WID_TECH_FIELD_2, WID_TECH_PAGE_BACK}},
        {TECH_ROW_SI_UNITS, {WID_TECH_FIELD_1, WID_TECH_PAGE_BACK}},
    };
    // A key counts as touchable when its descriptor's element equals the touch id of some area. A
    // key without a descriptor is never touchable.
    const auto touchable = [](std::uint32_t key) {
        const ItemDescriptor* row = UI_Item_FindDescriptor(key);
        bool found = false;
        for (std::uint32_t t = 0; row != nullptr && t < GUI_TouchAreaCount(); ++t) {
            found = found || GUI_TouchAreas()[t].touch_id == row->element;
        }
        return found;
    };
    // Touch areas are checked only after drawing, as the test compares the keys with the touch
    // areas of the drawn page.
    const auto draw = [] {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_DrawScreen(&UiTopScreen->header);
    };
    Setup(0, 5, 1, true);
    Select(ChannelName(0));
    draw();
    for (std::uint32_t key : {WID_TECH_SELECTOR, WID_TECH_BUTTON_FIRST, WID_TECH_BUTTON_FIRST + 1,
                              WID_TECH_BUTTON_FIRST + 2, WID_BACK_KEY}) {
        EXPECT_TRUE(touchable(key)) << "item " << key;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.row));
        // The page window opens by id with the row as its value, without going through the service
        // screen's buttons.
        Open(SCREEN_TECH_SERVICE_PAGE, c.row);
        ASSERT_EQ(Top(), SCREEN_TECH_SERVICE_PAGE);
        EXPECT_EQ(UiTopScreen->layout, TechServicePageTable[c.row].layout);
        draw();
        for (std::uint32_t key : c.keys) {
            EXPECT_NE(Find(key), nullptr) << "item " << key;
            EXPECT_TRUE(touchable(key)) << "item " << key;
        }
        // Back returns to the service screen before the next row opens, so each row starts from
        // the same screen.
        Post({EVT_BACK, 1, 3, 0});
        ASSERT_EQ(Top(), SCREEN_TECH_SERVICE);
    }
}

}  // namespace
