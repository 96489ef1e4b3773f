#include "sensor_co2hi.h"

namespace {

// {id, code, request data length, reply data length, build, parse}
constexpr SensorCommandEntry kTable[SENSOR_CO2HI_TABLE_ROWS] = {
    {0, "G023", 0, 32, nullptr, nullptr},  {1, "G100", 0, 60, nullptr, nullptr},
    {2, "G112", 0, 69, nullptr, nullptr},  {3, "G131", 0, 13, nullptr, nullptr},
    {4, "G132", 0, 252, nullptr, nullptr}, {5, "G133", 0, 96, nullptr, nullptr},
    {6, "G134", 0, 8, nullptr, nullptr},   {7, "G139", 0, 8, nullptr, nullptr},
    {8, "S112", 24, 0, nullptr, nullptr},  {9, "S127", 1, 0, nullptr, nullptr},
    {10, "S131", 13, 0, nullptr, nullptr}, {11, "S134", 3, 0, nullptr, nullptr},
    {12, "S139", 8, 0, nullptr, nullptr},
};

std::uint16_t Request(std::uint8_t id, std::uint8_t channel, std::uint8_t* payload,
                      std::size_t payload_size) {
    return SENSOR_CMD_RequestRow(kTable, id, channel, payload, payload_size);
}

}  // namespace

std::span<const SensorCommandEntry> SENSOR_CO2HI_GetTable() {
    return kTable;
}

std::uint8_t SENSOR_CO2HI_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                      std::size_t payload_length, std::uint8_t* status) {
    return SENSOR_CMD_HandleReply(channel, kTable, payload, payload_length, status);
}

std::uint16_t SENSOR_CO2HI_RequestG023(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(0, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(1, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG112(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(2, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(3, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(4, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG133(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(5, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG134(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(6, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestG139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(7, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(8, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(10, channel, payload, payload_size);
}

std::uint16_t SENSOR_CO2HI_RequestS139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(12, channel, payload, payload_size);
}
