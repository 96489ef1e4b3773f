// The Calibrate Sensor screen opened by its id: the channels it offers, the measurement, method,
// adjust and options rows, the screen the Cal key opens, its page against reference images, and
// the drop-down a row opens.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_board.h"
#include "cal_items.h"
#include "cal_screen_test_support.h"
#include "gui_page.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "ui_codes.h"

namespace {

using cal_screen_test::CalScreenFixture;

// Every test builds the Calibrate Sensor screen through Open and checks the rows, lists and events
// it produces for the channel set up before.
class CalSensorScreen : public CalScreenFixture {
  protected:
    // Channel 1 out of the way (starting), so that channel 0 alone decides what is offered.
    static void OnlyChannel0() { CHANNEL_STATE[1] = CHANNEL_STATE_STARTING; }
    // Mode 0 makes the channel analog; the fixture's other calls pass 1 for digital.
    static void Analog(std::uint8_t channel, std::uint8_t type) {
        Channel(channel, type, 0, CHANNEL_STATE_RUNNING);
    }
    // Every shown item of the screen is a touch area of its page under its normal element and a
    // selectable object under its highlight element.
    void ExpectItemsOnPage() {
        // Ids that have no item are skipped, and so are items whose state is above
        // ITEM_STATE_PRESSED, so only visible items are checked.
        for (std::uint32_t id :
             {12354u, 12317u, 12320u, 12323u, 12324u, 12326u, 12328u, 12329u, 12330u, 12332u}) {
            MenuItemWidget* item = Item(id);
            if (item == nullptr || (item->state != nullptr && *item->state > ITEM_STATE_PRESSED)) {
                continue;
            }
            SCOPED_TRACE(id);
            const ItemDescriptor* row = item->descriptor;
            bool area = false;
            // The touch areas exist only after the page is drawn, so callers run GUI_DrawScreen
            // first.
            for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
                area = area || GUI_TouchAreas()[k].touch_id == row->element;
            }
            EXPECT_TRUE(area);
            // FindSelectable returns a negative index when no selectable object uses the item's
            // highlight element.
            EXPECT_GE(GUI_FindSelectable(static_cast<std::uint8_t>(row->highlight), -1), 0);
        }
    }
};

TEST_F(CalSensorScreen, ChannelRowOffersTheUsableChannels) {
    struct Case {
        const char* name;
        std::function<void()> set_up;
        bool offered;
    };
    // Each case starts from a ready digital channel 0 on a connected board and spoils one
    // condition; offered says whether the channel survives.
    const Case cases[] = {
        {"ready digital channel", [] {}, true},
        {"an event waits in its ring",
         [] {
             // A single pending event in channel 0's ring is enough to keep the channel off the
             // list.
             APP_QUEUE_TryPut(&ChannelEventRing[0], AppEvent{CHANNEL_EVENT_RESET, 0, 0, 0});
         },
         false},
        {"still starting", [] { CHANNEL_STATE[0] = CHANNEL_STATE_STARTING; }, false},
        {"detected type 11", [] { APP_CHANNEL_GetRuntime(0)->detected_type = 11; }, false},
        {"not connected",
         [] { APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_NONE; }, false},
        {"analog channel, board present", [] { Analog(0, 0); }, true},
        {"analog channel, board absent",
         [] {
             Analog(0, 0);
             // The board is disconnected after Analog has set up the channel, which overrides the
             // connection made at the start of the loop.
             APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(0), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUI_InitializePools();
        Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
        APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(0), 1);
        OnlyChannel0();
        c.set_up();
        ASSERT_NE(Open(), nullptr);
        if (c.offered) {
            EXPECT_EQ(ChannelChoices.count, 1);
            EXPECT_EQ(CalChannel, 0);
            EXPECT_EQ(Text(WID_CAL_CHANNEL_ROW), u"CH1");
            EXPECT_EQ(LabelText(WID_CAL_TYPE_NAME), u"pH/ORP");
            EXPECT_TRUE(Shown(WID_CAL_UNIT_ROW));
            EXPECT_TRUE(Shown(WID_CAL_CAL_KEY));
        } else {
            // Nothing usable: the empty text, no rows below, no keys; Cal does nothing.
            EXPECT_EQ(ChannelChoices.count, 0);
            EXPECT_EQ(Text(WID_CAL_CHANNEL_ROW), u"");
            for (std::uint32_t id : {WID_CAL_UNIT_ROW, WID_CAL_METHOD_ROW, WID_CAL_OPTIONS_ROW,
                                     WID_CAL_VERIFY_KEY, WID_CAL_EDIT_KEY, WID_CAL_CAL_KEY}) {
                SCOPED_TRACE(id);
                EXPECT_FALSE(Shown(id));
            }
            // With no channel offered, the Cal key must post nothing; the queue is emptied first
            // so that earlier events do not count.
            APP_QUEUE_Reset(&GuiEventQueue);
            UI_ScreenCalSensor_Start(Item(WID_CAL_CAL_KEY));
            EXPECT_TRUE(Events().empty());
        }
        // The ring is emptied so the event queued in the second case does not spoil the later
        // cases.
        APP_QUEUE_Reset(&ChannelEventRing[0]);
    }
    // The first usable channel is the one shown and calibrated.
    GUI_InitializePools();
    // Channel 0 is still starting, so channel 1 (type 12) is the first usable channel and becomes
    // CalChannel.
    Channel(0, 0, 1, CHANNEL_STATE_STARTING);
    Channel(1, 12, 1, CHANNEL_STATE_RUNNING);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(CalChannel, 1);
    EXPECT_EQ(Text(WID_CAL_CHANNEL_ROW), u"CH2");
    EXPECT_EQ(LabelText(WID_CAL_TYPE_NAME), u"O₂ opt.");
}

TEST_F(CalSensorScreen, MeasurementAndMethodListsFollowTheSensor) {
    constexpr std::uint16_t k1P = CAL_TEXT_ONE_POINT;
    constexpr std::uint16_t k2P = CAL_TEXT_TWO_POINT;
    constexpr std::uint16_t kPr = CAL_TEXT_PROCESS;
    struct Case {
        const char* name;
        std::function<void()> set_up;
        std::uint8_t unit;  // chosen after the build; 0: the first entry
        std::vector<std::uint8_t> units;
        std::vector<std::uint16_t> methods;
    };
    const std::vector<Case> cases = {
        {"analog pH", [this] { Analog(0, 0); }, 0, {1, 29, 3, 4}, {k1P, k2P, kPr}},
        {"analog pH, SI units",
         [this] {
             Analog(0, 0);
             SetSiMode(1);
         },
         0,
         {1, 29, 3},
         {k1P, k2P, kPr}},
        {"optical O2, SI units",
         [this] {
             Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
             SetSiMode(1);
         },
         0,
         {10, 5, 6, 7, 8, 9, 34, 12, 36},
         {k1P, k2P, kPr}},
        {"optical O2, ppmO2G",
         [this] { Channel(0, 12, 1, CHANNEL_STATE_RUNNING); },
         12,
         {10, 5, 6, 7, 8, 9, 34, 12, 35, 36, 79},
         {kPr}},
        {"optical O2 of variant 2, % air",
         [this] {
             Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
             sensor_->variant[0] = 0x06;
         },
         10,
         {10, 5, 6, 7, 8, 9, 34, 12, 35, 36, 79},
         {k2P, kPr}},
        {"digital Kondrix, degC",
         [this] { Channel(0, 5, 1, CHANNEL_STATE_RUNNING); },
         3,
         {27, 28, 3, 4},
         {k1P, k2P}},
        {"amperometric O2 on board variant 2",
         [this] {
             Channel(0, 1, 1, CHANNEL_STATE_RUNNING);
             APP_CHANNEL_SetBoardType(1, 2);
         },
         0,
         {10, 5, 6, 7, 8, 9, 11, 12, 80, 81, 82},
         {k1P, kPr}},
        {"extended digital pH with ORP",
         [this] { HistoryPh(1, 0x04); },
         0,
         {1, 2, 3, 4},
         {k1P, k2P, CAL_TEXT_THREE_POINT, kPr}},
        {"plain digital pH", [this] { Class2(); }, 0, {1}, {k1P, k2P, kPr}},
    };
    // Every case starts from digital pH on channel 0 with channel 1 out of the way. After the
    // checks, SI mode, the board type, Kind and the sensor variant are restored so the next case
    // starts from defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUI_InitializePools();
        Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
        OnlyChannel0();
        c.set_up();
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(UnitCodes(), c.units);
        // Choosing a unit rebuilds the method list; the first method listed becomes
        // CalSetupRecord.method.
        if (c.unit != 0) {
            Choose(WID_CAL_UNIT_ROW, UnitText(c.unit));
        }
        EXPECT_EQ(Methods(), c.methods);
        EXPECT_EQ(CalSetupRecord.method, c.methods.front());
        SetSiMode(0);
        APP_CHANNEL_SetBoardType(1, 0);
        Kind(0, 0, 0);
        sensor_->variant[0] = 0;
    }
}

// Analog pH measured in degC with a Pt1000: 1-Point and 2-Point, the element named, Adjust only
// with 1-Point, no Options; on a digital pH channel the Method row goes.
TEST_F(CalSensorScreen, TemperatureCalibrationRows) {
    Analog(0, 0);
    OnlyChannel0();
    // Temperature source 2 is set before the screen opens. Choosing unit 3 then copies 2 into
    // context byte 23 and names the element Pt1000.
    APP_SETTINGS_GetTempSources()->source[0] = 2;
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(LabelShown(WID_CAL_TEMP_ELEMENT));
    Choose(WID_CAL_UNIT_ROW, UnitText(3));
    EXPECT_EQ(ContextB(23), 2);
    EXPECT_TRUE(LabelShown(WID_CAL_TEMP_ELEMENT));
    EXPECT_EQ(LabelText(WID_CAL_TEMP_ELEMENT), u"Pt1000");
    EXPECT_EQ(Methods(), (std::vector<std::uint16_t>{CAL_TEXT_ONE_POINT, CAL_TEXT_TWO_POINT}));
    EXPECT_TRUE(Shown(WID_CAL_METHOD_ROW));
    EXPECT_TRUE(Shown(WID_CAL_ADJUST_ROW));
    EXPECT_EQ(Text(WID_CAL_ADJUST_ROW), u"Slope");
    EXPECT_FALSE(Shown(WID_CAL_OPTIONS_ROW));
    Choose(WID_CAL_METHOD_ROW, CAL_TEXT_TWO_POINT);
    EXPECT_FALSE(Shown(WID_CAL_ADJUST_ROW));
    EXPECT_FALSE(Shown(WID_CAL_OPTIONS_ROW));
    Choose(WID_CAL_METHOD_ROW, CAL_TEXT_ONE_POINT);
    EXPECT_TRUE(Shown(WID_CAL_ADJUST_ROW));
    // Back to pH: the Options row returns, the Adjust row goes.
    Choose(WID_CAL_UNIT_ROW, UnitText(1));
    EXPECT_FALSE(LabelShown(WID_CAL_TEMP_ELEMENT));
    EXPECT_TRUE(Shown(WID_CAL_OPTIONS_ROW));
    EXPECT_FALSE(Shown(WID_CAL_ADJUST_ROW));

    // A new build on a digital pH channel: after unit 3 is chosen, the Method row and its label
    // go, Options stays hidden, and the method is forced to 1-Point.
    GUI_InitializePools();
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    HistoryPh(4);
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(Shown(WID_CAL_METHOD_ROW));
    Choose(WID_CAL_UNIT_ROW, UnitText(3));
    EXPECT_FALSE(Shown(WID_CAL_METHOD_ROW));
    EXPECT_FALSE(LabelShown(WID_CAL_LABEL_METHOD));
    EXPECT_FALSE(Shown(WID_CAL_OPTIONS_ROW));
    EXPECT_EQ(CalSetupRecord.method, CAL_TEXT_ONE_POINT);
}

TEST_F(CalSensorScreen, TdlWithTwoGasesInPercentStartsOnTheFirstGasInPercent) {
    // A TDL channel with a second gas and gas 1 in unit 1 lists the four TDL units in the order
    // 75, 77, 76, 78.
    Channel(0, 21, 1, CHANNEL_STATE_RUNNING);
    OnlyChannel0();
    TdlGasRecord& gas = *APP_SETTINGS_GetTdlGas(0);
    gas.second_gas = 1;
    gas.gas1_unit = 1;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(UnitCodes(), (std::vector<std::uint8_t>{75, 77, 76, 78}));
    EXPECT_EQ(*Item(WID_CAL_UNIT_ROW)->text_id, 0xFFE4);
}

TEST_F(CalSensorScreen, CalKeyOpensTheScreenThatCarriesTheCalibrationOut) {
    // start empties the GUI queue, presses the Cal key and returns what was posted. opens then
    // requires exactly one EVT_OPEN_SCREEN with argument2 0 and the given argument3.
    const auto start = [this] {
        APP_QUEUE_Reset(&GuiEventQueue);
        UI_ScreenCalSensor_Start(Item(WID_CAL_CAL_KEY));
        return Events();
    };
    const auto opens = [](const std::vector<AppEvent>& events, std::uint32_t screen,
                          std::uint32_t argument) {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, EVT_OPEN_SCREEN);
        EXPECT_EQ(events[0].argument1, screen);
        EXPECT_EQ(events[0].argument2, 0u);
        EXPECT_EQ(events[0].argument3, argument);
    };
    OnlyChannel0();
    ASSERT_NE(Open(), nullptr);
    {
        SCOPED_TRACE("digital pH, connected sensor");
        // A connected digital pH sensor goes to the wizard with context byte 6 set to 1 and byte 3
        // set to 0.
        opens(start(), SCREEN_CAL_WIZARD, 0);
        EXPECT_EQ(ContextB(6), 1);
        EXPECT_EQ(ContextB(3), 0);
    }
    {
        SCOPED_TRACE("the sensor disconnected while the screen is open");
        APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_NONE;
        // The same key after the connection is lost opens the procedure screen instead of the
        // wizard.
        opens(start(), SCREEN_CAL_PROCEDURE, 0);
    }
    {
        SCOPED_TRACE("Process start");
        APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_ACCEPTED;
        // Process sets context byte 3 to 2 and raises defaultsPending again, which the test
        // cleared just before.
        Choose(WID_CAL_METHOD_ROW, CAL_TEXT_PROCESS);
        CalSetupRecord.defaultsPending = 0;
        opens(start(), SCREEN_CAL_WIZARD, 0);
        EXPECT_EQ(ContextB(3), 2);
        EXPECT_EQ(CalSetupRecord.defaultsPending, 1);
    }

    GUI_InitializePools();
    Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
    ASSERT_NE(Open(), nullptr);
    Choose(WID_CAL_METHOD_ROW, CAL_TEXT_TWO_POINT);
    {
        SCOPED_TRACE("optical O2, 2-Point: the cap-change question first");
        // Every context item but bytes 3 and 6 keeps what it held.
        for (std::uint16_t n = 0; n < 27; ++n) {
            Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n), 0, std::uint8_t{77});
        }
        for (std::uint16_t n = 0; n < 39; ++n) {
            Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n), 0, 7.0F);
        }
        const std::vector<AppEvent> events = start();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].argument1, SCREEN_CAP_CHANGE_QUESTION);
        // argument3 is a handle that resolves to the Cal key item, which is how the question finds
        // its way back.
        EXPECT_EQ(UI_Handle_Resolve(events[0].argument3),
                  reinterpret_cast<std::uintptr_t>(Item(WID_CAL_CAL_KEY)));
        for (std::uint16_t n = 0; n < 27; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(ContextB(n), n == 3 ? 1 : n == 6 ? 10 : 77);
        }
        for (std::uint16_t n = 0; n < 39; ++n) {
            EXPECT_EQ(ContextF(n), 7.0F) << n;
        }
        // A second question releases the first one's handle.
        const std::uint32_t first = events[0].argument3;
        start();
        EXPECT_EQ(UI_Handle_Resolve(first), 0u);
    }
    {
        SCOPED_TRACE("optical O2, question answered");
        // An answered question skips the cap question and opens the procedure with the channel
        // type 12, then clears capChangeAsked.
        CalSetupRecord.capChangeAsked = 1;
        opens(start(), SCREEN_CAL_PROCEDURE, 12);
        EXPECT_EQ(CalSetupRecord.capChangeAsked, 0);
    }

    GUI_InitializePools();
    Channel(0, 21, 1, CHANNEL_STATE_RUNNING);
    ASSERT_NE(Open(), nullptr);
    {
        SCOPED_TRACE("TDL");
        // A TDL channel (type 21) opens its own calibration screen with the type as argument.
        opens(start(), SCREEN_TDL_CAL, 21);
    }
}

// The screen on its page: a digital pH channel and an analog O2 channel against their reference
// images; every shown item is a touch area and a selectable object of the page.
TEST_F(CalSensorScreen, PageMatchesItsReferences) {
    struct Case {
        const char* reference;
        std::function<void()> set_up;
    };
    const Case cases[] = {
        {"cal_sensor_digital_ph", [] {}},
        {"cal_sensor_analog_o2", [] { Analog(0, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        GUI_InitializePools();
        Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
        OnlyChannel0();
        c.set_up();
        ASSERT_NE(Open(), nullptr);
        // Drawing creates the touch areas that ExpectItemsOnPage looks for.
        GUI_DrawScreen(&screen_->header);
        ExpectItemsOnPage();
        test_support::ExpectFrame(c.reference);
    }
}

// A touch on the Method row opens the drop-down with the shown method preselected; choosing an
// entry answers the row.
TEST_F(CalSensorScreen, MethodRowOpensTheDropDownOnTheShownEntry) {
    Analog(0, 0);
    OnlyChannel0();
    ASSERT_NE(Open(), nullptr);
    // 2-Point is chosen so that the drop-down must preselect index 1 of the three methods, not the
    // first entry.
    Choose(WID_CAL_METHOD_ROW, CAL_TEXT_TWO_POINT);
    GUI_DrawScreen(&screen_->header);
    const std::uint32_t element = Item(WID_CAL_METHOD_ROW)->descriptor->element;
    bool area = false;
    for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
        area = area || GUI_TouchAreas()[k].touch_id == element;
    }
    ASSERT_TRUE(area);
    // The touch arrives as a short release of the row's key and goes through the screen handler,
    // as a real touch would.
    const AppEvent touch{EVT_KEY, WID_CAL_METHOD_ROW, UI_PHASE_SHORT_RELEASE, 0};
    GUI_ScreenHandler(&screen_->header, &touch);
    auto* dropdown =
        reinterpret_cast<DropDownWidget*>(UI_Widget_FindById(&screen_->header, WID_DROPDOWN));
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->target, WID_CAL_METHOD_ROW);
    EXPECT_EQ(dropdown->count, 3);
    EXPECT_EQ(dropdown->selected, 1);
}

TEST_F(CalSensorScreen, RegistrationKeepsTheOtherScreenTables) {
    const ScreenBuilderRow other[] = {{SCREEN_CAL_MENU, nullptr}};
    // A foreign table sits in slot 0. Calibration registered twice takes only slot 1 and leaves
    // slot 2 empty, and the foreign table is kept.
    UiScreenRegistration registration{};
    registration.builders[0] = other;
    registration.builder_counts[0] = 1;
    UI_Main_RegisterScreens(&registration);
    UI_ScreensCalibration_Register();
    UI_ScreensCalibration_Register();  // twice: still one slot
    const UiScreenRegistration now = UI_Main_GetScreenRegistration();
    EXPECT_EQ(now.builders[0], other);
    EXPECT_EQ(now.builders[1], UiCalibrationScreens);
    EXPECT_EQ(now.builders[2], nullptr);
    EXPECT_EQ(UI_ScreenTable_Builder(SCREEN_CAL_SENSOR), UI_ScreenCalSensor_Build);
    // The UI step reads the calibration channel where the screens keep it.
    ASSERT_EQ(UI_Main_Calibration(), &CalUiState);
    CalChannel = 1;
    EXPECT_EQ(UI_Main_Calibration()->channel, 1);
    // The UI step reads the calibration channel where the screens keep it.
    ASSERT_EQ(UI_Main_Calibration(), &CalUiState);
    CalChannel = 1;
    EXPECT_EQ(UI_Main_Calibration()->channel, 1);
}

}  // namespace

namespace {

// The Cal key writes the method as its option-list-9 code, the code the calibration engine reads
// (In-Situ is 8 there; the list once gave it 7).
TEST(CalMethodCodes, MethodTextsGiveTheEnginesPointsModes) {
    struct Case {
        std::uint16_t text;
        std::uint16_t code;
    };
    // Option list 9 turns each method text into the engine's mode. The Standard text is not in
    // that list and gives 0xFFFF.
    const Case cases[] = {
        {CAL_TEXT_ONE_POINT, CAL_MODE_ONE_POINT},     {CAL_TEXT_TWO_POINT, CAL_MODE_TWO_POINT},
        {CAL_TEXT_PROCESS, CAL_MODE_PROCESS},         {CAL_TEXT_THREE_POINT, CAL_MODE_THREE_POINT},
        {CAL_TEXT_MULTI_POINT, CAL_MODE_MULTI_POINT}, {CAL_TEXT_STANDARD, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UI_OptionList_ValueOf(9, c.text), c.code);
    }
    // In-Situ's mode has a text in the list, and code 7 has none.
    EXPECT_NE(UI_OptionList_TextOf(9, CAL_MODE_IN_SITU), 0);
    EXPECT_EQ(UI_OptionList_TextOf(9, 7), 0);
}

}  // namespace
