#include "sensor_image_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(SensorImageNames, SixtyFiveDistinctKeys) {
    const std::set<std::string_view> keys(SensorImageNameMap.begin(), SensorImageNameMap.end());
    EXPECT_EQ(keys.size(), 65u);
}

TEST(SensorImageNames, NamesMapToTheirNumberAndResource) {
    // Numbers and ids as the shipped list counts them: first, last and a few inside, by hand.
    struct Case {
        const char* name;
        std::uint32_t number;  // 0: not a key
        std::uint16_t resource;
    };
    const Case kCases[] = {
        {"CO2hi_Vexon2277i_1.txt", 1000165, 17125},
        {"PH_Selvane3_1.txt", 1000206, 17166},
        {"OneWire_Common_cmd.txt", 1000194, 17154},
        {"ReadMe.txt", 1000223, 17183},
        {"Unknown_OneWire_Sensor_3.txt", 1000229, 17189},
        {"ph_selvane3_1.txt", 0, 0},     // keys are case-sensitive
        {"PH_Selvane3_1.txt ", 0, 0},    // whole names only
        {"x\\PH_Selvane3_1.txt", 0, 0},  // the map knows no folders
        {"", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto number = SENSOR_IMAGE_FindNumber(c.name);
        EXPECT_EQ(number.value_or(0), c.number);
        EXPECT_EQ(SENSOR_IMAGE_ResourceId(c.name), c.resource);
    }
}

}  // namespace
