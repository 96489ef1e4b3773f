#include "plat_dynlib.h"

#include <dlfcn.h>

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

}  // namespace plat
