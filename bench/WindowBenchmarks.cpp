// The main window's paths, offscreen: filling the Source memo as a paste does (beside a bare
// QPlainTextEdit), reading its lines, the whole export from the menu command to the written
// file with the save dialog answered at once, and typing with the preview open.
#include "BenchSetup.h"
#include "PeakMemory.h"

#include "ui/ControlText.h"
#include "ui/SaveDialog.h"
#include "ui/uMain.h"
#include "ui/uPreview.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Ctrl+V with the block on the clipboard, and what the memo does with it before the next
// input is taken.
void Paste(QPlainTextEdit& memo, qsizetype rows)
{
    QGuiApplication::clipboard()->setText(BlockText(rows));
    memo.paste();
    QCoreApplication::processEvents();
}

// Forgets the undo history too (which the window's Clear keeps), so that no run holds the
// text of the one before.
void Empty(QPlainTextEdit& memo)
{
    memo.clear();
    QCoreApplication::processEvents();
}

// Answers the save dialog as soon as it is up, as a user who types the name and presses
// Enter; a message box instead means the export failed.
class SaveDialogAnswer : public QObject
{
public:
    explicit SaveDialogAnswer(QString fileName) : fileName_(std::move(fileName))
    {
        connect(&poll_, &QTimer::timeout, this, &SaveDialogAnswer::Poll);
        poll_.start(0);
    }
    bool answered = false;
    bool failed = false;

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            failed = true;
            box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !answered) {
            answered = true;
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(fileName_);
            static_cast<QDialog*>(dialog)->accept(); // what Enter in the name field does
        }
    }
    QString fileName_;
    QTimer poll_;
};

void ProgramPaste(benchmark::State& state, QPlainTextEdit& memo)
{
    const qsizetype rows = state.range(0);
    double peakMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Empty(memo);
        const PeakMemory peak;
        state.ResumeTiming();
        Paste(memo, rows);
        state.PauseTiming();
        peakMiB = std::max(peakMiB, peak.AddedMiB());
        state.ResumeTiming();
    }
    Empty(memo);
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_MiB"] = peakMiB;
}

void PasteIntoProgram(benchmark::State& state)
{
    ProgramPaste(state, *fmMain->mmSource);
}

void PasteIntoBareMemo(benchmark::State& state)
{
    QPlainTextEdit memo;
    memo.resize(fmMain->mmSource->size());
    memo.show();
    ProgramPaste(state, memo);
}

// Qt's part of reading the memo: the document's text, before it is broken into lines.
void MemoRawText(benchmark::State& state)
{
    const qsizetype rows = state.range(0);
    QPlainTextEdit& memo = *fmMain->mmSource;
    Paste(memo, rows);
    const PeakMemory peak;
    for (auto _ : state) {
        const QString text = memo.document()->toRawText();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["peak_MiB"] = peak.AddedMiB();
    Empty(memo);
    state.SetItemsProcessed(state.iterations() * rows);
}

void MemoLinesRead(benchmark::State& state)
{
    const qsizetype rows = state.range(0);
    QPlainTextEdit& memo = *fmMain->mmSource;
    Paste(memo, rows);
    const PeakMemory peak;
    for (auto _ : state) {
        const TextLines lines = MemoLines(memo);
        benchmark::DoNotOptimize(lines.Count());
    }
    state.counters["peak_MiB"] = peak.AddedMiB();
    Empty(memo);
    state.SetItemsProcessed(state.iterations() * rows);
}

// The Clear button on a pasted block, and Ctrl+Z bringing it back: what keeping the text costs
// over forgetting it (Empty), in time and in the memory the undo history holds.
void ClearAndUndo(benchmark::State& state)
{
    const qsizetype rows = state.range(0);
    QPlainTextEdit& memo = *fmMain->mmSource;
    double clearMs = 0;
    double undoMs = 0;
    double heldMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Empty(memo);
        Paste(memo, rows);
        const PeakMemory peak;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        fmMain->btClear->click();
        QCoreApplication::processEvents();
        clearMs = double(timer.nsecsElapsed()) / 1e6;
        heldMiB = std::max(heldMiB, peak.AddedMiB());
        timer.restart();
        memo.undo();
        QCoreApplication::processEvents();
        undoMs = double(timer.nsecsElapsed()) / 1e6;
    }
    Empty(memo);
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["clear_ms"] = clearMs;
    state.counters["undo_ms"] = undoMs;
    state.counters["peak_MiB"] = heldMiB;
}

// The whole export, menu command to written file, the save dialog answered at once (a real
// one, or, to see the export's own growth without the dialog's fixed cost, none).
void Export(benchmark::State& state, bool withDialog)
{
    const qsizetype rows = state.range(0);
    TfmMain& window = *fmMain;
    Paste(*window.mmSource, rows);
    const QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("take.dat"));
    if (!withDialog)
        window.SaveDialog->AnswerWith([fileName] { return fileName; });
    const PeakMemory peak; // beyond what the memo holds
    for (auto _ : state) {
        const SaveDialogAnswer answer(fileName);
        window.miMohoForBlender->trigger();
        if (answer.answered != withDialog || answer.failed || !QFileInfo::exists(fileName)) {
            state.SkipWithError("the export did not write the file");
            break;
        }
    }
    window.SaveDialog->AnswerWith(nullptr);
    const double pastedMiB = double(BlockText(rows).size()) * sizeof(QChar) / (1024 * 1024);
    state.counters["peak_MiB"] = peak.AddedMiB();
    state.counters["peak_per_pasted_utf16"] = peak.AddedMiB() / pastedMiB;
    Empty(*window.mmSource);
    state.SetItemsProcessed(state.iterations() * rows);
}

void ExportThroughDialog(benchmark::State& state)
{
    Export(state, true);
}

void ExportWithoutDialog(benchmark::State& state)
{
    Export(state, false);
}

// Runs the event loop until done() or the time is up; false then.
template <class Done> bool RunUntil(Done done, int milliseconds = 60'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// What the preview holds with the block pasted: the resident memory with it open and its
// check shown, beside that with it closed before and after (the free heap handed back each
// time).
void PreviewMemory(benchmark::State& state)
{
    const qsizetype rows = state.range(0);
    TfmMain& window = *fmMain;
    Paste(*window.mmSource, rows);
    const auto resident = [] {
        const PeakMemory settled; // hands back free heap memory
        return PeakMemory::ResidentMiB();
    };
    double closed = 0, open = 0, closedAgain = 0;
    for (auto _ : state) {
        closed = resident();
        window.miPreview->trigger();
        auto* preview = window.findChild<TfmPreview*>();
        if (!preview || !RunUntil([preview] { return preview->Current(); })) {
            state.SkipWithError("the preview did not show its check");
            break;
        }
        open = resident();
        window.miPreview->trigger();
        // What the closed preview lets go is freed on its worker.
        RunUntil([] { return false; }, 500);
        closedAgain = resident();
    }
    state.counters["closed_MiB"] = closed;
    state.counters["open_MiB"] = open;
    state.counters["closed_again_MiB"] = closedAgain;
    state.counters["open_costs_MiB"] = open - closed;
    Empty(*window.mmSource);
}

// Keystrokes in Start Frame with the block pasted and the preview open, at a typing pace that
// lets the preview's check start between them (and, for a large block, be cancelled by the
// next): each timed from the key to the event loop idle again. Afterwards, the time from one
// more keystroke to the preview showing its check.
void PreviewKeystroke(benchmark::State& state)
{
    constexpr int kPauseMs = 300;
    const qsizetype rows = state.range(0);
    TfmMain& window = *fmMain;
    Paste(*window.mmSource, rows);
    const PeakMemory peak;
    window.miPreview->trigger();
    auto* preview = window.findChild<TfmPreview*>();
    if (!preview || !preview->isVisible() || !RunUntil([preview] { return preview->Current(); })) {
        state.SkipWithError("the preview did not show its check");
        return;
    }
    QLineEdit& edit = *window.edFirstFrame;
    edit.setFocus();
    std::vector<double> keys;
    QElapsedTimer timer;
    for (auto _ : state) {
        // A digit and its Backspace in turn, so that the start frame stays short.
        const Qt::Key key = edit.text().size() > 1 ? Qt::Key_Backspace : Qt::Key_2;
        timer.start();
        QTest::keyClick(&edit, key);
        QCoreApplication::processEvents();
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        RunUntil([&timer] { return timer.elapsed() >= kPauseMs; });
        state.ResumeTiming();
    }
    // One more keystroke, and the time until the preview shows the check it calls for.
    timer.start();
    QTest::keyClick(&edit, edit.text().size() > 1 ? Qt::Key_Backspace : Qt::Key_2);
    const bool settled = RunUntil([preview] { return preview->Current(); });
    const double settleMs = double(timer.nsecsElapsed()) / 1e6;
    state.counters["median_key_ms"] = Median(keys);
    state.counters["max_key_ms"] = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
    state.counters["last_key_to_preview_ms"] = settleMs;
    state.counters["peak_MiB"] = peak.AddedMiB();
    window.miPreview->trigger();
    SetEditText(edit, QStringLiteral("1"));
    Empty(*window.mmSource);
    if (!settled)
        state.SkipWithError("the preview did not catch up with the last keystroke");
}

} // namespace

void RegisterWindowBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("paste/program", PasteIntoProgram));
    plan.Apply(benchmark::RegisterBenchmark("paste/bare_memo", PasteIntoBareMemo));
    plan.Apply(benchmark::RegisterBenchmark("memo_raw_text", MemoRawText));
    plan.Apply(benchmark::RegisterBenchmark("memo_lines", MemoLinesRead));
    plan.Apply(benchmark::RegisterBenchmark("clear_and_undo", ClearAndUndo));
    plan.Apply(benchmark::RegisterBenchmark("export", ExportThroughDialog));
    plan.Apply(benchmark::RegisterBenchmark("export/no_dialog", ExportWithoutDialog));
    benchmark::internal::Benchmark* const memory =
        benchmark::RegisterBenchmark("preview/memory", PreviewMemory);
    plan.Apply(memory);
    memory->Iterations(1);
    benchmark::internal::Benchmark* const keystroke =
        benchmark::RegisterBenchmark("preview/start_frame_key", PreviewKeystroke);
    plan.Apply(keystroke);
    // Each keystroke waits for the next at a typing pace: a fixed count, not a minimum time.
    if (!plan.once)
        keystroke->Iterations(25);
}
