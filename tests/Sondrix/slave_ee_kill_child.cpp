// The EEPROM kill test's child: starts a board over the folder given as its first argument, then
// saves round after round until it is killed: round n writes n and its complement (two 32-bit
// little-endian words) into bytes 0-7 of record 5 + n % 24 through command 410, asks for the save
// with 411 and steps the worker until the write-back is over, waiting the given microseconds
// before each step. It reports "loaded N" once started (N the first round) and "committed N"
// once round N is written back, one line each, flushed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "slave_ee_kill_round.h"
#include "slave_main.h"

namespace {

void Report(const char* what, std::uint32_t round) {
    std::printf("%s %u\n", what, round);
    std::fflush(stdout);
}

bool Command(SlaveData& data, std::uint16_t command, const std::vector<std::uint8_t>& payload) {
    const SlaveCommandGroup& group = *SLAVE_CMD_BoardCommands()[SLAVE_GROUP_BOARD];
    std::vector<std::uint8_t> request = {0, static_cast<std::uint8_t>(command >> 8),
                                         static_cast<std::uint8_t>(command), 0};
    request.insert(request.end(), payload.begin(), payload.end());
    return SLAVE_CMD_GroupWrite(group, &data, request) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: slave_ee_kill_child FOLDER FIRST_ROUND STEP_DELAY_US\n");
        return 2;
    }
    const auto first = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto delay = static_cast<useconds_t>(std::strtoul(argv[3], nullptr, 10));
    static SlaveData data;
    SlaveBoard board(SLAVE_CMD_BoardCommands(), &data, SlaveTransmit{});
    SLAVE_MAIN_Init(board, data, 1, argv[1]);
    if (board.EepromOk() != 1) {
        Report("bad", 0);
        return 3;
    }
    Report("loaded", first);
    for (std::uint32_t round = first;; ++round) {
        if (!Command(data, 410, kill_round::Request(round)) || data.commands.status != 1 ||
            !Command(data, 411, {})) {
            Report("rejected", round);
            return 4;
        }
        do {
            if (delay != 0) {
                usleep(delay);
            }
            SLAVE_MAIN_Step(board, data);
        } while (data.eeprom.pending != 0);
        if (board.EepromOk() != 1) {
            Report("failed", round);
            return 5;
        }
        Report("committed", round);
    }
}
