// Error codes of the host and their texts.
#pragma once

#include <string>

namespace plat {

// The calling thread's last error code (errno): only meaningful right after a call that failed.
int LastErrorCode();

// The C library's text for an error code ("No such file or directory"; "Unknown error 12345" for
// a code it does not know). Never empty. Any thread.
std::string ErrorText(int code);

}  // namespace plat
