// Settings groups as a whole: the first-start defaults and the start-up load (what a user finds
// after a first start), the factory reset over every group of the store, and the user,
// instrument and serial-number settings.
#include "app_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app_aout.h"
#include "app_backlight.h"
#include "app_clean.h"
#include "app_clock.h"
#include "app_digin.h"
#include "app_format.h"
#include "app_log.h"
#include "app_pid.h"
#include "app_relay.h"
#include "app_setpoint.h"
#include "app_settings_channel.h"
#include "app_settings_output.h"
#include "app_settings_sensor.h"
#include "app_settings_users.h"
#include "settings_test_support.h"

namespace {

using settings_test::g_calls;
using settings_test::SettingsFixture;

// The settings fixture as it stands, for tests that work on the store directly.
class AppSettingsStore : public SettingsFixture {};

class AppSettingsFirstStart : public SettingsFixture {
  protected:
    // InitDefaults writes the store and sets the dirty flag. The module records are then scrambled
    // and the flag cleared, so what LoadAll writes can be told apart from what the defaults wrote.
    void SetUp() override {
        SettingsFixture::SetUp();
        ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
        EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
        ScrambleRecords();
        APP_CONFDATA_SetSettingsDirty(0);
        g_calls.clear();
        ASSERT_EQ(APP_SETTINGS_LoadAll(), 1);
    }

    // Module records filled with garbage, so that only the load can have put the defaults there.
    static void ScrambleRecords() {
        // 0x5A fills every byte, so any field the load leaves alone fails its check below.
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            std::memset(APP_AOUT_GetConfig(output), 0x5A, sizeof(AoutConfig));
        }
        for (std::uint8_t setpoint = 0; setpoint < APP_SETPOINT_MAX; ++setpoint) {
            std::memset(APP_SETPOINT_GetConfig(setpoint), 0x5A, sizeof(SetpointConfig));
        }
        // Relay records are numbered from 1 to APP_RELAY_COUNT.
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            std::memset(APP_RELAY_GetConfig(relay), 0x5A, sizeof(RelayConfig));
        }
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            // Relay 4 goes into every slot, so a 0 or 1 after the load can only come from the
            // load.
            APP_RELAY_SetAssignment(slot, 4);
        }
        std::memset(APP_CLEAN_GetConfig(), 0x5A, sizeof(CleanConfig));
        std::memset(APP_PID_GetSettings(), 0x5A, sizeof(PidSettings));
        std::memset(APP_LOG_GetSettings(), 0x5A, sizeof(LoggerSettings));
        std::memset(APP_BACKLIGHT_GetSettings(), 0x5A, sizeof(DisplaySettings));
        std::memset(APP_DIGIN_GetSettings(), 0x5A, sizeof(DigitalInputSettings));
        std::memset(APP_CLOCK_GetSettings(), 0x5A, sizeof(ClockSettings));
        std::memset(APP_SETTINGS_GetUserTable(), 0x5A, sizeof(UserTable));
        std::memset(APP_SETTINGS_GetInstrument(), 0x5A, sizeof(InstrumentRecord));
        std::memset(APP_SETTINGS_GetDisplayLayout(), 0x5A, sizeof(DisplayLayout));
        std::memset(APP_SETTINGS_GetConcTable(), 0x5A, sizeof(ConcCurveTable));
        // Clears the data items, so only the load can fill them.
        APP_DATA_Initialize();
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            // A label of "x" in analog mode differs from the factory set-up, which is digital with
            // CHAN_n.
            APP_CHANNEL_SetConfig(channel, ChannelConfig{.label = "x", .sensor_mode = 0});
        }
    }
};

TEST_F(AppSettingsFirstStart, ChannelsShowTheFactoryMeasurements) {
    for (std::uint8_t channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(static_cast<int>(channel));
        ChannelConfig config{};
        ASSERT_EQ(APP_CHANNEL_GetConfig(channel, &config), 1);
        EXPECT_STREQ(config.label, channel == 0 ? "CHAN_1" : "CHAN_2");
        EXPECT_EQ(config.sensor_mode, 1) << "digital";
        EXPECT_EQ(config.sensor_type_analog, 0);
        EXPECT_EQ(config.sensor_type_digital, 0);
        EXPECT_EQ(config.option, 1);
        // pH in digital mode: pH, temperature, mV and the sensor's lifetime indicator.
        const std::uint32_t units[4] = {21, 7, 22, 26};
        for (std::uint8_t slot = 0; slot < 4; ++slot) {
            // An item id is the field base ORed with the measurement slot, giving one item per
            // slot per channel.
            EXPECT_EQ(Item<std::uint32_t>(MEA_ITEM_UNIT | slot, channel), units[slot]);
            EXPECT_EQ(Item<std::uint8_t>(MEA_ITEM_AVG_MODE | slot, channel), 4);
            EXPECT_EQ(Item<std::uint8_t>(MEA_ITEM_AVG_DEPTH | slot, channel), 1);
            EXPECT_EQ(APP_SETTINGS_GetActiveMeasurement(channel, slot)->unit_code, units[slot]);
        }
        EXPECT_EQ(Item<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 1), channel), 1)
            << "pH buffer table";
        EXPECT_EQ(Item<float>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 2), channel), 25.0f);
        EXPECT_EQ(Item<float>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 33), channel),
                  2000.0f)
            << "O2 value at 20 mA";
        EXPECT_EQ(Item<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 3), channel), 5)
            << "monitoring interval";
        EXPECT_EQ(APP_SETTINGS_GetTempSources()->fixed_temperature[channel], 25.0f);
        EXPECT_STREQ(APP_SETTINGS_GetTdlGas(channel)->gas1_name, "O2");
        // Bytes 2 to 5 of each channel's sensor-event mask, as the load leaves them.
        const std::uint8_t* mask = APP_RELAY_GetSensorEventMask(channel);
        EXPECT_EQ(mask[2], 0x04);
        EXPECT_EQ(mask[3], 0xA0);
        EXPECT_EQ(mask[4], 0x42);
        EXPECT_EQ(mask[5], 0x00);
    }
    // The layout names are checked both in the module and in parameter 86, one element per
    // measurement and four per channel.
    const DisplayLayout& layout = *APP_SETTINGS_GetDisplayLayout();
    const char* names[] = {"Ch1_M1", "Ch1_M2", "Ch1_M3", "Ch1_M4",
                           "Ch2_M1", "Ch2_M2", "Ch2_M3", "Ch2_M4"};
    for (std::uint8_t m = 0; m < 8; ++m) {
        EXPECT_STREQ(layout.names[m], names[m]);
        EXPECT_EQ(Text(86, m), names[m]) << "written by the load";
    }
    // The load wrote values into the store, so the dirty flag is set again.
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    EXPECT_EQ(APP_SETTINGS_GetConcTable()->temperature_points, 2);
    EXPECT_STREQ(APP_SETTINGS_GetConcTable()->name, "%Conc.");
    EXPECT_EQ(APP_SETTINGS_GetHartMode(), 0);
    EXPECT_EQ(APP_SETTINGS_GetUnitVariant(), 0);
    // The recorded service calls show that the labels, a text, the alarm start-up and the touch
    // calibration were pushed during the load, with the edit-copy load last.
    EXPECT_TRUE(Called("label 0 CHAN_1"));
    EXPECT_TRUE(Called("label 1 CHAN_2"));
    EXPECT_TRUE(Called("text 65510 ppmO2"));
    EXPECT_TRUE(Called("alarm_initialize"));
    EXPECT_TRUE(Called("apply_touch_calibration"));
    EXPECT_EQ(g_calls.back(), "edit_copy_load_all");
}

TEST_F(AppSettingsFirstStart, OutputsAndControlHoldTheFactoryRecords) {
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        SCOPED_TRACE(static_cast<int>(output));
        const AoutConfig& config = *APP_AOUT_GetConfig(output);
        // Outputs 0 and 1 follow measurement 1 of their channel, at index 4 × output because each
        // channel has four measurements; the rest have source 0xFF.
        EXPECT_EQ(config.source, output < 2 ? output * 4 : 0xFF) << "measurement 1 of channel n";
        EXPECT_EQ(config.four_to_20, 1);
        EXPECT_EQ(config.hold_mode, 1);
        EXPECT_EQ(config.hold_current, 4.0f);
        // The 2 to 12 range is the default range of unit 21, the pH unit of the first measurement.
        EXPECT_EQ(config.min, 2.0f);
        EXPECT_EQ(config.max, 12.0f);
        EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_AOUT + output), 0);
    }
    for (std::uint8_t setpoint = 0; setpoint < APP_SETPOINT_MAX; ++setpoint) {
        SCOPED_TRACE(static_cast<int>(setpoint));
        const SetpointConfig& config = *APP_SETPOINT_GetConfig(setpoint);
        EXPECT_EQ(config.source, setpoint < 2 ? setpoint * 4 : 0xFF);
        EXPECT_EQ(config.type, 0);
        EXPECT_EQ(config.upper_bound, 1.0f);
        EXPECT_EQ(config.hysteresis, 0.0f) << "pH measurements and none: absolute, 0";
        // Only set point 0 starts with a relay, relay 3.
        EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_SETPOINT + setpoint), setpoint == 0 ? 3 : 0);
    }
    // Each row is relay number, inverted, hold mode and delay in seconds: only relay 1 is
    // inverted, and relays 3 and 4 wait 10 s.
    const std::array<RelayConfig, 4> relays = {
        {{1, 1, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 10}, {4, 0, 1, 10}}};
    for (const RelayConfig& expected : relays) {
        const RelayConfig& relay = *APP_RELAY_GetConfig(expected.relay);
        EXPECT_EQ(relay.relay, expected.relay);
        EXPECT_EQ(relay.inverted, expected.inverted);
        EXPECT_EQ(relay.hold_mode, expected.hold_mode);
        EXPECT_EQ(relay.delay_s, expected.delay_s);
    }
    // The general alarm uses relay 1 and the clean cycle uses none.
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_GENERAL_ALARM), 1);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_CLEAN), 0);
    const CleanConfig& clean = *APP_CLEAN_GetConfig();
    EXPECT_EQ(clean.interval_hours, 0.0f);
    EXPECT_EQ(clean.clean_time_s, 0u);
    // A recovery of 20 is the bound the clean cycle loader checks against.
    EXPECT_EQ(clean.recovery_s, 20);
    const PidSettings& pid = *APP_PID_GetSettings();
    EXPECT_EQ(pid.source, 0xFF);
    EXPECT_EQ(pid.display_line, 2);
    EXPECT_EQ(pid.pulse_period_s, 1);
    EXPECT_EQ(pid.analog_range[1], 1);
    EXPECT_EQ(pid.gain, 1.0f);
    EXPECT_EQ(pid.relay[0], 0);
    const LoggerSettings& logger = *APP_LOG_GetSettings();
    EXPECT_EQ(logger.mode, 0);
    EXPECT_EQ(logger.count, 8);
    EXPECT_EQ(logger.print_interval_min, 60);
    EXPECT_EQ(logger.csv_interval, 60);
    EXPECT_EQ(logger.codes[7], 7);
    EXPECT_EQ(APP_LOG_GetCounters()->file_number, 0u);
    const DisplaySettings& display = *APP_BACKLIGHT_GetSettings();
    EXPECT_STREQ(display.tag, " ");
    EXPECT_EQ(display.dimming_minutes, 5u);
    EXPECT_EQ(display.brightness, 32u);
    EXPECT_EQ(display.dim_brightness, 16u);
    const ClockSettings& clock = *APP_CLOCK_GetSettings();
    EXPECT_EQ(clock.dst.start_month, 3);
    EXPECT_EQ(clock.dst.start_day, 25);
    EXPECT_EQ(clock.dst.end_month, 10);
    EXPECT_EQ(clock.dst.shift_hours, 0);
    // The daylight-saving flags parameter stays 0 after the load.
    EXPECT_EQ(Get<std::uint8_t>(PARAM_DST_FLAGS, 255), 0);
    const DigitalInputSettings& digin = *APP_DIGIN_GetSettings();
    EXPECT_EQ(digin.polarity[0], 1);
    EXPECT_EQ(digin.polarity[1], 1);
    EXPECT_EQ(digin.channels[1].mode_switch_input, 0);
    EXPECT_EQ(Get<std::uint16_t>(PARAM_ALARM_HISTORY, 99), 0xFFFF) << "message history empty";
}

TEST_F(AppSettingsFirstStart, UsersAndInstrumentHoldTheFactoryTable) {
    const UserTable& users = *APP_SETTINGS_GetUserTable();
    EXPECT_EQ(users.header, 0);
    // Compared as five bytes, since the name field need not be terminated.
    EXPECT_EQ(std::string(users.users[0].name, 5), "ADMIN");
    EXPECT_EQ(users.users[0].rights, APP_SETTINGS_RIGHTS_ALL);
    for (std::uint8_t user = 1; user < 4; ++user) {
        EXPECT_STREQ(users.users[user].name, "---");
        EXPECT_EQ(users.users[user].rights, 0u);
    }
    // Every user gets the same default password, eight digits (its value is a build setting).
    for (const UserRecord& user : users.users) {
        // All four records hold the same nine password bytes as user 0, terminator included.
        EXPECT_EQ(std::memcmp(user.password, users.users[0].password, 9), 0);
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(user.password[i] >= '0' && user.password[i] <= '9');
        }
        EXPECT_EQ(user.password[8], '\0');
    }
    const InstrumentRecord& instrument = *APP_SETTINGS_GetInstrument();
    EXPECT_STREQ(instrument.description, "HALBERK VOSSAN K720 4wire");
    EXPECT_STREQ(instrument.tag, "            ") << "382 written after 381 keeps its spaces";
    // The identity is compared as 8 raw bytes.
    EXPECT_EQ(std::memcmp(instrument.identity, APP_SETTINGS_INSTRUMENT_IDENTITY, 8), 0);
    EXPECT_EQ(instrument.p383[1], 9);
    EXPECT_EQ(instrument.p387, 5);
    EXPECT_EQ(instrument.p389, 255);
    EXPECT_EQ(instrument.p391[3], 4.0f);
    // Element 23 is the last of the 24 favourites in parameter 377.
    EXPECT_EQ(APP_SETTINGS_GetFavourites()[23], 0);
}

TEST_F(AppSettingsStore, UserNamesOfNineCharactersSurviveSaveAndLoad) {
    UserTable table{.header = 2};
    std::memcpy(table.users[1].name, "OPERATOR9", 9);  // no room for a terminator
    // Copying 9 bytes includes the terminator of the eight digits.
    std::memcpy(table.users[1].password, "12345678", 9);
    table.users[1].rights = 0x123;
    ASSERT_EQ(APP_SETTINGS_SaveUsers(&table), 1);
    ASSERT_EQ(APP_SETTINGS_LoadUsers(), 1);
    const UserTable& loaded = *APP_SETTINGS_GetUserTable();
    EXPECT_EQ(loaded.header, 2);
    // All nine bytes come back, so save and load do not depend on a terminator in the name.
    EXPECT_EQ(std::string(loaded.users[1].name, 9), "OPERATOR9");
    EXPECT_EQ(loaded.users[1].rights, 0x123u);
    EXPECT_EQ(Text(374, 2), "") << "neighbouring record untouched";
}

TEST_F(AppSettingsStore, DeviceSerialNumberCountsALeadingLetterAndTheDigits) {
    struct Case {
        const char* serial;
        std::uint32_t number;
    };
    // Worked by hand: a first letter counts from 'A' = 0, other characters are skipped.
    const Case cases[] = {{"B123", 1123},
                          {"12345678901", 5678901},  // 12345678901 mod 10,000,000
                          {"K-12 34", 101234},
                          {"A0000000001", 1},
                          {"", 0}};
    // B is 1 and precedes 123, giving 1123. K is 10 and the dash and space are skipped, giving
    // 101234. An 11-digit serial keeps its last seven digits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        // An 11-byte zeroed buffer: an 11-character serial fills it with no terminator, and
        // shorter ones leave zeros after the text.
        char text[11] = {};
        std::memcpy(text, c.serial, std::strlen(c.serial));
        APP_CONFDATA_SetParam(PARAM_DEVICE_SERIAL, 255, text, sizeof text);
        EXPECT_EQ(APP_SETTINGS_DeviceSerialNumber(), c.number);
    }
}

TEST(AppSettings, FixedFloatRoundsPadsAndDropsTheSignOfZero) {
    struct Case {
        std::uint8_t width;
        std::uint8_t decimals;
        float value;
        const char* text;
    };
    // Expected texts as printf("%0*.*f") gives them for non-negative values.
    const Case cases[] = {
        {255, 2, 3.14159f, "3.14"},  {3, 1, 5.25f, "005.2"},  {2, 0, 7.0f, "07"},
        {4, 2, 123.456f, "0123.46"}, {255, 1, -0.04f, "0.0"}, {1, 0, 1234.0f, "1234"},
        {255, 0, 2.5f, "2"},
    };
    // Width counts the digits before the point and 255 means no padding. Width 3 with one decimal
    // turns 5.25 into 005.2, width 4 turns 123.456 into 0123.46, width 1 does not cut 1234, and
    // -0.04 rounds to 0.0 with no sign.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[16] = "x";
        // The return value is the length of the text written.
        EXPECT_EQ(APP_FORMAT_FixedFloat(c.width, c.decimals, c.value, text, sizeof text),
                  std::strlen(c.text));
        EXPECT_STREQ(text, c.text);
    }
    // Four bytes cannot hold "0001" and its terminator, so the call returns 0 and leaves an empty
    // string.
    char small[4] = "x";
    EXPECT_EQ(APP_FORMAT_FixedFloat(4, 0, 1.0f, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
}

TEST(AppSettings, FloatClassSeparatesFiniteFromInfiniteAndNan) {
    struct Case {
        float value;
        int expected;
    };
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Subnormals such as denorm_min count as normal, and both signed zeros count as zero.
    const Case cases[] = {
        {1.0f, FMT_FLOAT_NORMAL},     {std::numeric_limits<float>::denorm_min(), FMT_FLOAT_NORMAL},
        {-3.0e38f, FMT_FLOAT_NORMAL}, {0.0f, FMT_FLOAT_ZERO},
        {-0.0f, FMT_FLOAT_ZERO},      {kInf, FMT_FLOAT_INFINITE},
        {-kInf, FMT_FLOAT_INFINITE},  {std::numeric_limits<float>::quiet_NaN(), FMT_FLOAT_NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FMT_FloatClass(c.value), c.expected);
    }
}

// ---- Factory reset -----------------------------------------------------------------------------

using Image = std::vector<std::array<std::uint8_t, APP_CONFDATA_PAGE_SIZE>>;

// Copies every page of the store into memory, so images taken before and after a step can be
// compared byte by byte.
Image TakeImage() {
    Image image(APP_CONFDATA_PAGE_COUNT);
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        APP_CONFDATA_CopyPage_i(page, image[page]);
    }
    return image;
}

// The stored bytes of one element in an image.
std::vector<std::uint8_t> ElementBytes(const Image& image, std::uint32_t id,
                                       std::uint32_t element) {
    std::uint8_t page = 0;
    std::uint8_t offset = 0;
    // An element the store cannot locate gives an empty vector, which no located element equals.
    if (APP_CONFDATA_LocateElement(id, element, &page, &offset) == 0) {
        return {};
    }
    // The element's bytes run from its offset in its page for element_size bytes.
    const std::uint8_t size = ParamDescriptorTable[id].element_size;
    return {image[page].begin() + offset, image[page].begin() + offset + size};
}

// A value of the element's kind that differs from the stored one and lies in its range.
void ChangeElement(std::uint32_t id, std::uint32_t element) {
    const ParamDescriptor& row = ParamDescriptorTable[id];
    // Zeroed, so any bytes past the element that go back with the full buffer are 0.
    std::uint8_t bytes[256] = {};
    APP_CONFDATA_GetParam(id, element, bytes, sizeof bytes);
    const bool ranged = row.check_kind == ParamCheckKind::kRange;
    if (row.value_type == ParamValueType::kFloat) {
        float value = 0.0f;
        std::memcpy(&value, bytes, 4);
        // Ranged floats move to the minimum, or to the maximum when already there, so they stay in
        // range and still differ; unranged floats grow by 1.5.
        value = ranged ? (value != row.minimum ? row.minimum : row.maximum) : value + 1.5f;
        std::memcpy(bytes, &value, 4);
    } else if (row.value_type == ParamValueType::kByte && row.element_size > 1) {
        // Multi-byte byte elements are text, and their first character switches between Q and R.
        bytes[0] = bytes[0] == 'Q' ? 'R' : 'Q';
    } else {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes, row.element_size);
        const auto min = static_cast<std::uint32_t>(row.minimum);
        const auto max = static_cast<std::uint32_t>(row.maximum);
        // Ranged integers move to the minimum or, when already there, to the rounded-up midpoint:
        // minimum 0 and maximum 1 give 1, while 5 and 120 give 63.
        value = ranged ? (value != min ? min : (min + max + 1) / 2) : value + 1;
        std::memcpy(bytes, &value, row.element_size);
    }
    // The change must be accepted, or the reset check would compare bytes that never changed.
    ASSERT_EQ(APP_CONFDATA_SetParam(id, element, bytes, sizeof bytes), 1) << id << "/" << element;
}

// kFactory expects the bytes of the factory image, kKept those of the changed image, and kComputed
// those that ComputedElement derives.
enum class After { kFactory, kKept, kComputed };

struct ResetGroup {
    const char* name;
    // First and last parameter ids of the group, both included.
    std::uint16_t first;
    std::uint16_t last;
    std::uint8_t used;  // elements the settings write (per channel, mode, output...); 0: none
    After after;        // for the used elements; the others are always kept
};

// Every parameter of the store, by what the factory reset does with it.
constexpr ResetGroup kResetGroups[] = {
    {"board identity and system", 0, 21, 0, After::kKept},
    {"input and output calibration", 22, 61, 0, After::kKept},
    {"touch calibration", 62, 69, 0, After::kKept},
    {"measurement entries", 70, 76, 16, After::kComputed},
    {"channel mode", 77, 77, 0, After::kKept},
    {"channel labels", 78, 78, 2, After::kFactory},
    {"sensor types and option", 79, 80, 0, After::kKept},
    {"display mode", 81, 81, 1, After::kFactory},
    {"display lines", 82, 82, 8, After::kFactory},
    {"measurement entries", 83, 85, 16, After::kComputed},
    {"measurement names", 86, 86, 8, After::kFactory},
    {"pH parameters", 87, 91, 4, After::kFactory},
    {"parameters 92-95", 92, 95, 2, After::kFactory},
    {"monitoring", 96, 100, 2, After::kFactory},
    {"optical O2", 101, 117, 2, After::kFactory},
    {"monitoring and 124-126", 118, 127, 2, After::kFactory},
    {"pH ORP stability", 128, 128, 4, After::kFactory},
    {"monitoring", 129, 136, 2, After::kFactory},
    {"concentration table", 137, 139, 1, After::kFactory},
    {"concentration values", 140, 140, 35, After::kFactory},
    {"monitoring", 141, 143, 2, After::kFactory},
    {"channel source", 144, 145, 2, After::kFactory},
    {"stored calibration data", 146, 204, 0, After::kKept},
    {"parameters 205-207", 205, 207, 16, After::kFactory},
    {"parameter 208", 208, 208, 0, After::kKept},
    {"parameters 209-212", 209, 212, 4, After::kFactory},
    {"parameters 213-214", 213, 214, 2, After::kFactory},
    {"monitoring", 215, 231, 2, After::kFactory},
    {"stored calibration data", 232, 259, 0, After::kKept},
    {"amperometric O2", 260, 274, 4, After::kFactory},
    {"monitoring", 275, 286, 2, After::kFactory},
    {"parameters 287-289", 287, 289, 4, After::kFactory},
    {"monitoring", 290, 292, 2, After::kFactory},
    {"analog outputs", 293, 303, 4, After::kComputed},
    {"analog output relays", 304, 304, 4, After::kFactory},
    {"set points", 305, 314, 6, After::kComputed},
    {"clean cycle", 315, 317, 1, After::kFactory},
    {"relays", 318, 320, 4, After::kFactory},
    {"clean cycle", 321, 321, 1, After::kFactory},
    {"print and output", 322, 323, 1, After::kFactory},
    {"print codes", 324, 324, 8, After::kFactory},
    {"print and output", 325, 327, 1, After::kFactory},
    {"HART mode", 328, 328, 0, After::kKept},
    {"clean cycle", 329, 329, 1, After::kFactory},
    {"display and clock format", 330, 335, 1, After::kFactory},
    {"users", 336, 336, 0, After::kKept},
    {"clock", 337, 341, 1, After::kFactory},
    {"spare", 342, 342, 0, After::kKept},
    {"unit variant", 343, 343, 0, After::kKept},
    {"digital inputs", 344, 348, 2, After::kFactory},
    {"PID", 349, 353, 1, After::kFactory},
    {"PID relays", 354, 354, 2, After::kFactory},
    {"PID", 355, 357, 1, After::kFactory},
    {"PID", 358, 359, 2, After::kFactory},
    {"PID", 360, 364, 1, After::kFactory},
    {"PID", 365, 367, 2, After::kFactory},
    {"channel hold relays", 368, 368, 2, After::kFactory},
    {"custom key and general alarm relay", 369, 370, 1, After::kFactory},
    {"general alarm events and channel alarm relays", 371, 372, 2, After::kFactory},
    {"sensor-event masks", 373, 373, 64, After::kFactory},
    {"users", 374, 376, 0, After::kKept},
    {"favourites", 377, 377, 24, After::kFactory},
    {"instrument identity", 378, 392, 0, After::kKept},
    {"channel identity texts", 393, 394, 0, After::kKept},
    {"daylight-saving flags", 395, 395, 0, After::kKept},
    {"logger counters", 396, 397, 0, After::kKept},
    {"TDL gas set-up", 398, 402, 0, After::kKept},
    {"channel identity variant", 403, 403, 0, After::kKept},
    {"message history", 404, 412, 0, After::kKept},
    {"further records", 413, 418, 0, After::kKept},
};

// Requires each group to start right after the previous one and not end before its start, and the
// last to end at the final parameter; the static_assert evaluates this at compile time.
constexpr bool GroupsCoverTheStore() {
    std::uint32_t next = 0;
    for (const ResetGroup& group : kResetGroups) {
        if (group.first != next || group.last < group.first) {
            return false;
        }
        next = group.last + 1u;
    }
    return next == APP_CONFDATA_PARAM_COUNT;
}
static_assert(GroupsCoverTheStore(), "every parameter in exactly one group, in id order");

// The values the reset computes for the groups marked kComputed, as element bytes, given that
// the changed store put both channels into analog mode with sensor type 5 (conductivity), the
// HART flag on and the unit variant on.
std::vector<std::uint8_t> Encode(std::uint32_t id, double value) {
    // Floats are written as their 4 bytes; other kinds as the first element_size bytes of a 32-bit
    // value in host order.
    std::vector<std::uint8_t> bytes(ParamDescriptorTable[id].element_size);
    if (ParamDescriptorTable[id].value_type == ParamValueType::kFloat) {
        const auto f = static_cast<float>(value);
        std::memcpy(bytes.data(), &f, 4);
    } else {
        const auto u = static_cast<std::uint32_t>(value);
        std::memcpy(bytes.data(), &u, bytes.size());
    }
    return bytes;
}

// Only kComputed groups reach this, in three id bands: up to 85, 293 to 303, and 305 to 314.
std::vector<std::uint8_t> ComputedElement(std::uint32_t id, std::uint32_t element,
                                          const Image& changed) {
    if (id <= 85) {  // measurement entries: analog mode (entries 0-3 of each channel) reset
        // Of the 16 entries, 8 per channel, only the first four of each channel (0-3 and 8-11) are
        // reset; the others keep the changed bytes.
        if (element >= 16 || element % 8 >= 4) {
            return ElementBytes(changed, id, element);
        }
        MeasurementEntry entry{};
        // HART-off units, second codes of the HART column (the flag is on), no unit variant.
        APP_SETTINGS_DefaultEntry(5, 0, element % 4, false, true, &entry);
        // Fields 74 to 76 and 83 go back to 0; the rest come from the default entry.
        const std::map<std::uint32_t, double> fields = {{70, entry.unit_code},
                                                        {71, entry.second_code},
                                                        {72, entry.display},
                                                        {73, entry.avg_mode},
                                                        {74, 0},
                                                        {75, 0},
                                                        {76, 0},
                                                        {83, 0},
                                                        {84, entry.avg_depth},
                                                        {85, entry.p85}};
        return Encode(id, fields.at(id));
    }
    if (id <= 303) {  // analog outputs: source 4 x output, the range of conductivity (unit 3)
        if (element >= 4) {
            return ElementBytes(changed, id, element);
        }
        const bool assigned = element < 2;
        // Outputs 0 and 1 take sources 0 and 4 and the conductivity range 1e-7 to 1e-5, the same
        // as the default range of unit 3; the other outputs get 0 to 100.
        const std::map<std::uint32_t, double> fields = {{293, assigned ? element * 4.0 : 255.0},
                                                        {294, 1},
                                                        {295, 0},
                                                        {296, 1},
                                                        {297, 4.0},
                                                        {298, 0},
                                                        {299, assigned ? 1.0e-7f : 0.0f},
                                                        {300, assigned ? 1.0e-5f : 100.0f},
                                                        {301, assigned ? 1.0e-7f : 0.0f},
                                                        {302, assigned ? 1.0e-5f : 100.0f},
                                                        {303, 0}};
        return Encode(id, fields.at(id));
    }
    // Set points: source 4i, conductivity has a relative hysteresis of 5.0, relay 3 for the first.
    if (element >= 6) {
        return ElementBytes(changed, id, element);
    }
    const bool assigned = element < 2;
    // 305 is the source, 312 the relay and 314 the hysteresis. Only set points 0 and 1 get a
    // source and the 5.0 hysteresis.
    const std::map<std::uint32_t, double> fields = {{305, assigned ? element * 4.0 : 255.0},
                                                    {306, 0},
                                                    {307, 0.0},
                                                    {308, 0.0},
                                                    {309, 1.0},
                                                    {310, 0.0},
                                                    {311, 0.0},
                                                    {312, element == 0 ? 3 : 0},
                                                    {313, 0},
                                                    {314, assigned ? 5.0 : 0.0}};
    return Encode(id, fields.at(id));
}

TEST_F(AppSettingsStore, FactoryResetReturnsTheResetGroupsAndKeepsTheOthers) {
    ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
    ASSERT_EQ(APP_SETTINGS_LoadAll(), 1);
    // Taken after the defaults and a load, so the factory image also holds what the load itself
    // writes back.
    const Image factory = TakeImage();

    // Every element of the store changed, with both channels in analog mode on conductivity
    // sensors; then loaded, as after a restart.
    for (std::uint32_t id = 0; id < APP_CONFDATA_PARAM_COUNT; ++id) {
        for (std::uint32_t element = 0; element < ParamDescriptorTable[id].element_count;
             ++element) {
            ChangeElement(id, element);
        }
    }
    // Four elements, both modes of both channels, get sensor type 5.
    for (std::uint32_t element = 0; element < 4; ++element) {
        Set<std::uint8_t>(PARAM_SENSOR_TYPE, element, 5);
    }
    // The expected computed values rest on these three, which come from the values ChangeElement
    // picked.
    ASSERT_EQ(Get<std::uint8_t>(77, 0), 0) << "analog mode";
    ASSERT_EQ(Get<std::uint8_t>(PARAM_HART_MODE, 255), 1);
    ASSERT_EQ(Get<std::uint8_t>(PARAM_SI_UNITS_MODE, 255), 1);
    // Loaded so the module records follow the changed store before the reset.
    APP_SETTINGS_LoadAll();
    const Image changed = TakeImage();
    // Kept to check the diagnostic call that reports the relay in use before the reset.
    const std::uint8_t general_relay = APP_RELAY_GetAssignment(RELAY_SLOT_GENERAL_ALARM);
    // The dirty flag and call log are cleared, so the checks below see only the reset.
    APP_CONFDATA_SetSettingsDirty(0);
    g_calls.clear();

    APP_SETTINGS_FactoryReset(0);

    const Image reset = TakeImage();
    for (const ResetGroup& group : kResetGroups) {
        for (std::uint32_t id = group.first; id <= group.last; ++id) {
            for (std::uint32_t element = 0; element < ParamDescriptorTable[id].element_count;
                 ++element) {
                SCOPED_TRACE(std::string(group.name) + " " + std::to_string(id) + "/" +
                             std::to_string(element));
                // Elements past a group's used count are always expected unchanged.
                const After after = element < group.used ? group.after : After::kKept;
                const std::vector<std::uint8_t> expected =
                    after == After::kComputed
                        ? ComputedElement(id, element, changed)
                        : ElementBytes(after == After::kFactory ? factory : changed, id, element);
                // The ASSERT stops the walk at the first mismatching element, and the trace names
                // its group, id and element.
                ASSERT_EQ(ElementBytes(reset, id, element), expected);
            }
        }
    }

    AppEvent event{};
    // The reset posts exactly one event on the controller config queue.
    ASSERT_EQ(APP_QUEUE_Count(&ControllerConfigQueue), 1);
    APP_QUEUE_Take(&ControllerConfigQueue, &event);
    EXPECT_EQ(event.code, CONFIG_CHANGED);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u) << "the next pass commits";
    // The first call recorded is the PID display-line binding.
    EXPECT_EQ(g_calls.front(), "pid_bind_display_line");
    EXPECT_TRUE(Called("edit_copy_load_all"));
    EXPECT_TRUE(Called("digin_reconfigure"));
    EXPECT_TRUE(Called("diag 1 " + std::to_string(general_relay))) << "the relay before the reset";
    EXPECT_EQ(g_calls.back(), "diag 2 2,2");
    // The records follow the store.
    EXPECT_EQ(APP_AOUT_GetConfig(0)->max, 1.0e-5f);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_GENERAL_ALARM), 1);
    EXPECT_EQ(APP_SETPOINT_GetConfig(1)->hysteresis, 5.0f);
    EXPECT_EQ(Item<std::uint32_t>(MEA_ITEM_UNIT | 0, 1), 3u) << "channel 2 measures conductivity";
}

}  // namespace
