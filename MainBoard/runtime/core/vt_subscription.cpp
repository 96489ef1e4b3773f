/*
 * Publisher registry and fan-out. Control blocks are chained into one list through
 * statistics->next, starting at g_first, and only Create appends to it. Attach and Detach fill and
 * empty slots in the publisher's subscriber and callback arrays. Notify encodes one 4-byte message
 * and puts a copy into every filled slot's queue with VT_QUEUE_Put. Nothing here locks; only the
 * queue operations guard themselves.
 */
#include "vt_subscription.h"

#include <array>

namespace {

const VtSubscriptionControlBlock* g_first = nullptr;

bool HasSlots(const VtSubscriptionControlBlock* block);
bool IsListed(const VtSubscriptionControlBlock* block);
void ClearSlot(const VtSubscriptionControlBlock* block, std::uint16_t slot);
std::array<std::uint8_t, VT_SUBSCRIPTION_MESSAGE_SIZE> EncodeMessage(std::uint16_t message_id,
                                                                     std::uint16_t value);

}  // namespace

void VT_SUBSCRIPTION_Initialize() {
    // Only the head is dropped; the old blocks keep their next links, and Create clears a block's
    // link when it appends it again.
    g_first = nullptr;
}

void VT_SUBSCRIPTION_Create(const VtSubscriptionControlBlock* block) {
    if (block == nullptr || block->statistics == nullptr) {
        return;
    }
    VT_SUBSCRIPTION_DetachAll(block);
    block->statistics->lost = 0;
    block->statistics->lost_total = 0;
    // IsListed walks the list through statistics->next and compares addresses. A block found there
    // keeps both its place and its link.
    if (IsListed(block)) {
        return;
    }
    block->statistics->next = nullptr;
    if (g_first == nullptr) {
        g_first = block;
        return;
    }
    // Appending walks to the tail, so list order is creation order.
    const VtSubscriptionControlBlock* last = g_first;
    while (last->statistics->next != nullptr) {
        last = last->statistics->next;
    }
    last->statistics->next = block;
}

bool VT_SUBSCRIPTION_Attach(const VtSubscriptionControlBlock* block, VtQueue* queue) {
    return VT_SUBSCRIPTION_AttachWithCallback(block, queue, nullptr);
}

bool VT_SUBSCRIPTION_AttachWithCallback(const VtSubscriptionControlBlock* block, VtQueue* queue,
                                        VtSubscriptionCallback callback) {
    // Queue elements must be exactly 4 bytes because EncodeMessage builds 4-byte messages and
    // VT_QUEUE_Put copies element_size bytes.
    if (!HasSlots(block) || queue == nullptr ||
        queue->element_size != VT_SUBSCRIPTION_MESSAGE_SIZE ||
        (callback != nullptr && block->callbacks == nullptr)) {
        return false;
    }
    // Clearing every slot that holds the queue first means a queue is never in two slots of one
    // block. Re-attaching can therefore move it to a lower empty slot.
    for (std::uint16_t slot = 0; slot < block->slot_count; ++slot) {
        if (block->subscribers[slot] == queue) {
            ClearSlot(block, slot);
        }
    }
    for (std::uint16_t slot = 0; slot < block->slot_count; ++slot) {
        if (block->subscribers[slot] == nullptr) {
            block->subscribers[slot] = queue;
            if (block->callbacks != nullptr) {
                block->callbacks[slot] = callback;
            }
            return true;
        }
    }
    return false;
}

bool VT_SUBSCRIPTION_Detach(const VtSubscriptionControlBlock* block, VtQueue* queue) {
    if (!HasSlots(block) || queue == nullptr) {
        return false;
    }
    for (std::uint16_t slot = 0; slot < block->slot_count; ++slot) {
        if (block->subscribers[slot] == queue) {
            ClearSlot(block, slot);
            return true;
        }
    }
    return false;
}

std::uint16_t VT_SUBSCRIPTION_DetachAll(const VtSubscriptionControlBlock* block) {
    if (!HasSlots(block)) {
        return 0;
    }
    for (std::uint16_t slot = 0; slot < block->slot_count; ++slot) {
        ClearSlot(block, slot);
    }
    // The count returned is slot_count, not the number of slots that were filled.
    return block->slot_count;
}

void VT_SUBSCRIPTION_Notify(const VtSubscriptionControlBlock* block, std::uint16_t value) {
    if (!HasSlots(block)) {
        return;
    }
    const auto message = EncodeMessage(block->message_id, value);
    for (std::uint16_t slot = 0; slot < block->slot_count; ++slot) {
        VtQueue* queue = block->subscribers[slot];
        if (queue == nullptr) {
            continue;
        }
        if (!VT_QUEUE_Put(queue, message.data()) && block->statistics != nullptr) {
            // Both counters are 16-bit and wrap to 0 after 65,535.
            ++block->statistics->lost;
            ++block->statistics->lost_total;
        }
        // The callback runs whether or not the put above succeeded.
        if (block->callbacks != nullptr && block->callbacks[slot] != nullptr) {
            block->callbacks[slot](block);
        }
    }
}

std::uint16_t VT_SUBSCRIPTION_GetMsgLostCount(const VtSubscriptionControlBlock* block) {
    if (block == nullptr || block->statistics == nullptr) {
        return 0;
    }
    const std::uint16_t lost = block->statistics->lost;
    block->statistics->lost = 0;
    return lost;
}

std::uint16_t VT_SUBSCRIPTION_GetAttachCount(const VtSubscriptionControlBlock* block) {
    if (!HasSlots(block)) {
        return 0;
    }
    std::uint16_t count = 0;
    for (std::uint16_t slot = 0; slot < block->slot_count; ++slot) {
        count += block->subscribers[slot] != nullptr ? 1 : 0;
    }
    return count;
}

const VtSubscriptionControlBlock* VT_SUBSCRIPTION_GetFirstControlBlock() {
    return g_first;
}

namespace {

bool HasSlots(const VtSubscriptionControlBlock* block) {
    // Attach, Detach, DetachAll, Notify and GetAttachCount return early for a block that fails
    // this check: null, no subscriber array, or zero slots.
    return block != nullptr && block->subscribers != nullptr && block->slot_count > 0;
}

bool IsListed(const VtSubscriptionControlBlock* block) {
    for (const VtSubscriptionControlBlock* listed = g_first; listed != nullptr;
         listed = listed->statistics->next) {
        if (listed == block) {
            return true;
        }
    }
    return false;
}

void ClearSlot(const VtSubscriptionControlBlock* block, std::uint16_t slot) {
    block->subscribers[slot] = nullptr;
    if (block->callbacks != nullptr) {
        block->callbacks[slot] = nullptr;
    }
}

std::array<std::uint8_t, VT_SUBSCRIPTION_MESSAGE_SIZE> EncodeMessage(std::uint16_t message_id,
                                                                     std::uint16_t value) {
    // Least significant byte first: message id 0x0102 with value 0x0304 gives bytes 02 01 04 03.
    return {static_cast<std::uint8_t>(message_id & 0xFFu),
            static_cast<std::uint8_t>(message_id >> 8), static_cast<std::uint8_t>(value & 0xFFu),
            static_cast<std::uint8_t>(value >> 8)};
}

}  // namespace
