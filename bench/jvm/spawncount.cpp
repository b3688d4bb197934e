// Preloaded into the benchmark JVM (LD_PRELOAD) and read through JNI: counts
// the processes this process starts with posix_spawn and posix_spawnp, and
// the time spent inside those calls; offers the CPU time of the calling
// thread and of the waited-for children, and two reference measurements of
// starting a process (posix_spawn of /bin/true, and fork), so a benchmark
// can show what starting a command costs in a JVM of a given heap size.
// With ORVADM_SPAWN_LOG naming a file, each process started appends one line
// there naming its command (see command_name), for a table by command.
#include <dlfcn.h>
#include <fcntl.h>
#include <jni.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <unistd.h>
#include <string>
#include <string_view>

#include <atomic>
#include <cstdlib>

extern char **environ;

namespace {

using spawn_fn = int (*)(pid_t *, const char *, const posix_spawn_file_actions_t *, const posix_spawnattr_t *,
                         char *const[], char *const[]);

std::atomic<long> g_spawns{0};
std::atomic<long> g_spawn_ns{0};

long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000L + t.tv_nsec;
}

long timeval_ns(const timeval &t) { return t.tv_sec * 1000000000L + t.tv_usec * 1000L; }

// The children of the JVM must not load this library again; they load the
// program counter of execcount.cpp instead when ORVADM_EXEC_PRELOAD names it.
__attribute__((constructor)) void drop_preload() {
    const char *counter = getenv("ORVADM_EXEC_PRELOAD");
    if (counter != nullptr && *counter != '\0')
        setenv("LD_PRELOAD", counter, 1);
    else
        unsetenv("LD_PRELOAD");
}

std::string_view base_name(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The first word of a command line, its quotes taken off, as a base name.
std::string first_word(std::string_view line) {
    std::string word;
    std::size_t i = line.find_first_not_of(" \t");
    for (; i != std::string_view::npos && i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i)
        if (line[i] != '\'') word.push_back(line[i]);
    return std::string(base_name(word));
}

// What a process runs: its program's base name; for "sh -c LINE" the shell
// and the first word of the line; for the remote shell also the first word
// of the command it hands to the other node.
std::string command_name(const char *path, char *const argv[]) {
    std::string_view name = base_name(path);
    int argc = 0;
    while (argv[argc] != nullptr) ++argc;
    if (name == "sh" && argc >= 3 && std::string_view(argv[1]) == "-c") {
        std::string line = argv[2];
        std::string head = first_word(line);
        if (head == "rsh") {
            std::size_t quote = line.find('\'', line.find("rsh"));
            return "sh -c rsh " + (quote == std::string::npos ? std::string() : first_word(line.substr(quote)));
        }
        return "sh -c " + head;
    }
    if (name == "rsh" && argc >= 3) return "rsh " + first_word(argv[argc - 1]);
    return std::string(name);
}

void log_command(const char *path, char *const argv[]) {
    const char *log = getenv("ORVADM_SPAWN_LOG");
    if (log == nullptr || *log == '\0' || path == nullptr || argv == nullptr) return;
    std::string line = command_name(path, argv) + "\n";
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
}

int counted(spawn_fn next, pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
            const posix_spawnattr_t *attr, char *const argv[], char *const envp[]) {
    long start = now_ns();
    int rc = next(pid, path, actions, attr, argv, envp);
    g_spawn_ns.fetch_add(now_ns() - start, std::memory_order_relaxed);
    if (rc == 0) {
        g_spawns.fetch_add(1, std::memory_order_relaxed);
        log_command(path, argv);
    }
    return rc;
}

}  // namespace

extern "C" {

int posix_spawn(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions, const posix_spawnattr_t *attr,
                char *const argv[], char *const envp[]) {
    static const spawn_fn next = reinterpret_cast<spawn_fn>(dlsym(RTLD_NEXT, "posix_spawn"));
    return counted(next, pid, path, actions, attr, argv, envp);
}

int posix_spawnp(pid_t *pid, const char *file, const posix_spawn_file_actions_t *actions, const posix_spawnattr_t *attr,
                 char *const argv[], char *const envp[]) {
    static const spawn_fn next = reinterpret_cast<spawn_fn>(dlsym(RTLD_NEXT, "posix_spawnp"));
    return counted(next, pid, file, actions, attr, argv, envp);
}

JNIEXPORT jlong JNICALL Java_com_quoin_orv_bench_SpawnCount_spawns(JNIEnv *, jclass) { return g_spawns.load(); }

JNIEXPORT jlong JNICALL Java_com_quoin_orv_bench_SpawnCount_spawnNanos(JNIEnv *, jclass) { return g_spawn_ns.load(); }

JNIEXPORT jlong JNICALL Java_com_quoin_orv_bench_SpawnCount_threadCpuNanos(JNIEnv *, jclass) {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return timeval_ns(u.ru_utime) + timeval_ns(u.ru_stime);
}

JNIEXPORT jlong JNICALL Java_com_quoin_orv_bench_SpawnCount_childrenCpuNanos(JNIEnv *, jclass) {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return timeval_ns(u.ru_utime) + timeval_ns(u.ru_stime);
}

// Wall nanoseconds of n runs of /bin/true started with posix_spawn and waited for.
JNIEXPORT jlong JNICALL Java_com_quoin_orv_bench_SpawnCount_timeSpawn(JNIEnv *, jclass, jint n) {
    static const spawn_fn next = reinterpret_cast<spawn_fn>(dlsym(RTLD_NEXT, "posix_spawn"));
    char arg0[] = "true";
    char *argv[] = {arg0, nullptr};
    long start = now_ns();
    for (int i = 0; i < n; ++i) {
        pid_t pid = 0;
        if (next(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return now_ns() - start;
}

// Wall nanoseconds of n fork() calls whose children end at once: what
// starting a command would cost if the library forked the JVM.
JNIEXPORT jlong JNICALL Java_com_quoin_orv_bench_SpawnCount_timeFork(JNIEnv *, jclass, jint n) {
    long start = now_ns();
    for (int i = 0; i < n; ++i) {
        pid_t pid = fork();
        if (pid < 0) return -1;
        if (pid == 0) _exit(0);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return now_ns() - start;
}

}  // extern "C"
