#pragma once

#include "base/CodeUnits.h"
#include "base/Compiler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <type_traits>
#include <vector>

// Characters that the memo's document would turn into a line break that the text does not
// have: U+FDD0 and U+FDD1, its frame markers, become block breaks as they go in. The memos take
// each as U+FFFD on the way in, and text lines do the same, so that what the memo shows, what
// the window exports and what the tool reads agree. (U+2028 stays: the document keeps it inside
// its line, as text lines do, though it draws it as a break.)
constexpr bool IsFalseBreak(char16_t c) noexcept
{
    return c == u'\uFDD0' || c == u'\uFDD1';
}
inline constexpr char16_t kFalseBreakReplacement = u'\uFFFD';
// Replaces every false break in text; the text is left untouched when it holds none.
void ReplaceFalseBreaks(QString& text);

// A text broken into lines the way the memos break pasted text: at CR LF, lone CR,
// lone LF and U+2029 (the memo document's block separator), with NUL characters dropped and
// false breaks replaced (see IsFalseBreak; ASCII has none).
// Every break starts a new line, so "a\r\n" is "a" and ""; an empty text has no line.
// Lines are views into the one buffer that this object owns. Char is char16_t for UTF-16
// text (TextLines) or char for text that is all ASCII (AsciiLines).
template <class Char> class BasicTextLines
{
    static constexpr bool kUtf16 = std::is_same_v<Char, char16_t>;

public:
    BasicTextLines() = default;
    static BasicTextLines FromText(QString text) requires std::is_same_v<Char, char16_t>;
    // The lines exactly as given (no breaking, no NUL removal).
    static BasicTextLines
    FromLines(const QStringList& lines) requires std::is_same_v<Char, char16_t>;
    // The text of these bytes, taking them, when every one is ASCII; otherwise empty, the
    // bytes left in text as they were.
    static std::optional<BasicTextLines>
    FromAscii(QByteArray& text) requires(!std::is_same_v<Char, char16_t>);
    // These lines exactly as given when all are ASCII; empty otherwise.
    static std::optional<BasicTextLines>
    FromAsciiLines(const QStringList& lines) requires(!std::is_same_v<Char, char16_t>);

    qsizetype Count() const noexcept { return starts_.empty() ? 0 : qsizetype(starts_.size()) - 1; }
    Units<Char> Line(qsizetype i) const noexcept
    {
        const Char* const text = reinterpret_cast<const Char*>(text_.constData());
        const qsizetype start = starts_[size_t(i)];
        qsizetype end = starts_[size_t(i) + 1] - 1; // the break after the line
        if (end < size_ && end > start && text[end] == '\n' && text[end - 1] == '\r')
            --end;
        return Units<Char>(text + start, size_t(end - start));
    }
    TextView<Char> operator[](qsizetype i) const noexcept { return ViewOf(Line(i)); }
    // Characters of all lines and breaks together: a size hint for output buffers.
    qsizetype TextSize() const noexcept { return size_; }

    BasicTextLines(BasicTextLines&&) noexcept = default;
    BasicTextLines& operator=(BasicTextLines&&) noexcept = default;
    BasicTextLines(const BasicTextLines&) = delete;
    BasicTextLines& operator=(const BasicTextLines&) = delete;

private:
    using Storage = std::conditional_t<kUtf16, QString, QByteArray>;
    enum class Found { Breaks, Nul, NotAscii };

    // Breaks text_ into starts_, dropping NULs first when there are any.
    Found Break();
    void AddReadAhead();

    Storage text_; // the text, then kReadAheadUnits NULs
    qsizetype size_ = 0;
    // Where each line starts, then the end of the text plus one, as if a break followed it:
    // a line ends at the break before the next start (CR LF counting as one). Eight bytes a
    // line rather than a view's sixteen: a large paste has millions of lines.
    std::vector<qsizetype> starts_;
};

using TextLines = BasicTextLines<char16_t>;
using AsciiLines = BasicTextLines<char>;
