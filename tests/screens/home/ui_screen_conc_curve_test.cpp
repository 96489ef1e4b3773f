// The concentration curve table's number rules, validation messages and Save.
#include "ui_screen_conc_curve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "gui_dynamic_text.h"
#include "gui_widget.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_option_list.h"
#include "ui_setup_test_support.h"

namespace {

// Copies UTF-16 text up to its terminating zero into a byte string, turning every unit of 128 or
// more into '?', so the micro sign in a formatted cell compares as '?' in the expected strings.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    }
    return out;
}

// Cells and headers (known answers worked by hand from the prefix limits and decimals rule).
TEST(ConcCurveNumbers, CellsShowAndStoreWhatTheyShow) {
    struct Case {
        float value;
        const char* shown;
        float stored;
    };
    // Each case pairs a value with the text its cell shows and the value kept for it: 0.000999999
    // shows as "1.000m" and is kept as 0.001, and -1.0 shows "0.000n" and is kept as 0.0, so what
    // is kept always matches what is printed.
    const Case conds[] = {{0.00123F, "1.230m", 0.00123F},
                          {5e-7F, "500.0n", 5e-7F},
                          {0.000999999F, "1.000m", 0.001F},
                          {-1.0F, "0.000n", 0.0F},
                          {2.5F, "2.500", 2.5F},
                          {0.0001234567F, "123.5?", 0.0001235F}};  // ? stands for the micro sign
    for (const Case& c : conds) {
        SCOPED_TRACE(c.shown);
        char16_t text[32];
        UI_ScreenConcCurve_FormatCond(text, 32, c.value);
        EXPECT_EQ(Narrow(text), c.shown);
        EXPECT_FLOAT_EQ(UI_ConcCurve_StoredCond(c.value), c.stored);
    }
    // Header values such as temperatures print with no prefix: 9.9995 rounds up to "10.00", and
    // 999.96 rounds to "1000" with no decimals left.
    const std::pair<float, const char*> headers[] = {{-5.5F, "-5.50"},
                                                     {9.9995F, "10.00"},
                                                     {999.96F, "1000"},
                                                     {0.0F, "0.000"},
                                                     {42.25F, "42.25"}};
    for (const auto& [value, shown] : headers) {
        SCOPED_TRACE(shown);
        char text[32];
        UI_ConcCurve_FormatNumber(value, text, sizeof text);
        EXPECT_STREQ(text, shown);
    }
}

class ConcCurve : public setup_test::SetupScreenFixture {
  protected:
    // A valid 3 x 3 table: C 1, 2, 3; T 10, 20, 30; conductivities rising with C at every T.
    static ConcCurveTable Valid() {
        // The values array is laid out as five concentrations C1..C5 at indices 0-4, then one
        // six-float row per temperature: index 5+6k holds Tk+1 and the next five hold its
        // conductivities. All five rows and columns are filled even though only three of each are
        // in use.
        ConcCurveTable t{};
        // Six bytes copies the five letters and the terminating zero.
        std::memcpy(t.name, "H2SO4", 6);
        t.temperature_points = 3;
        t.concentration_points = 3;
        for (std::uint8_t c = 0; c < 5; ++c) {
            t.values[c] = static_cast<float>(c + 1);
        }
        for (std::uint8_t k = 0; k < 5; ++k) {
            t.values[5 + 6 * k] = 10.0F * static_cast<float>(k + 1);
            for (std::uint8_t c = 0; c < 5; ++c) {
                // The conductivity is 0.001 * (c + 1 + k), so it rises along each row and between
                // rows. For example, T1 C1 at index 6 is 0.001 and T1 C2 at index 7 is 0.002.
                t.values[5 + 6 * k + 1 + c] = 0.001F * static_cast<float>(c + 1 + k);
            }
        }
        return t;
    }
    // Overwrites the conductivities of temperature row k from its first column, one for each value
    // given, and leaves the rest of the row as it was.
    static void Conds(ConcCurveTable& t, std::uint8_t k, std::initializer_list<float> values) {
        std::uint8_t c = 0;
        for (float v : values) {
            t.values[5 + 6 * k + 1 + c++] = v;
        }
    }
    // The validator writes a zero-terminated message into the buffer and returns 1 or 0; a valid
    // table leaves the message empty.
    static std::string Check(const ConcCurveTable& t, std::uint8_t* valid) {
        char16_t message[UI_CONC_MESSAGE_UNITS];
        *valid = UI_ConcCurve_ValidateTable(t, message, UI_CONC_MESSAGE_UNITS);
        return Narrow(message);
    }
};

TEST_F(ConcCurve, ValidationNamesTheFault) {
    struct Case {
        const char* name;
        ConcCurveTable table;
        const char* message;  // empty: valid
    };
    ConcCurveTable equal_c = Valid();
    // C2 is only 5e-7 above C1, and the case expects this near-equal pair to be rejected as not
    // increasing.
    equal_c.values[1] = equal_c.values[0] + 5e-7F;
    ConcCurveTable both = equal_c;
    // Index 11 is T2 (5 + 6 * 1), so T2 now equals T1 and the message names both faults.
    both.values[11] = both.values[5];
    ConcCurveTable t1_plateau = Valid();
    t1_plateau.concentration_points = 4;
    // A repeated value inside the T1 row is accepted, while the flat start in t1_flat_start (1, 1,
    // 2) is rejected.
    Conds(t1_plateau, 0, {1, 2, 2, 3});
    Conds(t1_plateau, 1, {1, 2, 3, 4});
    Conds(t1_plateau, 2, {1, 2, 3, 4});
    ConcCurveTable t1_flat_start = Valid();
    Conds(t1_flat_start, 0, {1, 1, 2});
    ConcCurveTable t2_rising = Valid();
    Conds(t2_rising, 0, {3, 2, 1});
    Conds(t2_rising, 1, {1, 2, 3});
    Conds(t2_rising, 2, {3, 2, 1});
    ConcCurveTable t2_t3 = Valid();
    t2_t3.temperature_points = 4;
    Conds(t2_t3, 1, {1, 1, 3});
    Conds(t2_t3, 2, {3, 2, 1});
    const Case cases[] = {
        {"valid", Valid(), ""},
        {"C1 = C2", equal_c, "Conc isn't in increasing order! Do you want to escape?"},
        {"C and T", both, "Conc,Temp isn't in increasing order! Do you want to escape?"},
        {"T1 1, 2, 2, 3", t1_plateau, ""},
        {"T1 1, 1, 2", t1_flat_start,
         "Cond @ T1 isn't in increasing or decreasing order! Do you want to escape?"},
        {"T2 rising, T1 falling", t2_rising,
         "Cond@T2 doesn't follow cond @ T1! Do you want to escape?"},
        {"T2 and T3", t2_t3, "Cond@T2,T3 doesn't follow cond @ T1! Do you want to escape?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 9 proves the validator writes a 0 or 1 on every case.
        std::uint8_t valid = 9;
        EXPECT_EQ(Check(c.table, &valid), c.message);
        EXPECT_EQ(valid, c.message[0] == 0 ? 1 : 0);
    }
}

TEST_F(ConcCurve, SaveStoresTheTableAndPublishesItsName) {
    UiEditCopies.conc = Valid();
    {
        std::lock_guard lock(GUI_DisplayLock());  // as the UI step holds it
        // The call runs under the display lock, as the UI step holds it, with no widget passed.
        UI_ScreenConcCurve_Save(nullptr);
    }
    // Both point counts are written as 3. Element 5 of the value block is T1 (10.0) and element 7
    // is T1 C2 (0.002), following the layout in Valid().
    EXPECT_EQ(Param<std::uint8_t>(138), 3);
    EXPECT_EQ(Param<std::uint8_t>(139), 3);
    EXPECT_FLOAT_EQ(Param<float>(140, 5), 10.0F);
    EXPECT_FLOAT_EQ(Param<float>(140, 7), 0.002F);
    char name[8] = {};
    APP_CONFDATA_GetParam(137, APP_CONFDATA_ELEMENT_SINGLE, name, sizeof name);
    EXPECT_STREQ(name, "H2SO4");
    EXPECT_EQ(Narrow(GUI_GetDynamicText(UI_CONC_NAME_TEXT)), "H2SO4");
    EXPECT_EQ(UiBusyFlag, 1);
}

}  // namespace

namespace {

// The screen opened by id: paging, the grid's size, a cell entry through the keyboard, the
// warning over an invalid table and the question over a valid one.
class ConcCurveScreen : public ConcCurve {
  protected:
    // The stored table and the edit copy are set separately, so a test can open the screen over a
    // stored table that differs from the edits.
    void OpenWith(const ConcCurveTable& live, const ConcCurveTable& edit) {
        *APP_SETTINGS_GetConcTable() = live;
        UiEditCopies.conc = edit;
        Open(SCREEN_CONC_CURVE);
        ASSERT_EQ(Top(), SCREEN_CONC_CURVE);
    }
    // The entry buffer of the open keyboard (the screen's request).
    static char16_t* UiTempEntry() {
        auto* editor = Find<KeyboardEditorWidget>(WID_KEYBOARD_EDITOR);
        // Returns null when no keyboard editor is on screen.
        return editor != nullptr ? editor->request->value : nullptr;
    }
    static int ShownCells() {
        int shown = 0;
        // Cell ids follow the values layout from the first cell. 35 is the full grid: 5
        // concentrations plus 5 rows of 6.
        for (std::uint32_t id = WID_CONC_FIRST_CELL; id < WID_CONC_FIRST_CELL + 35; ++id) {
            shown += Find(id) != nullptr && State(id) == ITEM_STATE_SHOWN ? 1 : 0;
        }
        return shown;
    }
    static int WalkCount() {
        // The callback is a lambda with no captures, so it can only reach the count through a
        // static. The count is reset on each call and goes up once for each widget the walk
        // visits.
        static int count = 0;
        count = 0;
        GUI_FindWidget(&UiTopScreen->header, 0, [](WidgetHeader*, std::uint32_t) -> std::uint32_t {
            ++count;
            return 0;
        });
        return count;
    }
};

TEST_F(ConcCurveScreen, PagesAndTheGridFollowTheSizes) {
    ConcCurveTable t = Valid();
    t.temperature_points = 2;
    t.concentration_points = 2;
    OpenWith(t, t);
    EXPECT_EQ(Text(WID_CONC_NAME), "H2SO4");
    EXPECT_EQ(Text(WID_CONC_TEMP_POINTS), "2");
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(Find(WID_PAGE_UP)->header.enabled, 0);
    Tap(WID_PAGE_DOWN);
    EXPECT_EQ(UiVar_page_number, 2);
    EXPECT_EQ(UiVar_conc_page, 1);
    EXPECT_EQ(Find(WID_CONC_NAME), nullptr);
    // With 2 temperatures and 2 concentrations, the grid is 2 + 2 * 3 = 8 cells.
    EXPECT_EQ(ShownCells(), 8);                         // a 3 x 3 grid without its corner
    EXPECT_EQ(Text(WID_CONC_FIRST_CELL), "1.000");      // C1
    EXPECT_EQ(Text(WID_CONC_FIRST_CELL + 5), "10.00");  // T1
    EXPECT_EQ(Text(WID_CONC_FIRST_CELL + 6), "1.000m");
    // Cells outside the sizes are never created, but their descriptors are still set to hidden.
    EXPECT_EQ(Find(WID_CONC_FIRST_CELL + 2), nullptr);  // C3: not made, its look hidden
    EXPECT_EQ(*UI_Item_FindScreenDescriptor(SCREEN_CONC_CURVE, WID_CONC_FIRST_CELL + 2)->state,
              ITEM_STATE_HIDDEN);

    Tap(WID_PAGE_UP);
    Tap(WID_CONC_TEMP_POINTS);
    Choose(WID_CONC_TEMP_POINTS, UI_OptionList_TextOf(38, 5), 3);
    Tap(WID_CONC_CONC_POINTS);
    Choose(WID_CONC_CONC_POINTS, UI_OptionList_TextOf(38, 5), 3);
    Tap(WID_PAGE_DOWN);
    // After both sizes are chosen, the whole 35-cell grid is shown, and walking the screen stays
    // within the walk limit.
    EXPECT_EQ(ShownCells(), 35);
    EXPECT_LE(WalkCount(), GUI_WALK_LIMIT);
}

TEST_F(ConcCurveScreen, CellEntryIsStoredAsShown) {
    OpenWith(Valid(), Valid());
    Tap(WID_PAGE_DOWN);
    const std::uint32_t cell = WID_CONC_FIRST_CELL + 6;  // T1, C1
    Tap(cell);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    // Writes the typed digits into the keyboard's own entry buffer, then sets the milli prefix,
    // before the result is handed back.
    GUI_WidenText(UiTempEntry(), 8, "1.23");
    UiVar_keyboard_prefix = CONC_PREFIX_MILLI;
    Post({EVT_RETURN_RESULT, cell, 0, 0});
    ASSERT_EQ(Top(), SCREEN_CONC_CURVE);
    EXPECT_EQ(Text(cell), "1.230m");
    // The cell id offset of 6 is the same as index 6 in the values array, and 1.23 with the milli
    // prefix is kept as 0.00123.
    EXPECT_FLOAT_EQ(UiEditCopies.conc.values[6], 0.00123F);
}

// An untouched screen over an invalid stored table still warns; Yes drops the edits and closes.
TEST_F(ConcCurveScreen, InvalidTableWarnsAndYesDiscards) {
    ConcCurveTable bad = Valid();
    // C2 equal to C1 makes the stored table invalid before any edit is made.
    bad.values[1] = bad.values[0];
    OpenWith(bad, bad);
    Back();
    ASSERT_EQ(Top(), SCREEN_MESSAGE_BOX);
    EXPECT_EQ(Narrow(Find<ElementWidget>(WID_MSG_TEXT)->text),
              "Conc isn't in increasing order! Do you want to escape?");
    // No keeps the screen open, so the edit made next can be dropped by Yes.
    Tap(UI_CONC_WARNING_NO);
    ASSERT_EQ(Top(), SCREEN_CONC_CURVE);
    UiEditCopies.conc.values[2] = 99.0F;
    Back();
    ASSERT_EQ(Top(), SCREEN_MESSAGE_BOX);
    Tap(UI_CONC_WARNING_YES);
    EXPECT_NE(Top(), SCREEN_CONC_CURVE);
    EXPECT_NE(Top(), SCREEN_MESSAGE_BOX);
    // Yes puts the edit copy back to the stored table, so the change to index 2 is lost.
    EXPECT_FLOAT_EQ(UiEditCopies.conc.values[2], bad.values[2]);
}

TEST_F(ConcCurveScreen, ValidTouchedTableAsksAndYesSaves) {
    OpenWith(Valid(), Valid());
    Tap(WID_CONC_NAME);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    GUI_WidenText(UiTempEntry(), 7, "NaOH");
    Post({EVT_RETURN_RESULT, WID_CONC_NAME, 0, 0});
    EXPECT_EQ(Text(WID_CONC_NAME), "NaOH");
    // The published name changes as soon as the entry is returned, before anything is saved.
    EXPECT_EQ(Narrow(GUI_GetDynamicText(UI_CONC_NAME_TEXT)), "NaOH");
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_YES);
    char name[8] = {};
    // Parameter 137 holds the saved name, which is read back after Yes.
    APP_CONFDATA_GetParam(137, APP_CONFDATA_ELEMENT_SINGLE, name, sizeof name);
    EXPECT_STREQ(name, "NaOH");
}

}  // namespace
