#include "slave_ow.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "sensor_value.h"
#include "slave_main.h"
#include "slave_text.h"

namespace {

// Where a job keeps its fields: arguments and data areas of the slot.
constexpr std::size_t kArgPage = 0;
constexpr std::size_t kArgCommand = 1;
constexpr std::size_t kArgLength = 2;
constexpr std::size_t kDataAt = 0;  // detect bytes or the page's 32 bytes
constexpr std::size_t kResponseAt = SLAVE_OW_PAGE_SIZE;

constexpr std::string_view kCmdInsert = "_cmd";
constexpr std::size_t kCmdInsertFromEnd = 6;  // before "_1.txt"
constexpr std::uint8_t kDetectByte = 0x7E;
constexpr std::uint8_t kStatusOk = 0;
constexpr std::uint8_t kStatusFailed = 1;
constexpr std::uint8_t kPageAnswerFlag = 1;
// The calibration state byte of an extended pH sensor (page 64, byte 30); bit 0x10 is set while
// the sensor is still taking a calibration written into it.
constexpr std::uint8_t kCalStatePage = 64;
constexpr std::size_t kCalStateByte = 30;
constexpr std::uint8_t kCalStateWriting = 0x10;
// An extended pH sensor computes its pH itself from its potential and temperature with the
// calibration it holds: the line through the two points of its newest calibration record (page 3;
// a one-point calibration brings the generated second point). Its live values lie on page 64 as
// float bit patterns: potential (mV) at byte 0, pH at byte 8, temperature (degC) at byte 16.
constexpr std::uint8_t kNewestCalibrationPage = 3;
constexpr std::uint8_t kLivePage = 64;
constexpr std::size_t kLivePagesEnd = 66 * SLAVE_OW_PAGE_SIZE;  // pages 64 and 65 held
struct CalibrationPointFields {
    SensorBitField ph;           // pH
    SensorBitField potential;    // mV
    SensorBitField temperature;  // degC
};
constexpr CalibrationPointFields kCalibrationPoints[2] = {
    {{SENSOR_KIND_SCALED, 15 * 8 + 4, 14, 0.0011f, -2.0f},
     {SENSOR_KIND_SCALED, 17 * 8 + 2, 14, 0.1f, -819.1f},
     {SENSOR_KIND_SCALED, 19 * 8, 12, 0.1f, -50.0f}},
    {{SENSOR_KIND_SCALED, 22 * 8, 14, 0.0011f, -2.0f},
     {SENSOR_KIND_SCALED, 23 * 8 + 6, 14, 0.1f, -819.1f},
     {SENSOR_KIND_SCALED, 25 * 8 + 4, 12, 0.1f, -50.0f}},
};
// The user data of an extended pH sensor (page 33): the temperature offset of its latest
// temperature calibration, which it adds to the temperature it measures.
constexpr std::uint8_t kUserDataPage = 33;
constexpr SensorBitField kUserTemperatureOffset{SENSOR_KIND_SCALED, 13 * 8, 12, 0.01f, -20.48f};
constexpr SensorBitField kLivePotential{SENSOR_KIND_PATTERN, 0, 32, 1.0f, 0.0f};
constexpr SensorBitField kLivePh{SENSOR_KIND_PATTERN, 8 * 8, 32, 1.0f, 0.0f};
constexpr SensorBitField kLiveTemperature{SENSOR_KIND_PATTERN, 16 * 8, 32, 1.0f, 0.0f};
constexpr double kZeroCelsius = 273.15;
constexpr double kZeroPointPh = 7.0;  // the electrode line's isothermal point
// A pair of points closer than this in pH gives no line.
constexpr double kSmallestPhSpan = 0.01;
// A grown image's text (three characters a byte) must still connect again.
static_assert(3 * SLAVE_OW_MEMORY_SIZE <= SLAVE_IMAGE_TEXT_MAX);
static_assert(SLAVE_OW_MEMORY_SIZE <= SLAVE_OW_IMAGE_SIZE);

SlaveJobSlot& Job(void* context) {
    return static_cast<SlaveData*>(context)->jobs.onewire;
}

bool Connected(const SlaveOneWireSensor& sensor) {
    return sensor.file != nullptr && !sensor.name.empty();
}

bool DecodeAt(const SlaveOneWireSensor& sensor, std::uint8_t page, const SensorBitField& field,
              float* value) {
    const std::uint8_t* bytes = sensor.image.data() + page * SLAVE_OW_PAGE_SIZE;
    std::uint32_t valid = 0;
    if (field.kind == SENSOR_KIND_PATTERN) {
        std::uint32_t bits = 0;
        if (SENSOR_VALUE_Decode(field, bytes, SLAVE_OW_PAGE_SIZE, &bits, sizeof bits, &valid) ==
            0) {
            return false;
        }
        *value = std::bit_cast<float>(bits);
        return std::isfinite(*value);
    }
    return SENSOR_VALUE_Decode(field, bytes, SLAVE_OW_PAGE_SIZE, value, sizeof *value, &valid) !=
               0 &&
           valid != 0;
}

// The extended pH sensor's pH from its live potential and temperature and its newest
// calibration, written into its live page: the calibration line E = E7 + S x (pH - 7) at the
// calibration's temperature, its slope scaled by the absolute temperature (Nernst). False with
// nothing written when the record or the live values give no line or no value. Lock held.
bool ComputeOwnPh(SlaveOneWireSensor& sensor) {
    float ph[2] = {};
    float mv[2] = {};
    float celsius[2] = {};
    for (std::size_t p = 0; p < 2; ++p) {
        const CalibrationPointFields& point = kCalibrationPoints[p];
        if (!DecodeAt(sensor, kNewestCalibrationPage, point.ph, &ph[p]) ||
            !DecodeAt(sensor, kNewestCalibrationPage, point.potential, &mv[p]) ||
            !DecodeAt(sensor, kNewestCalibrationPage, point.temperature, &celsius[p])) {
            return false;
        }
    }
    float potential = 0.0f;
    float temperature = 0.0f;
    if (std::fabs(static_cast<double>(ph[1]) - ph[0]) < kSmallestPhSpan ||
        !DecodeAt(sensor, kLivePage, kLivePotential, &potential) ||
        !DecodeAt(sensor, kLivePage, kLiveTemperature, &temperature)) {
        return false;
    }
    const double slope =
        (static_cast<double>(mv[1]) - mv[0]) / (static_cast<double>(ph[1]) - ph[0]);
    const double zero_point_mv = mv[0] + slope * (kZeroPointPh - ph[0]);
    const double slope_now =
        slope * (temperature + kZeroCelsius) / (static_cast<double>(celsius[0]) + kZeroCelsius);
    if (slope_now == 0.0) {
        return false;
    }
    const auto result = static_cast<float>(kZeroPointPh + (potential - zero_point_mv) / slope_now);
    if (!std::isfinite(result)) {
        return false;
    }
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(result);
    return SENSOR_VALUE_Encode(kLivePh, sensor.image.data() + kLivePage * SLAVE_OW_PAGE_SIZE,
                               SLAVE_OW_PAGE_SIZE, &bits, sizeof bits) != 0;
}

// An extended pH sensor whose memory holds user data (page 33 not empty and passing its check, a
// temperature offset that reads a value) adds that offset to the temperature it measures: the
// memory decides, whoever wrote it and whenever, so the effect stays with the sensor across a
// re-plug. Lock held.
bool CarriesUserOffset(const SlaveOneWireSensor& sensor) {
    if (sensor.length < kLivePagesEnd) {
        return false;
    }
    std::uint8_t page[SENSOR_MEM_PAGE_SIZE];
    std::copy_n(sensor.image.begin() + kUserDataPage * SLAVE_OW_PAGE_SIZE, SENSOR_MEM_PAGE_SIZE,
                page);
    // An empty page (all zero, as a sensor holds it before its first temperature calibration)
    // passes its check but holds no user data.
    float offset = 0.0f;
    return std::any_of(std::begin(page), std::end(page), [](std::uint8_t b) { return b != 0; }) &&
           SENSOR_VALUE_PageIsValid(kUserDataPage, page) &&
           DecodeAt(sensor, kUserDataPage, kUserTemperatureOffset, &offset);
}

// The live page's temperature: what the sensor measures (the host's last push), with its user
// temperature offset added while it carries one. False with nothing written when nothing was
// measured yet or the offset reads no value. Lock held.
bool ReportOwnTemperature(SlaveOneWireSensor& sensor) {
    float offset = 0.0f;
    if (!std::isfinite(sensor.measured_celsius) ||
        (sensor.offsets_temperature &&
         !DecodeAt(sensor, kUserDataPage, kUserTemperatureOffset, &offset))) {
        return false;
    }
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(sensor.measured_celsius + offset);
    return SENSOR_VALUE_Encode(kLiveTemperature,
                               sensor.image.data() + kLivePage * SLAVE_OW_PAGE_SIZE,
                               SLAVE_OW_PAGE_SIZE, &bits, sizeof bits) != 0;
}

// Bytes into the connected sensor's image at offset (see SLAVE_OW_WriteMemory); measured: the
// sensor's own values (the host's push), not the master's write. Takes the lock.
std::uint8_t WriteImage(SlaveOneWire& ow, std::size_t offset, std::span<const std::uint8_t> bytes,
                        bool measured) {
    const std::lock_guard lock(ow.mutex);
    SlaveOneWireSensor& sensor = ow.sensor;
    if (!Connected(sensor) || offset > SLAVE_OW_MEMORY_SIZE ||
        bytes.size() > SLAVE_OW_MEMORY_SIZE - offset) {
        return 0;
    }
    std::copy(bytes.begin(), bytes.end(),
              sensor.image.begin() + static_cast<std::ptrdiff_t>(offset));
    // A text may hold fewer bytes than the sensor has pages: a write past its end grows the image
    // (zeros between) so that the save keeps what was written.
    sensor.length = std::max(sensor.length, static_cast<std::uint32_t>(offset + bytes.size()));
    const auto reaches = [&](std::uint8_t page) {
        const std::size_t at = page * SLAVE_OW_PAGE_SIZE;
        return offset < at + SLAVE_OW_PAGE_SIZE && offset + bytes.size() > at;
    };
    const bool live = reaches(kLivePage);
    const bool user_data = reaches(kUserDataPage);
    float celsius = 0.0f;
    if (live && measured && DecodeAt(sensor, kLivePage, kLiveTemperature, &celsius)) {
        sensor.measured_celsius = celsius;
    }
    // User data written away (a page failing its check) takes its offset away again.
    const bool had_offset = sensor.offsets_temperature;
    if (user_data) {
        sensor.offsets_temperature = CarriesUserOffset(sensor);
    }
    if ((live || user_data) && (sensor.offsets_temperature || had_offset)) {
        ReportOwnTemperature(sensor);
    }
    if ((live || user_data) && sensor.computes_ph) {
        ComputeOwnPh(sensor);
    }
    return slave_ow::SaveImage(sensor) ? 1 : 0;
}

// The connected sensor's image, when it is a host text's, goes to the unplugged ones. Lock held.
void ParkHostImage(SlaveOneWire& ow) {
    SlaveOneWireSensor& sensor = ow.sensor;
    if (sensor.file != nullptr && sensor.from_host) {
        ow.unplugged[std::string(SLAVE_RES_BaseName(sensor.name))] = std::move(sensor.file);
    }
    sensor.file.reset();
}

// The image of the host text name: the one unplugged (or connected now) under its base name, else a
// fresh copy of the host's text; null when there is none. Lock held; a taken image that is then
// refused is lost only with a text too long to connect, which a fresh copy would be too.
std::unique_ptr<SlaveImageFile> OpenHostImage(SlaveOneWire& ow, const char* name) {
    const std::string_view base = SLAVE_RES_BaseName(name);
    SlaveOneWireSensor& sensor = ow.sensor;
    if (sensor.file != nullptr && sensor.from_host && SLAVE_RES_BaseName(sensor.name) == base) {
        return std::move(sensor.file);
    }
    if (const auto found = ow.unplugged.find(base); found != ow.unplugged.end()) {
        std::unique_ptr<SlaveImageFile> file = std::move(found->second);
        ow.unplugged.erase(found);
        return file;
    }
    return SLAVE_RES_OpenImage(name);
}

std::span<std::uint8_t> JobData(SlaveJobSlot& job) {
    return std::span(job.data).subspan(kDataAt, SLAVE_OW_PAGE_SIZE);
}

std::span<std::uint8_t, SLAVE_OW_RESPONSE_SIZE> JobResponse(SlaveJobSlot& job) {
    return std::span(job.data).subspan<kResponseAt, SLAVE_OW_RESPONSE_SIZE>();
}

void ClearResponses(SlaveOneWireSensor& sensor) {
    sensor.responses.fill(SlaveCmdResponse{});
}

SlaveCmdResponse* FindResponse(SlaveOneWireSensor& sensor, std::string_view tag) {
    for (SlaveCmdResponse& record : sensor.responses) {
        if (record.tag[0] != '\0' && std::string_view(record.tag.data(), 4) == tag) {
            return &record;
        }
    }
    return nullptr;
}

std::uint8_t At(std::span<const std::uint8_t> data, std::size_t index) {
    return index < data.size() ? data[index] : 0;
}

// The common start of every write part: the slot cleared for a new job. The job is not requested.
void PrepareJob(SlaveJobSlot& job, SlaveOneWireJob code) {
    job.data.fill(0);
    job.arguments.fill(0);
    job.code = code;
    job.result.store(0, std::memory_order_relaxed);
}

// Hands the prepared job to the worker step and reports busy.
void RequestJob(SlaveJobSlot& job, std::uint8_t* done) {
    job.state.store(SLAVE_JOB_REQUESTED, std::memory_order_release);
    *done = 0;
}

// Read parts wait for the job; then the status byte. False while the job is still pending.
bool JobFinished(SlaveJobSlot& job, std::span<std::uint8_t> out, std::size_t needed,
                 std::uint8_t* done) {
    if (job.state.load(std::memory_order_acquire) != SLAVE_JOB_IDLE) {
        *done = 0;
        return false;
    }
    if (out.size() < needed) {
        return false;
    }
    out[0] = job.result.load(std::memory_order_relaxed) == 1 ? kStatusOk : kStatusFailed;
    return true;
}

}  // namespace

std::string SLAVE_OW_CmdFileName(const std::string& image_name) {
    if (image_name.size() < kCmdInsertFromEnd) {
        return {};
    }
    std::string name = image_name;
    name.insert(name.size() - kCmdInsertFromEnd, kCmdInsert);
    return name;
}

std::uint8_t SLAVE_OW_Connect(SlaveOneWire& ow, bool connect, const char* name, bool from_host) {
    if (!connect) {
        const std::lock_guard lock(ow.mutex);
        SlaveOneWireSensor& sensor = ow.sensor;
        if (sensor.file != nullptr) {
            ParkHostImage(ow);
            std::fill(sensor.image.begin(), sensor.image.end(), 0);
            sensor.length = 0;
            sensor.name.clear();
            sensor.from_host = false;
            sensor.computes_ph = false;
            sensor.offsets_temperature = false;
            sensor.measured_celsius = std::numeric_limits<float>::quiet_NaN();
        }
        ClearResponses(sensor);
        return 1;
    }
    if (name == nullptr) {
        return 0;
    }
    const std::lock_guard lock(ow.mutex);
    // Opened and checked before the sensor changes: a failed connection keeps the previous one.
    std::unique_ptr<SlaveImageFile> file =
        from_host ? OpenHostImage(ow, name) : SLAVE_RES_OpenDiskImage(name);
    if (file == nullptr || file->Text().size() > SLAVE_IMAGE_TEXT_MAX) {
        return 0;
    }
    SlaveOneWireSensor& sensor = ow.sensor;
    ParkHostImage(ow);
    std::fill(sensor.image.begin(), sensor.image.end(), 0);
    ClearResponses(sensor);
    sensor.length = static_cast<std::uint32_t>(SLAVE_TEXT_ReadImage(file->Text(), sensor.image));
    sensor.file = std::move(file);
    sensor.name = name;
    sensor.from_host = from_host;
    sensor.computes_ph = false;
    sensor.measured_celsius = std::numeric_limits<float>::quiet_NaN();
    // Its memory's user data: the saved live temperature is what it measured, reported with the
    // offset added.
    sensor.offsets_temperature = CarriesUserOffset(sensor);
    float celsius = 0.0f;
    if (sensor.offsets_temperature && DecodeAt(sensor, kLivePage, kLiveTemperature, &celsius)) {
        sensor.measured_celsius = celsius;
        ReportOwnTemperature(sensor);
    }
    const std::string own = SLAVE_OW_CmdFileName(sensor.name);
    if ((own.empty() || slave_ow::LoadCmdFile(sensor, own, from_host) == 0) &&
        slave_ow::LoadCmdFile(sensor, SLAVE_OW_COMMON_CMD_FILE, from_host) == 0) {
        ClearResponses(sensor);
    }
    return 1;
}

std::uint8_t SLAVE_OW_WriteMemory(SlaveOneWire& ow, std::size_t offset,
                                  std::span<const std::uint8_t> bytes) {
    return WriteImage(ow, offset, bytes, true);
}

std::uint8_t SLAVE_OW_WritePageFromLink(SlaveOneWire& ow, std::uint8_t page,
                                        std::span<const std::uint8_t> bytes) {
    if (WriteImage(ow, page * SLAVE_OW_PAGE_SIZE, bytes, false) == 0) {
        return 0;
    }
    if (page == kNewestCalibrationPage) {
        // An extended sensor applies the calibration written into it from now on.
        const std::lock_guard lock(ow.mutex);
        SlaveOneWireSensor& sensor = ow.sensor;
        if (sensor.length < kLivePagesEnd || !ComputeOwnPh(sensor)) {
            return 1;
        }
        sensor.computes_ph = true;
        return slave_ow::SaveImage(sensor) ? 1 : 0;
    }
    if (page != kCalStatePage) {
        return 1;
    }
    // The sensor takes what the transmitter wrote at once: the "writing" bit it was handed in
    // the calibration state byte is done.
    const std::lock_guard lock(ow.mutex);
    SlaveOneWireSensor& sensor = ow.sensor;
    std::uint8_t& state = sensor.image[kCalStatePage * SLAVE_OW_PAGE_SIZE + kCalStateByte];
    if ((state & kCalStateWriting) == 0) {
        return 1;
    }
    state = static_cast<std::uint8_t>(state & ~kCalStateWriting);
    return slave_ow::SaveImage(sensor) ? 1 : 0;
}

std::uint8_t SLAVE_OW_ReadPage(SlaveOneWire& ow, std::uint8_t page,
                               std::span<std::uint8_t, 32> out) {
    const std::lock_guard lock(ow.mutex);
    const SlaveOneWireSensor& sensor = ow.sensor;
    if (!Connected(sensor)) {
        return 0;
    }
    const auto first = sensor.image.begin() + static_cast<std::ptrdiff_t>(page) * 32;
    std::copy(first, first + 32, out.begin());
    return 1;
}

std::uint8_t SLAVE_OW_Detect(SlaveOneWire& ow, std::span<std::uint8_t, 8> out) {
    const std::lock_guard lock(ow.mutex);
    const bool connected = Connected(ow.sensor);
    std::fill(out.begin(), out.end(), connected ? kDetectByte : 0);
    return connected ? 1 : 0;
}

std::uint8_t SLAVE_OW_LookupResponse(SlaveOneWire& ow, std::uint8_t command, std::uint8_t length,
                                     std::span<std::uint8_t, SLAVE_OW_RESPONSE_SIZE> out) {
    const std::lock_guard lock(ow.mutex);
    SlaveOneWireSensor& sensor = ow.sensor;
    if (!Connected(sensor)) {
        return 0;
    }
    char key[5];
    std::snprintf(key, sizeof(key), "%02X%02X", command, length);
    if (const SlaveCmdResponse* record = FindResponse(sensor, std::string_view(key, 4))) {
        std::copy_n(record->bytes.begin(), record->count, out.begin());
    }
    return 1;
}

bool SLAVE_OW_HasResponses(SlaveOneWire& ow) {
    const std::lock_guard lock(ow.mutex);
    return std::any_of(ow.sensor.responses.begin(), ow.sensor.responses.end(),
                       [](const SlaveCmdResponse& r) { return r.tag[0] != '\0'; });
}

bool SLAVE_OW_WriteResponse(SlaveOneWire& ow, const char* tag,
                            std::span<const std::uint8_t> bytes) {
    const std::lock_guard lock(ow.mutex);
    SlaveCmdResponse* record = FindResponse(ow.sensor, tag);
    if (record == nullptr) {
        return false;
    }
    std::copy_n(bytes.begin(), std::min(bytes.size(), record->bytes.size()), record->bytes.begin());
    return true;
}

bool SLAVE_OW_ReadResponse(SlaveOneWire& ow, const char* tag, SlaveCmdResponse* out) {
    const std::lock_guard lock(ow.mutex);
    const SlaveCmdResponse* record = FindResponse(ow.sensor, tag);
    if (record == nullptr) {
        return false;
    }
    *out = *record;
    return true;
}

std::vector<std::uint8_t> SLAVE_OW_ImageCopy(SlaveOneWire& ow) {
    const std::lock_guard lock(ow.mutex);
    return {ow.sensor.image.begin(), ow.sensor.image.begin() + ow.sensor.length};
}

std::string SLAVE_OW_ConnectedName(SlaveOneWire& ow) {
    const std::lock_guard lock(ow.mutex);
    return ow.sensor.name;
}

std::uint32_t SLAVE_OW_RunJob(SlaveOneWire& ow, SlaveJobSlot& job) {
    const auto page = static_cast<std::uint8_t>(job.arguments[kArgPage]);
    switch (job.code) {
        case SLAVE_OW_JOB_DETECT:
            return SLAVE_OW_Detect(ow, JobData(job).first<SLAVE_OW_DETECT_SIZE>());
        case SLAVE_OW_JOB_WRITE_PAGE:
            return SLAVE_OW_WritePageFromLink(ow, page, JobData(job));
        case SLAVE_OW_JOB_READ_PAGE:
            return SLAVE_OW_ReadPage(ow, page, JobData(job).first<SLAVE_OW_PAGE_SIZE>());
        case SLAVE_OW_JOB_COMMAND:
        case SLAVE_OW_JOB_COMMAND_RESPONSE:
            return SLAVE_OW_LookupResponse(
                ow, static_cast<std::uint8_t>(job.arguments[kArgCommand]),
                static_cast<std::uint8_t>(job.arguments[kArgLength]), JobResponse(job));
        default:
            return 0;
    }
}

namespace slave_ow {

std::uint8_t LoadCmdFile(SlaveOneWireSensor& sensor, const std::string& name, bool from_host) {
    std::string text;
    if (from_host) {
        const std::span<const std::uint8_t> host = SLAVE_RES_LoadText(name);
        if (host.empty()) {
            return 0;
        }
        text.assign(host.begin(), host.begin() + std::min(host.size(), SLAVE_TEXT_SIZE));
    } else {
        if (!SLAVE_RES_ReadFileText(name, &text)) {
            return 0;
        }
    }
    ClearResponses(sensor);
    std::size_t pos = 0;
    std::size_t stored = 0;
    std::array<std::uint8_t, SLAVE_OW_RESPONSE_SIZE> bytes{};
    SlaveTextSection section;
    while (stored < SLAVE_OW_RESPONSES && SLAVE_TEXT_NextSection(text, &pos, &section, bytes)) {
        if (section.count > SLAVE_OW_RESPONSE_SIZE) {
            continue;  // more than a record holds
        }
        SlaveCmdResponse& record = sensor.responses[stored++];
        std::copy(section.tag.begin(), section.tag.end(), record.tag.begin());
        record.count = section.count;
        std::copy_n(bytes.begin(), section.collected, record.bytes.begin());
        bytes.fill(0);
    }
    return 1;
}

// The live page saved holds the temperature the sensor measures, not its report with the user
// offset: the host takes the saved live values as the sensor's inputs when it connects again, and
// the sensor adds its offset to them afresh then.
bool SaveImage(SlaveOneWireSensor& sensor) {
    if (sensor.file == nullptr) {
        return false;
    }
    std::vector<std::uint8_t> saved(sensor.image.begin(), sensor.image.begin() + sensor.length);
    if (sensor.offsets_temperature && std::isfinite(sensor.measured_celsius) &&
        sensor.length >= kLivePagesEnd) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(sensor.measured_celsius);
        SENSOR_VALUE_Encode(kLiveTemperature, saved.data() + kLivePage * SLAVE_OW_PAGE_SIZE,
                            SLAVE_OW_PAGE_SIZE, &bits, sizeof bits);
    }
    std::string text(3 * saved.size(), ' ');
    SLAVE_TEXT_WriteImage(saved, text);
    return sensor.file->Replace(text);
}

std::uint16_t WriteDetect(void* context, std::uint8_t, std::span<const std::uint8_t>,
                          std::uint8_t* done) {
    SlaveJobSlot& job = Job(context);
    PrepareJob(job, SLAVE_OW_JOB_DETECT);
    RequestJob(job, done);
    return 0;
}

std::uint16_t WritePage(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                        std::uint8_t* done) {
    SlaveJobSlot& job = Job(context);
    PrepareJob(job, SLAVE_OW_JOB_WRITE_PAGE);
    job.arguments[kArgPage] = At(data, 1);
    if (data.size() > 2) {
        const std::size_t count = std::min(data.size() - 2, SLAVE_OW_PAGE_SIZE);
        std::copy_n(data.begin() + 2, count, JobData(job).begin());
    }
    RequestJob(job, done);
    return static_cast<std::uint16_t>(data.size());
}

std::uint16_t WriteReadPage(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                            std::uint8_t* done) {
    SlaveJobSlot& job = Job(context);
    PrepareJob(job, SLAVE_OW_JOB_READ_PAGE);
    job.arguments[kArgPage] = At(data, 1);
    RequestJob(job, done);
    return static_cast<std::uint16_t>(data.size());
}

std::uint16_t WriteCommand(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                           std::uint8_t* done) {
    SlaveJobSlot& job = Job(context);
    PrepareJob(job, SLAVE_OW_JOB_COMMAND);
    const std::uint8_t length = At(data, 1);
    job.arguments[kArgCommand] = At(data, 0);
    job.arguments[kArgLength] = length;
    // Not run (status 1) when the parameters do not fit the response buffer or are missing.
    if (length > SLAVE_OW_RESPONSE_SIZE || data.size() < 2u + length) {
        return static_cast<std::uint16_t>(data.size());
    }
    std::copy_n(data.begin() + 2, length, JobResponse(job).begin());
    RequestJob(job, done);
    return static_cast<std::uint16_t>(data.size());
}

std::uint16_t WriteCommandResponse(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                                   std::uint8_t* done) {
    SlaveJobSlot& job = Job(context);
    PrepareJob(job, SLAVE_OW_JOB_COMMAND_RESPONSE);
    const std::uint8_t length = At(data, 1);
    job.arguments[kArgCommand] = At(data, 0);
    job.arguments[kArgLength] = length;
    // An answer longer than the response buffer is not run (status 1, no bytes).
    if (length > SLAVE_OW_RESPONSE_SIZE) {
        return static_cast<std::uint16_t>(data.size());
    }
    RequestJob(job, done);
    return static_cast<std::uint16_t>(data.size());
}

std::uint16_t ReadDetect(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                         std::uint8_t* done) {
    SlaveJobSlot& job = Job(context);
    if (!JobFinished(job, out, 1 + SLAVE_OW_DETECT_SIZE, done)) {
        return 0;
    }
    // Zeros after a failed detection (the job's data were cleared).
    std::copy_n(JobData(job).begin(), SLAVE_OW_DETECT_SIZE, out.begin() + 1);
    return 1 + SLAVE_OW_DETECT_SIZE;
}

std::uint16_t ReadPageWritten(void* context, std::uint8_t, std::uint32_t,
                              std::span<std::uint8_t> out, std::uint8_t* done) {
    SlaveJobSlot& job = Job(context);
    if (!JobFinished(job, out, 3, done)) {
        return 0;
    }
    out[1] = kPageAnswerFlag;
    out[2] = static_cast<std::uint8_t>(job.arguments[kArgPage]);
    return 3;
}

std::uint16_t ReadPage(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                       std::uint8_t* done) {
    SlaveJobSlot& job = Job(context);
    if (!JobFinished(job, out, 3 + SLAVE_OW_PAGE_SIZE, done)) {
        return 0;
    }
    out[1] = kPageAnswerFlag;
    out[2] = static_cast<std::uint8_t>(job.arguments[kArgPage]);
    // Zeros after a failed read (the job's data were cleared).
    std::copy_n(JobData(job).begin(), SLAVE_OW_PAGE_SIZE, out.begin() + 3);
    return 3 + SLAVE_OW_PAGE_SIZE;
}

std::uint16_t ReadCommand(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                          std::uint8_t* done) {
    SlaveJobSlot& job = Job(context);
    if (!JobFinished(job, out, 3, done)) {
        return 0;
    }
    out[1] = static_cast<std::uint8_t>(job.arguments[kArgCommand]);
    out[2] = static_cast<std::uint8_t>(job.arguments[kArgLength]);
    return 3;
}

std::uint16_t ReadCommandResponse(void* context, std::uint8_t, std::uint32_t,
                                  std::span<std::uint8_t> out, std::uint8_t* done) {
    SlaveJobSlot& job = Job(context);
    const auto length = static_cast<std::uint8_t>(job.arguments[kArgLength]);
    const std::size_t count = length <= SLAVE_OW_RESPONSE_SIZE ? length : 0;
    if (!JobFinished(job, out, 3 + count, done)) {
        return 0;
    }
    out[1] = static_cast<std::uint8_t>(job.arguments[kArgCommand]);
    out[2] = length;
    std::copy_n(JobResponse(job).begin(), count, out.begin() + 3);
    return static_cast<std::uint16_t>(3 + count);
}

}  // namespace slave_ow
