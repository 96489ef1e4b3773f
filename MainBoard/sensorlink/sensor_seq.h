// The sensor types' start-up steps 0, 5 and 6, the per-second polls that step 6 installs, the
// optical-O2 mode timer of step 5 and the ozone start-up timeout.
//
// Steps run from the channel's step list; a step 0 or 6 finishes at once, step 5 of an optical O2
// sensor posts CHANNEL_EVENT_STEP_DONE after 16 s. A poll (soft-timer slot 40 + channel, one
// second, main loop) requests the family's measurement job each second while CHANNEL_STATE is 5
// and switches itself off in the first second it is not; it does nothing in a second in which the
// connected position's interface (1 digital, 0 analog or none, 255 board) differs from the
// channel's configured one. Memory-page pH, oxygen and ozone polls ask for the hourly job 24
// when their counter reaches 3600 (a refused one keeps the counter and asks again next second).
//
// Threads: application task (the channel dispatch and APP_TIMER_RunExpired); no lock.
#pragma once

#include <cstdint>

// Step 0.
void SENSOR_SEQ_Step0PhMemory(std::uint8_t channel);
void SENSOR_SEQ_Step0Memory(std::uint8_t channel);
void SENSOR_SEQ_Step0CondMemory(std::uint8_t channel);
void SENSOR_SEQ_Step0Command(std::uint8_t channel);
void SENSOR_SEQ_Step0Co2Hi(std::uint8_t channel);
void SENSOR_SEQ_Step0Tdl(std::uint8_t channel);
void SENSOR_SEQ_Step0PhAnalog(std::uint8_t channel);
void SENSOR_SEQ_Step0O2Analog(std::uint8_t channel);
void SENSOR_SEQ_Step0O3Analog(std::uint8_t channel);
void SENSOR_SEQ_Step0CondAnalog(std::uint8_t channel);
// Step 5 of an optical O2 sensor: the mode bytes cleared, a 16 s timer (slot 36 + channel); at
// its end sensor 16-bit item 17 = 6 (configuration byte 33 = 1), 7 (= 2) or 5, the update job and
// CHANNEL_EVENT_STEP_DONE.
void SENSOR_SEQ_Step5OptO2(std::uint8_t channel);
void SENSOR_SEQ_OptO2ModeTimeout(std::uint8_t channel);
// Step 6: the first measurement job where the position's link kind fits, then the poll.
void SENSOR_SEQ_Step6OptO2(std::uint8_t channel);
void SENSOR_SEQ_Step6Co2Hi(std::uint8_t channel);
void SENSOR_SEQ_Step6CondCommand(std::uint8_t channel);
void SENSOR_SEQ_Step6Tdl(std::uint8_t channel);
void SENSOR_SEQ_Step6PhMemory(std::uint8_t channel);
void SENSOR_SEQ_Step6O2Memory(std::uint8_t channel);
void SENSOR_SEQ_Step6CondMemory(std::uint8_t channel);
void SENSOR_SEQ_Step6O3Memory(std::uint8_t channel);
void SENSOR_SEQ_Step6PhAnalog(std::uint8_t channel);
void SENSOR_SEQ_Step6O2Analog(std::uint8_t channel);
void SENSOR_SEQ_Step6CondAnalog(std::uint8_t channel);
void SENSOR_SEQ_Step6O3Analog(std::uint8_t channel);

// One second of a channel's poll.
void SENSOR_SEQ_PollPh(std::uint8_t channel);
void SENSOR_SEQ_PollO2(std::uint8_t channel);
void SENSOR_SEQ_PollO3(std::uint8_t channel);
void SENSOR_SEQ_PollCond(std::uint8_t channel);
void SENSOR_SEQ_PollOptO2(std::uint8_t channel);
void SENSOR_SEQ_PollCo2Hi(std::uint8_t channel);
void SENSOR_SEQ_PollTdl(std::uint8_t channel);

// The ozone start-up timeout: countdown 300 s, slot 38 + channel (one second, periodic, main
// loop); at 0 the start-up flag becomes 0 and the slot stops. A new call restarts the 300 s.
void SENSOR_SEQ_ArmStateTimeout(std::uint8_t channel);
void SENSOR_SEQ_StateTimeoutTick(std::uint8_t channel);

// The query whether a TDL sensor's diagnostic download runs on channel (non-zero: running); none
// (the default) reports none running. Start-up; tests.
using SensorDownloadQuery = std::uint8_t (*)(std::uint8_t channel);
void SENSOR_SEQ_SetDownloadQuery(SensorDownloadQuery query);

// Fills the sensor link's entries of the channel's step handler table (with the step-1
// parameter set-ups, SENSOR_SEQ_InitStep1Params). Start-up (from the sensor
// link's registration); tests.
void SENSOR_SEQ_RegisterHandlers();
