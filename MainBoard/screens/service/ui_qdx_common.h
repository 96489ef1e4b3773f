// Channel tests the digital-sensor set-up, diagnostics and service screens share: whether a
// channel is ready, whether its sensor's firmware is 7.0 or later, whether it carries an O2 gas
// sensor, and the channels the set-up screens offer.
//
// A channel is digital when the interface selector of its ChannelConfig edit copy is 1. Ready:
// channel state 5, connection state 1 and an empty event ring (APP_CHANNEL_IsReady).
//
// Threads: application task (inside the UI step); the run-time bytes are read without a lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_settings_channel.h"

// 1 when channel is ready; 0 otherwise and for a channel above 1.
std::uint8_t UI_Qdx_IsReady(std::uint8_t channel);

// The longest leading decimal number of text (at most size characters, up to its zero; leading
// spaces and one '+' skipped), as single precision; 0 when it does not start with a number.
float UI_Qdx_VersionNumber(const char* text, std::size_t size);
// 1 when the software version text of channel's sensor (APP_CHANNEL_GetSensorRecord) reads as a
// number above 6.999999, compared in double: "6.999999" reads as the float 6.99999905 and counts.
std::uint8_t UI_Qdx_FirmwareAbove7(std::uint8_t channel);
// 1 when the 12th character of the model text of channel's sensor is 'G' or 'g' (an O2 gas
// sensor).
std::uint8_t UI_Qdx_IsGasSensor(std::uint8_t channel);

// The channels the set-up screens offer: digital, ready and with a detected sensor type other
// than 9-11 (flow sensors), in channel order; each with its name (option list 13 entry of the
// channel number). count and text_ids form the ChoiceList of the channel row's drop-down.
struct QdxChannelChoice {
    std::uint8_t count;
    std::uint8_t channels[APP_SETTINGS_CHANNELS];
    std::uint16_t text_ids[APP_SETTINGS_CHANNELS];
};
extern QdxChannelChoice QdxChannelChoices;
// Fills QdxChannelChoices; returns its count.
std::uint8_t UI_Qdx_CollectChannels();

// The TDL channels (configured sensor type 21 of the active mode, APP_CHANNEL_GetConfiguredType),
// for every channel index 0 to the channel count - 1 in order: appends the option list 13 text of
// the index (0 when the list has none) to text_ids and the index to channels. Returns the count;
// with no TDL channel 0, the arrays untouched. Both arrays hold APP_SETTINGS_CHANNELS entries.
std::uint8_t UI_ScreenTdlQuickSetup_ListChannels(std::uint16_t* text_ids, std::uint8_t* channels);
// The same over channel_count channels whose types type_of gives (tests; instruments with more
// channels than this build's records). The arrays hold channel_count entries.
using QdxChannelTypeFn = std::uint8_t (*)(std::uint8_t channel);
std::uint8_t UI_Qdx_ListTdlChannels(std::uint8_t channel_count, QdxChannelTypeFn type_of,
                                    std::uint16_t* text_ids, std::uint8_t* channels);
