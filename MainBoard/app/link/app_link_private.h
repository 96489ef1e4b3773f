// Layouts that the board-link master's queueing side (app_link.cpp) and its transaction engine
// (app_link_engine.cpp) share. Application task, except where a field says otherwise.
#pragma once

#include <cstdint>

#include "app_link.h"

namespace app_link {

// Job codes of one board port: empty when the indexes are equal, full when write + 1 = read
// (modulo the slots). Only the code is stored: the ring itself is the target.
struct RequestRing {
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS];
    std::uint8_t write;
    std::uint8_t read;
};

// The board messages of one board port's jobs, in the same ring discipline.
struct ItemRing {
    LinkJobItem items[APP_LINK_ITEM_SLOTS];
    std::uint8_t write;
    std::uint8_t read;
};

// Everything the master queues for one board.
struct BoardQueues {
    RequestRing requests[APP_CHANNEL_BOARD_PORT_MAX];
    ItemRing items[APP_CHANNEL_BOARD_PORT_MAX];
    std::uint16_t hold_off[APP_CHANNEL_BOARD_PORT_MAX];  // 20 ms ticks; counted in the tick
    std::uint8_t chosen_port;                            // the scheduler's last pick
};

// The queues of board (index below APP_CHANNEL_BOARD_MAX).
BoardQueues& Queues(std::uint8_t board);

// True when board (index) is in the topology's board list.
bool BoardInUse(std::uint8_t board);
// Position key (kinds 0-2) or endpoint key (kind 3) of board's board port; APP_CHANNEL_KEY_NONE
// for a port of no kind.
std::uint8_t KeyOf(std::uint8_t board, std::uint8_t board_port);

bool IsEmpty(const ItemRing& ring);
// Takes the next item; false when the ring is empty.
bool TakeItem(ItemRing& ring, LinkJobItem* item);
// Puts item in front of the waiting ones, so that it is taken next; false when the ring is full.
bool PutItemFront(ItemRing& ring, const LinkJobItem& item);

// Moves link port 0's schedule to its next board. Returns 0, the engine's "moved on" result.
std::uint8_t AdvanceBoard();

}  // namespace app_link
