/*
 * Loads shared libraries with dlopen and looks up their symbols with dlsym. DynamicLibrary owns
 * one handle: Open and OpenImage close any earlier one first, Close releases it and records the
 * loader's message in error_, and a move hands the handle over and leaves the source empty.
 * OpenImage writes an image held in memory to an anonymous memory file reached by path through
 * fd_folder, or else to a mkdtemp folder under each base in turn, and loads that path.
 * CanLoadLibrary and FindProgramSymbol hold a handle only for the length of the call.
 */
#include "plat_dynlib.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace plat {

namespace {

// Writes all of image to fd; false with errno's text in error on a failure.
bool WriteWhole(int fd, std::span<const std::uint8_t> image, std::string* error) {
    std::size_t done = 0;
    while (done < image.size()) {
        const ssize_t written = ::write(fd, image.data() + done, image.size() - done);
        // An interrupted write is retried without counting it as a failure.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes is reported as a failure, since retrying it could loop forever.
        if (written <= 0) {
            *error = std::string("cannot write the library copy: ") +
                     (written < 0 ? std::strerror(errno) : "nothing written");
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string TempBase(const LibraryImagePlaces& places) {
    if (!places.temp_base.empty()) {
        return places.temp_base;
    }
    const char* variable = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so "/tmp" is used.
    return variable != nullptr && variable[0] != '\0' ? variable : "/tmp";
}

}  // namespace

bool CanLoadLibrary(const char* path) {
    if (path == nullptr) {
        return false;
    }
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    dlclose(library);
    return true;
}

void* FindProgramSymbol(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // A null path gives a handle to the main program; closing it afterwards drops only this
    // reference, and the program stays loaded.
    void* program = dlopen(nullptr, RTLD_NOW);
    if (program == nullptr) {
        return nullptr;
    }
    void* address = dlsym(program, name);
    dlclose(program);
    return address;
}

DynamicLibrary::~DynamicLibrary() {
    Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    // Without this guard a self-move would unload the object's own handle before taking it back.
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::Open(const char* path) {
    Close();
    if (path == nullptr) {
        error_ = "no path";
        return false;
    }
    handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* message = dlerror();
        error_ = message != nullptr ? message : "cannot load";
        return false;
    }
    error_.clear();
    return true;
}

LibraryImageResult DynamicLibrary::OpenImage(std::span<const std::uint8_t> image,
                                             const LibraryImagePlaces& places) {
    Close();
    // A memory file that cannot be written or loaded (no /proc, a loader that refuses it) falls
    // back to the private folders; its reason is kept in case they fail too.
    std::string memory_file_error;
    bool place_found = false;
    if (places.memory_file) {
        const int fd = ::memfd_create("Sondrix", MFD_CLOEXEC);
        if (fd >= 0) {
            place_found = true;
            bool loaded = false;
            if (WriteWhole(fd, image, &memory_file_error)) {
                // For a memory file on descriptor 5 and the default folder, this is
                // "/proc/self/fd/5".
                const std::string path = places.fd_folder + "/" + std::to_string(fd);
                loaded = Open(path.c_str());
                // Taken even on success; it is read only when the load failed.
                memory_file_error = error_;
            }
            ::close(fd);  // the loader keeps its own mapping
            if (loaded) {
                return LibraryImageResult::kLoaded;
            }
            memory_file_error = "from a memory file: " + memory_file_error;
        }
    }
    // The temp base is tried first, and last_folder only after it.
    std::vector<std::string> bases{TempBase(places)};
    if (!places.last_folder.empty()) {
        bases.push_back(places.last_folder);
    }
    for (const std::string& base : bases) {
        std::string folder = base + "/sondrix.XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in place, so the string holds the folder's real
        // name afterwards.
        if (::mkdtemp(folder.data()) == nullptr) {
            continue;
        }
        const std::string path = folder + "/libSondrix.so";
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (fd < 0) {
            ::rmdir(folder.c_str());
            continue;
        }
        std::string error;
        const bool written = WriteWhole(fd, image, &error);
        // The close result is checked because close can report a failed write; errno from that
        // close feeds the message below.
        const bool closed = ::close(fd) == 0;
        bool loaded = false;
        if (written && closed) {
            loaded = Open(path.c_str());
        } else {
            error_ = written ? "cannot write the library copy: " + std::string(std::strerror(errno))
                             : error;
        }
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
        if (loaded) {
            return LibraryImageResult::kLoaded;
        }
        if (!memory_file_error.empty()) {
            error_ = memory_file_error + "; from a private folder: " + error_;
        }
        // Only the first base where both the folder and the file could be made is used; later
        // bases are tried only when mkdtemp or open fails.
        return LibraryImageResult::kLoadFailed;
    }
    // A memory file was made but did not load, and no folder could be made.
    if (place_found) {
        error_ = memory_file_error + "; no private folder could be made";
        return LibraryImageResult::kLoadFailed;
    }
    error_ = "no memory file and no private folder could be made for the library";
    return LibraryImageResult::kNoPlace;
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (handle_ == nullptr || name == nullptr) {
        return nullptr;
    }
    return dlsym(handle_, name);
}

bool DynamicLibrary::Close() {
    if (handle_ == nullptr) {
        return false;
    }
    // The handle is cleared before the result is checked, so a failed unload is never retried on
    // the same handle.
    const int result = dlclose(std::exchange(handle_, nullptr));
    if (result != 0) {
        const char* message = dlerror();
        error_ = message != nullptr ? message : "cannot unload";
        return false;
    }
    error_.clear();
    return true;
}

}  // namespace plat
