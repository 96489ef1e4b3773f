// Files that must survive a crash of the process or of the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Gives the file at from the name to, never replacing a file that has it (false with EEXIST then);
// both in one folder. False on an error (LastErrorCode tells why); from is then unchanged. Any
// thread.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// Keeps size bytes (a damaged file's content) beside path, before the file is written anew: under
// the first free name of path followed by ".damaged", ".damaged.2" .. ".damaged.99", so that a
// copy kept before is never replaced, and whole (written to the name followed by ".tmp", flushed,
// then renamed without replacing). Returns the copy's path; empty when no copy could be kept
// (errno tells why; EEXIST when every name is taken). Blocks on the disk. Any thread.
std::string KeepDamagedCopy(const std::string& path, const std::uint8_t* bytes, std::size_t size);

// Creates a new folder below the system's temporary folder, named prefix followed by six random
// characters (mkdtemp), so that no other process, run or test gets the same one. Returns its
// path; empty on an error (LastErrorCode tells why). Any thread.
std::string MakeUniqueTempFolder(const std::string& prefix);

}  // namespace plat
