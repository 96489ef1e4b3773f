/*
 * Builds the request lists sent to command sensors of the conductivity, O2_OPT, CO2_HI and TDL
 * types. Each public function writes entries through a RequestList, each entry a request word of
 * frame kind, argument and table step plus a retry budget. The Measurement, ParamWrite, CalInfo
 * and Statistics builders start a fresh list, while the CalWrite builders append to one already
 * begun, which lets Statistics run them after its own entries. Many builders first stage
 * dictionary values (rounded copies, dates, a calibration record) and only then queue the steps.
 */
#include "sensor_req.h"

#include <cmath>

#include "app_clock.h"
#include "app_data.h"
#include "app_topology.h"
#include "sensor_cmd.h"
#include "sensor_cmd_fields.h"
#include "sensor_opto2.h"
#include "sensor_services.h"
#include "sensor_type.h"

namespace {

// Only channels 0 and 1 pass Begin and CanAppend.
constexpr std::uint8_t kChannels = 2;
constexpr std::uint8_t kArgNone = SENSOR_ARGUMENT_NONE;
// Status word that StatisticsOptO2 stores while a hold is active; the same value also makes it
// overwrite the O2 values with kHeldValue.
constexpr std::uint16_t kHeldStatus = 0x1000;
constexpr float kHeldValue = -1.0f;
constexpr std::uint8_t kTwoGasMarker = 7;  // byte of the TDL installation block

// The six O2 values of the periodic read, held at -1 while the sensor is switched off.
constexpr DataItemId kO2Values[] = {0x1000025, 0x1000027, 0x1000029,
                                    0x100002B, 0x100002D, 0x100002F};

// The record of a conductivity calibration that "S112" sends: group 1 keeps it in the items of
// "G132" step 3, group 2 in those of step 6 (floats in wire order, day number, minutes of the day,
// operator name).
struct CondRecordItems {
    DataItemId floats[6];
    DataItemId day;
    DataItemId time;
    DataItemId name;
};
constexpr CondRecordItems kCondGroup1Record = {
    {0x3000027, 0x3000026, 0x3000028, 0x300002A, 0x3000029, 0x300002B},
    0x3020000,
    0x3020001,
    0x3040306};
constexpr CondRecordItems kCondGroup2Record = {
    {0x300004F, 0x300004E, 0x3000050, 0x3000052, 0x3000051, 0x3000053},
    0x3020004,
    0x3020005,
    0x304030C};
// The calibration-context float of each record float.
constexpr DataItemId kCondRecordSources[6] = {0x2000000, 0x2000002, 0x200001B,
                                              0x200001C, 0x2000019, 0x200001A};

// Appends entries up to SENSOR_REQ_MAX_ENTRIES; later ones are left out.
class RequestList {
  public:
    // Writes through the caller's count, so the caller sees how many entries were added; the list
    // keeps no count of its own.
    RequestList(std::uint8_t* count, SensorRequestEntry* entries)
        : count_(count), entries_(entries) {}
    // K1, K3 and K4 queue a step without argument as a startup, periodic or job frame; only K4
    // takes a budget, the others use SENSOR_REQ_RETRY_BUDGET.
    void K1(std::uint16_t step) { Add(SENSOR_FRAME_KIND_STARTUP, kArgNone, step); }
    void K3(std::uint16_t step) { Add(SENSOR_FRAME_KIND_PERIODIC, kArgNone, step); }
    void K4(std::uint16_t step, std::uint8_t budget = SENSOR_REQ_RETRY_BUDGET) {
        Add(SENSOR_FRAME_KIND_JOB, kArgNone, step, budget);
    }
    void Add(std::uint8_t kind, std::uint8_t argument, std::uint16_t step,
             std::uint8_t budget = SENSOR_REQ_RETRY_BUDGET) {
        // A full list drops the entry without any signal, and the builders' result stays 1.
        if (*count_ >= SENSOR_REQ_MAX_ENTRIES) {
            return;
        }
        entries_[(*count_)++] = {SENSOR_CMD_RequestWord(kind, argument, step), budget};
    }

  private:
    std::uint8_t* count_;
    SensorRequestEntry* entries_;
};

// Starts an empty list; false (count 0 where given) when the call cannot be served.
bool Begin(std::uint8_t channel, std::uint8_t* count, SensorRequestEntry* entries) {
    if (count == nullptr) {
        return false;
    }
    *count = 0;
    return channel < kChannels && entries != nullptr;
}
// Unlike Begin, leaves *count as it is so entries follow those already there; a count equal to the
// maximum passes, but every later Add is then dropped.
bool CanAppend(std::uint8_t channel, const std::uint8_t* count, const SensorRequestEntry* entries) {
    return channel < kChannels && count != nullptr && entries != nullptr &&
           *count <= SENSOR_REQ_MAX_ENTRIES;
}

// Only the value 1 counts as set; 2 or 255 do not.
bool Flag(DataItemId item, std::uint8_t channel) {
    return SENSOR_GetU8(item, channel) == 1;
}

// value + 0.5 truncated, held in the 16-bit range (a NaN gives 0).
std::uint16_t Rounded(float value) {
    // Example: 12.4 becomes 12.9 and truncates to 12, 12.5 gives 13, -0.7 gives -0.2 and so 0,
    // 70000 gives 0xFFFF; the negated comparison also sends NaN to 0.
    const float shifted = value + 0.5f;
    if (!(shifted >= 0.0f)) {
        return 0;
    }
    if (shifted >= 65535.0f) {
        return 0xFFFF;
    }
    return static_cast<std::uint16_t>(shifted);
}
void SetRounded(DataItemId target, DataItemId source, std::uint8_t channel) {
    SENSOR_SetU16(target, channel, Rounded(SENSOR_GetF32(source, channel)));
}

// Today's date as "yy/mm/dd" into date_item and the time as "hh:mm" into time_item.
void StoreDateAndTime(std::uint8_t channel, DataItemId date_item, DataItemId time_item) {
    // One clock reading feeds both texts, so date and time always come from the same moment; the
    // text buffer is reused for the time.
    const DateTime now = SENSOR_ClockNow();
    char text[APP_CLOCK_TEXT_SIZE] = {};
    APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_YY_MM_DD, text, sizeof text, &now);
    APP_DATA_SetString(date_item, channel, text);
    APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_HHMM, text, sizeof text, &now);
    APP_DATA_SetString(time_item, channel, text);
}

// The SensorRecord of channel's command-sensor position; none when it has none.
const SensorRecord* CommandRecord(std::uint8_t channel) {
    std::uint8_t board = 0;
    std::uint8_t row = 0;
    std::uint8_t port = 0;
    // The channel's board and port under the command-sensor link kind pick the position whose
    // record is returned.
    if (!APP_CHANNEL_FindBySensorKind(LINK_KIND_COMMAND_SENSOR, channel, &board, &row, &port)) {
        return nullptr;
    }
    return APP_CHANNEL_GetPositionRecord(
        APP_CHANNEL_FromBoardPort(LINK_KIND_COMMAND_SENSOR, board, port));
}

// ---- type 12 -------------------------------------------------------------------------------

void ParamWriteOptO2(std::uint8_t channel, RequestList& list) {
    // With 0x1010039 set, the values for steps 32-37 are staged and 0x1010038 is cleared before
    // those steps are queued. Each other flag adds one step, 41 and 42 after copying their value.
    // Entries follow step order 32-42, and no flag is cleared here.
    if (Flag(0x1010039, channel)) {
        SENSOR_SetU8(0x1010038, channel, 0);
        SetRounded(0x102000A, 0x000002F, channel);
        SetRounded(0x102000E, 0x0000030, channel);
        SENSOR_SetF32(0x1000010, channel, SENSOR_GetF32(0x0000036, channel));
        SENSOR_SetF32(0x1000011, channel, SENSOR_GetF32(0x0000037, channel));
        SENSOR_SetU16(0x1020003, channel, SENSOR_GetU16(0x0020014, channel));
        SENSOR_SetU16(0x1020004, channel, SENSOR_GetU16(0x0020015, channel));
        SENSOR_SetU16(0x1020005, channel, SENSOR_GetU16(0x0020016, channel));
        SENSOR_SetU8(0x101003F, channel, SENSOR_GetU8(0x0010020, channel));
        for (std::uint16_t step = 32; step <= 37; ++step) {
            list.K4(step);  // "S131", "S139", three "S134", "S133"
        }
    }
    if (Flag(0x101003A, channel)) {
        list.K4(38);
    }
    if (Flag(0x101003C, channel)) {
        list.K4(39);
    }
    if (Flag(0x101003B, channel)) {
        list.K4(40);
    }
    if (Flag(0x101003D, channel)) {
        SENSOR_SetU16(0x102000C, channel, SENSOR_GetU16(0x0020017, channel));
        list.K4(41);
    }
    if (Flag(0x101003E, channel)) {
        SENSOR_SetF32(0x1000036, channel, SENSOR_GetF32(0x0000035, channel));
        list.K4(42);
    }
}

void StatisticsOptO2(std::uint8_t channel, RequestList& list) {
    // Starts from the stored flags and status. Mode 6 switches off; mode 5 clears only the
    // switched-off bit and holds only while over temperature; mode 7 clears everything; any other
    // mode keeps both. Example: flags 0x02 under mode 5 stay 0x02 and the status becomes 0x1000.
    std::uint8_t flags = SENSOR_OPTO2_GetHoldFlags(channel);
    std::uint16_t status = SENSOR_GetU16(0x1020007, channel);
    switch (SENSOR_GetU16(0x1020011, channel)) {
        case 6:
            flags |= OPTO2_HOLD_SWITCHED_OFF;
            status = kHeldStatus;
            break;
        case 5:
            flags &= static_cast<std::uint8_t>(~OPTO2_HOLD_SWITCHED_OFF);
            status = (flags & OPTO2_HOLD_OVER_TEMPERATURE) != 0 ? kHeldStatus : 0;
            break;
        case 7:
            flags = 0;
            status = 0;
            break;
        default:
            break;
    }
    SENSOR_OPTO2_SetHoldFlags(channel, flags);
    // Tests the resulting status, so a held status kept under another mode also resets the six
    // values to -1 on each call; step 43 is queued whatever the mode.
    if (status == kHeldStatus) {
        for (DataItemId item : kO2Values) {
            SENSOR_SetF32(item, channel, kHeldValue);
        }
    }
    SENSOR_SetU16(0x1020007, channel, status);
    list.K4(43);  // "S510"
}

// ---- type 17 -------------------------------------------------------------------------------

void ParamWriteCo2Hi(std::uint8_t channel, RequestList& list) {
    if (Flag(0x101001E, channel)) {
        list.K4(59);
    }
    // Steps 60-62 are queued whenever 0x101001F is set; 0x1010020-0x1010023 are looked at only
    // then, and 0x1010020 adds 63 and 68 together.
    if (Flag(0x101001F, channel)) {
        list.K4(60);
        list.K4(61);
        list.K4(62);
        if (Flag(0x1010020, channel)) {
            list.K4(63);
            list.K4(68);
        }
        if (Flag(0x1010021, channel)) {
            list.K4(64);
        }
        if (Flag(0x1010022, channel)) {
            list.K4(65);
        }
        if (Flag(0x1010023, channel)) {
            list.K4(66);
        }
    }
    if (Flag(0x1010024, channel)) {
        list.K4(67);
    }
}

// ---- conductivity --------------------------------------------------------------------------

// Calibration type t of the running conductivity calibration.
std::uint8_t CondCalibrationType(std::uint8_t channel) {
    // u of 3 or 4 gives types 3-5 (5 when m is nonzero, else 4 when s is 1, else 3); otherwise m
    // gives 1 (0), 6 (2) or 2 (any other). Example: u 4, m 0, s 1 gives 4. Types 3-5 are the ones
    // FillCondRecord and SENSOR_REQ_CalWriteCond treat as group 2.
    const std::uint8_t m = SENSOR_GetU8(0x2010003, channel);
    const std::uint8_t u = SENSOR_GetU8(0x2010006, channel);
    const std::uint8_t s = SENSOR_GetU8(0x201000E, channel);
    if (u == 3 || u == 4) {
        return m != 0 ? 5 : (s == 1 ? 4 : 3);
    }
    return m == 0 ? 1 : (m == 2 ? 6 : 2);
}

void FillCondRecord(std::uint8_t channel, std::uint8_t t) {
    // Types 2 and 5 copy all six floats; 1 and 6 copy floats 1, 3 and 5; 3 and 4 copy floats 1, 2,
    // 3 and 5.
    const CondRecordItems& record = t >= 3 && t <= 5 ? kCondGroup2Record : kCondGroup1Record;
    const bool slope_only = t == 1 || t == 6;                  // floats 2, 4 and 6 stay as they are
    const bool single_point = slope_only || t == 3 || t == 4;  // floats 4 and 6 stay
    for (std::size_t k = 0; k < std::size(record.floats); ++k) {
        if ((k == 1 && slope_only) || ((k == 3 || k == 5) && single_point)) {
            continue;
        }
        SENSOR_SetF32(record.floats[k], channel, SENSOR_GetF32(kCondRecordSources[k], channel));
    }
    const DateTime now = SENSOR_ClockNow();
    SENSOR_SetU16(record.day, channel, APP_CLOCK_DateToDayNumber(&now));
    // Minutes since midnight: 14:35 is stored as 875. The name buffer is one byte longer than the
    // name and zeroed, so the string always ends.
    SENSOR_SetU16(record.time, channel, static_cast<std::uint16_t>(now.hour * 60 + now.minute));
    char name[SENSOR_USER_NAME_LENGTH + 1] = {};
    SENSOR_LINK_UserName(name);
    APP_DATA_SetString(record.name, channel, name);
}

}  // namespace

std::uint8_t SENSOR_REQ_Measurement(std::uint8_t channel, std::uint8_t sensor_type,
                                    std::uint8_t* count, SensorRequestEntry* entries) {
    if (!Begin(channel, count, entries)) {
        return 0;
    }
    RequestList list(count, entries);
    if (IsCommandConductivity(sensor_type)) {
        list.K3(0);  // "G159"
    } else if (sensor_type == SENSOR_TYPE_O2_OPT) {
        // Config 1 or 3 adds step 2 and records the choice in 0x1010038 as 1, else 0; the two
        // rounded values are staged on every call.
        const std::uint8_t config = SENSOR_GetU8(0x001001B, channel);
        const bool with_values = config == 1 || config == 3;
        list.K3(1);  // "G100"
        if (with_values) {
            list.K3(2);  // "S137"
        }
        SENSOR_SetU8(0x1010038, channel, with_values ? 1 : 0);
        SetRounded(0x1020009, 0x1000035, channel);
        SetRounded(0x102000E, 0x0000030, channel);
    } else if (sensor_type == SENSOR_TYPE_CO2_HI) {
        const std::uint8_t mode = SENSOR_GetU8(0x101001D, channel);
        // A CO2_HI or TDL mode other than 0 or 1 queues nothing yet returns 1; an unknown sensor
        // type returns 0 with the count left at 0.
        if (mode == 0) {
            list.K3(3);  // "G100"
        } else if (mode == 1) {
            list.K3(4);  // "G112"
        }
    } else if (sensor_type == SENSOR_TYPE_TDL) {
        const std::uint8_t mode = SENSOR_GetU8(0x1010027, channel);
        if (mode == 0) {
            list.K3(5);  // "G100"
        } else if (mode == 1) {
            list.K3(6);  // "G101"
        }
    } else {
        return 0;
    }
    return 1;
}

std::uint8_t SENSOR_REQ_ParamWrite(std::uint8_t channel, std::uint8_t sensor_type,
                                   std::uint8_t* count, SensorRequestEntry* entries) {
    if (!Begin(channel, count, entries)) {
        return 0;
    }
    RequestList list(count, entries);
    if (IsCommandConductivity(sensor_type)) {
        list.K4(20);                                // "S137"
        list.K4(21, SENSOR_REQ_RETRY_BUDGET_LONG);  // "G140"
    } else if (sensor_type == SENSOR_TYPE_O2_OPT) {
        ParamWriteOptO2(channel, list);
    } else if (sensor_type == SENSOR_TYPE_CO2_HI) {
        ParamWriteCo2Hi(channel, list);
    } else if (sensor_type == SENSOR_TYPE_TDL) {
        // Each set flag adds its step, in table order.
        constexpr struct {
            DataItemId flag;
            std::uint16_t step;
        } kTdlWrites[] = {{0x101002C, 82}, {0x101002D, 83}, {0x101002E, 84}, {0x101002F, 85}};
        for (const auto& write : kTdlWrites) {
            if (Flag(write.flag, channel)) {
                list.K4(write.step);
            }
        }
    } else {
        return 0;
    }
    return 1;
}

std::uint8_t SENSOR_REQ_CalWriteCond(std::uint8_t channel, std::uint8_t* count,
                                     SensorRequestEntry* entries) {
    if (!CanAppend(channel, count, entries)) {
        return 0;
    }
    // The type is stored and the record filled before any step is queued. Steps 0 and 1 follow,
    // then three startup reads: 5-7 for types 3-5, 2-4 otherwise. Example: type 4 gives 0, 1, 5,
    // 6, 7 after any entries already present.
    const std::uint8_t t = CondCalibrationType(channel);
    SENSOR_SetU8(0x201001A, channel, t);
    FillCondRecord(channel, t);
    RequestList list(count, entries);
    list.K4(0);                                            // "S112"
    list.K4(1, SENSOR_REQ_RETRY_BUDGET_LONG);              // "G140"
    const std::uint16_t first = t >= 3 && t <= 5 ? 5 : 2;  // "G132" of group 2, else group 1
    for (std::uint16_t step = first; step < first + 3; ++step) {
        list.K1(step);
    }
    return 1;
}

std::uint8_t SENSOR_REQ_CalWriteOptO2(std::uint8_t channel, std::uint8_t* count,
                                      SensorRequestEntry* entries) {
    if (!CanAppend(channel, count, entries)) {
        return 0;
    }
    RequestList list(count, entries);
    // Calibration 3 queues 44 and 45 with nothing staged; any other value copies two floats first
    // and queues 46 and 47.
    if (SENSOR_GetU8(0x201000B, channel) == 3) {
        list.K4(44);  // "S112"
        list.K4(45);  // "G129"
        return 1;
    }
    SENSOR_SetF32(0x200000D, channel, SENSOR_GetF32(0x2000014, channel));
    SENSOR_SetF32(0x200000E, channel, SENSOR_GetF32(0x2000015, channel));
    list.K4(46);  // "S112"
    list.K4(47);  // "G132"
    return 1;
}

std::uint8_t SENSOR_REQ_CalWriteCo2Hi(std::uint8_t channel, std::uint8_t* count,
                                      SensorRequestEntry* entries) {
    if (!CanAppend(channel, count, entries)) {
        return 0;
    }
    RequestList list(count, entries);
    const std::uint8_t calibration = SENSOR_GetU8(0x201000B, channel);
    // Any value other than 1, 2 or 3, including 0, takes the last branch with the long budget.
    if (calibration == 1 || calibration == 3) {
        list.K4(70);  // "S112"
    } else if (calibration == 2) {
        list.K4(71);  // "S112"
        list.K4(72);  // "G112"
    } else {
        list.K4(73);                                // "S112"
        list.K4(74, SENSOR_REQ_RETRY_BUDGET_LONG);  // "G133"
    }
    return 1;
}

std::uint8_t SENSOR_REQ_CalWriteTdl(std::uint8_t channel, std::uint8_t* count,
                                    SensorRequestEntry* entries) {
    if (!CanAppend(channel, count, entries)) {
        return 0;
    }
    RequestList list(count, entries);
    const std::uint8_t calibration = SENSOR_GetU8(0x201000B, channel);
    if (calibration == 1 || calibration == 3) {
        list.K4(88);  // "S112"
    } else if (calibration == 2) {
        list.K4(88);  // "S112"
        list.K3(6);   // "G101"
    } else {
        // Single gas only when a record is found, of TDL type, with installation byte 7 zero; a
        // missing record takes the two-gas step 91. Calibration 2 reuses the periodic step 6 of
        // the measurement list.
        const SensorRecord* record = CommandRecord(channel);
        const bool single_gas = record != nullptr && record->sensor_type == SENSOR_TYPE_TDL &&
                                record->installation[kTwoGasMarker] == 0;
        list.K4(89);                                                  // "S112"
        list.K4(single_gas ? 90 : 91, SENSOR_REQ_RETRY_BUDGET_LONG);  // "G133" / "G132"
    }
    return 1;
}

std::uint8_t SENSOR_REQ_CalInfo(std::uint8_t channel, std::uint8_t sensor_type, std::uint8_t* count,
                                SensorRequestEntry* entries) {
    if (!Begin(channel, count, entries)) {
        return 0;
    }
    RequestList list(count, entries);
    // For every type but conductivity, this flag gates all steps; conductivity queues the six
    // record reads and four coefficient sets on each call. O2 and CO2 store date and time on each
    // call, and CO2 also resets five calibration items.
    const bool changed = Flag(0x101000E, channel);
    if (IsCommandConductivity(sensor_type)) {
        if (changed) {
            list.K4(15);  // "S133"
        }
        if (Flag(0x1010010, channel)) {
            list.K4(16);  // "S141"
        }
        for (std::uint16_t step = 2; step <= 7; ++step) {
            list.K1(step);  // "G132", the six records
        }
        for (std::uint8_t set = 17; set <= 20; ++set) {
            // Each coefficient set is one job entry of step 18, with the set number 17-20 as its
            // argument.
            list.Add(SENSOR_FRAME_KIND_JOB, set, 18);  // "G142", the four coefficient sets
        }
    } else if (sensor_type == SENSOR_TYPE_O2_OPT) {
        StoreDateAndTime(channel, 0x2040201, 0x2040202);
        if (changed) {
            list.K4(48);  // "S136"
            list.K4(49);  // "G132"
        }
    } else if (sensor_type == SENSOR_TYPE_CO2_HI) {
        StoreDateAndTime(channel, 0x2040203, 0x2040204);
        SENSOR_SetU8(0x2010011, channel, 6);
        SENSOR_SetU8(0x201000B, channel, 1);
        SENSOR_SetU8(0x2010014, channel, 0);
        SENSOR_SetF32(0x2000005, channel, 0.0f);
        SENSOR_SetF32(0x2000009, channel, 0.0f);
        if (changed) {
            list.K4(75);  // "S112"
            list.K4(76);  // "G133"
        }
    } else if (sensor_type == SENSOR_TYPE_TDL) {
        if (changed) {
            // Same single-gas test as in SENSOR_REQ_CalWriteTdl, with steps 78 and 79 in place of
            // 90 and 91.
            const SensorRecord* record = CommandRecord(channel);
            const bool single_gas = record != nullptr && record->sensor_type == SENSOR_TYPE_TDL &&
                                    record->installation[kTwoGasMarker] == 0;
            list.K4(95);                    // "G153"
            list.K4(88);                    // "S112"
            list.K4(single_gas ? 78 : 79);  // "G133" / "G132"
        }
    } else {
        return 0;
    }
    return 1;
}

std::uint8_t SENSOR_REQ_Statistics(std::uint8_t channel, std::uint8_t sensor_type,
                                   std::uint8_t* count, SensorRequestEntry* entries) {
    if (!Begin(channel, count, entries)) {
        return 0;
    }
    RequestList list(count, entries);
    if (IsCommandConductivity(sensor_type)) {
        // A mode other than 0 or 1 queues nothing and still returns 1.
        const std::uint8_t mode = SENSOR_GetU8(0x101002F, channel);
        if (mode == 0) {
            list.K4(12);  // "S138"
        } else if (mode == 1) {
            list.K4(13);  // "S150"
        }
    } else if (sensor_type == SENSOR_TYPE_O2_OPT) {
        StatisticsOptO2(channel, list);
    } else if (sensor_type == SENSOR_TYPE_CO2_HI) {
        // Begin has just set the count to 0, so the appended calibration entries form the whole
        // list, and their result is returned.
        return SENSOR_REQ_CalWriteCo2Hi(channel, count, entries);
    } else if (sensor_type == SENSOR_TYPE_TDL) {
        if (Flag(0x1010030, channel)) {
            list.K4(86);  // "S134"
        }
        if (Flag(0x1010031, channel)) {
            // CanAppend keeps the count, so step 86 stays ahead of the calibration entries; with
            // 0x1010031 clear the list holds step 86 or nothing.
            return SENSOR_REQ_CalWriteTdl(channel, count, entries);
        }
    } else {
        return 0;
    }
    return 1;
}
