/*
 * Splits a path into folder, file name and extension, and dumps a memory block as a text file of
 * hexadecimal bytes. SeparatePath works only on strings: std::filesystem::absolute and lexical
 * normalisation, then searches for the last '/' and '.'. WriteMemoryFormattedToFile builds the
 * file name, optionally stamped from the RTC clock by DumpFileName. It then opens, fills and
 * closes the file inside one RTOS_OSAL_WIN32_BlockingCall, with WriteDump doing the formatting. No
 * state is kept between calls.
 */
#include "vt_win32_file.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "rtos_osal_win32.h"
#include "vt_datetime.h"
#include "vt_main.h"
#include "vt_rtc.h"

namespace {

constexpr char kDumpExtension[] = ".txt";
constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string DumpFileName(const char* base_name, bool time_stamp);
bool WriteDump(std::FILE* file, const std::uint8_t* data, std::size_t length,
               std::size_t bytes_per_group, std::size_t groups_per_line);

}  // namespace

void VT_WIN32_FILE_InitializeModule() {
    VT_MAIN_DoNothingFunction();
}

void VT_WIN32_FILE_FinalizeModule() {
    VT_MAIN_DoNothingFunction();
}

bool VT_WIN32_FILE_SeparatePath(const char* path, char* full_path, std::size_t full_path_size,
                                std::size_t* folder_length, const char** file_name,
                                std::size_t* file_name_length, const char** extension,
                                std::size_t* extension_length) {
    if (path == nullptr || path[0] == '\0' || full_path == nullptr) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return false;
    }
    const std::string full = absolute.lexically_normal().string();
    // The +1 is the terminator; full_path is untouched until this check passes, so a false return
    // leaves it unchanged.
    if (full.size() + 1 > full_path_size) {
        return false;
    }
    full.copy(full_path, full.size());
    full_path[full.size()] = '\0';
    const std::size_t name_start = full.rfind('/') + 1;  // an absolute path has one
    // A dot before name_start belongs to a folder and is ignored: for "/a.b/c", name_start is 5
    // and dot is 2, so extension_start is 6, the string's end, giving an empty extension.
    const std::size_t dot = full.rfind('.');
    const std::size_t extension_start =
        dot != std::string::npos && dot >= name_start ? dot : full.size();
    // The separator is excluded: for "/a/b.txt", name_start is 3 and folder_length 2 ("/a").
    if (folder_length != nullptr) {
        *folder_length = name_start > 0 ? name_start - 1 : 0;
    }
    if (file_name != nullptr) {
        *file_name = full_path + name_start;
    }
    if (file_name_length != nullptr) {
        *file_name_length = full.size() - name_start;
    }
    if (extension != nullptr) {
        *extension = full_path + extension_start;
    }
    if (extension_length != nullptr) {
        *extension_length = full.size() - extension_start;
    }
    return true;
}

std::size_t VT_WIN32_FILE_WriteMemoryFormattedToFile(const std::uint8_t* data, std::size_t length,
                                                     std::size_t bytes_per_group,
                                                     std::size_t groups_per_line,
                                                     const char* base_name, bool time_stamp,
                                                     bool skip) {
    if (skip || base_name == nullptr || (data == nullptr && length > 0) || bytes_per_group == 0 ||
        groups_per_line == 0) {
        return 0;
    }
    const std::string name = DumpFileName(base_name, time_stamp);
    // "w+" truncates an existing file; the lambda reports success only when every chunk was
    // written and fclose succeeded, and a partly written file stays on failure.
    const bool written = RTOS_OSAL_WIN32_BlockingCall([&] {
        std::FILE* file = std::fopen(name.c_str(), "w+");
        if (file == nullptr) {
            return false;
        }
        const bool complete = WriteDump(file, data, length, bytes_per_group, groups_per_line);
        return std::fclose(file) == 0 && complete;
    });
    // A length of 0 with valid arguments still creates an empty file and returns 0, the same value
    // as a failure.
    return written ? length : 0;
}

namespace {

// Appends value with leading zeros to `width` digits (the clock's fields fit).
void AppendDigits(std::string& text, unsigned value, int width) {
    // Width must not exceed 8, the array size. Only the lowest `width` digits survive: year 12345
    // at width 4 writes 5, 4, 3, 2 from the right, giving "2345".
    std::array<char, 8> digits{};
    for (int i = width - 1; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    text.append(digits.data(), static_cast<std::size_t>(width));
}

// "<base>" or "<base>-YYYYMMDD-hhmmsshh", then ".txt".
std::string DumpFileName(const char* base_name, bool time_stamp) {
    std::string name = base_name;
    if (time_stamp) {
        VtDateTime now{};
        VT_RTC_GetClock(&now);
        name += '-';
        AppendDigits(name, now.date.year, 4);
        AppendDigits(name, now.date.month, 2);
        AppendDigits(name, now.date.day, 2);
        name += '-';
        AppendDigits(name, now.time.hour, 2);
        AppendDigits(name, now.time.minute, 2);
        AppendDigits(name, now.time.second, 2);
        AppendDigits(name, now.time.hundredths, 2);
    }
    return name + kDumpExtension;
}

bool WriteDump(std::FILE* file, const std::uint8_t* data, std::size_t length,
               std::size_t bytes_per_group, std::size_t groups_per_line) {
    // A product beyond the range of size_t means lines longer than any block: no line break.
    const std::size_t bytes_per_line =
        groups_per_line > SIZE_MAX / bytes_per_group ? SIZE_MAX : bytes_per_group * groups_per_line;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0 && i % bytes_per_line == 0) {
            text += '\n';
        } else if (i > 0 && i % bytes_per_group == 0) {
            text += ' ';
        }
        // High nibble first: 0x3C gives "3C".
        text += kHexDigits[data[i] >> 4];
        text += kHexDigits[data[i] & 0x0F];
        // Text is flushed about every 4096 characters and after the last byte, which bounds memory
        // for large blocks. The first short fwrite ends the dump with false.
        if (text.size() >= 4096 || i + 1 == length) {
            if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
                return false;
            }
            text.clear();
        }
    }
    return true;
}

}  // namespace
