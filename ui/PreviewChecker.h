#pragma once

#include "convert/Diagnostics.h"
#include "convert/ImporterFormats.h"
#include "ui/CheckWorker.h"
#include "ui/PreviewModels.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

// What one check reads: the export's inputs, taken from the controls on the GUI thread.
struct CheckInputs
{
    std::shared_ptr<const TextLines> source;
    QString startFrame;
    std::shared_ptr<const TextLines> mapping;
    ConversionOptions options;
    FormatOptions format; // the frame rate and tidying, told by the check
};

// Runs one check on a worker thread: reads its inputs only, looks at cancel now and then and
// returns nothing once it is set.
using CheckRunner =
    std::function<std::optional<CompactCheck>(const CheckInputs&, const std::atomic<bool>& cancel)>;

// The check that the export's settings call for.
std::optional<CompactCheck> CheckExport(const CheckInputs& inputs, const std::atomic<bool>& cancel);
// The same check with the rules of the program that will read the file.
CheckRunner CheckExportFor(ImportTarget target);

// The controls the export reads.
struct ExportControls
{
    QPlainTextEdit* source;
    QLineEdit* startFrame;
    QPlainTextEdit* mapping;
    // The conversion options as the export takes them from the window; OptionsChanged says
    // when they change.
    std::function<ConversionOptions()> options;
    // The frame rate and tidying; OptionsChanged says when they change too.
    std::function<FormatOptions()> format;
};

// Checks the export's inputs as the user edits them, off the GUI thread: an edit cancels the
// check under way and, once edits pause for kDelayMs, starts the next. The source text is read
// from its memo only after the memo changed (for a pasted million lines Qt's copy of the text
// takes tens of milliseconds) and broken into lines on the worker.
class PreviewChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDelayMs = 200;

    PreviewChecker(const ExportControls& controls, QObject* parent = nullptr);
    // Cancels the check under way and waits for it.
    ~PreviewChecker() override;

    // While inactive nothing is checked; becoming active checks at once.
    void SetActive(bool active);
    // Checks with runner from now on, at once.
    void SetRunner(CheckRunner runner);
    // Starts a check now, dropping the one under way.
    void CheckNow();
    // The conversion options changed: checks again after the pause, as for an edit.
    void OptionsChanged();
    // Starts the check that an edit scheduled without waiting for the pause; does nothing
    // when a check of the current inputs is under way or reported.
    void Flush();
    // The last report is of the inputs as they stand.
    bool Current() const noexcept { return reported_ == generation_ && !delay_.isActive(); }
    // Drops something large on the worker thread rather than here.
    void Discard(std::shared_ptr<const void> large);

signals:
    void Checked(std::shared_ptr<const CheckedExport> checked);
    // The check could not finish (no memory, for one): what went wrong.
    void Failed(const QString& what);

private:
    // On the GUI thread: runs what the worker sent.
    Q_INVOKABLE void TakeDeliveries();
    // On the worker: has delivery run on the GUI thread.
    void Send(std::function<void()> delivery);
    void Changed();
    void SourceRead(quint64 revision, std::shared_ptr<const TextLines> lines);
    void Finished(quint64 generation, std::shared_ptr<const CheckedExport> checked);
    void Stopped(quint64 generation, const QString& what);
    void CancelRunning();

    ExportControls controls_;
    CheckRunner runner_ = CheckExport;
    bool active_ = false;
    QTimer delay_;
    // Each edit and each check started takes a new generation; a report of an older one is
    // dropped.
    quint64 generation_ = 1;
    quint64 reported_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;
    // The source's lines, while its memo has not changed since they were read.
    quint64 sourceRevision_ = 0;
    std::shared_ptr<const TextLines> sourceLines_;
    std::shared_ptr<const TextLines> mappingLines_;
    Mailbox mailbox_;
    CheckWorker worker_; // last: its thread ends before the members its tasks use
};
