/*
 * Frames and formats the VT2UI link's packets. Each packet is a 10-byte header followed by a text
 * payload; the header holds a zero start byte, the type and the payload length as little-endian
 * 32-bit words, and an 8-bit check over the first nine bytes. The writer side turns a value record
 * into text: flags as 0/1, doubles in scientific form, integers as zero-padded upper-case hex,
 * texts quoted, and arrays and structures as their linked children separated by spaces.
 * SendVt2UiPacket sends the header, then the payload. The reader side reads a header within a time
 * limit, checks it, then reads the payload into the caller's buffer and zero-terminates it so
 * Vt2UiScanner can parse the fields. Sends, receives and resynchronisation go through
 * RTOS_OSAL_WIN32_BlockingCall.
 */
#include "vt_win32_vt2ui.h"

#include <charconv>
#include <cstring>

#include "plat_clock.h"
#include "rtos_osal_win32.h"
#include "vt_win32_value.h"

namespace {

// Parameters of the header check: shift left, with no reflection and no final inversion, over
// bytes 0..8 (start, type, length).
constexpr std::uint8_t kCrcPolynomial = 0x31;
constexpr std::uint8_t kCrcInitial = 0xFF;
constexpr std::size_t kCheckedBytes = 9;  // the check covers bytes 0-8
// The longest output written into scratch is a double in scientific form with six decimals, for
// example "-1.797693e+308" (14 characters), or 8 hex digits.
constexpr std::size_t kScratchSize = 64;  // the longest number text is far shorter

// printf forms of the integer types: a field width with zero padding, upper-case hex of the
// value converted to unsigned int (the sign flag of the firmware's formats has no effect on %X).
struct IntegerForm {
    // width is the minimum count of hex digits after zero padding; bits is the width of the type,
    // used to mask the stored word and to find its sign bit.
    std::uint32_t type;
    int width;
    bool is_signed;
    int bits;
};

// Searched by AppendVt2UiValueText after the flag, double, text, children and bytes cases; a type
// missing here and there is refused.
constexpr IntegerForm kIntegerForms[] = {
    {.type = VT_WIN32_VALUE_TYPE_INT16, .width = 4, .is_signed = true, .bits = 16},
    {.type = VT_WIN32_VALUE_TYPE_INT8, .width = 2, .is_signed = true, .bits = 8},
    {.type = VT_WIN32_VALUE_TYPE_UINT8, .width = 2, .is_signed = false, .bits = 8},
    {.type = VT_WIN32_VALUE_TYPE_INT32, .width = 8, .is_signed = true, .bits = 32},
    {.type = VT_WIN32_VALUE_TYPE_UINT32, .width = 8, .is_signed = false, .bits = 32},
    {.type = VT_WIN32_VALUE_TYPE_UINT16, .width = 4, .is_signed = false, .bits = 16},
};

std::size_t FormatInteger(const IntegerForm& form, std::uint64_t bits, char* out);
bool Append(const char* text, std::size_t count, char* buffer, std::size_t size,
            std::size_t* length);
bool AppendChildren(const VtSimValue& value, char* buffer, std::size_t size, std::size_t* length);
bool ReadUntil(const vantor::Vt2UiTransport& transport, std::uint32_t handle, std::uint8_t* buffer,
               std::uint32_t wanted, std::uint32_t* got);
bool IsConnected(const vantor::Vt2UiTransport& transport, std::uint32_t handle);
std::uint32_t SendAll(const vantor::Vt2UiTransport& transport, std::uint32_t handle,
                      const std::uint8_t* bytes, std::uint32_t count);
std::uint32_t FailReceive(const vantor::Vt2UiTransport& transport, std::uint32_t handle,
                          std::uint32_t result);

}  // namespace

namespace vantor {

// The check starts at 0xFF and folds each byte in msb first; a null pointer gives 0xFF whatever
// count says.
std::uint8_t Vt2UiCrc8(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t crc = kCrcInitial;
    for (std::size_t i = 0; bytes != nullptr && i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80u) != 0 ? static_cast<std::uint8_t>((crc << 1) ^ kCrcPolynomial)
                                     : static_cast<std::uint8_t>(crc << 1);
        }
    }
    return crc;
}

// out must hold VT_WIN32_VT2UI_HEADER_SIZE bytes; the check is computed last because it covers the
// nine bytes written before it.
void EncodeVt2UiHeader(std::uint32_t type, std::uint32_t length, std::uint8_t* out) {
    out[0] = 0x00;
    for (int i = 0; i < 4; ++i) {
        out[1 + i] = static_cast<std::uint8_t>(type >> (8 * i));
        out[5 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    out[9] = Vt2UiCrc8(out, kCheckedBytes);
}

// Fills header even when the check or length later fails, so a caller can see what arrived.
std::uint32_t DecodeVt2UiHeader(const std::uint8_t* bytes, std::size_t count,
                                std::size_t max_payload_buffer, Vt2UiPacketHeader* header) {
    if (bytes == nullptr || header == nullptr || count < VT_WIN32_VT2UI_HEADER_SIZE) {
        return VT_WIN32_VT2UI_RESULT_BAD_HEADER;
    }
    header->start = bytes[0];
    header->type = 0;
    header->length = 0;
    for (int i = 0; i < 4; ++i) {
        header->type |= std::uint32_t{bytes[1 + i]} << (8 * i);
        header->length |= std::uint32_t{bytes[5 + i]} << (8 * i);
    }
    header->check = bytes[9];
    // A wrong start byte is reported apart from a wrong check, and it is tested first.
    if (header->start != 0) {
        return VT_WIN32_VT2UI_RESULT_BAD_START;
    }
    // The length must be strictly below the buffer size, so that one byte is left for the zero
    // that ReceiveVt2UiPacket writes after the payload.
    if (header->check != Vt2UiCrc8(bytes, kCheckedBytes) ||
        std::size_t{header->length} >= max_payload_buffer) {
        return VT_WIN32_VT2UI_RESULT_BAD_HEADER;
    }
    return VT_WIN32_VT2UI_RESULT_DONE;
}

// Appends without a terminator, and returns false when the text does not fit or the type is
// unknown. The text and children cases restore *length on failure, while the flag, bytes and
// integer cases fail before they copy anything.
bool AppendVt2UiValueText(const VtSimValue& value, char* buffer, std::size_t size,
                          std::size_t* length) {
    char scratch[kScratchSize];
    // Read atomically once, then used by the flag and integer cases.
    const std::uint64_t bits = VT_WIN32_GetValueBits_i(&value);
    switch (value.type) {
        case VT_WIN32_VALUE_TYPE_FLAG:
            return Append(bits != 0 ? "1" : "0", 1, buffer, size, length);
        case VT_WIN32_VALUE_TYPE_DOUBLE: {
            const std::size_t count =
                FormatVt2UiDouble(VT_WIN32_GetValueNumber_i(&value), scratch, sizeof scratch);
            return count != 0 && Append(scratch, count, buffer, size, length);
        }
        case VT_WIN32_VALUE_TYPE_TEXT: {
            // A null text is sent as two quotes with nothing between them.
            const char* text = value.value.text != nullptr ? value.value.text : "";
            const std::size_t start = *length;
            if (Append("\"", 1, buffer, size, length) &&
                Append(text, std::strlen(text), buffer, size, length) &&
                Append("\"", 1, buffer, size, length)) {
                return true;
            }
            *length = start;
            return false;
        }
        case VT_WIN32_VALUE_TYPE_ARRAY:
        case VT_WIN32_VALUE_TYPE_STRUCT:
            // Nested records flatten: an array of two structures {k 0, d 1.0} and {k 1, d 2.0}
            // gives "00 1.000000e+00 01 2.000000e+00".
            return AppendChildren(value, buffer, size, length);
        case VT_WIN32_VALUE_TYPE_BYTES:
            // The bytes are copied raw, without quotes or escaping, so a payload byte may be any
            // value.
            return value.count == 0 || (value.value.bytes != nullptr &&
                                        Append(reinterpret_cast<const char*>(value.value.bytes),
                                               value.count, buffer, size, length));
        default:
            break;
    }
    for (const IntegerForm& form : kIntegerForms) {
        if (form.type == value.type) {
            return Append(scratch, FormatInteger(form, bits, scratch), buffer, size, length);
        }
    }
    return false;
}

// Six decimals in scientific form: 3.3 gives "3.300000e+00" (12 characters). Returns 0 when the
// buffer is missing or too small.
std::size_t FormatVt2UiDouble(double value, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    const auto [end, error] =
        std::to_chars(buffer, buffer + size, value, std::chars_format::scientific, 6);
    if (error != std::errc{}) {
        return 0;
    }
    return static_cast<std::size_t>(end - buffer);
}

// width counts the sign as well as the digits, so width 2 on "-1F" reads only "-1". On failure the
// text stays where it was after the skipped space; more than 8 digits shift the high ones out.
bool Vt2UiScanner::Hex(std::size_t width, std::uint32_t* value) {
    SkipSpace();
    std::size_t at = 0;
    bool negative = false;
    if (at < width && at < text_.size() && (text_[at] == '+' || text_[at] == '-')) {
        negative = text_[at] == '-';
        ++at;
    }
    std::uint32_t number = 0;
    const std::size_t first_digit = at;
    for (; at < width && at < text_.size(); ++at) {
        const char c = text_[at];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            break;
        }
        number = (number << 4) | digit;
    }
    if (at == first_digit) {
        return false;
    }
    text_.remove_prefix(at);
    *value = negative ? 0u - number : number;
    return true;
}

bool Vt2UiScanner::Double(double* value) {
    SkipSpace();
    std::string_view rest = text_;
    // "+-5" is refused here, since from_chars alone would read the minus that follows the removed
    // plus.
    if (!rest.empty() && rest.front() == '+') {
        rest.remove_prefix(1);  // from_chars takes a minus only
        if (!rest.empty() && rest.front() == '-') {
            return false;
        }
    }
    double number = 0.0;
    const auto [end, error] =
        std::from_chars(rest.data(), rest.data() + rest.size(), number, std::chars_format::general);
    if (error != std::errc{}) {
        return false;  // also a number beyond the range of a double
    }
    // The consumed length is measured from text_ rather than rest, so a removed '+' is consumed as
    // well.
    text_.remove_prefix(static_cast<std::size_t>(end - text_.data()));
    *value = number;
    return true;
}

// Skips the same characters as isspace in the C locale: space, tab, LF, VT, FF and CR.
void Vt2UiScanner::SkipSpace() {
    while (!text_.empty() &&
           (text_.front() == ' ' || (text_.front() >= '\t' && text_.front() <= '\r'))) {
        text_.remove_prefix(1);
    }
}

std::uint32_t SendVt2UiPacket(const Vt2UiTransport& transport, std::uint32_t handle,
                              std::uint32_t type, std::uint32_t length, const void* payload) {
    if (!IsConnected(transport, handle)) {
        return VT_WIN32_VT2UI_RESULT_NOT_CONNECTED;
    }
    // Checked before anything is sent, so the link never carries a header whose payload does not
    // follow.
    if (length != 0 && payload == nullptr) {
        return VT_WIN32_VT2UI_RESULT_SHORT_SEND;
    }
    std::uint8_t header[VT_WIN32_VT2UI_HEADER_SIZE];
    EncodeVt2UiHeader(type, length, header);
    const std::uint32_t result = SendAll(transport, handle, header, sizeof header);
    // A header that failed, or a packet without a payload, ends here.
    if (result != VT_WIN32_VT2UI_RESULT_DONE || length == 0) {
        return result;
    }
    return SendAll(transport, handle, static_cast<const std::uint8_t*>(payload), length);
}

// On every return *type and *length are 0 unless a whole packet arrived, and with no waiting byte
// it returns DONE with length 0. The caller tells the two apart by the length, and size must
// exceed the largest payload it accepts.
std::uint32_t ReceiveVt2UiPacket(const Vt2UiTransport& transport, std::uint32_t handle,
                                 std::uint32_t* type, std::uint32_t* length, std::uint8_t* buffer,
                                 std::size_t size) {
    // Bad arguments are reported as a missing connection.
    if (type == nullptr || length == nullptr || buffer == nullptr || size == 0) {
        return VT_WIN32_VT2UI_RESULT_NOT_CONNECTED;
    }
    *type = 0;
    *length = 0;
    if (!IsConnected(transport, handle)) {
        return VT_WIN32_VT2UI_RESULT_NOT_CONNECTED;
    }
    if (transport.has_data == nullptr || !transport.has_data(handle)) {
        return VT_WIN32_VT2UI_RESULT_DONE;
    }
    std::uint8_t bytes[VT_WIN32_VT2UI_HEADER_SIZE];
    std::uint32_t got = 0;
    // ReadUntil may return with fewer than 10 bytes after its time limit; DecodeVt2UiHeader then
    // refuses them as a bad header.
    if (!ReadUntil(transport, handle, bytes, sizeof bytes, &got)) {
        return FailReceive(transport, handle, VT_WIN32_VT2UI_RESULT_NOT_CONNECTED);
    }
    Vt2UiPacketHeader header{};
    const std::uint32_t decoded = DecodeVt2UiHeader(bytes, got, size, &header);
    if (decoded != VT_WIN32_VT2UI_RESULT_DONE) {
        return FailReceive(transport, handle, decoded);
    }
    if (header.length != 0) {
        if (!ReadUntil(transport, handle, buffer, header.length, &got)) {
            return FailReceive(transport, handle, VT_WIN32_VT2UI_RESULT_NOT_CONNECTED);
        }
        // The payload did not arrive whole within the time limit; it is dropped and the stream is
        // resynchronised.
        if (got != header.length) {
            return FailReceive(transport, handle, VT_WIN32_VT2UI_RESULT_INCOMPLETE);
        }
    }
    // Safe because DecodeVt2UiHeader made the length less than size; the zero lets the payload be
    // scanned as a C string.
    buffer[header.length] = 0;
    *type = header.type;
    *length = header.length;
    return VT_WIN32_VT2UI_RESULT_DONE;
}

}  // namespace vantor

namespace {

// Writes at most 8 characters to out. Example: INT8 holding -1 masks to 0xFF, then sign-extends to
// "FFFFFFFF", while UINT8 holding 5 gives "05".
std::size_t FormatInteger(const IntegerForm& form, std::uint64_t bits, char* out) {
    // The value as the firmware passes it to printf: promoted to int, printed as unsigned int.
    std::uint32_t number = static_cast<std::uint32_t>(bits);
    if (form.bits < 32) {
        const std::uint32_t mask = (1u << form.bits) - 1u;
        number &= mask;
        if (form.is_signed && (number & (1u << (form.bits - 1))) != 0) {
            number |= ~mask;  // sign extension of the promotion
        }
    }
    char digits[8];
    // Any 32-bit number fits in 8 hex digits, so this conversion never runs out of room.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number, 16);
    const auto count = static_cast<std::size_t>(end - digits);
    std::size_t at = 0;
    for (std::size_t pad = count; pad < static_cast<std::size_t>(form.width); ++pad) {
        out[at++] = '0';
    }
    for (std::size_t i = 0; i < count; ++i) {
        const char c = digits[i];
        out[at++] = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return at;
}

bool Append(const char* text, std::size_t count, char* buffer, std::size_t size,
            std::size_t* length) {
    // The comparisons come in this order so that size - *length cannot wrap around when *length is
    // past size.
    if (buffer == nullptr || length == nullptr || *length > size || size - *length < count) {
        return false;
    }
    std::memcpy(buffer + *length, text, count);
    *length += count;
    return true;
}

bool AppendChildren(const VtSimValue& value, char* buffer, std::size_t size, std::size_t* length) {
    if (value.value.children == nullptr && value.count != 0) {
        return false;
    }
    // Restored on failure, so a structure is appended whole or not at all.
    const std::size_t start = *length;
    bool first = true;
    for (std::uint32_t i = 0; i < value.count; ++i) {
        const VtSimValue& child = value.value.children[i];
        // Unlinked children add neither their text nor a separator.
        if (child.linked == 0) {
            continue;
        }
        if ((!first && !Append(" ", 1, buffer, size, length)) ||
            !vantor::AppendVt2UiValueText(child, buffer, size, length)) {
            *length = start;
            return false;
        }
        first = false;
    }
    return true;
}

bool IsConnected(const vantor::Vt2UiTransport& transport, std::uint32_t handle) {
    return transport.is_connected != nullptr && transport.is_connected(handle);
}

// A stream error is reported as NOT_CONNECTED; a short write is not retried and gives SHORT_SEND.
std::uint32_t SendAll(const vantor::Vt2UiTransport& transport, std::uint32_t handle,
                      const std::uint8_t* bytes, std::uint32_t count) {
    if (transport.send == nullptr) {
        return VT_WIN32_VT2UI_RESULT_NOT_CONNECTED;
    }
    std::uint32_t sent = 0;
    const std::uint32_t result =
        RTOS_OSAL_WIN32_BlockingCall([&] { return transport.send(handle, bytes, count, &sent); });
    if (result != vantor::kStreamDone) {
        return VT_WIN32_VT2UI_RESULT_NOT_CONNECTED;
    }
    return sent < count ? VT_WIN32_VT2UI_RESULT_SHORT_SEND : VT_WIN32_VT2UI_RESULT_DONE;
}

// Reads until wanted bytes are in or kVt2UiReceiveLimitMs have passed since the call; *got tells
// how many arrived. False when the stream failed or is no longer connected.
bool ReadUntil(const vantor::Vt2UiTransport& transport, std::uint32_t handle, std::uint8_t* buffer,
               std::uint32_t wanted, std::uint32_t* got) {
    *got = 0;
    if (transport.receive == nullptr) {
        return false;
    }
    const std::uint64_t deadline = plat::MonotonicMs() + vantor::kVt2UiReceiveLimitMs;
    while (*got < wanted) {
        std::uint32_t count = 0;
        const std::uint32_t result = RTOS_OSAL_WIN32_BlockingCall(
            [&] { return transport.receive(handle, buffer + *got, wanted - *got, &count); });
        if (result != vantor::kStreamDone) {
            return false;
        }
        *got += count;
        // The deadline is checked only after a receive, so at least one receive is always tried.
        if (*got >= wanted) {
            break;
        }
        if (plat::MonotonicMs() >= deadline) {
            break;
        }
        // Sleeps only after an empty receive, so while bytes keep coming it reads on without
        // pause.
        if (count == 0) {
            RTOS_OSAL_WIN32_BlockingSleep(vantor::kVt2UiReceivePollMs);
        }
    }
    // True even when the time ran out, so the caller must compare *got with what it wanted.
    return true;
}

std::uint32_t FailReceive(const vantor::Vt2UiTransport& transport, std::uint32_t handle,
                          std::uint32_t result) {
    // Resynchronisation is asked for only on a link that is still up; the result passes through
    // unchanged.
    if (IsConnected(transport, handle) && transport.synchronize != nullptr) {
        RTOS_OSAL_WIN32_BlockingCall([&] { transport.synchronize(handle); });
    }
    return result;
}

}  // namespace
