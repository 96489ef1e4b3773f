// The fit check: every text a page shows, in every language, laid out in the item's font as the
// display lays it out, must fit the item's box. Run by the compiler after the fonts are baked.
#pragma once

#include <string>
#include <vector>

#include "uidb_sources.h"

namespace uidb {

// One text that does not fit (or uses a character its font lacks).
struct FitProblem {
    std::string file;  // the page source and the line of the item (or of its template's use)
    int line = 0;
    std::string key;   // the text's key
    int language = 0;  // 0..9, in the database's language order
    // Width: wider than its box; Lines: more lines than its field holds; Glyph: a character its
    // font lacks; Height: its ink runs out of its box's rows (or onto its frame); Overlap: its ink
    // meets what else the page draws there (another text's ink, a box, a frame, a picture).
    enum class Kind { Width, Lines, Glyph, Height, Overlap } kind = Kind::Width;
    int text_size = 0;   // px (Width), lines (Lines), the character's code (Glyph), the first
                         // inked row (Height, Overlap)
    int field_size = 0;  // px (Width), lines (Lines), the font number (Glyph), the last inked
                         // row (Height, Overlap)
    std::u16string text;
    std::string page;     // the page being checked (Height, Overlap)
    int room_top = 0;     // Height: the rows the text may ink; Overlap: the rows of what it
    int room_bottom = 0;  // meets
    std::string other;    // Overlap: what it meets ("box at file:line", "text key at ...")
};

// The language code of a column, "en" .. "ko"; index 0..9.
const char* LanguageCode(int language);
// The index of a language code, -1 when it is none.
int LanguageIndex(const std::string& code);

// The texts of every named page (with what it includes) that do not fit their items' boxes in
// the given language (-1: all ten), in the order met, each text and language once (where its
// field is narrowest). Needs the
// resolved sources (record ids given) and the baked fonts. Without fonts nothing is checked.
std::vector<FitProblem> CheckTextFit(const Sources& sources, const Fonts& fonts,
                                     const std::vector<Picture>& pictures, int language);

// "file:line: error: text <key> (<lang>) is <w> px, the field <n> px" (or lines, or the glyph, or
// "on page <p> is inked on rows a..b, its box rows c..d", or "... meets <other> (rows c..d)").
std::string FitMessage(const FitProblem& problem);
// The same without "file:line: error: ".
std::string FitDetail(const FitProblem& problem);
// "key<TAB>lang<TAB>text px<TAB>field px<TAB>file:line<TAB>text" (lines: "<n> lines"; a glyph:
// "U+XXXX<TAB>font <n>"; height: "rows a..b<TAB>rows c..d"; overlap: "rows a..b<TAB><other> rows
// c..d"), the text in UTF-8 with tabs and line feeds as blanks.
std::string FitReportLine(const FitProblem& problem);

}  // namespace uidb
