// The VT2UI link to an outside front end: packets of a 10-byte header and a payload, carried by a
// byte stream (the auto socket "VT2UI"). This file holds the pure codec (header, check, the text
// form of simulation values, the command payload scanner) and the packet send and receive over a
// stream back end. The simulation-value module runs the link's threads and applies the commands.
//
// Header, all multi-byte fields little-endian:
//   byte 0     start byte, always 0x00
//   bytes 1-4  packet type: a value id (firmware to front end) or a command (front end to firmware)
//   bytes 5-8  payload length in bytes
//   byte 9     CRC-8 over bytes 0-8: polynomial 0x31, initial value 0xFF, most significant bit
//              first, no final XOR
// Number texts never depend on the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct VtSimValue;

// Link result codes.
inline constexpr std::uint32_t VT_WIN32_VT2UI_RESULT_DONE = 0;
inline constexpr std::uint32_t VT_WIN32_VT2UI_RESULT_BAD_START = 1;      // start byte not 0
inline constexpr std::uint32_t VT_WIN32_VT2UI_RESULT_BAD_HEADER = 2;     // short, check, length
inline constexpr std::uint32_t VT_WIN32_VT2UI_RESULT_INCOMPLETE = 4;     // payload not in time
inline constexpr std::uint32_t VT_WIN32_VT2UI_RESULT_SHORT_SEND = 5;     // fewer bytes sent
inline constexpr std::uint32_t VT_WIN32_VT2UI_RESULT_NOT_CONNECTED = 6;  // or socket error

inline constexpr std::size_t VT_WIN32_VT2UI_HEADER_SIZE = 10;
// The payload buffer of either direction, a received payload's terminating zero included.
inline constexpr std::size_t VT_WIN32_VT2UI_BUFFER_SIZE = 307200;

// ---- Packets on an auto socket (any thread) ---------------------------------------------------

// True while the auto socket is connected, as client or server.
bool VT_WIN32_VT2UI_IsConnected(std::uint32_t socket);
// Sends one packet {type, length, payload} (payload may be none when length is 0; it stays the
// caller's). Returns 0, 5 when fewer bytes went out than asked, 6 when not connected or the socket
// failed.
std::uint32_t VT_WIN32_VT2UI_SendPacket(std::uint32_t socket, std::uint32_t type,
                                        std::uint32_t length, const void* payload);
// Receives one packet when at least one byte waits: its type and length into *type and *length,
// its payload into buffer (size bytes, the caller's), terminated with a zero. Returns 0 with
// *type = 0 and *length = 0 when no byte waits; see vantor::ReceiveVt2UiPacket for the rest.
std::uint32_t VT_WIN32_VT2UI_ReceivePacket(std::uint32_t socket, std::uint32_t* type,
                                           std::uint32_t* length, std::uint8_t* buffer,
                                           std::size_t size);

namespace vantor {

// ---- Stream back end --------------------------------------------------------------------------

// Results of a back end's send and receive, as the auto socket gives them.
inline constexpr std::uint32_t kStreamError = 0;
inline constexpr std::uint32_t kStreamNotConnected = 1;
inline constexpr std::uint32_t kStreamDone = 3;

// Events a back end may report to the link (the auto socket's event numbers).
inline constexpr std::uint32_t kStreamEventConnected = 1;
inline constexpr std::uint32_t kStreamEventDisconnected = 2;
inline constexpr std::uint32_t kStreamEventDataWaiting = 4;  // repeated while bytes wait

// The byte stream a link runs on, chosen once: the auto socket, or a test's stream. An operation
// left empty counts as "not connected".
struct Vt2UiTransport {
    bool (*is_connected)(std::uint32_t handle);
    bool (*has_data)(std::uint32_t handle);  // at least one byte waits
    // Sends all count bytes (or fails); *sent gets the number sent. Returns kStream*.
    std::uint32_t (*send)(std::uint32_t handle, const std::uint8_t* bytes, std::uint32_t count,
                          std::uint32_t* sent);
    // Takes at most size waiting bytes without waiting; *count gets the number (0: none waited).
    std::uint32_t (*receive)(std::uint32_t handle, std::uint8_t* buffer, std::uint32_t size,
                             std::uint32_t* count);
    // Discards waiting bytes up to, not including, the next zero byte.
    void (*synchronize)(std::uint32_t handle);
    // Has events (kStreamEvent*, others are ignored) reported to callback on the back end's own
    // thread (a disconnect also on a sender's), replacing an earlier callback; true when it will.
    // Every connect and disconnect is then reported, and waiting bytes at least every 53 ms, so
    // the link's threads sleep until told. Empty: the
    // link's threads look every 53 ms.
    bool (*install_events)(std::uint32_t handle,
                           void (*callback)(std::uint32_t handle, std::uint32_t event));
};

// The auto socket's back end.
const Vt2UiTransport& AutoSocketTransport();
// Creates the link's auto socket "VT2UI" on address and port (it connects when a peer listens
// there, else listens itself) and returns its handle; a socket that can neither connect nor listen
// ends the process with -4. Start-up thread.
std::uint32_t CreateVt2UiSocket(const char* address, std::uint16_t port);
// Disposes it. Not from the link's threads.
void DisposeVt2UiSocket(std::uint32_t handle);

// ---- Header codec (pure) ----------------------------------------------------------------------

struct Vt2UiPacketHeader {
    std::uint8_t start;
    std::uint32_t type;
    std::uint32_t length;
    std::uint8_t check;
};

// CRC-8 with polynomial 0x31, initial value 0xFF, no final XOR ("123456789" gives 0xF7).
std::uint8_t Vt2UiCrc8(const std::uint8_t* bytes, std::size_t count);

// Writes the 10 header bytes of a packet {type, length} into out (10 bytes, the caller's).
void EncodeVt2UiHeader(std::uint32_t type, std::uint32_t length, std::uint8_t* out);

// Reads a header from count bytes: 0 with *header filled; 2 when count is below 10 or none;
// 1 when the start byte is not 0; 2 when the check is wrong or the payload with its terminating
// zero would not fit max_payload_buffer bytes. *header is filled whenever 10 bytes were given.
std::uint32_t DecodeVt2UiHeader(const std::uint8_t* bytes, std::size_t count,
                                std::size_t max_payload_buffer, Vt2UiPacketHeader* header);

// ---- Value texts (pure) -----------------------------------------------------------------------

// Appends the link text of a simulation value to buffer[*length..size): the value's own text for
// a number or text; for an array or structure the texts of its linked children joined by one
// blank; a byte block's bytes as they are. *length grows by what was written. False, with *length
// unchanged, when it does not fit, when a record has an unknown type, or when an array's or
// structure's children are missing. The caller holds the value lock.
bool AppendVt2UiValueText(const VtSimValue& value, char* buffer, std::size_t size,
                          std::size_t* length);

// "%e" of the C library in the "C" locale ("2.500000e+00", "-inf", "nan"), whatever the process's
// locale. Returns the length written, or 0 when it does not fit size.
std::size_t FormatVt2UiDouble(double value, char* buffer, std::size_t size);

// Reads command payload fields as scanf does in the "C" locale: each field skips leading white
// space, like the blanks between the fields of the command formats.
class Vt2UiScanner {
  public:
    explicit Vt2UiScanner(std::string_view text) : text_(text) {}
    // "%<width>X": an optional sign and at most width characters in all, at least one hex digit;
    // a minus negates modulo 2^32. False (nothing stored) when no digit is there.
    bool Hex(std::size_t width, std::uint32_t* value);
    // "%e": a decimal or "inf"/"nan" floating-point number with an optional sign. False when none,
    // or when it lies beyond the range of a double.
    bool Double(double* value);

  private:
    void SkipSpace();
    std::string_view text_;
};

// ---- Packets on a stream back end (any thread outside interrupt context) -----------------------

// Time limits of a receive: how long the rest of a header, and then the payload, may take to
// arrive once its first byte was seen, and how often the stream is looked at meanwhile.
inline constexpr std::uint32_t kVt2UiReceiveLimitMs = 100;
inline constexpr std::uint32_t kVt2UiReceivePollMs = 5;

// See VT_WIN32_VT2UI_SendPacket.
std::uint32_t SendVt2UiPacket(const Vt2UiTransport& transport, std::uint32_t handle,
                              std::uint32_t type, std::uint32_t length, const void* payload);

// Receives one packet (see VT_WIN32_VT2UI_ReceivePacket). TCP is a stream: a header or payload may
// arrive in pieces, so each is read until complete, the rest of the header within 100 ms of its
// first byte and the payload within 100 ms of the header's end. Returns 0 (also with nothing
// read), 6 when not connected or the stream failed, 2 when the header stayed short, its check was
// wrong or its payload would not fit size with its terminating zero, 1 when the start byte was not
// 0, 4 when the payload was not complete in time. Every failure while connected first discards the
// waiting bytes up to the next zero byte, where the next header may start.
std::uint32_t ReceiveVt2UiPacket(const Vt2UiTransport& transport, std::uint32_t handle,
                                 std::uint32_t* type, std::uint32_t* length, std::uint8_t* buffer,
                                 std::size_t size);

}  // namespace vantor
