// Crash-safe file replacement.
#include "plat_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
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

// A temporary name that holds a link (planted, or left by anything) is never written through: the
// link goes, the file it points to keeps its content, and the new file is written in its place.
// The same for each writer of a file under a temporary name.
TEST_F(PlatFile, ATemporaryNameThatHoldsALinkIsNeverFollowed) {
    const std::filesystem::path target = folder_ / "precious";
    const std::vector<std::uint8_t> precious = {4, 5, 6};
    const std::vector<std::uint8_t> bytes(100, 0x11);
    struct Case {
        const char* what;
        std::string temporary;                          // where the link is planted
        std::function<bool(const std::string&)> write;  // writes the file at its path
        std::string written;                            // the file that must hold bytes afterwards
    };
    const std::string file = (folder_ / "file.bin").string();
    const Case cases[] = {
        {"replacement", plat::ReplacementPathOf(file),
         [&](const std::string& path) {
             return plat::ReplaceFileContents(path, bytes.data(), bytes.size());
         },
         file},
        {"new file", plat::ReplacementPathOf(file),
         [&](const std::string& path) {
             return plat::CreateFileWhole(path, bytes.data(), bytes.size());
         },
         file},
        {"damaged copy", plat::ReplacementPathOf(file + ".damaged"),
         [&](const std::string& path) {
             return plat::KeepDamagedCopy(path, bytes.data(), bytes.size()) == path + ".damaged";
         },
         file + ".damaged"},
        {"fresh file", file,
         [&](const std::string& path) {
             const int descriptor = plat::CreateFreshFile(path);
             const bool written =
                 descriptor >= 0 && ::write(descriptor, bytes.data(), bytes.size()) ==
                                        static_cast<ssize_t>(bytes.size());
             return ::close(descriptor) == 0 && written;
         },
         file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : {file, file + ".damaged", c.temporary}) {
            std::filesystem::remove(name);
        }
        ASSERT_TRUE(plat::ReplaceFileContents(target.string(), precious.data(), precious.size()));
        std::filesystem::create_symlink(target, c.temporary);
        ASSERT_TRUE(c.write(file));
        EXPECT_EQ(Read(target), precious) << "written through the link";
        EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(c.written)));
        EXPECT_EQ(Read(c.written), bytes);
    }
}

}  // namespace
