/*
 * Keeps bytes in a caller-supplied ring buffer: Put writes at write_position and Get reads at
 * read_position, each wrapping to 0 at size, while level counts the bytes held. Because level
 * tells full from empty, all size bytes are usable. The low and high marks are only compared with
 * level. No function here takes a lock, so callers must serialize access.
 */
#include "vt_win32_fifo.h"

#include <cassert>

void VT_WIN32_FIFO_Initialize(VtWin32Fifo* fifo, std::uint8_t* buffer, std::uint32_t size,
                              std::uint32_t low_mark, std::uint32_t high_mark) {
    fifo->buffer = buffer;
    // A null buffer gives size 0: the fifo then reads as both empty and full, so TryPut always
    // refuses.
    fifo->size = buffer == nullptr ? 0 : size;
    fifo->low_mark = low_mark;
    fifo->high_mark = high_mark;
    VT_WIN32_FIFO_Clear(fifo);
}

void VT_WIN32_FIFO_Clear(VtWin32Fifo* fifo) {
    fifo->write_position = 0;
    fifo->read_position = 0;
    fifo->level = 0;
}

bool VT_WIN32_FIFO_TryPut(VtWin32Fifo* fifo, std::uint8_t byte) {
    if (VT_WIN32_FIFO_IsFull(fifo)) {
        return false;
    }
    VT_WIN32_FIFO_Put(fifo, byte);
    return true;
}

void VT_WIN32_FIFO_Put(VtWin32Fifo* fifo, std::uint8_t byte) {
    assert(fifo->level < fifo->size);
    fifo->buffer[fifo->write_position] = byte;
    if (++fifo->write_position == fifo->size) {
        fifo->write_position = 0;
    }
    ++fifo->level;
}

std::uint8_t VT_WIN32_FIFO_Get(VtWin32Fifo* fifo) {
    assert(fifo->level > 0);
    const std::uint8_t byte = fifo->buffer[fifo->read_position];
    if (++fifo->read_position == fifo->size) {
        fifo->read_position = 0;
    }
    --fifo->level;
    return byte;
}

bool VT_WIN32_FIFO_IsEmpty(const VtWin32Fifo* fifo) {
    return fifo->level == 0;
}

bool VT_WIN32_FIFO_IsFull(const VtWin32Fifo* fifo) {
    return fifo->level >= fifo->size;
}

std::uint32_t VT_WIN32_FIFO_Free(const VtWin32Fifo* fifo) {
    return fifo->size - fifo->level;
}

std::uint32_t VT_WIN32_FIFO_Level(const VtWin32Fifo* fifo) {
    return fifo->level;
}

bool VT_WIN32_FIFO_IsLow(const VtWin32Fifo* fifo) {
    return fifo->level <= fifo->low_mark;
}

bool VT_WIN32_FIFO_IsHigh(const VtWin32Fifo* fifo) {
    return fifo->level >= fifo->high_mark;
}
