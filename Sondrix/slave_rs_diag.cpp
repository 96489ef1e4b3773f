// The gas analyser's diagnostic files. Paths are relative to the working directory; only regular
// files (no links, no folders) directly in the two folders are seen, in name order. A requested
// name becomes a path only when the safe name part leaves it unchanged.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "file_name_part.h"
#include "slave_rs.h"

namespace {

namespace fs = std::filesystem;

// Files are listed from this folder and pieces are read from it; the one below holds new files,
// which the take request copies up into this folder under the same file name.
constexpr const char* kFolder = "TDL_DiagFile";
constexpr const char* kNewFolder = "TDL_DiagFile/New";
constexpr const char* kExtension = ".zip";

// The G153 request data holds the name at bytes 0-7, the offset (u32 big-endian) at 8-11 and the
// wanted count (u16) at 12-13; the reply repeats the name and offset, puts the count at 12-13 in
// place of the wanted field, the status at 14, and the file bytes from 15.
constexpr std::size_t kNameSize = 8;
constexpr std::size_t kOffsetAt = 8;
constexpr std::size_t kWantedAt = 12;
constexpr std::size_t kCountAt = 12;
constexpr std::size_t kStatusAt = 14;
constexpr std::size_t kBytesAt = 15;
// A piece carries at most 200 file bytes, so a request for 500 gets 200.
constexpr std::size_t kMostWanted = 200;
constexpr std::uint8_t kStatusFailed = 1;
// The G150 and G151 data hold the short name at bytes 0-7, the new flag at 8 and the take flag at
// 9.
constexpr std::size_t kNewFlagAt = 8;
constexpr std::size_t kTakeFlagAt = 9;
constexpr std::uint8_t kNoNewFile = 1;
constexpr std::uint8_t kTakeNotDone = 2;
constexpr std::uint8_t kTakeCopies = 1;
// The G152 list holds up to four entries of 20 bytes each: name at 0-7, date at 8-15 and size (u32
// big-endian) at 16-19, so the fourth entry starts at byte 60.
constexpr std::size_t kListed = 4;
constexpr std::size_t kListEntry = 20;
constexpr std::size_t kDateAt = 8;
constexpr std::size_t kDateSize = 8;
constexpr std::size_t kSizeAt = 16;

// Indexes past the end read as 0, so a short request or recorded part yields zeros instead of
// reading out of range.
std::uint8_t At(std::span<const std::uint8_t> data, std::size_t index) {
    return index < data.size() ? data[index] : 0;
}

// Writes past the end are dropped, so a recorded data part shorter than the layout cuts the reply
// short rather than growing it.
void Put(std::span<std::uint8_t> out, std::size_t index, std::uint8_t value) {
    if (index < out.size()) {
        out[index] = value;
    }
}

// The most significant byte goes first: 0x1234 with width 2 gives 0x12 then 0x34.
void PutBigEndian(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value,
                  std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        Put(out, at + i, static_cast<std::uint8_t>(value >> (8 * (width - 1 - i))));
    }
}

// The regular files named "*.zip" directly in folder, in name order.
std::vector<fs::path> ZipFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // An error opening or advancing (a missing folder, for example) ends the loop and keeps the
    // files found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code status_error;
        // symlink_status does not follow links, so a link to a zip file is left out; the name must
        // be longer than ".zip", so a file named ".zip" alone is also left out.
        if (fs::is_regular_file(it->symlink_status(status_error)) && !status_error &&
            name.size() > std::string_view(kExtension).size() && name.ends_with(kExtension)) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Up to 8 characters of the file's name before its first '.'.
void PutShortName(std::span<std::uint8_t> out, std::size_t at, const fs::path& file) {
    const std::string name = file.filename().string();
    // A name without a '.' gives npos, which min caps at 8: "ABCDEFGHIJ" gives "ABCDEFGH" and
    // "a.b.zip" gives "a"; bytes after a shorter stem keep their earlier value.
    const std::string stem = name.substr(0, std::min(name.find('.'), kNameSize));
    for (std::size_t i = 0; i < stem.size(); ++i) {
        Put(out, at + i, static_cast<std::uint8_t>(stem[i]));
    }
}

// Last write as "MM/DD/YY" in UTC.
void PutDate(std::span<std::uint8_t> out, std::size_t at, const fs::path& file) {
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(file, error);
    // When the time cannot be read, the date bytes stay as the caller left them.
    if (error) {
        return;
    }
    const auto days =
        std::chrono::floor<std::chrono::days>(std::chrono::file_clock::to_sys(written));
    const std::chrono::year_month_day date{days};
    // The year is reduced to two non-negative digits: 2005 gives 5, printed as "05".
    const auto year = static_cast<unsigned>((static_cast<int>(date.year()) % 100 + 100) % 100);
    char text[16];
    std::snprintf(text, sizeof(text), "%02u/%02u/%02u", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), year);
    for (std::size_t i = 0; i < kDateSize; ++i) {
        Put(out, at + i, static_cast<std::uint8_t>(text[i]));
    }
}

// The file of a requested name, or nothing when the name would not stand unchanged in a path.
std::optional<fs::path> RequestedFile(std::span<const std::uint8_t> name) {
    const std::optional<std::string> safe = FILE_NAME_SafePart(name);
    if (!safe) {
        return std::nullopt;
    }
    // The name field is compared up to its first zero byte, or over all 8 bytes when it has none.
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    if (!std::equal(safe->begin(), safe->end(), name.begin(), end)) {
        return std::nullopt;
    }
    // Requested files are looked up only in the main folder and never in the new folder.
    return fs::path(kFolder) / (*safe + kExtension);
}

}  // namespace

namespace slave_rs_diag {

void ReadPiece(std::span<const std::uint8_t> request, std::span<const std::uint8_t> recorded,
               std::span<std::uint8_t> out) {
    // The reply is zeroed first, so a failed read returns the echoed name and offset, count 0 and
    // the failure status.
    std::fill(out.begin(), out.end(), 0);
    std::array<std::uint8_t, kNameSize> name{};
    for (std::size_t i = 0; i < kNameSize; ++i) {
        name[i] = At(request, i);
        Put(out, i, name[i]);
    }
    std::uint32_t offset = 0;
    // The offset is read big-endian and echoed: bytes 00 00 01 00 give 256.
    for (std::size_t i = 0; i < 4; ++i) {
        offset = offset << 8 | At(request, kOffsetAt + i);
        Put(out, kOffsetAt + i, At(request, kOffsetAt + i));
    }
    const std::size_t wanted = std::min<std::size_t>(
        static_cast<std::size_t>(At(request, kWantedAt) << 8 | At(request, kWantedAt + 1)),
        kMostWanted);

    std::size_t count = 0;
    std::uint8_t status = kStatusFailed;
    const std::optional<fs::path> path = RequestedFile(name);
    std::error_code error;
    // symlink_status is used so that a link in the folder is not read through.
    if (path && fs::is_regular_file(fs::symlink_status(*path, error)) && !error) {
        const std::uintmax_t size = fs::file_size(*path, error);
        std::ifstream file(*path, std::ios::binary);
        // At or beyond the end there is nothing to read.
        if (!error && file && offset < size) {
            // The read is limited to what remains: with size 1000, offset 900 and 200 wanted, 100
            // bytes are read.
            const std::size_t n = std::min<std::uintmax_t>(wanted, size - offset);
            std::array<char, kMostWanted> bytes{};
            file.seekg(offset);
            file.read(bytes.data(), static_cast<std::streamsize>(n));
            count = static_cast<std::size_t>(file.gcount());
            // Only a full read takes the status recorded in the reply; a short read keeps the
            // bytes it got and reports failure.
            status = count == n ? At(recorded, kStatusAt) : kStatusFailed;
            for (std::size_t i = 0; i < count; ++i) {
                Put(out, kBytesAt + i, static_cast<std::uint8_t>(bytes[i]));
            }
        }
    }
    PutBigEndian(out, kCountAt, static_cast<std::uint32_t>(count), 2);
    Put(out, kStatusAt, status);
}

// Flag 1 means no new file; otherwise the first new file in name order is named and the flag is 0.
void NewFile(std::span<std::uint8_t> out) {
    std::fill(out.begin(), out.end(), 0);
    Put(out, kNewFlagAt, kNoNewFile);
    const std::vector<fs::path> files = ZipFiles(kNewFolder);
    if (!files.empty()) {
        PutShortName(out, 0, files.front());
        Put(out, kNewFlagAt, 0);
    }
}

void TakeNewFile(std::span<const std::uint8_t> recorded, std::span<std::uint8_t> out) {
    // Both flags are read from the recorded reply before out is zeroed.
    const std::uint8_t new_flag = At(recorded, kNewFlagAt);
    const std::uint8_t take_flag = At(recorded, kTakeFlagAt);
    std::fill(out.begin(), out.end(), 0);
    Put(out, kTakeFlagAt, kTakeNotDone);
    const std::vector<fs::path> files = ZipFiles(kNewFolder);
    // With no new file, the reply is all zeros with take flag 2.
    if (files.empty()) {
        return;
    }
    PutShortName(out, 0, files.front());
    Put(out, kNewFlagAt, new_flag);
    Put(out, kTakeFlagAt, take_flag);
    // The recorded flags are echoed, and the copy runs only when the recorded take flag is 1; a
    // failed copy leaves the reply unchanged.
    if (take_flag == kTakeCopies) {
        // Replaces a regular file only: a link in its place is not followed.
        const fs::path target = fs::path(kFolder) / files.front().filename();
        std::error_code error;
        const fs::file_status status = fs::symlink_status(target, error);
        if (!fs::exists(status) || fs::is_regular_file(status)) {
            fs::copy_file(files.front(), target, fs::copy_options::overwrite_existing, error);
        }
    }
}

void ListFiles(std::span<std::uint8_t> out) {
    std::fill(out.begin(), out.end(), 0);
    // Only the main folder is listed; files after the fourth in name order are left out.
    const std::vector<fs::path> files = ZipFiles(kFolder);
    for (std::size_t k = 0; k < files.size() && k < kListed; ++k) {
        const std::size_t at = k * kListEntry;
        PutShortName(out, at, files[k]);
        PutDate(out, at + kDateAt, files[k]);
        std::error_code error;
        const std::uintmax_t size = fs::file_size(files[k], error);
        // A size that cannot be read is given as 0.
        PutBigEndian(out, at + kSizeAt, error ? 0 : static_cast<std::uint32_t>(size), 4);
    }
}

}  // namespace slave_rs_diag
