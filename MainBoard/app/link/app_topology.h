// Board and channel topology: which sensor boards the transmitter has, which board ports each
// board offers and of which kind, which sensor positions belong to which channel, and the counts
// that the rest of the firmware loops over. Fixed once at start-up from the board type and
// variant (parameter PARAM_BOARD_CONFIG) and never changed while the system runs. Also the
// per-channel configuration (ChannelConfig) and the per-position sensor records (SensorRecord).
//
// Terms. A board is a sensor board on the board link, addressed by its board index 0..2 (its
// place in the board list) or its board number 1..3 (which gives its link address, see
// app_link_frame.h). A board port 0..9 is a numbered function of a board, of a LinkKind that
// the board's BoardTypeTable row gives. A sensor position is a board port of kind 0-2 and is
// named by its position key 0..5 (a ChannelRecord); a board endpoint is the board-functions port
// of a board and is named by its endpoint key 0..2 (a MeasPointRecord). Link requests name
// positions and endpoints by key, never a channel.
//
// The constant tables (BoardTypeTable, BoardTopologyTable) are kept apart from the topology in
// use, so that tests and the front end can set up other topologies (APP_CHANNEL_SetupTopology).
//
// Threads: the application task ("T_ApplMain") and the start-up before it; no lock. The front
// end's dialog thread may read the board type and variant at any time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// ---- Capacities and sentinels ---------------------------------------------------------------

inline constexpr std::uint8_t APP_CHANNEL_BOARD_MAX = 3;
inline constexpr std::uint8_t APP_CHANNEL_BOARD_PORT_MAX = 10;
inline constexpr std::uint8_t APP_CHANNEL_POSITION_MAX = 6;
inline constexpr std::uint8_t APP_CHANNEL_ENDPOINT_MAX = 3;
inline constexpr std::uint8_t APP_CHANNEL_CHANNEL_MAX = 2;
inline constexpr std::uint8_t APP_CHANNEL_SET_POINT_MAX = 6;
inline constexpr std::uint8_t APP_CHANNEL_MEASUREMENT_MAX = 8;
inline constexpr std::uint8_t APP_CHANNEL_CURRENT_INPUT_MAX = 1;
inline constexpr std::uint8_t APP_CHANNEL_VARIANT_COUNT = 5;

inline constexpr std::uint8_t APP_CHANNEL_KEY_NONE = 6;       // no sensor position
inline constexpr std::uint8_t APP_CHANNEL_BOARD_NONE = 3;     // no board
inline constexpr std::uint8_t APP_CHANNEL_ENDPOINT_NONE = 3;  // no board endpoint
inline constexpr std::uint8_t APP_CHANNEL_CHANNEL_NONE = 255;

// ---- Board type -----------------------------------------------------------------------------

enum BoardTypeCode : std::uint8_t {
    BOARD_TYPE_NONE = 0,    // no sensor board: three board endpoints, no sensor channel
    BOARD_TYPE_SENSOR = 1,  // one sensor board with one channel; variants 0..4
    BOARD_TYPE_COUNT = 2,
};

// The board configuration every start makes sure of (PARAM_BOARD_CONFIG, two characters, no
// terminator in the store): board type 1, variant 0.
inline constexpr char APP_CHANNEL_FACTORY_BOARD_CONFIG[] = "11";

// Decodes a board configuration text (config_size bytes, at least 2): BoardType = the place of
// its first character in "01" (1 when not found); BoardVariant = the place of its second
// character in "12345" (0 when not found). Returns 1 with both set, 0 (nothing set) for a missing
// argument or config_size below 2. Pure; any thread.
std::uint8_t APP_CHANNEL_DecodeBoardConfig(const char* config, std::size_t config_size,
                                           std::uint8_t* board_type, std::uint8_t* board_variant);
// Sets BoardType and BoardVariant (one 16-bit store, so a reader never sees a mixed pair) and
// selects AllowedSensorTypes by the variant. Returns 1, or 0 with nothing changed for a type
// above 1 or a variant above 4. Start-up.
std::uint8_t APP_CHANNEL_SetBoardType(std::uint8_t board_type, std::uint8_t board_variant);
// Start-up step: reads PARAM_BOARD_CONFIG, decodes it and sets the board type and variant with
// the two functions above. Returns 1; 0 when the parameter could not be read (nothing set).
std::uint8_t APP_CHANNEL_LoadBoardConfig();
// BoardType and BoardVariant (0 and 0 before they are set). Any thread.
std::uint8_t APP_CHANNEL_GetBoardType();
std::uint8_t APP_CHANNEL_GetBoardVariant();
// AllowedSensorTypes: the sensor type codes a digital sensor may report with this variant, in
// table order (0xF1 is the optical O2 sensor of old firmware). Variants 0 and 3: 6 types; 1 and 4:
// 12; 2: 15. The span refers to constant data. Application task.
std::span<const std::uint8_t> APP_CHANNEL_GetAllowedSensorTypes();
bool APP_CHANNEL_IsSensorTypeAllowed(std::uint8_t sensor_type);

// ---- Constant tables ------------------------------------------------------------------------

// LINK_KIND of a board port: which board messages serve it.
enum LinkKind : std::uint8_t {
    LINK_KIND_COMMAND_SENSOR = 0,  // command sensor position (message 300)
    LINK_KIND_ANALOG = 1,          // analog position (100-107)
    LINK_KIND_MEMORY_SENSOR = 2,   // memory-page sensor position (200-204)
    LINK_KIND_BOARD = 3,           // board functions (404-412)
    LINK_KIND_NONE = 4,
};

// A BoardTypeTable row: the board ports of one kind of board and the compatibility version such a
// board must report. Ports from port_count on are LINK_KIND_NONE.
struct BoardTypeRow {
    std::uint8_t row;  // its own index
    std::uint8_t port_count;
    std::uint8_t kinds[APP_CHANNEL_BOARD_PORT_MAX];
    const char* expected_version;
};
inline constexpr std::uint8_t APP_CHANNEL_BOARD_TYPE_ROWS = 3;
// Row 0: no ports; row 1: board functions only; row 2: the sensor board (board functions, analog,
// memory-page sensor, command sensor).
extern const BoardTypeRow BoardTypeTable[APP_CHANNEL_BOARD_TYPE_ROWS];

// One board of the board list; an unused entry is zero.
struct BoardListEntry {
    std::uint32_t row;    // BoardTypeTable row
    std::uint32_t board;  // board number 1..3
};

// One sensor position.
struct ChannelRecord {
    std::uint32_t row;    // BoardTypeTable row of the board
    std::uint32_t board;  // board number 1..3
    std::uint8_t port;    // board port
    std::uint8_t key;     // position key 0..5: link target and SensorRecord index
    std::uint8_t channel;
    std::uint8_t spare;
};

// One board endpoint.
struct MeasPointRecord {
    std::uint32_t row;
    std::uint32_t board;
    std::uint8_t port;
    std::uint8_t key;     // endpoint key 0..2
    std::uint8_t number;  // endpoint number
    std::uint8_t spare;
};

// The counts the firmware loops over. Before the set-up they are the capacities.
struct TopologyCounts {
    std::uint8_t SensorChannelCount;   // channels with start-up and measurement processing
    std::uint8_t SensorPositionCount;  // ChannelRecords in use
    std::uint8_t SetPointCount;
    std::uint8_t ChannelCount;      // channels configured and shown
    std::uint8_t MeasurementCount;  // 4 x ChannelCount
    std::uint8_t BoardCount;
    std::uint8_t BoardEndpointCount;
    std::uint8_t CurrentInputCount;
};

// Everything one board type fixes. Records beyond the counts are zero.
struct BoardTopology {
    std::uint8_t board_type;
    BoardListEntry boards[APP_CHANNEL_BOARD_MAX];
    ChannelRecord channels[APP_CHANNEL_POSITION_MAX];
    MeasPointRecord meas_points[APP_CHANNEL_ENDPOINT_MAX];
    TopologyCounts counts;
    std::uint8_t variants_without_current_input;  // bit v: variant v has CurrentInputCount 0
    bool keeps_stored_config_code;  // the configuration code is the stored one (PARAM_CONFIG_CODE)
    char config_code_first;         // otherwise: this character,
    char config_code_second[APP_CHANNEL_VARIANT_COUNT];  // then this one by variant
};
extern const BoardTopology BoardTopologyTable[BOARD_TYPE_COUNT];

// ---- Set-up -----------------------------------------------------------------------------------

// The topology set-up for the board type and variant set before (APP_CHANNEL_SetupTopology with
// BoardTopologyTable[BoardType]). Returns its result. Start-up, once the store is ready.
std::uint8_t APP_CHANNEL_SetupBoard();
// Sets up topology for variant (0..4): clears the board list and the position and endpoint
// records, copies the topology's, sets TopologyCounts (CurrentInputCount 0 for the variants the
// topology names) and the configuration code, and marks each listed board expected with the
// compatibility version of its row (board record number - 1; the other records' marks are
// cleared). Returns 1, or 0 with nothing changed when topology is missing, variant is above 4, a
// count exceeds its capacity, MeasurementCount is not 4 x ChannelCount, or a record in use names
// a row above 2, a board number outside 1..3, a key, channel or endpoint number beyond the
// capacity. Start-up; tests.
std::uint8_t APP_CHANNEL_SetupTopology(const BoardTopology* topology, std::uint8_t variant);

// TopologyCounts in use. Application task.
const TopologyCounts& APP_CHANNEL_GetCounts();
// The configuration code the set-up derived (two characters, no terminator): board type 1 gives
// "C" and R, S, T, U or V for variants 0-4; board type 0 keeps the code stored in
// PARAM_CONFIG_CODE. Writes 2 bytes into code (code_size at least 2). Returns 1, 0 (nothing
// written) for a missing buffer or a smaller size. The start-up resets the settings when the
// stored code differs.
std::uint8_t APP_CHANNEL_GetConfigCode(char* code, std::size_t code_size);
// The board list, position records and endpoint records in use (BoardCount, SensorPositionCount
// and BoardEndpointCount entries). The spans refer to the module's records. Application task.
std::span<const BoardListEntry> APP_CHANNEL_GetBoardList();
std::span<const ChannelRecord> APP_CHANNEL_GetChannelRecords();
std::span<const MeasPointRecord> APP_CHANNEL_GetMeasPointRecords();

// ---- Lookups ---------------------------------------------------------------------------------
// All lookups search only the records in use. Application task (and the link master).

// Kind of the position's board port from its board's row; LINK_KIND_NONE (4) when the key is not
// in use or the port lies outside the row.
std::uint8_t APP_CHANNEL_GetSensorKind(std::uint8_t key);
// Kind of board port of board (index); LINK_KIND_NONE for a board not in use or a port outside
// its row.
std::uint8_t APP_CHANNEL_GetBoardPortKind(std::uint8_t board, std::uint8_t port);
// The key on board (index) and port: kind 3 searches the endpoint records, kinds 0-2 the position
// records (the kind itself is not compared with the port's). Returns the key; APP_CHANNEL_KEY_NONE
// (6) when none matches, the board is not in use or kind is 4 or more.
std::uint8_t APP_CHANNEL_FromBoardPort(std::uint8_t kind, std::uint8_t board, std::uint8_t port);
// Where key lies: kind 3 searches the endpoint records, kinds 0-2 the position records; the
// record's board number gives *board (its index in the board list) and its port *port. Returns 0
// only for kind 4 or more or a missing output (nothing written); otherwise 1, also when the key
// or its board is not found, which leaves the outputs unchanged: callers preset them to invalid
// values (the link master refuses such a target).
std::uint8_t APP_CHANNEL_GetBoardPort(std::uint8_t kind, std::uint8_t key, std::uint8_t* board,
                                      std::uint8_t* port);
// The channel's position whose board port has kind (0-2): *board (index), *row and *port. False
// (nothing written) for kind 3 or more, a missing output, or no such position. Used by the
// simulator's sensor pages.
bool APP_CHANNEL_FindBySensorKind(std::uint8_t kind, std::uint8_t channel, std::uint8_t* board,
                                  std::uint8_t* row, std::uint8_t* port);
// Board index of channel: through its first position record, else the endpoint record of that
// number; APP_CHANNEL_BOARD_NONE (3) when none. Calibration reads the board's connected word
// (APP_BOARD_GetConnected) through it.
std::uint8_t APP_CHANNEL_GetBoardIndex(std::uint8_t channel);
// Board index of the endpoint with key; APP_CHANNEL_BOARD_NONE (3) when none.
std::uint8_t APP_CHANNEL_GetMeasPointBoard(std::uint8_t key);
// Endpoint key of board (index): the endpoint record on that board's number;
// APP_CHANNEL_ENDPOINT_NONE (3) when none. The target of board jobs (identification).
std::uint8_t APP_CHANNEL_GetBoardEndpointKey(std::uint8_t board);
// Channel of the position with key; APP_CHANNEL_CHANNEL_NONE (255) when none.
std::uint8_t APP_CHANNEL_GetPositionChannel(std::uint8_t key);

// ---- Link master lists ------------------------------------------------------------------------

// A board's board ports of one group, served round robin: group 0 the sensor positions (kinds
// 0-2), group 1 the board functions (kind 3).
struct LinkBoardPortList {
    std::uint8_t ports[APP_CHANNEL_BOARD_PORT_MAX];
    std::uint8_t count;
    std::uint8_t cursor;
};
// The boards one link port serves in turn: unused places hold APP_CHANNEL_BOARD_NONE.
struct LinkPortSchedule {
    std::uint8_t boards[APP_CHANNEL_BOARD_MAX];
    std::uint8_t count;
    std::uint8_t cursor;
};

// Fills board's (index) two lists from its row: ports 0..9 in order, up to the first port of kind
// 4 or more; cursors 0. Returns 1; 0 for a missing list, and for a board not in use (both lists
// then empty). Start-up.
std::uint8_t APP_CHANNEL_BuildBoardPortLists(std::uint8_t board, LinkBoardPortList* sensor_ports,
                                             LinkBoardPortList* board_ports);
// Fills the schedule of link port 0: the boards of the list in order, count BoardCount, cursor 0
// (board type 1: {0, 3, 3}, 1; board type 0: {0, 1, 2}, 3). Returns 1, 0 for a missing schedule.
// Start-up.
std::uint8_t APP_CHANNEL_BuildPortSchedule(LinkPortSchedule* schedule);

// ---- Channel configuration and sensor records -----------------------------------------------

// One channel's configuration as stored in the parameter store; the settings loaders fill it,
// the screens edit a copy and write it back.
struct ChannelConfig {
    char label[8];                     // up to 7 characters and a zero byte (parameter 78)
    std::uint8_t sensor_type_analog;   // parameter 79, element 2 x channel
    std::uint8_t sensor_type_digital;  // parameter 79, element 2 x channel + 1
    std::uint8_t sensor_mode;          // 0 analog, 1 digital (parameter 77)
    std::uint8_t option;               // 0 or 1 (parameter 80)
};

// Copies channel's (0..1) configuration into *config. Returns 1, 0 for a channel above 1 or a
// missing config.
std::uint8_t APP_CHANNEL_GetConfig(std::uint8_t channel, ChannelConfig* config);
// Replaces channel's configuration (RAM only; the settings savers store it). Returns 1, or 0 with
// nothing changed for a channel above 1, a label without a zero byte, a mode or option above 1.
std::uint8_t APP_CHANNEL_SetConfig(std::uint8_t channel, const ChannelConfig& config);
// The channel's configured sensor type: the type entry of its mode. 255 for a channel above 1.
std::uint8_t APP_CHANNEL_GetConfiguredType(std::uint8_t channel);
// The channel's sensor interface selector (ChannelConfig::sensor_mode: 0 analog, 1 digital) as
// APP_CHANNEL_SetConfig last stored it (0 before); 255 for a channel above 1. Any thread: an
// atomic copy, so the front end's dialog thread reads it without racing the application task.
std::uint8_t APP_CHANNEL_GetSensorMode(std::uint8_t channel);

// One sensor position's sensor, filled by sensor identification and by the channel start-up.
struct SensorRecord {
    char model[17];
    char serial[18];
    char text1[10];
    char version1[12];
    char version2[12];
    std::uint8_t spare1;
    std::uint8_t sensor_type;       // SENSOR_TYPE_* code reported (0..21, 0xE0-0xE2, 0xF1)
    std::uint8_t sub_kind;          // class byte reported by the sensor
    std::uint8_t variant[22];       // variant and option bytes of the identification
    std::uint8_t installation[12];  // installation block (memory-page sensors; TDL gas options)
    std::uint8_t mode;              // 0 analog position, 1 digital position
    std::uint8_t protocol_kind;     // LinkKind of the board port: 0, 1 or 2
    std::uint8_t candidate;         // 1 while the position takes part in identification
    std::uint8_t answer_state;      // 0 not asked yet, 1 nothing connected, 3 sensor present
    std::uint8_t changed;           // 1 when the answer state changed in the current scan
    std::uint8_t spare2;
};

// The sensor record of position key (0..5); none for another key. The record stays valid for the
// program's life; its writers are the identification and the channel start-up. Application task.
SensorRecord* APP_CHANNEL_GetPositionRecord(std::uint8_t key);
// Stores text as the serial number of position key's sensor record: up to 17 characters, the
// rest of the field zero; a text of fewer than 7 characters is right-aligned in 7, padded on the
// left with '0' ("12" gives "0000012", an empty text "0000000"). Result 1, or 0 with nothing
// changed for a key above 5 or no text. Application task.
std::uint8_t APP_CHANNEL_SetSensorSerial(std::uint8_t key, const char* text);
