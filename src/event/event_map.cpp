// The event map: the table tSyslogRE that SyslogManager.initSyslogRE fills
// from the event map file and freeSyslogRE empties, and the index that finds
// the entry of a message id in it.
#include "event/event_map.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/c_memory.hpp"
#include "platform/line_reader.hpp"
#include "platform/message.hpp"
#include "platform/regcmp/regcmp.hpp"

extern "C" {
SyslogRE *tSyslogRE[ORVADM_SYSLOG_RE_SLOTS];
int nSyslogRECount = 0;
}

namespace orv::event {

namespace {

constexpr const char *kIncorrectRe = "ORV:: SyslogDecoderImpl: incorrect RE: Type = %s, RE = %s\n";
constexpr const char *kNoRe = "ORV:: SyslogDecoderImpl: no RE: Type = %s\n";
constexpr const char *kMapFull = "ORV:: SyslogDecoderImpl: event map full, %d entries dropped\n";

// A line of the map holds at most 1023 bytes, its line end included.
constexpr std::size_t kMapLineMax = 1023;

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
    e->sType = orv::c_copy(type);
    e->sRE = orv::c_copy(pattern);
    if (e->sType == nullptr || e->sRE == nullptr) throw std::bad_alloc();
    e->pCompiledRE = orv::re::compile(pattern);
    if (e->pCompiledRE == nullptr) {
        orv::message(kIncorrectRe, e->sType, e->sRE);
        return nullptr;
    }
    return e;
}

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
// of a thousand entries costs a comparison of slots, not a thousand string
// comparisons, while the earlier of two equal ids still wins; beside it the
// traits of the id, which the decode rules would otherwise work out for
// every message.
//
// The table is exported and C code may store into it, so the index is only a
// shortcut: it is built over the slots as the loader left them (kept in
// `indexed`) and answers only where a scan of the table as it stands would
// answer the same. A scan's answer for an id found in slot i depends on
// slots 0 to i alone, so a hit compares just those with the ones the index
// was built over (and checks the record's id); an id the index does not
// know is absent only if no slot changed, so a miss compares them all.
// Otherwise the table is scanned.
struct IdHash {
    using is_transparent = void;  // look up by string_view without a copy
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};
struct FirstSlot {
    int slot;
    IdTraits traits;
};
std::unordered_map<std::string, FirstSlot, IdHash, std::equal_to<>> first_slot;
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
            if (tSyslogRE[i] != nullptr && tSyslogRE[i]->sType != nullptr && !first_slot.contains(tSyslogRE[i]->sType))
                first_slot.emplace(tSyslogRE[i]->sType, FirstSlot{i, traits_of(tSyslogRE[i]->sType)});
        indexed.assign(tSyslogRE, tSyslogRE + count);
    } catch (const std::bad_alloc &) {
        first_slot.clear();
        indexed.clear();
    }
}

// True when the exported table holds the slots 0 to n - 1 the index was
// built over, and as many slots in use.
bool slots_kept(SyslogRE *const *table, std::size_t n) {
    return table == tSyslogRE && indexed.size() == static_cast<std::size_t>(slots_in_use()) &&
           (n == 0 || std::memcmp(indexed.data(), tSyslogRE, n * sizeof(SyslogRE *)) == 0);
}

// The first entry of the table for the id and its traits (map_lock held,
// shared or not).
const SyslogRE *find_in(SyslogRE *const *table, std::string_view id, IdTraits *traits) {
    auto it = table == tSyslogRE ? first_slot.find(id) : first_slot.end();
    if (it != first_slot.end()) {
        const SyslogRE *e = table[it->second.slot];
        if (same_id(e, id) && slots_kept(table, static_cast<std::size_t>(it->second.slot) + 1)) {
            if (traits != nullptr) *traits = it->second.traits;
            return e;
        }
    } else if (slots_kept(table, indexed.size())) {
        return nullptr;
    }
    int count = slots_in_use();
    for (int i = 0; i < count; ++i)
        if (same_id(table[i], id)) {
            if (traits != nullptr) *traits = traits_of(id);
            return table[i];
        }
    return nullptr;
}

}  // namespace

int load_map(const std::string &path) {
    // The rest of a longer line is dropped: its tail is never a line.
    LineReader reader(path, kMapLineMax, LongLine::cut);
    if (!reader.is_open()) return -1;
    std::lock_guard<MapLock> lock(map_lock);

    // Entries are collected first and put into the table once the whole file
    // has been read, so a read error leaves the table as it was.
    std::vector<EntryPtr> staged;  // null: a slot whose pattern did not compile
    int free_slots = ORVADM_SYSLOG_RE_SLOTS - slots_in_use();
    int dropped = 0;
    std::string line;
    while (reader.next(line)) {
        if (!line.empty() && line.back() == '\n') line.pop_back();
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

const SyslogRE *MapReading::find(std::string_view id) const { return find_in(tSyslogRE, id, nullptr); }

const SyslogRE *MapReading::find(std::string_view id, IdTraits &traits) const {
    return find_in(tSyslogRE, id, &traits);
}

const SyslogRE *MapReading::find(SyslogRE *const *table, std::string_view id) const {
    return find_in(table, id, nullptr);
}

const SyslogRE *find_entry(std::string_view id) { return MapReading().find(id); }

}  // namespace orv::event
