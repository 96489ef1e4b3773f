#include "ui_screen_sensor_info.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_clock.h"
#include "app_data.h"

SensorInfoState UiSensorInfo{};

namespace {

constexpr std::uint8_t kTypePh = 0;
constexpr std::uint8_t kTypeCond4 = 5;
constexpr std::uint8_t kTypeCond2 = 6;
constexpr std::uint8_t kTypeOptO2 = 12;
constexpr std::uint8_t kTypeCo2Hi = 17;
constexpr std::uint8_t kTypeTdl = 21;
constexpr double kAppTextVersion = 7.999999;
constexpr std::size_t kAppTextScan = 17;
constexpr std::size_t kCertificateChars = 8;
constexpr std::uint32_t kVersionModulo = 1000000000U;

// The application text of the record: the 17 bytes after the variant byte.
constexpr std::size_t kAppTextOffset = 1;
static_assert(kAppTextOffset + kAppTextScan <= sizeof(SensorRecord::variant));

// Types with no identity page of their own.
bool WithoutIdentity(std::uint8_t type) {
    return type == 4 || (type >= 9 && type <= 11) || (type >= 18 && type <= 20) || type > kTypeTdl;
}

// Copies a record field: at most its size, up to its first NUL, always terminated.
void CopyField(char* out, const char* field, std::size_t size) {
    const std::size_t length =
        strnlen(field, size < SENSOR_INFO_TEXT - 1 ? size : SENSOR_INFO_TEXT - 1);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

void SetText(char (&out)[SENSOR_INFO_TEXT], const char* text) {
    std::snprintf(out, sizeof out, "%s", text);
}

void Clear(SensorInfoState* state) {
    const std::uint8_t page = state->page;
    const std::uint8_t count = state->page_count;
    const std::uint8_t v0 = state->variants[0];
    const std::uint8_t v1 = state->variants[1];
    *state = SensorInfoState{};
    state->page = page;
    state->page_count = count;
    state->variants[0] = v0;
    state->variants[1] = v1;
}

void SetPlan(SensorInfoState* state, std::uint8_t count, std::uint8_t first, std::uint8_t second) {
    state->page = 0;
    state->page_count = count;
    state->variants[0] = first;
    state->variants[1] = second;
}

bool ShowsApplication(const SensorRecord& record, std::uint8_t type) {
    return type == kTypePh && record.sensor_type == kTypePh &&
           UI_SensorInfo_VersionNumber(record.version1, sizeof record.version1) > kAppTextVersion;
}

constexpr const char* kMaterials[] = {"PEEK",  "PP",  "PVC",  "CPVC",
                                      "EPOXY", "PPO", "PVDF", "Polysulfone"};

}  // namespace

double UI_SensorInfo_VersionNumber(const char* text, std::size_t size) {
    const char* end = text + strnlen(text, size);
    double value = 0.0;
    const auto result = std::from_chars(text, end, value, std::chars_format::fixed);
    return result.ec == std::errc{} ? value : 0.0;
}

void UI_SensorInfo_Co2HiVersion(const char* bytes, char* out, std::size_t out_size) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const std::uint32_t number = static_cast<std::uint32_t>(b[0]) << 24 |
                                 static_cast<std::uint32_t>(b[1]) << 16 |
                                 static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09u", static_cast<unsigned>(number % kVersionModulo));
    std::snprintf(out, out_size, "%.2s.%.2s.%.2s", digits, digits + 2, digits + 4);
}

void UI_SensorInfo_FormatCalDate(std::uint16_t day, std::uint16_t minutes, std::uint8_t type,
                                 char* out, std::size_t out_size) {
    DateTime date{};
    APP_CLOCK_DayNumberToDate(day, &date);
    const std::uint32_t hour = minutes / 60U;
    date.hour = static_cast<std::uint8_t>(hour > 23U ? 23U : hour);
    date.minute = static_cast<std::uint8_t>(minutes % 60U);
    date.second = 0;
    const std::uint8_t format = type == kTypeOptO2 || type == kTypeCo2Hi
                                    ? APP_CLOCK_FORMAT_DD_MMM_YYYY
                                    : APP_CLOCK_FORMAT_DD_MMM_YYYY_HHMM;
    APP_CLOCK_FormatDateTime(format, out, out_size, &date);
}

const char* UI_SensorInfo_ElectrodeText(std::uint8_t value) {
    return value == 0 ? "2-electrode" : value == 1 ? "4-electrode" : "None";
}

const char* UI_SensorInfo_MaterialText(std::uint8_t value) {
    if (value < std::size(kMaterials)) {
        return kMaterials[value];
    }
    return value <= 15 ? "ADD" : "None";
}

const char* UI_SensorInfo_ClassViText(std::uint8_t value) {
    return value != 0 ? "Yes" : "No";
}

void UI_SensorInfo_FillIdentity(const SensorRecord& record, std::uint8_t type,
                                SensorInfoState* state) {
    CopyField(state->model, record.model, sizeof record.model);
    CopyField(state->serial, record.serial, sizeof record.serial);
    CopyField(state->part_number, record.text1, sizeof record.text1);
    CopyField(state->hardware, record.version2, sizeof record.version2);
    const char* application = reinterpret_cast<const char*>(record.variant) + kAppTextOffset;
    if (type == kTypeCo2Hi) {
        UI_SensorInfo_Co2HiVersion(record.version1, state->software, sizeof state->software);
        UI_SensorInfo_Co2HiVersion(application, state->software2, sizeof state->software2);
        return;
    }
    CopyField(state->software, record.version1, sizeof record.version1);
    state->application[0] = '\0';
    if (!ShowsApplication(record, type)) {
        return;
    }
    // The text ends at its first character outside 32..126; the record keeps its bytes.
    std::size_t length = 0;
    while (length < kAppTextScan) {
        const auto c = static_cast<unsigned char>(application[length]);
        if (c < 32 || c > 126) {
            break;
        }
        state->application[length] = static_cast<char>(c);
        ++length;
    }
    state->application[length] = '\0';
}

void UI_ScreenSensorInfo_Fill(std::uint8_t channel) {
    SensorInfoState* state = &UiSensorInfo;
    Clear(state);
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    if (WithoutIdentity(type)) {
        // Nothing of another sensor stays on the page: empty texts on one general page.
        SetPlan(state, 1, SENSOR_INFO_GENERAL, SENSOR_INFO_GENERAL);
        return;
    }
    std::uint8_t key = 0;
    const SensorRecord* record = APP_CHANNEL_GetSensorRecord(channel, &key);
    if (type == kTypeCond4 || type == kTypeCond2) {
        if (record != nullptr) {
            CopyField(state->model, record->model, sizeof record->model);
            CopyField(state->serial, record->serial, sizeof record->serial);
            CopyField(state->part_number, record->text1, sizeof record->text1);
            CopyField(state->software, record->version1, sizeof record->version1);
            CopyField(state->hardware, record->version2, sizeof record->version2);
        }
        SetText(state->temp_element, "Pt1000");
        SetText(state->electrode, UI_SensorInfo_ElectrodeText(APP_DATA_GetItem<std::uint8_t>(
                                      DD_BLOCK_SENSOR, DD_TYPE_BYTE, 45, channel)));
        SetText(state->material, UI_SensorInfo_MaterialText(APP_DATA_GetItem<std::uint8_t>(
                                     DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 17, channel)));
        for (std::uint8_t i = 0; i < 3; ++i) {
            char text[kCertificateChars + 1] = {};
            APP_DATA_GetString(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_STRING,
                                               static_cast<std::uint16_t>(0x11 + i)),
                               channel, text, sizeof text);
            SetText(state->certificate[i], text);
        }
        SetText(state->class_vi, UI_SensorInfo_ClassViText(APP_DATA_GetItem<std::uint8_t>(
                                     DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 18, channel)));
        SetPlan(state, 2, SENSOR_INFO_COND_1, SENSOR_INFO_COND_2);
        return;
    }
    std::uint8_t variant = SENSOR_INFO_GENERAL;
    if (record != nullptr) {
        UI_SensorInfo_FillIdentity(*record, type, state);
        if (type == kTypeCo2Hi) {
            variant = SENSOR_INFO_CO2HI;
        } else if (type == kTypeTdl) {
            variant = SENSOR_INFO_TDL;
        } else if (ShowsApplication(*record, type)) {
            variant = SENSOR_INFO_PH_APP;
        }
    }
    UI_SensorInfo_FormatCalDate(
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSORINFO, DD_TYPE_U16, 0, channel),
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSORINFO, DD_TYPE_U16, 1, channel), type,
        state->cal_date, sizeof state->cal_date);
    SetPlan(state, 1, variant, variant);
}
