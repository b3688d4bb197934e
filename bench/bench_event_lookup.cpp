// Event map lookup and decode time against the size of the event map: maps
// of 10 and 1,000 entries whose last entry is the message's, loaded as
// initSyslogRE loads them (and, for BM_find_first, whose first entry is the
// message's; BM_find_missing looks up an id the map does not hold). The figures that matter are the ratios of the
// 1,000-entry runs to the 10-entry runs, printed after the runs: a lookup
// whose cost does not depend on the map's size has ratios near 1. Before
// the runs, a map holding the message's id twice proves that the first of
// two equal ids is the one found.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "event/event_map.hpp"
#include "event/id_traits.hpp"
#include "event/syslog_decoder.hpp"
#include "ratio_reporter.hpp"

namespace {

constexpr int kSizes[] = {10, 1000};
constexpr const char *kPrefix = "QTRXcluster.bench.monitor";
constexpr const char *kNumber = "9999";
constexpr const char *kPattern = "resource ([a-z][a-z0-9-]*)$0 mastered by ([a-z][a-z0-9-]*)$1 is ([a-z]+)$2";
constexpr const char *kMessage =
    "Dec 22 04:00:00 phys-alpha clustd[812]: ID[QTRXcluster.bench.monitor.9999]: "
    "resource lh-db mastered by phys-alpha is degraded";

// A directory of generated maps, removed at exit.
struct Maps {
    std::string dir;
    Maps() {
        char pattern[] = "/tmp/bench_event_lookup-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        dir = pattern;
    }
    ~Maps() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // entries - 1 other ids of the same family (they share a long prefix
    // with the message's id, as a real map's do), then the message's entry;
    // with `twice`, the message's id also sits in the middle with its own
    // pattern, which is the one that must be found.
    // With `first`, the message's entry is the first line instead of the last.
    std::string make(int entries, bool twice, const std::string &first_pattern, bool first = false) {
        std::string path = dir + "/map" + std::to_string(entries) + (twice ? "-twice" : "") + (first ? "-first" : "");
        std::ofstream out(path);
        out << "# event map written by bench_event_lookup\n";
        if (first) out << kPrefix << "\t" << kNumber << "\t" << kPattern << "\n";
        for (int i = 0; i < entries - 1; ++i) {
            if (twice && i == (entries - 1) / 2)
                out << kPrefix << "\t" << kNumber << "\t" << first_pattern << "\n";
            else
                out << kPrefix << "\t" << 1000 + i << "\tresource ([a-z]+)$0 event " << i << " ([a-z]+)$2\n";
        }
        if (!first) out << kPrefix << "\t" << kNumber << "\t" << kPattern << "\n";
        return path;
    }
};

Maps &maps() {
    static Maps m;
    return m;
}

bool load(const std::string &path) {
    orv::event::free_map();
    return orv::event::load_map(path) == 0;
}

const std::string &message_id() {
    static const std::string id = std::string(kPrefix) + "." + kNumber;
    return id;
}

// Looks the id up in the map of state.range(0) entries (the message's entry
// first or last) for the whole run; the map must hold it or lack it as said.
void lookups(benchmark::State &state, bool entry_first, const std::string &id, bool held) {
    int entries = static_cast<int>(state.range(0));
    if (!load(maps().make(entries, false, "", entry_first)) || (orv::event::find_entry(id) != nullptr) != held) {
        state.SkipWithError("map not loaded");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(orv::event::find_entry(id));
    orv::event::free_map();
}

void BM_find_entry(benchmark::State &state) { lookups(state, false, message_id(), true); }

// The lookup of an id in the first slot: a hit compares the table's slots
// up to its own with the index's, so this one compares one slot whatever
// the size of the map.
void BM_find_first(benchmark::State &state) { lookups(state, true, message_id(), true); }

// The lookup of an id the map does not hold: a miss compares every slot.
void BM_find_missing(benchmark::State &state) { lookups(state, false, std::string(kPrefix) + ".9998", false); }

// What decodeSyslog does between the Java strings: split the message, find
// its entry, match and apply the rules.
void BM_decode(benchmark::State &state) {
    int entries = static_cast<int>(state.range(0));
    if (!load(maps().make(entries, false, ""))) {
        state.SkipWithError("map not loaded");
        return;
    }
    for (auto _ : state) {
        auto parts = orv::event::split_message(kMessage);
        std::optional<orv::event::Event> event;
        if (parts) {
            orv::event::MapReading map;
            orv::event::IdTraits traits;
            const SyslogRE *entry = map.find(parts->id, traits);
            if (entry != nullptr) event = orv::event::decode(*parts, *entry, traits);
        }
        if (!event || event->resource_name != "lh-db") {
            state.SkipWithError("message not decoded");
            break;
        }
        benchmark::DoNotOptimize(event);
    }
    orv::event::free_map();
}

// Decodes as decodeSyslog makes them, the entry used under a reading of the
// map, on one thread and on several at once over one map of 200 entries:
// readings share the map, so the events per second of all threads together
// grow with the threads.
void BM_decode_threads(benchmark::State &state) {
    if (state.thread_index() == 0 && !load(maps().make(200, false, ""))) std::abort();
    for (auto _ : state) {
        auto parts = orv::event::split_message(kMessage);
        std::optional<orv::event::Event> event;
        {
            orv::event::MapReading map;
            orv::event::IdTraits traits;
            const SyslogRE *entry = parts ? map.find(parts->id, traits) : nullptr;
            if (entry != nullptr) event = orv::event::decode(*parts, *entry, traits);
        }
        if (!event || event->resource_name != "lh-db") {
            state.SkipWithError("message not decoded");
            break;
        }
        benchmark::DoNotOptimize(event);
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr int kThreads = 4;

BENCHMARK(BM_find_entry)->Arg(10)->Arg(1000);
BENCHMARK(BM_find_first)->Arg(10)->Arg(1000);
BENCHMARK(BM_find_missing)->Arg(10)->Arg(1000);
BENCHMARK(BM_decode)->Arg(10)->Arg(1000);
BENCHMARK(BM_decode_threads)->Threads(1)->Threads(kThreads)->UseRealTime();

// The first of two equal ids wins, in both sizes.
bool first_entry_wins() {
    const std::string first = "resource ([a-z][a-z0-9-]*)$0 mastered by ([a-z][a-z0-9-]*)$1";
    for (int entries : kSizes) {
        if (!load(maps().make(entries, true, first))) return false;
        const SyslogRE *e = orv::event::find_entry(message_id());
        bool ok = e != nullptr && e->sRE != nullptr && first == e->sRE;
        orv::event::free_map();
        if (!ok) {
            std::fprintf(stderr, "bench_event_lookup: %d entries: the later of two equal ids was found\n", entries);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!first_entry_wins()) return 1;
    orv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *name : {"BM_find_entry", "BM_find_first", "BM_find_missing", "BM_decode"}) {
        double r = reporter.ratio(std::string(name) + "/1000", std::string(name) + "/10");
        if (r >= 0) std::printf("ratio %s, 1,000 entries / 10 entries: %.2f\n", name, r);
    }
    std::string threaded = "BM_decode_threads/real_time/threads:";
    double speedup = reporter.rate_ratio(threaded + std::to_string(kThreads), threaded + "1");
    if (speedup >= 0) std::printf("ratio decodes per second, %d threads / 1 thread: %.2f\n", kThreads, speedup);
    benchmark::Shutdown();
    return 0;
}
