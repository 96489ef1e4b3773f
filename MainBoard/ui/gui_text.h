// Text of the graphics engine: how characters become glyphs of the database's bitmap fonts
// (gui_database.h), how glyphs are spaced in the three character modes, how one line of text is
// aligned, underlined and given its background, how a text is word-wrapped into a box, and how
// the value of a UI variable becomes text.
//
// Glyph records: bytes 0-4 the left edge of the ink in five horizontal bands, 5-9 the right edge
// (columns from the glyph origin, signed), 10 the bitmap's x offset (signed), 11 its width w, 12
// its y offset below the line top, 13 its height h, then ceil(h / 8) flag bytes read least
// significant bit first (bit 0: the ink extent comes from the band edges, else from the x offset
// and the width; bit k: row k repeats row k - 1) and the distinct rows, ceil(w / 8) bytes each,
// the leftmost pixel in the most significant bit.
//
// Character modes: 1 fixed pitch (the font's fixed advance), 2 proportional (glyphs as close as
// their band edges allow plus the font's spacing), 3 tabular digits (digits and + - * / = and
// space in the font's digit cell, other characters proportional). A mode of 0 or above 3 lays out
// as mode 2.
//
// The drawing functions read the decoded item (UiItemState of gui_item.h): position (coordinates
// x, y and for a text field x2, y2), group 0's text format (font, alignment, character mode,
// width, style, ascent and descent overrides, the style and right-to-left flags), the text-field
// alignments, line pitch and window, and the number format.
//
// Threads: application task, with the display lock held (gui_display.h). The glyph line, line
// table, number text and text buffer are single shared buffers that every call rebuilds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_database.h"

inline constexpr std::uint16_t GUI_GLYPH_LINE_MAX = 250;
inline constexpr std::uint8_t GUI_TEXT_LINES_MAX = 50;
inline constexpr std::uint8_t GUI_NUMBER_TEXT_MAX = 29;  // characters without the terminator

// The glyphs of the text being drawn.
struct GlyphLine {
    const std::uint8_t* glyph[GUI_GLYPH_LINE_MAX];  // glyph records
    std::uint8_t proportional[GUI_GLYPH_LINE_MAX];
    std::int16_t offset[GUI_GLYPH_LINE_MAX];  // x of each glyph's origin from the text's start
    std::uint16_t count;
};
extern GlyphLine UiGlyphLine;

// A rectangle, inclusive (relative coordinates).
struct TextBox {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
};
// The box of the last text drawn (a line, or a field's box).
extern TextBox UiTextBox;
// The background of the last text item with a width (GUI_TextBackgroundBox).
extern TextBox UiWidthBox;

// The lines of the last text field: first and last character of each (last < first: empty).
struct TextLine {
    std::int16_t first;
    std::int16_t last;
};
extern TextLine UiTextLines[GUI_TEXT_LINES_MAX];
extern std::uint8_t UiTextLineCount;

// The last number text (ASCII, terminated); GUI_DrawTextLine takes it widened to UTF-16.
extern char UiNumberText[GUI_NUMBER_TEXT_MAX + 1];
// The text of the item being drawn (UTF-16, terminated): GUI_CopyText fills it.
extern char16_t UiTextBuffer[UI_TEXT_MAX_UNITS + 1];

// Entry of `code` in the glyph code table within the font's block (binary search), or the
// font's missing-glyph entry. A null font gives entry 0.
std::uint16_t GUI_FindGlyph(const FontRecord* font, char16_t code);
// Fills the glyph line with the first min(length, 250) characters in the current font and
// character mode (UiItemState); returns the count.
std::uint16_t GUI_MapGlyphs(const char16_t* text, std::uint16_t length);
// Pixels from glyph i's origin to glyph i + 1's (glyph line entries).
std::int32_t GUI_GlyphAdvance(std::uint16_t i, std::uint8_t char_mode);
// Lays out the first `count` glyphs of the glyph line into `offsets` (none: the glyph line's own)
// and returns the text's width in pixels (0 for no glyphs).
std::int32_t GUI_LayoutGlyphs(std::uint8_t char_mode, std::uint16_t count,
                              std::int16_t* offsets = nullptr);

struct GlyphExtent {
    std::int32_t width;
    std::int32_t first_column;  // first inked column of the first glyph, from the text's start
    std::int32_t last_column;   // last inked column of the last glyph
};
// From the first inked column of glyph `first` to the last inked column of glyph `last`.
GlyphExtent GUI_GlyphExtent(std::uint16_t first, std::uint16_t last, const std::int16_t* offsets);

// Draws one glyph record with its origin at x and its line top at y (relative), pixel by pixel
// inside the clip rectangle, without dirty marking (the caller marks the text's box). Nothing
// while drawing is disabled or for a null glyph or one of width or height 0.
void GUI_DrawGlyph(std::int16_t x, std::int16_t y, const FontRecord* font,
                   const std::uint8_t* glyph, std::uint8_t colour);

// The background box of a text item with a width: from its x and alignment, its baseline y and
// the font's ascent and descent (or the item's overrides), widened by style bits 0-3 (left, right,
// top, bottom). Stored in UiWidthBox and returned.
TextBox GUI_TextBackgroundBox();

// One line at the item's position (y is the baseline), aligned, in the item's character mode,
// reversed for a right-to-left item, underlined with the style flag. Unless transparent or the
// item has a width, its box is first filled with `background`. Marks the text's box dirty.
void GUI_DrawTextLine(const char16_t* text, std::uint16_t length, std::uint8_t foreground,
                      std::uint8_t background, bool transparent);
// The text word-wrapped into the item's box (x, y)-(x2, y2): breaks after a word that a space
// follows, after a hyphen and at a line feed; at most 50 lines; a word wider than the box keeps
// its line and is cut. Lines aligned by the item's text-field alignments, one line pitch apart,
// clipped to the box within the item's window.
void GUI_DrawTextField(const char16_t* text, std::uint16_t length, std::uint8_t foreground,
                       std::uint8_t background, bool transparent);

// Copies min(length, 250) code units of an item's text (UTF-16LE bytes) into UiTextBuffer and
// terminates it; returns the count copied.
std::uint16_t GUI_CopyText(const std::uint8_t* text, std::uint16_t length);
// A variable's value as a signed 32-bit number by its type code (gui_database.h); unknown types
// and a null pointer read as 0.
std::int32_t GUI_ReadVariable(const void* value, std::uint8_t type);
// The value in the item's number format (format code, field width, decimal places, field
// alignment, plus sign, zero fill, trailing zeros and thousands flags) into UiNumberText;
// returns the length. A text that would reach 30 characters, or a field wider than 30, gives 0.
std::uint16_t GUI_FormatVariable(std::int32_t value, std::uint8_t type);
// The digits of value in base 10 or 16 (upper-case letters), most significant first, terminated;
// returns the count. An output of fewer than size bytes than needed receives an empty text and 0
// is returned; a base other than 16 is read as 10.
std::size_t GUI_FormatDigits(std::uint32_t value, char* output, std::size_t size,
                             std::uint8_t base);

// Width in pixels of a terminated text in `font`, proportional; 0 for an empty text or no font.
// Makes `font` the current font and proportional the character mode of UiItemState.
std::int32_t GUI_MeasureText(const char16_t* text, const FontRecord* font);
// Trend-chart labels: the terminated text at baseline y in font number 1, colour 1 on colour 15,
// proportional, aligned at x (1 left, 2 centre, 3 right). With width > 0 the width box (style bits
// as for items) is filled with colour 15 first. An empty text draws no glyphs.
void GUI_DrawTextAt(std::int16_t x, std::int16_t y, const char16_t* text, std::uint8_t alignment,
                    std::int16_t width, std::uint8_t style);
