// Publish and subscribe over message queues: a publisher owns a control block with a fixed number
// of subscriber slots; each subscriber is a VtQueue of 4-byte elements, optionally with a callback.
// A notification puts {message id, value} into every subscribed queue. All control blocks that
// were created form one list.
//
// The control block itself may be constant: what changes (slots, callbacks, counters, the list
// link) lives in writable arrays and a statistics record of the publisher. No lock is taken; the
// queues guard themselves, and a publisher that notifies from interrupt context attaches and
// detaches only while its notifications cannot run.
#pragma once

#include <cstdint>

#include "vt_queue.h"

struct VtSubscriptionControlBlock;

// Called after the slot's queue was notified, with the publisher's control block.
using VtSubscriptionCallback = void (*)(const VtSubscriptionControlBlock* block);

struct VtSubscriptionStatistics {
    const VtSubscriptionControlBlock* next;  // list of created control blocks
    std::uint16_t lost;                      // messages lost since the last query
    std::uint16_t lost_total;                // messages lost since creation
};

struct VtSubscriptionControlBlock {
    VtQueue** subscribers;  // slot_count slots, each a queue or none
    std::uint16_t slot_count;
    std::uint16_t message_id;  // put into every message
    VtSubscriptionStatistics* statistics;
    const char* name;                   // the publisher's name
    VtSubscriptionCallback* callbacks;  // slot_count callbacks, or none
};

// Bytes of a subscription message: message id (u16) then value (u16), each least significant
// byte first.
inline constexpr std::uint16_t VT_SUBSCRIPTION_MESSAGE_SIZE = 4;

// Empties the list of control blocks (the blocks are not touched).
void VT_SUBSCRIPTION_Initialize();
// Clears the block's counters, slots and callbacks and appends it to the end of the list; a block
// already listed keeps its place. Nothing for none or a block without statistics record.
void VT_SUBSCRIPTION_Create(const VtSubscriptionControlBlock* block);
// Removes the queue from every slot that holds it, then puts it into the first empty slot with no
// callback. False (nothing changed) for none, a queue whose elements are not 4 bytes, a block
// without slots, or when no slot is free.
bool VT_SUBSCRIPTION_Attach(const VtSubscriptionControlBlock* block, VtQueue* queue);
// The same with the slot's callback set (none clears it). False also, with nothing changed, when a
// callback is given but the block has no callback array.
bool VT_SUBSCRIPTION_AttachWithCallback(const VtSubscriptionControlBlock* block, VtQueue* queue,
                                        VtSubscriptionCallback callback);
// Empties the first slot that holds the queue, and its callback. False when none does.
bool VT_SUBSCRIPTION_Detach(const VtSubscriptionControlBlock* block, VtQueue* queue);
// Empties every slot and callback; returns the slot count (0 for none).
std::uint16_t VT_SUBSCRIPTION_DetachAll(const VtSubscriptionControlBlock* block);
// For every filled slot in slot order: puts {message id, value} into its queue (a full queue
// loses it: lost and lost total grow by 1, wrapping at 65536), then calls the slot's callback, if
// any. Task or interrupt context.
void VT_SUBSCRIPTION_Notify(const VtSubscriptionControlBlock* block, std::uint16_t value);
// Messages lost since the last call; the count starts again at 0 (lost total is kept). 0 for none.
std::uint16_t VT_SUBSCRIPTION_GetMsgLostCount(const VtSubscriptionControlBlock* block);
// Filled slots (0 for none).
std::uint16_t VT_SUBSCRIPTION_GetAttachCount(const VtSubscriptionControlBlock* block);
// The first created control block; none while the list is empty.
const VtSubscriptionControlBlock* VT_SUBSCRIPTION_GetFirstControlBlock();
