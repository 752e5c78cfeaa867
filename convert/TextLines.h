#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// A text broken into lines the way the memos break pasted text: at CR LF, lone CR,
// lone LF and U+2029, with NUL characters dropped. Lines are views into one buffer.
class TextLines
{
public:
    TextLines() = default;
    static TextLines FromText(QString text);
    static TextLines FromLines(const QStringList& lines);

    qsizetype Count() const noexcept { return qsizetype(lines_.size()); }
    QStringView operator[](qsizetype i) const { return lines_[size_t(i)]; }

    TextLines(TextLines&&) noexcept = default;
    TextLines& operator=(TextLines&&) noexcept = default;
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

private:
    QString text_;
    std::vector<QStringView> lines_;
};
