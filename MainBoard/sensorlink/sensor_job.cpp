/*
 * Turns job numbers into lists of link messages and turns link outcomes into calibration commands,
 * channel events and data-ready triggers. SensorJobBuilderTable is built at compile time and
 * indexed by job: jobs 0 to 19 come from kJobRows through one shared builder, and every other
 * listed job maps to a builder elsewhere. Callbacks named in kJobRows are copied into each item
 * and later receive the position key and the outcome of that item. The per-channel flag arrays
 * defined here are cleared together by SENSOR_JOB_Initialize, which then initialises the memory
 * and command job parts in that order.
 */
#include "sensor_job.h"

#include <utility>

#include "app_channel.h"
#include "app_data.h"
#include "app_queue.h"
#include "sensor_job_cmd.h"
#include "sensor_job_mem.h"
#include "sensor_msg.h"

namespace {

constexpr std::uint16_t kListedJobs = 20;  // jobs 0-19 are built from kJobRows
// The most items any row holds; a caller's items buffer must have room for this many.
constexpr std::uint8_t kItemsPerJob = 4;
// SENSOR_JOB_ANALOG_DETECT sets this item to 255 before any of its messages are built.
constexpr DataItemId kAnalogType = 0x101000D;  // block-1 byte 13: the analog input's sensor type
constexpr std::uint8_t kNoSensorType = 255;
// Read at index 0 whatever the channel, by CalState.
constexpr DataItemId kCalState = 0x2010009;    // block-2 byte 9, stored by 103 and 105 replies
constexpr DataItemId kResistance = 0x1000001;  // block-1 float 1, ohms
// SENSOR_JOB_AnalogDetectDone reports no sensor only for a resistance strictly above this value.
constexpr float kOpenInput = 350000.0F;
constexpr std::uint32_t kProbeNoSensor = 1;
constexpr std::uint32_t kProbeIdentified = 3;

struct JobItemRow {
    std::uint16_t message_id;
    std::uint32_t argument;
    LinkCompletion completion;
};
struct JobRow {
    std::uint16_t job;  // its own index
    std::uint8_t item_count;
    JobItemRow items[kItemsPerJob];
};

// SENSOR_JOB_BuildBoardOrAnalog indexes this array by job number, so rows must stay in job order;
// the static_assert below enforces that.
constexpr JobRow kJobRows[kListedJobs] = {
    {SENSOR_JOB_BOARD_CMD_404, 1, {{LINK_MSG_BOARD_CMD_404, 0, nullptr}}},
    {SENSOR_JOB_BOARD_CMD_405, 1, {{LINK_MSG_BOARD_CMD_405, 0, nullptr}}},
    {SENSOR_JOB_BOARD_IDENTIFY, 1, {{LINK_MSG_BOARD_IDENTITY, 0, nullptr}}},
    {SENSOR_JOB_BOARD_MODE_0, 1, {{LINK_MSG_BOARD_SET_MODE, 0, nullptr}}},
    {SENSOR_JOB_BOARD_MODE_1, 1, {{LINK_MSG_BOARD_SET_MODE, 1, nullptr}}},
    {SENSOR_JOB_BOARD_CMD_408, 1, {{LINK_MSG_BOARD_CMD_408, 0, nullptr}}},
    {SENSOR_JOB_BOARD_EE_READ, 1, {{LINK_MSG_BOARD_EE_READ, 0, nullptr}}},
    {SENSOR_JOB_BOARD_EE_WRITE, 1, {{LINK_MSG_BOARD_EE_WRITE, 0, nullptr}}},
    {SENSOR_JOB_BOARD_CMD_411, 1, {{LINK_MSG_BOARD_CMD_411, 0, nullptr}}},
    {SENSOR_JOB_BOARD_CMD_412, 1, {{LINK_MSG_BOARD_CMD_412, 0, nullptr}}},
    {SENSOR_JOB_ANALOG_SETUP, 1, {{LINK_MSG_ANALOG_SETUP, 0, nullptr}}},
    {SENSOR_JOB_READ_ANALOG, 1, {{LINK_MSG_ANALOG_READ, 0, SENSOR_JOB_AnalogReadDone}}},
    {SENSOR_JOB_METER_SAVE,
     2,
     {{LINK_MSG_ELCAL_SAVE, 0, SENSOR_JOB_MeterSaveDone}, {LINK_MSG_ELCAL_READ, 0, nullptr}}},
    {SENSOR_JOB_METER_START,
     4,
     {{LINK_MSG_ELCAL_START, 0, nullptr},
      {LINK_MSG_ANALOG_READ, 0, nullptr},
      {LINK_MSG_ANALOG_READ, 0, nullptr},
      {LINK_MSG_ANALOG_READ, 0, SENSOR_JOB_MeterStartDone}}},
    {SENSOR_JOB_METER_POINT, 1, {{LINK_MSG_ELCAL_POINT, 0, SENSOR_JOB_MeterPointDone}}},
    {SENSOR_JOB_METER_COMPUTE, 1, {{LINK_MSG_ELCAL_POINT, 0, SENSOR_JOB_MeterComputeDone}}},
    {SENSOR_JOB_METER_READ, 1, {{LINK_MSG_ELCAL_READ, 0, nullptr}}},
    {SENSOR_JOB_METER_RESET,
     2,
     {{LINK_MSG_ELCAL_RESET, 0, nullptr}, {LINK_MSG_ELCAL_READ, 0, nullptr}}},
    {SENSOR_JOB_ANALOG_DETECT, 1, {{LINK_MSG_ANALOG_SETUP, 0, SENSOR_JOB_AnalogDetectDone}}},
    {SENSOR_JOB_ANALOG_START,
     2,
     {{LINK_MSG_ANALOG_SETUP, 0, nullptr},
      {LINK_MSG_ANALOG_READ, 0, SENSOR_JOB_StepDoneOnSuccess}}},
};
// Compile-time check that each row's job field equals its index, so adding a row out of order
// fails the build.
static_assert([] {
    for (std::uint16_t job = 0; job < kListedJobs; ++job) {
        if (kJobRows[job].job != job) {
            return false;
        }
    }
    return true;
}());

// Adapts the shared builder to the table's builder signature by fixing the job number as a
// template argument; the second parameter is ignored.
template <std::uint16_t Job>
std::uint8_t BuildListed(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                         LinkJobItem* items, std::uint16_t* hold_off) {
    return SENSOR_JOB_BuildBoardOrAnalog(Job, key, item_count, items, hold_off);
}

constexpr LinkJobBuilderTable MakeBuilderTable() {
    LinkJobBuilderTable table{};
    // A fold expression fills builders 0 to 19 with BuildListed<0> to BuildListed<19>.
    [&table]<std::size_t... Job>(std::index_sequence<Job...>) {
        ((table.builders[Job] = BuildListed<Job>), ...);
    }
    (std::make_index_sequence<kListedJobs>{});
    // Job numbers not assigned here stay as table{} value-initialised them.
    table.builders[SENSOR_JOB_MARKER_1] = SENSOR_JOB_BuildMarker;
    table.builders[SENSOR_JOB_MARKER_2] = SENSOR_JOB_BuildMarker;
    table.builders[SENSOR_JOB_MARKER_0] = SENSOR_JOB_BuildMarker;
    table.builders[SENSOR_JOB_MEM_STEP_DONE] = SENSOR_JOB_BuildStepDone;
    table.builders[SENSOR_JOB_MEM_FIRST_READ] = SENSOR_JOB_BuildMemFirstRead;
    table.builders[SENSOR_JOB_MEM_CYCLIC_READ] = SENSOR_JOB_BuildMemCyclicRead;
    table.builders[SENSOR_JOB_MEM_EXTRA_READ] = SENSOR_JOB_BuildMemExtraRead;
    table.builders[SENSOR_JOB_MEM_HOURLY_READ] = SENSOR_JOB_BuildMemHourlyRead;
    table.builders[SENSOR_JOB_MEM_DETECT] = SENSOR_JOB_BuildMemDetect;
    table.builders[SENSOR_JOB_MEM_READ_IDENTITY] = SENSOR_JOB_BuildMemReadIdentity;
    table.builders[SENSOR_JOB_MEM_READ_ID_PAGES] = SENSOR_JOB_BuildMemReadIdPages;
    table.builders[SENSOR_JOB_MEM_READ_OPTION_BLOCK] = SENSOR_JOB_BuildMemReadOptionBlock;
    table.builders[SENSOR_JOB_MEM_READ_INSTALLATION] = SENSOR_JOB_BuildMemReadInstallation;
    table.builders[SENSOR_JOB_MEM_READ_INST_PAGES] = SENSOR_JOB_BuildMemReadInstPages;
    table.builders[SENSOR_JOB_MEM_DETECT_ONLY] = SENSOR_JOB_BuildMemDetectOnly;
    table.builders[SENSOR_JOB_MEM_READ_ALL] = SENSOR_JOB_BuildMemReadAll;
    table.builders[SENSOR_JOB_MEM_READ_LOG] = SENSOR_JOB_BuildMemReadLog;
    table.builders[SENSOR_JOB_WRITE_PARAMS_MEM] = SENSOR_JOB_BuildWriteParamsMem;
    table.builders[SENSOR_JOB_MEM_PLAIN_READ] = SENSOR_JOB_BuildMemPlainRead;
    table.builders[SENSOR_JOB_O3_START] = SENSOR_JOB_BuildO3Start;
    table.builders[SENSOR_JOB_O3_STATE_READ] = SENSOR_JOB_BuildO3StateRead;
    table.builders[SENSOR_JOB_WRITE_CAL_MEM] = SENSOR_JOB_BuildWriteCalMem;
    table.builders[SENSOR_JOB_WRITE_STATS_MEM] = SENSOR_JOB_BuildWriteStatsMem;
    table.builders[SENSOR_JOB_WRITE_VALUES_MEM] = SENSOR_JOB_BuildWriteValuesMem;
    table.builders[SENSOR_JOB_CMD_STEP_DONE] = SENSOR_JOB_BuildStepDone;
    table.builders[SENSOR_JOB_CMD_FIRST_READ] = SENSOR_JOB_BuildCmdFirstRead;
    table.builders[SENSOR_JOB_CMD_CYCLIC_READ] = SENSOR_JOB_BuildCmdCyclicRead;
    table.builders[SENSOR_JOB_CMD_IDENTIFY] = SENSOR_JOB_BuildCmdIdentify;
    table.builders[SENSOR_JOB_CMD_VERSION] = SENSOR_JOB_BuildCmdVersion;
    table.builders[SENSOR_JOB_CMD_IDENTIFY_ONLY] = SENSOR_JOB_BuildCmdIdentifyOnly;
    table.builders[SENSOR_JOB_CMD_READ_SETTINGS] = SENSOR_JOB_BuildCmdReadSettings;
    table.builders[SENSOR_JOB_CMD_READ_CALDATA] = SENSOR_JOB_BuildCmdReadCalData;
    table.builders[SENSOR_JOB_CMD_FIRST_VALUES] = SENSOR_JOB_BuildCmdFirstValues;
    table.builders[SENSOR_JOB_WRITE_PARAMS_CMD] = SENSOR_JOB_BuildWriteParamsCmd;
    table.builders[SENSOR_JOB_CMD_PLAIN_READ] = SENSOR_JOB_BuildCmdPlainRead;
    table.builders[SENSOR_JOB_COND_SAVE_ELCAL] = SENSOR_JOB_BuildCondSaveElCal;
    table.builders[SENSOR_JOB_WRITE_CAL_CMD] = SENSOR_JOB_BuildWriteCalCmd;
    table.builders[SENSOR_JOB_CMD_CAL_COMPUTE] = SENSOR_JOB_BuildCmdCalCompute;
    table.builders[SENSOR_JOB_CMD_READ_CALINFO] = SENSOR_JOB_BuildCmdReadCalInfo;
    table.builders[SENSOR_JOB_CMD_RESET_STATS] = SENSOR_JOB_BuildCmdResetStats;
    table.builders[SENSOR_JOB_CMD_READ_STATS] = SENSOR_JOB_BuildCmdReadStats;
    table.builders[SENSOR_JOB_COND_READ_G098] = SENSOR_JOB_BuildCondReadG098;
    table.builders[SENSOR_JOB_TDL_FILE_OPEN] = SENSOR_JOB_BuildTdlFileOpen;
    table.builders[SENSOR_JOB_TDL_FILE_STEP2] = SENSOR_JOB_BuildTdlFileStep2;
    table.builders[SENSOR_JOB_TDL_FILE_STEP3] = SENSOR_JOB_BuildTdlFileStep3;
    table.builders[SENSOR_JOB_TDL_FILE_CHUNK] = SENSOR_JOB_BuildTdlFileChunk;
    table.builders[SENSOR_JOB_TDL_FILE_CLOSE] = SENSOR_JOB_BuildTdlFileClose;
    return table;
}

std::uint8_t ChannelOf(std::uint8_t key);
void PostCalCommand(std::uint32_t command, std::uint8_t channel, std::uint32_t status);
void PostChannelEvent(std::uint8_t channel, std::uint32_t code, std::uint32_t argument);
std::uint8_t CalState();

}  // namespace

// Built during constant evaluation, so the table is complete before any dynamic initialisation
// runs.
constinit const LinkJobBuilderTable SensorJobBuilderTable = MakeBuilderTable();

std::uint8_t SensorRefreshPending[APP_CHANNEL_CHANNEL_MAX];
std::uint8_t ElecCalActiveFlags[APP_CHANNEL_CHANNEL_MAX][2];
std::uint8_t PharmaVerifyActive[APP_CHANNEL_CHANNEL_MAX];

// Returns 1 on every path; failure shows only as an item count of 0, which is set before any other
// check.
std::uint8_t SENSOR_JOB_BuildBoardOrAnalog(std::uint16_t job, std::uint8_t key,
                                           std::uint8_t* item_count, LinkJobItem* items,
                                           std::uint16_t* hold_off) {
    if (item_count == nullptr) {
        return 1;
    }
    *item_count = 0;
    if (job >= kListedJobs || items == nullptr) {
        return 1;
    }
    // This runs before the row is copied, so the item is reset even though the job's only message
    // is the analog setup.
    if (job == SENSOR_JOB_ANALOG_DETECT) {
        const std::uint8_t channel = ChannelOf(key);
        if (channel != APP_CHANNEL_CHANNEL_NONE) {
            APP_DATA_Set(kAnalogType, channel, &kNoSensorType, sizeof kNoSensorType);
        }
    }
    const JobRow& row = kJobRows[job];
    for (std::uint8_t i = 0; i < row.item_count; ++i) {
        // Repeat and retry budget are always 0; only the message, argument and completion come
        // from the row.
        items[i] = LinkJobItem{.repeat = 0,
                               .retry_budget = 0,
                               .message_id = row.items[i].message_id,
                               .argument = row.items[i].argument,
                               .completion = row.items[i].completion};
    }
    *item_count = row.item_count;
    if (hold_off != nullptr) {
        *hold_off = 0;
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildMarker(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                    LinkJobItem*, std::uint16_t*) {
    // A key that maps to no channel clears nothing, and the job still ends with no items.
    const std::uint8_t channel = ChannelOf(key);
    if (channel != APP_CHANNEL_CHANNEL_NONE) {
        SensorRefreshPending[channel] = 0;
    }
    if (item_count != nullptr) {
        *item_count = 0;
    }
    return 1;
}

std::uint8_t SENSOR_JOB_BuildStepDone(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                      LinkJobItem*, std::uint16_t*) {
    // Queues a step-done event for the key's channel and sends no message.
    PostChannelEvent(ChannelOf(key), CHANNEL_EVENT_STEP_DONE, 0);
    if (item_count != nullptr) {
        *item_count = 0;
    }
    return 1;
}

// Any outcome other than accepted or rejected is reported as no answer.
std::uint32_t SENSOR_JOB_CalStatusOf(std::uint8_t outcome) {
    switch (outcome) {
        case LINK_OUTCOME_ACCEPTED:
            return CAL_STATUS_DONE;
        case LINK_OUTCOME_REJECTED:
            return CAL_STATUS_REJECTED;
        default:
            return CAL_STATUS_NO_ANSWER;
    }
}

void SENSOR_JOB_AnalogReadDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ChannelOf(key);
    if (outcome != LINK_OUTCOME_ACCEPTED || channel == APP_CHANNEL_CHANNEL_NONE) {
        return;
    }
    // Example: channel 2 sets bit 0x0004 in the mask before the data-ready trigger is queued.
    PendingChannelMask = static_cast<std::uint16_t>(PendingChannelMask | 1U << channel);
    APP_QUEUE_PutDataReady(AppEvent{.code = PERIODIC_TRIGGER}, channel);
}

void SENSOR_JOB_MeterSaveDone(std::uint8_t key, std::uint8_t outcome) {
    std::uint32_t status = CAL_STATUS_NO_ANSWER;
    if (outcome == LINK_OUTCOME_ACCEPTED) {
        // The save counts as done only when the calibration state reads 0; the record and compute
        // callbacks expect 2 and 1 instead.
        status = CalState() == 0 ? CAL_STATUS_DONE : CAL_STATUS_REJECTED;
    }
    PostCalCommand(CAL_CMD_SAVECAL, ChannelOf(key), status);
}

void SENSOR_JOB_MeterStartDone(std::uint8_t key, std::uint8_t outcome) {
    // Attached to the fourth item of the SENSOR_JOB_METER_START row, after the start message and
    // three analog reads.
    PostCalCommand(CAL_CMD_START, ChannelOf(key),
                   outcome == LINK_OUTCOME_ACCEPTED ? CAL_STATUS_DONE : CAL_STATUS_NO_ANSWER);
}

void SENSOR_JOB_MeterPointDone(std::uint8_t key, std::uint8_t outcome) {
    std::uint32_t status = CAL_STATUS_NO_ANSWER;
    if (outcome == LINK_OUTCOME_ACCEPTED) {
        status = CalState() == 2 ? CAL_STATUS_DONE : CAL_STATUS_REJECTED;
    }
    PostCalCommand(CAL_CMD_RECORDPOINT, ChannelOf(key), status);
}

void SENSOR_JOB_MeterComputeDone(std::uint8_t key, std::uint8_t outcome) {
    std::uint32_t status = CAL_STATUS_NO_ANSWER;
    if (outcome == LINK_OUTCOME_ACCEPTED) {
        status = CalState() == 1 ? CAL_STATUS_DONE : CAL_STATUS_REJECTED;
    }
    PostCalCommand(CAL_CMD_DOCAL, ChannelOf(key), status);
}

void SENSOR_JOB_AnalogDetectDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ChannelOf(key);
    if (outcome != LINK_OUTCOME_ACCEPTED || channel == APP_CHANNEL_CHANNEL_NONE) {
        return;
    }
    float resistance = 0;
    APP_DATA_Get(kResistance, channel, &resistance, sizeof resistance);
    // Example: 400000 ohms reports 1; exactly 350000 reports 3.
    PostChannelEvent(channel, CHANNEL_EVENT_PROBE_RESULT,
                     resistance > kOpenInput ? kProbeNoSensor : kProbeIdentified);
}

void SENSOR_JOB_StepDoneOnSuccess(std::uint8_t key, std::uint8_t outcome) {
    // Unlike SENSOR_JOB_BuildStepDone, no event is posted unless the item was accepted.
    if (outcome == LINK_OUTCOME_ACCEPTED) {
        PostChannelEvent(ChannelOf(key), CHANNEL_EVENT_STEP_DONE, 0);
    }
}

void SENSOR_JOB_Initialize() {
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        SensorRefreshPending[channel] = 0;
        ElecCalActiveFlags[channel][SENSOR_ELCAL_FLAG_WIZARD] = 0;
        ElecCalActiveFlags[channel][SENSOR_ELCAL_FLAG_METER] = 0;
        PharmaVerifyActive[channel] = 0;
    }
    SENSOR_JOB_InitializeMem();
    SENSOR_JOB_InitializeCmd();
}

namespace {

std::uint8_t ChannelOf(std::uint8_t key) {
    // Any channel number at or above APP_CHANNEL_CHANNEL_MAX becomes APP_CHANNEL_CHANNEL_NONE,
    // which every caller here checks before indexing a per-channel array.
    const std::uint8_t channel = APP_CHANNEL_GetPositionChannel(key);
    return channel < APP_CHANNEL_CHANNEL_MAX ? channel : APP_CHANNEL_CHANNEL_NONE;
}

void PostCalCommand(std::uint32_t command, std::uint8_t channel, std::uint32_t status) {
    if (channel == APP_CHANNEL_CHANNEL_NONE) {
        return;
    }
    // The channel and status travel in the first two arguments, and the third marks the electrical
    // meter calibration class.
    APP_QUEUE_Put(&CalCommandQueue, AppEvent{.code = command,
                                             .argument1 = channel,
                                             .argument2 = status,
                                             .argument3 = CAL_CLASS_METER_ELECTRICAL});
}

void PostChannelEvent(std::uint8_t channel, std::uint32_t code, std::uint32_t argument) {
    if (channel == APP_CHANNEL_CHANNEL_NONE) {
        return;
    }
    // Posts with APP_QUEUE_TryPut into the channel's own ring, unlike PostCalCommand, which uses
    // APP_QUEUE_Put on the shared calibration queue.
    APP_QUEUE_TryPut(&ChannelEventRing[channel], AppEvent{.code = code, .argument1 = argument});
}

std::uint8_t CalState() {
    std::uint8_t state = 0;
    // Returns 0 unless APP_DATA_Get writes the state.
    APP_DATA_Get(kCalState, 0, &state, sizeof state);
    return state;
}

}  // namespace
