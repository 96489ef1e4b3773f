/*
 * Receives link bytes into a frame buffer on the host's link thread and, on the worker, checks
 * each completed frame, runs the command it carries and sends the answers. OnByte and Tick fill
 * receive_ and raise complete_; Service then calls CheckReceived, which hands the request to
 * Dispatch and marks an answer due. After that, Service sends a repeat, a control frame or an
 * answer piece, each built into built_ and passed to Transmit. complete_ is the hand-over: the
 * byte side stores nothing into receive_ while it is set.
 */
#include "slave_link.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kFrameStart1 = 0x01;
constexpr std::uint8_t kFrameStart2 = 0x02;
// Ticks the inter-byte timer runs after each stored byte: it counts 3, 2, 1, and the tick that
// finds 1 completes the frame, so the third tick without a byte ends it.
constexpr std::uint8_t kTimerReload = 3;

}  // namespace

std::uint32_t SLAVE_MAIN_SlaveAddress(std::uint8_t board_number) {
    return APP_LINK_BoardAddress(board_number);
}

SlaveBoard::SlaveBoard(const SlaveCommandSet& commands, void* context, SlaveTransmit transmit)
    : commands_(commands), context_(context), transmit_(transmit) {}

void SlaveBoard::OnByte(int value) {
    const auto byte = static_cast<std::uint8_t>(value);
    last_byte_.store(byte, std::memory_order_relaxed);
    // A byte arriving while the worker holds the frame is dropped, so receive_ stays stable; it
    // still shows in LastByte.
    if (complete_.load(std::memory_order_acquire) != 0) {
        return;
    }
    // A wrong second byte restarts the search, and that same byte is then tested as a first start
    // byte: 01 01 02 resynchronises on the second 01.
    if (count_ == 1 && byte != kFrameStart2) {
        count_ = 0;
    }
    if (count_ == 0 && byte != kFrameStart1) {
        // Outside a frame the timer is stopped, so Tick never completes a frame holding nothing.
        timer_.store(0, std::memory_order_relaxed);
        return;
    }
    receive_[count_] = byte;
    ++count_;
    timer_.store(kTimerReload, std::memory_order_relaxed);
    // A full buffer completes the frame at once instead of waiting for the timer.
    if (count_ >= receive_.size()) {
        timer_.store(0, std::memory_order_relaxed);
        complete_.store(1, std::memory_order_release);
    }
}

std::uint8_t SlaveBoard::Tick() {
    std::uint8_t timer = timer_.load(std::memory_order_relaxed);
    if (timer == 0) {
        return 0;
    }
    if (timer == 1) {
        complete_.store(1, std::memory_order_release);
    }
    --timer;
    timer_.store(timer, std::memory_order_relaxed);
    return timer;
}

std::uint8_t SlaveBoard::LastByte() const {
    return last_byte_.load(std::memory_order_relaxed);
}

void SlaveBoard::ClearReceive() {
    count_ = 0;
    receive_.fill(0);
    timer_.store(0, std::memory_order_relaxed);
    last_byte_.store(0, std::memory_order_relaxed);
    complete_.store(0, std::memory_order_release);
}

void SlaveBoard::ResetLink(std::uint32_t slave_address) {
    slave_address_ = slave_address;
    class_map_ = SLAVE_CLASS_MAP_USED;
    flags_ = 0;
    service_state_ = 0;
    sequence_ = 0;
    request_.fill(0);
    request_length_ = 0;
    command_class_ = 0;
    command_number_ = 0;
    answer_ = SlaveAnswer{};
    built_length_ = 0;
}

void SlaveBoard::Service() {
    if (complete_.load(std::memory_order_acquire) != 0) {
        CheckReceived();
    }
    // A repeat sends built_ again unchanged and ends the call, so nothing rebuilds that frame
    // first.
    if ((flags_ & LINK_RESEND) != 0) {
        flags_ = static_cast<LinkDeviceFlags>(flags_ & ~LINK_RESEND);
        Transmit(built_length_);
        return;
    }
    if ((flags_ & (LINK_MORE | LINK_BUSY | LINK_SYNCED)) != 0) {
        // At most one control frame per call, chosen more before busy before synced, yet all three
        // bits are cleared.
        const LinkFrameType type = (flags_ & LINK_MORE) != 0   ? LINK_FRAME_NEXT
                                   : (flags_ & LINK_BUSY) != 0 ? LINK_FRAME_POLL
                                                               : LINK_FRAME_SYNC;
        flags_ = static_cast<LinkDeviceFlags>(flags_ & ~(LINK_MORE | LINK_BUSY | LINK_SYNCED));
        SendEmpty(type);
    }
    // An answer piece can follow a control frame in the same call.
    if ((service_state_ & SLAVE_ANSWER_DUE) != 0) {
        service_state_ = static_cast<std::uint8_t>(service_state_ & ~SLAVE_ANSWER_DUE);
        SendAnswerPiece();
    }
}

bool SlaveBoard::ServiceIdle() const {
    return !FrameComplete() &&
           (flags_ & (LINK_RESEND | LINK_MORE | LINK_BUSY | LINK_SYNCED)) == 0 &&
           (service_state_ & SLAVE_ANSWER_DUE) == 0;
}

std::uint8_t SlaveBoard::Dispatch(std::uint8_t mode) {
    if (mode == 0) {
        // Mode 0 takes class and command from the payload: request 05 01 2C gives class 5, command
        // 0x012C. Modes 1 and 2 reuse the stored pair.
        command_class_ = request_length_ > 0 ? request_[0] : 0;
        command_number_ = static_cast<std::uint16_t>((request_length_ > 1 ? request_[1] << 8 : 0) |
                                                     (request_length_ > 2 ? request_[2] : 0));
    }
    const SlaveCommandGroup* group = SLAVE_CMD_FindGroup(commands_, class_map_, command_class_);
    if (mode == 0) {
        service_state_ = static_cast<std::uint8_t>(service_state_ & ~SLAVE_BUSY);
        if (group == nullptr) {
            return 1;
        }
        const std::uint8_t done =
            SLAVE_CMD_GroupWrite(*group, context_, std::span(request_.data(), request_length_));
        if (done == 0) {
            service_state_ |= SLAVE_BUSY;
        }
        return done;
    }
    // An unknown class still yields an answer: a header with the unknown-class status, counted as
    // done.
    if (group == nullptr) {
        SLAVE_CMD_WriteHeader(answer_, command_class_, command_number_, SLAVE_STATUS_UNKNOWN_CLASS);
        service_state_ = static_cast<std::uint8_t>(service_state_ & ~SLAVE_BUSY);
        return 1;
    }
    const std::uint8_t done = SLAVE_CMD_GroupRead(*group, context_, command_class_, command_number_,
                                                  mode == 2 ? 1 : 0, answer_);
    if (done == 1) {
        service_state_ = static_cast<std::uint8_t>(service_state_ & ~SLAVE_BUSY);
    }
    return done;
}

void SlaveBoard::CheckReceived() {
    const std::uint8_t accepted = APP_LINK_CheckFrame(
        APP_LINK_AddressWord(static_cast<std::uint8_t>(slave_address_), LINK_ADDRESS_MAIN, 1),
        count_, receive_.data(), &request_length_, request_.data(), request_.size(), &sequence_,
        &flags_);
    // The count goes first: the host side writes again as soon as it sees the bit clear.
    count_ = 0;
    complete_.store(0, std::memory_order_release);
    if (accepted == 0) {
        return;
    }
    // A request for the next piece only queues it; SendAnswerPiece continues from answer_.sent.
    if ((flags_ & LINK_NEXT_WANTED) != 0) {
        flags_ = static_cast<LinkDeviceFlags>(flags_ & ~LINK_NEXT_WANTED);
        service_state_ |= SLAVE_ANSWER_DUE;
    }
    // A busy poll reruns the read part (mode 2 when the status flag came with it); once it
    // finishes, busy is dropped and the answer becomes due.
    if ((flags_ & LINK_BUSY) != 0) {
        std::uint8_t mode = 1;
        if ((flags_ & LINK_STATUS) != 0) {
            flags_ = static_cast<LinkDeviceFlags>(flags_ & ~LINK_STATUS);
            mode = 2;
        }
        Dispatch(mode);
        if ((service_state_ & SLAVE_BUSY) == 0) {
            flags_ = static_cast<LinkDeviceFlags>(flags_ & ~LINK_BUSY);
            service_state_ |= SLAVE_ANSWER_DUE;
        }
    }
    if ((flags_ & LINK_MESSAGE_DONE) != 0) {
        // The master polls only after a busy answer and otherwise wants the read part's header
        // and data in the answer to the command itself, so a write that completes at once is
        // followed by its read part here.
        if (Dispatch(0) == 0 || Dispatch(1) == 0) {
            service_state_ |= SLAVE_BUSY;
            flags_ |= LINK_BUSY;
        } else {
            service_state_ |= SLAVE_ANSWER_DUE;
        }
        flags_ = static_cast<LinkDeviceFlags>(flags_ & ~LINK_MESSAGE_DONE);
        request_length_ = 0;
        // A new command's answer starts from its first byte.
        answer_.sent = 0;
    }
}

void SlaveBoard::SendEmpty(LinkFrameType type) {
    if (EepromOk() != 1) {
        flags_ |= LINK_STATUS;
    }
    std::uint16_t no_offset = 0;
    std::uint16_t length = 0;
    APP_LINK_BuildFrame(AnswerAddress(), &length, built_.data(), built_.size(), 0, &no_offset,
                        nullptr, &sequence_, &flags_, type);
    built_length_ = length;
    Transmit(length);
}

void SlaveBoard::SendAnswerPiece() {
    if (EepromOk() != 1) {
        flags_ |= LINK_STATUS;
    }
    std::uint16_t length = 0;
    const std::uint8_t final_piece = APP_LINK_BuildFrame(
        AnswerAddress(), &length, built_.data(), built_.size(), answer_.length, &answer_.sent,
        answer_.bytes.data(), &sequence_, &flags_, LINK_FRAME_DATA);
    // Nothing was built: built_length_ keeps the previous frame for a repeat.
    if (length == 0) {
        return;
    }
    // After the last piece the answer is emptied, so further piece requests send no stale data.
    if (final_piece != 0) {
        answer_.length = 0;
        answer_.sent = 0;
    }
    built_length_ = length;
    Transmit(length);
}

void SlaveBoard::Transmit(std::uint16_t length) {
    // Without a send callback frames are still built, which keeps repeats possible, but go
    // nowhere.
    if (length == 0 || transmit_.send == nullptr) {
        return;
    }
    transmit_.send(transmit_.sink, std::span<const std::uint8_t>(built_.data(), length));
}

std::uint32_t SlaveBoard::AnswerAddress() const {
    // The reverse of the address word CheckReceived accepts: main board first, own address second.
    return APP_LINK_AddressWord(LINK_ADDRESS_MAIN, static_cast<std::uint8_t>(slave_address_), 0);
}
