// Toolkit widgets: pager, option selector, number editor, paged list, bars and the tag.
#include "gui_toolkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_test_support.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"

namespace {

// Takes events off the shared GUI queue until the take call returns 0 and returns their codes in
// order, which leaves the queue empty so that a later call sees only what was posted after this
// one.
std::vector<std::uint32_t> DrainCodes() {
    std::vector<std::uint32_t> codes;
    AppEvent event{};
    while (APP_QUEUE_Take(&GuiEventQueue, &event) != 0) {
        codes.push_back(event.code);
    }
    return codes;
}

// Each test gets a started engine, fresh widget pools, an empty event queue and one new screen
// that its widgets hang under; the base SetUp must run first because it starts the engine the rest
// depends on.
class GuiToolkit : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        screen_ = GUI_CreateScreen(SCREEN_CAL_MENU, 2226, nullptr, nullptr, 0, nullptr, nullptr);
    }
    // Calls the widget's handler directly with a key event, so the effect is visible at once
    // without going through the queue.
    void Key(WidgetHeader* widget, std::uint32_t item, std::uint32_t phase) {
        const AppEvent key{EVT_KEY, item, phase, 0};
        widget->handler(widget, &key);
    }
    // A press followed by a short release, the pair a touch produces; the short release is what
    // steps the value (see the editor test).
    void Tap(WidgetHeader* widget, std::uint32_t item) {
        Key(widget, item, UI_PHASE_PRESS);
        Key(widget, item, UI_PHASE_SHORT_RELEASE);
    }
    ScreenWidget* screen_ = nullptr;
};

// In the test below 12356 is the page-up key and 12357 the page-down key, and the last field
// chooses bounded (1) or wrapping (0) paging; both layouts write the same shared variables.
PagerLayout MenuPager(std::uint8_t bounded) {
    return {12388,
            UI_Item_FindDescriptor(12357),
            UI_Item_FindDescriptor(12356),
            &UiVar_nav_page_down_state,
            &UiVar_nav_page_up_state,
            &UiVar_pager_look,
            &UiVar_page_number,
            &UiVar_page_count,
            3,
            bounded};
}

// Unbounded: page down from the last page wraps to the first and still posts; page up from the
// first wraps to the last. Bounded: page up on page 2 makes the up key inactive.
TEST_F(GuiToolkit, PagerWrapsOrStops) {
    // Three pages, starting on page 1 with the up key's state 0, which is active.
    const PagerLayout free_layout = MenuPager(0);
    PagerWidget* pager = UI_Widget_CreatePager(&screen_->header, &free_layout, 3, nullptr);
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(UiVar_page_count, 3);
    EXPECT_EQ(UiVar_nav_page_up_state, 0);
    EXPECT_EQ(UiVar_pager_look, 3);
    // Page up from page 1 wraps round to page 3.
    Tap(&pager->header, 12356);
    EXPECT_EQ(UiVar_page_number, 3);
    Tap(&pager->header, 12357);
    EXPECT_EQ(UiVar_page_number, 1);
    // Both taps posted, up first, so wrapping still sends the page event.
    EXPECT_EQ(DrainCodes(), (std::vector<std::uint32_t>{EVT_PAGE_UP, EVT_PAGE_DOWN}));

    // This pager writes the same variables, so creating it resets the page to 1, and because it is
    // bounded the up key gets state 1, inactive.
    const PagerLayout bounded = MenuPager(1);
    PagerWidget* stops = UI_Widget_CreatePager(&screen_->header, &bounded, 3, nullptr);
    EXPECT_EQ(UiVar_nav_page_up_state, 1);
    Tap(&stops->header, 12357);
    EXPECT_EQ(UiVar_page_number, 2);
    EXPECT_EQ(UiVar_nav_page_up_state, 0);
    Tap(&stops->header, 12356);
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(UiVar_nav_page_up_state, 1);
    // No page change and nothing posted: the four codes drained below come from the other four
    // taps.
    Tap(&stops->header, 12356);  // the inactive key of the first page
    EXPECT_EQ(UiVar_page_number, 1);
    Tap(&stops->header, 12357);
    Tap(&stops->header, 12357);
    EXPECT_EQ(UiVar_page_number, 3);
    EXPECT_EQ(UiVar_nav_page_down_state, 1);
    EXPECT_EQ(DrainCodes(), (std::vector<std::uint32_t>{EVT_PAGE_DOWN, EVT_PAGE_UP, EVT_PAGE_DOWN,
                                                        EVT_PAGE_DOWN}));

    // Updated from a list position: one page hides the keys and the look.
    UI_Pager_Update(stops, 10, 5, 12);
    // With arguments 10, 5 and 12 the pager lands on page 3, which matches 10 / 5 + 1, the way the
    // lists count pages.
    EXPECT_EQ(UiVar_page_number, 3);
    EXPECT_EQ(UiVar_nav_page_down_state, 1);
    // With arguments 0, 5 and 5 there is only one page, so the look and the up key both get 255,
    // the hidden state.
    UI_Pager_Update(stops, 0, 5, 5);
    EXPECT_EQ(UiVar_pager_look, 255);
    EXPECT_EQ(UiVar_nav_page_up_state, 255);
}

// Days 1-31: the count lowered to 28 makes next from the 28th entry wrap to the first; previous
// from the first wraps to the last in use; a value not in the table starts at the first entry.
TEST_F(GuiToolkit, OptionSelectorWrapsWithinTheCountInUse) {
    // Static because the widget keeps pointers to the table and to the kind and value bytes after
    // this scope.
    static std::uint8_t days[31];
    for (std::uint8_t d = 0; d < 31; ++d) {
        days[d] = static_cast<std::uint8_t>(d + 1);
    }
    static std::uint8_t kind = 0;
    static std::uint8_t value = 0;
    static const OptionSelectorTable table{days, 2, 0, 31};
    static int changes = 0;
    changes = 0;
    const OptionSelectorLayout layout{12360, UI_Item_FindDescriptor(12336),
                                      UI_Item_FindDescriptor(12337), &kind, &value};
    // A capture-less lambda, so `changes` has to be static; it counts each change the selector
    // reports.
    const OptionSelectorConfig config{&table, [](OptionSelectorWidget*) { ++changes; }, nullptr};
    OptionSelectorWidget* selector =
        UI_Widget_CreateOptionList(&screen_->header, 27, &layout, &config);
    // Creation copies the table's kind (2) and shows 27, found at position 26 of the table.
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(value, 27);
    // Setting 28 shows 28 and lowers the count in use to 28; it counts as one change.
    const AppEvent set{EVT_OPTION_SET, 28, 28, 0};
    selector->header.handler(&selector->header, &set);
    EXPECT_EQ(value, 28);
    EXPECT_EQ(changes, 1);
    Tap(&selector->header, 12337);  // position 26 -> 27 (the 28th)
    EXPECT_EQ(value, 28);
    // Next from the 28th entry wraps to the first entry, not the 29th, because only 28 are in use.
    Tap(&selector->header, 12337);
    EXPECT_EQ(value, 1);
    // A repeat steps just as a short release does: previous from the first entry wraps to the
    // 28th.
    Key(&selector->header, 12336, UI_PHASE_REPEAT);
    EXPECT_EQ(value, 28);
    // Four changes: the set plus three steps.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(screen_->focused_item, 12336u);

    // 99 is not in the table, so this selector starts at the first entry and next gives 2; it
    // writes the same value byte.
    OptionSelectorWidget* other =
        UI_Widget_CreateOptionList(&screen_->header, 99, &layout, &config);
    Tap(&other->header, 12337);
    EXPECT_EQ(value, 2);
}

// One editor run: the key is sent once for each listed phase, in order, and `expected` is the
// value after the last one.
struct EditorCase {
    const char* name;
    std::uint8_t mode;
    float value;
    float minimum;
    float maximum;
    std::uint16_t cursor;
    std::uint32_t key;
    std::vector<std::uint32_t> phases;
    float expected;
};

// Steps by mode, clamped at the limits; only short releases and repeats step.
TEST_F(GuiToolkit, NumberEditorStepsAndClamps) {
    // In digits mode cursor k steps by 10^(5 - k): cursor 3 adds 100 (123 becomes 223) and cursor
    // 1 adds 10000, so 99000 would become 109000 and clamps to 99999. In decimal mode on "0012.5"
    // cursor 5 is the tenths and cursor 2 the tens.
    const std::vector<EditorCase> cases = {
        {"hours: plus held on 23", 0, 23, 0, 23, 0, 12345, {1, 2, 2, 2, 3}, 23},
        {"hours: minus on 0", 0, 0, 0, 23, 0, 12344, {1, 0}, 0},
        {"hours: plus", 0, 7, 0, 23, 0, 12345, {1, 0}, 8},
        {"percent: plus", 1, 40, 0, 100, 0, 12345, {1, 0}, 41},
        {"digits: cursor on 3", 2, 123, 0, 99999, 3, 12345, {1, 0}, 223},
        {"digits: cursor on 5, minus", 2, 123, 0, 99999, 5, 12344, {1, 0}, 122},
        {"digits: clamp", 2, 99000, 0, 99999, 1, 12345, {1, 0}, 99999},
        {"decimal: tenths", 4, 12.5F, 0, 100, 5, 12345, {1, 0}, 12.6F},
        {"decimal: tens", 4, 12.5F, 0, 100, 2, 12345, {1, 0}, 22.5F},
    };
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding the pools and the screen for each case keeps earlier cases' editors out of
        // this one.
        GUI_InitializePools();
        screen_ = GUI_CreateScreen(SCREEN_CAL_MENU, 2226, nullptr, nullptr, 0, nullptr, nullptr);
        static std::uint8_t mode = 0;
        static std::uint8_t percent = 0;
        static char16_t text[ITEM_TEXT_UNITS];
        static char16_t cells[GUI_EDIT_CELLS][2];
        NumberEditDisplay display{};
        display.text = text;
        display.width = 2;
        display.percentage = &percent;
        display.cursor_left = UI_Item_FindDescriptor(12338);
        display.cursor_right = UI_Item_FindDescriptor(12339);
        display.cells = cells;
        display.first_cursor = 1;
        display.cursor = c.cursor;
        display.point = 4;
        display.cell_count = 6;
        const NumberEditLayout layout{12364, &mode, UI_Item_FindDescriptor(12344),
                                      UI_Item_FindDescriptor(12345)};
        // The maximum comes before the minimum in this config.
        const NumberEditConfig config{c.mode,  1,       0,         &display,
                                      nullptr, nullptr, c.maximum, c.minimum};
        NumberEditWidget* editor =
            UI_Widget_CreateNumberEdit(&screen_->header, c.value, &layout, &config);
        for (std::uint32_t phase : c.phases) {
            Key(&editor->header, c.key, phase);
        }
        EXPECT_FLOAT_EQ(editor->value, c.expected);
        EXPECT_EQ(*editor->plus_state, 0);  // the releases show the key normal again
    }
}

// The digits and the cursor: mode 2 writes five digits into cells 1-5 and the cursor wraps
// between the first position and 5; mode 4 writes "0012.5" and the cursor skips the point.
TEST_F(GuiToolkit, NumberEditorDigitsAndCursor) {
    static std::uint8_t mode = 0;
    static char16_t cells[GUI_EDIT_CELLS][2];
    // Shows each cell's first unit, with '_' for an empty cell.
    auto shown = [] {
        std::string s;
        for (auto& cell : cells) {
            s.push_back(cell[0] == 0 ? '_' : static_cast<char>(cell[0]));
        }
        return s;
    };
    NumberEditDisplay display{};
    display.cursor_left = UI_Item_FindDescriptor(12338);
    display.cursor_right = UI_Item_FindDescriptor(12339);
    display.cells = cells;
    display.first_cursor = 1;
    display.cursor = 5;
    const NumberEditLayout layout{12364, &mode, UI_Item_FindDescriptor(12344),
                                  UI_Item_FindDescriptor(12345)};
    NumberEditConfig config{2, 1, 0, &display, nullptr, nullptr, 99999, 0};
    NumberEditWidget* editor = UI_Widget_CreateNumberEdit(&screen_->header, 123, &layout, &config);
    // Mode 2 leaves cell 0 empty and writes 123 as five digits in cells 1-5.
    UI_NumberEdit_WriteDigits(editor);
    EXPECT_EQ(shown(), "_00123");
    // Right from 5 wraps to the first cursor position, 1, and left from 1 wraps back to 5.
    Tap(&editor->header, 12339);
    EXPECT_EQ(display.cursor, 1);
    Tap(&editor->header, 12338);
    EXPECT_EQ(display.cursor, 5);

    // Empties the cells so the decimal write is not mixed with the digits left over from above.
    std::fill(&cells[0][0], &cells[0][0] + sizeof cells / sizeof(char16_t), u'\0');
    display.point = 4;
    display.cell_count = 6;
    display.cursor = 3;
    config.mode = 4;
    NumberEditWidget* decimal =
        UI_Widget_CreateNumberEdit(&screen_->header, 12.5F, &layout, &config);
    UI_NumberEdit_WriteDigits(decimal);
    EXPECT_EQ(shown(), "0012.5");
    // Right from 3 skips the point in cell 4 and lands on 5; right again wraps to 0, since the
    // decimal run uses cell 0.
    Tap(&decimal->header, 12339);
    EXPECT_EQ(display.cursor, 5);
    Tap(&decimal->header, 12339);
    EXPECT_EQ(display.cursor, 0);
    Tap(&decimal->header, 12338);
    EXPECT_EQ(display.cursor, 5);
    // Left from 5 skips the point and lands on 3.
    Tap(&decimal->header, 12338);
    EXPECT_EQ(display.cursor, 3);
}

// Ten rows, five a page: page up on the first page shows rows 5-9, page down on the second rows
// 0-4. The fill callback learns which rows exist.
TEST_F(GuiToolkit, PagedListWrapsBothWays) {
    // Static so that the capture-less fill callbacks can reach it.
    static std::vector<std::pair<int, int>> filled;
    filled.clear();
    PagedListWidget* list = UI_Widget_CreatePagedList(
        &screen_->header, 5, 10, nullptr, nullptr,
        [](PagedListWidget* l, std::uint8_t row, std::uint8_t present) {
            filled.emplace_back(static_cast<int>(l->first) + row, present);
        },
        nullptr, nullptr);
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(UiVar_page_count, 3);  // 10 / 5 + 1, as the lists count
    const AppEvent up{EVT_PAGE_UP, 0, 0, 0};
    const AppEvent down{EVT_PAGE_DOWN, 0, 0, 0};
    // Page up from the first page wraps to the last page, which starts at row 5.
    list->header.handler(&list->header, &up);
    EXPECT_EQ(list->first, 5u);
    list->header.handler(&list->header, &down);
    EXPECT_EQ(list->first, 0u);
    // Each page change refills all five rows: two changes make ten calls.
    ASSERT_EQ(filled.size(), 10u);
    EXPECT_EQ(filled[0], (std::pair<int, int>{5, 1}));
    EXPECT_EQ(filled[9], (std::pair<int, int>{4, 1}));

    // Seven rows: the second page holds rows 5 and 6 present and rows 7-9 absent, so the third
    // fill is (7, 0).
    PagedListWidget* seven = UI_Widget_CreatePagedList(
        &screen_->header, 5, 7, nullptr, nullptr,
        [](PagedListWidget* l, std::uint8_t row, std::uint8_t present) {
            filled.emplace_back(static_cast<int>(l->first) + row, present);
        },
        nullptr, nullptr);
    // Cleared after creation so that only the page-up fills are counted.
    filled.clear();
    seven->header.handler(&seven->header, &up);
    EXPECT_EQ(seven->first, 5u);
    EXPECT_EQ(filled[2], (std::pair<int, int>{7, 0}));
    // With no rows and no fill callback, page up stays on row 0.
    PagedListWidget* empty = UI_Widget_CreatePagedList(&screen_->header, 5, 0, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr);
    empty->header.handler(&empty->header, &up);
    EXPECT_EQ(empty->first, 0u);

    // Activating a row marks the screen touched and runs the callback with the row selected.
    static std::uint32_t activated = 99;
    list->activate = [](PagedListWidget* l) -> std::uint32_t {
        activated = l->selected;
        return 1;
    };
    // The event's third field, 3, becomes the selected row before the callback runs.
    const AppEvent activate{EVT_LIST_ROW_ACTIVATE, WID_PAGED_LIST, 3, 0};
    list->header.handler(&list->header, &activate);
    EXPECT_EQ(activated, 3u);
    EXPECT_EQ(screen_->touched, 1);
}

// Segments by percentage, the text right-aligned in ten cells; a longer text keeps its end.
TEST_F(GuiToolkit, BarsShowSegmentsAndText) {
    struct Case {
        std::uint8_t percent;
        int segments;
        int rewritten;
    };
    // Each row gives the percent in, the segments expected lit, and the percent the bar writes
    // back: 20 or less lights none, and 200 clamps to 100 with all ten segments lit.
    constexpr Case kCases[] = {
        {20, 0, 20}, {21, 3, 44}, {55, 6, 68}, {100, 10, 100}, {200, 10, 100}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.percent);
        // Resets the bars so each case starts from cleared segments; 255 is what an untouched bar
        // holds.
        UI_Bar_Clear();
        std::uint8_t percent = c.percent;
        GUI_SetBar("12.5", &percent, 2);
        int on = 0;
        // Each segment byte is 0 or 1, so their sum is the number lit.
        for (std::uint8_t* segment : BarIndicatorTable[2].segments) {
            EXPECT_LE(*segment, 1);
            on += *segment;
        }
        EXPECT_EQ(on, c.segments);
        EXPECT_EQ(percent, c.rewritten);
        EXPECT_EQ(*BarIndicatorTable[1].segments[0], 255);  // other bars untouched
    }
    auto cells = [](int bar) {
        std::string s;
        for (char16_t* cell : BarIndicatorTable[bar].cells) {
            s.push_back(cell[0] == 0 ? '_' : static_cast<char>(cell[0]));
        }
        return s;
    };
    // "12.5" is right-aligned: six empty cells, then the text.
    EXPECT_EQ(cells(2), "______12.5");
    std::uint8_t percent = 50;
    // Fourteen characters in ten cells: the first four are dropped and the end is kept.
    GUI_SetBar("abcdefghijklmn", &percent, 0);
    EXPECT_EQ(cells(0), "efghijklmn");
    // Index 4 names no bar, and the call only has to return.
    GUI_SetBar("x", &percent, 4);  // no such bar
}

// The tag blinks between 1 and 255 on ticks; a stop hides it; every tick asks for a redraw.
TEST_F(GuiToolkit, TagBlinksAndStops) {
    // Static for the capture-less refresh callback.
    static std::uint8_t state = 0;
    static int refreshed = 0;
    TagWidget* tag = GUI_CreateToggle(&screen_->header, 4137, nullptr, 0, &state,
                                      [](TagWidget*) { ++refreshed; });
    // Creating the tag calls its refresh once.
    EXPECT_EQ(refreshed, 1);
    // A blink event with 1 starts the blinking and shows the tag (state 1).
    const AppEvent blink{EVT_TAG_BLINK, 4137, 1, 0};
    const AppEvent tick{EVT_TICK, 0, 0, 0};
    tag->header.handler(&tag->header, &blink);
    EXPECT_EQ(state, 1);
    // Cleared so that only the tick's redraw request is seen.
    UiRedrawRequest = 0;
    tag->header.handler(&tag->header, &tick);
    EXPECT_EQ(state, 255);
    EXPECT_EQ(UiRedrawRequest, 1);
    tag->header.handler(&tag->header, &tick);
    EXPECT_EQ(state, 1);
    const AppEvent stop{EVT_TAG_BLINK, 4137, 0, 0};
    tag->header.handler(&tag->header, &stop);
    // Stopping hides the tag with 255, and later ticks leave it hidden.
    EXPECT_EQ(state, 255);
    tag->header.handler(&tag->header, &tick);
    EXPECT_EQ(state, 255);
}

}  // namespace
