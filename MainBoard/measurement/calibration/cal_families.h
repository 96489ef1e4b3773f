// Measuring and calculation strategies of the oxygen, ozone, conductivity and temperature
// calibrations, and of the command sensors that calculate their calibration themselves (optical
// oxygen, CO2 high range, TDL gas). The choice table (cal_strategy_table.cpp) builds them.
//
// Measuring strategies read the averaged inputs A[k] of the channel, write the reading in the
// calibration unit into CAL_ITEM_VALUE / CAL_ITEM_VALUE_STATUS and record in the calibration
// context what the calculation needs. Unusable inputs set CAL_ITEM_INPUT_STATUS to 3; none of them
// fails (every operation returns true).
//
// Calculation strategies return false for a rejected calibration and then have written only
// their bookkeeping items, never a half result into C:float:0 or C:float:2.
//
// Stateless objects; application task, inside a main-loop pass.
#pragma once

#include <cstdint>

#include "app_data.h"
#include "cal_strategy.h"

// Calibration-context text n (C:text:n): the date and time-of-day pairs of the command sensors.
constexpr DataItemId CAL_TextId(std::uint8_t n) {
    return APP_DATA_StringId(DD_BLOCK_CALCONTEXT, 2, n);
}

// Nominal resistance (ohm) of a 1000-ohm platinum element at t degC.
float CAL_NominalResistance(float t);
// Integer part of value + 0.5, limited to 0..limit first; not a number gives 0.
std::uint32_t CAL_RoundClamped(float value, std::uint32_t limit);

// ---- Measuring --------------------------------------------------------------------------------

// Amperometric oxygen (types 1, 2, 3, 15). First and process point: the oxygen reading in the
// calibration unit; C:float:9 the raw current (also the stability sample), C:float:10 the
// temperature; window 60.
class CalMea_Sensor_O2 final : public CalMea_Sensor_Strategy_Interface {
  public:
    using CalMea_Sensor_Strategy_Interface::CalMea_Sensor_Strategy_Interface;
    bool MeasureFirstPoint(std::uint8_t channel) override;
    bool MeasureSecondPoint(std::uint8_t) override { return true; }
    bool MeasureProcessPoint(std::uint8_t channel) override { return MeasureFirstPoint(channel); }
    // Relative limit: the spread of the window at most |newest sample| / 256.
    bool IsStable(std::uint8_t channel) override;
};

// Ozone (type 13): dissolved ozone for units 5-8 only; stability as oxygen.
class CalMea_Sensor_O3 final : public CalMea_Sensor_Strategy_Interface {
  public:
    using CalMea_Sensor_Strategy_Interface::CalMea_Sensor_Strategy_Interface;
    bool MeasureFirstPoint(std::uint8_t channel) override;
    bool MeasureSecondPoint(std::uint8_t) override { return true; }
    bool MeasureProcessPoint(std::uint8_t channel) override { return MeasureFirstPoint(channel); }
    bool IsStable(std::uint8_t channel) override;
};

// Conductivity (types 5-8) and its temperature element (units 3, 4). Each point keeps its own
// reference (C:float:8, C:float:9) and copies of the reading.
class CalMea_Sensor_COND final : public CalMea_Sensor_Strategy_Interface {
  public:
    using CalMea_Sensor_Strategy_Interface::CalMea_Sensor_Strategy_Interface;
    bool MeasureFirstPoint(std::uint8_t channel) override;
    bool MeasureSecondPoint(std::uint8_t channel) override;
    bool MeasureProcessPoint(std::uint8_t channel) override { return MeasureFirstPoint(channel); }
    bool IsStable(std::uint8_t) override { return true; }
    // The entry into C:float:5 and the point's reference (C:float:8 or C:float:9).
    void TakeEnteredReference(std::uint8_t point) override;
};

// Optical oxygen (type 12): the sensor's value of the calibration unit and what the sensor needs
// for its own calculation (pressure word C:word:5, humidity byte C:byte:24, stamps C:text:1/2).
class CalMea_Sensor_O2OPT final : public CalMea_Sensor_Strategy_Interface {
  public:
    using CalMea_Sensor_Strategy_Interface::CalMea_Sensor_Strategy_Interface;
    bool MeasureFirstPoint(std::uint8_t channel) override;
    bool MeasureSecondPoint(std::uint8_t channel) override;
    bool MeasureProcessPoint(std::uint8_t channel) override { return MeasureFirstPoint(channel); }
    bool IsStable(std::uint8_t) override { return true; }
};

// CO2 high range (type 17): the sensor's value and unit code; stamps C:text:3/4.
class CalMea_Sensor_CO2HI final : public CalMea_Sensor_Strategy_Interface {
  public:
    using CalMea_Sensor_Strategy_Interface::CalMea_Sensor_Strategy_Interface;
    bool MeasureFirstPoint(std::uint8_t channel) override;
    bool MeasureSecondPoint(std::uint8_t) override { return true; }
    bool MeasureProcessPoint(std::uint8_t channel) override { return MeasureFirstPoint(channel); }
    bool IsStable(std::uint8_t) override { return true; }
};

// TDL gas (type 21), units 75-78: the value and its deviation from the reference (C:float:10,
// status C:byte:20); stamps C:text:5/6.
class CalMea_Sensor_TDL final : public CalMea_Sensor_Strategy_Interface {
  public:
    using CalMea_Sensor_Strategy_Interface::CalMea_Sensor_Strategy_Interface;
    bool MeasureFirstPoint(std::uint8_t channel) override;
    bool MeasureSecondPoint(std::uint8_t) override { return true; }
    bool MeasureProcessPoint(std::uint8_t channel) override { return MeasureFirstPoint(channel); }
    bool IsStable(std::uint8_t) override { return true; }
};

// Temperature calibration of an analog input: feeds the two shared rings of filter set C (slot 0
// the element's raw reading, slot 1 the temperature) and reads their newest samples. Each point
// keeps its own reference (C:float:7, C:float:8).
class CalMea_AnalogSensor_Temp final : public CalMea_Sensor_Strategy_Interface {
  public:
    using CalMea_Sensor_Strategy_Interface::CalMea_Sensor_Strategy_Interface;
    bool MeasureFirstPoint(std::uint8_t channel) override;
    bool MeasureSecondPoint(std::uint8_t channel) override;
    bool MeasureProcessPoint(std::uint8_t channel) override { return MeasureFirstPoint(channel); }
    bool IsStable(std::uint8_t) override { return true; }
    // The entry into C:float:5 and the point's reference (C:float:7 or C:float:8).
    void TakeEnteredReference(std::uint8_t point) override;
};

// ---- Calculation ------------------------------------------------------------------------------

// Amperometric oxygen: a new slope (C:byte:14 = 0) or zero current (1) from the recorded point.
class DoCal_Sensor_O2 final : public DoCal_Sensor_Strategy_Interface {
  public:
    bool CalculateOnePoint(std::uint8_t channel) override;
    bool CalculateTwoPoint(std::uint8_t) override { return true; }
    bool CalculateProcess(std::uint8_t channel) override;
    bool CheckResult(std::uint8_t channel) override;

  private:
    bool Calculate(std::uint8_t channel);
};

// Ozone: a one-point calibration always computes the zero current.
class DoCal_Sensor_O3 final : public DoCal_Sensor_Strategy_Interface {
  public:
    bool CalculateOnePoint(std::uint8_t channel) override;
    bool CalculateTwoPoint(std::uint8_t) override { return true; }
    bool CalculateProcess(std::uint8_t channel) override;
    bool CheckResult(std::uint8_t channel) override;

  private:
    bool Calculate(std::uint8_t channel);
};

// Conductivity: cell factor and zero of g = factor x (rho - zero); for units 3, 4 gain and offset
// of the sensor's temperature element.
class DoCal_Sensor_COND final : public DoCal_Sensor_Strategy_Interface {
  public:
    bool CalculateOnePoint(std::uint8_t channel) override;
    bool CalculateTwoPoint(std::uint8_t channel) override;
    bool CalculateProcess(std::uint8_t channel) override;
    bool CheckResult(std::uint8_t channel) override;

  private:
    bool OnePoint(std::uint8_t channel);
};

// Analog temperature input: gain C:float:20 and offset C:float:21 of the element (kind
// C:byte:23: 1 a 100-ohm element, 3 a plain temperature offset).
class DoCal_AnalogSensor_Temp final : public DoCal_Sensor_Strategy_Interface {
  public:
    bool CalculateOnePoint(std::uint8_t channel) override;
    bool CalculateTwoPoint(std::uint8_t channel) override;
    bool CalculateProcess(std::uint8_t) override { return true; }
    bool CheckResult(std::uint8_t) override { return true; }
};

// The command sensors: their Request operations prepare the items the sensor job sends, request
// job 56 and return CAL_REQUEST_PENDING; CheckResult reads the sensor's result flags.
class DoCal_CommandSensor : public DoCal_Sensor_Strategy_Interface {
  public:
    bool CalculateOnePoint(std::uint8_t) override { return true; }
    bool CalculateTwoPoint(std::uint8_t) override { return true; }
    bool CalculateProcess(std::uint8_t) override { return true; }
    std::uint8_t RequestOnePoint(std::uint8_t channel, std::uint8_t) override;
    std::uint8_t RequestProcess(std::uint8_t channel, std::uint8_t) override;

  protected:
    // Prepares the items of points mode; false when the mode is neither 1-Point nor Process.
    virtual bool Prepare(std::uint8_t channel, std::uint8_t mode) = 0;
    std::uint8_t Request(std::uint8_t channel);
};
class DoCal_Sensor_O2OPT final : public DoCal_CommandSensor {
  public:
    std::uint8_t RequestTwoPoint(std::uint8_t channel, std::uint8_t) override;
    bool CheckResult(std::uint8_t channel) override;

  private:
    bool Prepare(std::uint8_t channel, std::uint8_t mode) override;
};
class DoCal_Sensor_CO2HI final : public DoCal_CommandSensor {
  public:
    std::uint8_t RequestTwoPoint(std::uint8_t, std::uint8_t) override { return CAL_REQUEST_FAILED; }
    bool CheckResult(std::uint8_t channel) override;

  private:
    bool Prepare(std::uint8_t channel, std::uint8_t mode) override;
};
class DoCal_Sensor_TDL final : public DoCal_CommandSensor {
  public:
    std::uint8_t RequestTwoPoint(std::uint8_t, std::uint8_t) override { return CAL_REQUEST_FAILED; }
    bool CheckResult(std::uint8_t channel) override;

  private:
    bool Prepare(std::uint8_t channel, std::uint8_t mode) override;
};
