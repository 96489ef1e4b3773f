// File helpers: path split and memory dumps.
#include "vt_win32_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/program_folder.h"

namespace {

// Reads the whole file in binary mode, so line feeds come back exactly as they were written.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One path case: the input, the expected full path, the length of its folder part, and the
// expected name and extension.
struct SplitCase {
    const char* path;
    const char* full;  // relative paths are below /work/dir
    std::size_t folder_length;
    const char* name;
    const char* extension;
};

// The folder length counts the characters before the last slash: "/data/logs" is 10, and "/top"
// gives 0 because its folder is the root. Dots and doubled slashes are resolved first, so
// "/data/./logs/../MAIN.tar.gz" gives "/data", which is 5. The extension starts at the name's last
// dot, ".gz"; a dot in a folder, as in "/x.y/noext", gives none. "/work/dir/USBStick" is 18.
constexpr SplitCase kSplitCases[] = {
    {"/data/logs/main.bin", "/data/logs/main.bin", 10, "main.bin", ".bin"},
    {"/data/./logs/../MAIN.tar.gz", "/data/MAIN.tar.gz", 5, "MAIN.tar.gz", ".gz"},
    {"//data//README", "/data/README", 5, "README", ""},
    {"/x.y/noext", "/x.y/noext", 4, "noext", ""},
    {"/top", "/top", 0, "top", ""},
    {"USBStick/log.csv", "/work/dir/USBStick/log.csv", 18, "log.csv", ".csv"},
    {"../up.txt", "/work/up.txt", 5, "up.txt", ".txt"},
};

TEST(VtWin32File, PathsAreMadeFullAndSplitIntoFolderNameAndExtension) {
    test_support::ProgramFolder root;
    // The temporary folder's path prefixes the expected full path of each relative case.
    const std::string prefix = root.Path().string();
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::create_directories(root.Path() / "work" / "dir");
    // Relative inputs resolve against this working directory; the previous one is put back at the
    // end.
    std::filesystem::current_path(root.Path() / "work" / "dir");
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.path);
        const bool relative = c.path[0] != '/';
        const std::string expected_full = (relative ? prefix : std::string()) + c.full;
        std::array<char, 512> full{};
        // Each output starts at 99 or nullptr, so a call that leaves one unset fails its check.
        std::size_t folder_length = 99;
        const char* name = nullptr;
        std::size_t name_length = 99;
        const char* extension = nullptr;
        std::size_t extension_length = 99;
        ASSERT_TRUE(VT_WIN32_FILE_SeparatePath(c.path, full.data(), full.size(), &folder_length,
                                               &name, &name_length, &extension, &extension_length));
        EXPECT_EQ(std::string(full.data()), expected_full);
        // For a relative path the folder length grows by the length of the prefix.
        EXPECT_EQ(folder_length, (relative ? prefix.size() : 0) + c.folder_length);
        EXPECT_EQ(std::string(name, name_length), c.name);
        EXPECT_EQ(std::string(extension, extension_length), c.extension);
        // The name ends where the full path ends, so it points into the full buffer rather than
        // into the input.
        EXPECT_EQ(name + name_length, full.data() + expected_full.size());
    }
    std::filesystem::current_path(working);
}

TEST(VtWin32File, PathSplitRefusesWhatItCannotAnswer) {
    std::array<char, 8> small{};
    // The full path "/a/long/path.txt" needs 17 bytes with its terminator, more than 8, so it is
    // refused and the buffer is left as an empty string.
    EXPECT_FALSE(VT_WIN32_FILE_SeparatePath("/a/long/path.txt", small.data(), small.size(), nullptr,
                                            nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(small[0], '\0');
    EXPECT_FALSE(VT_WIN32_FILE_SeparatePath("", small.data(), small.size(), nullptr, nullptr,
                                            nullptr, nullptr, nullptr));
    EXPECT_FALSE(VT_WIN32_FILE_SeparatePath(nullptr, small.data(), small.size(), nullptr, nullptr,
                                            nullptr, nullptr, nullptr));
    // "/a/b.c" needs 7 bytes with its terminator and fits into 8; null outputs are accepted and
    // simply not written.
    EXPECT_TRUE(VT_WIN32_FILE_SeparatePath("/a/b.c", small.data(), small.size(), nullptr, nullptr,
                                           nullptr, nullptr, nullptr));
}

// Each case gets a fresh ProgramFolder. Base gives a path without an extension, and the writer
// appends ".txt", so "dump" becomes "dump.txt".
class VtWin32FileDump : public ::testing::Test {
  protected:
    std::string Base(const std::string& name) const { return folder_.File(name).string(); }
    test_support::ProgramFolder folder_;
};

struct DumpCase {
    const char* name;
    std::size_t length;
    std::size_t bytes_per_group;
    std::size_t groups_per_line;
    const char* expected;
};

// Bytes 0, 1, 2, ... written by hand in the layout: blanks between groups, a line feed after a
// full line, nothing after the last byte.
constexpr DumpCase kDumpCases[] = {
    {"20 bytes, 4 x 4", 20, 4, 4, "00010203 04050607 08090A0B 0C0D0E0F\n10111213"},
    {"single bytes, 3 a line", 7, 1, 3, "00 01 02\n03 04 05\n06"},
    {"one line", 5, 2, 100, "0001 0203 04"},
    {"nothing", 0, 4, 4, ""},
};

TEST_F(VtWin32FileDump, BytesAreWrittenInGroupsAndLines) {
    std::vector<std::uint8_t> data(256);
    // Bytes 0 to 255, so each byte's value equals its offset and the expected text can be written
    // by hand.
    std::iota(data.begin(), data.end(), 0);
    for (const DumpCase& c : kDumpCases) {
        SCOPED_TRACE(c.name);
        // Returns the number of bytes written. The last two arguments ask for no time stamp and no
        // skip. The same dump.txt serves every case, and each read shows only the current case's
        // bytes.
        EXPECT_EQ(VT_WIN32_FILE_WriteMemoryFormattedToFile(data.data(), c.length, c.bytes_per_group,
                                                           c.groups_per_line, Base("dump").c_str(),
                                                           false, false),
                  c.length);
        EXPECT_EQ(ReadText(folder_.File("dump.txt")), c.expected);
    }
    // Hex digits come out in upper case; a group size of 8 larger than the data ends early, with
    // no padding.
    const std::vector<std::uint8_t> high = {0xAB, 0xFF};
    VT_WIN32_FILE_WriteMemoryFormattedToFile(high.data(), 2, 8, 8, Base("high").c_str(), false,
                                             false);
    EXPECT_EQ(ReadText(folder_.File("high.txt")), "ABFF");
}

TEST_F(VtWin32FileDump, TimeStampedNamesCarryTheClockToTheHundredth) {
    const std::vector<std::uint8_t> data = {1, 2, 3};
    ASSERT_EQ(VT_WIN32_FILE_WriteMemoryFormattedToFile(data.data(), 3, 1, 16,
                                                       Base("stamped").c_str(), true, false),
              3u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // Only one file exists, so nothing was also written under the plain name.
    ASSERT_EQ(names.size(), 1u);
    // The base, then eight digits that start with 20, then eight more digits that run down to
    // hundredths of a second.
    EXPECT_TRUE(std::regex_match(names[0], std::regex("stamped-20[0-9]{6}-[0-9]{8}\\.txt")))
        << names[0];
    EXPECT_EQ(ReadText(folder_.File(names[0])), "01 02 03");
}

TEST_F(VtWin32FileDump, NothingIsWrittenWhenSkippedOrUnwritable) {
    const std::vector<std::uint8_t> data = {1, 2, 3};
    struct RefusedCase {
        const char* name;
        const std::uint8_t* data;
        std::size_t bytes_per_group;
        std::size_t groups_per_line;
        std::string base;
        bool skip;
    };
    // Each case must return 0: a skip asked for, null data, a group size of 0, a line length of 0,
    // or a base in a folder that does not exist.
    const RefusedCase cases[] = {
        {"skipped", data.data(), 1, 1, Base("skipped"), true},
        {"no data", nullptr, 1, 1, Base("no_data"), false},
        {"group size 0", data.data(), 0, 1, Base("group0"), false},
        {"line length 0", data.data(), 1, 0, Base("line0"), false},
        {"no folder", data.data(), 1, 1, Base("missing/dump"), false},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            VT_WIN32_FILE_WriteMemoryFormattedToFile(
                c.data, 3, c.bytes_per_group, c.groups_per_line, c.base.c_str(), false, c.skip),
            0u);
    }
    // A null base name is refused as well.
    EXPECT_EQ(VT_WIN32_FILE_WriteMemoryFormattedToFile(data.data(), 3, 1, 1, nullptr, false, false),
              0u);
    // No refused call leaves a file behind, not even an empty one.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

}  // namespace
