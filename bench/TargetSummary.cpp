/*
 * Prints Google Benchmark's console table, then a block of target lines computed from the same
 * run. ReportRuns receives each batch of results and passes it to the console table. For each
 * benchmark name, it keeps the per-iteration wall and processor times of every repetition and the
 * last counters, and it records whether any run failed. Finalize runs once after all runs: it ends
 * the table, then looks figures up through Find and Seconds. It prints a target line only when
 * every figure that line needs was recorded.
 */
#include "TargetSummary.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <unistd.h>

// Colour escape codes are used only when standard output is a terminal, so a redirected report
// stays plain text.
TargetSummary::TargetSummary()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
{}

void TargetSummary::ReportRuns(const std::vector<Run>& runs)
{
    // The table comes first and lists every run, including the errored ones left out below.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Sticky: once any run reports an error, failed_ stays true.
        failed_ = failed_ || run.error_occurred;
        // Aggregate rows (mean, median and the like) and runs with no iterations carry no
        // per-iteration time; leaving them out also keeps the divisions below from dividing by
        // zero.
        if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
            continue;
        // The key is the function name, a slash, then the arguments: check and rows:20000 give
        // check/rows:20000, and a benchmark without arguments ends in a bare slash, as startup/.
        Figure& figure = figures_[run.run_name.function_name + "/" + run.run_name.args];
        // Per-iteration seconds of this repetition: 0.5 s over 100 iterations gives 0.005.
        figure.seconds.push_back(run.real_accumulated_time / double(run.iterations));
        figure.cpuSeconds.push_back(run.cpu_accumulated_time / double(run.iterations));
        // Counters are overwritten, so each name holds its value from the last repetition
        // reported.
        for (const auto& [name, counter] : run.counters)
            figure.counters[name] = counter.value;
    }
}

const TargetSummary::Figure* TargetSummary::Find(const std::string& name) const
{
    const auto found = figures_.find(name);
    return found == figures_.end() ? nullptr : &found->second;
}

double TargetSummary::Seconds(const std::string& name, bool cpu) const
{
    const Figure* figure = Find(name);
    if (figure == nullptr)
        return 0;
    // A copy, so sorting leaves the recorded order intact; a figure holds at least one value,
    // pushed when it was created, so the index below is in range.
    std::vector<double> seconds = cpu ? figure->cpuSeconds : figure->seconds;
    std::sort(seconds.begin(), seconds.end());
    // The middle value, the upper one for an even count: 0.3, 0.1, 0.4, 0.2 sorts to 0.1 0.2 0.3
    // 0.4 and returns 0.3.
    return seconds[seconds.size() / 2];
}

namespace {
const char* Verdict(bool met)
{
    return met ? "met" : "missed";
}
} // namespace

void TargetSummary::Finalize()
{
    // The base finishes the table first so that the targets follow it.
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    // Set by the first printed line, so the heading appears only when at least one target has its
    // figures.
    bool header = false;
    const auto line = [&](const char* what, double value, const char* unit, const char* target,
                          const char* verdict) {
        if (!header) {
            out << "\nTargets, from this run's figures:\n";
            header = true;
        }
        char text[200];
        // Fixed widths keep the columns aligned; %8.3g gives three significant digits, so 1234.5
        // prints as 1.23e+03, and text beyond the 200-byte buffer is cut off.
        std::snprintf(text, sizeof text, "  %-62s %8.3g%-2s  target %-10s %s\n", what, value, unit,
                      target, verdict);
        out << text;
    };
    const std::string big = "rows:1000000", small = "rows:10000";

    // Seconds gives 0 for a benchmark that did not run, so the condition is also the presence
    // test; 0.0042 s becomes 4.2 ms, which meets the 5 ms target.
    if (const double t = Seconds("check/rows:20000"); t > 0)
        line("check of 20 000 rows (ms)", t * 1e3, "", "<= 5", Verdict(t * 1e3 <= 5));
    if (const Figure* f = Find("preview/start_frame_key/" + big)) {
        // at expects every counter the benchmark sets; a missing one throws std::out_of_range.
        const double t = f->counters.at("median_key_ms");
        line("keystroke in Start Frame, 1 000 000 rows, preview open (ms)", t, "", "<= 16",
             Verdict(t <= 16));
        line("  the slowest of them (ms)", f->counters.at("max_key_ms"), "", "none", "");
        line("  a keystroke to the preview showing its check (ms)",
             f->counters.at("last_key_to_preview_ms"), "", "none", "");
    }
    // Processor time, as for growth below; these benchmarks take no arguments, so their keys end
    // in a slash.
    const double distinct = Seconds("lookup/distinct/", true),
                 repeated = Seconds("lookup/repeated/", true);
    if (distinct > 0 && repeated > 0) {
        // Distinct values at 0.06 s against one value at 0.025 s give 2.4x, within the 3x target.
        line("80 000 values against 80 000 mapping lines: distinct / one value",
             distinct / repeated, "x", "<= 3", Verdict(distinct / repeated <= 3));
        line("  distinct values (ms)", distinct * 1e3, "", "none", "");
        line("  one value (ms)", repeated * 1e3, "", "none", "");
    }
    if (const Figure* f = Find("preview/memory/" + big + "/iterations:1")) {
        const double cost = f->counters.at("open_costs_MiB");
        line("the preview open, 1 000 000 rows pasted: more than closed (MiB)", cost, "", "<= 64",
             Verdict(cost <= 64));
        line("  resident with it closed, open, closed again (MiB)", f->counters.at("closed_MiB"),
             "", "none", "");
        line("  open", f->counters.at("open_MiB"), "", "none", "");
        line("  closed again", f->counters.at("closed_again_MiB"), "", "none", "");
    }
    // Wall time here, since the target is what a user waits for.
    if (const double t = Seconds("export/" + big); t > 0)
        line("export of 1 000 000 rows through the window (s)", t, "", "<= 0.3", Verdict(t <= 0.3));
    // Growth is judged on the work, the processor time of all threads; large texts are
    // converted on two, so the time that passes grows less.
    for (const char* name : {"export/no_dialog", "tool", "convert", "convert_ascii"}) {
        const double a = Seconds(std::string(name) + "/" + big, true);
        const double b = Seconds(std::string(name) + "/" + small, true);
        // a and b are processor times at 1 000 000 and 10 000 rows, a hundredfold apart, so 80 to
        // 120 accepts a roughly linear cost: 2.0 s against 0.02 s gives 100x, met.
        if (a > 0 && b > 0) {
            const std::string what = std::string("growth 1M / 10k rows, processor time: ") + name;
            line(what.c_str(), a / b, "x", "80-120", Verdict(a / b >= 80 && a / b <= 120));
            // The wall-time ratio is only shown, never judged.
            const double wallA = Seconds(std::string(name) + "/" + big);
            const double wallB = Seconds(std::string(name) + "/" + small);
            line("  the same in time passed", wallA / wallB, "x", "none", "");
        }
    }
    // The export's growth less Qt's reading of the document, and that reading alone.
    const double qtBig = Seconds("memo_raw_text/" + big),
                 qtSmall = Seconds("memo_raw_text/" + small);
    const double exportBig = Seconds("export/no_dialog/" + big);
    const double exportSmall = Seconds("export/no_dialog/" + small);
    // Requiring the export to exceed Qt's reading at each size keeps both differences positive.
    if (qtBig > 0 && qtSmall > 0 && exportBig > qtBig && exportSmall > qtSmall) {
        // Export 1.5 s and 0.012 s with Qt's reading 0.5 s and 0.002 s give 1.0 / 0.010 = 100x.
        const double ours = (exportBig - qtBig) / (exportSmall - qtSmall);
        line("  export/no_dialog less the document's raw text (ours)", ours, "x", "80-120",
             Verdict(ours >= 80 && ours <= 120));
        line("  the document's raw text, QTextDocument::toRawText (Qt's)", qtBig / qtSmall, "x",
             "none", "");
    }
    if (const Figure* f = Find("export/no_dialog/" + big)) {
        const double r = f->counters.at("peak_per_pasted_utf16");
        line("memory an export adds / pasted text in UTF-16", r, "x", "<= 3", Verdict(r <= 3));
    }
    const double program = Seconds("paste/program/" + big),
                 bare = Seconds("paste/bare_memo/" + big);
    // Both are wall times at 1 000 000 rows; 1.1 allows the program ten percent over the bare
    // memo.
    if (program > 0 && bare > 0)
        line("filling the memo: program / bare QPlainTextEdit", program / bare, "x", "<= 1.1",
             Verdict(program / bare <= 1.1));
    if (const Figure* f = Find("startup/")) {
        // The start-up ratios are counters of the startup/ benchmark, judged as recorded.
        const double r = f->counters.at("ratio");
        line("start-up to window shown: program / bare window", r, "x", "<= 2", Verdict(r <= 2));
        const double t = f->counters.at("ratio_text");
        line("  the same / bare window with a menu bar and text", t, "x", "none", "");
    }
}
