/*
 * Locates a sensor page inside a caller-owned byte image and hands that page to the value codec,
 * which does the actual field encoding and decoding. Each typed Put narrows its argument to the
 * bytes that SENSOR_IMAGE_Put passes on. Seal recomputes the check byte of checked pages after raw
 * edits. No state is kept between calls.
 */
#include "sensor_image.h"

#include <cstring>

namespace {

using Page = std::uint8_t[SENSOR_MEM_PAGE_SIZE];

// The page starts at page times SENSOR_MEM_PAGE_SIZE and must fit whole. With 32-byte pages, page
// 255 (bytes 8160-8191) fits an 8192-byte image and page 256 is refused.
Page* PageOf(std::uint8_t* image, std::size_t image_size, std::uint16_t page) {
    const std::size_t start = std::size_t{page} * SENSOR_MEM_PAGE_SIZE;
    if (image == nullptr || start + SENSOR_MEM_PAGE_SIZE > image_size)
        return nullptr;
    return reinterpret_cast<Page*>(image + start);
}

}  // namespace

std::uint8_t SENSOR_IMAGE_Put(std::uint8_t* image, std::size_t image_size,
                              const SensorFieldDescriptor& row, const void* value,
                              std::size_t value_size) {
    Page* page = PageOf(image, image_size, row.page);
    if (page == nullptr)
        return 0;
    // Refusal and any check-byte update come from SENSOR_VALUE_EncodePage; this function only
    // finds the page.
    return SENSOR_VALUE_EncodePage(row, *page, value, value_size);
}

std::uint8_t SENSOR_IMAGE_PutFloat(std::uint8_t* image, std::size_t image_size,
                                   const SensorFieldDescriptor& row, float value) {
    return SENSOR_IMAGE_Put(image, image_size, row, &value, sizeof value);
}

std::uint8_t SENSOR_IMAGE_PutInteger(std::uint8_t* image, std::size_t image_size,
                                     const SensorFieldDescriptor& row, std::uint64_t value) {
    const std::size_t width = SENSOR_VALUE_Width(row.kind, row.bit_length);
    if (width == 0 || width > sizeof value || row.kind == SENSOR_KIND_TEXT)
        return 0;
    // Little-endian host (see the codec): the low width bytes are the narrowed integer.
    std::uint8_t bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    // For value 0x1234 and a 2-byte field, the bytes 0x34 0x12 are passed on.
    return SENSOR_IMAGE_Put(image, image_size, row, bytes, width);
}

std::uint8_t SENSOR_IMAGE_PutText(std::uint8_t* image, std::size_t image_size,
                                  const SensorFieldDescriptor& row, const char* text) {
    if (text == nullptr || row.kind != SENSOR_KIND_TEXT)
        return 0;
    // The length counts the terminator, so the codec sees where the text ends.
    return SENSOR_IMAGE_Put(image, image_size, row, text, std::strlen(text) + 1);
}

std::uint8_t SENSOR_IMAGE_Get(const std::uint8_t* image, std::size_t image_size,
                              const SensorFieldDescriptor& row, void* value, std::size_t value_size,
                              std::uint32_t* valid) {
    // The cast only lets PageOf be shared; the page is then read through a const pointer.
    const Page* page = PageOf(const_cast<std::uint8_t*>(image), image_size, row.page);
    if (page == nullptr)
        return 0;
    return SENSOR_VALUE_DecodePage(row, *page, value, value_size, valid);
}

std::size_t SENSOR_IMAGE_Seal(std::uint8_t* image, std::size_t image_size) {
    std::size_t sealed = 0;
    // A null image ends the loop before any page. Pages without a check byte are skipped and not
    // counted.
    for (std::size_t p = 0;
         p * SENSOR_MEM_PAGE_SIZE + SENSOR_MEM_PAGE_SIZE <= image_size && image != nullptr; ++p) {
        if (!SENSOR_VALUE_PageHasCheck(static_cast<std::uint16_t>(p)))
            continue;
        Page* page = PageOf(image, image_size, static_cast<std::uint16_t>(p));
        (*page)[0] = SENSOR_VALUE_CheckByte(*page);
        ++sealed;
    }
    return sealed;
}
