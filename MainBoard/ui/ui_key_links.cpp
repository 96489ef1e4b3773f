/*
 * Passes the UI's key, screen and channel-state needs through to the application core, and ends
 * the electronics calibration on a sensor change. The hold-release callbacks of both channels lead
 * into ReleaseCalibrationHold with a one-bit mask per channel: the channel-1 callback uses mask 1
 * and the channel-2 callback uses mask 2.
 */
#include "ui_key_links.h"

#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_screen.h"
#include "app_timer.h"
#include "app_topology.h"
#include "app_touch.h"
#include "gui_icon.h"
#include "sensor_type.h"

namespace {

constexpr std::uint8_t kChannels = 2;
constexpr std::uint32_t kHoldReleaseSeconds = 20;

// Declared here so that the callbacks defined below can call it before its definition.
void ReleaseCalibrationHold(std::uint8_t mask);

}  // namespace

namespace ui_keys {

void Reset() {
    APP_KEY_Reset();
}

bool TakeWord(std::uint32_t* word) {
    return APP_KEY_TakeWord(word) != 0;
}

void PublishScreen(std::uint32_t screen) {
    APP_SCREEN_SetCurrent(screen);
}

void SetPromptShown(std::uint32_t channel) {
    // A channel at or above kChannels is ignored, because it is narrowed to a byte only after this
    // check.
    if (channel < kChannels) {
        APP_CHANNEL_SetPromptShown(static_cast<std::uint8_t>(channel), 1);
    }
}

bool PromptShown(std::uint8_t channel) {
    const ChannelMachineState* state = APP_CHANNEL_GetMachineState(channel);
    return state != nullptr && state->prompt_shown != 0;
}

std::uint8_t ActiveMode(std::uint8_t channel) {
    const ChannelMachineState* state = APP_CHANNEL_GetMachineState(channel);
    return state != nullptr ? state->active_mode : 0;
}

void EndElectronicsCalibration(std::uint8_t channel) {
    StatusIconSlots[0].binding.value_a = 0;
    GUI_HideIcon(0);
    // Icon 0 is hidden first, and it is redrawn only when its state is neither none nor off.
    if (StatusIconSlots[0].state != ICON_NONE && StatusIconSlots[0].state != ICON_OFF) {
        GUI_DrawIcon(0);
    }
    // Channel 0 gets the channel-1 callback, and any other channel gets the channel-2 one.
    APP_TIMER_Start(static_cast<std::uint8_t>(APP_TIMER_SLOT_UI_A + channel), kHoldReleaseSeconds,
                    0, channel == 0 ? UI_Cal_ReleaseHoldCh1 : UI_Cal_ReleaseHoldCh2, 0);
}

void ResetElectronicsCalibrationItems(std::uint8_t channel) {
    constexpr DataItemId kElecMethod = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 0x05);
    constexpr DataItemId kRange = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 0x0A);
    constexpr DataItemId kSwitch47 = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x2F);
    std::uint8_t method = 0;
    APP_DATA_Get(kElecMethod, 0, &method, sizeof method);
    // Any method other than 0 returns before anything is written.
    if (method != 0) {
        return;
    }
    const std::uint8_t no_range = 3;
    APP_DATA_Set(kRange, 0, &no_range, sizeof no_range);
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    if (IsCommandConductivity(type)) {
        const std::uint8_t off = 0;
        APP_DATA_Set(kSwitch47, channel, &off, sizeof off);
        APP_CHANNEL_RequestUpdateJob(channel);
    }
}

}  // namespace ui_keys

void UI_Cal_ReleaseHoldCh1() {
    ReleaseCalibrationHold(1);
}

void UI_Cal_ReleaseHoldCh2() {
    ReleaseCalibrationHold(2);
}

namespace {

void ReleaseCalibrationHold(std::uint8_t mask) {
    // Clears only when that channel's bit is held in the calibration category.
    if ((APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & mask) != 0) {
        APP_HOLD_Clear(HOLD_CALIBRATION, mask);
    }
}

}  // namespace
