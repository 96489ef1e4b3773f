// Runs the reply router's fuzz entry over seeded inputs: noise, and well-formed replies of every
// table's rows with a few random damages, so that the stages past the frame check are reached.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app_data.h"
#include "sensor_co2hi.h"
#include "sensor_cond.h"
#include "sensor_frame.h"
#include "sensor_id.h"
#include "sensor_opto2.h"
#include "sensor_reply_fuzz.h"
#include "sensor_tdl.h"

namespace {

// A table and a sensor-type selector that picks it (index into kSensorReplyFuzzTypes).
struct TableChoice {
    std::span<const SensorCommandEntry> table;
    std::uint8_t type_index;
};

std::vector<std::uint8_t> WellFormed(std::mt19937& random, std::uint8_t* type_index) {
    const TableChoice kTables[] = {{SENSOR_ID_GetTable(), 0},    {SENSOR_COND_GetTable(), 1},
                                   {SENSOR_COND_GetTable(), 2},  {SENSOR_OPTO2_GetTable(), 3},
                                   {SENSOR_CO2HI_GetTable(), 4}, {SENSOR_TDL_GetTable(), 5}};
    const TableChoice& choice = kTables[random() % std::size(kTables)];
    const SensorCommandEntry& row = choice.table[random() % choice.table.size()];
    *type_index = choice.type_index;
    std::vector<std::uint8_t> payload(row.code, row.code + 4);
    payload[0] ^= 0x20;
    for (std::uint32_t i = 0; i < row.reply_length; ++i) {
        payload.push_back(static_cast<std::uint8_t>(random()));
    }
    constexpr std::uint8_t kStatuses[] = {0, 0, 0x40, 0x41};
    payload.push_back(kStatuses[random() % 4]);
    std::vector<std::uint8_t> frame(payload.size() + SENSOR_FRAME_OVERHEAD);
    SENSOR_FRAME_Build(1, 3, payload.data(), payload.size(), frame.data(), frame.size());
    return frame;
}

void Damage(std::mt19937& random, std::vector<std::uint8_t>& frame) {
    switch (random() % 6) {
        case 0:
        case 1:  // none
            break;
        case 2:
            frame[random() % frame.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
            break;
        case 3:
            frame.resize(random() % (frame.size() + 1));
            break;
        case 4:  // a length field that disagrees with the bytes
            frame[2] = static_cast<std::uint8_t>(random() % 4);
            frame[3] = static_cast<std::uint8_t>(random());
            break;
        default:  // trailing bytes
            frame.resize(frame.size() + 1 + random() % 20, static_cast<std::uint8_t>(random()));
            break;
    }
}

TEST(SensorReplyFuzz, SeededInputsKeepThePipelinesPromises) {
    APP_DATA_Initialize();
    std::mt19937 random(20261214);
    int accepted = 0;
    int rejected = 0;
    for (int i = 0; i < 6000; ++i) {
        std::uint8_t type_index = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> frame;
        if (i % 5 == 0) {
            frame.resize(random() % 300);
            for (auto& byte : frame) {
                byte = static_cast<std::uint8_t>(random());
            }
        } else {
            frame = WellFormed(random, &type_index);
            Damage(random, frame);
        }
        // Mostly a request that fits the reply: start-up steps 0 and 1 for identification,
        // otherwise any kind and a step of the range in use.
        const std::uint8_t kind_index = static_cast<std::uint8_t>(random() % 4);
        const std::uint8_t step = type_index == 0 && i % 3 != 0
                                      ? static_cast<std::uint8_t>(random() % 2)
                                      : static_cast<std::uint8_t>(random() % 100);
        std::vector<std::uint8_t> input = {
            type_index == 0 && i % 3 != 0 ? std::uint8_t{0} : kind_index, type_index, step};
        input.insert(input.end(), frame.begin(), frame.end());
        if (SensorReplyFuzzOne(input.data(), input.size()) == 1) {
            ++accepted;
        } else {
            ++rejected;
        }
    }
    EXPECT_GT(accepted, 300);
    EXPECT_GT(rejected, 300);
}

}  // namespace
