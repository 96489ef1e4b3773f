// Messages 404-412: the board itself. 406 carries the board's identity and starts the board check
// once every board has reported.
#include <cstring>
#include <string_view>

#include "app_board.h"
#include "app_link_frame.h"
#include "app_topology.h"
#include "sensor_field.h"
#include "sensor_msg_private.h"

namespace {

// Row value that marks a sensor board in the board list. Only boards in this row have their
// firmware version compared in CheckVersion.
constexpr std::uint8_t kSensorBoardRow = 2;
constexpr std::size_t kEeReadRequest = 6;    // 32-bit address, 16-bit count
constexpr std::size_t kEeWriteRequest = 38;  // the same and 32 data bytes
// Byte count the EE-read reply takes. DecodeEeRead reports this many bytes as consumed even when
// fewer arrived.
constexpr std::size_t kEeReadReply = 33;

// Offsets of the 406 reply.
constexpr std::size_t kAtTextA = 1;
constexpr std::size_t kAtTextB = 18;
constexpr std::size_t kAtVersion = 29;
constexpr std::size_t kAtTextC = 41;
constexpr std::size_t kAtMemoryState = 53;
constexpr std::size_t kAtTextD = 54;
constexpr std::size_t kAtMode = 62;
constexpr std::size_t kAtExtra = 63;
// The compatibility version text starts here and is APP_BOARD_VERSION_SIZE bytes long. It is read
// only when the version check leaves the board pending.
constexpr std::size_t kAtCompatVersion = 67;

// Last raw identity each board reported, indexed by board. SENSOR_MSG_DecodeIdentity fills it,
// SENSOR_MSG_GetReportedIdentity reads it and SENSOR_MSG_ClearReportedIdentities zeroes it.
BoardReportedIdentity g_identities[APP_BOARD_COUNT];

// These helpers are defined at the end of the file in the same unnamed namespace. They are
// declared here so the functions above can call them.
std::uint16_t WriteZeros(std::uint8_t* data, std::size_t data_size, std::size_t count);
std::string_view FieldText(const char* field, std::size_t size);
std::uint8_t BoardAddressByte(std::uint8_t board);
std::uint8_t CheckVersion(std::uint8_t board, std::string_view version);

}  // namespace

// Decodes the 406 reply of one board in this order: store the raw fields, report the memory state
// and the version check result, store a shorter BoardIdentity, then, if the board is pending,
// store its compatibility version. Returns SENSOR_MSG_IDENTITY_REPLY, or 0 when the input is
// rejected.
std::uint16_t SENSOR_MSG_DecodeIdentity(std::uint8_t board, const std::uint8_t* data,
                                        std::size_t data_size, std::uint8_t* result) {
    // An unknown board, a null buffer or a short reply marks the decode as failed and consumes
    // nothing, so no stored state changes.
    if (board >= APP_BOARD_COUNT || data == nullptr || data_size < SENSOR_MSG_IDENTITY_REPLY) {
        *result = LINK_DECODE_FAILED;
        return 0;
    }
    BoardReportedIdentity& reported = g_identities[board];
    reported.board_kind = data[0];
    // The reply carries no address, so it comes from the board list. A board index past the list
    // gets 0.
    reported.address = BoardAddressByte(board);
    std::memcpy(reported.text_a, data + kAtTextA, sizeof reported.text_a);
    std::memcpy(reported.text_b, data + kAtTextB, sizeof reported.text_b);
    std::memcpy(reported.version, data + kAtVersion, sizeof reported.version);
    std::memcpy(reported.text_c, data + kAtTextC, sizeof reported.text_c);
    reported.memory_state = data[kAtMemoryState];
    std::memcpy(reported.text_d, data + kAtTextD, sizeof reported.text_d);
    reported.mode_character = data[kAtMode];
    std::memcpy(reported.extra, data + kAtExtra, sizeof reported.extra);
    APP_BOARD_SetReportedMemoryState(board, reported.memory_state);

    // A full version field has no zero byte, so FieldText limits the text to the field size before
    // it is compared.
    const std::uint8_t state =
        CheckVersion(board, FieldText(reported.version, sizeof reported.version));
    APP_BOARD_SetVersionCheckState(board, state);

    // Value-initialised, so every member that is not copied below stays zero.
    BoardIdentity identity{};
    identity.state = 1;
    std::memcpy(identity.text_a, reported.text_a, sizeof identity.text_a);
    std::memcpy(identity.text_b, reported.text_b, sizeof identity.text_b);
    identity.memory_state = reported.memory_state;
    identity.mode_character = reported.mode_character;
    APP_BOARD_StoreIdentity(board, identity);

    // Only a pending board, meaning a non-sensor board or a sensor board at or above the minimum
    // version, gets here. A refused board keeps the refused state and skips both the compatibility
    // store and the completeness test.
    if (state == BOARD_VERSION_PENDING) {
        const auto* compat = reinterpret_cast<const char*>(data + kAtCompatVersion);
        // The pending state is replaced by done within this call, so a pending value is never left
        // stored when the function returns.
        APP_BOARD_SetVersionCheckState(board, BOARD_VERSION_DONE);
        APP_BOARD_StoreCompatVersion(board, FieldText(compat, APP_BOARD_VERSION_SIZE));
        // The reply that completes identification starts the board-wide check. Earlier replies
        // only store their data.
        if (APP_BOARD_IdentificationComplete()) {
            APP_BOARD_CheckVersions();
        }
    }
    return SENSOR_MSG_IDENTITY_REPLY;
}

// Copies the stored identity but takes memory_state from the board module, so a value set there
// later (0 after a clear, for example) replaces the copied one. Returns 1, or 0 without writing
// anything for a bad board or a null pointer.
std::uint8_t SENSOR_MSG_GetReportedIdentity(std::uint8_t board, BoardReportedIdentity* identity) {
    if (board >= APP_BOARD_COUNT || identity == nullptr) {
        return 0;
    }
    *identity = g_identities[board];
    identity->memory_state = APP_BOARD_GetReportedMemoryState(board);
    return 1;
}

// After a clear, every board has a zero identity, memory state 0 and version state done, so no
// board is left pending or refused.
void SENSOR_MSG_ClearReportedIdentities() {
    for (std::uint8_t board = 0; board < APP_BOARD_COUNT; ++board) {
        g_identities[board] = BoardReportedIdentity{};
        APP_BOARD_SetReportedMemoryState(board, 0);
        APP_BOARD_SetVersionCheckState(board, BOARD_VERSION_DONE);
    }
}

namespace sensor_msg {

// 404, 405, 408, 410, 411, 412: one byte, not evaluated.
std::uint16_t DecodeOneByte(std::uint8_t, const std::uint8_t*, std::size_t data_size,
                            std::uint8_t* result) {
    // An empty reply is marked failed, but one byte is still reported as consumed.
    if (data_size < 1) {
        *result = LINK_DECODE_FAILED;
    }
    return 1;
}

// The mode is the low byte of the job argument; the higher argument bits are dropped.
std::uint16_t EncodeSetMode(std::uint8_t, const LinkJobItem& item, std::uint8_t* data,
                            std::size_t data_size) {
    if (data_size < 1) {
        return 0;
    }
    data[0] = static_cast<std::uint8_t>(item.argument);
    return 1;
}

// The request is six zero bytes whatever the job item holds.
std::uint16_t EncodeEeRead(std::uint8_t, const LinkJobItem&, std::uint8_t* data,
                           std::size_t data_size) {
    return WriteZeros(data, data_size, kEeReadRequest);
}

// Only the reply length is checked; its bytes are not read.
std::uint16_t DecodeEeRead(std::uint8_t, const std::uint8_t*, std::size_t data_size,
                           std::uint8_t* result) {
    if (data_size < kEeReadReply) {
        *result = LINK_DECODE_FAILED;
    }
    return kEeReadReply;
}

std::uint16_t EncodeEeWrite(std::uint8_t, const LinkJobItem&, std::uint8_t* data,
                            std::size_t data_size) {
    return WriteZeros(data, data_size, kEeWriteRequest);
}

}  // namespace sensor_msg

namespace {

// Zero-fills count bytes and returns count. If the buffer is smaller it writes nothing and returns
// 0, so a 5-byte buffer for the 6-byte read request gives 0.
std::uint16_t WriteZeros(std::uint8_t* data, std::size_t data_size, std::size_t count) {
    if (data_size < count) {
        return 0;
    }
    std::memset(data, 0, count);
    return static_cast<std::uint16_t>(count);
}

// A text field ends at its first zero byte or at the end of the field.
std::string_view FieldText(const char* field, std::size_t size) {
    // strnlen never reads past size, so a field with no terminator gives a view of exactly size
    // bytes.
    return std::string_view(field, strnlen(field, size));
}

// Maps a board index to its link address through the board list. Indexes the list does not cover
// give 0.
std::uint8_t BoardAddressByte(std::uint8_t board) {
    const auto boards = APP_CHANNEL_GetBoardList();
    return board < boards.size()
               ? APP_LINK_BoardAddress(static_cast<std::uint8_t>(boards[board].board))
               : 0;
}

// A sensor board's firmware must not be older than the version whose compatibility version the
// board check can rely on; a text that is no version is let through. Other boards pass.
std::uint8_t CheckVersion(std::uint8_t board, std::string_view version) {
    const auto boards = APP_CHANNEL_GetBoardList();
    // A board index the list does not cover is treated like a non-sensor board and passes.
    if (board >= boards.size() || boards[board].row != kSensorBoardRow) {
        return BOARD_VERSION_PENDING;
    }
    // A negative comparison refuses the board. Zero or positive leaves it pending.
    return APP_VERSION_Compare(version, SENSOR_MSG_MIN_BOARD_VERSION) < 0 ? BOARD_VERSION_REFUSED
                                                                          : BOARD_VERSION_PENDING;
}

}  // namespace
