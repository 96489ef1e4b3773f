/*
 * One zero-initialised start-up state record per channel, handed out by channel index; other
 * indexes give null.
 */
#include "app_startup_state.h"

#include "app_settings_channel.h"

namespace {

ChannelStartupState g_states[APP_SETTINGS_CHANNELS]{};

}  // namespace

ChannelStartupState* APP_CHANNEL_GetStartupRecord(std::uint8_t channel) {
    return channel < APP_SETTINGS_CHANNELS ? &g_states[channel] : nullptr;
}
