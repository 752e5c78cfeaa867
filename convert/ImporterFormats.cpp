/*
 * Turns the source's rows into KeyRecords, can tidy them, and writes them as a Moho line list, TSV
 * bytes or JSON bytes. ExportInFormat runs the steps in order. For a seconds format it picks the
 * frame rate first, then collects the records through VisitRows with RecordSink, then tidies when
 * asked, then writes the file. RecordSink hands every record of one viseme the same QString, so
 * VisemeBytes can key its cache on that string's data pointer and encode each viseme only once.
 */
#include "convert/ImporterFormats.h"

#include "convert/Fields.h"
#include "convert/RowLoop.h"
#include "convert/VisemeLookup.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// VisitRows adds to this output nothing: the records are the sink's.
struct NoOutput
{
    void AddNumberRecord(qint32, Units<char16_t>) noexcept {}
    void AddPaddedRecord(Units<char16_t>, Units<char16_t>) noexcept {}
};

// Takes the rows that VisitRows reports. Skipped rows are ignored, an unreadable frame throws, and
// each written row becomes a KeyRecord at the end of records, in source order.
struct RecordSink
{
    QChar decimalSeparator;
    std::vector<KeyRecord>& records;
    // One string per viseme of the mapping, shared by its records. A viseme view starts where
    // its mapping line's name does and runs to the line's end, so its start tells it.
    std::unordered_map<const char16_t*, QString> visemes;

    // try_emplace with only a key adds an empty string, so the text is built only on a viseme's
    // first use. Every later record copies the same QString.
    const QString& Viseme(Units<char16_t> viseme)
    {
        auto [at, added] = visemes.try_emplace(viseme.data());
        if (added)
            at->second = ToString(viseme);
        return at->second;
    }

    void Skipped(qsizetype, int) noexcept {}
    // Only an OutOfRange reading is flagged as such to ThrowUnreadableFrame; every other reading
    // is reported as unreadable.
    [[noreturn]] void Failed(qsizetype line, Units<char16_t> field, FrameReading reading) const
    {
        ThrowUnreadableFrame(line, field, reading == FrameReading::OutOfRange);
    }
    // An integer frame keeps frameText null, so MohoLines writes the number's plain text for it.
    void Written(qsizetype line, qint32 frame, Units<char16_t>, Units<char16_t>,
                 Units<char16_t> viseme)
    {
        records.push_back({ExactNumber::FromInteger(frame), QString(), Viseme(viseme), line});
    }
    // A frame given as text keeps that text for the Moho line. ReadFrameDigits, with
    // decimalSeparator, gives the number that Tidy and the seconds formats compare and divide.
    void Written(qsizetype line, Units<char16_t> frame, Units<char16_t>, Units<char16_t>,
                 Units<char16_t> viseme)
    {
        std::optional<FrameDigits> number = ReadFrameDigits(frame, decimalSeparator);
        if (!number)
            ThrowUnreadableFrame(line, frame);
        records.push_back({ExactNumber::FromFrameDigits(std::move(*number)), ToString(frame),
                           Viseme(viseme), line});
    }
};

// Each viseme's bytes made once: the records share the strings of the mapping's visemes, and
// all records live while a file is made, so a string's data tells its text.
class VisemeBytes
{
public:
    explicit VisemeBytes(bool json) : json_(json) {}
    const QByteArray& Of(const QString& viseme)
    {
        auto [at, added] = bytes_.try_emplace(viseme.constData());
        if (added) {
            // The JSON bytes include the quotes and escapes, so they can be appended to the file
            // as they are.
            if (json_)
                AppendJsonString(at->second, viseme);
            else
                at->second = viseme.toUtf8();
        }
        return at->second;
    }

private:
    bool json_;
    std::unordered_map<const QChar*, QByteArray> bytes_;
};

void AppendLatin1(QByteArray& out, const QString& text)
{
    out += text.toLatin1();
}

} // namespace

const std::vector<ExportFormatInfo>& ExportFormats()
{
    static const std::vector<ExportFormatInfo> formats{
        {ExportFormat::Moho, QStringLiteral("moho"), QStringLiteral("dat")},
        {ExportFormat::Tsv, QStringLiteral("tsv"), QStringLiteral("tsv")},
        {ExportFormat::Json, QStringLiteral("json"), QStringLiteral("json")},
    };
    return formats;
}

const ExportFormatInfo& ExportFormatOf(ExportFormat format)
{
    // Indexes by the enum's value, which works only while ExportFormats lists the formats in the
    // enum's order: Moho, Tsv, Json.
    return ExportFormats()[size_t(format)];
}

std::optional<ExportFormat> ExportFormatById(QStringView id)
{
    for (const ExportFormatInfo& info : ExportFormats()) {
        if (info.id == id)
            return info.format;
    }
    return std::nullopt;
}

std::optional<ExactNumber> ReadFrameRate(QStringView text)
{
    std::optional<ExactNumber> rate = ExactNumber::FromPlainText(text);
    // For example, "0.5" is below the least rate and "1001" is above the most, so both give empty.
    if (!rate || *rate < ExactNumber::FromInteger(kLeastFrameRate) ||
        *rate > ExactNumber::FromInteger(kMostFrameRate) ||
        rate->FractionDigits() > ExactNumber::kMostDivisorFractionDigits)
        return std::nullopt;
    return rate;
}

TextFrameRate FindTextFrameRate(const TextLines& source, QChar decimalSeparator)
{
    static constexpr QStringView kName = u"Units Per Second";
    const qsizetype marker = FindMarkerLine(source);
    for (qsizetype i = 0; i < marker; ++i) {
        const QStringView line = Trim(source[i]);
        // The name must be followed by a TAB or blank, and the line must be longer than the name.
        // The line is returned even when its value is no frame rate, so a caller can point at it.
        if (line.size() > kName.size() && line.startsWith(kName, Qt::CaseInsensitive) &&
            (line[kName.size()] == u'\t' || line[kName.size()] == u' '))
            return {i, ReadFrameRate(
                           line.sliced(kName.size()).toString().replace(decimalSeparator, u'.'))};
    }
    return {};
}

std::optional<FrameRateInUse> ChooseFrameRate(const TextLines& source,
                                              const std::optional<ExactNumber>& user,
                                              QChar decimalSeparator)
{
    // A user's rate has no source line, so line stays -1.
    if (user)
        return FrameRateInUse{*user, FrameRateInUse::Origin::User, -1};
    const TextFrameRate text = FindTextFrameRate(source, decimalSeparator);
    if (text.value)
        return FrameRateInUse{*text.value, FrameRateInUse::Origin::Text, text.line};
    return std::nullopt;
}

size_t ExactNumberHash::operator()(const ExactNumber* number) const noexcept
{
    return number->Hash();
}

MissingFrameRate::MissingFrameRate(qsizetype line)
    : std::runtime_error("no frame rate for times in seconds"), line_(line)
{}

std::vector<KeyRecord> CollectRecords(const TextLines& source, qint64 startOffset,
                                      const TextLines& mapping, const ConversionOptions& options)
{
    std::vector<KeyRecord> records;
    VisemeCache<char16_t> visemes(mapping, options);
    NoOutput output;
    RecordSink sink{options.decimalSeparator, records, {}};
    // Rows are read from the first row line to the source's end, and the output side discards
    // everything it is given.
    VisitRows(source, FirstRowLine(source), source.Count(), startOffset, visemes, options, output,
              sink);
    return records;
}

std::optional<QString> RestViseme(const TextLines& mapping)
{
    const QStringView viseme = LookupViseme(u"0", mapping);
    // Only a null view means that the mapping has no row for 0. An empty but non-null name still
    // counts as the rest.
    if (viseme.data() == nullptr)
        return std::nullopt;
    return viseme.toString();
}

TidyOutcome Tidy(std::vector<KeyRecord>& records, const std::optional<QString>& rest,
                 QChar decimalSeparator)
{
    TidyOutcome outcome;
    outcome.restMissing = !rest;
    // Frames are compared as numbers: "2.50" is "2.5".
    const auto same = [](const ExactNumber* x, const ExactNumber* y) { return *x == *y; };
    std::unordered_set<const ExactNumber*, ExactNumberHash, decltype(same)> later(
        records.size(), ExactNumberHash(), same);
    std::vector<bool> dropped(records.size());
    // Walks from the end, so the last record of each frame is inserted first. Earlier records with
    // an equal frame then fail to insert. For example, with frames 5, 7, 5.0, the record at index
    // 0 is dropped.
    for (size_t i = records.size(); i-- > 0;)
        dropped[i] = !later.insert(&records[i].frame).second;
    size_t kept = 0;
    // Compacts in place and keeps the order. Each dropped record is reported at its own source
    // line.
    for (size_t i = 0; i < records.size(); ++i) {
        if (dropped[i])
            outcome.changes.push_back(
                {TidyChange::Kind::SharedFrame, records[i].line, records[i].frame});
        else if (kept++ != i)
            records[kept - 1] = std::move(records[i]);
    }
    records.resize(kept);
    // With no rest, or with no record left, nothing is added; restMissing has already been set.
    if (!rest || records.empty())
        return outcome;

    const ExactNumber one = ExactNumber::FromInteger(1);
    // Rows out of order: the rest goes first only when no record is at frame 1 or before.
    const auto earliest =
        std::min_element(records.begin(), records.end(),
                         [](const KeyRecord& a, const KeyRecord& b) { return a.frame < b.frame; });
    // The minimum is taken over all records, because rows can be out of order. For example, with
    // frames 3 and 2, the earliest is 2 > 1, so a rest goes in front at frame 1.
    if (earliest->frame > one) {
        // The line is read before the insert, which moves the elements. It is the line of the
        // first record in row order, not the earliest one.
        const qsizetype line = records.front().line;
        records.insert(records.begin(), KeyRecord{one, QString(), *rest, line});
        outcome.changes.push_back({TidyChange::Kind::OpeningRest, line, one});
    }
    // The last record in time: rows out of order must not put the rest on a frame taken.
    const KeyRecord& last =
        *std::max_element(records.begin(), records.end(),
                          [](const KeyRecord& a, const KeyRecord& b) { return a.frame < b.frame; });
    // No closing rest is added when the record that is last in time already shows the rest.
    if (last.viseme != *rest) {
        // next and line are copied out because push_back can invalidate last. For example, a last
        // frame of 12.5 with ',' as decimalSeparator gives a rest at "13,5".
        const ExactNumber next = last.frame.PlusOne();
        const qsizetype line = last.line;
        outcome.changes.push_back({TidyChange::Kind::ClosingRest, line, next});
        records.push_back({next, next.ToString(decimalSeparator), *rest, line});
    }
    return outcome;
}

OutputLineList MohoLines(const std::vector<KeyRecord>& records)
{
    OutputLineList output = StartOutput<char16_t>(0);
    for (const KeyRecord& record : records)
        output.AddRecord(record.frameText.isNull() ? record.frame.ToString() : record.frameText,
                         record.viseme);
    return output;
}

QByteArray TsvBytes(const std::vector<KeyRecord>& records, const ExactNumber& frameRate)
{
    QByteArray out;
    // Reserves about 16 bytes per line as a guess; the array still grows past it when needed.
    out.reserve(qsizetype(records.size()) * 16);
    VisemeBytes visemes(false);
    for (const KeyRecord& record : records) {
        // The frame divided by the frame rate, written with three decimals.
        record.frame.AppendThousandths(out, frameRate);
        out += '\t';
        out += visemes.Of(record.viseme);
        out += '\n';
    }
    return out;
}

QByteArray JsonBytes(const std::vector<KeyRecord>& records, const ExactNumber& frameRate,
                     const std::optional<QString>& source)
{
    // Written by hand so that the key order and the layout stay fixed.
    QByteArray out = "{\n  \"metadata\": {\"frameRate\": ";
    AppendLatin1(out, frameRate.ToString());
    out += ", \"source\": ";
    if (source)
        AppendJsonString(out, *source);
    else
        out += "null";
    out += "},\n  \"mouthCues\": [";
    out.reserve(qsizetype(records.size()) * 64);
    VisemeBytes visemes(true);
    QByteArray start, end;
    // Each time is computed once. A cue's end becomes the next cue's start through the swap at the
    // end of the loop.
    if (!records.empty())
        records[0].frame.AppendThousandths(start, frameRate);
    for (size_t i = 0; i < records.size(); ++i) {
        end.resize(0); // keeps its room
        // A cue ends where the next record starts. The last cue lasts one frame, so a last frame
        // of 10 at rate 25 ends at 11/25 = 0.440.
        if (i + 1 < records.size())
            records[i + 1].frame.AppendThousandths(end, frameRate);
        else
            records[i].frame.PlusOne().AppendThousandths(end, frameRate);
        out += i == 0 ? "\n    {\"start\": " : ",\n    {\"start\": ";
        out += start;
        out += ", \"end\": ";
        out += end;
        out += ", \"value\": ";
        out += visemes.Of(records[i].viseme);
        out += '}';
        std::swap(start, end);
    }
    // With no records the cue list is written as "[]".
    out += records.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

void AppendJsonString(QByteArray& out, QStringView text)
{
    out += '"';
    qsizetype from = 0; // the start of the units still to append as they are
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Every unit of 0x20 or more that is no quote, backslash or surrogate is kept as it is.
        if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
            continue;
        // Both units of a valid surrogate pair are kept, so that the pair is written as one UTF-8
        // character.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        // The pending run is appended before the escape, so the text keeps its order.
        out += text.sliced(from, i - from).toUtf8();
        from = i + 1;
        switch (c) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        default:
            out += "\\u" + QByteArray::number(c, 16).rightJustified(4, '0');
        }
    }
    out += text.sliced(from).toUtf8();
    out += '"';
}

FormattedExport ExportInFormat(const TextLines& source, qint64 startOffset,
                               const TextLines& mapping, const ConversionOptions& options,
                               const FormatOptions& format)
{
    FormattedExport result;
    // The frame rate is checked before any row is read, so a missing rate throws before any
    // ConversionError can.
    if (InSeconds(format.format)) {
        result.frameRate = ChooseFrameRate(source, format.frameRate, options.decimalSeparator);
        if (!result.frameRate)
            throw MissingFrameRate(FindTextFrameRate(source, options.decimalSeparator).line);
    }
    std::vector<KeyRecord> records = CollectRecords(source, startOffset, mapping, options);
    if (format.tidy)
        result.tidy = Tidy(records, RestViseme(mapping), options.decimalSeparator);
    switch (format.format) {
    case ExportFormat::Moho:
        result.file = MohoLines(records);
        break;
    case ExportFormat::Tsv:
        // frameRate is set here, because InSeconds holds for Tsv and Json and a missing rate has
        // already thrown.
        result.file = TsvBytes(records, result.frameRate->value);
        break;
    case ExportFormat::Json:
        result.file = JsonBytes(records, result.frameRate->value, format.sourceName);
        break;
    }
    return result;
}
