// The start frame reader against a plain model of its grammar; an accepted value written
// in decimal reads back to itself; a rejection carries the text; the start offset is the
// frame minus one, or 0 for a text of blanks and controls.
#include "FuzzText.h"

#include "convert/StartFrame.h"
#include "convert/TimeRemapExport.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {
std::optional<qint32> Model(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    QString rest = text.mid(i);
    int base = 10;
    if (rest.startsWith(u"0x") || rest.startsWith(u"0X")) {
        base = 16;
        rest = rest.mid(2);
    } else if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X')) {
        base = 16;
        rest = rest.mid(1);
    }
    if (rest.isEmpty())
        return std::nullopt;
    for (const QChar c : rest) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool hexLetter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit && !(base == 16 && hexLetter))
            return std::nullopt;
    }
    while (rest.size() > 1 && rest.front() == u'0')
        rest.remove(0, 1);
    if (rest.size() > 10)
        return std::nullopt;
    bool ok = false;
    const qulonglong magnitude = rest.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFu)
            return std::nullopt;
        const quint32 bits = quint32(magnitude);
        return qint32(negative ? 0u - bits : bits);
    }
    if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu))
        return std::nullopt;
    return qint32(negative ? -qint64(magnitude) : qint64(magnitude));
}

std::optional<qint32> Read(const QString& text, QString& message)
{
    try {
        return ReadStartFrame(text);
    } catch (const std::runtime_error& error) {
        message = QString::fromUtf8(error.what());
        return std::nullopt;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzz::Text(data, size);
    QString message;
    const std::optional<qint32> value = Read(text, message);

    FUZZ_CHECK(value == Model(text), fuzz::Visible(text));
    if (value) {
        QString again;
        FUZZ_CHECK(Read(QString::number(*value), again) == value, fuzz::Visible(text));
    } else {
        // The message travels as UTF-8: lone surrogates come back as replacement characters.
        const QString expected =
            QString::fromUtf8(QStringLiteral("'%1' is not a valid integer value")
                                  .arg(QString(text).remove(QChar(u'\0')))
                                  .toUtf8());
        FUZZ_CHECK(message == expected, fuzz::Visible(text));
    }

    const bool blank =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0x20; });
    try {
        const qint64 offset = ReadStartOffset(text);
        FUZZ_CHECK(blank ? offset == 0 : value && offset == qint64(*value) - 1,
                   fuzz::Visible(text));
    } catch (const std::runtime_error&) {
        FUZZ_CHECK(!blank && !value, fuzz::Visible(text));
    }
    return 0;
}
