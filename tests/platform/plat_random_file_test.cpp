// Files written in place: round trips, short reads, creation that never replaces a file.
#include "plat_random_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "plat_error.h"
#include "plat_file.h"

namespace {

// A path in a folder of this process alone (made once): two runs never meet in it.
std::string FreshPath(const char* name) {
    static const std::filesystem::path folder = plat::MakeUniqueTempFolder("plat_random_file_");
    std::filesystem::path path = folder / name;
    std::filesystem::remove(path);
    return path.string();
}

TEST(PlatRandomFile, WrittenBlocksReadBackAndSurviveReopening) {
    std::string path = FreshPath("blocks.bin");
    plat::RandomAccessFile file;
    ASSERT_TRUE(file.Create(path));
    std::array<std::uint8_t, 300> block{};
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_TRUE(file.WriteAt(1000, block.data(), block.size()));  // extends the file
    EXPECT_EQ(file.Size(), 1300);
    EXPECT_TRUE(file.Sync());
    file.Close();
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open(path));
    std::array<std::uint8_t, 300> back{};
    ASSERT_TRUE(file.ReadAt(1000, back.data(), back.size()));
    EXPECT_EQ(back, block);
    std::array<std::uint8_t, 10> hole{};
    hole.fill(0xAA);
    ASSERT_TRUE(file.ReadAt(0, hole.data(), hole.size()));
    EXPECT_EQ(hole, (std::array<std::uint8_t, 10>{}));  // the gap in front reads as zeros
    EXPECT_TRUE(plat::SyncFolderOf(path));
}

TEST(PlatRandomFile, ReadPastTheEndFailsAndOpenNeverCreates) {
    std::string path = FreshPath("short.bin");
    plat::RandomAccessFile file;
    EXPECT_FALSE(file.Open(path));
    EXPECT_EQ(plat::LastErrorCode(), ENOENT);
    ASSERT_TRUE(file.Create(path));
    std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(file.WriteAt(0, bytes, sizeof bytes));
    std::uint8_t back[8] = {};
    EXPECT_FALSE(file.ReadAt(4, back, sizeof back));  // only 4 bytes left: a short read fails
    EXPECT_TRUE(file.ReadAt(4, back, 4));
    EXPECT_EQ(back[0], 5);
}

TEST(PlatRandomFile, CreateNeverReplacesAnExistingFile) {
    std::string path = FreshPath("kept.bin");
    {
        std::ofstream existing(path, std::ios::binary);
        existing << "keep me";
    }
    plat::RandomAccessFile file;
    EXPECT_FALSE(file.Create(path));
    EXPECT_EQ(plat::LastErrorCode(), EEXIST);
    EXPECT_EQ(std::filesystem::file_size(path), 7u);
    plat::RandomAccessFile closed;
    EXPECT_EQ(closed.Size(), -1);
    EXPECT_FALSE(closed.Sync());
}

}  // namespace
