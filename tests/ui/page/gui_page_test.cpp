// The page interpreter on the small pages of pagedb/: highlight and focus words, keyed includes
// re-created in place, positions, touch items, redraws that touch only what changed, the display
// object table and text lookup.
#include "gui_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "gui_text.h"
#include "gui_touch.h"
#include "page_test_page_ids.h"
#include "page_test_text_ids.h"
#include "page_test_variables.h"
#include "ui_db_text_ids.h"

namespace page_test {
// Declared here so SetUp can hand it to GUI_SetDatabase. Every page, text and variable these tests
// use is read from it, not from the firmware's main database.
extern const UiDatabase UiPageTestDatabase;
}

namespace {

using gui_test::Pixel;

// Copies the whole frame buffer rather than keeping the pointer, because later redraws overwrite
// the buffer in place. Comparing two copies with == then checks every pixel byte for byte.
std::vector<std::uint8_t> Frame() {
    const std::uint8_t* frame = GUI_GetFrameBuffer();
    return {frame, frame + GUI_FRAME_BYTES};
}

// Zeroes the whole array before copying, so the variable is terminated and no tail of an earlier,
// longer text is left. Without it, "Hi" written over "Hello" would read "Hillo".
void SetLabel(const std::u16string& text) {
    std::fill(std::begin(page_test::UiVar_label), std::end(page_test::UiVar_label), u'\0');
    std::copy(text.begin(), text.end(), page_test::UiVar_label);
}

// Objects in list order.
std::vector<std::int16_t> ListOrder() {
    // Walks the next links from head until a negative index. The size bound stops the walk after
    // 111 entries, one more than the table holds, so a cycle in the links ends the loop and shows
    // up as a wrong order.
    std::vector<std::int16_t> order;
    for (std::int16_t o = UiDisplayObjectList.head; o >= 0 && order.size() <= 110;
         o = UiDisplayObjects[o].next) {
        order.push_back(o);
    }
    return order;
}

// A row counts as clean when its dirty span's last column is -1. The result is true only if no row
// of the screen has a pending span.
bool AllRowsClean() {
    for (int y = 0; y < GUI_HEIGHT; ++y) {
        if (GUI_GetDirtySpans()[y].last != -1) {
            return false;
        }
    }
    return true;
}

// The page-test database is installed before the base SetUp runs. The variables the pages read are
// then reset, so each test starts from a key of 0, a number of 0, a shade of 0 and an empty label.
class GuiPage : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GUI_SetDatabase(&page_test::UiPageTestDatabase);
        GuiFixture::SetUp();
        page_test::UiVar_key_value = 0;
        page_test::UiVar_number = 0;
        page_test::UiVar_shade = 0;
        SetLabel(u"");
    }
    // Restores English and the default database, so tests that run later see the same state as
    // they would without this fixture.
    void TearDown() override {
        UiLanguage = 0;
        GUI_SetDatabase(nullptr);
    }

    // Inside of the three frames of the highlight page: 0 highlighted, 15 normal.
    static std::vector<int> Insides() { return {Pixel(30, 20), Pixel(80, 20), Pixel(130, 20)}; }
};

// A focus word with bit 15 set draws all three frames in their normal colour and creates no
// selectable object. For that reason GUI_HighlightElement refuses every id, and the frame stays as
// it was.
TEST_F(GuiPage, FocusWithBit15DrawsNormalAndCreatesNoSelectableObject) {
    GUI_LoadPage(page_test::PAGE_ID_HIGHLIGHT, GUI_FOCUS_OFF);

    EXPECT_EQ(Insides(), (std::vector<int>{15, 15, 15}));
    EXPECT_EQ(Pixel(10, 10), 0) << "the frames are drawn";
    EXPECT_EQ(UiDisplayObjectList.count, 0);
    EXPECT_EQ(UiPageState.highlight_enabled, 0);
    EXPECT_EQ(UiPageState.highlighted, -1);
    EXPECT_FALSE(GUI_HighlightElement(5));
    EXPECT_FALSE(GUI_HighlightElement(1));
    EXPECT_EQ(Insides(), (std::vector<int>{15, 15, 15}));
}

// A focus that names a selection id highlights that element. Ids 9 and 99 name no element, so the
// first selectable element met, id 1, is highlighted. GUI_FOCUS_NONE highlights nothing.
// GUI_Initialize runs before each case so every load starts on a fresh screen.
TEST_F(GuiPage, FocusNamesTheElementElseTheFirstMetIsHighlighted) {
    struct Case {
        std::uint16_t focus;
        std::int16_t highlighted;
        std::vector<int> insides;
    };
    const Case cases[] = {
        {3, 3, {15, 15, 0}},
        {2, 2, {15, 0, 15}},
        {9, 1, {0, 15, 15}},
        {99, 1, {0, 15, 15}},  // no page has selection id 99
        {GUI_FOCUS_NONE, -1, {15, 15, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        GUI_Initialize();
        GUI_LoadPage(page_test::PAGE_ID_HIGHLIGHT, c.focus);
        EXPECT_EQ(UiPageState.highlighted, c.highlighted);
        EXPECT_EQ(Insides(), c.insides);
    }
}

// GUI_HighlightElement returns true only when the id names a selectable object on the page.
// Passing -1 removes the highlight and still returns false.
TEST_F(GuiPage, HighlightMovesBetweenElementsAndMinusOneRemovesIt) {
    GUI_LoadPage(page_test::PAGE_ID_HIGHLIGHT, 1);
    ASSERT_EQ(Insides(), (std::vector<int>{0, 15, 15}));

    EXPECT_TRUE(GUI_HighlightElement(3));
    EXPECT_EQ(Insides(), (std::vector<int>{15, 15, 0}));
    EXPECT_EQ(UiPageState.highlighted, 3);

    // Ids no selectable object has, and negative ids other than -1, change nothing.
    const std::vector<std::uint8_t> before = Frame();
    // Each rejected id is checked against the frame copied while element 3 was highlighted. The
    // highlight index and every pixel must stay the same.
    for (const std::int16_t element : {99, 5, 128, -2, -99}) {
        SCOPED_TRACE(element);
        EXPECT_FALSE(GUI_HighlightElement(element));
        EXPECT_EQ(UiPageState.highlighted, 3);
        EXPECT_TRUE(Frame() == before);
    }

    EXPECT_FALSE(GUI_HighlightElement(-1));
    EXPECT_EQ(Insides(), (std::vector<int>{15, 15, 15}));
    EXPECT_EQ(UiPageState.highlighted, -1);

    EXPECT_TRUE(GUI_HighlightElement(2));
    EXPECT_EQ(Insides(), (std::vector<int>{15, 0, 15}));
}

// Neither record 5, which has no items, nor UI_RECORD_COUNT, one past the last record, replaces
// the page. They leave its pixels and objects as they were, and only the highlight state is
// cleared.
TEST_F(GuiPage, PageWithoutItemsOnlySwitchesHighlightOff) {
    GUI_LoadPage(page_test::PAGE_ID_HIGHLIGHT, 2);
    const std::vector<std::uint8_t> before = Frame();
    const std::uint16_t objects = UiDisplayObjectList.count;

    GUI_LoadPage(5, 1);  // a record id without items
    GUI_LoadPage(UI_RECORD_COUNT, 1);

    EXPECT_TRUE(Frame() == before);
    EXPECT_EQ(UiDisplayObjectList.count, objects);
    EXPECT_EQ(UiPageState.highlight_enabled, 0);
    EXPECT_EQ(UiPageState.highlighted, -1);
}

// With key 2 the include picks record r + 2, which creates two objects, 2 and 3, both owned by
// include object 1. Object 4 follows the include and has no owner.
TEST_F(GuiPage, KeyedIncludeIsRecreatedInThePlaceOfTheFreedObject) {
    page_test::UiVar_key_value = 2;
    GUI_LoadPage(page_test::PAGE_ID_KEYED, GUI_FOCUS_NONE);
    EXPECT_EQ(Pixel(290, 70), 9) << "record r + 2";
    EXPECT_EQ(Pixel(305, 60), 9);
    ASSERT_EQ(ListOrder(), (std::vector<std::int16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(UiDisplayObjects[1].item.type, ITEM_INCLUDE_BY_KEY);
    EXPECT_EQ(UiDisplayObjects[2].owner, 1);
    EXPECT_EQ(UiDisplayObjects[3].owner, 1);
    EXPECT_EQ(UiDisplayObjects[4].owner, -1);

    page_test::UiVar_key_value = 0;
    GUI_RedrawObjects();

    // Key 0 selects record r, which has a single box. The redraw frees 2 and 3, creates the box in
    // slot 2 and relinks object 4 back to it, so slot 3 stays free.
    EXPECT_EQ(Pixel(290, 70), 3) << "record r";
    // The include and its one object took the freed places; the object after them stays last.
    EXPECT_EQ(ListOrder(), (std::vector<std::int16_t>{0, 1, 2, 4}));
    EXPECT_EQ(UiDisplayObjectList.count, 4);
    EXPECT_EQ(UiDisplayObjectList.tail, 4);
    EXPECT_EQ(UiDisplayObjects[1].item.type, ITEM_INCLUDE_BY_KEY);
    EXPECT_EQ(UiDisplayObjects[2].item.type, ITEM_BOX);
    EXPECT_EQ(UiDisplayObjects[2].owner, 1);
    EXPECT_EQ(UiDisplayObjects[3].state, OBJECT_FREE);
    EXPECT_EQ(UiDisplayObjects[4].prev, 2);

    // Unchanged now: a second redraw draws nothing.
    const std::vector<std::uint8_t> after = Frame();
    GUI_RedrawObjects();
    EXPECT_TRUE(Frame() == after);
    EXPECT_EQ(ListOrder(), (std::vector<std::int16_t>{0, 1, 2, 4}));

    // A key no member has, and no default: the include shows nothing.
    page_test::UiVar_key_value = 7;
    // With key 7 no member and no default match, so the include keeps no child and the list drops
    // to 0, 1, 4.
    GUI_RedrawObjects();
    EXPECT_EQ(ListOrder(), (std::vector<std::int16_t>{0, 1, 4}));
}

TEST_F(GuiPage, WidthBoxAndPreviousBoxPlaceItems) {
    GUI_LoadPage(page_test::PAGE_ID_POSITIONS, GUI_FOCUS_NONE);

    // Alignment 2 at x 100 with width 40: the background spans columns 80 to 119.
    const int top = 40 - GUI_GetFont(0)->ascent;
    // The top row of the background is the baseline at y 40 minus the font's ascent. The white
    // pixels at columns 79 and 120 show that the fill stops exactly at 80 and 119.
    EXPECT_EQ(Pixel(79, top), 15);
    for (int x = 80; x <= 119; ++x) {
        EXPECT_EQ(Pixel(x, top), 5) << x;
    }
    EXPECT_EQ(Pixel(120, top), 15);

    // The first box ends at column 29, so its box's right edge is 30; x 4 from there is 34.
    EXPECT_EQ(Pixel(29, 155), 0);
    // Columns 30 to 33 are the gap left by x 4 from the edge at 30. Ink then runs from 34 to 39,
    // that is, from x to x2.
    EXPECT_EQ(Pixel(33, 155), 15);
    EXPECT_EQ(Pixel(34, 155), 0);
    EXPECT_EQ(Pixel(39, 155), 0) << "x2 is 5 from the item's own x";
    EXPECT_EQ(Pixel(40, 155), 15);
}

// Some touch id is registered more than once, and the table keeps the last rectangle, for example
// 105 at x0 200 and y1 210. Area 91 is the last one registered. Loading any page empties the
// table.
TEST_F(GuiPage, TouchItemsRegisterNinetyTwoAreasAndTheLastRectangleOfAnIdWins) {
    GUI_LoadPage(page_test::PAGE_ID_TOUCHES, GUI_FOCUS_NONE);

    ASSERT_EQ(GUI_TouchAreaCount(), 92u);
    const TouchArea* areas = GUI_TouchAreas();
    const auto id_105 =
        std::find_if(areas, areas + 92, [](const TouchArea& a) { return a.touch_id == 105; });
    ASSERT_NE(id_105, areas + 92);
    EXPECT_EQ(id_105->x0, 200);
    EXPECT_EQ(id_105->y1, 210);
    EXPECT_EQ(areas[91].touch_id, 191);

    // A page load starts the table again.
    GUI_LoadPage(page_test::PAGE_ID_HIGHLIGHT, GUI_FOCUS_NONE);
    EXPECT_EQ(GUI_TouchAreaCount(), 0u);
}

// Loading leaves rows dirty. A redraw with no variable changed must paint nothing new, yet it
// still clears every dirty span.
TEST_F(GuiPage, RedrawWithNothingChangedDrawsNothingAndCleansEveryRow) {
    SetLabel(u"Hi");
    page_test::UiVar_number = 42;
    GUI_LoadPage(page_test::PAGE_ID_REDRAW, GUI_FOCUS_NONE);
    ASSERT_FALSE(AllRowsClean());
    const std::vector<std::uint8_t> before = Frame();

    GUI_RedrawObjects();

    EXPECT_TRUE(Frame() == before);
    EXPECT_TRUE(AllRowsClean());
}

// A changed string redraws its two objects and nothing else, over the background picture where
// one of them lies; the result is what a fresh load of the page draws. A lookup between the
// redraws changes the shared decoder state, which the redraw must not take.
TEST_F(GuiPage, ChangedStringRedrawsOnlyItsObjectsAsAFreshLoadWould) {
    SetLabel(u"Hi");
    page_test::UiVar_number = 42;
    GUI_LoadPage(page_test::PAGE_ID_REDRAW, GUI_FOCUS_NONE);
    GUI_RedrawObjects();
    const std::vector<std::uint8_t> before = Frame();
    std::vector<TextBox> allowed;
    for (const std::int16_t o : ListOrder()) {
        const DisplayObject& object = UiDisplayObjects[o];
        // Only string objects are collected. Each one's item is put into UiItemState with font 0,
        // so GUI_TextBackgroundBox returns the box a redraw of that object may paint.
        if (object.item.var_type == UI_VAR_STRING) {
            UiItemState = object.item;
            UiItemState.font = GUI_GetFont(0);
            allowed.push_back(GUI_TextBackgroundBox());
        }
    }
    ASSERT_EQ(allowed.size(), 2u);

    SetLabel(u"Hello");
    // Language 3 is looked up and 0 restored before the redraw. Any pixel that then comes out in
    // German, or shifted, shows that the redraw read decoder state left behind by the lookup.
    UiLanguage = 3;
    ASSERT_NE(GUI_LookupText(page_test::TEXT_ID_FIELD_TEXT), nullptr);
    UiLanguage = 0;
    GUI_RedrawObjects();
    const std::vector<std::uint8_t> redrawn = Frame();

    int changed = 0;
    for (int y = 0; y < GUI_HEIGHT; ++y) {
        for (int x = 0; x < GUI_WIDTH; ++x) {
            // Two pixels share a byte: even x sits in the high nibble and odd x in the low nibble.
            // For example, x 41 at row 0 is the low nibble of byte 20.
            const std::size_t byte = static_cast<std::size_t>(y * GUI_STRIDE + x / 2);
            const int shift = (x & 1) == 0 ? 4 : 0;
            if ((before[byte] >> shift & 0xF) == (redrawn[byte] >> shift & 0xF)) {
                continue;
            }
            ++changed;
            const bool inside = std::any_of(allowed.begin(), allowed.end(), [&](const TextBox& b) {
                return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
            });
            EXPECT_TRUE(inside) << "pixel (" << x << ", " << y << ") outside the label's boxes";
        }
    }
    EXPECT_GT(changed, 0);

    // A fresh load must reproduce the redrawn frame exactly, background picture included, so the
    // partial redraw cannot leave stale or missing pixels.
    GUI_LoadPage(page_test::PAGE_ID_REDRAW, GUI_FOCUS_NONE);
    EXPECT_TRUE(Frame() == redrawn) << "the redraw differs from a fresh load";
}

// A language outside 0-9 while a page is drawn reads as English, as the lookup does.
TEST_F(GuiPage, PagesDrawTextsInTheLanguageAndOutOfRangeAsEnglish) {
    // GUI_Initialize clears the screen before each language, so each frame holds only that
    // language's drawing. Languages 10 and 0xFFFF must match language 0, and 3 must not.
    std::vector<std::vector<std::uint8_t>> frames;
    for (const std::uint16_t language : {0, 3, 10, 0xFFFF}) {
        GUI_Initialize();
        UiLanguage = language;
        GUI_LoadPage(page_test::PAGE_ID_LANGUAGES, GUI_FOCUS_NONE);
        frames.push_back(Frame());
    }
    EXPECT_FALSE(frames[1] == frames[0]) << "German draws as English";
    EXPECT_TRUE(frames[2] == frames[0]);
    EXPECT_TRUE(frames[3] == frames[0]);
}

// The lookup returns null for a record without items, a record whose items include no text, and an
// id past the last record. A language outside 0 to 9 falls back to language 0.
TEST_F(GuiPage, LookupGivesTheTextInTheLanguageOrNone) {
    struct Case {
        std::uint16_t id;
        std::uint16_t language;
        const char16_t* text;  // none: no text
    };
    const Case cases[] = {
        {page_test::TEXT_ID_GREETING, 0, u"Hello"},
        {page_test::TEXT_ID_GREETING, 3, u"Hallo"},
        {page_test::TEXT_ID_GREETING, 9, u"Annyeong"},
        {page_test::TEXT_ID_GREETING, 10, u"Hello"},  // outside 0-9 reads as 0
        {page_test::TEXT_ID_GREETING, 0xFFFF, u"Hello"},
        {page_test::TEXT_ID_CAPTION, 3, u"Caption"},
        {5, 0, nullptr},                             // a record without items
        {page_test::PAGE_ID_HIGHLIGHT, 0, nullptr},  // items, but no text item
        {UI_RECORD_COUNT, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " in language " << c.language);
        UiLanguage = c.language;
        const char16_t* text = GUI_LookupText(c.id);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::u16string(text), std::u16string(c.text));
        }
    }
    UiLanguage = 0;
    // With no test database set, the lookup goes to the ids of ui_db_text_ids.h.
    GUI_SetDatabase(nullptr);
    const char16_t* text = GUI_LookupText(TEXT_ID_NO_ACCESS);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"Sorry, you can't access this menu.");
}

// After a reset, objects are handed out as 0, 1, 2 and so on in order, until a create on the full
// table returns -1. Each object is marked dynamic with no owner, so only the links set below
// decide what a free takes with it.
TEST_F(GuiPage, ObjectTableHoldsOneHundredTenAndFreesWhatAnObjectOwns) {
    GUI_ResetDisplayObjects();
    ItemState item{};
    for (int i = 0; i < GUI_DISPLAY_OBJECTS; ++i) {
        ASSERT_EQ(GUI_CreateDisplayObject(item, 0), i);
        UiDisplayObjects[i].state = OBJECT_DYNAMIC;
        UiDisplayObjects[i].owner = -1;
    }
    EXPECT_EQ(GUI_CreateDisplayObject(item, 0), -1);
    EXPECT_EQ(UiDisplayObjectList.count, GUI_DISPLAY_OBJECTS);

    // 5 owns 6 and 7, 7 owns 8: freeing 5 frees all four and names 4 as the object before.
    UiDisplayObjects[6].owner = 5;
    UiDisplayObjects[7].owner = 5;
    UiDisplayObjects[8].owner = 7;
    EXPECT_EQ(GUI_FreeDisplayObject(5), 4);
    for (int i = 5; i <= 8; ++i) {
        EXPECT_EQ(UiDisplayObjects[i].state, OBJECT_FREE) << i;
    }
    EXPECT_EQ(UiDisplayObjects[4].next, 9);
    EXPECT_EQ(UiDisplayObjectList.count, GUI_DISPLAY_OBJECTS - 4);
    // Freeing a slot that is already free, or an index past the table, returns -1. Freeing the
    // head returns the object that follows it, which becomes the new head.
    EXPECT_EQ(GUI_FreeDisplayObject(5), -1) << "already free";
    EXPECT_EQ(GUI_FreeDisplayObject(GUI_DISPLAY_OBJECTS), -1);
    EXPECT_EQ(GUI_FreeDisplayObject(0), 1) << "the first object: the new head";
    EXPECT_EQ(UiDisplayObjectList.head, 1);
}

}  // namespace
