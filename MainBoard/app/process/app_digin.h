// Digital inputs: two inputs (1 and 2) that hold the outputs of chosen channels or switch the mode
// of an optical O2 sensor. The settings name per channel the input of each action; the
// reconfiguration registers the channels with their inputs, and the main loop watches the input
// levels, which the front end sets.
//
// Threads: application task and the start-up, except the input levels, which the front end's
// dialog thread writes (atomic).
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_DIGIN_INPUTS = 2;
inline constexpr std::uint8_t APP_DIGIN_CHANNEL_MAX = 2;

// DigitalInputAssignment: the inputs (0 none, 1, 2) a channel uses (parameters 345-348,
// element = channel).
struct DigitalInputAssignment {
    std::uint8_t hold_input;         // 345: the input that holds the channel
    std::uint8_t p346;               // 346
    std::uint8_t mode_switch_input;  // 347: the input that switches an optical O2 sensor's mode
    std::uint8_t p348;               // 348
};

// Polarity of input 1-2 (parameter 344): 1 active when the input reads 1, 0 when it reads 0.
struct DigitalInputSettings {
    std::uint8_t polarity[APP_DIGIN_INPUTS];
    DigitalInputAssignment channels[APP_DIGIN_CHANNEL_MAX];
};

// The actions of a registration.
enum DigInAction : std::uint8_t {
    DIGIN_ACTION_HOLD = 1,         // HOLD_DIGITAL_INPUT on the channel while the input is active
    DIGIN_ACTION_MODE_SWITCH = 2,  // the optical O2 mode request follows the input
    DIGIN_ACTION_NONE = 0xFF,
};

// DigInRecord: the channels registered with one input, in registration order. The action is the
// first registered channel's.
struct DigInRecord {
    std::uint8_t action;  // DigInAction
    std::uint8_t count;
    std::uint8_t channels[APP_DIGIN_CHANNEL_MAX];
};

// DigInOps: the table through which the main loop and the settings code reach the inputs, the
// functions below in their order; the per-channel hook does nothing.
struct DigInOps {
    std::uint8_t (*is_holding)(std::uint8_t channel);
    void (*hold_set)(std::uint8_t channel);
    void (*hold_clear)(std::uint8_t channel);
    std::uint8_t (*get_mode_flag)(std::uint8_t channel, std::uint8_t* value);
    void (*set_mode_flag)(std::uint8_t channel, std::uint8_t value);
    void (*clear_mode_flag)(std::uint8_t channel);
    DigInRecord* records;  // input 1 at index 0
    void (*unregister_all)();
    void (*on_activate)(std::uint8_t input);
    void (*on_deactivate)(std::uint8_t input);
    std::uint8_t (*register_channel)(std::uint8_t input, std::uint8_t channel, std::uint8_t action);
    std::uint8_t (*unregister_channel)(std::uint8_t input, std::uint8_t channel,
                                       std::uint8_t action);
    void (*channel_hook)(std::uint8_t channel);
};

// The digital-input settings; the record lives for the program. Application task.
DigitalInputSettings* APP_DIGIN_GetSettings();
// The operations table; it lives for the program.
const DigInOps& APP_DIGIN_GetOps();

// Level (0 or 1; any other value counts as 1) of input 1-2 as the front end sets it; set ignores
// another input, get gives 0 for it. Any thread.
void APP_DIGIN_SetLevel(std::uint8_t input, std::uint8_t level);
std::uint8_t APP_DIGIN_GetLevel(std::uint8_t input);

// Start values: no registration, no hold or mode flag, the previous levels unknown (0xFF), so the
// first pass applies both levels. Start-up, after APP_HOLD_Initialize.
void APP_DIGIN_Initialize();
// One digital-input step, in every main-loop pass: an input whose level differs from the last
// pass's (or the first pass) applies its level to its registered channels.
void APP_DIGIN_Process();
// After the digital-input settings changed: every registration is undone (holds released, mode
// flags cleared), then each channel of the topology registers its mode-switch input and its hold
// input (when not 0), then the per-channel hook runs. Each registration applies its input's level
// at once.
void APP_DIGIN_Reconfigure();

// 1 while the digital input holds channel (0-1), else 0.
std::uint8_t APP_DIGIN_IsHolding(std::uint8_t channel);
// Holds channel with HOLD_DIGITAL_INPUT unless the input already holds it; releases it when it
// does. Another channel is ignored.
void APP_DIGIN_HoldSet(std::uint8_t channel);
void APP_DIGIN_HoldClear(std::uint8_t channel);
// The optical O2 mode request of channel: result the flag (1 set, 0 none), *value (may be none)
// the mode value (1 input active, 2 inactive). The channel checks read and clear it. Set stores
// flag 1 and value; another channel reads 0 and is ignored.
std::uint8_t APP_DIGIN_GetModeFlag(std::uint8_t channel, std::uint8_t* value);
void APP_DIGIN_SetModeFlag(std::uint8_t channel, std::uint8_t value);
void APP_DIGIN_ClearModeFlag(std::uint8_t channel);
// Undoes every registration of both inputs as APP_DIGIN_Unregister does.
void APP_DIGIN_UnregisterAll();
// Applies level 1 / level 0 of input (1-2) to its registered channels: a hold channel is held
// while the level equals the input's polarity and released otherwise; a mode-switch channel gets
// mode value 1 for level 1, 2 for level 0.
void APP_DIGIN_OnActivate(std::uint8_t input);
void APP_DIGIN_OnDeactivate(std::uint8_t input);
// Registers channel (0-1) with input (1-2) for action (DigInAction 1 or 2): appended to the
// input's list, the input's action set when it had none, then the input's present level applied
// to the channel. Result 1; 0 with nothing changed for an invalid input, channel or action, or
// when both places of the input are taken.
std::uint8_t APP_DIGIN_Register(std::uint8_t input, std::uint8_t channel, std::uint8_t action);
// Removes channel's first entry from input's list (later entries move up); the input's action
// becomes none when the list is empty. Action 1 releases the channel's hold when the input held
// it, action 2 clears its mode flag. Result 1; 0 with nothing changed for an invalid input or a
// channel not registered with it.
std::uint8_t APP_DIGIN_Unregister(std::uint8_t input, std::uint8_t channel, std::uint8_t action);
