#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The lines of a Moho switch data file: the header line, then the record lines.
// Kept as the text that is written (each line followed by CR LF), so a large export
// is one buffer rather than one string per line.
class OutputLineList
{
public:
    void Add(QStringView line);
    // A record line: frame text, one blank, viseme text (which may be empty).
    void AddRecord(QStringView frameText, QStringView visemeText);
    void Reserve(qsizetype characters);

    qsizetype Count() const noexcept { return count_; }
    QStringList Lines() const;
    // All lines joined, CR LF after every line, the last one included.
    QStringView Text() const noexcept { return QStringView(text_).first(size_); }

    // Replaces the file with the lines in the system's encoding.
    // Throws std::runtime_error: "Cannot create file "<path>". <cause>" or "Stream write error".
    void SaveToFile(const QString& fileName) const;

private:
    // Room for count more characters at the end of the text; returns where they go.
    QChar* Append(qsizetype count);
    bool Views(QStringView part) const noexcept;

    QString text_; // its first size_ characters are the text; the rest is room to grow
    qsizetype size_ = 0;
    qsizetype count_ = 0;
};
