#pragma once

// The Moho switch data file's layout: the header line, then record lines of a frame text, one
// blank and a viseme text, every line ending in CR LF, all in the system's encoding with its
// preamble ahead. Free of Qt.

#include "platform/CodePages.h"

#include <string_view>

namespace switchfile {

inline constexpr std::string_view kHeaderLine = "MohoSwitch1";
inline constexpr char kRecordSeparator = ' ';
inline constexpr std::string_view kLineBreak = "\r\n";

using platform::kUtf8CodePage;
using platform::Preamble;

} // namespace switchfile
