/*
 * Turns Start Frame text into a 32-bit frame and then into an offset. ParseStartFrame does the
 * parsing without throwing and returns empty for any text it rejects. ReadStartFrame turns that
 * empty result into a runtime_error that quotes the text. ReadStartOffset treats blank text as
 * offset 0 and otherwise subtracts one from the frame.
 */
#include "convert/StartFrame.h"

#include "convert/Fields.h"

#include <optional>
#include <stdexcept>

namespace {
bool IsDigit(char16_t c) noexcept
{
    return c >= u'0' && c <= u'9';
}

int HexDigit(char16_t c) noexcept
{
    if (IsDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::optional<qint32> ParseStartFrame(QStringView text) noexcept
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, blanks alone, or a sign or prefix with no digits after it is rejected here.
    if (i == n)
        return std::nullopt;

    quint64 magnitude = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int digit = HexDigit(text[i].unicode());
            if (digit < 0)
                return std::nullopt;
            magnitude = magnitude * 16 + quint64(digit);
            // Checked after each digit, so the quint64 never overflows; "$FFFFFFFF" reads as -1,
            // and "-$1" also reads as -1.
            if (magnitude > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // The 32 bits are a two's-complement value; a minus sign negates it in 32 bits.
        const quint32 bits = quint32(magnitude);
        return qint32(negative ? 0u - bits : bits);
    }
    for (; i < n; ++i) {
        if (!IsDigit(text[i].unicode()))
            return std::nullopt;
        magnitude = magnitude * 10 + quint64(text[i].unicode() - u'0');
        // Allows up to 2147483648 so that "-2147483648" can be read; the check after the loop
        // rejects that magnitude when there is no minus sign.
        if (magnitude > 0x80000000u)
            return std::nullopt;
    }
    if (!negative && magnitude > 0x7FFFFFFFu)
        return std::nullopt;
    // Negating in 64 bits keeps 2147483648 from overflowing before the cast narrows it.
    return qint32(negative ? -qint64(magnitude) : qint64(magnitude));
}
} // namespace

qint32 ReadStartFrame(const QString& text)
{
    if (const auto value = ParseStartFrame(text))
        return *value;
    // The message travels as a C string: a NUL in the text would cut it short.
    throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value")
                                 .arg(QString(text).remove(QChar(u'\0')))
                                 .toStdString());
}

qint64 ReadStartOffset(const QString& startFrameText)
{
    if (Trim(startFrameText).isEmpty())
        return 0;
    // Start Frame 1 gives offset 0, and -2147483648 gives -2147483649.
    return qint64(ReadStartFrame(startFrameText)) - 1;
}
