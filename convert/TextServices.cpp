/*
 * Defines the text helpers simply: trimming by QStringView::trimmed, a split that leaves output
 * empty, and a case-insensitive comparison that checks length first.
 */
#include "convert/TextServices.h"

#include <stdexcept>

// STUB: to be replaced.
QStringView Trim(QStringView text) { return text.trimmed(); }
qsizetype Split(QStringView, FieldList& output)
{
    output.clear();
    return 0;
}
bool SameTextIgnoreCase(QStringView a, QStringView b)
{
    // The size check comes first, so texts of different length never match.
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}
qint32 ReadStartFrame(const QString& text) { return text.toInt(); }
std::optional<double> ReadFrameNumber(QStringView, QChar) { return std::nullopt; }
std::optional<qint64> RoundHalfEven(double) { return std::nullopt; }
