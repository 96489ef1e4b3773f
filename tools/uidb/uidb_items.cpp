// items.yaml: the item descriptor and display-element tables, read and checked against the
// variables they bind.
#include <cctype>
#include <filesystem>
#include <set>

#include "uidb_sources.h"

namespace uidb {

namespace {

// Type codes that a binding demands; CheckVariable compares them with the variable's own type
// field, and the string code also demands a length of kStringVariableUnits.
constexpr std::uint8_t kTypeU8 = 1;
constexpr std::uint8_t kTypeU16 = 3;
constexpr std::uint8_t kTypeString = 9;
// Item rows take an element number in 0..kMaxElement inclusive, so it fits in 16 bits.
constexpr long kMaxElement = 65535;  // elements are touch ids

// One row key that names a variable: the YAML key, the ItemRow string member that receives the
// variable's name, the type the variable must have, and whether only item tables accept the key.
struct Binding {
    const char* key;
    std::string ItemRow::*member;
    std::uint8_t type;
    bool items_only;
};
// "flag" is marked items_only, so in an element table ReadRow skips it and the key ends as an
// unknown field.
constexpr Binding kBindings[] = {
    {"text_id", &ItemRow::text_id, kTypeU16, false},
    {"text", &ItemRow::text, kTypeString, false},
    {"state", &ItemRow::state, kTypeU8, false},
    {"flag", &ItemRow::flag, kTypeU8, true},
};

// True for a letter or underscore followed by letters, digits and underscores, and false for the
// empty string. Table names must pass this because the error treats them as C++ names.
bool IsIdentifier(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    for (const char ch : name) {
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) {
            return false;
        }
    }
    return true;
}

// Only a failed conversion is turned into a SourceError. The range check is inclusive: with low 1,
// an id of 0 is rejected and an id of 1 is accepted.
long Number(const std::string& file, const YAML::Node& node, const std::string& what, long low,
            long high) {
    long value = 0;
    try {
        value = node.as<long>();
    } catch (const YAML::BadConversion&) {
        throw SourceError(file, Line(node), "bad value of \"" + what + "\"");
    }
    if (value < low || value > high) {
        throw SourceError(file, Line(node),
                          "\"" + what + "\" is " + std::to_string(value) + ", outside " +
                              std::to_string(low) + ".." + std::to_string(high));
    }
    return value;
}

// A list or map in place of a scalar is rejected. Otherwise the scalar's text is returned
// unchanged.
std::string Text(const std::string& file, const YAML::Node& node, const std::string& what) {
    if (!node.IsScalar()) {
        throw SourceError(file, Line(node), "bad value of \"" + what + "\"");
    }
    return node.Scalar();
}

// A variable of the binding's type; a text buffer holds the item text's 201 units.
void CheckVariable(const std::string& file, const YAML::Node& node, const Binding& binding,
                   const std::map<std::string, Variable>& variables) {
    const std::string name = node.Scalar();
    const auto found = variables.find(name);
    if (found == variables.end()) {
        throw SourceError(file, Line(node), "unknown variable \"" + name + "\"");
    }
    const Variable& v = found->second;
    // A u8 or u16 binding needs only an equal type. A string binding also needs exactly
    // kStringVariableUnits units, so a string variable of any other length fails.
    const bool fits =
        v.type == binding.type && (binding.type != kTypeString || v.length == kStringVariableUnits);
    if (!fits) {
        const std::string wanted = binding.type == kTypeString
                                       ? "a string of " + std::to_string(kStringVariableUnits)
                                   : binding.type == kTypeU16 ? "u16"
                                                              : "u8";
        throw SourceError(file, Line(node),
                          "variable \"" + name + "\" of \"" + binding.key + "\" must be " + wanted);
    }
}

// With elements set, the row is an element-table row and accepts only id, text_id, text and state.
// Item rows also accept element, kind and highlight. Any other key throws at the key's own line.
ItemRow ReadRow(const std::string& file, const YAML::Node& node, bool elements,
                const std::map<std::string, Variable>& variables) {
    if (!node.IsMap()) {
        throw SourceError(file, Line(node), "expected a row {id, ...}");
    }
    ItemRow row;
    bool has_highlight = false;
    for (const auto& entry : node) {
        const std::string key = entry.first.Scalar();
        const YAML::Node& value = entry.second;
        if (key == "id") {
            row.id = static_cast<std::uint32_t>(Number(file, value, key, 1, 0xFFFFFFFF));
            continue;
        }
        const Binding* binding = nullptr;
        // The loop runs to the end and keeps the last match, but the four keys are distinct, so at
        // most one binding matches.
        for (const Binding& b : kBindings) {
            if (key == b.key && !(elements && b.items_only)) {
                binding = &b;
            }
        }
        if (binding != nullptr) {
            // The variable's name is stored through the member pointer before the check, which
            // then throws if the variable is unknown or has the wrong type.
            row.*(binding->member) = Text(file, value, key);
            CheckVariable(file, value, *binding, variables);
        } else if (!elements && key == "element") {
            row.element = static_cast<std::uint32_t>(Number(file, value, key, 0, kMaxElement));
        } else if (!elements && key == "kind") {
            const std::string kind = Text(file, value, key);
            if (kind != "button" && kind != "field") {
                throw SourceError(file, Line(value), "kind is button or field");
            }
            row.field = kind == "field";
        } else if (!elements && key == "highlight") {
            has_highlight = true;
            // The word none is the only way to get kSelectionNone. The same value written as a
            // number is rejected, so the intent is always spelled out.
            if (value.IsScalar() && value.Scalar() == "none") {
                row.highlight = kSelectionNone;
            } else {
                row.highlight = static_cast<int>(Number(file, value, key, 0, kMaxSelection));
                if (row.highlight == kSelectionNone) {
                    throw SourceError(file, Line(value),
                                      "highlight 99 means none: write `none` where meant");
                }
            }
        } else {
            throw SourceError(file, Line(entry.first), "unknown field \"" + key + "\"");
        }
    }
    // The id and element checks come after the loop because keys may appear in any order within
    // the map.
    if (!node["id"]) {
        throw SourceError(file, Line(node), "a row needs an id");
    }
    if (!elements && !node["element"]) {
        throw SourceError(file, Line(node), "item " + std::to_string(row.id) + " has no element");
    }
    // Without a highlight, the element number doubles as the highlight. Element 12 gives highlight
    // 12 when 12 is at most kMaxSelection and is not kSelectionNone; otherwise the row is an
    // error.
    if (!elements && !has_highlight) {
        if (row.element > static_cast<std::uint32_t>(kMaxSelection) ||
            row.element == static_cast<std::uint32_t>(kSelectionNone)) {
            throw SourceError(file, Line(node),
                              "item " + std::to_string(row.id) + " needs a highlight of 0.." +
                                  std::to_string(kMaxSelection) + " other than 99");
        }
        row.highlight = static_cast<int>(row.element);
    }
    return row;
}

// The names set is shared by both sections, so a table name must be unique across the whole file.
// Ids must be unique within a table, and in item tables elements must be too.
void ReadSection(const std::string& file, const YAML::Node& list, bool elements,
                 const std::map<std::string, Variable>& variables, std::set<std::string>& names,
                 std::vector<ItemTable>& tables) {
    if (!list.IsSequence()) {
        throw SourceError(file, Line(list), "expected a list of tables {name, rows}");
    }
    for (const YAML::Node& node : list) {
        if (!node.IsMap() || !node["name"] || !node["rows"] || !node["rows"].IsSequence()) {
            throw SourceError(file, Line(node), "expected a table {name, rows: [...]}");
        }
        ItemTable table;
        table.elements = elements;
        table.name = Text(file, node["name"], "name");
        if (!IsIdentifier(table.name) || !names.insert(table.name).second) {
            throw SourceError(file, Line(node["name"]),
                              "table name \"" + table.name + "\" is not a new C++ name");
        }
        std::set<std::uint32_t> ids;
        std::set<std::uint32_t> normal_elements;
        for (const YAML::Node& row_node : node["rows"]) {
            const ItemRow row = ReadRow(file, row_node, elements, variables);
            if (!ids.insert(row.id).second) {
                throw SourceError(file, Line(row_node),
                                  "id " + std::to_string(row.id) + " twice in " + table.name);
            }
            // Element-table rows never read an element, so they are left out of this duplicate
            // check.
            if (!elements && !normal_elements.insert(row.element).second) {
                throw SourceError(
                    file, Line(row_node),
                    "element " + std::to_string(row.element) + " twice in " + table.name);
            }
            table.rows.push_back(row);
        }
        // A table must have at least one row; a table with an empty rows list is an error.
        if (table.rows.empty()) {
            throw SourceError(file, Line(node), "table " + table.name + " has no rows");
        }
        tables.push_back(std::move(table));
    }
}

}  // namespace

// A missing file or an empty document yields no tables. Otherwise the root must be a map holding
// only item_tables and element_tables, either of which may be absent. Tables come out in section
// order, then in list order.
std::vector<ItemTable> ReadItemTables(const std::string& path,
                                      const std::map<std::string, Variable>& variables) {
    std::vector<ItemTable> tables;
    if (!std::filesystem::exists(path)) {
        return tables;
    }
    const YAML::Node root = LoadYaml(path);
    if (root.IsNull()) {
        return tables;
    }
    if (!root.IsMap()) {
        throw SourceError(path, Line(root), "items.yaml is a map of item_tables, element_tables");
    }
    std::set<std::string> names;
    for (const auto& entry : root) {
        const std::string key = entry.first.Scalar();
        if (key != "item_tables" && key != "element_tables") {
            throw SourceError(path, Line(entry.first), "unknown section \"" + key + "\"");
        }
        ReadSection(path, entry.second, key == "element_tables", variables, names, tables);
    }
    return tables;
}

}  // namespace uidb
