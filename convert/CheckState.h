#pragma once

// The check's own state and rules over the lines of a text, as units of Char: the whole text
// in UTF-16 (Diagnostics.cpp) or the pieces of a file that is all ASCII (StreamedCheck.cpp).
// Internal to the conversion library.

#include "convert/Diagnostics.h"
#include "convert/ErrorBoxText.h"
#include "convert/RowLoop.h"
#include "convert/StartFrame.h"
#include "convert/VisemeLookup.h"
#include "platform/SystemFile.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace check_detail {

// What a message quotes: a field may be 100 000 characters long.
inline QString Quoted(QStringView text)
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

inline bool HoldsFieldSeparator(QStringView text) noexcept
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return IsFieldSeparator(char16_t(c.unicode())); });
}

// The same for a field as units: only what is quoted is made a string.
template <class Char> QString QuotedUnits(Units<Char> units)
{
    return Quoted(ToString(units.substr(0, 41)));
}

// What the warning says of a value the mapping lacks.
struct Unmapped
{
    QString quoted;
    QString valueFrame;
    bool looksLikeTime = false;
};

template <class Char> Unmapped UnmappedFacts(Units<Char> value, const ConversionOptions& options)
{
    Unmapped facts;
    facts.quoted = QuotedUnits(value);
    if (options.valueFps) {
        // The frame the lookup searched for, as VisemeCache finds it.
        if (const auto frame = ValueFrame(value, *options.valueFps, options.decimalSeparator))
            facts.valueFrame = QString::number(*frame);
    } else {
        const auto number = ReadFrameNumber(value, options.decimalSeparator);
        facts.looksLikeTime = number && *number != std::trunc(*number);
    }
    return facts;
}

// Unencodable's count: which part of the record it is about.
enum UnencodablePart : qsizetype { kFramePart = 0, kVisemePart = 1 };

// The check's output: the records are in the diagnostics.
template <class Char> struct NoOutput
{
    void AddNumberRecord(qint32, Units<Char>) noexcept {}
    void AddPaddedRecord(Units<Char>, Units<Char>) noexcept {}
};

// The state of one check, over a whole text or over the pieces of a file one after the other:
// the source lines in view are source's, the first of them the text's line lineBase.
template <class Char> struct CheckState
{
    CheckState(const BasicTextLines<Char>& mappingLines, const ConversionOptions& conversion,
               ImportTarget importTarget)
        : options(conversion), visemes(mappingLines, conversion), target(importTarget)
    {
        for (size_t kind = 0; kind < kKindCount; ++kind)
            severities[kind] = SeverityFor(importTarget, DiagnosticKind(kind));
    }

    const BasicTextLines<Char>* source = nullptr;
    qsizetype lineBase = 0;
    const ConversionOptions options;
    // Each kind's severity under the target; empty for a kind it does not raise.
    std::array<std::optional<Severity>, kKindCount> severities;
    qint64 startOffset = 0;
    VisemeCache<Char> visemes;
    qsizetype marker = -1; // in the whole text
    qsizetype firstRow = 0;
    qsizetype next = 0;    // the next source line to check, in source
    qsizetype rows = 0;    // lines of two fields, written or failed
    qsizetype records = 0; // Written lines

    // Line 0's, then the mapping's, then the source's; no-rows goes in at wholeTextEnd.
    std::vector<Diagnostic> items;
    size_t wholeTextEnd = 0;
    bool drained = false; // TakeFound took items: they are shown as they come
    InfoKept keepInfo = InfoKept::All;
    Diagnostic scratch;
    DiagnosticsSummary summary;
    const ImportTarget target;

    // The last record with a whole frame, for the order of frames.
    qint64 previousFrame = 0;
    qsizetype previousLine = 0;            // 1-based; 0 before the first
    std::basic_string<Char> previousField; // its frame field; the piece it lies in may be gone
    bool previousRounded = false;          // the switch rounded it to its frame

    // What the check finds once for each viseme of the mapping, by where it lies.
    struct Viseme
    {
        QString text;
        bool holdsSeparator;
        bool encodable;
        bool prestonBlair;
    };
    std::unordered_map<const Char*, Viseme> known; // its nodes stay where they are
    struct Recent
    {
        const Char* at = nullptr;
        const Viseme* facts = nullptr;
    };
    std::array<Recent, 64> recentVisemes{};
    static constexpr size_t kMostUnmapped = 4096;
    // The values the mapping lacks, each looked at once.
    std::unordered_map<std::basic_string<Char>, Unmapped> unmapped;
    const unsigned codePage = platform::SystemCodePage();

    bool Raises(DiagnosticKind kind) const noexcept { return severities[size_t(kind)].has_value(); }

    // Only kinds that the target raises. An Info that is not kept is counted and filled in
    // a scratch item.
    Diagnostic& Add(DiagnosticKind kind, Memo memo, qsizetype line)
    {
        Q_ASSERT(Raises(kind));
        const Severity severity = *severities[size_t(kind)];
        const bool kept = severity != Severity::Info || keepInfo == InfoKept::All ||
                          (keepInfo == InfoKept::Records && kind == DiagnosticKind::Written);
        Diagnostic& d = kept ? items.emplace_back() : scratch;
        d.kind = kind;
        d.memo = memo;
        d.line = line;
        d.severity = severity;
        summary.Count(kind, severity);
        return d;
    }
    Diagnostic& AddLine(DiagnosticKind kind, qsizetype index)
    {
        return Add(kind, Memo::Source, lineBase + index + 1);
    }

    // ASCII is in every code page.
    bool Encodable(Units<Char> text) const
    {
        if constexpr (sizeof(Char) == 1)
            return true;
        else
            return platform::CanEncode(text, codePage);
    }

    const Viseme& Facts(Units<Char> viseme)
    {
        // Rows repeat a few visemes: the last ones, by where they lie, before the table.
        Recent& recent = recentVisemes[(quintptr(viseme.data()) >> 2) % std::size(recentVisemes)];
        if (recent.at == viseme.data())
            return *recent.facts;
        auto found = known.find(viseme.data());
        if (found == known.end()) {
            const QString text = ToString(viseme);
            found = known
                        .emplace(viseme.data(),
                                 Viseme{text, HoldsFieldSeparator(text), Encodable(viseme),
                                        !Raises(DiagnosticKind::NotPrestonBlair) ||
                                            IsPrestonBlairMouth(text)})
                        .first;
        }
        recent = Recent{viseme.data(), &found->second};
        return found->second;
    }

    Unmapped UnmappedValue(Units<Char> value)
    {
        // Values are short; a long one is looked at each time rather than kept.
        constexpr size_t kLongest = 40;
        std::basic_string<Char> key(value.substr(0, kLongest + 1));
        const auto found = unmapped.find(key);
        if (found != unmapped.end() && value.size() <= kLongest)
            return found->second;
        Unmapped facts = UnmappedFacts(value, options);
        // Bounded however many values there are: rows rarely lack more than a few.
        if (unmapped.size() >= kMostUnmapped || value.size() > kLongest)
            return facts;
        return unmapped.emplace(std::move(key), std::move(facts)).first->second;
    }

    // A frame field that the switch reads as a number with a fraction ("1e3" has none).
    bool Rounded(Units<Char> field) const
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
    void Failed(qsizetype index, Units<Char> field, FrameReading reading)
    {
        ++rows;
        AddLine(reading == FrameReading::OutOfRange ? DiagnosticKind::FrameOutOfRange
                                                    : DiagnosticKind::UnreadableFrame,
                index)
            .text = QuotedUnits(field);
    }
    void Written(qsizetype index, qint32 frame, Units<Char> field, Units<Char> value,
                 Units<Char> viseme)
    {
        Record(index, frame, field, Rounded(field), value, viseme);
    }
    void Written(qsizetype index, Units<Char> field, Units<Char>, Units<Char> value,
                 Units<Char> viseme)
    {
        const bool whole = IsWholeNumber(field);
        // Its value for the order of frames, when it has one in 64 bits.
        const std::optional<qint64> frame =
            whole ? ReadRoundedFrameNumber(field, options.decimalSeparator) : std::nullopt;
        Record(index, frame, field, false, value, viseme);
        if (!whole)
            AddLine(DiagnosticKind::DecimalFrame, index).text = QuotedUnits(field);
        if (!Encodable(field))
            AddLine(DiagnosticKind::Unencodable, index).text = QuotedUnits(field);
    }

    // The frame as the record has it: the number with the switch on, the field without.
    QString FrameText(std::optional<qint64> frame, Units<Char> field) const
    {
        return options.convertFrameNoToInt ? QString::number(*frame) : ToString(field);
    }

    // field is the frame field, rounded to frame when the switch is on. Texts are made only
    // for what is kept: a clean row costs no string.
    void Record(qsizetype index, std::optional<qint64> frame, Units<Char> field, bool rounded,
                Units<Char> value, Units<Char> viseme)
    {
        ++rows;
        ++records;
        const Viseme* facts = viseme.data() != nullptr ? &Facts(viseme) : nullptr;
        if (keepInfo != InfoKept::None) {
            // Filled before anything else is added: the vector may move it.
            Diagnostic& written = AddLine(DiagnosticKind::Written, index);
            written.frameText = FrameText(frame, field);
            if (facts)
                written.viseme = facts->text;
        } else {
            ++summary.records;
        }
        if (rounded && keepInfo == InfoKept::All) {
            Diagnostic& d = AddLine(DiagnosticKind::RoundedFrame, index);
            d.text = QuotedUnits(field);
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
                d.text = QuotedUnits(field);
                d.viseme = QuotedUnits(Units<Char>(previousField));
                d.count = previousLine;
            } else if (previousLine > 0 && *frame <= previousFrame) {
                Diagnostic& d = AddLine(DiagnosticKind::FrameNotRising, index);
                d.frameText = FrameText(frame, field);
                d.text = FrameText(previousFrame, previousField);
                d.count = previousLine;
            }
            previousFrame = *frame;
            previousLine = lineBase + index + 1;
            previousField.assign(field);
            previousRounded = rounded;
        }
        if (facts && facts->holdsSeparator)
            AddLine(DiagnosticKind::VisemeSeparator, index).text = Quoted(facts->text);
        if (facts && !facts->encodable) {
            Diagnostic& d = AddLine(DiagnosticKind::Unencodable, index);
            d.text = Quoted(facts->text);
            d.count = kVisemePart;
        }
    }

    // Line 0's and the mapping's: the start frame, whether the text has a marker line (noMarker
    // for a text with lines but none), the mapping's lines that never match or differ only in
    // case (mappingText is the mapping as text).
    void Begin(const QString& startFrameText, bool noMarker, const TextLines& mappingText)
    {
        try {
            startOffset = ReadStartOffset(startFrameText);
        } catch (const std::runtime_error& e) {
            // As the window shows a failure that leaves the export.
            Add(DiagnosticKind::StartFrameRejected, Memo::StartFrame, 0).text =
                ErrorBoxText(QString::fromUtf8(e.what()));
        }
        if (noMarker)
            Add(DiagnosticKind::NoMarker, Memo::Source, 0);
        wholeTextEnd = items.size();
        const bool caseVariants = Raises(DiagnosticKind::VisemeCaseVariant);
        // The first line of each viseme, by its case-folded text.
        QHash<QString, qsizetype> visemeLines;
        for (qsizetype i = 0; i < mappingText.Count(); ++i) {
            const QStringView line = mappingText[i];
            const qsizetype sign = line.indexOf(u'=');
            if (sign < 0 && !Trim(line).isEmpty())
                Add(DiagnosticKind::MappingWithoutSign, Memo::Mapping, i + 1).text = Quoted(line);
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
            const QStringView earlier =
                mappingText[*first].mid(mappingText[*first].indexOf(u'=') + 1);
            if (earlier != viseme) {
                Diagnostic& d = Add(DiagnosticKind::VisemeCaseVariant, Memo::Mapping, i + 1);
                d.text = Quoted(viseme);
                d.viseme = Quoted(earlier);
                d.count = *first + 1;
            }
        }
    }

    // Checks the lines of source from next up to end.
    void CheckLines(qsizetype end)
    {
        for (; next < end && lineBase + next < firstRow; ++next) {
            const qsizetype line = lineBase + next;
            const DiagnosticKind kind = marker < 0           ? DiagnosticKind::FirstLine
                                        : line == marker     ? DiagnosticKind::MarkerLine
                                        : line == marker + 1 ? DiagnosticKind::AfterMarker
                                                             : DiagnosticKind::BeforeRows;
            AddLine(kind, next);
        }
        if (next < end) {
            NoOutput<Char> output;
            VisitRows(*source, next, end, startOffset, visemes, options, output, *this);
            next = end;
        }
    }

    // After the last line: the note of a text without rows.
    void Finish()
    {
        if (rows > 0)
            return;
        Add(DiagnosticKind::NoRows, Memo::Source, 0);
        if (!drained)
            std::rotate(items.begin() + qsizetype(wholeTextEnd), items.end() - 1, items.end());
    }
};

} // namespace check_detail
