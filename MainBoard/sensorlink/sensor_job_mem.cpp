/*
 * Builds and completes the link jobs of the memory sensors (kind LINK_KIND_MEMORY_SENSOR):
 * calibration-page reads, the identification chain, parameter, calibration, statistics and value
 * writes, and the ozone start-up countdown. Each builder wraps its out-parameters in Items, queues
 * page or block messages with retry budget 2 and returns 1; a missing channel leaves the list
 * empty. Completions turn the link outcome into channel events, cal commands, data-ready marks or
 * a follow-up job through RequestJob. Identification runs detect, identity pages, extra pages,
 * option block, installation page and installation pages, then read-all. CalSaveProgress and the
 * per-channel ozone countdown are the shared state.
 */
#include "sensor_job_mem.h"

#include <cstring>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_topology.h"
#include "sensor_job.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_identity.h"
#include "sensor_mem_read.h"
#include "sensor_mem_readall.h"
#include "sensor_mem_write.h"
#include "sensor_msg.h"
#include "sensor_services.h"
#include "sensor_type.h"

// Progress of a calibration save. BuildWriteCalMem resets it for extended records, with
// pages_total set to the dirty-page count. Each accepted page write adds one, but only while
// SaveProgressCounts holds (detected pH/ORP and extended). Example: 3 dirty pages give total 3,
// and done reaches 3 after the last write.
CalSaveProgressRecord CalSaveProgress{};

namespace {

// Retry budget that Items::Add gives every item of this file.
constexpr std::uint8_t kRetryBudget = 2;
// Set by WritePages only when at least one write was queued; 3 ticks of 20 ms is 60 ms.
constexpr std::uint16_t kWriteHoldOff = 3;  // 20 ms ticks
// The first-read job queues this many calibration reads; only the fourth carries
// SENSOR_JOB_MemFirstReadDone.
constexpr std::uint8_t kReadsOfFirstRead = 4;
// The identity read covers pages 0 to 15; page 15 carries the completion.
constexpr std::uint8_t kIdentityPages = 16;
// MemDetectDone stores zeros into this page before the identity read; BuildMemReadInstallation
// reads it.
constexpr std::uint16_t kInstallPage = 29;
constexpr std::uint16_t kPage13 = 13;
constexpr std::uint16_t kPage30 = 30;
constexpr std::uint16_t kPage65 = 65;
constexpr std::uint8_t kOzoneClass18 = 2;  // SensorRecord sub-kind of a class-18 ozone sensor
// Probe-result argument posted by MemDetectDone once the detect reply leaves sensor byte 17 at 1.
constexpr std::uint32_t kProbeSensorPresent = 2;
// Probe-result argument posted by ReadAllAndFinish at the end of the identification chain.
constexpr std::uint32_t kProbeIdentified = 3;
// Ozone countdown. BuildO3Start loads 253 and writes 255 to item 10; once startup_flag is 3,
// O3StateRead writes 255 on the reads at 253, 252 and 251, writes 15 at 250 and moves the flag to
// 4, then writes the countdown itself (249, 248 ...) and clears the flag at 0.
constexpr std::uint16_t kOzoneStartCountdown = 253;
constexpr std::uint16_t kOzoneSettledAt = 250;
constexpr std::uint16_t kOzoneWaiting = 255;
constexpr std::uint16_t kOzoneSettledValue = 15;
// Loaded into the poll record's high_temp_seconds when a pending page-13 read completes.
constexpr std::uint32_t kHighTempResetSeconds = 86400;

// One countdown per channel. The accessors check the range; O3StateRead indexes it directly after
// ActingChannel has ruled out NONE.
std::uint16_t g_ozone_countdown[APP_CHANNEL_CHANNEL_MAX];

// ---- channel and sensor -------------------------------------------------------------------

std::uint8_t ChannelOf(std::uint8_t key) {
    // Out-of-range positions map to APP_CHANNEL_CHANNEL_NONE, which every builder and completion
    // tests before it touches per-channel arrays.
    const std::uint8_t channel = APP_CHANNEL_GetPositionChannel(key);
    return channel < APP_CHANNEL_CHANNEL_MAX ? channel : APP_CHANNEL_CHANNEL_NONE;
}
// 0 when the channel has no runtime, so no type-specific branch matches.
std::uint8_t DetectedType(std::uint8_t channel) {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    return runtime != nullptr ? runtime->detected_type : 0;
}
const SensorRecord* Record(std::uint8_t key) {
    return APP_CHANNEL_GetPositionRecord(key);
}
// Extended layout: installation bytes 0..2 are {2,1,1} or {2,1,4}. It picks calibration page 64
// instead of 16, gates the page-30 and page-65 handling, and starts save-progress counting.
bool IsExtended(const SensorRecord* record) {
    const std::uint8_t* block = record->installation;
    return block[0] == 2 && block[1] == 1 && (block[2] == 1 || block[2] == 4);
}
// Block sensor: installation bytes {1,1,4}, the little-endian word in bytes 4-5 equal to 1 (byte 4
// = 1, byte 5 = 0), and a record type of pH/ORP.
bool IsBlockSensor(const SensorRecord* record) {
    const std::uint8_t* block = record->installation;
    const std::uint16_t word = static_cast<std::uint16_t>(block[4] | block[5] << 8);
    return block[0] == 1 && block[1] == 1 && block[2] == 4 && word == 1 &&
           record->sensor_type == SENSOR_TYPE_PH_ORP;
}
// Types whose read and write paths end with SENSOR_LINK_SetupDiagnostics.
bool HasDiagnostics(std::uint8_t sensor_type) {
    return IsPhClass(sensor_type) || IsAmperometricO2(sensor_type) || sensor_type == SENSOR_TYPE_O3;
}
// Needs the detected type, the record type and sub_kind 2 together; a record alone or a detection
// alone is not enough.
bool IsClass18Ozone(std::uint8_t channel, const SensorRecord* record) {
    return DetectedType(channel) == SENSOR_TYPE_O3 && record->sensor_type == SENSOR_TYPE_O3 &&
           record->sub_kind == kOzoneClass18;
}
// Reads one byte item of the channel's sensor block. Items 17, 41 and 42 steer identification and
// the extra reads.
std::uint8_t SensorByte(std::uint8_t channel, std::uint16_t index) {
    std::uint8_t value = 0;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index), channel, &value,
                 sizeof value);
    return value;
}
// Stores value with sizeof(T) bytes, so callers pass a T that matches the item type (uint16_t with
// DD_TYPE_U16, float with DD_TYPE_FLOAT, uint8_t with DD_TYPE_BYTE).
template <typename T>
void Set(std::uint8_t block, std::uint8_t type, std::uint16_t index, std::uint8_t channel,
         T value) {
    APP_DATA_Set(APP_DATA_ItemId(block, type, index), channel, &value, sizeof value);
}

// ---- posting ------------------------------------------------------------------------------

void PostChannelEvent(std::uint8_t channel, std::uint32_t code, std::uint32_t argument) {
    // Indexes ChannelEventRing by channel, so channel must be a real channel, never NONE.
    APP_QUEUE_TryPut(&ChannelEventRing[channel], AppEvent{.code = code, .argument1 = argument});
}
// Every cal command from this file carries class CAL_CLASS_SENSOR; argument2 is the status (run,
// done or a failure status).
void PostCalCommand(std::uint32_t command, std::uint8_t channel, std::uint32_t status) {
    APP_QUEUE_Put(&CalCommandQueue, AppEvent{.code = command,
                                             .argument1 = channel,
                                             .argument2 = status,
                                             .argument3 = CAL_CLASS_SENSOR});
}
// Sets the channel's bit in PendingChannelMask and queues a PERIODIC_TRIGGER data-ready event for
// it; channel 3 sets bit 0x0008.
void MarkDataReady(std::uint8_t channel) {
    PendingChannelMask = static_cast<std::uint16_t>(PendingChannelMask | 1U << channel);
    APP_QUEUE_PutDataReady(AppEvent{.code = PERIODIC_TRIGGER}, channel);
}
// Follow-up jobs are always of the memory-sensor kind and reuse the same key; this is how the
// identification steps chain.
void RequestJob(std::uint16_t job, std::uint8_t key) {
    APP_LINK_QueueRequest(APP_LINK_MakeRequest(job, LINK_KIND_MEMORY_SENSOR, key));
}

// ---- items --------------------------------------------------------------------------------

class Items {
  public:
    // Zeroes the item count and hold-off first, so a builder that returns early queues nothing and
    // asks for no hold-off.
    Items(std::uint8_t* count, LinkJobItem* items, std::uint16_t* hold_off)
        : count_(count), items_(items), hold_off_(hold_off) {
        if (count_ != nullptr)
            *count_ = 0;
        if (hold_off_ != nullptr)
            *hold_off_ = 0;
    }
    bool Usable() const { return count_ != nullptr && items_ != nullptr; }
    void Add(std::uint16_t message, std::uint32_t argument, LinkCompletion completion) {
        // Silently drops items past APP_LINK_BUILD_MAX or when the output pointers are null;
        // repeat is always 0.
        if (!Usable() || *count_ >= APP_LINK_BUILD_MAX)
            return;
        items_[(*count_)++] = LinkJobItem{.repeat = 0,
                                          .retry_budget = kRetryBudget,
                                          .message_id = message,
                                          .argument = argument,
                                          .completion = completion};
    }
    // The argument of a page read is the page number itself.
    void Read(std::uint16_t page, LinkCompletion completion = nullptr) {
        Add(LINK_MSG_MEM_READ_PAGE, page, completion);
    }
    // The last item gets last, the others others.
    void ReadPages(const std::uint16_t* pages, std::uint8_t count, LinkCompletion last) {
        // With count 3, pages[0] and pages[1] get no completion and pages[2] gets last; count 0
        // queues nothing.
        for (std::uint8_t i = 0; i < count; ++i)
            Read(pages[i], i + 1 == count ? last : nullptr);
    }
    // One write per dirty page of channel; the hold-off only when any was queued.
    void WriteDirtyPages(std::uint8_t channel, LinkCompletion last, LinkCompletion others) {
        // A zero return from ListDirtyPages queues nothing and leaves the hold-off at 0.
        std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
        std::uint8_t count = 0;
        if (SENSOR_MEM_ListDirtyPages(channel, &count, pages, std::size(pages)) == 0)
            return;
        WritePages(pages, count, last, others);
    }
    void WritePages(const std::uint16_t* pages, std::uint8_t count, LinkCompletion last,
                    LinkCompletion others) {
        // Example with count 2: the first write gets others, the second gets last. So a
        // calibration save reports each page through others and the end through last.
        for (std::uint8_t i = 0; i < count; ++i)
            Add(LINK_MSG_MEM_WRITE_PAGE, pages[i], i + 1 == count ? last : others);
        if (count > 0 && hold_off_ != nullptr)
            *hold_off_ = kWriteHoldOff;
    }
    std::uint8_t Count() const { return count_ != nullptr ? *count_ : 0; }

  private:
    std::uint8_t* count_;
    LinkJobItem* items_;
    std::uint16_t* hold_off_;
};

// One read of the calibration page (block sensors: data block 1 while the detected type is 0).
void AddCalibrationRead(Items& items, std::uint8_t key, std::uint8_t channel,
                        LinkCompletion completion) {
    // Block sensors take the calibration from data block SENSOR_MEM_BLOCK_PH_CAL, and only while
    // the detected type is pH/ORP; any other detected type queues nothing, so no completion will
    // run. Other records read page 64 when extended, else page 16.
    const SensorRecord* record = Record(key);
    if (IsBlockSensor(record)) {
        if (DetectedType(channel) == SENSOR_TYPE_PH_ORP)
            items.Add(LINK_MSG_MEM_READ_BLOCK, SENSOR_MEM_BLOCK_PH_CAL, completion);
        return;
    }
    items.Read(IsExtended(record) ? 64 : 16, completion);
}

// ---- identification -----------------------------------------------------------------------

void ClearInstallation(std::uint8_t key) {
    // Zeroing the installation makes IsExtended and IsBlockSensor false, and makes BuildMemReadAll
    // skip the installation block (byte 0 is no longer 1).
    SensorRecord* record = APP_CHANNEL_GetPositionRecord(key);
    std::memset(record->installation, 0, sizeof record->installation);
}

// Ends the identification chain: reads all data, then posts probe result 3.
void ReadAllAndFinish(std::uint8_t channel, std::uint8_t key) {
    SENSOR_MEM_ReadAll(channel, key);
    PostChannelEvent(channel, CHANNEL_EVENT_PROBE_RESULT, kProbeIdentified);
}

// After the identity and its pages: the option block, the installation page, or read-all.
void ContinueWithOptions(std::uint8_t channel, std::uint8_t key) {
    // Option bit 1 is tested first and wins over the general option bit; with neither, the
    // installation is cleared and the chain ends here.
    if (SENSOR_MEM_CheckOptionBit(channel, 1) != 0) {
        RequestJob(SENSOR_JOB_MEM_READ_OPTION_BLOCK, key);
    } else if (SENSOR_MEM_GetOptionBit(channel) != 0) {
        RequestJob(SENSOR_JOB_MEM_READ_INSTALLATION, key);
    } else {
        ClearInstallation(key);
        ReadAllAndFinish(channel, key);
    }
}

// The channel of key when the completion is to act (outcome 0, a channel), else none.
std::uint8_t ActingChannel(std::uint8_t key, std::uint8_t outcome) {
    // Returns NONE on any outcome other than accepted, so completions built on it ignore failed
    // items entirely.
    return outcome == LINK_OUTCOME_ACCEPTED ? ChannelOf(key) : APP_CHANNEL_CHANNEL_NONE;
}

// Progress is counted only for extended pH/ORP sensors, though BuildWriteCalMem resets it for any
// extended record.
bool SaveProgressCounts(std::uint8_t channel, std::uint8_t key) {
    return DetectedType(channel) == SENSOR_TYPE_PH_ORP && IsExtended(Record(key));
}

}  // namespace

// 0 for an out-of-range channel.
std::uint16_t SENSOR_JOB_GetOzoneCountdown(std::uint8_t channel) {
    return channel < APP_CHANNEL_CHANNEL_MAX ? g_ozone_countdown[channel] : 0;
}

// Out-of-range channels are ignored.
void SENSOR_JOB_SetOzoneCountdown(std::uint8_t channel, std::uint16_t value) {
    if (channel < APP_CHANNEL_CHANNEL_MAX)
        g_ozone_countdown[channel] = value;
}

// Clears the save progress and every ozone countdown.
void SENSOR_JOB_InitializeMem() {
    CalSaveProgress = {};
    for (std::uint16_t& countdown : g_ozone_countdown)
        countdown = 0;
}

// ---- builders ----------------------------------------------------------------------------------

std::uint8_t SENSOR_JOB_BuildMemFirstRead(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    // Queues four calibration reads (for example 16, 16, 16, 16 on a plain record) with the
    // completion on the fourth. A block sensor whose detected type is not pH/ORP gets no items, so
    // neither STEP_DONE nor data ready follows.
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE || !out.Usable())
        return 1;
    for (std::uint8_t i = 0; i < kReadsOfFirstRead; ++i) {
        AddCalibrationRead(out, key, channel,
                           i + 1 == kReadsOfFirstRead ? SENSOR_JOB_MemFirstReadDone : nullptr);
    }
    return 1;
}

// One calibration read whose completion loads the data and may chain the extra read.
std::uint8_t SENSOR_JOB_BuildMemCyclicRead(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                           LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel != APP_CHANNEL_CHANNEL_NONE)
        AddCalibrationRead(out, key, channel, SENSOR_JOB_MemCalReadDone);
    return 1;
}

// Bit 0 of byte 42 queues page 65 and bit 7 of byte 41 queues page 13; both can be set, and page
// 65 then goes first. Each of these completions marks data ready.
std::uint8_t SENSOR_JOB_BuildMemExtraRead(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    if ((SensorByte(channel, 42) & 0x01u) != 0)
        out.Read(kPage65, SENSOR_JOB_MemPage65Done);
    if ((SensorByte(channel, 41) & 0x80u) != 0)
        out.Read(kPage13, SENSOR_JOB_MemPage13Done);
    return 1;
}

// Page 13 is read here with SENSOR_JOB_MemCalReadDone, not MemPage13Done, so the pending page-13
// reset does not run on this path.
std::uint8_t SENSOR_JOB_BuildMemHourlyRead(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                           LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    if (ChannelOf(key) == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    out.Read(kPage13, SENSOR_JOB_MemCalReadDone);
    if (IsExtended(Record(key)))
        out.Read(kPage30, SENSOR_JOB_MemPage30Done);
    return 1;
}

// A single detect message with argument 0; its completion starts the identification chain.
std::uint8_t SENSOR_JOB_BuildMemDetect(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                       LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    if (ChannelOf(key) != APP_CHANNEL_CHANNEL_NONE)
        out.Add(LINK_MSG_MEM_DETECT, 0, SENSOR_JOB_MemDetectDone);
    return 1;
}

// Skipped while sensor byte 17 is 0; otherwise reads pages 0 to 15.
std::uint8_t SENSOR_JOB_BuildMemReadIdentity(std::uint8_t key, std::uint8_t,
                                             std::uint8_t* item_count, LinkJobItem* items,
                                             std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE || SensorByte(channel, 17) == 0)
        return 1;
    for (std::uint16_t page = 0; page < kIdentityPages; ++page)
        out.Read(page, page + 1 == kIdentityPages ? SENSOR_JOB_MemIdentityDone : nullptr);
    return 1;
}

// Reads the pages named by SENSOR_MEM_ListExtraPages, with the completion on the last.
std::uint8_t SENSOR_JOB_BuildMemReadIdPages(std::uint8_t key, std::uint8_t,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
    std::uint8_t count = 0;
    if (SENSOR_MEM_ListExtraPages(channel, &count, pages, std::size(pages)) != 0)
        out.ReadPages(pages, count, SENSOR_JOB_MemIdPagesDone);
    return 1;
}

// Option bit 1 is checked again at build time; if it is clear, the installation is zeroed here and
// no item is queued, so no completion and no read-all follow from this job.
std::uint8_t SENSOR_JOB_BuildMemReadOptionBlock(std::uint8_t key, std::uint8_t,
                                                std::uint8_t* item_count, LinkJobItem* items,
                                                std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    if (SENSOR_MEM_CheckOptionBit(channel, 1) != 0)
        out.Add(LINK_MSG_MEM_READ_BLOCK, SENSOR_MEM_BLOCK_INSTALL, SENSOR_JOB_MemOptionBlockDone);
    else
        ClearInstallation(key);
    return 1;
}

// Reads installation page 29; the completion parses it.
std::uint8_t SENSOR_JOB_BuildMemReadInstallation(std::uint8_t key, std::uint8_t,
                                                 std::uint8_t* item_count, LinkJobItem* items,
                                                 std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    if (ChannelOf(key) != APP_CHANNEL_CHANNEL_NONE)
        out.Read(kInstallPage, SENSOR_JOB_MemInstallationDone);
    return 1;
}

// Re-parses page 29 to get the page list, then reads those pages with the completion on the last.
std::uint8_t SENSOR_JOB_BuildMemReadInstPages(std::uint8_t key, std::uint8_t,
                                              std::uint8_t* item_count, LinkJobItem* items,
                                              std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    std::uint8_t block[12] = {};
    std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
    std::uint8_t count = 0;
    if (SENSOR_MEM_ReadInstallPage(channel, block, &count, pages, std::size(pages)) != 0)
        out.ReadPages(pages, count, SENSOR_JOB_MemInstPagesDone);
    return 1;
}

// The same detect message as job detect, without a completion.
std::uint8_t SENSOR_JOB_BuildMemDetectOnly(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                           LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    if (ChannelOf(key) != APP_CHANNEL_CHANNEL_NONE)
        out.Add(LINK_MSG_MEM_DETECT, 0, nullptr);
    return 1;
}

// With installation byte 0 at 1, the installation block is read and the data are taken in
// SENSOR_JOB_MemReadAllDone. Otherwise no item is queued: the installation page is copied in when
// the option bit is set and its parse succeeds, and the data are read at build time.
std::uint8_t SENSOR_JOB_BuildMemReadAll(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                        LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    SensorRecord* record = APP_CHANNEL_GetPositionRecord(key);
    if (record->installation[0] == 1) {
        out.Add(LINK_MSG_MEM_READ_BLOCK, SENSOR_MEM_BLOCK_INSTALL, SENSOR_JOB_MemReadAllDone);
        return 1;
    }
    if (SENSOR_MEM_GetOptionBit(channel) != 0) {
        std::uint8_t block[12] = {};
        std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
        std::uint8_t count = 0;
        if (SENSOR_MEM_ReadInstallPage(channel, block, &count, pages, std::size(pages)) != 0)
            std::memcpy(record->installation, block, sizeof block);
    }
    SENSOR_MEM_ReadAll(channel, key);
    SENSOR_MEM_ReadDataByType(channel, DetectedType(channel), key);
    return 1;
}

// Queues no items: it reads the log by the detected type and at once posts GETCALINFO with status
// run.
std::uint8_t SENSOR_JOB_BuildMemReadLog(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                        LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    SENSOR_MEM_ReadLogByType(channel, DetectedType(channel));
    PostCalCommand(CAL_CMD_GETCALINFO, channel, CAL_STATUS_RUN);
    return 1;
}

std::uint8_t SENSOR_JOB_BuildWriteParamsMem(std::uint8_t key, std::uint8_t,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    const std::uint8_t type = DetectedType(channel);
    // pH/ORP, pH/PNA and CO2 share one parameter writer, the four O2 types another, O3 a third;
    // any other type encodes nothing but still runs the diagnostics set-up and the log read.
    switch (type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_PH_PNA:
        case SENSOR_TYPE_CO2:
            SENSOR_MEM_WritePhParams(channel, type);
            break;
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM:
            SENSOR_MEM_WriteO2Params(channel);
            break;
        case SENSOR_TYPE_O3:
            SENSOR_MEM_WriteO3Params(channel);
            break;
        default:
            break;
    }
    if (HasDiagnostics(type))
        SENSOR_LINK_SetupDiagnostics(channel, type);
    // The pages go out only when the log read back: a failed read leaves them dirty for the next
    // write job.
    if (SENSOR_MEM_ReadLogByType(channel, type) != 0)
        out.WriteDirtyPages(channel, SENSOR_JOB_MemParamsWritten, nullptr);
    return 1;
}

// Same read as the cyclic job, without a completion.
std::uint8_t SENSOR_JOB_BuildMemPlainRead(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                          LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel != APP_CHANNEL_CHANNEL_NONE)
        AddCalibrationRead(out, key, channel, nullptr);
    return 1;
}

// Class-18 ozone only. It encodes 2 into row 10 of the O3 calibration map, writes 255 to U16 item
// 10 and loads the countdown with 253 even when encoding fails; the dirty pages go out only after
// a successful encode, and every page's completion sets startup_flag 3.
std::uint8_t SENSOR_JOB_BuildO3Start(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                     LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE || !IsClass18Ozone(channel, Record(key)))
        return 1;
    const std::uint8_t start = 2;
    const SensorFieldDescriptor* row = SENSOR_MAP_FindRow(SensorMapO3CalData, 10);
    const std::uint32_t encoded =
        row != nullptr && SENSOR_MEM_EncodeField(channel, *row, &start, sizeof start) != 0;
    Set(DD_BLOCK_SENSOR, DD_TYPE_U16, 10, channel, std::uint16_t{kOzoneWaiting});
    g_ozone_countdown[channel] = kOzoneStartCountdown;
    if (encoded != 0)
        out.WriteDirtyPages(channel, SENSOR_JOB_O3StartWritten, SENSOR_JOB_O3StartWritten);
    return 1;
}

// Same page choice as the non-block case of AddCalibrationRead, without the block-sensor check.
std::uint8_t SENSOR_JOB_BuildO3StateRead(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                         LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel != APP_CHANNEL_CHANNEL_NONE)
        out.Read(IsExtended(Record(key)) ? 64 : 16, SENSOR_JOB_O3StateRead);
    return 1;
}

// Each type group has its own writer. The O2 and O3 groups open a new log entry, rotate the log
// and read it again; class-18 ozone uses the B rotation. Types without a writer, a zero result or
// no dirty pages queue nothing.
std::uint8_t SENSOR_JOB_BuildWriteCalMem(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                         LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    const std::uint8_t type = DetectedType(channel);
    std::uint32_t written = 0;
    switch (type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_PH_PNA:
        case SENSOR_TYPE_CO2:
            written = SENSOR_MEM_WritePhCalibration(channel, type);
            break;
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM:
            SENSOR_MEM_NewO2LogEntry(channel);
            written = SENSOR_MEM_RotateO2Log(channel);
            SENSOR_MEM_ReadO2Log(channel);
            break;
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
            written = SENSOR_MEM_WriteCondCalibration(channel);
            break;
        case SENSOR_TYPE_O3: {
            SENSOR_MEM_NewO3LogEntry(channel);
            const bool class18 = Record(key)->sub_kind == kOzoneClass18;
            written = class18 ? SENSOR_MEM_RotateO3LogB(channel) : SENSOR_MEM_RotateO3Log(channel);
            SENSOR_MEM_ReadLogByType(channel, type);  // the class's log read
            break;
        }
        default:
            return 1;  // no writer
    }
    if (written == 0)
        return 1;
    std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
    std::uint8_t count = 0;
    if (SENSOR_MEM_ListDirtyPages(channel, &count, pages, std::size(pages)) == 0)
        return 1;
    // Only extended records reset the progress; its total is the number of pages about to be
    // written.
    if (IsExtended(Record(key))) {
        CalSaveProgress.pages_done = 0;
        CalSaveProgress.pages_total = count;
    }
    out.WritePages(pages, count, SENSOR_JOB_WriteCalMemDone, SENSOR_JOB_WriteCalMemPageDone);
    return 1;
}

// Sensor data written by type; the dirty pages go out without any completion.
std::uint8_t SENSOR_JOB_BuildWriteStatsMem(std::uint8_t key, std::uint8_t, std::uint8_t* item_count,
                                           LinkJobItem* items, std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    if (SENSOR_MEM_WriteSensorData(channel, DetectedType(channel)) != 0)
        out.WriteDirtyPages(channel, nullptr, nullptr);
    return 1;
}

// Extended pH/ORP writes its selection; amperometric O2 encodes float item 48 into row 6 of the O2
// data map; O3 encodes float item 60 into row 8 of the O3 data map. A plain pH/ORP record matches
// none of these and writes nothing.
std::uint8_t SENSOR_JOB_BuildWriteValuesMem(std::uint8_t key, std::uint8_t,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off) {
    Items out(item_count, items, hold_off);
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return 1;
    const std::uint8_t type = DetectedType(channel);
    const auto encode_sensor_float = [&](const SensorFieldDescriptor* row, std::uint16_t item) {
        float value = 0.0f;
        APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item), channel, &value,
                     sizeof value);
        return row != nullptr && SENSOR_MEM_EncodeField(channel, *row, &value, sizeof value) != 0;
    };
    bool encoded = false;
    if (type == SENSOR_TYPE_PH_ORP && IsExtended(Record(key))) {
        encoded = SENSOR_MEM_WritePhSelection(channel) != 0;
    } else if (IsAmperometricO2(type)) {
        encoded = encode_sensor_float(SENSOR_MAP_FindRow(SensorMapO2Data, 6), 48);
    } else if (type == SENSOR_TYPE_O3) {
        encoded = encode_sensor_float(SENSOR_MAP_FindRow(SensorMapO3Data, 8), 60);
    }
    if (encoded)
        out.WriteDirtyPages(channel, nullptr, nullptr);
    return 1;
}

// ---- completions -------------------------------------------------------------------------------

void SENSOR_JOB_MemCalReadDone(std::uint8_t key, std::uint8_t outcome) {
    // Loads the calibration data. For extended records with byte 42 bit 0 or byte 41 bit 7 it
    // requests the extra-read job and returns early, leaving diagnostics and data ready to the
    // page-65 and page-13 completions; bit 7 also marks page 13 pending.
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return;
    const std::uint8_t type = DetectedType(channel);
    SENSOR_MEM_LoadCalData(channel, type);
    if (IsExtended(Record(key))) {
        const std::uint8_t item42 = SensorByte(channel, 42);
        const std::uint8_t item41 = SensorByte(channel, 41);
        if ((item42 & 0x01u) != 0 || (item41 & 0x80u) != 0) {
            if ((item41 & 0x80u) != 0)
                APP_CHANNEL_GetPhPollRecord(channel)->page13_pending = 1;
            RequestJob(SENSOR_JOB_MEM_EXTRA_READ, key);
            return;
        }
    }
    if (HasDiagnostics(type))
        SENSOR_LINK_SetupDiagnostics(channel, type);
    MarkDataReady(channel);
}

// The channel event goes out even when the calibration completion chained the extra read, so the
// step finishes before pages 65 and 13 arrive.
void SENSOR_JOB_MemFirstReadDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return;
    SENSOR_JOB_MemCalReadDone(key, outcome);
    PostChannelEvent(channel, CHANNEL_EVENT_STEP_DONE, 0);
}

// For extended pH/ORP with byte 42 bit 0, copies bytes 5 to 9 of the page-65 record into byte
// items 43 to 47 (38 + 5 = 43), but only when the tail read succeeds.
void SENSOR_JOB_MemPage65Done(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return;
    const std::uint8_t type = DetectedType(channel);
    if (type == SENSOR_TYPE_PH_ORP && IsExtended(Record(key)) &&
        (SensorByte(channel, 42) & 0x01u) != 0) {
        SensorMemPhCal record{};
        if (SENSOR_MEM_ReadPhCalBTail(channel, &record) != 0) {
            for (std::uint8_t byte = 5; byte <= 9; ++byte) {
                Set(DD_BLOCK_SENSOR, DD_TYPE_BYTE, static_cast<std::uint16_t>(38 + byte), channel,
                    record.bytes[byte]);
            }
        }
    }
    if (HasDiagnostics(type))
        SENSOR_LINK_SetupDiagnostics(channel, type);
    MarkDataReady(channel);
}

// The pending mark set by MemCalReadDone triggers a one-time reset: high_temp_seconds reloads,
// both refresh flags go to 1 and the mark is cleared.
void SENSOR_JOB_MemPage13Done(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return;
    const std::uint8_t type = DetectedType(channel);
    SENSOR_MEM_LoadCalData(channel, type);
    PhPollRecord* poll = APP_CHANNEL_GetPhPollRecord(channel);
    if (poll->page13_pending != 0) {
        poll->high_temp_seconds = kHighTempResetSeconds;
        poll->refresh[0] = 1;
        poll->refresh[1] = 1;
        poll->page13_pending = 0;
    }
    if (HasDiagnostics(type))
        SENSOR_LINK_SetupDiagnostics(channel, type);
    MarkDataReady(channel);
}

// Decodes four page-30 floats and stores them in float items 67 to 70 only when all four decode; a
// single failure stores none.
void SENSOR_JOB_MemPage30Done(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE || DetectedType(channel) != SENSOR_TYPE_PH_ORP ||
        !IsExtended(Record(key)))
        return;
    float values[4] = {};
    std::uint32_t ok = 1;
    for (std::uint8_t row = 0; row < 4; ++row) {
        ok &= SENSOR_MEM_DecodeField(channel, SensorMapPhPage30[row], &values[row],
                                     sizeof values[row], nullptr);
    }
    if (ok == 0)
        return;
    for (std::uint8_t row = 0; row < 4; ++row) {
        Set(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, static_cast<std::uint16_t>(67 + row), channel,
            values[row]);
    }
}

// Acts only when sensor byte 17 equals 1. It posts probe result 2, stores a zero page 29 and
// requests the identity read, so a stale installation cannot survive a new identification.
void SENSOR_JOB_MemDetectDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE || SensorByte(channel, 17) != 1)
        return;
    PostChannelEvent(channel, CHANNEL_EVENT_PROBE_RESULT, kProbeSensorPresent);
    const std::uint8_t zero[SENSOR_MEM_PAGE_SIZE] = {};
    SENSOR_MEM_StorePage(channel, kInstallPage, zero, sizeof zero);
    RequestJob(SENSOR_JOB_MEM_READ_IDENTITY, key);
}

// Extra pages found after the identity are read first; their completion then continues with the
// options.
void SENSOR_JOB_MemIdentityDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return;
    std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
    std::uint8_t count = 0;
    if (SENSOR_MEM_ListExtraPages(channel, &count, pages, std::size(pages)) != 0) {
        RequestJob(SENSOR_JOB_MEM_READ_ID_PAGES, key);
        return;
    }
    ContinueWithOptions(channel, key);
}

void SENSOR_JOB_MemIdPagesDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel != APP_CHANNEL_CHANNEL_NONE)
        ContinueWithOptions(channel, key);
}

// An installation block with byte 0 at 1 ends the chain at once. Otherwise the installation page
// is tried when the option bit is set, or the installation is cleared before read-all.
void SENSOR_JOB_MemOptionBlockDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return;
    if (Record(key)->installation[0] != 1) {
        if (SENSOR_MEM_GetOptionBit(channel) != 0) {
            RequestJob(SENSOR_JOB_MEM_READ_INSTALLATION, key);
            return;
        }
        ClearInstallation(key);
    }
    ReadAllAndFinish(channel, key);
}

// A successful parse copies 12 bytes into the record; listed pages are read first and their
// completion ends the chain. A failed parse clears the installation and ends the chain.
void SENSOR_JOB_MemInstallationDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return;
    std::uint8_t block[12] = {};
    std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
    std::uint8_t count = 0;
    if (SENSOR_MEM_ReadInstallPage(channel, block, &count, pages, std::size(pages)) != 0) {
        std::memcpy(APP_CHANNEL_GetPositionRecord(key)->installation, block, sizeof block);
        if (count > 0) {
            RequestJob(SENSOR_JOB_MEM_READ_INST_PAGES, key);
            return;
        }
    } else {
        ClearInstallation(key);
    }
    ReadAllAndFinish(channel, key);
}

// Ends the chain once the installation pages are in.
void SENSOR_JOB_MemInstPagesDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel != APP_CHANNEL_CHANNEL_NONE)
        ReadAllAndFinish(channel, key);
}

// Repeats the non-block part of BuildMemReadAll after the block read; it posts no probe result.
void SENSOR_JOB_MemReadAllDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return;
    SENSOR_MEM_ReadAll(channel, key);
    SENSOR_MEM_ReadDataByType(channel, DetectedType(channel), key);
}

// Asks the calibration engine for fresh information once the parameter pages are written.
void SENSOR_JOB_MemParamsWritten(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel != APP_CHANNEL_CHANNEL_NONE)
        PostCalCommand(CAL_CMD_GETCALINFO, channel, CAL_STATUS_RUN);
}

// State 3 makes O3StateRead hold the displayed value at 255 until the countdown reaches 250.
void SENSOR_JOB_O3StartWritten(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel != APP_CHANNEL_CHANNEL_NONE)
        APP_CHANNEL_GetSensorState(channel)->startup_flag = 3;
}

// Example: flag 3, countdown 253 writes 255 and counts down to 252; at 250 the flag becomes 4 and
// 15 is written; later reads write 249, 248 and so on; at 0 the flag is cleared and the countdown
// stops.
void SENSOR_JOB_O3StateRead(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ActingChannel(key, outcome);
    if (channel == APP_CHANNEL_CHANNEL_NONE || !IsClass18Ozone(channel, Record(key)))
        return;
    ChannelSensorState* state = APP_CHANNEL_GetSensorState(channel);
    std::uint16_t& countdown = g_ozone_countdown[channel];
    std::uint16_t value = countdown;
    if (state->startup_flag == 3) {
        if (countdown == kOzoneSettledAt)
            state->startup_flag = 4;
        else
            value = kOzoneWaiting;
    } else if (state->startup_flag == 4 && countdown == 0) {
        state->startup_flag = 0;
    }
    if (countdown == kOzoneSettledAt)
        value = kOzoneSettledValue;
    Set(DD_BLOCK_SENSOR, DD_TYPE_U16, 10, channel, value);
    if (countdown != 0)
        --countdown;
}

// Uses ChannelOf, not ActingChannel, so a failed page posts SAVECAL with the status from
// SENSOR_JOB_CalStatusOf; an accepted page only adds to the progress.
void SENSOR_JOB_WriteCalMemPageDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return;
    if (outcome != LINK_OUTCOME_ACCEPTED) {
        PostCalCommand(CAL_CMD_SAVECAL, channel, SENSOR_JOB_CalStatusOf(outcome));
        return;
    }
    if (SaveProgressCounts(channel, key))
        ++CalSaveProgress.pages_done;
}

// A failed last page posts only the failure status. When it is accepted, the order is: count the
// page, SAVECAL done, reset float item 155 of the sensor-info block for block or extended records,
// then GETCALINFO done, both commands going into the same queue.
void SENSOR_JOB_WriteCalMemDone(std::uint8_t key, std::uint8_t outcome) {
    const std::uint8_t channel = ChannelOf(key);
    if (channel == APP_CHANNEL_CHANNEL_NONE)
        return;
    if (outcome != LINK_OUTCOME_ACCEPTED) {
        PostCalCommand(CAL_CMD_SAVECAL, channel, SENSOR_JOB_CalStatusOf(outcome));
        return;
    }
    if (SaveProgressCounts(channel, key))
        ++CalSaveProgress.pages_done;
    PostCalCommand(CAL_CMD_SAVECAL, channel, CAL_STATUS_DONE);
    const SensorRecord* record = Record(key);
    if (IsBlockSensor(record) || IsExtended(record))
        Set(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 155, channel, 0.0f);
    PostCalCommand(CAL_CMD_GETCALINFO, channel, CAL_STATUS_DONE);
}
