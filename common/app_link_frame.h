// Board-link frames: the codec that the main board's link master and the sensor board's slave
// share. Wire layout (len = payload length, multi-byte fields big-endian):
//   0x01 0x02 | destination | source | control | len (2) | payload (len) | check (2) | 0x03 0x04
// A frame is len + 11 bytes, at most 311; the check (LinkCrc16) covers destination .. payload.
// Control byte: bit 0 request (1 from the master), bits 1-2 sequence number, bit 3 last frame of
// a message, bit 4 status, bits 5-7 frame type.
// Nothing here keeps state: the caller owns each peer's sequence byte and link flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t LINK_FRAME_MAX_PAYLOAD = 300;
inline constexpr std::size_t LINK_FRAME_OVERHEAD = 11;
inline constexpr std::size_t LINK_FRAME_MAX_SIZE = LINK_FRAME_MAX_PAYLOAD + LINK_FRAME_OVERHEAD;
// Receive buffers of the link hold one byte more than the longest frame.
inline constexpr std::size_t LINK_RX_BUFFER_SIZE = 312;

// The main board's address; sensor boards 1, 2 and 3 answer at 0x11, 0x13 and 0x15.
inline constexpr std::uint8_t LINK_ADDRESS_MAIN = 0x10;

enum LinkFrameType : std::uint8_t {
    LINK_FRAME_DATA = 0,  // up to 300 bytes of a message; the last frame has the last-frame bit
    LINK_FRAME_POLL = 1,  // master: ask again for a pending answer; board: not ready yet
    LINK_FRAME_NEXT = 2,  // the receiver of a non-final data frame asks for the rest
    LINK_FRAME_SYNC = 3,  // link synchronisation; accepted by a board out of sequence
};

// One byte per peer, shared by the codec and the master or slave. The check sets the receive
// bits; the master and the slave clear them as they act on them.
using LinkDeviceFlags = std::uint8_t;
inline constexpr LinkDeviceFlags LINK_WAIT_REPLY = 0x01;    // master: an answer is awaited
inline constexpr LinkDeviceFlags LINK_RESEND = 0x02;        // send the last frame again
inline constexpr LinkDeviceFlags LINK_SYNCED = 0x04;        // a final sync frame arrived
inline constexpr LinkDeviceFlags LINK_STATUS = 0x08;        // status bit received / to send
inline constexpr LinkDeviceFlags LINK_NEXT_WANTED = 0x10;   // slave: the master asks for more
inline constexpr LinkDeviceFlags LINK_MESSAGE_DONE = 0x20;  // a whole message was received
inline constexpr LinkDeviceFlags LINK_BUSY = 0x40;          // a final poll frame arrived
inline constexpr LinkDeviceFlags LINK_MORE = 0x80;          // a non-final data frame arrived

// One frame, its control byte taken apart. The payload refers to the caller's bytes (the
// message being sent, or the received frame buffer) and is at most 300 bytes.
struct LinkFrame {
    std::uint8_t destination;
    std::uint8_t source;
    std::uint8_t request;   // 1 in frames from the master
    std::uint8_t sequence;  // 0..3
    std::uint8_t last;      // 1 on the final frame of a message and on poll and sync frames
    std::uint8_t status;    // 1: status bit set
    std::uint8_t type;      // LinkFrameType; 4..7 are carried but mean nothing
    std::span<const std::uint8_t> payload;
};

// Address word of the build and check: destination in bits 0-7, source in bits 8-15, request bit
// in bits 16-23 (1 on the master side).
constexpr std::uint32_t APP_LINK_AddressWord(std::uint8_t destination, std::uint8_t source,
                                             std::uint8_t request) {
    return static_cast<std::uint32_t>(destination) | static_cast<std::uint32_t>(source) << 8 |
           static_cast<std::uint32_t>(request != 0 ? 1 : 0) << 16;
}

// Address of sensor board 1, 2 or 3 (0x11, 0x13, 0x15); any other board number gives 0x11.
std::uint8_t APP_LINK_BoardAddress(std::uint8_t board);

// Writes frame into buffer (buffer_size bytes, the caller's). Result: the frame length
// (payload + 11), or 0 with nothing written when buffer is missing or too small, the payload is
// longer than 300 bytes, the sequence is above 3 or the type above 7. Request, last and status
// count as set when non-zero. Pure; any thread.
std::size_t APP_LINK_EncodeFrame(const LinkFrame& frame, std::uint8_t* buffer,
                                 std::size_t buffer_size);

// Takes apart the count bytes received in buffer: start and end marks, a length of at most 300
// that fits in count (trailing bytes are ignored) and the check. Never reads at or past
// buffer[count]. Result 1 with frame filled (its payload points into buffer), or 0 with frame
// untouched. Addresses, request bit and sequence are not judged here. Pure; any thread.
std::uint8_t APP_LINK_DecodeFrame(const std::uint8_t* buffer, std::size_t count, LinkFrame* frame);

// Builds the next frame of a message into frame (frame_size bytes, the caller's; 311 always
// suffice). address: APP_LINK_AddressWord. With the request bit (master) the sequence byte is
// advanced first; an answer (no request bit) repeats the stored sequence number unchanged. A data
// frame takes the next slice of at most 300 bytes of message (message_length bytes) at
// *send_offset and advances the offset; poll, next and sync frames carry no payload. A set
// LINK_STATUS in flags is cleared and sent as the status bit. *frame_length receives the frame's
// length. Result: 1 when the built frame is the last of its message (always for poll and sync),
// else 0. Invalid arguments (a missing pointer, type above 3, an offset past the message, no
// message with bytes left to send, frame_size too small) build nothing: *frame_length = 0 where
// given, result 0, sequence, flags and offset unchanged. Caller's thread; the caller owns the
// sequence byte and flags of the peer.
std::uint8_t APP_LINK_BuildFrame(std::uint32_t address, std::uint16_t* frame_length,
                                 std::uint8_t* frame, std::size_t frame_size,
                                 std::uint16_t message_length, std::uint16_t* send_offset,
                                 const std::uint8_t* message, std::uint8_t* sequence,
                                 LinkDeviceFlags* flags, std::uint8_t frame_type);

// Checks the received_count bytes of frame against expected (APP_LINK_AddressWord: expected
// destination, source and request bit; request bit 0 on the master side, which checks answers,
// 1 on the slave side, which checks requests) and the peer's sequence byte, then copies the
// payload into payload (payload_size bytes, the caller's; 300 always suffice).
// Result 1: accepted; *payload_length = len, the payload replaces the buffer's content; the flags
// gain LINK_STATUS for a status bit and the receive bit of the frame's kind; on the slave side
// the sequence byte takes the frame's number.
// Result 0: rejected; payload and *payload_length untouched. Reasons: a malformed frame (see
// APP_LINK_DecodeFrame: a length above 300 is refused), other addresses or request bit, a payload
// longer than payload_size, or the sequence rules: the master refuses an answer whose number is
// not the stored one (and sets LINK_RESEND) and any answer while LINK_WAIT_REPLY is clear; the
// slave accepts only the next number or a final sync frame (any number), and sets LINK_RESEND
// for a repeated number. Reads no byte at or past frame[received_count]. Caller's thread.
std::uint8_t APP_LINK_CheckFrame(std::uint32_t expected, std::size_t received_count,
                                 const std::uint8_t* frame, std::uint16_t* payload_length,
                                 std::uint8_t* payload, std::size_t payload_size,
                                 std::uint8_t* sequence, LinkDeviceFlags* flags);
