// The fit check. Layout follows the display's text layout exactly: glyph bands and spacing in the
// three character modes, the ink extent of a line, greedy word wrapping of text fields.
//
// Where a text's box comes from:
// - text fields (text_field, variable_field): their box x..x2, y..y2 (after alignment), wrapped;
// - one-line texts (text, variable_text) with a width block: the width (wherever it stands);
// - other one-line texts: the smallest area that holds the text's anchor (x, baseline) among the
//   boxes, frames (inside their line), pictures, touch areas and clip windows written on the same
//   source line (the same look or template use), then of its own record; when none holds it, of the
//   width box of the include that shows it, then of the including records outwards; else the
//   screen. The text's ink must lie inside that area's columns, by its alignment, and a column
//   clear of what is drawn beside it on its rows: the areas drawn after that one, and, for a
//   record's own texts, the boxes and frames of the keys and fields the record includes (an
//   item's look); a label must end before the first column of its row's left-aligned value.
// Items whose position is relative (a base, a variable, a position register) are not checked, nor
// are variable items whose variable does not name the option lists it shows (variables.yaml
// `options`), nor texts of records only reached through code (no page includes them).
#include "uidb_fit.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>

namespace uidb {

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
constexpr int kBands = 5;
constexpr int kMaxLines = 50;
constexpr int kMaxGlyphs = 250;
constexpr int kMaxDepth = 16;
// Columns a text keeps clear of what stands beside it on its rows (a field's frame, a value).
constexpr int kNeighbourGap = 1;
constexpr const char* kLanguages[10] = {"en", "zh", "fr", "de", "it", "es", "pt", "ru", "ja", "ko"};

// Item types by the display's numbering.
enum : std::uint8_t {
    kText = 0,
    kFrame = 3,
    kBox = 4,
    kInclude = 5,
    kIncludeByKey = 6,
    kClip = 7,
    kVariableText = 8,
    kPicture = 10,
    kTextField = 11,
    kTouchArea = 12,
    kVariableField = 13,
    kBackgroundPicture = 18,
    kBackgroundBox = 19,
    kRoundedFrame = 32,
    kRoundedBox = 33,
    kIncludeTracked = 46,
};

constexpr std::uint64_t Bit(unsigned type) {
    return std::uint64_t{1} << type;
}
constexpr std::uint64_t Range(unsigned first, unsigned last) {
    std::uint64_t mask = 0;
    for (unsigned type = first; type <= last; ++type) {
        mask |= Bit(type);
    }
    return mask;
}
// The display's type sets: alignment, character mode, font byte, box types moved by alignment.
constexpr std::uint64_t kAlignSet =
    Bit(0) | Range(2, 8) | Range(10, 19) | Bit(29) | Bit(30) | Range(32, 46);
constexpr std::uint64_t kCharModeSet = Bit(0) | Bit(5) | Bit(6) | Bit(8) | Bit(11) | Bit(13) |
                                       Bit(39) | Range(41, 43) | Bit(45) | Bit(46);
constexpr std::uint64_t kAlignedX2 =
    Range(2, 4) | Bit(7) | Range(10, 14) | Bit(18) | Bit(19) | Range(32, 33) | Bit(36) | Bit(37);

bool In(std::uint64_t set, std::uint8_t type) {
    return type < 64 && (set >> type & 1U) != 0;
}

struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;
    int line = 0;            // the source line of the item (a template's items share their use's)
    std::vector<int> order;  // drawing order: item indices from the page down the includes
    bool beside_only =
        false;  // an included item's box: it narrows a text beside it, never holds one
    bool value_start = false;  // the first column of a left-aligned value text (one column wide)
    int edge = 0;  // a frame's line, outside its inner area: what stands beside meets it first
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    long Area() const { return static_cast<long>(right - left + 1) * (bottom - top + 1); }
};

// The interpreter's state that decides how a text is laid out; carried from item to item.
// Areas by level: the screen, then per include the include's width box and the included
// record's areas; the innermost level with an area that holds a text's anchor decides.
using Levels = std::vector<std::vector<Rect>>;

struct State {
    int alignment = 1;
    int char_mode = 2;
    int font = 0;
};

// ---- Layout over baked glyph records --------------------------------------------------------

int Signed(std::uint8_t byte) {
    return static_cast<std::int8_t>(byte);
}
int LeftEdge(const std::uint8_t* g, int band) {
    return Signed(g[band]);
}
int RightEdge(const std::uint8_t* g, int band) {
    return Signed(g[5 + band]);
}
int OffsetX(const std::uint8_t* g) {
    return Signed(g[10]);
}
int GlyphWidth(const std::uint8_t* g) {
    return g[11];
}
bool BandFlag(const std::uint8_t* g, std::size_t size) {
    return size > 14 && (g[14] & 1U) != 0;
}

bool IsTabularFixed(char16_t ch) {
    return (ch >= u'0' && ch <= u'9') || ch == u' ' || ch == u'*' || ch == u'+' || ch == u'-' ||
           ch == u'/' || ch == u'=';
}

// One text mapped to glyphs and laid out in one font and character mode.
class GlyphLine {
  public:
    GlyphLine(const BakedFont& font, int mode, const std::u16string& text) : font_(font) {
        const std::size_t count = std::min<std::size_t>(text.size(), kMaxGlyphs);
        for (std::size_t i = 0; i < count; ++i) {
            const auto found = std::lower_bound(font.codes.begin(), font.codes.end(), text[i]);
            std::size_t index = 0;
            if (found != font.codes.end() && *found == text[i]) {
                index = static_cast<std::size_t>(found - font.codes.begin()) + 1;
            } else if (text[i] >= 0x20 && missing_ == 0) {
                missing_ = text[i];
            }
            glyphs_.push_back(&font.glyphs[index]);
            bool proportional = mode != 1;
            if (mode == 3) {
                proportional = !IsTabularFixed(text[i]) && index != 0;
            }
            proportional_.push_back(proportional);
        }
        offsets_.assign(count, 0);
        width_ = Layout(mode, 0, count);
    }

    std::size_t Count() const { return glyphs_.size(); }
    int Width() const { return width_; }
    // The rows the glyphs ink, from the line top (as baked: each glyph's bitmap rows); false when
    // no glyph has ink.
    bool InkRows(int& top, int& bottom) const {
        top = INT_MAX;
        bottom = INT_MIN;
        for (const std::vector<std::uint8_t>* glyph : glyphs_) {
            const std::uint8_t* g = glyph->data();
            if (glyph->size() >= 14 && g[11] != 0 && g[13] != 0) {
                top = std::min(top, static_cast<int>(g[12]));
                bottom = std::max(bottom, g[12] + g[13] - 1);
            }
        }
        return bottom >= top;
    }
    char16_t Missing() const { return missing_; }

    // Width from the first inked column of glyph first to the last of glyph last.
    int Extent(std::size_t first, std::size_t last) const {
        const std::uint8_t* a = glyphs_[first]->data();
        const std::uint8_t* b = glyphs_[last]->data();
        int start = offsets_[first];
        if (proportional_[first]) {
            start += BandFlag(a, glyphs_[first]->size()) ? LeftEdge(a, 0) : OffsetX(a);
        }
        int end = offsets_[last];
        if (proportional_[last]) {
            end += BandFlag(b, glyphs_[last]->size()) ? RightEdge(b, 0)
                                                      : OffsetX(b) + GlyphWidth(b) - 1;
        } else {
            end += font_.fixed_advance - 1;
        }
        return end - start + 1;
    }

  private:
    int Advance(std::size_t i, int mode) const {
        if (mode == 1) {
            return font_.fixed_advance;
        }
        const std::uint8_t* a = glyphs_[i]->data();
        const std::uint8_t* b = glyphs_[i + 1]->data();
        const bool a_prop = mode != 3 || proportional_[i];
        const bool b_prop = mode != 3 || proportional_[i + 1];
        if (a_prop && b_prop) {
            int closest = INT_MIN;
            for (int band = 0; band < kBands; ++band) {
                closest = std::max(closest, RightEdge(a, band) - LeftEdge(b, band));
            }
            return closest + font_.spacing + 1;
        }
        if (!a_prop && !b_prop) {
            return font_.digit_width + font_.spacing;
        }
        if (!a_prop) {
            int left = INT_MAX;
            for (int band = 0; band < kBands; ++band) {
                left = std::min(left, LeftEdge(b, band));
            }
            return font_.digit_width + font_.spacing - left;
        }
        int right = INT_MIN;
        for (int band = 0; band < kBands; ++band) {
            right = std::max(right, RightEdge(a, band));
        }
        return right + font_.spacing + 1;
    }

    int Layout(int mode, std::size_t first, std::size_t count) {
        if (count == 0) {
            return 0;
        }
        const std::uint8_t* g0 = glyphs_[first]->data();
        int at = 0;
        if (proportional_[first]) {
            at = -(BandFlag(g0, glyphs_[first]->size()) ? LeftEdge(g0, 0) : OffsetX(g0));
        }
        offsets_[first] = at;
        for (std::size_t i = first; i + 1 < first + count; ++i) {
            at += Advance(i, mode);
            offsets_[i + 1] = at;
        }
        const std::size_t last = first + count - 1;
        const std::uint8_t* g = glyphs_[last]->data();
        if (proportional_[last]) {
            return at + (BandFlag(g, glyphs_[last]->size()) ? RightEdge(g, 0) + 1
                                                            : OffsetX(g) + GlyphWidth(g));
        }
        if (mode == 3) {
            return at + (BandFlag(g, glyphs_[last]->size()) ? RightEdge(g, 0) + 1
                                                            : font_.digit_width + font_.spacing);
        }
        return at + font_.fixed_advance;
    }

    const BakedFont& font_;
    std::vector<const std::vector<std::uint8_t>*> glyphs_;
    std::vector<bool> proportional_;
    std::vector<int> offsets_;
    int width_ = 0;
    char16_t missing_ = 0;
};

// The wrapped lines of a text in a box width, as the display breaks them: the widest line's
// extent and the line count.
struct Wrapped {
    int lines = 0;
    int widest = 0;
};

Wrapped Wrap(const GlyphLine& glyphs, const std::u16string& text, int box_width) {
    Wrapped out;
    const std::size_t count = glyphs.Count();
    const auto is_break = [&](std::size_t i) {
        return text[i] == u'\n' || text[i] == u'-' || i + 1 == count ||
               (text[i] != u' ' && text[i + 1] == u' ');
    };
    std::size_t start = 0;
    bool wrapped = false;
    while (start < count && out.lines < kMaxLines) {
        while (wrapped && start < count && text[start] == u' ') {
            ++start;
        }
        if (start >= count) {
            break;
        }
        wrapped = true;
        long fitting = -1;
        long end = -1;
        std::size_t next = count;
        for (std::size_t i = start; i < count; ++i) {
            if (!is_break(i)) {
                continue;
            }
            const bool feed = text[i] == u'\n';
            const long last = feed ? static_cast<long>(i) - 1 : static_cast<long>(i);
            const bool fits = last < static_cast<long>(start) ||
                              glyphs.Extent(start, static_cast<std::size_t>(last)) <= box_width;
            if (!fits && fitting >= 0) {
                end = fitting;
                next = static_cast<std::size_t>(fitting + 1);
                break;
            }
            if (feed || !fits) {
                end = last;
                next = i + 1;
                wrapped = !feed;
                break;
            }
            fitting = static_cast<long>(i);
            if (i + 1 == count) {
                end = static_cast<long>(i);
                next = count;
            }
        }
        if (end >= static_cast<long>(start)) {
            out.widest = std::max(out.widest, glyphs.Extent(start, static_cast<std::size_t>(end)));
        }
        ++out.lines;
        start = next;
    }
    return out;
}

// ---- The walk over the pages ----------------------------------------------------------------

// A text to check: its key and its strings (1: every language, or 10).
struct Shown {
    std::string key;
    const std::vector<std::u16string>* strings;
};

// The keyed includes an item was reached through, with the choice taken at each: two items that
// took different choices of one include are never drawn together.
using Choices = std::vector<std::pair<const ItemSource*, std::size_t>>;

// Whether two items are known to be drawn together: the keyed choices one was reached through
// are a part of the other's (a choice's items with the page's own, or with each other). Items of
// different keyed includes meet only in the states the code sets, which are not known here.
bool DrawnTogether(const Choices& a, const Choices& b) {
    const Choices& shorter = a.size() <= b.size() ? a : b;
    const Choices& longer = a.size() <= b.size() ? b : a;
    return std::equal(shorter.begin(), shorter.end(), longer.begin());
}

// What a page draws where, for the check that a text's ink stays clear of everything else: a
// text's ink (in one language, or in all for a text of one string), a box, a picture, or the
// line of a frame (the ring between rect and inner).
struct Mark {
    enum class Kind { Ink, Box, Picture, Frame } kind = Kind::Box;
    Rect rect;
    Rect inner;                      // a frame's inside its line
    int language = -1;               // ink: the language; -1 every language
    int anchor_x = 0, anchor_y = 0;  // ink: the text's anchor
    const ItemSource* item = nullptr;
    const std::u16string* text = nullptr;
    std::string key;
    Choices choices;
    bool Meets(const Rect& ink) const {
        const bool touches = ink.left <= rect.right && ink.right >= rect.left &&
                             ink.top <= rect.bottom && ink.bottom >= rect.top;
        if (!touches || kind != Kind::Frame) {
            return touches;
        }
        return !(ink.left >= inner.left && ink.right <= inner.right && ink.top >= inner.top &&
                 ink.bottom <= inner.bottom);
    }
};

class FitChecker {
  public:
    FitChecker(const Sources& sources, const Fonts& fonts, const std::vector<Picture>& pictures,
               int language)
        : s_(sources), fonts_(fonts), language_(language) {
        for (const Picture& picture : pictures) {
            if (picture.bytes.size() >= 4) {
                picture_size_[picture.index] = {picture.bytes[0] | picture.bytes[1] << 8,
                                                picture.bytes[2] | picture.bytes[3] << 8};
            }
        }
        for (const OptionListSource& list : sources.option_lists) {
            lists_[list.id] = &list;
        }
    }

    std::vector<FitProblem> Run() {
        for (const Record& record : s_.records) {
            if (record.is_page && !record.name.empty()) {
                State state;
                Levels areas{{Rect{0, 0, kScreenWidth - 1, kScreenHeight - 1}}};
                std::vector<const Record*> stack;
                page_ = &record;
                marks_.clear();
                Walk(record, state, areas, stack);
                CheckOverlaps();
            }
        }
        return std::move(problems_);
    }

  private:
    void Walk(const Record& record, State& state, const Levels& outer,
              std::vector<const Record*>& stack);
    void Include(const ItemSource& item, State& state, Levels areas,
                 std::vector<const Record*>& stack);
    std::vector<const Record*> TargetsOf(const ItemSource& item) const;
    std::vector<Shown> TextsOf(const ItemSource& item) const;
    void Check(const ItemSource& item, const State& state, const Levels& areas);
    void CheckOne(const ItemSource& item, const State& state, const Levels& areas,
                  const Shown& shown, int language);
    // A mark of the record being walked, kept until the walk reaches its item (drawing order).
    void AddMark(Mark::Kind kind, const ItemSource& item, const Rect& rect, const Rect& inner) {
        Mark mark;
        mark.kind = kind;
        mark.rect = rect;
        mark.inner = inner;
        mark.item = &item;
        mark.choices = choices_;
        pending_.back().push_back(std::move(mark));
    }
    void CheckOverlaps();
    bool Covered(std::size_t m, std::size_t t) const;
    const BakedFont* FontOf(int number) const {
        if (fonts_.slots.empty()) {
            return nullptr;
        }
        const int slot = number >= 0 && number < static_cast<int>(fonts_.slots.size()) ? number : 0;
        return &fonts_.fonts[static_cast<std::size_t>(fonts_.slots[slot])];
    }
    void Report(const ItemSource& item, const Shown& shown, int language, FitProblem::Kind kind,
                int text_size, int field_size, const std::u16string& text) {
        Report(item, shown.key, language, kind, text_size, field_size, text, 0, 0, {});
    }
    void Report(const ItemSource& item, const std::string& key, int language, FitProblem::Kind kind,
                int text_size, int field_size, const std::u16string& text, int room_top,
                int room_bottom, std::string other) {
        // One problem per text, language and kind of check: the tightest place it is shown
        // (the first met for rows).
        FitProblem problem{item.file, item.line, key, language, kind, text_size, field_size, text};
        problem.page = page_ != nullptr ? page_->name : "";
        problem.room_top = room_top;
        problem.room_bottom = room_bottom;
        problem.other = std::move(other);
        const bool rows = kind == FitProblem::Kind::Height || kind == FitProblem::Kind::Overlap;
        const std::string id = key + ":" + std::to_string(language) + (rows ? ":rows" : "");
        const auto found = reported_.find(id);
        if (found == reported_.end()) {
            reported_[id] = problems_.size();
            problems_.push_back(std::move(problem));
        } else if (problems_[found->second].kind == kind &&
                   problems_[found->second].field_size > field_size) {
            problems_[found->second] = std::move(problem);
        }
    }

    const Sources& s_;
    const Fonts& fonts_;
    int language_;
    std::map<int, std::pair<int, int>> picture_size_;
    std::map<int, const OptionListSource*> lists_;
    std::vector<FitProblem> problems_;
    std::map<std::string, std::size_t> reported_;  // key:language -> index into problems_
    std::vector<int> path_;         // the index of the item being walked, per include level
    const Record* page_ = nullptr;  // the page being walked
    std::vector<Mark> marks_;       // what the page draws, in drawing order
    std::vector<std::vector<Mark>> pending_;  // per include level: the record's marks to come
    Choices choices_;                         // the keyed includes the walk is inside
};

// A coordinate whose value the sources fix: given, no base, no variable, no register.
bool Fixed(const CoordSpec& coord) {
    return coord.value.has_value() && !coord.var.has_value() && coord.base == 0 && coord.load == 0;
}

// The box of an item with x..x2, y..y2 after the display's alignment rule; false when the
// sources do not fix it.
bool BoxOf(const ItemSpec& spec, int alignment, Rect& box) {
    for (int c = 0; c < 4; ++c) {
        if (!Fixed(spec.coord[c])) {
            return false;
        }
    }
    int x = *spec.coord[0].value;
    int x2 = *spec.coord[2].value;
    if (In(kAlignedX2, spec.type)) {
        if (alignment == 2) {
            const int shift = (x2 - x) / 2;
            x -= shift;
            x2 -= shift;
        } else if (alignment == 3) {
            x2 = x;
            x = 2 * x - *spec.coord[2].value;
        }
    }
    box = Rect{std::min(x, x2), std::min(*spec.coord[1].value, *spec.coord[3].value),
               std::max(x, x2), std::max(*spec.coord[1].value, *spec.coord[3].value)};
    return true;
}

// The columns of a width block at x by alignment.
Rect WidthBox(int x, int y, int width, int alignment) {
    Rect box{x, y, x + width - 1, y};
    if (alignment == 2) {
        box.left = x - width / 2;
        box.right = x + width - width / 2 - 1;
    } else if (alignment == 3) {
        box.left = x - width + 1;
        box.right = x;
    }
    box.top = -32768;
    box.bottom = 32767;
    return box;
}

void FitChecker::Walk(const Record& record, State& state, const Levels& outer,
                      std::vector<const Record*>& stack) {
    if (stack.size() > kMaxDepth || std::find(stack.begin(), stack.end(), &record) != stack.end()) {
        return;
    }
    stack.push_back(&record);
    path_.push_back(0);
    const auto at = [this](std::size_t index) {
        std::vector<int> order = path_;
        order.back() = static_cast<int>(index);
        return order;
    };
    // The record's own areas, from any of its items (a look often draws its touch area last).
    Levels levels = outer;
    std::vector<Rect>& areas = levels.emplace_back();
    pending_.emplace_back();
    {
        State scan = state;
        for (std::size_t index = 0; index < record.items.size(); ++index) {
            const ItemSource& item = record.items[index];
            const ItemSpec& spec = item.spec;
            if (In(kAlignSet, spec.type) && spec.alignment != 0) {
                scan.alignment = spec.alignment;
            }
            Rect box;
            switch (spec.type) {
                case kFrame:
                case kRoundedFrame:
                    if (BoxOf(spec, scan.alignment, box)) {
                        const int line = std::max<int>(spec.line_width, 1);
                        areas.push_back(Rect{box.left + line, box.top + line, box.right - line,
                                             box.bottom - line, item.line, at(index)});
                        areas.back().edge = line;
                        AddMark(Mark::Kind::Frame, item, box, areas.back());
                    }
                    break;
                case kBox:
                case kBackgroundBox:
                case kRoundedBox:
                case kTouchArea:
                case kClip:
                    if (BoxOf(spec, scan.alignment, box)) {
                        box.line = item.line;
                        box.order = at(index);
                        areas.push_back(box);
                        if (spec.type != kTouchArea && spec.type != kClip) {
                            AddMark(Mark::Kind::Box, item, box, box);
                        }
                    }
                    break;
                case kPicture:
                case kBackgroundPicture: {
                    const auto size = picture_size_.find(spec.reference);
                    if (size != picture_size_.end() && Fixed(spec.coord[0]) &&
                        Fixed(spec.coord[1]) && size->second.first > 1) {
                        int x = *spec.coord[0].value;
                        const int w = size->second.first;
                        if (scan.alignment == 2) {
                            x -= w / 2;
                        } else if (scan.alignment == 3) {
                            x -= w - 1;
                        }
                        areas.push_back(Rect{x, *spec.coord[1].value, x + w - 1,
                                             *spec.coord[1].value + size->second.second - 1,
                                             item.line, at(index)});
                        AddMark(Mark::Kind::Picture, item, areas.back(), areas.back());
                    }
                    break;
                }
                case kInclude:
                case kIncludeByKey:
                case kIncludeTracked:
                    // A key or field the record includes (an item's look): its boxes and frames
                    // stand beside the record's own texts, so a caption must not run into them.
                    for (const Record* target : TargetsOf(item)) {
                        for (const ItemSource& inner : target->items) {
                            const int type = inner.spec.type;
                            const int alignment =
                                inner.spec.alignment != 0 ? inner.spec.alignment : scan.alignment;
                            if ((type == kBox || type == kRoundedBox || type == kFrame ||
                                 type == kRoundedFrame) &&
                                BoxOf(inner.spec, alignment, box)) {
                                box.line = item.line;
                                box.order = at(index);
                                box.beside_only = true;
                                areas.push_back(box);
                            }
                        }
                    }
                    break;
                case kVariableText:
                    // A value the code fills: the label of its row (written on the same source
                    // line, as a row template writes both) must end before its first column,
                    // whatever the value is.
                    if (scan.alignment == 1 && Fixed(spec.coord[0]) && Fixed(spec.coord[1])) {
                        const int x = *spec.coord[0].value;
                        const int y = *spec.coord[1].value;
                        Rect start{x, y, x, y, item.line, at(index)};
                        start.beside_only = true;
                        start.value_start = true;
                        areas.push_back(start);
                    }
                    break;
                default:
                    break;
            }
        }
    }
    for (std::size_t index = 0; index < record.items.size(); ++index) {
        const ItemSource& item = record.items[index];
        const ItemSpec& spec = item.spec;
        path_.back() = static_cast<int>(index);
        for (auto mark = pending_.back().begin(); mark != pending_.back().end();) {
            if (mark->item == &item) {
                marks_.push_back(std::move(*mark));
                mark = pending_.back().erase(mark);
            } else {
                ++mark;
            }
        }
        if (In(kAlignSet, spec.type) && spec.alignment != 0) {
            state.alignment = spec.alignment;
        }
        if (In(kCharModeSet, spec.type) && spec.char_mode != 0) {
            state.char_mode = spec.char_mode;
        }
        if (TypeHasFont(spec.type) && spec.type != 38 && spec.font != 0xFF) {
            state.font = spec.font + 1;
        }
        switch (spec.type) {
            case kText:
            case kVariableText:
            case kTextField:
            case kVariableField:
                Check(item, state, levels);
                break;
            case kInclude:
            case kIncludeByKey:
            case kIncludeTracked:
                Include(item, state, levels, stack);
                break;
            default:
                break;
        }
    }
    pending_.pop_back();
    path_.pop_back();
    stack.pop_back();
}

// The records an include shows: its record, or every member of its family.
std::vector<const Record*> FitChecker::TargetsOf(const ItemSource& item) const {
    std::vector<const Record*> targets;
    if (!item.record.empty()) {
        const auto page = s_.page_by_name.find(item.record);
        if (page != s_.page_by_name.end()) {
            targets.push_back(&s_.records[page->second]);
        }
    } else if (!item.family.empty()) {
        const auto family = s_.family_by_name.find(item.family);
        if (family != s_.family_by_name.end()) {
            for (const Member& member : s_.families[family->second].members) {
                if (member.inline_index >= 0) {
                    targets.push_back(&s_.records[static_cast<std::size_t>(member.inline_index)]);
                } else {
                    const auto page = s_.page_by_name.find(member.record);
                    if (page != s_.page_by_name.end()) {
                        targets.push_back(&s_.records[page->second]);
                    }
                }
            }
        }
    }
    return targets;
}

void FitChecker::Include(const ItemSource& item, State& state, Levels areas,
                         std::vector<const Record*>& stack) {
    const ItemSpec& spec = item.spec;
    if (spec.width && spec.width->width > 0 && Fixed(spec.coord[0]) && Fixed(spec.coord[1])) {
        areas.push_back({});
        areas.back().push_back(WidthBox(*spec.coord[0].value, *spec.coord[1].value,
                                        spec.width->width, state.alignment));
        areas.back().back().order = path_;
    }
    const std::vector<const Record*> targets = TargetsOf(item);
    // Each choice starts from the state before the include; the first choice's state goes on.
    State after = state;
    const bool keyed = item.record.empty();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        State inner = state;
        if (keyed) {
            choices_.emplace_back(&item, i);
        }
        Walk(*targets[i], inner, areas, stack);
        if (keyed) {
            choices_.pop_back();
        }
        if (i == 0) {
            after = inner;
        }
    }
    state = after;
}

std::vector<Shown> FitChecker::TextsOf(const ItemSource& item) const {
    std::vector<Shown> shown;
    if (!item.text.empty()) {
        const auto found = s_.text_by_key.find(item.text);
        if (found != s_.text_by_key.end()) {
            shown.push_back({item.text, &s_.texts[found->second].strings});
        }
        return shown;
    }
    for (const std::string& key : item.shows) {
        const auto found = s_.text_by_key.find(key);
        if (found != s_.text_by_key.end()) {
            shown.push_back({key, &s_.texts[found->second].strings});
        }
    }
    if (item.var.empty()) {
        return shown;
    }
    const auto variable = s_.variables.find(item.var);
    if (variable == s_.variables.end()) {
        return shown;
    }
    for (const int id : variable->second.options) {
        const auto list = lists_.find(id);
        if (list == lists_.end()) {
            continue;
        }
        for (const OptionEntrySource& entry : list->second->entries) {
            if (entry.text >= 0) {
                const Text& text = s_.texts[static_cast<std::size_t>(entry.text)];
                shown.push_back({text.key, &text.strings});
            }
        }
    }
    return shown;
}

void FitChecker::Check(const ItemSource& item, const State& state, const Levels& areas) {
    const std::vector<Shown> shown = TextsOf(item);
    for (const Shown& text : shown) {
        const int count = static_cast<int>(text.strings->size());
        for (int language = 0; language < 10; ++language) {
            if (language_ >= 0 && language != language_) {
                continue;
            }
            // A text of one string is the same in every language: check it once.
            if (count == 1 && language > 0 && language_ < 0) {
                break;
            }
            CheckOne(item, state, areas, text, language);
        }
    }
}

void FitChecker::CheckOne(const ItemSource& item, const State& state, const Levels& levels,
                          const Shown& shown, int language) {
    const BakedFont* font = FontOf(state.font);
    if (font == nullptr || font->glyphs.empty()) {
        return;
    }
    const std::vector<std::u16string>& strings = *shown.strings;
    const std::u16string& text =
        strings[strings.size() == 1 ? 0 : static_cast<std::size_t>(language)];
    const ItemSpec& spec = item.spec;
    const GlyphLine glyphs(*font, state.char_mode, text);
    if (glyphs.Missing() != 0) {
        Report(item, shown, language, FitProblem::Kind::Glyph, glyphs.Missing(), state.font, text);
        return;
    }
    if (spec.type == kTextField || spec.type == kVariableField) {
        Rect box;
        if (!BoxOf(spec, state.alignment, box)) {
            return;
        }
        const int width = box.right - box.left + 1;
        const Wrapped wrapped = Wrap(glyphs, text, width);
        if (wrapped.widest > width) {
            Report(item, shown, language, FitProblem::Kind::Width, wrapped.widest, width, text);
            return;
        }
        int pitch = static_cast<std::int8_t>(spec.text_field[2]);
        if (spec.text_field[3] != 0) {
            pitch = static_cast<std::int8_t>(
                static_cast<std::uint8_t>(spec.text_field[2] + font->line_height));
        }
        const int height = box.bottom - box.top + 1;
        if (pitch > 0 && wrapped.lines > 0) {
            const int room =
                height < font->line_height ? 0 : (height - font->line_height) / pitch + 1;
            if (wrapped.lines > room) {
                Report(item, shown, language, FitProblem::Kind::Lines, wrapped.lines, room, text);
            }
        }
        return;
    }
    const int w = glyphs.Width();
    if (text.empty()) {
        return;
    }
    const bool width_block = spec.width && spec.width->width > 0;
    if (width_block && w > spec.width->width) {
        Report(item, shown, language, FitProblem::Kind::Width, w, spec.width->width, text);
        return;
    }
    if (!Fixed(spec.coord[0]) || !Fixed(spec.coord[1])) {
        return;
    }
    const int x = *spec.coord[0].value;
    const int y = *spec.coord[1].value;
    int left = x;
    if (state.alignment == 2) {
        left = x - w / 2;
    } else if (state.alignment == 3) {
        left = x + 1 - w;
    }
    const int right = left + w - 1;
    const Rect* area = nullptr;
    for (auto level = levels.rbegin(); level != levels.rend() && area == nullptr; ++level) {
        for (const bool same_line : {true, false}) {
            for (const Rect& candidate : *level) {
                if (!candidate.beside_only && candidate.Holds(x, y) &&
                    (!same_line || candidate.line == item.line) &&
                    (area == nullptr || candidate.Area() < area->Area())) {
                    area = &candidate;
                }
            }
            if (area != nullptr) {
                break;
            }
        }
    }
    if (area == nullptr) {
        return;
    }
    // Rows: the glyphs' ink as baked, placed from the line top (the anchor less the ascent), must
    // lie inside the area's rows, a row clear of a frame's line; and it must stay clear of what
    // else the page draws there (checked when the page is walked: CheckOverlaps).
    const int margin = area->edge > 0 ? 1 : 0;
    int ink_top = 0;
    int ink_bottom = 0;
    if (glyphs.InkRows(ink_top, ink_bottom)) {
        ink_top += y - font->ascent;
        ink_bottom += y - font->ascent;
        const int room_top = area->top + margin;
        const int room_bottom = area->bottom - margin;
        if (ink_top < room_top || ink_bottom > room_bottom) {
            Report(item, shown.key, language, FitProblem::Kind::Height, ink_top, ink_bottom, text,
                   room_top, room_bottom, {});
        }
        Mark mark;
        mark.kind = Mark::Kind::Ink;
        mark.rect = Rect{left, ink_top, right, ink_bottom};
        mark.language = strings.size() == 1 ? -1 : language;
        mark.anchor_x = x;
        mark.anchor_y = y;
        mark.item = &item;
        mark.text = &text;
        mark.key = shown.key;
        mark.choices = choices_;
        marks_.push_back(std::move(mark));
    }
    if (width_block) {
        return;
    }
    // Neighbours: areas drawn after the chosen one, inside it, on the text's rows, left or right of
    // the anchor, narrow the room by kNeighbourGap columns more (a caption must not run into the
    // field beside it, nor end on its frame; a label must end before the value right of it
    // begins; what the chosen area covers does not count). The keys and fields a record includes
    // count for the record's own texts only: a text of an included choice meets them only in the
    // choices drawn together, which are not known here.
    int room_left = area->left + margin;
    int room_right = area->right - margin;
    const int top = y - font->ascent;
    const int bottom = top + font->line_height - 1;
    for (const std::vector<Rect>& level : levels) {
        for (const Rect& other : level) {
            if ((other.beside_only && &level != &levels.back()) || &other == area ||
                (other.value_start && other.line != item.line) || other.order <= area->order ||
                other.Holds(x, y) || other.bottom < top || other.top > bottom ||
                other.left < area->left || other.right > area->right) {
                continue;
            }
            if (other.left > x) {
                // A value's first column is its ink's: a label must only end before it.
                const int gap = other.value_start ? 0 : kNeighbourGap;
                room_right = std::min(room_right, other.left - other.edge - 1 - gap);
            } else if (other.right < x && !other.value_start) {
                room_left = std::max(room_left, other.right + other.edge + 1 + kNeighbourGap);
            }
        }
    }
    if (left >= room_left && right <= room_right) {
        return;
    }
    int field = room_right - room_left + 1;
    if (state.alignment == 1) {
        field = room_right - x + 1;
    } else if (state.alignment == 3) {
        field = x - room_left + 1;
    } else {
        field = 2 * std::min(x - room_left, room_right - x) + 1;
    }
    Report(item, shown, language, FitProblem::Kind::Width, w, field, text);
}

// A text's ink meets what else its page draws on its rows: a box, a picture or a frame's line that
// does not hold its anchor (what holds it is its own box, checked above), or another text's ink
// in the same language, a row or more apart (the next row must not touch it). Items that took
// different choices of a keyed include are never drawn together; the texts of one item (an
// option list's) are alternatives too.
// Whether what mark m draws under text t's ink is painted over before the text: by a box drawn
// after it that holds the text's anchor (a popup's window over the screen's bar) and covers
// where the two meet.
bool FitChecker::Covered(std::size_t m, std::size_t t) const {
    const Mark& ink = marks_[t];
    const Rect& under = marks_[m].rect;
    const Rect meet{std::max(ink.rect.left, under.left), std::max(ink.rect.top, under.top),
                    std::min(ink.rect.right, under.right), std::min(ink.rect.bottom, under.bottom)};
    for (std::size_t h = m + 1; h < t; ++h) {
        const Mark& box = marks_[h];
        if (box.kind == Mark::Kind::Box && box.rect.Holds(ink.anchor_x, ink.anchor_y) &&
            box.rect.Holds(meet.left, meet.top) && box.rect.Holds(meet.right, meet.bottom) &&
            DrawnTogether(box.choices, ink.choices)) {
            return true;
        }
    }
    return false;
}

void FitChecker::CheckOverlaps() {
    const auto what = [](const Mark& mark) {
        const char* kinds[] = {"text", "box", "picture", "frame"};
        std::string name = kinds[static_cast<int>(mark.kind)];
        if (mark.kind == Mark::Kind::Ink) {
            name += " " + mark.key;
        }
        return name + " at " + mark.item->file + ":" + std::to_string(mark.item->line);
    };
    for (std::size_t t = 0; t < marks_.size(); ++t) {
        const Mark& ink = marks_[t];
        if (ink.kind != Mark::Kind::Ink) {
            continue;
        }
        for (std::size_t m = 0; m < marks_.size(); ++m) {
            const Mark& other = marks_[m];
            if (other.item == ink.item) {
                continue;
            }
            bool meets = false;
            if (other.kind == Mark::Kind::Ink) {
                // Each pair once, at the text drawn later.
                if (m > t ||
                    (other.language >= 0 && ink.language >= 0 && other.language != ink.language)) {
                    continue;
                }
                meets = ink.rect.left <= other.rect.right && ink.rect.right >= other.rect.left &&
                        ink.rect.top <= other.rect.bottom + 1 &&
                        ink.rect.bottom + 1 >= other.rect.top;
            } else if (other.kind != Mark::Kind::Picture) {
                meets = !other.rect.Holds(ink.anchor_x, ink.anchor_y) && other.Meets(ink.rect) &&
                        !Covered(m, t);
            }
            if (!meets || !DrawnTogether(ink.choices, other.choices)) {
                continue;
            }
            const int language = ink.language >= 0 ? ink.language : std::max(other.language, 0);
            Report(*ink.item, ink.key, language, FitProblem::Kind::Overlap, ink.rect.top,
                   ink.rect.bottom, *ink.text, other.rect.top, other.rect.bottom, what(other));
        }
    }
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace

const char* LanguageCode(int language) {
    return language >= 0 && language < 10 ? kLanguages[language] : "?";
}

int LanguageIndex(const std::string& code) {
    for (int language = 0; language < 10; ++language) {
        if (code == kLanguages[language]) {
            return language;
        }
    }
    return -1;
}

std::vector<FitProblem> CheckTextFit(const Sources& sources, const Fonts& fonts,
                                     const std::vector<Picture>& pictures, int language) {
    return FitChecker(sources, fonts, pictures, language).Run();
}

std::string FitMessage(const FitProblem& p) {
    return p.file + ":" + std::to_string(p.line) + ": error: " + FitDetail(p);
}

std::string FitDetail(const FitProblem& p) {
    std::string message = "text " + p.key + " (" + LanguageCode(p.language) + ")";
    char code[16];
    switch (p.kind) {
        case FitProblem::Kind::Width:
            return message + " is " + std::to_string(p.text_size) + " px, the field " +
                   std::to_string(p.field_size) + " px";
        case FitProblem::Kind::Lines:
            return message + " is " + std::to_string(p.text_size) + " lines, the field " +
                   std::to_string(p.field_size) + " lines";
        case FitProblem::Kind::Glyph:
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(p.text_size));
            return message + " uses " + code + ", which font " + std::to_string(p.field_size) +
                   " lacks";
        case FitProblem::Kind::Height:
            return message + " on page " + p.page + " is inked on rows " +
                   std::to_string(p.text_size) + ".." + std::to_string(p.field_size) +
                   ", its box rows " + std::to_string(p.room_top) + ".." +
                   std::to_string(p.room_bottom);
        case FitProblem::Kind::Overlap:
            return message + " on page " + p.page + ", inked on rows " +
                   std::to_string(p.text_size) + ".." + std::to_string(p.field_size) +
                   ", meets the " + p.other + " (rows " + std::to_string(p.room_top) + ".." +
                   std::to_string(p.room_bottom) + ")";
    }
    return message;
}

std::string FitReportLine(const FitProblem& p) {
    std::string sizes;
    const auto rows = [](int first, int last) {
        return "rows " + std::to_string(first) + ".." + std::to_string(last);
    };
    if (p.kind == FitProblem::Kind::Height) {
        sizes = rows(p.text_size, p.field_size) + "\t" + rows(p.room_top, p.room_bottom);
    } else if (p.kind == FitProblem::Kind::Overlap) {
        sizes = rows(p.text_size, p.field_size) + "\t" + p.other + " " +
                rows(p.room_top, p.room_bottom);
    } else if (p.kind == FitProblem::Kind::Glyph) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(p.text_size));
        sizes = std::string(code) + "\tfont " + std::to_string(p.field_size);
    } else {
        const char* unit = p.kind == FitProblem::Kind::Lines ? " lines" : "";
        sizes = std::to_string(p.text_size) + unit + "\t" + std::to_string(p.field_size) + unit;
    }
    std::string text = Utf8(p.text);
    for (char& ch : text) {
        if (ch == '\t' || ch == '\n') {
            ch = ' ';
        }
    }
    return p.key + "\t" + LanguageCode(p.language) + "\t" + sizes + "\t" + p.file + ":" +
           std::to_string(p.line) + "\t" + text;
}

}  // namespace uidb
