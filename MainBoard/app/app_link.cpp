/*
 * Holds link port 0's schedule, the board it serves now and, for each board, a sensor-position
 * list and a board-function list, all filled by APP_LINK_Initialize from the topology. The
 * accessors accept port 0 only, board indices below APP_CHANNEL_BOARD_MAX and groups 0-1.
 */
#include "app_link.h"

namespace {

LinkPortSchedule g_schedule{};
std::uint8_t g_current_board = APP_CHANNEL_BOARD_NONE;
LinkBoardPortList g_lists[APP_CHANNEL_BOARD_MAX][2];

}  // namespace

void APP_LINK_Initialize() {
    APP_CHANNEL_BuildPortSchedule(&g_schedule);
    // Port 0 starts at the schedule's first board.
    g_current_board = g_schedule.boards[0];
    for (std::uint8_t board = 0; board < APP_CHANNEL_BOARD_MAX; ++board) {
        APP_CHANNEL_BuildBoardPortLists(board, &g_lists[board][APP_LINK_GROUP_SENSORS],
                                        &g_lists[board][APP_LINK_GROUP_FUNCTIONS]);
    }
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
    // group is unsigned, so this one upper check covers the whole range 0-1.
    if (board >= APP_CHANNEL_BOARD_MAX || group > APP_LINK_GROUP_FUNCTIONS) {
        return nullptr;
    }
    return &g_lists[board][group];
}

std::uint8_t APP_LINK_QueueRequest(LinkRequest) {
    return 0;
}

std::uint8_t APP_LINK_ProcessPort(std::uint8_t) {
    return 0;
}

void APP_LINK_TickTimers() {}
