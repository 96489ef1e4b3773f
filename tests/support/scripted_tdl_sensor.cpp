/*
 * Plays the TDL analyser's side of the command protocol: Answer splits a request payload into its
 * code and data, looks the code up in the command table, and builds a reply frame around data from
 * the matching handler. Every handler runs under the sensor's lock and reads or changes the shared
 * state: the identity texts, the four file entries, the file waiting to be created and the
 * creation's progress. File creation needs a fixed order of calls: SetNewFile, then "G150" to
 * start it, then "G151" polls until it finishes. After that, "G152" lists the file and "G153"
 * reads it in chunks.
 */
#include "scripted_tdl_sensor.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "sensor_frame.h"

namespace test_support {

namespace {

constexpr std::size_t kCodeSize = SENSOR_FRAME_CODE_SIZE;
constexpr std::uint8_t kStatusOk = 0;
constexpr std::uint8_t kCreationRunning = 0;
constexpr std::uint8_t kCreationFinished = 1;
constexpr std::uint8_t kCreationFailed = 2;
constexpr std::uint8_t kChunkFailed = 1;

// The analyser's commands and the data length of their answers (its side of the protocol).
struct CommandLength {
    std::string_view code;
    std::uint16_t reply_length;
};
// A code missing from this table gets an empty answer. For commands without a handler of their
// own, reply_length sets how many zero data bytes go out. The handled lengths match what their
// builders make, e.g. G151 10 = name 8 + progress + status, G153 215 = 15-byte chunk header + 200
// data bytes.
constexpr CommandLength kCommands[] = {
    {"G124", 80}, {"G500", 4}, {"G100", 58}, {"G101", 63}, {"G131", 20}, {"G132", 100},
    {"G133", 96}, {"G135", 4}, {"G150", 9},  {"G151", 10}, {"G152", 80}, {"G153", 215},
    {"S112", 0},  {"S127", 0}, {"S131", 0},  {"S134", 0},  {"S135", 0},  {"S150", 0},
};

// Byte offsets of the identity answer.
constexpr std::size_t kIdModelAt = 0;
constexpr std::size_t kIdModelSize = 13;
constexpr std::size_t kIdSerialAt = 13;
constexpr std::size_t kIdSerialSize = 7;
constexpr std::size_t kIdVersion1At = 27;
constexpr std::size_t kIdVersion2At = 31;
constexpr std::size_t kIdOrderAt = 43;
constexpr std::size_t kIdReportedTypeAt = 51;
constexpr std::size_t kIdGasCodeAt = 52;
constexpr std::size_t kIdOptionAt = 72;
constexpr std::uint8_t kReportedTdl = 12;
constexpr std::uint8_t kGasOxygen = 1;
constexpr std::uint8_t kOptionFileTransfer = 0x01;
// 20 = name 8 + second text 8 + size 4.
constexpr std::size_t kListEntrySize = 20;        // name, second text, size
// 15 = name 8 + position 4 + length 2 + status 1, so the status is the last header byte, at 14.
constexpr std::size_t kChunkHeader = 15;          // name, position, length, status
constexpr std::uint32_t kVersion23 = 0x40133333;  // 2.3f

// Copies at most size bytes, so a longer text is cut off. A shorter text leaves the bytes after it
// as they were (zeros, or spaces in the identity). The caller keeps at+size inside data.
void PutText(ScriptedTdlSensor::Bytes* data, std::size_t at, std::size_t size,
             std::string_view text) {
    std::copy_n(text.begin(), std::min(size, text.size()), data->begin() + at);
}

// Writes the low `bytes` bytes of value, most significant first: 0x0102 with bytes 2 gives 01 02.
void PutBig(ScriptedTdlSensor::Bytes* data, std::size_t at, std::uint32_t value,
            std::size_t bytes) {
    for (std::size_t k = 0; k < bytes; ++k) {
        (*data)[at + k] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - k)));
    }
}

// Reads big-endian, the inverse of PutBig: bytes 00 00 01 2C give 300.
std::uint32_t GetBig(std::span<const std::uint8_t> data, std::size_t at, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < bytes; ++k) {
        value = value << 8 | data[at + k];
    }
    return value;
}

// The request's name field without its trailing zeros.
std::string NameOf(std::span<const std::uint8_t> field) {
    std::string name(field.begin(), field.end());
    while (!name.empty() && name.back() == '\0') {
        name.pop_back();
    }
    return name;
}

// A reply frame: code with its first letter in lower case, data, status.
ScriptedTdlSensor::Bytes ReplyFrame(std::string_view code, const ScriptedTdlSensor::Bytes& data,
                                    std::uint8_t status = kStatusOk) {
    ScriptedTdlSensor::Bytes payload(code.begin(), code.end());
    // Setting bit 0x20 lowers an ASCII capital, so 'G' (0x47) becomes 'g' (0x67). The code must
    // not be empty.
    payload[0] = static_cast<std::uint8_t>(payload[0] | 0x20);
    payload.insert(payload.end(), data.begin(), data.end());
    payload.push_back(status);
    // The buffer is sized for the largest frame, then cut to the length SENSOR_FRAME_Build
    // reports.
    ScriptedTdlSensor::Bytes frame(payload.size() + SENSOR_FRAME_OVERHEAD);
    frame.resize(SENSOR_FRAME_Build(SENSOR_FRAME_REPLY_FIRST, SENSOR_FRAME_REPLY_SECOND,
                                    payload.data(), payload.size(), frame.data(), frame.size()));
    return frame;
}

}  // namespace

void ScriptedTdlSensor::SetIdentity(std::string model, std::string serial) {
    std::lock_guard guard(lock_);
    model_ = std::move(model);
    serial_ = std::move(serial);
}

void ScriptedTdlSensor::SetFile(std::size_t entry, std::optional<File> file) {
    std::lock_guard guard(lock_);
    // An entry index of 4 or more is ignored without notice.
    if (entry < kEntries) {
        files_[entry] = std::move(file);
    }
}

std::optional<ScriptedTdlSensor::File> ScriptedTdlSensor::GetFile(std::size_t entry) const {
    std::lock_guard guard(lock_);
    return entry < kEntries ? files_[entry] : std::nullopt;
}

void ScriptedTdlSensor::SetNewFile(File file, std::uint32_t polls) {
    std::lock_guard guard(lock_);
    new_file_ = std::move(file);
    polls_ = polls;
}

std::vector<ScriptedTdlSensor::ChunkRequest> ScriptedTdlSensor::ChunkRequests() const {
    std::lock_guard guard(lock_);
    return chunk_requests_;
}

ScriptedTdlSensor::Bytes ScriptedTdlSensor::Answer(std::span<const std::uint8_t> request_payload) {
    // A short payload or an unknown code returns before the lock is taken.
    if (request_payload.size() < kCodeSize) {
        return {};
    }
    const std::string code(request_payload.begin(), request_payload.begin() + kCodeSize);
    const auto row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [&code](const CommandLength& r) { return r.code == code; });
    if (row == std::end(kCommands)) {
        return {};
    }
    const std::span<const std::uint8_t> data = request_payload.subspan(kCodeSize);
    std::lock_guard guard(lock_);
    // Zero data of the table's length, which the handlers below replace for the codes they build.
    Bytes reply(row->reply_length, 0);
    if (code == "G124") {
        reply = Identity();
    } else if (code == "G500") {
        PutBig(&reply, 0, kVersion23, 4);
    } else if (code == "G150") {
        reply = StartCreation();
    } else if (code == "G151") {
        reply = CreationState();
    } else if (code == "G152") {
        reply = FileList();
    } else if (code == "G153") {
        reply = Chunk(data);
    } else if (code == "S150" && creation_ == Creation::Running) {
        creation_ = Creation::Aborted;
    }
    return ReplyFrame(code, reply);
}

// The identity answer. Caller holds the lock.
ScriptedTdlSensor::Bytes ScriptedTdlSensor::Identity() const {
    // Bytes 0-50 start as spaces under the texts. From 51 to the end everything is zero except the
    // three single-byte fields.
    Bytes data(80, ' ');
    PutText(&data, kIdModelAt, kIdModelSize, model_);
    PutText(&data, kIdSerialAt, kIdSerialSize, serial_);
    PutText(&data, kIdVersion1At, 4, "2.30");
    PutText(&data, kIdVersion2At, 4, "1.10");
    PutText(&data, kIdOrderAt, 8, "52206710");
    std::fill(data.begin() + kIdReportedTypeAt, data.end(), 0);
    data[kIdReportedTypeAt] = kReportedTdl;
    data[kIdGasCodeAt] = kGasOxygen;
    data[kIdOptionAt] = kOptionFileTransfer;
    return data;
}

// {name, status} of "G150". Caller holds the lock.
ScriptedTdlSensor::Bytes ScriptedTdlSensor::StartCreation() {
    Bytes data(kNameSize + 1, 0);
    // With no file waiting, the answer has a zero name and status 2. FinishCreation clears the
    // waiting file, so the next G150 fails until SetNewFile is called again.
    if (!new_file_) {
        data[kNameSize] = kCreationFailed;
        return data;
    }
    creating_ = new_file_->name;
    creation_ = Creation::Running;
    polled_ = 0;
    PutText(&data, 0, kNameSize, creating_);
    data[kNameSize] = kCreationRunning;
    return data;
}

// {name, progress, status} of "G151". Caller holds the lock.
ScriptedTdlSensor::Bytes ScriptedTdlSensor::CreationState() {
    // With polls_ 2, the answers are: progress 33 status 0, then progress 66 status 0, then the
    // file is finished and the answer is 100 with status 1. With no creation started, creating_ is
    // empty and polled_ 0, which gives {"", 0, 2}.
    Bytes data(kNameSize + 2, 0);
    PutText(&data, 0, kNameSize, creating_);
    switch (creation_) {
        case Creation::None:
        case Creation::Aborted:
            data[kNameSize] = Progress();
            data[kNameSize + 1] = kCreationFailed;
            break;
        case Creation::Running:
            if (polled_ >= polls_) {
                FinishCreation();
                data[kNameSize] = 100;
                data[kNameSize + 1] = kCreationFinished;
                break;
            }
            ++polled_;
            data[kNameSize] = Progress();
            data[kNameSize + 1] = kCreationRunning;
            break;
        case Creation::Finished:
            data[kNameSize] = 100;
            data[kNameSize + 1] = kCreationFinished;
            break;
    }
    return data;
}

// Per cent of a creation after the answers so far: `polls` equal steps below 100. Caller holds
// the lock.
std::uint8_t ScriptedTdlSensor::Progress() const {
    // Dividing by polls_+1 never divides by zero, and the result stays below 100 while polls
    // remain.
    return static_cast<std::uint8_t>(polled_ * 100 / (polls_ + 1));
}

// The new file into the first free entry (entry 0 when none is free). Caller holds the lock.
void ScriptedTdlSensor::FinishCreation() {
    creation_ = Creation::Finished;
    const auto free_entry =
        std::find_if(files_.begin(), files_.end(), [](const auto& f) { return !f.has_value(); });
    *(free_entry != files_.end() ? free_entry : files_.begin()) = std::move(new_file_);
    // Moving from an optional leaves it engaged, so it is reset here.
    new_file_.reset();
}

// The four entries of "G152". Caller holds the lock.
ScriptedTdlSensor::Bytes ScriptedTdlSensor::FileList() const {
    Bytes data(kEntries * kListEntrySize, 0);
    for (std::size_t k = 0; k < kEntries; ++k) {
        if (!files_[k]) {
            continue;
        }
        const std::size_t at = k * kListEntrySize;
        PutText(&data, at, kNameSize, files_[k]->name);
        PutText(&data, at + kNameSize, kNameSize, files_[k]->second_text);
        PutBig(&data, at + 2 * kNameSize, static_cast<std::uint32_t>(files_[k]->data.size()), 4);
    }
    return data;
}

// "G153": {name, position, length} echoed, status, 200 data bytes. Caller holds the lock.
ScriptedTdlSensor::Bytes ScriptedTdlSensor::Chunk(std::span<const std::uint8_t> request) {
    Bytes data(kChunkHeader + kChunkMax, 0);
    // A request shorter than 14 bytes (name, position, length) gets status 1 and is not recorded.
    if (request.size() < kNameSize + 6) {
        data[kChunkHeader - 1] = kChunkFailed;
        return data;
    }
    const ChunkRequest asked{NameOf(request.first(kNameSize)), GetBig(request, kNameSize, 4),
                             static_cast<std::uint16_t>(GetBig(request, kNameSize + 4, 2))};
    // Recorded before the checks, so failed requests also show up in ChunkRequests.
    chunk_requests_.push_back(asked);
    std::copy_n(request.begin(), kNameSize + 6, data.begin());
    const auto file = std::find_if(files_.begin(), files_.end(), [&asked](const auto& f) {
        return f.has_value() && f->name == asked.name;
    });
    // The file check comes first, so *file is never read at end. The sum is taken in 64 bits so
    // that a position near 2^32 cannot wrap. Example: for a 300-byte file, position 200 with
    // length 200 reaches 400 and fails, while length 100 succeeds.
    if (file == files_.end() || asked.length > kChunkMax ||
        static_cast<std::uint64_t>(asked.position) + asked.length > (*file)->data.size()) {
        data[kChunkHeader - 1] = kChunkFailed;
        return data;
    }
    // Copies bytes 200-299 in that example. The data bytes after them stay zero.
    std::copy_n((*file)->data.begin() + asked.position, asked.length, data.begin() + kChunkHeader);
    return data;
}

}  // namespace test_support
