/*
 * Provides a command table for a sensor with up to two channels. Each row pairs a four-character
 * command with its request and reply data lengths and a build or parse function, and
 * SENSOR_CMD_RequestRow and SENSOR_CMD_HandleReply drive the rows. Parse functions read reply
 * fields with SensorFieldReader into numbered data items of the channel; build functions write
 * items into request payloads with SensorFieldWriter, and some pick bytes by the current request
 * step from the SENSOR_CMD context. The G100 parse also converts Fahrenheit, derives remaining
 * percentages and days, and applies a temperature hold tracked in per-channel flags. One
 * calibration result byte from G129 is kept until it is cleared.
 */
#include "sensor_opto2.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include "sensor_cmd_fields.h"

namespace {

// Hold flags exist only for channels 0 and 1. Other channels read 0 and their writes are ignored.
constexpr std::uint8_t kChannels = 2;
// An O2 value below this floor is stored first and then replaced by the floor, so zero or negative
// readings do not stay in the items.
constexpr float kValueFloor = 1e-9f;
// Written to all six O2 values while the hold is active.
constexpr float kHeldValue = -1.0f;
// Status word stored while the values are held.
constexpr std::uint16_t kHeldStatus = 0x1000;
// Value of the mode item that turns on the temperature hold in the G100 parse.
constexpr std::uint16_t kHoldMode = 5;
constexpr float kHoldHysteresis = 3.0f;  // degrees below the limit before the hold ends
// G100 unit byte that triggers the conversion of the four temperatures by (t - 32) / 1.8. For
// example, 212 becomes 100.
constexpr std::uint8_t kFahrenheit = 1;

// The six O2 values of the periodic read with the byte item that follows each.
struct ValueItems {
    DataItemId value;
    DataItemId flag;
};
// In G100 reply order. The reply has 12 unused bytes between the third and the fourth value.
constexpr ValueItems kO2Values[] = {
    {0x1000025, 0x1010018}, {0x1000027, 0x101001A}, {0x1000029, 0x101001C},
    {0x100002B, 0x101001E}, {0x100002D, 0x1010020}, {0x100002F, 0x1010022},
};
// The temperatures G100 reads, converted together when the unit byte is Fahrenheit.
constexpr DataItemId kTemperatures[] = {0x100000A, 0x1000034, 0x1000014, 0x1000015};

// The six date records of "G132", 16 bytes each: date text, two floats.
constexpr SensorDatedPair kDateRecords[] = {
    {{0x3040701, 0x3020002, 0}, 0x3000024, 0x3000025},
    {{0x3040700, 0x3020000, 0}, 0x3000026, 0x3000027},
    {{0x3040702, 0x3020004, 0x3010000}, 0x3000028, 0x3000029},
    {{0x3040703, 0x3020006, 0x3010001}, 0x300002A, 0x300002B},
    {{0x3040704, 0x3020008, 0x3010002}, 0x300002C, 0x300002D},
    {{0x3040705, 0x302000A, 0x3010003}, 0x300002E, 0x300002F},
};

// "S134": the index byte and the value item by request step (the matching fields of "G134").
struct IndexedValue {
    std::uint16_t step;
    std::uint8_t index;
    DataItemId item;
};
// Each matching row adds one index byte and one 16-bit value: three bytes, the S134 request length
// in the table.
constexpr IndexedValue kS134Values[] = {
    {34, 1, 0x1020004}, {35, 2, 0x1020003}, {36, 3, 0x1020005}, {41, 5, 0x102000C}};

// "S127": the mode byte by request step.
struct StepByte {
    std::uint16_t step;
    std::uint8_t value;
};
// A step that is not listed sends mode 0.
constexpr StepByte kS127Modes[] = {{38, 6}, {39, 1}, {40, 2}, {51, 3}};

// Kept across G100 replies, so a hold set by one reply lasts until a later reply finds the
// temperature low enough.
std::uint8_t g_hold_flags[kChannels] = {};
// Result byte of the last G129 reply, shared by both channels. It is kept until
// SENSOR_OPTO2_ClearCalResultFlags resets it.
std::uint8_t g_cal_result_flags = SENSOR_OPTO2_NO_CAL_RESULT;

// Declared ahead of kTable, which names them; the definitions are at the end of the file.
std::uint8_t SENSOR_OPTO2_ParseG100(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_ParseG131(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_ParseG113(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_ParseG134(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_ParseG139(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_ParseG133(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_ParseG132(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_ParseG129(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_ParseG540(std::uint8_t, const std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS112(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS127(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS131(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS133(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS134(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS137(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS139(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS510(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS540(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS126(std::uint8_t, std::uint8_t*, std::size_t);
std::uint8_t SENSOR_OPTO2_BuildS136(std::uint8_t, std::uint8_t*, std::size_t);

// {id, code, request data length, reply data length, build, parse}
constexpr SensorCommandEntry kTable[SENSOR_OPTO2_TABLE_ROWS] = {
    {0, "G100", 0, 96, nullptr, SENSOR_OPTO2_ParseG100},
    {1, "G131", 0, 5, nullptr, SENSOR_OPTO2_ParseG131},
    {2, "G113", 0, 55, nullptr, SENSOR_OPTO2_ParseG113},
    {3, "G134", 0, 12, nullptr, SENSOR_OPTO2_ParseG134},
    {4, "G139", 0, 8, nullptr, SENSOR_OPTO2_ParseG139},
    {5, "G133", 0, 4, nullptr, SENSOR_OPTO2_ParseG133},
    {6, "G132", 0, 96, nullptr, SENSOR_OPTO2_ParseG132},
    {8, "G129", 0, 25, nullptr, SENSOR_OPTO2_ParseG129},
    {7, "G540", 0, 4, nullptr, SENSOR_OPTO2_ParseG540},
    {16, "S112", 54, 0, SENSOR_OPTO2_BuildS112, nullptr},
    {12, "S127", 1, 0, SENSOR_OPTO2_BuildS127, nullptr},
    {9, "S131", 5, 0, SENSOR_OPTO2_BuildS131, nullptr},
    {11, "S133", 4, 0, SENSOR_OPTO2_BuildS133, nullptr},
    {10, "S134", 3, 0, SENSOR_OPTO2_BuildS134, nullptr},
    {17, "S135", 0, 0, nullptr, nullptr},
    {14, "S137", 5, 0, SENSOR_OPTO2_BuildS137, nullptr},
    {20, "S139", 8, 0, SENSOR_OPTO2_BuildS139, nullptr},
    {15, "S510", 2, 0, SENSOR_OPTO2_BuildS510, nullptr},
    {13, "S540", 4, 0, SENSOR_OPTO2_BuildS540, nullptr},
    {18, "S126", 1, 0, SENSOR_OPTO2_BuildS126, nullptr},
    {19, "S136", 13, 0, SENSOR_OPTO2_BuildS136, nullptr},
};

// Passes the row id and this file's table to SENSOR_CMD_RequestRow and returns its result. Ids are
// not in row order: G129 is id 8 but its row comes before G540, id 7.
std::uint16_t Request(std::uint8_t id, std::uint8_t channel, std::uint8_t* payload,
                      std::size_t payload_size) {
    return SENSOR_CMD_RequestRow(kTable, id, channel, payload, payload_size);
}

std::uint32_t ContextStep(std::uint8_t channel);

}  // namespace

// Channels without flags read 0.
std::uint8_t SENSOR_OPTO2_GetHoldFlags(std::uint8_t channel) {
    return channel < kChannels ? g_hold_flags[channel] : 0;
}

std::uint8_t SENSOR_OPTO2_GetCalResultFlags() {
    return g_cal_result_flags;
}

void SENSOR_OPTO2_ClearCalResultFlags() {
    g_cal_result_flags = SENSOR_OPTO2_NO_CAL_RESULT;
}

void SENSOR_OPTO2_SetHoldFlags(std::uint8_t channel, std::uint8_t flags) {
    if (channel < kChannels) {
        g_hold_flags[channel] = flags;
    }
}

// The S135 row, id 17, has neither a build nor a parse function, so its request carries no data.
std::span<const SensorCommandEntry> SENSOR_OPTO2_GetTable() {
    return kTable;
}

// Reply dispatch is done by SENSOR_CMD_HandleReply using this file's table.
std::uint8_t SENSOR_OPTO2_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                      std::size_t payload_length, std::uint8_t* status) {
    return SENSOR_CMD_HandleReply(channel, kTable, payload, payload_length, status);
}

// Each request function passes a fixed row id from the table's id column. If a row is renumbered,
// the matching function here must change too.
std::uint16_t SENSOR_OPTO2_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(0, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(1, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG113(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(2, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG134(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(3, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(4, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG133(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(5, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(6, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG129(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    // G129 uses id 8 and G540 uses id 7, matching the id column even though their rows appear in
    // the other order.
    return Request(8, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG540(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(7, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(16, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS127(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(12, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(9, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS133(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(11, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS134(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(10, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS135(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(17, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS137(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(14, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(20, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS510(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(15, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS540(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(13, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS126(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(18, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS136(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(19, channel, payload, payload_size);
}

namespace {

// Request step of the channel's current context, or 0 when SENSOR_CMD_GetContext reports none.
// Build functions compare it against their step tables.
std::uint32_t ContextStep(std::uint8_t channel) {
    SensorCommandContext context{};
    return SENSOR_CMD_GetContext(channel, &context) != 0 ? context.step : 0;
}

// The hours text "nnnnnnh" as days into 0x1000039; other texts store nothing.
void StoreRemainingDays(std::uint8_t channel, const char* text) {
    constexpr std::size_t kHoursDigits = 6;
    // Only a seven-character text ending in 'h' is used. For example, "000048h" gives 48 hours,
    // which is stored as 2 days.
    if (text[kHoursDigits] != 'h') {
        return;
    }
    float hours = 0.0f;
    const auto [end, error] = std::from_chars(text, text + kHoursDigits, hours);
    if (error != std::errc{}) {
        return;
    }
    SENSOR_SetF32(0x1000039, channel, hours / 24.0f);
    // The byte item is cleared only when days were actually stored.
    SENSOR_SetU8(0x1010044, channel, 0);
}

// The measurement hold of mode 5: over the temperature limit the values are held until the
// temperature is 3 degrees below it again. Result: the status word to store.
std::uint16_t ApplyTemperatureHold(std::uint8_t channel, std::uint16_t status) {
    // Temperature and limit are the values the G100 and G540 parses stored.
    const float temperature = SENSOR_GetF32(0x100000A, channel);
    const float limit = SENSOR_GetF32(0x1000036, channel);
    std::uint8_t flags = SENSOR_OPTO2_GetHoldFlags(channel);
    // With a limit of 50: at 51 the flag and the held status are set, and at 46 the flag is
    // cleared and the status becomes 0 unless another flag remains. From 47 to 50 neither the
    // flags nor the status passed in change.
    if (temperature > limit) {
        flags |= OPTO2_HOLD_OVER_TEMPERATURE;
        status = kHeldStatus;
    } else if (temperature < limit - kHoldHysteresis) {
        flags &= static_cast<std::uint8_t>(~OPTO2_HOLD_OVER_TEMPERATURE);
        status = flags != 0 ? kHeldStatus : 0;
    }
    SENSOR_OPTO2_SetHoldFlags(channel, flags);
    // A held status, whether set above or received from the sensor, overwrites all six O2 values
    // with -1.
    if (status == kHeldStatus) {
        for (const ValueItems& o2 : kO2Values) {
            SENSOR_SetF32(o2.value, channel, kHeldValue);
        }
    }
    return status;
}

std::uint8_t SENSOR_OPTO2_ParseG100(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    for (std::size_t i = 0; i < std::size(kO2Values); ++i) {
        // The 12 bytes before the fourth value are skipped and not stored.
        if (i == 3) {
            reader.Skip(12);
        }
        if (reader.F32(kO2Values[i].value) < kValueFloor) {
            SENSOR_SetF32(kO2Values[i].value, channel, kValueFloor);
        }
        SENSOR_SetU8(kO2Values[i].flag, channel, 0);
    }
    reader.F32(0x1000031);
    reader.F32(0x1000032);
    reader.F32(0x1000033);
    reader.F32(0x100000A);
    SENSOR_SetU8(0x1010012, channel, 0);
    reader.F32(0x1000034);
    SENSOR_SetU8(0x1010025, channel, 0);
    reader.F32(0x1000014);
    reader.F32(0x1000015);
    // The unit byte follows the temperatures. The conversion works on the stored items, so all
    // four have to be read before it.
    if (reader.U8() == kFahrenheit) {
        for (DataItemId item : kTemperatures) {
            SENSOR_SetF32(item, channel, (SENSOR_GetF32(item, channel) - 32.0f) / 1.8f);
        }
    }
    reader.U16(0x1020001);
    reader.U16(0x1020000);
    reader.U16(0x1020002);
    reader.Skip(3);
    const std::uint16_t used = reader.U16(0x102000F);
    // The count is stored as a float and also as a remaining percentage against the word G134
    // stored; the same is done for the second count.
    SENSOR_SetF32(0x1000022, channel, used);
    SENSOR_SetU8(0x1010032, channel, 0);
    SENSOR_SetF32(0x1000023, channel,
                  SENSOR_RemainingPercent(used, SENSOR_GetU16(0x102000C, channel)));
    const std::uint16_t second = reader.U16(0x1020010);
    SENSOR_SetF32(0x100001E, channel, second);
    SENSOR_SetU8(0x101002E, channel, 0);
    SENSOR_SetF32(0x100001F, channel,
                  SENSOR_RemainingPercent(second, SENSOR_GetU16(0x102000D, channel)));
    reader.Text(0x1040600, 7);
    // Eight bytes, so the seven copied characters stay zero-terminated for StoreRemainingDays.
    char hours[8] = {};
    reader.Text(0x1040601, 7, hours);
    StoreRemainingDays(channel, hours);
    // The status from the reply is stored as read. It is rewritten only when the stored mode item
    // is 5.
    std::uint16_t status = reader.U16(0x1020007);
    reader.U16(0x1020008);
    // The mode is the stored item that S510 sends, not a field of this reply.
    if (SENSOR_GetU16(0x1020011, channel) == kHoldMode) {
        status = ApplyTemperatureHold(channel, status);
        SENSOR_SetU16(0x1020007, channel, status);
    }
    return 1;
}

std::uint8_t SENSOR_OPTO2_ParseG131(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    reader.U16(0x102000A);
    reader.Skip(1);
    reader.U16(0x102000E);
    return 1;
}

std::uint8_t SENSOR_OPTO2_ParseG113(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // Only bytes from offset 50 onward are used: one word and one byte.
    reader.Seek(50);
    reader.U16(0x102000B);
    reader.U8(0x3010004);
    return 1;
}

std::uint8_t SENSOR_OPTO2_ParseG134(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    reader.U16(0x1020004);
    reader.U16(0x1020003);
    reader.U16(0x1020005);
    // After the two skipped bytes come the two words the G100 parse passes to
    // SENSOR_RemainingPercent.
    reader.Skip(2);
    reader.U16(0x102000C);
    reader.U16(0x102000D);
    return 1;
}

std::uint8_t SENSOR_OPTO2_ParseG139(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    reader.F32(0x1000011);
    reader.F32(0x1000010);
    return 1;
}

std::uint8_t SENSOR_OPTO2_ParseG133(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // Thousands, rounded half up; a value the byte cannot hold stops at its ends.
    const float thousands = reader.F32() / 1000.0f + 0.5f;
    std::uint8_t rounded = 0;
    // For example, 12600 gives 13.1, stored as 13; 300000 gives 255; a negative reading gives 0.
    if (thousands >= 255.0f) {
        rounded = 255;
    } else if (thousands >= 0.0f) {
        rounded = static_cast<std::uint8_t>(thousands);
    }
    // BuildS133 sends this byte back times 1000, so a round trip keeps only whole thousands.
    SENSOR_SetU8(0x101003F, channel, rounded);
    return 1;
}

std::uint8_t SENSOR_OPTO2_ParseG540(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // The temperature limit that the G100 hold compares against.
    reader.F32(0x1000036);
    return 1;
}

std::uint8_t SENSOR_OPTO2_ParseG132(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // Six 16-byte date records. The result is whatever SENSOR_ReadDatedPairs returns.
    return SENSOR_ReadDatedPairs(reader, kDateRecords);
}

// Calibration-context items (block 2) are the one running calibration's: the channel is ignored.
std::uint8_t SENSOR_OPTO2_ParseG129(std::uint8_t channel, const std::uint8_t* data,
                                    std::size_t size) {
    SensorFieldReader reader(channel, data, size);
    // The raw result byte is kept for SENSOR_OPTO2_GetCalResultFlags before its item is
    // overwritten with 2.
    g_cal_result_flags = reader.U8(0x2010017);
    SENSOR_SetU8(0x2010017, channel, 2);
    reader.F32(0x2000012);
    reader.F32(0x2000013);
    reader.F32(0x2000014);
    SENSOR_SetF32(0x2000014, channel, 0.0f);
    SENSOR_SetF32(0x2000002, channel, 0.0f);
    reader.F32(0x2000015);
    SENSOR_SetF32(0x2000000, channel, 100.0f);
    reader.F32(0x2000016);
    reader.F32(0x2000017);
    return 1;
}

// Pressure for the sensor: units 6 and 8 go out times 1000, unit 79 divided by 0.75006168.
float PressureForSensor(float value, std::uint8_t unit) {
    // For example, 1.013 at unit 6 goes out as 1013, and 760 at unit 79 as about 1013.25.
    switch (unit) {
        case 6:
        case 8:
            return value * 1000.0f;
        case 79:
            return value / 0.75006168f;
        default:
            return value;
    }
}

// The field sizes add up to the table's 54 bytes: 1+1+7×4+1+4+1+8+5+2+1+2.
std::uint8_t SENSOR_OPTO2_BuildS112(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    writer.U8(0x2010014);
    writer.U8(0x201000B);
    // The loop covers seven consecutive float items, bounds included.
    for (DataItemId item = 0x200000B; item <= 0x2000011; ++item) {
        writer.F32(item);
    }
    writer.U8(0x2010015);
    // The stored pressure is converted by its unit item before it is written.
    writer.F32Value(
        PressureForSensor(SENSOR_GetF32(0x2000005, channel), SENSOR_GetU8(0x2010006, channel)));
    writer.U8(0x2010016);
    writer.Text(0x2040201, 8);
    writer.Text(0x2040202, 5);
    writer.U16(0x2020005);
    writer.U8(0x2010018);
    writer.U16Value(0);
    return 1;
}

std::uint8_t SENSOR_OPTO2_BuildS127(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    const std::uint32_t step = ContextStep(channel);
    std::uint8_t mode = 0;
    // If steps repeat, the last matching row wins; a step that is not listed sends 0.
    for (const StepByte& row : kS127Modes) {
        if (row.step == step) {
            mode = row.value;
        }
    }
    SensorFieldWriter writer(channel, data, size);
    writer.U8Value(mode);
    return 1;
}

std::uint8_t SENSOR_OPTO2_BuildS131(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // Same layout as the G131 reply: a word, one byte (sent as 0), another word.
    writer.U16(0x102000A);
    writer.U8Value(0);
    writer.U16(0x102000E);
    return 1;
}

std::uint8_t SENSOR_OPTO2_BuildS133(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    writer.F32Value(static_cast<float>(SENSOR_GetU8(0x101003F, channel)) * 1000.0f);
    return 1;
}

// Steps without a row send index 0 and value 0.
std::uint8_t SENSOR_OPTO2_BuildS134(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    const std::uint32_t step = ContextStep(channel);
    SensorFieldWriter writer(channel, data, size);
    for (const IndexedValue& row : kS134Values) {
        if (row.step == step) {
            writer.U8Value(row.index);
            writer.U16(row.item);
        }
    }
    return 1;
}

// Same five-byte layout as S131, but the first word comes from a different item.
std::uint8_t SENSOR_OPTO2_BuildS137(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    writer.U16(0x1020009);
    writer.U8Value(0);
    writer.U16(0x102000E);
    return 1;
}

// Sends the two floats G139 reads, in the same order.
std::uint8_t SENSOR_OPTO2_BuildS139(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    writer.F32(0x1000011);
    writer.F32(0x1000010);
    return 1;
}

std::uint8_t SENSOR_OPTO2_BuildS510(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // The mode item that the G100 parse checks for the hold.
    writer.U16(0x1020011);
    return 1;
}

std::uint8_t SENSOR_OPTO2_BuildS540(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // The limit that G540 reads and the G100 hold uses.
    writer.F32(0x1000036);
    return 1;
}

std::uint8_t SENSOR_OPTO2_BuildS126(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // Step 52 sends 3; any other step sends 0.
    writer.U8Value(ContextStep(channel) == 52 ? 3 : 0);
    return 1;
}

std::uint8_t SENSOR_OPTO2_BuildS136(std::uint8_t channel, std::uint8_t* data, std::size_t size) {
    SensorFieldWriter writer(channel, data, size);
    // The same two texts that end S112; 8 + 5 = 13 bytes, the table's S136 length.
    writer.Text(0x2040201, 8);
    writer.Text(0x2040202, 5);
    return 1;
}

}  // namespace
