#include "convert/Diagnostics.h"

#include "convert/ErrorBoxText.h"
#include "convert/RowLoop.h"
#include "switchfile/platform/SystemFile.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace {

// What a message quotes: a field may be 100 000 characters long.
QString Quoted(QStringView text)
{
    constexpr qsizetype kMost = 40;
    if (text.size() <= kMost)
        return text.toString();
    const qsizetype kept = text[kMost - 1].isHighSurrogate() ? kMost - 1 : kMost;
    return text.left(kept).toString() + QChar(0x2026);
}

// The form that Blender's importer takes with int(): digits after an optional sign.
template <class Text> bool IsWholeNumber(Text text) noexcept
{
    auto from = text.begin();
    if (from != text.end() && (*from == u'+' || *from == u'-'))
        ++from;
    return from != text.end() &&
           std::all_of(from, text.end(), [](auto c) { return c >= u'0' && c <= u'9'; });
}

bool HoldsFieldSeparator(QStringView text) noexcept
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return IsFieldSeparator(char16_t(c.unicode())); });
}

// The check's output: the records are in the diagnostics.
struct NoOutput
{
    void AddNumberRecord(qint32, Units<char16_t>) noexcept {}
    void AddPaddedRecord(Units<char16_t>, Units<char16_t>) noexcept {}
};

} // namespace

struct TimeRemapCheck::State
{
    State(const TextLines& sourceLines, const TextLines& mappingLines,
          const ConversionOptions& conversion, ImportTarget importTarget)
        : source(sourceLines), mapping(mappingLines), options(conversion),
          visemes(mappingLines, conversion), target(importTarget)
    {
        for (size_t kind = 0; kind < kKindCount; ++kind)
            severities[kind] = SeverityFor(importTarget, DiagnosticKind(kind));
    }

    const TextLines& source;
    const TextLines& mapping;
    const ConversionOptions options;
    // Each kind's severity under the target; empty for a kind it does not raise.
    std::array<std::optional<Severity>, kKindCount> severities;
    qint64 startOffset = 0;
    VisemeCache<char16_t> visemes;
    qsizetype marker = -1;
    qsizetype firstRow = 0;
    qsizetype next = 0;    // the next source line to check
    qsizetype rows = 0;    // lines of two fields, written or failed
    qsizetype records = 0; // Written lines

    // Line 0's, then the mapping's, then the source's; no-rows goes in at wholeTextEnd.
    std::vector<Diagnostic> items;
    size_t wholeTextEnd = 0;
    bool drained = false; // TakeFound took items: they are shown as they come
    bool keepInfo = true;
    Diagnostic scratch;
    DiagnosticsSummary summary;
    const ImportTarget target;

    // The last record with a whole frame, for the order of frames.
    qint64 previousFrame = 0;
    qsizetype previousLine = 0;    // 1-based; 0 before the first
    Units<char16_t> previousField; // its frame field, in the source
    bool previousRounded = false;  // the switch rounded it to its frame

    // What the check finds once for each viseme of the mapping, by where it lies.
    struct Viseme
    {
        QString text;
        bool holdsSeparator;
        bool encodable;
        bool prestonBlair;
    };
    QHash<const char16_t*, Viseme> known;
    // What the warning says of a value the mapping lacks.
    struct Unmapped
    {
        QString quoted;
        QString valueFrame;
        bool looksLikeTime = false;
    };
    static constexpr size_t kMostUnmapped = 4096;
    // The values the mapping lacks, each looked at once; keys view their own quoted texts.
    std::unordered_map<std::u16string_view, Unmapped> unmapped;
    const unsigned codePage = platform::SystemCodePage();

    bool Raises(DiagnosticKind kind) const noexcept { return severities[size_t(kind)].has_value(); }

    // Only kinds that the target raises. An Info that is not kept is counted and filled in
    // a scratch item.
    Diagnostic& Add(DiagnosticKind kind, Memo memo, qsizetype line)
    {
        Q_ASSERT(Raises(kind));
        const Severity severity = *severities[size_t(kind)];
        Diagnostic& d = severity != Severity::Info || keepInfo ? items.emplace_back() : scratch;
        d.kind = kind;
        d.memo = memo;
        d.line = line;
        d.severity = severity;
        switch (severity) {
        case Severity::Info:
            summary.records += kind == DiagnosticKind::Written;
            break;
        case Severity::Note:
            ++summary.notes;
            break;
        case Severity::Warning:
            ++summary.warnings;
            break;
        case Severity::Failure:
            ++summary.failures;
            break;
        }
        return d;
    }
    Diagnostic& AddLine(DiagnosticKind kind, qsizetype index)
    {
        return Add(kind, Memo::Source, index + 1);
    }

    const Viseme& Facts(Units<char16_t> viseme)
    {
        auto found = known.find(viseme.data());
        if (found == known.end()) {
            const QStringView text = ViewOf(viseme);
            found = known.insert(viseme.data(), Viseme{text.toString(), HoldsFieldSeparator(text),
                                                       platform::CanEncode(viseme, codePage),
                                                       !Raises(DiagnosticKind::NotPrestonBlair) ||
                                                           IsPrestonBlairMouth(text)});
        }
        return *found;
    }

    Unmapped UnmappedValue(Units<char16_t> value)
    {
        const auto found = unmapped.find(value);
        if (found != unmapped.end())
            return found->second;
        Unmapped facts;
        facts.quoted = Quoted(ViewOf(value));
        if (options.valueFps) {
            // The frame the lookup searched for, as VisemeCache finds it.
            if (const auto frame = ValueFrame(value, *options.valueFps, options.decimalSeparator))
                facts.valueFrame = QString::number(*frame);
        } else {
            const auto number = ReadFrameNumber(value, options.decimalSeparator);
            facts.looksLikeTime = number && *number != std::trunc(*number);
        }
        // Bounded however many values there are: rows rarely lack more than a few.
        if (facts.quoted.size() != qsizetype(value.size()) || unmapped.size() >= kMostUnmapped)
            return facts;
        const Units<char16_t> key = UnitsOf(facts.quoted);
        return unmapped.emplace(key, std::move(facts)).first->second;
    }

    // A frame field that the switch reads as a number with a fraction ("1e3" has none).
    bool Rounded(Units<char16_t> field) const
    {
        if (IsWholeNumber(field))
            return false;
        const std::optional<double> number = ReadFrameNumber(field, options.decimalSeparator);
        return number && *number != std::trunc(*number);
    }

    // The sink of VisitRows.
    void Skipped(qsizetype index, int fieldCount)
    {
        if (fieldCount == 0) {
            AddLine(DiagnosticKind::BlankLine, index);
            return;
        }
        AddLine(DiagnosticKind::NotTwoFields, index).count = fieldCount;
    }
    void Failed(qsizetype index, Units<char16_t> field, FrameReading reading)
    {
        ++rows;
        AddLine(reading == FrameReading::OutOfRange ? DiagnosticKind::FrameOutOfRange
                                                    : DiagnosticKind::UnreadableFrame,
                index)
            .text = Quoted(ViewOf(field));
    }
    void Written(qsizetype index, qint32 frame, Units<char16_t> field, Units<char16_t> value,
                 Units<char16_t> viseme)
    {
        Record(index, frame, field, Rounded(field), value, viseme);
    }
    void Written(qsizetype index, Units<char16_t> field, Units<char16_t>, Units<char16_t> value,
                 Units<char16_t> viseme)
    {
        const bool whole = IsWholeNumber(field);
        // Its value for the order of frames, when it has one in 64 bits.
        const std::optional<qint64> frame =
            whole ? ReadRoundedFrameNumber(field, options.decimalSeparator) : std::nullopt;
        Record(index, frame, field, false, value, viseme);
        if (!whole)
            AddLine(DiagnosticKind::DecimalFrame, index).text = Quoted(ViewOf(field));
        if (!platform::CanEncode(field, codePage))
            AddLine(DiagnosticKind::Unencodable, index).text = Quoted(ViewOf(field));
    }

    // The frame as the record has it: the number with the switch on, the field without.
    QString FrameText(std::optional<qint64> frame, Units<char16_t> field) const
    {
        return options.convertFrameNoToInt ? QString::number(*frame) : ViewOf(field).toString();
    }

    // field is the frame field, rounded to frame when the switch is on. Texts are made only
    // for what is kept: a clean row costs no string.
    void Record(qsizetype index, std::optional<qint64> frame, Units<char16_t> field, bool rounded,
                Units<char16_t> value, Units<char16_t> viseme)
    {
        ++rows;
        ++records;
        const Viseme* facts = viseme.data() != nullptr ? &Facts(viseme) : nullptr;
        if (keepInfo) {
            // Filled before anything else is added: the vector may move it.
            Diagnostic& written = AddLine(DiagnosticKind::Written, index);
            written.frameText = FrameText(frame, field);
            if (facts)
                written.viseme = facts->text;
        } else {
            ++summary.records;
        }
        if (rounded && keepInfo) {
            Diagnostic& d = AddLine(DiagnosticKind::RoundedFrame, index);
            d.text = Quoted(ViewOf(field));
            d.frameText = FrameText(frame, field);
        }
        if (!facts) {
            Unmapped unmappedValue = UnmappedValue(value);
            Diagnostic& d = AddLine(DiagnosticKind::UnmappedValue, index);
            d.text = std::move(unmappedValue.quoted);
            d.valueFrame = std::move(unmappedValue.valueFrame);
            d.valueLooksLikeTime = unmappedValue.looksLikeTime;
        }
        if (facts && !facts->prestonBlair)
            AddLine(DiagnosticKind::NotPrestonBlair, index).text = Quoted(facts->text);
        if (frame && records == 2 && *frame <= 1 && Raises(DiagnosticKind::SecondKeyAtOne))
            AddLine(DiagnosticKind::SecondKeyAtOne, index).frameText = FrameText(frame, field);
        if (frame) {
            if (*frame < 1)
                AddLine(DiagnosticKind::FrameBelowOne, index).frameText = FrameText(frame, field);
            if (previousLine > 0 && *frame == previousFrame && (rounded || previousRounded)) {
                // In order as written, but the rounding put them on one frame.
                Diagnostic& d = AddLine(DiagnosticKind::RoundedTogether, index);
                d.frameText = FrameText(frame, field);
                d.text = Quoted(ViewOf(field));
                d.viseme = Quoted(ViewOf(previousField));
                d.count = previousLine;
            } else if (previousLine > 0 && *frame <= previousFrame) {
                Diagnostic& d = AddLine(DiagnosticKind::FrameNotRising, index);
                d.frameText = FrameText(frame, field);
                d.text = FrameText(previousFrame, previousField);
                d.count = previousLine;
            }
            previousFrame = *frame;
            previousLine = index + 1;
            previousField = field;
            previousRounded = rounded;
        }
        if (facts && facts->holdsSeparator)
            AddLine(DiagnosticKind::VisemeSeparator, index).text = Quoted(facts->text);
        if (facts && !facts->encodable)
            AddLine(DiagnosticKind::Unencodable, index).text = Quoted(facts->text);
    }
};

TimeRemapCheck::TimeRemapCheck(const TextLines& source, const QString& startFrameText,
                               const TextLines& mapping, const ConversionOptions& options,
                               ImportTarget target)
    : state_(std::make_unique<State>(source, mapping, options, target))
{
    State& s = *state_;
    try {
        s.startOffset = ReadStartOffset(startFrameText);
    } catch (const std::runtime_error& e) {
        // As the window shows a failure that leaves the export.
        s.Add(DiagnosticKind::StartFrameRejected, Memo::StartFrame, 0).text =
            ErrorBoxText(QString::fromUtf8(e.what()));
    }
    s.marker = FindMarkerLine(source);
    s.firstRow = FirstRowLine(source);
    if (s.marker < 0 && source.Count() > 0)
        s.Add(DiagnosticKind::NoMarker, Memo::Source, 0);
    s.wholeTextEnd = s.items.size();
    const bool caseVariants = s.Raises(DiagnosticKind::VisemeCaseVariant);
    // The first line of each viseme, by its case-folded text.
    QHash<QString, qsizetype> visemeLines;
    for (qsizetype i = 0; i < mapping.Count(); ++i) {
        const QStringView line = mapping[i];
        const qsizetype sign = line.indexOf(u'=');
        if (sign < 0 && !Trim(line).isEmpty())
            s.Add(DiagnosticKind::MappingWithoutSign, Memo::Mapping, i + 1).text = Quoted(line);
        if (!caseVariants || sign < 0)
            continue;
        // The viseme of the line's usual reading, a value without "=".
        const QStringView viseme = line.mid(sign + 1);
        QString folded = viseme.toString().toCaseFolded();
        const auto first = visemeLines.constFind(folded);
        if (first == visemeLines.cend()) {
            visemeLines.insert(std::move(folded), i);
            continue;
        }
        const QStringView earlier = mapping[*first].mid(mapping[*first].indexOf(u'=') + 1);
        if (earlier != viseme) {
            Diagnostic& d = s.Add(DiagnosticKind::VisemeCaseVariant, Memo::Mapping, i + 1);
            d.text = Quoted(viseme);
            d.viseme = Quoted(earlier);
            d.count = *first + 1;
        }
    }
}

TimeRemapCheck::~TimeRemapCheck() = default;
TimeRemapCheck::TimeRemapCheck(TimeRemapCheck&&) noexcept = default;
TimeRemapCheck& TimeRemapCheck::operator=(TimeRemapCheck&&) noexcept = default;

bool TimeRemapCheck::Continue(qsizetype lines)
{
    State& s = *state_;
    const qsizetype count = s.source.Count();
    const qsizetype end = std::min(count, s.next + std::max<qsizetype>(lines, 1));
    if (s.next == 0 && !s.drained && s.keepInfo) {
        // Every line has one diagnostic, a few have more; pages are taken only as they are
        // filled.
        s.items.reserve(s.items.size() + size_t(count) + size_t(count) / 2);
    }
    for (; s.next < std::min(end, s.firstRow); ++s.next) {
        const DiagnosticKind kind = s.marker < 0             ? DiagnosticKind::FirstLine
                                    : s.next == s.marker     ? DiagnosticKind::MarkerLine
                                    : s.next == s.marker + 1 ? DiagnosticKind::AfterMarker
                                                             : DiagnosticKind::BeforeRows;
        s.AddLine(kind, s.next);
    }
    if (s.next < end) {
        NoOutput output;
        VisitRows(s.source, s.next, end, s.startOffset, s.visemes, s.options, output, s);
        s.next = end;
    }
    return Done();
}

bool TimeRemapCheck::Done() const noexcept
{
    return state_->next >= state_->source.Count();
}

Diagnostics TimeRemapCheck::Take()
{
    State& s = *state_;
    while (!Done())
        Continue(kCheckSlice);
    if (s.rows == 0) {
        s.Add(DiagnosticKind::NoRows, Memo::Source, 0);
        if (!s.drained)
            std::rotate(s.items.begin() + qsizetype(s.wholeTextEnd), s.items.end() - 1,
                        s.items.end());
    }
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

void TimeRemapCheck::KeepInfo(bool keep) noexcept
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
