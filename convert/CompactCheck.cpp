/*
 * Shrinks a finished check to the source lines of its written records plus small fixed-size
 * findings, and rebuilds full diagnostics from them when asked. Append and CompactOf keep each
 * Written diagnostic as its line number and each diagnostic above Info as a Finding without texts;
 * all other Info kinds are dropped. Expand and ExpandRecord re-read the source or mapping line a
 * finding points at and recompute the texts from it and from CheckedText, so CheckedText must hold
 * the inputs the check read.
 */
#include "convert/CompactCheck.h"

#include "convert/CheckState.h"

using namespace check_detail;

void Append(CompactCheck& compact, const std::vector<Diagnostic>& items)
{
    // Written has Info severity, so it must be tested before the severity filter or every record
    // would be dropped with the other Info kinds.
    for (const Diagnostic& d : items) {
        if (d.kind == DiagnosticKind::Written)
            compact.records.push_back(quint32(d.line));
        else if (d.severity != Severity::Info)
            compact.findings.push_back(
                Finding{quint32(d.line), quint32(d.count), d.kind, d.memo, d.severity});
    }
}

CompactCheck CompactOf(const Diagnostics& checked)
{
    CompactCheck compact;
    // These reservations match what Append keeps when the items come from the same check, since
    // its summary counts each Written record and each Note, Warning and Failure.
    compact.records.reserve(size_t(checked.summary.records));
    compact.findings.reserve(
        size_t(checked.summary.warnings + checked.summary.failures + checked.summary.notes));
    Append(compact, checked.items);
    compact.summary = checked.summary;
    compact.target = checked.target;
    return compact;
}

namespace {

// A source line's row as the row loop reads it.
struct Row
{
    Units<char16_t> frameField;
    Units<char16_t> value;
};

Row RowAt(const TextLines& source, quint32 line)
{
    const Units<char16_t> units = source.Line(qsizetype(line) - 1);
    const auto fields = FirstTwoFields(units, qsizetype(units.size()) + kReadAheadUnits);
    return {fields.first, fields.second};
}

qint64 StartOffset(const QString& startFrame) noexcept
{
    // Any exception gives offset 0, the offset the check keeps when the start frame is rejected,
    // so the rebuilt frames match the ones it reported.
    try {
        return ReadStartOffset(startFrame);
    } catch (const std::exception&) {
        return 0; // as the check goes on with a rejected one
    }
}

// The record's frame as written: the rounded frame plus the start offset with the switch on,
// the field without.
QString FrameText(const Row& row, const CheckedText& text)
{
    if (!text.options.convertFrameNoToInt)
        return ToString(row.frameField);
    qint32 frame = 0;
    ReadFrame(row.frameField, qsizetype(row.frameField.size()) + kReadAheadUnits,
              StartOffset(text.startFrame), FrameSeparator(text.options.decimalSeparator), frame);
    return QString::number(frame);
}

Units<char16_t> VisemeOf(const Row& row, const CheckedText& text)
{
    // A null data pointer means the value matched no mapping line; ExpandRecord then leaves the
    // viseme empty.
    return LookupValueViseme(row.value, *text.mapping, text.options);
}

// The viseme of a mapping line's usual reading (the text after its first "=").
QStringView MappingViseme(const TextLines& mapping, quint32 line)
{
    const QStringView text = mapping[qsizetype(line) - 1];
    // Case-variant lines always hold "=" because the check compares only such lines; without one,
    // indexOf's -1 would yield the whole line.
    return text.mid(text.indexOf(u'=') + 1);
}

} // namespace

Diagnostic ExpandRecord(quint32 line, const CheckedText& text)
{
    Diagnostic d;
    d.line = line;
    d.kind = DiagnosticKind::Written;
    const Row row = RowAt(*text.source, line);
    d.frameText = FrameText(row, text);
    if (const Units<char16_t> viseme = VisemeOf(row, text); viseme.data() != nullptr)
        d.viseme = ToString(viseme);
    return d;
}

Diagnostic Expand(const Finding& finding, const CheckedText& text)
{
    Diagnostic d;
    d.line = finding.line;
    d.kind = finding.kind;
    d.memo = finding.memo;
    d.severity = finding.severity;
    d.count = finding.count;
    // The start frame is parsed again only for its error text; if it now parses, the text stays
    // empty.
    if (d.memo == Memo::StartFrame) {
        try {
            ReadStartOffset(text.startFrame);
        } catch (const std::runtime_error& e) {
            d.text = ErrorBoxText(QString::fromUtf8(e.what()));
        }
        return d;
    }
    if (d.memo == Memo::Mapping) {
        if (d.kind == DiagnosticKind::MappingWithoutSign) {
            d.text = Quoted((*text.mapping)[qsizetype(d.line) - 1]);
        } else if (d.kind == DiagnosticKind::VisemeCaseVariant) {
            // For a case variant, line is the later mapping line and count the first line with the
            // same folded viseme, whose viseme fills the viseme field.
            d.text = Quoted(MappingViseme(*text.mapping, finding.line));
            d.viseme = Quoted(MappingViseme(*text.mapping, finding.count));
        }
        return d;
    }
    // The rate is chosen again from the source and format; count is kept, and the text stays empty
    // when no rate is found.
    if (d.kind == DiagnosticKind::FrameRateInUse) {
        if (const std::optional<FrameRateInUse> rate =
                ChooseFrameRate(*text.source, text.format.frameRate, text.options.decimalSeparator))
            d.text = rate->value.ToString();
        return d;
    }
    if (d.line == 0)
        return d; // of the whole text: no texts
    const Row row = RowAt(*text.source, finding.line);
    switch (d.kind) {
    case DiagnosticKind::UnreadableFrame:
    case DiagnosticKind::FrameOutOfRange:
    case DiagnosticKind::DecimalFrame:
    case DiagnosticKind::FrameNotANumber:
        d.text = QuotedUnits(row.frameField);
        break;
    case DiagnosticKind::UnmappedValue: {
        Unmapped facts = UnmappedFacts(row.value, text.options);
        d.text = std::move(facts.quoted);
        d.valueFrame = std::move(facts.valueFrame);
        d.valueLooksLikeTime = facts.looksLikeTime;
        break;
    }
    case DiagnosticKind::FrameBelowOne:
    case DiagnosticKind::SecondKeyAtOne:
        d.frameText = FrameText(row, text);
        break;
    case DiagnosticKind::FrameNotRising:
        d.frameText = FrameText(row, text);
        d.text = FrameText(RowAt(*text.source, finding.count), text);
        break;
    case DiagnosticKind::RoundedFrame:
        d.text = QuotedUnits(row.frameField);
        d.frameText = FrameText(row, text);
        break;
    // The viseme field carries the raw frame field of the other line that count names.
    case DiagnosticKind::RoundedTogether:
        d.frameText = FrameText(row, text);
        d.text = QuotedUnits(row.frameField);
        d.viseme = QuotedUnits(RowAt(*text.source, finding.count).frameField);
        break;
    case DiagnosticKind::VisemeSeparator:
    case DiagnosticKind::NotPrestonBlair:
        d.text = Quoted(ToString(VisemeOf(row, text)));
        break;
    // count tells which part held the character: kVisemePart for the viseme, anything else for the
    // frame field.
    case DiagnosticKind::Unencodable:
        d.text = finding.count == kVisemePart ? Quoted(ToString(VisemeOf(row, text)))
                                              : QuotedUnits(row.frameField);
        break;
    case DiagnosticKind::Written:
        return ExpandRecord(finding.line, text);
    default:
        break;
    }
    return d;
}
