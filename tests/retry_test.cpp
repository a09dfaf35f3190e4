// The wait for a scanner to let go of a file, driven by a made-up operation: Wine never
// refuses these calls, Windows does for a moment while another program holds the file.
#include "platform/files/retry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr unsigned long kRefused = 32;

struct RetryCase {
    const char* name;
    std::vector<unsigned long> results;  // what each attempt gives; the last one repeats
    bool refusalsPass;                   // what the decision says of every failure
    unsigned long expected;
    std::size_t attempts;
};

TEST(RetryWhileRefused, TriesAgainWithGrowingPausesForAboutTwoSeconds) {
    const RetryCase cases[] = {
        {"success at once: no pause", {0}, true, 0, 1},
        {"a refusal that passes", {kRefused, kRefused, 0}, true, 0, 3},
        {"a failure that is final: one attempt", {kRefused, 0}, false, kRefused, 1},
        {"a refusal that never passes gives up after about 2 s", {kRefused}, true, kRefused, 15},
    };
    for (const RetryCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::size_t attempts = 0;
        std::vector<unsigned> pauses;
        const unsigned long result = RetryWhileRefused(
            [&] {
                const unsigned long given = row.results[std::min(attempts, row.results.size() - 1)];
                ++attempts;
                return given;
            },
            [&](unsigned long) { return row.refusalsPass; },
            [&](unsigned ms) { pauses.push_back(ms); });
        EXPECT_EQ(result, row.expected);
        EXPECT_EQ(attempts, row.attempts);
        ASSERT_EQ(pauses.size(), attempts - 1) << "a pause between attempts, none after the last";
        for (std::size_t i = 0; i < pauses.size(); ++i) {
            EXPECT_EQ(pauses[i], std::min(kFirstPauseMs << i, kLongestPauseMs)) << "pause " << i;
        }
        EXPECT_LE(std::accumulate(pauses.begin(), pauses.end(), 0u), kAllPausesMs);
    }
}

}  // namespace
