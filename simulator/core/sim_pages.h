// The plan of the sensor pages (which channel gets an analog and which a digital page, their page
// numbers and captions) and the cache of each channel's sensor interface selector that colours
// the tabs. The window makes the pages the plan lists, in page-number order.
//
// Thread: the dialog thread, once the firmware's start state has been seen (the topology is
// fixed before it). The selectors are read through APP_CHANNEL_GetSensorMode, which any thread
// may call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app_topology.h"
#include "sim_tabs.h"

// One page entry. A null entry (an analog position on board variant 3 or 4) holds its page
// number but makes no page and no tab.
struct SimPagePlanEntry {
    bool exists = false;
    std::uint8_t kind = SIM_PAGE_KIND_ANALOG;
    std::uint8_t channel = 0;
    int page_number = 0;
    int template_id = 0;
    std::string caption;  // "Ch%d Analog" / "Ch%d QDX", channel counted from 1
};

// What the plan is made of: the channel count, the sensor positions in table order and the board
// variant (BoardTypeTable gives each position's board-port kind).
struct SimPagePlanInput {
    std::uint8_t channel_count = 0;
    std::span<const ChannelRecord> positions;
    std::uint8_t variant = 0;
};

// For each channel in order, the positions of that channel in table order: a position whose
// board port is of kind 1 makes the channel's analog page, one of kind 0 or 2 its digital page,
// at most one of each (kind 3 and unknown rows or ports make none). Page numbers count the
// entries, null ones included; at most 6 entries (the editor table's pages).
std::vector<SimPagePlanEntry> SimPlanPages(const SimPagePlanInput& input);
// The plan of the firmware's topology in use (APP_CHANNEL_GetCounts().ChannelCount, its position
// records and APP_CHANNEL_GetBoardVariant).
std::vector<SimPagePlanEntry> SimPlanFirmwarePages();

// Adds the plan's pages that exist to the tab sheet in page-number order, with channel and kind.
void SimAddPlannedPages(const std::vector<SimPagePlanEntry>& plan, CTabSheet& sheet);

// Each channel's sensor interface selector as last seen (0 analog, 1 digital).
class SimSelectorCache {
  public:
    using Reader = std::function<std::uint8_t(std::uint8_t channel)>;
    // reader: the selector of a channel (none: APP_CHANNEL_GetSensorMode).
    explicit SimSelectorCache(Reader reader = {});

    // Reads every channel's selector into the cache (when the pages are made).
    void Load();
    // The 500 ms tick: reads every channel's selector; true when any differs from the cache,
    // which then holds the new values (the tabs are to be repainted).
    bool Refresh();
    const std::array<std::uint8_t, APP_CHANNEL_CHANNEL_MAX>& selectors() const {
        return selectors_;
    }

  private:
    std::uint8_t Read(std::uint8_t channel) const;

    Reader reader_;
    std::array<std::uint8_t, APP_CHANNEL_CHANNEL_MAX> selectors_{};
};
