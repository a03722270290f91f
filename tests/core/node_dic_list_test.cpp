#include "thinning/node_dic_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "reference_thinning.hpp"

namespace tervalo::thinning {
namespace {

constexpr int32_t Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Min = std::numeric_limits<int32_t>::min();

using reference::cornerOf;
using Literal = reference::LiteralCellSet<>;

std::vector<uint8_t> admit(NodeDicList& set, const std::vector<CellKey>& keys, float r = 0.01f) {
    std::vector<uint8_t> admitted(keys.size(), 9);
    const size_t n = set.admitBatch(keys.data(), keys.size(), admitted.data(), r);
    size_t ones = 0;
    for (const uint8_t a : admitted) ones += a;
    EXPECT_EQ(n, ones);
    return admitted;
}

CellKey keyOf(float x, float y, float z, float r) {
    return {static_cast<int32_t>(x / r), static_cast<int32_t>(y / r), static_cast<int32_t>(z / r)};
}

TEST(NodeDicList, AdmitsTheFirstKeyOfEachCellOfABatch) {
    struct Case {
        std::vector<CellKey> keys;
        std::vector<uint8_t> admitted;
    };
    const Case cases[] = {
        {{{1, 2, 3}, {1, 2, 3}, {1, 2, 4}, {1, 2, 3}}, {1, 0, 1, 0}},
        // Same block, different cells; cells of neighbouring blocks; negative indices.
        {{{0, 0, 0}, {1, 0, 0}, {3, 3, 3}, {4, 0, 0}, {-1, 0, 0}, {-1, 0, 0}}, {1, 1, 1, 1, 1, 0}},
        {{{-5, -6, -7}, {5, 6, 7}, {-5, -6, -7}}, {1, 1, 0}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        NodeDicList set(100);
        EXPECT_EQ(admit(set, c.keys), c.admitted);
        // Nothing of a second identical batch is admitted.
        EXPECT_EQ(admit(set, c.keys), std::vector<uint8_t>(c.keys.size(), 0));
        int64_t distinct = 0;
        for (const uint8_t a : c.admitted) distinct += a;
        EXPECT_EQ(set.count(), distinct);
        for (const CellKey& k : c.keys) EXPECT_TRUE(set.containsKeyItem(k));
    }
}

// The same script of adds, tests and forgetting, with its keys spread along one axis from an
// anchor; the anchors are near the origin, beyond 2^20 and 2^23 (where neighbouring indices
// start to share corners) and at both ends of the 32-bit range. The keys span 2^22 cells, so
// that both the blocks near the first key and those far from it are met; the stride keeps their
// corners apart everywhere.
struct ScriptResult {
    std::vector<std::vector<uint8_t>> batches;
    std::vector<bool> contained;
    int64_t count = 0;
    int maps = 0;
    friend bool operator==(const ScriptResult&, const ScriptResult&) = default;
};

ScriptResult runScript(CellKey anchor, int axis) {
    constexpr int32_t Stride = 1 << 17;
    auto key = [&](int i) {
        CellKey k = anchor;
        int32_t* v[3] = {&k.x, &k.y, &k.z};
        *v[axis] += i * Stride;
        return k;
    };
    NodeDicList set(3);
    ScriptResult out;
    // Ten generations of three cells, with repeats inside batches.
    for (int g = 0; g < 10; ++g) {
        out.batches.push_back(admit(set, {key(3 * g), key(3 * g + 1), key(3 * g), key(3 * g + 2)}));
    }
    // A batch that meets a cell of the oldest generation before and after forgetting it.
    out.batches.push_back(admit(set, {key(1), key(30), key(1), key(0)}));
    for (int i = 0; i <= 31; ++i) out.contained.push_back(set.containsKeyItem(key(i)));
    out.count = set.count();
    out.maps = set.mapCount();
    return out;
}

TEST(NodeDicList, FarKeysBehaveLikeNearOnesOnEveryAxis) {
    const ScriptResult near = runScript({7, -3, 2}, 0);
    // The literal outcome: the eleventh batch refuses key 1 (its generation is still there),
    // starts a generation with key 30 (forgetting keys 0..2), then admits keys 1 and 0 again.
    EXPECT_EQ(near.batches.back(), (std::vector<uint8_t>{0, 1, 1, 1}));
    EXPECT_EQ(near.count, 30);
    EXPECT_EQ(near.maps, 10);
    EXPECT_FALSE(near.contained[2]);
    EXPECT_TRUE(near.contained[3]);

    const int32_t span = 32 << 17;
    const int32_t anchors[] = {(1 << 20) + 5, -(1 << 20) - span - 9, (1 << 23) + 3,
                               5000000,       -(1 << 24) - 17,       Max - span,
                               Min + 8};
    for (int axis = 0; axis < 3; ++axis) {
        for (const int32_t a : anchors) {
            CellKey anchor{11, -7, 3};
            int32_t* v[3] = {&anchor.x, &anchor.y, &anchor.z};
            *v[axis] = a;
            EXPECT_EQ(runScript(anchor, axis), near) << "axis " << axis << " anchor " << a;
        }
    }
}

TEST(NodeDicList, FarIndicesWithOneCornerAreOneCell) {
    // Beyond 2^24 neighbouring indices round to one float, so their corners are equal.
    struct Case {
        CellKey first, second;
        bool sameCell;
    };
    const Case cases[] = {
        {{Max, 0, 0}, {Max - 1, 0, 0}, true},
        {{0, Min, 0}, {0, Min + 1, 0}, true},
        {{0, 0, Max}, {0, 0, Max - 4096}, false},
        {{(1 << 24) + 1, 0, 0}, {1 << 24, 0, 0}, true},
        {{(1 << 22) + 1, 0, 0}, {1 << 22, 0, 0}, false},
    };
    for (const Case& c : cases) {
        NodeDicList set(100);
        set.addItem(c.first);
        EXPECT_EQ(set.containsKeyItem(c.second), c.sameCell) << c.second.x << " " << c.second.y;
        EXPECT_EQ(admit(set, {c.second}), (std::vector<uint8_t>{!c.sameCell}));
        // The rule's own verdict on the corners.
        EXPECT_EQ(cornerOf(c.first, 0.01f) == cornerOf(c.second, 0.01f), c.sameCell);
    }
}

TEST(NodeDicList, ACellOfAnotherSizeIsTheSameCellOnlyWhenItsCornerIs) {
    struct Case {
        float firstSize;
        CellKey first;
        float secondSize;
        CellKey second;
        bool refused;
    };
    const Case cases[] = {
        // Equal indices of different sizes are different cells: a 1 cm point at
        // (0.055, 0.105, 0.155) does not block a 5 cm point at (0.27, 0.52, 0.77).
        {0.01f, keyOf(0.055f, 0.105f, 0.155f, 0.01f), 0.05f, keyOf(0.27f, 0.52f, 0.77f, 0.05f),
         false},
        {0.05f, {5, 10, 15}, 0.01f, {5, 10, 15}, false},
        // 2 cm is exactly twice 1 cm in float: corners 0.02, 0.04, 0.06 either way.
        {0.01f, {2, 4, 6}, 0.02f, {1, 2, 3}, true},
        {0.02f, {1, 2, 3}, 0.01f, {2, 4, 6}, true},
        {0.01f, {-2, -4, -6}, 0.02f, {-1, -2, -3}, true},
        {0.01f, {2, 4, 7}, 0.02f, {1, 2, 3}, false},
        {0.01f, {0, 0, 0}, 0.05f, {0, 0, 0}, true},
        {0.04f, {3, -5, 1}, 0.01f, {12, -20, 4}, true},
        // Far out, where the 1 cm indices are the floats of the grid.
        {0.02f, {(1 << 30) - 64, 0, 3}, 0.01f, {Max - 127, 0, 6}, true},
        {0.01f, {Min, Min, Min}, 0.02f, {Min / 2, Min / 2, Min / 2}, true},
        {0.01f, {Max, 0, 0}, 0.02f, {1 << 30, 0, 0}, true},
    };
    for (const Case& c : cases) {
        NodeDicList set(100);
        set.addItem(c.first, true, c.firstSize);
        EXPECT_EQ(set.containsKeyItem(c.second, c.secondSize), c.refused) << c.second.x;
        EXPECT_EQ(admit(set, {c.second}, c.secondSize), (std::vector<uint8_t>{!c.refused}));
        EXPECT_EQ(set.count(), c.refused ? 1 : 2);
        // The first cell stays found at its own size.
        EXPECT_TRUE(set.containsKeyItem(c.first, c.firstSize));
    }
}

TEST(NodeDicList, ClearEmptiesEveryGenerationOfEverySizeAndKeepsTheirNumber) {
    NodeDicList set(4);
    for (int i = 0; i < 20; ++i) set.addItem({i, 0, 0}, true, i % 2 ? 0.01f : 0.05f);
    EXPECT_EQ(set.mapCount(), 5);
    set.clearDic();
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.mapCount(), 5);
    EXPECT_FALSE(set.containsKeyItem({1, 0, 0}));
    EXPECT_FALSE(set.containsKeyItem({0, 0, 0}, 0.05f));
    EXPECT_EQ(admit(set, {{1, 0, 0}, {1, 0, 0}}), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(set.count(), 1);
}

// Random datagrams over several cell sizes, regions near and far (up to both ends of the index
// range) and many forgotten generations, with an occasional clear: every admitted flag, the
// count and the number of generations match the literal rule.
struct LiteralRun {
    size_t capacity, maxBatch;
    int rounds;
    int sizes;       // cell sizes used, from the list below
    int clearEvery;  // rounds, on average
    int64_t stride;  // cells between a region's keys
    int64_t drift;   // regions move this many 4 cm units a round, so blocks come and go,
                     // out for 150 rounds and back over forgotten ground for the next 150
};

void matchLiteral(const LiteralRun& run, uint64_t seed) {
    const size_t capacity = run.capacity;
    NodeDicList set(static_cast<int64_t>(capacity));
    Literal literal(capacity);
    uint64_t state = seed;
    auto next = [&](uint64_t range) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % range;
    };
    // Sizes that share corners (1, 2, 4 cm) and ones that mostly do not (5, 10 cm).
    const float sizes[] = {0.01f, 0.02f, 0.04f, 0.05f, 0.1f};
    // Region anchors in 4 cm units, so one region has cells in every size.
    const int64_t anchors[] = {0,
                               -3,
                               200000,
                               -300000,
                               1 << 21,
                               -(1 << 21),
                               (1 << 22) + 9,
                               -(1 << 22) - 5,
                               (1 << 29) - 300,
                               -(1 << 29) + 2};
    float size = sizes[0];
    std::vector<CellKey> keys;
    std::vector<uint8_t> admitted;
    for (int round = 0; round < run.rounds; ++round) {
        if (next(4) == 0) size = sizes[next(static_cast<uint64_t>(run.sizes))];
        if (next(static_cast<uint64_t>(run.clearEvery)) == 0) {
            set.clearDic();
            literal.clear();
        }
        const int64_t scale = std::max<int64_t>(1, std::lround(0.04f / size));  // 4 cm
        const int64_t walked = round % 300 < 150 ? round % 300 : 300 - round % 300;
        // The first datagram is all in one region away from the origin, where the set places its
        // first cells; later ones mix two regions, a quarter of their keys in the second.
        const int64_t home = (round == 0 ? anchors[2] : anchors[next(10)]) + run.drift * walked;
        const int64_t other = round == 0 ? home : anchors[next(10)] + run.drift * walked;
        keys.resize(1 + next(run.maxBatch));
        for (CellKey& k : keys) {
            const int64_t anchor = next(4) ? home : other;
            auto axis = [&](int64_t base) {
                const int64_t v =
                    (anchor + base) * scale + (static_cast<int64_t>(next(24)) - 12) * run.stride;
                return static_cast<int32_t>(std::clamp<int64_t>(v, Min, Max));
            };
            k = {axis(0), axis(static_cast<int64_t>(next(3))), axis(-1)};
        }
        admitted.assign(keys.size(), 9);
        set.admitBatch(keys.data(), keys.size(), admitted.data(), size);
        for (size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(admitted[i] != 0, literal.admit(cornerOf(keys[i], size)))
                << "round " << round << " key " << i << " (" << keys[i].x << ", " << keys[i].y
                << ", " << keys[i].z << ") at " << size;
        }
        ASSERT_EQ(set.count(), static_cast<int64_t>(literal.count())) << "round " << round;
        ASSERT_EQ(set.mapCount(), static_cast<int>(literal.mapCount())) << "round " << round;
    }
    // Lookups of every size agree too.
    for (const float s : sizes) {
        for (int i = -40; i < 40; ++i) {
            const CellKey k{i, i / 3, -i / 2};
            EXPECT_EQ(set.containsKeyItem(k, s), literal.contains(cornerOf(k, s)))
                << i << " at " << s;
        }
    }
}

TEST(NodeDicList, MatchesTheLiteralRule) {
    const LiteralRun runs[] = {
        {150, 400, 400, 5, 60, 1, 0},     // most batches cross a generation boundary
        {5000, 700, 1000, 5, 400, 1, 0},  // generations larger than batches, several sizes
        {5000, 700, 1000, 1, 400, 1, 0},  // one size: the usual datagram, near and far
        // Moving sparse regions: shards grow while they hold marks, and the sweep after a
        // forgetting takes several calls.
        {8000, 2000, 300, 1, 1 << 30, 4, 5},
    };
    uint64_t seed = 1;
    for (const LiteralRun& run : runs) {
        SCOPED_TRACE(testing::Message() << "capacity " << run.capacity << ", sizes " << run.sizes);
        matchLiteral(run, seed++);
    }
}

// One call with far more new blocks than the set grows its tables for in a call, crossing into
// new generations.
TEST(NodeDicList, MatchesTheLiteralRuleForLongBatches) {
    NodeDicList set(90000);
    Literal literal(90000);
    std::vector<CellKey> keys;
    for (int i = 0; i < 300000; ++i) {
        keys.push_back(
            {static_cast<int32_t>(int64_t{i} * 7919 % 480000), 4 * (i % 5), (i / 5) % 3});
    }
    std::vector<uint8_t> admitted(keys.size());
    set.admitBatch(keys.data(), keys.size(), admitted.data());
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(admitted[i] != 0, literal.admit(cornerOf(keys[i], 0.01f))) << i;
    }
    EXPECT_EQ(set.count(), static_cast<int64_t>(literal.count()));
    EXPECT_EQ(set.mapCount(), static_cast<int>(literal.mapCount()));
}

// A datagram whose first free cell forgets the last generation holding cells of its own size:
// the size's new cells are remembered, found at their size and, by their corners, at another.
TEST(NodeDicList, ASizeWhoseLastCellsAreForgottenTakesNewOnes) {
    NodeDicList set(2);
    const CellKey first{40, 80, 120}, second{41, 80, 120};
    admit(set, {first, second}, 0.01f);
    for (int i = 0; i < 18; ++i) set.addItem({1000 + i, 0, 0}, true, 0.05f);
    ASSERT_EQ(set.mapCount(), 10);
    // (2, 4, 6) at 1 cm opens the eleventh generation, forgetting `first` and `second`.
    EXPECT_EQ(admit(set, {first, {2, 4, 6}, first}, 0.01f), (std::vector<uint8_t>{0, 1, 1}));
    EXPECT_EQ(admit(set, {{2, 4, 6}, first, second}, 0.01f), (std::vector<uint8_t>{0, 0, 1}));
    // 2 cm cell (1, 2, 3) has the corner of 1 cm cell (2, 4, 6).
    EXPECT_TRUE(set.containsKeyItem({1, 2, 3}, 0.02f));
    EXPECT_EQ(admit(set, {{1, 2, 3}, {20, 40, 60}}, 0.02f), (std::vector<uint8_t>{0, 0}));
}

TEST(NodeDicList, TestAddCountClear) {
    NodeDicList set(100);
    const CellKey a{1, 2, 3}, b{-1, 2, 3}, far{2000000, 0, -2000000};
    EXPECT_FALSE(set.containsKeyItem(a));
    set.addItem(a);
    set.addItem(far);
    EXPECT_TRUE(set.containsKeyItem(a));
    EXPECT_FALSE(set.containsKeyItem(b));
    EXPECT_TRUE(set.containsKeyItem(far));
    EXPECT_EQ(set.count(), 2);
    set.clearDic();
    EXPECT_EQ(set.count(), 0);
    EXPECT_FALSE(set.containsKeyItem(a));
    EXPECT_FALSE(set.containsKeyItem(far));
}

TEST(NodeDicList, ForgetsTheOldestGenerationWhenAnEleventhStarts) {
    std::vector<int> logged;
    NodeDicList set(3, [&](int maps) { logged.push_back(maps); });
    // Ten generations of three cells each; key i lives in generation i / 3.
    for (int i = 0; i < 30; ++i) set.addItem({i, 0, 0});
    EXPECT_EQ(set.mapCount(), 10);
    EXPECT_TRUE(set.containsKeyItem({0, 0, 0}));
    set.addItem({30, 0, 0});
    EXPECT_EQ(set.mapCount(), 10);
    EXPECT_EQ(set.count(), 28);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(set.containsKeyItem({i, 0, 0})) << i;
    for (int i = 3; i <= 30; ++i) EXPECT_TRUE(set.containsKeyItem({i, 0, 0})) << i;
    EXPECT_EQ(logged.front(), 2);
    // A cell of the forgotten generation is admitted again.
    const CellKey again{1, 0, 0};
    uint8_t admitted = 0;
    EXPECT_EQ(set.admitBatch(&again, 1, &admitted), 1u);
}

// Whatever the batch, the set admits exactly what the plain rule does, across generations and
// the tables' rebuilds.
TEST(NodeDicList, BatchAdmissionMatchesAPlainSetAcrossGenerationsAndRebuilds) {
    NodeDicList set(5000);
    Literal literal(5000);
    uint64_t state = 42;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % 200) - 100;
    };
    std::vector<CellKey> keys(4000);
    std::vector<uint8_t> admitted(keys.size());
    for (int round = 0; round < 60; ++round) {
        for (auto& k : keys) k = {next(), next(), next() / 8 + (round % 3 ? 0 : 3000000)};
        set.admitBatch(keys.data(), keys.size(), admitted.data());
        for (size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(admitted[i] != 0, literal.admit(cornerOf(keys[i], 0.01f)))
                << "round " << round << " key " << i;
        }
    }
    EXPECT_EQ(set.count(), static_cast<int64_t>(literal.count()));
    EXPECT_EQ(set.mapCount(), 10);
}

// The first forgetting gives thousands of shards a mark bitmap. Allocating them all when the
// marking starts stalled one datagram for tens of milliseconds; they are given while the
// generation before it fills, so no call allocates more than a shard's growth and a chunk.
TEST(NodeDicList, NoBatchAllocatesTheMarkBitmapsAllAtOnce) {
    constexpr int64_t Capacity = 200000;
    NodeDicList set(Capacity);
    uint64_t state = 7;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int32_t>(state >> 40);  // cells far apart: one block each
    };
    std::vector<CellKey> keys(4000);
    std::vector<uint8_t> admitted(keys.size());
    size_t before = set.memoryBytes();
    size_t largestStep = 0;
    // Through the whole first marking and into the generation after the first forgetting.
    for (int64_t taken = 0; taken < Capacity * (NodeDicList::MaxGenerations + 1);) {
        for (auto& k : keys) k = {next(), next(), next()};
        taken += static_cast<int64_t>(set.admitBatch(keys.data(), keys.size(), admitted.data()));
        const size_t after = set.memoryBytes();
        if (after > before) largestStep = std::max(largestStep, after - before);
        before = after;
    }
    EXPECT_LT(largestStep, size_t{4} << 20);
}

}  // namespace
}  // namespace tervalo::thinning
