// The font baker: fonts.yaml and the face files it names become monochrome glyph records.
//
// A glyph record: bytes 0-4 the left edge of the ink in five bands, 5-9 the right edge (columns
// from the glyph origin, signed), 10 the bitmap's x offset (signed), 11 its width, 12 its y
// offset below the line top, 13 its height, then ceil(h / 8) bytes of flags (bit 0: the ink
// extent comes from the band edges; bit k: row k repeats row k - 1) and the distinct rows,
// ceil(w / 8) bytes each, the leftmost pixel in the most significant bit.
//
// Banding: the five bands are equal slices of the line height from the line top. A band without
// ink takes the glyph's whole ink extent, so that it never lets the next glyph come closer than
// the ink allows. Inked glyphs leave the band flag clear (their extent is the bitmap's); blank
// glyphs set it, with edges 0 .. advance - 1, so that proportional layout gives them their width.
// Glyphs of the CJK face claim their cell in every band (left edge 0, right edge the advance less
// the font's spacing and 1), so that proportional layout sets them one cell apart.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "uidb_model.h"
#include "uidb_sources.h"

namespace uidb {

namespace {

namespace fs = std::filesystem;

constexpr int kBands = 5;
constexpr const char* kFontRoot = "/usr/share/fonts";
// Faces above this size would not fit the signed bytes of a glyph record.
constexpr int kMaxPixelSize = 64;

// A glyph as pixels: ink rows of w columns, placed relative to the glyph origin and line top.
struct Bitmap {
    int x = 0;  // left column from the origin
    int y = 0;  // top row below the line top
    int w = 0;
    int h = 0;
    std::vector<std::vector<bool>> rows;
    int advance = 0;
    // For a glyph of the CJK face: the right edge its bands claim however little ink it has
    // (-1: the ink's own edges), so that proportional layout sets these characters in their
    // square cells as the script expects instead of packing narrow kana against each other.
    int cell_right = -1;
};

std::string CodeName(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// Drops blank rows and columns at the edges; an inkless bitmap becomes 0 x 0.
void Trim(Bitmap& b) {
    int top = b.h, bottom = -1, left = b.w, right = -1;
    for (int r = 0; r < b.h; ++r) {
        for (int c = 0; c < b.w; ++c) {
            if (b.rows[r][c]) {
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                left = std::min(left, c);
                right = std::max(right, c);
            }
        }
    }
    if (bottom < 0) {
        b.rows.clear();
        b.x = b.y = b.w = b.h = 0;
        return;
    }
    std::vector<std::vector<bool>> rows;
    for (int r = top; r <= bottom; ++r) {
        rows.emplace_back(b.rows[r].begin() + left, b.rows[r].begin() + right + 1);
    }
    b.rows = std::move(rows);
    b.x += left;
    b.y += top;
    b.w = right - left + 1;
    b.h = bottom - top + 1;
}

std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::vector<std::uint8_t> EncodeGlyph(const Bitmap& b, int line_height) {
    std::vector<std::uint8_t> record(14, 0);
    for (int band = 0; band < kBands; ++band) {
        const int first = band * line_height / kBands;
        const int last = (band + 1) * line_height / kBands - 1;
        int left = b.x, right = b.x + b.w - 1;  // an empty band takes the whole extent
        int ink_left = 1 << 20, ink_right = -(1 << 20);
        for (int r = 0; r < b.h; ++r) {
            const int row = std::clamp(b.y + r, 0, line_height - 1);
            if (row < first || row > last) {
                continue;
            }
            for (int c = 0; c < b.w; ++c) {
                if (b.rows[r][c]) {
                    ink_left = std::min(ink_left, b.x + c);
                    ink_right = std::max(ink_right, b.x + c);
                }
            }
        }
        if (ink_right >= ink_left) {
            left = ink_left;
            right = ink_right;
        }
        if (b.cell_right >= 0) {
            left = std::min(left, 0);
            right = std::max(right, b.cell_right);
        }
        record[band] = Byte(left);
        record[5 + band] = Byte(right);
    }
    record[10] = Byte(b.x);
    record[11] = Byte(b.w);
    record[12] = Byte(b.y);
    record[13] = Byte(b.h);
    std::vector<std::uint8_t> flags((b.h + 7) / 8, 0);
    std::vector<std::uint8_t> rows;
    const int row_bytes = (b.w + 7) / 8;
    for (int r = 0; r < b.h; ++r) {
        if (r > 0 && b.rows[r] == b.rows[r - 1]) {
            flags[r / 8] |= static_cast<std::uint8_t>(1U << (r % 8));
            continue;
        }
        for (int byte = 0; byte < row_bytes; ++byte) {
            std::uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int c = byte * 8 + bit;
                if (c < b.w && b.rows[r][c]) {
                    bits |= static_cast<std::uint8_t>(0x80U >> bit);
                }
            }
            rows.push_back(bits);
        }
    }
    record.insert(record.end(), flags.begin(), flags.end());
    record.insert(record.end(), rows.begin(), rows.end());
    return record;
}

// A blank glyph: band flag set (one flag byte), edges 0 .. advance - 1.
std::vector<std::uint8_t> BlankGlyph(int advance) {
    std::vector<std::uint8_t> record(15, 0);
    for (int band = 0; band < kBands; ++band) {
        record[5 + band] = Byte(advance - 1);
    }
    record[14] = 1;
    return record;
}

std::vector<std::uint8_t> Encode(const Bitmap& b, int line_height) {
    return b.w == 0 || b.h == 0 ? BlankGlyph(b.advance) : EncodeGlyph(b, line_height);
}

class FreeTypeLibrary {
  public:
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&library_) != 0) {
            throw SourceError("fonts.yaml", 0, "FreeType does not start");
        }
    }
    ~FreeTypeLibrary() { FT_Done_FreeType(library_); }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    FT_Library get() const { return library_; }

  private:
    FT_Library library_ = nullptr;
};

class Face {
  public:
    Face(FT_Library library, const std::string& file, int line, const std::string& path,
         int pixel_size)
        : path_(path) {
        if (FT_New_Face(library, path.c_str(), 0, &face_) != 0) {
            throw SourceError(file, line, "cannot read the face " + path);
        }
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
            FT_Done_Face(face_);
            throw SourceError(file, line,
                              path + " has no size of " + std::to_string(pixel_size) + " px");
        }
    }
    ~Face() { FT_Done_Face(face_); }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    bool Has(char32_t code) const { return FT_Get_Char_Index(face_, code) != 0; }
    int Ascender() const { return static_cast<int>((face_->size->metrics.ascender + 63) >> 6); }
    int Descender() const { return static_cast<int>((-face_->size->metrics.descender + 63) >> 6); }

    // The monochrome bitmap of a glyph index, placed from the baseline (y is rows above it,
    // negated later once the ascent is known).
    Bitmap Render(FT_UInt index) const {
        if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            throw SourceError(path_, 0, "FreeType cannot render glyph " + std::to_string(index));
        }
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Bitmap b;
        b.x = slot->bitmap_left;
        b.y = -slot->bitmap_top;
        b.w = static_cast<int>(bitmap.width);
        b.h = static_cast<int>(bitmap.rows);
        b.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        for (int r = 0; r < b.h; ++r) {
            const unsigned char* row = bitmap.buffer + r * bitmap.pitch;
            std::vector<bool> pixels(b.w);
            for (int c = 0; c < b.w; ++c) {
                pixels[c] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                ? (row[c / 8] & (0x80 >> (c % 8))) != 0
                                : row[c] >= 128;
            }
            b.rows.push_back(std::move(pixels));
        }
        Trim(b);
        return b;
    }
    Bitmap RenderChar(char32_t code) const { return Render(FT_Get_Char_Index(face_, code)); }

  private:
    std::string path_;
    FT_Face face_ = nullptr;
};

std::string FacePath(const std::string& name) {
    const fs::path path(name);
    return path.is_absolute() ? name : (fs::path(kFontRoot) / path).string();
}

int IntField(const std::string& file, const YAML::Node& map, const char* key, int low, int high,
             int fallback, bool required) {
    const YAML::Node node = map[key];
    if (!node) {
        if (required) {
            throw SourceError(file, Line(map), std::string("missing field \"") + key + "\"");
        }
        return fallback;
    }
    int value = 0;
    try {
        value = node.as<int>();
    } catch (const YAML::Exception&) {
        throw SourceError(file, Line(node), std::string(key) + " is a number");
    }
    if (value < low || value > high) {
        throw SourceError(
            file, Line(node),
            std::string(key) + " must lie in " + std::to_string(low) + ".." + std::to_string(high));
    }
    return value;
}

void CheckKeys(const std::string& file, const YAML::Node& map,
               std::initializer_list<const char*> keys) {
    if (!map.IsMap()) {
        throw SourceError(file, Line(map), "a map is expected");
    }
    for (const auto& entry : map) {
        const std::string key = entry.first.Scalar();
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; })) {
            throw SourceError(file, Line(entry.first), "unknown field \"" + key + "\"");
        }
    }
}

// A face file's font: the base characters, the texts' characters, and for a CJK font the CJK
// characters of the texts from the CJK face: the font's own (its cjk_face, a face drawn for its
// size) where it has them, else the common one.
BakedFont BakeFace(FT_Library library, const std::string& file, const YAML::Node& node,
                   BakedFont font, const std::vector<char32_t>& characters,
                   const std::string& cjk_path, int cjk_size, const std::string& own_cjk_path,
                   int own_cjk_size, Fonts& fonts) {
    const int line = Line(node);
    const Face face(library, file, line, font.file, font.pixel_size);
    std::unique_ptr<Face> cjk;
    std::unique_ptr<Face> common;  // the common CJK face behind the font's own
    if (font.cjk) {
        if (cjk_path.empty() && own_cjk_path.empty()) {
            throw SourceError(file, line, "a CJK font needs the cjk_face section");
        }
        if (!own_cjk_path.empty()) {
            cjk = std::make_unique<Face>(library, file, line, own_cjk_path, own_cjk_size);
            fonts.inputs.push_back(own_cjk_path);
            font.cjk_file = own_cjk_path;
            font.cjk_size = own_cjk_size;
            if (!cjk_path.empty()) {
                common = std::make_unique<Face>(library, file, line, cjk_path, cjk_size);
            }
        } else {
            cjk = std::make_unique<Face>(library, file, line, cjk_path, cjk_size);
        }
    }
    fonts.inputs.push_back(font.file);
    std::vector<std::pair<char32_t, Bitmap>> glyphs;
    int ascent = face.Ascender(), descent = face.Descender();
    if (cjk) {
        ascent = std::max(ascent, cjk->Ascender());
        descent = std::max(descent, cjk->Descender());
    }
    for (const char32_t code : characters) {
        const bool wide = IsCjk(code);
        if (wide && !font.cjk) {
            continue;
        }
        const Face* source = &face;
        if (!face.Has(code) && wide) {
            source = common && !cjk->Has(code) ? common.get() : cjk.get();
        }
        if (!source->Has(code)) {
            throw SourceError(file, line,
                              "font \"" + font.name + "\" (" +
                                  fs::path(font.file).filename().string() + ") lacks " +
                                  CodeName(code));
        }
        Bitmap b = source->RenderChar(code);
        if (source == cjk.get() || source == common.get()) {
            // The cell's width less the font's spacing, which layout adds between glyphs.
            b.cell_right = b.advance - 1 - font.spacing;
        }
        if (b.h > 0) {
            ascent = std::max(ascent, -b.y);
            descent = std::max(descent, b.y + b.h);
        }
        glyphs.emplace_back(code, std::move(b));
    }
    Bitmap missing = face.Render(0);
    if (missing.h > 0) {
        ascent = std::max(ascent, -missing.y);
        descent = std::max(descent, missing.y + missing.h);
    }
    const int underline_rows = font.pixel_size >= 20 ? 2 : 1;
    descent = std::max(descent, 1 + underline_rows);
    font.line_height = Byte(ascent + descent);
    font.ascent = Byte(ascent);
    font.underline_first = Byte(ascent + 1);
    font.underline_last = Byte(ascent + underline_rows);
    int fixed = 0, digit = 0;
    for (auto& [code, b] : glyphs) {
        if (b.h > 0) {
            b.y += ascent;
        }
        fixed = std::max(fixed, b.advance);
        if (code >= U'0' && code <= U'9') {
            digit = std::max(digit, b.advance);
        }
    }
    if (missing.h > 0) {
        missing.y += ascent;
    }
    font.fixed_advance = Byte(fixed);
    font.digit_width = Byte(digit);
    font.glyphs.push_back(Encode(missing, font.line_height));
    for (const auto& [code, b] : glyphs) {
        font.codes.push_back(static_cast<std::uint16_t>(code));
        font.glyphs.push_back(Encode(b, font.line_height));
    }
    return font;
}

// A font drawn in the sources: metrics as stated, glyphs as rows of '#' (ink) and '.'.
BakedFont DrawnFont(const std::string& file, const YAML::Node& node, BakedFont font) {
    CheckKeys(file, node,
              {"fixed_advance", "line_height", "ascent", "underline", "digit_width", "spacing",
               "glyphs"});
    font.fixed_advance = Byte(IntField(file, node, "fixed_advance", 0, 255, 0, true));
    font.line_height = Byte(IntField(file, node, "line_height", 1, 255, 0, true));
    font.ascent = Byte(IntField(file, node, "ascent", 0, font.line_height, 0, true));
    font.digit_width = Byte(IntField(file, node, "digit_width", 0, 255, 0, true));
    font.spacing = Byte(IntField(file, node, "spacing", 0, 255, 0, false));
    const YAML::Node underline = node["underline"];
    if (!underline || !underline.IsSequence() || underline.size() != 2) {
        throw SourceError(file, Line(node), "underline is [first row, last row]");
    }
    font.underline_first = Byte(underline[0].as<int>());
    font.underline_last = Byte(underline[1].as<int>());
    std::map<int, std::vector<std::uint8_t>> glyphs;
    glyphs[0] = BlankGlyph(0);
    for (const YAML::Node& g : node["glyphs"]) {
        CheckKeys(file, g, {"code", "x", "y", "advance", "rows"});
        const int code = IntField(file, g, "code", 0, 0xFFFF, 0, true);
        Bitmap b;
        b.x = IntField(file, g, "x", -128, 127, 0, false);
        b.y = IntField(file, g, "y", 0, 255, 0, false);
        b.advance = IntField(file, g, "advance", 0, 255, 0, false);
        for (const YAML::Node& row : g["rows"]) {
            const std::string text = row.Scalar();
            if (!b.rows.empty() && static_cast<int>(text.size()) != b.w) {
                throw SourceError(file, Line(row), "rows of a glyph have one length");
            }
            b.w = static_cast<int>(text.size());
            std::vector<bool> pixels;
            for (const char ch : text) {
                pixels.push_back(ch == '#');
            }
            b.rows.push_back(std::move(pixels));
        }
        b.h = static_cast<int>(b.rows.size());
        Trim(b);
        if (!glyphs.emplace(code, Encode(b, font.line_height)).second && code != 0) {
            throw SourceError(file, Line(g), "glyph " + CodeName(code) + " given twice");
        }
        if (code == 0) {
            glyphs[0] = Encode(b, font.line_height);
        }
    }
    for (auto& [code, record] : glyphs) {
        if (code != 0) {
            font.codes.push_back(static_cast<std::uint16_t>(code));
        }
        font.glyphs.push_back(std::move(record));
    }
    return font;
}

}  // namespace

std::vector<char32_t> BaseCharacters() {
    std::vector<char32_t> base;
    for (char32_t code = 0x20; code <= 0x7E; ++code) {
        base.push_back(code);
    }
    for (const char32_t code : {U'\u00B0', U'\u00B5', U'\u03A9', U'\u2082', U'\u2083'}) {
        base.push_back(code);
    }
    return base;
}

bool IsCjk(char32_t code) {
    return (code >= 0x1100 && code <= 0x11FF) || (code >= 0x2E80 && code <= 0x9FFF) ||
           (code >= 0xA960 && code <= 0xA97F) || (code >= 0xAC00 && code <= 0xD7FF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFE30 && code <= 0xFE4F) ||
           (code >= 0xFF00 && code <= 0xFFEF);
}

Fonts BakeFonts(const std::string& source_dir, const std::vector<char32_t>& text_characters) {
    Fonts fonts;
    const std::string file = (fs::path(source_dir) / "fonts.yaml").string();
    if (!fs::exists(file)) {
        return fonts;
    }
    const YAML::Node root = LoadYaml(file);
    CheckKeys(file, root, {"cjk_face", "fonts", "slots"});
    std::string cjk_path;
    int cjk_size = 16;
    if (const YAML::Node cjk = root["cjk_face"]) {
        CheckKeys(file, cjk, {"face", "size"});
        if (!cjk["face"]) {
            throw SourceError(file, Line(cjk), "missing field \"face\"");
        }
        cjk_path = FacePath(cjk["face"].Scalar());
        cjk_size = IntField(file, cjk, "size", 4, kMaxPixelSize, 16, false);
        fonts.cjk_file = cjk_path;
        fonts.inputs.push_back(cjk_path);
    }
    std::set<char32_t> subset(text_characters.begin(), text_characters.end());
    for (const char32_t code : BaseCharacters()) {
        subset.insert(code);
    }
    const std::vector<char32_t> characters(subset.begin(), subset.end());

    const YAML::Node list = root["fonts"];
    if (!list || !list.IsMap()) {
        throw SourceError(file, Line(root), "fonts is a map of name: font");
    }
    std::unique_ptr<FreeTypeLibrary> library;
    std::map<std::string, int> by_name;
    for (const auto& entry : list) {
        BakedFont font;
        font.name = entry.first.Scalar();
        if (!IsName(font.name)) {
            throw SourceError(file, Line(entry.first), "bad font name \"" + font.name + "\"");
        }
        const YAML::Node node = entry.second;
        if (node["glyphs"]) {
            font = DrawnFont(file, node, std::move(font));
        } else {
            CheckKeys(file, node, {"face", "size", "spacing", "cjk", "cjk_face"});
            if (!node["face"]) {
                throw SourceError(file, Line(node), "missing field \"face\"");
            }
            font.file = FacePath(node["face"].Scalar());
            font.pixel_size = IntField(file, node, "size", 4, kMaxPixelSize, 0, true);
            font.spacing = Byte(IntField(file, node, "spacing", 0, 4, 0, false));
            font.cjk = node["cjk"] && node["cjk"].as<bool>();
            std::string own_cjk_path;
            int own_cjk_size = 0;
            if (const YAML::Node own = node["cjk_face"]) {
                CheckKeys(file, own, {"face", "size"});
                if (!own["face"]) {
                    throw SourceError(file, Line(own), "missing field \"face\"");
                }
                own_cjk_path = FacePath(own["face"].Scalar());
                own_cjk_size = IntField(file, own, "size", 4, kMaxPixelSize, 0, true);
            }
            if (!library) {
                library = std::make_unique<FreeTypeLibrary>();
            }
            font = BakeFace(library->get(), file, node, std::move(font), characters, cjk_path,
                            cjk_size, own_cjk_path, own_cjk_size, fonts);
        }
        by_name[font.name] = static_cast<int>(fonts.fonts.size());
        fonts.fonts.push_back(std::move(font));
    }
    const YAML::Node slots = root["slots"];
    if (!slots || !slots.IsSequence() || static_cast<int>(slots.size()) != kFontCount) {
        throw SourceError(
            file, Line(slots ? slots : root),
            "slots lists the fonts of all " + std::to_string(kFontCount) + " font numbers");
    }
    for (const YAML::Node& slot : slots) {
        const auto found = by_name.find(slot.Scalar());
        if (found == by_name.end()) {
            throw SourceError(file, Line(slot), "unknown font \"" + slot.Scalar() + "\"");
        }
        fonts.slots.push_back(found->second);
    }
    if (fonts.slots[0] != fonts.slots[19]) {
        throw SourceError(file, Line(slots), "font numbers 0 and 19 show the same font");
    }
    return fonts;
}

}  // namespace uidb
