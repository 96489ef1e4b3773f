/*
 * Encodes and decodes board-link frames and applies the per-peer protocol rules on top of them.
 * BuildFrame cuts a message into slices, numbers each frame and hands it to EncodeFrame.
 * CheckFrame runs DecodeFrame, then checks the addresses, the request bit and the sequence number,
 * and uses a table to turn the frame's type and last bit into receive flags. The only state is the
 * caller's sequence byte and flags. A master advances its number when it builds a request and
 * expects that same number back, while a slave stores the master's number on check and repeats it
 * in its answer.
 */
#include "app_link_frame.h"

#include <algorithm>
#include <array>

#include "app_crc.h"

namespace {

constexpr std::uint8_t kStart0 = 0x01;
constexpr std::uint8_t kStart1 = 0x02;
constexpr std::uint8_t kEnd0 = 0x03;
constexpr std::uint8_t kEnd1 = 0x04;
// Two start marks, destination, source, control and two length bytes come before the payload; with
// the two check bytes and two end marks this gives the 11 bytes of overhead.
constexpr std::size_t kPayloadOffset = 7;  // bytes before the payload
constexpr std::size_t kCheckedFrom = 2;    // the check starts at the destination address

constexpr std::uint8_t kControlRequest = 0x01;
constexpr std::uint8_t kControlLast = 0x08;
constexpr std::uint8_t kControlStatus = 0x10;
constexpr unsigned kSequenceShift = 1;
constexpr unsigned kTypeShift = 5;

// Receive bits an accepted frame sets, by its type. A non-final next frame matters only to the
// slave, which must send the rest of its answer.
struct ReceiveFlagsRow {
    std::uint8_t type;
    LinkDeviceFlags when_last;
    LinkDeviceFlags when_not_last;
    // Set only for the next type: its non-final bit is given only when the check runs on the slave
    // side.
    bool slave_only;
};

constexpr std::array<ReceiveFlagsRow, 4> kReceiveFlags{{
    {.type = LINK_FRAME_DATA, .when_last = LINK_MESSAGE_DONE, .when_not_last = LINK_MORE},
    {.type = LINK_FRAME_POLL, .when_last = LINK_BUSY, .when_not_last = 0},
    {.type = LINK_FRAME_NEXT,
     .when_last = 0,
     .when_not_last = LINK_NEXT_WANTED,
     .slave_only = true},
    {.type = LINK_FRAME_SYNC, .when_last = LINK_SYNCED, .when_not_last = 0},
}};
// ReceiveFlags looks up this table by the frame's type, so each row must sit at the index of its
// own type.
static_assert(kReceiveFlags[LINK_FRAME_DATA].type == LINK_FRAME_DATA &&
              kReceiveFlags[LINK_FRAME_POLL].type == LINK_FRAME_POLL &&
              kReceiveFlags[LINK_FRAME_NEXT].type == LINK_FRAME_NEXT &&
              kReceiveFlags[LINK_FRAME_SYNC].type == LINK_FRAME_SYNC);

std::uint8_t SliceLastFlag(std::uint8_t type, std::size_t remaining);
bool SequenceAccepted(const LinkFrame& frame, bool slave_side, std::uint8_t* sequence,
                      LinkDeviceFlags* flags);
LinkDeviceFlags ReceiveFlags(const LinkFrame& frame, bool slave_side);

}  // namespace

std::uint8_t APP_LINK_BoardAddress(std::uint8_t board) {
    switch (board) {
        case 2:
            return 0x13;
        case 3:
            return 0x15;
        default:
            return 0x11;
    }
}

std::size_t APP_LINK_EncodeFrame(const LinkFrame& frame, std::uint8_t* buffer,
                                 std::size_t buffer_size) {
    const std::size_t length = frame.payload.size();
    // Every value is checked before the first write, so a refused frame leaves buffer untouched; a
    // sequence above 3 or a type above 7 would spill into other control bits.
    if (buffer == nullptr || length > LINK_FRAME_MAX_PAYLOAD ||
        buffer_size < length + LINK_FRAME_OVERHEAD || frame.sequence > 3 || frame.type > 7) {
        return 0;
    }
    buffer[0] = kStart0;
    buffer[1] = kStart1;
    buffer[2] = frame.destination;
    buffer[3] = frame.source;
    // Example: a request with sequence 2, the last bit and type 3 packs as 0x01 | 0x04 | 0x08 |
    // 0x60 = 0x6D.
    buffer[4] = static_cast<std::uint8_t>(
        (frame.request != 0 ? kControlRequest : 0) | frame.sequence << kSequenceShift |
        (frame.last != 0 ? kControlLast : 0) | (frame.status != 0 ? kControlStatus : 0) |
        frame.type << kTypeShift);
    buffer[5] = static_cast<std::uint8_t>(length >> 8);
    buffer[6] = static_cast<std::uint8_t>(length);
    std::copy(frame.payload.begin(), frame.payload.end(), buffer + kPayloadOffset);
    const std::size_t check_at = kPayloadOffset + length;
    const std::uint16_t check = LinkCrc16(buffer + kCheckedFrom, check_at - kCheckedFrom);
    buffer[check_at] = static_cast<std::uint8_t>(check >> 8);
    buffer[check_at + 1] = static_cast<std::uint8_t>(check);
    buffer[check_at + 2] = kEnd0;
    buffer[check_at + 3] = kEnd1;
    return length + LINK_FRAME_OVERHEAD;
}

std::uint8_t APP_LINK_DecodeFrame(const std::uint8_t* buffer, std::size_t count, LinkFrame* frame) {
    // The length field is read only once the shortest frame is present, and judged before any
    // byte it points to: a frame may not announce more than the 300-byte payload buffers hold.
    if (buffer == nullptr || frame == nullptr || count < LINK_FRAME_OVERHEAD ||
        buffer[0] != kStart0 || buffer[1] != kStart1) {
        return 0;
    }
    const std::size_t length = static_cast<std::size_t>(buffer[5]) << 8 | buffer[6];
    // Comparing count with length + 11 also proves that the check bytes and end marks read below,
    // at offsets length + 7 to length + 10, lie inside the received bytes.
    if (length > LINK_FRAME_MAX_PAYLOAD || count < length + LINK_FRAME_OVERHEAD) {
        return 0;
    }
    const std::size_t check_at = kPayloadOffset + length;
    if (buffer[check_at + 2] != kEnd0 || buffer[check_at + 3] != kEnd1) {
        return 0;
    }
    const std::uint16_t check = LinkCrc16(buffer + kCheckedFrom, check_at - kCheckedFrom);
    if (buffer[check_at] != (check >> 8) || buffer[check_at + 1] != (check & 0xFF)) {
        return 0;
    }
    // The decoded payload span points into buffer, so buffer must stay unchanged for as long as
    // the frame is used.
    const std::uint8_t control = buffer[4];
    *frame = LinkFrame{
        .destination = buffer[2],
        .source = buffer[3],
        .request = static_cast<std::uint8_t>(control & kControlRequest),
        .sequence = static_cast<std::uint8_t>((control >> kSequenceShift) & 3),
        .last = static_cast<std::uint8_t>((control & kControlLast) != 0 ? 1 : 0),
        .status = static_cast<std::uint8_t>((control & kControlStatus) != 0 ? 1 : 0),
        .type = static_cast<std::uint8_t>(control >> kTypeShift),
        .payload = std::span<const std::uint8_t>(buffer + kPayloadOffset, length),
    };
    return 1;
}

std::uint8_t APP_LINK_BuildFrame(std::uint32_t address, std::uint16_t* frame_length,
                                 std::uint8_t* frame, std::size_t frame_size,
                                 std::uint16_t message_length, std::uint16_t* send_offset,
                                 const std::uint8_t* message, std::uint8_t* sequence,
                                 LinkDeviceFlags* flags, std::uint8_t frame_type) {
    if (frame_length != nullptr) {
        *frame_length = 0;
    }
    if (frame_length == nullptr || frame == nullptr || send_offset == nullptr ||
        sequence == nullptr || flags == nullptr || frame_type > LINK_FRAME_SYNC) {
        return 0;
    }
    // Poll, next and sync frames keep remaining at 0, so their slice is empty and they need no
    // message pointer.
    std::size_t remaining = 0;  // message bytes not yet sent; only data frames carry them
    if (frame_type == LINK_FRAME_DATA) {
        if (*send_offset > message_length) {
            return 0;
        }
        remaining = message_length - *send_offset;
    }
    // Example: a 700-byte message goes out as slices of 300, 300 and 100 bytes. Only the third
    // frame gets the last bit, since only it sees 100 bytes remaining. An empty data message still
    // builds one final frame with no payload.
    const std::size_t slice = std::min(remaining, LINK_FRAME_MAX_PAYLOAD);
    if ((slice != 0 && message == nullptr) || frame_size < slice + LINK_FRAME_OVERHEAD) {
        return 0;
    }
    const bool request = ((address >> 16) & 0xFF) != 0;
    // The master's number wraps from 3 to 0; an answer reuses the number the slave stored when it
    // accepted the request.
    const std::uint8_t next_sequence =
        static_cast<std::uint8_t>(request ? (*sequence + 1) & 3 : *sequence & 3);
    // Every value EncodeFrame checks was already checked above, so encoding cannot fail here, and
    // the sequence, flags and offset change only together with a built frame.
    const LinkFrame built{
        .destination = static_cast<std::uint8_t>(address),
        .source = static_cast<std::uint8_t>(address >> 8),
        .request = static_cast<std::uint8_t>(request ? 1 : 0),
        .sequence = next_sequence,
        .last = SliceLastFlag(frame_type, remaining),
        .status = static_cast<std::uint8_t>((*flags & LINK_STATUS) != 0 ? 1 : 0),
        .type = frame_type,
        .payload = slice != 0 ? std::span<const std::uint8_t>(message + *send_offset, slice)
                              : std::span<const std::uint8_t>(),
    };
    *frame_length = static_cast<std::uint16_t>(APP_LINK_EncodeFrame(built, frame, frame_size));
    *sequence = next_sequence;
    *flags = static_cast<LinkDeviceFlags>(*flags & ~LINK_STATUS);
    *send_offset = static_cast<std::uint16_t>(*send_offset + slice);
    return built.last;
}

std::uint8_t APP_LINK_CheckFrame(std::uint32_t expected, std::size_t received_count,
                                 const std::uint8_t* frame, std::uint16_t* payload_length,
                                 std::uint8_t* payload, std::size_t payload_size,
                                 std::uint8_t* sequence, LinkDeviceFlags* flags) {
    LinkFrame decoded{};
    if (payload_length == nullptr || sequence == nullptr || flags == nullptr ||
        APP_LINK_DecodeFrame(frame, received_count, &decoded) == 0) {
        return 0;
    }
    // An expected word with the request bit set means this side checks requests, so it is the
    // slave.
    const bool slave_side = ((expected >> 16) & 0xFF) != 0;
    // Without a payload buffer, only frames with an empty payload pass the size test.
    if (decoded.destination != static_cast<std::uint8_t>(expected) ||
        decoded.source != static_cast<std::uint8_t>(expected >> 8) ||
        decoded.request != (slave_side ? 1 : 0) ||
        decoded.payload.size() > (payload != nullptr ? payload_size : 0)) {
        return 0;
    }
    // The sequence rules run only after the address and size tests, so a frame for another peer,
    // or one too large, never sets LINK_RESEND or moves the sequence byte.
    if (!SequenceAccepted(decoded, slave_side, sequence, flags)) {
        return 0;
    }
    *flags = static_cast<LinkDeviceFlags>(*flags | ReceiveFlags(decoded, slave_side));
    std::copy(decoded.payload.begin(), decoded.payload.end(), payload);
    *payload_length = static_cast<std::uint16_t>(decoded.payload.size());
    return 1;
}

namespace {

// A data frame is the last of its message when the rest fits in one frame; poll and sync frames
// are always final, next frames never.
std::uint8_t SliceLastFlag(std::uint8_t type, std::size_t remaining) {
    switch (type) {
        case LINK_FRAME_DATA:
            return remaining <= LINK_FRAME_MAX_PAYLOAD ? 1 : 0;
        case LINK_FRAME_NEXT:
            return 0;
        default:
            return 1;
    }
}

// The master takes only the answer to its last request: the same number while it waits. The
// slave takes the next number, or a final sync frame whatever its number (the master restarts
// the link with it); a repeated number asks for the last answer again.
bool SequenceAccepted(const LinkFrame& frame, bool slave_side, std::uint8_t* sequence,
                      LinkDeviceFlags* flags) {
    // On the master side the stored number was already advanced when the request was built, so
    // here it is only compared and never changed; a matching answer is still refused, without a
    // flag, when no reply is awaited.
    if (!slave_side) {
        if (frame.sequence != (*sequence & 3)) {
            *flags = static_cast<LinkDeviceFlags>(*flags | LINK_RESEND);
            return false;
        }
        return (*flags & LINK_WAIT_REPLY) != 0;
    }
    const bool restart = frame.type == LINK_FRAME_SYNC && frame.last != 0;
    // Example: with 1 stored, a frame numbered 2 is taken and 2 is stored; a frame numbered 1 is
    // refused with LINK_RESEND; frames numbered 3 or 0 are refused without a flag.
    if (!restart && frame.sequence != ((*sequence + 1) & 3)) {
        if (frame.sequence == (*sequence & 3)) {
            *flags = static_cast<LinkDeviceFlags>(*flags | LINK_RESEND);
        }
        return false;
    }
    *sequence = frame.sequence;
    return true;
}

LinkDeviceFlags ReceiveFlags(const LinkFrame& frame, bool slave_side) {
    LinkDeviceFlags result = frame.status != 0 ? LINK_STATUS : 0;
    // Types 4 to 7 have no row and give only the status bit.
    if (frame.type >= kReceiveFlags.size()) {
        return result;
    }
    const ReceiveFlagsRow& row = kReceiveFlags[frame.type];
    // A final frame takes its row's final bit: a final data frame gives LINK_MESSAGE_DONE on
    // either side, while a final next frame gives nothing.
    if (frame.last != 0) {
        return static_cast<LinkDeviceFlags>(result | row.when_last);
    }
    if (row.slave_only && !slave_side) {
        return result;
    }
    return static_cast<LinkDeviceFlags>(result | row.when_not_last);
}

}  // namespace
