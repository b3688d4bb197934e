// Preloaded into every program the benchmark JVM's children start (the
// spawn counter hands it on through LD_PRELOAD): each program that starts
// appends one byte to the file ORVADM_EXEC_LOG names, so the file's size
// counts the programs a walk ran, its shells, pipes and remote sides
// included, where the spawn counter sees only the JVM's own children.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void count_program() {
    const char *log = getenv("ORVADM_EXEC_LOG");
    if (log == nullptr || *log == '\0') return;
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t ignored = write(fd, "x", 1);
    (void)ignored;
    close(fd);
}

}  // namespace
