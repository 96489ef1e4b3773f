// Save routines of an analog channel's calibration: the computed calibration goes from the
// calibration-context items into the channel's parameters (element = channel), each value is
// mirrored into the channel's sensor information (and some into its sensor values), stamped with
// the user's name, the date and the time. The caller marks the settings dirty and waits for the
// commit (Cal_State_SaveCal).
//
// Stamps: user = the logged-in user's name padded to 8 characters ("---" when nobody is logged
// in); date = day number since 1998-01-01 and time = minutes since midnight of the clock, or of
// 2009-01-01 00:00 when the clock is not valid.
//
// Application task.
#pragma once

#include <cstdint>

// Each routine returns true when it stored the calibration, false when nothing was written.
// pH (unit 1: slope, offset, buffers, stamps; unit 29: the ORP values, no stamp; other units:
// nothing).
bool CAL_SavePh(std::uint8_t channel);
// CO2 (analog type 16): as pH unit 1 with the isothermal pH fixed at 7.
bool CAL_SaveCo2(std::uint8_t channel);
// Amperometric oxygen (types 1-3) and ozone (13).
bool CAL_SaveOxygen(std::uint8_t channel, std::uint8_t sensor_type);
// Conductivity (types 7 and 8).
bool CAL_SaveConductivity(std::uint8_t channel, std::uint8_t sensor_type);
// Temperature calibration of the analog input; values stored in degC.
bool CAL_SaveTemperature(std::uint8_t channel);
// The routine of the calibration: temperature for unit degC/degF, else by the channel's
// configured analog sensor type. False when the type has no routine (nothing written).
bool CAL_SaveAnalog(std::uint8_t channel);
// Ends the last save once its commit is over: committed false puts back every parameter and
// mirror the save wrote (the RAM image then matches the stored one again, so the channel measures
// with its previous calibration); either way the record of the save is dropped. Nothing to do
// after a save that wrote nothing.
void CAL_EndAnalogSave(bool committed);

// The stamp of a save: the clock read twice (date, then time), each read replaced by
// 2009-01-01 00:00 when the clock is not valid.
struct CalStamp {
    std::uint16_t day;
    std::uint16_t minutes;
};
CalStamp CAL_StampNow();
