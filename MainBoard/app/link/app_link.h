// Board-link master: everything that wants something from a sensor board posts a LinkRequest; the
// master queues it per board and board port, turns it into board messages (LinkJobItem) through
// the job's builder, sends each message as frames over link port 0 one exchange at a time, waits
// for the answer (1 s, a frame goes out at most three times), polls a busy board, decodes the
// answer through the codec of the board port's kind and calls the message's completion with its
// outcome. Each link port serves its boards in turn (LinkPortSchedule); each board serves its
// board functions, then its sensor positions, round robin (LinkBoardPortList, app_topology.h).
//
// Per board the link goes: not synchronised (one sync frame a second) -> synchronised once the
// board answers a sync (BoardConnected 1, identification requested, app_board.h) -> exchanges ->
// back to not synchronised after a failed exchange, with the board's rings emptied and the
// channel layer told (APP_CHANNEL_OnBoardLost, app_channel.h).
//
// Seams, each a table that the layer owning the entries registers before the start (copied; a
// missing entry has the defined result stated with its table): the transmit function (the byte
// link of the front end), the job builders and the kind codecs (the sensor link).
//
// Threads: the application task ("T_ApplMain") and the start-up before it, with two exceptions.
// APP_LINK_TickTimers runs inside the soft-timer tick, which holds the kernel's run token, so the
// counters it shares with the engine need no lock. The byte link's threads meet the engine only at
// the atomics of LinkPortRecord (see there).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "app_link_frame.h"
#include "app_topology.h"

inline constexpr std::uint8_t APP_LINK_PORT_COUNT = 1;       // only link port 0 is wired
inline constexpr std::uint8_t APP_LINK_GROUP_SENSORS = 0;    // board ports of kinds 0-2
inline constexpr std::uint8_t APP_LINK_GROUP_FUNCTIONS = 1;  // board ports of kind 3

inline constexpr std::uint16_t APP_LINK_JOB_COUNT = 67;      // job codes 0..66 (SENSOR_JOB_*)
inline constexpr std::uint8_t APP_LINK_REQUEST_SLOTS = 10;   // per ring; 9 requests wait at most
inline constexpr std::uint8_t APP_LINK_ITEM_SLOTS = 32;      // per ring; 31 items wait at most
inline constexpr std::uint8_t APP_LINK_BUILD_MAX = 32;       // items one builder call may make
inline constexpr std::size_t APP_LINK_MESSAGE_MAX = 301;     // bytes of one encoded message
inline constexpr std::uint8_t APP_LINK_REPLY_TICKS = 50;     // reply time-out, 20 ms ticks (1 s)
inline constexpr std::uint16_t APP_LINK_SYNC_TICKS = 50;     // sync frame period, 20 ms ticks
inline constexpr std::uint8_t APP_LINK_RETRANSMISSIONS = 2;  // after the first transmission

// ---- Requests -----------------------------------------------------------------------------------

// A request: job code (SENSOR_JOB_*) in bits 0-15, target kind (LinkKind) in bits 16-23, the
// position key (kinds 0-2) or endpoint key (kind 3) in bits 24-31.
using LinkRequest = std::uint32_t;

constexpr LinkRequest APP_LINK_MakeRequest(std::uint16_t job, std::uint8_t kind, std::uint8_t key) {
    return static_cast<LinkRequest>(job) | static_cast<LinkRequest>(kind) << 16 |
           static_cast<LinkRequest>(key) << 24;
}

// Admission flags of a job (LinkJobAttributeTable).
inline constexpr std::uint8_t LINK_ADMIT_REFUSE_LOWER = 1;  // refuse while a job of a greater
                                                            // priority number waits
inline constexpr std::uint8_t LINK_ADMIT_REFUSE_SAME_PRIORITY = 2;
inline constexpr std::uint8_t LINK_ADMIT_REFUSE_SAME_JOB = 4;
inline constexpr std::uint8_t LINK_ADMIT_FRONT = 8;  // taken before every waiting request

// Priorities: 0 periodic reads, 1 sensor jobs, 2 board jobs.
struct LinkJobAttribute {
    std::uint16_t job;  // its own index
    std::uint8_t priority;
    std::uint8_t flags;  // LINK_ADMIT_*
};
extern const LinkJobAttribute LinkJobAttributeTable[APP_LINK_JOB_COUNT];

// ---- Items, outcomes, builders and codecs -------------------------------------------------------

// Outcome handed to a completion (and, 1-3, the status of APP_LINK_OnStatus).
enum LinkOutcome : std::uint8_t {
    LINK_OUTCOME_ACCEPTED = 0,   // the answer was decoded and accepted
    LINK_OUTCOME_NO_ANSWER = 1,  // no valid answer after three transmissions, or the link was lost
    LINK_OUTCOME_NOT_READY = 2,  // the board kept reporting "not ready" beyond the poll budget
    LINK_OUTCOME_REJECTED = 3,   // decoder result 0, empty answer, or a board port of unknown kind
};

// Completion of an item: (position key of the item's board port, LinkOutcome). Called once, when
// the item ends, on the application task; it may queue requests. Items dropped before they were
// sent (no encoder, empty message, rings emptied) end without a call.
using LinkCompletion = void (*)(std::uint8_t key, std::uint8_t outcome);

// One board message of a job, as a builder fills it.
struct LinkJobItem {
    std::uint8_t repeat;        // 0 when built; the master sets 1 when it sends the item again
                                // after the decoder answered "not ready"
    std::uint8_t retry_budget;  // for the codec of the message
    std::uint16_t message_id;   // board message 100-107, 200-204, 300 or 404-412
    std::uint32_t argument;     // message argument for the codec
    LinkCompletion completion;  // may be none
};

// A job's builder: (position key of the target board port, its LinkKind, out item count, items:
// APP_LINK_BUILD_MAX slots zeroed by the caller, out hold-off in 20 ms ticks). Counts above
// APP_LINK_BUILD_MAX count as APP_LINK_BUILD_MAX. An item count of 0 uses the request up without
// any message; a hold-off delays the first message of the new items. The result is not used.
using LinkJobBuilder = std::uint8_t (*)(std::uint8_t key, std::uint8_t kind,
                                        std::uint8_t* item_count, LinkJobItem* items,
                                        std::uint16_t* hold_off);

// Builder of every job, indexed by job code. A job without builder uses its request up.
struct LinkJobBuilderTable {
    LinkJobBuilder builders[APP_LINK_JOB_COUNT];
};

// What an encoder hands back besides the message bytes.
struct LinkEncodedMessage {
    std::uint16_t length;         // bytes written; 0, or more than APP_LINK_MESSAGE_MAX, drops
                                  // the item (no completion)
    std::uint8_t poll_budget;     // busy polls the message may take
    std::uint16_t poll_interval;  // 20 ms ticks between busy polls
    std::uint16_t hold_off;       // 20 ms ticks before the board port's next transaction starts
};

// Encoder of a kind: (position key, board port, the item, message: APP_LINK_MESSAGE_MAX bytes,
// the master's) -> what was built. Application task.
using LinkKindEncoder = LinkEncodedMessage (*)(std::uint8_t key, std::uint8_t board_port,
                                               const LinkJobItem& item, std::uint8_t* message);

// Decoder results; any other value counts as LINK_DECODE_FAILED.
enum LinkDecodeResult : std::uint8_t {
    LINK_DECODE_FAILED = 0,
    LINK_DECODE_ACCEPTED = 1,
    LINK_DECODE_NOT_READY = 2,  // send the same item again (repeat flag 1)
};
// Decoder of a kind: (position key of the item's board port, payload length 1..300, payload: the
// answer, starting with the answering board port) -> LinkDecodeResult. Application task.
using LinkKindDecoder = std::uint8_t (*)(std::uint8_t key, std::uint16_t payload_length,
                                         const std::uint8_t* payload);

// The codec pair of each LinkKind 0..3. A missing encoder drops the item (no completion); a
// missing decoder answers LINK_DECODE_FAILED.
struct LinkKindCodec {
    LinkKindEncoder encode;
    LinkKindDecoder decode;
};
struct LinkCodecTable {
    LinkKindCodec kinds[LINK_KIND_NONE];
};

// Hands one complete frame (length bytes) of link port 0 to the byte link. The frame stays
// unchanged until the sending ends; the byte link clears the port's transmit position and length
// when the last byte is out. Application task. Missing: the frame is dropped and counts as sent
// at once (a silent board).
struct LinkTransmitTable {
    void (*send_buffer)(std::uint16_t length, const std::uint8_t* frame);
};

// Register a seam table (copied; none clears every entry). Layers read the table, set their own
// entries and write it back. Before the firmware starts, from the thread that starts it; tests.
void APP_LINK_SetBuilders(const LinkJobBuilderTable* table);
const LinkJobBuilderTable& APP_LINK_GetBuilders();
void APP_LINK_SetCodecs(const LinkCodecTable* table);
const LinkCodecTable& APP_LINK_GetCodecs();
void APP_LINK_SetTransmit(const LinkTransmitTable* table);
const LinkTransmitTable& APP_LINK_GetTransmit();

// ---- Port records
// --------------------------------------------------------------------------------

// Receive-state bit 0: a complete frame waits in the receive buffer.
inline constexpr std::uint8_t LINK_RECEIVE_READY = 0x01;

// The engine's record of one board on a link port.
struct LinkDeviceRecord {
    std::uint8_t message_state;    // bit 0: a message is being sent (frames left); bit 1: the item
                                   // awaits its outcome (answers to an ended item are dropped)
    std::uint16_t send_offset;     // bytes of the message already framed
    std::uint16_t message_length;  // set by the encoder
    std::uint8_t polls_left;       // busy polls still allowed for this message
    std::uint16_t wait_timer;      // 20 ms ticks to the next poll, or to the next sync frame
    std::uint8_t poll_budget;      // set by the encoder
    std::uint16_t poll_interval;   // 20 ms ticks; reloads the wait timer after a busy answer
    std::uint16_t payload_length;  // of the last accepted answer frame
    std::uint8_t message[APP_LINK_MESSAGE_MAX];
    std::uint8_t payload[APP_LINK_MESSAGE_MAX];
    std::uint8_t board_port;    // of the current item
    LinkJobItem item;           // the current item (put back when the answer is "not ready")
    LinkCompletion completion;  // of the current item until it ends; none otherwise
};

// One link port. The engine owns every field except those the byte link shares:
// - receive side (the byte link's receive thread): fills receive_buffer and receive_count, keeps
//   inter_byte_timer, and sets LINK_RECEIVE_READY in receive_state with release once a frame is
//   complete; while the bit is set it leaves buffer and count alone. The engine reads the bit with
//   acquire, then the buffer, then clears the count and the bit (release).
// - transmit side: the engine sets transmit_position 0 and transmit_length before it hands a frame
//   to the transmit seam; the byte link's sender clears both when the last byte is out; the engine
//   treats the port as busy until then.
struct LinkPortRecord {
    std::atomic<std::uint8_t> receive_state;
    std::atomic<std::uint8_t> inter_byte_timer;  // byte link: 10 ms steps to "frame complete"
    LinkDeviceFlags flags[APP_CHANNEL_BOARD_MAX];
    std::atomic<std::uint16_t> transmit_position;
    std::atomic<std::uint16_t> transmit_length;
    std::uint16_t frame_length[APP_CHANNEL_BOARD_MAX];  // of the last built frame per board
    std::uint8_t retransmissions_left[APP_CHANNEL_BOARD_MAX];
    std::uint8_t reply_timer;  // 20 ms ticks left for the awaited answer
    std::atomic<std::uint16_t> receive_count;
    std::uint8_t sequence[APP_CHANNEL_BOARD_MAX];
    std::uint8_t frame[APP_CHANNEL_BOARD_MAX][LINK_RX_BUFFER_SIZE];  // last built frame per board
    std::uint8_t receive_buffer[LINK_RX_BUFFER_SIZE];
    LinkDeviceRecord devices[APP_CHANNEL_BOARD_MAX];
};

// The record of link port (0); none for another port. It lives for the program.
LinkPortRecord* APP_LINK_GetPortRecord(std::uint8_t port);

// ---- Start-up and schedule ----------------------------------------------------------------------

// Start values of the master for the board type set before: port 0's schedule (the boards of
// the topology, cursor 0; app_topology.h), its current board the schedule's first; the port
// record, request and item rings, hold-off timers and port cursors cleared; each board's two
// board-port lists built from its BoardTypeTable row. The seam tables are kept. Start-up, after
// the topology set-up.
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

// ---- The master ---------------------------------------------------------------------------------

// Queues request in the ring of its target's board and board port: kinds 0-2 name a position key,
// 3 an endpoint key. A job with LINK_ADMIT_FRONT is taken before every waiting request. Returns 1
// queued; 0 refused: kind 4 or more, a key or board not in the topology, a job code above 66,
// refused by the job's admission rule, ring full (9 waiting).
std::uint8_t APP_LINK_QueueRequest(LinkRequest request);
// Admission of job into the request ring of board (index) and board port by the job's row of
// LinkJobAttributeTable against the jobs waiting there: flags 0 or an empty ring admit; a waiting
// job refuses when flag 1 is set and it has a greater priority number, flag 2 and the same
// priority, or flag 4 and the same code. Returns 1 admit, 0 refuse (also for a job above 66, a
// board above 2 or a board port above 9).
std::uint8_t APP_LINK_AdmitRequest(std::uint8_t board, std::uint8_t board_port, std::uint16_t job);
// For link port 0's current board: picks a board port (board functions first, then sensor
// positions, each group round robin, skipping ports in hold-off) and makes sure its item ring
// holds items, calling the builder of its next request when it is empty. Returns 1 when an item is
// ready (the chosen board port is stored in the board's record), 0 otherwise (no work, a job
// without builder or without items, or a builder that set a hold-off).
std::uint8_t APP_LINK_ScheduleRequest();
// One step of the transaction engine for link port's current board. Returns 1 when a frame was
// sent or an exchange is still in progress (the port is busy), 0 when the engine moved on to the
// next board without sending (and for another port).
std::uint8_t APP_LINK_ProcessPort(std::uint8_t port);
// Discards the waiting requests and items of the sensor position with key (0-5), as the
// measurement set-up does when a channel's mode changes. Returns 1, or 0 with nothing done for a
// key that no position in use has.
std::uint8_t APP_LINK_DiscardPositionRequests(std::uint8_t key);
// Reaction to a failed exchange with board (index) on board_port; status LINK_OUTCOME_NO_ANSWER:
// the board is lost: APP_CHANNEL_OnBoardLost for every channel on the board, then all its request
// and item rings are emptied. LINK_OUTCOME_NOT_READY or LINK_OUTCOME_REJECTED: a sensor position
// (kinds 0-2) goes to APP_CHANNEL_OnSensorTimeout, whose 1 empties that board port's rings; a
// board-functions port, or one outside the board's row, requests board identification again
// (job 1). Returns 1, or 0 with nothing done for a board above 2 or another status.
std::uint8_t APP_LINK_OnStatus(std::uint8_t board, std::uint8_t board_port, std::uint8_t status);
// Soft-timer callback (slot 9, every 20 ms, inside the tick): counts the 30 hold-off timers, the
// board records' wait timers and the reply timer of port 0 down, each stopping at 0.
void APP_LINK_TickTimers();

// ---- Test back door
// -------------------------------------------------------------------------------

// Copies the job codes waiting in the request ring of board and board port, next first, into jobs
// (capacity entries at most). Returns how many wait (0 for a board above 2 or a port above 9).
std::size_t APP_LINK_GetWaitingJobs_i(std::uint8_t board, std::uint8_t board_port,
                                      std::uint16_t* jobs, std::size_t capacity);
// Items waiting in the item ring of board and board port (0 outside the ranges).
std::size_t APP_LINK_GetWaitingItemCount_i(std::uint8_t board, std::uint8_t board_port);
// Hold-off timer of board and board port, 20 ms ticks (0 outside the ranges).
std::uint16_t APP_LINK_GetHoldOff_i(std::uint8_t board, std::uint8_t board_port);
