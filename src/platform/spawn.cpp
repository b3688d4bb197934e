#include "platform/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

extern char **environ;

namespace orv {

namespace {

// The file actions and attributes of one start, destroyed on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        if (posix_spawn_file_actions_init(&actions_) != 0) return;
        if (posix_spawnattr_init(&attr_) != 0) {
            posix_spawn_file_actions_destroy(&actions_);
            return;
        }
        ready_ = true;
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
    ~SpawnSetup() {
        if (!ready_) return;
        posix_spawnattr_destroy(&attr_);
        posix_spawn_file_actions_destroy(&actions_);
    }

    bool prepare(const SpawnOptions &o) {
        if (!ready_) return false;
        bool ok = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0;
        // The pipe is moved to 1 before everything from 3 up is closed, so
        // that it may itself sit at 3 or above.
        if (ok && o.stdout_fd >= 0) ok = posix_spawn_file_actions_adddup2(&actions_, o.stdout_fd, 1) == 0;
        if (ok) ok = posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
        constexpr int kWrite = O_WRONLY | O_CREAT | O_TRUNC;
        if (ok && o.stdout_null) ok = posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", kWrite, 0666) == 0;
        if (ok && o.stderr_null) ok = posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", kWrite, 0666) == 0;

        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (o.new_process_group) {
            flags |= POSIX_SPAWN_SETPGROUP;
            if (ok) ok = posix_spawnattr_setpgroup(&attr_, 0) == 0;
        }
        if (ok) ok = posix_spawnattr_setsigdefault(&attr_, &all) == 0;
        if (ok) ok = posix_spawnattr_setsigmask(&attr_, &none) == 0;
        if (ok) ok = posix_spawnattr_setflags(&attr_, flags) == 0;
        return ok;
    }

    bool start(const char *path, char *const argv[], char *const envp[], pid_t &pid) const {
        return posix_spawn(&pid, path, &actions_, &attr_, argv, envp) == 0;
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
    bool ready_ = false;
};

// The file that execvp would start for a name: a name with a '/' as it
// stands, else the first regular file of that name that this process may
// execute in a directory of PATH (the default search path when PATH is not
// set; an empty entry is the working directory). Searched here, before the
// child exists, so that a program that is not there is reported as not
// started by every way the child can be made: posix_spawnp reports it only
// through memory its child shares with the parent, which a process run
// under valgrind's clone does not.
std::optional<std::string> executable_path(const char *name) {
    if (std::strchr(name, '/') != nullptr) return std::string(name);
    const char *path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/bin:/usr/bin";
    for (;;) {
        std::size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        std::string full = dir.empty() ? std::string("./") + name : std::string(dir) + "/" + name;
        struct stat st;
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return full;
        if (colon == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(colon + 1);
    }
}

}  // namespace

bool spawn(const SpawnOptions &options, pid_t &pid) {
    SpawnSetup setup;
    if (!setup.prepare(options)) return false;
    char *const *envp = options.envp != nullptr ? options.envp : environ;
    pid_t child;
    bool started;
    if (options.shell_line != nullptr) {
        char sh[] = "sh";
        char dash_c[] = "-c";
        char *argv[] = {sh, dash_c, const_cast<char *>(options.shell_line->c_str()), nullptr};
        started = setup.start("/bin/sh", argv, envp, child);
    } else {
        if (options.path == nullptr || options.argv == nullptr) return false;
        std::optional<std::string> file = executable_path(options.path);
        if (!file) return false;
        started = setup.start(file->c_str(), options.argv, envp, child);
    }
    if (started) pid = child;
    return started;
}

}  // namespace orv
