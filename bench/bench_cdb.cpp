// cdbmatch against a plain buffered scan of the same file, on configuration
// files of 100, 1,000 and 10,000 lines with the key asked for near the end.
// Both sides find the same value; the figure that matters is the ratio of
// their times, printed after the runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "orvadm/cdb.h"

namespace {

constexpr int kSizes[] = {100, 1000, 10000};

// A directory of generated files, removed at exit.
struct Files {
    std::string dir;
    Files() {
        char pattern[] = "/tmp/bench_cdb-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        dir = pattern;
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Lines shaped like a cluster configuration file: dotted keys with
    // short values and a comment now and then.
    std::string make(int lines) {
        std::string path = dir + "/c" + std::to_string(lines) + ".cdb";
        std::ofstream out(path);
        for (int i = 0; i < lines; ++i) {
            if (i % 25 == 0) out << "# section " << i << "\n";
            out << "cluster.node." << i << ".hostname: host-" << i << ".example\n";
        }
        return path;
    }
};

Files &files() {
    static Files f;
    return f;
}

std::string path_of(int lines) {
    static std::map<int, std::string> made;
    auto it = made.find(lines);
    if (it == made.end()) it = made.emplace(lines, files().make(lines)).first;
    return it->second;
}

std::string wanted_key(int lines) { return "cluster.node." + std::to_string(lines - 3) + ".hostname"; }

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The reference: stdio's buffered lines, the key cut out and compared, the
// value copied on a match. Comments, empty lines and trimming as the reader
// does them, without references or syntax checks.
char *buffered_scan(std::FILE *f, const std::string &key) {
    std::rewind(f);
    char line[CDB_LINE_MAX + 2];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (line[0] == '#') continue;
        std::size_t n = std::strlen(line);
        while (n > 0 && is_ws(line[n - 1])) line[--n] = '\0';
        const char *p = line;
        while (is_ws(*p)) ++p;
        const char *k = p;
        while (*p != '\0' && !is_ws(*p) && *p != ':') ++p;
        if (static_cast<std::size_t>(p - k) != key.size() || std::memcmp(k, key.data(), key.size()) != 0) continue;
        const char *colon = std::strchr(p, ':');
        if (colon == nullptr) return nullptr;
        for (p = colon + 1; is_ws(*p);) ++p;
        return strdup(p);
    }
    return nullptr;
}

void BM_cdbmatch(benchmark::State &state) {
    int lines = static_cast<int>(state.range(0));
    cdb_handle_t *h = cdbopen(path_of(lines).c_str());
    if (h == nullptr) {
        state.SkipWithError("cdbopen");
        return;
    }
    std::string key = wanted_key(lines);
    for (auto _ : state) {
        char *value = nullptr;
        if (cdbmatch(h, key.c_str(), &value) != CDB_OK) state.SkipWithError("key not found");
        benchmark::DoNotOptimize(value);
        std::free(value);
    }
    cdbclose(h);
}

void BM_buffered_scan(benchmark::State &state) {
    int lines = static_cast<int>(state.range(0));
    std::FILE *f = std::fopen(path_of(lines).c_str(), "r");
    if (f == nullptr) {
        state.SkipWithError("fopen");
        return;
    }
    std::string key = wanted_key(lines);
    for (auto _ : state) {
        char *value = buffered_scan(f, key);
        if (value == nullptr) state.SkipWithError("key not found");
        benchmark::DoNotOptimize(value);
        std::free(value);
    }
    std::fclose(f);
}

BENCHMARK(BM_cdbmatch)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_buffered_scan)->Arg(100)->Arg(1000)->Arg(10000);

// Prints the runs as usual and keeps each one's time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int lines : kSizes) {
        std::string n = std::to_string(lines);
        auto reader = reporter.times.find("BM_cdbmatch/" + n);
        auto scan = reporter.times.find("BM_buffered_scan/" + n);
        if (reader == reporter.times.end() || scan == reporter.times.end() || scan->second <= 0) continue;
        std::printf("ratio cdbmatch / buffered scan, %5d lines: %.2f\n", lines, reader->second / scan->second);
    }
    benchmark::Shutdown();
    return 0;
}
