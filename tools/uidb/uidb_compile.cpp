// Record ids, name resolution and the checks over the whole database.
#include <algorithm>
#include <filesystem>
#include <set>

#include "uidb_fit.h"
#include "uidb_sources.h"

namespace uidb {

namespace {

namespace fs = std::filesystem;

// ---- Resolution ----------------------------------------------------------------------------

class Compiler {
  public:
    // Holds the sources by reference and writes into them: Run sets record and text ids, family
    // first ids and each item's resolved spec, and CompileSources later hands the same sources to
    // the fit check.
    explicit Compiler(Sources& sources) : s_(sources) {}

    // Runs its passes in a fixed order: pinned ids, page and family ids, option text ids, family
    // checks, item resolution, per-page limits, then encoding. Each pass reads ids that the
    // earlier passes set.
    Database Run();

  private:
    struct Usage {
        // A set, so one touch id used by two includes of a page counts once against kMaxTouchIds.
        std::set<std::uint16_t> touch_ids;
        // Counts items that are dynamic, carry a selection, or have a type that TypeAlwaysDynamic
        // accepts.
        int objects = 0;
    };

    void PinIds();
    void AllocateIds();
    void AllocateTextIds();
    void ResolveOptionLists(Database& db) const;
    std::uint16_t ResolveVariable(const std::string& file, int line, const std::string& name);
    void ResolveItem(ItemSource& item);
    const std::vector<std::u16string>& TextStrings(const std::string& file, int line,
                                                   const std::string& key);
    void ResolveFamilies();
    Usage UsageOf(int id, std::vector<int>& stack, const std::string& file, int line);

    Sources& s_;
    std::vector<int> owner_;       // record id -> index into s_.records, -1 none
    std::vector<int> text_of_id_;  // record id -> index into s_.texts, -1 none
    // Per record id, the key that its family member declared; key_set_ tells a set key of 0 apart
    // from no key at all.
    std::vector<std::uint16_t> keys_;
    std::vector<bool> key_set_;
    // Memo of UsageOf per record id, so a record included from many pages is walked only once.
    std::map<int, Usage> usage_;
    // Record ids whose UsageOf is still in progress; meeting one of them again means an include
    // cycle.
    std::set<int> visiting_;
};

Database Compiler::Run() {
    // Both tables are indexed by record id and must be reset before PinIds marks them.
    owner_.assign(kRecordCount, -1);
    text_of_id_.assign(kRecordCount, -1);
    keys_.assign(kKeyCount, 0);
    key_set_.assign(kKeyCount, false);
    PinIds();
    AllocateIds();
    AllocateTextIds();
    ResolveFamilies();
    // Items store the numeric ids of what they reference, so resolution waits until every page,
    // family and text id is settled.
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
    // Every record id starts as one zero byte, an item count of 0, so an id that nothing claims
    // still encodes as an empty record.
    db.records.assign(kRecordCount, std::vector<std::uint8_t>{0});
    for (std::size_t t = 0; t < s_.texts.size(); ++t) {
        const Text& text = s_.texts[t];
        if (text.id < 0) {
            continue;
        }
        ItemSpec spec;
        spec.groups.push_back(TextGroupSpec{text.strings, 0xFF});
        std::vector<std::uint8_t>& bytes = db.records[text.id];
        // A text record is a count byte of 1 followed by one item that holds the text's strings as
        // a single group.
        bytes.assign(1, 1);
        EncodeItem(spec, bytes);
        // Only texts marked named get an entry in text_ids; the others appear only by id.
        if (text.named) {
            db.text_ids[text.key] = text.id;
        }
    }
    for (const Record& record : s_.records) {
        // The first byte is the item count, followed by each item's encoding in source order.
        std::vector<std::uint8_t>& bytes = db.records[record.id];
        bytes.assign(1, static_cast<std::uint8_t>(record.items.size()));
        for (const ItemSource& item : record.items) {
            EncodeItem(item.spec, bytes);
        }
        if (!record.name.empty()) {
            db.page_ids[record.name] = record.id;
        }
    }
    // A family name maps to its first member's id. Because ResolveFamilies enforces contiguity,
    // member k is first_id + k, and family_counts bounds k.
    for (const Family& family : s_.families) {
        db.page_ids[family.name] = family.first_id;
        db.family_counts[family.name] = static_cast<int>(family.members.size());
    }
    db.keys = keys_;
    // s_.variables iterates by name; the sort below lists the variables by index instead.
    for (const auto& [name, variable] : s_.variables) {
        db.variables.push_back(variable);
    }
    std::sort(db.variables.begin(), db.variables.end(),
              [](const Variable& a, const Variable& b) { return a.index < b.index; });
    ResolveOptionLists(db);
    return db;
}

// Texts of option lists without an id get the lowest free ids from 1, in the order the lists
// first name them (a row of texts.csv or a text written in a list alike, so that moving a text
// into texts.csv keeps its id), after the pages took theirs (so adding a list never moves a
// page). Id 0 stays free: the screens read text id 0 as "no text" (a value without an entry). The
// check list's records (460 + code) are never given away: a code without a name of its own must
// show no text, not an option's.
void Compiler::AllocateTextIds() {
    int next = 1;
    // An id is taken if a record or a text holds it or it lies in the check list's range. Ids
    // handed out in this loop enter text_of_id_, so later texts skip them.
    const auto taken = [this](int id) {
        return owner_[id] != -1 || text_of_id_[id] != -1 ||
               (id >= kCheckListRecordFirst && id <= kCheckListRecordLast);
    };
    // Only texts that need an id and have none pinned take part.
    std::vector<std::size_t> order;
    for (std::size_t t = 0; t < s_.texts.size(); ++t) {
        if (s_.texts[t].needs_id && s_.texts[t].id < 0) {
            order.push_back(t);
        }
    }
    // stable_sort keeps texts.csv order among texts first used at the same point. Example: if
    // pages hold ids 1 and 2, the earliest-used text gets 3 and the next one gets 4, unless 4 is
    // taken.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return s_.texts[a].first_use < s_.texts[b].first_use;
    });
    // next never moves back, because every id below it is already taken.
    for (const std::size_t t : order) {
        Text& text = s_.texts[t];
        while (next < kRecordCount && taken(next)) {
            ++next;
        }
        // Once next reaches kRecordCount, every later text would fail too, so the first text out
        // of room is the one reported.
        if (next == kRecordCount) {
            throw SourceError(text.file, text.line, "no free record id for an option text");
        }
        text.id = next;
        text_of_id_[next] = static_cast<int>(t);
    }
}

void Compiler::ResolveOptionLists(Database& db) const {
    for (const OptionListSource& list : s_.option_lists) {
        OptionList out;
        out.id = list.id;
        for (const OptionEntrySource& entry : list.entries) {
            // A non-negative entry.text indexes s_.texts, whose id AllocateTextIds set; otherwise
            // the entry carries a numeric text id directly.
            const int id = entry.text >= 0 ? s_.texts[entry.text].id : entry.text_id;
            out.entries.emplace_back(static_cast<std::uint16_t>(entry.value),
                                     static_cast<std::uint16_t>(id));
        }
        db.option_lists.push_back(std::move(out));
    }
    // Lists are sorted by id and unit ranges by code, so the output order does not depend on
    // source order.
    std::sort(db.option_lists.begin(), db.option_lists.end(),
              [](const OptionList& a, const OptionList& b) { return a.id < b.id; });
    db.unit_ranges = s_.unit_ranges;
    std::sort(db.unit_ranges.begin(), db.unit_ranges.end(),
              [](const UnitRange& a, const UnitRange& b) { return a.code < b.code; });
}

void Compiler::PinIds() {
    // Rejects an id already held by a text or a record. Texts are claimed first, so a record
    // pinned to a text's id throws at the record.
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
        // Text ids are range-checked here because they index text_of_id_ just below.
        if (text.id >= kRecordCount) {
            throw SourceError(text.file, text.line,
                              "record id " + std::to_string(text.id) + " outside 0.." +
                                  std::to_string(kRecordCount - 1));
        }
        claim(text.id, text.file, text.line);
        text_of_id_[text.id] = static_cast<int>(t);
    }
    // Pinning happens before any allocation, so allocated ids never take a pinned one.
    for (std::size_t r = 0; r < s_.records.size(); ++r) {
        Record& record = s_.records[r];
        if (record.id >= 0) {
            claim(record.id, record.file, record.line);
            owner_[record.id] = static_cast<int>(r);
        }
    }
}

// Free ids, highest first, in source order: unpinned pages, then each family's inline members
// as one block (never the check list's records, see AllocateTextIds).
void Compiler::AllocateIds() {
    const auto is_free = [this](int id) {
        return owner_[id] == -1 && text_of_id_[id] == -1 &&
               (id < kCheckListRecordFirst || id > kCheckListRecordLast);
    };
    // Scans downward for the highest run of count free ids and returns the run's lowest id.
    // Example with ids 0..9 where only 9 is taken: block(3) tries 7..9, fails on 9, then finds
    // 6..8 free and returns 6.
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
        // Records with neither a name nor a pinned id get none here; inline family members are
        // numbered in the loop below.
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
        // A family must be all inline or all named. Inline members get one block here; named
        // members keep their own ids and are checked for contiguity in ResolveFamilies.
        if (inline_count != static_cast<int>(family.members.size())) {
            throw SourceError(family.file, family.line,
                              "family \"" + family.name +
                                  "\" mixes named and inline members: its ids are not contiguous");
        }
        // Members take first, first + 1, and so on in member order, and each is marked as a page.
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
    // Runs after both allocations, because a member may be an inline record, a page or a text, and
    // each of these needs an id by now.
    for (Family& family : s_.families) {
        for (std::size_t i = 0; i < family.members.size(); ++i) {
            Member& member = family.members[i];
            int id;
            if (member.inline_index >= 0) {
                id = s_.records[member.inline_index].id;
            } else {
                // A name is looked up as a page before a text, and a text counts only once it has
                // an id.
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
            // Member 0 fixes first_id, and member i must sit at first_id + i. Example: with
            // first_id 300, member 2 must have id 302 or the family is rejected.
            if (i == 0) {
                family.first_id = id;
            } else if (id != family.first_id + static_cast<int>(i)) {
                throw SourceError(family.file, member.line,
                                  "family \"" + family.name + "\" is not contiguous: member " +
                                      std::to_string(i) + " has id " + std::to_string(id) +
                                      ", not " + std::to_string(family.first_id + i));
            }
            // One id may belong to several families only if they all give it the same key.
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
    // The indices are already unique and nonzero, because CompileSources allotted them.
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
        // A missing key that names a page or a family gets its own message, which tells a
        // misplaced page name apart from a typo.
        if (s_.page_by_name.count(key) != 0 || s_.family_by_name.count(key) != 0) {
            throw SourceError(file, line, "\"" + key + "\" is a page, not a text");
        }
        throw SourceError(file, line, "unknown text \"" + key + "\"");
    }
    // Returns a reference into s_.texts, which stays valid only while s_.texts is not resized.
    return s_.texts[found->second].strings;
}

void Compiler::ResolveItem(ItemSource& item) {
    ItemSpec& spec = item.spec;
    if (!item.var.empty()) {
        spec.var = ResolveVariable(item.file, item.line, item.var);
    }
    // Each of the four colour slots and six coordinates may name a variable in place of a fixed
    // value; only the named ones are overwritten.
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
    // If any group has more than one string (one per language), single-string groups are widened
    // to ten so every group is per-language. Otherwise each group keeps its one shared string.
    // Example: groups of 1 and 10 strings become 10 and 10.
    bool multi = false;
    for (const auto& strings : groups) {
        multi = multi || strings.size() > 1;
    }
    // The spec's groups are rebuilt from scratch, replacing whatever they held before.
    spec.groups.clear();
    for (auto& strings : groups) {
        if (multi && strings.size() == 1) {
            strings.assign(10, strings.front());
        }
        spec.groups.push_back(TextGroupSpec{strings, 0xFF});
    }
    // A record reference must name a page, and a text name gets its own message. Errors point at
    // record_line, the line where the reference is written.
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
    // Stores the first member's id and the member count. When both a record and a family are
    // given, the family's reference is the one kept.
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
    // Cached results are returned before the cycle check, so a record reached again after it has
    // finished is not taken for a cycle.
    const auto cached = usage_.find(id);
    if (cached != usage_.end()) {
        return cached->second;
    }
    if (visiting_.count(id) != 0) {
        throw SourceError(file, line, "include cycle through record id " + std::to_string(id));
    }
    Usage usage;
    const int owner = owner_[id];
    // An id that no record owns (a text's id or an unused id) contributes nothing, and that empty
    // result is cached too.
    if (owner < 0) {
        usage_[id] = usage;
        return usage;
    }
    // visiting_ marks the record until its items are walked, and stack mirrors it.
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
        // A plain include of a named record adds all of that record's usage.
        if (spec.type == 5 && !item.record.empty()) {
            const Usage inner = UsageOf(spec.reference, stack, item.file, item.record_line);
            usage.touch_ids.insert(inner.touch_ids.begin(), inner.touch_ids.end());
            usage.objects += inner.objects;
        } else if ((spec.type == 6 || spec.type == 46) &&
                   (spec.count > 0 || !item.record.empty())) {
            // Only one choice of a keyed include shows at a time, so it adds the most touch ids
            // and the most objects of any single choice; the two maxima may come from different
            // choices. Example: choices with 3 ids and 5 objects and with 2 ids and 8 objects add
            // 3 ids and 8 objects.
            Usage largest;
            // A count of 0 with a named record means the one record at reference; the loop also
            // stops at the last valid record id.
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
    // The result is memoized only after all of the record's includes have finished.
    usage_[id] = usage;
    return usage;
}

// The page that shows one picture: a picture item at (0, 0), left-aligned.
void AddPicturePage(const Picture& picture, Sources& sources) {
    Record record;
    // The page's name is derived from the picture's name and must not clash with any page, family
    // or text key.
    record.name = "picture_" + picture.name;
    record.file = picture.file;
    record.line = 1;
    if (sources.page_by_name.count(record.name) != 0 ||
        sources.family_by_name.count(record.name) != 0 ||
        sources.text_by_key.count(record.name) != 0) {
        throw SourceError(picture.file, 1,
                          "the picture's page name \"" + record.name + "\" is already used");
    }
    ItemSource item;
    item.file = picture.file;
    item.line = 1;
    item.spec.type = 10;
    item.spec.coord[0].value = 0;
    item.spec.coord[1].value = 0;
    item.spec.alignment = 1;
    // The picture item refers to the picture by its index, not by a record id.
    item.spec.reference = static_cast<std::uint16_t>(picture.index);
    record.items.push_back(item);
    // The page is added with a name and no id, so AllocateIds gives it one. The index is taken
    // before the push so that it matches the record's position.
    sources.page_by_name[record.name] = sources.records.size();
    sources.records.push_back(std::move(record));
}

}  // namespace

Database CompileSources(const std::string& source_dir, FitReport* report) {
    Sources sources;
    const fs::path root(source_dir);
    // Texts are read first, and their keys must be unique before pages, families and items look
    // them up.
    sources.texts = ReadTexts((root / "texts.csv").string());
    for (std::size_t t = 0; t < sources.texts.size(); ++t) {
        const Text& text = sources.texts[t];
        if (!sources.text_by_key.emplace(text.key, t).second) {
            throw SourceError(text.file, text.line, "duplicate text key \"" + text.key + "\"");
        }
    }
    std::vector<int> lines;
    const std::string variables_path = (root / "variables.yaml").string();
    // lines holds the source line of each variable, parallel to variables, for error messages.
    std::vector<Variable> variables = ReadVariables(variables_path, lines);
    std::vector<bool> taken(kVariableCount, false);
    // Index 0 means "not given": marking it taken keeps it from ever being allotted.
    taken[0] = true;
    // All given indices are reserved before any index is allotted, so an allotted index never
    // collides with one given later in the file.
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
    // Allotted indices run downward from kVariableCount - 1 in file order, skipping reserved ones,
    // and next_free only decreases. Example: if kVariableCount - 1 and kVariableCount - 2 are
    // given, the first unindexed variable gets kVariableCount - 3.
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

    // Item tables are read only after the variables are settled, since the reader takes the
    // variable map.
    sources.item_tables = ReadItemTables((root / "items.yaml").string(), sources.variables);

    std::vector<std::string> page_files;
    const fs::path pages = root / "pages";
    if (fs::is_directory(pages)) {
        for (const auto& entry : fs::directory_iterator(pages)) {
            if (entry.is_regular_file() && entry.path().extension() == ".yaml") {
                page_files.push_back(entry.path().string());
            }
        }
    }
    // Directory iteration order is unspecified; sorting makes the parsing order, and with it the
    // source order that allocation follows, reproducible.
    std::sort(page_files.begin(), page_files.end());
    // Templates first, so that any page may use any template. Each file is parsed once.
    std::vector<SourceNode> page_roots;
    for (const std::string& file : page_files) {
        page_roots.push_back(SourceNode::FromYaml(LoadYaml(file)));
        const SourceNode& file_root = page_roots.back();
        if (file_root.IsMap() && file_root["templates"]) {
            ReadTemplates(file, file_root["templates"], sources);
        }
    }
    // page_roots is parallel to page_files, so each file's parse from the template pass is reused
    // here.
    for (std::size_t f = 0; f < page_files.size(); ++f) {
        ReadPageFile(page_files[f], page_roots[f], sources);
    }
    CheckBars(sources);
    ReadOptionLists(source_dir, sources);
    CheckKeptTexts(source_dir, sources.texts);
    // Every option list that a variable names must exist once the lists are read.
    std::set<int> list_ids;
    for (const OptionListSource& list : sources.option_lists) {
        list_ids.insert(list.id);
    }
    for (std::size_t v = 0; v < variables.size(); ++v) {
        for (const int id : variables[v].options) {
            if (list_ids.count(id) == 0) {
                throw SourceError(variables_path, lines[v],
                                  "variable \"" + variables[v].name + "\" shows option list " +
                                      std::to_string(id) + ", which does not exist");
            }
        }
    }
    // Picture pages are added before compiling so they take ids like any other page.
    std::vector<Picture> pictures = ReadPictures(source_dir);
    for (const Picture& picture : pictures) {
        AddPicturePage(picture, sources);
    }
    Database db = Compiler(sources).Run();
    db.pictures = std::move(pictures);
    db.item_tables = sources.item_tables;
    // Every character of every text, in any language, is in the fonts' subset.
    std::set<char32_t> characters;
    for (const Text& text : sources.texts) {
        for (const std::u16string& string : text.strings) {
            for (const char16_t unit : string) {
                // Control characters below 0x20 and UTF-16 surrogate halves are left out, so only
                // characters from the Basic Multilingual Plane reach BakeFonts.
                if (unit >= 0x20 && (unit < 0xD800 || unit > 0xDFFF)) {
                    characters.insert(unit);
                }
            }
        }
    }
    db.fonts = BakeFonts(source_dir, {characters.begin(), characters.end()});
    // With a report, only the report's language is checked; without one, -1 checks every language.
    const std::vector<FitProblem> misfits =
        CheckTextFit(sources, db.fonts, db.pictures, report != nullptr ? report->language : -1);
    // A report collects every problem and compilation still succeeds; without a report, the first
    // problem aborts with an error at its source line.
    if (report != nullptr) {
        for (const FitProblem& problem : misfits) {
            report->lines.push_back(FitReportLine(problem));
        }
    } else if (!misfits.empty()) {
        throw SourceError(misfits.front().file, misfits.front().line, FitDetail(misfits.front()));
    }
    return db;
}

}  // namespace uidb
