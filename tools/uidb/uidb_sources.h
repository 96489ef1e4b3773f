// The page sources as read (pages/*.yaml with the text table and variables), before record ids
// are given and names resolved. Shared by the readers and the compiler's resolution.
#pragma once

#include <yaml-cpp/yaml.h>

#include <map>
#include <string>
#include <vector>

#include "item_encoder.h"
#include "uidb_model.h"
#include "uidb_texts.h"
#include "uidb_tree.h"

namespace uidb {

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
    // Variable texts: the text keys the screen writes into the variable here (an item look's
    // `shows`), for the fit check.
    std::vector<std::string> shows;
};

struct Record {
    std::string name;  // page name, empty for an inline family member
    std::string file;
    int line = 0;
    int id = -1;
    bool is_page = true;
    std::vector<ItemSource> items;
    std::string no_bar;  // why a page that draws a screen's window has no soft-key bar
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
    SourceNode items;
};

// An option list as written: entries name a text row (by index into Sources::texts) or a fixed
// text id (the run-time texts).
struct OptionEntrySource {
    int value = 0;
    int text = -1;     // index into Sources::texts, or
    int text_id = -1;  // a fixed id
};
struct OptionListSource {
    std::string file;
    int line = 0;
    int id = 0;
    std::vector<OptionEntrySource> entries;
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
    std::vector<ItemTable> item_tables;  // items.yaml, for the pages' item looks
    std::vector<OptionListSource> option_lists;
    std::vector<UnitRange> unit_ranges;  // units.csv's range columns, in file order
};

// Line of a node (1-based).
int Line(const YAML::Node& node);
int Line(const SourceNode& node);
// Parses a YAML file; a syntax error is a SourceError at its line.
YAML::Node LoadYaml(const std::string& path);
// The templates of a page file (all files' templates are read before any page).
void ReadTemplates(const std::string& file, const SourceNode& list, Sources& sources);
// option_lists.yaml and units.csv under source_dir (either may be missing): the lists, and a
// text row for every entry written as a text of its own.
void ReadOptionLists(const std::string& source_dir, Sources& sources);
// The pages and families of a page file, as read by LoadYaml.
void ReadPageFile(const std::string& file, const SourceNode& root, Sources& sources);
// Once every page file is read: a page that draws a screen's window, by itself or through what it
// includes (records, and any member of a family it includes by key), draws a soft-key bar too or
// says why under no_bar; else a SourceError at the page.
void CheckBars(const Sources& sources);
// The item and element tables of items.yaml (none when the file is absent), checked against the
// variables: per table unique ids and normal elements, highlights 0..127 other than 99 (none is
// written `none`), text-id slots u16, texts strings of 201 units, states and flags u8.
std::vector<ItemTable> ReadItemTables(const std::string& path,
                                      const std::map<std::string, Variable>& variables);

}  // namespace uidb
