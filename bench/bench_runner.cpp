// One command through the runner against a direct posix_spawn of the same
// program, in the same run: the runner's start of a line of words (its
// program started directly), the same line through /bin/sh -c (as every
// line was run before), and the bare spawn with its output read and its
// status waited for. The program is a native one that prints one line, as
// the status commands are on a node. The ratios printed at the end come
// from BM_interleaved, which runs the three in turn.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/runner.hpp"

extern char **environ;

namespace {

const char *const kProgram = "/usr/bin/printf";
const std::string kLine = orv::shell_quote(kProgram) + " " + orv::shell_quote("status: up\n") + " 2>/dev/null";

void run_line(benchmark::State &state, orv::Start how) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        orv::CommandResult r = orv::run_lines(
            kLine, orv::kDefaultLineMax, [&](std::string_view l) { bytes += l.size(); }, how);
        if (!r.succeeded()) state.SkipWithError("the command failed");
    }
    benchmark::DoNotOptimize(bytes);
}

void BM_runner_words(benchmark::State &state) { run_line(state, orv::Start::automatic); }
void BM_runner_shell(benchmark::State &state) { run_line(state, orv::Start::shell); }

// The reference: the program spawned with the same descriptors, its output
// read to the end, its status waited for.
bool spawn_once(std::size_t &bytes) {
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char prog[] = "printf", text[] = "status: up\n";
        char *argv[] = {prog, text, nullptr};
        pid_t pid = 0;
        int started = posix_spawn(&pid, kProgram, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) bytes += static_cast<std::size_t>(n);
        ::close(fds[0]);
        int status = 0;
        if (started == 0) ::waitpid(pid, &status, 0);
        return started == 0 && status == 0;
    }
}

void BM_posix_spawn(benchmark::State &state) {
    std::size_t bytes = 0;
    for (auto _ : state)
        if (!spawn_once(bytes)) state.SkipWithError("the command failed");
    benchmark::DoNotOptimize(bytes);
}

// The three in turn in every iteration, each timed on its own, so that a
// change in the machine's load falls on all three alike: the figures to
// read on a shared machine.
double g_words_ratio = -1, g_shell_ratio = -1;

void BM_interleaved(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration spawn{}, words{}, shell{};
    std::size_t bytes = 0;
    auto line = [&](orv::Start how) {
        return orv::run_lines(
                   kLine, orv::kDefaultLineMax, [&](std::string_view l) { bytes += l.size(); }, how)
            .succeeded();
    };
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        bool ok = spawn_once(bytes);
        Clock::time_point t1 = Clock::now();
        ok = line(orv::Start::automatic) && ok;
        Clock::time_point t2 = Clock::now();
        ok = line(orv::Start::shell) && ok;
        Clock::time_point t3 = Clock::now();
        if (!ok) state.SkipWithError("the command failed");
        spawn += t1 - t0;
        words += t2 - t1;
        shell += t3 - t2;
    }
    benchmark::DoNotOptimize(bytes);
    double base = static_cast<double>(spawn.count());
    if (base > 0) {
        g_words_ratio = static_cast<double>(words.count()) / base;
        g_shell_ratio = static_cast<double>(shell.count()) / base;
        state.counters["words/spawn"] = g_words_ratio;
        state.counters["shell/spawn"] = g_shell_ratio;
    }
}

BENCHMARK(BM_posix_spawn)->UseRealTime();
BENCHMARK(BM_runner_words)->UseRealTime();
BENCHMARK(BM_runner_shell)->UseRealTime();
BENCHMARK(BM_interleaved)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_words_ratio >= 0)
        std::printf("ratio runner / posix_spawn, line of words: %.2f; the same line through /bin/sh -c: %.2f\n",
                    g_words_ratio, g_shell_ratio);
    benchmark::Shutdown();
    return 0;
}
