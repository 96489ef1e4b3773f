// The sensor board's link side driven on one thread: receive framing, frame acceptance and
// sequence, repeats, busy commands, long answers in segments and the command groups' length
// rules, with test groups in place of the board's commands. Byte-exact frames were computed with
// tests/Sondrix/link_frames.py (an independent implementation of the frame layout and check).
#include "slave_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app_link_frame.h"
#include "slave_cmd.h"
#include "slave_main.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// link_frames.py 11 10 6B / 10 11 6A / 10 11 7A
const Bytes kSync = {0x01, 0x02, 0x11, 0x10, 0x6B, 0x00, 0x00, 0xBB, 0xE1, 0x03, 0x04};
// The board's answer to kSync while its EEPROM is flagged good. Bytes 2 and 3 swap the request's
// destination and source, as BoardNumbersGiveTheirAddresses checks on every answer.
const Bytes kSyncAnswer = {0x01, 0x02, 0x10, 0x11, 0x6A, 0x00, 0x00, 0xAF, 0xC1, 0x03, 0x04};
// The sync answer SyncIsAnsweredWithTheEepromStatus expects after SetEepromOk(0).
const Bytes kSyncAnswerEepromBad = {0x01, 0x02, 0x10, 0x11, 0x7A, 0x00,
                                    0x00, 0xBD, 0xF0, 0x03, 0x04};
// link_frames.py 11 10 0B 01 00 64 00 00 / 10 11 0A 01 00 64 00: command 100 with sequence 1.
const Bytes kCommand100 = {0x01, 0x02, 0x11, 0x10, 0x0B, 0x00, 0x05, 0x01,
                           0x00, 0x64, 0x00, 0x00, 0xC8, 0xD0, 0x03, 0x04};
// The answer payload echoes class 1 and command 100 with a zero status byte and no data, since
// command 100's entry has an answer length of 0.
const Bytes kCommand100Answer = {0x01, 0x02, 0x10, 0x11, 0x0A, 0x00, 0x04, 0x01,
                                 0x00, 0x64, 0x00, 0xBD, 0x72, 0x03, 0x04};
// link_frames.py 11 10 0B 07 00 64 00 / 10 11 0A 07 00 64 01: class 7, unknown class.
const Bytes kClass7 = {0x01, 0x02, 0x11, 0x10, 0x0B, 0x00, 0x04, 0x07,
                       0x00, 0x64, 0x00, 0x40, 0x44, 0x03, 0x04};
// No group in kTestCommands has class 7; the tests use classes 0 to 3. The answer echoes the
// request's header with status byte 1.
const Bytes kClass7Answer = {0x01, 0x02, 0x10, 0x11, 0x0A, 0x00, 0x04, 0x07,
                             0x00, 0x64, 0x01, 0x17, 0xD5, 0x03, 0x04};
// link_frames.py 11 10 0B 01 00 63 00 / 10 11 0A 01 00 63 02: class 1 command 99, unknown command.
const Bytes kCommand99 = {0x01, 0x02, 0x11, 0x10, 0x0B, 0x00, 0x04, 0x01,
                          0x00, 0x63, 0x00, 0xED, 0xE2, 0x03, 0x04};
// Command 99 lies below the analog group's first command, 100, so the answer carries status 2
// under class 1.
const Bytes kCommand99Answer = {0x01, 0x02, 0x10, 0x11, 0x0A, 0x00, 0x04, 0x01,
                                0x00, 0x63, 0x02, 0xBA, 0x70, 0x03, 0x04};

// Test groups: the board's ranges and rules, with handlers that count their calls, a command that
// stays busy for a number of answer requests and one with a 297-byte answer.
struct TestContext {
    // These are calls of CountingWrite or BusyWrite. WriteLengthRules and the busy test read it to
    // tell whether a command's write part ran.
    int writes = 0;
    // BusyWrite sets this to 2 and BusyRead counts it down by one per call.
    int busy_polls = 0;  // answer requests that command 105 still answers busy
};

// This write handler only makes a run visible. It counts the call, leaves *done untouched and
// returns the length of the data it got.
std::uint16_t CountingWrite(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                            std::uint8_t*) {
    ++static_cast<TestContext*>(context)->writes;
    return static_cast<std::uint16_t>(data.size());
}

// This is the write handler of command 105. It arms two busy reads and clears *done; the busy test
// expects a poll frame in answer to the command.
std::uint16_t BusyWrite(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                        std::uint8_t* done) {
    auto* test = static_cast<TestContext*>(context);
    ++test->writes;
    test->busy_polls = 2;
    *done = 0;
    return static_cast<std::uint16_t>(data.size());
}

// While busy_polls is above zero, each call takes one off, clears *done and returns no bytes. Once
// it is zero, the call writes AA BB CC. That fits the entry's answer length of 3, so out holds at
// least three bytes.
std::uint16_t BusyRead(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                       std::uint8_t* done) {
    auto* test = static_cast<TestContext*>(context);
    if (test->busy_polls > 0) {
        --test->busy_polls;
        *done = 0;
        return 0;
    }
    const std::uint8_t result[] = {0xAA, 0xBB, 0xCC};
    std::copy(std::begin(result), std::end(result), out.begin());
    return 3;
}

// This fills the 297 bytes with i truncated to a byte: 0..255, then 0..40. It returns 297, command
// 300's answer length. LongAnswer finds data byte 295 at payload[299] and byte 296 (value 40)
// alone in the second frame.
std::uint16_t LongRead(void*, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                       std::uint8_t*) {
    for (std::size_t i = 0; i < 297; ++i) {
        out[i] = static_cast<std::uint8_t>(i);
    }
    return 297;
}

// The entry fields are, in order: command, write handler, read handler, write data length and
// answer data length. WriteLengthRules and the read handlers' returns bear this out.
constexpr SlaveCommandEntry kAnalog[] = {
    {100, nullptr, nullptr, 1, 0},  {101, CountingWrite, nullptr, 4, 32},
    {102, nullptr, nullptr, 0, 1},  {103, nullptr, nullptr, 25, 1},
    {104, nullptr, nullptr, 1, 0},  {105, BusyWrite, BusyRead, 5, 3},
    {106, nullptr, nullptr, 1, 92}, {107, nullptr, nullptr, 0, 0},
};
// Under kAtMost, command 201 (34 bytes) runs with 33 data bytes but not with 35.
constexpr SlaveCommandEntry kOneWire[] = {
    {200, nullptr, nullptr, 0, 9},  {201, CountingWrite, nullptr, 34, 3},
    {202, nullptr, nullptr, 2, 35}, {203, nullptr, nullptr, 66, 3},
    {204, nullptr, nullptr, 2, 67},
};
// A 4-byte header plus 297 data bytes makes 301 bytes, one more than the 300-byte payload of the
// first frame. That forces a second, final segment.
constexpr SlaveCommandEntry kPass[] = {{300, CountingWrite, LongRead, 258, 297}};
// These are class 0 commands. Under kExact, 407 needs exactly one data byte.
constexpr SlaveCommandEntry kBoard[] = {
    {404, nullptr, nullptr, 0, 1},  {405, nullptr, nullptr, 0, 1},
    {406, nullptr, nullptr, 0, 79}, {407, CountingWrite, nullptr, 1, 0},
    {408, nullptr, nullptr, 0, 1},  {409, nullptr, nullptr, 6, 33},
    {410, nullptr, nullptr, 38, 1}, {411, nullptr, nullptr, 0, 1},
    {412, nullptr, nullptr, 0, 1},
};
// Each group gives its class, its command range, its length rule and its entries.
constexpr SlaveCommandGroup kBoardGroup{SLAVE_GROUP_BOARD, 404, 412, SlaveLengthRule::kExact,
                                        kBoard};
// Under kExact, command 101 runs only with exactly 4 data bytes; 3 or 5 are refused.
constexpr SlaveCommandGroup kAnalogGroup{SLAVE_GROUP_ANALOG, 100, 107, SlaveLengthRule::kExact,
                                         kAnalog};
constexpr SlaveCommandGroup kOneWireGroup{SLAVE_GROUP_ONEWIRE, 200, 204, SlaveLengthRule::kAtMost,
                                          kOneWire};
// Command 300 allows up to 258 data bytes: 257 runs, 259 does not.
constexpr SlaveCommandGroup kPassGroup{SLAVE_GROUP_PASS, 300, 300, SlaveLengthRule::kAtMost, kPass};
// The fixture's board uses these groups. The SlaveMain tests use SLAVE_CMD_BoardCommands()
// instead.
constexpr SlaveCommandSet kTestCommands{&kBoardGroup, &kAnalogGroup, &kOneWireGroup, &kPassGroup};

// The main board's side: request frames through the shared encoder, answers taken apart.
Bytes Request(std::uint8_t sequence, LinkFrameType type, std::uint8_t last, const Bytes& payload,
              std::uint8_t board = 0x11) {
    // The frame is built as the main board sends it: request flag set, status 0 and source
    // LINK_ADDRESS_MAIN. The default destination 0x11 is board number 1's address.
    const LinkFrame frame{.destination = board,
                          .source = LINK_ADDRESS_MAIN,
                          .request = 1,
                          .sequence = sequence,
                          .last = last,
                          .status = 0,
                          .type = type,
                          .payload = payload};
    // The buffer is sized to the largest frame first, then cut to the length the encoder reports.
    Bytes bytes(LINK_FRAME_MAX_SIZE);
    bytes.resize(APP_LINK_EncodeFrame(frame, bytes.data(), bytes.size()));
    return bytes;
}

// Example: Command(1, 1, 100, {0}) gives payload 01 00 64 00 00, the payload of kCommand100. The
// fourth byte sits where answers carry the status. The frame is always marked last.
Bytes Command(std::uint8_t sequence, std::uint8_t device_class, std::uint16_t command,
              const Bytes& data) {
    Bytes payload = {device_class, static_cast<std::uint8_t>(command >> 8),
                     static_cast<std::uint8_t>(command), 0};
    payload.insert(payload.end(), data.begin(), data.end());
    return Request(sequence, LINK_FRAME_DATA, 1, payload);
}

class SlaveLinkTest : public ::testing::Test {
  protected:
    // Each test starts as board number 1, so requests go to 0x11.
    SlaveLinkTest() { SLAVE_MAIN_InitLink(board_, 1); }

    // This is the transmit callback. It copies each sent frame into the vector given as sink.
    static void Collect(void* sink, std::span<const std::uint8_t> frame) {
        static_cast<std::vector<Bytes>*>(sink)->emplace_back(frame.begin(), frame.end());
    }

    // Feeds the bytes, lets the inter-byte timer run out and runs one service.
    void Deliver(const Bytes& bytes) {
        for (const std::uint8_t byte : bytes) {
            board_.OnByte(byte);
        }
        // Tick counts 2, 1, 0 after the last byte, so the frame is complete before Service runs.
        while (board_.Tick() != 0) {
        }
        board_.Service();
    }

    // Delivers a request; the one frame it got in answer (empty: none).
    Bytes Exchange(const Bytes& request) {
        // Clearing first means only this request's frames are counted. Two or more frames fail the
        // check.
        sent_.clear();
        Deliver(request);
        EXPECT_LE(sent_.size(), 1u);
        return sent_.empty() ? Bytes{} : sent_.front();
    }

    // On a failed decode the test fails, but a zero-initialised frame is still returned.
    static LinkFrame Decode(const Bytes& bytes) {
        LinkFrame frame{};
        EXPECT_EQ(APP_LINK_DecodeFrame(bytes.data(), bytes.size(), &frame), 1);
        return frame;
    }

    // context_ and sent_ are declared before board_, so they are built first and their addresses
    // are valid when board_ takes them.
    TestContext context_;
    std::vector<Bytes> sent_;
    SlaveBoard board_{kTestCommands, &context_, SlaveTransmit{Collect, &sent_}};
};

TEST(SlaveMain, BoardNumbersGiveTheirAddresses) {
    struct Case {
        std::uint8_t board_number;
        std::uint32_t address;
    };
    // Numbers 1 to 3 give 0x11, 0x13 and 0x15. Numbers 0 and 4 fall back to 0x11.
    constexpr Case kCases[] = {{1, 0x11}, {2, 0x13}, {3, 0x15}, {0, 0x11}, {4, 0x11}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.board_number));
        std::vector<Bytes> sent;
        SlaveBoard board(SLAVE_CMD_BoardCommands(), nullptr,
                         SlaveTransmit{[](void* sink, std::span<const std::uint8_t> frame) {
                                           static_cast<std::vector<Bytes>*>(sink)->emplace_back(
                                               frame.begin(), frame.end());
                                       },
                                       &sent});
        SLAVE_MAIN_InitLink(board, c.board_number);
        for (const std::uint8_t byte :
             Request(1, LINK_FRAME_SYNC, 1, {}, static_cast<std::uint8_t>(c.address))) {
            board.OnByte(byte);
        }
        while (board.Tick() != 0) {
        }
        board.Service();
        // Exactly one answer means the sync was accepted at that address. Its destination is the
        // main board and its source is the board's own address.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][2], LINK_ADDRESS_MAIN);
        EXPECT_EQ(sent[0][3], c.address);
    }
}

TEST_F(SlaveLinkTest, FrameStartsAtTheFirst01Followed02) {
    struct Case {
        const char* name;
        Bytes prefix;
    };
    const Case kCases[] = {
        {"noise before the frame", {0x05}},
        {"01 01 02 restarts at the second 01", {0x01}},
        {"01 then noise", {0x01, 0x33}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh link, so an earlier case's frame state cannot carry over.
        SLAVE_MAIN_InitLink(board_, 1);
        Bytes bytes = c.prefix;
        bytes.insert(bytes.end(), kSync.begin(), kSync.end());
        EXPECT_EQ(Exchange(bytes), kSyncAnswer);
    }
}

TEST_F(SlaveLinkTest, TimerCompletesTheFrameOnTheThirdTick) {
    for (const std::uint8_t byte : kSync) {
        board_.OnByte(byte);
    }
    // The countdown starts at 2 after the last byte. The tick that reaches 0 completes the frame,
    // and later ticks stay at 0 with nothing sent.
    const std::uint8_t expected[] = {2, 1, 0, 0};
    for (int tick = 0; tick < 4; ++tick) {
        SCOPED_TRACE(tick);
        sent_.clear();
        EXPECT_EQ(board_.Tick(), expected[tick]);
        board_.Service();
        // Complete (and answered) exactly with the third tick.
        EXPECT_EQ(sent_.size(), tick == 2 ? 1u : 0u);
    }
}

TEST_F(SlaveLinkTest, The312thByteCompletesAtOnce) {
    // A valid frame followed by padding: trailing bytes are ignored by the check, so the frame is
    // answered as soon as the buffer is handed over.
    Bytes bytes = kSync;
    // The buffer holds the 11-byte sync followed by 300 bytes of 0x55, which is one short of 312.
    bytes.resize(311, 0x55);
    for (const std::uint8_t byte : bytes) {
        board_.OnByte(byte);
    }
    board_.Service();
    EXPECT_TRUE(sent_.empty()) << "311 bytes are not complete yet";
    // The 312th byte completes the frame without the timer. Tick then reports 0.
    board_.OnByte(0x55);
    board_.Service();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0], kSyncAnswer);
    EXPECT_EQ(board_.Tick(), 0);
}

TEST_F(SlaveLinkTest, LastByteIsKeptEvenWhenDropped) {
    board_.OnByte(0x05);  // dropped: not a frame start
    EXPECT_EQ(board_.LastByte(), 0x05);
    for (const std::uint8_t byte : kSync) {
        board_.OnByte(byte);
    }
    while (board_.Tick() != 0) {
    }
    // The timer has run out and the frame waits for Service, so this byte is recorded but kept out
    // of the frame.
    board_.OnByte(0x77);  // dropped: the frame waits for the worker
    EXPECT_EQ(board_.LastByte(), 0x77);
    board_.Service();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0], kSyncAnswer) << "the dropped byte must not reach the frame";
}

TEST_F(SlaveLinkTest, SyncIsAnsweredWithTheEepromStatus) {
    EXPECT_EQ(Exchange(kSync), kSyncAnswer);
    // The EEPROM flag is cleared after the re-init. It therefore holds whether or not the init
    // resets it.
    SLAVE_MAIN_InitLink(board_, 1);
    board_.SetEepromOk(0);
    EXPECT_EQ(Exchange(kSync), kSyncAnswerEepromBad);
}

TEST_F(SlaveLinkTest, SequenceZeroAfterStartGetsNothingSequenceOneIsServed) {
    // Straight after start, a sequence-0 request gets no answer at all. Sequence 1 is served.
    EXPECT_TRUE(Exchange(Command(0, 1, 100, {0})).empty());
    EXPECT_EQ(Exchange(kCommand100), kCommand100Answer);
}

TEST_F(SlaveLinkTest, RepeatGetsTheSameFrameByteForByte) {
    const Bytes first = Exchange(kCommand100);
    ASSERT_EQ(first, kCommand100Answer);
    // The same sequence again counts as a repeat, and the answer comes back identical each time.
    EXPECT_EQ(Exchange(kCommand100), first);
    EXPECT_EQ(Exchange(kCommand100), first);
}

TEST_F(SlaveLinkTest, UnknownClassAndUnknownCommandAnswerTheirStatus) {
    EXPECT_EQ(Exchange(kClass7), kClass7Answer);
    // Without a re-init, a second sequence-1 request would be taken as a repeat of kClass7's.
    SLAVE_MAIN_InitLink(board_, 1);
    EXPECT_EQ(Exchange(kCommand99), kCommand99Answer);
}

TEST_F(SlaveLinkTest, BusyCommandIsPolledUntilItsAnswerIsReady) {
    const Bytes busy = Exchange(Command(1, 1, 105, {1, 2, 3, 4, 5}));
    ASSERT_FALSE(busy.empty());
    LinkFrame frame = Decode(busy);
    EXPECT_EQ(frame.type, LINK_FRAME_POLL);
    EXPECT_EQ(frame.last, 1);
    EXPECT_TRUE(frame.payload.empty());
    EXPECT_EQ(frame.sequence, 1);

    std::uint8_t sequence = 1;
    for (int poll = 0; poll < 2; ++poll) {
        SCOPED_TRACE(poll);
        // The sequence advances modulo 4. The polls use 2 and 3, and the final request uses 0,
        // which the data answer then carries.
        sequence = static_cast<std::uint8_t>((sequence + 1) & 3);
        const Bytes answer = Exchange(Request(sequence, LINK_FRAME_POLL, 1, {}));
        ASSERT_FALSE(answer.empty());
        frame = Decode(answer);
        EXPECT_EQ(frame.type, LINK_FRAME_POLL);
        EXPECT_TRUE(frame.payload.empty());
    }
    sequence = static_cast<std::uint8_t>((sequence + 1) & 3);
    const Bytes done = Exchange(Request(sequence, LINK_FRAME_POLL, 1, {}));
    ASSERT_FALSE(done.empty());
    frame = Decode(done);
    EXPECT_EQ(frame.type, LINK_FRAME_DATA);
    EXPECT_EQ(frame.last, 1);
    EXPECT_EQ(frame.sequence, sequence);
    EXPECT_EQ(Bytes(frame.payload.begin(), frame.payload.end()),
              (Bytes{1, 0, 105, SLAVE_STATUS_OK, 0xAA, 0xBB, 0xCC}));
    // The polls do not rerun the write; only the read part is asked again.
    EXPECT_EQ(context_.writes, 1);
}

TEST_F(SlaveLinkTest, LongAnswerGoesOutInSegmentsOnRequest) {
    // An empty write is allowed under kAtMost, so the command runs with no data.
    const Bytes first = Exchange(Command(1, 3, 300, {}));
    ASSERT_FALSE(first.empty());
    LinkFrame frame = Decode(first);
    EXPECT_EQ(frame.type, LINK_FRAME_DATA);
    EXPECT_EQ(frame.last, 0);
    ASSERT_EQ(frame.payload.size(), 300u);
    EXPECT_EQ(frame.payload[0], 3);
    EXPECT_EQ(frame.payload[3], SLAVE_STATUS_OK);
    // This is the first LongRead byte, right after the 4-byte header.
    EXPECT_EQ(frame.payload[4], 0);
    EXPECT_EQ(frame.payload[299], static_cast<std::uint8_t>(295));

    // A NEXT request with sequence 2 asks for the remaining segment.
    const Bytes second = Exchange(Request(2, LINK_FRAME_NEXT, 0, {}));
    ASSERT_FALSE(second.empty());
    frame = Decode(second);
    EXPECT_EQ(frame.type, LINK_FRAME_DATA);
    EXPECT_EQ(frame.last, 1);
    ASSERT_EQ(frame.payload.size(), 1u);
    EXPECT_EQ(frame.payload[0], static_cast<std::uint8_t>(296));
}

TEST_F(SlaveLinkTest, SegmentOfARequestIsAcknowledgedWithANextFrame) {
    // A DATA frame not marked last is a segment, not a command. It gets a NEXT acknowledgement and
    // does not call command 101's handler, though the payload names it.
    const Bytes answer = Exchange(Request(1, LINK_FRAME_DATA, 0, {1, 0, 101, 0}));
    ASSERT_FALSE(answer.empty());
    const LinkFrame frame = Decode(answer);
    EXPECT_EQ(frame.type, LINK_FRAME_NEXT);
    EXPECT_EQ(frame.last, 0);
    EXPECT_EQ(context_.writes, 0) << "a segment is not a command";
}

TEST_F(SlaveLinkTest, WriteLengthRulesOfTheGroups) {
    struct Case {
        const char* name;
        std::uint8_t device_class;
        std::uint16_t command;
        std::size_t data_length;
        bool runs;
    };
    const Case kCases[] = {
        {"analog, exact", 1, 101, 4, true},        {"analog, one short", 1, 101, 3, false},
        {"analog, one over", 1, 101, 5, false},    {"board, exact", 0, 407, 1, true},
        {"board, one short", 0, 407, 0, false},    {"one-wire, one short", 2, 201, 33, true},
        {"one-wire, one over", 2, 201, 35, false}, {"pass, one short", 3, 300, 257, true},
        {"pass, one over", 3, 300, 259, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The re-init lets every case use sequence 1 without being taken as a repeat.
        SLAVE_MAIN_InitLink(board_, 1);
        context_.writes = 0;
        const Bytes answer =
            Exchange(Command(1, c.device_class, c.command, Bytes(c.data_length, 7)));
        EXPECT_EQ(context_.writes, c.runs ? 1 : 0);
        ASSERT_FALSE(answer.empty());
        // Run or not, the answer is the read part: header with status OK.
        const LinkFrame frame = Decode(answer);
        ASSERT_GE(frame.payload.size(), 4u);
        EXPECT_EQ(frame.payload[3], SLAVE_STATUS_OK);
    }
}

TEST_F(SlaveLinkTest, EveryAnswerCarriesTheStatusBitWhileTheEepromIsBad) {
    board_.SetEepromOk(0);
    // The four answers cover the busy, segment-acknowledge, non-final data and sync kinds.
    // Sequences 1 to 3 are fresh ones, and each answer must carry status 1.
    const Bytes answers[] = {
        Exchange(Command(1, 1, 105, {1, 2, 3, 4, 5})),  // busy
        Exchange(Request(2, LINK_FRAME_DATA, 0, {1})),  // segment acknowledged
        Exchange(Command(3, 3, 300, {})),               // data, not final
        Exchange(kSync),                                // sync
    };
    for (const Bytes& answer : answers) {
        ASSERT_FALSE(answer.empty());
        EXPECT_EQ(Decode(answer).status, 1);
    }
}

TEST(SlaveMain, BoardJobOfCodeOneOrTwoCompletesInTheStep) {
    struct Case {
        std::uint16_t code;
        std::uint8_t state_after;
        std::uint32_t result;
    };
    // Codes 1 and 2 finish within one step with result 1. Code 3 is left requested with result 0.
    constexpr Case kCases[] = {
        {1, SLAVE_JOB_IDLE, 1}, {2, SLAVE_JOB_IDLE, 1}, {3, SLAVE_JOB_REQUESTED, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        SlaveData data;
        // The empty transmit works here because the step is only given a job, not a frame.
        SlaveBoard board(SLAVE_CMD_BoardCommands(), &data, SlaveTransmit{});
        SLAVE_MAIN_InitLink(board, 1);
        data.jobs.board.code = c.code;
        data.jobs.board.state.store(SLAVE_JOB_REQUESTED);
        SLAVE_MAIN_Step(board, data);
        EXPECT_EQ(data.jobs.board.state.load(), c.state_after);
        EXPECT_EQ(data.jobs.board.result.load(), c.result);
    }
}

}  // namespace
