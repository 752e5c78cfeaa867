#include "convert/TextLines.h"

#include "switchfile/platform/LargePages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
bool IsBreak(char16_t c) noexcept
{
    return c == u'\n' || c == u'\r' || c == u'\u2029';
}

#if defined(__SSE2__)
// Bit k of breaks set when data[k] is CR, LF or U+2029, for 64 characters; true when one
// of them is a NUL.
bool FindBreaks(const char16_t* data, quint64& breaks) noexcept
{
    const __m128i lf = _mm_set1_epi16(short(u'\n'));
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
    const __m128i paragraph = _mm_set1_epi16(short(u'\u2029'));
    const __m128i nul = _mm_setzero_si128();
    quint64 mask = 0;
    __m128i nuls = _mm_setzero_si128();
    for (int k = 0; k < 64; k += 16) {
        const auto hits = [&](int at) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi16(chunk, nul));
            return _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi16(chunk, lf), _mm_cmpeq_epi16(chunk, cr)),
                _mm_cmpeq_epi16(chunk, paragraph));
        };
        const __m128i bytes = _mm_packs_epi16(hits(k), hits(k + 8));
        mask |= quint64(unsigned(_mm_movemask_epi8(bytes))) << k;
    }
    breaks = mask;
    return _mm_movemask_epi8(nuls) != 0;
}
#endif

// Fills starts (see TextLines::starts_) for a text without NUL; false, with starts left
// unfinished, at the first NUL.
bool BreakIntoLines(const char16_t* data, qsizetype size, std::vector<qsizetype>& starts)
{
    starts.push_back(0);
    qsizetype next = 0; // where the current line's break may begin
    const auto lineBreakAt = [&](qsizetype at) __attribute__((always_inline))
    {
        if (at < next) // the LF of a CR LF
            return;
        next = at + 1;
        if (data[at] == u'\r' && next < size && data[next] == u'\n')
            ++next;
        starts.push_back(next);
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Pasted blocks run to millions of characters: find the breaks 64 at a time.
    for (quint64 mask = 0; i + 64 <= size; i += 64) {
        if (FindBreaks(data + i, mask))
            return false;
        for (; mask != 0; mask &= mask - 1)
            lineBreakAt(i + __builtin_ctzll(mask));
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == u'\0')
            return false;
        if (IsBreak(data[i]))
            lineBreakAt(i);
    }
    starts.push_back(size + 1);
    return true;
}
} // namespace

TextLines TextLines::FromText(QString text)
{
    TextLines result;
    result.text_ = std::move(text);
    if (result.text_.isEmpty())
        return result;
    // Keyframe rows run about 14 characters.
    result.starts_.reserve(size_t(result.text_.size() / 12 + 2));
    platform::PreferLargePages(result.starts_.data(),
                               result.starts_.capacity() * sizeof(qsizetype));
    const auto breakIntoLines = [&result] {
        return BreakIntoLines(QStringView(result.text_).utf16(), result.text_.size(),
                              result.starts_);
    };
    if (!breakIntoLines()) { // NULs are dropped, as the memo drops them
        result.text_.remove(QChar(u'\0'));
        result.starts_.clear();
        if (result.text_.isEmpty())
            return result;
        breakIntoLines();
    }
    return result;
}

TextLines TextLines::FromLines(const QStringList& lines)
{
    TextLines result;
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
    return result;
}
