#include "plat_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

// Writes bytes into a fresh file at temporary and puts them on the disk; on a failure the file is
// removed and errno says why.
bool WriteTemporary(const std::string& temporary, const std::uint8_t* bytes, std::size_t size) {
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return false;
    }
    bool written = WriteAll(descriptor, bytes, size) && fsync(descriptor) == 0;
    int error = errno;
    if (close(descriptor) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        errno = error;
        return Abandon(temporary);
    }
    return true;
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

std::string KeepDamagedCopy(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    constexpr int kNames = 99;
    if (bytes == nullptr && size > 0) {
        errno = EINVAL;
        return {};
    }
    for (int n = 1; n <= kNames; ++n) {
        const std::string copy = path + ".damaged" + (n == 1 ? "" : "." + std::to_string(n));
        if (::access(copy.c_str(), F_OK) == 0) {
            continue;
        }
        const std::string temporary = copy + ".tmp";
        if (!WriteTemporary(temporary, bytes, size)) {
            return {};
        }
        if (!RenameWithoutReplacing(temporary, copy)) {
            const bool taken = errno == EEXIST;  // appeared meanwhile: the next name
            Abandon(temporary);
            if (taken) {
                continue;
            }
            return {};
        }
        SyncFolderOf(copy);
        return copy;
    }
    errno = EEXIST;
    return {};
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
