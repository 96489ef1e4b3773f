// Writers of the memory-page sensors: log rotation by log mode, the limits of the pH log fields,
// the oxygen counter reset, the ozone calibration group, the entry stamp, pending values and the
// front end's calibration writer. Sensor images come from the image builder; results are read
// back through the readers or decoded from the cache.
#include "sensor_mem_write.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "app_clock.h"
#include "sensor_mem_fixture.h"
#include "sensor_mem_read.h"
#include "vt_rtc.h"

namespace {

using namespace sensor_mem_fixture;

constexpr std::uint8_t kPhHeader = 4;
constexpr std::uint8_t kPhFields = 28;
constexpr std::uint8_t kO2Header = 4;
constexpr std::uint8_t kO2Fields = 25;

const SensorFieldDescriptor& PhEntry(std::uint8_t entry, std::uint8_t k) {
    return SensorMapPhLog[kPhHeader + kPhFields * entry + k];
}
const SensorFieldDescriptor& O2Entry(std::uint8_t entry, std::uint8_t k) {
    return SensorMapO2Log[kO2Header + kO2Fields * entry + k];
}
const SensorFieldDescriptor& O3Group(std::uint8_t group, std::uint8_t field) {
    return SensorMapO3LogB[SENSOR_MAP_O3B_FIRST_GROUP_ROW + 4 * group + field];
}

class SensorMemWrite : public MemSensorTest {};

// A pH calibration (kind 1, sub-kind 0) rotates the log by the log mode: the new calibration
// (date 6000) goes into entry 4 and, in log mode 1, entry 0; entry 1 takes it only while invalid;
// old entries 3 and 4 move to 2 and 3.
TEST_F(SensorMemWrite, PhCalibrationRotatesTheLogByLogMode) {
    struct Case {
        const char* what;
        std::uint8_t log_mode;
        bool entry1_valid;
        std::uint16_t dates[5];
    };
    const Case cases[] = {
        {"mode 1, entry 1 invalid", 1, false, {6000, 6000, 5003, 5004, 6000}},
        {"mode 1, entry 1 valid", 1, true, {6000, 5001, 5003, 5004, 6000}},
        {"mode 2", 2, true, {5000, 5001, 5003, 5004, 6000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(0);
        for (std::uint8_t e = 0; e < 5; ++e) {
            const bool valid = e != 1 || c.entry1_valid;
            PutI(PhEntry(e, 0), valid ? 5000 + e : 0);
            PutI(PhEntry(e, 1), 60);
            PutF(PhEntry(e, 2), -1.0f + 0.25f * e);
        }
        Load();
        ASSERT_EQ(SENSOR_MEM_ReadPhLog(kChannel, 0), 1u);
        ASSERT_EQ(InfoB(0), c.entry1_valid ? 1 : 0) << "valid flag of entry 1";
        Context(DD_TYPE_BYTE, 6, std::uint8_t{1});
        Context(DD_TYPE_BYTE, 3, std::uint8_t{0});
        Context(DD_TYPE_BYTE, 11, c.log_mode);
        Context(DD_TYPE_FLOAT, 10, 0.5f);
        Context(DD_TYPE_U16, 4, std::uint16_t{6000});
        Context(DD_TYPE_U16, 5, std::uint16_t{100});

        EXPECT_EQ(SENSOR_MEM_WritePhCalibration(kChannel, 0), 1u);

        SensorMemLogRecord log{};
        ASSERT_EQ(SENSOR_MEM_ReadPhLogInto(kChannel, 0, &log), 1u);
        for (std::uint8_t e = 0; e < 5; ++e) {
            EXPECT_EQ(log.entry[e].date, c.dates[e]) << "entry " << int{e};
        }
        EXPECT_NEAR(log.entry[4].value[2], 0.5f, 0.002f);
        EXPECT_NEAR(log.entry[2].value[2], -0.25f, 0.002f) << "old entry 3";
        EXPECT_NEAR(log.entry[3].value[2], 0.0f, 0.002f) << "old entry 4";
        EXPECT_STREQ(log.entry[4].text, "---     ") << "no user logged in";
        EXPECT_FALSE(DirtyPages().empty());
    }
}

// A calibration of kind 2 on a type-14 sensor updates fields 19 and 16 of the log only: in log
// mode 1 the new values go into entries 0 and 4, old entries 3 and 4 move to 2 and 3, entry 1
// stays; the items of entries 0, 2, 3 and 4 follow.
TEST_F(SensorMemWrite, PartialPhUpdateShiftsTwoFields) {
    Start(14);
    for (std::uint8_t e = 0; e < 5; ++e) {
        PutI(PhEntry(e, 19), e + 1);
        PutF(PhEntry(e, 16), 100.0f * e);
    }
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadPhLog(kChannel, 14), 1u);
    Context(DD_TYPE_BYTE, 6, std::uint8_t{2});
    Context(DD_TYPE_BYTE, 11, std::uint8_t{1});
    Context(DD_TYPE_BYTE, 23, std::uint8_t{9});
    Context(DD_TYPE_FLOAT, 9, 777.0f);

    EXPECT_EQ(SENSOR_MEM_WritePhCalibration(kChannel, 14), 1u);

    const std::uint64_t bytes[5] = {9, 2, 4, 5, 9};
    const float values[5] = {777.0f, 100.0f, 300.0f, 400.0f, 777.0f};
    for (std::uint8_t e = 0; e < 5; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(CachedI(PhEntry(e, 19)), bytes[e]);
        EXPECT_FLOAT_EQ(CachedF(PhEntry(e, 16)), values[e]);
    }
    EXPECT_EQ(InfoB(16), 4) << "entry 2's field 19";
    EXPECT_FLOAT_EQ(InfoF(90), 300.0f) << "entry 2's field 16";
    EXPECT_FLOAT_EQ(InfoF(132), 777.0f) << "entry 4's field 16";
}

// Field 16 moves with its entry in a full calibration of a type-0 sensor only; types 14 and 16
// keep it apart (the partial update above writes it), so the shift leaves it where it was while
// the reader still reads it for every type. Expected values: entries 3 and 4 move to 2 and 3,
// entries 0 and 4 take entry 0's items (0), entry 1 is valid and stays.
TEST_F(SensorMemWrite, FullPhCalibrationShiftsField16ForTypeZeroOnly) {
    struct Case {
        std::uint8_t sensor_type;
        float field16[5];
    };
    const Case cases[] = {
        {0, {0.0f, 100.0f, 300.0f, 400.0f, 0.0f}},
        {14, {0.0f, 100.0f, 200.0f, 300.0f, 400.0f}},
        {16, {0.0f, 100.0f, 200.0f, 300.0f, 400.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.sensor_type});
        Start(c.sensor_type);
        for (std::uint8_t e = 0; e < 5; ++e) {
            PutI(PhEntry(e, 0), 5000 + e);
            PutI(PhEntry(e, 1), 60);
            PutF(PhEntry(e, 16), 100.0f * e);
        }
        Load();
        ASSERT_EQ(SENSOR_MEM_ReadPhLog(kChannel, c.sensor_type), 1u);
        EXPECT_FLOAT_EQ(InfoF(111), 300.0f) << "the reader stores entry 3's field 16";
        Context(DD_TYPE_BYTE, 6, std::uint8_t{1});
        Context(DD_TYPE_BYTE, 3, std::uint8_t{0});
        Context(DD_TYPE_BYTE, 11, std::uint8_t{1});
        Context(DD_TYPE_U16, 4, std::uint16_t{6000});

        EXPECT_EQ(SENSOR_MEM_WritePhCalibration(kChannel, c.sensor_type), 1u);

        for (std::uint8_t e = 0; e < 5; ++e) {
            EXPECT_FLOAT_EQ(CachedF(PhEntry(e, 16)), c.field16[e]) << "entry " << int{e};
        }
    }
}

// A sub-kind the pH calibration does not know ends the writer with 0 before anything is written.
TEST_F(SensorMemWrite, UnknownPhSubKindWritesNothing) {
    Load();
    Context(DD_TYPE_BYTE, 6, std::uint8_t{38});
    Context(DD_TYPE_BYTE, 3, std::uint8_t{3});
    Context(DD_TYPE_BYTE, 11, std::uint8_t{1});
    EXPECT_EQ(SENSOR_MEM_WritePhCalibration(kChannel, 0), 0u);
    EXPECT_TRUE(DirtyPages().empty());
}

// pH fields 3, 7 and 11 are limited: above 819.1 becomes the all-ones pattern (invalid; without
// the limit 900 would wrap around to a valid -738.4), below -819.1 becomes -819.1.
TEST_F(SensorMemWrite, PhLogValueFieldsAreLimited) {
    struct Case {
        float value;
        std::uint32_t valid;
        float read;
    };
    const Case cases[] = {{900.0f, 0, 0.0f}, {-900.0f, 1, -819.1f}, {500.0f, 1, 500.0f}};
    Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SensorMemLogRecord log{};
        for (std::uint8_t k : {3, 7, 11})
            log.entry[1].value[k] = c.value;
        ASSERT_EQ(SENSOR_MEM_WritePhLogEntry(kChannel, 1, &log, 0), 1u);
        for (std::uint8_t k : {3, 7, 11}) {
            std::uint32_t valid = 2;
            const float read = CachedF(PhEntry(1, k), &valid);
            EXPECT_EQ(valid, c.valid) << "field " << int{k};
            if (c.valid != 0) {
                EXPECT_NEAR(read, c.read, 0.06f) << "field " << int{k};
            }
        }
    }
}

// A counter reset of an oxygen sensor zeroes the three counters, resets calibration-data rows 4,
// 5, 7 and 8 and clears log entries 1-4, which read back invalid; entry 0 stays.
TEST_F(SensorMemWrite, OxygenCounterResetClearsCountersRowsAndEntries) {
    Start(1);
    PutI(SensorMapO2Data[2], 7);
    PutI(SensorMapO2Data[3], 8);
    PutI(SensorMapO2Data[4], 9);
    PutF(SensorMapO2CalData[4], 5.0f);
    PutF(SensorMapO2CalData[5], 3.0f);
    PutF(SensorMapO2CalData[7], 4.0f);
    PutF(SensorMapO2CalData[8], 6.0f);
    for (std::uint8_t e = 0; e < 5; ++e) {
        PutI(O2Entry(e, 0), 5000 + e);
        PutI(O2Entry(e, 1), 60);
        PutF(O2Entry(e, 3), 100.0f);
    }
    Load();
    ASSERT_EQ(SENSOR_MEM_ReadO2Data(kChannel), 1u);
    ASSERT_EQ(SENSOR_MEM_ReadO2Log(kChannel), 1u);
    ASSERT_EQ(InfoB(1), 1) << "entry 2 valid before";
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 13, 2.0f);
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 21, std::uint8_t{1});

    EXPECT_EQ(SENSOR_MEM_WriteO2Params(kChannel), 1u);

    for (std::uint16_t counter : {0, 1, 2})
        EXPECT_EQ((Item<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, counter)), 0);
    for (std::uint8_t row : {2, 3, 4})
        EXPECT_EQ(CachedI(SensorMapO2Data[row]), 0u) << "data row " << int{row};
    EXPECT_NEAR(CachedF(SensorMapO2CalData[4]), 2.0f, 0.05f);
    EXPECT_FLOAT_EQ(CachedF(SensorMapO2CalData[5]), 1.0f);
    EXPECT_FLOAT_EQ(CachedF(SensorMapO2CalData[7]), 1.0f);
    EXPECT_FLOAT_EQ(CachedF(SensorMapO2CalData[8]), 0.0f);
    ASSERT_EQ(SENSOR_MEM_ReadO2Log(kChannel), 1u);
    EXPECT_EQ(InfoB(4), 1) << "entry 0 valid";
    for (std::uint8_t e = 1; e < 5; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(InfoB(static_cast<std::uint16_t>(e - 1)), 0) << "valid flag";
        EXPECT_GE(InfoF(static_cast<std::uint16_t>(39 + 15 * e)), SENSOR_VALUE_INVALID_FROM);
    }
    EXPECT_NEAR(InfoF(39), 100.0f, 0.1f);
}

// A class-18 ozone calibration moves the active group from 8 to 0, which takes the three values
// within their limits.
TEST_F(SensorMemWrite, OzoneGroupEightMovesToGroupZero) {
    Start(13);
    PutI(O3Group(8, 0), 1);
    Load();
    SetItem(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 57, -3.0f);
    SetItem(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 56, 7.0f);
    SetItem(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 85, 1000.0f);

    EXPECT_EQ(SENSOR_MEM_WriteO3CalGroup(kChannel, 8), 1u);

    EXPECT_EQ(CachedI(O3Group(8, 0)), 0u);
    EXPECT_EQ(CachedI(O3Group(0, 0)), 1u);
    EXPECT_NEAR(CachedF(O3Group(0, 1)), -2.5f, 0.01f);
    EXPECT_NEAR(CachedF(O3Group(0, 2)), 6.25f, 0.01f);
    EXPECT_NEAR(CachedF(O3Group(0, 3)), 1000.0f, 0.01f);
    EXPECT_EQ(DirtyPages(), (std::vector<std::uint16_t>{22}));
}

std::int64_t g_wall_ms = 0;
std::int64_t Wall() {
    return g_wall_ms;
}

class SensorMemStamp : public SensorMemWrite {
  protected:
    void TearDown() override {
        SetWall(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count());
        VT_RTC_SetWallClock_i(nullptr);
        SensorMemWrite::TearDown();
    }
    static void SetWall(std::int64_t ms) {
        g_wall_ms = ms;
        VT_RTC_SetWallClock_i(Wall);
        VtDateTime record{};
        VT_DATETIME_SecondsTo(static_cast<std::uint32_t>(ms / 1000), &record);
        VT_RTC_SetClock(&record);
    }
};

// A new oxygen entry takes the clock (1 January 2009, 00:00 = day 4018, time 0 when the clock is
// not set), the logged-in user's name and the transmitter's serial number.
TEST_F(SensorMemStamp, NewOxygenEntryStamp) {
    struct Case {
        const char* what;
        std::int64_t seconds;  // local wall clock
        bool valid_clock;
    };
    const Case cases[] = {
        {"clock not set (year 2000)", 959860800, false},
        {"2020-03-15 10:30", 1584268200, true},
    };
    const SensorLinkServices services{
        .user_name = [](char* name, std::size_t size) { std::strncpy(name, "ANNA", size); },
        .setup_diagnostics = nullptr};
    SENSOR_LINK_SetServices(&services);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(1);
        SetWall(c.seconds * 1000);
        SENSOR_MEM_NewO2LogEntry(kChannel);
        DateTime now{};
        EXPECT_EQ(APP_CLOCK_GetNow(&now), c.valid_clock ? 1 : 0);
        if (c.valid_clock) {
            EXPECT_EQ(InfoW(0), APP_CLOCK_DateToDayNumber(&now));
            EXPECT_EQ(InfoW(1), now.hour * 60 + now.minute);
        } else {
            EXPECT_EQ(InfoW(0), 4018);
            EXPECT_EQ(InfoW(1), 0);
        }
        char text[12] = {};
        APP_DATA_GetString(APP_DATA_StringId(DD_BLOCK_SENSORINFO, 4, 1), kChannel, text,
                           sizeof text);
        EXPECT_STREQ(text, "ANNA    ");
    }
}

// The entry's user name is always eight characters: the anonymous user's "---" without a screen
// installed, a short name padded, a long one cut.
TEST_F(SensorMemWrite, UserNameOfNewEntriesHasEightCharacters) {
    static const char* g_name = nullptr;
    const SensorLinkServices services{
        .user_name = [](char* name, std::size_t size) { std::strncpy(name, g_name, size); },
        .setup_diagnostics = nullptr};
    struct Case {
        const char* name;  // none: no service installed
        const char* entry_name;
    };
    for (const Case c :
         {Case{nullptr, "---     "}, Case{"ANNA", "ANNA    "}, Case{"ALEXANDRINA", "ALEXANDR"}}) {
        g_name = c.name;
        SENSOR_LINK_SetServices(c.name != nullptr ? &services : nullptr);
        char name[SENSOR_USER_NAME_LENGTH + 1] = {};
        SENSOR_LINK_UserName(name);
        EXPECT_STREQ(name, c.entry_name);
    }
}

// Pending values are adopted only when they differ from the current one by more than 1e-9 and are
// above 1e-9.
TEST_F(SensorMemWrite, PendingValuesAdoptedOnlyWhenNewAndPositive) {
    struct Case {
        const char* what;
        float pending;
        float current;
        float adopted;
    };
    const Case cases[] = {
        {"equal within 1e-9", 2.5e-9f, 2e-9f, 2e-9f},
        {"pending 0", 0.0f, 5.0f, 5.0f},
        {"new value", 7.0f, 5.0f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(0);
        Load();
        SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 12, c.pending);
        SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 13, c.current);
        SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 14, c.pending);
        SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 15, c.current);
        EXPECT_EQ(SENSOR_MEM_WritePhParams(kChannel, 0), 1u);
        EXPECT_EQ(SensorF(13), c.adopted);
        EXPECT_EQ(SensorF(15), c.adopted);
        const auto hours = static_cast<std::uint16_t>(c.adopted * 24.0f + 0.5f);
        EXPECT_EQ((Item<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 9)), hours);
        EXPECT_EQ(CachedI(SensorMapPhCalData[8]), hours);
    }
}

// The front end's layout-A writer limits the record's values in place, skips values that are not
// numbers and writes page 16 into the registered image.
TEST_F(SensorMemWrite, FrontEndWriterLimitsAndSkipsNotANumber) {
    ASSERT_EQ(SENSOR_MEM_RegisterImageSlot(kChannel, image_.data(), image_.size()), 1);
    SensorMemPhCal record{};
    record.value[1] = 5000.0f;
    record.value[2] = std::nanf("");
    record.value[3] = -5000.0f;
    record.value[4] = 12.0f;
    record.value[5] = 40000.0f;

    EXPECT_EQ(SENSOR_MEM_WritePhCal(14, kChannel, &record), 1u);

    EXPECT_FLOAT_EQ(record.value[1], 4095.0f);
    EXPECT_TRUE(std::isnan(record.value[2]));
    EXPECT_FLOAT_EQ(record.value[3], -4096.0f);
    EXPECT_FLOAT_EQ(record.value[5], 32767.0f);
    const auto image_value = [&](std::uint8_t row) {
        float value = -1.0f;
        EXPECT_EQ(SENSOR_IMAGE_Get(image_.data(), image_.size(), SensorMapPhCalA[row], &value,
                                   sizeof value, nullptr),
                  1);
        return value;
    };
    EXPECT_FLOAT_EQ(image_value(4), 4095.0f);
    EXPECT_FLOAT_EQ(image_value(5), 0.0f) << "not a number: not written";
    EXPECT_FLOAT_EQ(image_value(2), -4096.0f);
    EXPECT_FLOAT_EQ(image_value(1), 12.0f);
    EXPECT_FLOAT_EQ(image_value(3), 32767.0f);
    SENSOR_MEM_RegisterImageSlot(kChannel, nullptr, image_.size());
}

}  // namespace

namespace {

using namespace sensor_mem_fixture;

const SensorFieldDescriptor& O3GroupRow(std::uint8_t group, std::uint8_t field) {
    return SensorMapO3LogB[SENSOR_MAP_O3B_FIRST_GROUP_ROW + 4 * group + field];
}
const SensorFieldDescriptor& O3EntryB(std::uint8_t entry, std::uint8_t k) {
    return SensorMapO3LogB[3 + 12 * entry + k];
}
const SensorFieldDescriptor& O3Entry(std::uint8_t entry, std::uint8_t k) {
    return SensorMapO3Log[3 + 14 * entry + k];
}

class SensorMemWriteOzone : public MemSensorTest {
  protected:
    void StartOzone(std::uint8_t sub_kind) {
        Start(13);
        Record().sub_kind = sub_kind;
    }
};

// A class-18 calibration in log mode 1 with entry 1 invalid: the new entry goes into entries 0, 1
// and 6, the old entries 3-6 move to 2-5, and the calibration group moves on.
TEST_F(SensorMemWriteOzone, Class18RotationShiftsSevenEntries) {
    StartOzone(2);
    for (std::uint8_t e = 0; e < 7; ++e) {
        PutI(O3EntryB(e, 0), e == 1 ? 0 : 5000 + e);
        PutI(O3EntryB(e, 1), 60);
        SetItem(DD_BLOCK_SENSORINFO, DD_TYPE_U16,
                e == 0 ? 0 : static_cast<std::uint16_t>(1 + 2 * e),
                static_cast<std::uint16_t>(e == 1 ? 0 : 5000 + e));
        SetItem(DD_BLOCK_SENSORINFO, DD_TYPE_U16,
                e == 0 ? 1 : static_cast<std::uint16_t>(2 + 2 * e), std::uint16_t{60});
    }
    PutI(O3GroupRow(3, 0), 1);
    Load();
    SetItem(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 15, std::uint8_t{3});
    SetItem(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 0, std::uint8_t{0});  // entry 1 invalid
    Context(DD_TYPE_BYTE, 11, std::uint8_t{1});
    Context(DD_TYPE_BYTE, 20, std::uint8_t{1});
    SENSOR_MEM_NewO3LogEntry(kChannel);
    const std::uint16_t new_date = InfoW(0);
    EXPECT_EQ(SENSOR_MEM_RotateO3LogB(kChannel), 1u);

    const std::uint16_t dates[7] = {new_date, new_date, 5003, 5004, 5005, 5006, new_date};
    for (std::uint8_t e = 0; e < 7; ++e)
        EXPECT_EQ(CachedI(O3EntryB(e, 0)), dates[e]) << "entry " << int{e};
    EXPECT_EQ(CachedI(O3GroupRow(3, 0)), 0u);
    EXPECT_EQ(CachedI(O3GroupRow(4, 0)), 1u);
}

// A counter reset clears log entries 1-4 of a class-14 sensor and 1-6 of a class-18 sensor: the
// key value reads invalid in the pages and in the items; entry 0 stays.
TEST_F(SensorMemWriteOzone, CounterResetClearsTheLogOfTheClass) {
    struct Case {
        std::uint8_t sub_kind;
        std::uint8_t entries;
    };
    for (const Case c : {Case{1, 5}, Case{2, 7}}) {
        SCOPED_TRACE(int{c.sub_kind});
        StartOzone(c.sub_kind);
        const auto key = [&](std::uint8_t e) -> const SensorFieldDescriptor& {
            return c.sub_kind == 2 ? O3EntryB(e, 3) : O3Entry(e, 3);
        };
        for (std::uint8_t e = 0; e < c.entries; ++e)
            PutF(key(e), -1.0f);
        Load();
        SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 21, std::uint8_t{1});
        EXPECT_EQ(SENSOR_MEM_WriteO3Params(kChannel), 1u);
        for (std::uint8_t e = 0; e < c.entries; ++e) {
            std::uint32_t valid = 2;
            CachedF(key(e), &valid);
            EXPECT_EQ(valid, e == 0 ? 1u : 0u) << "entry " << int{e};
        }
        EXPECT_GE(InfoF(48), SENSOR_VALUE_INVALID_FROM) << "entry 1's key value item";
        EXPECT_EQ(CachedI(SensorMapO3CalData[12]), c.sub_kind == 2 ? 3u : 0u);
    }
}

}  // namespace
