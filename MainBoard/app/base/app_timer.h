// Soft timers: the application's table of 59 timer slots. A runtime timer element of interrupt
// level calls APP_TIMER_Tick every 10 ms inside the 1 ms tick; slots 0-12 count 10 ms steps,
// slots 14-58 one-second steps, and slot 13 is not a timer but the one-second divider. An expired
// slot either runs its callback at once in the tick (run in tick), or raises its expiry flag,
// which the owner polls or the main loop turns into a callback with APP_TIMER_RunExpired.
// Timer ids, used by APP_TIMER_RunExpired, skip the divider: slot = id for ids 0-12, id + 1 from
// id 13 on.
//
// Threads. The tick runs in the kernel's interrupt context, which holds the run token, so it
// never runs at the same time as a task; owners on the application task arm, stop and poll slots
// between ticks. The slot fields are atomic all the same (arming publishes the slot last), so a
// tick always sees whole values. Callbacks that run in the tick may only set flags and post into
// rings (APP_QUEUE_*): no kernel wait, no parameter store, no drawing.
//
// Since nobody but the application task (a cooperative task of the library task "VANTOR") looks
// at a slot or at what its callbacks set, the runtime element is marked for the library task:
// tickless idle does not wake for a 10 ms step; the steps come on their own tick numbers with the
// held ticks, before the next pass of the library task.
#pragma once

#include <cstdint>

using SoftTimerCallback = void (*)();

inline constexpr std::uint8_t APP_TIMER_SLOT_COUNT = 59;
inline constexpr std::uint8_t APP_TIMER_ID_COUNT = 58;
inline constexpr std::uint8_t APP_TIMER_LAST_FAST_SLOT = 12;  // 10 ms class: slots 0-12
inline constexpr std::uint8_t APP_TIMER_DIVIDER_SLOT = 13;
inline constexpr std::uint8_t APP_TIMER_FIRST_SLOW_SLOT = 14;  // one-second class: 14-58
inline constexpr std::uint32_t APP_TIMER_DIVIDER = 100;        // ticks of 10 ms to a second
inline constexpr std::uint32_t APP_TIMER_TICK_MS = 10;

// The slots with a fixed owner; per-channel slots are the base + channel (0 or 1).
enum AppTimerSlot : std::uint8_t {
    APP_TIMER_SLOT_UI_TICK = 0,            // 1 s periodic, polled
    APP_TIMER_SLOT_KEY_SCAN = 1,           // 20 ms periodic, main loop (UI step)
    APP_TIMER_SLOT_ICON_BLINK = 2,         // 500 ms periodic, in tick
    UI_WaitTimer = 5,                      // screen delays, calibration screens' wait; polled
    APP_TIMER_SLOT_SENSOR_PROMPT = 6,      // main loop (UI step)
    APP_TIMER_SLOT_PRINT_LOG = 7,          // polled
    APP_TIMER_SLOT_BACKLIGHT_FADE = 8,     // polled
    APP_TIMER_SLOT_LINK_TIMERS = 9,        // 20 ms periodic, in tick
    APP_TIMER_SLOT_CAL_SCREEN_DELAY = 14,  // polled
    APP_TIMER_SLOT_CLEAN_INTERVAL = 17,    // in tick
    APP_TIMER_SLOT_CLEAN_TIME = 18,        // in tick
    APP_TIMER_SLOT_CLEAN_RECOVERY = 19,    // in tick
    APP_TIMER_SLOT_RELAY_DELAY = 20,       // + relay 0-3, polled
    APP_TIMER_SLOT_DIMMING = 24,           // polled
    APP_TIMER_SLOT_WIDGET_DELAY = 25,      // polled
    APP_TIMER_SLOT_SERVICE = 26,           // polled
    APP_TIMER_SLOT_CAL_WIZARD = 27,        // polled
    APP_TIMER_SLOT_UI_A = 28,              // main loop (UI step)
    APP_TIMER_SLOT_UI_B = 29,              // main loop (UI step)
    APP_TIMER_SLOT_LOG_GATE = 32,          // polled
    APP_TIMER_SLOT_CAL_OPT_O2_MIN = 33,    // polled (optical O2 point's least measuring time)
    APP_TIMER_SLOT_CAL_STABILITY = 35,     // polled
    APP_TIMER_SLOT_OPT_O2_STEP = 36,       // + channel, main loop (channel dispatch)
    APP_TIMER_SLOT_OZONE_STARTUP = 38,     // + channel, main loop (UI step)
    APP_TIMER_SLOT_SENSOR_POLL = 40,       // + channel, main loop (channel dispatch)
    APP_TIMER_SLOT_MODE_CHANGED = 42,      // in tick
    APP_TIMER_SLOT_CHANNEL_STEP = 43,      // + channel, main loop (channel dispatch)
    APP_TIMER_SLOT_CAL_COUNT = 45,         // main loop (channel dispatch)
    APP_TIMER_SLOT_STARTUP_STEP = 46,      // + channel, main loop (channel dispatch)
    APP_TIMER_SLOT_ELEC_CAL_STEP = 48,     // main loop step 5
    APP_TIMER_SLOT_PERIODIC_TRIGGER = 49,  // 1 s periodic, main loop step 5
    APP_TIMER_SLOT_BOARD_IDENT = 50,       // polled
    APP_TIMER_SLOT_LOG_USB_STEP = 54,      // polled
    APP_TIMER_SLOT_SENSOR_LOG = 57,        // polled
};

// The slot of timer id (0-57); ids above 57 give 59, which no function accepts.
constexpr std::uint8_t APP_TIMER_SlotOfId(std::uint8_t id) {
    if (id >= APP_TIMER_ID_COUNT) {
        return APP_TIMER_SLOT_COUNT;
    }
    return id >= APP_TIMER_DIVIDER_SLOT ? static_cast<std::uint8_t>(id + 1) : id;
}

// Clears every slot, sets the divider to 100 and links the soft timers' runtime timer element
// (interrupt level, every 10 ticks of 1 ms, callback APP_TIMER_Tick, marked for the library task)
// at the head of the runtime's interrupt-level list, replacing an earlier link. Start-up, on
// "VANTOR".
void APP_TIMER_Initialize();

// Arms slot: used, active, not expired, count 0, period in the slot's class (10 ms for slots
// 0-12, seconds for 14-58; 0 expires at the next step), periodic (restart at expiry) or one-shot,
// callback (may be none) run in the tick (run_in_tick 1) or left to the main loop or polling (0).
// Result 1, or 0 with nothing changed for the divider slot or a slot above 58. Application task.
std::uint8_t APP_TIMER_Start(std::uint8_t slot, std::uint32_t period, std::uint8_t periodic,
                             SoftTimerCallback callback, std::uint8_t run_in_tick);
// Arms slot again with a new period, keeping its mode and callback. Result as APP_TIMER_Start.
std::uint8_t APP_TIMER_Restart(std::uint8_t slot, std::uint32_t period);
// Stops slot: not used, not active, not expired. The divider and slots above 58 are ignored.
void APP_TIMER_Stop(std::uint8_t slot);
// The slot's used, active and expired flags (0 for the divider or a slot above 58).
std::uint8_t APP_TIMER_IsUsed(std::uint8_t slot);
std::uint8_t APP_TIMER_IsActive(std::uint8_t slot);
std::uint8_t APP_TIMER_IsExpired(std::uint8_t slot);
// Clears the slot's expiry flag. Result: 1 when it was set. Application task.
std::uint8_t APP_TIMER_ConsumeExpired(std::uint8_t slot);

// The runtime timer element's callback: one 10 ms step of slots 0-12 and, on every hundredth
// call, one second of slots 14-58. Interrupt context (or a test driving a virtual tick).
void APP_TIMER_Tick();
// One step of the active slots first..last (last above 58 counts as 58; nothing when
// last < first): count up; at the period set the expiry flag, restart a periodic slot at 0 or
// stop a one-shot one, then run a run-in-tick callback and clear the flag again. Interrupt
// context.
void APP_TIMER_TickRange(std::uint8_t first, std::uint8_t last);
// Runs, in id order, the callbacks of the expired main-loop timers with ids first..last (ids
// above 57 count as 57): clears the flag, then calls. Slots that run in the tick or have no
// callback keep their flag. Application task.
void APP_TIMER_RunExpired(std::uint8_t first_id, std::uint8_t last_id);
