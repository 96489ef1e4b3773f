// Byte FIFO of the desktop port over a buffer that the caller owns (VT_WIN32_FIFO_). It takes no
// lock: one producer and one consumer on the same thread, or a lock held by the caller around
// every call. Exported as part of the library; nothing in the firmware uses it.
//
// Every function takes a FIFO set up by VT_WIN32_FIFO_Initialize; a null FIFO is a programming
// error.
#pragma once

#include <cstdint>

// Owned by the caller, as is the buffer it points to; the buffer must outlive the FIFO's use.
struct VtWin32Fifo {
    std::uint8_t* buffer;
    std::uint32_t size;            // bytes in buffer
    std::uint32_t write_position;  // 0..size-1: where the next byte goes
    std::uint32_t read_position;   // 0..size-1: where the next byte comes from
    std::uint32_t level;           // bytes held, 0..size
    std::uint32_t low_mark;        // VT_WIN32_FIFO_IsLow threshold, in bytes
    std::uint32_t high_mark;       // VT_WIN32_FIFO_IsHigh threshold, in bytes
};

// Stores the buffer of `size` bytes and the two marks (in bytes) and empties the FIFO. A null
// buffer is stored with size 0, so that the FIFO never takes a byte.
void VT_WIN32_FIFO_Initialize(VtWin32Fifo* fifo, std::uint8_t* buffer, std::uint32_t size,
                              std::uint32_t low_mark, std::uint32_t high_mark);

// Empties the FIFO (positions and level 0); the buffer and marks stay.
void VT_WIN32_FIFO_Clear(VtWin32Fifo* fifo);

// Appends one byte. Returns false and changes nothing when the FIFO is full, else true.
bool VT_WIN32_FIFO_TryPut(VtWin32Fifo* fifo, std::uint8_t byte);

// Appends one byte without looking at the level, for callers that checked VT_WIN32_FIFO_Free
// themselves. The FIFO must not be full (checked only by an assertion in debug builds).
void VT_WIN32_FIFO_Put(VtWin32Fifo* fifo, std::uint8_t byte);

// Removes and returns the oldest byte. The FIFO must not be empty (checked only by an assertion in
// debug builds).
std::uint8_t VT_WIN32_FIFO_Get(VtWin32Fifo* fifo);

// Level 0; level >= size (so a FIFO of size 0 is both empty and full).
bool VT_WIN32_FIFO_IsEmpty(const VtWin32Fifo* fifo);
bool VT_WIN32_FIFO_IsFull(const VtWin32Fifo* fifo);

// Room left (size - level) and bytes held, in bytes.
std::uint32_t VT_WIN32_FIFO_Free(const VtWin32Fifo* fifo);
std::uint32_t VT_WIN32_FIFO_Level(const VtWin32Fifo* fifo);

// Level <= low mark; level >= high mark. With hysteresis between the marks a producer can stop at
// the high mark and restart at the low one.
bool VT_WIN32_FIFO_IsLow(const VtWin32Fifo* fifo);
bool VT_WIN32_FIFO_IsHigh(const VtWin32Fifo* fifo);
