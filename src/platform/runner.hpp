// Running the cluster's status commands. One runner for the whole library:
// `/bin/sh -c LINE` started with posix_spawn (the host is a JVM with a large
// heap, so never fork), the child holding only descriptors 0, 1 and 2, its
// output read line by line and always to the end, its exit status reported.
// A line that is only words (plain, or quoted by shell_quote) and
// redirections to /dev/null starts its program directly, without the shell
// and the second process it costs, exactly as the shell would start it: the
// caller sees the same output, status and messages either way.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/field_cut.hpp"

namespace orv {

// Quotes a value so that the shell reads it as exactly one word, whatever it
// holds. Every value placed into a command line goes through here.
std::string shell_quote(std::string_view word);

// Where a host value goes: to the remote shell rsh, or into the HOST:PATH
// argument of rcp.
enum class RemoteUse { shell, copy };

// A plain host name or IPv4 address: letters, digits, '.', '-' (not first)
// and '_', nothing else.
bool plain_host_name(std::string_view host);
// An IPv6 address literal as inet_pton reads one (no zone).
bool ipv6_literal(std::string_view host);

// Whether a host value may be handed on. rsh and rcp read their host
// arguments themselves before any shell sees them: a leading "-" is an
// option (where rsh is the ssh client, -oProxyCommand=... runs a command
// here), "user@host" picks another remote user, and in rcp's HOST:PATH the
// first ':' ends the host, so "n1:CODE" has the other node's shell run CODE,
// and an argument with '/' before any ':' is a local file that rcp copies
// with "sh -c 'exec cp -p SRC DEST'", running text here. Only a plain host
// name passes for both; an IPv6 literal passes for rsh, never for rcp, where
// its ':' would end the host.
bool remote_host_allowed(std::string_view host, RemoteUse use);

// The command line that runs `remote` on another node through the remote
// shell `rsh` (a fixed path, resolved under the installation root, or a bare
// command name found on PATH). The remote shell parses `remote` again, so
// values inside it are quoted by the caller and the whole of it is quoted
// once more here for the local shell.
//
// A host that remote_host_allowed refuses is refused with one message line,
// and the line returned then fails at once without output, as the line of a
// host that cannot be reached does: every caller answers as it does for one.
std::string remote_line(std::string_view rsh, std::string_view host, std::string_view remote);

// The command line that copies `path` from another node into the local file
// `dest` with `rcp -p` (rcp is a command name found on PATH). rcp has the
// other node's shell read the path ("rcp -f PATH" runs there), so a path
// that holds any character the shell gives a meaning is quoted for that
// shell (an absolute path of plain characters goes as it stands, which scp
// as rcp reads too), and HOST:PATH is quoted once more for the local one. A
// host is refused as by remote_line, an IPv6 literal too.
std::string remote_copy_line(std::string_view rcp, std::string_view host, std::string_view path, std::string_view dest);

struct CommandResult {
    bool started = false;    // the shell could be started
    int wait_status = 0;     // status from waitpid, valid when started
    bool timed_out = false;  // a remote command that ran out of time (see Remote)

    // The shell ended normally (not by a signal).
    bool exited() const;
    // Its exit status, or -1 when it did not end normally.
    int exit_code() const;
    // Ended normally with exit status 0.
    bool succeeded() const { return exit_code() == 0; }
};

// The longest output line handed on by default: the 1024-byte line buffers
// of the status readers hold 1023 characters.
inline constexpr std::size_t kDefaultLineMax = 1023;

using LineHandler = std::function<void(std::string_view line)>;

// How a line is started: `automatic` starts a line of words directly when
// the shell would do nothing but start its program; `shell` always has
// /bin/sh -c run it (the reference that the direct start is measured and
// tested against).
enum class Start { automatic, shell };

// Runs the command line with its standard output on a pipe. Each output line
// is handed to on_line with its newline (the last line may lack one). A line
// longer than max_line bytes is handed on as its first max_line bytes, and
// the rest of it up to its newline is dropped (LongLine::cut): the tail of a
// long line is never taken for a line of its own. Standard input is /dev/null; standard
// error is the host's. Reads to the end of the output and waits for the
// shell before returning.
CommandResult run_lines(const std::string &line, std::size_t max_line, const LineHandler &on_line,
                        Start how = Start::automatic);

// The same, with each output line first reduced to its fields as
// `LINE | cut -d DELIM -f LIST` would give it (FieldCut): the line limit and
// the long-line policy apply to what cut would have written. The command's
// standard error stays the host's.
CommandResult run_field_lines(const std::string &line, const Fields &fields, std::size_t max_line,
                              const LineHandler &on_line, Start how = Start::automatic);

// The same, collecting the lines.
CommandResult run_capture(const std::string &line, std::size_t max_line, std::vector<std::string> &lines);

// Runs the command line for its exit status only, as system() does: the
// child writes to the host's standard output and error.
CommandResult run_status(const std::string &line, Start how = Start::automatic);

// A command line that runs a command on another node (remote_line,
// remote_copy_line): the host it reaches. Such a line runs in its own
// process group and within the limit of platform/remote_limit.hpp. When it
// has not ended by then, the whole group is killed and reaped and the
// result is that of a host that cannot be reached: started, exit status 1,
// no output line handed on (timed_out says why). Its output lines are
// therefore held until it ends (up to kRemoteHeldMax bytes; a longer output
// is handed on as it comes, as a local command's). A host that ran out of
// time a moment ago is answered so at once, without starting the line.
struct Remote {
    std::string_view host;
};

inline constexpr std::size_t kRemoteHeldMax = std::size_t{256} * 1024;

CommandResult run_lines(const std::string &line, std::size_t max_line, const LineHandler &on_line, Remote remote);
CommandResult run_field_lines(const std::string &line, const Fields &fields, std::size_t max_line,
                              const LineHandler &on_line, Remote remote);
CommandResult run_status(const std::string &line, Remote remote);

}  // namespace orv
