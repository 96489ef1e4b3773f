/*
 * Defines the TDL sensor's command table and the request wrappers that pass a row id to
 * SENSOR_CMD_RequestRow. Each table row holds a four-character code, the request and reply data
 * lengths, and a build or parse function. Replies go, together with the table, to
 * SENSOR_CMD_HandleReply. The parsers read fields in order with SensorFieldReader into data items
 * and then clamp or clear some of them. The builders write items in order with SensorFieldWriter.
 * The mode requests store the mode item before requesting, so the S127 and S135 builders write
 * that mode into the payload. "G153" is the only row with both a request and a reply: it sends the
 * file-name item that G150 and G151 fill, and its reply goes into the USB log's TDL file block.
 */
#include "sensor_tdl.h"

#include <cstring>
#include <iterator>

#include "app_usblog.h"
#include "sensor_cmd_fields.h"

namespace {

// Set by the mode requests and written into the S127 and S135 payloads.
constexpr DataItemId kModeItem = 0x101002B;
// Shared by the G150 and G151 parsers and the G153 builder, so the last of those replies decides
// which file G153 asks for.
constexpr DataItemId kFileNameItem = 0x1040903;

// The measured values of the periodic read with the byte item set to 0 after each; all but the
// temperature are concentrations, which never go out negative.
struct MeasuredValue {
    DataItemId value;
    DataItemId flag;
    // True only for one row; every other value read below 0 is stored as 0.
    bool may_be_negative;
};
constexpr MeasuredValue kMeasured[] = {
    {0x100000C, 0x1010014, false}, {0x1000010, 0x1010018, false}, {0x100000E, 0x1010016, false},
    {0x1000012, 0x101001A, false}, {0x1000016, 0x101001E, false}, {0x1000014, 0x101001C, false},
    {0x100000A, 0x1010012, true},  {0x1000018, 0x1010020, false},
};

// A date record: date text, day number, validity (0: none), status byte (0: none), two floats.
struct DateRecord {
    // Text, day number and validity items, read by SENSOR_ReadDateRecord; a validity of 0 means
    // the record has none.
    SensorDateItems date;
    // A status of 0 means the record has no status byte, so its validity stays as read.
    DataItemId status;
    DataItemId first;
    DataItemId second;
};
// The first two G132 records have neither validity nor status; only the last four are checked
// against kValidCalibrationStatus.
constexpr DateRecord kG132Records[] = {
    {{0x3040A01, 0x3020002, 0}, 0, 0x3000024, 0x300002A},
    {{0x3040A02, 0x3020004, 0}, 0, 0x3000025, 0x300002B},
    {{0x3040A04, 0x3020008, 0x3010001}, 0x3010005, 0x3000026, 0x300002C},
    {{0x3040A05, 0x302000A, 0x3010002}, 0x3010006, 0x3000027, 0x300002D},
    {{0x3040A06, 0x302000C, 0x3010003}, 0x3010007, 0x3000028, 0x300002E},
    {{0x3040A07, 0x302000E, 0x3010004}, 0x3010008, 0x3000029, 0x300002F},
};
// Every G133 row has status 0, so no validity read from a G133 reply is cleared.
constexpr DateRecord kG133Records[] = {
    {{0x3040A01, 0x3020002, 0}, 0, 0x3000024, 0x300002A},
    {{0x3040A00, 0x3020000, 0}, 0, 0x3000030, 0x3000032},
    {{0x3040A03, 0x3020006, 0x3010000}, 0, 0x3000031, 0x3000033},
    {{0x3040A04, 0x3020008, 0x3010001}, 0, 0x3000026, 0x300002C},
    {{0x3040A05, 0x302000A, 0x3010002}, 0, 0x3000027, 0x300002D},
    {{0x3040A06, 0x302000C, 0x3010003}, 0, 0x3000028, 0x300002E},
};
// Calibration status bytes under which a kept calibration counts as valid.
constexpr std::uint8_t kValidCalibrationStatus[] = {0x02, 0x03, 0x12, 0x13, 0x42, 0x43, 0x52, 0x53};
// The number of file records in a G152 reply, each two names and a 32-bit value.
constexpr std::uint8_t kFileRecords = 4;  // "G152"

// Declared ahead so the table can point at them. The later anonymous-namespace block that defines
// them is the same unnamed namespace of this file.
std::uint8_t SENSOR_TDL_ParseG100(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_ParseG101(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_ParseG131(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_ParseG132(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_ParseG133(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_ParseG135(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_ParseG150(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_ParseG151(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_ParseG152(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_ParseG153(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_BuildG153(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_BuildS112(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_BuildS127(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_BuildS131(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_BuildS134(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_TDL_BuildS135(std::uint8_t, std::uint8_t*, std::size_t);

// {id, code, request data length, reply data length, build, parse}
constexpr SensorCommandEntry kTable[SENSOR_TDL_TABLE_ROWS] = {
    {0, "G100", 0, 58, nullptr, SENSOR_TDL_ParseG100},
    {1, "G101", 0, 63, nullptr, SENSOR_TDL_ParseG101},
    {2, "G131", 0, 20, nullptr, SENSOR_TDL_ParseG131},
    {3, "G132", 0, 100, nullptr, SENSOR_TDL_ParseG132},
    {4, "G133", 0, 96, nullptr, SENSOR_TDL_ParseG133},
    {5, "G135", 0, 4, nullptr, SENSOR_TDL_ParseG135},
    {6, "G150", 0, 9, nullptr, SENSOR_TDL_ParseG150},
    {7, "G151", 0, 10, nullptr, SENSOR_TDL_ParseG151},
    {8, "G152", 0, 80, nullptr, SENSOR_TDL_ParseG152},
    {9, "G153", 14, 215, SENSOR_TDL_BuildG153, SENSOR_TDL_ParseG153},
    {10, "S112", 30, 0, SENSOR_TDL_BuildS112, nullptr},
    {11, "S127", 1, 0, SENSOR_TDL_BuildS127, nullptr},
    {12, "S131", 20, 0, SENSOR_TDL_BuildS131, nullptr},
    {13, "S134", 13, 0, SENSOR_TDL_BuildS134, nullptr},
    {14, "S135", 3, 0, SENSOR_TDL_BuildS135, nullptr},
    {15, "S150", 0, 0, nullptr, nullptr},
};

// The id passed here is also the row's index in kTable. S127 and S135 have no plain wrapper,
// because their mode item must be set first.
std::uint16_t Request(std::uint8_t id, std::uint8_t channel, std::uint8_t* payload,
                      std::size_t payload_size) {
    return SENSOR_CMD_RequestRow(kTable, id, channel, payload, payload_size);
}

// "S127" after setting the mode byte.
std::uint16_t RequestMode(std::uint8_t mode, std::uint8_t channel, std::uint8_t* payload,
                          std::size_t payload_size) {
    // The mode is stored before the request, so BuildS127 writes this value when the row's build
    // function runs.
    SENSOR_SetU8(kModeItem, channel, mode);
    return Request(11, channel, payload, payload_size);
}

}  // namespace

std::span<const SensorCommandEntry> SENSOR_TDL_GetTable() {
    // Returns the full table of SENSOR_TDL_TABLE_ROWS rows.
    return kTable;
}

std::uint8_t SENSOR_TDL_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                    std::size_t payload_length, std::uint8_t* status) {
    // The status and the result come from SENSOR_CMD_HandleReply over this table.
    return SENSOR_CMD_HandleReply(channel, kTable, payload, payload_length, status);
}

std::uint16_t SENSOR_TDL_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(0, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG101(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(1, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG131(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(2, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(3, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG133(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(4, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG135(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(5, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG150(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(6, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG151(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(7, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG152(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(8, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG153(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(9, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(10, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS131(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(12, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS134(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(13, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS150(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    // S150 has neither a build nor a parse function and both data lengths are 0, so it goes out as
    // a bare command.
    return Request(15, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS127Mode1(std::uint8_t channel, std::uint8_t* payload,
                                          std::size_t payload_size) {
    return RequestMode(1, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS127Mode2(std::uint8_t channel, std::uint8_t* payload,
                                          std::size_t payload_size) {
    return RequestMode(2, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS127Mode3(std::uint8_t channel, std::uint8_t* payload,
                                          std::size_t payload_size) {
    return RequestMode(3, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS135Mode2(std::uint8_t channel, std::uint8_t* payload,
                                          std::size_t payload_size) {
    SENSOR_SetU8(kModeItem, channel, 2);
    // Along with mode 2, copies the limit that G135 reads second into the 16-bit item that
    // BuildS135 sends.
    SENSOR_SetU16(0x102000F, channel, SENSOR_GetU16(0x102000E, channel));
    return Request(14, channel, payload, payload_size);
}

namespace {

std::uint8_t SENSOR_TDL_ParseG100(std::uint8_t channel, const std::uint8_t* data,
                                  std::size_t size) {
    // Each parser starts its reader at offset 0 of the reply data.
    SensorFieldReader reader(channel, data, size);
    for (const MeasuredValue& measured : kMeasured) {
        // After four 4-byte floats the reader sits at 16, so four bytes are skipped between the
        // fourth and fifth values. ParseG101 reads its extra byte there.
        if (reader.Offset() == 16) {
            reader.Skip(4);
        }
        // F32 stores the value and returns it; a negative value in a non-negative row is then
        // overwritten with 0. Example: -0.3 becomes 0, while a value of -5 in the row that may be
        // negative stays.
        if (reader.F32(measured.value) < 0.0f && !measured.may_be_negative) {
            SENSOR_SetF32(measured.value, channel, 0.0f);
        }
        // The byte item paired with each value is cleared for every row, whatever was read.
        SENSOR_SetU8(measured.flag, channel, 0);
    }
    // Read and stored only; nothing else here uses it.
    reader.U16(0x102000B);
    // Each counter is also stored as a float and turned into a remaining percentage against its
    // limit from the G135 reply. G135 must therefore have been parsed for the percentages to use
    // current limits.
    const std::uint16_t first = reader.U16(0x1020009);
    SENSOR_SetF32(0x100001C, channel, first);
    SENSOR_SetU8(0x1010022, channel, 0);
    SENSOR_SetF32(0x100001A, channel,
                  SENSOR_RemainingPercent(first, SENSOR_GetU16(0x102000D, channel)));
    const std::uint16_t second = reader.U16(0x102000A);
    SENSOR_SetF32(0x100001D, channel, second);
    SENSOR_SetU8(0x1010023, channel, 0);
    SENSOR_SetF32(0x100001B, channel,
                  SENSOR_RemainingPercent(second, SENSOR_GetU16(0x102000E, channel)));
    reader.Text(0x1040900, 7);
    reader.F32(0x100001E);
    reader.U8(0x1010024);
    // The 32-bit status is split into two 16-bit items: 0x00120034 gives 0x0034 for the low half
    // and 0x0012 for the high half.
    const std::uint32_t status = reader.U32(0x1030000);
    SENSOR_SetU16(0x1020007, channel, static_cast<std::uint16_t>(status & 0xFFFF));
    // The G100 layout adds up to the table's 58 bytes: 8 floats (32) + skip 4 + 3 × 2 + text 7 +
    // float 4 + byte 1 + 32-bit 4.
    SENSOR_SetU16(0x1020008, channel, static_cast<std::uint16_t>(status >> 16));
    return 1;
}

std::uint8_t SENSOR_TDL_ParseG101(std::uint8_t channel, const std::uint8_t* data,
                                  std::size_t size) {
    // A G101 reply begins with the G100 layout. A second reader then reads a byte at offset 16,
    // inside the bytes G100 skips, and 1 + 4 bytes after offset 58, which makes the row's 63.
    SENSOR_TDL_ParseG100(channel, data, size);
    SensorFieldReader reader(channel, data, size);
    reader.Seek(16);
    reader.U8(0x1010025);
    reader.Seek(58);
    reader.U8(0x1010026);
    reader.F32(0x100001F);
    return 1;
}

// A switch byte: 0 or 1, anything else stored as 0.
void ReadSwitch(SensorFieldReader& reader, DataItemId item) {
    // U8 stores the raw byte first, and a value above 1 is then overwritten: 2 becomes 0.
    if (reader.U8(item) > 1) {
        SENSOR_SetU8(item, reader.Channel(), 0);
    }
}

std::uint8_t SENSOR_TDL_ParseG131(std::uint8_t channel, const std::uint8_t* data,
                                  std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    ReadSwitch(reader, 0x1010029);
    reader.F32(0x1000020);
    reader.F32(0x1000021);
    ReadSwitch(reader, 0x101002A);
    reader.F32(0x1000022);
    reader.F32(0x1000023);
    // The G131 layout adds up to the row's 20 bytes (1 + 4 + 4 + 1 + 4 + 4 + 2), the same fields
    // that BuildS131 sends back.
    reader.U16(0x102000C);
    return 1;
}

bool IsValidCalibrationStatus(std::uint8_t status) {
    for (std::uint8_t valid : kValidCalibrationStatus) {
        if (status == valid) {
            return true;
        }
    }
    return false;
}

void ReadDateRecords(SensorFieldReader& reader, std::span<const DateRecord> records) {
    for (const DateRecord& record : records) {
        SENSOR_ReadDateRecord(reader, record.date);
        // The status byte is read only for records that have one. A status outside the valid list
        // clears the validity item that SENSOR_ReadDateRecord just set.
        if (record.status != 0 && !IsValidCalibrationStatus(reader.U8(record.status))) {
            SENSOR_SetU8(record.date.valid, reader.Channel(), 0);
        }
        // Both floats are read for every record, valid or not, so the reader stays aligned with
        // the next record.
        reader.F32(record.first);
        reader.F32(record.second);
    }
}

std::uint8_t SENSOR_TDL_ParseG132(std::uint8_t channel, const std::uint8_t* data,
                                  std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    ReadDateRecords(reader, kG132Records);
    return 1;
}

std::uint8_t SENSOR_TDL_ParseG133(std::uint8_t channel, const std::uint8_t* data,
                                  std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    ReadDateRecords(reader, kG133Records);
    return 1;
}

std::uint8_t SENSOR_TDL_ParseG135(std::uint8_t channel, const std::uint8_t* data,
                                  std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // These two limits feed the remaining percentages that ParseG100 computes.
    reader.U16(0x102000D);
    reader.U16(0x102000E);
    return 1;
}

// File names stay as the sensor sent them: they are echoed back in "G153" requests. A host path
// is made only from FILE_NAME_SafePart of them.
std::uint8_t SENSOR_TDL_ParseG150(std::uint8_t channel, const std::uint8_t* data,
                                  std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // The file name is followed by one byte; the row's 9 bytes fit a name field of 8.
    reader.Text(kFileNameItem, TDL_FILE_NAME_SIZE);
    reader.U8(0x1010032);
    return 1;
}

std::uint8_t SENSOR_TDL_ParseG151(std::uint8_t channel, const std::uint8_t* data,
                                  std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    reader.Text(kFileNameItem, TDL_FILE_NAME_SIZE);
    reader.U8(0x1010033);
    // The same name and then two bytes. Item 0x1010032 comes second here but directly after the
    // name in G150.
    reader.U8(0x1010032);
    return 1;
}

std::uint8_t SENSOR_TDL_ParseG152(std::uint8_t channel, const std::uint8_t* data,
                                  std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    for (std::uint8_t k = 0; k < kFileRecords; ++k) {
        // k runs from 0 to 3 and fills items base + 0 to base + 3 of each of the three sets. Four
        // times (8 + 8 + 4) makes the row's 80 bytes for 8-byte names.
        reader.Text(0x1040904 + k, TDL_FILE_NAME_SIZE);
        reader.Text(0x1040908 + k, TDL_FILE_NAME_SIZE);
        reader.U32(0x1030001 + k);
    }
    return 1;
}

std::uint8_t SENSOR_TDL_ParseG153(std::uint8_t channel, const std::uint8_t* data,
                                  std::size_t size) {
    // The shared file block is value-initialised before each reply is read into it.
    TdlFileBlock& block = APP_USBLOG_GetTdlFileBlock();
    block = TdlFileBlock{};
    SensorFieldReader reader(channel, data, size);
    // Name, 32-bit position, 16-bit length and status byte go into the block instead of data
    // items, followed by TDL_FILE_BLOCK_DATA_SIZE data bytes.
    reader.Bytes(block.name, TDL_FILE_NAME_SIZE);
    block.position = reader.U32();
    block.length = reader.U16();
    block.status = reader.U8();
    reader.Bytes(block.data, TDL_FILE_BLOCK_DATA_SIZE);
    return 1;
}

std::uint8_t SENSOR_TDL_BuildG153(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // Name, 32-bit position and 16-bit length make up the row's 14 request bytes when the name
    // field is 8.
    writer.Text(kFileNameItem, TDL_FILE_NAME_SIZE);
    writer.U32(0x1030005);
    writer.U16(0x1020010);
    return 1;
}

// The calibration write; calibration-context items (block 2) ignore the channel.
std::uint8_t SENSOR_TDL_BuildS112(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // The field sizes add up to the row's 30 bytes: 1 + 1 + 4 + 1 + 4 + 4 + 2 + 8 + 5.
    writer.U8(0x2010012);
    writer.U8(0x201000B);
    writer.F32(0x2000005);
    writer.U8(0x2010013);
    writer.F32(0x2000008);
    writer.F32(0x2000009);
    writer.U16(0x2020005);
    writer.Text(0x2040205, 8);
    writer.Text(0x2040206, 5);
    return 1;
}

std::uint8_t SENSOR_TDL_BuildS127(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // The one byte of the row is the mode that RequestMode or RequestS135Mode2 stored.
    writer.U8(kModeItem);
    return 1;
}

std::uint8_t SENSOR_TDL_BuildS131(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // Mirrors ParseG131 field by field, including the same 20 bytes, so values read from the
    // sensor can be sent back as they are.
    writer.U8(0x1010029);
    writer.F32(0x1000020);
    writer.F32(0x1000021);
    writer.U8(0x101002A);
    writer.F32(0x1000022);
    writer.F32(0x1000023);
    writer.U16(0x102000C);
    return 1;
}

// The transmitter's date "yy/mm/dd" and time "hh:mm".
std::uint8_t SENSOR_TDL_BuildS134(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    constexpr std::uint8_t kTimeTextLength = 5;
    const DateTime now = SENSOR_ClockNow();
    char date[APP_CLOCK_TEXT_SIZE] = {};
    char time[APP_CLOCK_TEXT_SIZE] = {};
    APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_YY_MM_DD, date, sizeof date, &now);
    APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_HHMM, time, sizeof time, &now);
    SensorFieldWriter writer(channel, data, size);
    // Only the fixed text lengths are copied, without terminators. SENSOR_DATE_TEXT_LENGTH plus 5
    // fills the row's 13 bytes when the date is 8 characters.
    writer.Bytes(date, SENSOR_DATE_TEXT_LENGTH);
    writer.Bytes(time, kTimeTextLength);
    return 1;
}

std::uint8_t SENSOR_TDL_BuildS135(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // Mode byte plus 16-bit value makes the row's 3 bytes; RequestS135Mode2 sets both just before
    // requesting.
    writer.U8(kModeItem);
    writer.U16(0x102000F);
    return 1;
}

}  // namespace
