#include "sensor_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace {

using FamilyCheck = bool (*)(std::uint8_t);

struct FamilyCase {
    const char* name;
    FamilyCheck check;
    std::initializer_list<int> members;
};

// The members as the firmware's own checks wrote them out by number before they read the table.
const FamilyCase kFamilies[] = {
    {"pH class", IsPhClass, {0, 14, 16}},
    {"amperometric O2", IsAmperometricO2, {1, 2, 3, 15}},
    {"dissolved amperometric O2", IsAmperometricO2Dissolved, {1, 2, 3}},
    {"conductivity", IsConductivity, {5, 6, 7, 8}},
    {"command conductivity", IsCommandConductivity, {5, 6}},
    {"cell conductivity", IsCellConductivity, {7, 8}},
    {"flow", IsFlow, {9, 10, 11}},
    {"turbidity", IsTurbidity, {18, 19}},
    {"CO2", IsCo2, {16, 17}},
    {"command sensor", IsCommandSensor, {5, 6, 12, 17, 21}},
};

bool Contains(std::initializer_list<int> members, int code) {
    for (const int member : members) {
        if (member == code) {
            return true;
        }
    }
    return false;
}

// Every code of the byte, the reported ones (0xE0-0xF1) and the unused ones included: a family
// holds exactly its members.
TEST(SensorType, FamiliesHoldExactlyTheirMembers) {
    for (const FamilyCase& family : kFamilies) {
        SCOPED_TRACE(family.name);
        for (int code = 0; code <= 0xFF; ++code) {
            EXPECT_EQ(family.check(static_cast<std::uint8_t>(code)), Contains(family.members, code))
                << "code " << code;
        }
    }
}

// A mask holds the types it was built from and nothing else; a code from 32 up, which a shift
// would wrap onto a low bit, is in no mask, not even the full one.
TEST(SensorType, MasksHoldTheirTypesOnly) {
    constexpr SensorTypeMask kCond = SensorTypes({SENSOR_TYPE_COND_DIG_2E, SENSOR_TYPE_COND_4E});
    for (int code = 0; code <= 0xFF; ++code) {
        SCOPED_TRACE(code);
        const auto type = static_cast<std::uint8_t>(code);
        EXPECT_EQ(SensorTypeMaskHas(kCond, type), code == 5 || code == 8);
        EXPECT_EQ(SensorTypeMaskHas(0xFFFFFFFFu, type), code < 32);
    }
}

}  // namespace
