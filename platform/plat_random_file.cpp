/*
 * Wraps one POSIX descriptor, -1 when closed, for reads and writes at byte offsets. Every opening
 * method closes the held file first, so a failed open leaves the object closed. ReadAt and WriteAt
 * use pread and pwrite, which neither use nor move a file offset, and loop until every byte is
 * done. Locking, the type check and the name check all act on the open descriptor. SyncFolderOf
 * stands apart and flushes the folder entry of a path.
 */
#include "plat_random_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "plat_file.h"

namespace plat {

RandomAccessFile::~RandomAccessFile() {
    Close();
}

bool RandomAccessFile::Open(const std::string& path) {
    Close();
    // O_CLOEXEC keeps spawned or exec'd programs from inheriting the descriptor, and with it the
    // flock.
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    return descriptor_ >= 0;
}

bool RandomAccessFile::Create(const std::string& path) {
    Close();
    // With O_CREAT, O_EXCL fails with EEXIST when the name exists, even as a link, which is not
    // followed.
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return descriptor_ >= 0;
}

bool RandomAccessFile::CreateFresh(const std::string& path) {
    Close();
    descriptor_ = CreateFreshFile(path);
    return descriptor_ >= 0;
}

bool RandomAccessFile::OpenWithoutFollowing(const std::string& path) {
    Close();
    // O_NOFOLLOW applies to the last path component only; links in the folders above are still
    // followed.
    descriptor_ = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    return descriptor_ >= 0;
}

void RandomAccessFile::Close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

bool RandomAccessFile::TryLockExclusive() {
    if (descriptor_ < 0) {
        // errno is set so that callers reading the last error see EBADF for a closed object, as
        // they would from flock.
        errno = EBADF;
        return false;
    }
    int result = 0;
    do {
        // LOCK_NB makes a lock that another holder has fail at once with EWOULDBLOCK. Only EINTR
        // is retried.
        result = ::flock(descriptor_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool RandomAccessFile::IsRegularFile() const {
    struct stat status {};
    return descriptor_ >= 0 && ::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode);
}

bool RandomAccessFile::IsNamedBy(const std::string& path) const {
    struct stat open_file {};
    struct stat named {};
    // lstat, not stat, is used, so when path is a link, its own inode is compared and does not
    // match the open file.
    return descriptor_ >= 0 && ::fstat(descriptor_, &open_file) == 0 &&
           ::lstat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

std::int64_t RandomAccessFile::Size() const {
    struct stat status {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(status.st_size);
}

bool RandomAccessFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t count =
            ::pread(descriptor_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;  // an error, or the end of the file before size bytes
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

bool RandomAccessFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t count =
            ::pwrite(descriptor_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 is treated as failure, so a write that makes no progress ends the loop.
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

bool RandomAccessFile::Sync() {
    // fdatasync flushes the data and only the metadata needed to read it back, such as a grown
    // size.
    return descriptor_ >= 0 && ::fdatasync(descriptor_) == 0;
}

bool SyncFolderOf(const std::string& path) {
    // Example: "/a/b/img" gives "/a/b". A bare "img" has an empty parent, so "." is used.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    // The fsync result is returned; a failing close is not reported.
    bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

}  // namespace plat
