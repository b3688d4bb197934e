// The matcher's set of reached instructions: a number is in it only when
// both arrays agree, so whatever the arrays held before, and entries from
// before the last clear, count for nothing.
#include "platform/regcmp/regcmp_sparse_set.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using orv::re::engine::SparseSet;

constexpr std::uint32_t kN = 8;

std::vector<std::uint32_t> members(const SparseSet &set) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t p = 0; p < kN; ++p) {
        if (set.contains(p)) out.push_back(p);
    }
    return out;
}

TEST(RegcmpSparseSet, HoldsWhatWasInsertedSinceTheLastClear) {
    // As an earlier use could leave them: every number looks inserted.
    std::vector<std::uint16_t> sparse(kN), dense(kN);
    for (std::uint16_t p = 0; p < kN; ++p) sparse[p] = dense[p] = p;
    SparseSet set;
    set.attach(sparse.data(), dense.data());
    EXPECT_EQ(members(set), std::vector<std::uint32_t>{});

    for (std::uint32_t p : {5u, 2u, 7u}) set.insert(p);
    EXPECT_EQ(members(set), (std::vector<std::uint32_t>{2, 5, 7}));

    set.clear();
    EXPECT_EQ(members(set), std::vector<std::uint32_t>{});
    // 2 takes the dense entry 5 had: 5 still points there but is gone.
    set.insert(2);
    EXPECT_EQ(members(set), std::vector<std::uint32_t>{2});
}

}  // namespace
