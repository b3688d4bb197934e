// The event map and the event decoder: SyslogManager.initSyslogRE loads
// the map into tSyslogRE, freeSyslogRE releases it, and decodeSyslog turns
// one cluster log message into the fields of a Java event object.
//
// Log messages are written by any local user. Nothing of a message reaches
// a command line (the SCI status command is run with a fixed line and its
// output compared with the message's values), the matcher runs in time
// linear in the message, and every value is bounded by the 255 bytes of the
// data model.
#include "event/syslog_decoder.hpp"

#include <jni.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "event/event_jni.hpp"
#include "native/jni_util.hpp"
#include "orvadm/dstype.h"
#include "platform/message.hpp"
#include "platform/regcmp.hpp"
#include "platform/root.hpp"
#include "platform/runner.hpp"
#include "util/cdb_ref.hpp"
#include "util/paths.hpp"
#include "util/sci_status.hpp"
#include "util/numbers.hpp"

extern "C" {
SyslogRE *tSyslogRE[ORVADM_SYSLOG_RE_SLOTS];
int nSyslogRECount = 0;
}

namespace orv::event {

namespace {

constexpr const char *kModule = "SyslogDecoderImpl";
constexpr const char *kIncorrectRe = "ORV:: SyslogDecoderImpl: incorrect RE: Type = %s, RE = %s\n";
constexpr const char *kNoRe = "ORV:: SyslogDecoderImpl: no RE: Type = %s\n";
constexpr const char *kMapFull = "ORV:: SyslogDecoderImpl: event map full, %d entries dropped\n";
constexpr const char *kNoMethod = "ORV:: SyslogDecoderImpl: failed to get method id\n";
constexpr const char *kParseFailed = "ORV:: SyslogDecoderImpl: failed to parse message - RE = %s, Text = %s\n";
constexpr const char *kNoPort = "ORV::SyslogDecoderImpl:no matching port found\n";
constexpr const char *kReceived = "------%s received\n";

// A line of the map holds at most 1023 bytes, its line end included.
constexpr std::size_t kMapLineMax = 1023;

// ---------------------------------------------------------------------------
// Event map

char *copy_string(std::string_view s) {
    char *out = static_cast<char *>(std::malloc(s.size() + 1));
    if (out == nullptr) throw std::bad_alloc();
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return out;
}

void free_entry(SyslogRE *e) {
    if (e == nullptr) return;
    std::free(e->sType);
    std::free(e->sRE);
    std::free(e->pCompiledRE);
    std::free(e);
}

struct EntryDeleter {
    void operator()(SyslogRE *e) const { free_entry(e); }
};
using EntryPtr = std::unique_ptr<SyslogRE, EntryDeleter>;

// Builds the entry of a line, or null (with the message) when its pattern
// does not compile.
EntryPtr make_entry(const std::string &type, std::string_view pattern) {
    EntryPtr e(static_cast<SyslogRE *>(std::calloc(1, sizeof(SyslogRE))));
    if (!e) throw std::bad_alloc();
    e->sType = copy_string(type);
    e->sRE = copy_string(pattern);
    e->pCompiledRE = orv::re::compile(pattern);
    if (e->pCompiledRE == nullptr) {
        orv::message(kIncorrectRe, e->sType, e->sRE);
        return nullptr;
    }
    return e;
}

// Reads a file in lines of at most kMapLineMax bytes, line end included,
// as a 1024-byte line buffer holds them; the rest of a longer line is
// skipped up to its line end instead of being read as a line of its own.
class LineReader {
public:
    explicit LineReader(std::FILE *f) : f_(f) {}

    // The next line without its line end; false at the end of the file or
    // on a read error (see error()).
    bool next(std::string &line) {
        line.clear();
        bool any = false;
        int c;
        while ((c = getc_unlocked(f_)) != EOF) {
            any = true;
            if (c == '\n') return true;
            if (line.size() < kMapLineMax) line.push_back(static_cast<char>(c));
        }
        return any && !error();
    }

    bool error() const { return std::ferror(f_) != 0; }

private:
    std::FILE *f_;
};

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

}  // namespace

MapLine split_map_line(std::string_view line) {
    MapLine m;
    std::size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && line[i] == '\t') ++i;
        if (i == n) break;
        std::size_t start = i;
        while (i < n && line[i] != '\t') ++i;
        ++m.fields;
        std::string_view field = line.substr(start, i - start);
        if (m.fields == 1) m.prefix = field;
        if (m.fields == 2) m.number = field;
        m.pattern = line.substr(start);
    }
    return m;
}

namespace {

// Loading and releasing the map are exclusive; lookups and the decodes that
// use the entry found share the lock (MapReading). A waiting writer goes
// before new readers: with the default preference for readers, decodes on a
// few threads that follow each other closely could hold a reload off
// without end.
class MapLock {
public:
    void lock() { pthread_rwlock_wrlock(&lock_); }
    void unlock() { pthread_rwlock_unlock(&lock_); }
    void lock_shared() { pthread_rwlock_rdlock(&lock_); }
    void unlock_shared() { pthread_rwlock_unlock(&lock_); }

private:
    pthread_rwlock_t lock_ = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
};
constinit MapLock map_lock;

// The slot of the first entry of each id in tSyslogRE, so a lookup in a map
// of a thousand entries costs a comparison of the slots, not a thousand
// string comparisons, while the earlier of two equal ids still wins. The table is exported and C code may
// store into it, so the index is only a shortcut: it is built over the
// slots as the loader left them (kept in `indexed`), used only while
// tSyslogRE holds exactly those slots, and every hit is checked against the
// table; otherwise the table is scanned as it stands.
struct IdHash {
    using is_transparent = void;  // look up by string_view without a copy
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};
std::unordered_map<std::string, int, IdHash, std::equal_to<>> first_slot;
std::vector<SyslogRE *> indexed;

int slots_in_use() { return std::clamp(nSyslogRECount, 0, static_cast<int>(ORVADM_SYSLOG_RE_SLOTS)); }

bool same_id(const SyslogRE *e, std::string_view id) { return e != nullptr && e->sType != nullptr && id == e->sType; }

// Builds the index over the table as it stands (map_lock held exclusively).
// Without memory for it, the index is left empty and lookups scan.
void rebuild_index() noexcept {
    int count = slots_in_use();
    first_slot.clear();
    indexed.clear();
    try {
        for (int i = 0; i < count; ++i)
            if (tSyslogRE[i] != nullptr && tSyslogRE[i]->sType != nullptr) first_slot.try_emplace(tSyslogRE[i]->sType, i);
        indexed.assign(tSyslogRE, tSyslogRE + count);
    } catch (const std::bad_alloc &) {
        first_slot.clear();
        indexed.clear();
    }
}

bool index_holds(SyslogRE *const *table) {
    std::size_t count = static_cast<std::size_t>(slots_in_use());
    return table == tSyslogRE && indexed.size() == count &&
           (count == 0 || std::memcmp(indexed.data(), tSyslogRE, count * sizeof(SyslogRE *)) == 0);
}

// The first entry of the table for the id (map_lock held, shared or not).
const SyslogRE *find_in(SyslogRE *const *table, std::string_view id) {
    int count = slots_in_use();
    if (index_holds(table)) {
        auto it = first_slot.find(id);
        if (it == first_slot.end()) return nullptr;
        const SyslogRE *e = table[it->second];
        if (same_id(e, id)) return e;
        // An entry's id was changed in place: scan.
    }
    for (int i = 0; i < count; ++i)
        if (same_id(table[i], id)) return table[i];
    return nullptr;
}

}  // namespace

int load_map(const std::string &path) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "r"));
    if (!f) return -1;
    std::lock_guard<MapLock> lock(map_lock);

    // Entries are collected first and put into the table once the whole file
    // has been read, so a read error leaves the table as it was.
    std::vector<EntryPtr> staged;  // null: a slot whose pattern did not compile
    int free_slots = ORVADM_SYSLOG_RE_SLOTS - slots_in_use();
    int dropped = 0;
    LineReader reader(f.get());
    std::string line;
    while (reader.next(line)) {
        if (!line.empty() && line[0] == '#') continue;
        MapLine m = split_map_line(line);
        if (m.fields < 2) continue;
        std::string type;
        type.reserve(m.prefix.size() + 1 + m.number.size());
        type.append(m.prefix).append(".").append(m.number);
        if (m.fields == 2) {
            orv::message(kNoRe, type.c_str());
            continue;
        }
        if (static_cast<int>(staged.size()) >= free_slots) {
            ++dropped;
            continue;
        }
        staged.push_back(make_entry(type, m.pattern));
    }
    if (reader.error()) return -1;

    nSyslogRECount = slots_in_use();
    for (EntryPtr &e : staged) tSyslogRE[nSyslogRECount++] = e.release();
    rebuild_index();
    if (dropped > 0) orv::message(kMapFull, dropped);
    return 0;
}

void free_map() {
    std::lock_guard<MapLock> lock(map_lock);
    for (int i = 0; i < slots_in_use(); ++i) {
        free_entry(tSyslogRE[i]);
        tSyslogRE[i] = nullptr;
    }
    nSyslogRECount = 0;
    first_slot.clear();
    indexed.clear();
}

MapReading::MapReading() { map_lock.lock_shared(); }

MapReading::~MapReading() { map_lock.unlock_shared(); }

const SyslogRE *MapReading::find(std::string_view id) const { return find_in(tSyslogRE, id); }

const SyslogRE *find_entry(std::string_view id) { return MapReading().find(id); }

// ---------------------------------------------------------------------------
// Decoder

namespace {

// The value cut to kValueMax bytes, backing off at most three bytes so
// that a UTF-8 sequence is never split.
std::string bounded(std::string_view s) {
    if (s.size() <= kValueMax) return std::string(s);
    std::size_t cut = kValueMax;
    for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80; ++i) --cut;
    if ((static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) cut = kValueMax;  // not UTF-8 at all
    return std::string(s.substr(0, cut));
}

enum class Rule { none, scid_name, adapter_port, switch_port, loghost, svcenrol };

struct RuleEntry {
    const char *id;
    Rule rule;
};

// The rules applied to a non-empty $0, by message id.
constexpr RuleEntry kRules[] = {
    {"QTRXcluster.vlk.vlkd.1001", Rule::scid_name},      {"QTRXcluster.vlk.vlkd.4001", Rule::scid_name},
    {"QTRXcluster.vlk.vlkd.1051", Rule::adapter_port},   {"QTRXcluster.vlk.vlkd.4051", Rule::adapter_port},
    {"QTRXcluster.vlk.monitor.5010", Rule::switch_port}, {"QTRXcluster.vlk.monitor.6010", Rule::switch_port},
    {"QTRXcluster.loghost.1050", Rule::loghost},         {"QTRXcluster.loghost.3010", Rule::loghost},
    {"QTRXcluster.ha.svcenrol.2001", Rule::svcenrol},    {"QTRXcluster.ha.svcenrol.2002", Rule::svcenrol},
    {"QTRXcluster.ha.svcenrol.2003", Rule::svcenrol},    {"QTRXcluster.ha.svcenrol.2004", Rule::svcenrol},
};

Rule rule_of(std::string_view id) {
    for (const RuleEntry &r : kRules)
        if (id == r.id) return r.rule;
    return Rule::none;
}

// get_ds_type over a text that may hold NUL bytes: only the text before the
// first NUL is looked at, as the C string would be.
const char *ds_type_of(const std::string &text) { return get_ds_type(text.c_str()); }

}  // namespace

std::optional<MessageParts> split_message(std::string_view text) {
    std::size_t open = text.find("ID[");
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t id_start = open + 3;
    std::size_t close = text.find(']', id_start);
    if (close == std::string_view::npos) return std::nullopt;
    MessageParts p;
    p.id = text.substr(id_start, close - id_start);
    std::size_t dot = p.id.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    p.prefix = p.id.substr(0, dot);
    p.number = p.id.substr(dot + 1);
    std::size_t desc = close + 3;
    p.description = desc <= text.size() ? text.substr(desc) : std::string_view();
    return p;
}

std::optional<Event> decode(const MessageParts &parts, const SyslogRE &entry, const PortLookup &ports) {
    orv::re::Captures caps;
    if (!orv::re::search(entry.pCompiledRE, parts.description, nullptr, nullptr, &caps)) {
        std::string description(parts.description);
        orv::message(kParseFailed, entry.sRE, description.c_str());
        return std::nullopt;
    }
    Event ev;
    for (int k = 0; k < kValues; ++k)
        if (caps.value[k]) ev.values[k] = bounded(*caps.value[k]);
    std::string name = ev.values[0];
    const std::string &master = ev.values[1];
    const char *ds_type = nullptr;

    if (!name.empty()) {
        switch (rule_of(parts.id)) {
            case Rule::none:
                break;
            case Rule::scid_name:
                name = bounded("scid" + name);
                break;
            case Rule::adapter_port: {
                std::optional<std::string> port = ports.by_adapter(name);
                if (!port) {
                    orv::message("%s", kNoPort);
                    return std::nullopt;
                }
                name = bounded(*port);
                break;
            }
            case Rule::switch_port: {
                std::string id(parts.id);
                orv::message(kReceived, id.c_str());
                std::optional<std::string> port = ports.by_node(name, ev.values[2]);
                if (!port) {
                    orv::message("%s", kNoPort);
                    return std::nullopt;
                }
                name = bounded(*port);
                break;
            }
            case Rule::loghost:
                if (name != "nfs") return std::nullopt;
                ds_type = ds_type_of(name);
                break;
            case Rule::svcenrol:
                ds_type = ds_type_of(name);
                if (ds_type == nullptr) return std::nullopt;
                name = ds_type;
                break;
        }
    }

    std::string prefix(parts.prefix);
    if (const char *t = ds_type_of(prefix)) {
        ds_type = t;
        name = bounded(master + "." + t + "." + name);
    }

    std::string misc = ev.values[2];
    if (!ev.values[3].empty()) {
        misc += ":" + ev.values[3];
        if (!ev.values[4].empty()) misc += ":" + ev.values[4];
    }

    ev.resource_type = std::move(prefix);
    ev.message_num = orv::atoi_clamped(parts.number);
    ev.description = std::string(parts.description);
    ev.resource_name = std::move(name);
    ev.current_master = master;
    ev.misc = bounded(misc);
    ev.ds_type = ds_type;
    return ev;
}

// ---------------------------------------------------------------------------
// Port and node names

namespace {

std::string_view without_line_end(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kSciPart = " sci #";
constexpr std::string_view kSwitchField = " switch_id# ";
constexpr std::string_view kPortField = " port_id# ";
constexpr std::string_view kSwitchHeader = "vlk: Switch_id# ";
constexpr std::string_view kPortLine = "vlk: port_id# ";
constexpr std::string_view kHostName = "host_name";

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void skip_space(std::string_view &s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
}

// Reads "vlk: port_id# %d: host_name = %s" as scanf would: the number, then
// the host name (a run of non-space characters). White space in the format
// matches any amount of white space.
bool read_port_line(std::string_view line, int &port, std::string_view &host) {
    if (!starts_with(line, kPortLine)) return false;
    std::string_view s = line.substr(kPortLine.size());
    skip_space(s);
    const char *first = s.data();
    if (!s.empty() && s.front() == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), port);
    if (ec != std::errc()) return false;
    s.remove_prefix(static_cast<std::size_t>(ptr - s.data()));
    if (s.empty() || s.front() != ':') return false;
    s.remove_prefix(1);
    skip_space(s);
    if (!starts_with(s, kHostName)) return false;
    s.remove_prefix(kHostName.size());
    skip_space(s);
    if (s.empty() || s.front() != '=') return false;
    s.remove_prefix(1);
    skip_space(s);
    std::size_t n = 0;
    while (n < s.size() && !is_space(s[n])) ++n;
    if (n == 0) return false;
    host = s.substr(0, n);
    return true;
}

}  // namespace

AdapterPortScan::AdapterPortScan(std::string_view adapter) : part_(std::string(kSciPart) + std::string(adapter)) {}

void AdapterPortScan::feed(std::string_view line) {
    if (result_) return;
    line = without_line_end(line);
    std::size_t semi = line.find(';');
    std::string_view first = line.substr(0, semi);
    bool named = false;
    for (std::size_t start = 0; !named;) {
        std::size_t colon = first.find(':', start);
        named = first.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start) == part_;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (!named || semi == std::string_view::npos) return;
    std::optional<std::string_view> sw;
    for (std::size_t start = semi + 1; start <= line.size();) {
        std::size_t next = line.find(';', start);
        std::string_view field = line.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        if (!sw) {
            if (starts_with(field, kSwitchField)) sw = field.substr(kSwitchField.size());
        } else if (starts_with(field, kPortField)) {
            result_ = std::string(*sw) + "." + std::string(field.substr(kPortField.size()));
            return;
        }
        if (next == std::string_view::npos) break;
        start = next + 1;
    }
}

SwitchPortScan::SwitchPortScan(std::string_view switch_id, std::string_view host)
    : header_(std::string(kSwitchHeader) + std::string(switch_id) + ":"), host_(host), switch_(switch_id) {}

void SwitchPortScan::feed(std::string_view line) {
    if (result_) return;
    line = without_line_end(line);
    if (starts_with(line, kSwitchHeader)) {
        // Port lines belong to the switch whose header they follow.
        in_switch_ = starts_with(line, header_);
        return;
    }
    int port = 0;
    std::string_view host;
    if (in_switch_ && read_port_line(line, port, host) && host == host_)
        result_ = switch_ + "." + std::to_string(port);
}

std::optional<std::string> node_name(std::string_view node_id) {
    // Node ids are node numbers: "cluster.node.<id>.hostname" exists only
    // for a decimal number written without a sign or leading zeros.
    int node = 0;
    auto [ptr, ec] = std::from_chars(node_id.data(), node_id.data() + node_id.size(), node);
    if (node_id.empty() || ec != std::errc() || ptr != node_id.data() + node_id.size() || node < 0 ||
        (node_id.size() > 1 && node_id[0] == '0'))
        return std::nullopt;
    Cdb cdb = Cdb::cluster();
    if (!cdb) return std::nullopt;
    return cdb.value(node_hostname_key(node));
}

std::optional<std::string> port_of_adapter(std::string_view adapter) {
    AdapterPortScan scan(adapter);
    orv::run_lines(orv::sci::adapter_ports_line(), orv::kDefaultLineMax, [&](std::string_view l) { scan.feed(l); });
    return scan.result();
}

std::optional<std::string> port_of_node(std::string_view switch_id, std::string_view node_id) {
    std::optional<std::string> host = node_name(node_id);
    if (!host) return std::nullopt;
    SwitchPortScan scan(switch_id, *host);
    orv::run_lines(orv::sci::port_hosts_line(false), orv::kDefaultLineMax, [&](std::string_view l) { scan.feed(l); });
    return scan.result();
}

const PortLookup &default_port_lookup() {
    static const PortLookup lookup{port_of_adapter, port_of_node};
    return lookup;
}

// ---------------------------------------------------------------------------
// C and JNI entry points

namespace {

char *c_copy(const std::optional<std::string> &s) {
    if (!s) return nullptr;
    char *out = static_cast<char *>(std::malloc(s->size() + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, s->c_str(), s->size() + 1);
    return out;
}

int port_result(const std::optional<std::string> &port, char **port_name) {
    if (port_name == nullptr) return port ? 1 : 0;
    *port_name = c_copy(port);
    return *port_name != nullptr ? 1 : 0;
}

// The eight setters of the event object, all looked up before any is
// called, once per event class.
constexpr orv::jni::MethodCache::Method kSetters[] = {
    {"setResourceName", orv::event::kStringSetter},     {"setSyslogResourceType", orv::event::kStringSetter},
    {"setSyslogMessageNum", "(I)V"},                    {"setDescription", orv::event::kStringSetter},
    {"setCurrentMaster", orv::event::kStringSetter},    {"setDataServiceType", orv::event::kStringSetter},
    {"setDataServiceSpecific", orv::event::kStringSetter}, {"setMisc", orv::event::kStringSetter},
};
// The values index the method ids found for kSetters, so both must keep the same order:
// current_master is 4, the fifth row.
enum Setter { resource_name, resource_type, message_num, description, current_master, ds_type, ds_specific, misc };
orv::jni::MethodCache setters(kSetters);

// Calls a String setter; false when the string could not be made or the
// setter left an exception pending.
bool call_string(JNIEnv *env, jobject obj, jmethodID m, const std::string &value) {
    orv::jni::Local<jstring> s(env, orv::event::new_string(env, value));
    if (!s) return false;
    env->CallVoidMethod(obj, m, s.get());
    return !orv::jni::failed(env);
}

jint decode_syslog(JNIEnv *env, jstring jtext, jobject event) {
    if (jtext == nullptr || event == nullptr) return -1;
    std::string text;
    if (!orv::jni::string_bytes(env, jtext, text)) return -1;
    // "ID[QTRXcluster.vlk.vlkd.1001]: text" gives the prefix "QTRXcluster.vlk.vlkd", the number
    // "1001" and the description "text"; the two characters after the bracket are skipped. An id
    // without a dot is refused.
    std::optional<orv::event::MessageParts> parts = orv::event::split_message(text);
    if (!parts) return -1;

    jmethodID m[std::size(kSetters)];
    bool have_setters;
    {
        orv::jni::Local<jclass> cls(env, env->GetObjectClass(event));
        have_setters = setters.find(env, cls.get(), m);
    }
    // Declared outside the block so that the setters below run with the map lock released. A
    // setter that called back into freeSyslogRE or initSyslogRE would otherwise wait for this
    // thread's own read lock.
    std::optional<orv::event::Event> ev;
    {
        // The entry is used only while the map cannot be released.
        orv::event::MapReading map;
        const SyslogRE *entry = map.find(parts->id);
        if (entry == nullptr) return -1;
        // Reported only once an entry is found, so a message with an unknown id fails without this
        // line.
        if (!have_setters) {
            orv::message("%s", kNoMethod);
            return -1;
        }
        ev = orv::event::decode(*parts, *entry);
    }
    if (!ev) return -1;

    // Type, number and description are set even when empty. The later fields are set only when
    // they have a value, so an absent one leaves the event object as it was. A failure part way
    // keeps the values already set.
    if (!call_string(env, event, m[resource_type], ev->resource_type)) return -1;
    env->CallVoidMethod(event, m[message_num], static_cast<jint>(ev->message_num));
    // A pending Java exception must be noticed before the next JNI call.
    if (orv::jni::failed(env)) return -1;
    if (!call_string(env, event, m[description], ev->description)) return -1;
    if (!ev->resource_name.empty() && !call_string(env, event, m[resource_name], ev->resource_name)) return -1;
    if (!ev->current_master.empty() && !call_string(env, event, m[current_master], ev->current_master)) return -1;
    if (!ev->misc.empty() && !call_string(env, event, m[misc], ev->misc)) return -1;
    // The null test has to come first, as a std::string cannot be made from a null pointer.
    if (ev->ds_type != nullptr && !call_string(env, event, m[ds_type], ev->ds_type)) return -1;
    return 0;
}

}  // namespace

}  // namespace orv::event

extern "C" {

SyslogRE *getRE(SyslogRE *const *table, const char *type) {
    if (table == nullptr || type == nullptr) return nullptr;
    orv::event::MapReading reading;
    return const_cast<SyslogRE *>(orv::event::find_in(table, type));
}

int getPortName1(const char *adapter, char **port_name) try {
    if (port_name != nullptr) *port_name = nullptr;
    if (adapter == nullptr) return 0;
    return orv::event::port_result(orv::event::port_of_adapter(adapter), port_name);
} catch (const std::exception &) {
    return 0;
}

int getPortName2(const char *switch_id, const char *node_id, char **port_name) try {
    if (port_name != nullptr) *port_name = nullptr;
    if (switch_id == nullptr || node_id == nullptr) return 0;
    return orv::event::port_result(orv::event::port_of_node(switch_id, node_id), port_name);
} catch (const std::exception &) {
    return 0;
}

char *getNodeNameFromId(const char *node_id) try {
    if (node_id == nullptr) return nullptr;
    return orv::event::c_copy(orv::event::node_name(node_id));
} catch (const std::exception &) {
    return nullptr;
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_event_SyslogManager_initSyslogRE(JNIEnv *, jobject) {
    // Loading appends to the entries already present, and the earlier of two equal ids wins, so a
    // changed file takes effect only after freeSyslogRE. A file that cannot be opened or read
    // gives -1 and leaves the table alone.
    return orv::event::guarded(orv::event::kModule,
                               [&] { return orv::event::load_map(orv::rooted(orv::paths::kEventMap)); });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_event_SyslogManager_freeSyslogRE(JNIEnv *, jobject) {
    orv::event::free_map();
    return 0;
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_event_SyslogManager_decodeSyslog(JNIEnv *env, jobject,
                                                                                        jstring text,
                                                                                        jobject event) {
    return orv::event::guarded(orv::event::kModule,
                               [&] { return orv::event::decode_syslog(env, text, event); });
}

}  // extern "C"
