/*
 * Holds the fixed facts of each diagnostic kind, the message each kind shows, the summary line,
 * and TimeRemapCheck, which checks a source text against a mapping line by line. The constructor
 * reads the start frame, finds the Time Remap marker and checks the mapping; Continue then takes
 * slices of lines, labelling those above the first row itself and passing the rest to VisitRows,
 * which calls back State's Skipped, Failed and Written. State adds each diagnostic with its
 * target's severity and counts it in the summary. Take finishes the lines left, adds no-rows when
 * no row was seen and moves the items out; CheckTimeRemap drives the slices and polls a cancel
 * flag between them.
 */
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

// The fixed facts of one kind: the id KindId returns, the severity SeverityOf returns, and whether
// every target raises it.
struct KindFacts
{
    const char* id;
    Severity severity;
    bool generic = true; // false: raised only under an import target's rule
};

// In the order of DiagnosticKind.
constexpr KindFacts kKinds[] = {
    {"written", Severity::Info},
    {"before-rows", Severity::Info},
    {"marker-line", Severity::Info},
    {"after-marker", Severity::Info},
    {"first-line", Severity::Info},
    {"not-two-fields", Severity::Info},
    {"blank-line", Severity::Info},
    {"unreadable-frame", Severity::Failure},
    {"frame-out-of-range", Severity::Failure},
    {"start-frame-rejected", Severity::Failure},
    {"unmapped-value", Severity::Warning},
    {"frame-below-one", Severity::Warning},
    {"frame-not-rising", Severity::Warning},
    {"decimal-frame", Severity::Warning},
    {"viseme-separator", Severity::Warning},
    {"unencodable-character", Severity::Warning},
    {"no-marker", Severity::Note},
    {"no-rows", Severity::Note},
    {"mapping-without-equals", Severity::Note},
    {"viseme-case-variant", Severity::Note, false},
    {"not-preston-blair", Severity::Warning, false},
    {"second-key-at-one", Severity::Warning, false},
    {"frame-rate", Severity::Note},
    {"no-frame-rate", Severity::Failure},
    {"tidy-shared-frame", Severity::Info},
    {"tidy-opening-rest", Severity::Info},
    {"tidy-closing-rest", Severity::Info},
    {"no-rest-row", Severity::Warning},
    {"frame-not-a-number", Severity::Failure},
};
// Derived from the last enumerator, so a kind added after FrameNotANumber must be named here
// instead.
constexpr size_t kKindCount = size_t(DiagnosticKind::FrameNotANumber) + 1;
// kKinds is indexed by the kind's integer value, so its rows must follow the enum's order; this
// assertion checks only their number.
static_assert(std::size(kKinds) == kKindCount);

// What a message quotes: a field may be 100 000 characters long.
QString Quoted(QStringView text)
{
    // Longer texts keep their first 40 units and gain one more character; when unit 40 opens a
    // surrogate pair only 39 are kept, so the pair is not split and a 50-unit text yields 41
    // units.
    constexpr qsizetype kMost = 40;
    if (text.size() <= kMost)
        return text.toString();
    const qsizetype kept = text[kMost - 1].isHighSurrogate() ? kMost - 1 : kMost;
    return text.left(kept).toString() + QChar(0x2026);
}

// The form that Blender's importer takes with int(): digits after an optional sign.
bool IsWholeNumber(QStringView text) noexcept
{
    // A lone sign leaves nothing and fails, so "+12" and "7" pass while "+", "" and "1.5" do not;
    // only ASCII digits count.
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        text = text.mid(1);
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Flags visemes that importers would cut at a blank or TAB, going by IsFieldSeparator.
bool HoldsFieldSeparator(QStringView text) noexcept
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return IsFieldSeparator(char16_t(c.unicode())); });
}

// The check's output: the records are in the diagnostics.
struct NoOutput
{
    // VisitRows hands each record to its output; here they are dropped, since State's Written
    // callbacks keep them as diagnostics.
    void AddNumberRecord(qint32, Units<char16_t>) noexcept {}
    void AddPaddedRecord(Units<char16_t>, Units<char16_t>) noexcept {}
};

} // namespace

QLatin1StringView KindId(DiagnosticKind kind) noexcept
{
    // kind must be an enumerator: the table is indexed without a bounds check.
    return QLatin1StringView(kKinds[size_t(kind)].id);
}

Severity SeverityOf(DiagnosticKind kind) noexcept
{
    return kKinds[size_t(kind)].severity;
}

bool GenericKind(DiagnosticKind kind) noexcept
{
    return kKinds[size_t(kind)].generic;
}

QLatin1StringView MemoId(Memo memo) noexcept
{
    // Memo::StartFrame and any value outside the enum give "start-frame".
    switch (memo) {
    case Memo::Source:
        return QLatin1StringView("source");
    case Memo::Mapping:
        return QLatin1StringView("mapping");
    case Memo::StartFrame:
        break;
    }
    return QLatin1StringView("start-frame");
}

QLatin1StringView SeverityId(Severity severity) noexcept
{
    // Failure and any value outside the enum give "failure".
    switch (severity) {
    case Severity::Info:
        return QLatin1StringView("info");
    case Severity::Note:
        return QLatin1StringView("note");
    case Severity::Warning:
        return QLatin1StringView("warning");
    case Severity::Failure:
        break;
    }
    return QLatin1StringView("failure");
}

// Builds each kind's text from the fields the check or Expand filled; a field left empty shows as
// empty in the text.
QString Diagnostic::Message() const
{
    // The shared ending of the three failures that stop the export.
    static const QString kStops =
        QStringLiteral("the export stops with \"Error Source!\" and writes no file.");
    switch (kind) {
    case DiagnosticKind::Written:
        return QStringLiteral("Written as \"%1 %2\".").arg(frameText, viseme);
    case DiagnosticKind::BeforeRows:
        return QStringLiteral("Above the Time Remap line: not converted.");
    case DiagnosticKind::MarkerLine:
        return QStringLiteral("The Time Remap line: rows start on the second line below it.");
    case DiagnosticKind::AfterMarker:
        return QStringLiteral("Right after the Time Remap line: never converted. Start the rows "
                              "on the next line.");
    case DiagnosticKind::FirstLine:
        return QStringLiteral("Line 1 is never converted when there is no Time Remap line. Put "
                              "a Time Remap line above the rows.");
    case DiagnosticKind::NotTwoFields:
        // count is the field number Skipped stores; 1 reads as one field and any other count as
        // three or more, since a blank line goes to BlankLine instead.
        return QStringLiteral("%1, not two: not converted. A row is a frame and a value "
                              "separated by TABs or blanks.")
            .arg(count == 1 ? QStringLiteral("One field") : QStringLiteral("Three or more fields"));
    case DiagnosticKind::BlankLine:
        return QStringLiteral("Blank: not converted.");
    case DiagnosticKind::UnreadableFrame:
        return QStringLiteral("'%1' is not a frame number: %2 Correct the frame, or turn off "
                              "Convert Frame No. to Integer to copy it as it is.")
            .arg(text, kStops);
    case DiagnosticKind::FrameOutOfRange:
        return QStringLiteral("Frame '%1' with the start frame lies beyond the 32-bit range: "
                              "%2 Correct the frame or the start frame.")
            .arg(text, kStops);
    case DiagnosticKind::StartFrameRejected:
        return text;
    case DiagnosticKind::UnmappedValue:
        // valueFrame is set only when values are read as times (options.valueFps), so the message
        // names the frame that was searched for.
        if (!valueFrame.isEmpty())
            return QStringLiteral("Value '%1' is the time of frame %2, which is not in Visemes "
                                  "Match: an empty viseme is written. Add a line "
                                  "\"%2=<viseme>\" to Visemes Match.")
                .arg(text, valueFrame);
        return QStringLiteral("Value '%1' is not in Visemes Match: an empty viseme is written. "
                              "Add a line \"%1=<viseme>\" to Visemes Match.%2")
            .arg(text, valueLooksLikeTime
                           ? QStringLiteral(" If the values are times in seconds, turn on "
                                            "\"Values are times at\" on the Options tab.")
                           : QString());
    case DiagnosticKind::FrameBelowOne:
        return QStringLiteral("Frame %1 is below 1: importers may drop it. Raise the start "
                              "frame.")
            .arg(frameText);
    case DiagnosticKind::FrameNotRising:
        // count is the line of the earlier record whose frame this one does not exceed.
        return QStringLiteral("Frame %1 is not above frame %2 of line %3: importers hold each "
                              "viseme until the next frame, so one is lost. Put the rows in the "
                              "order of their frames.")
            .arg(frameText, text, QString::number(count));
    case DiagnosticKind::DecimalFrame:
        return QStringLiteral("Frame '%1' is not a whole number: Blender's importer stops there. "
                              "Turn on Convert Frame No. to Integer.")
            .arg(text);
    case DiagnosticKind::VisemeSeparator:
        return QStringLiteral("Viseme '%1' holds a blank or TAB: importers end the name there. "
                              "Remove it in Visemes Match.")
            .arg(text);
    case DiagnosticKind::Unencodable:
        return QStringLiteral("'%1' holds a character that the system code page lacks: the file "
                              "gets a substitute. Use other characters.")
            .arg(text);
    case DiagnosticKind::NoMarker:
        return QStringLiteral("No Time Remap line: rows are read from line 2 on.");
    case DiagnosticKind::NoRows:
        return QStringLiteral("No rows: the file holds only the header line. Paste rows of a "
                              "frame and a value below a Time Remap line.");
    case DiagnosticKind::MappingWithoutSign:
        return QStringLiteral("No \"=\" on this line: it never matches. Write it as "
                              "value=viseme.");
    case DiagnosticKind::VisemeCaseVariant:
        return QStringLiteral("Viseme '%1' differs from '%2' of line %3 only in case: Blender's "
                              "importer needs a shape key for each. Write both alike if they "
                              "are one mouth.")
            .arg(text, viseme, QString::number(count));
    case DiagnosticKind::NotPrestonBlair:
        return QStringLiteral("Viseme '%1' is none of the ten Preston Blair mouths: OpenToonz "
                              "passes over this line. Use rest, AI, E, O, U, FV, L, MBP, WQ or "
                              "etc (Mapping > Presets).")
            .arg(text);
    case DiagnosticKind::SecondKeyAtOne:
        return QStringLiteral("The second record lies at frame %1, 1 or lower: OpenToonz "
                              "applies nothing then. Raise the start frame.")
            .arg(frameText);
    case DiagnosticKind::FrameRateInUse:
        // A positive count is the line the rate was read from; 0 means the rate was given.
        return count > 0 ? QStringLiteral("Times in seconds at %1 frames per second, from line "
                                          "%2 (\"Units Per Second\").")
                               .arg(text)
                               .arg(count)
                         : QStringLiteral("Times in seconds at %1 frames per second, as given.")
                               .arg(text);
    case DiagnosticKind::NoFrameRate:
        // A positive count is the line of an unusable "Units Per Second" entry; 0 means there was
        // none.
        return (count > 0 ? QStringLiteral("\"Units Per Second\" on line %1 is no frame rate "
                                           "from 1 to 1000, ")
                                .arg(count)
                          : QStringLiteral("No \"Units Per Second\" line above the Time Remap "
                                           "line, ")) +
               QStringLiteral("and none is given: the times in seconds cannot be written. Give "
                              "the frame rate (the Frame rate box, or --frame-rate).");
    case DiagnosticKind::TidySharedFrame:
        return QStringLiteral("Tidied away: a later record has frame %1 too, and importers keep "
                              "one key per frame.")
            .arg(frameText);
    case DiagnosticKind::TidyOpeningRest:
        return QStringLiteral("Tidied: a rest \"%1\" at frame 1 goes before the first record, "
                              "so that importers start from it.")
            .arg(viseme);
    case DiagnosticKind::TidyClosingRest:
        return QStringLiteral("Tidied: a closing rest \"%1\" at frame %2 follows the last "
                              "record, which importers would otherwise hold for one frame "
                              "only.")
            .arg(viseme, frameText);
    case DiagnosticKind::NoRestRow:
        return QStringLiteral("No line for value 0, the rest: tidying adds no opening or closing "
                              "rest. Add a line \"0=<rest viseme>\" to Visemes Match.");
    case DiagnosticKind::FrameNotANumber:
        return QStringLiteral("'%1' is not a number: times in seconds and tidying need one, so "
                              "%2 Correct the frame.")
            .arg(text, kStops);
    }
    return {};
}

QString FormatSummary(const DiagnosticsSummary& summary, QChar groupSeparator)
{
    // Groups digits by threes from the right and never puts a separator right after a leading
    // minus: 1234567 with ',' gives "1,234,567 records", and -123456 gives "-123,456".
    const auto counted = [groupSeparator](qsizetype n, const char* one, const char* many) {
        QString digits = QString::number(n);
        for (qsizetype at = digits.size() - 3; at > (digits.front() == u'-' ? 1 : 0); at -= 3)
            digits.insert(at, groupSeparator);
        return digits + u' ' + QLatin1StringView(n == 1 ? one : many);
    };
    // Notes are counted in the summary but left out of this line.
    return counted(summary.records, "record", "records") + QStringLiteral(", ") +
           counted(summary.warnings, "warning", "warnings") + QStringLiteral(", ") +
           counted(summary.failures, "failure", "failures");
}

// Keeps references to the source and mapping lines, so both must outlive the check; the options
// are copied.
struct TimeRemapCheck::State
{
    State(const TextLines& sourceLines, const TextLines& mappingLines,
          const ConversionOptions& conversion, ImportTarget importTarget)
        : source(sourceLines), mapping(mappingLines), options(conversion),
          visemes(mappingLines, conversion)
    {
        // Severities are fixed once for the target so that Add and Raises are table lookups.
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
    // marker is the marker's 0-based index or -1; firstRow is the index of the first line read as
    // a row.
    qsizetype marker = -1;
    qsizetype firstRow = 0;
    qsizetype next = 0;    // the next source line to check
    qsizetype rows = 0;    // lines of two fields, written or failed
    qsizetype records = 0; // Written lines

    // Line 0's, then the mapping's, then the source's; no-rows goes in at wholeTextEnd.
    std::vector<Diagnostic> items;
    // Index just past the whole-text items; Take rotates no-rows to it.
    size_t wholeTextEnd = 0;
    DiagnosticsSummary summary;

    // The last record with a whole frame, for the order of frames.
    qint64 previousFrame = 0;
    qsizetype previousLine = 0; // 1-based; 0 before the first
    QString previousText;

    // What the check finds once for each viseme of the mapping, by where it lies.
    struct Viseme
    {
        QString text;
        bool holdsSeparator;
        bool encodable;
        bool prestonBlair;
    };
    // Keyed by the address of the viseme's first unit, so two visemes share an entry only when
    // they start at the same place in memory.
    QHash<const char16_t*, Viseme> known;
    // What the warning says of a value the mapping lacks.
    struct Unmapped
    {
        QString quoted;
        QString valueFrame;
        bool looksLikeTime = false;
    };
    // The values the mapping lacks, each looked at once; keys view their own quoted texts.
    std::unordered_map<std::u16string_view, Unmapped> unmapped;
    // Read once per check; every encodability test uses it.
    const unsigned codePage = platform::SystemCodePage();

    bool Raises(DiagnosticKind kind) const noexcept { return severities[size_t(kind)].has_value(); }

    // Only kinds that the target raises.
    Diagnostic& Add(DiagnosticKind kind, Memo memo, qsizetype line)
    {
        Q_ASSERT(Raises(kind));
        // The returned reference points into items and is valid only until the next Add may grow
        // the vector.
        Diagnostic& d = items.emplace_back();
        d.kind = kind;
        d.memo = memo;
        d.line = line;
        d.severity = *severities[size_t(kind)];
        switch (d.severity) {
        case Severity::Info:
            // Written is the only Info kind counted, as summary.records.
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
        // index is 0-based; diagnostics store 1-based lines.
        return Add(kind, Memo::Source, index + 1);
    }

    // Computed on first sight of each viseme; prestonBlair is set true when the target does not
    // raise NotPrestonBlair, so no warning follows.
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
        // Returns a copy, so the caller can move its texts out without touching the cache.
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
            // A number with a fraction, such as "0.5", looks like a time; "12" does not, and
            // neither does text that is no number.
            facts.looksLikeTime = number && *number != std::trunc(*number);
        }
        // A value quoted with a cut would give a key that differs from the value's own text, so
        // only values quoted whole are cached.
        if (facts.quoted.size() != qsizetype(value.size()))
            return facts;
        const Units<char16_t> key = UnitsOf(facts.quoted);
        return unmapped.emplace(key, std::move(facts)).first->second;
    }

    // The sink of VisitRows.
    void Skipped(qsizetype index, int fieldCount)
    {
        // A line with no field is blank; any other count goes to NotTwoFields.
        if (fieldCount == 0) {
            AddLine(DiagnosticKind::BlankLine, index);
            return;
        }
        AddLine(DiagnosticKind::NotTwoFields, index).count = fieldCount;
    }
    void Failed(qsizetype index, Units<char16_t> field, FrameReading reading)
    {
        // A failed frame still counts as a row, so Take adds no-rows only when no line had two
        // fields.
        ++rows;
        AddLine(reading == FrameReading::OutOfRange ? DiagnosticKind::FrameOutOfRange
                                                    : DiagnosticKind::UnreadableFrame,
                index)
            .text = Quoted(ViewOf(field));
    }
    // The frame has already been read as an integer, so every such record takes part in the order
    // checks.
    void Written(qsizetype index, qint32 frame, Units<char16_t> value, Units<char16_t> viseme)
    {
        Record(index, QString::number(frame), frame, value, viseme);
    }
    void Written(qsizetype index, Units<char16_t> field, Units<char16_t> value,
                 Units<char16_t> viseme)
    {
        const QStringView frameText = ViewOf(field);
        // The field is written as it is; only a whole number that fits 64 bits gets a frame for
        // the order checks, so "1.5" raises DecimalFrame and skips them.
        const bool whole = IsWholeNumber(frameText);
        // Its value for the order of frames, when it has one in 64 bits.
        const std::optional<qint64> frame =
            whole ? ReadRoundedFrameNumber(field, options.decimalSeparator) : std::nullopt;
        Record(index, frameText.toString(), frame, value, viseme);
        if (!whole)
            AddLine(DiagnosticKind::DecimalFrame, index).text = Quoted(frameText);
        // The frame field is tested here; Record tests the viseme.
        if (!platform::CanEncode(field, codePage))
            AddLine(DiagnosticKind::Unencodable, index).text = Quoted(frameText);
    }

    void Record(qsizetype index, QString frameText, std::optional<qint64> frame,
                Units<char16_t> value, Units<char16_t> viseme)
    {
        // Each call adds Written first, then any warnings for the same line, in this fixed order.
        ++rows;
        ++records;
        Diagnostic& written = AddLine(DiagnosticKind::Written, index);
        written.frameText = std::move(frameText);
        const Viseme* facts = nullptr;
        // A null viseme means the value matched no mapping line, which raises UnmappedValue
        // instead of the viseme checks.
        if (viseme.data() != nullptr) {
            facts = &Facts(viseme);
            written.viseme = facts->text;
        }
        const QString writtenFrame = written.frameText; // the vector may move it
        if (!facts) {
            Unmapped unmappedValue = UnmappedValue(value);
            Diagnostic& d = AddLine(DiagnosticKind::UnmappedValue, index);
            d.text = std::move(unmappedValue.quoted);
            d.valueFrame = std::move(unmappedValue.valueFrame);
            d.valueLooksLikeTime = unmappedValue.looksLikeTime;
        }
        if (facts && !facts->prestonBlair)
            AddLine(DiagnosticKind::NotPrestonBlair, index).text = Quoted(facts->text);
        // records == 2 marks the second record; a frame of 1 or lower there raises this only under
        // targets that use the rule.
        if (frame && records == 2 && *frame <= 1 && Raises(DiagnosticKind::SecondKeyAtOne))
            AddLine(DiagnosticKind::SecondKeyAtOne, index).frameText = writtenFrame;
        if (frame) {
            if (*frame < 1)
                AddLine(DiagnosticKind::FrameBelowOne, index).frameText = writtenFrame;
            if (previousLine > 0 && *frame <= previousFrame) {
                Diagnostic& d = AddLine(DiagnosticKind::FrameNotRising, index);
                d.frameText = writtenFrame;
                d.text = previousText;
                d.count = previousLine;
            }
            // Updated even after a warning, so each record is compared with the one just before it
            // that had a frame.
            previousFrame = *frame;
            previousLine = index + 1;
            previousText = writtenFrame;
        }
        if (facts && facts->holdsSeparator)
            AddLine(DiagnosticKind::VisemeSeparator, index).text = Quoted(facts->text);
        if (facts && !facts->encodable)
            AddLine(DiagnosticKind::Unencodable, index).text = Quoted(facts->text);
    }
};

// The start frame and whole-text items come first so that wholeTextEnd separates them from the
// mapping items that follow.
TimeRemapCheck::TimeRemapCheck(const TextLines& source, const QString& startFrameText,
                               const TextLines& mapping, const ConversionOptions& options,
                               ImportTarget target)
    : state_(std::make_unique<State>(source, mapping, options, target))
{
    State& s = *state_;
    try {
        // On failure startOffset stays 0 and the check goes on.
        s.startOffset = ReadStartOffset(startFrameText);
    } catch (const std::runtime_error& e) {
        // As the window shows a failure that leaves the export.
        s.Add(DiagnosticKind::StartFrameRejected, Memo::StartFrame, 0).text =
            ErrorBoxText(QString::fromUtf8(e.what()));
    }
    s.marker = FindMarkerLine(source);
    s.firstRow = FirstRowLine(source);
    // An empty source gets no NoMarker.
    if (s.marker < 0 && source.Count() > 0)
        s.Add(DiagnosticKind::NoMarker, Memo::Source, 0);
    s.wholeTextEnd = s.items.size();
    const bool caseVariants = s.Raises(DiagnosticKind::VisemeCaseVariant);
    // The first line of each viseme, by its case-folded text.
    QHash<QString, qsizetype> visemeLines;
    for (qsizetype i = 0; i < mapping.Count(); ++i) {
        const QStringView line = mapping[i];
        const qsizetype sign = line.indexOf(u'=');
        // Blank lines without "=" are passed over silently.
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
    // Every line has one diagnostic, a few have more; pages are taken only as they are filled.
    s.items.reserve(s.items.size() + size_t(source.Count()) + size_t(source.Count()) / 2);
}

TimeRemapCheck::~TimeRemapCheck() = default;
TimeRemapCheck::TimeRemapCheck(TimeRemapCheck&&) noexcept = default;
TimeRemapCheck& TimeRemapCheck::operator=(TimeRemapCheck&&) noexcept = default;

bool TimeRemapCheck::Continue(qsizetype lines)
{
    State& s = *state_;
    const qsizetype count = s.source.Count();
    // At least one line is taken even for a count of 0 or less, so each call makes progress.
    const qsizetype end = std::min(count, s.next + std::max<qsizetype>(lines, 1));
    for (; s.next < std::min(end, s.firstRow); ++s.next) {
        // With a marker at index 3, index 3 is MarkerLine, 4 AfterMarker and 0 to 2 BeforeRows;
        // without a marker each line above the rows is FirstLine.
        const DiagnosticKind kind = s.marker < 0             ? DiagnosticKind::FirstLine
                                    : s.next == s.marker     ? DiagnosticKind::MarkerLine
                                    : s.next == s.marker + 1 ? DiagnosticKind::AfterMarker
                                                             : DiagnosticKind::BeforeRows;
        s.AddLine(kind, s.next);
    }
    if (s.next < end) {
        NoOutput output;
        // VisitRows reports each line from next up to end to State through Skipped, Failed or
        // Written.
        VisitRows(s.source, s.next, end, s.startOffset, s.visemes, s.options, output, s);
        s.next = end;
    }
    return Done();
}

// True once every source line has been checked; an empty source is done at once.
bool TimeRemapCheck::Done() const noexcept
{
    return state_->next >= state_->source.Count();
}

// Runs any unchecked lines first, so it may be called before Continue has finished.
Diagnostics TimeRemapCheck::Take()
{
    State& s = *state_;
    while (!Done())
        Continue(kCheckSlice);
    // No-rows is added last, then rotated to wholeTextEnd so it follows the whole-text items and
    // precedes the mapping's.
    if (s.rows == 0) {
        s.Add(DiagnosticKind::NoRows, Memo::Source, 0);
        std::rotate(s.items.begin() + qsizetype(s.wholeTextEnd), s.items.end() - 1, s.items.end());
    }
    Diagnostics result;
    // Items are moved out, so the check holds none afterwards.
    result.items = std::move(s.items);
    result.summary = s.summary;
    return result;
}

std::optional<Diagnostics> CheckTimeRemap(const TextLines& source, const QString& startFrameText,
                                          const TextLines& mapping,
                                          const ConversionOptions& options,
                                          const std::atomic<bool>* cancel)
{
    // Checks under the generic target.
    return CheckTimeRemap(source, startFrameText, mapping, options, ImportTarget::Generic, cancel);
}

std::optional<Diagnostics> CheckTimeRemap(const TextLines& source, const QString& startFrameText,
                                          const TextLines& mapping,
                                          const ConversionOptions& options, ImportTarget target,
                                          const std::atomic<bool>* cancel)
{
    TimeRemapCheck check(source, startFrameText, mapping, options, target);
    do {
        // The flag is read before every slice, the first included; on cancel the partial result is
        // dropped.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return std::nullopt;
    } while (!check.Continue(kCheckSlice));
    return check.Take();
}
