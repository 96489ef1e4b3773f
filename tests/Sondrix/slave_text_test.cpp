// Readers of the sensor texts: image texts both ways, and reply-text sections.
#include "slave_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

TEST(SlaveText, ImageTextsReadAndWriteBack) {
    std::array<std::uint8_t, 8> image{};
    EXPECT_EQ(SLAVE_TEXT_ReadImage("01  FF\r\n7e\r\n", image), 3u);
    EXPECT_EQ(image[0], 0x01);
    EXPECT_EQ(image[1], 0xFF);
    EXPECT_EQ(image[2], 0x7E);
    EXPECT_EQ(image[3], 0x00);

    std::array<char, 9> text{};
    ASSERT_EQ(SLAVE_TEXT_WriteImage(std::span(image).first(3), text), 9u);
    EXPECT_EQ(std::string(text.data(), text.size()), "01 ff 7e ");

    // Reading stops at the first token that is no number, when the image is full, or after as
    // many numbers as the text has characters.
    EXPECT_EQ(SLAVE_TEXT_ReadImage("1 2 zz 3", image), 2u);
    EXPECT_EQ(SLAVE_TEXT_ReadImage("1 2 3 4 5 6 7 8 9 10", image), 8u);
    EXPECT_EQ(SLAVE_TEXT_ReadImage("", image), 0u);
    std::array<std::uint8_t, 4> two_char{};
    EXPECT_EQ(SLAVE_TEXT_ReadImage("12", two_char), 1u);
}

TEST(SlaveText, SectionsCollectHexPairsAndSkipEverythingElse) {
    const std::string text =
        "junk %D00A%010%\r\n0102030405 0607 x 8 090A0B\r\n"  // a lone 8 skipped
        "%C220%003%aB-Cd e F0\r\n"                           // either case; "e" alone skipped
        "%X%Y%\r\n"                                          // not a header
        "%LAST%004%01 02";                                   // the text ends first
    struct Expected {
        const char* tag;
        std::uint16_t count;
        std::vector<std::uint8_t> bytes;
    };
    const Expected kSections[] = {
        {"D00A", 10, {1, 2, 3, 4, 5, 6, 7, 0x09, 0x0A, 0x0B}},
        {"C220", 3, {0xAB, 0xCD, 0xF0}},
        {"LAST", 4, {1, 2}},
    };
    std::size_t pos = 0;
    for (const Expected& e : kSections) {
        SCOPED_TRACE(e.tag);
        std::array<std::uint8_t, 64> bytes{};
        SlaveTextSection section;
        ASSERT_TRUE(SLAVE_TEXT_NextSection(text, &pos, &section, bytes));
        EXPECT_EQ(section.tag, e.tag);
        EXPECT_EQ(section.count, e.count);
        ASSERT_EQ(section.collected, e.bytes.size());
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + e.bytes.size()),
                  e.bytes);
    }
    SlaveTextSection section;
    std::array<std::uint8_t, 64> bytes{};
    EXPECT_FALSE(SLAVE_TEXT_NextSection(text, &pos, &section, bytes));
    EXPECT_EQ(pos, text.size());
}

TEST(SlaveText, PairsBeyondTheBufferAreReadPastNotStored) {
    const std::string text = "01 02 03 04";
    std::array<std::uint8_t, 2> out{};
    std::size_t pos = 0;
    EXPECT_EQ(SLAVE_TEXT_CollectHexPairs(text, &pos, 4, out), 4u);
    EXPECT_EQ(pos, text.size());
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
}

}  // namespace
