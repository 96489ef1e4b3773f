#include "ui_qdx_common.h"

#include <charconv>
#include <cstring>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_topology.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"

QdxChannelChoice QdxChannelChoices;

namespace {

constexpr double kFirmware7 = 6.999999;
constexpr std::size_t kGasMarkIndex = 11;  // the model text's 12th character
constexpr std::uint8_t kFlowFirst = 9;
constexpr std::uint8_t kFlowLast = 11;
constexpr std::uint8_t kTypeTdl = 21;

std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < APP_SETTINGS_CHANNELS ? count : APP_SETTINGS_CHANNELS;
}

bool IsDigital(std::uint8_t channel) {
    return UiEditCopies.channels[channel].config.sensor_mode == APP_SETTINGS_MODE_DIGITAL;
}

}  // namespace

std::uint8_t UI_Qdx_IsReady(std::uint8_t channel) {
    return channel < APP_SETTINGS_CHANNELS ? APP_CHANNEL_IsReady(channel) : 0;
}

float UI_Qdx_VersionNumber(const char* text, std::size_t size) {
    if (text == nullptr) {
        return 0.0f;
    }
    const char* end = text + strnlen(text, size);
    while (text < end && *text == ' ') {
        ++text;
    }
    if (text < end && *text == '+') {
        ++text;
    }
    float value = 0.0f;
    if (std::from_chars(text, end, value, std::chars_format::fixed).ec != std::errc{}) {
        return 0.0f;
    }
    return value;
}

std::uint8_t UI_Qdx_FirmwareAbove7(std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    if (sensor == nullptr) {
        return 0;
    }
    const float version = UI_Qdx_VersionNumber(sensor->version1, sizeof sensor->version1);
    return static_cast<double>(version) > kFirmware7 ? 1 : 0;
}

std::uint8_t UI_Qdx_IsGasSensor(std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    if (sensor == nullptr || strnlen(sensor->model, sizeof sensor->model) <= kGasMarkIndex) {
        return 0;
    }
    const char mark = sensor->model[kGasMarkIndex];
    return mark == 'G' || mark == 'g' ? 1 : 0;
}

std::uint8_t UI_Qdx_CollectChannels() {
    QdxChannelChoices = QdxChannelChoice{};
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
        const bool flow = runtime != nullptr && runtime->detected_type >= kFlowFirst &&
                          runtime->detected_type <= kFlowLast;
        if (IsDigital(channel) && UI_Qdx_IsReady(channel) != 0 && !flow) {
            const std::uint8_t n = QdxChannelChoices.count++;
            QdxChannelChoices.channels[n] = channel;
            QdxChannelChoices.text_ids[n] =
                UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel);
        }
    }
    return QdxChannelChoices.count;
}

std::uint8_t UI_ScreenTdlQuickSetup_ListChannels(std::uint16_t* text_ids, std::uint8_t* channels) {
    return UI_Qdx_ListTdlChannels(ChannelCount(), APP_CHANNEL_GetConfiguredType, text_ids,
                                  channels);
}

std::uint8_t UI_Qdx_ListTdlChannels(std::uint8_t channel_count, QdxChannelTypeFn type_of,
                                    std::uint16_t* text_ids, std::uint8_t* channels) {
    std::uint8_t count = 0;
    for (std::uint8_t channel = 0; channel < channel_count; ++channel) {
        if (type_of(channel) != kTypeTdl) {
            continue;
        }
        text_ids[count] = UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel);
        channels[count] = channel;
        ++count;
    }
    return count;
}
