// The peak size of this process, for the fault tests that prove a flood of
// input is not held: reset it, run the reader, read how far it grew.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace orv::test {

// Under valgrind (its preloaded core is in LD_PRELOAD) every byte read costs
// a hundred times more and the peak size is valgrind's own: the flood is
// smaller there and the peak is not measured.
inline bool under_valgrind() {
    const char *preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

// The size of a flood of input: 50 MB, far more than any reader may hold
// (2 MB under valgrind).
inline long flood_bytes() { return under_valgrind() ? 2L << 20 : 50L << 20; }

// What a reader may add to the peak size while it reads a flood, in kB.
inline constexpr long kFloodPeakGrowthKb = 8 << 10;

// The peak resident size so far (VmHWM), in kB; -1 when it cannot be read.
inline long peak_kb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Starts a new peak at the present size.
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The growth of the peak size while fn ran, in kB; 0 under valgrind.
template <typename Fn>
long peak_growth_kb(Fn &&fn) {
    if (under_valgrind()) {
        fn();
        return 0;
    }
    reset_peak();
    long before = peak_kb();
    fn();
    return peak_kb() - before;
}

}  // namespace orv::test
