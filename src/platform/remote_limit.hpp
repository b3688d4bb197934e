// The bound on every command that runs on another node (rsh, rcp). A node
// whose daemons are frozen accepts the connection and never answers, and a
// link that drops every frame leaves rsh waiting for TCP to give up: without
// a bound the query never returns. A remote command that has not ended
// within the limit has its whole process group killed and is answered as a
// node that cannot be reached; the host is then answered as unreachable at
// once for a while (three times the limit), so that one frozen node costs a
// walk the limit once, not once per command.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orv::remote {

// The environment variable that sets the limit in whole seconds (1 to 3600);
// read once, on the first remote command. Unset: kDefaultLimit.
inline constexpr const char *kLimitVariable = "ORVADM_REMOTE_TIMEOUT";
inline constexpr std::chrono::seconds kDefaultLimit{10};
inline constexpr std::chrono::seconds kMaxLimit{3600};

// The limit, from kLimitVariable read once (a value that is not a whole
// number of seconds in range is said once and the default used).
std::chrono::seconds limit();

// The limit a value of kLimitVariable sets: nothing when it sets none.
std::optional<std::chrono::seconds> parse_limit(const char *value);

// How long a host that ran out of time is answered as unreachable at once.
std::chrono::seconds quiet_period();

// When a command must have ended.
class Deadline {
public:
    explicit Deadline(std::chrono::steady_clock::duration within) : at_(std::chrono::steady_clock::now() + within) {}
    // Milliseconds left, rounded up, 0 when passed (a poll timeout).
    int remaining_ms() const;
    bool passed() const { return remaining_ms() == 0; }

private:
    std::chrono::steady_clock::time_point at_;
};

// Waits until the descriptor is readable (or at its end) or the deadline
// passes; false when the deadline passed first.
bool wait_readable(int fd, const Deadline &deadline);

// Waits for the child to end and reaps it. Its wait status; nothing when the
// deadline passed first (the child is then still running and not reaped),
// or -1 when it cannot be waited for.
std::optional<int> wait_child(pid_t pid, const Deadline &deadline);

// Kills the process group that the child leads (SIGKILL) and reaps the
// child: no process of the command is left running.
void kill_group_and_reap(pid_t leader);

// Whether a remote command to the host ran out of time within the quiet
// period: it is then answered as unreachable without being started.
bool resting(std::string_view host);

// Records that a command to the host ran out of time, and says so in one
// line naming the host and the limit.
void ran_out_of_time(std::string_view host);

// Forgets every host that ran out of time (tests).
void forget_hosts();

}  // namespace orv::remote
