// The sensor found against the channel: its type, the comparison with the sensor the channel
// accepted last, the prompts that ask the user, and what accepting the sensor stores.
#include <cstdint>
#include <cstring>

#include "app_channel_machine.h"
#include "app_channel_private.h"
#include "app_channel_setup.h"
#include "app_confdata.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_temp.h"
#include "app_timer.h"
#include "sensor_type.h"

namespace {

// The stored identity of the sensor a channel accepted last (element = channel).
constexpr std::uint32_t kParamSerial = 393;
constexpr std::uint32_t kParamModel = 394;
constexpr std::uint32_t kParamVariant = 403;
constexpr std::size_t kSerialSize = 16;
constexpr std::size_t kModelSize = 17;

// The last usable type. APP_CHANNEL_EvaluateType sends types up to this one to the sensor check,
// and anything above it to kUnusableTypes.
constexpr std::uint8_t kTypeLast = SENSOR_TYPE_COUNT - 1;
constexpr std::uint8_t kTypeUnsupportedOld = 0xF0;
constexpr std::uint8_t kSubKindOptO2 = 19;
constexpr std::uint16_t kO2TraceMark = 210;
constexpr std::size_t kModelMarkIndex = 11;  // the 12th character of the model text

// The prompt and result of a sensor that cannot be used.
struct UnusableType {
    std::uint8_t type;
    std::uint8_t prompt;
};
// The unusable types and the prompt each one posts. APP_CHANNEL_EvaluateType scans the table in
// order and stops at the first match.
constexpr UnusableType kUnusableTypes[] = {
    {SENSOR_TYPE_UNSUPPORTED, 2}, {kTypeUnsupportedOld, 2},     {SENSOR_TYPE_UNSUPPORTED_RANGE, 13},
    {SENSOR_TYPE_UNREADABLE, 12}, {SENSOR_TYPE_O2_OPT_OLD, 14},
};

// Prompts acknowledged outside the start-up steps after which the channel runs without them.
constexpr std::uint8_t kRunWithoutStepsPrompts[] = {2, 6, 11, 12, 13, 14};
constexpr std::uint8_t kBoardLostPrompt = 21;

std::uint8_t CheckDigital(std::uint8_t channel, bool recheck);
std::uint8_t ExcludedByModel(std::uint8_t type, const SensorRecord& sensor);
void StopStateTimer(std::uint8_t channel);

}  // namespace

using namespace channel_machine;

// For a position with mode 0, the configured type stands. Otherwise the sensor's own type is used:
// a type that is neither in the marked range nor allowed becomes SENSOR_TYPE_UNSUPPORTED, and
// ExcludedByModel may still turn it into that. The stored detected_type is what CheckDigital,
// CompareSensor and AcceptSensor read later.
std::uint8_t APP_CHANNEL_TakeDetectedType(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return SENSOR_TYPE_UNSUPPORTED;
    }
    ChannelRuntime& runtime = Runtime(channel);
    const SensorRecord& sensor = *APP_CHANNEL_GetSensorRecord(channel, nullptr);
    std::uint8_t type = runtime.configured_type;
    if (sensor.mode != 0) {
        type = sensor.sensor_type;
        const bool marked = type >= SENSOR_TYPE_UNSUPPORTED && type <= SENSOR_TYPE_UNREADABLE;
        if (!marked && !APP_CHANNEL_IsSensorTypeAllowed(type)) {
            type = SENSOR_TYPE_UNSUPPORTED;
        }
        type = ExcludedByModel(type, sensor);
    }
    runtime.detected_type = type;
    return type;
}

void APP_CHANNEL_EvaluateType(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    DiagRequest(kDiagSensorFound, channel);
    const std::uint8_t type = APP_CHANNEL_TakeDetectedType(channel);
    // A type above kTypeLast that is not in the table gets no prompt, no state change and no
    // event.
    if (type <= kTypeLast) {
        APP_CHANNEL_CheckSensor(channel);
        return;
    }
    for (const UnusableType& row : kUnusableTypes) {
        if (row.type == type) {
            APP_CHANNEL_PostPrompt(channel, row.prompt);
            APP_CHANNEL_SetConnectionState(channel, CHANNEL_CONNECTION_UNSUPPORTED);
            APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_TYPE_UNSUPPORTED);
            return;
        }
    }
}

void APP_CHANNEL_CheckSensor(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        CheckDigital(channel, false);
    }
}

std::uint8_t APP_CHANNEL_RecheckSensor(std::uint8_t channel) {
    return channel < APP_CHANNEL_CHANNEL_MAX ? CheckDigital(channel, true) : 0;
}

// Result 0 means the same model and serial as the stored identity, 1 the same model with another
// serial, and 2 another model (also for a channel out of range). For a TDL sensor, a different
// first variant byte counts as another model. The buffers start zeroed and strncmp is bounded by
// their sizes, so a stored text without a terminator is still compared safely.
std::uint8_t APP_CHANNEL_CompareSensor(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return 2;
    }
    char model[kModelSize] = {};
    char serial[kSerialSize] = {};
    std::uint8_t variant = 0;
    APP_CONFDATA_GetParam(kParamModel, channel, model, sizeof model);
    APP_CONFDATA_GetParam(kParamSerial, channel, serial, sizeof serial);
    APP_CONFDATA_GetParam(kParamVariant, channel, &variant, sizeof variant);
    const SensorRecord& sensor = *APP_CHANNEL_GetSensorRecord(channel, nullptr);
    bool same_model = std::strncmp(sensor.model, model, kModelSize) == 0;
    if (Runtime(channel).detected_type == SENSOR_TYPE_TDL && sensor.variant[0] != variant) {
        same_model = false;
    }
    const bool same_serial = std::strncmp(sensor.serial, serial, kSerialSize) == 0;
    if (!same_model) {
        return 2;
    }
    return same_serial ? 0 : 1;
}

std::uint8_t APP_CHANNEL_AcceptSensor(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return 0;
    }
    ChannelRuntime& runtime = Runtime(channel);
    // configured_type is taken over first, so later reads of the channel's type see the accepted
    // sensor.
    runtime.configured_type = runtime.detected_type;
    // result is the bitwise AND of every store's result, so a single store that returns 0 makes
    // the whole result 0.
    std::uint8_t result =
        APP_CHANNEL_SetSensorType(channel, runtime.detected_type, 0, runtime.comparison);
    const SensorRecord& sensor = *APP_CHANNEL_GetSensorRecord(channel, nullptr);
    char model[kModelSize] = {};
    std::memcpy(model, sensor.model, sizeof model);
    result &= APP_CONFDATA_SetParam(kParamModel, channel, model, sizeof model);
    // The variant byte is stored only for command sensors. This matches CompareSensor, which
    // checks it only for the TDL type.
    if (sensor.protocol_kind == LINK_KIND_COMMAND_SENSOR) {
        std::uint8_t variant = sensor.variant[0];
        result &= APP_CONFDATA_SetParam(kParamVariant, channel, &variant, sizeof variant);
    }
    char serial[kSerialSize] = {};
    std::memcpy(serial, sensor.serial, sizeof serial);
    result &= APP_CONFDATA_SetParam(kParamSerial, channel, serial, sizeof serial);
    // The settings are marked dirty even when a store failed.
    APP_CONFDATA_SetSettingsDirty(1);
    APP_CHANNEL_CopySensorValues(channel);
    APP_TEMP_ResetStatistics(channel);
    DiagRequest(kDiagSensorAccepted, channel);
    // The channel's sensor-change hold bit is cleared only when it is set.
    if ((APP_HOLD_GetCategoryMask(HOLD_SENSOR_CHANGE) & ChannelBit(channel)) != 0) {
        APP_HOLD_Clear(HOLD_SENSOR_CHANGE, ChannelBit(channel));
    }
    return result;
}

void APP_CHANNEL_OnCheckAnswer(std::uint8_t channel, const AppEvent& event) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    switch (event.code) {
        // The user accepted after a check prompt: the state timer is stopped first, so it cannot
        // fire after the answer, and then the sensor is stored.
        case CHANNEL_EVENT_CHECK_A:
            StopStateTimer(channel);
            APP_CHANNEL_SetConnectionState(channel, CHANNEL_CONNECTION_ACCEPTED);
            APP_CHANNEL_AcceptSensor(channel);
            APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_SENSOR_ACCEPTED);
            APP_CHANNEL_PostPrompt(channel, 5);
            break;
        case CHANNEL_EVENT_CHECK_B:
            StopStateTimer(channel);
            APP_CHANNEL_SetConnectionState(channel, CHANNEL_CONNECTION_REFUSED);
            APP_CHANNEL_PostPrompt(channel, 6);
            APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_SENSOR_REFUSED);
            break;
        case CHANNEL_EVENT_ACKNOWLEDGE: {
            APP_CHANNEL_ClosePrompt(channel);
            // The acknowledged prompt's code is compared with each listed prompt. A match puts the
            // channel straight into the running state and arms its timer for it.
            for (const std::uint8_t prompt : kRunWithoutStepsPrompts) {
                if (event.argument1 == APP_CHANNEL_PromptCode(prompt)) {
                    CHANNEL_STATE[channel] = CHANNEL_STATE_RUNNING;
                    APP_CHANNEL_ArmStateTimer(channel, CHANNEL_STATE_RUNNING);
                }
            }
            if (event.argument1 == APP_CHANNEL_PromptCode(kBoardLostPrompt)) {
                const std::uint8_t connection = Runtime(channel).connection_state;
                // The second argument is true only when the channel had got past having no answer
                // and having no sensor before the board was lost.
                ResetAfterLoss(channel, connection != CHANNEL_CONNECTION_NONE &&
                                            connection != CHANNEL_CONNECTION_NO_SENSOR);
            }
            break;
        }
        default:
            break;
    }
}

void APP_CHANNEL_SetConnectionState(std::uint8_t channel, std::uint8_t state) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    Runtime(channel).connection_state = state;
    APP_CHANNEL_PublishConnectionState(channel);
    // An analog channel requests kJobAnalogConnected each time it is set to accepted, including
    // repeated sets.
    if (state == CHANNEL_CONNECTION_ACCEPTED && APP_CHANNEL_IsDigital(channel) == 0) {
        RequestBoardJob(channel, kJobAnalogConnected);
    }
}

namespace {

// The sensor check (recheck: after a type change). Returns 0 when a recheck found nothing to do.
std::uint8_t CheckDigital(std::uint8_t channel, bool recheck) {
    ChannelRuntime& runtime = Runtime(channel);
    // An analog channel is accepted without any comparison and with comparison 0. A recheck first
    // takes the configured type back as the detected one.
    if (!IsDigital(channel)) {
        if (recheck) {
            runtime.detected_type = runtime.configured_type;
        }
        APP_CHANNEL_SetConnectionState(channel, CHANNEL_CONNECTION_ACCEPTED);
        runtime.comparison = 0;
    } else if (runtime.detected_type == runtime.configured_type) {
        // A recheck of a digital channel already accepted with an unchanged type returns 0, so no
        // prompt or event is posted.
        if (recheck && runtime.connection_state == CHANNEL_CONNECTION_ACCEPTED) {
            return 0;
        }
        runtime.comparison = APP_CHANNEL_CompareSensor(channel);
        // A different model needs the user's answer. The state timer is armed and prompt 8 is
        // posted, and APP_CHANNEL_OnCheckAnswer finishes the check.
        if (runtime.comparison == 2) {
            APP_CHANNEL_ArmStateTimer(channel, CHANNEL_STATE_CHECKING);
            APP_CHANNEL_PostPrompt(channel, 8);
            return 1;
        }
        APP_CHANNEL_SetConnectionState(channel, CHANNEL_CONNECTION_ACCEPTED);
        APP_CHANNEL_AcceptSensor(channel);
        // Same sensor gives prompt 3. Same model with a new serial gives prompt 5 on a recheck and
        // prompt 10 otherwise.
        APP_CHANNEL_PostPrompt(channel, runtime.comparison == 0 ? 3 : recheck ? 5 : 10);
    } else {
        runtime.comparison = 3;
        // When the types differ, comparison is 3. With the option set, the user is asked with
        // prompt 9; without it, the channel is marked as differing and prompt 11 is posted.
        if (runtime.option != 0) {
            APP_CHANNEL_ArmStateTimer(channel, CHANNEL_STATE_CHECKING);
            APP_CHANNEL_PostPrompt(channel, 9);
            return 1;
        }
        APP_CHANNEL_SetConnectionState(channel, CHANNEL_CONNECTION_TYPE_DIFFERS);
        APP_CHANNEL_PostPrompt(channel, 11);
    }
    // Only the branches that did not return reach here; each posts the event matching the
    // connection state it left behind.
    if (runtime.connection_state == CHANNEL_CONNECTION_ACCEPTED) {
        APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_SENSOR_ACCEPTED);
    } else if (runtime.connection_state == CHANNEL_CONNECTION_TYPE_DIFFERS) {
        APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_TYPE_MISMATCH);
    }
    return 1;
}

// The variants' own exclusions of a supported type by the sensor's sub-kind, variant bytes and
// model text.
std::uint8_t ExcludedByModel(std::uint8_t type, const SensorRecord& sensor) {
    const std::uint8_t variant = APP_CHANNEL_GetBoardVariant();
    const std::uint8_t variant_byte = sensor.variant[0];
    // Example: variant bytes {210, 0} give mark 210, so an O2_LO sensor passes. Any other pair
    // excludes it on board variants 1 and 4. An optical O2 sensor passes here only with sub-kind
    // 19 or the low two bits of its variant byte equal to 1.
    if (variant == 1 || variant == 4) {
        const std::uint16_t mark =
            static_cast<std::uint16_t>(sensor.variant[0] | sensor.variant[1] << 8);
        if (type == SENSOR_TYPE_O2_OPT && sensor.sub_kind != kSubKindOptO2 &&
            (variant_byte & 3) != 1) {
            return SENSOR_TYPE_UNSUPPORTED;
        }
        if (type == SENSOR_TYPE_O2_LO && mark != kO2TraceMark) {
            return SENSOR_TYPE_UNSUPPORTED;
        }
    }
    // On any board variant but 2, a 'G' or 'g' as the model's 12th character excludes amperometric
    // dissolved O2 and optical O2. Bit 3 of the variant byte also excludes optical O2.
    if (variant != 2) {
        const char mark = sensor.model[kModelMarkIndex];
        const bool amperometric = IsAmperometricO2Dissolved(type);
        if ((amperometric || type == SENSOR_TYPE_O2_OPT) && (mark == 'G' || mark == 'g')) {
            return SENSOR_TYPE_UNSUPPORTED;
        }
        if (type == SENSOR_TYPE_O2_OPT && (variant_byte & 0x08) != 0) {
            return SENSOR_TYPE_UNSUPPORTED;
        }
    }
    return type;
}

void StopStateTimer(std::uint8_t channel) {
    // The state timer id plus the channel goes through APP_TIMER_SlotOfId, so ids from 13 on land
    // one slot higher.
    APP_TIMER_Stop(APP_TIMER_SlotOfId(kStateTimerId + channel));
}

}  // namespace
