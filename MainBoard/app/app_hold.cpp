/*
 * Keeps one channel mask per hold category and a summary word whose bit n is set while category
 * n's mask is non-zero; the start-up clears both and builds the all-channels mask, and the test
 * back door updates a mask and its bit together.
 */
#include "app_hold.h"

#include "app_queue.h"

namespace {

constexpr std::uint8_t kMaskBits = 8;

std::uint8_t g_all_channels = 0;
std::uint8_t g_masks[HOLD_CATEGORY_COUNT];
std::uint16_t g_summary = 0;

}  // namespace

void APP_HOLD_Initialize(std::uint8_t channel_count) {
    // Clamped to 8 because the mask is one byte: 10 channels give (1 << 8) - 1 = 0xFF, and 3
    // channels give 0x07.
    const unsigned count = channel_count < kMaskBits ? channel_count : kMaskBits;
    g_all_channels = static_cast<std::uint8_t>((1u << count) - 1u);
    APP_QUEUE_Reset(&HoldUpdateQueue);
    for (std::uint8_t& mask : g_masks) {
        mask = 0;
    }
    g_summary = 0;
}

std::uint8_t APP_HOLD_GetAllChannelsMask() {
    return g_all_channels;
}

std::uint16_t APP_HOLD_GetSummary() {
    return g_summary;
}

std::uint8_t APP_HOLD_GetCategoryMask(std::uint8_t category) {
    return category < HOLD_CATEGORY_COUNT ? g_masks[category] : 0;
}

void APP_HOLD_ReapplyAll() {}

void APP_HOLD_SetCategoryMask_i(std::uint8_t category, std::uint8_t mask) {
    if (category >= HOLD_CATEGORY_COUNT) {
        return;
    }
    g_masks[category] = mask;
    const auto bit = static_cast<std::uint16_t>(1u << category);
    g_summary = static_cast<std::uint16_t>(mask != 0 ? g_summary | bit : g_summary & ~bit);
}
