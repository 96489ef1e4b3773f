/*
 * Copies fixed-size values between two cursor-tracked byte buffers and optionally reverses their
 * byte order. The copy checks room in both buffers before touching either, then swaps the bytes in
 * the destination and advances both offsets.
 */
#include "vt_pack.h"

#include <algorithm>
#include <cstring>

namespace {

bool HasRoom(std::size_t buffer_size, std::size_t offset, std::size_t size);

}  // namespace

void VT_PACK_SwapEndiannessOfSimpleType(bool swap, std::size_t size, void* value) {
    // Sizes other than 2, 4 and 8 are left as is, so a 1-byte value passes unchanged even with
    // swap set.
    if (!swap || value == nullptr || (size != 2 && size != 4 && size != 8)) {
        return;
    }
    auto* bytes = static_cast<std::uint8_t*>(value);
    std::reverse(bytes, bytes + size);
}

bool VT_PACK_CopyOfSimpleType(VtByteCursor* destination, VtConstByteCursor* source, bool swap,
                              std::size_t size) {
    if (destination == nullptr || source == nullptr || destination->base == nullptr ||
        source->base == nullptr || !HasRoom(destination->size, destination->offset, size) ||
        !HasRoom(source->size, source->offset, size)) {
        return false;
    }
    std::uint8_t* target = destination->base + destination->offset;
    // memmove rather than memcpy lets the two ranges overlap.
    std::memmove(target, source->base + source->offset, size);
    VT_PACK_SwapEndiannessOfSimpleType(swap, size, target);
    destination->offset += size;
    source->offset += size;
    return true;
}

namespace {

bool HasRoom(std::size_t buffer_size, std::size_t offset, std::size_t size) {
    // The offset is checked first and then subtracted, so offset + size is never formed and cannot
    // overflow. Example: buffer 8, offset 6, size 4 gives 4 <= 2, which fails.
    return offset <= buffer_size && size <= buffer_size - offset;
}

}  // namespace
