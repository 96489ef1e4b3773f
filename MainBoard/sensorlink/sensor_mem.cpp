/*
 * Holds a byte cache of each sensor channel's memory pages with per-page dirty flags, plus an
 * optional image slot per channel, all behind one lock. The main pages form one contiguous block,
 * and higher pages are held only where SensorMemExtraPageMap gives them a slot. Reads come from
 * the cache, or from the registered image slot when the calling thread has chosen the sim image.
 * Checked reads reject a page whose bytes don't sum to 0 modulo 256. Writes copy into the cache
 * and flag their pages dirty, while field encode and decode go through LocateField and the
 * SENSOR_VALUE codec and refresh the page's check byte.
 */
#include "sensor_mem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "sensor_type.h"

namespace {

constexpr std::size_t kPageSize = SENSOR_MEM_PAGE_SIZE;
constexpr std::size_t kExtraSize = SENSOR_MEM_EXTRA_SLOTS * kPageSize;
// Page 16 lives only in the image: field writes to it skip the cache, and checked reads skip its
// sum.
constexpr std::uint16_t kImageOnlyPage = 16;

// One channel's cache. The dirty array holds one flag per main page followed by one per extra
// slot, so a flag index is the page number for a main page and SENSOR_MEM_MAIN_PAGES plus the slot
// for an extra page.
struct ChannelCache {
    std::array<std::uint8_t, SENSOR_MEM_MAIN_SIZE> main;
    std::array<std::uint8_t, kExtraSize> extra;  // slots in order, so a row's pages are adjacent
    std::array<std::uint8_t, SENSOR_MEM_DIRTY_FLAGS> dirty;  // pages 0-31, then slots 0-4
};

// Where a held range lies in a channel's cache; bytes is null when the range is not held.
struct HeldRange {
    std::uint8_t* bytes;
    std::size_t first_flag;  // dirty flag of the range's first page
};

// The page-cache lock: a task that finds it taken by the front end's thread waits without the
// run token.
RtosPlatformMutex g_lock;
ChannelCache g_cache[SENSOR_MEM_CHANNELS];
// Image slots registered from outside; the cache does not own them. Null means none: image writes
// then do nothing and sim reads fail.
std::uint8_t* g_images[SENSOR_MEM_CHANNELS];
// Written by read-all on the application task; the front end's record readers read it too.
std::atomic<std::uint8_t> g_channel_types[SENSOR_MEM_CHANNELS];
// Per thread, so one thread can read the image while another reads the cache.
thread_local std::uint8_t t_use_sim_image = 0;
thread_local bool t_has_context = false;
thread_local SensorMemSimContext t_context{};

// Pages that the front end's image mirrors: the decoder reads them unchecked.
constexpr bool IsImagePage(std::size_t page) {
    return page == kImageOnlyPage || page == 64 || page == 65;
}

// The helpers below need g_lock held.
HeldRange FindHeld(std::uint8_t channel, std::size_t address, std::size_t length);
bool ReadRawLocked(std::uint8_t channel, std::size_t address, std::uint8_t* destination,
                   std::size_t length);
bool ReadCheckedLocked(std::uint8_t channel, std::size_t address, std::uint8_t* destination,
                       std::size_t length);
bool WriteLocked(std::uint8_t channel, std::size_t address, const std::uint8_t* source,
                 std::size_t length);
void MarkLocked(std::uint8_t channel, std::size_t address, std::size_t length);
void WriteImageLocked(std::uint8_t channel, std::size_t address, const std::uint8_t* source,
                      std::size_t length);
bool WriteCheckByteLocked(std::uint8_t channel, std::size_t page);
// Reads the bytes a field touches as the decoder does; false when a checked page fails.
bool ReadFieldBytesLocked(std::uint8_t channel, std::size_t page, std::size_t address,
                          std::uint8_t* destination, std::size_t count);

// The bytes of the page that descriptor's field touches, as an address and count; false when the
// field runs past its page.
struct FieldBytes {
    std::size_t address;
    std::size_t count;
    SensorBitField field;  // positioned within those bytes
};
bool LocateField(const SensorFieldDescriptor& descriptor, FieldBytes* where);

}  // namespace

// Zeroes every channel's bytes, dirty flags and type. Registered image slots and each thread's sim
// selection are left as they are.
void SENSOR_MEM_Initialize() {
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    for (ChannelCache& cache : g_cache) {
        cache = ChannelCache{};
    }
    for (std::atomic<std::uint8_t>& type : g_channel_types) {
        type.store(0, std::memory_order_relaxed);
    }
}

// Turning the sim image off also drops the context; turning it on keeps any context set before.
void SENSOR_MEM_SetUseSimImage(std::uint8_t use) {
    t_use_sim_image = use != 0 ? 1 : 0;
    if (t_use_sim_image == 0) {
        t_has_context = false;
    }
}

// A non-null context is copied, so the caller's struct may go away, and turns the sim image on. A
// null one clears the stored context and turns the sim image off.
void SENSOR_MEM_SetSimImageContext(const SensorMemSimContext* context) {
    t_has_context = context != nullptr;
    t_context = context != nullptr ? *context : SensorMemSimContext{};
    t_use_sim_image = t_has_context ? 1 : 0;
}

const SensorMemSimContext* SENSOR_MEM_GetSimImageContext() {
    return t_use_sim_image != 0 && t_has_context ? &t_context : nullptr;
}

std::uint8_t SENSOR_MEM_GetUseSimImage() {
    return t_use_sim_image;
}

// A null slot unregisters the channel whatever slot_size is; a non-null slot must be exactly
// SENSOR_IMAGE_SLOT_SIZE. The pointer is swapped under the lock that image readers hold.
std::uint8_t SENSOR_MEM_RegisterImageSlot(std::uint8_t channel, std::uint8_t* slot,
                                          std::size_t slot_size) {
    if (channel >= SENSOR_MEM_CHANNELS ||
        (slot != nullptr && slot_size != SENSOR_IMAGE_SLOT_SIZE)) {
        return 0;
    }
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    g_images[channel] = slot;
    return 1;
}

RtosPlatformMutex& SENSOR_MEM_PageCacheLock() {
    return g_lock;
}

// Copies under the page-cache lock because image readers hold it. The tail past image_size is
// zeroed, so image_size 0 clears the whole slot. The slot need not be registered.
std::uint8_t SENSOR_MEM_LoadImageSlot(std::uint8_t* slot, const std::uint8_t* image,
                                      std::size_t image_size) {
    if (slot == nullptr || image == nullptr || image_size > SENSOR_IMAGE_SLOT_SIZE) {
        return 0;
    }
    {
        const std::lock_guard<RtosPlatformMutex> guard(g_lock);
        std::copy_n(image, image_size, slot);
        std::fill(slot + image_size, slot + SENSOR_IMAGE_SLOT_SIZE, std::uint8_t{0});
    }
    return 1;
}

// Only the byte read holds the lock; decoding runs on the local copy. Returns 0 for a bad channel,
// a field that doesn't fit its page, a range not held, or a checked page whose sum fails.
std::uint32_t SENSOR_MEM_DecodeField(std::uint8_t channel, const SensorFieldDescriptor& descriptor,
                                     void* value, std::size_t value_size, std::uint32_t* valid) {
    FieldBytes where{};
    if (channel >= SENSOR_MEM_CHANNELS || !LocateField(descriptor, &where)) {
        return 0;
    }
    std::array<std::uint8_t, kPageSize> bytes{};
    {
        const std::lock_guard<RtosPlatformMutex> guard(g_lock);
        if (!ReadFieldBytesLocked(channel, descriptor.page, where.address, bytes.data(),
                                  where.count)) {
            return 0;
        }
    }
    return SENSOR_VALUE_Decode(where.field, bytes.data(), where.count, value, value_size, valid);
}

// Read-modify-write under one lock hold: the field's bytes are read first, so bits sharing those
// bytes survive the encode.
std::uint32_t SENSOR_MEM_EncodeField(std::uint8_t channel, const SensorFieldDescriptor& descriptor,
                                     const void* value, std::size_t value_size) {
    FieldBytes where{};
    if (channel >= SENSOR_MEM_CHANNELS || !LocateField(descriptor, &where)) {
        return 0;
    }
    std::array<std::uint8_t, kPageSize> bytes{};
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    if (!ReadFieldBytesLocked(channel, descriptor.page, where.address, bytes.data(), where.count) ||
        SENSOR_VALUE_Encode(where.field, bytes.data(), where.count, value, value_size) == 0) {
        return 0;
    }
    // Page 16 goes to the image only; the cache and its dirty flags stay untouched.
    if (descriptor.page == kImageOnlyPage) {
        WriteImageLocked(channel, where.address, bytes.data(), where.count);
        return 1;
    }
    if (IsImagePage(descriptor.page)) {
        WriteImageLocked(channel, where.address, bytes.data(), where.count);
    }
    // The check byte is rewritten after the data, so it covers the new bytes, and only when the
    // cache held the range. The result is 1 either way once encoding succeeded.
    if (WriteLocked(channel, where.address, bytes.data(), where.count) &&
        SENSOR_VALUE_PageHasCheck(descriptor.page)) {
        WriteCheckByteLocked(channel, descriptor.page);
    }
    return 1;
}

// Checked read: each touched page other than 14 and 16 must sum to 0 modulo 256.
bool SENSOR_MEM_ReadBytes(std::uint8_t channel, std::uint16_t address, std::uint8_t* destination,
                          std::uint8_t length) {
    if (channel >= SENSOR_MEM_CHANNELS || destination == nullptr) {
        return false;
    }
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    return ReadCheckedLocked(channel, address, destination, length);
}

// No sum check; the thread's sim selection still applies.
bool SENSOR_MEM_ReadRaw(std::uint8_t channel, std::uint16_t address, std::uint8_t* destination,
                        std::uint8_t length) {
    if (channel >= SENSOR_MEM_CHANNELS || destination == nullptr) {
        return false;
    }
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    return ReadRawLocked(channel, address, destination, length);
}

// Flags each written page dirty. A range not held as a whole writes nothing and returns false.
bool SENSOR_MEM_WriteBytes(std::uint8_t channel, std::uint16_t address, const std::uint8_t* source,
                           std::uint8_t length) {
    if (channel >= SENSOR_MEM_CHANNELS || source == nullptr) {
        return false;
    }
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    return WriteLocked(channel, address, source, length);
}

void SENSOR_MEM_MarkDirty(std::uint8_t channel, std::uint16_t address, std::uint16_t length) {
    if (channel >= SENSOR_MEM_CHANNELS) {
        return;
    }
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    MarkLocked(channel, address, length);
}

// count is zeroed first, so every failure leaves it at 0. Main pages are listed in ascending
// order, then extra pages in map-row order under their real page numbers. The list is gathered
// under the lock and copied after it; a pages buffer too small returns 0 and copies nothing.
std::uint32_t SENSOR_MEM_ListDirtyPages(std::uint8_t channel, std::uint8_t* count,
                                        std::uint16_t* pages, std::size_t pages_size) {
    if (count != nullptr) {
        *count = 0;
    }
    if (channel >= SENSOR_MEM_CHANNELS || count == nullptr || pages == nullptr) {
        return 0;
    }
    std::array<std::uint16_t, SENSOR_MEM_DIRTY_FLAGS> listed{};
    std::size_t found = 0;
    {
        const std::lock_guard<RtosPlatformMutex> guard(g_lock);
        const ChannelCache& cache = g_cache[channel];
        for (std::size_t page = 0; page < SENSOR_MEM_MAIN_PAGES; ++page) {
            if (cache.dirty[page] != 0) {
                listed[found++] = static_cast<std::uint16_t>(page);
            }
        }
        for (const SensorMemExtraPageRow& row : SensorMemExtraPageMap) {
            for (std::size_t i = 0; i < row.page_count; ++i) {
                if (cache.dirty[SENSOR_MEM_MAIN_PAGES + row.first_slot + i] != 0) {
                    listed[found++] = static_cast<std::uint16_t>(row.first_page + i);
                }
            }
        }
    }
    if (found > pages_size) {
        return 0;
    }
    std::copy(listed.begin(), listed.begin() + found, pages);
    *count = static_cast<std::uint8_t>(found);
    return 1;
}

// Takes a whole page only and stores it without setting its dirty flag. A page with neither a main
// nor an extra slot is refused.
std::uint8_t SENSOR_MEM_StorePage(std::uint8_t channel, std::uint16_t page,
                                  const std::uint8_t* bytes, std::size_t size) {
    if (channel >= SENSOR_MEM_CHANNELS || bytes == nullptr || size != kPageSize) {
        return 0;
    }
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    const HeldRange held = FindHeld(channel, std::size_t{page} * kPageSize, kPageSize);
    if (held.bytes == nullptr) {
        return 0;
    }
    std::memcpy(held.bytes, bytes, kPageSize);
    return 1;
}

// Reads the cache directly, whatever the thread's sim selection, and without the sum check.
std::uint8_t SENSOR_MEM_LoadPage(std::uint8_t channel, std::uint16_t page, std::uint8_t* bytes,
                                 std::size_t size) {
    if (channel >= SENSOR_MEM_CHANNELS || bytes == nullptr || size != kPageSize) {
        return 0;
    }
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    const HeldRange held = FindHeld(channel, std::size_t{page} * kPageSize, kPageSize);
    if (held.bytes == nullptr) {
        return 0;
    }
    std::memcpy(bytes, held.bytes, kPageSize);
    return 1;
}

// Finds the page's flag through FindHeld, so a page with no slot returns 0.
std::uint8_t SENSOR_MEM_ClearDirtyPage(std::uint8_t channel, std::uint16_t page) {
    if (channel >= SENSOR_MEM_CHANNELS) {
        return 0;
    }
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    const HeldRange held = FindHeld(channel, std::size_t{page} * kPageSize, kPageSize);
    if (held.bytes == nullptr) {
        return 0;
    }
    g_cache[channel].dirty[held.first_flag] = 0;
    return 1;
}

std::uint8_t SENSOR_MEM_ClearDirty(std::uint8_t channel) {
    if (channel >= SENSOR_MEM_CHANNELS) {
        return 0;
    }
    const std::lock_guard<RtosPlatformMutex> guard(g_lock);
    g_cache[channel].dirty.fill(0);
    return 1;
}

// A sim context on the calling thread overrides the stored type. A channel out of range reports
// SENSOR_TYPE_UNSUPPORTED.
std::uint8_t SENSOR_MEM_GetChannelType(std::uint8_t channel) {
    if (channel >= SENSOR_MEM_CHANNELS) {
        return SENSOR_TYPE_UNSUPPORTED;
    }
    if (const SensorMemSimContext* context = SENSOR_MEM_GetSimImageContext()) {
        return context->sensor_type;
    }
    return g_channel_types[channel].load(std::memory_order_relaxed);
}

// Relaxed store: readers on other threads see the byte, with no ordering against the cache
// contents.
void SENSOR_MEM_SetChannelType(std::uint8_t channel, std::uint8_t sensor_type) {
    if (channel < SENSOR_MEM_CHANNELS) {
        g_channel_types[channel].store(sensor_type, std::memory_order_relaxed);
    }
}

namespace {

// A range inside the main block maps straight by address. Otherwise it must lie wholly inside one
// map row; e.g. a row with first_page 64, page_count 2 and first_slot 3 maps byte 5 of page 65 to
// slot 4, at four pages plus 5 into extra, with flag SENSOR_MEM_MAIN_PAGES + 4. A range crossing
// from main into extra, or spanning two rows, is not held.
HeldRange FindHeld(std::uint8_t channel, std::size_t address, std::size_t length) {
    ChannelCache& cache = g_cache[channel];
    if (address + length <= SENSOR_MEM_MAIN_SIZE) {
        return {cache.main.data() + address, address / kPageSize};
    }
    for (const SensorMemExtraPageRow& row : SensorMemExtraPageMap) {
        const std::size_t begin = std::size_t{row.first_page} * kPageSize;
        const std::size_t end = begin + std::size_t{row.page_count} * kPageSize;
        if (address >= begin && address + length <= end) {
            const std::size_t slot = row.first_slot + (address - begin) / kPageSize;
            return {cache.extra.data() + slot * kPageSize + address % kPageSize,
                    SENSOR_MEM_MAIN_PAGES + slot};
        }
    }
    return {nullptr, 0};
}

// With the sim image on for this thread, reads come only from the channel's image slot, bounded by
// SENSOR_IMAGE_SLOT_SIZE. The cache is not consulted, and a missing slot fails.
bool ReadRawLocked(std::uint8_t channel, std::size_t address, std::uint8_t* destination,
                   std::size_t length) {
    if (t_use_sim_image != 0) {
        const std::uint8_t* image = g_images[channel];
        if (image == nullptr || address + length > SENSOR_IMAGE_SLOT_SIZE) {
            return false;
        }
        std::memcpy(destination, image + address, length);
        return true;
    }
    const HeldRange held = FindHeld(channel, address, length);
    if (held.bytes == nullptr) {
        return false;
    }
    std::memcpy(destination, held.bytes, length);
    return true;
}

// Walks the range page by page; e.g. a range starting 3 bytes before a page end with length 5
// gives chunks of 3 then 2. Each page other than 14 and 16 is first read whole and must sum to 0
// modulo 256 before its chunk is copied, so a failure can leave earlier chunks already copied.
// Length 0 returns true.
bool ReadCheckedLocked(std::uint8_t channel, std::size_t address, std::uint8_t* destination,
                       std::size_t length) {
    while (length > 0) {
        const std::size_t page = address / kPageSize;
        const std::size_t chunk = std::min(kPageSize - address % kPageSize, length);
        if (page != 14 && page != kImageOnlyPage) {
            std::uint8_t whole[kPageSize];
            if (!ReadRawLocked(channel, page * kPageSize, whole, kPageSize)) {
                return false;
            }
            unsigned sum = 0;
            for (std::uint8_t b : whole) {
                sum += b;
            }
            if (sum % 256 != 0) {
                return false;
            }
        }
        if (!ReadRawLocked(channel, address, destination, chunk)) {
            return false;
        }
        address += chunk;
        destination += chunk;
        length -= chunk;
    }
    return true;
}

bool WriteLocked(std::uint8_t channel, std::size_t address, const std::uint8_t* source,
                 std::size_t length) {
    const HeldRange held = FindHeld(channel, address, length);
    if (held.bytes == nullptr) {
        return false;
    }
    std::memcpy(held.bytes, source, length);
    MarkLocked(channel, address, length);
    return true;
}

// When the whole range lies in main, each touched page gets its own flag. Otherwise each page is
// looked up in the extra map, and a page in no row gets no flag. The length-0 return also keeps
// last from underflowing.
void MarkLocked(std::uint8_t channel, std::size_t address, std::size_t length) {
    if (length == 0) {
        return;
    }
    ChannelCache& cache = g_cache[channel];
    const std::size_t last = (address + length - 1) / kPageSize;
    for (std::size_t page = address / kPageSize; page <= last; ++page) {
        if (address + length <= SENSOR_MEM_MAIN_SIZE) {
            cache.dirty[page] = 1;
            continue;
        }
        for (const SensorMemExtraPageRow& row : SensorMemExtraPageMap) {
            if (page >= row.first_page && page < std::size_t{row.first_page} + row.page_count) {
                cache.dirty[SENSOR_MEM_MAIN_PAGES + row.first_slot + (page - row.first_page)] = 1;
            }
        }
    }
}

// Does nothing when no slot is registered or the range runs past the slot.
void WriteImageLocked(std::uint8_t channel, std::size_t address, const std::uint8_t* source,
                      std::size_t length) {
    std::uint8_t* image = g_images[channel];
    if (image != nullptr && address + length <= SENSOR_IMAGE_SLOT_SIZE) {
        std::memcpy(image + address, source, length);
    }
}

// Sums the whole page as read raw, which is from the image when this thread uses it. The result
// goes to the page's first byte through WriteLocked, so the page is also flagged dirty.
bool WriteCheckByteLocked(std::uint8_t channel, std::size_t page) {
    std::uint8_t whole[kPageSize];
    if (!ReadRawLocked(channel, page * kPageSize, whole, kPageSize)) {
        return false;
    }
    const std::uint8_t check = SENSOR_VALUE_CheckByte(whole);
    return WriteLocked(channel, page * kPageSize, &check, 1);
}

// Pages 16, 64 and 65 skip the sum check.
bool ReadFieldBytesLocked(std::uint8_t channel, std::size_t page, std::size_t address,
                          std::uint8_t* destination, std::size_t count) {
    if (IsImagePage(page)) {
        return ReadRawLocked(channel, address, destination, count);
    }
    return ReadCheckedLocked(channel, address, destination, count);
}

// e.g. bit_position 21 with bit_length 12 gives first byte 2, bit 5, and count (5 + 12 + 7) / 8 =
// 3 bytes. Zero-length fields and fields ending past the page fail; whether the page is held is
// decided later by the read.
bool LocateField(const SensorFieldDescriptor& descriptor, FieldBytes* where) {
    const std::size_t first_byte = descriptor.bit_position / 8;
    const std::size_t first_bit = descriptor.bit_position % 8;
    const std::size_t count = (first_bit + descriptor.bit_length + 7) / 8;
    if (descriptor.bit_length == 0 || first_byte + count > kPageSize) {
        return false;
    }
    *where = FieldBytes{
        .address = std::size_t{descriptor.page} * kPageSize + first_byte,
        .count = count,
        .field = {descriptor.kind, static_cast<std::uint16_t>(first_bit), descriptor.bit_length,
                  descriptor.scale, descriptor.offset},
    };
    return true;
}

}  // namespace
