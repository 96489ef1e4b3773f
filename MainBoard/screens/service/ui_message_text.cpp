/*
 * Builds the UTF-16 texts that the message screens show: an alarm record's value with its unit,
 * the line of source name and message text, and the quoted question for clearing a message. It
 * also builds an 8-bit date and time line from a seconds stamp. Every builder first empties its
 * output and then appends pieces through the helpers in the unnamed namespace. Each helper
 * measures the text already present and stops one short of capacity, so overlong input is cut.
 * Small lookups map kind, code, source and alarm state to text IDs, icons and statuses, and
 * classify record numbers as warnings.
 */
#include "ui_message_text.h"

#include <algorithm>
#include <iterator>

#include "app_clock.h"
#include "app_format.h"
#include "gui_dynamic_text.h"
#include "gui_page.h"

// Rows hold code, decimals and unit. UI_ScreenMessages_FormatValue searches them in order by code
// alone, so the first row with a given code wins, and a code with no row yields an empty text.
const MessageValueFormat MessageValueFormatTable[MSG_VALUE_FORMATS] = {
    {13, 2, "pH"},     {14, 2, "pH"}, {15, 2, "pH"}, {16, 2, "pH"},     {75, 3, "nA/ppb"},
    {76, 3, "nA/ppb"}, {77, 1, "nA"}, {78, 1, "nA"}, {79, 3, "nA/ppb"}, {80, 3, "nA/ppb"},
    {81, 1, "nA"},     {82, 1, "nA"}, {35, 0, "uA"}, {36, 0, "uA"},     {37, 2, "nA"},
    {38, 2, "nA"},     {39, 0, "uA"}, {40, 0, "uA"}, {41, 2, "nA"},     {42, 2, "nA"},
    {49, 1, "mV"},     {50, 1, "mV"}, {51, 1, "mV"}, {52, 1, "mV"},     {90, 1, "mV"},
    {91, 1, "mV"},     {92, 1, "mV"}, {93, 1, "mV"}};

namespace {

// Record numbers run in blocks of this size, one block per channel: the quotient is the channel,
// and the remainder is the offset looked up in MessageWarningOffsets.
constexpr std::uint16_t kChannelBlock = 164;
constexpr std::uint32_t kSecondsPerDay = 86400;
constexpr std::uint8_t kDateFormat = 5;  // dd/Mon/yyyy
constexpr std::uint8_t kTimeFormat = 9;  // hh:mm:ss

// std::binary_search in UI_Message_IsWarning is only correct on a sorted range, so an unsorted
// edit to MessageWarningOffsets fails the build instead of misclassifying records.
static_assert(std::is_sorted(std::begin(MessageWarningOffsets), std::end(MessageWarningOffsets)));

std::size_t Length(const char16_t* text, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n] != u'\0') {
        ++n;
    }
    return n;
}

// Appends the ASCII or database text behind what out holds; the result stays terminated.
void AppendAscii(char16_t* out, std::size_t capacity, const char* text) {
    // Each byte passes through unsigned char, so values above 127 become code points 128-255
    // rather than sign-extended values.
    std::size_t n = Length(out, capacity);
    for (; *text != '\0' && n + 1 < capacity; ++text, ++n) {
        out[n] = static_cast<char16_t>(static_cast<unsigned char>(*text));
    }
    out[n] = u'\0';
}

void AppendText(char16_t* out, std::size_t capacity, std::uint16_t text_id) {
    const char16_t* text = GUI_LookupText(text_id);
    std::size_t n = Length(out, capacity);
    for (; text != nullptr && *text != u'\0' && n + 1 < capacity; ++text, ++n) {
        out[n] = *text;
    }
    out[n] = u'\0';
}

void Clear(char16_t* out, std::size_t capacity) {
    if (out != nullptr && capacity != 0) {
        out[0] = u'\0';
    }
}

void AppendNumber(char16_t* out, std::size_t capacity, float value, std::uint8_t decimals) {
    char number[32];
    APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, decimals, value, number, sizeof number);
    AppendAscii(out, capacity, number);
}

// The source name and a blank (a source with a name), then the message text (a code with one).
void AppendMessage(char16_t* out, std::size_t capacity, std::uint8_t source, std::uint8_t kind,
                   std::uint8_t code) {
    // A source or text ID of 0 means none, so a record without a source starts directly with its
    // message text and has no leading blank.
    if (const std::uint16_t name = UI_Message_SourceTextId(source); name != 0) {
        AppendText(out, capacity, name);
        AppendAscii(out, capacity, " ");
    }
    if (const std::uint16_t text = UI_Message_TextId(kind, code); text != 0) {
        AppendText(out, capacity, text);
    }
}

bool IsMicroAmpere(std::uint8_t code) {
    // These are the codes the value table lists with unit uA. UI_Message_ValueText divides their
    // raw value by 1000 before showing it with the micro prefix.
    return code == 35 || code == 36 || code == 39 || code == 40;
}

// Proleptic Gregorian date of a day number counted from 1998-01-01 (days-from-civil inverse).
DateTime CalendarDate(std::uint32_t day_number) {
    constexpr std::int64_t kDaysTo1998 = 10227;  // 1970-01-01 .. 1998-01-01
    // Worked example for day_number 0: z = 729695, era = 4, doe = 145307, yoe = 397, doy = 306, mp
    // = 10, day = 1, month = 1, year = 397 + 1600 + 1 = 1998. Months are counted from March, so mp
    // values 10 and 11 (January and February) belong to the next year.
    const std::int64_t z = static_cast<std::int64_t>(day_number) + kDaysTo1998 + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    DateTime date{};
    date.year = static_cast<std::uint16_t>(year);
    date.month = static_cast<std::uint8_t>(month);
    date.day = static_cast<std::uint8_t>(day);
    date.weekday = APP_CLOCK_WeekdayOf(day_number);
    return date;
}

}  // namespace

// Example: code 77 picks the row with 1 decimal and unit nA, so the unit follows the number with
// no blank in between.
void UI_ScreenMessages_FormatValue(char16_t* out, std::size_t capacity, float value,
                                   std::uint8_t code) {
    Clear(out, capacity);
    if (out == nullptr || capacity == 0) {
        return;
    }
    for (const MessageValueFormat& row : MessageValueFormatTable) {
        if (row.code == code) {
            AppendNumber(out, capacity, value, row.decimals);
            AppendAscii(out, capacity, row.unit);
            return;
        }
    }
}

void UI_ScreenMessages_FormatCurrent(char16_t* out, std::size_t capacity, float value,
                                     std::uint8_t code) {
    Clear(out, capacity);
    if (out == nullptr || capacity == 0) {
        return;
    }
    // Always uses one decimal and skips the table. The prefix comes from the text database, and
    // the A is appended as ASCII.
    AppendNumber(out, capacity, value, 1);
    AppendText(out, capacity, IsMicroAmpere(code) ? MSG_TEXT_MICRO : MSG_TEXT_NANO);
    AppendAscii(out, capacity, "A");
}

void UI_Message_ValueText(char16_t* out, std::size_t capacity, const AlarmRecord& record) {
    Clear(out, capacity);
    const std::uint8_t code = record.code;
    // Only these code ranges carry a value: kind 0 codes 75-82 and kind 1 codes 49-52 use the
    // table, while kind 1 codes 35-42 are currents. Any other record leaves out empty. Example:
    // kind 1, code 36, value 2500 takes the current branch and shows 2.5 with the micro prefix.
    if (record.kind == 0 && code >= 75 && code <= 82) {
        UI_ScreenMessages_FormatValue(out, capacity, record.value, code);
    } else if (record.kind == 1 && code >= 35 && code <= 42) {
        const float value = IsMicroAmpere(code) ? record.value / 1000.0F : record.value;
        UI_ScreenMessages_FormatCurrent(out, capacity, value, code);
    } else if (record.kind == 1 && code >= 49 && code <= 52) {
        UI_ScreenMessages_FormatValue(out, capacity, record.value, code);
    }
}

std::uint16_t UI_Message_TextId(std::uint8_t kind, std::uint8_t code) {
    // Kinds other than 0 and 1, or a code past the kind's last code, give 0, which AppendMessage
    // treats as no text.
    if (kind == 0 && code <= MSG_LAST_CODE_KIND0) {
        return static_cast<std::uint16_t>(MSG_TEXT_BASE_KIND0 + code);
    }
    if (kind == 1 && code <= MSG_LAST_CODE_KIND1) {
        return static_cast<std::uint16_t>(MSG_TEXT_BASE_KIND1 + code);
    }
    return 0;
}

std::uint16_t UI_Message_SourceTextId(std::uint8_t source) {
    return source <= MSG_LAST_SOURCE ? static_cast<std::uint16_t>(MSG_TEXT_SOURCE_BASE + source)
                                     : 0;
}

std::uint8_t UI_Message_IsWarning(std::uint16_t record, std::uint8_t channel_count) {
    // Example: record 170 is channel 1, offset 6. A channel at or past channel_count is never a
    // warning, so with channel_count 0 every record returns 0.
    const std::uint16_t channel = record / kChannelBlock;
    if (channel >= channel_count) {
        return 0;
    }
    const auto offset = static_cast<std::uint8_t>(record % kChannelBlock);
    return std::binary_search(std::begin(MessageWarningOffsets), std::end(MessageWarningOffsets),
                              offset)
               ? 1
               : 0;
}

std::uint8_t UI_Message_IconOf(std::uint8_t state, bool warning) {
    // A gone alarm shows the solved icon whether or not it was a warning.
    if (state == ALARM_STATE_GONE) {
        return MSG_ICON_SOLVED;
    }
    return warning ? MSG_ICON_WARNING : MSG_ICON_ALARM;
}

bool UI_Message_StatusOf(std::uint8_t state, bool warning, std::uint8_t* status) {
    // For any state other than these three, *status is left untouched, and false tells the caller
    // there is nothing to show.
    switch (state) {
        case ALARM_STATE_ACTIVE:
            *status = warning ? MSG_STATUS_WARNING : MSG_STATUS_ALARM;
            return true;
        case ALARM_STATE_ACKNOWLEDGED:
            *status = warning ? MSG_STATUS_ACK_WARNING : MSG_STATUS_ACK_ALARM;
            return true;
        case ALARM_STATE_GONE:
            *status = MSG_STATUS_SOLVED;
            return true;
        default:
            return false;
    }
}

std::size_t UI_Message_DateLine(std::uint32_t stamp, char* out, std::size_t out_size) {
    if (out == nullptr || out_size == 0) {
        return 0;
    }
    // stamp counts seconds from 1998-01-01 00:00:00, the day that CalendarDate counts from, and
    // the time of day comes from the remainders. Example: 90061 gives day 1 (1998-01-02) and
    // 01:01:01. The joined line is cut at out_size - 1, and the result is the count written.
    DateTime when = CalendarDate(stamp / kSecondsPerDay);
    when.hour = static_cast<std::uint8_t>(stamp / 3600 % 24);
    when.minute = static_cast<std::uint8_t>(stamp / 60 % 60);
    when.second = static_cast<std::uint8_t>(stamp % 60);
    char date[APP_CLOCK_TEXT_SIZE];
    char time[APP_CLOCK_TEXT_SIZE];
    APP_CLOCK_FormatDateTime(kDateFormat, date, sizeof date, &when);
    APP_CLOCK_FormatDateTime(kTimeFormat, time, sizeof time, &when);
    std::size_t n = 0;
    for (const char* part : {static_cast<const char*>(date), " ", static_cast<const char*>(time)}) {
        for (; *part != '\0' && n + 1 < out_size; ++part) {
            out[n++] = *part;
        }
    }
    out[n] = '\0';
    return n;
}

void UI_Message_Line(char16_t* out, std::size_t capacity, std::uint8_t source, std::uint8_t kind,
                     std::uint8_t code) {
    Clear(out, capacity);
    if (out == nullptr || capacity == 0) {
        return;
    }
    AppendMessage(out, capacity, source, kind, code);
}

void UI_Message_ClearLine(char16_t* out, std::size_t capacity, std::uint8_t source,
                          std::uint8_t kind, std::uint8_t code, const char16_t* value_text) {
    Clear(out, capacity);
    if (out == nullptr || capacity == 0) {
        return;
    }
    // The line reads as a quoted question: opening quote, source and message text, the value text
    // joined without a separator (nothing when value_text is null), then the closing quote and
    // question mark. Each piece is cut at capacity, so a long value can lose the closing
    // characters.
    AppendAscii(out, capacity, "\"");
    AppendMessage(out, capacity, source, kind, code);
    std::size_t n = Length(out, capacity);
    for (; value_text != nullptr && *value_text != u'\0' && n + 1 < capacity; ++value_text, ++n) {
        out[n] = *value_text;
    }
    out[n] = u'\0';
    AppendAscii(out, capacity, "\"?");
}
