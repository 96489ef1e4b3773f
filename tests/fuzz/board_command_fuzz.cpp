// Fuzz entry of the board's command dispatch: byte 0 picks the class (0 board, 1 analog input,
// 2 one-wire, 3 RS485 pass-through; its low two bits), the rest is the request payload as the link
// hands it on ({class, command high, command low, flags} then the data). The write dispatcher runs,
// two worker steps carry out what it queued, then the read dispatcher builds the answer. Checks
// that the answer fits its buffer and carries the request's command in its header.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "slave_cmd.h"
#include "slave_main.h"

namespace {

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 + SLAVE_HEADER_SIZE) {
        return 0;
    }
    const std::uint8_t device_class = data[0] & 3;
    const SlaveCommandGroup* group = SLAVE_CMD_BoardCommands()[device_class];
    Require(group != nullptr);
    const std::size_t length = std::min(size - 1, SLAVE_REQUEST_SIZE);
    // A buffer of exactly the request's size: the sanitizer sees any read past it.
    auto request = std::make_unique<std::uint8_t[]>(length);
    std::copy(data + 1, data + 1 + length, request.get());
    request[0] = device_class;

    auto slave = std::make_unique<SlaveData>();
    SlaveBoard board(SLAVE_CMD_BoardCommands(), slave.get(), SlaveTransmit{});
    SLAVE_MAIN_InitLink(board, 1);
    SLAVE_CMD_GroupWrite(*group, slave.get(), std::span<const std::uint8_t>(request.get(), length));
    for (int step = 0; step < 2; ++step) {
        SLAVE_MAIN_Step(board, *slave);
    }
    const std::uint16_t command = static_cast<std::uint16_t>(request[1] << 8 | request[2]);
    SlaveAnswer answer;
    SLAVE_CMD_GroupRead(*group, slave.get(), device_class, command, 0, answer);
    Require(answer.length >= SLAVE_HEADER_SIZE && answer.length <= answer.bytes.size());
    Require(answer.bytes[0] == device_class && answer.bytes[1] == request[1] &&
            answer.bytes[2] == request[2]);
    return 0;
}
