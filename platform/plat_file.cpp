#include "plat_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "plat_error.h"

namespace plat {

namespace {

bool WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A rename is durable only once the folder that holds the name is on the disk.
void SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

// Removes the temporary file after a failure, keeping the failure's errno.
bool Abandon(const std::string& temporary) {
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return false;
}

// A descriptor closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }
    // Gives the descriptor up without closing it.
    void Release() { descriptor_ = -1; }
    // Closes it now; false when the close reports an error (errno tells it).
    bool Close() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor < 0 || close(descriptor) == 0;
    }

  private:
    int descriptor_;
};

int OpenAt(int folder, const std::string& name, int flags, mode_t mode = 0) {
    int descriptor = -1;
    do {
        descriptor = openat(folder, name.c_str(), flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Writes bytes into a fresh file name below folder (AT_FDCWD: name is a path) and puts them on the
// disk. Whatever was under the name goes first: a link is removed, never followed; a folder stays
// and fails the write. On a failure the file is removed and errno says why.
bool WriteFreshAt(int folder, const std::string& name, const std::uint8_t* bytes,
                  std::size_t size) {
    if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
        return false;
    }
    Descriptor file(OpenAt(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
    if (file.get() < 0) {
        return false;
    }
    bool written = WriteAll(file.get(), bytes, size) && fsync(file.get()) == 0;
    int error = errno;
    if (!file.Close() && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlinkat(folder, name.c_str(), 0);
        errno = error;
        return false;
    }
    return true;
}

bool WriteTemporary(const std::string& temporary, const std::uint8_t* bytes, std::size_t size) {
    return WriteFreshAt(AT_FDCWD, temporary, bytes, size);
}

// The folder name below folder, made when missing and opened without following a link.
int OpenSubfolder(int folder, const std::string& name) {
    if (mkdirat(folder, name.c_str(), 0777) != 0 && errno != EEXIST) {
        return -1;
    }
    return OpenAt(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

// errno for a file that is not plain: 0 when it is.
int NotPlainError(const struct stat& status) {
    if (S_ISLNK(status.st_mode)) {
        return ELOOP;
    }
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(status.st_mode)) {
        return EINVAL;
    }
    return status.st_nlink == 1 ? 0 : EMLINK;
}

bool AppendBelow(int folder, const std::string& name, const std::uint8_t* bytes, std::size_t size) {
    Descriptor file(
        OpenPlainFile(folder, name, O_RDWR | O_CREAT | O_APPEND, LinkAtName::kRefuse, 0666));
    if (file.get() < 0) {
        return false;
    }
    const bool written = WriteAll(file.get(), bytes, size);
    const int error = errno;
    if (!file.Close() || !written) {
        errno = written ? errno : error;
        return false;
    }
    return true;
}

bool ReplaceBelow(int folder, const std::string& name, const std::uint8_t* bytes,
                  std::size_t size) {
    struct stat status {};
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(status.st_mode)) {
            errno = ELOOP;  // a link is never written through, nor replaced
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;  // a device is not replaced
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }
    const std::string temporary = ReplacementPathOf(name);
    if (!WriteFreshAt(folder, temporary, bytes, size)) {
        return false;
    }
    if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        const int error = errno;
        unlinkat(folder, temporary.c_str(), 0);
        errno = error;
        return false;
    }
    fsync(folder);
    return true;
}

std::string DamagedCopyName(const std::string& path, int n) {
    return path + ".damaged" + (n == 1 ? "" : "." + std::to_string(n));
}

}  // namespace

std::string ReplacementPathOf(const std::string& path) {
    return path + ".tmp";
}

bool ReplaceFileContents(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr && size > 0) {
        errno = EINVAL;
        return false;
    }
    const std::string temporary = ReplacementPathOf(path);
    if (!WriteTemporary(temporary, bytes, size)) {
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        return Abandon(temporary);
    }
    SyncFolderOf(path);
    return true;
}

int OpenPlainFile(int folder, const std::string& name, int flags, LinkAtName link, unsigned mode) {
    // A file that may be made is never made through a link.
    const bool refuse_link = link == LinkAtName::kRefuse || (flags & O_CREAT) != 0;
    const int follow = refuse_link ? AT_SYMLINK_NOFOLLOW : 0;
    struct stat before {};
    if (fstatat(folder, name.c_str(), &before, follow) == 0) {
        // Refused unopened: opening a device or a FIFO may wait or act on it.
        if (const int error = NotPlainError(before); error != 0) {
            errno = error;
            return -1;
        }
    } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
        return -1;
    }
    const int nofollow = refuse_link ? O_NOFOLLOW : 0;
    Descriptor file(OpenAt(folder, name, flags | O_NONBLOCK | nofollow, mode));
    if (file.get() < 0) {
        return -1;
    }
    // The name may have changed between the look and the open: what was opened decides.
    struct stat opened {};
    if (fstat(file.get(), &opened) != 0) {
        return -1;
    }
    if (const int error = NotPlainError(opened); error != 0) {
        errno = error;
        return -1;
    }
    const int status_flags = fcntl(file.get(), F_GETFL);
    if (status_flags < 0 || fcntl(file.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
        return -1;
    }
    const int descriptor = file.get();
    file.Release();
    return descriptor;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the flag: a second link cannot replace either.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

int CreateFreshFile(const std::string& path) {
    // The name alone goes: a link left there is removed, never followed. A folder stays.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return -1;
    }
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool CreateFileWhole(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr && size > 0) {
        errno = EINVAL;
        return false;
    }
    const std::string temporary = ReplacementPathOf(path);
    if (!WriteTemporary(temporary, bytes, size)) {
        return false;
    }
    if (!RenameWithoutReplacing(temporary, path)) {
        return Abandon(temporary);
    }
    SyncFolderOf(path);
    return true;
}

bool WriteFileBelow(const std::string& root, const std::vector<std::string>& parts,
                    const std::uint8_t* bytes, std::size_t size, BelowWrite mode) {
    if (parts.empty() || (bytes == nullptr && size > 0)) {
        errno = EINVAL;
        return false;
    }
    if (mkdir(root.c_str(), 0777) != 0 && errno != EEXIST) {
        return false;
    }
    auto folder = std::make_unique<Descriptor>(
        OpenAt(AT_FDCWD, root, O_RDONLY | O_DIRECTORY));  // the root may be a link
    for (std::size_t k = 0; folder->get() >= 0 && k + 1 < parts.size(); ++k) {
        folder = std::make_unique<Descriptor>(OpenSubfolder(folder->get(), parts[k]));
    }
    if (folder->get() < 0) {
        return false;
    }
    return mode == BelowWrite::kAppend ? AppendBelow(folder->get(), parts.back(), bytes, size)
                                       : ReplaceBelow(folder->get(), parts.back(), bytes, size);
}

std::string KeepDamagedCopy(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    for (int n = 1; n <= kDamagedCopyNames; ++n) {
        const std::string copy = DamagedCopyName(path, n);
        if (::access(copy.c_str(), F_OK) == 0) {
            continue;
        }
        if (CreateFileWhole(copy, bytes, size)) {
            return copy;
        }
        if (errno != EEXIST) {
            return {};
        }
        // Appeared meanwhile: the next name.
    }
    errno = EEXIST;
    return {};
}

std::string DescribeShortImage(const std::string& kind, const std::string& path,
                               const ShortImage& image) {
    if (image.size < 0) {
        return {};
    }
    std::string text = "Memory error: " + kind + " " + path + " is damaged (" +
                       std::to_string(image.size) + " of " + std::to_string(image.full_size) +
                       " bytes)";
    const std::string kept = "its bytes are kept in " + image.kept_in;
    if (image.extend_error != 0) {
        return text + " and cannot be extended: " + ErrorText(image.extend_error) + "; " +
               (image.kept_in.empty() ? "no copy of its bytes was kept (the file still holds them)"
                                      : kept);
    }
    if (!image.kept_in.empty()) {
        return text + "; " + kept;
    }
    text += " and its bytes cannot be kept aside: " + ErrorText(image.copy_error);
    if (image.copy_error == EEXIST) {
        // Every name for a copy is taken: the user decides which copies may go.
        text += "; removing old copies (" + DamagedCopyName(path, 1) + " to " +
                DamagedCopyName(path, kDamagedCopyNames) + ") lets the next start keep one";
    }
    return text;
}

std::string MakeUniqueTempFolder(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        errno = error.value();
        return {};
    }
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        return {};
    }
    return std::string(name.data());
}

}  // namespace plat
