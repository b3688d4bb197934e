// A set of instruction numbers, the one the simulation and the DFA keep of
// the instructions a step has already reached. Internal to the pattern
// matcher.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv::re::engine {

// The numbers below n in two arrays of n entries that the caller provides:
// p is in the set when sparse[p] names an entry of the dense part that
// holds p. Adding and looking up take constant time and emptying takes
// none, whatever the arrays held before, so a matcher may empty it at
// every subject position. (Callers hand it zeroed arrays only so that
// memory checkers never see a read of unset bytes.)
class SparseSet {
public:
    // Uses the arrays, empty.
    void attach(std::uint16_t *sparse, std::uint16_t *dense) {
        sparse_ = sparse;
        dense_ = dense;
        size_ = 0;
    }
    // p must be below n.
    bool contains(std::uint32_t p) const { return sparse_[p] < size_ && dense_[sparse_[p]] == p; }
    // p must be below n and not in the set.
    void insert(std::uint32_t p) {
        sparse_[p] = static_cast<std::uint16_t>(size_);
        dense_[size_++] = static_cast<std::uint16_t>(p);
    }
    void clear() { size_ = 0; }

private:
    std::uint16_t *sparse_ = nullptr;
    std::uint16_t *dense_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace orv::re::engine
