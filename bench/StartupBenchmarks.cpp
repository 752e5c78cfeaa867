// Start-up, exec to the main window shown: the program's start-up beside a bare Qt window,
// taken in turns in the same run.
#include "BenchSetup.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so that each probe inherits this process's environment, QT_QPA_PLATFORM
// included.
extern char** environ;

namespace {

struct Startup
{
    double milliseconds;
    double peakMiB;
};

// The probe's reported shown time is subtracted from a reading of this clock, so both must come
// from CLOCK_MONOTONIC.
long long MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Starts a probe (startup/ShownProbe.h) and reads what it reports.
std::optional<Startup> RunProbe(const std::string& program, const char* argument = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The offscreen platform warns about size hints at every main window; the exit status
    // and the report are what count.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument),
                               nullptr};
    pid_t child = 0;
    const long long started = MonotonicNanoseconds();
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed, or read never sees end of file after the
    // child exits.
    close(out[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    // A failed spawn, a signal or a non-zero exit gives no result.
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    long long shown = 0;
    long peakKiB = 0;
    // The report is two numbers: the shown time in nanoseconds and the peak in KiB.
    if (std::sscanf(report.c_str(), "%lld %ld", &shown, &peakKiB) != 2)
        return std::nullopt;
    // Example: started at 2 000 000 000 ns and shown at 2 180 000 000 ns gives 180 ms, and 40 960
    // KiB gives 40 MiB.
    return Startup{double(shown - started) / 1e6, double(peakKiB) / 1024};
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // Example: 4, 1, 3, 2 sorts to 1 2 3 4, the middle index is 2, and the median is (2 + 3) / 2 =
    // 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void StartupBesideBareWindow(benchmark::State& state)
{
    const std::string folder = QCoreApplication::applicationDirPath().toStdString();
    std::vector<double> program, bare, text, ratio, textRatio, programPeak, barePeak;
    for (auto _ : state) {
        // The three probes run in turn within each iteration, so a change in the machine's state
        // affects them alike; one failure ends the run.
        const std::optional<Startup> b = RunProbe(folder + "/bare-window");
        const std::optional<Startup> t = RunProbe(folder + "/bare-window", "text");
        const std::optional<Startup> p = RunProbe(folder + "/orvalen-startup");
        if (!b || !t || !p) {
            state.SkipWithError("a start-up probe failed");
            break;
        }
        // With manual time, the benchmark's own figure is the program's start-up alone, in
        // seconds.
        state.SetIterationTime(p->milliseconds / 1000);
        program.push_back(p->milliseconds);
        bare.push_back(b->milliseconds);
        text.push_back(t->milliseconds);
        // Ratios are taken per iteration and their median is reported, not the ratio of the
        // medians.
        ratio.push_back(p->milliseconds / b->milliseconds);
        textRatio.push_back(p->milliseconds / t->milliseconds);
        programPeak.push_back(p->peakMiB);
        barePeak.push_back(b->peakMiB);
    }
    state.counters["program_ms"] = Median(program);
    state.counters["bare_ms"] = Median(bare);
    state.counters["bare_text_ms"] = Median(text);
    state.counters["ratio"] = Median(ratio);
    state.counters["ratio_text"] = Median(textRatio);
    state.counters["program_peak_MiB"] = Median(programPeak);
    state.counters["bare_peak_MiB"] = Median(barePeak);
}

} // namespace

void RegisterStartupBenchmarks(const BenchPlan& plan)
{
    // Manual time makes SetIterationTime the measure; 30 iterations give the medians enough
    // samples.
    benchmark::RegisterBenchmark("startup", StartupBesideBareWindow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(plan.once ? 1 : 30);
}
