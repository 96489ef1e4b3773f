// The board-link check: known answers, an independent bit-by-bit form, streaming and the page
// check of the parameter store.
#include "app_crc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace {

// The same check one message bit at a time: the register shifts the bit in at its low end and
// folds the polynomial in when a one falls out of the top. Written from the definition, without
// the table.
std::uint16_t BitwiseCheck(const std::vector<std::uint8_t>& data) {
    std::uint32_t crc = 0xFFFF;
    for (std::uint8_t byte : data) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (crc & 0x8000) != 0;
            crc = ((crc << 1) | ((byte >> bit) & 1u)) & 0xFFFF;
            if (top) {
                crc ^= 0x1021;
            }
        }
    }
    return static_cast<std::uint16_t>(crc);
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t length) {
    std::vector<std::uint8_t> data(length);
    for (auto& byte : data) {
        byte = static_cast<std::uint8_t>(random());
    }
    return data;
}

TEST(AppCrc, KnownAnswers) {
    // "abc" is given with the definition of the check; "123456789" was computed by an independent
    // script of the table form (the textbook CCITT-FALSE value of that text would be 0x29B1).
    struct Case {
        std::string_view text;
        std::uint16_t check;
    };
    constexpr Case kCases[] = {
        {.text = "", .check = 0xFFFF},
        {.text = "abc", .check = 0xD278},
        {.text = "123456789", .check = 0xA69D},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto data = Bytes(c.text);
        EXPECT_EQ(LinkCrc16(data.data(), data.size()), c.check);
        EXPECT_EQ(BitwiseCheck(data), c.check);
    }
}

TEST(AppCrc, TableFormEqualsBitwiseForm) {
    std::mt19937 random(12345);
    for (std::size_t length = 0; length < 700; length += 1 + length / 16) {
        SCOPED_TRACE(length);
        const auto data = RandomBytes(random, length);
        EXPECT_EQ(LinkCrc16(data.data(), data.size()), BitwiseCheck(data));
    }
}

TEST(AppCrc, StreamedEqualsOneShot) {
    std::mt19937 random(777);
    const auto data = RandomBytes(random, 97);
    const std::uint16_t whole = LinkCrc16(data.data(), data.size());
    for (std::size_t split = 0; split <= data.size(); ++split) {
        SCOPED_TRACE(split);
        const std::uint16_t first = LinkCrc16(data.data(), split);
        EXPECT_EQ(LinkCrc16Update(first, data.data() + split, data.size() - split), whole);
    }
}

// The byte enters after the table step, so the register after a message followed by two zero
// bytes is the check that makes the whole run to zero when appended high byte first.
TEST(AppCrc, AugmentedCheckLeavesZeroResidue) {
    std::mt19937 random(4242);
    for (std::size_t length : {0u, 1u, 2u, 17u, 300u}) {
        SCOPED_TRACE(length);
        auto data = RandomBytes(random, length);
        data.push_back(0);
        data.push_back(0);
        const std::uint16_t augmented = LinkCrc16(data.data(), data.size());
        data[length] = static_cast<std::uint8_t>(augmented >> 8);
        data[length + 1] = static_cast<std::uint8_t>(augmented);
        EXPECT_EQ(LinkCrc16(data.data(), data.size()), 0);
    }
}

TEST(AppCrc, PageCheckCoversBytesBeforeTheStoredCheck) {
    std::array<std::uint8_t, APP_CRC_PAGE_SIZE> page{};
    for (std::size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    const std::uint16_t check = APP_CRC_Crc16(page);
    EXPECT_EQ(check, LinkCrc16(page.data(), 254));
    page[254] ^= 0xFF;  // the stored check itself is not covered
    page[255] ^= 0xFF;
    EXPECT_EQ(APP_CRC_Crc16(page), check);
    page[253] ^= 0x01;  // the layout count is
    EXPECT_NE(APP_CRC_Crc16(page), check);
}

}  // namespace
