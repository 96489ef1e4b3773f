// Fuzz entry of the front end's sensor-image loader: a sensor image text as read from its file
// fills an 8192-byte image slot. Checks that the count stays within the slot and the text, and
// that every byte past the numbers read is zero.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "sim_images.h"

namespace {

constexpr std::size_t kSlotSize = 8192;

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto copy = std::make_unique<char[]>(size);
    std::copy(data, data + size, copy.get());
    std::vector<std::uint8_t> image(kSlotSize, 0xA5);
    const std::size_t count = SimFillImage(std::string_view(copy.get(), size), image);
    Require(count <= kSlotSize && count <= size);
    Require(std::all_of(image.begin() + static_cast<std::ptrdiff_t>(count), image.end(),
                        [](std::uint8_t b) { return b == 0; }));
    return 0;
}
