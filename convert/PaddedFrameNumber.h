#pragma once

#include "base/Compiler.h"
#include "base/DecimalPowers.h"
#include "convert/TextServices.h"

#include <cstring>
#include <optional>

// ReadRoundedFrameNumber for a field from which 16 units may be read whatever its size (a
// field of a text lines' line). Inline: it runs once per keyframe row. The usual fields, up to
// 15 digits with a decimal separator ("1234.5") and maybe an exponent that leaves an integer
// ("1.66527e+06"), are classified as one vector and their digits combined 8 at a time, with
// the exact value and rounding of ReadRoundedFrameNumber; its loops cost three times as much.
// Any other field goes to ReadRoundedFrameNumber. Stores the frame in rounded and returns true,
// or returns false where ReadRoundedFrameNumber gives none. (Not an optional: the compiler
// built it in memory piece by piece and read it back whole, a stall at every row.)
template <class Char>
ORVALEN_ALWAYS_INLINE bool ReadRoundedPaddedFrameNumber(Units<Char> field, QChar decimalSeparator,
                                                        qint64& rounded) noexcept
{
#if defined(ORVALEN_SSE2)
    const auto general = [&] {
        const std::optional<qint64> read = ReadRoundedFrameNumber(field, decimalSeparator);
        rounded = read.value_or(0);
        return read.has_value();
    };
    // The field lies in a line of text lines: its 16 units lie in the line or the read-ahead.
    static_assert(kReadAheadUnits >= 16);
    const size_t size = field.size();
    const char16_t separator = decimalSeparator.unicode();
    if (size == 0 || size > 16 || separator == 0 || separator >= 0x80)
        return general();

    // The 16 units as bytes; a unit beyond U+00FF is none of the characters looked for
    // (from U+8000 on it becomes 0, the others 0xFF).
    const auto* const at = reinterpret_cast<const __m128i*>(field.data());
    __m128i bytes;
    if constexpr (sizeof(Char) == 1)
        bytes = _mm_loadu_si128(at);
    else
        bytes = _mm_packus_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0')); // digits become 0 to 9
    const __m128i digits =
        _mm_cmpeq_epi8(_mm_subs_epu8(values, _mm_set1_epi8(9)), _mm_setzero_si128());
    // Bit i set where unit i is no digit.
    const quint32 others = ~quint32(unsigned(_mm_movemask_epi8(digits))) & ((1u << size) - 1);
    alignas(16) unsigned char units[16 + 8] = {};
    _mm_store_si128(reinterpret_cast<__m128i*>(units), values);
    // The number that count <= 8 digits from unit first make, by three multiplications.
    const auto number8 = [&units](size_t first, size_t count) noexcept -> quint64 {
        if (count <= 2) // a half's digit, an exponent's two: no word needed
            return count == 0   ? 0
                   : count == 1 ? units[first]
                                : quint64(units[first]) * 10 + units[first + 1];
        quint64 word = 0;
        std::memcpy(&word, units + first, sizeof word);
        word <<= 8 * (8 - count); // leading zeros
        word = ((word * 2561) >> 8) & 0x00FF00FF00FF00FF;
        word = ((word * 6553601) >> 16) & 0x0000FFFF0000FFFF;
        return (word * 42949672960001) >> 32;
    };
    const auto number = [&number8](size_t first, size_t count) noexcept -> quint64 {
        return count <= 8 ? number8(first, count)
                          : number8(first, count - 8) * 100'000'000 + number8(first + count - 8, 8);
    };

    // digits [separator digits] [e [sign] digits]
    size_t integerDigits = size, fractionDigits = 0, mantissaEnd = size;
    quint32 rest = others;
    if (rest != 0) {
        integerDigits = size_t(LowestBit(rest));
        mantissaEnd = integerDigits;
        if (CharOf(field[integerDigits]) == separator) {
            rest &= rest - 1;
            mantissaEnd = rest != 0 ? size_t(LowestBit(rest)) : size;
            fractionDigits = mantissaEnd - integerDigits - 1;
        }
    }
    if (integerDigits + fractionDigits == 0 || integerDigits + fractionDigits > 15)
        return general();
    const quint64 integer = number(0, integerDigits);
    const quint64 fraction = number(integerDigits + 1, fractionDigits);
    if (mantissaEnd == size) {
        // Halves to the even integer.
        const quint64 half = kIntegerPowersOfTen[fractionDigits] / 2;
        rounded = qint64(integer +
                         quint64(fractionDigits > 0 &&
                                 (fraction > half || (fraction == half && (integer & 1) != 0))));
        return true;
    }
    // An exponent that leaves an integer: exact below 2^53, where the general reader's
    // double is too.
    const Char e = field[mantissaEnd];
    if (e != 'e' && e != 'E')
        return general();
    rest &= rest - 1;
    size_t exponentAt = mantissaEnd + 1;
    const bool signed_ = rest != 0 && size_t(LowestBit(rest)) == exponentAt &&
                         (field[exponentAt] == '+' || field[exponentAt] == '-');
    if (signed_) {
        rest &= rest - 1;
        ++exponentAt;
    }
    const size_t exponentDigits = size - exponentAt;
    if (rest != 0 || exponentDigits == 0 || exponentDigits > 3 || field[exponentAt - 1] == '-')
        return general();
    const int shift = int(number8(exponentAt, exponentDigits)) - int(fractionDigits);
    if (shift < 0 || shift > 15)
        return general();
    const quint64 mantissa = integer * kIntegerPowersOfTen[fractionDigits] + fraction;
    if (mantissa > kLargestExactMantissa[size_t(shift)])
        return general();
    rounded = qint64(mantissa * kIntegerPowersOfTen[size_t(shift)]);
    return true;
#else
    const std::optional<qint64> read = ReadRoundedFrameNumber(field, decimalSeparator);
    rounded = read.value_or(0);
    return read.has_value();
#endif
}
