#include "vt_win32_graphics.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "vt_win32_graphics_private.h"

namespace {

using Frame = std::vector<std::uint16_t>;
using Pixels = std::vector<std::uint32_t>;

constexpr std::size_t kPixels = VT_WIN32_GRAPHICS_PIXELS;

// Decodes a PNG from memory with libpng's own reader into 0xAARRGGBB pixels (BGRA bytes on this
// little-endian host); empty when it is not a valid 320 x 240 image.
Pixels Decode(const std::vector<std::uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return {};
    }
    if (image.width != VT_WIN32_GRAPHICS_WIDTH || image.height != VT_WIN32_GRAPHICS_HEIGHT) {
        png_image_free(&image);
        return {};
    }
    image.format = PNG_FORMAT_BGRA;
    Pixels pixels(kPixels);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return {};
    }
    return pixels;
}

// Generates a snapshot through the public functions and decodes it.
Pixels Snapshot() {
    const std::size_t size = VT_WIN32_GRAPHICS_GeneratePNG();
    std::vector<std::uint8_t> bytes(size);
    EXPECT_EQ(VT_WIN32_GRAPHICS_CopyPNG(size, bytes.data()), size);
    return Decode(bytes);
}

// A frame with a different colour in each 40-pixel band, so that rows and columns both matter.
Frame Bands(std::uint16_t seed) {
    Frame frame(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        frame[i] = static_cast<std::uint16_t>(seed * 2654435761u + (i % 320) / 40 * 0x0841u +
                                              (i / 320) / 40 * 0x1000u);
    }
    return frame;
}

Pixels Converted(const Frame& frame) {
    Pixels pixels(frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // The conversion written out independently: 5-6-5 bits to the top of each byte.
        const std::uint32_t r = (frame[i] >> 11) & 0x1F, g = (frame[i] >> 5) & 0x3F,
                            b = frame[i] & 0x1F;
        pixels[i] = 0xD0000000u | (r << 3) << 16 | (g << 2) << 8 | (b << 3);
    }
    return pixels;
}

std::atomic<int> sync_calls{0};

class VtWin32Graphics : public testing::Test {
  protected:
    void SetUp() override { VT_WIN32_GRAPHICS_InitializeModule(); }
    void TearDown() override {
        VT_WIN32_GRAPHICS_SetSyncCallback(nullptr);
        VT_WIN32_GRAPHICS_FinalizeModule();
    }
};

TEST_F(VtWin32Graphics, SnapshotDecodesToTheConvertedPixels) {
    // Known conversions worked by hand from the 5-6-5 bit fields.
    struct Case {
        std::uint16_t rgb565;
        std::uint32_t pixel;
    };
    constexpr Case kCases[] = {
        {0xFFFF, 0xD0F8FCF8}, {0x8410, 0xD0808080}, {0xF800, 0xD0F80000},
        {0x07E0, 0xD000FC00}, {0x001F, 0xD00000F8}, {0x0000, 0xD0000000},
    };
    Frame frame = Bands(7);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        frame[i * 1000 + 3] = kCases[i].rgb565;  // spread over several rows
    }
    ASSERT_TRUE(VT_WIN32_GRAPHICS_RefreshBitmap(frame.data()));
    const Pixels decoded = Snapshot();
    ASSERT_EQ(decoded.size(), kPixels);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(testing::Message() << std::hex << "pixel 0x" << kCases[i].rgb565);
        EXPECT_EQ(decoded[i * 1000 + 3], kCases[i].pixel);
    }
    EXPECT_EQ(decoded, Converted(frame));
    for (const std::uint32_t pixel : decoded) {
        ASSERT_EQ(pixel >> 24, 208u);
    }
}

TEST_F(VtWin32Graphics, RefreshReportsChangesAndRunsTheCallback) {
    VT_WIN32_GRAPHICS_SetSyncCallback([] { ++sync_calls; });
    const Frame black(kPixels, 0x0000);
    EXPECT_FALSE(VT_WIN32_GRAPHICS_RefreshBitmap(black.data())) << "matches the initial image";
    const Frame frame = Bands(3);
    EXPECT_TRUE(VT_WIN32_GRAPHICS_RefreshBitmap(frame.data()));
    EXPECT_FALSE(VT_WIN32_GRAPHICS_RefreshBitmap(frame.data()));
    Frame one_pixel = frame;
    one_pixel[kPixels - 1] ^= 0x0020;  // lowest green bit of the last pixel
    EXPECT_TRUE(VT_WIN32_GRAPHICS_RefreshBitmap(one_pixel.data()));
    EXPECT_FALSE(VT_WIN32_GRAPHICS_RefreshBitmap(nullptr));
    EXPECT_EQ(sync_calls.load(), 4) << "once per accepted frame";
}

TEST_F(VtWin32Graphics, SnapshotShowsTheLastFrameHoweverOftenItIsTaken) {
    EXPECT_EQ(Snapshot(), Pixels(kPixels, 0xD0000000u)) << "before any refresh: black, alpha 208";
    const Frame first = Bands(1);
    const Frame second = Bands(2);
    ASSERT_TRUE(VT_WIN32_GRAPHICS_RefreshBitmap(first.data()));
    EXPECT_EQ(Snapshot(), Converted(first));
    // Without a refresh in between the last frame is encoded again, not the older image that the
    // exchange left behind.
    EXPECT_EQ(Snapshot(), Converted(first));
    ASSERT_TRUE(VT_WIN32_GRAPHICS_RefreshBitmap(second.data()));
    ASSERT_FALSE(VT_WIN32_GRAPHICS_RefreshBitmap(second.data()));
    EXPECT_EQ(Snapshot(), Converted(second));
    ASSERT_TRUE(VT_WIN32_GRAPHICS_RefreshBitmap(first.data()));
    EXPECT_EQ(Snapshot(), Converted(first));
}

TEST_F(VtWin32Graphics, CopyIsBoundedByTheImageAndTheCount) {
    const std::size_t size = VT_WIN32_GRAPHICS_GeneratePNG();
    ASSERT_GT(size, 8u);
    std::vector<std::uint8_t> large(size + 100, 0xEE);
    EXPECT_EQ(VT_WIN32_GRAPHICS_CopyPNG(large.size(), large.data()), size);
    EXPECT_EQ(large[size], 0xEE) << "nothing written past the image";
    std::vector<std::uint8_t> prefix(8, 0xEE);
    EXPECT_EQ(VT_WIN32_GRAPHICS_CopyPNG(prefix.size(), prefix.data()), 8u);
    const std::vector<std::uint8_t> kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(prefix, kSignature);
    EXPECT_EQ(VT_WIN32_GRAPHICS_CopyPNG(8, nullptr), 0u);
}

TEST_F(VtWin32Graphics, CallsOutsideTheModuleLifetimeDoNothing) {
    const Frame frame = Bands(5);
    std::uint8_t byte = 0xEE;
    VT_WIN32_GRAPHICS_FinalizeModule();
    VT_WIN32_GRAPHICS_FinalizeModule();  // as if never initialised
    EXPECT_FALSE(VT_WIN32_GRAPHICS_RefreshBitmap(frame.data()));
    EXPECT_EQ(VT_WIN32_GRAPHICS_GeneratePNG(), 0u);
    EXPECT_EQ(VT_WIN32_GRAPHICS_CopyPNG(1, &byte), 0u);

    VT_WIN32_GRAPHICS_InitializeModule();
    ASSERT_TRUE(VT_WIN32_GRAPHICS_RefreshBitmap(frame.data()));
    ASSERT_GT(VT_WIN32_GRAPHICS_GeneratePNG(), 0u);
    VT_WIN32_GRAPHICS_InitializeModule();  // starts over
    EXPECT_EQ(VT_WIN32_GRAPHICS_CopyPNG(1, &byte), 0u);
    EXPECT_TRUE(VT_WIN32_GRAPHICS_RefreshBitmap(frame.data())) << "compared with black again";

    VT_WIN32_GRAPHICS_FinalizeModule();
    EXPECT_FALSE(VT_WIN32_GRAPHICS_RefreshBitmap(frame.data()));
    EXPECT_EQ(VT_WIN32_GRAPHICS_GeneratePNG(), 0u);
    EXPECT_EQ(byte, 0xEE);
}

TEST_F(VtWin32Graphics, ImagesLargerThanTheUsualBufferAreComplete) {
    // Noise in all four bytes does not compress: the image comes out larger than the 307,200
    // bytes that a fixed buffer of one raw frame would hold, and must still decode exactly.
    Pixels noise(kPixels);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::uint32_t& pixel : noise) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        pixel = static_cast<std::uint32_t>(state >> 16);
    }
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(vantor::EncodeDisplayPng(noise.data(), &png));
    EXPECT_GT(png.size(), 307200u);
    EXPECT_EQ(Decode(png), noise);
}

TEST_F(VtWin32Graphics, SnapshotsTakenDuringRefreshesShowWholeFrames) {
    // Refreshes alternate between two frames on one thread while another takes snapshots: every
    // snapshot must be one of the two frames, never a mixture or a half-written image.
    const Frame a = Bands(11);
    const Frame b = Bands(12);
    const Pixels expected_a = Converted(a);
    const Pixels expected_b = Converted(b);
    std::atomic<bool> stop{false};
    std::thread refresher([&] {
        for (int i = 0; !stop.load(); ++i) {
            VT_WIN32_GRAPHICS_RefreshBitmap(i % 2 == 0 ? a.data() : b.data());
            // std::mutex is not fair: a refresher that never pauses would starve the snapshots.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int i = 0; i < 12; ++i) {
        const Pixels decoded = Snapshot();
        const bool whole = decoded == expected_a || decoded == expected_b ||
                           decoded == Pixels(kPixels, 0xD0000000u);
        EXPECT_TRUE(whole) << "snapshot " << i;
    }
    stop.store(true);
    refresher.join();
}

}  // namespace
