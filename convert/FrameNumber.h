#pragma once

// Reading a frame field: optional sign, digits with an optional decimal separator and more
// digits (at least one digit in all), optional exponent ("e" or "E", optional sign, digits).
// Its value is the nearest double; the frame is that double rounded, halves to even.
//
// One grammar, read left to right, each test before the next: the sign, the integer digits,
// the separator, the fraction digits, the exponent. So a separator that is also a sign, a
// digit or "e" has one meaning wherever it stands: a leading "-" is the sign even when "-" is
// the separator, a digit is a digit, and an "e" after the digits separates.
//
// The general reader (FrameNumber.cpp) checks this grammar for any field and separator. The
// row loop's ReadRoundedPaddedFrameNumber puts a vector classification of the usual field in
// front of it; both take the value through the same steps below (EightDigitsValue,
// RoundExactly), so the front cannot reach another answer, and it hands every field it does
// not recognise as usual to the general reader.

#include "base/Bits.h"
#include "base/CodeUnits.h"
#include "base/Compiler.h"
#include "base/DecimalPowers.h"

#include <QChar>
#include <QStringView>

#include <bit>
#include <cstring>
#include <optional>
#include <string>

// Reads a frame field (see above). Empty when the field has any other form or its value is
// too large for a double; a non-zero value too small for a double reads as 0.
template <class Char>
std::optional<double> ReadFrameNumber(Units<Char> field, QChar decimalSeparator);
inline std::optional<double> ReadFrameNumber(QStringView field, QChar decimalSeparator)
{
    return ReadFrameNumber(UnitsOf(field), decimalSeparator);
}

// A frame field's number exactly as written: sign, significant digits (no leading or trailing
// zeros; none for zero) and the power of ten of the last one. Empty where ReadFrameNumber is.
struct FrameDigits
{
    bool negative = false;
    std::string digits;
    qint64 exponent = 0;
};
template <class Char>
std::optional<FrameDigits> ReadFrameDigits(Units<Char> field, QChar decimalSeparator);

// ReadFrameNumber, then RoundHalfEven: the frame field as an integer. Empty when the field is
// not a number or the rounded value does not fit in 64 bits.
template <class Char>
std::optional<qint64> ReadRoundedFrameNumber(Units<Char> field, QChar decimalSeparator);
inline std::optional<qint64> ReadRoundedFrameNumber(QStringView field, QChar decimalSeparator)
{
    return ReadRoundedFrameNumber(UnitsOf(field), decimalSeparator);
}

// A decimal number taken exactly: digits / 10^scale.
struct ExactDecimal
{
    quint64 digits = 0;
    int scale = 0;
    friend bool operator==(ExactDecimal, ExactDecimal) = default;
};
// Factors have at most this many significant digits, so that a digit times a factor plus a
// carry stays below 2^64.
inline constexpr int kExactFactorDigits = 18;

// A field of the grammar above, not negative, as an exact decimal of at most
// kExactFactorDigits significant digits, without trailing zeros after the point ("29.970" is
// 2997 / 10^2, "2.4e1" is 24 / 10^0). Empty for any other field.
template <class Char>
std::optional<ExactDecimal> ReadExactDecimal(Units<Char> field, QChar decimalSeparator);

// A field of the grammar above times factor (digits below 10^kExactFactorDigits), computed
// exactly and then rounded, halves to even. Empty when the field has another form or the
// product does not fit in 64 bits.
template <class Char>
std::optional<qint64> ReadRoundedProduct(Units<Char> field, QChar decimalSeparator,
                                         ExactDecimal factor) noexcept;

// Rounds to the nearest integer, halves to the even one. Empty when the result does not fit
// in 64 bits. The rounding of the double; exact decimals take RoundExactly.
std::optional<qint64> RoundHalfEven(double value) noexcept;

// The number that 8 digits make, given as their values 0 to 9 one a byte, the first (most
// significant) digit in the lowest byte. Three multiplications instead of eight:
//   2561 = 10 * 2^8 + 1: byte i + 1 of word * 2561 is 10 * d[i] + d[i + 1] (at most 99, so no
//     byte carries into the next); shifted down a byte, the even bytes hold the pairs d0d1,
//     d2d3, d4d5, d6d7, each in a 16-bit lane.
//   6553601 = 100 * 2^16 + 1: the same on the 16-bit lanes, 100 * pair + next pair (at most
//     9999), shifted down 16 bits: the 32-bit lanes hold d0..d3 and d4..d7.
//   42949672960001 = 10000 * 2^32 + 1: the upper 32 bits become 10000 * d0..d3 + d4..d7 (at
//     most 99 999 999 < 2^32); what the lower lane makes beyond 64 bits is dropped.
constexpr quint64 EightDigitsValue(quint64 digitValues) noexcept
{
    digitValues = ((digitValues * 2561) >> 8) & 0x00FF00FF00FF00FF;
    digitValues = ((digitValues * 6553601) >> 16) & 0x0000FFFF0000FFFF;
    return (digitValues * 42949672960001) >> 32;
}
static_assert(EightDigitsValue(0x0807060504030201) == 12345678);
static_assert(EightDigitsValue(0x0909090909090909) == 99999999);
static_assert(EightDigitsValue(0x0000000000000000) == 0);

// The 8 code units from digits on as bytes, the first in the lowest byte: ASCII digits keep
// their values, so subtracting '0' from each byte gives EightDigitsValue's word.
template <class Char> inline quint64 EightUnits(const Char* digits) noexcept
{
    quint64 word = 0;
    if constexpr (sizeof(Char) == 1 && std::endian::native == std::endian::little) {
        std::memcpy(&word, digits, sizeof word);
    } else {
        for (int i = 0; i < 8; ++i)
            word |= quint64(CharOf(digits[i]) & 0xFF) << (8 * i);
    }
    return word;
}
inline constexpr quint64 kEightZeros = 0x3030303030303030; // '0' in every byte

// The number that count ASCII digits make, eight at a time while eight are left, then one
// at a time.
template <class Char> inline quint64 DigitsValue(const Char* digits, qsizetype count) noexcept
{
    Q_ASSERT(count >= 0 && count <= 19); // 10^19 - 1 < 2^64
    quint64 value = 0;
    for (; count >= 8; digits += 8, count -= 8) {
        const quint64 word = EightUnits(digits);
        Q_ASSERT(((word & 0xF0F0F0F0F0F0F0F0) |
                  (((word + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
                 0x3333333333333333); // 8 digits
        value = value * 100'000'000 + EightDigitsValue(word - kEightZeros);
    }
    for (; count > 0; ++digits, --count) {
        Q_ASSERT(*digits >= '0' && *digits <= '9');
        value = value * 10 + quint64(*digits - '0');
    }
    return value;
}

// Fields of at most this many digits, the separator and the sign not counted, are rounded
// exactly: their digits make an integer below 10^15 < 2^52. Their double lands on a half-way
// point only where the decimal is one, and never crosses one (the decimal lies at least
// 1 / (2 * 10^k) from it for k fraction digits, the double at most 2^-53 of the value, below
// 10^15 / 10^k, away from the decimal), so the exact rounding is the double's.
inline constexpr qsizetype kExactDigits = 15;
static_assert(kIntegerPowersOfTen[kExactDigits] < (quint64(1) << 52));

// Halves to even on an exact decimal: whole + rest / 10^restDigits, rest below
// 10^restDigits, to the nearest integer.
inline quint64 HalfEven(quint64 whole, quint64 rest, int restDigits) noexcept
{
    Q_ASSERT(restDigits >= 0 && restDigits <= kExactDigits);
    const quint64 one = kIntegerPowersOfTen[size_t(restDigits)];
    Q_ASSERT(rest < one);
    // Against twice the rest, no half is lost for one = 1 (no fraction digits).
    return whole + quint64(2 * rest > one || (2 * rest == one && (whole & 1) != 0));
}

// The magnitude of integer.fraction x 10^exponent rounded, halves to even, for a field of at
// most kExactDigits digits (fractionDigits of them after the separator); false where the
// double decides instead (an integer above 2^53, where the double may differ from it).
inline bool RoundExactly(quint64 integer, quint64 fraction, int fractionDigits, qint64 exponent,
                         quint64& magnitude) noexcept
{
    Q_ASSERT(fractionDigits >= 0 && fractionDigits <= kExactDigits);
    Q_ASSERT(fraction < kIntegerPowersOfTen[size_t(fractionDigits)]);
    Q_ASSERT(integer < kIntegerPowersOfTen[size_t(kExactDigits - fractionDigits)]);
    if (exponent == 0) { // the usual field
        magnitude = HalfEven(integer, fraction, fractionDigits);
        return true;
    }
    const quint64 mantissa = integer * kIntegerPowersOfTen[size_t(fractionDigits)] + fraction;
    const qint64 scale = qint64(fractionDigits) - exponent; // value = mantissa / 10^scale
    if (scale <= 0) {
        if (-scale > kExactDigits || mantissa > kLargestExactMantissa[size_t(-scale)])
            return false;
        magnitude = mantissa * kIntegerPowersOfTen[size_t(-scale)];
        return true;
    }
    if (scale > kExactDigits) { // below 10^15 / 10^16
        magnitude = 0;
        return true;
    }
    const quint64 one = kIntegerPowersOfTen[size_t(scale)];
    const quint64 whole = mantissa / one;
    magnitude = HalfEven(whole, mantissa - whole * one, int(scale));
    return true;
}

// The decimal separator as the row loop's front takes it, classified once for all rows: plain
// when it is none of "+", "-", "0" to "9", "E" and "e", so that it can stand in the usual field
// without the order of the grammar's tests deciding its meaning.
struct FrameSeparator
{
    constexpr FrameSeparator(QChar separator) noexcept // implicit: a QChar is one
        : unit(separator.unicode()), plain(!(unit >= u'0' && unit <= u'9') && unit != u'+' &&
                                           unit != u'-' && unit != u'e' && unit != u'E')
    {}
    char16_t unit;
    bool plain;
};

// The general reader behind the row loop's: the grammar and the value for any field. Stores
// the frame in rounded and returns true, or returns false where ReadRoundedFrameNumber gives
// none.
template <class Char>
bool ReadGeneralRoundedFrameNumber(Units<Char> field, char16_t separator, qint64& rounded) noexcept;

#if defined(ORVALEN_SSE2)
// The front of the row loop's reader: the usual field of 1 to 16 units, digits [separator
// digits] [e [sign] digits] with at most kExactDigits digits before the exponent and at most 3
// in it, classified as one vector and its digits combined 8 at a time, then rounded by
// RoundExactly. False for any other field (a sign in front, a separator that is not plain,
// more digits, another character), which the general reader then reads. 16 units may be read
// from the field's start.
template <class Char>
ORVALEN_ALWAYS_INLINE bool RoundUsualFrameNumber(Units<Char> field, FrameSeparator separator,
                                                 quint64& magnitude) noexcept
{
    constexpr size_t kVector = 16;
    static_assert(kReadAheadUnits >= qsizetype(kVector)); // fields in text lines qualify
    const size_t size = field.size();
    if (size - 1 >= kVector || !separator.plain)
        return false;
    // The 16 units as bytes; a unit beyond U+00FF is none of the characters looked for (from
    // U+8000 on it becomes 0, the others 0xFF), and each one tested below is compared whole.
    const auto* const at = reinterpret_cast<const __m128i*>(field.data());
    __m128i bytes;
    if constexpr (sizeof(Char) == 1)
        bytes = _mm_loadu_si128(at);
    else
        bytes = _mm_packus_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0')); // digits become 0 to 9
    const __m128i digits =
        _mm_cmpeq_epi8(_mm_subs_epu8(values, _mm_set1_epi8(9)), _mm_setzero_si128());
    // Bit i set where unit i of the field is no digit.
    const quint32 others = ~quint32(unsigned(_mm_movemask_epi8(digits))) & ((1u << size) - 1);
    alignas(16) unsigned char units[kVector + 8] = {};
    _mm_store_si128(reinterpret_cast<__m128i*>(units), values);
    // The number that count <= 8 digits from unit first make.
    const auto number8 = [&units](size_t first, size_t count) noexcept -> quint64 {
        Q_ASSERT(count <= 8 && first + 8 <= sizeof units);
        if (count <= 2) // a half's digit, an exponent's two: no word needed
            return count == 0   ? 0
                   : count == 1 ? units[first]
                                : quint64(units[first]) * 10 + units[first + 1];
        quint64 word = 0;
        std::memcpy(&word, units + first, sizeof word);
        return EightDigitsValue(word << (8 * (8 - count))); // leading zeros in the low bytes
    };
    const auto number = [&number8](size_t first, size_t count) noexcept -> quint64 {
        return count <= 8 ? number8(first, count)
                          : number8(first, count - 8) * 100'000'000 + number8(first + count - 8, 8);
    };

    size_t integerDigits = size, fractionDigits = 0, mantissaEnd = size;
    quint32 rest = others;
    if (rest != 0) {
        integerDigits = size_t(LowestBit(rest));
        mantissaEnd = integerDigits;
        if (CharOf(field[integerDigits]) == separator.unit) {
            rest &= rest - 1;
            mantissaEnd = rest != 0 ? size_t(LowestBit(rest)) : size;
            fractionDigits = mantissaEnd - integerDigits - 1;
        }
    }
    if (integerDigits + fractionDigits == 0 ||
        integerDigits + fractionDigits > size_t(kExactDigits))
        return false;
    const quint64 integer = number(0, integerDigits);
    const quint64 fraction = number(integerDigits + 1, fractionDigits);
    if (mantissaEnd == size) { // RoundExactly's case without exponent
        magnitude = HalfEven(integer, fraction, int(fractionDigits));
        return true;
    }
    if (field[mantissaEnd] != 'e' && field[mantissaEnd] != 'E')
        return false;
    rest &= rest - 1;
    size_t exponentAt = mantissaEnd + 1;
    bool negative = false;
    if (rest != 0 && size_t(LowestBit(rest)) == exponentAt) {
        if (field[exponentAt] != '+' && field[exponentAt] != '-')
            return false;
        negative = field[exponentAt] == '-';
        rest &= rest - 1;
        ++exponentAt;
    }
    const size_t exponentDigits = size - exponentAt;
    if (rest != 0 || exponentDigits == 0 || exponentDigits > 3)
        return false;
    const qint64 exponent = qint64(number8(exponentAt, exponentDigits));
    return RoundExactly(integer, fraction, int(fractionDigits), negative ? -exponent : exponent,
                        magnitude);
}
#endif

// ReadRoundedFrameNumber for a field from whose start readable units may be read: at least its
// size and at least kReadAheadUnits (a field in a line of text lines has the rest of the line
// and the read-ahead). Inline: it runs once per keyframe row, and the usual field takes the
// vector front above; the general reader's loops cost three times as much. Stores the frame in
// rounded and returns true, or returns false where ReadRoundedFrameNumber gives none. (Not an
// optional: the compiler built it in memory piece by piece and read it back whole, a stall at
// every row.)
template <class Char>
ORVALEN_ALWAYS_INLINE bool
ReadRoundedPaddedFrameNumber(Units<Char> field, [[maybe_unused]] qsizetype readable,
                             FrameSeparator separator, qint64& rounded) noexcept
{
    Q_ASSERT(readable >= qsizetype(field.size()) && readable >= kReadAheadUnits);
#if defined(ORVALEN_SSE2)
    quint64 magnitude = 0;
    if (RoundUsualFrameNumber(field, separator, magnitude)) {
        rounded = qint64(magnitude);
        return true;
    }
#endif
    return ReadGeneralRoundedFrameNumber(field, separator.unit, rounded);
}
