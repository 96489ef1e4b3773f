// The TDL analyser's process record of the parameter setting screen: per channel the pressure and
// temperature sources with their fixed and 4-20 mA values and the optical path length, loaded
// from the running sensor when the screen opens and handed back to it by the screen's Apply.
//
// The three pressure unit bytes are not kept here: they are display settings of the channel's
// edit copy (UiEditCopies.sensor[c].tdl: p124 fixed, p125 4 mA, p126 20 mA pressure unit).
//
// Threads: application task (the UI step); no lock.
#pragma once

#include <cstdint>

#include "sensor_sync.h"
#include "ui_main.h"

struct TdlProcessRecord {
    float fixed_pressure;             // mbar
    std::uint8_t pressure_source;     // 0 fixed, 1 external
    float pressure_4ma;               // mbar
    float pressure_20ma;              // mbar
    float fixed_temperature;          // °C
    std::uint8_t temperature_source;  // 0 fixed, 1 external
    float temperature_4ma;            // °C
    float temperature_20ma;           // °C
    std::uint16_t path_length;        // mm
};
extern TdlProcessRecord UiTdlProcess[UI_CHANNELS];

// For every channel with a digital interface, a connected sensor (connection state 1) and
// configured digital type 21: the record from the sensor's block 1 items (sources bytes 41, 42;
// pressure floats 32 (fixed and 4 mA), 33; temperature floats 34 (fixed and 4 mA), 35; path length
// 16-bit 12). Other channels keep their record.
void UI_ScreenParamSetting_LoadTdlProcess();

// The values the sensor takes from record: a source 0 hands the fixed value as value 1 and 0 as
// value 2, any other source its 4 mA and 20 mA values.
SensorTdlParams UI_ScreenParamSetting_TdlParams(const TdlProcessRecord& record);
