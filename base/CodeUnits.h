#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <string_view>
#include <type_traits>

// The rules read text as code units: UTF-16 as the memos hold it, or bytes when a text is
// all ASCII, where each byte is its character and half the memory is touched. The rules are
// written once, over Char; the window's code speaks QStringView.
template <class Char> using Units = std::basic_string_view<Char>;

// A code unit as the number of the character it stands for (a byte is never negative).
template <class Char> constexpr char16_t CharOf(Char unit) noexcept
{
    return char16_t(std::make_unsigned_t<Char>(unit));
}

// The view the rest of the program takes for Char's text: QStringView for UTF-16.
template <class Char>
using TextView = std::conditional_t<std::is_same_v<Char, char16_t>, QStringView, std::string_view>;

inline std::u16string_view UnitsOf(QStringView text) noexcept
{
    return {text.utf16(), std::size_t(text.size())};
}
inline std::string_view UnitsOf(std::string_view text) noexcept
{
    return text;
}

inline QStringView ViewOf(std::u16string_view units) noexcept
{
    return QStringView(units.data(), qsizetype(units.size()));
}
inline std::string_view ViewOf(std::string_view units) noexcept
{
    return units;
}

inline QString ToString(std::u16string_view units)
{
    return ViewOf(units).toString();
}
inline QString ToString(std::string_view units) // bytes as Latin-1 characters
{
    return QString::fromLatin1(units.data(), qsizetype(units.size()));
}

// True when every byte is ASCII. No early exit: the loop goes in whole vectors.
inline bool IsAscii(std::string_view bytes) noexcept
{
    unsigned char all = 0;
    for (const char c : bytes)
        all |= static_cast<unsigned char>(c);
    return all < 0x80;
}

// An ASCII text of the program's own, as units of either kind.
template <class Char, std::size_t N> struct AsciiLiteral
{
    Char units[N - 1] = {};
    constexpr AsciiLiteral(const char (&text)[N]) noexcept
    {
        for (std::size_t i = 0; i + 1 < N; ++i)
            units[i] = Char(text[i]);
    }
    constexpr Units<Char> operator()() const noexcept { return Units<Char>(units, N - 1); }
};
