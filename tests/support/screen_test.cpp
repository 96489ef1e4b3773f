/*
 * Compares what the GUI drew with stored PNG images, and writes PNGs of any mismatch so it can be
 * inspected. WritePng and ReadPng drive libpng on an open file, and WriteFramePng and ReadFramePng
 * open and close that file around them. FrameMatchesReference either rewrites the reference in
 * update mode or compares the frame with it byte by byte. FramesMatch compares two frames held in
 * memory and writes expected, actual and diff images. Every frame is GUI_HEIGHT rows of GUI_STRIDE
 * bytes, with two pixels per byte and the left one in the high nibble.
 */
#include "screen_test.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "gui_draw.h"

namespace test_support {

namespace {

// Four bits per grey sample makes libpng pack two pixels per byte with the leftmost in the high
// bits, the same layout as the frame buffer, so rows pass through unconverted.
constexpr int kBitDepth = 4;

// libpng reports errors by longjmp: these two keep every object with a destructor outside the
// jump's reach.
bool WritePng(std::FILE* file, const std::uint8_t* frame) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // When the write struct cannot be made, info stays null too, so the single check below covers
    // both failures.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error longjmps back here with a nonzero value; the structs are freed and the write
    // reports false.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, GUI_WIDTH, GUI_HEIGHT, kBitDepth, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < GUI_HEIGHT; ++y) {
        png_write_row(png, frame + y * GUI_STRIDE);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(std::FILE* file, std::uint8_t* frame) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Only the exact layout the frame uses is accepted; otherwise a wider, deeper or colour image
    // would have its rows read into the fixed GUI_STRIDE-byte rows of the frame.
    const bool layout = png_get_image_width(png, info) == GUI_WIDTH &&
                        png_get_image_height(png, info) == GUI_HEIGHT &&
                        png_get_bit_depth(png, info) == kBitDepth &&
                        png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY &&
                        png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
    if (layout) {
        for (int y = 0; y < GUI_HEIGHT; ++y) {
            png_read_row(png, frame + y * GUI_STRIDE, nullptr);
        }
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return layout;
}

}  // namespace

bool UpdatingReferences() {
    const char* value = std::getenv("CORVANE_UPDATE_REFERENCES");
    // Only the exact value "1" turns update mode on; "true" or "yes" leave it off.
    return value != nullptr && std::string(value) == "1";
}

std::filesystem::path ReferencePath(const std::string& name) {
    return std::filesystem::path(SCREEN_REFERENCE_DIR) / (name + ".png");
}

std::filesystem::path ActualPath(const std::string& name) {
    return std::filesystem::path(SCREEN_ACTUAL_DIR) / (name + ".actual.png");
}

bool WriteFramePng(const std::filesystem::path& path, const std::uint8_t* frame) {
    std::error_code ignored;
    // A fresh build has no output folder yet; errors are ignored because a failing fopen below
    // reports them anyway.
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = WritePng(file, frame);
    // fclose is evaluated first, so the file is always closed even when libpng failed, and a
    // failed close also makes the write fail.
    return std::fclose(file) == 0 && written;
}

std::vector<std::uint8_t> ReadFramePng(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return {};
    }
    std::vector<std::uint8_t> frame(GUI_FRAME_BYTES);
    const bool read = ReadPng(file, frame.data());
    std::fclose(file);
    // The empty vector is the only failure signal, and FrameMatchesReference relies on it.
    return read ? frame : std::vector<std::uint8_t>{};
}

testing::AssertionResult FrameMatchesReference(const std::string& name) {
    const std::uint8_t* frame = GUI_GetFrameBuffer();
    const std::filesystem::path reference_path = ReferencePath(name);
    // Update mode never compares: it overwrites the reference with the current frame and passes.
    if (UpdatingReferences()) {
        if (!WriteFramePng(reference_path, frame)) {
            return testing::AssertionFailure() << "cannot write " << reference_path;
        }
        return testing::AssertionSuccess() << "wrote " << reference_path;
    }
    if (!std::filesystem::exists(reference_path)) {
        return testing::AssertionFailure() << "missing reference image " << reference_path
                                           << " (scripts/update-references creates it)";
    }
    const std::vector<std::uint8_t> expected = ReadFramePng(reference_path);
    if (expected.empty()) {
        return testing::AssertionFailure()
               << reference_path << " is not a 320 x 240 4-bit greyscale PNG";
    }
    // Whole bytes are compared, then the differing nibble is picked. For expected 0x3A and actual
    // 0x3B at i = GUI_STRIDE + 5, the high nibbles match, so the pixel is the right one at x = 11,
    // y = 1, with expected 10 and actual 11. When both nibbles differ, the left pixel is reported.
    for (std::uint32_t i = 0; i < GUI_FRAME_BYTES; ++i) {
        if (expected[i] == frame[i]) {
            continue;
        }
        // The first differing pixel: the high nibble is the left one.
        const bool left = (expected[i] >> 4) != (frame[i] >> 4);
        const int shift = left ? 4 : 0;
        const int x = static_cast<int>(i % GUI_STRIDE) * 2 + (left ? 0 : 1);
        const int y = static_cast<int>(i / GUI_STRIDE);
        const std::filesystem::path actual_path = ActualPath(name);
        // Only the first difference is reported; the actual frame is written for it and the
        // function returns at once.
        const bool written = WriteFramePng(actual_path, frame);
        return testing::AssertionFailure()
               << "frame differs from " << reference_path << " first at pixel (" << x << ", " << y
               << "): expected " << ((expected[i] >> shift) & 0x0F) << ", actual "
               << ((frame[i] >> shift) & 0x0F) << "; "
               << (written ? "actual image written to " : "could not write ") << actual_path;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult FramesMatch(const std::string& name, const std::uint8_t* expected,
                                     const std::uint8_t* actual) {
    std::vector<std::uint8_t> diff(GUI_FRAME_BYTES);
    std::uint32_t differing = 0;
    int first_x = -1;
    int first_y = -1;
    for (std::uint32_t i = 0; i < GUI_FRAME_BYTES; ++i) {
        std::uint8_t byte = 0;
        for (const int shift : {4, 0}) {
            const int want = (expected[i] >> shift) & 0x0F;
            const int got = (actual[i] >> shift) & 0x0F;
            int shown = 8 + want / 2;  // the same pixel: the expected frame, lightened
            // Differing pixels become 0, which is black. Matching ones map 0..15 to 8..15, so 6
            // becomes 11 and 15 stays 15, and black appears only where the frames differ.
            if (want != got) {
                shown = 0;
                // The post-increment lets only the very first difference record its position.
                if (differing++ == 0) {
                    first_x = static_cast<int>(i % GUI_STRIDE) * 2 + (shift == 4 ? 0 : 1);
                    first_y = static_cast<int>(i / GUI_STRIDE);
                }
            }
            byte = static_cast<std::uint8_t>(byte | shown << shift);
        }
        diff[i] = byte;
    }
    if (differing == 0) {
        return testing::AssertionSuccess();
    }
    const std::filesystem::path base = std::filesystem::path(SCREEN_ACTUAL_DIR) / name;
    // && stops at the first failed write, so later images are skipped and the message reports the
    // failure.
    const bool written = WriteFramePng(base.string() + ".expected.png", expected) &&
                         WriteFramePng(base.string() + ".actual.png", actual) &&
                         WriteFramePng(base.string() + ".diff.png", diff.data());
    return testing::AssertionFailure()
           << differing << " pixels differ, first at (" << first_x << ", " << first_y << "); "
           << (written ? "expected, actual and diff images written to " : "could not write ")
           << base.string() << ".{expected,actual,diff}.png";
}

// An EXPECT rather than an ASSERT lets the test go on to later screens after a mismatch.
void ExpectFrame(const std::string& name) {
    EXPECT_TRUE(FrameMatchesReference(name));
}

}  // namespace test_support
