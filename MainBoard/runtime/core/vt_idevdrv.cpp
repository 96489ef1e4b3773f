/*
 * Implements the byte-queue driver operations on a queue the caller owns. Sends retry the put with
 * 1 ms sleeps until it succeeds, while receives take only what is already queued and never wait.
 * Both size queries hold the global critical section. SendString and SendBuffer go one byte at a
 * time through SendChar, so each can block partway with earlier bytes already queued.
 * VT_IDEVDRV_Command combines the queue clears with the flush wait, which polls the send level.
 */
#include "vt_idevdrv.h"

#include "rtos_osal_win32.h"
#include "vt_win32_section.h"

namespace {

// The single sleep step for both waits: SendChar on a full queue and FLUSH on a non-empty send
// queue.
constexpr std::uint32_t kWaitStepMs = 1;

}  // namespace

// The queries read in the global critical section: the other side of a driver's queues may be a
// thread outside the kernel (a serial device's event thread).
std::uint32_t VT_IDEVDRV_GetFreeSendBufferSize(const VtQueue* queue) {
    vantor::GlobalCriticalSection lock;
    return VT_QUEUE_Free(queue);
}

std::uint32_t VT_IDEVDRV_GetUsedSendBufferSize(const VtQueue* queue) {
    vantor::GlobalCriticalSection lock;
    return VT_QUEUE_Level(queue);
}

std::uint32_t VT_IDEVDRV_GetRxDataAvailable(const VtQueue* queue) {
    // The receive count comes from the same level query; only the queue the caller passes decides
    // which side is measured.
    return VT_IDEVDRV_GetUsedSendBufferSize(queue);
}

void VT_IDEVDRV_SendChar(VtQueue* queue, std::uint8_t character) {
    // Put refuses a full queue atomically, so no other producer can take the room between a look
    // and the put.
    while (!VT_QUEUE_Put(queue, &character)) {
        RTOS_OSAL_WIN32_BlockingSleep(kWaitStepMs);
    }
}

void VT_IDEVDRV_SendString(VtQueue* queue, const char* text) {
    for (; text != nullptr && *text != '\0'; ++text) {
        VT_IDEVDRV_SendChar(queue, static_cast<std::uint8_t>(*text));
    }
}

void VT_IDEVDRV_SendBuffer(VtQueue* queue, const std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t i = 0; bytes != nullptr && i < count; ++i) {
        VT_IDEVDRV_SendChar(queue, bytes[i]);
    }
}

std::uint8_t VT_IDEVDRV_ReceiveChar(VtQueue* queue) {
    std::uint8_t character = 0;
    // A received zero byte and an empty queue both give 0; GetRxDataAvailable is what tells them
    // apart.
    return VT_QUEUE_Get(queue, &character) ? character : 0;
}

std::uint32_t VT_IDEVDRV_ReceiveBuffer(VtQueue* queue, std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t taken = 0;
    // Stops at the first failed get, so it returns only the bytes that were queued during the
    // call, without waiting for more.
    while (buffer != nullptr && taken < count && VT_QUEUE_Get(queue, buffer + taken)) {
        ++taken;
    }
    return taken;
}

std::uint32_t VT_IDEVDRV_Command(VtQueue* send_queue, VtQueue* receive_queue, std::uint32_t state,
                                 std::uint32_t command) {
    switch (command) {
        case VT_IDEVDRV_COMMAND_BIND:
        case VT_IDEVDRV_COMMAND_UNBIND:
            // Grants on any non-zero state: state 3 (connected) gives 2, state 0 gives 0.
            return state != 0 ? VT_IDEVDRV_COMMAND_DONE : 0;
        case VT_IDEVDRV_COMMAND_CLEAR:
            VT_QUEUE_Clear(receive_queue);
            VT_QUEUE_Clear(send_queue);
            return VT_IDEVDRV_COMMAND_DONE;
        case VT_IDEVDRV_COMMAND_FLUSH:
            VT_QUEUE_Clear(receive_queue);
            // Nothing in this loop consumes the send queue. It returns only once another party has
            // drained the queue.
            while (VT_IDEVDRV_GetUsedSendBufferSize(send_queue) != 0) {
                RTOS_OSAL_WIN32_BlockingSleep(kWaitStepMs);
            }
            return VT_IDEVDRV_COMMAND_DONE;
        default:
            return 0;
    }
}

void VT_IDEVDRV_GetInfo(VtDeviceInfo* info) {
    if (info != nullptr) {
        *info = VtDeviceInfo{.value1 = 0, .value2 = 0, .name = "unknown"};
    }
}
