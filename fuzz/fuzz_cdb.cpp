// Fuzz target of the configuration database reader: the input is written to
// a file and read back with cdbread, cdbmatch and cdbnmatch, and through the
// row, field and node-number functions built on them, and the node host
// names read in one pass against a lookup of each number's key. Besides what the
// sanitizers catch, it checks the reader's own promises: keys hold no
// whitespace or colon, values carry no trailing whitespace, the line buffer
// is never overrun, positions only move forward while reading, and every
// scan ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvadm/cdb.h"
#include "orvadm/config.h"
#include "util/cdb_ref.hpp"

namespace {

// Enough for any input the fuzzer makes: each entry is at least two bytes.
constexpr int kMaxSteps = 1 << 20;

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "reader promise broken: %s\n", what);
        std::abort();
    }
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void check_entry(const char *key, const char *value) {
    for (const char *p = key; *p != '\0'; ++p) check(!is_ws(*p) && *p != ':', "key without whitespace or colon");
    std::size_t n = std::strlen(value);
    check(n <= CDB_LINE_MAX, "value fits the line");
    check(n == 0 || !is_ws(value[n - 1]), "value trimmed");
}

// The file the input is written to, made once and removed at exit.
char input_file[] = "/tmp/fuzz_cdb-XXXXXX";

const char *input_path() {
    static const bool made = [] {
        int fd = mkstemp(input_file);
        if (fd < 0) std::abort();
        close(fd);
        std::atexit([] { unlink(input_file); });
        return true;
    }();
    return made ? input_file : nullptr;
}

void write_input(const uint8_t *data, size_t size) {
    int fd = open(input_path(), O_WRONLY | O_TRUNC);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    close(fd);
}

off_t position(cdb_handle_t *h) { return lseek(h->fd, 0, SEEK_CUR); }

// Every entry in order; returns the first key read, if any.
std::string read_all(cdb_handle_t *h, size_t size) {
    std::string first;
    off_t last = 0;
    for (int step = 0; step < kMaxSteps; ++step) {
        char *key = nullptr;
        char *value = nullptr;
        int rc = cdbread(h, &key, &value);
        check(std::strlen(h->line) <= CDB_LINE_MAX, "line buffer terminated");
        off_t now = position(h);
        check(now >= last && now <= static_cast<off_t>(size), "position moves forward within the file");
        if (rc == CDB_NOMATCH) return first;
        if (rc == CDB_OK) {
            check(key != nullptr && value != nullptr, "outputs set on success");
            check_entry(key, value);
            if (first.empty()) first = key;
            std::free(key);
            std::free(value);
        } else {
            check(key == nullptr && value == nullptr, "outputs null on failure");
            check(rc >= CDB_NOMEM && rc <= CDB_SYNTAX && rc != CDB_BADHANDLE, "known result code");
            check(now > last, "a failed read consumes its line");
        }
        last = now;
    }
    check(false, "cdbread reaches the end");
    return first;
}

void match_all(cdb_handle_t *h, const char *key) {
    char *value = nullptr;
    int rc = cdbmatch(h, key, &value);
    for (int step = 0; rc == CDB_OK && step < kMaxSteps; ++step) {
        check_entry(key, value);
        std::free(value);
        rc = cdbnmatch(h, key, &value);
    }
    check(rc != CDB_OK, "cdbnmatch reaches the end");
    check(value == nullptr, "value null on failure");
}

// The host names of nodes 0 to 11 read in one pass are the values that a
// lookup of each number's key finds, in number order.
void check_hostnames(cdb_handle_t *h) {
    constexpr int kCount = 12;
    std::vector<orv::NodeHost> hosts = orv::node_hostnames(h, kCount);
    std::size_t k = 0;
    for (int n = 0; n < kCount; ++n) {
        char *value = nullptr;
        if (cdbmatch(h, orv::node_hostname_key(n).c_str(), &value) != CDB_OK) continue;
        check(k < hosts.size() && hosts[k].id == n && hosts[k].name == value, "one pass finds each lookup's value");
        std::free(value);
        ++k;
    }
    check(k == hosts.size(), "one pass finds nothing a lookup does not");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    write_input(data, size);
    cdb_handle_t *h = cdbopen(input_path());
    if (h == nullptr) std::abort();
    std::string first = read_all(h, size);
    match_all(h, first.c_str());
    match_all(h, "a");
    match_all(h, "LOGHOST");
    std::free(get_ccd_row(h, "LOGHOST", "lh1", 2));
    if (!first.empty()) std::free(get_ccd_row(h, first.c_str(), first.c_str(), 1));
    GetNodeID(h, "alpha");
    check_hostnames(h);
    cdbclose(h);
    return 0;
}
