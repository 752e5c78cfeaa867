#pragma once

// The files for importers that count in seconds, and the tidying of records for importers:
//   TSV   one "SECONDS<TAB>VISEME<LF>" line per record, UTF-8 without a signature
//   JSON  {"metadata": {"frameRate": R, "source": NAME}, "mouthCues": [{"start": S, "end": E,
//         "value": V}, ...]}, UTF-8 without a signature; a cue ends where the next starts and
//         the last lasts one frame
// A record's time is its written frame divided by the frame rate (ExactNumber), with three
// decimals. The Moho file keeps its own path (ConvertTimeRemap); it comes here only to be
// tidied.

#include "convert/ExactNumber.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"
#include "switchfile/OutputLineList.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

enum class ExportFormat { Moho, Tsv, Json };

struct ExportFormatInfo
{
    ExportFormat format;
    QString id;        // on the command line
    QString extension; // of its files, without the point
};
const std::vector<ExportFormatInfo>& ExportFormats(); // Moho first
const ExportFormatInfo& ExportFormatOf(ExportFormat format);
std::optional<ExportFormat> ExportFormatById(QStringView id);
// Whether the format writes times in seconds, and so needs a frame rate.
constexpr bool InSeconds(ExportFormat format) noexcept
{
    return format != ExportFormat::Moho;
}

// The frame rates a user may give or a text may carry, with at most
// ExactNumber::kMostDivisorFractionDigits decimals.
inline constexpr int kLeastFrameRate = 1;
inline constexpr int kMostFrameRate = 1000;
// A frame rate written as FromPlainText reads it, within those bounds; empty otherwise.
std::optional<ExactNumber> ReadFrameRate(QStringView text);

// The frame rate a source carries: its first "Units Per Second" line before the Time Remap
// line (blanks around ignored, case too), whose value follows a TAB or blank. The value is
// written as the frame numbers are: with a full stop, or with decimalSeparator.
struct TextFrameRate
{
    qsizetype line = -1;              // from 0; -1: the source has none
    std::optional<ExactNumber> value; // empty when its value is no frame rate
};
TextFrameRate FindTextFrameRate(const TextLines& source, QChar decimalSeparator = u'.');

// The frame rate an export uses and where it comes from.
struct FrameRateInUse
{
    enum class Origin { User, Text };
    ExactNumber value;
    Origin origin = Origin::User;
    qsizetype line = -1; // of the text's line
};
// The user's frame rate when given, which wins, else the source's; empty with neither.
std::optional<FrameRateInUse> ChooseFrameRate(const TextLines& source,
                                              const std::optional<ExactNumber>& user,
                                              QChar decimalSeparator = u'.');

// A seconds format without a frame rate. line: the source's unreadable "Units Per Second"
// line (from 0), or -1 when it has none. Each caller names its own way to give one.
class MissingFrameRate : public std::runtime_error
{
public:
    explicit MissingFrameRate(qsizetype line);
    qsizetype Line() const noexcept { return line_; }

private:
    qsizetype line_;
};

// One record of the export: what the Moho file's line holds, and the frame as a number.
struct KeyRecord
{
    ExactNumber frame;
    QString frameText; // as the Moho file writes it; null: frame's plain decimal text
    QString viseme;
    qsizetype line = -1; // of the source, from 0; for an added record, the line it follows from
};

// The export's records (VisitRows, as ConvertTimeRemap). With frame conversion off the written
// frame must still be a number (a decimal one is fine). Throws ConversionError at the first
// frame that is not.
std::vector<KeyRecord> CollectRecords(const TextLines& source, qint64 startOffset,
                                      const TextLines& mapping, const ConversionOptions& options);

// Equal frames hash alike, for tidying.
struct ExactNumberHash
{
    size_t operator()(const ExactNumber* number) const noexcept;
};

// What tidying did, at the source line of the record concerned.
struct TidyChange
{
    enum class Kind {
        SharedFrame, // the record was dropped: a later one has its frame
        OpeningRest, // a rest at frame 1 before the first record, which is later
        ClosingRest, // a rest one frame after the last record
    };
    Kind kind;
    qsizetype line;
    ExactNumber frame;
};
struct TidyOutcome
{
    std::vector<TidyChange> changes;
    bool restMissing = false; // the mapping has no row for value 0: no rest was added
};

// The viseme of value 0: the rest. Empty when the mapping has no such row.
std::optional<QString> RestViseme(const TextLines& mapping);

// Tidies records for importers, which keep one key per frame, may apply nothing before a
// second key at frame 1 or lower, and hold the last key for one frame only: records that share
// a frame keep the last one; a rest at frame 1 comes first when every record is later;
// a closing rest follows one frame after the last record in time unless it is a rest. Added frames
// are written with decimalSeparator.
TidyOutcome Tidy(std::vector<KeyRecord>& records, const std::optional<QString>& rest,
                 QChar decimalSeparator);

// The files' texts.
OutputLineList MohoLines(const std::vector<KeyRecord>& records);
QByteArray TsvBytes(const std::vector<KeyRecord>& records, const ExactNumber& frameRate);
// source: the source file's name, or none (null in the file).
QByteArray JsonBytes(const std::vector<KeyRecord>& records, const ExactNumber& frameRate,
                     const std::optional<QString>& source);

// Appends text as a JSON string. Units that are no characters (a lone surrogate, a byte of a
// name that is no UTF-8) are escaped as the units they are, so that the output stays UTF-8.
void AppendJsonString(QByteArray& out, QStringView text);

struct FormatOptions
{
    ExportFormat format = ExportFormat::Moho;
    std::optional<ExactNumber> frameRate; // the user's
    bool tidy = false;
    std::optional<QString> sourceName; // for the JSON file's metadata
};

// The export in a format other than the plain Moho file: a Moho file's lines (tidied) or a
// seconds format's bytes.
struct FormattedExport
{
    std::variant<OutputLineList, QByteArray> file;
    std::optional<FrameRateInUse> frameRate; // for a seconds format
    TidyOutcome tidy;
};
// Throws MissingFrameRate (a seconds format, before any row is read) and ConversionError.
FormattedExport ExportInFormat(const TextLines& source, qint64 startOffset,
                               const TextLines& mapping, const ConversionOptions& options,
                               const FormatOptions& format);
