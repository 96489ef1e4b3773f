/*
 * Keeps, per hold category, the mask of held channels and turns it into hold enter and leave on
 * the outputs that follow those channels. APP_HOLD_Set and APP_HOLD_Clear first run the category's
 * kCategories row on the live entries, which marks entries as enter- or leave-requested. Commit
 * then carries out those requests through the relay driver or the analog-output and controller
 * flags, and only after that are the category mask and summary bit updated. APP_HOLD_ReapplyAll
 * rebuilds every holding category in a zeroed scratch image and merges it into the live entries
 * before committing. APP_HOLD_Initialize has to run first, because it sets the all-channels mask
 * that every range check uses.
 */
#include "app_hold.h"

#include <cstring>
#include <iterator>

#include "app_aout.h"
#include "app_clean.h"
#include "app_pid.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_setpoint.h"

namespace {

constexpr std::uint8_t kMaskBits = 8;
constexpr std::uint8_t kSourceNone = 0xFF;
// A source byte is channel x 4 + slot, so source / 4 is the channel: source 9 is channel 2, bit
// 0x04.
constexpr std::uint8_t kSourceSlots = 4;  // source byte = channel x 4 + measurement slot

// An entry moves through these states as follows: Take moves a free entry to kEnterRequested and a
// commit makes it kHeld; a held entry left with no category becomes kLeaveRequested, and the next
// commit frees it.
enum EntryState : std::uint8_t {
    kFree = 0,
    kEnterRequested = 1,
    kLeaveRequested = 2,
    kHeld = 3,
};

// HoldEntry: per category the channels that hold this output.
struct HoldEntry {
    // Indexed by category; each byte is a channel mask.
    std::uint8_t channels[HOLD_CATEGORY_COUNT];
    std::uint16_t categories;  // bit n while channels[n] is not 0
    std::uint8_t state;        // EntryState
};

// The output groups: relays 1-4, analog outputs 0-3, the controller.
enum Group : std::uint8_t { kRelays = 0, kAouts = 1, kPid = 2, kGroupCount = 3 };
// Entry counts per group; every loop over a group stops at its size, so row places beyond it
// (three in the controller row) are never reached.
constexpr std::uint8_t kGroupSizes[kGroupCount] = {APP_RELAY_COUNT, APP_AOUT_COUNT, 1};
constexpr std::uint8_t kMaxEntries = 4;

struct Entries {
    HoldEntry group[kGroupCount][kMaxEntries];
};

using CategoryCallback = void (*)(std::uint8_t category, std::uint8_t channels, Entries& entries);
void APP_HOLD_SetOutputs(std::uint8_t category, std::uint8_t channels, Entries& entries);
void APP_HOLD_SetOutputsClean(std::uint8_t category, std::uint8_t channels, Entries& entries);
void APP_HOLD_ClearOutputs(std::uint8_t category, std::uint8_t channels, Entries& entries);
void APP_HOLD_ClearOutputsClean(std::uint8_t category, std::uint8_t channels, Entries& entries);

// One row per category: set adds the category's channels to an entries table and clear removes
// them.
struct CategoryRow {
    HoldCategory category;
    CategoryCallback set;
    CategoryCallback clear;
};
// Indexed directly by category number; the static_assert below keeps the rows in category order
// and their count at HOLD_CATEGORY_COUNT. Only the clean category uses the variants that leave the
// clean relay alone.
constexpr CategoryRow kCategories[] = {
    {HOLD_CLEAN, APP_HOLD_SetOutputsClean, APP_HOLD_ClearOutputsClean},
    {HOLD_DIGITAL_INPUT, APP_HOLD_SetOutputs, APP_HOLD_ClearOutputs},
    {HOLD_MANUAL, APP_HOLD_SetOutputs, APP_HOLD_ClearOutputs},
    {HOLD_CALIBRATION, APP_HOLD_SetOutputs, APP_HOLD_ClearOutputs},
    {HOLD_OPTO2_STATUS, APP_HOLD_SetOutputs, APP_HOLD_ClearOutputs},
    {HOLD_SENSOR_CHANGE, APP_HOLD_SetOutputs, APP_HOLD_ClearOutputs},
    {HOLD_CO2_CONDITION, APP_HOLD_SetOutputs, APP_HOLD_ClearOutputs},
    {HOLD_SENSOR_STARTUP, APP_HOLD_SetOutputs, APP_HOLD_ClearOutputs},
    {HOLD_FILE_TRANSFER, APP_HOLD_SetOutputs, APP_HOLD_ClearOutputs},
};
constexpr bool CategoriesInOrder() {
    for (std::uint8_t i = 0; i < std::size(kCategories); ++i) {
        if (kCategories[i].category != i) {
            return false;
        }
    }
    return std::size(kCategories) == HOLD_CATEGORY_COUNT;
}
static_assert(CategoriesInOrder());

// Clean cycle phases in which the clean relay is the clean cycle's own.
constexpr std::uint8_t kCleanRunningPhases[] = {1, 2, 4, 5, 8, 9};

// Bit c for each counted channel; Set and Clear reject masks above it.
std::uint8_t g_all_channels = 0;
std::uint8_t g_masks[HOLD_CATEGORY_COUNT];
// Bit n mirrors g_masks[n] != 0; ReapplyAll rebuilds only the categories whose bit is set.
std::uint16_t g_summary = 0;
// The entries the commits act on.
Entries g_live{};
Entries g_image{};  // scratch of the re-apply
// Hold flags read through APP_HOLD_GetAoutFlag and APP_HOLD_GetPidFlag; only the commits change
// them.
std::uint8_t g_aout_flags[APP_AOUT_COUNT];
std::uint8_t g_pid_flag = 0;

void APP_HOLD_MergeGroup(const HoldEntry* image, HoldEntry* live, std::uint8_t count);
// The three commits: relays, analog outputs, controller.
void Commit();
void APP_HOLD_CommitRelays();
void APP_HOLD_CommitAout();
void APP_HOLD_CommitPid();
void SetSummaryBit(std::uint8_t category);

}  // namespace

void APP_HOLD_Initialize(std::uint8_t channel_count) {
    // The count is capped at 8 so the shift fits a byte: 3 channels give 0x07, 8 or more give
    // 0xFF, and 0 gives 0, which rejects every non-empty mask.
    const unsigned count = channel_count < kMaskBits ? channel_count : kMaskBits;
    g_all_channels = static_cast<std::uint8_t>((1u << count) - 1u);
    APP_QUEUE_Reset(&HoldUpdateQueue);
    for (std::uint8_t& mask : g_masks) {
        mask = 0;
    }
    g_summary = 0;
    g_live = Entries{};
    g_image = Entries{};
    for (std::uint8_t& flag : g_aout_flags) {
        flag = 0;
    }
    g_pid_flag = 0;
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

std::uint8_t APP_HOLD_Set(std::uint8_t category, std::uint8_t mask) {
    // The all-channels mask is contiguous low bits, so any mask greater than it has a bit outside
    // it.
    if (category >= HOLD_CATEGORY_COUNT || mask > g_all_channels) {
        return 2;
    }
    // Any overlap rejects the whole mask, even when some bits are new. An empty mask passes and
    // takes no outputs.
    if ((g_masks[category] & mask) != 0) {
        return 1;
    }
    // The outputs are taken before the mask changes and are committed at once, so flags and relay
    // holds are already in force when this returns.
    kCategories[category].set(category, mask, g_live);
    Commit();
    g_masks[category] |= mask;
    SetSummaryBit(category);
    return 0;
}

std::uint8_t APP_HOLD_Clear(std::uint8_t category, std::uint8_t mask) {
    if (category >= HOLD_CATEGORY_COUNT || mask > g_all_channels) {
        return 2;
    }
    // Every bit of mask must be held by this category; an empty mask passes.
    if ((g_masks[category] & mask) != mask) {
        return 3;
    }
    // Only this category's channels are removed; an output that another category still holds keeps
    // its hold, because its categories word stays non-zero.
    kCategories[category].clear(category, mask, g_live);
    Commit();
    g_masks[category] = static_cast<std::uint8_t>(g_masks[category] & ~mask);
    SetSummaryBit(category);
    return 0;
}

std::uint8_t APP_HOLD_IsHeld(std::uint8_t mask) {
    // Starts at category 1, so a clean hold on its own answers 0.
    for (std::uint8_t category = HOLD_DIGITAL_INPUT; category < HOLD_CATEGORY_COUNT; ++category) {
        if ((g_masks[category] & mask) != 0) {
            return 1;
        }
    }
    return 0;
}

std::uint8_t APP_HOLD_GetAoutFlag(std::uint8_t output) {
    return output < APP_AOUT_COUNT ? g_aout_flags[output] : 0;
}

std::uint8_t APP_HOLD_GetPidFlag() {
    return g_pid_flag;
}

void APP_HOLD_ReapplyAll() {
    // When no category holds anything, the live entries are left as they are.
    if (g_summary == 0) {
        return;
    }
    // The image starts with every entry free, so after the loop an entry is kEnterRequested
    // exactly when some holding category reaches it under the present output configuration.
    g_image = Entries{};
    for (std::uint8_t category = 0; category < HOLD_CATEGORY_COUNT; ++category) {
        if ((g_summary >> category & 1u) != 0) {
            kCategories[category].set(category, g_masks[category], g_image);
        }
    }
    // MergeGroup compares image and live entry by entry, so only outputs whose held state changed
    // get a request; Commit then carries those out.
    for (std::uint8_t group = 0; group < kGroupCount; ++group) {
        APP_HOLD_MergeGroup(g_image.group[group], g_live.group[group], kGroupSizes[group]);
    }
    Commit();
}

void APP_HOLD_SetCategoryMask_i(std::uint8_t category, std::uint8_t mask) {
    if (category >= HOLD_CATEGORY_COUNT) {
        return;
    }
    // Stores the mask as given, with no check against the all-channels mask.
    g_masks[category] = mask;
    SetSummaryBit(category);
}

namespace {

void SetSummaryBit(std::uint8_t category) {
    // Category 8 needs bit 8, which is why the summary is 16 bits wide.
    const auto bit = static_cast<std::uint16_t>(1u << category);
    g_summary =
        static_cast<std::uint16_t>(g_masks[category] != 0 ? g_summary | bit : g_summary & ~bit);
}

// The channel bit of a source byte within mask, 0 when none or outside the mask.
std::uint8_t SourceBit(std::uint8_t source, std::uint8_t mask) {
    // A source whose channel is 8 or more has no bit in a byte mask.
    if (source == kSourceNone || source / kSourceSlots >= kMaskBits) {
        return 0;
    }
    return static_cast<std::uint8_t>(mask & (1u << (source / kSourceSlots)));
}

void AddToRelay(std::uint8_t (&relays)[APP_RELAY_COUNT], std::uint8_t slot, std::uint8_t bits) {
    // Assignments outside 1-4 add nothing.
    const std::uint8_t relay = APP_RELAY_GetAssignment(slot);
    if (relay >= 1 && relay <= APP_RELAY_COUNT) {
        relays[relay - 1] |= bits;
    }
}

// Per relay 1-4 the channels of mask whose outputs use it.
void APP_HOLD_RelayMask(std::uint8_t mask, std::uint8_t (&relays)[APP_RELAY_COUNT]) {
    // Example: set point 0 with source 5 is channel 1; for mask 0x02, with its relay slot assigned
    // to relay 3, relays[2] gains 0x02.
    for (std::uint8_t setpoint = 0; setpoint < APP_SETPOINT_MAX; ++setpoint) {
        AddToRelay(relays, RELAY_SLOT_SETPOINT + setpoint,
                   SourceBit(APP_SETPOINT_GetConfig(setpoint)->source, mask));
    }
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        AddToRelay(relays, RELAY_SLOT_AOUT + output,
                   SourceBit(APP_AOUT_GetConfig(output)->source, mask));
    }
    // The clean relay follows every channel in the clean configuration's channel mask rather than
    // a source byte.
    AddToRelay(relays, RELAY_SLOT_CLEAN,
               static_cast<std::uint8_t>(APP_CLEAN_GetConfig()->channel_mask & mask));
}

void Take(HoldEntry& entry, std::uint8_t category, std::uint8_t channels) {
    // Channels from several calls accumulate with OR; an entry that is already past kFree keeps
    // its state.
    entry.channels[category] |= channels;
    entry.categories = static_cast<std::uint16_t>(entry.categories | 1u << category);
    if (entry.state == kFree) {
        entry.state = kEnterRequested;
    }
}

bool CleanCycleRunning() {
    const std::uint8_t phase = APP_CLEAN_GetPhase();
    for (std::uint8_t running : kCleanRunningPhases) {
        if (phase == running) {
            return true;
        }
    }
    return false;
}

// The clean relay's index 0-3, or none (-1).
int CleanRelayIndex() {
    const std::uint8_t relay = APP_RELAY_GetAssignment(RELAY_SLOT_CLEAN);
    return relay >= 1 && relay <= APP_RELAY_COUNT ? relay - 1 : -1;
}

void TakeOutputs(std::uint8_t category, std::uint8_t channels, Entries& entries, bool clean) {
    std::uint8_t relays[APP_RELAY_COUNT] = {};
    APP_HOLD_RelayMask(channels, relays);
    const int clean_relay = CleanRelayIndex();
    // The clean hold never takes the clean relay, and any other category drops it while the clean
    // cycle runs. Every bit gathered for a relay comes from channels, so the AND with ~channels
    // also leaves it empty.
    if (clean_relay >= 0 && (clean || CleanCycleRunning())) {
        relays[clean_relay] =
            clean ? 0 : static_cast<std::uint8_t>(relays[clean_relay] & ~channels);
    }
    for (std::uint8_t i = 0; i < APP_RELAY_COUNT; ++i) {
        if (relays[i] != 0) {
            Take(entries.group[kRelays][i], category, relays[i]);
        }
    }
    // Analog outputs and the controller are taken by their own source channel only, not through
    // relays.
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        const std::uint8_t bit = SourceBit(APP_AOUT_GetConfig(output)->source, channels);
        if (bit != 0) {
            Take(entries.group[kAouts][output], category, bit);
        }
    }
    const std::uint8_t bit = SourceBit(APP_PID_GetSettings()->source, channels);
    if (bit != 0) {
        Take(entries.group[kPid][0], category, bit);
    }
}

void APP_HOLD_SetOutputs(std::uint8_t category, std::uint8_t channels, Entries& entries) {
    TakeOutputs(category, channels, entries, false);
}

// The clean cycle drives its own relay: its hold never takes it.
void APP_HOLD_SetOutputsClean(std::uint8_t category, std::uint8_t channels, Entries& entries) {
    TakeOutputs(category, channels, entries, true);
}

void ReleaseOutputs(std::uint8_t category, std::uint8_t channels, Entries& entries,
                    int skipped_relay) {
    const auto bit = static_cast<std::uint16_t>(1u << category);
    for (std::uint8_t group = 0; group < kGroupCount; ++group) {
        for (std::uint8_t i = 0; i < kGroupSizes[group]; ++i) {
            HoldEntry& entry = entries.group[group][i];
            // Entries this category never took are skipped; the clean variant also skips the clean
            // relay, which its set never took.
            if ((entry.categories & bit) == 0 || (group == kRelays && i == skipped_relay)) {
                continue;
            }
            entry.channels[category] =
                static_cast<std::uint8_t>(entry.channels[category] & ~channels);
            if (entry.channels[category] == 0) {
                entry.categories = static_cast<std::uint16_t>(entry.categories & ~bit);
            }
            if (entry.categories == 0 && entry.state == kHeld) {
                entry.state = kLeaveRequested;
            }
        }
    }
}

void APP_HOLD_ClearOutputs(std::uint8_t category, std::uint8_t channels, Entries& entries) {
    ReleaseOutputs(category, channels, entries, -1);
}

void APP_HOLD_ClearOutputsClean(std::uint8_t category, std::uint8_t channels, Entries& entries) {
    ReleaseOutputs(category, channels, entries, CleanRelayIndex());
}

// An output the image no longer holds leaves, one it newly holds enters; the image's channels and
// categories replace the live ones.
void APP_HOLD_MergeGroup(const HoldEntry* image, HoldEntry* live, std::uint8_t count) {
    for (std::uint8_t i = 0; i < count; ++i) {
        // The live state stays unless the image changes whether the output is held: an image entry
        // that is free over a held live entry gives a leave request, and one that is
        // enter-requested over a free live entry gives an enter request. An enter-requested image
        // entry over a held live entry stays held.
        std::uint8_t state = live[i].state;
        if (image[i].state == kFree && live[i].state == kHeld) {
            state = kLeaveRequested;
        } else if (image[i].state == kEnterRequested && live[i].state == kFree) {
            state = kEnterRequested;
        }
        live[i] = image[i];
        live[i].state = state;
    }
}

// Requested enters and leaves take effect: relays through the driver, the others by their flag.
void CommitFlag(HoldEntry& entry, std::uint8_t& flag) {
    // Any state other than the two requests leaves the flag alone, so a second commit changes
    // nothing.
    if (entry.state == kEnterRequested) {
        flag = 1;
        entry.state = kHeld;
    } else if (entry.state == kLeaveRequested) {
        flag = 0;
        entry.state = kFree;
    }
}

void Commit() {
    APP_HOLD_CommitRelays();
    APP_HOLD_CommitAout();
    APP_HOLD_CommitPid();
}

void APP_HOLD_CommitRelays() {
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    // The driver gets relay numbers 1-4 and phase 1. The entry moves on even when the hook is
    // null, so the request is not repeated.
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        HoldEntry& entry = g_live.group[kRelays][relay - 1];
        if (entry.state == kEnterRequested) {
            if (ops->hold_enter != nullptr) {
                ops->hold_enter(1, relay, APP_RELAY_GetRecords());
            }
            entry.state = kHeld;
        } else if (entry.state == kLeaveRequested) {
            if (ops->hold_leave != nullptr) {
                ops->hold_leave(1, relay, APP_RELAY_GetRecords());
            }
            entry.state = kFree;
        }
    }
}

void APP_HOLD_CommitAout() {
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        CommitFlag(g_live.group[kAouts][output], g_aout_flags[output]);
    }
}

void APP_HOLD_CommitPid() {
    CommitFlag(g_live.group[kPid][0], g_pid_flag);
}

}  // namespace
