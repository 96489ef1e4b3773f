// Board-link master: everything that wants something from a sensor board posts a LinkRequest; the
// master queues it per board and board port, turns it into board messages, sends them as frames
// over link port 0 one exchange at a time and calls each message's completion with its outcome.
// Each link port serves its boards in turn (LinkPortSchedule); each board serves its sensor
// positions and its board functions round robin (LinkBoardPortList, app_topology.h).
//
// Threads: application task ("T_ApplMain") and the start-up before it; the time-out counters
// are counted down by a soft timer inside the tick (APP_LINK_TickTimers).
#pragma once

#include <cstdint>

#include "app_topology.h"

inline constexpr std::uint8_t APP_LINK_PORT_COUNT = 1;       // only link port 0 is wired
inline constexpr std::uint8_t APP_LINK_GROUP_SENSORS = 0;    // board ports of kinds 0-2
inline constexpr std::uint8_t APP_LINK_GROUP_FUNCTIONS = 1;  // board ports of kind 3

// A request: job code (SENSOR_JOB_*) in bits 0-15, target kind (LinkKind) in bits 16-23, the
// position key (kinds 0-2) or endpoint key (kind 3) in bits 24-31.
using LinkRequest = std::uint32_t;

constexpr LinkRequest APP_LINK_MakeRequest(std::uint16_t job, std::uint8_t kind, std::uint8_t key) {
    return static_cast<LinkRequest>(job) | static_cast<LinkRequest>(kind) << 16 |
           static_cast<LinkRequest>(key) << 24;
}

// Start values of the master for the board type set before: port 0's schedule (the boards of
// the topology, cursor 0; app_topology.h), its current board the schedule's first; the receive
// records, request rings, job tables and port cursors cleared; each board's two board-port lists
// built from its BoardTypeTable row. Start-up, after the topology set-up.
void APP_LINK_Initialize();

// The schedule of link port (0); none for another port. The record lives for the program.
LinkPortSchedule* APP_LINK_GetSchedule(std::uint8_t port);
// The board (index) that link port (0) serves now. Set returns 1, or 0 with nothing changed for
// another port; Get returns APP_CHANNEL_BOARD_NONE for another port.
std::uint8_t APP_LINK_SetCurrentBoard(std::uint8_t port, std::uint8_t board);
std::uint8_t APP_LINK_GetCurrentBoard(std::uint8_t port);
// Board's (index 0..2) list of group 0 (sensor positions) or 1 (board functions); none for
// another board or group.
const LinkBoardPortList* APP_LINK_GetBoardPortList(std::uint8_t board, std::uint8_t group);

// Queues request in the ring of its target's board and board port. Returns 1 queued; 0 refused
// (unknown target, refused by the job's admission rule, ring full).
std::uint8_t APP_LINK_QueueRequest(LinkRequest request);
// One step of the transaction engine for link port's current board. Returns 1 when a frame was
// sent or an exchange is still in progress (the port is busy), 0 when the engine moved on to the
// next board without sending.
std::uint8_t APP_LINK_ProcessPort(std::uint8_t port);
// Soft-timer callback (slot 9, every 20 ms, inside the tick): counts the hold-off timers, the
// board records' wait timers and the reply timer of port 0 down, each stopping at 0.
void APP_LINK_TickTimers();
