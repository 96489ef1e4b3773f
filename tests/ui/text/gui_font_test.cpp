// The firmware's baked fonts: every character of every text is in them, their glyphs are
// FreeType's monochrome rendering of the faces pixel for pixel, proportional layout never lets two
// glyphs touch, and the reference images of the text drawing.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui_item.h"
#include "gui_test_support.h"
#include "gui_text.h"
#include "screen_test.h"
#include "ui_db_fonts.h"
#include "ui_db_text_ids.h"

namespace {

using gui_test::Pixel;

constexpr int kAt = 100;  // where single glyphs are drawn: origin x and line top

// These are the Hangul and CJK blocks, together with full-width and compatibility forms.
// Characters in these ranges are required only of fonts whose source is flagged cjk.
bool IsCjk(char16_t code) {
    return (code >= 0x1100 && code <= 0x11FF) || (code >= 0x2E80 && code <= 0x9FFF) ||
           (code >= 0xA960 && code <= 0xA97F) || (code >= 0xAC00 && code <= 0xD7FF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFE30 && code <= 0xFE4F) ||
           (code >= 0xFF00 && code <= 0xFFEF);
}

// Each distinct font once, with the slot that names it.
std::map<const FontRecord*, int> DistinctFonts() {
    // Slots are visited from the highest down, so each later assignment overwrites the earlier
    // one. Each font therefore keeps its lowest slot: a font shared by slots 0 and 19 maps to 0.
    std::map<const FontRecord*, int> fonts;
    for (int slot = UI_FONT_COUNT - 1; slot >= 0; --slot) {
        fonts[UiMainDatabase.fonts[slot]] = slot;
    }
    return fonts;
}

// The entry at glyph_start is skipped. GUI_FindGlyph returns glyph_start for a character the font
// lacks, as the tests below read it, so the list holds only the font's own characters.
std::vector<char16_t> Codes(const FontRecord* font) {
    const std::uint16_t* codes = UiMainDatabase.glyph_codes + font->glyph_start + 1;
    return {codes, codes + (font->glyph_count & 0xFFFF)};
}

// The ink of one glyph as drawn, relative to its origin and line top.
std::set<std::pair<int, int>> DrawnInk(const FontRecord* font, char16_t code) {
    // The glyph is drawn in colour 0 on a white screen with its origin and line top at 100. Every
    // non-white pixel in columns 68 to 195 and rows 68 to 163 is then recorded relative to that
    // point.
    GUI_FillRect(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1, 15);
    const std::uint16_t index = GUI_FindGlyph(font, code);
    GUI_DrawGlyph(kAt, kAt, font, UiMainDatabase.glyphs[index], 0);
    std::set<std::pair<int, int>> ink;
    for (int y = kAt - 32; y < kAt + 64; ++y) {
        for (int x = kAt - 32; x < kAt + 96; ++x) {
            if (Pixel(x, y) != 15) {
                ink.emplace(x - kAt, y - kAt);
            }
        }
    }
    return ink;
}

// Owns the FreeType library and every face it opens. Faces are freed before the library in the
// destructor. Copying is deleted so the handles are never freed twice.
class FreeType {
  public:
    FreeType() { EXPECT_EQ(FT_Init_FreeType(&library_), 0); }
    ~FreeType() {
        for (auto& [key, face] : faces_) {
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library_);
    }
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;

    // The map entry starts as nullptr on first use, so each path and size pair is opened and sized
    // only once.
    FT_Face Face(const std::string& path, int size) {
        FT_Face& face = faces_[{path, size}];
        if (face == nullptr) {
            EXPECT_EQ(FT_New_Face(library_, path.c_str(), 0, &face), 0) << path;
            EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)), 0);
        }
        return face;
    }

    // FreeType's monochrome bitmap of the character, relative to the origin and the baseline.
    static std::set<std::pair<int, int>> Ink(FT_Face face, char16_t code) {
        std::set<std::pair<int, int>> ink;
        EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned r = 0; r < bitmap.rows; ++r) {
            for (unsigned c = 0; c < bitmap.width; ++c) {
                // Rows are pitch bytes apart, and column c is bit 7 - c % 8 of byte c / 8, most
                // significant bit first. The y value is r minus bitmap_top, so the baseline is 0:
                // with bitmap_top 10, row 0 becomes y -10.
                if ((bitmap.buffer[r * bitmap.pitch + c / 8] & (0x80 >> (c % 8))) != 0) {
                    ink.emplace(face->glyph->bitmap_left + static_cast<int>(c),
                                static_cast<int>(r) - face->glyph->bitmap_top);
                }
            }
        }
        return ink;
    }

  private:
    FT_Library library_ = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces_;
};

// Runs on the main database with a fresh item state. The window is the whole screen, so no drawing
// in these tests is clipped.
class BakedFonts : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_SetDatabase(nullptr);
        GUI_ResetItemState();
        const std::int16_t window[4] = {0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1};
        std::copy(std::begin(window), std::end(window), UiItemState.window);
    }
};

// Every code unit of 0x20 or above, taken from every text item of every record in every language,
// is collected. Control units such as a line feed are not drawn and are left out, and at most
// three text groups per item are read.
TEST_F(BakedFonts, EveryTextCharacterIsInTheFontsThatShowIt) {
    std::set<char16_t> used;
    for (std::uint16_t id = 0; id < UI_RECORD_COUNT; ++id) {
        const std::uint8_t* record = GUI_GetRecord(id);
        for (std::uint16_t language = 0; language < UI_LANGUAGE_COUNT; ++language) {
            GUI_ResetItemState();
            UiReadPointer = record + 1;
            for (int item = 0; item < record[0]; ++item) {
                GUI_DecodeItem(language);
                if (!item_sets::Has(item_sets::kText, UiItemState.type)) {
                    continue;
                }
                for (int g = 0; g < UiItemState.group_count && g < 3; ++g) {
                    for (std::uint16_t i = 0; i < UiItemState.text_length[g]; ++i) {
                        const char16_t unit = GUI_TextUnit(UiItemState.text[g], i);
                        if (unit >= 0x20) {
                            used.insert(unit);
                        }
                    }
                }
            }
        }
    }
    ASSERT_TRUE(used.count(u'\u4E2D') && used.count(u'\u0420'));  // the language names
    for (const auto& [font, slot] : DistinctFonts()) {
        const bool cjk = UI_FONT_SOURCES[slot].cjk;
        for (const char16_t code : used) {
            if (IsCjk(code) && !cjk) {
                continue;
            }
            EXPECT_NE(GUI_FindGlyph(font, code), font->glyph_start)
                << "font " << slot << " lacks U+" << std::hex << int{code};
        }
    }
}

// Slot 41 gives slot 0's font, while slot 40 gives its own.
TEST_F(BakedFonts, SlotsAndCjkCharacters) {
    EXPECT_EQ(UiMainDatabase.fonts[0], UiMainDatabase.fonts[19]);
    EXPECT_EQ(GUI_GetFont(40), UiMainDatabase.fonts[40]);
    EXPECT_EQ(GUI_GetFont(41), UiMainDatabase.fonts[0]);
    EXPECT_TRUE(UI_FONT_SOURCES[0].cjk);
    int cjk_fonts = 0;
    int own_faces = 0;
    for (const auto& [font, slot] : DistinctFonts()) {
        const UiFontSource& source = UI_FONT_SOURCES[slot];
        if (!source.cjk) {
            continue;
        }
        ++cjk_fonts;
        // The CJK glyphs come in the size of the font's own CJK face (the 10-14 px fonts': 12
        // and 14 px, about the size of their Latin letters), else of the common 16 px face.
        const int size = source.cjk_face[0] != 0 ? source.cjk_size : 16;
        // Exactly three fonts carry their own CJK face. A font uses a face below 16 px exactly
        // when its own pixel size is below 16.
        own_faces += source.cjk_face[0] != 0 ? 1 : 0;
        EXPECT_EQ(size < 16, source.pixel_size < 16) << slot;
        for (const char16_t code : {u'\u4E2D', u'\u65E5', u'\uD55C'}) {
            const std::uint16_t index = GUI_FindGlyph(font, code);
            ASSERT_NE(index, font->glyph_start) << slot;
            // The glyph's byte 13 must lie between size - 4 and size. For a 12 px face that is 8
            // to 12.
            EXPECT_LE(UiMainDatabase.glyphs[index][13], size) << slot;
            EXPECT_GE(UiMainDatabase.glyphs[index][13], size - 4) << slot;
            EXPECT_GE(font->line_height, size);
        }
    }
    EXPECT_GT(cjk_fonts, 0);
    EXPECT_EQ(own_faces, 3);
}

TEST_F(BakedFonts, GlyphsAreFreeTypeMonochromeBitmaps) {
    FreeType freetype;
    for (const auto& [font, slot] : DistinctFonts()) {
        const UiFontSource& source = UI_FONT_SOURCES[slot];
        const FT_Face face = freetype.Face(source.face, source.pixel_size);
        const FT_Face common_cjk = freetype.Face(UI_FONT_CJK_FACE, 16);
        const FT_Face own_cjk =
            source.cjk_face[0] != 0 ? freetype.Face(source.cjk_face, source.cjk_size) : common_cjk;
        for (const char16_t code : Codes(font)) {
            // The expected bitmap comes from the font's own face if that face has the character.
            // Otherwise it comes from the font's CJK face if that face has it, and else from the
            // common 16 px face.
            const bool own = FT_Get_Char_Index(face, code) != 0;
            const FT_Face cjk_face = FT_Get_Char_Index(own_cjk, code) != 0 ? own_cjk : common_cjk;
            std::set<std::pair<int, int>> expected;
            for (const auto& [x, y] : FreeType::Ink(own ? face : cjk_face, code)) {
                // FreeType's y counts from the baseline, while DrawnInk's counts from the line
                // top. Adding the ascent converts one to the other: with ascent 12, FreeType's y
                // -10 becomes row 2.
                expected.emplace(x, y + font->ascent);
            }
            EXPECT_EQ(DrawnInk(font, code), expected)
                << "font " << slot << " U+" << std::hex << int{code};
        }
    }
}

TEST_F(BakedFonts, ProportionalNeighboursNeverShareAPixel) {
    using Row = unsigned __int128;  // bit c: ink at x = c - 32
    // Rows 0 to 63 and columns -32 to 95 are the same area DrawnInk scans, so each row's ink fits
    // one 128-bit mask.
    constexpr int kRows = 64;
    for (const auto& [font, slot] : DistinctFonts()) {
        const std::vector<char16_t> codes = Codes(font);
        // Each glyph's ink as one 128-column mask per row (x from -32), and its inked rows.
        std::vector<std::array<Row, kRows>> rows(codes.size());
        // Each inked range starts as 64 to -1, an empty range, and is narrowed to the glyph's
        // first and last inked rows. Only rows inked by both glyphs of a pair are compared.
        std::vector<std::pair<int, int>> inked(codes.size(), {kRows, -1});
        for (std::size_t i = 0; i < codes.size(); ++i) {
            rows[i].fill(0);
            for (const auto& [x, y] : DrawnInk(font, codes[i])) {
                ASSERT_TRUE(x >= -32 && x < 96 && y >= 0 && y < kRows);
                rows[i][y] |= Row{1} << (x + 32);
                inked[i] = {std::min(inked[i].first, y), std::max(inked[i].second, y)};
            }
        }
        UiItemState.font = font;
        UiItemState.format[0].char_mode = 2;
        int touching = 0;
        // The failure count is per font and stops the pairs after five touching pairs, so a bad
        // font reports a few examples rather than every pair.
        for (std::size_t a = 0; a < codes.size() && touching < 5; ++a) {
            for (std::size_t b = 0; b < codes.size() && touching < 5; ++b) {
                const char16_t pair[2] = {codes[a], codes[b]};
                GUI_MapGlyphs(pair, 2);
                GUI_LayoutGlyphs(2, 2);
                // Glyph a's pixel at column c lies on glyph b's column c - shift.
                const int shift = UiGlyphLine.offset[1] - UiGlyphLine.offset[0];
                const int top = std::max(inked[a].first, inked[b].first);
                const int bottom = std::min(inked[a].second, inked[b].second);
                for (int y = top; y <= bottom; ++y) {
                    // Shifting a row right by shift moves glyph a's column c to column c - shift.
                    // For example, with shift 7, a's pixel at x 5 lands on b's x -2. A shift of
                    // 128 or more either way cannot overlap, and shifting by that much is not
                    // defined for a 128-bit value, so the row becomes zero.
                    const Row moved = shift >= 128 || shift <= -128 ? Row{0}
                                      : shift >= 0                  ? rows[a][y] >> shift
                                                                    : rows[a][y] << -shift;
                    if ((moved & rows[b][y]) != 0) {
                        ++touching;
                        ADD_FAILURE() << "font " << slot << ": U+" << std::hex << int{codes[a]}
                                      << " and U+" << int{codes[b]} << " share a pixel";
                        break;
                    }
                }
            }
        }
    }
}

// Text items of the database as the interpreter hands them over.
std::uint16_t TextOfRecord(std::uint16_t id) {
    // Decodes the record's first item in language 0 and copies its text into UiTextBuffer. The
    // callers require the returned count to be above zero before they draw the buffer.
    UiReadPointer = GUI_GetRecord(id) + 1;
    GUI_DecodeItem(0);
    return GUI_CopyText(UiItemState.text[0], UiItemState.text_length[0]);
}

// COORD_Y is the baseline, not the line top, and the length is counted up to the terminating zero.
void DrawLine(const FontRecord* font, std::int16_t x, std::int16_t baseline, const char16_t* text) {
    UiItemState.font = font;
    UiItemState.format[0].char_mode = 2;
    UiItemState.format[0].alignment = 1;
    UiItemState.coord[COORD_X] = x;
    UiItemState.coord[COORD_Y] = baseline;
    std::uint16_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    GUI_DrawTextLine(text, length, 0, 15, true);
}

TEST_F(BakedFonts, LanguageNamesInTheDefaultFont) {
    const std::uint16_t ids[] = {TEXT_ID_LANGUAGE_ENGLISH,    TEXT_ID_LANGUAGE_CHINESE,
                                 TEXT_ID_LANGUAGE_FRENCH,     TEXT_ID_LANGUAGE_GERMAN,
                                 TEXT_ID_LANGUAGE_ITALIAN,    TEXT_ID_LANGUAGE_SPANISH,
                                 TEXT_ID_LANGUAGE_PORTUGUESE, TEXT_ID_LANGUAGE_RUSSIAN,
                                 TEXT_ID_LANGUAGE_JAPANESE,   TEXT_ID_LANGUAGE_KOREAN};
    const FontRecord* font = GUI_GetFont(0);
    // The first line's top sits at y 10, and each following baseline moves down by the line height
    // plus 4.
    std::int16_t baseline = 10 + font->ascent;
    for (const std::uint16_t id : ids) {
        ASSERT_GT(TextOfRecord(id), 0) << id;
        DrawLine(font, 20, baseline, UiTextBuffer);
        baseline = static_cast<std::int16_t>(baseline + font->line_height + 4);
    }
    test_support::ExpectFrame("gui_text_language_names");
}

TEST_F(BakedFonts, EverySizeShowsDigitsLettersAndUnits) {
    const char16_t* digits = u"0123456789";
    const char16_t* letters = u"ABC abc \u00B5\u03A9\u00B0";
    const char16_t* line = u"0123456789 ABC abc \u00B5\u03A9\u00B0";
    std::map<int, const FontRecord*> by_size;
    // The key is twice the pixel size, plus 1 for a face whose name contains Bold. A bold and a
    // regular face of the same size thus keep separate entries and sort by size: 16 px bold is 33.
    for (const auto& [font, slot] : DistinctFonts()) {
        const int key = UI_FONT_SOURCES[slot].pixel_size * 2 +
                        (std::string(UI_FONT_SOURCES[slot].face).find("Bold") != std::string::npos);
        by_size[key] = font;
    }
    // Up to 20 pixels on one sheet, the large value sizes on another (in two lines each).
    for (const bool large : {false, true}) {
        GUI_FillRect(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1, 15);
        std::int16_t top = 4;
        for (const auto& [key, font] : by_size) {
            // Key 48 is 24 px, so sizes of 24 px and up go on the large sheet.
            if ((key >= 48) != large) {
                continue;
            }
            // A line wider than the screen minus the 4 px margins on both sides is drawn as two
            // lines, digits and then letters.
            const bool split = GUI_MeasureText(line, font) > GUI_WIDTH - 8;
            for (const char16_t* text : split ? std::vector{digits, letters} : std::vector{line}) {
                DrawLine(font, 4, static_cast<std::int16_t>(top + font->ascent), text);
                top = static_cast<std::int16_t>(top + font->line_height + 2);
            }
        }
        // The next top must not pass the screen's height, so every line drawn on the sheet fits on
        // it.
        EXPECT_LE(top, GUI_HEIGHT);
        test_support::ExpectFrame(large ? "gui_text_sizes_large" : "gui_text_sizes");
    }
}

// The rectangle lies one pixel outside the field, which spans 20 to 299 and 20 to 219, so the
// reference shows where the wrapped text sits inside it.
TEST_F(BakedFonts, WrappedCentredUnderlinedField) {
    GUI_DrawRect(19, 19, 300, 220, 0);
    UiItemState.font = GUI_GetFont(0);
    UiItemState.format[0].char_mode = 2;
    UiItemState.format[0].flags = ITEM_FLAG_STYLE;
    UiItemState.coord[COORD_X] = 20;
    UiItemState.coord[COORD_Y] = 20;
    UiItemState.coord[COORD_X2] = 299;
    UiItemState.coord[COORD_Y2] = 219;
    UiItemState.text_h_align = 2;
    UiItemState.text_v_align = 2;
    UiItemState.line_pitch = 3;
    UiItemState.add_font_height = 1;
    const std::u16string text =
        u"Measured values show their units: 12.5 \u00B5S/cm at 21.3 \u00B0C, 8.2 mg/l O\u2082."
        u"\nLong words such as temperature-compensated wrap after their hyphen, and a line feed "
        u"always starts a new line.";
    GUI_DrawTextField(text.data(), static_cast<std::uint16_t>(text.size()), 0, 15, true);
    // The text wraps inside the field's width, and the line feed starts another line, so it takes
    // at least four lines.
    EXPECT_GE(UiTextLineCount, 4);
    test_support::ExpectFrame("gui_text_field");
}

}  // namespace
