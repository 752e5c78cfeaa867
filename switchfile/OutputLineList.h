#pragma once

#include "convert/CodeUnits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstring>
#include <type_traits>

// The lines of a Moho switch data file: the header line, then the record lines.
// Kept as the text that is written (each line followed by CR LF), so a large export
// is one buffer rather than one string per line. Char is char16_t for UTF-16 text
// (OutputLineList) or char for bytes read as Latin-1 characters (ByteOutputLineList).
// A list is written at every row: it takes whole cache lines, so that no other thread's data
// shares one with it (two lists filled side by side ran at a third of their speed).
template <class Char> class alignas(64) BasicOutputLineList
{
    static constexpr bool kUtf16 = std::is_same_v<Char, char16_t>;

public:
    using View = TextView<Char>;

    void Add(View line);
    // A record line: frame text, one blank, viseme text (which may be empty).
    // Inline: it runs once per keyframe row, with short texts copied in place.
    void AddRecord(View frameText, View visemeText)
    {
        const Units<Char> frame = UnitsOf(frameText);
        const Units<Char> viseme = UnitsOf(visemeText);
        const qsizetype length = qsizetype(frame.size() + viseme.size()) + 3;
        if (text_.size() - size_ < length) {
            AddRecordGrowing(frameText, visemeText);
            return;
        }
        Char* out = CopyShort(frame, Data() + size_);
        *out++ = ' ';
        out = CopyShort(viseme, out);
        out[0] = '\r';
        out[1] = '\n';
        size_ += length;
        ++count_;
    }
    // Adds the lines of other after these.
    void Append(const BasicOutputLineList& other);
    void Reserve(qsizetype characters);

    qsizetype Count() const noexcept { return count_; }
    QStringList Lines() const;
    // All lines joined, CR LF after every line, the last one included.
    View Text() const noexcept
    {
        return View(reinterpret_cast<const Char*>(text_.constData()), size_);
    }

    // Replaces the file with the lines in the system's encoding.
    // Throws std::runtime_error: "Cannot create file "<path>". <cause>" or "Stream write error".
    void SaveToFile(const QString& fileName) const;

private:
    using Storage = std::conditional_t<kUtf16, QString, QByteArray>;

    Char* Data() noexcept { return reinterpret_cast<Char*>(text_.data()); }
    static Char* CopyShort(Units<Char> text, Char* out) noexcept
    {
        constexpr size_t kStep = 8 / sizeof(Char);
        const Char* in = text.data();
        size_t left = text.size();
        for (; left >= kStep; left -= kStep, in += kStep, out += kStep)
            std::memcpy(out, in, 8);
        for (; left > 0; --left)
            *out++ = *in++;
        return out;
    }
    void AddRecordGrowing(View frameText, View visemeText);
    // Room for count more characters at the end of the text; returns where they go.
    Char* Grow(qsizetype count);
    bool Views(View part) const noexcept;

    Storage text_; // its first size_ characters are the text; the rest is room to grow
    qsizetype size_ = 0;
    qsizetype count_ = 0;
};

using OutputLineList = BasicOutputLineList<char16_t>;
using ByteOutputLineList = BasicOutputLineList<char>;

extern template class BasicOutputLineList<char16_t>;
extern template class BasicOutputLineList<char>;
