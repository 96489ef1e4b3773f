// EEPROM and NVRAM of the runtime library on the desktop's file-backed devices.
#include "vt_eeprom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "../../support/program_folder.h"
#include "vt_nvram.h"
#include "vt_win32_nvdev.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Program "Corvane_Demo", device names "_Main" and "_RTC": the underscore doubles.
constexpr char kEepromFile[] = "Corvane_Demo__Main_000.eeprom";
// Both names carry instance 000; the test with ProgramFolder(3) expects 003 in the same place.
constexpr char kNvramFile[] = "Corvane_Demo__RTC_000.nvram";

// Each test starts and ends with the file-backed device module reset, so images and module state
// never carry over.
class VtEeprom : public ::testing::Test {
  protected:
    void SetUp() override { VT_WIN32_NVDEV_ResetForTest_i(); }
    void TearDown() override { VT_WIN32_NVDEV_ResetForTest_i(); }

    // The library's start-up order: NVRAM, then the two EEPROM devices.
    static void Start() {
        // Module first, then the NVRAM and EEPROM initializations, each expected to report done.
        VT_WIN32_NVDEV_InitializeModule();
        EXPECT_EQ(VT_NVRAM_Initialize(), VT_WIN32_NVDEV_STATUS_DONE);
        EXPECT_EQ(VT_EEPROM_Initialize(), VT_WIN32_NVDEV_STATUS_DONE);
    }
    // Reads the whole image of one device through the driver, sized by GetSize for that device.
    static Bytes Eeprom(std::uint32_t device) {
        Bytes image(VT_EEPROM_GetSize(device));
        EXPECT_EQ(VT_EEPROM_Read(device, 0, image.data(), static_cast<std::uint32_t>(image.size())),
                  VT_BLOCKDEV_STATUS_OK);
        return image;
    }

    // Every test gets its own ProgramFolder; its Read, File and Path reach the device files.
    test_support::ProgramFolder folder_;
};

TEST_F(VtEeprom, FirstStartInAnEmptyFolderCreatesBothFilesFullOfFF) {
    Start();
    // A fresh EEPROM file holds 65536 bytes of 0xFF, and the NVRAM file holds 32.
    EXPECT_EQ(folder_.Read(kEepromFile), Bytes(65536, 0xFF));
    EXPECT_EQ(folder_.Read(kNvramFile), Bytes(32, 0xFF));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()),
                            std::filesystem::directory_iterator()),
              2);  // no temporary file left behind
    // Each device sees the full 65536-byte image.
    EXPECT_EQ(Eeprom(0), Bytes(65536, 0xFF));
    EXPECT_EQ(Eeprom(1), Bytes(65536, 0xFF));
    EXPECT_EQ(VT_EEPROM_Status(0), VT_BLOCKDEV_STATUS_OK);
    EXPECT_EQ(VT_NVRAM_Status(0), VT_BLOCKDEV_STATUS_OK);
}

TEST_F(VtEeprom, InstanceThreeUsesItsOwnFiles) {
    test_support::ProgramFolder folder(3);
    Start();
    // Instance 3 gives both files the suffix 003, and no 000 file appears.
    EXPECT_EQ(folder.Read("Corvane_Demo__Main_003.eeprom").size(), 65536u);
    EXPECT_EQ(folder.Read("Corvane_Demo__RTC_003.nvram").size(), 32u);
    EXPECT_FALSE(std::filesystem::exists(folder.File(kEepromFile)));
}

TEST_F(VtEeprom, AWriteAcrossTheEndIsRefusedAndChangesNothing) {
    Start();
    const std::array<std::uint8_t, 4> data = {1, 2, 3, 4};
    // 65533 + 4 = 65537 passes the 65536-byte end by one, so the write is refused before touching
    // the image or the file, and the status stays OK.
    EXPECT_EQ(VT_EEPROM_Write(0, 65533, data.data(), 4), VT_BLOCKDEV_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(VT_EEPROM_Status(0), VT_BLOCKDEV_STATUS_OK);
    EXPECT_EQ(Eeprom(0), Bytes(65536, 0xFF));
    EXPECT_EQ(folder_.Read(kEepromFile), Bytes(65536, 0xFF));

    // Three bytes end exactly at 65536 and are accepted; both the image and the file then show
    // them.
    EXPECT_EQ(VT_EEPROM_Write(0, 65533, data.data(), 3), VT_BLOCKDEV_STATUS_OK);
    Bytes expected(65536, 0xFF);
    std::copy(data.begin(), data.begin() + 3, expected.begin() + 65533);
    EXPECT_EQ(Eeprom(0), expected);
    EXPECT_EQ(folder_.Read(kEepromFile), expected);
    std::array<std::uint8_t, 4> tail{};
    // Reads obey the same bound.
    EXPECT_EQ(VT_EEPROM_Read(0, 65533, tail.data(), 4), VT_BLOCKDEV_STATUS_OUT_OF_RANGE);
}

TEST_F(VtEeprom, BothDevicesShareOneFileWithImagesOfTheirOwn) {
    Start();
    const std::array<std::uint8_t, 2> first = {0x01, 0x02};
    const std::array<std::uint8_t, 2> second = {0x03, 0x04};
    ASSERT_EQ(VT_EEPROM_Write(0, 0, first.data(), 2), VT_BLOCKDEV_STATUS_OK);
    ASSERT_EQ(VT_EEPROM_Write(1, 100, second.data(), 2), VT_BLOCKDEV_STATUS_OK);
    // Expected file: device 0's two bytes at offset 0 and device 1's at offset 100, with 0xFF
    // elsewhere.
    Bytes file(65536, 0xFF);
    std::copy(first.begin(), first.end(), file.begin());
    std::copy(second.begin(), second.end(), file.begin() + 100);
    EXPECT_EQ(folder_.Read(kEepromFile), file);  // device 1's write kept device 0's bytes
    EXPECT_EQ(Eeprom(1)[0], 0xFF);               // but device 1 does not see them until restart

    // After finalizing, a new start loads both images from the shared file, so both devices now
    // see all four bytes.
    VT_WIN32_NVDEV_FinalizeModule();
    Start();
    EXPECT_EQ(Eeprom(0), file);
    EXPECT_EQ(Eeprom(1), file);
    // Erasing device 1 rewrites the shared file with 0xFF, wiping device 0's bytes in the file
    // too.
    EXPECT_EQ(VT_EEPROM_Erase(1), VT_BLOCKDEV_STATUS_OK);
    EXPECT_EQ(folder_.Read(kEepromFile), Bytes(65536, 0xFF));
}

TEST_F(VtEeprom, FileErrorsBecomeDriverStatuses) {
    // Root may update a read-only file, so a folder stands in for one that cannot be opened.
    Start();
    // A directory under the file's name makes the write fail to open it.
    std::filesystem::remove(folder_.File(kEepromFile));
    std::filesystem::create_directory(folder_.File(kEepromFile));
    const std::array<std::uint8_t, 1> data = {0x42};
    EXPECT_EQ(VT_EEPROM_Write(0, 7, data.data(), 1), VT_BLOCKDEV_STATUS_NOT_ACCESSIBLE);
    // The error stays as the device's status after the write.
    EXPECT_EQ(VT_EEPROM_Status(0), VT_BLOCKDEV_STATUS_NOT_ACCESSIBLE);
    EXPECT_EQ(Eeprom(0)[7], 0x42);  // the image holds the new byte
}

TEST_F(VtEeprom, SizesTablesAndOtherDeviceNumbers) {
    Start();
    // Two devices with 512-byte pages; number 2 has size 0, and every access to it is out of
    // range.
    EXPECT_EQ(VT_EEPROM_GetNumOfDevices(), 2u);
    EXPECT_EQ(VT_EEPROM_GetPageSize(1), 512u);
    EXPECT_EQ(VT_EEPROM_GetSize(2), 0u);
    std::array<std::uint8_t, 1> byte{};
    EXPECT_EQ(VT_EEPROM_Read(2, 0, byte.data(), 1), VT_BLOCKDEV_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(VT_EEPROM_Write(2, 0, byte.data(), 1), VT_BLOCKDEV_STATUS_OUT_OF_RANGE);

    // The driver table points at this module's read and write functions, leaves reserved empty and
    // names its kind eeprom.
    EXPECT_EQ(VT_EEPROM_Driver.read, VT_EEPROM_Read);
    EXPECT_EQ(VT_EEPROM_Driver.write_again, VT_EEPROM_Write);
    EXPECT_EQ(VT_EEPROM_Driver.reserved, nullptr);
    EXPECT_EQ(VT_EEPROM_Driver.device_class, 1u);
    EXPECT_STREQ(VT_EEPROM_Driver.kind, "eeprom");
}

}  // namespace
