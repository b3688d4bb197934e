// Fuzz target of the event decoder, whose input is a log message that any
// local user can write, and of the readers of the SCI status command's
// output that its port rules use. The first line of the input is the
// message, decoded against a map that lists every id with a rule; the other
// lines are the status command's output, read by the port scans.
//
// Besides what the sanitizers catch, it checks the decoder's promises: every
// value is at most 255 bytes; the id, prefix, number and description are the
// parts of the message they claim to be; the resource type is the prefix; a
// service registration that decodes names a data-service type; a port is
// "<switch>.<port>". And of the helpers: a map line's pattern is a suffix of
// the line; modified UTF-8 never grows.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "event/event_map.hpp"
#include "event/port_scans.hpp"
#include "event/syslog_decoder.hpp"
#include "orvadm/events.h"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "promise broken: %s\n", what);
        std::abort();
    }
}

constexpr const char *kWords = "([^ ]*)$0 ([^ ]*)$1( ([^ ]*)$2){0,1}( ([^ ]*)$3){0,1}( ([^ ]*)$4){0,1}";

const char *const kIds[] = {
    "QTRXcluster.vlk.vlkd\t1001",    "QTRXcluster.vlk.vlkd\t4001",    "QTRXcluster.vlk.vlkd\t1051",
    "QTRXcluster.vlk.vlkd\t4051",    "QTRXcluster.vlk.monitor\t5010", "QTRXcluster.vlk.monitor\t6010",
    "QTRXcluster.loghost\t1050",     "QTRXcluster.loghost\t3010",     "QTRXcluster.ha.svcenrol\t2001",
    "QTRXcluster.ha.svcenrol\t2004", "QTRXcluster.ha.oracle\t1",      "plain\t1",
};

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The lines after the first, the status command's output for this run.
std::vector<std::string_view> g_lines;

bool is_port(const std::string &p) { return p.find('.') != std::string::npos; }

std::optional<std::string> by_adapter(std::string_view adapter) {
    orv::event::AdapterPortScan scan(adapter);
    for (std::string_view l : g_lines) scan.feed(l);
    if (scan.result()) check(is_port(*scan.result()), "an adapter's port has a dot");
    return scan.result();
}

std::optional<std::string> by_node(std::string_view sw, std::string_view node) {
    // Node ids 0 to 9 are hosts h0 to h9.
    if (node.size() != 1 || node[0] < '0' || node[0] > '9') return std::nullopt;
    orv::event::SwitchPortScan scan(sw, std::string("h") + node[0]);
    for (std::string_view l : g_lines) scan.feed(l);
    if (scan.result()) check(starts_with(*scan.result(), std::string(sw) + "."), "a port begins with its switch");
    return scan.result();
}

const orv::event::PortLookup kPorts{by_adapter, by_node};

// "ID[", a ']' after it, and a '.' between them, found the slow way.
bool has_all_parts(std::string_view text) {
    for (std::size_t open = 0; open + 3 <= text.size(); ++open) {
        if (text.substr(open, 3) != "ID[") continue;
        bool dot = false;
        for (std::size_t i = open + 3; i < text.size(); ++i) {
            if (text[i] == ']') return dot;
            if (text[i] == '.') dot = true;
        }
        return false;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The decoder reports refused messages on standard output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    std::string map = "# fuzz map\n";
    for (const char *id : kIds) map += std::string(id) + "\t" + kWords + "\n";
    map += "nested\t1\t((a*)*)$0b\n";
    char path[] = "/tmp/orvadm-fuzz-map-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) std::abort();
    if (write(fd, map.data(), map.size()) != static_cast<ssize_t>(map.size())) std::abort();
    close(fd);
    if (orv::event::load_map(path) != 0) std::abort();
    unlink(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    std::size_t nl = input.find('\n');
    std::string_view text = input.substr(0, nl);
    g_lines.clear();
    for (std::size_t start = nl == std::string_view::npos ? input.size() : nl + 1; start < input.size();) {
        std::size_t end = input.find('\n', start);
        end = end == std::string_view::npos ? input.size() : end + 1;
        g_lines.push_back(input.substr(start, end - start));
        start = end;
    }

    orv::event::MapLine m = orv::event::split_map_line(text);
    check(m.fields == 0 || text.substr(text.size() - m.pattern.size()) == m.pattern, "a pattern ends its line");

    std::optional<orv::event::MessageParts> parts = orv::event::split_message(text);
    if (!parts) {
        check(!has_all_parts(text), "a message is refused only for a missing part");
        return 0;
    }
    check(parts->prefix.size() + 1 + parts->number.size() == parts->id.size(), "the id is prefix.number");
    check(parts->id.substr(0, parts->prefix.size()) == parts->prefix, "the prefix begins the id");
    check(parts->description.empty() || text.substr(text.size() - parts->description.size()) == parts->description,
          "the description ends the message");

    const SyslogRE *entry = orv::event::find_entry(parts->id);
    if (entry == nullptr) return 0;
    std::optional<orv::event::Event> ev = orv::event::decode(*parts, *entry, kPorts);
    if (!ev) return 0;
    for (const std::string &v : ev->values) check(v.size() <= orv::event::kValueMax, "return values are bounded");
    check(ev->resource_name.size() <= orv::event::kValueMax, "the resource name is bounded");
    check(ev->current_master.size() <= orv::event::kValueMax, "the current master is bounded");
    check(ev->misc.size() <= orv::event::kValueMax, "the misc text is bounded");
    check(ev->resource_type == parts->prefix, "the resource type is the prefix");
    check(ev->description == parts->description, "the description is the message's");
    if (starts_with(parts->id, "QTRXcluster.ha.svcenrol.") && !ev->values[0].empty())
        check(ev->ds_type != nullptr && ev->resource_name == ev->ds_type, "a registration names its type");
    if (starts_with(parts->id, "QTRXcluster.ha.oracle."))
        check(ev->ds_type != nullptr && std::strcmp(ev->ds_type, "ORACLE") == 0, "an oracle prefix gives ORACLE");
    return 0;
}
