// Request lists of the command sensors: the entries by sensor type, flags and modes, the items the
// lists prepare for their commands, the 12-entry limit and the optical O2 switch-off. Known
// answers were worked by hand from the lists' rules.
#include "sensor_req.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sensor_cmd_job_fixture.h"
#include "sensor_type.h"

namespace {

using namespace sensor_cmd_fixture;
using sensor_mem_fixture::kChannel;

// Entry is a comparable copy of one request-list slot, holding its request code and retry budget.
// The defaulted operator== lets whole vectors be checked with EXPECT_EQ.
struct Entry {
    std::uint32_t request;
    std::uint8_t budget;
    bool operator==(const Entry&) const = default;
};
// GoogleTest calls this overload to print a mismatching Entry, with the request shown in hex.
void PrintTo(const Entry& entry, std::ostream* os) {
    *os << "{" << std::hex << entry.request << std::dec << ", " << int{entry.budget} << "}";
}
// These are short names for the two retry budgets the lists use, so the expected vectors stay
// readable.
constexpr std::uint8_t kB = SENSOR_REQ_RETRY_BUDGET;
constexpr std::uint8_t kLong = SENSOR_REQ_RETRY_BUDGET_LONG;

using ListFunction = std::uint8_t (*)(std::uint8_t, std::uint8_t, std::uint8_t*,
                                      SensorRequestEntry*);
using AppendFunction = std::uint8_t (*)(std::uint8_t, std::uint8_t*, SensorRequestEntry*);

struct Listed {
    std::uint8_t result;
    std::vector<Entry> entries;
};
// Only the first `count` slots are copied, so anything a function left past its reported count is
// ignored.
Listed ToListed(std::uint8_t result, std::uint8_t count, const SensorRequestEntry* entries) {
    Listed listed{result, {}};
    for (std::uint8_t i = 0; i < count; ++i) {
        listed.entries.push_back({entries[i].request, entries[i].retry_budget});
    }
    return listed;
}
Listed List(ListFunction function, std::uint8_t type, std::uint8_t channel = kChannel) {
    SensorRequestEntry entries[SENSOR_REQ_MAX_ENTRIES] = {};
    // Presetting the count to 0xEE (238) means a function that never writes it fails the EXPECT_LE
    // check against the entry limit.
    std::uint8_t count = 0xEE;
    const std::uint8_t result = function(channel, type, &count, entries);
    EXPECT_LE(count, SENSOR_REQ_MAX_ENTRIES);
    return ToListed(result, count, entries);
}
// Appends behind `before` entries already in the list.
Listed Append(AppendFunction function, std::uint8_t before = 0) {
    SensorRequestEntry entries[SENSOR_REQ_MAX_ENTRIES] = {};
    for (std::uint8_t i = 0; i < before; ++i) {
        // The filler entries K4(97) with budget 1 let CalibrationWriteListsAppendUpToTwelveEntries
        // check that earlier entries survive ahead of the appended ones.
        entries[i] = {K4(97), 1};
    }
    std::uint8_t count = before;
    const std::uint8_t result = function(kChannel, &count, entries);
    EXPECT_LE(count, SENSOR_REQ_MAX_ENTRIES);
    return ToListed(result, count, entries);
}

class SensorReq : public CommandSensorTest {};

TEST_F(SensorReq, ListsForTypesTheyDoNotServeAreRefusedEmpty) {
    for (ListFunction function : {SENSOR_REQ_Measurement, SENSOR_REQ_ParamWrite, SENSOR_REQ_CalInfo,
                                  SENSOR_REQ_Statistics}) {
        // Types 0, 13 and the unsupported marker must give result 0 and no entries from every list
        // function.
        for (std::uint8_t type : {std::uint8_t{0}, std::uint8_t{13}, SENSOR_TYPE_UNSUPPORTED}) {
            SCOPED_TRACE(int{type});
            const Listed listed = List(function, type);
            EXPECT_EQ(listed.result, 0);
            EXPECT_TRUE(listed.entries.empty());
        }
        EXPECT_EQ(List(function, SENSOR_TYPE_COND_DIG_2E, 2).result, 0);  // no channel 2
    }
}

TEST_F(SensorReq, MeasurementListFollowsTheModeItems) {
    struct Case {
        const char* name;
        std::uint8_t type;
        DataItemId mode_item;
        std::uint8_t mode;
        std::vector<Entry> expected;
    };
    const Case kCases[] = {
        {"conductivity", SENSOR_TYPE_COND_DIG_4E, 0, 0, {{K3(0), kB}}},
        {"CO2 mode 0", SENSOR_TYPE_CO2_HI, 0x101001D, 0, {{K3(3), kB}}},
        {"CO2 mode 1", SENSOR_TYPE_CO2_HI, 0x101001D, 1, {{K3(4), kB}}},
        {"CO2 mode 2", SENSOR_TYPE_CO2_HI, 0x101001D, 2, {}},
        {"TDL mode 0", SENSOR_TYPE_TDL, 0x1010027, 0, {{K3(5), kB}}},
        {"TDL mode 1", SENSOR_TYPE_TDL, 0x1010027, 1, {{K3(6), kB}}},
        {"TDL mode 9", SENSOR_TYPE_TDL, 0x1010027, 9, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A mode item of 0 means the type has no mode to set, as for conductivity.
        if (c.mode_item != 0) {
            Put<std::uint8_t>(c.mode_item, c.mode);
        }
        const Listed listed = List(SENSOR_REQ_Measurement, c.type);
        // Unknown modes, such as CO2 mode 2 or TDL mode 9, still return 1 with an empty list, so
        // an unserved mode is not a failure.
        EXPECT_EQ(listed.result, 1);
        EXPECT_EQ(listed.entries, c.expected);
    }
}

TEST_F(SensorReq, OpticalO2MeasurementPreparesTheValuesOfItsSecondRead) {
    struct Case {
        std::uint8_t configuration;
        float value;         // 0x1000035
        float configured;    // 0x0000030
        std::uint16_t sent;  // into 0x1020009
        std::uint16_t sent_configured;
        std::vector<Entry> expected;
        std::uint8_t second_read;
    };
    // The float values reach their 16-bit items rounded half up: 12.5 becomes 13, 99.4 becomes 99,
    // 0.49 becomes 0 and 0.5 becomes 1. Configurations 1 and 3 add the second read K3(2).
    const Case kCases[] = {
        {3, 12.5f, 99.4f, 13, 99, {{K3(1), kB}, {K3(2), kB}}, 1},
        {1, 0.49f, 0.5f, 0, 1, {{K3(1), kB}, {K3(2), kB}}, 1},
        {0, 7.0f, 8.0f, 7, 8, {{K3(1), kB}}, 0},
        {2, 7.0f, 8.0f, 7, 8, {{K3(1), kB}}, 0},
        // Values outside the 16-bit range are held at its ends.
        {3, -20.0f, 1e9f, 0, 0xFFFF, {{K3(1), kB}, {K3(2), kB}}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        Put<std::uint8_t>(0x001001B, c.configuration);
        Put<float>(0x1000035, c.value);
        Put<float>(0x0000030, c.configured);
        // Presetting 0xAA makes both outcomes, 1 and 0, a visible overwrite of the second-read
        // item.
        Put<std::uint8_t>(0x1010038, 0xAA);
        const Listed listed = List(SENSOR_REQ_Measurement, SENSOR_TYPE_O2_OPT);
        EXPECT_EQ(listed.entries, c.expected);
        EXPECT_EQ(Get<std::uint8_t>(0x1010038), c.second_read);
        EXPECT_EQ(Get<std::uint16_t>(0x1020009), c.sent);
        EXPECT_EQ(Get<std::uint16_t>(0x102000E), c.sent_configured);
    }
}

TEST_F(SensorReq, Co2ParameterListLooksAtTheModeFlagsOnlyUnderTheSetupFlag) {
    const DataItemId kFlags[] = {0x101001E, 0x101001F, 0x1010020, 0x1010021,
                                 0x1010022, 0x1010023, 0x1010024};
    // Setting one of the seven flags alone still gives result 1 with an empty list, so the other
    // flags in kFlags stay unread.
    Put<std::uint8_t>(0x1010020, 1);
    Listed listed = List(SENSOR_REQ_ParamWrite, SENSOR_TYPE_CO2_HI);
    EXPECT_EQ(listed.result, 1);
    EXPECT_TRUE(listed.entries.empty());

    for (DataItemId flag : kFlags) {
        Put<std::uint8_t>(flag, 1);
    }
    listed = List(SENSOR_REQ_ParamWrite, SENSOR_TYPE_CO2_HI);
    // The order is not numeric: K4(68) comes between K4(63) and K4(64), and EXPECT_EQ on vectors
    // checks that order.
    const std::vector<Entry> expected = {{K4(59), kB}, {K4(60), kB}, {K4(61), kB}, {K4(62), kB},
                                         {K4(63), kB}, {K4(68), kB}, {K4(64), kB}, {K4(65), kB},
                                         {K4(66), kB}, {K4(67), kB}};
    EXPECT_EQ(listed.entries, expected);

    // A flag counts only at 1.
    for (DataItemId flag : kFlags) {
        Put<std::uint8_t>(flag, 2);
    }
    EXPECT_TRUE(List(SENSOR_REQ_ParamWrite, SENSOR_TYPE_CO2_HI).entries.empty());
}

TEST_F(SensorReq, OpticalO2ParameterListCopiesTheConfigurationOfAChangedSetup) {
    Put<float>(0x000002F, 20.5f);
    Put<float>(0x0000030, 3.2f);
    Put<float>(0x0000036, 1.25f);
    Put<float>(0x0000037, -4.0f);
    Put<std::uint16_t>(0x0020014, 11);
    Put<std::uint16_t>(0x0020015, 12);
    Put<std::uint16_t>(0x0020016, 13);
    Put<std::uint8_t>(0x0010020, 7);
    Put<std::uint16_t>(0x0020017, 500);
    Put<float>(0x0000035, 41.5f);
    // 0x1010038 is the same item the measurement list sets when it adds the second read. Here,
    // with the six flags 0x1010039..0x101003E, it makes the parameter list copy the configuration.
    Put<std::uint8_t>(0x1010038, 1);
    for (DataItemId flag = 0x1010039; flag <= 0x101003E; ++flag) {
        Put<std::uint8_t>(flag, 1);
    }
    const Listed listed = List(SENSOR_REQ_ParamWrite, SENSOR_TYPE_O2_OPT);
    const std::vector<Entry> expected = {{K4(32), kB}, {K4(33), kB}, {K4(34), kB}, {K4(35), kB},
                                         {K4(36), kB}, {K4(37), kB}, {K4(38), kB}, {K4(39), kB},
                                         {K4(40), kB}, {K4(41), kB}, {K4(42), kB}};
    EXPECT_EQ(listed.entries, expected);
    // The list clears the item once it has taken the copy.
    EXPECT_EQ(Get<std::uint8_t>(0x1010038), 0);
    // Floats going to 16-bit items are rounded: 20.5 becomes 21 and 3.2 becomes 3. Floats and
    // 16-bit values copied to items of the same kind arrive unchanged.
    EXPECT_EQ(Get<std::uint16_t>(0x102000A), 21);
    EXPECT_EQ(Get<std::uint16_t>(0x102000E), 3);
    EXPECT_EQ(Get<float>(0x1000010), 1.25f);
    EXPECT_EQ(Get<float>(0x1000011), -4.0f);
    EXPECT_EQ(Get<std::uint16_t>(0x1020003), 11);
    EXPECT_EQ(Get<std::uint16_t>(0x1020004), 12);
    EXPECT_EQ(Get<std::uint16_t>(0x1020005), 13);
    EXPECT_EQ(Get<std::uint8_t>(0x101003F), 7);
    EXPECT_EQ(Get<std::uint16_t>(0x102000C), 500);
    EXPECT_EQ(Get<float>(0x1000036), 41.5f);
}

TEST_F(SensorReq, ConductivityCalibrationWriteByCalibrationType) {
    // Calibration context m, u, s -> calibration type t, the "G132" steps of its group and which
    // record floats it writes (the second, fourth and sixth are kept for some types).
    struct Case {
        std::uint8_t m, u, s;
        std::uint8_t t;
        std::uint16_t first_step;
        bool second, fourth_and_sixth;
    };
    // In each row the context bytes m, u and s give the type t. A first step of 5 selects the
    // second record group and 2 selects the first.
    const Case kCases[] = {
        {0, 3, 1, 4, 5, true, false},  {0, 3, 0, 3, 5, true, false},  {1, 4, 1, 5, 5, true, true},
        {0, 0, 1, 1, 2, false, false}, {2, 1, 0, 6, 2, false, false}, {1, 2, 0, 2, 2, true, true},
    };
    const DataItemId kSources[] = {0x2000000, 0x2000002, 0x200001B,
                                   0x200001C, 0x2000019, 0x200001A};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.t});
        // The dictionary is reset per case, so a 0.0 target below means "not written by this case"
        // rather than a value left over from an earlier row.
        APP_DATA_Initialize();
        Put<std::uint8_t>(0x2010003, c.m);
        Put<std::uint8_t>(0x2010006, c.u);
        Put<std::uint8_t>(0x201000E, c.s);
        for (std::size_t k = 0; k < 6; ++k) {
            // The six sources hold 1.0 through 6.0, so each target float shows which source it
            // came from.
            Put<float>(kSources[k], 1.0f + static_cast<float>(k));
        }
        const Listed listed = Append(SENSOR_REQ_CalWriteCond);
        EXPECT_EQ(listed.result, 1);
        // Every type yields the same two K4 requests, the second with the long budget, followed by
        // three consecutive K1 steps from first_step.
        const std::vector<Entry> expected = {{K4(0), kB},
                                             {K4(1), kLong},
                                             {K1(c.first_step), kB},
                                             {K1(c.first_step + 1), kB},
                                             {K1(c.first_step + 2), kB}};
        EXPECT_EQ(listed.entries, expected);
        EXPECT_EQ(Get<std::uint8_t>(0x201001A), c.t);

        const bool group2 = c.first_step == 5;
        // This table is indexed in source order, so floats[k] is the target of kSources[k] within
        // the chosen group.
        const DataItemId floats[6] = {
            group2 ? 0x300004Fu : 0x3000027u, group2 ? 0x300004Eu : 0x3000026u,
            group2 ? 0x3000050u : 0x3000028u, group2 ? 0x3000052u : 0x300002Au,
            group2 ? 0x3000051u : 0x3000029u, group2 ? 0x3000053u : 0x300002Bu};
        EXPECT_EQ(Get<float>(floats[0]), 1.0f);
        EXPECT_EQ(Get<float>(floats[1]), c.second ? 2.0f : 0.0f);
        EXPECT_EQ(Get<float>(floats[2]), 3.0f);
        EXPECT_EQ(Get<float>(floats[3]), c.fourth_and_sixth ? 4.0f : 0.0f);
        EXPECT_EQ(Get<float>(floats[4]), 5.0f);
        EXPECT_EQ(Get<float>(floats[5]), c.fourth_and_sixth ? 6.0f : 0.0f);
        // 2024-03-01 is day 9556 counted from 1998-01-01 as day 0 (26 years with 6 leap days,
        // then 31 + 29 days);
        // 10:30 is minute 630.
        EXPECT_EQ(Get<std::uint16_t>(group2 ? 0x3020004 : 0x3020000), 9556);
        EXPECT_EQ(Get<std::uint16_t>(group2 ? 0x3020005 : 0x3020001), 630);
        // The stored text is padded with spaces to eight characters.
        EXPECT_EQ(GetText(group2 ? 0x304030C : 0x3040306), "Ann     ");
        // The other group's record is not touched.
        EXPECT_EQ(Get<std::uint16_t>(group2 ? 0x3020000 : 0x3020004), 0);
    }
}

TEST_F(SensorReq, CalibrationWriteListsByCalibrationByte) {
    struct Case {
        const char* name;
        AppendFunction function;
        std::uint8_t calibration;
        std::uint8_t two_gas;  // TDL installation byte 7
        std::vector<Entry> expected;
    };
    const Case kCases[] = {
        {"O2 3", SENSOR_REQ_CalWriteOptO2, 3, 0, {{K4(44), kB}, {K4(45), kB}}},
        {"O2 0", SENSOR_REQ_CalWriteOptO2, 0, 0, {{K4(46), kB}, {K4(47), kB}}},
        {"CO2 1", SENSOR_REQ_CalWriteCo2Hi, 1, 0, {{K4(70), kB}}},
        {"CO2 3", SENSOR_REQ_CalWriteCo2Hi, 3, 0, {{K4(70), kB}}},
        {"CO2 2", SENSOR_REQ_CalWriteCo2Hi, 2, 0, {{K4(71), kB}, {K4(72), kB}}},
        {"CO2 0", SENSOR_REQ_CalWriteCo2Hi, 0, 0, {{K4(73), kB}, {K4(74), kLong}}},
        {"TDL 1", SENSOR_REQ_CalWriteTdl, 1, 0, {{K4(88), kB}}},
        {"TDL 2", SENSOR_REQ_CalWriteTdl, 2, 0, {{K4(88), kB}, {K3(6), kB}}},
        {"TDL 0 one gas", SENSOR_REQ_CalWriteTdl, 0, 0, {{K4(89), kB}, {K4(90), kLong}}},
        {"TDL 0 two gases", SENSOR_REQ_CalWriteTdl, 0, 1, {{K4(89), kB}, {K4(91), kLong}}},
    };
    SetCommandType(SENSOR_TYPE_TDL);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The calibration byte 0x201000B chooses the entries, and installation byte 7 is only
        // consulted for TDL calibration 0.
        Put<std::uint8_t>(0x201000B, c.calibration);
        CommandRecord().installation[7] = c.two_gas;
        const Listed listed = Append(c.function);
        EXPECT_EQ(listed.result, 1);
        EXPECT_EQ(listed.entries, c.expected);
    }
    // The single-gas read-back needs a record of type 21.
    Put<std::uint8_t>(0x201000B, 0);
    CommandRecord().installation[7] = 0;
    // With installation byte 7 still 0 but the record's sensor type switched to CO2_HI, the last
    // entry becomes K4(91), the one the two-gas row expects.
    CommandRecord().sensor_type = SENSOR_TYPE_CO2_HI;
    EXPECT_EQ(Append(SENSOR_REQ_CalWriteTdl).entries.back(), (Entry{K4(91), kLong}));
}

TEST_F(SensorReq, OpticalO2CalibrationWriteCopiesTheFloatsItSends) {
    Put<float>(0x2000014, 1.5f);
    Put<float>(0x2000015, 2.5f);
    Put<std::uint8_t>(0x201000B, 3);
    Append(SENSOR_REQ_CalWriteOptO2);
    // Calibration byte 3 leaves the target at 0.0, while byte 1 copies 0x2000014 and 0x2000015
    // into 0x200000D and 0x200000E.
    EXPECT_EQ(Get<float>(0x200000D), 0.0f);
    Put<std::uint8_t>(0x201000B, 1);
    Append(SENSOR_REQ_CalWriteOptO2);
    EXPECT_EQ(Get<float>(0x200000D), 1.5f);
    EXPECT_EQ(Get<float>(0x200000E), 2.5f);
}

TEST_F(SensorReq, CalibrationWriteListsAppendUpToTwelveEntries) {
    Put<std::uint8_t>(0x201000B, 0);
    // Three fillers plus CO2 calibration 0's two entries make five, with the fillers kept at
    // indexes 0 to 2.
    Listed listed = Append(SENSOR_REQ_CalWriteCo2Hi, 3);
    ASSERT_EQ(listed.entries.size(), 5u);
    EXPECT_EQ(listed.entries[2], (Entry{K4(97), 1}));
    EXPECT_EQ(listed.entries[3], (Entry{K4(73), kB}));

    // Ten fillers leave room for only two of conductivity's five entries, so the list stops at 12
    // with K4(0) and K4(1).
    listed = Append(SENSOR_REQ_CalWriteCond, 10);
    ASSERT_EQ(listed.entries.size(), 12u);
    EXPECT_EQ(listed.entries[10], (Entry{K4(0), kB}));
    EXPECT_EQ(listed.entries[11], (Entry{K4(1), kLong}));

    // A list already at 12 still returns 1 and simply appends nothing.
    listed = Append(SENSOR_REQ_CalWriteCo2Hi, 12);
    EXPECT_EQ(listed.result, 1);
    EXPECT_EQ(listed.entries.size(), 12u);

    // A count beyond the array is refused.
    SensorRequestEntry entries[SENSOR_REQ_MAX_ENTRIES] = {};
    // A count of 13 exceeds the array, so the call returns 0 and leaves the count as it was.
    std::uint8_t count = SENSOR_REQ_MAX_ENTRIES + 1;
    EXPECT_EQ(SENSOR_REQ_CalWriteCo2Hi(kChannel, &count, entries), 0);
    EXPECT_EQ(count, SENSOR_REQ_MAX_ENTRIES + 1);
}

TEST_F(SensorReq, CalibrationInformationLists) {
    // Both flags are set, so every list below takes its full form. The conductivity list is 12
    // entries, ending with the two-argument K4(18, n) forms.
    Put<std::uint8_t>(0x101000E, 1);
    Put<std::uint8_t>(0x1010010, 1);
    Listed listed = List(SENSOR_REQ_CalInfo, SENSOR_TYPE_COND_DIG_2E);
    const std::vector<Entry> cond = {{K4(15), kB},     {K4(16), kB},     {K1(2), kB},
                                     {K1(3), kB},      {K1(4), kB},      {K1(5), kB},
                                     {K1(6), kB},      {K1(7), kB},      {K4(18, 17), kB},
                                     {K4(18, 18), kB}, {K4(18, 19), kB}, {K4(18, 20), kB}};
    EXPECT_EQ(listed.entries, cond);

    listed = List(SENSOR_REQ_CalInfo, SENSOR_TYPE_O2_OPT);
    EXPECT_EQ(listed.entries, (std::vector<Entry>{{K4(48), kB}, {K4(49), kB}}));
    EXPECT_EQ(GetText(0x2040201), "24/03/01");
    EXPECT_EQ(GetText(0x2040202), "10:30");

    // The CO2 info list resets 0x2000005 from 3.0 to 0.0, sets 0x201000B to 1 and sets 0x2010011
    // to 6.
    Put<float>(0x2000005, 3.0f);
    listed = List(SENSOR_REQ_CalInfo, SENSOR_TYPE_CO2_HI);
    EXPECT_EQ(listed.entries, (std::vector<Entry>{{K4(75), kB}, {K4(76), kB}}));
    EXPECT_EQ(GetText(0x2040203), "24/03/01");
    EXPECT_EQ(GetText(0x2040204), "10:30");
    EXPECT_EQ(Get<std::uint8_t>(0x2010011), 6);
    EXPECT_EQ(Get<std::uint8_t>(0x201000B), 1);
    EXPECT_EQ(Get<float>(0x2000005), 0.0f);

    CommandRecord().sensor_type = SENSOR_TYPE_TDL;
    CommandRecord().installation[7] = 0;
    listed = List(SENSOR_REQ_CalInfo, SENSOR_TYPE_TDL);
    EXPECT_EQ(listed.entries, (std::vector<Entry>{{K4(95), kB}, {K4(88), kB}, {K4(78), kB}}));

    // Without the changed flag only the conductivity reads remain; the texts are still stored.
    Put<std::uint8_t>(0x101000E, 0);
    Put<std::uint8_t>(0x1010010, 0);
    EXPECT_EQ(List(SENSOR_REQ_CalInfo, SENSOR_TYPE_COND_DIG_4E).entries.size(), 10u);
    APP_DATA_SetString(0x2040201, kChannel, "");
    listed = List(SENSOR_REQ_CalInfo, SENSOR_TYPE_O2_OPT);
    EXPECT_EQ(listed.result, 1);
    EXPECT_TRUE(listed.entries.empty());
    EXPECT_EQ(GetText(0x2040201), "24/03/01");
    EXPECT_TRUE(List(SENSOR_REQ_CalInfo, SENSOR_TYPE_TDL).entries.empty());
}

TEST_F(SensorReq, StatisticsListsByType) {
    // Item 0x101002F picks the conductivity statistics read: 0 gives K4(12), 1 gives K4(13) and 2
    // gives nothing.
    Put<std::uint8_t>(0x101002F, 0);
    EXPECT_EQ(List(SENSOR_REQ_Statistics, SENSOR_TYPE_COND_DIG_2E).entries,
              (std::vector<Entry>{{K4(12), kB}}));
    Put<std::uint8_t>(0x101002F, 1);
    EXPECT_EQ(List(SENSOR_REQ_Statistics, SENSOR_TYPE_COND_DIG_2E).entries,
              (std::vector<Entry>{{K4(13), kB}}));
    Put<std::uint8_t>(0x101002F, 2);
    EXPECT_TRUE(List(SENSOR_REQ_Statistics, SENSOR_TYPE_COND_DIG_2E).entries.empty());

    // CO2 statistics follow the calibration byte. Byte 2 gives the same K4(71), K4(72) pair as CO2
    // calibration write 2.
    Put<std::uint8_t>(0x201000B, 2);
    EXPECT_EQ(List(SENSOR_REQ_Statistics, SENSOR_TYPE_CO2_HI).entries,
              (std::vector<Entry>{{K4(71), kB}, {K4(72), kB}}));

    Put<std::uint8_t>(0x1010030, 1);
    EXPECT_EQ(List(SENSOR_REQ_Statistics, SENSOR_TYPE_TDL).entries,
              (std::vector<Entry>{{K4(86), kB}}));
    // The second TDL flag adds K4(88) and K3(6), the same pair that TDL calibration write 2
    // produces.
    Put<std::uint8_t>(0x1010031, 1);
    EXPECT_EQ(List(SENSOR_REQ_Statistics, SENSOR_TYPE_TDL).entries,
              (std::vector<Entry>{{K4(86), kB}, {K4(88), kB}, {K3(6), kB}}));
}

TEST_F(SensorReq, OpticalO2SwitchOffFollowsTheModeOnItsChannelsHoldFlags) {
    constexpr DataItemId kValues[] = {0x1000025, 0x1000027, 0x1000029,
                                      0x100002B, 0x100002D, 0x100002F};
    struct Case {
        const char* name;
        std::uint16_t mode;
        std::uint8_t flags_before;
        std::uint8_t flags_after;
        std::uint16_t status;  // stored into 0x1020007 (received: 0x0042)
    };
    // The hold flags act as two bits. Mode 6 sets bit 0 (0 becomes 1), mode 5 clears bit 0 (3
    // becomes 2, 1 becomes 0) and mode 7 clears both. The status stays 0x1000 while any bit
    // remains set.
    const Case kCases[] = {
        {"mode 6 switches off", 6, 0, 1, 0x1000},
        {"mode 5, still over temperature", 5, 3, 2, 0x1000},
        {"mode 5 switches on", 5, 1, 0, 0},
        {"mode 7 clears both", 7, 3, 0, 0},
        {"other mode keeps the status", 4, 2, 2, 0x0042},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (DataItemId item : kValues) {
            Put<float>(item, 20.0f);
        }
        Put<std::uint16_t>(0x1020007, 0x0042);
        Put<std::uint16_t>(0x1020011, c.mode);
        SENSOR_OPTO2_SetHoldFlags(kChannel, c.flags_before);
        // The other channel's flags are set to 0x02 to show that the switch-off only touches
        // kChannel's flags.
        SENSOR_OPTO2_SetHoldFlags(kOtherChannel, 0x02);
        const Listed listed = List(SENSOR_REQ_Statistics, SENSOR_TYPE_O2_OPT);
        EXPECT_EQ(listed.entries, (std::vector<Entry>{{K4(43), kB}}));
        EXPECT_EQ(SENSOR_OPTO2_GetHoldFlags(kChannel), c.flags_after);
        EXPECT_EQ(SENSOR_OPTO2_GetHoldFlags(kOtherChannel), 0x02);
        EXPECT_EQ(Get<std::uint16_t>(0x1020007), c.status);
        for (DataItemId item : kValues) {
            // The six values become -1.0 only while the status is 0x1000. Switching back on clears
            // the status but leaves the values at 20.0.
            EXPECT_EQ(Get<float>(item), c.status == 0x1000 ? -1.0f : 20.0f);
        }
    }
}

}  // namespace
