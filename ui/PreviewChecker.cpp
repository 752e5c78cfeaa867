#include "ui/PreviewChecker.h"

#include "convert/FormatDiagnostics.h"
#include "ui/ControlText.h"
#include "ui/HandlerGuard.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <exception>
#include <utility>

namespace {
// The preview shows the records and the problems, kept compact a slice at a time: the other
// Info are only counted. What the format and tidying add follows the rows' check.
std::optional<CompactCheck> CheckForPreview(const CheckInputs& inputs, ImportTarget target,
                                            const std::atomic<bool>& cancel)
{
    TimeRemapCheck check(*inputs.source, inputs.startFrame, *inputs.mapping, inputs.options,
                         target);
    check.KeepInfo(InfoKept::Records);
    CompactCheck compact;
    compact.records.reserve(size_t(inputs.source->Count()));
    do {
        if (cancel.load(std::memory_order_relaxed))
            return std::nullopt;
        Append(compact, check.TakeFound());
    } while (!check.Continue(kCheckSlice));
    const Diagnostics rest = check.Take();
    Append(compact, rest.items);
    compact.summary = rest.summary;
    compact.target = rest.target;
    if (cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    AddFormatFindings(compact, FormatDiagnostics(*inputs.source, inputs.startFrame, *inputs.mapping,
                                                 inputs.options, inputs.format));
    compact.records.shrink_to_fit();
    compact.findings.shrink_to_fit(); // held while the preview shows it
    return compact;
}
} // namespace

std::optional<CompactCheck> CheckExport(const CheckInputs& inputs, const std::atomic<bool>& cancel)
{
    return CheckForPreview(inputs, ImportTarget::Generic, cancel);
}

CheckRunner CheckExportFor(ImportTarget target)
{
    return [target](const CheckInputs& inputs, const std::atomic<bool>& cancel) {
        return CheckForPreview(inputs, target, cancel);
    };
}

PreviewChecker::PreviewChecker(const ExportControls& controls, QObject* parent)
    : QObject(parent), controls_(controls)
{
    // One check at a time (one worker); a cancelled one gives way within a slice of lines.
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
    // The worker's thread ends with it, once the tasks posted are done.
    CancelRunning();
}

void PreviewChecker::Send(std::function<void()> delivery)
{
    if (mailbox_.Put(std::move(delivery)))
        QMetaObject::invokeMethod(this, "TakeDeliveries", Qt::QueuedConnection);
}

void PreviewChecker::TakeDeliveries()
{
    Guarded([this] {
        for (std::function<void()>& delivery : mailbox_.TakeAll())
            delivery();
    });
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
        // What was reported is let go with the window's lists, and the lines read for it
        // here: a closed preview holds nothing of a large text.
        delay_.stop();
        CancelRunning();
        reported_ = 0;
        ++sourceRevision_; // a worker's lines still on their way are dropped
        Discard(std::exchange(sourceLines_, nullptr));
        Discard(std::exchange(mappingLines_, nullptr));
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
    // Data of its own rather than the line edit's shared text: the worker lets go of it, and a
    // last release inside Qt, whose code ThreadSanitizer does not see, would hide the order.
    const QString startFrame = controls_.startFrame->text();
    inputs.startFrame = QString(startFrame.constData(), startFrame.size());
    inputs.options = controls_.options();
    if (controls_.format)
        inputs.format = controls_.format();

    worker_.Post([this, generation, revision = sourceRevision_, cancel, runner = runner_,
                  inputs = std::move(inputs), sourceText = std::move(sourceText)]() mutable {
        try {
            if (!inputs.source) {
                inputs.source =
                    std::make_shared<const TextLines>(TextLines::FromText(std::move(sourceText)));
                // Passed on, not copied: Discard frees only what nothing else holds.
                Send([this, revision, lines = inputs.source]() mutable {
                    SourceRead(revision, std::move(lines));
                });
            }
            if (cancel->load(std::memory_order_relaxed))
                return;
            std::optional<CompactCheck> checked = runner(inputs, *cancel);
            if (!checked || cancel->load(std::memory_order_relaxed))
                return;
            CheckedText text{inputs.source,  inputs.mapping,  inputs.startFrame,
                             inputs.options, checked->target, inputs.format};
            auto arranged = std::make_shared<const CheckedExport>(
                Arrange(std::move(*checked), std::move(text)));
            Send([this, generation, arranged = std::move(arranged)]() mutable {
                Finished(generation, std::move(arranged));
            });
        } catch (const std::exception& e) {
            Send([this, generation, what = QString::fromUtf8(e.what())] {
                Stopped(generation, what);
            });
        } catch (...) {
            Send([this, generation] { Stopped(generation, QStringLiteral("Unknown error")); });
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
    worker_.Post([large = std::move(large)]() mutable { large.reset(); });
}
