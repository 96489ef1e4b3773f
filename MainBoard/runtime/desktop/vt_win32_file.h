// File helpers of the desktop port: splitting a path into folder, file name and extension, and
// writing a memory block as a text file of hexadecimal bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Nothing to set up or release (the shared empty body).
void VT_WIN32_FILE_InitializeModule();
void VT_WIN32_FILE_FinalizeModule();

// Splits path, made absolute against the working directory and normalised ("." and ".." and
// doubled separators removed; the file system is not asked), into parts. full_path receives the
// full path (full_path_size bytes, terminator included); folder_length is its length up to the
// separator before the file name; file_name and extension point into full_path: the text after
// the last '/' and, within it, the text from its last "." on (dot included; empty at the end of
// full_path when the name has no dot). Each out value may be none. False, with nothing written,
// for none or an empty path or when the full path does not fit. Any thread.
bool VT_WIN32_FILE_SeparatePath(const char* path, char* full_path, std::size_t full_path_size,
                                std::size_t* folder_length, const char** file_name,
                                std::size_t* file_name_length, const char** extension,
                                std::size_t* extension_length);

// Writes length bytes of data as text to "<base name>.txt", or with time_stamp to
// "<base name>-YYYYMMDD-hhmmsshh.txt" by the runtime's real-time clock (hh: hundredths): every
// byte as two upper-case hexadecimal digits, a blank between groups of bytes_per_group bytes, a
// line feed after every groups_per_line groups (none after the last byte). An existing file is
// replaced. Returns length, or 0 when nothing was written: with skip, for no base name or no data
// (with a length above 0), for a group size or line length of 0, or when the file cannot be
// created or written (a part written stays). A task gives up the run token while it writes. Any
// thread outside interrupt context.
std::size_t VT_WIN32_FILE_WriteMemoryFormattedToFile(const std::uint8_t* data, std::size_t length,
                                                     std::size_t bytes_per_group,
                                                     std::size_t groups_per_line,
                                                     const char* base_name, bool time_stamp,
                                                     bool skip);
