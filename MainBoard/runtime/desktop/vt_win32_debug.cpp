/*
 * Builds each debug or status line in a fixed buffer and hands it to the console as one string
 * under the output lock. The option word, the routing flag and the status-block flag are atomics
 * shared by all threads. MessageText and MessageBinary both end in FormatLine, which reads the
 * options once, so a concurrent change affects whole lines only. Status holds the output lock from
 * choosing its header until its print, so a block's header and lines stay together and in order.
 */
#include "vt_win32_debug.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <string>
#include <string_view>

#include "plat_calendar.h"
#include "vt_datetime.h"
#include "vt_main.h"
#include "vt_timer.h"
#include "vt_win32_main.h"
#include "vt_win32_stdio.h"

namespace {

// Only levels 2..4 are printed; any other level is dropped in FormatLine.
constexpr std::int32_t kLowestLevel = 2;
constexpr std::int32_t kHighestLevel = 4;
constexpr char kLineEnd[] = "\r\n";
constexpr char kInvalid[] = "<invalid>";
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kPlatformTimePattern[] = "%w %n %D %H:%M:%S %Y";  // "Wed Jan 02 02:03:55 1980"
// The pattern's text is exactly this long: "Wed Jan 02 02:03:55 1980" has 24 characters.
constexpr std::size_t kPlatformTimeLength = 24;

// A text in a fixed buffer: additions are cut at the end of the space left for them; the last
// `reserved` characters are kept for the line end that Finish adds.
template <std::size_t kSize>
class LineBuilder {
  public:
    // Example: a debug line has 128 bytes and reserves 2, so Append stops at 125 characters and
    // Finish brings it to 127 plus the terminator; a status line reserves 4 of 384, leaving 379
    // for text plus the final "\r\n\r\n".
    explicit LineBuilder(std::size_t reserved) : limit_(kSize - 1 - reserved) {}

    void Append(std::string_view text) {
        // limit_ - length_ stays non-negative because Append never takes length_ past limit_; only
        // Finish goes beyond it, and nothing is appended after Finish.
        const std::size_t taken = std::min(text.size(), limit_ - length_);
        text.copy(buffer_.data() + length_, taken);
        length_ += taken;
    }
    // Appends value in decimal with leading zeros to at least `width` digits.
    void AppendNumber(std::uint64_t value, std::size_t width) {
        // 24 characters hold any 64-bit value (at most 20 digits). Example: 42 with width 4 gives
        // "0042"; a number longer than width is not shortened except by the line limit.
        std::array<char, 24> digits{};
        const auto [end, error] =
            std::to_chars(digits.data(), digits.data() + digits.size(), value);
        const auto count = static_cast<std::size_t>(end - digits.data());
        for (std::size_t i = count; i < width; ++i) {
            Append("0");
        }
        Append(std::string_view(digits.data(), count));
    }
    // Appends the line end into the reserved space and returns the finished text.
    const char* Finish(std::string_view tail) {
        // Measured against the whole buffer rather than limit_, so the tail may use the reserved
        // characters.
        const std::size_t taken = std::min(tail.size(), kSize - 1 - length_);
        tail.copy(buffer_.data() + length_, taken);
        length_ += taken;
        buffer_[length_] = '\0';
        return buffer_.data();
    }

  private:
    std::array<char, kSize> buffer_{};
    std::size_t length_ = 0;
    std::size_t limit_;
};

std::atomic<std::uint32_t> g_options{VT_WIN32_DEBUG_DEFAULT_OPTIONS};
std::atomic<bool> g_routed{false};
std::atomic<bool> g_status_header{true};  // the next status begins a block

bool Has(std::uint32_t options, std::uint32_t bit) {
    return (options & bit) != 0;
}

void PrintLocked(const char* text);
void AppendLocalTime(LineBuilder<VT_WIN32_DEBUG_STATUS_SIZE>& line);
void AppendByte(std::string& text, std::uint8_t byte, bool hex_only);

}  // namespace

std::uint32_t VT_WIN32_DEBUG_GetOptions() {
    return g_options.load(std::memory_order_relaxed);
}

void VT_WIN32_DEBUG_SetOptions(std::uint32_t options) {
    g_options.store(options, std::memory_order_relaxed);
}

void VT_WIN32_DEBUG_EnableOption(std::uint32_t options) {
    g_options.fetch_or(options, std::memory_order_relaxed);
}

void VT_WIN32_DEBUG_DisableOption(std::uint32_t options) {
    g_options.fetch_and(~options, std::memory_order_relaxed);
}

void VT_WIN32_DEBUG_RouteMessagesViaVantor(bool route) {
    g_routed.store(route);
}

void VT_WIN32_DEBUG_MessageText(const char* module_name, std::int32_t sequence_number,
                                const char* prefix, const char* text, std::int32_t level) {
    VT_WIN32_DEBUG_FormatLine(module_name, sequence_number, prefix, text, level);
}

void VT_WIN32_DEBUG_MessageBinary(const char* module_name, std::int32_t sequence_number,
                                  const char* prefix, const std::uint8_t* data, std::size_t length,
                                  std::int32_t level) {
    // Null data with bytes claimed is passed on as a null text, which FormatLine prints as
    // "<invalid>"; null data with length 0 gives an empty text.
    if (data == nullptr && length > 0) {
        VT_WIN32_DEBUG_FormatLine(module_name, sequence_number, prefix, nullptr, level);
        return;
    }
    // A line shows less than a line's worth of the text: the rest is never built.
    const bool hex_only = Has(VT_WIN32_DEBUG_GetOptions(), VT_WIN32_DEBUG_OPTION_HEX);
    std::string text;
    // Each byte adds one or four characters, so the text may pass 128 by up to three before the
    // loop stops; FormatLine cuts it to the line anyway.
    for (std::size_t i = 0; i < length && text.size() < VT_WIN32_DEBUG_LINE_SIZE; ++i) {
        AppendByte(text, data[i], hex_only);
    }
    VT_WIN32_DEBUG_FormatLine(module_name, sequence_number, prefix, text.c_str(), level);
}

void VT_WIN32_DEBUG_FormatLine(const char* module_name, std::int32_t sequence_number,
                               const char* prefix, const char* text, std::int32_t level) {
    // Routed output and out-of-range levels return before the options are read or the tick is
    // taken.
    if (g_routed.load() || level < kLowestLevel || level > kHighestLevel) {
        return;
    }
    const std::uint32_t options = VT_WIN32_DEBUG_GetOptions();
    // Reserves the two characters of "\r\n", so the line end survives any cut of the parts before
    // it.
    LineBuilder<VT_WIN32_DEBUG_LINE_SIZE> line(std::size(kLineEnd) - 1);
    if (Has(options, VT_WIN32_DEBUG_OPTION_VT)) {
        line.Append("VT ");
    }
    if (Has(options, VT_WIN32_DEBUG_OPTION_PREFIX) && prefix != nullptr) {
        line.Append(prefix);
    }
    if (Has(options, VT_WIN32_DEBUG_OPTION_TICK)) {
        line.Append("T=");
        line.AppendNumber(VT_TIMER_GetSystemTime(), 10);  // read in the global critical section
        line.Append(" ");
    }
    if (Has(options, VT_WIN32_DEBUG_OPTION_SEQUENCE) && module_name != nullptr &&
        sequence_number > 0) {
        line.Append("#");
        line.AppendNumber(static_cast<std::uint64_t>(sequence_number), 4);
        line.Append(" ");
        line.Append(module_name);
        line.Append(": ");
    }
    if (Has(options, VT_WIN32_DEBUG_OPTION_TEXT)) {
        line.Append(text != nullptr ? text : kInvalid);
    }
    PrintLocked(line.Finish(kLineEnd));
}

void VT_WIN32_DEBUG_Status(const char* text, bool final) {
    if (!Has(VT_WIN32_DEBUG_GetOptions(), VT_WIN32_DEBUG_OPTION_STATUS)) {
        return;
    }
    // Reserves four characters, enough for the "\r\n\r\n" that a final status ends with.
    LineBuilder<VT_WIN32_DEBUG_STATUS_SIZE> line(2 * (std::size(kLineEnd) - 1));
    // Under the output lock from the header decision on, so a block stays in order.
    vantor::StdoutLock lock;
    // Only the first status after start or after a final one reads true here and prints the
    // header.
    if (g_status_header.exchange(false)) {
        line.Append(kLineEnd);
        line.Append(VT_WIN32_MAIN_GetInstanceTitle());
        line.Append(" at ");
        AppendLocalTime(line);
        line.Append(kLineEnd);
    }
    if (text != nullptr && text[0] != '\0') {
        line.Append(" > ");
        line.Append(text);
    }
    // Set while the lock is still held, so a status on any other thread waits and then begins a
    // new block with its header.
    if (final) {
        g_status_header.store(true);
    }
    PrintLocked(line.Finish(final ? "\r\n\r\n" : kLineEnd));
}

void VT_WIN32_DEBUG_InitializeModule() {
    VT_MAIN_DoNothingFunction();
}

void VT_WIN32_DEBUG_FinalizeModule() {
    VT_MAIN_DoNothingFunction();
}

void VT_WIN32_DEBUG_ResetForTest_i() {
    g_options.store(VT_WIN32_DEBUG_DEFAULT_OPTIONS);
    g_routed.store(false);
    g_status_header.store(true);
}

namespace {

void PrintLocked(const char* text) {
    vantor::StdoutLock lock;
    VT_WIN32_STDOUT_PutString(text);
}

// The PC's local date and time in the 24 characters of the platform's time text.
void AppendLocalTime(LineBuilder<VT_WIN32_DEBUG_STATUS_SIZE>& line) {
    plat::CalendarTime local{};
    VtDateTime now{};
    std::array<char, kPlatformTimeLength + 1> text{};
    // Any failing step, converting the wall-clock seconds to local time, building the date or
    // formatting it (0 characters written), yields "<unknown time>" instead. The second is passed
    // as at most 59.
    if (!plat::EpochSecondsToLocalCalendar(plat::WallClockMs() / 1000, &local) ||
        !VT_DATETIME_Set(
            &now, static_cast<std::uint8_t>(local.day), static_cast<std::uint8_t>(local.month),
            static_cast<std::uint16_t>(local.year), static_cast<std::uint8_t>(local.hour),
            static_cast<std::uint8_t>(local.minute),
            static_cast<std::uint8_t>(std::min(local.second, 59)), 0) ||
        VT_DATETIME_ToString(text.data(), &now, kPlatformTimePattern, text.size()) == 0) {
        line.Append("<unknown time>");
        return;
    }
    line.Append(text.data());
}

void AppendByte(std::string& text, std::uint8_t byte, bool hex_only) {
    // Example: 'A' (65) stays "A" and byte 10 becomes "<0A>"; with hex_only, 'A' becomes "<41>".
    if (!hex_only && byte >= 32 && byte <= 126) {
        text += static_cast<char>(byte);
        return;
    }
    text += '<';
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
    text += '>';
}

}  // namespace
