// Fuzz entry of the USB stick's configuration file reader: the file's bytes as read from the
// stick. Checks that a refused file yields no entries and that every accepted entry names a
// parameter of the configuration set with at least one byte.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ui_config_file.h"

namespace {

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<ConfigFileEntry> entries;
    const ConfigFileFault fault = UI_ConfigFile_Parse(data, size, &entries);
    if (fault != ConfigFileFault::None) {
        Require(entries.empty());
        return 0;
    }
    for (const ConfigFileEntry& entry : entries) {
        Require(UI_ConfigFile_InSet(entry.id));
        Require(entry.size != 0);
    }
    return 0;
}
