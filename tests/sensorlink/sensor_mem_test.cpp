// Page cache: which pages are held, checked and mirrored in the front end's image, dirty flags
// and their listing, and the refusal of channel numbers above 1.
#include "sensor_mem.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Channel 1 is the highest channel number the memory accepts; the last two tests rely on it.
constexpr std::uint8_t kChannel = 1;

// A 32-bit integer field (kind 2) at byte 4 of page.
SensorFieldDescriptor WordOn(std::uint8_t page) {
    // bit_position 32 starts the field at byte 4. A 32-bit value 0x11223344 is stored least
    // significant byte first, so 0x44 is at byte 4 and 0x11 at byte 7, as WhereAnEncodeLands
    // checks.
    return {.index = 0,
            .kind = 2,
            .page = page,
            .bit_position = 32,
            .bit_length = 32,
            .scale = 1,
            .offset = 0,
            .limit = 0};
}

std::array<std::uint8_t, 32> CachedPage(std::uint16_t page) {
    std::array<std::uint8_t, 32> bytes{};
    // On failure this records a test error but still returns the zeroed array, so the caller's
    // comparison also fails, with a readable diff.
    EXPECT_EQ(SENSOR_MEM_LoadPage(kChannel, page, bytes.data(), bytes.size()), 1);
    return bytes;
}

unsigned Sum(const std::array<std::uint8_t, 32>& bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes) {
        sum += b;
    }
    // Pages that carry a check byte sum to 0 modulo 256 over all 32 bytes, check byte included.
    return sum % 256;
}

std::vector<std::uint16_t> DirtyPages(std::uint8_t channel) {
    std::array<std::uint16_t, SENSOR_MEM_DIRTY_FLAGS> pages{};
    // 0xEE can never be a valid result here, so a failing listing that leaves count unset trips
    // the expectation below.
    std::uint8_t count = 0xEE;
    if (SENSOR_MEM_ListDirtyPages(channel, &count, pages.data(), pages.size()) == 0) {
        EXPECT_EQ(count, 0);
        return {};
    }
    // Only the first count entries are filled; the rest of the array is ignored.
    return {pages.begin(), pages.begin() + count};
}

class SensorMem : public ::testing::Test {
  protected:
    void SetUp() override {
        SENSOR_MEM_Initialize();
        image_.fill(0);
        // Each test starts with an empty cache and an all-zero image registered for kChannel, so
        // image writes land in image_.
        ASSERT_EQ(SENSOR_MEM_RegisterImageSlot(kChannel, image_.data(), image_.size()), 1);
    }
    void TearDown() override {
        // Unregistering keeps the memory from holding a pointer to this fixture's image after the
        // test ends, and clearing the flag keeps a test's image reads from leaking into the next.
        SENSOR_MEM_RegisterImageSlot(kChannel, nullptr, 0);
        SENSOR_MEM_SetUseSimImage(0);
    }
    std::uint8_t ImageByte(std::size_t address) const { return image_[address]; }

    std::array<std::uint8_t, SENSOR_IMAGE_SLOT_SIZE> image_;
};

TEST_F(SensorMem, WhereAnEncodeLands) {
    struct Case {
        const char* what;
        std::uint8_t page;
        std::uint32_t result;
        bool cache;  // the cache's page holds the value
        bool image;  // the image holds it
        bool dirty;
        bool checked;  // the cached page sums to 0 afterwards
    };
    constexpr Case kCases[] = {
        {"page 3: cache, check byte, dirty", 3, 1, true, false, true, true},
        {"page 33: extra slot, check byte", 33, 1, true, false, true, true},
        {"page 64: cache and image, no check byte", 64, 1, true, true, true, false},
        {"page 65", 65, 1, true, true, true, false},
        {"page 16: only the image", 16, 1, false, true, false, false},
        {"page 14: no check byte", 14, 1, true, false, true, false},
        {"page 40: not held", 40, 0, false, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case re-initializes the cache and clears the image, so dirty flags and bytes from
        // the previous case cannot show up here.
        SENSOR_MEM_Initialize();
        image_.fill(0);
        const std::uint32_t value = 0x11223344;
        EXPECT_EQ(SENSOR_MEM_EncodeField(kChannel, WordOn(c.page), &value, sizeof value), c.result);
        // The image is addressed linearly at 32 bytes per page, e.g. page 64 gives 64*32+4 = 2052.
        const std::size_t address = std::size_t{c.page} * 32 + 4;
        EXPECT_EQ(ImageByte(address), c.image ? 0x44 : 0);
        std::array<std::uint8_t, 32> page{};
        // Pages the cache does not hold fail to load, so the cache checks run only for loadable
        // pages.
        if (SENSOR_MEM_LoadPage(kChannel, c.page, page.data(), page.size()) == 1) {
            EXPECT_EQ(page[4], c.cache ? 0x44 : 0);
            EXPECT_EQ(page[7], c.cache ? 0x11 : 0);
            // Worked value: 0x11+0x22+0x33+0x44 = 0xAA, so the check byte is 0x100-0xAA = 0x56 and
            // the page sums to 0x100, i.e. 0 mod 256.
            EXPECT_EQ(page[0], c.checked ? 0x100 - (0x11 + 0x22 + 0x33 + 0x44) % 256 : 0);
            if (c.checked) {
                EXPECT_EQ(Sum(page), 0u);
            }
        }
        EXPECT_EQ(DirtyPages(kChannel),
                  c.dirty ? std::vector<std::uint16_t>{c.page} : std::vector<std::uint16_t>{});
        std::uint32_t back = 0;
        if (c.cache) {
            EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, WordOn(c.page), &back, sizeof back, nullptr),
                      1);
            EXPECT_EQ(back, value);
        }
    }
}

TEST_F(SensorMem, PageFailingItsCheckFailsDecodeAndEncode) {
    std::array<std::uint8_t, 32> bytes{};
    // The page has no check byte set, so the sum is 0x55 and any checked access to page 5 must
    // fail.
    bytes[4] = 0x55;  // sums to 0x55
    ASSERT_EQ(SENSOR_MEM_StorePage(kChannel, 5, bytes.data(), bytes.size()), 1);
    ASSERT_EQ(SENSOR_MEM_StorePage(kChannel, 14, bytes.data(), bytes.size()), 1);
    const std::uint32_t before = 0xCAFEF00D;
    // Bit positions 8, 32 and 200 fall in bytes 1, 4 and 25, showing the check covers the whole
    // page, not only the bytes a field touches.
    for (std::uint8_t position : {8, 32, 200}) {
        SensorFieldDescriptor field = WordOn(5);
        field.bit_position = position;
        field.bit_length = 8;
        std::uint32_t value = before;
        EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, field, &value, sizeof value, nullptr), 0);
        // A failed decode leaves the output buffer untouched.
        EXPECT_EQ(value, before);
        EXPECT_EQ(SENSOR_MEM_EncodeField(kChannel, field, &value, sizeof value), 0);
    }
    // The failed encodes changed neither the cached bytes nor the dirty flags.
    EXPECT_EQ(CachedPage(5), bytes);
    EXPECT_TRUE(DirtyPages(kChannel).empty());

    // Page 14 carries no check byte: the same bytes decode.
    std::uint32_t value = 0;
    EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, WordOn(14), &value, sizeof value, nullptr), 1);
    EXPECT_EQ(value, 0x55u);
    std::array<std::uint8_t, 8> out{};
    EXPECT_TRUE(SENSOR_MEM_ReadBytes(kChannel, 14 * 32, out.data(), 8));
    // ReadBytes verifies each page's check byte, so page 5 fails while page 14, which has none,
    // succeeds.
    EXPECT_FALSE(SENSOR_MEM_ReadBytes(kChannel, 5 * 32, out.data(), 8));
}

TEST_F(SensorMem, CheckedReadStopsAtTheFirstFailingPage) {
    std::array<std::uint8_t, 32> good{};
    // 0xFF + 0x01 = 0x100, so page 2 passes its check while page 3, summing to 0x01, fails.
    good[0] = 0xFF;
    good[31] = 0x01;
    std::array<std::uint8_t, 32> bad{};
    bad[0] = 0x01;
    ASSERT_EQ(SENSOR_MEM_StorePage(kChannel, 2, good.data(), 32), 1);
    ASSERT_EQ(SENSOR_MEM_StorePage(kChannel, 3, bad.data(), 32), 1);
    std::array<std::uint8_t, 4> out;
    out.fill(0xEE);
    // Address 94 is byte 30 of page 2. The read copies bytes 30 and 31 of page 2, then stops when
    // page 3 fails, leaving the last two bytes at 0xEE.
    EXPECT_FALSE(SENSOR_MEM_ReadBytes(kChannel, 2 * 32 + 30, out.data(), 4));
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0x00, 0x01, 0xEE, 0xEE}));
    // ReadRaw skips the check, so the same range crossing into the bad page succeeds.
    EXPECT_TRUE(SENSOR_MEM_ReadRaw(kChannel, 2 * 32 + 30, out.data(), 4));
    // Ranges of the extra rows: 33-34 together, never across rows or into page 32.
    EXPECT_TRUE(SENSOR_MEM_ReadRaw(kChannel, 33 * 32 + 30, out.data(), 4));
    EXPECT_FALSE(SENSOR_MEM_ReadRaw(kChannel, 32 * 32 + 30, out.data(), 4));
    EXPECT_FALSE(SENSOR_MEM_ReadRaw(kChannel, 34 * 32 + 30, out.data(), 4));
    EXPECT_FALSE(SENSOR_MEM_ReadRaw(kChannel, 66 * 32 + 30, out.data(), 4));
    // Address 1023 is the last byte of page 31; two bytes would cross into page 32.
    EXPECT_FALSE(SENSOR_MEM_WriteBytes(kChannel, 1023, out.data(), 2));
}

TEST_F(SensorMem, DirtyListOrderAndClearing) {
    const std::uint8_t byte = 1;
    // Pages are dirtied out of order; the listing below returns them ascending.
    for (std::uint16_t page : {66, 31, 64, 0, 34, 65, 33, 17}) {
        ASSERT_TRUE(
            SENSOR_MEM_WriteBytes(kChannel, static_cast<std::uint16_t>(page * 32 + 5), &byte, 1));
    }
    // Address 127 is byte 31 of page 3, so a 2-byte range spans pages 3 and 4.
    SENSOR_MEM_MarkDirty(kChannel, 3 * 32 + 31, 2);  // pages 3 and 4
    const std::vector<std::uint16_t> all = {0, 3, 4, 17, 31, 33, 34, 64, 65, 66};
    EXPECT_EQ(DirtyPages(kChannel), all);
    EXPECT_EQ(DirtyPages(kChannel), all);  // listing keeps the flags
    EXPECT_TRUE(DirtyPages(0).empty());
    // Ten pages are dirty, so a nine-slot buffer makes the listing fail and report a count of 0.
    std::array<std::uint16_t, 9> too_few{};
    std::uint8_t count = 7;
    EXPECT_EQ(SENSOR_MEM_ListDirtyPages(kChannel, &count, too_few.data(), too_few.size()), 0u);
    EXPECT_EQ(count, 0);

    EXPECT_EQ(SENSOR_MEM_ClearDirtyPage(kChannel, 65), 1);
    // Page 40 is not dirty, so clearing it reports 0.
    EXPECT_EQ(SENSOR_MEM_ClearDirtyPage(kChannel, 40), 0);
    EXPECT_EQ(DirtyPages(kChannel), (std::vector<std::uint16_t>{0, 3, 4, 17, 31, 33, 34, 64, 66}));
    EXPECT_EQ(SENSOR_MEM_ClearDirty(kChannel), 1);
    EXPECT_TRUE(DirtyPages(kChannel).empty());
}

// Channel numbers above 1 never index the per-channel memories.
TEST_F(SensorMem, ChannelsAboveOneChangeAndReadNothing) {
    const std::uint32_t value = 7;
    std::uint32_t back = 99;
    std::array<std::uint8_t, 32> bytes{};
    std::array<std::uint16_t, SENSOR_MEM_DIRTY_FLAGS> pages{};
    std::uint8_t count = 5;
    for (std::uint8_t channel : {2, 3, 255}) {
        SCOPED_TRACE(int{channel});
        EXPECT_EQ(SENSOR_MEM_EncodeField(channel, WordOn(3), &value, sizeof value), 0u);
        EXPECT_EQ(SENSOR_MEM_DecodeField(channel, WordOn(3), &back, sizeof back, nullptr), 0u);
        EXPECT_EQ(back, 99u);
        EXPECT_FALSE(SENSOR_MEM_ReadBytes(channel, 0, bytes.data(), 4));
        EXPECT_FALSE(SENSOR_MEM_ReadRaw(channel, 0, bytes.data(), 4));
        EXPECT_FALSE(SENSOR_MEM_WriteBytes(channel, 0, bytes.data(), 4));
        SENSOR_MEM_MarkDirty(channel, 0, 32);
        EXPECT_EQ(SENSOR_MEM_ListDirtyPages(channel, &count, pages.data(), pages.size()), 0u);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(SENSOR_MEM_StorePage(channel, 1, bytes.data(), 32), 0);
        EXPECT_EQ(SENSOR_MEM_LoadPage(channel, 1, bytes.data(), 32), 0);
        EXPECT_EQ(SENSOR_MEM_ClearDirty(channel), 0);
        EXPECT_EQ(SENSOR_MEM_RegisterImageSlot(channel, image_.data(), image_.size()), 0);
        SENSOR_MEM_SetChannelType(channel, 3);
        // For refused channels the type getter returns 0xE0 whatever was set.
        EXPECT_EQ(SENSOR_MEM_GetChannelType(channel), 0xE0);
    }
    // None of the calls above, including MarkDirty, touched channels 0 or 1.
    EXPECT_TRUE(DirtyPages(0).empty());
    EXPECT_TRUE(DirtyPages(1).empty());
}

// The flag diverts only the reads of the thread that set it; without an image they fail.
TEST_F(SensorMem, SimImageFlagIsTheCallingThreadsOwn) {
    image_[200 * 32 + 4] = 0x5A;  // beyond the cache: only the image holds page 200
    // 0x5A + 0xA6 = 0x100, so image page 200 passes its check.
    image_[200 * 32] = 0xA6;      // its check byte
    image_[3 * 32 + 4] = 0x77;    // image page 3 does not sum to 0 and is read checked
    const SensorFieldDescriptor far{0, 3, 200, 32, 8, 1, 0, 0};
    std::uint8_t value = 0;
    // Without the flag this thread reads the cache, which does not hold page 200.
    EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, far, &value, 1, nullptr), 0u);

    std::thread front_end([&] {
        SENSOR_MEM_SetUseSimImage(1);
        std::uint8_t seen = 0;
        EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, far, &seen, 1, nullptr), 1u);
        EXPECT_EQ(seen, 0x5A);
        // Image page 3 sums to 0x77, so the checked read through the image fails.
        EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, WordOn(3), &seen, 1, nullptr), 0u);
        SENSOR_MEM_RegisterImageSlot(kChannel, nullptr, 0);
        std::uint8_t out = 0;
        EXPECT_FALSE(SENSOR_MEM_ReadRaw(kChannel, 0, &out, 1));
        std::uint32_t word = 5;
        // With the flag set and no image registered, even a cached page fails to decode and the
        // output stays 5.
        EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, WordOn(64), &word, 4, nullptr), 0u);
        EXPECT_EQ(word, 5u);
        // The image is registered again so the main thread's checks below still have it.
        SENSOR_MEM_RegisterImageSlot(kChannel, image_.data(), image_.size());
    });
    front_end.join();
    // The flag set in the other thread is not visible here.
    EXPECT_EQ(SENSOR_MEM_GetUseSimImage(), 0);
    EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, far, &value, 1, nullptr), 0u);
    std::uint32_t word = 1;
    // The cache's page 3 is all zeros, which sums to 0, so it decodes to 0 in this thread.
    EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, WordOn(3), &word, 4, nullptr), 1u);
    EXPECT_EQ(word, 0u);

    // Without an image, encoding pages 16 and 64 skips the image and still succeeds.
    SENSOR_MEM_RegisterImageSlot(kChannel, nullptr, 0);
    const std::uint32_t v = 9;
    EXPECT_EQ(SENSOR_MEM_EncodeField(kChannel, WordOn(16), &v, 4), 1u);
    EXPECT_EQ(SENSOR_MEM_EncodeField(kChannel, WordOn(64), &v, 4), 1u);
    EXPECT_EQ(CachedPage(64)[4], 9);
    // Encodes of page 16 write only the image, so with no image the cache's copy stays 0 even
    // though the encode reported success.
    EXPECT_EQ(CachedPage(16)[4], 0);
}

}  // namespace
