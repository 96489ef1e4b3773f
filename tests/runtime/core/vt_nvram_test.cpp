// NVRAM of the runtime library on the desktop's file-backed devices.
#include "vt_nvram.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "../../support/program_folder.h"
#include "vt_win32_nvdev.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Program "Corvane_Demo", device name "_RTC": the underscore doubles.
constexpr char kNvramFile[] = "Corvane_Demo__RTC_000.nvram";

// Resetting the device module's test state both before and after each test keeps one test's open
// file or initialization out of the next. The backing file is written and read through folder_.
class VtNvram : public ::testing::Test {
  protected:
    void SetUp() override { VT_WIN32_NVDEV_ResetForTest_i(); }
    void TearDown() override { VT_WIN32_NVDEV_ResetForTest_i(); }

    // The device module is started before the NVRAM layer. Calling FinalizeModule and then this
    // again is how the tests model a restart that reopens the file.
    static void Start() {
        VT_WIN32_NVDEV_InitializeModule();
        EXPECT_EQ(VT_NVRAM_Initialize(), VT_WIN32_NVDEV_STATUS_DONE);
    }

    test_support::ProgramFolder folder_;
};

TEST_F(VtNvram, ShortNvramFileIsReplacedLongerOneUsedFromItsStart) {
    // A 20-byte file is shorter than the 32-byte device, so the test expects the file to be
    // rewritten as 32 bytes of 0xFF and the 0x12 content to be lost.
    folder_.Write(kNvramFile, Bytes(20, 0x12));
    Start();
    EXPECT_EQ(folder_.Read(kNvramFile), Bytes(32, 0xFF));

    // Filling the buffer with bytes 0 to 99 makes each position recognizable, so the read proves
    // that the first 32 bytes of the file are the ones used.
    Bytes longer(100);
    for (std::size_t i = 0; i < longer.size(); ++i) {
        longer[i] = static_cast<std::uint8_t>(i);
    }
    folder_.Write(kNvramFile, longer);
    VT_WIN32_NVDEV_FinalizeModule();
    Start();
    Bytes image(32);
    EXPECT_EQ(VT_NVRAM_Read(0, 0, image.data(), 32), VT_BLOCKDEV_STATUS_OK);
    EXPECT_EQ(image, Bytes(longer.begin(), longer.begin() + 32));
    // The longer file is not shortened: all 100 bytes are still there.
    EXPECT_EQ(folder_.Read(kNvramFile), longer);
}

TEST_F(VtNvram, NvramWritesSurviveARestart) {
    Start();
    const std::array<std::uint8_t, 3> data = {0xDE, 0xAD, 0x01};
    // Offset 29 plus 3 bytes ends at 32, the device size, so the write is accepted. Offset 30
    // would end at 33 and is refused.
    ASSERT_EQ(VT_NVRAM_Write(0, 29, data.data(), 3), VT_BLOCKDEV_STATUS_OK);
    EXPECT_EQ(VT_NVRAM_Write(0, 30, data.data(), 3), VT_BLOCKDEV_STATUS_OUT_OF_RANGE);
    VT_WIN32_NVDEV_FinalizeModule();
    Start();
    std::array<std::uint8_t, 3> read{};
    ASSERT_EQ(VT_NVRAM_Read(0, 29, read.data(), 3), VT_BLOCKDEV_STATUS_OK);
    EXPECT_EQ(read, data);
    // After the erase, the whole device reads back as 0xFF in the file as well.
    EXPECT_EQ(VT_NVRAM_Erase(0), VT_BLOCKDEV_STATUS_OK);
    EXPECT_EQ(folder_.Read(kNvramFile), Bytes(32, 0xFF));
}

TEST_F(VtNvram, SizeTableAndOtherDeviceNumbers) {
    Start();
    // There is one device only. Device number 1 has size 0, and read, write, erase and status on
    // it all report OUT_OF_RANGE.
    EXPECT_EQ(VT_NVRAM_GetNumOfDevices(), 1u);
    EXPECT_EQ(VT_NVRAM_GetSize(0), 32u);
    EXPECT_EQ(VT_NVRAM_GetSize(1), 0u);
    std::array<std::uint8_t, 1> byte{};
    EXPECT_EQ(VT_NVRAM_Read(1, 0, byte.data(), 1), VT_BLOCKDEV_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(VT_NVRAM_Write(1, 0, byte.data(), 1), VT_BLOCKDEV_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(VT_NVRAM_Erase(1), VT_BLOCKDEV_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(VT_NVRAM_Status(1), VT_BLOCKDEV_STATUS_OUT_OF_RANGE);
    // The driver table points both write and write_again at VT_NVRAM_Write and leaves reserved
    // null. Its class and kind are fixed values.
    EXPECT_EQ(VT_NVRAM_Driver.read, VT_NVRAM_Read);
    EXPECT_EQ(VT_NVRAM_Driver.write, VT_NVRAM_Write);
    EXPECT_EQ(VT_NVRAM_Driver.write_again, VT_NVRAM_Write);
    EXPECT_EQ(VT_NVRAM_Driver.reserved, nullptr);
    EXPECT_EQ(VT_NVRAM_Driver.status, VT_NVRAM_Status);
    EXPECT_EQ(VT_NVRAM_Driver.device_class, 2u);
    EXPECT_STREQ(VT_NVRAM_Driver.kind, "nvram");
}

}  // namespace
