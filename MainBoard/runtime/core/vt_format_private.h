// Text building shared by the formatting module and its siblings (text, date and time). Not for
// callers outside the runtime core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantor {

// Appends characters to a caller's buffer of `size` bytes, always leaving room for the terminator.
// A character that does not fit marks the text as overflowed; Finish() then turns it into an empty
// text, which is how every formatting function reports a result that does not fit.
class BoundedText {
  public:
    BoundedText(char* buffer, std::size_t size)
        : buffer_(buffer), size_(buffer == nullptr ? 0 : size) {}

    void Put(char c) {
        if (length_ + 1 < size_) {
            buffer_[length_++] = c;
        } else {
            overflowed_ = true;
        }
    }

    void Put(std::string_view text) {
        for (const char c : text) {
            Put(c);
        }
    }

    // Inserts c before the text written so far.
    void PutFront(char c) {
        if (length_ + 1 < size_) {
            for (std::size_t i = length_; i > 0; --i) {
                buffer_[i] = buffer_[i - 1];
            }
            buffer_[0] = c;
            ++length_;
        } else {
            overflowed_ = true;
        }
    }

    void MarkOverflowed() { overflowed_ = true; }
    bool Overflowed() const { return overflowed_; }

    // Terminates the text and returns its length; after an overflow writes an empty text and
    // returns 0. A size of 0 writes nothing.
    std::size_t Finish() {
        if (size_ == 0) {
            return 0;
        }
        if (overflowed_) {
            buffer_[0] = '\0';
            return 0;
        }
        buffer_[length_] = '\0';
        return length_;
    }

  private:
    char* buffer_;
    std::size_t size_;
    std::size_t length_ = 0;
    bool overflowed_ = false;
};

// Writes value in decimal from the highest power of ten (10^9) down, leading zeros suppressed
// except for the last min_digits digits (1..10).
inline void PutDecimal(BoundedText& out, std::uint32_t value, unsigned min_digits = 1) {
    std::uint32_t power = 1000000000u;
    bool started = false;
    for (unsigned position = 10; position > 0; --position) {
        const auto digit = static_cast<char>(value / power);
        value %= power;
        power /= 10;
        if (digit != 0 || started || position <= min_digits) {
            out.Put(static_cast<char>('0' + digit));
            started = true;
        }
    }
}

}  // namespace vantor
