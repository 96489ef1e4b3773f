// GPIO lines and the portable pin functions on the simulated ports.
#include "vt_gpio.h"

#include <gtest/gtest.h>

#include "hardware_test_support.h"
#include "vt_port.h"
#include "vt_queue.h"
#include "vt_subscription.h"

namespace {

// Runs on the simulated ports, so pin levels and directions can be read back through the WIN32
// port helpers.
class VtGpio : public hardware_test::SimulatedHardware {};

TEST_F(VtGpio, InitialisationSetsLevelsAndDirectionsFromTheTable) {
    // Subscription starts first so that the first block in its list, checked at the end, is the
    // one GPIO initialisation adds.
    VT_SUBSCRIPTION_Initialize();
    VT_GPIO_Initialize();
    struct Case {
        std::uint32_t line;
        std::uint32_t port;
        std::uint32_t pin;
        bool output;
        std::uint32_t level;
    };
    // Each row maps a GPIO line to its port and pin with the direction and starting level from the
    // table.
    const Case cases[] = {
        {4, 1, 0, true, 0},  {2, 3, 13, false, 0}, {13, 4, 7, true, 1},
        {0, 3, 31, true, 0}, {6, 2, 9, false, 0},  {49, 4, 14, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(VT_GPIO_GetPin(c.line), c.level);
        EXPECT_EQ(VT_WIN32_PORT_GetPinDirection_i(c.port, c.pin), c.output);
    }
    EXPECT_EQ(VT_GPIO_GetPin(50), 0u);
    // Pins 31, 15, 13 and 11 of port 3 start at 0 (worked out from the table by hand).
    EXPECT_EQ(Bits(VT_WIN32_RECORD_PORT_VALUES, 3), 0x7FFF57FFu);
    EXPECT_EQ(VT_GPIO_GetTableSize(), 50u);
    EXPECT_EQ(VT_GPIO_GetTablePtr()[13].port, 4);
    EXPECT_EQ(VT_SUBSCRIPTION_GetFirstControlBlock()->message_id, VT_GPIO_MESSAGE_ID);
}

TEST_F(VtGpio, LinesAndPortPinsReachTheSameSimulatedPin) {
    VT_GPIO_SetPin(13, 0);
    EXPECT_EQ(VT_PORT_GetPin(4, 7), 0u);
    VT_PORT_SetPin(4, 7, 5);  // any non-zero level is 1
    EXPECT_EQ(VT_GPIO_GetPin(13), 1u);
    VT_GPIO_SetPinDirection(13, 1);
    EXPECT_TRUE(VT_WIN32_PORT_GetPinDirection_i(4, 7));
    // Port 5 pin 2 comes out as an output at level 0, as the next two checks read back.
    EXPECT_TRUE(VT_PORT_InitializePin(5, 2, 1, 0));
    EXPECT_EQ(VT_PORT_GetPin(5, 2), 0u);
    EXPECT_TRUE(VT_WIN32_PORT_GetPinDirection_i(5, 2));
    // Port 17 does not exist: nothing changes and it reads 0.
    VT_PORT_SetPin(17, 0, 0);
    EXPECT_EQ(VT_PORT_GetPin(17, 0), 0u);
    VT_GPIO_SetPin(50, 0);  // ignored
}

TEST_F(VtGpio, TwoSubscribersAtMost) {
    VT_SUBSCRIPTION_Initialize();
    VT_GPIO_Initialize();
    std::uint8_t storage[3][16];
    VtQueue queues[3];
    for (int i = 0; i < 3; ++i) {
        VT_QUEUE_Initialize(&queues[i], storage[i], 4, 4, 0, 4);
    }
    EXPECT_TRUE(VT_GPIO_Subscribe(&queues[0]));
    EXPECT_TRUE(VT_GPIO_Subscribe(&queues[0]));  // the same queue stays in one slot
    EXPECT_TRUE(VT_GPIO_Subscribe(&queues[1]));
    // Both slots are held, by queues 0 and 1, so a third distinct queue is refused until one
    // unsubscribes.
    EXPECT_FALSE(VT_GPIO_Subscribe(&queues[2]));
    EXPECT_TRUE(VT_GPIO_Unsubscribe(&queues[0]));
    EXPECT_TRUE(VT_GPIO_Subscribe(&queues[2]));
    // Nothing was published in this test, so no message counts as lost.
    EXPECT_EQ(VT_GPIO_GetMsgLostCount(), 0u);
}

TEST_F(VtGpio, DriverTableAnswersAsExported) {
    VtGpioDriverInfo info{};
    ASSERT_TRUE(VT_GPIO_Driver.get_info(&info));
    EXPECT_STREQ(info.name, "GPIO");
    EXPECT_EQ(info.kind, 9u);
    // read_line follows the GPIO pin level set just before and gives false for a line past the
    // table.
    EXPECT_EQ(VT_GPIO_Driver.get_channel_count(), 4u);
    VT_GPIO_SetPin(20, 1);
    EXPECT_TRUE(VT_GPIO_Driver.read_line(20));
    EXPECT_FALSE(VT_GPIO_Driver.read_line(50));
}

}  // namespace
