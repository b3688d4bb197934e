// The bit test of the configuration's bit masks (cluster.pdbapps), the work
// of orvadm_is_bit_set.
#pragma once

namespace orv {

// Bit `bit` of value, counted from 0; a bit outside 0 to 8 reads as unset.
constexpr bool is_bit_set(int value, int bit) {
    const unsigned int b = static_cast<unsigned int>(bit);
    return b <= 8 && ((static_cast<unsigned int>(value) >> b) & 1u) != 0;
}

// The bits of "cluster.pdbapps": the parallel database and the volume
// manager the cluster runs.
namespace pdbapps {
inline constexpr int kOps = 0;
inline constexpr int kInformix = 1;
inline constexpr int kSybase = 2;
inline constexpr int kCvm = 3;
inline constexpr int kVxvm = 4;
}  // namespace pdbapps

}  // namespace orv
