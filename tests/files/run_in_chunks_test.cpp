/*
 * Checks two helpers that spread work over several workers. In runInChunks, workers fill slots and
 * a consumer takes them in chunk order until the chunks run out, it returns false or a stop is
 * requested; the result tells whether the run was complete. runInPieces is checked for covering a
 * range exactly once while its reported progress climbs to one.
 */
#include "files/run_in_chunks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stop_token>
#include <vector>

namespace tervalo::files {
namespace {

// Both fields derive from the chunk number, so a slot overwritten too early or handed over for the
// wrong chunk shows up in the consumer.
struct Square {
    size_t chunk = 0;
    size_t value = 0;
};

// Whatever the number of workers, the caller consumes every chunk once, in order, with what the
// worker produced for it.
TEST(RunInChunks, ConsumesEveryChunkInOrder) {
    for (const size_t workers : {1, 2, 3, 8}) {
        for (const size_t chunks : {0, 1, 5, 40}) {
            std::vector<size_t> consumed;
            const bool complete = runInChunks<Square>(
                chunks, workers,
                [workers](size_t c, size_t worker, Square& slot) {
                    EXPECT_LT(worker, workers);
                    slot = {c, c * c};
                },
                [&](size_t c, Square& slot) {
                    EXPECT_EQ(slot.chunk, c);
                    EXPECT_EQ(slot.value, c * c);
                    consumed.push_back(c);
                    return true;
                });
            std::vector<size_t> expected(chunks);
            std::iota(expected.begin(), expected.end(), size_t{0});
            // Zero chunks also count as a complete run, with nothing consumed.
            EXPECT_TRUE(complete);
            EXPECT_EQ(consumed, expected) << workers << " workers, " << chunks << " chunks";
        }
    }
}

TEST(RunInChunks, StopsWhenTheConsumerOrAStopRequestSaysSo) {
    for (const bool byRequest : {false, true}) {
        std::stop_source source;
        size_t consumed = 0;
        const bool complete = runInChunks<Square>(
            1000, 3, [](size_t, size_t, Square&) {},
            [&](size_t c, Square&) {
                ++consumed;
                // Here the consumer goes on returning true, so the token alone has to end the run.
                if (c == 10 && byRequest) source.request_stop();
                return byRequest || c < 10;
            },
            source.get_token());
        EXPECT_FALSE(complete) << byRequest;
        EXPECT_LT(consumed, 1000u) << byRequest;
        // Chunks 0 to 10 make 11 calls, counting the one that stops the run.
        EXPECT_GE(consumed, 11u) << byRequest;
    }
}

TEST(RunInPieces, CoversTheRangeInPiecesAndEndsTheProgressAtOne) {
    std::vector<int> hits(1000, 0);
    std::vector<double> shares;
    EXPECT_TRUE(runInPieces(
        hits.size(), 64, 4,
        [&](size_t begin, size_t end) {
            // 1000 is 15 × 64 + 40, so the range does not divide evenly.
            EXPECT_EQ(begin % 64, 0u);
            for (size_t i = begin; i < end; ++i) ++hits[i];
        },
        [&](double share) { shares.push_back(share); }, {}));
    // A skipped index would leave 0 and overlapping pieces would leave 2.
    EXPECT_EQ(hits, std::vector<int>(1000, 1));
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
}

}  // namespace
}  // namespace tervalo::files
