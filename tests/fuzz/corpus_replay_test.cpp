// Replays a fuzz target's seed corpus (tests/fuzz/corpus/<target>/) through its libFuzzer entry,
// so that every build runs the inputs under its own sanitizers; scripts/fuzz grows the corpus from
// the same seeds. FUZZ_CORPUS_DIR and FUZZ_SUITE come from corvane_add_fuzz_target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(FUZZ_SUITE, EverySeedOfTheCorpusRuns) {
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR)) {
        if (entry.is_regular_file()) {
            seeds.push_back(entry.path());
        }
    }
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << FUZZ_CORPUS_DIR;
    for (const std::filesystem::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream file(seed, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
        // A buffer of exactly the input's size: the address sanitizer sees any read past it.
        auto input = std::make_unique<std::uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), input.get());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.get(), bytes.size()), 0);
    }
}

}  // namespace
