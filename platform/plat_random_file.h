// A file read and written in place at byte offsets, for fixed-size images that are updated a block
// at a time (the parameter image). Writes go straight to the operating system (no buffer in the
// process), so a written block survives the end of the process, even by SIGKILL; Sync makes it
// survive the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

class RandomAccessFile {
  public:
    RandomAccessFile() = default;
    ~RandomAccessFile();
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;

    // Opens an existing file for reading and writing (closing any file held before). False when it
    // cannot be opened (LastErrorCode tells why; ENOENT when it does not exist).
    bool Open(const std::string& path);
    // Creates a new empty file for reading and writing, mode 0666 less the umask; never replaces
    // an existing file (false with EEXIST), so an image that merely failed to open is not lost.
    bool Create(const std::string& path);
    // Creates a new file as plat::CreateFreshFile does: whatever was left under the name (a link
    // included, never followed) is removed first. False on an error (LastErrorCode tells why).
    bool CreateFresh(const std::string& path);
    // Open, except that a link is never followed (false with ELOOP for a link).
    bool OpenWithoutFollowing(const std::string& path);
    void Close();
    bool IsOpen() const { return descriptor_ >= 0; }

    // Takes an exclusive advisory lock on the open file without waiting (flock: held by this open
    // file until Close, also against other opens in the same process). False when another holder
    // has it (LastErrorCode is EWOULDBLOCK) or on an error.
    bool TryLockExclusive();
    // True when the open file is a regular file (not a FIFO, device or socket).
    bool IsRegularFile() const;
    // True when path names the open file itself (not a link to it, not a file that has taken its
    // name since it was opened): a lock taken on a file whose name another process has removed
    // guards nothing. False when it does not or on an error.
    bool IsNamedBy(const std::string& path) const;

    // Size in bytes, or -1 when it cannot be read.
    std::int64_t Size() const;
    // Reads exactly size bytes from offset into buffer (the caller's, at least size bytes). False
    // on an error or when the file ends first (a short read is a failed read).
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    // Writes size bytes at offset, extending the file when needed; retries interrupted and partial
    // writes. False when not all bytes could be written.
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // Flushes the file's written data to the disk (fdatasync). False on an error.
    bool Sync();

  private:
    int descriptor_ = -1;
};

// Flushes the folder that holds path to the disk, so that a newly created file's name survives a
// crash of the machine. False on an error.
bool SyncFolderOf(const std::string& path);

}  // namespace plat
