/*
 * Simulates boards on the byte link so tests can step the program one cycle at a time. Each
 * ScriptedBoard joins a global list and installs Transmit as the link's sender. Transmit hands an
 * outgoing frame to the board it addresses, whose Receive checks it, gathers multi-frame messages
 * and gets a reply from the responder. Answer builds the reply frames, and Queue puts them through
 * the scripted faults into pending_. Pass copies pending answers into port 0, then runs one timer
 * tick and one main cycle. ScriptedSensorBoard answers through Reply; locks are taken in the order
 * g_boards_lock, then a board's lock_, then script_lock_.
 */
#include "scripted_board.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "app_board.h"
#include "app_link.h"
#include "app_link_frame.h"
#include "app_main.h"
#include "app_timer.h"
#include "sensor_frame.h"

namespace test_support {

namespace {

// Every scripted board shares this one port, so only one answer can wait in its receive buffer at
// a time.
constexpr std::uint8_t kLinkPort = 0;

// Board message ids and reply data lengths the sensor board answers.
constexpr std::uint16_t kMsgAnalogRead = 101;
constexpr std::uint16_t kMsgMemDetect = 200;
constexpr std::uint16_t kMsgMemWritePage = 201;
constexpr std::uint16_t kMsgMemReadPage = 202;
constexpr std::uint16_t kMsgMemWriteBlock = 203;
constexpr std::uint16_t kMsgMemReadBlock = 204;
constexpr std::uint16_t kMsgCommand = 300;
constexpr std::uint16_t kMsgIdentity = 406;
// A message starts with a four-byte header: byte 0, then the message id big-endian in bytes 1 and
// 2, then a status byte 3 that replies set to 0.
constexpr std::size_t kHeader = 4;
constexpr std::size_t kPageSize = 32;
constexpr std::uint8_t kCommandFailed = 8;

struct ReplyLength {
    std::uint16_t id;
    std::uint16_t length;
};
// Ids answered with the header followed by this many zero bytes; ids handled nowhere in Reply get
// the bare header.
constexpr ReplyLength kReplyLengths[] = {
    {100, 0}, {101, 32}, {102, 1}, {103, 1}, {104, 0},  {105, 13}, {106, 92}, {107, 0}, {404, 1},
    {405, 1}, {406, 79}, {407, 0}, {408, 1}, {409, 33}, {410, 1},  {411, 1},  {412, 1},
};

// Offsets of the identity reply's data.
constexpr std::size_t kIdentityAtTextA = 1;
constexpr std::size_t kIdentityAtTextB = 18;
constexpr std::size_t kIdentityAtVersion = 29;
constexpr std::size_t kIdentityAtMemoryState = 53;
constexpr std::size_t kIdentityAtCompat = 67;
// Both strings are copied without their terminating nul, so each fills exactly its characters at
// its offset.
constexpr char kBoardVersion[] = "0.1.01";
constexpr char kCompatVersion[] = "0.0.01";

std::mutex g_boards_lock;
// Holds every live board, added by the constructor and removed by the destructor; Transmit and
// Pass walk it under g_boards_lock.
std::vector<ScriptedBoard*> g_boards;

// The answer's bytes with the sequence number one above the one it carries.
ScriptedBoard::Bytes WithWrongSequence(const ScriptedBoard::Bytes& answer) {
    LinkFrame frame{};
    if (APP_LINK_DecodeFrame(answer.data(), answer.size(), &frame) == 0) {
        return answer;
    }
    // The sequence is two bits wide, so 3 becomes 0; an answer that does not decode is returned
    // unchanged above.
    frame.sequence = static_cast<std::uint8_t>((frame.sequence + 1) & 3);
    ScriptedBoard::Bytes wrong(LINK_FRAME_MAX_SIZE);
    // The frame is encoded into a maximum-size buffer, then trimmed to the length the encoder
    // reports.
    wrong.resize(APP_LINK_EncodeFrame(frame, wrong.data(), wrong.size()));
    return wrong;
}

// The default reply: the request's four-byte header with status 0.
ScriptedBoard::Bytes HeaderReply(const ScriptedBoard::Bytes& request) {
    // A request under four bytes is echoed as it is, with no status byte cleared.
    ScriptedBoard::Bytes header(request.begin(),
                                request.begin() + std::min<std::size_t>(request.size(), 4));
    if (header.size() == 4) {
        header[3] = 0;
    }
    return header;
}

bool IsJobMessage(std::uint16_t id) {
    return (id >= kMsgMemDetect && id <= kMsgMemReadBlock) || id == kMsgCommand;
}

std::uint16_t MessageId(const ScriptedBoard::Bytes& request) {
    // Bytes 0x01 0x2C give id 300; a request under three bytes gives 0, which matches no id here.
    return request.size() >= 3 ? static_cast<std::uint16_t>(request[1] << 8 | request[2]) : 0;
}

// Appends the float's bit pattern, most significant byte first.
void PutFloat(ScriptedBoard::Bytes* bytes, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes->push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

}  // namespace

ScriptedBoard::ScriptedBoard(std::uint8_t address) : address_(address), responder_(HeaderReply) {
    std::lock_guard guard(g_boards_lock);
    g_boards.push_back(this);
    // Every board installs the same static Transmit, so one sender serves all boards.
    const LinkTransmitTable transmit{.send_buffer = Transmit};
    APP_LINK_SetTransmit(&transmit);
}

ScriptedBoard::~ScriptedBoard() {
    std::lock_guard guard(g_boards_lock);
    std::erase(g_boards, this);
    // The sender is removed only with the last board, since the others still need it.
    if (g_boards.empty()) {
        APP_LINK_SetTransmit(nullptr);
    }
}

void ScriptedBoard::SetSilent(bool silent) {
    std::lock_guard guard(lock_);
    silent_ = silent;
}

// The next `answers` answers go out with a wrong sequence, and Queue counts this down.
void ScriptedBoard::AnswerWrongSequence(std::uint32_t answers) {
    std::lock_guard guard(lock_);
    wrong_sequence_ = answers;
}

// Each unit makes the board answer a completed message or a poll with a POLL frame before the
// reply's data is sent.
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

// Called with each completed message; returning true adds one busy answer for it.
void ScriptedBoard::SetBusyFirst(std::function<bool(const Bytes& request)> busy_first) {
    std::lock_guard guard(lock_);
    busy_first_ = std::move(busy_first);
}

// Queued answers replace the built ones in order, ahead of silence and wrong sequences; an empty
// one swallows that answer.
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
    // Nothing is delivered while the port still holds a frame the program has not taken, and the
    // answer stays queued for a later pass.
    if (pending_.empty() ||
        (port->receive_state.load(std::memory_order_acquire) & LINK_RECEIVE_READY) != 0) {
        return false;
    }
    // The byte link takes at most a receive buffer's worth and then counts the frame complete.
    const Bytes& answer = pending_.front();
    const std::size_t count = std::min(answer.size(), LINK_RX_BUFFER_SIZE);
    std::copy_n(answer.begin(), count, port->receive_buffer);
    port->receive_count.store(static_cast<std::uint16_t>(count), std::memory_order_relaxed);
    // The count is stored before the READY bit is set with release order, so a reader that sees
    // the bit with acquire order also sees the buffer and the count.
    port->receive_state.fetch_or(LINK_RECEIVE_READY, std::memory_order_release);
    pending_.pop_front();
    return true;
}

void ScriptedBoard::Pass() {
    {
        std::lock_guard guard(g_boards_lock);
        // Boards are tried in list order. After the first delivery the shared port is READY, so at
        // most one answer arrives per pass.
        for (ScriptedBoard* board : g_boards) {
            board->Deliver();
        }
    }
    // The list lock is released before the program runs, so a frame it sends during the cycle can
    // take the lock again in Transmit.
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
            // Byte 2 of a frame is the addressee; frames of two bytes or fewer reach no board.
            if (length > 2 && frame[2] == board->address_) {
                board->Receive(frame, length);
            }
        }
    }
    // Handed over at once: the byte link's sender is done.
    LinkPortRecord* port = APP_LINK_GetPortRecord(kLinkPort);
    port->transmit_position.store(0, std::memory_order_relaxed);
    // The length is cleared last with release order, after the position, so the link sees a
    // finished send.
    port->transmit_length.store(0, std::memory_order_release);
}

void ScriptedBoard::Receive(const std::uint8_t* frame, std::size_t length) {
    std::lock_guard guard(lock_);
    // Every frame is recorded raw, even one that fails the check below.
    sent_.emplace_back(frame, frame + length);
    std::array<std::uint8_t, LINK_FRAME_MAX_PAYLOAD> payload{};
    std::uint16_t payload_length = 0;
    LinkDeviceFlags flags = 0;
    // A check result of 0 rejects the frame. If the master asked for a resend, the last answer is
    // queued again and passes through the faults again.
    if (APP_LINK_CheckFrame(APP_LINK_AddressWord(address_, LINK_ADDRESS_MAIN, 1), length, frame,
                            &payload_length, payload.data(), payload.size(), &sequence_,
                            &flags) == 0) {
        if ((flags & LINK_RESEND) != 0 && !last_answer_.empty()) {
            Queue(last_answer_);
        }
        return;
    }
    // A sync drops any half-received message and pending reply before it is acknowledged.
    if ((flags & LINK_SYNCED) != 0) {
        message_.clear();
        reply_pending_ = false;
        Answer(LINK_FRAME_SYNC, false);
        return;
    }
    if ((flags & (LINK_MORE | LINK_MESSAGE_DONE)) != 0) {
        // Fragments accumulate in message_; each MORE frame is acknowledged with NEXT, and only
        // the last one completes the message.
        message_.insert(message_.end(), payload.begin(), payload.begin() + payload_length);
        if ((flags & LINK_MORE) != 0) {
            Answer(LINK_FRAME_NEXT, false);
            return;
        }
        requests_.push_back(message_);
        // The reply is computed once per message, then sent from reply_ frame by frame.
        reply_ = responder_(message_);
        if (busy_first_ && busy_first_(message_)) {
            ++busy_;
        }
        message_.clear();
        reply_offset_ = 0;
        reply_pending_ = busy_ != 0;
    }
    if ((flags & (LINK_MESSAGE_DONE | LINK_BUSY)) != 0) {
        // With busy_ at 2, the completed message is answered POLL, the next poll gets POLL again,
        // and the third poll gets the first data frame.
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
    // A further data frame continues at reply_offset_, which Answer hands to APP_LINK_BuildFrame
    // by pointer.
    if ((flags & LINK_NEXT_WANTED) != 0) {
        Answer(LINK_FRAME_DATA, true);
    }
}

// Builds the answer of type (a data frame from the reply at the reply offset) and queues it as
// the script says. Caller holds the lock.
void ScriptedBoard::Answer(std::uint8_t type, bool from_reply) {
    // While status_ is set, every answer carries LINK_STATUS.
    LinkDeviceFlags flags = status_ ? LINK_STATUS : 0;
    Bytes answer(LINK_FRAME_MAX_SIZE);
    std::uint16_t length = 0;
    // Control frames get a scratch offset and a zero length, so reply_offset_ does not move.
    std::uint16_t no_offset = 0;
    APP_LINK_BuildFrame(
        APP_LINK_AddressWord(LINK_ADDRESS_MAIN, address_, 0), &length, answer.data(), answer.size(),
        from_reply ? static_cast<std::uint16_t>(reply_.size()) : 0,
        from_reply ? &reply_offset_ : &no_offset, reply_.data(), &sequence_, &flags, type);
    answer.resize(length);
    // The built frame is kept before any fault is applied, so a resend starts from the unaltered
    // answer.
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
    // Silence drops built answers only; scripted answers above still go out.
    if (silent_) {
        return;
    }
    if (wrong_sequence_ != 0) {
        --wrong_sequence_;
        answer = WithWrongSequence(answer);
    }
    pending_.push_back(std::move(answer));
}

// ---- ScriptedSensorBoard ---------------------------------------------------------------------

ScriptedSensorBoard::ScriptedSensorBoard(std::uint8_t address, std::uint8_t board)
    : ScriptedBoard(address), board_(board) {
    // Block 208 starts as ten 0xFF bytes, so reading it before any write returns those.
    blocks_[208] = Bytes(10, 0xFF);
    SetResponder([this](const Bytes& request) { return Reply(request); });
    SetBusyFirst([this](const Bytes& request) {
        std::lock_guard guard(script_lock_);
        return busy_first_jobs_ && IsJobMessage(MessageId(request));
    });
}

ScriptedSensorBoard::~ScriptedSensorBoard() {
    // The installed lambdas capture this. They are replaced here because the base stays
    // registered, and reachable from Transmit, until its own destructor runs after this object's
    // members are gone.
    SetBusyFirst(nullptr);
    SetResponder(HeaderReply);
}

void ScriptedSensorBoard::SetImage(const Image& image) {
    std::lock_guard guard(script_lock_);
    image_ = image;
    ApplyLiveBytes();
}

ScriptedSensorBoard::Image ScriptedSensorBoard::GetImage() const {
    std::lock_guard guard(script_lock_);
    return image_;
}

void ScriptedSensorBoard::SetLiveBytes(std::size_t at, Bytes bytes) {
    std::lock_guard guard(script_lock_);
    if (at >= image_.size()) {
        return;
    }
    // Offsets past the image are ignored, and the bytes are cut to fit; for a 256-byte image, at =
    // 250 keeps six bytes.
    bytes.resize(std::min(bytes.size(), image_.size() - at));
    // Live bytes are kept apart from the image so ApplyLiveBytes can lay them over it again after
    // SetImage and after every page write.
    live_bytes_[at] = std::move(bytes);
    ApplyLiveBytes();
}

void ScriptedSensorBoard::SetProcessedBits(std::size_t at, std::uint8_t mask) {
    std::lock_guard guard(script_lock_);
    // A zero mask removes the entry; other masks are kept only for offsets inside the image.
    if (mask == 0) {
        processed_bits_.erase(at);
    } else if (at < image_.size()) {
        processed_bits_[at] = mask;
    }
}

void ScriptedSensorBoard::SetBlock(std::uint8_t code, Bytes data) {
    std::lock_guard guard(script_lock_);
    blocks_[code] = std::move(data);
}

ScriptedBoard::Bytes ScriptedSensorBoard::GetBlock(std::uint8_t code) const {
    std::lock_guard guard(script_lock_);
    const auto found = blocks_.find(code);
    return found != blocks_.end() ? found->second : Bytes{};
}

void ScriptedSensorBoard::SetMemorySensorPresent(bool present) {
    std::lock_guard guard(script_lock_);
    present_ = present;
}

void ScriptedSensorBoard::SetAnalogOhms(float ohms) {
    std::lock_guard guard(script_lock_);
    analog_ohms_ = ohms;
}

void ScriptedSensorBoard::SetCommandReply(const std::string& code, Bytes frame) {
    std::lock_guard guard(script_lock_);
    command_replies_[code] = std::move(frame);
}

void ScriptedSensorBoard::SetCommandFallback(
    std::function<Bytes(const std::string& code)> fallback) {
    std::lock_guard guard(script_lock_);
    command_fallback_ = std::move(fallback);
}

std::vector<std::string> ScriptedSensorBoard::CommandCodes() const {
    std::lock_guard guard(script_lock_);
    return command_codes_;
}

std::vector<std::pair<std::uint8_t, std::uint16_t>> ScriptedSensorBoard::Messages() const {
    std::lock_guard guard(script_lock_);
    return messages_;
}

ScriptedTdlSensor& ScriptedSensorBoard::BecomeTdlAnalyser() {
    std::lock_guard guard(script_lock_);
    // From then on the memory sensor is reported absent. The analyser is made once, and the same
    // one is returned on later calls.
    present_ = false;
    if (!tdl_) {
        tdl_ = std::make_unique<ScriptedTdlSensor>();
    }
    return *tdl_;
}

void ScriptedSensorBoard::SetSensorStatus(std::uint8_t status) {
    std::lock_guard guard(script_lock_);
    sensor_status_ = status;
}

void ScriptedSensorBoard::LieAboutLength(std::uint32_t answers, std::uint16_t extra) {
    std::lock_guard guard(script_lock_);
    // The next `answers` command replies claim their frame length plus `extra`.
    lying_answers_ = answers;
    lying_extra_ = extra;
}

void ScriptedSensorBoard::SetBusyFirstForJobs(bool busy_first) {
    std::lock_guard guard(script_lock_);
    busy_first_jobs_ = busy_first;
}

ScriptedBoard::Bytes ScriptedSensorBoard::Reply(const Bytes& request) {
    if (request.size() < kHeader) {
        return request;  // the master never sends this; echo it rather than answer nothing
    }
    Bytes reply(request.begin(), request.begin() + kHeader);
    reply[3] = 0;
    const std::uint16_t id = MessageId(request);
    std::lock_guard guard(script_lock_);
    // Every request with a full header is logged as its byte 0 and its id.
    messages_.emplace_back(request[0], id);
    if (id >= kMsgMemDetect && id <= kMsgMemReadBlock) {
        return MemoryReply(id, request, std::move(reply));
    }
    if (id == kMsgCommand) {
        return CommandReply(request, std::move(reply));
    }
    if (id == kMsgIdentity) {
        return IdentityReply(std::move(reply));
    }
    // The data is a zero, six floats each followed by a zero, then a closing zero, 32 bytes in
    // all. Only the third float, index 1 in the order, carries the resistance.
    if (id == kMsgAnalogRead) {
        reply.push_back(0);
        for (const int index : {0, 5, 1, 4, 2, 3}) {
            PutFloat(&reply, index == 1 ? analog_ohms_ : 0.0F);
            reply.push_back(0);
        }
        reply.push_back(0);
        return reply;
    }
    // Any other id is padded with zeros to its listed length; an unlisted id gets the bare header.
    for (const ReplyLength& row : kReplyLengths) {
        if (row.id == id) {
            reply.resize(kHeader + row.length, 0);
        }
    }
    return reply;
}

// {status, ...} of 200-204. Caller holds the script lock.
ScriptedBoard::Bytes ScriptedSensorBoard::MemoryReply(std::uint16_t id, const Bytes& request,
                                                      Bytes reply) {
    // Missing argument bytes read as 0.
    const std::uint8_t first = request.size() > kHeader ? request[kHeader] : 0;
    const std::uint8_t second = request.size() > kHeader + 1 ? request[kHeader + 1] : 0;
    // The scripted sensor status follows the header, and a nonzero status also blocks the writes
    // below.
    reply.push_back(sensor_status_);
    switch (id) {
        case kMsgMemDetect:
            reply.insert(reply.end(),
                         {static_cast<std::uint8_t>(present_ ? 0x28 : 0), 1, 2, 3, 4, 5, 6, 7});
            break;
        case kMsgMemWritePage:  // {count, page, 32 bytes}
            // Page `second` covers bytes second * 32 to second * 32 + 31, so page 3 is bytes
            // 96..127. Processed bits are cleared only after the live bytes are laid back over.
            if (sensor_status_ == 0 && request.size() >= kHeader + 2 + kPageSize) {
                std::copy_n(request.begin() + kHeader + 2, kPageSize,
                            image_.begin() + second * kPageSize);
                ApplyLiveBytes();
                // The written flags are processed by the time the master reads again.
                for (const auto& [at, mask] : processed_bits_) {
                    image_[at] = static_cast<std::uint8_t>(image_[at] & ~mask);
                }
            }
            reply.insert(reply.end(), {first, second});
            break;
        case kMsgMemReadPage:  // {count, page}
            reply.insert(reply.end(), {first, second});
            reply.insert(reply.end(), image_.begin() + second * kPageSize,
                         image_.begin() + (second + 1) * kPageSize);
            break;
        case kMsgMemWriteBlock:  // {code, length, data}
            if (sensor_status_ == 0 && request.size() >= kHeader + 2 + second) {
                blocks_[first] =
                    Bytes(request.begin() + kHeader + 2, request.begin() + kHeader + 2 + second);
            }
            reply.insert(reply.end(), {first, second});
            break;
        default: {  // 204 {code, length}
            // count is checked first so operator[] never inserts; the block is padded with zeros
            // or cut to the requested length.
            Bytes block = blocks_.count(first) != 0 ? blocks_[first] : Bytes{};
            block.resize(second, 0);
            reply.insert(reply.end(), {first, second});
            reply.insert(reply.end(), block.begin(), block.end());
            break;
        }
    }
    return reply;
}

// The live bytes over the image. Caller holds the script lock.
void ScriptedSensorBoard::ApplyLiveBytes() {
    for (const auto& [at, bytes] : live_bytes_) {
        std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

// {status, length, reply frame} of 300; the request data is {length, request frame}. Caller
// holds the script lock.
ScriptedBoard::Bytes ScriptedSensorBoard::CommandReply(const Bytes& request, Bytes reply) {
    constexpr std::size_t kCodeAt = kHeader + 2 + 4;  // length, frame start, frame length
    // A request too short to hold a code gives an empty code, which is still recorded and looked
    // up like any other.
    std::string code;
    if (request.size() >= kCodeAt + SENSOR_FRAME_CODE_SIZE) {
        code.assign(request.begin() + kCodeAt, request.begin() + kCodeAt + SENSOR_FRAME_CODE_SIZE);
    }
    command_codes_.push_back(code);
    Bytes frame;
    // A reply scripted for the code wins, then the analyser's answer, then the fallback.
    const auto found = command_replies_.find(code);
    if (found != command_replies_.end()) {
        frame = found->second;
    } else {
        frame = AnalyserAnswer(request);
        if (frame.empty() && command_fallback_) {
            frame = command_fallback_(code);
        }
    }
    // When nothing is found, a failure frame is built: the code padded with spaces, its first
    // letter's case flipped (R becomes r), then kCommandFailed.
    if (frame.empty()) {
        Bytes payload(code.begin(), code.end());
        payload.resize(SENSOR_FRAME_CODE_SIZE, ' ');
        const char letter = static_cast<char>(payload[0]);
        payload[0] = static_cast<std::uint8_t>(std::isupper(static_cast<unsigned char>(letter))
                                                   ? std::tolower(letter)
                                                   : std::toupper(letter));
        payload.push_back(kCommandFailed);
        // The buffer is sized for the payload plus frame overhead, then trimmed to the length
        // SENSOR_FRAME_Build returns.
        frame.resize(payload.size() + SENSOR_FRAME_OVERHEAD);
        frame.resize(SENSOR_FRAME_Build(SENSOR_FRAME_REPLY_FIRST, SENSOR_FRAME_REPLY_SECOND,
                                        payload.data(), payload.size(), frame.data(),
                                        frame.size()));
    }
    std::size_t claimed = frame.size();
    if (lying_answers_ != 0) {
        --lying_answers_;
        claimed += lying_extra_;
    }
    reply.push_back(sensor_status_);
    // The claimed length goes big-endian into two bytes, so 300 becomes 0x01 0x2C.
    reply.push_back(static_cast<std::uint8_t>(claimed >> 8));
    reply.push_back(static_cast<std::uint8_t>(claimed));
    reply.insert(reply.end(), frame.begin(), frame.end());
    return reply;
}

// The TDL analyser's answer to the request frame of a 300 request {length, frame}; empty without
// an analyser or for a frame it does not take. Caller holds the script lock.
ScriptedBoard::Bytes ScriptedSensorBoard::AnalyserAnswer(const Bytes& request) {
    // The request frame follows the header and a two-byte length.
    constexpr std::size_t kFrameAt = kHeader + 2;
    SensorFrameView view{};
    if (!tdl_ || request.size() <= kFrameAt ||
        SENSOR_FRAME_Parse(request.data() + kFrameAt, request.size() - kFrameAt, &view) == 0) {
        return {};
    }
    return tdl_->Answer(view.payload);
}

// The identity the board check accepts. Caller holds the script lock.
ScriptedBoard::Bytes ScriptedSensorBoard::IdentityReply(Bytes reply) const {
    // The data is 79 bytes, the same length kReplyLengths lists for this id.
    Bytes data(79, 0);
    data[0] = 2;  // the sensor board
    // Without a record for the board, the two text fields stay zero.
    if (const BoardRecord* record = APP_BOARD_GetRecord(board_); record != nullptr) {
        std::memcpy(data.data() + kIdentityAtTextA, record->accepted_text_a,
                    sizeof record->accepted_text_a);
        std::memcpy(data.data() + kIdentityAtTextB, record->accepted_text_b,
                    sizeof record->accepted_text_b);
    }
    std::memcpy(data.data() + kIdentityAtVersion, kBoardVersion, sizeof kBoardVersion - 1);
    data[kIdentityAtMemoryState] = 1;
    std::memcpy(data.data() + kIdentityAtCompat, kCompatVersion, sizeof kCompatVersion - 1);
    reply.insert(reply.end(), data.begin(), data.end());
    return reply;
}

}  // namespace test_support
