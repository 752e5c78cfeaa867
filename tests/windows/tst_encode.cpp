// The conversion into a code page, run against the system's own WideCharToMultiByte.

#include "MiniTest.h"

#include "platform/SystemFile.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct EncodeRow
{
    std::string name;
    unsigned codePage;
    std::u16string text;
    std::string bytes;
};

// Wine converts with tables made from the same best-fit data as Windows, so one expected
// value serves both here.
std::vector<EncodeRow> EncodeRows()
{
    return {
        {"1252 keeps ASCII lines and CR LF", 1252, u"MohoSwitch1\r\n0 Rest\r\n",
         "MohoSwitch1\r\n0 Rest\r\n"},
        {"1252 best fit: A with macron becomes A", 1252, u"1 \u0100H\r\n", "1 AH\r\n"},
        {"1252 default character: Cyrillic becomes ?", 1252, u"1 \u0416\u0438\r\n", "1 ??\r\n"},
        {"1252 euro sign at its own byte", 1252, u"\u20AC", "\x80"},
        {"1252 outside the BMP: each half becomes ?", 1252, u"\U0001F600", "??"},
        {"932 kanji take two bytes", 932, u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
        {"932 half-width katakana takes one byte", 932, u"\uFF71", "\xB1"},
        {"932 best fit: yen sign becomes backslash", 932, u"\u00A5", "\x5C"},
        {"932 default character: Hangul becomes ?", 932, u"\uD55C", "?"},
        {"65001 whole range", 65001, u"\u0100\u0416\U0001F600", "\xC4\x80\xD0\x96\xF0\x9F\x98\x80"},
        {"65001 lone surrogate becomes U+FFFD", 65001, std::u16string{u'\xD800', u'x'},
         "\xEF\xBF\xBDx"},
        {"empty text", 1252, u"", ""},
    };
}

} // namespace

MT_TABLE_TEST(convertsLikeTheSystem, EncodeRow, EncodeRows)
{
    MT_COMPARE(platform::Encode(row.text, row.codePage), row.bytes);
}

MT_TEST(preambleOnlyForUtf8)
{
    MT_COMPARE(platform::Preamble(65001), std::string_view("\xEF\xBB\xBF"));
    MT_CHECK(platform::Preamble(1252).empty());
    MT_CHECK(platform::Preamble(932).empty());
}

MT_TEST(unknownCodePageIsAnError)
{
    bool thrown = false;
    try {
        platform::Encode(u"MohoSwitch1", 12345);
    } catch (const std::invalid_argument&) {
        thrown = true;
    }
    MT_CHECK(thrown);
}

// Text beyond one call's reach is converted in pieces of 2^27 units; a character made of
// two units must not be cut at a piece boundary (each half would become U+FFFD).
MT_TEST(longTextKeepsSurrogatePairsWhole)
{
    constexpr std::size_t kPiece = std::size_t{1} << 27;
    std::u16string text(kPiece - 1, u'a');
    text += u"\U0001F600b";
    const std::string bytes = platform::Encode(text, 65001);
    MT_COMPARE(bytes.size(), kPiece - 1 + 4 + 1);
    MT_COMPARE(bytes.substr(kPiece - 2), std::string("a\xF0\x9F\x98\x80"
                                                     "b"));
}

namespace {

struct CanEncodeRow
{
    std::string name;
    unsigned codePage;
    std::u16string text;
    bool encodable;
};

// Whatever Encode writes other than as itself (a best fit, the default character, U+FFFD)
// is a character that the code page cannot hold.
std::vector<CanEncodeRow> CanEncodeRows()
{
    return {
        {"1252 ASCII", 1252, u"12 Rest", true},
        {"1252 own accented letter", 1252, u"\u00C9t\u00E9", true},
        {"1252 euro sign", 1252, u"\u20AC", true},
        {"1252 best fit is a substitute", 1252, u"\u0100H", false},
        {"1252 default character", 1252, u"\u0416", false},
        {"1252 outside the BMP", 1252, u"\U0001F600", false},
        {"932 kanji", 932, u"\u65E5\u672C", true},
        {"932 Hangul", 932, u"\uD55C", false},
        {"65001 outside the BMP", 65001, u"\U0001F600", true},
        {"65001 lone surrogate", 65001, std::u16string{u'x', u'\xD800'}, false},
        {"empty text", 1252, u"", true},
    };
}

} // namespace

MT_TABLE_TEST(canEncodeAgreesWithEncode, CanEncodeRow, CanEncodeRows)
{
    MT_COMPARE(platform::CanEncode(row.text, row.codePage), row.encodable);
}
