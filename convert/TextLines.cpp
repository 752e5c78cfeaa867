#include "convert/TextLines.h"

#include "base/Bits.h"
#include "base/Compiler.h"
#include "base/LargePages.h"
#include "base/SideBySide.h"
#include "convert/Thresholds.h"

#include <algorithm>

namespace {

// Clean: a NUL to drop or a false break to replace comes first.
enum class Stop { None, Clean, NotAscii };

#if defined(ORVALEN_SSE2)
// For 64 characters: bit k of ends set where a line break ends at data[k] (an LF, a CR that
// no LF follows, U+2029), lfAfter telling whether data[64] is an LF. Says whether one of the
// characters is a NUL or a false break or, for bytes, no ASCII character.
template <class Char> Stop FindBreakEnds(const Char* data, bool lfAfter, quint64& ends) noexcept
{
    quint64 lfs = 0, crs = 0, paragraphs = 0;
    __m128i nuls = _mm_setzero_si128();
    __m128i all = _mm_setzero_si128();
    for (int k = 0; k < 64; k += 16) {
        const auto* const at = reinterpret_cast<const __m128i*>(data + k);
        const auto bits = [k](__m128i hits) {
            return quint64(unsigned(_mm_movemask_epi8(hits))) << k;
        };
        if constexpr (sizeof(Char) == 2) {
            const __m128i low = _mm_loadu_si128(at);
            const __m128i high = _mm_loadu_si128(at + 1);
            const auto equal = [&](char16_t wanted) {
                const __m128i w = _mm_set1_epi16(short(wanted));
                return _mm_packs_epi16(_mm_cmpeq_epi16(low, w), _mm_cmpeq_epi16(high, w));
            };
            // U+FDD0 and U+FDD1 differ in the lowest bit only.
            const __m128i markerBits = _mm_set1_epi16(short(0xFFFE));
            const __m128i marker = _mm_set1_epi16(short(0xFDD0));
            const __m128i markers =
                _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(low, markerBits), marker),
                                _mm_cmpeq_epi16(_mm_and_si128(high, markerBits), marker));
            nuls = _mm_or_si128(nuls, _mm_or_si128(equal(u'\0'), markers));
            lfs |= bits(equal(u'\n'));
            crs |= bits(equal(u'\r'));
            paragraphs |= bits(equal(u'\u2029'));
        } else {
            const __m128i bytes = _mm_loadu_si128(at);
            all = _mm_or_si128(all, bytes);
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
            lfs |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
            crs |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
        }
    }
    const quint64 lfNext = lfs >> 1 | quint64(lfAfter) << 63;
    ends = lfs | paragraphs | (crs & ~lfNext);
    if (_mm_movemask_epi8(all) != 0)
        return Stop::NotAscii;
    return _mm_movemask_epi8(nuls) != 0 ? Stop::Clean : Stop::None;
}
#endif

template <class Char> Stop Classify(Char c) noexcept
{
    if (c == Char(0))
        return Stop::Clean;
    if constexpr (sizeof(Char) == 2) {
        if (IsFalseBreak(c))
            return Stop::Clean;
    }
    if (sizeof(Char) == 1 && CharOf(c) >= 0x80)
        return Stop::NotAscii;
    return Stop::None;
}

// Adds to starts where each line of data[from, to) after a break starts, data holding size
// characters in all; stops at the first NUL or false break or, for bytes, the first character
// beyond ASCII.
template <class Char>
Stop AddLineStarts(const Char* data, qsizetype from, qsizetype to, qsizetype size,
                   std::vector<qsizetype>& starts)
{
    qsizetype i = from;
#if defined(ORVALEN_SSE2)
    // Pasted blocks run to millions of characters: find the breaks 64 at a time.
    for (quint64 ends = 0; i + 64 <= to; i += 64) {
        if (const Stop stop = FindBreakEnds(data + i, i + 64 < size && data[i + 64] == '\n', ends);
            stop != Stop::None)
            return stop;
        for (; ends != 0; ends &= ends - 1)
            starts.push_back(i + LowestBit(ends) + 1);
    }
#endif
    for (; i < to; ++i) {
        const Char c = data[i];
        if (const Stop stop = Classify(c); stop != Stop::None)
            return stop;
        if (c == '\n' || CharOf(c) == u'\u2029' ||
            (c == '\r' && (i + 1 == size || data[i + 1] != '\n')))
            starts.push_back(i + 1);
    }
    return Stop::None;
}

// Fills starts (see BasicTextLines::starts_); halves of a long text side by side, split after
// an LF so that no break straddles them.
template <class Char>
Stop BreakIntoLines(const Char* data, qsizetype size, std::vector<qsizetype>& starts)
{
    starts.push_back(0);
    const Char* const lf = size >= kSideBySideCharacters
                               ? std::find(data + size / 2, data + size, Char('\n'))
                               : nullptr;
    if (lf == nullptr || lf == data + size) {
        const Stop stop = AddLineStarts(data, 0, size, size, starts);
        starts.push_back(size + 1);
        return stop;
    }
    const qsizetype middle = lf - data + 1;
    std::vector<qsizetype> secondStarts;
    // Taken here: the first thread may move starts while the second begins.
    const size_t secondRoom = starts.capacity() / 2 + 2;
    Stop first = Stop::None, second = Stop::None;
    RunSideBySide([&] { first = AddLineStarts(data, 0, middle, size, starts); },
                  [&] {
                      // Filled on its own thread's stack: beside starts, its end would share
                      // a cache line that both threads write at every line.
                      std::vector<qsizetype> own;
                      own.reserve(secondRoom);
                      platform::PreferLargePages(own.data(), own.capacity() * sizeof(qsizetype));
                      second = AddLineStarts(data, middle, size, size, own);
                      secondStarts = std::move(own);
                  });
    if (first != Stop::None)
        return first;
    if (second != Stop::None)
        return second;
    starts.insert(starts.end(), secondStarts.begin(), secondStarts.end());
    starts.push_back(size + 1);
    return Stop::None;
}

} // namespace

void ReplaceFalseBreaks(QString& text)
{
    const auto found =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return IsFalseBreak(c.unicode()); });
    if (found == text.cend())
        return;
    const qsizetype first = found - text.cbegin();
    char16_t* const data = reinterpret_cast<char16_t*>(text.data()); // detaches only now
    for (qsizetype i = first; i < text.size(); ++i) {
        if (IsFalseBreak(data[i]))
            data[i] = kFalseBreakReplacement;
    }
}

template <class Char> auto BasicTextLines<Char>::Break() -> Found
{
    const auto breakIntoLines = [this] {
        starts_.clear();
        // Keyframe rows run about 14 characters.
        starts_.reserve(size_t(text_.size() / 12 + 2));
        platform::PreferLargePages(starts_.data(), starts_.capacity() * sizeof(qsizetype));
        return BreakIntoLines(reinterpret_cast<const Char*>(text_.constData()), text_.size(),
                              starts_);
    };
    Stop stop = breakIntoLines();
    if constexpr (!kUtf16) {
        // Bytes that are no ASCII text go back to their owner as they came, NULs and all:
        // they are decoded, and a NUL may end a broken UTF-8 sequence.
        if (stop == Stop::Clean &&
            !IsAscii(std::string_view(text_.constData(), size_t(text_.size()))))
            return Found::NotAscii;
    }
    if (stop == Stop::Clean) { // NULs are dropped, as the memo drops them
        text_.removeIf([](auto c) { return c == decltype(c)(0); });
        if constexpr (kUtf16)
            ReplaceFalseBreaks(text_);
        stop = text_.isEmpty() ? Stop::None : breakIntoLines();
    }
    if (stop == Stop::NotAscii)
        return Found::NotAscii;
    if (text_.isEmpty())
        starts_.clear();
    return Found::Breaks;
}

template <class Char> void BasicTextLines<Char>::AddReadAhead()
{
    size_ = text_.size();
    text_.resize(size_ + kReadAheadUnits, '\0');
}

template <class Char>
BasicTextLines<Char>
BasicTextLines<Char>::FromText(QString text) requires std::is_same_v<Char, char16_t>
{
    BasicTextLines result;
    result.text_ = std::move(text);
    if (!result.text_.isEmpty()) {
        result.Break();
        result.AddReadAhead();
    }
    return result;
}

template <class Char>
std::optional<BasicTextLines<Char>>
BasicTextLines<Char>::FromAscii(QByteArray& text) requires(!std::is_same_v<Char, char16_t>)
{
    BasicTextLines result;
    result.text_ = std::move(text);
    if (!result.text_.isEmpty()) {
        if (result.Break() == Found::NotAscii) {
            text = std::move(result.text_);
            return std::nullopt;
        }
        result.AddReadAhead();
    }
    return result;
}

template <class Char>
BasicTextLines<Char>
BasicTextLines<Char>::FromLines(const QStringList& lines) requires std::is_same_v<Char, char16_t>
{
    BasicTextLines result;
    if (lines.isEmpty())
        return result;
    // U+2029 after each line marks where it ends; never LF, so a line's own CR stays its own.
    result.text_ = lines.join(QChar(u'\u2029'));
    result.starts_.reserve(size_t(lines.size()) + 1);
    qsizetype start = 0;
    for (const QString& line : lines) {
        result.starts_.push_back(start);
        start += line.size() + 1;
    }
    result.starts_.push_back(start);
    result.AddReadAhead();
    return result;
}

template <class Char>
std::optional<BasicTextLines<Char>> BasicTextLines<Char>::FromAsciiLines(
    const QStringList& lines) requires(!std::is_same_v<Char, char16_t>)
{
    BasicTextLines result;
    if (lines.isEmpty())
        return result;
    result.starts_.reserve(size_t(lines.size()) + 1);
    for (const QString& line : lines) {
        for (const QChar c : line) {
            if (c.unicode() >= 0x80)
                return std::nullopt;
        }
        result.starts_.push_back(result.text_.size());
        // A NUL after each line marks where it ends; never LF, so a line's own CR stays.
        result.text_ += line.toLatin1();
        result.text_ += '\0';
    }
    result.starts_.push_back(result.text_.size());
    result.AddReadAhead();
    return result;
}

// Member by member: each kind of text has its own ways in.
template TextLines BasicTextLines<char16_t>::FromText(QString);
template TextLines BasicTextLines<char16_t>::FromLines(const QStringList&);
template std::optional<AsciiLines> BasicTextLines<char>::FromAscii(QByteArray&);
template std::optional<AsciiLines> BasicTextLines<char>::FromAsciiLines(const QStringList&);
