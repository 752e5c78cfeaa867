// Split: fields are non-empty pieces of the input in order, free of TAB and blank, and
// joined by one blank they give the input with every separator run made one blank and
// the separators at both ends gone.
#include "FuzzText.h"

#include "convert/TextServices.h"

namespace {
bool IsSeparator(QChar c)
{
    return c == u'\t' || c == u' ';
}

QString Collapsed(const QString& text)
{
    QString out;
    bool pendingBlank = false;
    for (const QChar c : text) {
        if (IsSeparator(c)) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank)
            out += u' ';
        pendingBlank = false;
        out += c;
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = fuzz::Text(data, size);
    FieldList fields{QStringView(u"stale")}; // Split must empty it first
    const qsizetype count = Split(input, fields);

    FUZZ_CHECK(count == qsizetype(fields.size()), fuzz::Visible(input));
    const QChar* const begin = input.constData();
    const QChar* const end = begin + input.size();
    const QChar* previousEnd = begin;
    QString joined;
    joined.reserve(input.size());
    for (const QStringView field : fields) {
        FUZZ_CHECK(!field.isEmpty(), fuzz::Visible(input));
        FUZZ_CHECK(field.constBegin() >= previousEnd && field.constEnd() <= end,
                   fuzz::Visible(input));
        for (const QChar c : field)
            FUZZ_CHECK(!IsSeparator(c), fuzz::Visible(input));
        previousEnd = field.constEnd();
        if (!joined.isEmpty())
            joined += u' ';
        joined += field;
    }
    FUZZ_CHECK(joined == Collapsed(input), fuzz::Visible(input));
    return 0;
}
