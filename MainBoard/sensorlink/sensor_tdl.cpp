#include "sensor_tdl.h"

namespace {

// {id, code, request data length, reply data length, build, parse}
constexpr SensorCommandEntry kTable[SENSOR_TDL_TABLE_ROWS] = {
    {0, "G100", 0, 58, nullptr, nullptr},  {1, "G101", 0, 63, nullptr, nullptr},
    {2, "G131", 0, 20, nullptr, nullptr},  {3, "G132", 0, 100, nullptr, nullptr},
    {4, "G133", 0, 96, nullptr, nullptr},  {5, "G135", 0, 4, nullptr, nullptr},
    {6, "G150", 0, 9, nullptr, nullptr},   {7, "G151", 0, 10, nullptr, nullptr},
    {8, "G152", 0, 80, nullptr, nullptr},  {9, "G153", 14, 215, nullptr, nullptr},
    {10, "S112", 30, 0, nullptr, nullptr}, {11, "S127", 1, 0, nullptr, nullptr},
    {12, "S131", 20, 0, nullptr, nullptr}, {13, "S134", 13, 0, nullptr, nullptr},
    {14, "S135", 3, 0, nullptr, nullptr},  {15, "S150", 0, 0, nullptr, nullptr},
};

std::uint16_t Request(std::uint8_t id, std::uint8_t channel, std::uint8_t* payload,
                      std::size_t payload_size) {
    return SENSOR_CMD_RequestRow(kTable, id, channel, payload, payload_size);
}

}  // namespace

std::span<const SensorCommandEntry> SENSOR_TDL_GetTable() {
    return kTable;
}

std::uint8_t SENSOR_TDL_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                    std::size_t payload_length, std::uint8_t* status) {
    return SENSOR_CMD_HandleReply(channel, kTable, payload, payload_length, status);
}

std::uint16_t SENSOR_TDL_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(0, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG101(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(1, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG131(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(2, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(3, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG133(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(4, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG135(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(5, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG150(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(6, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG151(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(7, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG152(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(8, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestG153(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(9, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(10, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS131(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(12, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS134(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(13, channel, payload, payload_size);
}

std::uint16_t SENSOR_TDL_RequestS150(std::uint8_t channel, std::uint8_t* payload,
                                     std::size_t payload_size) {
    return Request(15, channel, payload, payload_size);
}
