// The channel set-up screen opened by id: leaving without changes, the sensor-type and interface
// lists by mode and board variant, "Auto", the interface switch with the computed lines that
// follow it, and the save with its bounded wait for the store and the sensors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_aout.h"
#include "app_channel_sensor.h"
#include "app_timer.h"
#include "channel_setup_test_support.h"
#include "gui_widget.h"
#include "ui_keyboard.h"
#include "ui_menus.h"
#include "ui_screen_helpers.h"

namespace {

using channel_setup_test::ChannelSetupFixture;
using channel_setup_test::TextOf;
using Texts = std::vector<std::string>;

class ChannelSetupScreen : public ChannelSetupFixture {
  protected:
    // The save question over the open screen, as the UI step asks it when the screen closes.
    ScreenWidget* Leave() {
        ScreenWidget* top = screen_;
        const AppEvent back{EVT_BACK, 1, 3, 0};
        EXPECT_EQ(screen_->result(&top, &back), 2u);
        return top;
    }
    static void Key(ScreenWidget* screen, std::uint32_t item) {
        const AppEvent press{EVT_KEY, item, 1, 0};
        const AppEvent release{EVT_KEY, item, 0, 0};
        screen->header.handler(&screen->header, &press);
        screen->header.handler(&screen->header, &release);
    }
    static void Tick(ScreenWidget* question) {
        const AppEvent tick{EVT_TICK, 0, 0, 0};
        question->header.handler(&question->header, &tick);
    }
    static std::size_t WaitingJobs(std::uint8_t channel) {
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        APP_CHANNEL_GetSensorRecord(channel, &key);
        std::uint8_t board = 0xFF;
        std::uint8_t port = 0xFF;
        APP_CHANNEL_GetBoardPort(2, key, &board, &port);
        std::uint16_t jobs[16] = {};
        return APP_LINK_GetWaitingJobs_i(board, port, jobs, std::size(jobs));
    }
    static void RunMarker(std::uint8_t channel) {
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        APP_CHANNEL_GetSensorRecord(channel, &key);
        std::uint8_t count = 0;
        LinkJobItem items[APP_LINK_BUILD_MAX] = {};
        std::uint16_t hold_off = 0;
        SENSOR_JOB_BuildMarker(key, 2, &count, items, &hold_off);
    }
    static std::vector<AppEvent> Of(const std::vector<AppEvent>& events, std::uint32_t code) {
        std::vector<AppEvent> out;
        for (const AppEvent& event : events) {
            if (event.code == code) {
                out.push_back(event);
            }
        }
        return out;
    }
    static MeasurementEntry Default(std::uint8_t type, std::uint8_t mode, std::uint8_t line) {
        MeasurementEntry entry{};
        APP_SETTINGS_DefaultEntry(type, mode, line, false, false, &entry);
        return entry;
    }
    static bool Same(const MeasurementEntry& a, const MeasurementEntry& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
};

// Back key and navigation keys are no change; choosing what a row already shows changes nothing:
// the screen closes without a question, the edit copies and the store stay as they were.
TEST_F(ChannelSetupScreen, LeavingWithoutAChangeAsksNothingAndWritesNothing) {
    const ChannelSetupCopy before = UiEditCopies.channels[0];
    const std::uint8_t stored = ParamByte(70, 4);
    ASSERT_NE(Open(SCREEN_CHANNEL_SETUP), nullptr);
    EXPECT_EQ(Text(WID_CHS_CHANNEL), "#1");
    EXPECT_EQ(Text(WID_CHS_INTERFACE), "QDX");
    EXPECT_EQ(Text(WID_CHS_SENSOR_TYPE), "pH/ORP");
    EXPECT_EQ(Text(WID_CHS_LABEL), "C");
    Press(WID_BACK_KEY);
    Press(12354);
    EXPECT_EQ(screen_->touched, 0);

    Choose(WID_CHS_INTERFACE, TEXT_CHS_DIGITAL, 1);
    Choose(WID_CHS_SENSOR_TYPE, UI_OptionList_TextOf(3, 0), 1);
    Choose(WID_CHS_CHANNEL, TEXT_CHS_CHANNEL_FIRST, 0);
    EXPECT_EQ(std::memcmp(&before, &UiEditCopies.channels[0], sizeof before), 0);
    // No question: the screen answers 1 and closes (an answer of 2 would keep it open).
    ScreenWidget* top = screen_;
    const AppEvent back{EVT_BACK, 1, 3, 0};
    EXPECT_EQ(screen_->result(&top, &back), 1u);
    EXPECT_EQ(top, screen_);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
    EXPECT_EQ(ParamByte(70, 4), stored);
}

// The sensor types on offer follow the edited mode and the board variant; variants 3 and 4 have
// no analog input, so the interface list has one entry and does not open.
TEST_F(ChannelSetupScreen, SensorTypeAndInterfaceListsByModeAndVariant) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t variant;
        Texts types;
        Texts interfaces;
    };
    const Case cases[] = {
        {1,
         2,
         {"Auto", "pH/ORP", "pH/pNa", "O₂ hi", "O₂ lo", "O₂ Trace", "O₃", "Cond4e", "Kondrix",
          "O₂ opt.", "CO₂", "CO₂ hi", "TDL"},
         {"Analog", "QDX"}},
        {1, 0, {"Auto", "pH/ORP", "pH/pNa", "Cond4e", "Kondrix"}, {"Analog", "QDX"}},
        {1,
         4,
         {"Auto", "pH/ORP", "pH/pNa", "O₂ hi", "O₂ lo", "O₃", "Cond4e", "Kondrix", "O₂ opt.",
          "CO₂"},
         {}},
        {0, 0, {"pH/ORP", "Cond2e", "Cond4e"}, {"Analog", "QDX"}},
        {0, 1, {"pH/ORP", "O₂ hi", "O₂ lo", "O₃", "Cond2e", "Cond4e", "CO₂"}, {"Analog", "QDX"}},
        {0, 3, {"pH/ORP", "O₂ hi", "O₂ lo", "O₂ Trace", "O₃", "Cond2e", "Cond4e", "CO₂"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.variant));
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, c.variant), 1);
        Config(0).sensor_mode = c.mode;
        GUI_InitializePools();
        ASSERT_NE(Open(SCREEN_CHANNEL_SETUP), nullptr);
        EXPECT_EQ(Offered(WID_CHS_SENSOR_TYPE), c.types);
        EXPECT_EQ(Offered(WID_CHS_INTERFACE), c.interfaces);
    }
}

// "Auto" only sets the automatic-type flag; a real type then takes the type and resets the four
// lines of the mode to that type's factory lines.
TEST_F(ChannelSetupScreen, AutoKeepsTheLinesARealTypeResetsThem) {
    ASSERT_NE(Open(SCREEN_CHANNEL_SETUP), nullptr);
    Entry(5).unit_code = 3;
    const MeasurementEntry edited = Entry(5);
    Choose(WID_CHS_SENSOR_TYPE, TEXT_CHS_AUTO);
    EXPECT_EQ(Config(0).option, 1);
    EXPECT_TRUE(Same(Entry(5), edited));
    EXPECT_EQ(Text(WID_CHS_SENSOR_TYPE), "Auto");

    Choose(WID_CHS_SENSOR_TYPE, UI_OptionList_TextOf(3, 8));  // Cond4e
    EXPECT_EQ(Config(0).option, 0);
    EXPECT_EQ(Config(0).sensor_type_digital, 8);
    for (std::uint8_t line = 0; line < 4; ++line) {
        EXPECT_TRUE(Same(Entry(static_cast<std::uint8_t>(4 + line)), Default(8, 1, line))) << +line;
    }
    EXPECT_EQ(Text(WID_CHS_LINES[0]), TextOf(UI_OptionList_TextOf(16, Default(8, 1, 0).unit_code)));
    EXPECT_EQ(screen_->touched, 0) << "choices come from the drop-down, the key marks the touch";
}

// Channel 0 goes from analog to digital: both modes' lines return to their types' factory lines,
// and channel 1's computed M1, whose B source is channel 0's analog M3, follows to the digital
// M3 with the link counts.
TEST_F(ChannelSetupScreen, InterfaceSwitchResetsBothModesAndMovesLinkedSources) {
    Configure(0, 0, 0, 8);
    MeasurementEntry& m1 = Entry(1 * 8 + 4 + 0);
    m1 = {34, 3, 1, 4, 1, 0, 13, 2, 1, 1};
    Entry(2).p83 = 2;
    ASSERT_NE(Open(SCREEN_CHANNEL_SETUP), nullptr);
    EXPECT_EQ(Text(WID_CHS_INTERFACE), "Analog");
    Choose(WID_CHS_INTERFACE, TEXT_CHS_DIGITAL, 1);
    EXPECT_EQ(Config(0).sensor_mode, 1);
    EXPECT_EQ(Text(WID_CHS_SENSOR_TYPE), "Cond4e");
    for (std::uint8_t line = 0; line < 4; ++line) {
        SCOPED_TRACE(+line);
        EXPECT_TRUE(Same(Entry(line), Default(0, 0, line)));
        MeasurementEntry digital = Default(8, 1, line);
        if (line == 2) {
            digital.p83 = 2;
        }
        EXPECT_TRUE(Same(Entry(static_cast<std::uint8_t>(4 + line)), digital));
    }
    EXPECT_EQ(m1.operand_b, 6);
    EXPECT_EQ(m1.p83, 1);
    EXPECT_EQ(Entry(6).p83, 2);
    EXPECT_EQ(Entry(2).p83, 0);
}

// The label keyboard allows six characters; whatever the row's buffer holds, the copy keeps at
// most six and its terminator.
TEST_F(ChannelSetupScreen, LabelFromTheKeyboardStaysBounded) {
    ASSERT_NE(Open(SCREEN_CHANNEL_SETUP), nullptr);
    MenuItemWidget* row = Item(WID_CHS_LABEL);
    Key(screen_, WID_CHS_LABEL);
    const std::vector<AppEvent> posted = Of(Events(), EVT_OPEN_SCREEN);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].argument1, SCREEN_KEYBOARD);
    const auto* request =
        reinterpret_cast<const KeyboardRequest*>(UI_Handle_Resolve(posted[0].argument3));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->max_length, 6);
    EXPECT_EQ(request->value, row->text);

    GUI_CopyText16(row->text, ITEM_TEXT_UNITS, u"Tank12345");
    Choose(WID_CHS_LABEL, 0);
    EXPECT_STREQ(Config(0).label, "Tank12");
    EXPECT_EQ(screen_->touched, 1);
}

struct SaveCase {
    const char* what;
    bool refused;      // the request ring is full: no marker job
    bool marker_runs;  // the link reaches the marker
    std::uint8_t commit_result;
    std::uint32_t ticks;  // ticks until the question lets go
    std::string error;    // the error box, "" none
};

// Yes stores the set-up and waits for the commit and the ready channel's marker job: it lets go
// once both are done, at once when the request was refused, and after 30 ticks at the latest with
// the message that names what did not finish.
TEST_F(ChannelSetupScreen, SaveWaitsForTheStoreAndTheSensorAtMostThirtyTicks) {
    const SaveCase cases[] = {
        {"marker runs", false, true, 1, 2, ""},
        {"request refused", true, false, 1, 1, ""},
        {"marker never runs", false, false, 1, 30, "The sensor did not confirm the new settings."},
        {"commit failed", true, false, 0, 1, "Settings could not be saved."},
    };
    CHANNEL_STATE[1] = CHANNEL_STATE_STARTING;  // only channel 0 is waited for
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        GUI_InitializePools();
        Events();
        UI_EditCopy_LoadChannels();
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, c.commit_result);
        if (c.refused) {
            while (APP_CHANNEL_RequestMarkerJob(0) == 1 && WaitingJobs(0) < 20) {
            }
        }
        const std::size_t before = WaitingJobs(0);
        ASSERT_NE(Open(SCREEN_CHANNEL_SETUP), nullptr);
        // A line's filter: the channel keeps its type and stays ready (a type change would queue
        // a channel event, and a channel with events waiting is not waited for).
        Press(WID_CHS_LINES[0]);
        Entry(4).avg_mode = 2;
        ScreenWidget* question = Leave();
        ASSERT_NE(question, nullptr);
        Key(question, ITEM_YES);
        EXPECT_EQ(UiBusyFlag, 1);
        EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 1);
        EXPECT_EQ(ParamByte(73, 4), 2) << "the filter is stored";
        EXPECT_EQ(SensorRefreshPending[0], c.refused ? 0 : 1);
        EXPECT_EQ(WaitingJobs(0), c.refused ? before : before + 1);
        Events();

        std::uint32_t ticks = 0;
        std::vector<AppEvent> posted;
        while (posted.empty() && ticks < 40) {
            Tick(question);
            ++ticks;
            if (c.marker_runs) {
                RunMarker(0);
            }
            posted = Events();
        }
        EXPECT_EQ(ticks, c.ticks);
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(posted[0].code, EVT_BACK);
        EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
        EXPECT_EQ(SensorRefreshPending[0], 0);
        std::string error;
        if (posted.size() > 1 && posted[1].code == EVT_OPEN_SCREEN) {
            ASSERT_NE(UI_ScreenTable_Builder(SCREEN_MESSAGE_BOX)(nullptr, posted[1].argument3),
                      nullptr);
            error = channel_setup_test::Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text);
        }
        EXPECT_EQ(error, c.error);
    }
}

// Yes applies the set-up and, through the home group's registration, refreshes the CONFIG menu:
// "QDX Setup" follows a ready digital channel, without one it and "TDL File Transfer" become
// inactive, and the menu's row list is rebuilt from the visible records.
TEST_F(ChannelSetupScreen, SaveRefreshesTheConfigMenuRows) {
    constexpr std::size_t kQdxSetup = 3;
    constexpr std::size_t kTdlFileTransfer = 20;
    constexpr std::size_t kHiddenRow = 1;  // "Analog Outputs", as rights would hide it
    struct Case {
        const char* what;
        std::uint8_t state;  // of channel 0; channel 1 is starting
        std::uint32_t qdx_kind;
        std::uint32_t tdl_kind;
    };
    const Case cases[] = {
        {"a digital channel ready", CHANNEL_STATE_RUNNING, 1, 1},
        {"no channel ready", CHANNEL_STATE_STARTING, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UI_Menus_Reset();
        ConfigMenuItems[kQdxSetup].entry_code &= ~0xFFu;
        ConfigMenuItems[kTdlFileTransfer].entry_code |= 1u;
        ConfigMenuItems[kHiddenRow].visible = 0;
        std::memset(ConfigMenuRows, 0, sizeof ConfigMenuRows);
        CHANNEL_STATE[0] = c.state;
        CHANNEL_STATE[1] = CHANNEL_STATE_STARTING;
        ASSERT_EQ(UI_Channel_AnyQdxIdle(0), c.qdx_kind);
        GUI_InitializePools();
        UI_EditCopy_LoadChannels();
        ASSERT_NE(Open(SCREEN_CHANNEL_SETUP), nullptr);
        Press(WID_CHS_LINES[0]);
        Entry(4).avg_mode = 2;
        ScreenWidget* question = Leave();
        ASSERT_NE(question, nullptr);
        Key(question, ITEM_YES);

        EXPECT_EQ(ConfigMenuItems[kQdxSetup].entry_code & 0xFF, c.qdx_kind);
        EXPECT_EQ(ConfigMenuItems[kTdlFileTransfer].entry_code & 0xFF, c.tdl_kind);
        std::size_t shown = 0;
        for (std::size_t r = 0; r < UI_CONFIG_MENU_ROWS; ++r) {
            if (ConfigMenuItems[r].visible != 1) {
                continue;
            }
            SCOPED_TRACE(r);
            const MenuRowRecord& row = ConfigMenuRows[shown++];
            std::uint32_t code = 0;
            for (std::uint8_t b = 0; b < 4; ++b) {
                code |= std::uint32_t{row.bytes[b]} << (8 * b);
            }
            EXPECT_EQ(code, ConfigMenuItems[r].entry_code);
            EXPECT_EQ(row.function, ConfigMenuItems[r].action);
        }
        EXPECT_EQ(shown, UI_CONFIG_MENU_ROWS - 1);
        APP_TIMER_Stop(UI_WaitTimer);
        UiBusyFlag = 0;
    }
    UI_Menus_Reset();
}

// No reloads the copies from the live settings and lets the screen close.
TEST_F(ChannelSetupScreen, NoThrowsTheEditsAway) {
    ASSERT_NE(Open(SCREEN_CHANNEL_SETUP), nullptr);
    Press(WID_CHS_SENSOR_TYPE);
    Choose(WID_CHS_SENSOR_TYPE, UI_OptionList_TextOf(3, 8));
    ScreenWidget* question = Leave();
    ASSERT_NE(question, nullptr);
    Events();
    Key(question, ITEM_NO);
    EXPECT_EQ(Config(0).sensor_type_digital, 0);
    EXPECT_TRUE(Same(Entry(4), *APP_SETTINGS_GetMeasurementEntry(0, 4)));
    EXPECT_EQ(Of(Events(), EVT_BACK).size(), 1u);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
}

// With HART on, Yes points output n at measurement n, mode normal, 4-20 mA, and gives the edit
// copy the default range of the measurement's unit (pH: 2 to 12).
TEST_F(ChannelSetupScreen, SaveWithHartPointsTheOutputsAtTheFirstMeasurements) {
    SetHart(1);
    UI_EditCopy_LoadAout();
    ASSERT_NE(Open(SCREEN_CHANNEL_SETUP), nullptr);
    Press(WID_CHS_LABEL);
    ScreenWidget* question = Leave();
    ASSERT_NE(question, nullptr);
    Key(question, ITEM_YES);
    for (std::uint8_t n = 0; n < APP_AOUT_COUNT; ++n) {
        SCOPED_TRACE(+n);
        for (const AoutConfig* record : {APP_AOUT_GetConfig(n), &UiEditCopies.aout[n]}) {
            EXPECT_EQ(record->source, n);
            EXPECT_EQ(record->range_type, 0);
            EXPECT_EQ(record->four_to_20, 1);
        }
    }
    EXPECT_FLOAT_EQ(UiEditCopies.aout[0].min, 2.0f);
    EXPECT_FLOAT_EQ(UiEditCopies.aout[0].max, 12.0f);
}

}  // namespace

namespace {

// The screen's factory lines are the settings' own: for every type, mode and HART setting the
// edit copy gets what APP_SETTINGS_SetMeasurementDefaults gives the live lines.
TEST_F(ChannelSetupScreen, FactoryLinesOfTheCopyAreTheSettingsOwn) {
    for (const std::uint8_t hart : {0, 1}) {
        SetHart(hart);
        for (std::uint8_t mode = 0; mode < 2; ++mode) {
            for (std::uint8_t type = 0; type <= 21; ++type) {
                SCOPED_TRACE(std::to_string(hart) + "/" + std::to_string(mode) + "/" +
                             std::to_string(type));
                Configure(0, mode, type, type);
                UiEditCopies.channels[0].entries[mode * 4 + 1].unit_code = 99;
                UI_ChannelSetup_ResetLines(0, mode, type);
                for (std::uint8_t line = 0; line < 4; ++line) {
                    const std::uint8_t index = static_cast<std::uint8_t>(mode * 4 + line);
                    EXPECT_TRUE(Same(Entry(index), *APP_SETTINGS_GetMeasurementEntry(0, index)))
                        << +line;
                }
            }
        }
    }
}

// The home registration puts the three screens into the screen table; each opens by id on its
// page, and the popups lie over their opener.
TEST_F(ChannelSetupScreen, RegisteredScreensOpenByIdOnTheirPages) {
    struct Case {
        std::uint32_t id;
        std::uint32_t page;
        std::uint8_t full_screen;
    };
    const Case cases[] = {{SCREEN_CHANNEL_SETUP, PAGE_CHANNEL_SETUP, 1},
                          {SCREEN_MEASURE_SETUP, PAGE_MEASURE_SETUP, 0},
                          {SCREEN_UNIT_INFO, PAGE_UNIT_INFO, 0}};
    ScreenWidget* opener = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ScreenWidget* screen = Open(c.id, opener, WID_CHS_LINES[0]);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->header.id, c.id);
        EXPECT_EQ(screen->layout, c.page);
        EXPECT_EQ(screen->full_screen, c.full_screen);
        GUI_DrawScreen(&screen->header);
        opener = screen;
    }
}

}  // namespace
