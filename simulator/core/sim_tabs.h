// The sensor pages' tab sheet without a toolkit: the pages in tab order with their captions,
// templates, channels and kinds, the visible page, where the pages sit below the tab row, and the
// colour of each tab's band. The window draws what this decides.
//
// Thread: the dialog thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app_topology.h"
#include "sim_editors.h"

inline constexpr int SIM_TAB_PAGES_MAX = 16;
// Page kinds; a tab's band is green when its kind equals its channel's interface selector.
inline constexpr std::uint8_t SIM_PAGE_KIND_ANALOG = 0;
inline constexpr std::uint8_t SIM_PAGE_KIND_DIGITAL = 1;
// Dialog templates of the two page classes.
inline constexpr int SIM_TEMPLATE_DIGITAL_PAGE = 129;
inline constexpr int SIM_TEMPLATE_ANALOG_PAGE = 133;
// The one item of a sensor page's "Sensor Series" list before its first selection.
inline constexpr std::string_view SIM_PAGE_BLANK_ITEM = " ";
// The band colour of a matching tab, 0xRRGGBB; the others keep the button face.
inline constexpr std::uint32_t SIM_TAB_GREEN = 0x00C800;
// The band lies below this many pixels of the tab item.
inline constexpr int SIM_TAB_BAND_TOP = 18;

// A template position in dialog units to pixels of the window: x 6/4, y 13/8 (the dialog font's
// base units), rounded to the nearest pixel. The one place where dialog units become pixels.
struct SimPixelPoint {
    int x, y;
    friend bool operator==(const SimPixelPoint&, const SimPixelPoint&) = default;
};
SimPixelPoint SimDluToPixels(int x, int y);
// The same for a rectangle given by its position and size in dialog units (its corners are
// converted, so neighbouring rectangles stay neighbours).
SimWindowRect SimDluRectToPixels(int x, int y, int width, int height);

struct SimTabPage {
    std::string caption;
    int page_number = 0;  // the page's entry in the editor table
    int template_id = 0;
    std::uint8_t channel = 0;  // counted from 0
    std::uint8_t kind = SIM_PAGE_KIND_ANALOG;
};

class CTabSheet {
  public:
    // Appends a page with its caption, page number and template while fewer than 16 are held;
    // the caller then stores its channel and kind with SetPlace. Returns the page's index, or -1
    // when 16 are held (the page is ignored).
    int AddPage(std::string_view caption, int page_number, int template_id);
    // Channel and kind of the page at index; ignored outside the pages held.
    void SetPlace(int index, std::uint8_t channel, std::uint8_t kind);

    int count() const { return count_; }
    // The page shown; the others are hidden. 0 before any selection.
    int visible() const { return visible_; }
    // The page at index (0..count - 1); an empty page outside.
    const SimTabPage& page(int index) const;

    // The tab control's selection became index (by mouse or keyboard): the visible page follows,
    // so the highlighted tab and the page shown always agree. Returns true when the visible page
    // changed; false (nothing changed) for the same page or an index outside the pages held.
    bool Select(int index);

    // True when the band of tab index is green: the page's kind equals the sensor interface
    // selector that selectors holds for its channel. False outside the pages held.
    bool IsGreen(int index,
                 const std::array<std::uint8_t, APP_CHANNEL_CHANNEL_MAX>& selectors) const;

  private:
    std::array<SimTabPage, SIM_TAB_PAGES_MAX> pages_{};
    int count_ = 0;
    int visible_ = 0;
};

// Where every page sits inside the tab control: x = tab 0's left, y = its bottom + 1, width =
// client right - tab left - 2, height = client bottom - (tab bottom + 1) - 2. Rectangles in
// pixels of the tab control, right and bottom just outside.
SimWindowRect SimTabPagePlace(const SimCellRect& client, const SimCellRect& first_tab);
