// The start frame reader against the plain model of its grammar (tests/support); an accepted value
// written in decimal reads back to itself; a rejection carries the text; the start offset is the
// frame minus one, or 0 for a text of blanks and controls.
#include "FuzzText.h"
#include "ReferenceExport.h"

#include "convert/StartFrame.h"
#include "convert/TimeRemapExport.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {
std::optional<qint32> Model(const QString& text)
{
    return reference::ReadStartFrame(text.toStdU16String());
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
