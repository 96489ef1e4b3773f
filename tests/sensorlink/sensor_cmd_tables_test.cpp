// The command tables of the optical O2, CO2 high-range, TDL and conductivity sensors: every
// parser and builder against buffers of exactly its row's length (so a read or write past them
// trips the address sanitizer), and the layouts' stored and sent values on replies built here
// field by field. Known answers were worked by hand from the layouts unless noted.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app_clock.h"
#include "app_data.h"
#include "app_usblog.h"
#include "sensor_cmd.h"
#include "sensor_co2hi.h"
#include "sensor_cond.h"
#include "sensor_opto2.h"
#include "sensor_services.h"
#include "sensor_tdl.h"
#include "sensor_type.h"
#include "vt_datetime.h"
#include "vt_rtc.h"

namespace {

// This is the default channel of every getter, setter and request below; the hold-temperature test
// also uses channel 1.
constexpr std::uint8_t kChannel = 0;

using HandleFunction = std::uint8_t (*)(std::uint8_t, const std::uint8_t*, std::size_t,
                                        std::uint8_t*);

// Reply data laid out by offset, big-endian as the sensors send it.
class Data {
  public:
    // The bytes start zeroed, so fields a case does not write are sent as 0; at() throws
    // std::out_of_range if a write is past the declared size, instead of growing the reply.
    explicit Data(std::size_t size) : bytes_(size, 0) {}
    // The float's bit pattern goes out big-endian, for example 1.0f = 0x3F800000 becomes 3F 80 00
    // 00.
    Data& F32(std::size_t at, float value) { return U32(at, std::bit_cast<std::uint32_t>(value)); }
    Data& U32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            // At i = 0 the shift is 24, so the most significant byte lands at the lowest offset.
            bytes_.at(at + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        }
        return *this;
    }
    Data& U16(std::size_t at, std::uint16_t value) {
        bytes_.at(at) = static_cast<std::uint8_t>(value >> 8);
        bytes_.at(at + 1) = static_cast<std::uint8_t>(value);
        return *this;
    }
    Data& U8(std::size_t at, std::uint8_t value) {
        bytes_.at(at) = value;
        return *this;
    }
    Data& Text(std::size_t at, const std::string& text) {
        // No terminator is written; the bytes after the text keep their zero from construction.
        std::memcpy(&bytes_.at(at), text.data(), text.size());
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Runs code with data through a table's reply handler on status 0, held in a heap buffer of
// exactly the payload's length.
void Receive(HandleFunction handle, std::uint8_t channel, const std::string& code,
             const Data& data) {
    const auto& bytes = data.Bytes();
    // The payload is the four code bytes, the data, and one status byte, so Data(96) gives a
    // payload of 101 bytes.
    const std::size_t length = 4 + bytes.size() + 1;
    auto payload = std::make_unique<std::uint8_t[]>(length);
    std::memcpy(payload.get(), code.data(), 4);
    std::memcpy(payload.get() + 4, bytes.data(), bytes.size());
    payload[length - 1] = SENSOR_STATUS_OK;
    // Status starts at 0xEE, so a handler that returns 1 without writing status still fails the
    // second assertion.
    std::uint8_t status = 0xEE;
    // A failed ASSERT returns from Receive only; the calling test carries on to its own
    // expectations.
    ASSERT_EQ(handle(channel, payload.get(), length, &status), 1) << code;
    ASSERT_EQ(status, SENSOR_STATUS_OK) << code;
}

// The request data a request function sends (code checked), from a buffer of exactly its size.
std::vector<std::uint8_t> Send(SensorRequestFunction request, std::uint8_t channel,
                               const std::string& code, std::size_t data_length) {
    const std::size_t length = 4 + data_length;
    auto payload = std::make_unique<std::uint8_t[]>(length);
    // The request must fill exactly the buffer it was given, and its first four bytes must be the
    // code.
    EXPECT_EQ(request(channel, payload.get(), length), length) << code;
    EXPECT_EQ(std::string(payload.get(), payload.get() + 4), code);
    // Only the data after the code is returned, so callers index request fields from 0.
    return std::vector<std::uint8_t>(payload.get() + 4, payload.get() + length);
}

void Context(std::uint8_t channel, std::uint32_t type, std::uint32_t argument, std::uint32_t step) {
    // This replaces the channel's command context {type, argument, step}, which selects the
    // record, set or mode that the parsers and builders use.
    ASSERT_EQ(SENSOR_CMD_SetContext(channel, {type, argument, step}), 1);
}

float F32(DataItemId item, std::uint8_t channel = kChannel) {
    // Each getter seeds its value with an unlikely sentinel, so a Get that writes nothing shows up
    // as that value rather than as 0.
    float value = -12345.0f;
    EXPECT_EQ(APP_DATA_Get(item, channel, &value, sizeof value), 1) << std::hex << item;
    return value;
}
std::uint16_t U16(DataItemId item, std::uint8_t channel = kChannel) {
    std::uint16_t value = 0xDEAD;
    EXPECT_EQ(APP_DATA_Get(item, channel, &value, sizeof value), 1) << std::hex << item;
    return value;
}
std::uint8_t U8(DataItemId item, std::uint8_t channel = kChannel) {
    std::uint8_t value = 0xEE;
    EXPECT_EQ(APP_DATA_Get(item, channel, &value, sizeof value), 1) << std::hex << item;
    return value;
}
std::uint32_t U32(DataItemId item, std::uint8_t channel = kChannel) {
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(APP_DATA_Get(item, channel, &value, sizeof value), 1) << std::hex << item;
    return value;
}
std::string Str(DataItemId item, std::uint8_t channel = kChannel) {
    // There are 41 bytes for up to 40 characters and a terminator, all zeroed first.
    char text[41] = {};
    APP_DATA_GetString(item, channel, text, sizeof text);
    return text;
}
void SetF32(DataItemId item, float value, std::uint8_t channel = kChannel) {
    ASSERT_EQ(APP_DATA_Set(item, channel, &value, sizeof value), 1) << std::hex << item;
}
void SetU16(DataItemId item, std::uint16_t value, std::uint8_t channel = kChannel) {
    ASSERT_EQ(APP_DATA_Set(item, channel, &value, sizeof value), 1) << std::hex << item;
}
void SetU8(DataItemId item, std::uint8_t value, std::uint8_t channel = kChannel) {
    ASSERT_EQ(APP_DATA_Set(item, channel, &value, sizeof value), 1) << std::hex << item;
}
void SetStr(DataItemId item, const char* text, std::uint8_t channel = kChannel) {
    ASSERT_EQ(APP_DATA_SetString(item, channel, text), 1) << std::hex << item;
}

std::vector<std::uint8_t> BytesOf(float value) {
    // This produces the same big-endian order as Data::F32, so sent request floats compare byte
    // for byte.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t at,
                                std::size_t length) {
    // This does not check bounds; callers keep at + length within bytes.size().
    return std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + length);
}

// Fresh dictionary, contexts and hold flags; the runtime clock on a fixed wall clock.
class SensorTables : public ::testing::Test {
  protected:
    static constexpr std::int64_t kWallMs = 1700000000000;
    // Each test starts with a fresh dictionary, zero contexts and cleared hold flags on both
    // channels.
    void SetUp() override {
        APP_DATA_Initialize();
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            Context(channel, 0, 0, 0);
            SENSOR_OPTO2_SetHoldFlags(channel, 0);
        }
        VT_RTC_SetWallClock_i([]() -> std::int64_t { return kWallMs; });
        // The known answers day 9556 and minute 630 (10 × 60 + 30) depend on this date and time.
        SetClock(2024, 3, 1, 10, 30);
    }
    void TearDown() override {
        // Offset 0 again, so later suites read the PC's clock.
        VtDateTime wall{};
        VT_DATETIME_SecondsTo(static_cast<std::uint32_t>(kWallMs / 1000), &wall);
        VT_RTC_SetClock(&wall);
        VT_RTC_SetWallClock_i(nullptr);
        // Clearing the services keeps one test's user name out of the next.
        SENSOR_LINK_SetServices(nullptr);
    }
    static void SetClock(std::uint16_t year, std::uint8_t month, std::uint8_t day,
                         std::uint8_t hour, std::uint8_t minute) {
        // Seconds and hundredths are always 0, so only the minute reaches the sent timestamps.
        VtDateTime record{.date = {.day = day, .month = month, .year = year},
                          .time = {.hour = hour, .minute = minute, .second = 0, .hundredths = 0}};
        VT_RTC_SetClock(&record);
    }
};

// ---- Bounds ------------------------------------------------------------------------------------

struct Table {
    const char* name;
    std::uint32_t sensor_type;
    // The rows of one command table; the same conductivity table appears under two sensor types.
    std::span<const SensorCommandEntry> rows;
};

// Nothing is compared per row: every parser and builder runs against heap buffers of exactly its
// length for all 13 × 8 = 104 step and argument contexts, twice each, so an overrun is caught only
// by the address sanitizer.
TEST_F(SensorTables, EveryRowStaysInsideItsData) {
    const Table kTables[] = {
        {"optical O2", SENSOR_TYPE_O2_OPT, SENSOR_OPTO2_GetTable()},
        {"CO2 high range", SENSOR_TYPE_CO2_HI, SENSOR_CO2HI_GetTable()},
        {"TDL", SENSOR_TYPE_TDL, SENSOR_TDL_GetTable()},
        {"conductivity 2E", SENSOR_TYPE_COND_DIG_2E, SENSOR_COND_GetTable()},
        {"conductivity 4E", SENSOR_TYPE_COND_DIG_4E, SENSOR_COND_GetTable()},
    };
    // Steps and arguments that select records, sets and modes, and some that select none.
    const std::uint32_t kSteps[] = {0, 2, 3, 4, 5, 6, 7, 17, 34, 38, 41, 52, 66};
    // 0xFE and step 66 are included so that values which select nothing also run.
    const std::uint32_t kArguments[] = {0, 13, 14, 15, 17, 19, 20, 0xFE};
    std::size_t rows = 0;
    for (const Table& table : kTables) {
        for (const SensorCommandEntry& row : table.rows) {
            SCOPED_TRACE(::testing::Message()
                         << table.name << " " << row.code << " id " << int{row.id});
            ++rows;
            // Parsers run before builders in each fill pass, so the builders read items that 0x00
            // or 0xFF bytes left behind.
            for (std::uint8_t fill : {0x00, 0xFF}) {
                // Items as the bytes left them too, so builders read extreme values.
                if (row.parse != nullptr) {
                    // Only the low 16 bits of reply_length are used as the reply size.
                    const std::size_t size = row.reply_length & 0xFFFF;
                    auto data = std::make_unique<std::uint8_t[]>(size);
                    std::memset(data.get(), fill, size);
                    for (std::uint32_t step : kSteps) {
                        for (std::uint32_t argument : kArguments) {
                            Context(kChannel, table.sensor_type, argument, step);
                            row.parse(kChannel, data.get(), size);
                        }
                    }
                }
                if (row.build != nullptr) {
                    auto data = std::make_unique<std::uint8_t[]>(row.request_length);
                    for (std::uint32_t step : kSteps) {
                        for (std::uint32_t argument : kArguments) {
                            Context(kChannel, table.sensor_type, argument, step);
                            // The buffer is cleared before every build, so no builder sees another
                            // run's output.
                            std::memset(data.get(), 0, row.request_length);
                            row.build(kChannel, data.get(), row.request_length);
                        }
                    }
                }
            }
        }
    }
    // The four tables in full (conductivity counted twice, once per type).
    EXPECT_EQ(rows, 21u + 13u + 16u + 20u + 20u);
}

// Each job step that has a request function is measured with an 80-byte buffer, then called again
// with exactly that length and with one byte less.
TEST_F(SensorTables, RequestStepsSendTheirRowsLength) {
    for (std::uint16_t step = 0; step < SENSOR_STEPS_JOB; ++step) {
        const SensorRequestFunction request =
            SENSOR_CMD_GetRequestStep(SENSOR_FRAME_KIND_JOB, step);
        if (request == nullptr) {
            continue;
        }
        SCOPED_TRACE(step);
        std::array<std::uint8_t, 80> payload{};
        const std::uint16_t length = request(kChannel, payload.data(), payload.size());
        // Every request returns at least its four code bytes.
        ASSERT_GE(length, 4);
        // Exactly as long as its row: one byte less room builds nothing.
        auto exact = std::make_unique<std::uint8_t[]>(length);
        EXPECT_EQ(request(kChannel, exact.get(), length), length);
        // One byte short must return 0, not a truncated request.
        EXPECT_EQ(request(kChannel, exact.get(), length - 1u), 0);
    }
}

// ---- Optical O2 --------------------------------------------------------------------------------

TEST_F(SensorTables, OptO2PeriodicReadStoresConvertedValues) {
    // These set the two limits named in the comments below: 1000 for byte 74 and 0 for byte 76.
    SetU16(0x102000C, 1000);
    SetU16(0x102000D, 0);
    Data data(96);
    data.F32(0, 0.0f).F32(4, 5.5f).F32(24, -3.0f);
    // The four Fahrenheit readings convert as (F − 32) × 5 / 9: 212 → 100, 32 → 0, 50 → 10 and −40
    // → −40.
    data.F32(48, 212.0f).F32(52, 32.0f).F32(56, 50.0f).F32(60, -40.0f).U8(64, 1);
    // The 7-character text at 78 ends at 85, where the hours text starts, so the two fields sit
    // end to end.
    data.U16(74, 250).U16(76, 9).Text(78, "ABCDEFG").Text(85, "000084h").U16(92, 0x0042);
    Receive(SENSOR_OPTO2_HandleReply, kChannel, "g100", data);
    EXPECT_EQ(F32(0x1000025), 1e-9f);  // 0 is stored as the floor
    EXPECT_EQ(F32(0x1000027), 5.5f);
    EXPECT_EQ(F32(0x100002B), 1e-9f);
    // Byte 64 = 1: the four temperatures were Fahrenheit.
    EXPECT_EQ(F32(0x100000A), 100.0f);
    EXPECT_EQ(F32(0x1000034), 0.0f);
    EXPECT_EQ(F32(0x1000014), 10.0f);
    EXPECT_EQ(F32(0x1000015), -40.0f);
    EXPECT_EQ(F32(0x1000022), 250.0f);
    // The expected 75 equals 100 × (1000 − 250) / 1000.
    EXPECT_EQ(F32(0x1000023), 75.0f);  // limit 1000, 250 used
    EXPECT_EQ(F32(0x100001F), 0.0f);   // limit 0
    EXPECT_EQ(Str(0x1040600), "ABCDEFG");
    // 84 / 24 = 3.5 days.
    EXPECT_EQ(F32(0x1000039), 3.5f);    // 84 hours
    EXPECT_EQ(U16(0x1020007), 0x0042);  // not mode 5: as received
}

TEST_F(SensorTables, OptO2HoursTextOnlyWhenItEndsInH) {
    struct Case {
        const char* text;
        float days;  // -1: not stored
    };
    // 12 hours gives 0.5 days; text that does not end in "h", or that is not digits before it,
    // leaves the item alone.
    const Case kCases[] = {{"000084h", 3.5f}, {"000012h", 0.5f}, {"000084x", -1}, {"abcdefh", -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // This is reset to −1 before every reply, so "not stored" is visible as −1.
        SetF32(0x1000039, -1.0f);
        Data data(96);
        data.Text(85, c.text);
        Receive(SENSOR_OPTO2_HandleReply, kChannel, "g100", data);
        EXPECT_EQ(F32(0x1000039), c.days);
    }
}

// Mode 5, limit 40: over 40 the values are held; the over-temperature flag stays until the
// temperature is below 37; in between the sensor's own status word stands.
TEST_F(SensorTables, OptO2TemperatureHoldPerChannel) {
    // Both channels get mode 5 and limit 40; only channel 0 is ever heated.
    for (std::uint8_t channel : {0, 1}) {
        SetU16(0x1020011, 5, channel);
        SetF32(0x1000036, 40.0f, channel);
    }
    struct Step {
        float temperature;
        std::uint16_t received;
        std::uint8_t flags;
        std::uint16_t status;
        bool held;
    };
    // The steps run in order, and the hold flag carries from one reply to the next, so reordering
    // them changes the expected flags, status and held values.
    const Step kSteps[] = {
        {39.0f, 0, 0, 0, false},      {41.0f, 0, 0x02, 0x1000, true},
        {38.0f, 0, 0x02, 0, false},   {37.0f, 0x1000, 0x02, 0x1000, true},
        {36.9f, 0x1000, 0, 0, false},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.temperature);
        Data hot(96);
        hot.F32(0, 7.0f).F32(48, s.temperature).U16(92, s.received);
        Receive(SENSOR_OPTO2_HandleReply, 0, "g100", hot);
        // Channel 1 stays cool: its values and flags are its own.
        Data cool(96);
        cool.F32(0, 7.0f).F32(48, 20.0f);
        Receive(SENSOR_OPTO2_HandleReply, 1, "g100", cool);
        EXPECT_EQ(SENSOR_OPTO2_GetHoldFlags(0), s.flags);
        EXPECT_EQ(U16(0x1020007, 0), s.status);
        // Held values read −1; otherwise the second item shows the 1e-9 floor, because its reply
        // bytes are zero.
        EXPECT_EQ(F32(0x1000025, 0), s.held ? -1.0f : 7.0f);
        EXPECT_EQ(F32(0x100002F, 0), s.held ? -1.0f : 1e-9f);
        EXPECT_EQ(SENSOR_OPTO2_GetHoldFlags(1), 0);
        EXPECT_EQ(U16(0x1020007, 1), 0);
        EXPECT_EQ(F32(0x1000025, 1), 7.0f);
    }
    // A switched-off sensor (bit 0) stays held below the limit.
    SENSOR_OPTO2_SetHoldFlags(0, 0x01);
    Data cold(96);
    cold.F32(48, 20.0f);
    Receive(SENSOR_OPTO2_HandleReply, 0, "g100", cold);
    // At 20 degrees, below the limit, channel 0 still reports 0x1000 while channel 1 is untouched.
    EXPECT_EQ(U16(0x1020007, 0), 0x1000);
    EXPECT_EQ(SENSOR_OPTO2_GetHoldFlags(1), 0);
}

// Days count from 1998-01-01 as day 0: 3652 is 2008-01-01 (ten years of 365 days plus the leap
// days of 2000 and 2004), and 3651 is one day earlier.
TEST_F(SensorTables, OptO2DateRecordsCountTheirOwnDates) {
    // 2024-03-01: 26 years of 365 days, 6 leap days and 60 days of 2024 = 9556 (worked by script).
    struct Case {
        const char* text;
        std::uint16_t day;
        std::uint8_t valid;
    };
    // Here only dates from 3652 onward are valid; unreadable or impossible dates store day 0 and
    // invalid.
    const Case kCases[] = {{"24/03/01", 9556, 1}, {"08/01/01", 3652, 1}, {"07/12/31", 3651, 0},
                           {"00/00/00", 0, 0},    {"99/99/99", 0, 0},    {"ab/cd/ef", 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Data data(96);
        data.Text(0, "10/11/01").Text(32, c.text).F32(40, 1.25f).F32(44, 2.5f);
        Receive(SENSOR_OPTO2_HandleReply, kChannel, "g132", data);
        EXPECT_EQ(Str(0x3040702), c.text);
        EXPECT_EQ(U16(0x3020004), c.day);
        EXPECT_EQ(U8(0x3010000), c.valid);
        EXPECT_EQ(F32(0x3000028), 1.25f);
        EXPECT_EQ(F32(0x3000029), 2.5f);
        // Record 0 keeps its own date, not a fixed one.
        EXPECT_EQ(U16(0x3020002), 4687);  // 2010-11-01
    }
}

// Each case checks where the request puts its fields: byte 0, a float at 2, the converted pressure
// at 31, an 8-character serial at 36, a name zero-padded to 5 bytes at 44, and the 16-bit item
// big-endian at 49, padded to 5 bytes.
TEST_F(SensorTables, OptO2CalibrationWriteConvertsThePressure) {
    struct Case {
        std::uint8_t unit;
        float value;
        float sent;
    };
    const Case kCases[] = {
        {79, 750.06168f, 1000.0f}, {6, 1.5f, 1500.0f}, {8, 2.0f, 2000.0f}, {7, 3.25f, 3.25f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.unit});
        SetU8(0x2010006, c.unit);
        SetF32(0x2000005, c.value);
        SetU8(0x2010014, 0xA1);
        SetF32(0x200000B, 1.0f);
        SetStr(0x2040201, "SN123456");
        SetStr(0x2040202, "AB");
        SetU16(0x2020005, 0x0102);
        const auto data = Send(SENSOR_OPTO2_RequestS112, kChannel, "S112", 54);
        EXPECT_EQ(data[0], 0xA1);
        EXPECT_EQ(Slice(data, 2, 4), BytesOf(1.0f));
        EXPECT_EQ(Slice(data, 31, 4), BytesOf(c.sent));
        EXPECT_EQ(std::string(data.begin() + 36, data.begin() + 44), "SN123456");
        EXPECT_EQ(Slice(data, 44, 5), (std::vector<std::uint8_t>{'A', 'B', 0, 0, 0}));
        EXPECT_EQ(Slice(data, 49, 5), (std::vector<std::uint8_t>{0x01, 0x02, 0, 0, 0}));
    }
    // 750.06168 at unit 79 goes out as exactly 1000.0.
    SetU8(0x2010006, 79);
    SetF32(0x2000005, 750.06168f);
    const auto data = Send(SENSOR_OPTO2_RequestS112, kChannel, "S112", 54);
    // 0x447A0000 is the bit pattern of exactly 1000.0f, so a value only close to 1000 fails here.
    EXPECT_EQ(Slice(data, 31, 4), (std::vector<std::uint8_t>{0x44, 0x7A, 0x00, 0x00}));
}

TEST_F(SensorTables, OptO2StepsChooseModeAndIndex) {
    // The 16-bit items go out big-endian after the mode byte: 0x0A0B becomes 0x0A, 0x0B.
    SetU16(0x1020004, 0x0A0B);
    SetU16(0x102000C, 0x0C0D);
    struct Case {
        std::uint32_t step;
        SensorRequestFunction request;
        const char* code;
        std::vector<std::uint8_t> data;
    };
    // Step 51 gives mode 3 for S127 but 0 for S126, so each request function maps steps on its
    // own; a step it does not map sends zeros.
    const Case kCases[] = {
        {38, SENSOR_OPTO2_RequestS127, "S127", {6}},
        {51, SENSOR_OPTO2_RequestS127, "S127", {3}},
        {44, SENSOR_OPTO2_RequestS127, "S127", {0}},
        {34, SENSOR_OPTO2_RequestS134, "S134", {1, 0x0A, 0x0B}},
        {41, SENSOR_OPTO2_RequestS134, "S134", {5, 0x0C, 0x0D}},
        {33, SENSOR_OPTO2_RequestS134, "S134", {0, 0, 0}},
        {52, SENSOR_OPTO2_RequestS126, "S126", {3}},
        {51, SENSOR_OPTO2_RequestS126, "S126", {0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.code << " step " << c.step);
        Context(kChannel, SENSOR_TYPE_O2_OPT, SENSOR_ARGUMENT_NONE, c.step);
        EXPECT_EQ(Send(c.request, kChannel, c.code, c.data.size()), c.data);
    }
}

// ---- CO2 high range ----------------------------------------------------------------------------

// Every item of block 1 of a channel, bit for bit.
std::vector<std::uint32_t> Block1(std::uint8_t channel) {
    std::vector<std::uint32_t> items;
    for (const DataAccessorRow& row : APP_DATA_GetAccessors(DD_BLOCK_SENSOR)) {
        for (std::uint16_t index = 0; index < row.count; ++index) {
            // value starts at 0 for each index, so the vector holds only what each getter writes.
            std::uint32_t value = 0;
            row.get(index, channel, &value, sizeof value);
            items.push_back(value);
        }
    }
    return items;
}

TEST_F(SensorTables, Co2ExtendedReadStoresThePeriodicReadAndThreeMore) {
    // Both channels get the same limit, so the values derived from it match across the two reads.
    SetU16(0x102000B, 400, 0);
    SetU16(0x102000B, 400, 1);
    Data data(69);
    for (std::size_t i = 0; i < 60; ++i) {
        // The pattern wraps mod 256; for example i = 7 gives 270 → 14.
        data.U8(i, static_cast<std::uint8_t>(i * 37 + 11));
    }
    // The fields the test checks overwrite parts of the pattern; bytes 60 to 68 exist only in the
    // extended reply.
    data.F32(36, 21.5f).U16(48, 100).U16(56, 0xBEEF).U16(58, 0x00FF);
    data.U8(60, 9).F32(61, 1.5f).F32(65, -2.0f);
    Data periodic(60);
    for (std::size_t i = 0; i < 60; ++i) {
        periodic.U8(i, data.Bytes()[i]);
    }
    // The same first 60 bytes go through g100 on channel 0 and through g112 on channel 1.
    Receive(SENSOR_CO2HI_HandleReply, 0, "g100", periodic);
    Receive(SENSOR_CO2HI_HandleReply, 1, "g112", data);
    EXPECT_EQ(F32(0x100000A, 0), 21.5f);
    EXPECT_EQ(U16(0x1020007, 0), 0);  // the received 0xBEEF is not kept
    EXPECT_EQ(U16(0x1020008, 0), 3);
    EXPECT_EQ(F32(0x1000023, 0), 100.0f);
    // 75 equals 100 × (400 − 100) / 400, from byte 48 against the limit set above.
    EXPECT_EQ(F32(0x1000020, 0), 75.0f);
    EXPECT_EQ(F32(0x1000021, 0), 100.0f);
    std::vector<std::uint32_t> extended = Block1(1);
    const std::vector<std::uint32_t> plain = Block1(0);
    EXPECT_EQ(U8(0x101001C, 1), 9);
    EXPECT_EQ(F32(0x100001E, 1), 1.5f);
    EXPECT_EQ(F32(0x100001F, 1), -2.0f);
    // Take the three items back out: the rest is what the periodic read stored.
    SetU8(0x101001C, 0, 1);
    SetF32(0x100001E, 0.0f, 1);
    SetF32(0x100001F, 0.0f, 1);
    extended = Block1(1);
    EXPECT_EQ(extended, plain);
}

TEST_F(SensorTables, Co2StatusWordIsAlwaysCleared) {
    for (std::uint16_t received : {0x0000, 0x0001, 0x8000, 0xFFFF}) {
        SCOPED_TRACE(received);
        // The preset 0x5555 shows that the word is cleared, not just left as it was.
        SetU16(0x1020007, 0x5555);
        Data data(60);
        data.U16(56, received);
        Receive(SENSOR_CO2HI_HandleReply, kChannel, "g100", data);
        EXPECT_EQ(U16(0x1020007), 0);
    }
}

// The two 16-bit items go out big-endian after the mode byte for steps 61 and 62; step 66 sends
// 0x102000B.
TEST_F(SensorTables, Co2ModeStepsSetTheModeBeforeSending) {
    SetU16(0x1020004, 0x0101);
    SetU16(0x1020003, 0x0202);
    SetU16(0x102000B, 0x1234);
    struct Case {
        std::uint16_t step;
        const char* code;
        std::vector<std::uint8_t> data;
    };
    const Case kCases[] = {
        {61, "S134", {1, 0x01, 0x01}},
        {62, "S134", {2, 0x02, 0x02}},
        {66, "S134", {5, 0x12, 0x34}},
        {63, "S127", {6}},
        {64, "S127", {2}},
        {65, "S127", {1}},
        {67, "S127", {8}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.step);
        const auto data = Send(SENSOR_CMD_GetRequestStep(SENSOR_FRAME_KIND_JOB, c.step), kChannel,
                               c.code, c.data.size());
        EXPECT_EQ(data, c.data);
        // The first byte each step sends is also stored in 0x1010026.
        EXPECT_EQ(U8(0x1010026), c.data[0]);
    }
    // After step 66, 0x102000D holds the value that step sent.
    EXPECT_EQ(U16(0x102000D), 0x1234);
}

// The request layout is: serial in bytes 0–7, name zero-padded in 8–12, the two preset bytes at 13
// and 14, the calibration byte at 15, the value at 16–19, and zeros at 20–23.
TEST_F(SensorTables, Co2CalibrationWrite) {
    SetStr(0x2040203, "CO2SN001");
    SetStr(0x2040204, "XY");
    SetU8(0x2010011, 0x11);
    SetU8(0x201000B, 0x0B);
    struct Case {
        std::uint8_t calibration;
        std::uint8_t unit;
        float value;
        std::uint8_t sent_byte;
        float sent;
    };
    // Calibration 5 sends byte 0 and ten times the value (1.5 → 15); calibration 3 converts
    // 750.06168 at unit 79 to 1000 but sends unit 6 unchanged, unlike the optical O2 write;
    // calibration 2 sends its value as it is.
    const Case kCases[] = {
        {5, 79, 1.5f, 0, 15.0f},
        {3, 79, 750.06168f, 3, 1000.0f},
        {3, 6, 2.0f, 3, 2.0f},
        {2, 79, 4.0f, 2, 4.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.calibration});
        SetU8(0x2010014, c.calibration);
        SetU8(0x2010006, c.unit);
        SetF32(0x2000005, c.value);
        const auto data = Send(SENSOR_CO2HI_RequestS112, kChannel, "S112", 24);
        EXPECT_EQ(std::string(data.begin(), data.begin() + 8), "CO2SN001");
        EXPECT_EQ(Slice(data, 8, 5), (std::vector<std::uint8_t>{'X', 'Y', 0, 0, 0}));
        EXPECT_EQ(data[13], 0x11);
        EXPECT_EQ(data[14], 0x0B);
        EXPECT_EQ(data[15], c.sent_byte);
        EXPECT_EQ(Slice(data, 16, 4), BytesOf(c.sent));
        EXPECT_EQ(Slice(data, 20, 4), BytesOf(0.0f));
    }
    SetU8(0x2010014, 5);
    SetF32(0x2000005, 1.5f);
    const auto data = Send(SENSOR_CO2HI_RequestS112, kChannel, "S112", 24);
    // 0x41700000 is the bit pattern of 15.0f.
    EXPECT_EQ(Slice(data, 15, 5), (std::vector<std::uint8_t>{0x00, 0x41, 0x70, 0x00, 0x00}));
}

// The received values stand; no fixed values replace them.
TEST_F(SensorTables, Co2ReceivedCalibrationHistoryIsKept) {
    Data g023(32);
    // The float at offset 8 and the zeros at 12 land in no item checked here; the items take
    // offsets 0, 4, 16 and 20.
    g023.F32(0, 2.0f).F32(4, 3.0f).F32(8, 99.0f).F32(16, 4.0f).F32(20, 5.0f);
    Receive(SENSOR_CO2HI_HandleReply, kChannel, "g023", g023);
    EXPECT_EQ(F32(0x1000026), 2.0f);
    EXPECT_EQ(F32(0x1000027), 3.0f);
    EXPECT_EQ(F32(0x1000028), 4.0f);
    EXPECT_EQ(F32(0x1000029), 5.0f);
    Data g133(96);
    // The "99/99/99" record stores day 0; the record at offset 32 counts its own date.
    g133.Text(0, "24/03/01").F32(8, 7.0f).Text(16, "99/99/99").F32(24, 8.0f).F32(28, 9.0f);
    g133.Text(32, "15/06/30");
    Receive(SENSOR_CO2HI_HandleReply, kChannel, "g133", g133);
    EXPECT_EQ(Str(0x3040801), "24/03/01");
    EXPECT_EQ(U16(0x3020002), 9556);
    EXPECT_EQ(F32(0x3000024), 7.0f);
    EXPECT_EQ(U16(0x3020000), 0);
    EXPECT_EQ(F32(0x3000026), 8.0f);
    EXPECT_EQ(F32(0x3000027), 9.0f);
    // 6389 is seventeen years of 365 days plus 4 leap days, then 151 days through May and 29 more.
    EXPECT_EQ(U16(0x3020004), 6389);  // 2015-06-30
    EXPECT_EQ(U8(0x3010000), 1);
    EXPECT_EQ(U8(0x3010001), 0);  // record 3: no date
}

// ---- TDL ---------------------------------------------------------------------------------------

TEST_F(SensorTables, TdlPeriodicReadKeepsOnlyTheTemperatureNegative) {
    // This is the limit for the value at byte 38.
    SetU16(0x102000D, 200);
    Data data(63);
    const float kNegative = -1.5f;
    for (std::size_t at : {0, 4, 8, 12, 20, 24, 28, 32}) {
        data.F32(at, kNegative);
    }
    // The 32-bit value at 54 is stored whole and also split: the low half 4 and the high half 3
    // land in the two 16-bit items below.
    data.U8(16, 0x5A).U16(38, 50).Text(42, "CH4    ").U32(54, 0x00030004);
    data.U8(58, 0x77).F32(59, 6.5f);
    // A zeroed 58-byte g100 reply comes first, then the 63-byte g101 reply.
    Receive(SENSOR_TDL_HandleReply, kChannel, "g100", Data(58));
    Receive(SENSOR_TDL_HandleReply, kChannel, "g101", data);
    for (DataItemId item :
         {0x100000C, 0x1000010, 0x100000E, 0x1000012, 0x1000016, 0x1000014, 0x1000018}) {
        // Each of these was received as −1.5 and is stored as 0.
        EXPECT_EQ(F32(item), 0.0f) << std::hex << item;
    }
    EXPECT_EQ(F32(0x100000A), kNegative);
    // 75 equals 100 × (200 − 50) / 200.
    EXPECT_EQ(F32(0x100001A), 75.0f);
    EXPECT_EQ(Str(0x1040900), "CH4    ");
    EXPECT_EQ(U32(0x1030000), 0x00030004u);
    EXPECT_EQ(U16(0x1020007), 4);
    EXPECT_EQ(U16(0x1020008), 3);
    // "G101" only: byte 16 that "G100" skips, and its tail.
    EXPECT_EQ(U8(0x1010025), 0x5A);
    EXPECT_EQ(U8(0x1010026), 0x77);
    EXPECT_EQ(F32(0x100001F), 6.5f);
}

TEST_F(SensorTables, TdlSwitchBytesAreZeroOrOne) {
    for (std::uint8_t received : {0, 1, 2, 7, 0xFF}) {
        SCOPED_TRACE(int{received});
        Data data(20);
        data.U8(0, received).U8(9, received).U16(18, 0x0102);
        Receive(SENSOR_TDL_HandleReply, kChannel, "g131", data);
        // 0 and 1 are stored as received; any other byte is stored as 0.
        EXPECT_EQ(U8(0x1010029), received <= 1 ? received : 0);
        EXPECT_EQ(U8(0x101002A), received <= 1 ? received : 0);
        EXPECT_EQ(U16(0x102000C), 0x0102);
    }
}

TEST_F(SensorTables, TdlCalibrationValidityNeedsDateAndStatus) {
    struct Case {
        const char* date;
        std::uint8_t status;
        std::uint8_t valid;
    };
    // A status of 0x02 or 0x53 with a readable date is valid; 0x01, 0x00, or an unreadable date is
    // not.
    const Case kCases[] = {{"24/03/01", 0x02, 1},
                           {"24/03/01", 0x53, 1},
                           {"24/03/01", 0x01, 0},
                           {"24/03/01", 0x00, 0},
                           {"99/99/99", 0x02, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.date << " " << int{c.status});
        Data data(100);
        // Record 3: bytes 49-65 (text, status, two floats).
        data.Text(49, c.date).U8(57, c.status).F32(58, 1.0f).F32(62, 2.0f);
        Receive(SENSOR_TDL_HandleReply, kChannel, "g132", data);
        EXPECT_EQ(U8(0x3010002), c.valid);
        EXPECT_EQ(U8(0x3010006), c.status);
        EXPECT_EQ(F32(0x3000027), 1.0f);
        EXPECT_EQ(F32(0x300002D), 2.0f);
    }
}

TEST_F(SensorTables, TdlClockCommandSendsTheClockOrItsDefault) {
    struct Case {
        std::uint16_t year;
        std::uint8_t hour;
        std::uint8_t minute;
        const char* sent;
    };
    // The text is "YY/MM/DDhh:mm", 13 bytes; outside the valid years the date, hour and minute all
    // fall back.
    const Case kCases[] = {
        {2024, 7, 45, "24/03/0107:45"},
        {2005, 7, 45, "09/01/0100:00"},  // outside the valid years: the default
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.year);
        SetClock(c.year, 3, 1, c.hour, c.minute);
        const auto data =
            Send(SENSOR_CMD_GetRequestStep(SENSOR_FRAME_KIND_JOB, 86), kChannel, "S134", 13);
        EXPECT_EQ(std::string(data.begin(), data.end()), c.sent);
    }
}

TEST_F(SensorTables, TdlFileNamesStayVerbatimAndBlocksCopyWhole) {
    Data names(80);
    // Names containing ".." or backslashes are stored as received.
    names.Text(0, "../../x").Text(8, "DIAG0001").U32(16, 4096);
    names.Text(20, "..\\..\\x").U32(36, 1);
    Receive(SENSOR_TDL_HandleReply, kChannel, "g152", names);
    EXPECT_EQ(Str(0x1040904), "../../x");
    EXPECT_EQ(Str(0x1040908), "DIAG0001");
    EXPECT_EQ(U32(0x1030001), 4096u);
    EXPECT_EQ(Str(0x1040905), "..\\..\\x");
    Data current(9);
    current.Text(0, "a/b").U8(8, 2);
    Receive(SENSOR_TDL_HandleReply, kChannel, "g150", current);
    EXPECT_EQ(Str(0x1040903), "a/b");
    // The request echoes the name, position and length as they are held.
    SetStr(0x1040903, "../x/y.z");
    // The std::array supplies a pointer to one 32-bit value; the request then sends it most
    // significant byte first as 1, 2, 3, 4.
    ASSERT_EQ(APP_DATA_Set(0x1030005, kChannel, std::array<std::uint32_t, 1>{0x01020304}.data(), 4),
              1);
    SetU16(0x1020010, 200);
    const auto request = Send(SENSOR_TDL_RequestG153, kChannel, "G153", 14);
    EXPECT_EQ(std::string(request.begin(), request.begin() + 8), "../x/y.z");
    // The 16-bit item 200 goes out as 0, 200 after the four position bytes.
    EXPECT_EQ(Slice(request, 8, 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 200}));
    // The reply lands whole in the block record, the old one cleared first.
    APP_USBLOG_GetTdlFileBlock().data[199] = 0x99;
    Data block(215);
    // The reply is the 8-byte name, the position, length 150, a status byte, then the data from
    // offset 15, which uses 165 of the 215 bytes.
    block.Text(0, "../x/y.z").U32(8, 0x01020304).U16(12, 150).U8(14, 0x40);
    for (std::size_t i = 0; i < 150; ++i) {
        block.U8(15 + i, static_cast<std::uint8_t>(i));
    }
    Receive(SENSOR_TDL_HandleReply, kChannel, "g153", block);
    const TdlFileBlock& kept = APP_USBLOG_GetTdlFileBlock();
    EXPECT_EQ(std::string(kept.name, kept.name + 8), "../x/y.z");
    EXPECT_EQ(kept.position, 0x01020304u);
    EXPECT_EQ(kept.length, 150);
    EXPECT_EQ(kept.status, 0x40);
    EXPECT_EQ(kept.data[149], 149);
    EXPECT_EQ(kept.data[199], 0);
}

TEST_F(SensorTables, TdlModeStepsSetTheModeBeforeSending) {
    SetU16(0x102000E, 0x0A0B);
    struct Case {
        std::uint16_t step;
        const char* code;
        std::vector<std::uint8_t> data;
    };
    const Case kCases[] = {
        {84, "S127", {1}}, {85, "S127", {2}}, {87, "S127", {3}}, {83, "S135", {2, 0x0A, 0x0B}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(Send(SENSOR_CMD_GetRequestStep(SENSOR_FRAME_KIND_JOB, c.step), kChannel, c.code,
                       c.data.size()),
                  c.data);
        // The mode byte is kept in 0x101002B.
        EXPECT_EQ(U8(0x101002B), c.data[0]);
    }
    // After step 83, 0x102000F holds the value it sent.
    EXPECT_EQ(U16(0x102000F), 0x0A0B);
}

// ---- Conductivity ------------------------------------------------------------------------------

TEST_F(SensorTables, CondRecordsBySelectorStep) {
    struct Case {
        std::uint32_t step;
        std::vector<std::uint8_t> selector;
        DataItemId first_float;
        DataItemId day;
        DataItemId name;
    };
    // Steps 2–7 select {group, record} from {1,1} to {2,3}; each record has its own first float,
    // day item (the time is the next item) and name item.
    const Case kCases[] = {
        {2, {1, 1}, 0x3000024, 0x3020002, 0x3040305}, {3, {1, 2}, 0x3000027, 0x3020000, 0x3040306},
        {4, {1, 3}, 0x3000033, 0x3020018, 0x3040307}, {5, {2, 1}, 0x3000055, 0x3020006, 0x304030B},
        {6, {2, 2}, 0x300004F, 0x3020004, 0x304030C}, {7, {2, 3}, 0x300005B, 0x3020008, 0x304030D},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.step);
        Context(kChannel, SENSOR_TYPE_COND_DIG_4E, SENSOR_ARGUMENT_NONE, c.step);
        EXPECT_EQ(Send(SENSOR_COND_RequestG132, kChannel, "G132", 2), c.selector);
        Data data(44);
        // The reply carries the selector in bytes 0–1, six floats from byte 2, the day at 34, the
        // time at 36 and the name at 38; the first float 1 + step tells the records apart.
        data.U8(0, c.selector[0]).U8(1, c.selector[1]).F32(2, 1.0f + c.step).U16(34, 9556);
        data.U16(36, 615).Text(38, "OPER01");
        Receive(SENSOR_COND_HandleReply, kChannel, "g132", data);
        EXPECT_EQ(F32(c.first_float), 1.0f + c.step);
        EXPECT_EQ(U16(c.day), 9556);
        EXPECT_EQ(U16(c.day + 1), 615);
        EXPECT_EQ(Str(c.name), "OPER01");
    }
    // Step 5, field by field: group 2, record 1.
    Context(kChannel, SENSOR_TYPE_COND_DIG_2E, SENSOR_ARGUMENT_NONE, 5);
    Data data(44);
    const float kFloats[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    for (std::size_t i = 0; i < 6; ++i) {
        data.F32(2 + 4 * i, kFloats[i]);
    }
    Receive(SENSOR_COND_HandleReply, kChannel, "g132", data);
    // The six floats of group 2, record 1 are stored out of item order.
    const DataItemId kGroup2Record1[] = {0x3000055, 0x3000054, 0x3000056,
                                         0x3000058, 0x3000057, 0x3000059};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(F32(kGroup2Record1[i]), kFloats[i]);
    }
    // A step without a record sends no selector and stores nothing.
    Context(kChannel, SENSOR_TYPE_COND_DIG_2E, SENSOR_ARGUMENT_NONE, 17);
    EXPECT_EQ(Send(SENSOR_COND_RequestG132, kChannel, "G132", 2),
              (std::vector<std::uint8_t>{0, 0}));
    Data other(44);
    other.F32(2, 99.0f);
    Receive(SENSOR_COND_HandleReply, kChannel, "g132", other);
    // 0x3000055 keeps 1.0 from the step-5 reply above, so the step-17 reply stored nothing.
    EXPECT_EQ(F32(0x3000055), 1.0f);
}

TEST_F(SensorTables, CondRecordValidityExcludesTheUnwrittenRecord) {
    struct Case {
        std::uint32_t step;
        std::uint16_t day;
        std::uint16_t time;
        std::uint8_t valid;
    };
    // For step 4, day 3652 at minute 0 is not valid but minute 1 is; 3651 is not valid; days up to
    // 37254 are valid and 37255 is not; step 7 keeps the same rule.
    const Case kCases[] = {
        {4, 3652, 0, 0},  {4, 3652, 1, 1}, {4, 3651, 600, 0}, {4, 37254, 0, 1},
        {4, 37255, 0, 0}, {7, 3652, 0, 0}, {7, 9556, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.step << " " << c.day << " " << c.time);
        Context(kChannel, SENSOR_TYPE_COND_DIG_4E, SENSOR_ARGUMENT_NONE, c.step);
        Data data(44);
        data.U16(34, c.day).U16(36, c.time);
        Receive(SENSOR_COND_HandleReply, kChannel, "g132", data);
        // Step 4 writes its flag to 0x3010001 and step 7 to 0x3010005.
        EXPECT_EQ(U8(c.step == 4 ? 0x3010001 : 0x3010005), c.valid);
    }
}

TEST_F(SensorTables, CondPeriodicReadMasksItsStatusBytes) {
    Data data(60);
    // Byte 4 = 0x07 is stored as 3 and byte 9 = 0xFE as 2, consistent with keeping the low two
    // bits; the received word 0x1234 is not kept.
    data.F32(0, 1.25f).U8(4, 0x07).U8(9, 0xFE).U16(10, 0x1234).U16(12, 0x00FF);
    data.U16(30, 0x1313).U16(36, 0x0D0D).U16(46, 0x1212);
    Receive(SENSOR_COND_HandleReply, kChannel, "g159", data);
    EXPECT_EQ(F32(0x1000018), 1.25f);
    EXPECT_EQ(U8(0x1010018), 3);
    EXPECT_EQ(U8(0x101001A), 2);
    EXPECT_EQ(U16(0x1020007), 0);
    EXPECT_EQ(U16(0x1020008), 8);
    EXPECT_EQ(U16(0x1020013), 0x1313);
    EXPECT_EQ(U16(0x102000D), 0x0D0D);
    EXPECT_EQ(U16(0x1020012), 0x1212);
}

TEST_F(SensorTables, CondCalibrationWriteSendsTheRecordOfItsType) {
    // Record of step 3 and of step 6, told apart by their first float and name.
    SetF32(0x3000027, 3.0f);
    // The day items hold 0x1111 and 0x2222, so bytes 34–35 show which record was sent.
    SetU16(0x3020000, 0x1111);
    SetStr(0x3040306, "STEP3NAM");
    SetF32(0x300004F, 6.0f);
    SetU16(0x3020004, 0x2222);
    SetStr(0x304030C, "STEP6NAM");
    struct Case {
        std::uint8_t type;
        std::vector<std::uint8_t> selector;
        float first;
        const char* name;
    };
    // Types 1, 2 and 6 send the step-3 record with selectors {1,1}, {1,3} and {1,4}; types 3, 4
    // and 5 send the step-6 record with {2,1}, {2,2} and {2,3}.
    const Case kCases[] = {
        {1, {1, 1}, 3.0f, "STEP3N"}, {2, {1, 3}, 3.0f, "STEP3N"}, {6, {1, 4}, 3.0f, "STEP3N"},
        {3, {2, 1}, 6.0f, "STEP6N"}, {4, {2, 2}, 6.0f, "STEP6N"}, {5, {2, 3}, 6.0f, "STEP6N"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.type});
        SetU8(0x201001A, c.type);
        const auto data = Send(SENSOR_COND_RequestS112, kChannel, "S112", 44);
        EXPECT_EQ(Slice(data, 0, 2), c.selector);
        EXPECT_EQ(Slice(data, 2, 4), BytesOf(c.first));
        // Bytes 26–33 are always sent as zeros, and the 8-character name is cut to 6 at byte 38.
        EXPECT_EQ(Slice(data, 26, 8), std::vector<std::uint8_t>(8, 0));
        EXPECT_EQ(Slice(data, 34, 2), (c.first == 3.0f ? std::vector<std::uint8_t>{0x11, 0x11}
                                                       : std::vector<std::uint8_t>{0x22, 0x22}));
        EXPECT_EQ(std::string(data.begin() + 38, data.end()), c.name);
    }
    // Any other type: the record of step 6 from byte 0, with its whole name.
    SetU8(0x201001A, 0);
    // With no selector, the record starts at byte 0 and the name at byte 36 keeps all 8
    // characters.
    const auto data = Send(SENSOR_COND_RequestS112, kChannel, "S112", 44);
    EXPECT_EQ(Slice(data, 0, 4), BytesOf(6.0f));
    EXPECT_EQ(std::string(data.begin() + 36, data.end()), "STEP6NAM");
}

TEST_F(SensorTables, CondCoefficientWriteStoresOnlyForTypeFive) {
    SENSOR_LINK_SetServices(nullptr);
    const SensorLinkServices services{
        .user_name = [](char* name,
                        std::size_t size) { std::snprintf(name, size, "%s", "Jo Smith"); },
        .setup_diagnostics = nullptr};
    SENSOR_LINK_SetServices(&services);
    std::vector<std::uint8_t> sent[2];
    for (std::uint8_t type : {SENSOR_TYPE_COND_DIG_2E, SENSOR_TYPE_COND_DIG_4E}) {
        SCOPED_TRACE(int{type});
        // The dictionary is cleared for each type, so the stored coefficients of the first pass
        // cannot show up in the second.
        APP_DATA_Initialize();
        Context(kChannel, type, SENSOR_ARGUMENT_NONE, 11);
        SetU8(0x201000A, 1);
        const float kSources[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
        const DataItemId kItems[] = {0x2000001, 0x2000000, 0x2000002,
                                     0x200000B, 0x200000C, 0x200000D};
        for (std::size_t k = 0; k < 6; ++k) {
            SetF32(kItems[k], kSources[k]);
        }
        SetF32(0x2000007, 7.0f);
        // Byte 0 is the set number, bytes 1–24 are the six floats in kItems order, 25–28 hold
        // 0x2000007, 37–40 hold the day and minute, and 41–46 hold the user name.
        const auto data =
            Send(SENSOR_CMD_GetRequestStep(SENSOR_FRAME_KIND_JOB, 11), kChannel, "S142", 47);
        EXPECT_EQ(data[0], 1);
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(Slice(data, 1 + 4 * k, 4), BytesOf(kSources[k]));
            // Set 1 of the coefficients: items 0x300008C, 0x300008F, ...
            EXPECT_EQ(F32(0x300008C + 3 * k), type == SENSOR_TYPE_COND_DIG_2E ? kSources[k] : 0.0f);
        }
        EXPECT_EQ(Slice(data, 25, 4), BytesOf(7.0f));
        // 2024-03-01 10:30: day 9556 (0x2554), minute 630 (0x0276); the name cut to 6.
        EXPECT_EQ(Slice(data, 37, 4), (std::vector<std::uint8_t>{0x25, 0x54, 0x02, 0x76}));
        EXPECT_EQ(std::string(data.begin() + 41, data.end()), "Jo Smi");
        sent[type == SENSOR_TYPE_COND_DIG_2E ? 0 : 1] = data;
    }
    // Both types send byte-identical requests.
    EXPECT_EQ(sent[0], sent[1]);
}

TEST_F(SensorTables, CondCoefficientWriteOfSetThreeClearsTheEnds) {
    Context(kChannel, SENSOR_TYPE_COND_DIG_2E, SENSOR_ARGUMENT_NONE, 11);
    SetU8(0x201000A, 3);
    SetF32(0x2000001, 9.0f);
    SetF32(0x2000000, 2.0f);
    SetF32(0x2000002, 3.0f);
    SetF32(0x200000B, 4.0f);
    SetF32(0x200000C, 5.0f);
    SetF32(0x200000D, 9.0f);
    // The fallback day 4018 is eleven years of 365 days plus 3 leap days.
    SetClock(2005, 6, 1, 12, 0);  // an invalid clock sends 2009-01-01 00:00
    const auto data = Send(SENSOR_COND_RequestS142, kChannel, "S142", 47);
    // With set 3, the first and sixth floats go out as 0, and their items are cleared too.
    EXPECT_EQ(Slice(data, 1, 4), BytesOf(0.0f));
    EXPECT_EQ(Slice(data, 5, 4), BytesOf(2.0f));
    EXPECT_EQ(Slice(data, 17, 4), BytesOf(5.0f));
    EXPECT_EQ(Slice(data, 21, 4), BytesOf(0.0f));
    EXPECT_EQ(F32(0x2000001), 0.0f);
    EXPECT_EQ(F32(0x200000D), 0.0f);
    for (std::size_t k = 0; k < 4; ++k) {
        // Set 3 stores the middle four values, 2 to 5, in 0x300009D onward.
        EXPECT_EQ(F32(0x300009D + k), 2.0f + k);
    }
    EXPECT_EQ(Slice(data, 37, 4), (std::vector<std::uint8_t>{0x0F, 0xB2, 0x00, 0x00}));  // 4018
    // No services are set by this fixture, so the name falls back to dashes padded with spaces.
    EXPECT_EQ(std::string(data.begin() + 41, data.end()), "---   ");  // nobody logged in
}

TEST_F(SensorTables, CondArgumentsPickValuesAndSets) {
    struct Case {
        std::uint8_t argument;
        std::vector<std::uint8_t> g136;
        std::vector<std::uint8_t> g142;
    };
    // Argument 13 sends G136 byte 1 and argument 15 sends 3; arguments 17, 19 and 20 send G142
    // selectors {2,0}, {2,2} and {2,3}; argument 21 sends only zeros.
    const Case kCases[] = {
        {13, {1}, {0, 0}},       {15, {3}, {0, 0}},       {17, {0}, {0x02, 0x00}},
        {19, {0}, {0x02, 0x02}}, {20, {0}, {0x02, 0x03}}, {21, {0}, {0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.argument});
        // The dictionary is cleared for each case, so every item that is not expected to be stored
        // reads 0.
        APP_DATA_Initialize();
        Context(kChannel, SENSOR_TYPE_COND_DIG_4E, c.argument, 8);
        EXPECT_EQ(Send(SENSOR_COND_RequestG142, kChannel, "G142", 2), c.g142);
        // "G136" has no request step: its builder runs through its row.
        const auto rows = SENSOR_COND_GetTable();
        std::array<std::uint8_t, 5> payload{};
        // The payload is 5 bytes: four code bytes and the one G136 byte.
        ASSERT_EQ(SENSOR_CMD_RequestRow(rows, 6, kChannel, payload.data(), payload.size()), 5);
        EXPECT_EQ(payload[4], c.g136[0]);
        Data g136(22);
        g136.U16(0, 0x0101).U16(2, 0x0202).U16(4, 0x0303);
        Receive(SENSOR_COND_HandleReply, kChannel, "g136", g136);
        EXPECT_EQ(U16(0x102000D), c.argument == 13 ? 0x0101 : 0);
        EXPECT_EQ(U16(0x1020015), c.argument == 15 ? 0x0303 : 0);
        Data g142(46);
        for (std::size_t k = 0; k < 6; ++k) {
            g142.F32(4 * k, 10.0f + k);
        }
        Receive(SENSOR_COND_HandleReply, kChannel, "g142", g142);
        // Argument 19 stores the first and sixth floats, 10 and 15; argument 20 stores the second
        // and fifth, 11 and 14.
        EXPECT_EQ(F32(0x300008B + 2), c.argument == 19 ? 10.0f : 0.0f);
        EXPECT_EQ(F32(0x300009A + 2), c.argument == 19 ? 15.0f : 0.0f);
        EXPECT_EQ(F32(0x300009D), c.argument == 20 ? 11.0f : 0.0f);
        EXPECT_EQ(F32(0x30000A0), c.argument == 20 ? 14.0f : 0.0f);
    }
}

TEST_F(SensorTables, CondCellConstantIsReadLeastSignificantByteFirst) {
    Data data(4);
    const auto bits = std::bit_cast<std::uint32_t>(0.475f);
    for (int i = 0; i < 4; ++i) {
        // The bytes are written least significant first, unlike every other float in these
        // replies.
        data.U8(i, static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    Receive(SENSOR_COND_HandleReply, kChannel, "g140", data);
    EXPECT_EQ(F32(0x200000A), 0.475f);
}

TEST_F(SensorTables, CondConfigurationFollowsTheSensorsSettings) {
    Data data(48);
    data.U8(0, 1).F32(1, 2.0f).U8(5, 3).F32(6, 4.0f).F32(10, 5.0f).U16(14, 0x0606);
    Receive(SENSOR_COND_HandleReply, kChannel, "g137", data);
    EXPECT_EQ(F32(0x000001A), 4.0f);
    EXPECT_EQ(F32(0x000001B), 5.0f);
    EXPECT_EQ(U16(0x0020009), 0x0606);
    // "S137" sends the same fields back, then zeros.
    const auto sent = Send(SENSOR_COND_RequestS137, kChannel, "S137", 48);
    // The first 16 bytes sent match the 16 bytes received, and the remaining 32 are zeros.
    EXPECT_EQ(Slice(sent, 0, 16), Slice(data.Bytes(), 0, 16));
    EXPECT_EQ(Slice(sent, 16, 32), std::vector<std::uint8_t>(32, 0));
}

}  // namespace
