// The instance configuration files (hadsconf) of the SAP, LDAP, Lotus and
// Tivoli data services: which file and property table belong to a kind, the
// "key = value" rule, the list of instances and the settings of one
// instance. The files belong to the data services' own tools; they are only
// read here.
#include "core/confparse.hpp"
#include "core/instances.hpp"
#include "core/rows.hpp"

#include <cstring>

#include "platform/paths.hpp"
#include "util/answers.hpp"

namespace {

// A template property of a hadsconf table: named by the key as the file
// writes it, described by the text the console shows.
constexpr orvadm_prop_t setting(const char *key, const char *description) {
    return {0, const_cast<char *>(key), const_cast<char *>(description), const_cast<char *>("")};
}

const orvadm_prop_t sap_prop[] = {
    setting("NAME", "Name of the instance"),
    setting("LOGICAL_HOST", "Logical host"),
    setting("PROG", "Fault monitor program path"),
    setting("INTERVAL", "Fault probe interval"),
    setting("YOUR_SAP_SID", "SAP System ID"),
    setting("CI_INSTANCE_ID", "Central instance (CI) ID"),
    setting("SAP_ADMIN_LOGIN_NAME", "SAP administrator"),
    setting("DB_ADMIN_LOGIN_NAME", "Database administrator"),
    setting("DB_LOGICAL_HOSTNAME", "Database logical host"),
    setting("LOG_DB_WARNING", "Log database warnings"),
    setting("CI_STARTSAP_RETRY_CNT", "CI start retry times"),
    setting("CI_STARTSAP_RETRY_INTERVAL", "CI start retry interval"),
    setting("TIME_ALLOWED_TO_STOP_ALL_INSTANCES_BEFORE_CI_START", "Stop all instances timeout before CI start"),
    setting("ALLOW_CI_START_IF_FOREGROUNDED_STOP_ALL_INSTANCES_RETURNS_ERROR",
            "Start CI if stopping all instances fails"),
    setting("NUM_CI_RESTARTS_ON_LOCAL_NODE", "Number of restarts of CI on local node"),
    setting("NUM_PROBE_SUCCESSES_TO_RESET_RESTART_CNT", "Number of probe successes to reset the restart count"),
    setting("ALLOW_CI_FAILOVER", "Allow failover of CI"),
};

const orvadm_prop_t ldap_prop[] = {
    setting("NAME", "Name of the instance"),
    setting("LOGICAL_HOST", "Logical host"),
    setting("INTERVAL", "Fault probe interval"),
    setting("TIMEOUT", "Fault probe timeout"),
    setting("TAKEOVER", "Takeover flag"),
    setting("RETRY_TIMES", "Retry times"),
    setting("RETRY_INTERVAL", "Retry interval"),
    setting("BASE_DIR", "Base directory of product installation"),
    setting("PORT", "Port number"),
    setting("PROG", "Fault monitor program path"),
};

const orvadm_prop_t lot_prop[] = {
    setting("NAME", "Name of the instance"),
    setting("LOGICAL_HOST", "Logical host"),
    setting("START", "Start method path"),
    setting("INTERVAL", "Fault probe interval"),
    setting("TIMEOUT", "Fault probe timeout"),
    setting("TAKEOVER", "Takeover flag"),
    setting("PORT", "Port number"),
    setting("BASE_DIR", "Base directory of product installation"),
    setting("CONF_DIR", "Configuration directory"),
    setting("RETRY_TIMES", "Retry times"),
    setting("PROG", "Fault monitor program path"),
    setting("REMOTE", "Run Fault monitor remotely"),
    setting("LOCAL", "Run Fault monitor locally"),
};

const orvadm_prop_t tiv_prop[] = {
    setting("NAME", "Name of the instance"),
    setting("LOGICAL_HOST", "Logical host"),
    setting("START", "Start method path"),
    setting("INTERVAL", "Fault probe interval"),
    setting("TIMEOUT", "Fault probe timeout"),
    setting("TAKEOVER", "Takeover flag"),
    setting("PORT", "Port number"),
    setting("RETRY_TIMES", "Retry times"),
    setting("PROG", "Fault monitor program path"),
    setting("REMOTE", "Run Fault monitor remotely"),
    setting("LOCAL", "Run Fault monitor locally"),
};

template <std::size_t N>
constexpr int count_of(const orvadm_prop_t (&)[N]) {
    return static_cast<int>(N);
}

struct Kind {
    const char *type;
    const char *path;
    const orvadm_prop_t *table;
    int count;
};

const Kind kKinds[] = {
    {"SAP", orv::paths::kHadsconfSap, sap_prop, count_of(sap_prop)},
    {"LDAP", orv::paths::kHadsconfLdap, ldap_prop, count_of(ldap_prop)},
    {"LOTUS", orv::paths::kHadsconfLotus, lot_prop, count_of(lot_prop)},
    {"TIVOLI", orv::paths::kHadsconfTivoli, tiv_prop, count_of(tiv_prop)},
};

constexpr const char *kInstance = "INSTANCE";
constexpr const char *kName = "NAME";
constexpr const char *kLogicalHost = "LOGICAL_HOST";

bool begins_with(const std::string &line, const char *word) { return line.rfind(word, 0) == 0; }
bool contains(const std::string &line, const char *word) { return line.find(word) != std::string::npos; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where a key counts in a settings line: at its first occurrence, and only
// when that stands as a word of its own, a blank or tab (or the start of the
// line) before it and a blank or tab after it, so that no key is found
// inside a longer one.
bool key_stands_alone(const std::string &line, const char *key) {
    std::size_t at = line.find(key);
    if (at == std::string::npos) return false;
    std::size_t end = at + std::strlen(key);
    if (at > 0 && !is_blank(line[at - 1])) return false;
    return end < line.size() && is_blank(line[end]);
}

// The value of key in line, as a string of its own.
std::optional<std::string> value_of(const std::string &line, const char *key) {
    std::optional<std::string_view> v = orv::ds::value_in(line, key);
    if (!v) return std::nullopt;
    return std::string(*v);
}

}  // namespace

namespace orv::ds {

bool scan_instances(LineReader &in, const char *type, const char *lh, NameTriples &out) {
    std::string line;
    bool in_block = false;
    std::optional<std::string> name;  // the instance name of the open block
    while (!out.full() && in.next(line)) {
        if (line.empty() || line[0] == '#' || line[0] == '\n') continue;
        if (begins_with(line, kInstance)) {
            // A new block: the name of the previous one is not carried over,
            // so a block without a NAME line gives no instance.
            in_block = true;
            name.reset();
            continue;
        }
        if (!in_block) continue;
        if (contains(line, kName)) {
            name = value_of(line, kName);
            if (!name) in_block = false;
        } else if (contains(line, kLogicalHost)) {
            if (name) {
                std::optional<std::string> host = value_of(line, kLogicalHost);
                if (host && (lh == nullptr || *host == lh)) {
                    if (out.add(*host, part(type), *name) == NameTriples::Added::kNoMemory) return false;
                }
            }
            in_block = false;
        }
    }
    return true;
}

int scan_properties(LineReader &in, const orvadm_prop_t *table, int count, const char *inst, orvadm_prop_t **props) {
    std::string line;
    int filled = 0;
    bool found = false;
    while (filled < count && in.next(line)) {
        if (!line.empty() && line[0] == '#') continue;
        if (!found) {
            if (contains(line, kName)) {
                std::optional<std::string> v = value_of(line, kName);
                if (v && *v == inst) {
                    fill_prop(&table[0], part(inst), props[filled++]);
                    found = true;
                }
            }
            continue;
        }
        if (begins_with(line, kInstance)) break;  // the next block starts
        for (int e = 1; e < count; ++e) {
            if (!key_stands_alone(line, table[e].name)) continue;
            if (std::optional<std::string> v = value_of(line, table[e].name)) fill_prop(&table[e], *v, props[filled++]);
            break;
        }
    }
    return filled;
}

std::optional<ConfFile> conf_file(std::string_view type) {
    for (const Kind &k : kKinds)
        if (type == k.type) return ConfFile{k.path, k.table, k.count};
    return std::nullopt;
}

std::optional<std::string_view> value_in(std::string_view line, std::string_view key) {
    std::size_t at = line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t p = at + key.size();
    if (p == line.size()) return std::nullopt;  // nothing follows the key
    bool equals = false;
    for (;; ++p) {
        char c = p < line.size() ? line[p] : '\0';
        if (c == ';' || c == '\n') return std::nullopt;
        if (c == ' ' || c == '\t') continue;
        if (c == '=') {
            if (equals) return std::nullopt;
            equals = true;
            continue;
        }
        if (!equals) return std::nullopt;
        break;  // the value starts here (perhaps at the end of the line)
    }
    std::size_t end = line.find_first_of(" \t\n;", p);
    return line.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p);
}

ListAnswer<orvadm_rsrc_t> conf_instances(std::string_view type, Part lh) {
    std::optional<ConfFile> conf = conf_file(type);
    if (!conf) return std::nullopt;
    orv::LineReader in = text_file(conf->path);
    if (!in.is_open()) return std::nullopt;
    const std::string type_name(type);
    const std::optional<std::string> host = lh ? std::optional<std::string>(*lh) : std::nullopt;
    NameTriples names(ORVADM_CONF_INSTANCES_MAX);
    if (!scan_instances(in, type_name.c_str(), host ? host->c_str() : nullptr, names) || in.error())
        return std::nullopt;
    return names.resources(ORVADM_TYPE_DS_INSTANCE);
}

ListAnswer<orvadm_prop_t> conf_properties(std::string_view type, std::string_view inst) {
    std::optional<ConfFile> conf = conf_file(type);
    if (!conf) return std::nullopt;
    orv::LineReader in = text_file(conf->path);
    if (!in.is_open()) return std::nullopt;
    orvadm_prop_t **raw = nullptr;
    int made = alloc_list(&raw, static_cast<unsigned int>(conf->count));
    OwnedProps props(raw);
    if (!made) return std::nullopt;
    int filled = scan_properties(in, conf->table, conf->count, std::string(inst).c_str(), raw);
    if (in.error()) return std::nullopt;
    // The records left unfilled are released and the list ends after the
    // filled ones.
    for (int i = filled; i < conf->count; ++i) {
        free_record(raw[i]);
        raw[i] = nullptr;
    }
    return props;
}

}  // namespace orv::ds
