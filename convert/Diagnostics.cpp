#include "convert/Diagnostics.h"

#include "convert/CheckState.h"

struct TimeRemapCheck::State : check_detail::CheckState<char16_t>
{
    State(const TextLines& sourceLines, const TextLines& mappingLines,
          const ConversionOptions& conversion, ImportTarget importTarget)
        : check_detail::CheckState<char16_t>(mappingLines, conversion, importTarget)
    {
        source = &sourceLines;
    }
};

TimeRemapCheck::TimeRemapCheck(const TextLines& source, const QString& startFrameText,
                               const TextLines& mapping, const ConversionOptions& options,
                               ImportTarget target)
    : state_(std::make_unique<State>(source, mapping, options, target))
{
    State& s = *state_;
    s.marker = FindMarkerLine(source);
    s.firstRow = FirstRowLine(source);
    s.Begin(startFrameText, s.marker < 0 && source.Count() > 0, mapping);
}

TimeRemapCheck::~TimeRemapCheck() = default;
TimeRemapCheck::TimeRemapCheck(TimeRemapCheck&&) noexcept = default;
TimeRemapCheck& TimeRemapCheck::operator=(TimeRemapCheck&&) noexcept = default;

bool TimeRemapCheck::Continue(qsizetype lines)
{
    State& s = *state_;
    const qsizetype count = s.source->Count();
    const qsizetype end = std::min(count, s.next + std::max<qsizetype>(lines, 1));
    if (s.next == 0 && !s.drained && s.keepInfo != InfoKept::None) {
        // Every line has one diagnostic, a few have more; pages are taken only as they are
        // filled.
        s.items.reserve(s.items.size() + size_t(count) + size_t(count) / 2);
    }
    s.CheckLines(end);
    return Done();
}

bool TimeRemapCheck::Done() const noexcept
{
    return state_->next >= state_->source->Count();
}

Diagnostics TimeRemapCheck::Take()
{
    State& s = *state_;
    while (!Done())
        Continue(kCheckSlice);
    s.Finish();
    Diagnostics result;
    result.items = std::move(s.items);
    result.summary = s.summary;
    result.target = s.target;
    return result;
}

std::vector<Diagnostic> TimeRemapCheck::TakeFound()
{
    State& s = *state_;
    s.drained = true;
    std::vector<Diagnostic> found;
    found.swap(s.items);
    return found;
}

void TimeRemapCheck::KeepInfo(InfoKept keep) noexcept
{
    state_->keepInfo = keep;
}

const DiagnosticsSummary& TimeRemapCheck::Summary() const noexcept
{
    return state_->summary;
}

std::optional<Diagnostics> CheckTimeRemap(const TextLines& source, const QString& startFrameText,
                                          const TextLines& mapping,
                                          const ConversionOptions& options,
                                          const std::atomic<bool>* cancel)
{
    return CheckTimeRemap(source, startFrameText, mapping, options, ImportTarget::Generic, cancel);
}

std::optional<Diagnostics> CheckTimeRemap(const TextLines& source, const QString& startFrameText,
                                          const TextLines& mapping,
                                          const ConversionOptions& options, ImportTarget target,
                                          const std::atomic<bool>* cancel)
{
    TimeRemapCheck check(source, startFrameText, mapping, options, target);
    do {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return std::nullopt;
    } while (!check.Continue(kCheckSlice));
    return check.Take();
}
