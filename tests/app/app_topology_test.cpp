// Board and channel topology: counts and configuration codes per board configuration, lookups
// between positions, endpoints, boards and board ports in both directions, the link master's
// lists, refused set-ups and indexes, channel configuration.
#include "app_topology.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "app_board.h"
#include "confdata_test_support.h"

namespace {

// The fixture builds on the configuration store support. Its two helpers reach a set-up either
// through the stored parameters, as start-up does, or by naming the board type directly.
class AppTopology : public confdata_test::StoreOnFile {
  protected:
    // What the start-up does: board configuration and configuration code from the store, then
    // the set-up.
    void SetUpFromStore(const char* board_config, const char* stored_code) {
        // Both parameters are two characters with no terminator, so only the first two characters
        // of each argument are copied, and sizeof gives 2.
        char config[2] = {board_config[0], board_config[1]};
        char code[2] = {stored_code[0], stored_code[1]};
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_BOARD_CONFIG, 255, config, sizeof config), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_CONFIG_CODE, 255, code, sizeof code), 1);
        // The load must come first, because the set-up works from the board type and variant that
        // the load has just decoded.
        ASSERT_EQ(APP_CHANNEL_LoadBoardConfig(), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
    }
    // This bypasses the store. The variant defaults to 0, as in the factory configuration.
    void SetUpType(std::uint8_t type, std::uint8_t variant = 0) {
        ASSERT_EQ(APP_CHANNEL_SetBoardType(type, variant), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
    }
};

// A two-character buffer is accepted, while a one-character buffer is refused further down. The
// code has no terminator, so the string is built with an explicit length.
std::string ConfigCode() {
    char code[2] = {};
    EXPECT_EQ(APP_CHANNEL_GetConfigCode(code, sizeof code), 1);
    return std::string(code, 2);
}

// Known answers: the topology tables of the board types, and the variant rules (current input,
// configuration code letters R-V, supported sensor type lists of 6, 12 and 15 types).
TEST_F(AppTopology, CountsAndCodesPerBoardConfiguration) {
    // For a sensor board, configuration "1n" gives variant n minus 1, so "13" is variant 2 with
    // code "CT" and 15 allowed types. "x9" cannot be decoded and ends like the factory
    // configuration. Without a sensor board, "0n" still sets the variant and with it the allowed
    // types, but the stored code "AB" is kept.
    struct Case {
        const char* config;
        std::uint8_t type;
        std::uint8_t variant;
        TopologyCounts counts;
        const char* code;
        std::size_t allowed_types;
    };
    constexpr Case kCases[] = {
        {"11", 1, 0, {1, 3, 6, 1, 4, 1, 1, 0}, "CR", 6},
        {"12", 1, 1, {1, 3, 6, 1, 4, 1, 1, 1}, "CS", 12},
        {"13", 1, 2, {1, 3, 6, 1, 4, 1, 1, 1}, "CT", 15},
        {"14", 1, 3, {1, 3, 6, 1, 4, 1, 1, 0}, "CU", 6},
        {"15", 1, 4, {1, 3, 6, 1, 4, 1, 1, 1}, "CV", 12},
        {"x9", 1, 0, {1, 3, 6, 1, 4, 1, 1, 0}, "CR", 6},
        // Without a sensor board the stored code ("AB" here) stays.
        {"05", 0, 4, {0, 0, 0, 0, 0, 3, 3, 1}, "AB", 12},
        {"01", 0, 0, {0, 0, 0, 0, 0, 3, 3, 1}, "AB", 6},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.config);
        SetUpFromStore(c.config, "AB");
        EXPECT_EQ(APP_CHANNEL_GetBoardType(), c.type);
        EXPECT_EQ(APP_CHANNEL_GetBoardVariant(), c.variant);
        const TopologyCounts& counts = APP_CHANNEL_GetCounts();
        EXPECT_EQ(counts.SensorChannelCount, c.counts.SensorChannelCount);
        EXPECT_EQ(counts.SensorPositionCount, c.counts.SensorPositionCount);
        EXPECT_EQ(counts.SetPointCount, c.counts.SetPointCount);
        EXPECT_EQ(counts.ChannelCount, c.counts.ChannelCount);
        EXPECT_EQ(counts.MeasurementCount, c.counts.MeasurementCount);
        EXPECT_EQ(counts.BoardCount, c.counts.BoardCount);
        EXPECT_EQ(counts.BoardEndpointCount, c.counts.BoardEndpointCount);
        EXPECT_EQ(counts.CurrentInputCount, c.counts.CurrentInputCount);
        EXPECT_EQ(ConfigCode(), c.code);
        EXPECT_EQ(APP_CHANNEL_GetAllowedSensorTypes().size(), c.allowed_types);
        // The record lists are sized by the counts: one channel record per position, one
        // measurement point record per board endpoint and one list entry per board.
        EXPECT_EQ(APP_CHANNEL_GetChannelRecords().size(), c.counts.SensorPositionCount);
        EXPECT_EQ(APP_CHANNEL_GetMeasPointRecords().size(), c.counts.BoardEndpointCount);
        EXPECT_EQ(APP_CHANNEL_GetBoardList().size(), c.counts.BoardCount);
    }
}

TEST_F(AppTopology, FactoryConfigurationIsTheSensorBoardWithVariantZero) {
    // Both outputs start at 9, so the test sees that a good decode overwrites them. The failed
    // decodes below then leave type at the sensor board.
    std::uint8_t type = 9;
    std::uint8_t variant = 9;
    ASSERT_EQ(APP_CHANNEL_DecodeBoardConfig(APP_CHANNEL_FACTORY_BOARD_CONFIG, 2, &type, &variant),
              1);
    EXPECT_EQ(type, BOARD_TYPE_SENSOR);
    EXPECT_EQ(variant, 0);
    // Too short or missing arguments decode nothing.
    EXPECT_EQ(APP_CHANNEL_DecodeBoardConfig("1", 1, &type, &variant), 0);
    EXPECT_EQ(APP_CHANNEL_DecodeBoardConfig(nullptr, 2, &type, &variant), 0);
    EXPECT_EQ(APP_CHANNEL_DecodeBoardConfig("05", 2, nullptr, &variant), 0);
    EXPECT_EQ(type, BOARD_TYPE_SENSOR);
}

TEST_F(AppTopology, OutOfRangeBoardTypeOrVariantChangesNothing) {
    SetUpType(1, 2);
    // Type 2 and variant 5 are both out of range. Each call is refused without touching the type
    // and variant set just before, so type 21, which variant 1 refuses and variant 2 allows, stays
    // allowed.
    EXPECT_EQ(APP_CHANNEL_SetBoardType(2, 0), 0);
    EXPECT_EQ(APP_CHANNEL_SetBoardType(0, 5), 0);
    EXPECT_EQ(APP_CHANNEL_GetBoardType(), 1);
    EXPECT_EQ(APP_CHANNEL_GetBoardVariant(), 2);
    EXPECT_TRUE(APP_CHANNEL_IsSensorTypeAllowed(21));
}

TEST_F(AppTopology, SupportedSensorTypesFollowTheVariant) {
    struct Case {
        std::uint8_t variant;
        std::uint8_t type;
        bool allowed;
    };
    // The type lists do not nest by variant. Type 3 is allowed in variant 2 but not in variant 1,
    // and 0xF1 is allowed in variant 1 but not in variant 0.
    constexpr Case kCases[] = {
        {0, 0, true},    {0, 6, true},  {0, 16, false},   {0, 0xF1, false}, {3, 14, true},
        {1, 0xF1, true}, {4, 13, true}, {1, 21, false},   {2, 21, true},    {2, 17, true},
        {2, 3, true},    {1, 3, false}, {2, 0xE0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "variant " << int{c.variant} << " type " << int{c.type});
        // Setting the type alone is enough for the allowed-type check; no set-up runs between
        // cases.
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, c.variant), 1);
        EXPECT_EQ(APP_CHANNEL_IsSensorTypeAllowed(c.type), c.allowed);
    }
}

// Every record in use is found again through the board and port it names, and every board port
// the link master serves leads to a record that names that board and port.
TEST_F(AppTopology, LookupsRoundTripForBothBoardTypes) {
    // For each record in use, the test walks every lookup from position to board and port and
    // back. The 0xEE values mark outputs that a lookup did not write.
    for (std::uint8_t type : {BOARD_TYPE_NONE, BOARD_TYPE_SENSOR}) {
        SCOPED_TRACE(testing::Message() << "board type " << int{type});
        SetUpType(type);
        for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
            SCOPED_TRACE(testing::Message() << "position " << int{record.key});
            const std::uint8_t kind = APP_CHANNEL_GetSensorKind(record.key);
            // Kinds below LINK_KIND_BOARD are sensor kinds; the board kind belongs to endpoints,
            // which the second loop checks.
            ASSERT_LT(kind, LINK_KIND_BOARD);
            std::uint8_t board = 0xEE;
            std::uint8_t port = 0xEE;
            EXPECT_EQ(APP_CHANNEL_GetBoardPort(kind, record.key, &board, &port), 1);
            ASSERT_LT(board, APP_CHANNEL_BOARD_MAX);
            EXPECT_EQ(port, record.port);
            EXPECT_EQ(APP_CHANNEL_FromBoardPort(kind, board, port), record.key);
            EXPECT_EQ(APP_CHANNEL_GetBoardPortKind(board, port), kind);
            EXPECT_EQ(APP_CHANNEL_GetPositionChannel(record.key), record.channel);
            // A channel's board index must be the board its position sits on.
            EXPECT_EQ(APP_CHANNEL_GetBoardIndex(record.channel), board);
            std::uint8_t found_board = 0xEE;
            std::uint8_t row = 0xEE;
            std::uint8_t found_port = 0xEE;
            // Searching by kind and channel must give back the same board and port, plus the row
            // stored in the record.
            ASSERT_TRUE(APP_CHANNEL_FindBySensorKind(kind, record.channel, &found_board, &row,
                                                     &found_port));
            EXPECT_EQ(found_board, board);
            EXPECT_EQ(row, record.row);
            EXPECT_EQ(found_port, port);
        }
        for (const MeasPointRecord& record : APP_CHANNEL_GetMeasPointRecords()) {
            SCOPED_TRACE(testing::Message() << "endpoint " << int{record.key});
            std::uint8_t board = 0xEE;
            std::uint8_t port = 0xEE;
            EXPECT_EQ(APP_CHANNEL_GetBoardPort(LINK_KIND_BOARD, record.key, &board, &port), 1);
            ASSERT_LT(board, APP_CHANNEL_BOARD_MAX);
            EXPECT_EQ(APP_CHANNEL_FromBoardPort(LINK_KIND_BOARD, board, port), record.key);
            EXPECT_EQ(APP_CHANNEL_GetBoardPortKind(board, port), LINK_KIND_BOARD);
            EXPECT_EQ(APP_CHANNEL_GetMeasPointBoard(record.key), board);
            // An endpoint maps to its board, and that board maps back to the same endpoint key.
            EXPECT_EQ(APP_CHANNEL_GetBoardEndpointKey(board), record.key);
        }
        const TopologyCounts& counts = APP_CHANNEL_GetCounts();
        // Every port in the link master's lists for each board must look up to a key whose board
        // and port point back to it.
        for (std::uint8_t board = 0; board < counts.BoardCount; ++board) {
            LinkBoardPortList sensor_ports{};
            LinkBoardPortList board_ports{};
            ASSERT_EQ(APP_CHANNEL_BuildBoardPortLists(board, &sensor_ports, &board_ports), 1);
            for (const LinkBoardPortList* list : {&sensor_ports, &board_ports}) {
                for (std::uint8_t i = 0; i < list->count; ++i) {
                    const std::uint8_t port = list->ports[i];
                    const std::uint8_t kind = APP_CHANNEL_GetBoardPortKind(board, port);
                    // Ports of the board kind belong only in the board list, and every other kind
                    // only in the sensor list.
                    EXPECT_EQ(kind == LINK_KIND_BOARD, list == &board_ports);
                    const std::uint8_t key = APP_CHANNEL_FromBoardPort(kind, board, port);
                    ASSERT_NE(key, APP_CHANNEL_KEY_NONE)
                        << "board " << int{board} << " port " << int{port};
                    std::uint8_t back_board = 0xEE;
                    std::uint8_t back_port = 0xEE;
                    APP_CHANNEL_GetBoardPort(kind, key, &back_board, &back_port);
                    EXPECT_EQ(back_board, board);
                    EXPECT_EQ(back_port, port);
                }
            }
        }
    }
}

// Known answers for the sensor board, from its tables.
TEST_F(AppTopology, SensorBoardPositionsAndPorts) {
    SetUpType(BOARD_TYPE_SENSOR);
    // The sensor board uses board 0 alone. Its endpoint on port 0 is key 0, and positions 0, 1 and
    // 2 are its analog, memory and command sensors on ports 1 to 3, so the command sensor on port
    // 3 is position 2.
    EXPECT_EQ(APP_CHANNEL_FromBoardPort(LINK_KIND_BOARD, 0, 0), 0);
    EXPECT_EQ(APP_CHANNEL_FromBoardPort(LINK_KIND_COMMAND_SENSOR, 0, 3), 2);
    EXPECT_EQ(APP_CHANNEL_FromBoardPort(LINK_KIND_ANALOG, 0, 1), 0);
    EXPECT_EQ(APP_CHANNEL_GetSensorKind(0), LINK_KIND_ANALOG);
    EXPECT_EQ(APP_CHANNEL_GetSensorKind(1), LINK_KIND_MEMORY_SENSOR);
    EXPECT_EQ(APP_CHANNEL_GetSensorKind(2), LINK_KIND_COMMAND_SENSOR);
    // The only channel, 0, is on board 0. Channel 1 does not exist, so it has no board.
    EXPECT_EQ(APP_CHANNEL_GetBoardIndex(0), 0);
    EXPECT_EQ(APP_CHANNEL_GetBoardIndex(1), APP_CHANNEL_BOARD_NONE);

    LinkBoardPortList sensor_ports{};
    LinkBoardPortList board_ports{};
    ASSERT_EQ(APP_CHANNEL_BuildBoardPortLists(0, &sensor_ports, &board_ports), 1);
    // The sensor list holds ports 1, 2 and 3 in port order, and port 0 is the board list's only
    // entry.
    EXPECT_EQ(sensor_ports.count, 3);
    EXPECT_EQ((std::array{sensor_ports.ports[0], sensor_ports.ports[1], sensor_ports.ports[2]}),
              (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(board_ports.count, 1);
    EXPECT_EQ(board_ports.ports[0], 0);

    // The schedule names one board to serve, board 0, with the cursor at the start. The unused
    // entries past the count are pinned as well.
    LinkPortSchedule schedule{};
    ASSERT_EQ(APP_CHANNEL_BuildPortSchedule(&schedule), 1);
    EXPECT_EQ((std::array{schedule.boards[0], schedule.boards[1], schedule.boards[2],
                          schedule.count, schedule.cursor}),
              (std::array<std::uint8_t, 5>{0, 3, 3, 1, 0}));
}

TEST_F(AppTopology, WithoutSensorBoardNoPositionExists) {
    // Without a sensor board there are no positions, so every key up to and including
    // APP_CHANNEL_POSITION_MAX looks up as none.
    SetUpType(BOARD_TYPE_NONE);
    for (std::uint8_t key = 0; key <= APP_CHANNEL_POSITION_MAX; ++key) {
        SCOPED_TRACE(testing::Message() << "key " << int{key});
        EXPECT_EQ(APP_CHANNEL_GetSensorKind(key), LINK_KIND_NONE);
        EXPECT_EQ(APP_CHANNEL_GetPositionChannel(key), APP_CHANNEL_CHANNEL_NONE);
        std::uint8_t board = 0xEE;
        std::uint8_t port = 0xEE;
        // A lookup that finds nothing still returns 1 and leaves both outputs at their 0xEE marks.
        EXPECT_EQ(APP_CHANNEL_GetBoardPort(LINK_KIND_ANALOG, key, &board, &port), 1);
        EXPECT_EQ(board, 0xEE);
        EXPECT_EQ(port, 0xEE);
    }
    for (std::uint8_t kind = 0; kind < LINK_KIND_BOARD; ++kind) {
        std::uint8_t board = 0xEE;
        std::uint8_t row = 0xEE;
        std::uint8_t port = 0xEE;
        EXPECT_FALSE(APP_CHANNEL_FindBySensorKind(kind, 0, &board, &row, &port));
        // No board has a sensor of any kind on port 0.
        for (std::uint8_t b = 0; b < APP_CHANNEL_BOARD_MAX; ++b) {
            EXPECT_EQ(APP_CHANNEL_FromBoardPort(kind, b, 0), APP_CHANNEL_KEY_NONE);
        }
    }
    // Channels reach their board through the endpoint of their number.
    EXPECT_EQ(APP_CHANNEL_GetBoardIndex(1), 1);
    EXPECT_EQ(APP_CHANNEL_GetMeasPointBoard(2), 2);

    LinkPortSchedule schedule{};
    // All three boards are scheduled, in order 0, 1, 2, with the cursor at the start.
    ASSERT_EQ(APP_CHANNEL_BuildPortSchedule(&schedule), 1);
    EXPECT_EQ((std::array{schedule.boards[0], schedule.boards[1], schedule.boards[2],
                          schedule.count, schedule.cursor}),
              (std::array<std::uint8_t, 5>{0, 1, 2, 3, 0}));
    LinkBoardPortList sensor_ports{};
    LinkBoardPortList board_ports{};
    // Board 2 has only its endpoint port, so its sensor list is empty.
    ASSERT_EQ(APP_CHANNEL_BuildBoardPortLists(2, &sensor_ports, &board_ports), 1);
    EXPECT_EQ(sensor_ports.count, 0);
    EXPECT_EQ(board_ports.count, 1);
}

// The set-up marks the boards its topology uses as expected and gives them that topology's
// expected version. Every other board gets mark 0 and an empty version.
TEST_F(AppTopology, SetupMarksTheBoardsOfTheTopologyExpected) {
    struct Case {
        std::uint8_t type;
        std::array<std::uint8_t, 3> expected;
        const char* version;
    };
    constexpr Case kCases[] = {
        {BOARD_TYPE_SENSOR, {1, 0, 0}, "0.0.01"},
        {BOARD_TYPE_NONE, {1, 1, 1}, "*.**.**"},
        {BOARD_TYPE_SENSOR, {1, 0, 0}, "0.0.01"},  // a second set-up drops the earlier marks
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "board type " << int{c.type});
        SetUpType(c.type);
        for (std::uint8_t board = 0; board < APP_BOARD_COUNT; ++board) {
            const BoardRecord* record = APP_BOARD_GetRecord(board);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->expected, c.expected[board]);
            // Unexpected boards must hold an empty version string, so a version left over from an
            // earlier set-up would fail here.
            EXPECT_STREQ(record->expected_version, c.expected[board] == 1 ? c.version : "");
        }
    }
}

TEST_F(AppTopology, InvalidKindsBoardsAndKeysAreRefused) {
    // Each refusal is checked against the sensor board topology, which uses only board 0, with
    // ports 0 to 3 and positions 0 to 2.
    SetUpType(BOARD_TYPE_SENSOR);
    EXPECT_EQ(APP_CHANNEL_FromBoardPort(LINK_KIND_NONE, 0, 1), APP_CHANNEL_KEY_NONE);
    EXPECT_EQ(APP_CHANNEL_FromBoardPort(LINK_KIND_ANALOG, 1, 1), APP_CHANNEL_KEY_NONE);
    EXPECT_EQ(APP_CHANNEL_FromBoardPort(LINK_KIND_BOARD, 255, 0), APP_CHANNEL_KEY_NONE);
    EXPECT_EQ(APP_CHANNEL_FromBoardPort(LINK_KIND_ANALOG, 0, 9), APP_CHANNEL_KEY_NONE);
    EXPECT_EQ(APP_CHANNEL_GetSensorKind(APP_CHANNEL_KEY_NONE), LINK_KIND_NONE);
    EXPECT_EQ(APP_CHANNEL_GetSensorKind(255), LINK_KIND_NONE);
    EXPECT_EQ(APP_CHANNEL_GetBoardPortKind(0, 4), LINK_KIND_NONE);  // outside the row
    EXPECT_EQ(APP_CHANNEL_GetBoardPortKind(0, 255), LINK_KIND_NONE);
    EXPECT_EQ(APP_CHANNEL_GetBoardPortKind(1, 0), LINK_KIND_NONE);  // board not in use
    EXPECT_EQ(APP_CHANNEL_GetMeasPointBoard(1), APP_CHANNEL_BOARD_NONE);
    EXPECT_EQ(APP_CHANNEL_GetBoardEndpointKey(1), APP_CHANNEL_ENDPOINT_NONE);
    EXPECT_EQ(APP_CHANNEL_GetBoardEndpointKey(255), APP_CHANNEL_ENDPOINT_NONE);
    EXPECT_EQ(APP_CHANNEL_GetBoardIndex(255), APP_CHANNEL_BOARD_NONE);

    std::uint8_t board = 0xEE;
    std::uint8_t port = 0xEE;
    // Bad arguments, such as the kind none or a null output, return 0. A valid request for an
    // endpoint that does not exist returns 1 and writes nothing.
    EXPECT_EQ(APP_CHANNEL_GetBoardPort(LINK_KIND_NONE, 0, &board, &port), 0);
    EXPECT_EQ(APP_CHANNEL_GetBoardPort(LINK_KIND_ANALOG, 0, nullptr, &port), 0);
    EXPECT_EQ(APP_CHANNEL_GetBoardPort(LINK_KIND_BOARD, 1, &board, &port), 1);  // not found
    EXPECT_EQ(board, 0xEE);
    EXPECT_EQ(port, 0xEE);

    std::uint8_t row = 0xEE;
    // The board kind cannot be searched by channel, channel 1 does not exist, and a null output is
    // refused. None of the three writes the board output.
    EXPECT_FALSE(APP_CHANNEL_FindBySensorKind(LINK_KIND_BOARD, 0, &board, &row, &port));
    EXPECT_FALSE(APP_CHANNEL_FindBySensorKind(LINK_KIND_ANALOG, 1, &board, &row, &port));
    EXPECT_FALSE(APP_CHANNEL_FindBySensorKind(LINK_KIND_ANALOG, 0, nullptr, &row, &port));
    EXPECT_EQ(board, 0xEE);

    // The counts start at 7, so the test sees that a refused build still clears them to 0.
    LinkBoardPortList sensor_ports{.count = 7};
    LinkBoardPortList board_ports{.count = 7};
    EXPECT_EQ(APP_CHANNEL_BuildBoardPortLists(1, &sensor_ports, &board_ports), 0);
    EXPECT_EQ(sensor_ports.count, 0);
    EXPECT_EQ(board_ports.count, 0);
    EXPECT_EQ(APP_CHANNEL_BuildBoardPortLists(0, nullptr, &board_ports), 0);
    EXPECT_EQ(APP_CHANNEL_BuildPortSchedule(nullptr), 0);

    char code[1] = {};
    // One character is too small for the two-character code.
    EXPECT_EQ(APP_CHANNEL_GetConfigCode(code, sizeof code), 0);
    // Valid position records run from 0 to APP_CHANNEL_POSITION_MAX minus 1.
    EXPECT_EQ(APP_CHANNEL_GetPositionRecord(APP_CHANNEL_POSITION_MAX), nullptr);
    EXPECT_NE(APP_CHANNEL_GetPositionRecord(APP_CHANNEL_POSITION_MAX - 1), nullptr);
}

// Set-ups that would index past a table or a board record are refused whole.
TEST_F(AppTopology, InvalidTopologyIsRefusedAndTheOneInUseStays) {
    struct Case {
        const char* what;
        std::function<void(BoardTopology&)> damage;
    };
    // Each case breaks one field of a valid topology. Board numbers 0 and 4, row 3, position key
    // 6, channel 2, endpoint key 3 and endpoint board 0 are out of range. So are seven positions,
    // four boards or endpoints, three channels and the counts of measurements and set points.
    const Case kCases[] = {
        {"board number 0", [](BoardTopology& t) { t.boards[0].board = 0; }},
        {"board number 4", [](BoardTopology& t) { t.boards[0].board = 4; }},
        {"row 3", [](BoardTopology& t) { t.boards[0].row = 3; }},
        {"position row 3", [](BoardTopology& t) { t.channels[1].row = 3; }},
        {"position board 4", [](BoardTopology& t) { t.channels[2].board = 4; }},
        {"position key 6", [](BoardTopology& t) { t.channels[0].key = 6; }},
        {"channel 2", [](BoardTopology& t) { t.channels[0].channel = 2; }},
        {"endpoint key 3", [](BoardTopology& t) { t.meas_points[0].key = 3; }},
        {"endpoint board 0", [](BoardTopology& t) { t.meas_points[0].board = 0; }},
        {"seven positions", [](BoardTopology& t) { t.counts.SensorPositionCount = 7; }},
        {"four boards", [](BoardTopology& t) { t.counts.BoardCount = 4; }},
        {"four endpoints", [](BoardTopology& t) { t.counts.BoardEndpointCount = 4; }},
        {"three channels", [](BoardTopology& t) { t.counts.ChannelCount = 3; }},
        {"measurements", [](BoardTopology& t) { t.counts.MeasurementCount = 5; }},
        {"set points", [](BoardTopology& t) { t.counts.SetPointCount = 7; }},
    };
    // The test starts from no sensor board, with three boards and no positions. The counts then
    // show that no damaged set-up replaced it.
    SetUpType(BOARD_TYPE_NONE);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy of the sensor board's table, never the table itself.
        BoardTopology topology = BoardTopologyTable[BOARD_TYPE_SENSOR];
        c.damage(topology);
        EXPECT_EQ(APP_CHANNEL_SetupTopology(&topology, 0), 0);
        EXPECT_EQ(APP_CHANNEL_GetCounts().BoardCount, 3);
        EXPECT_EQ(APP_CHANNEL_GetCounts().SensorPositionCount, 0);
    }
    // A null topology and variant 5 are refused as well, leaving the three boards in place.
    EXPECT_EQ(APP_CHANNEL_SetupTopology(nullptr, 0), 0);
    EXPECT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[BOARD_TYPE_SENSOR], 5), 0);
    EXPECT_EQ(APP_CHANNEL_GetCounts().BoardCount, 3);
}

// A topology of the tests' own: a position on a port its board's row does not have, and one on a
// board that is not in the board list.
TEST_F(AppTopology, PositionsOutsideTheRowOrTheBoardListLookUpAsNone) {
    // The set-up accepts this topology; the faults show up only in the lookups. Position 0 keeps
    // its analog kind, while position 1, moved to port 5, has no kind.
    BoardTopology topology = BoardTopologyTable[BOARD_TYPE_SENSOR];
    topology.channels[1].port = 5;
    topology.channels[2].board = 2;
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&topology, 0), 1);
    EXPECT_EQ(APP_CHANNEL_GetSensorKind(0), LINK_KIND_ANALOG);
    EXPECT_EQ(APP_CHANNEL_GetSensorKind(1), LINK_KIND_NONE);
    std::uint8_t board = 0xEE;
    std::uint8_t port = 0xEE;
    // Position 2 names board 2, which is not in the board list. Its board and port are not found,
    // and the outputs stay at 0xEE.
    EXPECT_EQ(APP_CHANNEL_GetBoardPort(LINK_KIND_COMMAND_SENSOR, 2, &board, &port), 1);
    EXPECT_EQ(board, 0xEE);
    EXPECT_EQ(port, 0xEE);
    std::uint8_t row = 0xEE;
    // Channel 0's memory and command sensors cannot be found: one is on a port outside the row,
    // the other on a board not listed.
    EXPECT_FALSE(APP_CHANNEL_FindBySensorKind(LINK_KIND_MEMORY_SENSOR, 0, &board, &row, &port));
    EXPECT_FALSE(APP_CHANNEL_FindBySensorKind(LINK_KIND_COMMAND_SENSOR, 0, &board, &row, &port));
}

TEST_F(AppTopology, ChannelConfigurationKeepsWhatIsValid) {
    ChannelConfig config{.label = "pH-1",
                         .sensor_type_analog = 0,
                         .sensor_type_digital = 12,
                         .sensor_mode = 0,
                         .option = 1};
    ASSERT_EQ(APP_CHANNEL_SetConfig(1, config), 1);
    // With sensor mode 0 the configured type is the analog one, 0. After mode 1 it is the digital
    // one, 12.
    EXPECT_EQ(APP_CHANNEL_GetConfiguredType(1), 0);
    EXPECT_EQ(APP_CHANNEL_GetSensorMode(1), 0);
    config.sensor_mode = 1;
    ASSERT_EQ(APP_CHANNEL_SetConfig(1, config), 1);
    EXPECT_EQ(APP_CHANNEL_GetConfiguredType(1), 12);
    // The copy that other threads read follows every stored configuration.
    EXPECT_EQ(APP_CHANNEL_GetSensorMode(1), 1);
    ChannelConfig copy{};
    ASSERT_EQ(APP_CHANNEL_GetConfig(1, &copy), 1);
    // The stored configuration reads back byte for byte as given.
    EXPECT_EQ(std::memcmp(&copy, &config, sizeof copy), 0);

    struct Case {
        const char* what;
        std::function<void(ChannelConfig&)> damage;
        std::uint8_t channel;
    };
    // Each bad copy also carries digital type 5, so an accepted copy would move the configured
    // type away from 12. The cases are channel 2 out of range, a label with no terminator in its
    // first 8 bytes, mode 2 and option 2.
    const Case kCases[] = {
        {"channel 2", [](ChannelConfig&) {}, 2},
        {"label without end", [](ChannelConfig& c) { std::memset(c.label, 'x', 8); }, 1},
        {"mode 2", [](ChannelConfig& c) { c.sensor_mode = 2; }, 1},
        {"option 2", [](ChannelConfig& c) { c.option = 2; }, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ChannelConfig bad = config;
        bad.sensor_type_digital = 5;
        c.damage(bad);
        EXPECT_EQ(APP_CHANNEL_SetConfig(c.channel, bad), 0);
        EXPECT_EQ(APP_CHANNEL_GetConfiguredType(1), 12);
        EXPECT_EQ(APP_CHANNEL_GetSensorMode(1), 1);
    }
    // Channel 2 is out of range, so its mode and type read as 255. Reading its configuration is
    // refused, and so is reading into a null pointer.
    EXPECT_EQ(APP_CHANNEL_GetSensorMode(2), 255);
    EXPECT_EQ(APP_CHANNEL_GetConfig(2, &copy), 0);
    EXPECT_EQ(APP_CHANNEL_GetConfig(0, nullptr), 0);
    EXPECT_EQ(APP_CHANNEL_GetConfiguredType(2), 255);
}

TEST_F(AppTopology, SensorSerialIsRightAlignedInSevenDigits) {
    struct Case {
        const char* text;
        const char* stored;
    };
    // Texts of up to seven characters are right-aligned and padded on the left with '0'. Seven
    // characters are kept as given, and 21 characters are cut to the first 17.
    constexpr Case kCases[] = {
        {"12", "0000012"},
        {"", "0000000"},
        {"123456", "0123456"},
        {"1234567", "1234567"},
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQ"},  // 17 characters and the zero
    };
    SensorRecord* record = APP_CHANNEL_GetPositionRecord(4);
    ASSERT_NE(record, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The field is filled with 'x' first, so the loop below can see that every byte after the
        // text is zeroed.
        std::memset(record->serial, 'x', sizeof record->serial);
        ASSERT_EQ(APP_CHANNEL_SetSensorSerial(4, c.text), 1);
        EXPECT_STREQ(record->serial, c.stored);
        for (std::size_t i = std::strlen(c.stored); i < sizeof record->serial; ++i) {
            EXPECT_EQ(record->serial[i], '\0');
        }
    }
    // Position 6 is out of range and a null text is refused. Neither call changes the serial left
    // by the last case.
    EXPECT_EQ(APP_CHANNEL_SetSensorSerial(6, "1"), 0);
    EXPECT_EQ(APP_CHANNEL_SetSensorSerial(4, nullptr), 0);
    EXPECT_STREQ(record->serial, "ABCDEFGHIJKLMNOPQ");
}

}  // namespace
