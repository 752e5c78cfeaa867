#include "convert/TextLines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
bool IsBreak(char16_t c) noexcept
{
    return c == u'\n' || c == u'\r' || c == u'\u2029';
}

#if defined(__SSE2__)
// Bit k set when data[k] is CR, LF or U+2029, for 64 characters.
quint64 BreakMask(const char16_t* data) noexcept
{
    const __m128i lf = _mm_set1_epi16(short(u'\n'));
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
    const __m128i paragraph = _mm_set1_epi16(short(u'\u2029'));
    quint64 mask = 0;
    for (int k = 0; k < 64; k += 16) {
        const auto hits = [&](int at) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            return _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi16(chunk, lf), _mm_cmpeq_epi16(chunk, cr)),
                _mm_cmpeq_epi16(chunk, paragraph));
        };
        const __m128i bytes = _mm_packs_epi16(hits(k), hits(k + 8));
        mask |= quint64(unsigned(_mm_movemask_epi8(bytes))) << k;
    }
    return mask;
}
#endif
} // namespace

TextLines TextLines::FromText(QString text)
{
    TextLines result;
    if (text.contains(QChar(u'\0')))
        text.remove(QChar(u'\0'));
    result.text_ = std::move(text);
    if (result.text_.isEmpty())
        return result;

    const char16_t* const data = QStringView(result.text_).utf16();
    const qsizetype size = result.text_.size();
    result.lines_.reserve(size_t(size / 8 + 1)); // keyframe rows run about 10 characters
    qsizetype start = 0;
    const auto lineBreakAt = [&](qsizetype at) __attribute__((always_inline))
    {
        if (at < start) // the LF of a CR LF
            return;
        result.lines_.emplace_back(data + start, at - start);
        start = at + 1;
        if (data[at] == u'\r' && start < size && data[start] == u'\n')
            ++start;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Pasted blocks run to millions of characters: find the breaks 64 at a time.
    for (; i + 64 <= size; i += 64) {
        for (quint64 mask = BreakMask(data + i); mask != 0; mask &= mask - 1)
            lineBreakAt(i + __builtin_ctzll(mask));
    }
#endif
    for (; i < size; ++i) {
        if (IsBreak(data[i]))
            lineBreakAt(i);
    }
    result.lines_.emplace_back(data + start, size - start);
    return result;
}

TextLines TextLines::FromLines(const QStringList& lines)
{
    TextLines result;
    result.text_ = lines.join(QString());
    result.lines_.reserve(size_t(lines.size()));
    const char16_t* position = QStringView(result.text_).utf16();
    for (const QString& line : lines) {
        result.lines_.emplace_back(position, line.size());
        position += line.size();
    }
    return result;
}
