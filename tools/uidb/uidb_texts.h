// Readers of the text table and the variable list.
#pragma once

#include <string>
#include <vector>

#include "uidb_model.h"

namespace uidb {

struct Text {
    std::string file;
    int line = 0;
    int id = -1;  // -1: a text only layouts use
    std::string key;
    std::vector<std::u16string> strings;  // 1, or 10 with English in the empty cells
    bool needs_id = false;  // a text of an option list: the compiler gives it a free id
    int first_use = -1;     // the order in which the option lists first name it
    bool named = true;      // false: made by the compiler, not named in the headers
};

// A name of a text, page, family, template or variable: lower-case letters, digits and _.
bool IsName(const std::string& name);
// texts.csv: the rows after the header, in file order.
std::vector<Text> ReadTexts(const std::string& path);
// The untranslated texts of each language that has a glossary (glossary/<lang>.csv under
// source_dir, columns term,translation,note): a text that is its English in that language is
// allowed only when each blank-separated word of it (punctuation around it aside) has no letter
// or is a word of a term the glossary keeps (note "kept"); otherwise a SourceError at the text's
// line. Languages without a glossary are not checked.
void CheckKeptTexts(const std::string& source_dir, const std::vector<Text>& texts);
// UTF-8 text as UTF-16; invalid UTF-8 is a SourceError at path:line.
std::u16string DecodeUtf8(const std::string& path, int line, const std::string& text);
// variables.yaml: the entries in file order (index 0 when none is given); lines gets each
// entry's line.
std::vector<Variable> ReadVariables(const std::string& path, std::vector<int>& lines);

}  // namespace uidb
