// Fuzz entry of the sensor-text readers: the input read as an image text (hexadecimal numbers) and
// as a reply text (sections "%TTTT%NNN%" and their digit pairs). Checks that the readers stay in
// their bounds and always move forward, and that an image written back reads the same.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "slave_text.h"

namespace {

constexpr std::size_t kImageSize = 8192;
constexpr std::size_t kSectionBuffer = 300;

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so the sanitizer sees any read past the text.
    auto copy = std::make_unique<char[]>(size);
    std::copy(data, data + size, copy.get());
    const std::string_view text(copy.get(), size);

    std::vector<std::uint8_t> image(kImageSize);
    const std::size_t numbers = SLAVE_TEXT_ReadImage(text, image);
    Require(numbers <= image.size() && numbers <= size);
    std::vector<char> written(3 * numbers);
    Require(SLAVE_TEXT_WriteImage(std::span<const std::uint8_t>(image.data(), numbers), written) ==
            written.size());
    std::vector<std::uint8_t> again(numbers);
    Require(SLAVE_TEXT_ReadImage(std::string_view(written.data(), written.size()), again) ==
            numbers);
    Require(std::equal(again.begin(), again.end(), image.begin()));

    std::size_t pos = 0;
    SlaveTextSection section;
    std::vector<std::uint8_t> bytes(kSectionBuffer);
    while (true) {
        const std::size_t before = pos;
        if (!SLAVE_TEXT_NextSection(text, &pos, &section, bytes)) {
            Require(pos == size);
            break;
        }
        Require(pos > before && pos <= size);
        Require(section.collected <= section.count && section.tag.size() == 4);
    }
    return 0;
}
