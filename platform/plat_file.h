// Files that must survive a crash of the process or of the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The temporary file ReplaceFileContents writes first: path followed by ".tmp".
std::string ReplacementPathOf(const std::string& path);

// Replaces the file at path with size bytes: writes them to ReplacementPathOf(path), flushes that
// file to the disk, renames it over path and flushes the folder, so that after a crash path holds
// either its old or its new content, never a part of it or nothing. A new file gets mode 0666
// less the umask; an existing file's mode is not carried over. False when any step fails (errno
// tells why): path is then unchanged and the temporary file removed. Blocks on the disk. Any
// thread; two threads must not replace the same path at once.
bool ReplaceFileContents(const std::string& path, const std::uint8_t* bytes, std::size_t size);

// Creates a new file at path for reading and writing, mode 0666 less the umask, for content that
// is written whole before it gets its real name: whatever a stopped run left there is removed
// first (a link itself, never the file it points to), then the file is created exclusively and
// without following a link, so that nothing but this new file is ever written. Returns its
// descriptor (close-on-exec), or -1 (errno tells why; EISDIR when the name holds a folder).
// Any thread.
int CreateFreshFile(const std::string& path);

// Writes size bytes as a new file named path that never replaces one: whole under
// ReplacementPathOf(path) (CreateFreshFile), flushed, renamed without replacing and the folder
// flushed, so that after a crash path is either missing or whole. False when a step failed (errno
// tells why; EEXIST when path exists): path is then unchanged and the temporary file removed.
// Blocks on the disk. Any thread.
bool CreateFileWhole(const std::string& path, const std::uint8_t* bytes, std::size_t size);

// Gives the file at from the name to, never replacing a file that has it (false with EEXIST then);
// both in one folder. False on an error (LastErrorCode tells why); from is then unchanged. Any
// thread.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// How OpenPlainFile treats a symbolic link at the file's own name (links on the way to it are
// followed either way).
enum class LinkAtName : std::uint8_t {
    kRefuse,  // the open fails with ELOOP
    kFollow,  // the file it leads to is opened, under the same rules (not with O_CREAT: a file
              // that may be made is never made through a link)
};

// Opens a plain file: a regular file with one name. folder is a folder's descriptor, or
// AT_FDCWD for a name that is a path. flags: O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT,
// O_APPEND, O_TRUNC as wished (a file O_CREAT makes gets mode less the umask). The open never
// waits: a name that is no regular file is refused before it is opened, the open itself is made
// without blocking (a FIFO put there meanwhile answers at once) and what was opened is checked
// before the descriptor is made blocking again. Returns the descriptor (close-on-exec) or -1 with
// errno: ENOENT for a missing file, ELOOP for a link refused, EISDIR for a folder, EINVAL for
// anything else that is no regular file (a FIFO, a socket, a device), EMLINK for a regular file
// with more than one name (written to, it would change the file under its other names). Any
// thread.
int OpenPlainFile(int folder, const std::string& name, int flags, LinkAtName link,
                  unsigned mode = 0666);

// How WriteFileBelow writes its file.
enum class BelowWrite : std::uint8_t {
    kAppend,   // adds the bytes at the end, creating a missing file; only to a plain file
               // (OpenPlainFile): a FIFO, a device or a file with another name fails
    kReplace,  // the file anew: written aside under its name followed by ".tmp" in its folder
               // (whatever a stopped write left there removed first, a link as a name), flushed,
               // then renamed over the file and the folder flushed, so that a write that fails
               // leaves the file as it was; a name that holds no regular file (a folder, a
               // device) is left alone and the write fails
};

// Writes size bytes into the file named by parts (its folders, then its name) below the folder
// root, making root, the missing folders (mode 0777 less the umask) and a missing file (0666 less
// the umask). Nothing below root is followed when it is a link: a folder or a file that is a link
// fails with ELOOP, so no byte reaches outside root (root itself is the caller's choice and may be
// one). parts must not be empty nor hold "", "." or "..". False when a step fails or not every
// byte was written (errno tells why); a replaced file is then unchanged and the temporary file
// removed. Blocks on the disk. Any thread; two threads must not write one file at once.
bool WriteFileBelow(const std::string& root, const std::vector<std::string>& parts,
                    const std::uint8_t* bytes, std::size_t size, BelowWrite mode);

// Keeps size bytes (a damaged file's content) beside path, before the file is written anew: under
// the first free name of path followed by ".damaged", ".damaged.2" .. ".damaged.99", so that a
// copy kept before is never replaced, and whole (CreateFileWhole). Returns the copy's path; empty
// when no copy could be kept (errno tells why; EEXIST when every name is taken). Blocks on the
// disk. Any thread.
std::string KeepDamagedCopy(const std::string& path, const std::uint8_t* bytes, std::size_t size);

// The number of copies KeepDamagedCopy can keep beside one file.
inline constexpr int kDamagedCopyNames = 99;

// What a start found and did about an image file shorter than its size (a damaged image): its
// bytes are kept aside (KeepDamagedCopy) before the missing rest is filled in and written over.
struct ShortImage {
    std::int64_t size = -1;      // its length in bytes; -1: the image was not short
    std::int64_t full_size = 0;  // the length of a whole image
    std::string kept_in;         // the copy of its bytes; empty when none is kept
    int copy_error = 0;          // why no copy could be kept (errno), else 0
    int extend_error = 0;        // why it could not be filled up to full_size (errno), else 0
};

// The line that says it, for the image at path of a kind (such as "board image"): "Memory error: "
// kind " " path " is damaged (n of full_size bytes)", then where its bytes are: "; its bytes are
// kept in " the copy; or " and its bytes cannot be kept aside: " why (when every copy name is
// taken, also that removing old copies lets the next start keep one); or " and cannot be
// extended: " why and the copy, or that none was kept since the file still holds them. Empty for
// an image that was not short. Pure.
std::string DescribeShortImage(const std::string& kind, const std::string& path,
                               const ShortImage& image);

// Creates a new folder below the system's temporary folder, named prefix followed by six random
// characters (mkdtemp), so that no other process, run or test gets the same one. Returns its
// path; empty on an error (LastErrorCode tells why). Any thread.
std::string MakeUniqueTempFolder(const std::string& prefix);

}  // namespace plat
