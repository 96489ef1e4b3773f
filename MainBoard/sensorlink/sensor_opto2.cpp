#include "sensor_opto2.h"

namespace {

// {id, code, request data length, reply data length, build, parse}
constexpr SensorCommandEntry kTable[SENSOR_OPTO2_TABLE_ROWS] = {
    {0, "G100", 0, 96, nullptr, nullptr},  {1, "G131", 0, 5, nullptr, nullptr},
    {2, "G113", 0, 55, nullptr, nullptr},  {3, "G134", 0, 12, nullptr, nullptr},
    {4, "G139", 0, 8, nullptr, nullptr},   {5, "G133", 0, 4, nullptr, nullptr},
    {6, "G132", 0, 96, nullptr, nullptr},  {8, "G129", 0, 25, nullptr, nullptr},
    {7, "G540", 0, 4, nullptr, nullptr},   {16, "S112", 54, 0, nullptr, nullptr},
    {12, "S127", 1, 0, nullptr, nullptr},  {9, "S131", 5, 0, nullptr, nullptr},
    {11, "S133", 4, 0, nullptr, nullptr},  {10, "S134", 3, 0, nullptr, nullptr},
    {17, "S135", 0, 0, nullptr, nullptr},  {14, "S137", 5, 0, nullptr, nullptr},
    {20, "S139", 8, 0, nullptr, nullptr},  {15, "S510", 2, 0, nullptr, nullptr},
    {13, "S540", 4, 0, nullptr, nullptr},  {18, "S126", 1, 0, nullptr, nullptr},
    {19, "S136", 13, 0, nullptr, nullptr},
};

std::uint16_t Request(std::uint8_t id, std::uint8_t channel, std::uint8_t* payload,
                      std::size_t payload_size) {
    return SENSOR_CMD_RequestRow(kTable, id, channel, payload, payload_size);
}

}  // namespace

std::span<const SensorCommandEntry> SENSOR_OPTO2_GetTable() {
    return kTable;
}

std::uint8_t SENSOR_OPTO2_HandleReply(std::uint8_t channel, const std::uint8_t* payload,
                                      std::size_t payload_length, std::uint8_t* status) {
    return SENSOR_CMD_HandleReply(channel, kTable, payload, payload_length, status);
}

std::uint16_t SENSOR_OPTO2_RequestG100(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(0, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(1, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG113(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(2, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG134(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(3, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(4, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG133(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(5, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG132(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(6, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG129(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(8, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestG540(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(7, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS112(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(16, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS127(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(12, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS131(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(9, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS133(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(11, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS134(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(10, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS135(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(17, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS137(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(14, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS139(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(20, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS510(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(15, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS540(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(13, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS126(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(18, channel, payload, payload_size);
}

std::uint16_t SENSOR_OPTO2_RequestS136(std::uint8_t channel, std::uint8_t* payload,
                                       std::size_t payload_size) {
    return Request(19, channel, payload, payload_size);
}
