#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstring>

// The lines of a Moho switch data file: the header line, then the record lines.
// Kept as the text that is written (each line followed by CR LF), so a large export
// is one buffer rather than one string per line.
class OutputLineList
{
public:
    void Add(QStringView line);
    // A record line: frame text, one blank, viseme text (which may be empty).
    // Inline: it runs once per keyframe row, with short texts copied in place.
    void AddRecord(QStringView frameText, QStringView visemeText)
    {
        const qsizetype length = frameText.size() + visemeText.size() + 3;
        if (text_.size() - size_ < length) {
            AddRecordGrowing(frameText, visemeText);
            return;
        }
        QChar* out = CopyShort(frameText, text_.data() + size_);
        *out++ = u' ';
        out = CopyShort(visemeText, out);
        out[0] = u'\r';
        out[1] = u'\n';
        size_ += length;
        ++count_;
    }
    void Reserve(qsizetype characters);

    qsizetype Count() const noexcept { return count_; }
    QStringList Lines() const;
    // All lines joined, CR LF after every line, the last one included.
    QStringView Text() const noexcept { return QStringView(text_).first(size_); }

    // Replaces the file with the lines in the system's encoding.
    // Throws std::runtime_error: "Cannot create file "<path>". <cause>" or "Stream write error".
    void SaveToFile(const QString& fileName) const;

private:
    static QChar* CopyShort(QStringView text, QChar* out) noexcept
    {
        const QChar* in = text.data();
        qsizetype left = text.size();
        for (; left >= 4; left -= 4, in += 4, out += 4)
            std::memcpy(out, in, 4 * sizeof(QChar));
        for (; left > 0; --left)
            *out++ = *in++;
        return out;
    }
    void AddRecordGrowing(QStringView frameText, QStringView visemeText);
    // Room for count more characters at the end of the text; returns where they go.
    QChar* Append(qsizetype count);
    bool Views(QStringView part) const noexcept;

    QString text_; // its first size_ characters are the text; the rest is room to grow
    qsizetype size_ = 0;
    qsizetype count_ = 0;
};
