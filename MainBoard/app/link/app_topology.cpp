/*
 * Holds the board's layout: which boards exist, what their ports are, and which sensor positions
 * and measurement endpoints they carry. It also translates between board indexes, board numbers,
 * ports and keys. A two-character stored code is decoded into a board type and a variant. The
 * variant picks the allowed sensor-type list, and the type picks a row of BoardTopologyTable.
 * APP_CHANNEL_SetupTopology checks that row, copies its records into the module arrays with the
 * rest zero-filled, sets the config code and registers the expected boards. Lookups scan only the
 * first counts of each array, so they give the current layout only after set-up has run following
 * APP_CHANNEL_SetBoardType. Per-channel configurations and per-position sensor records are also
 * kept here, indexed directly by channel and by key, with no link to the topology.
 */
#include "app_topology.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

#include "app_board.h"
#include "app_confdata.h"

namespace {

constexpr std::uint8_t kNone = LINK_KIND_NONE;
// The position of a character in this string is the board type, so '0' decodes to 0 and '1' to 1.
constexpr std::string_view kBoardTypeChars = "01";
// The position of a character is the variant, so '1' decodes to variant 0 and '5' to variant 4.
constexpr std::string_view kVariantChars = "12345";
constexpr std::uint8_t kUnknownBoardType = BOARD_TYPE_SENSOR;
constexpr std::uint8_t kMeasurementsPerChannel = 4;
constexpr std::size_t kConfigCodeSize = 2;
constexpr std::uint8_t kModeDigital = 1;

// The counts in force before any set-up. With them, the list getters cover the whole zero-filled
// arrays, and every record has board number 0, which the key searches skip.
constexpr TopologyCounts kCapacities = {
    .SensorChannelCount = APP_CHANNEL_CHANNEL_MAX,
    .SensorPositionCount = APP_CHANNEL_POSITION_MAX,
    .SetPointCount = APP_CHANNEL_SET_POINT_MAX,
    .ChannelCount = APP_CHANNEL_CHANNEL_MAX,
    .MeasurementCount = APP_CHANNEL_MEASUREMENT_MAX,
    .BoardCount = APP_CHANNEL_BOARD_MAX,
    .BoardEndpointCount = APP_CHANNEL_ENDPOINT_MAX,
    .CurrentInputCount = APP_CHANNEL_CURRENT_INPUT_MAX,
};

// AllowedSensorTypes by variant; 0xF1 is the optical O2 sensor of old firmware.
constexpr std::uint8_t kTypesBasic[] = {0, 14, 8, 7, 5, 6};
constexpr std::uint8_t kTypesExtended[] = {0, 14, 16, 1, 2, 13, 8, 7, 5, 6, 12, 0xF1};
constexpr std::uint8_t kTypesFull[] = {0, 14, 16, 2, 1, 3, 13, 8, 7, 5, 6, 12, 0xF1, 17, 21};

struct AllowedTypesRow {
    std::uint8_t variant;
    std::span<const std::uint8_t> types;
};
// Indexed by variant, as the static_asserts below check. Variants 3 and 4 reuse the basic and
// extended lists.
constexpr AllowedTypesRow kAllowedTypes[] = {
    {.variant = 0, .types = kTypesBasic},    {.variant = 1, .types = kTypesExtended},
    {.variant = 2, .types = kTypesFull},     {.variant = 3, .types = kTypesBasic},
    {.variant = 4, .types = kTypesExtended},
};
static_assert(std::size(kAllowedTypes) == APP_CHANNEL_VARIANT_COUNT);
static_assert(kAllowedTypes[0].variant == 0 && kAllowedTypes[1].variant == 1 &&
              kAllowedTypes[2].variant == 2 && kAllowedTypes[3].variant == 3 &&
              kAllowedTypes[4].variant == 4);

}  // namespace

// Board kinds by row. kinds gives the link kind of each port, and entries at or past port_count
// are never read because PortKind stops at port_count. expected_version is passed unchanged to
// APP_BOARD_SetExpected for each board placed on that row.
constexpr BoardTypeRow BoardTypeTable[APP_CHANNEL_BOARD_TYPE_ROWS] = {
    {.row = 0,
     .port_count = 0,
     .kinds = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
     .expected_version = "0.00.00"},
    {.row = 1,
     .port_count = 1,
     .kinds = {LINK_KIND_BOARD, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
     .expected_version = "*.**.**"},
    {.row = 2,
     .port_count = 4,
     .kinds = {LINK_KIND_BOARD, LINK_KIND_ANALOG, LINK_KIND_MEMORY_SENSOR, LINK_KIND_COMMAND_SENSOR,
               kNone, kNone, kNone, kNone, kNone, kNone},
     .expected_version = "0.0.01"},
};
static_assert(BoardTypeTable[0].row == 0 && BoardTypeTable[1].row == 1 &&
              BoardTypeTable[2].row == 2);

// Indexed by board type; APP_CHANNEL_SetupBoard picks a row with APP_CHANNEL_GetBoardType().
// Records name a BoardTypeTable row and a 1-based board number. The first topology has three
// one-port boards with no channels and keeps the stored config code. The second has one four-port
// board whose ports 1 to 3 are sensor positions 0 to 2 of channel 0, and port 0 is endpoint 0.
constexpr BoardTopology BoardTopologyTable[BOARD_TYPE_COUNT] = {
    {
        .board_type = BOARD_TYPE_NONE,
        .boards = {{.row = 1, .board = 1}, {.row = 1, .board = 2}, {.row = 1, .board = 3}},
        .channels = {},
        .meas_points = {{.row = 1, .board = 1, .port = 0, .key = 0, .number = 0},
                        {.row = 1, .board = 2, .port = 0, .key = 1, .number = 1},
                        {.row = 1, .board = 3, .port = 0, .key = 2, .number = 2}},
        .counts = {.SensorChannelCount = 0,
                   .SensorPositionCount = 0,
                   .SetPointCount = 0,
                   .ChannelCount = 0,
                   .MeasurementCount = 0,
                   .BoardCount = 3,
                   .BoardEndpointCount = 3,
                   .CurrentInputCount = 1},
        .variants_without_current_input = 0,
        .keeps_stored_config_code = true,
        .config_code_first = '\0',
        .config_code_second = {},
    },
    {
        .board_type = BOARD_TYPE_SENSOR,
        .boards = {{.row = 2, .board = 1}},
        .channels = {{.row = 2, .board = 1, .port = 1, .key = 0, .channel = 0},
                     {.row = 2, .board = 1, .port = 2, .key = 1, .channel = 0},
                     {.row = 2, .board = 1, .port = 3, .key = 2, .channel = 0}},
        .meas_points = {{.row = 2, .board = 1, .port = 0, .key = 0, .number = 0}},
        .counts = {.SensorChannelCount = 1,
                   .SensorPositionCount = 3,
                   .SetPointCount = 6,
                   .ChannelCount = 1,
                   .MeasurementCount = 4,
                   .BoardCount = 1,
                   .BoardEndpointCount = 1,
                   .CurrentInputCount = 1},
        .variants_without_current_input = 1 << 0 | 1 << 3,
        .keeps_stored_config_code = false,
        .config_code_first = 'C',
        .config_code_second = {'R', 'S', 'T', 'U', 'V'},
    },
};
static_assert(BoardTopologyTable[0].board_type == BOARD_TYPE_NONE &&
              BoardTopologyTable[1].board_type == BOARD_TYPE_SENSOR);

namespace {

// Entries past g_counts.BoardCount stay zero after set-up, so board number 0 marks an unused slot.
BoardListEntry g_boards[APP_CHANNEL_BOARD_MAX];
ChannelRecord g_channels[APP_CHANNEL_POSITION_MAX];
MeasPointRecord g_meas_points[APP_CHANNEL_ENDPOINT_MAX];
TopologyCounts g_counts = kCapacities;
char g_config_code[kConfigCodeSize];
// BoardType in the low byte, BoardVariant in the high byte; the front end reads it.
std::atomic<std::uint16_t> g_board_word{0};
// The basic list until APP_CHANNEL_SetBoardType runs. This span is a plain variable, unlike
// g_board_word.
std::span<const std::uint8_t> g_allowed_types = kTypesBasic;
// Indexed by channel number and not reset by topology set-up.
ChannelConfig g_configs[APP_CHANNEL_CHANNEL_MAX];
// Copies of each configuration's sensor_mode for readers on other threads.
std::atomic<std::uint8_t> g_sensor_modes[APP_CHANNEL_CHANNEL_MAX] = {};
// Indexed directly by position key (see APP_CHANNEL_GetPositionRecord), not through g_channels.
SensorRecord g_sensors[APP_CHANNEL_POSITION_MAX];

bool TopologyIsValid(const BoardTopology& topology);
bool PlaceIsValid(std::uint32_t row, std::uint32_t board);
std::uint8_t PortKind(std::uint32_t row, std::uint8_t port);
std::uint8_t BoardIndexOf(std::uint32_t number);
std::uint32_t BoardNumberOf(std::uint8_t board);
const ChannelRecord* FindPosition(std::uint8_t key);
const MeasPointRecord* FindEndpoint(std::uint8_t key);
void SetConfigCode(const BoardTopology& topology, std::uint8_t variant);
void MarkExpectedBoards();

}  // namespace

// Characters that are not in the tables still decode: an unknown type becomes kUnknownBoardType
// and an unknown variant becomes 0. The result is 0 only for bad arguments. Example: "13" gives
// type 1 (index of '1' in "01") and variant 2 (index of '3' in "12345").
std::uint8_t APP_CHANNEL_DecodeBoardConfig(const char* config, std::size_t config_size,
                                           std::uint8_t* board_type, std::uint8_t* board_variant) {
    if (config == nullptr || config_size < kConfigCodeSize || board_type == nullptr ||
        board_variant == nullptr) {
        return 0;
    }
    const std::size_t type = kBoardTypeChars.find(config[0]);
    const std::size_t variant = kVariantChars.find(config[1]);
    *board_type =
        type == std::string_view::npos ? kUnknownBoardType : static_cast<std::uint8_t>(type);
    *board_variant = variant == std::string_view::npos ? 0 : static_cast<std::uint8_t>(variant);
    return 1;
}

// The allowed list is switched before the packed word is published. For example, type 1 with
// variant 2 stores 2 << 8 | 1 = 0x0201.
std::uint8_t APP_CHANNEL_SetBoardType(std::uint8_t board_type, std::uint8_t board_variant) {
    if (board_type >= BOARD_TYPE_COUNT || board_variant >= APP_CHANNEL_VARIANT_COUNT) {
        return 0;
    }
    g_allowed_types = kAllowedTypes[board_variant].types;
    g_board_word.store(static_cast<std::uint16_t>(board_variant << 8 | board_type),
                       std::memory_order_release);
    return 1;
}

// Fails only if the parameter read does not return 1. Decoding cannot fail here because the buffer
// is valid and two bytes long, so its result is not checked.
std::uint8_t APP_CHANNEL_LoadBoardConfig() {
    char config[kConfigCodeSize] = {};
    if (APP_CONFDATA_GetParam(PARAM_BOARD_CONFIG, APP_CONFDATA_ELEMENT_SINGLE, config,
                              sizeof config) != 1) {
        return 0;
    }
    std::uint8_t type = 0;
    std::uint8_t variant = 0;
    APP_CHANNEL_DecodeBoardConfig(config, sizeof config, &type, &variant);
    return APP_CHANNEL_SetBoardType(type, variant);
}

std::uint8_t APP_CHANNEL_GetBoardType() {
    return static_cast<std::uint8_t>(g_board_word.load(std::memory_order_acquire) & 0xFF);
}

std::uint8_t APP_CHANNEL_GetBoardVariant() {
    return static_cast<std::uint8_t>(g_board_word.load(std::memory_order_acquire) >> 8);
}

std::span<const std::uint8_t> APP_CHANNEL_GetAllowedSensorTypes() {
    return g_allowed_types;
}

// A linear search of the current variant's list; 0 is in every list.
bool APP_CHANNEL_IsSensorTypeAllowed(std::uint8_t sensor_type) {
    return std::find(g_allowed_types.begin(), g_allowed_types.end(), sensor_type) !=
           g_allowed_types.end();
}

// The board type from APP_CHANNEL_SetBoardType is always below BOARD_TYPE_COUNT, so the table
// index stays in range.
std::uint8_t APP_CHANNEL_SetupBoard() {
    return APP_CHANNEL_SetupTopology(&BoardTopologyTable[APP_CHANNEL_GetBoardType()],
                                     APP_CHANNEL_GetBoardVariant());
}

// Returns 0 without touching any state when the topology fails the checks.
std::uint8_t APP_CHANNEL_SetupTopology(const BoardTopology* topology, std::uint8_t variant) {
    if (topology == nullptr || variant >= APP_CHANNEL_VARIANT_COUNT ||
        !TopologyIsValid(*topology)) {
        return 0;
    }
    // Clearing first leaves slots past each count at board number 0, so stale records from an
    // earlier layout cannot be found.
    std::fill(std::begin(g_boards), std::end(g_boards), BoardListEntry{});
    std::fill(std::begin(g_channels), std::end(g_channels), ChannelRecord{});
    std::fill(std::begin(g_meas_points), std::end(g_meas_points), MeasPointRecord{});
    const TopologyCounts& counts = topology->counts;
    std::copy_n(topology->boards, counts.BoardCount, g_boards);
    std::copy_n(topology->channels, counts.SensorPositionCount, g_channels);
    std::copy_n(topology->meas_points, counts.BoardEndpointCount, g_meas_points);
    // g_counts must be set before MarkExpectedBoards, which walks APP_CHANNEL_GetBoardList and so
    // depends on BoardCount.
    g_counts = counts;
    // A bit per variant. For the sensor topology the mask is 0b1001, so variant 3 gives (0b1001 >>
    // 3) & 1 = 1 and has no current input, while variant 1 gives 0 and keeps its one input.
    if ((topology->variants_without_current_input >> variant & 1) != 0) {
        g_counts.CurrentInputCount = 0;
    }
    SetConfigCode(*topology, variant);
    MarkExpectedBoards();
    return 1;
}

const TopologyCounts& APP_CHANNEL_GetCounts() {
    return g_counts;
}

// Copies exactly two characters with no terminator, so code need not have room for one.
std::uint8_t APP_CHANNEL_GetConfigCode(char* code, std::size_t code_size) {
    if (code == nullptr || code_size < kConfigCodeSize) {
        return 0;
    }
    std::memcpy(code, g_config_code, kConfigCodeSize);
    return 1;
}

std::span<const BoardListEntry> APP_CHANNEL_GetBoardList() {
    return {g_boards, g_counts.BoardCount};
}

std::span<const ChannelRecord> APP_CHANNEL_GetChannelRecords() {
    return {g_channels, g_counts.SensorPositionCount};
}

std::span<const MeasPointRecord> APP_CHANNEL_GetMeasPointRecords() {
    return {g_meas_points, g_counts.BoardEndpointCount};
}

// Kind of the port that holds position key. In the sensor topology, key 2 is row 2, port 3, which
// is LINK_KIND_COMMAND_SENSOR.
std::uint8_t APP_CHANNEL_GetSensorKind(std::uint8_t key) {
    const ChannelRecord* record = FindPosition(key);
    return record != nullptr ? PortKind(record->row, record->port) : kNone;
}

std::uint8_t APP_CHANNEL_GetBoardPortKind(std::uint8_t board, std::uint8_t port) {
    if (BoardNumberOf(board) == 0) {
        return kNone;
    }
    return PortKind(g_boards[board].row, port);
}

// Kinds are compared by order: values at or above kNone are rejected. LINK_KIND_BOARD searches
// endpoints, and every lower kind searches positions by board number and port without checking
// that the port's kind matches.
std::uint8_t APP_CHANNEL_FromBoardPort(std::uint8_t kind, std::uint8_t board, std::uint8_t port) {
    const std::uint32_t number = BoardNumberOf(board);
    if (kind >= kNone || number == 0) {
        return APP_CHANNEL_KEY_NONE;
    }
    if (kind == LINK_KIND_BOARD) {
        for (const MeasPointRecord& record : APP_CHANNEL_GetMeasPointRecords()) {
            if (record.board == number && record.port == port) {
                return record.key;
            }
        }
        return APP_CHANNEL_KEY_NONE;
    }
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        if (record.board == number && record.port == port) {
            return record.key;
        }
    }
    return APP_CHANNEL_KEY_NONE;
}

// The outputs are written only when the found record's board number is in the board list. If no
// record is found, or its board is not listed, they keep their previous values and the result is
// still 1.
std::uint8_t APP_CHANNEL_GetBoardPort(std::uint8_t kind, std::uint8_t key, std::uint8_t* board,
                                      std::uint8_t* port) {
    if (kind >= kNone || board == nullptr || port == nullptr) {
        return 0;
    }
    std::uint32_t number = 0;
    std::uint8_t record_port = 0;
    if (kind == LINK_KIND_BOARD) {
        if (const MeasPointRecord* record = FindEndpoint(key)) {
            number = record->board;
            record_port = record->port;
        }
    } else if (const ChannelRecord* record = FindPosition(key)) {
        number = record->board;
        record_port = record->port;
    }
    const std::uint8_t index = BoardIndexOf(number);
    if (index != APP_CHANNEL_BOARD_NONE) {
        *board = index;
        *port = record_port;
    }
    return 1;
}

// Only kinds below LINK_KIND_BOARD count as sensor kinds here. The first position of channel that
// sits on a listed board and on a port of that kind wins.
bool APP_CHANNEL_FindBySensorKind(std::uint8_t kind, std::uint8_t channel, std::uint8_t* board,
                                  std::uint8_t* row, std::uint8_t* port) {
    if (kind >= LINK_KIND_BOARD || board == nullptr || row == nullptr || port == nullptr) {
        return false;
    }
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        const std::uint8_t index = BoardIndexOf(record.board);
        if (record.channel == channel && PortKind(record.row, record.port) == kind &&
            index != APP_CHANNEL_BOARD_NONE) {
            *board = index;
            *row = static_cast<std::uint8_t>(record.row);
            *port = record.port;
            return true;
        }
    }
    return false;
}

// Position records are searched by channel before endpoint records are searched by number, so a
// channel value found in both returns the position's board. In the sensor topology, channel 0 maps
// to board number 1 and so to index 0.
std::uint8_t APP_CHANNEL_GetBoardIndex(std::uint8_t channel) {
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        if (record.channel == channel) {
            return BoardIndexOf(record.board);
        }
    }
    for (const MeasPointRecord& record : APP_CHANNEL_GetMeasPointRecords()) {
        if (record.number == channel) {
            return BoardIndexOf(record.board);
        }
    }
    return APP_CHANNEL_BOARD_NONE;
}

std::uint8_t APP_CHANNEL_GetMeasPointBoard(std::uint8_t key) {
    const MeasPointRecord* record = FindEndpoint(key);
    return record != nullptr ? BoardIndexOf(record->board) : APP_CHANNEL_BOARD_NONE;
}

// Returns the key of the first endpoint on the board. An index outside the list gives number 0,
// which the check keeps from matching.
std::uint8_t APP_CHANNEL_GetBoardEndpointKey(std::uint8_t board) {
    const std::uint32_t number = BoardNumberOf(board);
    for (const MeasPointRecord& record : APP_CHANNEL_GetMeasPointRecords()) {
        if (number != 0 && record.board == number) {
            return record.key;
        }
    }
    return APP_CHANNEL_ENDPOINT_NONE;
}

std::uint8_t APP_CHANNEL_GetPositionChannel(std::uint8_t key) {
    const ChannelRecord* record = FindPosition(key);
    return record != nullptr ? record->channel : APP_CHANNEL_CHANNEL_NONE;
}

// Both lists are cleared before the board check, so a failed call leaves them empty. Ports are
// taken in order until the first port of no kind. Row 2 gives board_ports {0} and sensor_ports {1,
// 2, 3}.
std::uint8_t APP_CHANNEL_BuildBoardPortLists(std::uint8_t board, LinkBoardPortList* sensor_ports,
                                             LinkBoardPortList* board_ports) {
    if (sensor_ports == nullptr || board_ports == nullptr) {
        return 0;
    }
    *sensor_ports = LinkBoardPortList{};
    *board_ports = LinkBoardPortList{};
    if (BoardNumberOf(board) == 0) {
        return 0;
    }
    for (std::uint8_t port = 0; port < APP_CHANNEL_BOARD_PORT_MAX; ++port) {
        const std::uint8_t kind = PortKind(g_boards[board].row, port);
        if (kind >= kNone) {
            break;
        }
        LinkBoardPortList& list = kind == LINK_KIND_BOARD ? *board_ports : *sensor_ports;
        list.ports[list.count++] = port;
    }
    return 1;
}

// Lists every board index in list order and fills the remaining slots with APP_CHANNEL_BOARD_NONE.
// The three-board topology gives {0, 1, 2, NONE, ...} with count 3.
std::uint8_t APP_CHANNEL_BuildPortSchedule(LinkPortSchedule* schedule) {
    if (schedule == nullptr) {
        return 0;
    }
    *schedule = LinkPortSchedule{};
    std::fill(std::begin(schedule->boards), std::end(schedule->boards), APP_CHANNEL_BOARD_NONE);
    for (std::uint8_t board = 0; board < g_counts.BoardCount; ++board) {
        schedule->boards[board] = board;
    }
    schedule->count = g_counts.BoardCount;
    return 1;
}

std::uint8_t APP_CHANNEL_GetConfig(std::uint8_t channel, ChannelConfig* config) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX || config == nullptr) {
        return 0;
    }
    *config = g_configs[channel];
    return 1;
}

// The label must hold a terminator inside its array, sensor_mode must be 0 or 1 (kModeDigital),
// and option must be 0 or 1. The full record is stored before the atomic mode copy is published.
std::uint8_t APP_CHANNEL_SetConfig(std::uint8_t channel, const ChannelConfig& config) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX ||
        std::memchr(config.label, '\0', sizeof config.label) == nullptr ||
        config.sensor_mode > kModeDigital || config.option > 1) {
        return 0;
    }
    g_configs[channel] = config;
    g_sensor_modes[channel].store(config.sensor_mode, std::memory_order_release);
    return 1;
}

// A channel out of range returns APP_CHANNEL_CHANNEL_NONE in place of a mode.
std::uint8_t APP_CHANNEL_GetSensorMode(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return APP_CHANNEL_CHANNEL_NONE;
    }
    return g_sensor_modes[channel].load(std::memory_order_acquire);
}

// Mode kModeDigital selects the digital type field, and any other stored mode selects the analog
// one.
std::uint8_t APP_CHANNEL_GetConfiguredType(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return APP_CHANNEL_CHANNEL_NONE;
    }
    const ChannelConfig& config = g_configs[channel];
    return config.sensor_mode == kModeDigital ? config.sensor_type_digital
                                              : config.sensor_type_analog;
}

SensorRecord* APP_CHANNEL_GetPositionRecord(std::uint8_t key) {
    return key < APP_CHANNEL_POSITION_MAX ? &g_sensors[key] : nullptr;
}

// Copies at most the serial buffer size minus one characters, then pads on the left with '0' up to
// kSerialMinimum. For example, "1234" has length 4 and pad 3, so the result is "0001234" followed
// by zeros. Text of seven characters or more is copied unpadded.
std::uint8_t APP_CHANNEL_SetSensorSerial(std::uint8_t key, const char* text) {
    constexpr std::size_t kSerialMinimum = 7;
    if (key >= APP_CHANNEL_POSITION_MAX || text == nullptr) {
        return 0;
    }
    char* serial = g_sensors[key].serial;
    constexpr std::size_t kRoom = sizeof g_sensors[key].serial - 1;
    std::size_t length = 0;
    while (length < kRoom && text[length] != '\0') {
        ++length;
    }
    const std::size_t pad = length < kSerialMinimum ? kSerialMinimum - length : 0;
    std::memset(serial, 0, kRoom + 1);
    std::memset(serial, '0', pad);
    std::memcpy(serial + pad, text, length);
    return 1;
}

namespace {

// Besides the range limits, each channel must come with exactly kMeasurementsPerChannel
// measurements: the sensor topology has 4 = 4 * 1 and the other has 0 = 4 * 0. Only the first
// count entries of each record array are checked.
bool TopologyIsValid(const BoardTopology& topology) {
    const TopologyCounts& counts = topology.counts;
    if (counts.SensorChannelCount > APP_CHANNEL_CHANNEL_MAX ||
        counts.SensorPositionCount > APP_CHANNEL_POSITION_MAX ||
        counts.SetPointCount > APP_CHANNEL_SET_POINT_MAX ||
        counts.ChannelCount > APP_CHANNEL_CHANNEL_MAX ||
        counts.MeasurementCount != kMeasurementsPerChannel * counts.ChannelCount ||
        counts.BoardCount > APP_CHANNEL_BOARD_MAX ||
        counts.BoardEndpointCount > APP_CHANNEL_ENDPOINT_MAX ||
        counts.CurrentInputCount > APP_CHANNEL_CURRENT_INPUT_MAX) {
        return false;
    }
    for (const BoardListEntry& entry : std::span(topology.boards, counts.BoardCount)) {
        if (!PlaceIsValid(entry.row, entry.board)) {
            return false;
        }
    }
    for (const ChannelRecord& record : std::span(topology.channels, counts.SensorPositionCount)) {
        if (!PlaceIsValid(record.row, record.board) || record.key >= APP_CHANNEL_POSITION_MAX ||
            record.channel >= APP_CHANNEL_CHANNEL_MAX) {
            return false;
        }
    }
    for (const MeasPointRecord& record :
         std::span(topology.meas_points, counts.BoardEndpointCount)) {
        if (!PlaceIsValid(record.row, record.board) || record.key >= APP_CHANNEL_ENDPOINT_MAX ||
            record.number >= APP_CHANNEL_ENDPOINT_MAX) {
            return false;
        }
    }
    return true;
}

// Board numbers are 1-based, from 1 to APP_CHANNEL_BOARD_MAX, so that 0 can mean unused and
// MarkExpectedBoards can subtract 1.
bool PlaceIsValid(std::uint32_t row, std::uint32_t board) {
    return row < APP_CHANNEL_BOARD_TYPE_ROWS && board >= 1 && board <= APP_CHANNEL_BOARD_MAX;
}

// The row, port_count and the array bound all limit the port. For row 2, port 3 gives
// LINK_KIND_COMMAND_SENSOR, and port 4 gives kNone because port_count is 4.
std::uint8_t PortKind(std::uint32_t row, std::uint8_t port) {
    if (row >= APP_CHANNEL_BOARD_TYPE_ROWS || port >= BoardTypeTable[row].port_count ||
        port >= APP_CHANNEL_BOARD_PORT_MAX) {
        return kNone;
    }
    return BoardTypeTable[row].kinds[port];
}

// Index of board number in the board list; a zero (unused) number never matches.
std::uint8_t BoardIndexOf(std::uint32_t number) {
    // A linear scan of the listed boards. In the sensor topology, number 1 gives index 0 and any
    // other number gives APP_CHANNEL_BOARD_NONE.
    for (std::uint8_t board = 0; board < g_counts.BoardCount; ++board) {
        if (number != 0 && g_boards[board].board == number) {
            return board;
        }
    }
    return APP_CHANNEL_BOARD_NONE;
}

// Board number of a board index in use, else 0.
std::uint32_t BoardNumberOf(std::uint8_t board) {
    return board < g_counts.BoardCount ? g_boards[board].board : 0;
}

// Skips records with board number 0, which are the zero-filled slots, so key 0 cannot match an
// empty record. The first match wins.
const ChannelRecord* FindPosition(std::uint8_t key) {
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        if (record.board != 0 && record.key == key) {
            return &record;
        }
    }
    return nullptr;
}

const MeasPointRecord* FindEndpoint(std::uint8_t key) {
    for (const MeasPointRecord& record : APP_CHANNEL_GetMeasPointRecords()) {
        if (record.board != 0 && record.key == key) {
            return &record;
        }
    }
    return nullptr;
}

// For other topologies the code is built from the table. The sensor topology with variant 2 gives
// 'C' and config_code_second[2], which is 'T'. The variant is below APP_CHANNEL_VARIANT_COUNT,
// which the set-up checks.
void SetConfigCode(const BoardTopology& topology, std::uint8_t variant) {
    if (topology.keeps_stored_config_code) {
        // Without a board of its own the code stays what the image holds, so settings survive.
        APP_CONFDATA_GetParam(PARAM_CONFIG_CODE, APP_CONFDATA_ELEMENT_SINGLE, g_config_code,
                              sizeof g_config_code);
        return;
    }
    g_config_code[0] = topology.config_code_first;
    g_config_code[1] = topology.config_code_second[variant];
}

// Record of board number n is n - 1; the set-up validated the numbers.
void MarkExpectedBoards() {
    // Expectations from an earlier layout are cleared before the listed boards are added, so
    // boards that were dropped are no longer expected.
    APP_BOARD_ClearExpected();
    for (const BoardListEntry& entry : APP_CHANNEL_GetBoardList()) {
        APP_BOARD_SetExpected(static_cast<std::uint8_t>(entry.board - 1),
                              BoardTypeTable[entry.row].expected_version);
    }
}

}  // namespace
