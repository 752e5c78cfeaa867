#pragma once

// The Moho switch data file's layout: the header line, then record lines of a frame text, one
// blank and a viseme text, every line ending in CR LF, all in the system's encoding with its
// preamble ahead. Free of Qt: the system layer of each platform builds on it alone.

#include <string_view>

namespace switchfile {

inline constexpr std::string_view kHeaderLine = "MohoSwitch1";
inline constexpr char kRecordSeparator = ' ';
inline constexpr std::string_view kLineBreak = "\r\n";

// Code pages are numbered as on Windows; UTF-8 is 65001 everywhere.
inline constexpr unsigned kUtf8CodePage = 65001;

// The bytes written ahead of the text in a code page: EF BB BF for UTF-8, none otherwise.
constexpr std::string_view Preamble(unsigned codePage)
{
    return codePage == kUtf8CodePage ? std::string_view("\xEF\xBB\xBF", 3) : std::string_view();
}

} // namespace switchfile
