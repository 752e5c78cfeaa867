#include "convert/FormatDiagnostics.h"

#include <algorithm>

namespace {

// The order of Diagnostics::items: line 0 first, then the mapping's lines, then the source's.
std::pair<int, qsizetype> Place(const Diagnostic& d)
{
    if (d.line == 0)
        return {0, 0};
    return {d.memo == Memo::Mapping ? 1 : 2, d.line};
}

void Add(Diagnostics& checked, Diagnostic d)
{
    d.severity = SeverityOf(d.kind);
    const auto at = std::upper_bound(
        checked.items.begin(), checked.items.end(), d,
        [](const Diagnostic& a, const Diagnostic& b) { return Place(a) < Place(b); });
    switch (d.severity) {
    case Severity::Info:
        break;
    case Severity::Note:
        ++checked.summary.notes;
        break;
    case Severity::Warning:
        ++checked.summary.warnings;
        break;
    case Severity::Failure:
        ++checked.summary.failures;
        break;
    }
    checked.items.insert(at, std::move(d));
}

Diagnostic At(DiagnosticKind kind, Memo memo, qsizetype line)
{
    Diagnostic d;
    d.kind = kind;
    d.memo = memo;
    d.line = line;
    return d;
}

} // namespace

void AddFormatDiagnostics(Diagnostics& checked, const TextLines& source,
                          const QString& startFrameText, const TextLines& mapping,
                          const ConversionOptions& options, const FormatOptions& format)
{
    if (const std::optional<FrameRateInUse> rate =
            ChooseFrameRate(source, format.frameRate, options.decimalSeparator)) {
        const qsizetype line = rate->origin == FrameRateInUse::Origin::Text ? rate->line + 1 : 0;
        Diagnostic d = At(DiagnosticKind::FrameRateInUse, Memo::Source, line);
        d.text = rate->value.ToString();
        d.count = line;
        Add(checked, std::move(d));
    } else if (InSeconds(format.format)) {
        const qsizetype line = FindTextFrameRate(source, options.decimalSeparator).line + 1;
        Diagnostic d = At(DiagnosticKind::NoFrameRate, Memo::Source, line);
        d.count = line;
        Add(checked, std::move(d));
    }
    if (!InSeconds(format.format) && !format.tidy)
        return;
    const std::optional<QString> rest = RestViseme(mapping);
    if (format.tidy && !rest)
        Add(checked, At(DiagnosticKind::NoRestRow, Memo::Mapping, 0));
    qint64 startOffset = 0;
    try {
        startOffset = ReadStartOffset(startFrameText);
    } catch (const std::exception&) {
        // Told by the check already; its rows are read from offset 0 too.
    }
    std::vector<KeyRecord> records;
    try {
        records = CollectRecords(source, startOffset, mapping, options);
    } catch (const ConversionError& error) {
        // With the switch on, the check has told it as the export's own failure.
        if (!options.convertFrameNoToInt) {
            Diagnostic d = At(DiagnosticKind::FrameNotANumber, Memo::Source, error.Line() + 1);
            d.text = error.Field();
            Add(checked, std::move(d));
        }
        return;
    }
    if (!format.tidy)
        return;
    for (const TidyChange& change : Tidy(records, rest, options.decimalSeparator).changes) {
        static constexpr DiagnosticKind kKinds[] = {DiagnosticKind::TidySharedFrame,
                                                    DiagnosticKind::TidyOpeningRest,
                                                    DiagnosticKind::TidyClosingRest};
        Diagnostic d = At(kKinds[int(change.kind)], Memo::Source, change.line + 1);
        d.frameText = change.frame.ToString(options.decimalSeparator);
        d.viseme = rest.value_or(QString());
        Add(checked, std::move(d));
    }
}
