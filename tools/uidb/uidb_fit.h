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
    enum class Kind { Width, Lines, Glyph } kind = Kind::Width;
    int text_size = 0;   // px (Width), lines (Lines), the character's code (Glyph)
    int field_size = 0;  // px (Width), lines (Lines), the font number (Glyph)
    std::u16string text;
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

// "file:line: error: text <key> (<lang>) is <w> px, the field <n> px" (or lines, or the glyph).
std::string FitMessage(const FitProblem& problem);
// The same without "file:line: error: ".
std::string FitDetail(const FitProblem& problem);
// "key<TAB>lang<TAB>text px<TAB>field px<TAB>file:line<TAB>text" (lines: "<n> lines"; a glyph:
// "U+XXXX<TAB>font <n>"), the text in UTF-8 with tabs and line feeds as blanks.
std::string FitReportLine(const FitProblem& problem);

}  // namespace uidb
