// The transaction engine of the board-link master: one step per call for link port 0's current
// board. One exchange is in flight per port at a time: the schedule does not move on while an
// answer is awaited.
#include <cstring>

#include "app_alarm.h"
#include "app_board.h"
#include "app_link.h"
#include "app_link_private.h"

namespace {

constexpr std::uint8_t kMessageSending = 0x01;  // LinkDeviceRecord::message_state bit 0
// Bit 1: the item in the record awaits its outcome. An answer to an item that has ended (failed,
// completed, or handed back to its ring) must not be decoded: a "not ready" would send the item
// again and run its completion a second time.
constexpr std::uint8_t kItemOpen = 0x02;
constexpr std::uint8_t kMaxRetransmissions = 3;

// What the step works on: link port 0 and its current board.
struct Exchange {
    LinkPortRecord& port;
    std::uint8_t board;
    LinkDeviceFlags& flags;
    LinkDeviceRecord& device;
};

std::uint8_t Step(Exchange& x);
bool TakeAndRetransmit(Exchange& x);
void FailExchange(Exchange& x);
bool CheckReceivedFrame(Exchange& x);
void HandleAnswer(Exchange& x);
void ReportMemoryState(Exchange& x);
void HandleBusy(Exchange& x);
void HandleMessage(Exchange& x);
void SendControlFrame(Exchange& x);
void SendNextDataFrame(Exchange& x);
std::uint8_t StartNextItem(Exchange& x);
bool Send(Exchange& x, std::uint8_t type, std::uint8_t retransmissions);
void Transmit(LinkPortRecord& port, std::uint16_t length, const std::uint8_t* frame);
void Complete(Exchange& x, std::uint8_t outcome);
std::uint8_t BoardAddress(std::uint8_t board);

}  // namespace

std::uint8_t APP_LINK_ProcessPort(std::uint8_t port) {
    LinkPortRecord* record = APP_LINK_GetPortRecord(port);
    if (record == nullptr) {
        return 0;
    }
    const std::uint8_t board = APP_LINK_GetCurrentBoard(port);
    if (!app_link::BoardInUse(board)) {
        return app_link::AdvanceBoard();
    }
    Exchange x{*record, board, record->flags[board], record->devices[board]};
    return Step(x);
}

namespace {

std::uint8_t Step(Exchange& x) {
    if ((x.flags & LINK_BUSY) != 0 && x.device.wait_timer != 0) {
        return app_link::AdvanceBoard();
    }
    if ((x.flags & LINK_RESEND) != 0) {
        if (!TakeAndRetransmit(x)) {
            FailExchange(x);
            return app_link::AdvanceBoard();
        }
    } else if ((x.flags & LINK_WAIT_REPLY) != 0 && x.port.reply_timer == 0) {
        std::uint8_t& left = x.port.retransmissions_left[x.board];
        if (left > kMaxRetransmissions) {
            left = 0;
        }
        if (left == 0) {
            FailExchange(x);
        } else {
            x.flags |= LINK_RESEND;
        }
        return app_link::AdvanceBoard();
    }
    if ((x.port.receive_state.load(std::memory_order_acquire) & LINK_RECEIVE_READY) != 0) {
        if (CheckReceivedFrame(x)) {
            HandleAnswer(x);
            return app_link::AdvanceBoard();
        }
        if ((x.flags & LINK_RESEND) != 0) {
            if ((x.flags & LINK_WAIT_REPLY) != 0) {
                return app_link::AdvanceBoard();
            }
            // A stray frame while no answer is awaited: there is nothing to send again.
            x.flags &= static_cast<LinkDeviceFlags>(~LINK_RESEND);
        }
    }
    if ((x.flags & (LINK_MORE | LINK_BUSY)) != 0) {
        SendControlFrame(x);
    }
    if ((x.flags & LINK_WAIT_REPLY) != 0 ||
        x.port.transmit_length.load(std::memory_order_acquire) != 0) {
        return 1;
    }
    if ((x.flags & LINK_SYNCED) == 0) {
        if (x.device.wait_timer != 0) {
            return app_link::AdvanceBoard();
        }
        x.device.wait_timer = APP_LINK_SYNC_TICKS;
        // No retransmission: an unanswered sync fails at its first time-out.
        Send(x, LINK_FRAME_SYNC, 0);
        return 1;
    }
    if ((x.device.message_state & kMessageSending) != 0) {
        SendNextDataFrame(x);
        return 1;
    }
    return StartNextItem(x);
}

// Sends the stored frame again, one retransmission less. False when none is left: a frame goes
// out at most three times, also when the board keeps answering with a wrong sequence number.
bool TakeAndRetransmit(Exchange& x) {
    x.flags &= static_cast<LinkDeviceFlags>(~LINK_RESEND);
    std::uint8_t& left = x.port.retransmissions_left[x.board];
    if (left == 0 || left > kMaxRetransmissions) {
        left = 0;
        return false;
    }
    --left;
    x.port.reply_timer = APP_LINK_REPLY_TICKS;
    Transmit(x.port, x.port.frame_length[x.board], x.port.frame[x.board]);
    return true;
}

// The board did not answer: the link to it is down until it answers a sync again.
void FailExchange(Exchange& x) {
    x.flags &= static_cast<LinkDeviceFlags>(~(LINK_WAIT_REPLY | LINK_SYNCED));
    x.device.message_state &= static_cast<std::uint8_t>(~kMessageSending);
    x.device.send_offset = 0;
    x.device.message_length = 0;
    // Also raises the board's communication message (only while the boards are in use).
    APP_BOARD_SetConnected(x.board, 0);
    APP_LINK_OnStatus(x.board, x.device.board_port, LINK_OUTCOME_NO_ANSWER);
    Complete(x, LINK_OUTCOME_NO_ANSWER);
}

// Checks the frame that the byte link completed and hands the receive buffer back to it.
bool CheckReceivedFrame(Exchange& x) {
    const std::uint16_t count = x.port.receive_count.load(std::memory_order_relaxed);
    const std::size_t received = count < LINK_RX_BUFFER_SIZE ? count : LINK_RX_BUFFER_SIZE;
    const std::uint32_t expected =
        APP_LINK_AddressWord(LINK_ADDRESS_MAIN, BoardAddress(x.board), 0);
    const std::uint8_t accepted = APP_LINK_CheckFrame(
        expected, received, x.port.receive_buffer, &x.device.payload_length, x.device.payload,
        sizeof x.device.payload, &x.port.sequence[x.board], &x.flags);
    x.port.receive_count.store(0, std::memory_order_relaxed);
    x.port.receive_state.fetch_and(static_cast<std::uint8_t>(~LINK_RECEIVE_READY),
                                   std::memory_order_release);
    return accepted == 1;
}

void HandleAnswer(Exchange& x) {
    x.flags &= static_cast<LinkDeviceFlags>(~LINK_WAIT_REPLY);
    x.port.retransmissions_left[x.board] = 0;
    x.port.reply_timer = 0;
    if ((x.flags & LINK_SYNCED) != 0) {
        APP_BOARD_SetConnected(x.board, 1);
    }
    ReportMemoryState(x);
    if ((x.flags & LINK_BUSY) != 0) {
        HandleBusy(x);
    }
    if ((x.flags & LINK_MESSAGE_DONE) != 0) {
        x.flags &= static_cast<LinkDeviceFlags>(~LINK_MESSAGE_DONE);
        HandleMessage(x);
    }
}

// The status bit of an answer reports a memory fault of the board.
void ReportMemoryState(Exchange& x) {
    const bool fault = (x.flags & LINK_STATUS) != 0;
    x.flags &= static_cast<LinkDeviceFlags>(~LINK_STATUS);
    if (APP_BOARD_GetCheckState() != BOARD_CHECK_CONFIRMED) {
        return;
    }
    const auto record = static_cast<std::uint16_t>(ALARM_RECORD_BOARD + 2 * x.board + 1);
    const bool active = APP_ALARM_IsActive(record) == 1;
    APP_BOARD_SetReportedMemoryState(x.board, fault ? 0 : 1);
    if (fault && !active) {
        AlarmPostHook(ALARM_CMD_BOARD_MEMORY, x.board);
    } else if (!fault && active) {
        AlarmPostHook(ALARM_CMD_BOARD_MEMORY_CLEAR, x.board);
    }
}

void HandleBusy(Exchange& x) {
    if (x.device.polls_left == 0) {
        x.flags &= static_cast<LinkDeviceFlags>(~LINK_BUSY);
        APP_LINK_OnStatus(x.board, x.device.board_port, LINK_OUTCOME_NOT_READY);
        Complete(x, LINK_OUTCOME_NOT_READY);
        return;
    }
    --x.device.polls_left;
    x.device.wait_timer = x.device.poll_interval;
}

// A whole answer: the first payload byte names the answering board port, whose kind picks the
// decoder. The byte comes from the board: a port outside the board's row has no kind.
void HandleMessage(Exchange& x) {
    std::uint8_t result = LINK_DECODE_FAILED;
    if ((x.device.message_state & kItemOpen) == 0) {
        x.device.payload_length = 0;
        return;
    }
    if (x.device.payload_length != 0) {
        const std::uint8_t kind = APP_CHANNEL_GetBoardPortKind(x.board, x.device.payload[0]);
        const LinkKindDecoder decode =
            kind < LINK_KIND_NONE ? APP_LINK_GetCodecs().kinds[kind].decode : nullptr;
        if (decode != nullptr) {
            result = decode(app_link::KeyOf(x.board, x.device.board_port), x.device.payload_length,
                            x.device.payload);
        }
    }
    x.device.payload_length = 0;
    if (result == LINK_DECODE_NOT_READY) {
        LinkJobItem item = x.device.item;
        item.repeat = 1;
        x.device.completion = nullptr;  // the item carries it back into its ring
        x.device.message_state &= static_cast<std::uint8_t>(~kItemOpen);
        app_link::PutItemFront(app_link::Queues(x.board).items[x.device.board_port], item);
    } else if (result == LINK_DECODE_ACCEPTED) {
        Complete(x, LINK_OUTCOME_ACCEPTED);
    } else {
        APP_LINK_OnStatus(x.board, x.device.board_port, LINK_OUTCOME_REJECTED);
        Complete(x, LINK_OUTCOME_REJECTED);
    }
}

// Asks for the rest of a multi-frame answer, or polls a busy board; the last allowed poll carries
// the status bit, which cancels the board's pending answer.
void SendControlFrame(Exchange& x) {
    const bool more = (x.flags & LINK_MORE) != 0;
    if (!more && x.device.polls_left == 0) {
        x.flags |= LINK_STATUS;
    }
    x.flags &= static_cast<LinkDeviceFlags>(~(LINK_MORE | LINK_BUSY));
    Send(x, more ? LINK_FRAME_NEXT : LINK_FRAME_POLL, APP_LINK_RETRANSMISSIONS);
}

void SendNextDataFrame(Exchange& x) {
    if (!Send(x, LINK_FRAME_DATA, APP_LINK_RETRANSMISSIONS) ||
        x.device.send_offset >= x.device.message_length) {
        x.device.message_state &= static_cast<std::uint8_t>(~kMessageSending);
        x.device.send_offset = 0;
        x.device.message_length = 0;
    }
}

// Takes the next item of the board port the scheduler picks and sends its first frame.
std::uint8_t StartNextItem(Exchange& x) {
    if (APP_LINK_ScheduleRequest() == 0) {
        return app_link::AdvanceBoard();
    }
    const std::uint8_t board_port = app_link::Queues(x.board).chosen_port;
    LinkJobItem item{};
    if (!app_link::TakeItem(app_link::Queues(x.board).items[board_port], &item)) {
        return app_link::AdvanceBoard();
    }
    x.device.board_port = board_port;
    x.device.item = item;
    x.device.completion = nullptr;  // an item dropped here ends without completion
    const std::uint8_t kind = APP_CHANNEL_GetBoardPortKind(x.board, board_port);
    const LinkKindEncoder encode =
        kind < LINK_KIND_NONE ? APP_LINK_GetCodecs().kinds[kind].encode : nullptr;
    if (encode == nullptr) {
        return app_link::AdvanceBoard();
    }
    const LinkEncodedMessage built =
        encode(app_link::KeyOf(x.board, board_port), board_port, item, x.device.message);
    if (built.length == 0 || built.length > APP_LINK_MESSAGE_MAX) {
        return app_link::AdvanceBoard();
    }
    if (built.hold_off != 0) {
        app_link::Queues(x.board).hold_off[board_port] = built.hold_off;
    }
    x.device.completion = item.completion;
    x.device.message_length = built.length;
    x.device.poll_budget = built.poll_budget;
    x.device.poll_interval = built.poll_interval;
    x.device.polls_left = built.poll_budget;
    x.device.send_offset = 0;
    x.device.message_state |= kMessageSending | kItemOpen;
    SendNextDataFrame(x);
    return 1;
}

// Builds the next frame of type to the board and hands it to the byte link; an answer is awaited
// from then on. False when nothing could be built.
bool Send(Exchange& x, std::uint8_t type, std::uint8_t retransmissions) {
    const std::uint32_t address = APP_LINK_AddressWord(BoardAddress(x.board), LINK_ADDRESS_MAIN, 1);
    std::uint16_t length = 0;
    APP_LINK_BuildFrame(address, &length, x.port.frame[x.board], sizeof x.port.frame[x.board],
                        x.device.message_length, &x.device.send_offset, x.device.message,
                        &x.port.sequence[x.board], &x.flags, type);
    if (length == 0) {
        return false;
    }
    x.port.frame_length[x.board] = length;
    x.flags |= LINK_WAIT_REPLY;
    x.port.reply_timer = APP_LINK_REPLY_TICKS;
    x.port.retransmissions_left[x.board] = retransmissions;
    Transmit(x.port, length, x.port.frame[x.board]);
    return true;
}

void Transmit(LinkPortRecord& port, std::uint16_t length, const std::uint8_t* frame) {
    port.transmit_position.store(0, std::memory_order_relaxed);
    port.transmit_length.store(length, std::memory_order_release);
    const LinkTransmitTable& transmit = APP_LINK_GetTransmit();
    if (transmit.send_buffer == nullptr) {
        // No byte link: the frame is lost on the way, as to a silent board.
        port.transmit_length.store(0, std::memory_order_release);
        return;
    }
    transmit.send_buffer(length, frame);
}

// Ends the current item: its completion runs once, with the key of the item's board port.
void Complete(Exchange& x, std::uint8_t outcome) {
    const LinkCompletion completion = x.device.completion;
    x.device.completion = nullptr;
    x.device.message_state &= static_cast<std::uint8_t>(~kItemOpen);
    if (completion != nullptr) {
        completion(app_link::KeyOf(x.board, x.device.board_port), outcome);
    }
}

std::uint8_t BoardAddress(std::uint8_t board) {
    const auto boards = APP_CHANNEL_GetBoardList();
    return APP_LINK_BoardAddress(
        board < boards.size() ? static_cast<std::uint8_t>(boards[board].board) : 0);
}

}  // namespace
