/*
 * Serves the build-time embedded tables: the library image from the first library entry, and
 * sensor texts by resource id offset from SIM_TEXT_RESOURCE_FIRST.
 */
#include "sim_resources.h"

#include "embedded_file.h"

// Tables made by corvane_embed_files (simulator/core/CMakeLists.txt).
extern "C" const CorvaneEmbeddedFile corvane_sondrix_library[];
extern "C" const CorvaneEmbeddedFile corvane_sensor_texts[];
extern "C" const std::size_t corvane_sensor_texts_count;

// Only entry 0 of the library table is used.
std::span<const std::uint8_t> SimEmbeddedLibrary() {
    return {corvane_sondrix_library[0].data, corvane_sondrix_library[0].size};
}

extern "C" const unsigned char* Corvane_FindTextResource(std::uint16_t id, std::size_t* size) {
    if (size == nullptr || id < SIM_TEXT_RESOURCE_FIRST || id > SIM_TEXT_RESOURCE_LAST) {
        return nullptr;
    }
    // Example: id 17125 gives index 0, 17189 gives index 64.
    const std::size_t index = id - SIM_TEXT_RESOURCE_FIRST;
    // Guards a text table shorter than the id range; *size is written only on success.
    if (index >= corvane_sensor_texts_count) {
        return nullptr;
    }
    *size = corvane_sensor_texts[index].size;
    return corvane_sensor_texts[index].data;
}
