// Pages, templates and keyed families (pages/*.yaml); record ids; the checks over the whole
// database.
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "item_encoder.h"
#include "uidb_model.h"
#include "uidb_texts.h"

namespace uidb {

namespace {

namespace fs = std::filesystem;

struct NamedType {
    const char* name;
    std::uint8_t type;
};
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

const char* const kCoordNames[6] = {"x", "y", "x2", "y2", "r1", "r2"};

// An item as written, with the names it refers to still unresolved.
struct ItemSource {
    std::string file;
    int line = 0;
    ItemSpec spec;
    std::string text;                // text key (types 0, 11)
    std::vector<std::string> texts;  // type 38
    std::string record;              // include target (page name)
    std::string family;              // keyed include target
    int record_line = 0;
    // Variable names and where they are used: the item's own, the colours', the coordinates'.
    std::string var;
    std::string colour_var[4];
    std::string coord_var[6];
};

struct Record {
    std::string name;  // page name, empty for an inline family member
    std::string file;
    int line = 0;
    int id = -1;
    bool is_page = true;
    std::vector<ItemSource> items;
};

struct Member {
    int line = 0;
    std::uint16_t key = 0;
    std::string record;     // a named record, or
    int inline_index = -1;  // an index into the records
};

struct Family {
    std::string name;
    std::string file;
    int line = 0;
    std::vector<Member> members;
    int first_id = -1;
};

struct Template {
    std::string file;
    int line = 0;
    std::vector<std::string> params;
    YAML::Node items;
};

struct Sources {
    std::vector<Text> texts;
    std::map<std::string, std::size_t> text_by_key;
    std::vector<Record> records;  // pages and inline family members
    std::map<std::string, std::size_t> page_by_name;
    std::vector<Family> families;
    std::map<std::string, std::size_t> family_by_name;
    std::map<std::string, Template> templates;
    std::map<std::string, Variable> variables;
};

int Line(const YAML::Node& node) {
    return node.Mark().line + 1;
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

template <typename T>
T Scalar(const std::string& file, const YAML::Node& node, const std::string& what) {
    try {
        if (!node.IsScalar()) {
            throw YAML::BadConversion(node.Mark());
        }
        return node.as<T>();
    } catch (const YAML::BadConversion&) {
        throw SourceError(file, Line(node), "bad value of \"" + what + "\"");
    }
}

long Integer(const std::string& file, const YAML::Node& node, const std::string& what, long low,
             long high) {
    const long value = Scalar<long>(file, node, what);
    if (value < low || value > high) {
        throw SourceError(file, Line(node),
                          "\"" + what + "\" is " + std::to_string(value) + ", outside " +
                              std::to_string(low) + ".." + std::to_string(high));
    }
    return value;
}

int Choice(const std::string& file, const YAML::Node& node, const std::string& what,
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

YAML::Node Substitute(const YAML::Node& node, const std::map<std::string, YAML::Node>& args,
                      std::set<std::string>& used) {
    if (node.IsScalar()) {
        const std::string text = node.Scalar();
        if (text.size() > 1 && text[0] == '$') {
            const auto found = args.find(text.substr(1));
            if (found != args.end()) {
                used.insert(found->first);
                return YAML::Clone(found->second);
            }
        }
        return node;
    }
    if (node.IsSequence()) {
        YAML::Node out(YAML::NodeType::Sequence);
        for (const YAML::Node& child : node) {
            out.push_back(Substitute(child, args, used));
        }
        return out;
    }
    if (node.IsMap()) {
        YAML::Node out(YAML::NodeType::Map);
        for (const auto& entry : node) {
            out[entry.first] = Substitute(entry.second, args, used);
        }
        return out;
    }
    return node;
}

// Collects the $names a template's items use.
void CollectParams(const YAML::Node& node, std::set<std::string>& names) {
    if (node.IsScalar()) {
        const std::string& text = node.Scalar();
        if (text.size() > 1 && text[0] == '$') {
            names.insert(text.substr(1));
        }
    } else if (node.IsSequence()) {
        for (const YAML::Node& child : node) {
            CollectParams(child, names);
        }
    } else if (node.IsMap()) {
        for (const auto& entry : node) {
            CollectParams(entry.second, names);
        }
    }
}

// ---- Items ---------------------------------------------------------------------------------

void ParseColour(const std::string& file, const YAML::Node& node, int slot, ItemSource& item) {
    ColourSpec& colour = item.spec.colour[slot];
    const std::string what = "colour" + std::to_string(slot + 1);
    if (node.IsMap()) {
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

std::uint8_t ParseType(const std::string& file, const YAML::Node& node) {
    const std::string name = Scalar<std::string>(file, node, "type");
    for (const NamedType& t : kItemTypes) {
        if (name == t.name) {
            return t.type;
        }
    }
    return static_cast<std::uint8_t>(Integer(file, node, "type", 0, 63));
}

void Require(bool allowed, const std::string& file, const YAML::Node& node, const std::string& key,
             std::uint8_t type) {
    if (!allowed) {
        throw SourceError(
            file, Line(node),
            "field \"" + key + "\" is not used by items of type " + std::to_string(type));
    }
}

ItemSource ParseItem(const std::string& file, const YAML::Node& node) {
    ItemSource item;
    item.file = file;
    item.line = Line(node);
    if (!node.IsMap() || !node["type"]) {
        throw SourceError(file, item.line, "an item needs a type");
    }
    ItemSpec& s = item.spec;
    s.type = ParseType(file, node["type"]);
    const std::uint8_t type = s.type;
    s.dynamic = node["dynamic"] && Scalar<bool>(file, node["dynamic"], "dynamic");
    std::optional<WidthBlock> width;
    for (const auto& entry : node) {
        const std::string key = Scalar<std::string>(file, entry.first, "field name");
        const YAML::Node& v = entry.second;
        bool coord_field = false;
        for (int c = 0; c < 6; ++c) {
            const std::string name = kCoordNames[c];
            CoordSpec& coord = s.coord[c];
            const bool second = c >= 2;  // x2, y2, r1, r2 take "this" as base 1
            const bool vertical = c % 2 == 1;
            if (key == name) {
                coord.value = static_cast<std::int16_t>(Integer(file, v, key, -32768, 32767));
            } else if (key == name + "_var") {
                item.coord_var[c] = Scalar<std::string>(file, v, key);
                coord.var = 0;
            } else if (key == name + "_base") {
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
        if (coord_field || key == "type" || key == "dynamic") {
            continue;
        }
        bool colour_field = false;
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
            for (const YAML::Node& t : v) {
                item.texts.push_back(Scalar<std::string>(file, t, key));
            }
        } else if (key == "font") {
            Require(TypeHasFont(type) && type != 38, file, v, key, type);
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
                s.text_field[i] =
                    static_cast<std::uint8_t>(i == 2 ? Integer(file, v[i], key, -128, 127) & 0xFF
                                                     : Integer(file, v[i], key, 0, 255));
            }
        } else if (key == "record") {
            Require(type == 5 || type == 6 || type == 46, file, v, key, type);
            item.record = Scalar<std::string>(file, v, key);
            item.record_line = Line(v);
        } else if (key == "family") {
            Require(type == 6 || type == 46, file, v, key, type);
            item.family = Scalar<std::string>(file, v, key);
            item.record_line = Line(v);
        } else if (key == "picture") {
            Require(type == 10 || type == 18, file, v, key, type);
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
    if ((type == 0 || type == 11) && item.text.empty()) {
        throw SourceError(file, item.line, "a text item needs a text");
    }
    if ((type == 5 || type == 6 || type == 46) && item.record.empty() && item.family.empty()) {
        throw SourceError(file, item.line, "an include needs a record or a family");
    }
    if (TypeHasVariable(type, s.dynamic) && item.var.empty() && type != 0 && type != 11) {
        // Variable-driven types name their variable; texts made dynamic may leave it at 0.
        if (TypeHasVariable(type, false)) {
            throw SourceError(file, item.line, "this item needs a variable (\"var\")");
        }
    }
    return item;
}

void ExpandItems(const std::string& file, const YAML::Node& list, const Sources& sources,
                 std::vector<ItemSource>& out, int depth) {
    if (!list.IsSequence()) {
        throw SourceError(file, Line(list), "expected a list of items");
    }
    for (const YAML::Node& node : list) {
        if (node.IsMap() && node["use"]) {
            const std::string name = Scalar<std::string>(file, node["use"], "use");
            const auto found = sources.templates.find(name);
            if (found == sources.templates.end()) {
                throw SourceError(file, Line(node), "unknown template \"" + name + "\"");
            }
            if (depth > 8) {
                throw SourceError(file, Line(node), "templates nest too deep (a cycle?)");
            }
            const Template& tmpl = found->second;
            std::map<std::string, YAML::Node> args;
            if (node["args"]) {
                if (!node["args"].IsMap()) {
                    throw SourceError(file, Line(node["args"]), "args is a map");
                }
                for (const auto& arg : node["args"]) {
                    const std::string arg_name = Scalar<std::string>(file, arg.first, "args");
                    if (std::find(tmpl.params.begin(), tmpl.params.end(), arg_name) ==
                        tmpl.params.end()) {
                        throw SourceError(
                            file, Line(arg.first),
                            "template \"" + name + "\" has no parameter \"" + arg_name + "\"");
                    }
                    args[arg_name] = arg.second;
                }
            }
            for (const std::string& param : tmpl.params) {
                if (args.find(param) == args.end()) {
                    throw SourceError(
                        file, Line(node),
                        "template \"" + name + "\" needs parameter \"" + param + "\"");
                }
            }
            for (const auto& entry : node) {
                const std::string key = entry.first.Scalar();
                if (key != "use" && key != "args") {
                    throw SourceError(file, Line(entry.first), "unknown field \"" + key + "\"");
                }
            }
            std::set<std::string> used;
            const YAML::Node expanded = Substitute(tmpl.items, args, used);
            // Items of a template report the line of the use.
            std::vector<ItemSource> items;
            ExpandItems(tmpl.file, expanded, sources, items, depth + 1);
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

// ---- Page files ----------------------------------------------------------------------------

void CheckName(const std::string& file, const YAML::Node& node, const std::string& name,
               const char* what) {
    if (!IsName(name)) {
        throw SourceError(file, Line(node), std::string("bad ") + what + " name \"" + name + "\"");
    }
}

void ReadTemplates(const std::string& file, const YAML::Node& list, Sources& sources) {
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
        const YAML::Node& body = entry.second;
        if (!body.IsMap() || !body["items"]) {
            throw SourceError(file, tmpl.line, "a template has items");
        }
        if (body["params"]) {
            for (const YAML::Node& p : body["params"]) {
                tmpl.params.push_back(Scalar<std::string>(file, p, "params"));
            }
        }
        tmpl.items = body["items"];
        std::set<std::string> used;
        CollectParams(tmpl.items, used);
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

Record ReadRecord(const std::string& file, const YAML::Node& node, const Sources& sources) {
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
            record.id = static_cast<int>(Scalar<long>(file, entry.second, key));
            if (record.id < 0 || record.id >= kRecordCount) {
                throw SourceError(file, Line(entry.second),
                                  "record id " + std::to_string(record.id) + " outside 0.." +
                                      std::to_string(kRecordCount - 1));
            }
        } else if (key != "items" && key != "key") {
            throw SourceError(file, Line(entry.first), "unknown field \"" + key + "\"");
        }
    }
    ExpandItems(file, node["items"], sources, record.items, 0);
    if (record.items.size() > static_cast<std::size_t>(kMaxItems)) {
        throw SourceError(file, record.line,
                          "record has " + std::to_string(record.items.size()) +
                              " items, more than " + std::to_string(kMaxItems));
    }
    return record;
}

void AddPage(Sources& sources, Record record, int name_line) {
    if (sources.page_by_name.count(record.name) != 0 ||
        sources.family_by_name.count(record.name) != 0) {
        throw SourceError(record.file, name_line, "duplicate page name \"" + record.name + "\"");
    }
    if (sources.text_by_key.count(record.name) != 0) {
        throw SourceError(record.file, name_line,
                          "page name \"" + record.name + "\" is also a text key");
    }
    sources.page_by_name[record.name] = sources.records.size();
    sources.records.push_back(std::move(record));
}

void ReadFamilies(const std::string& file, const YAML::Node& list, Sources& sources) {
    if (!list.IsSequence()) {
        throw SourceError(file, Line(list), "families is a list");
    }
    for (const YAML::Node& node : list) {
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
        for (const YAML::Node& m : node["members"]) {
            Member member;
            member.line = Line(m);
            if (!m.IsMap() || !m["key"]) {
                throw SourceError(file, member.line, "a member has a key and a record or items");
            }
            const YAML::Node& key = m["key"];
            member.key = key.IsScalar() && key.Scalar() == "default"
                             ? std::uint16_t{0xFFFF}
                             : static_cast<std::uint16_t>(Integer(file, key, "key", 0, 0xFFFE));
            if (!keys.insert(member.key).second) {
                throw SourceError(file, member.line,
                                  "key " + std::to_string(member.key) + " twice in family \"" +
                                      family.name + "\"");
            }
            if (m["record"]) {
                member.record = Scalar<std::string>(file, m["record"], "record");
            } else if (m["items"]) {
                Record record;
                record.file = file;
                record.line = member.line;
                ExpandItems(file, m["items"], sources, record.items, 0);
                if (record.items.size() > static_cast<std::size_t>(kMaxItems)) {
                    throw SourceError(file, member.line, "record has more than 255 items");
                }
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

// Pages and families of one file (its templates were read before).
void ReadPageFile(const std::string& file, Sources& sources) {
    const YAML::Node root = LoadYaml(file);
    if (root.IsNull()) {
        return;
    }
    if (!root.IsMap()) {
        throw SourceError(file, Line(root), "a page file is a map of templates, pages, families");
    }
    for (const auto& entry : root) {
        const std::string key = entry.first.Scalar();
        if (key != "templates" && key != "pages" && key != "families") {
            throw SourceError(file, Line(entry.first), "unknown section \"" + key + "\"");
        }
    }
    if (root["pages"]) {
        if (!root["pages"].IsSequence()) {
            throw SourceError(file, Line(root["pages"]), "pages is a list");
        }
        for (const YAML::Node& node : root["pages"]) {
            Record record = ReadRecord(file, node, sources);
            if (record.name.empty()) {
                throw SourceError(file, record.line, "a page needs a name");
            }
            AddPage(sources, std::move(record), Line(node["name"]));
        }
    }
    if (root["families"]) {
        ReadFamilies(file, root["families"], sources);
    }
}

// ---- Resolution ----------------------------------------------------------------------------

class Compiler {
  public:
    explicit Compiler(Sources& sources) : s_(sources) {}

    Database Run();

  private:
    struct Usage {
        std::set<std::uint16_t> touch_ids;
        int objects = 0;
    };

    void PinIds();
    void AllocateIds();
    std::uint16_t ResolveVariable(const std::string& file, int line, const std::string& name);
    void ResolveItem(ItemSource& item);
    const std::vector<std::u16string>& TextStrings(const std::string& file, int line,
                                                   const std::string& key);
    void ResolveFamilies();
    Usage UsageOf(int id, std::vector<int>& stack, const std::string& file, int line);

    Sources& s_;
    std::vector<int> owner_;       // record id -> index into s_.records, -1 none
    std::vector<int> text_of_id_;  // record id -> index into s_.texts, -1 none
    std::vector<std::uint16_t> keys_;
    std::vector<bool> key_set_;
    std::map<int, Usage> usage_;
    std::set<int> visiting_;
};

Database Compiler::Run() {
    owner_.assign(kRecordCount, -1);
    text_of_id_.assign(kRecordCount, -1);
    keys_.assign(kKeyCount, 0);
    key_set_.assign(kKeyCount, false);
    PinIds();
    AllocateIds();
    ResolveFamilies();
    for (Record& record : s_.records) {
        for (ItemSource& item : record.items) {
            ResolveItem(item);
        }
    }
    // Per page, after include expansion: touch ids and display objects.
    for (const Record& record : s_.records) {
        std::vector<int> stack;
        const Usage usage = UsageOf(record.id, stack, record.file, record.line);
        if (!record.is_page || record.name.empty()) {
            continue;
        }
        if (usage.touch_ids.size() > static_cast<std::size_t>(kMaxTouchIds)) {
            throw SourceError(record.file, record.line,
                              "page \"" + record.name + "\" has " +
                                  std::to_string(usage.touch_ids.size()) +
                                  " distinct touch ids, more than 92");
        }
        if (usage.objects > kMaxObjects) {
            throw SourceError(record.file, record.line,
                              "page \"" + record.name + "\" has " + std::to_string(usage.objects) +
                                  " display objects, more than 110");
        }
    }

    Database db;
    db.records.assign(kRecordCount, std::vector<std::uint8_t>{0});
    for (std::size_t t = 0; t < s_.texts.size(); ++t) {
        const Text& text = s_.texts[t];
        if (text.id < 0) {
            continue;
        }
        ItemSpec spec;
        spec.groups.push_back(TextGroupSpec{text.strings, 0xFF});
        std::vector<std::uint8_t>& bytes = db.records[text.id];
        bytes.assign(1, 1);
        EncodeItem(spec, bytes);
        db.text_ids[text.key] = text.id;
    }
    for (const Record& record : s_.records) {
        std::vector<std::uint8_t>& bytes = db.records[record.id];
        bytes.assign(1, static_cast<std::uint8_t>(record.items.size()));
        for (const ItemSource& item : record.items) {
            EncodeItem(item.spec, bytes);
        }
        if (!record.name.empty()) {
            db.page_ids[record.name] = record.id;
        }
    }
    for (const Family& family : s_.families) {
        db.page_ids[family.name] = family.first_id;
        db.family_counts[family.name] = static_cast<int>(family.members.size());
    }
    db.keys = keys_;
    for (const auto& [name, variable] : s_.variables) {
        db.variables.push_back(variable);
    }
    std::sort(db.variables.begin(), db.variables.end(),
              [](const Variable& a, const Variable& b) { return a.index < b.index; });
    return db;
}

void Compiler::PinIds() {
    const auto claim = [this](int id, const std::string& file, int line) {
        if (owner_[id] != -1 || text_of_id_[id] != -1) {
            throw SourceError(file, line, "record id " + std::to_string(id) + " used twice");
        }
    };
    for (std::size_t t = 0; t < s_.texts.size(); ++t) {
        const Text& text = s_.texts[t];
        if (text.id < 0) {
            continue;
        }
        if (text.id >= kRecordCount) {
            throw SourceError(text.file, text.line,
                              "record id " + std::to_string(text.id) + " outside 0.." +
                                  std::to_string(kRecordCount - 1));
        }
        claim(text.id, text.file, text.line);
        text_of_id_[text.id] = static_cast<int>(t);
    }
    for (std::size_t r = 0; r < s_.records.size(); ++r) {
        Record& record = s_.records[r];
        if (record.id >= 0) {
            claim(record.id, record.file, record.line);
            owner_[record.id] = static_cast<int>(r);
        }
    }
}

// Free ids, highest first, in source order: unpinned pages, then each family's inline members
// as one block.
void Compiler::AllocateIds() {
    const auto is_free = [this](int id) { return owner_[id] == -1 && text_of_id_[id] == -1; };
    const auto block = [&](int count, const std::string& file, int line) {
        for (int top = kRecordCount - 1; top - count + 1 >= 0; --top) {
            bool ok = true;
            for (int id = top - count + 1; id <= top && ok; ++id) {
                ok = is_free(id);
            }
            if (ok) {
                return top - count + 1;
            }
        }
        throw SourceError(file, line, "no free block of " + std::to_string(count) + " record ids");
    };
    for (std::size_t r = 0; r < s_.records.size(); ++r) {
        Record& record = s_.records[r];
        if (record.id < 0 && !record.name.empty()) {
            record.id = block(1, record.file, record.line);
            owner_[record.id] = static_cast<int>(r);
        }
    }
    for (Family& family : s_.families) {
        int inline_count = 0;
        for (const Member& member : family.members) {
            inline_count += member.inline_index >= 0 ? 1 : 0;
        }
        if (inline_count == 0) {
            continue;
        }
        if (inline_count != static_cast<int>(family.members.size())) {
            throw SourceError(family.file, family.line,
                              "family \"" + family.name +
                                  "\" mixes named and inline members: its ids are not contiguous");
        }
        const int first = block(inline_count, family.file, family.line);
        for (int i = 0; i < inline_count; ++i) {
            Record& record = s_.records[family.members[i].inline_index];
            record.id = first + i;
            record.is_page = true;
            owner_[record.id] = family.members[i].inline_index;
        }
    }
}

void Compiler::ResolveFamilies() {
    for (Family& family : s_.families) {
        for (std::size_t i = 0; i < family.members.size(); ++i) {
            Member& member = family.members[i];
            int id;
            if (member.inline_index >= 0) {
                id = s_.records[member.inline_index].id;
            } else {
                const auto page = s_.page_by_name.find(member.record);
                const auto text = s_.text_by_key.find(member.record);
                if (page != s_.page_by_name.end()) {
                    id = s_.records[page->second].id;
                } else if (text != s_.text_by_key.end() && s_.texts[text->second].id >= 0) {
                    id = s_.texts[text->second].id;
                } else {
                    throw SourceError(family.file, member.line,
                                      "unknown record \"" + member.record + "\"");
                }
            }
            if (i == 0) {
                family.first_id = id;
            } else if (id != family.first_id + static_cast<int>(i)) {
                throw SourceError(family.file, member.line,
                                  "family \"" + family.name + "\" is not contiguous: member " +
                                      std::to_string(i) + " has id " + std::to_string(id) +
                                      ", not " + std::to_string(family.first_id + i));
            }
            if (key_set_[id] && keys_[id] != member.key) {
                throw SourceError(family.file, member.line,
                                  "record id " + std::to_string(id) + " already has key " +
                                      std::to_string(keys_[id]));
            }
            keys_[id] = member.key;
            key_set_[id] = true;
        }
    }
}

std::uint16_t Compiler::ResolveVariable(const std::string& file, int line,
                                        const std::string& name) {
    const auto found = s_.variables.find(name);
    if (found == s_.variables.end()) {
        throw SourceError(file, line, "unknown variable \"" + name + "\"");
    }
    return static_cast<std::uint16_t>(found->second.index);
}

const std::vector<std::u16string>& Compiler::TextStrings(const std::string& file, int line,
                                                         const std::string& key) {
    const auto found = s_.text_by_key.find(key);
    if (found == s_.text_by_key.end()) {
        if (s_.page_by_name.count(key) != 0 || s_.family_by_name.count(key) != 0) {
            throw SourceError(file, line, "\"" + key + "\" is a page, not a text");
        }
        throw SourceError(file, line, "unknown text \"" + key + "\"");
    }
    return s_.texts[found->second].strings;
}

void Compiler::ResolveItem(ItemSource& item) {
    ItemSpec& spec = item.spec;
    if (!item.var.empty()) {
        spec.var = ResolveVariable(item.file, item.line, item.var);
    }
    for (int slot = 0; slot < 4; ++slot) {
        if (!item.colour_var[slot].empty()) {
            spec.colour[slot].value = ResolveVariable(item.file, item.line, item.colour_var[slot]);
        }
    }
    for (int c = 0; c < 6; ++c) {
        if (!item.coord_var[c].empty()) {
            spec.coord[c].var = ResolveVariable(item.file, item.line, item.coord_var[c]);
        }
    }
    std::vector<std::vector<std::u16string>> groups;
    if (!item.text.empty()) {
        groups.push_back(TextStrings(item.file, item.line, item.text));
    }
    for (const std::string& key : item.texts) {
        groups.push_back(TextStrings(item.file, item.line, key));
    }
    bool multi = false;
    for (const auto& strings : groups) {
        multi = multi || strings.size() > 1;
    }
    spec.groups.clear();
    for (auto& strings : groups) {
        if (multi && strings.size() == 1) {
            strings.assign(10, strings.front());
        }
        spec.groups.push_back(TextGroupSpec{strings, 0xFF});
    }
    if (!item.record.empty()) {
        const auto page = s_.page_by_name.find(item.record);
        if (page == s_.page_by_name.end()) {
            if (s_.text_by_key.count(item.record) != 0) {
                throw SourceError(item.file, item.record_line,
                                  "\"" + item.record + "\" is a text, not a page");
            }
            throw SourceError(item.file, item.record_line, "unknown page \"" + item.record + "\"");
        }
        spec.reference = static_cast<std::uint16_t>(s_.records[page->second].id);
    }
    if (!item.family.empty()) {
        const auto family = s_.family_by_name.find(item.family);
        if (family == s_.family_by_name.end()) {
            throw SourceError(item.file, item.record_line,
                              "unknown family \"" + item.family + "\"");
        }
        const Family& f = s_.families[family->second];
        spec.reference = static_cast<std::uint16_t>(f.first_id);
        spec.count = static_cast<std::uint16_t>(f.members.size());
    }
}

// Touch ids and display objects of a record with its includes; a keyed include counts its
// largest choice. Reports an include cycle at the include that closes it.
Compiler::Usage Compiler::UsageOf(int id, std::vector<int>& stack, const std::string& file,
                                  int line) {
    const auto cached = usage_.find(id);
    if (cached != usage_.end()) {
        return cached->second;
    }
    if (visiting_.count(id) != 0) {
        throw SourceError(file, line, "include cycle through record id " + std::to_string(id));
    }
    Usage usage;
    const int owner = owner_[id];
    if (owner < 0) {
        usage_[id] = usage;
        return usage;
    }
    visiting_.insert(id);
    stack.push_back(id);
    for (const ItemSource& item : s_.records[owner].items) {
        const ItemSpec& spec = item.spec;
        if (spec.type == 12) {
            usage.touch_ids.insert(spec.touch_id);
        }
        if (spec.dynamic || spec.selection.has_value() || TypeAlwaysDynamic(spec.type)) {
            ++usage.objects;
        }
        if (spec.type == 5 && !item.record.empty()) {
            const Usage inner = UsageOf(spec.reference, stack, item.file, item.record_line);
            usage.touch_ids.insert(inner.touch_ids.begin(), inner.touch_ids.end());
            usage.objects += inner.objects;
        } else if ((spec.type == 6 || spec.type == 46) &&
                   (spec.count > 0 || !item.record.empty())) {
            Usage largest;
            const int count = std::max<int>(spec.count, 1);
            for (int k = 0; k < count && spec.reference + k < kRecordCount; ++k) {
                const Usage inner = UsageOf(spec.reference + k, stack, item.file, item.record_line);
                if (inner.touch_ids.size() > largest.touch_ids.size()) {
                    largest.touch_ids = inner.touch_ids;
                }
                largest.objects = std::max(largest.objects, inner.objects);
            }
            usage.touch_ids.insert(largest.touch_ids.begin(), largest.touch_ids.end());
            usage.objects += largest.objects;
        }
    }
    stack.pop_back();
    visiting_.erase(id);
    usage_[id] = usage;
    return usage;
}

}  // namespace

Database CompileSources(const std::string& source_dir) {
    Sources sources;
    const fs::path root(source_dir);
    sources.texts = ReadTexts((root / "texts.csv").string());
    for (std::size_t t = 0; t < sources.texts.size(); ++t) {
        const Text& text = sources.texts[t];
        if (!sources.text_by_key.emplace(text.key, t).second) {
            throw SourceError(text.file, text.line, "duplicate text key \"" + text.key + "\"");
        }
    }
    std::vector<int> lines;
    const std::string variables_path = (root / "variables.yaml").string();
    std::vector<Variable> variables = ReadVariables(variables_path, lines);
    std::vector<bool> taken(kVariableCount, false);
    taken[0] = true;
    for (std::size_t v = 0; v < variables.size(); ++v) {
        if (variables[v].index > 0) {
            if (taken[variables[v].index]) {
                throw SourceError(
                    variables_path, lines[v],
                    "variable index " + std::to_string(variables[v].index) + " used twice");
            }
            taken[variables[v].index] = true;
        }
    }
    int next_free = kVariableCount - 1;
    for (std::size_t v = 0; v < variables.size(); ++v) {
        Variable& variable = variables[v];
        if (variable.index == 0) {
            while (next_free > 0 && taken[next_free]) {
                --next_free;
            }
            if (next_free == 0) {
                throw SourceError(variables_path, lines[v], "no free variable index");
            }
            variable.index = next_free;
            taken[next_free] = true;
        }
        if (!sources.variables.emplace(variable.name, variable).second) {
            throw SourceError(variables_path, lines[v],
                              "duplicate variable name \"" + variable.name + "\"");
        }
    }

    std::vector<std::string> page_files;
    const fs::path pages = root / "pages";
    if (fs::is_directory(pages)) {
        for (const auto& entry : fs::directory_iterator(pages)) {
            if (entry.is_regular_file() && entry.path().extension() == ".yaml") {
                page_files.push_back(entry.path().string());
            }
        }
    }
    std::sort(page_files.begin(), page_files.end());
    // Templates first, so that any page may use any template.
    for (const std::string& file : page_files) {
        const YAML::Node file_root = LoadYaml(file);
        if (file_root.IsMap() && file_root["templates"]) {
            ReadTemplates(file, file_root["templates"], sources);
        }
    }
    for (const std::string& file : page_files) {
        ReadPageFile(file, sources);
    }
    return Compiler(sources).Run();
}

}  // namespace uidb
