// The front end encodes page 64 from its own thread while the application task decodes it:
// every decode must see one whole encode, never the bytes of two.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "sensor_mem.h"

namespace {

TEST(SensorMemThreaded, DecodeSeesWholeEncodes) {
    SENSOR_MEM_Initialize();
    static std::array<std::uint8_t, SENSOR_IMAGE_SLOT_SIZE> image{};
    ASSERT_EQ(SENSOR_MEM_RegisterImageSlot(0, image.data(), image.size()), 1);
    // A 64-bit field across eight bytes of page 64, starting mid-byte.
    const SensorFieldDescriptor field{0, 9, 64, 12, 64, 1, 0, 0};
    constexpr int kRounds = 20000;
    std::atomic<bool> done{false};
    std::thread front_end([&] {
        for (int i = 1; i <= kRounds; ++i) {
            const std::uint64_t value = 0x0101010101010101ull * static_cast<std::uint8_t>(i);
            SENSOR_MEM_EncodeField(0, field, &value, sizeof value);
        }
        done.store(true, std::memory_order_release);
    });
    int torn = 0;
    int decodes = 0;
    while (!done.load(std::memory_order_acquire) || decodes == 0) {
        std::uint64_t value = 0;
        ASSERT_EQ(SENSOR_MEM_DecodeField(0, field, &value, sizeof value, nullptr), 1u);
        if (value != 0x0101010101010101ull * (value & 0xFF)) {
            ++torn;
        }
        ++decodes;
    }
    front_end.join();
    EXPECT_EQ(torn, 0) << "of " << decodes << " decodes";
    std::uint64_t last = 0;
    ASSERT_EQ(SENSOR_MEM_DecodeField(0, field, &last, sizeof last, nullptr), 1u);
    EXPECT_EQ(last, 0x0101010101010101ull * static_cast<std::uint8_t>(kRounds));
    SENSOR_MEM_RegisterImageSlot(0, nullptr, 0);
}

}  // namespace
