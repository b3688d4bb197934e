// Native helpers of the JVM tests only (liborvadm_testenv.so, never part of
// the product): the process environment the library reads, native standard
// output, counts of descriptors and child processes, and the C heap in use.
#include <dirent.h>
#include <fcntl.h>
#include <jni.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
