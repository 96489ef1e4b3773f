// Data dictionary: every item of the accessor tables keeps what was written, per channel; items
// outside their areas are refused without touching anything; strings, start values and the
// clearing of a channel.
#include "app_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Only these blocks keep a record per channel. DD_BLOCK_CALCONTEXT is left out because it holds
// one record for all channels, as its own test shows.
constexpr std::uint8_t kChannelBlocks[] = {DD_BLOCK_CONFIG, DD_BLOCK_SENSOR, DD_BLOCK_SENSORINFO,
                                           DD_BLOCK_MEASUREMENT};

// A value of width bytes that differs for every item, channel and round.
std::vector<std::uint8_t> Pattern(DataItemId id, std::uint8_t channel, std::uint8_t width,
                                  std::uint32_t round = 0) {
    // The seed mixes the id, the channel scaled by 0x9E3779B9 and the round scaled by 0x85EBCA6B.
    // Each byte is then the top byte of a linear congruential step. Every byte is odd, so an item
    // reading all zeros comes from a clear or a start value, never from a pattern.
    std::uint32_t x = (id ^ (channel * 0x9E3779B9u)) + round * 0x85EBCA6Bu;
    std::vector<std::uint8_t> bytes(width);
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>((x >> 24) | 1);  // never zero
    }
    return bytes;
}

std::vector<std::uint8_t> Read(DataItemId id, std::uint8_t channel, std::uint8_t width) {
    // The buffer starts zeroed, so a refused Get is reported by the expectation and also hands
    // zeros to the caller.
    std::vector<std::uint8_t> bytes(width, 0);
    EXPECT_EQ(APP_DATA_Get(id, channel, bytes.data(), bytes.size()), 1);
    return bytes;
}

// Calls fn(id, row, channel) for every accessor item of block for the given channels.
template <typename Fn>
void ForEachItem(std::uint8_t block, std::initializer_list<std::uint8_t> channels, Fn fn) {
    // Indexes run from 0 to count - 1 and the channel loop is innermost. Each item is therefore
    // visited for all listed channels before the next index.
    for (const DataAccessorRow& row : APP_DATA_GetAccessors(block)) {
        for (std::uint16_t index = 0; index < row.count; ++index) {
            for (std::uint8_t channel : channels) {
                fn(APP_DATA_ItemId(block, row.type, index), row, channel);
            }
        }
    }
}

// Everything the dictionary holds, item by item and string area by string area.
std::vector<std::uint8_t> Snapshot() {
    // Only channels 0 and 1 are read, in a fixed order: block, item and channel, then the string
    // areas. Two snapshots can therefore be compared byte by byte to show that nothing changed.
    std::vector<std::uint8_t> all;
    for (std::uint8_t block = 0; block < DD_BLOCK_COUNT; ++block) {
        ForEachItem(block, {0, 1}, [&](DataItemId id, const DataAccessorRow& row, std::uint8_t ch) {
            const auto bytes = Read(id, ch, row.width);
            all.insert(all.end(), bytes.begin(), bytes.end());
        });
        for (std::uint8_t channel : {0, 1}) {
            const auto area = APP_DATA_GetStringArea(channel, block);
            all.insert(all.end(), area.begin(), area.end());
        }
    }
    return all;
}

// For each item, channel 1 is written after channel 0, so the single calibration record ends up
// holding the channel-1 pattern of the given round.
void FillEverything(std::uint32_t round) {
    for (std::uint8_t block = 0; block < DD_BLOCK_COUNT; ++block) {
        ForEachItem(block, {0, 1}, [&](DataItemId id, const DataAccessorRow& row, std::uint8_t ch) {
            const auto bytes = Pattern(id, ch, row.width, round);
            ASSERT_EQ(APP_DATA_Set(id, ch, bytes.data(), bytes.size()), 1);
        });
    }
}

class AppData : public ::testing::Test {
  protected:
    // Every test starts from the start values, whatever an earlier test wrote.
    void SetUp() override { APP_DATA_Initialize(); }
};

TEST_F(AppData, AreasHaveTheirRoomAndWidth) {
    // Entries past a block's row count stay zero. Rows are indexed by type, and every block except
    // the measurement block has four types, of widths 4, 1, 2 and 4.
    struct Case {
        std::uint8_t block;
        std::array<std::uint16_t, 10> count;  // by type
        std::array<std::uint8_t, 10> width;
    };
    constexpr Case kCases[] = {
        {DD_BLOCK_CONFIG, {60, 40, 28, 1}, {4, 1, 2, 4}},
        {DD_BLOCK_SENSOR, {71, 78, 23, 6}, {4, 1, 2, 4}},
        {DD_BLOCK_CALCONTEXT, {39, 27, 8, 11}, {4, 1, 2, 4}},
        {DD_BLOCK_SENSORINFO, {161, 30, 38, 7}, {4, 1, 2, 4}},
        {DD_BLOCK_MEASUREMENT, {10, 8, 4, 10, 10, 20, 4, 4, 6, 10}, {4, 1, 2, 4, 1, 4, 1, 1, 1, 4}},
    };
    for (const Case& c : kCases) {
        // The unary plus prints the block as a number instead of a character.
        SCOPED_TRACE(+c.block);
        const auto rows = APP_DATA_GetAccessors(c.block);
        ASSERT_EQ(rows.size(), c.block == DD_BLOCK_MEASUREMENT ? 10u : 4u);
        for (std::size_t type = 0; type < rows.size(); ++type) {
            SCOPED_TRACE(type);
            EXPECT_EQ(rows[type].type, type);
            EXPECT_EQ(rows[type].count, c.count[type]);
            EXPECT_EQ(rows[type].width, c.width[type]);
        }
    }
    EXPECT_TRUE(APP_DATA_GetAccessors(DD_BLOCK_COUNT).empty());
}

// All items of both channels are written first and read afterwards, so two items sharing bytes,
// or the channels sharing a record, would show.
TEST_F(AppData, EveryItemOfEveryChannelKeepsItsValue) {
    for (std::uint8_t block : kChannelBlocks) {
        ForEachItem(block, {0, 1}, [](DataItemId id, const DataAccessorRow& row, std::uint8_t ch) {
            const auto bytes = Pattern(id, ch, row.width);
            ASSERT_EQ(APP_DATA_Set(id, ch, bytes.data(), bytes.size()), 1);
        });
    }
    // Reads begin only after every write, so an item written later over shared bytes would spoil
    // an earlier item's pattern here.
    for (std::uint8_t block : kChannelBlocks) {
        ForEachItem(block, {0, 1}, [](DataItemId id, const DataAccessorRow& row, std::uint8_t ch) {
            SCOPED_TRACE(testing::Message() << std::hex << id << " channel " << +ch);
            EXPECT_EQ(Read(id, ch, row.width), Pattern(id, ch, row.width));
        });
    }
}

TEST_F(AppData, CalibrationContextIsOneRecordWhateverTheChannel) {
    // Only channel 0 is written. Reads on channels 1, 7 and 255 must still return the channel-0
    // pattern, although such channel numbers are refused in the per-channel blocks.
    ForEachItem(DD_BLOCK_CALCONTEXT, {0},
                [](DataItemId id, const DataAccessorRow& row, std::uint8_t ch) {
                    const auto bytes = Pattern(id, ch, row.width);
                    ASSERT_EQ(APP_DATA_Set(id, ch, bytes.data(), bytes.size()), 1);
                });
    ForEachItem(DD_BLOCK_CALCONTEXT, {0, 1, 7, 255},
                [](DataItemId id, const DataAccessorRow& row, std::uint8_t ch) {
                    SCOPED_TRACE(testing::Message() << std::hex << id << " channel " << +ch);
                    EXPECT_EQ(Read(id, ch, row.width), Pattern(id, 0, row.width));
                });
    // The string area is also one for all channels: channel 9 gets the same 47-byte area as
    // channel 0.
    const auto area = APP_DATA_GetStringArea(9, DD_BLOCK_CALCONTEXT);
    EXPECT_EQ(area.data(), APP_DATA_GetStringArea(0, DD_BLOCK_CALCONTEXT).data());
    EXPECT_EQ(area.size(), 47u);
}

TEST_F(AppData, RefusedAccessesChangeNothing) {
    FillEverything(1);
    const auto before = Snapshot();
    std::array<std::uint8_t, 8> value{};
    value.fill(0x5A);
    // Each refused access must return 0 from both Set and Get, and Get must leave the first output
    // byte at its 0xC3 fill. The final snapshot shows that Set wrote nowhere.
    auto refused_both_ways = [&](DataItemId id, std::uint8_t channel, std::size_t size) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << id << " channel " << std::dec << +channel << " size " << size);
        EXPECT_EQ(APP_DATA_Set(id, channel, value.data(), size), 0);
        std::array<std::uint8_t, 8> out{};
        out.fill(0xC3);
        EXPECT_EQ(APP_DATA_Get(id, channel, out.data(), size), 0);
        EXPECT_EQ(out[0], 0xC3);
    };
    // Each area's first index past its room, and the largest index.
    for (std::uint8_t block = 0; block < DD_BLOCK_COUNT; ++block) {
        for (const DataAccessorRow& row : APP_DATA_GetAccessors(block)) {
            refused_both_ways(APP_DATA_ItemId(block, row.type, row.count), 0, 8);
            refused_both_ways(APP_DATA_ItemId(block, row.type, 0xFFFF), 1, 8);
        }
    }
    // Channels without a record, in the per-channel blocks.
    for (std::uint8_t block : kChannelBlocks) {
        // DD_CHANNEL_COUNT is the first channel without a record, and 255 is the largest channel
        // number.
        refused_both_ways(APP_DATA_ItemId(block, 0, 0), DD_CHANNEL_COUNT, 8);
        refused_both_ways(APP_DATA_ItemId(block, 1, 0), 255, 8);
    }
    refused_both_ways(0x5000000, 0, 8);  // no block 5
    // Bits 24 to 31 of an id hold the block, as the clearing test decodes it, so this id asks for
    // block 255.
    refused_both_ways(0xFF000000, 0, 8);
    refused_both_ways(APP_DATA_ItemId(0, DD_TYPE_STRING, 0), 0, 8);  // strings have their own calls
    refused_both_ways(APP_DATA_ItemId(3, 5, 0), 0, 8);  // types 5-9 exist only in block 4
    // Type 10 lies one past the ten measurement types.
    refused_both_ways(APP_DATA_ItemId(4, 10, 0), 0, 8);
    refused_both_ways(MEA_ITEM_VALUE, 0, 3);  // a float needs 4 bytes
    // Null buffers are refused even when the size is right.
    EXPECT_EQ(APP_DATA_Set(MEA_ITEM_VALUE, 0, nullptr, 4), 0);
    EXPECT_EQ(APP_DATA_Get(MEA_ITEM_VALUE, 0, nullptr, 4), 0);
    // A channel without a record cannot be cleared. A bad channel or block yields an empty string
    // area rather than a refusal code.
    EXPECT_EQ(APP_DATA_ClearChannel(DD_CHANNEL_COUNT), 0);
    EXPECT_TRUE(APP_DATA_GetStringArea(DD_CHANNEL_COUNT, DD_BLOCK_SENSOR).empty());
    EXPECT_TRUE(APP_DATA_GetStringArea(0, DD_BLOCK_COUNT).empty());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(AppData, StartValuesMarkEveryMeasurementInvalid) {
    // The dictionary is filled first, so the second Initialize must overwrite every byte instead
    // of relying on zeroed memory.
    FillEverything(2);
    APP_DATA_Initialize();
    for (std::uint8_t channel : {0, 1}) {
        for (std::uint8_t slot = 0; slot < 10; ++slot) {
            SCOPED_TRACE(testing::Message() << "channel " << +channel << " slot " << +slot);
            // Slots from DD_MEA_SLOT_COUNT up to 9 have items but no measurement, so their status
            // and unit-reset word stay 0. The unit-changed flag of slots 0 to 3 is expected to be
            // 1 either way.
            const bool measured = slot < DD_MEA_SLOT_COUNT;
            std::uint8_t status = 0xFF;
            std::uint8_t unit_changed = 0xFF;
            std::uint32_t unit_reset = 0xFF;
            APP_DATA_Get(MEA_ITEM_STATUS | slot, channel, &status, sizeof status);
            EXPECT_EQ(status, measured ? MEA_STATUS_INVALID : 0);
            if (slot < 4) {
                APP_DATA_Get(MEA_ITEM_UNIT_CHANGED | slot, channel, &unit_changed, 1);
                EXPECT_EQ(unit_changed, 1);
            }
            APP_DATA_Get(MEA_ITEM_UNIT_RESET | slot, channel, &unit_reset, sizeof unit_reset);
            EXPECT_EQ(unit_reset, measured ? 1u : 0u);
        }
    }
    // Everything else is zero.
    std::size_t non_zero = 0;
    for (std::uint8_t byte : Snapshot()) {
        non_zero += byte != 0;
    }
    // 24 non-zero bytes means two channels times four measured slots times three non-zero bytes
    // each: status, the unit-changed flag and the low byte of the unit-reset word.
    EXPECT_EQ(non_zero, 2u * 4u * 3u);
}

TEST_F(AppData, ClearingAChannelForgetsWhatItsSensorTold) {
    // First index of each area that the clearing zeroes (count: nothing); status bytes become 3.
    struct Rule {
        std::uint8_t block;
        std::uint8_t type;
        std::uint16_t from;
        std::uint16_t to;  // exclusive
        std::uint8_t value;
    };
    constexpr Rule kRules[] = {
        {DD_BLOCK_MEASUREMENT, 0, 0, 10, 0},
        {DD_BLOCK_MEASUREMENT, 1, 0, 4, 0},
        {DD_BLOCK_MEASUREMENT, 2, 0, 4, 0},
        {DD_BLOCK_MEASUREMENT, 3, 0, 10, 0},
        {DD_BLOCK_MEASUREMENT, 4, 0, 10, 3},
        {DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 24, 71, 0},
        {DD_BLOCK_SENSOR, DD_TYPE_BYTE, 24, 78, 0},
        {DD_BLOCK_SENSOR, DD_TYPE_U16, 9, 23, 0},
        {DD_BLOCK_SENSOR, DD_TYPE_U32, 0, 6, 0},
        {DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 36, 161, 0},
        {DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 10, 30, 0},
        {DD_BLOCK_SENSORINFO, DD_TYPE_U16, 6, 38, 0},
        {DD_BLOCK_SENSORINFO, DD_TYPE_U32, 0, 7, 0},
    };
    // The id is decoded as block in bits 24 to 31, type in bits 16 to 23 and index in bits 0 to
    // 15. The lambda returns the cleared bytes when a rule covers the index, or nothing when the
    // item keeps its value. For example, sensor float index 23 keeps its pattern while index 24
    // reads zero.
    auto cleared_to = [&](DataItemId id, std::uint8_t width) -> std::vector<std::uint8_t> {
        const std::uint8_t block = id >> 24;
        const std::uint8_t type = (id >> 16) & 0xFF;
        const std::uint16_t index = id & 0xFFFF;
        for (const Rule& r : kRules) {
            if (r.block == block && r.type == type && index >= r.from && index < r.to) {
                std::vector<std::uint8_t> bytes(width, 0);
                bytes[0] = r.value;  // little-endian host, as everywhere in this project
                return bytes;
            }
        }
        return {};
    };
    FillEverything(3);
    // Channel 0's string areas are saved so the check can show that clearing leaves every text of
    // the channel alone.
    std::array<std::vector<char>, DD_BLOCK_COUNT> areas_before;
    for (std::uint8_t block = 0; block < DD_BLOCK_COUNT; ++block) {
        const auto area = APP_DATA_GetStringArea(0, block);
        areas_before[block].assign(area.begin(), area.end());
    }
    ASSERT_EQ(APP_DATA_ClearChannel(0), 1);
    for (std::uint8_t block = 0; block < DD_BLOCK_COUNT; ++block) {
        ForEachItem(block, {0, 1}, [&](DataItemId id, const DataAccessorRow& row, std::uint8_t ch) {
            SCOPED_TRACE(testing::Message() << std::hex << id << " channel " << +ch);
            // Channel 1 and the calibration context keep the round-3 pattern. On channel 0, only
            // items outside every rule do.
            auto expected = ch == 0 && block != DD_BLOCK_CALCONTEXT ? cleared_to(id, row.width)
                                                                    : std::vector<std::uint8_t>{};
            if (expected.empty()) {  // the one calibration record was written last for channel 1
                expected = Pattern(id, block == DD_BLOCK_CALCONTEXT ? 1 : ch, row.width, 3);
            }
            EXPECT_EQ(Read(id, ch, row.width), expected);
        });
        const auto area = APP_DATA_GetStringArea(0, block);
        EXPECT_EQ(std::vector<char>(area.begin(), area.end()), areas_before[block]);
    }
}

std::string GetString(DataItemId id, std::uint8_t channel, std::size_t buffer_size = 64) {
    // The '#' fill exposes a missing terminator. The returned count excludes the zero, which must
    // sit right after the copied text. With a one-byte buffer the count is 0 and the zero lands at
    // index 0.
    std::vector<char> buffer(buffer_size, '#');
    const std::size_t copied = APP_DATA_GetString(id, channel, buffer.data(), buffer.size());
    EXPECT_EQ(buffer[copied], '\0');
    return std::string(buffer.data(), copied);
}

// Every string of every list, written at full length, reads back per channel; the lists are taken
// one at a time because lists of one block share the block's area by design.
TEST_F(AppData, EveryStringOfAListKeepsItsText) {
    // A list's owning block is the first block below the measurement block where the list's string
    // 0 has a non-zero length. A length of 0 also ends the count of strings in the list.
    for (std::uint8_t table = 0; table < 11; ++table) {
        std::uint8_t block = 0;
        while (block < DD_BLOCK_MEASUREMENT &&
               APP_DATA_StringLength(APP_DATA_StringId(block, table, 0)) == 0) {
            ++block;
        }
        ASSERT_LT(block, DD_BLOCK_MEASUREMENT) << "list " << +table;
        auto text = [&](std::uint8_t string, std::uint8_t channel) {
            const std::size_t length =
                APP_DATA_StringLength(APP_DATA_StringId(block, table, string));
            std::string s(length, ' ');
            for (std::size_t i = 0; i < length; ++i) {
                // Letters shift with list, string and channel. For example, list 0, string 0
                // starts with 'A' on channel 0 and with 'F' on channel 1.
                s[i] = static_cast<char>('A' + (table * 7 + string * 3 + channel * 5 + i) % 26);
            }
            return s;
        };
        std::uint8_t strings = 0;
        while (APP_DATA_StringLength(APP_DATA_StringId(block, table, strings)) != 0) {
            for (std::uint8_t channel : {0, 1}) {
                EXPECT_EQ(APP_DATA_SetString(APP_DATA_StringId(block, table, strings), channel,
                                             text(strings, channel).c_str()),
                          1);
            }
            ++strings;
        }
        const std::size_t used = [&] {
            std::size_t total = 0;
            for (std::uint8_t s = 0; s < strings; ++s) {
                total += APP_DATA_StringLength(APP_DATA_StringId(block, table, s));
            }
            return total;
        }();
        // The full lengths of all strings in a list must fit in the block's channel-0 area.
        EXPECT_LE(used, APP_DATA_GetStringArea(0, block).size());
        for (std::uint8_t string = 0; string < strings; ++string) {
            for (std::uint8_t channel : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "list " << +table << " string " << +string
                                                << " channel " << +channel);
                // The calibration context shares one record, so both channels read channel 1's
                // text, which was written last.
                const std::uint8_t expected_channel = block == DD_BLOCK_CALCONTEXT ? 1 : channel;
                EXPECT_EQ(GetString(APP_DATA_StringId(block, table, string), channel),
                          text(string, expected_channel));
            }
        }
    }
}

TEST_F(AppData, StringsAreCutToTheirLengthAndEndedWhenShorter) {
    const DataItemId first = APP_DATA_StringId(DD_BLOCK_SENSORINFO, 1, 0);   // 8 bytes at 0
    const DataItemId second = APP_DATA_StringId(DD_BLOCK_SENSORINFO, 1, 1);  // 8 bytes at 8
    ASSERT_EQ(APP_DATA_SetString(second, 0, "NEIGHBOR"), 1);
    ASSERT_EQ(APP_DATA_SetString(first, 0, "12345678"), 1);  // full length: no zero stored
    EXPECT_EQ(GetString(first, 0, 21), "12345678");
    EXPECT_EQ(GetString(second, 0), "NEIGHBOR");
    ASSERT_EQ(APP_DATA_SetString(first, 0, "123456789ABC"), 1);  // longer: cut
    EXPECT_EQ(GetString(first, 0), "12345678");
    EXPECT_EQ(GetString(second, 0), "NEIGHBOR");
    ASSERT_EQ(APP_DATA_SetString(first, 0, "ab"), 1);  // shorter: one zero follows
    const auto area = APP_DATA_GetStringArea(0, DD_BLOCK_SENSORINFO);
    // After "ab" the stored zero is followed by the rest of the cut "12345678", so only one byte
    // past the new text is touched.
    EXPECT_EQ(std::string(area.data(), 8), std::string("ab\0"
                                                       "45678",
                                                       8));
    EXPECT_EQ(GetString(first, 0), "ab");
    EXPECT_EQ(GetString(first, 0, 1), "");  // room for the zero only
    ASSERT_EQ(APP_DATA_SetString(first, 0, "12345678"), 1);
    // A 5-byte buffer holds four characters and the terminator.
    EXPECT_EQ(GetString(first, 0, 5), "1234");
    char untouched = '#';
    // A zero-size buffer gets nothing, not even a terminator.
    EXPECT_EQ(APP_DATA_GetString(first, 0, &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
}

TEST_F(AppData, StringsOfDifferentListsShareTheirBlocksBytes) {
    struct Case {
        const char* name;
        DataItemId earlier;
        DataItemId later;
        const char* later_text;
        const char* earlier_reads;
    };
    // Writing the later list's string overwrites the earlier string's bytes. The short "xyz"
    // stores a zero after itself, so the earlier string, first written as eight A's, now ends
    // there.
    constexpr Case kCases[] = {
        {"lists 0 and 1 of block 3", APP_DATA_StringId(3, 0, 0), APP_DATA_StringId(3, 1, 0),
         "BBBBBBBB", "BBBBBBBB"},
        {"lists 6 and 9 of block 1, second strings at offset 7", APP_DATA_StringId(1, 9, 1),
         APP_DATA_StringId(1, 6, 1), "xyz", "xyz"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case restarts from start values, so channel 0 still reads empty after only channel
        // 1 was written.
        APP_DATA_Initialize();
        ASSERT_EQ(APP_DATA_SetString(c.earlier, 1, "AAAAAAAA"), 1);
        ASSERT_EQ(APP_DATA_SetString(c.later, 1, c.later_text), 1);
        EXPECT_EQ(GetString(c.earlier, 1), c.earlier_reads);
        EXPECT_EQ(GetString(c.earlier, 0), "");  // the other channel has its own area
    }
}

TEST_F(AppData, InvalidStringItemsAreRefused) {
    FillEverything(4);
    const auto before = Snapshot();
    const DataItemId kCases[] = {
        APP_DATA_StringId(3, 11, 0),            // no list 11
        APP_DATA_StringId(3, 0, 2),             // list 0 has two strings
        APP_DATA_StringId(1, 0, 0),             // list 0 belongs to block 3
        APP_DATA_StringId(0, 0, 0),             // block 0 has no strings
        APP_DATA_ItemId(4, DD_TYPE_STRING, 0),  // block 4's type 4 is the status byte
        APP_DATA_ItemId(3, DD_TYPE_U32, 0),     // not a string
        0x5040000,
    };
    // 0x5040000 asks for type 4 of block 5, which does not exist. Every id must report length 0
    // and leave the buffer's first byte unwritten.
    for (DataItemId id : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        EXPECT_EQ(APP_DATA_StringLength(id), 0u);
        EXPECT_EQ(APP_DATA_SetString(id, 0, "TEXT"), 0);
        char buffer[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(APP_DATA_GetString(id, 0, buffer, sizeof buffer), 0u);
        EXPECT_EQ(buffer[0], '#');
    }
    // Even a valid string is refused for a channel without a record or for a null text.
    EXPECT_EQ(APP_DATA_SetString(APP_DATA_StringId(3, 0, 0), DD_CHANNEL_COUNT, "TEXT"), 0);
    EXPECT_EQ(APP_DATA_SetString(APP_DATA_StringId(3, 0, 0), 0, nullptr), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(AppData, MeasurementBytesFourToSevenAreTheBlocksText) {
    for (std::uint8_t channel : {0, 1}) {
        SCOPED_TRACE(+channel);
        const auto area = APP_DATA_GetStringArea(channel, DD_BLOCK_MEASUREMENT);
        ASSERT_EQ(area.size(), 4u);
        // Items 4 to 7 of MEA_ITEM_BYTES land in the 4-byte area. Channel 0 writes 0x44 to 0x47,
        // which is "DEFG", and channel 1 adds 8, giving "LMNO".
        for (std::uint8_t i = 0; i < 8; ++i) {
            const std::uint8_t value = static_cast<std::uint8_t>(0x40 + i + channel * 8);
            ASSERT_EQ(APP_DATA_Set(MEA_ITEM_BYTES | i, channel, &value, 1), 1);
        }
        EXPECT_EQ(std::string(area.data(), 4),
                  channel == 0 ? std::string("DEFG") : std::string("LMNO"));
        // Writing the area directly shows through Get of items 4 to 7, while items 0 to 3 keep
        // their values, so both calls reach the same bytes.
        std::memcpy(area.data(), "wxyz", 4);
        for (std::uint8_t i = 0; i < 8; ++i) {
            std::uint8_t value = 0;
            ASSERT_EQ(APP_DATA_Get(MEA_ITEM_BYTES | i, channel, &value, 1), 1);
            EXPECT_EQ(value, i < 4 ? 0x40 + i + channel * 8 : "wxyz"[i - 4]);
        }
    }
}

}  // namespace
