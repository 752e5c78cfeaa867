#pragma once

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

// What one run of the benchmarks covers: the block sizes, and whether each benchmark runs
// only once (a check that they still work, with no figure worth reading).
struct BenchPlan
{
    std::vector<qsizetype> rows;
    bool once = false;

    // Sizes as arguments, milliseconds, and a single iteration when asked for.
    void Apply(benchmark::internal::Benchmark* benchmark) const;
};

// The N-row block as its file holds it, and as the text a paste brings; each made once.
const QByteArray& BlockBytes(qsizetype rows);
const QString& BlockText(qsizetype rows);

void RegisterCoreBenchmarks(const BenchPlan& plan);
void RegisterWindowBenchmarks(const BenchPlan& plan);
void RegisterStartupBenchmarks(const BenchPlan& plan);
