/*
 * Parses numbers and addresses from terminated text by hand. Each public function skips blanks and
 * reads into locals, and only on success stores the result and moves the caller's cursor.
 * ReadDecimal serves the two decimal parsers. The double parser gathers all mantissa digits into
 * one double and scales it with ScaleByPowerOfTen. The MAC and IPv4 parsers reuse VT_PARSE_Hex and
 * VT_PARSE_ULong for each group. The helpers are declared up front and defined at the end.
 */
#include "vt_parse.h"

#include <algorithm>
#include <cmath>

namespace {

// A negative magnitude may be one larger than a positive one, since -2147483648 fits in int32
// while 2147483648 does not.
constexpr std::uint32_t kLongMagnitudeMax = 2147483647u;
constexpr std::uint32_t kLongNegativeMagnitudeMax = 2147483648u;
constexpr std::uint32_t kULongMax = 4294967295u;
// If value is at most this before a digit, value * 16 + 15 still fits: 0x0FFFFFFF * 16 + 15 =
// 0xFFFFFFFF.
constexpr std::uint32_t kHexValueBeforeLastDigitMax = 0x0FFFFFFFu;  // one more digit still fits
// Any larger decimal exponent already takes every double to 0 or infinity; the cap keeps the
// exponent sum from overflowing on absurdly long digit runs.
constexpr std::int64_t kExponentCap = 100000;

const char* SkipBlanks(const char* p);
bool IsDigit(char c);
int HexDigitValue(char c);
bool ReadDecimal(const char*& p, std::uint32_t limit, std::uint32_t* value);
double ScaleByPowerOfTen(double value, std::int64_t exponent);

}  // namespace

bool VT_PARSE_Long(const char** cursor, std::int32_t* result) {
    if (cursor == nullptr || *cursor == nullptr || result == nullptr) {
        return false;
    }
    const char* p = SkipBlanks(*cursor);
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    std::uint32_t magnitude = 0;
    // The limit depends on the sign. The negation below is done in 64 bits, so a magnitude of
    // 2147483648 becomes -2147483648 without overflowing.
    if (!ReadDecimal(p, negative ? kLongNegativeMagnitudeMax : kLongMagnitudeMax, &magnitude)) {
        return false;
    }
    *result = static_cast<std::int32_t>(negative ? -std::int64_t{magnitude} : magnitude);
    *cursor = p;
    return true;
}

bool VT_PARSE_ULong(const char** cursor, std::uint32_t* result) {
    if (cursor == nullptr || *cursor == nullptr || result == nullptr) {
        return false;
    }
    const char* p = SkipBlanks(*cursor);
    // Only '+' is skipped. A '-' is left for ReadDecimal, which finds no digit and fails.
    if (*p == '+') {
        ++p;
    }
    std::uint32_t value = 0;
    if (!ReadDecimal(p, kULongMax, &value)) {
        return false;
    }
    *result = value;
    *cursor = p;
    return true;
}

bool VT_PARSE_Double(const char** cursor, double* result) {
    if (cursor == nullptr || *cursor == nullptr || result == nullptr) {
        return false;
    }
    const char* p = SkipBlanks(*cursor);
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    double mantissa = 0.0;
    std::int64_t decimals = 0;
    bool point = false;
    bool digits = false;
    for (;; ++p) {
        if (IsDigit(*p)) {
            // Every digit, before or after the point, goes into the mantissa, and decimals counts
            // those after it. So "12.5" gives mantissa 125 and decimals 1.
            mantissa = mantissa * 10.0 + (*p - '0');
            decimals += point ? 1 : 0;
            digits = true;
        } else if (*p == '.') {
            if (point) {
                return false;
            }
            point = true;
        } else {
            break;
        }
    }
    // A lone point or sign fails here, while "5." and ".5" pass.
    if (!digits) {
        return false;
    }
    std::int64_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        const bool exponent_negative = *p == '-';
        if (*p == '+' || *p == '-') {
            ++p;
        }
        if (!IsDigit(*p)) {
            return false;
        }
        for (; IsDigit(*p); ++p) {
            // Clamped at each digit, so exponent * 10 never overflows int64.
            exponent = std::min(exponent * 10 + (*p - '0'), kExponentCap);
        }
        // A point or a second letter right after the exponent digits fails the whole number
        // instead of ending it there.
        if (*p == '.' || *p == 'e' || *p == 'E') {
            return false;
        }
        exponent = exponent_negative ? -exponent : exponent;
    }
    // Example: "1.25e2" gives mantissa 125, decimals 2 and exponent 2, so the result is 125 * 10^0
    // = 125.
    const double value = ScaleByPowerOfTen(mantissa, exponent - decimals);
    *result = negative ? -value : value;
    *cursor = p;
    return true;
}

bool VT_PARSE_Hex(const char** cursor, std::uint32_t* result) {
    if (cursor == nullptr || *cursor == nullptr || result == nullptr) {
        return false;
    }
    const char* p = SkipBlanks(*cursor);
    // Only a lower-case x prefix is skipped, so "0X1" reads as 0 with the cursor on the "X".
    if (p[0] == '0' && p[1] == 'x') {
        p += 2;
    }
    std::uint32_t value = 0;
    bool digits = false;
    for (int digit = HexDigitValue(*p); digit >= 0; digit = HexDigitValue(*++p)) {
        // The check comes before the digit is added, so a ninth significant digit fails. Leading
        // zeros never raise value and are not limited.
        if (value > kHexValueBeforeLastDigitMax) {
            return false;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
        digits = true;
    }
    if (!digits) {
        return false;
    }
    *result = value;
    *cursor = p;
    return true;
}

bool VT_PARSE_MacAddress(const char** cursor, std::uint8_t* address, std::uint8_t* flags) {
    if (cursor == nullptr || *cursor == nullptr || address == nullptr || flags == nullptr) {
        return false;
    }
    const char* p = SkipBlanks(*cursor);
    std::uint8_t bytes[6] = {};
    for (int i = 0; i < 6; ++i) {
        // p[1] may only be read while p[0] is not the terminator.
        if (p[0] == '\0' || HexDigitValue(p[1]) < 0) {
            return false;
        }
        std::uint32_t group = 0;
        // VT_PARSE_Hex also skips blanks before a group. The 0xFF check limits the group's value,
        // not its digit count.
        if (!VT_PARSE_Hex(&p, &group) || group > 0xFF) {
            return false;
        }
        bytes[i] = static_cast<std::uint8_t>(group);
        if (i < 5) {
            if (*p != ':') {
                return false;
            }
            ++p;
        }
    }
    const bool all_zero = std::all_of(bytes, bytes + 6, [](std::uint8_t b) { return b == 0; });
    std::copy(bytes, bytes + 6, address);
    *flags = (bytes[0] & 1u) != 0 ? 2 : all_zero ? 1 : 0;
    *cursor = p;
    return true;
}

bool VT_PARSE_IpAddress(const char** cursor, std::uint32_t* result) {
    if (cursor == nullptr || *cursor == nullptr || result == nullptr) {
        return false;
    }
    const char* p = SkipBlanks(*cursor);
    int dots = 0;
    // The pre-scan counts dots up to the end of the address before any number is read, so a wrong
    // dot count fails without partial parsing.
    for (const char* scan = p; *scan != '\0'; ++scan) {
        if (IsDigit(*scan)) {
            if (SkipBlanks(scan + 1) != scan + 1) {
                break;  // a blank after a digit ends the address
            }
        } else if (*scan == '.') {
            ++dots;
        } else if (SkipBlanks(scan) == scan) {
            break;
        }
    }
    if (dots != 3) {
        return false;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t number = 0;
        // VT_PARSE_ULong skips blanks before each number, so "1. 2.3.4" parses. A missing number
        // or one above 255 fails.
        if (!VT_PARSE_ULong(&p, &number) || number > 255) {
            return false;
        }
        value = value << 8 | number;
        if (*p == '.' && i == 3) {
            return false;
        }
        if (i < 3) {
            if (*p != '.') {
                return false;
            }
            ++p;
        }
    }
    *result = value;
    *cursor = p;
    return true;
}

namespace {

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Value of a hexadecimal digit (either case), or -1.
int HexDigitValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Reads decimal digits at p up to the value limit. Advances p only on success: at least one
// digit and the value within the limit.
bool ReadDecimal(const char*& p, std::uint32_t limit, std::uint32_t* value) {
    // Works on a copy q so p stays put on failure. The 64-bit sum is compared with the limit after
    // each digit, so it returns before it can overflow.
    const char* q = p;
    std::uint64_t accumulated = 0;
    for (; IsDigit(*q); ++q) {
        accumulated = accumulated * 10 + static_cast<std::uint64_t>(*q - '0');
        if (accumulated > limit) {
            return false;
        }
    }
    if (q == p) {
        return false;
    }
    *value = static_cast<std::uint32_t>(accumulated);
    p = q;
    return true;
}

// value * 10^exponent by repeated multiplication, four factors at a time while at least four
// remain. Stops early once the product is 0 or infinite, which further factors cannot change.
double ScaleByPowerOfTen(double value, std::int64_t exponent) {
    // Stepping by 1e4 cuts the loop count to about a quarter of the exponent. Example: an exponent
    // of 6 is one 1e4 factor and two 10 factors.
    const auto settled = [&value] { return value == 0.0 || !std::isfinite(value); };
    for (; exponent >= 4 && !settled(); exponent -= 4) {
        value *= 1e4;
    }
    for (; exponent > 0 && !settled(); --exponent) {
        value *= 10.0;
    }
    for (; exponent <= -4 && !settled(); exponent += 4) {
        value *= 1e-4;
    }
    for (; exponent < 0 && !settled(); ++exponent) {
        value *= 0.1;
    }
    return value;
}

}  // namespace
