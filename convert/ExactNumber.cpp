#include "convert/ExactNumber.h"

#include <algorithm>

namespace {

// Unsigned decimal digit strings, the most significant first, aligned at their last digit.
std::string AddDigits(const std::string& a, const std::string& b)
{
    std::string sum(std::max(a.size(), b.size()) + 1, '0');
    int carry = 0;
    for (size_t i = 0; i < sum.size(); ++i) {
        const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        const int digit = x + y + carry;
        sum[sum.size() - 1 - i] = char('0' + digit % 10);
        carry = digit / 10;
    }
    return sum;
}

// a - b for a >= b.
std::string SubtractDigits(const std::string& a, const std::string& b)
{
    std::string difference(a.size(), '0');
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int digit =
            (a[a.size() - 1 - i] - '0') - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0) - borrow;
        borrow = digit < 0;
        difference[a.size() - 1 - i] = char('0' + digit + 10 * borrow);
    }
    return difference;
}

std::strong_ordering CompareDigits(std::string a, std::string b)
{
    a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
    b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size())
        return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

// Adds one to the last digit of a digit string.
void Increment(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

ExactNumber ExactNumber::Normalized(bool negative, std::string digits, qint64 exponent)
{
    ExactNumber number;
    const size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, first);
    if (digits.empty())
        return number;
    const size_t last = digits.find_last_not_of('0');
    exponent += qint64(digits.size() - 1 - last);
    digits.erase(last + 1);
    if (exponent < -kMostFractionDigits) {
        const qint64 dropped = -kMostFractionDigits - exponent;
        if (dropped >= qint64(digits.size()))
            return number;
        digits.erase(digits.size() - size_t(dropped));
        return Normalized(negative, std::move(digits), -kMostFractionDigits);
    }
    number.negative_ = negative;
    number.digits_ = std::move(digits);
    number.exponent_ = exponent;
    return number;
}

ExactNumber ExactNumber::FromInteger(qint64 value)
{
    const bool negative = value < 0;
    // The magnitude of the least qint64 does not fit in one.
    const quint64 magnitude = negative ? 0 - quint64(value) : quint64(value);
    return Normalized(negative, std::to_string(magnitude), 0);
}

ExactNumber ExactNumber::FromFrameDigits(FrameDigits number)
{
    return Normalized(number.negative, std::move(number.digits), number.exponent);
}

std::optional<ExactNumber> ExactNumber::FromPlainText(QStringView text)
{
    text = text.trimmed();
    std::string digits;
    qint64 fraction = -1; // digits after the point, once there is one
    for (const QChar c : text) {
        if (c == u'.' && fraction < 0) {
            fraction = 0;
        } else if (c >= u'0' && c <= u'9') {
            digits += char(c.unicode());
            if (fraction >= 0)
                ++fraction;
        } else {
            return std::nullopt;
        }
    }
    if (digits.empty())
        return std::nullopt;
    return Normalized(false, std::move(digits), -std::max<qint64>(fraction, 0));
}

std::strong_ordering operator<=>(const ExactNumber& a, const ExactNumber& b)
{
    if (a.negative_ != b.negative_)
        return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
    // Aligned at the smaller exponent, the magnitudes are whole numbers.
    const qint64 exponent = std::min(a.exponent_, b.exponent_);
    const std::string x = a.digits_ + std::string(size_t(a.exponent_ - exponent), '0');
    const std::string y = b.digits_ + std::string(size_t(b.exponent_ - exponent), '0');
    const std::strong_ordering magnitude = CompareDigits(x, y);
    return a.negative_ ? 0 <=> magnitude : magnitude;
}

ExactNumber ExactNumber::PlusOne() const
{
    const qint64 exponent = std::min<qint64>(exponent_, 0);
    const std::string magnitude = digits_ + std::string(size_t(exponent_ - exponent), '0');
    const std::string one = '1' + std::string(size_t(-exponent), '0');
    if (!negative_)
        return Normalized(false, AddDigits(magnitude, one), exponent);
    if (CompareDigits(magnitude, one) >= 0)
        return Normalized(true, SubtractDigits(magnitude, one), exponent);
    return Normalized(false, SubtractDigits(one, magnitude), exponent);
}

QString ExactNumber::ToString(QChar decimalSeparator) const
{
    if (IsZero())
        return QStringLiteral("0");
    std::string whole = digits_, fraction;
    if (exponent_ >= 0) {
        whole += std::string(size_t(exponent_), '0');
    } else {
        const size_t count = size_t(-exponent_);
        if (whole.size() <= count)
            whole.insert(0, count - whole.size() + 1, '0');
        fraction = whole.substr(whole.size() - count);
        whole.erase(whole.size() - count);
    }
    QString text = QString::fromLatin1(whole);
    if (negative_)
        text.prepend(u'-');
    if (!fraction.empty())
        text += decimalSeparator + QString::fromLatin1(fraction);
    return text;
}

// With d the divisor's fraction digits, the quotient in thousandths is this * 10^(d + 5) /
// (100 * the divisor's digits): the dividend's digits below 10^-(d + 5) are cut off. That
// cannot move the rounding: a quotient exactly half-way between thousandths needs a dividend
// of at most d + 4 fraction digits, so the cut-off dividend lies on the same side of every
// such point as the whole one, and a cut-off digit that is not zero only tells "above" from
// "exactly on" (the sticky digit of binary rounding).
quint64 ExactNumber::Denominator() const
{
    Q_ASSERT(!negative_ && !IsZero());
    Q_ASSERT(FractionDigits() <= kMostDivisorFractionDigits);
    Q_ASSERT(qint64(digits_.size()) + exponent_ <= 4);
    quint64 digits = 0; // the divisor times 10^d, below 10^13
    for (const char c : digits_)
        digits = digits * 10 + quint64(c - '0');
    for (qint64 i = 0; i < exponent_; ++i)
        digits *= 10;
    // Below 10^15, so the remainder times ten plus a digit stays far below 2^64.
    return 100 * digits;
}

qint64 ExactNumber::Shift(const ExactNumber& divisor) const
{
    return exponent_ + divisor.FractionDigits() + 5;
}

void ExactNumber::AppendRounded(QByteArray& out, std::string quotient, quint64 remainder,
                                quint64 denominator, bool cutOff) const
{
    const bool odd = !quotient.empty() && (quotient.back() - '0') % 2 != 0;
    if (2 * remainder > denominator || (2 * remainder == denominator && (cutOff || odd)))
        Increment(quotient);
    quotient.erase(0, std::min(quotient.find_first_not_of('0'), quotient.size()));
    if (quotient.size() < 4)
        quotient.insert(0, 4 - quotient.size(), '0');
    if (negative_ && quotient.find_first_not_of('0') != std::string::npos)
        out += '-';
    out.append(quotient.data(), qsizetype(quotient.size() - 3));
    out += '.';
    out.append(quotient.data() + quotient.size() - 3, 3);
}

void ExactNumber::AppendThousandthsSlowly(QByteArray& out, const ExactNumber& divisor) const
{
    const quint64 denominator = divisor.Denominator();
    const qint64 shift = Shift(divisor);
    std::string dividend = digits_;
    bool cutOff = false;
    if (shift >= 0) {
        dividend += std::string(size_t(shift), '0');
    } else {
        const size_t cut = size_t(std::min<qint64>(-shift, qint64(dividend.size())));
        cutOff = cut > 0; // the last digit is never zero
        dividend.erase(dividend.size() - cut);
    }
    std::string quotient;
    quint64 remainder = 0;
    for (const char c : dividend) {
        remainder = remainder * 10 + quint64(c - '0');
        quotient += char('0' + remainder / denominator);
        remainder %= denominator;
    }
    AppendRounded(out, std::move(quotient), remainder, denominator, cutOff);
}

void ExactNumber::AppendThousandths(QByteArray& out, const ExactNumber& divisor) const
{
    constexpr qint64 kWordDigits = 18; // 10^18 - 1 < 2^63
    const qint64 shift = Shift(divisor);
    const qint64 size = qint64(digits_.size());
    if (size > kWordDigits || (shift > 0 && size + shift > kWordDigits)) {
        AppendThousandthsSlowly(out, divisor);
        return;
    }
    // The dividend as the digit by digit division reads it: shifted, or cut off.
    const qint64 kept = shift >= 0 ? size : std::max<qint64>(size + shift, 0);
    quint64 dividend = 0;
    for (qint64 i = 0; i < kept; ++i)
        dividend = dividend * 10 + quint64(digits_[size_t(i)] - '0');
    for (qint64 i = 0; i < shift; ++i)
        dividend *= 10;
    const quint64 denominator = divisor.Denominator();
    AppendRounded(out, std::to_string(dividend / denominator), dividend % denominator, denominator,
                  kept < size);
}

QString ExactNumber::DividedToThousandths(const ExactNumber& divisor) const
{
    QByteArray text;
    AppendThousandths(text, divisor);
    return QString::fromLatin1(text);
}
