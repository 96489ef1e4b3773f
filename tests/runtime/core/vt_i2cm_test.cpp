// The I2C master's answers without a bus.
#include "vt_i2cm.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using ReadFunction = std::uint32_t (*)(std::uint32_t, std::uint8_t*, std::uint32_t);
using AutoSizeFunction = std::uint32_t (*)(std::uint32_t, std::uint8_t*, std::uint32_t,
                                           std::uint32_t*);
using WriteFunction = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::uint32_t);

// One flavour's entry points, so the same checks run over the hardware, software and default
// calls.
struct Bus {
    const char* name;
    ReadFunction read;
    AutoSizeFunction read_auto_size;
    WriteFunction write;
};

constexpr Bus kBuses[] = {
    {"hardware", VT_I2CM_HARD_Read, VT_I2CM_HARD_ReadAutoSize, VT_I2CM_HARD_Write},
    {"software", VT_I2CM_SOFT_Read, VT_I2CM_SOFT_ReadAutoSize, VT_I2CM_SOFT_Write},
    {"default", VT_I2CM_Read, VT_I2CM_ReadAutoSize, VT_I2CM_Write},
};

TEST(VtI2cm, DevicesZeroAndOneAnswerWithoutTransferringAnything) {
    EXPECT_EQ(VT_I2CM_GetDeviceAddress(0), 6u);
    EXPECT_EQ(VT_I2CM_GetDeviceAddress(1), 4u);
    EXPECT_EQ(VT_I2CM_GetDeviceAddress(2), 0u);
    EXPECT_EQ(VT_I2CM_Initialize(), 0u);
    EXPECT_EQ(VT_I2CM_HARD_Initialize(), 0u);
    EXPECT_EQ(VT_I2CM_SOFT_Initialize(), 0u);
    for (const Bus& bus : kBuses) {
        SCOPED_TRACE(bus.name);
        for (std::uint32_t device : {0u, 1u, 2u, 0xFFFFFFFFu}) {
            // Devices 0 and 1 answer 0, and every other index, even 0xFFFFFFFF, answers 4.
            const std::uint32_t expected = device < 2 ? 0u : 4u;
            std::array<std::uint8_t, 4> buffer = {1, 2, 3, 4};
            std::uint32_t received = 99;
            EXPECT_EQ(bus.read(device, buffer.data(), 4), expected);
            // Auto-size reads set the received count to 0 and also accept a null count pointer.
            EXPECT_EQ(bus.read_auto_size(device, buffer.data(), 4, &received), expected);
            EXPECT_EQ(bus.read_auto_size(device, buffer.data(), 4, nullptr), expected);
            EXPECT_EQ(bus.write(device, buffer.data(), 4), expected);
            EXPECT_EQ(received, 0u);
            // No call, not even a read, changes the caller's buffer.
            EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
        }
    }
}

}  // namespace
