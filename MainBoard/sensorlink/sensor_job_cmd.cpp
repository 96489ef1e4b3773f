/*
 * Builds the board-link items of the command-sensor jobs 43-66 and handles the outcome of each
 * item. Each builder maps the key to a channel and takes its request words from the SENSOR_REQ
 * lists for the channel's detected type, or from fixed steps made with K1 and K4. It appends them
 * through Items, putting a completion only on the items whose outcome matters. Most completions
 * act only on an accepted outcome for a key that has a channel: they mark data ready, post channel
 * events or calibration commands, or queue a follow-up job. TdlFileJobState is the only state this
 * code keeps; the TDL file completions write it and SENSOR_JOB_InitializeCmd resets it.
 */
#include "sensor_job_cmd.h"

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_queue.h"
#include "app_topology.h"
#include "app_usblog.h"
#include "sensor_cmd.h"
#include "sensor_cmd_fields.h"
#include "sensor_job.h"
#include "sensor_msg.h"
#include "sensor_req.h"
#include "sensor_type.h"

// The last TDL file step that was accepted for a detected TDL sensor: 0 after initialization, then
// kTdlOpened, kTdlStatusRead, kTdlListRead or kTdlClosed. A failed step leaves the previous value
// in place, and a chunk completion never changes it.
std::uint8_t TdlFileJobState = 0;

namespace {

// How many times the first read appends the whole measurement list. Only the first item of the
// last round carries the completion.
constexpr std::uint8_t kReadsOfFirstRead = 4;
// Argument of CHANNEL_EVENT_PROBE_RESULT when a sensor answered but still needs the version read.
// kProbeIdentified is the argument for a finished identification.
constexpr std::uint32_t kProbeSensorPresent = 2;
constexpr std::uint32_t kProbeIdentified = 3;
// Index into SensorRecord::installation. A 0 at this index selects step 78 in the TDL cal-data
// read; any other value selects step 79.
constexpr std::uint8_t kTwoGasMarker = 7;  // byte of the TDL installation block
// Data item read per channel with SENSOR_GetU8 when building the O2_OPT statistics reset. A value
// of 1 selects step 51, 2 selects step 52, and any other value adds no item.
constexpr DataItemId kResetStatsMode = 0x1010043;

// TdlFileJobState values, each bound through TdlStepDone to the builders of jobs 62, 63, 64 and
// 66.
constexpr std::uint8_t kTdlOpened = 1;
constexpr std::uint8_t kTdlStatusRead = 2;
constexpr std::uint8_t kTdlListRead = 3;
constexpr std::uint8_t kTdlClosed = 5;

// ---- channel and sensor -------------------------------------------------------------------

std::uint8_t ChannelOf(std::uint8_t key) {
    // Folds every channel at or above APP_CHANNEL_CHANNEL_MAX into APP_CHANNEL_CHANNEL_NONE, so
    // callers only need to test for NONE before indexing per-channel arrays.
    const std::uint8_t channel = APP_CHANNEL_GetPositionChannel(key);
    return channel < APP_CHANNEL_CHANNEL_MAX ? channel : APP_CHANNEL_CHANNEL_NONE;
}
std::uint8_t DetectedType(std::uint8_t channel) {
    // The type detected at run time for the channel; 0 when the channel has no runtime. RecordType
    // reads the position's stored record instead, and the identify and version paths use that.
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    return runtime != nullptr ? runtime->detected_type : 0;
}
// The type byte of the position's SensorRecord; 0 for a key without record.
std::uint8_t RecordType(std::uint8_t key) {
    const SensorRecord* record = APP_CHANNEL_GetPositionRecord(key);
    return record != nullptr ? record->sensor_type : 0;
}
// The channel of key when the completion is to act (outcome 0, a channel), else none.
std::uint8_t ActingChannel(std::uint8_t key, std::uint8_t outcome) {
    // Any outcome other than LINK_OUTCOME_ACCEPTED yields NONE. A completion that returns on NONE
    // therefore ignores failures as well as keys without a channel.
    return outcome == LINK_OUTCOME_ACCEPTED ? ChannelOf(key) : APP_CHANNEL_CHANNEL_NONE;
}

// ---- posting ------------------------------------------------------------------------------

void PostChannelEvent(std::uint8_t channel, std::uint32_t code, std::uint32_t argument) {
    // The event's other fields are not named here and keep their defaults.
    APP_QUEUE_TryPut(&ChannelEventRing[channel], AppEvent{.code = code, .argument1 = argument});
}
void PostCalCommand(std::uint32_t command, std::uint8_t channel, std::uint32_t status,
                    std::uint32_t cal_class) {
    // Field order used by the calibration consumer: code is the CAL_CMD_*, then channel, status
    // and class.
    APP_QUEUE_Put(
        &CalCommandQueue,
        AppEvent{
            .code = command, .argument1 = channel, .argument2 = status, .argument3 = cal_class});
}
// The failure of one item (outcomes 1-3); nothing for outcome 0 or another value.
void PostStepFailure(std::uint32_t command, std::uint8_t key, std::uint8_t outcome,
                     std::uint32_t cal_class) {
    // Accepted items post nothing here. That keeps a multi-item job silent until its last item,
    // whose completion reports the overall result. Only outcomes from LINK_OUTCOME_NO_ANSWER to
    // LINK_OUTCOME_REJECTED post.
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE || outcome < LINK_OUTCOME_NO_ANSWER ||
        outcome > LINK_OUTCOME_REJECTED) {
        return;
    }
    PostCalCommand(command, channel, SENSOR_JOB_CalStatusOf(outcome), cal_class);
}
void PostJobResult(std::uint32_t command, std::uint8_t key, std::uint8_t outcome,
                   std::uint32_t cal_class) {
    // Unlike PostStepFailure, this posts for every outcome, accepted included, with the status
    // mapped by SENSOR_JOB_CalStatusOf.
    const std::uint8_t channel = ChannelOf(key);
    if (channel != APP_CHANNEL_CHANNEL_NONE) {
        PostCalCommand(command, channel, SENSOR_JOB_CalStatusOf(outcome), cal_class);
    }
}
void MarkDataReady(std::uint8_t channel) {
    // The shift promotes to unsigned, so the result is cast back to the mask's 16 bits. Example:
    // channel 1 ORs 0x0002 into the mask.
    PendingChannelMask = static_cast<std::uint16_t>(PendingChannelMask | 1U << channel);
    APP_QUEUE_PutDataReady(AppEvent{.code = PERIODIC_TRIGGER}, channel);
}

// ---- items --------------------------------------------------------------------------------

constexpr std::uint32_t K1(std::uint16_t step) {
    // Request word for a step of the startup frame kind, with no argument.
    return SENSOR_CMD_RequestWord(SENSOR_FRAME_KIND_STARTUP, SENSOR_ARGUMENT_NONE, step);
}
// Request word for a step of the job frame kind. The optional argument is used, for example, for
// 13 with step 6 and for sets 17-20 with step 8.
constexpr std::uint32_t K4(std::uint16_t step, std::uint8_t argument = SENSOR_ARGUMENT_NONE) {
    return SENSOR_CMD_RequestWord(SENSOR_FRAME_KIND_JOB, argument, step);
}

// The items a builder fills: count and hold-off start at 0; items beyond APP_LINK_BUILD_MAX are
// left out.
class Items {
  public:
    // Count and hold-off are zeroed here, before the builder adds anything. A builder that returns
    // early therefore still reports zero items and no hold-off. The item slots themselves are not
    // touched.
    Items(std::uint8_t* count, LinkJobItem* items, std::uint16_t* hold_off)
        : count_(count), items_(items) {
        if (count_ != nullptr) {
            *count_ = 0;
        }
        if (hold_off != nullptr) {
            *hold_off = 0;
        }
    }
    bool Usable() const { return count_ != nullptr && items_ != nullptr; }
    void Add(std::uint32_t request, LinkCompletion completion = nullptr,
             std::uint8_t budget = SENSOR_REQ_RETRY_BUDGET) {
        // Once APP_LINK_BUILD_MAX items are stored, further items are dropped silently. No call
        // reports that an item was lost.
        if (!Usable() || *count_ >= APP_LINK_BUILD_MAX) {
            return;
        }
        // Each item is one LINK_MSG_SENSOR_COMMAND with no repeat, and the request word goes in as
        // the message argument.
        items_[(*count_)++] = LinkJobItem{.repeat = 0,
                                          .retry_budget = budget,
                                          .message_id = LINK_MSG_SENSOR_COMMAND,
                                          .argument = request,
                                          .completion = completion};
    }
    // Every entry of a list; first (when given) on its first item, last on its last, others on
    // the rest.
    void AddList(const SensorRequestEntry* entries, std::uint8_t count, LinkCompletion first,
                 LinkCompletion last, LinkCompletion others) {
        // Example with three entries and first F, last L, others O: the items get F, O, L. With
        // first null and a single entry, that entry gets last. With first given and a single
        // entry, first wins.
        for (std::uint8_t i = 0; i < count; ++i) {
            LinkCompletion completion = others;
            if (i == 0 && first != nullptr) {
                completion = first;
            } else if (i + 1 == count) {
                completion = last;
            }
            // Each entry keeps the retry budget the request list gave it, not the default that Add
            // uses.
            Add(entries[i].request, completion, entries[i].retry_budget);
        }
    }
    std::uint8_t Count() const { return count_ != nullptr ? *count_ : 0; }

  private:
    std::uint8_t* count_;
    LinkJobItem* items_;
};

using ListFunction = std::uint8_t (*)(std::uint8_t channel, std::uint8_t sensor_type,
                                      std::uint8_t* count, SensorRequestEntry* entries);

// A request list of channel's detected type; false when it has no entry.
struct List {
    // Sized for the largest list a SENSOR_REQ function may fill; zero-initialized before every
    // use.
    SensorRequestEntry entries[SENSOR_REQ_MAX_ENTRIES] = {};
    std::uint8_t count = 0;
};
// The list function gets the channel's detected type, not the record type. Both a zero return and
// an empty list count as no list.
bool MakeList(ListFunction function, std::uint8_t channel, List& list) {
    return function(channel, DetectedType(channel), &list.count, list.entries) != 0 &&
           list.count > 0;
}

// The calibration-write list of a sensor type; none for a type without one.
using CalWriteFunction = std::uint8_t (*)(std::uint8_t channel, std::uint8_t* count,
                                          SensorRequestEntry* entries);
CalWriteFunction CalWriteListOf(std::uint8_t type) {
    // The conductivity predicate is tested before the switch, so every type it accepts gets the
    // conductivity list.
    if (IsCommandConductivity(type)) {
        return SENSOR_REQ_CalWriteCond;
    }
    switch (type) {
        case SENSOR_TYPE_O2_OPT:
            return SENSOR_REQ_CalWriteOptO2;
        case SENSOR_TYPE_CO2_HI:
            return SENSOR_REQ_CalWriteCo2Hi;
        case SENSOR_TYPE_TDL:
            return SENSOR_REQ_CalWriteTdl;
        default:
            return nullptr;
    }
}

// The measurement list with completion first on its first item.
std::uint8_t BuildMeasurement(std::uint8_t key, std::uint8_t* item_count, LinkJobItem* items,
                              std::uint16_t* hold_off, LinkCompletion first) {
    // Only the first item gets a completion, because last and others are null. A channel without a
    // list gets zero items.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    List list;
    if (channel != APP_CHANNEL_CHANNEL_NONE && out.Usable() &&
        MakeList(SENSOR_REQ_Measurement, channel, list)) {
        out.AddList(list.entries, list.count, first, nullptr, nullptr);
    }
    return 1;
}

// The calibration-write list of the detected type: last on its last item, others on the rest.
std::uint8_t BuildCalWrite(std::uint8_t key, std::uint8_t* item_count, LinkJobItem* items,
                           std::uint16_t* hold_off, bool conductivity, LinkCompletion last,
                           LinkCompletion others) {
    // The conductivity flag decides whether a conductivity sensor gets any items. Job 55 passes
    // true, while job 56 passes false and so builds nothing for conductivity.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE || !out.Usable()) {
        return 1;
    }
    const std::uint8_t type = DetectedType(channel);
    const CalWriteFunction function = CalWriteListOf(type);
    List list;
    // A nonzero return with an empty list passes this test, but AddList then adds nothing.
    if (function == nullptr || (IsCommandConductivity(type) && !conductivity) ||
        function(channel, &list.count, list.entries) == 0) {
        return 1;
    }
    out.AddList(list.entries, list.count, nullptr, last, others);
    return 1;
}

// One item for detected type 21.
std::uint8_t BuildTdlStep(std::uint8_t key, std::uint8_t* item_count, LinkJobItem* items,
                          std::uint16_t* hold_off, std::uint16_t step, LinkCompletion completion) {
    // Adds one K4 item, and only while the channel's detected type is TDL. Each TDL completion
    // checks that type again before it acts.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel != APP_CHANNEL_CHANNEL_NONE && DetectedType(channel) == SENSOR_TYPE_TDL) {
        out.Add(K4(step), completion);
    }
    return 1;
}

// Fixes the state as a template argument, so each TDL step gets a plain two-argument function that
// fits LinkCompletion.
template <std::uint8_t State>
void TdlStepDone(std::uint8_t key, std::uint8_t outcome) {
    SENSOR_JOB_TdlFileStepDone(key, outcome, State);
}

}  // namespace

// Only the TDL file state needs a start value in this file.
void SENSOR_JOB_InitializeCmd() {
    TdlFileJobState = 0;
}

// ---- builders ----------------------------------------------------------------------------------

std::uint8_t SENSOR_JOB_BuildCmdFirstRead(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    // The kind argument is ignored. The list is built once and appended kReadsOfFirstRead times.
    // Example: a three-entry list gives 12 items, and the completion sits on the tenth item, the
    // first one of round 4. Items past APP_LINK_BUILD_MAX are dropped by Add, the completion item
    // included.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    List list;
    if (channel == APP_CHANNEL_CHANNEL_NONE || !out.Usable() ||
        !MakeList(SENSOR_REQ_Measurement, channel, list)) {
        return 1;
    }
    for (std::uint8_t round = 1; round <= kReadsOfFirstRead; ++round) {
        out.AddList(list.entries, list.count,
                    round == kReadsOfFirstRead ? SENSOR_JOB_CmdFirstReadDone : nullptr, nullptr,
                    nullptr);
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildCmdCyclicRead(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                           LinkJobItem* items, std::uint16_t* hold_off) {
    // Every cyclic read marks the channel's data ready once its first measurement item is
    // accepted.
    return BuildMeasurement(key, item_count, items, hold_off, SENSOR_JOB_CmdReadDone);
}

std::uint8_t SENSOR_JOB_BuildCmdIdentify(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                         LinkJobItem* items, std::uint16_t* hold_off) {
    // Identification starts with startup step 0. Its completion decides whether a version read
    // follows.
    Items out(item_count, items, hold_off);
    if (ChannelOf(key) != APP_CHANNEL_CHANNEL_NONE) {
        out.Add(K1(0), SENSOR_JOB_CmdIdentifyDone);  // "G124"
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildCmdIdentifyOnly(std::uint8_t key, std::uint8_t,
                                             std::uint8_t* item_count, LinkJobItem* items,
                                             std::uint16_t* hold_off) {
    // The same startup step as job 45 but with no completion, so no probe event and no follow-up
    // job result from it.
    Items out(item_count, items, hold_off);
    if (ChannelOf(key) != APP_CHANNEL_CHANNEL_NONE) {
        out.Add(K1(0));  // "G124"
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildCmdVersion(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                        LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    // Decided by the position's record type, so it holds even when the runtime type differs. Other
    // types and keys without a channel get no item.
    const std::uint8_t type = RecordType(key);
    if (ChannelOf(key) != APP_CHANNEL_CHANNEL_NONE &&
        (IsCommandConductivity(type) || type == SENSOR_TYPE_O2_OPT)) {
        out.Add(K1(1), SENSOR_JOB_CmdVersionDone);  // "G500"
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildCmdReadSettings(std::uint8_t key, std::uint8_t,
                                             std::uint8_t* item_count, LinkJobItem* items,
                                             std::uint16_t* hold_off) {
    // Usable is not checked because Add checks it. Every channel gets startup step 0, and types
    // not matched below get only that item.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE) {
        return 1;
    }
    out.Add(K1(0));  // "G124"
    const std::uint8_t type = DetectedType(channel);
    if (IsCommandConductivity(type)) {
        out.Add(K4(4));      // "G135"
        out.Add(K4(5));      // "G134"
        out.Add(K4(6, 13));  // "G137"
        out.Add(K4(7));      // "G143"
    } else if (type == SENSOR_TYPE_O2_OPT) {
        // Steps 25-30 inclusive add six items.
        for (std::uint16_t step = 25; step <= 30; ++step) {
            out.Add(K4(step));  // "G131", "G113", "G134", "G133", "G540", "G139"
        }
    } else if (type == SENSOR_TYPE_CO2_HI) {
        // Steps 54-57 inclusive add four items.
        for (std::uint16_t step = 54; step <= 57; ++step) {
            out.Add(K4(step));  // "G131", "G134", "G139", "G023"
        }
    } else if (type == SENSOR_TYPE_TDL) {
        out.Add(K4(80));  // "G131"
        out.Add(K4(81));  // "G135"
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildCmdReadCalData(std::uint8_t key, std::uint8_t,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off) {
    // No item here has a retry budget other than the default.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE) {
        return 1;
    }
    const std::uint8_t type = DetectedType(channel);
    if (IsCommandConductivity(type)) {
        // Six startup steps, then four job-step-8 items with arguments 17-20: ten items in all.
        // Only the item for set 20 reports through SENSOR_JOB_CmdCalInfoDone.
        for (std::uint16_t step = 2; step <= 7; ++step) {
            out.Add(K1(step));  // "G132", the six records
        }
        for (std::uint8_t set = 17; set <= 20; ++set) {  // "G142", the four coefficient sets
            out.Add(K4(8, set), set == 20 ? SENSOR_JOB_CmdCalInfoDone : nullptr);
        }
    } else if (type == SENSOR_TYPE_O2_OPT) {
        out.Add(K1(9), SENSOR_JOB_CmdCalInfoDone);  // "G132"
    } else if (type == SENSOR_TYPE_CO2_HI) {
        out.Add(K1(11), SENSOR_JOB_CmdCalInfoDone);  // "G133"
    } else if (type == SENSOR_TYPE_TDL) {
        const SensorRecord* record = APP_CHANNEL_GetPositionRecord(key);
        // A missing record, a record of another type, or a nonzero marker byte selects step 79.
        const bool single_gas = record != nullptr && record->sensor_type == SENSOR_TYPE_TDL &&
                                record->installation[kTwoGasMarker] == 0;
        out.Add(K4(single_gas ? 78 : 79), SENSOR_JOB_CmdCalInfoDone);  // "G133" / "G132"
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildCmdFirstValues(std::uint8_t key, std::uint8_t,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off) {
    // Without a channel the type is taken as 0, which matches neither type below.
    const std::uint8_t channel = ChannelOf(key);
    const std::uint8_t type =
        channel != APP_CHANNEL_CHANNEL_NONE ? DetectedType(channel) : std::uint8_t{0};
    if (type != SENSOR_TYPE_CO2_HI && type != SENSOR_TYPE_TDL) {
        // Built only for its constructor, which zeroes count and hold-off for the types that get
        // no items.
        Items none(item_count, items, hold_off);
        return 1;
    }
    return BuildMeasurement(key, item_count, items, hold_off, SENSOR_JOB_CmdDataReady);
}

std::uint8_t SENSOR_JOB_BuildWriteParamsCmd(std::uint8_t key, std::uint8_t,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off) {
    // Appends the parameter-write list of the detected type without completions. Zero returned by
    // ParamWrite means no items at all.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    List list;
    if (channel == APP_CHANNEL_CHANNEL_NONE || !out.Usable() ||
        SENSOR_REQ_ParamWrite(channel, DetectedType(channel), &list.count, list.entries) == 0) {
        return 1;
    }
    out.AddList(list.entries, list.count, nullptr, nullptr, nullptr);
    const std::uint8_t type = DetectedType(channel);
    // For O2_OPT and CO2_HI, one more item follows the writes, and its completion reports through
    // SENSOR_JOB_CmdCalInfoDone.
    if (type == SENSOR_TYPE_O2_OPT) {
        out.Add(K4(24), SENSOR_JOB_CmdCalInfoDone);  // "G132"
    } else if (type == SENSOR_TYPE_CO2_HI) {
        out.Add(K4(53), SENSOR_JOB_CmdCalInfoDone);  // "G133"
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildCmdPlainRead(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    // The same measurement list as the cyclic read, but with no completion, so nothing marks data
    // ready.
    return BuildMeasurement(key, item_count, items, hold_off, nullptr);
}

std::uint8_t SENSOR_JOB_BuildCondSaveElCal(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                           LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel != APP_CHANNEL_CHANNEL_NONE && IsCommandConductivity(DetectedType(channel))) {
        // The first item's completion reports only failures. The second item has the long retry
        // budget, and its completion posts CAL_CMD_SAVECAL for every outcome.
        out.Add(K4(11), SENSOR_JOB_CondSaveStepFailed);                          // "S142"
        out.Add(K4(10), SENSOR_JOB_CondSaveDone, SENSOR_REQ_RETRY_BUDGET_LONG);  // "G140"
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildWriteCalCmd(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                         LinkJobItem* items, std::uint16_t* hold_off) {
    // Failures of earlier items post CAL_CMD_SAVECAL at once. The last item posts the result and
    // then asks for the calibration info.
    return BuildCalWrite(key, item_count, items, hold_off, true, SENSOR_JOB_CmdCalWriteDone,
                         SENSOR_JOB_CmdCalWriteStepFailed);
}

std::uint8_t SENSOR_JOB_BuildCmdCalCompute(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                           LinkJobItem* items, std::uint16_t* hold_off) {
    // Posts CAL_CMD_DOCAL with CAL_CLASS_SENSOR. Conductivity sensors get no items here.
    return BuildCalWrite(key, item_count, items, hold_off, false, SENSOR_JOB_CmdCalComputeDone,
                         SENSOR_JOB_CmdCalComputeStepFailed);
}

std::uint8_t SENSOR_JOB_BuildCmdReadCalInfo(std::uint8_t key, std::uint8_t,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off) {
    // With first null, the last item carries SENSOR_JOB_CmdCalInfoDone, even when the list holds a
    // single entry.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    List list;
    if (channel != APP_CHANNEL_CHANNEL_NONE && out.Usable() &&
        MakeList(SENSOR_REQ_CalInfo, channel, list)) {
        out.AddList(list.entries, list.count, nullptr, SENSOR_JOB_CmdCalInfoDone, nullptr);
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildCmdResetStats(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                           LinkJobItem* items, std::uint16_t* hold_off) {
    // Conductivity sensors get one item. O2_OPT gets an item chosen by kResetStatsMode. Every
    // other type gets none.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE) {
        return 1;
    }
    const std::uint8_t type = DetectedType(channel);
    if (IsCommandConductivity(type)) {
        out.Add(K4(14));  // "S134"
    } else if (type == SENSOR_TYPE_O2_OPT) {
        const std::uint8_t reset = SENSOR_GetU8(kResetStatsMode, channel);
        if (reset == 1) {
            out.Add(K4(51));  // "S127"
        } else if (reset == 2) {
            out.Add(K4(52));  // "S126"
        }
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildCmdReadStats(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    // No completion, so the outcome of the statistics read reaches no queue from here.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    List list;
    if (channel != APP_CHANNEL_CHANNEL_NONE && out.Usable() &&
        MakeList(SENSOR_REQ_Statistics, channel, list)) {
        out.AddList(list.entries, list.count, nullptr, nullptr, nullptr);
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildCondReadG098(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    // Conductivity sensors only. Its completion notifies the GUI.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel != APP_CHANNEL_CHANNEL_NONE && IsCommandConductivity(DetectedType(channel))) {
        out.Add(K4(22), SENSOR_JOB_CondG098Done);  // "G098"
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildTdlFileOpen(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                         LinkJobItem* items, std::uint16_t* hold_off) {
    // Steps 92-96 map to jobs 62-66 in order. Each step's completion stores its own
    // TdlFileJobState value, except the chunk step, which forwards data.
    return BuildTdlStep(key, item_count, items, hold_off, 92, TdlStepDone<kTdlOpened>);
}

std::uint8_t SENSOR_JOB_BuildTdlFileStep2(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    return BuildTdlStep(key, item_count, items, hold_off, 93, TdlStepDone<kTdlStatusRead>);
}

std::uint8_t SENSOR_JOB_BuildTdlFileStep3(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    return BuildTdlStep(key, item_count, items, hold_off, 94, TdlStepDone<kTdlListRead>);
}

std::uint8_t SENSOR_JOB_BuildTdlFileChunk(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    return BuildTdlStep(key, item_count, items, hold_off, 95, SENSOR_JOB_TdlFileChunkDone);
}

std::uint8_t SENSOR_JOB_BuildTdlFileClose(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    return BuildTdlStep(key, item_count, items, hold_off, 96, TdlStepDone<kTdlClosed>);
}

// ---- completions -------------------------------------------------------------------------------

void SENSOR_JOB_CmdFirstReadDone(std::uint8_t key, std::uint8_t outcome) {
    // Runs on the first item of the last round. It marks data ready before it posts
    // CHANNEL_EVENT_STEP_DONE.
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel != APP_CHANNEL_CHANNEL_NONE) {
        MarkDataReady(channel);
        PostChannelEvent(channel, CHANNEL_EVENT_STEP_DONE, 0);
    }
}

void SENSOR_JOB_CmdReadDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel != APP_CHANNEL_CHANNEL_NONE) {
        MarkDataReady(channel);
    }
}

// Behaves exactly like SENSOR_JOB_CmdReadDone; job 50 uses it on the first item of its measurement
// list.
void SENSOR_JOB_CmdDataReady(std::uint8_t key, std::uint8_t outcome) {
    SENSOR_JOB_CmdReadDone(key, outcome);
}

void SENSOR_JOB_CmdIdentifyDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE) {
        return;
    }
    const std::uint8_t type = RecordType(key);
    // Conductivity and O2_OPT report a present sensor and queue job 46 for the same key.
    // SENSOR_JOB_CmdVersionDone later posts kProbeIdentified. Other record types are identified at
    // once.
    if (IsCommandConductivity(type) || type == SENSOR_TYPE_O2_OPT) {
        PostChannelEvent(channel, CHANNEL_EVENT_PROBE_RESULT, kProbeSensorPresent);
        APP_LINK_QueueRequest(
            APP_LINK_MakeRequest(SENSOR_JOB_CMD_VERSION, LINK_KIND_COMMAND_SENSOR, key));
    } else {
        PostChannelEvent(channel, CHANNEL_EVENT_PROBE_RESULT, kProbeIdentified);
    }
}

void SENSOR_JOB_CmdVersionDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE) {
        return;
    }
    const std::uint8_t type = RecordType(key);
    // Any other record type posts nothing, so its probe ends without kProbeIdentified from this
    // path.
    if (IsCommandConductivity(type) || type == SENSOR_TYPE_O2_OPT ||
        type == SENSOR_TYPE_UNSUPPORTED || type == SENSOR_TYPE_O2_OPT_OLD) {
        PostChannelEvent(channel, CHANNEL_EVENT_PROBE_RESULT, kProbeIdentified);
    }
}

void SENSOR_JOB_CmdCalInfoDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE) {
        return;
    }
    const std::uint8_t type = DetectedType(channel);
    // Posts CAL_CMD_GETCALINFO with CAL_STATUS_RUN and CAL_CLASS_SENSOR, only for these detected
    // types.
    if (IsCommandConductivity(type) || type == SENSOR_TYPE_CO2_HI || type == SENSOR_TYPE_TDL) {
        PostCalCommand(CAL_CMD_GETCALINFO, channel, CAL_STATUS_RUN, CAL_CLASS_SENSOR);
    }
}

void SENSOR_JOB_CondSaveStepFailed(std::uint8_t key, std::uint8_t outcome) {
    PostStepFailure(CAL_CMD_SAVECAL, key, outcome, CAL_CLASS_COND_ELECTRICAL);
}

// Reports the final item of job 54, with any outcome mapped to a status.
void SENSOR_JOB_CondSaveDone(std::uint8_t key, std::uint8_t outcome) {
    PostJobResult(CAL_CMD_SAVECAL, key, outcome, CAL_CLASS_COND_ELECTRICAL);
}

void SENSOR_JOB_CmdCalWriteStepFailed(std::uint8_t key, std::uint8_t outcome) {
    PostStepFailure(CAL_CMD_SAVECAL, key, outcome, CAL_CLASS_SENSOR);
}

void SENSOR_JOB_CmdCalWriteDone(std::uint8_t key, std::uint8_t outcome) {
    PostJobResult(CAL_CMD_SAVECAL, key, outcome, CAL_CLASS_SENSOR);
    // The SAVECAL result is queued first. When the outcome is accepted, the GETCALINFO request is
    // queued after it.
    SENSOR_JOB_CmdCalInfoDone(key, outcome);
}

void SENSOR_JOB_CmdCalComputeStepFailed(std::uint8_t key, std::uint8_t outcome) {
    PostStepFailure(CAL_CMD_DOCAL, key, outcome, CAL_CLASS_SENSOR);
}

void SENSOR_JOB_CmdCalComputeDone(std::uint8_t key, std::uint8_t outcome) {
    PostJobResult(CAL_CMD_DOCAL, key, outcome, CAL_CLASS_SENSOR);
}

// Uses TryPut, so a full GUI queue drops this notification.
void SENSOR_JOB_CondG098Done(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel != APP_CHANNEL_CHANNEL_NONE && IsCommandConductivity(DetectedType(channel))) {
        APP_QUEUE_TryPut(&GuiEventQueue, AppEvent{.code = SENSOR_EVT_COND_G098_DONE});
    }
}

void SENSOR_JOB_TdlFileStepDone(std::uint8_t key, std::uint8_t outcome, std::uint8_t state) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel != APP_CHANNEL_CHANNEL_NONE && DetectedType(channel) == SENSOR_TYPE_TDL) {
        // Written only on an accepted outcome for a TDL channel. A failed step leaves the previous
        // state for the caller to see.
        TdlFileJobState = state;
    }
}

void SENSOR_JOB_TdlFileChunkDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel != APP_CHANNEL_CHANNEL_NONE && DetectedType(channel) == SENSOR_TYPE_TDL) {
        // Passes the channel and the current TDL file block to the USB log for each accepted
        // chunk.
        APP_USBLOG_OnChunk(channel, APP_USBLOG_GetTdlFileBlock());
    }
}
