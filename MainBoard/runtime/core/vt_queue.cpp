/*
 * Fixed-capacity ring queues. Put writes at write_index and Get reads at read_index, each wrapping
 * through Advance. level counts the stored elements, so equal indices can mean either empty or
 * full. Every change to the indices and level happens under vantor::GlobalCriticalSection, and Put
 * and Get call the preemption point after leaving it.
 */
#include "vt_queue.h"

#include <cstring>

#include "rtos_osal_win32.h"
#include "vt_win32_section.h"

namespace {

// Wraps to 0 at capacity: with capacity 3 the index runs 0, 1, 2, 0.
void Advance(std::uint16_t& index, std::uint16_t capacity) {
    if (++index >= capacity) {
        index = 0;
    }
}

}  // namespace

void VT_QUEUE_Initialize(VtQueue* queue, void* buffer, std::uint16_t capacity,
                         std::uint16_t element_size, std::uint16_t low_mark,
                         std::uint16_t high_mark) {
    vantor::GlobalCriticalSection lock;
    queue->buffer = static_cast<std::uint8_t*>(buffer);
    queue->capacity = capacity;
    queue->element_size = element_size;
    queue->write_index = 0;
    queue->read_index = 0;
    queue->level = 0;
    queue->low_mark = low_mark;
    queue->high_mark = high_mark;
    queue->name = nullptr;
}

void VT_QUEUE_SetName(VtQueue* queue, const char* name) {
    queue->name = name;
}

const char* VT_QUEUE_GetName(const VtQueue* queue) {
    return queue->name != nullptr ? queue->name : "unknown";
}

// Only the counters are reset; the buffer bytes stay as they were.
void VT_QUEUE_Clear(VtQueue* queue) {
    vantor::GlobalCriticalSection lock;
    queue->write_index = 0;
    queue->read_index = 0;
    queue->level = 0;
}

bool VT_QUEUE_Put(VtQueue* queue, const void* element) {
    bool stored = false;
    {
        vantor::GlobalCriticalSection lock;
        // A full queue (level == capacity, which includes any queue of capacity 0) stores nothing
        // and returns false, but still reaches the preemption point below.
        if (queue->level < queue->capacity) {
            if (queue->element_size != 0) {
                // The slot address is write_index x element_size, with the index widened to size_t
                // first: with element_size 4 and write_index 2, the element goes to bytes 8 to 11.
                std::memcpy(queue->buffer + std::size_t{queue->write_index} * queue->element_size,
                            element, queue->element_size);
            }
            ++queue->level;
            Advance(queue->write_index, queue->capacity);
            stored = true;
        }
    }
    RTOS_OSAL_WIN32_PreemptionPoint();
    return stored;
}

bool VT_QUEUE_Get(VtQueue* queue, void* destination) {
    bool taken = false;
    {
        vantor::GlobalCriticalSection lock;
        if (queue->level != 0) {
            // A null destination still removes the oldest element, discarding it.
            if (queue->element_size != 0 && destination != nullptr) {
                std::memcpy(destination,
                            queue->buffer + std::size_t{queue->read_index} * queue->element_size,
                            queue->element_size);
            }
            --queue->level;
            Advance(queue->read_index, queue->capacity);
            taken = true;
        }
    }
    RTOS_OSAL_WIN32_PreemptionPoint();
    return taken;
}

bool VT_QUEUE_IsEmpty(const VtQueue* queue) {
    return queue->level == 0;
}

bool VT_QUEUE_IsFull(const VtQueue* queue) {
    return queue->level == queue->capacity;
}

std::uint16_t VT_QUEUE_Free(const VtQueue* queue) {
    return static_cast<std::uint16_t>(queue->capacity - queue->level);
}

std::uint16_t VT_QUEUE_Level(const VtQueue* queue) {
    return queue->level;
}

bool VT_QUEUE_IsLow(const VtQueue* queue) {
    return queue->level <= queue->low_mark;
}

bool VT_QUEUE_IsHigh(const VtQueue* queue) {
    return queue->level >= queue->high_mark;
}
