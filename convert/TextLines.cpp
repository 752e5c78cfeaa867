#include "convert/TextLines.h"

TextLines TextLines::FromText(QString text)
{
    TextLines result;
    if (text.contains(QChar(u'\0')))
        text.remove(QChar(u'\0'));
    result.text_ = std::move(text);
    if (result.text_.isEmpty())
        return result;

    const char16_t* const data = QStringView(result.text_).utf16();
    const qsizetype size = result.text_.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c > u'\r' && c != u'\u2029')
            continue;
        if (c != u'\r' && c != u'\n' && c != u'\u2029')
            continue;
        result.lines_.emplace_back(data + start, i - start);
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    result.lines_.emplace_back(data + start, size - start);
    return result;
}

TextLines TextLines::FromLines(const QStringList& lines)
{
    TextLines result;
    result.text_ = lines.join(QString());
    result.lines_.reserve(size_t(lines.size()));
    const char16_t* position = QStringView(result.text_).utf16();
    for (const QString& line : lines) {
        result.lines_.emplace_back(position, line.size());
        position += line.size();
    }
    return result;
}
