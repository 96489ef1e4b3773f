// What a configuration file read from the USB stick relies on below the screens: the USB-stick
// task's whole-file read (sizes, missing file, stick switches, a file larger than the room) and
// the store's check of a value that stores nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_usbfs.h"
#include "confdata_test_support.h"

namespace {

namespace fs = std::filesystem;

class UsbFsRead : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = confdata_test::UniqueFolder("usbfs_read");
        ASSERT_FALSE(folder_.empty());
        // The stick folder is set to a USBStick subfolder of this test's own unique folder, and
        // the test starts with the stick connected and undamaged.
        APP_USBFS_SetStickFolder((folder_ / "USBStick").string());
        fs::create_directories(folder_ / "USBStick");
        Switches(1, 0);
    }
    void TearDown() override {
        // Clearing the folder setting and restoring the switches means no later test starts with a
        // disconnected or damaged stick.
        APP_USBFS_SetStickFolder("");
        Switches(1, 0);
        confdata_test::RemoveFolder(folder_);
    }
    // The switch struct returned by APP_USBFS_GetStickSwitches is shared state. The full switch is
    // cleared on every call, so every case here runs with a stick that is not full.
    static void Switches(std::uint8_t connected, std::uint8_t damaged) {
        APP_USBFS_GetStickSwitches().connected = connected;
        APP_USBFS_GetStickSwitches().full = 0;
        APP_USBFS_GetStickSwitches().damaged = damaged;
    }
    // Byte i of the file is 'a' + i % 26, so the last byte can be checked from the size alone: in
    // a 100-byte file, byte 99 is 'a' + 21, a 'v'.
    void Put(const std::string& name, std::size_t size) const {
        std::ofstream out(folder_ / "USBStick" / name, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) {
            out.put(static_cast<char>('a' + i % 26));
        }
    }
    // Reads name with room bytes of room; the result byte, the size word and the bytes read.
    static std::uint8_t Read(const char* path, std::uint32_t room, std::uint32_t* size,
                             std::vector<std::uint8_t>* bytes) {
        // The extra 0xEE byte past the room shows any write beyond the request's length. The
        // result 77 and the size 0xDEAD are sentinels that stay visible when the handler leaves
        // them unwritten.
        bytes->assign(room + 1, 0xEE);
        std::uint8_t result = 77;
        *size = 0xDEAD;
        const UsbFsRequest request{.operation = USBFS_OP_READ,
                                   .path = path,
                                   .length = room,
                                   .result = &result,
                                   .spare = {},
                                   .buffer = bytes->data(),
                                   .read_length = size};
        // The result is read straight after this call, so the test relies on the read being
        // finished when APP_USBFS_HandleRequest returns.
        APP_USBFS_HandleRequest(&request);
        return result;
    }

    fs::path folder_;
};

TEST_F(UsbFsRead, ReadsTheWholeFileOrNothing) {
    Put("small.cfg", 100);
    Put("exact.cfg", 64 * 1024);
    Put("large.cfg", 70 * 1024);
    Put("empty.cfg", 0);
    struct Case {
        const char* what;
        const char* path;
        std::uint32_t room;
        std::uint8_t connected, damaged;
        std::uint8_t result;
        std::uint32_t size;  // 0xDEAD: the size word is not written
    };
    // Every refused case expects the size word to stay 0xDEAD, so a read either delivers the whole
    // file with its size or writes no size at all. A room one byte above APP_USBFS_READ_MAX and a
    // path climbing out of USBStick with .. get the same result as a file larger than the room.
    const Case cases[] = {
        {"a small file", ".\\USBStick\\small.cfg", APP_USBFS_READ_MAX, 1, 0, 0, 100},
        {"a file of exactly the room", ".\\USBStick\\exact.cfg", APP_USBFS_READ_MAX, 1, 0, 0,
         64 * 1024},
        {"an empty file", ".\\USBStick\\empty.cfg", APP_USBFS_READ_MAX, 1, 0, 0, 0},
        {"70 KiB: larger than the room", ".\\USBStick\\large.cfg", APP_USBFS_READ_MAX, 1, 0, 5,
         0xDEAD},
        {"larger than a small room", ".\\USBStick\\small.cfg", 99, 1, 0, 5, 0xDEAD},
        {"room above the limit", ".\\USBStick\\small.cfg", APP_USBFS_READ_MAX + 1, 1, 0, 5, 0xDEAD},
        {"missing file", ".\\USBStick\\none.cfg", APP_USBFS_READ_MAX, 1, 0, 7, 0xDEAD},
        {"no stick", ".\\USBStick\\small.cfg", APP_USBFS_READ_MAX, 0, 0, 1, 0xDEAD},
        {"damaged stick", ".\\USBStick\\small.cfg", APP_USBFS_READ_MAX, 1, 1, 3, 0xDEAD},
        {"outside the stick folder", ".\\USBStick\\..\\small.cfg", APP_USBFS_READ_MAX, 1, 0, 5,
         0xDEAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both switches are set for every case, so the no-stick and damaged cases do not carry
        // over to the cases after them.
        Switches(c.connected, c.damaged);
        std::uint32_t size = 0;
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(Read(c.path, c.room, &size, &bytes), c.result);
        EXPECT_EQ(size, c.size);
        // Only successful reads of a non-empty file have content. The first and last byte check
        // that the file landed at the start of the buffer and reached its reported size.
        if (c.result == APP_USBFS_RESULT_DONE && c.size > 0) {
            EXPECT_EQ(bytes[0], 'a');
            EXPECT_EQ(bytes[c.size - 1], 'a' + (c.size - 1) % 26);
        }
        // With room 99, byte 99 must stay 0xEE even though the file has 100 bytes. With a room
        // above the limit, the byte at APP_USBFS_READ_MAX must stay untouched.
        EXPECT_EQ(bytes[std::min(c.room, APP_USBFS_READ_MAX)], 0xEE) << "nothing beyond the room";
    }
}

TEST_F(UsbFsRead, ARequestWithoutBufferOrSizeWordIsRefused) {
    Put("small.cfg", 10);
    std::uint8_t buffer[16];
    std::uint32_t size = 0;
    // Round 0 sends no buffer and round 1 sends no size word. Both rounds keep a valid result
    // pointer, so the refusal shows in result.
    for (int k = 0; k < 2; ++k) {
        std::uint8_t result = 77;
        const UsbFsRequest request{.operation = USBFS_OP_READ,
                                   .path = ".\\USBStick\\small.cfg",
                                   .length = sizeof buffer,
                                   .result = &result,
                                   .spare = {},
                                   .buffer = k == 0 ? nullptr : buffer,
                                   .read_length = k == 0 ? &size : nullptr};
        APP_USBFS_HandleRequest(&request);
        EXPECT_EQ(result, APP_USBFS_RESULT_REFUSED) << k;
    }
}

class ConfDataCheck : public ::testing::Test {
  protected:
    // Every check test starts from an image that APP_CONFDATA_InitImage reports as built by
    // returning 1.
    void SetUp() override { ASSERT_EQ(APP_CONFDATA_InitImage(), 1); }
};

// The configuration image, 104 pages of 256 bytes, is copied before the checks. Afterwards it is
// compared page by page, along with each page's dirty flag, so a check that wrote or marked
// anything fails.
TEST_F(ConfDataCheck, JudgesAsTheStoreWouldAndStoresNothing) {
    // 297: float 0..22.0001, four elements; 298: byte 0..3; 333: u32 0..32; 330: 13 bytes,
    // unchecked; 86 (7-byte elements): text-checked.
    const float hold_ok = 4.0f;
    const float hold_high = 23.0f;
    const float nan = std::nanf("");
    const std::uint8_t range_ok = 3;
    const std::uint8_t range_high = 4;
    const std::uint32_t bright_high = 33;
    // "Tank 4" fills all seven bytes with six characters and the terminator. text_bad puts a
    // control character at index 2, inside the part that is judged.
    std::uint8_t text_ok[7] = "Tank 4";
    std::uint8_t text_bad[7] = "Tank 4";
    text_bad[2] = 0x07;
    std::uint8_t text_last[7] = "Tank 4";
    text_last[6] = 0x07;  // the last byte is the terminator's place: not judged
    struct Case {
        const char* what;
        std::uint32_t id, element;
        const void* value;
        std::size_t size;
        std::uint8_t expected;
    };
    // Element 4 is the first past the four float elements, and a size of 3 is one byte short of a
    // float. Id 333 uses APP_CONFDATA_ELEMENT_SINGLE instead of an element index.
    const Case cases[] = {
        {"float inside", 297, 3, &hold_ok, 4, 1},
        {"float above", 297, 0, &hold_high, 4, 0},
        {"float NaN", 297, 0, &nan, 4, 0},
        {"element outside the room", 297, 4, &hold_ok, 4, 0},
        {"size below the element", 297, 0, &hold_ok, 3, 0},
        {"unknown id", 419, 0, &hold_ok, 4, 0},
        {"byte inside", 298, 0, &range_ok, 1, 1},
        {"byte above", 298, 0, &range_high, 1, 0},
        {"u32 above", 333, APP_CONFDATA_ELEMENT_SINGLE, &bright_high, 4, 0},
        {"printable text", 86, 0, text_ok, 7, 1},
        {"control character in a text", 86, 0, text_bad, 7, 0},
        {"control character in the last byte", 86, 0, text_last, 7, 1},
        {"no value", 298, 0, nullptr, 1, 0},
    };
    // The lambda runs at once, so before holds the image exactly as SetUp left it.
    const std::vector<std::uint8_t> before = [] {
        std::vector<std::uint8_t> image;
        for (std::uint32_t page = 0; page < 104; ++page) {
            std::uint8_t copy[256];
            APP_CONFDATA_CopyPage_i(page, copy);
            image.insert(image.end(), copy, copy + 256);
        }
        return image;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(APP_CONFDATA_CheckParam(c.id, c.element, c.value, c.size), c.expected);
    }
    for (std::uint32_t page = 0; page < 104; ++page) {
        std::uint8_t copy[256];
        APP_CONFDATA_CopyPage_i(page, copy);
        ASSERT_EQ(std::memcmp(copy, before.data() + page * 256, 256), 0) << "page " << page;
        EXPECT_EQ(APP_CONFDATA_IsPageDirty_i(page), 0) << "page " << page;
    }
}

}  // namespace
