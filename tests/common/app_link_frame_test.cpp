// Board-link frames: layout, slicing of messages, rejection of malformed frames (in buffers of
// exactly the received size, so that a read past the end trips the address sanitizer) and the
// sequence and flag rules of both ends.
#include "app_link_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app_crc.h"

namespace {

// Board address used in every frame here; the known frames below show it as byte 0x11 in the
// destination or source position.
constexpr std::uint8_t kBoard = 0x11;
// The master checks answers from the board; the board checks requests from the master.
constexpr std::uint32_t kMasterSends = APP_LINK_AddressWord(kBoard, LINK_ADDRESS_MAIN, 1);
// Each end expects the other end's send word, so kMasterExpects equals kSlaveSends and
// kSlaveExpects equals kMasterSends. The third argument is 1 for the master's requests and 0 for
// the board's answers, matching the request bit of the control byte in the known frames.
constexpr std::uint32_t kMasterExpects = APP_LINK_AddressWord(LINK_ADDRESS_MAIN, kBoard, 0);
constexpr std::uint32_t kSlaveSends = APP_LINK_AddressWord(LINK_ADDRESS_MAIN, kBoard, 0);
constexpr std::uint32_t kSlaveExpects = APP_LINK_AddressWord(kBoard, LINK_ADDRESS_MAIN, 1);

// Encodes into a buffer of the largest frame size, then shrinks it to the length the encoder
// returns, so the vector holds exactly the frame bytes: 11 plus the payload length.
std::vector<std::uint8_t> Encode(const LinkFrame& frame) {
    std::vector<std::uint8_t> bytes(LINK_FRAME_MAX_SIZE);
    bytes.resize(APP_LINK_EncodeFrame(frame, bytes.data(), bytes.size()));
    return bytes;
}

// Filler whose bytes step by 13 from the seed, wrapping modulo 256, so neighbouring bytes differ
// and a shifted or dropped payload byte shows in a comparison.
std::vector<std::uint8_t> Pattern(std::size_t length, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    }
    return bytes;
}

// Result of checking a frame held in a buffer of exactly its received size.
struct Checked {
    // Check starts length at 0xBEEF and sequence and flags at the caller's values, so a rejected
    // frame can be shown to have written none of them.
    std::uint8_t result;
    std::uint16_t length;
    std::vector<std::uint8_t> payload;
    std::uint8_t sequence;
    LinkDeviceFlags flags;
};

// Fill value of the payload buffer; any 0xEE still present after a rejection shows the payload was
// not written.
constexpr std::uint8_t kUntouched = 0xEE;

// Copies the received bytes into a heap block of exactly their count, so a read past the frame end
// falls outside the allocation where the address sanitizer catches it. The payload buffer has the
// maximum payload size. On success it is cut to the reported length; on failure it is returned
// whole, so callers can check that every byte is still kUntouched.
Checked Check(std::uint32_t expected, const std::vector<std::uint8_t>& received,
              std::uint8_t sequence, LinkDeviceFlags flags) {
    Checked out{.result = 0, .length = 0xBEEF, .payload = {}, .sequence = sequence, .flags = flags};
    auto exact = std::make_unique<std::uint8_t[]>(received.size());
    std::copy(received.begin(), received.end(), exact.get());
    std::vector<std::uint8_t> payload(LINK_FRAME_MAX_PAYLOAD, kUntouched);
    out.result = APP_LINK_CheckFrame(expected, received.size(), exact.get(), &out.length,
                                     payload.data(), payload.size(), &out.sequence, &out.flags);
    if (out.result == 1) {
        payload.resize(out.length);
    }
    out.payload = payload;
    return out;
}

// The known frames fix the layout: 0x01 0x02, destination, source, control, big-endian length,
// payload, big-endian check, 0x03 0x04. Control 0x6B carries request 1, sequence 1, last 1 and
// type bits 3. Control 0x0A carries request 0, sequence 1, last 1 and type 0. The master numbers a
// frame one past its stored value, while the board reuses the number it holds.
TEST(AppLinkFrame, BuildsKnownFrames) {
    // Check bytes computed by an independent script of the table form over bytes 2 .. 6 + len.
    struct Case {
        const char* name;
        std::uint32_t address;
        std::uint8_t sequence_before;
        std::uint8_t type;
        std::vector<std::uint8_t> message;
        std::vector<std::uint8_t> frame;
        std::uint8_t sequence_after;
    };
    const Case cases[] = {
        {.name = "master sync advances 0 to 1",
         .address = kMasterSends,
         .sequence_before = 0,
         .type = LINK_FRAME_SYNC,
         .message = {},
         .frame = {0x01, 0x02, 0x11, 0x10, 0x6B, 0x00, 0x00, 0xBB, 0xE1, 0x03, 0x04},
         .sequence_after = 1},
        {.name = "board answer repeats sequence 1",
         .address = kSlaveSends,
         .sequence_before = 1,
         .type = LINK_FRAME_DATA,
         .message = {0xAA, 0xBB, 0xCC},
         .frame = {0x01, 0x02, 0x10, 0x11, 0x0A, 0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x17, 0x25, 0x03,
                   0x04},
         .sequence_after = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::uint8_t, LINK_FRAME_MAX_SIZE> frame{};
        std::uint16_t length = 0;
        std::uint16_t offset = 0;
        std::uint8_t sequence = c.sequence_before;
        LinkDeviceFlags flags = 0;
        // Build returns 1 for a frame that ends its message. With a whole message in one frame,
        // the offset lands on the message length.
        EXPECT_EQ(APP_LINK_BuildFrame(c.address, &length, frame.data(), frame.size(),
                                      static_cast<std::uint16_t>(c.message.size()), &offset,
                                      c.message.data(), &sequence, &flags, c.type),
                  1);
        EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.begin() + length), c.frame);
        EXPECT_EQ(sequence, c.sequence_after);
        EXPECT_EQ(offset, c.message.size());
    }
}

// Control values 0, 7, 14 … 252 are split into fields (bit 0 request, bits 1-2 sequence, bit 3
// last, bit 4 status, bits 5-7 type), so the encoded control byte must equal the loop value.
TEST(AppLinkFrame, EncodeDecodeRoundTrip) {
    const auto payload = Pattern(LINK_FRAME_MAX_PAYLOAD);
    for (std::size_t length : {0u, 1u, 2u, 299u, 300u}) {
        for (std::uint8_t control = 0; control < 255; control += 7) {
            SCOPED_TRACE(testing::Message() << "length " << length << " control " << +control);
            // The source takes the length truncated to 8 bits, so 300 becomes 44; only the round
            // trip matters here.
            const LinkFrame sent{.destination = static_cast<std::uint8_t>(control ^ 0x5A),
                                 .source = static_cast<std::uint8_t>(length),
                                 .request = static_cast<std::uint8_t>(control & 1),
                                 .sequence = static_cast<std::uint8_t>((control >> 1) & 3),
                                 .last = static_cast<std::uint8_t>((control >> 3) & 1),
                                 .status = static_cast<std::uint8_t>((control >> 4) & 1),
                                 .type = static_cast<std::uint8_t>(control >> 5),
                                 .payload = std::span(payload.data(), length)};
            const auto bytes = Encode(sent);
            // An empty frame is 11 bytes: two start bytes, two address bytes, control, two length
            // bytes, two check bytes and two end marks.
            ASSERT_EQ(bytes.size(), length + LINK_FRAME_OVERHEAD);
            EXPECT_EQ(bytes[4], control);
            LinkFrame got{};
            ASSERT_EQ(APP_LINK_DecodeFrame(bytes.data(), bytes.size(), &got), 1);
            EXPECT_EQ(got.destination, sent.destination);
            EXPECT_EQ(got.source, sent.source);
            EXPECT_EQ(got.request, sent.request);
            EXPECT_EQ(got.sequence, sent.sequence);
            EXPECT_EQ(got.last, sent.last);
            EXPECT_EQ(got.status, sent.status);
            EXPECT_EQ(got.type, sent.type);
            EXPECT_TRUE(std::ranges::equal(got.payload, sent.payload));
            // Decode does not copy, so the decoded span is only usable while bytes is alive.
            EXPECT_EQ(got.payload.data(), bytes.data() + 7);  // refers into the received bytes
        }
    }
}

// The master cuts a message into data frames; the board checks each one and reassembles it.
TEST(AppLinkFrame, MessagesTravelInSlicesOfAtMost300Bytes) {
    struct Case {
        std::uint16_t message_length;
        std::vector<std::size_t> frame_sizes;  // the last one is final
    };
    // Each frame carries a slice of up to 300 bytes plus 11 bytes of overhead. A 301-byte message
    // gives a full 311-byte frame and a 12-byte frame with the one remaining byte. 600 bytes fill
    // exactly two frames with no empty trailer, and an empty message still sends one 11-byte final
    // frame.
    const Case cases[] = {
        {.message_length = 0, .frame_sizes = {11}},
        {.message_length = 1, .frame_sizes = {12}},
        {.message_length = 300, .frame_sizes = {311}},
        {.message_length = 301, .frame_sizes = {311, 12}},
        {.message_length = 600, .frame_sizes = {311, 311}},
        {.message_length = 901, .frame_sizes = {311, 311, 311, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message_length);
        const auto message = Pattern(c.message_length, 0x21);
        std::uint16_t offset = 0;
        std::uint8_t master_sequence = 3;  // wraps to 0 on the first frame
        // Starting equal to the master's number, the board expects the wrapped value 0 next. Each
        // accepted frame's number becomes its stored value, so the next frame must be one past it.
        std::uint8_t board_sequence = 3;
        LinkDeviceFlags master_flags = 0;
        LinkDeviceFlags board_flags = 0;
        std::vector<std::uint8_t> reassembled;
        for (std::size_t i = 0; i < c.frame_sizes.size(); ++i) {
            SCOPED_TRACE(i);
            std::vector<std::uint8_t> frame(LINK_FRAME_MAX_SIZE);
            std::uint16_t length = 0;
            // Each call takes the next slice at offset, moves offset past it and bumps the
            // master's number. It returns 1 only for the slice that reaches the message end.
            const std::uint8_t last = APP_LINK_BuildFrame(
                kMasterSends, &length, frame.data(), frame.size(), c.message_length, &offset,
                message.data(), &master_sequence, &master_flags, LINK_FRAME_DATA);
            const bool final_frame = i + 1 == c.frame_sizes.size();
            EXPECT_EQ(last, final_frame ? 1 : 0);
            ASSERT_EQ(length, c.frame_sizes[i]);
            frame.resize(length);
            // Data frames not marked last report LINK_MORE on the board; the last one reports
            // LINK_MESSAGE_DONE.
            const Checked got = Check(kSlaveExpects, frame, board_sequence, board_flags);
            ASSERT_EQ(got.result, 1);
            EXPECT_EQ(got.flags, final_frame ? LINK_MESSAGE_DONE : LINK_MORE);
            board_sequence = got.sequence;
            reassembled.insert(reassembled.end(), got.payload.begin(), got.payload.end());
        }
        EXPECT_EQ(offset, c.message_length);
        EXPECT_EQ(reassembled, message);
    }
}

TEST(AppLinkFrame, BuildSendsAndClearsThePendingStatus) {
    std::array<std::uint8_t, LINK_FRAME_MAX_SIZE> frame{};
    std::uint16_t length = 0;
    std::uint16_t offset = 0;
    std::uint8_t sequence = 2;
    // A pending status and an outstanding wait are both set, but only the status is consumed by
    // sending.
    LinkDeviceFlags flags = LINK_STATUS | LINK_WAIT_REPLY;
    EXPECT_EQ(APP_LINK_BuildFrame(kMasterSends, &length, frame.data(), frame.size(), 0, &offset,
                                  nullptr, &sequence, &flags, LINK_FRAME_POLL),
              1);
    // Request, sequence 3 (the stored 2 advanced by one), last, the status bit taken from
    // LINK_STATUS, and the poll type.
    EXPECT_EQ(frame[4], 0x01 | 3 << 1 | 0x08 | 0x10 | LINK_FRAME_POLL << 5);
    // Sending clears LINK_STATUS, while LINK_WAIT_REPLY stays for the caller to manage.
    EXPECT_EQ(flags, LINK_WAIT_REPLY);
    // A next frame has its last bit clear, so Build returns 0 for it even with no message bytes.
    EXPECT_EQ(APP_LINK_BuildFrame(kMasterSends, &length, frame.data(), frame.size(), 0, &offset,
                                  nullptr, &sequence, &flags, LINK_FRAME_NEXT),
              0);
    EXPECT_EQ(frame[4], 0x01 | 0 << 1 | LINK_FRAME_NEXT << 5);  // 3 wraps to 0; next is not final
}

// Every refusal returns 0 and sets length to 0. Offset, sequence, flags and the frame bytes
// (filled with 0x5A) keep their values.
TEST(AppLinkFrame, BuildRefusesInvalidArgumentsAndChangesNothing) {
    const auto message = Pattern(400);
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint16_t message_length;
        std::uint16_t offset;
        bool with_message;
        std::size_t frame_size;
    };
    // A 400-byte message would fill a 300-byte slice needing 311 bytes, so 310 is short. A sync
    // with no payload needs 11 bytes, so 10 is short. An offset of 11 lies past a 10-byte message.
    // A null message is refused here because there are bytes to send, while the poll above passes
    // null with nothing to send.
    constexpr Case kCases[] = {
        {"unknown type", 4, 10, 0, true, LINK_FRAME_MAX_SIZE},
        {"offset past the message", LINK_FRAME_DATA, 10, 11, true, LINK_FRAME_MAX_SIZE},
        {"no message with bytes to send", LINK_FRAME_DATA, 10, 0, false, LINK_FRAME_MAX_SIZE},
        {"frame buffer one byte short", LINK_FRAME_DATA, 400, 0, true, LINK_FRAME_MAX_SIZE - 1},
        {"frame buffer short for a sync", LINK_FRAME_SYNC, 0, 0, false, 10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> frame(c.frame_size, 0x5A);
        std::uint16_t length = 0xBEEF;
        std::uint16_t offset = c.offset;
        std::uint8_t sequence = 1;
        LinkDeviceFlags flags = LINK_STATUS;
        EXPECT_EQ(APP_LINK_BuildFrame(
                      kMasterSends, &length, frame.data(), frame.size(), c.message_length, &offset,
                      c.with_message ? message.data() : nullptr, &sequence, &flags, c.type),
                  0);
        EXPECT_EQ(length, 0);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(sequence, 1);
        EXPECT_EQ(flags, LINK_STATUS);
        EXPECT_TRUE(std::ranges::all_of(frame, [](std::uint8_t b) { return b == 0x5A; }));
    }
}

// The board, holding number 0, takes the frame's number 1 and reports the message done with length
// 0.
TEST(AppLinkFrame, EmptyFrameIsElevenBytesAndAccepted) {
    const auto frame = Encode({.destination = kBoard,
                               .source = LINK_ADDRESS_MAIN,
                               .request = 1,
                               .sequence = 1,
                               .last = 1,
                               .type = LINK_FRAME_DATA});
    ASSERT_EQ(frame.size(), 11u);
    const Checked got = Check(kSlaveExpects, frame, 0, 0);
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.length, 0);
    EXPECT_EQ(got.flags, LINK_MESSAGE_DONE);
}

TEST(AppLinkFrame, TrailingBytesAfterTheFrameAreIgnored) {
    auto frame = Encode({.destination = kBoard,
                         .source = LINK_ADDRESS_MAIN,
                         .request = 1,
                         .sequence = 1,
                         .last = 1,
                         .type = LINK_FRAME_DATA,
                         .payload = std::span<const std::uint8_t>(Pattern(5))});
    // One byte after the end marks still gives acceptance, and the payload stays the five encoded
    // bytes.
    frame.push_back(0x77);
    const Checked got = Check(kSlaveExpects, frame, 0, 0);
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.payload, Pattern(5));
}

// Builds the bytes of a frame with any length field, a correct check and correct end marks.
std::vector<std::uint8_t> RawFrame(std::size_t length) {
    // Control 0x0B is a final data request with sequence 1. The length field holds the low 16 bits
    // of length, and the check is computed and appended after the payload. A frame with a length
    // over 300 is therefore otherwise well formed.
    std::vector<std::uint8_t> frame = {0x01,
                                       0x02,
                                       kBoard,
                                       LINK_ADDRESS_MAIN,
                                       0x01 | 1 << 1 | 0x08,
                                       static_cast<std::uint8_t>(length >> 8),
                                       static_cast<std::uint8_t>(length)};
    const auto payload = Pattern(length);
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The check spans the destination through the last payload byte, the same span the encoder
    // covers.
    const std::uint16_t check = LinkCrc16(frame.data() + 2, frame.size() - 2);
    frame.insert(frame.end(), {static_cast<std::uint8_t>(check >> 8),
                               static_cast<std::uint8_t>(check), 0x03, 0x04});
    return frame;
}

TEST(AppLinkFrame, MalformedFramesAreRejectedAndLeaveEverythingUntouched) {
    const auto good = Encode({.destination = kBoard,
                              .source = LINK_ADDRESS_MAIN,
                              .request = 1,
                              .sequence = 1,
                              .last = 1,
                              .type = LINK_FRAME_DATA,
                              .payload = std::span<const std::uint8_t>(Pattern(20))});
    // The unchanged frame is accepted first, so each rejection below comes from the one change in
    // its case.
    ASSERT_EQ(Check(kSlaveExpects, good, 0, 0).result, 1);
    const std::size_t end = good.size();
    struct Case {
        const char* name;
        std::size_t at;  // byte changed (xor 0x01); npos: none
        std::size_t count;
    };
    // Each xor with 0x01 alters one byte; at byte 4 it clears the request bit, so the frame reads
    // as an answer. The truncated cases shorten the received count: the last end mark goes, then
    // everything after the header, then everything.
    const Case cases[] = {
        {"first start byte", 0, end},
        {"second start byte", 1, end},
        {"destination", 2, end},
        {"source", 3, end},
        {"request bit", 4, end},
        {"payload byte", 10, end},
        {"check high byte", end - 4, end},
        {"check low byte", end - 3, end},
        {"first end mark", end - 2, end},
        {"second end mark", end - 1, end},
        {"one byte missing", std::string::npos, end - 1},
        {"header only", std::string::npos, 7},
        {"nothing received", std::string::npos, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = good;
        if (c.at != std::string::npos) {
            frame[c.at] ^= 0x01;
        }
        frame.resize(c.count);
        // With stored number 0 and flags 0, the frame's number 1 would be accepted, so any change
        // to these outputs would show that the frame was taken.
        const Checked got = Check(kSlaveExpects, frame, 0, 0);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.length, 0xBEEF);
        EXPECT_TRUE(
            std::ranges::all_of(got.payload, [](std::uint8_t b) { return b == kUntouched; }));
        EXPECT_EQ(got.sequence, 0);
        EXPECT_EQ(got.flags, 0);
    }
}

// A length field above 300 would overrun the 300-byte payload buffers even when the frame is
// otherwise complete and its check is right.
TEST(AppLinkFrame, LengthAboveThreeHundredIsRejected) {
    // A length of 300 is accepted, so the larger lengths fail on the limit alone. Both Decode and
    // Check must refuse them.
    ASSERT_EQ(Check(kSlaveExpects, RawFrame(300), 0, 0).result, 1);
    for (std::size_t length : {301u, 311u, 1000u}) {
        SCOPED_TRACE(length);
        const auto frame = RawFrame(length);
        LinkFrame decoded{};
        EXPECT_EQ(APP_LINK_DecodeFrame(frame.data(), frame.size(), &decoded), 0);
        const Checked got = Check(kSlaveExpects, frame, 0, 0);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.sequence, 0);
    }
    // A length field of 0xFFFF in a short frame must not be followed either.
    auto frame = RawFrame(0);
    // The field now claims 65535 payload bytes while only 11 bytes were received.
    frame[5] = 0xFF;
    frame[6] = 0xFF;
    EXPECT_EQ(Check(kSlaveExpects, frame, 0, 0).result, 0);
}

// The frame is well formed and its number 1 follows the stored 0. The refusal therefore comes from
// the 10-byte payload not fitting the 9-byte buffer, and the stored number stays 0.
TEST(AppLinkFrame, PayloadLargerThanTheCallersBufferIsRejected) {
    const auto frame = RawFrame(10);
    std::array<std::uint8_t, 9> payload{};
    std::uint16_t length = 0;
    std::uint8_t sequence = 0;
    LinkDeviceFlags flags = 0;
    EXPECT_EQ(APP_LINK_CheckFrame(kSlaveExpects, frame.size(), frame.data(), &length,
                                  payload.data(), payload.size(), &sequence, &flags),
              0);
    EXPECT_EQ(sequence, 0);
}

// The board accepts the number one past its stored value modulo 4, treats the same number as a
// resend and drops any other number. A final sync is taken with any number, which becomes the
// stored value. The master accepts only while LINK_WAIT_REPLY is set and only its own stored
// number; a mismatch adds LINK_RESEND. Busy, synced and next-wanted follow the frame type.
TEST(AppLinkFrame, SequenceRulesOfBothEnds) {
    struct Case {
        const char* name;
        bool slave_side;
        std::uint8_t stored;
        LinkDeviceFlags flags_before;
        std::uint8_t frame_sequence;
        std::uint8_t type;
        std::uint8_t last;
        std::uint8_t result;
        std::uint8_t stored_after;
        LinkDeviceFlags flags_after;
    };
    constexpr LinkDeviceFlags W = LINK_WAIT_REPLY;
    constexpr Case kCases[] = {
        {"master takes the answer to its request", false, 2, W, 2, LINK_FRAME_DATA, 1, 1, 2,
         W | LINK_MESSAGE_DONE},
        {"master resends on another number", false, 2, W, 1, LINK_FRAME_DATA, 1, 0, 2,
         W | LINK_RESEND},
        {"master takes nothing it does not wait for", false, 2, 0, 2, LINK_FRAME_DATA, 1, 0, 2, 0},
        {"master takes a busy answer", false, 0, W, 0, LINK_FRAME_POLL, 1, 1, 0, W | LINK_BUSY},
        {"master takes a sync answer", false, 1, W, 1, LINK_FRAME_SYNC, 1, 1, 1, W | LINK_SYNCED},
        {"slave takes the next number", true, 1, 0, 2, LINK_FRAME_DATA, 1, 1, 2, LINK_MESSAGE_DONE},
        {"slave takes the next number across the wrap", true, 3, 0, 0, LINK_FRAME_DATA, 0, 1, 0,
         LINK_MORE},
        {"slave treats a repeated request as a resend", true, 1, 0, 1, LINK_FRAME_DATA, 1, 0, 1,
         LINK_RESEND},
        {"slave drops a number out of step", true, 1, 0, 3, LINK_FRAME_DATA, 1, 0, 1, 0},
        {"slave takes a final sync out of sequence", true, 1, 0, 3, LINK_FRAME_SYNC, 1, 1, 3,
         LINK_SYNCED},
        {"slave takes a final sync with the stored number", true, 2, 0, 2, LINK_FRAME_SYNC, 1, 1, 2,
         LINK_SYNCED},
        {"slave treats a non-final sync by its number", true, 2, 0, 2, LINK_FRAME_SYNC, 0, 0, 2,
         LINK_RESEND},
        {"slave is asked for the rest of its answer", true, 0, 0, 1, LINK_FRAME_NEXT, 0, 1, 1,
         LINK_NEXT_WANTED},
        {"slave is polled", true, 0, 0, 1, LINK_FRAME_POLL, 1, 1, 1, LINK_BUSY},
        {"master ignores a next frame", false, 0, W, 0, LINK_FRAME_NEXT, 0, 1, 0, W},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto frame = Encode({.destination = c.slave_side ? kBoard : LINK_ADDRESS_MAIN,
                                   .source = c.slave_side ? LINK_ADDRESS_MAIN : kBoard,
                                   .request = static_cast<std::uint8_t>(c.slave_side ? 1 : 0),
                                   .sequence = c.frame_sequence,
                                   .last = c.last,
                                   .type = c.type});
        const Checked got =
            Check(c.slave_side ? kSlaveExpects : kMasterExpects, frame, c.stored, c.flags_before);
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.sequence, c.stored_after);
        EXPECT_EQ(got.flags, c.flags_after);
    }
}

// The master is given LINK_WAIT_REPLY, and both ends store 1 so the final sync is accepted.
// LINK_STATUS must then appear on either end.
TEST(AppLinkFrame, StatusBitIsReportedOnBothEnds) {
    for (bool slave_side : {false, true}) {
        SCOPED_TRACE(slave_side);
        const auto frame = Encode({.destination = slave_side ? kBoard : LINK_ADDRESS_MAIN,
                                   .source = slave_side ? LINK_ADDRESS_MAIN : kBoard,
                                   .request = static_cast<std::uint8_t>(slave_side ? 1 : 0),
                                   .sequence = 1,
                                   .last = 1,
                                   .status = 1,
                                   .type = LINK_FRAME_SYNC});
        const Checked got = Check(slave_side ? kSlaveExpects : kMasterExpects, frame, 1,
                                  slave_side ? 0 : LINK_WAIT_REPLY);
        ASSERT_EQ(got.result, 1);
        EXPECT_NE(got.flags & LINK_STATUS, 0);
    }
}

// One exchange end to end: the master's sync, the board's answer built on its side, the next
// request and a stale repeat of the first answer.
TEST(AppLinkFrame, ExchangeBetweenMasterAndBoard) {
    // Each end owns one number and one flag set. They are passed by pointer to Build, and the
    // number is taken from Check results where the exchange needs it.
    std::uint8_t master_sequence = 0;
    std::uint8_t board_sequence = 0;
    LinkDeviceFlags master_flags = 0;
    LinkDeviceFlags board_flags = 0;
    // Builds a whole message from offset 0 and cuts the frame to its length. Build's result is
    // ignored because these messages fit in one frame.
    auto build = [](std::uint32_t address, std::uint8_t* sequence, LinkDeviceFlags* flags,
                    std::uint8_t type, const std::vector<std::uint8_t>& message) {
        std::vector<std::uint8_t> frame(LINK_FRAME_MAX_SIZE);
        std::uint16_t length = 0;
        std::uint16_t offset = 0;
        APP_LINK_BuildFrame(address, &length, frame.data(), frame.size(),
                            static_cast<std::uint16_t>(message.size()), &offset, message.data(),
                            sequence, flags, type);
        frame.resize(length);
        return frame;
    };

    const auto sync = build(kMasterSends, &master_sequence, &master_flags, LINK_FRAME_SYNC, {});
    // The master's Check refuses answers without LINK_WAIT_REPLY, and building the sync does not
    // set it.
    master_flags |= LINK_WAIT_REPLY;
    Checked got = Check(kSlaveExpects, sync, board_sequence, board_flags);
    ASSERT_EQ(got.result, 1);
    // The final sync sets the board's number to the master's 1, and the board's answer repeats
    // that number.
    board_sequence = got.sequence;
    const auto sync_answer = build(kSlaveSends, &board_sequence, &board_flags, LINK_FRAME_SYNC, {});
    got = Check(kMasterExpects, sync_answer, master_sequence, master_flags);
    ASSERT_EQ(got.result, 1);
    // The master's stored 1 matches the answer, so the answer is taken and marked synced.
    EXPECT_EQ(got.flags, LINK_WAIT_REPLY | LINK_SYNCED);

    // Carries number 2, one past the board's stored 1.
    const auto request =
        build(kMasterSends, &master_sequence, &master_flags, LINK_FRAME_DATA, {1, 2, 3});
    got = Check(kSlaveExpects, request, board_sequence, board_flags);
    ASSERT_EQ(got.result, 1);
    EXPECT_EQ(got.payload, (std::vector<std::uint8_t>{1, 2, 3}));
    // The sync answer arriving late carries the previous number: the master asks again.
    got = Check(kMasterExpects, sync_answer, master_sequence, master_flags);
    // master_flags never took LINK_SYNCED, so the expected flags are only the wait bit plus the
    // resend mark.
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.flags, LINK_WAIT_REPLY | LINK_RESEND);
}

}  // namespace
