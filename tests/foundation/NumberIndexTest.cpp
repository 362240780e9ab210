#include "foundation/NumberIndex.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <random>

namespace {

// Every key of the reference is found with its value, and nothing else is.
void ExpectSame(const TNumberIndex<int>& index, const std::map<int32_t, int>& reference,
    int32_t low, int32_t high) {
    ASSERT_EQ(index.size(), reference.size());
    for (int32_t key = low; key <= high; ++key) {
        const int* found = index.find(key);
        const auto expected = reference.find(key);
        if (expected == reference.end()) {
            EXPECT_EQ(found, nullptr) << key;
        } else {
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(*found, expected->second) << key;
        }
    }
}

} // namespace

// Adding, replacing refused and removing in runs of neighbouring keys, where entries share
// slots and a removal has to move later ones back, growing on the way.
TEST(NumberIndex, KeepsEveryEntryReachableThroughAddsAndRemovals) {
    TNumberIndex<int> index;
    std::map<int32_t, int> reference;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> keys(-200, 200);
    for (int step = 0; step < 20000; ++step) {
        const int32_t key = keys(random);
        if (random() % 3 == 0) {
            index.erase(key);
            reference.erase(key);
        } else {
            EXPECT_EQ(index.tryEmplace(key, step), reference.try_emplace(key, step).second);
        }
        if (step % 997 == 0) {
            ExpectSame(index, reference, -210, 210);
        }
    }
    ExpectSame(index, reference, -210, 210);
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(0), nullptr);
}

TEST(NumberIndex, TakesAnyNumber) {
    TNumberIndex<int> index;
    const int32_t keys[] = { 0, -1, 1, INT32_MIN, INT32_MAX, 1 << 16, -(1 << 16) };
    for (const int32_t key : keys) {
        EXPECT_TRUE(index.tryEmplace(key, key / 2 + 1)) << key;
    }
    for (const int32_t key : keys) {
        ASSERT_NE(index.find(key), nullptr) << key;
        EXPECT_EQ(*index.find(key), key / 2 + 1) << key;
    }
    index.erase(INT32_MIN);
    EXPECT_EQ(index.find(INT32_MIN), nullptr);
    EXPECT_NE(index.find(INT32_MAX), nullptr);
    index.erase(12345); // not there
    EXPECT_EQ(index.size(), std::size(keys) - 1);
}
