// The volume table and its sector callbacks.
#include "vt_filesystem.h"

#include <gtest/gtest.h>

#include "vt_main.h"

namespace {

// Each test starts from an initialized volume table, and TearDown initializes again so entries and
// callbacks do not reach the next test.
class VtFileSystem : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(VT_FileSystem_Initialize(), 0); }
    void TearDown() override { VT_FileSystem_Initialize(); }

    // Fake read callback: it marks the buffer with 0xA5 and returns its sector arguments as first
    // * 100 + count, so first 3 and count 4 give 304.
    static std::int32_t ReadSectors(void* buffer, std::uint32_t first, std::uint32_t count) {
        static_cast<std::uint8_t*>(buffer)[0] = 0xA5;
        return static_cast<std::int32_t>(first * 100 + count);
    }
    // Fake write callback: it returns the buffer's first byte plus first plus count, so a buffer
    // starting with 7 and sectors 3 and 4 give 14.
    static std::int32_t WriteSectors(const void* buffer, std::uint32_t first, std::uint32_t count) {
        return static_cast<const std::uint8_t*>(buffer)[0] +
               static_cast<std::int32_t>(first + count);
    }
};

TEST_F(VtFileSystem, VolumeZeroKeepsWhatIsSetAndOtherIndexesStayEmpty) {
    // After initialization, volume 0 has an empty name rather than none.
    EXPECT_STREQ(VT_FileSystem_GetVolumeNameByVolumeIndex(0), "");
    // Volume 0 gets letter 'U', type 3, type index 1 and visibility to USB, as the lookups below
    // show.
    VT_FileSystem_SetVolumeEntry(0, "USBStick-with-a-long-name", 'U', 3, 1, true);
    // Index 1 is not kept: every lookup for it or its letter 'O' comes back empty.
    VT_FileSystem_SetVolumeEntry(1, "Other", 'O', 4, 0, false);
    EXPECT_STREQ(VT_FileSystem_GetVolumeNameByVolumeIndex(0), "USBStick-with-a");  // 15 kept
    EXPECT_EQ(VT_FileSystem_GetVolumeNameByVolumeIndex(1), nullptr);
    EXPECT_STREQ(VT_FileSystem_GetVolumeNameByVolumeTypeIndex(3, 1), "USBStick-with-a");
    EXPECT_EQ(VT_FileSystem_GetVolumeNameByVolumeTypeIndex(3, 0), nullptr);
    EXPECT_STREQ(VT_FileSystem_GetVolumeNameByVolumeLetter('U'), "USBStick-with-a");
    EXPECT_EQ(VT_FileSystem_GetVolumeNameByVolumeLetter('O'), nullptr);
    EXPECT_EQ(VT_FileSystem_GetVolumeIndexByVolumeLetter('U'), 0);
    EXPECT_EQ(VT_FileSystem_GetVolumeIndexByVolumeLetter('O'), -1);
    EXPECT_TRUE(VT_FileSystem_CheckVolumeVisibleForUsbdByVolumeIndex(0));
    // A negative index is never visible.
    EXPECT_FALSE(VT_FileSystem_CheckVolumeVisibleForUsbdByVolumeIndex(-1));

    // Presence starts false and can be set only for index 0.
    EXPECT_FALSE(VT_FileSystem_CheckVolumePresentByVolumeIndex(0));
    EXPECT_TRUE(VT_FileSystem_SetVolumePresentByVolumeIndex(0, true));
    EXPECT_FALSE(VT_FileSystem_SetVolumePresentByVolumeIndex(1, true));
    EXPECT_TRUE(VT_FileSystem_CheckVolumePresentByVolumeIndex(0));
    EXPECT_FALSE(VT_FileSystem_CheckVolumePresentByVolumeIndex(1));

    // Sector count and size are likewise stored for index 0 only; index 1 refuses them and reads
    // as 0.
    EXPECT_TRUE(VT_FileSystem_SetVolumeInfoByVolumeIndex(0, 7813120, 512));
    EXPECT_FALSE(VT_FileSystem_SetVolumeInfoByVolumeIndex(1, 1, 1));
    std::uint32_t sectors = 0;
    std::uint16_t bytes = 0;
    EXPECT_TRUE(VT_FileSystem_GetVolumeInfoByVolumeIndex(0, &sectors, &bytes));
    EXPECT_EQ(sectors, 7813120u);
    EXPECT_EQ(bytes, 512u);
    EXPECT_EQ(VT_FileSystem_GetNumOfSectorsByVolumeIndex(0), 7813120u);
    EXPECT_EQ(VT_FileSystem_GetBytesPerSectorsByVolumeIndex(0), 512u);
    EXPECT_EQ(VT_FileSystem_GetNumOfSectorsByVolumeIndex(1), 0u);
    EXPECT_FALSE(VT_FileSystem_GetVolumeInfoByVolumeIndex(1, &sectors, &bytes));

    // Re-initializing clears the entry: an empty name, not present and 0 sectors. Its type and
    // type index read as -1, since the lookup by (-1, -1) finds it.
    VT_FileSystem_Initialize();
    EXPECT_STREQ(VT_FileSystem_GetVolumeNameByVolumeIndex(0), "");
    EXPECT_STREQ(VT_FileSystem_GetVolumeNameByVolumeTypeIndex(-1, -1), "");
    EXPECT_FALSE(VT_FileSystem_CheckVolumePresentByVolumeIndex(0));
    EXPECT_EQ(VT_FileSystem_GetNumOfSectorsByVolumeIndex(0), 0u);
}

TEST_F(VtFileSystem, SectorCallsReachTheInstalledCallbacksOnlyForVolumeZero) {
    std::uint8_t buffer[4] = {7, 0, 0, 0};
    // With no callback installed, sector calls return -1.
    EXPECT_EQ(VT_FileSystem_ReadSectorsByVolumeIndex(0, buffer, 1, 2), -1);
    EXPECT_EQ(VT_FileSystem_WriteSectorsByVolumeIndex(0, buffer, 1, 2), -1);
    VT_FileSystem_InstallVolumeReadSectorsCallback(ReadSectors);
    VT_FileSystem_InstallVolumeWriteSectorsCallback(WriteSectors);
    // The write runs first so its callback sees the 7 still in buffer[0]; the read that follows
    // writes 0xA5 over it.
    EXPECT_EQ(VT_FileSystem_WriteSectorsByVolumeIndex(0, buffer, 3, 4), 7 + 3 + 4);
    EXPECT_EQ(VT_FileSystem_ReadSectorsByVolumeIndex(0, buffer, 3, 4), 304);
    EXPECT_EQ(buffer[0], 0xA5);
    // Index 1 never reaches a callback.
    EXPECT_EQ(VT_FileSystem_ReadSectorsByVolumeIndex(1, buffer, 3, 4), -1);
    EXPECT_EQ(VT_FileSystem_WriteSectorsByVolumeIndex(1, buffer, 3, 4), -1);
}

TEST_F(VtFileSystem, LibraryShutdownRemovesBothCallbacksAndKeepsTheEntry) {
    VT_FileSystem_SetVolumeEntry(0, "Stick", 'U', 3, 1, false);
    VT_FileSystem_InstallVolumeReadSectorsCallback(ReadSectors);
    VT_FileSystem_InstallVolumeWriteSectorsCallback(WriteSectors);
    // Shutdown removes both callbacks but leaves the volume entry in place.
    VT_FileSystem_Shutdown();
    std::uint8_t buffer[1] = {0};
    EXPECT_EQ(VT_FileSystem_ReadSectorsByVolumeIndex(0, buffer, 0, 1), -1);
    EXPECT_EQ(VT_FileSystem_WriteSectorsByVolumeIndex(0, buffer, 0, 1), -1);
    EXPECT_STREQ(VT_FileSystem_GetVolumeNameByVolumeIndex(0), "Stick");
}

}  // namespace
