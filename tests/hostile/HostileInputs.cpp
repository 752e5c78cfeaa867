/*
 * Builds the hostile inputs that the conversion and window tests share. Each maker fills a Case
 * with the source, mapping and start frame to paste and the outcome expected: the exact file bytes
 * (from SwitchFile, or spelled out as a BOM, "MohoSwitch1" and CR LF records), or the line that
 * fails. Makers() ties each case name to its maker in a static std::map, which CaseNames lists and
 * MakeCase looks up. AsPasted and DefaultViseme give the tests what a memo holds after a paste and
 * the default viseme for a value.
 */
#include "HostileInputs.h"
#include "SwitchFiles.h"
#include "TestText.h"

#include <functional>
#include <map>

namespace hostile {
namespace {

// Indexed by viseme value 0 to 14, as PasteOfRows and DefaultViseme use it.
const QList<QByteArray> kDefaultVisemes = DefaultVisemes();

constexpr char kBom[] = "\xEF\xBB\xBF";
QString Marker()
{
    return QStringLiteral("Time Remap\r\n-\r\n");
}

QString Repeated(QStringView piece, qsizetype times)
{
    QString text;
    // For example, a piece of 2 characters repeated 1 000 000 times reserves 2 000 000.
    text.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Appends the decimal digits of a non-negative number.
void AppendNumber(QByteArray& bytes, int number)
{
    // Twelve places hold the 10 digits of the largest int. Digits are written from the end
    // backwards, and the do-while writes "0" for zero; 407 is written as 7, 0, 4 and read as
    // "407".
    char digits[12];
    char* p = digits + sizeof digits;
    do {
        *--p = char('0' + number % 10);
        number /= 10;
    } while (number != 0);
    bytes.append(p, digits + sizeof digits - p);
}

// A paste of valid rows as a clipboard gives them: "\t<frame>\t<value>\t" and CR LF.
// Built as bytes: millions of rows through QString::number take seconds in a debug build.
Case PasteOfRows(Size size)
{
    const qsizetype characters = size == Size::Full ? 50'000'000 : 1'000'000;
    QByteArray source("Time Remap\r\n\tFrame\tseconds\t\r\n");
    source.reserve(characters + 32);
    Case c;
    c.file = QByteArray(kBom) + "MohoSwitch1\r\n";
    c.file.reserve(characters + characters / 2);
    // Each row adds one source line and its file record, so the two stay in step; values cycle 0
    // to 14. Frame 0 gives "\t0\t0\t\r\n" and the record "0 " with the viseme for 0.
    for (int frame = 0; source.size() < characters; ++frame) {
        const int value = frame % 15;
        source += '\t';
        AppendNumber(source, frame);
        source += '\t';
        AppendNumber(source, value);
        source += "\t\r\n";
        AppendNumber(c.file, frame);
        c.file += ' ';
        c.file += kDefaultVisemes[value];
        c.file += "\r\n";
    }
    // The bytes are only ASCII digits, tabs and line ends, so Latin-1 reads them unchanged.
    c.source = QString::fromLatin1(source);
    return c;
}

Case LongLine(Size size)
{
    const qsizetype characters = size == Size::Full ? 10'000'000 : 1'000'000;
    Case c;
    // "1\t" plus characters - 2 letters makes the row exactly characters long; its value is in no
    // table, so its record is "1 " with nothing after it.
    c.source = Marker() + QStringLiteral("1\t") + QString(characters - 2, u'A') +
               QStringLiteral("\r\n2\t3\r\n");
    c.file = SwitchFile({"1 ", "2 EE"});
    return c;
}

Case MillionFields(Size size)
{
    (void)size; // Qt lays out a line of a million fields in well under a second
    constexpr qsizetype fields = 1'000'000;
    Case c;
    // The expected file holds only frame 5: the line of fields gives no record.
    c.source = Marker() + Repeated(u"1 ", fields) + QStringLiteral("\r\n5\t0\r\n");
    c.file = SwitchFile({"5 Rest"});
    return c;
}

Case LongNumbersRead(Size)
{
    Case c;
    c.source = Marker();
    c.source += QString(99'999, u'0') + QStringLiteral("7\t7\r\n");                        // 7
    // This tiny positive number is expected to give frame 0.
    c.source += QStringLiteral("0.") + QString(99'998, u'0') + QStringLiteral("1\t0\r\n"); // 0
    // 2.5 and a 1 in the 100 000th digit: the nearest double is 2.5, which rounds to 2.
    c.source += QStringLiteral("2.5") + QString(99'996, u'0') + QStringLiteral("1\t2\r\n");
    // A value of 100 000 ones is no mapping key, hence the empty record "3 ".
    c.source += QStringLiteral("3\t") + QString(100'000, u'1') + QStringLiteral("\r\n");
    c.file = SwitchFile({"7 O", "0 Rest", "2 G", "3 "});
    return c;
}

Case LongNumberTooLarge(Size)
{
    Case c;
    c.source =
        Marker() + QStringLiteral("1\t0\r\n1") + QString(99'999, u'0') + QStringLiteral("\t0\r\n");
    c.outcome = Outcome::ErrorSource;
    c.errorLine = 3;
    return c;
}

Case LongStartFrame(Size)
{
    Case c;
    c.source = Marker() + QStringLiteral("1\t0\r\n");
    c.startFrame = QString(100'000, u'1');
    c.outcome = Outcome::StartFrameMessage;
    return c;
}

Case HugeExponent(Size)
{
    Case c;
    c.source = Marker() + QStringLiteral("1\t0\r\n1e999999999\t0\r\n");
    c.outcome = Outcome::ErrorSource;
    c.errorLine = 3;
    return c;
}

Case ExponentBeyond64Bits(Size)
{
    Case c;
    c.source = Marker() + QStringLiteral("1e+99999999999999999999999999\t0\r\n");
    c.outcome = Outcome::ErrorSource;
    c.errorLine = 2;
    return c;
}

Case TinyExponents(Size)
{
    Case c;
    // Each frame underflows to 0, the negative one included, which is written as "0".
    c.source = Marker() + QStringLiteral("1e-999999999\t0\r\n-1e-999999999\t1\r\n"
                                         "0e999999999\t2\r\n1.5E-999999999\t3\r\n");
    c.file = SwitchFile({"0 Rest", "0 AH", "0 G", "0 EE"});
    return c;
}

// The first and last high surrogates and the first low surrogate, each left without its pair.
constexpr QChar kHigh(0xD800);
constexpr QChar kHighLast(0xDBFF);
constexpr QChar kLow(0xDC00);

Case SurrogatesAndLineSeparator(Size)
{
    Case c;
    // The lone high surrogate works as a key; the lone low one is written as U+FFFD's UTF-8 bytes,
    // and U+2028 stays inside the name rather than splitting the line.
    c.mapping = QStringLiteral("0=Rest\r\n") + kHigh + QStringLiteral("=Lone\r\n15=") + kLow +
                U(u"Wide\u2028Open");
    c.source = Marker() + QStringLiteral("1\t") + kHigh + QStringLiteral("\r\n2\t15\r\n") +
               U(u"3\t0\u2028\r\n4\t0\r\n");
    c.file = QByteArray(kBom) +
             "MohoSwitch1\r\n1 Lone\r\n2 \xEF\xBF\xBDWide\xE2\x80\xA8Open\r\n3 \r\n"
             "4 Rest\r\n";
    return c;
}

Case SurrogateFrameCopied(Size)
{
    Case c;
    // The frame is copied as text, so it needs no number: its surrogate becomes U+FFFD and its
    // U+2028 is kept.
    c.toInt = false;
    c.source = Marker() + kHighLast + U(u"\u2028x\t3\r\n");
    c.file = QByteArray(kBom) + "MohoSwitch1\r\n\xEF\xBF\xBD\xE2\x80\xA8x EE\r\n";
    return c;
}

Case SurrogateFrameUnreadable(Size)
{
    Case c = SurrogateFrameCopied(Size::Full);
    c.toInt = true;
    c.outcome = Outcome::ErrorSource;
    c.errorLine = 2;
    c.file.clear();
    return c;
}

Case NulCharacters(Size)
{
    const QChar nul(u'\0');
    Case c;
    // The conversion reads the text without its NULs: the marker line is found, and the
    // rows have the fields they have without them.
    c.source = QStringLiteral("Time") + nul + QStringLiteral(" Remap\r\n") + nul +
               QStringLiteral("\r\n1") + nul + QStringLiteral("\t0\r\n") + nul +
               QStringLiteral("\t") + nul + QStringLiteral("\r\n2\t1") + nul +
               QStringLiteral("\r\n");
    // Read without its NUL, "Re\0st" is "Rest".
    c.mapping = QStringLiteral("0=Re") + nul + QStringLiteral("st\r\n1=AH");
    c.file = SwitchFile({"1 Rest", "2 AH"});
    return c;
}

Case NulInStartFrame(Size)
{
    Case c;
    c.source = Marker() + QStringLiteral("1\t0\r\n");
    c.startFrame = QStringLiteral("1") + QChar(u'\0');
    c.outcome = Outcome::StartFrameMessage;
    return c;
}

Case LongMappingTable(Size)
{
    constexpr int kLines = 100'000;
    Case c;
    c.mapping.reserve(kLines * 24);
    for (int i = 0; i < kLines; ++i)
        c.mapping += QStringLiteral("name%1=Viseme %1\r\n").arg(i);
    // NAME0 is expected to match name0 despite its case; name100000 is past the last key, so its
    // record is "3 ".
    c.source = Marker() + QStringLiteral("1\tname99999\r\n2\tNAME0\r\n3\tname100000\r\n"
                                         "4\tname5\r\n");
    QStringList records{"1 Viseme 99999", "2 Viseme 0", "3 ", "4 Viseme 5"};
    // Rows whose values the table lacks: every one is looked up through all its lines.
    for (int row = 0; row < 100; ++row) {
        c.source += QStringLiteral("%1\tabsent%2\r\n").arg(5 + row).arg(row);
        records << QStringLiteral("%1 ").arg(5 + row);
    }
    c.file = SwitchFile(records);
    return c;
}

using Maker = std::function<Case(Size)>;

const std::map<QString, Maker>& Makers()
{
    // std::map keeps its names sorted, so CaseNames and the test rows follow that order, not this
    // list's.
    static const std::map<QString, Maker> makers = {
        {"paste of 50 MB of rows", PasteOfRows},
        {"one line of 10 million characters", LongLine},
        {"one line of a million fields", MillionFields},
        {"numbers of 100000 digits", LongNumbersRead},
        {"number of 100000 digits too large", LongNumberTooLarge},
        {"start frame of 100000 digits", LongStartFrame},
        {"exponent 1e999999999", HugeExponent},
        {"exponent beyond 64 bits", ExponentBeyond64Bits},
        {"exponent 1e-999999999", TinyExponents},
        {"lone surrogates and U+2028", SurrogatesAndLineSeparator},
        {"lone surrogate frame copied", SurrogateFrameCopied},
        {"lone surrogate frame unreadable", SurrogateFrameUnreadable},
        {"NUL characters", NulCharacters},
        {"NUL in the start frame", NulInStartFrame},
        {"mapping table of 100000 lines", LongMappingTable},
    };
    return makers;
}

} // namespace

QStringList CaseNames()
{
    QStringList names;
    for (const auto& [name, maker] : Makers())
        names << name;
    return names;
}

Case MakeCase(const QString& name, Size size)
{
    const auto found = Makers().find(name);
    // An unknown name gives an empty Case, whose outcome is File.
    return found == Makers().end() ? Case{} : found->second(size);
}

QString AsPasted(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A CR LF pair becomes one separator by skipping its LF: "a\r\nb\rc" gives "a", U+2029,
        // "b", U+2029, "c".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        result += c == u'\r' || c == u'\n' ? QChar(QChar::ParagraphSeparator) : c;
    }
    return result;
}

QString DefaultViseme(int value)
{
    return QString::fromLatin1(kDefaultVisemes[value]);
}

} // namespace hostile
