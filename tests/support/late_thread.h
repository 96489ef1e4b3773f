// Timed checks whose promise holds only while a thread is not held off past a limit (a timer's
// catch-up limit, a period). Such a test measures how late the thread was; inside the limit it
// checks the promise in full, beyond it the case cannot be measured on this machine at this
// moment: the test says so in its output instead of failing or passing silently.
//
// Said as a line "[ UNMEASURABLE ] Suite.Test: why" on stderr and as the test's property
// "unmeasurable" in the XML report. Test thread only (RecordProperty).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace test_support {

// Notes that the machine made one case of the running test unmeasurable, and why (the lateness
// measured against the limit it had to stay under).
inline void NoteUnmeasurable(const std::string& why) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "?";
    ::testing::Test::RecordProperty("unmeasurable", why);
    std::fprintf(stderr, "[ UNMEASURABLE ] %s: %s\n", name.c_str(), why.c_str());
    std::fflush(stderr);
}

}  // namespace test_support
