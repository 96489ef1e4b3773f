// Glyph spacing, one-line text, wrapped text fields and number text, with the two small fonts of
// textdb/: font 0 ("wrap": a 5-pixel block "w", a 3-pixel space, an "a" whose ink starts 2 right
// of its origin) and font 1 ("grid": fixed advance 11, digit cell 8, spacing 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gui_item.h"
#include "gui_test_support.h"
#include "gui_text.h"

namespace text_test {
extern const UiDatabase UiTextTestDatabase;
}

namespace {

using gui_test::Drawn;
using gui_test::Pixel;

class TextLayout : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_SetDatabase(&text_test::UiTextTestDatabase);
        GUI_ResetItemState();
        std::int16_t window[4] = {0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1};
        std::copy(std::begin(window), std::end(window), UiItemState.window);
        UiItemState.format[0].alignment = 1;
        UiItemState.format[0].char_mode = 2;
    }
    void TearDown() override { GUI_SetDatabase(nullptr); }

    static void UseFont(std::uint16_t number, std::uint8_t mode) {
        UiItemState.font = GUI_GetFont(number);
        UiItemState.format[0].char_mode = mode;
    }
    static std::int32_t Layout(const std::u16string& text, std::uint8_t mode) {
        const auto count = GUI_MapGlyphs(text.data(), static_cast<std::uint16_t>(text.size()));
        return GUI_LayoutGlyphs(mode, count);
    }
    static void Place(std::int16_t x, std::int16_t y) {
        UiItemState.coord[COORD_X] = x;
        UiItemState.coord[COORD_Y] = y;
    }
    static void Field(std::int16_t x, std::int16_t y, std::int16_t x2, std::int16_t y2) {
        Place(x, y);
        UiItemState.coord[COORD_X2] = x2;
        UiItemState.coord[COORD_Y2] = y2;
        UiItemState.line_pitch = 0;
        UiItemState.add_font_height = 1;
    }
};

TEST_F(TextLayout, CharacterModesSpaceGlyphsAsTheFontSays) {
    // Mode 2: one glyph's ink starts exactly at its text's start.
    UseFont(0, 2);
    EXPECT_EQ(Layout(u"a", 2), 3);
    EXPECT_EQ(UiGlyphLine.offset[0], -2);
    // Mode 1: offset 11 plus the fixed advance of the last glyph.
    UseFont(1, 1);
    EXPECT_EQ(Layout(u"ab", 1), 22);
    EXPECT_EQ(UiGlyphLine.offset[1], 11);
    // Mode 3: two digits in the digit cell plus spacing.
    UseFont(1, 3);
    EXPECT_EQ(Layout(u"12", 3), 18);
    EXPECT_EQ(UiGlyphLine.offset[0], 0);
    EXPECT_EQ(UiGlyphLine.offset[1], 9);
    // A missing character is the font's missing glyph, never a neighbour's.
    EXPECT_EQ(GUI_FindGlyph(GUI_GetFont(1), u'z'), GUI_GetFont(1)->glyph_start);
    EXPECT_NE(GUI_FindGlyph(GUI_GetFont(1), u'b'), GUI_GetFont(1)->glyph_start);
    // Proportional spacing: a block 0..4, the space's edges 0..2.
    UseFont(0, 2);
    EXPECT_EQ(Layout(u"ww w", 2), 5 + 5 + 3 + 5);
}

TEST_F(TextLayout, OneLinePutsInkAtItsAlignmentAndUnderlines) {
    UseFont(0, 2);
    Place(40, 30);  // baseline 30, line top 22
    GUI_DrawTextLine(u"a", 1, 0, 15, true);
    gui_test::PixelSet ink = Drawn();
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(ink.begin()->first, 40);
    EXPECT_EQ(ink.begin()->second, 22 + 4);

    GUI_Initialize();
    UseFont(0, 2);
    UiItemState.format[0].alignment = 3;
    UiItemState.format[0].flags |= ITEM_FLAG_STYLE;
    Place(100, 30);
    GUI_DrawTextLine(u"ww", 2, 0, 15, true);
    ink = Drawn();
    EXPECT_EQ(std::max_element(ink.begin(), ink.end())->first, 100);
    EXPECT_EQ(ink.begin()->first, 91);
    for (int x = 91; x <= 100; ++x) {
        EXPECT_EQ(Pixel(x, 22 + 9), 0) << "underline at " << x;
    }
    EXPECT_EQ(UiTextBox.left, 91);
    EXPECT_EQ(UiTextBox.right, 100);
}

TEST_F(TextLayout, RightToLeftReversesTheGlyphs) {
    UseFont(1, 1);
    UiItemState.format[0].flags |= ITEM_FLAG_RIGHT_TO_LEFT;
    Place(10, 20);
    GUI_DrawTextLine(u"1a", 2, 0, 15, true);
    // "a" (three rows from row 3) now comes first, "1" second.
    EXPECT_EQ(Pixel(10 + 1, 12 + 3), 0);
    EXPECT_EQ(Pixel(10 + 11 + 2, 12 + 2), 0);
}

TEST_F(TextLayout, TextFieldsWrapAtWordsAndLineFeeds) {
    UseFont(0, 2);
    struct Case {
        const char16_t* text;
        int lines;
    };
    const Case cases[] = {
        {u"wwwww wwwww", 2},                       // 25 + 25 pixels do not share a 40-pixel line
        {u"wwwwwwwwwwww", 1},                      // one 60-pixel word keeps its line
        {u"w\nw", 2},                              // a line feed always ends a line
        {u"ww ww", 1},                             // 23 pixels fit
        {u"ww-ww", 1},        {u"wwww-wwwww", 2},  // breaks after the hyphen
    };
    for (const Case& c : cases) {
        GUI_Initialize();
        Field(10, 10, 49, 80);
        const std::u16string text = c.text;
        GUI_DrawTextField(text.data(), static_cast<std::uint16_t>(text.size()), 0, 15, false);
        EXPECT_EQ(UiTextLineCount, c.lines) << std::string(text.begin(), text.end());
        // Nothing leaves the box, however long the word.
        for (const auto& [x, y] : Drawn()) {
            ASSERT_TRUE(x >= 10 && x <= 49 && y >= 10 && y <= 80) << x << "," << y;
        }
    }
    // The second line of "wwwww wwwww" starts at the box's left one line height lower.
    GUI_Initialize();
    Field(10, 10, 49, 80);
    GUI_DrawTextField(u"wwwww wwwww", 11, 0, 15, true);
    EXPECT_EQ(UiTextLines[1].first, 6);
    EXPECT_EQ(Pixel(10, 10 + 10 + 1), 0);
    EXPECT_EQ(Pixel(34, 10 + 10 + 1), 0);
    EXPECT_EQ(Pixel(35, 10 + 10 + 1), 15);
}

TEST_F(TextLayout, TextFieldsAlignTheirLinesInTheBox) {
    UseFont(0, 2);
    Field(10, 10, 49, 49);
    UiItemState.text_h_align = 2;
    UiItemState.text_v_align = 3;
    GUI_DrawTextField(u"wwwww", 5, 0, 15, true);
    const gui_test::PixelSet ink = Drawn();
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(ink.begin()->first, 10 + (40 - 25) / 2);
    // Bottom aligned: the line's top is 49 - 10 + 1, the block's last row 7 below it.
    EXPECT_EQ(
        std::max_element(ink.begin(), ink.end(), [](auto a, auto b) { return a.second < b.second; })
            ->second,
        40 + 7);
}

TEST_F(TextLayout, MeasureAndDrawAtForTheCharts) {
    EXPECT_EQ(GUI_MeasureText(u"", GUI_GetFont(0)), 0);
    EXPECT_EQ(GUI_MeasureText(u"ww", nullptr), 0);
    EXPECT_EQ(GUI_MeasureText(u"ww", GUI_GetFont(0)), 10);
    EXPECT_EQ(UiItemState.format[0].char_mode, 2);

    // The width box is filled with colour 15 first, even on a dark ground.
    GUI_FillRect(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1, 5);
    GUI_DrawTextAt(100, 50, u"12", 2, 40, 0);
    const TextBox box = UiWidthBox;
    EXPECT_EQ(box.left, 80);
    EXPECT_EQ(box.right, 119);
    EXPECT_EQ(box.top, 42);
    EXPECT_EQ(box.bottom, 51);
    int ink = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const int p = Pixel(x, y);
            ASSERT_TRUE(p == 15 || p == 1) << x << "," << y;
            ink += p == 1 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(Pixel(box.left - 1, box.top), 5);
    EXPECT_EQ(Pixel(box.right + 1, box.bottom), 5);
}

TEST_F(TextLayout, CopyTextKeepsAtMost250Units) {
    std::uint8_t bytes[600];
    for (int i = 0; i < 300; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>('A' + i % 26);
        bytes[2 * i + 1] = i == 1 ? 0x04 : 0;
    }
    EXPECT_EQ(GUI_CopyText(bytes, 300), 250);
    EXPECT_EQ(UiTextBuffer[0], u'A');
    EXPECT_EQ(UiTextBuffer[1], u'\u0442');
    EXPECT_EQ(UiTextBuffer[250], 0);
}

// Number text: the format of a type-9 item applied to values of each variable type.
TEST_F(TextLayout, FormatVariableFollowsTheNumberFormat) {
    struct Case {
        std::int32_t value;
        std::uint8_t type;
        std::uint8_t code;
        std::uint8_t width;
        std::uint8_t decimals;
        std::uint8_t alignment;
        std::uint32_t flags;
        const char* text;
    };
    const std::uint32_t zero = ITEM_FLAG_ZERO_FILL;
    const std::uint32_t thousands = ITEM_FLAG_THOUSANDS;
    const Case cases[] = {
        {5, UI_VAR_U8, 0, 2, 0, 2, zero, "05"},
        {5, UI_VAR_U8, 0, 2, 0, 2, 0, " 5"},
        {123, UI_VAR_U8, 0, 2, 0, 2, zero, "--"},
        {1234567, UI_VAR_S32, 0, 0, 0, 0, thousands, "1,234,567"},
        {5, UI_VAR_S32, 0, 0, 2, 0, 0, "0.05"},
        {255, UI_VAR_U16, 10, 0, 0, 0, 0, "0xFF"},
        {255, UI_VAR_U16, 2, 0, 0, 0, 0, "FFh"},
        {255, UI_VAR_U16, 10, 10, 0, 2, 0, "      0xFF"},
        {3725, UI_VAR_S32, 5, 0, 0, 0, 0, "1:02:05"},
        {46800, UI_VAR_S32, 9, 0, 0, 0, 0, "1:00:00PM"},
        {75, UI_VAR_S32, 3, 0, 0, 0, 0, "1:15"},
        {75, UI_VAR_S32, 3, 0, 0, 2, zero, "01:15"},
        // Beyond the table of the format: signs, fills, fractions, clamping, limits.
        {-5, UI_VAR_S16, 0, 4, 0, 2, zero, "-005"},
        {5, UI_VAR_S16, 0, 0, 0, 0, ITEM_FLAG_PLUS_SIGN, "+5"},
        {7, UI_VAR_S16, 0, 4, 0, 1, 0, " 7  "},
        {7, UI_VAR_S16, 0, 3, 0, 0, 0, "7  "},
        {1500, UI_VAR_S32, 0, 0, 2, 0, 0, "15"},  // every fraction zero dropped, no separator
        {1500, UI_VAR_S32, 0, 0, 2, 0, ITEM_FLAG_TRAILING_ZEROS, "15.00"},
        {-1234567, UI_VAR_S32, 0, 0, 2, 0, thousands, "-12,345.67"},
        {300, UI_VAR_U8, 0, 0, 0, 0, 0, "255"},
        {-1, UI_VAR_S32, 11, 0, 0, 0, 0, "F"},
        {-1, UI_VAR_U32, 0, 0, 0, 0, 0, "4294967295"},
        {0, UI_VAR_S32, 8, 0, 0, 0, 0, "12:00AM"},
        {59, UI_VAR_S32, 12, 0, 0, 0, 0, ""},  // no such format
        {5, UI_VAR_U8, 0, 31, 0, 0, 0, ""},    // field too wide
        {5, UI_VAR_U8, 0, 30, 0, 0, 0, ""},    // thirty characters
        {5, UI_VAR_U8, 0, 0, 40, 0, ITEM_FLAG_TRAILING_ZEROS, ""},
    };
    for (const Case& c : cases) {
        UiItemState.format_code = c.code;
        UiItemState.field_width = c.width;
        UiItemState.decimals = c.decimals;
        UiItemState.field_alignment = c.alignment;
        UiItemState.format[0].flags = c.flags;
        const std::uint16_t length = GUI_FormatVariable(c.value, c.type);
        EXPECT_STREQ(UiNumberText, c.text) << c.value << " code " << int{c.code};
        EXPECT_EQ(length, std::strlen(c.text));
    }
}

TEST_F(TextLayout, VariablesReadByTheirType) {
    const std::uint8_t byte = 0xFF;
    UiItemState.format_code = 0;
    UiItemState.field_width = 0;
    UiItemState.decimals = 0;
    GUI_FormatVariable(GUI_ReadVariable(&byte, UI_VAR_U8), UI_VAR_U8);
    EXPECT_STREQ(UiNumberText, "255");
    GUI_FormatVariable(GUI_ReadVariable(&byte, UI_VAR_S8), UI_VAR_S8);
    EXPECT_STREQ(UiNumberText, "-1");

    const std::int16_t s16 = -300;
    const std::uint32_t u32 = 0xFFFFFFFFU;
    EXPECT_EQ(GUI_ReadVariable(&byte, UI_VAR_BOOL), 1);
    EXPECT_EQ(GUI_ReadVariable(&byte, UI_VAR_U8_B), 255);
    EXPECT_EQ(GUI_ReadVariable(&s16, UI_VAR_S16), -300);
    EXPECT_EQ(GUI_ReadVariable(&s16, UI_VAR_U16), 65236);
    EXPECT_EQ(GUI_ReadVariable(&u32, UI_VAR_U32), -1);
    EXPECT_EQ(GUI_ReadVariable(&u32, UI_VAR_RAW32), 0);
    EXPECT_EQ(GUI_ReadVariable(nullptr, UI_VAR_U8), 0);

    char digits[12];
    EXPECT_EQ(GUI_FormatDigits(0xBEEF, digits, sizeof digits, 16), 4U);
    EXPECT_STREQ(digits, "BEEF");
    EXPECT_EQ(GUI_FormatDigits(4294967295U, digits, sizeof digits, 10), 10U);
    EXPECT_STREQ(digits, "4294967295");
    EXPECT_EQ(GUI_FormatDigits(12345, digits, 5, 10), 0U);  // no room for the terminator
    EXPECT_STREQ(digits, "");
}

}  // namespace
