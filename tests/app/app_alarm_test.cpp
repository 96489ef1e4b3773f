// The message list on a parameter store in RAM (a file for the restart) and an injected wall clock
// (TZ=UTC): posting, time stamps, severities, the history slots of the first 100 display positions,
// the restore with its remap of other layouts, and the calibration checks.
#include "app_alarm.h"
#include "app_channel_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app_alarm_private.h"
#include "app_channel.h"
#include "app_data.h"
#include "app_diag.h"
#include "app_hold.h"
#include "app_main_test_support.h"
#include "app_services.h"
#include "app_setpoint.h"
#include "app_settings.h"
#include "confdata_test_support.h"
#include "settings_test_support.h"
#include "vt_datetime.h"
#include "vt_rtc.h"

namespace {

// 2024-03-01 12:00:00 UTC: 1,709,294,400 s since 1970; day number 9556 (Python's datetime), so
// its stamp is (9556 x 1440 + 12 x 60) x 60 = 825,681,600.
constexpr std::int64_t kStartSeconds = 1709294400;
// With the wall clock at kStartSeconds, a record raised at once carries this stamp.
constexpr std::uint32_t kStartStamp = 825681600;
constexpr std::int64_t kYear2000Seconds = 959860800;     // 2000-06-01 12:00:00: an invalid clock
// 4018 x 86400 = 347,155,200. A record raised while the clock reads the year 2000 carries this
// stamp, not one derived from that time.
constexpr std::uint32_t kInvalidClockStamp = 347155200;  // day 4018 x 86400

// Milliseconds that FakeWall returns once it is installed as the wall clock; only SetWallSeconds
// and AdvanceSeconds change it.
std::int64_t g_wall_ms = 0;
std::int64_t FakeWall() {
    return g_wall_ms;
}

// Moves the wall clock with the RTC offset 0.
void SetWallSeconds(std::int64_t seconds) {
    g_wall_ms = seconds * 1000;
    VtDateTime record{};
    // The narrowing to 32 bits holds for both times the tests use.
    VT_DATETIME_SecondsTo(static_cast<std::uint32_t>(seconds), &record);
    VT_RTC_SetClock(&record);
}

void AdvanceSeconds(std::int64_t seconds) {
    // Moves only the millisecond counter and leaves the RTC record as it was set. Stamps follow
    // it, e.g. kStartStamp + 3 after three seconds.
    g_wall_ms += seconds * 1000;
}

constexpr std::uint16_t ChannelRecord(std::uint8_t channel, std::uint16_t local) {
    // Channel records lie in consecutive blocks of ALARM_CHANNEL_RECORDS, so local 9 of channel
    // index 1 is ALARM_CHANNEL_RECORDS + 9. The post steps write that block start as 164.
    return static_cast<std::uint16_t>(channel * ALARM_CHANNEL_RECORDS + local);
}

std::uintptr_t AddressOf(std::uint16_t record) {
    // The acknowledge and remove codes take a record's address as their argument, not its number.
    return reinterpret_cast<std::uintptr_t>(APP_ALARM_GetRecord(record));
}

// Every record's state and stamp, and the change flags: what "changes nothing" compares.
std::vector<std::uint32_t> Snapshot() {
    // Two words per record plus the flags, so equal snapshots mean no state, stamp or flag has
    // moved.
    std::vector<std::uint32_t> snapshot;
    for (std::uint16_t record = 0; record < ALARM_RECORD_COUNT; ++record) {
        snapshot.push_back(APP_ALARM_GetState(record));
        snapshot.push_back(APP_ALARM_GetRecord(record)->stamp);
    }
    snapshot.push_back(APP_ALARM_GetChangeFlags());
    return snapshot;
}

template <typename T>
T Param(std::uint16_t id, std::uint32_t element) {
    T value{};
    // Zero-initialised, so a read that fills nothing returns 0.
    APP_CONFDATA_GetParam(id, element, &value, sizeof value);
    return value;
}

template <typename T>
void SetParam(std::uint16_t id, std::uint32_t element, T value) {
    ASSERT_EQ(APP_CONFDATA_SetParam(id, element, &value, sizeof value), 1);
}

// One history slot, spread over four parameters that are each indexed by slot: record, stamp,
// state and value.
struct StoredEntry {
    std::uint16_t record;
    std::uint32_t stamp;
    std::uint8_t state;
    float value;
};

void WriteEntry(std::uint16_t slot, const StoredEntry& entry) {
    SetParam(PARAM_ALARM_HISTORY, slot, entry.record);
    SetParam(PARAM_ALARM_HISTORY + 1, slot, entry.stamp);
    SetParam(PARAM_ALARM_HISTORY + 2, slot, entry.state);
    SetParam(PARAM_ALARM_HISTORY + 3, slot, entry.value);
}

void WriteEmptyHistory() {
    for (std::uint16_t slot = 0; slot < ALARM_HISTORY_SLOTS; ++slot) {
        // ALARM_NO_SLOT in the record field marks the slot as empty.
        WriteEntry(slot, {.record = ALARM_NO_SLOT, .stamp = 0, .state = 0, .value = 0.0f});
    }
}

void WriteMarks(const char* const (&marks)[5]) {
    for (std::uint16_t i = 0; i < 5; ++i) {
        char text[10] = {};
        // Copies at most 10 bytes, left unterminated when a mark fills them all; shorter marks
        // stay zero-padded.
        std::memcpy(text, marks[i], std::min<std::size_t>(std::strlen(marks[i]), sizeof text));
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_ALARM_LAYOUT + i, 0, text, sizeof text), 1);
    }
}

std::string Mark(std::uint16_t i) {
    char text[11] = {};
    // Reads 10 bytes into an 11-byte buffer, so the result is always terminated.
    APP_CONFDATA_GetParam(PARAM_ALARM_LAYOUT + i, 0, text, 10);
    return text;
}

// The list on a RAM store of two channels, the clock at kStartSeconds, the posting entry installed.
class AppAlarm : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        VT_RTC_SetWallClock_i(FakeWall);
        SetWallSeconds(kStartSeconds);
        WriteEmptyHistory();
        // The list is reset after the history is emptied, so nothing from an earlier test survives
        // in either.
        APP_ALARM_ResetList();
        // AlarmPostHook then reaches APP_ALARM_Post. TearDown removes it and the fake clock, so
        // other tests see neither.
        APP_ALARM_SetPostHook(APP_ALARM_Post);
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            *APP_CHANNEL_GetRuntime(channel) = ChannelRuntime{};
        }
    }
    void TearDown() override {
        APP_ALARM_SetPostHook(nullptr);
        VT_RTC_SetWallClock_i(nullptr);
        SettingsFixture::TearDown();
    }

    static void SetChannelType(std::uint8_t channel, std::uint8_t type, std::uint8_t mode) {
        ChannelConfig config{};
        ASSERT_EQ(APP_CHANNEL_GetConfig(channel, &config), 1);
        config.sensor_mode = mode;
        (mode == 1 ? config.sensor_type_digital : config.sensor_type_analog) = type;
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
    }
    static void SetFloat(DataBlock block, std::uint16_t index, std::uint8_t channel, float value) {
        ASSERT_EQ(APP_DATA_Set(APP_DATA_ItemId(block, DD_TYPE_FLOAT, index), channel, &value,
                               sizeof value),
                  1);
    }
};

// ---- Posting ---------------------------------------------------------------------------------

struct PostStep {
    const char* name;
    std::uint32_t code;
    // Depending on the code, this is a channel index counted from 0, a set point, a board, or a
    // record address.
    std::uintptr_t argument;
    std::uint16_t record;  // the record the step acts on
    std::uint8_t state;    // its state afterwards
};

// Applied in order on one list; the records and codes are those of the code tables.
const PostStep kPostSteps[] = {
    {"33 raises Change sensor of channel 2", 33, 1, 164 + 55, ALARM_STATE_ACTIVE},
    {"81 clears what 33 raised", 81, 1, 164 + 55, ALARM_STATE_GONE},
    {"set point code 8: message 2 of set point 0", 8, 0, 331, ALARM_STATE_ACTIVE},
    {"set point code 9 clears it", 9, 0, 331, ALARM_STATE_GONE},
    {"156: message 14 (Invalid) of set point 5", 156, 5, 418, ALARM_STATE_ACTIVE},
    {"157 clears it", 157, 5, 418, ALARM_STATE_GONE},
    {"77: board 1 lost", ALARM_BOARD_LOST, 1, 421, ALARM_STATE_ACTIVE},
    {"78: board 1 back", ALARM_BOARD_LOST_CLEAR, 1, 421, ALARM_STATE_GONE},
    {"82: board 2 memory", ALARM_CMD_BOARD_MEMORY, 2, 424, ALARM_STATE_ACTIVE},
    {"158: USB drive full", ALARM_CMD_USB_FULL, 0, 425, ALARM_STATE_ACTIVE},
    {"160: USB drive not recognised", ALARM_CMD_USB_UNRECOGNIZED, 0, 426, ALARM_STATE_ACTIVE},
    {"162: clock not set", ALARM_CLOCK_INVALID, 0, 427, ALARM_STATE_ACTIVE},
    {"84: watchdog", ALARM_CMD_WATCHDOG, 0, 0, ALARM_STATE_ACTIVE},
    {"79: LED off of channel 1", ALARM_CMD_LED_OFF, 0, 68, ALARM_STATE_ACTIVE},
    {"80 clears it", 80, 0, 68, ALARM_STATE_GONE},
    {"91: first of the pairs counted from 73", 91, 0, 73, ALARM_STATE_ACTIVE},
    {"118: last of those pairs", 118, 0, 86, ALARM_STATE_NONE},
    {"117 raises 86", 117, 0, 86, ALARM_STATE_ACTIVE},
    {"125: local 103", 125, 1, 164 + 103, ALARM_STATE_ACTIVE},
    {"140: last pair counted from 116", 140, 0, 121, ALARM_STATE_ACTIVE},
    {"154: last pair counted from 130", 154, 0, 136, ALARM_STATE_ACTIVE},
    {"164: System Error", 164, 0, 137, ALARM_STATE_ACTIVE},
    {"40: sensor lifetime expired", 40, 1, 164 + 164, ALARM_STATE_ACTIVE},
    {"32 clears every record of the channel", ALARM_CMD_CLEAR_CHANNEL, 1, 164 + 164,
     ALARM_STATE_GONE},
    {"3 acknowledges an active record", ALARM_CMD_ACKNOWLEDGE, AddressOf(427), 427,
     ALARM_STATE_ACKNOWLEDGED},
    {"a second acknowledge is ignored", ALARM_CMD_ACKNOWLEDGE, AddressOf(427), 427,
     ALARM_STATE_ACKNOWLEDGED},
    {"163 clears an acknowledged record", ALARM_CLOCK_INVALID_CLEAR, 0, 427, ALARM_STATE_GONE},
    {"1 removes a gone record", ALARM_CMD_REMOVE_GONE, AddressOf(427), 427, ALARM_STATE_NONE},
    {"1 on an active record is ignored", ALARM_CMD_REMOVE_GONE, AddressOf(0), 0,
     ALARM_STATE_ACTIVE},
    {"2 removes every gone record", ALARM_CMD_CLEAR_HISTORY, 0, 164 + 55, ALARM_STATE_NONE},
};

// The steps share one list, so each expects the state the earlier steps left. Code 118 clears
// record 86, which was never raised, and leaves it NONE rather than GONE; only the next step's 117
// makes it ACTIVE. Code 2 at the end finds record 164 + 55 gone since code 81 and removes it.
TEST_F(AppAlarm, PostCodesRaiseAndClearTheRecordsOfTheirTables) {
    for (const PostStep& step : kPostSteps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(AlarmPostHook(step.code, step.argument), 1);
        EXPECT_EQ(APP_ALARM_GetState(step.record), step.state);
    }
    // What the history removal keeps: the records that are still active.
    EXPECT_EQ(APP_ALARM_GetState(0), ALARM_STATE_ACTIVE);
    EXPECT_EQ(APP_ALARM_GetState(331), ALARM_STATE_NONE);
}

TEST_F(AppAlarm, TheBoardQueryReadsActiveWhileTheMessageStands) {
    EXPECT_EQ(APP_ALARM_IsActive(421), 0);
    AlarmPostHook(ALARM_BOARD_LOST, 1);
    EXPECT_EQ(APP_ALARM_IsActive(421), 1);
    AlarmPostHook(ALARM_CMD_ACKNOWLEDGE, AddressOf(421));
    EXPECT_EQ(APP_ALARM_IsActive(421), 1) << "an acknowledged message still stands";
    AlarmPostHook(ALARM_BOARD_LOST_CLEAR, 1);
    EXPECT_EQ(APP_ALARM_IsActive(421), 0);
    // A number past the table reads 0.
    EXPECT_EQ(APP_ALARM_IsActive(ALARM_RECORD_COUNT), 0);
}

struct NoEffectCase {
    const char* name;
    std::uint32_t code;
    std::uintptr_t argument;
};

// Lies outside the table, so its address matches no record and acknowledge and remove must ignore
// it.
AlarmRecord g_foreign_record{};
// Arguments count channels from 0, so 2 names a third channel on a two-channel list. An address
// one byte into record 427, or the address right after it as the last record, names no record
// start.
const NoEffectCase kNoEffectCases[] = {
    {"code 86", 86, 0},
    {"code 196", 196, 0},
    {"code far above the table", 0xFFFFFFFF, 0},
    {"acknowledge of a record outside the table", ALARM_CMD_ACKNOWLEDGE,
     reinterpret_cast<std::uintptr_t>(&g_foreign_record)},
    {"acknowledge of no record", ALARM_CMD_ACKNOWLEDGE, 0},
    {"acknowledge of an address inside a record", ALARM_CMD_ACKNOWLEDGE, AddressOf(427) + 1},
    {"acknowledge past the last record", ALARM_CMD_ACKNOWLEDGE,
     AddressOf(427) + sizeof(AlarmRecord)},
    {"remove of a record outside the table", ALARM_CMD_REMOVE_GONE,
     reinterpret_cast<std::uintptr_t>(&g_foreign_record)},
    {"channel record of channel 3", 34, 2},
    {"clear channel 3", ALARM_CMD_CLEAR_CHANNEL, 2},
    {"group clear of channel 3", 72, 2},
    {"group select without argument", 74, 0},
    {"set point 7", 4, 6},
    {"board 4", ALARM_BOARD_LOST, 3},
    {"USB record past the table", ALARM_CMD_USB_UNRECOGNIZED, 1},
    {"check values of channel 3", ALARM_CMD_CHECK_VALUES, 2},
};

TEST_F(AppAlarm, CodesAndArgumentsThatNameNoRecordChangeNothing) {
    AlarmPostHook(ALARM_CLOCK_INVALID, 0);  // an active record, so acknowledging could show
    // Record 34 of channel 2 is raised as well, so the channel cases have a record they could
    // clear. The flags are then zeroed so that every Snapshot starts from the same value.
    AlarmPostHook(34, 1);
    APP_ALARM_ClearChangeFlags();
    for (const NoEffectCase& c : kNoEffectCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> before = Snapshot();
        // Every code answers 1, whether or not it changes anything.
        EXPECT_EQ(AlarmPostHook(c.code, c.argument), 1);
        EXPECT_EQ(Snapshot(), before);
    }
    // A null post is answered 1 as well.
    EXPECT_EQ(APP_ALARM_Post(nullptr), 1);
}

struct SelectCase {
    const char* name;
    std::uint16_t key;
    std::uint16_t active;  // local number active afterwards, 0 none
};

constexpr SelectCase kSelectCases[] = {
    {"select raises the key", 7, 7},
    {"another key clears the first", 2, 2},
    {"a key outside the group clears all four", 99, 0},
    {"the last member", 1, 1},
};

TEST_F(AppAlarm, GlassResistanceSelectRaisesItsKeyAndClearsTheRestOfTheGroup) {
    // The group's local numbers, all on channel 0 because select.channel is 0.
    constexpr std::uint16_t kGroup[] = {7, 8, 2, 1};
    for (const SelectCase& c : kSelectCases) {
        SCOPED_TRACE(c.name);
        const AlarmGroupSelect select{.channel = 0, .spare = 0, .local = c.key};
        // The argument is the address of the selection, not a number.
        AlarmPostHook(74, reinterpret_cast<std::uintptr_t>(&select));
        for (std::uint16_t local : kGroup) {
            EXPECT_EQ(APP_ALARM_IsActive(local), local == c.active ? 1 : 0) << local;
            // Channel 2's copies of the group stay cleared throughout.
            EXPECT_EQ(APP_ALARM_IsActive(ChannelRecord(1, local)), 0) << "other channel";
        }
    }
    AlarmPostHook(73, 0);  // the second clear code of the group
    for (std::uint16_t local : kGroup) {
        EXPECT_EQ(APP_ALARM_IsActive(local), 0) << local;
    }
}

// ---- Stamps and severity -------------------------------------------------------------------

TEST_F(AppAlarm, ChangesAreStampedAndASecondRaiseKeepsTheFirstStamp) {
    AlarmPostHook(ALARM_CLOCK_INVALID, 0);
    EXPECT_EQ(APP_ALARM_GetRecord(427)->stamp, kStartStamp);
    EXPECT_EQ(APP_ALARM_GetChangeFlags() & 1, 1);
    APP_ALARM_ClearChangeFlags();
    AdvanceSeconds(3);
    // Three seconds later, a second raise of the still active record keeps its stamp and sets no
    // change flag.
    AlarmPostHook(ALARM_CLOCK_INVALID, 0);
    EXPECT_EQ(APP_ALARM_GetRecord(427)->stamp, kStartStamp);
    EXPECT_EQ(APP_ALARM_GetChangeFlags(), 0);
    AlarmPostHook(ALARM_CLOCK_INVALID_CLEAR, 0);
    // Clearing restamps the record: kStartStamp + 3 after those three seconds.
    EXPECT_EQ(APP_ALARM_GetRecord(427)->stamp, kStartStamp + 3);
    EXPECT_EQ(APP_ALARM_GetChangeFlags() & 1, 1);

    SetWallSeconds(kYear2000Seconds);  // outside the valid years 2008-2099
    AlarmPostHook(ALARM_CMD_WATCHDOG, 0);
    EXPECT_EQ(APP_ALARM_GetRecord(0)->stamp, kInvalidClockStamp);
}

struct SeverityCase {
    const char* name;
    std::uint16_t record;
    bool acknowledge;
    std::uint8_t channel_count;
    // Active warning 2, acknowledged warning 1, active alarm 4, acknowledged alarm 3; a gone
    // record counts 0.
    std::uint8_t severity;  // of records 1-328
};

constexpr SeverityCase kSeverityCases[] = {
    {"active warning", 9, false, 2, 2},
    {"acknowledged warning", 9, true, 2, 1},
    {"active alarm", 11, false, 2, 4},
    {"acknowledged alarm", 11, true, 2, 3},
    {"warning of channel 2", ChannelRecord(1, 9), false, 2, 2},
    {"channel 2 beyond the channel count counts as an alarm", ChannelRecord(1, 9), false, 1, 4},
};

TEST_F(AppAlarm, RangeSeverityIsTheHighestOverTheRange) {
    for (const SeverityCase& c : kSeverityCases) {
        SCOPED_TRACE(c.name);
        // The list and the topology are rebuilt for each case because the channel count differs;
        // there are four measurements per channel.
        APP_ALARM_ResetList();
        BoardTopology topology = settings_test::TwoChannels();
        topology.counts.ChannelCount = c.channel_count;
        topology.counts.SensorChannelCount = c.channel_count;
        topology.counts.MeasurementCount = static_cast<std::uint8_t>(4 * c.channel_count);
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&topology, 0), 1);
        APP_ALARM_Raise(c.record);
        if (c.acknowledge) {
            AlarmPostHook(ALARM_CMD_ACKNOWLEDGE, AddressOf(c.record));
        }
        // The range runs from record 1 over two channel blocks, covering the locals of both
        // channels.
        EXPECT_EQ(APP_ALARM_GetRangeSeverity(1, 2 * ALARM_CHANNEL_RECORDS), c.severity);
        // A range that starts right after the raised record must not see it.
        EXPECT_EQ(APP_ALARM_GetRangeSeverity(c.record + 1, 50), 0) << "outside the range";
    }
    // Local 9 active and local 11 acknowledged: the acknowledged alarm outranks the warning.
    APP_ALARM_ResetList();
    APP_ALARM_Raise(9);
    APP_ALARM_Raise(11);
    AlarmPostHook(ALARM_CMD_ACKNOWLEDGE, AddressOf(11));
    // max(2, 3) = 3.
    EXPECT_EQ(APP_ALARM_GetRangeSeverity(1, 164), 3);
    APP_ALARM_Clear(11);
    EXPECT_EQ(APP_ALARM_GetRangeSeverity(1, 164), 2) << "a gone record counts 0";
    EXPECT_EQ(APP_ALARM_GetRangeSeverity(400, 1000), 0) << "a range past the table";
}

// ---- Display order and history slots ------------------------------------------------------

std::set<std::uint16_t> StoredRecords() {
    // All empty slots add the single value ALARM_NO_SLOT.
    std::set<std::uint16_t> records;
    for (std::uint16_t slot = 0; slot < ALARM_HISTORY_SLOTS; ++slot) {
        records.insert(Param<std::uint16_t>(PARAM_ALARM_HISTORY, slot));
    }
    return records;
}

TEST_F(AppAlarm, TheFirstHundredDisplayPositionsOwnTheHistorySlots) {
    // Records 1 to 101 are raised a second apart, so 101 is the newest and lands at position 0.
    for (std::uint16_t record = 1; record <= 101; ++record) {
        APP_ALARM_Raise(record);
        AdvanceSeconds(1);
    }
    APP_ALARM_BuildDisplayOrder();
    ASSERT_EQ(APP_ALARM_GetDisplayCount(), 101u);
    const AlarmRecord* const* order = APP_ALARM_GetDisplayOrder();
    EXPECT_EQ(order[0], APP_ALARM_GetRecord(101)) << "newest first";
    EXPECT_EQ(order[100], APP_ALARM_GetRecord(1));
    EXPECT_EQ(APP_ALARM_GetSlot(1), ALARM_NO_SLOT) << "position 100 owns no slot";
    std::set<std::uint16_t> expected;
    for (std::uint16_t record = 2; record <= 101; ++record) {
        expected.insert(record);
        ASSERT_NE(APP_ALARM_GetSlot(record), ALARM_NO_SLOT) << record;
    }
    EXPECT_EQ(StoredRecords(), expected);

    // Clearing position 50 (record 51) moves it behind the 100 active records: its slot goes to
    // the record that moves up to position 99.
    const std::uint16_t slot = APP_ALARM_GetSlot(51);
    APP_ALARM_Clear(51);
    APP_ALARM_BuildDisplayOrder();
    // order points at the list's own array, so it shows the rebuilt order without being fetched
    // again.
    EXPECT_EQ(order[100], APP_ALARM_GetRecord(51));
    EXPECT_EQ(APP_ALARM_GetSlot(51), ALARM_NO_SLOT);
    EXPECT_EQ(APP_ALARM_GetSlot(1), slot);
    // The slot is rewritten for its new owner: record 1, raised first at kStartStamp and still
    // active.
    EXPECT_EQ(Param<std::uint16_t>(PARAM_ALARM_HISTORY, slot), 1);
    EXPECT_EQ(Param<std::uint32_t>(PARAM_ALARM_HISTORY + 1, slot), kStartStamp);
    EXPECT_EQ(Param<std::uint8_t>(PARAM_ALARM_HISTORY + 2, slot), ALARM_STATE_ACTIVE);

    // Removing a record of the window while more than 100 are listed passes its slot on as well;
    // with 100 or fewer the slot becomes free and its entry empty.
    AlarmPostHook(ALARM_CMD_ACKNOWLEDGE, AddressOf(101));
    // 101 must be gone before the remove code takes it, since code 1 ignores an active record.
    const std::uint16_t slot_101 = APP_ALARM_GetSlot(101);
    APP_ALARM_Clear(101);
    EXPECT_EQ(APP_ALARM_GetState(101), ALARM_STATE_GONE);
    AlarmPostHook(ALARM_CMD_REMOVE_GONE, AddressOf(51));   // 101 records: position 100 was 101
    AlarmPostHook(ALARM_CMD_REMOVE_GONE, AddressOf(101));  // 100 records left
    EXPECT_EQ(Param<std::uint16_t>(PARAM_ALARM_HISTORY, slot_101), ALARM_NO_SLOT);
    APP_ALARM_BuildDisplayOrder();
    EXPECT_EQ(APP_ALARM_GetDisplayCount(), 99u);
    for (std::uint32_t position = 0; position < APP_ALARM_GetDisplayCount(); ++position) {
        // The record number is the pointer's distance from record 0.
        const auto record = static_cast<std::uint16_t>(order[position] - APP_ALARM_GetRecord(0));
        EXPECT_NE(APP_ALARM_GetSlot(record), ALARM_NO_SLOT) << position;
    }
}

// ---- Restore ---------------------------------------------------------------------------------

struct RestoreCase {
    const char* name;
    const char* marks[5];
    std::vector<StoredEntry> stored;           // slots 0.. in order
    std::vector<std::uint16_t> records_after;  // 404 of the same slots after the restore
};

// Marks of the current layout keep the stored numbers. Under the smaller layout, 316 lies 15 past
// its old mark 301 and becomes 329 + 15 = 344; likewise 394 - 391 + 419 = 422 and 399 - 397 + 425
// = 427, while 160 becomes 174. A number past the table, a second copy of a record, or state none
// leaves the slot empty. Marks that do not rise or cannot be read are taken as the defaults, here
// the current layout.
const RestoreCase kRestoreCases[] = {
    {"the current layout keeps the numbers",
     {"1ABCD", "329ABCD", "419ABCD", "425ABCD", "428ABCD"},
     {{174, 1000, ALARM_STATE_GONE, 0.0f}, {427, 1001, ALARM_STATE_ACTIVE, 0.0f}},
     {174, 427}},
    {"a smaller layout is remapped by range and instance",
     {"1ABCD", "301ABCD", "391ABCD", "397ABCD", "400ABCD"},
     {{160, 1000, ALARM_STATE_GONE, 2.5f},
      {316, 1001, ALARM_STATE_GONE, 0.0f},
      {394, 1002, ALARM_STATE_GONE, 0.0f},
      {399, 1003, ALARM_STATE_GONE, 0.0f},
      {0, 1004, ALARM_STATE_GONE, 0.0f}},
     {174, 344, 422, 427, 0}},
    {"a record past the table is dropped",
     {"1ABCD", "329ABCD", "419ABCD", "425ABCD", "428ABCD"},
     {{1000, 1000, ALARM_STATE_GONE, 0.0f}, {12, 1001, ALARM_STATE_GONE, 0.0f}},
     {ALARM_NO_SLOT, 12}},
    {"marks that do not rise fall back to the defaults",
     {"ABCD", "ABCD", "ABCD", "ABCD", "ABCD"},
     {{160, 1000, ALARM_STATE_GONE, 0.0f}, {316, 1001, ALARM_STATE_GONE, 0.0f}},
     {160, 316}},
    {"an unreadable mark counts as its default",
     {"1ABCD", "x29ABCD", "419ABCD", "425ABCD", ""},
     {{330, 1000, ALARM_STATE_GONE, 0.0f}},
     {330}},
    {"a record stored twice is restored once",
     {"1ABCD", "329ABCD", "419ABCD", "425ABCD", "428ABCD"},
     {{5, 1000, ALARM_STATE_GONE, 0.0f}, {5, 1001, ALARM_STATE_ACTIVE, 0.0f}},
     {5, ALARM_NO_SLOT}},
    {"a record with state none is dropped",
     {"1ABCD", "329ABCD", "419ABCD", "425ABCD", "428ABCD"},
     {{0, 0, ALARM_STATE_NONE, 0.0f}, {0, 0, ALARM_STATE_NONE, 0.0f}},
     {ALARM_NO_SLOT, ALARM_NO_SLOT}},
};

TEST_F(AppAlarm, TheRestoreRemapsOtherLayoutsAndDropsEntriesItCannotUse) {
    for (const RestoreCase& c : kRestoreCases) {
        SCOPED_TRACE(c.name);
        // The whole history is rewritten for each case, so slots of the case before do not linger.
        WriteEmptyHistory();
        WriteMarks(c.marks);
        for (std::uint16_t slot = 0; slot < c.stored.size(); ++slot) {
            WriteEntry(slot, c.stored[slot]);
        }
        APP_ALARM_ResetList();
        // The restore starts from an empty list, so every record afterwards came from the store.
        EXPECT_EQ(APP_ALARM_Initialize(), 1);
        std::set<std::uint16_t> restored;
        for (std::uint16_t slot = 0; slot < c.stored.size(); ++slot) {
            const std::uint16_t record = c.records_after[slot];
            EXPECT_EQ(Param<std::uint16_t>(PARAM_ALARM_HISTORY, slot), record) << slot;
            if (record == ALARM_NO_SLOT) {
                continue;
            }
            restored.insert(record);
            EXPECT_EQ(APP_ALARM_GetSlot(record), slot);
            // Everything restored comes back gone, even an entry stored active. Only entries
            // stored gone keep their stamp and value.
            EXPECT_EQ(APP_ALARM_GetState(record), ALARM_STATE_GONE);
            if (c.stored[slot].state == ALARM_STATE_GONE) {
                EXPECT_EQ(APP_ALARM_GetRecord(record)->stamp, c.stored[slot].stamp);
                EXPECT_EQ(APP_ALARM_GetRecord(record)->value, c.stored[slot].value);
            }
        }
        APP_ALARM_BuildDisplayOrder();
        EXPECT_EQ(APP_ALARM_GetDisplayCount(), restored.size()) << "each record linked once";
        // Every slot not restored is free: new records up to 100 listed all get one.
        for (std::uint16_t record = 200; APP_ALARM_GetDisplayCount() < ALARM_HISTORY_SLOTS;
             ++record) {
            if (restored.count(record) == 0) {
                APP_ALARM_Raise(record);
            }
            APP_ALARM_BuildDisplayOrder();
        }
        for (std::uint32_t i = 0; i < APP_ALARM_GetDisplayCount(); ++i) {
            const auto record =
                static_cast<std::uint16_t>(APP_ALARM_GetDisplayOrder()[i] - APP_ALARM_GetRecord(0));
            EXPECT_NE(APP_ALARM_GetSlot(record), ALARM_NO_SLOT) << record;
        }
    }
}

TEST_F(AppAlarm, TheRestoreWritesTheCurrentLayoutMarks) {
    WriteMarks({"1ABCD", "301ABCD", "391ABCD", "397ABCD", "400ABCD"});
    APP_ALARM_Initialize();
    // Whatever layout was stored, the restore writes the marks of the current one.
    const char* const expected[] = {"1ABCD", "329ABCD", "419ABCD", "425ABCD", "428ABCD"};
    for (std::uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Mark(i), expected[i]);
    }
}

TEST_F(AppAlarm, AStoreWithoutHistoryRestoresNothingAndFreesEverySlot) {
    for (std::uint16_t slot = 0; slot < ALARM_HISTORY_SLOTS; ++slot) {
        WriteEntry(slot, {.record = 0, .stamp = 0, .state = 0, .value = 0.0f});  // never written
    }
    EXPECT_EQ(APP_ALARM_Initialize(), 1);
    APP_ALARM_BuildDisplayOrder();
    EXPECT_EQ(APP_ALARM_GetDisplayCount(), 0u);
    // Every slot's record field was rewritten to ALARM_NO_SLOT.
    EXPECT_EQ(StoredRecords(), std::set<std::uint16_t>{ALARM_NO_SLOT});
    // All ALARM_HISTORY_SLOTS new records get a slot.
    for (std::uint16_t record = 1; record <= ALARM_HISTORY_SLOTS; ++record) {
        APP_ALARM_Raise(record);
        ASSERT_NE(APP_ALARM_GetSlot(record), ALARM_NO_SLOT) << record;
    }
}

// A restart on the image file: commit, forget the records, load the store, restore.
class AppAlarmRestart : public confdata_test::StoreOnFile {
  protected:
    // The same set-up as AppAlarm, but on the file-backed store, so Restart reloads what was
    // committed.
    void SetUp() override {
        StoreOnFile::SetUp();
        VT_RTC_SetWallClock_i(FakeWall);
        SetWallSeconds(kStartSeconds);
        WriteEmptyHistory();
        APP_ALARM_ResetList();
        APP_ALARM_SetPostHook(APP_ALARM_Post);
    }
    void TearDown() override {
        APP_ALARM_SetPostHook(nullptr);
        VT_RTC_SetWallClock_i(nullptr);
        StoreOnFile::TearDown();
    }
};

TEST_F(AppAlarmRestart, AfterARestartNothingIsActiveAndTheHistoryIsKept) {
    CommitEveryPage();
    // Three records end up in three different states, stamped kStartStamp, +1 and +2.
    AlarmPostHook(ALARM_CMD_WATCHDOG, 0);  // stays active
    AdvanceSeconds(1);
    AlarmPostHook(ALARM_BOARD_LOST, 0);  // acknowledged
    AlarmPostHook(ALARM_CMD_ACKNOWLEDGE, AddressOf(419));
    AdvanceSeconds(1);
    AlarmPostHook(ALARM_CMD_USB_FULL, 0);  // gone
    // 159 clears what 158 raised, so record 425 is gone with stamp kStartStamp + 2.
    AlarmPostHook(159, 0);
    const std::uint32_t gone_stamp = APP_ALARM_GetRecord(425)->stamp;
    APP_CONFDATA_SetSettingsDirty(1);
    ASSERT_EQ(APP_CONFDATA_Commit(), 1);

    // The RAM records are forgotten, so only the store can bring them back.
    APP_ALARM_ResetList();
    Restart();
    ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
    AdvanceSeconds(3600);
    // Records still active or acknowledged at the restart come back gone, stamped with the time of
    // the restore: two seconds after start plus the hour just passed. The gone record keeps its
    // stored stamp.
    const std::uint32_t startup_stamp = kStartStamp + 2 + 3600;
    EXPECT_EQ(APP_ALARM_Initialize(), 1);

    struct Expected {
        std::uint16_t record;
        std::uint32_t stamp;
    };
    const Expected expected[] = {{0, startup_stamp}, {419, startup_stamp}, {425, gone_stamp}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.record);
        EXPECT_EQ(APP_ALARM_GetState(e.record), ALARM_STATE_GONE);
        EXPECT_EQ(APP_ALARM_GetRecord(e.record)->stamp, e.stamp);
        EXPECT_NE(APP_ALARM_GetSlot(e.record), ALARM_NO_SLOT);
    }
    APP_ALARM_BuildDisplayOrder();
    EXPECT_EQ(APP_ALARM_GetDisplayCount(), 3u);
    const char* const marks[] = {"1ABCD", "329ABCD", "419ABCD", "425ABCD", "428ABCD"};
    for (std::uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Mark(i), marks[i]);
    }
    // The restored states are stored again, so a second restart finds them gone.
    APP_CONFDATA_SetSettingsDirty(1);
    ASSERT_EQ(APP_CONFDATA_Commit(), 1);
    APP_ALARM_ResetList();
    Restart();
    ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
    EXPECT_EQ(APP_ALARM_Initialize(), 1);
    // The stamp given at the restore is now stored, so it stays.
    EXPECT_EQ(APP_ALARM_GetRecord(0)->stamp, startup_stamp);
}

// ---- Calibration checks --------------------------------------------------------------------

struct CheckCase {
    // block3 values go to DD_BLOCK_SENSORINFO and block1 values to DD_BLOCK_SENSOR, both on
    // channel index 1.
    const char* name;
    std::uint8_t sensor_type;
    std::uint8_t mode;  // 0 analog, 1 digital
    std::vector<std::pair<std::uint16_t, float>> block3;
    std::vector<std::pair<std::uint16_t, float>> block1;
    std::vector<std::uint16_t> raised;   // local numbers active afterwards
    std::vector<std::uint16_t> cleared;  // local numbers raised before, gone afterwards
};

// The NaN case raises nothing because every comparison with NaN is false. The analog and digital
// pH cases differ only in mode, and only the digital one checks the ORP offset. Type 5 has no
// limits, so the check only clears local 55.
const CheckCase kCheckCases[] = {
    {"pH: slope below the warning, offset above the error limit",
     0,
     0,
     {{50, 85.0f}, {56, 7.0f}, {52, 8.2f}},
     {},
     {10, 13},
     {9, 11, 12, 14, 15, 16, 55}},
    {"pH: offset limits around the zero point",
     0,
     0,
     {{50, 95.0f}, {56, 6.0f}, {52, 5.3f}},
     {},
     {16},
     {13, 14, 15}},
    {"pH analog: the ORP offset is not checked",
     0,
     0,
     {{50, 95.0f}, {56, 7.0f}, {52, 7.0f}, {48, 70.0f}},
     {},
     {},
     {}},
    {"pH digital: the ORP offset is checked",
     0,
     1,
     {{50, 95.0f}, {56, 7.0f}, {52, 7.0f}, {48, 70.0f}},
     {},
     {69},
     {70, 71, 72}},
    {"pH: a NaN slope crosses no limit",
     0,
     0,
     {{50, NAN}, {56, 7.0f}, {52, 7.0f}},
     {},
     {},
     {9, 10, 11, 12}},
    {"CO2: fixed offset limits", 16, 0, {{50, 95.0f}, {52, 6.2f}}, {}, {16}, {13, 14, 15}},
    {"O2 high: slope and offset",
     1,
     0,
     {{39, -32.0f}, {38, -0.7f}},
     {},
     {18, 36},
     {17, 19, 20, 33, 34, 35}},
    {"O2 in gas: limits from the sensor",
     15,
     0,
     {{39, -9.7f}, {38, 0.0f}},
     {{25, -10.0f}, {24, 20.0f}, {27, -1.0f}, {26, 1.0f}},
     {109},
     {108, 112, 113, 110, 111}},
    {"CO2 high range: limits from the sensor",
     17,
     0,
     {{38, 45.0f}},
     {{38, 10.0f}, {40, 20.0f}, {39, 50.0f}, {41, 40.0f}},
     {123},
     {122, 124, 125}},
    {"an unchecked type clears only Change sensor", 5, 0, {{50, 0.0f}}, {}, {}, {55}},
};

TEST_F(AppAlarm, CheckValuesRaisesTheFirstLimitCrossedAndClearsTheOthers) {
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.name);
        // List and data are reset for each case. The records to be cleared are raised first, so
        // the check must turn them gone.
        APP_ALARM_ResetList();
        APP_DATA_Initialize();
        SetChannelType(1, c.sensor_type, c.mode);
        for (const auto& [index, value] : c.block3) {
            SetFloat(DD_BLOCK_SENSORINFO, index, 1, value);
        }
        for (const auto& [index, value] : c.block1) {
            SetFloat(DD_BLOCK_SENSOR, index, 1, value);
        }
        for (std::uint16_t local : c.cleared) {
            APP_ALARM_Raise(ChannelRecord(1, local));
        }
        AlarmPostHook(ALARM_CMD_CHECK_VALUES, 1);
        std::vector<std::uint16_t> active;
        for (std::uint16_t record = 0; record < ALARM_RECORD_COUNT; ++record) {
            if (APP_ALARM_GetState(record) == ALARM_STATE_ACTIVE) {
                // Active records are read as locals of channel index 1. One on channel 0 would
                // wrap to a large number and fail the comparison.
                active.push_back(static_cast<std::uint16_t>(record - ALARM_CHANNEL_RECORDS));
            }
        }
        std::vector<std::uint16_t> raised = c.raised;
        // Sorted because active is collected in record order.
        std::sort(raised.begin(), raised.end());
        EXPECT_EQ(active, raised);
        for (std::uint16_t local : c.cleared) {
            EXPECT_EQ(APP_ALARM_GetState(ChannelRecord(1, local)), ALARM_STATE_GONE) << local;
        }
    }
    // The O2-in-gas limits as computed: a, 0.95 a, b, 1.15 b and c, 0.5 c, d, 0.5 d.
    const AlarmCheckLimits& gas = APP_ALARM_GetComputedLimits(15);
    // The limits come from block 1 items 25 (a = -10), 24 (b = 20), 27 (c = -1) and 26 (d = 1):
    // slope[1] = 0.95 x -10 = -9.5, slope[3] = 1.15 x 20 = 23 and offset[3] = 0.5 x 1 = 0.5. They
    // hold what the check of each type in the loop above computed.
    EXPECT_EQ(gas.slope[1], 0.95f * -10.0f);
    EXPECT_EQ(gas.slope[3], 1.15f * 20.0f);
    EXPECT_EQ(gas.offset[0], -1.0f);
    EXPECT_EQ(gas.offset[3], 0.5f);
    // For type 17, slope[2] is block 1 item 39 as set, 50.
    EXPECT_EQ(APP_ALARM_GetComputedLimits(17).slope[2], 50.0f);
}

struct ShownValueCase {
    const char* name;
    std::uint8_t detected_type;
    std::uint16_t local;
    float value;
};

const ShownValueCase kShownValueCases[] = {
    {"pH offset error high", 0, 13, 1.0f},
    {"pH offset warning low", 0, 16, -0.5f},
    {"pH/pNa offset error low", 14, 14, -2.0f},
    {"pH/pNa ORP offset warning high (code 92)", 14, 128, 80.0f},
    {"O3 slope warning high (code 75): block 1 index 26", 13, 60, 26.5f},
    {"O2 in gas slope warning high (code 35): 1.15 b", 15, 108, 1.15f * 24.5f},
    {"CO2 high range error high (code 52): block 1 index 39", 17, 125, 39.5f},
    {"a code without a limit", 0, 9, 0.0f},
    {"another detected type", 5, 13, 0.0f},
};

TEST_F(AppAlarm, ARaisedChannelMessageShowsTheLimitOfTheDetectedType) {
    // Block 1 items 20 to 44 of channel 0 hold index + 0.5, so a shown value names its source:
    // 26.5 is item 26, 39.5 is item 39, and 1.15 x 24.5 is 1.15 times item 24.
    for (std::uint16_t index = 20; index < 45; ++index) {
        SetFloat(DD_BLOCK_SENSOR, index, 0, static_cast<float>(index) + 0.5f);
    }
    for (const ShownValueCase& c : kShownValueCases) {
        SCOPED_TRACE(c.name);
        APP_ALARM_ResetList();
        // The detected type picks the limit set; type 5 has none, so its value stays 0.
        APP_CHANNEL_GetRuntime(0)->detected_type = c.detected_type;
        APP_ALARM_Raise(c.local);
        EXPECT_EQ(APP_ALARM_GetRecord(c.local)->value, c.value);
        APP_ALARM_Clear(c.local);
        EXPECT_EQ(APP_ALARM_GetRecord(c.local)->value, c.value) << "kept in the history";
    }
}

// ---- Start-up --------------------------------------------------------------------------------

TEST_F(AppAlarm, TheRegistrationFillsItsOwnEntriesAndKeepsTheOthers) {
    AppSettingsServices services = settings_test::RecordingServices();
    // Emptied first, so its expected value can only come from the registration.
    services.hold_clear = nullptr;
    APP_SETTINGS_SetServices(&services);
    APP_SERVICES_RegisterSettings();
    const AppSettingsServices& registered = APP_SETTINGS_GetServices();
    EXPECT_EQ(registered.alarm_initialize, &APP_ALARM_Initialize);
    EXPECT_EQ(registered.hold_clear, &APP_HOLD_Clear);
    EXPECT_EQ(registered.setpoint_release, &APP_SETPOINT_Release);
    EXPECT_EQ(registered.is_connected, &APP_CHANNEL_IsSensorConnected);
    EXPECT_NE(registered.sensor_record, nullptr);
    // sensor_record is replaced by another non-null entry, while the two entries checked last keep
    // what was passed in.
    EXPECT_NE(registered.sensor_record, services.sensor_record);
    EXPECT_EQ(registered.diag_request, &APP_DIAG_Request);
    EXPECT_EQ(registered.edit_copy_load_all, services.edit_copy_load_all);
    EXPECT_EQ(registered.publish_channel_label, services.publish_channel_label);
}

class AppAlarmStartUp : public app_main_test::StartUpFolder {
  protected:
    void TearDown() override {
        VT_RTC_SetWallClock_i(nullptr);
        // Services are reset so the local table from the test is not left installed once it goes
        // out of scope.
        APP_SETTINGS_SetServices(nullptr);
        StartUpFolder::TearDown();
    }
};

TEST_F(AppAlarmStartUp, TheStartUpInstallsTheListAndTheMainLoopPostsTheClockAlarmIntoIt) {
    AppSettingsServices upper{};
    // A captureless lambda converts to a plain function pointer, and that pointer must survive the
    // start-up unchanged.
    upper.edit_copy_load_all = [] {};
    APP_SETTINGS_SetServices(&upper);
    APP_MAIN_InitApplication();
    EXPECT_EQ(APP_SETTINGS_GetServices().alarm_initialize, &APP_ALARM_Initialize);
    EXPECT_EQ(APP_SETTINGS_GetServices().edit_copy_load_all, upper.edit_copy_load_all);
    EXPECT_EQ(Mark(4), "428ABCD") << "the settings load ran the restore";

    VT_RTC_SetWallClock_i(FakeWall);
    SetWallSeconds(kYear2000Seconds);  // the clock reads invalid
    // Each main cycle posts the clock alarm from the clock's state: raised under the year-2000
    // time, gone once the time is valid again.
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_ALARM_GetState(ALARM_RECORD_CLOCK), ALARM_STATE_ACTIVE);
    SetWallSeconds(kStartSeconds);
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_ALARM_GetState(ALARM_RECORD_CLOCK), ALARM_STATE_GONE);
}

}  // namespace
