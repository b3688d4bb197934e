// Native helpers of the JVM tests only (liborvadm_testenv.so, never part of
// the product): the process environment the library reads, native standard
// output, counts of descriptors and child processes, and the C heap in use.
#include <dirent.h>
#include <fcntl.h>
#include <jni.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Utf {
    JNIEnv *env;
    jstring s;
    const char *c;
    Utf(JNIEnv *e, jstring str) : env(e), s(str), c(str ? e->GetStringUTFChars(str, nullptr) : nullptr) {}
    ~Utf() {
        if (c) env->ReleaseStringUTFChars(s, c);
    }
};

int count_dir(const char *path) {
    DIR *d = opendir(path);
    if (!d) return -1;
    int n = 0;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1;  // the directory stream's own descriptor
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_quoin_orv_test_TestEnv_setenv(JNIEnv *env, jclass, jstring name, jstring value) {
    Utf n(env, name), v(env, value);
    if (!n.c || !v.c) return -1;
    return ::setenv(n.c, v.c, 1);
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_test_TestEnv_unsetenv(JNIEnv *env, jclass, jstring name) {
    Utf n(env, name);
    if (!n.c) return -1;
    return ::unsetenv(n.c);
}

JNIEXPORT jstring JNICALL Java_com_quoin_orv_test_TestEnv_getenv(JNIEnv *env, jclass, jstring name) {
    Utf n(env, name);
    const char *v = n.c ? ::getenv(n.c) : nullptr;
    return v ? env->NewStringUTF(v) : nullptr;
}

// Sends descriptor 1 to the file; answers the saved descriptor to restore.
JNIEXPORT jint JNICALL Java_com_quoin_orv_test_TestEnv_redirectStdout(JNIEnv *env, jclass, jstring path) {
    Utf p(env, path);
    if (!p.c) return -1;
    std::fflush(stdout);
    int fd = ::open(p.c, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    int saved = ::fcntl(1, F_DUPFD_CLOEXEC, 10);
    ::dup2(fd, 1);
    ::close(fd);
    return saved;
}

JNIEXPORT void JNICALL Java_com_quoin_orv_test_TestEnv_restoreStdout(JNIEnv *, jclass, jint saved) {
    std::fflush(stdout);
    if (saved >= 0) {
        ::dup2(saved, 1);
        ::close(saved);
    }
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_test_TestEnv_openDescriptors(JNIEnv *, jclass) {
    return count_dir("/proc/self/fd");
}

// Bytes of the C heap in use: what malloc has handed out and not had back,
// in its arenas and in blocks mapped on their own.
JNIEXPORT jlong JNICALL Java_com_quoin_orv_test_TestEnv_nativeHeapInUse(JNIEnv *, jclass) {
    struct mallinfo2 m = ::mallinfo2();
    return static_cast<jlong>(m.uordblks + m.hblkhd);
}

// Makes descriptor fd inheritable (close-on-exec cleared) or not; answers
// whether it was inheritable before (1, 0), or -1 when it is not open.
JNIEXPORT jint JNICALL Java_com_quoin_orv_test_TestEnv_setInheritable(JNIEnv *, jclass, jint fd, jboolean on) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return -1;
    if (::fcntl(fd, F_SETFD, on ? flags & ~FD_CLOEXEC : flags | FD_CLOEXEC) != 0) return -1;
    return (flags & FD_CLOEXEC) ? 0 : 1;
}

// Puts an inheritable copy of fd at exactly `at` (free before); answers at,
// or -1.
JNIEXPORT jint JNICALL Java_com_quoin_orv_test_TestEnv_inheritableCopy(JNIEnv *, jclass, jint fd, jint at) {
    if (::fcntl(at, F_GETFD) >= 0) return -1;  // in use: never replace a descriptor of the JVM
    return ::dup2(fd, at) == at ? at : -1;
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_test_TestEnv_closeDescriptor(JNIEnv *, jclass, jint fd) {
    return ::close(fd);
}

// The descriptors a process holds, one line "N TARGET" each (TARGET what
// /proc/PID/fd/N links to), in increasing order; pid 0 for this process.
JNIEXPORT jstring JNICALL Java_com_quoin_orv_test_TestEnv_descriptorsOf(JNIEnv *env, jclass, jlong pid) {
    std::string dir = pid == 0 ? std::string("/proc/self/fd") : "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = opendir(dir.c_str());
    if (!d) return nullptr;
    std::vector<long> fds;
    int own = dirfd(d);
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.' && !(pid == 0 && std::strtol(e->d_name, nullptr, 10) == own))
            fds.push_back(std::strtol(e->d_name, nullptr, 10));
    closedir(d);
    std::sort(fds.begin(), fds.end());
    std::string out;
    for (long fd : fds) {
        char target[4096];
        ssize_t n = ::readlink((dir + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (n < 0) continue;  // closed meanwhile
        target[n] = '\0';
        out += std::to_string(fd) + " " + target + "\n";
    }
    return env->NewStringUTF(out.c_str());
}

// Child processes of this process, zombies included.
JNIEXPORT jint JNICALL Java_com_quoin_orv_test_TestEnv_childProcesses(JNIEnv *, jclass) {
    DIR *d = opendir("/proc");
    if (!d) return -1;
    int n = 0;
    pid_t self = ::getpid();
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::string path = std::string("/proc/") + e->d_name + "/stat";
        FILE *f = std::fopen(path.c_str(), "r");
        if (!f) continue;
        char buf[1024];
        size_t len = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[len] = '\0';
        const char *close = std::strrchr(buf, ')');
        int ppid = 0;
        char state = 0;
        if (close && std::sscanf(close + 1, " %c %d", &state, &ppid) == 2 && ppid == self) ++n;
    }
    closedir(d);
    return n;
}

}  // extern "C"
