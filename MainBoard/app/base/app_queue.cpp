/*
 * Defines the application's event rings over file-scope slot arrays, and the operations on them.
 * Each ring is bound to its slots by Bound during constant initialization, so it is usable before
 * any start-up code runs; APP_QUEUE_Reset later zeroes its slots and indices. read and write
 * advance through Next, wrapping at slot_count. Every operation first checks Usable, so a null,
 * unbound or out-of-range ring is refused rather than indexed. One slot always stays free, so read
 * == write can only mean empty.
 */
#include "app_queue.h"

#include <algorithm>

namespace {

// Slots of the rings defined here.
AppEvent g_board_identity_slots[3];
AppEvent g_cal_command_slots[7];
AppEvent g_controller_trigger_slots[7];
AppEvent g_controller_config_slots[7];
AppEvent g_output_update_slots[2];
AppEvent g_hold_update_slots[2];
AppEvent g_data_ready_slots[APP_QUEUE_DATA_READY_CHANNELS][3];
AppEvent g_gui_event_slots[20];
AppEvent g_gui_notify_slots[10];

// The static_assert keeps each array within the 16-bit slot_count and above the two-slot minimum.
// Being constexpr lets the constinit rings below be bound with no start-up code.
template <std::size_t N>
constexpr EventRing Bound(AppEvent (&slots)[N]) {
    static_assert(N >= 2 && N <= 0xFFFF);
    return EventRing{.slots = slots, .slot_count = N, .read = 0, .write = 0};
}

std::uint16_t Next(const EventRing& ring, std::uint16_t index);
bool Usable(const EventRing* ring);

}  // namespace

constinit EventRing BoardIdentityQueue = Bound(g_board_identity_slots);
constinit EventRing CalCommandQueue = Bound(g_cal_command_slots);
constinit EventRing ControllerTriggerQueue = Bound(g_controller_trigger_slots);
constinit EventRing ControllerConfigQueue = Bound(g_controller_config_slots);
constinit EventRing OutputUpdateQueue = Bound(g_output_update_slots);
constinit EventRing HoldUpdateQueue = Bound(g_hold_update_slots);
constinit EventRing SensorDataReadyQueues[APP_QUEUE_DATA_READY_CHANNELS] = {
    Bound(g_data_ready_slots[0]), Bound(g_data_ready_slots[1]), Bound(g_data_ready_slots[2]),
    Bound(g_data_ready_slots[3]), Bound(g_data_ready_slots[4]), Bound(g_data_ready_slots[5]),
};
constinit EventRing GuiEventQueue = Bound(g_gui_event_slots);
constinit EventRing GuiNotifyQueue = Bound(g_gui_notify_slots);

std::uint16_t PendingChannelMask = 0;

std::uint8_t APP_QUEUE_Setup(EventRing* ring, AppEvent* slots, std::size_t slot_count) {
    if (ring == nullptr || slots == nullptr || slot_count < 2 || slot_count > 0xFFFF) {
        return 0;
    }
    ring->slots = slots;
    ring->slot_count = static_cast<std::uint16_t>(slot_count);
    APP_QUEUE_Reset(ring);
    return 1;
}

void APP_QUEUE_Reset(EventRing* ring) {
    if (!Usable(ring)) {
        return;
    }
    std::fill(ring->slots, ring->slots + ring->slot_count, AppEvent{});
    ring->read = 0;
    ring->write = 0;
}

void APP_QUEUE_Initialize() {
    APP_QUEUE_Reset(&ControllerTriggerQueue);
    APP_QUEUE_Reset(&ControllerConfigQueue);
    APP_QUEUE_Reset(&OutputUpdateQueue);
    for (EventRing& ring : SensorDataReadyQueues) {
        APP_QUEUE_Reset(&ring);
    }
}

std::uint8_t APP_QUEUE_Put(EventRing* ring, const AppEvent& event) {
    if (!Usable(ring)) {
        return 0;
    }
    // Fullness is taken before the write. On a full ring the event fills the free slot and write
    // lands on read, so read moves one on. Otherwise the ring would look empty. With 3 slots, read
    // 0 and write 2: the event goes to slot 2, write becomes 0 and read becomes 1.
    const bool full = APP_QUEUE_IsFull(ring);
    ring->slots[ring->write] = event;
    ring->write = Next(*ring, ring->write);
    if (full) {
        ring->read = Next(*ring, ring->read);  // the oldest event gives way
        return 0;
    }
    return 1;
}

std::uint8_t APP_QUEUE_TryPut(EventRing* ring, const AppEvent& event) {
    if (!Usable(ring) || APP_QUEUE_IsFull(ring)) {
        return 0;
    }
    ring->slots[ring->write] = event;
    ring->write = Next(*ring, ring->write);
    return 1;
}

std::uint8_t APP_QUEUE_PutDataReady(const AppEvent& event, std::uint8_t channel) {
    if (channel >= APP_QUEUE_DATA_READY_CHANNELS) {
        return 1;
    }
    return APP_QUEUE_Put(&SensorDataReadyQueues[channel], event);
}

std::uint8_t APP_QUEUE_Take(EventRing* ring, AppEvent* event) {
    // An empty ring is read == write, so Take never reads a slot at or past write.
    if (!Usable(ring) || event == nullptr || ring->read == ring->write) {
        return 0;
    }
    *event = ring->slots[ring->read];
    ring->read = Next(*ring, ring->read);
    return 1;
}

std::uint16_t APP_QUEUE_Count(const EventRing* ring) {
    if (!Usable(ring)) {
        return 0;
    }
    // Adding slot_count before subtracting keeps the difference non-negative once write has
    // wrapped: with 7 slots, read 5 and write 2, (2 + 7 - 5) % 7 = 4.
    return static_cast<std::uint16_t>((ring->write + ring->slot_count - ring->read) %
                                      ring->slot_count);
}

bool APP_QUEUE_IsEmpty(const EventRing* ring) {
    return APP_QUEUE_Count(ring) == 0;
}

bool APP_QUEUE_IsFull(const EventRing* ring) {
    // Full when one more write would make write equal to read, the state Take reads as empty.
    return Usable(ring) && Next(*ring, ring->write) == ring->read;
}

namespace {

std::uint16_t Next(const EventRing& ring, std::uint16_t index) {
    return static_cast<std::uint16_t>(index + 1 == ring.slot_count ? 0 : index + 1);
}

// Indices beyond the slots would only come from a ring corrupted by its owner; refuse it rather
// than write outside the slots.
bool Usable(const EventRing* ring) {
    return ring != nullptr && ring->slots != nullptr && ring->slot_count >= 2 &&
           ring->read < ring->slot_count && ring->write < ring->slot_count;
}

}  // namespace
