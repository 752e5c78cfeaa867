#pragma once

// Decimal numbers held exactly, for frames and frame rates: a time in seconds is a frame
// divided by the frame rate, rounded to thousandths halves to even, with no binary floating
// point between the text and the digits written.

#include "convert/FrameNumber.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <compare>
#include <functional>
#include <optional>
#include <string>

class ExactNumber
{
public:
    ExactNumber() = default; // zero
    static ExactNumber FromInteger(qint64 value);
    // Fraction digits beyond kMostFractionDigits are dropped: a frame field may be written
    // with an exponent of a million.
    static ExactNumber FromFrameDigits(FrameDigits number);
    // Digits with an optional '.' and more digits, blanks around them ignored: a frame rate as
    // a script or the window writes it. Empty for any other text.
    static std::optional<ExactNumber> FromPlainText(QStringView text);

    static constexpr qint64 kMostFractionDigits = 1000;

    bool IsZero() const noexcept { return digits_.empty(); }
    // Digits after the point that the number needs (0 for a whole number).
    qint64 FractionDigits() const noexcept { return exponent_ < 0 ? -exponent_ : 0; }

    // Equal numbers hash alike.
    size_t Hash() const noexcept
    {
        return std::hash<std::string>()(digits_) ^ size_t(exponent_ * 2 + negative_);
    }

    ExactNumber PlusOne() const;
    // Plain decimal, no exponent: "-12", "0.5", "29.97".
    QString ToString(QChar decimalSeparator = u'.') const;
    // This divided by divisor, rounded to thousandths halves to even, as "[-]I.TTT" ("0.000"
    // rather than "-0.000"). The divisor lies from 1 to 9999 with at most
    // kMostDivisorFractionDigits fraction digits (a frame rate).
    QString DividedToThousandths(const ExactNumber& divisor) const;
    // The same text appended to out. A dividend of up to 18 digits, the usual frame, is divided
    // in one machine word; longer ones digit by digit (AppendThousandthsSlowly).
    void AppendThousandths(QByteArray& out, const ExactNumber& divisor) const;
    // The digit by digit division alone, for any dividend: the yardstick of the word's.
    void AppendThousandthsSlowly(QByteArray& out, const ExactNumber& divisor) const;
    static constexpr qint64 kMostDivisorFractionDigits = 9;

    friend std::strong_ordering operator<=>(const ExactNumber& a, const ExactNumber& b);
    friend bool operator==(const ExactNumber& a, const ExactNumber& b) = default;

private:
    // The value is (negative ? -1 : 1) * digits * 10^exponent; digits has no leading or
    // trailing zero, and zero has no digits and is not negative, so equal numbers are equal
    // members.
    bool negative_ = false;
    std::string digits_;
    qint64 exponent_ = 0;

    static ExactNumber Normalized(bool negative, std::string digits, qint64 exponent);
    // The division's terms: the denominator 100 * the divisor * 10^d and the power of ten
    // that the dividend's digits are shifted by (see the .cpp).
    quint64 Denominator() const;
    qint64 Shift(const ExactNumber& divisor) const;
    // Appends the rounded quotient's text given its digits' value.
    void AppendRounded(QByteArray& out, std::string quotient, quint64 remainder,
                       quint64 denominator, bool cutOff) const;
};
