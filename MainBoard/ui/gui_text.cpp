/*
 * Draws, measures and wraps text on the display, and formats numeric variables as text.
 * GUI_MapGlyphs turns a string into glyph records, GUI_LayoutGlyphs places them using per-band
 * edge kerning, and GUI_DrawGlyph paints them pixel by pixel. GUI_DrawTextLine draws a single
 * line, while GUI_DrawTextField first wraps the text at word breaks into a box. Every stage reads
 * and writes the shared UiGlyphLine and the current item's format in UiItemState, so mapping must
 * come before layout, extents and drawing, and each new text replaces the last. GUI_FormatVariable
 * writes decimal, hexadecimal or clock text into UiNumberText, within a 30-character limit.
 */
#include "gui_text.h"

#include <algorithm>
#include <cstring>

#include "gui_draw.h"
#include "gui_item.h"

// For each character of the current text, holds its glyph record, whether it is laid out
// proportionally, and its x offset. GUI_MapGlyphs fills it, then layout, extent and drawing read
// it.
GlyphLine UiGlyphLine;
// Rectangle of the last line or field drawn, which is then marked dirty.
TextBox UiTextBox;
// Last box from GUI_TextBackgroundBox, already widened by the style bits.
TextBox UiWidthBox;
// Wrapped lines of the last field as inclusive glyph-line ranges; a line whose last is below its
// first is empty and only takes up a line pitch.
TextLine UiTextLines[GUI_TEXT_LINES_MAX];
std::uint8_t UiTextLineCount;
// Text from GUI_FormatVariable; the extra byte holds the terminator.
char UiNumberText[GUI_NUMBER_TEXT_MAX + 1];
// Text from GUI_CopyText; the unit past the maximum holds the terminating zero.
char16_t UiTextBuffer[UI_TEXT_MAX_UNITS + 1];

namespace {

// Each glyph record holds a left and a right ink edge for each of five horizontal bands, which are
// used to kern neighbouring glyphs.
constexpr int kBands = 5;
// Mode 1 gives every glyph the font's fixed advance, and mode 3 fixes only the characters in
// IsTabularFixed. Any other mode lays every glyph out proportionally.
constexpr std::uint8_t kModeFixed = 1;
constexpr std::uint8_t kModeTabular = 3;
constexpr char16_t kLineFeed = u'\n';
constexpr std::size_t kNumberLimit = 30;  // a number text this long or longer is dropped

// Reading a glyph record.
int LeftEdge(const std::uint8_t* g, int band) {
    // Bytes 0 to 4 are the signed left edges of the bands and bytes 5 to 9 the right edges. Byte
    // 10 is the signed bitmap x offset, 11 the width, 12 the y offset and 13 the height; row flags
    // start at byte 14.
    return static_cast<std::int8_t>(g[band]);
}
int RightEdge(const std::uint8_t* g, int band) {
    return static_cast<std::int8_t>(g[5 + band]);
}
int OffsetX(const std::uint8_t* g) {
    return static_cast<std::int8_t>(g[10]);
}
int Width(const std::uint8_t* g) {
    return g[11];
}
int OffsetY(const std::uint8_t* g) {
    return g[12];
}
int Height(const std::uint8_t* g) {
    return g[13];
}
// Only a glyph with rows has flag bytes; a blank glyph's band flag byte is read when present.
bool BandFlag(const std::uint8_t* g) {
    // Bit 0 of byte 14 is the first row-flag bit, which GUI_DrawGlyph never treats as a repeat
    // because its run test starts at row 1. When it is set, the band-0 edges give the ink limits;
    // otherwise the bitmap offset and width do.
    return (g[14] & 1U) != 0;
}

// A glyph record whose reads stay in bounds when the database has none for an entry.
constexpr std::uint8_t kNoGlyph[15] = {};

const FontRecord* CurrentFont() {
    // An item without its own font uses font 0.
    return UiItemState.font != nullptr ? UiItemState.font : GUI_GetFont(0);
}

std::int16_t S16(std::int32_t value) {
    // Clamps into the 16-bit range instead of wrapping, so 40000 becomes 32767 and a far-off
    // position stays far off.
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
}

bool IsTabularFixed(char16_t ch) {
    // These characters keep the digit width in tabular mode, so columns of numbers line up.
    return (ch >= u'0' && ch <= u'9') || ch == u' ' || ch == u'*' || ch == u'+' || ch == u'-' ||
           ch == u'/' || ch == u'=';
}

// Glyph-line entries [first, first + count) laid out as one text into offsets[first...].
std::int32_t Layout(std::uint8_t mode, std::uint16_t first, std::uint16_t count,
                    std::int16_t* offsets) {
    // An empty range has width 0 and writes no offsets.
    if (count == 0) {
        return 0;
    }
    const FontRecord* font = CurrentFont();
    const std::uint8_t* g0 = UiGlyphLine.glyph[first];
    std::int32_t at = 0;
    if (UiGlyphLine.proportional[first] != 0) {
        // A proportional first glyph is shifted left by its left ink edge, so its ink starts at
        // offset 0.
        at = -(BandFlag(g0) ? LeftEdge(g0, 0) : OffsetX(g0));
    }
    offsets[first] = S16(at);
    // Each later offset adds the advance between neighbours; GUI_GlyphAdvance reads entry i + 1,
    // which this bound keeps inside the range.
    for (std::uint16_t i = first; i + 1 < first + count; ++i) {
        at += GUI_GlyphAdvance(i, mode);
        offsets[i + 1] = S16(at);
    }
    const std::uint16_t last = first + count - 1;
    const std::uint8_t* g = UiGlyphLine.glyph[last];
    if (UiGlyphLine.proportional[last] != 0) {
        // Take two proportional glyphs where the first has left edge 1 and an advance of 6, and
        // the second has right edge 4. They get offsets -1 and 5 and a width of 5 + 4 + 1 = 10.
        return at + (BandFlag(g) ? RightEdge(g, 0) + 1 : OffsetX(g) + Width(g));
    }
    // A fixed last glyph in tabular mode fills a digit cell plus spacing, unless it carries band
    // edges.
    if (mode == kModeTabular) {
        return at + (BandFlag(g) ? RightEdge(g, 0) + 1 : font->digit_width + font->spacing);
    }
    return at + font->fixed_advance;
}

// Swaps glyph records and proportional flags only; offsets stay as they were, so both callers lay
// the range out again afterwards.
void Reverse(std::uint16_t first, std::uint16_t last) {
    while (first < last) {
        std::swap(UiGlyphLine.glyph[first], UiGlyphLine.glyph[last]);
        std::swap(UiGlyphLine.proportional[first], UiGlyphLine.proportional[last]);
        ++first;
        --last;
    }
}

// A rectangle widened by the style bits: 0 left, 1 right, 2 top, 3 bottom.
TextBox Widened(TextBox box, std::uint8_t style) {
    // Style 5, for example, moves the left and top sides out by one pixel, so a corner at (10, 20)
    // becomes (9, 19).
    box.left = S16(box.left - ((style & 1U) != 0 ? 1 : 0));
    box.right = S16(box.right + ((style & 2U) != 0 ? 1 : 0));
    box.top = S16(box.top - ((style & 4U) != 0 ? 1 : 0));
    box.bottom = S16(box.bottom + ((style & 8U) != 0 ? 1 : 0));
    return box;
}

void DrawGlyphs(std::uint16_t first, std::uint16_t last, std::int32_t x, std::int32_t top,
                const FontRecord* font, std::uint8_t colour) {
    // The count bound stops at the mapped glyphs even when last lies past them.
    for (std::uint16_t i = first; i <= last && i < UiGlyphLine.count; ++i) {
        GUI_DrawGlyph(S16(x + UiGlyphLine.offset[i]), S16(top), font, UiGlyphLine.glyph[i], colour);
    }
}

void Underline(std::int32_t x, std::int32_t width, std::int32_t top, const FontRecord* font,
               std::uint8_t colour) {
    if (width <= 0) {
        return;
    }
    // The underline rows come from the font and are measured from the line's top, not its
    // baseline.
    GUI_FillRect(S16(x), S16(top + font->underline_first), S16(x + width - 1),
                 S16(top + font->underline_last), colour);
}

std::uint16_t TerminatedLength(const char16_t* text) {
    std::uint16_t length = 0;
    // Stops at the terminator or at the glyph-line capacity, and at once for null text.
    while (text != nullptr && length < GUI_GLYPH_LINE_MAX && text[length] != 0) {
        ++length;
    }
    return length;
}

// The wrapped lines of the glyph line's text into UiTextLines (greedy filling).
void BreakLines(const char16_t* text, std::uint16_t count, std::int32_t box_width) {
    UiTextLineCount = 0;
    // A break point is a line feed, a hyphen, the last character, or a non-space followed by a
    // space. The last-character test comes before text[i + 1] is read, so the read never passes
    // count.
    auto is_break = [&](std::uint16_t i) {
        return text[i] == kLineFeed || text[i] == u'-' || i + 1 == count ||
               (text[i] != u' ' && text[i + 1] == u' ');
    };
    std::uint16_t start = 0;
    bool wrapped = false;  // the line before ended at a break point, not a line feed
    // Text past GUI_TEXT_LINES_MAX lines is dropped.
    while (start < count && UiTextLineCount < GUI_TEXT_LINES_MAX) {
        // Spaces after a wrap are skipped so the next line does not start with them; after a line
        // feed they are kept.
        while (wrapped && start < count && text[start] == u' ') {
            ++start;
        }
        if (start >= count) {
            break;
        }
        wrapped = true;
        std::int32_t fitting = -1;  // last break point that fits
        std::int32_t end = -1;      // the line's last character
        std::uint16_t next = count;
        for (std::uint16_t i = start; i < count; ++i) {
            if (!is_break(i)) {
                continue;
            }
            const bool feed = text[i] == kLineFeed;
            // A line feed is not part of its line, so the candidate ends one character before it;
            // a feed right at the start gives an empty line.
            const std::int32_t last = feed ? i - 1 : i;
            // Widths come from the whole text laid out as one line; the extent only uses
            // differences of offsets, so any start position gives the same width.
            const bool fits =
                last < start ||
                GUI_GlyphExtent(start, static_cast<std::uint16_t>(last), UiGlyphLine.offset)
                        .width <= box_width;
            // The candidate overflows, so the line ends at the last break point that fitted and
            // the overflowing word starts the next line.
            if (!fits && fitting >= 0) {
                end = fitting;
                next = static_cast<std::uint16_t>(fitting + 1);
                break;
            }
            // A line feed ends the line here. A first word too wide for the box stays whole on its
            // own line, since there is no earlier point to break at.
            if (feed || !fits) {
                end = last;
                next = static_cast<std::uint16_t>(i + 1);
                wrapped = !feed;
                break;
            }
            // With width 50 and "ab cd" 60 wide, the break points are 1 and 4. "ab" fits, "ab cd"
            // does not, so the lines are [0, 1] and, after the space is skipped, [3, 4].
            fitting = i;
            if (i + 1 == count) {
                end = i;
                next = count;
            }
        }
        UiTextLines[UiTextLineCount].first = static_cast<std::int16_t>(start);
        UiTextLines[UiTextLineCount].last = static_cast<std::int16_t>(end);
        ++UiTextLineCount;
        start = next;
    }
}

// Appends text to out while the result stays below the number limit.
bool Append(char* out, std::size_t& length, const char* text, std::size_t count) {
    // With 28 characters held, 1 more is accepted and 2 are refused, since 30 would reach the
    // limit; the text stays zero-terminated either way.
    if (length + count >= kNumberLimit) {
        return false;
    }
    std::memcpy(out + length, text, count);
    length += count;
    out[length] = 0;
    return true;
}

// Inserts `separator` between every three characters of digits[0, count), from the right.
bool GroupThousands(char* digits, std::size_t& count, char separator) {
    char grouped[kNumberLimit * 2];
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A separator goes before each digit whose remaining count is a multiple of three, so
        // "1234567" becomes "1,234,567".
        if (i > 0 && (count - i) % 3 == 0) {
            grouped[length++] = separator;
        }
        grouped[length++] = digits[i];
    }
    // Grouped text that reaches the number limit makes the caller drop the number.
    if (length >= kNumberLimit) {
        return false;
    }
    std::memcpy(digits, grouped, length);
    count = length;
    return true;
}

std::uint16_t EmptyNumber() {
    // Every refused format leaves an empty string and length 0.
    UiNumberText[0] = 0;
    return 0;
}

bool DecimalComma() {
    const std::uint8_t* table = GUI_GetDatabase().decimal_comma;
    // A per-language flag selects a comma as decimal point. A language out of range uses entry 0,
    // and a missing table means a point.
    return table != nullptr && table[UiLanguage < UI_LANGUAGE_COUNT ? UiLanguage : 0] != 0;
}

}  // namespace

std::uint16_t GUI_FindGlyph(const FontRecord* font, char16_t code) {
    if (font == nullptr) {
        // Without a font, index 0 is returned.
        return 0;
    }
    const std::uint16_t* codes = GUI_GetDatabase().glyph_codes;
    const std::uint32_t f = font->glyph_start;
    const std::uint32_t n = font->glyph_count & 0xFFFFU;
    // Binary search over the codes after glyph_start up to glyph_start + glyph_count, which relies
    // on them being in ascending order. Entry glyph_start itself is returned when the code is
    // absent, so it acts as the font's fallback.
    std::uint32_t lo = f + 1;
    std::uint32_t hi = f + n;
    while (lo <= hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (codes[mid] == code) {
            return static_cast<std::uint16_t>(mid);
        }
        if (codes[mid] < code) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return static_cast<std::uint16_t>(f);
}

std::uint16_t GUI_MapGlyphs(const char16_t* text, std::uint16_t length) {
    const FontRecord* font = CurrentFont();
    const UiDatabase& db = GUI_GetDatabase();
    const std::uint8_t mode = UiItemState.format[0].char_mode;
    const std::uint16_t count = std::min(length, GUI_GLYPH_LINE_MAX);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t index = GUI_FindGlyph(font, text[i]);
        // An index outside the database, or an entry with no record, maps to kNoGlyph, whose zero
        // width makes GUI_DrawGlyph skip it.
        const std::uint8_t* glyph = index < db.glyph_count ? db.glyphs[index] : nullptr;
        UiGlyphLine.glyph[i] = glyph != nullptr ? glyph : kNoGlyph;
        bool proportional = mode != kModeFixed;
        // In tabular mode glyph index 0 also counts as fixed.
        if (mode == kModeTabular) {
            proportional = !IsTabularFixed(text[i]) && index != 0;
        }
        UiGlyphLine.proportional[i] = proportional ? 1 : 0;
        // Offsets are cleared here; GUI_LayoutGlyphs fills them.
        UiGlyphLine.offset[i] = 0;
    }
    UiGlyphLine.count = count;
    return count;
}

std::int32_t GUI_GlyphAdvance(std::uint16_t i, std::uint8_t char_mode) {
    // Returns the distance from glyph i's origin to glyph i + 1's, so entry i + 1 must be mapped.
    const FontRecord* font = CurrentFont();
    if (char_mode == kModeFixed) {
        return font->fixed_advance;
    }
    const std::uint8_t* a = UiGlyphLine.glyph[i];
    const std::uint8_t* b = UiGlyphLine.glyph[i + 1];
    const bool a_prop = char_mode != kModeTabular || UiGlyphLine.proportional[i] != 0;
    const bool b_prop = char_mode != kModeTabular || UiGlyphLine.proportional[i + 1] != 0;
    // Two proportional glyphs are kerned: take the largest right edge of a minus left edge of b
    // across the bands, plus spacing and one, which leaves spacing blank pixels at the tightest
    // band. Right edges {3, 4, 5, 4, 3} against left edges {0, 1, 0, 0, 2} give 5 + spacing + 1.
    if (a_prop && b_prop) {
        std::int32_t closest = INT32_MIN;
        for (int band = 0; band < kBands; ++band) {
            closest = std::max(closest, RightEdge(a, band) - LeftEdge(b, band));
        }
        return closest + font->spacing + 1;
    }
    if (!a_prop && !b_prop) {
        return font->digit_width + font->spacing;
    }
    // A fixed glyph before a proportional one gets the digit cell plus spacing, pulled back by b's
    // smallest left edge.
    if (!a_prop) {
        int left = INT32_MAX;
        for (int band = 0; band < kBands; ++band) {
            left = std::min(left, LeftEdge(b, band));
        }
        return font->digit_width + font->spacing - left;
    }
    // A proportional glyph before a fixed one gets a's widest right edge plus spacing and one.
    int right = INT32_MIN;
    for (int band = 0; band < kBands; ++band) {
        right = std::max(right, RightEdge(a, band));
    }
    return right + font->spacing + 1;
}

std::int32_t GUI_LayoutGlyphs(std::uint8_t char_mode, std::uint16_t count, std::int16_t* offsets) {
    // Count is clamped to the mapped glyphs; null offsets means UiGlyphLine.offset is used.
    count = std::min<std::uint16_t>(count, UiGlyphLine.count);
    return Layout(char_mode, 0, count, offsets != nullptr ? offsets : UiGlyphLine.offset);
}

GlyphExtent GUI_GlyphExtent(std::uint16_t first, std::uint16_t last, const std::int16_t* offsets) {
    // Returns the width, first ink column and last column of glyphs first to last, in the
    // coordinates of offsets.
    const FontRecord* font = CurrentFont();
    const std::uint8_t* a = UiGlyphLine.glyph[first];
    const std::uint8_t* b = UiGlyphLine.glyph[last];
    std::int32_t start = offsets[first];
    if (UiGlyphLine.proportional[first] != 0) {
        // The first column is where a proportional glyph's ink starts, or a fixed glyph's origin.
        start += BandFlag(a) ? LeftEdge(a, 0) : OffsetX(a);
    }
    std::int32_t end = offsets[last];
    if (UiGlyphLine.proportional[last] != 0) {
        end += BandFlag(b) ? RightEdge(b, 0) : OffsetX(b) + Width(b) - 1;
    } else {
        // A fixed last glyph fills its whole cell: at offset 20 with fixed advance 8 it ends at
        // column 27.
        end += font->fixed_advance - 1;
    }
    return {end - start + 1, start, end};
}

void GUI_DrawGlyph(std::int16_t x, std::int16_t y, const FontRecord* /*font*/,
                   const std::uint8_t* glyph, std::uint8_t colour) {
    const ClipRect& clip = GUI_GetClipRect();
    // Nothing is drawn while clipping is disabled, and a glyph without width or height is skipped.
    if (glyph == nullptr || clip.disabled != 0 || Width(glyph) == 0 || Height(glyph) == 0) {
        return;
    }
    const GraphicsContext* context = GUI_GetGraphicsContext();
    // Screen position is the item position plus the glyph offsets plus the graphics origin;
    // clipping below compares against these.
    const std::int32_t left = x + OffsetX(glyph) + context->origin_x;
    const std::int32_t top = y + OffsetY(glyph) + context->origin_y;
    const int w = Width(glyph);
    const int h = Height(glyph);
    const std::uint8_t* flags = glyph + 14;
    // One flag bit per row follows byte 14, so the rows start (h + 7) / 8 bytes later; a height of
    // 10 uses two flag bytes.
    const std::uint8_t* row = flags + (h + 7) / 8;
    const int row_bytes = (w + 7) / 8;
    int r = 0;
    while (r < h) {
        int run_end = r;
        // A set flag bit marks a row as a repeat of the row before, with no bytes of its own. A
        // whole run is drawn from one stored row, and the pointer advances once per run.
        while (run_end + 1 < h && (flags[(run_end + 1) / 8] >> ((run_end + 1) % 8) & 1U) != 0) {
            ++run_end;
        }
        for (int byte = 0; byte < row_bytes; ++byte) {
            if (row[byte] == 0) {
                continue;
            }
            // Pixels are read most significant bit first. Each set pixel is drawn on every row of
            // the run, skipping columns and rows outside the clip.
            for (int bit = 0; bit < 8; ++bit) {
                if ((row[byte] & (0x80U >> bit)) == 0) {
                    continue;
                }
                const std::int32_t px = left + byte * 8 + bit;
                if (px < clip.left || px > clip.right) {
                    continue;
                }
                for (int rr = r; rr <= run_end; ++rr) {
                    const std::int32_t py = top + rr;
                    if (py >= clip.top && py <= clip.bottom) {
                        GUI_FillSpanH(static_cast<std::int16_t>(px), static_cast<std::int16_t>(px),
                                      static_cast<std::int16_t>(py), colour);
                    }
                }
            }
        }
        row += row_bytes;
        r = run_end + 1;
    }
}

TextBox GUI_TextBackgroundBox() {
    const TextFormat& format = UiItemState.format[0];
    const FontRecord* font = CurrentFont();
    const std::int32_t x = UiItemState.coord[COORD_X];
    const std::int32_t y = UiItemState.coord[COORD_Y];
    const std::int32_t w = format.width;
    TextBox box{};
    // Alignment 2 centres the box on x and 3 ends it at x; otherwise it starts at x. At x 100 with
    // width 9, centring gives 96 to 104.
    switch (format.alignment) {
        case 2:
            box.left = S16(x - w / 2);
            box.right = S16(x + w - w / 2 - 1);
            break;
        case 3:
            box.left = S16(x - w + 1);
            box.right = S16(x);
            break;
        default:
            box.left = S16(x);
            box.right = S16(x + w - 1);
            break;
    }
    // Overrides replace the font's ascent and descent; the default descent makes the box exactly
    // line_height rows tall.
    const int ascent = format.ascent_override != 0 ? format.ascent_override : font->ascent;
    const int descent = format.descent_override != 0 ? format.descent_override
                                                     : font->line_height - font->ascent - 1;
    box.top = S16(y - ascent);
    box.bottom = S16(y + descent);
    UiWidthBox = Widened(box, format.style);
    return UiWidthBox;
}

void GUI_DrawTextLine(const char16_t* text, std::uint16_t length, std::uint8_t foreground,
                      std::uint8_t background, bool transparent) {
    const TextFormat& format = UiItemState.format[0];
    const FontRecord* font = CurrentFont();
    const std::uint16_t count = text != nullptr ? GUI_MapGlyphs(text, length) : 0;
    if (count == 0) {
        UiGlyphLine.count = 0;
    }
    // Right-to-left text is reversed before layout, so offsets follow the drawn order.
    if ((format.flags & ITEM_FLAG_RIGHT_TO_LEFT) != 0 && count > 0) {
        Reverse(0, static_cast<std::uint16_t>(count - 1));
    }
    const std::int32_t width = GUI_LayoutGlyphs(format.char_mode, count);
    std::int32_t x = UiItemState.coord[COORD_X];
    // x is the centre for alignment 2, which only applies to non-empty text, and the last column
    // for alignment 3. A width of 21 centred at 50 starts at 40.
    if (format.alignment == 2 && count > 0) {
        x -= width / 2;
    } else if (format.alignment == 3) {
        x += 1 - width;
    }
    // The coordinate y is the baseline, so the line's top is one ascent above it.
    const std::int32_t top = UiItemState.coord[COORD_Y] - font->ascent;
    UiTextBox = {S16(x), S16(top), S16(x + width - 1), S16(top + font->line_height - 1)};
    if (count > 0) {
        // The background is filled here only without a fixed width; with one, GUI_DrawTextAt fills
        // GUI_TextBackgroundBox first.
        if (!transparent && format.width <= 0) {
            const TextBox box = Widened(UiTextBox, format.style);
            GUI_FillRect(box.left, box.top, box.right, box.bottom, background);
        }
        DrawGlyphs(0, static_cast<std::uint16_t>(count - 1), x, top, font, foreground);
        if ((format.flags & ITEM_FLAG_STYLE) != 0) {
            Underline(x, width, top, font, foreground);
        }
    }
    // The rectangle is marked even for empty text, where it has zero width.
    GUI_MarkDirtyRect(UiTextBox.left, UiTextBox.top, UiTextBox.right, UiTextBox.bottom);
}

void GUI_DrawTextField(const char16_t* text, std::uint16_t length, std::uint8_t foreground,
                       std::uint8_t background, bool transparent) {
    const TextFormat& format = UiItemState.format[0];
    const FontRecord* font = CurrentFont();
    const std::int16_t x = UiItemState.coord[COORD_X];
    const std::int16_t y = UiItemState.coord[COORD_Y];
    const std::int16_t x2 = UiItemState.coord[COORD_X2];
    const std::int16_t y2 = UiItemState.coord[COORD_Y2];
    // The width is inclusive: x 10 to x2 19 is 10 pixels.
    const std::int32_t box_width = x2 - x + 1;
    UiTextBox = {x, y, x2, y2};
    if (!transparent && format.width <= 0) {
        const TextBox box = Widened(UiTextBox, format.style);
        GUI_FillRect(box.left, box.top, box.right, box.bottom, background);
    }
    // The font height is added to the pitch once; clearing the flag stops later calls from adding
    // it again.
    if (UiItemState.add_font_height != 0) {
        UiItemState.line_pitch = static_cast<std::int8_t>(
            static_cast<std::uint8_t>(UiItemState.line_pitch) + font->line_height);
        UiItemState.add_font_height = 0;
    }
    const std::int32_t pitch = UiItemState.line_pitch;

    const std::uint16_t count = text != nullptr ? GUI_MapGlyphs(text, length) : 0;
    // The whole text is laid out as one line first, so BreakLines can measure candidate lines from
    // these offsets.
    GUI_LayoutGlyphs(format.char_mode, count);
    BreakLines(text, count, box_width);
    const bool rtl = (format.flags & ITEM_FLAG_RIGHT_TO_LEFT) != 0;
    // Each right-to-left line is reversed on its own and laid out again from its first entry.
    if (rtl) {
        for (std::uint8_t l = 0; l < UiTextLineCount; ++l) {
            const TextLine& line = UiTextLines[l];
            if (line.last >= line.first) {
                Reverse(static_cast<std::uint16_t>(line.first),
                        static_cast<std::uint16_t>(line.last));
                Layout(format.char_mode, static_cast<std::uint16_t>(line.first),
                       static_cast<std::uint16_t>(line.last - line.first + 1), UiGlyphLine.offset);
            }
        }
    }

    const std::int16_t* window = UiItemState.window;
    // Drawing is clipped to where the item window and the field overlap; the window clip is
    // restored at the end.
    GUI_SetClip(std::max(window[0], x), std::max(window[1], y), std::min(window[2], x2),
                std::min(window[3], y2));
    const ClipRect& clip = GUI_GetClipRect();
    const std::int32_t origin_y = GUI_GetGraphicsContext()->origin_y;
    // Every line but the last takes a pitch and the last a full line height. Three lines with
    // pitch 12 and height 10 make 34, and centring them in a 40-row box puts the top at y + 3.
    const std::int32_t total = pitch * (UiTextLineCount - 1) + font->line_height;
    std::int32_t top = y;
    if (UiItemState.text_v_align == 2) {
        top = y + (y2 - y + 1 - total) / 2;
    } else if (UiItemState.text_v_align == 3) {
        top = y2 - total + 1;
    }
    for (std::uint8_t l = 0; l < UiTextLineCount; ++l, top += pitch) {
        const TextLine& line = UiTextLines[l];
        if (line.last < line.first) {
            continue;
        }
        const auto first = static_cast<std::uint16_t>(line.first);
        const auto last = static_cast<std::uint16_t>(line.last);
        // Each line is aligned by its own ink extent; subtracting first_column when drawing puts
        // its first ink pixel at left.
        const GlyphExtent extent = GUI_GlyphExtent(first, last, UiGlyphLine.offset);
        std::int32_t left = x;
        if (UiItemState.text_h_align == 2) {
            left = x + (box_width - extent.width) / 2;
        } else if (UiItemState.text_h_align == 3) {
            left = x + box_width - extent.width;
        }
        if ((format.flags & ITEM_FLAG_STYLE) != 0) {
            Underline(left, extent.width, top, font, foreground);
        }
        // Lines whose rows miss the clip vertically are not drawn; the clip is in screen terms,
        // hence origin_y.
        if (top + origin_y + font->line_height >= clip.top && top + origin_y <= clip.bottom) {
            DrawGlyphs(first, last, left - extent.first_column, top, font, foreground);
        }
    }
    GUI_SetClip(window[0], window[1], window[2], window[3]);
    GUI_MarkDirtyRect(x, y, x2, y2);
}

std::uint16_t GUI_CopyText(const std::uint8_t* text, std::uint16_t length) {
    // Null text copies nothing; otherwise up to UI_TEXT_MAX_UNITS units are converted by
    // GUI_TextUnit and zero-terminated.
    const std::uint16_t count = text != nullptr ? std::min(length, UI_TEXT_MAX_UNITS) : 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        UiTextBuffer[i] = GUI_TextUnit(text, i);
    }
    UiTextBuffer[count] = 0;
    return count;
}

std::int32_t GUI_ReadVariable(const void* value, std::uint8_t type) {
    if (value == nullptr) {
        return 0;
    }
    switch (type) {
        case UI_VAR_BOOL:
            return *static_cast<const std::uint8_t*>(value) != 0 ? 1 : 0;
        case UI_VAR_U8:
        case UI_VAR_U8_B:
            return *static_cast<const std::uint8_t*>(value);
        case UI_VAR_S8:
            return *static_cast<const std::int8_t*>(value);
        case UI_VAR_U16: {
            std::uint16_t v;
            // memcpy reads the value without needing it aligned.
            std::memcpy(&v, value, sizeof v);
            return v;
        }
        case UI_VAR_S16: {
            std::int16_t v;
            std::memcpy(&v, value, sizeof v);
            return v;
        }
        case UI_VAR_U32:
        // A U32 is read as signed, so values of 2^31 and above come back negative;
        // GUI_FormatVariable reinterprets them as unsigned.
        case UI_VAR_S32: {
            std::int32_t v;
            std::memcpy(&v, value, sizeof v);
            return v;
        }
        default:
            return 0;
    }
}

std::size_t GUI_FormatDigits(std::uint32_t value, char* output, std::size_t size,
                             std::uint8_t base) {
    // Any base other than 16 gives decimal; hex digits are upper case.
    const std::uint32_t radix = base == 16 ? 16 : 10;
    char reversed[16];
    std::size_t count = 0;
    // Digits come out least significant first and are reversed into output, and 0 still gives "0".
    // For example, 31 in base 16 gives "1F" and returns 2.
    do {
        const std::uint32_t digit = value % radix;
        reversed[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        value /= radix;
    } while (value != 0);
    if (output == nullptr || size == 0) {
        return 0;
    }
    // An output too small for the digits and terminator is left empty, and 0 is returned.
    if (count + 1 > size) {
        output[0] = 0;
        return 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        output[i] = reversed[count - 1 - i];
    }
    output[count] = 0;
    return count;
}

std::uint16_t GUI_FormatVariable(std::int32_t value, std::uint8_t type) {
    const std::uint32_t flags = UiItemState.format[0].flags;
    const std::uint8_t code = UiItemState.format_code;
    const std::uint8_t field = UiItemState.field_width;
    // Zero filling needs both the flag and field alignment 2.
    const bool zero_fill = UiItemState.field_alignment == 2 && (flags & ITEM_FLAG_ZERO_FILL) != 0;
    if (field > kNumberLimit) {
        return EmptyNumber();
    }
    // Clamp by type: the value as an unsigned magnitude and a sign.
    std::int64_t v = value;
    // Values are clamped to their type's range. U32 is reinterpreted as unsigned, while S32 and
    // unknown types keep the value.
    switch (type) {
        case UI_VAR_BOOL:
        case UI_VAR_U8:
        case UI_VAR_U8_B:
            v = std::clamp<std::int64_t>(v, 0, 255);
            break;
        case UI_VAR_S8:
            v = std::clamp<std::int64_t>(v, -128, 127);
            break;
        case UI_VAR_U16:
            v = std::clamp<std::int64_t>(v, 0, 65535);
            break;
        case UI_VAR_S16:
            v = std::clamp<std::int64_t>(v, -32768, 32767);
            break;
        case UI_VAR_U32:
            v = static_cast<std::uint32_t>(value);
            break;
        default:
            break;
    }
    const bool negative = v < 0;
    const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-v) : v;
    // Languages with a decimal comma swap the two separators.
    const char separator_thousands = DecimalComma() ? '.' : ',';
    const char separator_decimal = DecimalComma() ? ',' : '.';

    char text[kNumberLimit * 2] = {};
    std::size_t length = 0;
    bool time = false;
    bool sign = false;
    // Codes 0 and 1 give decimal text, and only code 0 groups thousands.
    if (code == 0 || code == 1) {
        char digits[kNumberLimit * 2];
        std::size_t count =
            GUI_FormatDigits(static_cast<std::uint32_t>(magnitude), digits, sizeof digits, 10);
        std::size_t decimals = UiItemState.decimals;
        if (decimals > 0) {
            if (decimals + 1 >= kNumberLimit) {
                return EmptyNumber();
            }
            // Leading zeros keep at least one whole digit: 5 with 2 decimals becomes "005", shown
            // as 0.05.
            if (count < decimals + 1) {
                const std::size_t pad = decimals + 1 - count;
                std::memmove(digits + pad, digits, count);
                std::memset(digits, '0', pad);
                count = decimals + 1;
            }
            // Unless the trailing-zeros flag is set or the type is bool, zero decimals are
            // trimmed: 150 with 2 decimals becomes 1.5.
            if ((flags & ITEM_FLAG_TRAILING_ZEROS) == 0 && type != UI_VAR_BOOL) {
                while (decimals > 0 && digits[count - 1] == '0') {
                    --count;
                    --decimals;
                }
            }
        }
        std::size_t whole = count - decimals;
        if ((flags & ITEM_FLAG_THOUSANDS) != 0 && code == 0) {
            // The fraction is saved first because grouping rewrites and lengthens the whole part
            // in place; it is then put back after the grouped digits.
            char fraction[kNumberLimit * 2];
            std::memcpy(fraction, digits + whole, decimals);
            if (!GroupThousands(digits, whole, separator_thousands)) {
                return EmptyNumber();
            }
            std::memcpy(digits + whole, fraction, decimals);
        }
        // The sign is recorded so that zero fill puts its zeros after it.
        if (negative) {
            Append(text, length, "-", 1);
            sign = true;
        } else if ((flags & ITEM_FLAG_PLUS_SIGN) != 0) {
            Append(text, length, "+", 1);
            sign = true;
        }
        if (!Append(text, length, digits, whole)) {
            return EmptyNumber();
        }
        if (decimals > 0 && (!Append(text, length, &separator_decimal, 1) ||
                             !Append(text, length, digits + whole, decimals))) {
            return EmptyNumber();
        }
    } else if (code == 2 || code == 10 || code == 11) {
        char digits[kNumberLimit * 2];
        // Negative values are shown as their 32-bit two's complement.
        std::size_t count =
            GUI_FormatDigits(static_cast<std::uint32_t>(v), digits, sizeof digits, 16);
        if (negative) {
            std::size_t drop = 0;
            // Leading F digits are dropped while more than one digit remains and the remaining
            // count is at least the field width.
            while (count - drop > 1 && count - drop >= field && digits[drop] == 'F') {
                ++drop;
            }
            std::memmove(digits, digits + drop, count - drop);
            count -= drop;
        }
        if ((flags & ITEM_FLAG_THOUSANDS) != 0 &&
            !GroupThousands(digits, count, separator_thousands)) {
            return EmptyNumber();
        }
        if (code == 10 && !Append(text, length, "0x", 2)) {
            return EmptyNumber();
        }
        if (!Append(text, length, digits, count) || (code == 2 && !Append(text, length, "h", 1))) {
            return EmptyNumber();
        }
    } else if (code >= 3 && code <= 9) {
        // Negative values show their magnitude: a time has no sign.
        time = true;
        // Codes 5, 7 and 9 take seconds and show hours, minutes and seconds; the other codes take
        // minutes and show hours and minutes. In both cases hours wrap at 100.
        const bool seconds = code == 5 || code == 7 || code == 9;
        std::uint64_t fields[3];
        int field_count = 0;
        if (seconds) {
            const std::uint64_t t = magnitude % 360000;
            fields[0] = t / 3600;
            fields[1] = t % 3600 / 60;
            fields[2] = t % 60;
            field_count = 3;
        } else {
            fields[0] = magnitude % 6000 / 60;
            fields[1] = magnitude % 60;
            field_count = 2;
        }
        const char* suffix = "";
        // Codes 6 to 9 use a 12-hour clock, with lower-case suffixes for 6 and 7 and upper-case
        // for 8 and 9; hour 0 shows as 12. Code 9 with 49530 gives 13:45:30, shown as "1:45:30PM".
        if (code >= 6) {
            const bool morning = fields[0] < 12;
            fields[0] %= 12;
            if (fields[0] == 0) {
                fields[0] = 12;
            }
            suffix = code <= 7 ? (morning ? "am" : "pm") : (morning ? "AM" : "PM");
        }
        for (int f = 0; f < field_count; ++f) {
            char digits[8];
            const std::size_t count =
                GUI_FormatDigits(static_cast<std::uint32_t>(fields[f]), digits, sizeof digits, 10);
            if (f > 0) {
                Append(text, length, ":", 1);
            }
            // Later fields always have two digits; the first gets two only with zero fill.
            if ((f > 0 || zero_fill) && fields[f] < 10) {
                Append(text, length, "0", 1);
            }
            Append(text, length, digits, count);
        }
        Append(text, length, suffix, std::strlen(suffix));
    } else {
        return EmptyNumber();
    }

    if (field > 0) {
        // Text longer than the field becomes dashes of the field width, so "1234" in a field of 3
        // becomes "---".
        if (length > field) {
            std::memset(text, '-', field);
            length = field;
        } else if (length < field) {
            const std::size_t gap = field - length;
            char padded[kNumberLimit * 2];
            // Zero fill, which times never get, puts the zeros after any sign: "-42" in a field of
            // 5 becomes "-0042".
            if (zero_fill && !time) {
                const std::size_t head = sign ? 1 : 0;
                std::memcpy(padded, text, head);
                std::memset(padded + head, '0', gap);
                std::memcpy(padded + head + gap, text + head, length - head);
            } else {
                // Otherwise alignment 1 centres with the odd space after, and 2 right-aligns: "42"
                // centred in 5 becomes " 42  ".
                std::size_t before = 0;
                if (UiItemState.field_alignment == 1) {
                    before = gap / 2;
                } else if (UiItemState.field_alignment == 2) {
                    before = gap;
                }
                std::memset(padded, ' ', before);
                std::memcpy(padded + before, text, length);
                std::memset(padded + before + length, ' ', gap - before);
            }
            std::memcpy(text, padded, field);
            length = field;
        }
    }
    if (length >= kNumberLimit) {
        return EmptyNumber();
    }
    std::memcpy(UiNumberText, text, length);
    UiNumberText[length] = 0;
    return static_cast<std::uint16_t>(length);
}

std::int32_t GUI_MeasureText(const char16_t* text, const FontRecord* font) {
    // Leaves this font and mode 2 set in UiItemState and overwrites the glyph line; a null font or
    // empty text measures 0.
    UiItemState.font = font;
    UiItemState.format[0].char_mode = 2;
    const std::uint16_t length = TerminatedLength(text);
    if (font == nullptr || length == 0) {
        return 0;
    }
    const std::uint16_t count = GUI_MapGlyphs(text, length);
    // Mode 2 lays every glyph out proportionally, and the result is the ink width.
    return GUI_LayoutGlyphs(2, count);
}

void GUI_DrawTextAt(std::int16_t x, std::int16_t y, const char16_t* text, std::uint8_t alignment,
                    std::int16_t width, std::uint8_t style) {
    TextFormat& format = UiItemState.format[0];
    // Draws with font 1 in mode 2, with right-to-left and underline cleared. A positive width
    // fills the background box in colour 15 first, so GUI_DrawTextLine then skips its own fill.
    UiItemState.font = GUI_GetFont(1);
    UiItemState.coord[COORD_X] = x;
    UiItemState.coord[COORD_Y] = y;
    format.alignment = alignment;
    format.char_mode = 2;
    format.width = width;
    format.style = style;
    format.ascent_override = 0;
    format.descent_override = 0;
    format.flags &= ~(ITEM_FLAG_RIGHT_TO_LEFT | ITEM_FLAG_STYLE);
    if (width > 0) {
        const TextBox box = GUI_TextBackgroundBox();
        GUI_FillRect(box.left, box.top, box.right, box.bottom, 15);
    }
    GUI_DrawTextLine(text, TerminatedLength(text), 1, 15, false);
}
