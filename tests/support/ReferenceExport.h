#pragma once

#include <optional>
#include <string>
#include <vector>

// The whole export written out slowly and plainly, one rule per function, from the pasted
// text to the file's bytes as written on Linux: the yardstick that tests hold the window's
// export, the byte path and orvalen-convert against. Standard library only, sharing no code
// with the product, so that a fault in one is not also in the other.
//
// Limit: "ignoring case" folds the ASCII letters A-Z only; every other character is compared
// exactly. The product folds as Qt does (U+00C9 matches U+00E9, U+212A matches "k"), so an
// input compared with it must keep letters beyond ASCII out of mapping names, the values
// that look them up, and lines that could be taken for the marker line.
namespace reference {

struct ExportInput
{
    std::u16string source;            // the Source memo's text
    std::u16string startFrame = u"1"; // the Start Frame edit's text
    // The Visemes Match memo as a text, broken into lines as the source is; without one,
    // mappingLines as they are.
    std::optional<std::u16string> mappingText;
    std::vector<std::u16string> mappingLines;
    bool convertFrames = true; // "Convert Frame No. to Integer"
    char16_t decimalSeparator = u'.';
};

struct ExportOutcome
{
    enum class Kind { Written, StartFrameRejected, ConversionFailed };
    Kind kind = Kind::Written;
    std::string file;       // Written: every byte of the file
    std::u16string message; // StartFrameRejected: the error's message, without a full stop
    std::size_t line = 0;   // ConversionFailed: the line whose frame fails, counted from 1

    bool operator==(const ExportOutcome&) const = default;
};

ExportOutcome Export(const ExportInput& input);

// A memo's lines for a text: NULs dropped, then a break at CR LF, lone CR, lone LF and
// U+2029; no line for an empty text.
std::vector<std::u16string> BreakIntoLines(const std::u16string& text);

// The text in UTF-8, a lone surrogate as U+FFFD.
std::string Utf8(const std::u16string& text);

} // namespace reference
