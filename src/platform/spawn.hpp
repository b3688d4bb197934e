// The one way the library starts a child process: posix_spawn (the host is a
// JVM with a large heap, so never fork), the child holding only descriptors
// 0, 1 and 2 whatever the host has open and whether or not it marked them
// close-on-exec, with default signal dispositions and an empty signal mask
// (the JVM blocks and catches signals that a child must not inherit).
#pragma once

#include <sys/types.h>

#include <string>

namespace orv {

struct SpawnOptions {
    // What is started: the program at path with argv (argv[0] included, null
    // terminated; a path without '/' is looked up in PATH as execvp does), or,
    // when shell_line is set, /bin/sh -c *shell_line.
    const char *path = nullptr;
    char *const *argv = nullptr;
    const std::string *shell_line = nullptr;
    char *const *envp = nullptr;  // the host's environment when null
    // Standard input is /dev/null. Standard output is stdout_fd when it is
    // not negative, else the host's; standard error is the host's. Then
    // stdout_null and stderr_null send them to /dev/null, in that order, as
    // the shell makes the redirections ">/dev/null" and "2>/dev/null".
    int stdout_fd = -1;
    bool stdout_null = false;
    bool stderr_null = false;
    // The child leads a process group of its own, so that it and everything
    // it starts can be signalled together.
    bool new_process_group = false;
};

// Starts the child; false (pid untouched) when it could not be started.
bool spawn(const SpawnOptions &options, pid_t &pid);

}  // namespace orv
