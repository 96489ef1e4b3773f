// Crash-safe file replacement.
#include "plat_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class PlatFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Other builds run the same test at the same time: the folder's name must be unique.
        folder_ = plat::MakeUniqueTempFolder("plat_file_");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    static std::vector<std::uint8_t> Read(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder_;
};

TEST_F(PlatFile, ReplacesOrCreatesTheWholeFileAndLeavesNoTemporaryFile) {
    const std::string path = (folder_ / "device.bin").string();
    const std::vector<std::uint8_t> first(1000, 0xAB);
    const std::vector<std::uint8_t> second = {1, 2, 3};
    ASSERT_TRUE(plat::ReplaceFileContents(path, first.data(), first.size()));
    EXPECT_EQ(Read(path), first);
    ASSERT_TRUE(plat::ReplaceFileContents(path, second.data(), second.size()));
    EXPECT_EQ(Read(path), second);  // shorter content: nothing of the old one stays
    ASSERT_TRUE(plat::ReplaceFileContents(path, nullptr, 0));
    EXPECT_TRUE(Read(path).empty());
    EXPECT_FALSE(std::filesystem::exists(plat::ReplacementPathOf(path)));
}

TEST_F(PlatFile, AFailedReplacementKeepsTheOldContent) {
    const std::string path = (folder_ / "device.bin").string();
    const std::vector<std::uint8_t> old_content = {9, 8, 7};
    ASSERT_TRUE(plat::ReplaceFileContents(path, old_content.data(), old_content.size()));

    // A folder in the way of the temporary file: it cannot be created.
    std::filesystem::create_directory(plat::ReplacementPathOf(path));
    const std::vector<std::uint8_t> update = {1};
    EXPECT_FALSE(plat::ReplaceFileContents(path, update.data(), update.size()));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(Read(path), old_content);
    std::filesystem::remove(plat::ReplacementPathOf(path));

    // A folder where the file should be: the rename fails and the temporary file goes.
    const std::string blocked = (folder_ / "blocked").string();
    std::filesystem::create_directories(std::filesystem::path(blocked) / "inside");
    EXPECT_FALSE(plat::ReplaceFileContents(blocked, update.data(), update.size()));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_FALSE(std::filesystem::exists(plat::ReplacementPathOf(blocked)));

    // No folder at all.
    EXPECT_FALSE(plat::ReplaceFileContents((folder_ / "missing" / "x").string(), update.data(),
                                           update.size()));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(PlatFile, RenamingNeverReplacesAFileOfTheNewName) {
    const std::string from = (folder_ / "image.new").string();
    const std::string to = (folder_ / "image").string();
    const std::vector<std::uint8_t> staged = {1, 2};
    const std::vector<std::uint8_t> existing = {3};
    ASSERT_TRUE(plat::ReplaceFileContents(from, staged.data(), staged.size()));
    ASSERT_TRUE(plat::ReplaceFileContents(to, existing.data(), existing.size()));
    EXPECT_FALSE(plat::RenameWithoutReplacing(from, to));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Read(to), existing);
    EXPECT_EQ(Read(from), staged);

    std::filesystem::remove(to);
    ASSERT_TRUE(plat::RenameWithoutReplacing(from, to));
    EXPECT_EQ(Read(to), staged);
    EXPECT_FALSE(std::filesystem::exists(from));
}

}  // namespace
