// Simulated sensors of the loaded library, driven as a host drives them: connections from files
// and from the program's own texts, commands through the board link, and value pushes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sondrix_harness.h"
#include "text_resources.h"

namespace {

using sondrix_test::BoardHarness;
using sondrix_test::Bytes;

// Device classes passed to connect_sensor, Transact and set_input.
constexpr std::uint8_t kAnalog = 1;
constexpr std::uint8_t kOneWire = 2;

// Hex text, one "xx " per byte; digits holds the three characters plus the terminator.
std::string PatternImage(std::size_t count) {
    std::string text;
    char digits[4];
    for (std::size_t n = 0; n < count; ++n) {
        std::snprintf(digits, sizeof(digits), "%02x ",
                      static_cast<unsigned>(n * 7 + n / 256) & 0xFF);
        text += digits;
    }
    return text;
}

// The same formula as bytes, so a page read from the board can be compared with the text file
// written by PatternImage.
Bytes PatternBytes(std::size_t first, std::size_t count) {
    Bytes bytes;
    for (std::size_t n = first; n < first + count; ++n) {
        bytes.push_back(static_cast<std::uint8_t>(n * 7 + n / 256));
    }
    return bytes;
}

// head is taken by value, so braced literals can be extended in place.
Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Ordered by file name, so two snapshots compare equal only when they hold the same names and
// contents.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

// Clears the text resources when the test ends, including an early return from a failed ASSERT.
struct HostTexts {
    ~HostTexts() { sondrix_test::ClearTextResources(); }
};

TEST(SondrixSensors, OneWireSensorFromAFileAnswersPagesAfterOneBusyAnswer) {
    BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    ASSERT_TRUE(board.Sync());
    const auto path = board.Folder() / "PH_Selvane3_1.txt";
    // 1024 bytes of pattern, 3 characters each.
    std::ofstream(path, std::ios::binary) << PatternImage(1024);
    const auto& api = board.Api();
    ASSERT_EQ(api.connect_sensor(kOneWire, 1, path.c_str(), 1), 1);

    int busy = 0;
    // Page 16 of 32-byte pages starts at byte 16 * 32 = 512, hence PatternBytes(512, 32).
    auto answer = board.Transact(kOneWire, 202, {0, 16}, &busy);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(busy, 1) << "the job runs in the step that accepted the command";
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(answer->data, Concat({0, 1, 16}, PatternBytes(512, 32)));

    // The host's 500 ms push of a type-0 sensor: page 16 and its save.
    std::vector<std::uint8_t> values(128, 0);
    const Bytes page(32, 0x42);
    // The pushed page replaces page 16 and is written back to the file.
    api.set_input(kOneWire, 0, values.data(), page.data(), 0);
    answer = board.Transact(kOneWire, 202, {0, 16});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->data, Concat({0, 1, 16}, page));
    std::string saved_page;
    for (int i = 0; i < 32; ++i) {
        saved_page += "42 ";
    }
    // Each byte takes 3 characters in the file, so page 16 starts at character 3 * 512.
    EXPECT_EQ(ReadFile(path).substr(3 * 512, 3 * 32), saved_page);

    // Disconnecting uses state 0 and a null path.
    ASSERT_EQ(api.connect_sensor(kOneWire, 0, nullptr, 1), 1);
    answer = board.Transact(kOneWire, 200, {});
    ASSERT_TRUE(answer.has_value());
    // After the disconnect command 200 answers 1 and eight zeros.
    EXPECT_EQ(answer->data, Concat({1}, Bytes(8, 0)));
}

TEST(SondrixSensors, OneWireSensorFromTheProgramsTextsLeavesTheFolderAlone) {
    HostTexts texts;
    // Each text is keyed by a number; the existing comment names the file that 17166 stands for.
    sondrix_test::SetTextResource(17166, PatternImage(547));  // PH_Selvane3_1.txt
    sondrix_test::SetTextResource(17154, "%D00A%010%\r\n0A0B0C0D0E0F10111213\r\n");
    BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    ASSERT_TRUE(board.Sync());
    const auto& api = board.Api();
    // Start had set this flag to 0; with 1 the names below are matched against the texts set
    // above.
    api.set_sfx_flag(1);
    EXPECT_EQ(api.connect_sensor(kOneWire, 1, "PH_Selvane3_1.TXT", 1), 0) << "case-sensitive";
    // A name with a directory in front is accepted.
    ASSERT_EQ(api.connect_sensor(kOneWire, 1, "C:\\Sensors\\PH_Selvane3_1.txt", 1), 1);
    // Snapshot for the final check that neither the connection nor the push wrote to the folder.
    const auto files_before = FolderContents(board.Folder());

    // The answer is status 0, the two request bytes, then the ten bytes of the hex line in text
    // 17154.
    auto answer = board.Transact(kOneWire, 204, {0xD0, 0x0A});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->data,
              (Bytes{0, 0xD0, 0x0A, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13}));
    std::vector<std::uint8_t> values(128, 0);
    const Bytes page(32, 0x24);
    api.set_input(kOneWire, 0, values.data(), page.data(), 0);
    answer = board.Transact(kOneWire, 202, {0, 16});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->data, Concat({0, 1, 16}, page));

    EXPECT_TRUE(FolderContents(board.Folder()) == files_before);
}

struct Report {
    // Mirrors the five arguments of the edit-control callback; == is defaulted, so the vectors
    // compare field by field.
    std::uint32_t page, editor, kind;
    float value;
    std::uint32_t extra;
    bool operator==(const Report&) const = default;
};
// A global, since the callback has no context argument; the test clears it before connecting.
std::vector<Report> g_reports;

std::uint8_t Record(std::uint32_t page, std::uint32_t editor, std::uint32_t kind, float value,
                    std::uint32_t extra) {
    g_reports.push_back({page, editor, kind, value, extra});
    // Answers 1 for every report.
    return 1;
}

TEST(SondrixSensors, AnalogInputReportsItsDefaultsAndAnswersThePushedValues) {
    BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    ASSERT_TRUE(board.Sync());
    const auto& api = board.Api();
    api.set_edit_ctrl(Record);
    g_reports.clear();
    // An empty path, with 4 as the last argument; the expected reports all carry 4 in the page
    // field, editors 1 to 6.
    ASSERT_EQ(api.connect_sensor(kAnalog, 1, "", 4), 1);
    const std::vector<Report> expected = {
        {4, 1, 0, 200.0f, 0}, {4, 2, 0, 1098.0f, 0}, {4, 3, 0, 1.0f, 0},
        {4, 4, 0, 1.0f, 0},   {4, 5, 0, -100.0f, 0}, {4, 6, 0, 100.0f, 0},
    };
    EXPECT_EQ(g_reports, expected);

    float block[12] = {};
    // Index 4 of the float array is byte offset 4 * 4 = 16, and index 6 is 24.
    block[4] = 2.5f;   // H2 at byte 16
    block[6] = 10.0f;  // H3 at byte 24
    api.set_input(kAnalog, 253, block, nullptr, 0);
    const auto answer = board.Transact(kAnalog, 101, {0, 0, 0, 0});
    ASSERT_TRUE(answer.has_value());
    // Only the tail from byte 21 is compared below.
    ASSERT_EQ(answer->data.size(), 32u);
    // analog_answers.py 101 0 0 2.5 10 0 0: slots 5 and 6
    EXPECT_EQ(Bytes(answer->data.begin() + 21, answer->data.end()),
              (Bytes{0x40, 0x20, 0x00, 0x00, 0x00, 0x41, 0x20, 0x00, 0x00, 0x00, 0x00}));
    // Class 4 is refused with 0.
    EXPECT_EQ(api.connect_sensor(4, 1, "", 4), 0) << "no class 4";
}

}  // namespace

namespace {

// Request frames from sensor_frames.py (request G132 01 01, request G132 02 03, request G159).
const Bytes kG132First = {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x01, 0x01, 0x84, 0xE2};
// Table entries and requests are compared with these bytes; the existing comment names their
// source.
const Bytes kG132Last = {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x02, 0x03, 0x87, 0xE0};

std::string HexLine(const Bytes& bytes) {
    std::string text;
    // Two hex digits and the terminator.
    char digits[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof(digits), "%02x", b);
        text += digits;
    }
    // Each table line ends in CRLF, like the header lines in the test's text.
    return text + "\r\n";
}

// A reply frame of code with data and status 0; the check bytes are not verified by the board.
Bytes SensorReply(const char* code, const Bytes& data) {
    // Eight header bytes, the data and three trailing bytes: 44 data bytes give 55, which matches
    // the %055% entries in the table below.
    Bytes frame(8 + data.size() + 3, 0);
    frame[0] = 0x01;
    frame[1] = 0x03;
    // The byte at index 3 holds the size less 4: 51 for a 55-byte reply.
    frame[3] = static_cast<std::uint8_t>(frame.size() - 4);
    // Lowercases the first letter of code, so 'G' becomes 'g'; this holds only for uppercase
    // letters.
    frame[4] = static_cast<std::uint8_t>(code[0] - 'A' + 'a');
    // The other three characters of code follow at bytes 5 to 7; bytes 2 and size - 3 stay 0.
    std::copy(code + 1, code + 4, frame.begin() + 5);
    std::copy(data.begin(), data.end(), frame.begin() + 8);
    frame[frame.size() - 2] = 0xC1;
    frame[frame.size() - 1] = 0xC2;
    return frame;
}

Bytes PassData(const Bytes& request) {
    // Prefix of 0 and the request size in one byte: the 12-byte G132 requests give {0, 12, ...}.
    return Concat({0, static_cast<std::uint8_t>(request.size())}, request);
}

}  // namespace

TEST(SondrixSensors, Rs485SensorAnswersThroughTheBoardAndTheSerialPath) {
    BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    ASSERT_TRUE(board.Sync());
    const Bytes first = SensorReply("G132", Bytes(44, 0x11));
    const Bytes last = SensorReply("G132", Bytes(44, 0x66));
    const Bytes g159 = SensorReply("G159", Bytes(10, 0xEE));
    // Pairs each request line with its reply under the %...% headers; only the text of the two
    // G132 replies matters in the lookups below.
    const std::string text = "%G132%012%M000%\r\n" + HexLine(kG132First) + "%G132%055%S000%\r\n" +
                             HexLine(first) + "%G132%055%S005%\r\n" + HexLine(last) +
                             "%G132%012%M005%\r\n" + HexLine(kG132Last) + "%G159%021%\r\n" +
                             HexLine(g159);
    const auto path = board.Folder() / "COND_RXLII_1.txt";
    std::ofstream(path, std::ios::binary) << text;
    const auto& api = board.Api();
    ASSERT_EQ(api.connect_sensor(3, 1, path.c_str(), 1), 1);

    // Asked in the reverse of file order; each request still gets its own reply, after 0, 0 and
    // the length 55.
    auto answer = board.Transact(3, 300, PassData(kG132Last));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->data, Concat({0, 0, 55}, last));
    answer = board.Transact(3, 300, PassData(kG132First));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->data, Concat({0, 0, 55}, first));

    std::array<float, 8> values = {12.5f, 25.0f};
    // Pushes two values into class 3 with 5 as the second argument; the other six floats stay 0.
    api.set_input(3, 5, values.data(), nullptr, 0);
    const Bytes g159_request = {0x03, 0x01, 0x00, 0x06, 'G', '1', '5', '9', 0x00, 0x00};
    std::array<std::uint8_t, 256> buffer{};
    std::copy(g159_request.begin(), g159_request.end(), buffer.begin());
    auto length = static_cast<std::uint16_t>(g159_request.size());
    // buffer and length are rewritten in place: the reply's size is 8 + 10 + 3 = 21.
    ASSERT_EQ(api.trans_rs485(0, &length, buffer.data()), 1);
    ASSERT_EQ(length, g159.size());
    // 12.5 and 25.0 as big-endian floats, each followed by a zero status byte (worked by hand).
    EXPECT_EQ(Bytes(buffer.begin() + 8, buffer.begin() + 18),
              (Bytes{0x41, 0x48, 0, 0, 0, 0x41, 0xC8, 0, 0, 0}));
    length = static_cast<std::uint16_t>(g159_request.size());
    // Port 1 gets no answer, while port 0 does.
    EXPECT_EQ(api.trans_rs485(1, &length, buffer.data()), 0);

    ASSERT_EQ(api.connect_sensor(3, 0, nullptr, 1), 1);
    length = static_cast<std::uint16_t>(g159_request.size());
    // The buffer was overwritten by the reply, so the request is copied back in.
    std::copy(g159_request.begin(), g159_request.end(), buffer.begin());
    EXPECT_EQ(api.trans_rs485(0, &length, buffer.data()), 0) << "no table after disconnecting";
}
