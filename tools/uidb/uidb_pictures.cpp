// The pictures: pictures/<index>_<name>.png, one greyscale PNG per picture index, packed into
// the picture table's format (u16 width, u16 height, rows of 4-bit pixels, left pixel high).
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "uidb_model.h"
#include "uidb_texts.h"

namespace uidb {

namespace {

namespace fs = std::filesystem;

// The width and height, in pixels, that a picture index requires.
struct Size {
    int width;
    int height;
};

// The size every picture index must have.
Size SizeOf(int index) {
    // The tests run in order, so each range covers only the indices that the earlier tests let
    // through. For example, 17 to 21 give 80 x 42, except 19, which gives 81 x 42, and 30 falls
    // through to 1 x 1. Negative indices also match the first test.
    if (index <= 16) {
        return {79, 42};
    }
    if (index <= 21) {
        return {index == 19 ? 81 : 80, 42};
    }
    if (index <= 24) {
        return {20, 20};
    }
    if (index == 36 || index == 37) {
        return {32, 32};
    }
    if (index == 38 || index == 39) {
        return {25, 25};
    }
    if (index == 42) {
        return {320, 240};
    }
    if (index >= 43) {
        return {79, 26};
    }
    return {1, 1};  // 25-35, 40, 41
}

// Owns the open file and the libpng read and info structs. ReadGrey can leave by a throw from the
// setjmp branch, and this destructor frees these on every such exit.
struct PngFile {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile() {
        if (png != nullptr) {
            // The info struct is passed only if it was created; otherwise only the read struct is
            // destroyed.
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        }
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

// The error pointer is the std::string that ReadGrey registered at creation. The message is stored
// there before jumping back to the setjmp in ReadGrey. libpng's error handler must not return,
// hence the longjmp.
[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message;
    png_longjmp(png, 1);
}

// libpng warnings are ignored; only errors reject a file.
void PngWarning(png_structp, png_const_charp) {}

// The grey levels of a PNG, one byte a pixel (0-255), row by row; a SourceError for anything but
// an 8-bit or smaller greyscale image without alpha.
std::vector<std::uint8_t> ReadGrey(const std::string& path, int& width, int& height) {
    PngFile f;
    std::string error;
    f.file = std::fopen(path.c_str(), "rb");
    if (f.file == nullptr) {
        throw SourceError(path, 1, "cannot read the file");
    }
    // Passing &error makes PngError write its message into this local.
    f.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    f.info = f.png != nullptr ? png_create_info_struct(f.png) : nullptr;
    // If the read struct could not be made, info stays null too, so this one test covers both
    // failures.
    if (f.info == nullptr) {
        throw SourceError(path, 1, "cannot read the picture");
    }
    // Declared before the setjmp so that jumping back does not leave these vectors' lifetimes
    // unfinished. The throw then destroys them normally.
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    // setjmp returns 0 on the first pass. It returns nonzero when PngError or one of the explicit
    // png_longjmp calls below jumps back, and error then holds the reason.
    if (setjmp(png_jmpbuf(f.png)) != 0) {
        throw SourceError(path, 1, "not a readable PNG: " + error);
    }
    png_init_io(f.png, f.file);
    png_read_info(f.png, f.info);
    const int colour_type = png_get_color_type(f.png, f.info);
    const int depth = png_get_bit_depth(f.png, f.info);
    // Palette, RGB, grey-with-alpha and 16-bit grey images are all rejected here.
    if (colour_type != PNG_COLOR_TYPE_GRAY || depth > 8) {
        error = "not a greyscale PNG of at most 8 bits (colour type " +
                std::to_string(colour_type) + ", depth " + std::to_string(depth) + ")";
        // Setting error and jumping reuses the single throw at the setjmp.
        png_longjmp(f.png, 1);
    }
    width = static_cast<int>(png_get_image_width(f.png, f.info));
    height = static_cast<int>(png_get_image_height(f.png, f.info));
    // Checked before any buffer is sized from the header. 320 x 240 is also the size SizeOf
    // requires for index 42.
    if (width > 320 || height > 240) {
        error = "larger than the screen";
        png_longjmp(f.png, 1);
    }
    // Levels scaled to 8 bits (a 4-bit level k becomes 17k), one byte a pixel.
    png_set_expand_gray_1_2_4_to_8(f.png);
    // Applies the expansion, so every row is read as exactly width bytes.
    png_read_update_info(f.png, f.info);
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // The row pointers point into pixels, which must not be resized until png_read_image has
        // filled them.
        rows.push_back(pixels.data() + static_cast<std::size_t>(y) * width);
    }
    png_read_image(f.png, rows.data());
    png_read_end(f.png, nullptr);
    return pixels;
}

}  // namespace

// A missing pictures directory gives no pictures rather than an error.
std::vector<Picture> ReadPictures(const std::string& source_dir) {
    const fs::path dir = fs::path(source_dir) / "pictures";
    std::vector<Picture> pictures;
    if (!fs::is_directory(dir)) {
        return pictures;
    }
    std::vector<fs::path> files;
    // Anything other than a regular .png file is skipped.
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            files.push_back(entry.path());
        }
    }
    // Sorting by path makes the processing order fixed, so a duplicate index always names the same
    // earlier file.
    std::sort(files.begin(), files.end());
    // owner holds, for each index, the file that claimed it; an empty entry means the index is
    // still free.
    std::vector<std::string> owner(kPictureCount);
    for (const fs::path& path : files) {
        const std::string file = path.string();
        const std::string stem = path.stem().string();
        // With no underscore, number takes the whole stem and the test below rejects the file.
        const auto underscore = stem.find('_');
        const std::string number = stem.substr(0, underscore);
        // One or two digits, so "7_logo" and "07_logo" both give index 7 and would clash as
        // duplicates.
        const bool digits =
            !number.empty() && number.size() <= 2 &&
            std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (underscore == std::string::npos || !digits || !IsName(stem.substr(underscore + 1))) {
            throw SourceError(file, 1,
                              "picture file names are <index>_<name>.png (name: lower-case "
                              "letters, digits, _)");
        }
        Picture picture;
        picture.index = std::stoi(number);
        picture.name = stem.substr(underscore + 1);
        picture.file = file;
        if (picture.index >= kPictureCount) {
            throw SourceError(file, 1,
                              "picture index " + std::to_string(picture.index) + " outside 0.." +
                                  std::to_string(kPictureCount - 1));
        }
        if (!owner[picture.index].empty()) {
            throw SourceError(file, 1,
                              "picture index " + std::to_string(picture.index) +
                                  " already given by " + owner[picture.index]);
        }
        owner[picture.index] = file;
        int width = 0;
        int height = 0;
        const std::vector<std::uint8_t> grey = ReadGrey(file, width, height);
        const Size size = SizeOf(picture.index);
        if (width != size.width || height != size.height) {
            throw SourceError(file, 1,
                              "picture " + std::to_string(picture.index) + " is " +
                                  std::to_string(width) + " x " + std::to_string(height) +
                                  ", not " + std::to_string(size.width) + " x " +
                                  std::to_string(size.height));
        }
        // Two pixels per byte, with odd widths rounded up: 79 gives 40 bytes and 81 gives 41. The
        // unused low nibble of the last byte stays 0.
        const int row_bytes = (width + 1) / 2;
        // The header is little-endian u16 width then height; for example, 320 is stored as 0x40,
        // 0x01.
        picture.bytes = {
            static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8)};
        // The pixel area is zero-filled because the loop below only ORs nibbles in.
        picture.bytes.resize(4 + static_cast<std::size_t>(row_bytes) * height, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t level = grey[static_cast<std::size_t>(y) * width + x];
                // Only 0, 17, …, 255 are accepted, which are the values that the expansion of a
                // 4-bit PNG produces. For example, 136 becomes code 8, while 100 is rejected.
                if (level % 17 != 0) {
                    throw SourceError(file, 1,
                                      "grey " + std::to_string(level) + " at (" +
                                          std::to_string(x) + ", " + std::to_string(y) +
                                          ") is not one of the 16 levels (multiples of 17)");
                }
                const auto code = static_cast<std::uint8_t>(level / 17);
                std::uint8_t& byte =
                    picture.bytes[4 + static_cast<std::size_t>(y) * row_bytes + x / 2];
                // An even x fills the high nibble and an odd x the low one. Codes 8 at x=0 and 3
                // at x=1 give the byte 0x83.
                byte = static_cast<std::uint8_t>(byte | ((x & 1) == 0 ? code << 4 : code));
            }
        }
        pictures.push_back(std::move(picture));
    }
    // Path order is not index order ("10_a" sorts before "2_b"), so the result is sorted by index.
    std::sort(pictures.begin(), pictures.end(),
              [](const Picture& a, const Picture& b) { return a.index < b.index; });
    return pictures;
}

}  // namespace uidb
