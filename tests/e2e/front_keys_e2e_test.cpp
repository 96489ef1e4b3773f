// The four front keys on the popups, pressed as the window's buttons press them (touches at the
// faces of the soft-key bar, touch areas 91-94): while a choice list or a note is open the bar
// shows the popup's keys and they act on it, the screen's keys come back when it closes; the
// keyboard and the questions carry bars with their own keys. Each case checks what the user
// sees: the highlight moved, the entry chosen and the screen answering, the keyboard's focus and
// what it typed, the note gone, the question's answer taken. The calibration screens' message box
// pages and the sensor prompt draw their bars too: the keys walk their buttons and press them, and
// the wizard and the prompt go on as on a touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app_settings_users.h"
#include "cal_wizard.h"
#include "e2e_system.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "panel_e2e.h"
#include "ph_two_point_s1.h"
#include "screen_test.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_screen_access.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_cal_settings.h"
#include "ui_screen_custom_key.h"
#include "ui_screen_sensor_ident.h"
#include "ui_screen_service.h"
#include "ui_screen_set_points.h"
#include "ui_screen_trend.h"
#include "ui_screen_user_management.h"
#include "wizard_pattern.h"

namespace {

using e2e::PanelE2e;

constexpr int kCalMenuKey = 3;  // front key of SCREEN_HOME_MENU
using e2e::kFirstMenuRowArea;
constexpr std::uint32_t kHomeKey = 12353;
constexpr std::size_t kSetPointsRow = 2;  // in ConfigMenuItems
constexpr std::size_t kServiceRow = 11;
constexpr std::size_t kUserManagementRow = 13;
constexpr std::size_t kCustomKeyRow = 15;
constexpr std::uint16_t kParamCustomKey = 369;
constexpr std::uint16_t kParamProtection = 336;
constexpr std::uint8_t kLockScreen = 1;  // option list 40
constexpr std::uint16_t kFirstFrontKeyArea = 91;
constexpr char16_t kTooHigh[] = u"Invalid Entry.  Value is too high.";
constexpr std::uint16_t kWizardButtonMode = 155;  // page variable the wizard labels follow

// The front keys by what they do on each row (1-4, left to right).
constexpr int kNext = 1;  // drop-down, keyboard: highlight or focus on
constexpr int kPrevious = 2;
constexpr int kKeyboardBack = 3;
constexpr int kEnter = 4;  // drop-down: choose; keyboard: press the focused key; note: Exit
constexpr int kYes = 1;
constexpr int kNo = 2;
constexpr int kCancel = 4;

std::uint32_t FocusedItem() {
    std::lock_guard lock(GUI_DisplayLock());
    return UiTopScreen != nullptr ? UiTopScreen->focused_item : 0;
}
std::uint16_t FocusedElement() {
    std::lock_guard lock(GUI_DisplayLock());
    return UiTopScreen != nullptr ? UiTopScreen->focused_element : 0;
}
std::int16_t HighlightedElement() {
    std::lock_guard lock(GUI_DisplayLock());
    return UiPageState.highlighted;
}
// The buttons key 1 of a popup's row steps through.
bool IsButton(std::uint32_t item) {
    constexpr std::uint32_t kButtons[] = {12356, 12357, 12463, 12464, 12465, 12466, 12467, 12468,
                                          12469, 12470, 12504, 12505, 12471, 12472, 12506};
    return std::find(std::begin(kButtons), std::end(kButtons), item) != std::end(kButtons);
}
// The page drawn has the touch areas of all four front keys.
bool FrontKeyAreasDrawn() {
    for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
        bool drawn = false;
        for (std::uint32_t a = 0; a < GUI_TouchAreaCount(); ++a) {
            drawn = drawn || GUI_TouchAreas()[a].touch_id == kFirstFrontKeyArea + k;
        }
        if (!drawn) {
            return false;
        }
    }
    return true;
}

// The top screen's bar on owner's row (the screen's own or a popup's), drawn: the page has
// the four keys' touch areas. A popup's row shows its own keys: each key's icon variable
// holds its code's icon (a screen's label function may change its row's).
void ExpectBar(std::uint32_t owner) {
    std::lock_guard lock(GUI_DisplayLock());
    const SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(UiTopScreen);
    ASSERT_NE(bar, nullptr);
    const SoftKeyLayoutRow* row = UI_SoftKey_FindLayout(owner);
    EXPECT_EQ(bar->row, row) << "the bar is on another row";
    const bool labelled = bar->labels != UI_SoftKeyBar_DefaultLabels && owner != WID_DROPDOWN &&
                          owner != WID_NOTE_POPUP;
    for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
        if (!labelled) {
            EXPECT_EQ(GUI_GetByteVariable(GUI_SOFTKEY_ICON_VARIABLE + k),
                      UI_SoftKey_FindAction(row->codes[k])->icon)
                << "key " << k + 1;
        }
    }
    EXPECT_TRUE(FrontKeyAreasDrawn()) << "the page draws no front keys";
}
// The keys a popup's bar shows and does: each key's action code and the icon its face shows
// (0xFF: a hidden key, no face and no action).
struct PopupKeys {
    std::uint8_t codes[GUI_SOFTKEY_COUNT];
    std::uint8_t icons[GUI_SOFTKEY_COUNT];
};
// The message box pages of the calibration screens (their rows' default labels): key 1 the next
// button (the down arrow), key 4 presses the focused button (enter).
constexpr PopupKeys kMessageBoxKeys{{0x13, 0xFF, 0xFF, 0x04}, {0x02, 0xFF, 0xFF, 0x04}};
// The sensor prompt asking Yes or No: key 4 "Done" presses the focused answer, the others hidden.
constexpr PopupKeys kSensorPromptKeys{{0xFF, 0xFF, 0xFF, 0x04}, {0xFF, 0xFF, 0xFF, 0x13}};

// The top screen's bar shows keys and the page drew it: the keys' codes and icons, the four
// touch areas on the page, and the frame shown (shown) is what the top screen draws afresh
// (drawn), so the band under the popup shows these keys and not those of a screen before.
void ExpectPopupBar(const PopupKeys& keys, const std::vector<std::uint8_t>& shown,
                    const std::vector<std::uint8_t>& drawn) {
    {
        std::lock_guard lock(GUI_DisplayLock());
        for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
            EXPECT_EQ(SoftKeyCells[k].action, keys.codes[k]) << "action of key " << k + 1;
            EXPECT_EQ(GUI_GetByteVariable(GUI_SOFTKEY_ICON_VARIABLE + k), keys.icons[k])
                << "icon of key " << k + 1;
        }
        EXPECT_TRUE(FrontKeyAreasDrawn()) << "the page draws no front keys";
    }
    EXPECT_TRUE(shown == drawn) << "the band is not what the top screen draws";
}

class FrontKeysE2e : public PanelE2e {
  protected:
    void TearDown() override {
        UiLogin = {0, UI_USER_ANONYMOUS};
        PanelE2e::TearDown();
    }
    void BackHome() {
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONFIG_MENU; }, 300));
        ASSERT_TRUE(TouchKey(kHomeKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
    }

    // The open list's highlighted entry (top + highlighted row), -1 when closed.
    static int HighlightedEntry() {
        std::lock_guard lock(GUI_DisplayLock());
        const DropDownWidget* list = OpenList();
        if (list == nullptr) {
            return -1;
        }
        for (std::uint8_t r = 0; r < GUI_DROPDOWN_ROWS; ++r) {
            if (list->rows[r].element == list->highlight) {
                return list->top + r;
            }
        }
        return -1;
    }
    static int ListCount() {
        std::lock_guard lock(GUI_DisplayLock());
        const DropDownWidget* list = OpenList();
        return list != nullptr ? list->count : 0;
    }
    static std::u16string EntryText(int entry) {
        std::lock_guard lock(GUI_DisplayLock());
        const DropDownWidget* list = OpenList();
        const DropDownRowVariables& row = list->rows[entry - list->top];
        return row.text;
    }
    // The label code of a keyboard key item (KEY_LABEL_*).
    static std::uint8_t KeyLabel(std::uint32_t item) {
        for (const ItemDescriptor& row : KeyboardItemTable) {
            if (row.id == item && row.text_id != nullptr) {
                return static_cast<std::uint8_t>(*row.text_id);
            }
        }
        return KEY_LABEL_HIDDEN;
    }
    // What the keyboard's character boxes show.
    static std::u16string KeyboardBoxes() {
        std::lock_guard lock(GUI_DisplayLock());
        const char16_t* boxes[] = {
            UiVar_keyboard_box_0, UiVar_keyboard_box_1,  UiVar_keyboard_box_2,
            UiVar_keyboard_box_3, UiVar_keyboard_box_4,  UiVar_keyboard_box_5,
            UiVar_keyboard_box_6, UiVar_keyboard_box_7,  UiVar_keyboard_box_8,
            UiVar_keyboard_box_9, UiVar_keyboard_box_10, UiVar_keyboard_box_11};
        std::u16string shown;
        for (const char16_t* box : boxes) {
            shown += box;
        }
        return shown;
    }
    // Key 1 until the focus is on the keyboard key labelled label (at most a round).
    void FocusKeyLabelled(std::uint8_t label) {
        for (std::size_t n = 0; n <= GUI_KEYBOARD_ITEMS && KeyLabel(FocusedItem()) != label; ++n) {
            ASSERT_TRUE(FrontKey(kNext));
        }
        ASSERT_EQ(KeyLabel(FocusedItem()), label);
    }

    // The open list drawn afresh over the frame shown, with its rows, marks and highlight as
    // they are: what key 1 leaves on the display.
    static std::vector<std::uint8_t> ListDrawnAfresh() {
        {
            std::lock_guard lock(GUI_DisplayLock());
            const DropDownWidget* list = OpenList();
            if (list != nullptr) {
                GUI_LoadPage(
                    list->count > GUI_DROPDOWN_ROWS ? PAGE_DROPDOWN_LONG : PAGE_DROPDOWN_SHORT,
                    list->highlight);
            }
        }
        return ShownFrame();
    }
    // The colours drawn inside a rectangle of the frame (x2, y2 included).
    static std::set<int> ColoursIn(const std::vector<std::uint8_t>& frame, int x1, int y1, int x2,
                                   int y2) {
        std::set<int> colours;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                const std::uint8_t byte = frame[static_cast<std::size_t>(y * GUI_STRIDE + x / 2)];
                colours.insert((x & 1) == 0 ? byte >> 4 : byte & 0x0F);
            }
        }
        return colours;
    }
    // Custom Key > its function chosen by text, back: "Save Changes ?" is on top.
    void AskToSaveCustomKey(const std::u16string& function) {
        ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kCustomKeyRow, SCREEN_CUSTOM_KEY));
        ASSERT_TRUE(Touch(WID_CUSTOM_KEY_FUNCTION));
        ASSERT_TRUE(Choose(function));
        ASSERT_TRUE(Touch(WID_BACK_KEY));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
    }
};

// A short list (Set Points > Type) and a long one (Service > test, paged): key 1 steps the
// highlight down, pages at the end of the page and comes back to the first page after the last;
// key 2 steps it up; key 4 chooses the highlighted entry, the list closes and the screen shows
// the choice and answers its own keys again.
TEST_F(FrontKeysE2e, ChoiceListKeysStepPageAndChoose) {
    struct Case {
        const char* name;
        std::size_t config_row;
        std::uint32_t screen;
        std::uint32_t item;
    };
    constexpr Case kCases[] = {
        {"set point type list (short)", kSetPointsRow, SCREEN_SET_POINTS, ITEM_SP_TYPE},
        {"Service test list (long)", kServiceRow, SCREEN_SERVICE, WID_SERVICE_TEST},
    };
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenConfigRow(c.config_row, c.screen));
        ExpectBar(c.screen);
        ASSERT_TRUE(Touch(c.item));
        ASSERT_TRUE(ListOpen());
        ExpectBar(WID_DROPDOWN);
        const int count = ListCount();
        const int first = HighlightedEntry();
        ASSERT_GE(first, 0);
        // A round of key 1: every entry highlighted once, paging on, back where it started.
        std::set<int> seen;
        for (int n = 0; n < count; ++n) {
            ASSERT_TRUE(FrontKey(kNext));
            seen.insert(HighlightedEntry());
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(HighlightedEntry(), first) << "key 1 does not go round the list";
        ASSERT_TRUE(FrontKey(kNext));
        const int stepped = HighlightedEntry();
        ASSERT_TRUE(FrontKey(kNext));
        ASSERT_TRUE(FrontKey(kPrevious));
        EXPECT_EQ(HighlightedEntry(), stepped) << "key 2 does not move the highlight back";
        const std::u16string chosen = EntryText(stepped);
        ASSERT_TRUE(FrontKey(kEnter));
        RunMs(100);
        EXPECT_FALSE(ListOpen()) << "key 4 leaves the list open";
        EXPECT_EQ(Top(), c.screen);
        EXPECT_EQ(ItemText(c.item), chosen);
        ExpectBar(c.screen);
        // The screen answers: its list opens again on a touch.
        ASSERT_TRUE(Touch(c.item));
        EXPECT_TRUE(ListOpen());
        ASSERT_TRUE(Choose(chosen));
        ASSERT_TRUE(Touch(WID_BACK_KEY));
        ASSERT_TRUE(RunUntil([this, &c] { return Top() != c.screen; }, 50));
        if (Top() == SCREEN_QUESTION) {
            ASSERT_TRUE(Touch(ITEM_NO));
        }
        ASSERT_NO_FATAL_FAILURE(BackHome());
    }
}

// The list's highlight moved by key 1 off the chosen entry and back by key 2: every row keeps
// its look, the chosen entry its selection mark (the frame is the list drawn afresh each time).
TEST_F(FrontKeysE2e, ChoiceListKeepsTheChosenEntrysMarkUnderTheMovingHighlight) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSetPointsRow, SCREEN_SET_POINTS));
    ASSERT_TRUE(Touch(ITEM_SP_TYPE));
    ASSERT_TRUE(ListOpen());
    ASSERT_EQ(HighlightedEntry(), 0) << "the list opens on its chosen entry";
    for (const int key : {kNext, kNext, kPrevious, kPrevious}) {
        ASSERT_TRUE(FrontKey(key));
        const std::vector<std::uint8_t> shown = ShownFrame();
        const std::string name = "list_after_key_" + std::to_string(key) + "_on_entry_" +
                                 std::to_string(HighlightedEntry());
        EXPECT_TRUE(test_support::FramesMatch(name, ListDrawnAfresh().data(), shown.data()));
    }
    ASSERT_TRUE(Choose(u"Off"));
}

// Set Points > Type High > the High value's keyboard, by its keys only: key 1 and key 2 move the
// focus, key 4 types the focused key; 99 is too high: the note's key 4 closes it as its Exit
// does, and the keyboard answers its keys again; 7 and Enter by key 4 store the value; another
// keyboard left by key 3 leaves the value as it was.
TEST_F(FrontKeysE2e, KeyboardAndNoteAnswerTheirKeys) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSetPointsRow, SCREEN_SET_POINTS));
    ASSERT_TRUE(Touch(ITEM_SP_TYPE));
    ASSERT_TRUE(Choose(u"High"));
    ASSERT_TRUE(Touch(ITEM_SP_ROW4));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    ExpectBar(SCREEN_KEYBOARD);

    const std::uint32_t focus = FocusedItem();
    ASSERT_TRUE(FrontKey(kNext));
    const std::uint32_t next = FocusedItem();
    EXPECT_NE(next, focus) << "key 1 does not move the focus";
    ASSERT_TRUE(FrontKey(kPrevious));
    EXPECT_EQ(FocusedItem(), focus) << "key 2 does not move the focus back";

    const std::u16string before = KeyboardBoxes();
    ASSERT_NO_FATAL_FAILURE(FocusKeyLabelled(KEY_LABEL_DIGIT_0 + 9));
    ASSERT_TRUE(FrontKey(kEnter));
    ASSERT_TRUE(FrontKey(kEnter));
    EXPECT_NE(KeyboardBoxes(), before);
    ASSERT_NO_FATAL_FAILURE(FocusKeyLabelled(KEY_LABEL_ENTER));
    ASSERT_TRUE(FrontKey(kEnter));
    ASSERT_TRUE(NoteOpen());
    EXPECT_EQ(std::u16string(UiVar_note_line_2), kTooHigh);
    ExpectBar(WID_NOTE_POPUP);

    ASSERT_TRUE(FrontKey(kEnter));
    EXPECT_FALSE(NoteOpen()) << "key 4 leaves the note open";
    EXPECT_EQ(Top(), SCREEN_KEYBOARD);
    ExpectBar(SCREEN_KEYBOARD);

    ASSERT_NO_FATAL_FAILURE(FocusKeyLabelled(KEY_LABEL_DELETE_INPUT));
    ASSERT_TRUE(FrontKey(kEnter));
    ASSERT_TRUE(FrontKey(kEnter));
    ASSERT_NO_FATAL_FAILURE(FocusKeyLabelled(KEY_LABEL_DIGIT_0 + 7));
    ASSERT_TRUE(FrontKey(kEnter));
    ASSERT_NO_FATAL_FAILURE(FocusKeyLabelled(KEY_LABEL_ENTER));
    ASSERT_TRUE(FrontKey(kEnter));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_SET_POINTS);
    EXPECT_EQ(ItemText(ITEM_SP_ROW4).substr(0, 1), u"7");
    ExpectBar(SCREEN_SET_POINTS);

    ASSERT_TRUE(Touch(ITEM_SP_ROW4));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    ASSERT_NO_FATAL_FAILURE(FocusKeyLabelled(KEY_LABEL_DIGIT_0 + 3));
    ASSERT_TRUE(FrontKey(kEnter));
    ASSERT_TRUE(FrontKey(kKeyboardBack));
    RunMs(200);
    EXPECT_EQ(Top(), SCREEN_SET_POINTS);
    EXPECT_EQ(ItemText(ITEM_SP_ROW4).substr(0, 1), u"7") << "key 3 took the typed value";
}

// "Save Changes ?" by its keys: key 4 cancels (the screen stays, unsaved), key 2 says No (back,
// unsaved), key 1 Yes (saved); key 2 at once after Yes, while the save runs, changes nothing.
TEST_F(FrontKeysE2e, SaveQuestionAnswersItsKeys) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    const std::uint8_t stored = StoredByte(kParamCustomKey);
    ASSERT_NE(stored, kLockScreen);

    ASSERT_NO_FATAL_FAILURE(AskToSaveCustomKey(u"Lock Screen"));
    ExpectBar(SCREEN_QUESTION);
    ASSERT_TRUE(FrontKey(kCancel));
    ASSERT_TRUE(RunUntil([this] { return Top() != SCREEN_QUESTION; }, 50));
    EXPECT_EQ(Top(), SCREEN_CUSTOM_KEY);
    EXPECT_EQ(ItemText(WID_CUSTOM_KEY_FUNCTION), u"Lock Screen");
    ExpectBar(SCREEN_CUSTOM_KEY);

    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
    ASSERT_TRUE(FrontKey(kNo));
    ASSERT_NO_FATAL_FAILURE(BackHome());
    EXPECT_EQ(StoredByte(kParamCustomKey), stored);

    ASSERT_NO_FATAL_FAILURE(AskToSaveCustomKey(u"Lock Screen"));
    HoldCommits(true);
    ASSERT_TRUE(FrontKey(kYes));
    ASSERT_TRUE(FrontKey(kNo));
    RunMs(1000);
    EXPECT_EQ(Top(), SCREEN_QUESTION) << "a key went on while Yes saved";
    HoldCommits(false);
    ASSERT_TRUE(RunUntil([this] { return Top() != SCREEN_QUESTION; }, 500));
    ASSERT_NO_FATAL_FAILURE(BackHome());
    EXPECT_EQ(StoredByte(kParamCustomKey), kLockScreen);
}

// "Save Changes ?" asked by the house key of the path bar, which the touch highlights: under the
// question the dimmed page still shows the house in the path bar and the label of the inactive
// page key (Set Points page 1 of 2); key 4 cancels onto the screen.
TEST_F(FrontKeysE2e, SaveQuestionOfTheHouseKeyKeepsTheDimmedPageReadable) {
    struct Box {
        const char* what;
        int x1, y1, x2, y2;  // inside the key's frame
    };
    static constexpr Box kBoxes[] = {{"the house in the path bar", 4, 4, 36, 28},
                                     {"the inactive page key's label", 10, 174, 60, 192}};
    const auto expect_drawn = [](const std::vector<std::uint8_t>& frame, const char* when) {
        for (const Box& box : kBoxes) {
            EXPECT_GE(ColoursIn(frame, box.x1, box.y1, box.x2, box.y2).size(), 2U)
                << box.what << " is gone " << when;
        }
    };
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSetPointsRow, SCREEN_SET_POINTS));
    ASSERT_TRUE(Touch(ITEM_SP_TYPE));
    ASSERT_TRUE(Choose(u"High"));
    expect_drawn(ShownFrame(), "on the page");
    ASSERT_TRUE(TouchKey(kHomeKey));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
    expect_drawn(ShownFrame(), "under the question");
    ASSERT_TRUE(FrontKey(kCancel));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_SET_POINTS; }, 50));
    EXPECT_EQ(ItemText(ITEM_SP_TYPE), u"High");
}

// The access question of the menu key (protection "Active", saved with the question's key 1):
// key 4 says No (back to the measurement screen), key 1 Yes (the menus open).
TEST_F(FrontKeysE2e, AccessQuestionAnswersItsKeys) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kUserManagementRow, SCREEN_USER_MANAGEMENT));
    ASSERT_TRUE(Touch(WID_USERS_PROTECTION));
    ASSERT_TRUE(Choose(u"Active"));
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
    ASSERT_TRUE(FrontKey(kYes));
    ASSERT_NO_FATAL_FAILURE(BackHome());
    ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));
    EXPECT_EQ(StoredByte(kParamProtection), 1);
    Post({EVT_KEY, 4115, UI_PHASE_SHORT_RELEASE, 0});  // the menu screen's exit: logged out
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 50));

    ASSERT_EQ(MenuKey(), SCREEN_ACCESS_QUESTION);
    ExpectBar(SCREEN_ACCESS_QUESTION);
    ASSERT_TRUE(FrontKey(kCancel));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 50));
    EXPECT_EQ(UiLogin.logged_in, 0);
    ASSERT_EQ(MenuKey(), SCREEN_ACCESS_QUESTION);
    ASSERT_TRUE(FrontKey(kYes));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
    EXPECT_EQ(UiLogin.logged_in, 1);
}

// The popups of Calibrate Sensor, whose rows give key 1 "focus on the next button": key 1 puts
// the focus on the popup's next button (its highlight drawn) and key 4 does what the row says.
// Settings: key 4 presses the focused button (its first is a row: its list opens, and key 4
// chooses), key 1 goes on to Accept and key 4 closes the popup. Verify: key 4 goes back. Then
// Calibrate Sensor answers its own keys again.
TEST_F(FrontKeysE2e, CalibrationPopupsAnswerTheirKeys) {
    struct Case {
        const char* name;
        std::uint32_t opener;
        std::uint32_t screen;
        std::uint32_t accept;  // the button key 4 closes the popup on; 0: key 4 goes back
    };
    constexpr Case kCases[] = {
        {"settings", WID_CAL_OPTIONS_ROW, SCREEN_CAL_SETTINGS, WID_CALSET_ACCEPT},
        {"verify", WID_CAL_VERIFY_KEY, SCREEN_CAL_VERIFY, 0},
    };
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kCalMenuKey));
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_MENU);
    ASSERT_TRUE(TouchAt(kFirstMenuRowArea));
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Touch(c.opener));
        RunMs(100);
        ASSERT_EQ(Top(), c.screen);
        ExpectBar(c.screen);
        // The first focus is drawn: the keys act on the highlighted button from the start.
        EXPECT_TRUE(IsButton(FocusedItem())) << FocusedItem();
        EXPECT_EQ(HighlightedElement(), FocusedElement());
        const std::uint32_t before = FocusedItem();
        ASSERT_TRUE(FrontKey(kNext));
        const std::uint32_t focused = FocusedItem();
        if (c.accept != 0) {
            EXPECT_NE(focused, before) << "key 1 does not move the focus";
        }
        EXPECT_TRUE(IsButton(focused)) << focused;
        EXPECT_EQ(HighlightedElement(), FocusedElement());
        if (c.accept != 0) {
            ASSERT_NE(focused, c.accept);
            ASSERT_TRUE(FrontKey(kEnter));
            ASSERT_TRUE(ListOpen()) << "key 4 does not press the focused row";
            ExpectBar(WID_DROPDOWN);
            ASSERT_TRUE(FrontKey(kEnter));
            EXPECT_FALSE(ListOpen());
            ExpectBar(c.screen);
            for (int n = 0; n < 16 && FocusedItem() != c.accept; ++n) {
                ASSERT_TRUE(FrontKey(kNext));
            }
            ASSERT_EQ(FocusedItem(), c.accept);
        }
        ASSERT_TRUE(FrontKey(kEnter));
        ASSERT_TRUE(RunUntil([this, &c] { return Top() != c.screen; }, 100));
        EXPECT_EQ(Top(), SCREEN_CAL_SENSOR);
        ExpectBar(SCREEN_CAL_SENSOR);
    }
}

// The sensor prompt at a first start (a digital sensor found), by its keys only: its bar shows
// key 4 "Done" alone; the hidden keys change nothing, key 4 presses the focused answer as its
// touch does: No to "Change Ch1 to New Sensor ...?" (focused first) brings the note to remove
// the sensor, and key 4 closes that note on its Back key before its time-out.
TEST_F(FrontKeysE2e, SensorPromptAnswersItsKeys) {
    struct Stage {
        const char* name;
        std::uint32_t focused;  // the button key 4 presses
        std::function<bool()> answered;
    };
    const Stage kStages[] = {
        {"question", ITEM_PROMPT_NO,
         [this] { return ElementText(WID_PROMPT_SECOND_LINE) == u"Ch1 Remove Sensor..."; }},
        {"note", ITEM_POPUP_BACK, [this] { return Top() == SCREEN_HOME; }},
    };
    // A fresh instrument: no message box button arrangement left by an earlier run (the
    // prompt's keys follow it).
    GUI_SetByteVariable(kWizardButtonMode, 0);
    Sensor().SetImage(e2e::PlainPhImage(250.0F, 10.0F));
    Start();
    ASSERT_TRUE(RunUntil(
        [this] { return Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES); }, 3000))
        << "top 0x" << std::hex << Top();
    for (const Stage& stage : kStages) {
        SCOPED_TRACE(stage.name);
        ASSERT_EQ(Top(), SCREEN_SENSOR_IDENT);
        ExpectPopupBar(kSensorPromptKeys, ShownFrame(), DrawnFrame());
        ASSERT_EQ(FocusedItem(), stage.focused);
        EXPECT_EQ(HighlightedElement(), FocusedElement());
        for (int hidden : {1, 2, 3}) {
            ASSERT_TRUE(FrontKey(hidden));
            EXPECT_FALSE(stage.answered()) << "hidden key " << hidden << " answered";
            EXPECT_EQ(FocusedItem(), stage.focused) << "hidden key " << hidden;
        }
        ASSERT_TRUE(FrontKey(kEnter));
        EXPECT_TRUE(RunUntil(stage.answered, 100)) << "key 4 did not answer";
    }
}

// The sensor calibration wizard by the front keys (ORP 1-point on a plain digital pH sensor
// reading 0.260 V, the reference 240 mV typed on the keyboard the wizard opens): every page
// (the prompt, the measuring page, again after the keyboard closes onto it, the result and the
// saved message) shows its bar; key 1 moves the drawn highlight on to the next button and key 4
// presses it, and the wizard goes on. Worked by hand: the offset 240.0 - 250.0 = -10.0 mV
// brings the measured ORP to 0.240 V.
class WizardFrontKeysE2e : public e2e::PhTwoPointWizardE2e {
  protected:
    static constexpr std::uint16_t kRedoxOffsetInUse = 48;

    // On the top screen: the bar drawn, then key 1 until the focus is on button (each press
    // moves the focus and its highlight on to a button), then key 4; done() holds afterwards.
    void PressByKeys(const char* page, std::uint32_t button, const std::function<bool()>& done) {
        SCOPED_TRACE(page);
        ExpectPopupBar(kMessageBoxKeys, ShownFrame(), DrawnFrame());
        for (int n = 0; n < 16 && FocusedItem() != button; ++n) {
            const std::uint32_t before = FocusedItem();
            ASSERT_TRUE(FrontKey(kNext));
            EXPECT_NE(FocusedItem(), before) << "key 1 does not move the focus";
            EXPECT_TRUE(IsButton(FocusedItem())) << FocusedItem();
            EXPECT_EQ(HighlightedElement(), FocusedElement()) << "the highlight is elsewhere";
        }
        ASSERT_EQ(FocusedItem(), button);
        ASSERT_TRUE(FrontKey(kEnter));
        ASSERT_TRUE(RunUntil(done, 1000)) << "key 4 did not go on";
    }
};

TEST_F(WizardFrontKeysE2e, OrpOnePointByTheFrontKeys) {
    GUI_SetByteVariable(kWizardButtonMode, 0);  // a fresh instrument, as on the sensor prompt
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
    MeasureOrpInSlot2();
    ASSERT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.260F) < 1e-4F; }, 300));
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_UNIT_ROW));
    ASSERT_TRUE(Choose(u"ORP"));
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);

    ASSERT_NO_FATAL_FAILURE(PressByKeys("prompt", WID_CAL_WIZARD_NEXT,
                                        [this] { return ElementText(WID_WIZ_E76) == u"Point1"; }));
    ASSERT_NO_FATAL_FAILURE(PressByKeys("measuring page", WID_CAL_PROC_REFERENCE,
                                        [this] { return Top() == SCREEN_KEYBOARD; }));
    ASSERT_TRUE(TypeOnKeyboard(u"240"));
    ASSERT_TRUE(KeyboardEnter(300));
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE).substr(0, 3), u"240");
    ASSERT_NO_FATAL_FAILURE(PressByKeys("measuring page after the keyboard", WID_CAL_WIZARD_NEXT,
                                        [this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }));
    ASSERT_NO_FATAL_FAILURE(PressByKeys("result", WID_CAL_WIZARD_ADJUST, [this] {
        return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done";
    }));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Calibration Saved Successfully! Re-install sensor.");
    // "Done" is drawn focused: the keys act on it at once, key 4 closes without key 1 first.
    EXPECT_EQ(FocusedItem(), WID_CAL_WIZARD_CANCEL) << "the focus is not on the Done drawn";
    EXPECT_EQ(HighlightedElement(), FocusedElement());
    ASSERT_NO_FATAL_FAILURE(
        PressByKeys("saved", WID_CAL_WIZARD_CANCEL, [this] { return Top() == SCREEN_CAL_SENSOR; }));
    ExpectBar(SCREEN_CAL_SENSOR);
    EXPECT_NEAR(Info(kRedoxOffsetInUse), -10.0F, 1e-3F);
    EXPECT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.240F) < 1e-4F; }, 300))
        << "value after: " << SlotValue(2);
}

}  // namespace
