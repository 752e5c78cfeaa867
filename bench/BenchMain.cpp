// orvalen-bench: the conversion, the writer and the window's paths at 10 000, 100 000 and
// 1 000 000 rows, and the start-up beside a bare window. Google Benchmark's options apply;
// besides them:
//   --once           each benchmark once at the smallest size (keeps them from rotting)
//   --block N FILE   writes the N-row block that the benchmarks use, and nothing else
#include "BenchSetup.h"
#include "KeyframeBlock.h"
#include "TargetSummary.h"

#include "app/Application.h"
#include "ui/uMain.h"

#include <QFile>
#include <QTest>

#include <cstring>
#include <map>

namespace {
int WriteBlock(const char* rows, const char* fileName)
{
    QFile file(QString::fromLocal8Bit(fileName));
    const QByteArray block = TimeRemapBlock(QByteArray(rows).toLongLong());
    return file.open(QIODevice::WriteOnly) && file.write(block) == block.size() ? 0 : 1;
}
} // namespace

namespace {
// The offscreen platform says this for every file dialog; it would bury the figures.
QtMessageHandler defaultHandler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(u"propagateSizeHints"))
        defaultHandler(type, context, message);
}
} // namespace

void BenchPlan::Apply(benchmark::internal::Benchmark* benchmark) const
{
    for (const qsizetype n : rows)
        benchmark->Arg(n);
    // Processor time of every thread: large texts are converted on two.
    benchmark->ArgName("rows")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    if (once)
        benchmark->Iterations(1);
}

const QByteArray& BlockBytes(qsizetype rows)
{
    static std::map<qsizetype, QByteArray> blocks;
    QByteArray& block = blocks[rows];
    if (block.isEmpty())
        block = TimeRemapBlock(rows);
    return block;
}

const QString& BlockText(qsizetype rows)
{
    static std::map<qsizetype, QString> texts;
    QString& text = texts[rows];
    if (text.isEmpty())
        text = QString::fromUtf8(BlockBytes(rows));
    return text;
}

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--block") == 0)
        return WriteBlock(argv[2], argv[3]);

    BenchPlan plan{{10'000, 100'000, 1'000'000}, false};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once") == 0)
            plan = BenchPlan{{10'000}, true};
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    defaultHandler = qInstallMessageHandler(QuietHandler);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object and windows, as start-up makes them.
    Application application(argc, argv);
    CreateForms(application);
    fmMain->show();
    if (!QTest::qWaitForWindowExposed(fmMain))
        return 1;

    RegisterCoreBenchmarks(plan);
    RegisterWindowBenchmarks(plan);
    RegisterStartupBenchmarks(plan);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 64;
    TargetSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    return summary.Failed() ? 1 : 0;
}
