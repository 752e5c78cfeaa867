#include "convert/TextLines.h"

#include "switchfile/platform/LargePages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
#if defined(__SSE2__)
// For 64 characters: bit k of ends set where a line break ends at data[k] (an LF, a CR that
// no LF follows, U+2029), lfAfter telling whether data[64] is an LF. True when one of the
// characters is a NUL.
bool FindBreakEnds(const char16_t* data, bool lfAfter, quint64& ends) noexcept
{
    const __m128i lf = _mm_set1_epi16(short(u'\n'));
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
    const __m128i paragraph = _mm_set1_epi16(short(u'\u2029'));
    const __m128i nul = _mm_setzero_si128();
    quint64 lfs = 0, crs = 0, paragraphs = 0;
    __m128i nuls = _mm_setzero_si128();
    for (int k = 0; k < 64; k += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k + 8));
        nuls =
            _mm_or_si128(nuls, _mm_or_si128(_mm_cmpeq_epi16(low, nul), _mm_cmpeq_epi16(high, nul)));
        const auto bits = [&](__m128i wanted) {
            const __m128i hits =
                _mm_packs_epi16(_mm_cmpeq_epi16(low, wanted), _mm_cmpeq_epi16(high, wanted));
            return quint64(unsigned(_mm_movemask_epi8(hits))) << k;
        };
        lfs |= bits(lf);
        crs |= bits(cr);
        paragraphs |= bits(paragraph);
    }
    const quint64 lfNext = lfs >> 1 | quint64(lfAfter) << 63;
    ends = lfs | paragraphs | (crs & ~lfNext);
    return _mm_movemask_epi8(nuls) != 0;
}
#endif

// Fills starts (see TextLines::starts_) for a text without NUL; false, with starts left
// unfinished, at the first NUL. A line starts after each place where a break ends.
bool BreakIntoLines(const char16_t* data, qsizetype size, std::vector<qsizetype>& starts)
{
    starts.push_back(0);
    qsizetype i = 0;
#if defined(__SSE2__)
    // Pasted blocks run to millions of characters: find the breaks 64 at a time.
    for (quint64 ends = 0; i + 64 <= size; i += 64) {
        if (FindBreakEnds(data + i, i + 64 < size && data[i + 64] == u'\n', ends))
            return false;
        for (; ends != 0; ends &= ends - 1)
            starts.push_back(i + __builtin_ctzll(ends) + 1);
    }
#endif
    for (; i < size; ++i) {
        const char16_t c = data[i];
        if (c == u'\0')
            return false;
        if (c == u'\n' || c == u'\u2029' || (c == u'\r' && (i + 1 == size || data[i + 1] != u'\n')))
            starts.push_back(i + 1);
    }
    starts.push_back(size + 1);
    return true;
}
} // namespace

void TextLines::AddReadAhead()
{
    size_ = text_.size();
    text_.resize(size_ + kReadAhead, QChar(u'\0'));
}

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
    result.AddReadAhead();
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
    result.AddReadAhead();
    return result;
}
