// The sensor prompt popup in the real UI step, opened by the channel prompts the UI step takes
// from GuiNotifyQueue: every kind's keys, look and texts, the answers into the channel's ring,
// the time-outs on soft-timer slot 6 stepped by hand, a prompt rewriting the open popup, a full
// channel ring, the touch areas of its page and reference images.
#include "ui_screen_sensor_ident.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app_channel_machine.h"
#include "gui_page.h"
#include "gui_touch.h"
#include "home_keys_test_support.h"
#include "screen_test.h"

namespace {

// Item ids of the popup's three keys, as Has, Find, Press and Activate take them.
constexpr std::uint32_t kYes = ITEM_PROMPT_YES;
constexpr std::uint32_t kNo = ITEM_PROMPT_NO;
constexpr std::uint32_t kBack = ITEM_POPUP_BACK;

// Each test starts with an empty GuiNotifyQueue, reset channel machines, default channel configs,
// empty channel rings and both channel state time-out slots stopped.
class SensorPrompt : public home_test::HomeScreenFixture {
  protected:
    void SetUp() override {
        HomeScreenFixture::SetUp();
        // A leftover notification would otherwise be taken by the first Pass and open or rewrite
        // the popup before the test's own prompt.
        APP_QUEUE_Reset(&GuiNotifyQueue);
        APP_CHANNEL_ResetAll();
        // The sensor types a fresh program has configured: an earlier test may have set others.
        for (std::uint8_t c = 0; c < APP_CHANNEL_CHANNEL_MAX; ++c) {
            APP_CHANNEL_SetConfig(c, ChannelConfig{});
        }
        // With every ring empty, Answers returns only the events the test itself caused.
        for (EventRing& ring : ChannelEventRing) {
            APP_QUEUE_Reset(&ring);
        }
        // Stopped here so the tests that expect a state time-out to be armed see it go from 0 to
        // 1.
        for (std::uint8_t c = 0; c < 2; ++c) {
            APP_TIMER_Stop(APP_TIMER_SLOT_OZONE_STARTUP + c);
        }
    }
    void TearDown() override {
        // A prompt time-out still running would otherwise carry into the next test.
        APP_TIMER_Stop(APP_TIMER_SLOT_SENSOR_PROMPT);
        HomeScreenFixture::TearDown();
    }
    // The channel's prompt as the start-up machine sends it; the UI step opens or rewrites the
    // popup within two passes.
    static void Prompt(std::uint8_t kind, std::uint8_t channel = 0) {
        // The event id is CHANNEL_PROMPT_FIRST plus the kind, with the channel in the third field;
        // TryPut returns 1 when queued. A failed ASSERT here ends only this helper, not the
        // calling test.
        ASSERT_EQ(APP_QUEUE_TryPut(&GuiNotifyQueue, {CHANNEL_PROMPT_FIRST + kind, 0, channel, 0}),
                  1);
        Pass(2);
        ASSERT_EQ(Top(), SCREEN_SENSOR_IDENT);
    }
    // The present sensor of channel 0: model and reported type.
    static void Sensor(const char* model, std::uint8_t type) {
        // The key comes back NONE when channel 0 has no record, so the check comes before any
        // write through the pointer.
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        SensorRecord* record = APP_CHANNEL_GetSensorRecord(0, &key);
        ASSERT_NE(key, APP_CHANNEL_RECORD_KEY_NONE);
        // At most size minus one characters are copied, so the copy never writes the record's last
        // byte.
        std::strncpy(record->model, model, sizeof record->model - 1);
        record->sensor_type = type;
        record->protocol_kind = 2;
    }
    // Soft-timer slot 6 stepped ms milliseconds, then two passes (expiry, then the event).
    static void Elapse(std::uint32_t ms) {
        // The tick count is ms divided by APP_TIMER_TICK_MS, rounded down.
        // TimeOutsAnswerForTheUser relies on it: 119990 ms leaves kind 18 waiting and 10 ms more
        // makes it answer.
        for (std::uint32_t k = 0; k < ms / APP_TIMER_TICK_MS; ++k) {
            // Only the prompt slot is stepped, so the state time-out slots keep their state while
            // a prompt times out.
            APP_TIMER_TickRange(APP_TIMER_SLOT_SENSOR_PROMPT, APP_TIMER_SLOT_SENSOR_PROMPT);
        }
        Pass(2);
    }
    static bool Has(std::uint32_t item) { return Find(item) != nullptr; }
    // The events come out of the ring, so a later call sees only newer answers, as the second and
    // third parts of TimeOutsAnswerForTheUser show.
    static std::vector<AppEvent> Answers(std::uint8_t channel = 0) {
        return Taken(&ChannelEventRing[channel]);
    }
};

// The table is indexed by kind, each entry holding its own index.
TEST_F(SensorPrompt, TableHoldsEveryKindInOrder) {
    for (std::uint8_t k = 0; k < UI_SENSOR_PROMPT_KINDS; ++k) {
        EXPECT_EQ(SensorPromptTable[k].kind, k);
        // A prompt offers Yes and No together, or Back, or nothing.
        EXPECT_EQ(SensorPromptTable[k].has_yes, SensorPromptTable[k].has_no);
        // Yes is never offered together with Back.
        EXPECT_FALSE(SensorPromptTable[k].has_yes != 0 && SensorPromptTable[k].has_back != 0);
    }
}

TEST_F(SensorPrompt, EveryKindShowsItsKeysLookAndText) {
    // Type 0 is what the texts of kinds 7, 9 and 14 show as "pH/ORP" before the model.
    Sensor("QDX-PH 12", 0);
    struct Case {
        std::uint8_t kind;
        bool yes_no, back, title;
        std::uint8_t icon, box;
        const char16_t* message;
        const char16_t* second;
    };
    // One row per kind, in order. The icon and box columns are element states. The second line is
    // shown (state 0) only when the box state is nonzero, and hidden (255) otherwise.
    const Case cases[] = {
        {0, false, true, true, 0, 0, u"Ch1 No Sensor Connected", u""},
        {1, false, false, true, 7, 0, u"Ch1 Sensor Identifying...", u""},
        {2, false, true, true, 0, 0, u"Ch1 Unknown Sensor", u""},
        {3, false, false, true, 7, 0, u"Ch1 Resuming operation with previous setting...", u""},
        {4, true, false, true, 5, 0, u"Ch1 Increment Autoclave Cycle Counter?", u""},
        {5, false, false, true, 7, 1, u"Ch1 Stand by", u"Loading Sensor Data..."},
        {6, false, true, true, 0, 2, u"Note:", u"Ch1 Remove Sensor..."},
        {7, false, false, true, 7, 1, u"Ch1 pH/ORP QDX-PH 12", u"Loading Sensor Data..."},
        {8, true, false, true, 5, 0, u"Change Ch1 to New Sensor QDX-PH 12 ?", u""},
        {9, true, false, true, 5, 0, u"Change Ch1 to New Sensor pH/ORP QDX-PH 12 ?", u""},
        {10, false, false, true, 7, 0, u"New QDX-PH 12 on Ch1 Loading Sensor Data...", u""},
        {11, false, true, true, 0, 1, u"Ch1 not Auto Configured", u"Ch1 only accept pH/ORP"},
        {12, false, true, true, 0, 1, u"Ch1 Sensor error.", u"Replace Sensor."},
        {13, false, true, true, 0, 0, u"Ch1 Sensor is de-activated.", u""},
        {14, false, true, true, 0, 1, u"Ch1 pH/ORP QDX-PH 12  Update Sensor Firmware",
         u"Contact HALBERK VOSSAN Service"},
        {15, false, false, false, 7, 0, u"Ch1 Preparing...", u""},
        {16, true, false, true, 5, 0, u"Ch1 Change to QDX Sensor?", u""},
        {17, true, false, true, 5, 0, u"Ch1 Change to Analog Sensor?", u""},
        {18, true, false, true, 5, 0, u"Ch1 Start Polarization Procedure?", u""},
        {19, false, true, true, 0, 0,
         u"Ch1 polarization in progress, Calculating polarization time.", u""},
        {20, false, true, true, 0, 0, u"Ch1 Sensor initializing, Time remaining: 300 seconds.",
         u""},
        {21, false, true, false, 0, 0, u"Board communication error!", u""},
    };
    // Keeps the list exactly as long as the table, so no kind goes unchecked.
    static_assert(std::size(cases) == UI_SENSOR_PROMPT_KINDS);
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.kind});
        // The popup stays open from one kind to the next, so each Prompt after the first rewrites
        // it rather than opening a new one.
        Prompt(c.kind);
        EXPECT_EQ(Has(kYes), c.yes_no);
        EXPECT_EQ(Has(kNo), c.yes_no);
        EXPECT_EQ(Has(kBack), c.back);
        if (c.yes_no) {
            EXPECT_EQ(std::u16string(Find<MenuItemWidget>(kYes)->text), u"Yes");
            EXPECT_EQ(std::u16string(Find<MenuItemWidget>(kNo)->text), u"No");
        }
        // The title's text stays "Sensor Recognized" even where it is hidden, as for kinds 15 and
        // 21.
        EXPECT_EQ(ElementState(WID_MSG_TITLE), c.title ? 0 : 255);
        EXPECT_EQ(ElementText(WID_MSG_TITLE), u"Sensor Recognized");
        EXPECT_EQ(ElementState(WID_MSG_ICON), c.icon);
        EXPECT_EQ(ElementState(WID_PROMPT_BOX), c.box);
        EXPECT_EQ(ElementText(WID_MSG_TEXT), c.message);
        EXPECT_EQ(ElementText(WID_PROMPT_SECOND_LINE), c.second);
        EXPECT_EQ(ElementState(WID_PROMPT_SECOND_LINE), c.box != 0 ? 0 : 255);
        // The prompt slot runs for exactly those kinds with a nonzero timeout_ms.
        EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_SENSOR_PROMPT),
                  SensorPromptTable[c.kind].timeout_ms != 0 ? 1 : 0);
    }
}

TEST_F(SensorPrompt, AnswersGoIntoTheChannelRing) {
    enum Key { kYesKey, kNoKey, kBackKey };
    struct Case {
        std::uint8_t kind;
        Key key;
        AppEvent answer;
        bool timer_stopped;
    };
    // Yes and No answer with one id each. Back answers 0x1000066 with 0x100006C plus the kind in
    // the second field, so kind 12 gives 0x1000078 and kind 21 gives 0x1000081.
    const Case cases[] = {
        {4, kYesKey, {0x100005E, 0, 0, 0}, false},
        {4, kNoKey, {0x100005F, 0, 0, 0}, false},
        {16, kYesKey, {0x1000064, 0, 0, 0}, false},
        {17, kNoKey, {0x1000065, 0, 0, 0}, false},
        {9, kYesKey, {0x1000062, 0, 0, 0}, false},
        {8, kNoKey, {0x1000063, 0, 0, 0}, false},
        {18, kYesKey, {0x1000060, 0, 0, 0}, true},
        {18, kNoKey, {0x1000061, 0, 0, 0}, true},
        {0, kBackKey, {0x1000066, 0x100006C, 0, 0}, true},
        {12, kBackKey, {0x1000066, 0x100006C + 12, 0, 0}, true},
        {21, kBackKey, {0x1000066, 0x100006C + 21, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.kind} << " key " << c.key);
        // Prompting channel 1 proves the answer goes to that channel's ring while ring 0 stays
        // empty.
        Prompt(c.kind, 1);
        Press(c.key == kYesKey ? kYes : c.key == kNoKey ? kNo : kBack);
        EXPECT_EQ(Answers(1), std::vector<AppEvent>{c.answer});
        EXPECT_TRUE(Answers(0).empty());
        // Only kind 18 and the Back cases require the prompt slot to stop on the answer.
        if (c.timer_stopped) {
            EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_SENSOR_PROMPT), 0);
        }
        EXPECT_EQ(Top(), SCREEN_SENSOR_IDENT);  // the popup stays until the channel moves on
    }
}

TEST_F(SensorPrompt, TimeOutsAnswerForTheUser) {
    // Kind 18 times out after 120000 ms with the same id as No, plus 0x100007E in the second
    // field.
    Prompt(18);
    Elapse(119990);
    EXPECT_TRUE(Answers().empty());
    Elapse(10);
    EXPECT_EQ(Answers(), (std::vector<AppEvent>{{0x1000061, 0x100007E, 0, 0}}));
    EXPECT_EQ(Top(), SCREEN_SENSOR_IDENT);

    // Kind 2 times out after 5000 ms and answers as its Back key would.
    Prompt(2);
    Elapse(5000);
    EXPECT_EQ(Answers(), (std::vector<AppEvent>{{0x1000066, 0x100006C + 2, 0, 0}}));

    // "Sensor initializing": the time-out also arms the channel's state time-out.
    Prompt(20, 1);
    // Before the time-out, channel 1's state time-out slot is still stopped.
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_OZONE_STARTUP + 1), 0);
    Elapse(10000);
    EXPECT_EQ(Answers(1), (std::vector<AppEvent>{{0x1000066, 0x100006C + 20, 0, 0}}));
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_OZONE_STARTUP + 1), 1);
}

// Back on kind 20 arms channel 0's state time-out, just as its time-out does for channel 1 above.
TEST_F(SensorPrompt, BackOnSensorInitializingArmsTheStateTimeOut) {
    Prompt(20);
    Press(kBack);
    EXPECT_EQ(Answers(), (std::vector<AppEvent>{{0x1000066, 0x100006C + 20, 0, 0}}));
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_OZONE_STARTUP), 1);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_SENSOR_PROMPT), 0);
}

TEST_F(SensorPrompt, FullChannelRingKeepsThePopup) {
    Prompt(4);
    // The ring is filled until TryPut no longer returns 1; waiting is what it then holds.
    while (APP_QUEUE_TryPut(&ChannelEventRing[0], {CHANNEL_EVENT_RESET, 0, 0, 0}) == 1) {
    }
    const std::uint16_t waiting = APP_QUEUE_Count(&ChannelEventRing[0]);
    // With no room in the ring, the key handler returns 0 and the popup stays.
    EXPECT_EQ(Activate(kYes), 0u);
    Prompt(0);
    EXPECT_EQ(Activate(kBack), 0u);
    // The time-out is handed straight to the screen's handler, so it meets the same full ring.
    const AppEvent timeout{EVT_PROMPT_TIMEOUT, 0, 0, 0};
    EXPECT_EQ(
        Locked([&] { return UI_ScreenSensorIdent_HandleEvent(&UiTopScreen->header, &timeout); }),
        0u);
    EXPECT_EQ(Top(), SCREEN_SENSOR_IDENT);
    EXPECT_EQ(Answers().size(), waiting);
    // OnYes also returns 0 when given a null argument.
    EXPECT_EQ(Locked([] { return UI_ScreenSensorIdent_OnYes(nullptr); }), 0u);
}

TEST_F(SensorPrompt, LaterPromptRewritesTheOpenPopup) {
    Prompt(18);
    // Kept to prove that the later prompt reuses this screen instead of opening another.
    ScreenWidget* popup = UiTopScreen;
    const std::uint32_t free_items = GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS);
    // 60000 ms is half of kind 18's time-out, so nothing has answered yet.
    Elapse(60000);
    Prompt(2);  // restarts the timer for 5 s
    EXPECT_EQ(UiTopScreen, popup);
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_SCREENS), 8u);  // start screen and the popup
    EXPECT_FALSE(Has(kYes));
    EXPECT_TRUE(Has(kBack));
    EXPECT_EQ(ElementText(WID_MSG_TEXT), u"Ch1 Unknown Sensor");
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS), free_items + 1);  // Back for Yes and No
    // Just under kind 2's 5000 ms, counted from the Prompt(2) that restarted the slot.
    Elapse(4990);
    EXPECT_TRUE(Answers().empty());
    Prompt(1);  // no time-out: the timer stops
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_SENSOR_PROMPT), 0);
    // With the slot stopped, a further 60 s brings no answer.
    Elapse(60000);
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(ElementText(WID_MSG_TEXT), u"Ch1 Sensor Identifying...");
}

TEST_F(SensorPrompt, OpeningClearsThePromptPostedFlag) {
    // PostPrompt sets prompt_posted on channel 1's machine, and the popup clears it once it opens.
    // Channel index 1 shows as "Ch2".
    APP_CHANNEL_PostPrompt(1, 5);
    ASSERT_EQ(APP_CHANNEL_GetMachineState(1)->prompt_posted, 1);
    Pass(2);
    ASSERT_EQ(Top(), SCREEN_SENSOR_IDENT);
    EXPECT_EQ(APP_CHANNEL_GetMachineState(1)->prompt_posted, 0);
    EXPECT_EQ(ElementText(WID_MSG_TEXT), u"Ch2 Stand by");
}

// Every shown key of the popup is a touch area of its page and a selectable object.
TEST_F(SensorPrompt, KeysAreOnThePage) {
    // Kinds 0, 4 and 1 cover Back alone, Yes with No, and no key at all.
    for (std::uint8_t kind : {0, 4, 1}) {
        SCOPED_TRACE(int{kind});
        Prompt(kind);
        // Drawing builds the touch area list that the loop below reads.
        Locked([] { return GUI_DrawScreen(&UiTopScreen->header); });
        for (std::uint32_t id : {kYes, kNo, kBack}) {
            const ItemDescriptor* row = UI_Item_FindDescriptor(id);
            bool touch = false;
            for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
                // A key is touchable when some touch area's touch_id equals its descriptor's
                // element.
                touch = touch || GUI_TouchAreas()[k].touch_id == row->element;
            }
            EXPECT_EQ(touch, Has(id)) << id;
            if (Has(id)) {
                // The key's highlight id must be found among the page's selectable objects.
                EXPECT_GE(GUI_FindSelectable(static_cast<std::uint8_t>(row->highlight), -1), 0);
            }
        }
    }
}

TEST_F(SensorPrompt, ReferenceImages) {
    Sensor("QDX-PH 12", 0);
    Prompt(9);
    // Compares the frame now drawn with the named reference image.
    test_support::ExpectFrame("sensor_prompt_change_sensor");
    Prompt(18);
    test_support::ExpectFrame("sensor_prompt_polarization");
}

}  // namespace
