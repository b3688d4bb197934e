/* Sends one message with syslog(3): syslog_send IDENT FACILITY LEVEL TEXT,
   FACILITY and LEVEL as numbers (LOG_LOCAL3 is 19, LOG_WARNING 4). The
   message carries the sender's PID. */
#include <stdio.h>
#include <stdlib.h>
#include <syslog.h>

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: syslog_send IDENT FACILITY LEVEL TEXT\n");
        return 2;
    }
    openlog(argv[1], LOG_PID | LOG_NDELAY, atoi(argv[2]) << 3);
    syslog(atoi(argv[3]), "%s", argv[4]);
    closelog();
    return 0;
}
