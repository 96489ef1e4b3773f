// Runs the board-link master's fuzz entry over seeded inputs: plain noise, and conversations made
// mostly of passes and the board's own answers, so that the link synchronises and messages flow
// before the answers go wrong.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "link_master_fuzz.h"

namespace {

std::vector<std::uint8_t> Noise(std::mt19937& random) {
    std::vector<std::uint8_t> input(random() % 600);
    for (auto& byte : input) {
        byte = static_cast<std::uint8_t>(random());
    }
    return input;
}

// Operations of the entry (byte % 7): 0 request, 1 raw answer, 2 framed answer, 3 faults,
// 4 ticks, 5-6 passes; weighted towards requests on the board's ports and passes.
std::vector<std::uint8_t> Conversation(std::mt19937& random) {
    std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(random())};
    const std::size_t operations = 20 + random() % 200;
    for (std::size_t operation = 0; operation < operations; ++operation) {
        const std::uint32_t pick = random() % 20;
        if (pick < 4) {
            input.insert(input.end(), {0, static_cast<std::uint8_t>(random() % 67),
                                       static_cast<std::uint8_t>(random() % 4),
                                       static_cast<std::uint8_t>(random() % 3)});
        } else if (pick < 5) {
            input.push_back(1);
        } else if (pick < 7) {
            input.push_back(2);
        } else if (pick < 8) {
            input.push_back(3);
        } else if (pick < 9) {
            input.push_back(4);
        } else {
            input.push_back(5);
        }
        // Operands and the builders' and codecs' choices come from the following bytes.
        for (std::uint32_t extra = random() % 6; extra != 0; --extra) {
            input.push_back(static_cast<std::uint8_t>(random()));
        }
    }
    return input;
}

TEST(LinkMasterFuzz, SeededConversationsKeepTheMastersPromises) {
    std::mt19937 random(20261214);
    for (int i = 0; i < 1500; ++i) {
        const std::vector<std::uint8_t> input = i % 5 == 0 ? Noise(random) : Conversation(random);
        ASSERT_EQ(LinkMasterFuzzOne(input.data(), input.size()), 1);
    }
    // Every outcome must be reached for the run to mean anything.
    const auto outcomes = LinkMasterFuzzOutcomes();
    for (std::size_t outcome = 0; outcome < outcomes.size(); ++outcome) {
        SCOPED_TRACE(outcome);
        EXPECT_GT(outcomes[outcome], 10u);
    }
}

TEST(LinkMasterFuzz, ShortInputsAreHarmless) {
    std::vector<std::uint8_t> input;
    for (std::size_t size = 0; size < 12; ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
        input.push_back(static_cast<std::uint8_t>(size * 37));
    }
}

}  // namespace
