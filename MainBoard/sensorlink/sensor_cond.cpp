#include "sensor_cond.h"

namespace {

// {id, code, request data length, reply data length, build, parse}
constexpr SensorCommandEntry kTable[SENSOR_COND_TABLE_ROWS] = {
    {0, "G100", 0, 96, nullptr, nullptr},  {1, "G132", 2, 44, nullptr, nullptr},
    {2, "S112", 44, 0, nullptr, nullptr},  {3, "G140", 0, 4, nullptr, nullptr},
    {4, "G135", 0, 80, nullptr, nullptr},  {5, "G134", 0, 48, nullptr, nullptr},
    {6, "G136", 1, 22, nullptr, nullptr},  {7, "G137", 0, 48, nullptr, nullptr},
    {8, "G143", 0, 96, nullptr, nullptr},  {9, "G142", 2, 46, nullptr, nullptr},
    {10, "S142", 47, 0, nullptr, nullptr}, {11, "S142", 49, 0, nullptr, nullptr},
    {12, "S138", 1, 0, nullptr, nullptr},  {13, "G159", 0, 60, nullptr, nullptr},
    {14, "S134", 40, 0, nullptr, nullptr}, {15, "S141", 0, 0, nullptr, nullptr},
    {16, "S133", 0, 0, nullptr, nullptr},  {17, "S137", 48, 0, nullptr, nullptr},
    {18, "S150", 1, 0, nullptr, nullptr},  {19, "G098", 1, 4, nullptr, nullptr},
};

std::uint16_t Request(std::uint8_t id, std::uint8_t channel, std::uint8_t* payload,
                      std::size_t payload_size) {
    return SENSOR_CMD_RequestRow(kTable, id, channel, payload, payload_size);
}

}  // namespace

std::span<const SensorCommandEntry> SENSOR_COND_GetTable() {
    return kTable;
}

std::uint8_t SENSOR_COND_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                     std::size_t payload_length, std::uint8_t* status) {
    return SENSOR_CMD_HandleReply(channel, kTable, payload, payload_length, status);
}

std::uint16_t SENSOR_COND_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(0, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(1, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(2, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG140(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(3, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG135(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(4, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG134(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(5, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG137(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(7, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG143(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(8, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG142(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(9, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS142(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(10, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS138(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(12, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG159(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(13, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS134(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(14, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS141(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(15, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS133(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(16, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS137(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(17, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestS150(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(18, channel, payload, payload_size);
}

std::uint16_t SENSOR_COND_RequestG098(std::uint8_t channel, std::uint8_t* payload,
                                      std::size_t payload_size) {
    return Request(19, channel, payload, payload_size);
}
