// The front end encodes page 64 from its own thread while the application task decodes it:
// every decode must see one whole encode, never the bytes of two. While the front end holds the
// page-cache lock, a task that waits for it does not stop the tick.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "kernel_harness.h"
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

// A task that decodes a field once the test signals it from an interrupt.
RtosEvent g_decode_event;
std::atomic<bool> g_decoding{false};
std::atomic<bool> g_decoded{false};
void DecodeOnSignal(void*) {
    RTOS_OSAL_WIN32_WaitEvent(&g_decode_event, RTOS_WAIT_FOREVER);
    g_decoding.store(true);
    const SensorFieldDescriptor field{0, 9, 64, 12, 64, 1, 0, 0};
    std::uint64_t value = 0;
    SENSOR_MEM_DecodeField(0, field, &value, sizeof value, nullptr);
    g_decoded.store(true);
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

TEST(SensorMemThreaded, TheTickGoesOnWhileTheFrontEndHoldsThePageCacheLock) {
    using std::chrono::milliseconds;
    SENSOR_MEM_Initialize();
    kernel_test::KernelHarness kernel;
    RtosTaskControlBlock task{};
    RTOS_OSAL_WIN32_CreateEvent(&g_decode_event);
    RTOS_OSAL_WIN32_CreateTask(&task, "APPLICATION", 100, DecodeOnSignal, nullptr, 0, 10, nullptr);
    kernel.Start();
    {
        kernel_test::BackgroundTicker ticker;
        std::unique_lock front_end(SENSOR_MEM_PageCacheLock());
        RTOS_OSAL_WIN32_EnterIRQ();
        RTOS_OSAL_WIN32_SignalEvent(&g_decode_event, false);
        RTOS_OSAL_WIN32_ExitIRQ();
        EXPECT_TRUE(kernel_test::WaitFor(g_decoding, milliseconds(5000)));
        EXPECT_TRUE(kernel_test::BackgroundTicker::Advances(100, milliseconds(5000)))
            << "the tick stalled while the front end held the page-cache lock";
        EXPECT_FALSE(g_decoded.load());
        front_end.unlock();
        EXPECT_TRUE(kernel_test::WaitFor(g_decoded, milliseconds(5000)));
    }
    kernel.Stop();
}

}  // namespace
