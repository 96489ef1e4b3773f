// The on-screen keyboard: multi-tap letters against a virtual 2-s character timer, deletes,
// numbers with sign, point and prefix, the entry check with its notes, and back.
#include "ui_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_timer.h"
#include "gui_draw.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_screen.h"
#include "gui_test_support.h"
#include "screen_test.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"

namespace {

constexpr std::uint8_t kDelete = 9;
constexpr std::uint32_t kTarget = 12289;

class UiKeyboard : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        APP_TIMER_Stop(APP_TIMER_SLOT_WIDGET_DELAY);
        UiVar_note_line_2[0] = 0;
        opener_ = GUI_CreateScreen(SCREEN_CAL_MENU, 2226, nullptr, nullptr, 0, nullptr, nullptr);
    }
    void TearDown() override {
        APP_TIMER_Stop(APP_TIMER_SLOT_WIDGET_DELAY);
        UI_Handle_Release(handle_);
    }

    void Open(std::uint8_t kind, const char16_t* initial, std::uint8_t max_length = 12) {
        std::u16string(initial).copy(buffer_, 15);
        request_.item = kTarget;
        request_.kind = kind;
        request_.title = TEXT_ID_NOTE;
        request_.max_length = max_length;
        request_.value = buffer_;
        handle_ = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&request_));
        screen_ = UI_ScreenKeyboard_Build(opener_, handle_);
        ASSERT_NE(screen_, nullptr);
        editor_ = reinterpret_cast<KeyboardEditorWidget*>(
            UI_Widget_FindById(&screen_->header, WID_KEYBOARD_EDITOR));
        ASSERT_NE(editor_, nullptr);
        APP_QUEUE_Reset(&GuiEventQueue);
    }
    void Send(std::uint32_t code, std::uint32_t b = 0) {
        const AppEvent event{code, WID_KEYBOARD_EDITOR, b, 0};
        editor_->header.handler(&editor_->header, &event);
    }
    void Key(std::uint8_t k) {
        Send(EVT_KEYBOARD_CHAR, k);
        Tick();  // presses in a row come within the 2 s
    }
    void Tick() { APP_TIMER_TickRange(APP_TIMER_SLOT_WIDGET_DELAY, APP_TIMER_SLOT_WIDGET_DELAY); }
    // 2 s without a key: the expiry reaches the editor as the UI step delivers it.
    void Pause() {
        Tick();
        Tick();
        if (APP_TIMER_IsExpired(APP_TIMER_SLOT_WIDGET_DELAY) != 0) {
            APP_TIMER_Stop(APP_TIMER_SLOT_WIDGET_DELAY);
            Send(EVT_KEYBOARD_TIMEOUT);
        }
    }
    std::u16string Entry() const {
        char16_t text[UI_KEYBOARD_BOXES + 1];
        UI_Keyboard_ReadEntry(editor_, text, sizeof text / sizeof text[0]);
        return text;
    }
    // The frame with only rows first..end-1 kept (the rest blank).
    static std::vector<std::uint8_t> Rows(int first, int end) {
        std::vector<std::uint8_t> frame(GUI_FRAME_BYTES, 0);
        std::copy(GUI_GetFrameBuffer() + first * GUI_STRIDE,
                  GUI_GetFrameBuffer() + end * GUI_STRIDE, frame.begin() + first * GUI_STRIDE);
        return frame;
    }
    // The row of the boxes and the unit text (y 30-70): where the highlight goes after keys sent
    // straight to the editor is not at stake there.
    static std::vector<std::uint8_t> BoxesRow() { return Rows(30, 71); }
    std::u16string NoteMessage() const { return UiVar_note_line_2; }
    bool Posted(std::uint32_t code, AppEvent* out = nullptr) {
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) != 0) {
            if (event.code == code) {
                if (out != nullptr) {
                    *out = event;
                }
                return true;
            }
        }
        return false;
    }

    ScreenWidget* opener_ = nullptr;
    ScreenWidget* screen_ = nullptr;
    KeyboardEditorWidget* editor_ = nullptr;
    KeyboardRequest request_{};
    char16_t buffer_[16] = {};
    std::uint32_t handle_ = 0;
};

// Key 0, a pause, key 0 twice within 2 s: "AB". After the pause a short delete takes the B back
// (cursor on box 1); a long delete empties everything.
TEST_F(UiKeyboard, MultiTapLettersAndDeletes) {
    Open(UI_KEYBOARD_TEXT, u"");
    Key(0);
    Pause();
    Key(0);
    Key(0);
    EXPECT_EQ(Entry(), u"AB");
    Pause();
    EXPECT_EQ(editor_->cursor, 2);
    Send(EVT_KEYBOARD_DELETE, 0);
    EXPECT_EQ(Entry(), u"A");
    EXPECT_EQ(editor_->cursor, 1);
    EXPECT_EQ(UiVar_keyboard_key_9_label, KEY_LABEL_DELETE_INPUT);

    Key(1);
    Pause();
    EXPECT_EQ(Entry(), u"AD");
    Send(EVT_KEYBOARD_DELETE, 3);
    EXPECT_EQ(Entry(), u"");
    EXPECT_EQ(editor_->cursor, 0);
}

// Three taps select C; another key commits it and starts M in the next box. The first key
// replaces an initial entry.
TEST_F(UiKeyboard, AnotherKeyCommitsTheLetter) {
    Open(UI_KEYBOARD_TEXT, u"OLD");
    EXPECT_EQ(Entry(), u"OLD");
    EXPECT_EQ(editor_->cursor, 2);
    Key(0);
    Key(0);
    Key(0);
    Key(5);
    EXPECT_EQ(Entry(), u"CM");
}

// The mode key cycles the text layouts and relabels the keys (hidden keys get state 255); in
// digit mode each digit moves the cursor on.
TEST_F(UiKeyboard, ModesOfAText) {
    Open(UI_KEYBOARD_TEXT, u"");
    EXPECT_EQ(UiVar_keyboard_key_0_label, KEY_LABEL_CAPITALS);
    Send(EVT_KEYBOARD_MODE, 4);
    EXPECT_EQ(UiVar_keyboard_key_0_label, KEY_LABEL_SMALL);
    EXPECT_EQ(UiVar_keyboard_key_12_state, ITEM_STATE_HIDDEN);
    Key(0);
    Send(EVT_KEYBOARD_MODE, 4);  // the pending letter is kept and the cursor moves on
    EXPECT_EQ(editor_->mode, KEYBOARD_MODE_DIGITS);
    EXPECT_EQ(UiVar_keyboard_key_12_state, ITEM_STATE_SHOWN);
    Key(0);
    Key(13);
    EXPECT_EQ(Entry(), u"a10");
    Send(EVT_KEYBOARD_MODE, 4);
    EXPECT_EQ(editor_->mode, KEYBOARD_MODE_CAPITALS);
}

// Back posts {EVT_BACK, 1, 3, item} and leaves the request's buffer as it was.
TEST_F(UiKeyboard, BackLeavesTheBuffer) {
    Open(UI_KEYBOARD_TEXT, u"KEEP");
    Key(0);
    Send(EVT_KEYBOARD_BACK, 100);
    AppEvent back{};
    ASSERT_TRUE(Posted(EVT_BACK, &back));
    EXPECT_EQ(back.argument1, 1u);
    EXPECT_EQ(back.argument2, 3u);
    EXPECT_EQ(back.argument3, kTarget);
    EXPECT_EQ(std::u16string(buffer_), u"KEEP");
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_WIDGET_DELAY), 0);
}

// An initial entry longer than the maximum length: only that many characters are taken.
TEST_F(UiKeyboard, InitialEntryIsCutToTheMaximumLength) {
    Open(UI_KEYBOARD_TEXT, u"ABCDEFGHIJKLMNO", 3);
    EXPECT_EQ(Entry(), u"ABC");
    EXPECT_EQ(editor_->cursor, 2);
    EXPECT_EQ(UiVar_keyboard_box_3[0], 0);
    Open(UI_KEYBOARD_TEXT, u"ABCDEFGHIJKLMNO", 40);
    EXPECT_EQ(Entry(), u"ABCDEFGHIJKL");
}

// Enter: a blank entry and a number above the maximum are refused with their notes and the
// keyboard stays; an accepted text goes into the buffer with EVT_RETURN_RESULT.
TEST_F(UiKeyboard, EntryCheckNotes) {
    Open(UI_KEYBOARD_NUMBER, u"", 9);
    request_.maximum = 14.0;
    request_.minimum = 0.0;
    Send(EVT_KEYBOARD_ENTER, 14);
    EXPECT_EQ(NoteMessage(), u"Please enter a value. Blank entries are not permitted.");
    Key(0);
    Key(6);
    EXPECT_EQ(Entry(), u"15");
    Send(EVT_KEYBOARD_ENTER, 14);
    EXPECT_EQ(NoteMessage(), u"Invalid Entry.  Value is too high.");
    EXPECT_FALSE(Posted(EVT_RETURN_RESULT));
    request_.minimum = 1.0;
    Send(EVT_KEYBOARD_DELETE, 3);
    Key(13);
    EXPECT_EQ(Entry(), u"0");
    Send(EVT_KEYBOARD_ENTER, 14);
    EXPECT_EQ(NoteMessage(), u"Invalid Entry.  Value is too low.");
    EXPECT_FALSE(Posted(EVT_RETURN_RESULT));
}

TEST_F(UiKeyboard, AcceptedEntryReturnsTheResult) {
    Open(UI_KEYBOARD_TEXT, u"X", 5);
    Key(6);
    Key(6);
    Send(EVT_KEYBOARD_ENTER, 14);
    AppEvent result{};
    ASSERT_TRUE(Posted(EVT_RETURN_RESULT, &result));
    EXPECT_EQ(result.argument1, kTarget);
    EXPECT_EQ(std::u16string(buffer_), u"Q");
}

// The sign key puts '-' before "12", then turns it into '+'; a second point is refused.
TEST_F(UiKeyboard, SignAndPoint) {
    Open(UI_KEYBOARD_NUMBER, u"", 9);
    Key(0);
    Key(1);
    Key(3);
    EXPECT_EQ(Entry(), u"-12");
    Key(3);
    EXPECT_EQ(Entry(), u"+12");
    Key(8);
    Key(5);
    Key(8);
    Key(6);
    EXPECT_EQ(Entry(), u"+12.45");
}

// Unit 32 (sensor current) in prefix 5 ("µ"): "2" is 2000 nA, above a maximum of 1000. The
// prefix layout of selector 0 offers M to n; choosing "µ" sets page variable 372.
TEST_F(UiKeyboard, PrefixScalesTheNumber) {
    request_.unit = 32;
    request_.prefix = 6;
    request_.selector = 0;
    request_.maximum = 1000.0;
    request_.minimum = 0.0;
    Open(UI_KEYBOARD_NUMBER, u"", 9);
    EXPECT_EQ(UiVar_keyboard_prefix, 6);
    Send(EVT_KEYBOARD_MODE, 4);
    EXPECT_EQ(editor_->mode, KEYBOARD_MODE_PREFIX);
    EXPECT_EQ(UiVar_keyboard_key_0_label, KEY_LABEL_PREFIX + 1);
    EXPECT_EQ(UiVar_keyboard_key_5_label, KEY_LABEL_PREFIX + 5);
    EXPECT_EQ(UiVar_keyboard_key_7_state, ITEM_STATE_HIDDEN);
    EXPECT_EQ(UiVar_keyboard_key_10_state, ITEM_STATE_HIDDEN);
    Key(5);
    EXPECT_EQ(UiVar_keyboard_prefix, 5);
    Send(EVT_KEYBOARD_MODE, 4);
    Key(1);
    Send(EVT_KEYBOARD_ENTER, 14);
    EXPECT_EQ(NoteMessage(), u"Invalid Entry.  Value is too high.");

    // Without a prefix layout the mode key keeps the number layout.
    request_.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    Open(UI_KEYBOARD_NUMBER, u"", 9);
    Send(EVT_KEYBOARD_MODE, 4);
    EXPECT_EQ(editor_->mode, KEYBOARD_MODE_NUMBER);
}

// The unit text beside the boxes reads the prefix and the unit name as one ("mS/cm"), and a prefix
// key rewrites it at once: the frame after the key equals a fresh load of the page in that state
// (a shorter text leaves nothing of the longer one), and the page variable 372 holds the prefix.
TEST_F(UiKeyboard, PrefixKeysRewriteTheUnitTextBesideTheBoxes) {
    request_.unit = 3;  // S/cm, prefix row 0: M k (none) m µ n
    request_.prefix = 4;
    request_.selector = 0;
    request_.maximum = 2.0;
    Open(UI_KEYBOARD_NUMBER, u"1.413", 9);
    EXPECT_EQ(std::u16string(UiVar_keyboard_unit_text), u"mS/cm");
    EXPECT_EQ(std::u16string(UiVar_keyboard_unit_name), u"S/cm") << "the unit's name alone";
    GUI_DrawScreen(&screen_->header);
    Send(EVT_KEYBOARD_MODE, 4);
    const struct {
        std::uint8_t key;
        std::uint8_t prefix;
        const char16_t* unit_text;
    } cases[] = {
        {5, 5, u"µS/cm"},
        {2, 3, u"S/cm"},
        {0, 1, u"MS/cm"},
        {6, 6, u"nS/cm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Key(c.key);
        EXPECT_EQ(UiVar_keyboard_prefix, c.prefix);
        EXPECT_EQ(std::u16string(UiVar_keyboard_unit_text), c.unit_text);
        GUI_RedrawObjects();
        const std::vector<std::uint8_t> keyed = BoxesRow();
        GUI_DrawScreen(&screen_->header);
        EXPECT_TRUE(
            test_support::FramesMatch("keyboard_prefix_keyed", BoxesRow().data(), keyed.data()));
    }
    EXPECT_EQ(Entry(), u"1.413") << "a prefix key types nothing";
}

// A check function replaces the range check; its results 8 and 10 have notes of their own and
// any other unknown index shows the out-of-range note.
TEST_F(UiKeyboard, CheckFunctionNotes) {
    static std::uint16_t verdict = 0;
    request_.check = [](KeyboardEditorWidget*) -> std::uint16_t { return verdict; };
    request_.maximum = 0.0;
    const struct {
        std::uint16_t verdict;
        const char16_t* message;
    } cases[] = {
        {8, u"Invalid Entry.  Value is out of range."},
        {10, u"Invalid Entry.  Zero is not allowed."},
        {3, u"Wrong password. Please re-enter password."},
        {77, u"Invalid Entry.  Value is out of range."},
    };
    Open(UI_KEYBOARD_NUMBER, u"5", 9);
    for (const auto& c : cases) {
        verdict = c.verdict;
        Send(EVT_KEYBOARD_ENTER, 14);
        EXPECT_EQ(NoteMessage(), c.message) << c.verdict;
    }
    verdict = UI_KEYBOARD_ACCEPT;
    Send(EVT_KEYBOARD_ENTER, 14);
    EXPECT_TRUE(Posted(EVT_RETURN_RESULT)) << "5 is above the maximum, but the check decides";
}

// Page 792 in the capital, small-letter, number and prefix (selector 2: pressure units, opened
// as the pressure rows open it: no unit, the unit in the prefix) layouts, and the note popup.
TEST_F(UiKeyboard, PageImages) {
    request_.unit = UI_KEYBOARD_NO_UNIT;
    request_.prefix = 11;
    request_.selector = 2;
    request_.maximum = 10.0;
    const struct {
        std::uint8_t kind;
        std::uint8_t mode_presses;
        const char* reference;
    } cases[] = {
        {UI_KEYBOARD_TEXT, 0, "keyboard_capitals"},
        {UI_KEYBOARD_TEXT, 1, "keyboard_small"},
        {UI_KEYBOARD_NUMBER, 0, "keyboard_number"},
        {UI_KEYBOARD_NUMBER, 1, "keyboard_prefix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        GUI_InitializePools();
        opener_ = GUI_CreateScreen(SCREEN_CAL_MENU, 2226, nullptr, nullptr, 0, nullptr, nullptr);
        Open(c.kind, u"12.5", 9);
        for (std::uint8_t i = 0; i < c.mode_presses; ++i) {
            Send(EVT_KEYBOARD_MODE, 4);
        }
        GUI_DrawScreen(&screen_->header);
        test_support::ExpectFrame(c.reference);
    }
    Key(0);
    Send(EVT_KEYBOARD_ENTER, 14);
    test_support::ExpectFrame("keyboard_note");
}

// The page after an edit: "CHAN_1", two taps on VWX and a pause leave "W"; the tapped key keeps
// the selection, its dark box with a light label.
TEST_F(UiKeyboard, PageAfterAnEdit) {
    Open(UI_KEYBOARD_TEXT, u"CHAN_1");
    GUI_DrawScreen(&screen_->header);
    Key(8);
    Key(8);
    Pause();
    EXPECT_EQ(Entry(), u"W");
    screen_->focused_element = 5 + 8;  // the key's selection id
    GUI_DrawScreen(&screen_->header);
    test_support::ExpectFrame("keyboard_after_edit");
}

// Keys pressed one after another as the touch path delivers them (press, then the character on
// release): the highlight moves on from key to key, and every key keeps its frame; the key rows
// equal a fresh load of the page with the same highlight.
TEST_F(UiKeyboard, KeysKeepTheirFramesWhenTheHighlightMovesOn) {
    request_.maximum = 1000.0;
    Open(UI_KEYBOARD_NUMBER, u"0.000", 9);
    UiTopScreen = screen_;  // the keys' highlight elements are looked up for the top screen
    GUI_DrawScreen(&screen_->header);
    for (const std::uint8_t key : {1, 5, 13, 9}) {
        Send(EVT_KEYBOARD_PRESS, key);
        if (key == kDelete) {
            Send(EVT_KEYBOARD_DELETE, 0);
        } else {
            Key(key);
        }
    }
    GUI_RedrawObjects();
    const std::vector<std::uint8_t> pressed = Rows(72, GUI_HEIGHT);
    screen_->focused_element = static_cast<std::uint16_t>(
        UiPageState.highlighted >= 0 ? UiPageState.highlighted : GUI_ELEMENT_NONE);
    GUI_DrawScreen(&screen_->header);
    EXPECT_TRUE(test_support::FramesMatch("keyboard_keys_pressed", Rows(72, GUI_HEIGHT).data(),
                                          pressed.data()));
    EXPECT_EQ(Entry(), u"24") << "the delete took the 0 back";
    UiTopScreen = nullptr;
}

// What the boxes show is what enter stores: the keys are typed on the drawn page, the frame then
// equals a fresh load of the page in that state, and the accepted entry is the text of the boxes.
// The first key replaces the initial entry (at its start, in the middle of a word, after a
// delete); the redraw must clear the boxes it emptied.
TEST_F(UiKeyboard, EnterStoresWhatTheBoxesShow) {
    constexpr std::uint8_t kPause = 0xF0;
    constexpr std::uint8_t kDeleteShort = 0xF1;
    const struct {
        const char16_t* initial;
        std::vector<std::uint8_t> keys;
        const char16_t* stored;
    } cases[] = {
        {u"CHAN_1", {8, 8, 8}, u"X"},                   // three taps on VWX
        {u"CHAN_1", {0, kPause, 1, 1}, u"AE"},          // a second letter after a pause
        {u"CHAN_1", {0, 5, 5, kDeleteShort, 2}, u"G"},  // a delete takes N and A back, then G
        {u"AB", {kDeleteShort, 0}, u"A"},               // a delete as the first input, then A
        {u"TAG", {6, 6, kPause, 6}, u"QP"},             // the same key after a pause
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            std::string(c.initial, c.initial + std::char_traits<char16_t>::length(c.initial)));
        GUI_InitializePools();
        APP_TIMER_Stop(APP_TIMER_SLOT_WIDGET_DELAY);
        opener_ = GUI_CreateScreen(SCREEN_CAL_MENU, 2226, nullptr, nullptr, 0, nullptr, nullptr);
        Open(UI_KEYBOARD_TEXT, c.initial);
        GUI_DrawScreen(&screen_->header);
        for (const std::uint8_t key : c.keys) {
            if (key == kPause) {
                Pause();
            } else if (key == kDeleteShort) {
                Send(EVT_KEYBOARD_DELETE, 0);
            } else {
                Key(key);
            }
        }
        GUI_RedrawObjects();
        const std::vector<std::uint8_t> typed(GUI_GetFrameBuffer(),
                                              GUI_GetFrameBuffer() + GUI_FRAME_BYTES);
        // The keys went straight to the editor: the fresh load keeps the highlight they left.
        screen_->focused_element = static_cast<std::uint16_t>(
            UiPageState.highlighted >= 0 ? UiPageState.highlighted : GUI_ELEMENT_NONE);
        GUI_DrawScreen(&screen_->header);
        EXPECT_TRUE(
            test_support::FramesMatch("keyboard_typed", GUI_GetFrameBuffer(), typed.data()));
        EXPECT_EQ(Entry(), c.stored);
        Send(EVT_KEYBOARD_ENTER, 14);
        EXPECT_TRUE(Posted(EVT_RETURN_RESULT));
        EXPECT_EQ(std::u16string(buffer_), c.stored);
        UI_Handle_Release(handle_);
        handle_ = 0;
    }
}

}  // namespace
