// Temperature evaluation and statistics: the process temperature of an analog channel from the
// resistance of its temperature element (or a fixed value, or the other channel), the counting of
// cleaning-in-place (CIP) and sterilisation-in-place (SIP) cycles into the sensor's cycle
// counters, and the highest temperature the sensor has seen with its date.
//
// The measurement's preprocessing calls, for each update of a channel (about once a second), in
// this order: APP_TEMP_UpdateChannel (analog mode only), APP_TEMP_CountCycle (types that count
// cycles), APP_TEMP_TrackMaximum, so that all three work on the temperature of the same update.
// One call is one step of the cycle detectors: 60 steps make a minute.
//
// Data items (channel 0..1): a sensor item n is block 1 float n, a sensor byte item block 1 type
// 1, a sensor 16-bit item block 1 type 2, a configuration byte item block 0 type 1, a
// sensor-information item block 3 float, a calibration-context byte item block 2 type 1.
//   sensor item 1          resistance of the temperature element, ohms (the analog input's)
//   sensor byte item 1     the board's status of that resistance, 0 valid
//   sensor byte item 10    TempElementClass found for the element (0 after the source is loaded)
//   sensor item 10         process temperature, degrees Celsius
//   sensor byte item 18    its status: 0 valid, 1 above range, 2 below range, 3 invalid
//   sensor item 20         highest temperature seen; sensor 16-bit item 6 the day number of it
//   sensor 16-bit 0, 1     the sensor's CIP and SIP cycle counters
//   configuration byte 0   TEMP_SOURCE of the channel
//   sensor-information 2   NTC offset, degrees Celsius; 5 and 6 RTD factor and offset (ohms)
//   cal.-context byte 6    kind of the running calibration (3 and 4 measure the element)
//
// Threads: application task, within a main-loop pass; no lock.
#pragma once

#include <cstdint>

// TEMP_SOURCE of a channel (parameter 144).
enum TempSource : std::uint8_t {
    TEMP_SOURCE_AUTO = 0,  // the element, its class found from the resistance
    TEMP_SOURCE_PT100 = 1,
    TEMP_SOURCE_PT1000 = 2,
    TEMP_SOURCE_NTC22K = 3,
    TEMP_SOURCE_FIXED = 4,  // the channel's fixed temperature (parameter 145)
    TEMP_SOURCE_OTHER_CHANNEL = 5,
};

// TempElementClass (sensor byte item 10).
enum TempElementClass : std::uint8_t {
    TEMP_ELEMENT_NONE = 0,  // input open
    TEMP_ELEMENT_PT100 = 1,
    TEMP_ELEMENT_PT1000 = 2,
    TEMP_ELEMENT_NTC22K = 3,
};

inline constexpr std::uint16_t APP_TEMP_CYCLE_COUNT_MAX = 254;
inline constexpr std::uint16_t APP_TEMP_LOCKOUT_MINUTES = 120;

// The view of one cycle detector that its caller builds for each step; the words it points to
// keep the detector's state between steps.
struct CycleDetector {
    float value;                  // the measured value of this step
    std::uint16_t enabled;        // the cycle limit of the counter; 0 = detection off
    std::uint16_t maximum;        // the count does not grow beyond it
    std::uint16_t* count;         // incremented by a detected cycle
    float threshold;              // a cycle starts when the value is above it
    float low_threshold;          // threshold - hysteresis: a started cycle goes on above it
    std::uint16_t lockout;        // minutes after a counted cycle during which none is counted
    std::uint16_t duration;       // minutes the value must stay up for a cycle to count
    std::uint32_t* locked;        // 1 during the lock-out
    std::uint32_t* step_counter;  // steps counted in the current phase
};

// The argument of APP_TEMP_CountCycle, filled by the preprocessing from the channel's
// configuration block.
struct TempCycleSettings {
    float cip_threshold;  // degrees Celsius
    float sip_threshold;
    float cip_hysteresis;
    float sip_hysteresis;
    std::uint16_t cip_limit;  // 0 = no CIP counting
    std::uint16_t sip_limit;  // 0 = no SIP counting
    std::uint8_t channel;
    std::uint16_t cip_duration;  // minutes
    std::uint16_t sip_duration;
};

// TempStatistics: eleven words per channel, index = channel. All start at 0 and are cleared when a
// sensor is accepted (APP_TEMP_ResetStatistics).
struct TempStatistics {
    std::uint32_t cip_state[2];           // 0 idle, 1 a counted CIP cycle pending, 2 write it now
    std::uint32_t cip_step_counter[2];    // of the CIP detector
    std::uint32_t max_tick_counter[2];    // calls since the maximum was last written out (type 0)
    std::uint32_t cip_pending[2];         // CIP cycles counted and not yet written
    std::uint32_t sip_locked[2];          // of the SIP detector
    std::uint32_t ozone_step_counter[2];  // the ozone detector's (measurement engine)
    std::uint32_t sip_step_counter[2];
    std::uint32_t cip_counted[2];  // 1 from a CIP count until the CIP lock-out ends
    std::uint32_t cip_locked[2];
    std::uint32_t ozone_locked[2];  // the ozone detector's (measurement engine)
    std::uint32_t max_changed[2];   // 2 when sensor item 20 rose since the last write-out
};

// Start values: every statistics word 0. Start-up.
void APP_TEMP_Initialize();
// The statistics words; they live for the program. Application task.
TempStatistics* APP_TEMP_GetStatistics();
// All eleven words of channel 0..1 to 0; nothing for another channel.
void APP_TEMP_ResetStatistics(std::uint8_t channel);

// The process temperature of channel 0..1: sensor item 10 and its status (sensor byte item 18)
// from APP_TEMP_FromResistance with the channel's resistance (sensor item 1) and source
// (configuration byte item 0). Nothing for another channel.
void APP_TEMP_UpdateChannel(std::uint8_t channel);
// The temperature (degrees Celsius) for resistance (ohms) by source, with *status 0 valid, 1 above
// range, 2 below range, 3 invalid (none allowed). First the element class is found and stored
// (sensor byte item 10): below 2000 ohms with a stored class 0-2 a Pt100 below 500 ohms, else a
// Pt1000; otherwise an NTC below 350000 ohms, else none (so an NTC stays one when hot). Then:
//   0 auto: by that class (Pt1000 curve; a Pt100 at 10 x R; NTC curve for NTC and none);
//   1 Pt100: as 2 with 10 x R;  2 Pt1000: 200.0 with status 1 from 350000 ohms, else the curve;
//   3 NTC curve;  4 the fixed temperature;  5 the other channel: a digital one's sensor item 10
//   and status (status 3 while it is not ready), an analog one's element by its own source; a
//   source-5 lookup that reaches an analog channel whose own source is 5 gives that channel's
//   last temperature with status 3 (the pair would otherwise look each other up without end);
//   any other source 0.0 with status 0.
// Sources 4 and 5 act as 0 while the channel's calibration runs (CalRunningFlags) with
// calibration kind 3 or 4.
// Sources 0-3 give 0.0 with the board's status when it marks the resistance. The NTC curve
// (22 kilohm, Steinhart-Hart, plus the NTC offset) is valid from -30 to 140, the RTD curve (R x
// factor + offset) from -40 to 200 degrees Celsius; a non-finite result has status 3. 0.0 with
// status 3 for a channel above 1.
float APP_TEMP_FromResistance(std::uint8_t channel, float resistance, std::uint8_t source,
                              std::uint8_t* status);
// One step of the channel's CIP and SIP detection (lock-out 120 minutes, count at most 254); an
// invalid temperature (status 3) suspends both. A SIP cycle is written into sensor 16-bit item 1
// at once; a CIP cycle is kept pending through its lock-out and written into item 0 when it ends,
// unless a SIP cycle began meanwhile (a SIP cycle heats above the CIP threshold too). Each write
// requests the statistics job. Nothing for a channel above 1 or none.
void APP_TEMP_CountCycle(const TempCycleSettings* settings);
// One step of one detector: detection off clears it; during a lock-out the steps are counted until
// lockout x 60 have passed (the step after them starts from counter 1); otherwise steps above the
// threshold (then above the low threshold) are counted, and duration x 60 of them count a cycle
// and start the lock-out. A NaN value is not above a threshold. Nothing for none or missing words.
void APP_TEMP_CycleStep(const CycleDetector* detector);
// One step of the maximum tracking of channel 0..1: a temperature above sensor item 20 becomes it.
// For a configured pH sensor (type 0) the date (16-bit item 6, today's day number; 2009-01-01 for
// an unset clock) and the statistics job follow at every 61st call when the maximum rose; for other
// types at once.
void APP_TEMP_TrackMaximum(std::uint8_t channel);
