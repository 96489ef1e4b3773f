// The VT2UI link codec: header and check, value texts, command payload scanning, and packets
// received from a stream that delivers them in pieces.
#include "vt_win32_vt2ui.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "vt2ui_test_support.h"
#include "vt_win32_value.h"

namespace {

using vt2ui_test::FakeStream;
using vt2ui_test::PacketBytes;

// Builds a raw byte string from int values, each cut to a char, so that headers with embedded zero
// bytes can be written out; a string literal would end at the first zero.
std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) {
        text += static_cast<char>(value);
    }
    return text;
}

TEST(VtWin32Vt2Ui, CheckMatchesTheCrc8Catalogue) {
    // CRC-8/NRSC-5 check value of "123456789" is 0xF7 (the CRC catalogue). The resend-all header
    // check 0x1C was worked out with an independent bitwise script.
    const std::string digits = "123456789";
    EXPECT_EQ(vantor::Vt2UiCrc8(reinterpret_cast<const std::uint8_t*>(digits.data()), 9), 0xF7);
    // With an empty payload the packet is just the ten-byte header: byte 0 is the zero start byte,
    // bytes 1 to 4 hold the type with its low byte first, bytes 5 to 8 hold the payload length,
    // and byte 9 holds the check.
    EXPECT_EQ(PacketBytes(1, ""), Bytes({0, 1, 0, 0, 0, 0, 0, 0, 0, 0x1C}));
}

TEST(VtWin32Vt2Ui, HeaderRoundTripsAndBadHeadersAreRejected) {
    // The first ten bytes are the header alone; here they are type 0x3C0003 (bytes 3, 0, 0x3C, 0)
    // and length 7 (bytes 7, 0, 0, 0).
    const std::string good = PacketBytes(0x3C0003, "03 05 0").substr(0, 10);
    EXPECT_EQ(good, Bytes({0, 3, 0, 0x3C, 0, 7, 0, 0, 0, 0x15}));  // check by the same script
    vantor::Vt2UiPacketHeader header{};
    // A good header decodes to 0 and fills in the type and length.
    ASSERT_EQ(vantor::DecodeVt2UiHeader(reinterpret_cast<const std::uint8_t*>(good.data()), 10,
                                        VT_WIN32_VT2UI_BUFFER_SIZE, &header),
              0u);
    EXPECT_EQ(header.type, 0x3C0003u);
    EXPECT_EQ(header.length, 7u);

    std::string bad_start = good;
    bad_start[0] = 1;
    std::string bad_check = good;
    // Flipping only the lowest bit of the check byte must be enough to make the header be refused.
    bad_check[9] ^= 0x01;
    // This is the header of a packet with a 20-byte payload, without its payload. The cases below
    // show that the buffer must hold the payload plus one zero byte: 21 passes and 20 fails.
    const std::string too_long = PacketBytes(1, std::string(20, 'x')).substr(0, 10);
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t count;
        std::size_t buffer;
        std::uint32_t result;
    };
    const Case cases[] = {
        {"nine bytes", good, 9, 100, VT_WIN32_VT2UI_RESULT_BAD_HEADER},
        {"start byte 1", bad_start, 10, 100, VT_WIN32_VT2UI_RESULT_BAD_START},
        {"check off by one bit", bad_check, 10, 100, VT_WIN32_VT2UI_RESULT_BAD_HEADER},
        {"payload and zero do not fit", too_long, 10, 20, VT_WIN32_VT2UI_RESULT_BAD_HEADER},
        {"payload and zero just fit", too_long, 10, 21, VT_WIN32_VT2UI_RESULT_DONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vantor::DecodeVt2UiHeader(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                            c.count, c.buffer, &header),
                  c.result);
    }
}

// Builds a leaf value from raw bits with linked set to 1. The structure test shows that an element
// with linked 0 is left out of the joined text.
VtSimValue Number(std::uint32_t type, std::uint64_t bits) {
    VtSimValue value{};
    value.type = type;
    value.value.bits = bits;
    value.linked = 1;
    return value;
}

// Signed types are widened with their sign and then printed as 8-digit unsigned hex. For example,
// 0xFFFF as INT16 is -1 and prints as FFFFFFFF, and 0xFE as INT8 is -2 and prints as FFFFFFFE. A
// positive INT16 keeps 4 digits, as in 0005.
TEST(VtWin32Vt2Ui, ValueTextsFollowTheFirmwareFormats) {
    // Expected texts are what printf gives for the formats in the "C" locale.
    struct Case {
        const char* name;
        std::uint32_t type;
        std::uint64_t bits;
        const char* text;
    };
    const Case cases[] = {
        {"flag", VT_WIN32_VALUE_TYPE_FLAG, 1, "1"},
        {"double", VT_WIN32_VALUE_TYPE_DOUBLE, std::bit_cast<std::uint64_t>(2.5), "2.500000e+00"},
        {"small negative double", VT_WIN32_VALUE_TYPE_DOUBLE, std::bit_cast<std::uint64_t>(-0.001),
         "-1.000000e-03"},
        {"large double", VT_WIN32_VALUE_TYPE_DOUBLE, std::bit_cast<std::uint64_t>(1.5e300),
         "1.500000e+300"},
        {"u8", VT_WIN32_VALUE_TYPE_UINT8, 3, "03"},
        {"u16", VT_WIN32_VALUE_TYPE_UINT16, 0x12, "0012"},
        {"u32", VT_WIN32_VALUE_TYPE_UINT32, 0xFFFFFFDF, "FFFFFFDF"},
        {"i16 positive", VT_WIN32_VALUE_TYPE_INT16, 5, "0005"},
        {"i16 negative as unsigned int", VT_WIN32_VALUE_TYPE_INT16, 0xFFFF, "FFFFFFFF"},
        {"i8 negative", VT_WIN32_VALUE_TYPE_INT8, 0xFE, "FFFFFFFE"},
        {"i32", VT_WIN32_VALUE_TYPE_INT32, 0x7B, "0000007B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        std::size_t length = 0;
        ASSERT_TRUE(
            vantor::AppendVt2UiValueText(Number(c.type, c.bits), buffer, sizeof buffer, &length));
        EXPECT_EQ(std::string(buffer, length), c.text);
    }
}

TEST(VtWin32Vt2Ui, StructuresJoinTheirLinkedElementsAndTextsAreQuoted) {
    VtSimValue elements[3] = {Number(VT_WIN32_VALUE_TYPE_UINT8, 3),
                              Number(VT_WIN32_VALUE_TYPE_UINT8, 9),
                              Number(VT_WIN32_VALUE_TYPE_UINT32, 0xFFFFFFDF)};
    // The middle element is unlinked, so the text joins only elements 0 and 2 with a single space:
    // "03 FFFFFFDF".
    elements[1].linked = 0;
    VtSimValue structure{};
    structure.type = VT_WIN32_VALUE_TYPE_STRUCT;
    structure.count = 3;
    structure.value.children = elements;
    char buffer[64];
    std::size_t length = 0;
    ASSERT_TRUE(vantor::AppendVt2UiValueText(structure, buffer, sizeof buffer, &length));
    EXPECT_EQ(std::string(buffer, length), "03 FFFFFFDF");

    // A writable array holds the text; the value text comes out wrapped in double quotes.
    char name[] = "Corvane_RTOS";
    VtSimValue text{};
    text.type = VT_WIN32_VALUE_TYPE_TEXT;
    text.value.text = name;
    length = 0;
    ASSERT_TRUE(vantor::AppendVt2UiValueText(text, buffer, sizeof buffer, &length));
    EXPECT_EQ(std::string(buffer, length), "\"Corvane_RTOS\"");

    // Too small a buffer writes nothing and reports it.
    length = 0;
    // The 11-character text does not fit in 5 bytes, so nothing is written and length stays at 0.
    EXPECT_FALSE(vantor::AppendVt2UiValueText(structure, buffer, 5, &length));
    EXPECT_EQ(length, 0u);
    // This array claims two elements but has a zero children pointer; it is refused, not walked.
    VtSimValue orphan{};
    orphan.type = VT_WIN32_VALUE_TYPE_ARRAY;
    orphan.count = 2;
    EXPECT_FALSE(vantor::AppendVt2UiValueText(orphan, buffer, sizeof buffer, &length));
}

TEST(VtWin32Vt2Ui, ScannerReadsCommandFieldsAsScanfDoes) {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    // Hex(width, out) skips leading spaces and then reads at most width hex digits. The pin
    // payload gives port 3, pin 5 and level 0.
    vantor::Vt2UiScanner pin("03 05 0");
    ASSERT_TRUE(pin.Hex(2, &a) && pin.Hex(2, &b) && pin.Hex(1, &c));
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 5u);
    EXPECT_EQ(c, 0u);

    // A width ends a field in the middle of digits; the next field goes on from there.
    vantor::Vt2UiScanner packed("1f3");
    // "1f3": the width of 2 takes "1f" (0x1F), and the next field takes only the "3" that is left.
    ASSERT_TRUE(packed.Hex(2, &a) && packed.Hex(8, &b));
    EXPECT_EQ(a, 0x1Fu);
    EXPECT_EQ(b, 3u);
    // As with scanf's %x, a minus sign negates the value modulo 2^32, so "-1" gives 0xFFFFFFFF.
    vantor::Vt2UiScanner negative("-1");
    ASSERT_TRUE(negative.Hex(8, &a));
    EXPECT_EQ(a, 0xFFFFFFFFu);

    struct DoubleCase {
        const char* text;
        bool parses;
        double value;
    };
    // "1e999" is out of range and "+-1" has two signs, so both are refused. "2,5" parses as 2.0
    // because the comma ends the number.
    const DoubleCase doubles[] = {
        {"2.5", true, 2.5},        {" +2.5", true, 2.5},
        {"-1.5e3", true, -1500.0}, {"2.500000e+00", true, 2.5},
        {"1e999", false, 0.0},     {"x", false, 0.0},
        {"", false, 0.0},          {"+-1", false, 0.0},
        {"2,5", true, 2.0},
    };
    for (const DoubleCase& d : doubles) {
        SCOPED_TRACE(d.text);
        vantor::Vt2UiScanner scanner(d.text);
        double value = 0.0;
        ASSERT_EQ(scanner.Double(&value), d.parses);
        // Only nonzero finite expected values are compared; the refused cases carry 0.0 and are
        // skipped.
        if (d.parses && std::isfinite(d.value) && d.value != 0.0) {
            EXPECT_EQ(value, d.value);
        }
    }
    // Spaces alone leave no digit to read, so the field fails.
    vantor::Vt2UiScanner empty("   ");
    EXPECT_FALSE(empty.Hex(2, &a));
}

class VtWin32Vt2UiStream : public ::testing::Test {
  protected:
    void SetUp() override { FakeStream::Instance().Reset(); }

    // Reads one packet from link 1 of the fake stream into buffer_, storing its type and payload
    // length in the fields.
    std::uint32_t Receive() {
        return vantor::ReceiveVt2UiPacket(FakeStream::Transport(), 1, &type_, &length_, buffer_,
                                          sizeof buffer_);
    }
    // Treats buffer_ as a zero-terminated string; the header check makes room for a zero after the
    // payload.
    std::string Payload() const { return std::string(reinterpret_cast<const char*>(buffer_)); }

    std::uint32_t type_ = 0;
    std::uint32_t length_ = 0;
    std::uint8_t buffer_[256] = {};
};

TEST_F(VtWin32Vt2UiStream, PacketsSplitAcrossSegmentsArriveWhole) {
    // TCP may cut a packet anywhere: the header in two, the payload byte by byte.
    FakeStream& stream = FakeStream::Instance();
    const std::string bytes = PacketBytes(0x450003, "01 2.5");
    stream.Feed(bytes.substr(0, 4));
    // substr(4, 7) covers bytes 4 to 10, so the second piece finishes the header and carries the
    // first payload byte. From byte 11 on, the payload arrives one byte per feed.
    stream.Feed(bytes.substr(4, 7));
    for (std::size_t at = 11; at < bytes.size(); ++at) {
        stream.Feed(bytes.substr(at, 1));
    }
    ASSERT_EQ(Receive(), VT_WIN32_VT2UI_RESULT_DONE);
    EXPECT_EQ(type_, 0x450003u);
    EXPECT_EQ(length_, 6u);
    EXPECT_EQ(Payload(), "01 2.5");
    // Every fed byte is used up; nothing is left over for the next receive.
    EXPECT_EQ(stream.Waiting(), "");
}

TEST_F(VtWin32Vt2UiStream, WrongCheckGivesTwoAndSkipsToTheNextZeroByte) {
    FakeStream& stream = FakeStream::Instance();
    std::string bad = PacketBytes(1, "");
    bad[9] ^= 0x55;
    // The bad header, then stray bytes, then a good packet that starts with its zero byte.
    stream.Feed(bad + "\x07\x08" + PacketBytes(0x370002, "2.19"));
    EXPECT_EQ(Receive(), VT_WIN32_VT2UI_RESULT_BAD_HEADER);
    ASSERT_EQ(Receive(), VT_WIN32_VT2UI_RESULT_DONE);
    EXPECT_EQ(type_, 0x370002u);
    EXPECT_EQ(Payload(), "2.19");
}

TEST_F(VtWin32Vt2UiStream, ResultCodesOfBrokenPackets) {
    FakeStream& stream = FakeStream::Instance();
    std::string bad_start = PacketBytes(1, "");
    bad_start[0] = 0x05;
    // This header announces 300 payload bytes, more than buffer_'s 256.
    const std::string oversize = PacketBytes(1, std::string(300, 'x')).substr(0, 10);
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t result;
        std::string left;  // waiting afterwards
    };
    // With a bad start byte, only the broken packet is used up and the good packet that follows is
    // still waiting. A short header and an oversize packet are both used up entirely. Sixteen
    // bytes are a full header plus 6 of 10 payload bytes, which gives INCOMPLETE.
    const Case cases[] = {
        {"start byte not zero", bad_start + PacketBytes(1, ""), VT_WIN32_VT2UI_RESULT_BAD_START,
         PacketBytes(1, "")},
        {"header shorter than ten bytes", Bytes({0, 1, 0}), VT_WIN32_VT2UI_RESULT_BAD_HEADER, ""},
        {"payload larger than the buffer", oversize + "abc", VT_WIN32_VT2UI_RESULT_BAD_HEADER, ""},
        {"six of ten payload bytes", PacketBytes(7, "0123456789").substr(0, 16),
         VT_WIN32_VT2UI_RESULT_INCOMPLETE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream.Reset();
        stream.Feed(c.bytes);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Receive(), c.result);
        // Broken or cut input must be reported within a second, without blocking for bytes that
        // never come.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(stream.Waiting(), c.left);
    }
}

TEST_F(VtWin32Vt2UiStream, NothingWaitingAndNotConnected) {
    // type_ starts at 99 to show that a receive with nothing waiting still reports DONE and sets
    // type 0.
    type_ = 99;
    EXPECT_EQ(Receive(), VT_WIN32_VT2UI_RESULT_DONE);
    EXPECT_EQ(type_, 0u);
    // Once the stream is disconnected, both a receive and a send with no payload report
    // NOT_CONNECTED.
    FakeStream::Instance().SetConnected(false);
    EXPECT_EQ(Receive(), VT_WIN32_VT2UI_RESULT_NOT_CONNECTED);
    EXPECT_EQ(vantor::SendVt2UiPacket(FakeStream::Transport(), 1, 1, 0, nullptr),
              VT_WIN32_VT2UI_RESULT_NOT_CONNECTED);
}

TEST_F(VtWin32Vt2UiStream, SendWritesHeaderAndPayloadOrReportsTheFailure) {
    FakeStream& stream = FakeStream::Instance();
    ASSERT_EQ(vantor::SendVt2UiPacket(FakeStream::Transport(), 1, 0x3C0002, 11, "03 FFFFFFDF"),
              VT_WIN32_VT2UI_RESULT_DONE);
    // A good send writes exactly the bytes that PacketBytes builds for the same type and payload.
    EXPECT_EQ(stream.Sent(), PacketBytes(0x3C0002, "03 FFFFFFDF"));
    stream.FailSendsFrom(2);  // the header goes out, the payload fails
    EXPECT_EQ(vantor::SendVt2UiPacket(FakeStream::Transport(), 1, 0x3C0002, 11, "03 FFFFFFDF"),
              VT_WIN32_VT2UI_RESULT_NOT_CONNECTED);
}

}  // namespace
