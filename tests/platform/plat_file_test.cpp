// Crash-safe file replacement.
#include "plat_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "stuck_fifo.h"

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

// Only a plain file opens: a regular file with one name, reached through a link only when links
// are followed. A FIFO (alone or behind a link), a socket, a device, a folder or a second name of
// a file is refused with its own errno, and no open waits on what it finds. What opens is a
// blocking descriptor with the flags asked for.
TEST_F(PlatFile, OnlyAPlainFileOpensAndNoOpenWaits) {
    using plat::LinkAtName;
    const std::filesystem::path plain = folder_ / "plain.txt";
    std::ofstream(plain) << "plain";
    test_support::StuckFifo fifo(folder_ / "fifo", std::chrono::seconds(3));
    ASSERT_TRUE(fifo.Made());
    std::filesystem::create_hard_link(plain, folder_ / "second-name.txt");
    std::ofstream(folder_ / "shared.txt") << "shared";
    std::filesystem::create_hard_link(folder_ / "shared.txt", folder_ / "shared-too.txt");
    std::filesystem::create_directory(folder_ / "folder");
    std::filesystem::create_symlink(folder_ / "fifo", folder_ / "to-fifo");
    std::filesystem::create_symlink("/dev/null", folder_ / "to-device");
    std::filesystem::create_symlink(folder_ / "lone.txt", folder_ / "to-lone");
    std::ofstream(folder_ / "lone.txt") << "lone";
    std::filesystem::create_symlink(folder_ / "made-outside.txt", folder_ / "dangling");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (folder_ / "socket").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* name;
        int flags;
        LinkAtName link;
        int error;  // 0: opens
    };
    const Case cases[] = {
        {"plain.txt", O_RDONLY, LinkAtName::kRefuse, EMLINK},
        {"lone.txt", O_RDONLY, LinkAtName::kRefuse, 0},
        {"lone.txt", O_RDWR | O_APPEND, LinkAtName::kRefuse, 0},
        {"missing.txt", O_RDONLY, LinkAtName::kFollow, ENOENT},
        {"new.txt", O_RDWR | O_CREAT | O_APPEND, LinkAtName::kRefuse, 0},
        {"fifo", O_RDONLY, LinkAtName::kFollow, EINVAL},
        {"fifo", O_RDWR | O_CREAT | O_APPEND, LinkAtName::kRefuse, EINVAL},
        {"fifo", O_WRONLY, LinkAtName::kRefuse, EINVAL},
        {"to-fifo", O_RDONLY, LinkAtName::kFollow, EINVAL},
        {"to-fifo", O_RDONLY, LinkAtName::kRefuse, ELOOP},
        {"socket", O_RDONLY, LinkAtName::kFollow, EINVAL},
        {"to-device", O_RDONLY, LinkAtName::kFollow, EINVAL},
        {"folder", O_RDONLY, LinkAtName::kFollow, EISDIR},
        {"second-name.txt", O_RDONLY, LinkAtName::kFollow, EMLINK},
        {"shared-too.txt", O_RDWR | O_APPEND, LinkAtName::kRefuse, EMLINK},
        {"to-lone", O_RDONLY, LinkAtName::kFollow, 0},
        {"to-lone", O_RDONLY, LinkAtName::kRefuse, ELOOP},
        {"dangling", O_RDWR | O_CREAT, LinkAtName::kFollow, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        const auto begin = std::chrono::steady_clock::now();
        errno = 0;
        const int descriptor =
            plat::OpenPlainFile(AT_FDCWD, (folder_ / c.name).string(), c.flags, c.link);
        const int error = errno;
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
        if (c.error != 0) {
            EXPECT_EQ(descriptor, -1);
            EXPECT_EQ(error, c.error) << std::strerror(error);
            continue;
        }
        ASSERT_GE(descriptor, 0) << std::strerror(error);
        const int flags = ::fcntl(descriptor, F_GETFL);
        EXPECT_EQ(flags & O_NONBLOCK, 0) << "left non-blocking";
        EXPECT_EQ(flags & O_APPEND, c.flags & O_APPEND);
        EXPECT_EQ(flags & O_ACCMODE, c.flags & O_ACCMODE);
        EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
        ::close(descriptor);
    }
    EXPECT_FALSE(fifo.FreedAReader()) << "an open waited on the FIFO";
    EXPECT_FALSE(std::filesystem::exists(folder_ / "made-outside.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "new.txt"));
    EXPECT_EQ(Read(plain), (std::vector<std::uint8_t>{'p', 'l', 'a', 'i', 'n'}));
    ::close(listener);
}

}  // namespace
