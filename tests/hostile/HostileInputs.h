#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Inputs a user can paste that no ordinary keyframe text comes near, each with the outcome
// the export must give. Shared by the library tests and the window tests.
namespace hostile {

enum class Outcome {
    File,              // the switch file, byte for byte
    ErrorSource,       // "Error Source!", no file
    StartFrameMessage, // "'<start frame>' is not a valid integer value", no file
};

struct Case
{
    QString source;  // for the Source Visemes memo
    QString mapping; // for the Visemes Match memo; null: the default table stays
    QString startFrame = QStringLiteral("1");
    bool toInt = true;
    Outcome outcome = Outcome::File;
    QByteArray file;          // Outcome::File: the bytes of the written file
    qsizetype errorLine = -1; // Outcome::ErrorSource: the line that fails, counted from 0
};

// Where Qt's text widget is the bottleneck (a paste of millions of lines, one line of
// millions of characters), the window tests use a smaller size of the same input:
// 1 MB of rows instead of 50 MB, a line of 1 million characters instead of 10 million.
enum class Size { Full, Window };

QStringList CaseNames();
// The case of that name; empty source and File outcome for an unknown name.
Case MakeCase(const QString& name, Size size);

// What a memo's document holds after a paste of text: every CR LF, lone CR and lone LF
// (and U+2029) as the block separator U+2029; all other characters, NUL and lone
// surrogates included, as they were.
QString AsPasted(const QString& text);

// The program's default visemes mapping table, name by value 0 to 14.
QString DefaultViseme(int value);

} // namespace hostile
