// A file built into the program at build time (cmake: corvane_embed_files). The bytes are
// read-only and live for the program; a NUL follows them (not counted in size). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct CorvaneEmbeddedFile {
    const std::uint8_t* data;
    std::size_t size;
};
