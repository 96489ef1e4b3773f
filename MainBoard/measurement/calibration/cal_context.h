// Sensor calibration: one calibration command of class CAL_CLASS_SENSOR run for one channel.
//
// The main loop takes at most one command a pass from CalCommandQueue and hands a sensor command
// to Sensor_Controller::Run, which builds a Sensor_Calibration_Context on the stack and calls
// Handle. The context checks the channel's sensor board, picks the state of the command's code
// from CalStateTable and runs it; the state picks the strategies of the channel's sensor type
// (cal_strategy.h). Everything that lasts from command to command lives in the globals below and
// in the calibration-context items (cal_items.h): one calibration runs in the device at a time.
//
// Outcomes go to the screens as UI events in GuiEventQueue (a full ring drops the new event);
// follow-up commands go into CalCommandQueue (a full ring loses its oldest command, which is
// named in a debug line).
//
// Threads: application task only, inside a main-loop pass; no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_link.h"
#include "app_queue.h"
#include "cal_strategy.h"

// ---- Globals (zero at start; CAL_ResetGlobals_i for tests) -----------------------------------
// CalElapsedSeconds (seconds since the last start) lives with its counter, APP_CAL_CountTick.

extern std::uint8_t CalPointIndex;  // point being measured, 0-4, from the start code
extern std::uint32_t CalStartPass;  // 1 while the start pass of a point measures

// Soft-timer slot of the seconds counter: armed by every start, never stopped.
inline constexpr std::uint32_t CAL_COUNT_PERIOD_S = 1;
// Passes after which an automatic stability decision gives up.
inline constexpr std::uint16_t CAL_STABILITY_PASS_MAX = 300;

// The reference the user has just confirmed on a point page (C:float:6) taken at once into what
// the running point's calculation reads (the strategy's TakeEnteredReference for the point that
// a measuring pass of the points mode and CalPointIndex measures, chosen as that pass chooses
// it), so a Next at once uses it as a Next after the next measuring pass does. Process
// calibrations take it at their calculation; a point where no pass measures, nothing.
void CAL_TakeEnteredReference(std::uint8_t channel);

// ---- Context and states -----------------------------------------------------------------------

class Sensor_Calibration_Context {
  public:
    virtual ~Sensor_Calibration_Context() = default;
    // Runs command: when the channel's board is not connected, {EVT_BOARD_COMM_ERROR, channel}
    // and nothing else; otherwise the state of the command's code (CAL_CMD_LEAVE and unknown
    // codes: nothing).
    virtual void Handle(const AppEvent& command);
    // The command being run (valid during Handle).
    const AppEvent& Command() const { return *command_; }

  private:
    const AppEvent* command_ = nullptr;
};

class Sensor_Calibration_State {
  public:
    virtual ~Sensor_Calibration_State() = default;
    virtual void Execute(Sensor_Calibration_Context& context, std::uint8_t channel) = 0;
    virtual void Spare() = 0;  // no state does anything here
};

// Start of point n (code CAL_CMD_START + n): arms the seconds counter, clears it, sets
// CalPointIndex and runs the start pass of Cal_State_CalMea.
class Cal_State_StartCal final : public Sensor_Calibration_State {
  public:
    void Execute(Sensor_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}
};
// A measuring pass: the start pass (a start code) or one pass per fresh data-ready event.
class Cal_State_CalMea final : public Sensor_Calibration_State {
  public:
    void Execute(Sensor_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}

  private:
    bool Measure(std::uint8_t channel);
    CalMea_Sensor_Strategy_Interface* strategy_ = nullptr;
    std::uint8_t sensor_type_ = 0;
};
// Accepts or rejects the current point by the points mode and the input status.
class Cal_State_RecordPoint final : public Sensor_Calibration_State {
  public:
    void Execute(Sensor_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}
};
// Calculates the calibration (here, or by the sensor for types 12, 17 and 21).
class Cal_State_DoCal final : public Sensor_Calibration_State {
  public:
    void Execute(Sensor_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}

  private:
    void Computed(bool computed, bool release_wait);
    void ByTheSensor(const AppEvent& command, std::uint8_t channel);
    void HereAndNow(std::uint8_t channel, bool temperature);
    DoCal_Sensor_Strategy_Interface* strategy_ = nullptr;
    std::uint8_t sensor_type_ = 0;
};
// Saves the calculated calibration: into the sensor by a sensor job (digital), or into the
// parameter store followed by the wait for its commit (analog). See cal_save.h.
class Cal_State_SaveCal final : public Sensor_Calibration_State {
  public:
    void Execute(Sensor_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}
};
// Refreshes the calibration information of a pH-family channel, then the channel's value checks
// (ALARM_CMD_CHECK_VALUES), except for digital pH sensors that compensate themselves.
class Cal_State_GetCalInfo final : public Sensor_Calibration_State {
  public:
    void Execute(Sensor_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}

  private:
    GetCalInfo_Sensor_Strategy_Interface* strategy_ = nullptr;
    std::uint8_t sensor_type_ = 0;
};
// Prepares a calibration before its first point (only the pH family does work).
class Cal_State_PrepareCal final : public Sensor_Calibration_State {
  public:
    void Execute(Sensor_Calibration_Context& context, std::uint8_t channel) override;
    void Spare() override {}

  private:
    PrepareCal_Sensor_Strategy_Interface* strategy_ = nullptr;
    std::uint8_t sensor_type_ = 0;
};

// The state of each command code: codes first..last run the state that run builds on its stack.
struct CalStateRow {
    std::uint32_t first;
    std::uint32_t last;
    void (*run)(Sensor_Calibration_Context& context, std::uint8_t channel);
};
inline constexpr std::size_t CAL_STATE_ROWS = 7;
extern const CalStateRow CalStateTable[CAL_STATE_ROWS];

// ---- Helpers shared by the states, the save routines and the strategies ----------------------

// Posts {code, argument, 0, 0} into GuiEventQueue (a full ring drops it).
void CAL_PostResult(std::uint32_t code, std::uint32_t argument = 0);
// Puts command into CalCommandQueue; when the ring was full its oldest command is lost and named
// in a debug line. Result of APP_QUEUE_Put.
std::uint8_t CAL_PostCommand(const AppEvent& command);
// Releases the screens' wait timer (UI_WaitTimer): it neither runs nor reports any more.
void CAL_ReleaseWaitTimer();
// The channel's detected sensor type (0 for an unknown channel).
std::uint8_t CAL_SensorType(std::uint8_t channel);
// The channel's configured interface is the digital one.
bool CAL_IsDigital(std::uint8_t channel);
// CAL_ITEM_UNIT is degC or degF on a channel whose interface is not digital.
bool CAL_IsAnalogTemperature(std::uint8_t channel);

// ---- Test back doors --------------------------------------------------------------------------

// CalPointIndex, CalStartPass and CalElapsedSeconds to 0; the link queue restored.
void CAL_ResetGlobals_i();
// The function the digital save queues its sensor job with; none restores APP_LINK_QueueRequest.
using CalLinkQueueFunction = std::uint8_t (*)(LinkRequest request);
void CAL_SetLinkQueue_i(CalLinkQueueFunction queue);
std::uint8_t CAL_QueueLinkRequest(LinkRequest request);
