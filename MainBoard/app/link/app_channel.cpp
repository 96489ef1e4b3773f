/*
 * Holds each sensor channel's event ring, run-time record and the installed handler table, and
 * runs the dispatcher over them. The application task writes the run-time records and copies each
 * connection state into an atomic that other threads read. APP_CHANNEL_Dispatch does nothing until
 * the start-up flag is set. It counts every ring's events before handing any of them over, so
 * events posted during a pass wait for the next one. After the events it runs the channels'
 * expired soft timers.
 */
#include "app_channel.h"

#include <atomic>

#include "app_timer.h"

namespace {

// Inclusive id ranges for APP_TIMER_RunExpired: the channel timers 39-46, then the state timers
// 35-36.
constexpr std::uint8_t kFirstChannelTimer = 39;
constexpr std::uint8_t kLastChannelTimer = 46;
constexpr std::uint8_t kFirstStateTimer = 35;
constexpr std::uint8_t kLastStateTimer = 36;

// Backing storage of the rings; the ChannelEventRing table binds row n to channel n.
AppEvent g_slots[APP_CHANNEL_CHANNEL_MAX][APP_CHANNEL_EVENT_SLOTS];
ChannelEventHandler g_handler{};
ChannelRuntime g_runtime[APP_CHANNEL_CHANNEL_MAX] = {};
// The connection states as published for other threads.
std::atomic<std::uint8_t> g_connection_copy[APP_CHANNEL_CHANNEL_MAX] = {};
std::uint8_t g_startup_done = 0;

void DispatchChannel(std::uint8_t channel, std::uint16_t waiting);

}  // namespace

std::uint8_t CHANNEL_STATE[APP_CHANNEL_CHANNEL_MAX] = {};

EventRing ChannelEventRing[APP_CHANNEL_CHANNEL_MAX] = {
    {.slots = g_slots[0], .slot_count = APP_CHANNEL_EVENT_SLOTS, .read = 0, .write = 0},
    {.slots = g_slots[1], .slot_count = APP_CHANNEL_EVENT_SLOTS, .read = 0, .write = 0},
};

ChannelRuntime* APP_CHANNEL_GetRuntime(std::uint8_t channel) {
    return channel < APP_CHANNEL_CHANNEL_MAX ? &g_runtime[channel] : nullptr;
}

std::uint8_t APP_CHANNEL_GetConnectionState(std::uint8_t channel) {
    // The acquire load pairs with the release store in APP_CHANNEL_PublishConnectionState, so a
    // reader sees the last published value, not a state the record holds but has not yet
    // published.
    return channel < APP_CHANNEL_CHANNEL_MAX
               ? g_connection_copy[channel].load(std::memory_order_acquire)
               : static_cast<std::uint8_t>(CHANNEL_CONNECTION_NONE);
}

void APP_CHANNEL_PublishConnectionState(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        g_connection_copy[channel].store(g_runtime[channel].connection_state,
                                         std::memory_order_release);
    }
}

std::uint8_t APP_CHANNEL_IsReady(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return 0;
    }
    return CHANNEL_STATE[channel] == CHANNEL_STATE_RUNNING &&
                   g_runtime[channel].connection_state == CHANNEL_CONNECTION_ACCEPTED &&
                   APP_QUEUE_Count(&ChannelEventRing[channel]) == 0
               ? 1
               : 0;
}

void APP_CHANNEL_SetEventHandler(const ChannelEventHandler* handler) {
    // The table is copied, so the caller's table need not outlive the call; null installs an empty
    // table, after which every taken event is dropped.
    g_handler = handler != nullptr ? *handler : ChannelEventHandler{};
}

void APP_CHANNEL_SetStartupDone(std::uint8_t done) {
    g_startup_done = done;
}

std::uint8_t APP_CHANNEL_GetStartupDone() {
    return g_startup_done;
}

void APP_CHANNEL_Dispatch() {
    if (g_startup_done == 0) {
        return;
    }
    // Clamped so that a larger SensorChannelCount cannot index past the ring and record arrays.
    std::uint8_t channels = APP_CHANNEL_GetCounts().SensorChannelCount;
    if (channels > APP_CHANNEL_CHANNEL_MAX) {
        channels = APP_CHANNEL_CHANNEL_MAX;
    }
    // The events of this pass are those waiting now, in every ring.
    std::uint16_t waiting[APP_CHANNEL_CHANNEL_MAX] = {};
    // All counts are taken before any channel runs: an action on channel 0 that posts into channel
    // 1's ring does not add to channel 1's count in this pass.
    for (std::uint8_t channel = 0; channel < channels; ++channel) {
        waiting[channel] = APP_QUEUE_Count(&ChannelEventRing[channel]);
    }
    for (std::uint8_t channel = 0; channel < channels; ++channel) {
        DispatchChannel(channel, waiting[channel]);
    }
    // Timers run once per pass, after the events, even when no event was waiting.
    APP_TIMER_RunExpired(kFirstChannelTimer, kLastChannelTimer);
    APP_TIMER_RunExpired(kFirstStateTimer, kLastStateTimer);
}

namespace {

void DispatchChannel(std::uint8_t channel, std::uint16_t waiting) {
    EventRing& ring = ChannelEventRing[channel];
    for (; waiting > 0; --waiting) {
        // A channel that is not ready returns before taking anything, so its remaining events stay
        // in order for a later pass.
        if (g_handler.ready != nullptr && !g_handler.ready(channel)) {
            return;
        }
        AppEvent event{};
        // The count can exceed what is left, because an action may have emptied the ring.
        if (APP_QUEUE_Take(&ring, &event) == 0) {
            return;  // an action emptied the ring
        }
        // Codes outside FIRST..LAST, and any event while no handle is installed, have already been
        // taken and are discarded.
        if (event.code >= APP_CHANNEL_EVENT_FIRST && event.code <= APP_CHANNEL_EVENT_LAST &&
            g_handler.handle != nullptr) {
            g_handler.handle(channel, event);
        }
    }
}

}  // namespace
