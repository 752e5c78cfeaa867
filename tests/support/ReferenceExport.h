#pragma once

#include <cstdint>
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
    // "Values are times at N": N as a decimal text ("24", "29.97"), from 1 to 1000; without
    // one, values are looked up as they stand.
    std::optional<std::u16string> valueFps;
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

// The rules the export is made of, for tests and fuzzers that hold one piece of the product
// against them.

// A memo's lines for a text: NULs dropped, then a break at CR LF, lone CR, lone LF and
// U+2029; no line for an empty text. U+FDD0 and U+FDD1, which the memo's document takes for
// breaks of its own, stay in their lines as U+FFFD.
std::vector<std::u16string> BreakIntoLines(const std::u16string& text);

// A frame field: sign, digits, the separator and digits (one digit at least in all), an
// exponent ("e" or "E", sign, digits), nothing else.
struct FrameNumber
{
    bool negative = false;
    std::string integerDigits;
    std::string fractionDigits;
    bool negativeExponent = false;
    std::string exponentDigits;
};
std::optional<FrameNumber> ParseFrameNumber(const std::u16string& field, char16_t separator);
// The nearest double; none when the number is too large for one, 0 (with the number's sign)
// when it is too small.
std::optional<double> ValueOf(const FrameNumber& number);
// The nearest integer, halves to the even one; none beyond 64 bits.
std::optional<std::int64_t> RoundHalfEven(double value);
// A frame field rounded: the nearest double of the field, rounded halves to even.
std::optional<std::int64_t> RoundedFrameNumber(const std::u16string& field, char16_t separator);

// The Start Frame text: leading blanks (not TABs), an optional sign, a decimal or
// hexadecimal ("$", "x", "X", "0x", "0X") number in 32 bits, nothing after.
std::optional<std::int32_t> ReadStartFrame(const std::u16string& text);
// The frame minus one, in 64 bits; 0 for a text of blanks only; none for a rejected text.
std::optional<std::int64_t> StartOffset(const std::u16string& startFrame);

// The frame a value stands for as a time at fps (a plain decimal text such as "29.97"):
// value (a frame field) times fps, exactly, rounded halves to even; none when the value is
// no frame field or the frame lies beyond 64 bits.
std::optional<std::int64_t> ValueFrame(const std::u16string& value, const std::u16string& fps,
                                       char16_t separator);

// The text in UTF-8, a lone surrogate as U+FFFD.
std::string Utf8(const std::u16string& text);

} // namespace reference
