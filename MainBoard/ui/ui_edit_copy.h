// The menus' edit copies of the settings: the screens edit these copies and write them back on
// save. This part holds the channel set-up copy (each channel's ChannelConfig, gas record and
// measurement display entries), which the value fields read as well.
//
// Threads: application task (the settings load and the UI step).
#pragma once

#include <cstdint>

#include "app_settings_channel.h"
#include "app_topology.h"

inline constexpr std::uint8_t UI_EDIT_COPY_ENTRIES = 2 * APP_SETTINGS_SLOTS;  // both modes

struct ChannelSetupCopy {
    ChannelConfig config;
    TdlGasRecord gas;
    MeasurementEntry entries[UI_EDIT_COPY_ENTRIES];  // mode x 4 + slot
};

struct MenuEditCopies {
    ChannelSetupCopy channels[APP_SETTINGS_CHANNELS];
};
extern MenuEditCopies UiEditCopies;

// Copies, for the topology's channel count, each channel's gas record, ChannelConfig and stored
// measurement entries into UiEditCopies.channels; the other channels' copies stay.
void UI_EditCopy_LoadChannels();

// The configured sensor type of channel in the copy (the type entry of the copy's mode); 255 for
// a channel outside the copy.
std::uint8_t UI_EditCopy_SensorType(std::uint8_t channel);

// Fills AppSettingsServices::edit_copy_load_all (the channel set-up copy, until the other groups
// join it) and pid_bind_display_line, keeping the other entries. Before the firmware starts.
void UI_EditCopy_RegisterServices();
