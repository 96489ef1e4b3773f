// Channel tests the digital-sensor set-up, diagnostics and service screens share: whether a
// channel is ready, whether its sensor's firmware is 7.0 or later, whether it carries an O2 gas
// sensor, and the channels the set-up screens offer.
//
// A channel is digital when the interface selector of its ChannelConfig edit copy is 1. Ready:
// channel state 5, connection state 1 and an empty event ring (APP_CHANNEL_IsReady).
//
// The life-time indicators (DLI, TTM, ACT) and the operating-time readers are shared by the
// diagnostics values page and the sensor monitor.
//
// Threads: application task (inside the UI step); the run-time bytes are read without a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "app_data.h"
#include "app_settings_channel.h"

// 1 when channel is ready; 0 otherwise and for a channel above 1.
std::uint8_t UI_Qdx_IsReady(std::uint8_t channel);

// 1 when the software version text of channel's sensor reads as a number above 6.999999
// (SENSOR_SEQ_FirmwareAbove7: "6.999999" reads as the float 6.99999905 and counts).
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
// The same into out (the diagnostics keep a choice of their own); returns its count.
std::uint8_t UI_Qdx_CollectChannelsInto(QdxChannelChoice* out);

// Sensor types 0-31 as a bit set, for the tables of the sensor screens.
struct QdxTypeSet {
    std::uint32_t bits;
    constexpr QdxTypeSet(std::initializer_list<std::uint8_t> types) : bits(0) {
        for (const std::uint8_t type : types) {
            bits |= 1u << type;
        }
    }
    constexpr bool Has(std::uint8_t type) const { return type < 32 && (bits >> type & 1u) != 0; }
};
// Every sensor type 0-21.
inline constexpr QdxTypeSet QDX_ANY_TYPE{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                         11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

// ---- Sensor health: the life-time indicators the diagnostics and the sensor monitor show ------

// Indices of UI_QdxDiag_LifeItemId.
inline constexpr std::uint8_t QDX_LIFE_DLI_DAYS = 0;
inline constexpr std::uint8_t QDX_LIFE_DLI_PERCENT = 1;
inline constexpr std::uint8_t QDX_LIFE_TTM_DAYS = 2;
inline constexpr std::uint8_t QDX_LIFE_TTM_PERCENT = 3;
inline constexpr std::uint8_t QDX_LIFE_ACT_DAYS = 4;
inline constexpr std::uint8_t QDX_LIFE_ACT_PERCENT = 5;
inline constexpr std::uint8_t QDX_LIFE_INDICES = 7;  // index 6 names no item

// The block 1 float item of sensor type's life-time indicator index (QDX_LIFE_*): DLI, TTM and
// ACT in days and in per cent used. 0 when the type has no such indicator, for index 6 and above
// and for types above 21.
DataItemId UI_QdxDiag_LifeItemId(std::uint8_t sensor_type, std::uint8_t index);

// A life bar: value 0-100 (the part left) and colour stage 0 (below 80 % used), 1 (80-89 %) or 2
// (90 % and more).
struct QdxLifeBar {
    std::uint8_t value;
    std::uint8_t stage;
};
// The bar of a per-cent-used value read from a sensor: the value is clamped to 0-100 first (a
// sensor may report anything), then bar = 100 - its integer part. Not a number: {0, 0}.
QdxLifeBar UI_Qdx_LifeBar(float percent_used);
// The colour stage of a whole per cent used: 0 below 80, 1 below 90, 2 from 90.
std::uint8_t UI_Qdx_ColourStage(std::uint32_t percent_used);

// 1 while a sensor's life-time indicators still start up: operating hours below 24 and not
// within 1e-9 of 24. Not a number counts as not starting up.
std::uint8_t UI_Qdx_IsInitialising(float operating_hours);
// The operating hours of channel's sensor (block 1 float 9).
float UI_Qdx_OperatingHours(std::uint8_t channel);
// The whole hours left while the indicators start up: 24 minus the hours printed without
// decimals, 0 when the hours exceed 24 (or are not a number).
std::uint32_t UI_Qdx_HoursLeft(float operating_hours);

// The optical O2 sensor's operating-hours text (block 1 string, table 6, up to 7 characters) as
// a number: an 'h' in the seventh place is dropped, then the leading decimal digits are read; 0
// when there are none.
std::uint32_t UI_Qdx_OptO2HoursOf(const char* text);
std::uint32_t UI_Qdx_OptO2Hours(std::uint8_t channel);
// The TDL sensor's operating days from its hours text (block 1 string, table 9, up to 7
// characters): with an 'h' in the seventh place and six decimal digits before it, (hours + 12) /
// 24 in whole days (halves up); any other text gives 0.
std::uint32_t UI_Qdx_TdlDaysOf(const char* text);
std::uint32_t UI_Qdx_TdlDays(std::uint8_t channel);
