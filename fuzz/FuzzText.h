#pragma once

// Turns fuzzer bytes into UTF-16 text that reaches the corners of the text rules quickly:
// a byte below 0x80 is that ASCII character; 0x80 to 0xEF pick one of the characters
// below (separators, breaks, surrogates, case-folding oddities); 0xF0 to 0xFF take the
// next two bytes as one raw UTF-16 unit.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline constexpr std::array<char16_t, 28> kSpecialCharacters = {
    u'\u00A0',                               // no-break space: no separator, survives Trim
    u'\u0085',                               // next line
    u'\u2028',                               // line separator: no line break for the memo
    u'\u2029',                               // paragraph separator: a line break
    0xD800,    0xDBFF,    0xDC00,    0xDFFF, // surrogates, paired or lone
    u'\uFEFF', u'\uFFFD', u'\u0130', u'\u0131', u'\u212A', u'\u017F', u'\u00DF', u'\u1E9E',
    u'\u066B',                       // Arabic decimal separator
    u'\u0660', u'\uFF10', u'\u00B2', // digits that are not 0 to 9
    u'\u03A3', u'\u03C2', u'\u03C3', u'\uFDD0', u'\uFDD1', u'\u3000', u'\u2009', u'\u00C9',
};

inline QString Text(const std::uint8_t* data, std::size_t size)
{
    QString text;
    text.reserve(qsizetype(size));
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        if (byte < 0x80) {
            text += QChar(char16_t(byte));
        } else if (byte < 0xF0) {
            text += QChar(kSpecialCharacters[(byte - 0x80u) % kSpecialCharacters.size()]);
        } else if (i + 2 < size) {
            text += QChar(char16_t(data[i + 1] | data[i + 2] << 8));
            i += 2;
        }
    }
    return text;
}

inline QString Text(const std::string& bytes)
{
    return Text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The text with everything outside printable ASCII written as \uXXXX, for reports.
inline QString Visible(QStringView text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    }
    return out;
}

// A failed property: abort, so that libFuzzer keeps the input and the stack.
[[noreturn]] inline void Fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "property failed: %s\n%s\n", what, qUtf8Printable(detail.left(400)));
    std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::Fail(#condition, (detail));                                                    \
    } while (false)
