/*
 * Keeps a fixed table of soft timer slots that one runtime timer element steps through
 * APP_TIMER_Tick. APP_TIMER_Initialize clears the table, seeds the divider slot and registers the
 * tick every kTicksPerStep runtime ticks. Each tick steps the fast slots, counts the divider down,
 * and on its reload steps the slow slots. Owners arm slots through Start or Restart: these clear
 * active first, and Arm publishes active last with release, while the tick reads active with
 * acquire before it touches the other fields. At expiry a slot either runs its callback inside the
 * tick or leaves its expired flag for polling, ConsumeExpired or RunExpired.
 */
#include "app_timer.h"

#include <atomic>

#include "vt_timer.h"

namespace {

constexpr std::uint32_t kTicksPerStep = 10;  // runtime ticks of 1 ms

// One slot. The tick reads active with acquire: an owner writes every other field first and
// publishes the slot by setting active last. Slot 13 keeps the divider in count and period.
struct SoftTimerSlot {
    // Set by arming and cleared by stopping. The tick never reads it, so it only feeds
    // APP_TIMER_IsUsed.
    std::atomic<std::uint8_t> used;
    std::atomic<std::uint8_t> active;
    // Set by the tick at the period. Cleared by arming, stopping, APP_TIMER_ConsumeExpired,
    // APP_TIMER_RunExpired, or right after a run-in-tick callback.
    std::atomic<std::uint8_t> expired;
    std::atomic<std::uint8_t> periodic;
    std::atomic<std::uint32_t> count;   // steps counted so far
    std::atomic<std::uint32_t> period;  // steps to expiry, in the slot's class
    std::atomic<std::uint8_t> run_in_tick;
    std::atomic<SoftTimerCallback> callback;
};

SoftTimerSlot g_slots[APP_TIMER_SLOT_COUNT];
VtTimerElement g_element;

bool IsTimerSlot(std::uint8_t slot);
void ClearSlot(SoftTimerSlot& slot);
void Arm(SoftTimerSlot& slot, std::uint32_t period);
void StepSlot(SoftTimerSlot& slot);

}  // namespace

void APP_TIMER_Initialize() {
    // The element is cancelled before the table is cleared and registered again only after the
    // divider is seeded, so a repeated call starts from a fresh table.
    VT_TIMER_CancelTimeout(&g_element);
    for (SoftTimerSlot& slot : g_slots) {
        ClearSlot(slot);
    }
    // With 100 in both fields, the divider's count runs 100, 99, … 1 over 99 ticks. The hundredth
    // tick reloads it and steps the slow slots, so the slow class advances once per 100 × 10 ms =
    // 1 s.
    g_slots[APP_TIMER_DIVIDER_SLOT].count.store(APP_TIMER_DIVIDER, std::memory_order_relaxed);
    g_slots[APP_TIMER_DIVIDER_SLOT].period.store(APP_TIMER_DIVIDER, std::memory_order_relaxed);
    VT_TIMER_SetForLibraryTask(&g_element, true);
    VT_TIMER_SetTimeout(&g_element, APP_TIMER_Tick, kTicksPerStep, true, true);
}

// Clearing active before rewriting periodic, callback and run_in_tick makes a tick skip the slot
// until Arm publishes it again. For the divider or a slot above 58 it returns 0 and leaves the
// slot alone.
std::uint8_t APP_TIMER_Start(std::uint8_t slot, std::uint32_t period, std::uint8_t periodic,
                             SoftTimerCallback callback, std::uint8_t run_in_tick) {
    if (!IsTimerSlot(slot)) {
        return 0;
    }
    SoftTimerSlot& s = g_slots[slot];
    s.active.store(0, std::memory_order_release);
    s.periodic.store(periodic != 0 ? 1 : 0, std::memory_order_relaxed);
    s.callback.store(callback, std::memory_order_relaxed);
    s.run_in_tick.store(run_in_tick != 0 ? 1 : 0, std::memory_order_relaxed);
    Arm(s, period);
    return 1;
}

// Keeps periodic, callback and run_in_tick as last set. On a slot cleared by APP_TIMER_Initialize
// these are 0 and null, which gives a one-shot slot with no callback.
std::uint8_t APP_TIMER_Restart(std::uint8_t slot, std::uint32_t period) {
    if (!IsTimerSlot(slot)) {
        return 0;
    }
    g_slots[slot].active.store(0, std::memory_order_release);
    Arm(g_slots[slot], period);
    return 1;
}

// Count, period, mode and callback are left as they are, so a later APP_TIMER_Restart reuses the
// mode and callback.
void APP_TIMER_Stop(std::uint8_t slot) {
    if (!IsTimerSlot(slot)) {
        return;
    }
    g_slots[slot].active.store(0, std::memory_order_release);
    g_slots[slot].used.store(0, std::memory_order_relaxed);
    g_slots[slot].expired.store(0, std::memory_order_relaxed);
}

std::uint8_t APP_TIMER_IsUsed(std::uint8_t slot) {
    return IsTimerSlot(slot) ? g_slots[slot].used.load(std::memory_order_relaxed) : 0;
}

std::uint8_t APP_TIMER_IsActive(std::uint8_t slot) {
    return IsTimerSlot(slot) ? g_slots[slot].active.load(std::memory_order_acquire) : 0;
}

std::uint8_t APP_TIMER_IsExpired(std::uint8_t slot) {
    return IsTimerSlot(slot) ? g_slots[slot].expired.load(std::memory_order_acquire) : 0;
}

std::uint8_t APP_TIMER_ConsumeExpired(std::uint8_t slot) {
    // The exchange reads and clears in one step, so an expiry that lands between a separate read
    // and clear cannot be lost.
    return IsTimerSlot(slot) ? g_slots[slot].expired.exchange(0, std::memory_order_acq_rel) : 0;
}

void APP_TIMER_Tick() {
    APP_TIMER_TickRange(0, APP_TIMER_LAST_FAST_SLOT);
    SoftTimerSlot& divider = g_slots[APP_TIMER_DIVIDER_SLOT];
    const std::uint32_t left = divider.count.load(std::memory_order_relaxed);
    if (left > 1) {
        divider.count.store(left - 1, std::memory_order_relaxed);
        return;
    }
    // A divider of 0 (a table cleared without the start-up values) counts as due rather than
    // wrapping round to a wait of years.
    const std::uint32_t reload = divider.period.load(std::memory_order_relaxed);
    divider.count.store(reload != 0 ? reload : APP_TIMER_DIVIDER, std::memory_order_relaxed);
    APP_TIMER_TickRange(APP_TIMER_FIRST_SLOW_SLOT, APP_TIMER_SLOT_COUNT - 1);
}

void APP_TIMER_TickRange(std::uint8_t first, std::uint8_t last) {
    if (last >= APP_TIMER_SLOT_COUNT) {
        last = APP_TIMER_SLOT_COUNT - 1;
    }
    for (unsigned slot = first; slot <= last; ++slot) {
        // The divider's count and period hold the divider rather than a timer, so it must never be
        // stepped as one.
        if (slot != APP_TIMER_DIVIDER_SLOT) {
            StepSlot(g_slots[slot]);
        }
    }
}

void APP_TIMER_RunExpired(std::uint8_t first_id, std::uint8_t last_id) {
    // Clamping to 57 keeps APP_TIMER_SlotOfId inside the table, since it returns 59 for any higher
    // id.
    if (last_id >= APP_TIMER_ID_COUNT) {
        last_id = APP_TIMER_ID_COUNT - 1;
    }
    for (unsigned id = first_id; id <= last_id; ++id) {
        SoftTimerSlot& slot = g_slots[APP_TIMER_SlotOfId(static_cast<std::uint8_t>(id))];
        const SoftTimerCallback callback = slot.callback.load(std::memory_order_relaxed);
        // Run-in-tick slots are served by the tick. A slot without a callback keeps its flag for
        // polling.
        if (slot.run_in_tick.load(std::memory_order_relaxed) != 0 || callback == nullptr) {
            continue;
        }
        // The flag is cleared before the call, so each expiry runs the callback once.
        if (slot.expired.exchange(0, std::memory_order_acq_rel) != 0) {
            callback();
        }
    }
}

namespace {

bool IsTimerSlot(std::uint8_t slot) {
    return slot < APP_TIMER_SLOT_COUNT && slot != APP_TIMER_DIVIDER_SLOT;
}

void ClearSlot(SoftTimerSlot& slot) {
    slot.active.store(0, std::memory_order_release);
    slot.used.store(0, std::memory_order_relaxed);
    slot.expired.store(0, std::memory_order_relaxed);
    slot.periodic.store(0, std::memory_order_relaxed);
    slot.count.store(0, std::memory_order_relaxed);
    slot.period.store(0, std::memory_order_relaxed);
    slot.run_in_tick.store(0, std::memory_order_relaxed);
    slot.callback.store(nullptr, std::memory_order_relaxed);
}

// Helper for the arming functions: the slot is inactive when called.
void Arm(SoftTimerSlot& slot, std::uint32_t period) {
    slot.used.store(1, std::memory_order_relaxed);
    slot.expired.store(0, std::memory_order_relaxed);
    // Example with period 3: the steps raise count to 1 and 2, and the third step (3 < 3 fails)
    // expires the slot. Period 0 or 1 expires at the next step. The first step can fall anywhere
    // in the current 10 ms.
    slot.count.store(0, std::memory_order_relaxed);
    slot.period.store(period, std::memory_order_relaxed);
    slot.active.store(1, std::memory_order_release);
}

void StepSlot(SoftTimerSlot& slot) {
    if (slot.active.load(std::memory_order_acquire) == 0) {
        return;
    }
    const std::uint32_t count = slot.count.load(std::memory_order_relaxed) + 1;
    if (count < slot.period.load(std::memory_order_relaxed)) {
        slot.count.store(count, std::memory_order_relaxed);
        return;
    }
    slot.expired.store(1, std::memory_order_release);
    if (slot.periodic.load(std::memory_order_relaxed) != 0) {
        slot.count.store(0, std::memory_order_relaxed);
    } else {
        // A one-shot slot keeps count equal to its period and goes inactive, so later ticks skip
        // it until it is armed again.
        slot.count.store(count, std::memory_order_relaxed);
        slot.active.store(0, std::memory_order_release);
    }
    const SoftTimerCallback callback = slot.callback.load(std::memory_order_relaxed);
    if (slot.run_in_tick.load(std::memory_order_relaxed) != 0 && callback != nullptr) {
        callback();
        // The tick never overlaps the application task, so pollers never see this flag set. With
        // no callback, the flag stays set instead.
        slot.expired.store(0, std::memory_order_release);
    }
}

}  // namespace
