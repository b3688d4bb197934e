// The event decoder on a realistic log: the event map and message mix of
// event_mix.hpp (120 entries, 2000 messages, about nine in ten decode) as
// an event map file and a file of whole log messages, one per line, each
// message carrying the message id of the entry it is meant for. The ids
// are of no SCI port rule, so no message starts a process.
//
//   bench_decode_mix --write DIR      writes DIR/eventmap.dat and DIR/messages.txt
//   bench_decode_mix [--fixture DIR] [benchmark flags]
//                                     loads the map as initSyslogRE does and
//                                     decodes every message as decodeSyslog
//                                     does between the Java strings (split,
//                                     find the entry, match and apply the
//                                     rules); without --fixture the files
//                                     are written to a temporary directory
//
// Before measuring, one pass prints (to standard error, as everything this
// program prints: standard output carries the library's own messages about
// the messages that do not decode) a line
//   FIXTURE messages=N decoded=D checksum=H
// where H is a 64-bit FNV-1a hash of the decoded events' fields in message
// order, so that another driver of the same files (bench/jvm DecodeBench)
// can be checked to have decoded the same events. After the runs:
//   BARE ns_per_event=T events_per_s=R
// from the median of the repetitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "event/event_map.hpp"
#include "event/id_traits.hpp"
#include "event/syslog_decoder.hpp"
#include "event_mix.hpp"

namespace {

namespace mix = orv::bench::event_mix;

constexpr const char *kMapFile = "eventmap.dat";
constexpr const char *kMessagesFile = "messages.txt";
constexpr const char *kPrefix = "QTRXcluster.bench.";
constexpr int kFirstNumber = 2100;  // message number of form 0

std::string prefix_of(std::size_t entry) { return std::string(kPrefix) + mix::subsystem_of(entry); }
int number_of(std::size_t entry) { return kFirstNumber + static_cast<int>(entry % mix::forms()); }

bool write_fixture(const std::string &dir) {
    const mix::Mix &m = mix::mix();
    std::ofstream map(dir + "/" + kMapFile);
    map << "# event map of the decode benchmarks: " << m.patterns.size() << " entries\n";
    for (std::size_t e = 0; e < m.patterns.size(); ++e)
        map << prefix_of(e) << '\t' << number_of(e) << '\t' << m.patterns[e] << '\n';
    std::ofstream messages(dir + "/" + kMessagesFile);
    for (std::size_t k = 0; k < m.messages.size(); ++k) {
        const mix::Message &msg = m.messages[k];
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "Dec 22 04:%02zu:%02zu node%zu ", k / 60 % 60, k % 60, k % 4);
        messages << stamp << mix::subsystem_of(msg.entry) << '[' << 700 + k % 300 << "]: ID[" << prefix_of(msg.entry)
                 << '.' << number_of(msg.entry) << "]: " << msg.text << '\n';
    }
    map.close();
    messages.close();
    return map && messages;
}

std::vector<std::string> read_lines(const std::string &path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// 64-bit FNV-1a over the event's fields, each ended by 0x1f, the event by
// 0x1e; unset fields are empty (the Java driver hashes the same way).
struct Hash {
    std::uint64_t h = 14695981039346656037ull;
    void add(std::string_view s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    }
    void field(std::string_view s) {
        add(s);
        add("\x1f");
    }
    void event(const orv::event::Event &ev) {
        field(ev.resource_type);
        field(std::to_string(ev.message_num));
        field(ev.description);
        field(ev.resource_name);
        field(ev.current_master);
        field(ev.misc);
        field(ev.ds_type != nullptr ? ev.ds_type : "");
        add("\x1e");
    }
};

std::vector<std::string> &messages() {
    static std::vector<std::string> m;
    return m;
}

// What decodeSyslog does between the Java strings: the entry and the traits
// of its id found under a reading of the map, and decoded there.
std::optional<orv::event::Event> decode(const std::string &text) {
    auto parts = orv::event::split_message(text);
    if (!parts) return std::nullopt;
    orv::event::MapReading map;
    orv::event::IdTraits traits;
    const SyslogRE *entry = map.find(parts->id, traits);
    return entry ? orv::event::decode(*parts, *entry, traits) : std::nullopt;
}

void BM_decode_mix(benchmark::State &state) {
    std::size_t decoded = 0;
    for (auto _ : state) {
        for (const std::string &text : messages()) {
            auto ev = decode(text);
            decoded += ev.has_value();
            benchmark::DoNotOptimize(ev);
        }
    }
    benchmark::DoNotOptimize(decoded);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages().size()));
}

// Keeps the median of the repetitions (or the one run) in ns per pass.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}  // no colours: the script reads the lines
    double ns_per_pass = -1;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && ns_per_pass < 0))
                ns_per_pass = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv) {
    std::string fixture, write_dir;
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--fixture" || a == "--write") && i + 1 < argc)
            (a == "--fixture" ? fixture : write_dir) = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (!write_dir.empty()) {
        if (!write_fixture(write_dir)) {
            std::fprintf(stderr, "bench_decode_mix: cannot write the fixture into %s\n", write_dir.c_str());
            return 1;
        }
        return 0;
    }
    std::string temp;
    if (fixture.empty()) {
        char pattern[] = "/tmp/bench_decode_mix-XXXXXX";
        if (mkdtemp(pattern) == nullptr || !write_fixture(pattern)) return 1;
        fixture = temp = pattern;
    }
    int rest_argc = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_argc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(rest_argc, rest.data())) return 1;

    int rc = orv::event::load_map(fixture + "/" + kMapFile);
    messages() = read_lines(fixture + "/" + kMessagesFile);
    if (!temp.empty()) std::filesystem::remove_all(temp);
    if (rc != 0 || messages().empty()) {
        std::fprintf(stderr, "bench_decode_mix: no map or no messages in %s\n", fixture.c_str());
        return 1;
    }

    Hash hash;
    std::size_t decoded = 0;
    for (const std::string &text : messages()) {
        if (auto ev = decode(text)) {
            ++decoded;
            hash.event(*ev);
        }
    }
    std::fflush(stdout);
    std::fprintf(stderr, "FIXTURE messages=%zu decoded=%zu checksum=%016" PRIx64 "\n", messages().size(), decoded,
                 hash.h);
    if (decoded == 0) return 1;

    benchmark::RegisterBenchmark("BM_decode_mix", BM_decode_mix)->Unit(benchmark::kNanosecond);
    MedianReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    orv::event::free_map();
    if (reporter.ns_per_pass <= 0) return 1;
    double ns = reporter.ns_per_pass / static_cast<double>(messages().size());
    std::fprintf(stderr, "BARE ns_per_event=%.1f events_per_s=%.0f\n", ns, 1e9 / ns);
    return 0;
}
