/*
 * Prefixes fixed paths with the installation root by plain concatenation, reading the environment
 * afresh on each call.
 */
#include "platform/root.hpp"

#include <cstdlib>

namespace orv {

std::string rooted(std::string_view fixed_path) {
    const char *root = std::getenv(kRootVariable);
    if (root == nullptr || *root == '\0' || fixed_path == "/dev/null") return std::string(fixed_path);
    std::string out(root);
    out.append(fixed_path);
    return out;
}

}  // namespace orv
