#include "plat_error.h"

#include <string.h>

#include <cerrno>

namespace plat {

namespace {

// strerror_r comes in two forms: the GNU one returns the text (which may or may not be in the
// buffer), the POSIX one returns 0 and fills the buffer.
[[maybe_unused]] const char* TextOf(const char* gnu_text, const char*) {
    return gnu_text;
}
[[maybe_unused]] const char* TextOf(int posix_result, const char* buffer) {
    return posix_result == 0 ? buffer : nullptr;
}

}  // namespace

int LastErrorCode() {
    return errno;
}

std::string ErrorText(int code) {
    char buffer[256] = {};
    const char* text = TextOf(strerror_r(code, buffer, sizeof buffer), buffer);
    if (text == nullptr || text[0] == '\0') {
        return "Unknown error " + std::to_string(code);
    }
    return text;
}

}  // namespace plat
