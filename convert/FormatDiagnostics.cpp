/*
 * Builds the diagnostics that a format and tidying add to a check, and slots them into a check's
 * existing list. FoundInFormat collects them in the order it finds them: the frame rate, the rest
 * row, the first unreadable frame, then tidying's changes. FormatDiagnostics sorts that list by
 * Place. AddFormatDiagnostics and AddFormatFindings then merge the sorted list into a Diagnostics
 * or a CompactCheck whose items must already be in the same order, and count each added one in its
 * summary.
 */
#include "convert/FormatDiagnostics.h"

#include "convert/CheckState.h"
#include "convert/StartFrame.h"

#include <algorithm>
#include <iterator>

namespace {

// The order of Diagnostics::items: line 0 first, then the mapping's lines, then the source's.
std::pair<int, qsizetype> Place(const Diagnostic& d) noexcept
{
    if (d.line == 0)
        return {0, 0};
    return {d.memo == Memo::Mapping ? 1 : 2, d.line};
}

// Each diagnostic of FoundInFormat passes through here, so its severity follows from its kind
// alone.
void Add(std::vector<Diagnostic>& found, Diagnostic d)
{
    d.severity = SeverityOf(d.kind);
    found.push_back(std::move(d));
}

Diagnostic At(DiagnosticKind kind, Memo memo, qsizetype line)
{
    Diagnostic d;
    d.kind = kind;
    d.memo = memo;
    d.line = line;
    return d;
}

// FormatDiagnostics, in the order found.
std::vector<Diagnostic> FoundInFormat(const TextLines& source, const QString& startFrameText,
                                      const TextLines& mapping, const ConversionOptions& options,
                                      const FormatOptions& format)
{
    std::vector<Diagnostic> checked;
    if (const std::optional<FrameRateInUse> rate =
            ChooseFrameRate(source, format.frameRate, options.decimalSeparator)) {
        const qsizetype line = rate->origin == FrameRateInUse::Origin::Text ? rate->line + 1 : 0;
        Diagnostic d = At(DiagnosticKind::FrameRateInUse, Memo::Source, line);
        d.text = rate->value.ToString();
        d.count = line;
        Add(checked, std::move(d));
    } else if (InSeconds(format.format)) {
        // For a seconds format with no rate at all, the line points where FindTextFrameRate
        // reports, plus one as above.
        const qsizetype line = FindTextFrameRate(source, options.decimalSeparator).line + 1;
        Diagnostic d = At(DiagnosticKind::NoFrameRate, Memo::Source, line);
        d.count = line;
        Add(checked, std::move(d));
    }
    // With neither a seconds format nor tidying, nothing below applies, so the records are never
    // collected.
    if (!InSeconds(format.format) && !format.tidy)
        return checked;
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
        // CollectRecords stops at the first frame field that is no number. The records are then
        // incomplete, so tidying is not reported and at most this one diagnostic is added before
        // returning.
        records = CollectRecords(source, startOffset, mapping, options);
    } catch (const ConversionError& error) {
        // With the switch on, the check has told it as the export's own failure.
        if (!options.convertFrameNoToInt) {
            Diagnostic d = At(DiagnosticKind::FrameNotANumber, Memo::Source, error.Line() + 1);
            // Quoted as the check quotes a frame field: the error's copy is cut without a mark.
            const Units<char16_t> line = source.Line(error.Line());
            d.text = check_detail::QuotedUnits(
                FirstTwoFields(line, qsizetype(line.size()) + kReadAheadUnits).first);
            Add(checked, std::move(d));
        }
        return checked;
    }
    if (!format.tidy)
        return checked;
    for (const TidyChange& change : Tidy(records, rest, options.decimalSeparator).changes) {
        static constexpr DiagnosticKind kKinds[] = {DiagnosticKind::TidySharedFrame,
                                                    DiagnosticKind::TidyOpeningRest,
                                                    DiagnosticKind::TidyClosingRest};
        Diagnostic d = At(kKinds[int(change.kind)], Memo::Source, change.line + 1);
        d.frameText = change.frame.ToString(options.decimalSeparator);
        // Without a rest row the viseme stays empty.
        d.viseme = rest.value_or(QString());
        Add(checked, std::move(d));
    }
    return checked;
}

} // namespace

std::vector<Diagnostic> FormatDiagnostics(const TextLines& source, const QString& startFrameText,
                                          const TextLines& mapping,
                                          const ConversionOptions& options,
                                          const FormatOptions& format)
{
    std::vector<Diagnostic> found = FoundInFormat(source, startFrameText, mapping, options, format);
    std::stable_sort(found.begin(), found.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return Place(a) < Place(b); });
    return found;
}

bool BeforeInCheck(const Diagnostic& a, const Diagnostic& b) noexcept
{
    // The same order that FormatDiagnostics sorts by and the merges below use.
    return Place(a) < Place(b);
}

void CountIn(DiagnosticsSummary& summary, const std::vector<Diagnostic>& found) noexcept
{
    for (const Diagnostic& d : found)
        summary.Count(d.kind, d.severity);
}

void AddFormatDiagnostics(Diagnostics& checked, const TextLines& source,
                          const QString& startFrameText, const TextLines& mapping,
                          const ConversionOptions& options, const FormatOptions& format)
{
    std::vector<Diagnostic> found =
        FormatDiagnostics(source, startFrameText, mapping, options, format);
    if (found.empty())
        return;
    CountIn(checked.summary, found);
    // On one place the check's own come first.
    std::vector<Diagnostic> merged;
    merged.reserve(checked.items.size() + found.size());
    // std::merge needs both ranges sorted by Place: checked.items as the check built them, and
    // found as sorted above. On equal places it takes from the first range first, so the check's
    // own diagnostics stay ahead. The items are moved out and then replaced by merged.
    std::merge(std::make_move_iterator(checked.items.begin()),
               std::make_move_iterator(checked.items.end()), std::make_move_iterator(found.begin()),
               std::make_move_iterator(found.end()), std::back_inserter(merged),
               [](const Diagnostic& a, const Diagnostic& b) { return Place(a) < Place(b); });
    checked.items = std::move(merged);
}

void AddFormatFindings(CompactCheck& compact, const std::vector<Diagnostic>& found)
{
    // Mirrors Place for a Finding, using its line and memo.
    const auto place = [](const Finding& f) {
        return f.line == 0 ? std::pair<int, qsizetype>(0, 0)
                           : std::pair<int, qsizetype>(f.memo == Memo::Mapping ? 1 : 2, f.line);
    };
    std::vector<Finding> added;
    for (const Diagnostic& d : found) {
        // Info diagnostics are neither counted nor kept as findings.
        if (d.severity == Severity::Info)
            continue;
        compact.summary.Count(d.kind, d.severity);
        // line and count are narrowed to the 32 bits that Finding holds.
        added.push_back(Finding{quint32(d.line), quint32(d.count), d.kind, d.memo, d.severity});
    }
    if (added.empty())
        return;
    std::vector<Finding> merged;
    merged.reserve(compact.findings.size() + added.size());
    // As above, both lists must already be in place order, and on ties the compact check's own
    // findings come first.
    std::merge(compact.findings.begin(), compact.findings.end(), added.begin(), added.end(),
               std::back_inserter(merged),
               [&](const Finding& a, const Finding& b) { return place(a) < place(b); });
    compact.findings = std::move(merged);
}
