// Strategy families of the sensor calibration and the table that chooses them by sensor type.
//
// A state builds the strategy it needs on its own stack for one operation: each table entry is a
// scope function that builds its strategy class, runs the caller's body on it and returns the
// body's result. An empty entry means the type has no strategy of that family, and the state does
// its part of the step without one (a measuring operation or a check counts as successful).
//
// Stateless objects; application task, inside a main-loop pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "chem_phcal.h"

// ---- Information: the stored calibrations of a channel turned into display values -------------

class GetCalInfo_Sensor_Strategy_Interface {
  public:
    virtual ~GetCalInfo_Sensor_Strategy_Interface() = default;
    virtual bool RefreshCurrent(std::uint8_t channel) = 0;
    virtual bool RefreshHistory1(std::uint8_t channel) = 0;
    virtual bool RefreshHistory2(std::uint8_t channel) = 0;
    virtual bool RefreshHistory3(std::uint8_t channel) = 0;
    virtual bool RefreshHistory4(std::uint8_t channel) = 0;
    virtual bool RefreshLast(std::uint8_t channel) = 0;
};

// pH family (sensor types 0, 14, 16). Every operation returns true.
class GetCalInfo_Sensor_PH final : public GetCalInfo_Sensor_Strategy_Interface {
  public:
    // Slope in per cent (sensor information float 36), the value at the isothermal point (39) and
    // the isothermal pH limited to -2..20 (40) from the current slope (38), zero (37) and the
    // stored isothermal pH (56).
    bool RefreshCurrent(std::uint8_t channel) override;
    // One stored calibration each: skipped when the entry's presence byte is not 1; otherwise
    // recomputed from its points into its slope, slope %, offset and zero point.
    bool RefreshHistory1(std::uint8_t channel) override;
    bool RefreshHistory2(std::uint8_t channel) override;
    bool RefreshHistory3(std::uint8_t channel) override;
    bool RefreshHistory4(std::uint8_t channel) override;
    // The last calibration (always present): as the history entries, and its isothermal pH also
    // becomes the configured one (configuration float 0); the results go to the sensor values
    // 57, 58, 55, 56 too.
    bool RefreshLast(std::uint8_t channel) override;
};

// Stored calibration entries of a channel: 0-3 the history, 4 the last calibration.
inline constexpr std::uint8_t CAL_PH_ENTRY_LAST = 4;
inline constexpr std::uint8_t CAL_PH_ENTRIES = 5;
// Fills record from entry's items of channel: the configured values 1 and 2 (carried along), the
// entry's isothermal pH and its three points (pH, mV, temperature). False for an entry above 4
// or no record (nothing written).
bool CAL_PhLoadRecord(std::uint8_t channel, std::uint8_t entry, PhCalRecord* record);
// Slope and offset of record by entry's method byte: 2 the three-point fit (offset from its sums,
// 0 for a zero slope), any other the two-point slope and the one-point offset from point 1.
// False for an entry above 4 or no record.
bool CAL_PhRecompute(std::uint8_t channel, PhCalRecord* record, std::uint8_t entry);

// ---- Preparation before a calibration's first point -------------------------------------------

class PrepareCal_Sensor_Strategy_Interface {
  public:
    virtual ~PrepareCal_Sensor_Strategy_Interface() = default;
    virtual bool Prepare(std::uint8_t channel) = 0;
};

// pH: the last calibration's buffer values (sensor information floats 42 and 45) become the
// defaults of the new one (calibration floats 10 and 11). Returns true.
class PrepareCal_Sensor_PH final : public PrepareCal_Sensor_Strategy_Interface {
  public:
    bool Prepare(std::uint8_t channel) override;
};
// The other families prepare nothing.
class PrepareCal_NoWork : public PrepareCal_Sensor_Strategy_Interface {
  public:
    bool Prepare(std::uint8_t) override { return true; }
};
class PrepareCal_Sensor_O2 final : public PrepareCal_NoWork {};
class PrepareCal_Sensor_COND final : public PrepareCal_NoWork {};
class PrepareCal_Sensor_O2OPT final : public PrepareCal_NoWork {};
class PrepareCal_Sensor_O3 final : public PrepareCal_NoWork {};
class PrepareCal_Sensor_CO2HI final : public PrepareCal_NoWork {};
class PrepareCal_AnalogSensor_Temp final : public PrepareCal_NoWork {};

// ---- Measuring a point ------------------------------------------------------------------------

// Built with the start flag: 1 for the start pass of a point, 0 for every later pass.
class CalMea_Sensor_Strategy_Interface {
  public:
    explicit CalMea_Sensor_Strategy_Interface(std::uint32_t start_flag) : start_flag_(start_flag) {}
    virtual ~CalMea_Sensor_Strategy_Interface() = default;
    virtual bool MeasureFirstPoint(std::uint8_t channel) = 0;
    virtual bool MeasureSecondPoint(std::uint8_t channel) = 0;
    virtual bool MeasureProcessPoint(std::uint8_t channel) = 0;
    virtual bool MeasureThirdPoint(std::uint8_t) { return true; }
    virtual bool SpareStepA(std::uint8_t) { return true; }
    virtual bool SpareStepB(std::uint8_t) { return true; }
    virtual bool IsStable(std::uint8_t channel) = 0;
    // The reference the user has just confirmed (C:float:6) taken at once where the calculation
    // of point (0-2, the running point index) reads it, as the point's next later pass would take
    // it: C:float:5, and the point's own reference item in strategies that keep one. Nothing
    // where the point's reference is not entered. Default: C:float:6 into C:float:5.
    virtual void TakeEnteredReference(std::uint8_t point);

  protected:
    std::uint32_t start_flag_;
};

// ---- Calculating the calibration --------------------------------------------------------------

// Result codes of the Request operations (the sensor calculates).
enum CalRequestResult : std::uint8_t {
    CAL_REQUEST_DONE = 0,
    CAL_REQUEST_FAILED = 1,
    CAL_REQUEST_PENDING = 2,  // a sensor job was queued; its completion posts the command again
    CAL_REQUEST_COMM_ERROR = 3,
};

class DoCal_Sensor_Strategy_Interface {
  public:
    virtual ~DoCal_Sensor_Strategy_Interface() = default;
    virtual bool CalculateOnePoint(std::uint8_t channel) = 0;
    virtual bool CalculateTwoPoint(std::uint8_t channel) = 0;
    virtual bool CalculateProcess(std::uint8_t channel) = 0;
    virtual bool CheckResult(std::uint8_t channel) = 0;
    virtual std::uint8_t RequestOnePoint(std::uint8_t, std::uint8_t) { return 0; }
    virtual std::uint8_t RequestTwoPoint(std::uint8_t, std::uint8_t) { return 0; }
    virtual std::uint8_t RequestProcess(std::uint8_t, std::uint8_t) { return 0; }
    virtual bool SpareA(std::uint8_t) { return false; }
    virtual bool SpareB(std::uint8_t) { return false; }
    virtual bool CalculateThreePoint(std::uint8_t) { return false; }

  protected:
    std::uint32_t process_flag_ = 0;  // set by strategies that tell a process calibration apart
};

// ---- Scopes and the choice table --------------------------------------------------------------

template <class Interface>
using CalStrategyBody = bool (*)(Interface& strategy, void* context);
// Builds one strategy (a CalMea strategy with start_flag), runs body on it, returns its result.
template <class Interface>
using CalStrategyScope = bool (*)(std::uint32_t start_flag, CalStrategyBody<Interface> body,
                                  void* context);

template <class Interface, class Strategy>
bool CAL_BuildStrategy(std::uint32_t start_flag, CalStrategyBody<Interface> body, void* context) {
    if constexpr (std::is_constructible_v<Strategy, std::uint32_t>) {
        Strategy strategy{start_flag};
        return body(strategy, context);
    } else {
        Strategy strategy{};
        return body(strategy, context);
    }
}

// operation(Interface&) -> bool on the strategy scope builds; fallback when scope is empty.
template <class Interface, class Operation>
bool CAL_WithStrategy(CalStrategyScope<Interface> scope, std::uint32_t start_flag,
                      Operation&& operation, bool fallback) {
    if (scope == nullptr) {
        return fallback;
    }
    using Body = std::remove_reference_t<Operation>;
    return scope(
        start_flag,
        [](Interface& strategy, void* context) { return (*static_cast<Body*>(context))(strategy); },
        &operation);
}

// Selector of the temperature calibration of an analog input; it goes before the sensor type.
inline constexpr std::uint8_t CAL_SELECT_ANALOG_TEMP = 0xFF;

struct CalStrategyRow {
    std::uint8_t selector;  // sensor type, or CAL_SELECT_ANALOG_TEMP
    CalStrategyScope<GetCalInfo_Sensor_Strategy_Interface> info;
    CalStrategyScope<PrepareCal_Sensor_Strategy_Interface> prepare;
    CalStrategyScope<CalMea_Sensor_Strategy_Interface> measure;
    CalStrategyScope<DoCal_Sensor_Strategy_Interface> calculate;
};

inline constexpr std::size_t CAL_STRATEGY_ROWS = 23;  // types 0-21 and the temperature row
extern const CalStrategyRow CalStrategyTable[CAL_STRATEGY_ROWS];
// The row of selector; a row of empty entries for a type without one (above 21).
const CalStrategyRow& CAL_FindStrategies(std::uint8_t selector);
