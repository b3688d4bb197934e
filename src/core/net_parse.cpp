/*
 * Matches names and report lines by exact text, and answers an empty optional for a line that is
 * not the wanted one. Numbers are read by three different rules: endpoint names take digits only,
 * the host report is read as sscanf would, and the switch configuration as atoi would. The two
 * port-line checks build on one shared prefix, so they agree on how a port is written. Only the
 * port host scan keeps state between lines, so it must be fed a report from its start and in
 * order; the rest can be called in any order.
 */
#include "core/net_parse.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "kit/bits.hpp"
#include "orvadm/records.h"
#include "platform/paths.hpp"

namespace orv::net {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whitespace as the C library's isspace() sees it in the "C" locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A decimal number made only of digits, within int.
std::optional<int> plain_number(std::string_view text) {
    // Ten digits is the length of INT_MAX, so v cannot overflow before the range check below:
    // "2147483648" gets that far and is refused there, while eleven characters are refused here,
    // even with leading zeros.
    if (text.empty() || text.size() > 10) return std::nullopt;
    long long v = 0;
    for (char c : text) {
        if (!is_digit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

// The prefix " switch_id# S; port_id# P" shared by the long report's lines.
std::string port_prefix(PortId port) {
    return " switch_id# " + std::to_string(port.switch_id) + "; port_id# " + std::to_string(port.port_id);
}

// A small reader for the sscanf patterns of the agent's report: literal
// text, white space that matches any run (also none), %d and %s.
class Scan {
public:
    explicit Scan(std::string_view s) : s_(s) {}
    bool lit(std::string_view text) {
        // A literal that does not match consumes nothing. pos_ never passes the end of the text,
        // which substr needs in order not to throw.
        if (s_.substr(pos_, text.size()) != text) return false;
        pos_ += text.size();
        return true;
    }
    void ws() {
        while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
    }
    std::optional<int> number() {
        ws();
        std::size_t start = pos_;
        bool negative = false;
        if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) negative = s_[pos_++] == '-';
        std::size_t digits = pos_;
        long long v = 0;
        while (pos_ < s_.size() && is_digit(s_[pos_])) {
            v = v * 10 + (s_[pos_++] - '0');
            // The limit is one above INT_MAX so that -2147483648 still reads; stopping here also
            // keeps v from overflowing on a long run of digits.
            if (v > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
        }
        if (pos_ == digits) {
            // A sign without digits is given back; the white space before it stays consumed.
            pos_ = start;
            return std::nullopt;
        }
        v = negative ? -v : v;
        if (v > INT_MAX || v < INT_MIN) return std::nullopt;
        return static_cast<int>(v);
    }
    std::optional<std::string> word() {
        ws();
        std::size_t start = pos_;
        while (pos_ < s_.size() && !is_space(s_[pos_])) ++pos_;
        if (pos_ == start) return std::nullopt;
        return std::string(s_.substr(start, pos_ - start));
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string_view cut_line_end(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return line;
}

std::optional<NodePart> split_node_name(std::string_view name) {
    if (name.size() > kNameMax) return std::nullopt;
    // Only the first dot splits: "n1.g.x" gives "n1" and "g.x". Either part may be empty, as in
    // ".x".
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    return NodePart{std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::optional<AdapterName> split_adapter_name(std::string_view name) {
    if (name.size() > kNameMax) return std::nullopt;
    std::size_t first = name.find('.');
    std::size_t last = name.rfind('.');
    // Equal positions mean a single dot, which leaves no group. "n1.g.a.if0" gives "n1", "g.a" and
    // "if0".
    if (first == std::string_view::npos || last == first) return std::nullopt;
    return AdapterName{std::string(name.substr(0, first)), std::string(name.substr(first + 1, last - first - 1)),
                       std::string(name.substr(last + 1))};
}

// The whole word must match, so a line end left on "OK" would make it "NOT MONITORING", as would
// an empty word.
StateAnswer group_status(std::string_view word) {
    if (word == "OK") return {ORVADM_STATE_UP, "OK"};
    if (word == "DOUBT") return {ORVADM_STATE_DOUBT, "DOUBT"};
    if (word == "DOWN") return {ORVADM_STATE_FAILED, "DOWN"};
    if (word == "NETWORK DOWN") return {ORVADM_STATE_FAILED, "NETWORK DOWN"};
    return {ORVADM_STATE_UNKNOWN, "NOT MONITORING"};
}

std::optional<std::vector<std::string>> afgconfig_adapters(std::string_view line, std::string_view group) {
    line = cut_line_end(line);
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos || line.substr(0, space) != group) return std::nullopt;
    std::vector<std::string> adapters;
    std::string_view rest = line.substr(space + 1);
    for (;;) {
        // With group "g", the line "g a  b" gives "a", "" and "b", and "g " gives one empty name,
        // so the list has at least one entry.
        std::size_t next = rest.find(' ');
        adapters.emplace_back(rest.substr(0, next));
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
    }
    return adapters;
}

std::optional<std::string> interconnect_status(std::string_view line, int i) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.substr(0, colon) != "interconnect" + std::to_string(i))
        return std::nullopt;
    std::string_view text = line.substr(colon + 1);
    // Without a second colon the text runs to the end of the line.
    text = text.substr(0, text.find(':'));
    return std::string(text.substr(0, kInterconnectStatusMax));
}

// The order decides when several words occur: "down" wins over the others, and "selected up" is
// reported as "up".
StateAnswer interconnect_state(std::string_view text) {
    if (text.find("down") != std::string_view::npos) return {ORVADM_STATE_DOWN, "down"};
    if (text.find("up") != std::string_view::npos) return {ORVADM_STATE_UP, "up"};
    if (text.find("selected") != std::string_view::npos) return {ORVADM_STATE_UP, "selected"};
    return {ORVADM_STATE_UNKNOWN, "Unknown"};
}

bool valid_switch_name(std::string_view name) { return name == "0" || name == "1"; }

std::optional<int> vlk_config_port(std::string_view line, std::string_view switch_name) {
    line = cut_line_end(line);
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (fields.size() < 7) {
        // After a field that ends the line pos is npos; searching from there finds nothing and
        // ends the loop.
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t", pos);
        fields.push_back(line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        pos = end;
    }
    if (fields.size() < 7 || fields[5] != switch_name) return std::nullopt;
    // atoi: leading white space, a sign, the digits; no digits is 0.
    std::string seventh(fields[6]);
    // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(seventh.c_str(), &end, 10);
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<PortId> parse_endpoint_name(std::string_view name) {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::optional<int> sw = plain_number(name.substr(0, dot));
    // Everything after the first dot must be digits, so "1.2.3" is refused, as are signs and
    // blanks.
    std::optional<int> port = plain_number(name.substr(dot + 1));
    if (!sw || !port) return std::nullopt;
    return PortId{*sw, *port};
}

std::optional<bool> port_link_line(std::string_view line, PortId port) {
    // The closing ";" ends the port number, so port 1 does not match a line of port 12.
    std::string prefix = port_prefix(port) + ";";
    if (!line.starts_with(prefix)) return std::nullopt;
    return line.substr(prefix.size()).starts_with(" Link Status - UP");
}

bool own_port_line(std::string_view line, PortId port) {
    std::string prefix = port_prefix(port);
    return line.starts_with(prefix) && (line.size() == prefix.size() || !is_digit(line[prefix.size()]));
}

void PortHostScan::feed(std::string_view line) {
    // The first host found is final; later lines cannot replace it.
    if (host_) return;
    if (line.starts_with("vlk: Switch_id# ")) {
        // A switch header opens that switch's port lines and closes the
        // previous switch's.
        in_switch_ = line.starts_with("vlk: Switch_id# " + std::to_string(port_.switch_id) + ":");
        return;
    }
    if (!in_switch_) return;
    // For port 3 of the open switch, "vlk: port_id# 3: host_name = nodeb" gives "nodeb". The
    // blanks may be missing or repeated, except that none may stand before the colon after the
    // number.
    Scan s(line);
    if (!s.lit("vlk:")) return;
    s.ws();
    if (!s.lit("port_id#")) return;
    std::optional<int> number = s.number();
    if (!number) return;
    if (!s.lit(":")) return;
    s.ws();
    if (!s.lit("host_name")) return;
    s.ws();
    if (!s.lit("=")) return;
    std::optional<std::string> host = s.word();
    if (host && *number == port_.port_id) host_ = std::move(host);
}

// When several bits are set the first test that matches wins, so OPS goes before Sybase and Sybase
// before Informix.
const char *pdb_kind(int mask) {
    if (is_bit_set(mask, pdbapps::kOps)) return "OPS";
    if (is_bit_set(mask, pdbapps::kSybase)) return "Sybase";
    if (is_bit_set(mask, pdbapps::kInformix)) return "Informix";
    return nullptr;
}

// Expects the spellings pdb_kind returns; other text gets the general command. The null pdb_kind
// gives for no kind must not be passed, as a string_view cannot be made from it.
const char *pdb_check_command(std::string_view kind) {
    if (kind == "OPS") return paths::kPgauge1;
    if (kind == "Sybase") return paths::kPgauge2;
    if (kind == "Informix") return paths::kPgauge3;
    return paths::kPgauge;
}

std::optional<int> pdb_verdict(std::string_view line) {
    if (line.find("db: up") != std::string_view::npos) return ORVADM_STATE_UP;
    if (line.find("db: down") != std::string_view::npos) return ORVADM_STATE_DOWN;
    return std::nullopt;
}

}  // namespace orv::net
