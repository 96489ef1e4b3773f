// The Display set-up screen opened by id on the real UI step: the brightness editors' levels,
// the light time and tag entries, the backlight choice and the save question.
#include "ui_screen_display_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app_backlight.h"
#include "app_screen.h"
#include "app_settings_output.h"
#include "gui_dynamic_text.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_setup_test_support.h"

namespace {

// Text ids of the two backlight drop-down entries: kAutoOff goes with index 0 and dimming_mode 0,
// and kAutoDim goes with index 1 and dimming_mode 1.
constexpr std::uint16_t kAutoOff = 1783;
constexpr std::uint16_t kAutoDim = 1784;

// Each test starts from a saved record with a one-space tag, dimming_mode 0, 5 minutes, brightness
// level 32 and dim level 16, held both live and in the edit copy.
class DisplaySetup : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        DisplaySettings settings{};
        std::strcpy(settings.tag, " ");
        settings.dimming_mode = 0;
        settings.dimming_minutes = 5;
        settings.brightness = 32;
        settings.dim_brightness = 16;
        Store(settings);
    }
    // Writes the record live, into the edit copy and into the stored parameters, so that a No
    // answer has a saved record to return to; the save must report 1.
    static void Store(const DisplaySettings& settings) {
        *APP_BACKLIGHT_GetSettings() = settings;
        UiEditCopies.display = settings;
        ASSERT_EQ(APP_SETTINGS_SaveDisplay(APP_BACKLIGHT_GetSettings()), 1);
    }
    static void OpenDisplay() {
        Open(SCREEN_DISPLAY_SETUP);
        ASSERT_EQ(Top(), SCREEN_DISPLAY_SETUP);
    }
    static NumberEditWidget* Editor(std::uint32_t id) { return Find<NumberEditWidget>(id); }
    // The keyboard opened by row, answered with text.
    static void Enter(std::uint32_t row, const KeyboardRequest& request, const char* text) {
        Tap(row);
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        // Fills the request's own buffer, sized max_length plus one for the terminator, the way
        // the keyboard would before the result is posted for the row.
        GUI_WidenText(request.value, request.max_length + 1U, text);
        Post({EVT_RETURN_RESULT, row, 0, 0});
        ASSERT_EQ(Top(), SCREEN_DISPLAY_SETUP);
    }
    // Back on the edited screen raises the save question, and the given answer decides whether the
    // edits are stored or discarded.
    static void LeaveAnswering(std::uint32_t answer) {
        Back();
        ASSERT_EQ(Top(), SCREEN_QUESTION);
        Tap(answer);
    }
};

// One key press moves one level; the editors stop at level 1 (3.125 %) and level 32 (100 %).
TEST_F(DisplaySetup, BrightnessKeysStepOneLevelAndStopAtTheEnds) {
    struct Case {
        std::uint32_t stored;
        std::uint32_t key;
        std::uint32_t presses;
        std::uint32_t level;
        float percent;
    };
    // The percent is the level times 3.125, so level 4 is 12.5 and level 32 is 100. For {31, plus,
    // 3} the level reaches 32 on the first press and stays there, and for {2, minus, 3} it stops
    // at 1. A stored 0 ends at level 2 after one plus press.
    const Case cases[] = {
        {3, WID_DISPLAY_MAX_PLUS, 1, 4, 12.5F},    {3, WID_DISPLAY_MAX_MINUS, 1, 2, 6.25F},
        {2, WID_DISPLAY_MAX_MINUS, 3, 1, 3.125F},  {31, WID_DISPLAY_MAX_PLUS, 3, 32, 100.0F},
        {17, WID_DISPLAY_MAX_MINUS, 1, 16, 50.0F}, {0, WID_DISPLAY_MAX_PLUS, 1, 2, 6.25F},
        {3, WID_DISPLAY_DIM_PLUS, 1, 4, 12.5F},    {3, WID_DISPLAY_DIM_MINUS, 1, 2, 6.25F},
        {1, WID_DISPLAY_DIM_MINUS, 2, 1, 3.125F},  {32, WID_DISPLAY_DIM_PLUS, 1, 32, 100.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " key " << c.key);
        const bool max = c.key == WID_DISPLAY_MAX_PLUS || c.key == WID_DISPLAY_MAX_MINUS;
        // Each case starts from the live record and changes only the level under test, and the No
        // that ends every case leaves nothing behind for the next one.
        DisplaySettings settings = *APP_BACKLIGHT_GetSettings();
        (max ? settings.brightness : settings.dim_brightness) = c.stored;
        Store(settings);
        OpenDisplay();
        for (std::uint32_t k = 0; k < c.presses; ++k) {
            Tap(c.key);
        }
        NumberEditWidget* editor = Editor(max ? WID_DISPLAY_MAX : WID_DISPLAY_DIM);
        ASSERT_NE(editor, nullptr);
        EXPECT_FLOAT_EQ(editor->value, c.percent);
        const DisplaySettings& edit = UiEditCopies.display;
        EXPECT_EQ(max ? edit.brightness : edit.dim_brightness, c.level);
        // The UiVar percent is the percent cut to a byte, so 12.5 reads 12 and 3.125 reads 3.
        EXPECT_EQ(max ? UiVar_display_max_percent : UiVar_display_dim_percent,
                  static_cast<std::uint8_t>(c.percent));
        if (max) {
            // Only the maximum editor is checked against the brightness that the screen reports as
            // being edited.
            EXPECT_EQ(APP_SCREEN_GetEditedBrightness(), c.level);
        }
        LeaveAnswering(ITEM_NO);
    }
}

TEST_F(DisplaySetup, LightTimeIsShownAndStoredInWholeMinutes) {
    OpenDisplay();
    EXPECT_EQ(Text(WID_DISPLAY_LIGHT_TIME), "5");
    const KeyboardRequest& r = UiDisplaySetup.time_request;
    // "12.6" comes back as "13", so the entry is rounded to whole minutes rather than cut; the
    // request limits it to 0 to 60 and four characters.
    Enter(WID_DISPLAY_LIGHT_TIME, r, "12.6");
    EXPECT_EQ(r.unit, UNIT_CODE_MINUTES);
    EXPECT_EQ(r.title, 919);
    EXPECT_EQ(r.maximum, 60.0);
    EXPECT_EQ(r.minimum, 0.0);
    EXPECT_EQ(r.max_length, 4);
    EXPECT_EQ(Text(WID_DISPLAY_LIGHT_TIME), "13");
    EXPECT_EQ(UiEditCopies.display.dimming_minutes, 13U);
}

// The tag takes twelve characters; the thirteenth byte stays the terminator, and characters
// outside ASCII are not stored as they are.
TEST_F(DisplaySetup, TagKeepsItsTerminator) {
    OpenDisplay();
    EXPECT_EQ(Text(WID_DISPLAY_TAG), " ");
    const KeyboardRequest& r = UiDisplaySetup.tag_request;
    // Twelve characters fill the tag exactly, and byte 12 must still be the terminator.
    Enter(WID_DISPLAY_TAG, r, "TAG-45678901");
    EXPECT_EQ(r.kind, UI_KEYBOARD_TEXT);
    EXPECT_EQ(r.max_length, 12);
    EXPECT_EQ(r.title, 1867);
    EXPECT_EQ(std::string(UiEditCopies.display.tag), "TAG-45678901");
    EXPECT_EQ(UiEditCopies.display.tag[12], '\0');
    EXPECT_EQ(Text(WID_DISPLAY_TAG), "TAG-45678901");

    Tap(WID_DISPLAY_TAG);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    // A UTF-16 answer with the non-ASCII é between two ASCII letters; it is stored as '?'.
    GUI_CopyText16(r.value, r.max_length + 1U, u"P\u00e9H");
    Post({EVT_RETURN_RESULT, WID_DISPLAY_TAG, 0, 0});
    EXPECT_EQ(std::string(UiEditCopies.display.tag), "P?H");
}

TEST_F(DisplaySetup, BacklightChoiceSetsTheMode) {
    OpenDisplay();
    // The row's text id follows dimming_mode. It starts at auto off, moves to auto dim with index
    // 1 and goes back with index 0.
    EXPECT_EQ(*Find(WID_DISPLAY_BACKLIGHT)->text_id, kAutoOff);
    Tap(WID_DISPLAY_BACKLIGHT);
    ASSERT_EQ(ChoiceList.count, 2);
    EXPECT_EQ(ChoiceList.text_ids[1], kAutoDim);
    Choose(WID_DISPLAY_BACKLIGHT, kAutoDim, 1);
    EXPECT_EQ(UiEditCopies.display.dimming_mode, 1);
    EXPECT_EQ(*Find(WID_DISPLAY_BACKLIGHT)->text_id, kAutoDim);
    Choose(WID_DISPLAY_BACKLIGHT, kAutoOff, 0);
    EXPECT_EQ(UiEditCopies.display.dimming_mode, 0);
}

// Yes stores the edits in parameters 330-334; No takes the stored record back.
TEST_F(DisplaySetup, YesStoresTheRecordAndNoDiscardsTheEdits) {
    OpenDisplay();
    Enter(WID_DISPLAY_LIGHT_TIME, UiDisplaySetup.time_request, "20");
    Choose(WID_DISPLAY_BACKLIGHT, kAutoDim, 1);
    Tap(WID_DISPLAY_DIM_MINUS);
    // After edits and No, the edit copy returns to the stored 5 minutes, mode 0 and dim level 16,
    // and parameter 332 still holds 5.
    LeaveAnswering(ITEM_NO);
    EXPECT_EQ(UiEditCopies.display.dimming_minutes, 5U);
    EXPECT_EQ(UiEditCopies.display.dimming_mode, 0);
    EXPECT_EQ(UiEditCopies.display.dim_brightness, 16U);
    EXPECT_EQ(Param<std::uint32_t>(332), 5U);

    OpenDisplay();
    Enter(WID_DISPLAY_TAG, UiDisplaySetup.tag_request, "PH-1");
    Enter(WID_DISPLAY_LIGHT_TIME, UiDisplaySetup.time_request, "20");
    Choose(WID_DISPLAY_BACKLIGHT, kAutoDim, 1);
    // The maximum goes from 32 down to 31 and the dim level from 16 up to 17. Yes writes them to
    // 333 and 334, and the live brightness follows to 31.
    Tap(WID_DISPLAY_MAX_MINUS);
    Tap(WID_DISPLAY_DIM_PLUS);
    LeaveAnswering(ITEM_YES);
    char tag[APP_BACKLIGHT_TAG_SIZE] = {};
    // The tag is read back from parameter 330 as a string into a buffer of the tag's size.
    APP_CONFDATA_GetParam(330, APP_CONFDATA_ELEMENT_SINGLE, tag, sizeof tag);
    EXPECT_EQ(std::string(tag), "PH-1");
    EXPECT_EQ(Param<std::uint8_t>(331), 1);
    EXPECT_EQ(Param<std::uint32_t>(332), 20U);
    EXPECT_EQ(Param<std::uint32_t>(333), 31U);
    EXPECT_EQ(Param<std::uint32_t>(334), 17U);
    EXPECT_EQ(APP_BACKLIGHT_GetSettings()->brightness, 31U);
}

}  // namespace
