// The pH family's measuring and calculation strategies (sensor types 0, 14 and 16).
//
// Stack objects for one call; everything that lasts is in the calibration-context items and in
// CalStabilityRing (cal_readers.h). Application task, inside a main-loop pass.
#pragma once

#include <cstdint>

#include "app_data.h"
#include "cal_strategy.h"

// Readings by calibration unit: pH (1) the electrode's pH, ORP (2) and mV (29) the redox
// potential, degC (3) and degF (4) the temperature, 37-41 the dissolved CO2 of a type-16 sensor
// (process points only). Every reading returns true; unusable inputs show as input status 3.
class CalMea_Sensor_PH final : public CalMea_Sensor_Strategy_Interface {
  public:
    using CalMea_Sensor_Strategy_Interface::CalMea_Sensor_Strategy_Interface;
    // Unit pH: the pH reading, its copy into point 1 and point 1's buffer step; units 2 and 29 the
    // redox reading; 3 and 4 the temperature reading; other units nothing (true).
    bool MeasureFirstPoint(std::uint8_t channel) override;
    // The pH reading, its copy into the point and the point's buffer step, whatever the unit.
    bool MeasureSecondPoint(std::uint8_t channel) override;
    bool MeasureThirdPoint(std::uint8_t channel) override;
    // Unit 2: the redox reading becomes the process reading; 37-41 the CO2 reading, other units
    // the pH reading, copied into point 1 and made the process reference.
    bool MeasureProcessPoint(std::uint8_t channel) override;
    // Spread of the window's samples against the stability setting's fixed limit. A window of 0
    // or one larger than the ring is never stable (the state's pass limit ends the point).
    bool IsStable(std::uint8_t channel) override;
    // With no buffer table (the user enters the buffer) the entry becomes the shown reference and
    // the point's buffer value; redox and temperature points and recognised buffers: nothing.
    void TakeEnteredReference(std::uint8_t point) override;

    // Where a point's reading and buffer go.
    struct PointItems {
        DataItemId mv;
        DataItemId temperature;
        DataItemId ph;
        DataItemId ph_status;
        DataItemId buffer_at_t;
        DataItemId buffer_nominal;
        DataItemId buffer_status;
    };

  private:
    bool PhReading(std::uint8_t channel);
    bool RedoxReading(std::uint8_t channel);
    bool TemperatureReading(std::uint8_t channel);
    bool Co2Reading(std::uint8_t channel);
    bool PhPoint(std::uint8_t channel, const PointItems& point);
    bool BufferStep(std::uint8_t channel, const PointItems& point);
    bool RecognizeBuffer(std::uint8_t channel);
};

// Fixed stability limits on max - min by stability setting (1 Low .. 4); above 4 as Low.
float CAL_PhStabilityLimit(std::uint8_t setting);

class DoCal_Sensor_PH final : public DoCal_Sensor_Strategy_Interface {
  public:
    // Unit pH: one-point buffer calibration keeping the slope; 2 and 29: redox offset; 3 and 4:
    // the temperature offset of a digital sensor; other units nothing. The history record follows
    // whatever the result.
    bool CalculateOnePoint(std::uint8_t channel) override;
    // Slope and offset from points 1 and 2 (at least 60 mV apart, different buffers).
    bool CalculateTwoPoint(std::uint8_t channel) override;
    // Unit 2: redox offset; 37-41: zero point from a reference CO2 value (type 16); other units:
    // one-point pH calibration on the user's reference pH.
    bool CalculateProcess(std::uint8_t channel) override;
    // Unit 2: the new redox offset within +-200 mV; 29: within +-1000 mV; other units true.
    bool CheckResult(std::uint8_t channel) override;
    // Least-squares fit of points 1-3 (every pair at least 60 mV and 1.5 pH apart).
    bool CalculateThreePoint(std::uint8_t channel) override;
};

// Method byte of a pH-family calculation from the unit, the points mode and the buffer set.
std::uint8_t CAL_PhMethod(std::uint8_t unit, std::uint8_t points_mode, std::uint8_t buffer_set);
// The transmitter's serial value: (first character - 65, as an unsigned byte) x 10^9 plus the
// decimal integer the following characters start with. At most `length` characters are read; a
// NUL ends the text.
std::int64_t CAL_SerialValue(const char* serial, std::size_t length);
// Writes the history record of the channel's sensor (digital pH sensors with kind bytes 2/1/1 or
// 2/1/4 only; nothing for others).
void CAL_PhWriteHistory(std::uint8_t channel);
