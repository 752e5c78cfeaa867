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
    // Characters that may be read from any place in a line onwards, even past its end:
    // the buffer ends with as many NULs, so that short lines can be read in whole vectors.
    static constexpr qsizetype kReadAhead = 16;

    TextLines() = default;
    static TextLines FromText(QString text);
    // The lines exactly as given (no breaking, no NUL removal).
    static TextLines FromLines(const QStringList& lines);

    qsizetype Count() const noexcept { return starts_.empty() ? 0 : qsizetype(starts_.size()) - 1; }
    QStringView operator[](qsizetype i) const
    {
        const char16_t* const text = QStringView(text_).utf16();
        const qsizetype start = starts_[size_t(i)];
        qsizetype end = starts_[size_t(i) + 1] - 1; // the break after the line
        if (end < size_ && end > start && text[end] == u'\n' && text[end - 1] == u'\r')
            --end;
        return QStringView(text + start, end - start);
    }
    // Characters of all lines and breaks together: a size hint for output buffers.
    qsizetype TextSize() const noexcept { return size_; }

    TextLines(TextLines&&) noexcept = default;
    TextLines& operator=(TextLines&&) noexcept = default;
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

private:
    void AddReadAhead();

    QString text_; // the text, then kReadAhead NULs
    qsizetype size_ = 0;
    // Where each line starts, then the end of the text plus one, as if a break followed it:
    // a line ends at the break before the next start (CR LF counting as one). Eight bytes a
    // line rather than a view's sixteen: a large paste has millions of lines.
    std::vector<qsizetype> starts_;
};
