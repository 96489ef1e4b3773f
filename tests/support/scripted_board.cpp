#include "scripted_board.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app_link.h"
#include "app_link_frame.h"
#include "app_main.h"
#include "app_timer.h"

namespace test_support {

namespace {

constexpr std::uint8_t kLinkPort = 0;

std::mutex g_boards_lock;
std::vector<ScriptedBoard*> g_boards;

// The answer's bytes with the sequence number one above the one it carries.
ScriptedBoard::Bytes WithWrongSequence(const ScriptedBoard::Bytes& answer) {
    LinkFrame frame{};
    if (APP_LINK_DecodeFrame(answer.data(), answer.size(), &frame) == 0) {
        return answer;
    }
    frame.sequence = static_cast<std::uint8_t>((frame.sequence + 1) & 3);
    ScriptedBoard::Bytes wrong(LINK_FRAME_MAX_SIZE);
    wrong.resize(APP_LINK_EncodeFrame(frame, wrong.data(), wrong.size()));
    return wrong;
}

}  // namespace

ScriptedBoard::ScriptedBoard(std::uint8_t address)
    : address_(address), responder_([](const Bytes& request) {
          Bytes header(request.begin(), request.begin() + std::min<std::size_t>(request.size(), 4));
          if (header.size() == 4) {
              header[3] = 0;
          }
          return header;
      }) {
    std::lock_guard guard(g_boards_lock);
    g_boards.push_back(this);
    const LinkTransmitTable transmit{.send_buffer = Transmit};
    APP_LINK_SetTransmit(&transmit);
}

ScriptedBoard::~ScriptedBoard() {
    std::lock_guard guard(g_boards_lock);
    std::erase(g_boards, this);
    if (g_boards.empty()) {
        APP_LINK_SetTransmit(nullptr);
    }
}

void ScriptedBoard::SetSilent(bool silent) {
    std::lock_guard guard(lock_);
    silent_ = silent;
}

void ScriptedBoard::AnswerWrongSequence(std::uint32_t answers) {
    std::lock_guard guard(lock_);
    wrong_sequence_ = answers;
}

void ScriptedBoard::AnswerBusy(std::uint32_t answers) {
    std::lock_guard guard(lock_);
    busy_ = answers;
}

void ScriptedBoard::SetStatus(bool status) {
    std::lock_guard guard(lock_);
    status_ = status;
}

void ScriptedBoard::SetResponder(Responder responder) {
    std::lock_guard guard(lock_);
    responder_ = std::move(responder);
}

void ScriptedBoard::ReplyWith(Bytes payload) {
    SetResponder([payload = std::move(payload)](const Bytes&) { return payload; });
}

void ScriptedBoard::QueueAnswer(Bytes bytes) {
    std::lock_guard guard(lock_);
    scripted_answers_.push_back(std::move(bytes));
}

std::vector<ScriptedBoard::Bytes> ScriptedBoard::Sent() const {
    std::lock_guard guard(lock_);
    return sent_;
}

std::vector<ScriptedBoard::Bytes> ScriptedBoard::Requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

std::uint8_t ScriptedBoard::Sequence() const {
    std::lock_guard guard(lock_);
    return sequence_;
}

bool ScriptedBoard::HasPendingAnswer() const {
    std::lock_guard guard(lock_);
    return !pending_.empty();
}

bool ScriptedBoard::Deliver() {
    LinkPortRecord* port = APP_LINK_GetPortRecord(kLinkPort);
    std::lock_guard guard(lock_);
    if (pending_.empty() ||
        (port->receive_state.load(std::memory_order_acquire) & LINK_RECEIVE_READY) != 0) {
        return false;
    }
    // The byte link takes at most a receive buffer's worth and then counts the frame complete.
    const Bytes& answer = pending_.front();
    const std::size_t count = std::min(answer.size(), LINK_RX_BUFFER_SIZE);
    std::copy_n(answer.begin(), count, port->receive_buffer);
    port->receive_count.store(static_cast<std::uint16_t>(count), std::memory_order_relaxed);
    port->receive_state.fetch_or(LINK_RECEIVE_READY, std::memory_order_release);
    pending_.pop_front();
    return true;
}

void ScriptedBoard::Pass() {
    {
        std::lock_guard guard(g_boards_lock);
        for (ScriptedBoard* board : g_boards) {
            board->Deliver();
        }
    }
    APP_TIMER_Tick();
    APP_MAIN_Cycle();
}

void ScriptedBoard::Passes(std::uint32_t count) {
    for (std::uint32_t pass = 0; pass < count; ++pass) {
        Pass();
    }
}

void ScriptedBoard::Transmit(std::uint16_t length, const std::uint8_t* frame) {
    {
        std::lock_guard guard(g_boards_lock);
        for (ScriptedBoard* board : g_boards) {
            if (length > 2 && frame[2] == board->address_) {
                board->Receive(frame, length);
            }
        }
    }
    // Handed over at once: the byte link's sender is done.
    LinkPortRecord* port = APP_LINK_GetPortRecord(kLinkPort);
    port->transmit_position.store(0, std::memory_order_relaxed);
    port->transmit_length.store(0, std::memory_order_release);
}

void ScriptedBoard::Receive(const std::uint8_t* frame, std::size_t length) {
    std::lock_guard guard(lock_);
    sent_.emplace_back(frame, frame + length);
    std::array<std::uint8_t, LINK_FRAME_MAX_PAYLOAD> payload{};
    std::uint16_t payload_length = 0;
    LinkDeviceFlags flags = 0;
    if (APP_LINK_CheckFrame(APP_LINK_AddressWord(address_, LINK_ADDRESS_MAIN, 1), length, frame,
                            &payload_length, payload.data(), payload.size(), &sequence_,
                            &flags) == 0) {
        if ((flags & LINK_RESEND) != 0 && !last_answer_.empty()) {
            Queue(last_answer_);
        }
        return;
    }
    if ((flags & LINK_SYNCED) != 0) {
        message_.clear();
        reply_pending_ = false;
        Answer(LINK_FRAME_SYNC, false);
        return;
    }
    if ((flags & (LINK_MORE | LINK_MESSAGE_DONE)) != 0) {
        message_.insert(message_.end(), payload.begin(), payload.begin() + payload_length);
        if ((flags & LINK_MORE) != 0) {
            Answer(LINK_FRAME_NEXT, false);
            return;
        }
        requests_.push_back(message_);
        reply_ = responder_(message_);
        message_.clear();
        reply_offset_ = 0;
        reply_pending_ = busy_ != 0;
    }
    if ((flags & (LINK_MESSAGE_DONE | LINK_BUSY)) != 0) {
        if (busy_ != 0) {
            --busy_;
            Answer(LINK_FRAME_POLL, false);
        } else {
            reply_pending_ = false;
            reply_offset_ = 0;
            Answer(LINK_FRAME_DATA, true);
        }
        return;
    }
    if ((flags & LINK_NEXT_WANTED) != 0) {
        Answer(LINK_FRAME_DATA, true);
    }
}

// Builds the answer of type (a data frame from the reply at the reply offset) and queues it as
// the script says. Caller holds the lock.
void ScriptedBoard::Answer(std::uint8_t type, bool from_reply) {
    LinkDeviceFlags flags = status_ ? LINK_STATUS : 0;
    Bytes answer(LINK_FRAME_MAX_SIZE);
    std::uint16_t length = 0;
    std::uint16_t no_offset = 0;
    APP_LINK_BuildFrame(
        APP_LINK_AddressWord(LINK_ADDRESS_MAIN, address_, 0), &length, answer.data(), answer.size(),
        from_reply ? static_cast<std::uint16_t>(reply_.size()) : 0,
        from_reply ? &reply_offset_ : &no_offset, reply_.data(), &sequence_, &flags, type);
    answer.resize(length);
    last_answer_ = answer;
    Queue(std::move(answer));
}

// Queues an answer through the faults of the script. Caller holds the lock.
void ScriptedBoard::Queue(Bytes answer) {
    if (!scripted_answers_.empty()) {
        answer = std::move(scripted_answers_.front());
        scripted_answers_.pop_front();
        if (!answer.empty()) {
            pending_.push_back(std::move(answer));
        }
        return;
    }
    if (silent_) {
        return;
    }
    if (wrong_sequence_ != 0) {
        --wrong_sequence_;
        answer = WithWrongSequence(answer);
    }
    pending_.push_back(std::move(answer));
}

}  // namespace test_support
