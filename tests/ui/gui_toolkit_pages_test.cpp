// The toolkit's popups on their layout pages: every shown item of an opened popup is a touch area
// of the page under its normal element and a selectable object under its highlight element; the
// pages against reference images; a touch on the question's Yes button gives the Yes item.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app_main.h"
#include "app_screen.h"
#include "app_touch.h"
#include "gui_database.h"
#include "gui_draw.h"
#include "gui_element.h"
#include "gui_item.h"
#include "gui_page.h"
#include "gui_test_support.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "ui_codes.h"
#include "ui_db_page_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"

namespace {

constexpr std::uint16_t kDropEntries[] = {12, 13, 14, 15, 19, 20, 27, 252, 674};

bool HasTouchArea(std::uint32_t element) {
    for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
        if (GUI_TouchAreas()[k].touch_id == element) {
            return true;
        }
    }
    return false;
}

// Items of the screen whose state shows them (no state byte: always shown).
std::vector<const MenuItemWidget*> ShownItems(ScreenWidget* screen) {
    std::vector<const MenuItemWidget*> shown;
    for (WidgetHeader* w = screen->header.child; w != nullptr; w = w->next) {
        const ItemDescriptor* row = UI_Item_FindDescriptor(w->id);
        if (row == nullptr) {
            continue;
        }
        const auto* item = reinterpret_cast<const MenuItemWidget*>(w);
        if (item->state == nullptr || *item->state <= ITEM_STATE_PRESSED) {
            shown.push_back(item);
        }
    }
    return shown;
}

void ExpectItemsOnPage(const std::vector<std::uint32_t>& ids) {
    for (std::uint32_t id : ids) {
        SCOPED_TRACE(id);
        const ItemDescriptor* row = UI_Item_FindDescriptor(id);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(HasTouchArea(row->element));
        EXPECT_GE(GUI_FindSelectable(static_cast<std::uint8_t>(row->highlight), -1), 0);
    }
}

class GuiToolkitPages : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        UiShadeRect = {GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};
        UI_Widget_ResetTemplates();
        UiNotifyHold = 0;
    }
    // A white opener under the popups, so that the references show the dimming.
    static ScreenWidget* Opener() {
        GUI_FillRect(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1, 15);
        ScreenWidget* screen =
            GUI_CreateScreen(SCREEN_CAL_MENU, 2226, nullptr, nullptr, 0, nullptr, nullptr);
        screen->touched = 1;
        return screen;
    }
    static void Check(ScreenWidget* screen, const char* reference) {
        GUI_DrawScreen(&screen->header);
        std::vector<std::uint32_t> ids;
        for (const MenuItemWidget* item : ShownItems(screen)) {
            ids.push_back(item->descriptor->id);
        }
        EXPECT_FALSE(ids.empty());
        ExpectItemsOnPage(ids);
        test_support::ExpectFrame(reference);
    }
};

TEST_F(GuiToolkitPages, MessageBoxScreen) {
    UiMessageSelector = 2;
    const std::uint32_t fill =
        UI_Handle_Make(reinterpret_cast<std::uintptr_t>(UI_MessageBox_FillRowMessage));
    ScreenWidget* box = UI_ScreenTable_Builder(SCREEN_MESSAGE_BOX)(Opener(), fill);
    Check(box, "toolkit_message_box_screen");
}

TEST_F(GuiToolkitPages, MessageBoxInAScreen) {
    ScreenWidget* screen = Opener();
    UI_MessageBox_Build(screen, 3177);
    UI_MessageBox_SetResultText(screen);
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    Check(screen, "toolkit_message_box");
}

TEST_F(GuiToolkitPages, QuestionAndItsYesButton) {
    const AppEvent back{EVT_BACK, 1, 3, 0};
    ScreenWidget* question = UI_Dialog_AskYesNoCancel(&back, Opener(), nullptr, nullptr, nullptr);
    ASSERT_NE(question, nullptr);
    Check(question, "toolkit_question");

    // The front end's touch on the Yes button's centre: its area gives the Yes item.
    static std::atomic<std::int32_t> x{0};
    static std::atomic<std::int32_t> y{0};
    AppMainServices services = APP_MAIN_GetServices();
    const AppMainServices saved = services;
    services.gui_touch_find_area = [](std::int32_t px, std::int32_t py) -> std::int32_t {
        for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
            const TouchArea& a = GUI_TouchAreas()[k];
            if (px >= a.x0 && px <= a.x1 && py >= a.y0 && py <= a.y1) {
                return a.touch_id;
            }
        }
        return -1;
    };
    APP_MAIN_SetServices(&services);
    APP_SCREEN_SetCurrent(SCREEN_QUESTION);
    EXPECT_EQ(APP_TOUCH_PointToKey(95, 155), ITEM_YES);
    EXPECT_EQ(APP_TOUCH_PointToKey(199, 155), ITEM_CANCEL);
    EXPECT_EQ(APP_TOUCH_PointToKey(10, 10), APP_KEY_NONE);
    // A hidden button draws nothing and leaves no area; the others keep theirs.
    *UI_Item_FindDescriptor(ITEM_YES)->state = ITEM_STATE_HIDDEN;
    GUI_LoadPage(PAGE_ID_QUESTION, GUI_FOCUS_NONE);
    EXPECT_EQ(APP_TOUCH_PointToKey(95, 155), APP_KEY_NONE);
    EXPECT_EQ(APP_TOUCH_PointToKey(199, 155), ITEM_CANCEL);
    APP_MAIN_SetServices(&saved);
}

TEST_F(GuiToolkitPages, CheckList) {
    // Codes 50-55: the channel rows, whose records have texts.
    static CheckListRow rows[6] = {{50, 1}, {51, 0}, {52, 1}, {53, 0}, {54, 0}, {55, 1}};
    static CheckListRequest request{1304, 6, rows, nullptr};
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&request));
    ScreenWidget* list = UI_ScreenTable_Builder(SCREEN_CHECK_LIST)(Opener(), handle);
    ASSERT_NE(list, nullptr);
    Check(list, "toolkit_check_list");
    // The rows themselves are touch areas and selectable too.
    ExpectItemsOnPage({12382, 12383, 12384, 12385});
    UI_Handle_Release(handle);
}

// The text of a record's first item (a text record holds one text item), empty for none.
std::u16string FirstText(std::uint16_t id) {
    GUI_ResetItemState();
    const std::uint8_t* record = GUI_GetRecord(id);
    if (record == nullptr || record[0] == 0) {
        return u"";
    }
    UiReadPointer = record + 1;
    GUI_DecodeItem(0);
    if (UiItemState.type != ITEM_TEXT) {
        return u"";
    }
    std::u16string text;
    for (std::uint16_t i = 0; i < UiItemState.text_length[0]; ++i) {
        text += GUI_TextUnit(UiItemState.text[0], i);
    }
    return text;
}

// Every code 0-95 walked through the check list, page by page: each row shows the text of record
// 460 + code, or nothing where that record has no text; no row ever shows the code as a number.
TEST_F(GuiToolkitPages, CheckListRowsNameEveryCode) {
    static CheckListRow rows[96];
    for (std::uint8_t code = 0; code < 96; ++code) {
        rows[code] = {code, static_cast<std::uint8_t>(code % 2)};
    }
    static CheckListRequest request{1304, 96, rows, nullptr};
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&request));
    ScreenWidget* screen = UI_ScreenTable_Builder(SCREEN_CHECK_LIST)(Opener(), handle);
    ASSERT_NE(screen, nullptr);
    const char16_t* const texts[GUI_CHECK_ROWS] = {UiVar_checklist_text_0, UiVar_checklist_text_1,
                                                   UiVar_checklist_text_2, UiVar_checklist_text_3};
    // Pixels of a row's label area (left of its mark) unlike the row's own fill.
    const auto inked = [](int row) {
        const std::uint8_t* frame = GUI_GetFrameBuffer();
        const auto pixel = [frame](int x, int y) {
            const std::uint8_t b = frame[y * GUI_STRIDE + x / 2];
            return x % 2 == 0 ? b >> 4 : b & 0x0F;
        };
        const int top = 57 + 28 * row;
        const int fill = pixel(54, top + 1);
        int count = 0;
        for (int y = top + 1; y < top + 24; ++y) {
            for (int x = 54; x < 224; ++x) {
                count += pixel(x, y) != fill ? 1 : 0;
            }
        }
        return count;
    };
    int named = 0;
    for (int page = 0; page < 24; ++page) {
        GUI_DrawScreen(&screen->header);
        for (int r = 0; r < GUI_CHECK_ROWS; ++r) {
            const int code = page * 4 + r;
            SCOPED_TRACE(code);
            const std::u16string record_text = FirstText(static_cast<std::uint16_t>(460 + code));
            EXPECT_EQ(std::u16string(texts[r]), record_text);
            EXPECT_EQ(inked(r) > 0, !record_text.empty());
            named += record_text.empty() ? 0 : 1;
        }
        const AppEvent down{EVT_PAGE_DOWN, 0, 0, 0};
        GUI_Broadcast(&screen->header, &down);
    }
    // 53 named records, counted by hand from the lists that use them: 28 sensor events, 2
    // general-alarm events, 6 channels and 17 reset items (the 18th, 0x50, draws nothing).
    EXPECT_EQ(named, 53);
    EXPECT_EQ(FirstText(460 + 0x29), u"Configuration Data");
    EXPECT_EQ(FirstText(460 + 0x53), u"Cal Set C");
    UI_Handle_Release(handle);
}

// Ticking rows by touch moves the highlight from row to row; every row keeps its mark on the
// display as it moves (the marks sit in the rows that the highlight redraws).
TEST_F(GuiToolkitPages, CheckListMarksSurviveTheMovingHighlight) {
    static CheckListRow rows[3] = {{50, 0}, {51, 0}, {52, 1}};
    static CheckListRequest request{1304, 3, rows, nullptr};
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&request));
    ScreenWidget* screen = UI_ScreenTable_Builder(SCREEN_CHECK_LIST)(Opener(), handle);
    ASSERT_NE(screen, nullptr);
    GUI_DrawScreen(&screen->header);
    const auto frame = [] {
        const std::uint8_t* f = GUI_GetFrameBuffer();
        return std::vector<std::uint8_t>(f, f + GUI_FRAME_BYTES);
    };
    // The marks' pictures (38 and 39 have one size) at x 226, y 56 + 28 * row.
    const std::uint8_t* picture = GUI_GetDatabase().pictures[38];
    const int width = picture[0] | picture[1] << 8;
    const int height = picture[2] | picture[3] << 8;
    const auto marks_equal = [&](const std::vector<std::uint8_t>& a,
                                 const std::vector<std::uint8_t>& b) {
        for (int r = 0; r < 3; ++r) {
            for (int y = 56 + 28 * r; y < 56 + 28 * r + height; ++y) {
                for (int x = 226 / 2; x < (226 + width) / 2; ++x) {
                    const auto at = static_cast<std::size_t>(y * GUI_STRIDE + x);
                    if (a[at] != b[at]) {
                        return false;
                    }
                }
            }
        }
        return true;
    };
    struct Step {
        std::uint32_t row_item;
        std::uint8_t marks[3];
    };
    constexpr Step kSteps[] = {
        {12382, {1, 0, 1}},  // tick row 0: it gets the highlight
        {12383, {1, 1, 1}},  // tick row 1: the highlight leaves row 0
        {12384, {1, 1, 0}},  // untick row 2
        {12382, {0, 1, 0}},  // back to row 0
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.row_item);
        const AppEvent tap{EVT_KEY, step.row_item, UI_PHASE_SHORT_RELEASE, 0};
        screen->header.handler(&screen->header, &tap);
        const std::vector<std::uint8_t> shown = frame();
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(rows[r].mark, step.marks[r]) << "row " << r;
        }
        // The marks as a full draw of the same rows shows them, without a highlight.
        const std::uint16_t focus = screen->focused_element;
        screen->focused_element = GUI_ELEMENT_NONE;
        GUI_DrawScreen(&screen->header);
        screen->focused_element = focus;
        EXPECT_TRUE(marks_equal(shown, frame()));
        GUI_DrawScreen(&screen->header);
    }
    UI_Handle_Release(handle);
}

// A list that names its own labels (the access rights) shows them, not the records.
TEST_F(GuiToolkitPages, CheckListOwnLabelTexts) {
    static CheckListRow rows[2] = {{91, 0}, {200, 1}};
    static CheckListRequest request{
        1304, 2, rows, nullptr,
        [](std::uint8_t label) -> std::uint16_t { return label == 91 ? 1304 : TEXT_ID_EMPTY; }};
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&request));
    ASSERT_NE(UI_ScreenTable_Builder(SCREEN_CHECK_LIST)(Opener(), handle), nullptr);
    EXPECT_EQ(std::u16string(UiVar_checklist_text_0), FirstText(1304));
    EXPECT_NE(std::u16string(UiVar_checklist_text_0), FirstText(460 + 91));
    EXPECT_EQ(std::u16string(UiVar_checklist_text_1), u"");
    EXPECT_EQ(UI_CheckList_RecordLabel(96), TEXT_ID_EMPTY);
    UI_Handle_Release(handle);
}

// The drop-down over a screen, short and long, and the note popup.
TEST_F(GuiToolkitPages, DropDownsAndNote) {
    struct Case {
        std::uint8_t count;
        std::uint8_t selected;
        const char* reference;
        std::vector<std::uint32_t> items;
    };
    const std::vector<Case> cases = {
        {3, 1, "toolkit_dropdown_short", {12295, 12296, 12297}},
        {9, 6, "toolkit_dropdown_long", {12294, 12295, 12296, 12297, 12298, 12299}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        GUI_InitializePools();
        ScreenWidget* screen = Opener();
        DropDownWidget* list = UI_Widget_AddDropDown(screen);
        ChoiceList = {c.selected, c.count, 0, kDropEntries};
        const AppEvent open{EVT_ENABLE, WID_DROPDOWN, 12344, 0};
        list->header.handler(&list->header, &open);
        ExpectItemsOnPage(c.items);
        test_support::ExpectFrame(c.reference);
    }

    GUI_InitializePools();
    ScreenWidget* screen = Opener();
    NotePopupWidget* note = UI_Widget_AddNotePopup(screen);
    static const std::uint16_t kTexts[2] = {1304, 3796};
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(kTexts));
    const AppEvent open{EVT_ENABLE, WID_NOTE_POPUP, 0, handle};
    note->header.handler(&note->header, &open);
    ExpectItemsOnPage({12352});
    EXPECT_EQ(UiPageState.highlighted, 20);
    test_support::ExpectFrame("toolkit_note_popup");
    UI_Handle_Release(handle);
}

}  // namespace

namespace {

// Screens holding every general item (a tree takes at most 43 widgets besides the screen and its
// soft-key bar, so two screens share the sheet): each item's normal element is a touch area of the
// sheet and its highlight element (soft keys: none) a selectable object.
TEST_F(GuiToolkitPages, EveryGeneralItemOnTheSheet) {
    constexpr std::size_t kPerScreen = 43;
    std::size_t checked = 0;
    for (std::size_t first = 0; first < GUI_GENERAL_ITEMS; first += kPerScreen) {
        GUI_InitializePools();
        ScreenWidget* screen = GUI_CreateScreen(SCREEN_CAL_MENU, PAGE_ID_GENERAL_ITEMS, nullptr,
                                                nullptr, 0, nullptr, nullptr);
        for (std::size_t k = first; k < first + kPerScreen && k < GUI_GENERAL_ITEMS; ++k) {
            GUI_CreateItem(&screen->header, 0, &ItemDescriptorTable[k], nullptr, nullptr, nullptr);
        }
        GUI_DrawScreen(&screen->header);
        for (const MenuItemWidget* item : ShownItems(screen)) {
            const ItemDescriptor* row = item->descriptor;
            SCOPED_TRACE(row->id);
            EXPECT_TRUE(HasTouchArea(row->element));
            if (row->highlight != GUI_ELEMENT_NONE) {
                EXPECT_GE(GUI_FindSelectable(static_cast<std::uint8_t>(row->highlight), -1), 0);
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, GUI_GENERAL_ITEMS);
    // A hidden item leaves the sheet without its area.
    *UI_Item_FindDescriptor(12463)->state = ITEM_STATE_HIDDEN;
    GUI_LoadPage(PAGE_ID_GENERAL_ITEMS, GUI_FOCUS_NONE);
    EXPECT_FALSE(HasTouchArea(UI_Item_FindDescriptor(12463)->element));
    EXPECT_TRUE(HasTouchArea(UI_Item_FindDescriptor(12464)->element));
}

}  // namespace
