/*
 * Converts between a visemes mapping's lines and the bytes of its file, and reads and writes such
 * files with messages for the user. Reading goes through ReadMappingBytes, which turns each
 * platform::TextFileError into a MappingFileError naming the file and what to do, and then through
 * LinesOfText, which decodes and breaks the text. MappingLinesFromBytes takes the same path for
 * bytes already in memory, after skipping a signature. Writing goes through MappingFileBytes and
 * then WriteWholeFile, which replaces the file through the platform library and turns its errors
 * into MappingFileError.
 */
#include "convert/MappingFile.h"

#include "convert/TextLines.h"
#include "platform/OutputFiles.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

// The UTF-8 encoding of U+FEFF, the signature skipped at the start of a mapping's bytes.
constexpr QByteArrayView kSignature("\xEF\xBB\xBF");

// The file name as messages show it: absolute and with the system's own separators, so the user
// sees which file was meant whatever the current folder.
QString Shown(const QString& fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

// The system's reason as a clause: without the full stop that some reasons end in.
QString Clause(QString reason)
{
    // Every trailing full stop goes because each message adds its own after the clause: "Access is
    // denied." becomes "Access is denied", and a reason of nothing or only full stops becomes
    // "unknown error".
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

// Throws a MappingFileError with no cause, the kind used for a failed save; [[noreturn]] lets
// callers go on after it without a return.
[[noreturn]] void Fail(const QString& message)
{
    throw MappingFileError(message.toStdString());
}

// The 1-based line, broken as the memo breaks lines, that the bytes end in.
qsizetype LineAtEnd(QByteArrayView text)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        if (text[i] == '\r' || text[i] == '\n')
            ++line;
    }
    return line;
}

// The lines of a text without a signature (MappingLinesFromBytes).
std::optional<QStringList> LinesOfText(QByteArrayView text, qsizetype* badLine)
{
    // One rule of UTF-8 for every text file, the platform library's.
    if (const qint64 bad = platform::FirstNonUtf8(text); bad >= 0) {
        // badLine may be null; the line is counted over the bytes before the first one that is not
        // UTF-8.
        if (badLine)
            *badLine = LineAtEnd(text.first(bad));
        return std::nullopt;
    }
    // The signature is gone; a second one is text, as the tool reads it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    // ConvertInitialBom keeps a leading U+FEFF as a character instead of dropping it, so only the
    // signature the caller removed is skipped and a second one stays in the first line; the bytes
    // were checked above, so decoding meets no error.
    QString decoded = decoder.decode(text);
    // When the text ends in one of these breaks, the last entry of the list is dropped below, so
    // "a=1\r\n" gives the single line "a=1" rather than a second, empty one.
    const bool endsInBreak =
        !decoded.isEmpty() &&
        (decoded.back() == u'\n' || decoded.back() == u'\r' || decoded.back() == QChar(0x2029));
    const TextLines lines = TextLines::FromText(std::move(decoded));
    QStringList list;
    list.reserve(lines.Count());
    for (qsizetype i = 0; i < lines.Count(); ++i)
        list.append(lines[i].toString());
    if (endsInBreak && !list.isEmpty())
        list.removeLast();
    return list;
}

} // namespace

std::optional<QStringList> MappingLinesFromBytes(const QByteArray& bytes, qsizetype* badLine)
{
    QByteArrayView text(bytes);
    // Only one signature is skipped; LinesOfText keeps any further one as text.
    if (text.startsWith(kSignature))
        text = text.sliced(kSignature.size());
    return LinesOfText(text, badLine);
}

std::optional<QByteArray> MappingFileBytes(const QStringList& lines, qsizetype* badLine)
{
    QByteArray bytes;
    // A fresh stateless encoder for each line, so hasError reports only that line's characters and
    // badLine names the first line holding a lone surrogate.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        bytes += encoder.encode(lines[i]);
        if (encoder.hasError()) {
            if (badLine)
                *badLine = i + 1;
            return std::nullopt;
        }
        // Every line ends in CR LF, the last one too: the list "a=1" gives "a=1\r\n", which
        // MappingLinesFromBytes reads back as that one line; an empty list gives no bytes.
        bytes += "\r\n";
    }
    return bytes;
}

MappingFileError::MappingFileError(const QString& message, const platform::TextFileError& cause,
                                   qsizetype line)
    : std::runtime_error(message.toStdString()), cause_(cause), line_(line)
{}

QByteArray ReadMappingBytes(const QString& fileName)
{
    using Kind = platform::TextFileError::Kind;
    try {
        // The platform reader refuses files over kMostMappingFileBytes and bytes that are not
        // UTF-8; each kind of its error becomes a message below.
        return platform::ReadUtf8File(fileName, kMostMappingFileBytes);
    } catch (const platform::TextFileError& error) {
        const QString shown = Shown(fileName);
        // Every case but NotUtf8 throws; NotUtf8 leaves the switch for the message that carries a
        // line number.
        switch (error.WhatFailed()) {
        case Kind::Folder:
            throw MappingFileError(QStringLiteral("Cannot open the mapping \"%1\": it is a folder. "
                                                  "Choose a text file of value=viseme lines.")
                                       .arg(shown),
                                   error);
        case Kind::Open:
            throw MappingFileError(QStringLiteral("Cannot open the mapping \"%1\": %2. Check the "
                                                  "name and that you may read the file.")
                                       .arg(shown, Clause(error.Reason())),
                                   error);
        case Kind::TooLarge:
            // kMostMappingFileBytes >> 20 turns its 64 << 20 bytes into the 64 that the message
            // shows.
            throw MappingFileError(QStringLiteral("Cannot open the mapping \"%1\": it is larger "
                                                  "than %2 MiB, which no mapping comes near. "
                                                  "Choose a text file of value=viseme lines.")
                                       .arg(shown)
                                       .arg(kMostMappingFileBytes >> 20),
                                   error);
        case Kind::Read:
        case Kind::Changed:
            throw MappingFileError(QStringLiteral("Cannot read the mapping \"%1\": %2. Try "
                                                  "again, or copy the file to another place "
                                                  "first.")
                                       .arg(shown, Clause(error.Reason())),
                                   error);
        case Kind::NotUtf8:
            break;
        }
        // Counted by LineAtEnd over error.Before(), the same count that MappingLinesFromBytes
        // gives in its badLine.
        const qsizetype line = LineAtEnd(error.Before());
        throw MappingFileError(QStringLiteral("Cannot open the mapping \"%1\": line %2 is not "
                                              "UTF-8 text. Save the file as UTF-8 in a text "
                                              "editor, then open it again.")
                                   .arg(shown)
                                   .arg(line),
                               error, line);
    }
}

QStringList ReadMappingFile(const QString& fileName)
{
    // LinesOfText and not MappingLinesFromBytes, because ReadMappingBytes has already dropped the
    // signature and a second one must stay as text.
    std::optional<QStringList> lines = LinesOfText(ReadMappingBytes(fileName), nullptr);
    Q_ASSERT(lines); // ReadMappingBytes gives UTF-8 only
    // The empty list is returned only where the assertion would have failed, in a build without
    // assertions.
    return lines ? *std::move(lines) : QStringList();
}

QString MappingFileNote(const QString& fileName, const QStringList& lines)
{
    // A single "=" in any line is enough for no note; an empty list always gets one.
    if (std::any_of(lines.begin(), lines.end(),
                    [](const QString& line) { return line.contains(u'='); }))
        return {};
    return QStringLiteral("The mapping \"%1\" holds no value=viseme line: no value finds a "
                          "viseme, and every record is written with an empty one. If it is "
                          "keyframe text, paste it into Source Visemes instead; Ctrl+Z in Visemes "
                          "Match takes the opening back.")
        .arg(Shown(fileName));
}

void WriteMappingFile(const QString& fileName, const QStringList& lines)
{
    qsizetype badLine = 0;
    const std::optional<QByteArray> bytes = MappingFileBytes(lines, &badLine);
    // MappingFileBytes set badLine when it gave nothing; Fail throws, so the write below runs only
    // with bytes.
    if (!bytes)
        Fail(QStringLiteral("Cannot save the mapping to \"%1\": line %2 of Visemes Match holds "
                            "a character that UTF-8 cannot store (half of a surrogate pair). "
                            "Remove it, then save again.")
                 .arg(Shown(fileName))
                 .arg(badLine));
    WriteWholeFile(fileName, *bytes, QStringLiteral("the mapping"));
}

void WriteWholeFile(const QString& fileName, const QByteArray& bytes, const QString& what)
{
    // Written beside and renamed over the old file when complete.
    try {
        platform::WriteReplacing(fileName, [&](platform::ReplacementFile& file) {
            file.Write(std::string_view(bytes.constData(), size_t(bytes.size())));
        });
    } catch (const platform::CreateError& error) {
        Fail(QStringLiteral("Cannot save %1 to \"%2\": %3. Choose another folder or file name.")
                 .arg(what, Shown(fileName), Clause(QString::fromUtf8(error.what()))));
    } catch (const platform::OutputWriteError& error) {
        // Direct() selects the advice: when it is true, the message says part of the file may have
        // been written; otherwise it says nothing changed.
        Fail(QStringLiteral("Cannot save %1 to \"%2\": %3. %4")
                 .arg(what, Shown(fileName), Clause(QString::fromUtf8(error.what())),
                      error.Direct() ? QStringLiteral("Part of it may have been written; free "
                                                      "some room or choose another place, then "
                                                      "save again.")
                                     : QStringLiteral("Nothing was changed; free some room or "
                                                      "choose another place.")));
    }
}
