// Lets the scripted board answer the board-link master with bytes from the input: raw noise,
// well-formed frames with any control byte and payload, or its own answers under its faults; the
// input also queues requests and lets time pass. Builders and codecs are stand-ins steered by the
// input as well, so that every path of the engine is reached (hold-offs, dropped items, busy
// polls, repeats, rejected answers).
// A libFuzzer build links this file with the application and the scripted board, as the CMake
// target does, with -fsanitize=fuzzer,address,undefined.
#include "link_master_fuzz.h"

#include <cstdlib>
#include <vector>

#include "app_board.h"
#include "app_link.h"
#include "app_topology.h"
#include "scripted_board.h"

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint32_t kMaxSteps = 4000;
constexpr std::uint32_t kDrainPasses = 400;  // more than a loss takes (three 1 s time-outs)

// The input, read byte by byte; past its end every byte is 0.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;

    bool AtEnd() const { return position >= size; }
    std::uint8_t Byte() { return position < size ? data[position++] : 0; }
};

Reader g_reader{};
std::uint32_t g_next_item = 0;
std::uint32_t g_in_flight = kNone;        // item whose frames are on the link
std::vector<std::uint8_t> g_completions;  // per item
std::array<std::size_t, 4> g_outcomes{};

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

void Completion(std::uint8_t, std::uint8_t outcome) {
    Require(outcome <= LINK_OUTCOME_REJECTED);
    Require(g_in_flight != kNone);
    Require(++g_completions[g_in_flight] == 1);
    ++g_outcomes[outcome];
    g_in_flight = kNone;
}

std::uint8_t Builder(std::uint8_t, std::uint8_t, std::uint8_t* count, LinkJobItem* items,
                     std::uint16_t* hold_off) {
    // Counts above the buffer are the builder's mistake: the master must not read past 32.
    *count = static_cast<std::uint8_t>(g_reader.Byte() % 40);
    for (std::uint8_t index = 0; index < *count && index < APP_LINK_BUILD_MAX; ++index) {
        const std::uint32_t id = g_next_item++;
        g_completions.push_back(0);
        items[index] = {.repeat = 0,
                        .retry_budget = 0,
                        .message_id = static_cast<std::uint16_t>(g_reader.Byte()),
                        .argument = id,
                        .completion = id % 5 == 4 ? nullptr : Completion};
    }
    *hold_off = g_reader.Byte() % 4 == 0 ? g_reader.Byte() % 8 : 0;
    return 1;
}

// Message id 0 builds nothing; others a header and the item number.
LinkEncodedMessage Encode(std::uint8_t, std::uint8_t port, const LinkJobItem& item,
                          std::uint8_t* message) {
    g_in_flight = item.completion != nullptr ? item.argument : kNone;
    if (item.message_id == 0) {
        g_in_flight = kNone;
        return {};
    }
    message[0] = port;
    message[1] = 0;
    message[2] = static_cast<std::uint8_t>(item.message_id);
    message[3] = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        message[4 + shift / 8] = static_cast<std::uint8_t>(item.argument >> shift);
    }
    // Now and then a message of several frames.
    const std::uint16_t length = item.message_id == 0xFF ? APP_LINK_MESSAGE_MAX : 8;
    return {.length = length,
            .poll_budget = static_cast<std::uint8_t>(item.argument % 4),
            .poll_interval = static_cast<std::uint16_t>(item.argument % 3),
            .hold_off = static_cast<std::uint16_t>(item.message_id % 7 == 0 ? 2 : 0)};
}

// The third payload byte (the low byte of the message id in the board's own answers) chooses the
// result; 3 is no result and counts as failed.
std::uint8_t Decode(std::uint8_t, std::uint16_t length, const std::uint8_t* payload) {
    Require(length >= 1 && length <= LINK_FRAME_MAX_PAYLOAD);
    const std::uint8_t result = length > 2 ? payload[2] % 4 : LINK_DECODE_ACCEPTED;
    if (result == LINK_DECODE_NOT_READY) {
        g_in_flight = kNone;  // the item goes back into its ring
    }
    return result;
}

// An answer of input bytes as they stand.
test_support::ScriptedBoard::Bytes RawAnswer() {
    test_support::ScriptedBoard::Bytes bytes(g_reader.Byte());
    for (auto& byte : bytes) {
        byte = g_reader.Byte();
    }
    return bytes;
}

// A well-formed answer from board 0x11 with a control byte and payload from the input; its
// sequence number is mostly the one the master awaits.
test_support::ScriptedBoard::Bytes FramedAnswer(const test_support::ScriptedBoard& board) {
    const std::uint8_t control = g_reader.Byte();
    test_support::ScriptedBoard::Bytes payload(g_reader.Byte() % 24);
    for (auto& byte : payload) {
        byte = g_reader.Byte();
    }
    const LinkFrame frame{
        .destination = LINK_ADDRESS_MAIN,
        .source = 0x11,
        .request = 0,
        .sequence =
            static_cast<std::uint8_t>((board.Sequence() + ((control & 0x06) == 0x06 ? 1 : 0)) & 3),
        .last = static_cast<std::uint8_t>((control >> 3) & 1),
        .status = static_cast<std::uint8_t>((control >> 4) & 1),
        .type = static_cast<std::uint8_t>((control >> 5) & 3),
        .payload = payload,
    };
    test_support::ScriptedBoard::Bytes bytes(LINK_FRAME_MAX_SIZE);
    bytes.resize(APP_LINK_EncodeFrame(frame, bytes.data(), bytes.size()));
    return bytes;
}

void Passes(test_support::ScriptedBoard& board, std::uint32_t count) {
    for (std::uint32_t pass = 0; pass < count; ++pass) {
        board.Deliver();
        APP_LINK_ProcessPort(0);
        if (pass % 2 == 1) {
            APP_LINK_TickTimers();
        }
    }
}

void SetUp(std::uint8_t options) {
    APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0);
    APP_CHANNEL_SetupBoard();
    APP_BOARD_ClearRecords();
    APP_BOARD_SetCheckState((options & 1) != 0 ? BOARD_CHECK_CONFIRMED : BOARD_CHECK_IDENTIFYING);
    APP_LINK_Initialize();
    LinkJobBuilderTable builders{};
    for (LinkJobBuilder& builder : builders.builders) {
        builder = Builder;
    }
    builders.builders[1] = nullptr;  // the connection's job: a job without builder
    APP_LINK_SetBuilders(&builders);
    LinkCodecTable codecs{};
    for (LinkKindCodec& codec : codecs.kinds) {
        codec = {Encode, Decode};
    }
    codecs.kinds[LINK_KIND_COMMAND_SENSOR].decode = nullptr;  // a kind without decoder
    APP_LINK_SetCodecs(&codecs);
    g_next_item = 0;
    g_in_flight = kNone;
    g_completions.clear();
}

}  // namespace

int LinkMasterFuzzOne(const std::uint8_t* data, std::size_t size) {
    g_reader = Reader{data, size, 0};
    SetUp(g_reader.Byte());
    test_support::ScriptedBoard board;
    for (std::uint32_t step = 0; step < kMaxSteps && !g_reader.AtEnd(); ++step) {
        switch (g_reader.Byte() % 7) {
            case 0: {
                const auto job = static_cast<std::uint16_t>(g_reader.Byte() % 70);
                const auto kind = static_cast<std::uint8_t>(g_reader.Byte() % 5);
                APP_LINK_QueueRequest(APP_LINK_MakeRequest(job, kind, g_reader.Byte() % 8));
                break;
            }
            case 1:
                board.QueueAnswer(RawAnswer());
                break;
            case 2:
                board.QueueAnswer(FramedAnswer(board));
                break;
            case 3: {
                const std::uint8_t faults = g_reader.Byte();
                board.AnswerBusy(faults % 4);
                board.AnswerWrongSequence((faults >> 2) % 3);
                board.SetStatus((faults & 0x10) != 0);
                board.SetSilent((faults & 0xE0) == 0xE0);
                break;
            }
            case 4:
                for (std::uint8_t tick = g_reader.Byte() % 64; tick != 0; --tick) {
                    APP_LINK_TickTimers();
                }
                break;
            default:
                Passes(board, 1 + g_reader.Byte() % 16);
                break;
        }
    }
    // Whatever is still awaited ends: answered, or lost to a silent board.
    board.SetSilent(true);
    Passes(board, kDrainPasses);
    APP_LINK_SetBuilders(nullptr);
    APP_LINK_SetCodecs(nullptr);
    return 1;
}

std::array<std::size_t, 4> LinkMasterFuzzOutcomes() {
    return g_outcomes;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LinkMasterFuzzOne(data, size);
    return 0;
}
