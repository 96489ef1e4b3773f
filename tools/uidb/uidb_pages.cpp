// Page files: templates, pages and keyed families, and the items in readable names.
#include <algorithm>
#include <array>
#include <set>

#include "uidb_sources.h"

namespace uidb {

namespace {

// A field name of the page files and the type byte it stands for.
struct NamedType {
    const char* name;
    std::uint8_t type;
};
// Only these types have names. ParseType also accepts a bare number 0..63, which is how a type
// without a name, such as 38, can still be written.
constexpr NamedType kItemTypes[] = {
    {"text", 0},
    {"point", 1},
    {"line", 2},
    {"frame", 3},
    {"box", 4},
    {"include", 5},
    {"include_by_key", 6},
    {"clip", 7},
    {"variable_text", 8},
    {"number_format", 9},
    {"picture", 10},
    {"text_field", 11},
    {"touch_area", 12},
    {"variable_field", 13},
    {"viewport", 14},
    {"circle", 16},
    {"ellipse", 17},
    {"background_picture", 18},
    {"background_box", 19},
    {"rounded_frame", 32},
    {"rounded_box", 33},
    {"quarter_circle", 34},
    {"quarter_ellipse", 35},
    {"include_tracked", 46},
    {"draw_hook", 47},
};

// The order sets each coordinate's index: 0 x, 1 y, 2 x2, 3 y2, 4 r1, 5 r2. Odd indices are
// vertical and take the top and bottom base names.
const char* const kCoordNames[6] = {"x", "y", "x2", "y2", "r1", "r2"};

// Any value that SourceNode::Decode cannot turn into T is an error naming the field.
template <typename T>
T Scalar(const std::string& file, const SourceNode& node, const std::string& what) {
    T value{};
    if (!node.Decode(value)) {
        throw SourceError(file, Line(node), "bad value of \"" + what + "\"");
    }
    return value;
}

// Both limits are inclusive, and the error shows the value that was given.
long Integer(const std::string& file, const SourceNode& node, const std::string& what, long low,
             long high) {
    const long value = Scalar<long>(file, node, what);
    if (value < low || value > high) {
        throw SourceError(file, Line(node),
                          "\"" + what + "\" is " + std::to_string(value) + ", outside " +
                              std::to_string(low) + ".." + std::to_string(high));
    }
    return value;
}

// Returns the name's position in the list, which is the byte stored. For example, align "centre"
// in {keep, left, centre, right} gives 2.
int Choice(const std::string& file, const SourceNode& node, const std::string& what,
           std::initializer_list<const char*> names) {
    const std::string value = Scalar<std::string>(file, node, what);
    int index = 0;
    for (const char* name : names) {
        if (value == name) {
            return index;
        }
        ++index;
    }
    throw SourceError(file, Line(node), "unknown value \"" + value + "\" of \"" + what + "\"");
}

// ---- Template expansion --------------------------------------------------------------------

SourceNode Substitute(const SourceNode& node, const std::map<std::string, SourceNode>& args,
                      std::set<std::string>& used) {
    // Only a whole scalar "$name" is replaced. A lone "$" or "a$b" stays as written, and so does a
    // $name that is not among the args.
    if (node.IsScalar()) {
        const std::string& text = node.Scalar();
        if (text.size() > 1 && text[0] == '$') {
            const auto found = args.find(text.substr(1));
            if (found != args.end()) {
                used.insert(found->first);
                return found->second.Clone();
            }
        }
        return node;
    }
    // New sequences and maps have no line of their own; keys and unchanged scalars keep theirs.
    if (node.IsSequence()) {
        std::vector<SourceNode> items;
        items.reserve(node.size());
        for (const SourceNode& child : node) {
            items.push_back(Substitute(child, args, used));
        }
        return SourceNode::MakeSequence(std::move(items));
    }
    if (node.IsMap()) {
        std::vector<std::pair<SourceNode, SourceNode>> entries;
        entries.reserve(node.size());
        // Only values are substituted, never keys, which matches CollectParams, which also looks
        // only at values.
        for (const auto& [key, value] : node.Entries()) {
            entries.emplace_back(key, Substitute(value, args, used));
        }
        return SourceNode::MakeMap(std::move(entries));
    }
    // Null nodes pass through unchanged.
    return node;
}

// Collects the $names a template's items use.
void CollectParams(const SourceNode& node, std::set<std::string>& names) {
    // Looks at the same places Substitute replaces: whole scalars and map values, never map keys.
    if (node.IsScalar()) {
        const std::string& text = node.Scalar();
        if (text.size() > 1 && text[0] == '$') {
            names.insert(text.substr(1));
        }
    } else if (node.IsSequence()) {
        for (const SourceNode& child : node) {
            CollectParams(child, names);
        }
    } else if (node.IsMap()) {
        for (const auto& entry : node) {
            CollectParams(entry.second, names);
        }
    }
}

// ---- Items ---------------------------------------------------------------------------------

void ParseColour(const std::string& file, const SourceNode& node, int slot, ItemSource& item) {
    // Colour codes: 0 keep, 1 black, 2 white, 3 raw byte, 4 swap, 5 none, 6 grey level, 7
    // variable.
    ColourSpec& colour = item.spec.colour[slot];
    const std::string what = "colour" + std::to_string(slot + 1);
    if (node.IsMap()) {
        // {raw: n} stores a byte 0..255 as code 3. {var: name} is code 7, with the variable's name
        // kept on the item for this slot.
        if (node["raw"]) {
            colour.code = 3;
            colour.value = static_cast<std::uint16_t>(Integer(file, node["raw"], what, 0, 255));
        } else if (node["var"]) {
            colour.code = 7;
            item.colour_var[slot] = Scalar<std::string>(file, node["var"], what);
        } else {
            throw SourceError(file, Line(node), "a colour map holds raw or var");
        }
        return;
    }
    // The keywords map to codes 0, 1, 2, 4 and 5. Anything else must be a grey level 0..15 and
    // becomes code 6: "9" gives code 6 with value 9, and "red" fails as a bad value.
    const std::string value = Scalar<std::string>(file, node, what);
    if (value == "keep") {
        colour.code = 0;
    } else if (value == "black") {
        colour.code = 1;
    } else if (value == "white") {
        colour.code = 2;
    } else if (value == "swap") {
        colour.code = 4;
    } else if (value == "none") {
        colour.code = 5;
    } else {
        colour.code = 6;
        colour.value = static_cast<std::uint16_t>(Integer(file, node, what, 0, 15));
    }
}

// Names are tried first, then a plain number in 0..63.
std::uint8_t ParseType(const std::string& file, const SourceNode& node) {
    const std::string name = Scalar<std::string>(file, node, "type");
    for (const NamedType& t : kItemTypes) {
        if (name == t.name) {
            return t.type;
        }
    }
    return static_cast<std::uint8_t>(Integer(file, node, "type", 0, 63));
}

// Rejects a field that the item's type does not use, naming the field and the type number.
void Require(bool allowed, const std::string& file, const SourceNode& node, const std::string& key,
             std::uint8_t type) {
    if (!allowed) {
        throw SourceError(
            file, Line(node),
            "field \"" + key + "\" is not used by items of type " + std::to_string(type));
    }
}

// Turns one item map into an ItemSource. The spec holds the bytes, while the names of texts,
// variables, records and families stay as strings on the item.
ItemSource ParseItem(const std::string& file, const SourceNode& node) {
    ItemSource item;
    item.file = file;
    item.line = Line(node);
    if (!node.IsMap() || !node["type"]) {
        throw SourceError(file, item.line, "an item needs a type");
    }
    ItemSpec& s = item.spec;
    s.type = ParseType(file, node["type"]);
    const std::uint8_t type = s.type;
    // Read before the field loop, because the var check needs it whatever the key order.
    s.dynamic = node["dynamic"] && Scalar<bool>(file, node["dynamic"], "dynamic");
    std::optional<WidthBlock> width;
    // Keys are handled in map order, and a later key may overwrite an earlier one: dash sets
    // style_flag, and a style_flag: false after it clears it again.
    for (const auto& entry : node) {
        const std::string key = Scalar<std::string>(file, entry.first, "field name");
        const SourceNode& v = entry.second;
        bool coord_field = false;
        // Each key is tried against all six coordinate names and their suffixes; "y2_base", for
        // example, matches at c = 3. coord_field records a match, and a key that matches none goes
        // on to the other fields.
        for (int c = 0; c < 6; ++c) {
            const std::string name = kCoordNames[c];
            CoordSpec& coord = s.coord[c];
            const bool second = c >= 2;  // x2, y2, r1, r2 take "this" as base 1
            const bool vertical = c % 2 == 1;
            if (key == name) {
                coord.value = static_cast<std::int16_t>(Integer(file, v, key, -32768, 32767));
            } else if (key == name + "_var") {
                // The variable's name is kept on the item, and coord.var is set to 0 in its place.
                item.coord_var[c] = Scalar<std::string>(file, v, key);
                coord.var = 0;
            } else if (key == name + "_base") {
                // The base byte is the position in the list: 0 none, 1 prev (x, y) or this (the
                // others), 2 prev_top or prev_left, 3 prev_bottom or prev_right. For example,
                // y2_base: prev_bottom gives 3.
                coord.base = static_cast<std::uint8_t>(
                    vertical
                        ? Choice(file, v, key,
                                 {"none", second ? "this" : "prev", "prev_top", "prev_bottom"})
                        : Choice(file, v, key,
                                 {"none", second ? "this" : "prev", "prev_left", "prev_right"}));
            } else if (key == name + "_load") {
                coord.load = static_cast<std::uint8_t>(Integer(file, v, key, 1, 3));
            } else if (key == name + "_store") {
                coord.store = static_cast<std::uint8_t>(Integer(file, v, key, 1, 3));
            } else {
                continue;
            }
            coord_field = true;
        }
        // type and dynamic were read before the loop, so here they only need skipping.
        if (coord_field || key == "type" || key == "dynamic") {
            continue;
        }
        bool colour_field = false;
        // colour1 to colour4 fill slots 0 to 3.
        for (int slot = 0; slot < 4; ++slot) {
            const std::string name = "colour" + std::to_string(slot + 1);
            ColourSpec& colour = s.colour[slot];
            if (key == name) {
                ParseColour(file, v, slot, item);
            } else if (key == name + "_load") {
                colour.load = static_cast<std::uint8_t>(Integer(file, v, key, 1, 3));
            } else if (key == name + "_store") {
                colour.store = static_cast<std::uint8_t>(Integer(file, v, key, 1, 3));
            } else if (key == name + "_adjust") {
                colour.adjust = static_cast<std::int16_t>(Integer(file, v, key, -1000, 1000));
            } else {
                continue;
            }
            colour_field = true;
        }
        if (colour_field) {
            continue;
        }
        if (key == "high_registers") {
            s.high_registers = Scalar<bool>(file, v, key);
        } else if (key == "align") {
            s.alignment = static_cast<std::uint8_t>(
                Choice(file, v, key, {"keep", "left", "centre", "right"}));
        } else if (key == "char_mode") {
            s.char_mode = static_cast<std::uint8_t>(
                Choice(file, v, key, {"keep", "fixed", "proportional", "tabular"}));
        } else if (key == "style_flag") {
            s.style_flag = Scalar<bool>(file, v, key);
        } else if (key == "select") {
            // Selection ids run 0..127 and exclude 99, the toolkit's value for no focus.
            const long id = Integer(file, v, key, 0, 255);
            if (id > kMaxSelection || id == kSelectionNone) {
                throw SourceError(
                    file, Line(v),
                    "selection id " + std::to_string(id) + " must be 0..127 and not 99 (no focus)");
            }
            s.selection = static_cast<std::uint8_t>(id);
        } else if (key == "rtl") {
            Require(type == 0 || type == 8 || type == 11 || type == 13 || type == 38, file, v, key,
                    type);
            s.rtl = static_cast<std::uint8_t>(Integer(file, v, key, 0, 255));
        } else if (key == "style") {
            s.style = static_cast<std::uint8_t>(Integer(file, v, key, 0, 255));
        } else if (key == "picture_byte") {
            Require(type == 10 || type == 18, file, v, key, type);
            s.picture_byte = static_cast<std::uint8_t>(Integer(file, v, key, 0, 255));
        } else if (key == "width" || key == "ascent" || key == "descent") {
            // The block is made by the first of width, ascent or descent. Fields that are not
            // given keep WidthBlock's defaults, and s.width is set only after the loop.
            if (!width) {
                width = WidthBlock{};
            }
            if (key == "width") {
                width->width = static_cast<std::int16_t>(Integer(file, v, key, 0, 32767));
            } else if (key == "ascent") {
                width->ascent = static_cast<std::uint8_t>(Integer(file, v, key, 0, 255));
            } else {
                width->descent = static_cast<std::uint8_t>(Integer(file, v, key, 0, 255));
            }
        } else if (key == "dash") {
            Require(type == 2, file, v, key, type);
            s.dash = static_cast<std::uint8_t>(Integer(file, v, key, 0, 255));
            s.style_flag = true;
        } else if (key == "text") {
            Require(type == 0 || type == 11, file, v, key, type);
            item.text = Scalar<std::string>(file, v, key);
        } else if (key == "texts") {
            Require(type == 38 && v.IsSequence() && v.size() >= 1 && v.size() <= 3, file, v, key,
                    type);
            for (const SourceNode& t : v) {
                item.texts.push_back(Scalar<std::string>(file, t, key));
            }
        } else if (key == "font") {
            Require(TypeHasFont(type) && type != 38, file, v, key, type);
            // "keep" is stored as 0xFF, which is why explicit font numbers stop at 254.
            s.font = v.IsScalar() && v.Scalar() == "keep"
                         ? std::uint8_t{0xFF}
                         : static_cast<std::uint8_t>(Integer(file, v, key, 0, 254));
        } else if (key == "var") {
            Require(TypeHasVariable(type, s.dynamic), file, v, key, type);
            item.var = Scalar<std::string>(file, v, key);
        } else if (key == "line_width" || key == "octant" || key == "quarter") {
            Require(type == 3 || type == 16 || type == 17 || type == 34 || type == 35, file, v, key,
                    type);
            s.line_width = static_cast<std::uint8_t>(Integer(file, v, key, 0, 255));
        } else if (key == "flags") {
            Require(type == 7 || type == 14, file, v, key, type);
            s.flag_bits = static_cast<std::uint8_t>(Integer(file, v, key, 0, 3));
        } else if (key == "format") {
            Require(type == 9 && v.IsSequence() && v.size() == 4, file, v, key, type);
            for (std::size_t i = 0; i < 4; ++i) {
                s.number_format[i] = static_cast<std::uint8_t>(Integer(file, v[i], key, 0, 255));
            }
        } else if (key == "text_field") {
            Require((type == 11 || type == 13) && v.IsSequence() && v.size() == 4, file, v, key,
                    type);
            for (std::size_t i = 0; i < 4; ++i) {
                // The third byte is signed and stored as two's complement, so -3 becomes 253.
                s.text_field[i] =
                    static_cast<std::uint8_t>(i == 2 ? Integer(file, v[i], key, -128, 127) & 0xFF
                                                     : Integer(file, v[i], key, 0, 255));
            }
        } else if (key == "record") {
            Require(type == 5, file, v, key, type);
            item.record = Scalar<std::string>(file, v, key);
            // record_line keeps the line of the named record, so later errors about that name can
            // point at it.
            item.record_line = Line(v);
        } else if (key == "family") {
            Require(type == 6 || type == 46, file, v, key, type);
            item.family = Scalar<std::string>(file, v, key);
            item.record_line = Line(v);
        } else if (key == "picture") {
            Require(type == 10 || type == 18, file, v, key, type);
            // A picture index must lie within the picture table, 0..kPictureCount-1.
            s.reference = static_cast<std::uint16_t>(Integer(file, v, key, 0, kPictureCount - 1));
        } else if (key == "touch") {
            Require(type == 12, file, v, key, type);
            s.touch_id = static_cast<std::uint16_t>(Integer(file, v, key, 0, 65535));
        } else if (key == "hook") {
            Require(type == 47, file, v, key, type);
            s.hook_id = static_cast<std::uint16_t>(Integer(file, v, key, 0, 65535));
        } else {
            throw SourceError(file, Line(entry.first), "unknown field \"" + key + "\"");
        }
    }
    s.width = width;
    // These checks come after the loop because the map may give the type-specific field in any
    // position.
    if ((type == 0 || type == 11) && item.text.empty()) {
        throw SourceError(file, item.line, "a text item needs a text");
    }
    if (type == 5 && item.record.empty()) {
        throw SourceError(file, item.line, "an include needs a record");
    }
    if ((type == 6 || type == 46) && item.family.empty()) {
        throw SourceError(file, item.line, "a keyed include needs a family");
    }
    if (TypeHasVariable(type, s.dynamic) && item.var.empty() && type != 0 && type != 11) {
        // Variable-driven types name their variable; texts made dynamic may leave it at 0.
        if (TypeHasVariable(type, false)) {
            throw SourceError(file, item.line, "this item needs a variable (\"var\")");
        }
    }
    return item;
}

// Declared ahead because ExpandItems and ExpandItemLook call each other.
void ExpandItemLook(const std::string& file, const SourceNode& node, Sources& sources,
                    std::vector<ItemSource>& out, int depth);

// Expands a list of items into plain ItemSources. A map with "item" is an item look, a map with
// "use" is a template use expanded recursively, and anything else is parsed as one item.
void ExpandItems(const std::string& file, const SourceNode& list, Sources& sources,
                 std::vector<ItemSource>& out, int depth) {
    if (!list.IsSequence()) {
        throw SourceError(file, Line(list), "expected a list of items");
    }
    for (const SourceNode& node : list) {
        if (node.IsMap() && node["item"]) {
            ExpandItemLook(file, node, sources, out, depth);
        } else if (node.IsMap() && node["use"]) {
            const std::string name = Scalar<std::string>(file, node["use"], "use");
            const auto found = sources.templates.find(name);
            if (found == sources.templates.end()) {
                throw SourceError(file, Line(node), "unknown template \"" + name + "\"");
            }
            // depth counts nested template uses. Uses at depths 0..8 expand and a use at depth 9
            // fails, so a template that uses itself stops here.
            if (depth > 8) {
                throw SourceError(file, Line(node), "templates nest too deep (a cycle?)");
            }
            const Template& tmpl = found->second;
            std::map<std::string, SourceNode> args;
            if (node["args"]) {
                if (!node["args"].IsMap()) {
                    throw SourceError(file, Line(node["args"]), "args is a map");
                }
                for (const auto& arg : node["args"]) {
                    const std::string arg_name = Scalar<std::string>(file, arg.first, "args");
                    // Every argument must be a declared parameter of the template.
                    if (std::find(tmpl.params.begin(), tmpl.params.end(), arg_name) ==
                        tmpl.params.end()) {
                        throw SourceError(
                            file, Line(arg.first),
                            "template \"" + name + "\" has no parameter \"" + arg_name + "\"");
                    }
                    args[arg_name] = arg.second;
                }
            }
            // Parameters have no defaults, so each one must be given.
            for (const std::string& param : tmpl.params) {
                if (args.find(param) == args.end()) {
                    throw SourceError(
                        file, Line(node),
                        "template \"" + name + "\" needs parameter \"" + param + "\"");
                }
            }
            // A use may hold only use and args.
            for (const auto& entry : node) {
                const std::string key = entry.first.Scalar();
                if (key != "use" && key != "args") {
                    throw SourceError(file, Line(entry.first), "unknown field \"" + key + "\"");
                }
            }
            std::set<std::string> used;
            // Builds a new tree with the args in place of the $names, leaving the stored template
            // untouched for its other uses.
            const SourceNode expanded = Substitute(tmpl.items, args, used);
            // Items of a template report the line of the use.
            std::vector<ItemSource> items;
            // An error inside the template is reported at the use, with the template's name and
            // then the inner message, which carries its own file and line.
            try {
                ExpandItems(tmpl.file, expanded, sources, items, depth + 1);
            } catch (const SourceError& error) {
                throw SourceError(file, Line(node),
                                  "in template \"" + name + "\": " + error.what());
            }
            // Every item a use produces takes the use's file and line, replacing those ParseItem
            // gave it.
            for (ItemSource& item : items) {
                item.file = file;
                item.line = Line(node);
                item.record_line = Line(node);
                out.push_back(std::move(item));
            }
        } else {
            out.push_back(ParseItem(file, node));
        }
    }
}

// ---- Items of the descriptor tables ---------------------------------------------------------

const ItemRow* FindItemRow(const Sources& sources, std::uint32_t id, const std::string& table) {
    // Searches only item descriptor tables, skipping element tables. With an empty table name it
    // searches all of them in order, and the first row with the id wins.
    for (const ItemTable& t : sources.item_tables) {
        if (t.elements || (!table.empty() && t.name != table)) {
            continue;
        }
        for (const ItemRow& row : t.rows) {
            if (row.id == id) {
                return &row;
            }
        }
    }
    return nullptr;
}

// {item: id, table, state, use: look, args, shown, pressed}: the look template with the args,
// touch = the item's element, select = its highlight element and, when the look takes one, text =
// its text variable (an item without one takes text from the args). With a state byte (the row's,
// or `state` where the screen binds one) the look is a keyed family on it: 0 with the shown args, 1
// with the pressed ones; other values draw nothing and register no touch area. Without one the
// shown look is drawn always. `shows: [text keys]` names the texts the screen writes into the
// item's text here, which the fit check then lays out in the look's text.
void ExpandItemLook(const std::string& file, const SourceNode& node, Sources& sources,
                    std::vector<ItemSource>& out, int depth) {
    const int line = Line(node);
    // Item ids run from 1 to 0xFFFFFFFF; 0 is never accepted.
    const auto id = static_cast<std::uint32_t>(Integer(file, node["item"], "item", 1, 0xFFFFFFFF));
    std::string table;
    std::string state;
    std::vector<std::string> shows;
    for (const auto& entry : node) {
        const std::string key = entry.first.Scalar();
        // Each key in shows must be a text key of texts.csv.
        if (key == "shows") {
            if (!entry.second.IsSequence()) {
                throw SourceError(file, Line(entry.second), "shows is a list of text keys");
            }
            for (const SourceNode& text : entry.second) {
                const std::string shown = Scalar<std::string>(file, text, key);
                if (sources.text_by_key.count(shown) == 0) {
                    throw SourceError(file, Line(text), "unknown text \"" + shown + "\"");
                }
                shows.push_back(shown);
            }
        } else if (key == "table") {
            table = Scalar<std::string>(file, entry.second, key);
        } else if (key == "state") {
            state = Scalar<std::string>(file, entry.second, key);
        } else if (key != "item" && key != "use" && key != "args" && key != "shown" &&
                   key != "pressed") {
            throw SourceError(file, Line(entry.first), "unknown field \"" + key + "\"");
        }
    }
    const std::string what = "item " + std::to_string(id);
    const ItemRow* row = FindItemRow(sources, id, table);
    if (row == nullptr) {
        throw SourceError(file, line, what + " is in no item table");
    }
    // The look needs the row's highlight element for select, and kSelectionNone marks a row that
    // has none.
    if (row->highlight == kSelectionNone) {
        throw SourceError(file, line, what + " has no highlight element");
    }
    if (!node["use"]) {
        throw SourceError(file, line, what + " needs a look: use: <template>");
    }
    const std::string look = Scalar<std::string>(file, node["use"], "use");
    const auto found = sources.templates.find(look);
    if (found == sources.templates.end()) {
        throw SourceError(file, line, "unknown template \"" + look + "\"");
    }
    const std::vector<std::string>& params = found->second.params;
    const auto takes = [&](const char* param) {
        return std::find(params.begin(), params.end(), param) != params.end();
    };
    // touch and select always come from the row, so the look must declare both as parameters.
    if (!takes("touch") || !takes("select")) {
        throw SourceError(file, line, "the look of an item takes touch and select");
    }
    // A screen may bind a text buffer of its own to an item without one (the drop-down rows).
    const bool row_text = takes("text") && !row->text.empty();
    // A look that takes text needs it either from the row or from the use's own args.
    if (takes("text") && !row_text && !(node["args"] && node["args"]["text"])) {
        throw SourceError(file, line, what + " has no text for the look's text");
    }
    // A state given on the page takes the place of the row's own state variable.
    if (state.empty()) {
        state = row->state;
    }
    // The look with the args and those of one state.
    const auto look_node = [&](const char* state_args) {
        // Made by the compiler: no lines but the args' own values'. A name given twice takes
        // the later value in the earlier place.
        std::vector<std::pair<SourceNode, SourceNode>> args;
        // Replaces a name already in the list in its earlier position, or appends a new one.
        const auto set = [&args](const std::string& name, const SourceNode& value) {
            for (auto& [key, old] : args) {
                if (key.Scalar() == name) {
                    old = value;
                    return;
                }
            }
            args.emplace_back(SourceNode::MakeScalar(name), value);
        };
        // args are applied first and the state's map second, so the state's values win. With args
        // {colour: 1} and pressed {colour: 2}, the pressed look gets colour 2 in colour's first
        // position.
        for (const char* part : {"args", state_args}) {
            if (!node[part]) {
                continue;
            }
            if (!node[part].IsMap()) {
                throw SourceError(file, Line(node[part]), std::string(part) + " is a map");
            }
            for (const auto& arg : node[part]) {
                const std::string name = arg.first.Scalar();
                // These names are filled from the row below, so giving them by hand is an error.
                if (name == "touch" || name == "select" || (name == "text" && row_text)) {
                    throw SourceError(file, Line(arg.first),
                                      "\"" + name + "\" comes from the item's row");
                }
                set(name, arg.second);
            }
        }
        set("touch", SourceNode::MakeScalar(std::to_string(row->element)));
        set("select", SourceNode::MakeScalar(std::to_string(row->highlight)));
        if (row_text) {
            set("text", SourceNode::MakeScalar(row->text));
        }
        // Builds "- use: <look>, args: {...}" as if it had been written in the page, so
        // ExpandItems checks it like any other use.
        SourceNode use = SourceNode::MakeMap(
            {{SourceNode::MakeScalar("use"), SourceNode::MakeScalar(look)},
             {SourceNode::MakeScalar("args"), SourceNode::MakeMap(std::move(args))}});
        return SourceNode::MakeSequence({use});
    };
    // Expands one state's look and stamps the look's file and line on every resulting item.
    const auto expand = [&](const char* state_args, std::vector<ItemSource>& items) {
        try {
            ExpandItems(file, look_node(state_args), sources, items, depth + 1);
        } catch (const SourceError& error) {
            throw SourceError(file, line, "in " + what + ": " + error.what());
        }
        for (ItemSource& item : items) {
            item.file = file;
            item.line = line;
            item.record_line = line;
            // shows goes only to items bound to the row's text variable, that is, those whose var
            // equals row->text.
            if (row_text && item.var == row->text) {
                item.shows = shows;
            }
        }
    };
    // With no state variable, the shown look is drawn as it stands and no family is made.
    if (state.empty()) {
        // Into a list of its own: expand gives every item it is handed this look's line.
        std::vector<ItemSource> items;
        expand("shown", items);
        for (ItemSource& item : items) {
            out.push_back(std::move(item));
        }
        return;
    }
    Family family;
    // The suffix is the family count, so each look gets its own name; item 7 when 3 families exist
    // becomes "item_7_look_3".
    family.name = "item_" + std::to_string(id) + "_look_" + std::to_string(sources.families.size());
    family.file = file;
    family.line = line;
    if (sources.family_by_name.count(family.name) != 0 ||
        sources.page_by_name.count(family.name) != 0) {
        throw SourceError(file, line, "the look's name \"" + family.name + "\" is already used");
    }
    // Two inline members, key 0 with the shown args and key 1 with the pressed ones. Each becomes
    // a record of its own.
    for (const auto& [key, state_args] : {std::pair{0, "shown"}, std::pair{1, "pressed"}}) {
        Record record;
        record.file = file;
        record.line = line;
        expand(state_args, record.items);
        Member member;
        member.line = line;
        member.key = static_cast<std::uint16_t>(key);
        member.inline_index = static_cast<int>(sources.records.size());
        sources.records.push_back(std::move(record));
        family.members.push_back(member);
    }
    // A dynamic include_by_key on the state variable, so the state's value picks member 0 or 1
    // when drawn.
    const SourceNode include = SourceNode::MakeMap(
        {{SourceNode::MakeScalar("type"), SourceNode::MakeScalar("include_by_key")},
         {SourceNode::MakeScalar("family"), SourceNode::MakeScalar(family.name)},
         {SourceNode::MakeScalar("var"), SourceNode::MakeScalar(state)},
         {SourceNode::MakeScalar("dynamic"), SourceNode::MakeScalar("true")}});
    sources.family_by_name[family.name] = sources.families.size();
    sources.families.push_back(std::move(family));
    // Parsed like a written item, so the include_by_key checks apply to it as well.
    ItemSource item = ParseItem(file, include);
    item.file = file;
    item.line = line;
    item.record_line = line;
    out.push_back(std::move(item));
}

// ---- Page files ----------------------------------------------------------------------------

void CheckName(const std::string& file, const SourceNode& node, const std::string& name,
               const char* what) {
    if (!IsName(name)) {
        throw SourceError(file, Line(node), std::string("bad ") + what + " name \"" + name + "\"");
    }
}

// A box whose focused colour is its plain colour (a title key drawn in the bar's colours) shows
// no focus by itself: another item of the same selection id must change with the highlight (the
// title_key_mark template's frame), else the front keys' focus lands on a key that looks the same
// focused and not.
void CheckFocusShows(const std::string& file, const std::vector<ItemSource>& items) {
    // Two colours count as the same when code, value and load all match.
    const auto same = [](const ColourSpec& a, const ColourSpec& b) {
        return a.code == b.code && a.value == b.value && a.load == b.load;
    };
    // A fixed colour is a grey level (code 6) with load 0.
    const auto fixed = [](const ColourSpec& c) { return c.code == 6 && c.load == 0; };
    for (const ItemSource& box : items) {
        const ItemSpec& spec = box.spec;
        // Only a box (type 4) with a selection id whose colour1 is fixed and equal to its colour2
        // needs a mark.
        if (spec.type != 4 || !spec.selection || !fixed(spec.colour[0]) ||
            !same(spec.colour[0], spec.colour[1])) {
            continue;
        }
        // The box is marked if any item of the same selection has a colour2 that is not keep (code
        // 0) and differs from its colour1. The box itself never counts, since its two colours are
        // the same.
        const bool marked = std::any_of(items.begin(), items.end(), [&](const ItemSource& other) {
            const ItemSpec& o = other.spec;
            return o.selection == spec.selection && o.colour[1].code != 0 &&
                   !same(o.colour[0], o.colour[1]);
        });
        if (!marked) {
            throw SourceError(
                file, box.line,
                "the box of selection " + std::to_string(*spec.selection) +
                    " looks the same focused and plain, and no item of that selection changes "
                    "with the focus (a title key needs its mark: use: title_key_mark)");
        }
    }
}

// A page that draws a screen's window (a box over the whole display, or a dialog: a box and a
// frame of line width 2 round the same rectangle) is a screen's or a popup's layout: every screen
// has a soft-key row, so the page draws a bar (softkey_bar, softkey_popup_bar, or the bar's touch
// areas with faces of its own), else the front keys, which press the bar's touch areas, are dead
// on it. A page whose screen has no keys says why under no_bar.
bool DrawsWindow(const std::vector<ItemSource>& items) {
    constexpr std::uint8_t kFrame = 3;
    constexpr std::uint8_t kBox = 4;
    // A coordinate with no value reads as -1, so a box placed by variables never matches a window.
    const auto rect = [](const ItemSpec& spec) {
        return std::array<int, 4>{
            spec.coord[0].value.value_or(-1), spec.coord[1].value.value_or(-1),
            spec.coord[2].value.value_or(-1), spec.coord[3].value.value_or(-1)};
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ItemSpec& spec = items[i].spec;
        if (spec.type != kBox) {
            continue;
        }
        const std::array<int, 4> r = rect(spec);
        // A box covering the full display, 0..319 by 0..239.
        if (r == std::array<int, 4>{0, 0, 319, 239}) {
            return true;
        }
        // A dialog counts only when the frame is the very next item and covers the same rectangle.
        if (i + 1 < items.size() && items[i + 1].spec.type == kFrame &&
            items[i + 1].spec.line_width == 2 && rect(items[i + 1].spec) == r) {
            return true;
        }
    }
    return false;
}

// An include of any of these three records counts as drawing the soft-key bar.
bool IsBar(const ItemSource& item) {
    return item.record == "softkey_bar" || item.record == "softkey_popup_bar" ||
           item.record == "softkey_touch_areas";
}

// What a record draws with everything it includes: the records it includes and every member of
// the families it includes by key, whichever key is shown (a family member may be the whole
// window, as the display test's patterns are).
struct Drawn {
    // Set once a window is found anywhere in the walk.
    bool draws_window = false;
    // Describes the first include hop, as "record \"x\"" or "family \"y\"", through which the
    // window was reached.
    std::string window;  // where the first window is drawn: empty for the record itself
    // Set once a bar include is found anywhere in the walk.
    bool bar = false;
};

void WalkDrawn(const Sources& sources, const Record& record, const std::string& where,
               std::set<const Record*>& seen, Drawn& drawn) {
    // seen makes each record walk only once, so include cycles and repeated includes end here.
    if (!seen.insert(&record).second) {
        return;
    }
    // Only the first window found sets the location reported.
    if (!drawn.draws_window && DrawsWindow(record.items)) {
        drawn.draws_window = true;
        drawn.window = where;
    }
    for (const ItemSource& item : record.items) {
        // Bar records are counted but not walked into.
        if (IsBar(item)) {
            drawn.bar = true;
            continue;
        }
        if (!item.record.empty()) {
            // Only names of pages are followed; a record name not found here is skipped.
            const auto page = sources.page_by_name.find(item.record);
            if (page != sources.page_by_name.end()) {
                WalkDrawn(sources, sources.records[page->second],
                          where.empty() ? "record \"" + item.record + "\"" : where, seen, drawn);
            }
            continue;
        }
        const auto family = sources.family_by_name.find(item.family);
        if (item.family.empty() || family == sources.family_by_name.end()) {
            continue;
        }
        const std::string inside = where.empty() ? "family \"" + item.family + "\"" : where;
        // Every member is walked, whatever its key, since any of them may be shown.
        for (const Member& member : sources.families[family->second].members) {
            if (member.inline_index >= 0) {
                WalkDrawn(sources, sources.records[static_cast<std::size_t>(member.inline_index)],
                          inside, seen, drawn);
            } else if (const auto named = sources.page_by_name.find(member.record);
                       named != sources.page_by_name.end()) {
                WalkDrawn(sources, sources.records[named->second], inside, seen, drawn);
            }
        }
    }
}

// Reads one page map: an optional name, an optional id, optional no_bar, and items. It expands the
// items and checks them.
Record ReadRecord(const std::string& file, const SourceNode& node, Sources& sources) {
    Record record;
    record.file = file;
    record.line = Line(node);
    if (!node.IsMap() || !node["items"]) {
        throw SourceError(file, record.line, "a page has a name and items");
    }
    for (const auto& entry : node) {
        const std::string key = entry.first.Scalar();
        if (key == "name") {
            record.name = Scalar<std::string>(file, entry.second, key);
            CheckName(file, entry.second, record.name, "page");
        } else if (key == "id") {
            // The id is optional and must lie within the record table, 0..kRecordCount-1.
            record.id = static_cast<int>(Scalar<long>(file, entry.second, key));
            if (record.id < 0 || record.id >= kRecordCount) {
                throw SourceError(file, Line(entry.second),
                                  "record id " + std::to_string(record.id) + " outside 0.." +
                                      std::to_string(kRecordCount - 1));
            }
        } else if (key == "no_bar") {
            record.no_bar = Scalar<std::string>(file, entry.second, key);
        } else if (key != "items") {
            throw SourceError(file, Line(entry.first), "unknown field \"" + key + "\"");
        }
    }
    // The limit of 255 applies after expansion, so each item a template produces counts.
    ExpandItems(file, node["items"], sources, record.items, 0);
    CheckFocusShows(file, record.items);
    if (record.items.size() > static_cast<std::size_t>(kMaxItems)) {
        throw SourceError(file, record.line,
                          "record has " + std::to_string(record.items.size()) +
                              " items, more than " + std::to_string(kMaxItems));
    }
    return record;
}

// Page names share one namespace with family names and text keys.
void AddPage(Sources& sources, Record record, int name_line) {
    if (sources.page_by_name.count(record.name) != 0 ||
        sources.family_by_name.count(record.name) != 0) {
        throw SourceError(record.file, name_line, "duplicate page name \"" + record.name + "\"");
    }
    if (sources.text_by_key.count(record.name) != 0) {
        throw SourceError(record.file, name_line,
                          "page name \"" + record.name + "\" is also a text key");
    }
    // page_by_name maps a name to its index in sources.records, which also holds inline records.
    sources.page_by_name[record.name] = sources.records.size();
    sources.records.push_back(std::move(record));
}

// Reads a list of families, each a name and its keyed members. Each member either names a record
// or gives inline items that become a record of their own.
void ReadFamilies(const std::string& file, const SourceNode& list, Sources& sources) {
    if (!list.IsSequence()) {
        throw SourceError(file, Line(list), "families is a list");
    }
    for (const SourceNode& node : list) {
        Family family;
        family.file = file;
        family.line = Line(node);
        if (!node.IsMap() || !node["name"] || !node["members"] || !node["members"].IsSequence()) {
            throw SourceError(file, family.line, "a family has a name and members");
        }
        family.name = Scalar<std::string>(file, node["name"], "name");
        CheckName(file, node["name"], family.name, "family");
        if (sources.family_by_name.count(family.name) != 0 ||
            sources.page_by_name.count(family.name) != 0 ||
            sources.text_by_key.count(family.name) != 0) {
            throw SourceError(file, family.line, "duplicate name \"" + family.name + "\"");
        }
        std::set<std::uint16_t> keys;
        for (const SourceNode& m : node["members"]) {
            Member member;
            member.line = Line(m);
            if (!m.IsMap() || !m["key"]) {
                throw SourceError(file, member.line, "a member has a key and a record or items");
            }
            const SourceNode& key = m["key"];
            // "default" is stored as 0xFFFF, so numbered keys stop at 0xFFFE.
            member.key = key.IsScalar() && key.Scalar() == "default"
                             ? std::uint16_t{0xFFFF}
                             : static_cast<std::uint16_t>(Integer(file, key, "key", 0, 0xFFFE));
            // Keys are unique within a family, and that includes giving default twice.
            if (!keys.insert(member.key).second) {
                throw SourceError(file, member.line,
                                  "key " + std::to_string(member.key) + " twice in family \"" +
                                      family.name + "\"");
            }
            if (m["record"]) {
                // Only the name is stored here; nothing looks it up at this point.
                member.record = Scalar<std::string>(file, m["record"], "record");
            } else if (m["items"]) {
                Record record;
                record.file = file;
                record.line = member.line;
                ExpandItems(file, m["items"], sources, record.items, 0);
                CheckFocusShows(file, record.items);
                if (record.items.size() > static_cast<std::size_t>(kMaxItems)) {
                    throw SourceError(file, member.line, "record has more than 255 items");
                }
                // An inline member refers to its record by index in sources.records.
                member.inline_index = static_cast<int>(sources.records.size());
                sources.records.push_back(std::move(record));
            } else {
                throw SourceError(file, member.line, "a member has a record or items");
            }
            family.members.push_back(member);
        }
        if (family.members.empty()) {
            throw SourceError(file, family.line, "a family has members");
        }
        sources.family_by_name[family.name] = sources.families.size();
        sources.families.push_back(std::move(family));
    }
}

}  // namespace

int Line(const YAML::Node& node) {
    // yaml-cpp marks count lines from 0; errors count from 1.
    return node.Mark().line + 1;
}

int Line(const SourceNode& node) {
    return node.Line();
}

YAML::Node LoadYaml(const std::string& path) {
    try {
        return YAML::LoadFile(path);
    } catch (const YAML::BadFile&) {
        throw SourceError(path, 0, "cannot read the file");
    } catch (const YAML::Exception& e) {
        throw SourceError(path, e.mark.line + 1, e.msg);
    }
}

// Reads a map of template name to {params, items}. It checks that each parameter is used and that
// each $name used is a parameter, then stores the template by name.
void ReadTemplates(const std::string& file, const SourceNode& list, Sources& sources) {
    if (!list.IsMap()) {
        throw SourceError(file, Line(list), "templates is a map of name: {params, items}");
    }
    for (const auto& entry : list) {
        const std::string name = Scalar<std::string>(file, entry.first, "template");
        CheckName(file, entry.first, name, "template");
        if (sources.templates.count(name) != 0) {
            throw SourceError(file, Line(entry.first), "duplicate template \"" + name + "\"");
        }
        Template tmpl;
        tmpl.file = file;
        tmpl.line = Line(entry.first);
        const SourceNode& body = entry.second;
        if (!body.IsMap() || !body["items"]) {
            throw SourceError(file, tmpl.line, "a template has items");
        }
        if (body["params"]) {
            // params must be a list; a map is rejected.
            if (body["params"].IsMap()) {
                throw SourceError(file, Line(body["params"]), "params is a list");
            }
            for (const SourceNode& p : body["params"]) {
                tmpl.params.push_back(Scalar<std::string>(file, p, "params"));
            }
        }
        // The items are kept unexpanded, and each use substitutes and expands its own copy.
        tmpl.items = body["items"];
        std::set<std::string> used;
        CollectParams(tmpl.items, used);
        // The check runs both ways: a parameter that is never used and a $name that is not a
        // parameter are each an error.
        for (const std::string& param : tmpl.params) {
            if (used.count(param) == 0) {
                throw SourceError(
                    file, tmpl.line,
                    "template \"" + name + "\" never uses parameter \"" + param + "\"");
            }
        }
        for (const std::string& use : used) {
            if (std::find(tmpl.params.begin(), tmpl.params.end(), use) == tmpl.params.end()) {
                throw SourceError(file, tmpl.line,
                                  "template \"" + name + "\" uses $" + use + ", not a parameter");
            }
        }
        sources.templates.emplace(name, std::move(tmpl));
    }
}

// Pages and families of one file (its templates were read before).
void ReadPageFile(const std::string& file, const SourceNode& root, Sources& sources) {
    // An empty file holds nothing.
    if (root.IsNull()) {
        return;
    }
    if (!root.IsMap()) {
        throw SourceError(file, Line(root), "a page file is a map of templates, pages, families");
    }
    // All section names are checked before any section is read.
    for (const auto& entry : root) {
        const std::string key = entry.first.Scalar();
        if (key != "templates" && key != "pages" && key != "families") {
            throw SourceError(file, Line(entry.first), "unknown section \"" + key + "\"");
        }
    }
    // Pages are read before families, whatever their order in the file.
    if (root["pages"]) {
        if (!root["pages"].IsSequence()) {
            throw SourceError(file, Line(root["pages"]), "pages is a list");
        }
        for (const SourceNode& node : root["pages"]) {
            Record record = ReadRecord(file, node, sources);
            if (record.name.empty()) {
                throw SourceError(file, record.line, "a page needs a name");
            }
            // A duplicate name is reported at the line of the name itself.
            AddPage(sources, std::move(record), Line(node["name"]));
        }
    }
    if (root["families"]) {
        ReadFamilies(file, root["families"], sources);
    }
}

// Walks every named page that gives no no_bar reason, following its includes, and fails if it
// draws a window without a bar. It relies on all pages and families already being read, since the
// walk follows includes by name. Pages are visited in name order, so the first failing name is the
// one reported.
void CheckBars(const Sources& sources) {
    for (const auto& [name, index] : sources.page_by_name) {
        const Record& page = sources.records[index];
        if (!page.no_bar.empty()) {
            continue;
        }
        Drawn drawn;
        std::set<const Record*> seen;
        WalkDrawn(sources, page, "", seen, drawn);
        // A window with no bar anywhere in the walk fails; a page that draws no window needs no
        // bar.
        if (drawn.draws_window && !drawn.bar) {
            const std::string where = drawn.window.empty() ? "" : " (in its " + drawn.window + ")";
            throw SourceError(page.file, page.line,
                              "page \"" + page.name + "\" draws a screen's window" + where +
                                  " and no soft-key bar (include softkey_bar or softkey_popup_bar, "
                                  "or say why under no_bar)");
        }
    }
}

}  // namespace uidb
