// Mirror of a 320 x 240 colour display and its PNG snapshots (VT_WIN32_GRAPHICS_), for an outside
// viewer. A caller hands over complete frames of 16-bit RGB565 pixels; the module converts them to
// 32-bit pixels, tells whether anything changed, and on request encodes the last frame as a PNG
// image in memory, from which the caller copies it. Started and stopped with the desktop port's
// environment.
//
// Pixels are kept as 0xD0RRGGBB (alpha 208 on every pixel): red, green and blue move to the top
// of their byte with the low bits zero, so 0xFFFF becomes 0xD0F8FCF8 and 0x8410 0xD0808080. Every
// image starts with all pixels 0xD0000000.
//
// Threads: every function may be called from any thread (not from the simulated interrupt
// context: they block on locks). The images and their exchange are guarded by one lock, the PNG
// buffer by a second one that a snapshot holds while it encodes and a copy while it copies;
// initialising and finalising take both, so they are safe while other threads use the module.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t VT_WIN32_GRAPHICS_WIDTH = 320;
inline constexpr std::size_t VT_WIN32_GRAPHICS_HEIGHT = 240;
inline constexpr std::size_t VT_WIN32_GRAPHICS_PIXELS =
    VT_WIN32_GRAPHICS_WIDTH * VT_WIN32_GRAPHICS_HEIGHT;  // 76,800

// Called without arguments after every refresh, on the refreshing thread, with no lock held.
using VtWin32GraphicsSyncCallback = void (*)();

// Creates the three images (all pixels 0xD0000000) and the PNG buffer. Called again without
// FinalizeModule it starts over from the initial images and an empty PNG. The sync callback is
// kept.
void VT_WIN32_GRAPHICS_InitializeModule();

// Frees the images and the PNG buffer. Afterwards, and before InitializeModule, refresh returns
// false and snapshots are empty. Calling it twice is harmless.
void VT_WIN32_GRAPHICS_FinalizeModule();

// Installs the callback run after every refresh; null removes it. Any thread.
void VT_WIN32_GRAPHICS_SetSyncCallback(VtWin32GraphicsSyncCallback callback);

// Converts one frame of VT_WIN32_GRAPHICS_PIXELS RGB565 pixels (row by row, top left first; the
// caller keeps the frame) into the mirror and then runs the sync callback. Returns true when any
// pixel differs from the previous frame (the first frame is compared with the all-black initial
// image, so an all-black first frame gives false). A null frame, or a module not initialised,
// gives false, changes nothing and runs no callback.
bool VT_WIN32_GRAPHICS_RefreshBitmap(const std::uint16_t* frame);

// Encodes the last frame handed to RefreshBitmap (the initial all-black image before the first)
// as a 320 x 240 RGBA PNG with 8 bits a channel, and keeps it in the module's PNG buffer until the
// next call. Refreshes may go on during the encoding; they do not disturb it. Returns the size of
// the image in bytes, or 0 (and an empty buffer) when the module is not initialised or the image
// cannot be encoded (libpng fails or memory runs out); a returned image is always complete.
std::size_t VT_WIN32_GRAPHICS_GeneratePNG();

// Copies the first min(count, size of the last image) bytes of the last PNG image into
// destination, which the caller owns and which holds at least `count` bytes. Returns the number of
// bytes copied (0 for a null destination or before the first image).
std::size_t VT_WIN32_GRAPHICS_CopyPNG(std::size_t count, void* destination);
