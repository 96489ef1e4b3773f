// Calculation strategies of the command sensors: the sensor calculates, sensor job 56 hands it
// the calibration prepared in the calibration context.
#include "app_channel_sensor.h"
#include "cal_families.h"
#include "cal_readers.h"
#include "sensor_opto2.h"

namespace {

using cal::CalB;
using mea::GetB;
using mea::SetB;

void TakeEnteredReference() {
    mea::SetF(CAL_ITEM_REFERENCE, 0, mea::GetF(CAL_ITEM_REFERENCE_EDIT, 0));
}

}  // namespace

std::uint8_t DoCal_CommandSensor::RequestOnePoint(std::uint8_t channel, std::uint8_t) {
    if (!Prepare(channel, GetB(CAL_ITEM_POINTS_MODE, 0))) {
        return CAL_REQUEST_PENDING;  // neither 1-Point nor Process: no job
    }
    return Request(channel);
}

std::uint8_t DoCal_CommandSensor::RequestProcess(std::uint8_t channel, std::uint8_t unused) {
    return RequestOnePoint(channel, unused);
}

std::uint8_t DoCal_CommandSensor::Request(std::uint8_t channel) {
    APP_CHANNEL_RequestJob56(channel);
    return CAL_REQUEST_PENDING;  // the job's completion posts the calculation again
}

// ---- Optical oxygen ----

bool DoCal_Sensor_O2OPT::Prepare(std::uint8_t, std::uint8_t mode) {
    SENSOR_OPTO2_ClearCalResultFlags();  // no answer yet to this calibration
    SetB(CalB(11), 0, 3);
    if (mode == CAL_MODE_ONE_POINT) {
        SetB(CalB(20), 0, 2);
        return true;
    }
    if (mode == CAL_MODE_PROCESS) {
        TakeEnteredReference();
        const std::uint8_t source = GetB(CalB(25), 0);
        SetB(CalB(20), 0, source == 0 ? 4 : source == 1 ? 5 : source);
        return true;
    }
    return false;
}

std::uint8_t DoCal_Sensor_O2OPT::RequestTwoPoint(std::uint8_t channel, std::uint8_t) {
    SENSOR_OPTO2_ClearCalResultFlags();
    SetB(CalB(11), 0, 3);
    SetB(CalB(20), 0, 3);
    return Request(channel);
}

// The flags as the sensor answered them: its answer's copy in C:byte:23 is already 2.
bool DoCal_Sensor_O2OPT::CheckResult(std::uint8_t) {
    return (SENSOR_OPTO2_GetCalResultFlags() & 0x1Eu) == 0;
}

// ---- CO2 high range ----

bool DoCal_Sensor_CO2HI::Prepare(std::uint8_t, std::uint8_t mode) {
    SetB(CalB(11), 0, 2);
    if (mode == CAL_MODE_ONE_POINT) {
        SetB(CalB(17), 0, 3);
        return true;
    }
    if (mode == CAL_MODE_PROCESS) {
        TakeEnteredReference();
        SetB(CalB(17), 0, 2);
        return true;
    }
    return false;
}

bool DoCal_Sensor_CO2HI::CheckResult(std::uint8_t channel) {
    return (GetB(mea::SensorB(28), channel) & 0x1Fu) == 0;
}

// ---- TDL gas ----

bool DoCal_Sensor_TDL::Prepare(std::uint8_t, std::uint8_t mode) {
    SetB(CalB(11), 0, 2);
    if (mode != CAL_MODE_ONE_POINT && mode != CAL_MODE_PROCESS) {
        return false;
    }
    if (mode == CAL_MODE_PROCESS) {
        TakeEnteredReference();
    }
    const std::uint8_t unit = GetB(CAL_ITEM_UNIT, 0);
    if (unit >= 75 && unit <= 78) {
        // Gas 1 (75, 76) or gas 2 (77, 78); 0x10 marks the second quantity of each gas.
        const bool second = unit == 76 || unit == 78;
        const std::uint8_t command = mode == CAL_MODE_ONE_POINT ? 3 : 2;
        SetB(CalB(18), 0, static_cast<std::uint8_t>(command | (second ? 0x10 : 0)));
        SetB(CalB(19), 0, unit <= 76 ? 1 : 2);
    }
    return true;
}

bool DoCal_Sensor_TDL::CheckResult(std::uint8_t channel) {
    return GetB(mea::SensorB(38), channel) == 0;
}
