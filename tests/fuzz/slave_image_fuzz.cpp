// Fuzz entry of the board's start-up on its EEPROM image file SLAVE1.bin: the file's bytes as
// they are (any length; the set-up extends a short file), then the start-up's identity check,
// initialisation, bank verification and repair, and what it says. Checks that the start-up keeps
// the image's promises: a short file's bytes are kept beside it (SLAVE1.bin.damaged), afterwards
// the file is at least 2048 bytes, and when the board reports its image good, a bank of it
// verifies.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz_folder.h"
#include "slave_cmd.h"
#include "slave_main.h"

namespace {

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

// One folder per process, with its separator as the board takes it.
const std::string& Folder() {
    static const fuzz_support::FuzzFolder folder("slave_image_fuzz_");
    static const std::string with_separator = folder.Path() + "/";
    return with_separator;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SLAVE_MAIN_SetReportSink([](const std::string&) {});
    const std::string image = Folder() + "SLAVE1.bin";
    fuzz_support::RemoveDamagedCopies(image);
    {
        std::ofstream file(image, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto slave = std::make_unique<SlaveData>();
    SlaveBoard board(SLAVE_CMD_BoardCommands(), slave.get(), SlaveTransmit{});
    SLAVE_MAIN_Init(board, *slave, 1, Folder());
    std::error_code ignored;
    Require(std::filesystem::file_size(image, ignored) >= SLAVE_EE_IMAGE_SIZE);
    if (size < SLAVE_EE_IMAGE_SIZE) {
        Require(fuzz_support::FileBytes(image + ".damaged") ==
                std::string(reinterpret_cast<const char*>(data), size));
    }
    if (board.EepromOk() == 1) {
        Require(SLAVE_EE_VerifyImage(slave->eeprom, SLAVE_BANK_A) == 1 ||
                SLAVE_EE_VerifyImage(slave->eeprom, SLAVE_BANK_B) == 1);
    }
    for (int step = 0; step < 3; ++step) {
        SLAVE_MAIN_Step(board, *slave);
    }
    return 0;
}
