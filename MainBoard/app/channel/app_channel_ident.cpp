// Identification scans of a channel's sensor positions, the presence they give, and the mode
// check and mode answers.
#include <cstdint>

#include "app_channel_machine.h"
#include "app_channel_private.h"
#include "app_channel_setup.h"
#include "app_data.h"
#include "app_link.h"

namespace {

// Sensor byte item 13: the analog position's identification result.
constexpr DataItemId kItemAnalogIdentify = 0x101000D;

bool MayAsk(std::uint8_t channel, const SensorRecord& sensor);
void AskFrom(std::uint8_t channel, std::uint8_t index);
void EndScan(std::uint8_t channel);
SensorRecord* PositionAt(std::uint8_t channel, std::uint8_t index);
template <typename Visit>
void ForEachCandidate(std::uint8_t channel, Visit visit);

}  // namespace

using namespace channel_machine;

// An unknown key does nothing. A mode 1 position gets an identify job of its own protocol kind,
// command or memory. Any other mode first zeroes the analog identify item of the position's
// channel and then queues the analog identify job.
void APP_CHANNEL_RequestIdentify(std::uint8_t key) {
    const SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(key);
    if (sensor == nullptr) {
        return;
    }
    if (sensor->mode == 1) {
        const bool command = sensor->protocol_kind == LINK_KIND_COMMAND_SENSOR;
        APP_LINK_QueueRequest(
            command ? APP_LINK_MakeRequest(kJobCommandIdentify, LINK_KIND_COMMAND_SENSOR, key)
                    : APP_LINK_MakeRequest(kJobMemoryIdentify, LINK_KIND_MEMORY_SENSOR, key));
        return;
    }
    const std::uint8_t zero = 0;
    APP_DATA_Set(kItemAnalogIdentify, APP_CHANNEL_GetPositionChannel(key), &zero, sizeof zero);
    APP_LINK_QueueRequest(APP_LINK_MakeRequest(kJobAnalogIdentify, LINK_KIND_ANALOG, key));
}

// Rebuilds the channel's position list from the channel records in table order, keeping at most
// APP_CHANNEL_POSITION_MAX positions; extra ones are skipped. With reset_candidates, every listed
// position becomes a candidate again with no answer and no change. A channel with no position that
// may be asked ends the scan at once.
void APP_CHANNEL_StartScan(std::uint8_t channel, bool reset_candidates) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ChannelMachineState& machine = Machine(channel);
    machine.position_count = 0;
    machine.cursor = 0;
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(record.key);
        if (record.channel != channel || sensor == nullptr ||
            machine.position_count >= APP_CHANNEL_POSITION_MAX) {
            continue;
        }
        machine.positions[machine.position_count++] = record.key;
        if (reset_candidates) {
            sensor->candidate = 1;
            sensor->answer_state = kAnswerNone;
            sensor->changed = 0;
        }
    }
    AskFrom(channel, 0);
}

void APP_CHANNEL_OnIdentifyAnswer(std::uint8_t channel, std::uint32_t result) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ChannelMachineState& machine = Machine(channel);
    // The answer belongs to the position at the cursor, which AskFrom set when it sent the
    // request.
    SensorRecord* sensor = PositionAt(channel, machine.cursor);
    if (sensor == nullptr) {
        return;
    }
    const bool digital = IsDigital(channel);
    // The cursor does not move, so the position's next answer is taken as its own.
    if (result == kAnswerLoading) {
        // The position answers again once its data are loaded.
        if (digital) {
            APP_CHANNEL_PostPrompt(channel, 1);
            sensor->changed = 1;
        }
        return;
    }
    // A digital position that changed or was loading, and now answers nothing, posts prompt 0.
    if (digital && sensor->changed != 0 && result == kAnswerNothing) {
        APP_CHANNEL_PostPrompt(channel, 0);
    }
    if (sensor->mode == 0 && !digital) {
        result = kAnswerPresent;  // an analog position always counts as present
    }
    // Every answer other than present counts as nothing. changed records whether this differs from
    // the position's last answer.
    const std::uint8_t answer = result == kAnswerPresent ? kAnswerPresent : kAnswerNothing;
    if (sensor->answer_state != answer) {
        sensor->changed = 1;
    }
    sensor->answer_state = answer;
    if (answer == kAnswerPresent) {
        // The sensor is here: the other positions of its mode leave the scan.
        for (std::uint8_t index = 0; index < machine.position_count; ++index) {
            SensorRecord* other = PositionAt(channel, index);
            if (other != sensor && other->mode == sensor->mode) {
                other->candidate = 0;
            }
        }
    }
    // The channel's data are cleared before the next position is asked.
    APP_DATA_ClearChannel(channel);
    AskFrom(channel, static_cast<std::uint8_t>(machine.cursor + 1));
}

void APP_CHANNEL_EvaluatePositions(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const std::uint8_t mode = Machine(channel).active_mode;
    // This clears the mismatch flag of every key, including those of other channels.
    for (std::uint8_t& flag : g_mismatch) {
        flag = 0;
    }
    bool nothing_changed_here = false;
    bool nothing_here = false;
    bool other_mode_changed = false;
    // nothing_here: a candidate of the active mode answered nothing. nothing_changed_here: that
    // absence is new. other_mode_changed: a candidate of another mode is newly present.
    ForEachCandidate(channel, [&](std::uint8_t, SensorRecord& sensor) {
        if (sensor.answer_state == kAnswerNothing && sensor.mode == mode) {
            nothing_here = true;
            nothing_changed_here = nothing_changed_here || sensor.changed != 0;
        }
        if (sensor.answer_state == kAnswerPresent && sensor.changed != 0 && sensor.mode != mode) {
            other_mode_changed = true;
        }
    });
    ForEachCandidate(channel, [&](std::uint8_t key, SensorRecord& sensor) {
        const bool other_present = sensor.answer_state == kAnswerPresent && sensor.mode != mode;
        // Example with active mode 1: position A (mode 1) still answers nothing, and B (mode 0)
        // has just become present. B is marked because it changed. If A's absence had been new
        // instead, every present candidate of another mode would be marked, changed or not.
        if ((nothing_changed_here && other_present) ||
            (other_mode_changed && nothing_here && other_present && sensor.changed != 0)) {
            g_mismatch[key] = 1;
        }
    });
    // The change marks are cleared only after both passes have read them.
    ForEachCandidate(channel, [](std::uint8_t, SensorRecord& sensor) { sensor.changed = 0; });
    APP_CHANNEL_UpdatePresence(channel);
}

void APP_CHANNEL_UpdatePresence(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ChannelMachineState& machine = Machine(channel);
    const std::uint8_t answer = APP_CHANNEL_GetSensorRecord(channel, nullptr)->answer_state;
    // presence_changed stays set until APP_CHANNEL_OnPresence clears it, so PRESENCE_CHANGED is
    // posted again on each call until then.
    if (answer != machine.presence) {
        machine.presence = answer;
        machine.presence_changed = 1;
    }
    APP_CHANNEL_PostEvent(channel, machine.presence_changed != 0 ? CHANNEL_EVENT_PRESENCE_CHANGED
                                                                 : CHANNEL_EVENT_PRESENCE_SAME);
}

std::uint8_t APP_CHANNEL_CheckModeChange(std::uint8_t channel, std::uint8_t adopt) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return 0;
    }
    // Adopt 0 only evaluates the positions and returns 0. Otherwise a failed APP_CHANNEL_AdoptMode
    // returns 0 with no event.
    if (adopt == 0) {
        APP_CHANNEL_EvaluatePositions(channel);
        return 0;
    }
    if (APP_CHANNEL_AdoptMode(channel) == 0) {
        return 0;
    }
    ChannelMachineState& machine = Machine(channel);
    // A real answer from before the mode change is dropped. Forcing presence to none sends the
    // next APP_CHANNEL_OnPresence down its no-answer branch.
    if (machine.presence != kAnswerNone && machine.presence != kAnswerNothing) {
        APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_PRESENCE_CHANGED);
        machine.presence = kAnswerNone;
        machine.presence_changed = 1;
    } else {
        APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_PRESENCE_SAME);
    }
    return 1;
}

void APP_CHANNEL_OnPresence(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ChannelMachineState& machine = Machine(channel);
    machine.presence_changed = 0;
    switch (machine.presence) {
        case kAnswerNone:
            APP_CHANNEL_ClearConditions(channel);
            APP_CHANNEL_SetConnectionState(channel, CHANNEL_CONNECTION_NONE);
            // Presence is set to nothing without marking a change, so a later nothing answer from
            // APP_CHANNEL_UpdatePresence is not reported as new.
            machine.presence = kAnswerNothing;
            machine.presence_changed = 0;
            APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_NO_ANSWER);
            break;
        case kAnswerNothing:
            APP_CHANNEL_ClearConditions(channel);
            if (IsDigital(channel)) {
                APP_CHANNEL_PostPrompt(channel, 0);
            }
            APP_CHANNEL_SetConnectionState(channel, CHANNEL_CONNECTION_NO_SENSOR);
            APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_SENSOR_ABSENT);
            break;
        case kAnswerPresent:
            APP_CHANNEL_EvaluateType(channel);
            break;
        default:
            break;
    }
}

void APP_CHANNEL_OnModeAnswer(std::uint8_t channel, const AppEvent& event) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    // MODE_SET closes the prompt and refreshes presence. The MODE_A branch below posts this same
    // event.
    if (event.code == CHANNEL_EVENT_MODE_SET) {
        APP_CHANNEL_ClosePrompt(channel);
        APP_CHANNEL_UpdatePresence(channel);
        return;
    }
    // Without a selected position there is no dialogue to answer.
    const std::uint8_t selected = g_selected_position;
    const SensorRecord* chosen = APP_CHANNEL_GetPositionRecord(selected);
    if (chosen == nullptr) {
        return;
    }
    if (event.code == CHANNEL_EVENT_MODE_A) {
        // The chosen position's mode becomes active, and configured_type is read again afterwards
        // under that mode.
        Machine(channel).active_mode = chosen->mode;
        APP_CHANNEL_SetMode(channel, chosen->mode);
        APP_CHANNEL_PostEvent(channel, CHANNEL_EVENT_MODE_SET);
        Runtime(channel).configured_type = APP_CHANNEL_GetConfiguredType(channel);
        return;
    }
    if (event.code != CHANNEL_EVENT_MODE_B) {
        return;
    }
    // Moves on to the first record in table order for this channel whose key is above the selected
    // one and that is marked as a mismatch. It posts prompt 16 for a mode 1 position and 17
    // otherwise. When none is left, presence is refreshed and the prompt closed.
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        const SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(record.key);
        if (record.channel == channel && record.key > selected && g_mismatch[record.key] != 0 &&
            sensor != nullptr) {
            g_selected_position = record.key;
            APP_CHANNEL_PostPrompt(channel, sensor->mode == 1 ? 16 : 17);
            return;
        }
    }
    APP_CHANNEL_UpdatePresence(channel);
    APP_CHANNEL_ClosePrompt(channel);
}

namespace {

// A scan asks the candidates; an analog channel only its analog positions.
bool MayAsk(std::uint8_t channel, const SensorRecord& sensor) {
    // Only candidates may be asked, and an analog channel asks only its analog positions.
    return sensor.candidate == 1 &&
           (IsDigital(channel) || sensor.protocol_kind == LINK_KIND_ANALOG);
}

// Asks the first position from index on that may be asked; without one the scan ends.
void AskFrom(std::uint8_t channel, std::uint8_t index) {
    ChannelMachineState& machine = Machine(channel);
    for (; index < machine.position_count; ++index) {
        const SensorRecord* sensor = PositionAt(channel, index);
        if (MayAsk(channel, *sensor)) {
            // The cursor is set before the request, so the answer can be matched to this position.
            machine.cursor = index;
            APP_CHANNEL_RequestIdentify(machine.positions[index]);
            return;
        }
    }
    EndScan(channel);
}

void EndScan(std::uint8_t channel) {
    bool changed = false;
    ForEachCandidate(channel,
                     [&](std::uint8_t, SensorRecord& sensor) { changed |= sensor.changed != 0; });
    // With no change, an analog channel still in its identifying state lets its first analog
    // candidate in record order decide. If that sensor is present, the scan counts as changed
    // every time.
    if (!changed && !IsDigital(channel) && CHANNEL_STATE[channel] == CHANNEL_STATE_IDENTIFYING) {
        // An analog channel whose analog sensor is present evaluates every scan.
        bool first = true;
        ForEachCandidate(channel, [&](std::uint8_t, SensorRecord& sensor) {
            if (first && sensor.protocol_kind == LINK_KIND_ANALOG) {
                first = false;
                changed = sensor.answer_state == kAnswerPresent;
            }
        });
    }
    APP_CHANNEL_PostEvent(channel,
                          changed ? CHANNEL_EVENT_SCAN_CHANGED : CHANNEL_EVENT_SCAN_UNCHANGED);
}

SensorRecord* PositionAt(std::uint8_t channel, std::uint8_t index) {
    const ChannelMachineState& machine = Machine(channel);
    // Returns null for an index past the list, which is how APP_CHANNEL_OnIdentifyAnswer detects
    // that no scan is running.
    return index < machine.position_count ? APP_CHANNEL_GetPositionRecord(machine.positions[index])
                                          : nullptr;
}

// Visits this channel's candidate positions in record table order. Positions that left the scan or
// have no record are skipped.
template <typename Visit>
void ForEachCandidate(std::uint8_t channel, Visit visit) {
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(record.key);
        if (record.channel == channel && sensor != nullptr && sensor->candidate == 1) {
            visit(record.key, *sensor);
        }
    }
}

}  // namespace
