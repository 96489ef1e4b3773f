#include "slave_ee.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "app_crc.h"
#include "plat_error.h"
#include "plat_file.h"
#include "plat_random_file.h"

namespace {

struct ImageName {
    std::uint32_t slave_address;
    const char* name;
};

constexpr ImageName kImageNames[] = {
    {0x11, "SLAVE1.bin"},
    {0x13, "SLAVE2.bin"},
    {0x15, "SLAVE3.bin"},
};

std::size_t RecordOffset(std::size_t r, SlaveBank bank) {
    return (bank == SLAVE_BANK_A ? 0 : SLAVE_EE_BANK_SIZE) + r * SLAVE_EE_RECORD_SIZE;
}

std::size_t StatesOffset(SlaveBank bank) {
    return bank == SLAVE_BANK_A ? SLAVE_EE_STATES_A : SLAVE_EE_STATES_B;
}

// A start that finds another start making the first image under the staging name waits for it so
// many times so long, then takes the image as it stands (about 30 s in all).
constexpr int kStagingWaits = 3000;
constexpr int kStagingWaitMs = 10;

// The test back door's budget of writes (SLAVE_EE_StopWritesAfter_i); -1: no stop.
std::atomic<std::int64_t> g_writes_left{-1};
std::atomic<SlaveEeStepHook> g_step_hook{nullptr};

// The test back door's call at a step of the start-up (SLAVE_EE_SetStepHook_i).
void ReachStep(SlaveEeStep step, const std::string& image) {
    if (SlaveEeStepHook hook = g_step_hook.load(); hook != nullptr) {
        hook(step, image);
    }
}

// True when something stands under a name that an open found empty, other than a link to a file
// that does not exist (which is what the open found): another start's image, to be opened as it
// now stands.
bool NameTaken(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ignored);
    return status.type() != std::filesystem::file_type::not_found &&
           !(std::filesystem::is_symlink(status) && !std::filesystem::exists(path, ignored));
}

std::uint8_t* BankStates(SlaveEeprom& ee, SlaveBank bank) {
    return &ee.State(bank, 0);
}

// False once the test back door's budget is spent: the write is left out, as a stopped program
// leaves it.
bool WriteAllowed() {
    std::int64_t left = g_writes_left.load();
    while (left > 0 && !g_writes_left.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

bool WriteAt(const SlaveEeprom& ee, std::size_t offset, const void* data, std::size_t size) {
    if (ee.file_available != 1 || !WriteAllowed()) {
        return false;
    }
    plat::RandomAccessFile file;
    return file.Open(ee.file_name) && file.WriteAt(offset, data, size);
}

// The content of a new image: every byte erased.
std::vector<std::uint8_t> ErasedImage() {
    return std::vector<std::uint8_t>(SLAVE_EE_IMAGE_SIZE, 0xFF);
}

bool ReadAt(const SlaveEeprom& ee, std::size_t offset, void* data, std::size_t size) {
    if (ee.file_available != 1) {
        return false;
    }
    plat::RandomAccessFile file;
    return file.Open(ee.file_name) && file.ReadAt(offset, data, size);
}

// Why an existing path could not be opened read-write (errno code from the open).
std::string DescribeOpenError(const std::string& path, int code) {
    std::error_code ignored;
    const std::filesystem::path file(path);
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ignored)) &&
        !std::filesystem::exists(file, ignored)) {
        return "is a link to a file that does not exist";
    }
    if (code == EISDIR) {
        return "is a directory";
    }
    return "cannot be read and written: " + plat::ErrorText(code);
}

// Keeps the bytes of a file cut short beside it and fills in the rest as erased EEPROM. When
// nothing could be kept or written the file is unusable; a failed fill leaves the file as it was
// (cut back to its bytes) and removes the copy again, so that a full disk does not leave one more
// copy at every start.
bool ExtendShortFile(SlaveEeprom& ee, plat::RandomAccessFile& file,
                     const std::vector<std::uint8_t>& bytes) {
    plat::ShortImage& cut = ee.short_image;
    cut = plat::ShortImage{.size = static_cast<std::int64_t>(bytes.size()),
                           .full_size = SLAVE_EE_IMAGE_SIZE};
    cut.kept_in = plat::KeepDamagedCopy(ee.file_name, bytes.data(), bytes.size());
    if (cut.kept_in.empty()) {
        cut.copy_error = plat::LastErrorCode();
        ee.unusable = "cannot be used";  // said by the short image's line
        return false;
    }
    const std::vector<std::uint8_t> erased(SLAVE_EE_IMAGE_SIZE - bytes.size(), 0xFF);
    const bool allowed = WriteAllowed();
    if (!allowed || !file.WriteAt(bytes.size(), erased.data(), erased.size())) {
        cut.extend_error = allowed ? plat::LastErrorCode() : EIO;
        std::error_code ignored;
        std::filesystem::resize_file(ee.file_name, bytes.size(), ignored);
        if (std::filesystem::remove(cut.kept_in, ignored)) {
            cut.kept_in.clear();
        }
        ee.unusable = "cannot be used";
        return false;
    }
    return true;
}

// What became of a try at the staging name.
enum class Staging : std::uint8_t {
    kCreated,  // a new file of this start's, locked and named
    kHeld,     // another start holds the name's file: it is making its first image
    kFailed,   // the name cannot hold a file
};

// Creates the staging file exclusively (never through a link) into file and keeps its lock. A file
// left under the name by a stopped start is removed once this start holds its lock, a link there
// as a name (never followed); a file another start holds, or has just created and is about to
// lock, is never removed. Another start that opened this start's new file before its lock was
// taken holds it as a leftover and removes it: the name then no longer refers to it (kHeld).
Staging CreateStagingFile(plat::RandomAccessFile& file, const std::string& staging) {
    constexpr int kTries = 8;  // each failed try removed a leftover another start did not hold
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (file.Create(staging)) {
            const bool locked = file.TryLockExclusive();
            const int code = plat::LastErrorCode();
            if (locked && file.IsNamedBy(staging)) {
                return Staging::kCreated;
            }
            file.Close();
            return locked || code == EWOULDBLOCK ? Staging::kHeld : Staging::kFailed;
        }
        if (plat::LastErrorCode() != EEXIST) {
            return Staging::kFailed;
        }
        std::error_code removed;
        if (!file.OpenWithoutFollowing(staging)) {
            const int code = plat::LastErrorCode();
            if (code == ENOENT || (code == ELOOP && std::filesystem::remove(staging, removed))) {
                continue;  // gone meanwhile, or a link now gone
            }
            return Staging::kFailed;
        }
        if (!file.TryLockExclusive()) {
            const int code = plat::LastErrorCode();
            file.Close();
            return code == EWOULDBLOCK ? Staging::kHeld : Staging::kFailed;
        }
        // Locked: unless another start removed it first, no other start may remove it now.
        if (file.IsNamedBy(staging) && !std::filesystem::remove(staging, removed) && removed) {
            file.Close();
            return Staging::kFailed;
        }
        file.Close();
    }
    return Staging::kHeld;  // the name changes hands all the time
}

bool AnyDirty(const SlaveEeprom& ee) {
    return std::any_of(ee.dirty.begin(), ee.dirty.end(), [](std::uint32_t d) { return d != 0; });
}

// The first record of bank whose RAM state is 'W', or SLAVE_EE_RECORD_COUNT.
std::size_t FirstMarked(SlaveEeprom& ee, SlaveBank bank) {
    for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
        if (ee.State(bank, r) == SLAVE_EE_STATE_WRITE) {
            return r;
        }
    }
    return SLAVE_EE_RECORD_COUNT;
}

// Writes the marked record r to bank and then its 'F' state (file, then RAM).
bool WriteMarked(SlaveEeprom& ee, std::size_t r, SlaveBank bank) {
    std::uint8_t error = 0;
    if (SLAVE_EE_WriteRecord(ee, r, bank, ee.Record(r), &error) == 0 ||
        !WriteAt(ee, StatesOffset(bank) + r, &SLAVE_EE_STATE_DONE, 1)) {
        return false;
    }
    ee.State(bank, r) = SLAVE_EE_STATE_DONE;
    return true;
}

}  // namespace

const char* SLAVE_EE_FileName(std::uint32_t slave_address) {
    for (const ImageName& entry : kImageNames) {
        if (entry.slave_address == slave_address) {
            return entry.name;
        }
    }
    return "";
}

bool SLAVE_EE_SetUpFile(SlaveEeprom& ee, const std::string& folder, std::uint32_t slave_address) {
    ee.file_available = 0;
    ee.unusable.clear();
    ee.fresh = false;
    ee.missing = false;
    const std::string name = SLAVE_EE_FileName(slave_address);
    ee.file_name = name.empty() ? std::string() : folder + name;
    if (name.empty()) {
        return false;
    }
    plat::RandomAccessFile file;
    constexpr int kTries = 8;  // each further try follows a name taken meanwhile
    for (int attempt = 1; !file.Open(ee.file_name); ++attempt) {
        const int code = plat::LastErrorCode();
        if (code == ENOENT) {
            ReachStep(SlaveEeStep::kNoImage, ee.file_name);
            if (NameTaken(ee.file_name) && attempt < kTries) {
                continue;  // created meanwhile: opened as it now stands
            }
        }
        const std::string reason = DescribeOpenError(ee.file_name, code);
        if (code != ENOENT || reason.rfind("is a link", 0) == 0) {
            ee.unusable = reason;
            return false;
        }
        // Built whole by the first start under another name, then named (SLAVE_EE_StageImage).
        ee.fresh = true;
        ee.missing = true;
        ee.file_available = 1;
        return true;
    }
    // A FIFO or a device (a link to /dev/null) opens, but keeps nothing.
    if (!file.IsRegularFile()) {
        ee.unusable = "is not a regular file";
        return false;
    }
    const std::int64_t size = file.Size();
    if (size < 0) {
        ee.unusable = "cannot be read: " + plat::ErrorText(plat::LastErrorCode());
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.ReadAt(0, bytes.data(), bytes.size())) {
        ee.unusable = "cannot be read: " + plat::ErrorText(plat::LastErrorCode());
        return false;
    }
    ee.fresh = std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; });
    // A file cut short is damaged, even one cut to nothing: its bytes are kept beside it before
    // what is missing is filled in as erased EEPROM (and a fresh image may be written over them).
    if (static_cast<std::uint64_t>(size) < SLAVE_EE_IMAGE_SIZE &&
        !ExtendShortFile(ee, file, bytes)) {
        return false;
    }
    ee.file_available = 1;
    return true;
}

bool SLAVE_EE_StageImage(SlaveEeprom& ee) {
    if (ee.file_available != 1 || !ee.staged_for.empty()) {
        return false;
    }
    if (ee.missing) {
        ReachStep(SlaveEeStep::kCreating, ee.file_name);
    }
    const std::string staging = ee.file_name + ".new";
    const std::vector<std::uint8_t> erased = ErasedImage();
    auto file = std::make_shared<plat::RandomAccessFile>();
    Staging made = WriteAllowed() ? CreateStagingFile(*file, staging) : Staging::kFailed;
    bool waited = false;
    for (int wait = 0; made == Staging::kHeld && wait < kStagingWaits; ++wait) {
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStagingWaitMs));
        made = CreateStagingFile(*file, staging);
    }
    std::error_code ignored;
    if (made == Staging::kCreated && waited) {
        // Another start made its first image meanwhile (or stopped making it): this start
        // begins again on the image as it now stands.
        std::filesystem::remove(staging, ignored);  // still locked: this start's own file
        ee.appeared = true;
        return false;
    }
    if (made == Staging::kCreated) {
        if (file->WriteAt(0, erased.data(), erased.size())) {
            ee.staging_file = std::move(file);  // locked until the image is named
            ee.staged_for = ee.file_name;
            ee.file_name = staging;
            return true;
        }
        std::filesystem::remove(staging, ignored);  // still locked: this start's own file
    }
    file->Close();
    // Where no staging file can be written a missing image is created erased in place, whole or
    // not at all (also when another start kept its staging file past every wait: the image made
    // here then refuses that start's, which begins again on it).
    if (ee.missing &&
        !(WriteAllowed() && plat::CreateFileWhole(ee.file_name, erased.data(), erased.size()))) {
        if (plat::LastErrorCode() == EEXIST) {
            ee.appeared = true;  // the start begins again on the file as it now stands
        } else {
            ee.unusable = "cannot be created: " + plat::ErrorText(plat::LastErrorCode());
            ee.file_available = 0;
        }
    }
    ee.missing = false;
    return false;
}

bool SLAVE_EE_PublishImage(SlaveEeprom& ee) {
    if (ee.staged_for.empty()) {
        return true;
    }
    const std::string staging = ee.file_name;
    ee.file_name = ee.staged_for;
    ee.staged_for.clear();
    const bool missing = std::exchange(ee.missing, false);
    ReachStep(SlaveEeStep::kPublishing, ee.file_name);
    plat::RandomAccessFile file;
    bool named = WriteAllowed() && file.Open(staging) && file.Sync();
    file.Close();
    // Over the erased image it stands for; where there was none, never over a file that
    // appeared meanwhile.
    named = named && WriteAllowed() &&
            (missing ? plat::RenameWithoutReplacing(staging, ee.file_name)
                     : std::rename(staging.c_str(), ee.file_name.c_str()) == 0);
    if (!named && missing && NameTaken(ee.file_name)) {
        // Another start's image took the name: this start's build goes, and it begins again on
        // that image as it now stands.
        std::error_code ignored;
        std::filesystem::remove(staging, ignored);  // still locked: this start's own file
        ee.appeared = true;
    }
    ee.staging_file.reset();
    return named && plat::SyncFolderOf(ee.file_name);
}

void SLAVE_EE_SetStepHook_i(SlaveEeStepHook hook) {
    g_step_hook.store(hook);
}

void SLAVE_EE_StopWritesAfter_i(std::int64_t writes) {
    g_writes_left.store(writes < 0 ? -1 : writes);
}

std::int64_t SLAVE_EE_WritesLeft_i() {
    return g_writes_left.load();
}

std::uint16_t SLAVE_EE_RecordCrc(std::span<const std::uint8_t, SLAVE_EE_RECORD_SIZE> record) {
    return LinkCrc16(record.data(), SLAVE_EE_DATA_SIZE);
}

bool SLAVE_EE_RecordGood(std::span<const std::uint8_t, SLAVE_EE_RECORD_SIZE> record) {
    const std::uint16_t crc = SLAVE_EE_RecordCrc(record);
    return record[30] == static_cast<std::uint8_t>(crc >> 8) &&
           record[31] == static_cast<std::uint8_t>(crc);
}

void SLAVE_EE_UpdateCrc(SlaveEeprom& ee, std::size_t r) {
    const SlaveEepromRecord record = ee.Record(r);
    const std::uint16_t crc = SLAVE_EE_RecordCrc(record);
    record[30] = static_cast<std::uint8_t>(crc >> 8);
    record[31] = static_cast<std::uint8_t>(crc);
}

void SLAVE_EE_MarkDirty(SlaveEeprom& ee, std::size_t r) {
    if (r < SLAVE_EE_RECORD_COUNT) {
        ee.dirty[r] = 1;
    }
}

std::uint8_t SLAVE_EE_WriteRecord(SlaveEeprom& ee, std::size_t r, SlaveBank bank,
                                  std::span<const std::uint8_t, SLAVE_EE_RECORD_SIZE> record,
                                  std::uint8_t* error) {
    std::uint8_t code = 0;
    bool written = false;
    if (ee.file_available != 1) {
        code = SLAVE_EE_ERROR_NO_FILE;
    } else if (r < SLAVE_EE_RECORD_COUNT) {
        written = WriteAt(ee, RecordOffset(r, bank), record.data(), record.size());
    }
    if (error != nullptr) {
        *error = code;
    }
    return written ? 1 : 0;
}

std::uint8_t SLAVE_EE_ReadRecord(const SlaveEeprom& ee, std::size_t r, SlaveBank bank,
                                 SlaveEepromRecord out, std::uint8_t* error) {
    std::uint8_t code = 0;
    bool read = false;
    if (ee.file_available != 1) {
        code = SLAVE_EE_ERROR_NO_FILE;
    } else if (r < SLAVE_EE_RECORD_COUNT) {
        std::array<std::uint8_t, SLAVE_EE_RECORD_SIZE> bytes{};
        read = ReadAt(ee, RecordOffset(r, bank), bytes.data(), bytes.size());
        if (read) {
            std::copy(bytes.begin(), bytes.end(), out.begin());
        }
    }
    if (error != nullptr) {
        *error = code;
    }
    return read ? 1 : 0;
}

bool SLAVE_EE_ReadStates(SlaveEeprom& ee, SlaveBank bank) {
    std::array<std::uint8_t, SLAVE_EE_RECORD_COUNT> bytes{};
    if (!ReadAt(ee, StatesOffset(bank), bytes.data(), bytes.size())) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), BankStates(ee, bank));
    return true;
}

bool SLAVE_EE_WriteStates(SlaveEeprom& ee, SlaveBank bank) {
    return WriteAt(ee, StatesOffset(bank), BankStates(ee, bank), SLAVE_EE_RECORD_COUNT);
}

bool SLAVE_EE_SetAllStatesDone(SlaveEeprom& ee) {
    ee.states.fill(SLAVE_EE_STATE_DONE);
    // Both banks' states lie side by side in the file.
    return WriteAt(ee, SLAVE_EE_STATES_A, ee.states.data(), ee.states.size());
}

void SLAVE_EE_ClearRecords(SlaveEeprom& ee) {
    ee.records.fill(0);
    for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
        SLAVE_EE_UpdateCrc(ee, r);
    }
    ee.dirty.fill(0);
    ee.states.fill(SLAVE_EE_STATE_DONE);
}

std::uint8_t SLAVE_EE_VerifyImage(SlaveEeprom& ee, SlaveBank bank) {
    const SlaveBank other = bank == SLAVE_BANK_A ? SLAVE_BANK_B : SLAVE_BANK_A;
    if (!SLAVE_EE_ReadStates(ee, bank)) {
        return 0;
    }
    for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
        std::uint8_t error = 0;
        if (ee.State(bank, r) != SLAVE_EE_STATE_DONE ||
            SLAVE_EE_ReadRecord(ee, r, bank, ee.Record(r), &error) == 0 ||
            !SLAVE_EE_RecordGood(ee.Record(r))) {
            return 0;
        }
    }
    // The copy is best effort: the good bank stays as it is, and the other is verified no more.
    for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
        std::uint8_t error = 0;
        if (SLAVE_EE_WriteRecord(ee, r, other, ee.Record(r), &error) == 1 &&
            WriteAt(ee, StatesOffset(other) + r, &SLAVE_EE_STATE_DONE, 1)) {
            ee.State(other, r) = SLAVE_EE_STATE_DONE;
        }
    }
    return 1;
}

bool SLAVE_EE_Examine(const SlaveEeprom& ee, SlaveEeExamination& found) {
    std::array<std::uint8_t, SLAVE_EE_IMAGE_SIZE> image{};
    if (!ReadAt(ee, 0, image.data(), image.size())) {
        return false;
    }
    found = SlaveEeExamination{};
    found.all_states_done =
        std::all_of(image.begin() + SLAVE_EE_STATES_A,
                    image.begin() + SLAVE_EE_STATES_B + SLAVE_EE_RECORD_COUNT,
                    [](std::uint8_t state) { return state == SLAVE_EE_STATE_DONE; });
    for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
        for (const SlaveBank bank : {SLAVE_BANK_A, SLAVE_BANK_B}) {
            const std::span<const std::uint8_t, SLAVE_EE_RECORD_SIZE> record(
                image.data() + RecordOffset(r, bank), SLAVE_EE_RECORD_SIZE);
            const bool good =
                image[StatesOffset(bank) + r] == SLAVE_EE_STATE_DONE && SLAVE_EE_RecordGood(record);
            (bank == SLAVE_BANK_A ? found.good_a : found.good_b)[r] = good;
            (bank == SLAVE_BANK_A ? found.bad_a : found.bad_b) += good ? 0 : 1;
        }
    }
    return true;
}

std::size_t SLAVE_EE_RepairFromTwins(SlaveEeprom& ee, const SlaveEeExamination& found) {
    if (!found.all_states_done) {
        return 0;
    }
    for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
        if (!found.good_a[r] && !found.good_b[r]) {
            return 0;
        }
    }
    std::size_t written = 0;
    for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
        if (found.good_a[r] == found.good_b[r]) {
            continue;
        }
        const SlaveBank from = found.good_a[r] ? SLAVE_BANK_A : SLAVE_BANK_B;
        const SlaveBank to = found.good_a[r] ? SLAVE_BANK_B : SLAVE_BANK_A;
        std::array<std::uint8_t, SLAVE_EE_RECORD_SIZE> bytes{};
        std::uint8_t error = 0;
        if (SLAVE_EE_ReadRecord(ee, r, from, bytes, &error) == 0 ||
            SLAVE_EE_WriteRecord(ee, r, to, bytes, &error) == 0) {
            return 0;
        }
        ++written;
    }
    return written;
}

std::uint8_t SLAVE_EE_Flush(SlaveEeprom& ee) {
    if (ee.pending == 0) {
        return SLAVE_EE_FLUSH_GOING;
    }
    for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
        if (ee.dirty[r] != 0) {
            SLAVE_EE_UpdateCrc(ee, r);
        }
    }
    if (ee.phase == SLAVE_EE_PHASE_IDLE && AnyDirty(ee)) {
        for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
            if (ee.dirty[r] != 0) {
                ee.State(SLAVE_BANK_A, r) = SLAVE_EE_STATE_WRITE;
                ee.State(SLAVE_BANK_B, r) = SLAVE_EE_STATE_WRITE;
            }
        }
        // The records stay dirty until bank A's marks are in the file: a failed write here must
        // not lose them.
        if (!SLAVE_EE_WriteStates(ee, SLAVE_BANK_A)) {
            return SLAVE_EE_FLUSH_FAILED;
        }
        ee.dirty.fill(0);
        ee.phase = SLAVE_EE_PHASE_BANK_A;
    }
    if (!SLAVE_EE_ReadStates(ee, SLAVE_BANK_A)) {
        return SLAVE_EE_FLUSH_FAILED;
    }
    const std::size_t in_a = FirstMarked(ee, SLAVE_BANK_A);
    if (in_a < SLAVE_EE_RECORD_COUNT) {
        return WriteMarked(ee, in_a, SLAVE_BANK_A) ? SLAVE_EE_FLUSH_GOING : SLAVE_EE_FLUSH_FAILED;
    }
    if (ee.phase == SLAVE_EE_PHASE_BANK_A) {
        if (!SLAVE_EE_WriteStates(ee, SLAVE_BANK_B)) {
            return SLAVE_EE_FLUSH_FAILED;
        }
        ee.phase = SLAVE_EE_PHASE_BANK_B;
    }
    if (!SLAVE_EE_ReadStates(ee, SLAVE_BANK_B)) {
        return SLAVE_EE_FLUSH_FAILED;
    }
    const std::size_t in_b = FirstMarked(ee, SLAVE_BANK_B);
    if (in_b < SLAVE_EE_RECORD_COUNT) {
        return WriteMarked(ee, in_b, SLAVE_BANK_B) ? SLAVE_EE_FLUSH_GOING : SLAVE_EE_FLUSH_FAILED;
    }
    if (!AnyDirty(ee)) {
        ee.pending = 0;
    }
    ee.phase = SLAVE_EE_PHASE_IDLE;
    return SLAVE_EE_FLUSH_FINISHED;
}
