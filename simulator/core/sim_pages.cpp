/*
 * Plans the sensor pages from the firmware topology. Each channel's positions are classified by
 * their board port's kind, giving at most one analog and one digital entry per channel, numbered
 * in plan order and capped at SIM_PAGE_MAX. The plan then becomes tab-sheet pages, skipping
 * entries that do not exist. SimSelectorCache keeps each channel's sensor mode and reports changes
 * on refresh, reading it through an injected reader or APP_CHANNEL_GetSensorMode.
 */
#include "sim_pages.h"

#include <array>
#include <charconv>

namespace {

// Page kind of a board-port kind: command and memory-page sensors are digital, the analog port
// analog, the board functions make no page.
enum class PortPage : std::uint8_t { kDigital, kAnalog, kNone };
// Indexed by the port kind value, so the order must match the LINK_KIND numbering; the
// static_assert below checks only the length.
constexpr PortPage kPortPages[] = {
    PortPage::kDigital,  // LINK_KIND_COMMAND_SENSOR
    PortPage::kAnalog,   // LINK_KIND_ANALOG
    PortPage::kDigital,  // LINK_KIND_MEMORY_SENSOR
    PortPage::kNone,     // LINK_KIND_BOARD
};
static_assert(std::size(kPortPages) == LINK_KIND_BOARD + 1);

// Board variants whose channels get no analog page.
constexpr bool VariantHidesAnalog(std::uint8_t variant) {
    return variant == 3 || variant == 4;
}

// A row past APP_CHANNEL_BOARD_TYPE_ROWS, a port past the row's port_count or a kind past
// kPortPages gives kNone. A bad record therefore makes no page instead of indexing outside a
// table.
PortPage PageOfPosition(const ChannelRecord& position) {
    if (position.row >= APP_CHANNEL_BOARD_TYPE_ROWS) {
        return PortPage::kNone;
    }
    const BoardTypeRow& row = BoardTypeTable[position.row];
    if (position.port >= row.port_count) {
        return PortPage::kNone;
    }
    const std::uint8_t kind = row.kinds[position.port];
    return kind < std::size(kPortPages) ? kPortPages[kind] : PortPage::kNone;
}

std::string Caption(std::uint8_t channel, const char* what) {
    std::array<char, 8> number{};
    // Channels count from 1 in the caption: channel 0 gives "Ch1 Analog". Eight characters hold
    // any value up to 256.
    const auto result = std::to_chars(number.data(), number.data() + number.size(), channel + 1);
    return "Ch" + std::string(number.data(), result.ptr) + " " + what;
}

}  // namespace

std::vector<SimPagePlanEntry> SimPlanPages(const SimPagePlanInput& input) {
    std::vector<SimPagePlanEntry> plan;
    for (std::uint8_t channel = 0; channel < input.channel_count; ++channel) {
        bool analog_made = false;
        bool digital_made = false;
        for (const ChannelRecord& position : input.positions) {
            // Once SIM_PAGE_MAX entries exist, every later position is skipped, although the loops
            // still run to the end.
            if (position.channel != channel || plan.size() >= SIM_PAGE_MAX) {
                continue;
            }
            const PortPage page = PageOfPosition(position);
            SimPagePlanEntry entry;
            entry.channel = channel;
            // Page numbers are plan indices, so a hidden analog entry still uses up a number. For
            // example, on variant 3, a channel 0 with an analog and then a digital position gets 0
            // (hidden) and 1.
            entry.page_number = static_cast<int>(plan.size());
            // Only a channel's first position of each page kind makes an entry; later positions of
            // the same kind fall to the continue.
            if (page == PortPage::kAnalog && !analog_made) {
                analog_made = true;
                entry.exists = !VariantHidesAnalog(input.variant);
                entry.kind = SIM_PAGE_KIND_ANALOG;
                entry.template_id = SIM_TEMPLATE_ANALOG_PAGE;
                entry.caption = Caption(channel, "Analog");
            } else if (page == PortPage::kDigital && !digital_made) {
                digital_made = true;
                entry.exists = true;
                entry.kind = SIM_PAGE_KIND_DIGITAL;
                entry.template_id = SIM_TEMPLATE_DIGITAL_PAGE;
                entry.caption = Caption(channel, "QDX");
            } else {
                continue;
            }
            // A hidden entry keeps its channel, kind and page number but loses its caption and
            // template, and SimAddPlannedPages skips it.
            if (!entry.exists) {
                entry.caption.clear();
                entry.template_id = 0;
            }
            plan.push_back(std::move(entry));
        }
    }
    return plan;
}

std::vector<SimPagePlanEntry> SimPlanFirmwarePages() {
    return SimPlanPages({.channel_count = APP_CHANNEL_GetCounts().ChannelCount,
                         .positions = APP_CHANNEL_GetChannelRecords(),
                         .variant = APP_CHANNEL_GetBoardVariant()});
}

void SimAddPlannedPages(const std::vector<SimPagePlanEntry>& plan, CTabSheet& sheet) {
    for (const SimPagePlanEntry& entry : plan) {
        if (!entry.exists) {
            continue;
        }
        const int index = sheet.AddPage(entry.caption, entry.page_number, entry.template_id);
        sheet.SetPlace(index, entry.channel, entry.kind);
    }
}

SimSelectorCache::SimSelectorCache(Reader reader) : reader_(std::move(reader)) {}

std::uint8_t SimSelectorCache::Read(std::uint8_t channel) const {
    // An empty reader falls back to the firmware's APP_CHANNEL_GetSensorMode.
    return reader_ ? reader_(channel) : APP_CHANNEL_GetSensorMode(channel);
}

void SimSelectorCache::Load() {
    // Covers all APP_CHANNEL_CHANNEL_MAX slots, not only the channels of the topology in use.
    for (std::uint8_t channel = 0; channel < selectors_.size(); ++channel) {
        selectors_[channel] = Read(channel);
    }
}

bool SimSelectorCache::Refresh() {
    bool changed = false;
    // Updates every differing entry before returning rather than stopping at the first change.
    for (std::uint8_t channel = 0; channel < selectors_.size(); ++channel) {
        const std::uint8_t now = Read(channel);
        if (now != selectors_[channel]) {
            selectors_[channel] = now;
            changed = true;
        }
    }
    return changed;
}
