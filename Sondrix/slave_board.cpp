/*
 * Implements the class-0 board command handlers over the board's SlaveData: each casts the opaque
 * context back with Data, then reads or writes the board command state, the board job slot or the
 * RAM copy of the EEPROM records, and returns a byte count. Write 409 only keeps a window, and
 * read 409 checks it again with WindowFits before copying, so a window that doesn't fit reads as
 * result 0 and zeros. Write 410 applies the same check to its own fields. Writes 408, 410, 411 and
 * 412 leave an operation status that ReadStatus reports, so each status read answers the last of
 * those writes.
 */
#include "slave_board.h"

#include <algorithm>
#include <cstring>

#include "sensor_field.h"
#include "slave_id.h"
#include "slave_main.h"

namespace {

constexpr std::uint8_t kPresent = 1;
constexpr std::uint8_t kFlag = 0;
// The 409 request is a u32 address and a u16 length, 6 bytes in all; 410 adds 32 data bytes after
// them, 38 in all.
constexpr std::uint16_t kWindowRequest = 6;
constexpr std::uint16_t kRawRequest = kWindowRequest + SLAVE_BOARD_WINDOW_SIZE;
constexpr std::uint16_t kJobCodeFor0 = 1;
constexpr std::uint16_t kJobCodeFor1 = 2;

// Layout of the identification answer: offset, then what fills it.
constexpr std::size_t kIdSerial = 1;     // record 1, bytes 0-16
constexpr std::size_t kIdProduct = 18;   // record 2, bytes 0-10
constexpr std::size_t kIdVersion = 29;   // the fixed firmware version, 12 bytes
constexpr std::size_t kIdRevision = 41;  // record 4, bytes 0-11
constexpr std::size_t kIdOne = 53;       // 1
constexpr std::size_t kIdBoot = 54;      // "1.0.00", 8 bytes
constexpr std::size_t kIdZeroChar = 62;  // '0'
// Each field ends where the next begins, and text shorter than its field is padded by the zero
// fill in ReadIdentity: 67 plus 12 gives the 79 bytes of the answer.
constexpr std::size_t kIdProtocol = 67;  // "0.0.01", 12 bytes (63-66 stay zero)

SlaveData& Data(void* context) {
    return *static_cast<SlaveData*>(context);
}

// Copies the characters without the terminator, so the field's trailing bytes rely on the earlier
// zero fill.
void CopyText(std::span<std::uint8_t> out, std::size_t at, const char* text) {
    std::memcpy(out.data() + at, text, std::strlen(text));
}

// Copies the first count bytes of record r to offset at; the caller's size check on out covers
// every offset used.
void CopyRecord(std::span<std::uint8_t> out, std::size_t at, const SlaveEeprom& ee, std::size_t r,
                std::size_t count) {
    const auto record = ee.Record(r);
    std::copy_n(record.begin(), count, out.begin() + static_cast<std::ptrdiff_t>(at));
}

// A window inside one record of the RAM copy.
bool WindowFits(std::uint32_t address, std::uint16_t length) {
    // The last clause keeps the window from crossing into the next record: with the address 10
    // bytes before its record's end, length 10 fits and 11 does not. A zero length always fits an
    // in-range address.
    return address < SLAVE_EE_BANK_SIZE && length <= SLAVE_BOARD_WINDOW_SIZE &&
           SLAVE_EE_RECORD_SIZE - address % SLAVE_EE_RECORD_SIZE >= length;
}

bool ReadWindowFields(std::span<const std::uint8_t> data, std::uint32_t* address,
                      std::uint16_t* length) {
    std::uint16_t offset = 0;
    // Reads the address and then the length through one shared offset, so the length comes from
    // the bytes after the address; if either read does not return 1, the whole read fails.
    return SENSOR_ReadField(SENSOR_FIELD_U32, address, sizeof(*address), data.data(), data.size(),
                            &offset, 0) == 1 &&
           SENSOR_ReadField(SENSOR_FIELD_U16, length, sizeof(*length), data.data(), data.size(),
                            &offset, 0) == 1;
}

std::uint16_t AnswerByte(std::span<std::uint8_t> out, std::uint8_t value) {
    // An empty buffer gets no answer, 0 bytes.
    if (out.empty()) {
        return 0;
    }
    out[0] = value;
    return 1;
}

}  // namespace

namespace slave_board {

std::uint16_t ReadPresence(void*, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                           std::uint8_t*) {
    return AnswerByte(out, kPresent);
}

std::uint16_t ReadFlag(void*, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                       std::uint8_t*) {
    return AnswerByte(out, kFlag);
}

std::uint16_t ReadIdentity(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                           std::uint8_t*) {
    // A buffer shorter than 79 bytes gets nothing.
    if (out.size() < SLAVE_BOARD_IDENTITY_SIZE) {
        return 0;
    }
    const SlaveEeprom& ee = Data(context).eeprom;
    // Zeroing first keeps the gaps, such as bytes 63-66, and the unused tails of the text fields
    // at zero.
    std::fill_n(out.begin(), SLAVE_BOARD_IDENTITY_SIZE, 0);
    out[0] = 2;
    CopyRecord(out, kIdSerial, ee, 1, 17);
    CopyRecord(out, kIdProduct, ee, 2, 11);
    CopyText(out, kIdVersion, SLAVE_ID_FirmwareVersion);
    CopyRecord(out, kIdRevision, ee, 4, 12);
    out[kIdOne] = 1;
    CopyText(out, kIdBoot, "1.0.00");
    out[kIdZeroChar] = '0';
    CopyText(out, kIdProtocol, "0.0.01");
    return SLAVE_BOARD_IDENTITY_SIZE;
}

std::uint16_t WriteJob(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                       std::uint8_t*) {
    if (data.empty()) {
        return 0;
    }
    SlaveJobSlot& job = Data(context).jobs.board;
    // Selectors other than 0 and 1 keep the previous code but still request the job.
    if (data[0] == 0) {
        job.code = kJobCodeFor0;
    } else if (data[0] == 1) {
        job.code = kJobCodeFor1;
    }
    // The result is cleared before the release store of the state, so a thread that acquires the
    // requested state also sees the cleared result and the new code.
    job.result.store(0, std::memory_order_relaxed);
    job.state.store(SLAVE_JOB_REQUESTED, std::memory_order_release);
    return 1;
}

std::uint16_t WriteStatusDone(void* context, std::uint8_t, std::span<const std::uint8_t>,
                              std::uint8_t*) {
    // Sets the status without looking at the data, and reports 0 bytes.
    Data(context).commands.status = 1;
    return 0;
}

std::uint16_t WriteWindow(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                          std::uint8_t*) {
    SlaveBoardCommandState& commands = Data(context).commands;
    // Stores straight into the kept window and accepts any values, because read 409 checks them.
    if (!ReadWindowFields(data, &commands.address, &commands.length)) {
        return 0;
    }
    return kWindowRequest;
}

std::uint16_t ReadWindow(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                         std::uint8_t*) {
    // The buffer needs room for the result byte and the full 32-byte window.
    if (out.size() < 1 + SLAVE_BOARD_WINDOW_SIZE) {
        return 0;
    }
    const SlaveData& data = Data(context);
    std::fill_n(out.begin(), 1 + SLAVE_BOARD_WINDOW_SIZE, 0);
    const std::uint32_t address = data.commands.address;
    const std::uint16_t length = data.commands.length;
    // A window that doesn't fit leaves result 0 and 32 zero bytes; one that fits copies only
    // length bytes, and the rest stay zero.
    if (WindowFits(address, length)) {
        out[0] = 1;
        std::copy_n(data.eeprom.records.begin() + address, length, out.begin() + 1);
    }
    return 1 + SLAVE_BOARD_WINDOW_SIZE;
}

std::uint16_t WriteRaw(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                       std::uint8_t*) {
    SlaveData& board = Data(context);
    std::uint32_t address = 0;
    std::uint16_t length = 0;
    // All 38 bytes must be present even when length is shorter than 32.
    if (data.size() < kRawRequest || !ReadWindowFields(data, &address, &length)) {
        return 0;
    }
    if (WindowFits(address, length)) {
        std::copy_n(data.begin() + kWindowRequest, length, board.eeprom.records.begin() + address);
        // A fitting window lies inside one record, so only the record that holds the address is
        // marked dirty.
        SLAVE_EE_MarkDirty(board.eeprom, address / SLAVE_EE_RECORD_SIZE);
        board.commands.status = 1;
    } else {
        board.commands.status = 0;
    }
    return kRawRequest;
}

std::uint16_t WriteSave(void* context, std::uint8_t, std::span<const std::uint8_t>, std::uint8_t*) {
    SlaveData& board = Data(context);
    board.eeprom.pending = 1;
    // Makes only one flush call: the status stays 0 when the write-back needs more steps, which
    // later worker steps carry on.
    board.commands.status = SLAVE_EE_Flush(board.eeprom) == SLAVE_EE_FLUSH_FINISHED ? 1 : 0;
    return 0;
}

std::uint16_t ReadStatus(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                         std::uint8_t*) {
    return AnswerByte(out, Data(context).commands.status);
}

}  // namespace slave_board
