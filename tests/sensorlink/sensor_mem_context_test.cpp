// The read context of a thread that reads the front end's image: while it is set, the readers take
// the sensor type, the installation block and the ozone class from it and never from the
// firmware's channel state; clearing the image flag drops it.
#include <gtest/gtest.h>

#include "sensor_mem.h"
#include "sensor_mem_fixture.h"
#include "sensor_mem_read.h"
#include "sensor_type.h"

namespace {

using namespace sensor_mem_fixture;

class SensorMemContext : public MemSensorTest {
  protected:
    void TearDown() override {
        SENSOR_MEM_SetSimImageContext(nullptr);
        MemSensorTest::TearDown();
    }
};

TEST_F(SensorMemContext, ReadersTakeTypeAndInstallationFromTheContext) {
    SetType(15);
    Install({2, 1, 1});
    ASSERT_EQ(SENSOR_MEM_IsExtendedPh(kChannel), 1);

    SensorMemSimContext context{.sensor_type = 1, .class_byte = 14, .installation = {}};
    SENSOR_MEM_SetSimImageContext(&context);
    EXPECT_EQ(SENSOR_MEM_GetUseSimImage(), 1);
    ASSERT_NE(SENSOR_MEM_GetSimImageContext(), nullptr);
    EXPECT_EQ(SENSOR_MEM_GetChannelType(kChannel), 1);
    EXPECT_EQ(SENSOR_MEM_IsExtendedPh(kChannel), 0);
    context.installation[0] = 2;
    context.installation[1] = 1;
    context.installation[2] = 4;
    SENSOR_MEM_SetSimImageContext(&context);
    EXPECT_EQ(SENSOR_MEM_IsExtendedPh(kChannel), 1);
    // A channel above 1 stays unsupported.
    EXPECT_EQ(SENSOR_MEM_GetChannelType(2), SENSOR_TYPE_UNSUPPORTED);

    // The flag alone (as older callers set it) keeps the firmware's state; clearing it drops the
    // context as well.
    SENSOR_MEM_SetUseSimImage(0);
    EXPECT_EQ(SENSOR_MEM_GetSimImageContext(), nullptr);
    EXPECT_EQ(SENSOR_MEM_GetChannelType(kChannel), 15);
    SENSOR_MEM_SetUseSimImage(1);
    EXPECT_EQ(SENSOR_MEM_GetSimImageContext(), nullptr);
    EXPECT_EQ(SENSOR_MEM_GetChannelType(kChannel), 15);
    SENSOR_MEM_SetUseSimImage(0);
    EXPECT_EQ(SENSOR_MEM_IsExtendedPh(kChannel), 1);
}

}  // namespace
