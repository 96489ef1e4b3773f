// The database compiler as the build runs it: each rule a bad source breaks fails with the
// file:line of the fault and writes nothing; good sources give the same bytes on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "plat_process.h"

namespace {

namespace fs = std::filesystem;

// The texts.csv header the compiler demands: id, key, English, nine further language columns and a
// note, 13 columns in all. A row such as "1,hello,Hello,,,,,,,,,," fills id, key and English and
// leaves the rest empty.
constexpr const char* kHeader = "id,key,en,zh,fr,de,it,es,pt,ru,ja,ko,note\n";
// The files that the success and same-bytes tests look for; db_option_lists.h, which the option
// and unit tests read, is not in this list.
constexpr const char* kOutputs[] = {"db.cpp", "db_text_ids.h", "db_page_ids.h", "db_variables.h",
                                    "db_items.inc"};

// Reads a file whole with its bytes unchanged; a missing file reads as an empty string, which
// every find on it then misses.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// n lines "<indent>- <item>\n", # in the item replaced by the line's number.
std::string Items(int n, const std::string& item, const std::string& indent = "      ") {
    // Only the first # in an item is numbered: Items(2, "{type: point, x: #}") gives two lines
    // with x: 0 and x: 1, each under the default six-space indent.
    std::string text;
    for (int i = 0; i < n; ++i) {
        std::string line = item;
        const auto at = line.find("#");
        if (at != std::string::npos) {
            line.replace(at, 1, std::to_string(i));
        }
        text += indent + "- " + line + "\n";
    }
    return text;
}

std::string Page(const std::string& name, const std::string& items) {
    return "  - name: " + name + "\n    items:\n" + items;
}

// A face read from a file, for the cases that check which characters a real face covers.
constexpr const char* kFace = "truetype/dejavu/DejaVuSans.ttf";
// A drawn font named one, with metrics and no glyphs, used by the slot cases.
constexpr const char* kDrawn =
    "  one: {fixed_advance: 5, line_height: 8, ascent: 6, underline: [7, 7], digit_width: 5, "
    "glyphs: []}\n";

// fonts.yaml with the given fonts (lines under "fonts:"), slot 0 and 19 as given, the others
// as slot 0.
std::string Fonts(const std::string& fonts, const std::string& slot0, const std::string& slot19) {
    // The slot list always has 41 entries, the database's font count; every entry but index 19
    // names slot0, so Fonts(f, "one", "other") puts other only at 19.
    std::string slots = "slots: [";
    for (int i = 0; i < 41; ++i) {
        slots += (i > 0 ? ", " : "") + (i == 19 ? slot19 : slot0);
    }
    return "fonts:\n" + fonts + slots + "]\n";
}

// A PNG of the given colour type (0 grey, 2 RGB) and bit depth whose samples are `samples`, row
// by row, each sample one byte (packed for depths below 8).
std::string Png(int width, int height, int colour_type, int depth,
                const std::vector<std::uint8_t>& samples) {
    // PNG stores integers big-endian, so u32 emits the high byte first.
    const auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // A chunk is its data length, its four-letter kind, the data, and a CRC-32 over kind and data
    // together, as PNG lays it out.
    const auto chunk = [&u32](const std::string& kind, const std::string& data) {
        const std::string body = kind + data;
        const auto crc =
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return u32(static_cast<std::uint32_t>(data.size())) + body +
               u32(static_cast<std::uint32_t>(crc));
    };
    // Colour type 2 has three samples per pixel; grey has one.
    const int channels = colour_type == 2 ? 3 : 1;
    const int per_row = width * channels;
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Each scanline opens with filter byte 0, so the rows are stored unfiltered.
        raw += '\0';
        std::uint32_t bits = 0;
        int count = 0;
        for (int i = 0; i < per_row; ++i) {
            // Samples fill a byte from the high bits down: at depth 4, samples 0 then 1 make the
            // byte 0x01; at depth 8 each sample is a byte of its own.
            bits = bits << depth | samples[static_cast<std::size_t>(y * per_row + i)];
            count += depth;
            if (count == 8) {
                raw += static_cast<char>(bits);
                bits = 0;
                count = 0;
            }
        }
        // A row that ends part way through a byte is padded with zero bits on the right.
        if (count > 0) {
            raw += static_cast<char>(bits << (8 - count));
        }
    }
    // The data is compressed into a buffer of zlib's worst-case size, which is then cut to the
    // size that compress reports.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(size);
    // IHDR holds width, height, bit depth, colour type and three zero bytes for compression,
    // filter and interlace.
    const std::string header =
        u32(static_cast<std::uint32_t>(width)) + u32(static_cast<std::uint32_t>(height)) +
        std::string{static_cast<char>(depth), static_cast<char>(colour_type), 0, 0, 0};
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

// A 20 x 20 8-bit grey picture of one level with one pixel at (3, 2) of another.
std::string GreyIcon(std::uint8_t level, std::uint8_t odd_pixel, int height = 20) {
    // The picture is always 20 wide, and height lets a case make it the wrong size; pixel (3, 2)
    // is sample 2 * 20 + 3, row first.
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(20 * height), level);
    samples[2 * 20 + 3] = odd_pixel;
    return Png(20, height, 0, 8, samples);
}

// Looks for items: one that takes touch and select, one without select.
constexpr const char* kLooks =
    "templates:\n  look:\n    params: [touch, select]\n    items:\n"
    "      - {type: box, x: 0, select: $select}\n      - {type: touch_area, x: 0, touch: $touch}\n"
    "  bare:\n    params: [touch]\n    items:\n      - {type: touch_area, x: 0, touch: $touch}\n";

// A page whose one item is item, with the looks.
std::string ItemPage(const std::string& item) {
    return "pages:\n" + Page("main", Items(1, item)) + kLooks;
}

// items.yaml with one item table T whose rows start with row.
std::string Items1(const std::string& row) {
    return "item_tables:\n  - name: T\n    rows:\n      - " + row + "\n";
}

// Each test works in its own directory under the system temp directory. The random suffix keeps
// parallel runs apart, and TearDown removes the directory while ignoring any failure to do so.
class UidbCompiler : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() / ("corvane_uidb_" + std::to_string(std::random_device()()));
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Writes a source set: the valid base with the given files replaced.
    fs::path Sources(const std::string& name, const std::map<std::string, std::string>& files) {
        // The base set compiles as it stands: text 1 keyed hello, variable level at index 1, and a
        // page main with one point. A case replaces any of these by path, or adds files such as
        // fonts.yaml, pictures or a glossary.
        std::map<std::string, std::string> all = {
            {"texts.csv", std::string(kHeader) + "1,hello,Hello,,,,,,,,,,\n"},
            {"variables.yaml", "- {index: 1, name: level, type: u8}\n"},
            {"pages/a.yaml", "pages:\n" + Page("main", Items(1, "{type: point, x: 1}"))},
        };
        for (const auto& [file, content] : files) {
            all[file] = content;
        }
        const fs::path dir = root_ / name;
        // The pages directory is made even when no file of the set lies in it.
        fs::create_directories(dir / "pages");
        for (const auto& [file, content] : all) {
            // Nested paths such as pictures/22_alarm.png or glossary/de.csv get their directories
            // first.
            fs::create_directories((dir / file).parent_path());
            // Written in binary so that PNG bytes and UTF-8 text reach the compiler unchanged.
            std::ofstream(dir / file, std::ios::binary) << content;
        }
        return dir;
    }

    // Runs the compiler; returns its exit status, its messages in output.
    int Run(const fs::path& sources, const fs::path& out, std::string& output) {
        // The compiler gets the sources, the output directory, the file prefix db and the name
        // TestDb; its messages are read back from log.txt, one path that serves every run of a
        // test.
        const fs::path log = root_ / "log.txt";
        const plat::SpawnResult result =
            plat::Spawn(UIDB_PATH, {UIDB_PATH, sources.string(), out.string(), "db", "TestDb"},
                        true, log.string());
        // A failure to start is reported here, while the caller judges the exit status.
        EXPECT_TRUE(result.started);
        output = ReadAll(log);
        return result.status;
    }

    fs::path root_;
};

// The base set writes every listed output. The text keeps its id 1, and the page, which has no id,
// gets 4124, the top of the 0..4124 range named in the id error cases.
TEST_F(UidbCompiler, GoodSourcesWriteTheFourFiles) {
    const fs::path sources = Sources("good", {});
    std::string output;
    ASSERT_EQ(Run(sources, root_ / "out", output), 0) << output;
    for (const char* file : kOutputs) {
        EXPECT_TRUE(fs::exists(root_ / "out" / file)) << file;
    }
    EXPECT_NE(ReadAll(root_ / "out" / "db_text_ids.h").find("TEXT_ID_HELLO = 1;"),
              std::string::npos);
    EXPECT_NE(ReadAll(root_ / "out" / "db_page_ids.h").find("PAGE_ID_MAIN = 4124;"),
              std::string::npos);
}

TEST_F(UidbCompiler, EachBadSourceFailsAtItsLineAndWritesNothing) {
    // 93 touch areas with ids 0 to 92, one more than the 92 the check allows.
    const std::string touch_page =
        "pages:\n" + Page("main", Items(93, "{type: touch_area, x: 0, touch: #}"));
    // main has 60 boxes and includes part, whose 51 points count on main's page: 60 + 51 = 111,
    // one over the limit.
    const std::string objects_page =
        "pages:\n" +
        Page("main", Items(60, "{type: box, x: #, select: 1}") +
                         Items(1, "{type: include, record: part}")) +
        Page("part", Items(51, "{type: point, x: #, dynamic: true, var: level}"));
    // main has 100 boxes and a keyed include of family f. Member 0 draws 1 point and member 1
    // draws 11; the larger choice counts, so 100 + 11 = 111.
    const std::string keyed_page =
        "pages:\n" +
        Page("main", Items(100, "{type: box, x: #, dynamic: true, var: level}") +
                         Items(1, "{type: include_by_key, family: f, var: level}")) +
        "families:\n  - name: f\n    members:\n"
        "      - {key: 0, items: [{type: point, x: 1}]}\n"
        "      - key: 1\n        items:\n" +
        Items(11, "{type: point, x: #, select: 2}", "          ");
    // where is a path relative to the sources plus a line; message only has to appear somewhere in
    // the output.
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        const char* where;    // file:line
        const char* message;  // a part of the message
    };
    const Case cases[] = {
        {"duplicate id",
         {{"texts.csv", std::string(kHeader) + "5,a,A,,,,,,,,,,\n5,b,B,,,,,,,,,,\n"}},
         "texts.csv:3",
         "record id 5 used twice"},
        {"id of a page and a text",
         {{"pages/a.yaml", "pages:\n  - name: main\n    id: 1\n    items: []\n"}},
         "pages/a.yaml:2",
         "record id 1 used twice"},
        {"duplicate key",
         {{"texts.csv", std::string(kHeader) + "1,a,A,,,,,,,,,,\n,a,B,,,,,,,,,,\n"}},
         "texts.csv:3",
         "duplicate text key \"a\""},
        {"duplicate page name",
         {{"pages/b.yaml", "pages:\n" + Page("main", Items(1, "{type: point}"))}},
         "pages/b.yaml:2",
         "duplicate page name \"main\""},
        {"duplicate variable",
         {{"variables.yaml", "- {index: 1, name: level, type: u8}\n- {name: level, type: u16}\n"}},
         "variables.yaml:2",
         "duplicate variable name"},
        {"text id too large",
         {{"texts.csv", std::string(kHeader) + "4125,a,A,,,,,,,,,,\n"}},
         "texts.csv:2",
         "record id 4125 outside 0..4124"},
        {"page id too large",
         {{"pages/a.yaml", "pages:\n  - name: main\n    id: 4125\n    items: []\n"}},
         "pages/a.yaml:3",
         "record id 4125 outside"},
        {"page name used as a text key",
         {{"pages/a.yaml", "pages:\n" + Page("hello", Items(1, "{type: point}"))}},
         "pages/a.yaml:2",
         "page name \"hello\" is also a text key"},
        {"page used as a text",
         {{"pages/a.yaml", "pages:\n" + Page("main", Items(1, "{type: text, text: other}")) +
                               Page("other", Items(1, "{type: point}"))}},
         "pages/a.yaml:4",
         "\"other\" is a page, not a text"},
        {"text used as a page",
         {{"pages/a.yaml", "pages:\n" + Page("main", Items(1, "{type: include, record: hello}"))}},
         "pages/a.yaml:4",
         "\"hello\" is a text, not a page"},
        {"text over 250 units",
         {{"texts.csv", std::string(kHeader) + "1,a,A,,,,,,,,,,\n2,b," + std::string(251, 'x') +
                            ",,,,,,,,,,\n"}},
         "texts.csv:3",
         "251 UTF-16 units, more than 250"},
        {"translation over 250 units in pairs",
         {{"texts.csv", std::string(kHeader) + "1,a,A,,,,,,,,," +
                            [] {
                                // Each four-byte UTF-8 sequence here is one character outside the
                                // 16-bit range, which takes two UTF-16 units. 125 of them give 250
                                // units, and the trailing x makes 251. The value sits in the ko
                                // column, so the length check has to cover translations as well as
                                // English.
                                std::string emoji;
                                for (int i = 0; i < 125; ++i) {
                                    emoji += "\xF0\x9F\x98\x80";
                                }
                                return emoji + "x";
                            }() +
                            ",\n"}},
         "texts.csv:2",
         "in column ko has 251 UTF-16 units"},
        {"record over 255 items",
         {{"pages/a.yaml", "pages:\n" + Page("main", Items(256, "{type: point, x: #}"))}},
         "pages/a.yaml:2",
         "256 items, more than 255"},
        {"unknown variable",
         {{"pages/a.yaml",
           "pages:\n" + Page("main", Items(1, "{type: variable_text, var: nope}"))}},
         "pages/a.yaml:4",
         "unknown variable \"nope\""},
        {"variable index too large",
         {{"variables.yaml", "- {index: 1109, name: v, type: u8}\n"}},
         "variables.yaml:1",
         "variable index 1109 outside 1..1108"},
        {"include cycle",
         {{"pages/a.yaml",
           "pages:\n" + Page("main", Items(1, "{type: include, record: b}")) +
               Page("b", Items(1, "{type: point}") + Items(1, "{type: include, record: main}"))}},
         "pages/a.yaml:8",
         "include cycle"},
        {"family not contiguous",
         {{"pages/a.yaml",
           "pages:\n  - name: p\n    id: 10\n    items: []\n  - name: q\n    id: 12\n    items: "
           "[]\n"
           "families:\n  - name: f\n    members:\n      - {key: 0, record: p}\n"
           "      - {key: 1, record: q}\n"}},
         "pages/a.yaml:12",
         "not contiguous"},
        {"key twice in a family",
         {{"pages/a.yaml", std::string("families:\n  - name: f\n    members:\n") +
                               "      - {key: 4, items: []}\n      - {key: 4, items: []}\n"}},
         "pages/a.yaml:5",
         "key 4 twice"},
        {"record keyed twice",
         {{"pages/a.yaml",
           "pages:\n  - name: p\n    id: 10\n    items: []\n"
           "families:\n  - name: f\n    members:\n      - {key: 0, record: p}\n"
           "  - name: g\n    members:\n      - {key: 1, record: p}\n"}},
         "pages/a.yaml:11",
         "already has key 0"},
        {"template parameter unused",
         {{"pages/a.yaml",
           "templates:\n  t:\n    params: [x, y]\n    items:\n"
           "      - {type: point, x: $x}\n"}},
         "pages/a.yaml:2",
         "never uses parameter \"y\""},
        {"template parameter missing",
         {{"pages/a.yaml",
           "templates:\n  t:\n    params: [x]\n    items:\n"
           "      - {type: point, x: $x}\npages:\n" +
               Page("main", Items(1, "{use: t}"))}},
         "pages/a.yaml:9",
         "needs parameter \"x\""},
        {"fault inside a template reported at its use",
         {{"pages/a.yaml",
           "templates:\n  t:\n    params: [x]\n    items:\n"
           "      - {type: point, x: $x, font: 1}\npages:\n" +
               Page("main", Items(1, "{use: t, args: {x: 1}}"))}},
         "pages/a.yaml:9",
         "in template \"t\""},
        {"fault inside a template also named at its line in the template",
         {{"pages/a.yaml",
           "templates:\n  t:\n    params: [x]\n    items:\n"
           "      - {type: point, x: $x, font: 1}\npages:\n" +
               Page("main", Items(1, "{use: t, args: {x: 1}}"))}},
         "pages/a.yaml:9",
         "pages/a.yaml:5: error: field \"font\" is not used"},
        {"template parameters written as a map",
         {{"pages/a.yaml",
           "templates:\n  t:\n    params: {x: 1}\n    items:\n      - {type: point, x: $x}\n"}},
         "pages/a.yaml:3",
         "params is a list"},
        {"more than 92 touch ids",
         {{"pages/a.yaml", touch_page}},
         "pages/a.yaml:2",
         "93 distinct touch ids"},
        {"more than 110 objects after includes",
         {{"pages/a.yaml", objects_page}},
         "pages/a.yaml:2",
         "111 display objects"},
        {"keyed include counted by its largest choice",
         {{"pages/a.yaml", keyed_page}},
         "pages/a.yaml:2",
         "111 display objects"},
        {"selection id above 127",
         {{"pages/a.yaml", "pages:\n" + Page("main", Items(1, "{type: box, select: 128}"))}},
         "pages/a.yaml:4",
         "selection id 128"},
        {"selection id 99",
         {{"pages/a.yaml", "pages:\n" + Page("main", Items(1, "{type: box, select: 99}"))}},
         "pages/a.yaml:4",
         "selection id 99"},
        {"bad header", {{"texts.csv", "id,key,en\n"}}, "texts.csv:1", "the header must be"},
        {"open quote",
         {{"texts.csv", std::string(kHeader) + "1,a,\"A,,,,,,,,,,\n"}},
         "texts.csv:2",
         "without its closing quote"},
        {"bad UTF-8",
         {{"texts.csv", std::string(kHeader) + "1,a,\xC3,,,,,,,,,,\n"}},
         "texts.csv:2",
         "not valid UTF-8"},
        {"unknown item field",
         {{"pages/a.yaml", "pages:\n" + Page("main", Items(1, "{type: box, colr1: 3}"))}},
         "pages/a.yaml:4",
         "unknown field \"colr1\""},
        {"yaml syntax", {{"pages/a.yaml", "pages:\n  - name: [\n"}}, "pages/a.yaml:3", ""},
        {"character a face lacks",
         {{"texts.csv", std::string(kHeader) + "1,a,A\xEA\x80\x80,,,,,,,,,,\n"},
          {"fonts.yaml",
           Fonts("  sans: {face: " + std::string(kFace) + ", size: 12}\n", "sans", "sans")}},
         "fonts.yaml:2",
         "font \"sans\" (DejaVuSans.ttf) lacks U+A000"},
        {"CJK character of a CJK font the CJK face lacks",
         {{"texts.csv", std::string(kHeader) + "1,a,\xEF\xBF\xAE,,,,,,,,,,\n"},
          {"fonts.yaml", "cjk_face: {face: " + std::string(kFace) + "}\n" +
                             Fonts("  sans: {face: " + std::string(kFace) +
                                       ", size: 12, cjk: "
                                       "true}\n",
                                   "sans", "sans")}},
         "fonts.yaml:3",
         "lacks U+FFEE"},
        {"missing face",
         {{"fonts.yaml",
           Fonts("  sans: {face: truetype/none/None.ttf, size: 12}\n", "sans", "sans")}},
         "fonts.yaml:2",
         "cannot read the face"},
        {"slots 0 and 19 differ",
         {{"fonts.yaml", Fonts(kDrawn + std::string("  other: {fixed_advance: 5, line_height: "
                                                    "8, ascent: 6, underline: [7, 7], "
                                                    "digit_width: 5, glyphs: []}\n"),
                               "one", "other")}},
         "fonts.yaml:4",
         "font numbers 0 and 19 show the same font"},
        {"unknown font in slots",
         {{"fonts.yaml", "fonts:\n" + std::string(kDrawn) + "slots: [none]\n"}},
         "fonts.yaml:3",
         "slots lists the fonts of all 41"},
        {"picture of the wrong size",
         {{"pictures/22_alarm.png", GreyIcon(0, 0, 21)}},
         "pictures/22_alarm.png:1",
         "picture 22 is 20 x 21, not 20 x 20"},
        {"grey between two levels",
         {{"pictures/22_alarm.png", GreyIcon(0, 18)}},
         "pictures/22_alarm.png:1",
         "grey 18 at (3, 2) is not one of the 16 levels"},
        {"colour picture",
         {{"pictures/22_alarm.png", Png(20, 20, 2, 8, std::vector<std::uint8_t>(1200, 0))}},
         "pictures/22_alarm.png:1",
         "not a greyscale PNG"},
        {"picture name without an index",
         {{"pictures/alarm.png", GreyIcon(0, 0)}},
         "pictures/alarm.png:1",
         "<index>_<name>.png"},
        {"picture index given twice",
         {{"pictures/22_a.png", GreyIcon(0, 0)}, {"pictures/22_b.png", GreyIcon(0, 0)}},
         "pictures/22_b.png:1",
         "picture index 22 already given"},
        {"picture index too large",
         {{"pictures/49_a.png", GreyIcon(0, 0)}},
         "pictures/49_a.png:1",
         "picture index 49 outside 0..48"},
        {"picture page named like a page",
         {{"pictures/22_a.png", GreyIcon(0, 0)},
          {"pages/b.yaml", "pages:\n" + Page("picture_a", Items(1, "{type: point}"))}},
         "pictures/22_a.png:1",
         "\"picture_a\" is already used"},
        {"option entry with an unknown text key",
         {{"option_lists.yaml", "- id: 3\n  entries:\n    - {value: 0, text: nothing}\n"}},
         "option_lists.yaml:3",
         "unknown text key \"nothing\""},
        {"option list id twice",
         {{"option_lists.yaml",
           "- id: 3\n  entries: [{value: 0, en: A}]\n- id: 3\n"
           "  entries: [{value: 1, en: B}]\n"}},
         "option_lists.yaml:3",
         "list id 3 twice"},
        {"option entry with two texts",
         {{"option_lists.yaml", "- id: 3\n  entries:\n    - {value: 0, en: A, text_id: 601}\n"}},
         "option_lists.yaml:3",
         "exactly one of en, text, text_id"},
        {"index beyond 16 bits",
         {{"option_lists.yaml", "- id: 35\n  entries:\n    - {value: 8, index: 65536}\n"}},
         "option_lists.yaml:3",
         "index 65536 outside 0..65535"},
        {"stored value beyond a byte",
         {{"option_lists.yaml", "- id: 3\n  entries:\n    - {value: 256, en: A}\n"}},
         "option_lists.yaml:3",
         "stored value 256 outside 0..255"},
        {"unit code twice",
         {{"units.csv", "code,short,long\n7,C,Celsius\n7,F,Fahrenheit\n"}},
         "units.csv:3",
         "unit code 7 given twice"},
        {"units header", {{"units.csv", "code,name\n"}}, "units.csv:1", "the header must be"},
        {"unit name naming an unknown text",
         {{"units.csv", "code,short,long\n7,C,@nothing\n"},
          {"option_lists.yaml", "- id: 16\n  units: long\n  entries: []\n"}},
         "units.csv:2",
         "unknown text key \"nothing\""},
        {"variable showing a list that does not exist",
         {{"variables.yaml",
           "- {index: 1, name: level, type: u8}\n"
           "- {name: shown, type: string, length: 20, options: [4]}\n"}},
         "variables.yaml:2",
         "variable \"shown\" shows option list 4, which does not exist"},
        {"unit range row without its limits",
         {{"units.csv", "code,short,long,upper,lower,prefix_class\n7,C,Celsius\n"}},
         "units.csv:2",
         "a row is code,short,long,upper,lower,prefix_class"},
        {"unit range upside down",
         {{"units.csv", "code,short,long,upper,lower,prefix_class\n7,C,Celsius,-50,2000,255\n"}},
         "units.csv:2",
         "upper limit not above its lower limit"},
        {"unit range that is no number",
         {{"units.csv", "code,short,long,upper,lower,prefix_class\n7,C,Celsius,hot,0,255\n"}},
         "units.csv:2",
         "bad unit range of code 7"},
        {"unit prefix class beyond the keyboard's rows",
         {{"units.csv", "code,short,long,upper,lower,prefix_class\n7,C,Celsius,1,0,9\n"}},
         "units.csv:2",
         "prefix class is 0-8 or 255"},
        {"bad glyph rows",
         {{"fonts.yaml",
           Fonts("  one: {fixed_advance: 5, line_height: 8, ascent: 6, underline: [7, 7], "
                 "digit_width: 5, glyphs: [{code: 65, rows: ['#.', '#']}]}\n",
                 "one", "one")}},
         "fonts.yaml:2",
         "rows of a glyph have one length"},
        {"item bound to an unknown variable",
         {{"items.yaml", Items1("{id: 1, element: 0, state: nope}")}},
         "items.yaml:4",
         "unknown variable \"nope\""},
        {"item text that is not an item buffer",
         {{"items.yaml", Items1("{id: 1, element: 0, text: level}")}},
         "items.yaml:4",
         "variable \"level\" of \"text\" must be a string of 201"},
        {"two items on one element",
         {{"items.yaml", Items1("{id: 1, element: 5}\n      - {id: 2, element: 5}")}},
         "items.yaml:5",
         "element 5 twice in T"},
        {"two rows of one id",
         {{"items.yaml", Items1("{id: 1, element: 5}\n      - {id: 1, element: 6}")}},
         "items.yaml:5",
         "id 1 twice in T"},
        {"highlight 99 written as a number",
         {{"items.yaml", Items1("{id: 1, element: 5, highlight: 99}")}},
         "items.yaml:4",
         "write `none`"},
        {"element beyond the selection ids without a highlight",
         {{"items.yaml", Items1("{id: 1, element: 200}")}},
         "items.yaml:4",
         "needs a highlight of 0..127"},
        {"item placed that no table holds",
         {{"items.yaml", Items1("{id: 1, element: 3}")},
          {"pages/a.yaml", ItemPage("{item: 7, use: look}")}},
         "pages/a.yaml:4",
         "item 7 is in no item table"},
        {"item without a highlight placed with a look",
         {{"items.yaml", Items1("{id: 1, element: 3, highlight: none}")},
          {"pages/a.yaml", ItemPage("{item: 1, use: look}")}},
         "pages/a.yaml:4",
         "item 1 has no highlight element"},
        {"item's touch id given by the page",
         {{"items.yaml", Items1("{id: 1, element: 3}")},
          {"pages/a.yaml", ItemPage("{item: 1, use: look, args: {touch: 9}}")}},
         "pages/a.yaml:4",
         "\"touch\" comes from the item's row"},
        {"item look without a selection",
         {{"items.yaml", Items1("{id: 1, element: 3}")},
          {"pages/a.yaml", ItemPage("{item: 1, use: bare}")}},
         "pages/a.yaml:4",
         "the look of an item takes touch and select"},
        {"item look with args that are no map",
         {{"items.yaml", Items1("{id: 1, element: 3}")},
          {"pages/a.yaml", "pages:\n" + Page("main", Items(1, "{item: 1, use: tl, args: 5}")) +
                               "templates:\n  tl:\n    params: [touch, select, text]\n"
                               "    items:\n      - {type: text, text: $text, select: $select}\n"
                               "      - {type: touch_area, touch: $touch}\n"}},
         "pages/a.yaml:4",
         "item 1 has no text for the look's text"},
        {"flag on a display element",
         {{"items.yaml",
           "element_tables:\n  - name: E\n    rows:\n      - {id: 1, flag: level}\n"}},
         "items.yaml:4",
         "unknown field \"flag\""},
    };
    // Each case gets source and output directories named by its index in the array, so no case
    // reads what another wrote.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sources = Sources(std::to_string(&c - cases), c.files);
        const fs::path out = root_ / ("out" + std::to_string(&c - cases));
        std::string output;
        // A rejected source set must exit with exactly 1, not just any non-zero status.
        EXPECT_EQ(Run(sources, out, output), 1);
        // The fault must be reported at the full path of the source file and its line, in the form
        // "path:line: error: ".
        const std::string where = (sources / c.where).string() + ": error: ";
        EXPECT_NE(output.find(where), std::string::npos) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // After a failed run the output directory must not exist at all: no partial file and not
        // even the directory.
        EXPECT_FALSE(fs::exists(out)) << "wrote output";
    }
}

// A key drawn in the title bar's colour (its box the same focused and plain) shows the focus only
// by another item of its selection that changes with the highlight (the white frame of the title
// key's mark); a page or a family member without one stops the build at the box's line.
TEST_F(UidbCompiler, KeyInTheBarsColourNeedsAFocusMark) {
    // A key whose box is colour 2 in both colour fields; equal fields are what the error calls
    // looking the same focused and plain.
    constexpr const char* kBarKey = "{type: box, x: 2, x2: 40, colour1: 2, colour2: 2, select: 0}";
    // The mark's two colours differ, and it shares selection 0 with the key, which is what lets
    // the key compile.
    constexpr const char* kMark =
        "{type: frame, x: 3, x2: 39, colour1: 2, colour2: white, line_width: 2, select: 0}";
    struct Case {
        const char* name;
        std::string page;
        int error_line;  // of pages/a.yaml; 0: compiles
    };
    const Case cases[] = {
        {"bar-coloured key without a mark", "pages:\n" + Page("main", Items(1, kBarKey)), 4},
        {"bar-coloured key with its mark",
         "pages:\n" + Page("main", Items(1, kBarKey) + Items(1, kMark)), 0},
        {"mark of another selection",
         "pages:\n" + Page("main", Items(1, kBarKey) +
                                       Items(1,
                                             "{type: frame, x: 3, colour1: 2, colour2: white, "
                                             "line_width: 2, select: 1}")),
         4},
        {"mark that looks the same focused",
         "pages:\n" +
             Page("main", Items(1, kBarKey) + Items(1,
                                                    "{type: frame, x: 3, colour1: white, colour2: "
                                                    "white, line_width: 2, select: 0}")),
         4},
        {"key whose box changes with the focus",
         "pages:\n" +
             Page("main", Items(1, "{type: box, x: 2, colour1: 13, colour2: 2, select: 0}")),
         0},
        {"bar-coloured key in a family member without a mark",
         "pages:\n" + Page("main", Items(1, "{type: include_by_key, family: f, var: level}")) +
             "families:\n  - name: f\n    members:\n      - key: 1\n        items:\n" +
             Items(1, kBarKey, "          "),
         10},
    };
    // Only pages/a.yaml is replaced, and each case gets a directory named mark plus its index.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "mark" + std::to_string(&c - cases);
        const fs::path sources = Sources(name, {{"pages/a.yaml", c.page}});
        std::string output;
        const int status = Run(sources, root_ / (name + "_out"), output);
        if (c.error_line == 0) {
            EXPECT_EQ(status, 0) << output;
            continue;
        }
        EXPECT_EQ(status, 1);
        const std::string where =
            (sources / "pages/a.yaml").string() + ":" + std::to_string(c.error_line) + ": error: ";
        EXPECT_NE(output.find(where), std::string::npos) << output;
        EXPECT_NE(output.find("looks the same focused and plain"), std::string::npos) << output;
    }
}

// A page that draws a screen's window (a box over the whole display, or a dialog's box and frame)
// is some screen's layout, and every screen has a soft-key row: without the bar (or the bar's
// touch areas) the front keys are dead on it, so the build stops at the page, unless the page
// says why under no_bar. The window counts wherever the page draws it: in a record it includes or
// in any member of a family it includes by key (declared after the page, or in another file), and
// so does the bar. Pages that draw no window (a row, an icon) need none.
TEST_F(UidbCompiler, WindowPageNeedsASoftKeyBar) {
    // Two pages that stand for the soft-key row: softkey_popup_bar and softkey_touch_areas, whose
    // touch area has id 91. Including either one satisfies the check.
    const std::string bars = Page("softkey_popup_bar", Items(1, "{type: point, x: 1}")) +
                             Page("softkey_touch_areas", Items(1,
                                                               "{type: touch_area, x: 0, "
                                                               "touch: 91}"));
    // A box from (0, 0) to (319, 239), the whole 320 x 240 display.
    constexpr const char* kScreen = "{type: box, x: 0, y: 0, x2: 319, y2: 239, colour1: white}";
    // A dialog is a box and a frame on the same rectangle; the case with a frame on another
    // rectangle shows that the two must match to count as a window.
    const std::string dialog =
        Items(1, "{type: box, x: 47, y: 27, x2: 268, y2: 212, colour1: white}") +
        Items(1, "{type: frame, x: 47, y: 27, x2: 268, y2: 212, line_width: 2}");
    // A family whose member 1 is the whole window (member 0 draws a point), and a record that
    // includes it (its own reason given: only the page that includes it is judged here).
    const std::string patterns = "families:\n  - name: patterns\n    members:\n" +
                                 std::string("      - key: 0\n        items:\n") +
                                 Items(1, "{type: point, x: 1}", "          ") +
                                 "      - key: 1\n        items:\n" +
                                 Items(1, kScreen, "          ");
    // Its own no_bar keeps pattern_page from failing on its own, so the cases that include it are
    // judged only on main.
    const std::string pattern_page =
        "  - name: pattern_page\n    no_bar: \"shown only inside other pages\"\n    items:\n" +
        Items(1, "{type: include_by_key, family: patterns, var: level}");
    constexpr const char* kByKey = "{type: include_by_key, family: patterns, var: level}";
    struct Case {
        const char* name;
        std::string main;  // the page's items
        bool compiles;
        std::string more_pages = {};  // after main and the bars
        std::string families = {};    // pages/a.yaml's families
        std::string other_file = {};  // pages/b.yaml
    };
    const Case cases[] = {
        {"screen without a bar", Items(1, kScreen), false},
        {"dialog without a bar", dialog, false},
        {"screen with the popup bar",
         Items(1, "{type: include, record: softkey_popup_bar}") + Items(1, kScreen), true},
        {"dialog with the bar's touch areas",
         dialog + Items(1, "{type: include, record: softkey_touch_areas}"), true},
        {"row that draws no window",
         Items(1, "{type: box, x: 4, y: 38, x2: 256, y2: 65, colour1: 13}"), true},
        {"box and frame of other rectangles",
         Items(1, "{type: box, x: 47, y: 27, x2: 268, y2: 212}") +
             Items(1, "{type: frame, x: 49, y: 29, x2: 266, y2: 52, line_width: 2}"),
         true},
        {"screen in a family member", Items(1, kByKey), false, "", patterns},
        {"screen in a family member, with the bar",
         Items(1, kByKey) + Items(1, "{type: include, record: softkey_popup_bar}"), true, "",
         patterns},
        {"screen in a family of another file", Items(1, kByKey), false, "", "", patterns},
        {"screen in an included record's family", Items(1, "{type: include, record: pattern_page}"),
         false, pattern_page, patterns},
        {"bar in an included record",
         Items(1, kScreen) + Items(1, "{type: include, record: bar_page}"), true,
         Page("bar_page", Items(1, "{type: include, record: softkey_touch_areas}"))},
    };
    // Every case runs twice. On the second run main gives a no_bar reason, and then every case
    // must compile, including the ones that failed.
    for (const bool says_why : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (says_why ? ", no_bar given" : ""));
            const std::string name = "bar" + std::to_string(&c - cases) + (says_why ? "w" : "");
            const std::string main =
                "  - name: main\n" +
                std::string(says_why ? "    no_bar: \"the screen has no keys\"\n" : "") +
                "    items:\n" + c.main;
            // main comes first, then the two bar pages, the case's extra pages and its families,
            // all in pages/a.yaml. other_file becomes pages/b.yaml, where "screen in a family of
            // another file" places the family.
            std::map<std::string, std::string> files = {
                {"pages/a.yaml", "pages:\n" + main + bars + c.more_pages + c.families}};
            if (!c.other_file.empty()) {
                files["pages/b.yaml"] = c.other_file;
            }
            const fs::path sources = Sources(name, files);
            std::string output;
            const int status = Run(sources, root_ / (name + "_out"), output);
            // With no_bar given the window rule does not apply, so these runs only check that the
            // build succeeds.
            if (c.compiles || says_why) {
                EXPECT_EQ(status, 0) << output;
                continue;
            }
            EXPECT_EQ(status, 1);
            EXPECT_NE(output.find((sources / "pages/a.yaml").string() + ":2: error: page \"main\""),
                      std::string::npos)
                << output;
            EXPECT_NE(output.find("no soft-key bar"), std::string::npos) << output;
        }
    }
}

// The item and element tables come out as definitions with their row counts, bound variables by
// storage name, the highlight defaulting to the element and none as 99.
TEST_F(UidbCompiler, ItemTablesAreWrittenWithTheirBindings) {
    // label is a u16 and caption a string of length 201, the form the compiler demands for a row's
    // text binding; level serves as both state and flag.
    const fs::path sources = Sources(
        "items", {{"variables.yaml",
                   "- {index: 1, name: level, type: u8}\n- {name: label, type: u16}\n"
                   "- {name: caption, type: string, length: 201}\n"},
                  {"items.yaml",
                   "item_tables:\n  - name: Keys\n    rows:\n"
                   "      - {id: 12300, element: 4}\n"
                   "      - {id: 12301, element: 5, kind: field, highlight: 20, text_id: label, "
                   "text: caption, state: level, flag: level}\n"
                   "      - {id: 12508, element: 91, kind: field, highlight: none}\n"
                   "element_tables:\n  - name: Elements\n    rows:\n"
                   "      - {id: 12426, state: level}\n"},
                  // Placed on a page: keyed on the state byte, always shown, on a state the
                  // screen binds.
                  {"pages/a.yaml",
                   std::string("pages:\n") +
                       Page("main", Items(1, "{item: 12301, use: look, shown: {}, pressed: {}}")) +
                       Page("other", Items(1, "{item: 12300, use: look}") +
                                         Items(1, "{item: 12300, state: level, use: look}")) +
                       kLooks}});
    std::string output;
    ASSERT_EQ(Run(sources, root_ / "out", output), 0) << output;
    const std::string inc = ReadAll(root_ / "out" / "db_items.inc");
    // Rows keep their file order. Row 12300 gets highlight 4, its own element, by default, and
    // none becomes 99. text_id, state and flag are bound by address with &, while text is written
    // as the variable's bare name.
    for (const char* expected : {
             "const ItemDescriptor Keys[3] = {\n",
             "    {.id = 12300, .element = 4, .kind = ITEM_KIND_BUTTON, .highlight = 4},\n",
             "    {.id = 12301, .element = 5, .kind = ITEM_KIND_FIELD, .highlight = 20, "
             ".text_id = &UiVar_label, .text = UiVar_caption, .state = &UiVar_level, "
             ".flag = &UiVar_level},\n",
             "    {.id = 12508, .element = 91, .kind = ITEM_KIND_FIELD, .highlight = 99},\n",
             "const ElementTemplate Elements[1] = {\n    {.id = 12426, .state = &UiVar_level},\n",
         }) {
        EXPECT_NE(inc.find(expected), std::string::npos) << expected << "\nin\n" << inc;
    }
    // Sources without items.yaml: a file with no table.
    ASSERT_EQ(Run(Sources("no_items", {}), root_ / "plain", output), 0) << output;
    EXPECT_EQ(ReadAll(root_ / "plain" / "db_items.inc").find("const "), std::string::npos);
}

// The range columns of units.csv give one row per code up to the highest; a code without a row
// reads {0, 0, 255}; the lists still take the texts.
TEST_F(UidbCompiler, UnitRangesBecomeATableByCode) {
    // The rows are out of order and code 7 is the highest, so the table needs 8 rows for codes 0
    // to 7, plus one end row.
    const fs::path sources =
        Sources("ranges", {{"units.csv",
                            "code,short,long,upper,lower,prefix_class\n"
                            "3,S/cm,S/cm,2,0,0\n0,None,None,99999,-9999,255\n"
                            "7,°C,Celsius,2000,-50,255\n"},
                           {"option_lists.yaml", "- id: 1\n  units: short\n  entries: []\n"}});
    std::string output;
    ASSERT_EQ(Run(sources, root_ / "out", output), 0) << output;
    const std::string table = ReadAll(root_ / "out" / "db_option_lists.h");
    EXPECT_NE(table.find("UI_UNIT_RANGE_COUNT = 8;"), std::string::npos) << table;
    // Rows follow code order. Code 0 is {99999, -9999, 255}, codes 1 and 2 have no row and read
    // {0, 0, 255}, and code 3 is {2, 0, 0}; the columns come out as upper, lower and prefix class.
    EXPECT_NE(table.find("UnitRangeTable[UI_UNIT_RANGE_COUNT + 1] = {\n"
                         "    {99999.0f, -9999.0f, 255},\n    {0.0f, 0.0f, 255},\n"
                         "    {0.0f, 0.0f, 255},\n    {2.0f, 0.0f, 0},\n"),
              std::string::npos)
        << table;
    // Code 7's row is followed by the extra end row, which also reads {0, 0, 255}.
    EXPECT_NE(table.find("    {2000.0f, -50.0f, 255},\n    {0.0f, 0.0f, 255},  // end"),
              std::string::npos)
        << table;
    // List 1 takes the three short names, one entry per unit row, even with the range columns
    // present.
    EXPECT_NE(table.find("kOptionList1[3]"), std::string::npos) << table;
}

// Option texts without an id get the lowest free record ids, one per distinct English text, in
// the order the lists first name them, whether written in the list or kept in texts.csv; a keyed
// text keeps its pinned id; units.csv feeds the short and the long list, a cell "@key" naming a
// text; an index stays a number; the table is sorted by list id after its header row.
TEST_F(UidbCompiler, OptionListsGetTextIdsAndATable) {
    // texts.csv pins hello at 1 and zero at 0 and gives later no id, so the compiler must place
    // it. units.csv leaves the short names of 9 and 11 empty and names hello by "@hello".
    const fs::path sources = Sources(
        "options",
        {{"texts.csv", std::string(kHeader) + "1,hello,Hello,,,,,,,,,,\n0,zero,Zero,,,,,,,,,,\n"
                                              ",later,Later,,,,,,,,,,\n"},
         {"units.csv", "code,short,long\n7,°C,Celsius\n9,,Nine\n11,,@hello\n"},
         {"option_lists.yaml",
          "- id: 16\n  units: long\n  entries: []\n"
          "- id: 2\n  entries:\n    - {value: 0, en: No}\n    - {value: 1, text: hello}\n"
          "    - {value: 2, text: later}\n    - {value: 3, text_id: 0xFFF7}\n"
          "    - {value: 4, en: No}\n"
          "- id: 1\n  units: short\n  entries: []\n"
          "- id: 35\n  entries:\n    - {value: 8, index: 20}\n"}});
    std::string output;
    ASSERT_EQ(Run(sources, root_ / "out", output), 0) << output;
    const std::string table = ReadAll(root_ / "out" / "db_option_lists.h");
    // Ids 0 and 1 are pinned; the free ids go as the lists (in file order) first name the texts:
    // list 16's "Celsius" 2 and "Nine" 3, list 2's "No" 4 and the keyed "later" 5, list 1's "°C" 6.
    EXPECT_NE(table.find("kOptionList2[5] = {\n    {0, 4},\n    {1, 1},\n    {2, 5},\n"
                         "    {3, 65527},\n    {4, 4},\n};"),
              std::string::npos)
        << table;
    // List 1 shows short names, and only code 7 has one; codes 9 and 11, with empty short cells,
    // make no entry.
    EXPECT_NE(table.find("kOptionList1[1] = {\n    {7, 6},\n};"), std::string::npos) << table;
    // List 16 takes the long names: Celsius 2, Nine 3, and @hello resolves to hello's pinned id 1.
    EXPECT_NE(table.find("kOptionList16[3] = {\n    {7, 2},\n    {9, 3},\n    {11, 1},\n};"),
              std::string::npos)
        << table;
    // After the header row the lists are sorted by id (1, 2, 16, 35), whatever their order in
    // option_lists.yaml, each with its entry count and its table.
    EXPECT_NE(table.find("{0xFF, 0, 4, nullptr},\n    {1, 0, 1, kOptionList1},\n"
                         "    {2, 0, 5, kOptionList2},\n    {16, 0, 3, kOptionList16},\n"
                         "    {35, 0, 1, kOptionList35},"),
              std::string::npos)
        << table;
    // An index is kept as it stands and makes no text.
    EXPECT_NE(table.find("kOptionList35[1] = {\n    {8, 20},\n};"), std::string::npos) << table;
    const std::string ids = ReadAll(root_ / "out" / "db_text_ids.h");
    // A keyed text that only an option list gave an id still gets its TEXT_ID constant.
    EXPECT_NE(ids.find("TEXT_ID_LATER = 5;"), std::string::npos) << ids;
    EXPECT_EQ(ids.find("OPTION_TEXT"), std::string::npos) << "made texts stay unnamed";
}

// 4-bit and 8-bit grey give the same packed picture, with a page that shows it.
TEST_F(UidbCompiler, PicturesArePackedFourBitsAPixelWithAPageEach) {
    // The 400 samples cycle through the 16 levels: pixel i has level i % 16.
    std::vector<std::uint8_t> levels(400);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        levels[i] = static_cast<std::uint8_t>(i % 16);
    }
    std::vector<std::uint8_t> greys(levels);
    for (std::uint8_t& grey : greys) {
        // 17 times a level puts each 8-bit grey on one of the 16 levels the compiler accepts (0,
        // 17, up to 255); the grey 18 case shows that a value between two levels is rejected.
        grey = static_cast<std::uint8_t>(grey * 17);
    }
    std::string packed[2];
    int run = 0;
    // The same picture as a 4-bit and an 8-bit PNG, compiled in separate directories, whose arrays
    // must match.
    for (const std::string& png : {Png(20, 20, 0, 4, levels), Png(20, 20, 0, 8, greys)}) {
        const fs::path sources =
            Sources("pictures" + std::to_string(run), {{"pictures/23_sign.png", png}});
        const fs::path out = root_ / ("out" + std::to_string(run));
        std::string output;
        ASSERT_EQ(Run(sources, out, output), 0) << output;
        const std::string source = ReadAll(out / "db.cpp");
        // 204 bytes: 4 for width and height, then 400 pixels at two per byte, 200.
        const auto at = source.find("kPicture23[204] = {");
        ASSERT_NE(at, std::string::npos);
        // Keeps the array from its name up to its closing brace, so the two runs are compared byte
        // for byte.
        packed[run++] = source.substr(at, source.find("};", at) - at);
        const std::string pages = ReadAll(out / "db_page_ids.h");
        // The file name gives index 23 and the name sign, and the picture also gets a page of its
        // own.
        EXPECT_NE(pages.find("PICTURE_SIGN = 23;"), std::string::npos) << pages;
        EXPECT_NE(pages.find("PAGE_ID_PICTURE_SIGN = "), std::string::npos) << pages;
    }
    EXPECT_EQ(packed[0], packed[1]);
    // Width 20, height 20, then pixels 0 and 1 in one byte (0x01), 2 and 3 (0x23).
    EXPECT_EQ(packed[0].substr(0, 44), "kPicture23[204] = {\n    20, 0, 20, 0, 1, 35,");
}

// The fit check, in a drawn font whose widths are worked by hand: 'a' is 4 columns of ink and
// advances 5 (ink 3 - 0, spacing 1, plus 1), the blank advances 3 then 4 to the next 'a'. So
// "aaaa" is 15 + 4 = 19 px, "aa" 9 px, "aa aa" 23 px and "aa aa aa" 37 px. Rows: a line's top is
// its anchor less the ascent 6, so 'a' inks the row 4 above the anchor, and 't', a column of the
// line's 8 rows, the rows from 6 above the anchor to 1 below it.
constexpr const char* kFitFont =
    "  one: {fixed_advance: 5, line_height: 8, ascent: 6, underline: [7, 7], digit_width: 5, "
    "spacing: 1, glyphs: [{code: 0x61, y: 2, rows: [\"####\"]}, {code: 0x20, advance: 3}, "
    "{code: 0x74, y: 0, rows: [\"#\", \"#\", \"#\", \"#\", \"#\", \"#\", \"#\", \"#\"]}]}\n";

// Only hello has an id; the rest are keyed and placed by the compiler. In the fit font the German
// of grows, aaaaa, is 4 x 5 + 4 = 24 px against its English 19.
std::string FitTexts() {
    std::string texts = kHeader;
    texts +=
        "1,hello,Hello,,,,,,,,,,\n,four,aaaa,,,,,,,,,,\n,two,aa,,,,,,,,,,\n"
        ",three_words,aa aa aa,,,,,,,,,,\n,two_words,aa aa,,,,,,,,,,\n";
    // German one letter longer (24 px), Chinese with a glyph the font lacks.
    texts += ",grows,aaaa,,,aaaaa,,,,,,,\n,odd,aa,b,,,,,,,,,\n";
    // One and two columns of a line's full height.
    texts += ",tall,t,,,,,,,,,,\n,tall_2,tt,,,,,,,,,,\n";
    return texts;
}

// A page "main" with the given items (font 0 is slot 1, the drawn font).
std::string FitPage(const std::string& items) {
    return "pages:\n  - name: main\n    items:\n" + items;
}

// The texts a page shows must fit their boxes in every language; the first misfit stops the
// build at the item's line, naming the text, the language and both sizes.
TEST_F(UidbCompiler, TextsThatDoNotFitTheirFieldsStopTheBuild) {
    struct Case {
        const char* name;
        std::string items;
        const char* message;  // nullptr: the sources build
    };
    // The start of a left-aligned text anchored at row 20; each case completes it with x, width
    // and text.
    const std::string text = "      - {type: text, font: 0, align: left, y: 20, ";
    // A text_field wraps its text: with x2 23 three_words fits in two lines at y2 17, but at y2 16
    // the field holds one.
    const std::string field =
        "      - {type: text_field, font: 0, align: left, text_field: [1, 1, 2, 1], ";
    // Worked numbers: four is 19 px, so at x 10 a box ending at x2 28 gives exactly 19 columns
    // (10..28) and x2 27 gives 18. tall anchored at row 20 inks rows 14..21, so a box from row 14
    // holds it and one from row 15 fails. A bar ending at row 13 passes, but one ending at 14
    // meets the ink. A second tall text anchored at 28 inks 22..29 and meets the first; anchored
    // at 29 it inks 23..30 and passes.
    const Case cases[] = {
        {"width block exactly the text", text + "x: 10, width: 19, text: four}\n", nullptr},
        {"width block a pixel short", text + "x: 10, width: 18, text: four}\n",
         "pages/a.yaml:4: error: text four (en) is 19 px, the field 18 px"},
        {"inside a box drawn after it",
         text + "x: 10, text: four}\n"
                "      - {type: box, x: 10, y: 10, x2: 28, y2: 30}\n",
         nullptr},
        {"a box a pixel short",
         text + "x: 10, text: four}\n"
                "      - {type: box, x: 10, y: 10, x2: 27, y2: 30}\n",
         "pages/a.yaml:4: error: text four (en) is 19 px, the field 18 px"},
        {"centred in a frame, a column clear of its line",
         "      - {type: frame, x: -1, y: 10, x2: 21, y2: 30, line_width: 1}\n"
         "      - {type: text, font: 0, align: centre, x: 10, y: 20, text: four}\n",
         nullptr},
        {"centred in a frame, touching its line",
         "      - {type: frame, x: 0, y: 10, x2: 20, y2: 30, line_width: 1}\n"
         "      - {type: text, font: 0, align: centre, x: 10, y: 20, text: four}\n",
         // Room around the anchor, a column clear of the line: 8 columns either side.
         "pages/a.yaml:5: error: text four (en) is 19 px, the field 17 px"},
        {"centred in a frame a pixel short",
         "      - {type: frame, x: 0, y: 10, x2: 19, y2: 30, line_width: 1}\n"
         "      - {type: text, font: 0, align: centre, x: 10, y: 20, text: four}\n",
         "pages/a.yaml:5: error: text four (en) is 19 px, the field 15 px"},
        {"as tall as its box",
         "      - {type: box, x: 0, y: 14, x2: 40, y2: 21}\n"
         "      - {type: text, font: 0, align: left, x: 10, y: 20, text: tall}\n",
         nullptr},
        {"a row taller than its box",
         "      - {type: box, x: 0, y: 15, x2: 40, y2: 21}\n"
         "      - {type: text, font: 0, align: left, x: 10, y: 20, text: tall}\n",
         "pages/a.yaml:5: error: text tall (en) on page main is inked on rows 14..21, its box "
         "rows 15..21"},
        {"a row clear of its key's frame",
         "      - {type: frame, x: 0, y: 12, x2: 40, y2: 23, line_width: 1}\n"
         "      - {type: text, font: 0, align: left, x: 10, y: 20, text: tall}\n",
         nullptr},
        {"touching its key's frame",
         "      - {type: frame, x: 0, y: 13, x2: 40, y2: 23, line_width: 1}\n"
         "      - {type: text, font: 0, align: left, x: 10, y: 20, text: tall}\n",
         "pages/a.yaml:5: error: text tall (en) on page main is inked on rows 14..21, its box "
         "rows 15..21"},
        {"running into the bar above it",
         "      - {type: box, x: 0, y: 0, x2: 40, y2: 14}\n"
         "      - {type: text, font: 0, align: left, x: 10, y: 20, text: tall}\n",
         "pages/a.yaml:5: error: text tall (en) on page main, inked on rows 14..21, meets the box "
         "at "},
        {"the bar above it a row clear",
         "      - {type: box, x: 0, y: 0, x2: 40, y2: 13}\n"
         "      - {type: text, font: 0, align: left, x: 10, y: 20, text: tall}\n",
         nullptr},
        {"the bar above it under a window holding the text",
         "      - {type: box, x: 0, y: 0, x2: 40, y2: 14}\n"
         "      - {type: box, x: 5, y: 10, x2: 40, y2: 30}\n"
         "      - {type: text, font: 0, align: left, x: 10, y: 20, text: tall}\n",
         nullptr},
        {"the next row touching it",
         "      - {type: text, font: 0, align: left, x: 10, y: 20, text: tall}\n"
         "      - {type: text, font: 0, align: left, x: 10, y: 28, text: tall_2}\n",
         "pages/a.yaml:5: error: text tall_2 (en) on page main, inked on rows 22..29, meets the "
         "text tall at "},
        {"the next row a row apart",
         "      - {type: text, font: 0, align: left, x: 10, y: 20, text: tall}\n"
         "      - {type: text, font: 0, align: left, x: 10, y: 29, text: tall_2}\n",
         nullptr},
        {"two choices of one include in one place",
         "      - {type: include_by_key, family: f, var: level}\n", nullptr},
        {"running into the field beside it",
         text + "x: 0, text: four}\n"
                "      - {type: touch_area, x: 18, y: 12, x2: 40, y2: 30, touch: 1}\n",
         "pages/a.yaml:4: error: text four (en) is 19 px, the field 17 px"},
        {"ending on the frame of the field beside it",
         text + "x: 0, text: four}\n"
                "      - {type: frame, x: 19, y: 12, x2: 40, y2: 30, line_width: 1}\n",
         "pages/a.yaml:4: error: text four (en) is 19 px, the field 18 px"},
        {"a column clear of the field beside it",
         text + "x: 0, text: four}\n"
                "      - {type: frame, x: 20, y: 12, x2: 40, y2: 30, line_width: 1}\n",
         nullptr},
        {"running into a key the record includes",
         text + "x: 0, text: four}\n"
                "      - {type: include_by_key, family: key, var: level}\n",
         "pages/a.yaml:4: error: text four (en) is 19 px, the field 17 px"},
        {"a label over the value of its row", "      - {use: row, args: {value_x: 18}}\n",
         "pages/a.yaml:4: error: text four (en) is 19 px, the field 18 px"},
        {"a label ending before the value of its row", "      - {use: row, args: {value_x: 19}}\n",
         nullptr},
        {"a value of another row",
         text + "x: 0, text: four}\n"
                "      - {type: variable_text, var: value, font: 0, align: left, x: 10, y: 20}\n",
         nullptr},
        {"a translation too long", text + "x: 10, width: 19, text: grows}\n",
         "pages/a.yaml:4: error: text grows (de) is 24 px, the field 19 px"},
        {"a glyph the font lacks", text + "x: 10, width: 19, text: odd}\n",
         "pages/a.yaml:4: error: text odd (zh) uses U+0062, which font 1 lacks"},
        {"wrapped into the lines it has",
         field + "x: 0, y: 0, x2: 23, y2: 17, text: three_words}\n", nullptr},
        {"wrapped, one line too many", field + "x: 0, y: 0, x2: 23, y2: 16, text: three_words}\n",
         "pages/a.yaml:4: error: text three_words (en) is 2 lines, the field 1 lines"},
        {"a word wider than the field", field + "x: 0, y: 0, x2: 17, y2: 40, text: four}\n",
         "pages/a.yaml:4: error: text four (en) is 19 px, the field 18 px"},
        {"an option list's longest text",
         "      - {type: variable_text, var: choice, font: 0, align: left, x: 10, y: 20, "
         "width: 18}\n",
         "pages/a.yaml:4: error: text option_text_"},
        {"a relative place is not checked",
         "      - {type: point, x: 1}\n"
         "      - {type: text, font: 0, align: left, x: 0, x_base: prev, y: 20, width: 1, "
         "text: four}\n",
         // The width block still holds: relative x, known width.
         "pages/a.yaml:5: error: text four (en) is 19 px, the field 1 px"},
        {"a relative place without a width",
         "      - {type: point, x: 1}\n"
         "      - {type: box, x: 0, y: 0, x2: 5, y2: 30}\n"
         "      - {type: text, font: 0, align: left, x: 0, x_base: prev, y: 20, text: four}\n",
         nullptr},
        {"included with the include's width",
         "      - {type: include_by_key, family: f, var: level, x: 10, y: 20, width: 10}\n",
         "pages/a.yaml:11: error: text two_words (en) is 23 px, the field 10 px"},
    };
    // Every case rebuilds the same fit and out directories and removes both at the end, so no case
    // sees another's files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sources = Sources(
            "fit", {{"texts.csv", FitTexts()},
                    {"fonts.yaml", Fonts(kFitFont, "one", "one")},
                    {"variables.yaml",
                     "- {index: 1, name: level, type: u8}\n"
                     "- {name: choice, type: string, length: 201, "
                     "options: [7]}\n"
                     "- {name: value, type: string, length: 20}\n"},
                    {"option_lists.yaml",
                     "- id: 7\n  entries:\n    - {value: 0, en: aa}\n"
                     "    - {value: 1, en: aaaa}\n"},
                    {"pages/a.yaml",
                     FitPage(c.items) +
                         "families:\n  - name: f\n    members:\n      - key: 0\n        items:\n"
                         "          - {type: text, font: 0, align: left, x: 10, y: 20, "
                         "text: two}\n"
                         "      - {key: 1, items: [{type: text, font: 0, align: left, x: 10, "
                         "y: 20, text: two_words}]}\n"
                         "  - name: key\n    members:\n"
                         "      - {key: 0, items: [{type: box, x: 18, y: 12, x2: 40, y2: 30}]}\n"
                         // A row: its label and its value, written on the line that uses it.
                         "templates:\n  row:\n    params: [value_x]\n    items:\n"
                         "      - {type: text, font: 0, align: left, x: 0, y: 20, text: four}\n"
                         "      - {type: variable_text, var: value, font: 0, align: left, "
                         "x: $value_x, y: 20}\n"}});
        std::string output;
        const int status = Run(sources, root_ / "out", output);
        if (c.message == nullptr) {
            EXPECT_EQ(status, 0) << output;
        } else {
            // Any non-zero status counts as failure here; the message carries the location.
            EXPECT_NE(status, 0);
            EXPECT_NE(output.find(c.message), std::string::npos) << output;
            // A failed build must leave no db.cpp behind.
            EXPECT_FALSE(fs::exists(root_ / "out" / "db.cpp"));
        }
        fs::remove_all(root_ / "fit");
        fs::remove_all(root_ / "out");
    }
}

// The report lists every misfit of one language, one a line, and exits 1; 0 when all fit.
TEST_F(UidbCompiler, FitReportListsEveryMisfitOfOneLanguage) {
    // Three texts on one page: two in a 9 px field fits exactly (aa is 9 px), grows sits in 19 px
    // and three_words in 20 px.
    const fs::path sources = Sources(
        "report",
        {{"texts.csv", FitTexts()},
         {"fonts.yaml", Fonts(kFitFont, "one", "one")},
         {"pages/a.yaml",
          FitPage("      - {type: text, font: 0, align: left, x: 0, y: 20, width: 9, text: two}\n"
                  "      - {type: text, font: 0, align: left, x: 0, y: 40, width: 19, "
                  "text: grows}\n"
                  "      - {type: text, font: 0, align: left, x: 0, y: 60, width: 20, "
                  "text: three_words}\n")}});
    // --fit-report takes a language and the sources and writes no output directory. It lists
    // misfits one per line, tab separated: key, language, text width, field width, file:line and
    // the text.
    const auto report = [&](const char* language, std::string& output) {
        const fs::path log = root_ / "report.txt";
        const plat::SpawnResult result = plat::Spawn(
            UIDB_PATH, {UIDB_PATH, "--fit-report", language, sources.string()}, true, log.string());
        EXPECT_TRUE(result.started);
        output = ReadAll(log);
        return result.status;
    };
    std::string output;
    EXPECT_EQ(report("de", output), 1);
    EXPECT_EQ(output, "grows\tde\t24\t19\t" + (sources / "pages/a.yaml").string() +
                          ":5\taaaaa\nthree_words\tde\t37\t20\t" +
                          (sources / "pages/a.yaml").string() + ":6\taa aa aa\n");
    // In fr, grows has no text of its own and is not listed, yet the status is still 1.
    EXPECT_EQ(report("fr", output), 1);
    EXPECT_EQ(output.find("grows"), std::string::npos) << output;
    // An unknown language code gives status 2, distinct from the 1 for misfits.
    EXPECT_EQ(report("xx", output), 2);
    // The page is rewritten with only the fitting text, after which the report exits 0 and prints
    // nothing.
    std::ofstream(sources / "pages/a.yaml") << FitPage(
        "      - {type: text, font: 0, align: left, x: 0, y: 20, width: 9, text: two}\n");
    EXPECT_EQ(report("de", output), 0) << output;
    EXPECT_EQ(output, "");
}

// The project's own pages with three mends taken back, one at a time: the small fonts' CJK glyphs
// from the 16 px face (a Korean calibration-data label under the popup's title bar, the home
// screen's Korean hold caption cut by its badge's top), the home screen's calibration badge
// caption a row higher (the French accent cut), the Calibration Data key two columns narrower
// each side (the Russian label on its frame). Each is red, naming page, item, language and text;
// the pages as they stand are green.
TEST_F(UidbCompiler, FitReportFindsTheTallAndTheCrampedTextsOfThePages) {
    // The project's sources are copied so that the edits below never touch the real files.
    const fs::path data = root_ / "data";
    fs::copy(UIDB_DATA_DIR, data, fs::copy_options::recursive);
    const auto report = [&](const char* language, std::string& output) {
        const fs::path log = root_ / "report.txt";
        const plat::SpawnResult result = plat::Spawn(
            UIDB_PATH, {UIDB_PATH, "--fit-report", language, data.string()}, true, log.string());
        EXPECT_TRUE(result.started);
        output = ReadAll(log);
        return result.status;
    };
    // Replaces every occurrence of from with to. If from is absent the case fails at once instead
    // of passing on untouched sources.
    const auto edit = [&](const char* file, const std::string& from, const std::string& to) {
        std::string text = ReadAll(data / file);
        std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        // Each search resumes after the text just inserted, so a replacement that contains from is
        // not matched again.
        for (; at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        std::ofstream(data / file, std::ios::trunc) << text;
    };
    struct Case {
        const char* name;
        const char* file;
        std::string mended;
        std::string landed;
        const char* language;
        std::vector<std::string> found;  // report lines start with these
    };
    // Each case gives a text as it stands and what it is changed to. fonts.yaml drops the small
    // fonts' own 12 px CJK face, home.yaml moves the badge's by from 101 to 100, and cal_data.yaml
    // narrows the key from 112..206 to 114..204.
    const Case cases[] = {
        {"16 px CJK glyphs in the small fonts",
         "fonts.yaml",
         "cjk: true,\n           cjk_face: {face: X11/misc/b12.pcf.gz, size: 12}}",
         "cjk: true}",
         "ko",
         {"cal_data_cal_user_id\tko\trows 51..64\tbox at " +
              (data / "pages/cal_data.yaml").string() + ":67 rows 29..52\t" +
              (data / "pages/cal_data.yaml").string() + ":252\t교정자 ID",
          "icon_hold\tko\trows 2..16\trows 4..17"}},
        {"the calibration badge's caption a row higher",
         "pages/home.yaml",
         "y: 89, x2: 64, y2: 102, cx: 33, by: 101,",
         "y: 89, x2: 64, y2: 102, cx: 33, by: 100,",
         "fr",
         {"home_cal\tfr\trows 88..99\trows 89..102"}},
        {"the Calibration Data key as it was",
         "pages/cal_data.yaml",
         "x: 112, y: 168, x2: 206, y2: 194",
         "x: 114, y: 168, x2: 204, y2: 194",
         "ru",
         {"cal_data_key\tru\t89\t87\t" + (data / "pages/cal_data.yaml").string() +
          ":62\tДанн. калибр."}},
    };
    std::string output;
    // Each case expects a clean report in its language, applies the change, expects status 1 with
    // the listed lines, and then undoes the change so the next case starts from the sources as
    // they stand.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(report(c.language, output), 0) << output;
        edit(c.file, c.mended, c.landed);
        EXPECT_EQ(report(c.language, output), 1);
        for (const std::string& line : c.found) {
            // Putting a newline in front of both matches each expected text only at the start of a
            // report line; the rest of the line may hold more than the case lists.
            EXPECT_NE(("\n" + output).find("\n" + line), std::string::npos) << line << "\n"
                                                                            << output;
        }
        edit(c.file, c.landed, c.mended);
    }
    // A last ko report shows that every change was undone.
    EXPECT_EQ(report("ko", output), 0) << output;
}

// In a language with a glossary a text may stay its English only where each word has no letter
// or is a word of a term the glossary keeps; that holds for texts not translated at all, option
// texts and units too. Languages without a glossary are not checked.
TEST_F(UidbCompiler, UntranslatedTextsNeedKeptTerms) {
    // The German glossary keeps pH and a two-word term whose translation is one of its words, and
    // it translates slope. Only glossary/de.csv is given, so only de is checked.
    const std::string glossary =
        "term,translation,note\npH,pH,kept\nHART protocol,HART,kept\n"
        "slope,Steilheit,\n";
    struct Case {
        const char* name;
        std::string texts;    // rows after the header
        std::string options;  // option_lists.yaml, empty for none
        const char* message;  // nullptr: builds
    };
    // Each text sits in the de column, the sixth of a row. PH passing shows kept terms match
    // regardless of case; 7.0 and the punctuation have no letters, and the bracketed word belongs
    // to the kept two-word term.
    const Case cases[] = {
        {"translated", "1,a,Slope,,,Steilheit,,,,,,,\n", "", nullptr},
        {"kept words and no letters", "1,a,pH: 7.0 (HART),,,pH: 7.0 (HART),,,,,,,\n", "", nullptr},
        {"kept in another case", "1,a,PH,,,PH,,,,,,,\n", "", nullptr},
        {"a word not kept", "1,a,pH slope,,,pH slope,,,,,,,\n", "",
         "texts.csv:2: error: text a (de) is its English, but \"slope\" is no kept term of "
         "glossary/de.csv"},
        {"not translated at all", "1,a,Hello,,,,,,,,,,\n", "",
         "texts.csv:2: error: text a (de) is its English, but \"Hello\""},
        {"translated elsewhere, English here", "1,a,Hello,,Bonjour,,,,,,,,\n", "",
         "texts.csv:2: error: text a (de) is its English"},
        {"an option text", "1,a,pH,,,,,,,,,,\n",
         "- id: 3\n  entries:\n    - {value: 0, en: \"mg/L\"}\n",
         "option_lists.yaml:3: error: text option_text_1 (de) is its English, but \"mg/L\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes only texts.csv and the glossary over the base set, plus
        // option_lists.yaml when given; the base page and variable stay.
        std::map<std::string, std::string> files = {
            {"texts.csv", std::string(kHeader) + c.texts},
            {"glossary/de.csv", glossary},
        };
        if (!c.options.empty()) {
            files["option_lists.yaml"] = c.options;
        }
        const fs::path sources = Sources("kept", files);
        std::string output;
        const int status = Run(sources, root_ / "out", output);
        if (c.message == nullptr) {
            EXPECT_EQ(status, 0) << output;
        } else {
            // Failure only needs a non-zero status here; the message names file, line, key and
            // language.
            EXPECT_NE(status, 0);
            EXPECT_NE(output.find(c.message), std::string::npos) << output;
        }
        // The shared kept and out directories are removed so the next case writes from scratch.
        fs::remove_all(root_ / "kept");
        fs::remove_all(root_ / "out");
    }
}

// Two runs over the project's own sources must give the same bytes in every listed output.
TEST_F(UidbCompiler, RunsGiveIdenticalBytes) {
    std::string output;
    ASSERT_EQ(Run(UIDB_DATA_DIR, root_ / "first", output), 0) << output;
    ASSERT_EQ(Run(UIDB_DATA_DIR, root_ / "second", output), 0) << output;
    for (const char* file : kOutputs) {
        SCOPED_TRACE(file);
        const std::string first = ReadAll(root_ / "first" / file);
        // Two empty files would compare equal, so the first run's output must hold something.
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, ReadAll(root_ / "second" / file));
    }
    // The build's own output came from the same sources.
    const std::string built = ReadAll(fs::path(UIDB_BUILT_DIR) / "ui_db_text_ids.h");
    // The build writes this header as ui_db_text_ids.h and these runs write it as db_text_ids.h;
    // the contents must be the same.
    EXPECT_EQ(built, ReadAll(root_ / "first" / "db_text_ids.h"));
}

}  // namespace
