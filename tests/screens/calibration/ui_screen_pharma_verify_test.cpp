// The pharma waters verification on the real toolkit, data dictionary and filter rings: which
// channels it offers, what Start, Cancel and Done switch, the reference entry and the check.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app_filter.h"
#include "cal_screen_test_support.h"
#include "fmt_number.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "ui_db_variables.h"
#include "ui_screen_pharma_verify.h"

namespace {

using cal_screen_test::CalScreenFixture;
using Ev = std::array<std::uint32_t, 4>;

// Drives the pharma verification choice and step screens from the screen table. Each test seeds
// channels, offer bits on sensor byte 0x2E, and ten-sample set-B filter rings whose values the
// check page reads. OpenChoice reinitialises the widget pools before building the choice screen.
// OpenStep builds the choice screen, sets the kind directly, then builds the step screen with the
// choice screen as opener and the selected channel as argument. Keyboard answers are simulated by
// copying text into the reference key, setting the prefix variable and sending EVT_SET_VALUE;
// Shown() returns empty text for hidden labels. TearDown clears every PharmaVerifyActive flag,
// which Start raises.
class PharmaVerify : public CalScreenFixture {
  protected:
    void SetUp() override {
        CalScreenFixture::SetUp();
        UI_ScreensCalibration_Register();
    }
    void TearDown() override {
        std::fill(std::begin(PharmaVerifyActive), std::end(PharmaVerifyActive), std::uint8_t{0});
        CalScreenFixture::TearDown();
    }
    ScreenWidget* Build(std::uint32_t id, ScreenWidget* opener, std::uint32_t argument) {
        ScreenBuilderFn build = UI_ScreenTable_Builder(id);
        EXPECT_NE(build, nullptr) << std::hex << id;
        screen_ = build != nullptr ? build(opener, argument) : nullptr;
        return screen_;
    }
    ScreenWidget* OpenChoice() {
        // Resets the pools before each build, so repeated opens within one test start from empty
        // pools.
        GUI_InitializePools();
        return Build(SCREEN_PHARMA_VERIFY, nullptr, 0);
    }
    // The choice screen, then the step screen as Start opens it.
    ScreenWidget* OpenStep(std::uint8_t kind) {
        ScreenWidget* choice = OpenChoice();
        // The kind is written into the state instead of being picked, so the step screen opens on
        // that kind's entry page.
        PharmaVerifyState.kind = kind;
        return Build(SCREEN_PHARMA_VERIFY_STEP, choice, PharmaVerifyState.channel);
    }
    std::uint32_t Press(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        EXPECT_NE(item, nullptr) << id;
        return item != nullptr ? item->on_activate(item) : 0;
    }
    static void Offers(std::uint8_t channel, std::uint8_t bits) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x2E), channel, bits);
    }
    static std::vector<Ev> EventFields() {
        std::vector<Ev> out;
        for (const AppEvent& e : Events()) {
            out.push_back({e.code, e.argument1, e.argument2, e.argument3});
        }
        return out;
    }
    // The set-B ring of feed slot holds ten samples of value.
    static void Reading(std::uint8_t slot, float value) {
        FilterRing* ring = APP_FILTER_GetRingB(0, slot);
        // Reset first, so the ten samples replace any earlier reading in the ring of channel 0.
        APP_FILTER_ResetRing(ring);
        for (int k = 0; k < 10; ++k) {
            const FilterSample sample{1.0f, value, 1};
            APP_FILTER_AddSample(ring, &sample);
        }
    }
    // The keyboard's answer: the typed text in the key, its prefix, EVT_SET_VALUE to the key.
    void Enter(const char16_t* text, std::uint8_t prefix) {
        MenuItemWidget* key = Item(WID_PHARMA_REFERENCE);
        ASSERT_NE(key, nullptr);
        GUI_CopyText16(key->text, ITEM_TEXT_UNITS, text);
        UiVar_keyboard_prefix = prefix;
        const AppEvent set{EVT_SET_VALUE, WID_PHARMA_REFERENCE, 0, 0};
        EXPECT_EQ(key->header.handler(&key->header, &set), 1u);
    }
    std::u16string Shown(std::uint32_t id) const { return LabelShown(id) ? LabelText(id) : u""; }
};

TEST_F(PharmaVerify, ListsConductivityChannelsThatOfferTheVerification) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t mode;
        std::uint8_t connection;
        std::uint8_t offers;
        bool listed;
    };
    const Case cases[] = {
        {"analog Cond2e", 7, 0, CHANNEL_CONNECTION_ACCEPTED, 0, true},
        {"analog Cond4e", 8, 0, CHANNEL_CONNECTION_NO_SENSOR, 0, true},
        {"analog pH", 0, 0, CHANNEL_CONNECTION_ACCEPTED, 1, false},
        {"digital Kondrix offering it", 5, 1, CHANNEL_CONNECTION_ACCEPTED, 1, true},
        {"digital Kondrix4e offering it", 6, 1, CHANNEL_CONNECTION_ACCEPTED, 3, true},
        {"digital Kondrix without the bit", 5, 1, CHANNEL_CONNECTION_ACCEPTED, 2, false},
        {"digital Kondrix disconnected", 5, 1, CHANNEL_CONNECTION_NO_SENSOR, 1, false},
        {"digital Cond2e", 7, 1, CHANNEL_CONNECTION_ACCEPTED, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel(0, 0, 1, CHANNEL_STATE_RUNNING);  // digital pH: never listed
        Channel(1, c.type, c.mode, CHANNEL_STATE_RUNNING);
        APP_CHANNEL_GetRuntime(1)->connection_state = c.connection;
        // For analog conductivity types, the offer bits play no part: they are listed with 0 and
        // even when disconnected. Digital type 5 needs bit 0x01 and a connection, and the digital
        // type 7 is not listed.
        Offers(1, c.offers);
        ASSERT_NE(OpenChoice(), nullptr);
        EXPECT_EQ(PharmaVerifyState.channelCount, c.listed ? 1 : 0);
        EXPECT_EQ(PharmaVerifyChoices[0].count, c.listed ? 1 : 0);
        EXPECT_EQ(PharmaVerifyState.channel, c.listed ? 1 : 0);
        // With nothing listed, the channel stays 0 and the first channel text is 1718.
        EXPECT_EQ(PharmaVerifyState.channelTexts[0],
                  c.listed ? UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, 1) : 1718);
    }
}

TEST_F(PharmaVerify, NewChannelResetsTheKind) {
    Channel(0, 7, 0, CHANNEL_STATE_RUNNING);
    Channel(1, 5, 1, CHANNEL_STATE_RUNNING);
    Offers(1, 1);
    ASSERT_NE(OpenChoice(), nullptr);
    ASSERT_EQ(PharmaVerifyState.channelCount, 2);
    EXPECT_EQ(Text(WID_PHARMA_KIND_ROW), u"Conductivity");
    MenuItemWidget* kind = Item(WID_PHARMA_KIND_ROW);
    // Text 1498 at index 1 picks Temperature. Choosing the other channel afterwards sets the kind
    // back to 0.
    const AppEvent temperature{EVT_SET_VALUE, WID_PHARMA_KIND_ROW, 1498, 1};
    kind->header.handler(&kind->header, &temperature);
    EXPECT_EQ(PharmaVerifyState.kind, 1);
    MenuItemWidget* channel = Item(WID_PHARMA_CHANNEL_ROW);
    const AppEvent second{EVT_SET_VALUE, WID_PHARMA_CHANNEL_ROW, PharmaVerifyState.channelTexts[1],
                          1};
    channel->header.handler(&channel->header, &second);
    EXPECT_EQ(PharmaVerifyState.channel, 1);
    EXPECT_EQ(PharmaVerifyState.kind, 0);
    EXPECT_EQ(Text(WID_PHARMA_KIND_ROW), u"Conductivity");
    EXPECT_EQ(LabelText(WID_PHARMA_TYPE_NAME), u"Kondrix");
}

TEST_F(PharmaVerify, StartSwitchesTheSensorOnlyWhenTheStepScreenOpens) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    Offers(0, 1);
    ASSERT_NE(OpenChoice(), nullptr);
    Events();
    const std::size_t jobs_before = WaitingJobs().size();
    Press(WID_PHARMA_START);
    EXPECT_EQ(PharmaVerifyActive[0], 1);
    EXPECT_EQ(SensorB(0x2F), 1);
    EXPECT_EQ(SensorB(0x30), 1);
    // The sensor bytes are switched and jobs are queued only together with the posted open event.
    EXPECT_GT(WaitingJobs().size(), jobs_before);
    EXPECT_EQ(EventFields(), (std::vector<Ev>{{EVT_OPEN_SCREEN, SCREEN_PHARMA_VERIFY_STEP, 0, 0}}));

    // The ring full: no step screen, so nothing may be switched.
    PharmaVerifyActive[0] = 0;
    Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x30), 0, std::uint8_t{0});
    while (APP_QUEUE_TryPut(&GuiEventQueue, {EVT_REFRESH, 0, 0, 0}) == 1) {
    }
    Press(WID_PHARMA_START);
    EXPECT_EQ(PharmaVerifyActive[0], 0);
    EXPECT_EQ(SensorB(0x30), 0);
    // Emptied so that the filler events do not outlast the test.
    APP_QUEUE_Reset(&GuiEventQueue);
}

TEST_F(PharmaVerify, StartWithoutAChannelDoesNothing) {
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);  // a pH sensor: item 48 is its glass status
    Channel(1, 0, 0, CHANNEL_STATE_RUNNING);
    ASSERT_NE(OpenChoice(), nullptr);
    ASSERT_EQ(PharmaVerifyState.channelCount, 0);
    Events();
    Press(WID_PHARMA_START);
    EXPECT_EQ(PharmaVerifyActive[0], 0);
    // Neither sensor byte is written, and no event is posted.
    EXPECT_EQ(SensorB(0x2F), 0);
    EXPECT_EQ(SensorB(0x30), 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(PharmaVerify, ReferenceEntryScalesByThePrefixAndRefusesZero) {
    Channel(0, 7, 0, CHANNEL_STATE_RUNNING);
    ASSERT_NE(OpenStep(0), nullptr);
    EXPECT_EQ(PharmaVerifyState.step, PHARMA_STEP_COND_ENTRY);
    EXPECT_EQ(screen_->layout, PAGE_PHARMA_VERIFY_ENTRY);
    EXPECT_EQ(Shown(12476), u"Enter Conductivity Resistance");
    EXPECT_EQ(Text(WID_PHARMA_REFERENCE), u"0.0000");
    EXPECT_EQ(Shown(WID_PHARMA_MEASURED), u"k");  // nothing entered: "k" on this page
    EXPECT_EQ(Shown(WID_PHARMA_UPPER), u"Ω");

    // Next with nothing entered stays on the entry step and shows the invalid-entry message.
    Press(WID_PHARMA_NEXT_DONE);
    EXPECT_EQ(PharmaVerifyState.step, PHARMA_STEP_COND_ENTRY);
    EXPECT_EQ(Shown(WID_PHARMA_MESSAGE), u"Invalid Entry. ");

    // 500 with the kilo prefix is stored as 500000 Ω and shown as 500.00 beside k.
    Enter(u"500", UNIT_PREFIX_KILO);
    EXPECT_FLOAT_EQ(PharmaVerifyState.condReference, 500000.0f);
    EXPECT_EQ(Text(WID_PHARMA_REFERENCE), u"500.00");
    EXPECT_EQ(Shown(WID_PHARMA_MEASURED), u"k");
    EXPECT_EQ(Shown(WID_PHARMA_MESSAGE), u"");
    // 100000 with no prefix is shown rescaled, as 100.00 beside k.
    Enter(u"100000", UNIT_PREFIX_NONE);
    EXPECT_EQ(Text(WID_PHARMA_REFERENCE), u"100.00");
    EXPECT_EQ(Shown(WID_PHARMA_MEASURED), u"k");

    // The keyboard's request carries the range, the unit and the shown prefix.
    Events();
    Press(WID_PHARMA_REFERENCE);
    // The request allows 1 to 1000000 Ω and carries kilo, the prefix currently shown.
    EXPECT_EQ(PharmaVerifyKeyboardRequest.maximum, 1000000.0);
    EXPECT_EQ(PharmaVerifyKeyboardRequest.minimum, 1.0);
    EXPECT_EQ(PharmaVerifyKeyboardRequest.unit, UNIT_CODE_OHM);
    EXPECT_EQ(PharmaVerifyKeyboardRequest.prefix, UNIT_PREFIX_KILO);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].argument1, SCREEN_KEYBOARD);
}

TEST_F(PharmaVerify, ConductivityCheckComparesWithTheReference) {
    Channel(0, 7, 0, CHANNEL_STATE_RUNNING);
    ASSERT_NE(OpenStep(0), nullptr);
    Enter(u"100000", UNIT_PREFIX_NONE);
    // Slot 2 of the set-B ring feeds the conductivity check.
    Reading(2, 100000.0f);
    Press(WID_PHARMA_NEXT_DONE);
    ASSERT_EQ(PharmaVerifyState.step, PHARMA_STEP_COND_CHECK);
    EXPECT_EQ(screen_->layout, PAGE_PHARMA_VERIFY_CHECK);
    EXPECT_EQ(Shown(WID_PHARMA_UPPER), u"1.100");
    EXPECT_EQ(Shown(WID_PHARMA_LOWER), u"0.900");
    EXPECT_EQ(Shown(WID_PHARMA_UNIT), u"S/cm");
    EXPECT_EQ(Shown(WID_PHARMA_UNIT_PREFIX), u"µ");
    // Against the 100000 Ω reference, the shown value goes inversely with the reading. 95000 gives
    // 1.053, which passes, and 85000 gives 1.176, above the 1.100 limit, so it fails.
    const struct {
        float ohm;
        std::u16string value;
        std::u16string result;
    } readings[] = {
        {100000.0f, u"1.000", u"Pass"},
        {95000.0f, u"1.053", u"Pass"},
        {85000.0f, u"1.176", u"Fail"},
    };
    const AppEvent tick{EVT_TICK, 0, 0, 0};
    for (const auto& r : readings) {
        Reading(2, r.ohm);
        // Each tick redraws from the ring, and the screen must report the tick consumed.
        EXPECT_EQ(screen_->header.handler(&screen_->header, &tick), 1u);
        EXPECT_EQ(Shown(WID_PHARMA_MEASURED), r.value) << r.ohm;
        EXPECT_EQ(Shown(WID_PHARMA_RESULT), r.result) << r.ohm;
    }
}

TEST_F(PharmaVerify, TemperatureCheckAndAnInvalidInput) {
    Channel(0, 7, 0, CHANNEL_STATE_RUNNING);
    ASSERT_NE(OpenStep(1), nullptr);
    EXPECT_EQ(Shown(12476), u"Enter Temperature Resistance");
    EXPECT_EQ(Shown(WID_PHARMA_MEASURED), u"");  // no prefix on this page
    Enter(u"1000", UNIT_PREFIX_NONE);
    // Slot 3 feeds the temperature check. A reading of 1097.35 against the 1000 entered shows
    // 25.0, outside the ±2.0 limits, so it fails; 1000.5 passes.
    Reading(3, 1097.35f);
    Press(WID_PHARMA_NEXT_DONE);
    ASSERT_EQ(PharmaVerifyState.step, PHARMA_STEP_TEMP_CHECK);
    EXPECT_EQ(Shown(WID_PHARMA_UPPER), u"2.0");
    EXPECT_EQ(Shown(WID_PHARMA_LOWER), u"-2.0");
    EXPECT_EQ(Shown(WID_PHARMA_MEASURED), u"25.0");
    EXPECT_EQ(Shown(WID_PHARMA_RESULT), u"Fail");
    EXPECT_EQ(Shown(WID_PHARMA_UNIT), u"°C");

    Reading(3, 1000.5f);
    const AppEvent tick{EVT_TICK, 0, 0, 0};
    screen_->header.handler(&screen_->header, &tick);
    EXPECT_EQ(Shown(WID_PHARMA_RESULT), u"Pass");
    // Sensor byte 0x1A set to 3 turns the measured value into dashes and the result into Fail.
    Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x1A), 0, std::uint8_t{3});
    screen_->header.handler(&screen_->header, &tick);
    EXPECT_EQ(Shown(WID_PHARMA_MEASURED), u"-----");
    EXPECT_EQ(Shown(WID_PHARMA_RESULT), u"Fail");
}

TEST_F(PharmaVerify, CancelAndDoneHandTheSensorBack) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    Offers(0, 1);
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done ? "Done" : "Cancel");
        ASSERT_NE(OpenStep(0), nullptr);
        // The flag and byte 0x30 are preset as Start would leave them, since OpenStep bypasses the
        // Start key.
        PharmaVerifyActive[0] = 1;
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x30), 0, std::uint8_t{1});
        if (done) {
            Enter(u"1000", UNIT_PREFIX_NONE);
            Press(WID_PHARMA_NEXT_DONE);
            ASSERT_EQ(PharmaVerifyState.step, PHARMA_STEP_COND_CHECK);
        }
        Events();
        const std::size_t jobs_before = WaitingJobs().size();
        // Cancel on the entry step and Done on the check step both clear the flag and clear only
        // byte 0x30. Both also queue jobs and post EVT_BACK 1, 3.
        Press(done ? WID_PHARMA_NEXT_DONE : WID_PHARMA_CANCEL);
        EXPECT_EQ(PharmaVerifyActive[0], 0);
        EXPECT_EQ(SensorB(0x2F), 1);
        EXPECT_EQ(SensorB(0x30), 0);
        EXPECT_GT(WaitingJobs().size(), jobs_before);
        EXPECT_EQ(EventFields(), (std::vector<Ev>{{EVT_BACK, 1, 3, 0}}));
    }
}

TEST_F(PharmaVerify, PagesMatchTheirReferences) {
    Channel(0, 7, 0, CHANNEL_STATE_RUNNING);
    Channel(1, 5, 1, CHANNEL_STATE_RUNNING);
    Offers(1, 1);
    // Draws the current screen_ and compares the frame with the named reference image.
    const auto draw = [this](const char* reference) {
        SCOPED_TRACE(reference);
        GUI_DrawScreen(&screen_->header);
        test_support::ExpectFrame(reference);
    };
    ASSERT_NE(OpenChoice(), nullptr);
    draw("pharma_verify_choice");
    ASSERT_NE(OpenStep(0), nullptr);
    Enter(u"100", UNIT_PREFIX_KILO);
    draw("pharma_verify_entry");
    Reading(2, 95000.0f);
    Press(WID_PHARMA_NEXT_DONE);
    draw("pharma_verify_check");
}

}  // namespace
