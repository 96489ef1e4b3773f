#include "vt_win32_graphics.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "vt_win32_graphics_private.h"

namespace {

// The encoder hands libpng the pixels' memory bytes blue, green, red, alpha and asks it to swap
// blue and red; that byte order is the one of 0xAARRGGBB on a little-endian host.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint32_t kInitialPixel = 0xD0000000u;
constexpr int kBitDepth = 8;
// Covers the largest possible image (raw rows of 1 + 1,280 bytes plus zlib and chunk framing come
// to about 308,000 bytes), so the buffer normally never grows after start-up.
constexpr std::size_t kPngCapacity = 320 * 1024;

using Image = std::vector<std::uint32_t>;

struct Mirror {
    Image current;     // written by refresh
    Image spare;       // exchanged with current by a snapshot, then encoded
    Image comparison;  // the last frame seen, to detect changes
    // A refresh has written current since the last exchange; without one the spare image still
    // holds the last frame and is encoded again instead of the older current one.
    bool current_is_newer = false;
};

struct PngStore {
    bool ready = false;
    std::vector<std::uint8_t> bytes;  // the last image; empty when there is none
};

// Lock order: png_lock before image_lock. The exchange of current and spare needs both; the
// encoder then reads spare under png_lock alone while refreshes write current under image_lock.
std::mutex image_lock;  // guards mirror
Mirror mirror;
std::mutex png_lock;  // guards snapshot and the spare image
PngStore snapshot;
std::atomic<VtWin32GraphicsSyncCallback> sync_callback{nullptr};

std::uint32_t ConvertPixel(std::uint16_t pixel);
void AppendPngBytes(png_structp writer, png_bytep data, png_size_t length);
void FlushNothing(png_structp writer);

}  // namespace

void VT_WIN32_GRAPHICS_InitializeModule() {
    {
        std::lock_guard<std::mutex> png_guard(png_lock);
        snapshot.bytes.clear();
        snapshot.bytes.reserve(kPngCapacity);
        snapshot.ready = true;
        {
            std::lock_guard<std::mutex> image_guard(image_lock);
            mirror.current.assign(VT_WIN32_GRAPHICS_PIXELS, kInitialPixel);
            mirror.spare.assign(VT_WIN32_GRAPHICS_PIXELS, kInitialPixel);
            mirror.comparison.assign(VT_WIN32_GRAPHICS_PIXELS, kInitialPixel);
            mirror.current_is_newer = false;
        }
    }
}

void VT_WIN32_GRAPHICS_FinalizeModule() {
    {
        std::lock_guard<std::mutex> png_guard(png_lock);
        snapshot.ready = false;
        std::vector<std::uint8_t>().swap(snapshot.bytes);
        {
            std::lock_guard<std::mutex> image_guard(image_lock);
            Image().swap(mirror.current);
            Image().swap(mirror.spare);
            Image().swap(mirror.comparison);
            mirror.current_is_newer = false;
        }
    }
}

void VT_WIN32_GRAPHICS_SetSyncCallback(VtWin32GraphicsSyncCallback callback) {
    sync_callback.store(callback, std::memory_order_release);
}

bool VT_WIN32_GRAPHICS_RefreshBitmap(const std::uint16_t* frame) {
    if (frame == nullptr) {
        return false;
    }
    bool changed = false;
    {
        std::lock_guard<std::mutex> image_guard(image_lock);
        if (mirror.current.empty()) {
            return false;
        }
        // Compared while converting, so that the caller learns without a second pass whether a
        // snapshot is worth taking.
        for (std::size_t i = 0; i < VT_WIN32_GRAPHICS_PIXELS; ++i) {
            const std::uint32_t pixel = ConvertPixel(frame[i]);
            mirror.current[i] = pixel;
            if (pixel != mirror.comparison[i]) {
                mirror.comparison[i] = pixel;
                changed = true;
            }
        }
        mirror.current_is_newer = true;
    }
    if (const VtWin32GraphicsSyncCallback callback = sync_callback.load(std::memory_order_acquire);
        callback != nullptr) {
        callback();
    }
    return changed;
}

std::size_t VT_WIN32_GRAPHICS_GeneratePNG() {
    {
        std::lock_guard<std::mutex> png_guard(png_lock);
        if (!snapshot.ready) {
            return 0;
        }
        {
            std::lock_guard<std::mutex> image_guard(image_lock);
            if (mirror.current_is_newer) {
                std::swap(mirror.current, mirror.spare);
                mirror.current_is_newer = false;
            }
        }
        // Refreshes go on into the other image meanwhile; only this function touches spare.
        if (!vantor::EncodeDisplayPng(mirror.spare.data(), &snapshot.bytes)) {
            return 0;
        }
        return snapshot.bytes.size();
    }
}

std::size_t VT_WIN32_GRAPHICS_CopyPNG(std::size_t count, void* destination) {
    if (destination == nullptr) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> png_guard(png_lock);
        const std::size_t copied = std::min(count, snapshot.bytes.size());
        if (copied > 0) {
            std::memcpy(destination, snapshot.bytes.data(), copied);
        }
        return copied;
    }
}

namespace vantor {

// libpng reports errors by longjmp back to the setjmp below, so this function holds no object
// with a destructor between the two: the jump would skip it.
bool EncodeDisplayPng(const std::uint32_t* image, std::vector<std::uint8_t>* png_bytes) {
    png_bytes->clear();
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(writer);
    if (info == nullptr) {
        png_destroy_write_struct(&writer, nullptr);
        return false;
    }
    png_bytep rows[VT_WIN32_GRAPHICS_HEIGHT];
    if (setjmp(png_jmpbuf(writer)) != 0) {
        png_destroy_write_struct(&writer, &info);
        png_bytes->clear();
        return false;
    }
    png_set_write_fn(writer, png_bytes, AppendPngBytes, FlushNothing);
    png_set_IHDR(writer, info, VT_WIN32_GRAPHICS_WIDTH, VT_WIN32_GRAPHICS_HEIGHT, kBitDepth,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    png_set_bgr(writer);
    // libpng copies each row before transforming it, so the image itself is only read.
    for (std::size_t y = 0; y < VT_WIN32_GRAPHICS_HEIGHT; ++y) {
        rows[y] = const_cast<png_bytep>(
            reinterpret_cast<const png_byte*>(image + y * VT_WIN32_GRAPHICS_WIDTH));
    }
    png_write_image(writer, rows);
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}

}  // namespace vantor

namespace {

// RGB565 to 0xD0RRGGBB: each component shifted to the top of its byte, low bits zero.
std::uint32_t ConvertPixel(std::uint16_t pixel) {
    const std::uint32_t red = (pixel >> 11) & 0x1Fu;
    const std::uint32_t green = (pixel >> 5) & 0x3Fu;
    const std::uint32_t blue = pixel & 0x1Fu;
    return kInitialPixel | red << 19 | green << 10 | blue << 3;
}

// libpng's write function: appends the chunk to the buffer, growing it as far as needed. An
// allocation failure becomes a libpng error (a longjmp), raised only after the exception has been
// handled, so that no exception object is left behind by the jump.
void AppendPngBytes(png_structp writer, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(writer));
    bool appended = false;
    try {
        bytes->insert(bytes->end(), data, data + length);
        appended = true;
    } catch (const std::exception&) {
        appended = false;
    }
    if (!appended) {
        png_error(writer, "PNG buffer cannot grow");
    }
}

// The image goes to memory; there is nothing to flush.
void FlushNothing(png_structp) {}

}  // namespace
