// File-backed non-volatile devices: file names, loading, write-through, crash safety, misuse.
#include "vt_win32_nvdev.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "../../support/program_folder.h"
#include "../kernel/kernel_harness.h"
#include "plat_file.h"
#include "rtos_osal_win32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A writable device; kProtected differs only by the write-protect flag, so both name the same
// file, kFile.
constexpr VtNvDeviceDescriptor kDevice = {
    .device_name = "_Dev", .kind = "nvdev", .file_write_protected = 0};
constexpr VtNvDeviceDescriptor kProtected = {
    .device_name = "_Dev", .kind = "nvdev", .file_write_protected = 1};
// "Corvane_Demo" + "_" + "_Dev" + "_000" + ".nvdev".
constexpr char kFile[] = "Corvane_Demo__Dev_000.nvdev";

// Module state is reset before and after each test, so device handles start from 1 and no device
// outlives its test.
class VtWin32Nvdev : public ::testing::Test {
  protected:
    void SetUp() override { VT_WIN32_NVDEV_ResetForTest_i(); }
    void TearDown() override { VT_WIN32_NVDEV_ResetForTest_i(); }

    // Creates a file-backed device of size bytes and returns its handle, which stays 0 if Create
    // does not set it; the create's status is written to status only when a pointer is given.
    std::uint32_t Create(std::uint32_t size, const VtNvDeviceDescriptor& descriptor = kDevice,
                         std::uint32_t* status = nullptr) {
        std::uint32_t handle = 0;
        const std::uint32_t result = VT_WIN32_NVDEV_Create(&handle, 0, size, &descriptor);
        if (status != nullptr) {
            *status = result;
        }
        return handle;
    }
    // Reads the whole device from offset 0 and expects Read to return 0, as it does for an
    // in-range read.
    static Bytes Image(std::uint32_t handle, std::uint32_t size) {
        Bytes image(size);
        EXPECT_EQ(VT_WIN32_NVDEV_Read(handle, 0, size, image.data()), 0u);
        return image;
    }

    // The fixture's program folder; kFile is the name a device with kDevice gets in it.
    test_support::ProgramFolder folder_;
};

struct NameCase {
    std::size_t instance;
    const char* program;
    const char* device_name;
    const char* kind;
    const char* expected;
};

// Built by hand from "<folder>/<program name without extension>[_<device>]_<instance>.<kind>".
constexpr NameCase kNameCases[] = {
    {0, "Corvane_Demo", "_Main", "eeprom", "Corvane_Demo__Main_000.eeprom"},
    {3, "Corvane_Demo", "_RTC", "nvram", "Corvane_Demo__RTC_003.nvram"},
    {9, "Corvane.Demo.exe", "_RTC", "nvram", "Corvane.Demo__RTC_009.nvram"},
    {0, "Corvane_Demo", nullptr, "bin", "Corvane_Demo_000.bin"},
};

// Each case makes its own program folder with its own instance and program name; the dotted
// program name loses only its last extension.
TEST_F(VtWin32Nvdev, FileIsNamedAfterProgramDeviceAndInstance) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.expected);
        test_support::ProgramFolder folder(c.instance, c.program);
        const VtNvDeviceDescriptor descriptor = {c.device_name, c.kind, 0};
        // Preset to a value outside the statuses used here, so the check shows that Create wrote
        // it.
        std::uint32_t status = 99;
        const std::uint32_t handle = Create(16, descriptor, &status);
        EXPECT_EQ(status, VT_WIN32_NVDEV_STATUS_DONE);
        EXPECT_EQ(std::filesystem::path(VT_WIN32_NVDEV_GetFileName_i(handle)),
                  folder.File(c.expected));
        // A new file holds the erased image: 16 bytes of 0xFF.
        EXPECT_EQ(folder.Read(c.expected), Bytes(16, 0xFF));
        VT_WIN32_NVDEV_Dispose(handle);
    }
}

TEST_F(VtWin32Nvdev, WritesSurviveARestartAndReadsStayInRange) {
    std::uint32_t handle = Create(64);
    const Bytes data = {1, 2, 3, 4};
    // 60 + 4 = 64 ends exactly at the device size and is accepted, while 61 + 4 = 65 reaches one
    // byte past it.
    EXPECT_EQ(VT_WIN32_NVDEV_Write(handle, 60, 4, data.data()), VT_WIN32_NVDEV_STATUS_DONE);
    EXPECT_EQ(VT_WIN32_NVDEV_Write(handle, 61, 4, data.data()), VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(VT_WIN32_NVDEV_Write(handle, 0xFFFFFFFFu, 2, data.data()),
              VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE);  // the sum wraps in 32 bits
    // A null data pointer is refused with the range status as well.
    EXPECT_EQ(VT_WIN32_NVDEV_Write(handle, 0, 1, nullptr), VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE);
    Bytes tail(5, 0);
    // A read running one byte past the end returns 1 and copies nothing, not even the part that
    // lies in range.
    EXPECT_EQ(VT_WIN32_NVDEV_Read(handle, 60, 5, tail.data()), 1u);
    EXPECT_EQ(tail, Bytes(5, 0));  // nothing copied

    VT_WIN32_NVDEV_FinalizeModule();  // the next start
    EXPECT_EQ(VT_WIN32_NVDEV_InitializeModule(), 0u);
    std::uint32_t status = 99;
    // The second Create loads the file that the first device's write went into.
    handle = Create(64, kDevice, &status);
    EXPECT_EQ(status, VT_WIN32_NVDEV_STATUS_DONE);
    // The erased image with the four written bytes at offsets 60 to 63.
    Bytes expected(64, 0xFF);
    std::copy(data.begin(), data.end(), expected.begin() + 60);
    EXPECT_EQ(Image(handle, 64), expected);
    EXPECT_EQ(folder_.Read(kFile), expected);
}

// One load scenario for a 32-byte device: the file's size beforehand and whether its content
// should become the image.
struct LoadCase {
    const char* name;
    std::size_t file_size;  // 0: no file
    bool loaded;
};

// A file shorter than the device is not used: the device starts erased and the file is rewritten.
// A file of 32 bytes or more is loaded from its start.
constexpr LoadCase kLoadCases[] = {
    {"no file", 0, false},
    {"shorter file", 20, false},
    {"file of the device size", 32, true},
    {"longer file", 100, true},
};

TEST_F(VtWin32Nvdev, ShortOrMissingFilesAreReplacedLongerOnesUsedFromTheirStart) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the file the previous case left behind.
        std::filesystem::remove(folder_.File(kFile));
        Bytes file(c.file_size);
        for (std::size_t i = 0; i < file.size(); ++i) {
            // The bytes 0, 1, 2 and so on show from which offset of the file the image was loaded.
            file[i] = static_cast<std::uint8_t>(i);
        }
        if (c.file_size > 0) {
            folder_.Write(kFile, file);
        }
        std::uint32_t status = 99;
        const std::uint32_t handle = Create(32, kDevice, &status);
        EXPECT_EQ(status, VT_WIN32_NVDEV_STATUS_DONE);
        // With the 100-byte file, the image is the file's first 32 bytes, 0 to 31.
        const Bytes expected = c.loaded ? Bytes(file.begin(), file.begin() + 32) : Bytes(32, 0xFF);
        EXPECT_EQ(Image(handle, 32), expected);
        EXPECT_EQ(folder_.Read(kFile), c.loaded ? file : expected);  // a longer file stays whole
        VT_WIN32_NVDEV_Dispose(handle);
    }
}

TEST_F(VtWin32Nvdev, ChangesKeepTheFilesOtherBytes) {
    // A file longer than the device keeps its tail through writes and erases.
    Bytes file(40, 0x11);
    folder_.Write(kFile, file);
    const std::uint32_t handle = Create(32);
    const Bytes data = {0xA1, 0xA2};
    // The write covers bytes 4 and 5. Erase(10, 20) covers bytes 10 to 19, as the expected file
    // below shows, so its last two arguments are a start and an end.
    ASSERT_EQ(VT_WIN32_NVDEV_Write(handle, 4, 2, data.data()), VT_WIN32_NVDEV_STATUS_DONE);
    ASSERT_EQ(VT_WIN32_NVDEV_Erase(handle, 10, 20), VT_WIN32_NVDEV_STATUS_DONE);
    file[4] = 0xA1;
    file[5] = 0xA2;
    std::fill(file.begin() + 10, file.begin() + 20, 0xFF);
    EXPECT_EQ(folder_.Read(kFile), file);
    EXPECT_EQ(Image(handle, 32), Bytes(file.begin(), file.begin() + 32));

    // An erase beyond the device is refused and changes nothing.
    EXPECT_EQ(VT_WIN32_NVDEV_Erase(handle, 0, 33), VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE);
    // The refused erase leaves the device's stored status as it was.
    EXPECT_EQ(VT_WIN32_NVDEV_GetStatus(handle), VT_WIN32_NVDEV_STATUS_DONE);
    EXPECT_EQ(folder_.Read(kFile), file);
    EXPECT_EQ(VT_WIN32_NVDEV_Erase(handle, 20, 10), VT_WIN32_NVDEV_STATUS_DONE);  // empty range
    EXPECT_EQ(folder_.Read(kFile), file);

    // EraseAll sets the 32 device bytes to 0xFF and leaves the file's last 8 bytes of 0x11 as they
    // were.
    ASSERT_EQ(VT_WIN32_NVDEV_EraseAll(handle), VT_WIN32_NVDEV_STATUS_DONE);
    std::fill(file.begin(), file.begin() + 32, 0xFF);
    EXPECT_EQ(folder_.Read(kFile), file);
    // A successful erase leaves no replacement file behind.
    EXPECT_FALSE(std::filesystem::exists(plat::ReplacementPathOf(folder_.File(kFile).string())));
}

TEST_F(VtWin32Nvdev, AnEraseThatCannotCompleteLeavesTheOldFileWhole) {
    // Removing the file before writing it anew would lose the device on a failure (or a crash)
    // in between. A folder in the way of the temporary file makes the write fail.
    const std::uint32_t handle = Create(32);
    const Bytes data = {7, 7, 7};
    ASSERT_EQ(VT_WIN32_NVDEV_Write(handle, 0, 3, data.data()), VT_WIN32_NVDEV_STATUS_DONE);
    const Bytes before = folder_.Read(kFile);
    // A directory at the replacement path stops the temporary file from being created.
    std::filesystem::create_directory(plat::ReplacementPathOf(folder_.File(kFile).string()));

    EXPECT_EQ(VT_WIN32_NVDEV_EraseAll(handle), VT_WIN32_NVDEV_STATUS_WRITE_FAILED);
    // The failed write converts to driver status 4.
    EXPECT_EQ(VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(VT_WIN32_NVDEV_GetStatus(handle)), 4u);
    EXPECT_EQ(folder_.Read(kFile), before);
    EXPECT_EQ(Image(handle, 32), Bytes(32, 0xFF));  // the image is erased all the same

    // The next start finds the old content.
    VT_WIN32_NVDEV_FinalizeModule();
    // Removed so that the directory no longer stands in the way of later replacements.
    std::filesystem::remove(plat::ReplacementPathOf(folder_.File(kFile).string()));
    // A Create after FinalizeModule reads the file again and finds the three 7s written before the
    // failed erase.
    EXPECT_EQ(Image(Create(32), 32), before);
}

TEST_F(VtWin32Nvdev, FileErrorsAreReportedAndTheImageKeepsTheChange) {
    // Root may update a read-only file, so a folder stands in for a file that cannot be opened
    // for update.
    const std::uint32_t handle = Create(32);
    // Swapping the file for a directory after the Create makes every later update of the file
    // fail.
    std::filesystem::remove(folder_.File(kFile));
    std::filesystem::create_directory(folder_.File(kFile));
    const Bytes data = {0x42};
    // The write is refused with NOT_UPDATABLE, which converts to driver status 3, yet the byte
    // still reaches the image.
    EXPECT_EQ(VT_WIN32_NVDEV_Write(handle, 5, 1, data.data()), VT_WIN32_NVDEV_STATUS_NOT_UPDATABLE);
    EXPECT_EQ(VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(VT_WIN32_NVDEV_GetStatus(handle)), 3u);
    EXPECT_EQ(Image(handle, 32)[5], 0x42);
    EXPECT_TRUE(std::filesystem::is_directory(folder_.File(kFile)));

    // A program folder that does not exist: the file cannot be created.
    test_support::ProgramFolder gone;
    // The program path names a folder that was never made, with an empty initial directory.
    VT_WIN32_MAIN_SetProgramPath_i((gone.Path() / "missing" / "Corvane_Demo").c_str(), "");
    std::uint32_t status = 99;
    const std::uint32_t orphan = Create(8, kDevice, &status);
    // Create reports WRITE_FAILED but still hands out a device with an erased image.
    EXPECT_EQ(status, VT_WIN32_NVDEV_STATUS_WRITE_FAILED);
    EXPECT_EQ(Image(orphan, 8), Bytes(8, 0xFF));
}

TEST_F(VtWin32Nvdev, WriteProtectedFilesAreReadButNeverWrittenOrRemoved) {
    const Bytes file(32, 0x5A);
    folder_.Write(kFile, file);
    // A protected file is loaded like any other.
    const std::uint32_t handle = Create(32, kProtected);
    EXPECT_EQ(Image(handle, 32), file);
    const Bytes data = {1};
    // Writes and erases on a protected device succeed, but only in memory.
    EXPECT_EQ(VT_WIN32_NVDEV_Write(handle, 0, 1, data.data()), VT_WIN32_NVDEV_STATUS_DONE);
    EXPECT_EQ(VT_WIN32_NVDEV_EraseAll(handle), VT_WIN32_NVDEV_STATUS_DONE);
    EXPECT_EQ(Image(handle, 32), Bytes(32, 0xFF));
    EXPECT_EQ(folder_.Read(kFile), file);  // not removed by the erase either

    // A missing protected file is not created either.
    std::filesystem::remove(folder_.File(kFile));
    std::uint32_t status = 99;
    EXPECT_EQ(Image(Create(32, kProtected, &status), 32), Bytes(32, 0xFF));
    EXPECT_EQ(status, VT_WIN32_NVDEV_STATUS_DONE);
    EXPECT_FALSE(std::filesystem::exists(folder_.File(kFile)));
}

TEST_F(VtWin32Nvdev, RamOnlyDevicesTouchNoFile) {
    std::uint32_t handle = 0;
    // With no descriptor, the device has no file name and starts erased.
    EXPECT_EQ(VT_WIN32_NVDEV_Create(&handle, 1, 16, nullptr), VT_WIN32_NVDEV_STATUS_DONE);
    EXPECT_STREQ(VT_WIN32_NVDEV_GetFileName_i(handle), "");
    EXPECT_EQ(Image(handle, 16), Bytes(16, 0xFF));
    EXPECT_FALSE(VT_WIN32_NVDEV_RestrictUseToRAM_i());  // a device exists already
    VT_WIN32_NVDEV_Dispose(handle);

    folder_.Write(kFile, Bytes(32, 0x33));
    // Once no device exists the switch is accepted, and from then on even a descriptor with a file
    // name gives a memory-only device.
    ASSERT_TRUE(VT_WIN32_NVDEV_RestrictUseToRAM_i());
    handle = Create(32);
    const Bytes data = {9};
    EXPECT_EQ(VT_WIN32_NVDEV_Write(handle, 0, 1, data.data()), VT_WIN32_NVDEV_STATUS_DONE);
    EXPECT_EQ(Image(handle, 32)[1], 0xFF);  // not loaded from the file
    // The write at offset 0 did not reach the file either.
    EXPECT_EQ(folder_.Read(kFile), Bytes(32, 0x33));
}

TEST_F(VtWin32Nvdev, HandlesCountFromOneAndFreedSlotsAreReused) {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    VT_WIN32_NVDEV_Create(&first, 1, 4, nullptr);
    VT_WIN32_NVDEV_Create(&second, 1, 4, nullptr);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // Dispose returns 0 and frees slot 1, which the next Create takes instead of slot 3.
    EXPECT_EQ(VT_WIN32_NVDEV_Dispose(first), 0u);
    std::uint32_t third = 0;
    VT_WIN32_NVDEV_Create(&third, 1, 4, nullptr);
    EXPECT_EQ(third, 1u);
    // A null handle pointer is accepted here, with second argument 1 and size 0.
    EXPECT_EQ(VT_WIN32_NVDEV_Create(nullptr, 1, 0, nullptr), VT_WIN32_NVDEV_STATUS_DONE);
}

TEST_F(VtWin32Nvdev, DeviceStatusesMapToDriverStatuses) {
    struct Row {
        std::uint32_t device;
        std::uint32_t driver;
    };
    // Device statuses 5, 6 and the unknown value 0xFFFFFFFF all convert to 4.
    constexpr Row kRows[] = {{0, 0}, {1, 5}, {2, 1}, {3, 2},
                             {4, 3}, {5, 4}, {6, 4}, {0xFFFFFFFF, 4}};
    for (const Row& row : kRows) {
        EXPECT_EQ(VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(row.device), row.driver) << row.device;
    }
}

// No program folder: the child processes end before any file is touched, and would leave one.
TEST(VtWin32NvdevDeathTest, MisuseEndsTheProcessWithTheRuntimeError) {
    // The threadsafe style runs each death test in a newly started copy of the test program rather
    // than a plain fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No device exists when the children start.
    VT_WIN32_NVDEV_ResetForTest_i();
    // -4 arrives as 252.
    EXPECT_EXIT(VT_WIN32_NVDEV_GetStatus(0), ::testing::ExitedWithCode(252), "");
    // Handle 1025 names no device.
    EXPECT_EXIT(VT_WIN32_NVDEV_Read(1025, 0, 0, nullptr), ::testing::ExitedWithCode(252), "");
    // A handle used after its device was disposed.
    EXPECT_EXIT(
        {
            std::uint32_t handle = 0;
            VT_WIN32_NVDEV_Create(&handle, 1, 1, nullptr);
            VT_WIN32_NVDEV_Dispose(handle);
            VT_WIN32_NVDEV_EraseAll(handle);
        },
        ::testing::ExitedWithCode(252), "");
    // A null handle pointer with second argument 0 and size 1 ends the process, unlike the
    // accepted call with 1 and 0.
    EXPECT_EXIT(VT_WIN32_NVDEV_Create(nullptr, 0, 1, nullptr), ::testing::ExitedWithCode(252), "");
    // The loop makes VT_WIN32_NVDEV_SLOT_COUNT + 1 devices.
    EXPECT_EXIT(
        {
            for (std::uint32_t i = 0; i <= VT_WIN32_NVDEV_SLOT_COUNT; ++i) {
                VT_WIN32_NVDEV_Create(nullptr, 1, 1, nullptr);
            }
        },
        ::testing::ExitedWithCode(252), "");
}

TEST_F(VtWin32Nvdev, ATaskCreatesAndWritesADeviceUnderTheKernel) {
    // File access runs as a blocking call of the task; the harness bounds the run.
    static std::atomic<bool> done{false};
    done = false;
    kernel_test::KernelHarness harness;
    RtosTaskControlBlock writer{};
    RTOS_OSAL_WIN32_CreateTask(
        &writer, "Writer", 10,
        [](void*) {
            std::uint32_t handle = 0;
            VT_WIN32_NVDEV_Create(&handle, 0, 4096, &kDevice);
            const Bytes data(100, 0x77);
            // Twenty writes of 100 bytes fill offsets 0 to 1999 of the 4096-byte device.
            for (std::uint32_t i = 0; i < 20; ++i) {
                VT_WIN32_NVDEV_Write(handle, i * 100, 100, data.data());
            }
            done = true;
        },
        nullptr, 0, 10, nullptr);
    harness.Start();
    // At most 5000 ticks, ending early once the task has set done.
    for (int i = 0; i < 5000 && !done.load(); ++i) {
        harness.Tick();
    }
    harness.Stop();
    // Stops the test here if the task did not finish within the ticks.
    ASSERT_TRUE(done.load());
    Bytes expected(4096, 0xFF);
    // Bytes 0 to 1999 are written and the remaining 2096 keep the erased value.
    std::fill(expected.begin(), expected.begin() + 2000, 0x77);
    EXPECT_EQ(folder_.Read(kFile), expected);
}

}  // namespace
