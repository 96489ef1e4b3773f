// The standard popups: the drop-down list's pages and choice, the note popup, the message box,
// the Yes/No/Cancel question with its commit wait, and the check list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_main.h"
#include "app_timer.h"
#include "gui_database.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_test_support.h"
#include "gui_text.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"

namespace {

std::vector<AppEvent> Drain() {
    std::vector<AppEvent> events;
    AppEvent event{};
    while (APP_QUEUE_Take(&GuiEventQueue, &event) != 0) {
        events.push_back(event);
    }
    return events;
}

bool Same(const AppEvent& a, const AppEvent& b) {
    return a.code == b.code && a.argument1 == b.argument1 && a.argument2 == b.argument2 &&
           a.argument3 == b.argument3;
}

std::string Text(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

// Entry texts: Exit, Done, Yes, No, Back, Next, Re-Cal, Please wait..., Yes.
constexpr std::uint16_t kEntries[] = {12, 13, 14, 15, 19, 20, 27, 252, 674};

class GuiPopup : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        UiNotifyHold = 0;
        UiShadeRect = {GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};
        UI_Widget_ResetTemplates();
        g_calls.clear();
    }
    void TearDown() override {
        UiNotifyHold = 0;
        APP_CONFDATA_SetCommitState_i(0, 1);
    }

    static ScreenWidget* Screen(std::uint32_t id, ScreenWidget* opener = nullptr) {
        return GUI_CreateScreen(id, 2226, nullptr, opener, 0, nullptr, nullptr);
    }
    static void Send(WidgetHeader* widget, const AppEvent& event) {
        widget->handler(widget, &event);
    }
    static std::vector<std::string> Rows() {
        return {Text(UiVar_dropdown_row_0_text), Text(UiVar_dropdown_row_1_text),
                Text(UiVar_dropdown_row_2_text), Text(UiVar_dropdown_row_3_text)};
    }
    static std::vector<int> RowStates() {
        return {UiVar_dropdown_row_0_state, UiVar_dropdown_row_1_state, UiVar_dropdown_row_2_state,
                UiVar_dropdown_row_3_state};
    }
    static std::vector<int> Marks() {
        return {UiVar_dropdown_row_0_mark, UiVar_dropdown_row_1_mark, UiVar_dropdown_row_2_mark,
                UiVar_dropdown_row_3_mark};
    }
    static DropDownWidget* OpenDropDown(ScreenWidget* screen, std::uint8_t count,
                                        std::uint8_t selected) {
        DropDownWidget* list = UI_Widget_AddDropDown(screen);
        ChoiceList = {selected, count, 0, kEntries};
        Send(&list->header, {EVT_ENABLE, WID_DROPDOWN, 12344, 0});
        return list;
    }

    static inline std::vector<std::string> g_calls;
};

// Nine entries opened on entry 6: the page of entries 4-7 with the mark on its third row; page
// down shows entry 8 and three inactive rows, page up the first page again.
TEST_F(GuiPopup, DropDownPagesThroughNineEntries) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    DropDownWidget* list = OpenDropDown(screen, 9, 6);
    ASSERT_EQ(list->header.enabled, 1);
    EXPECT_EQ(list->window[0], GUI_PackPoint(100, 30));
    EXPECT_EQ(list->window[1], GUI_PackPoint(232, 194));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Back", "Next", "Re-Cal", "Please wait..."}));
    EXPECT_EQ(RowStates(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Marks(), (std::vector<int>{255, 255, 0, 255}));
    EXPECT_EQ(list->highlight, 7);
    EXPECT_EQ(UiVar_dropdown_up_state, 0);
    EXPECT_EQ(UiVar_dropdown_down_state, 0);
    EXPECT_EQ(UI_SoftKeyBar_Of(screen)->row, UI_SoftKey_FindLayout(WID_DROPDOWN));

    Send(&list->header, {EVT_DROPDOWN_PAGE_DOWN, WID_DROPDOWN, 0, 0});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Yes", "", "", ""}));
    EXPECT_EQ(RowStates(), (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(Marks(), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(UiVar_dropdown_down_state, 1);
    Send(&list->header, {EVT_DROPDOWN_PAGE_DOWN, WID_DROPDOWN, 0, 0});  // last page: stays
    EXPECT_EQ(list->top, 8);

    Send(&list->header, {EVT_DROPDOWN_PAGE_UP, WID_DROPDOWN, 0, 0});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Back", "Next", "Re-Cal", "Please wait..."}));
    EXPECT_EQ(Marks(), (std::vector<int>{255, 255, 0, 255}));
    Send(&list->header, {EVT_DROPDOWN_PAGE_UP, WID_DROPDOWN, 0, 0});
    EXPECT_EQ(list->top, 0);
    EXPECT_EQ(UiVar_dropdown_up_state, 1);
}

// Three entries: a shorter box without arrows, the fourth row hidden. Choosing row 1 sets the
// target item's value, closes the list and gives the soft keys back to the screen. One entry does
// not open.
TEST_F(GuiPopup, ShortDropDownChoosesAndCloses) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    DropDownWidget* list = OpenDropDown(screen, 3, 0);
    EXPECT_EQ(list->window[1], GUI_PackPoint(230, 123));
    EXPECT_EQ(UiVar_dropdown_up_state, 255);
    EXPECT_EQ(UiVar_dropdown_down_state, 255);
    EXPECT_EQ(RowStates(), (std::vector<int>{0, 0, 0, 255}));

    Send(&list->header, {EVT_DROPDOWN_ROW_PRESS, 0, 1, 0});
    EXPECT_EQ(Marks(), (std::vector<int>{255, 0, 255, 255}));
    EXPECT_EQ(list->selected, 1);
    Send(&list->header, {EVT_DROPDOWN_CHOOSE, 0, 1, 0});
    const std::vector<AppEvent> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(Same(posted[0], {EVT_SET_VALUE, 12344, 13, 1}));
    EXPECT_EQ(list->header.enabled, 0);
    EXPECT_EQ(list->target, 0u);
    EXPECT_EQ(UI_SoftKeyBar_Of(screen)->row, UI_SoftKey_FindLayout(SCREEN_CAL_MENU));

    DropDownWidget* single = OpenDropDown(screen, 1, 0);
    EXPECT_EQ(single->header.enabled, 0);
    EXPECT_EQ(UI_SoftKeyBar_Of(screen)->row, UI_SoftKey_FindLayout(SCREEN_CAL_MENU));
}

// An inactive row past the last entry chooses nothing (the list has no entry to give).
TEST_F(GuiPopup, DropDownInactiveRowChoosesNothing) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    DropDownWidget* list = OpenDropDown(screen, 9, 8);
    ASSERT_EQ(list->top, 8);
    Send(&list->header, {EVT_DROPDOWN_CHOOSE, 0, 2, 0});
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(list->header.enabled, 0);
}

// The note popup shows its two texts with its own soft keys and gives them back when closed.
TEST_F(GuiPopup, NotePopupOpensAndCloses) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    NotePopupWidget* note = UI_Widget_AddNotePopup(screen);
    static const std::uint16_t kTexts[2] = {1304, 3795};
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(kTexts));
    Send(&note->header, {EVT_ENABLE, WID_NOTE_POPUP, 0, handle});
    EXPECT_EQ(Text(UiVar_note_line_1), "Note");
    EXPECT_EQ(Text(UiVar_note_line_2), "No parameter settings available.");
    EXPECT_EQ(UI_SoftKeyBar_Of(screen)->row, UI_SoftKey_FindLayout(WID_NOTE_POPUP));
    Send(&note->header, {EVT_NOTE_PRESS, WID_NOTE_POPUP, 0, 0});
    EXPECT_EQ(UiVar_note_state, 1);
    Send(&note->header, {EVT_NOTE_CLOSE, WID_NOTE_POPUP, 0, 0});
    EXPECT_EQ(note->header.enabled, 0);
    EXPECT_EQ(UI_SoftKeyBar_Of(screen)->row, UI_SoftKey_FindLayout(SCREEN_CAL_MENU));
    UI_Handle_Release(handle);
}

// The result message labels its button "Done" for the saved messages and "Exit" otherwise.
TEST_F(GuiPopup, MessageBoxResultTextLabelsItsButton) {
    struct Case {
        std::uint32_t message;
        const char* button;
        int message_state;
    };
    constexpr Case kCases[] = {
        {254, "Done", 0}, {249, "Done", 0}, {255, "Exit", 0}, {601, "Exit", 255}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        GUI_InitializePools();
        ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
        UI_MessageBox_Build(screen, c.message);
        EXPECT_EQ(screen->layout, PAGE_MESSAGE_BOX_INLINE);
        EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_MARKER)->state, 255);
        UI_MessageBox_SetResultText(screen);
        const ItemDescriptor* button = UI_Item_FindDescriptor(ITEM_MSG_BUTTON);
        EXPECT_EQ(Text(button->text), c.button);
        EXPECT_EQ(*button->state, 0);
        EXPECT_EQ(*button->flag, 0);
        EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_ICON)->state, 5);
        EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_TEXT)->state, c.message_state);
    }
}

// The message-box screen runs its fill callback; the row messages follow the selector.
TEST_F(GuiPopup, MessageBoxScreenFillsByTheSelector) {
    struct Case {
        std::uint8_t selector;
        const char* title;
        const char* message;
    };
    constexpr Case kCases[] = {{1, "Note", "No parameter settings available."},
                               {4, "Note", "Only available for Analog channel."},
                               {5, "Warning", "Sorry, you can't access this menu."},
                               {9, "Warning", "No Sensor Connected."}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.selector);
        GUI_InitializePools();
        UiMessageSelector = c.selector;
        const std::uint32_t fill =
            UI_Handle_Make(reinterpret_cast<std::uintptr_t>(UI_MessageBox_FillRowMessage));
        ScreenWidget* screen = UI_ScreenTable_Builder(SCREEN_MESSAGE_BOX)(nullptr, fill);
        EXPECT_EQ(screen->full_screen, 0);
        EXPECT_EQ(screen->window[0], GUI_DIALOG_TOP_LEFT);
        EXPECT_EQ(Text(UI_Element_FindTemplate(WID_MSG_TITLE)->text), c.title);
        EXPECT_EQ(Text(UI_Element_FindTemplate(WID_MSG_TEXT)->text), c.message);
        EXPECT_NE(UI_Widget_FindById(&screen->header, ITEM_POPUP_BACK), nullptr);
        EXPECT_EQ(UI_Handle_Resolve(fill), 0u);  // the builder took the handle
    }
}

// The question: none over an untouched screen; Yes runs the held action once; after the commit
// the dialog waits for the sensors' pending refreshes (the sensor link's bytes, here a stand-in
// behind the same hook entries), then stops the wait timer and confirms; a failed commit also
// confirms and then opens the error message; a slow save shows the wait box; no wait outlasts
// 30 ticks.
class GuiQuestion : public GuiPopup {
  protected:
    void SetUp() override {
        GuiPopup::SetUp();
        parent_ = Screen(SCREEN_CAL_MENU);
        parent_->touched = 1;
        parent_->redraw_opener = 1;
        std::fill(std::begin(g_pending), std::end(g_pending), 0);
        AppMainServices services{};
        services.sensor_refresh_pending = [](std::uint8_t channel) -> std::uint8_t {
            return g_pending[channel];
        };
        services.clear_sensor_refresh_pending = [](std::uint8_t channel) {
            g_pending[channel] = 0;
        };
        APP_MAIN_SetServices(&services);
    }
    void TearDown() override {
        APP_MAIN_SetServices(nullptr);
        APP_TIMER_Stop(UI_WaitTimer);
        GuiPopup::TearDown();
    }
    ScreenWidget* Ask() {
        const AppEvent back{EVT_BACK, 1, 3, 0};
        return UI_Dialog_AskYesNoCancel(
            &back, parent_,
            [](MenuItemWidget*) -> std::uint32_t {
                g_calls.push_back("yes");
                return 7;
            },
            [](MenuItemWidget*) -> std::uint32_t {
                g_calls.push_back("no");
                return 1;
            },
            [](MenuItemWidget* item) -> std::uint32_t {
                g_calls.push_back("confirm");
                return UI_Item_PostValueEvent(item);
            });
    }
    static void Key(ScreenWidget* screen, std::uint32_t item) {
        Send(&screen->header, {EVT_KEY, item, 1, 0});
        Send(&screen->header, {EVT_KEY, item, 0, 0});
    }
    // The error box that the question asked for (the last posted event), built and read.
    static std::string ErrorText(const AppEvent& open) {
        if (open.code != EVT_OPEN_SCREEN || open.argument1 != SCREEN_MESSAGE_BOX) {
            return "(no message box)";
        }
        GUI_InitializePools();
        if (UI_ScreenTable_Builder(SCREEN_MESSAGE_BOX)(nullptr, open.argument3) == nullptr) {
            return "(not built)";
        }
        return Text(UI_Element_FindTemplate(WID_MSG_TITLE)->text) + ": " +
               Text(UI_Element_FindTemplate(WID_MSG_TEXT)->text);
    }
    ScreenWidget* parent_ = nullptr;
    static inline std::uint8_t g_pending[APP_CHANNEL_CHANNEL_MAX] = {};
};

TEST_F(GuiQuestion, UntouchedParentGetsNoQuestion) {
    parent_->touched = 0;
    EXPECT_EQ(Ask(), nullptr);
    EXPECT_EQ(parent_->redraw_opener, 1);
}

TEST_F(GuiQuestion, ItemsAndYesRunsTheHeldActionOnce) {
    ScreenWidget* question = Ask();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->layout, PAGE_QUESTION);
    EXPECT_EQ(parent_->redraw_opener, 0);
    EXPECT_EQ(question->window[0], GUI_PackPoint(65, 74));
    EXPECT_EQ(Text(UI_Item_FindDescriptor(ITEM_YES)->text), "Yes");
    EXPECT_EQ(Text(UI_Item_FindDescriptor(ITEM_NO)->text), "No");
    EXPECT_EQ(Text(UI_Item_FindDescriptor(ITEM_CANCEL)->text), "Cancel");
    Key(question, ITEM_YES);
    Key(question, ITEM_YES);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"yes"}));
    Key(question, ITEM_NO);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"yes", "no"}));
    auto backs = [] {
        int count = 0;
        for (const AppEvent& e : Drain()) {
            count += e.code == EVT_BACK ? 1 : 0;
        }
        return count;
    };
    backs();
    UiNotifyHold = 1;
    Key(question, ITEM_CANCEL);
    EXPECT_EQ(backs(), 0);
    UiNotifyHold = 0;
    Key(question, ITEM_CANCEL);
    EXPECT_EQ(backs(), 1);
}

TEST_F(GuiQuestion, CommitWaitThenConfirm) {
    ScreenWidget* question = Ask();
    parent_->result = [](ScreenWidget**, const AppEvent*) -> std::uint32_t { return 2; };
    APP_TIMER_Start(UI_WaitTimer, 10, 0, nullptr, 0);
    UiNotifyHold = 1;
    const AppEvent tick{EVT_TICK, 0, 0, 0};
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_REQUESTED, 1);
    question->header.handler(&question->header, &tick);
    EXPECT_TRUE(g_calls.empty());

    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    g_pending[1] = 1;
    question->header.handler(&question->header, &tick);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 1);

    g_pending[1] = 0;
    question->header.handler(&question->header, &tick);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"confirm"}));
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
    EXPECT_EQ(parent_->result, nullptr);
    const std::vector<AppEvent> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(Same(posted[0], {EVT_BACK, 2, 3, 0}));
}

// A commit that failed is finished too: the dialog confirms (the navigation goes on as after a
// save) and then opens the error message instead of letting the change pass as saved.
TEST_F(GuiQuestion, FailedCommitConfirmsAndShowsTheError) {
    ScreenWidget* question = Ask();
    UiNotifyHold = 1;
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 0);
    Send(&question->header, {EVT_TICK, 0, 0, 0});
    EXPECT_EQ(g_calls, (std::vector<std::string>{"confirm"}));
    const std::vector<AppEvent> posted = Drain();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_TRUE(Same(posted[0], {EVT_BACK, 2, 3, 0}));
    EXPECT_EQ(posted[1].code, EVT_OPEN_SCREEN);
    EXPECT_EQ(posted[1].argument1, SCREEN_MESSAGE_BOX);

    GUI_InitializePools();
    ScreenWidget* box = UI_ScreenTable_Builder(SCREEN_MESSAGE_BOX)(nullptr, posted[1].argument3);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(UI_Element_FindTemplate(WID_MSG_TITLE)->text), "Error");
    EXPECT_EQ(Text(UI_Element_FindTemplate(WID_MSG_TEXT)->text), "Settings could not be saved.");
}

// The save wait ends at the 30th tick after Yes whatever holds it: the wait timer stops, the busy
// flag and every pending refresh are cleared, the navigation goes on, and the error box names
// what did not finish. A wait that ends in time at the 29th tick leaves no error.
TEST_F(GuiQuestion, SaveWaitEndsAfterThirtyTicks) {
    struct Case {
        const char* what;
        std::uint8_t status;
        std::uint8_t result;
        bool sensor_silent;
        std::string error;
    };
    const Case cases[] = {
        {"sensor silent", APP_CONFDATA_STATUS_FINISHED, 1, true,
         "Error: The sensor did not confirm the new settings."},
        {"commit unfinished", APP_CONFDATA_STATUS_REQUESTED, 1, false,
         "Error: Settings could not be saved."},
        {"commit unfinished, sensor silent", APP_CONFDATA_STATUS_REQUESTED, 1, true,
         "Error: Settings could not be saved."},
        {"commit failed, sensor silent", APP_CONFDATA_STATUS_FINISHED, 0, true,
         "Error: Settings could not be saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        Drain();
        ScreenWidget* question = Ask();
        ASSERT_NE(question, nullptr);
        Key(question, ITEM_YES);
        UiNotifyHold = 1;
        APP_TIMER_Start(UI_WaitTimer, 20, 0, nullptr, 0);
        APP_CONFDATA_SetCommitState_i(c.status, c.result);
        g_pending[0] = c.sensor_silent ? 1 : 0;
        g_pending[1] = c.sensor_silent ? 1 : 0;
        for (int tick = 1; tick < 30; ++tick) {
            Send(&question->header, {EVT_TICK, 0, 0, 0});
        }
        EXPECT_EQ(g_calls, (std::vector<std::string>{"yes"})) << "still waiting after 29 ticks";
        EXPECT_EQ(UiNotifyHold, 1);
        Drain();

        Send(&question->header, {EVT_TICK, 0, 0, 0});
        EXPECT_EQ(g_calls, (std::vector<std::string>{"yes", "confirm"}));
        EXPECT_EQ(UiNotifyHold, 0);
        EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
        EXPECT_EQ(g_pending[0] + g_pending[1], 0);
        const std::vector<AppEvent> posted = Drain();
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(posted[0].code, EVT_BACK);
        EXPECT_EQ(ErrorText(posted[1]), c.error);
        parent_ = Screen(SCREEN_CAL_MENU);
        parent_->touched = 1;
    }

    // A second question counts afresh: 29 ticks of the first do not shorten it, and a sensor that
    // confirms at its 29th tick ends the wait as a good save.
    g_calls.clear();
    ScreenWidget* question = Ask();
    Key(question, ITEM_YES);
    UiNotifyHold = 1;
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    g_pending[0] = 1;
    for (int tick = 1; tick < 29; ++tick) {
        Send(&question->header, {EVT_TICK, 0, 0, 0});
    }
    g_pending[0] = 0;
    Drain();
    Send(&question->header, {EVT_TICK, 0, 0, 0});
    EXPECT_EQ(g_calls, (std::vector<std::string>{"yes", "confirm"}));
    const std::vector<AppEvent> posted = Drain();
    ASSERT_EQ(posted.size(), 1u) << "a good save opens no error box";
    EXPECT_EQ(posted[0].code, EVT_BACK);
}

TEST_F(GuiQuestion, WaitTimeoutShowsSaveChanges) {
    ScreenWidget* question = Ask();
    Send(&question->header, {EVT_WAIT_TIMEOUT, 0, 0, 0});
    EXPECT_EQ(Text(UI_Element_FindTemplate(WID_MSG_TITLE)->text), "Save Changes");
    EXPECT_EQ(Text(UI_Element_FindTemplate(WID_MSG_TEXT)->text), "Please wait...");
    EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_ICON)->state, 7);
    EXPECT_EQ(UiVar_msgbox_mode, 2);
    EXPECT_EQ(UiShadeRect.bottom_right, GUI_PackPoint(268, 207));
}

// The question asks in every language: its line is the question's own text, which ends in its
// question mark, and the line drawn is as wide as that text in the line's font (text 1434, the
// message after a slow save, is another width); the wait message after a slow save is text 1434.
TEST_F(GuiQuestion, QuestionAsksInEveryLanguageAndTheWaitMessageSaysSaving) {
    struct Case {
        std::uint8_t language;
        std::u16string question;
    };
    const Case cases[] = {
        {0, u"Save Changes ?"},         {1, u"保存更改?"},
        {2, u"Enreg. modifications ?"}, {3, u"Änderungen speichern?"},
        {4, u"Salvare le modifiche?"},  {5, u"¿Guardar cambios?"},
        {6, u"Salvar alterações?"},     {7, u"Сохранить изменения?"},
        {8, u"変更を保存しますか?"},    {9, u"변경을 저장할까요?"},
    };
    constexpr std::uint16_t kQuestionFont = 3;  // the line's font byte 2
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        UiLanguage = c.language;
        EXPECT_EQ(std::u16string(GUI_LookupText(TEXT_ID_QUESTION_SAVE_CHANGES)), c.question);
        EXPECT_EQ(c.question.back(), u'?');
        const std::u16string wait = GUI_LookupText(TEXT_ID_SAVE_CHANGES);
        EXPECT_NE(wait, c.question);

        GUI_InitializePools();
        UI_Widget_ResetTemplates();
        parent_ = Screen(SCREEN_CAL_MENU);
        parent_->touched = 1;
        GUI_FillRect(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1, 15);
        ScreenWidget* question = Ask();
        ASSERT_NE(question, nullptr);
        GUI_DrawScreen(&question->header);
        // The inked columns of the question's line: inside the window, above its buttons.
        int left = GUI_WIDTH;
        int right = -1;
        for (int y = 78; y < 136; ++y) {
            for (int x = 68; x <= 226; ++x) {
                if (gui_test::Pixel(x, y) != 15) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        EXPECT_EQ(right - left + 1,
                  GUI_MeasureText(c.question.c_str(), GUI_GetFont(kQuestionFont)));
        EXPECT_NE(right - left + 1, GUI_MeasureText(wait.c_str(), GUI_GetFont(kQuestionFont)));

        Send(&question->header, {EVT_WAIT_TIMEOUT, 0, 0, 0});
        EXPECT_EQ(std::u16string(UI_Element_FindTemplate(WID_MSG_TITLE)->text), wait);
    }
    UiLanguage = 0;
}

// Six rows: page 1 of 2 with a page-down key and an inactive page-up key; toggling row 1 twice
// gives its mark back, in the page variable and in the caller's rows; the second page shows rows
// 4 and 5 and two empty rows.
TEST_F(GuiPopup, CheckListTogglesAndPages) {
    CheckListRow rows[6] = {{10, 0}, {11, 1}, {12, 0}, {13, 7}, {14, 1}, {15, 0}};
    CheckListRequest request{1305, 6, rows, nullptr};
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&request));
    ScreenWidget* screen = UI_ScreenTable_Builder(SCREEN_CHECK_LIST)(nullptr, handle);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(UiVar_page_count, 2);
    EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_ICON)->state, 1);
    EXPECT_EQ(Text(UI_Element_FindTemplate(WID_MSG_TITLE)->text), "Error");
    EXPECT_EQ(UiVar_msg_page_up_state, 1);
    EXPECT_EQ(UiVar_msg_page_down_state, 0);
    EXPECT_EQ((std::vector<int>{UiVar_checklist_mark_0, UiVar_checklist_mark_1,
                                UiVar_checklist_mark_2, UiVar_checklist_mark_3}),
              (std::vector<int>{0, 1, 0, 7}));

    const AppEvent release{EVT_KEY, 12383, 0, 0};
    screen->header.handler(&screen->header, &release);
    EXPECT_EQ(UiVar_checklist_mark_1, 0);
    EXPECT_EQ(rows[1].mark, 0);
    EXPECT_EQ(screen->focused_item, 12383u);
    screen->header.handler(&screen->header, &release);
    EXPECT_EQ(UiVar_checklist_mark_1, 1);
    EXPECT_EQ(rows[1].mark, 1);
    // A mark other than 0 or 1 stays.
    Send(&screen->header, {EVT_KEY, 12385, 0, 0});
    EXPECT_EQ(UiVar_checklist_mark_3, 7);

    // The page-down key: next page, page-up key active, itself inactive on the last page.
    auto* down = reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen->header, 12505));
    ASSERT_NE(down, nullptr);
    UI_MessageBox_OnPageDown(down);
    EXPECT_EQ(UiVar_page_number, 2);
    EXPECT_EQ(UiVar_msg_page_up_state, 0);
    EXPECT_EQ(UiVar_msg_page_down_state, 1);
    EXPECT_EQ(down->header.enabled, 0);
    for (const AppEvent& e : Drain()) {
        screen->header.handler(&screen->header, &e);
    }
    EXPECT_EQ((std::vector<int>{UiVar_checklist_label_0, UiVar_checklist_label_1,
                                UiVar_checklist_label_2, UiVar_checklist_mark_2}),
              (std::vector<int>{14, 15, 255, 2}));
    UI_Handle_Release(handle);
}

}  // namespace
