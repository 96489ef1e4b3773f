/*
 * Runs the four relay pulse trains from one runtime timer element. The application task sets
 * lengths with Configure or Change and starts or stops each output with Enable and Disable.
 * APP_PULSE_Tick, called on each armed expiry, steps every enabled output through an on phase and
 * an off phase and writes the relay word at the first tick of each. A length change that arrives
 * in the off phase waits in the pending pair until EnterOnPhase takes it over at the off phase's
 * end. g_armed records whether the element is armed, so Enable arms it once and Disable cancels it
 * when the last output stops.
 */
#include "app_pulse.h"

#include <atomic>

#include "app_relay.h"
#include "vt_timer.h"

namespace {

// Period handed to VT_TIMER_SetTimeout, so every phase length counts expiries, one per tick.
constexpr std::uint32_t kTicksPerStep = 1;  // runtime ticks of 1 ms
constexpr std::uint32_t kOnPhase = 0;
constexpr std::uint32_t kOffPhase = 1;

// PulseOutput, with the pending pair (PulsePending) beside it.
struct PulseOutput {
    // kOnPhase or kOffPhase; Configure and EnterOnPhase return it to kOnPhase with counter 0.
    std::atomic<std::uint32_t> phase;
    std::atomic<std::uint32_t> on_ticks;
    std::atomic<std::uint32_t> off_ticks;
    // Ticks already spent in the current phase; Tick adds one before comparing, so the value it
    // works with runs 1 to the phase length.
    std::atomic<std::uint32_t> counter;
    // 1 while pending_on_ticks and pending_off_ticks wait for the end of the off phase; set only
    // by Change.
    std::atomic<std::uint32_t> pending;
    // 0 or 1, normalised by Enable, because Tick writes 1 - polarity as the on word.
    std::atomic<std::uint32_t> polarity;
    std::atomic<std::uint32_t> enabled;
    std::atomic<std::uint32_t> pending_on_ticks;
    std::atomic<std::uint32_t> pending_off_ticks;
};

// The single element shared by all outputs; g_armed mirrors whether it is armed.
VtTimerElement g_element;
PulseOutput g_outputs[APP_PULSE_OUTPUTS];
// True while the element is armed. Only the application task and the start-up change it, so an
// idle tick finds no pulse element to serve.
bool g_armed = false;
std::uint32_t g_armings = 0;  // for the test back door

constexpr auto kRelaxed = std::memory_order_relaxed;

void OffPhaseTick(PulseOutput& output, std::uint8_t relay, std::uint32_t counter);
void EnterOnPhase(PulseOutput& output);
bool AnyEnabled();

}  // namespace

void APP_PULSE_Initialize() {
    for (PulseOutput& output : g_outputs) {
        output.enabled.store(0, kRelaxed);
        output.phase.store(kOnPhase, kRelaxed);
        output.on_ticks.store(0, kRelaxed);
        output.off_ticks.store(0, kRelaxed);
        output.counter.store(0, kRelaxed);
        output.pending.store(0, kRelaxed);
        output.polarity.store(0, kRelaxed);
        output.pending_on_ticks.store(0, kRelaxed);
        output.pending_off_ticks.store(0, kRelaxed);
    }
    // Cancelled unconditionally, so start-up leaves the element disarmed whatever state it was in.
    VT_TIMER_CancelTimeout(&g_element);
    g_armed = false;
}

// Example with on 3 and off 2: ticks 1-3 are the on phase (on word written at tick 1, phase ends
// at counter 3), ticks 4-5 the off phase (off word at tick 4, EnterOnPhase at counter 2), and tick
// 6 starts the next period, so one period lasts on + off ticks.
void APP_PULSE_Tick() {
    for (std::uint8_t index = 0; index < APP_PULSE_OUTPUTS; ++index) {
        PulseOutput& output = g_outputs[index];
        if (output.enabled.load(std::memory_order_acquire) == 0) {
            continue;
        }
        const auto relay = static_cast<std::uint8_t>(index + 1);
        const std::uint32_t polarity = output.polarity.load(kRelaxed);
        const std::uint32_t counter = output.counter.load(kRelaxed) + 1;
        if (output.phase.load(kRelaxed) == kOnPhase) {
            const std::uint32_t on_ticks = output.on_ticks.load(kRelaxed);
            // An on length of 0 skips the on phase: this tick becomes the off phase's first, so
            // only the off word is written.
            if (on_ticks == 0) {
                OffPhaseTick(output, relay, 1);
            } else {
                // Only the phase's first tick writes the word; the relay keeps it for the rest of
                // the phase.
                if (counter == 1) {
                    APP_RELAY_SetWord(relay, 1 - polarity);
                }
                // At or past: a shortened on length must not let the counter run on to a wrap.
                if (counter >= on_ticks) {
                    output.phase.store(kOffPhase, kRelaxed);
                    output.counter.store(0, kRelaxed);
                } else {
                    output.counter.store(counter, kRelaxed);
                }
            }
            continue;
        }
        OffPhaseTick(output, relay, counter);
    }
}

// Writes no relay word: the next enabled tick counts as tick 1 of the on phase and writes it.
// Clearing pending keeps older parked lengths from overwriting these.
void APP_PULSE_Configure(std::uint8_t output, std::uint32_t on_ticks, std::uint32_t off_ticks) {
    if (output >= APP_PULSE_OUTPUTS) {
        return;
    }
    PulseOutput& pulse = g_outputs[output];
    pulse.pending.store(0, kRelaxed);
    pulse.phase.store(kOnPhase, kRelaxed);
    pulse.on_ticks.store(on_ticks, kRelaxed);
    pulse.off_ticks.store(off_ticks, kRelaxed);
    pulse.counter.store(0, kRelaxed);
}

// Example, on phase with counter 60 and on 100 changed to 40: the phase ends now, and the next
// tick is the off phase's first and writes the off word. With counter 30 the on phase simply runs
// on to 40. A longer on length just lets the count continue.
void APP_PULSE_Change(std::uint8_t output, std::uint32_t on_ticks, std::uint32_t off_ticks) {
    if (output >= APP_PULSE_OUTPUTS) {
        return;
    }
    PulseOutput& pulse = g_outputs[output];
    if (pulse.phase.load(kRelaxed) == kOffPhase) {
        pulse.pending_on_ticks.store(on_ticks, kRelaxed);
        pulse.pending_off_ticks.store(off_ticks, kRelaxed);
        pulse.pending.store(1, std::memory_order_release);
        return;
    }
    const std::uint32_t old_on_ticks = pulse.on_ticks.load(kRelaxed);
    pulse.on_ticks.store(on_ticks, kRelaxed);
    pulse.off_ticks.store(off_ticks, kRelaxed);
    if (on_ticks < old_on_ticks && pulse.counter.load(kRelaxed) >= on_ticks) {
        pulse.phase.store(kOffPhase, kRelaxed);
        pulse.counter.store(0, kRelaxed);
    }
}

// Leaves phase and counter alone, so an output stopped in the middle of a phase resumes there.
void APP_PULSE_Enable(std::uint8_t output, std::uint32_t polarity) {
    if (output >= APP_PULSE_OUTPUTS) {
        return;
    }
    g_outputs[output].polarity.store(polarity != 0 ? 1 : 0, kRelaxed);
    g_outputs[output].enabled.store(1, std::memory_order_release);
    if (!g_armed) {
        // Armed between two ticks with one tick to go: the output's first step comes with the
        // next tick, as with an element that never stops.
        VT_TIMER_SetTimeout(&g_element, APP_PULSE_Tick, kTicksPerStep, true, true);
        g_armed = true;
        ++g_armings;
    }
}

void APP_PULSE_Disable(std::uint8_t output) {
    if (output >= APP_PULSE_OUTPUTS) {
        return;
    }
    // Only the enabled flag changes; the relay word stays as the last tick wrote it.
    g_outputs[output].enabled.store(0, std::memory_order_release);
    if (g_armed && !AnyEnabled()) {
        VT_TIMER_CancelTimeout(&g_element);
        g_armed = false;
    }
}

std::uint32_t APP_PULSE_IsEnabled(std::uint8_t output) {
    return output < APP_PULSE_OUTPUTS ? g_outputs[output].enabled.load(kRelaxed) : 0;
}

bool APP_PULSE_IsTimerArmed_i() {
    return g_armed;
}

std::uint32_t APP_PULSE_GetArmCount_i() {
    return g_armings;
}

namespace {

// One tick of the off phase, counter being the tick's number in the phase.
void OffPhaseTick(PulseOutput& output, std::uint8_t relay, std::uint32_t counter) {
    output.phase.store(kOffPhase, kRelaxed);
    if (counter == 1) {
        APP_RELAY_SetWord(relay, output.polarity.load(kRelaxed));
    }
    const std::uint32_t off_ticks = output.off_ticks.load(kRelaxed);
    // An off length of 0 ends the phase at its first tick, since counter is at least 1.
    if (off_ticks == 0 || counter >= off_ticks) {
        EnterOnPhase(output);
    } else {
        output.counter.store(counter, kRelaxed);
    }
}

bool AnyEnabled() {
    for (const PulseOutput& output : g_outputs) {
        if (output.enabled.load(kRelaxed) != 0) {
            return true;
        }
    }
    return false;
}

// Counter 0 makes the next tick the on phase's first, which writes the on word. The parked lengths
// take effect only here, at a period boundary.
void EnterOnPhase(PulseOutput& output) {
    output.phase.store(kOnPhase, kRelaxed);
    output.counter.store(0, kRelaxed);
    if (output.pending.load(std::memory_order_acquire) != 0) {
        output.on_ticks.store(output.pending_on_ticks.load(kRelaxed), kRelaxed);
        output.off_ticks.store(output.pending_off_ticks.load(kRelaxed), kRelaxed);
        output.pending.store(0, kRelaxed);
    }
}

}  // namespace
