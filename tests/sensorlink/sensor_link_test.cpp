// The sensor link's registration: the entries the channel start-up reaches it through.
#include <gtest/gtest.h>

#include <cstdint>

#include "app_link.h"
#include "app_main.h"
#include "sensor_job.h"
#include "sensor_link.h"
#include "sensor_mem.h"

namespace {

TEST(SensorLink, RegistrationFillsTheChannelStartUpEntriesAndKeepsTheOthers) {
    // Only ui_main_process is set beforehand, so the equality check below shows that registration
    // keeps entries it does not fill.
    AppMainServices before{};
    before.ui_main_process = [] {};
    APP_MAIN_SetServices(&before);
    SENSOR_LINK_RegisterServices();
    const AppMainServices& services = APP_MAIN_GetServices();
    EXPECT_EQ(services.ui_main_process, before.ui_main_process);
    ASSERT_NE(services.clear_sensor_dirty_flags, nullptr);
    ASSERT_NE(services.clear_sensor_refresh_pending, nullptr);

    SENSOR_MEM_Initialize();
    SENSOR_MEM_MarkDirty(0, 0, 64);  // pages 0 and 1
    SENSOR_MEM_MarkDirty(1, 0, 32);
    // Clears channel 0 alone: its count should drop from two dirty pages to none, while channel
    // 1's single page stays listed.
    services.clear_sensor_dirty_flags(0);
    // Starting at 0xFF means a listing that never writes count fails the zero check.
    std::uint8_t count = 0xFF;
    std::uint16_t pages[37] = {};
    ASSERT_EQ(SENSOR_MEM_ListDirtyPages(0, &count, pages, std::size(pages)), 1u);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(SENSOR_MEM_ListDirtyPages(1, &count, pages, std::size(pages)), 1u);
    EXPECT_EQ(count, 1) << "the other channel's pages stay dirty";

    ASSERT_NE(services.sensor_refresh_pending, nullptr);
    // Both flags are raised first, so the clear of channel 1 below can be seen to leave channel 0
    // alone.
    SensorRefreshPending[0] = SensorRefreshPending[1] = 1;
    services.clear_sensor_refresh_pending(1);
    services.clear_sensor_refresh_pending(APP_CHANNEL_CHANNEL_MAX);  // no channel: nothing
    EXPECT_EQ(SensorRefreshPending[0], 1);
    EXPECT_EQ(SensorRefreshPending[1], 0);
    EXPECT_EQ(services.sensor_refresh_pending(0), 1);
    EXPECT_EQ(services.sensor_refresh_pending(1), 0);
    // An out-of-range channel reads as not pending.
    EXPECT_EQ(services.sensor_refresh_pending(APP_CHANNEL_CHANNEL_MAX), 0);

    // Drops every registration and resets memory and job state so later tests start from nothing
    // registered.
    APP_LINK_SetBuilders(nullptr);
    APP_LINK_SetCodecs(nullptr);
    APP_MAIN_SetServices(nullptr);
    SENSOR_MEM_Initialize();
    SENSOR_JOB_Initialize();
}

}  // namespace
