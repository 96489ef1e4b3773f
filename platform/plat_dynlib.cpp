#include "plat_dynlib.h"

#include <dlfcn.h>

#include <utility>

namespace plat {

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
