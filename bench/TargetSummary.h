#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The usual console table, then the speed targets worked out from this run's own figures:
// each ratio compares figures taken in the same run. A line is left out when the run did
// not take the figures it needs (a filter, or a single pass at the smallest size).
class TargetSummary : public benchmark::ConsoleReporter
{
public:
    TargetSummary();
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    // True when a benchmark stopped with an error.
    bool Failed() const { return failed_; }

private:
    struct Figure
    {
        std::vector<double> seconds;    // wall clock, one per repetition
        std::vector<double> cpuSeconds; // this process's processor time
        std::map<std::string, double> counters;
    };
    const Figure* Find(const std::string& name) const;
    // Median per iteration; 0 when not run. Growth is judged on processor time, which a
    // busy machine disturbs less than the wall clock.
    double Seconds(const std::string& name, bool cpu = false) const;

    std::map<std::string, Figure> figures_;
    bool failed_ = false;
};
