#include "app_alarm.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstring>

#include "app_alarm_private.h"
#include "app_clock.h"
#include "app_confdata.h"

namespace {

// The four history parameters are arrays indexed by slot, holding the record number, stamp, state
// and value of one entry each; RestoreSlot treats a record number of ALARM_NO_SLOT as an empty
// slot.
constexpr std::uint16_t kParamRecord = PARAM_ALARM_HISTORY;  // u16 record, 0xFFFF empty
constexpr std::uint16_t kParamStamp = PARAM_ALARM_HISTORY + 1;
constexpr std::uint16_t kParamState = PARAM_ALARM_HISTORY + 2;
constexpr std::uint16_t kParamValue = PARAM_ALARM_HISTORY + 3;
// The five marks of Layout are kept as text in five consecutive parameters starting here, mark i
// in parameter kParamMarkFirst + i.
constexpr std::uint16_t kParamMarkFirst = PARAM_ALARM_LAYOUT;  // 408-412
constexpr std::size_t kMarkSize = 10;
constexpr char kMarkTag[] = "ABCD";
constexpr std::size_t kMarkTagLength = 4;
// A tag starting at position 5 ends at position 8, inside the ten-byte buffer, which leaves room
// for at most five digits in front of it.
constexpr std::size_t kMarkTagLastStart = 5;
constexpr std::uint8_t kListCount = 3;  // active, acknowledged, history
// Set in g_change_flags by every MoveRecord; only APP_ALARM_ClearChangeFlags and
// APP_ALARM_ResetList reset it.
constexpr std::uint8_t kChangeFlag = 0x01;
// The channels whose messages have records: 1-164 for channel 1, then 164 more per channel up to
// the first set-point record.
constexpr std::uint8_t kChannels = (ALARM_RECORD_SETPOINT - 1) / ALARM_CHANNEL_RECORDS;
// Set-point records come as six set points of fifteen messages each, numbered upward from
// ALARM_RECORD_SETPOINT.
constexpr std::uint8_t kSetpoints = 6;
constexpr std::uint8_t kSetpointMessages = 15;

// ---- Record identities -------------------------------------------------------------------------

struct Identity {
    std::uint8_t source;
    std::uint8_t kind;
    std::uint8_t code;
};

// Kind and code of a channel message by its local number n: code = n + offset.
struct LocalCodeRow {
    std::uint8_t first;
    std::uint8_t last;
    std::uint8_t kind;
    std::int16_t offset;
};
// Example: local 40 falls in the row 32-68, so kind 0 and code 40 + 15 = 55; local 110 falls in
// 104-125, so kind 1 and code 110 - 73 = 37.
constexpr LocalCodeRow kLocalCodes[] = {
    {.first = 1, .last = 31, .kind = 0, .offset = 0},
    {.first = 32, .last = 68, .kind = 0, .offset = 15},
    {.first = 69, .last = 72, .kind = 0, .offset = 21},  // codes 90-93
    {.first = 73, .last = 99, .kind = 1, .offset = -73},
    {.first = 100, .last = 102, .kind = 1, .offset = -72},
    {.first = 103, .last = 103, .kind = 0, .offset = -35},  // code 68
    {.first = 104, .last = 125, .kind = 1, .offset = -73},
    {.first = 126, .last = 129, .kind = 0, .offset = -36},  // codes 90-93
    {.first = 130, .last = 134, .kind = 1, .offset = -77},
    {.first = 135, .last = 135, .kind = 1, .offset = -79},  // code 56
    {.first = 136, .last = 136, .kind = 1, .offset = -81},  // code 55
    {.first = 137, .last = 164, .kind = 1, .offset = -76},
};
// Checked at compile time: rows must follow each other with no gap or overlap, starting at 1 and
// ending at ALARM_CHANNEL_RECORDS, so BuildIdentities writes each local number of a channel
// exactly once.
constexpr bool LocalCodesCoverEveryLocal() {
    std::uint16_t next = 1;
    for (const LocalCodeRow& row : kLocalCodes) {
        if (row.first != next || row.last < row.first) {
            return false;
        }
        next = static_cast<std::uint16_t>(row.last + 1);
    }
    return next == ALARM_CHANNEL_RECORDS + 1;
}
static_assert(LocalCodesCoverEveryLocal());

// The records outside the channel and set point ranges.
struct DeviceIdentityRow {
    std::uint16_t record;
    Identity identity;
};
// Applied after the channel and set-point loops in BuildIdentities, so a row here wins over
// anything those loops wrote for the same record.
constexpr DeviceIdentityRow kDeviceIdentities[] = {
    {.record = 0, .identity = {.source = 25, .kind = 0, .code = 46}},  // watchdog
    {.record = 419, .identity = {.source = 15, .kind = 0, .code = 84}},
    {.record = 420, .identity = {.source = 15, .kind = 0, .code = 85}},
    {.record = 421, .identity = {.source = 16, .kind = 0, .code = 84}},
    {.record = 422, .identity = {.source = 16, .kind = 0, .code = 85}},
    {.record = 423, .identity = {.source = 17, .kind = 0, .code = 84}},
    {.record = 424, .identity = {.source = 17, .kind = 0, .code = 85}},
    {.record = 425, .identity = {.source = 24, .kind = 1, .code = 58}},
    {.record = 426, .identity = {.source = 24, .kind = 1, .code = 60}},
    {.record = 427, .identity = {.source = 25, .kind = 1, .code = 59}},
};

// Channel c, local n becomes record c x ALARM_CHANNEL_RECORDS + n, so record 0 is never a channel
// record and channel 1 begins at record 165.
constexpr std::array<Identity, ALARM_RECORD_COUNT> BuildIdentities() {
    std::array<Identity, ALARM_RECORD_COUNT> table{};
    for (std::uint8_t channel = 0; channel < kChannels; ++channel) {
        for (const LocalCodeRow& row : kLocalCodes) {
            for (int local = row.first; local <= row.last; ++local) {
                table[channel * ALARM_CHANNEL_RECORDS + local] = {
                    .source = channel,
                    .kind = row.kind,
                    .code = static_cast<std::uint8_t>(local + row.offset)};
            }
        }
    }
    for (std::uint8_t setpoint = 0; setpoint < kSetpoints; ++setpoint) {
        for (std::uint8_t k = 0; k < kSetpointMessages; ++k) {
            // Set point s, message k is record ALARM_RECORD_SETPOINT + 15s + k with source 6 + s;
            // messages 0-13 get codes 32-45 and message 14 gets code 94.
            table[ALARM_RECORD_SETPOINT + kSetpointMessages * setpoint + k] = {
                .source = static_cast<std::uint8_t>(6 + setpoint),
                .kind = 0,
                .code = static_cast<std::uint8_t>(k < 14 ? 32 + k : 94)};
        }
    }
    for (const DeviceIdentityRow& row : kDeviceIdentities) {
        table[row.record] = row.identity;
    }
    return table;
}
// Computed at compile time; EmptyList copies source, kind and code from here into every record at
// each reset.
constexpr std::array<Identity, ALARM_RECORD_COUNT> kIdentities = BuildIdentities();
// Traces two lookups: channel 1, local 55 uses the row 32-68 (55 + 15 = 70), and local 136 uses
// offset -81 (136 - 81 = 55).
static_assert(kIdentities[164 + 55].code == 70 && kIdentities[164 + 136].code == 55);
static_assert(kIdentities[ALARM_RECORD_SETPOINT + 15 * 5 + 14].source == 11);

// ---- Post codes
// ----------------------------------------------------------------------------------

// AlarmChannelCodeTable, and the LED-off pair: raise code, clear code -> local number.
struct ChannelCodeRow {
    std::uint8_t raise;
    std::uint8_t clear;
    std::uint8_t local;
};
// Example: code 34 raises local 52 on the argument's channel and code 35 clears it; the local
// number is the route's index.
constexpr ChannelCodeRow kChannelCodes[] = {
    {33, 81, 55},    {34, 35, 52},    {36, 37, 56},    {38, 39, 57},    {40, 41, 164},
    {42, 43, 53},    {44, 45, 54},    {46, 47, 58},    {48, 49, 49},    {50, 51, 50},
    {52, 53, 25},    {54, 55, 26},    {56, 57, 27},    {58, 59, 32},    {60, 61, 51},
    {62, 63, 29},    {64, 65, 30},    {66, 67, 31},    {68, 69, 28},    {70, 71, 59},
    {79, 80, 68},    {87, 88, 98},    {89, 90, 99},    {91, 92, 73},    {93, 94, 74},
    {95, 96, 75},    {97, 98, 76},    {99, 100, 77},   {101, 102, 78},  {103, 104, 79},
    {105, 106, 80},  {107, 108, 81},  {109, 110, 82},  {111, 112, 83},  {113, 114, 84},
    {115, 116, 85},  {117, 118, 86},  {119, 120, 100}, {121, 122, 101}, {123, 124, 102},
    {125, 126, 103}, {130, 131, 116}, {132, 133, 117}, {134, 135, 118}, {136, 137, 119},
    {138, 139, 120}, {140, 141, 121}, {142, 143, 130}, {144, 145, 131}, {146, 147, 132},
    {148, 149, 133}, {150, 151, 134}, {152, 153, 135}, {154, 155, 136}, {164, 165, 137},
};

// AlarmGroupTable: the clear codes (second 0 when there is one), the select code and the members'
// local numbers in table order.
struct GroupRow {
    std::uint8_t clear;
    std::uint8_t clear_also;
    std::uint8_t select;
    std::uint8_t count;
    std::uint8_t locals[4];
};
// Example: select code 74 with key 2 raises local 2 and clears locals 7, 8 and 1 of that channel,
// while codes 72 and 73 both clear all four.
constexpr GroupRow kGroups[] = {
    {.clear = 72, .clear_also = 73, .select = 74, .count = 4, .locals = {7, 8, 2, 1}},
    {.clear = 75, .clear_also = 0, .select = 76, .count = 4, .locals = {5, 6, 4, 3}},
    {.clear = 127, .clear_also = 128, .select = 129, .count = 4, .locals = {106, 107, 105, 104}},
    {.clear = 166, .clear_also = 0, .select = 167, .count = 4, .locals = {141, 140, 139, 138}},
    {.clear = 168, .clear_also = 0, .select = 169, .count = 4, .locals = {145, 144, 143, 142}},
    {.clear = 170, .clear_also = 0, .select = 171, .count = 2, .locals = {147, 146}},
    {.clear = 172, .clear_also = 0, .select = 173, .count = 4, .locals = {151, 150, 149, 148}},
    {.clear = 174, .clear_also = 0, .select = 175, .count = 2, .locals = {152, 153}},
    {.clear = 176, .clear_also = 0, .select = 177, .count = 4, .locals = {11, 12, 9, 10}},
    {.clear = 178, .clear_also = 0, .select = 179, .count = 4, .locals = {13, 14, 15, 16}},
    {.clear = 180, .clear_also = 0, .select = 181, .count = 4, .locals = {69, 70, 71, 72}},
    {.clear = 182, .clear_also = 0, .select = 183, .count = 1, .locals = {153}},
    {.clear = 184, .clear_also = 0, .select = 185, .count = 1, .locals = {155}},
    {.clear = 186, .clear_also = 0, .select = 187, .count = 1, .locals = {156}},
    {.clear = 188, .clear_also = 0, .select = 189, .count = 2, .locals = {157, 158}},
    {.clear = 190, .clear_also = 0, .select = 191, .count = 1, .locals = {154}},
    {.clear = 192, .clear_also = 0, .select = 193, .count = 2, .locals = {159, 160}},
    {.clear = 194, .clear_also = 0, .select = 195, .count = 3, .locals = {161, 162, 163}},
};

// Records outside the channels: record = first + step x argument, for an argument below
// instances (step 0: the argument is not read).
struct DeviceCodeRow {
    std::uint8_t raise;
    std::uint8_t clear;
    std::uint16_t first;
    std::uint8_t step;
    std::uint8_t instances;
};
// Example: code 82 with argument 2 raises record ALARM_RECORD_BOARD + 1 + 2 x 2 =
// ALARM_RECORD_BOARD + 5, so the two board rows interleave, one even and one odd record per board.
// Codes 84/85 and 162/163 have step 0 and act on record 0 and ALARM_RECORD_CLOCK whatever the
// argument.
constexpr DeviceCodeRow kDeviceCodes[] = {
    {.raise = 77, .clear = 78, .first = ALARM_RECORD_BOARD, .step = 2, .instances = 3},
    {.raise = 82, .clear = 83, .first = ALARM_RECORD_BOARD + 1, .step = 2, .instances = 3},
    {.raise = 84, .clear = 85, .first = 0, .step = 0, .instances = 1},
    {.raise = 158, .clear = 159, .first = ALARM_RECORD_USB_FULL, .step = 2, .instances = 2},
    {.raise = 160, .clear = 161, .first = ALARM_RECORD_USB_UNRECOGNIZED, .step = 2, .instances = 1},
    {.raise = 162, .clear = 163, .first = ALARM_RECORD_CLOCK, .step = 0, .instances = 1},
};

// What APP_ALARM_Post does for a command code; a kNone code is accepted and ignored.
enum class Route : std::uint8_t {
    kNone,
    kCheckValues,
    kRemoveGone,
    kClearHistory,
    kAcknowledge,
    kSetpoint,  // index = message 0-14
    kClearChannel,
    kChannelRecord,  // index = local number
    kGroupClear,     // index = row of kGroups
    kGroupSelect,
    kDevice,  // index = row of kDeviceCodes
};
// raise picks Raise over Clear where a route uses it; an entry left value-initialised is kNone
// with raise false and index 0.
struct PostRoute {
    Route route;
    bool raise;
    std::uint16_t index;
};

// Entries are written table by table in this order, so a code listed in two tables keeps the route
// written last; the static_assert below only checks that every code but 86 ends up routed.
constexpr std::array<PostRoute, ALARM_CMD_LAST + 1> BuildRoutes() {
    std::array<PostRoute, ALARM_CMD_LAST + 1> routes{};
    routes[ALARM_CMD_CHECK_VALUES] = {.route = Route::kCheckValues};
    routes[ALARM_CMD_REMOVE_GONE] = {.route = Route::kRemoveGone};
    routes[ALARM_CMD_CLEAR_HISTORY] = {.route = Route::kClearHistory};
    routes[ALARM_CMD_ACKNOWLEDGE] = {.route = Route::kAcknowledge};
    // Set-point codes come in pairs: base + 2k raises message k and base + 2k + 1 clears it for k
    // 0-13, and message 14 uses codes 156 and 157.
    for (std::uint16_t k = 0; k < 14; ++k) {
        routes[ALARM_CMD_SETPOINT_BASE + 2 * k] = {
            .route = Route::kSetpoint, .raise = true, .index = k};
        routes[ALARM_CMD_SETPOINT_BASE + 2 * k + 1] = {.route = Route::kSetpoint, .index = k};
    }
    routes[156] = {.route = Route::kSetpoint, .raise = true, .index = 14};
    routes[157] = {.route = Route::kSetpoint, .index = 14};
    routes[ALARM_CMD_CLEAR_CHANNEL] = {.route = Route::kClearChannel};
    for (const ChannelCodeRow& row : kChannelCodes) {
        routes[row.raise] = {.route = Route::kChannelRecord, .raise = true, .index = row.local};
        routes[row.clear] = {.route = Route::kChannelRecord, .index = row.local};
    }
    for (std::uint16_t i = 0; i < std::size(kGroups); ++i) {
        routes[kGroups[i].clear] = {.route = Route::kGroupClear, .index = i};
        if (kGroups[i].clear_also != 0) {
            routes[kGroups[i].clear_also] = {.route = Route::kGroupClear, .index = i};
        }
        routes[kGroups[i].select] = {.route = Route::kGroupSelect, .index = i};
    }
    for (std::uint16_t i = 0; i < std::size(kDeviceCodes); ++i) {
        routes[kDeviceCodes[i].raise] = {.route = Route::kDevice, .raise = true, .index = i};
        routes[kDeviceCodes[i].clear] = {.route = Route::kDevice, .index = i};
    }
    return routes;
}
// Indexed by command code 0 to ALARM_CMD_LAST; APP_ALARM_Post checks that bound before indexing.
constexpr std::array<PostRoute, ALARM_CMD_LAST + 1> kRoutes = BuildRoutes();
// Evaluated at compile time: each code 0 to ALARM_CMD_LAST must have a route except 86, which must
// have none.
constexpr bool OnlyCode86DoesNothing() {
    for (std::uint32_t code = 0; code <= ALARM_CMD_LAST; ++code) {
        if ((kRoutes[code].route == Route::kNone) != (code == 86)) {
            return false;
        }
    }
    return true;
}
static_assert(OnlyCode86DoesNothing());

// ---- Layout marks ------------------------------------------------------------------------------

// First record numbers of the ranges: channels, set points, boards, device, and the total.
struct Layout {
    // A range runs from its mark up to, but not including, the next mark; the last mark is one
    // past the final record.
    std::int32_t marks[5];
};
// Written back by WriteCurrentLayout at each start; channels begin at record 1, so record 0 lies
// in front of every range.
constexpr Layout kCurrentLayout = {.marks = {1, ALARM_RECORD_SETPOINT, ALARM_RECORD_BOARD,
                                             ALARM_RECORD_USB_FULL, ALARM_RECORD_COUNT}};

// The remap ranges in the order they are tried: device, boards, set points, channels.
struct RangeRow {
    std::uint8_t mark;  // index of the range's first mark
    std::int32_t instances;
};
// Because the rows go from the highest mark down, the first row whose stored start is at or below
// a record gives that record's range; instances divides the range into equal parts per channel,
// set point or board.
constexpr RangeRow kRanges[] = {
    {.mark = 3, .instances = 1},
    {.mark = 2, .instances = 3},
    {.mark = 1, .instances = 6},
    {.mark = 0, .instances = 2},
};

// ---- List state
// ----------------------------------------------------------------------------------

// AlarmListNode: one per record; a record not in state 0 is on exactly one list.
struct ListNode {
    // Next older node on the same list; nullptr ends the list.
    ListNode* next;
    std::uint16_t record;
    std::uint16_t slot;  // history slot 0-99, ALARM_NO_SLOT
};

// Indexed by record number; RecordOfAddress turns a pointer into this array back into that number.
AlarmRecord g_records[ALARM_RECORD_COUNT];
// g_nodes[r] is the list node of g_records[r]; EmptyList sets each node's record field to its own
// index.
ListNode g_nodes[ALARM_RECORD_COUNT];
ListNode g_heads[kListCount];  // sentinels, by state - 1
// Length of each list in the order of g_heads; ListBase and Total add these to find display
// positions.
std::uint16_t g_counts[kListCount];
ListNode* g_boundary = nullptr;  // node at display position 99, none below 100 records
std::uint16_t g_free_slots[ALARM_HISTORY_SLOTS];  // a stack: the top is the next slot taken
// Number of slots on g_free_slots: EmptyList sets it to 0, ResetList fills it, RestoreSlot and
// ReleaseSlot push and TakeSlot pops.
std::uint8_t g_free_count = 0;
// Filled only by APP_ALARM_BuildDisplayOrder, so it goes stale after later moves until that runs
// again.
const AlarmRecord* g_display[ALARM_RECORD_COUNT];
std::uint32_t g_display_count = 0;
std::uint8_t g_change_flags = 0;

// Loaded once per call in AlarmPostHook, so the call uses the hook read at that moment even if
// another thread stores a new one.
std::atomic<AlarmPostFunction> g_post_hook{nullptr};

std::uint32_t Stamp();
void APP_ALARM_MoveRecord(std::uint16_t record, std::uint32_t stamp, std::uint8_t new_state);
void Acknowledge(std::uint16_t record);
void APP_ALARM_RemoveGone(std::uint16_t record);
bool RecordOfAddress(std::uintptr_t address, std::uint16_t* record);
void APP_ALARM_SelectInGroup(const GroupRow& group, std::uint8_t channel, bool select,
                             std::uint16_t key);
void RunDevice(const DeviceCodeRow& row, bool raise, std::uintptr_t argument);
void EmptyList();
Layout ReadLayout();
void WriteCurrentLayout();
bool Remap(std::int32_t old, const Layout& stored, std::int32_t* remapped);
std::uint8_t RestoreSlot(std::uint16_t slot, const Layout& stored, bool* seen);
void APP_ALARM_ReleaseSlot(std::uint16_t slot);
bool APP_ALARM_PassSlot(std::uint16_t slot);
void APP_ALARM_MoveBetweenLists(ListNode& node, std::uint8_t old_state, std::uint8_t new_state,
                                bool in_window);
void APP_ALARM_InsertSorted(ListNode& node, std::uint8_t state, bool write_entry);
void APP_ALARM_UpdateBoundary();
void WriteEntry(std::uint16_t slot, std::uint16_t record);
void WriteEmptyEntry(std::uint16_t slot);

}  // namespace

void APP_ALARM_SetPostHook(AlarmPostFunction hook) {
    g_post_hook.store(hook);
}

// Wraps code and argument in an AlarmCommand on the stack and passes its address, which is only
// valid during the call; returns 0 when no hook is set, else what the hook returns.
std::uint8_t AlarmPostHook(std::uint32_t code, std::uintptr_t argument) {
    const AlarmPostFunction hook = g_post_hook.load();
    if (hook == nullptr) {
        return 0;
    }
    const AlarmCommand command{.code = code, .argument = argument};
    return hook(&command);
}

// Returns 1 on every path, including a null command, a code above ALARM_CMD_LAST, an unrouted code
// and an argument out of range; the route decides whether the argument is read as a channel, set
// point, record address, AlarmGroupSelect pointer or device instance.
std::uint8_t APP_ALARM_Post(const AlarmCommand* command) {
    if (command == nullptr || command->code > ALARM_CMD_LAST) {
        return 1;
    }
    const PostRoute& route = kRoutes[command->code];
    const std::uintptr_t argument = command->argument;
    // channel is the argument cut to 8 bits; routes use it only when channel_ok holds, so an
    // argument of 256 is refused instead of acting as channel 0.
    const bool channel_ok = argument < kChannels;
    const auto channel = static_cast<std::uint8_t>(argument);
    std::uint16_t record = 0;
    switch (route.route) {
        case Route::kNone:
            break;
        case Route::kCheckValues:
            if (channel_ok) {
                APP_ALARM_CheckValues(channel);
            }
            break;
        case Route::kRemoveGone:
            if (RecordOfAddress(argument, &record)) {
                APP_ALARM_RemoveGone(record);
            }
            break;
        case Route::kClearHistory:
            // Removes only records in state gone; active and acknowledged records stay, and each
            // removal may hand its slot down and rewrite entries.
            for (record = 0; record < ALARM_RECORD_COUNT; ++record) {
                APP_ALARM_RemoveGone(record);
            }
            break;
        case Route::kAcknowledge:
            if (RecordOfAddress(argument, &record)) {
                Acknowledge(record);
            }
            break;
        case Route::kSetpoint:
            if (argument < kSetpoints) {
                // Example: argument 2 with message 4 gives ALARM_RECORD_SETPOINT + 15 x 2 + 4 =
                // ALARM_RECORD_SETPOINT + 34.
                record = static_cast<std::uint16_t>(ALARM_RECORD_SETPOINT +
                                                    kSetpointMessages * argument + route.index);
                route.raise ? APP_ALARM_Raise(record) : APP_ALARM_Clear(record);
            }
            break;
        case Route::kClearChannel:
            // channel_ok sits in the loop condition, so an invalid channel runs no iteration at
            // all.
            for (std::uint16_t local = 1; channel_ok && local <= ALARM_CHANNEL_RECORDS; ++local) {
                app_alarm::SetChannelRecord(channel, local, false);
            }
            break;
        case Route::kChannelRecord:
            if (channel_ok) {
                app_alarm::SetChannelRecord(channel, route.index, route.raise);
            }
            break;
        case Route::kGroupClear:
            if (channel_ok) {
                APP_ALARM_SelectInGroup(kGroups[route.index], channel, false, 0);
            }
            break;
        case Route::kGroupSelect:
            // Here the argument is the address of an AlarmGroupSelect, not a channel; 0 is
            // ignored, and a local that matches no member clears the whole group.
            if (argument != 0) {
                const auto* select = reinterpret_cast<const AlarmGroupSelect*>(argument);
                if (select->channel < kChannels) {
                    APP_ALARM_SelectInGroup(kGroups[route.index], select->channel, true,
                                            select->local);
                }
            }
            break;
        case Route::kDevice:
            // RunDevice checks the argument itself, because rows with step 0 ignore it.
            RunDevice(kDeviceCodes[route.index], route.raise, argument);
            break;
    }
    return 1;
}

// Refills the free stack with every slot, slot 0 at the bottom, so TakeSlot hands out the highest
// slot first; no configuration entry is written, so the persisted history stays as it was.
void APP_ALARM_ResetList() {
    EmptyList();
    for (std::uint16_t slot = 0; slot < ALARM_HISTORY_SLOTS; ++slot) {
        g_free_slots[slot] = slot;
    }
    g_free_count = ALARM_HISTORY_SLOTS;
    g_display_count = 0;
    g_change_flags = 0;
}

std::uint8_t APP_ALARM_Initialize() {
    EmptyList();
    // The stored marks must be read before WriteCurrentLayout overwrites them, because Remap needs
    // the layout the entries were written with.
    const Layout stored = ReadLayout();
    WriteCurrentLayout();
    std::uint8_t result = 1;
    // Marks records already restored, so two stored entries remapping to one record cannot link
    // its node twice.
    bool seen[ALARM_RECORD_COUNT] = {};
    for (std::uint16_t slot = 0; slot < ALARM_HISTORY_SLOTS; ++slot) {
        // Bitwise AND of every slot's read results, so the return value is 1 only while every read
        // returned 1.
        result &= RestoreSlot(slot, stored, seen);
    }
    APP_ALARM_UpdateBoundary();
    // The boundary is set once all slots are in; then every restored active or acknowledged record
    // becomes gone with a fresh stamp, which rewrites its slot entry.
    for (std::uint16_t record = 0; record < ALARM_RECORD_COUNT; ++record) {
        APP_ALARM_Clear(record);
    }
    return result;
}

// Walks active, acknowledged and gone in that order, each newest first, so display position i is
// the same node NodeAt(i) returns; each record sits on at most one list, so the array never
// overflows.
void APP_ALARM_BuildDisplayOrder() {
    std::uint32_t count = 0;
    for (const ListNode& head : g_heads) {
        for (const ListNode* node = head.next; node != nullptr; node = node->next) {
            g_display[count++] = &g_records[node->record];
        }
    }
    g_display_count = count;
}

std::uint32_t APP_ALARM_GetDisplayCount() {
    return g_display_count;
}

const AlarmRecord* const* APP_ALARM_GetDisplayOrder() {
    return g_display;
}

std::uint8_t APP_ALARM_GetChangeFlags() {
    return g_change_flags;
}

void APP_ALARM_ClearChangeFlags() {
    g_change_flags = 0;
}

// A pointer returned here is an address RecordOfAddress accepts, so it can serve as the argument
// of the acknowledge and remove-gone codes.
const AlarmRecord* APP_ALARM_GetRecord(std::uint16_t record) {
    return record < ALARM_RECORD_COUNT ? &g_records[record] : nullptr;
}

std::uint8_t APP_ALARM_GetState(std::uint16_t record) {
    return record < ALARM_RECORD_COUNT ? g_records[record].state : std::uint8_t{ALARM_STATE_NONE};
}

std::uint8_t APP_ALARM_IsActive(std::uint16_t record) {
    const std::uint8_t state = APP_ALARM_GetState(record);
    return state == ALARM_STATE_ACTIVE || state == ALARM_STATE_ACKNOWLEDGED ? 1 : 0;
}

std::uint16_t APP_ALARM_GetSlot(std::uint16_t record) {
    return record < ALARM_RECORD_COUNT ? g_nodes[record].slot : ALARM_NO_SLOT;
}

// Only a record in state none or gone is raised; raising an active or acknowledged record changes
// nothing, not even its stamp.
void APP_ALARM_Raise(std::uint16_t record) {
    if (record < ALARM_RECORD_COUNT && (g_records[record].state == ALARM_STATE_NONE ||
                                        g_records[record].state == ALARM_STATE_GONE)) {
        APP_ALARM_MoveRecord(record, Stamp(), ALARM_STATE_ACTIVE);
    }
}

// Only active or acknowledged records become gone; other states are left alone, which lets
// Initialize call this on every record.
void APP_ALARM_Clear(std::uint16_t record) {
    if (record < ALARM_RECORD_COUNT && (g_records[record].state == ALARM_STATE_ACTIVE ||
                                        g_records[record].state == ALARM_STATE_ACKNOWLEDGED)) {
        APP_ALARM_MoveRecord(record, Stamp(), ALARM_STATE_GONE);
    }
}

namespace app_alarm {

// Local numbers run 1 to ALARM_CHANNEL_RECORDS; example: channel 1, local 10 is record 1 x 164 +
// 10 = 174.
void SetChannelRecord(std::uint8_t channel, std::uint16_t local, bool raise) {
    if (channel >= kChannels || local == 0 || local > ALARM_CHANNEL_RECORDS) {
        return;
    }
    const auto record = static_cast<std::uint16_t>(channel * ALARM_CHANNEL_RECORDS + local);
    raise ? APP_ALARM_Raise(record) : APP_ALARM_Clear(record);
}

}  // namespace app_alarm

namespace {

// Seconds since the start of day number 0 as APP_CLOCK_DateToDayNumber counts days, with the day
// cut to 16 bits; example: day 2 at 01:02:03 gives (2 x 1440 + 62) x 60 + 3 = 176523. A larger
// stamp sorts as newer in the lists.
std::uint32_t Stamp() {
    DateTime now{};
    APP_CLOCK_GetNow(&now);  // an invalid clock reads as 2009-01-01 00:00:00
    const std::uint32_t day = APP_CLOCK_DateToDayNumber(&now) & 0xFFFFu;
    return ((day * 1440u + now.hour * 60u + now.minute) * 60u) + now.second;
}

// Only reached with a record number from RecordOfAddress, so there is no bounds check; only an
// active record changes state.
void Acknowledge(std::uint16_t record) {
    if (g_records[record].state == ALARM_STATE_ACTIVE) {
        APP_ALARM_MoveRecord(record, Stamp(), ALARM_STATE_ACKNOWLEDGED);
    }
}

// Callers pass only numbers below ALARM_RECORD_COUNT; only a gone record leaves its list and
// returns to none.
void APP_ALARM_RemoveGone(std::uint16_t record) {
    if (g_records[record].state == ALARM_STATE_GONE) {
        APP_ALARM_MoveRecord(record, Stamp(), ALARM_STATE_NONE);
    }
}

// Codes 1 and 3 name a record by its address; any other address names none.
bool RecordOfAddress(std::uintptr_t address, std::uint16_t* record) {
    // Example: the address of g_records[3] gives an offset of 3 x sizeof(AlarmRecord), so record
    // 3; an address inside a record or past the last one is refused.
    const auto first = reinterpret_cast<std::uintptr_t>(&g_records[0]);
    if (address < first) {
        return false;
    }
    const std::uintptr_t offset = address - first;
    if (offset % sizeof(AlarmRecord) != 0 || offset / sizeof(AlarmRecord) >= ALARM_RECORD_COUNT) {
        return false;
    }
    *record = static_cast<std::uint16_t>(offset / sizeof(AlarmRecord));
    return true;
}

// Raises the member whose local number is key and clears the others; without select (the clear
// codes) every member is cleared.
void APP_ALARM_SelectInGroup(const GroupRow& group, std::uint8_t channel, bool select,
                             std::uint16_t key) {
    for (std::uint8_t i = 0; i < group.count; ++i) {
        // Members are set in table order in one pass, each change going through its own MoveRecord
        // with its own stamp.
        app_alarm::SetChannelRecord(channel, group.locals[i], select && group.locals[i] == key);
    }
}

void RunDevice(const DeviceCodeRow& row, bool raise, std::uintptr_t argument) {
    std::uint16_t record = row.first;
    if (row.step != 0) {
        // For a stepped row the argument must be below instances; the USB_UNRECOGNIZED row, for
        // example, accepts only 0.
        if (argument >= row.instances) {
            return;
        }
        record = static_cast<std::uint16_t>(record + row.step * argument);
    }
    raise ? APP_ALARM_Raise(record) : APP_ALARM_Clear(record);
}

// ---- Lists -------------------------------------------------------------------------------------

ListNode& Head(std::uint8_t state) {
    // state must be 1 to 3; state none has no list.
    return g_heads[state - 1];
}

// Display position of the first node of a state's list, with the counts as they stand.
std::uint32_t ListBase(std::uint8_t state) {
    // Example: with 5 active and 2 acknowledged records, the gone list starts at display position
    // 7.
    std::uint32_t base = 0;
    for (std::uint8_t list = 0; list + 1 < state; ++list) {
        base += g_counts[list];
    }
    return base;
}

std::uint32_t Total() {
    // Number of linked records, that is every record not in state none.
    return static_cast<std::uint32_t>(g_counts[0]) + g_counts[1] + g_counts[2];
}

// The node at a display position; none beyond the last.
ListNode* NodeAt(std::uint32_t position) {
    // A linear walk over all three lists, so one call costs up to Total() steps.
    for (ListNode& head : g_heads) {
        for (ListNode* node = head.next; node != nullptr; node = node->next) {
            if (position-- == 0) {
                return node;
            }
        }
    }
    return nullptr;
}

// The node in front of node on the state's list (the head when it is first), and its index.
ListNode* Predecessor(const ListNode& node, std::uint8_t state, std::uint32_t* index) {
    // If node is not on this list, the loop stops at the last node with index equal to the list
    // length; Unlink's check then leaves the list alone.
    ListNode* previous = &Head(state);
    *index = 0;
    while (previous->next != nullptr && previous->next != &node) {
        previous = previous->next;
        ++*index;
    }
    return previous;
}

void Unlink(ListNode& node, std::uint8_t state) {
    std::uint32_t index = 0;
    ListNode* previous = Predecessor(node, state, &index);
    if (previous->next == &node) {
        previous->next = node.next;
        node.next = nullptr;
        --g_counts[state - 1];
    }
}

// Newest first: in front of the first node whose stamp is not newer.
void APP_ALARM_InsertSorted(ListNode& node, std::uint8_t state, bool write_entry) {
    // Ties go in front: inserting stamp 40 into 50, 40, 30 gives 50, 40 (new), 40, 30. Only a node
    // holding a slot has its entry written, and RestoreSlot passes false when the stored entry
    // already holds the same record number.
    const std::uint32_t stamp = g_records[node.record].stamp;
    ListNode* previous = &Head(state);
    while (previous->next != nullptr && g_records[previous->next->record].stamp > stamp) {
        previous = previous->next;
    }
    node.next = previous->next;
    previous->next = &node;
    ++g_counts[state - 1];
    if (write_entry && node.slot != ALARM_NO_SLOT) {
        WriteEntry(node.slot, node.record);
    }
}

// A node entering the first 100 display positions takes a free slot, or else the one of the node
// at position 99, which is pushed out.
void TakeSlot(ListNode& node) {
    // With no free slot, the boundary node at position ALARM_HISTORY_SLOTS - 1 gives up its slot;
    // the caller then inserts node in front of it, which pushes that node out of the window.
    // g_boundary must be current for this, and the slot's entry is overwritten later by
    // InsertSorted, not here.
    if (g_free_count > 0) {
        node.slot = g_free_slots[--g_free_count];
    } else if (g_boundary != nullptr && g_boundary->slot != ALARM_NO_SLOT) {
        node.slot = g_boundary->slot;
        g_boundary->slot = ALARM_NO_SLOT;
    } else {
        node.slot = ALARM_NO_SLOT;
    }
}

void APP_ALARM_ReleaseSlot(std::uint16_t slot) {
    // Pushes the slot for TakeSlot and writes an empty entry, so a restart sees the slot as free.
    g_free_slots[g_free_count++] = slot;
    WriteEmptyEntry(slot);
}

// A node leaving the first 100 positions, still linked: with more than 100 records the node at
// position 100 moves up and takes its slot, else the slot becomes free.
void GiveSlotAway(ListNode& node) {
    // Runs before Unlink, so Total() and NodeAt still count node; the heir at position
    // ALARM_HISTORY_SLOTS then ends up at position ALARM_HISTORY_SLOTS - 1 once node leaves the
    // window.
    const std::uint16_t slot = node.slot;
    node.slot = ALARM_NO_SLOT;
    if (Total() > ALARM_HISTORY_SLOTS && APP_ALARM_PassSlot(slot)) {
        return;
    }
    APP_ALARM_ReleaseSlot(slot);
}

// The node at position 100 takes the slot and its record is written into that entry; false when
// there is no such node.
bool APP_ALARM_PassSlot(std::uint16_t slot) {
    ListNode* heir = NodeAt(ALARM_HISTORY_SLOTS);
    if (heir == nullptr) {
        return false;
    }
    heir->slot = slot;
    WriteEntry(slot, heir->record);
    return true;
}

void APP_ALARM_UpdateBoundary() {
    // With fewer than ALARM_HISTORY_SLOTS records every one fits, so there is no boundary node to
    // take a slot from.
    g_boundary = Total() < ALARM_HISTORY_SLOTS ? nullptr : NodeAt(ALARM_HISTORY_SLOTS - 1);
}

void APP_ALARM_MoveRecord(std::uint16_t record, std::uint32_t stamp, std::uint8_t new_state) {
    AlarmRecord& entry = g_records[record];
    ListNode& node = g_nodes[record];
    const std::uint8_t old_state = entry.state;
    // Measured in the old place, before the state, stamp or links change, because those alter the
    // node's position.
    bool in_window = false;
    if (old_state != ALARM_STATE_NONE) {
        std::uint32_t index = 0;
        Predecessor(node, old_state, &index);
        in_window = ListBase(old_state) + index < ALARM_HISTORY_SLOTS;
    }
    entry.stamp = stamp;
    entry.state = new_state;
    // Records 1 to 2 x ALARM_CHANNEL_RECORDS are channel records and (record - 1) / 164 gives
    // channel 0 or 1, e.g. record 174 gives 1, so a newly active channel alarm stores the limit
    // for its code and channel. Acknowledged and gone records keep their value.
    if (new_state == ALARM_STATE_ACTIVE && record >= 1 && record <= 2 * ALARM_CHANNEL_RECORDS) {
        entry.value = APP_ALARM_LimitValue(
            entry.code, static_cast<std::uint8_t>((record - 1) / ALARM_CHANNEL_RECORDS));
    } else if (new_state == ALARM_STATE_ACTIVE || new_state == ALARM_STATE_NONE) {
        entry.value = 0.0f;
    }
    // A record leaving none is taken to sit at the start of its new list, which holds when its
    // stamp is the newest there, so the list base decides whether it gets a slot.
    if (old_state == ALARM_STATE_NONE) {
        node.slot = ALARM_NO_SLOT;
        if (ListBase(new_state) < ALARM_HISTORY_SLOTS) {
            TakeSlot(node);
        }
        APP_ALARM_InsertSorted(node, new_state, true);
    } else if (new_state == ALARM_STATE_NONE) {
        // The slot is handed to the node at position ALARM_HISTORY_SLOTS, whose record overwrites
        // the entry, or freed and emptied; both happen while node is still linked.
        if (in_window) {
            GiveSlotAway(node);
        }
        Unlink(node, old_state);
    } else {
        APP_ALARM_MoveBetweenLists(node, old_state, new_state, in_window);
    }
    // Recomputed after every move because any insertion or removal shifts display positions.
    APP_ALARM_UpdateBoundary();
    g_change_flags |= kChangeFlag;
}

// From one state's list to another's; the slot follows the node's place in the first 100
// positions, and a node keeping its slot has its entry rewritten by the insertion.
void APP_ALARM_MoveBetweenLists(ListNode& node, std::uint8_t old_state, std::uint8_t new_state,
                                bool in_window) {
    // ListBase still counts the node in its old list; when it was in the window the + 1 allows for
    // it leaving. Example: the node at position 99 of the active list moves to gone with 100
    // records ahead counting itself, and 100 < 101 lets it keep its slot.
    const bool now_in_window = ListBase(new_state) < ALARM_HISTORY_SLOTS + (in_window ? 1u : 0u);
    if (in_window && !now_in_window) {
        GiveSlotAway(node);
    } else if (!in_window && now_in_window) {
        TakeSlot(node);
    }
    Unlink(node, old_state);
    APP_ALARM_InsertSorted(node, new_state, true);
}

// ---- Start-up
// ------------------------------------------------------------------------------------

void EmptyList() {
    // Resets every record to none with its fixed identity and every node to no slot, but leaves
    // the free stack empty and touches neither g_display nor g_change_flags; callers refill the
    // stack.
    for (std::uint16_t record = 0; record < ALARM_RECORD_COUNT; ++record) {
        const Identity& identity = kIdentities[record];
        g_records[record] = {.stamp = 0,
                             .value = 0.0f,
                             .state = ALARM_STATE_NONE,
                             .source = identity.source,
                             .kind = identity.kind,
                             .code = identity.code};
        g_nodes[record] = {.next = nullptr, .record = record, .slot = ALARM_NO_SLOT};
    }
    for (std::uint8_t list = 0; list < kListCount; ++list) {
        g_heads[list] = {.next = nullptr, .record = ALARM_NO_SLOT, .slot = ALARM_NO_SLOT};
        g_counts[list] = 0;
    }
    g_boundary = nullptr;
    g_free_count = 0;
}

// A mark is "ABCD" at one of the positions 0-5, behind the decimal digits of its number.
bool APP_ALARM_ParseLayoutMark(const char (&text)[kMarkSize], std::int32_t* number) {
    // Example: "321ABCD" matches at position 3 and gives 321, and "ABCD" alone gives 0; the first
    // position holding the tag decides, and a non-digit in front of it returns false without
    // trying later positions, leaving number unchanged.
    for (std::size_t at = 0; at <= kMarkTagLastStart; ++at) {
        if (std::memcmp(text + at, kMarkTag, kMarkTagLength) != 0) {
            continue;
        }
        std::int32_t value = 0;
        for (std::size_t i = 0; i < at; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            value = value * 10 + (text[i] - '0');
        }
        *number = value;
        return true;
    }
    return false;
}

// Every range must hold at least one record per instance, or the marks cannot be used to remap.
bool LayoutUsable(const Layout& layout) {
    // Example: a set-point range of 5 records over 6 instances gives 5 / 6 = 0 and is refused, as
    // is a negative size from marks out of order. This also keeps the per-instance size that Remap
    // divides by above zero.
    for (const RangeRow& range : kRanges) {
        const std::int32_t size = layout.marks[range.mark + 1] - layout.marks[range.mark];
        if (size / range.instances <= 0) {
            return false;
        }
    }
    return true;
}

Layout ReadLayout() {
    // A mark that is missing or does not parse keeps its current value; if the mix is not usable
    // the whole current layout is returned, and Remap then keeps every record number as it is.
    Layout stored = kCurrentLayout;
    for (std::uint8_t i = 0; i < std::size(stored.marks); ++i) {
        char text[kMarkSize] = {};
        APP_CONFDATA_GetParam(kParamMarkFirst + i, APP_CONFDATA_ELEMENT_SINGLE, text, sizeof text);
        std::int32_t number = 0;
        if (APP_ALARM_ParseLayoutMark(text, &number)) {
            stored.marks[i] = number;
        }
    }
    return LayoutUsable(stored) ? stored : kCurrentLayout;
}

void WriteCurrentLayout() {
    bool changed = false;
    for (std::uint8_t i = 0; i < std::size(kCurrentLayout.marks); ++i) {
        char text[kMarkSize] = {};
        // Each mark becomes its decimal digits followed by the tag, zero-padded to kMarkSize, e.g.
        // 1 becomes "1ABCD"; a parameter is written only when its ten bytes differ, and the
        // settings are marked dirty once if any changed.
        char* end = std::to_chars(text, text + kMarkSize, kCurrentLayout.marks[i]).ptr;
        std::memcpy(end, kMarkTag, kMarkTagLength);
        char old[kMarkSize] = {};
        APP_CONFDATA_GetParam(kParamMarkFirst + i, APP_CONFDATA_ELEMENT_SINGLE, old, sizeof old);
        if (std::memcmp(old, text, kMarkSize) != 0) {
            APP_CONFDATA_SetParam(kParamMarkFirst + i, APP_CONFDATA_ELEMENT_SINGLE, text,
                                  sizeof text);
            changed = true;
        }
    }
    if (changed) {
        APP_CONFDATA_SetSettingsDirty(1);
    }
}

// A record of the stored layout in the current one: same range, instance and place in the
// instance. Record 0 and records in front of every range stay.
bool Remap(std::int32_t old, const Layout& stored, std::int32_t* remapped) {
    *remapped = old;
    if (old == 0) {
        return true;
    }
    for (const RangeRow& range : kRanges) {
        const std::int32_t start = stored.marks[range.mark];
        if (start > old) {
            continue;
        }
        // Example: with stored marks 1 and 321 and current ones 1 and 329, the channel size goes
        // from 160 to 164, and old record 170 gives instance 169 / 160 = 1 and 169 + 1 + 1 x 4 =
        // 174, local 10 of channel 1 in both layouts.
        const std::int32_t size = (stored.marks[range.mark + 1] - start) / range.instances;
        const std::int32_t new_start = kCurrentLayout.marks[range.mark];
        const std::int32_t new_size =
            (kCurrentLayout.marks[range.mark + 1] - new_start) / range.instances;
        const std::int32_t instance = (old - start) / size;
        *remapped = old - start + new_start + instance * (new_size - size);
        break;
    }
    // A result outside 0 to ALARM_RECORD_COUNT - 1 is refused, so RestoreSlot never indexes past
    // the tables.
    return *remapped >= 0 && *remapped < ALARM_RECORD_COUNT;
}

template <typename T>
std::uint8_t ReadEntry(std::uint16_t id, std::uint16_t slot, T* value) {
    // Reads element slot of parameter id into value, sized by T, and returns
    // APP_CONFDATA_GetParam's result.
    return APP_CONFDATA_GetParam(id, slot, value, sizeof *value);
}

std::uint8_t RestoreSlot(std::uint16_t slot, const Layout& stored, bool* seen) {
    std::uint16_t record = ALARM_NO_SLOT;
    std::uint32_t stamp = 0;
    std::uint8_t state = 0;
    float value = 0.0f;
    // All four reads run even when one fails, and their results are ANDed into the return value.
    std::uint8_t result = ReadEntry(kParamRecord, slot, &record);
    result &= ReadEntry(kParamStamp, slot, &stamp);
    result &= ReadEntry(kParamState, slot, &state);
    result &= ReadEntry(kParamValue, slot, &value);
    // An empty entry goes straight onto the free stack; slots are restored in rising order, so the
    // highest empty slot is handed out first.
    if (record == ALARM_NO_SLOT) {
        g_free_slots[g_free_count++] = slot;
        return result;
    }
    std::int32_t remapped = 0;
    // The && chain stops before seen is indexed when Remap fails; the stored state must be active,
    // acknowledged or gone, since state none has no list.
    const bool usable = Remap(record, stored, &remapped) && !seen[remapped] &&
                        state >= ALARM_STATE_ACTIVE && state <= ALARM_STATE_GONE;
    if (!usable) {
        APP_ALARM_ReleaseSlot(slot);  // the entry would index past the table or link a record twice
        return result;
    }
    seen[remapped] = true;
    AlarmRecord& entry = g_records[remapped];
    entry.stamp = stamp;
    entry.state = state;
    entry.value = value;
    ListNode& node = g_nodes[remapped];
    node.slot = slot;
    // The entry is rewritten only when the record number changed, so it then holds the current
    // numbering; the boundary is left for Initialize to set after the last slot.
    APP_ALARM_InsertSorted(node, state, remapped != record);
    return result;
}

void WriteEntry(std::uint16_t slot, std::uint16_t record) {
    // Writes the slot's four parameters from the record's current fields and marks the settings
    // dirty; RestoreSlot reads them back at the next start.
    const AlarmRecord& entry = g_records[record];
    std::uint32_t stamp = entry.stamp;
    float value = entry.value;
    std::uint8_t state = entry.state;
    APP_CONFDATA_SetParam(kParamRecord, slot, &record, sizeof record);
    APP_CONFDATA_SetParam(kParamStamp, slot, &stamp, sizeof stamp);
    APP_CONFDATA_SetParam(kParamValue, slot, &value, sizeof value);
    APP_CONFDATA_SetParam(kParamState, slot, &state, sizeof state);
    APP_CONFDATA_SetSettingsDirty(1);
}

void WriteEmptyEntry(std::uint16_t slot) {
    // The record number ALARM_NO_SLOT is what RestoreSlot reads as an empty slot; stamp, value and
    // state are zeroed.
    std::uint16_t record = ALARM_NO_SLOT;
    std::uint32_t stamp = 0;
    float value = 0.0f;
    std::uint8_t state = 0;
    APP_CONFDATA_SetParam(kParamRecord, slot, &record, sizeof record);
    APP_CONFDATA_SetParam(kParamStamp, slot, &stamp, sizeof stamp);
    APP_CONFDATA_SetParam(kParamValue, slot, &value, sizeof value);
    APP_CONFDATA_SetParam(kParamState, slot, &state, sizeof state);
    APP_CONFDATA_SetSettingsDirty(1);
}

}  // namespace
