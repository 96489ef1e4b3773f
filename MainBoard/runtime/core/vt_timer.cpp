/*
 * Keeps the runtime's millisecond and second counters and two singly linked levels of caller-owned
 * timer elements. The interrupt level is counted down by one on every call of VT_TIMER_Ticker and
 * served at once; the task level is counted down only by VT_TIMER_ExecuteCallbackOnTimeout, by all
 * the ticks since its previous service. Arming pushes an element onto a level's active list, and
 * expiry moves it onto that level's expired list. The head of the expired list is handled one
 * element at a time, so a callback may cancel or re-arm its own element. Arming and cancelling
 * take the global critical section, and arming an interrupt-level element ends any tickless hold
 * so that its ticks get counted.
 */
#include "vt_timer.h"

#include <cstring>

#include "rtos_osal_win32.h"
#include "vt_ticker.h"
#include "vt_win32_section.h"

namespace {

constexpr std::uint32_t kMillisecondsPerSecond = 1000;
// Busy delays up to this many ms are slept out in 1 ms steps; longer ones first sleep this long to
// see whether the tick advances.
constexpr std::uint32_t kShortBusyDelayMs = 10;

// One level of elements: the armed ones and, during a service, the expired ones.
struct Level {
    VtTimerElement* active = nullptr;
    VtTimerElement* expired = nullptr;
    VtTimerElement* current = nullptr;  // element whose callback runs
};

Level g_interrupt_level;  // kinds 0 and 2, serviced in the tick
Level g_task_level;       // kind 1, serviced by the library task
// Ticks served by VT_TIMER_Ticker (wraps); ticks held back by the ticker are not in it until they
// are delivered.
std::uint32_t g_system_time = 0;
// Runs 0..999 and carries into g_seconds.
std::uint32_t g_millisecond_of_second = 0;
std::uint32_t g_seconds = 0;
std::uint32_t g_processed_time = 0;  // system time at the last task-level service
// True only while VT_TIMER_Ticker runs an interrupt-level callback, so VT_TIMER_GetTimerElement
// reports that element ahead of the task level's.
bool g_interrupt_callback_running = false;

// Walks through a pointer to each link, so the head and inner links are removed the same way;
// false when element is not on the list.
bool UnlinkActive(VtTimerElement** list, VtTimerElement* element) {
    for (VtTimerElement** at = list; *at != nullptr; at = &(*at)->next_active) {
        if (*at == element) {
            *at = element->next_active;
            element->next_active = nullptr;
            return true;
        }
    }
    return false;
}

bool UnlinkExpired(VtTimerElement** list, VtTimerElement* element) {
    for (VtTimerElement** at = list; *at != nullptr; at = &(*at)->next_expired) {
        if (*at == element) {
            *at = element->next_expired;
            element->next_expired = nullptr;
            return true;
        }
    }
    return false;
}

// Both lists are tried because a periodic element whose callback runs is on both:
// HandleExpiredHead reloads it onto the active list before it leaves the expired list.
bool UnlinkFromLevel(Level& level, VtTimerElement* element) {
    bool active = UnlinkActive(&level.active, element);
    bool expired = UnlinkExpired(&level.expired, element);
    return active || expired;
}

// Newest first, in constant time.
void PushActive(Level& level, VtTimerElement* element) {
    element->next_active = level.active;
    level.active = element;
}

// Moves the elements whose ticks run out within elapsed ticks onto the expired list (head
// first, so they are handled in the reverse of their list order).
void Expire(Level& level, std::uint32_t elapsed) {
    for (VtTimerElement** at = &level.active; *at != nullptr;) {
        VtTimerElement* element = *at;
        // Example: ticks_left 5 with elapsed 3 leaves 2; with elapsed 5 or 7 the element expires
        // and ticks_left becomes 0.
        if (element->ticks_left > elapsed) {
            element->ticks_left -= elapsed;
            at = &element->next_active;
            continue;
        }
        element->ticks_left = 0;
        *at = element->next_active;
        element->next_active = nullptr;
        element->next_expired = level.expired;
        level.expired = element;
    }
}

// Takes the head of the expired list: reloads a periodic element into the active list, then
// posts its message or runs its callback. The element leaves the expired list only when it is
// still its head (a callback may cancel or re-arm it).
void HandleExpiredHead(Level& level) {
    VtTimerElement* element = level.expired;
    // The reload comes before the callback, so a callback that cancels its own periodic element
    // takes it off the active list as well.
    if (element->reload != 0) {
        element->ticks_left = element->reload;
        PushActive(level, element);
    }
    // A message element leaves the expired list before anything else runs; with a null queue
    // nothing is posted.
    if (element->kind == VT_TIMER_KIND_MESSAGE) {
        if (element->queue != nullptr) {
            // The two 16-bit words are copied out as one 4-byte queue element.
            std::uint8_t message[4];
            std::memcpy(message, element->message, sizeof message);
            VT_QUEUE_Put(element->queue, message);
        }
        level.expired = element->next_expired;
        element->next_expired = nullptr;
        return;
    }
    // Recorded so the callback can find its own element through VT_TIMER_GetTimerElement.
    level.current = element;
    if (element->callback != nullptr) {
        element->callback();
    }
    // A callback that cancelled its element has already unlinked it, so the head is taken off only
    // when it is still this element.
    if (level.expired == element) {
        level.expired = element->next_expired;
        element->next_expired = nullptr;
    }
    level.current = nullptr;
}

// Keeps ticks_left nonzero while an element is armed, since 0 marks an expired or cancelled one.
std::uint32_t AtLeastOne(std::uint32_t ticks) {
    return ticks == 0 ? 1 : ticks;
}

}  // namespace

bool VT_TIMER_SetTimeout(VtTimerElement* element, VtTimerCallback callback, std::uint32_t ticks,
                         bool periodic, bool interrupt_level) {
    if (element == nullptr || callback == nullptr) {
        return false;
    }
    // Cancelling first takes the element off whichever list holds it, so re-arming never links it
    // twice.
    VT_TIMER_CancelTimeout(element);
    element->callback = callback;
    element->ticks_left = AtLeastOne(ticks);
    // A periodic element reloads its first count, taken after 0 became 1.
    element->reload = periodic ? element->ticks_left : 0;
    if (interrupt_level) {
        {
            vantor::GlobalCriticalSection lock;
            element->kind = VT_TIMER_KIND_INTERRUPT;
            PushActive(g_interrupt_level, element);
        }
        VT_TICKER_EndHold();  // armed from outside the tick while it held ticks back
        return true;
    }
    vantor::GlobalCriticalSection lock;
    // The next service subtracts the ticks that passed since the last one; add them here so the
    // element still expires the given number of ticks after arming.
    std::uint32_t unserviced = g_system_time - g_processed_time;
    // Example: armed with 5 ticks when the last task-level service was at time 100 and the time is
    // now 103, ticks_left becomes 8, and the next service subtracts at least 3. The second test
    // skips the addition when it would wrap ticks_left.
    if (unserviced != 0 && element->ticks_left + unserviced > element->ticks_left) {
        element->ticks_left += unserviced;
    }
    element->kind = VT_TIMER_KIND_TASK;
    PushActive(g_task_level, element);
    return true;
}

bool VT_TIMER_SetPeriodicTimeoutFrom(VtTimerElement* element, VtTimerCallback callback,
                                     std::uint32_t first_ticks, std::uint32_t period) {
    if (element == nullptr || callback == nullptr) {
        return false;
    }
    VT_TIMER_CancelTimeout(element);
    {
        vantor::GlobalCriticalSection lock;
        element->callback = callback;
        element->ticks_left = AtLeastOne(first_ticks);
        element->reload = AtLeastOne(period);
        element->kind = VT_TIMER_KIND_INTERRUPT;
        PushActive(g_interrupt_level, element);
    }
    VT_TICKER_EndHold();
    return true;
}

bool VT_TIMER_SetTimeoutMessage(VtTimerElement* element, VtQueue* queue, std::uint16_t word1,
                                std::uint16_t word2, std::uint32_t ticks, bool periodic) {
    if (element == nullptr || queue == nullptr) {
        return false;
    }
    VT_TIMER_CancelTimeout(element);
    // These fields are written before linking, while the cancelled element is on no list.
    element->kind = VT_TIMER_KIND_MESSAGE;
    element->queue = queue;
    element->ticks_left = AtLeastOne(ticks);
    element->reload = periodic ? element->ticks_left : 0;
    element->message[0] = word1;
    element->message[1] = word2;
    {
        vantor::GlobalCriticalSection lock;
        PushActive(g_interrupt_level, element);
    }
    VT_TICKER_EndHold();
    return true;
}

bool VT_TIMER_CancelTimeout(VtTimerElement* element) {
    if (element == nullptr) {
        return false;
    }
    vantor::GlobalCriticalSection lock;
    // Cleared even when the element is on no list; the result only tells whether it was linked.
    element->ticks_left = 0;
    element->reload = 0;
    element->callback = nullptr;
    element->queue = nullptr;
    // An element is linked into one level at most, so the task level is searched only when the
    // interrupt level did not hold it.
    return UnlinkFromLevel(g_interrupt_level, element) || UnlinkFromLevel(g_task_level, element);
}

void VT_TIMER_ExecuteCallbackOnTimeout() {
    std::uint32_t elapsed = 0;
    {
        vantor::GlobalCriticalSection lock;
        // The unsigned difference survives the counter's wrap: last serviced at 4294967294 and now
        // 1 gives 3.
        elapsed = g_system_time - g_processed_time;
        g_processed_time = g_system_time;
        if (elapsed != 0) {
            Expire(g_task_level, elapsed);
        }
    }
    // Callbacks run after the section is left; each pass takes the current head, which a callback
    // may have changed.
    while (g_task_level.expired != nullptr) {
        HandleExpiredHead(g_task_level);
    }
}

void VT_TIMER_Ticker() {
    ++g_system_time;
    // Example: at millisecond 999 the next tick gives millisecond 0 and one more second.
    if (++g_millisecond_of_second >= kMillisecondsPerSecond) {
        g_millisecond_of_second = 0;
        ++g_seconds;
    }
    // Every tick counts the interrupt-level elements down by exactly one.
    Expire(g_interrupt_level, 1);
    while (g_interrupt_level.expired != nullptr) {
        g_interrupt_callback_running = true;
        HandleExpiredHead(g_interrupt_level);
        g_interrupt_callback_running = false;
    }
}

void VT_TIMER_SetForLibraryTask(VtTimerElement* element, bool for_library_task) {
    if (element != nullptr) {
        vantor::GlobalCriticalSection lock;
        element->for_library_task = for_library_task ? 1 : 0;
    }
}

std::uint32_t VT_TIMER_TicksUntilDue() {
    // An element still waiting on the expired list means the very next tick has work.
    if (g_interrupt_level.expired != nullptr) {
        return 1;
    }
    std::uint32_t least = UINT32_MAX;
    for (const VtTimerElement* element = g_interrupt_level.active; element != nullptr;
         element = element->next_active) {
        // Marked elements are skipped, so a hold may run past their expiry; UINT32_MAX remains
        // when the list is empty or every element is marked.
        if (element->for_library_task == 0 && element->ticks_left < least) {
            least = element->ticks_left;
        }
    }
    return least;
}

VtTimerElement* VT_TIMER_GetTimerElement() {
    // The interrupt level wins only while VT_TIMER_Ticker runs its callback; otherwise the result
    // is the task level's running element or nullptr.
    if (g_interrupt_callback_running && g_interrupt_level.current != nullptr) {
        return g_interrupt_level.current;
    }
    return g_task_level.current;
}

std::uint32_t VT_TIMER_GetSystemTime() {
    vantor::GlobalCriticalSection lock;
    // Held ticks that are already due count as passed, though VT_TIMER_Ticker has not served them
    // yet.
    return g_system_time + VT_TICKER_HeldTicksDue();
}

std::uint32_t VT_TIMER_GetServicedTicks() {
    return g_system_time;
}

std::uint32_t VT_TIMER_GetSystemTimeInSeconds() {
    vantor::GlobalCriticalSection lock;
    // Example: 2 seconds at millisecond 800 with 450 held ticks due gives 2 + 1250 / 1000 = 3.
    return g_seconds +
           (g_millisecond_of_second + VT_TICKER_HeldTicksDue()) / kMillisecondsPerSecond;
}

void VT_TIMER_BusyDelay(std::uint32_t ms) {
    std::uint32_t start = VT_TIMER_GetSystemTime();
    std::uint32_t short_part = ms < kShortBusyDelayMs ? ms : kShortBusyDelayMs;
    for (std::uint32_t i = 0; i < short_part; ++i) {
        RTOS_OSAL_WIN32_BlockingSleep(1);
    }
    if (ms <= kShortBusyDelayMs) {
        return;
    }
    if (VT_TIMER_GetSystemTime() == start) {
        // The tick does not run: sleep out the rest.
        for (std::uint32_t i = short_part; i < ms; ++i) {
            RTOS_OSAL_WIN32_BlockingSleep(1);
        }
        return;
    }
    // The <= waits one tick more than ms, so at least ms whole ticks pass even when start was read
    // late in a tick: ms 50 from start 200 returns at 251.
    while (VT_TIMER_GetSystemTime() - start <= ms) {
        RTOS_OSAL_WIN32_PreemptionPoint();
    }
}

void VT_TIMER_Initialize() {}

// Empties both levels and zeroes every counter, without walking the elements.
void VT_TIMER_ResetForTest_i() {
    g_interrupt_level = {};
    g_task_level = {};
    g_system_time = 0;
    g_millisecond_of_second = 0;
    g_seconds = 0;
    g_processed_time = 0;
    g_interrupt_callback_running = false;
}
