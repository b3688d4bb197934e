// The one line splitter and the file line reader against the plain ways of
// splitting the same bytes, in the same run: a memchr scan that copies each
// line into a string (the least a splitter that hands on whole lines does),
// and fgets into a 1024-byte buffer (what the readers of the event map and
// the status output stand for). The input is 4 MiB of status-command lines
// with a 3,000-byte line now and then.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "kit/line_splitter.hpp"
#include "platform/line_reader.hpp"
#include "ratio_reporter.hpp"

namespace {

constexpr std::size_t kMax = 1023;    // the runner's and the event map's limit
constexpr std::size_t kPiece = 4096;  // what the runner reads at a time

const std::string &input() {
    static const std::string text = [] {
        std::string s;
        for (int i = 0; s.size() < (4u << 20); ++i) {
            s += "vlk: port_id# " + std::to_string(i % 64) + ": host_name = phys-node-" + std::to_string(i % 16) + "\n";
            if (i % 500 == 0) s += std::string(3000, 'x') + "\n";
        }
        return s;
    }();
    return text;
}

void BM_splitter(benchmark::State &state) {
    const std::string &in = input();
    std::size_t bytes = 0;
    for (auto _ : state) {
        orv::LineSplitter s(kMax, orv::LongLine::cut);
        for (std::size_t at = 0; at < in.size(); at += kPiece)
            s.feed(std::string_view(in).substr(at, kPiece), [&](std::string_view l) { bytes += l.size(); });
        if (s.finish()) bytes += s.line().size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// The reference: memchr finds each newline, the line is copied into a
// string (carried over a piece's end) and cut at the limit.
void BM_memchr_copy(benchmark::State &state) {
    const std::string &in = input();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string line;
        for (std::size_t at = 0; at < in.size(); at += kPiece) {
            const char *p = in.data() + at, *end = p + std::min(kPiece, in.size() - at);
            while (p < end) {
                const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                const char *stop = nl != nullptr ? nl + 1 : end;
                line.append(p, static_cast<std::size_t>(stop - p));
                p = stop;
                if (nl != nullptr) {
                    bytes += std::min(line.size(), kMax);
                    line.clear();
                }
            }
        }
        bytes += std::min(line.size(), kMax);
    }
    benchmark::DoNotOptimize(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

struct File {
    std::string path;
    File() {
        char pattern[] = "/tmp/bench_lines-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0) std::abort();
        ::close(fd);
        path = pattern;
        std::ofstream(path, std::ios::binary) << input();
    }
    ~File() { std::remove(path.c_str()); }
};
const File &file() {
    static const File f;
    return f;
}

void BM_line_reader(benchmark::State &state) {
    std::size_t bytes = 0;
    std::string line;
    for (auto _ : state) {
        orv::LineReader in(file().path, kMax, orv::LongLine::cut);
        while (in.next(line)) bytes += line.size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input().size()));
}

// The reference: fgets into a 1024-byte buffer, the rest of a longer line
// read and dropped.
void BM_fgets(benchmark::State &state) {
    std::size_t bytes = 0;
    char buf[kMax + 1];
    for (auto _ : state) {
        std::FILE *f = std::fopen(file().path.c_str(), "re");
        if (f == nullptr) std::abort();
        bool tail = false;
        while (std::fgets(buf, sizeof buf, f) != nullptr) {
            std::size_t n = std::strlen(buf);
            if (!tail) bytes += n;
            tail = n > 0 && buf[n - 1] != '\n';
        }
        std::fclose(f);
    }
    benchmark::DoNotOptimize(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input().size()));
}

BENCHMARK(BM_splitter);
BENCHMARK(BM_memchr_copy);
BENCHMARK(BM_line_reader);
BENCHMARK(BM_fgets);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    orv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double split = reporter.ratio("BM_splitter", "BM_memchr_copy");
    double read = reporter.ratio("BM_line_reader", "BM_fgets");
    if (split >= 0) std::printf("ratio time LineSplitter / memchr and copy: %.2f\n", split);
    if (read >= 0) std::printf("ratio time LineReader / fgets(1024): %.2f\n", read);
    benchmark::Shutdown();
    return 0;
}
