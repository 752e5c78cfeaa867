// The seconds formats and tidying, everything drawn from the input: the switch, the decimal
// separator, the start offset, the frame rate, the mapping and the source. A frame that the
// frame reader reads is read exactly too; the word division agrees with the digit by digit
// one; the JSON file parses, with one cue per TSV line and the TSV's times; tidying leaves one
// record per frame, and its changes account for the records it dropped and added.
#include "FuzzText.h"

#include "convert/ImporterFormats.h"

#if __has_include(<fuzzer/FuzzedDataProvider.h>)
#include <fuzzer/FuzzedDataProvider.h>
#else
#include "FuzzInput.h"
#endif

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <set>

namespace {
constexpr char16_t kSeparators[] = {u'.', u',', u'\u066B'};

void Check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool convert = input.ConsumeBool();
    const bool tidy = input.ConsumeBool();
    const QChar separator = kSeparators[input.ConsumeIntegralInRange<int>(0, 2)];
    const qint64 startOffset = input.ConsumeIntegralInRange<qint64>(-1000, 1000);
    const std::optional<ExactNumber> rate =
        ReadFrameRate(QString::fromStdString(input.ConsumeRandomLengthString(16)));
    const std::string mappingBytes = input.ConsumeRandomLengthString(256);
    const std::string sourceBytes = input.ConsumeRemainingBytesAsString();
    const TextLines mapping = TextLines::FromText(fuzz::Text(
        reinterpret_cast<const std::uint8_t*>(mappingBytes.data()), mappingBytes.size()));
    const TextLines source = TextLines::FromText(
        fuzz::Text(reinterpret_cast<const std::uint8_t*>(sourceBytes.data()), sourceBytes.size()));
    const ConversionOptions options(convert, separator);

    // Frames: exact digits exactly where the frame reader reads a number; the two divisions.
    for (qsizetype i = 0; i < source.Count(); ++i) {
        const std::optional<FrameDigits> digits = ReadFrameDigits(source.Line(i), separator);
        Check(digits.has_value() == ReadFrameNumber(source.Line(i), separator).has_value(),
              "exact digits where the reader reads a number");
        if (digits && rate) {
            const ExactNumber frame = ExactNumber::FromFrameDigits(*digits);
            QByteArray fast, slow;
            frame.AppendThousandths(fast, *rate);
            frame.AppendThousandthsSlowly(slow, *rate);
            Check(fast == slow, "the word division is the digit by digit one");
        }
    }

    std::vector<KeyRecord> records;
    try {
        records = CollectRecords(source, startOffset, mapping, options);
    } catch (const ConversionError&) {
        return 0;
    }
    if (tidy) {
        std::vector<KeyRecord> tidied = records;
        const TidyOutcome outcome = Tidy(tidied, RestViseme(mapping), separator);
        std::set<QString> frames;
        for (const KeyRecord& record : tidied)
            Check(frames.insert(record.frame.ToString()).second, "one record per frame");
        qsizetype dropped = 0, added = 0;
        for (const TidyChange& change : outcome.changes)
            (change.kind == TidyChange::Kind::SharedFrame ? dropped : added) += 1;
        Check(qsizetype(tidied.size()) == qsizetype(records.size()) - dropped + added,
              "the changes account for the records");
        records = std::move(tidied);
    }
    if (!rate)
        return 0;
    const QList<QByteArray> tsv = TsvBytes(records, *rate).split('\n');
    const QJsonDocument json =
        QJsonDocument::fromJson(JsonBytes(records, *rate, QStringLiteral("a\"b\\")));
    Check(json.isObject(), "the JSON file parses");
    const QJsonArray cues = json.object().value(QStringLiteral("mouthCues")).toArray();
    Check(cues.size() == qsizetype(records.size()) && tsv.size() == cues.size() + 1,
          "a cue per record and a TSV line each");
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const QByteArray start = tsv[i].left(tsv[i].indexOf('\t'));
        Check(cues[i].toObject().value(QStringLiteral("start")).toDouble() == start.toDouble(),
              "the cue starts at the TSV's time");
    }
    return 0;
}
