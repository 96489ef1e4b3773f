/*
 * Lists every descriptor table under a name with its row pointer and row count, and finds a row in
 * a table by its field index. Lookup is a linear scan, so a table's rows need not be ordered by
 * index.
 */
#include "sensor_map.h"

// Each entry takes data() and size() of a constexpr array from sensor_map.h, so the pointers refer
// to those arrays.
const SensorMapTable SensorMapTables[] = {
    {"pH data", SensorMapPhData.data(), SensorMapPhData.size()},
    {"pH calibration data", SensorMapPhCalData.data(), SensorMapPhCalData.size()},
    {"pH page 30", SensorMapPhPage30.data(), SensorMapPhPage30.size()},
    {"pH user data", SensorMapPhUserData.data(), SensorMapPhUserData.size()},
    {"pH calibration A", SensorMapPhCalA.data(), SensorMapPhCalA.size()},
    {"pH calibration B", SensorMapPhCalB.data(), SensorMapPhCalB.size()},
    {"pH log", SensorMapPhLog.data(), SensorMapPhLog.size()},
    {"oxygen data", SensorMapO2Data.data(), SensorMapO2Data.size()},
    {"oxygen calibration data", SensorMapO2CalData.data(), SensorMapO2CalData.size()},
    {"oxygen gas data", SensorMapO2GasData.data(), SensorMapO2GasData.size()},
    {"oxygen calibration", SensorMapO2Cal.data(), SensorMapO2Cal.size()},
    {"oxygen log", SensorMapO2Log.data(), SensorMapO2Log.size()},
    {"ozone data", SensorMapO3Data.data(), SensorMapO3Data.size()},
    {"ozone calibration data", SensorMapO3CalData.data(), SensorMapO3CalData.size()},
    {"ozone measurement", SensorMapO3Meas.data(), SensorMapO3Meas.size()},
    {"ozone calibration", SensorMapO3Cal.data(), SensorMapO3Cal.size()},
    {"ozone calibration class 18", SensorMapO3CalClass18.data(), SensorMapO3CalClass18.size()},
    {"ozone log", SensorMapO3Log.data(), SensorMapO3Log.size()},
    {"ozone log class 18", SensorMapO3LogB.data(), SensorMapO3LogB.size()},
    {"conductivity data", SensorMapCondData.data(), SensorMapCondData.size()},
    {"conductivity page 13", SensorMapCondPage13.data(), SensorMapCondPage13.size()},
    {"conductivity calibration", SensorMapCondCal.data(), SensorMapCondCal.size()},
    {"conductivity log", SensorMapCondLog.data(), SensorMapCondLog.size()},
    {"identity", SensorMapIdentity.data(), SensorMapIdentity.size()},
    {"installation page", SensorMapInstallPage.data(), SensorMapInstallPage.size()},
};
// Derived from the array itself, so adding an entry needs no other change.
const std::size_t SENSOR_MAP_TABLE_COUNT = sizeof SensorMapTables / sizeof SensorMapTables[0];

const SensorFieldDescriptor* SENSOR_MAP_FindRow(const SensorFieldDescriptor* rows,
                                                std::size_t count, std::uint8_t index) {
    // A null table gives null whatever count says.
    if (rows == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        // The first row with the index wins. In SensorMapO3LogB, index 87 is group 0's active bit:
        // 3 header rows plus 7 entries of 12 fields come before it.
        if (rows[i].index == index)
            return &rows[i];
    }
    return nullptr;
}
