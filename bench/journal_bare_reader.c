/* The reference reader of the journal benchmark: the least a reader of the
 * journal does, a bare sd-journal loop. It follows the journal after a
 * cursor (waiting with sd_journal_wait when it reaches the end), reads the
 * fields that make a log message, writes each MESSAGE as a line to its
 * buffered standard output, and ends at the entry whose MESSAGE is the
 * marker.
 * Usage: journal_bare_reader CURSOR MARKER */
#include <stdio.h>
#include <string.h>
#include <systemd/sd-journal.h>

static const char *const fields[] = {"SYSLOG_IDENTIFIER", "SYSLOG_PID", "_PID", "_COMM",
                                     "SYSLOG_FACILITY", "PRIORITY", "_TRANSPORT"};

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    sd_journal *j;
    if (sd_journal_open(&j, SD_JOURNAL_LOCAL_ONLY) < 0) return 1;
    sd_journal_set_data_threshold(j, 1024 + sizeof "MESSAGE=");
    if (sd_journal_seek_cursor(j, argv[1]) < 0 || sd_journal_next(j) < 0) return 1;
    size_t marker = strlen(argv[2]);
    for (;;) {
        int r = sd_journal_next(j);
        if (r < 0) return 1;
        if (r == 0) {
            fflush(stdout);
            if (sd_journal_wait(j, (uint64_t)-1) < 0) return 1;
            continue;
        }
        const void *d;
        size_t n;
        for (size_t i = 0; i < sizeof fields / sizeof fields[0]; i++) (void)sd_journal_get_data(j, fields[i], &d, &n);
        if (sd_journal_get_data(j, "MESSAGE", &d, &n) < 0) continue;
        const char *text = (const char *)d + 8;
        n -= 8;
        fwrite(text, 1, n, stdout);
        putchar('\n');
        if (n == marker && memcmp(text, argv[2], n) == 0) break;
    }
    fflush(stdout);
    sd_journal_close(j);
    return 0;
}
