/*
 * Queues link work per board and per board port, and chooses what the single link port sends next.
 * A request packs a job number, a kind and a key. APP_LINK_QueueRequest maps the kind and key to a
 * board port, lets APP_LINK_AdmitRequest refuse the request against the jobs already waiting
 * according to LinkJobAttributeTable, then puts it into that port's request ring.
 * APP_LINK_ScheduleRequest serves only the current board: a port with items waiting is chosen,
 * otherwise its oldest request becomes items through the job's builder. APP_LINK_OnStatus empties
 * rings and informs channels after failed exchanges, and APP_LINK_TickTimers counts down hold-offs
 * and device timers.
 */
#include "app_link.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app_channel.h"
#include "app_link_private.h"

namespace {

// This job is queued to a board's endpoint when one of the board's own ports reports not ready or
// a rejected answer.
constexpr std::uint16_t kJobIdentifyAgain = 1;  // SENSOR_JOB_BOARD_CMD_405

using app_link::BoardQueues;
using app_link::ItemRing;
using app_link::RequestRing;

}  // namespace

// Rows worked from the job list: priority 0 periodic reads, 1 sensor jobs, 2 board jobs.
constexpr LinkJobAttribute LinkJobAttributeTable[APP_LINK_JOB_COUNT] = {
    {0, 2, 0},  {1, 2, 8},  {2, 2, 4},  {3, 2, 0},  {4, 2, 0},  {5, 2, 0},  {6, 2, 0},  {7, 2, 0},
    {8, 2, 0},  {9, 2, 0},  {10, 1, 2}, {11, 0, 3}, {12, 1, 0}, {13, 1, 0}, {14, 1, 0}, {15, 1, 0},
    {16, 1, 0}, {17, 1, 0}, {18, 1, 0}, {19, 1, 0}, {20, 1, 0}, {21, 0, 0}, {22, 0, 3}, {23, 0, 8},
    {24, 0, 3}, {25, 1, 0}, {26, 1, 8}, {27, 1, 8}, {28, 1, 8}, {29, 1, 8}, {30, 1, 8}, {31, 1, 2},
    {32, 1, 0}, {33, 1, 0}, {34, 1, 4}, {35, 1, 2}, {36, 1, 0}, {37, 1, 4}, {38, 1, 0}, {39, 1, 0},
    {40, 1, 0}, {41, 1, 0}, {42, 1, 0}, {43, 0, 0}, {44, 0, 3}, {45, 1, 0}, {46, 1, 8}, {47, 1, 2},
    {48, 1, 0}, {49, 1, 0}, {50, 1, 0}, {51, 1, 4}, {52, 1, 2}, {53, 1, 0}, {54, 1, 0}, {55, 1, 0},
    {56, 1, 0}, {57, 1, 0}, {58, 1, 0}, {59, 1, 0}, {60, 1, 0}, {61, 1, 0}, {62, 1, 0}, {63, 1, 4},
    {64, 1, 0}, {65, 1, 0}, {66, 1, 0},
};
static_assert(std::size(LinkJobAttributeTable) == APP_LINK_JOB_COUNT);
// Each row's job field must equal its index, because every lookup indexes the table by job number
// without searching.
static_assert([] {
    for (std::uint16_t job = 0; job < APP_LINK_JOB_COUNT; ++job) {
        if (LinkJobAttributeTable[job].job != job) {
            return false;
        }
    }
    return true;
}());

namespace {

// Only one schedule, one current board and one port record exist; the getters return them for any
// port below APP_LINK_PORT_COUNT.
LinkPortSchedule g_schedule{};
std::uint8_t g_current_board = APP_CHANNEL_BOARD_NONE;
// Two lists per board, indexed by APP_LINK_GROUP_SENSORS and APP_LINK_GROUP_FUNCTIONS.
LinkBoardPortList g_lists[APP_CHANNEL_BOARD_MAX][2];
LinkPortRecord g_port;
BoardQueues g_queues[APP_CHANNEL_BOARD_MAX];

// Filled by the setters. A null builder entry makes BuildNextJob drop that job.
LinkJobBuilderTable g_builders{};
LinkCodecTable g_codecs{};
LinkTransmitTable g_transmit{};

void ResetPortRecord(LinkPortRecord& record);
std::uint8_t BuildNextJob(std::uint8_t board, std::uint8_t port);
void AppendItems(ItemRing& ring, const LinkJobItem* items, std::uint8_t count);
void EmptyRings(BoardQueues& queues, std::uint8_t port);
void TellChannelsBoardLost(std::uint8_t board);
bool IsEmpty(const RequestRing& ring);
bool IsFull(const RequestRing& ring);
std::uint8_t Next(std::uint8_t index, std::uint8_t slots);
std::uint8_t Previous(std::uint8_t index, std::uint8_t slots);
void CountDown(std::uint16_t& counter);

}  // namespace

void APP_LINK_SetBuilders(const LinkJobBuilderTable* table) {
    // The table is copied, so the caller's table need not outlive the call; null clears every
    // entry.
    g_builders = table != nullptr ? *table : LinkJobBuilderTable{};
}

const LinkJobBuilderTable& APP_LINK_GetBuilders() {
    return g_builders;
}

void APP_LINK_SetCodecs(const LinkCodecTable* table) {
    g_codecs = table != nullptr ? *table : LinkCodecTable{};
}

const LinkCodecTable& APP_LINK_GetCodecs() {
    return g_codecs;
}

void APP_LINK_SetTransmit(const LinkTransmitTable* table) {
    g_transmit = table != nullptr ? *table : LinkTransmitTable{};
}

const LinkTransmitTable& APP_LINK_GetTransmit() {
    return g_transmit;
}

LinkPortRecord* APP_LINK_GetPortRecord(std::uint8_t port) {
    return port < APP_LINK_PORT_COUNT ? &g_port : nullptr;
}

void APP_LINK_Initialize() {
    APP_CHANNEL_BuildPortSchedule(&g_schedule);
    g_current_board = g_schedule.boards[0];
    for (std::uint8_t board = 0; board < APP_CHANNEL_BOARD_MAX; ++board) {
        APP_CHANNEL_BuildBoardPortLists(board, &g_lists[board][APP_LINK_GROUP_SENSORS],
                                        &g_lists[board][APP_LINK_GROUP_FUNCTIONS]);
        g_queues[board] = BoardQueues{};
    }
    ResetPortRecord(g_port);
}

LinkPortSchedule* APP_LINK_GetSchedule(std::uint8_t port) {
    return port < APP_LINK_PORT_COUNT ? &g_schedule : nullptr;
}

std::uint8_t APP_LINK_SetCurrentBoard(std::uint8_t port, std::uint8_t board) {
    if (port >= APP_LINK_PORT_COUNT) {
        return 0;
    }
    g_current_board = board;
    return 1;
}

std::uint8_t APP_LINK_GetCurrentBoard(std::uint8_t port) {
    return port < APP_LINK_PORT_COUNT ? g_current_board : APP_CHANNEL_BOARD_NONE;
}

const LinkBoardPortList* APP_LINK_GetBoardPortList(std::uint8_t board, std::uint8_t group) {
    if (board >= APP_CHANNEL_BOARD_MAX || group > APP_LINK_GROUP_FUNCTIONS) {
        return nullptr;
    }
    return &g_lists[board][group];
}

std::uint8_t APP_LINK_QueueRequest(LinkRequest request) {
    // Layout: bits 0-15 job, 16-23 kind, 24-31 key. For example, 0x05020001 gives job 1, kind 2
    // and key 5.
    const auto job = static_cast<std::uint16_t>(request & 0xFFFF);
    const auto kind = static_cast<std::uint8_t>(request >> 16);
    const auto key = static_cast<std::uint8_t>(request >> 24);
    // Preset to values no target has: a key that is not found leaves them as they are.
    std::uint8_t board = APP_CHANNEL_BOARD_NONE;
    std::uint8_t port = APP_CHANNEL_BOARD_PORT_MAX;
    // Returns 0 for an out-of-range kind, an unmapped key or a refusal. APP_LINK_AdmitRequest also
    // rejects an out-of-range board, port or job, so the job indexes the table within bounds
    // below.
    if (kind >= LINK_KIND_NONE || APP_CHANNEL_GetBoardPort(kind, key, &board, &port) == 0 ||
        APP_LINK_AdmitRequest(board, port, job) == 0) {
        return 0;
    }
    RequestRing& ring = g_queues[board].requests[port];
    // A full ring refuses the new request and keeps what it holds. One slot always stays unused,
    // so read == write means empty and at most slots - 1 requests wait.
    if (IsFull(ring)) {
        return 0;
    }
    // A front job steps read back one slot and goes ahead of every waiting job. Because the ring
    // is not full, the slot before read cannot be write.
    if ((LinkJobAttributeTable[job].flags & LINK_ADMIT_FRONT) != 0) {
        ring.read = Previous(ring.read, APP_LINK_REQUEST_SLOTS);
        ring.jobs[ring.read] = job;
    } else {
        ring.jobs[ring.write] = job;
        ring.write = Next(ring.write, APP_LINK_REQUEST_SLOTS);
    }
    return 1;
}

std::uint8_t APP_LINK_AdmitRequest(std::uint8_t board, std::uint8_t board_port, std::uint16_t job) {
    if (board >= APP_CHANNEL_BOARD_MAX || board_port >= APP_CHANNEL_BOARD_PORT_MAX ||
        job >= APP_LINK_JOB_COUNT) {
        return 0;
    }
    const RequestRing& ring = g_queues[board].requests[board_port];
    const LinkJobAttribute& attribute = LinkJobAttributeTable[job];
    constexpr std::uint8_t kRefusing =
        LINK_ADMIT_REFUSE_LOWER | LINK_ADMIT_REFUSE_SAME_PRIORITY | LINK_ADMIT_REFUSE_SAME_JOB;
    // A job without any refusing flag is admitted whatever is waiting.
    if ((attribute.flags & kRefusing) == 0) {
        return 1;
    }
    // Waiting jobs are checked oldest first, and the first conflict refuses. REFUSE_LOWER refuses
    // when a waiting job has a larger priority number: a priority-1 job with that flag is refused
    // while a priority-2 board job waits.
    for (std::uint8_t index = ring.read; index != ring.write;
         index = Next(index, APP_LINK_REQUEST_SLOTS)) {
        const std::uint16_t waiting = ring.jobs[index];
        const std::uint8_t priority = LinkJobAttributeTable[waiting].priority;
        if (((attribute.flags & LINK_ADMIT_REFUSE_LOWER) != 0 && attribute.priority < priority) ||
            ((attribute.flags & LINK_ADMIT_REFUSE_SAME_PRIORITY) != 0 &&
             attribute.priority == priority) ||
            ((attribute.flags & LINK_ADMIT_REFUSE_SAME_JOB) != 0 && job == waiting)) {
            return 0;
        }
    }
    return 1;
}

std::uint8_t APP_LINK_ScheduleRequest() {
    const std::uint8_t board = g_current_board;
    // Only the current board is served; app_link::AdvanceBoard changes it.
    if (!app_link::BoardInUse(board)) {
        return 0;
    }
    BoardQueues& queues = g_queues[board];
    // On every call, function ports are tried before sensor ports.
    for (const std::uint8_t group : {APP_LINK_GROUP_FUNCTIONS, APP_LINK_GROUP_SENSORS}) {
        LinkBoardPortList& list = g_lists[board][group];
        for (std::uint8_t turn = 0; turn < list.count; ++turn) {
            // The cursor advances before the port is looked at, so each call starts one past the
            // port last served; for example, count 3 with cursor 2 gives 0. A count of 0 skips the
            // loop, so the modulo never divides by zero.
            list.cursor = static_cast<std::uint8_t>((list.cursor + 1) % list.count);
            const std::uint8_t port = list.ports[list.cursor];
            // Ports under a hold-off are skipped until APP_LINK_TickTimers brings the hold-off to
            // 0.
            if (port >= APP_CHANNEL_BOARD_PORT_MAX || queues.hold_off[port] != 0) {
                continue;
            }
            // Items left over from an earlier job go out before a new request on that port is
            // built.
            if (!app_link::IsEmpty(queues.items[port])) {
                queues.chosen_port = port;
                return 1;
            }
            if (!IsEmpty(queues.requests[port])) {
                // BuildNextJob's result, 0 included, ends the search; the other ports wait for the
                // next call.
                return BuildNextJob(board, port);
            }
        }
    }
    return 0;
}

std::uint8_t APP_LINK_OnStatus(std::uint8_t board, std::uint8_t board_port, std::uint8_t status) {
    if (board >= APP_CHANNEL_BOARD_MAX) {
        return 0;
    }
    BoardQueues& queues = g_queues[board];
    switch (status) {
        // Channels are told first and the rings of every port are emptied afterwards, so a
        // channel's reaction cannot leave requests queued for the lost board.
        case LINK_OUTCOME_NO_ANSWER:
            TellChannelsBoardLost(board);
            for (std::uint8_t port = 0; port < APP_CHANNEL_BOARD_PORT_MAX; ++port) {
                EmptyRings(queues, port);
            }
            return 1;
        case LINK_OUTCOME_NOT_READY:
        case LINK_OUTCOME_REJECTED:
            break;
        default:
            return 0;
    }
    const std::uint8_t kind = APP_CHANNEL_GetBoardPortKind(board, board_port);
    // Kinds below LINK_KIND_BOARD are sensor positions. The channel decides whether the rings are
    // emptied, and the result is 1 either way.
    if (kind < LINK_KIND_BOARD) {
        if (APP_CHANNEL_OnSensorTimeout(app_link::KeyOf(board, board_port)) == 1) {
            EmptyRings(queues, board_port);
        }
        return 1;
    }
    // The re-identification may be refused by admission or by a full ring; that result is ignored.
    APP_LINK_QueueRequest(APP_LINK_MakeRequest(kJobIdentifyAgain, LINK_KIND_BOARD,
                                               APP_CHANNEL_GetBoardEndpointKey(board)));
    return 1;
}

std::uint8_t APP_LINK_DiscardPositionRequests(std::uint8_t key) {
    const std::uint8_t kind = APP_CHANNEL_GetSensorKind(key);
    std::uint8_t board = APP_CHANNEL_BOARD_NONE;
    std::uint8_t port = APP_CHANNEL_BOARD_PORT_MAX;
    // Only sensor positions are handled; board endpoints and unmapped keys return 0 with nothing
    // emptied.
    if (kind >= LINK_KIND_BOARD || APP_CHANNEL_GetBoardPort(kind, key, &board, &port) == 0 ||
        board >= APP_CHANNEL_BOARD_MAX || port >= APP_CHANNEL_BOARD_PORT_MAX) {
        return 0;
    }
    EmptyRings(g_queues[board], port);
    return 1;
}

void APP_LINK_TickTimers() {
    // Each counter stops at 0, so a tick with nothing pending changes nothing.
    for (BoardQueues& queues : g_queues) {
        for (std::uint16_t& hold_off : queues.hold_off) {
            CountDown(hold_off);
        }
    }
    for (LinkDeviceRecord& device : g_port.devices) {
        CountDown(device.wait_timer);
    }
    if (g_port.reply_timer != 0) {
        --g_port.reply_timer;
    }
}

// Returns the count of all waiting jobs, even when it exceeds capacity; only the first capacity
// jobs are copied, and null jobs only counts them.
std::size_t APP_LINK_GetWaitingJobs_i(std::uint8_t board, std::uint8_t board_port,
                                      std::uint16_t* jobs, std::size_t capacity) {
    if (board >= APP_CHANNEL_BOARD_MAX || board_port >= APP_CHANNEL_BOARD_PORT_MAX) {
        return 0;
    }
    const RequestRing& ring = g_queues[board].requests[board_port];
    std::size_t count = 0;
    for (std::uint8_t index = ring.read; index != ring.write;
         index = Next(index, APP_LINK_REQUEST_SLOTS)) {
        if (jobs != nullptr && count < capacity) {
            jobs[count] = ring.jobs[index];
        }
        ++count;
    }
    return count;
}

std::size_t APP_LINK_GetWaitingItemCount_i(std::uint8_t board, std::uint8_t board_port) {
    if (board >= APP_CHANNEL_BOARD_MAX || board_port >= APP_CHANNEL_BOARD_PORT_MAX) {
        return 0;
    }
    const ItemRing& ring = g_queues[board].items[board_port];
    // Adding the slot count before subtracting keeps the result non-negative when write has
    // wrapped behind read: read = slots - 2 and write = 2 give 4.
    return (ring.write + APP_LINK_ITEM_SLOTS - ring.read) % APP_LINK_ITEM_SLOTS;
}

std::uint16_t APP_LINK_GetHoldOff_i(std::uint8_t board, std::uint8_t board_port) {
    if (board >= APP_CHANNEL_BOARD_MAX || board_port >= APP_CHANNEL_BOARD_PORT_MAX) {
        return 0;
    }
    return g_queues[board].hold_off[board_port];
}

namespace app_link {

BoardQueues& Queues(std::uint8_t board) {
    // No range check is made, so callers must pass a board below APP_CHANNEL_BOARD_MAX.
    return g_queues[board];
}

bool BoardInUse(std::uint8_t board) {
    // A board is in use only when its index lies inside the topology's board list.
    return board < APP_CHANNEL_GetBoardList().size();
}

std::uint8_t KeyOf(std::uint8_t board, std::uint8_t board_port) {
    return APP_CHANNEL_FromBoardPort(APP_CHANNEL_GetBoardPortKind(board, board_port), board,
                                     board_port);
}

bool IsEmpty(const ItemRing& ring) {
    return ring.read == ring.write;
}

bool TakeItem(ItemRing& ring, LinkJobItem* item) {
    if (IsEmpty(ring)) {
        return false;
    }
    *item = ring.items[ring.read];
    ring.read = Next(ring.read, APP_LINK_ITEM_SLOTS);
    return true;
}

bool PutItemFront(ItemRing& ring, const LinkJobItem& item) {
    // The item goes ahead of all waiting items. The call is refused when the slot before read is
    // write, which means the ring is full.
    const std::uint8_t read = Previous(ring.read, APP_LINK_ITEM_SLOTS);
    if (read == ring.write) {
        return false;
    }
    ring.read = read;
    ring.items[read] = item;
    return true;
}

std::uint8_t AdvanceBoard() {
    // Moves round-robin to the next scheduled board; with an empty schedule the current board
    // stays. Always returns 0.
    if (g_schedule.count != 0) {
        g_schedule.cursor = static_cast<std::uint8_t>((g_schedule.cursor + 1) % g_schedule.count);
        g_current_board = g_schedule.boards[g_schedule.cursor];
    }
    return 0;
}

}  // namespace app_link

namespace {

void ResetPortRecord(LinkPortRecord& record) {
    // Relaxed stores are enough here, because the release store at the end publishes them
    // together.
    record.receive_state.store(0, std::memory_order_relaxed);
    record.inter_byte_timer.store(0, std::memory_order_relaxed);
    record.transmit_position.store(0, std::memory_order_relaxed);
    record.transmit_length.store(0, std::memory_order_relaxed);
    record.receive_count.store(0, std::memory_order_relaxed);
    std::fill(std::begin(record.flags), std::end(record.flags), LinkDeviceFlags{0});
    std::fill(std::begin(record.frame_length), std::end(record.frame_length), 0);
    std::fill(std::begin(record.retransmissions_left), std::end(record.retransmissions_left), 0);
    record.reply_timer = 0;
    std::fill(std::begin(record.sequence), std::end(record.sequence), 0);
    std::memset(record.frame, 0, sizeof record.frame);
    std::memset(record.receive_buffer, 0, sizeof record.receive_buffer);
    std::fill(std::begin(record.devices), std::end(record.devices), LinkDeviceRecord{});
    // The byte link may read the state at any time; the rest is published with it.
    record.receive_state.store(0, std::memory_order_release);
}

// Takes board's next request on port and lets the job's builder turn it into items.
std::uint8_t BuildNextJob(std::uint8_t board, std::uint8_t port) {
    BoardQueues& queues = g_queues[board];
    RequestRing& requests = queues.requests[port];
    const std::uint16_t job = requests.jobs[requests.read];
    // The request is consumed and chosen_port set before the builder is checked, so a job without
    // a builder is dropped, not retried.
    requests.read = Next(requests.read, APP_LINK_REQUEST_SLOTS);
    queues.chosen_port = port;
    const LinkJobBuilder builder = job < APP_LINK_JOB_COUNT ? g_builders.builders[job] : nullptr;
    if (builder == nullptr) {
        return 0;
    }
    std::array<LinkJobItem, APP_LINK_BUILD_MAX> items{};
    std::uint8_t count = 0;
    std::uint16_t hold_off = 0;
    const std::uint8_t kind = APP_CHANNEL_GetBoardPortKind(board, port);
    // The builder fills the count, the items and an optional hold-off.
    builder(APP_CHANNEL_FromBoardPort(kind, board, port), kind, &count, items.data(), &hold_off);
    // The cap keeps a builder that reports more than APP_LINK_BUILD_MAX from reading past the
    // array.
    count = std::min(count, APP_LINK_BUILD_MAX);
    AppendItems(queues.items[port], items.data(), count);
    if (count == 0) {
        return 0;
    }
    // A hold-off keeps the port out of scheduling for that many ticks; its items wait, and this
    // call reports nothing to send.
    if (hold_off != 0) {
        queues.hold_off[port] = hold_off;
        return 0;
    }
    return 1;
}

// Appends count items in order; a full ring drops the rest.
void AppendItems(ItemRing& ring, const LinkJobItem* items, std::uint8_t count) {
    for (std::uint8_t index = 0; index < count; ++index) {
        const std::uint8_t next = Next(ring.write, APP_LINK_ITEM_SLOTS);
        // One slot is kept free, so next == read means full and the job's remaining items are
        // lost.
        if (next == ring.read) {
            return;
        }
        ring.items[ring.write] = items[index];
        ring.write = next;
    }
}

void EmptyRings(BoardQueues& queues, std::uint8_t port) {
    // Emptying only moves read to write; the stored entries are not cleared.
    queues.requests[port].read = queues.requests[port].write;
    queues.items[port].read = queues.items[port].write;
}

// APP_CHANNEL_OnBoardLost once for each channel with a sensor position on board.
void TellChannelsBoardLost(std::uint8_t board) {
    const auto boards = APP_CHANNEL_GetBoardList();
    if (board >= boards.size()) {
        return;
    }
    // Indexed by the channel byte; 256 entries cover every uint8_t value, so a channel with
    // several positions on the board is told once.
    std::array<bool, 256> told{};
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        // The board list entry maps the board index to the board number that channel records
        // carry.
        if (record.board == boards[board].board && !told[record.channel]) {
            told[record.channel] = true;
            APP_CHANNEL_OnBoardLost(record.channel);
        }
    }
}

bool IsEmpty(const RequestRing& ring) {
    return ring.read == ring.write;
}

bool IsFull(const RequestRing& ring) {
    return Next(ring.write, APP_LINK_REQUEST_SLOTS) == ring.read;
}

std::uint8_t Next(std::uint8_t index, std::uint8_t slots) {
    // slots must be non-zero; every caller passes a slot constant.
    return static_cast<std::uint8_t>((index + 1) % slots);
}

std::uint8_t Previous(std::uint8_t index, std::uint8_t slots) {
    return static_cast<std::uint8_t>((index + slots - 1) % slots);
}

void CountDown(std::uint16_t& counter) {
    if (counter != 0) {
        --counter;
    }
}

}  // namespace
