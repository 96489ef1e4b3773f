#include "app_eeprom.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "plat_error.h"
#include "plat_file.h"
#include "plat_random_file.h"
#include "rtos_osal_win32.h"

namespace {

constexpr std::size_t kLastInstance = 999;  // three digits in the file name

std::mutex g_folder_mutex;
std::string g_folder;
std::size_t g_instance = 0;
std::string g_open_failure;  // under g_folder_mutex
// The last open's short image: its length and where its bytes were kept; under g_folder_mutex.
AppEepromShortImage g_short_image;

// The file is touched only inside blocking calls, under g_file_mutex: two tasks may be in a
// blocking call at the same time.
std::mutex g_file_mutex;
plat::RandomAccessFile g_file;
std::atomic<bool> g_ready{false};
std::string g_staged_path;  // the staging file while a new image is staged, else empty; under
                            // g_file_mutex
std::atomic<bool> g_staged{false};
std::atomic<std::int32_t> g_fail_after{-1};
std::atomic<std::uint32_t> g_write_delay_us{0};
std::atomic<AppEepromOpenStepHook> g_open_step_hook{nullptr};
// True when a write since the last flush changed bytes of the file; under g_file_mutex.
bool g_unflushed = false;
// True while the file may still hold what an earlier program wrote and never flushed: the first
// change flushes that first, so that nothing written here lands on the disk before what it was
// based on (a copy left out because the bank held it already). Under g_file_mutex.
bool g_inherited = false;
std::atomic<std::uint64_t> g_disk_writes{0};   // writes that reached the file
std::atomic<std::uint64_t> g_disk_flushes{0};  // flushes that reached the disk

bool WriteAllowed();
AppEepromOpenResult OpenOrCreate(const std::string& path, bool staged, std::string& failure,
                                 AppEepromShortImage& short_image);
AppEepromOpenResult OpenImage(bool staged);
std::uint8_t Fail(std::uint8_t code, std::uint8_t* error);
bool InImage(std::uint32_t offset, std::size_t size);
bool WriteChanged(std::uint32_t offset, std::span<const std::uint8_t> data);
bool Flush();

}  // namespace

void APP_EEPROM_SetFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(g_folder_mutex);
    g_folder = folder != nullptr ? folder : "";
}

void APP_EEPROM_SetInstance(std::size_t instance) {
    std::lock_guard<std::mutex> lock(g_folder_mutex);
    g_instance = std::min(instance, kLastInstance);
}

std::string APP_EEPROM_ImageFileName(std::size_t instance) {
    if (instance == 0) {
        return APP_EEPROM_FILE_NAME;  // the name images have always had
    }
    char name[16];
    std::snprintf(name, sizeof name, "MAIN_%03u.bin",
                  static_cast<unsigned>(std::min(instance, kLastInstance)));
    return name;
}

std::string APP_EEPROM_GetImagePath() {
    std::lock_guard<std::mutex> lock(g_folder_mutex);
    return (std::filesystem::path(g_folder) / APP_EEPROM_ImageFileName(g_instance)).string();
}

AppEepromOpenResult APP_EEPROM_OpenImage() {
    return OpenImage(false);
}

AppEepromOpenResult APP_EEPROM_OpenImageStaged() {
    return OpenImage(true);
}

std::uint8_t APP_EEPROM_PublishImage() {
    const std::string path = APP_EEPROM_GetImagePath();
    return RTOS_OSAL_WIN32_BlockingCall([&path]() -> std::uint8_t {
        std::lock_guard<std::mutex> lock(g_file_mutex);
        if (!g_staged) {
            return 1;
        }
        // An image that appeared meanwhile (copied in by hand) is never replaced.
        if (!g_ready || !Flush() || !plat::RenameWithoutReplacing(g_staged_path, path)) {
            return 0;
        }
        g_staged = false;
        g_staged_path.clear();
        return plat::SyncFolderOf(path) ? 1 : 0;
    });
}

bool APP_EEPROM_IsImageStaged() {
    return g_staged.load();
}

std::string APP_EEPROM_GetOpenFailure() {
    std::lock_guard<std::mutex> lock(g_folder_mutex);
    return g_open_failure;
}

AppEepromShortImage APP_EEPROM_GetShortImage() {
    std::lock_guard<std::mutex> lock(g_folder_mutex);
    return g_short_image;
}

void APP_EEPROM_CloseImage() {
    RTOS_OSAL_WIN32_BlockingCall([] {
        std::lock_guard<std::mutex> lock(g_file_mutex);
        g_ready = false;
        g_staged = false;
        g_staged_path.clear();
        g_file.Close();
    });
}

bool APP_EEPROM_IsImageReady() {
    return g_ready.load();
}

std::uint8_t APP_EEPROM_WriteBlock(std::uint32_t block,
                                   std::span<const std::uint8_t, APP_EEPROM_TRANSFER_SIZE> buffer,
                                   std::uint8_t* error) {
    if (block > APP_EEPROM_LAST_BLOCK) {
        return Fail(APP_EEPROM_ERROR_RANGE, error);
    }
    return APP_EEPROM_WriteBytes(block * APP_EEPROM_BLOCK_SIZE, buffer, error);
}

std::uint8_t APP_EEPROM_ReadBlock(std::uint32_t block,
                                  std::span<std::uint8_t, APP_EEPROM_TRANSFER_SIZE> buffer,
                                  std::uint8_t* error) {
    if (block > APP_EEPROM_LAST_BLOCK) {
        return Fail(APP_EEPROM_ERROR_RANGE, error);
    }
    return APP_EEPROM_ReadBytes(block * APP_EEPROM_BLOCK_SIZE, buffer, error);
}

std::uint8_t APP_EEPROM_WriteBytes(std::uint32_t offset, std::span<const std::uint8_t> data,
                                   std::uint8_t* error) {
    if (!InImage(offset, data.size())) {
        return Fail(APP_EEPROM_ERROR_RANGE, error);
    }
    std::uint8_t code = RTOS_OSAL_WIN32_BlockingCall([offset, data] {
        std::lock_guard<std::mutex> lock(g_file_mutex);
        if (!g_ready) {
            return APP_EEPROM_ERROR_NOT_READY;
        }
        bool written = WriteAllowed() && WriteChanged(offset, data);
        return written ? APP_EEPROM_ERROR_NONE : APP_EEPROM_ERROR_IO;
    });
    return code == APP_EEPROM_ERROR_NONE ? 1 : Fail(code, error);
}

std::uint8_t APP_EEPROM_ReadBytes(std::uint32_t offset, std::span<std::uint8_t> buffer,
                                  std::uint8_t* error) {
    if (!InImage(offset, buffer.size())) {
        return Fail(APP_EEPROM_ERROR_RANGE, error);
    }
    std::uint8_t code = RTOS_OSAL_WIN32_BlockingCall([offset, buffer] {
        std::lock_guard<std::mutex> lock(g_file_mutex);
        if (!g_ready) {
            return APP_EEPROM_ERROR_NOT_READY;
        }
        bool read = g_file.ReadAt(offset, buffer.data(), buffer.size());
        return read ? APP_EEPROM_ERROR_NONE : APP_EEPROM_ERROR_IO;
    });
    if (code != APP_EEPROM_ERROR_NONE) {
        return Fail(code, error);
    }
    if (error != nullptr) {
        *error = APP_EEPROM_ERROR_NONE;
    }
    return 1;
}

std::uint8_t APP_EEPROM_Sync(std::uint8_t* error) {
    std::uint8_t code = RTOS_OSAL_WIN32_BlockingCall([] {
        std::lock_guard<std::mutex> lock(g_file_mutex);
        if (!g_ready) {
            return APP_EEPROM_ERROR_NOT_READY;
        }
        if (!WriteAllowed()) {
            return APP_EEPROM_ERROR_IO;
        }
        // A staged image has no name yet: its flush is the one of the publication. Without a
        // changed byte since the last flush there is nothing to make durable.
        return g_staged || !g_unflushed || Flush() ? APP_EEPROM_ERROR_NONE : APP_EEPROM_ERROR_IO;
    });
    return code == APP_EEPROM_ERROR_NONE ? 1 : Fail(code, error);
}

void APP_EEPROM_FailWritesAfter_i(std::int32_t successes) {
    g_fail_after = successes;
}

void APP_EEPROM_SetWriteDelay_i(std::uint32_t microseconds) {
    g_write_delay_us = microseconds;
}

void APP_EEPROM_SetOpenStepHook_i(AppEepromOpenStepHook hook) {
    g_open_step_hook = hook;
}

AppEepromDiskAccesses APP_EEPROM_GetDiskAccesses_i() {
    return {g_disk_writes.load(), g_disk_flushes.load()};
}

namespace {

bool WriteAllowed() {
    if (std::uint32_t delay = g_write_delay_us.load(); delay != 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
    }
    std::int32_t left = g_fail_after.load();
    while (left > 0 && !g_fail_after.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

AppEepromOpenResult OpenImage(bool staged) {
    std::string path = APP_EEPROM_GetImagePath();
    std::string failure;
    AppEepromShortImage short_image;
    AppEepromOpenResult result =
        RTOS_OSAL_WIN32_BlockingCall([&path, staged, &failure, &short_image] {
            std::lock_guard<std::mutex> lock(g_file_mutex);
            g_ready = false;
            g_staged = false;
            g_staged_path.clear();
            g_unflushed = false;
            g_inherited = false;
            AppEepromOpenResult opened = OpenOrCreate(path, staged, failure, short_image);
            if (opened == AppEepromOpenResult::kFailed || opened == AppEepromOpenResult::kLocked) {
                g_file.Close();
                g_staged = false;
                g_staged_path.clear();
            } else {
                g_ready = true;
            }
            return opened;
        });
    std::lock_guard<std::mutex> lock(g_folder_mutex);
    g_open_failure = failure;
    g_short_image = short_image;
    return result;
}

// Fills bytes from..65,535 with 0xFF and flushes unless the image is staged. Needs g_file_mutex.
bool FillToImageSize(std::int64_t from) {
    std::array<std::uint8_t, 4096> fill;
    fill.fill(APP_EEPROM_FILL);
    for (std::int64_t at = from; at < APP_EEPROM_IMAGE_SIZE;) {
        std::size_t count =
            static_cast<std::size_t>(std::min<std::int64_t>(APP_EEPROM_IMAGE_SIZE - at, 4096));
        g_unflushed = true;
        if (!g_file.WriteAt(static_cast<std::uint64_t>(at), fill.data(), count)) {
            return false;
        }
        g_disk_writes.fetch_add(1, std::memory_order_relaxed);
        at += static_cast<std::int64_t>(count);
    }
    return g_staged || Flush();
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

// What stands under a name that an open found empty, looked at again (never following a link).
enum class NameNow : std::uint8_t {
    kFree,        // still nothing
    kBrokenLink,  // a link to a file that does not exist: the open's ENOENT came from it
    kTaken,       // something that the open may now find
};

NameNow LookAtName(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ignored);
    if (status.type() == std::filesystem::file_type::not_found) {
        return NameNow::kFree;
    }
    if (std::filesystem::is_symlink(status) && !std::filesystem::exists(path, ignored)) {
        return NameNow::kBrokenLink;
    }
    return NameNow::kTaken;
}

// The test back door's call at a step of the open (APP_EEPROM_SetOpenStepHook_i).
void ReachStep(AppEepromOpenStep step) {
    if (AppEepromOpenStepHook hook = g_open_step_hook.load(); hook != nullptr) {
        hook(step);
    }
}

// Locks the open file and checks that it is a plain file. Needs g_file_mutex.
AppEepromOpenResult LockOpenedFile(std::string& failure) {
    if (!g_file.IsRegularFile()) {
        failure = "is not a regular file";
        return AppEepromOpenResult::kFailed;
    }
    if (!g_file.TryLockExclusive()) {
        const int code = plat::LastErrorCode();
        failure = code == EWOULDBLOCK ? "is in use by another program"
                                      : "cannot be locked: " + plat::ErrorText(code);
        return code == EWOULDBLOCK ? AppEepromOpenResult::kLocked : AppEepromOpenResult::kFailed;
    }
    return AppEepromOpenResult::kOpened;
}

// What became of a try at the staging name.
enum class Staging : std::uint8_t {
    kCreated,   // a new file of this start's, locked and named
    kLocked,    // another start holds the name's file: it builds the image
    kFailed,    // the name cannot hold a file (failure says why)
    kLeftover,  // a leftover was removed: the name is free for another try
};

// Removes what a stopped start left under the staging name, once this start holds its lock: a
// file another start holds, or has just created and is about to lock, is never removed. A link
// cannot be locked and is removed as a name (never followed); no start makes one. Needs
// g_file_mutex.
Staging RemoveLeftover(const std::string& staging, std::string& failure) {
    std::error_code removed;
    if (!g_file.OpenWithoutFollowing(staging)) {
        const int code = plat::LastErrorCode();
        if (code == ENOENT || (code == ELOOP && std::filesystem::remove(staging, removed))) {
            return Staging::kLeftover;  // gone meanwhile, or a link now gone
        }
        failure = "cannot be created: staging file " + staging + " " +
                  (code == ELOOP ? "cannot be removed: " + plat::ErrorText(removed.value())
                                 : DescribeOpenError(staging, code));
        return Staging::kFailed;
    }
    if (!g_file.TryLockExclusive()) {
        const int code = plat::LastErrorCode();
        failure = code == EWOULDBLOCK ? "is in use by another program"
                                      : "cannot be created: staging file " + staging +
                                            " cannot be locked: " + plat::ErrorText(code);
        return code == EWOULDBLOCK ? Staging::kLocked : Staging::kFailed;
    }
    // Locked: unless another start removed it first, no other start may remove it now.
    if (g_file.IsNamedBy(staging) && !std::filesystem::remove(staging, removed) && removed) {
        failure = "cannot be created: staging file " + staging +
                  " cannot be removed: " + plat::ErrorText(removed.value());
        return Staging::kFailed;
    }
    g_file.Close();
    return Staging::kLeftover;
}

// Creates the staging file exclusively (never through a link) and keeps the lock on the file it
// created. Another start that opened the new file before the lock was taken holds it as a leftover
// and removes it: the name then no longer refers to it, and that start builds the image. Needs
// g_file_mutex.
Staging CreateStagingFile(const std::string& staging, std::string& failure) {
    constexpr int kTries = 8;  // each failed try removed a leftover another start did not hold
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (!g_file.Create(staging)) {
            const int code = plat::LastErrorCode();
            if (code != EEXIST) {
                failure = "cannot be created: staging file " + staging +
                          " cannot be made: " + plat::ErrorText(code);
                return Staging::kFailed;
            }
            if (Staging removed = RemoveLeftover(staging, failure); removed != Staging::kLeftover) {
                return removed;
            }
            continue;
        }
        const bool locked = g_file.TryLockExclusive();
        const int code = plat::LastErrorCode();
        if (locked && g_file.IsNamedBy(staging)) {
            return Staging::kCreated;
        }
        if (!locked && code != EWOULDBLOCK) {
            failure = "cannot be created: staging file " + staging +
                      " cannot be locked: " + plat::ErrorText(code);
            return Staging::kFailed;
        }
        // Taken as a leftover by another start, which builds the image.
        failure = "is in use by another program";
        return Staging::kLocked;
    }
    failure = "is in use by another program";  // the name changes hands all the time
    return Staging::kLocked;
}

// Builds a new image in the staging file (CreateStagingFile). When an image has taken the name
// meanwhile, this start's staging file goes again and gave_way is set: the caller opens the image
// as it now stands. When the new file cannot be filled it goes again too, and the failure names
// it. Needs g_file_mutex.
AppEepromOpenResult CreateStaged(const std::string& path, std::string& failure, bool& gave_way) {
    const std::string staging = path + ".new";
    switch (CreateStagingFile(staging, failure)) {
        case Staging::kCreated:
            break;
        case Staging::kLocked:
            return AppEepromOpenResult::kLocked;
        case Staging::kFailed:
        case Staging::kLeftover:
            return AppEepromOpenResult::kFailed;
    }
    ReachStep(AppEepromOpenStep::kStaged);
    std::error_code ignored;
    if (LookAtName(path) != NameNow::kFree) {
        std::filesystem::remove(staging, ignored);  // still locked: this start's own file
        g_file.Close();
        gave_way = true;
        return AppEepromOpenResult::kFailed;
    }
    g_staged = true;
    g_staged_path = staging;
    if (!FillToImageSize(0)) {
        const int code = plat::LastErrorCode();
        std::filesystem::remove(staging, ignored);  // still locked: this start's own file
        g_file.Close();
        g_staged = false;
        g_staged_path.clear();
        failure = "cannot be created: staging file " + staging +
                  " cannot be written: " + plat::ErrorText(code);
        return AppEepromOpenResult::kFailed;
    }
    return AppEepromOpenResult::kCreated;
}

// Creates the image under its own name, filled and flushed. When a file has taken the name
// meanwhile, gave_way is set: the caller opens it as it now stands. Needs g_file_mutex.
AppEepromOpenResult CreateInPlace(const std::string& path, std::string& failure, bool& gave_way) {
    if (!g_file.Create(path)) {
        const int code = plat::LastErrorCode();
        gave_way = code == EEXIST;
        failure = "cannot be created: " + plat::ErrorText(code);
        return AppEepromOpenResult::kFailed;
    }
    if (AppEepromOpenResult locked = LockOpenedFile(failure);
        locked != AppEepromOpenResult::kOpened) {
        return locked;
    }
    if (!FillToImageSize(0) || !plat::SyncFolderOf(path)) {
        failure = "cannot be written: " + plat::ErrorText(plat::LastErrorCode());
        return AppEepromOpenResult::kFailed;
    }
    return AppEepromOpenResult::kCreated;
}

// Keeps the bytes of a short image beside it and extends it into a whole image: the store finds
// nothing it can load in them and writes them over. When the extension fails nothing was written
// over them: the file is cut back to them and the copy goes again. Needs g_file_mutex.
AppEepromOpenResult ExtendShortImage(const std::string& path, std::int64_t size,
                                     AppEepromShortImage& short_image, std::string& failure) {
    short_image.size = size;
    short_image.full_size = APP_EEPROM_IMAGE_SIZE;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (g_file.ReadAt(0, bytes.data(), bytes.size())) {
        short_image.kept_in = plat::KeepDamagedCopy(path, bytes.data(), bytes.size());
    }
    const std::string damaged = "is damaged (" + std::to_string(size) + " of " +
                                std::to_string(APP_EEPROM_IMAGE_SIZE) + " bytes) and ";
    if (short_image.kept_in.empty()) {
        short_image.copy_error = plat::LastErrorCode();
        failure =
            damaged + "its bytes cannot be kept aside: " + plat::ErrorText(short_image.copy_error);
        return AppEepromOpenResult::kFailed;  // extending it would lose them
    }
    if (!FillToImageSize(size)) {
        short_image.extend_error = plat::LastErrorCode();
        failure = damaged + "cannot be extended: " + plat::ErrorText(short_image.extend_error);
        std::error_code ignored;
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size), ignored);
        if (std::filesystem::remove(short_image.kept_in, ignored)) {
            short_image.kept_in.clear();
        }
        return AppEepromOpenResult::kFailed;
    }
    return AppEepromOpenResult::kExtended;
}

// Opens the existing image and locks it, extending a short one. Needs g_file_mutex.
AppEepromOpenResult OpenExisting(const std::string& path, std::string& failure,
                                 AppEepromShortImage& short_image) {
    // Locked before anything is read or written: a second program never touches the image.
    if (AppEepromOpenResult locked = LockOpenedFile(failure);
        locked != AppEepromOpenResult::kOpened) {
        return locked;
    }
    const std::int64_t size = g_file.Size();
    if (size < 0) {
        failure = "cannot be read: " + plat::ErrorText(plat::LastErrorCode());
        return AppEepromOpenResult::kFailed;
    }
    if (size >= APP_EEPROM_IMAGE_SIZE) {
        g_inherited = true;
        return AppEepromOpenResult::kOpened;
    }
    return ExtendShortImage(path, size, short_image, failure);
}

// Every decision a start takes on a name it found free may be overtaken by another start that
// creates the image at that moment. Whenever the name turns out to be taken meanwhile, the start
// goes back to the open and takes the image as it now stands: one that another program holds is
// refused as in use, so a start never runs without settings because another was quicker. The same
// holds for a staged creation that fails while another start's image appears. Needs g_file_mutex.
AppEepromOpenResult OpenOrCreate(const std::string& path, bool staged, std::string& failure,
                                 AppEepromShortImage& short_image) {
    constexpr int kTries = 8;  // each further try follows a name taken meanwhile
    for (int attempt = 0; attempt < kTries; ++attempt) {
        failure.clear();
        if (g_file.Open(path)) {
            return OpenExisting(path, failure, short_image);
        }
        const int code = plat::LastErrorCode();
        if (code != ENOENT) {
            failure = DescribeOpenError(path, code);
            return AppEepromOpenResult::kFailed;  // an image that exists is never replaced
        }
        ReachStep(AppEepromOpenStep::kNoImage);
        switch (LookAtName(path)) {
            case NameNow::kFree:
                break;
            case NameNow::kBrokenLink:
                // It refuses a creation under its name as it would refuse the publication.
                failure = "is a link to a file that does not exist";
                return AppEepromOpenResult::kFailed;
            case NameNow::kTaken:
                continue;
        }
        ReachStep(AppEepromOpenStep::kCreating);
        bool gave_way = false;
        const AppEepromOpenResult created =
            staged ? CreateStaged(path, failure, gave_way) : CreateInPlace(path, failure, gave_way);
        // A staged start that failed left nothing of its own under the image's name: an image
        // there now is another start's.
        if (gave_way || (staged && created == AppEepromOpenResult::kFailed &&
                         LookAtName(path) == NameNow::kTaken)) {
            continue;
        }
        return created;
    }
    g_file.Close();
    failure = "is in use by another program";  // the name changes hands all the time
    return AppEepromOpenResult::kLocked;
}

std::uint8_t Fail(std::uint8_t code, std::uint8_t* error) {
    if (error != nullptr) {
        *error = code;
    }
    return 0;
}

bool InImage(std::uint32_t offset, std::size_t size) {
    return offset <= APP_EEPROM_IMAGE_SIZE && size <= APP_EEPROM_IMAGE_SIZE - offset;
}

// Writes data at offset unless the file holds those bytes already. Needs g_file_mutex.
bool WriteChanged(std::uint32_t offset, std::span<const std::uint8_t> data) {
    static std::array<std::uint8_t, APP_EEPROM_IMAGE_SIZE> stored;  // a task's stack is small
    if (g_file.ReadAt(offset, stored.data(), data.size()) &&
        std::equal(data.begin(), data.end(), stored.begin())) {
        return true;
    }
    if (g_inherited && !Flush()) {
        return false;
    }
    g_unflushed = true;  // before the write: a failed write may have changed part of the range
    if (!g_file.WriteAt(offset, data.data(), data.size())) {
        return false;
    }
    g_disk_writes.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Flushes the file; the changes so far are on the disk when it succeeds. Needs g_file_mutex.
bool Flush() {
    if (!g_file.Sync()) {
        return false;
    }
    g_unflushed = false;
    g_inherited = false;
    g_disk_flushes.fetch_add(1, std::memory_order_relaxed);
    return true;
}

}  // namespace
