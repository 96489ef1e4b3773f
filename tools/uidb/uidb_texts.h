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
};

// A name of a text, page, family, template or variable: lower-case letters, digits and _.
bool IsName(const std::string& name);
// texts.csv: the rows after the header, in file order.
std::vector<Text> ReadTexts(const std::string& path);
// variables.yaml: the entries in file order (index 0 when none is given); lines gets each
// entry's line.
std::vector<Variable> ReadVariables(const std::string& path, std::vector<int>& lines);

}  // namespace uidb
