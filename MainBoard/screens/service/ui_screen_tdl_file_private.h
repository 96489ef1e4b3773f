// What the TDL file transfer screen and its run screen share inside the service screens: the
// file entry reads of the selected channel.
//
// Threads: application task (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_data.h"

namespace tdl_file {

// The text item of the selected channel into out (capacity bytes, always terminated; a text that
// fills the field ends at its end).
void ReadName(DataItemId item, char* out, std::size_t capacity);
// The size in bytes of file entry (0-3) of the selected channel; 0: no file.
std::uint32_t EntrySize(std::uint8_t entry);

}  // namespace tdl_file
