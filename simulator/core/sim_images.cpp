/*
 * Keeps the two simulated sensor memories as fixed 8192-byte arrays, hands them to the sensor link
 * once through SimRegisterImageSlots, and refills them from hex texts. A load parses a file or a
 * built-in text (found by base name, then resource id, through a replaceable lookup) into a local
 * image with SimFillImage, then passes the whole image to SENSOR_MEM_LoadImageSlot for the
 * registered slot. SimLoadSensorImage picks the source from the SFX flag that the library lookup
 * sets.
 */
#include "sim_images.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "hex_number.h"
#include "sensor_image_names.h"
#include "sensor_mem.h"
#include "sim_library.h"
#include "sim_resources.h"

// Each slot is registered as one channel's page image by index, so the size and count must equal
// the sensor link's.
static_assert(SIM_IMAGE_SLOT_SIZE == SENSOR_IMAGE_SLOT_SIZE);
static_assert(SIM_IMAGE_SLOT_COUNT == SENSOR_MEM_CHANNELS);

namespace {

using Slot = std::array<std::uint8_t, SIM_IMAGE_SLOT_SIZE>;
std::array<Slot, SIM_IMAGE_SLOT_COUNT> g_slots{};
// The program's own texts by default; SimSetTextLookup restores this default when given null.
SimTextLookup g_text_lookup = Corvane_FindTextResource;

// Only a backslash separates: "a/b\c.txt" gives "c.txt", while "a/b.txt" stays whole.
std::string_view BaseName(std::string_view path) {
    const std::size_t separator = path.rfind('\\');
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::span<const std::uint8_t> SimFindImageResource(std::string_view path) {
    const std::uint16_t id = SENSOR_IMAGE_ResourceId(BaseName(path));
    // A zero id is taken as "no built-in text for this name".
    if (id == 0) {
        return {};
    }
    std::size_t size = 0;
    const unsigned char* data = g_text_lookup(id, &size);
    if (data == nullptr) {
        return {};
    }
    return {data, size};
}

void SimSetTextLookup(SimTextLookup lookup) {
    g_text_lookup = lookup != nullptr ? lookup : Corvane_FindTextResource;
}

std::span<std::uint8_t> SimImageSlot(std::uint8_t index) {
    if (index >= SIM_IMAGE_SLOT_COUNT) {
        return {};
    }
    // Index 0 or 1; the span views the array itself, not a copy.
    return g_slots[index];
}

void SimRegisterImageSlots() {
    for (std::uint8_t index = 0; index < SIM_IMAGE_SLOT_COUNT; ++index) {
        SENSOR_MEM_RegisterImageSlot(index, g_slots[index].data(), g_slots[index].size());
    }
}

std::size_t SimFillImage(std::string_view text, std::span<std::uint8_t> image) {
    std::size_t count = 0;
    std::size_t pos = 0;
    // Stops at a full image or at the first token HEX_NUMBER_Read rejects; pos carries the read
    // position from one number to the next.
    while (count < image.size() && HEX_NUMBER_Read(text, &pos, &image[count])) {
        ++count;
    }
    // Zeroes the tail so a shorter text keeps none of the previous sensor's bytes: 3 numbers into
    // 8192 bytes leave bytes 3 to 8191 at 0.
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(count), image.end(), std::uint8_t{0});
    return count;
}

std::uint8_t SimLoadSensorImage(std::uint8_t index, std::string_view file_name) {
    // SFX flag 1 (no library file beside the program) selects the built-in texts.
    return SimLoadSensorImageFrom(
        index, file_name, SimGetSfxFlag() != 0 ? SimImageSource::kResource : SimImageSource::kFile);
}

std::uint8_t SimLoadSensorImageFrom(std::uint8_t index, std::string_view file_name,
                                    SimImageSource source) {
    const std::span<std::uint8_t> slot = SimImageSlot(index);
    if (slot.empty()) {
        return 0;
    }
    // Parsed aside, then copied in under the sensor link's page-cache lock: the firmware's
    // encoders and the dialog's readers use the registered slot meanwhile.
    Slot image{};
    // Only a file that cannot be opened turns this to 0; a resource name without a text still
    // reports 1, with the image all zero.
    std::uint8_t loaded = 1;
    if (source == SimImageSource::kResource) {
        SimFillImage(AsText(SimFindImageResource(file_name)), image);
    } else {
        const std::string name(file_name);
        std::ifstream file(name, std::ios::binary);
        if (file) {
            const std::string text{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
            SimFillImage(text, image);
        } else {
            std::fprintf(stderr,
                         "Sensor image file \"%s\" cannot be opened; the sensor memory is empty.\n",
                         name.c_str());
            loaded = 0;
        }
    }
    // Runs on failure too, so an unreadable file leaves the slot zeroed instead of holding the old
    // sensor's memory.
    SENSOR_MEM_LoadImageSlot(slot.data(), image.data(), image.size());
    return loaded;
}
