// The sensor information fill: identity texts bounded by their record fields, the CO2 hi
// version numbers, the pH application text (read from the record without writing it), the
// calibration date formats, the conductivity texts and page plan, and the types that show
// nothing of an earlier channel.
#include "ui_screen_sensor_info.h"

#include <cstring>
#include <string>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_data.h"
#include "param_page_fixture.h"

namespace {

using param_pages::PageFixture;

class SensorInfo : public PageFixture {
  protected:
    // The digital sensor record of channel 0, emptied.
    SensorRecord& Record() {
        SensorRecord* found = nullptr;
        for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
            SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(record.key);
            if (record.channel != 0 || sensor == nullptr) {
                continue;
            }
            sensor->candidate = found == nullptr ? 1 : 0;
            if (found == nullptr) {
                found = sensor;
            }
        }
        EXPECT_NE(found, nullptr);
        return *found;
    }
    SensorRecord& Sensor(std::uint8_t type) {
        Setup(type, 1);
        SensorRecord& record = Record();
        const std::uint8_t candidate = record.candidate;
        record = SensorRecord{};
        record.candidate = candidate;
        record.mode = 1;
        record.sensor_type = type;
        return record;
    }
};

struct VersionCase {
    unsigned char bytes[4];
    const char* shown;
};

// Four bytes big-endian, modulo 1,000,000,000, nine digits, the first six shown.
TEST(SensorInfoVersion, Co2HiVersionsShowSixOfNineDigits) {
    const VersionCase cases[] = {
        {{0x07, 0x5B, 0xCD, 0x15}, "12.34.56"},
        {{0x3B, 0x9A, 0xCA, 0x00}, "00.00.00"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "29.49.67"},
    };
    for (const VersionCase& c : cases) {
        char out[16];
        UI_SensorInfo_Co2HiVersion(reinterpret_cast<const char*>(c.bytes), out, sizeof out);
        EXPECT_STREQ(out, c.shown);
    }
}

// Day 9556 at minute 1500: the hour is held at 23; dates alone for types 12 and 17.
TEST(SensorInfoVersion, CalibrationDateFormatsByType) {
    struct Case {
        std::uint8_t type;
        const char* shown;
    };
    for (const Case& c : {Case{12, "01/Mar/2024"}, Case{17, "01/Mar/2024"},
                          Case{0, "01/Mar/2024 23:00"}, Case{21, "01/Mar/2024 23:00"}}) {
        char out[24];
        UI_SensorInfo_FormatCalDate(9556, 1500, c.type, out, sizeof out);
        EXPECT_STREQ(out, c.shown) << int{c.type};
    }
}

// Electrode, material and class VI bytes and their texts.
TEST(SensorInfoVersion, ConductivityTexts) {
    EXPECT_STREQ(UI_SensorInfo_ElectrodeText(0), "2-electrode");
    EXPECT_STREQ(UI_SensorInfo_ElectrodeText(1), "4-electrode");
    EXPECT_STREQ(UI_SensorInfo_ElectrodeText(7), "None");
    EXPECT_STREQ(UI_SensorInfo_MaterialText(0), "PEEK");
    EXPECT_STREQ(UI_SensorInfo_MaterialText(7), "Polysulfone");
    EXPECT_STREQ(UI_SensorInfo_MaterialText(9), "ADD");
    EXPECT_STREQ(UI_SensorInfo_MaterialText(15), "ADD");
    EXPECT_STREQ(UI_SensorInfo_MaterialText(16), "None");
    EXPECT_STREQ(UI_SensorInfo_ClassViText(0), "No");
    EXPECT_STREQ(UI_SensorInfo_ClassViText(3), "Yes");
}

// A pH sensor above version 7.999999 shows its application text, which ends at the first
// unprintable byte; the record's bytes stay as they were. Version 7.5 shows none.
TEST_F(SensorInfo, PhApplicationTextIsReadWithoutWritingTheRecord) {
    struct Case {
        const char* version;
        const char* application;
        const char* shown;
        std::uint8_t variant;
    };
    const Case cases[] = {
        {"8.0", "STD", "STD", SENSOR_INFO_PH_APP},
        {"7.5", "STD", "", SENSOR_INFO_GENERAL},
        {"8.0", "\x07STD", "", SENSOR_INFO_PH_APP},
        {"8.0",
         "AB\x01"
         "CD",
         "AB", SENSOR_INFO_PH_APP},
        {"8.0", "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQ", SENSOR_INFO_PH_APP},
        {"x", "STD", "", SENSOR_INFO_GENERAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        SensorRecord& record = Sensor(0);
        std::strncpy(record.version1, c.version, sizeof record.version1 - 1);
        std::strncpy(reinterpret_cast<char*>(record.variant) + 1, c.application, 20);
        const SensorRecord before = record;
        UI_ScreenSensorInfo_Fill(0);
        EXPECT_STREQ(UiSensorInfo.application, c.shown);
        EXPECT_EQ(UiSensorInfo.variants[0], c.variant);
        EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0) << "the record is only read";
    }
}

// Identity texts stop at their field's end even without a NUL; the CO2 hi versions come from
// the software version and application fields.
TEST_F(SensorInfo, IdentityTextsAreBoundedByTheirFields) {
    SensorRecord& record = Sensor(17);
    std::memset(record.model, 'M', sizeof record.model);  // no terminator in the field
    std::memcpy(record.serial, "1234567", 8);
    std::memcpy(record.text1, "PN-1", 5);
    const unsigned char v1[] = {0x07, 0x5B, 0xCD, 0x15};
    const unsigned char v2[] = {0x3B, 0x9A, 0xCA, 0x00};
    std::memcpy(record.version1, v1, 4);
    std::memcpy(record.variant + 1, v2, 4);
    std::memcpy(record.version2, "HW2", 4);
    UI_ScreenSensorInfo_Fill(0);
    EXPECT_EQ(std::string(UiSensorInfo.model), std::string(sizeof record.model, 'M'));
    EXPECT_STREQ(UiSensorInfo.serial, "1234567");
    EXPECT_STREQ(UiSensorInfo.part_number, "PN-1");
    EXPECT_STREQ(UiSensorInfo.software, "12.34.56");
    EXPECT_STREQ(UiSensorInfo.software2, "00.00.00");
    EXPECT_STREQ(UiSensorInfo.hardware, "HW2");
    EXPECT_EQ(UiSensorInfo.variants[0], SENSOR_INFO_CO2HI);
}

// A conductivity sensor: two pages with its texts; a type-19 channel afterwards shows one
// general page and nothing of the conductivity sensor.
TEST_F(SensorInfo, ConductivityThenATypeWithoutIdentity) {
    SensorRecord& record = Sensor(5);
    std::memcpy(record.model, "COND-4", 7);
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 45, 0, 1);
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 17, 0, 7);
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 18, 0, 0);
    UI_ScreenSensorInfo_Fill(0);
    EXPECT_EQ(UiSensorInfo.page_count, 2);
    EXPECT_EQ(UiSensorInfo.variants[0], SENSOR_INFO_COND_1);
    EXPECT_EQ(UiSensorInfo.variants[1], SENSOR_INFO_COND_2);
    EXPECT_STREQ(UiSensorInfo.model, "COND-4");
    EXPECT_STREQ(UiSensorInfo.temp_element, "Pt1000");
    EXPECT_STREQ(UiSensorInfo.electrode, "4-electrode");
    EXPECT_STREQ(UiSensorInfo.material, "Polysulfone");
    EXPECT_STREQ(UiSensorInfo.class_vi, "No");

    Setup(19, 1);
    UiSensorInfo.page = 1;
    UI_ScreenSensorInfo_Fill(0);
    EXPECT_EQ(UiSensorInfo.page_count, 1);
    EXPECT_EQ(UiSensorInfo.page, 0);
    EXPECT_EQ(UiSensorInfo.variants[0], SENSOR_INFO_GENERAL);
    EXPECT_STREQ(UiSensorInfo.model, "");
    EXPECT_STREQ(UiSensorInfo.electrode, "");
}

// The calibration date of a pH sensor from block 3 items 0 and 1.
TEST_F(SensorInfo, CalibrationDateFromTheSensorInformation) {
    Sensor(0);
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSORINFO, DD_TYPE_U16, 0, 0, 9556);
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSORINFO, DD_TYPE_U16, 1, 0, 1500);
    UI_ScreenSensorInfo_Fill(0);
    EXPECT_STREQ(UiSensorInfo.cal_date, "01/Mar/2024 23:00");
}

}  // namespace
