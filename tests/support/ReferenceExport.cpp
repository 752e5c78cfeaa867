/*
 * A reference model of the export on UTF-16 text. Export reads the start frame first, breaks
 * source and mapping into lines, and from the first row on takes every row of exactly two fields:
 * optionally it converts the frame by rounding and the start offset, optionally turns the value
 * into a frame by multiplying with the frames per second, then looks the value up in the mapping
 * and records "frame viseme". The result is UTF-8 with a signature, headed by MohoSwitch1, each
 * line ending in CR LF. A failed frame conversion stops the export with the row's 1-based line
 * number.
 */
#include "ReferenceExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace reference {

using Lines = std::vector<std::u16string>;

namespace {

// ---- Lines of a memo

std::u16string WithoutNuls(const std::u16string& text)
{
    std::u16string kept;
    for (const char16_t c : text) {
        if (c != u'\0')
            kept += c;
    }
    return kept;
}

} // namespace

// NULs are removed first; CR LF, a lone CR, a lone LF and U+2029 each end a line, and U+FDD0 and
// U+FDD1 become U+FFFD. Empty text gives no lines, while "a\n" gives "a" and an empty last line.
Lines BreakIntoLines(const std::u16string& text)
{
    const std::u16string kept = WithoutNuls(text);
    Lines lines;
    if (kept.empty())
        return lines;
    std::u16string line;
    for (size_t i = 0; i < kept.size(); ++i) {
        const char16_t c = kept[i];
        // Checked before the lone CR, so a CR LF pair yields one break and no extra empty line.
        if (c == u'\r' && i + 1 < kept.size() && kept[i + 1] == u'\n') {
            lines.push_back(line);
            line.clear();
            ++i; // CR LF is one break
        } else if (c == u'\r' || c == u'\n' || c == u'\u2029') {
            lines.push_back(line);
            line.clear();
        } else if (c == u'\uFDD0' || c == u'\uFDD1') {
            line += u'\uFFFD';
        } else {
            line += c;
        }
    }
    lines.push_back(line); // after the last break: empty when the text ends with one
    return lines;
}

namespace {

// ---- Trimming and Split

bool IsTrimmed(char16_t c)
{
    // Every code unit up to the space counts, control characters included.
    return c <= u' ';
}

std::u16string Trim(const std::u16string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    while (end > begin && IsTrimmed(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool IsFieldSeparator(char16_t c)
{
    return c == u'\t' || c == u' ';
}

// Runs of tabs and spaces separate fields and no field is empty, so "a \t b" gives two.
Lines Split(const std::u16string& input)
{
    Lines fields;
    std::u16string field;
    for (const char16_t c : input) {
        if (!IsFieldSeparator(c)) {
            field += c;
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

// ---- Comparing ignoring case (ASCII letters only, see the header)

char16_t FoldAscii(char16_t c)
{
    // Only A to Z fold; every other code unit compares as it is.
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

// ---- The marker line and the first row

const std::u16string kMarker = u"Time Remap";

// The index of the first line that is the marker, lines compared untrimmed.
std::optional<size_t> FindMarkerLine(const Lines& source)
{
    for (size_t i = 0; i < source.size(); ++i) {
        if (SameTextIgnoringCase(source[i], kMarker))
            return i;
    }
    return std::nullopt;
}

size_t FirstRowIndex(const Lines& source)
{
    const std::optional<size_t> marker = FindMarkerLine(source);
    // Rows start two lines past the marker, so a marker at index 3 gives 5; without a marker they
    // start at index 1.
    return marker ? *marker + 2 : 1;
}

// ---- The start frame

bool IsDecimalDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int HexDigitValue(char16_t c)
{
    if (IsDecimalDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::u16string WithoutLeadingZeros(const std::u16string& digits)
{
    size_t first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    return digits.substr(first);
}

// The low 32 bits of value as a two's-complement number.
std::int32_t WrapTo32Bits(std::int64_t value)
{
    const std::uint32_t bits = std::uint32_t(std::uint64_t(value) & 0xFFFFFFFFu);
    // 0xFFFFFFFF gives -1 and 0x80000000 gives the int32 minimum.
    return bits >= 0x80000000u ? std::int32_t(std::int64_t(bits) - 0x100000000)
                               : std::int32_t(bits);
}

// Hexadecimal digits whose value fits in 32 bits, read as two's complement, then negated in
// 32 bits when the sign was "-".
std::optional<std::int32_t> ReadHexStartFrame(const std::u16string& digits, bool negative)
{
    if (digits.empty())
        return std::nullopt;
    for (const char16_t c : digits) {
        if (HexDigitValue(c) < 0)
            return std::nullopt;
    }
    const std::u16string significant = WithoutLeadingZeros(digits);
    // Leading zeros don't count toward the eight digits, so 000000001 is read while 100000000 is
    // refused.
    if (significant.size() > 8)
        return std::nullopt;
    std::int64_t bits = 0;
    for (const char16_t c : significant)
        bits = bits * 16 + HexDigitValue(c);
    const std::int32_t value = WrapTo32Bits(bits);
    // Negation wraps too: -FFFFFFFF gives 1, and -80000000 gives the minimum back.
    return negative ? WrapTo32Bits(-std::int64_t(value)) : value;
}

// Decimal digits whose signed value lies in the 32-bit range.
std::optional<std::int32_t> ReadDecimalStartFrame(const std::u16string& digits, bool negative)
{
    if (digits.empty())
        return std::nullopt;
    for (const char16_t c : digits) {
        if (!IsDecimalDigit(c))
            return std::nullopt;
    }
    const std::u16string significant = WithoutLeadingZeros(digits);
    // Eleven or more significant digits never fit; up to ten are checked against the range after
    // the sign, so -2147483648 passes and 2147483648 does not.
    if (significant.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char16_t c : significant)
        value = value * 10 + (c - u'0');
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(value);
}

} // namespace

std::optional<std::int32_t> ReadStartFrame(const std::u16string& text)
{
    size_t i = 0;
    // Only spaces are skipped, and only before the sign; the prefixes are looked for right after
    // it, and a trailing space fails the digit check.
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const std::u16string number = text.substr(i);
    if (number.starts_with(u"0x") || number.starts_with(u"0X"))
        return ReadHexStartFrame(number.substr(2), negative);
    if (number.starts_with(u"$") || number.starts_with(u"x") || number.starts_with(u"X"))
        return ReadHexStartFrame(number.substr(1), negative);
    return ReadDecimalStartFrame(number, negative);
}

std::optional<std::int64_t> StartOffset(const std::u16string& startFrame)
{
    // A start frame of only spaces and control characters means offset 0; otherwise frame n gives
    // n-1, so start frame 1 leaves frames unchanged.
    if (Trim(startFrame).empty())
        return 0;
    const std::optional<std::int32_t> frame = ReadStartFrame(startFrame);
    if (!frame)
        return std::nullopt;
    return std::int64_t(*frame) - 1;
}

namespace {

// The message travels as a C string, so a NUL in the text cannot be part of it.
std::u16string RejectionMessage(const std::u16string& startFrame)
{
    return u"'" + WithoutNuls(startFrame) + u"' is not a valid integer value";
}

// ---- A frame field as a number

std::string TakeDigits(const std::u16string& text, size_t& i)
{
    std::string digits;
    while (i < text.size() && IsDecimalDigit(text[i]))
        digits += char(text[i++]);
    return digits;
}

} // namespace

std::optional<FrameNumber> ParseFrameNumber(const std::u16string& field, char16_t separator)
{
    FrameNumber number;
    size_t i = 0;
    // An optional sign, digits, an optional separator with digits, an optional exponent with its
    // own sign, and nothing left over: "5." and ".5" pass, "." and "1e" do not.
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-'))
        number.negative = field[i++] == u'-';
    number.integerDigits = TakeDigits(field, i);
    if (i < field.size() && field[i] == separator) {
        ++i;
        number.fractionDigits = TakeDigits(field, i);
    }
    if (number.integerDigits.empty() && number.fractionDigits.empty())
        return std::nullopt;
    if (i < field.size() && (field[i] == u'e' || field[i] == u'E')) {
        ++i;
        if (i < field.size() && (field[i] == u'+' || field[i] == u'-'))
            number.negativeExponent = field[i++] == u'-';
        number.exponentDigits = TakeDigits(field, i);
        if (number.exponentDigits.empty())
            return std::nullopt;
    }
    if (i != field.size())
        return std::nullopt;
    return number;
}

namespace {

// The exponent's value; past a quadrillion only its sign matters, as no text has that many
// digits to make up for it.
std::int64_t ExponentValue(const FrameNumber& number)
{
    constexpr std::int64_t kLimit = 1'000'000'000'000'000;
    std::int64_t value = 0;
    for (const char digit : number.exponentDigits)
        value = std::min(kLimit, value * 10 + (digit - '0'));
    return number.negativeExponent ? -value : value;
}

// Whether a number that is not zero is 1 or more in magnitude: its first non-zero digit
// stands at a power of ten of 0 or more.
bool AtLeastOne(const FrameNumber& number)
{
    const std::string digits = number.integerDigits + number.fractionDigits;
    // Called only for a number that is not zero, so a digit is found. Integer "0" and fraction
    // "05" give digits "005", first 2, power 1-1-2 = -2; with exponent 2 the sum is 0, so it
    // counts as at least one.
    const std::int64_t first = std::int64_t(digits.find_first_not_of('0'));
    const std::int64_t power = std::int64_t(number.integerDigits.size()) - 1 - first;
    return power + ExponentValue(number) >= 0;
}

} // namespace

std::optional<double> ValueOf(const FrameNumber& number)
{
    const std::string digits = number.integerDigits + number.fractionDigits;
    const double zero = number.negative ? -0.0 : 0.0;
    // Digits that are all zeros give a signed zero whatever the exponent, so a huge exponent
    // cannot overflow here.
    if (digits.find_first_not_of('0') == std::string::npos)
        return zero;
    // Rebuilt with "." and empty parts as 0, so from_chars reads it whatever the separator.
    const std::string text = (number.integerDigits.empty() ? "0" : number.integerDigits) + "." +
                             (number.fractionDigits.empty() ? "0" : number.fractionDigits) + "e" +
                             (number.negativeExponent ? "-" : "") +
                             (number.exponentDigits.empty() ? "0" : number.exponentDigits);
    double magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Out of range is overflow or underflow: a magnitude of at least one gives none, a smaller one
    // gives the signed zero.
    if (error == std::errc::result_out_of_range)
        return AtLeastOne(number) ? std::nullopt : std::optional<double>(zero);
    if (error != std::errc() || end != text.data() + text.size())
        throw std::logic_error("reference: from_chars refused " + text);
    return number.negative ? -magnitude : magnitude;
}

std::optional<std::int64_t> RoundHalfEven(double value)
{
    const double below = std::floor(value);
    const double rest = value - below; // exact for every double
    double rounded = below;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1;
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // Written as a negated test so that NaN is refused too; 2^63 itself lies outside int64.
    if (!(rounded >= -kTwoTo63 && rounded < kTwoTo63))
        return std::nullopt;
    return std::int64_t(rounded);
}

std::optional<std::int64_t> RoundedFrameNumber(const std::u16string& field, char16_t separator)
{
    const std::optional<FrameNumber> number = ParseFrameNumber(field, separator);
    if (!number)
        return std::nullopt;
    const std::optional<double> value = ValueOf(*number);
    if (!value)
        return std::nullopt;
    return RoundHalfEven(*value);
}

namespace {

// The digits of a times b, both plain decimal digit strings.
std::string Product(const std::string& a, const std::string& b)
{
    // Schoolbook multiplication: sums[i + j + 1] collects digit products, then carries run from
    // the last place to the first. The result has a.size() + b.size() digits with possible leading
    // zeros, so "12" and "34" give "0408".
    std::vector<int> sums(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b.size(); ++j)
            sums[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    }
    for (size_t k = sums.size(); k-- > 1;) {
        sums[k - 1] += sums[k] / 10;
        sums[k] %= 10;
    }
    std::string digits;
    for (const int digit : sums)
        digits += char('0' + digit);
    return digits;
}

} // namespace

std::optional<std::int64_t> ValueFrame(const std::u16string& value, const std::u16string& fps,
                                       char16_t separator)
{
    // The value's digits times the rate's digits, exact in decimal and then rounded half to even.
    // A value that is no number gives none, so the caller keeps its text; the rate is read with
    // "." whatever the separator.
    const std::optional<FrameNumber> time = ParseFrameNumber(value, separator);
    const std::optional<FrameNumber> rate = ParseFrameNumber(fps, u'.');
    if (!time)
        return std::nullopt;
    if (!rate)
        throw std::logic_error("reference: the frames per second are no number");
    // product = digits x 10^power
    std::string digits = Product(time->integerDigits + time->fractionDigits,
                                 rate->integerDigits + rate->fractionDigits);
    // Value "2.5" at rate "24": Product gives "0600", power is 0 + 0 - 1 - 0 = -1, the digits
    // become "600", and the result below is 60.
    std::int64_t power = ExponentValue(*time) + ExponentValue(*rate) -
                         std::int64_t(time->fractionDigits.size() + rate->fractionDigits.size());
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty())
        return 0;
    const std::int64_t count = std::int64_t(digits.size());
    // count - 1 + power is the power of ten of the leading digit; results from 10^19 up never fit
    // int64, and smaller ones meet the exact bound below.
    if (count - 1 + power >= 19) // 10^19 and more
        return std::nullopt;
    // Below a hundredth the result rounds to 0: digits "5" with power -2 go on, with power -3 they
    // stop here.
    if (count + power < -1) // below a hundredth
        return 0;
    // Now |power| is small: write the number out with its point.
    if (power >= 0) {
        digits += std::string(size_t(power), '0');
        power = 0;
    }
    const size_t fraction = size_t(-power);
    // Zeros are put in front so there is at least one whole digit: "5" with fraction 2 becomes
    // "005", whole "0", rest "05".
    if (digits.size() <= fraction)
        digits.insert(0, fraction + 1 - digits.size(), '0');
    const std::string whole = digits.substr(0, digits.size() - fraction);
    const std::string rest = digits.substr(digits.size() - fraction);
    std::uint64_t magnitude = 0; // at most 19 digits

    for (const char digit : whole)
        magnitude = magnitude * 10 + unsigned(digit - '0');
    // Exactly half is a 5 followed only by zeros; otherwise rest is compared as text, so "51" and
    // "6" are above half and "49" is not.
    const bool half =
        !rest.empty() && rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
    const bool aboveHalf = !rest.empty() && rest > "5" && !half;
    if (aboveHalf || (half && magnitude % 2 == 1))
        ++magnitude;
    const std::uint64_t limit = std::uint64_t(1) << 63;
    // A negative result may reach 2^63, a positive one only 2^63 - 1.
    if (magnitude > limit - (time->negative ? 0 : 1))
        return std::nullopt;
    return time->negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
}

namespace {

// The rounded field plus the start offset; none when the field is no number or the frame
// falls outside 32 bits (a failure, where wrapping would give a wrong frame).
std::optional<std::int32_t> ConvertFrame(const std::u16string& field, std::int64_t startOffset,
                                         char16_t separator)
{
    const std::optional<std::int64_t> rounded = RoundedFrameNumber(field, separator);
    if (!rounded)
        return std::nullopt;
    // |startOffset| <= 2^31 + 1, so neither bound overflows.
    if (*rounded < std::numeric_limits<std::int32_t>::min() - startOffset ||
        *rounded > std::numeric_limits<std::int32_t>::max() - startOffset)
        return std::nullopt;
    return std::int32_t(*rounded + startOffset);
}

std::u16string DecimalText(std::int32_t frame)
{
    const std::string digits = std::to_string(frame);
    return std::u16string(digits.begin(), digits.end());
}

// ---- Mapping and record lines

// Everything after the "=" of the first line that is the value, case ignored, then "=".
std::u16string LookupViseme(const std::u16string& value, const Lines& mapping)
{
    // Value "ah" matches the line "AH=1" and gives "1"; the first matching line wins.
    const size_t length = value.size();
    for (const std::u16string& line : mapping) {
        if (line.size() > length && line[length] == u'=' &&
            SameTextIgnoringCase(line.substr(0, length), value))
            return line.substr(length + 1);
    }
    // With no match the viseme is empty and the record ends in a space, as "12 ".
    return {};
}

std::u16string RecordLine(const std::u16string& frameText, const std::u16string& visemeText)
{
    return frameText + u" " + visemeText;
}

// ---- The file

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf8(char32_t c, std::string& out)
{
    // One to four bytes by code point range; Utf8 passes no lone surrogate, as it replaces them
    // first.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The system's encoding on Linux is UTF-8, whose preamble goes first; every line ends in
// CR LF, the last one too.
std::string FileBytes(const Lines& lines)
{
    std::u16string text;
    for (const std::u16string& line : lines)
        text += line + u"\r\n";
    return "\xEF\xBB\xBF" + Utf8(text);
}

} // namespace

std::string Utf8(const std::u16string& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate followed by a low one forms one code point: D800 DC00 gives 0x10000,
        // four bytes.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00), bytes);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // A lone surrogate becomes U+FFFD, three bytes.
            AppendUtf8(0xFFFD, bytes);
        } else {
            AppendUtf8(c, bytes);
        }
    }
    return bytes;
}

ExportOutcome Export(const ExportInput& input)
{
    // The start frame is read first: a rejected one ends the export before any conversion.
    const std::optional<std::int64_t> startOffset = StartOffset(input.startFrame);
    if (!startOffset)
        return {ExportOutcome::Kind::StartFrameRejected, {}, RejectionMessage(input.startFrame)};

    const Lines source = BreakIntoLines(input.source);
    const Lines mapping =
        input.mappingText ? BreakIntoLines(*input.mappingText) : input.mappingLines;
    Lines output{u"MohoSwitch1"};
    // Every line from the first row on is examined, the last one too: a block pasted
    // without its final break keeps its last row.
    for (size_t i = FirstRowIndex(source); i < source.size(); ++i) {
        // A row needs exactly two fields after trimming; any other row is skipped.
        const Lines fields = Split(Trim(source[i]));
        if (fields.size() != 2)
            continue;
        std::u16string frameText = fields[0];
        if (input.convertFrames) {
            const std::optional<std::int32_t> frame =
                ConvertFrame(fields[0], *startOffset, input.decimalSeparator);
            if (!frame)
                return {ExportOutcome::Kind::ConversionFailed, {}, {}, i + 1};
            frameText = DecimalText(*frame);
        }
        std::u16string value = fields[1];
        // A value that is no number, or whose frame overflows, stays as text and is still looked
        // up in the mapping.
        if (input.valueFps) {
            if (const std::optional<std::int64_t> frame =
                    ValueFrame(value, *input.valueFps, input.decimalSeparator)) {
                const std::string digits = std::to_string(*frame);
                value.assign(digits.begin(), digits.end());
            }
        }
        output.push_back(RecordLine(frameText, LookupViseme(value, mapping)));
    }
    return {ExportOutcome::Kind::Written, FileBytes(output), {}};
}

} // namespace reference
