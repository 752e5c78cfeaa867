#pragma once

// The fields of a line: runs of characters other than TAB and blank, after trimming.

#include "base/Bits.h"
#include "base/CodeUnits.h"
#include "base/Compiler.h"

#include <QChar>
#include <QStringView>

#include <vector>

using FieldList = std::vector<QStringView>;

// Removes every character <= U+0020 from both ends; U+00A0 stays.
template <class Char> inline Units<Char> Trim(Units<Char> text) noexcept
{
    const Char* begin = text.data();
    const Char* end = begin + text.size();
    while (begin != end && CharOf(*begin) <= u' ')
        ++begin;
    while (end != begin && CharOf(end[-1]) <= u' ')
        --end;
    return Units<Char>(begin, size_t(end - begin));
}
inline QStringView Trim(QStringView text) noexcept
{
    return ViewOf(Trim(UnitsOf(text)));
}

template <class Char> inline bool IsFieldSeparator(Char c) noexcept
{
    return CharOf(c) <= u' ' && (c == ' ' || c == '\t');
}

// Calls visit(field) for the fields of input in order, separated by runs of TAB and blank
// (no field is empty), until visit returns false. Inline: it runs once per keyframe row.
template <class Char, class Visit> inline void VisitFields(Units<Char> input, Visit&& visit)
{
    const Char* p = input.data();
    const Char* const end = p + input.size();
    for (;;) {
        while (p != end && IsFieldSeparator(*p))
            ++p;
        if (p == end)
            return;
        const Char* const field = p;
        do
            ++p;
        while (p != end && !IsFieldSeparator(*p));
        if (!visit(Units<Char>(field, size_t(p - field))))
            return;
    }
}
template <class Visit> void VisitFields(QStringView input, Visit&& visit)
{
    VisitFields(UnitsOf(input),
                [&visit](std::u16string_view field) { return visit(ViewOf(field)); });
}

// The first two fields of Trim(line) as VisitFields finds them, and how many there are,
// 3 standing for three or more.
template <class View> struct BasicLeadingFields
{
    View first, second;
    int count = 0;
};
using LeadingFields = BasicLeadingFields<QStringView>;

// LeadingFields of a line from which readable characters may be read (readable is at least
// line.size()). Inline: it runs once per keyframe row. A row of up to 16 characters is
// read as one vector when it may be: a loop per character mispredicts at each field's end,
// which made it the largest cost of a row.
template <class Char>
inline BasicLeadingFields<Units<Char>> FirstTwoFields(Units<Char> line,
                                                      [[maybe_unused]] qsizetype readable) noexcept
{
    BasicLeadingFields<Units<Char>> fields;
    Q_ASSERT(readable >= qsizetype(line.size()));
#if defined(ORVALEN_SSE2)
    static_assert(kReadAheadUnits >= 16); // lines of text lines qualify
    const qsizetype size = qsizetype(line.size());
    if (size <= 16 && readable >= 16) {
        const auto* const at = reinterpret_cast<const __m128i*>(line.data());
        __m128i bytes;
        if constexpr (sizeof(Char) == 2) {
            // As bytes with signed saturation, characters above U+007F stay above U+0020 and
            // are neither TAB nor blank.
            bytes = _mm_packs_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
        } else {
            bytes = _mm_loadu_si128(at);
        }
        const auto bits = [](__m128i hits) { return quint32(unsigned(_mm_movemask_epi8(hits))); };
        const quint32 length = (quint32(1) << size) - 1;
        const quint32 trimmed =
            bits(_mm_cmpeq_epi8(_mm_subs_epu8(bytes, _mm_set1_epi8(0x20)), _mm_setzero_si128()));
        const quint32 separators = bits(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
        const quint32 kept = length & ~trimmed;
        if (kept == 0)
            return fields;
        // Fields: runs of characters other than TAB and blank from the first to the last
        // character that Trim keeps.
        const quint32 end = quint32(HighestBit(kept) + 1);
        const quint32 inFields =
            ((quint32(1) << end) - 1) & ~((quint32(1) << LowestBit(kept)) - 1) & ~separators;
        const quint32 starts = inFields & ~(inFields << 1);
        const quint32 ends = inFields & ~(inFields >> 1);
        const quint32 secondStarts = starts & (starts - 1);
        const quint32 secondEnds = ends & (ends - 1);
        const auto field = [&line](quint32 start, quint32 stop) {
            const int first = LowestBit(start);
            return Units<Char>(line.data() + first, size_t(LowestBit(stop) + 1 - first));
        };
        fields.count = 1 + int(secondStarts != 0) + int((secondStarts & (secondStarts - 1)) != 0);
        fields.first = field(starts, ends);
        if (fields.count > 1)
            fields.second = field(secondStarts, secondEnds);
        return fields;
    }
#endif
    VisitFields(Trim(line), [&fields](Units<Char> field) {
        ++fields.count;
        if (fields.count == 1)
            fields.first = field;
        else if (fields.count == 2)
            fields.second = field;
        return fields.count <= 2;
    });
    return fields;
}
inline LeadingFields FirstTwoFields(QStringView line, qsizetype readable) noexcept
{
    const auto fields = FirstTwoFields(UnitsOf(line), readable);
    return {ViewOf(fields.first), ViewOf(fields.second), fields.count};
}

// Empties output, then fills it with the fields of input (VisitFields). Returns their number.
qsizetype Split(QStringView input, FieldList& output);
