/*
 * Keeps the 65 shipped text names in a fixed array and turns a name into its number or resource id
 * by the name's place, found by a linear search.
 */
#include "sensor_image_names.h"

#include <algorithm>

// Map order, not sorted: an entry's place is its number.
const std::array<std::string_view, SENSOR_IMAGE_NAME_COUNT> SensorImageNameMap{{
    "CO2hi_Vexon2277i_1.txt",
    "CO2hi_Vexon2277i_3.txt",
    "CO2_Vexon2777i-T1_1.txt",
    "CO2_Vexon2777i-T1_3.txt",
    "CO2_Vexon2777i-T2_1.txt",
    "CO2_Vexon2777i-T2_3.txt",
    "CO2_Vexon2777i_1.txt",
    "CO2_Vexon2777i_3.txt",
    "COND_RXLII-P1_1.txt",
    "COND_RXLII-P1_3.txt",
    "COND_RXLII_1.txt",
    "COND_RXLII_3.txt",
    "COND_Vexon3477i_1.txt",
    "COND_Vexon3477i_3.txt",
    "DO_Vexon8527i_1.txt",
    "DO_Vexon8527i_3.txt",
    "DO_Vexon8077i_1.txt",
    "DO_Vexon8077i_3.txt",
    "DO_Vexon8027i_1.txt",
    "DO_Vexon8027i_3.txt",
    "DO_Vexon8027i_New.txt",
    "DO_Vexon8022i_1.txt",
    "DO_Vexon8022i_3.txt",
    "DO_QRD947_1.txt",
    "DO_QRD947_3.txt",
    "O3_Vexon8277i_1.txt",
    "O3_Vexon8277i_3.txt",
    "O3_Vexon8297i_1.txt",
    "O3_Vexon8297i_3.txt",
    "OneWire_Common_cmd.txt",
    "OptO2_Vexon8587i_1.txt",
    "OptO2_Vexon8587i_3.txt",
    "OptO2_Vexon8557i_1.txt",
    "OptO2_Vexon8557i_3.txt",
    "OptO2_Vexon8087i_1.txt",
    "OptO2_Vexon8087i_3.txt",
    "OptO2_Vexon8037i_1.txt",
    "OptO2_Vexon8037i_3.txt",
    "OptO2_KWV_1.txt",
    "OptO2_KWV_3.txt",
    "PHORP_QDX97_1.txt",
    "PH_Selvane3_1.txt",
    "PH_Selvane3_3.txt",
    "PH_Selvane3_cmd_1.txt",
    "PH_Selvane3_cmd_3.txt",
    "PH_Vexon1477i_1.txt",
    "PH_Vexon1477i_3.txt",
    "PH_Vexon1927i-P1_1.txt",
    "PH_Vexon1927i-P1_3.txt",
    "PH_Vexon1927i_1.txt",
    "PH_Vexon1927i_3.txt",
    "PH_Vexon6987i-T1_1.txt",
    "PH_Vexon6987i-T1_3.txt",
    "PH_Vexon6987i_1.txt",
    "PH_Vexon6987i_3.txt",
    "PH_QDX97_1.txt",
    "pNa_Vexon6527i_1.txt",
    "pNa_Vexon6527i_3.txt",
    "ReadMe.txt",
    "TDL_1CH_1.txt",
    "TDL_1CH_3.txt",
    "TDL_2CH_1.txt",
    "TDL_2CH_3.txt",
    "Unknown_OneWire_Sensor_1.txt",
    "Unknown_OneWire_Sensor_3.txt",
}};

std::optional<std::uint32_t> SENSOR_IMAGE_FindNumber(std::string_view name) {
    // The search compares whole names byte for byte and stops at the first equal entry.
    const auto found = std::find(SensorImageNameMap.begin(), SensorImageNameMap.end(), name);
    if (found == SensorImageNameMap.end()) {
        return std::nullopt;
    }
    // The distance from the start is the entry's place: "CO2hi_Vexon2277i_3.txt" is at place 1 and
    // gives 1000166.
    return SENSOR_IMAGE_NAME_FIRST_NUMBER +
           static_cast<std::uint32_t>(found - SensorImageNameMap.begin());
}

std::uint16_t SENSOR_IMAGE_ResourceId(std::string_view name) {
    const auto number = SENSOR_IMAGE_FindNumber(name);
    // 1000165 is 15 × 65536 + 17125, so masking leaves 17125 + place, for example 17126 for place
    // 1. Every id therefore lies from 17125 to 17189, so 0 never stands for a found name.
    return number ? static_cast<std::uint16_t>(*number & 0xFFFFu) : 0;
}
