// The item reader: edge cases on hand-made bytes and on the test database, and the round trip
// through the compiler's encoder (a table of every type with all its fields, then random items).
#include "gui_item.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "item_encoder.h"
#include "uidb_test_page_ids.h"
#include "uidb_test_text_ids.h"
#include "uidb_test_variables.h"

namespace uidb_test {
extern const UiDatabase UiTestDatabase;
}

namespace {

using uidb::ItemSpec;

// Builds the decoded text of one group by reading text_length[group] units out of the shared
// UiItemState through GUI_TextUnit, so tests can compare it with a u16 literal; the group index is
// not checked.
std::u16string TextOf(int group) {
    const ItemState& s = UiItemState;
    std::u16string text;
    for (std::uint16_t i = 0; i < s.text_length[group]; ++i) {
        text += GUI_TextUnit(s.text[group], i);
    }
    return text;
}

// Each test starts from a freshly reset item state on the test database with no colour adjustment
// hook; TearDown clears the database and hook again so neither leaks into later tests.
class GuiItem : public ::testing::Test {
  protected:
    void SetUp() override {
        GUI_SetDatabase(&uidb_test::UiTestDatabase);
        GUI_SetColourAdjust(nullptr);
        // Resetting here gives the page-start colours 0, 15, 15, 0 that several tests and the
        // Expected defaults rely on.
        GUI_ResetItemState();
    }
    void TearDown() override {
        GUI_SetDatabase(nullptr);
        GUI_SetColourAdjust(nullptr);
    }
    // Decodes the items of a record in order; returns the count.
    static int StartRecord(std::uint16_t id) {
        // The first byte of a record is its item count (so at most 255) and the items follow
        // directly, so the shared read pointer is set one byte in; decoding is left to the caller.
        const std::uint8_t* record = GUI_GetRecord(id);
        UiReadPointer = record + 1;
        return record[0];
    }
};

// StartRecord is called again for every language because each decode advances UiReadPointer past
// the item; languages 10 and 11 check that out-of-range values still give the single string.
TEST_F(GuiItem, OneLanguageTextIsTheSameInEveryLanguage) {
    for (std::uint16_t language = 0; language < 12; ++language) {
        SCOPED_TRACE(language);
        ASSERT_EQ(StartRecord(uidb_test::TEXT_ID_ENGLISH_ONLY), 1);
        GUI_DecodeItem(language);
        EXPECT_EQ(TextOf(0), u"Hello");
        EXPECT_EQ(UiItemState.format[0].flags & ITEM_FLAG_MULTI_LANGUAGE, 0U);
    }
}

// For the German-only record, language 3 gets its own string and languages 0 and 9 get the first
// string; for the all-languages record, 10 is past the last language and is expected to fall back
// to the first one.
TEST_F(GuiItem, TenLanguageTextPicksTheLanguageInForce) {
    struct Case {
        std::uint16_t id;
        std::uint16_t language;
        const char16_t* text;
    };
    const Case cases[] = {
        {uidb_test::TEXT_ID_WITH_GERMAN, 3, u"Ja"},   {uidb_test::TEXT_ID_WITH_GERMAN, 0, u"Yes"},
        {uidb_test::TEXT_ID_WITH_GERMAN, 9, u"Yes"},  {uidb_test::TEXT_ID_ALL_LANGUAGES, 3, u"de"},
        {uidb_test::TEXT_ID_ALL_LANGUAGES, 9, u"ko"}, {uidb_test::TEXT_ID_ALL_LANGUAGES, 10, u"en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " language " << c.language);
        StartRecord(c.id);
        GUI_DecodeItem(c.language);
        EXPECT_EQ(TextOf(0), c.text);
        EXPECT_NE(UiItemState.format[0].flags & ITEM_FLAG_MULTI_LANGUAGE, 0U);
    }
}

TEST_F(GuiItem, LongLengthIsSkippedWholeAndKeptAt250) {
    // A text item (all header bits clear): group count 1, font byte "keep", length 0xFF 0x2C 0x01
    // = 300 units, the units and the terminator; then a point item.
    std::vector<std::uint8_t> bytes = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0x2C, 0x01};
    // Each unit is written little-endian as a letter byte then 0, cycling a to z.
    for (int i = 0; i < 300; ++i) {
        bytes.push_back(static_cast<std::uint8_t>('a' + i % 26));
        bytes.push_back(0);
    }
    // The first two zeros are the text terminator; the ten bytes after it are not read by the text
    // item.
    bytes.insert(bytes.end(), {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    bytes.insert(bytes.end(), {ITEM_POINT, 0, 0, 0, 0, 0, 0, 0});
    UiReadPointer = bytes.data();
    GUI_DecodeItem(0);
    // Only 250 units are kept, yet the pointer must move past all 300 plus the terminator.
    EXPECT_EQ(UiItemState.text_length[0], 250);
    // Unit 249 is 'a' + 249 % 26 = 'a' + 15, showing the kept units are the first 250 in order.
    EXPECT_EQ(GUI_TextUnit(UiItemState.text[0], 249), u'a' + 249 % 26);
    // 13 header bytes + 300 * 2 unit bytes + 2 terminator bytes = 615.
    EXPECT_EQ(UiReadPointer, bytes.data() + 13 + 602);
    // Steps over the ten bytes the text item left unread so the next decode starts on the point
    // item.
    UiReadPointer += 10;
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.type, ITEM_POINT);
    EXPECT_EQ(UiReadPointer, bytes.data() + bytes.size());
}

TEST_F(GuiItem, ColourCodesKeepSwapAndBindVariables) {
    // Variable 1 is bound to this variable, so the third box must come out with colour 11.
    uidb_test::UiVar_level = 11;
    // The start of a page.
    EXPECT_EQ(UiItemState.colour[0], 0);
    EXPECT_EQ(UiItemState.colour[1], 15);
    EXPECT_EQ(UiItemState.colour[2], 15);
    EXPECT_EQ(UiItemState.colour[3], 0);
    // In each item the colour codes sit in the fourth byte, colour 1 in the low three bits; code 6
    // is followed by one colour byte and code 7 by a two-byte little-endian variable index (0xD0
    // 0x07 = 2000).
    const std::uint8_t bytes[] = {
        // Box: colour 1 code 6 (colour 9).
        ITEM_BOX,
        0,
        0,
        6,
        0,
        0,
        0,
        0,
        9,
        // Box: colour 1 code 0 keeps 9.
        ITEM_BOX,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        // Box: colour 1 code 7 bound to variable 1 (level = 11).
        ITEM_BOX,
        0,
        0,
        7,
        0,
        0,
        0,
        0,
        1,
        0,
        // Box: colour 1 code 7 with variable index 2000: variable 0, no address, colour 0.
        ITEM_BOX,
        0,
        0,
        7,
        0,
        0,
        0,
        0,
        0xD0,
        0x07,
        // Variable text bound to 2000: variable 0.
        ITEM_VARIABLE_TEXT,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0xFF,
        0xD0,
        0x07,
        // Frame: colour 3 code 5 (transparent, value kept), colour 1 code 4 (colour 3 before).
        ITEM_FRAME,
        0,
        0,
        4 | 5 << 3,
        0,
        0,
        0,
        0,
        1,
    };
    struct Step {
        std::uint8_t colour1;
        std::uint16_t binding1;
    };
    // One step per box: a literal value without binding, the same value kept by code 0, a variable
    // value with its binding, then index 2000 falling back to variable 0, with no address, so
    // colour 0 and binding 0.
    const Step steps[] = {{9, UI_BINDING_NONE}, {9, UI_BINDING_NONE}, {11, 1}, {0, 0}};
    UiReadPointer = bytes;
    for (const Step& step : steps) {
        GUI_DecodeItem(0);
        EXPECT_EQ(UiItemState.colour[0], step.colour1);
        EXPECT_EQ(UiItemState.colour_var[0], step.binding1);
    }
    // The variable text item is also bound to index 2000 and must fall back to variable 0 with a
    // null value pointer.
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.var_bound, 1);
    EXPECT_EQ(UiItemState.var_index, 0);
    EXPECT_EQ(UiItemState.var_value, nullptr);
    // The frame swaps: colour 1 takes colour 3's previous 15, and colour 3 keeps its 15 while
    // being marked transparent; the last byte is the line width.
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.colour[0], 15);
    EXPECT_EQ(UiItemState.colour[2], 15);
    EXPECT_NE(UiItemState.format[0].flags & ITEM_FLAG_C3_TRANSPARENT, 0U);
    EXPECT_EQ(UiItemState.line_width, 1);
    // All six items must be consumed exactly, so no item reads more or fewer bytes than encoded.
    EXPECT_EQ(UiReadPointer, bytes + sizeof bytes);
}

TEST_F(GuiItem, ColourAmountsComeInBlockOrderAndStayUntilABlockWithoutThem) {
    // Stand-in adjustment: lighten adds 1, darken subtracts 2 (modulo 16).
    GUI_SetColourAdjust([](std::uint8_t colour, std::int16_t amount) {
        // Positive amounts add 1 and others add 14, which is minus 2 modulo 16; for example 15
        // with +100 gives 0 and 15 with -200 gives 13.
        return static_cast<std::uint8_t>((colour + (amount > 0 ? 1 : 14)) & 0x0F);
    });
    // 0x20 in the eighth byte announces an amount block; the following byte's set bits say which
    // amounts follow, two little-endian bytes each, in bit order (0x38 0xFF is -200, 0x2C 0x01 is
    // 300).
    const std::uint8_t bytes[] = {
        // Frame with a block: flag bits 1 (colour 3) and 2 (colour 2): +100, -200; line width.
        ITEM_FRAME,
        0,
        0,
        0,
        0,
        0,
        0,
        0x20,
        0x06,
        100,
        0,
        0x38,
        0xFF,
        1,
        // Frame with a block: flag bit 0 (colour 1) +300; the other amounts stay.
        ITEM_FRAME,
        0,
        0,
        0,
        0,
        0,
        0,
        0x20,
        0x01,
        0x2C,
        0x01,
        1,
        // Frame without a block: every amount 0.
        ITEM_FRAME,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        1,
    };
    struct Step {
        std::int16_t amounts[4];
        std::uint8_t colours[4];
    };
    // Colours start at 0, 15, 15, 0 and keep their values (code 0) between the items.
    const Step steps[] = {
        {{0, -200, 100, 0}, {0, 13, 0, 0}},
        {{300, -200, 100, 0}, {1, 11, 1, 0}},
        {{0, 0, 0, 0}, {1, 11, 1, 0}},
    };
    UiReadPointer = bytes;
    for (const Step& step : steps) {
        // Traces the step index, taken as the pointer difference into steps.
        SCOPED_TRACE(&step - steps);
        GUI_DecodeItem(0);
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(UiItemState.colour_adjust[slot], step.amounts[slot]) << slot;
            EXPECT_EQ(UiItemState.colour[slot], step.colours[slot]) << slot;
        }
    }
    EXPECT_EQ(UiReadPointer, bytes + sizeof bytes);
}

// The font byte is stored as value + 1, so 18 becomes 19 and selects db.fonts[19], 0xFF keeps the
// previous font, and 40 is stored as 41 yet selects db.fonts[0].
TEST_F(GuiItem, FontByte40SelectsTheDefaultFont) {
    // Text items with font bytes 18, 0xFF (keep) and 40, each an empty one-language text.
    const std::uint8_t bytes[] = {
        0, 0, 0,    0, 0, 0, 0, 0, 1, 18, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,
        0, 1, 0xFF, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 1, 40, 0, 0, 0,
    };
    const UiDatabase& db = GUI_GetDatabase();
    UiReadPointer = bytes;
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.format[0].font, 19);
    EXPECT_EQ(UiItemState.font, db.fonts[19]);
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.format[0].font, 19);
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.format[0].font, 41);
    EXPECT_EQ(UiItemState.font, db.fonts[0]);
}

TEST_F(GuiItem, NumberFormatStaysForTheFollowingItems) {
    // The format flags byte packs plus sign in bit 0, zero fill in bit 1, field alignment in bits
    // 2 to 3, trailing zeros in bit 4 and thousands in bit 5; width and decimals follow it.
    const std::uint8_t bytes[] = {
        // Format: code 2, flags plus sign | zero fill | field alignment 2 | trailing zeros |
        // thousands, width 8, 3 decimals.
        ITEM_NUMBER_FORMAT,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        2,
        0x01 | 0x02 | 2 << 2 | 0x10 | 0x20,
        8,
        3,
        ITEM_POINT,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        ITEM_VARIABLE_TEXT,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0xFF,
        1,
        0,
        ITEM_NUMBER_FORMAT,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        1,
        0,
        4,
        0,
    };
    constexpr std::uint32_t kFormatFlags =
        ITEM_FLAG_PLUS_SIGN | ITEM_FLAG_ZERO_FILL | ITEM_FLAG_TRAILING_ZEROS | ITEM_FLAG_THOUSANDS;
    UiReadPointer = bytes;
    // The format item and the point and variable text items after it must all report the same
    // format, since these values persist.
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(item);
        GUI_DecodeItem(0);
        EXPECT_EQ(UiItemState.format[0].flags & kFormatFlags, kFormatFlags);
        EXPECT_EQ(UiItemState.format_code, 2);
        EXPECT_EQ(UiItemState.field_alignment, 2);
        EXPECT_EQ(UiItemState.field_width, 8);
        EXPECT_EQ(UiItemState.decimals, 3);
    }
    // The second format item replaces every field, clearing the flags its zero byte leaves out.
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.format[0].flags & kFormatFlags, 0U);
    EXPECT_EQ(UiItemState.format_code, 1);
    EXPECT_EQ(UiItemState.field_width, 4);
}

TEST_F(GuiItem, CompiledPageDecodesItsLayout) {
    // The sample page holds six items, decoded here in order from the compiled test database.
    ASSERT_EQ(StartRecord(uidb_test::PAGE_ID_SAMPLE), 6);
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.type, ITEM_BOX);
    EXPECT_EQ(UiItemState.colour[0], 9);
    EXPECT_EQ(UiItemState.coord[COORD_X2], 30);
    GUI_DecodeItem(0);  // the template's text
    EXPECT_EQ(UiItemState.coord[COORD_X], 11);
    EXPECT_EQ(UiItemState.coord[COORD_Y], 12);
    EXPECT_EQ(UiItemState.format[0].font, 4);
    EXPECT_EQ(UiItemState.format[0].alignment, 2);
    EXPECT_EQ(TextOf(0), u"Caption");
    GUI_DecodeItem(0);
    // The third item binds the label variable and ties its X coordinate to the offset variable
    // with base 3.
    EXPECT_EQ(UiItemState.var_value, static_cast<const void*>(uidb_test::UiVar_label));
    EXPECT_EQ(UiItemState.var_type, UI_VAR_STRING);
    EXPECT_EQ(UiItemState.coord_var[COORD_X], uidb_test::UI_VAR_OFFSET);
    EXPECT_EQ(UiItemState.coord_base[COORD_X], 3);
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.reference, uidb_test::PAGE_ID_MARKS);
    EXPECT_EQ(UiItemState.count, uidb_test::PAGE_COUNT_MARKS);
    EXPECT_EQ(UiItemState.var_index, uidb_test::UI_VAR_MODE);
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.count, 42);
    GUI_DecodeItem(0);
    EXPECT_EQ(UiItemState.reference, uidb_test::PAGE_ID_UNPINNED);
    const UiDatabase& db = GUI_GetDatabase();
    // The key table is indexed by page id; the test checks the entries at PAGE_ID_MARKS and the
    // index after it.
    EXPECT_EQ(db.keys[uidb_test::PAGE_ID_MARKS], 0xFFFF);
    EXPECT_EQ(db.keys[uidb_test::PAGE_ID_MARKS + 1], 3);

    StartRecord(uidb_test::PAGE_ID_UNPINNED);
    // The level is set after the record is opened but before decoding, so the colour bound to it
    // is read at decode time and comes out as 6.
    uidb_test::UiVar_level = 6;
    GUI_DecodeItem(0);
    // The text must decode non-ASCII units (u-umlaut, sharp s, euro sign) unchanged.
    EXPECT_EQ(TextOf(0), u"Gr\u00FC\u00DFe \u20AC");
    EXPECT_EQ(UiItemState.colour[0], 6);
    EXPECT_EQ(UiItemState.selection_id, 5);
}

// ---- Round trip --------------------------------------------------------------------------

// What the reader must give back, kept from item to item as the format says.
struct Expected {
    std::uint8_t colour[4] = {0, 15, 15, 0};
    std::uint16_t binding[4] = {UI_BINDING_NONE, UI_BINDING_NONE, UI_BINDING_NONE, UI_BINDING_NONE};
    bool transparent[2] = {false, false};
    std::int16_t adjust[4] = {};
    // Registers are indexed by their number 1 to 3; index 0 is never written because load or store
    // 0 means none.
    std::uint8_t reg_value[4] = {};
    std::uint16_t reg_binding[4] = {};
    std::uint8_t ascent = 0;
    std::uint8_t descent = 0;
    std::uint8_t alignment = 0;
    std::uint8_t char_mode = 0;
    bool style_flag = false;
    std::uint8_t fonts[3] = {};
    bool var_bound = false;
    std::uint16_t var_index = 0;
    std::uint8_t dash = 0;
    std::uint8_t line_width = 0;
    std::uint16_t count = 0;
    bool bit9 = false;
    bool bit10 = false;
    std::array<std::uint8_t, 4> number_format{};
    std::uint16_t reference = 0;
    std::array<std::uint8_t, 4> text_field{};
    std::uint16_t hook_id = 0;
};

// Same rule as the lambda in the amounts test, so expectations match what the installed hook
// computes.
std::uint8_t StandInAdjust(std::uint8_t colour, std::int16_t amount) {
    return static_cast<std::uint8_t>((colour + (amount > 0 ? 1 : 14)) & 0x0F);
}

// Indexes at or past UI_VARIABLE_COUNT fall back to variable 0, as the index-2000 case in the
// colour test shows.
std::uint16_t Clamp(std::uint16_t index) {
    return index < UI_VARIABLE_COUNT ? index : 0;
}

std::uint8_t VariableByte(std::uint16_t index) {
    // Reads only the first byte of the variable's storage and gives 0 when the variable has no
    // address, matching variable 0 after a fallback.
    const auto* address = static_cast<const std::uint8_t*>(GUI_GetVariable(Clamp(index)).address);
    return address != nullptr ? *address : 0;
}

// Applies item to the expectation, from the item's source values.
void Expect(Expected& e, const ItemSpec& item) {
    using namespace item_sets;
    // Amounts are updated for every type, even types that resolve no colours.
    const unsigned type = item.type;
    // A block restates some amounts and keeps the others; without one all four are 0.
    bool any_adjust = false;
    for (const auto& colour : item.colour) {
        any_adjust = any_adjust || colour.adjust.has_value();
    }
    for (int slot = 0; slot < 4; ++slot) {
        if (!any_adjust) {
            e.adjust[slot] = 0;
        } else if (item.colour[slot].adjust.has_value()) {
            e.adjust[slot] = *item.colour[slot].adjust;
        }
    }
    // Captured before any slot resolves, because code 4 swaps must see the values from before this
    // item.
    const std::uint8_t before_1 = e.colour[0];
    const std::uint16_t before_1_binding = e.binding[0];
    const std::uint8_t before_3 = e.colour[2];
    const auto resolve = [&](int slot) {
        const uidb::ColourSpec& c = item.colour[slot];
        const bool background = slot >= 2;
        // A register load takes value and binding from the register and skips the code, including
        // the transparency update.
        if (c.load != 0) {
            e.colour[slot] = e.reg_value[c.load];
            e.binding[slot] = e.reg_binding[c.load];
        } else {
            switch (c.code) {
                case 0:
                    break;
                case 1:
                case 2:
                    e.colour[slot] = c.code == 1 ? 0 : 15;
                    e.binding[slot] = UI_BINDING_NONE;
                    break;
                case 3:
                case 6:
                    e.colour[slot] = static_cast<std::uint8_t>(c.value);
                    e.binding[slot] = UI_BINDING_NONE;
                    break;
                // Colours 1 and 2 take colour 3's old value unbound, colour 3 takes colour 1's old
                // value with its binding, and colour 4 takes colour 1's new value, already
                // resolved and adjusted because slot 0 resolves first.
                case 4:
                    if (slot < 2) {
                        e.colour[slot] = before_3;
                        e.binding[slot] = UI_BINDING_NONE;
                    } else if (slot == 2) {
                        e.colour[slot] = before_1;
                        e.binding[slot] = before_1_binding;
                    } else {
                        e.colour[slot] = e.colour[0];
                        e.binding[slot] = UI_BINDING_NONE;
                    }
                    break;
                // Code 5 keeps the value; on colours 3 and 4 it drops the binding and marks the
                // slot transparent below.
                case 5:
                    if (background) {
                        e.binding[slot] = UI_BINDING_NONE;
                    }
                    break;
                // Codes 7 and up bind a variable: the colour is its first byte and the binding the
                // clamped index.
                default:
                    e.colour[slot] = VariableByte(c.value);
                    e.binding[slot] = Clamp(c.value);
                    break;
            }
            // Transparency changes only on background slots and only when a code other than 0 is
            // given.
            if (background && c.code != 0) {
                e.transparent[slot - 2] = c.code == 5;
            }
        }
        // The amount applies after resolution, also to a kept value, so a colour kept across items
        // is adjusted again each time.
        if (e.adjust[slot] != 0) {
            e.colour[slot] = StandInAdjust(e.colour[slot], e.adjust[slot]);
        }
    };
    if (Has(kC12, type)) {
        resolve(0);
        resolve(1);
    }
    if (Has(kC34, type)) {
        resolve(2);
        resolve(3);
    }
    // Stores run for every slot with a register, even on types that resolved no colours, saving
    // whatever value is carried over.
    for (int slot = 0; slot < 4; ++slot) {
        if (item.colour[slot].store != 0) {
            e.reg_value[item.colour[slot].store] = e.colour[slot];
            e.reg_binding[item.colour[slot].store] = e.binding[slot];
        }
    }
    // Ascent and descent follow any width block regardless of type; the width itself is checked
    // only for kWidth types.
    if (item.width.has_value()) {
        e.ascent = item.width->ascent;
        e.descent = item.width->descent;
    }
    // Alignment and character mode 0 leave the previous values in place.
    if (Has(kAlign, type) && item.alignment != 0) {
        e.alignment = item.alignment;
    }
    if (Has(kCharMode, type) && item.char_mode != 0) {
        e.char_mode = item.char_mode;
    }
    if (Has(kFlag4, type)) {
        e.style_flag = item.style_flag;
    }
    // The dash pattern is taken only by type 2 and only when its style flag is set.
    if (type == 2 && item.style_flag) {
        e.dash = item.dash;
    }
    if (Has(kFont, type)) {
        // Type 38 gives each of up to three groups its own font; as elsewhere 0xFF keeps the font
        // and others are stored plus one.
        if (type == 38) {
            for (std::size_t g = 0; g < item.groups.size() && g < 3; ++g) {
                if (item.groups[g].font != 0xFF) {
                    e.fonts[g] = static_cast<std::uint8_t>(item.groups[g].font + 1);
                }
            }
        } else if (item.font != 0xFF) {
            e.fonts[0] = static_cast<std::uint8_t>(item.font + 1);
        }
    }
    // Once bound, the variable stays bound for later items; only the index changes when another
    // item binds.
    if (uidb::TypeHasVariable(static_cast<std::uint8_t>(type), item.dynamic)) {
        e.var_bound = true;
        e.var_index = Clamp(item.var);
    }
    if (type == 3 || type == 16 || type == 17) {
        e.line_width = item.line_width;
    } else if (type == 34 || type == 35) {
        // Types 34 and 35 keep just the low two bits, so FullItem's 0xF6 becomes 2.
        e.line_width = item.line_width & 3U;
    }
    if (type == 6 || type == 46) {
        e.count = item.count;
    } else if (type == 12) {
        e.count = item.touch_id;
    }
    if (type == 7 || type == 14) {
        e.bit9 = (item.flag_bits & 1U) != 0;
        e.bit10 = (item.flag_bits & 2U) != 0;
    }
    if (type == 9) {
        e.number_format = item.number_format;
    }
    if (type == 5 || type == 6 || type == 10 || type == 18 || type == 46) {
        e.reference = item.reference;
    }
    if (type == 11 || type == 13) {
        e.text_field = item.text_field;
    }
    if (type == 47) {
        e.hook_id = item.hook_id;
    }
}

// Compares every decoded field with the carried expectation; fields the expectation does not carry
// are checked straight from this item.
void Check(const Expected& e, const ItemSpec& item, std::uint16_t language) {
    using namespace item_sets;
    const ItemState& s = UiItemState;
    const TextFormat& f = s.format[0];
    const unsigned type = item.type;
    const auto flag = [&f](std::uint32_t bit) { return (f.flags & bit) != 0; };
    ASSERT_EQ(s.type, type);
    // Types run 0 to 63, so the mask is a single bit of the 64-bit value.
    EXPECT_EQ(s.type_mask, std::uint64_t{1} << type);
    EXPECT_TRUE(flag(ITEM_FLAG_DECODED));
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(testing::Message() << "colour " << slot + 1);
        EXPECT_EQ(s.colour[slot], e.colour[slot]);
        EXPECT_EQ(s.colour_var[slot], e.binding[slot]);
        EXPECT_EQ(s.colour_adjust[slot], e.adjust[slot]);
    }
    EXPECT_EQ(flag(ITEM_FLAG_C3_TRANSPARENT), e.transparent[0]);
    EXPECT_EQ(flag(ITEM_FLAG_C4_TRANSPARENT), e.transparent[1]);
    for (int reg = 1; reg <= 3; ++reg) {
        EXPECT_EQ(UiColourRegisters.value[reg], e.reg_value[reg]);
        EXPECT_EQ(UiColourRegisters.binding[reg], e.reg_binding[reg]);
    }
    for (int c = 0; c < UI_COORD_COUNT; ++c) {
        SCOPED_TRACE(testing::Message() << "coordinate " << c);
        const uidb::CoordSpec& coord = item.coord[c];
        // With high registers the coordinate register numbers 1 to 3 are read back as 4 to 6.
        const std::uint8_t high = item.high_registers ? 3 : 0;
        EXPECT_EQ(s.coord[c], coord.value.value_or(0));
        EXPECT_EQ(s.coord_var[c], coord.var.has_value() ? Clamp(*coord.var) : 0);
        EXPECT_EQ(s.coord_base[c], coord.base);
        EXPECT_EQ(s.coord_load[c], coord.load != 0 ? coord.load + high : 0);
        EXPECT_EQ(s.coord_store[c], coord.store != 0 ? coord.store + high : 0);
    }
    EXPECT_EQ(f.style, Has(kStyle, type) ? item.style.value_or(0) : 0);
    EXPECT_EQ(f.width, Has(kWidth, type) && item.width ? item.width->width : 0);
    EXPECT_EQ(f.ascent_override, e.ascent);
    EXPECT_EQ(f.descent_override, e.descent);
    EXPECT_EQ(f.alignment, e.alignment);
    EXPECT_EQ(f.char_mode, e.char_mode);
    EXPECT_EQ(flag(ITEM_FLAG_STYLE), e.style_flag);
    // The dynamic flag is set either by the item itself or by any type in kVarA.
    EXPECT_EQ(flag(ITEM_FLAG_DYNAMIC), item.dynamic || Has(kVarA, type));
    EXPECT_EQ(s.selection_id, item.selection.value_or(UI_SELECTION_NONE));
    // An item is multi-language when its first group holds more than one string.
    const bool multi =
        Has(kText, type) && !item.groups.empty() && item.groups[0].strings.size() > 1;
    EXPECT_EQ(flag(ITEM_FLAG_MULTI_LANGUAGE), multi);
    EXPECT_EQ(flag(ITEM_FLAG_RIGHT_TO_LEFT), Has(kRtl, type) && item.rtl.value_or(0) != 0);
    EXPECT_EQ(s.dash, e.dash);
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(s.format[g].font, e.fonts[g]);
    }
    // The font pointer must match the lookup of the stored font number.
    EXPECT_EQ(s.font, GUI_GetFont(e.fonts[0]));
    EXPECT_EQ(s.var_bound, e.var_bound ? 1 : 0);
    // Value pointer and type are only meaningful once a variable has been bound.
    if (e.var_bound) {
        EXPECT_EQ(s.var_index, e.var_index);
        EXPECT_EQ(s.var_value, GUI_GetVariable(e.var_index).address);
        EXPECT_EQ(s.var_type, GUI_GetVariable(e.var_index).type);
    }
    EXPECT_EQ(s.line_width, e.line_width);
    EXPECT_EQ(s.count, e.count);
    EXPECT_EQ(flag(ITEM_FLAG_BIT0), e.bit9);
    EXPECT_EQ(flag(ITEM_FLAG_BIT1), e.bit10);
    EXPECT_EQ(s.format_code, e.number_format[0]);
    const std::uint8_t format_flags = e.number_format[1];
    EXPECT_EQ(flag(ITEM_FLAG_PLUS_SIGN), (format_flags & 0x01U) != 0);
    EXPECT_EQ(flag(ITEM_FLAG_ZERO_FILL), (format_flags & 0x02U) != 0);
    EXPECT_EQ(s.field_alignment, format_flags >> 2 & 3U);
    EXPECT_EQ(flag(ITEM_FLAG_TRAILING_ZEROS), (format_flags & 0x10U) != 0);
    EXPECT_EQ(flag(ITEM_FLAG_THOUSANDS), (format_flags & 0x20U) != 0);
    EXPECT_EQ(s.field_width, e.number_format[2]);
    EXPECT_EQ(s.decimals, e.number_format[3]);
    EXPECT_EQ(s.reference, e.reference);
    EXPECT_EQ(s.text_h_align, e.text_field[0]);
    EXPECT_EQ(s.text_v_align, e.text_field[1]);
    // line_pitch is narrowed to a byte so it compares with the raw byte, such as 0xFE in FullItem.
    EXPECT_EQ(static_cast<std::uint8_t>(s.line_pitch), e.text_field[2]);
    EXPECT_EQ(s.add_font_height, e.text_field[3]);
    EXPECT_EQ(s.hook_id, e.hook_id);
    if (Has(kText, type)) {
        // group_count reports every encoded group, even past three, but only the first three
        // groups' texts are checked.
        EXPECT_EQ(s.group_count, item.groups.size());
        for (std::size_t g = 0; g < item.groups.size() && g < 3; ++g) {
            const auto& strings = item.groups[g].strings;
            // A single string serves every language; otherwise the decode language, 0 to 9 in
            // RoundTrip, picks the string.
            std::u16string want = strings[strings.size() == 1 ? 0 : language];
            if (want.size() > UI_TEXT_MAX_UNITS) {
                want.resize(UI_TEXT_MAX_UNITS);
            }
            EXPECT_EQ(TextOf(static_cast<int>(g)), want) << "group " << g;
        }
    } else {
        // Non-text types report one group.
        EXPECT_EQ(s.group_count, 1);
    }
}

// Every field the type carries, with values that differ from the defaults.
ItemSpec FullItem(std::uint8_t type) {
    ItemSpec item;
    item.type = type;
    // Slot 1 takes literal 3 into register 1, slot 2 variable 1 into register 2, slot 3 literal
    // 200 into register 3 with no amount so the earlier one stays, and slot 4 is transparent.
    item.colour[0] = {.code = 6, .value = 3, .load = 0, .store = 1, .adjust = 100};
    item.colour[1] = {.code = 7, .value = 1, .load = 0, .store = 2, .adjust = -200};
    item.colour[2] = {.code = 3, .value = 200, .load = 0, .store = 3, .adjust = std::nullopt};
    item.colour[3] = {.code = 5, .value = 0, .load = 0, .store = 0, .adjust = 300};
    // Coordinate c gets value -100c - 7 (down to -507 for c = 5), variable c + 1 except 1500 for
    // the last, base c % 4, loads 1, 2, 3, 1, 2, 3 and stores 3, 2, 1, 3, 2, 1.
    for (int c = 0; c < 6; ++c) {
        item.coord[c] = {.value = static_cast<std::int16_t>(-100 * c - 7),
                         .var = static_cast<std::uint16_t>(c == 5 ? 1500 : c + 1),
                         .base = static_cast<std::uint8_t>(c % 4),
                         .load = static_cast<std::uint8_t>(c % 3 + 1),
                         .store = static_cast<std::uint8_t>(2 - c % 3 + 1)};
    }
    // Odd types use the high registers, so both register ranges are covered.
    item.high_registers = type % 2 == 1;
    item.alignment = 3;
    item.char_mode = 2;
    item.style_flag = true;
    item.dynamic = true;
    item.selection = 17;
    item.rtl = 1;
    item.style = 0x0F;
    item.picture_byte = 0xAA;
    item.width = uidb::WidthBlock{.width = 123, .ascent = 9, .descent = 3};
    item.dash = 0x33;
    if (uidb::TypeHasText(type)) {
        // Ten strings t0 to t9 make the text multi-language, so the decode language visibly
        // changes the result.
        std::vector<std::u16string> ten;
        for (int lang = 0; lang < 10; ++lang) {
            ten.push_back(u"t" + std::u16string(1, static_cast<char16_t>(u'0' + lang)));
        }
        item.groups.push_back({ten, 4});
        // Type 38 gets three groups: fonts 4, keep and 7, exercising the per-group font rule.
        if (type == 38) {
            item.groups.push_back({ten, 0xFF});
            item.groups.push_back({ten, 7});
        }
    }
    item.font = 5;
    item.var = 2;
    item.line_width = 0xF6;
    item.count = 0x1234;
    item.flag_bits = 3;
    item.number_format = {5, 0x3F, 10, 2};
    item.reference = 4000;
    item.text_field = {1, 2, 0xFE, 1};
    item.touch_id = 0x4321;
    item.hook_id = 0xBEEF;
    return item;
}

// Draws every field over its full range so all code, flag and register combinations occur across
// many items.
ItemSpec RandomItem(std::mt19937& random) {
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto chance = [&pick](int percent) { return pick(1, 100) <= percent; };
    ItemSpec item;
    item.type = static_cast<std::uint8_t>(pick(0, 63));
    for (auto& colour : item.colour) {
        colour.code = static_cast<std::uint8_t>(pick(0, 7));
        // Code 6 gets a four-bit value, code 3 a byte, and other codes indexes up to 1200, which
        // Clamp may send back to variable 0.
        colour.value = static_cast<std::uint16_t>(colour.code == 6   ? pick(0, 15)
                                                  : colour.code == 3 ? pick(0, 255)
                                                                     : pick(0, 1200));
        colour.load = static_cast<std::uint8_t>(chance(20) ? pick(1, 3) : 0);
        colour.store = static_cast<std::uint8_t>(chance(20) ? pick(1, 3) : 0);
        if (chance(20)) {
            colour.adjust = static_cast<std::int16_t>(pick(-1000, 1000));
        }
    }
    for (auto& coord : item.coord) {
        if (chance(50)) {
            coord.value = static_cast<std::int16_t>(pick(-32768, 32767));
        }
        if (chance(20)) {
            coord.var = static_cast<std::uint16_t>(pick(0, 1200));
        }
        coord.base = static_cast<std::uint8_t>(pick(0, 3));
        coord.load = static_cast<std::uint8_t>(chance(20) ? pick(1, 3) : 0);
        coord.store = static_cast<std::uint8_t>(chance(20) ? pick(1, 3) : 0);
    }
    item.high_registers = chance(20);
    item.alignment = static_cast<std::uint8_t>(pick(0, 3));
    item.char_mode = static_cast<std::uint8_t>(pick(0, 3));
    item.style_flag = chance(50);
    item.dynamic = chance(30);
    if (chance(30)) {
        item.selection = static_cast<std::uint8_t>(pick(0, 127));
    }
    if (chance(30)) {
        item.rtl = static_cast<std::uint8_t>(pick(0, 2));
    }
    if (chance(30)) {
        item.style = static_cast<std::uint8_t>(pick(0, 255));
    }
    if (chance(30)) {
        item.picture_byte = static_cast<std::uint8_t>(pick(0, 255));
    }
    if (chance(30)) {
        item.width = uidb::WidthBlock{static_cast<std::int16_t>(pick(-500, 500)),
                                      static_cast<std::uint8_t>(pick(0, 255)),
                                      static_cast<std::uint8_t>(pick(0, 255))};
    }
    item.dash = static_cast<std::uint8_t>(pick(0, 255));
    if (uidb::TypeHasText(item.type)) {
        const bool multi = chance(50);
        // Zero to four groups covers texts with no group and more groups than the three that are
        // checked.
        const int groups = pick(0, 4);
        for (int g = 0; g < groups; ++g) {
            uidb::TextGroupSpec group;
            group.font = static_cast<std::uint8_t>(chance(30) ? 0xFF : pick(0, 254));
            for (int s = 0; s < (multi ? 10 : 1); ++s) {
                // About 3 percent of strings are 251 to 300 units long, exercising the length cut
                // on decode.
                const int length = chance(3) ? pick(251, 300) : pick(0, 12);
                std::u16string text;
                for (int i = 0; i < length; ++i) {
                    // Units run from 1, so none is zero.
                    text += static_cast<char16_t>(pick(1, 0xFFFF));
                }
                group.strings.push_back(text);
            }
            item.groups.push_back(group);
        }
    }
    item.font = static_cast<std::uint8_t>(chance(30) ? 0xFF : pick(0, 254));
    item.var = static_cast<std::uint16_t>(pick(0, 1200));
    item.line_width = static_cast<std::uint8_t>(pick(0, 255));
    item.count = static_cast<std::uint16_t>(pick(0, 65535));
    item.flag_bits = static_cast<std::uint8_t>(pick(0, 3));
    for (auto& byte : item.number_format) {
        byte = static_cast<std::uint8_t>(pick(0, 255));
    }
    item.reference = static_cast<std::uint16_t>(pick(0, 65535));
    for (auto& byte : item.text_field) {
        byte = static_cast<std::uint8_t>(pick(0, 255));
    }
    item.touch_id = static_cast<std::uint16_t>(pick(0, 65535));
    item.hook_id = static_cast<std::uint16_t>(pick(0, 65535));
    return item;
}

// Encodes the items back to back, decodes them in order and checks each against the
// expectation carried from item to item.
void RoundTrip(const std::vector<ItemSpec>& items, std::mt19937& random) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> ends;
    for (const ItemSpec& item : items) {
        uidb::EncodeItem(item, bytes);
        ends.push_back(bytes.size());
    }
    Expected expected;
    UiReadPointer = bytes.data();
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "item " << i << " type " << int{items[i].type});
        // The language is drawn per item from the same generator, after all items were built, so a
        // fixed seed repeats the run.
        const auto language = static_cast<std::uint16_t>(random() % 10);
        GUI_DecodeItem(language);
        Expect(expected, items[i]);
        Check(expected, items[i], language);
        ASSERT_EQ(UiReadPointer, bytes.data() + ends[i]);
        // Each expectation builds on the earlier items, so after one failure the rest would fail
        // too; stopping keeps the report to the first fault.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

// Every type appears twice; the second copy loads its colours from registers 1, 2, 3 and 1, which
// the first copy stored, and stores nothing so the registers stay.
TEST_F(GuiItem, EveryTypeWithAllItsFieldsRoundTrips) {
    GUI_SetColourAdjust(StandInAdjust);
    // Variable 1 is bound to this variable, so FullItem's code 7 colour comes out as 12 before
    // adjustment.
    uidb_test::UiVar_level = 12;
    std::vector<ItemSpec> items;
    for (int type = 0; type < 64; ++type) {
        items.push_back(FullItem(static_cast<std::uint8_t>(type)));
        // The same type again with colours from the registers the first one stored.
        ItemSpec reload = FullItem(static_cast<std::uint8_t>(type));
        for (int slot = 0; slot < 4; ++slot) {
            reload.colour[slot].load = static_cast<std::uint8_t>(slot % 3 + 1);
            reload.colour[slot].store = 0;
        }
        items.push_back(reload);
    }
    std::mt19937 random(7);
    RoundTrip(items, random);
}

// Ten thousand random items decoded back to back, so state carried between items is checked along
// with each item.
TEST_F(GuiItem, RandomItemsRoundTrip) {
    GUI_SetColourAdjust(StandInAdjust);
    uidb_test::UiVar_level = 5;
    uidb_test::UiVar_big = 0x1234;
    std::mt19937 random(20261214);
    std::vector<ItemSpec> items;
    for (int i = 0; i < 10000; ++i) {
        items.push_back(RandomItem(random));
    }
    RoundTrip(items, random);
}

// Values from 10 up, including 0xFFFF, map to language 0 and smaller values stay; presetting 5
// ensures each call really writes.
TEST(GuiLanguage, ValuesOfTenOrMoreGiveTheFirstLanguage) {
    const std::uint16_t cases[][2] = {{0, 0}, {3, 3}, {9, 9}, {10, 0}, {12, 0}, {0xFFFF, 0}};
    for (const auto& c : cases) {
        UiLanguage = 5;
        GUI_SetLanguage(c[0]);
        EXPECT_EQ(UiLanguage, c[1]) << c[0];
    }
    // A plain test without the fixture, so the global language is reset here for later tests.
    UiLanguage = 0;
}

}  // namespace
