// Console capture for the desktop-port suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "vt_win32_stdio.h"

namespace desktop_test {

// Sends the console's output stream to a temporary file for the life of the object.
class CapturedOutput {
  public:
    CapturedOutput() : file_(std::tmpfile()) { VT_WIN32_STDOUT_SetOutputFile(file_); }
    ~CapturedOutput() {
        VT_WIN32_STDOUT_SetOutputFile(nullptr);
        std::fclose(file_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::string Text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            text += static_cast<char>(c);
        }
        return text;
    }

  private:
    std::FILE* file_;
};

// The console of a death test's child: the child sends standard output to a file in the working
// directory (named after the test, so parent and child agree on it and builds in other
// directories do not collide) and reads standard input from /dev/null; the parent reads the file
// after the child has ended.
class ChildConsole {
  public:
    ChildConsole()
        : path_(std::string("console-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt") {
        std::remove(path_.c_str());
    }
    ~ChildConsole() { std::remove(path_.c_str()); }

    // In the child, first thing.
    void Redirect() const {
        std::freopen(path_.c_str(), "w", stdout);
        std::freopen("/dev/null", "r", stdin);
    }

    std::string Text() const {
        std::ifstream file(path_, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

  private:
    std::string path_;
};

// Number of times needle occurs in text.
inline int CountOf(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

}  // namespace desktop_test
