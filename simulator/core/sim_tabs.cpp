/*
 * Converts dialog units to pixels for the window's layout and keeps a fixed-size list of tab pages
 * with the visible index. Pages are added in order and addressed by index; setters ignore an index
 * outside the list, and readers answer it with an empty page or false.
 */
#include "sim_tabs.h"

#include <cstdlib>

namespace {

// Dialog units of the window's font: 4 horizontal units are 6 pixels, 8 vertical units 13.
constexpr int kDluXNumerator = 6;
constexpr int kDluXDenominator = 4;
constexpr int kDluYNumerator = 13;
constexpr int kDluYDenominator = 8;

// value x numerator / denominator rounded to the nearest whole number, halves away from zero.
int ScaleRounded(int value, int numerator, int denominator) {
    // Example: x = 3 gives (18 + 2) / 4 = 5 (4.5 rounded up), x = -3 gives -5; y = 5 gives (65 +
    // 4) / 8 = 8.
    const int magnitude = (std::abs(value) * numerator + denominator / 2) / denominator;
    return value < 0 ? -magnitude : magnitude;
}

bool IndexIsHeld(int index, int count) {
    return index >= 0 && index < count;
}

}  // namespace

SimPixelPoint SimDluToPixels(int x, int y) {
    return {ScaleRounded(x, kDluXNumerator, kDluXDenominator),
            ScaleRounded(y, kDluYNumerator, kDluYDenominator)};
}

SimWindowRect SimDluRectToPixels(int x, int y, int width, int height) {
    const SimPixelPoint from = SimDluToPixels(x, y);
    // Both corners are rounded and then subtracted, so neighbouring rectangles meet without gaps.
    // Example: x = 1, width = 1 gives corners 2 and 3, width 1.
    const SimPixelPoint to = SimDluToPixels(x + width, y + height);
    return {from.x, from.y, to.x - from.x, to.y - from.y};
}

int CTabSheet::AddPage(std::string_view caption, int page_number, int template_id) {
    if (count_ >= SIM_TAB_PAGES_MAX) {
        return -1;
    }
    SimTabPage& page = pages_[static_cast<std::size_t>(count_)];
    // Clears whatever an earlier page left in this slot.
    page = SimTabPage{};
    page.caption = caption;
    page.page_number = page_number;
    page.template_id = template_id;
    // Returns the new page's index; -1 above, when the list is full.
    return count_++;
}

void CTabSheet::SetPlace(int index, std::uint8_t channel, std::uint8_t kind) {
    if (IndexIsHeld(index, count_)) {
        pages_[static_cast<std::size_t>(index)].channel = channel;
        pages_[static_cast<std::size_t>(index)].kind = kind;
    }
}

const SimTabPage& CTabSheet::page(int index) const {
    // One shared empty page answers any index outside the list.
    static const SimTabPage kNone{};
    return IndexIsHeld(index, count_) ? pages_[static_cast<std::size_t>(index)] : kNone;
}

bool CTabSheet::Select(int index) {
    // Reselecting the visible page returns false, so the caller acts only on a change.
    if (!IndexIsHeld(index, count_) || index == visible_) {
        return false;
    }
    visible_ = index;
    return true;
}

bool CTabSheet::IsGreen(int index,
                        const std::array<std::uint8_t, APP_CHANNEL_CHANNEL_MAX>& selectors) const {
    if (!IndexIsHeld(index, count_)) {
        return false;
    }
    const SimTabPage& page = pages_[static_cast<std::size_t>(index)];
    // Green when the page's kind equals its channel's selector; a channel past the array is never
    // green.
    return page.channel < selectors.size() && page.kind == selectors[page.channel];
}

SimWindowRect SimTabPagePlace(const SimCellRect& client, const SimCellRect& first_tab) {
    const int top = first_tab.bottom + 1;
    // The page starts one pixel below the tabs at the first tab's left edge, two short of the
    // client's right and bottom. Example: client right 400 and tab left 2 give width 396.
    return {first_tab.left, top, client.right - first_tab.left - 2, client.bottom - top - 2};
}
