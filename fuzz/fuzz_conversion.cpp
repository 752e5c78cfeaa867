// The whole conversion, everything drawn from the input: the switch, the decimal separator,
// the start frame, value times and their rate, the mapping text and the source text. The outcome
// (output lines, the unreadable-frame failure, or the start frame rejection) must be that of a
// plain model written from the rules; every output line must have the record form; the written
// bytes must be the UTF-8 of the lines. Texts that are all ASCII give, as bytes, the same lines and
// the same outcome, and the bytes that the writer takes as they are.
#include "FuzzText.h"
#include "ReferenceExport.h"

#include "convert/DefaultVisemesMapping.h"
#include "convert/Fields.h"
#include "convert/FrameNumber.h"
#include "convert/StartFrame.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"
#include "convert/ValueTimes.h"
#include "platform/SystemFile.h"

#if __has_include(<fuzzer/FuzzedDataProvider.h>)
#include <fuzzer/FuzzedDataProvider.h>
#else
#include "FuzzInput.h"
#endif

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {
constexpr char16_t kSeparators[] = {u'.', u',', u'\u066B'};

// The program's own table.
const QString kDefaultMapping = DefaultVisemesMapping().join(u'\n');

QString Q(const std::u16string& text)
{
    return QStringView(text).toString();
}

QStringList ModelLines(const QString& text)
{
    QStringList lines;
    for (const std::u16string& line : reference::BreakIntoLines(text.toStdU16String()))
        lines << Q(line);
    return lines;
}

QString ModelTrim(const QString& line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && line[end - 1].unicode() <= 0x20)
        --end;
    return line.mid(begin, end - begin);
}

QStringList ModelFields(QString line)
{
    return line.replace(u'\t', u' ').split(u' ', Qt::SkipEmptyParts);
}

// With value times, the plain decimal text of the frame a value that is a number stands for.
QString ModelViseme(QString value, const QStringList& mapping, const QString& valueFps,
                    QChar separator)
{
    if (!valueFps.isEmpty()) {
        if (const std::optional<std::int64_t> frame = reference::ValueFrame(
                value.toStdU16String(), valueFps.toStdU16String(), separator.unicode()))
            value = QString::number(*frame);
    }
    const qsizetype length = value.size();
    for (const QString& line : mapping) {
        if (line.size() > length && line[length] == u'=' &&
            QStringView(line).first(length).compare(value, Qt::CaseInsensitive) == 0)
            return line.mid(length + 1);
    }
    return {};
}

// The output lines, or empty when a frame cannot be converted.
std::optional<QStringList> Model(const QStringList& source, qint64 offset,
                                 const QStringList& mapping, bool toInt, QChar separator,
                                 const QString& valueFps)
{
    qsizetype first = 1;
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i].size() == 10 &&
            source[i].compare(QStringLiteral("Time Remap"), Qt::CaseInsensitive) == 0) {
            first = i + 2;
            break;
        }
    }
    QStringList lines{QStringLiteral("MohoSwitch1")};
    for (qsizetype i = first; i < source.size(); ++i) {
        const QStringList fields = ModelFields(ModelTrim(source[i]));
        if (fields.size() != 2)
            continue;
        QString frame = fields[0];
        if (toInt) {
            const std::optional<std::int64_t> rounded =
                reference::RoundedFrameNumber(fields[0].toStdU16String(), separator.unicode());
            if (!rounded)
                return std::nullopt;
            const qint64 sum = *rounded + offset; // both well inside 64 bits
            if (sum < std::numeric_limits<qint32>::min() ||
                sum > std::numeric_limits<qint32>::max())
                return std::nullopt;
            frame = QString::number(sum);
        }
        lines << frame + u' ' + ModelViseme(fields[1], mapping, valueFps, separator);
    }
    return lines;
}

QString WithoutLoneSurrogates(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

void CheckRecordForm(const QStringList& lines, bool toInt, const auto& shown)
{
    FUZZ_CHECK(!lines.isEmpty() && lines.front() == u"MohoSwitch1", shown());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype blank = lines[i].indexOf(u' ');
        FUZZ_CHECK(blank > 0, shown());
        const QString frame = lines[i].first(blank);
        FUZZ_CHECK(!frame.contains(u'\t'), shown());
        if (toInt) {
            bool ok = false;
            const int number = frame.toInt(&ok);
            FUZZ_CHECK(ok && QString::number(number) == frame, shown());
        }
    }
}

TextLines Lines(const QString& text)
{
    return TextLines::FromText(text);
}

bool IsAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}
bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// The text's UTF-8 as bytes when it is all ASCII; checks that other bytes are refused and
// left with the caller as they were.
std::optional<AsciiLines> BytesOf(const QString& text, const TextLines& lines, const auto& shown)
{
    const QByteArray given = text.toUtf8();
    QByteArray bytes = given;
    std::optional<AsciiLines> ascii = AsciiLines::FromAscii(bytes);
    FUZZ_CHECK(ascii.has_value() == IsAscii(given), shown());
    if (!ascii) {
        FUZZ_CHECK(bytes == given, shown());
        return std::nullopt;
    }
    if (!IsAscii(text))
        return std::nullopt; // a lone surrogate, which UTF-8 writes as a question mark
    FUZZ_CHECK(ascii->Count() == lines.Count(), shown());
    for (qsizetype i = 0; i < lines.Count(); ++i)
        FUZZ_CHECK(ToString(ascii->Line(i)) == lines[i], shown());
    return ascii;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::uint8_t flags = input.ConsumeIntegral<std::uint8_t>();
    const bool toInt = (flags & 1) != 0;
    const QChar separator(kSeparators[(flags >> 1) % 4 % std::size(kSeparators)]);
    QString startFrame;
    switch ((flags >> 3) & 3) {
    case 0:
        startFrame = QStringLiteral("1");
        break;
    case 1:
        startFrame = QString();
        break;
    default:
        startFrame = fuzz::Text(input.ConsumeRandomLengthString(16));
        break;
    }
    const QString mappingText =
        (flags & 0x20) != 0 ? kDefaultMapping : fuzz::Text(input.ConsumeRandomLengthString(512));
    // Values that are times, at a rate of the list or one of the input's.
    static const char* const kRates[] = {"24", "25", "29.97", "12.5", "30", "100", "1", "1000"};
    QString valueFps;
    if ((flags & 0x40) != 0) {
        valueFps = (flags & 0x80) != 0
                       ? QString::fromLatin1(
                             kRates[input.ConsumeIntegralInRange<size_t>(0, std::size(kRates) - 1)])
                       : fuzz::Text(input.ConsumeRandomLengthString(12));
        valueFps = ValueFps::FromText(valueFps) ? valueFps.trimmed() : QString();
    }
    const ConversionOptions options(
        toInt, separator, valueFps.isEmpty() ? std::nullopt : ValueFps::FromText(valueFps));
    const QString sourceText = fuzz::Text(input.ConsumeRemainingBytesAsString());
    // Built only for a report.
    const auto shown = [&] {
        return QStringLiteral("start '%1' toInt %2 separator %3 value fps '%4'\nmapping %5\n"
                              "source %6")
            .arg(fuzz::Visible(startFrame))
            .arg(toInt)
            .arg(separator)
            .arg(valueFps, fuzz::Visible(mappingText), fuzz::Visible(sourceText));
    };

    const TextLines source = Lines(sourceText);
    const TextLines mapping = Lines(mappingText);
    const QStringList modelSource = ModelLines(sourceText);
    FUZZ_CHECK(source.Count() == modelSource.size(), shown());
    for (qsizetype i = 0; i < source.Count(); ++i)
        FUZZ_CHECK(source[i] == modelSource[i], shown());
    const std::optional<AsciiLines> asciiSource = BytesOf(sourceText, source, shown);
    const std::optional<AsciiLines> asciiMapping = BytesOf(mappingText, mapping, shown);

    qint64 offset = 0;
    try {
        offset = ReadStartOffset(startFrame);
    } catch (const std::runtime_error& error) {
        FUZZ_CHECK(QString::fromUtf8(error.what()).endsWith(u"' is not a valid integer value"),
                   shown());
        return 0; // the start frame message; nothing is converted
    }

    const std::optional<QStringList> expected =
        Model(modelSource, offset, ModelLines(mappingText), toInt, separator, valueFps);
    const bool asBytes = asciiSource && asciiMapping;
    std::optional<ByteOutputLineList> byteOutput;
    if (asBytes) {
        try {
            byteOutput = ConvertTimeRemap(*asciiSource, offset, *asciiMapping, options);
        } catch (const ConversionError&) {
            FUZZ_CHECK(!expected, shown());
        }
    }
    std::optional<OutputLineList> output;
    try {
        output = ConvertTimeRemap(source, offset, mapping, options);
    } catch (const ConversionError&) {
        FUZZ_CHECK(!expected, shown()); // "Error Source!"
        return 0;
    }
    FUZZ_CHECK(!asBytes || byteOutput, shown());
    FUZZ_CHECK(expected, shown());
    const QStringList lines = output->Lines();
    FUZZ_CHECK(lines == *expected, shown());
    FUZZ_CHECK(output->Count() == lines.size(), shown());
    CheckRecordForm(lines, toInt, shown);

    const QString text = output->Text().toString();
    const std::string bytes = platform::Encode(
        {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())});
    FUZZ_CHECK(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())) ==
                   WithoutLoneSurrogates(text),
               shown());
    if (byteOutput) {
        FUZZ_CHECK(byteOutput->Count() == output->Count(), shown());
        FUZZ_CHECK(byteOutput->Text() == std::string_view(bytes), shown());
    }
    return 0;
}
