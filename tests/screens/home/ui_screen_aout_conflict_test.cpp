// The analog output conflict popup, driven through the UI step by a small asking screen whose
// item asks the way the output set-up's channel field does (requester 1) or the PID screen's
// output choice does (requester 2): the owner found and described, "Yes" releasing the owner in
// its edit copy before the asking item stores its choice, "No" changing nothing, and the pending
// releases applied or reloaded by the asking screen's save or discard.
#include "ui_screen_aout_conflict.h"

#include <gtest/gtest.h>

#include "app_aout.h"
#include "app_pid.h"
#include "home_screen_test_support.h"
#include "screen_test.h"

namespace {

using home_screen_test::HomeScreens;

constexpr std::uint32_t kAskScreen = home_screen_test::kTestScreen;
constexpr std::uint32_t kAskItem = 12320;
constexpr std::uint8_t kNone = 0xFF;
// Options of the asking item: "None", then output or channel numbers.
constexpr std::uint16_t kOptions[] = {TEXT_ID_EMPTY, 1129, 1130, 1131, 1132};

std::uint8_t g_requester = 1;
std::uint8_t g_output = 0;
std::uint32_t g_stored = 0;  // choices the asking item stored

// Requester 1 gives output g_output the source of channel (option - 1), measurement 1 ("None":
// 255); requester 2 gives PID output 1 the output numbered by the option.
std::uint32_t AskHandler(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const auto option = static_cast<std::uint16_t>(event->argument3);
    const std::uint8_t output = g_requester == 1 ? g_output : static_cast<std::uint8_t>(option - 1);
    if (UI_ScreenAoutConflict_Open(kAskItem, g_requester, option, output, kOptions) == 1) {
        return 1;
    }
    if (g_requester == 1) {
        UiEditCopies.aout[output].source =
            option == 0 ? kNone : static_cast<std::uint8_t>((option - 1) * 4);
    } else {
        UiEditCopies.pid.analog_output[0] = static_cast<std::uint8_t>(option);
    }
    ++g_stored;
    return 1;
}
ScreenWidget* BuildAskScreen(ScreenWidget* opener, std::uint32_t) {
    ScreenWidget* screen = GUI_CreateScreen(kAskScreen, 2226, nullptr, opener, 0, nullptr, nullptr);
    UI_Widget_ResetTemplates();
    GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(kAskItem), nullptr, AskHandler,
                   nullptr);
    return screen;
}
constexpr ScreenBuilderRow kAskScreens[] = {{kAskScreen, BuildAskScreen}};

class AoutConflict : public HomeScreens {
  protected:
    void SetUp() override {
        HomeScreens::SetUp();
        UiScreenRegistration registration = UI_Main_GetScreenRegistration();
        registration.builders[0] = kAskScreens;  // in place of the fixture's test screen
        registration.builder_counts[0] = std::size(kAskScreens);
        UI_Main_RegisterScreens(&registration);
        g_requester = 1;
        g_output = 0;
        g_stored = 0;
        // Stored: output 3 on channel 1 measurement 2, the others free; PID output 1 on output 2.
        for (std::uint8_t k = 0; k < APP_AOUT_COUNT; ++k) {
            APP_AOUT_GetConfig(k)->source = kNone;
        }
        APP_AOUT_GetConfig(2)->source = 1;
        APP_PID_GetSettings()->analog_output[0] = 2;
        APP_PID_GetSettings()->analog_output[1] = 0;
        UI_EditCopy_LoadAout();
        UI_EditCopy_LoadPid();
        std::fill(std::begin(UiEditCopies.aout_conflict), std::end(UiEditCopies.aout_conflict), 0);
        Open(kAskScreen);
        ASSERT_EQ(Top(), kAskScreen);
    }
    static std::u16string ElementText(std::uint32_t id) {
        return UI_Element_FindTemplate(id)->text;
    }
    static void Ask(std::uint8_t requester, std::uint8_t output, std::uint16_t option) {
        g_requester = requester;
        g_output = output;
        Choose(kAskItem, kOptions[option], option);
    }
};

// PID output 1 holds output 2; channel 1 (or "None") for output 2 asks first: "#2" on "PID 1
// Out 1". "No" keeps both copies; "Yes" frees the output in the PID copy and the asking item
// then stores channel 1.
TEST_F(AoutConflict, MeasurementAsksForAPidOutput) {
    for (const std::uint16_t option : {std::uint16_t{1}, std::uint16_t{0}}) {
        SCOPED_TRACE(option);
        Ask(1, 1, option);
        ASSERT_EQ(Top(), SCREEN_AOUT_CONFLICT);
        EXPECT_EQ(UiTopScreen->full_screen, 0);
        EXPECT_EQ(ElementText(WID_AOUT_CONFLICT_OUTPUT), u"#2");
        EXPECT_EQ(ElementText(WID_AOUT_CONFLICT_OWNER), u"PID 1 Out 1");
        EXPECT_EQ(Text(ITEM_AOUT_CONFLICT_YES), u"Yes");
        EXPECT_EQ(Text(ITEM_AOUT_CONFLICT_NO), u"No");
        Press(ITEM_AOUT_CONFLICT_NO);
        ASSERT_EQ(Top(), kAskScreen);
        EXPECT_EQ(UiEditCopies.pid.analog_output[0], 2);
        EXPECT_EQ(UiEditCopies.aout[1].source, kNone);
        EXPECT_EQ(g_stored, 0u);
    }

    Ask(1, 1, 1);
    ASSERT_EQ(Top(), SCREEN_AOUT_CONFLICT);
    Press(ITEM_AOUT_CONFLICT_YES);
    ASSERT_EQ(Top(), kAskScreen);
    EXPECT_EQ(UiEditCopies.pid.analog_output[0], 0);
    EXPECT_EQ(UiEditCopies.aout[1].source, 0);
    EXPECT_EQ(g_stored, 1u);
    EXPECT_EQ(APP_PID_GetSettings()->analog_output[0], 2) << "the copy only, until saved";
}

// Output 3 carries channel 1 measurement 2; the PID screen choosing output 3 names "Chan 1 M 2",
// and "Yes" takes the output's source away.
TEST_F(AoutConflict, PidAsksForAMeasurementOutput) {
    Ask(2, 2, 3);
    ASSERT_EQ(Top(), SCREEN_AOUT_CONFLICT);
    EXPECT_EQ(ElementText(WID_AOUT_CONFLICT_OUTPUT), u"#3");
    EXPECT_EQ(ElementText(WID_AOUT_CONFLICT_OWNER), u"Chan 1 M 2");
    Press(ITEM_AOUT_CONFLICT_YES);
    ASSERT_EQ(Top(), kAskScreen);
    EXPECT_EQ(UiEditCopies.aout[2].source, kNone);
    EXPECT_EQ(UiEditCopies.pid.analog_output[0], 3);
}

// The popup as drawn, every shown button touchable.
TEST_F(AoutConflict, PopupAsDrawn) {
    Ask(1, 1, 1);
    ASSERT_EQ(Top(), SCREEN_AOUT_CONFLICT);
    UI_Main_Process();
    test_support::ExpectFrame("aout_conflict");
    ExpectShownItemsTouchable();
}

// An output nobody else holds asks nothing; the requester's own kind never counts as an owner.
TEST_F(AoutConflict, FreeOutputsAndOwnKindAskNothing) {
    struct Case {
        std::uint8_t requester;
        std::uint8_t output;
        std::uint16_t option;
    };
    // The PID output first wanders over free outputs back to its own, then measurements take
    // outputs the PID output does not hold and one they hold already.
    constexpr Case kCases[] = {{2, 0, 1}, {2, 3, 4}, {2, 1, 2}, {1, 0, 1}, {1, 3, 2}, {1, 2, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int{c.requester} << " output " << int{c.output});
        const std::uint32_t before = g_stored;
        Ask(c.requester, c.output, c.option);
        EXPECT_EQ(Top(), kAskScreen);
        EXPECT_EQ(g_stored, before + 1);
    }
    EXPECT_EQ(UiEditCopies.aout_conflict[1] + UiEditCopies.aout_conflict[2], 0);
}

// A "Yes" whose answer cannot reach the asking item (full event ring) releases nothing.
TEST_F(AoutConflict, YesOnAFullRingKeepsTheOwner) {
    Ask(1, 1, 1);
    ASSERT_EQ(Top(), SCREEN_AOUT_CONFLICT);
    MenuItemWidget* yes = Item(ITEM_AOUT_CONFLICT_YES);
    ASSERT_NE(yes, nullptr);
    while (APP_QUEUE_TryPut(&GuiEventQueue, {EVT_TICK, 0, 0, 0}) == 1) {
    }
    {
        std::lock_guard lock(GUI_DisplayLock());
        UI_ScreenAoutConflict_OnYes(yes);
    }
    APP_QUEUE_Reset(&GuiEventQueue);
    EXPECT_EQ(UiEditCopies.pid.analog_output[0], 2);
    EXPECT_EQ(UiEditCopies.aout_conflict[2], 0);
}

// Save applies every pending release, discard reloads every one, even when a later question
// found no owner or the other kind and so overwrote the request's owner: a PID release left
// unapplied would let the controller and the measurement both drive output 2.
TEST_F(AoutConflict, PendingReleasesSurviveLaterQuestions) {
    enum class Later { kFreeOutput, kOtherKind };
    for (const bool save : {true, false}) {
        for (const Later later : {Later::kFreeOutput, Later::kOtherKind}) {
            SCOPED_TRACE(testing::Message()
                         << (save ? "save" : "discard") << " " << static_cast<int>(later));
            APP_AOUT_GetConfig(1)->source = kNone;
            APP_AOUT_GetConfig(2)->source = 1;
            APP_PID_GetSettings()->analog_output[0] = 2;
            UI_EditCopy_LoadAout();
            UI_EditCopy_LoadPid();

            Ask(1, 1, 1);  // output 2 from PID output 1
            Press(ITEM_AOUT_CONFLICT_YES);
            ASSERT_EQ(Top(), kAskScreen);
            if (later == Later::kFreeOutput) {
                Ask(1, 0, 2);  // output 1: nobody else holds it
                EXPECT_EQ(Top(), kAskScreen);
            } else {
                Ask(2, 2, 3);  // output 3 from its measurement
                ASSERT_EQ(Top(), SCREEN_AOUT_CONFLICT);
                Press(ITEM_AOUT_CONFLICT_YES);
                ASSERT_EQ(Top(), kAskScreen);
            }

            {
                std::lock_guard lock(GUI_DisplayLock());
                if (save) {
                    UI_ScreenAoutConflict_ApplyPending();
                } else {
                    UI_ScreenAoutConflict_ReloadPending();
                }
            }
            EXPECT_EQ(UiEditCopies.aout_conflict[0], 0);
            EXPECT_EQ(UiEditCopies.aout_conflict[1], 0);
            EXPECT_EQ(UiEditCopies.aout_conflict[2], 0);
            const PidSettings& pid = *APP_PID_GetSettings();
            if (save) {
                EXPECT_EQ(pid.analog_output[0], later == Later::kOtherKind ? 3 : 0);
                EXPECT_EQ(APP_AOUT_GetConfig(2)->source, later == Later::kOtherKind ? kNone : 1);
            } else {
                EXPECT_EQ(pid.analog_output[0], 2);
                EXPECT_EQ(UiEditCopies.pid.analog_output[0], 2);
                EXPECT_EQ(UiEditCopies.aout[2].source, 1);
            }
        }
    }
}

}  // namespace
