// The RS485 sensor: reply tables in the three header forms, request matching through command 300
// and the serial path, written data read back, value pushes, and the gas analyser's diagnostic
// files. The six G132 requests come from tests/Sondrix/sensor_frames.py; recorded replies carry
// the check bytes C1 C2, which the board never verifies, so a changed head or tail shows.
#include "slave_rs.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "slave_sensor_fixture.h"

namespace {

namespace fs = std::filesystem;
using sondrix_test::Bytes;

// Class byte for the RS485 sensor. It is the first byte of every command-300 payload, and it is
// the class argument to connect, push and group lookup.
constexpr std::uint8_t kRs485 = 3;
// Command number written big-endian into the payload: kPass >> 8 gives 0x01 and kPass & 0xFF gives
// 0x2C.
constexpr std::uint16_t kPass = 300;

// sensor_frames.py request G132 01 01 ... 02 03: the six requests differ in bytes 8-9 and check.
const std::array<Bytes, 6> kG132Requests = {{
    {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x01, 0x01, 0x84, 0xE2},
    {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x01, 0x02, 0x84, 0xE1},
    {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x01, 0x03, 0x84, 0xE0},
    {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x02, 0x01, 0x87, 0xE2},
    {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x02, 0x02, 0x87, 0xE1},
    {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x02, 0x03, 0x87, 0xE0},
}};

// Builds a frame: two direction bytes, a 16-bit big-endian length that counts everything after the
// four head bytes, then code, body and the two check bytes. For example, code "G124" with a 2-byte
// body gives 4+4+2+2 = 12 bytes in all and a length field of 8. That matches the 0x00 0x08 in each
// recorded G132 request.
Bytes Frame(std::uint8_t first, std::uint8_t second, std::string code, const Bytes& body,
            std::uint8_t check_high, std::uint8_t check_low) {
    const std::size_t length = 4 + code.size() + body.size() + 2;
    Bytes frame;
    frame.reserve(length);
    frame.push_back(first);
    frame.push_back(second);
    // The length field excludes the head itself, so a request with a 0x0000 length claims less
    // than its own code and is rejected by the board.
    frame.push_back(static_cast<std::uint8_t>((length - 4) >> 8));
    frame.push_back(static_cast<std::uint8_t>(length - 4));
    frame.insert(frame.end(), code.begin(), code.end());
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(check_high);
    frame.push_back(check_low);
    return frame;
}

// A reply of code with data and status 0.
Bytes Reply(std::string code, Bytes data) {
    // Lowers the first letter of the code ('G' becomes 'g', 'S' becomes 's'). This is the only
    // change between a reply's code and its request's code.
    code[0] = static_cast<char>(code[0] - 'A' + 'a');
    // Status 0 sits between the data and the check bytes, so every reply is 4 + 4 + data + 1 + 2
    // bytes long.
    data.push_back(0);
    return Frame(0x01, 0x03, code, data, 0xC1, 0xC2);
}

// Requests take the recorded direction bytes 03 01 but arbitrary check bytes D1 D2. The board
// still matches them because checks are not verified.
Bytes Request(const std::string& code, const Bytes& data) {
    return Frame(0x03, 0x01, code, data, 0xD1, 0xD2);
}

// Consecutive byte values wrap modulo 256. Filled(44, 0x10) runs 0x10 to 0x3B.
Bytes Filled(std::size_t count, std::uint8_t first) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

// Strips the 4-byte head, the 4-byte code, and the trailing status and two check bytes. It assumes
// a 4-character code and a reply of at least 11 bytes.
Bytes DataPart(const Bytes& reply) {
    return Bytes(reply.begin() + 8, reply.end() - 3);
}

// Uppercase hex, two digits per byte, with no separators. This is the form the table parser reads.
std::string Hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// One section as the shipped texts write it: header line, hex line.
std::string Section(const std::string& header, const Bytes& bytes) {
    return header + "\r\n" + Hex(bytes) + "\r\n";
}

// Left-pads the decimal count with zeros to the given width, so Count(44, 3) gives "044".
std::string Count(std::size_t count, int digits) {
    std::string text = std::to_string(count);
    return std::string(static_cast<std::size_t>(digits) - text.size(), '0') + text;
}

// Header of the form "%TAG%NNN%", where NNN is the section's byte count. Reply("G124", {7, 8}) is
// 4+4+2+1+2 = 13 bytes, giving "%G124%013%".
std::string Plain(const std::string& tag, const Bytes& bytes) {
    return Section("%" + tag + "%" + Count(bytes.size(), 3) + "%", bytes);
}

// Adds a part letter and a three-digit sub-index to the plain header. 'M' marks the request and
// 'S' the reply, for example "%G132%012%M000%".
std::string Indexed(const std::string& tag, char part, int sub_index, const Bytes& bytes) {
    return Section(
        "%" + tag + "%" + Count(bytes.size(), 3) + "%" + part + Count(sub_index, 3) + "%", bytes);
}

// Big-endian IEEE-754 bytes of the float, matching the push layout. 12.5f gives 41 48 00 00.
Bytes FloatBytes(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

// The recorded G132 answer k: 44 data bytes starting at 0x10 * (k + 1).
Bytes G132Reply(int k) {
    // Each answer gets a distinct fill. k = 0 starts at 0x10 and k = 5 starts at 0x60, and every
    // reply is 4+4+44+1+2 = 55 bytes.
    return Reply("G132", Filled(44, static_cast<std::uint8_t>(0x10 * (k + 1))));
}

// A conductivity table: G124, the six G132 exchanges (answers and requests in either order),
// S112, S133, G159.
std::string ConductivityText() {
    // Twenty data bytes 1..20 for G124. The sections after the G132 exchanges give S112, S133 and
    // G159 an entry each.
    std::string text = Plain("G124", Reply("G124", Filled(20, 1)));
    for (int k = 0; k < 6; ++k) {
        // Alternating the order checks that the parser pairs an 'M' and an 'S' of the same tag and
        // sub-index whichever comes first.
        if (k % 2 == 0) {
            text +=
                Indexed("G132", 'M', k, kG132Requests[k]) + Indexed("G132", 'S', k, G132Reply(k));
        } else {
            text +=
                Indexed("G132", 'S', k, G132Reply(k)) + Indexed("G132", 'M', k, kG132Requests[k]);
        }
    }
    return text + Plain("S112", Reply("S112", {})) + Plain("S133", Reply("S133", {})) +
           Plain("G159", Reply("G159", Filled(10, 0xA0)));
}

// Fixture that drives the RS485 class through the board's command group and input calls on the
// data_ object inherited from SensorBoardTest.
class SlaveRs485Test : public sondrix_test::SensorBoardTest {
  protected:
    // Writes the text to a file of that name and connects class kRs485 to it. The tests expect 1
    // on a successful load and 0 for a missing file.
    std::uint8_t Connect(const std::string& text, const std::string& name = "COND_RXLII_1.txt") {
        return SLAVE_INPUT_Connect(*data_, kRs485, 1, WriteFile(name, text).c_str(), 1, false,
                                   nullptr);
    }

    // Command 300 with the request and a few worker steps: the answer, or nothing while busy.
    std::optional<Bytes> Pass(const Bytes& request) {
        Bytes data = {static_cast<std::uint8_t>(request.size() >> 8),
                      static_cast<std::uint8_t>(request.size())};
        data.insert(data.end(), request.begin(), request.end());
        Bytes payload = {kRs485, kPass >> 8, kPass & 0xFF, 0};
        payload.insert(payload.end(), data.begin(), data.end());
        SLAVE_CMD_GroupWrite(Group(), data_.get(), payload);
        for (int step = 0; step < 3; ++step) {
            Step();
        }
        return Read(0);
    }
    // The read part of 300 (again: the again flag): its data, or nothing while busy.
    std::optional<Bytes> Read(std::uint8_t again) {
        if (SLAVE_CMD_GroupRead(Group(), data_.get(), kRs485, kPass, again, answer_) == 0) {
            return std::nullopt;
        }
        return Bytes(answer_.bytes.begin() + SLAVE_HEADER_SIZE,
                     answer_.bytes.begin() + answer_.length);
    }
    // The reply of an answered 300 (status 0 and its length stripped).
    Bytes Answered(const Bytes& request) {
        const std::optional<Bytes> answer = Pass(request);
        if (!answer || answer->size() < 3 || (*answer)[0] != 0) {
            ADD_FAILURE() << "no reply";
            return {};
        }
        EXPECT_EQ(static_cast<std::size_t>((*answer)[1] << 8 | (*answer)[2]), answer->size() - 3);
        return Bytes(answer->begin() + 3, answer->end());
    }
    void Push(int type, const std::array<float, 8>& values) {
        SLAVE_INPUT_Push(*data_, kRs485, type, values.data(), nullptr, 0);
    }
    // Reads at most 256 bytes of the entry's stored data part, without head, code, status or
    // checks, so it compares against DataPart. The buffer is cut to the count returned, which is
    // empty when no entry holds the tag.
    Bytes Data(const char* tag, std::uint8_t sub_index = 0) {
        Bytes out(256);
        out.resize(SLAVE_RS_ReadData(data_->rs485, tag, sub_index, out));
        return out;
    }
    // Looks up the command group of class kRs485 in the board's command table; the tests use it
    // for every command-300 write and read.
    static const SlaveCommandGroup& Group() {
        return *SLAVE_CMD_FindGroup(SLAVE_CMD_BoardCommands(), SLAVE_CLASS_MAP_USED, kRs485);
    }
};

// Parses directly into a table, without connecting, to check the header forms, pairing, skipped
// sections and the entry limit.
TEST(SlaveRs485Table, LoadsTheThreeHeaderFormsWithinTheChannelsLimits) {
    const Bytes request = kG132Requests[0];
    const Bytes reply = G132Reply(0);
    const Bytes plain = Reply("G124", {7, 8});
    // Text before the first '%' is ignored. Form B uses a four-digit count: Reply("G100", {1, 2,
    // 3}) is 4+4+3+1+2 = 14 bytes, so "0014".
    const std::string text =
        "leading text %G124%013%\r\n" + Hex(plain) +
        // form B, and a lone digit ("5 ") skipped between pairs
        "\r\n%G100%0014%\r\n5 " + Hex(Reply("G100", {1, 2, 3})) +
        // form C: answer first, then request; sub-index 300 kept as 44
        "\r\n" + Indexed("G132", 'S', 300, reply) + Indexed("G132", 'M', 300, request) +
        // a section longer than an entry: skipped, its bytes not read as headers
        "%G999%0300%\r\n" + std::string(600, 'a') + "\r\n" + Plain("S112", Reply("S112", {}));
    // A fresh table is zero-filled, so the empty tag after the last entry can serve as the end
    // marker checked below.
    auto table = std::make_unique<SlaveRs485Table>();
    SLAVE_RS_ParseTable(text, *table);

    struct Expected {
        const char* tag;
        std::uint8_t sub_index;
        Bytes request;
        Bytes reply;
    };
    // Written out by hand to cross-check Reply: length 0x0A = 3 data + 1 status + 2 check + 4 code
    // bytes.
    const Bytes g100 = {0x01, 0x03, 0x00, 0x0A, 'g', '1', '0', '0', 1, 2, 3, 0, 0xC1, 0xC2};
    // Entries appear in file order. Plain sections carry no request, and the G132 answer and
    // request end up in one entry even though the answer came first. The expected sub-index 44 is
    // 300 − 256.
    const Expected expected[] = {{"G124", 0, {}, plain},
                                 {"G100", 0, {}, g100},
                                 {"G132", 44, request, reply},
                                 {"S112", 0, {}, Reply("S112", {})}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].tag);
        const SlaveRs485Entry& entry = table->entries[i];
        EXPECT_STREQ(entry.tag.data(), expected[i].tag);
        EXPECT_EQ(entry.sub_index, expected[i].sub_index);
        EXPECT_EQ(Bytes(entry.request.begin(), entry.request.begin() + entry.request_length),
                  expected[i].request);
        EXPECT_EQ(Bytes(entry.reply.begin(), entry.reply.begin() + entry.reply_length),
                  expected[i].reply);
    }
    // The G999 section produced no entry, so its 600 filler bytes were not scanned for '%'
    // headers.
    EXPECT_EQ(table->entries[std::size(expected)].tag[0], '\0') << "nothing else loaded";

    // 52 plain sections: the first 50 are kept, in order.
    std::string many;
    // Tags G000..G051 each carry a G000 reply. The entry's tag comes from the header, and
    // reparsing into the same table replaces the earlier entries.
    for (int k = 0; k < 52; ++k) {
        many += Plain("G" + Count(static_cast<std::size_t>(k), 3), Reply("G000", {}));
    }
    SLAVE_RS_ParseTable(many, *table);
    EXPECT_STREQ(table->entries[0].tag.data(), "G000");
    EXPECT_STREQ(table->entries[49].tag.data(), "G049");
}

// Bytes 8 and 9 are all that tell the six requests apart, and each must reach its own recorded
// answer.
TEST_F(SlaveRs485Test, EachG132RequestGetsItsOwnRecordedAnswer) {
    ASSERT_EQ(Connect(ConductivityText()), 1);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Answered(kG132Requests[k]), G132Reply(k));
    }
    // Only the check differs: still the same exchange.
    Bytes other_check = kG132Requests[4];
    // Flipping the first check byte and the first byte still selects answer 4, so neither takes
    // part in matching.
    other_check[10] ^= 0xFF;
    other_check[0] = 0x7F;
    EXPECT_EQ(Answered(other_check), G132Reply(4));
}

// Matching scans entries in order and takes the first one that accepts the request. An entry with
// a recorded request accepts only that request; one without accepts any request of its code.
TEST_F(SlaveRs485Test, TheFirstMatchingEntryInTableOrderAnswers) {
    const Bytes request = Request("G100", {1});
    const Bytes with_request = Reply("G100", {0xAA});
    const Bytes without = Reply("G100", {0xBB});
    const std::string recorded_first = Indexed("G100", 'M', 0, request) +
                                       Indexed("G100", 'S', 0, with_request) +
                                       Plain("G100", without);
    ASSERT_EQ(Connect(recorded_first), 1);
    EXPECT_EQ(Answered(request), with_request);
    EXPECT_EQ(Answered(Request("G100", {2})), without) << "the recorded request differs";

    // With the plain entry first, it answers even the exact recorded request, so order wins over a
    // closer match.
    ASSERT_EQ(Connect(Plain("G100", without) + Indexed("G100", 'M', 1, request) +
                      Indexed("G100", 'S', 1, with_request)),
              1);
    EXPECT_EQ(Answered(request), without);
}

// With no table, a 300 job never gets an answer. It stays busy until a read with the again flag
// cancels it with status 1.
TEST_F(SlaveRs485Test, UnansweredRequestsStayBusyUntilTheAgainFlag) {
    const Bytes g124 = Request("G124", {});
    // No table: busy until cancelled, then status 1 and no reply.
    EXPECT_EQ(Pass(g124), std::nullopt);
    EXPECT_EQ(Read(0), std::nullopt);
    EXPECT_EQ(Read(1), (Bytes{1, 0, 0}));

    ASSERT_EQ(Connect(Plain("G124", Reply("G124", {9}))), 1);
    struct Case {
        const char* what;
        Bytes request;
    };
    // The three cases are a frame under 10 bytes, a length field of 0 below the head, and a code
    // absent from the table. Each stays busy on command 300 and is refused by the serial path.
    const Case cases[] = {
        {"under 10 bytes", Bytes(g124.begin(), g124.begin() + 9)},
        {"a length below the frame's head", Bytes{0x03, 0x01, 0x00, 0x00, 'G', '1', '2', '4'}},
        {"an unknown code", Request("G125", {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Pass(c.request), std::nullopt);
        EXPECT_EQ(Read(1), (Bytes{1, 0, 0}));
        std::uint16_t length = static_cast<std::uint16_t>(c.request.size());
        std::array<std::uint8_t, 256> buffer{};
        std::copy(c.request.begin(), c.request.end(), buffer.begin());
        EXPECT_EQ(SLAVE_RS_Trans(data_->rs485, 0, &length, buffer.data()), 0);
    }
    // After the refused jobs are cancelled, a valid request is still answered, so no failed job
    // lingers.
    EXPECT_EQ(Answered(g124), Reply("G124", {9}));

    // A length beyond the data given, or beyond the job buffer, is not run.
    Bytes payload = {kRs485, kPass >> 8, kPass & 0xFF, 0, 0x00, 0x20, 1, 2};
    EXPECT_EQ(SLAVE_CMD_GroupWrite(Group(), data_.get(), payload), 1);
    EXPECT_EQ(Read(0), (Bytes{1, 0, 0}));
    // Declares 0x0101 = 257 bytes and supplies all 257. The job is refused because it would not
    // fit the job buffer.
    payload = {kRs485, kPass >> 8, kPass & 0xFF, 0, 0x01, 0x01};
    payload.resize(payload.size() + 257);
    EXPECT_EQ(SLAVE_CMD_GroupWrite(Group(), data_.get(), payload), 1);
    EXPECT_EQ(Read(0), (Bytes{1, 0, 0}));
}

// The serial call answers in place: it overwrites the buffer with the reply and sets the length to
// the reply's size.
TEST_F(SlaveRs485Test, SerialPathAndCommand300KeepTheirOwnReplies) {
    ASSERT_EQ(Connect(ConductivityText()), 1);
    // A 300 job left pending on an unknown code.
    EXPECT_EQ(Pass(Request("G777", {})), std::nullopt);

    std::array<std::uint8_t, 256> buffer{};
    std::copy(kG132Requests[2].begin(), kG132Requests[2].end(), buffer.begin());
    std::uint16_t length = static_cast<std::uint16_t>(kG132Requests[2].size());
    // The serial request is answered although a 300 job for G777 is pending.
    ASSERT_EQ(SLAVE_RS_Trans(data_->rs485, 0, &length, buffer.data()), 1);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), G132Reply(2));
    Step();
    // One step after the serial answer the 300 job is still busy, so the serial reply was not
    // taken as the job's answer.
    EXPECT_EQ(Read(0), std::nullopt) << "the serial answer did not finish the job";
    EXPECT_EQ(Read(1), (Bytes{1, 0, 0}));

    // A finished job's reply stays while the serial path answers.
    Bytes data = {0, static_cast<std::uint8_t>(kG132Requests[5].size())};
    data.insert(data.end(), kG132Requests[5].begin(), kG132Requests[5].end());
    Bytes payload = {kRs485, kPass >> 8, kPass & 0xFF, 0};
    payload.insert(payload.end(), data.begin(), data.end());
    SLAVE_CMD_GroupWrite(Group(), data_.get(), payload);
    Step();
    length = static_cast<std::uint16_t>(kG132Requests[0].size());
    std::copy(kG132Requests[0].begin(), kG132Requests[0].end(), buffer.begin());
    // A serial exchange after the job for request 5 has finished must not replace the reply
    // waiting to be read.
    ASSERT_EQ(SLAVE_RS_Trans(data_->rs485, 0, &length, buffer.data()), 1);
    const std::optional<Bytes> answer = Read(0);
    ASSERT_TRUE(answer);
    EXPECT_EQ(Bytes(answer->begin() + 3, answer->end()), G132Reply(5));

    // The channel byte comes from outside: only channel 0 exists.
    length = static_cast<std::uint16_t>(kG132Requests[0].size());
    std::copy(kG132Requests[0].begin(), kG132Requests[0].end(), buffer.begin());
    // The channel comes from the caller and only 0 is served; a null length pointer is also
    // refused.
    for (const std::uint8_t channel : {1, 2, 255}) {
        EXPECT_EQ(SLAVE_RS_Trans(data_->rs485, channel, &length, buffer.data()), 0);
    }
    EXPECT_EQ(SLAVE_RS_Trans(data_->rs485, 0, nullptr, buffer.data()), 0);
}

// Connecting again with the same text restores recorded replies that a write had adapted, while a
// failed or empty connect leaves no table behind.
TEST_F(SlaveRs485Test, ConnectingLoadsAFreshTableAndDisconnectingDropsIt) {
    EXPECT_EQ(Connect(ConductivityText()), 1);
    const Bytes s112 = Request("S112", Filled(44, 1));
    // Type 5 is the push that makes S112 adapt the G132 data. The selector byte 1 of Filled(44, 1)
    // picks the first set, changing sub-index 1.
    Push(5, {1, 2});
    Answered(s112);
    EXPECT_NE(Data("G132", 1), DataPart(G132Reply(1)));
    EXPECT_EQ(Connect(ConductivityText()), 1);
    EXPECT_EQ(Data("G132", 1), DataPart(G132Reply(1))) << "adapted replies are lost";

    // A missing file makes the connect return 0 and empties the table instead of keeping the old
    // one.
    EXPECT_EQ(SLAVE_INPUT_Connect(*data_, kRs485, 1, (folder_ / "missing.txt").c_str(), 1, false,
                                  nullptr),
              0);
    EXPECT_TRUE(Data("G124").empty()) << "the table is cleared";
    EXPECT_EQ(Connect(ConductivityText()), 1);
    // Connecting with 0 and no path is accepted but also leaves the table empty, so a 300 request
    // stays busy.
    EXPECT_EQ(SLAVE_INPUT_Connect(*data_, kRs485, 0, nullptr, 1, false, nullptr), 1);
    EXPECT_TRUE(Data("G124").empty());
    EXPECT_EQ(Pass(Request("G124", {})), std::nullopt);
    // Cancels the pending job so it cannot leak into the next part of the test.
    Read(1);

    // Pushes to a disconnected class change nothing.
    EXPECT_EQ(Connect(ConductivityText()), 1);
    SLAVE_INPUT_Connect(*data_, kRs485, 0, nullptr, 1, false, nullptr);
    // The RS485 table is loaded directly while the input class stays disconnected. The following
    // push must not reach it, so G159 keeps its recorded bytes.
    SLAVE_RS_Connect(data_->rs485, true, WriteFile("t.txt", ConductivityText()).c_str(), false);
    Push(5, {12.5f, 25.0f});
    EXPECT_EQ(Data("G159"), Filled(10, 0xA0));
}

// Writes through S112 shift the G132 data sets, keep reply heads and tails, and S133 puts the
// recorded data back.
TEST_F(SlaveRs485Test, WrittenCoefficientsReadBackAfterThePush) {
    ASSERT_EQ(Connect(ConductivityText()), 1);
    const Bytes written = Filled(44, 0x80);
    Bytes select_first = written;
    // Data byte 0 is the selector: 1 picks sub-indices 1 and 2.
    select_first[0] = 1;
    // Before any push the sensor type is unknown: nothing is adapted.
    Answered(Request("S112", select_first));
    EXPECT_EQ(Data("G132", 1), DataPart(G132Reply(1)));

    Push(5, {12.5f, 25.0f});
    EXPECT_EQ(Answered(Request("S112", select_first)), Reply("S112", {}));
    Bytes expected = written;
    // The selector byte is not stored. Byte 0 keeps the recorded value 0x20 (the start of
    // G132Reply(1)'s data) and bytes 1..43 take the written data.
    expected[0] = DataPart(G132Reply(1))[0];
    const Bytes sub1 = Answered(kG132Requests[1]);
    EXPECT_EQ(DataPart(sub1), expected);
    // The set that sub-index 1 held before the write moves to sub-index 2.
    const Bytes sub2 = Answered(kG132Requests[2]);
    EXPECT_EQ(DataPart(sub2), DataPart(G132Reply(1))) << "the previous set";
    const Bytes recorded = G132Reply(1);
    for (const Bytes* reply : {&sub1, &sub2}) {
        // Only the data part changes: the 8-byte head and code, the status 0 and the recorded
        // checks C1 C2 stay.
        EXPECT_EQ(Bytes(reply->begin(), reply->begin() + 8),
                  Bytes(recorded.begin(), recorded.begin() + 8));
        EXPECT_EQ(Bytes(reply->end() - 3, reply->end()), (Bytes{0, 0xC1, 0xC2}));
    }

    // Any other selector: the second set, sub-indices 4 and 5.
    Bytes select_second = written;
    // Selector 2 writes the second set at sub-indices 4 and 5, with the same shift and the same
    // byte 0 rule.
    select_second[0] = 2;
    Answered(Request("S112", select_second));
    expected[0] = DataPart(G132Reply(4))[0];
    EXPECT_EQ(Data("G132", 4), expected);
    EXPECT_EQ(Data("G132", 5), DataPart(G132Reply(4)));

    // S133: both sets back to their factory records.
    Answered(Request("S133", {}));
    // The factory data for sub-indices 1 and 2 is the record of sub-index 0, and for 4 and 5 the
    // record of sub-index 3.
    EXPECT_EQ(Data("G132", 1), DataPart(G132Reply(0)));
    EXPECT_EQ(Data("G132", 2), DataPart(G132Reply(0)));
    EXPECT_EQ(Data("G132", 4), DataPart(G132Reply(3)));
    EXPECT_EQ(Data("G132", 5), DataPart(G132Reply(3)));

    // The push itself: 12.5 and 25.0 with zero status bytes (hand-encoded floats).
    const Bytes g159 = Answered(Request("G159", {}));
    // The push layout is a float, a status byte, a float, a status byte: 12.5 gives 41 48 00 00
    // and 25.0 gives 41 C8 00 00.
    EXPECT_EQ(DataPart(g159), (Bytes{0x41, 0x48, 0, 0, 0, 0x41, 0xC8, 0, 0, 0}));
}

// The conductivity sensor's resistance curve: "G159" carries the pushed raw resistance through
// the curve of "G142"; "S142" writes a new curve (read back by "G142", kept across a re-plug of
// the same text, not given to another text) and "S141" puts the recorded one back.
TEST_F(SlaveRs485Test, WrittenCurveMovesTheReadingIsKeptAcrossAPlugAndResetToFactory) {
    const auto floats = [](std::initializer_list<float> values) {
        Bytes bytes;
        for (const float value : values) {
            const Bytes one = FloatBytes(value);
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        return bytes;
    };
    // Six floats take 24 bytes, and zero padding brings the data part to 46 bytes.
    Bytes factory = floats({0.0f, 1.0f, 0.0f, 1000.0f, 1500.0f, 2000.0f});
    factory.resize(46);
    const std::string text = ConductivityText() + Plain("G142", Reply("G142", factory)) +
                             Plain("S142", Reply("S142", {})) + Plain("S141", Reply("S141", {}));
    const auto first_24 = [](const Bytes& data) { return Bytes(data.begin(), data.begin() + 24); };
    // The first float of the G159 data part is the reading derived from the pushed raw value.
    const auto reading = [this] {
        const Bytes data = Data("G159");
        return Bytes(data.begin(), data.begin() + 4);
    };
    ASSERT_EQ(Connect(text), 1);
    Push(5, {2000.0f, 1100.0f});
    EXPECT_EQ(reading(), FloatBytes(2000.0f)) << "the factory curve passes the raw value";

    const Bytes curve = floats({0.0f, 1.1f, -50.0f, 1050.0f, 2150.0f, 0.0f});
    // A lead byte 2 precedes the 24 curve bytes, and padding brings the request data to 47 bytes,
    // one more than the stored 46.
    Bytes write = {2};
    write.insert(write.end(), curve.begin(), curve.end());
    write.resize(47);
    EXPECT_EQ(Answered(Request("S142", write)), Reply("S142", {}));
    EXPECT_EQ(first_24(DataPart(Answered(Request("G142", {})))), curve) << "read back";
    // The reading changes right after the curve is written, with no new push.
    EXPECT_EQ(reading(), FloatBytes(2150.0f));

    ASSERT_EQ(Connect(text), 1);
    EXPECT_EQ(first_24(Data("G142")), curve) << "re-plugged";
    // The same text under another file name gets the recorded curve, so the written curve is tied
    // to the file name, not to the table text.
    ASSERT_EQ(Connect(text, "COND_RXLII_3.txt"), 1);
    EXPECT_EQ(Data("G142"), factory) << "another sensor";
    ASSERT_EQ(Connect(text), 1);
    // Re-plugging under the first name brings the written curve back, and a new push of the same
    // raw value reads 2150 again.
    Push(5, {2000.0f, 1100.0f});
    EXPECT_EQ(reading(), FloatBytes(2150.0f));

    // S141 restores the recorded curve and the reading at once, and the reset survives the next
    // plug.
    EXPECT_EQ(Answered(Request("S141", {})), Reply("S141", {}));
    EXPECT_EQ(Data("G142"), factory);
    EXPECT_EQ(reading(), FloatBytes(2000.0f));
    ASSERT_EQ(Connect(text), 1);
    EXPECT_EQ(Data("G142"), factory) << "the reset is kept too";
}

// Every byte starts as 0xEE, so any byte a push changes outside the listed fields shows as a
// mismatch.
TEST_F(SlaveRs485Test, PushesWriteTheirFieldsIntoDataPartsOnly) {
    const std::string text = Plain("G100", Reply("G100", Bytes(52, 0xEE))) +
                             Plain("G101", Reply("G101", Bytes(36, 0xEE))) +
                             Plain("G133", Reply("G133", Bytes(8, 0xEE))) +
                             Plain("G112", Reply("G112", Bytes(40, 0xEE)));
    struct Field {
        std::size_t offset;
        float value;
    };
    struct Case {
        int type;
        const char* tag;
        std::size_t size;
        std::vector<Field> fields;
    };
    // Pushed values 1..8 (f0 = 1); offsets and value order from the push table.
    const Case cases[] = {
        {21, "G100", 52, {{0, 1}, {4, 3}, {8, 2}, {12, 4}, {20, 5}, {24, 6}, {28, 8}, {32, 7}}},
        {21, "G101", 36, {{0, 1}, {4, 3}, {8, 2}, {12, 4}, {20, 5}, {24, 6}, {28, 8}, {32, 7}}},
        {12, "G100", 52, {{0, 1}, {4, 2}, {8, 3}, {24, 7}, {28, 4}, {32, 5}, {48, 6}}},
        {12, "G133", 8, {{0, 29500.0f}}},
        {17, "G100", 52, {{0, 1}, {8, 2}, {12, 3}, {20, 4}, {36, 5}}},
        {17, "G112", 40, {{0, 1}, {8, 2}, {12, 3}, {20, 4}, {36, 5}}},
        {17, "G133", 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.tag);
        // Each case reconnects so that pushes from earlier cases are dropped before the next one
        // is checked.
        ASSERT_EQ(Connect(text), 1);
        Push(c.type, {1, 2, 3, 4, 5, 6, 7, 8});
        Bytes expected(c.size, 0xEE);
        for (const Field& field : c.fields) {
            const Bytes value = FloatBytes(field.value);
            std::copy(value.begin(), value.end(), expected.begin() + field.offset);
        }
        const Bytes reply = Answered(Request(c.tag, {}));
        const Bytes recorded = Reply(c.tag, Bytes(c.size, 0xEE));
        ASSERT_EQ(reply.size(), recorded.size());
        EXPECT_EQ(DataPart(reply), expected);
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8),
                  Bytes(recorded.begin(), recorded.begin() + 8));
        EXPECT_EQ(Bytes(reply.end() - 3, reply.end()), (Bytes{0, 0xC1, 0xC2}));
    }
    // 29500 = 1.80053 × 2^14 and 127 + 14 = 141 = 0x8D, so the bits are 0 10001101 followed by the
    // mantissa, giving 46 E6 78 00.
    EXPECT_EQ(FloatBytes(29500.0f), (Bytes{0x46, 0xE6, 0x78, 0x00})) << "worked by hand";
}

// S131 stores only the first 20 written bytes into the 24-byte G131 data, and only after a type 21
// push.
TEST_F(SlaveRs485Test, GasAnalyserS131KeepsTwentyWrittenBytes) {
    ASSERT_EQ(
        Connect(Plain("S131", Reply("S131", {})) + Plain("G131", Reply("G131", Bytes(24, 0xEE)))),
        1);
    const Bytes written = Filled(30, 0x40);
    Answered(Request("S131", written));
    // The S131 is answered but changes nothing before the push.
    EXPECT_EQ(Data("G131"), Bytes(24, 0xEE)) << "no push yet";
    Push(21, {});
    Answered(Request("S131", written));
    Bytes expected(written.begin(), written.begin() + 20);
    // Only the first 20 of the 30 bytes are stored; bytes 20..23 become 0.
    expected.resize(24, 0);
    EXPECT_EQ(Data("G131"), expected);
    // A short request: its missing bytes count as zeros.
    Answered(Request("S131", {9}));
    expected.assign(24, 0);
    expected[0] = 9;
    EXPECT_EQ(Data("G131"), expected);
}

// The diagnostic folder in a private working directory.
class SlaveRs485DiagTest : public SlaveRs485Test {
  protected:
    SlaveRs485DiagTest() : cwd_(folder_) {
        fs::create_directories(folder_ / "TDL_DiagFile" / "New");
        std::string text = Plain("G150", Reply("G150", Bytes(10, 0xEE))) +
                           Plain("G151", Reply("G151", {0, 0, 0, 0, 0, 0, 0, 0, 7, 1})) +
                           Plain("G152", Reply("G152", Bytes(80, 0xEE)));
        Bytes g153(215, 0xEE);
        // Index 14 of the G153 data part is the status byte. Found pieces carry this recorded 0x05
        // and failures report 1.
        g153[14] = 0x05;  // the recorded status
        text += Plain("G153", Reply("G153", g153));
        EXPECT_EQ(Connect(text, "TDL_1CH_1.txt"), 1);
        Push(21, {});
    }

    // Writes a file of size bytes counting up from first, so a byte's value reveals its offset.
    static void WriteZip(const fs::path& path, std::size_t size, std::uint8_t first = 0) {
        const Bytes bytes = Filled(size, first);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // Request data: an 8-byte zero-padded name, a 4-byte big-endian offset and a 2-byte big-endian
    // wanted count.
    Bytes G153(const std::string& name, std::uint32_t offset, std::uint16_t wanted) {
        Bytes data(name.begin(), name.end());
        data.resize(8, 0);
        for (int shift = 24; shift >= 0; shift -= 8) {
            data.push_back(static_cast<std::uint8_t>(offset >> shift));
        }
        data.push_back(static_cast<std::uint8_t>(wanted >> 8));
        data.push_back(static_cast<std::uint8_t>(wanted));
        return DataPart(Answered(Request("G153", data)));
    }

    sondrix_test::WorkingDirectory cwd_;
};

// The 215-byte reply is the name (8), offset (4), count (2), status (1) and 200 file bytes,
// zero-filled past the count.
TEST_F(SlaveRs485DiagTest, G153ReadsAPieceOnlyInsideTheFileAndItsFolder) {
    // The name is given without ".zip" and the board adds it. The secret file outside the folder
    // must never be reachable.
    WriteZip(folder_ / "TDL_DiagFile" / "LOG1.zip", 450, 3);
    WriteZip(folder_ / "secret.zip", 450);
    struct Case {
        const char* what;
        std::string name;
        std::uint32_t offset;
        std::uint16_t wanted;
        std::size_t count;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"the tail of the file", "LOG1", 400, 200, 50, 0x05},
        {"a middle piece, wanted limited to 200", "LOG1", 10, 300, 200, 0x05},
        {"at the size", "LOG1", 450, 200, 0, 1},
        {"beyond the size", "LOG1", 500, 200, 0, 1},
        {"no such file", "LOG2", 0, 10, 0, 1},
        {"a name that leaves the folder", "../secret", 0, 10, 0, 1},
        {"a name the safe part changes", "LOG1.x", 0, 10, 0, 1},
        {"an empty name", "", 0, 10, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes data = G153(c.name, c.offset, c.wanted);
        ASSERT_EQ(data.size(), 215u);
        Bytes name(c.name.begin(), c.name.end());
        name.resize(8, 0);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), name) << "the name echoed";
        EXPECT_EQ(data[11], static_cast<std::uint8_t>(c.offset));
        EXPECT_EQ(data[12] << 8 | data[13], static_cast<int>(c.count));
        EXPECT_EQ(data[14], c.status);
        // The file's byte at offset o is (3 + o) mod 256, so offset 400 starts the piece at 147.
        Bytes expected = Filled(c.count, static_cast<std::uint8_t>(3 + c.offset));
        expected.resize(200, 0);
        EXPECT_EQ(Bytes(data.begin() + 15, data.end()), expected);
    }
}

// Sizes run from 100 upward in listing order, so each size tells which file an entry came from.
TEST_F(SlaveRs485DiagTest, G152ListsTheFirstFourRegularFilesByName) {
    const fs::path folder = folder_ / "TDL_DiagFile";
    const char* names[] = {"F6.zip", "F2.zip", "LONGNAME9.zip", "F4.zip", "F5.zip", "A1.b.zip"};
    std::size_t size = 100;
    for (const char* name : names) {
        WriteZip(folder / name, size++);
    }
    // 2026-03-05 UTC, noon.
    const std::chrono::sys_seconds noon{std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} +
                                        std::chrono::hours{12}};
    fs::last_write_time(folder / "F2.zip", std::chrono::file_clock::from_sys(noon));
    // A directory, a symlink and a non-zip file sort before A1 but must not be listed.
    fs::create_directory(folder / "A0.zip");
    fs::create_symlink(folder / "F2.zip", folder / "A00.zip");
    WriteZip(folder / "A2.txt", 1);

    const Bytes data = DataPart(Answered(Request("G152", {})));
    ASSERT_EQ(data.size(), 80u);
    struct Expected {
        const char* name;
        std::uint32_t size;
    };
    // Name order gives A1, F2, F4, F5 and leaves out F6 and LONGNAME9. "A1.b.zip" shows the name
    // cut at its first dot.
    const Expected expected[] = {{"A1", 105}, {"F2", 101}, {"F4", 103}, {"F5", 104}};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(expected[k].name);
        // Each 20-byte entry holds the name (8), a date with '/' at offsets 10 and 13, and a
        // 4-byte big-endian size.
        const Bytes entry(data.begin() + 20 * k, data.begin() + 20 * k + 20);
        Bytes name(expected[k].name, expected[k].name + std::strlen(expected[k].name));
        name.resize(8, 0);
        EXPECT_EQ(Bytes(entry.begin(), entry.begin() + 8), name);
        EXPECT_EQ(entry[10], '/');
        EXPECT_EQ(entry[13], '/');
        EXPECT_EQ(Bytes(entry.begin() + 16, entry.end()),
                  (Bytes{0, 0, static_cast<std::uint8_t>(expected[k].size >> 8),
                         static_cast<std::uint8_t>(expected[k].size)}));
    }
    // F2 is the second entry: bytes 28..35 are its date field, month/day/two-digit year from the
    // modification time set above.
    EXPECT_EQ(std::string(data.begin() + 28, data.begin() + 36), "03/05/26");
}

TEST_F(SlaveRs485DiagTest, G150AndG151FindAndTakeOverTheNewFile) {
    // With no file in New the name is zero and the trailing bytes are 1, 0.
    EXPECT_EQ(DataPart(Answered(Request("G150", {}))), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0}))
        << "no new file";

    const fs::path fresh = folder_ / "TDL_DiagFile" / "New" / "AB.zip";
    WriteZip(fresh, 30, 9);
    // The directory A.zip sorts before AB.zip but is not taken as the new file.
    fs::create_directory(folder_ / "TDL_DiagFile" / "New" / "A.zip");
    EXPECT_EQ(DataPart(Answered(Request("G150", {}))), (Bytes{'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0}));

    // G151 names the new file, keeps the recorded trailing bytes 7, 1 and copies the file up into
    // TDL_DiagFile.
    EXPECT_EQ(DataPart(Answered(Request("G151", {}))), (Bytes{'A', 'B', 0, 0, 0, 0, 0, 0, 7, 1}));
    EXPECT_EQ(ReadFile((folder_ / "TDL_DiagFile" / "AB.zip").string()), ReadFile(fresh.string()));

    fs::remove(fresh);
    // Once New is empty, G151 returns a zero name with trailing bytes 0, 2.
    EXPECT_EQ(DataPart(Answered(Request("G151", {}))), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
}

}  // namespace
