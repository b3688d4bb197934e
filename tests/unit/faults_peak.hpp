// The peak size of this process, for the fault tests that prove a flood of
// input is not held: reset it, run the reader, read how far it grew.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace orv::test {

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

}  // namespace orv::test
