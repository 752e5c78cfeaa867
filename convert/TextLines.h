#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// A text broken into lines the way the memos break pasted text: at CR LF, lone CR,
// lone LF and U+2029 (the memo document's block separator), with NUL characters dropped.
// Every break starts a new line, so "a\r\n" is "a" and ""; an empty text has no line.
// Lines are views into the one buffer that this object owns.
class TextLines
{
public:
    TextLines() = default;
    static TextLines FromText(QString text);
    // The lines exactly as given (no breaking, no NUL removal).
    static TextLines FromLines(const QStringList& lines);

    qsizetype Count() const noexcept { return qsizetype(lines_.size()); }
    QStringView operator[](qsizetype i) const { return lines_[size_t(i)]; }
    // Characters of all lines and breaks together: a size hint for output buffers.
    qsizetype TextSize() const noexcept { return text_.size(); }

    TextLines(TextLines&&) noexcept = default;
    TextLines& operator=(TextLines&&) noexcept = default;
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

private:
    QString text_;
    std::vector<QStringView> lines_;
};
