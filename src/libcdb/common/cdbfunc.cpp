// The configuration database reader: key/value lines read straight from a
// descriptor, comments, and values that refer to other keys.
//
// The reader's position is the descriptor's file offset. Every operation
// starts at the offset the descriptor holds and leaves it just after the
// last line it took, so code that notes and restores the offset (reference
// resolution does) sees exactly the position a line-at-a-time reader would.
//
// Speed: rather than one read and one seek per line, an operation reads the
// file in blocks with pread and cuts lines out of the block, then sets the
// descriptor offset once before it returns. The block is dropped when the
// operation ends, so nothing read by one call is reused by the next: every
// lookup sees the file as it is now.
//
// Lines longer than CDB_LINE_MAX bytes (newline not counted): the line
// buffer keeps the first CDB_LINE_MAX bytes and the rest of the line, up to
// and including its newline, is skipped, so the tail of a long line is never
// read as a line of its own and a long value cannot plant a key. If the
// skipped tail holds only whitespace (which trimming would remove anyway)
// the line is read as usual. Otherwise a comment line is still skipped, and
// any other line is malformed and gives CDB_SYNTAX like a line without a
// colon: returning its first CDB_LINE_MAX bytes as the value would hand the
// caller a silently cut value as a success. As with any syntax error the
// position stays after the whole line, so cdbnmatch and cdbread continue
// behind it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>

#include "libcdb/common/cdb_reader.hpp"
#include "orvadm/cdb.h"

namespace {

constexpr std::size_t kLineMax = CDB_LINE_MAX;
constexpr std::size_t kBlockSize = std::size_t{32} * 1024;
// Lookups made for one reference resolution.
constexpr int kMaxReferenceLookups = 8;

// The handle that cdbopen hands out is the first member of this record; the
// read-ahead block and the working position live behind it.
struct Reader {
    cdb_handle_t handle;
    off_t pos;          // position during an operation
    off_t block_start;  // file offset of block[0]
    std::size_t block_len;
    char line[kLineMax + 1];
    char block[kBlockSize];
};
static_assert(std::is_standard_layout_v<Reader>, "the handle must be the first member");

Reader &reader_of(cdb_handle_t *handle) { return *reinterpret_cast<Reader *>(handle); }

bool is_open(const cdb_handle_t *handle) { return handle != nullptr && handle->tag == CDB_OPEN_TAG; }

// Whitespace of the file format: space, tab, newline, vertical tab, form
// feed and carriage return, whatever the locale says.
bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Operation bracket: take the descriptor's offset as the position and drop
// any block; on the way out, leave the descriptor offset at the position.
void begin(Reader &r) {
    off_t at = lseek(r.handle.fd, 0, SEEK_CUR);
    r.pos = at < 0 ? 0 : at;
    r.block_start = 0;
    r.block_len = 0;
}

void finish(Reader &r) { lseek(r.handle.fd, r.pos, SEEK_SET); }

// Makes the block hold the byte at the position. False at the end of the
// file (or when the descriptor cannot be read, which the reader treats the
// same way, as a failed read does in a line-at-a-time reader).
bool fill(Reader &r) {
    if (r.pos >= r.block_start && r.pos < r.block_start + static_cast<off_t>(r.block_len)) return true;
    ssize_t n;
    do {
        n = pread(r.handle.fd, r.block, kBlockSize, r.pos);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        r.block_len = 0;
        return false;
    }
    r.block_start = r.pos;
    r.block_len = static_cast<std::size_t>(n);
    return true;
}

// The unread bytes of the block from the position on.
std::string_view available(const Reader &r) {
    std::size_t at = static_cast<std::size_t>(r.pos - r.block_start);
    return {r.block + at, r.block_len - at};
}

// Skips the rest of an overlong line, up to and including its newline or to
// the end of the file. True if any byte skipped is not whitespace.
bool skip_tail(Reader &r) {
    bool data = false;
    while (fill(r)) {
        std::string_view rest = available(r);
        std::size_t nl = rest.find('\n');
        std::string_view part = rest.substr(0, nl == std::string_view::npos ? rest.size() : nl + 1);
        for (char c : part) data = data || !is_ws(c);
        r.pos += static_cast<off_t>(part.size());
        if (nl != std::string_view::npos) break;
    }
    return data;
}

enum class Raw { Line, Overlong, End };

// Copies the next raw line (at most kLineMax bytes of it, newline included)
// into the line buffer, NUL-terminated, and moves the position past the
// whole line.
Raw next_raw_line(Reader &r) {
    std::size_t copied = 0;
    bool newline = false;
    while (copied < kLineMax && fill(r)) {
        std::string_view rest = available(r);
        rest = rest.substr(0, kLineMax - copied);
        std::size_t nl = rest.find('\n');
        std::size_t take = nl == std::string_view::npos ? rest.size() : nl + 1;
        std::memcpy(r.line + copied, rest.data(), take);
        copied += take;
        r.pos += static_cast<off_t>(take);
        if (nl != std::string_view::npos) {
            newline = true;
            break;
        }
    }
    if (copied == 0) return Raw::End;
    r.line[copied] = '\0';
    if (!newline && copied == kLineMax && skip_tail(r)) return Raw::Overlong;
    return Raw::Line;
}

// Reads lines until one is an entry to parse: comments and lines that are
// empty once trailing whitespace is removed are skipped. 0 with the cursor
// at 0, 1 at the end of the file, CDB_SYNTAX for an overlong line.
int getnextline(Reader &r) {
    for (;;) {
        Raw raw = next_raw_line(r);
        if (raw == Raw::End) return CDB_NOMATCH;
        if (r.line[0] == '#') continue;
        if (raw == Raw::Overlong) return CDB_SYNTAX;
        // The line ends at its first NUL, as a C string does.
        std::size_t len = std::strlen(r.line);
        while (len > 0 && is_ws(r.line[len - 1])) r.line[--len] = '\0';
        if (len == 0) continue;
        r.handle.cursor = 0;
        return CDB_OK;
    }
}

// Where the key and the value of the current line lie.
struct Entry {
    std::string_view key;
    const char *value;  // the rest of the line, NUL-terminated in the buffer
};

// Splits the current line into key and value: leading whitespace, the key
// up to whitespace or ":", anything up to the first ":", the ":", and
// whitespace before the value. CDB_SYNTAX when there is no ":" after the key.
int parse_entry(Reader &r, Entry &out) {
    const char *line = r.line;
    int c = r.handle.cursor;
    while (is_ws(line[c])) ++c;
    int key_start = c;
    while (line[c] != '\0' && !is_ws(line[c]) && line[c] != ':') ++c;
    out.key = std::string_view(line + key_start, static_cast<std::size_t>(c - key_start));
    const char *colon = std::strchr(line + c, ':');
    if (colon == nullptr) {
        r.handle.cursor = c;
        return CDB_SYNTAX;
    }
    c = static_cast<int>(colon - line) + 1;
    while (is_ws(line[c])) ++c;
    r.handle.cursor = c;
    out.value = line + c;
    return CDB_OK;
}

// The next entry from the position, key and value as new strings.
int do_read(Reader &r, char **key, char **value) {
    int rc = getnextline(r);
    if (rc != CDB_OK) return rc;
    Entry e;
    if ((rc = parse_entry(r, e)) != CDB_OK) return rc;
    *key = orv::c_copy(e.key);
    if (*key == nullptr) return CDB_NOMEM;
    *value = orv::c_copy(e.value);
    if (*value == nullptr) {
        std::free(*key);
        *key = nullptr;
        return CDB_NOMEM;
    }
    return CDB_OK;
}

// The value of the next line whose key equals key, from the position (from
// the start of the file when rewind is set). Any line that fails to parse on
// the way ends the search with its code. Keys of other lines are compared in
// place and never copied.
int do_match_from(Reader &r, std::string_view key, char **value, bool rewind) {
    if (rewind) r.pos = 0;
    for (;;) {
        int rc = getnextline(r);
        if (rc != CDB_OK) return rc;
        Entry e;
        if ((rc = parse_entry(r, e)) != CDB_OK) return rc;
        if (e.key == key) {
            *value = orv::c_copy(e.value);
            return *value == nullptr ? CDB_NOMEM : CDB_OK;
        }
    }
}

int do_match(Reader &r, std::string_view key, char **value) { return do_match_from(r, key, value, true); }
int do_nmatch(Reader &r, std::string_view key, char **value) { return do_match_from(r, key, value, false); }

// A value that is, as a whole, "${" key "}".
bool isreference(const char *value) {
    std::size_t n = std::strlen(value);
    return n >= 4 && value[0] == '$' && value[1] == '{' && value[n - 1] == '}';
}

std::string_view reftokey(const char *reference) { return std::string_view(reference + 2, std::strlen(reference) - 3); }

// Replaces the reference in *value by the value it finally names, looking
// each named key up from the top of the file, at most kMaxReferenceLookups
// times. The position is restored afterwards. On failure *value is freed and
// set to null: CDB_DANGLING for a key that is not there, CDB_RECURSIVE when
// the last lookup still finds a reference, or the code of the failed lookup.
int followref(Reader &r, char **value) {
    off_t saved = r.pos;
    char *current = *value;  // the reference being followed
    int rc = CDB_RECURSIVE;
    for (int i = 0; i < kMaxReferenceLookups; ++i) {
        char *found = nullptr;
        int m = do_match(r, reftokey(current), &found);
        std::free(current);
        current = found;
        if (m != CDB_OK) {
            rc = m;
            break;
        }
        if (!isreference(found)) {
            rc = CDB_OK;
            break;
        }
    }
    r.pos = saved;
    if (rc != CDB_OK) {
        std::free(current);
        current = nullptr;
    }
    *value = current;
    return rc == CDB_NOMATCH ? CDB_DANGLING : rc;
}

// Resolves a reference in a value just found; a plain value is left alone.
int resolve(Reader &r, char **value) { return isreference(*value) ? followref(r, value) : CDB_OK; }

// Hands a result to an output argument the caller may have left null, in
// which case the string is not wanted.
void deliver(char **out, char *s) {
    if (out != nullptr)
        *out = s;
    else
        std::free(s);
}

// A lookup of key (none: a null key from C, which matches no line).
orv::cdb::Found lookup(cdb_handle_t *handle, std::optional<std::string_view> key, bool rewind) {
    if (!is_open(handle)) return {CDB_BADHANDLE, nullptr};
    Reader &r = reader_of(handle);
    begin(r);
    char *found = nullptr;
    int rc = CDB_NOMATCH;
    if (key) rc = rewind ? do_match(r, *key, &found) : do_nmatch(r, *key, &found);
    if (rc == CDB_OK) rc = resolve(r, &found);
    finish(r);
    return {rc, orv::CStr(rc == CDB_OK ? found : nullptr)};
}

int c_lookup(cdb_handle_t *handle, const char *key, char **value, bool rewind) {
    if (value != nullptr) *value = nullptr;
    orv::cdb::Found f = lookup(handle, key ? std::optional<std::string_view>(key) : std::nullopt, rewind);
    if (f.code == CDB_OK) deliver(value, f.value.release());
    return f.code;
}

}  // namespace

namespace orv::cdb {

cdb_handle_t *open(const char *path) {
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    Reader *r = new (std::nothrow) Reader;
    if (r == nullptr) {
        ::close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    r->handle.tag = CDB_OPEN_TAG;
    r->handle.fd = fd;
    r->handle.line = r->line;
    r->handle.cursor = 0;
    r->line[0] = '\0';
    r->pos = 0;
    r->block_start = 0;
    r->block_len = 0;
    return &r->handle;
}

void close(cdb_handle_t *handle) {
    if (!is_open(handle)) return;
    handle->tag = 0;
    ::close(handle->fd);
    delete &reader_of(handle);
}

Found match(cdb_handle_t *handle, std::string_view key) { return lookup(handle, key, true); }

Found next_match(cdb_handle_t *handle, std::string_view key) { return lookup(handle, key, false); }

Line read_next(cdb_handle_t *handle) {
    if (!is_open(handle)) return {CDB_BADHANDLE, nullptr, nullptr};
    Reader &r = reader_of(handle);
    begin(r);
    char *k = nullptr;
    char *v = nullptr;
    int rc = do_read(r, &k, &v);
    if (rc == CDB_OK) rc = resolve(r, &v);
    finish(r);
    if (rc != CDB_OK) {
        std::free(k);
        return {rc, nullptr, nullptr};
    }
    return {CDB_OK, CStr(k), CStr(v)};
}

}  // namespace orv::cdb

extern "C" {

cdb_handle_t *cdbopen(const char *path) { return orv::cdb::open(path); }

void cdbclose(cdb_handle_t *handle) { orv::cdb::close(handle); }

int cdbmatch(cdb_handle_t *handle, const char *key, char **value) { return c_lookup(handle, key, value, true); }

int cdbnmatch(cdb_handle_t *handle, const char *key, char **value) { return c_lookup(handle, key, value, false); }

int cdbread(cdb_handle_t *handle, char **key, char **value) {
    if (key != nullptr) *key = nullptr;
    if (value != nullptr) *value = nullptr;
    orv::cdb::Line line = orv::cdb::read_next(handle);
    if (line.code != CDB_OK) return line.code;
    deliver(key, line.key.release());
    deliver(value, line.value.release());
    return CDB_OK;
}

}  // extern "C"

namespace orv::cdb {

int scan(cdb_handle_t *handle, const std::function<bool(std::string_view key, const char *value)> &fn) {
    if (!is_open(handle)) return CDB_BADHANDLE;
    Reader &r = reader_of(handle);
    begin(r);
    const off_t saved = r.pos;
    r.pos = 0;
    int rc = CDB_OK;
    for (;;) {
        int line = getnextline(r);
        if (line == CDB_NOMATCH) break;
        Entry e;
        if (line != CDB_OK || (line = parse_entry(r, e)) != CDB_OK) {
            rc = line;
            break;
        }
        if (!fn(e.key, e.value)) break;
    }
    r.pos = saved;
    finish(r);
    return rc;
}

bool is_reference(const char *value) { return isreference(value); }

}  // namespace orv::cdb
