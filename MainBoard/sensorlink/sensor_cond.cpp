/*
 * Defines the digital-conductivity command table and the code behind its rows. Each request
 * function passes a row id to SENSOR_CMD_RequestRow, and replies go with the same table to
 * SENSOR_CMD_HandleReply. Parsers read reply fields in wire order with SensorFieldReader into the
 * channel's data items, and builders fill request data with SensorFieldWriter. The
 * calibration-record, "G136" and "G142" code reads the request step or argument byte from the
 * channel's SensorCommandContext (through Context). The builder and the parser of such a row must
 * therefore see the same context, or the parser fills the items of another record or set.
 */
#include "sensor_cond.h"

#include <algorithm>

#include <cstring>
#include <iterator>

#include "sensor_cmd_fields.h"
#include "sensor_services.h"
#include "sensor_type.h"

namespace {

constexpr std::uint8_t kNameOnWire = 6;  // operator-name characters a 44-byte record carries
constexpr std::uint8_t kZeroBytes = 8;   // between the floats and the day number of a record
// Value of the set item 0x201000A that makes "S142" send the four-coefficient layout and not one
// of the coefficient sets 0-2.
constexpr std::uint16_t kSetCoefficients = 3;
// Number of six-float coefficient sets. It bounds the "G142" set arguments (17-19) and which sets
// "S142" may store.
constexpr std::uint8_t kCoefficientSets = 3;

// The six calibration records: selector, items of its six floats in wire order, day number,
// minutes of the day, operator name, validity (0: none).
struct CalibrationRecord {
    // Request step whose context selects this record. Only steps 2-7 appear, and RecordOfStep
    // matches on it.
    std::uint8_t step;
    // Group and record bytes that "G132" sends as its selector.
    std::uint8_t group;
    std::uint8_t record;
    // Items in wire order. The order differs per record, so the second float of record 2 goes to
    // 0x3000026 and not to 0x3000027.
    DataItemId floats[6];
    DataItemId day;
    DataItemId time;
    DataItemId name;
    // Only the step 4 and step 7 records have a validity item. ParseG132 sets it only for them.
    DataItemId valid;
};
constexpr CalibrationRecord kRecords[] = {
    {2,
     1,
     1,
     {0x3000024, 0x3000025, 0x300004A, 0x300004B, 0x300004C, 0x300004D},
     0x3020002,
     0x3020003,
     0x3040305,
     0},
    {3,
     1,
     2,
     {0x3000027, 0x3000026, 0x3000028, 0x300002A, 0x3000029, 0x300002B},
     0x3020000,
     0x3020001,
     0x3040306,
     0},
    {4,
     1,
     3,
     {0x3000033, 0x3000032, 0x3000034, 0x3000036, 0x3000035, 0x3000037},
     0x3020018,
     0x3020019,
     0x3040307,
     0x3010001},
    {5,
     2,
     1,
     {0x3000055, 0x3000054, 0x3000056, 0x3000058, 0x3000057, 0x3000059},
     0x3020006,
     0x3020007,
     0x304030B,
     0},
    {6,
     2,
     2,
     {0x300004F, 0x300004E, 0x3000050, 0x3000052, 0x3000051, 0x3000053},
     0x3020004,
     0x3020005,
     0x304030C,
     0},
    {7,
     2,
     3,
     {0x300005B, 0x300005A, 0x300005C, 0x300005E, 0x300005D, 0x300005F},
     0x3020008,
     0x3020009,
     0x304030D,
     0x3010005},
};
// The records "S112" sends: step 3 for calibration types 1, 2 and 6, step 6 for 3, 4 and 5.
constexpr std::size_t kRecordOfStep3 = 1;
// Indexes into kRecords: index 1 is the step 3 row, and index 4 is the step 6 row. BuildS112 takes
// its record data from one of these two, whichever target matches.
constexpr std::size_t kRecordOfStep6 = 4;
struct CalibrationTarget {
    std::uint8_t type;
    std::uint8_t group;
    std::uint8_t record;
};
// Maps the calibration type (item 0x201001A) to the group and record bytes "S112" sends. Type 3
// gives group 2 record 1, with the step 6 record's data. Group 1 targets use the step 3 record's
// data.
constexpr CalibrationTarget kS112Targets[] = {{1, 1, 1}, {2, 1, 3}, {6, 1, 4},
                                              {3, 2, 1}, {4, 2, 2}, {5, 2, 3}};

// "G136": the three 16-bit items by argument byte, and the index it sends.
struct ArgumentItems {
    // Argument byte from the context. Only 13, 14 and 15 have rows.
    std::uint8_t argument;
    // Index byte that BuildG136 writes as the one request byte.
    std::uint8_t index;
    // First of three consecutive 16-bit items. Argument 14 fills 0x1020010, 0x1020011 and
    // 0x1020012.
    DataItemId first;
};
constexpr ArgumentItems kG136Arguments[] = {
    {13, 1, 0x102000D}, {14, 2, 0x1020010}, {15, 3, 0x1020013}};

// Coefficient set c (0-2): item k of the set is kCoefficientFirst[k] + c.
constexpr DataItemId kCoefficientFirst[] = {0x300008B, 0x300008E, 0x3000091,
                                            0x3000094, 0x3000097, 0x300009A};
// Block of four floats, filled by "G142" argument 20 and kept by "S142" with set 3 on type 5
// sensors.
constexpr DataItemId kFourCoefficients = 0x300009D;  // 0x300009D-0x30000A0
constexpr std::uint8_t kG142FirstSet = 17;
constexpr std::uint8_t kG142FourSet = 20;

// Twenty-four floats, 96 bytes, which is the whole "G143" reply. The first twelve step through the
// items three apart, so wire order is not item order.
constexpr DataItemId kG143Items[] = {
    0x3000073, 0x3000076, 0x3000079, 0x300007C, 0x300007F, 0x3000082, 0x3000074, 0x3000077,
    0x300007A, 0x300007D, 0x3000080, 0x3000083, 0x3000075, 0x3000078, 0x300007B, 0x300007E,
    0x3000081, 0x3000084, 0x3000085, 0x3000086, 0x3000087, 0x3000088, 0x3000089, 0x300008A,
};

// Declared ahead so kTable can point at them. They sit in the anonymous namespace and are defined
// further down, so they have internal linkage despite their prefixed names.
std::uint8_t SENSOR_COND_ParseG100(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_ParseG132(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_ParseG140(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_ParseG135(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_ParseG134(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_ParseG136(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_ParseG137(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_ParseG143(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_ParseG142(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_ParseG159(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_ParseG098(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_BuildG132(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_BuildS112(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_BuildG136(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_BuildG142(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_BuildS142(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_BuildS138(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_BuildS134(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_BuildS137(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_BuildS150(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_COND_BuildG098(std::uint8_t, std::uint8_t*, std::size_t);

// {id, code, request data length, reply data length, build, parse}
constexpr SensorCommandEntry kTable[SENSOR_COND_TABLE_ROWS] = {
    {0, "G100", 0, 96, nullptr, SENSOR_COND_ParseG100},
    {1, "G132", 2, 44, SENSOR_COND_BuildG132, SENSOR_COND_ParseG132},
    {2, "S112", 44, 0, SENSOR_COND_BuildS112, nullptr},
    {3, "G140", 0, 4, nullptr, SENSOR_COND_ParseG140},
    {4, "G135", 0, 80, nullptr, SENSOR_COND_ParseG135},
    {5, "G134", 0, 48, nullptr, SENSOR_COND_ParseG134},
    {6, "G136", 1, 22, SENSOR_COND_BuildG136, SENSOR_COND_ParseG136},
    {7, "G137", 0, 48, nullptr, SENSOR_COND_ParseG137},
    {8, "G143", 0, 96, nullptr, SENSOR_COND_ParseG143},
    {9, "G142", 2, 46, SENSOR_COND_BuildG142, SENSOR_COND_ParseG142},
    {10, "S142", 47, 0, SENSOR_COND_BuildS142, nullptr},
    {11, "S142", 49, 0, SENSOR_COND_BuildS142, nullptr},
    {12, "S138", 1, 0, SENSOR_COND_BuildS138, nullptr},
    {13, "G159", 0, 60, nullptr, SENSOR_COND_ParseG159},
    {14, "S134", 40, 0, SENSOR_COND_BuildS134, nullptr},
    {15, "S141", 0, 0, nullptr, nullptr},
    {16, "S133", 0, 0, nullptr, nullptr},
    {17, "S137", 48, 0, SENSOR_COND_BuildS137, nullptr},
    {18, "S150", 1, 0, SENSOR_COND_BuildS150, nullptr},
    {19, "G098", 1, 4, SENSOR_COND_BuildG098, SENSOR_COND_ParseG098},
};

// Ids in kTable equal the rows' positions, so each request function below names its row by the id
// passed here.
std::uint16_t Request(std::uint8_t id, std::uint8_t channel, std::uint8_t* payload,
                      std::size_t payload_size) {
    return SENSOR_CMD_RequestRow(kTable, id, channel, payload, payload_size);
}

}  // namespace

// The span covers the whole constexpr array, so its size is SENSOR_COND_TABLE_ROWS (20).
std::span<const SensorCommandEntry> SENSOR_COND_GetTable() {
    return kTable;
}

std::uint8_t SENSOR_COND_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                     std::size_t payload_length, std::uint8_t* status) {
    // The shared handler gets this file's table, and with it the rows' reply lengths and parsers.
    return SENSOR_CMD_HandleReply(channel, kTable, payload, payload_length, status);
}

std::uint16_t SENSOR_COND_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(0, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(1, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(2, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG140(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(3, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG135(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(4, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG134(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(5, channel, payload, payload_size);
}

// Id 6, "G136", is skipped here. Its build and parse run only when the row is sent by other means.
std::uint16_t SENSOR_COND_RequestG137(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(7, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG143(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(8, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG142(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(9, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS142(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    // Sends the 47-byte row. The 49-byte "S142" row of id 11 uses the same builder, which sizes
    // the user name from the space left.
    return Request(10, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS138(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(12, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG159(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(13, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS134(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(14, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS141(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(15, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS133(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(16, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS137(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(17, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS150(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(18, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG098(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(19, channel, payload, payload_size);
}

namespace {

// Starts zeroed, so any field GetContext does not fill reads as zero. Step 0 and argument 0 match
// no record or argument row.
SensorCommandContext Context(std::uint8_t channel) {
    SensorCommandContext context{};
    SENSOR_CMD_GetContext(channel, &context);
    return context;
}

// Linear search over the six records. Step 4 returns the group 1 record 3 entry, and any step
// outside 2-7 returns nullptr.
const CalibrationRecord* RecordOfStep(std::uint32_t step) {
    for (const CalibrationRecord& record : kRecords) {
        if (record.step == step) {
            return &record;
        }
    }
    return nullptr;
}

std::uint8_t SENSOR_COND_ParseG100(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // Reads only 14 bytes (4+1+4+1+2+2) of the 96-byte reply. The reader moves forward with each
    // field, so the order of calls is the wire order.
    reader.F32(0x1000018);
    reader.U8(0x1010018);
    reader.F32(0x100001A);
    reader.U8(0x101001A);
    reader.U16(0x1020007);
    reader.U16(0x1020008);
    return 1;
}

// Bytes 0-1 echo the selector; the request step names the record.
std::uint8_t SENSOR_COND_ParseG132(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    // With no record for the step, the reply is accepted (returns 1) but nothing is stored.
    const CalibrationRecord* record = RecordOfStep(Context(channel).step);
    if (record == nullptr) {
        return 1;
    }
    SensorFieldReader reader(channel, data, size);
    // 2 + 24 float bytes + 8 zero bytes + 2 + 2 + 6 name bytes = 44, the row's reply length.
    reader.Skip(2);
    for (DataItemId item : record->floats) {
        reader.F32(item);
    }
    reader.Skip(kZeroBytes);
    const std::uint16_t day = reader.U16(record->day);
    const std::uint16_t time = reader.U16(record->time);
    reader.Text(record->name, kNameOnWire);
    // Validity is 1 only when SENSOR_IsValidDay accepts the day and the pair is not the unwritten
    // marker. Otherwise it is 0.
    if (record->valid != 0) {
        // Day 3652 at 00:00 is what a sensor reports for a record never written.
        const bool unwritten = day == SENSOR_DAY_FIRST_VALID && time == 0;
        SENSOR_SetU8(record->valid, channel, SENSOR_IsValidDay(day) != 0 && !unwritten ? 1 : 0);
    }
    return 1;
}

// The one value of the protocol sent least significant byte first.
std::uint8_t SENSOR_COND_ParseG140(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    std::uint8_t bytes[4] = {};
    SensorFieldReader reader(channel, data, size);
    reader.Bytes(bytes, sizeof bytes);
    // Assembles the four bytes least significant first and copies the bits into a float. For
    // example, bytes 00 00 80 3F give 0x3F800000, which is 1.0f.
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[3]) << 24 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 |
                               static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[0];
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    SENSOR_SetF32(0x200000A, channel, value);
    return 1;
}

std::uint8_t SENSOR_COND_ParseG135(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // Byte, three 8-character texts and a byte, then a float: 30 bytes of the 80-byte reply are
    // read.
    reader.U8(0x3010011);
    reader.Text(0x3040311, 8);
    reader.Text(0x3040312, 8);
    reader.Text(0x3040313, 8);
    reader.U8(0x3010012);
    reader.F32(0x3000072);
    return 1;
}

std::uint8_t SENSOR_COND_ParseG134(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // These fields cover 16 bytes of the 48-byte reply.
    reader.U16(0x1020009);
    reader.U16(0x102000A);
    reader.F32(0x100001C);
    reader.F32(0x100001D);
    reader.U16(0x1020001);
    reader.U16(0x1020000);
    return 1;
}

// Linear search over the three argument rows. Any other argument gives nullptr.
const ArgumentItems* G136Row(std::uint32_t argument) {
    for (const ArgumentItems& row : kG136Arguments) {
        if (row.argument == argument) {
            return &row;
        }
    }
    return nullptr;
}

std::uint8_t SENSOR_COND_ParseG136(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    const ArgumentItems* row = G136Row(Context(channel).argument);
    if (row == nullptr) {
        return 1;
    }
    SensorFieldReader reader(channel, data, size);
    // Reads 6 of the 22 reply bytes into three consecutive items starting at the row's first item.
    for (DataItemId k = 0; k < 3; ++k) {
        reader.U16(row->first + k);
    }
    return 1;
}

// Three values are also the channel's configuration.
std::uint8_t SENSOR_COND_ParseG137(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    reader.U8(0x1010020);
    reader.F32(0x100001E);
    reader.U8(0x1010021);
    // The reader returns each value it reads, and the value is also copied into the block-0 item.
    SENSOR_SetF32(0x000001A, channel, reader.F32(0x100001F));
    SENSOR_SetF32(0x000001B, channel, reader.F32(0x1000020));
    SENSOR_SetU16(0x0020009, channel, reader.U16(0x1020016));
    return 1;
}

std::uint8_t SENSOR_COND_ParseG143(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // Reads in table order, so each reply float lands in the item at the same position of
    // kG143Items.
    for (DataItemId item : kG143Items) {
        reader.F32(item);
    }
    return 1;
}

std::uint8_t SENSOR_COND_ParseG142(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    const std::uint32_t argument = Context(channel).argument;
    SensorFieldReader reader(channel, data, size);
    // Arguments 17-19 select set 0-2. Argument 18, for example, reads six floats into 0x300008C,
    // 0x300008F, … , 0x300009B. Argument 20 jumps to offset 4 and reads four floats. Any other
    // argument stores nothing.
    if (argument >= kG142FirstSet && argument < kG142FirstSet + kCoefficientSets) {
        const DataItemId set = argument - kG142FirstSet;
        for (DataItemId first : kCoefficientFirst) {
            reader.F32(first + set);
        }
    } else if (argument == kG142FourSet) {
        reader.Seek(4);
        for (DataItemId k = 0; k < 4; ++k) {
            reader.F32(kFourCoefficients + k);
        }
    }
    return 1;
}

std::uint8_t SENSOR_COND_ParseG159(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    reader.F32(0x1000018);
    // The value read is stored again with only its low two bits, so a byte of 0x07 is kept as 3.
    SENSOR_SetU8(0x1010018, channel, reader.U8(0x1010018) & 3);
    reader.F32(0x100001A);
    SENSOR_SetU8(0x101001A, channel, reader.U8(0x101001A) & 3);
    // The sensor's status word is not passed on; of the second word only bit 3 is.
    reader.U16(0x1020007);
    SENSOR_SetU16(0x1020007, channel, 0);
    // Keeps only bit 3, so 0x000C is stored as 8 and 0x0004 as 0.
    SENSOR_SetU16(0x1020008, channel, reader.U16(0x1020008) & 8);
    reader.U16(0x1020009);
    reader.U16(0x102000A);
    reader.F32(0x100001C);
    reader.F32(0x100001D);
    reader.U16(0x102000C);
    reader.U16(0x102000B);
    // On the wire the three items 0x1020013-0x1020015 come before the six items
    // 0x102000D-0x1020012. The loops keep that order.
    for (DataItemId item = 0x1020013; item <= 0x1020015; ++item) {
        reader.U16(item);
    }
    for (DataItemId item = 0x102000D; item <= 0x1020012; ++item) {
        reader.U16(item);
    }
    return 1;
}

std::uint8_t SENSOR_COND_ParseG098(std::uint8_t channel, const std::uint8_t* data,
                                   std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // One float to 0x1000021. The request byte comes from item 0x1010022 in BuildG098.
    reader.F32(0x1000021);
    return 1;
}

// Steps without a record leave the selector zero.
std::uint8_t SENSOR_COND_BuildG132(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    // Must find the same record as ParseG132 does for the reply, since both use the channel's
    // step.
    const CalibrationRecord* record = RecordOfStep(Context(channel).step);
    if (record != nullptr) {
        SensorFieldWriter writer(channel, data, size);
        // Two bytes, matching the row's request length of 2.
        writer.U8Value(record->group);
        writer.U8Value(record->record);
    }
    return 1;
}

// A record's fields as "S112" sends them; the name takes the bytes left in the request.
void WriteRecord(SensorFieldWriter& writer, const CalibrationRecord& record,
                 std::size_t data_size) {
    for (DataItemId item : record.floats) {
        writer.F32(item);
    }
    writer.Skip(kZeroBytes);
    writer.U16(record.day);
    writer.U16(record.time);
    // The name gets the bytes left after the fields. With size 44 in BuildS112, 2 selector bytes +
    // 24 + 8 + 2 + 2 = 38 come first, so the name gets 6 bytes.
    writer.Text(record.name, static_cast<std::uint8_t>(data_size - writer.Offset()));
}

std::uint8_t SENSOR_COND_BuildS112(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    // Calibration type selects the target. The first match writes group, record and record data,
    // then returns.
    const std::uint8_t type = SENSOR_GetU8(0x201001A, channel);
    SensorFieldWriter writer(channel, data, size);
    for (const CalibrationTarget& target : kS112Targets) {
        if (target.type == type) {
            writer.U8Value(target.group);
            writer.U8Value(target.record);
            WriteRecord(writer, kRecords[target.group == 1 ? kRecordOfStep3 : kRecordOfStep6],
                        size);
            return 1;
        }
    }
    // A type without a target writes the step 6 record from offset 0, with no group and record
    // bytes. Its name then takes size − 36 bytes.
    WriteRecord(writer, kRecords[kRecordOfStep6], size);
    return 1;
}

std::uint8_t SENSOR_COND_BuildG136(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    // An unknown argument writes nothing into the request data.
    const ArgumentItems* row = G136Row(Context(channel).argument);
    if (row != nullptr) {
        SensorFieldWriter writer(channel, data, size);
        writer.U8Value(row->index);
    }
    return 1;
}

std::uint8_t SENSOR_COND_BuildG142(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    const std::uint32_t argument = Context(channel).argument;
    // Accepts 17-20 and sends 0x02 followed by argument − 17, so argument 20 sends 0x02 0x03.
    if (argument >= kG142FirstSet && argument <= kG142FourSet) {
        SensorFieldWriter writer(channel, data, size);
        writer.U8Value(0x02);
        writer.U8Value(static_cast<std::uint8_t>(argument - kG142FirstSet));
    }
    return 1;
}

// The coefficients of a calibration; type 5 sensors also keep them as the channel's coefficient
// set. The calibration-context items (block 2) ignore the channel.
std::uint8_t SENSOR_COND_BuildS142(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    const std::uint8_t set = SENSOR_GetU8(0x201000A, channel);
    // Only sensor type SENSOR_TYPE_COND_DIG_2E keeps the coefficients in the channel's items.
    // Other types send them only.
    const bool keeps = Context(channel).sensor_type == SENSOR_TYPE_COND_DIG_2E;
    float values[6] = {};
    // Set 3 zeroes items 0x2000001 and 0x200000D. It sends 0 as the first and last floats, with
    // the four middle values from the other items.
    if (set == kSetCoefficients) {
        SENSOR_SetF32(0x2000001, channel, 0.0f);
        SENSOR_SetF32(0x200000D, channel, 0.0f);
        values[1] = SENSOR_GetF32(0x2000000, channel);
        values[2] = SENSOR_GetF32(0x2000002, channel);
        values[3] = SENSOR_GetF32(0x200000B, channel);
        values[4] = SENSOR_GetF32(0x200000C, channel);
        // The four sent values are copied to 0x300009D-0x30000A0 when the type keeps them.
        for (DataItemId k = 0; k < 4 && keeps; ++k) {
            SENSOR_SetF32(kFourCoefficients + k, channel, values[1 + k]);
        }
    } else {
        constexpr DataItemId kSources[] = {0x2000001, 0x2000000, 0x2000002,
                                           0x200000B, 0x200000C, 0x200000D};
        for (std::size_t k = 0; k < std::size(values); ++k) {
            values[k] = SENSOR_GetF32(kSources[k], channel);
            // Set k-th value goes to kCoefficientFirst[k] + set. Set 1 stores the third value at
            // 0x3000092. Sets of 4 or more are sent but not stored.
            if (keeps && set < kCoefficientSets) {
                SENSOR_SetF32(kCoefficientFirst[k] + set, channel, values[k]);
            }
        }
    }
    SensorFieldWriter writer(channel, data, size);
    // Set byte, six floats, three floats, day and minutes: 1 + 24 + 12 + 2 + 2 = 41 bytes before
    // the name.
    writer.U8Value(set);
    for (float value : values) {
        writer.F32Value(value);
    }
    writer.F32(0x2000007);
    writer.F32(0x2000008);
    writer.F32(0x2000009);
    const DateTime now = SENSOR_ClockNow();
    writer.U16Value(APP_CLOCK_DateToDayNumber(&now));
    // Minutes since midnight, so 13:45 is sent as 825.
    writer.U16Value(static_cast<std::uint16_t>(now.hour * 60 + now.minute));
    char name[SENSOR_USER_NAME_LENGTH + 1] = {};
    SENSOR_LINK_UserName(name);
    // The name fills what is left, capped at SENSOR_USER_NAME_LENGTH. With size 47, at most 6 name
    // bytes go out, and with 49 at most 8.
    writer.Bytes(name, static_cast<std::uint8_t>(
                           std::min<std::size_t>(size - writer.Offset(), SENSOR_USER_NAME_LENGTH)));
    return 1;
}

std::uint8_t SENSOR_COND_BuildS138(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // The one request byte is the set item that BuildS142 also sends first.
    writer.U8(0x201000A);
    return 1;
}

std::uint8_t SENSOR_COND_BuildS134(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // Four bytes and two 16-bit values: 8 bytes written of the 40-byte request area.
    for (DataItemId item = 0x101001C; item <= 0x101001F; ++item) {
        writer.U8(item);
    }
    writer.U16(0x1020001);
    writer.U16(0x1020000);
    return 1;
}

std::uint8_t SENSOR_COND_BuildS137(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // The same fields and order that ParseG137 reads, 16 bytes of the 48-byte request area.
    writer.U8(0x1010020);
    writer.F32(0x100001E);
    writer.U8(0x1010021);
    writer.F32(0x100001F);
    writer.F32(0x1000020);
    writer.U16(0x1020016);
    return 1;
}

std::uint8_t SENSOR_COND_BuildS150(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // Single byte, matching the row's request length of 1.
    writer.U8(0x1010030);
    return 1;
}

std::uint8_t SENSOR_COND_BuildG098(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    writer.U8(0x1010022);
    return 1;
}

}  // namespace
