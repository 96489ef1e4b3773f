// What the UI step needs of the application core's key scanner and channel state machine, in one
// place: the key word, the scanner's reset, the current screen id the core reads, and each
// channel's prompt-shown flag and active mode. Also the electronics calibration's end on a sensor
// change and the calibration hold timers' callbacks.
//
// Threads: application task.
#pragma once

#include <cstdint>

namespace ui_keys {

// Resets the key scanner (and arms its soft-timer slot 1).
void Reset();
// Takes the scanner's pending key word: true and *word when one was pending.
bool TakeWord(std::uint32_t* word);
// Tells the application core the id of the screen shown.
void PublishScreen(std::uint32_t screen);
// The channel's prompt-shown flag: set when the UI takes one of its prompts.
void SetPromptShown(std::uint32_t channel);
bool PromptShown(std::uint8_t channel);
// The channel's active mode (1 digital sensor).
std::uint8_t ActiveMode(std::uint8_t channel);
// A sensor change ends the channel's electronics calibration: status icon 0 goes, the channel's
// calibration hold timer (slot 28 + channel) runs its hold release again in 20 s from the main
// loop.
void EndElectronicsCalibration(std::uint8_t channel);
// The same sensor change puts the calibration items of a resistance calibration (electronics
// method item 0) back: no range under calibration, and for the conductivity types 5 and 6 sensor
// switch 47 to 0 with the channel's update job. Nothing for a temperature calibration.
void ResetElectronicsCalibrationItems(std::uint8_t channel);

}  // namespace ui_keys

// Callbacks of the calibration hold timers of channel 1 and 2 (soft-timer ids 27 and 28): clear
// the calibration hold of that channel when it is held.
void UI_Cal_ReleaseHoldCh1();
void UI_Cal_ReleaseHoldCh2();
