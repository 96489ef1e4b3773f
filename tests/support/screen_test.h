// Screen tests: the 320 x 240 frame buffer compared with a reference image.
//
// A reference is a 4-bit greyscale PNG, tests/references/<name>.png, whose rows are byte for byte
// the frame buffer's rows (leftmost pixel in the high bits, colour k as grey 17k). A mismatch
// writes what was drawn as <build>/tests/actual/<name>.actual.png and names the first differing
// pixel; a missing reference fails. References are written only by scripts/update-references,
// which runs the tests with CORVANE_UPDATE_REFERENCES=1: then every comparison writes the
// reference from the frame instead and passes.
//
// Threads: the test's thread, with nothing drawing at the same time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// True while scripts/update-references runs the tests.
bool UpdatingReferences();

std::filesystem::path ReferencePath(const std::string& name);
std::filesystem::path ActualPath(const std::string& name);

// Compares the frame buffer with the reference `name` (in update mode: writes it).
testing::AssertionResult FrameMatchesReference(const std::string& name);
// The same as an EXPECT.
void ExpectFrame(const std::string& name);

// Compares two frames (38,400 bytes each) pixel for pixel. A mismatch names the first differing
// pixel and the count of differing pixels and writes <build>/tests/actual/<name>.expected.png,
// <name>.actual.png and <name>.diff.png (the differing pixels black, the others the expected frame
// lightened).
testing::AssertionResult FramesMatch(const std::string& name, const std::uint8_t* expected,
                                     const std::uint8_t* actual);

// Writes 38,400 frame bytes as a 4-bit greyscale PNG; false when the file cannot be written.
bool WriteFramePng(const std::filesystem::path& path, const std::uint8_t* frame);
// Reads such a PNG back; empty when the file is missing or not a 320 x 240 4-bit greyscale image.
std::vector<std::uint8_t> ReadFramePng(const std::filesystem::path& path);

}  // namespace test_support
