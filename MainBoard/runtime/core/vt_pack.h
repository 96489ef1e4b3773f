// Copying of simple values between byte buffers with optional byte swapping, for the packed and
// unpacked layouts of typed records. Pure functions: any thread or context.
#pragma once

#include <cstddef>
#include <cstdint>

// A write position in a caller's byte buffer: base[offset] is the next byte, size the buffer's
// length in bytes.
struct VtByteCursor {
    std::uint8_t* base;
    std::size_t size;
    std::size_t offset;
};

// A read position in a caller's byte buffer, as VtByteCursor.
struct VtConstByteCursor {
    const std::uint8_t* base;
    std::size_t size;
    std::size_t offset;
};

// With swap set, reverses the bytes of the 2-, 4- or 8-byte value at `value` in place; other
// sizes, a clear flag or a null value leave it unchanged.
void VT_PACK_SwapEndiannessOfSimpleType(bool swap, std::size_t size, void* value);

// Copies `size` bytes from the source position to the destination position, reverses them there
// when swap is set (VT_PACK_SwapEndiannessOfSimpleType) and advances both offsets by size.
// Returns false and copies nothing when a cursor or its base is null or either buffer has fewer
// than `size` bytes left; else true. The buffers may overlap.
bool VT_PACK_CopyOfSimpleType(VtByteCursor* destination, VtConstByteCursor* source, bool swap,
                              std::size_t size);
