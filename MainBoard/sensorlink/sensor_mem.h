// Page cache of the memory-page sensors: per channel number 0 and 1, pages 0-31 of the sensor's
// memory (addresses 0-1023, address = page x 32 + byte) and five extra page slots for pages 33,
// 34, 64, 65 and 66 (SensorMemExtraPageMap); other pages are not held. A dirty flag per page
// (37 per channel) marks pages changed since they were last written to the sensor. Typed fields
// of the cached pages are decoded and encoded with the value kinds of sensor_value.h.
//
// The front end keeps an 8192-byte page image of each simulated sensor (SensorImageSlot) and
// registers it here. While its own thread has set SensorMemUseSimImage, that thread's unchecked
// reads come from the image instead of the cache; encoding into pages 16, 64 and 65 writes the
// image too. With no image registered, image reads fail and image writes are skipped.
//
// Threads: the application task, and the front end's thread, which decodes with its own flag set
// and encodes pages 64 and 65. Each field decode or encode (read, merge, check byte, write), each
// page copy and each byte operation runs under one short lock of the module (the page-cache
// lock); no kernel call is made under it, and a task that finds it taken waits without the run
// token (RtosPlatformMutex). Channel numbers above 1 change nothing and read nothing (result 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtos_osal_win32.h"
#include "sensor_value.h"

inline constexpr std::uint8_t SENSOR_MEM_CHANNELS = 2;
inline constexpr std::size_t SENSOR_MEM_MAIN_PAGES = 32;
inline constexpr std::size_t SENSOR_MEM_MAIN_SIZE = SENSOR_MEM_MAIN_PAGES * SENSOR_MEM_PAGE_SIZE;
inline constexpr std::size_t SENSOR_MEM_EXTRA_SLOTS = 5;
inline constexpr std::size_t SENSOR_MEM_DIRTY_FLAGS =
    SENSOR_MEM_MAIN_PAGES + SENSOR_MEM_EXTRA_SLOTS;
inline constexpr std::size_t SENSOR_IMAGE_SLOT_SIZE = 8192;

// Where the extra pages lie: pages first_page .. first_page + page_count - 1 in the slots from
// first_slot on.
struct SensorMemExtraPageRow {
    std::uint16_t first_slot;
    std::uint16_t first_page;
    std::uint8_t page_count;
};
inline constexpr SensorMemExtraPageRow SensorMemExtraPageMap[] = {
    {.first_slot = 0, .first_page = 33, .page_count = 2},
    {.first_slot = 2, .first_page = 64, .page_count = 3},
};

// Start-up and tests: cache, dirty flags and channel types of both channels zero; the images
// stay registered.
void SENSOR_MEM_Initialize();

// SensorMemUseSimImage of the calling thread (0 or 1; 0 in every new thread). Clearing it also
// drops the thread's read context.
void SENSOR_MEM_SetUseSimImage(std::uint8_t use);
std::uint8_t SENSOR_MEM_GetUseSimImage();

// What the readers take in place of the firmware's own state while a thread reads an image: the
// sensor type for SensorMemChannelType, and the class byte and installation block for the
// channel's SensorRecord (the type-dependent rows, extended pH sensors, the ozone class). The
// front end fills it from its own copy of the simulated sensor's identity.
inline constexpr std::size_t SENSOR_MEM_INSTALL_SIZE = 12;
struct SensorMemSimContext {
    std::uint8_t sensor_type;
    std::uint8_t class_byte;
    std::uint8_t installation[SENSOR_MEM_INSTALL_SIZE];
};
// Sets the calling thread's image flag and its read context (copied); null clears both. While
// the thread has a context, its readers read no firmware state besides the image.
void SENSOR_MEM_SetSimImageContext(const SensorMemSimContext* context);
// The calling thread's context while its image flag is set with one; null otherwise.
const SensorMemSimContext* SENSOR_MEM_GetSimImageContext();

// The front end registers channel's image (slot_size must be 8192; the memory stays the front
// end's and must outlive the registration); a null slot withdraws it. Result 1, or 0 with nothing
// changed for a channel above 1 or another size. Front end's thread, before or while the
// firmware runs.
std::uint8_t SENSOR_MEM_RegisterImageSlot(std::uint8_t channel, std::uint8_t* slot,
                                          std::size_t slot_size);
// Copies an image (image_size bytes, at most 8192; the rest of the slot zeroed) into a front
// end's slot (8192 bytes) under the module's lock, the lock the encoders and image readers hold,
// so that loading a sensor's image never meets a write or read of a registered slot. Result 1;
// 0 (nothing copied) for a null pointer or too large an image. Any thread.
std::uint8_t SENSOR_MEM_LoadImageSlot(std::uint8_t* slot, const std::uint8_t* image,
                                      std::size_t image_size);
// Test back door: the page-cache lock itself, so a test can hold it as the front end's thread
// does during an operation. Any thread that is not a task; never across a kernel call.
RtosPlatformMutex& SENSOR_MEM_PageCacheLock();

// Decodes descriptor's field of channel's cache into value (value_size bytes, at least
// SENSOR_VALUE_Width). Pages 16, 64 and 65 are read unchecked; every other page must sum to 0.
// *valid (optional) is 1, or 0 after an invalid kind-1 field. Result 1; 0 with value untouched when
// the page fails its check, is not held (or is to come from an image that is not registered), the
// field runs past its page, or the codec refuses the field.
std::uint32_t SENSOR_MEM_DecodeField(std::uint8_t channel, const SensorFieldDescriptor& descriptor,
                                     void* value, std::size_t value_size, std::uint32_t* valid);

// Encodes value into descriptor's field: merges it with the page's other bits, writes the cache
// and marks the page dirty; a checked page gets its check byte rewritten. Page 16 goes only to
// the front end's image; pages 64 and 65 to the image and the cache. Result 1; 0 with nothing
// written when the page is not held or fails its check, or the codec refuses the field.
std::uint32_t SENSOR_MEM_EncodeField(std::uint8_t channel, const SensorFieldDescriptor& descriptor,
                                     const void* value, std::size_t value_size);

// Checked read of length bytes at address into destination (length bytes): every page touched,
// except 14 and 16, must sum to 0. Result false when a page fails or a range is not held (the
// chunks of earlier pages stay copied).
bool SENSOR_MEM_ReadBytes(std::uint8_t channel, std::uint16_t address, std::uint8_t* destination,
                          std::uint8_t length);
// Unchecked read: from the image (any address 0-8191) while the calling thread's flag is set,
// else from the cache. False (nothing copied) when the range is not held or no image is there.
bool SENSOR_MEM_ReadRaw(std::uint8_t channel, std::uint16_t address, std::uint8_t* destination,
                        std::uint8_t length);
// Copies length bytes from source into the cache and marks the pages touched dirty. False
// (nothing written or marked) when the range is not held.
bool SENSOR_MEM_WriteBytes(std::uint8_t channel, std::uint16_t address, const std::uint8_t* source,
                           std::uint8_t length);
// Marks the held pages of the range dirty.
void SENSOR_MEM_MarkDirty(std::uint8_t channel, std::uint16_t address, std::uint16_t length);

// The dirty pages of channel in ascending order of pages 0-31, then the extra pages in slot order
// (33, 34, 64, 65, 66), into pages (pages_size entries; 37 always suffice); the flags stay set.
// Result 1 with *count set; 0 with *count 0 (where given) for a channel above 1, a missing
// pointer or too small an array.
std::uint32_t SENSOR_MEM_ListDirtyPages(std::uint8_t channel, std::uint8_t* count,
                                        std::uint16_t* pages, std::size_t pages_size);

// Page copies of the board messages: a read-page reply stores its 32 bytes into the page (not
// marked dirty); a write-page request takes them; its reply clears the page's flag. Result 1, or
// 0 (nothing copied) for a page not held, a channel above 1 or a size other than 32.
std::uint8_t SENSOR_MEM_StorePage(std::uint8_t channel, std::uint16_t page,
                                  const std::uint8_t* bytes, std::size_t size);
std::uint8_t SENSOR_MEM_LoadPage(std::uint8_t channel, std::uint16_t page, std::uint8_t* bytes,
                                 std::size_t size);
std::uint8_t SENSOR_MEM_ClearDirtyPage(std::uint8_t channel, std::uint16_t page);
// Clears all 37 dirty flags of channel (channel reset, start-up of a memory-page sensor). Result
// 1, 0 for a channel above 1.
std::uint8_t SENSOR_MEM_ClearDirty(std::uint8_t channel);

// SensorMemChannelType: the sensor type that read-all found for channel (0-16, 0xE0-0xE2); 0 at
// start. The getter gives SENSOR_TYPE_UNSUPPORTED for a channel above 1; the setter ignores it.
// On a thread with a read context (SENSOR_MEM_SetSimImageContext) the getter gives the context's
// type instead. Set on the application task; read there and by the record readers (an atomic
// byte).
std::uint8_t SENSOR_MEM_GetChannelType(std::uint8_t channel);
void SENSOR_MEM_SetChannelType(std::uint8_t channel, std::uint8_t sensor_type);

// ---- Data blocks
// --------------------------------------------------------------------------------- Blocks
// exchanged with the sensor board by messages 203 and 204: {code, length, the block's data}. A
// block codec works at a running offset into a byte buffer, like sensor_field.h. The key names the
// position whose SensorRecord a decoder fills. Application task.

using SensorMemBlockEncoder = std::uint8_t (*)(std::uint8_t key, std::uint8_t* data,
                                               std::size_t data_size, std::uint16_t* offset);
using SensorMemBlockDecoder = std::uint8_t (*)(std::uint8_t key, const std::uint8_t* data,
                                               std::size_t data_size, std::uint16_t* offset);
struct SensorMemDataBlockRow {
    std::uint8_t code;
    std::uint8_t length;            // bytes of the block's data after code and length
    SensorMemBlockEncoder encoder;  // none: the request carries code and length only
    SensorMemBlockDecoder decoder;  // none: the block cannot be received
};
inline constexpr std::size_t SENSOR_MEM_DATA_BLOCKS = 2;
inline constexpr std::uint8_t SENSOR_MEM_BLOCK_INSTALL = 0;  // code 208, 10 bytes
inline constexpr std::uint8_t SENSOR_MEM_BLOCK_PH_CAL = 1;   // code 194, 32 bytes
extern const SensorMemDataBlockRow SensorMemDataBlockTable[SENSOR_MEM_DATA_BLOCKS];

// Writes block index's code and length at data[*offset] and runs its encoder, which must write
// exactly the length. Result 1 with *offset advanced; 0 (offset unchanged) for an index outside
// the table, too small a buffer or an encoder that wrote another count.
std::uint8_t SENSOR_MEM_EncodeDataBlock(std::uint32_t index, std::uint8_t key, std::uint8_t* data,
                                        std::size_t data_size, std::uint16_t* offset);
// Reads code and length at data[*offset] (data_size bytes received), which must be block index's,
// and runs its decoder, which must consume exactly the length. Result 1 with *offset past the
// block; 0 for an index outside the table, another code or length, a block running past the data,
// no decoder or a decoder that failed or consumed another count.
std::uint8_t SENSOR_MEM_DecodeDataBlock(std::uint32_t index, std::uint8_t key,
                                        const std::uint8_t* data, std::size_t data_size,
                                        std::uint16_t* offset);
// Block 208 into the installation block of key's SensorRecord: {source, A, B, 0, C, D, E} with C
// and D low byte first; source 1 (from the board's block), or 0 when all ten bytes are 0xFF (no
// installation data). Reads A, B (bytes), C, D (16-bit), E (4 bytes). Result 1; 0 (nothing
// stored) for a key without a record or short data.
std::uint8_t SENSOR_MEM_DecodeInstallBlock(std::uint8_t key, const std::uint8_t* data,
                                           std::size_t data_size, std::uint16_t* offset);
