/* The reference reader of the journal benchmark: the least a reader of the
 * journal does, a bare sd-journal loop. It follows the journal after a
 * cursor (waiting with sd_journal_wait when it reaches the end), reads the
 * fields that make a log message in one pass over each entry, as the
 * library's reader does, writes each MESSAGE as a line to its
 * buffered standard output, and ends at the entry whose MESSAGE is the
 * marker.
 * Usage: journal_bare_reader CURSOR MARKER */
#include <stdio.h>
#include <string.h>
#include <systemd/sd-journal.h>

static const char *const fields[] = {"SYSLOG_IDENTIFIER", "SYSLOG_PID", "_PID",      "_COMM",
                                     "SYSLOG_FACILITY",   "PRIORITY",   "_TRANSPORT"};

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
        /* Every field in one pass, as the library's reader reads them. */
        const void *d;
        size_t n;
        const char *text = NULL;
        size_t text_size = 0, kept = 0;
        sd_journal_restart_data(j);
        while (sd_journal_enumerate_data(j, &d, &n) > 0) {
            if (n > 8 && memcmp(d, "MESSAGE=", 8) == 0) {
                text = (const char *)d + 8;
                text_size = n - 8;
                continue;
            }
            for (size_t i = 0; i < sizeof fields / sizeof fields[0]; i++) {
                size_t len = strlen(fields[i]);
                if (n > len && memcmp(d, fields[i], len) == 0 && ((const char *)d)[len] == '=') kept += n;
            }
        }
        (void)kept;
        if (text == NULL) continue;
        n = text_size;
        fwrite(text, 1, n, stdout);
        putchar('\n');
        if (n == marker && memcmp(text, argv[2], n) == 0) break;
    }
    fflush(stdout);
    sd_journal_close(j);
    return 0;
}
