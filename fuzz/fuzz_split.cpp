// Split: fields are non-empty pieces of the input in order, free of TAB and blank, and
// joined by one blank they give the input with every separator run made one blank and
// the separators at both ends gone. FirstTwoFields, reading ahead or not, gives the first two
// fields of the trimmed input and their number up to three.
#include "FuzzText.h"

#include "convert/Fields.h"

#include <algorithm>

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

    FieldList trimmedFields;
    const qsizetype trimmedCount = Split(Trim(input), trimmedFields);
    const QString padded = input + QString(16, QChar(u'\0'));
    const QStringView line = QStringView(padded).first(input.size());
    for (const qsizetype readable : {line.size(), line.size() + 16}) {
        const LeadingFields leading = FirstTwoFields(line, readable);
        FUZZ_CHECK(leading.count == std::min<qsizetype>(trimmedCount, 3), fuzz::Visible(input));
        if (trimmedCount > 0)
            FUZZ_CHECK(leading.first == trimmedFields[0] &&
                           leading.first.data() - line.data() ==
                               trimmedFields[0].data() - input.constData(),
                       fuzz::Visible(input));
        if (trimmedCount > 1)
            FUZZ_CHECK(leading.second == trimmedFields[1] &&
                           leading.second.data() - line.data() ==
                               trimmedFields[1].data() - input.constData(),
                       fuzz::Visible(input));
    }
    return 0;
}
