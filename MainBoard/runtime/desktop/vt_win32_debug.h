// Debug output of the desktop port: diagnostic lines of a fixed layout selected by option bits,
// binary data printed readably, and status lines with the instance title and the local date and
// time. Everything is printed on the console (vt_win32_stdio.h) as one string under the output
// lock, so lines of tasks and interrupt threads never interleave within a line.
//
// A debug line is, in this order and each part only with its option bit:
//   "VT "  the caller's prefix  "T=<tick> "  "#<sequence> <module>: "  the text  and always "\r\n"
// with the runtime's millisecond tick (VT_TIMER_GetSystemTime) in ten digits and the sequence
// number in at least four, both with leading zeros. A line holds at most 127 characters: the
// parts are cut there, the line end is always kept.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t VT_WIN32_DEBUG_OPTION_STATUS = 0x01;    // status lines printed
inline constexpr std::uint32_t VT_WIN32_DEBUG_OPTION_VT = 0x02;        // "VT " first
inline constexpr std::uint32_t VT_WIN32_DEBUG_OPTION_PREFIX = 0x04;    // the caller's prefix
inline constexpr std::uint32_t VT_WIN32_DEBUG_OPTION_SEQUENCE = 0x08;  // sequence and module
inline constexpr std::uint32_t VT_WIN32_DEBUG_OPTION_TICK = 0x10;      // the tick time
inline constexpr std::uint32_t VT_WIN32_DEBUG_OPTION_TEXT = 0x20;      // the message text
inline constexpr std::uint32_t VT_WIN32_DEBUG_OPTION_HEX = 0x40;       // every data byte as <XX>
inline constexpr std::uint32_t VT_WIN32_DEBUG_DEFAULT_OPTIONS = 0x27;

inline constexpr std::size_t VT_WIN32_DEBUG_LINE_SIZE = 128;    // bytes, terminator included
inline constexpr std::size_t VT_WIN32_DEBUG_STATUS_SIZE = 384;  // bytes, terminator included

// The option word (VT_WIN32_DEBUG_OPTION_ bits). Read and written without a lock. Any thread.
std::uint32_t VT_WIN32_DEBUG_GetOptions();
void VT_WIN32_DEBUG_SetOptions(std::uint32_t options);
// Set / clear the given bits.
void VT_WIN32_DEBUG_EnableOption(std::uint32_t options);
void VT_WIN32_DEBUG_DisableOption(std::uint32_t options);

// While set, debug lines are left to the library's own output and not printed here. The process
// entry sets it while an instance runs. Any thread.
void VT_WIN32_DEBUG_RouteMessagesViaVantor(bool route);

// Prints one debug line (see above) for a message text (none: "<invalid>"). module_name and
// prefix may be none; the sequence and module part needs a module name and a sequence number
// above 0. Nothing is printed while the messages are routed via the library or when level is
// outside 2..4. Any thread outside interrupt context.
void VT_WIN32_DEBUG_MessageText(const char* module_name, std::int32_t sequence_number,
                                const char* prefix, const char* text, std::int32_t level);
// The same for length bytes of data: a printable byte (32..126) as its character, any other, or
// every byte with VT_WIN32_DEBUG_OPTION_HEX, as "<XX>" in upper-case hexadecimal. No data with a
// length above 0 prints "<invalid>".
void VT_WIN32_DEBUG_MessageBinary(const char* module_name, std::int32_t sequence_number,
                                  const char* prefix, const std::uint8_t* data, std::size_t length,
                                  std::int32_t level);
// The line printer behind both: as VT_WIN32_DEBUG_MessageText.
void VT_WIN32_DEBUG_FormatLine(const char* module_name, std::int32_t sequence_number,
                               const char* prefix, const char* text, std::int32_t level);

// Prints a status line, only with VT_WIN32_DEBUG_OPTION_STATUS. The first status of a block
// begins with "\r\n", the instance title, " at ", the local date and time as
// "Wed Jan 02 02:03:55 1980" and "\r\n". A non-empty text gives " > ", the text and "\r\n", an
// empty or no text "\r\n". final adds "\r\n" and ends the block: the next status begins with the
// header again. At most 383 characters a call. Any thread outside interrupt context.
void VT_WIN32_DEBUG_Status(const char* text, bool final);

// Nothing to set up or release (the shared empty body).
void VT_WIN32_DEBUG_InitializeModule();
void VT_WIN32_DEBUG_FinalizeModule();

// Test back door: default options, not routed, the next status begins a block.
void VT_WIN32_DEBUG_ResetForTest_i();
