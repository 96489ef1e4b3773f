// A disk that takes no more bytes, for tests of what a program does when its writes fail: while a
// FileSizeLimit lives, no file of the process may grow beyond the limit (RLIMIT_FSIZE); a write
// past it fails with EFBIG, as writes fail on a full disk, and SIGXFSZ is ignored meanwhile.
// Creating files and renaming them still works, as on a full disk with free entries.
//
// Threads: the whole process is limited; the test's thread makes and ends the limit.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace test_support {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        ::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    sighandler_t old_handler_ = SIG_DFL;
};

}  // namespace test_support
