// Preloaded into the benchmark JVM (LD_PRELOAD) and read through JNI: counts
// the processes this process starts with posix_spawn and posix_spawnp, and
// the time spent inside those calls; offers the CPU time of the calling
// thread and of the waited-for children, and two reference measurements of
// starting a process (posix_spawn of /bin/true, and fork), so a benchmark
// can show what starting a command costs in a JVM of a given heap size.
#include <dlfcn.h>
#include <jni.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

int counted(spawn_fn next, pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
            const posix_spawnattr_t *attr, char *const argv[], char *const envp[]) {
    long start = now_ns();
    int rc = next(pid, path, actions, attr, argv, envp);
    g_spawn_ns.fetch_add(now_ns() - start, std::memory_order_relaxed);
    if (rc == 0) g_spawns.fetch_add(1, std::memory_order_relaxed);
    return rc;
}

}  // namespace

extern "C" {

int posix_spawn(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
                const posix_spawnattr_t *attr, char *const argv[], char *const envp[]) {
    static const spawn_fn next = reinterpret_cast<spawn_fn>(dlsym(RTLD_NEXT, "posix_spawn"));
    return counted(next, pid, path, actions, attr, argv, envp);
}

int posix_spawnp(pid_t *pid, const char *file, const posix_spawn_file_actions_t *actions,
                 const posix_spawnattr_t *attr, char *const argv[], char *const envp[]) {
    static const spawn_fn next = reinterpret_cast<spawn_fn>(dlsym(RTLD_NEXT, "posix_spawnp"));
    return counted(next, pid, file, actions, attr, argv, envp);
}

JNIEXPORT jlong JNICALL Java_com_quoin_orv_bench_SpawnCount_spawns(JNIEnv *, jclass) { return g_spawns.load(); }

JNIEXPORT jlong JNICALL Java_com_quoin_orv_bench_SpawnCount_spawnNanos(JNIEnv *, jclass) {
    return g_spawn_ns.load();
}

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
