// The widget-free pieces: conversion, writer, and the tool's whole run, in this process.
#include "BenchSetup.h"
#include "ConvertTool.h"
#include "PeakMemory.h"

#include "convert/DefaultVisemesMapping.h"
#include "convert/Diagnostics.h"
#include "convert/ImporterFormats.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

OutputLineList Convert(const TextLines& source)
{
    static const TextLines mapping = TextLines::FromLines(DefaultVisemesMapping());
    return ConvertTimeRemap(source, 0, mapping, ConversionOptions{true, u'.'});
}

void Convert(benchmark::State& state)
{
    const qsizetype rows = state.range(0);
    const TextLines source = TextLines::FromText(BlockText(rows));
    const PeakMemory peak;
    for (auto _ : state) {
        const OutputLineList output = Convert(source);
        benchmark::DoNotOptimize(output.Text().data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_MiB"] = peak.AddedMiB();
}

// The same rows as bytes, as orvalen-convert converts a file that is all ASCII.
void ConvertAscii(benchmark::State& state)
{
    const qsizetype rows = state.range(0);
    static const std::optional<AsciiLines> mapping =
        AsciiLines::FromAsciiLines(DefaultVisemesMapping());
    QByteArray bytes = BlockBytes(rows);
    const std::optional<AsciiLines> source = AsciiLines::FromAscii(bytes);
    if (!source || !mapping) {
        state.SkipWithError("the block is not ASCII");
        return;
    }
    const PeakMemory peak;
    for (auto _ : state) {
        const ByteOutputLineList output =
            ConvertTimeRemap(*source, 0, *mapping, ConversionOptions{true, u'.'});
        benchmark::DoNotOptimize(output.Text().data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_MiB"] = peak.AddedMiB();
}

// The check of the same rows, as the window's preview runs it beside the paste: one thread,
// the records and the problems kept.
void Check(benchmark::State& state)
{
    const qsizetype rows = state.range(0);
    static const TextLines mapping = TextLines::FromLines(DefaultVisemesMapping());
    const TextLines source = TextLines::FromText(BlockText(rows));
    const QString startFrame = QStringLiteral("1");
    const PeakMemory peak;
    qsizetype warnings = 0;
    for (auto _ : state) {
        TimeRemapCheck check(source, startFrame, mapping, ConversionOptions{true, u'.'});
        check.KeepInfo(InfoKept::Records);
        const Diagnostics checked = check.Take();
        warnings = checked.summary.warnings;
        benchmark::DoNotOptimize(checked.items.data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_MiB"] = peak.AddedMiB();
    state.counters["warnings"] = double(warnings);
}

// A block of 80 000 rows against a mapping of 80 000 lines "k=viseme": every row a value of
// its own, or every row the same value. The lookup's time must not grow with the product of
// the two.
constexpr int kLookupLines = 80'000;

void Lookup(benchmark::State& state, bool distinct)
{
    static const TextLines mapping = [] {
        QStringList lines;
        for (int i = 0; i < kLookupLines; ++i)
            lines << QStringLiteral("%1=V%2").arg(i).arg(i % 10);
        return TextLines::FromLines(lines);
    }();
    QString text = QStringLiteral("Time Remap\nFrame\n");
    for (int i = 0; i < kLookupLines; ++i)
        text += QStringLiteral("%1\t%2\n")
                    .arg(i + 1)
                    .arg(distinct ? kLookupLines - 1 - i : kLookupLines - 1);
    const TextLines source = TextLines::FromText(text);
    for (auto _ : state) {
        const OutputLineList output =
            ConvertTimeRemap(source, 0, mapping, ConversionOptions{true, u'.'});
        benchmark::DoNotOptimize(output.Text().data());
    }
    state.SetItemsProcessed(state.iterations() * kLookupLines);
}

void Write(benchmark::State& state)
{
    const OutputLineList output = Convert(TextLines::FromText(BlockText(state.range(0))));
    const QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("take.dat"));
    const PeakMemory peak;
    for (auto _ : state)
        output.SaveToFile(fileName);
    state.SetBytesProcessed(state.iterations() * QFileInfo(fileName).size());
    state.counters["peak_MiB"] = peak.AddedMiB();
}

void BreakLines(benchmark::State& state)
{
    const qsizetype rows = state.range(0);
    const QString& text = BlockText(rows);
    const PeakMemory peak;
    for (auto _ : state) {
        // A text of its own, as the memo hands out: a shared one would be copied to make
        // room for reading ahead.
        state.PauseTiming();
        QString own = text;
        own.detach();
        state.ResumeTiming();
        const TextLines lines = TextLines::FromText(std::move(own));
        benchmark::DoNotOptimize(lines.Count());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_MiB"] = peak.AddedMiB();
}

// The export of the same rows in another format (a file's text, not written): TSV, JSON at
// 24 frames per second, or the Moho file tidied.
void Formatted(benchmark::State& state, ExportFormat format, bool tidy)
{
    const qsizetype rows = state.range(0);
    static const TextLines mapping = TextLines::FromLines(DefaultVisemesMapping());
    const TextLines source = TextLines::FromText(BlockText(rows));
    const FormatOptions options{format, ReadFrameRate(u"24"), tidy, QStringLiteral("take.txt")};
    const PeakMemory peak;
    for (auto _ : state) {
        const FormattedExport result =
            ExportInFormat(source, 0, mapping, ConversionOptions{true, u'.'}, options);
        benchmark::DoNotOptimize(&result.file);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_MiB"] = peak.AddedMiB();
}

// orvalen-convert SOURCE OUTPUT without the process around it: read, convert, write.
void Tool(benchmark::State& state)
{
    const qsizetype rows = state.range(0);
    const QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.txt"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(BlockBytes(rows)) != BlockBytes(rows).size()) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    file.close();
    const QStringList arguments{source, folder.filePath(QStringLiteral("take.dat"))};
    const PeakMemory peak;
    for (auto _ : state) {
        if (RunConvertTool(arguments, stdout, stderr) != kWritten) {
            state.SkipWithError("the tool failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_MiB"] = peak.AddedMiB();
}

// orvalen-convert on a source whose rows end in one line of state.range(0) MiB without a
// break: the reader grows one piece to the whole line, and its time must grow with the size.
void ToolLongLine(benchmark::State& state)
{
    const QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.txt"));
    QFile file(source);
    const QByteArray head = "Time Remap\r\n\tFrame\tseconds\t\r\n\t1\t0\t\r\n";
    const QByteArray line(state.range(0) << 20, '7');
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size() ||
        file.write(line) != line.size()) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    file.close();
    const QStringList arguments{source, folder.filePath(QStringLiteral("take.dat"))};
    const PeakMemory peak;
    for (auto _ : state) {
        if (RunConvertTool(arguments, stdout, stderr) != kWritten) {
            state.SkipWithError("the tool failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (head.size() + line.size()));
    state.counters["peak_MiB"] = peak.AddedMiB();
}

} // namespace

void RegisterCoreBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("convert", Convert));
    plan.Apply(benchmark::RegisterBenchmark("convert_ascii", ConvertAscii));
    // Also at 20 000 rows, the size of a long take that the window checks as it is pasted.
    benchmark::internal::Benchmark* const check = benchmark::RegisterBenchmark("check", Check);
    if (!plan.once)
        check->Arg(20'000);
    plan.Apply(check);
    for (const bool distinct : {false, true}) {
        benchmark::internal::Benchmark* const lookup = benchmark::RegisterBenchmark(
            distinct ? "lookup/distinct" : "lookup/repeated",
            [distinct](benchmark::State& state) { Lookup(state, distinct); });
        lookup->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
        if (plan.once)
            lookup->Iterations(1);
    }
    plan.Apply(benchmark::RegisterBenchmark("formats/tsv", Formatted, ExportFormat::Tsv, false));
    plan.Apply(benchmark::RegisterBenchmark("formats/json", Formatted, ExportFormat::Json, false));
    plan.Apply(benchmark::RegisterBenchmark("formats/tidy", Formatted, ExportFormat::Moho, true));
    plan.Apply(benchmark::RegisterBenchmark("write", Write));
    plan.Apply(benchmark::RegisterBenchmark("break_lines", BreakLines));
    plan.Apply(benchmark::RegisterBenchmark("tool", Tool));
    benchmark::internal::Benchmark* const longLine =
        benchmark::RegisterBenchmark("tool_long_line", ToolLongLine)
            ->ArgName("MiB")
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    if (plan.once)
        longLine->Arg(1)->Iterations(1);
    else
        longLine->Arg(32)->Arg(128);
}
