#pragma once

// Code pages as the system numbers them. Free of Qt: each platform's system part builds on it
// alone.

#include <string_view>

namespace platform {

// Code pages are numbered as on Windows; UTF-8 is 65001 everywhere.
inline constexpr unsigned kUtf8CodePage = 65001;

// The bytes written ahead of a text in a code page: EF BB BF (the UTF-8 signature) for UTF-8,
// none otherwise.
constexpr std::string_view Preamble(unsigned codePage)
{
    return codePage == kUtf8CodePage ? std::string_view("\xEF\xBB\xBF", 3) : std::string_view();
}

} // namespace platform
