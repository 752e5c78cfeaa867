#include "ui/PreviewChecker.h"

#include "convert/FormatDiagnostics.h"
#include "ui/ControlText.h"
#include "ui/HandlerGuard.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <exception>

CheckRunner CheckExportFor(ImportTarget target)
{
    return [target](const CheckInputs& inputs, const std::atomic<bool>& cancel) {
        std::optional<Diagnostics> checked = CheckTimeRemap(
            *inputs.source, inputs.startFrame, *inputs.mapping, inputs.options, target, &cancel);
        if (checked)
            AddFormatDiagnostics(*checked, *inputs.source, inputs.startFrame, *inputs.mapping,
                                 inputs.options, inputs.format);
        return checked;
    };
}

std::optional<Diagnostics> CheckExport(const CheckInputs& inputs, const std::atomic<bool>& cancel)
{
    return CheckExportFor(ImportTarget::Generic)(inputs, cancel);
}

PreviewChecker::PreviewChecker(const ExportControls& controls, QObject* parent)
    : QObject(parent), controls_(controls)
{
    // One check at a time; a cancelled one gives way within a slice of lines.
    worker_.setMaxThreadCount(1);
    delay_.setSingleShot(true);
    delay_.setInterval(kDelayMs);
    connect(&delay_, &QTimer::timeout, this, [this] { Guarded([this] { CheckNow(); }); });
    connect(controls_.source->document(), &QTextDocument::contentsChanged, this, [this] {
        ++sourceRevision_;
        sourceLines_.reset();
        Changed();
    });
    connect(controls_.mapping->document(), &QTextDocument::contentsChanged, this, [this] {
        mappingLines_.reset();
        Changed();
    });
    connect(controls_.startFrame, &QLineEdit::textChanged, this, &PreviewChecker::Changed);
}

void PreviewChecker::OptionsChanged()
{
    Changed();
}

PreviewChecker::~PreviewChecker()
{
    CancelRunning();
    worker_.waitForDone();
}

void PreviewChecker::CancelRunning()
{
    if (cancel_)
        cancel_->store(true, std::memory_order_relaxed);
    cancel_.reset();
}

void PreviewChecker::Changed()
{
    // Cheap on purpose: it runs at every keystroke in any of the inputs.
    CancelRunning();
    ++generation_;
    if (active_)
        delay_.start();
}

void PreviewChecker::SetActive(bool active)
{
    active_ = active;
    if (!active) {
        // What was reported is let go with the window's lists.
        delay_.stop();
        CancelRunning();
        reported_ = 0;
        return;
    }
    if (reported_ != generation_ && !cancel_)
        CheckNow();
}

void PreviewChecker::SetRunner(CheckRunner runner)
{
    runner_ = std::move(runner);
    CancelRunning();
    ++generation_;
    if (active_)
        CheckNow();
}

void PreviewChecker::Flush()
{
    if (active_ && (delay_.isActive() || (reported_ != generation_ && !cancel_)))
        CheckNow();
}

void PreviewChecker::CheckNow()
{
    delay_.stop();
    CancelRunning();
    const quint64 generation = ++generation_;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;

    CheckInputs inputs;
    inputs.source = sourceLines_;
    // Qt's document can be read on this thread only; the lines are broken on the worker.
    QString sourceText = sourceLines_ ? QString() : controls_.source->document()->toRawText();
    if (!mappingLines_)
        mappingLines_ = std::make_shared<const TextLines>(MemoLines(*controls_.mapping));
    inputs.mapping = mappingLines_;
    inputs.startFrame = controls_.startFrame->text();
    inputs.options = controls_.options();
    if (controls_.format)
        inputs.format = controls_.format();

    worker_.start([this, generation, revision = sourceRevision_, cancel, runner = runner_,
                   inputs = std::move(inputs), sourceText = std::move(sourceText)]() mutable {
        try {
            if (!inputs.source) {
                inputs.source =
                    std::make_shared<const TextLines>(TextLines::FromText(std::move(sourceText)));
                QMetaObject::invokeMethod(
                    this, [this, revision, lines = inputs.source] { SourceRead(revision, lines); },
                    Qt::QueuedConnection);
            }
            if (cancel->load(std::memory_order_relaxed))
                return;
            std::optional<Diagnostics> checked = runner(inputs, *cancel);
            if (!checked || cancel->load(std::memory_order_relaxed))
                return;
            auto arranged = std::make_shared<const CheckedExport>(Arrange(std::move(*checked)));
            QMetaObject::invokeMethod(
                this, [this, generation, arranged] { Finished(generation, arranged); },
                Qt::QueuedConnection);
        } catch (const std::exception& e) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, what = QString::fromUtf8(e.what())] {
                    Stopped(generation, what);
                },
                Qt::QueuedConnection);
        } catch (...) {
            QMetaObject::invokeMethod(
                this, [this, generation] { Stopped(generation, QStringLiteral("Unknown error")); },
                Qt::QueuedConnection);
        }
    });
}

void PreviewChecker::SourceRead(quint64 revision, std::shared_ptr<const TextLines> lines)
{
    if (revision == sourceRevision_)
        sourceLines_ = std::move(lines);
    else
        Discard(std::move(lines));
}

void PreviewChecker::Finished(quint64 generation, std::shared_ptr<const CheckedExport> checked)
{
    if (generation != generation_) {
        Discard(std::move(checked));
        return;
    }
    reported_ = generation;
    cancel_.reset();
    Guarded([&] { emit Checked(std::move(checked)); });
}

void PreviewChecker::Stopped(quint64 generation, const QString& what)
{
    if (generation != generation_)
        return;
    reported_ = generation;
    cancel_.reset();
    Guarded([&] { emit Failed(what); });
}

void PreviewChecker::Discard(std::shared_ptr<const void> large)
{
    if (large.use_count() != 1)
        return;
    worker_.start([large = std::move(large)]() mutable { large.reset(); });
}
