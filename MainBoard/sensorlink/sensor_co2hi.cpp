/*
 * Defines the command table of the CO2 sensor handled here, together with its request functions,
 * reply parsers and request builders. Each request function only picks a row id, and
 * SENSOR_CMD_RequestRow then writes the code, zeroes the request data and runs the row's builder.
 * Replies pass through SENSOR_CMD_HandleReply, which runs a row's parser only after the
 * exact-length check. Every parser reads its fields in wire order with a SensorFieldReader and
 * stores them in dictionary items of the channel. The mode variants of "S127" and "S134" first
 * write the mode item, and for "S134" the mode value item, into the dictionary. The builder then
 * reads those items back, so the setting has to come before the request.
 */
#include "sensor_co2hi.h"

#include "sensor_cmd_fields.h"

namespace {

// The mode item is written by the mode request functions and read by the S127 and S134 builders.
constexpr DataItemId kModeItem = 0x1010026;
constexpr DataItemId kModeValueItem = 0x102000D;
// A calibration byte of 5 goes out as 0, with its value multiplied by 10.
constexpr std::uint8_t kCalibrationScaled = 5;  // calibration byte whose value goes out x 10
constexpr std::uint8_t kCalibrationPressure = 3;
constexpr std::uint8_t kUnitMmHg = 79;

// The six date records of "G133", 16 bytes each: date text, two floats.
constexpr SensorDatedPair kDateRecords[] = {
    {{0x3040801, 0x3020002, 0}, 0x3000024, 0x3000025},
    {{0x3040800, 0x3020000, 0}, 0x3000026, 0x3000027},
    {{0x3040802, 0x3020004, 0x3010000}, 0x3000028, 0x3000029},
    {{0x3040803, 0x3020006, 0x3010001}, 0x300002A, 0x300002B},
    {{0x3040804, 0x3020008, 0x3010002}, 0x300002C, 0x300002D},
    {{0x3040805, 0x302000A, 0x3010003}, 0x300002E, 0x300002F},
};

// These are declared ahead of kTable so the table can point at them. Their definitions come later
// in a reopened anonymous namespace, so they keep internal linkage.
std::uint8_t SENSOR_CO2HI_ParseG023(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_ParseG100(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_ParseG112(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_ParseG131(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_ParseG132(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_ParseG133(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_ParseG134(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_ParseG139(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_BuildS112(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_BuildS127(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_BuildS131(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_BuildS134(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_CO2HI_BuildS139(std::uint8_t, std::uint8_t*, std::size_t);

// {id, code, request data length, reply data length, build, parse}
constexpr SensorCommandEntry kTable[SENSOR_CO2HI_TABLE_ROWS] = {
    {0, "G023", 0, 32, nullptr, SENSOR_CO2HI_ParseG023},
    {1, "G100", 0, 60, nullptr, SENSOR_CO2HI_ParseG100},
    {2, "G112", 0, 69, nullptr, SENSOR_CO2HI_ParseG112},
    {3, "G131", 0, 13, nullptr, SENSOR_CO2HI_ParseG131},
    {4, "G132", 0, 252, nullptr, SENSOR_CO2HI_ParseG132},
    {5, "G133", 0, 96, nullptr, SENSOR_CO2HI_ParseG133},
    {6, "G134", 0, 8, nullptr, SENSOR_CO2HI_ParseG134},
    {7, "G139", 0, 8, nullptr, SENSOR_CO2HI_ParseG139},
    {8, "S112", 24, 0, SENSOR_CO2HI_BuildS112, nullptr},
    {9, "S127", 1, 0, SENSOR_CO2HI_BuildS127, nullptr},
    {10, "S131", 13, 0, SENSOR_CO2HI_BuildS131, nullptr},
    {11, "S134", 3, 0, SENSOR_CO2HI_BuildS134, nullptr},
    {12, "S139", 8, 0, SENSOR_CO2HI_BuildS139, nullptr},
};

std::uint16_t Request(std::uint8_t id, std::uint8_t channel, std::uint8_t* payload,
                      std::size_t payload_size) {
    return SENSOR_CMD_RequestRow(kTable, id, channel, payload, payload_size);
}

// "S127" after setting the mode byte.
std::uint16_t RequestMode(std::uint8_t mode, std::uint8_t channel, std::uint8_t* payload,
                          std::size_t payload_size) {
    // Runs before Request because the S127 builder reads this item back into the request data.
    SENSOR_SetU8(kModeItem, channel, mode);
    return Request(9, channel, payload, payload_size);
}

// "S134" after setting the mode byte and the value it sends.
std::uint16_t RequestModeValue(std::uint8_t mode, DataItemId source, std::uint8_t channel,
                               std::uint8_t* payload, std::size_t payload_size) {
    SENSOR_SetU8(kModeItem, channel, mode);
    // Copies the source item into the value S134 sends. A different source per mode lets the one
    // builder cover all modes.
    SENSOR_SetU16(kModeValueItem, channel, SENSOR_GetU16(source, channel));
    return Request(11, channel, payload, payload_size);
}

}  // namespace

std::span<const SensorCommandEntry> SENSOR_CO2HI_GetTable() {
    return kTable;
}

std::uint8_t SENSOR_CO2HI_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                      std::size_t payload_length, std::uint8_t* status) {
    return SENSOR_CMD_HandleReply(channel, kTable, payload, payload_length, status);
}

std::uint16_t SENSOR_CO2HI_RequestG023(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(0, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(1, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG112(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(2, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(3, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(4, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG133(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(5, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG134(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(6, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(7, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(8, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(10, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(12, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS134Mode1(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size) {
    // Mode 1 sends item 0x1020004, which G134 reads into the dictionary.
    return RequestModeValue(1, 0x1020004, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS134Mode2(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size) {
    return RequestModeValue(2, 0x1020003, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS134Mode5(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size) {
    // Mode 5 sends 0x102000B, the same item that ParseG100 uses as the limit of the remaining
    // percentage.
    return RequestModeValue(5, 0x102000B, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS127Mode6(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size) {
    return RequestMode(6, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS127Mode2(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size) {
    return RequestMode(2, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS127Mode1(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size) {
    return RequestMode(1, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS127Mode8(std::uint8_t channel, std::uint8_t* payload,
                                            std::size_t payload_size) {
    return RequestMode(8, channel, payload, payload_size);
}

namespace {

std::uint8_t SENSOR_CO2HI_ParseG023(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    // Covers 24 of the row's 32 bytes: two floats, 8 skipped bytes and two floats. The last 8
    // bytes are not read.
    SensorFieldReader reader(channel, data, size);
    reader.F32(0x1000026);
    reader.F32(0x1000027);
    reader.Skip(8);
    reader.F32(0x1000028);
    reader.F32(0x1000029);
    return 1;
}

std::uint8_t SENSOR_CO2HI_ParseG100(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    reader.F32(0x1000016);
    // Each 0 stored next to a decoded value is set on every reply, whatever the data holds.
    SENSOR_SetU8(0x1010014, channel, 0);
    reader.Skip(4);
    reader.F32(0x1000018);
    SENSOR_SetU8(0x1010016, channel, 0);
    reader.F32(0x100001A);
    SENSOR_SetU8(0x1010018, channel, 0);
    reader.Skip(4);
    reader.F32(0x100001C);
    reader.Skip(12);
    reader.F32(0x100000A);
    SENSOR_SetU8(0x1010012, channel, 0);
    reader.F32(0x100001D);
    reader.U16(0x1020001);
    reader.U16(0x1020000);
    // The U16 is stored as-is in its own item and also stored as a float in a second item.
    SENSOR_SetF32(0x1000023, channel, reader.U16(0x1020009));
    SENSOR_SetU8(0x101001B, channel, 0);
    SENSOR_SetF32(0x1000022, channel, reader.U16(0x102000A));
    SENSOR_SetU8(0x101001A, channel, 0);
    reader.U16(0x102000E);
    reader.Skip(2);
    // The sensor's status word is not passed on; only the low two bits of the second word are.
    reader.U16(0x1020007);
    SENSOR_SetU16(0x1020007, channel, 0);
    // The word is stored raw by the reader and then replaced by its low two bits. For example, a
    // word of 0x0006 is kept as 2.
    SENSOR_SetU16(0x1020008, channel, reader.U16(0x1020008) & 3);
    // The limit 0x102000B comes from G134 or from the S134 mode-5 source, not from this reply, so
    // the percentage uses whatever value the dictionary holds at that point. Example: 300 of 1200
    // gives 75.
    SENSOR_SetF32(0x1000020, channel,
                  SENSOR_RemainingPercent(SENSOR_GetU16(0x1020009, channel),
                                          SENSOR_GetU16(0x102000B, channel)));
    SENSOR_SetF32(0x1000021, channel, 100.0f);
    return 1;
}

std::uint8_t SENSOR_CO2HI_ParseG112(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    // The first 60 bytes of G112 share G100's layout, so G100's parser handles them. A fresh
    // reader then continues at 60 with one byte and two floats, making 60 + 1 + 4 + 4 = 69 bytes.
    SENSOR_CO2HI_ParseG100(channel, data, size);
    SensorFieldReader reader(channel, data, size);
    reader.Seek(60);
    reader.U8(0x101001C);
    reader.F32(0x100001E);
    reader.F32(0x100001F);
    return 1;
}

std::uint8_t SENSOR_CO2HI_ParseG131(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    // Reads 5 of the 13 bytes. S131 writes the same byte and float first, followed by two more
    // floats.
    SensorFieldReader reader(channel, data, size);
    reader.U8(0x1010025);
    reader.F32(0x100002A);
    return 1;
}

// Six records of 42 bytes: date text, 6 bytes, two floats, 20 bytes.
std::uint8_t SENSOR_CO2HI_ParseG132(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // 6 × 42 = 252 bytes. Unlike G133, only the date text is stored here; the day number and
    // validity are not.
    for (const SensorDatedPair& record : kDateRecords) {
        reader.Text(record.date.text, SENSOR_DATE_TEXT_LENGTH);
        reader.Skip(6);
        reader.F32(record.first);
        reader.F32(record.second);
        reader.Skip(20);
    }
    return 1;
}

std::uint8_t SENSOR_CO2HI_ParseG133(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // Six records of 8 + 4 + 4 = 16 bytes each, 96 bytes in all. This path also stores each
    // record's day number and, where there is an item for it, its validity.
    return SENSOR_ReadDatedPairs(reader, kDateRecords);
}

std::uint8_t SENSOR_CO2HI_ParseG134(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // Four U16 fields fill the 8 bytes. 0x102000B is read last.
    reader.U16(0x1020003);
    reader.U16(0x1020004);
    reader.U16(0x102000C);
    reader.U16(0x102000B);
    return 1;
}

std::uint8_t SENSOR_CO2HI_ParseG139(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    reader.F32(0x1000025);
    reader.F32(0x1000024);
    return 1;
}

// The calibration write; calibration-context items (block 2) ignore the channel.
std::uint8_t SENSOR_CO2HI_BuildS112(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    // The fields fill the row's 24 bytes: texts of 8 and 5, three single bytes, then two floats.
    SensorFieldWriter writer(channel, data, size);
    writer.Text(0x2040203, 8);
    writer.Text(0x2040204, 5);
    writer.U8(0x2010011);
    writer.U8(0x201000B);
    const std::uint8_t calibration = SENSOR_GetU8(0x2010014, channel);
    float value = SENSOR_GetF32(0x2000005, channel);
    // Example: calibration 5 with value 2.5 sends byte 0 and the float 25.0. Any other calibration
    // byte is sent unchanged.
    if (calibration == kCalibrationScaled) {
        writer.U8Value(0);
        value *= 10.0f;
    } else {
        writer.U8Value(calibration);
        // Only calibration 3 with a unit item of kUnitMmHg divides the value by this factor. Every
        // other case sends the value unchanged.
        if (calibration == kCalibrationPressure && SENSOR_GetU8(0x2010006, channel) == kUnitMmHg) {
            value /= 0.75006168f;
        }
    }
    writer.F32Value(value);
    // The last four bytes always go out as a float 0.
    writer.F32Value(0.0f);
    return 1;
}

std::uint8_t SENSOR_CO2HI_BuildS127(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // Reads the mode item that RequestMode has just stored.
    writer.U8(kModeItem);
    return 1;
}

std::uint8_t SENSOR_CO2HI_BuildS131(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    writer.U8(0x1010025);
    writer.F32(0x100002A);
    writer.F32(0x100002B);
    writer.F32(0x100002C);
    return 1;
}

std::uint8_t SENSOR_CO2HI_BuildS134(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    writer.U8(kModeItem);
    // S134 sends the mode byte and a U16, the 3 bytes of its row. Both are filled by
    // RequestModeValue.
    writer.U16(kModeValueItem);
    return 1;
}

std::uint8_t SENSOR_CO2HI_BuildS139(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // Sends back the same two items, in the same order, that ParseG139 reads.
    writer.F32(0x1000025);
    writer.F32(0x1000024);
    return 1;
}

}  // namespace
