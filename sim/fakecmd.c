/*
 * The fake status commands, remote shell and remote copy of a simulated
 * cluster root, as one small compiled program.
 *
 * The generator compiles this file once (it keeps the program in a cache),
 * copies it to ROOT/sim/lib/fakecmd and writes every fake command as a
 * two-line shell wrapper that execs it with the command's name first:
 *     ROOT/sim/lib/fakecmd NAME ARG...
 * ROOT is the program's own path (argv[0], as the wrapper names it) less
 * "/sim/lib/fakecmd". A run starts no interpreter: it reads what the root
 * keeps at the moment it runs, so a test may change a node's files between
 * two queries.
 *
 * Every run but the nodes' cat appends one JSON line to ROOT/sim/calls.log:
 *     {"cmd": NAME, "node": NODE, "argv": [ARG, ...], "ppid": PID}
 * (strings as Python's json.dumps writes them: ASCII only, a byte that is
 * not UTF-8 as the surrogate \udcXX), so a test can prove that a value
 * arrived as one argument, and which process started the command.
 *
 * A command with no behaviour of its own prints what the root keeps for the
 * node it "runs on" ($NODE, or the local node when NODE is unset), in
 * ROOT/sim/nodes/<node>/<key>.*, <key> the command name and its arguments
 * (arg_key):
 *     <key>.out   bytes written to standard output (nothing when missing)
 *     <key>.err   bytes written to standard error
 *     <key>.rc    exit status (decimal; 0 when missing)
 *     <key>.hang  sleep this many seconds first (a command that hangs)
 *     <key>.fault how the run misbehaves around its output (see "Faults")
 *
 * The shared naming rules (escape, arg_key, the node directories) are also
 * in sim/fakecmd.py, which the generator uses to write these files; a unit
 * of the sim suite checks that both agree.
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <pwd.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

/* ---- Growing byte strings ------------------------------------------------ */

typedef struct {
    char *p;
    size_t n, cap;
} Buf;

static void oom(void) {
    static const char msg[] = "fakecmd: out of memory\n";
    if (write(2, msg, sizeof msg - 1) < 0) _exit(1);
    _exit(1);
}

static void buf_add(Buf *b, const void *s, size_t n) {
    if (b->n + n + 1 > b->cap) {
        size_t cap = b->cap ? b->cap : 64;
        while (cap < b->n + n + 1) cap *= 2;
        char *p = realloc(b->p, cap);
        if (!p) oom();
        b->p = p;
        b->cap = cap;
    }
    memcpy(b->p + b->n, s, n);
    b->n += n;
    b->p[b->n] = '\0';
}

static void buf_adds(Buf *b, const char *s) { buf_add(b, s, strlen(s)); }
static void buf_addc(Buf *b, char c) { buf_add(b, &c, 1); }

static void buf_printf(Buf *b, const char *fmt, ...) {
    char tmp[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    if (n > 0) buf_add(b, tmp, (size_t)n < sizeof tmp ? (size_t)n : sizeof tmp - 1);
}

static const char *buf_str(Buf *b) {
    if (!b->p) buf_add(b, "", 0);
    return b->p;
}

/* ---- Output --------------------------------------------------------------- */

/* Writes all bytes; -1 when the stream is gone (SIGPIPE is ignored). */
static int write_all(int fd, const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

static void say(const char *fmt, ...) {
    Buf b = {0};
    char tmp[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    if (n > 0) buf_add(&b, tmp, (size_t)n < sizeof tmp ? (size_t)n : sizeof tmp - 1);
    write_all(2, b.p, b.n);
    free(b.p);
}

/* ---- Files ---------------------------------------------------------------- */

/* The whole file into b; 0, or -1 with errno when it cannot be read. */
static int read_file(const char *path, Buf *b) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char tmp[65536];
    for (;;) {
        ssize_t r = read(fd, tmp, sizeof tmp);
        if (r < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            close(fd);
            errno = e;
            return -1;
        }
        if (r == 0) break;
        buf_add(b, tmp, (size_t)r);
    }
    close(fd);
    buf_str(b);
    return 0;
}

static int exists(const char *path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

/* ---- The root and its naming rules ---------------------------------------- */

static char *ROOT;

static int safe_char(unsigned char c) { return isalnum(c) || c == '.' || c == '_' || c == '-'; }

/* A file-name-safe form of any bytes: a byte outside [A-Za-z0-9._-] becomes
 * %XX, and so do the dots of "." and "..". */
static void escape(Buf *out, const char *s) {
    if (strcmp(s, ".") == 0 || strcmp(s, "..") == 0 || !*s) {
        if (!*s) buf_adds(out, "%00");
        for (; *s; ++s) buf_adds(out, "%2E");
        return;
    }
    for (; *s; ++s) {
        unsigned char c = (unsigned char)*s;
        if (safe_char(c))
            buf_addc(out, (char)c);
        else
            buf_printf(out, "%%%02X", c);
    }
}

/* The file key of one run: the command name, then each argument with its
 * leading dashes removed, joined by '-'. */
static void arg_key(Buf *out, const char *cmd, char **args, int n) {
    buf_adds(out, cmd);
    for (int i = 0; i < n; ++i) {
        const char *a = args[i];
        while (*a == '-') ++a;
        buf_addc(out, '-');
        escape(out, *a ? a : args[i]);
    }
}

static void node_dir(Buf *out, const char *node) {
    buf_adds(out, ROOT);
    buf_adds(out, "/sim/nodes/");
    escape(out, node);
}

static char *local_node_name(void) {
    Buf path = {0}, b = {0};
    buf_adds(&path, ROOT);
    buf_adds(&path, "/sim/local_node");
    if (read_file(path.p, &b) == 0) {
        while (b.n > 0 && b.p[b.n - 1] == '\n') b.p[--b.n] = '\0';
        free(path.p);
        return b.p;
    }
    free(path.p);
    struct utsname u;
    uname(&u);
    return strdup(u.nodename);
}

static const char *current_node(void) {
    static char *node;
    if (!node) {
        const char *env = getenv("NODE");
        node = env && *env ? strdup(env) : local_node_name();
        if (!node) oom();
    }
    return node;
}

/* ---- JSON ----------------------------------------------------------------- */

/* A string as Python's json.dumps(ensure_ascii=True) writes the str that
 * the bytes decode to under surrogateescape. */
static void json_string(Buf *out, const char *s) {
    const unsigned char *p = (const unsigned char *)s;
    buf_addc(out, '"');
    while (*p) {
        unsigned c = *p;
        if (c < 0x80) {
            switch (c) {
            case '"':
                buf_adds(out, "\\\"");
                break;
            case '\\':
                buf_adds(out, "\\\\");
                break;
            case '\n':
                buf_adds(out, "\\n");
                break;
            case '\r':
                buf_adds(out, "\\r");
                break;
            case '\t':
                buf_adds(out, "\\t");
                break;
            case '\b':
                buf_adds(out, "\\b");
                break;
            case '\f':
                buf_adds(out, "\\f");
                break;
            default:
                if (c < 0x20 || c == 0x7f)
                    buf_printf(out, "\\u%04x", c);
                else
                    buf_addc(out, (char)c);
            }
            ++p;
            continue;
        }
        /* One well-formed UTF-8 sequence, or one escaped byte. */
        int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        if (c >= 0xF5) len = 0;
        uint32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        int ok = len > 0;
        for (int i = 1; ok && i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                ok = 0;
            else
                cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = 0;
        if (!ok) {
            buf_printf(out, "\\udc%02x", c);
            ++p;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            buf_printf(out, "\\u%04x\\u%04x", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
        } else {
            buf_printf(out, "\\u%04x", cp);
        }
        p += len;
    }
    buf_addc(out, '"');
}

/* A small reader for the JSON the root keeps (hosts.json, the .fault
 * objects): values are read whole; strings become bytes (a \udcXX surrogate
 * the byte it stands for, as surrogateescape encodes it). */
enum { J_NULL, J_BOOL, J_NUM, J_STR, J_ARR, J_OBJ };

typedef struct Json {
    int type;
    double num;
    Buf str;
    int n;       /* members of an array or object */
    char **keys; /* object keys (NUL-terminated bytes) */
    struct Json **vals;
} Json;

typedef struct {
    const char *p, *end;
    int depth;
} JsonIn;

static void skip_ws(JsonIn *in) {
    while (in->p < in->end && (*in->p == ' ' || *in->p == '\t' || *in->p == '\n' || *in->p == '\r')) ++in->p;
}

static int hex4(JsonIn *in, unsigned *v) {
    if (in->end - in->p < 4) return -1;
    *v = 0;
    for (int i = 0; i < 4; ++i) {
        char c = in->p[i];
        *v <<= 4;
        if (c >= '0' && c <= '9')
            *v |= (unsigned)(c - '0');
        else if (c >= 'a' && c <= 'f')
            *v |= (unsigned)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            *v |= (unsigned)(c - 'A' + 10);
        else
            return -1;
    }
    in->p += 4;
    return 0;
}

static void utf8(Buf *b, unsigned cp) {
    if (cp >= 0xDC80 && cp <= 0xDCFF) {
        buf_addc(b, (char)(cp - 0xDC00));
        return;
    }
    if (cp < 0x80)
        buf_addc(b, (char)cp);
    else if (cp < 0x800) {
        buf_addc(b, (char)(0xC0 | cp >> 6));
        buf_addc(b, (char)(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        buf_addc(b, (char)(0xE0 | cp >> 12));
        buf_addc(b, (char)(0x80 | ((cp >> 6) & 0x3F)));
        buf_addc(b, (char)(0x80 | (cp & 0x3F)));
    } else {
        buf_addc(b, (char)(0xF0 | cp >> 18));
        buf_addc(b, (char)(0x80 | ((cp >> 12) & 0x3F)));
        buf_addc(b, (char)(0x80 | ((cp >> 6) & 0x3F)));
        buf_addc(b, (char)(0x80 | (cp & 0x3F)));
    }
}

static int json_str_body(JsonIn *in, Buf *b) {
    ++in->p; /* the opening quote */
    while (in->p < in->end) {
        char c = *in->p++;
        if (c == '"') {
            buf_str(b);
            return 0;
        }
        if ((unsigned char)c < 0x20) return -1;
        if (c != '\\') {
            buf_addc(b, c);
            continue;
        }
        if (in->p >= in->end) return -1;
        c = *in->p++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            buf_addc(b, c);
            break;
        case 'n':
            buf_addc(b, '\n');
            break;
        case 'r':
            buf_addc(b, '\r');
            break;
        case 't':
            buf_addc(b, '\t');
            break;
        case 'b':
            buf_addc(b, '\b');
            break;
        case 'f':
            buf_addc(b, '\f');
            break;
        case 'u': {
            unsigned v, lo;
            if (hex4(in, &v)) return -1;
            if (v >= 0xD800 && v <= 0xDBFF && in->end - in->p >= 6 && in->p[0] == '\\' && in->p[1] == 'u') {
                JsonIn save = *in;
                in->p += 2;
                if (hex4(in, &lo) == 0 && lo >= 0xDC00 && lo <= 0xDFFF) {
                    v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                } else {
                    *in = save;
                }
            }
            utf8(b, v);
            break;
        }
        default:
            return -1;
        }
    }
    return -1;
}

static Json *json_value(JsonIn *in);

static Json *json_new(int type) {
    Json *j = calloc(1, sizeof *j);
    if (!j) oom();
    j->type = type;
    return j;
}

static void json_push(Json *j, char *key, Json *val) {
    char **keys = realloc(j->keys, (size_t)(j->n + 1) * sizeof *keys);
    Json **vals = realloc(j->vals, (size_t)(j->n + 1) * sizeof *vals);
    if (!keys || !vals) oom();
    j->keys = keys;
    j->vals = vals;
    j->keys[j->n] = key;
    j->vals[j->n] = val;
    ++j->n;
}

static Json *json_value(JsonIn *in) {
    skip_ws(in);
    if (in->p >= in->end || ++in->depth > 64) return NULL;
    Json *j = NULL;
    char c = *in->p;
    if (c == '{' || c == '[') {
        int obj = c == '{';
        j = json_new(obj ? J_OBJ : J_ARR);
        ++in->p;
        skip_ws(in);
        if (in->p < in->end && *in->p == (obj ? '}' : ']')) {
            ++in->p;
            goto done;
        }
        for (;;) {
            char *key = NULL;
            skip_ws(in);
            if (obj) {
                Buf k = {0};
                if (in->p >= in->end || *in->p != '"' || json_str_body(in, &k)) return NULL;
                key = k.p;
                skip_ws(in);
                if (in->p >= in->end || *in->p != ':') return NULL;
                ++in->p;
            }
            Json *v = json_value(in);
            if (!v) return NULL;
            json_push(j, key, v);
            skip_ws(in);
            if (in->p < in->end && *in->p == ',') {
                ++in->p;
                continue;
            }
            if (in->p < in->end && *in->p == (obj ? '}' : ']')) {
                ++in->p;
                break;
            }
            return NULL;
        }
    } else if (c == '"') {
        j = json_new(J_STR);
        if (json_str_body(in, &j->str)) return NULL;
    } else if (in->end - in->p >= 4 && memcmp(in->p, "true", 4) == 0) {
        j = json_new(J_BOOL);
        j->num = 1;
        in->p += 4;
    } else if (in->end - in->p >= 5 && memcmp(in->p, "false", 5) == 0) {
        j = json_new(J_BOOL);
        in->p += 5;
    } else if (in->end - in->p >= 4 && memcmp(in->p, "null", 4) == 0) {
        j = json_new(J_NULL);
        in->p += 4;
    } else {
        char tmp[64];
        size_t n = 0;
        while (in->p + n < in->end && n < sizeof tmp - 1 && strchr("+-0123456789.eE", in->p[n])) ++n;
        if (n == 0) return NULL;
        memcpy(tmp, in->p, n);
        tmp[n] = '\0';
        char *end;
        j = json_new(J_NUM);
        j->num = strtod(tmp, &end);
        if (*end) return NULL;
        in->p += n;
    }
done:
    --in->depth;
    return j;
}

/* The whole text as one JSON value, or NULL. */
static Json *json_parse(const Buf *b) {
    JsonIn in = {b->p, b->p + b->n, 0};
    if (!b->p) return NULL;
    Json *j = json_value(&in);
    skip_ws(&in);
    return j && in.p == in.end ? j : NULL;
}

static Json *json_get(const Json *obj, const char *key) {
    if (!obj || obj->type != J_OBJ) return NULL;
    Json *found = NULL; /* the last of repeated keys, as Python keeps it */
    for (int i = 0; i < obj->n; ++i)
        if (strcmp(obj->keys[i], key) == 0) found = obj->vals[i];
    return found;
}

/* Python's truth of a value. */
static int json_truthy(const Json *j) {
    if (!j) return 0;
    switch (j->type) {
    case J_BOOL:
    case J_NUM:
        return j->num != 0;
    case J_STR:
        return j->str.n > 0;
    case J_ARR:
    case J_OBJ:
        return j->n > 0;
    default:
        return 0;
    }
}

/* A number, or a string that reads as one; fallback otherwise. */
static double json_number(const Json *j, double fallback) {
    if (!j) return fallback;
    if (j->type == J_NUM || j->type == J_BOOL) return j->num;
    if (j->type == J_STR && j->str.n) {
        char *end;
        double v = strtod(j->str.p, &end);
        while (*end == ' ' || *end == '\t' || *end == '\n') ++end;
        if (!*end) return v;
    }
    return fallback;
}

/* ---- The call log ----------------------------------------------------------- */

static void log_call(const char *cmd, char **args, int n) {
    Buf line = {0}, path = {0};
    buf_adds(&line, "{\"cmd\": ");
    json_string(&line, cmd);
    buf_adds(&line, ", \"node\": ");
    json_string(&line, current_node());
    buf_adds(&line, ", \"argv\": [");
    for (int i = 0; i < n; ++i) {
        if (i) buf_adds(&line, ", ");
        json_string(&line, args[i]);
    }
    buf_printf(&line, "], \"ppid\": %ld}\n", (long)getppid());
    buf_adds(&path, ROOT);
    buf_adds(&path, "/sim/calls.log");
    /* One write on an O_APPEND descriptor: lines of concurrent runs never mix. */
    int fd = open(path.p, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        write_all(fd, line.p, line.n);
        close(fd);
    }
    free(line.p);
    free(path.p);
}

/* ---- Time and children ------------------------------------------------------- */

static void sleep_seconds(double s) {
    if (!(s > 0)) return;
    if (s > 1e9) s = 1e9;
    struct timespec ts = {(time_t)s, (long)((s - floor(s)) * 1e9)};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {
    }
}

/* What a child does before it execs: the signals as a fresh process has them. */
static void child_signals(void) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, NULL);
    signal(SIGPIPE, SIG_DFL);
}

/* A status as Python's sys.exit(subprocess return code) gives it. */
static int status_code(int ws) {
    if (WIFEXITED(ws)) return WEXITSTATUS(ws);
    if (WIFSIGNALED(ws)) return (-WTERMSIG(ws)) & 0xff;
    return 1;
}

static int wait_child(pid_t pid) {
    int ws;
    while (waitpid(pid, &ws, 0) < 0)
        if (errno != EINTR) return -1;
    return ws;
}

/* ---- Kept output and faults ----------------------------------------------- */
/*
 * ROOT/sim/nodes/<node>/<key>.fault holds a JSON object; every member is
 * optional and they act in this order:
 *   "before": {"text": T, "bytes": N}  T repeated up to N bytes, before the
 *             kept output (T without a newline makes one endless line; the
 *             size bounds it, as a real stream would block the reader)
 *   "after":  the same, after the kept output
 *   "close":  true: standard output is closed, the run goes on
 *   "linger": seconds to sleep after that, with the output closed or open
 *   "signal": a name ("KILL", "SEGV", "TERM", ...) or number: the run then
 *             kills itself with it (no core file is written)
 * A file that is not a JSON object is no fault.
 */

static Json *read_fault(const char *base) {
    Buf path = {0}, raw = {0};
    buf_adds(&path, base);
    buf_adds(&path, ".fault");
    int rc = read_file(path.p, &raw);
    free(path.p);
    if (rc != 0) return NULL;
    Json *j = json_parse(&raw);
    return j && j->type == J_OBJ ? j : NULL;
}

/* spec["text"] repeated up to spec["bytes"] bytes, in blocks. */
static void flood(const Json *spec) {
    if (!spec || spec->type != J_OBJ) return;
    const Json *t = json_get(spec, "text");
    const char *text = t && t->type == J_STR && t->str.n ? t->str.p : "x";
    size_t tlen = t && t->type == J_STR && t->str.n ? t->str.n : 1;
    double want = json_number(json_get(spec, "bytes"), 0);
    if (!(want > 0)) return;
    unsigned long long left = (unsigned long long)want;
    Buf block = {0};
    size_t reps = 65536 / tlen ? 65536 / tlen : 1;
    for (size_t i = 0; i < reps; ++i) buf_add(&block, text, tlen);
    while (left > 0) {
        size_t piece = left < block.n ? (size_t)left : block.n;
        if (write_all(1, block.p, piece) < 0) break; /* the reader left */
        left -= piece;
    }
    free(block.p);
}

static const struct {
    const char *name;
    int sig;
} SIGNALS[] = {
    {"HUP", SIGHUP},       {"INT", SIGINT},   {"QUIT", SIGQUIT},   {"ILL", SIGILL},   {"TRAP", SIGTRAP},
    {"ABRT", SIGABRT},     {"IOT", SIGIOT},   {"BUS", SIGBUS},     {"FPE", SIGFPE},   {"KILL", SIGKILL},
    {"USR1", SIGUSR1},     {"SEGV", SIGSEGV}, {"USR2", SIGUSR2},   {"PIPE", SIGPIPE}, {"ALRM", SIGALRM},
    {"TERM", SIGTERM},     {"CHLD", SIGCHLD}, {"CONT", SIGCONT},   {"STOP", SIGSTOP}, {"TSTP", SIGTSTP},
    {"TTIN", SIGTTIN},     {"TTOU", SIGTTOU}, {"URG", SIGURG},     {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ},
    {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"WINCH", SIGWINCH}, {"IO", SIGIO},     {"SYS", SIGSYS},
};

/* A signal's name ("KILL", "SIGKILL", "kill") or number; 0 when unknown. */
static int signal_of(const Json *j) {
    if (j->type == J_NUM || j->type == J_BOOL) return (int)j->num;
    if (j->type != J_STR) return 0;
    char name[32];
    size_t n = 0;
    for (const char *s = j->str.p; *s && n < sizeof name - 1; ++s) name[n++] = (char)toupper((unsigned char)*s);
    name[n] = '\0';
    const char *bare = strncmp(name, "SIG", 3) == 0 ? name + 3 : name;
    for (size_t i = 0; i < sizeof SIGNALS / sizeof SIGNALS[0]; ++i)
        if (strcmp(SIGNALS[i].name, bare) == 0) return SIGNALS[i].sig;
    return 0;
}

static void misbehave(const Json *fault) {
    if (!fault) return;
    flood(json_get(fault, "after"));
    if (json_truthy(json_get(fault, "close"))) {
        /* /dev/null in place of the pipe: the reader sees the end of the
         * output while this run goes on. */
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            close(devnull);
        }
    }
    sleep_seconds(json_number(json_get(fault, "linger"), 0));
    const Json *sj = json_get(fault, "signal");
    if (sj && sj->type != J_NULL) {
        int sig = signal_of(sj);
        if (sig <= 0) {
            say("fakecmd: unknown signal in fault\n");
            _exit(1);
        }
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        sigprocmask(SIG_UNBLOCK, &set, NULL);
        kill(getpid(), sig);
        sleep_seconds(60); /* a signal that does not end the run: end it here */
        _exit(1);
    }
}

/* Default behaviour: print what the root keeps for this node and run. */
static int kept_output(const char *cmd, char **args, int n) {
    Buf base = {0};
    node_dir(&base, current_node());
    buf_addc(&base, '/');
    arg_key(&base, cmd, args, n);
    Buf path = {0}, data = {0};

    buf_adds(&path, base.p);
    buf_adds(&path, ".hang");
    if (read_file(path.p, &data) == 0) {
        char *s = data.p, *end;
        while (isspace((unsigned char)*s)) ++s;
        double seconds = *s ? strtod(s, &end) : 3600;
        if (*s) {
            while (isspace((unsigned char)*end)) ++end;
            if (*end || end == s) seconds = 3600;
        }
        sleep_seconds(seconds);
    }

    Json *fault = read_fault(base.p);
    flood(json_get(fault, "before"));

    path.n = 0;
    data.n = 0;
    buf_adds(&path, base.p);
    buf_adds(&path, ".out");
    if (read_file(path.p, &data) == 0 && data.n && write_all(1, data.p, data.n) < 0) {
        say("fakecmd: %s: standard output: %s\n", cmd, strerror(errno));
        return 1;
    }
    misbehave(fault);

    path.n = 0;
    data.n = 0;
    buf_adds(&path, base.p);
    buf_adds(&path, ".err");
    if (read_file(path.p, &data) == 0 && data.n) write_all(2, data.p, data.n);

    path.n = 0;
    data.n = 0;
    buf_adds(&path, base.p);
    buf_adds(&path, ".rc");
    if (read_file(path.p, &data) != 0) return 0;
    char *s = data.p, *end;
    errno = 0;
    long v = strtol(s, &end, 10);
    while (isspace((unsigned char)*end)) ++end;
    if (end == s || *end || errno) return 1;
    return (int)(v & 0xff);
}

/* ---- waitcap --------------------------------------------------------------- */

/* waitcap -q SECONDS COMMAND [ARG...]: runs the command in a process group
 * of its own; when it has not ended after SECONDS, kills the whole group and
 * exits 1. Exits 0 only when the command ended in time with status 0. */
static int waitcap(const char *cmd, char **args, int n) {
    if (n < 3 || strcmp(args[0], "-q") != 0) {
        say("usage: waitcap -q SECONDS COMMAND [ARG...]\n");
        return 2;
    }
    char *end;
    double limit = strtod(args[1], &end);
    while (isspace((unsigned char)*end)) ++end;
    if (end == args[1] || *end || isnan(limit)) {
        say("waitcap: bad time limit\n");
        return 2;
    }
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old);
    int report[2];
    if (pipe2(report, O_CLOEXEC) < 0) return 127;
    pid_t pid = fork();
    if (pid < 0) {
        say("waitcap: %s\n", strerror(errno));
        return 127;
    }
    if (pid == 0) {
        close(report[0]);
        setsid();
        child_signals();
        execvp(args[2], args + 2);
        int e = errno;
        if (write(report[1], &e, sizeof e) < 0) _exit(127);
        _exit(127);
    }
    close(report[1]);
    int e = 0;
    ssize_t got;
    while ((got = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == (ssize_t)sizeof e) {
        wait_child(pid);
        say("waitcap: %s: %s\n", args[2], strerror(e));
        return 127;
    }
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    double d = limit > 1e9 ? 1e9 : limit;
    deadline.tv_sec += (time_t)floor(d);
    deadline.tv_nsec += (long)((d - floor(d)) * 1e9);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        int ws;
        pid_t r = waitpid(pid, &ws, WNOHANG);
        if (r == pid) return WIFEXITED(ws) ? WEXITSTATUS(ws) : 1;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        double left = (double)(deadline.tv_sec - now.tv_sec) + (double)(deadline.tv_nsec - now.tv_nsec) / 1e9;
        if (left <= 0) break;
        struct timespec ts = {(time_t)left, (long)((left - floor(left)) * 1e9)};
        sigtimedwait(&chld, NULL, &ts);
    }
    kill(-pid, SIGKILL);
    wait_child(pid);
    return 1;
}

/* ---- The other nodes --------------------------------------------------------- */

/* The node a remote shell reaches by this name (an HA host address or a node
 * name, ROOT/sim/hosts.json), or NULL with the message. */
static const char *remote_node(const char *host) {
    Buf path = {0}, raw = {0};
    buf_adds(&path, ROOT);
    buf_adds(&path, "/sim/hosts.json");
    Json *hosts = read_file(path.p, &raw) == 0 ? json_parse(&raw) : NULL;
    free(path.p);
    const Json *node = json_get(hosts, host);
    if (!node || node->type != J_STR) {
        say("%s: unknown host\n", host);
        return NULL;
    }
    return node->str.p;
}

static int unreachable(const char *node) {
    Buf path = {0};
    node_dir(&path, node);
    buf_adds(&path, "/unreachable");
    int r = exists(path.p);
    free(path.p);
    return r;
}

/* The user a remote command runs as when none is named: this user, as the
 * real tools have it. */
static const char *local_user(void) {
    struct passwd *pw = getpwuid(geteuid());
    return pw ? pw->pw_name : "root";
}

/* A remote user other than this one is refused, as the other node's remote
 * shell daemon refuses a user it does not trust; the call log keeps the
 * words that named it. */
static int refused_user(const char *user, const char *host) {
    if (strcmp(user, local_user()) == 0) return 0;
    say("%s: %s: Permission denied.\n", host, user);
    return 1;
}

/* The node that a remote command for the host reaches as the user (NULL:
 * this user), or NULL with the message the real client prints. */
static const char *reach_node(const char *host, const char *user) {
    const char *node = remote_node(host);
    if (!node) return NULL;
    if (user && refused_user(user, host)) return NULL;
    if (unreachable(node)) {
        say("%s: Connection refused\n", host);
        return NULL;
    }
    return node;
}

/* The environment of a command run on the node: NODE names the node, and
 * the node's own commands (ROOT/sim/node-bin: a cat that reads the node's
 * copies of files) come first on PATH, then the fake commands. Called in
 * the child. */
static void node_env(const char *node) {
    Buf path = {0};
    buf_adds(&path, ROOT);
    buf_adds(&path, "/sim/node-bin:");
    buf_adds(&path, ROOT);
    buf_adds(&path, "/sim/bin:");
    const char *old = getenv("PATH");
    buf_adds(&path, old ? old : "/usr/bin:/bin");
    setenv("NODE", node, 1);
    setenv("PATH", path.p, 1);
}

/* Runs LINE through /bin/sh -c on the node (its stdout to out_fd when it
 * is not -1); the pid. */
static pid_t node_shell(const char *node, const char *line, int out_fd) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (node) node_env(node);
    if (out_fd >= 0) {
        dup2(out_fd, 1);
        close(out_fd);
    }
    child_signals();
    execl("/bin/sh", "sh", "-c", line, (char *)NULL);
    _exit(127);
}

/* The file a path names on the node: its overlay copy when the node has
 * one, else the path itself. */
static char *overlay_path(const char *node, const char *path) {
    size_t rl = strlen(ROOT);
    if (strncmp(path, ROOT, rl) == 0 && path[rl] == '/') {
        Buf c = {0};
        node_dir(&c, node);
        buf_adds(&c, "/root");
        buf_adds(&c, path + rl);
        if (exists(c.p)) return c.p;
        free(c.p);
    }
    return strdup(path);
}

/* rsh [-n] [-l USER] HOST COMMAND...: joins the words of COMMAND with
 * blanks and has /bin/sh read them, as the other node's shell does, with
 * the node's environment. */
static int rsh(const char *cmd, char **args, int n) {
    const char *user = NULL;
    int i = 0;
    while (i < n && args[i][0] == '-') {
        if (strcmp(args[i], "-l") == 0 && i + 1 < n) user = args[++i];
        ++i;
    }
    if (i >= n) {
        say("usage: rsh HOST COMMAND\n");
        return 1;
    }
    const char *host = args[i++];
    const char *node = reach_node(host, user);
    if (!node) return 1;
    if (i >= n) return 1;
    Buf line = {0};
    for (int k = i; k < n; ++k) {
        if (k > i) buf_addc(&line, ' ');
        buf_adds(&line, args[k]);
    }
    pid_t pid = node_shell(node, line.p, -1);
    if (pid < 0) return 1;
    int ws = wait_child(pid);
    return ws < 0 ? 1 : status_code(ws);
}

/* cat FILE... on a node: each file as the node has it (its overlay copy
 * when it keeps one), as GNU cat reports a file it cannot read. */
static int node_cat(const char *cmd, char **args, int n) {
    const char *node = current_node();
    int rc = 0;
    for (int i = 0; i < n; ++i) {
        char *p = overlay_path(node, args[i]);
        Buf data = {0};
        if (read_file(p, &data) == 0) {
            write_all(1, data.p, data.n);
        } else {
            say("cat: %s: %s\n", args[i], strerror(errno));
            rc = 1;
        }
        free(p);
        free(data.p);
    }
    return rc;
}

/* rcp -f PATH...: the source side of a copy, run on the node by its shell.
 * Sends each file as the rcp protocol does: "C<mode> <size> <name>" and the
 * bytes, or a line "\1rcp: PATH: reason" for a file it cannot read. */
static int rcp_send(char **files, int n) {
    const char *node = current_node();
    int rc = 0;
    for (int i = 0; i < n; ++i) {
        char *p = overlay_path(node, files[i]);
        Buf data = {0}, out = {0};
        if (read_file(p, &data) == 0) {
            const char *slash = strrchr(files[i], '/');
            buf_printf(&out, "C0644 %zu ", data.n);
            buf_adds(&out, slash ? slash + 1 : files[i]);
            buf_addc(&out, '\n');
            buf_add(&out, data.p ? data.p : "", data.n);
        } else {
            buf_printf(&out, "\001rcp: ");
            buf_adds(&out, files[i]);
            buf_printf(&out, ": %s\n", strerror(errno));
            rc = 1;
        }
        write_all(1, out.p, out.n);
        free(p);
        free(data.p);
        free(out.p);
    }
    return rc;
}

/* The sink side: writes every file sent into the target (each one in turn,
 * as rcp does for a target that is no directory). The exit status. */
static int rcp_receive(FILE *in, const char *target) {
    int rc = 0;
    char *line = NULL;
    size_t cap = 0;
    ssize_t len;
    while ((len = getline(&line, &cap, in)) > 0) {
        if (line[0] == '\001') {
            write_all(2, line + 1, (size_t)len - 1);
            rc = 1;
            continue;
        }
        char *size_at = strchr(line, ' ');
        char *name_at = size_at ? strchr(size_at + 1, ' ') : NULL;
        char *end = NULL;
        unsigned long long size = size_at ? strtoull(size_at + 1, &end, 10) : 0;
        if (line[0] != 'C' || !name_at || end != name_at || line[len - 1] != '\n') {
            say("rcp: protocol error\n");
            free(line);
            return 1;
        }
        int fd = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            say("rcp: %s: %s\n", target, strerror(errno));
            rc = 1;
        }
        char tmp[65536];
        while (size > 0) {
            size_t want = size < sizeof tmp ? (size_t)size : sizeof tmp;
            size_t got = fread(tmp, 1, want, in);
            if (got == 0) break;
            if (fd >= 0) write_all(fd, tmp, got);
            size -= got;
        }
        if (fd >= 0) close(fd);
    }
    free(line);
    return rc;
}

/* Where an rcp argument names another node: the first ':', when no '/'
 * comes before it (a leading ':' is part of a local name); else NULL. */
static char *rcp_colon(char *arg) {
    if (*arg == ':') return NULL;
    for (char *p = arg; *p; ++p) {
        if (*p == ':') return p;
        if (*p == '/') return NULL;
    }
    return NULL;
}

/* A user name as the real rcp accepts it. */
static int user_name_ok(const char *user) {
    for (const char *s = user; *s; ++s)
        if (!isalnum((unsigned char)*s) && *s != '_' && *s != '-') return 0;
    return 1;
}

/* Copies one remote source HOST:PATH ([USER@]HOST) into the target: the
 * node's shell reads "rcp -f PATH", as the real rcp has it run there. */
static int rcp_from_node(char *source, char *colon, const char *target) {
    *colon = '\0';
    const char *path = *(colon + 1) ? colon + 1 : ".";
    char *host = source;
    const char *user = NULL;
    char *at = strchr(source, '@');
    if (at) {
        *at = '\0';
        user = *source ? source : NULL;
        host = at + 1;
        if (user && !user_name_ok(user)) {
            say("rcp: invalid user name %s\n", user);
            return 1;
        }
    }
    const char *node = reach_node(host, user);
    if (!node) return 1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) return 1;
    Buf line = {0};
    buf_adds(&line, "rcp -f ");
    buf_adds(&line, path);
    int out = dup(fds[1]); /* without close-on-exec: the child's stdout */
    pid_t pid = node_shell(node, line.p, out);
    close(out);
    close(fds[1]);
    free(line.p);
    if (pid < 0) {
        close(fds[0]);
        return 1;
    }
    FILE *in = fdopen(fds[0], "r");
    int got = in ? rcp_receive(in, target) : 1;
    if (in) fclose(in);
    int ws = wait_child(pid);
    return ws < 0 || status_code(ws) != 0 || got != 0;
}

/* rcp [-p] [[USER@]HOST:]SOURCE... TARGET: copies files. An argument is on
 * another node when a ':' comes before any '/' (the first ':' ends the
 * host); a local source is copied by this node's shell, "exec /bin/cp [-p]
 * SOURCE TARGET", as the real rcp does, so its words are shell words here. */
static int rcp(const char *cmd, char **args, int n) {
    char **files = calloc((size_t)n + 1, sizeof *files);
    if (!files) oom();
    int nf = 0, send = 0, keep = 0;
    for (int i = 0; i < n; ++i) {
        if (args[i][0] == '-') {
            if (strcmp(args[i], "-f") == 0) send = 1;
            if (strchr(args[i], 'p')) keep = 1;
        } else {
            files[nf++] = args[i];
        }
    }
    if (send) return rcp_send(files, nf);
    if (nf < 2) {
        say("usage: rcp SOURCE TARGET\n");
        return 1;
    }
    char *target = files[nf - 1];
    if (rcp_colon(target)) {
        say("rcp: copies to another node are not simulated\n");
        return 1;
    }
    int rc = 0;
    for (int i = 0; i < nf - 1; ++i) {
        char *colon = rcp_colon(files[i]);
        if (colon) {
            rc |= rcp_from_node(files[i], colon, target);
            continue;
        }
        Buf line = {0};
        buf_adds(&line, keep ? "exec /bin/cp -p " : "exec /bin/cp ");
        buf_adds(&line, files[i]);
        buf_addc(&line, ' ');
        buf_adds(&line, target);
        pid_t pid = node_shell(NULL, line.p, -1);
        free(line.p);
        int ws = pid < 0 ? -1 : wait_child(pid);
        if (ws < 0 || status_code(ws) != 0) rc = 1;
    }
    return rc;
}

/* ---- Entry ------------------------------------------------------------------ */

int main(int argc, char **argv) {
    if (argc < 2) {
        say("usage: fakecmd NAME [ARG...]\n");
        return 2;
    }
    /* ROOT/sim/lib/fakecmd -> ROOT */
    const char *self = argv[0];
    static const char tail[] = "/sim/lib/fakecmd";
    size_t sl = strlen(self), tl = sizeof tail - 1;
    if (self[0] != '/' || sl < tl || strcmp(self + sl - tl, tail) != 0) {
        say("fakecmd: run me as ROOT/sim/lib/fakecmd, not %s\n", self);
        return 2;
    }
    ROOT = strndup(self, sl - tl);
    if (!ROOT) oom();
    signal(SIGPIPE, SIG_IGN);

    const char *cmd = argv[1];
    char **args = argv + 2;
    int n = argc - 2;
    /* The stand-in of an ordinary tool on the other nodes (cat): what it
     * reads is the commands' business, so its runs are not logged. */
    if (strcmp(cmd, "cat") != 0) log_call(cmd, args, n);
    if (strcmp(cmd, "waitcap") == 0) return waitcap(cmd, args, n);
    if (strcmp(cmd, "rsh") == 0) return rsh(cmd, args, n);
    if (strcmp(cmd, "rcp") == 0) return rcp(cmd, args, n);
    if (strcmp(cmd, "cat") == 0) return node_cat(cmd, args, n);
    return kept_output(cmd, args, n);
}
