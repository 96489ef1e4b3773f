/*
 * Connects the simulated sensor pages to the sensor-memory image slots and to the optional
 * sensor-board library. A sensor type and channel resolve to a route (kind, board, row, port,
 * image slot). Records of memory-kind sensors are encoded into the slot's image through the
 * SENSOR_MEM field writers, and routes on board 0, row 2 are also handed to the library entries.
 * Digital records are kept per page together with a last-pushed copy, so an unchanged record is
 * not sent again. Editor texts written from other threads are queued under a mutex and applied on
 * the registered dialog thread at the start of each SimPushAllPages.
 */
#include "sim_connect.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app_topology.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_identity.h"
#include "sensor_mem_write.h"
#include "sensor_type.h"
#include "sim_editors.h"
#include "sim_images.h"
#include "sim_library.h"
#include "sim_number.h"

namespace {

// A route goes to the library only when it lies on board 0 at this row (SimResolveSensorRoute).
constexpr std::uint8_t kBoardRowLibrary = 2;

// Image bytes handed to the library with the record: page 16, or pages 64 and 65.
constexpr std::size_t kImagePage16 = 512;
// The values the library takes of a command (RS485) sensor: eight 32-bit floats.
constexpr std::size_t kCommandValuesSize = 8 * sizeof(float);
// Both image constants are byte offsets into the slot image, chosen in SimSetLibraryInputs by the
// Qdx97 flag.
constexpr std::size_t kImagePages64 = 2048;

// Field ranges of the calibration pages.
constexpr float kO2WideLow = -10610000.0f, kO2WideHigh = 2496000.0f;
// The O2 wide and narrow ranges also limit the scaled current of class-18 ozone sensors
// (EncodeOzone).
constexpr float kO2NarrowLow = -212000.0f, kO2NarrowHigh = 49000.0f;
// Ozone current ranges for every ozone class except 18.
constexpr float kO3WideLow = -12866800.0f, kO3WideHigh = 240000.0f;
constexpr float kO3NarrowLow = -1286680.0f, kO3NarrowHigh = 24000.0f;
constexpr float kO2TempLow = -50.0f, kO2TempHigh = 327.0f;
constexpr float kCondTempLow = -50.0f, kCondTempHigh = 605.0f;
constexpr float kO3TempLow = -327.68f, kO3TempHigh = 327.67f;

// Identity class bytes that change the encoding: class 15 stores O2 current in amperes, and class
// 18 switches ozone to its own field rows.
constexpr std::uint8_t kClassO2Gas = 15;
constexpr std::uint8_t kClassO3Wide = 18;

// The pH record's members (bytes).
constexpr std::size_t kPhValueAt[9] = {0, 0, 4, 8, 12, 16, 20, 24, 40};  // value n at [n]
// Bytes 1..9 of the calibration occupy record bytes 53..61.
constexpr std::size_t kPhBytesAt = 53;                                   // bytes 1-9
// The packed block starts at byte 64 and is copied in both directions with sizeof cal.block.
constexpr std::size_t kPhBlockAt = 64;

// Per-slot identity and installation copies. SimRefreshSlotIdentity fills them; the encoders and
// SimSlotReads read them.
std::array<SensorMemIdentity, SIM_IMAGE_SLOT_COUNT> g_identity{};
std::array<std::array<std::uint8_t, SENSOR_MEM_INSTALL_SIZE>, SIM_IMAGE_SLOT_COUNT>
    g_installation{};
// Index SIM_PAGE_MAX is where SimDigitalBlock sends out-of-range page numbers, so they never
// overwrite a real page's record.
std::array<SensorRawValueBlock, SIM_PAGE_MAX + 1> g_digital_blocks{};  // the last one spare
// Each flag limits its missing-entry note on stderr to once, until SimResetConnectionForTest
// clears it.
bool g_noted_connect = false;
bool g_noted_set_input = false;

// The calling thread's unchecked reads come from the image slots while one of these lives.
class SimImageReads {
  public:
    // The previous setting is saved and restored on destruction, so nested guards unwind in order.
    SimImageReads() : saved_(SENSOR_MEM_GetUseSimImage()) { SENSOR_MEM_SetUseSimImage(1); }
    ~SimImageReads() { SENSOR_MEM_SetUseSimImage(saved_); }
    SimImageReads(const SimImageReads&) = delete;
    SimImageReads& operator=(const SimImageReads&) = delete;

  private:
    std::uint8_t saved_;
};

// memcpy reads the float without an alignment or aliasing requirement. offset + 4 must lie within
// the record.
float FloatAt(std::span<const std::uint8_t> record, std::size_t offset) {
    float value = 0.0f;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}
void PutFloatAt(std::span<std::uint8_t> record, std::size_t offset, float value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

// A bound library's entry, or null with one note on stderr per missing name.
bool LibraryBound(const SimLibraryEntries& entries) {
    // A library counts as bound when its start handle is set.
    return entries.start_handle != nullptr;
}
template <typename Fn>
Fn UsableEntry(Fn entry, const SimLibraryEntries& entries, bool* noted, const char* name) {
    // With no library bound, null comes back without a note. The note is only for a bound library
    // that lacks this entry.
    if (!LibraryBound(entries))
        return nullptr;
    if (entry == nullptr && !*noted) {
        *noted = true;
        std::fprintf(stderr, "sensor-board library: no entry %s; the pages are not passed on\n",
                     name);
    }
    return entry;
}

std::uint32_t EncodeFloat(std::uint8_t slot, const SensorFieldDescriptor& row, float value) {
    // The return is the field writer's status, which the encoders here do not check.
    return SENSOR_MEM_EncodeField(slot, row, &value, sizeof value);
}
std::uint8_t DecodeBit(std::uint8_t slot, const SensorFieldDescriptor& row) {
    std::uint8_t bit = 0;
    // The decode reads from the image slots because this guard is alive until the function
    // returns.
    const SimImageReads reads;
    SENSOR_MEM_DecodeField(slot, row, &bit, sizeof bit, nullptr);
    return bit;
}

void EncodeAmperometric(std::uint8_t slot, std::span<const std::uint8_t> record) {
    const float current = FloatAt(record, 0);  // nA
    // The gas-ppm class stores amperes: 250 nA becomes 2.5e-7.
    if (g_identity[slot].class_byte == kClassO2Gas) {
        EncodeFloat(slot, SensorMapO2Cal[2], current * 1e-9f);
    } else {
        // The other classes store current × 1000, clamped to the selected range. For example, 250
        // nA gives 250000; in the narrow range that is above 49000 and is written as 49000.
        const float scaled = current * 1000.0f;
        // Bit row 10 of the O2 map picks the wide field (row 0) over the narrow one (row 1).
        if (DecodeBit(slot, SensorMapO2Cal[10]) == 1)
            EncodeFloat(slot, SensorMapO2Cal[0], std::clamp(scaled, kO2WideLow, kO2WideHigh));
        else
            EncodeFloat(slot, SensorMapO2Cal[1], std::clamp(scaled, kO2NarrowLow, kO2NarrowHigh));
    }
    // Temperature sits at record offset 8 for every amperometric class and goes to row 5.
    EncodeFloat(slot, SensorMapO2Cal[5], std::clamp(FloatAt(record, 8), kO2TempLow, kO2TempHigh));
}

void EncodeConductivity(std::uint8_t slot, std::span<const std::uint8_t> record) {
    // The conductivity value is written unclamped; only the temperature at offset 4 is limited.
    EncodeFloat(slot, SensorMapCondCal[0], FloatAt(record, 0));
    EncodeFloat(slot, SensorMapCondCal[1],
                std::clamp(FloatAt(record, 4), kCondTempLow, kCondTempHigh));
}

void EncodeOzone(std::uint8_t slot, std::span<const std::uint8_t> record) {
    const bool wide_class = g_identity[slot].class_byte == kClassO3Wide;
    // Class 18 uses its own field rows together with the O2 current ranges. Every other class uses
    // SensorMapO3Cal and the ozone ranges.
    const auto& rows = wide_class ? SensorMapO3CalClass18 : SensorMapO3Cal;
    const float scaled = FloatAt(record, 0) * 1000.0f;
    // Bit row 8 of whichever map was chosen picks the wide row 0 or the narrow row 1.
    const bool range1 = DecodeBit(slot, rows[8]) == 1;
    if (wide_class) {
        if (range1)
            EncodeFloat(slot, rows[0], std::clamp(scaled, kO2WideLow, kO2WideHigh));
        else
            EncodeFloat(slot, rows[1], std::clamp(scaled, kO2NarrowLow, kO2NarrowHigh));
    } else {
        if (range1)
            EncodeFloat(slot, rows[0], std::clamp(scaled, kO3WideLow, kO3WideHigh));
        else
            EncodeFloat(slot, rows[1], std::clamp(scaled, kO3NarrowLow, kO3NarrowHigh));
    }
    EncodeFloat(slot, rows[3], std::clamp(FloatAt(record, 8), kO3TempLow, kO3TempHigh));
}

void EncodePh(std::uint8_t slot, std::uint8_t sensor_type, std::span<std::uint8_t, 96> record,
              std::uint32_t qdx97_flag) {
    SensorMemPhCal cal{};
    // The record is unpacked first. The Qdx97 flag then picks the writer; note that the two take
    // slot and type in opposite order.
    SimPhRawToCal(record, &cal);
    if (qdx97_flag == 1)
        SENSOR_MEM_WritePhCalB(slot, sensor_type, &cal);
    else
        SENSOR_MEM_WritePhCal(sensor_type, slot, &cal);
    // Only the packed block goes back: the editors' values stay as the user typed them, so a
    // value the writer limits is not seen as a change on every tick.
    if (SENSOR_MEM_PackPhCalBlock(sensor_type, &cal) == 1 && sensor_type == SENSOR_TYPE_PH_ORP)
        std::memcpy(record.data() + kPhBlockAt, cal.block, sizeof cal.block);
}

// The current record and its last-pushed copy of a digital page's type; empty for none.
std::pair<std::span<std::uint8_t>, std::span<std::uint8_t>> DigitalRecord(
    SensorRawValueBlock& block, std::uint8_t sensor_type) {
    // Types that share a record layout share a member pair. Other types give empty spans, which
    // SimPushSensorInputs reports as 0.
    switch (sensor_type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_PH_PNA:
        case SENSOR_TYPE_CO2:
            return {block.ph, block.ph_pushed};
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM:
            return {block.amperometric, block.amperometric_pushed};
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
            return {block.conductivity, block.conductivity_pushed};
        case SENSOR_TYPE_O2_OPT:
            return {block.optical_o2, block.optical_o2_pushed};
        case SENSOR_TYPE_O3:
            return {block.ozone, block.ozone_pushed};
        case SENSOR_TYPE_CO2_HI:
            return {block.co2_high, block.co2_high_pushed};
        case SENSOR_TYPE_TDL:
            return {block.tdl, block.tdl_pushed};
        default:
            return {};
    }
}

// NaN gives 0, and values outside int's range saturate before the cast. For example, 3e9 gives
// INT_MAX and -1.5 gives -1 by truncation.
int SaturatedInt(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

// Prints at least two lowercase hex digits; for example, 5 gives "05" and 300 gives "12c". Twelve
// bytes hold any 32-bit value.
std::string Hex02(std::uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(value));
    return text;
}

// Edit-box texts handed over by other threads.
struct QueuedText {
    int page;
    int editor;
    std::string text;
};
// A default id equals no running thread's id, so every editor write is queued until
// SimRegisterSensorConnection runs.
std::atomic<std::thread::id> g_dialog_thread{};
std::mutex g_queue_mutex;
std::vector<QueuedText> g_queue;  // guarded by g_queue_mutex

}  // namespace

// Memory-kind sensors carry their values in the image slot. Command-kind sensors get page defaults
// on connect and hand their record straight to the library.
std::uint8_t SimSensorKind(std::uint8_t sensor_type) {
    switch (sensor_type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
        case SENSOR_TYPE_O3:
        case SENSOR_TYPE_PH_PNA:
        case SENSOR_TYPE_O2_GAS_PPM:
        case SENSOR_TYPE_CO2:
            return SIM_SENSOR_KIND_MEMORY;
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
        case SENSOR_TYPE_O2_OPT:
        case SENSOR_TYPE_CO2_HI:
        case SENSOR_TYPE_TDL:
            return SIM_SENSOR_KIND_COMMAND;
        case SIM_SENSOR_TYPE_ANALOG:
            return SIM_SENSOR_KIND_ANALOG;
        default:
            return SIM_SENSOR_KIND_NONE;
    }
}

bool SimResolveSensorRoute(std::uint8_t sensor_type, std::uint8_t channel, SimSensorRoute* route) {
    const std::uint8_t kind = SimSensorKind(sensor_type);
    // The route is built in a local and *route is written only on success, so a failed lookup
    // leaves the caller's route unchanged.
    SimSensorRoute found{};
    if (route == nullptr || kind == SIM_SENSOR_KIND_NONE ||
        !APP_CHANNEL_FindBySensorKind(kind, channel, &found.board, &found.row, &found.port))
        return false;
    found.kind = kind;
    const std::uint8_t key = APP_CHANNEL_FromBoardPort(kind, found.board, found.port);
    // A board and port with no key, or a key with no position channel, fall back to slot 0.
    const std::uint8_t slot = key == APP_CHANNEL_KEY_NONE ? APP_CHANNEL_CHANNEL_NONE
                                                          : APP_CHANNEL_GetPositionChannel(key);
    found.slot = slot == APP_CHANNEL_CHANNEL_NONE ? 0 : slot;
    found.library = found.board == 0 && found.row == kBoardRowLibrary;
    *route = found;
    return true;
}

int SimConnectSensor(std::uint8_t channel, std::uint8_t sensor_type, std::uint8_t connect,
                     std::string_view image_file, int page) {
    SimSensorRoute route;
    // Routes outside the image slots are refused before anything is loaded.
    if (!SimResolveSensorRoute(sensor_type, channel, &route) || route.slot >= SIM_IMAGE_SLOT_COUNT)
        return 0;
    // On connect, the identity is refreshed right after the image load, so it matches the new
    // image before the values are shown.
    if (connect == 1) {
        if (route.kind == SIM_SENSOR_KIND_MEMORY) {
            SimLoadSensorImage(route.slot, image_file);
            SimRefreshSlotIdentity(route.slot);
            SimShowSensorValues(route.slot, sensor_type, page);
        } else if (route.kind == SIM_SENSOR_KIND_COMMAND) {
            SimSetPageDefaults(sensor_type, page);
        }
    }
    // The library hears of both connects and disconnects; the local steps above run only on
    // connect.
    if (route.library) {
        const SimLibraryEntries entries = SimGetLibraryEntries();
        if (auto entry = UsableEntry(entries.connect_sensor, entries, &g_noted_connect,
                                     "Slave_ConnectSensor")) {
            // The copy gives the C entry a zero-terminated string, which a string_view does not
            // promise.
            const std::string file(image_file);
            entry(route.port, connect, file.c_str(), static_cast<std::uint8_t>(page));
        }
    }
    return 1;
}

int SimPushSensorInputs(SensorRawValueBlock& block, std::uint8_t sensor_type, std::uint8_t channel,
                        std::uint8_t page_kind, int page) {
    // Analog records are rebuilt from zero on every push and always sent; there is no last-pushed
    // comparison.
    if (page_kind == SIM_PAGE_KIND_ANALOG) {
        block.analog = {};
        SimReadEditors(block.analog, 0, page);
        return SimSetLibraryInputs(channel, sensor_type, block.analog, page);
    }
    if (page_kind != SIM_PAGE_KIND_DIGITAL)
        return 1;
    const auto [current, pushed] = DigitalRecord(block, sensor_type);
    if (current.empty())
        return 0;
    SimReadEditors(current, 1, page);
    // Unchanged since the last push: nothing is sent, and the result is still 1.
    if (std::memcmp(current.data(), pushed.data(), current.size()) == 0)
        return 1;
    // The copy is taken before the send, so a failed send is not tried again until the record
    // changes.
    std::memcpy(pushed.data(), current.data(), current.size());
    return SimSetLibraryInputs(channel, sensor_type, current, page);
}

int SimSetLibraryInputs(std::uint8_t channel, std::uint8_t sensor_type,
                        std::span<std::uint8_t> record, int page) {
    SimSensorRoute route;
    if (!SimResolveSensorRoute(sensor_type, channel, &route) || route.slot >= SIM_IMAGE_SLOT_COUNT)
        return 0;
    const std::uint8_t* image = nullptr;
    int flag = 0;
    if (route.kind == SIM_SENSOR_KIND_MEMORY) {
        // The Qdx97 flag picks the pH writer and the image offset passed on: 2048 when it is 1,
        // else 512.
        const std::uint32_t qdx97 = SimGetQdx97ModelFlag(page);
        SimEncodeSensorImage(route.slot, sensor_type, record, qdx97);
        image = SimImageSlot(route.slot).data() + (qdx97 == 1 ? kImagePages64 : kImagePage16);
        // Only pH/ORP passes the flag on. Routes that are not memory-kind pass a null image and
        // flag 0.
        flag = sensor_type == SENSOR_TYPE_PH_ORP ? static_cast<int>(qdx97) : 0;
    }
    if (route.library) {
        // The library reads eight floats of a command sensor's record; the conductivity record
        // holds four, so it goes zero-padded rather than read past its end.
        std::array<std::uint8_t, kCommandValuesSize> padded{};
        const std::uint8_t* values = record.data();
        // For example, a 16-byte conductivity record is copied into the 32-byte buffer, and its
        // last 16 bytes stay zero.
        if (route.kind == SIM_SENSOR_KIND_COMMAND && record.size() < padded.size()) {
            std::copy(record.begin(), record.end(), padded.begin());
            values = padded.data();
        }
        const SimLibraryEntries entries = SimGetLibraryEntries();
        if (auto entry = UsableEntry(entries.set_input_data, entries, &g_noted_set_input,
                                     "Slave_SetInputSrcData"))
            entry(route.port, sensor_type, values, image, flag);
    }
    return 1;
}

int SimEncodeSensorImage(std::uint8_t slot, std::uint8_t sensor_type,
                         std::span<std::uint8_t> record, std::uint32_t qdx97_flag) {
    if (slot >= SIM_IMAGE_SLOT_COUNT)
        return 0;
    // Each size check guards the fixed-offset reads in the encoders. A short record encodes
    // nothing and gives 0.
    const std::size_t needed = SimRawRecordSize(sensor_type);
    switch (sensor_type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_PH_PNA:
        case SENSOR_TYPE_CO2:
            if (record.size() < needed)
                return 0;
            // first<96>() requires the record to hold at least 96 bytes.
            EncodePh(slot, sensor_type, record.first<96>(), qdx97_flag);
            return 1;
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM:
            if (record.size() < needed)
                return 0;
            EncodeAmperometric(slot, record);
            return 1;
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
            if (record.size() < needed)
                return 0;
            EncodeConductivity(slot, record);
            return 1;
        case SENSOR_TYPE_O3:
            if (record.size() < needed)
                return 0;
            EncodeOzone(slot, record);
            return 1;
        // Command, analog and unknown types have no image encoder and give 0.
        default:
            return 0;
    }
}

std::uint8_t SimRefreshSlotIdentity(std::uint8_t slot) {
    if (slot >= SIM_IMAGE_SLOT_COUNT)
        return 0;
    // The install page and identity are read from the image slot.
    const SimImageReads reads;
    std::uint8_t block[SENSOR_MEM_INSTALL_SIZE] = {};
    std::uint8_t count = 0;
    std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
    // A failed read stores an all-zero installation copy instead of partial data.
    if (SENSOR_MEM_ReadInstallPage(slot, block, &count, pages, std::size(pages)) == 0)
        std::fill(std::begin(block), std::end(block), 0);
    std::copy(std::begin(block), std::end(block), g_installation[slot].begin());
    // The result is the identity reader's status; g_identity[slot] holds whatever it wrote.
    return SENSOR_MEM_ReadIdentity(slot, &g_identity[slot]);
}

const SensorMemIdentity& SimSlotIdentity(std::uint8_t slot) {
    // An out-of-range slot reads slot 0 instead of failing.
    return g_identity[slot < SIM_IMAGE_SLOT_COUNT ? slot : 0];
}

const std::array<std::uint8_t, SENSOR_MEM_INSTALL_SIZE>& SimSlotInstallation(std::uint8_t slot) {
    return g_installation[slot < SIM_IMAGE_SLOT_COUNT ? slot : 0];
}

// Saves the use flag and any earlier context, then sets a context built from the slot's class byte
// and installation copy. Refresh the slot first so that these match its image.
SimSlotReads::SimSlotReads(std::uint8_t slot, std::uint8_t sensor_type)
    : saved_use_(SENSOR_MEM_GetUseSimImage()) {
    const SensorMemSimContext* earlier = SENSOR_MEM_GetSimImageContext();
    saved_has_context_ = earlier != nullptr;
    if (earlier != nullptr)
        saved_context_ = *earlier;
    SensorMemSimContext context{};
    context.sensor_type = sensor_type;
    context.class_byte = SimSlotIdentity(slot).class_byte;
    const auto& block = SimSlotInstallation(slot);
    std::copy(block.begin(), block.end(), std::begin(context.installation));
    SENSOR_MEM_SetSimImageContext(&context);
}

SimSlotReads::~SimSlotReads() {
    // When an earlier context existed, only that context is put back and the use flag is left as
    // it is. Otherwise the context is cleared and the saved use flag is restored.
    if (saved_has_context_) {
        SENSOR_MEM_SetSimImageContext(&saved_context_);
    } else {
        SENSOR_MEM_SetSimImageContext(nullptr);
        SENSOR_MEM_SetUseSimImage(saved_use_);
    }
}

void SimPhRawToCal(std::span<const std::uint8_t, 96> raw, SensorMemPhCal* cal) {
    *cal = SensorMemPhCal{};
    for (std::size_t n = 1; n <= 8; ++n)
        cal->value[n] = FloatAt(raw, kPhValueAt[n]);
    std::memcpy(&cal->bytes[1], raw.data() + kPhBytesAt, 9);
    std::memcpy(cal->block, raw.data() + kPhBlockAt, sizeof cal->block);
}

// The inverse of SimPhRawToCal. Bytes of raw outside the mapped members keep their old contents.
void SimPhCalToRaw(const SensorMemPhCal& cal, std::span<std::uint8_t, 96> raw) {
    for (std::size_t n = 1; n <= 8; ++n)
        PutFloatAt(raw, kPhValueAt[n], cal.value[n]);
    std::memcpy(raw.data() + kPhBytesAt, &cal.bytes[1], 9);
    std::memcpy(raw.data() + kPhBlockAt, cal.block, sizeof cal.block);
}

// Kind 0 gives the scaled value and kind 1 gives extra as 32-bit hex. Kind 2 gives Hex02 of the
// saturated value, then extra in hex (5.9 becomes "05" plus the hex of extra). Kind 3 gives Hex02
// of extra. Any other kind gives the empty text.
std::string SimEditCtrlText(std::uint32_t kind, float value, std::uint32_t extra) {
    switch (kind) {
        case 0:
            return SimFormatScaledValue(value);
        case 1:
            return SimFormatHex32(extra);
        case 2:
            // Negative values print as 32-bit two's complement; for example, -1 gives "ffffffff".
            return Hex02(static_cast<std::uint32_t>(SaturatedInt(value))) + SimFormatHex32(extra);
        case 3:
            return Hex02(extra);
        default:
            return {};
    }
}

std::uint8_t SimWriteEditCtrlValue(std::uint32_t page, std::uint32_t editor, std::uint32_t kind,
                                   float value, std::uint32_t extra) {
    // An out-of-range page or editor is dropped, and the call still reports 1.
    if (page >= SIM_PAGE_MAX || editor > SIM_EDITOR_SLOTS)
        return 1;
    std::string text = SimEditCtrlText(kind, value, extra);
    // On the dialog thread the text goes straight to the editor; any other thread queues it for
    // SimApplyQueuedEditTexts.
    if (std::this_thread::get_id() == g_dialog_thread.load(std::memory_order_acquire)) {
        SimSetEditorText(static_cast<int>(page), static_cast<int>(editor), text);
    } else {
        const std::lock_guard lock(g_queue_mutex);
        g_queue.push_back({static_cast<int>(page), static_cast<int>(editor), std::move(text)});
    }
    return 1;
}

void SimApplyQueuedEditTexts() {
    // Swapping under the lock keeps the hold short and lets SimSetEditorText run unlocked. Texts
    // queued meanwhile wait for the next call.
    std::vector<QueuedText> queued;
    {
        const std::lock_guard lock(g_queue_mutex);
        queued.swap(g_queue);
    }
    for (const QueuedText& q : queued)
        SimSetEditorText(q.page, q.editor, q.text);
}

void SimRegisterSensorConnection() {
    // Must run on the dialog thread: its id decides which writes skip the queue.
    g_dialog_thread.store(std::this_thread::get_id(), std::memory_order_release);
    SimSetEditCtrlHandler(&SimWriteEditCtrlValue);
}

SensorRawValueBlock& SimDigitalBlock(int page) {
    // All out-of-range page numbers share the spare last block.
    return g_digital_blocks[page >= 0 && page < SIM_PAGE_MAX ? static_cast<std::size_t>(page)
                                                             : SIM_PAGE_MAX];
}

void SimPushAllPages(const CTabSheet& sheet, const SimPushHooks& hooks) {
    // Queued texts are applied first, so the editors hold them before the records are read from
    // them.
    SimApplyQueuedEditTexts();
    std::vector<const SimTabPage*> pages;
    for (int i = 0; i < sheet.count(); ++i)
        pages.push_back(&sheet.page(i));
    // The stable sort pushes pages in ascending page number and keeps tab order among equal
    // numbers.
    std::stable_sort(pages.begin(), pages.end(), [](const SimTabPage* a, const SimTabPage* b) {
        return a->page_number < b->page_number;
    });
    for (const SimTabPage* page : pages) {
        if (page->page_number < 0 || page->page_number >= SIM_PAGE_MAX)
            continue;
        const std::uint8_t type = SimPageSensorType[static_cast<std::size_t>(page->page_number)];
        if (page->kind == SIM_PAGE_KIND_ANALOG) {
            if (hooks.before_analog)
                hooks.before_analog(*page);
            // Analog pages use a throwaway block, so no analog record lasts between pushes.
            SensorRawValueBlock fresh{};
            SimPushSensorInputs(fresh, type, page->channel, page->kind, page->page_number);
        } else {
            SimPushSensorInputs(SimDigitalBlock(page->page_number), type, page->channel, page->kind,
                                page->page_number);
            if (hooks.after_digital)
                hooks.after_digital(*page);
        }
    }
}

void SimResetConnectionForTest() {
    // Clears the per-slot, per-page and queue state and re-arms both one-time notes. The dialog
    // thread id and the edit handler stay as they are.
    g_identity = {};
    g_installation = {};
    g_digital_blocks = {};
    {
        const std::lock_guard lock(g_queue_mutex);
        g_queue.clear();
    }
    g_noted_connect = false;
    g_noted_set_input = false;
}
