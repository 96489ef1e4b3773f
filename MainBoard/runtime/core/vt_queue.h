// Fixed-size ring queues of equal-sized elements over a caller's buffer. Producers and consumers
// may be tasks and interrupt handlers: every change runs inside the global critical section; the
// queries read without a lock.
#pragma once

#include <cstdint>

struct VtQueue {
    std::uint8_t* buffer;        // caller's, capacity x element_size bytes
    std::uint16_t capacity;      // elements
    std::uint16_t element_size;  // bytes; 0 makes the queue a pure counter
    std::uint16_t write_index;
    std::uint16_t read_index;
    std::uint16_t level;
    std::uint16_t low_mark;
    std::uint16_t high_mark;
    const char* name;  // for diagnostics; none until set
};

// Binds the queue to buffer and empties it; the name is cleared.
void VT_QUEUE_Initialize(VtQueue* queue, void* buffer, std::uint16_t capacity,
                         std::uint16_t element_size, std::uint16_t low_mark,
                         std::uint16_t high_mark);
// The name is not copied: it must outlive the queue.
void VT_QUEUE_SetName(VtQueue* queue, const char* name);
// The name, or "unknown" when none was set.
const char* VT_QUEUE_GetName(const VtQueue* queue);
void VT_QUEUE_Clear(VtQueue* queue);
// Copies element_size bytes in; false (nothing stored) when full.
bool VT_QUEUE_Put(VtQueue* queue, const void* element);
// Copies the oldest element out (destination may be none for a counter); false when empty.
bool VT_QUEUE_Get(VtQueue* queue, void* destination);
bool VT_QUEUE_IsEmpty(const VtQueue* queue);
bool VT_QUEUE_IsFull(const VtQueue* queue);
std::uint16_t VT_QUEUE_Free(const VtQueue* queue);
std::uint16_t VT_QUEUE_Level(const VtQueue* queue);
// Level at or below the low mark / at or above the high mark.
bool VT_QUEUE_IsLow(const VtQueue* queue);
bool VT_QUEUE_IsHigh(const VtQueue* queue);
