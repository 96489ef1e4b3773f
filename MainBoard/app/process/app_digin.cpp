/*
 * Turns the levels of the digital inputs into channel actions. A writer stores each input's level
 * with APP_DIGIN_SetLevel. APP_DIGIN_Process compares it with the level of the last pass and, on
 * each change, applies the input's action to every channel registered on it. An action either
 * holds the channel under HOLD_DIGITAL_INPUT while the level matches the input's polarity, or
 * records a mode-switch value for the channel. APP_DIGIN_Reconfigure rebuilds all registrations
 * from the settings, and kOps hands these functions to other code as one table.
 */
#include "app_digin.h"

#include <atomic>

#include "app_hold.h"
#include "app_topology.h"

namespace {

// Start value of g_previous: neither 0 nor 1, so the first pass treats every input as changed and
// applies its current level.
constexpr std::uint8_t kLevelUnknown = 0xFF;
constexpr std::uint8_t kModeActive = 1;
constexpr std::uint8_t kModeInactive = 2;

// Per-channel state the actions write. hold records whether this module has set HOLD_DIGITAL_INPUT
// for the channel, and mode_flag marks that mode_value (1 active, 2 inactive) is present.
struct ChannelFlags {
    std::uint8_t hold = 0;
    std::uint8_t mode_flag = 0;
    std::uint8_t mode_value = 0;
};

DigitalInputSettings g_settings;
DigInRecord g_records[APP_DIGIN_INPUTS];
ChannelFlags g_channels[APP_DIGIN_CHANNEL_MAX];
std::uint8_t g_previous[APP_DIGIN_INPUTS];
// Only 0 or 1 is ever stored here, and each input is read once per pass.
std::atomic<std::uint8_t> g_levels[APP_DIGIN_INPUTS];

// Per-channel hook that Reconfigure calls after registering the channel; it does nothing.
void ChannelHook(std::uint8_t) {}

const DigInOps kOps = {
    .is_holding = APP_DIGIN_IsHolding,
    .hold_set = APP_DIGIN_HoldSet,
    .hold_clear = APP_DIGIN_HoldClear,
    .get_mode_flag = APP_DIGIN_GetModeFlag,
    .set_mode_flag = APP_DIGIN_SetModeFlag,
    .clear_mode_flag = APP_DIGIN_ClearModeFlag,
    .records = g_records,
    .unregister_all = APP_DIGIN_UnregisterAll,
    .on_activate = APP_DIGIN_OnActivate,
    .on_deactivate = APP_DIGIN_OnDeactivate,
    .register_channel = APP_DIGIN_Register,
    .unregister_channel = APP_DIGIN_Unregister,
    .channel_hook = ChannelHook,
};

bool ValidInput(std::uint8_t input);
std::uint8_t ChannelMask(std::uint8_t channel);
void Apply(std::uint8_t input, std::uint8_t channel, std::uint8_t level);
void APP_DIGIN_OnChange(std::uint8_t input, std::uint8_t level);

}  // namespace

DigitalInputSettings* APP_DIGIN_GetSettings() {
    return &g_settings;
}

const DigInOps& APP_DIGIN_GetOps() {
    return kOps;
}

void APP_DIGIN_SetLevel(std::uint8_t input, std::uint8_t level) {
    if (ValidInput(input)) {
        // Any non-zero level stores 1, so Process sees only 0 and 1; an input outside
        // 1..APP_DIGIN_INPUTS is ignored.
        g_levels[input - 1].store(level != 0 ? 1 : 0, std::memory_order_relaxed);
    }
}

std::uint8_t APP_DIGIN_GetLevel(std::uint8_t input) {
    return ValidInput(input) ? g_levels[input - 1].load(std::memory_order_relaxed) : 0;
}

void APP_DIGIN_Initialize() {
    for (std::uint8_t i = 0; i < APP_DIGIN_INPUTS; ++i) {
        g_records[i] = DigInRecord{.action = DIGIN_ACTION_NONE, .count = 0, .channels = {}};
        g_previous[i] = kLevelUnknown;
    }
    for (ChannelFlags& flags : g_channels) {
        flags = ChannelFlags{};
    }
}

void APP_DIGIN_Process() {
    for (std::uint8_t input = 1; input <= APP_DIGIN_INPUTS; ++input) {
        const std::uint8_t level = APP_DIGIN_GetLevel(input);
        std::uint8_t& previous = g_previous[input - 1];
        // Edge detection: the action runs once per change, not in every pass while the level
        // stays.
        if (level == 1 && previous != 1) {
            APP_DIGIN_OnActivate(input);
        } else if (level == 0 && previous != 0) {
            APP_DIGIN_OnDeactivate(input);
        }
        previous = level;
    }
}

void APP_DIGIN_Reconfigure() {
    // Unregistering first clears every hold and mode flag the old registrations set, so a removed
    // assignment leaves no channel held.
    APP_DIGIN_UnregisterAll();
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    // Channels beyond the topology's count or the table size get no registrations.
    for (std::uint8_t channel = 0; channel < count && channel < APP_DIGIN_CHANNEL_MAX; ++channel) {
        const DigitalInputAssignment& assignment = g_settings.channels[channel];
        // Mode switch is registered before hold. An input named for both actions on one channel
        // therefore keeps the mode-switch action for both registrations.
        if (assignment.mode_switch_input != 0) {
            APP_DIGIN_Register(assignment.mode_switch_input, channel, DIGIN_ACTION_MODE_SWITCH);
        }
        if (assignment.hold_input != 0) {
            APP_DIGIN_Register(assignment.hold_input, channel, DIGIN_ACTION_HOLD);
        }
        kOps.channel_hook(channel);
    }
}

std::uint8_t APP_DIGIN_IsHolding(std::uint8_t channel) {
    return channel < APP_DIGIN_CHANNEL_MAX ? g_channels[channel].hold : 0;
}

void APP_DIGIN_HoldSet(std::uint8_t channel) {
    // Only a change reaches the hold module: a second set is a no-op, so two registrations on one
    // input cost one APP_HOLD_Set.
    if (channel >= APP_DIGIN_CHANNEL_MAX || g_channels[channel].hold != 0) {
        return;
    }
    g_channels[channel].hold = 1;
    APP_HOLD_Set(HOLD_DIGITAL_INPUT, ChannelMask(channel));
}

void APP_DIGIN_HoldClear(std::uint8_t channel) {
    if (channel >= APP_DIGIN_CHANNEL_MAX || g_channels[channel].hold == 0) {
        return;
    }
    g_channels[channel].hold = 0;
    APP_HOLD_Clear(HOLD_DIGITAL_INPUT, ChannelMask(channel));
}

std::uint8_t APP_DIGIN_GetModeFlag(std::uint8_t channel, std::uint8_t* value) {
    if (channel >= APP_DIGIN_CHANNEL_MAX) {
        return 0;
    }
    // The value pointer is optional, and the flag is returned either way.
    if (value != nullptr) {
        *value = g_channels[channel].mode_value;
    }
    return g_channels[channel].mode_flag;
}

void APP_DIGIN_SetModeFlag(std::uint8_t channel, std::uint8_t value) {
    if (channel < APP_DIGIN_CHANNEL_MAX) {
        g_channels[channel].mode_flag = 1;
        g_channels[channel].mode_value = value;
    }
}

void APP_DIGIN_ClearModeFlag(std::uint8_t channel) {
    if (channel < APP_DIGIN_CHANNEL_MAX) {
        g_channels[channel].mode_flag = 0;
    }
}

void APP_DIGIN_UnregisterAll() {
    for (std::uint8_t input = 1; input <= APP_DIGIN_INPUTS; ++input) {
        DigInRecord& record = g_records[input - 1];
        // Each Unregister removes channels[0] and shifts the rest down, so the loop ends when
        // count reaches 0. The record's action is passed so the matching hold or mode flag is
        // cleared.
        while (record.count != 0) {
            APP_DIGIN_Unregister(input, record.channels[0], record.action);
        }
    }
}

void APP_DIGIN_OnActivate(std::uint8_t input) {
    APP_DIGIN_OnChange(input, 1);
}

void APP_DIGIN_OnDeactivate(std::uint8_t input) {
    APP_DIGIN_OnChange(input, 0);
}

std::uint8_t APP_DIGIN_Register(std::uint8_t input, std::uint8_t channel, std::uint8_t action) {
    if (!ValidInput(input) || channel >= APP_DIGIN_CHANNEL_MAX ||
        (action != DIGIN_ACTION_HOLD && action != DIGIN_ACTION_MODE_SWITCH)) {
        return 0;
    }
    DigInRecord& record = g_records[input - 1];
    // Settings may name one input for both actions of a channel and for the other channel too;
    // the record has a place for two registrations only.
    if (record.count >= APP_DIGIN_CHANNEL_MAX) {
        return 0;
    }
    // The first registration fixes the input's action, and a later one with another action is
    // stored under it. For example, mode switch then hold of channel 0 on input 2 gives action
    // mode switch with channels {0, 0}.
    record.channels[record.count++] = channel;
    if (record.action == DIGIN_ACTION_NONE) {
        record.action = action;
    }
    // Applied at once with the current level, so the channel follows an input that is already
    // active without waiting for an edge.
    Apply(input, channel, APP_DIGIN_GetLevel(input));
    return 1;
}

std::uint8_t APP_DIGIN_Unregister(std::uint8_t input, std::uint8_t channel, std::uint8_t action) {
    if (!ValidInput(input)) {
        return 0;
    }
    DigInRecord& record = g_records[input - 1];
    std::uint8_t at = 0;
    // Only the first entry for the channel is removed; a second registration of the same channel
    // stays.
    while (at < record.count && record.channels[at] != channel) {
        ++at;
    }
    if (at == record.count) {
        return 0;
    }
    for (; at + 1 < record.count; ++at) {
        record.channels[at] = record.channels[at + 1];
    }
    --record.count;
    if (record.count == 0) {
        record.action = DIGIN_ACTION_NONE;
    }
    // Clears by the action passed in, not by the record's action.
    if (action == DIGIN_ACTION_HOLD) {
        APP_DIGIN_HoldClear(channel);
    } else if (action == DIGIN_ACTION_MODE_SWITCH) {
        APP_DIGIN_ClearModeFlag(channel);
    }
    return 1;
}

namespace {

bool ValidInput(std::uint8_t input) {
    return input >= 1 && input <= APP_DIGIN_INPUTS;
}

std::uint8_t ChannelMask(std::uint8_t channel) {
    // Channel c gives bit c; for example, channel 1 gives 0x02.
    return static_cast<std::uint8_t>(1u << channel);
}

// The input's action decides, not the registration's.
void Apply(std::uint8_t input, std::uint8_t channel, std::uint8_t level) {
    switch (g_records[input - 1].action) {
        case DIGIN_ACTION_HOLD:
            // Holds while the level equals the input's polarity setting; for example, polarity 0
            // holds while the input is low.
            if (level == g_settings.polarity[input - 1]) {
                APP_DIGIN_HoldSet(channel);
            } else {
                APP_DIGIN_HoldClear(channel);
            }
            break;
        case DIGIN_ACTION_MODE_SWITCH:
            // Level 1 gives mode value 1, level 0 gives 2, and the flag is set in both cases.
            APP_DIGIN_SetModeFlag(channel, level == 1 ? kModeActive : kModeInactive);
            break;
        default:
            break;
    }
}

void APP_DIGIN_OnChange(std::uint8_t input, std::uint8_t level) {
    if (!ValidInput(input)) {
        return;
    }
    const DigInRecord& record = g_records[input - 1];
    // Every registration on the input gets the new level.
    for (std::uint8_t k = 0; k < record.count; ++k) {
        Apply(input, record.channels[k], level);
    }
}

}  // namespace
