// Fuzz entry of the gas analyser's diagnostic-file readers (G150-G153) in the sensor board: the
// request's data (file name, offset, wanted count) and the recorded reply part come from outside.
// The readers run in a working folder of their own holding a few files, a link and a subfolder.
// Input: byte 0 the reply length (0-255), byte 1 picks the reader, then the request's data.
// Checks that the readers stay inside their buffers and never see outside their two folders: no
// request may read the file "outside.zip" beside the working folder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "slave_rs.h"

namespace {

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

bool MakeWorkingFolder() {
    namespace fs = std::filesystem;
    static const fuzz_support::FuzzFolder folder("diag_file_fuzz_");
    const fs::path base = folder.Path();
    const fs::path work = base / "work";
    fs::create_directories(work / "TDL_DiagFile" / "New");
    std::ofstream(base / "outside.zip") << "SECRET-OUTSIDE";
    std::ofstream(work / "TDL_DiagFile" / "A0000001.zip") << std::string(700, 'a');
    std::ofstream(work / "TDL_DiagFile" / "B0000002.zip") << "bb";
    std::ofstream(work / "TDL_DiagFile" / "New" / "C0000003.zip") << std::string(300, 'c');
    std::error_code ignored;
    fs::create_symlink(base / "outside.zip", work / "TDL_DiagFile" / "L0000004.zip", ignored);
    fs::create_directory(work / "TDL_DiagFile" / "D0000005.zip", ignored);
    std::error_code changed;
    fs::current_path(work, changed);
    return !changed;
}

bool Contains(std::span<const std::uint8_t> bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = MakeWorkingFolder();
    Require(ready);
    if (size < 2) {
        return 0;
    }
    const std::size_t length = data[0];
    auto request = std::make_unique<std::uint8_t[]>(size - 2);
    std::copy(data + 2, data + size, request.get());
    const std::span<const std::uint8_t> request_bytes(request.get(), size - 2);
    auto recorded = std::make_unique<std::uint8_t[]>(length);
    std::fill(recorded.get(), recorded.get() + length, 0x5A);
    auto out = std::make_unique<std::uint8_t[]>(length);
    const std::span<std::uint8_t> out_bytes(out.get(), length);
    switch (data[1] & 3) {
        case 0:
            slave_rs_diag::ReadPiece(
                request_bytes, std::span<const std::uint8_t>(recorded.get(), length), out_bytes);
            Require(!Contains(out_bytes, "SECRET"));
            break;
        case 1:
            slave_rs_diag::NewFile(out_bytes);
            break;
        case 2:
            // Taking over moves the new file: a second run finds none, which is fine.
            slave_rs_diag::TakeNewFile(std::span<const std::uint8_t>(recorded.get(), length),
                                       out_bytes);
            break;
        default:
            slave_rs_diag::ListFiles(out_bytes);
            break;
    }
    return 0;
}
