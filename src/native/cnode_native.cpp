// The cluster node provider's module.
#include <sys/utsname.h>

#include <cstring>

#include "orvadm/config.h"

// ---------------------------------------------------------------------------
// The local node's name.
// ---------------------------------------------------------------------------

namespace {

// The caller's buffer holds at least this many bytes.
constexpr std::size_t kNodeNameBuffer = 257;

}  // namespace

extern "C" int GetLocalNodeName(char *buffer) {
    if (buffer == nullptr) return 0;
    struct utsname u;
    if (uname(&u) < 0) return 0;
    std::size_t len = strnlen(u.nodename, sizeof u.nodename);
    if (len >= kNodeNameBuffer) len = kNodeNameBuffer - 1;
    std::memcpy(buffer, u.nodename, len);
    buffer[len] = '\0';
    return 1;
}
